#pragma once
// Objects (property-grid items) whose owners may be destroyed away from the UI thread are not
// released there: the owner hands its reference to a list, and the main window releases the list
// on the UI thread.

#include <mutex>
#include <vector>

#include "base/refcount/BaseUnknown.h"

namespace qc {

class CDeferredReleaseList {
public:
    CDeferredReleaseList() = default;
    CDeferredReleaseList(const CDeferredReleaseList&) = delete;
    CDeferredReleaseList& operator=(const CDeferredReleaseList&) = delete;
    ~CDeferredReleaseList();

    size_t GetCount() const;

private:
    friend void DeferRelease(CDeferredReleaseList& list, MyMem::IBaseUnknown* item);
    friend void ReleaseDeferred(CDeferredReleaseList& list);
    mutable std::mutex m_Mutex;
    std::vector<MyMem::IBaseUnknown*> m_Items;
};

// Takes a reference on the item and keeps it in the list; nothing for null.
void DeferRelease(CDeferredReleaseList& list, MyMem::IBaseUnknown* item);
// Releases every kept reference and empties the list.
void ReleaseDeferred(CDeferredReleaseList& list);

} // namespace qc
