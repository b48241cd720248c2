// The stored form of the key-framed colour.

#include "model/params/KeyListForms.h"
#include "model/params/ParameterComplexColor.h"

bool CParameterComplexColor::SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) {
    bool ok = CBaseParameter::SaveParameter(storage, ownSet);
    // Written before ok is consulted, so an earlier failure does not keep the stretch mode out of
    // the storage.
    ok = ownSet.WriteInt("StretchMode", m_StretchMode) && ok;
    std::vector<StoredColorKey> keys;
    // Flags and both handles are collected whatever the mode is; the mode itself goes to
    // SaveColorKeyList as a separate argument.
    for (const auto& k : m_Points)
        keys.push_back({k->m_Position, k->m_Value, k->GetCurveFlags(), k->GetHandle1().dx,
                        k->GetHandle1().dy, k->GetHandle2().dx, k->GetHandle2().dy});
    return SaveColorKeyList(storage, ownSet, m_ChangingMode, keys) && ok;
}

// Loading neither re-runs the mode nor the curves, and keeps the stored key count.
bool CParameterComplexColor::LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) {
    const bool result = CBaseParameter::LoadParameter(storage, ownSet);
    ownSet.ReadInt("StretchMode", &m_StretchMode);
    std::vector<StoredColorKey> keys;
    // Works with the mode and current colour as they stand after the base class load, so that call
    // has to stay first.
    LoadColorKeyList(storage, ownSet, m_ChangingMode, m_CurrentValue, &keys,
                     "CParameterComplexColor::LoadParameter");
    // Drops the present keys, including the constructor's pair, so that only stored ones remain.
    DeleteAllPoints();
    for (const StoredColorKey& s : keys) {
        auto* k = AddKeyPoint(s.position, s.value);
        // Only the low eight bits of the stored flags are kept.
        k->SetCurveFlags(static_cast<std::uint8_t>(s.curveFlags));
        k->SetHandle1(s.h1dx, s.h1dy);
        k->SetHandle2(s.h2dx, s.h2dy);
    }
    return result;
}

bool CParameterComplexColor::LoadLegacy(CPropertiesReader& objectSet) {
    const bool result = CBaseParameter::LoadLegacy(objectSet);
    objectSet.ReadInt(m_KeyName + "StretchMode", &m_StretchMode);
    std::int32_t color = 0;
    objectSet.ReadInt(m_KeyName + "ParamValue", &color);
    // The legacy colour goes to the first key alone and is 0, black, when ReadInt stores nothing.
    if (auto* first = FirstKey())
        first->m_Value = static_cast<std::uint32_t>(color);
    return result;
}
