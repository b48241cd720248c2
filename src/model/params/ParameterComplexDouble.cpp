/*
 * Holds a fractional number as key points with a first and a last value, and supplies its range,
 * rounding, text and curves. A single value becomes a pair of equal values, so one constructor
 * does the set-up. RecalcCurves hands keys, mode and limits to BuildNumberCurves. The free
 * functions cast a parameter to this class before evaluating it and give 0.0 for other kinds.
 */
#include "model/params/ParameterComplexDouble.h"

#include <cmath>
#include <cstdlib>

#include "model/params/CurveBuilder.h"

CParameterComplexDouble::CParameterComplexDouble(CBaseParameter* parent, double value,
                                                 const char* keyName, const char* caption,
                                                 const char* description, const char* tooltip)
    : CParameterComplexDouble(parent, Pair(value, value), keyName, caption, description, tooltip) {}

CParameterComplexDouble::CParameterComplexDouble(CBaseParameter* parent, const Pair& value,
                                                 const char* keyName, const char* caption,
                                                 const char* description, const char* tooltip)
    : CComplexNumberParameter(parent, value, keyName, caption, description, tooltip) {
    m_Kind = kParamComplexDouble;
    SetState(kStateDoubleValued, true);
}

std::unique_ptr<CBaseParameter> CParameterComplexDouble::Clone() const {
    auto clone = std::make_unique<CParameterComplexDouble>(
        m_Parent, m_CurrentValue, m_KeyName.c_str(), m_Caption.c_str(), m_Description.c_str(),
        m_Tooltip.c_str());
    // The constructor does not take this value, and at 0 GetDisplayDivider would fall back to
    // m_Divider, so it is copied by hand.
    clone->m_DisplayDivider = m_DisplayDivider;
    CopyFrom(clone.get(), 0);
    return clone;
}

bool CParameterComplexDouble::GetDoubleRange(double* min, double* max) const {
    if (min)
        *min = m_MinValue;
    if (max)
        *max = m_MaxValue;
    // True does not mean that limits apply; HasRange tells that.
    return true;
}

std::string CParameterComplexDouble::FormatCurrentValue() const {
    if (m_CurrentValue.first == m_CurrentValue.second)
        return FormatDoubleValue(m_CurrentValue.first);
    return FormatNumber(m_CurrentValue.first, 6, false) + "\u2192" +
           FormatDoubleValue(m_CurrentValue.second);
}

void CParameterComplexDouble::GetKeyValue(int index, double* out) const {
    if (out)
        *out = GetKeyValueAt(index);
}

void CParameterComplexDouble::SetKeyValue(int index, double value) {
    SetKeyValueAt(index, value);
}

void CParameterComplexDouble::RecalcCurves() {
    BuildNumberCurves(m_Points, m_ChangingMode, m_CurveSmoothness, HasRange(), m_MinValue,
                      m_MaxValue);
}

double CParameterComplexDouble::RoundValue(double value) const {
    // Dividers below 10 count as 10: with divider 1, 2.34 becomes 23.4, then 23, then 2.3. With
    // 100, 2.346 becomes 2.35.
    const double q = m_Divider > 10 ? m_Divider : 10;
    const double x = value * q;
    // Negative numbers are mirrored because a plain floor(x + 0.5) would take -2.5 to -2, although
    // 2.5 goes to 3.
    return (x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)) / q;
}

double CParameterComplexDouble::ClampValue(double value, bool round) const {
    // Rounding comes before the limits so that it cannot push the result past them: with divider
    // 10 and a maximum of 1.25, 1.26 becomes 1.3 and then 1.25.
    if (round)
        value = RoundValue(value);
    if (!HasRange())
        return value;
    if (m_MinValue > value)
        return m_MinValue;
    if (value > m_MaxValue)
        return m_MaxValue;
    return value;
}

double GetDoubleParamValueAt(const CBaseParameter* parameter, int time, int duration) {
    const auto* p = dynamic_cast<const CParameterComplexDouble*>(parameter);
    return p ? EvaluateDoubleAt(*p, {time, duration}) : 0.0;
}

double GetDoubleParamAtFraction(const CBaseParameter* parameter, double time, int duration) {
    const auto* p = dynamic_cast<const CParameterComplexDouble*>(parameter);
    return p ? EvaluateDoubleAtTime(*p, {time, duration}) : 0.0;
}

double ParseDoubleText(const std::string& text) {
    // Text after the number is ignored, so "3.5px" gives 3.5. The decimal separator follows the C
    // locale.
    return std::strtod(text.c_str(), nullptr);
}

void CParameterComplexDouble::RememberKeyValues() {
    // Call this before the values start to move; a later call replaces the origins with values
    // already moved.
    for (auto& key : GetPoints())
        key->m_DragOrigin = key->m_Value;
}
