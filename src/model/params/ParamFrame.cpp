#include "model/params/ParamFrame.h"

#include <string>

#include "platform/win/Log.h"

bool SaveParameterFrame(CStorageWriter& ownerStorage, CPropertiesWriter& ownerSet,
                        CBaseParameter& parameter, int index) {
    const std::string name = "Param" + std::to_string(index);
    bool ok = ownerSet.WriteString("PropName_" + parameter.GetKeyName(), name);
    CStorageWriter sub = ownerStorage.CreateStorage(name);
    if (sub.IsFailed()) {
        ok = false;
    } else {
        CPropertiesWriter set = sub.CreateProperties(FMTID_ParameterSection);
        ok = !set.IsPropertiesFailed() && parameter.SaveParameter(sub, set) && ok;
        set.CloseProperties();
        ok = sub.Commit() && ok;
    }
    if (!ok)
        QC_LOG_ERROR("Parameter saving fail: %s", parameter.GetKeyName().c_str());
    return ok;
}

bool LoadParameterFrame(CStorageReader& ownerStorage, CPropertiesReader& ownerSet,
                        CBaseParameter& parameter) {
    std::string name;
    ownerSet.ReadString("PropName_" + parameter.GetKeyName(), &name);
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
