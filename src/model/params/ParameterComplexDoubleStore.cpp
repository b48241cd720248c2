// The stored form of the key-framed double: the double form beside the integer form of older
// readers.

#include "model/params/KindStoreSupport.h"
#include "model/params/ParameterComplexDouble.h"

bool CParameterComplexDouble::SaveParameter(CStorageWriter& storage, CPropertiesWriter& ownSet) {
    bool ok = CBaseParameter::SaveParameter(storage, ownSet);
    ok = ownSet.WriteInt("StretchMode", m_StretchMode) && ok;
    // The display divider, not m_Divider, is passed here and in both loaders, so saving and
    // loading must keep agreeing on it.
    ok = SaveDoubleKeyList(storage, ownSet, m_ChangingMode, GetDisplayDivider(),
                           StoredSplineKeys(*this)) &&
         ok;
    ok = SaveNumberRecords(*this, ownSet, GetDisplayDivider()) && ok;
    return ok;
}

bool CParameterComplexDouble::LoadParameter(CStorageReader& storage, CPropertiesReader& ownSet) {
    const bool result = CBaseParameter::LoadParameter(storage, ownSet);
    ownSet.ReadInt("StretchMode", &m_StretchMode);
    std::vector<StoredSplineKey> keys;
    // Takes the mode and the first and last value as the base class load left them, which is why
    // that load runs first.
    const bool integers = LoadDoubleKeyList(storage, ownSet, m_ChangingMode, GetDisplayDivider(),
                                            m_CurrentValue.first, m_CurrentValue.second, &keys,
                                            "CParameterComplexDouble::LoadParameter");
    SetState(kStateStoredAsDoubles, integers);
    SetStoredSplineKeys(*this, keys);
    LoadNumberRecords(*this, ownSet, GetDisplayDivider());
    // The setter runs again once the new keys are in place, so that the mode acts on them; the
    // curves come last because they are built from the final keys.
    SetChangingMode(m_ChangingMode, true);
    RecalcCurves();
    return result;
}

bool CParameterComplexDouble::LoadLegacy(CPropertiesReader& objectSet) {
    const bool result = CBaseParameter::LoadLegacy(objectSet);
    objectSet.ReadInt(m_KeyName + "StretchMode", &m_StretchMode);
    std::vector<StoredSplineKey> keys;
    // Here the state is only switched on; when the call returns false, it keeps its earlier value.
    if (LoadDoubleKeyListLegacy(objectSet, m_KeyName, GetDisplayDivider(), m_CurrentValue.first,
                                m_CurrentValue.second, &keys))
        SetState(kStateStoredAsDoubles, true);
    SetStoredSplineKeys(*this, keys);
    SetChangingMode(m_ChangingMode, true);
    RecalcCurves();
    // This path reads no number records, so those from before are cleared rather than left beside
    // the new keys.
    ClearNumberRecords(*this);
    return result;
}
