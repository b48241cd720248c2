/*
 * Collects references to objects under a lock and drops them later in one pass, on whichever
 * thread calls ReleaseDeferred or destroys the list.
 */
#include "base/deferredrelease/DeferredRelease.h"

#include <new>

namespace qc {

CDeferredReleaseList::~CDeferredReleaseList() {
    ReleaseDeferred(*this);
}

size_t CDeferredReleaseList::GetCount() const {
    std::lock_guard lock(m_Mutex);
    return m_Items.size();
}

void DeferRelease(CDeferredReleaseList& list, MyMem::IBaseUnknown* item) {
    if (!item)
        return;
    std::lock_guard lock(list.m_Mutex);
    item->AddRef();
    try {
        list.m_Items.push_back(item);
    } catch (const std::bad_alloc&) {
        // The list could not grow, so the reference just taken is given back and the item is not
        // kept.
        item->Release();
    }
}

void ReleaseDeferred(CDeferredReleaseList& list) {
    std::vector<MyMem::IBaseUnknown*> items;
    {
        std::lock_guard lock(list.m_Mutex);
        // The swap empties the list in one step, so items deferred during the releases wait for
        // the next pass.
        items.swap(list.m_Items);
    }
    // Released outside the lock: a destructor may defer another item.
    for (auto* item : items)
        item->Release();
}

} // namespace qc
