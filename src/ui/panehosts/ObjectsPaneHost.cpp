/*
 * Keeps the one objects pane in a static pointer and passes requests from the rest of the program
 * on to it. AttachObjectsPane comes first; the calls that rebuild, synchronise, reset or end the
 * pane go through GetObjectsPane and do nothing without a live window.
 */
#include "ui/panehosts/ObjectsPaneHost.h"

#include <memory>

#include "ui/editor/QuillcutDlg.h"
#include "ui/objectspane/ObjectsPane.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {
namespace {

std::unique_ptr<CThemedFrame<CObjectsPane>>& Pane() {
    static std::unique_ptr<CThemedFrame<CObjectsPane>> pane;
    return pane;
}

} // namespace

// A live pane is returned as it is; one whose window is gone is replaced by a new pane.
wk::Wnd* AttachObjectsPane(CQuillcutDlg& page) {
    auto& pane = Pane();
    if (pane && pane->GetSafeHwnd())
        return pane.get();
    pane = std::make_unique<CThemedFrame<CObjectsPane>>();
    if (!pane->CreatePane(&page)) {
        // Dropping the failed pane lets a later call try again.
        pane.reset();
        return nullptr;
    }
    return pane.get();
}

CObjectsPane* GetObjectsPane() {
    auto& pane = Pane();
    return pane && pane->GetSafeHwnd() ? pane.get() : nullptr;
}

void RebuildObjectsPane(bool syncSelection) {
    if (CObjectsPane* pane = GetObjectsPane())
        pane->RebuildList(syncSelection);
}

void SyncObjectsPane(bool ensureBlockVisible, bool revealRows) {
    if (CObjectsPane* pane = GetObjectsPane())
        pane->SyncSelection(ensureBlockVisible, revealRows);
}

void ResetObjectsPane() {
    if (CObjectsPane* pane = GetObjectsPane())
        pane->ResetList();
}

void EndObjectsPane() {
    if (CObjectsPane* pane = GetObjectsPane())
        pane->Done();
    // The window goes with its parent page; the object is dropped at program end.
}

} // namespace qc::ui
