// Category selection and the read-only queries of the library.
#include "model/library/ResourceLibrary.h"
#include "platform/win/Text.h"

using qc::text::EqualsNoCase;

using namespace qc::library;

// Turns a type into an index of m_Lists: kResourceUnknown has a list of its own, 1 to 7 stand for
// themselves and other values fall back to 0. Callers therefore index with the result unchecked.
int CResourceLibrary::ListIndexOf(int type) {
    if (type == kResourceUnknown)
        return kUnknownList;
    return type >= 1 && type <= 7 ? type : 0;
}

// Selects by number alone: 1 to 7 visit their own list and other values list 0, without the
// separate case for kResourceUnknown that ListIndexOf has.
void CResourceLibrary::VisitCategory(int type, const std::function<void(List&)>& visitor) {
    visitor(m_Lists[std::size_t(type >= 1 && type <= 7 ? type : 0)]);
}

void CResourceLibrary::VisitCategory(int type,
                                     const std::function<void(const List&)>& visitor) const {
    visitor(m_Lists[std::size_t(type >= 1 && type <= 7 ? type : 0)]);
}

// A type of -1 visits the categories in rising order. The visitor cannot end the walk, so one that
// wants a single hit must remember it and return early, as FindFirst and RemoveFirst do.
void CResourceLibrary::ForEachCategory(int type, const std::function<void(List&)>& visitor) {
    if (type != -1)
        return VisitCategory(type, visitor);
    for (int i = 0; i < kResourceCategoryCount; ++i)
        visitor(m_Lists[std::size_t(i)]);
}

void CResourceLibrary::ForEachCategory(int type,
                                       const std::function<void(const List&)>& visitor) const {
    if (type != -1)
        return VisitCategory(type, visitor);
    for (int i = 0; i < kResourceCategoryCount; ++i)
        visitor(m_Lists[std::size_t(i)]);
}

// The base of the Find methods. It returns the first match in list order, or null, and result
// doubles as the flag that the search is over. Placeholders are not looked at, since only the
// category lists are walked.
ResourceObjectRef
CResourceLibrary::FindFirst(int type,
                            const std::function<bool(const CResourceObject&)>& match) const {
    ResourceObjectRef result;
    ForEachCategory(type, [&](const List& list) {
        if (result)
            return; // under -1 the first category that yields a result wins
        for (const ResourceObjectRef& r : list)
            if (match(*r)) {
                result = r;
                return;
            }
    });
    return result;
}

ResourceObjectRef CResourceLibrary::FindResourceByID(int objectId, int type) const {
    return FindFirst(type, [&](const CResourceObject& r) { return r.m_nObjectID == objectId; });
}

ResourceObjectRef CResourceLibrary::FindResourceByStoredID(int objectId, int useStored,
                                                           int type) const {
    return FindFirst(type, [&](const CResourceObject& r) {
        // Any nonzero useStored compares the stored id. ResetStoredObjectIDs sets that id to -1
        // everywhere, so a stored lookup of -1 after it would return the first resource visited.
        return (useStored ? r.m_nStoredObjectID : r.m_nObjectID) == objectId;
    });
}

ResourceObjectRef CResourceLibrary::FindResourceByFileName(const std::string& name,
                                                           int type) const {
    return FindFirst(type,
                     [&](const CResourceObject& r) { return EqualsNoCase(r.m_strFileName, name); });
}

ResourceObjectRef CResourceLibrary::FindResourceByUID(const std::string& uid, int type) const {
    return FindFirst(type, [&](const CResourceObject& r) { return r.IsSameUID(uid); });
}

ResourceObjectRef CResourceLibrary::FindResourceByRecord(const MyMem::IBaseUnknown* record,
                                                         int type) const {
    return FindFirst(type, [&](const CResourceObject& r) { return r.IsListRecord(record); });
}

ResourceObjectRef CResourceLibrary::FindLUTByLUTMD5(const std::string& md5) const {
    return FindFirst(kResourceLUT,
                     [&](const CResourceObject& r) { return EqualsNoCase(r.GetLUTMD5(), md5); });
}

std::uint64_t CResourceLibrary::GetResourceCount(int type) const {
    std::uint64_t count = 0;
    // Under -1 the sizes of the visited categories are added up.
    ForEachCategory(type, [&](const List& list) { count += list.size(); });
    return count;
}

ResourceObjectRef CResourceLibrary::GetResourceAt(std::uint64_t index, int type) const {
    // Reads a single list for any type, so -1 does not run through all categories here as it does
    // in GetResourceCount; walk each category with its own type.
    const List& list = m_Lists[std::size_t(ListIndexOf(type))];
    // Callers index below the count of the same type; anything else finds nothing.
    return index < list.size() ? list[std::size_t(index)] : ResourceObjectRef();
}

std::uint64_t CResourceLibrary::GetUsedResourceCount(int type) const {
    std::uint64_t count = 0;
    ForEachCategory(type, [&](const List& list) {
        // Takes the use counts as they stand. The recount over the scenes happens in
        // RemoveUnusedResources.
        for (const ResourceObjectRef& r : list)
            count += r->m_nUsageCount != 0 ? 1 : 0;
    });
    return count;
}

bool CResourceLibrary::HasResources(int type) const {
    bool any = false;
    ForEachCategory(type, [&](const List& list) { any = any || !list.empty(); });
    return any;
}

bool CResourceLibrary::ContainsResource(const ResourceObjectRef& resource) const {
    if (!resource)
        return false;
    // Only the list of the resource's own type is searched, and for this very reference: an equal
    // copy with the same digest does not count.
    const List& list = m_Lists[std::size_t(ListIndexOf(resource->GetObjectType()))];
    for (const ResourceObjectRef& r : list)
        if (r == resource)
            return true;
    return false;
}

void CResourceLibrary::AddResourceConstraints(std::vector<Constraint>* constraints,
                                              int type) const {
    if (!constraints)
        return;
    AddResourceConstraintsIf(constraints, type, [](const ResourceObjectRef&) { return true; });
}

// Appends without clearing, so several calls can build one list from different types or filters. A
// null vector makes the call do nothing.
void CResourceLibrary::AddResourceConstraintsIf(
    std::vector<Constraint>* constraints, int type,
    const std::function<bool(const ResourceObjectRef&)>& filter) const {
    if (!constraints)
        return;
    ForEachCategory(type, [&](const List& list) {
        for (const ResourceObjectRef& r : list)
            if (filter(r)) // an empty filter raises std::bad_function_call
                constraints->push_back({r->GetNameWithID(), r->m_nObjectID, -1});
    });
}

// Returns the smallest free id from 1 up, so gaps are filled: with 1, 2 and 4 taken it gives 3.
// Nothing is reserved, and a second call before the id is assigned gives the same number. Each
// candidate costs a search of the lists, which adds up in a large library.
int CResourceLibrary::GetNextObjectID() const {
    int n = 0;
    bool taken = true;
    while (taken) {
        ++n;
        // Searches under -1 because an id must be free across the categories, not just within one
        // type.
        taken = bool(FindResourceByID(n, -1));
        // Placeholders keep their ids reserved.
        for (const ResourceObjectRef& p : m_Placeholders)
            taken = taken || p->m_nObjectID == n;
    }
    return n;
}
