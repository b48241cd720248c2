// Resources leaving the library singly or in bulk, the usage recount over the project's scenes, and
// the passes over every resource.
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseObject.h"

using namespace qc::library;

// Tells the listener first, while the resource still has its list record, and clears the record
// afterwards. Taking the resource out of its list is left to the caller.
void CResourceLibrary::DetachResource(CResourceObject* resource) {
    m_pEventor->OnResourceRemoved(this, resource);
    resource->SetListRecord({});
}

// Removes at most one resource and returns its index within its category, or -1. Under -1 the
// index does not tell which category it came from.
int CResourceLibrary::RemoveFirst(int type,
                                  const std::function<bool(const CResourceObject&)>& match) {
    int index = -1;
    ForEachCategory(type, [&](List& list) {
        // The walk goes on after a hit, so index also serves as the flag that keeps later
        // categories untouched.
        if (index != -1)
            return;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!match(*list[i]))
                continue;
            ResourceObjectRef removed = list[i]; // alive until the list lets go
            DetachResource(removed.Get());
            index = int(i);
            list.erase(list.begin() + std::ptrdiff_t(i));
            return;
        }
    });
    if (index != -1)
        m_nModified = 1;
    return index;
}

int CResourceLibrary::RemoveResource(const ResourceObjectRef& resource) {
    if (!resource || resource->IsPlaceholder())
        return -1;
    const CResourceObject* target = resource.Get();
    const int index = RemoveFirst(resource->GetObjectType(),
                                  [&](const CResourceObject& r) { return &r == target; });
    if (index != -1)
        return index;
    // The object itself is not in its list, so the first resource with its id and type is removed
    // instead, for example when the caller holds another instance.
    return RemoveResourceByID(resource->m_nObjectID, resource->GetObjectType());
}

int CResourceLibrary::RemoveResourceByID(int objectId, int type) {
    return RemoveFirst(type, [&](const CResourceObject& r) { return r.m_nObjectID == objectId; });
}

int CResourceLibrary::RemoveFirstUnused(int type) {
    return RemoveFirst(type, [](const CResourceObject& r) { return r.m_nUsageCount == 0; });
}

void CResourceLibrary::RemoveResources(int type) {
    bool removed = false;
    ForEachCategory(type, [&](List& list) {
        if (list.empty())
            return;
        // The whole list is detached before it is cleared, so each resource is still alive when
        // the listener hears of it.
        for (ResourceObjectRef& r : list)
            DetachResource(r.Get());
        list.clear();
        removed = true;
    });
    if (removed)
        m_nModified = 1;
}

void CResourceLibrary::RemoveAllResources() {
    m_pEventor->BeginUpdate(this);
    RemoveResources(-1);
    m_pEventor->EndUpdate(this);
}

void CResourceLibrary::CountSceneUses(IResourceScene* scene) {
    if (!scene)
        return;
    for (int id : {scene->GetTemplateThumbnailID(), scene->GetTemplatePreviewID()})
        if (ResourceObjectRef image = FindResourceByID(id, kResourceImage))
            image->AddUse();
    // Each reference counts: an object that names one resource in two slots adds two uses.
    for (CBaseObject* object : scene->GetSceneObjects()) {
        for (int k = 0; k < object->GetResourceCount(); ++k) {
            ResourceRef used = object->GetResource(k);
            // The cast gives null for an empty slot and for a resource of another class, and both
            // are skipped.
            if (auto* resource = dynamic_cast<CResourceObject*>(used.Get()))
                resource->AddUse();
        }
    }
}

// Recounts the uses and then removes what has none. The counts of all visited categories are reset
// whatever the type, because the scenes add to all kinds. Without a project nothing is counted, so
// every resource of the type goes. The result is -1 in each case and carries no information.
int CResourceLibrary::RemoveUnusedResources(int type) {
    ForEachCategory(-1, [](List& list) {
        for (ResourceObjectRef& r : list)
            r->m_nUsageCount = 0;
    });
    if (m_pProject)
        for (int s = 0; s < m_pProject->GetSceneCount(); ++s)
            CountSceneUses(m_pProject->GetScene(s));
    // The condition does the work: each call removes one resource and searches again from the
    // start, until none with a count of 0 is left.
    while (RemoveFirstUnused(type) != -1) {
    }
    return -1;
}

void CResourceLibrary::RemoveAllUnusedResources() {
    m_pEventor->BeginUpdate(this);
    RemoveUnusedResources(-1);
    m_pEventor->EndUpdate(this);
}

void CResourceLibrary::RefreshAllResources() {
    m_pEventor->BeginUpdate(this);
    ForEachCategory(-1, [&](List& list) {
        for (ResourceObjectRef& r : list)
            m_pEventor->OnResourceChanged(this, r.Get());
    });
    m_pEventor->EndUpdate(this);
}

void CResourceLibrary::RebuildResourceView() {
    if (!m_pEventor->IsReady(this))
        return;
    m_pEventor->BeginUpdate(this);
    ForEachCategory(-1, [&](List& list) {
        // A null record leaves the resource with the record it had.
        for (ResourceObjectRef& r : list)
            if (auto record = m_pEventor->OnResourceAdded(this, r.Get(), 0))
                r->SetListRecord(record);
    });
    m_pEventor->EndUpdate(this);
}

// Afterwards a lookup by stored id finds only resources that have been given a new one.
void CResourceLibrary::ResetStoredObjectIDs() {
    ForEachCategory(-1, [](List& list) {
        for (ResourceObjectRef& r : list)
            r->m_nStoredObjectID = -1;
    });
}

// Only drops the references: unlike RemoveResources it does not notify the listener, clear list
// records or set m_nModified. Resources referenced elsewhere live on.
void CResourceLibrary::ReleaseAllResources() {
    ForEachCategory(-1, [](List& list) { list.clear(); });
}
