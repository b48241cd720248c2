// The stored form of the key-framed integer.

#include "model/params/KindStoreSupport.h"
#include "model/params/ParameterComplexLong.h"

// Each write runs before `&& ok` is tested, so a failed part does not stop the later ones and the
// result still reports the failure.
bool CParameterComplexLong::SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) {
    bool ok = CBaseParameter::SaveParameter(storage, ownSet);
    ok = ownSet.WriteInt("StretchMode", m_StretchMode) && ok;
    ok = SaveLongKeyList(storage, ownSet, m_ChangingMode, StoredSplineKeys(*this)) && ok;
    ok = SaveNumberRecords(*this, ownSet, GetDisplayDivider()) && ok;
    return ok;
}

bool CParameterComplexLong::LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) {
    const bool result = CBaseParameter::LoadParameter(storage, ownSet);
    ownSet.ReadInt("StretchMode", &m_StretchMode);
    // The keys are gathered in a temporary list and handed to the parameter in one step, after the
    // list has been read completely.
    std::vector<StoredSplineKey> keys;
    LoadLongKeyList(storage, ownSet, m_ChangingMode, m_CurrentValue.first, m_CurrentValue.second,
                    &keys, "CParameterComplexLong::LoadParameter");
    SetStoredSplineKeys(*this, keys);
    LoadNumberRecords(*this, ownSet, GetDisplayDivider());
    // The mode loaded above is applied again once the keys and records are in place, and the
    // curves are recomputed last because they have to see the final state.
    SetChangingMode(m_ChangingMode, true);
    RecalcCurves();
    return result;
}

bool CParameterComplexLong::LoadLegacy(CPropertiesReader& objectSet) {
    const bool result = CBaseParameter::LoadLegacy(objectSet);
    objectSet.ReadInt(m_KeyName + "StretchMode", &m_StretchMode);
    std::vector<StoredSplineKey> keys;
    LoadLongKeyListLegacy(objectSet, m_KeyName, m_CurrentValue.first, m_CurrentValue.second, &keys);
    SetStoredSplineKeys(*this, keys);
    SetChangingMode(m_ChangingMode, true);
    RecalcCurves();
    // The legacy form reads no number records, so those left from before the load are dropped.
    ClearNumberRecords(*this);
    return result;
}
