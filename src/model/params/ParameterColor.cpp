/*
 * Builds, copies and prints a colour held as one current value; its text comes from the
 * FormatColorText shared with the key-framed colour.
 */
#include "model/params/ParameterColor.h"

#include "model/params/ParameterComplexColor.h"

CParameterColor::CParameterColor(CBaseParameter* parent, std::uint32_t color, const char* keyName,
                                 const char* caption, const char* description, const char* tooltip)
    : CSingleValueParameter(parent, color, keyName, caption, description, tooltip) {
    m_Kind = kParamColor;
    m_EditFlags |= 8;
}

std::unique_ptr<CBaseParameter> CParameterColor::Clone() const {
    auto p = std::make_unique<CParameterColor>(m_Parent, m_CurrentValue, m_KeyName.c_str(),
                                               m_Caption.c_str(), m_Description.c_str(),
                                               m_Tooltip.c_str());
    // The constructor takes only parent, value and texts, so CopyFrom runs on the finished object
    // to carry over further state.
    CopyFrom(p.get(), 0);
    return p;
}

std::string CParameterColor::FormatCurrentValue() const {
    return WithUnit(FormatColorText(m_CurrentValue));
}
