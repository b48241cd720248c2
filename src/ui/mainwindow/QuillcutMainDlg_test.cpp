/*
 * Drives the main window on a headless harness: most cases create the dialog without its modal
 * loop, send it messages or command ids, and read back the questions shown, the open projects and
 * the window's own getters. The fixture installs a projects manager and an editor context as
 * globals for the case and puts the settings back afterwards. Outside effects such as starting
 * programs, waiting for them or fetching from the network are lambdas in a services block, handed
 * over before Create because the start already uses them. Posted messages run when the harness
 * pumps and timers when it advances its clock, so a close or a start is followed step by step.
 * Answers to questions are queued before the action that asks them.
 */
#include "ui/converter/ConverterWindow.h"
#include "ui/mainwindow/QuillcutMainDlg.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "effects/ai/SegmentationModels.h"
#include "effects/ai/StyleModels.h"
#include "model/project/ProjectsManager.h"
#include "platform/ipc/SharedChannel.h"
#include "platform/win/Text.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/automation/WindowDescribe.h"
#include "ui/controls/PopupHandler.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// Builds the bytes of a hand-over record from UTF-16 text, two bytes a unit. With the terminator
// "a.vproj" gives 7 units and a zero, so 16 bytes; without it the count is 14, still even, so the
// missing zero is the one thing wrong with such a record.
std::string Record(std::u16string text, bool terminator = true) {
    if (terminator)
        text.push_back(u'\0');
    // The length is passed explicitly because ASCII text in UTF-16 has a zero byte in each unit: a
    // string made from the bare pointer would end after the first character.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Stands in for the scene window the hand-over asks whether the preview plays; a case flips the
// flag directly.
class FakeScene : public editor::ISceneWindow {
public:
    bool playing = false;
    bool IsPlaying() const override { return playing; }
};
// A container whose play mode the case sets: the hand-over table uses 0 as idle and 2 as playing.
class FakeContainer : public editor::IContainerState {
public:
    int mode = 0;
    int GetPlayMode() const override { return mode; }
};
// The interface's defaults are enough here, since the hand-over cases need just a canvas editor
// that is present.
class FakeEditor : public editor::IEditorWindow {};

// A projects manager and an editor context of the test's own, and a folder for project files.
class MainWindowTest : public ::testing::Test {
protected:
    // The manager and the context must be installed before a dialog is created, because the window
    // registers itself with both during its start.
    void SetUp() override {
        project::SetProjectsManager(&manager);
        editor::SetEditorContext(&context);
        folder = (test::TestRoot() / "mainwindow").string();
        fs::create_directories(folder);
        // The cases write straight into the shared settings; this copy is what TearDown puts back,
        // so a changed switch does not reach the next case.
        saved = settings::GetAppParams();
        // An answer left in the queue by an earlier case would be taken by the first question of
        // this one.
        wk::ModalAnswers::Get().Clear();
        InstallTaskMessagePresenter();
    }
    // The projects are closed while their manager is still the installed one. Then both globals
    // are cleared, since they point at members of the fixture that are about to be destroyed.
    void TearDown() override {
        manager.CloseAllProjects();
        project::SetProjectsManager(nullptr);
        editor::SetEditorContext(nullptr);
        settings::GetAppParams() = saved;
        wk::ModalAnswers::Get().Clear();
    }
    // A project saved to <folder>/<name> with one scene.
    std::string SaveProject(const std::string& name, const std::string& title = "Saved") {
        // The project is made outside the manager, so writing a file for a case leaves the
        // manager's count at zero and a later count shows what the window itself opened.
        project::ProjectRef p = project::CProject::CreateNew(nullptr, false);
        p->GetMetaTagsBlock().title = title;
        p->AddNewScene();
        project::ProjectSaveContext c;
        c.withProjectData = true;
        const std::string path = folder + "/" + name;
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and so cannot be
        // used in a method that returns one.
        EXPECT_TRUE(p->SaveProject(path, c));
        return path;
    }
    // A modified project in the manager (saved to a file when a name is given).
    project::ProjectRef AddModified(const std::string& title, const std::string& name = {}) {
        project::ProjectRef p = manager.CreateProject(false);
        p->GetMetaTagsBlock().title = title;
        p->AddNewScene();
        if (!name.empty()) {
            project::ProjectSaveContext c;
            c.withProjectData = true;
            EXPECT_TRUE(p->SaveProject(folder + "/" + name, c));
        }
        // The flag is set after the save, because saving leaves a project unmodified. In the other
        // order a project with a file would not lead to a save question on closing.
        p->SetModified(true);
        manager.AddProject(p.Get());
        return p;
    }

    // Declared first, so it is built before the manager and the context and destroyed after them;
    // windows and projects are gone before the windowing they rest on.
    wk::test::Harness harness;
    project::CProjectsManager manager;
    editor::CEditorContext context;
    settings::AppParams saved;
    std::string folder;
};

// Hands a record straight to the window's handler, without a socket, and returns its reply. The
// byte string is taken by value because the record wants a writable pointer, and it lives until
// the call has returned. With `null` the window gets no record at all, not a record with empty
// data.
LRESULT HandOver(CQuillcutMainDlg& dialog, wk::ULONG_PTR tag, std::string bytes,
                 bool null = false) {
    wk::COPYDATASTRUCT record;
    record.dwData = tag;
    record.cbData = DWORD(bytes.size());
    record.lpData = bytes.data();
    return dialog.OnCopyData(nullptr, null ? nullptr : &record);
}

// One dialog answers the whole table, whose rows go from busy states through malformed records to
// the two rows that really try to open a file. Busy stands for both "not now" and "not a proper
// record"; the other two replies are given after an attempt to open.
TEST_F(MainWindowTest, HandOverAnswersBusyForEveryBusyStateAndBadRecord) {
    const std::string good = SaveProject("good.VPROJ");
    const std::string bad = folder + "/broken.vproj";
    // The name has the right extension but the content is no project, so this file gets past the
    // checks on the record and fails while loading.
    std::ofstream(bad) << "not a project";
    CQuillcutMainDlg dialog({}, false);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    FakeEditor canvas;
    FakeScene scene;
    FakeContainer container;
    // The current scene belongs to a project held here and not by the manager, so it does not add
    // to the single open project expected at the end.
    project::ProjectRef sceneOwner = project::CProject::CreateNew(nullptr, false);
    project::SceneRef current = sceneOwner->AddNewScene();
    const auto path16 = [](const std::string& p) { return text::Utf8ToUtf16(p); };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        wk::ULONG_PTR tag;
        std::string bytes;
        bool null;
        LRESULT reply;
    };
    const Case cases[] = {
        {"no canvas editor", [&] { context.CanvasEditor = nullptr; }, kHandOverDataTag,
         Record(path16(good)), false, kHandOverBusy},
        {"a conversion runs", [&] { dialog.m_nTaskFlags = 1; }, kHandOverDataTag,
         Record(path16(good)), false, kHandOverBusy},
        {"the preview plays", [&] { scene.playing = true; }, kHandOverDataTag, Record(path16(good)),
         false, kHandOverBusy},
        {"tracking runs", [&] { context.TrackingRunning = true; }, kHandOverDataTag,
         Record(path16(good)), false, kHandOverBusy},
        {"the container plays", [&] { container.mode = 2; }, kHandOverDataTag, Record(path16(good)),
         false, kHandOverBusy},
        {"other tag", {}, 7, Record(path16(good)), false, kHandOverBusy},
        {"null data", {}, kHandOverDataTag, "", true, kHandOverBusy},
        {"no terminator", {}, kHandOverDataTag, Record(path16(good), false), false, kHandOverBusy},
        {"odd byte count", {}, kHandOverDataTag, Record(path16(good)) + "x", false, kHandOverBusy},
        {"other extension", {}, kHandOverDataTag, Record(u"/p/a.txt"), false, kHandOverBusy},
        {"opens", {}, kHandOverDataTag, Record(path16(good)), false, kHandOverOpened},
        {"does not open", [&] { wk::ModalAnswers::Get().QueueTask(wk::IDOK, false); },
         kHandOverDataTag, Record(path16(bad)), false, kHandOverNotOpened},
    };
    // A row describes only how it differs from the idle state set at the top of the loop. Without
    // that reset the flag of "a conversion runs" would stay set, and the later rows would answer
    // busy for the wrong reason, the row "opens" among them.
    for (const Case& c : cases) {
        context.CanvasEditor = &canvas;
        context.SceneWindow = &scene;
        context.Container = &container;
        context.CurrentScene = current.Get();
        context.TrackingRunning = false;
        scene.playing = false;
        container.mode = 0;
        dialog.m_nTaskFlags = 0;
        // Rows that need no special state carry an empty function, and calling an empty
        // std::function throws.
        if (c.arrange)
            c.arrange();
        EXPECT_EQ(HandOver(dialog, c.tag, c.bytes, c.null), c.reply) << c.what;
    }
    // Only the project that opened is in the editor, which now shows the editor page.
    ASSERT_EQ(manager.GetProjectCount(), 1);
    EXPECT_EQ(dialog.GetWorkingChild(), dialog.GetEditorPage().m_hWnd);
    // The title takes the file's name as written, with its extension and capitals, and not the
    // title "Saved" stored inside the project.
    EXPECT_EQ(dialog.GetWindowText(), "Zarnik Video Editor - good.VPROJ");
    dialog.DestroyWindow();
}

// Follows the whole way of a second instance: it finds the shared block, reads from it which
// process is running, sends the path over the socket and gets a reply. The last part checks that
// closing the window withdraws the offer.
TEST_F(MainWindowTest, HandOverTravelsOverTheSocketUntilTheWindowCloses) {
    CQuillcutMainDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    ASSERT_TRUE(dialog.IsHandOverPublished());
    ipc::SharedChannelPtr channel(ipc::SharedChannel::Open(HandOverBlockName()));
    ASSERT_TRUE(channel);
    std::uint64_t pid = 0;
    // The block's own header comes first, so the payload starts at DataOffset; it holds the
    // process id as 64 bits. Copying the bytes out avoids any demand on the alignment of the
    // mapped address.
    std::memcpy(&pid,
                static_cast<char*>(ipc::SharedChannel::GetFile(channel.get(), 0)->GetView(0)) +
                    ipc::SharedChannel::DataOffset(),
                sizeof pid);
    EXPECT_EQ(pid, std::uint64_t(::getpid()));
    // The reader's hold on the block is given up here, so that the rest of the case rests on the
    // window's own.
    channel.reset();
    {
        // A program of another session (its own runtime folder) finds no instance here.
        const char* own = std::getenv("XDG_RUNTIME_DIR");
        // The value is copied at once, because the pointer from getenv may no longer be valid
        // after setenv has replaced the variable.
        const std::string saved = own ? own : "";
        ::setenv("XDG_RUNTIME_DIR", (qc::test::TestRoot() / "other-session").c_str(), 1);
        // The name is worked out from the environment on each call, so it has to be asked for
        // while the other folder is set; asked again after the restore, it is the window's name
        // once more.
        const std::string otherName = HandOverBlockName();
        // A variable that was not set before is removed again rather than set to an empty text,
        // which programs could tell apart from a missing one.
        own ? ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
        EXPECT_NE(otherName, HandOverBlockName());
        EXPECT_FALSE(ipc::SharedChannelPtr(ipc::SharedChannel::Open(otherName)));
    }

    const std::string socket = wk::CopyDataSocketPath(kHandOverChannelName);
    // The sending needs a thread of its own: it waits for the window's reply, and the window
    // replies only while this thread pumps its messages. Called directly, it would wait for an
    // answer that nobody could give.
    auto send = [&](const std::string& bytes) {
        int reply = -1;
        std::thread sender([&] { reply = wk::SendCopyData(socket, kHandOverDataTag, bytes); });
        while (reply == -1)
            harness.Pump();
        sender.join();
        return reply;
    };
    // No canvas editor yet: busy.
    EXPECT_EQ(send(Record(u"a.vproj")), kHandOverBusy);
    FakeEditor canvas;
    context.CanvasEditor = &canvas;
    wk::ModalAnswers::Get().QueueTask(wk::IDOK, false); // "Unknown file format"
    // The path has the right extension and the editor is idle, so the window really tries to open
    // it. The missing file then gives "not opened" and not "busy", once the queued answer has
    // dismissed the message.
    EXPECT_EQ(send(Record(u"/nowhere/a.vproj")), kHandOverNotOpened);

    dialog.SendMessage(wk::WM_CLOSE);
    // The message only begins the close; a timer finishes it, so the clock must move before the
    // channel can be expected to be gone.
    harness.Advance(200);
    EXPECT_FALSE(dialog.IsHandOverPublished());
    // With no listener the send returns 0, which is none of the three replies (1 to 3). A sender
    // can thus tell an instance that is gone from one that is busy.
    EXPECT_EQ(wk::SendCopyData(socket, kHandOverDataTag, Record(u"a.vproj"), 500), 0);
}

// The absence is checked from both sides: the window holds no channel, and a lookup by the block's
// name, as a second instance would do it, finds nothing.
TEST_F(MainWindowTest, WithoutHandOverPublishesNoChannelAndNoListener) {
    CQuillcutMainDlg dialog({}, false);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    EXPECT_FALSE(dialog.IsHandOverPublished());
    EXPECT_FALSE(ipc::SharedChannelPtr(ipc::SharedChannel::Open(HandOverBlockName())));
    dialog.DestroyWindow();
}

// The inner block ends the dialog's life before the last check, which asks that the manager no
// longer points at a window that is gone. Inside it the title comes from the project's own title,
// as this project has no file, and falls back to the bare program title when no project is
// current.
TEST_F(MainWindowTest, TitleFollowsTheCurrentProject) {
    {
        CQuillcutMainDlg dialog({}, false);
        ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
        EXPECT_EQ(dialog.GetWindowText(), "Zarnik Video Editor");
        EXPECT_EQ(manager.GetWindow(), &dialog);
        project::ProjectRef p = manager.CreateProject(false);
        p->GetMetaTagsBlock().title = "Holiday";
        manager.AddProject(p.Get());
        manager.SetCurrentProject(p.Get());
        EXPECT_EQ(dialog.GetWindowText(), "Zarnik Video Editor - Holiday");
        manager.SetCurrentProject(nullptr);
        EXPECT_EQ(dialog.GetWindowText(), "Zarnik Video Editor");
        dialog.DestroyWindow();
    }
    EXPECT_EQ(manager.GetWindow(), nullptr);
}

// The editing operations find the main window through the editor context: the window hands
// them its context object (a window that implements them itself still answers for itself), and
// nothing is left to reach once the window is gone.
TEST_F(MainWindowTest, EditingOperationsReachTheWindowThroughTheEditorContext) {
    // Implements both interfaces in one object, so that the context can take the calls from the
    // window itself instead of asking it for a separate context object.
    struct OwnCalls : editor::IEditorWindow, editor::IContextMainWindow {};
    {
        CQuillcutMainDlg dialog({}, false);
        ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
        editor::IContextMainWindow* main = context.GetMainWindow();
        ASSERT_EQ(main, &dialog.m_Context);
        // The start refreshes the command bars as well, so the case compares with the count before
        // the call and not with a fixed number.
        const int before = dialog.GetCommandBarUpdates();
        main->UpdateCommandBars();
        EXPECT_EQ(dialog.GetCommandBarUpdates(), before + 1);
        EXPECT_FALSE(main->CanCreateMovementMap()); // no project open
        // With no project open the creation is refused through the result's code, here 3, and null
        // arguments must be bearable on that path.
        EXPECT_EQ(main->CreateMoveMapProject(nullptr, nullptr).Code, 3);

        OwnCalls own;
        context.MainWindow = &own;
        EXPECT_EQ(context.GetMainWindow(), &own);
        // The dialog goes back into the context before it is destroyed: the checks after the block
        // expect its going to clear the entry, and `own` does not outlive the block.
        context.MainWindow = &dialog;
        dialog.DestroyWindow();
    }
    EXPECT_EQ(context.MainWindow, nullptr);
    EXPECT_EQ(context.GetMainWindow(), nullptr);
}

// The two rounds change the screen scale and the zoom-to-fit setting together, so that both states
// of the check pane are seen without running four combinations. The setting is written before
// Create because the pane takes its check mark during the start.
TEST_F(MainWindowTest, StartShowsTheStartPageWithTheStatusPanes) {
    for (int dpi : {96, 192}) {
        harness.SetDpi(dpi);
        settings::GetAppParams().ZoomFitToScreen = dpi == 192;
        CQuillcutMainDlg dialog({}, false);
        ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
        EXPECT_TRUE(dialog.IsInitDialogDone());
        EXPECT_EQ(dialog.GetWorkingChild(), dialog.GetStartPage().m_hWnd);
        // Popups and message boxes are parented to it.
        EXPECT_EQ(wk::AfxGetMainWnd(), &dialog);
        EXPECT_FALSE(IsWindowShown(dialog.GetEditorPage().m_hWnd));
        EXPECT_FALSE(IsWindowShown(dialog.GetConverter().m_hWnd));
        wk::StatusBar& bar = dialog.GetStatusBar();
        // The panes are found by index: 0 is the message pane, empty here, 1 to 6 are three pairs
        // of label and time, 7 is the zoom-to-fit switch, 8 the percentage and 9 the slider.
        // Adding a pane in between shifts all the numbers used below.
        ASSERT_EQ(bar.GetCount(), 10);
        // The blanks at the end belong to the texts, one after the first two times and two after
        // the last, and are compared too.
        const char* texts[7] = {"",
                                "Position:",
                                "00:00:00.000 ",
                                "Start selection:",
                                "00:00:00.000 ",
                                "End selection:",
                                "00:00:00.000  "};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(bar.GetPaneText(i), texts[i]) << i;
        EXPECT_EQ(bar.GetItemID(7), ID_ZOOM_TO_SCREEN);
        EXPECT_EQ(bar.GetPaneCheck(7), dpi == 192 ? 1 : 0);
        EXPECT_EQ(bar.GetPaneText(8), "100%");
        auto* s = wk::GetControlState<wk::StatusBarState>(bar.m_hWnd);
        ASSERT_TRUE(s);
        const auto& slider = s->panes[9];
        EXPECT_EQ(slider.id, ID_ZOOM_SLIDER);
        EXPECT_EQ(slider.lo, 0);
        EXPECT_EQ(slider.hi, 1000);
        // The slider's middle, 500 of 1000, goes with the 100% shown in the pane beside it, not
        // with half of that zoom.
        EXPECT_EQ(slider.pos, 500);
        // The width follows the screen scale: 130 at 96 dpi becomes 130 * 192 / 96 = 260 at 192
        // dpi. The range and the position do not scale.
        EXPECT_EQ(slider.width, dpi == 96 ? 130 : 260);
        EXPECT_EQ(slider.decreaseTip, "Zoom Out");
        EXPECT_EQ(slider.increaseTip, "Zoom In");
        EXPECT_TRUE(bar.IsCustomizationEnabled());
        // The working area ends where the status bar begins.
        RECT page{}, status{};
        dialog.GetStartPage().GetWindowRect(&page);
        bar.GetWindowRect(&status);
        // Both rectangles are in screen coordinates, so equal edges mean that there is neither a
        // gap nor an overlap between page and status bar.
        EXPECT_EQ(page.bottom, status.top);
        dialog.DestroyWindow();
    }
    harness.SetDpi(96);
}

// The popup is shown for 1000 ms and the clock moves by 2000, which leaves time for its closing as
// well. The handler's list must then be empty, so a popup that was merely hidden but still kept
// would fail the case.
TEST_F(MainWindowTest, PopupsOverItAreDeletedWhenTheyClose) {
    CPopupHandler handler;
    SetPopupHandler(&handler);
    CQuillcutMainDlg dialog({}, false);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    harness.GetApp().m_pMainWnd = &dialog;
    ShowPopupMessage("Saved", "The project was saved.", 1000);
    ASSERT_EQ(handler.GetPopups().size(), 1u);
    harness.Advance(2000);
    EXPECT_TRUE(handler.GetPopups().empty());
    // The application and the popup code hold plain pointers to the dialog and the handler, both
    // local to this case, so these are cleared before the two go out of scope.
    harness.GetApp().m_pMainWnd = nullptr;
    SetPopupHandler(nullptr);
    dialog.DestroyWindow();
}

// Tries both ways a dialog is usually ended: the OK and Cancel commands, and the Escape and Enter
// keys. The private messages at the end show which values have an effect and which are swallowed.
TEST_F(MainWindowTest, EnterEscapeAndTheDialogCommandsNeverClose) {
    CQuillcutMainDlg dialog({}, false);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    dialog.SendMessage(wk::WM_COMMAND, wk::IDOK);
    dialog.SendMessage(wk::WM_COMMAND, wk::IDCANCEL);
    harness.Key(0x1B, {}, dialog.m_hWnd);
    harness.Key(0x0D, {}, dialog.m_hWnd);
    // The orderly close ends through timers, so a close begun by mistake would show only after the
    // clock has moved; 500 ms is several of their 100 ms steps.
    harness.Advance(500);
    EXPECT_TRUE(dialog.IsWindow());
    EXPECT_FALSE(dialog.IsModalDone());
    EXPECT_FALSE(dialog.IsClosing());
    // 1208 with 0 refreshes the command bars; with any other value nothing happens.
    const int before = dialog.GetCommandBarUpdates();
    EXPECT_EQ(dialog.SendMessage(WM_DEFERRED_COMMAND, 0), 0);
    EXPECT_EQ(dialog.GetCommandBarUpdates(), before + 1);
    EXPECT_EQ(dialog.SendMessage(WM_DEFERRED_COMMAND, 22999), 0);
    EXPECT_EQ(dialog.GetCommandBarUpdates(), before + 1);
    EXPECT_EQ(dialog.SendMessage(WM_POPUP_EVENT, 1, 0), 1);
    EXPECT_EQ(dialog.SendMessage(WM_IGNORED_1207), 0);
    dialog.DestroyWindow();
}

// The save questions come one by one in the order of the projects. A cancel stops the close as a
// whole, but a save already made by then stays made. The second attempt asks again only for what
// is still modified.
TEST_F(MainWindowTest, CloseAsksForEachModifiedProjectAndCancelKeepsThemOpen) {
    settings::GetAppParams().MsgConfirmExit = 1;
    CQuillcutMainDlg dialog({}, false);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    // The references keep both projects alive on their own, so their flags can be read whatever
    // the manager has done with them.
    project::ProjectRef first = AddModified("First", "first.vproj");
    project::ProjectRef second = AddModified("Second", "second.vproj");
    // Answers are used in the order they are queued: Yes goes to the first project's question,
    // Cancel to the second's.
    harness.AnswerTask(wk::IDYES);
    harness.AnswerTask(wk::IDCANCEL);
    dialog.SendMessage(wk::WM_CLOSE);
    ASSERT_EQ(harness.ShownTasks().size(), 2u);
    EXPECT_NE(harness.ShownTasks()[0].content.find("First"), std::string::npos);
    EXPECT_NE(harness.ShownTasks()[1].content.find("Second"), std::string::npos);
    // The projects are closed only after all questions have been answered. The first one, saved a
    // moment ago, is therefore still open after the cancel.
    EXPECT_EQ(manager.GetProjectCount(), 2);
    EXPECT_FALSE(first->IsModified());
    EXPECT_TRUE(second->IsModified());
    EXPECT_FALSE(dialog.IsClosing());

    // Again: No for both; no exit question follows a save question.
    harness.AnswerTask(wk::IDNO);
    dialog.SendMessage(wk::WM_CLOSE);
    // Two questions from the first attempt and one from this make 3. The exit question is switched
    // on in the settings, so a fourth one here would mean that it followed a save question.
    EXPECT_EQ(harness.ShownTasks().size(), 3u); // only the second is still modified
    EXPECT_TRUE(dialog.IsClosing());
    EXPECT_EQ(manager.GetProjectCount(), 0);
    EXPECT_EQ(dialog.GetEditorPage().IsDone(), true);
    EXPECT_TRUE(dialog.GetStartPage().IsWorkerStopped());
    // The pages are shut down within the close message itself, while the end of the modal loop
    // comes from the close timer, one step later.
    harness.Advance(100);
    EXPECT_TRUE(dialog.IsModalDone());
    // A second close after the end is ignored.
    dialog.SendMessage(wk::WM_CLOSE);
    EXPECT_EQ(harness.ShownTasks().size(), 3u);
    dialog.DestroyWindow();
}

// A window of the program's own running in its loop (the player window, a settings dialog).
class LoopWindow : public wk::Dialog {
public:
    static constexpr UINT kId = 3901;
    explicit LoopWindow(wk::Wnd* parent) : wk::Dialog(kId, parent) {}
    // The window is looked up by its id when it is made, so this template has to be registered
    // before the first one runs; both use kId and so cannot drift apart.
    static wk::DialogTemplate Template() {
        wk::DialogTemplate t;
        t.id = kId;
        t.caption = "Player";
        t.size = SIZE{200, 100};
        t.items = {{wk::IDCANCEL, wk::kButtonClass, "Close", RECT{140, 62, 190, 76},
                    wk::WS_CHILD | wk::WS_VISIBLE}};
        return t;
    }
};

// The automation's quit while a window runs its own loop: the close ran under it (the projects it
// played were closed) and the main window could not end while that loop ran on, so the program
// never quit. Now the window is cancelled first and the close follows its loop.
TEST_F(MainWindowTest, QuitEndsAWindowInItsOwnLoopBeforeTheClose) {
    // No exit question is to come up here: nobody would answer it, and the case is about the order
    // of two loops, not about questions.
    settings::GetAppParams().MsgConfirmExit = 0;
    wk::RegisterDialogTemplate(LoopWindow::Template());
    CQuillcutMainDlg dialog({}, false);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    project::ProjectRef p = manager.CreateProject(false);
    // One open project serves as the marker: as long as the manager counts it, the close has not
    // yet begun its work.
    manager.AddProject(p.Get());
    LoopWindow window(&dialog);
    bool endedByQuit = false;
    int projectsWhileOpen = -1;
    // This callback runs inside the window's own loop, which the DoModal call below starts. It
    // asks for the quit from there and notes two facts for later: the window is told to end at
    // once, while the project is still open.
    harness.OnModal<LoopWindow>([&](LoopWindow& w) {
        dialog.RequestQuit();
        harness.Pump();
        endedByQuit = w.IsModalDone();
        projectsWhileOpen = manager.GetProjectCount();
    });
    EXPECT_EQ(window.DoModal(), wk::IDCANCEL);
    EXPECT_TRUE(endedByQuit);
    EXPECT_EQ(projectsWhileOpen, 1);
    // The loop has ended but the close has not begun. The quit waits on a timer that first looks
    // whether such loops have finished, so the clock must move before the main window starts to
    // close.
    EXPECT_FALSE(dialog.IsClosing());
    harness.Advance(50);
    harness.Pump();
    EXPECT_TRUE(dialog.IsClosing());
    EXPECT_EQ(manager.GetProjectCount(), 0);
    harness.Advance(100);
    EXPECT_TRUE(dialog.IsModalDone());
    dialog.DestroyWindow();
}

// The exit question is for open projects without changes, and only while its setting is on. Each
// round closes one window with no project and another with an unmodified one.
TEST_F(MainWindowTest, ExitQuestionOnlyForUnmodifiedProjectsWhileItIsOn) {
    for (int confirm : {1, 0}) {
        settings::GetAppParams().MsgConfirmExit = confirm;
        CQuillcutMainDlg dialog({}, false);
        ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
        // The harness goes on counting through both rounds, so the questions are compared with the
        // count at the start of the round.
        const std::size_t before = harness.ShownTasks().size();
        // No project: nothing asked.
        dialog.CloseApplication(false);
        EXPECT_EQ(harness.ShownTasks().size(), before);
        EXPECT_TRUE(dialog.IsClosing());
        dialog.DestroyWindow();

        // A new dialog is needed, because the first one has already entered its close and would
        // ignore another.
        CQuillcutMainDlg second({}, false);
        ASSERT_TRUE(second.Create(IDD_MAIN_WINDOW, nullptr));
        project::ProjectRef p = manager.CreateProject(false);
        manager.AddProject(p.Get());
        // In the first round the No is taken by the exit question and keeps the window open. In
        // the second nothing is asked and the answer is left over, which does no harm as no later
        // question in this case could take it.
        harness.AnswerTask(wk::IDNO);
        second.CloseApplication(false);
        EXPECT_EQ(harness.ShownTasks().size(), before + (confirm ? 1 : 0)) << confirm;
        EXPECT_EQ(second.IsClosing(), !confirm);
        if (!confirm)
            harness.Pump();
        // The manager is shared by both rounds. After the No of the first round its project is
        // still open and would spoil the "no project" part of the second.
        manager.CloseAllProjects();
        second.DestroyWindow();
    }
}

// The close has two waits: before it begins, the window keeps asking the conversion to stop; once
// it has begun, it waits until no task is left. The case stops in each of them and checks that
// nothing moves on too early.
TEST_F(MainWindowTest, CloseDuringAConversionWaitsForItToStop) {
    settings::GetAppParams().MsgConfirmExit = 0;
    CQuillcutMainDlg dialog({}, false);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    CMainDlg& converter = dialog.GetConverter();
    // The converter works on the window's own word of task flags, so a bit set through the one is
    // seen by the other with no message between them.
    ASSERT_EQ(converter.GetTaskFlags(), &dialog.m_nTaskFlags);
    converter.SetTaskRunning(0, true);
    // The stop flag starts out as 1, so it must be cleared first; otherwise it would look as if a
    // stop had been asked for already.
    dialog.m_nStopTask0 = 0;

    harness.AnswerTask(wk::IDNO);
    dialog.SendMessage(wk::WM_CLOSE);
    harness.Advance(300);
    // A No leaves the conversion untouched, even after the time of several retry steps: no stop
    // request and no close.
    EXPECT_EQ(dialog.m_nStopTask0.load(), 0u);
    EXPECT_FALSE(dialog.IsClosing());

    harness.AnswerTask(wk::IDYES);
    dialog.SendMessage(wk::WM_CLOSE);
    EXPECT_EQ(dialog.m_nStopTask0.load(), 1u);
    EXPECT_EQ(converter.m_bAbortConversion.load(), 1u);
    // The stop request is repeated every 100 ms until the conversion ends.
    dialog.m_nStopTask0 = 0, converter.m_bAbortConversion = 0;
    harness.Advance(100);
    EXPECT_EQ(dialog.m_nStopTask0.load(), 1u);
    EXPECT_EQ(converter.m_bAbortConversion.load(), 1u);
    // The task's bit is still set, so the window goes on repeating its request instead of closing
    // under a running conversion.
    EXPECT_FALSE(dialog.IsClosing());
    converter.SetTaskRunning(0, false);
    harness.Advance(100);
    EXPECT_TRUE(dialog.IsClosing());
    EXPECT_EQ(converter.m_nClosingNotices, 2 + 0); // one confirmed close notice
    // Timer 0 waits for every task bit.
    converter.SetTaskRunning(2, true);
    harness.Advance(500);
    EXPECT_FALSE(dialog.IsModalDone());
    converter.SetTaskRunning(2, false);
    harness.Advance(100);
    EXPECT_TRUE(dialog.IsModalDone());
    // One question for the refused close and one for the accepted one: the repeated stop requests
    // and the waiting ask nothing again.
    EXPECT_EQ(harness.ShownTasks().size(), 2u);
    dialog.DestroyWindow();
}

TEST_F(MainWindowTest, FailedServicesEndTheStartWithTheIntegrationError) {
    CQuillcutMainDlg dialog({}, false);
    MainWindowServices services;
    // A result of 0 counts as failure. The start then shows one error and ends the dialog with
    // IDCANCEL, so the modal call returns to the application instead of running a window without
    // its services.
    services.initServices = [] { return 0; };
    dialog.SetServices(services);
    harness.AnswerTask(wk::IDOK);
    EXPECT_EQ(dialog.DoModal(), wk::IDCANCEL);
    ASSERT_EQ(harness.ShownTasks().size(), 1u);
    const auto& task = harness.ShownTasks()[0];
    EXPECT_EQ(task.title, "Error");
    EXPECT_EQ(task.instruction, "Integration of application is corrupted");
    EXPECT_EQ(task.content,
              "Try to reinstall the application and then restart the computer. Also you can run "
              "the file 'Caldor' with administrator privileges and then restart the computer.");
}

TEST_F(MainWindowTest, PoststartOpensTheFirstProjectArgumentAndStartsTheUpdater) {
    // The upper-case extension is deliberate: the argument must be recognised whatever its
    // capitals.
    const std::string first = SaveProject("b.VPROJ", "Upper");
    const std::string second = SaveProject("c.vproj", "Lower");
    const std::string app = folder + "/app/";
    fs::create_directories(app);
    const std::string updater = app + "Brisko";
    std::ofstream(updater) << "#!/bin/sh\n";
    ::chmod(updater.c_str(), 0755);
    std::vector<std::vector<std::string>> spawned;
    CQuillcutMainDlg dialog({}, false);
    MainWindowServices services;
    // The arguments are the program's own name, a word without extension, a file of another kind
    // and two projects. The search skips the first three and stops at the first project, so
    // "Upper" opens and "Lower" does not.
    services.arguments = {"quillcut", "x", folder + "/a.txt", first, second};
    services.appFolder = app;
    services.spawn = [&](const std::vector<std::string>& argv) {
        spawned.push_back(argv);
        return 1;
    };
    dialog.SetServices(services);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    harness.GetApp().OnIdle(0);
    // The second half of the start hangs on the first idle kick: the kick posts a message, and the
    // pump below delivers it. Project and updater are therefore not to be expected right after
    // Create.
    dialog.SendMessage(wk::WM_KICKIDLE);
    harness.Pump();
    ASSERT_EQ(manager.GetProjectCount(), 1);
    EXPECT_EQ(manager.GetProjectAt(0)->GetTitle(), "Upper");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{updater, "/autocheck", "/autoclose"}));
    // Only once.
    dialog.SendMessage(wk::WM_KICKIDLE);
    harness.Pump();
    EXPECT_EQ(spawned.size(), 1u);
    dialog.DestroyWindow();

    // An updater others may write is not started.
    ::chmod(updater.c_str(), 0777);
    spawned.clear();
    // Each window runs its late start only once, so every further variant needs a new dialog.
    CQuillcutMainDlg again({}, false);
    services.arguments = {"quillcut"};
    again.SetServices(services);
    ASSERT_TRUE(again.Create(IDD_MAIN_WINDOW, nullptr));
    again.SendMessage(wk::WM_KICKIDLE);
    harness.Pump();
    EXPECT_TRUE(spawned.empty());
    again.DestroyWindow();

    // A start whose online checks are off (unattended, no network) leaves the updater alone.
    ::chmod(updater.c_str(), 0755);
    CQuillcutMainDlg offline({}, false);
    // The file's mode has just been put back to the accepted one, so the switch is the only reason
    // left for not starting it.
    services.updaterCheck = false;
    offline.SetServices(services);
    ASSERT_TRUE(offline.Create(IDD_MAIN_WINDOW, nullptr));
    offline.SendMessage(wk::WM_KICKIDLE);
    harness.Pump();
    EXPECT_TRUE(spawned.empty());
    offline.DestroyWindow();
}

TEST(MainWindowPlacement, FirstPlacementFollowsTheScreen) {
    struct Case {
        SIZE screen;
        int dpi;
        RECT expected;
        bool minimize;
    };
    // The sides lose 12 each, 1366 - 24 = 1342, but 24 each on the widest screen, 2560 - 48 =
    // 2512. Top and bottom lose 50 each, 768 - 100 = 668. Of the three heights only 668 is too
    // little for the open ribbon, so only the first row minimizes it.
    const Case cases[] = {
        {{1366, 768}, 96, {12, 50, 12 + 1342, 50 + 668}, true},
        {{1920, 1080}, 96, {12, 50, 12 + 1896, 50 + 980}, false},
        {{2560, 1440}, 96, {24, 50, 24 + 2512, 50 + 1340}, false},
    };
    for (const Case& c : cases) {
        bool minimize = false;
        const RECT r = FirstPlacement(c.screen, c.dpi, SIZE{0, 0}, minimize);
        EXPECT_EQ(r.left, c.expected.left) << c.screen.cx;
        EXPECT_EQ(r.top, c.expected.top) << c.screen.cx;
        EXPECT_EQ(r.right, c.expected.right) << c.screen.cx;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.screen.cx;
        EXPECT_EQ(minimize, c.minimize) << c.screen.cx;
    }
    // A placement wholly off the work area comes back onto it; one partly on it stays.
    const RECT work{0, 0, 1920, 1040};
    // The rectangle starts at 3000, right of a work area that ends at 1920. It is moved and not
    // shrunk: the width stays 3800 - 3000 = 800 and both edges come to lie inside.
    const RECT off = KeepOnScreen(RECT{3000, 100, 3800, 700}, work);
    EXPECT_EQ(off.right - off.left, 800);
    EXPECT_GE(off.left, 0);
    EXPECT_LE(off.right, 1920);
    const RECT partly{1800, 100, 2600, 700};
    // From 1800 to 1920 a strip is still visible, so the placement is left as it is, although its
    // right edge reaches 2600.
    EXPECT_EQ(KeepOnScreen(partly, work).left, 1800);
}

TEST(MainWindowPlacement, StoredTextRoundTripsAndRejectsCorruptText) {
    wk::WindowPlacement p;
    p.normal = RECT{10, 20, 810, 620};
    p.maximized = true;
    wk::WindowPlacement back;
    ASSERT_TRUE(wk::ParseWindowPlacement(wk::FormatWindowPlacement(p), back));
    EXPECT_EQ(back.normal.right, 810);
    EXPECT_TRUE(back.maximized);
    // Each text breaks one rule: nothing at all, too few numbers, a right edge (5) left of the
    // left edge (10), letters for numbers, a maximized flag other than 0 or 1, and something after
    // the last field.
    for (const char* bad :
         {"", "1,2,3", "10,20,5,620,0", "a,b,c,d,e", "10,20,810,620,2", "10,20,810,620,0 trailing"})
        EXPECT_FALSE(wk::ParseWindowPlacement(bad, back)) << bad;
}

TEST_F(MainWindowTest, PlacementIsKeptPerLanguage) {
    std::map<std::string, std::string> store;
    // Settings go to a map instead of the real store. The reader returns false for a missing
    // entry, which is how the window learns that it has no saved placement.
    harness.GetApp().SetProfileStore(
        [&](const std::string& s, const std::string& e, std::string& v) {
            auto it = store.find(s + "/" + e);
            if (it == store.end())
                return false;
            v = it->second;
            return true;
        },
        [&](const std::string& s, const std::string& e, const std::string& v) {
            store[s + "/" + e] = v;
            return true;
        });
    // A placement kept for language 1 only. If the window took it regardless of the language, it
    // would be 800 wide, not the 1896 expected below.
    store["CQuillcutMainDlg_1/WindowPlacement"] = "100,100,900,700,0";
    CQuillcutMainDlg dialog({}, false);
    MainWindowServices services;
    services.screen = SIZE{1920, 1080};
    dialog.SetServices(services);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    RECT r{};
    dialog.GetWindowRect(&r);
    // Language 0 has no placement of its own: the first placement for the screen.
    EXPECT_EQ(r.right - r.left, 1896);
    EXPECT_EQ(r.bottom - r.top, 980);
    dialog.SaveWindowPlacement();
    // The text holds the edges and not the size: 12 + 1896 = 1908 and 50 + 980 = 1030, with 0 for
    // not maximized. It goes to the entry of language 0 and leaves that of language 1 alone.
    EXPECT_EQ(store["CQuillcutMainDlg_0/WindowPlacement"], "12,50,1908,1030,0");
    dialog.DestroyWindow();
}

// Counts the file choices asked for and cancels each.
struct CountingChooser : effects::ai::IModelFileChooser, effects::ai::IAiFileChooser {
    int asked = 0;
    // Both interfaces declare the same method, so this one override answers for either. The empty
    // result means that the user cancelled, which ends the import before any file is touched.
    std::optional<std::vector<std::string>> ChooseFiles(const std::string&,
                                                        std::uint32_t) override {
        ++asked;
        return std::nullopt;
    }
};

TEST_F(MainWindowTest, EachModelImportCommandAsksForItsOwnFilesOnly) {
    auto segmentation = std::make_shared<CountingChooser>();
    auto style = std::make_shared<CountingChooser>();
    // The two choosers are separate objects behind separate globals, so a command wired to the
    // wrong import would raise the wrong counter. Both globals are cleared again at the end of the
    // case.
    effects::ai::SetModelFileChooser(segmentation);
    effects::ai::SetAiFileChooser(style);
    CQuillcutMainDlg dialog({}, false);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    dialog.SendMessage(wk::WM_COMMAND, ID_IMPORT_SEGMENTATION_MODELS);
    EXPECT_EQ(segmentation->asked, 1);
    EXPECT_EQ(style->asked, 0);
    dialog.SendMessage(wk::WM_COMMAND, ID_IMPORT_AI_MODELS);
    EXPECT_EQ(segmentation->asked, 1);
    EXPECT_EQ(style->asked, 1);
    dialog.DestroyWindow();
    effects::ai::SetModelFileChooser(nullptr);
    effects::ai::SetAiFileChooser(nullptr);
}

TEST_F(MainWindowTest, TrayCommandHidesAndShowsTheWindow) {
    // Set before Create, because the start decides from it whether to make the tray icon.
    settings::GetAppParams().MinimizeToTray = 1;
    CQuillcutMainDlg dialog({}, false);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    dialog.ShowWindow(wk::SW_SHOW);
    EXPECT_TRUE(dialog.GetTrayIcon().IsCreated());
    EXPECT_TRUE(dialog.GetTrayIcon().IsShown());
    EXPECT_EQ(dialog.GetTrayIcon().GetTooltip(), "Zarnik Video Editor");
    EXPECT_EQ(dialog.GetTrayIcon().GetDefaultItem(), ID_TRAY_TOGGLE);
    // The same command works both ways: it looks at the present state, hides a shown window and
    // brings a hidden one back.
    dialog.SendMessage(wk::WM_COMMAND, ID_TRAY_TOGGLE);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_TRUE(dialog.IsInTray());
    dialog.SendMessage(wk::WM_COMMAND, ID_TRAY_TOGGLE);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_FALSE(dialog.IsInTray());
    dialog.DestroyWindow();

    settings::GetAppParams().MinimizeToTray = 0;
    CQuillcutMainDlg plain({}, false);
    ASSERT_TRUE(plain.Create(IDD_MAIN_WINDOW, nullptr));
    EXPECT_FALSE(plain.GetTrayIcon().IsCreated());
    plain.DestroyWindow();
}

class FakeCloudControl : public ICloudControl {
public:
    // Starts visible, so that a hidden control at the end was hidden by the window and not by its
    // initial value.
    bool visible = true;
    void SetVisible(bool v) override { visible = v; }
};

// The reply counts only when its very first character is a small "v"; a capital, a leading blank,
// an empty text or no reply leaves the commands hidden. When hiding is switched off by the
// services, the reply does not matter, as the row with "x" shows.
TEST_F(MainWindowTest, CloudCommandsShowOnlyAfterAReplyBeginningWithV) {
    struct Case {
        const char* what;
        std::optional<std::string> reply;
        std::optional<bool> hideCloud;
        bool visible;
    };
    const Case cases[] = {
        {"v", std::string("v"), std::nullopt, true},
        {"version text", std::string("v1.2"), std::nullopt, true},
        {"upper case", std::string("V"), std::nullopt, false},
        {"leading blank", std::string(" v"), std::nullopt, false},
        {"empty", std::string(), std::nullopt, false},
        {"no reply", std::nullopt, std::nullopt, false},
        {"hiding off", std::string("x"), false, true},
    };
    for (const Case& c : cases) {
        // The check may fetch on another thread, hence the atomic count; the results are read
        // after the wait for the check has returned.
        std::atomic<int> fetches{0};
        std::string asked;
        CQuillcutMainDlg dialog({}, false);
        MainWindowServices services;
        services.cloudFetch = [&](const std::string& url) {
            ++fetches;
            asked = url;
            return c.reply;
        };
        services.hideCloud = c.hideCloud;
        services.cloudHost = settings::GetAppParams().CloudServiceHost;
        dialog.SetServices(services);
        ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
        std::vector<std::shared_ptr<FakeCloudControl>> controls;
        // The ribbon's own cloud controls are hidden by their update already.
        const std::size_t ribbon = dialog.m_Cloud.GetHiddenCloudControlCount();
        for (unsigned id : kCloudCommands) {
            controls.push_back(std::make_shared<FakeCloudControl>());
            dialog.m_Cloud.OnCloudCommandUpdate(id, controls.back());
            dialog.m_Cloud.OnCloudCommandUpdate(id,
                                                controls.back()); // a second update keeps one entry
        }
        dialog.m_Cloud.OnCloudCommandUpdate(
            22013, std::make_shared<FakeCloudControl>()); // not a cloud one
        // Six commands add six entries to those of the ribbon: the repeated update of a control
        // adds none, nor does the id that is no cloud command. In the row that switches hiding off
        // nothing is collected, so the count is 0.
        EXPECT_EQ(dialog.m_Cloud.GetHiddenCloudControlCount(), c.hideCloud ? 0u : ribbon + 6u)
            << c.what;
        dialog.SendMessage(wk::WM_KICKIDLE); // posts the start's second half
        harness.Pump();
        ASSERT_TRUE(dialog.m_Cloud.WaitForCloudCheck(std::chrono::seconds(10))) << c.what;
        // The check is finished here, but its result is applied on the next idle kick. The count
        // is therefore taken between the two, and a rise after the kick belongs to the commands
        // being shown.
        const int updates = dialog.GetCommandBarUpdates();
        dialog.SendMessage(wk::WM_KICKIDLE);
        harness.Pump();
        for (const auto& control : controls)
            EXPECT_EQ(control->visible, c.visible) << c.what;
        EXPECT_EQ(dialog.m_Cloud.IsCloudHidden(), !c.visible) << c.what;
        if (!c.hideCloud) {
            EXPECT_EQ(dialog.GetCommandBarUpdates() > updates, c.visible) << c.what;
        }
        // Two idle kicks have passed, yet only one request went out: the check belongs to the
        // start and is not repeated.
        EXPECT_EQ(fetches.load(), 1) << c.what;
        EXPECT_EQ(asked, "https://services.tolvane.com/services/version.aspx?ProductID=150");
        dialog.DestroyWindow();
    }
}

// The service host is a setting; loopback hosts (fixtures on this machine) are asked over plain
// HTTP, every other host over HTTPS. Unattended runs, runs without a network (but towards this
// machine) and runs without a host ask nothing, and the commands stay hidden.
TEST_F(MainWindowTest, CloudCheckGoesToTheConfiguredHostOnlyWhenAllowed) {
    EXPECT_EQ(settings::GetAppParams().CloudServiceHost, "services.tolvane.com");
    // Some rows are there for hosts that only look local: a name beginning with "127." is an
    // ordinary host and needs the network, and the IPv6 address ending in 2 is not loopback, so it
    // is asked over HTTPS. An unattended run refuses even the loopback host.
    const struct {
        const char* host;
        bool unattended, network;
        const char* url; // null: no check
    } cases[] = {
        {"services.tolvane.com", false, true,
         "https://services.tolvane.com/services/version.aspx?ProductID=150"},
        {"services.tolvane.com", true, true, nullptr},
        {"services.tolvane.com", false, false, nullptr},
        {"", false, true, nullptr},
        {"127.0.0.1:8123", false, false,
         "http://127.0.0.1:8123/services/version.aspx?ProductID=150"},
        {"127.0.0.1:8123", true, true, nullptr},
        {"localhost", false, false, "http://localhost/services/version.aspx?ProductID=150"},
        {"[::1]:81", false, false, "http://[::1]:81/services/version.aspx?ProductID=150"},
        {"127.example.com", false, false, nullptr},
        {"[::2]:81", false, true, "https://[::2]:81/services/version.aspx?ProductID=150"},
    };
    for (const auto& c : cases) {
        const bool allowed = OnlineChecksAllowed(c.host, c.unattended, c.network);
        EXPECT_EQ(allowed, c.url != nullptr) << c.host << c.unattended << c.network;
        if (c.url) {
            EXPECT_EQ(CloudServiceUrl(c.host), c.url);
        }
    }
    // No host: the start asks nothing and the commands stay hidden.
    std::atomic<int> fetches{0};
    CQuillcutMainDlg dialog({}, false);
    MainWindowServices services;
    // The fetch would give the very reply that shows the commands, so if the window asked in spite
    // of its empty host, the commands would appear as well as the count rise.
    services.cloudFetch = [&](const std::string&) {
        ++fetches;
        return std::optional<std::string>("v");
    };
    dialog.SetServices(services);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    dialog.SendMessage(wk::WM_KICKIDLE);
    harness.Pump();
    dialog.SendMessage(wk::WM_KICKIDLE);
    harness.Pump();
    EXPECT_EQ(fetches.load(), 0);
    EXPECT_TRUE(dialog.m_Cloud.IsCloudHidden());
    dialog.DestroyWindow();
}

TEST_F(MainWindowTest, SplashShowsTheStepsOfTheStartAndGoesAway) {
    CQuillcutMainDlg dialog({}, false);
    MainWindowServices services;
    std::string during;
    RECT splashRect{};
    bool shown = false;
    // This service runs in the middle of the start, which is the only time the splash can be seen
    // from here. Text, place and visibility are copied out, because the window is gone when Create
    // returns.
    services.initTemplates = [&] {
        if (CSplashScreenEx* splash = dialog.GetSplash()) {
            during = splash->GetText() + " | " + splash->GetSecondText();
            splash->GetWindowRect(&splashRect);
            shown = splash->IsWindowVisible();
        }
        return true;
    };
    dialog.SetServices(services);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    EXPECT_EQ(during, "Initialize templates | Copyright (c) Tolvane. All rights reserved.");
    EXPECT_TRUE(shown);
    EXPECT_EQ(splashRect.right - splashRect.left, 582);
    EXPECT_EQ(splashRect.bottom - splashRect.top, 295);
    EXPECT_EQ(dialog.GetSplash(), nullptr);
    // A cleared pointer alone could hide a window that was let go but still stands on the screen,
    // so the registry's top-level windows are searched for its class too.
    for (HWND top : wk::WindowRegistry::Get().TopLevel())
        EXPECT_NE(wk::FindWindowData(top)->className, "SplashScreenExClass");
    dialog.DestroyWindow();
}

TEST_F(MainWindowTest, SiblingToolsStartFromTheToolsFolderOnly) {
    const std::string app = folder + "/tools-app/";
    // Files of an earlier run may still lie here, and a Tools folder among them would spoil the
    // first half, which needs it missing.
    fs::remove_all(app);
    fs::create_directories(app);
    std::vector<std::vector<std::string>> spawned;
    std::vector<std::string> seen;
    CQuillcutMainDlg dialog({}, false);
    MainWindowServices services;
    services.appFolder = app;
    services.spawn = [&](const std::vector<std::string>& argv) {
        spawned.push_back(argv);
        return 4242;
    };
    int polls = 0;
    // Stands in for waiting on the started program: it gets the id that `spawn` returned, is asked
    // in steps of 50 ms and reports the end on the third. Each call notes whether the editor is
    // hidden and how many caching pauses are in force.
    services.waitProgram = [&](int pid, int ms) {
        EXPECT_EQ(pid, 4242);
        EXPECT_EQ(ms, 50);
        seen.push_back(std::string(dialog.IsWindowVisible() ? "shown" : "hidden") + " " +
                       std::to_string(dialog.GetCachingPauses()));
        return ++polls == 3;
    };
    dialog.SetServices(services);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    dialog.ShowWindow(wk::SW_SHOW);
    // No Tools folder: the three commands say so and the editor stays.
    for (UINT id : {ID_SCREEN_TOOL, ID_CAPTURE_TOOL, ID_UPLOAD_TOOL}) {
        harness.AnswerTask(wk::IDOK);
        dialog.SendMessage(wk::WM_COMMAND, id);
    }
    ASSERT_EQ(harness.ShownTasks().size(), 3u);
    EXPECT_EQ(harness.ShownTasks()[0].content, "This option is not implemented yet.");
    EXPECT_TRUE(spawned.empty());
    EXPECT_TRUE(dialog.IsWindowVisible());

    fs::create_directories(app + "Tools");
    for (const char* name : {"Delvia", "Sennat", "Morwen"}) {
        std::ofstream(app + "Tools/" + name) << "#!/bin/sh\n";
        ::chmod((app + "Tools/" + name).c_str(), 0755);
    }
    ::chmod((app + "Tools/Morwen").c_str(), 0775); // group-writable: refused
    dialog.SendMessage(wk::WM_COMMAND, ID_SCREEN_TOOL);
    // Three polls give three equal notes: for the whole run of the program the editor is hidden
    // and caching is paused once. The checks that follow show both undone after it.
    EXPECT_EQ(seen, (std::vector<std::string>{"hidden 1", "hidden 1", "hidden 1"}));
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(dialog.GetCachingPauses(), 0);
    dialog.SendMessage(wk::WM_COMMAND, ID_UPLOAD_TOOL);
    EXPECT_EQ(polls, 3); // not waited for
    harness.AnswerTask(wk::IDOK);
    dialog.SendMessage(wk::WM_COMMAND, ID_CAPTURE_TOOL);
    // Three messages from the time without the folder and one for the program refused because its
    // group may write to it. The refusal looks to the user just like a missing program.
    EXPECT_EQ(harness.ShownTasks().size(), 4u);
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{app + "Tools/Delvia"}));
    EXPECT_EQ(spawned[1], (std::vector<std::string>{app + "Tools/Sennat"}));

    // The updater: exactly /autocheck; nothing at all without it.
    dialog.SendMessage(wk::WM_COMMAND, ID_CHECK_UPDATES);
    EXPECT_EQ(spawned.size(), 2u);
    std::ofstream(app + "Brisko") << "#!/bin/sh\n";
    ::chmod((app + "Brisko").c_str(), 0755);
    dialog.SendMessage(wk::WM_COMMAND, ID_CHECK_UPDATES);
    ASSERT_EQ(spawned.size(), 3u);
    EXPECT_EQ(spawned[2], (std::vector<std::string>{app + "Brisko", "/autocheck"}));
    // A conversion's upload starts the uploader with the file and its three texts.
    EXPECT_TRUE(LaunchUpload({"/v/out.mp4", "", "", ""}));
    ASSERT_EQ(spawned.size(), 4u);
    // Empty texts are passed on as empty arguments and not left out, so each of the three keeps
    // its position for the program that reads them.
    EXPECT_EQ(spawned[3],
              (std::vector<std::string>{app + "Tools/Sennat", "/v/out.mp4", "", "", ""}));
    dialog.DestroyWindow();
}

TEST(MainWindowTools, ModuleWindowTitlesAndConfigurations) {
    EXPECT_EQ(ToolWindowTitle("Video converter"), "Zarnik Video Converter");
    EXPECT_EQ(ToolWindowTitle("Video downloader"), "Zarnik Video Downloader");
    // Only the first letter of each word changes: the double blank stays as it is, so the caption
    // is not split and joined again.
    EXPECT_EQ(ToolWindowTitle("disc  burner x"), "Zarnik Disc  Burner X");
    struct Case {
        UINT id;
        ConverterForm form;
        const char* key;
    };
    const Case cases[] = {
        {ID_CONVERTER_WINDOW, ConverterForm::Converter, "CMainDlgConverter"},
        {ID_DOWNLOADER_WINDOW, ConverterForm::Downloader, "CMainDlgDownloader"},
        {ID_STABILIZATION_WINDOW, ConverterForm::Stabilization, "CMainDlgVideoStab"},
        {ID_BURNER_WINDOW, ConverterForm::Burner, "CMainDlgBurner"},
    };
    for (const Case& c : cases) {
        // The command id alone decides form and layout key, and the caption only the title: all
        // four rows are given "x". The differing keys keep the windows' stored layouts apart.
        const ToolWindowOptions o = ToolWindowOptionsFor(c.id, "x");
        EXPECT_EQ(o.layoutKey, c.key);
        EXPECT_EQ(o.form, c.form) << c.key;
        EXPECT_EQ(o.title, "Zarnik X");
    }
}

TEST_F(MainWindowTest, ModuleWindowsAndConversionOptions) {
    CQuillcutMainDlg dialog({}, false);
    std::vector<bool> pauses;
    MainWindowServices services;
    services.pauseCaching = [&](bool pause) { pauses.push_back(pause); };
    dialog.SetServices(services);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    std::string title;
    // The command runs the module window in a loop of its own and returns only when that ends, so
    // this callback has to end it from inside after reading the title.
    harness.OnModal<CMainDlg>([&](CMainDlg& d) {
        title = d.GetWindowText();
        d.EndDialog(wk::IDCANCEL);
    });
    dialog.SendMessage(wk::WM_COMMAND, ID_DOWNLOADER_WINDOW);
    EXPECT_EQ(title, "Zarnik Video Downloader");
    EXPECT_EQ(dialog.GetToolWindow(), nullptr);
    // Caching is paused once as the window opens and resumed once after it, in that order; a
    // missing second entry would leave it paused for good.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));

    // Shut down when done: a cancelled confirmation leaves it off; switching off asks nothing.
    auto& answers = wk::ModalAnswers::Get();
    answers.QueueModal("CSwitchOff", wk::IDCANCEL, "");
    dialog.SendMessage(wk::WM_COMMAND, ID_SHUTDOWN_WHEN_DONE);
    EXPECT_FALSE(dialog.m_Export.ShutDownWhenDone());
    answers.QueueModal("CSwitchOff", wk::IDOK, "");
    dialog.SendMessage(wk::WM_COMMAND, ID_SHUTDOWN_WHEN_DONE);
    EXPECT_TRUE(dialog.m_Export.ShutDownWhenDone());
    dialog.SendMessage(wk::WM_COMMAND, ID_SHUTDOWN_WHEN_DONE);
    EXPECT_FALSE(dialog.m_Export.ShutDownWhenDone());
    // Both queued confirmations have been used up, so switching on did ask each time. Switching
    // off came when the queue was already empty and still took effect.
    EXPECT_TRUE(answers.Describe().empty());
    dialog.SendMessage(wk::WM_COMMAND, ID_PREVIEW_WHEN_DONE);
    EXPECT_TRUE(dialog.m_Export.PreviewWhenDone());

    // The converter's pause and stop commands only while export mode is on.
    for (bool exportMode : {false, true}) {
        dialog.m_Export.SetExportModeForTest(exportMode);
        for (UINT id : {ID_PAUSE_CONVERSION, ID_STOP_CONVERSION2}) {
            wk::CmdUIState ui;
            ui.m_nID = id;
            ui.DoUpdate(&dialog, FALSE);
            EXPECT_EQ(ui.enabled, exportMode) << id;
        }
    }
    dialog.DestroyWindow();
}

TEST_F(MainWindowTest, ToolColoursSkinsAndTheVoiceRecorder) {
    const std::string app = folder + "/voice-app/";
    fs::remove_all(app);
    fs::create_directories(app);
    int saves = 0;
    std::vector<std::string> seen;
    CQuillcutMainDlg dialog({}, false);
    MainWindowServices services;
    services.appFolder = app;
    services.saveSettings = [&] { ++saves; };
    services.spawn = [](const std::vector<std::string>&) { return 77; };
    services.waitProgram = [&](int, int) {
        seen.push_back(std::string(dialog.IsWindowVisible() ? "shown " : "hidden ") +
                       std::to_string(dialog.GetCachingPauses()));
        return true;
    };
    dialog.SetServices(services);
    ASSERT_TRUE(dialog.Create(IDD_MAIN_WINDOW, nullptr));
    dialog.ShowWindow(wk::SW_SHOW);

    // Automatic brush colour in category 2 only.
    dialog.m_Colors.ColorContext() = 2;
    ToolColors& colors = dialog.GetToolColors();
    // The same colour goes into contexts 2 and 3, so a command that reached beyond the current
    // context would show as a change in context 3.
    colors.color[2][ToolColors::Brush] = 0x123456;
    colors.color[3][ToolColors::Brush] = 0x123456;
    dialog.SendMessage(wk::WM_COMMAND, 34881);
    EXPECT_TRUE(colors.automatic[2][ToolColors::Brush]);
    EXPECT_EQ(colors.color[2][ToolColors::Brush], COLORREF(0xFFFFFF));
    EXPECT_EQ(colors.color[3][ToolColors::Brush], COLORREF(0x123456));
    EXPECT_FALSE(colors.automatic[3][ToolColors::Brush]);
    EXPECT_EQ(saves, 1);
    // More colours: the chosen colour, no longer automatic.
    wk::ModalAnswers::Get().QueueColor(0x00FF00);
    dialog.SendMessage(wk::WM_COMMAND, 34884);
    EXPECT_FALSE(colors.automatic[2][ToolColors::Brush]);
    EXPECT_EQ(colors.color[2][ToolColors::Brush], COLORREF(0x00FF00));
    EXPECT_EQ(saves, 2);
    // Use as default: the same index again does nothing.
    dialog.SendMessage(wk::WM_COMMAND, 34943);
    // The theme's index is the command's distance from the first of its row: 34943 - 34940 = 3.
    EXPECT_EQ(colors.defaultTheme[2][ToolColors::Brush], 3);
    dialog.SendMessage(wk::WM_COMMAND, 34943);
    // Three saves so far: the automatic colour, the chosen colour and the first choice of the
    // default. Choosing the same default again changed nothing and so saved nothing.
    EXPECT_EQ(saves, 3);
    // Their check marks follow the colour context's switches.
    const int savesBefore = saves;
    auto checked = [&](UINT id) {
        wk::CmdUIState ui;
        ui.m_nID = id;
        ui.DoUpdate(&dialog, FALSE);
        return ui.checked;
    };
    EXPECT_EQ(checked(34943), 1);
    EXPECT_EQ(checked(34942), 0);
    EXPECT_EQ(checked(34881), 0) << "no longer automatic";
    dialog.SendMessage(wk::WM_COMMAND, 34881);
    EXPECT_EQ(checked(34881), 1);
    dialog.m_Colors.ColorContext() = 3;
    EXPECT_EQ(checked(34881), 0) << "another context";
    EXPECT_EQ(checked(34940), 1) << "its default theme is the first";
    dialog.m_Colors.ColorContext() = 2;
    dialog.SendMessage(wk::WM_COMMAND, 34881); // back as it was
    // The two toggles made for the check marks have saved as well. Setting the count back to 3
    // keeps the later expectation simple: the change of skin brings it to 4.
    saves = savesBefore;

    // The active skin chosen again does nothing; another one is applied and told to every window.
    settings::GetAppParams().AppSkin = 34790;
    // This is the skin already in force, so the command must neither tell the windows nor save.
    dialog.SendMessage(wk::WM_COMMAND, 34790);
    EXPECT_EQ(dialog.GetThemeBroadcasts(), 0);
    {
        // The theme refresh restyles every command-bars object there is: here the main window's.
        qc::test::LogCapture log;
        dialog.SendMessage(wk::WM_COMMAND, 34791);
        EXPECT_EQ(log.Count("Refresh style: start"), 1);
        EXPECT_EQ(log.Count("Refresh style: done"), 1);
        EXPECT_TRUE(log.Contains("Refresh style: start", "CAppSettings::RefershStyle"));
    }
    EXPECT_EQ(dialog.GetThemeBroadcasts(), 1);
    EXPECT_EQ(settings::GetAppParams().AppSkin, 34791);
    EXPECT_EQ(saves, 4);

    // The tray switch.
    settings::GetAppParams().MinimizeToTray = 0;
    // The switch works on a running window: the icon comes and goes at once, without the window
    // being made anew.
    dialog.SendMessage(wk::WM_COMMAND, ID_MINIMIZE_TO_TRAY);
    EXPECT_EQ(settings::GetAppParams().MinimizeToTray, 1);
    EXPECT_TRUE(dialog.GetTrayIcon().IsShown());
    dialog.SendMessage(wk::WM_COMMAND, ID_MINIMIZE_TO_TRAY);
    EXPECT_FALSE(dialog.GetTrayIcon().IsShown());

    // The voice recorder: missing, then present.
    harness.AnswerTask(wk::IDOK);
    dialog.SendMessage(wk::WM_COMMAND, ID_VOICE_RECORDER);
    ASSERT_EQ(harness.ShownTasks().size(), 1u);
    EXPECT_EQ(harness.ShownTasks()[0].content, "This option is not implemented yet.");
    fs::create_directories(app + "Tools");
    std::ofstream(app + "Tools/Pirrot") << "#!/bin/sh\n";
    ::chmod((app + "Tools/Pirrot").c_str(), 0755);
    dialog.SendMessage(wk::WM_COMMAND, ID_VOICE_RECORDER);
    // The wait reports the end on its first call, so there is a single note, made while the editor
    // was hidden and caching paused. The next two checks show that both were undone.
    EXPECT_EQ(seen, (std::vector<std::string>{"hidden 1"}));
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(dialog.GetCachingPauses(), 0);
    dialog.DestroyWindow();
}

TEST(MainWindowTools, StartedProgramsCanBeStoppedAndNeedATrustedFile) {
    // The program blocks SIGTERM for its own threads; what it starts must not inherit that.
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &old);
    const int pid = SpawnProgram({"/bin/sleep", "30"});
    // The mask is put back before the first ASSERT, which would leave the case early and keep the
    // signal blocked for the cases after it.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The end must have come from the signal. Had the child inherited the blocked mask, the
    // request would have stayed pending and the wait would have lasted the full 30 seconds, up to
    // an ordinary exit.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // A program that cannot be started is reported to the caller as -1, not as the id of a child
    // that ends at once.
    EXPECT_EQ(SpawnProgram({"/nonexistent/program"}), -1);

    const fs::path dir = test::TestRoot() / "trusted";
    fs::create_directories(dir);
    const std::string file = (dir / "tool").string();
    std::ofstream(file) << "#!/bin/sh\n";
    struct Case {
        mode_t mode;
        bool trusted;
    };
    // Of the four modes only 0755 is accepted. 0775 lets the group write, 0757 lets others write,
    // and 0644 cannot be executed.
    for (const Case& c :
         {Case{0755, true}, Case{0775, false}, Case{0757, false}, Case{0644, false}}) {
        ::chmod(file.c_str(), c.mode);
        EXPECT_EQ(IsTrustedProgram(file), c.trusted) << std::oct << c.mode;
    }
    // A folder usually has its execute bits set too, so the mode alone would not rule it out; the
    // kind of the entry has to be looked at as well.
    EXPECT_FALSE(IsTrustedProgram(dir.string()));            // a folder
    EXPECT_FALSE(IsTrustedProgram((dir / "none").string())); // missing
}

} // namespace
} // namespace qc::ui
