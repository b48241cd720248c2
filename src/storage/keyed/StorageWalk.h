#pragma once
// The one walk over the storages of a stored tree, for every reader that visits a whole file
// (tools, loaders, fuzz targets). Each open and listing is checked, and storages nested past a
// named depth are reported instead of entered, so a damaged or hostile file ends the walk cleanly.

#include <functional>
#include <string>

#include "storage/keyed/StorageReader.h"

// Deepest storage a walk enters (the root is depth 0). Real files nest about ten deep (project,
// scenes, objects, effects, parameters); a file from outside may nest thousands.
constexpr int kMaxStorageDepth = 256;

// The result given for a storage past the depth: the file is treated as damaged.
constexpr HRESULT kStorageTooDeep = STG_E_DOCFILECORRUPT;

struct StorageWalkItem {
    CStorageReader& parent; // the storage that holds the element
    const STATSTG& element;
    std::string path; // from the root, "/"-separated, without a trailing "/"
    int depth;        // depth of parent
};

struct StorageWalker {
    // Each element in name order, a storage before its own elements; false leaves a storage's
    // elements out.
    std::function<bool(const StorageWalkItem&)> element;
    // A storage that could not be opened or listed, or lies past the depth (kStorageTooDeep); its
    // elements are left out. Not called for the root, whose listing failure is returned.
    std::function<void(const StorageWalkItem&, HRESULT)> failed;
};

// Walks every element below root. S_OK when every storage was opened and listed, else the first
// failure met (the walk goes on past it).
[[nodiscard]] HRESULT WalkStorageTree(CStorageReader& root, const StorageWalker& walker,
                                      int maxDepth = kMaxStorageDepth);
