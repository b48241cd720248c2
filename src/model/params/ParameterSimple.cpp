#include "model/params/ParameterSimple.h"

CParameterBool::CParameterBool(CBaseParameter* parent, std::int32_t value, const char* keyName,
                               const char* caption, const char* description, const char* tooltip)
    : CSingleValueParameter(parent, value, keyName, caption, description, tooltip) {
    m_Kind = kParamBool;
}

std::unique_ptr<CBaseParameter> CParameterBool::Clone() const {
    auto p = std::make_unique<CParameterBool>(m_Parent, m_CurrentValue, m_KeyName.c_str(),
                                              m_Caption.c_str(), m_Description.c_str(),
                                              m_Tooltip.c_str());
    CopyFrom(p.get(), 0);
    p->m_YesNoTexts = m_YesNoTexts;
    return p;
}

CParameterCat::CParameterCat(CBaseParameter* parent, std::int32_t expanded, const char* keyName,
                             const char* caption, const char* description, const char* tooltip)
    : CSingleValueParameter(parent, expanded, keyName, caption, description, tooltip, false) {
    m_Kind = kParamCat;
    SetState(kStateExpanded, expanded != 0);
    SetStoredValueForms(false, false);
}

std::unique_ptr<CBaseParameter> CParameterCat::Clone() const {
    auto p = std::make_unique<CParameterCat>(m_Parent, HasState(kStateExpanded) ? 1 : 0,
                                             m_KeyName.c_str(), m_Caption.c_str(),
                                             m_Description.c_str(), m_Tooltip.c_str());
    CopyFrom(p.get(), 0);
    return p;
}

CParameterCatBool::CParameterCatBool(CBaseParameter* parent, std::int32_t expanded,
                                     std::int32_t value, const char* keyName, const char* caption,
                                     const char* description, const char* tooltip)
    : CSingleValueParameter(parent, value, keyName, caption, description, tooltip) {
    m_Kind = kParamCatBool;
    SetState(kStateExpanded, expanded != 0);
    // The older form of the check-box category holds no value.
    SetStoredValueForms(true, false);
}

std::unique_ptr<CBaseParameter> CParameterCatBool::Clone() const {
    auto p = std::make_unique<CParameterCatBool>(
        m_Parent, HasState(kStateExpanded) ? 1 : 0, m_CurrentValue, m_KeyName.c_str(),
        m_Caption.c_str(), m_Description.c_str(), m_Tooltip.c_str());
    CopyFrom(p.get(), 0);
    return p;
}

CParameterButton::CParameterButton(CBaseParameter* parent, std::int32_t commandId,
                                   const char* keyName, const char* caption,
                                   const char* description, const char* tooltip)
    : CBaseParameter(parent, keyName, caption, description, tooltip), m_CommandId(commandId) {
    m_Kind = kParamButton;
}

std::unique_ptr<CBaseParameter> CParameterButton::Clone() const {
    auto p = std::make_unique<CParameterButton>(m_Parent, m_CommandId, m_KeyName.c_str(),
                                                m_Caption.c_str(), m_Description.c_str(),
                                                m_Tooltip.c_str());
    CopyFrom(p.get(), 0);
    return p;
}

void CParameterButton::CopyFrom(CBaseParameter* target, int flags) const {
    CBaseParameter::CopyFrom(target, flags);
    if (auto* b = dynamic_cast<CParameterButton*>(target))
        b->m_CommandId = m_CommandId;
}
