/*
 * Checks popup menus and message boxes without a real user: the harness is given an answer first,
 * then the modal call runs, and the test reads back what was shown and returned. The menu test
 * also pumps the queue to see the posted command arrive.
 */
#include "platform/window/core/Menu.h"

#include <gtest/gtest.h>

#include "platform/window/core/CommonDialogs.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

using test::Harness;

// Records the commands that reach it; its update handlers give Paste a switchable state and keep
// the grid item checked.
class Owner : public Wnd {
public:
    std::vector<UINT> ran;
    bool canPaste = false;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnCommand(UINT id) { ran.push_back(id); }
    void OnUpdatePaste(CmdUI* ui) { ui->Enable(canPaste); }
    void OnUpdateGrid(CmdUI* ui) { ui->SetCheck(1); }
};

WK_BEGIN_MESSAGE_MAP(Owner, Wnd)
WK_ON_COMMAND_RANGE(0xE100, 0xE1FF, OnCommand)
WK_ON_UPDATE_COMMAND_UI(0xE125, OnUpdatePaste)
WK_ON_UPDATE_COMMAND_UI(0xE130, OnUpdateGrid)
WK_END_MESSAGE_MAP()

TEST(MenuTest, UpdateUiBeforeShowingAndTheChoiceRoutedBack) {
    Harness h;
    Owner owner;
    ASSERT_TRUE(
        owner.CreateEx(0, "Canvas", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
    Menu grid;
    grid.AppendMenu(MF_STRING, 0xE130, "Show grid");
    Menu menu;
    menu.AppendMenu(MF_STRING, 0xE123, "Copy");
    menu.AppendMenu(MF_STRING, 0xE125, "Paste");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendPopup("View", grid);
    EXPECT_EQ(menu.GetMenuItemID(2), 0u);
    EXPECT_EQ(menu.GetMenuItemID(3), 0xFFFFFFFFu);
    EXPECT_EQ(menu.GetMenuString(0xE130, MF_BYCOMMAND), "Show grid");

    h.AnswerMenu(0xE123);
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 10, 10, &owner));
    ASSERT_EQ(h.ShownMenus().size(), 1u);
    EXPECT_EQ(h.ShownMenus()[0], (std::vector<std::string>{"Copy", "Paste (off)", "-", "View"}));
    // Read through GetSubMenu because AppendPopup stored a copy; the local grid stays unchecked.
    EXPECT_TRUE(menu.GetSubMenu(3)->GetMenuState(0xE130, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(owner.ran.empty()); // posted, not yet pumped
    h.Pump();
    EXPECT_EQ(owner.ran, (std::vector<UINT>{0xE123}));

    // A disabled item is never the answer; with TPM_RETURNCMD the id comes back instead of a
    // command.
    h.AnswerMenu(0xE125);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 0);
    owner.canPaste = true;
    // The update handler now enables Paste, so preparing clears the grey left by the previous call
    // and the same id is accepted.
    h.AnswerMenu(0xE125);
    EXPECT_EQ(UINT(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner)), 0xE125u);
    h.Pump();
    // Still only the first command: TPM_RETURNCMD hands back the id and posts nothing.
    EXPECT_EQ(owner.ran.size(), 1u);
    EXPECT_FALSE(menu.TrackPopupMenu(0, 0, 0, &owner)); // dismissed
}

TEST(MessageBoxTest, ButtonsIconsAndEscape) {
    Harness h;
    h.AnswerTask(IDYES);
    EXPECT_EQ(MessageBox(nullptr, "Overwrite?", "Quillcut", MB_YESNO | MB_ICONWARNING), IDYES);
    const auto& shown = h.ShownTasks().back();
    EXPECT_EQ(shown.icon, TD_WARNING_ICON);
    ASSERT_EQ(shown.buttons.size(), 2u);
    // A Yes/No box has no cancel button, so a cancelled answer comes back as No, and as OK for the
    // lone OK button below.
    h.AnswerTask(IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "Overwrite?", "Quillcut", MB_YESNO), IDNO);
    h.AnswerTask(IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "Saved.", "Quillcut", MB_OK), IDOK);
}

} // namespace
} // namespace wk
