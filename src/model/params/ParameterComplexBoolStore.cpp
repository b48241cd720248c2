// The stored form of the key-framed switch.

#include "model/params/KeyListForms.h"
#include "model/params/ParameterComplexBool.h"

bool CParameterComplexBool::SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) {
    bool ok = CBaseParameter::SaveParameter(storage, ownSet);
    // The write stands left of && so that it still happens after an earlier failure; ok only
    // gathers the outcome.
    ok = ownSet.WriteInt("StretchMode", m_StretchMode) && ok;
    std::vector<StoredBoolKey> keys;
    for (const auto& k : m_Points)
        keys.push_back({k->m_Position, static_cast<std::uint8_t>(k->m_Value ? 1 : 0)});
    return SaveBoolKeyList(storage, ownSet, keys) && ok;
}

bool CParameterComplexBool::LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) {
    const bool result = CBaseParameter::LoadParameter(storage, ownSet);
    ownSet.ReadInt("StretchMode", &m_StretchMode);
    std::vector<StoredBoolKey> keys;
    LoadBoolKeyList(storage, ownSet, &keys, "CParameterComplexBool::LoadParameter");
    // The constructor already placed two keys, so the present ones must go before the stored ones
    // are added, or both sets would mix.
    DeleteAllPoints();
    for (const StoredBoolKey& s : keys)
        AddKeyPoint(s.position, s.value != 0);
    return result;
}

bool CParameterComplexBool::LoadLegacy(CPropertiesReader& objectSet) {
    const bool result = CBaseParameter::LoadLegacy(objectSet);
    objectSet.ReadInt(m_KeyName + "StretchMode", &m_StretchMode);
    // Preset to 1, so the switch counts as on when ReadInt stores nothing.
    std::int32_t value = 1;
    objectSet.ReadInt(m_KeyName + "ParamValue", &value);
    // Only the first key takes the legacy value, and an empty key list is left empty.
    if (auto* first = FirstKey())
        first->m_Value = value != 0;
    return result;
}
