#pragma once
// Small helpers the colour and geometry effects share when they declare their parameters and their
// GL passes.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "effects/base/ShaderPass.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/EffectMember.h"
#include "model/params/ParameterLong.h"
#include "pixel/core/ImageView.h"

namespace qc::effects::color {

constexpr EffectParam Category(const char* key, int textId, const char* caption) {
    return EffectParam{key, EffectParamKind::Category, textId, caption};
}
constexpr EffectParam Long(const char* key, int textId, const char* caption, std::int32_t value,
                           std::int32_t minimum, std::int32_t maximum, int divider = 0,
                           const char* unit = nullptr) {
    return EffectParam{
        key, EffectParamKind::Long, textId, caption, value, minimum, maximum, unit, divider, 7};
}

// An enumeration under the member's category with items by text id.
CParameterEnum* AddEnum(CBaseObject& effect, const char* key, int textId, const char* caption,
                        std::int32_t value, std::initializer_list<std::pair<int, int>> items);

// The first key of a parameter (0 when it does not exist).
std::int32_t EnumAt(const CBaseObject& effect, const char* key);

// An integer out of a property value (doubles truncated and kept inside ±2e9, others 0).
std::int32_t IntegerOf(const PropertyValue& value);

inline ShaderPass Pass(std::int16_t id, const char* name, std::string* text,
                       const qc::pixel::EffectKernelParams& kernel) {
    ShaderPass pass;
    pass.programId = id;
    pass.resourceName = name;
    pass.cachedText = text;
    pass.alpha = float(kernel.opacity);
    return pass;
}

} // namespace qc::effects::color
