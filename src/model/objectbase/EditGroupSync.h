#pragma once
// Applying one property-grid value to an object and to the other members of its edit group. The
// value comes from the synchronisation source: the member the user picked from the grid's
// "Parameters.SynchWith" menu (notification kind 8, its 1-based member index), else the object
// itself. It is written into the object first and then into each member in list order; the row's
// mixed-value highlight is cleared afterwards. Members of another class are left alone.

#include <cstdint>
#include <functional>
#include <mutex>
#include <type_traits>

#include "model/objectbase/BaseObject.h"
#include "model/params/GridItem.h"

// The notification kind of a pick from the "Parameters.SynchWith" menu.
inline constexpr int kSynchWithKind = 8;

// The member picked with "Parameters.SynchWith" when the notice carries one within the group, else
// the object.
CBaseObject* GetSynchSourceObject(CBaseObject* object, const PropertyChangeNotice* notice);

// Runs fn for the object and then for each member of its edit group of the same class, each under
// its object lock (a member's frame may be prepared on another thread meanwhile).
template <class T> void ForObjectAndGroup(T* object, const std::function<void(T&)>& fn) {
    if (!object)
        return;
    const auto run = [&fn](T& target) {
        std::lock_guard lock(target.GetObjectLock());
        fn(target);
    };
    run(*object);
    for (CBaseObject* member : object->GetEditGroup())
        if (auto* same = dynamic_cast<T*>(member); same && same != object)
            run(*same);
}

// Copies the value at `place` from the synchronisation source into the object and every member,
// runs `after` on each right after its write, then clears the row's highlight (when there is a
// row). The object names the class; `place` may be a member of one of its bases.
template <class T, class V>
void SyncPropertyInGroup(T* object, IGridItem* item, V std::type_identity_t<T>::*place,
                         const PropertyChangeNotice* notice,
                         const std::function<void(T&)>& after = {}) {
    if (!object)
        return;
    auto* source = dynamic_cast<T*>(GetSynchSourceObject(object, notice));
    const V value = (source ? source : object)->*place;
    ForObjectAndGroup<T>(object, [&](T& target) {
        target.*place = value;
        if (after)
            after(target);
    });
    if (item)
        item->SetHighlight(false);
}

// The same for a setting reached through an accessor (settings kept in a member struct):
// field(T&) returns a reference to the value.
template <class T, class Field>
void SyncFieldInGroup(T* object, IGridItem* item, const Field& field,
                      const PropertyChangeNotice* notice,
                      const std::function<void(T&)>& after = {}) {
    if (!object)
        return;
    auto* source = dynamic_cast<T*>(GetSynchSourceObject(object, notice));
    const auto value = field(source ? *source : *object);
    ForObjectAndGroup<T>(object, [&](T& target) {
        field(target) = value;
        if (after)
            after(target);
    });
    if (item)
        item->SetHighlight(false);
}

// The common part of the integer and colour forms: the row is already of the right class, or null.
template <class T, class V>
void SyncIntPropertyInGroup(T* object, IGridItem* item, V std::type_identity_t<T>::*place,
                            const PropertyChangeNotice* notice) {
    SyncPropertyInGroup(object, item, place, notice);
}

// The integer, colour, enumeration and double forms differ only in the row kind they expect; a row
// of another kind still lets the value be applied, but its highlight stays.
template <class T, class V>
void SyncIntPropertyFromItem(T* object, IGridItem* item, V std::type_identity_t<T>::*place,
                             const PropertyChangeNotice* notice) {
    SyncIntPropertyInGroup(object, item, place, notice);
}
template <class T, class V>
void SynchColorItemValue(T* object, IGridItem* item, V std::type_identity_t<T>::*place,
                         const PropertyChangeNotice* notice) {
    SyncIntPropertyInGroup(object, dynamic_cast<IGridColorItem*>(item), place, notice);
}
template <class T, class V>
void SynchEnumItemValue(T* object, IGridItem* item, V std::type_identity_t<T>::*place,
                        const PropertyChangeNotice* notice) {
    SyncPropertyInGroup(object, dynamic_cast<IGridEnumItem*>(item), place, notice);
}
template <class T, class V>
void SynchDoubleItemValue(T* object, IGridItem* item, V std::type_identity_t<T>::*place,
                          const PropertyChangeNotice* notice) {
    SyncPropertyInGroup(object, dynamic_cast<IGridDoubleItem*>(item), place, notice);
}

// After a check box's value went to the group: its synch button is disabled with the highlight
// cleared, and a value taken from another member is shown in the box.
void ShowSynchedBool(CBaseObject* object, IGridItem* item, bool value,
                     const PropertyChangeNotice* notice);

// Check boxes also show the copied value and disable their synch button.
template <class T, class V>
void SynchBoolItemValue(T* object, IGridItem* item, V std::type_identity_t<T>::*place,
                        const PropertyChangeNotice* notice) {
    auto* row = dynamic_cast<IGridBoolItem*>(item);
    SyncPropertyInGroup(object, row, place, notice);
    if (object && row)
        ShowSynchedBool(object, row, object->*place != 0, notice);
}

// Whether any member of the object's edit group of the same class holds another value than the
// object (compared in list order, stopping at the first difference).
template <class T, class Equal> bool GroupValueDiffers(const T* object, const Equal& equal) {
    if (!object)
        return false;
    for (CBaseObject* member : object->GetEditGroup())
        if (auto* same = dynamic_cast<const T*>(member); same && same != object)
            if (!equal(*object, *same))
                return true;
    return false;
}
