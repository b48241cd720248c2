// The command bars' time-code edit and the folder browse edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "TestEnvironment.h"
#include "ui/controls/ControlEditEx.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/MyBrowseEdit.h"

namespace qc::ui {
namespace {

// Follows the edit from its class name on a command bar to a live window that filters typing
// through the mask.
TEST(ControlEditEx, CommandBarsMakeItByClassNameWithATimeMask) {
    wk::test::Harness h;
    test::TestPage page;
    ASSERT_TRUE(page.Create());
    // Must run before AddByClass, which finds the control by its registered name.
    RegisterProgramBarControls();
    wk::CommandBars bars(&page);
    wk::CommandBar* bar = bars.Add(1, "Wizard");
    wk::BarControl* control = bar->AddByClass("CControlEditEx", 7154);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetType(), wk::ControlEdit);
    EXPECT_EQ(control->GetClassName(), "CControlEditEx");
    EXPECT_EQ(bar->AddByClass("Unknown", 1), nullptr);
    // The test owns the edit that the bar control makes, hence the unique_ptr.
    std::unique_ptr<wk::Edit> edit(control->CreateEditControl());
    ASSERT_NE(dynamic_cast<CMaskedControlEdit*>(edit.get()), nullptr);
    ASSERT_TRUE(edit->Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 100, 20}, &page, 7154));
    EXPECT_EQ(edit->GetWindowText(), "00:00:00.00");
    edit->SetFocus();
    // Puts the caret before the first digit, where typing has to start.
    edit->SetSel(0, 0);
    // The 1 fills the first place, the x is refused with the single beep and does not move the
    // caret, and the 2 fills the second place, giving 12.
    h.Type("1x2");
    EXPECT_EQ(edit->GetWindowText(), "12:00:00.00");
    EXPECT_EQ(h.BeepCount(), 1);
}

// Sets up a browse edit in folder mode whose picks are also written to a bound string. Dialog
// answers are given to the harness in advance, so no test waits for a user.
class BrowseEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.Create());
        ASSERT_TRUE(edit.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 210, 34}, &page, 5));
        edit.SetFolderMode(true);
        edit.SetBoundPath(&bound);
    }
    void Browse() {
        edit.GetBrowseButton()->SendMessage(wk::BM_CLICK);
        // Lets messages still queued after the click run before the test looks at the result.
        h.Pump();
    }
    // Declared first so that it is destroyed last, after the page and the edit that run on it.
    wk::test::Harness h;
    test::TestPage page;
    CMyBrowseEdit edit;
    std::string bound;
};

TEST_F(BrowseEditTest, PickedFoldersEndInASlashAndReachTheBoundString) {
    EXPECT_EQ(edit.GetDlgFlags() & wk::OFN_PATHMUSTEXIST, wk::OFN_PATHMUSTEXIST);
    h.AnswerFolder("/srv/media");
    Browse(); // through the button
    EXPECT_EQ(edit.GetWindowText(), "/srv/media/");
    EXPECT_EQ(bound, "/srv/media/");
    // This answer already ends in a slash, which must not be doubled.
    h.AnswerFolder("/srv/clips/");
    edit.Browse();
    EXPECT_EQ(edit.GetWindowText(), "/srv/clips/");
    h.AnswerFolder(""); // cancelled: nothing changes
    edit.Browse();
    EXPECT_EQ(bound, "/srv/clips/");
    // The cancelled browse must also have cleared the busy state.
    EXPECT_FALSE(edit.IsBrowsing());
    // The directory browse keeps the slash too.
    edit.SetBrowseMode(wk::BrowseEdit::Mode::Directory);
    h.AnswerFolder("/srv/other");
    edit.Browse();
    EXPECT_EQ(bound, "/srv/other/");
}

TEST_F(BrowseEditTest, ThePickerOpensWhereTheTextPoints) {
    const std::string existing = (qc::test::TestRoot() / "browse").string();
    // The first case needs a folder that is really on disk, since existence decides where the
    // picker opens.
    std::filesystem::create_directories(existing);
    struct Case {
        std::string text, initial, expected;
    };
    const Case cases[] = {
        {existing, "/fallback", existing},             // an existing folder
        {"/no/such/folder", "/fallback", "/fallback"}, // else the initial folder
        {"/no/such/folder", "", "/no/such/folder"},    // else the text
    };
    for (const Case& c : cases) {
        edit.SetWindowText(c.text);
        edit.SetInitialFolder(c.initial);
        // The empty answer cancels the dialog; what counts here is the folder it started in.
        h.AnswerFolder("");
        edit.Browse();
        // Stops the test before back() could be called on an empty list.
        ASSERT_FALSE(h.FolderDialogStarts().empty());
        EXPECT_EQ(h.FolderDialogStarts().back(), c.expected) << c.text;
    }
}

} // namespace
} // namespace qc::ui
