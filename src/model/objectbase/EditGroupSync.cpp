#include "model/objectbase/EditGroupSync.h"

#include "model/params/GridButtons.h"

CBaseObject* GetSynchSourceObject(CBaseObject* object, const PropertyChangeNotice* notice) {
    if (!object || !notice || notice->kind != kSynchWithKind)
        return object;
    const auto& group = object->GetEditGroup();
    const int index = notice->menuIndex;
    if (index >= 1 && size_t(index) <= group.size() && group[size_t(index) - 1])
        return group[size_t(index) - 1];
    return object;
}

void ShowSynchedBool(CBaseObject* object, IGridItem* item, bool value,
                     const PropertyChangeNotice* notice) {
    auto* row = dynamic_cast<IGridBoolItem*>(item);
    if (!row)
        return;
    SetItemKeyButtonsState(row, false);
    if (GetSynchSourceObject(object, notice) != object)
        row->SetBool(value);
}
