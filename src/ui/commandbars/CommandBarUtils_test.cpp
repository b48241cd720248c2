/*
 * Checks the command-bar helpers on a small set of two bars with a pop-up nested inside a pop-up.
 * Id 100 occurs at three depths, so one search shows both the bar order and the descent into
 * pop-ups. Redraw and layout counters on the bars show which of them a call touched. Each test
 * builds its own set, so flags and counters start fresh.
 */
#include "ui/commandbars/CommandBarUtils.h"

#include <gtest/gtest.h>

namespace qc::ui {
namespace {

// Bar 0: a tool bar [100 button, 101 button]. Bar 1: a menu bar [File popup: 100, Recent popup:
// 100, 102; then 103].
struct Bars {
    wk::CommandBars bars{nullptr};
    wk::BarControl *tool100, *tool101, *file, *menu100, *recent, *recent100, *recent102, *menu103;
    Bars() {
        wk::CommandBar* tool = bars.Add(1, "Tools");
        tool100 = tool->Add(wk::ControlButton, 100);
        tool101 = tool->Add(wk::ControlButton, 101);
        wk::CommandBar* menu = bars.Add(2, "Menu");
        file = menu->Add(wk::ControlPopup, 0, "File");
        wk::CommandBar* filePopup = file->CreatePopupBar();
        menu100 = filePopup->Add(wk::ControlButton, 100);
        recent = filePopup->Add(wk::ControlPopup, 0, "Recent");
        recent100 = recent->CreatePopupBar()->Add(wk::ControlButton, 100);
        // CreatePopupBar above has made the bar, so GetCommandBar returns it and both items share
        // one pop-up.
        recent102 = recent->GetCommandBar()->Add(wk::ControlButton, 102);
        menu103 = menu->Add(wk::ControlButton, 103);
    }
};

TEST(CommandBarUtils, WalkFromTheLastBarDepthFirst) {
    Bars b;
    CommandBarControls found{b.tool101}; // entries already in the list stay first
    FindCommandBarControls(&b.bars, 100, -1, found);
    // The menu bar was added last, so its matches come first, and the tool bar's button 100 closes
    // the list.
    EXPECT_EQ(found, (CommandBarControls{b.tool101, b.menu100, b.recent100, b.tool100}));
    found.clear();
    FindCommandBarControls(&b.bars, 0, -1, found);
    EXPECT_EQ(found, (CommandBarControls{b.file, b.menu100, b.recent, b.recent100, b.recent102,
                                         b.menu103, b.tool100, b.tool101}));
    found.clear();
    FindCommandBarControls(&b.bars, 0, wk::ControlPopup, found);
    EXPECT_EQ(found, (CommandBarControls{b.file, b.recent}));
    FindCommandBarControls(nullptr, 0, -1, found);
    // A null bar set adds nothing and leaves the two pop-ups already found in the list.
    EXPECT_EQ(found.size(), 2u);
}

TEST(CommandBarUtils, EnablingRedrawsOnlyChangedControls) {
    Bars b;
    wk::CommandBar* recentBar = b.recent->GetCommandBar();
    EnableCommandBarControls(&b.bars, 100, -1, FALSE);
    EXPECT_FALSE(b.tool100->GetEnabled());
    EXPECT_FALSE(b.recent100->GetEnabled());
    EXPECT_TRUE(b.recent102->GetEnabled());
    // The redraw goes to the bar that directly holds the control, here the innermost pop-up.
    EXPECT_EQ(recentBar->GetRedrawCount(), 1);
    EXPECT_EQ(b.bars.GetAt(0)->GetRedrawCount(), 1);
    EnableCommandBarControls(&b.bars, 100, -1, FALSE); // already disabled: no redraw
    EXPECT_EQ(recentBar->GetRedrawCount(), 1);
    // The extra checked flag must survive the enabling below, which clears the disabled bit alone.
    b.recent100->SetFlags(wk::ControlFlagDisabled | wk::ControlFlagChecked);
    EnableCommandBarControls(&b.bars, 0, -1, TRUE);
    EXPECT_EQ(b.recent100->GetFlags(), wk::ControlFlagChecked);
    EXPECT_EQ(recentBar->GetRedrawCount(), 2);
    // The menu bar itself holds only the File pop-up and button 103, neither of which was ever
    // disabled; the redraws went to the pop-ups beneath it.
    EXPECT_EQ(b.bars.GetAt(1)->GetRedrawCount(), 0); // nothing of its own changed
}

TEST(CommandBarUtils, RefreshMarksVisibleBarsWithWindows) {
    Bars b;
    b.bars.GetAt(0)->SetHasWindow(true);
    b.bars.GetAt(1)->SetHasWindow(true);
    b.bars.GetAt(1)->SetVisible(false);
    RefreshCommandBars(&b.bars, FALSE);
    EXPECT_EQ(b.bars.GetAt(0)->GetLayoutRequests(), 1);
    // This bar has a window but is hidden, and a bar needs both to be marked.
    EXPECT_EQ(b.bars.GetAt(1)->GetLayoutRequests(), 0);
    EXPECT_EQ(b.bars.GetLayoutCount(), 0);
    RefreshCommandBars(&b.bars, TRUE);
    EXPECT_EQ(b.bars.GetLayoutCount(), 1);
    RefreshCommandBars(nullptr, TRUE);
}

TEST(CommandBarUtils, RemoveAcceleratorTakesOneStrokeEntriesOnly) {
    wk::ShortcutManager m;
    m.AddShortcut(1, "Ctrl+M, M");
    m.AddShortcut(2, "Ctrl+M");
    m.AddShortcut(3, "Ctrl+M");
    // Commands 2 and 3 now differ only in a flag that the comparison ignores.
    m.GetShortcuts()[1].first.fVirt |= wk::FNOINVERT;
    RemoveAccelerator(&m, wk::FCONTROL | wk::FNOINVERT, 'M');
    ASSERT_EQ(m.GetShortcuts().size(), 2u);
    // The two-stroke entry comes first in the table yet is passed over, and of the two matches
    // only the earlier, command 2, is gone.
    EXPECT_EQ(m.GetShortcuts()[0].command, 1u);
    EXPECT_EQ(m.GetShortcuts()[1].command, 3u);
    RemoveAccelerator(&m, wk::FSHIFT, 'M'); // no such entry
    RemoveAccelerator(&m, wk::FCONTROL, 'M');
    ASSERT_EQ(m.GetShortcuts().size(), 1u);
    RemoveAccelerator(&m, wk::FCONTROL, 'M');
    EXPECT_EQ(m.GetShortcuts().size(), 1u); // the two-stroke entry stays
    RemoveAccelerator(nullptr, 0, 'M');
}

} // namespace
} // namespace qc::ui
