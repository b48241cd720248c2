// The stored form of the effect base: its own section and the older flat parameter keys.

#include "model/objectbase/BaseEffect.h"

const FMTID FMTID_BaseEffect = {
    0x7B437252, 0xA4B7, 0x4AB3, {0xBA, 0xF9, 0x7C, 0xAD, 0x8A, 0xE1, 0xEA, 0xBA}};

bool CBaseEffect::Save(CStorageWriter& writer, CSaveContext* context) {
    CPropertiesWriter section = writer.CreateProperties(FMTID_BaseEffect);
    bool ok = !section.IsPropertiesFailed();
    if (ok)
        ok = section.WriteInt("ApplyEffectToSource", m_ApplyEffectToSource) && section.GetResult();
    // The base is saved even when the section failed, because the call stands before "&& ok"; the
    // failure still reaches the result.
    ok = CBaseObject::Save(writer, context) && ok;
    section.CloseProperties();
    return ok;
}

bool CBaseEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseObject::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(FMTID_BaseEffect);
    // A missing section or value is no error: the switch keeps what it had and loading still
    // succeeds.
    if (!section.IsPropertiesFailed())
        section.ReadInt("ApplyEffectToSource", &m_ApplyEffectToSource);
    return true;
}

bool CBaseEffect::LoadLegacyParameters(CPropertiesReader& section) {
    std::int32_t count = -1;
    section.ReadIntDef("ParametersCount", &count, -1);
    // Any stored count, even 0, marks the newer form, so the flat keys are left unread.
    if (count != -1)
        return true;
    bool ok = true;
    for (const auto& parameter : GetParameters()) {
        std::int32_t mode = 0;
        // The mode only shows whether the parameter has flat keys here; its value is not used. A
        // parameter that fails does not stop the ones after it.
        if (section.ReadInt(parameter->GetKeyName() + "ChangingMode", &mode))
            ok = parameter->LoadLegacy(section) && ok;
    }
    return ok;
}
