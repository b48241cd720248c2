/*
 * Keeps the installed row factory and the deferred-release list, together with the row code that
 * needs no particular grid. AddPageRows stacks factory-made rows under a parent, while the default
 * rectangle and size rows fall back to plain rows holding text. ReleaseGridItemLater wraps a row
 * in a counted keeper object, so that the list can let go of it later.
 */
#include "model/params/GridItem.h"

#include <algorithm>
#include <atomic>

#include "base/deferredrelease/DeferredRelease.h"

namespace {

IGridItemFactory* g_factory = nullptr;
// Atomic, since a parameter may hand over its row on a thread other than the one that installs the
// list.
std::atomic<qc::CDeferredReleaseList*> g_releaseList{nullptr};

// Keeps one reference to a row inside the deferred-release list, which holds the program's
// reference-counted objects.
class CGridItemKeeper : public MyMem::IBaseUnknown {
public:
    // Takes over the caller's reference without adding one; the destructor gives it up.
    explicit CGridItemKeeper(IGridItem* item) : m_item(item) {}
    ~CGridItemKeeper() override {
        if (m_item)
            m_item->ReleaseItem();
    }

private:
    IGridItem* m_item;
};

} // namespace

IGridItem* IGridItemFactory::CreateRectItem(const std::string& caption, const RECT& value) {
    return CreateItem(caption, std::to_string(value.left) + "; " + std::to_string(value.top) +
                                   "; " + std::to_string(value.right) + "; " +
                                   std::to_string(value.bottom));
}

IGridItem* IGridItemFactory::CreateSizeItem(const std::string& caption, const SIZE& value) {
    return CreateItem(caption, std::to_string(value.cx) + "; " + std::to_string(value.cy));
}

bool AddPageRows(IGridItem* parent, GridPageRowSpec spec) {
    IGridItemFactory* factory = GetGridItemFactory();
    if (!factory || !parent)
        return false;
    const int height = factory->GetPageHeight(spec.page, spec.mode);
    if (height <= 0)
        return false;
    spec.rowHeight = std::min(height, kGridPageRowMax);
    spec.windowHeight = height;
    GridItemRef row = GridItemRef::Adopt(factory->CreatePageRowItem(spec));
    if (!row)
        return false;
    parent->AddChildItem(row.Get());
    // A height of 500 gives a hosting row of 220, then empty rows of 220 and 60. If an empty row
    // is not made, the rows already added stay and the result is still true.
    for (int rest = height - spec.rowHeight; rest > 0;) {
        const int h = std::min(rest, kGridPageRowMax);
        GridItemRef null = GridItemRef::Adopt(factory->CreateNullRowItem(h));
        if (!null)
            break;
        parent->AddChildItem(null.Get());
        rest -= h;
    }
    return true;
}

void SetGridItemFactory(IGridItemFactory* factory) {
    g_factory = factory;
}

IGridItemFactory* GetGridItemFactory() {
    return g_factory;
}

void SetGridItemReleaseList(qc::CDeferredReleaseList* list) {
    g_releaseList.store(list);
}

qc::CDeferredReleaseList* GetGridItemReleaseList() {
    return g_releaseList.load();
}

void ReleaseGridItemLater(IGridItem* item) {
    if (!item)
        return;
    qc::CDeferredReleaseList* list = g_releaseList.load();
    if (!list) {
        item->ReleaseItem();
        return;
    }
    auto* keeper = new CGridItemKeeper(item);
    qc::DeferRelease(*list, keeper); // the list takes a reference of its own
    // Drops the creation reference, so that the list's own decides when the keeper, and with it
    // the row's reference, goes.
    keeper->Release();
}
