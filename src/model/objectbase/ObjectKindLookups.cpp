/*
 * Turns an object pointer, which may be null, into a class id and hands that id to the kind table,
 * so a caller needs no null check of its own.
 */
#include "model/objectbase/ObjectKindLookups.h"

#include "model/objectbase/BaseObject.h"

namespace {
// No kind row has this id.
constexpr std::int32_t kNoRow = -1;
std::int32_t ClassOf(const CBaseObject* object) {
    return object ? object->GetClassId() : kNoRow;
}
} // namespace

std::int32_t GetObjectKindGroup(const CBaseObject* object) {
    return qc::base::GetObjectKindGroupById(ClassOf(object));
}

std::int32_t GetObjectKindIcon(const CBaseObject* object) {
    return qc::base::GetObjectKindIcon(ClassOf(object));
}

std::pair<qc::base::COLORREF_T, qc::base::COLORREF_T>
GetObjectTimelineColors(const CBaseObject* object) {
    return qc::base::GetObjectTimelineColors(ClassOf(object));
}
