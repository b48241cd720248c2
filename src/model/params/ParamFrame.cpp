/*
 * Keeps each parameter in a sub-storage of its own, "Param" plus an index, and records that name
 * in the owner's properties under the parameter's key. Loading follows the recorded name, so it
 * needs the same key but not the index.
 */
#include "model/params/ParamFrame.h"

#include <string>

#include "platform/win/Log.h"

bool SaveParameterFrame(CStorageWriter& ownerStorage, CPropertiesWriter& ownerSet,
                        CBaseParameter& parameter, int index) {
    const std::string name = "Param" + std::to_string(index);
    const bool named = ownerSet.WriteString("PropName_" + parameter.GetKeyName(), name);
    CStorageWriter sub = ownerStorage.CreateStorage(name);
    if (sub.IsFailed())
        return false;
    CPropertiesWriter set = sub.CreateProperties(FMTID_ParameterSection);
    if (set.IsPropertiesFailed())
        return named;
    const bool saved = parameter.SaveParameter(sub, set);
    if (!saved)
        QC_LOG_ERROR("Parameter saving fail: %s", parameter.GetParentKey().c_str());
    set.CloseProperties();
    // The sub-storage is committed only if both the name entry and the parameter were written.
    return named && saved && sub.Commit();
}

bool LoadParameterFrame(CStorageReader& ownerStorage, CPropertiesReader& ownerSet,
                        CBaseParameter& parameter) {
    std::string name;
    ownerSet.ReadString("PropName_" + parameter.GetKeyName(), &name);
    // Without a recorded name the load fails before the parameter is touched, so it keeps the
    // value it had.
    if (name.empty()) {
        QC_LOG_WARNING("StorageName.IsEmpty() for PropName_%s", parameter.GetKeyName().c_str());
        return false;
    }
    CStorageReader sub = ownerStorage.OpenStorage(name);
    if (sub.IsFailed())
        return false;
    CPropertiesReader set = sub.OpenProperties(FMTID_ParameterSection);
    if (set.IsPropertiesFailed())
        return false;
    return parameter.LoadParameter(sub, set);
}
