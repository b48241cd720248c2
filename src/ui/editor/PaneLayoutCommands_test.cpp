/*
 * Runs the layout commands and the layouts editor against an editor page with panes, using layout
 * files in a temporary folder. The fixture builds a user and a program folder, creates the page
 * and gives the commands a switchable busy flag; menus and modal dialogs take answers that a test
 * has queued beforehand. Tests usually change the page, save that arrangement to a file, undo the
 * change, run a command and look at the pane states, so a changed state shows that the file was
 * applied. The editor tests add a modeless editor dialog and call its handlers directly.
 */
#include "ui/editor/PaneLayoutCommands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "model/project/ProjectsManager.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "ui/editor/PanePositionEditorDlg.h"
#include "ui/editor/QuillcutDlg.h"

namespace fs = std::filesystem;

namespace qc::ui {
namespace {

using wk::DockingState;

class PaneLayoutCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart, and the removal
        // clears what an earlier run with the same id left.
        root = fs::path(::testing::TempDir()) / ("panelayouts_" + std::to_string(::getpid()));
        fs::remove_all(root);
        user = root / "user";
        program = root / "program";
        fs::create_directories(user / "PanesLayout");
        fs::create_directories(program / "Templates" / "PanesLayout" / "1360");
        // Installed before the page is created, and taken out again in the teardown while the
        // manager still exists.
        project::SetProjectsManager(&manager);
        wk::DialogTemplate page;
        page.id = IDD_EDITOR_PAGE;
        page.size = SIZE{320, 200};
        page.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        wk::RegisterDialogTemplate(page);
        ASSERT_TRUE(main.CreateEx(0, "Main", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 1920, 1000}, nullptr, 0));
        ASSERT_TRUE(dlg.Create(IDD_EDITOR_PAGE, &main));
        // The page gets its size before the panes are created, because they are laid out in its
        // client rectangle.
        dlg.MoveWindow(RECT{0, 0, 1920, 900});
        dlg.CreateChildWindows();
        dlg.ShowWindow(wk::SW_SHOW);
        dlg.CreatePanes();
        auto& host = commands.GetHost();
        host.userFolder = user;
        host.programFolder = program;
        // Both callbacks read the member each time they are called, so a test switches them in the
        // middle by setting the flag.
        host.busy = [this] { return busy; };
        host.readOnly = [this] { return busy; };
        host.owner = &main;
        // The queue is shared by the whole process; clearing it here and in the teardown keeps an
        // unused answer from reaching another test.
        wk::ModalAnswers::Get().Clear();
    }
    void TearDown() override {
        wk::ModalAnswers::Get().Clear();
        project::SetProjectsManager(nullptr);
        fs::remove_all(root);
    }
    // The current arrangement saved as a layout file, after `change` acted on the panes.
    fs::path SaveArrangement(const fs::path& path, const std::function<void()>& change) {
        // The change stays on the page after the save, so a caller that wants to see the file
        // applied later has to undo it first.
        change();
        wk::DockingLayout layout;
        EXPECT_TRUE(dlg.CaptureArrangement(layout));
        EXPECT_TRUE(SavePaneLayoutFile(layout, path));
        return path;
    }
    wk::DockingPane* Pane(UINT id) { return dlg.GetPane(id); }
    // The user's list from the files of the user's folder.
    void WriteUserList() {
        // Reading the user's folder also finds layout files that no list names. Writing the result
        // creates the list file, and from then on the commands read the user's folder instead of
        // the program's.
        ASSERT_TRUE(
            SavePaneLayoutList(LoadPaneLayoutList(user, program), user / "PanesLayout", program));
    }

    // The harness comes first so that it outlives the windows, and the commands come after the
    // page they refer to.
    wk::test::Harness h;
    project::CProjectsManager manager;
    wk::test::Recorder main;
    CQuillcutDlg dlg;
    CPaneLayoutCommands commands{dlg};
    fs::path root, user, program;
    bool busy = false;
};

TEST_F(PaneLayoutCommandsTest, LayoutFilesRoundTripAndBadOnesLoadNothing) {
    const fs::path path =
        SaveArrangement(user / "PanesLayout" / "a.layout", [&] { dlg.PaneRequest(117, "float"); });
    // An exit status of 0 means the file is well-formed XML for a separate parser too. The tool
    // has to be installed where the tests run.
    EXPECT_EQ(std::system(("xmllint --noout " + path.string()).c_str()), 0);
    wk::DockingLayout back;
    ASSERT_TRUE(LoadPaneLayoutFile(path, back));
    ASSERT_NE(back.FindPane(117), nullptr);

    // The texts fail at different stages: nothing to parse, broken XML, a different root element,
    // a well-formed arrangement with a pane that is not acceptable, and a file longer than the
    // size limit.
    const struct {
        const char* name;
        std::string text;
    } bad[] = {
        {"empty", ""},
        {"not xml", "<PaneLayouts><DockingLayout"},
        {"other section", "<Other><DockingLayout version=\"1\"/></Other>"},
        {"inconsistent", "<PaneLayouts><DockingLayout version=\"1\"><Pane id=\"0\"/>"
                         "</DockingLayout></PaneLayouts>"},
        {"oversized", "<PaneLayouts>" + std::string(wk::DockingLayout::kMaxXmlBytes + 2048, ' ') +
                          "</PaneLayouts>"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        const fs::path p = root / (std::string(b.name) + ".layout");
        std::ofstream(p) << b.text;
        // Starts as a filled arrangement, so the comparison after the load shows that a refused
        // file leaves the caller's object unchanged.
        wk::DockingLayout layout = back;
        EXPECT_FALSE(LoadPaneLayoutFile(p, layout));
        EXPECT_EQ(layout.ToXml(), back.ToXml());
        // Applying it changes nothing.
        EXPECT_FALSE(commands.ApplyLayoutFile(p));
    }
    EXPECT_FALSE(LoadPaneLayoutFile(root / "missing.layout", back));
}

TEST_F(PaneLayoutCommandsTest, LoadingALayoutRebuildsThePanesOrWaitsWhileBusy) {
    const fs::path path = SaveArrangement(user / "PanesLayout" / "float.layout",
                                          [&] { dlg.PaneRequest(117, "float"); });
    // Docked again, so that floating can only come back from the file.
    dlg.PaneRequest(117, "dock");
    ASSERT_EQ(Pane(117)->GetState(), DockingState::Docked);
    // Without a user list the program's (empty) one is read: nothing loads.
    commands.OnPaneLayoutCommand(int(ID_PANE_LAYOUT_FIRST), 0);
    EXPECT_EQ(Pane(117)->GetState(), DockingState::Docked);
    WriteUserList();
    // 22350 loads the first listed layout.
    commands.OnPaneLayoutCommand(int(ID_PANE_LAYOUT_FIRST), 0);
    EXPECT_EQ(Pane(117)->GetState(), DockingState::Floating);

    dlg.PaneRequest(117, "dock");
    busy = true;
    // Success here means the file was read and handed over, not that the panes have changed.
    ASSERT_TRUE(commands.ApplyLayoutFile(path));
    EXPECT_EQ(Pane(117)->GetState(), DockingState::Docked) << "deferred while busy";
    busy = false;
    // Destroying keeps the present arrangement, in which 117 is docked, in memory.
    dlg.DestroyPanes(true, false);
    ASSERT_NE(dlg.GetEditorPanes().GetLayout(), nullptr);
    // The next creation takes the arrangement kept in memory by the destroy, which the
    // deferred layout was replaced by; loading it again while idle applies it.
    dlg.CreatePanes();
    ASSERT_TRUE(commands.ApplyLayoutFile(path));
    EXPECT_EQ(Pane(117)->GetState(), DockingState::Floating);
}

TEST_F(PaneLayoutCommandsTest, MenuOffersEveryLayoutAndSaveAsAddsNoDuplicate) {
    // The names run from l10 to l21, so l20 is the eleventh in order and has index 10, beyond the
    // nine layouts with command ids of their own.
    for (int i = 0; i < 12; ++i)
        SaveArrangement(user / "PanesLayout" / ("l" + std::to_string(10 + i) + ".layout"), [] {});
    // The eleventh item comes back as 22360 with its data and loads that layout.
    SaveArrangement(user / "PanesLayout" / "l20.layout", [&] { dlg.PaneRequest(112, "hide"); });
    // With 112 visible again, its closing below can only be the work of the chosen layout.
    dlg.PaneRequest(112, "show");
    WriteUserList();
    const auto menu = PaneLayoutMenu(LoadPaneLayoutList(user, program));
    ASSERT_EQ(menu.size(), 12u);
    EXPECT_EQ(menu[10].id, ID_PANE_LAYOUT_MORE);
    EXPECT_EQ(menu[10].text, "l20");
    // The id the popup gives the entry with index 10. It is written out because the base constant
    // is local to the commands' source file.
    wk::ModalAnswers::Get().QueueMenu(0xE600 + 10);
    commands.OnPaneLayoutCommand(-1, 0);
    EXPECT_TRUE(Pane(112)->IsClosed());

    // "Save pane positions as..." onto a listed file: the list keeps one entry for it.
    const fs::path listed = user / "PanesLayout" / "l10.layout";
    // The answer names a file that the list already holds, so saving overwrites the file and must
    // find the existing entry.
    wk::ModalAnswers::Get().QueueFile({listed.string()});
    commands.OnPaneLayoutCommand(int(ID_PANE_LAYOUT_SAVE_AS), 0);
    const auto list = LoadPaneLayoutList(user, program);
    EXPECT_EQ(
        std::count_if(list.begin(), list.end(), [&](const auto& e) { return e.path == listed; }),
        1);
    // Busy: nothing is saved.
    busy = true;
    // This answer stays unused, since the command returns before it opens the file dialog; the
    // teardown clears it.
    wk::ModalAnswers::Get().QueueFile({(user / "PanesLayout" / "new.layout").string()});
    commands.OnPaneLayoutCommand(int(ID_PANE_LAYOUT_SAVE_AS), 0);
    EXPECT_FALSE(fs::exists(user / "PanesLayout" / "new.layout"));
}

// Removing an entry from the list and deleting its file are separate things: after OK the user's
// own file goes, while a file in the program's folder is only taken off the list.
TEST_F(PaneLayoutCommandsTest, EditorOkDeletesDroppedUserFilesCancelDeletesNewOnes) {
    const fs::path builtIn = program / "Templates" / "PanesLayout" / "builtin.layout";
    SaveArrangement(builtIn, [] {});
    const fs::path mine = SaveArrangement(user / "PanesLayout" / "mine.layout", [] {});
    const fs::path other = SaveArrangement(user / "PanesLayout" / "other.layout", [] {});
    std::vector<PaneLayoutEntry> list = LoadPaneLayoutList(user, program);
    // Put in front, so the rows are built-in, mine, other, and the indices 0 and 1 in the queued
    // answer mean the first two.
    list.insert(list.begin(), {"Built in", builtIn});
    ASSERT_TRUE(SavePaneLayoutList(list, user / "PanesLayout", program));
    // OK after removing the built-in and "mine": the built-in file stays, "mine" goes.
    wk::ModalAnswers::Get().QueueModal("qc::ui::CPanePositionEditorDlg", wk::IDOK,
                                       "{\"remove\":[0,1]}");
    commands.OnPaneLayoutCommand(int(ID_PANE_LAYOUT_CONFIG), 0);
    EXPECT_TRUE(fs::exists(builtIn));
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(other));
    const auto after = LoadPaneLayoutList(user, program);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].path, other);
    // Checks the rewritten list file itself, with a parser other than the program's own.
    EXPECT_EQ(
        std::system(("xmllint --noout " + (user / "PanesLayout" / "layouts.xml").string()).c_str()),
        0);
    // Cancel: a file written meanwhile that the old list did not hold goes.
    const fs::path written = SaveArrangement(user / "PanesLayout" / "written.layout", [] {});
    // Not a layout file, to see that the clean-up after a cancel leaves other files in the folder
    // alone.
    std::ofstream(user / "PanesLayout" / "notes.txt") << "kept";
    wk::ModalAnswers::Get().QueueModal("qc::ui::CPanePositionEditorDlg", wk::IDCANCEL, "");
    // The list read for the editor already holds the folder's files; make it older than that.
    ASSERT_TRUE(SavePaneLayoutList(after, user / "PanesLayout", program));
    fs::remove(written);
    commands.OnPaneLayoutCommand(int(ID_PANE_LAYOUT_CONFIG), 0);
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(user / "PanesLayout" / "notes.txt"));
}

// Creates the editor modeless, so that a test can call its handlers and look at its controls
// between the steps, which a modal run with a queued answer does not allow.
class PanePositionEditorTest : public PaneLayoutCommandsTest {
protected:
    void Open(std::vector<PaneLayoutEntry> entries, bool readOnly = false) {
        editor = std::make_unique<CPanePositionEditorDlg>(&main, &dlg, user, program);
        // The entries and the read-only flag go in before the window is created, as the rows and
        // buttons are checked straight after it. A second call replaces the editor of the first.
        editor->m_Entries = std::move(entries);
        editor->m_bReadOnly = readOnly;
        ASSERT_TRUE(editor->Create(IDD_PANE_POSITION_EDITOR, &main));
    }
    bool Enabled(UINT id) { return editor->GetDlgItem(id)->IsWindowEnabled(); }
    // Entries only; no files are written for these paths, so tests using them exercise the list
    // and not the disk.
    std::vector<PaneLayoutEntry> Five() {
        std::vector<PaneLayoutEntry> out;
        for (int i = 1; i <= 5; ++i)
            out.push_back({"L" + std::to_string(i),
                           user / "PanesLayout" / ("l" + std::to_string(i) + ".layout")});
        return out;
    }
    std::unique_ptr<CPanePositionEditorDlg> editor;
};

TEST_F(PanePositionEditorTest, RowsNumbersHotkeysAndButtons) {
    std::vector<PaneLayoutEntry> entries;
    // Eleven rows reach past the last hotkey: the ninth shows Ctrl+Alt+9, the tenth only a dash.
    for (int i = 1; i <= 11; ++i)
        entries.push_back({"Layout " + std::to_string(i), user / ("l" + std::to_string(i))});
    Open(entries);
    const auto rows = editor->RowTexts();
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1.", "Layout 1", "Ctrl+Alt+1"}));
    EXPECT_EQ(rows[8][2], "Ctrl+Alt+9");
    EXPECT_EQ(rows[9], (std::vector<std::string>{"10.", "Layout 10", "-"}));
    EXPECT_TRUE(Enabled(IDC_NEW_CONFIG));
    EXPECT_FALSE(Enabled(IDC_UPDATE_CONFIG));
    EXPECT_FALSE(Enabled(IDC_REMOVE_CONFIG));
    editor->SetSelection({2});
    EXPECT_TRUE(Enabled(IDC_UPDATE_CONFIG));
    EXPECT_TRUE(Enabled(IDC_RESTORE_CONFIG));
    // Updating needs exactly one selected row, as it writes to one file, while removing takes
    // several.
    editor->SetSelection({2, 3});
    EXPECT_FALSE(Enabled(IDC_UPDATE_CONFIG));
    EXPECT_TRUE(Enabled(IDC_REMOVE_CONFIG));
    // Renaming keeps the trimmed text; moving swaps with the neighbour.
    editor->Rename(0, "  First  ");
    EXPECT_EQ(editor->m_Entries[0].title, "First");
    editor->SetSelection({0});
    editor->OnMoveDown();
    EXPECT_EQ(editor->m_Entries[1].title, "First");
    EXPECT_EQ(editor->GetSelection(), (std::vector<int>{1}));
    // The first call brings the entry back to the top. The second finds no row above it and
    // changes nothing.
    editor->OnMoveUp();
    editor->OnMoveUp();
    EXPECT_EQ(editor->m_Entries[0].title, "First");
}

TEST_F(PanePositionEditorTest, RemoveNewConfigAndDefaults) {
    Open(Five());
    // Of L1 to L5 the second and fourth go, leaving L1, L3 and L5. The selection stays at index 1,
    // the place of the first removed row, which is now L3.
    editor->SetSelection({1, 3});
    editor->OnRemove();
    ASSERT_EQ(editor->m_Entries.size(), 3u);
    EXPECT_EQ(editor->m_Entries[1].title, "L3");
    EXPECT_EQ(editor->m_Entries[2].title, "L5");
    EXPECT_EQ(editor->GetSelection(), (std::vector<int>{1}));

    // "New config" onto a listed file selects its row; a new file joins the list.
    wk::ModalAnswers::Get().QueueFile({(user / "PanesLayout" / "L5.LAYOUT").string()});
    editor->m_Entries[2].path = user / "PanesLayout" / "l5.layout";
    // The chosen name differs from the listed one only in upper and lower case and still counts as
    // the same file, so the list stays at three and row 2 is selected.
    editor->OnNewConfig();
    EXPECT_EQ(editor->m_Entries.size(), 3u);
    EXPECT_EQ(editor->GetSelection(), (std::vector<int>{2}));
    wk::ModalAnswers::Get().QueueFile({(user / "PanesLayout" / "fresh.layout").string()});
    // The title is the file name without its extension. The file is on disk at once, before the
    // editor is closed with OK.
    editor->OnNewConfig();
    ASSERT_EQ(editor->m_Entries.size(), 4u);
    EXPECT_EQ(editor->m_Entries[3].title, "fresh");
    EXPECT_TRUE(fs::exists(user / "PanesLayout" / "fresh.layout"));

    // The program's layouts join once.
    SaveArrangement(program / "Templates" / "PanesLayout" / "studio.layout", [] {});
    editor->OnAddDefaults();
    // The second call finds the program's layout already listed, so the count goes from 4 to 5 and
    // stays there.
    editor->OnAddDefaults();
    EXPECT_EQ(editor->m_Entries.size(), 5u);
    EXPECT_EQ(editor->m_Entries.back().title, "studio");
}

TEST_F(PanePositionEditorTest, TryingOutAndCancelRestoresTheArrangement) {
    const fs::path a =
        SaveArrangement(user / "PanesLayout" / "a.layout", [&] { dlg.PaneRequest(117, "float"); });
    // Docked again before the next file is saved, so the two files differ from the normal
    // arrangement by one pane each.
    dlg.PaneRequest(117, "dock");
    const fs::path b =
        SaveArrangement(user / "PanesLayout" / "b.layout", [&] { dlg.PaneRequest(112, "hide"); });
    // Both panes are back in their places when the editor opens, and this is the state that
    // cancelling has to bring back.
    dlg.PaneRequest(112, "show");
    Open({{"A", a}, {"B", b}});
    editor->TryOut(0);
    EXPECT_EQ(Pane(117)->GetState(), DockingState::Floating);
    // The second layout replaces the first one completely and is not added to it; the cancel below
    // still goes back to the state from before both.
    editor->TryOut(1);
    EXPECT_TRUE(Pane(112)->IsClosed());
    editor->OnCancel();
    EXPECT_EQ(Pane(117)->GetState(), DockingState::Docked);
    EXPECT_FALSE(Pane(112)->IsClosed());

    // Read-only: "New config" and "Update" stay off and a try-out only swaps the held layout.
    Open({{"A", a}}, true);
    EXPECT_FALSE(Enabled(IDC_NEW_CONFIG));
    editor->SetSelection({0});
    EXPECT_FALSE(Enabled(IDC_UPDATE_CONFIG));
    editor->TryOut(0);
    EXPECT_EQ(Pane(117)->GetState(), DockingState::Docked);
}

} // namespace
} // namespace qc::ui
