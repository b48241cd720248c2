/*
 * Walks a storage tree depth first and reports its elements through the walker's callbacks.
 * WalkStorageTree lists the root, then Elements opens and lists each sub-storage before recursing
 * into it. A storage that fails is reported and skipped while its siblings are still visited, and
 * the first such failure becomes the result.
 */
#include "storage/keyed/StorageWalk.h"

#include <algorithm>
#include <vector>

namespace {

// Lists a storage's elements in name order.
HRESULT ListElements(CStorageReader& storage, std::vector<STATSTG>& elements) {
    if (storage.IsFailed() || !storage.GetStorage())
        return storage.IsFailed() ? storage.GetResult() : E_FAIL;
    const HRESULT hr = storage.GetStorage()->EnumElements(&elements);
    if (FAILED(hr))
        return hr;
    // Names compare character by character, so "Layer10" comes before "Layer2".
    std::sort(elements.begin(), elements.end(),
              [](const STATSTG& a, const STATSTG& b) { return a.name < b.name; });
    return S_OK;
}

struct Walk {
    const StorageWalker& walker;
    int maxDepth;
    HRESULT first = S_OK;

    void Fail(const StorageWalkItem& item, HRESULT hr) {
        if (SUCCEEDED(first))
            first = hr;
        if (walker.failed)
            walker.failed(item, hr);
    }

    // Visits the elements of a storage that has been listed.
    void Elements(CStorageReader& storage, const std::vector<STATSTG>& elements,
                  const std::string& prefix, int depth) {
        for (const STATSTG& e : elements) {
            const StorageWalkItem item{storage, e, prefix + e.name, depth};
            // The callback's answer matters only for storages; without a callback each storage is
            // entered.
            const bool enter = !walker.element || walker.element(item);
            if (e.type != STGTY_STORAGE || !enter)
                continue;
            // An element at the limit is still reported, just not entered: with maxDepth 2,
            // "a/a/a" at depth 2 is the last one seen.
            if (depth >= maxDepth) {
                Fail(item, kStorageTooDeep);
                continue;
            }
            CStorageReader sub = storage.OpenStorage(e.name);
            std::vector<STATSTG> subElements;
            if (HRESULT hr = ListElements(sub, subElements); FAILED(hr)) {
                Fail(item, hr);
                continue;
            }
            Elements(sub, subElements, item.path + "/", depth + 1);
        }
    }
};

} // namespace

HRESULT WalkStorageTree(CStorageReader& root, const StorageWalker& walker, int maxDepth) {
    std::vector<STATSTG> elements;
    if (HRESULT hr = ListElements(root, elements); FAILED(hr))
        return hr;
    Walk walk{walker, maxDepth};
    walk.Elements(root, elements, "", 0);
    return walk.first;
}
