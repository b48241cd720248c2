/*
 * Holds an integer as key points, evaluates it as a double and offers the result raw, scaled,
 * rounded or as a byte. The readers build on one another: EvaluateLongParamWith casts and
 * evaluates, GetLongParamValueAt wraps it for a time and duration, and the scaled, integer and
 * byte forms refine that. Null or a parameter of another kind evaluates to 0, and the start and
 * end helpers then do nothing.
 */
#include "model/params/ParameterComplexLong.h"

#include <algorithm>
#include <cstdlib>

#include "model/params/CurveBuilder.h"

// A single value becomes a pair with equal first and last, so the set-up stays in the other
// constructor.
CParameterComplexLong::CParameterComplexLong(CBaseParameter* parent, std::int32_t value,
                                             const char* keyName, const char* caption,
                                             const char* description, const char* tooltip)
    : CParameterComplexLong(parent, Pair(value, value), keyName, caption, description, tooltip) {}

CParameterComplexLong::CParameterComplexLong(CBaseParameter* parent, const Pair& value,
                                             const char* keyName, const char* caption,
                                             const char* description, const char* tooltip)
    : CComplexNumberParameter(parent, value, keyName, caption, description, tooltip) {
    m_Kind = kParamComplexLong;
}

std::unique_ptr<CBaseParameter> CParameterComplexLong::Clone() const {
    auto clone = std::make_unique<CParameterComplexLong>(m_Parent, m_CurrentValue,
                                                         m_KeyName.c_str(), m_Caption.c_str(),
                                                         m_Description.c_str(), m_Tooltip.c_str());
    CopyFrom(clone.get(), 0);
    return clone;
}

bool CParameterComplexLong::GetIntRange(int* min, int* max) const {
    if (min)
        *min = m_MinValue;
    if (max)
        *max = m_MaxValue;
    // The limits are handed out even when HasRange is false, so true alone does not say that they
    // apply.
    return true;
}

std::string CParameterComplexLong::FormatCurrentValue() const {
    // Equal ends print as one number, differing ones as first and last joined by a right arrow.
    if (m_CurrentValue.first == m_CurrentValue.second)
        return FormatLongValue(m_CurrentValue.first);
    return FormatLongValue(m_CurrentValue.first) + "\u2192" +
           FormatLongValue(m_CurrentValue.second);
}

void CParameterComplexLong::GetKeyValue(int index, std::int32_t* out) const {
    if (out)
        *out = GetKeyValueAt(index);
}

void CParameterComplexLong::SetKeyValue(int index, std::int32_t value) {
    SetKeyValueAt(index, value);
}

void CParameterComplexLong::RememberKeyValues() {
    // The origins are overwritten on each call, so take them once, before an interactive move
    // changes the values.
    for (auto& key : GetPoints())
        key->m_DragOrigin = key->m_Value;
}

void CParameterComplexLong::RecalcCurves() {
    // The limits are cast because the curve builder also serves the double kind; a 32-bit integer
    // converts to double without loss.
    BuildNumberCurves(m_Points, m_ChangingMode, m_CurveSmoothness, HasRange(),
                      static_cast<double>(m_MinValue), static_cast<double>(m_MaxValue));
}

namespace {

const CParameterComplexLong* AsLong(const CBaseParameter* p) {
    // A null pointer and a foreign type both come out as null, so callers need just one test.
    return dynamic_cast<const CParameterComplexLong*>(p);
}

} // namespace

double GetLongParamValueAt(const CBaseParameter* parameter, int time, int duration) {
    return EvaluateLongParamWith(parameter, {time, duration});
}

double GetLongParamScaledAt(const CBaseParameter* parameter, int time, int duration) {
    // Null counts as divider 1 and a zero divider is replaced by 1, so the division is always
    // defined. A raw 250 with divider 100 gives 2.5.
    const int d = parameter ? parameter->GetRawDivider() : 1;
    return GetLongParamValueAt(parameter, time, duration) / (d != 0 ? d : 1);
}

int GetLongParamIntAt(const CBaseParameter* parameter, int time, int duration) {
    return RoundHalfAway(GetLongParamValueAt(parameter, time, duration));
}

std::uint8_t GetLongParamByteAt(const CBaseParameter* parameter, int time, int duration) {
    // The value is rounded, then clamped, and narrowed last: 300 gives 255 and -5 gives 0, while a
    // bare cast would wrap 300 to 44.
    return static_cast<std::uint8_t>(
        std::clamp(GetLongParamIntAt(parameter, time, duration), 0, 255));
}

double GetLongParamCurveAt(const CBaseParameter* parameter, int position, int length) {
    const CParameterComplexLong* p = AsLong(parameter);
    // Position and length go to EvaluateLongInKeySpan rather than EvaluateLongAt, so the result
    // need not match GetLongParamValueAt for the same numbers.
    return p ? EvaluateLongInKeySpan(*p, position, length) : 0.0;
}

double EvaluateLongParamWith(const CBaseParameter* parameter, const ParameterEvaluationContext& c) {
    const CParameterComplexLong* p = AsLong(parameter);
    return p ? EvaluateLongAt(*p, c) : 0.0;
}

int EvaluateLongParamIntWith(const CBaseParameter* parameter, const ParameterEvaluationContext& c) {
    return RoundHalfAway(EvaluateLongParamWith(parameter, c));
}

int RoundLongValue(const CBaseParameter*, double x) {
    // The parameter plays no part; the result depends on x alone.
    return RoundHalfAway(x);
}

void GetStartEndIntValues(const CBaseParameter* parameter, int* first, int* last) {
    // For null or another kind neither output is written, so callers should give both a value
    // beforehand.
    if (const CParameterComplexLong* p = AsLong(parameter))
        p->GetStartEndValues(first, last);
}

void SetStartEndValuesRaw(CBaseParameter* parameter, int first, int last) {
    if (auto* p = dynamic_cast<CParameterComplexLong*>(parameter))
        p->SetStartEndKeyValues(first, last);
}

void SetConstantValue(CBaseParameter* parameter, int value) {
    // Constant means equal first and last values here; this function itself asks for no change of
    // mode.
    SetStartEndValuesRaw(parameter, value, value);
}

int ParseScaledLong(const CBaseParameter* parameter, const std::string& text) {
    const double v = std::strtod(text.c_str(), nullptr);
    // Scaling comes before rounding to keep the decimals: "2.5" with divider 100 gives 250, while
    // rounding first would give 300. Text without a number gives 0, and a null parameter counts as
    // divider 1.
    return RoundHalfAway(v * (parameter ? parameter->GetDivider() : 1));
}
