/*
 * Applies an action to the matching controls of a bar set through one recursive walk, which both
 * finding and enabling share. The refresh and shortcut helpers stand apart from that walk and work
 * directly on the bars or the shortcut table.
 */
#include "ui/commandbars/CommandBarUtils.h"

#include <algorithm>

namespace qc::ui {
namespace {

template <class Action> void WalkBar(wk::CommandBar* bar, UINT id, int type, Action& action) {
    for (int i = 0; i < bar->GetControlCount(); ++i) {
        wk::BarControl* c = bar->GetControl(i);
        if ((id == 0 || c->GetID() == id) && (type == -1 || c->GetType() == type))
            action(c);
        if (wk::CommandBar* popup = c->GetCommandBar())
            WalkBar(popup, id, type, action);
    }
}

// The action is copied once and then passed down by reference, so state it holds is shared by the
// whole walk.
template <class Action> void Walk(wk::CommandBars* bars, UINT id, int type, Action action) {
    if (!bars)
        return;
    for (int i = bars->GetCount() - 1; i >= 0; --i)
        WalkBar(bars->GetAt(i), id, type, action);
}

} // namespace

void FindCommandBarControls(wk::CommandBars* bars, UINT id, int type, CommandBarControls& list) {
    Walk(bars, id, type, [&](wk::BarControl* c) { list.push_back(c); });
}

void EnableCommandBarControls(wk::CommandBars* bars, UINT id, int type, BOOL enable) {
    Walk(bars, id, type, [&](wk::BarControl* c) {
        // Only the disabled bit changes, so a checked control stays checked.
        const DWORD flags = enable ? c->GetFlags() & ~wk::ControlFlagDisabled
                                   : c->GetFlags() | wk::ControlFlagDisabled;
        if (flags != c->GetFlags()) {
            c->SetFlags(flags);
            c->RedrawParent();
        }
    });
}

void RefreshCommandBars(wk::CommandBars* bars, BOOL full) {
    if (!bars)
        return;
    for (int i = 0; i < bars->GetCount(); ++i) {
        wk::CommandBar* bar = bars->GetAt(i);
        if (bar->IsVisible() && bar->HasWindow())
            bar->DelayLayout();
    }
    if (full) {
        bars->RecalcFrameLayout();
        bars->RedrawCommandBars();
    }
}

void RemoveAccelerator(wk::ShortcutManager* table, BYTE flags, WORD key) {
    if (!table)
        return;
    // Both sides are compared without FNOINVERT, so Ctrl+M stored with that flag is still found
    // when asked for without it.
    const BYTE wanted = BYTE((flags | wk::FVIRTKEY) & ~wk::FNOINVERT);
    auto& entries = table->GetShortcuts();
    auto it = std::find_if(entries.begin(), entries.end(), [&](const wk::Shortcut& s) {
        return BYTE(s.first.fVirt & ~wk::FNOINVERT) == wanted && s.first.key == key &&
               s.second.IsEmpty();
    });
    // One entry goes per call; a duplicate needs another call.
    if (it != entries.end())
        entries.erase(it);
}

} // namespace qc::ui
