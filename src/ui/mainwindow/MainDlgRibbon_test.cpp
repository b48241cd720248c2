// The main window's ribbon as it starts, its commands, the keyboard filter, the shortcut scheme
// and the saved bar state (headless).

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/appparams/AppParameters.h"
#include "model/project/ProjectsManager.h"
#include "platform/registry/Profile.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/PopupBar.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/automation/AutomationHost.h"
#include "ui/commandbars/CommandRouting.h"
#include "ui/controls/RibbonRecentFiles.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/shortcuts/KeyboardShortcuts.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// Stands in for the scene where a test needs just the playing state. It is no CSceneDlg, so the
// main window's casts to that class give null. Stopping clears the flag and counts the call.
class FakeScene : public editor::ISceneWindow {
public:
    bool playing = false;
    int stops = 0;
    bool IsPlaying() const override { return playing; }
    void StopPreview() override { playing = false, ++stops; }
};

// One call of the forward service. The defaulted comparison lets whole vectors of these be
// compared with EXPECT_EQ.
struct Forwarded {
    CommandTarget target;
    UINT id;
    bool operator==(const Forwarded&) const = default;
};

// Gives each test a project manager, an editor context and its own shortcut folders, and puts the
// global settings back afterwards. Open makes a window whose services record into the members
// below; Command and Run then drive it, and the tests look at the recorded calls, the ribbon and
// the settings.
class MainRibbonTest : public ::testing::Test {
protected:
    void SetUp() override {
        project::SetProjectsManager(&manager);
        editor::SetEditorContext(&context);
        // The whole settings object is copied, so TearDown can undo what a test changes, such as
        // the minimised ribbon or the splitting mode.
        saved = settings::GetAppParams();
        // The shipped scheme, as the program finds it beside itself.
        const fs::path program = test::TestRoot() / "mainribbon-program";
        // The folder is the same for every test of the fixture, so it may already exist, and the
        // copy has to overwrite the file of an earlier test.
        fs::create_directories(program / "Shortcuts");
        fs::copy_file(test::SourceDir() / "resources/Shortcuts/Default.dxml",
                      program / "Shortcuts/Default.dxml", fs::copy_options::overwrite_existing);
        SetShortcutsProgramFolder(program.string() + "/");
        // Set after the copy in saved was taken, so TearDown brings back the former path. The
        // shortcut test puts its user scheme below this folder.
        settings::GetAppParams().AppDataPath = (test::TestRoot() / "mainribbon-user").string();
    }
    void TearDown() override {
        // The projects are closed while the manager is still registered. The global pointers are
        // cleared next, because manager and context are members and end with the fixture.
        manager.CloseAllProjects();
        project::SetProjectsManager(nullptr);
        editor::SetEditorContext(nullptr);
        settings::GetAppParams() = saved;
        SetShortcutsProgramFolder({});
    }
    MainWindowServices Services() {
        MainWindowServices s;
        s.screen = SIZE{1920, 1080};
        // With a forwarder set, the branches of OnForwardedCommand for a window without one do not
        // run. These tests therefore see commands handed on where the window would otherwise do
        // the work itself.
        s.forward = [this](CommandTarget t, UINT id) { forwarded.push_back({t, id}); };
        s.textEditing = [this] { return textEditing; };
        // Export builds succeed and stay in the export view.
        s.project.buildProject = [this](project::CProject&, int mode) {
            // The build notes its mode and the state of the window at that very moment. The flags
            // can be checked after the export is over, when the window no longer prepares
            // anything.
            builds.push_back(mode);
            preparingDuringBuild = dialog && dialog->IsPreparingExport();
            playingDuringBuild = context.SceneWindow && context.SceneWindow->IsPlaying();
            return 0;
        };
        return s;
    }
    std::unique_ptr<CQuillcutMainDlg> Open() {
        auto dialog = std::make_unique<CQuillcutMainDlg>(std::function<void()>{}, false);
        // The member has the same name as the local, hence this->. It is set before Create, so
        // service calls made while the window starts already find it. After a second Open it
        // points to the newer window.
        this->dialog = dialog.get();
        // The services must be in place before Create, as building the ribbon already reads the
        // screen size and the gallery input from them.
        dialog->SetServices(Services());
        EXPECT_TRUE(dialog->Create(IDD_MAIN_WINDOW, nullptr));
        return dialog;
    }
    void Command(CQuillcutMainDlg& d, UINT id) {
        // SendMessage runs the handler at once. Pump then delivers what the handler posted, so a
        // test sees the final state when Command returns.
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
        harness.Pump();
    }
    // Runs one automation request and pumps until its reply (the first idle pass updates the
    // command bars).
    std::string Run(CQuillcutMainDlg& d, const std::string& line) {
        AutomationRequest request;
        std::string error;
        EXPECT_TRUE(ParseAutomationRequest(line, request, error)) << line << ": " << error;
        std::string reply;
        bool done = false;
        RunAutomationRequest(request, d.GetAutomationHost(),
                             [&](std::string r) { reply = std::move(r), done = true; });
        // A reply given at once needs no round. Otherwise at most 20 rounds of messages and idle
        // work are run, so a request that is not answered fails the test instead of hanging it.
        for (int i = 0; i < 20 && !done; ++i) {
            harness.Pump();
            harness.GetApp().OnIdle(i);
        }
        EXPECT_TRUE(done) << line;
        return reply;
    }

    // Declared first, so it is set up before the manager and the context and is destroyed after
    // them.
    wk::test::Harness harness;
    project::CProjectsManager manager;
    editor::CEditorContext context;
    settings::AppParams saved;
    std::vector<Forwarded> forwarded;
    std::vector<int> builds;
    CQuillcutMainDlg* dialog = nullptr;
    bool preparingDuringBuild = false, playingDuringBuild = false;
    bool textEditing = false;
};

// Checks the result of a plain start: the tabs and export texts taken over from the layout, the
// tooltip settings, and the positions of the ribbon window and the start page.
TEST_F(MainRibbonTest, StartBuildsTheRibbonAboveTheWorkingArea) {
    auto d = Open();
    wk::RibbonBar* ribbon = d->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(ribbon->GetSelectedTab(), d->GetRibbon().m_pTabProjects);
    EXPECT_EQ(d->m_Colors.ColorContext(), 0);
    EXPECT_TRUE(d->GetRibbon().m_bRibbonReady);
    // Index 15 is the sixteenth slot of the export format groups; it must hold a group from the
    // layout.
    ASSERT_NE(d->GetRibbon().m_pExportFormatGroups[15], nullptr);
    EXPECT_EQ(d->m_Export.GetTabTexts().tabCaption, "Export project");
    EXPECT_EQ(d->m_Export.GetTabTexts().sceneTooltip, "Export scene and create output video file");
    EXPECT_EQ(d->GetRibbon().m_pTabProjects->GetCaption(), "Projects");
    const wk::BarToolTipContext& tips = d->GetCommandBars()->GetToolTipContext();
    EXPECT_EQ(tips.style, 5);
    EXPECT_EQ(tips.initialDelay, 900);
    // The width is 180 at 96 dpi and grows with the scale: 144 dpi gives 270. Multiplying before
    // dividing keeps the whole-number result exact.
    EXPECT_EQ(tips.maxWidth, 180 * wk::Dpi().x / 96);
    EXPECT_TRUE(tips.titleAndDescription);
    EXPECT_EQ(d->GetCommandBars()->GetCommandBarsOptions().shortcutsInTips,
              settings::GetAppParams().ShowToolBarAccelTips != 0);
    // The ribbon window lies across the top; the start page starts below it.
    RECT bar{}, page{}, main{};
    // The three rectangles are in screen coordinates, so the ribbon's bottom edge can be compared
    // directly with the top of the page.
    d->GetRibbonWindow().GetWindowRect(&bar);
    d->GetStartPage().GetWindowRect(&page);
    d->GetWindowRect(&main);
    EXPECT_EQ(bar.bottom - bar.top, ribbon->GetThickness());
    EXPECT_EQ(page.top, bar.bottom);
    EXPECT_EQ(bar.right - bar.left, main.right - main.left);
    EXPECT_EQ(wk::FindWindowData(d->GetRibbonWindow().m_hWnd)->className, wk::kRibbonWindowClass);
    d->DestroyWindow();
}

TEST_F(MainRibbonTest, MinimiseAndExpandToggleAndShowOneButton) {
    auto d = Open();
    wk::RibbonBar* ribbon = d->GetRibbonBar();
    RECT before{}, after{};
    d->GetStartPage().GetWindowRect(&before);
    // Both commands toggle. From the expanded start the ribbon is minimised, expanded by the same
    // command again, and minimised by the expand command, so the loop ends minimised, which the
    // check after it relies on.
    for (UINT id : {kMinimizeRibbon, kMinimizeRibbon, kExpandRibbon}) {
        const bool was = ribbon->IsRibbonMinimized();
        Command(*d, id);
        EXPECT_NE(ribbon->IsRibbonMinimized(), was) << id;
        EXPECT_EQ(settings::GetAppParams().MinimizedRibbon, ribbon->IsRibbonMinimized() ? 1 : 0);
        // The buttons change when the command update handlers run, not when the command does, so
        // an update pass is needed before their visibility is compared.
        harness.GetApp().UpdateCmdUI();
        EXPECT_NE(ribbon->FindControl(kMinimizeRibbon)->IsVisible(),
                  ribbon->FindControl(kExpandRibbon)->IsVisible());
        EXPECT_EQ(ribbon->FindControl(kExpandRibbon)->IsVisible(), ribbon->IsRibbonMinimized());
    }
    ASSERT_TRUE(ribbon->IsRibbonMinimized());
    d->GetStartPage().GetWindowRect(&after);
    // The working area grows by what the ribbon gave up.
    EXPECT_EQ(before.top - after.top, ribbon->GetExpandedHeight() - ribbon->GetTabRowHeight());
    d->DestroyWindow();
}

// Walks through OnRibbonTabChanging in one go: free changes, refusals, page switches with a
// project and the way into the export view. Each step starts from the tab the one before has left
// selected.
TEST_F(MainRibbonTest, TabChangesFollowTheirRule) {
    auto d = Open();
    wk::RibbonBar* ribbon = d->GetRibbonBar();
    EXPECT_TRUE(d->SelectTab(22050));
    EXPECT_EQ(ribbon->GetSelectedTab(), d->GetRibbon().m_pTabEditor);
    // The previous tab is the one that was selected when the change was asked for, here the start
    // tab.
    EXPECT_EQ(d->GetRibbon().PreviousTab(), d->GetRibbon().m_pTabProjects);
    EXPECT_FALSE(d->SelectTab(22019)); // hidden and disabled
    EXPECT_FALSE(d->SelectTab(12345));
    // The same tab 22010 is accepted further down, so the refusal here comes from the running
    // tracking alone.
    context.TrackingRunning = true;
    EXPECT_FALSE(d->SelectTab(22010)); // busy
    context.TrackingRunning = false;
    // With a project open, leaving and entering the projects tab switches the pages.
    project::ProjectRef p = manager.CreateProject(false);
    p->AddNewScene();
    manager.AddProject(p.Get());
    // Without a project in the manager a tab change does not switch pages. It must be there before
    // the next selections.
    manager.SetCurrentProject(p.Get());
    // The editor tab is still selected, so this enters the projects tab and shows the start page.
    // The next selection leaves it again and brings the editor page.
    EXPECT_TRUE(d->SelectTab(22010));
    EXPECT_EQ(d->GetWorkingChild(), d->GetStartPage().m_hWnd);
    EXPECT_TRUE(d->SelectTab(22120));
    EXPECT_EQ(d->GetWorkingChild(), d->GetEditorPage().m_hWnd);
    // Export and conversion tabs post the export command once shown: the export view, built
    // after a playing preview has stopped.
    d->GetRibbon().m_pTabConversion->SetVisible(true);
    // Cleared here so that the later check for an empty list speaks of the export step alone.
    forwarded.clear();
    FakeScene scene;
    scene.playing = true;
    context.SceneWindow = &scene;
    EXPECT_TRUE(d->SelectTab(25007));
    // Selecting the tab merely posts the export command; the view is built when the message is
    // delivered.
    harness.Pump();
    EXPECT_EQ(scene.stops, 1);
    // The scene was playing when the tab was chosen, so false here shows that the stop came before
    // the build and not after it.
    EXPECT_FALSE(playingDuringBuild);
    // The scene is a local of this test, so the context must let go of it before the test ends.
    context.SceneWindow = nullptr;
    EXPECT_TRUE(preparingDuringBuild); // automation replies wait meanwhile
    EXPECT_FALSE(d->IsPreparingExport());
    EXPECT_TRUE(forwarded.empty());
    // Exactly one build, with mode 0. A second command posted by the same tab change would show up
    // as another entry.
    EXPECT_EQ(builds, std::vector<int>{0});
    EXPECT_TRUE(d->IsExportMode());
    EXPECT_EQ(d->GetWorkingChild(), d->GetConverter().m_hWnd);
    // The Tools tab changes nothing else.
    EXPECT_TRUE(d->SelectTab(22130));
    d->DestroyWindow();
}

// Sends command ids and compares what reached the forwarder. An empty list means that the command
// was dropped or handled inside the window.
TEST_F(MainRibbonTest, CommandsAreHandedOnOrRunHere) {
    auto d = Open();
    struct Row {
        UINT id;
        std::vector<Forwarded> expect;
    };
    const Row rows[] = {
        {22062, {{CommandTarget::CanvasCut, 22062}}},
        {22063, {{CommandTarget::CanvasCopy, 22063}}},
        {22065, {{CommandTarget::CanvasDelete, 22065}}},
        {24604, {{CommandTarget::CutObjects, 24604}}},
        {24609, {{CommandTarget::CutObjects, 24609}}},
        {24611, {{CommandTarget::CutObjects, 24611}}},
        {35704, {{CommandTarget::ConvertObjects, 35704}}},
        {35707, {{CommandTarget::ConvertObjects, 35707}}},
        {22019, {}}, // the export view (nothing without a project)
        {22082, {{CommandTarget::SceneArrange, 22082}}}, // in the first of two ranges
        {22453, {{CommandTarget::MulticamMode, 22453}}},
        {22460, {}}, // an angle needs a current scene
        {22061, {}}, // not handed on
    };
    // The list is cleared for each row, so a row compares its own calls and an extra call fails
    // just as a missing one does.
    for (const Row& r : rows) {
        forwarded.clear();
        Command(*d, r.id);
        EXPECT_EQ(forwarded, r.expect) << r.id;
    }
    // Left by the row with 22453, the second of the split commands, so the distance from the first
    // one is 1. The rows after it do not touch the mode.
    EXPECT_EQ(settings::GetAppParams().MulticamSplittingMode, 1);
    // The multicam waveform's duration slider is the main window's own command.
    if (wk::BarControl* slider = d->GetCommandBars()->FindControl(ID_THUMBNAILS_DURATION2)) {
        // The command carries no position, so it has to be read from the control; that is why the
        // slider is moved first. 64 lies within the 20 to 100 of the range and is stored as it is.
        slider->SetPos(64);
        Command(*d, ID_THUMBNAILS_DURATION2);
        EXPECT_EQ(settings::GetAppParams().MulticamWaveDuration, 64);
    } else {
        // Notes a failure but lets the test go on, so the converter commands below are still
        // checked.
        ADD_FAILURE() << "no duration slider";
    }
    // 25036 asks the converter to export unless it converts.
    Command(*d, 25036);
    // The window posts the export to the converter. The count is right at this point because
    // Command pumps the messages before it returns.
    EXPECT_EQ(d->GetConverter().m_ExportCommands, 1);
    // Bit 0 is the flag of a running conversion. With it set the same command must leave the count
    // at 1. It is cleared again before the window is destroyed.
    d->m_nTaskFlags = 1;
    Command(*d, 25036);
    EXPECT_EQ(d->GetConverter().m_ExportCommands, 1);
    d->m_nTaskFlags = 0;
    d->DestroyWindow();
}

// Feeds key messages straight to PreTranslateMessage and checks whether they are taken as
// shortcuts, depending on the focus, on text being edited in place and on the scene playing.
TEST_F(MainRibbonTest, KeyboardFilterKeepsLettersInEditBoxes) {
    auto d = Open();
    // Whether the editor page shows is one of the conditions for translating shortcuts, so the
    // page is made visible first.
    d->GetEditorPage().ShowWindow(wk::SW_SHOW);
    auto& shortcuts = d->GetCommandBars()->GetShortcutManager();
    // The test adds its own keys: a letter, which an edit box needs for typing, and a function
    // key, which it does not.
    shortcuts.AddShortcut(22066, "A");
    shortcuts.AddShortcut(22018, "F5");
    // A plain edit box as a child of the main window. The filter knows it by the class name of the
    // focused window.
    wk::Edit edit;
    ASSERT_TRUE(edit.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 80, 20}, d.get(), 4000));
    struct Row {
        const char* what;
        bool inEdit;
        UINT vk, scan;
        bool editing, plays;
        // The loop compares this with 0 to tell whether the key must be taken.
        UINT fired; // 0: no shortcut
    };
    // The last two rows differ only in the playing scene: text edited in place blocks the letter,
    // but not while the scene plays.
    const Row rows[] = {
        {"A in an edit box", true, 'A', 30, false, false, 0},
        {"F5 in an edit box", true, wk::VK_F1 + 4, 63, false, false, 22018},
        {"A on the window", false, 'A', 30, false, false, 22066},
        {"text edited in place", false, 'A', 30, true, false, 0},
        {"edited while the scene plays", false, 'A', 30, true, true, 22066},
    };
    FakeScene scene;
    context.SceneWindow = &scene;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        textEditing = r.editing;
        scene.playing = r.plays;
        if (r.inEdit)
            edit.SetFocus();
        else
            d->SetFocus();
        forwarded.clear();
        wk::MSG m;
        m.hwnd = r.inEdit ? edit.m_hWnd : d->m_hWnd;
        m.message = wk::WM_KEYDOWN;
        m.wParam = r.vk;
        // Built like a real key message: a repeat count of 1 in the low word and the scan code
        // from bit 16 on. Scan code 30 gives 0x1E0001.
        m.lParam = 1 | (LPARAM(r.scan) << 16);
        const BOOL taken = d->PreTranslateMessage(&m);
        // A shortcut is posted, not run inside the filter. Its command is delivered here, before
        // the forwarded list is looked at.
        harness.Pump();
        EXPECT_EQ(taken != FALSE, r.fired != 0);
        if (r.fired == ID_STANDARD_SELECTALL) {
            EXPECT_TRUE(forwarded.empty()); // "Select all" is not handed on
        }
    }
    context.SceneWindow = nullptr;
    d->DestroyWindow();
}

TEST_F(MainRibbonTest, ShippedSchemeGivesTheMainShortcuts) {
    auto d = Open();
    auto& shortcuts = d->GetCommandBars()->GetShortcutManager();
    // The scheme is checked in both directions: from the command to its text here, and from the
    // key with its modifiers back to the command on the next line.
    EXPECT_EQ(shortcuts.FindShortcutText(22013), "Ctrl+O");
    EXPECT_EQ(shortcuts.TranslateKey('O', wk::FVIRTKEY | wk::FCONTROL), 22013u);
    // Ctrl+W starts the slideshow wizard, not closing the project.
    EXPECT_EQ(shortcuts.TranslateKey('W', wk::FVIRTKEY | wk::FCONTROL), 22150u);
    // A command without a shortcut gives an empty text.
    EXPECT_EQ(shortcuts.FindShortcutText(22014), "");
    // A user scheme takes precedence; an entry with a key text that is no key is dropped.
    const fs::path user = fs::path(settings::GetAppParams().AppDataPath) / "Shortcuts";
    fs::create_directories(user);
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete on disk before the second window reads it.
    std::ofstream(user / "Default.xml")
        << R"(<Shortcuts CompactMode="1"><Main><Shortcut Id="22013" Key="Ctrl+Foo"/>)"
           R"(<Shortcut Id="22016" Key="Ctrl+Q"/></Main></Shortcuts>)";
    // The shortcuts are loaded while a window builds its ribbon, so the new scheme needs a new
    // window.
    auto second = Open();
    auto& mine = second->GetCommandBars()->GetShortcutManager();
    EXPECT_EQ(mine.FindShortcutText(22016), "Ctrl+Q");
    // The entry with the bad key is dropped, and the shipped Ctrl+O does not come back in its
    // place.
    EXPECT_EQ(mine.FindShortcutText(22013), "");
    // Later tests use the same user folder and must not find this scheme.
    fs::remove_all(user);
    second->DestroyWindow();
    d->DestroyWindow();
}

TEST_F(MainRibbonTest, BarStateKeepsTheQuickAccessBarAcrossRuns) {
    // Nobody answers a question in this test, so the exit confirmation is switched off before the
    // window is closed.
    settings::GetAppParams().MsgConfirmExit = 0;
    {
        // The first window lives in this block alone. What the next window knows of it can come
        // only from the saved state and the settings.
        auto d = Open();
        wk::CommandBar& quick = d->GetRibbonBar()->GetQuickAccessControls();
        // One button fewer than by default: without 22018 the quick access bar keeps 22012, 22013
        // and 22016, which is how the saved layout is told from the default one below.
        quick.Remove(quick.IndexOf(quick.FindControl(22018)));
        Command(*d, kMinimizeRibbon);
        d->SendMessage(wk::WM_CLOSE);
        // Closing is not expected to be over when WM_CLOSE returns, so the harness moves its time
        // on by 200 before the state is checked.
        harness.Advance(200);
        ASSERT_TRUE(d->IsClosing());
        d->DestroyWindow();
    }
    std::vector<BYTE> bytes;
    // Two values must have been written, the options and the layout, each under a key of its own.
    EXPECT_TRUE(
        regstore::GetProfileBinary("QuillcutMainDlgCommandBars_0-Options", "State", &bytes));
    EXPECT_TRUE(regstore::GetProfileBinary("QuillcutMainDlgCommandBars_0", "State", &bytes));
    EXPECT_EQ(settings::GetAppParams().MinimizedRibbon, 1);
    auto again = Open();
    EXPECT_EQ(again->GetRibbonBar()->GetQuickAccessIds(), (std::vector<UINT>{22012, 22013, 22016}));
    // The ribbon comes back minimised from the setting, not from the saved layout.
    EXPECT_TRUE(again->GetRibbonBar()->IsRibbonMinimized());
    again->DestroyWindow();
    // A layout of another kind leaves the defaults.
    const BYTE junk[] = {1, 2, 3};
    // Replaces the good layout with three bytes that are none. That 22018 is back below shows that
    // the defaults are used and no remains of the former layout.
    regstore::WriteProfileBinary("QuillcutMainDlgCommandBars_0", "State", junk, sizeof junk);
    auto plain = Open();
    EXPECT_EQ(plain->GetRibbonBar()->GetQuickAccessIds(),
              (std::vector<UINT>{22012, 22013, 22016, 22018}));
    plain->DestroyWindow();
}

// Drives the window by text requests through Run and checks the replies, the dump of the ribbon
// and the real controls behind them.
TEST_F(MainRibbonTest, AutomationDumpsAndDrivesTheRibbon) {
    auto d = Open();
    auto run = [&](const std::string& line) { return Run(*d, line); };
    // Looks for a piece of the reply. A piece with several fields fixes their order, while the
    // rest of the dump may change freely.
    auto has = [](const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    };
    const std::string ui = run("dump ui");
    for (const char* part :
         {"\"ribbon\":{\"minimized\":false", "\"selected\":22010",
          // Hidden without a project; the idle export window keeps it enabled.
          "{\"id\":22019,\"caption\":\"Export project\",\"visible\":false,\"selected\":false,"
          "\"enabled\":true,\"contextColor\":4",
          "{\"id\":28489,\"caption\":\"Free shape\",\"visible\":false,\"selected\":false,"
          "\"enabled\":true,\"contextColor\":3,\"contextCaption\":\"Object settings\"",
          "\"quickAccess\":[{\"id\":22012", "\"applicationMenu\":{\"id\":22000",
          "{\"id\":22059,\"caption\":\"Choosing quick style\",\"visible\":true"})
        EXPECT_TRUE(has(ui, part)) << part;
    EXPECT_EQ(run("tab 22050"), "{\"ok\":true}");
    EXPECT_EQ(d->GetRibbonBar()->GetSelectedTab(), d->GetRibbon().m_pTabEditor);
    EXPECT_TRUE(has(run("tab 22019"), "\"ok\":false"));
    EXPECT_TRUE(has(run("control 22342 get"), "\"kind\":\"combo\""));
    EXPECT_EQ(run("control 22310 execute"), "{\"ok\":true}");
    EXPECT_TRUE(d->GetRibbonBar()->IsRibbonMinimized());
    // The minimise button hides itself once the ribbon is minimised, and a hidden control refuses
    // the request. The expand button has to be used next.
    EXPECT_TRUE(has(run("control 22310 execute"), "\"ok\":false")); // hidden now
    EXPECT_EQ(run("control 22311 execute"), "{\"ok\":true}");
    EXPECT_FALSE(d->GetRibbonBar()->IsRibbonMinimized());
    EXPECT_EQ(run("control 22344 select 2"), "{\"ok\":true}");
    EXPECT_EQ(d->GetRibbonBar()->FindControl(22344)->GetCurSel(), 2);
    // The application menu's recent list is the program's own control.
    ASSERT_NE(d->GetRibbon().m_pRecentFileList, nullptr);
    // Going through the system button's own menu must lead to the very object that BuildRibbon
    // remembered, not to a second list with the same id.
    EXPECT_EQ(d->GetRibbonBar()->GetSystemButton()->GetCommandBar()->FindControl(34772),
              d->GetRibbon().m_pRecentFileList);
    // Shows that the list was made by the window's factory and is not a plain control with that
    // id.
    EXPECT_NE(dynamic_cast<RecentFileListControl*>(d->GetRibbon().m_pRecentFileList), nullptr);
    // Galleries: their items in the dump, and a selection by index (labels refused).
    EXPECT_TRUE(
        has(run("control 22200 get"),
            "\"selected\":-1,\"lastClicked\":-1,\"set\":22200,\"items\":[{\"id\":0,\"caption\":"
            "\"Rectangle shape styles\",\"label\":true,\"picture\":\"none\"}"));
    EXPECT_EQ(run("control 22200 select 3"), "{\"ok\":true}");
    EXPECT_TRUE(has(run("control 22200 get"), "\"selected\":3"));
    // Item 0 is the heading seen in the dump above, and 99 lies past the end of the items. Both
    // are refused, while 3 was accepted.
    EXPECT_TRUE(has(run("control 22200 select 0"), "\"ok\":false"));
    EXPECT_TRUE(has(run("control 22200 select 99"), "\"ok\":false"));
    // "More tools" drops its drawn drop-down: the bold "Opacity" heading over its slider, the
    // sub-menu; the dump shows it until it closes.
    const std::string more = run("control 24608 execute");
    EXPECT_TRUE(has(more, "\"dropDown\":{\"owner\":24608")) << more;
    EXPECT_TRUE(has(more, "{\"id\":0,\"kind\":\"label\",\"caption\":\"Opacity\",\"bold\":true"))
        << more;
    EXPECT_TRUE(has(more, "{\"id\":26084,\"kind\":\"slider\"")) << more;
    EXPECT_TRUE(has(more, "\"kind\":\"popup\",\"caption\":\"Convert text to...\""));
    // The Escape check below proves something only if a drop-down is open at this point.
    ASSERT_NE(wk::PopupBar::GetOpen(), nullptr);
    EXPECT_TRUE(has(run("dump ui"), "\"dropDown\":{\"owner\":24608"));
    // Escape pressed in the window closes it (its child first when one is open).
    harness.Key(wk::VK_ESCAPE, {}, d->m_hWnd);
    // The key went to the main window's handle and not to the drop-down, so it closes through the
    // window's keyboard filter.
    harness.Pump();
    EXPECT_EQ(wk::PopupBar::GetOpen(), nullptr);
    // Opened a second time, to see that a drop-down closed from code vanishes from the dump as
    // well.
    run("control 24608 execute");
    wk::PopupBar::CloseAll();
    EXPECT_TRUE(has(run("dump ui"), "\"dropDown\":null"));
    d->DestroyWindow();
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// The drawing-style galleries store the clicked style for their colour context (saved once per
// change) and show the stored one as their selection.
TEST_F(MainRibbonTest, StyleGalleriesStoreTheClickedStyle) {
    auto d = Open();
    std::int32_t styles[10] = {};
    int saves = 0;
    // The window works on the test's own array and counter, so a stored style and the number of
    // saves can be read directly.
    d->GetServicesForTest().toolStyles = styles;
    d->GetServicesForTest().saveSettings = [&] { ++saves; };
    auto run = [&](const std::string& line) { return Run(*d, line); };
    EXPECT_EQ(run("tab 22050"), "{\"ok\":true}");
    // context is the index into styles where the gallery keeps its choice. firstId is the item id
    // that stands for style 0, so the stored value is the item's id minus firstId.
    struct Case {
        UINT gallery;
        int index, context, firstId;
    };
    for (const Case c :
         {Case{22200, 3, 2, 22202}, Case{22201, 2, 3, 22202}, Case{22220, 3, 5, 22221}}) {
        auto* gallery = wk::AsGallery(d->GetRibbonBar()->FindControl(c.gallery));
        ASSERT_NE(gallery, nullptr) << c.gallery;
        // A label cannot be selected, so the index has to point at a real style or the request
        // below would be refused.
        ASSERT_FALSE(gallery->GetItems()->GetItem(c.index)->IsLabel()) << c.gallery;
        const int itemId = gallery->GetItems()->GetItem(c.index)->id;
        // The counter runs on through the three galleries, so each case compares with its own
        // starting value.
        const int before = saves;
        EXPECT_EQ(
            run("control " + std::to_string(c.gallery) + " select " + std::to_string(c.index)),
            "{\"ok\":true}");
        EXPECT_EQ(styles[c.context], itemId - c.firstId) << c.gallery;
        EXPECT_EQ(saves, before + 1) << c.gallery;
        // The same style again writes nothing.
        run("control " + std::to_string(c.gallery) + " select " + std::to_string(c.index));
        EXPECT_EQ(saves, before + 1) << c.gallery;
    }
    // A stored style shows as the gallery's selection on the next update.
    styles[2] = 0;
    // The update pass carries the stored value back to the gallery. Style 0 of this gallery is the
    // item 22202 + 0, so that id must be the selected one, although item 3 was chosen before.
    harness.GetApp().UpdateCmdUI();
    auto* rectangles = wk::AsGallery(d->GetRibbonBar()->FindControl(22200));
    EXPECT_EQ(rectangles->GetItems()->GetItem(rectangles->GetSelectedItem())->id, 22202);
}

} // namespace
} // namespace qc::ui
