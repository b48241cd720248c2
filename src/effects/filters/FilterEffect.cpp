/*
 * Supplies the filter effects with parameter values for the current frame and with their shader
 * passes. Numbers are read through ValueAt, which forces them into the parameter's range, and
 * switches through SwitchAt. MakePass hands the effect's own m_ShaderText to each pass it builds,
 * so the text is kept with the effect.
 */
#include "effects/filters/FilterEffect.h"

#include <algorithm>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/AdjustmentDraw.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"

CFilterEffect::CFilterEffect(const ObjectClass& objectClass, Declaration table,
                             const FMTID* legacySection) {
    InitClass(objectClass);
    DeclareEffect(table, legacySection);
}

qc::effects::ShaderPass CFilterEffect::MakePass(std::int16_t id, const char* resource) {
    return qc::effects::EffectPass(*this, id, resource, &m_ShaderText);
}

double CFilterEffect::ValueAt(const CBaseParameter* parameter) const {
    const double v = GetLongParamValueAt(parameter, CurrentFrame(), GetDuration());
    int lo = 0, hi = 0;
    // A parameter without a range (both ends 0) takes any value.
    if (!parameter || !parameter->GetIntRange(&lo, &hi) || lo >= hi)
        return std::isnan(v) ? 0.0 : v;
    // NaN is tested first because std::clamp would pass it through. With a range of 0 to 255, 300
    // gives 255 and NaN gives 0.
    return std::isnan(v) ? double(lo) : std::clamp(v, double(lo), double(hi));
}

int CFilterEffect::SwitchAt(const CBaseParameter* parameter) const {
    if (!parameter)
        return 0;
    // Only a complex bool is evaluated at the frame; other kinds yield their key value 0.
    if (dynamic_cast<const CParameterComplexBool*>(parameter))
        return GetIntParamValueAt(parameter, CurrentFrame(), GetDuration());
    std::int32_t v = 0;
    parameter->GetKeyValue(0, &v);
    return v;
}
