/*
 * Gives tests a window that keeps a log of what the property grid tells its owner, and a fixture
 * that puts a real grid under that window. SetUp creates the owner first, then the grid as its
 * child, and hands the grid pointer to the owner last. From then on a click or edit driven through
 * the harness reaches OnGridNotify, which appends a Note and returns the answer the test's flags
 * ask for. Tests then read the log with Count and Last.
 */
#pragma once
// The grid's owner in tests: records every notification as a PropertyChangeNotice and answers as
// told, the way the editor window does.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/headless/Harness.h"
#include "ui/propertygrid/PropertyGridEx.h"

namespace qc::ui::test {

class GridOwner : public wk::Wnd {
public:
    struct Note {
        int code;
        PropertyChangeNotice notice;
        std::string value; // the row's value text, or the edit record's
        int command = -1;  // the command the button carried while the owner was told
    };
    std::vector<Note> notes;
    // Cancels the edit record of an after-edit notification; the note is still added, with the
    // text that was refused.
    bool refuseAfterEdit = false;
    bool handleButtons = false;
    CPropertyGridEx* grid = nullptr;

    int Count(int code) const {
        int n = 0;
        for (const Note& e : notes)
            n += e.code == code;
        return n;
    }
    // Searches from the newest note backwards, null when the code never came. The pointer goes
    // into the vector, so the next notification can invalidate it.
    const Note* Last(int code) const {
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnGridNotify(WPARAM code, LPARAM l) {
        Note n{int(code), MakePropertyChangeNotice(grid, code, l), {}};
        if (code == wk::XTP_PGN_AFTEREDIT || code == wk::XTP_PGN_REQUESTEDIT) {
            // For these two codes the LPARAM carries the edit record, so the text comes from there
            // and not from the row.
            auto* edit = reinterpret_cast<wk::PGNotifyEdit*>(l);
            n.value = edit->value;
            if (code == wk::XTP_PGN_AFTEREDIT && refuseAfterEdit)
                edit->cancel = true;
        } else if (n.notice.item) {
            n.value = n.notice.item->GetValue();
        }
        // Copied now, because the button's command may be different by the time the test reads the
        // note.
        if (n.notice.button)
            n.command = n.notice.button->GetCommand();
        notes.push_back(n);
        return code == wk::XTP_PGN_INPLACEBUTTONDOWN && handleButtons ? 1 : 0;
    }
};

inline const wk::MessageMap* GridOwner::GetMessageMap() const {
    return GetThisMessageMap();
}
inline const wk::MessageMap* GridOwner::GetThisMessageMap() {
    using ThisClass = GridOwner;
    static const wk::MessageMapEntry entries[] = {WK_ON_MESSAGE(
        wk::XTPWM_PROPERTYGRID_NOTIFY, OnGridNotify){0, 0, 0, 0, wk::MapKind::End, nullptr}};
    // Links to the base window's map, so messages without an entry here are looked up there.
    static const wk::MessageMap map = {&wk::Wnd::GetThisMessageMap, entries};
    return &map;
}

// A grid under an owner, at 96 DPI.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 500, 600}, nullptr, 0));
        ASSERT_TRUE(grid.Create(RECT{0, 0, 500, 600}, &owner, 5));
        grid.ShowHelp(false);
        owner.grid = &grid;
        h.Pump();
    }
    GridRefreshContext Context(int time = 0, int duration = 100, bool differs = false) {
        GridRefreshContext c;
        c.grid = &grid;
        c.time = time;
        c.duration = duration;
        c.differs = differs ? 1 : 0;
        return c;
    }
    wk::PGView& View() { return grid.GetGridView(); }
    // Every caption under a row, depth first.
    static std::vector<std::string> Captions(IGridItem* item) {
        std::vector<std::string> out;
        std::function<void(IGridItem*)> walk = [&](IGridItem* i) {
            for (int k = 0; k < i->GetChildCount(); ++k) {
                out.push_back(i->GetChild(k)->GetCaption());
                walk(i->GetChild(k));
            }
        };
        if (item)
            walk(item);
        return out;
    }
    static bool Has(const std::vector<std::string>& list, const std::string& s) {
        return std::find(list.begin(), list.end(), s) != list.end();
    }
    // Clicks a button of a row in the view.
    void ClickButton(wk::PGItem* row, int id) {
        // Selecting and pumping come first so that the button's rectangle is read after the
        // selection has been processed. A failed ASSERT leaves only this helper; the calling test
        // goes on.
        row->Select();
        h.Pump();
        wk::PGInplaceButton* b = row->FindInplaceButton(id);
        ASSERT_NE(b, nullptr);
        const RECT r = b->GetRect();
        ASSERT_GT(r.right - r.left, 0);
        h.Click(View().GetSafeHwnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }

    // Clicks the upper (+1) or lower (-1) arrow of a selected row's spin.
    void ClickSpin(wk::PGInplaceSpin* spin, int delta) {
        ASSERT_NE(spin, nullptr);
        const RECT r = spin->GetRect();
        ASSERT_GT(r.right - r.left, 0);
        // Aims two pixels inside the top or bottom edge, away from the line between the two
        // arrows.
        h.Click(View().GetSafeHwnd(),
                POINT{(r.left + r.right) / 2, delta > 0 ? r.top + 2 : r.bottom - 2});
    }

    wk::test::Harness h;
    GridOwner owner;
    // Declared last, so it is destroyed before its owner window and the harness.
    CPropertyGridEx grid;
};

} // namespace qc::ui::test
