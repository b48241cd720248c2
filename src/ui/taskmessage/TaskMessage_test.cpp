/*
 * Runs messages through msg::CMessage and the installed presenter, or calls the dialog builder
 * directly, and checks the shown dialogs, the recorded popups and the stored answers. The fixture
 * supplies a main window, a small English language file and a popup recorder. A test queues its
 * answers in the harness before it shows a message. Stored values are looked at in two places: the
 * parameters in memory and the registry file, which is read with jq.
 */
#include "ui/taskmessage/TaskMessage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"

namespace fs = std::filesystem;
using namespace qc;
using wk::IDCANCEL;
using wk::WS_POPUP;
using wk::WS_VISIBLE;

namespace {

class TaskMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        params = &settings::GetAppParams();
        base::ResetAppParameters();
        const fs::path loc = qc::test::TestRoot() / "Localizations";
        fs::create_directories(loc / "en");
        // "Split" holds three lines, so that a test can see the third one dropped, and a "<br/>"
        // in its first line that must not act as the separator.
        qc::test::WriteFileBytes(loc / "en" / "Messages.ini",
                                 "[Messages]\n"
                                 "SaveOnExport=Save the project before export?\n"
                                 "SaveOnExportTitle=Export\n"
                                 "Split=First<br/>part\\nThe headline\\nDropped\n"
                                 "HideMessage=Never ask again\n"
                                 "ImportInSubFolders=Import the folder?\n"
                                 "TemplateKeepAspectKey=Hold Shift to keep the aspect\n");
        auto& lm = base::CLanguageManager::Instance();
        lm.SetStringSource(&source);
        if (lm.GetMessageSettingsCount() == 0)
            lm.LoadLanguage(loc.string(), "EN");
        // Texts another suite of the program loaded first give way to these.
        lm.LoadLanguageFile((loc / "en" / "Messages.ini").string(), true);
        // From here on msg::CMessage ends in ShowTaskMessage, so the tests cover the message class
        // and the builder together.
        ui::InstallTaskMessagePresenter();
        ASSERT_TRUE(frame.CreateEx(0, "Frame", "Main", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300},
                                   nullptr, 0));
        // ShowMessagePopup shows nothing without a main window, so the popup tests depend on this
        // frame.
        h.GetApp().m_pMainWnd = &frame;
        // Popups are collected here instead of being logged, which lets a test count them and look
        // at their records.
        ui::SetMessagePopupPresenter(
            [this](const ui::MessagePopupRecord& r) { popups.push_back(r); });
    }
    void TearDown() override {
        // The frame and the string source are members of the fixture, and the application and the
        // language manager only point at them. Both pointers are cleared before the members are
        // destroyed.
        h.GetApp().m_pMainWnd = nullptr;
        base::CLanguageManager::Instance().SetStringSource(nullptr);
    }

    // Gives the value under the program's key as jq prints it, without the line feed at the end.
    // This shows what reached the file, which can differ from the parameters in memory.
    static std::string Jq(const std::string& filter) {
        auto r =
            qc::test::RunCommand({"jq", "-c", ".keys[\"Software\\\\Tolvane\\\\Quillcut\"]" + filter,
                                  regstore::HivePath(HKEY_CURRENT_USER)});
        if (!r.out.empty() && r.out.back() == '\n')
            r.out.pop_back();
        return r.out;
    }

    // The text of the shown button with that id, or "<none>".
    static std::string Text(const wk::test::Harness::ShownTask& t, int id) {
        for (const auto& b : t.buttons)
            if (b.id == id)
                return b.text;
        return "<none>";
    }

    // Keeps the shown order, in which extra buttons stand ahead of the common ones.
    static std::vector<int> Ids(const wk::test::Harness::ShownTask& t) {
        std::vector<int> ids;
        for (const auto& b : t.buttons)
            ids.push_back(b.id);
        return ids;
    }

    wk::test::Harness h;
    wk::Wnd frame;
    base::CProgramStringSource source;
    settings::AppParams* params = nullptr;
    std::vector<ui::MessagePopupRecord> popups;
};

// 1286 is 0x506: the confirmation kind with Yes (6) and No (7). The same message is shown three
// times, and the cancel comes last so that the values left by the answer 7 reveal whether it
// changed anything.
TEST_F(TaskMessageTest, ConfirmationFlagsGiveTitleButtonsAndAnswers) {
    for (INT_PTR answer : {INT_PTR(6), INT_PTR(7), INT_PTR(IDCANCEL)}) {
        h.AnswerTask(answer);
        INT_PTR got = -1;
        msg::CMessageT<1286, 0> m("Messages.SaveOnExport", 3); // own options: always shown
        m.Show(got, nullptr);
        EXPECT_EQ(got, answer);
    }
    ASSERT_EQ(h.ShownTasks().size(), 3u);
    const auto& t = h.ShownTasks()[0];
    EXPECT_EQ(t.title, "Confirmation");
    EXPECT_EQ(t.icon, wk::TD_WARNING_ICON);
    EXPECT_EQ(t.instruction, "Export");
    EXPECT_EQ(t.content, "Save the project before export?");
    EXPECT_EQ(Ids(t), (std::vector<int>{6, 7}));
    EXPECT_EQ(t.verification, "Never ask again");
    EXPECT_NE(t.footer.find(ui::GetSupportEmail()), std::string::npos);
    // Cancelling leaves the parameters as they were.
    EXPECT_EQ(params->MsgSaveOnExport, 1);
    EXPECT_EQ(params->UseSaveOnExport, 0); // the answer 7 before the cancel
}

// Calls the builder directly without a settings row, so only the flags decide. 0x58E is 0x500 with
// 0x80 (button 20112) and 0x0E (buttons 6, 7 and 2); 0x0C1 is 0x80, 0x40 (button 20116) and 1 for
// OK.
TEST_F(TaskMessageTest, KindsAndExtraButtonsFollowTheFlags) {
    struct Case {
        DWORD flags;
        const char* title;
        int icon;
        std::vector<int> ids;
    } cases[] = {
        {0x201, "Error", wk::TD_ERROR_ICON, {1}},
        {0x301, "Information", wk::TD_INFORMATION_ICON, {1}},
        {0x101, "Warning", wk::TD_WARNING_ICON, {1}},
        {0x401, "Information", wk::TD_SHIELD_ICON, {1}},
        {0x58E, "Confirmation", wk::TD_WARNING_ICON, {6, 7, 2, 20112}},
        {0x0C1, "Information", wk::TD_NO_ICON, {1, 20116, 20112}},
        {0x1001, "Information", wk::TD_NO_ICON, {1, 20114}},
    };
    for (const auto& c : cases) {
        // Cancelling is enabled in each of these dialogs, so this answer needs no Cancel button
        // among them.
        h.AnswerTask(IDCANCEL);
        ui::ShowTaskMessage("", "text", c.flags, nullptr, 0, nullptr, 0, nullptr);
        const auto& t = h.ShownTasks().back();
        EXPECT_EQ(t.title, c.title) << std::hex << c.flags;
        EXPECT_EQ(t.icon, c.icon) << std::hex << c.flags;
        auto ids = Ids(t);
        std::sort(ids.begin(), ids.end());
        auto want = c.ids;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(ids, want) << std::hex << c.flags;
        EXPECT_TRUE(t.verification.empty());
    }
    // The last case is 0x1001, where the bit 0x1000 adds this button.
    EXPECT_EQ(Text(h.ShownTasks().back(), 20114), "Skip All");
}

TEST_F(TaskMessageTest, TurnedOffMessageIsAnsweredWithoutDialogUnlessItsOwnOptionsSayOtherwise) {
    params->MsgSaveOnExport = 0;
    // Starts at -1 to show that Show writes the result itself. A hidden message gives 0, which
    // IsAnswerOrNone accepts just like the expected answer 6.
    INT_PTR got = -1;
    msg::CMessageT<1286, 0>("Messages.SaveOnExport").Show(got, nullptr);
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(h.ShownTasks().empty());
    EXPECT_TRUE(msg::IsAnswerOrNone(got, 6));

    h.AnswerTask(6, true);
    msg::CMessageT<1286, 0>("Messages.SaveOnExport", 3).Show(got, nullptr);
    EXPECT_EQ(got, 6);
    ASSERT_EQ(h.ShownTasks().size(), 1u);
    EXPECT_TRUE(h.ShownTasks()[0].verificationChecked); // ticked while the flag is 0
    // A class that only splits shows a turned-off message as well.
    h.AnswerTask(1);
    msg::CMessageT<262, 1>("Messages.SaveOnExport").Show(got, nullptr);
    EXPECT_EQ(h.ShownTasks().size(), 2u);
}

TEST_F(TaskMessageTest, TwoLineTextSplitsIntoHeadlineAndContent) {
    // Two answers are queued at once; each dialog takes the next one.
    h.AnswerTask(1);
    h.AnswerTask(1);
    INT_PTR got = 0;
    // 769 is 0x301, so both messages have the same kind and button and differ only in the split.
    // The split one also has its "<br/>" turned into a line feed, while the other keeps the text
    // as loaded.
    msg::CMessageT<769, 1>("Messages.Split").Show(got, nullptr);
    msg::CMessage("Messages.Split", 0x301, 1).Show(got, nullptr); // own options without the split
    ASSERT_EQ(h.ShownTasks().size(), 2u);
    EXPECT_EQ(h.ShownTasks()[0].instruction, "The headline");
    EXPECT_EQ(h.ShownTasks()[0].content, "First\npart");
    EXPECT_EQ(h.ShownTasks()[1].instruction, "");
    EXPECT_EQ(h.ShownTasks()[1].content, "First<br/>part\nThe headline\nDropped");
}

TEST_F(TaskMessageTest, RememberedAnswerIsWrittenOnceAndTheMessageStaysHidden) {
    QC_REQUIRE_TOOL("jq");
    const std::string hive = regstore::HivePath(HKEY_CURRENT_USER);
    // Yes with the box clear while both hold 1: nothing changes, nothing is written.
    params->UseSaveOnExport = 1;
    h.AnswerTask(6, false);
    INT_PTR got = 0;
    msg::CMessageT<1286, 0>("Messages.SaveOnExport").Show(got, nullptr);
    EXPECT_FALSE(fs::exists(hive));

    h.AnswerTask(6, true);
    msg::CMessageT<1286, 0>("Messages.SaveOnExport").Show(got, nullptr);
    EXPECT_EQ(got, 6);
    EXPECT_EQ(Jq(".MsgSaveOnExport.data"), "0");
    EXPECT_EQ(Jq(".UseSaveOnExport.data"), "1");
    // The file's time is noted after the first write and compared again at the end, down to the
    // nanosecond, to notice a second write even within the same second.
    struct stat before {};
    ASSERT_EQ(::stat(hive.c_str(), &before), 0);

    // Hidden from now on; the caller reads the remembered answer.
    msg::CMessageT<1286, 0>("Messages.SaveOnExport").Show(got, nullptr);
    EXPECT_EQ(got, 0);
    // Still the two dialogs answered above.
    EXPECT_EQ(h.ShownTasks().size(), 2u);

    // The same answer and state again through the builder: the hive is not rewritten.
    h.AnswerTask(6, true);
    // The row is handed to the builder itself, which does not consult the show flag before
    // opening, so a dialog appears although the message is hidden. The const is cast away because
    // the builder takes a row it may change.
    auto& row = const_cast<base::MessageSettings&>(
        base::CLanguageManager::Instance().GetMessageSettings("Messages.SaveOnExport"));
    ui::ShowTaskMessage("", "x", 0x506, nullptr, 0, nullptr, 0, &row);
    struct stat after {};
    ASSERT_EQ(::stat(hive.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// 1294 is 0x50E: the confirmation kind with the buttons 6, 7 and 2. The message gives no buttons
// of its own, so the row's 20017 joins them at the front.
TEST_F(TaskMessageTest, RowButtonsAndTheStoredAnswer) {
    QC_REQUIRE_TOOL("jq");
    h.AnswerTask(20017);
    INT_PTR got = 0;
    msg::CMessageT<1294, 0>("Messages.ImportInSubFolders").Show(got, nullptr);
    EXPECT_EQ(got, 20017);
    const auto& t = h.ShownTasks().back();
    EXPECT_EQ(Ids(t), (std::vector<int>{20017, 6, 7, 2}));
    EXPECT_EQ(Text(t, 20017), "Including subdirectories");

    h.AnswerTask(7);
    msg::CMessageT<1294, 0>("Messages.ImportInSubFolders").Show(got, nullptr);
    // This message stores the pressed id itself, 7 for No, and not a 0 or 1.
    EXPECT_EQ(params->ImportInSubFolders, 7);
    EXPECT_EQ(Jq(".ImportInSubFolders.data"), "7");

    // The caller's buttons replace the row's.
    h.AnswerTask(IDCANCEL);
    msg::CMessageT<1294, 0> m("Messages.ImportInSubFolders");
    m.m_arrButtons = {20015};
    m.Show(got, nullptr);
    EXPECT_EQ(Text(h.ShownTasks().back(), 20015), "Add to layer");
    EXPECT_EQ(Text(h.ShownTasks().back(), 20017), "<none>");
    // The cancel leaves the 7 stored before.
    EXPECT_EQ(params->ImportInSubFolders, 7);
}

// The first message is a popup through its row. The other is one through its flags, as 8193 is
// 0x2001, the popup bit and OK. No answers are queued, and three calls leave two popups because
// the second call repeats the first text at once.
TEST_F(TaskMessageTest, PopupRowsAndFlagsNeverOpenADialog) {
    INT_PTR got = -1;
    msg::CMessageT<769, 1>("Messages.TemplateKeepAspectKey").Show(got, nullptr);
    EXPECT_EQ(got, 0);
    // The same text again within its display time is not shown twice.
    msg::CMessageT<769, 1>("Messages.TemplateKeepAspectKey").Show(got, nullptr);
    msg::CMessageT<8193, 0>(20002).Show(got, nullptr);
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(h.ShownTasks().empty());
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0].strText, "Hold Shift to keep the aspect");
    // The display time comes from the row here; 3000 below is the time used when there is no row.
    EXPECT_EQ(popups[0].nDisplayTime, 5000);
    EXPECT_NE(popups[0].pSettings, nullptr);
    EXPECT_EQ(popups[1].strText, "Confirmation");
    EXPECT_EQ(popups[1].nDisplayTime, 3000);
}

TEST_F(TaskMessageTest, SupportAddressLinkStartsTheSupportMail) {
    int mails = 0;
    ui::SetSupportMailRoutine([&] { ++mails; });
    // The address in capitals must still count as the support address, so the comparison has to
    // ignore case.
    std::string upper = ui::GetSupportEmail();
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (auto& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    ui::ClickMessageLink(upper);
    EXPECT_EQ(mails, 1);
    // The routine refers to the local counter and must not stay installed after the test.
    ui::SetSupportMailRoutine(nullptr);
}

// A plain file stands where a directory is needed, so "plainfile/cfg" cannot be created and the
// answer cannot be written. The message still has to return its answer and keep the hidden state
// for the running program.
TEST_F(TaskMessageTest, UnwritableRegistryKeepsTheAnswerInMemoryOnly) {
    const fs::path file = qc::test::TestRoot() / "plainfile";
    qc::test::WriteFileBytes(file, "x");
    ::setenv("XDG_CONFIG_HOME", (file / "cfg").c_str(), 1);
    h.AnswerTask(6, true);
    INT_PTR got = 0;
    msg::CMessageT<1286, 0>("Messages.SaveOnExport").Show(got, nullptr);
    EXPECT_EQ(got, 6);
    // The tick reached the parameters although nothing could be saved.
    EXPECT_EQ(params->MsgSaveOnExport, 0);
    EXPECT_EQ(h.ShownTasks().size(), 1u); // no error dialog follows
}

} // namespace

namespace qc::ui {
namespace {

// Needs only a harness and no language file, because the title comes from the caller and the flags
// add just an icon and the common buttons. 0x201 gives the error icon and OK.
TEST(TaskMessageBoxSimple, ShowsItsOwnTitleAndTextsWithTheFlagsIconAndButtons) {
    wk::test::Harness h;
    h.AnswerTask(wk::IDOK);
    EXPECT_EQ(TaskMessageBoxSimple("COM object not registered", "text", "Error", 0x201, nullptr),
              wk::IDOK);
    h.AnswerTask(wk::IDOK);
    // A null instruction must leave the dialog's heading empty, which the last check confirms.
    TaskMessageBoxSimple(nullptr, "general", "Error", 0x201, nullptr);
    ASSERT_EQ(h.ShownTasks().size(), 2u);
    const auto& first = h.ShownTasks()[0];
    EXPECT_EQ(first.title, "Error");
    EXPECT_EQ(first.instruction, "COM object not registered");
    EXPECT_EQ(first.content, "text");
    EXPECT_EQ(first.icon, wk::TD_ERROR_ICON);
    ASSERT_EQ(first.buttons.size(), 1u);
    EXPECT_EQ(first.buttons[0].id, wk::IDOK);
    EXPECT_TRUE(h.ShownTasks()[1].instruction.empty());
}

} // namespace
} // namespace qc::ui
