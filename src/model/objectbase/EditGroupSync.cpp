#include "model/objectbase/EditGroupSync.h"

CBaseObject* GetSynchSourceObject(CBaseObject* object, const PropertyChangeNotice* notice) {
    if (!object || !notice || notice->kind != kSynchWithKind)
        return object;
    const auto& group = object->GetEditGroup();
    const int index = notice->menuIndex;
    if (index >= 1 && size_t(index) <= group.size() && group[size_t(index) - 1])
        return group[size_t(index) - 1];
    return object;
}
