/*
 * Exercises the tray icon and the status bar's panes on the test harness, without a real desktop.
 * The first test shows that an icon with no notification area still delivers its commands to the
 * owner window. The second hides a pane, brings it back through the customise menu and checks that
 * margins scale with the DPI.
 */
#include "platform/window/core/TrayIcon.h"

#include <gtest/gtest.h>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

DialogTemplate Frame() {
    DialogTemplate t;
    t.caption = "Frame";
    t.size = SIZE{300, 200};
    return t;
}

class Owner : public Dialog {
public:
    Owner() : Dialog(Frame()) {}
    std::vector<UINT> commands;
    // Records the low word of each command in order of arrival, then lets Dialog handle it as
    // usual.
    BOOL OnCommand(WPARAM w, LPARAM l) override {
        commands.push_back(LOWORD(w));
        return Dialog::OnCommand(w, l);
    }
};

TEST(TrayIcon, WithoutANotificationAreaTheIconStaysHiddenAndTheMenuStillWorks) {
    test::Harness harness;
    Owner owner;
    ASSERT_TRUE(owner.CreateIndirect(Frame(), nullptr));
    owner.ShowWindow(SW_SHOW);
    Menu menu;
    menu.AppendMenu(MF_STRING, 34830, "Minimize / Maximize to tray");
    menu.AppendMenu(MF_SEPARATOR, 0, "");
    menu.AppendMenu(MF_STRING, 34829, "Exit");
    TrayIcon icon;
    EXPECT_FALSE(icon.ShowIcon()); // not created
    ASSERT_TRUE(icon.Create("Zarnik", &owner, 128, menu, 34830));
    EXPECT_FALSE(TrayIcon::IsAvailable());
    EXPECT_FALSE(icon.ShowIcon());
    EXPECT_TRUE(icon.IsShown());
    EXPECT_FALSE(icon.IsEmbedded());

    icon.OnActivate(); // a click: the default item
    // The answer is set up before the menu opens, because OnContextMenu takes it while the popup
    // runs.
    harness.AnswerMenu(34829);
    icon.OnContextMenu(POINT{10, 10});
    icon.OnMenuCommand(4711); // not in the menu
    // The default item's command was only posted, so the list is complete only after the queue has
    // been pumped.
    harness.Pump();
    EXPECT_EQ(owner.commands, (std::vector<UINT>{34830, 34829}));

    TrayIcon::MinimizeToTray(&owner);
    EXPECT_FALSE(owner.IsWindowVisible());
    TrayIcon::MaximizeFromTray(&owner);
    EXPECT_TRUE(owner.IsWindowVisible());
    icon.RemoveIcon();
    EXPECT_FALSE(icon.IsCreated());
    owner.DestroyWindow();
}

TEST(StatusPanes, HiddenPanesTakeNoRoomAndTheCustomiseMenuTogglesThem) {
    test::Harness harness;
    Owner owner;
    ASSERT_TRUE(owner.CreateIndirect(Frame(), nullptr));
    StatusBar bar;
    ASSERT_TRUE(bar.Create(&owner));
    bar.MoveWindow(0, 0, 600, 22);
    const UINT ids[3] = {0, 0, 0};
    bar.SetIndicators(ids, 3);
    bar.SetPaneInfo(0, 0, SBPS_STRETCH, 0);
    bar.SetPaneText(1, "Position:");
    bar.FitPaneWidth(1);
    const int zoom = bar.AddButtonPane(22111, "100%", "Zoom levels");
    bar.SetPaneMargins(zoom, 8, 0, 8, 0);
    bar.SetPaneCaption(zoom, "Zoom Levels");
    bar.FitPaneWidth(zoom);
    const RECT m = bar.GetPaneMargins(zoom);
    EXPECT_EQ(m.left, 8);
    EXPECT_EQ(m.right, 8);
    const int before = bar.GetItemRect(0).right;
    bar.SetPaneVisible(zoom, false);
    const RECT hidden = bar.GetItemRect(zoom);
    EXPECT_EQ(hidden.right - hidden.left, 0);
    EXPECT_GT(bar.GetItemRect(0).right, before); // the stretch pane takes its room

    // Right click: one item per captioned pane; choosing it flips the pane.
    bar.EnableCustomization(TRUE);
    // The item that toggles a pane has the id 0xEF00 plus the pane's index.
    harness.AnswerMenu(0xEF00 + UINT(zoom));
    bar.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(bar.IsPaneVisible(zoom));
    ASSERT_FALSE(harness.ShownMenus().empty());
    // Only the zoom pane was given a caption, so the menu has one item.
    EXPECT_EQ(harness.ShownMenus().back().size(), 1u);
    bar.EnableCustomization(FALSE);
    bar.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(bar.IsPaneVisible(zoom));

    // Margins are given at 96 DPI and scaled.
    harness.SetDpi(192);
    bar.SetPaneMargins(zoom, 8, 0, 8, 0);
    // 8 * 192 / 96 = 16.
    EXPECT_EQ(bar.GetPaneMargins(zoom).left, 16);
    // Puts the DPI back to 96 after the check at 192.
    harness.SetDpi(96);
    owner.DestroyWindow();
}

} // namespace
} // namespace wk
