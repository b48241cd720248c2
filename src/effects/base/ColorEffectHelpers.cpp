/*
 * Adds enumeration rows to an effect and reads whole numbers back from its parameters and property
 * values, falling back to 0 where there is none.
 */
#include "effects/base/ColorEffectHelpers.h"

#include <algorithm>

#include "model/params/ParameterSimple.h"

namespace qc::effects::color {

// An enumeration under the member's category with items by text id.
CParameterEnum* AddEnum(CBaseObject& effect, const char* key, int textId, const char* caption,
                        std::int32_t value, std::initializer_list<std::pair<int, int>> items) {
    CBaseParameter* category = nullptr;
    // The loop does not stop at a match, so the last category without a parent key is taken; with
    // none, the parent stays null.
    for (const auto& p : effect.GetParameters())
        if (p->GetKind() == kParamCat && p->GetParentKey().empty())
            category = p.get();
    auto e = std::make_unique<CParameterEnum>(category, value, key, caption);
    if (textId)
        e->SetTextsById(textId);
    for (auto [id, v] : items)
        e->AddItemById(id, v);
    // The row goes to the end of the list, and ownership passes to the effect.
    return static_cast<CParameterEnum*>(
        effect.InsertParameter(int(effect.GetParameters().size()), std::move(e)));
}

std::int32_t EnumAt(const CBaseObject& effect, const char* key) {
    std::int32_t v = 0;
    if (const CBaseParameter* p = const_cast<CBaseObject&>(effect).FindParameter(key))
        p->GetKeyValue(0, &v);
    return v;
}

std::int32_t IntegerOf(const PropertyValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return *i;
    // Clamping comes before the cast because converting an out-of-range double is undefined: 3e9
    // gives 2000000000, -2.7 gives -2, and NaN or infinity gives 0.
    if (const auto* d = std::get_if<double>(&value))
        return std::isfinite(*d) ? std::int32_t(std::clamp(*d, -2e9, 2e9)) : 0;
    return 0;
}

} // namespace qc::effects::color
