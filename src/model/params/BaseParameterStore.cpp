// The frame of every parameter's stored form: the user's name, the changing mode and the key-point
// template settings, in the parameter's own section or (older projects) in the owner's section with
// the key name in front of every value name.

#include "model/params/BaseParameter.h"

bool CBaseParameter::SaveParameter(CStorageWriter&, CPropertiesWriter& ownSet) {
    bool ok = ownSet.WriteStringNonEmpty("UserName", m_UserName);
    ok = ownSet.WriteInt("ChangingMode", m_ChangingMode) && ok;
    if (m_TemplateSettings)
        ok = SaveParamTemplateSettings(*m_TemplateSettings, ownSet, GetDisplayDivider()) && ok;
    return ok;
}

bool CBaseParameter::LoadParameter(CStorageReader&, CPropertiesReader& ownSet) {
    SetState(kStateLoadedFromOwnSet, true);
    m_UserName.clear();
    if (!ownSet.ReadString("UserName", &m_UserName))
        m_UserName.clear();
    std::int32_t mode = 0;
    ownSet.ReadIntDef("ChangingMode", &mode, 0);
    m_ChangingMode = mode;
    auto settings = std::make_unique<ParamTemplateSettings>();
    if (LoadParamTemplateSettings(settings.get(), ownSet, GetDisplayDivider()))
        m_TemplateSettings = std::move(settings);
    else
        m_TemplateSettings.reset();
    return true;
}

bool CBaseParameter::LoadLegacy(CPropertiesReader& objectSet) {
    m_UserName.clear();
    if (!objectSet.ReadString(m_KeyName + "UserName", &m_UserName))
        m_UserName.clear();
    std::int32_t mode = 0;
    if (objectSet.ReadInt(m_KeyName + "ChangingMode", &mode))
        m_ChangingMode = mode;
    m_TemplateSettings.reset();
    return true;
}
