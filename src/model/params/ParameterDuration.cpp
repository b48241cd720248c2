/*
 * Turns a millisecond value into time-code text and converts range bounds into whole frames for
 * the spin button of its row. SetTimeCodeFormat has to run first, since both conversions use the
 * stored format and the text also uses the sign flag worked out there.
 */
#include "model/params/ParameterDuration.h"

#include <cmath>

CParameterDuration::CParameterDuration(CBaseParameter* parent, double milliseconds,
                                       const char* keyName, const char* caption,
                                       const char* description, const char* tooltip)
    : CSingleValueParameter(parent, milliseconds, keyName, caption, description, tooltip) {
    m_Kind = kParamDuration;
    m_MinValue = 0;
    m_MaxValue = 2147483647.0;
}

std::unique_ptr<CBaseParameter> CParameterDuration::Clone() const {
    auto p = std::make_unique<CParameterDuration>(m_Parent, m_CurrentValue, m_KeyName.c_str(),
                                                  m_Caption.c_str(), m_Description.c_str(),
                                                  m_Tooltip.c_str());
    CopyFrom(p.get(), 0);
    return p;
}

bool CParameterDuration::GetDoubleRange(double* min, double* max) const {
    *min = m_MinValue;
    *max = m_MaxValue;
    return true;
}

void CParameterDuration::SetTimeCodeFormat(const qc::TimeCodeFormat& format) {
    m_TimeCodeFormat = format;
    // Equal bounds mean no range. A range of -500 to 500 sets the flag, while 0 to 500 leaves it
    // off.
    m_SignedDisplay = m_MinValue != m_MaxValue && m_MinValue < 0;
}

std::string CParameterDuration::FormatTimeText(double milliseconds) const {
    std::string text = qc::FormatTimeCodeMs(m_TimeCodeFormat, milliseconds, true);
    if (m_SignedDisplay && !text.empty() && text[0] != '-')
        text.insert(text.begin(), '+');
    return text;
}

int CParameterDuration::RangeBoundFrames(double milliseconds) const {
    // At 25 frames a second 1001 ms gives 25025, then 25.025, then 26 frames. The tiny addend
    // keeps a product just under a whole number from losing a unit.
    const double f = std::trunc(std::fabs(milliseconds) * m_TimeCodeFormat.frameRate + 0.00000001);
    const double frames = std::ceil(f / 1000.0);
    // Clamped before the cast, because converting a double beyond the int range is undefined.
    const int n = frames >= 2147483647.0 ? 2147483647 : static_cast<int>(frames);
    return milliseconds < 0 ? -n : n;
}
