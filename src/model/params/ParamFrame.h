#pragma once
// The frame of a parameter's stored form inside its owner: the owner's section names the
// parameter's sub-storage ("PropName_" + key = "Param" + position), and the sub-storage holds the
// parameter's own section.

#include "model/params/BaseParameter.h"

// Saves the parameter at position index of its owner's list into the owner's storage: false when
// the name or the sub-storage cannot be written or the parameter's own save fails (logged with the
// parameter's category key); a section that cannot be created leaves the result as it was.
bool SaveParameterFrame(CStorageWriter& ownerStorage, CPropertiesWriter& ownerSet,
                        CBaseParameter& parameter, int index);

// Finds the parameter's sub-storage through the owner's section and loads it; false when the owner
// names no sub-storage for the key (logged) or the sub-storage or its section cannot be opened.
[[nodiscard]] bool LoadParameterFrame(CStorageReader& ownerStorage, CPropertiesReader& ownerSet,
                                      CBaseParameter& parameter);
