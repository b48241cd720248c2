#pragma once
// The numbered sub-storages ("Layer" + i, "Effect" + i, "Marker" + i, "Object" + i) through which
// objects and scene containers store their lists, read and written the same way by both.

#include <string>
#include <string_view>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "platform/win/Log.h"
#include "storage/keyed/StoredTree.h"

// Calls visit(i, sub) for each sub-storage prefix + i that is present with i below count (a count
// read from a file, held to kMaxStoredEntries) and opens, in index order. reserve(n) is called
// first with the number present.
template <class Reserve, class Visit>
void ForEachStoredEntry(CStorageReader& storage, std::string_view prefix, int count,
                        Reserve reserve, Visit visit) {
    const std::vector<int> indices =
        FindIndexedStorages(storage, prefix, std::clamp(count, 0, kMaxStoredEntries));
    reserve(indices.size());
    for (int i : indices) {
        CStorageReader sub = storage.OpenStorage(std::string(prefix) + std::to_string(i));
        if (!sub.IsFailed())
            visit(i, sub);
    }
}

// Reads the stored layers: each a new layer under parent (null: the top level), given the
// container and attached through it when there is one, appended to layers.
void LoadStoredLayers(CStorageReader& storage, int count, CBaseObject* parent,
                      CDiagramEntityContainer* container, CLoadContext* context,
                      std::vector<CLayerObject*>& layers);
// Reads the stored markers and appends them (a marker that loads badly is kept as read).
void LoadStoredMarkers(CStorageReader& storage, int count, std::vector<MarkerRef>& markers);

// Writes "MarkersCount" and one sub-storage per marker, when there are any; false on a cancel.
bool SaveStoredMarkers(CStorageWriter& writer, CPropertiesWriter& section,
                       const std::vector<MarkerRef>& markers, CSaveContext* context);
// Writes "LayersCount" and one sub-storage per layer; false on a cancel.
bool SaveStoredLayers(CStorageWriter& writer, CPropertiesWriter& section,
                      const std::vector<CLayerObject*>& layers, bool missingFails,
                      CSaveContext* context);
// Writes the count under countKey and, per object, "ClassID" + i and sub-storage prefix + i;
// false on a cancel.
bool SaveStoredObjects(CStorageWriter& writer, CPropertiesWriter& section, const char* countKey,
                       const char* prefix, const std::vector<CBaseObject*>& objects,
                       bool missingFails, CSaveContext* context);

// Creates sub-storage name and runs save(sub) in it, ANDing the result into the section; a
// sub-storage that cannot be created is skipped, or counts as a failure with missingFails. A save
// that failed is reported through logFailure unless the user cancelled. False when the user
// cancelled: the caller stops at once.
template <class Save, class LogFailure>
bool SaveStoredEntry(CStorageWriter& writer, CPropertiesWriter& section, const std::string& name,
                     bool missingFails, CSaveContext* context, Save save, LogFailure logFailure) {
    CStorageWriter sub = writer.CreateStorage(name);
    if (sub.IsFailed()) {
        if (missingFails)
            section.UpdateResult(false);
        return !IsSaveCanceled(context);
    }
    const bool ok = section.UpdateResult(save(sub));
    if (IsSaveCanceled(context))
        return false;
    if (!ok)
        logFailure();
    return true;
}
