/*
 * Drives the main window in a headless harness and checks what its project commands leave behind
 * in the projects manager, the explorer model, the ribbon, the status bar and the test folder. The
 * fixture hands the window a set of fakes through MainWindowServices: file dialogs, credentials,
 * cloud, progress and project builds are answered from members that a test fills beforehand and
 * reads afterwards. Commands go in as WM_COMMAND messages or as direct calls on the dialog's
 * parts. A question needs its answer queued with harness.AnswerTask before the command that asks
 * it, in the order of asking. Work the window posts to itself happens only at harness.Pump.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "base/langstrings/ProgramStringSource.h"
#include "base/resources/ResourceStore.h"

#include "base/langstrings/LanguageManager.h"

#include "TestEnvironment.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorTracking.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/ProjectFileChoice.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "storage/keyed/StorageReader.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/MoveMapProject.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Stands in for the scene window that the editor context points to, so a test can make the editor
// look busy by setting one flag.
class FakeScene : public editor::ISceneWindow {
public:
    bool playing = false;
    bool IsPlaying() const override { return playing; }
};

// Records what the project commands asked of the editor's windows.
class SpyShell : public IEditorShell {
public:
    // Calls in the order they arrived, as plain text. The list grows during a test, so a test that
    // compares the whole list clears it first.
    std::vector<std::string> calls;
    void DestroyPanes() override { calls.push_back("DestroyPanes"); }
    void CreatePanes() override { calls.push_back("CreatePanes"); }
    // The two numbers are written without a separator: (1, 0) is recorded as "EnableControls 10".
    void EnableControls(int a, int b) override {
        calls.push_back("EnableControls " + std::to_string(a) + std::to_string(b));
    }
    void FlushDeferredActions() override { calls.push_back("Flush"); }
    void PauseSourcePlayer(bool p) override { calls.push_back(p ? "Pause" : "Resume"); }
    void RefreshAfterProjectChange() override { calls.push_back("Refresh"); }
    // The command id is written in decimal, so handing over ID_STANDARD_UNDO is looked for as
    // "HandOver 22060".
    void HandOver(UINT id) override { calls.push_back("HandOver " + std::to_string(id)); }
    void RedrawMulticamList() override { calls.push_back("Multicam"); }
    void RedrawTimelineList() override { calls.push_back("Timeline"); }
    void ShowFileWizard() override { calls.push_back("Wizard"); }
};

// Class id registered with the object factory only during the scene loading test. The object
// carries it and the factory creates by it, so both uses must stay the same number.
constexpr int kTestClass = 9071;
class TestDrawable : public CDrawableObject {
public:
    TestDrawable() { SetClassId(kTestClass); }
};

// Accepts each progress call and does nothing. It reports that it was not cancelled, so long
// operations run to their own end in the tests.
class FakeProgress : public IProgressPort {
public:
    void SetPos(int) override {}
    void SetRange(int) override {}
    void SetBase(int) override {}
    void SetStep(double) override {}
    bool IsCancelled() const override { return false; }
    void SetText(const std::string&) override {}
    void SetLiveText(bool) override {}
    void Destroy() override {}
};

// A cloud store in memory, files by pseudo-path.
class MemoryCloud : public project::ICloudClient {
public:
    // Keyed by the full pseudo-path. The nodes handed out carry that same key as their name, which
    // is how upload, download and delete find the entry again from a node alone.
    std::map<std::string, std::string> files;
    std::optional<std::pair<std::int64_t, std::string>>
    ResolveCloudPath(const std::string& path) override {
        // A local path gives no value, which tells the caller it is not in the cloud. For a cloud
        // path the number is fixed at 7, the one the cloud test passes to MakeCloudPath, and the
        // name is the part after the last backslash. Without a backslash rfind gives npos, npos +
        // 1 wraps to 0 and the whole path is returned.
        if (!project::IsCloudPath(path))
            return std::nullopt;
        return std::pair<std::int64_t, std::string>{7, path.substr(path.rfind('\\') + 1)};
    }
    project::CloudNodePtr FindCloudFileByPath(const std::string& path) override {
        return files.count(path) ? std::make_shared<project::CloudNode>(project::CloudNode{1, path})
                                 : nullptr;
    }
    // Refuses a path that exists, so a caller has to find or delete the old file first. The bare
    // files[path] inserts an empty entry, which makes the file findable before its content is
    // uploaded.
    project::CloudNodePtr CreateCloudFileByPath(const std::string& path) override {
        if (files.count(path))
            return nullptr;
        files[path];
        return std::make_shared<project::CloudNode>(project::CloudNode{2, path});
    }
    bool DeleteCloudFileByPath(const std::string& path) override { return files.erase(path) != 0; }
    // A missing source returns false with the store unchanged. An existing target is replaced by
    // the source's bytes.
    bool MoveCloudFileByPath(const std::string& from, const std::string& to) override {
        if (!files.count(from))
            return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    void SetCurrentNode(const project::CloudNodePtr&) override {}
    // The content is read from the local file at once, so the caller may delete that file
    // afterwards. The node's name chooses the entry; the second argument is ignored.
    bool UploadContent(const std::string& local, const std::string&,
                       const project::CloudNodePtr& node) override {
        files[node->name] = test::ReadFileBytes(local);
        return true;
    }
    bool DownloadCloudFile(const project::CloudNodePtr& node, const std::string& local) override {
        test::WriteFileBytes(local, files[node->name]);
        return true;
    }
    bool DeleteCloudFile(const project::CloudNodePtr& node) override {
        return files.erase(node->name) != 0;
    }
};

// Signs in or refuses; asks for credentials once when it has no password.
class FakeCloudService : public ICloudService {
public:
    std::shared_ptr<MemoryCloud> store = std::make_shared<MemoryCloud>();
    // A nonzero value is the code Connect returns straight away, before any prompt. Zero lets the
    // sign-in go on.
    int refuse = 0;
    // The path the cloud dialog returns. Empty stands for a cancelled dialog.
    std::string chosen;
    int deletions = 0;
    std::vector<std::string> stored;
    // The checks run in order: a set refusal wins, then a kept password skips the prompt, and only
    // an empty one calls ask, where a status other than 0 ends with code 2. The client is set only
    // on success. Nothing here fills keptPassword, so the code behind ask has to do it; the cloud
    // test checks that it did.
    int Connect(std::shared_ptr<project::ICloudClient>& client,
                const std::function<CloudCredentials(const CloudCredentials&)>& ask) override {
        if (refuse)
            return refuse;
        if (keptPassword.empty() && ask({login, "", 0}).status != 0)
            return 2;
        client = store;
        return 0;
    }
    bool ChooseCloudPath(bool, const std::string&, std::string& path) override {
        path = chosen;
        return !chosen.empty();
    }
    void DeleteCloudCredentials() override { ++deletions; }
    void StoreCredentials(const std::string& l, const std::string& p) override {
        stored.push_back(l + ":" + p);
    }
};

// Movement map resource that loads nothing and notes the paths it was asked to load. It is
// reference counted: a test that wants to read the list after the manager has let go of it must
// hold a reference of its own and release it at the end.
class RecordingMoveMap : public project::IMoveMapResource {
public:
    bool LoadFromFile(const std::string& path) override {
        loaded.push_back(path);
        return true;
    }
    std::vector<std::string> loaded;
};

// Gives each test a created main window, an empty folder on disk, and its own projects manager and
// editor context installed as the global ones. The settings, manager, context and scene factory
// are process-wide, so whatever SetUp installs TearDown takes out again; a new global touched by a
// test needs the same treatment.
class ProjectFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        project::InstallSceneFactory();
        // The manager and the context are installed before the window is made, because the
        // window's parts reach them through these globals.
        project::SetProjectsManager(&manager);
        editor::SetEditorContext(&context);
        context.SceneWindow = &scene;
        folder = (test::TestRoot() / "projectfiles").string() + "/";
        // Files left by an earlier test or an aborted run would change the results, since the
        // tests check which backups and autosave copies exist.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // A copy of the global settings, put back in TearDown, so a test may change periods,
        // counts and durations freely.
        saved = settings::GetAppParams();
        wk::ModalAnswers::Get().Clear();
        InstallTaskMessagePresenter();
        dialog = std::make_unique<CQuillcutMainDlg>(std::function<void()>{}, false);
        MainWindowServices services;
        services.splash = false;
        // The window and the fixture share the spy, so its call list can still be read from the
        // test.
        services.project.editor = shell;
        services.project.progress = [](wk::Wnd*) { return std::make_unique<FakeProgress>(); };
        // Notes the request, then answers from the front of the queue. An empty queue returns no
        // files, which the commands take as a cancelled dialog; a test that wants a cancel can
        // therefore just queue nothing.
        services.project.chooseFile = [this](const FileChoice& c, wk::Wnd*) {
            choices.push_back(c);
            if (fileAnswers.empty())
                return std::vector<std::string>{};
            auto a = fileAnswers.front();
            fileAnswers.erase(fileAnswers.begin());
            return a;
        };
        services.project.cloud = &cloud;
        // Returning false stands for a cancelled prompt. Otherwise it gives fixed credentials and
        // asks to have them remembered, which is why the cloud test expects "user:secret" to be
        // stored.
        services.project.credentials = [this](std::string& login, std::string& password,
                                              bool& remember) {
            if (!credentialsGiven)
                return false;
            login = "user";
            password = "secret";
            remember = true;
            return true;
        };
        services.project.addRecentFile = [this](const std::string& p) { recent.push_back(p); };
        services.project.userDataFolder = folder + "user/";
        // Both lists are filled on each call, so builds[i] and built[i] describe the same build.
        // With buildResult at -1 the project's real build runs; from 0 upwards its value is
        // returned in place of a build.
        services.project.buildProject = [this](project::CProject& p, int mode) {
            builds.push_back(mode);
            built.push_back(&p);
            return buildResult >= 0 ? buildResult : p.BuildProject(mode, nullptr, 0);
        };
        // The services are moved in before Create, so the window finds the fakes from its first
        // message on.
        dialog->SetServices(std::move(services));
        ASSERT_TRUE(dialog->Create(IDD_MAIN_WINDOW, nullptr));
    }
    // The order matters: the window goes first, while the manager, context and projects it uses
    // still exist. Then the projects are closed, and only after that are the global pointers
    // cleared. Changing this leaves the window or a project working through a null global.
    void TearDown() override {
        dialog->DestroyWindow();
        dialog.reset();
        manager.CloseAllProjects();
        project::SetProjectsManager(nullptr);
        editor::SetEditorContext(nullptr);
        settings::GetAppParams() = saved;
        wk::ModalAnswers::Get().Clear();
        project::GetProjectServices().createScene = nullptr;
    }
    // A project of the scenes saved to <folder>/<name>.
    std::string Write(const std::string& name, int scenes, const std::string& uid = kUid,
                      const std::string& title = "Fixture") {
        // The project is made apart from the fixture's manager, so writing a file does not change
        // the project count or the current project. Saving over an existing name leaves the former
        // file as ".bak", which the backup test uses by writing the same name twice.
        project::ProjectRef p = project::CProject::CreateNew(nullptr, false);
        p->GetMetaTagsBlock().title = title;
        p->SetProjectUID(uid);
        for (int i = 0; i < scenes; ++i)
            p->AddNewScene();
        project::ProjectSaveContext c;
        c.withProjectData = true;
        const std::string path = folder + name;
        EXPECT_TRUE(p->SaveProject(path, c));
        return path;
    }
    // Turns a good file into one that looks like an interrupted save by clearing its IsComplete
    // property in place. The properties are released before the commit so that the written value
    // is part of it. A failing ASSERT leaves only this helper; the calling test goes on.
    static void MarkIncomplete(const std::string& path) {
        CStorageReader storage = CStorageReader::OpenFileStorage(path, true);
        ASSERT_FALSE(storage.IsFailed());
        auto section = storage.OpenPropertiesForUpdate(project::kProjectSettingsFmtid);
        ASSERT_FALSE(section.IsPropertiesFailed());
        section.WriteInt("IsComplete", 0);
        section.ReleaseProperties();
        ASSERT_TRUE(storage.Commit());
    }
    // Sets the access and modification times to the same whole second, so a test can decide which
    // of two files is newer without waiting.
    static void SetTimes(const std::string& path, std::time_t t) {
        struct timespec times[2] = {{t, 0}, {t, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    // Looks at the window's own handle and WS_VISIBLE bit only. A hidden parent does not make the
    // answer false.
    bool Shown(const wk::Wnd& w) const { return w.m_hWnd && (w.GetStyle() & wk::WS_VISIBLE); }
    // Opens the saved movement-map project in move-map mode over a recording resource (released
    // by the caller) with the Tracking tab shown, as entering tracking mode leaves them.
    RecordingMoveMap* EditMoveMap(const std::string& mapPath) {
        // The steps follow what the program does on entering tracking mode: the map project is
        // opened, the manager switches to it, the tracking flag is set and the tab shown. EXPECT
        // is used because an ASSERT cannot leave a function that returns a value.
        project::ProjectRef map = manager.CreateProject(false);
        int complete = 1;
        project::ProjectLoadContext load;
        EXPECT_TRUE(map->OpenProject(mapPath, &complete, load));
        auto* resource = new RecordingMoveMap;
        // The caller's reference. It keeps the recording alive after the manager drops the
        // resource, so the caller can read its list and then has to call Release.
        resource->AddRef();
        manager.SetMoveMapMode(resource, map.Get(), 0);
        dialog->m_MoveMaps.SetTrackingModeForTest(true);
        EXPECT_TRUE(dialog->GetRibbon().m_pTabTracking);
        if (dialog->GetRibbon().m_pTabTracking)
            dialog->GetRibbon().m_pTabTracking->SetVisible(true);
        return resource;
    }

    wk::test::Harness harness;
    project::CProjectsManager manager;
    editor::CEditorContext context;
    FakeScene scene;
    settings::AppParams saved;
    std::string folder;
    std::shared_ptr<SpyShell> shell = std::make_shared<SpyShell>();
    std::vector<FileChoice> choices;
    // One entry per file dialog, each holding the files chosen in it. An empty entry is a
    // cancelled dialog, needed when a later dialog in the same test is to be answered.
    std::vector<std::vector<std::string>> fileAnswers;
    std::vector<std::string> recent;
    std::vector<int> builds;
    std::vector<project::CProject*> built; // beside builds: the project of each build
    // Negative means that the real build runs and its result is used.
    int buildResult = -1;
    FakeCloudService cloud;
    bool credentialsGiven = true;
    // Holds services that point back to the fixture's members, so it is released in TearDown
    // before any of them go.
    std::unique_ptr<CQuillcutMainDlg> dialog;
};

// Also fixes the explorer's picture numbers: 0 and 1 for a project, 2 and 3 for a scene, the
// second of each pair when selected. A project item is found as a child of item 0, the model's
// root.
TEST_F(ProjectFilesTest, OpenAddsTheProjectWithItsScenesAndShowsTheEditor) {
    const std::string path = Write("a.vproj", 2);
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(path));
    EXPECT_EQ(dialog->GetWindowText(), "Zarnik Video Editor - a.vproj");
    const auto& tree = dialog->GetProjectsTreeModel();
    const auto roots = tree.GetChildren(0);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(tree.Find(roots[0])->image, 0);
    EXPECT_EQ(tree.Find(roots[0])->selectedImage, 1);
    EXPECT_TRUE(tree.Find(roots[0])->bold);
    EXPECT_TRUE(tree.Find(roots[0])->expanded);
    const auto children = tree.GetChildren(roots[0]);
    ASSERT_EQ(children.size(), 2u);
    for (TreeItem child : children) {
        EXPECT_EQ(tree.Find(child)->image, 2);
        EXPECT_EQ(tree.Find(child)->selectedImage, 3);
    }
    EXPECT_TRUE(Shown(dialog->GetEditorPage()));
    EXPECT_FALSE(Shown(dialog->GetStartPage()));
    ASSERT_TRUE(dialog->GetRibbon().m_pTabExport);
    EXPECT_TRUE(dialog->GetRibbon().m_pTabExport->IsVisible());
    EXPECT_EQ(dialog->GetRibbonBar()->GetSelectedTab(), dialog->GetRibbon().m_pTabEditor);
    EXPECT_EQ(recent, std::vector<std::string>{path});

    // Closing the last project brings the start page back and hides the export tab.
    dialog->SendMessage(wk::WM_COMMAND, 22014, 0);
    EXPECT_TRUE(harness.ShownTasks().empty()); // unmodified: nothing asked
    EXPECT_EQ(manager.GetProjectCount(), 0);
    EXPECT_TRUE(Shown(dialog->GetStartPage()));
    EXPECT_FALSE(dialog->GetRibbon().m_pTabExport->IsVisible());
    EXPECT_TRUE(tree.GetChildren(0).empty());
}

// A busy editor turns the request down silently with true, while a file that cannot be read gives
// false and one message. Callers can therefore tell "not now" from "failed".
TEST_F(ProjectFilesTest, OpenRefusalsAndFailures) {
    // Busy: reported as done, nothing opened.
    const std::string path = Write("a.vproj", 1);
    scene.playing = true;
    EXPECT_TRUE(dialog->m_Files.OpenProjectFile(path));
    scene.playing = false;
    context.TrackingRunning = true;
    EXPECT_TRUE(dialog->m_Files.OpenProjectFile(path));
    context.TrackingRunning = false;
    EXPECT_EQ(manager.GetProjectCount(), 0);
    EXPECT_TRUE(harness.ShownTasks().empty());

    // Unreadable files: 24020, nothing added, the file untouched.
    const std::string garbage = folder + "garbage.vproj";
    std::ofstream(garbage) << "garbage";
    const std::string truncated = folder + "truncated.vproj";
    fs::copy_file(path, truncated);
    // Keeps the first third of a valid file, so it begins properly and breaks off later. This
    // reaches further into the reader than plain garbage does.
    fs::resize_file(truncated, fs::file_size(truncated) / 3);
    const std::string map = folder + "garbage.mproj";
    std::ofstream(map) << std::string(4096, '\x7f');
    for (const std::string& bad : {garbage, truncated, map, folder + "missing.vproj"}) {
        // A missing file counts as size 0 before and after, so the comparison also shows that a
        // failed open did not write into an existing file.
        const auto size = fs::exists(bad) ? fs::file_size(bad) : 0;
        harness.AnswerTask(wk::IDOK);
        EXPECT_FALSE(dialog->m_Files.OpenProjectFile(bad)) << bad;
        ASSERT_FALSE(harness.ShownTasks().empty());
        EXPECT_NE(harness.ShownTasks().back().content.find("File format is not recognized"),
                  std::string::npos);
        EXPECT_EQ(fs::exists(bad) ? fs::file_size(bad) : 0, size);
    }
    EXPECT_EQ(manager.GetProjectCount(), 0);
    EXPECT_TRUE(recent.empty());
    EXPECT_TRUE(Shown(dialog->GetStartPage()));

    // The user styles project: kind 3, not in the recent list, its message shown.
    fs::create_directories(folder + "user");
    // The name and folder make it the styles project: the path equals userDataFolder plus
    // "userstyles.vproj", with userDataFolder set to <folder>/user/ in SetUp.
    const std::string styles = Write("user/userstyles.vproj", 1);
    harness.AnswerTask(wk::IDOK);
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(styles));
    EXPECT_EQ(manager.GetProject()->GetProjectKind(), 3);
    EXPECT_TRUE(recent.empty());
    EXPECT_NE(harness.ShownTasks().back().content.find("quick styles"), std::string::npos);
}

// A file marked incomplete is opened from its ".bak" only when the user agrees, and the project
// then carries the main file's path, so saving goes to b.vproj and not to the backup.
TEST_F(ProjectFilesTest, IncompleteFileOffersItsBackup) {
    const std::string path = Write("b.vproj", 1, kUid, "First");
    Write("b.vproj", 2, kUid, "Second"); // b.vproj.bak holds "First"
    ASSERT_TRUE(fs::exists(path + ".bak"));
    // Only the main file is marked. The backup stays complete and holds one scene titled "First",
    // so the title tells which of the two was opened.
    MarkIncomplete(path);
    harness.AnswerTask(wk::IDYES);
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(path));
    ASSERT_EQ(harness.ShownTasks().size(), 1u);
    EXPECT_NE(harness.ShownTasks()[0].content.find("saved incorrectly"), std::string::npos);
    project::ProjectRef p = manager.GetProject();
    EXPECT_EQ(p->GetTitle(), "First");
    EXPECT_EQ(p->GetFilePath(), path);
    EXPECT_TRUE(p->IsCopyOpened()); // the next save makes no backup

    // No: the incomplete file itself; without a backup nothing is asked.
    harness.AnswerTask(wk::IDNO);
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(path));
    EXPECT_EQ(manager.GetProject()->GetTitle(), "Second");
    fs::remove(path + ".bak");
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(path));
    // Two questions in three further opens after the first one: Yes made one, No the second, and
    // the open without a backup added none.
    EXPECT_EQ(harness.ShownTasks().size(), 2u);
}

// Runs the recovery question through a table. The copy's title is "Copy" and the file's own is
// "Own", so the opened title shows which was read; in each case the project must keep the path of
// the original file.
TEST_F(ProjectFilesTest, NewerAutosaveCopyIsOffered) {
    const std::time_t now = std::time(nullptr);
    struct Case {
        const char* what;
        int period;
        bool withUid; // the file's UID can be read
        bool newer;   // the copy is newer than the file and its backup
        bool answerYes;
        const char* title; // expected
        bool asked;
    };
    // The last row saves the project with an empty UID, so the copy's folder cannot be named from
    // the file. It is still found because it is the only folder under AutoSave/c/. The fourth row
    // shows that a newer copy is not offered while the period is 0.
    const Case cases[] = {
        {"newer copy, Yes", 1, true, true, true, "Copy", true},
        {"newer copy, No", 1, true, true, false, "Own", true},
        {"older copy", 1, true, false, true, "Own", false},
        {"autosave off", 0, true, true, true, "Own", false},
        {"unreadable UID, one folder", 1, false, true, true, "Copy", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        settings::GetAppParams().AutoSavePeriod = c.period;
        const std::string path = Write("c.vproj", 1, c.withUid ? kUid : "", "Own");
        const std::string copies = folder + "AutoSave/c/" + kUid + "/";
        fs::create_directories(copies);
        Write(std::string("AutoSave/c/") + kUid + "/autosave3.vproj", 1, kUid, "Copy");
        // The file is dated 1000 seconds back. A copy 10 seconds old is newer and is offered; one
        // 2000 seconds old is not.
        SetTimes(path, now - 1000);
        SetTimes(copies + "autosave3.vproj", c.newer ? now - 10 : now - 2000);
        const std::size_t shown = harness.ShownTasks().size();
        // An answer is queued only where a question is expected, so none is left over for the next
        // row.
        if (c.asked)
            harness.AnswerTask(c.answerYes ? wk::IDYES : wk::IDNO);
        ASSERT_TRUE(dialog->m_Files.OpenProjectFile(path));
        EXPECT_EQ(harness.ShownTasks().size(), shown + (c.asked ? 1 : 0));
        project::ProjectRef p = manager.GetProject();
        EXPECT_EQ(p->GetTitle(), c.title);
        EXPECT_EQ(p->GetFilePath(), path);
        // Closes the project before the next row deletes the folder and writes the same names
        // again.
        dialog->m_Files.CloseAllProjects();
    }
}

// Time is moved by the offset and not by waiting. With a period of 1 the copy is not yet due 179
// seconds after the last save and is due at 181.
TEST_F(ProjectFilesTest, AutosaveFollowsTheVirtualClock) {
    settings::GetAppParams().AutoSavePeriod = 1;
    settings::GetAppParams().AutoSaveFilesCount = 5;
    const std::string path = Write("a.vproj", 1);
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(path));
    project::ProjectRef p = manager.GetProject();
    const std::string copies = folder + "AutoSave/a/" + kUid + "/";
    EXPECT_EQ(project::AutoSaveFolderOf(*p), copies);

    // Never modified: never saved, however long.
    dialog->SetTimeOffset(100000);
    dialog->m_Files.AutoSaveIfDue();
    EXPECT_FALSE(fs::exists(copies));

    dialog->SetTimeOffset(0);
    // The due time counts from the last save, so it is set to the real present with the offset
    // back at 0. The offsets below are then the seconds passed since that save.
    p->SetLastSaveTime(std::time(nullptr));
    p->SetModified(true);
    dialog->SetTimeOffset(179);
    dialog->m_Files.AutoSaveIfDue();
    EXPECT_FALSE(fs::exists(copies + "autosave1.vproj"));
    dialog->SetTimeOffset(181);
    dialog->m_Files.AutoSaveIfDue();
    ASSERT_TRUE(fs::exists(copies + "autosave1.vproj"));
    // An autosave must not look like a save to the user: the project stays modified and keeps its
    // path and window title, and the copy gets no ".bak".
    EXPECT_TRUE(p->IsModified());
    EXPECT_EQ(p->GetFilePath(), path);
    EXPECT_EQ(dialog->GetWindowText(), "Zarnik Video Editor - a.vproj");
    EXPECT_FALSE(fs::exists(copies + "autosave1.vproj.bak"));

    // Rotation: {1..5} gives 6 and drops 1; other files in the folder stay.
    for (int i = 2; i <= 5; ++i)
        fs::copy_file(copies + "autosave1.vproj",
                      copies + "autosave" + std::to_string(i) + ".vproj");
    std::ofstream(copies + "notes.txt") << "keep";
    std::ofstream(copies + "foreign.vproj") << "keep";
    // The first copy was made at 181, so 362 is again 181 seconds later and just past due.
    dialog->SetTimeOffset(181 + 181);
    dialog->m_Files.AutoSaveIfDue();
    EXPECT_TRUE(fs::exists(copies + "autosave6.vproj"));
    EXPECT_FALSE(fs::exists(copies + "autosave1.vproj"));
    EXPECT_TRUE(fs::exists(copies + "notes.txt"));
    EXPECT_TRUE(fs::exists(copies + "foreign.vproj"));

    // Not while playing, a task runs, or the export tab is current.
    dialog->SetTimeOffset(181 * 3);
    scene.playing = true;
    dialog->m_Files.AutoSaveIfDue();
    scene.playing = false;
    dialog->m_nTaskFlags = 1;
    dialog->m_Files.AutoSaveIfDue();
    dialog->m_nTaskFlags = 0;
    EXPECT_FALSE(fs::exists(copies + "autosave7.vproj"));
    // The clock has not moved since the two blocked passes, so this save proves that the playing
    // flag and the task flags held it back and that the pass was due.
    dialog->m_Files.AutoSaveIfDue();
    EXPECT_TRUE(fs::exists(copies + "autosave7.vproj"));
}

// The UID holds ".." steps, so it cannot serve as a folder name: from AutoSave/u/ it would lead
// back out of the autosave folder. The copies then go under the host's data folder and nothing is
// created beside the project.
TEST_F(ProjectFilesTest, ProjectWithAForeignUidAutosavesInTheDataFolder) {
    settings::GetAppParams().AutoSavePeriod = 1;
    fs::create_directories(folder + "deep/er");
    const std::string path = Write("deep/er/u.vproj", 1, "../../x");
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(path));
    project::ProjectRef p = manager.GetProject();
    const std::string autosave = project::AutoSaveFolderOf(*p);
    const std::string data = project::GetProjectHost().GetDataFolder() + "AutoSave/";
    // rfind with start 0 can match only at the beginning, so this checks that the folder lies
    // under the data folder.
    EXPECT_EQ(autosave.rfind(data, 0), 0u) << autosave;
    p->SetModified(true);
    dialog->SetTimeOffset(200);
    dialog->m_Files.AutoSaveIfDue();
    EXPECT_TRUE(fs::exists(autosave + "autosave1.vproj"));
    EXPECT_FALSE(fs::exists(folder + "x"));
    EXPECT_FALSE(fs::exists(folder + "deep/er/AutoSave"));
    // Removed by hand, because SetUp empties only the test's own folder.
    fs::remove_all(autosave);
}

// Walks through the saving commands: 22016 saves in place, 22021 packs to another file and 22017
// saves under a new name. A failed or cancelled save must leave the project open, modified and on
// its old path.
TEST_F(ProjectFilesTest, SavePackAndCloseQuestions) {
    settings::GetAppParams().CreateBackup = 1;
    const std::string path = Write("s.vproj", 1);
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(path));
    project::ProjectRef p = manager.GetProject();
    p->SetModified(true);
    dialog->SendMessage(wk::WM_COMMAND, 22016, 0);
    EXPECT_TRUE(fs::exists(path + ".bak"));
    EXPECT_FALSE(p->IsModified());

    // Pack: no backup beside the packed file, the project keeps its path.
    fileAnswers.push_back({folder + "packed.vproj"});
    dialog->SendMessage(wk::WM_COMMAND, 22021, 0);
    EXPECT_TRUE(fs::exists(folder + "packed.vproj"));
    EXPECT_FALSE(fs::exists(folder + "packed.vproj.bak"));
    EXPECT_EQ(p->GetFilePath(), path);

    // A read-only folder: 24055, the project stays modified.
    fs::create_directories(folder + "ro");
    ::chmod((folder + "ro").c_str(), 0555);
    // A user with full rights can write despite mode 0555. The failure cannot be produced then, so
    // this part is skipped by asking the system and not by the mode.
    if (::access((folder + "ro").c_str(), W_OK) != 0) {
        p->SetModified(true);
        fileAnswers.push_back({folder + "ro/x.vproj"});
        harness.AnswerTask(wk::IDOK);
        dialog->SendMessage(wk::WM_COMMAND, 22017, 0);
        EXPECT_NE(harness.ShownTasks().back().content.find("is not saved"), std::string::npos);
        EXPECT_TRUE(p->IsModified());
        EXPECT_EQ(p->GetFilePath(), path);
    }
    ::chmod((folder + "ro").c_str(), 0755);

    // A modified project never saved: the save dialog opens; cancelling it asks again.
    p->SetModified(false);
    dialog->m_Files.CloseAllProjects();
    ASSERT_EQ(manager.GetProjectCount(), 0);
    project::ProjectRef fresh = manager.CreateProject(false);
    fresh->AddNewScene();
    fresh->SetModified(true);
    dialog->m_Files.AddProjectToEditor(*fresh, 2);
    const std::size_t asked = harness.ShownTasks().size();
    harness.AnswerTask(wk::IDYES); // save: the dialog is cancelled
    harness.AnswerTask(wk::IDCANCEL);
    // No file answer is left, so the Yes leads to a cancelled save dialog, which brings the
    // question back, and Cancel then stops the close. That makes two questions and a project that
    // is still open.
    EXPECT_FALSE(dialog->m_Files.CloseCurrentProject(false, 1));
    EXPECT_EQ(harness.ShownTasks().size(), asked + 2);
    EXPECT_EQ(manager.GetProjectCount(), 1);
    EXPECT_EQ(choices.back().defExt, "*.vproj");
}

// The closing program saves a modified project without a file through the save-as dialog, asks
// again after a cancelled dialog, and lists the saved file among the recent ones.
TEST_F(ProjectFilesTest, CloseSavesAProjectWithoutAFileThroughSaveAs) {
    project::ProjectRef fresh = manager.CreateProject(false);
    fresh->AddNewScene();
    fresh->SetModified(true);
    dialog->m_Files.AddProjectToEditor(*fresh, 2);
    const std::string path = folder + "named.vproj";
    // The first dialog is cancelled by the empty entry and the second returns the path, matching
    // the two Yes answers below.
    fileAnswers = {{}, {path}};
    harness.AnswerTask(wk::IDYES); // save: the dialog is cancelled
    harness.AnswerTask(wk::IDYES); // asked again: saved under the chosen name
    dialog->CloseApplication(false);
    EXPECT_TRUE(fs::exists(path));
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices.back().filter, project::kSaveProjectFilter);
    EXPECT_EQ(recent, std::vector<std::string>{path});
    EXPECT_EQ(manager.GetProjectCount(), 0);
}

// The first save of a new project opens the dialog on the name it was given in the projects
// folder (a bare title opened it in the process's working folder).
TEST_F(ProjectFilesTest, FirstSaveAsStartsInTheProjectsFolder) {
    // The project gets a proposed path while HasFilePath stays false: GetFilePath is then a
    // suggestion for the dialog and not a file on disk. Code that asks whether a project was saved
    // has to use HasFilePath.
    project::ProjectRef fresh = manager.CreateProject(true);
    fresh->AddNewScene();
    dialog->m_Files.AddProjectToEditor(*fresh, 2);
    ASSERT_FALSE(fresh->HasFilePath());
    ASSERT_FALSE(fresh->GetFilePath().empty());
    // No file answer is queued, so the dialog is cancelled. The test needs only the request that
    // was recorded.
    dialog->SendMessage(wk::WM_COMMAND, 22017, 0);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].fileName, fresh->GetFilePath());
    EXPECT_EQ(fs::path(choices[0].fileName).filename().string(), fresh->GetTitle() + ".vproj");
    EXPECT_TRUE(fs::path(choices[0].fileName).is_absolute()) << choices[0].fileName;
}

// Each modified project is asked about in turn. No closes "one" unsaved, Cancel at "two" ends the
// whole command, and "three" is not reached, so two projects stay in their old order.
TEST_F(ProjectFilesTest, CloseAllStopsAtCancel) {
    std::vector<project::ProjectRef> projects;
    for (const char* name : {"one.vproj", "two.vproj", "three.vproj"}) {
        ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write(name, 1)));
        projects.push_back(manager.GetProject());
        projects.back()->SetModified(true);
    }
    harness.AnswerTask(wk::IDNO);
    harness.AnswerTask(wk::IDCANCEL);
    dialog->SendMessage(wk::WM_COMMAND, 22015, 0);
    EXPECT_EQ(manager.GetProjectCount(), 2);
    EXPECT_EQ(manager.GetProjectAt(0), projects[1]);
    EXPECT_EQ(dialog->GetProjectsTreeModel().GetChildren(0).size(), 2u);
}

// After each scene command the explorer's items must have the number, order, text and boldness of
// the project's scenes. Titles are used to follow a scene while its index changes.
TEST_F(ProjectFilesTest, SceneCommandsKeepTheExplorerInStep) {
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("a.vproj", 2)));
    project::ProjectRef p = manager.GetProject();
    const auto& tree = dialog->GetProjectsTreeModel();
    const TreeItem root = tree.GetChildren(0)[0];
    dialog->SendMessage(wk::WM_COMMAND, 22032, 0);
    ASSERT_EQ(p->GetScenes().size(), 3u);
    EXPECT_TRUE(p->IsModified());
    ASSERT_EQ(tree.GetChildren(root).size(), 3u);

    // A disabled scene is grey; the current scene is bold.
    auto* second = dynamic_cast<project::CSceneSettings*>(p->GetScenes()[1].Get());
    // The change is made directly on the scene, so the test refreshes the items itself before
    // looking at the colour.
    second->SetEnabled(0);
    dialog->m_Files.RefreshSceneItems(p.Get());
    EXPECT_NE(tree.Find(tree.GetChildren(root)[1])->color, IProjectsTree::kDefaultColor);

    // Move up on the first scene changes nothing.
    p->SetCurrentScene(p->GetScenes()[0].Get());
    const std::string first = p->GetScenes()[0]->GetTitle();
    dialog->SendMessage(wk::WM_COMMAND, 22037, 0);
    EXPECT_EQ(p->GetScenes()[0]->GetTitle(), first);
    // Moving down swaps the first two scenes. The same scene stays current, so the bold item moves
    // with it from index 0 to 1.
    dialog->SendMessage(wk::WM_COMMAND, 22038, 0);
    EXPECT_EQ(p->GetScenes()[1]->GetTitle(), first);
    EXPECT_EQ(tree.Find(tree.GetChildren(root)[1])->text, first);
    EXPECT_TRUE(tree.Find(tree.GetChildren(root)[1])->bold);

    // Removing needs confirmation; removing the last scene selects the project.
    harness.AnswerTask(wk::IDNO);
    dialog->SendMessage(wk::WM_COMMAND, 22036, 0);
    EXPECT_EQ(p->GetScenes().size(), 3u);
    harness.AnswerTask(wk::IDYES);
    // 22035 takes away the current scene only, from 3 to 2. The following 22036 removes both that
    // are left, after one question.
    dialog->SendMessage(wk::WM_COMMAND, 22035, 0);
    EXPECT_EQ(p->GetScenes().size(), 2u);
    EXPECT_EQ(tree.GetChildren(root).size(), 2u);
    harness.AnswerTask(wk::IDYES);
    dialog->SendMessage(wk::WM_COMMAND, 22036, 0);
    EXPECT_TRUE(p->GetScenes().empty());
    EXPECT_TRUE(tree.GetChildren(root).empty());
    EXPECT_EQ(tree.GetSelected(), root);
}

TEST_F(ProjectFilesTest, OpenedProjectShowsItsFirstSceneBoldUntilAnotherIsPicked) {
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("a.vproj", 3)));
    project::ProjectRef p = manager.GetProject();
    // Opening leaves the current scene empty, yet the explorer and the commands treat the first
    // scene as current. Code that needs the working scene must not rely on the plain
    // GetCurrentScene being set.
    ASSERT_FALSE(p->GetCurrentScene()) << "no scene is held as current after opening";
    const auto& model = dialog->GetProjectsTreeModel();
    const auto children = model.GetChildren(model.GetChildren(0)[0]);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_TRUE(model.Find(children[0])->bold);
    EXPECT_FALSE(model.Find(children[1])->bold);
    // The scene commands act on that first scene: it is the one removed.
    EXPECT_EQ(dialog->ReadCommandConditions().currentScene, 0);
    project::SceneRef removed = p->GetScenes()[0];
    harness.AnswerTask(wk::IDYES);
    dialog->SendMessage(wk::WM_COMMAND, 22035, 0);
    ASSERT_EQ(p->GetScenes().size(), 2u);
    EXPECT_NE(p->GetScenes()[0], removed);
    EXPECT_TRUE(model.Find(p->GetScenes()[0]->GetTreeItem())->bold);
    // From here the tree control itself is checked, not just the model, as the two could drift
    // apart.
    CProjectsExplorer& tree = dialog->GetEditorPage().GetProjectsTree();
    const HTREEITEM root = tree.FindProjectItem(p.Get());
    const HTREEITEM first = tree.GetChildItem(root);
    const HTREEITEM second = tree.GetNextSiblingItem(first);
    EXPECT_TRUE(tree.GetItemBold(first));
    EXPECT_FALSE(tree.GetItemBold(second));
    // Picking the second scene moves the bold to it.
    tree.SelectItem(second);
    // Selecting an item in the control is what makes its scene current in the project.
    EXPECT_EQ(p->GetCurrentScene(), p->GetScenes()[1].Get());
    EXPECT_TRUE(tree.GetItemBold(second));
    EXPECT_FALSE(tree.GetItemBold(first));
}

// One key has three meanings, decided by the focus and the selected item: delete the scene, close
// the project, or run the command the shortcut is bound to.
TEST_F(ProjectFilesTest, DeleteInTheExplorerActsOnTheExplorersItem) {
    dialog->GetCommandBars()->GetShortcutManager().AddShortcut(22065, "Del");
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("a.vproj", 2)));
    project::ProjectRef p = manager.GetProject();
    CProjectsExplorer& tree = dialog->GetEditorPage().GetProjectsTree();
    const HTREEITEM root = tree.FindProjectItem(p.Get());
    const HTREEITEM second = tree.GetNextSiblingItem(tree.GetChildItem(root));
    project::SceneRef kept = p->GetScenes()[0];
    tree.SelectItem(second);
    // The key goes to the focused window, so without this Delete would be handled as the main
    // window's shortcut. It is set again further down because the question and the removal may
    // have moved the focus.
    tree.SetFocus();
    // On a scene item Delete asks, then removes that scene.
    harness.AnswerTask(wk::IDYES);
    harness.Key(46);
    ASSERT_EQ(p->GetScenes().size(), 1u);
    EXPECT_EQ(p->GetScenes()[0], kept);
    ASSERT_FALSE(harness.ShownTasks().empty());
    EXPECT_NE(harness.ShownTasks().back().content.find("delete"), std::string::npos);
    // On the project item it closes the project, asking to save the changes.
    tree.SelectItem(root);
    tree.SetFocus();
    harness.AnswerTask(wk::IDNO);
    harness.Key(46);
    EXPECT_EQ(manager.GetProjectCount(), 0);

    // Elsewhere in the window the key stays the canvas's Delete.
    wk::MSG m;
    m.hwnd = dialog->m_hWnd, m.message = wk::WM_KEYDOWN, m.wParam = 46, m.lParam = 1;
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("b.vproj", 1)));
    dialog->SetFocus();
    // True means the message was taken as a shortcut before it reached any control.
    EXPECT_TRUE(dialog->PreTranslateMessage(&m));
}

// Scene files go out with 22040 and come in with 22033. Several files can be chosen for loading,
// and the first that fails ends the loading.
TEST_F(ProjectFilesTest, LoadAndPackScenes) {
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("a.vproj", 1)));
    project::ProjectRef p = manager.GetProject();
    p->SetCurrentScene(p->GetScenes()[0].Get());
    // Pack the scene, then load it back twice: the second has the clashing title.
    fileAnswers.push_back({folder + "scene.vscn"});
    dialog->SendMessage(wk::WM_COMMAND, 22040, 0);
    ASSERT_TRUE(fs::exists(folder + "scene.vscn"));
    fileAnswers.push_back({folder + "scene.vscn"});
    dialog->SendMessage(wk::WM_COMMAND, 22033, 0);
    ASSERT_EQ(p->GetScenes().size(), 2u);
    // The packed scene's title is the first scene's: the generated one is kept.
    EXPECT_EQ(p->GetScenes()[0]->GetTitle(), "Scene 0");
    EXPECT_EQ(p->GetScenes()[1]->GetTitle(), "Scene 1");

    // A failing first file adds nothing, the second is not tried, 24020 names the file.
    const std::string bad = folder + "bad.vscn";
    std::ofstream(bad) << "garbage";
    // The good file comes second on purpose: the count staying at 2 shows that loading stopped at
    // the bad one.
    fileAnswers.push_back({bad, folder + "scene.vscn"});
    harness.AnswerTask(wk::IDOK);
    dialog->SendMessage(wk::WM_COMMAND, 22033, 0);
    EXPECT_EQ(p->GetScenes().size(), 2u);
    EXPECT_NE(harness.ShownTasks().back().content.find("bad.vscn"), std::string::npos);

    // A pack that cannot be written: 24104.
    fileAnswers.push_back({folder + "missing/folder/x.vscn"});
    harness.AnswerTask(wk::IDOK);
    dialog->SendMessage(wk::WM_COMMAND, 22040, 0);
    EXPECT_NE(harness.ShownTasks().back().content.find("is not saved"), std::string::npos);
}

TEST_F(ProjectFilesTest, ExportViewAndPreviews) {
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("a.vproj", 1)));
    project::ProjectRef p = manager.GetProject();
    // The only scene is switched off, so the real build has nothing to export and fails.
    // buildResult is still -1 here, so the project's own build runs.
    dynamic_cast<project::CSceneSettings*>(p->GetScenes()[0].Get())->SetEnabled(0);
    wk::RibbonTab* before = dialog->GetRibbonBar()->GetSelectedTab();
    dialog->GetRibbon().SetPreviousTab(before);
    harness.AnswerTask(wk::IDOK);
    dialog->SendMessage(wk::WM_COMMAND, 22019, 0);
    EXPECT_EQ(builds, std::vector<int>{0});
    ASSERT_FALSE(harness.ShownTasks().empty());
    EXPECT_EQ(harness.ShownTasks().back().instruction,
              "An error occurred while exporting the project.");
    // A failed build has to undo what entering the export view did: the tab, the visible page, the
    // status panes and both pause counters go back. A counter left above 0 would keep caching or
    // waveforms stopped.
    EXPECT_FALSE(dialog->IsExportMode());
    EXPECT_EQ(dialog->GetRibbonBar()->GetSelectedTab(), before);
    EXPECT_EQ(dialog->GetCachingPauses(), 0);
    EXPECT_EQ(dialog->GetWaveformPauses(), 0);
    EXPECT_TRUE(Shown(dialog->GetEditorPage()));
    for (int i : {2, 4, 6})
        EXPECT_EQ(dialog->GetStatusBar().GetPaneText(i), "00:00:00.000");

    // A scene export shows the scene caption, a second export does nothing, leaving restores.
    buildResult = 0;
    dialog->SendMessage(wk::WM_COMMAND, 22008, 0);
    EXPECT_TRUE(dialog->IsExportMode());
    EXPECT_EQ(dialog->GetRibbon().m_pTabExport->GetCaption(),
              dialog->m_Export.GetTabTexts().sceneCaption);
    EXPECT_EQ(dialog->GetRibbon().m_pTabExport->GetTooltip(),
              dialog->m_Export.GetTabTexts().sceneTooltip);
    EXPECT_FALSE(dialog->m_Export.GetTabTexts().sceneCaption.empty());
    EXPECT_EQ(dialog->GetCachingPauses(), 1);
    dialog->SendMessage(wk::WM_COMMAND, 22019, 0);
    // The second count is the scene export's build. The repeated export command while the view is
    // up adds none.
    EXPECT_EQ(builds.size(), 2u);
    dialog->m_Export.LeaveExportMode(false);
    EXPECT_EQ(dialog->GetRibbon().m_pTabExport->GetCaption(),
              dialog->m_Export.GetTabTexts().tabCaption);
    EXPECT_EQ(dialog->GetRibbon().m_pTabExport->GetTooltip(),
              dialog->m_Export.GetTabTexts().tabTooltip);
    EXPECT_EQ(dialog->GetCachingPauses(), 0);
    EXPECT_EQ(dialog->GetWaveformPauses(), 0);

    // Previews: 2 or more is an error, 1 nothing.
    struct Case {
        UINT id;
        int result;
        const char* message; // null: none
    };
    // Result 1 is passed over silently, 2 and 3 show a message. The first entry names its type so
    // that the list's element type can be deduced for the others.
    for (const Case& c : {Case{22023, 2, "Project preview error."},
                          {22018, 3, "previewing"},
                          {22023, 1, nullptr},
                          {22099, 2, "previewing"}}) {
        buildResult = c.result;
        const std::size_t shown = harness.ShownTasks().size();
        if (c.message)
            harness.AnswerTask(wk::IDOK);
        dialog->SendMessage(wk::WM_COMMAND, c.id, 0);
        ASSERT_EQ(harness.ShownTasks().size(), shown + (c.message ? 1 : 0)) << c.id;
        if (c.message) {
            // The expected words may stand in either part of the message, so both are joined
            // before the search.
            const auto& t = harness.ShownTasks().back();
            EXPECT_NE((t.instruction + t.content).find(c.message), std::string::npos) << c.id;
        }
    }
    EXPECT_EQ(dialog->GetCachingPauses(), 0);
}

// The export view must list the project that is current. On a change the old project is released
// at once, but the new build waits for the message loop, so the state is checked both before and
// after each Pump.
TEST_F(ProjectFilesTest, ExportViewBelongsToTheCurrentProject) {
    // Whether a project's scenes are still in the export's play mode (which takes their
    // containers' events from the editor).
    const auto playing = [](const project::ProjectRef& p) {
        return std::any_of(p->GetScenes().begin(), p->GetScenes().end(), [](const auto& s) {
            auto* scene = dynamic_cast<project::CScene*>(s.Get());
            return scene && scene->IsInPlayMode();
        });
    };
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("walk.vproj", 2, kUid, "walk")));
    project::ProjectRef walk = manager.GetProject();
    dialog->SendMessage(wk::WM_COMMAND, 22019, 0);
    ASSERT_TRUE(dialog->IsExportMode());
    EXPECT_TRUE(playing(walk));
    EXPECT_EQ(dialog->m_Export.GetExportedProject(), walk.Get());
    const HWND converter = dialog->GetConverter().m_hWnd;
    EXPECT_EQ(dialog->GetWorkingChild(), converter);

    // A project opened while the view shows walk (a second start hands it over): walk's export
    // is released at once and the view is built again for the new current project.
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(
        Write("snd.vproj", 1, "6b1f1c0e-5d3a-4f6e-9a47-0c2b8e3d1a55", "snd")));
    project::ProjectRef snd = manager.GetProject();
    ASSERT_NE(snd.Get(), walk.Get());
    // Still before Pump: the old project has to be out of the view and its run already, since it
    // could be closed before the posted rebuild comes.
    EXPECT_NE(dialog->m_Export.GetExportedProject(), walk.Get());
    EXPECT_NE(dialog->GetConverter().GetExportRun().GetProject(), walk.Get());
    EXPECT_FALSE(playing(walk));
    harness.Pump();
    EXPECT_TRUE(dialog->IsExportMode());
    EXPECT_EQ(dialog->m_Export.GetExportedProject(), snd.Get());
    EXPECT_TRUE(playing(snd));
    EXPECT_EQ(built, (std::vector<project::CProject*>{walk.Get(), snd.Get()}));
    EXPECT_EQ(builds, (std::vector<int>{0, 0}));
    EXPECT_EQ(dialog->GetWorkingChild(), converter);
    EXPECT_EQ(dialog->GetRibbonBar()->GetSelectedTab(), dialog->GetRibbon().m_pTabExport);
    // The rebuild does not pause a second time. Leaving the view resumes once, so a count of 2
    // would leave caching stopped.
    EXPECT_EQ(dialog->GetCachingPauses(), 1);
    EXPECT_EQ(dialog->GetWaveformPauses(), 1);

    // The other way round, a scene export: walk made current again (the explorer) rebuilds the
    // scene export for walk.
    dialog->m_Export.LeaveExportMode(false);
    dialog->SendMessage(wk::WM_COMMAND, 22008, 0);
    ASSERT_EQ(dialog->m_Export.GetExportedProject(), snd.Get());
    manager.SetCurrentProject(walk.Get());
    EXPECT_EQ(dialog->m_Export.GetExportedProject(), nullptr);
    EXPECT_FALSE(playing(snd));
    harness.Pump();
    EXPECT_EQ(dialog->m_Export.GetExportedProject(), walk.Get());
    // A scene export builds with mode 7 and a project export with mode 0, so this shows that the
    // rebuild kept the kind of export.
    EXPECT_EQ(builds.back(), 7);
    EXPECT_EQ(built.back(), walk.Get());

    // An export started while the view lists another project (the change came while a run
    // converted) builds the view again instead of converting.
    dialog->m_nTaskFlags = 1;
    manager.SetCurrentProject(snd.Get());
    EXPECT_EQ(dialog->m_Export.GetExportedProject(), walk.Get());
    dialog->m_nTaskFlags = 0;
    const int commands = dialog->GetConverter().m_ExportCommands;
    dialog->SendMessage(wk::WM_COMMAND, 25036, 0);
    harness.Pump();
    EXPECT_EQ(dialog->GetConverter().m_ExportCommands, commands);
    EXPECT_EQ(dialog->m_Export.GetExportedProject(), snd.Get());

    // Closing the last project leaves the view: nothing is built again.
    const std::size_t buildsBefore = builds.size();
    // Closed through the manager and not by a command, so the view has to notice the change by
    // itself.
    manager.CloseAllProjects();
    harness.Pump();
    EXPECT_FALSE(dialog->IsExportMode());
    EXPECT_EQ(dialog->m_Export.GetExportedProject(), nullptr);
    EXPECT_EQ(builds.size(), buildsBefore);
    EXPECT_EQ(dialog->GetCachingPauses(), 0);
    EXPECT_EQ(dialog->GetWaveformPauses(), 0);
}

TEST_F(ProjectFilesTest, NewProjectImportsMediaFilesOneAfterAnother) {
    // Mode 2: a 10,001 ms clip at 25 fps is 251 frames; the image after it starts at 251 and
    // lasts DefObjectDuration.
    settings::GetAppParams().DefObjectDuration = 5000;
    std::vector<std::string> imported;
    // Replaces the media import with one that needs no real files. It sets the frame rate to 25
    // during the import, so the durations must be turned into frames afterwards.
    dialog->GetServicesForTest().project.importMedia = [&](project::CProject& p,
                                                           const std::string& file) {
        p.SetFrameRate(25);
        imported.push_back(file);
        ImportedMedia media;
        // No object means the file is not media. It is skipped and takes no time, so b.png follows
        // directly after a.mp4.
        if (file == "other.txt")
            return media;
        media.object = new CDrawableObject();
        media.image = file == "b.png";
        media.durationMs = 10001;
        return media;
    };
    wk::ModalAnswers::Get().QueueModal("CWizardProjectSettingsDlg", wk::IDOK,
                                       R"({"mode":2,"files":["a.mp4","other.txt","b.png"]})");
    dialog->SendMessage(wk::WM_COMMAND, 22012, 0);
    ASSERT_EQ(manager.GetProjectCount(), 1);
    EXPECT_EQ(imported, (std::vector<std::string>{"a.mp4", "other.txt", "b.png"}));
    project::ProjectRef p = manager.GetProject();
    EXPECT_TRUE(recent.empty()); // a new project has no file yet
    auto* scene = dynamic_cast<project::CSceneSettings*>(p->GetCurrentScene(false).Get());
    ASSERT_TRUE(scene);
    std::vector<std::pair<int, int>> times;
    for (::CBaseObject* o : scene->GetContainer()->GetLayersCollection()->GetObjects())
        times.push_back({o->GetStartTime(), o->GetDuration()});
    // 10,001 ms at 25 fps is 250.025 frames, rounded up to 251 so the end of the clip is not cut.
    // The image ignores its 10,001 ms and takes the 5000 ms default, which is 125 frames.
    EXPECT_EQ(times, (std::vector<std::pair<int, int>>{{0, 251}, {251, 125}}));

    // A cancelled wizard adds nothing.
    wk::ModalAnswers::Get().QueueModal("CWizardProjectSettingsDlg", wk::IDCANCEL, "");
    dialog->SendMessage(wk::WM_COMMAND, 22012, 0);
    EXPECT_EQ(manager.GetProjectCount(), 1);
}

// A scene loaded into a project of another size and rate is fitted to it, keeping its place in the
// picture and its time in seconds.
TEST_F(ProjectFilesTest, LoadedSceneTakesTheProjectSizeAndRate) {
    // A 1280x720 scene at 25 fps with one object.
    project::ProjectRef source = project::CProject::CreateNew(nullptr, false);
    source->SetResolution(1280, 720);
    source->SetFrameRate(25);
    project::SceneRef ref = source->AddNewScene();
    auto* scene = dynamic_cast<project::CScene*>(ref.Get());
    ASSERT_TRUE(scene);
    scene->SetOwnFrameRate(25);
    scene->GetContainer()->SetVirtualSize(SIZE{1280, 720});
    // A drawable class of the test's own, so that the scene file reads it back.
    CObjectFactory::Instance().RegisterAny(kTestClass, [] { return new TestDrawable(); });
    ::CBaseObject* object = CObjectFactory::Instance().Create(kTestClass);
    ASSERT_TRUE(object);
    object->SetRect(100, 100, 300, 200);
    // In frames at 25 fps: it starts after 1 second and lasts 2.
    object->SetStartAndDuration(25, 50, false);
    scene->GetContainer()->Add(object);
    // Drops the reference from Create; the container keeps the object through its own.
    object->Release();
    project::ProjectSaveContext save;
    save.withProjectData = true;
    ASSERT_TRUE(scene->SaveScene(folder + "small.vscn", &save));

    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("big.vproj", 1)));
    project::ProjectRef p = manager.GetProject();
    p->SetResolution(1920, 1080);
    p->SetFrameRate(30);
    fileAnswers.push_back({folder + "small.vscn"});
    dialog->SendMessage(wk::WM_COMMAND, 22033, 0);
    ASSERT_EQ(p->GetScenes().size(), 2u);
    auto* loaded = dynamic_cast<project::CSceneSettings*>(p->GetScenes()[1].Get());
    CObjectsContainer* container = loaded->GetContainer();
    EXPECT_EQ(container->GetVirtualSize().cx, 1920);
    EXPECT_EQ(container->GetVirtualSize().cy, 1080);
    const auto& objects = container->GetLayersCollection()->GetObjects();
    ASSERT_EQ(objects.size(), 1u);
    ::CBaseObject* moved = objects[0];
    // The factory is shared by the whole process, so the test class is taken out once the loaded
    // object exists.
    CObjectFactory::Instance().Unregister(kTestClass);
    const CRectD r = moved->GetRectF();
    // Both sides grow by 1.5 (1920/1280 and 1080/720), so the box 100, 100, 300, 200 becomes 150,
    // 150, 450, 300. At 30 fps the start of 1 second is frame 30 and the 2 seconds are 60 frames.
    EXPECT_DOUBLE_EQ(r.left, 150);
    EXPECT_DOUBLE_EQ(r.top, 150);
    EXPECT_DOUBLE_EQ(r.right, 450);
    EXPECT_DOUBLE_EQ(r.bottom, 300);
    EXPECT_EQ(moved->GetStartTime(), 30);
    EXPECT_EQ(moved->GetDuration(), 60);
}

TEST_F(ProjectFilesTest, IdlePassReleasesRedrawsAndHandsOn) {
    int releases = 0;
    std::pair<bool, bool> flags{true, false};
    auto& services = dialog->GetServicesForTest().project;
    services.releaseDeferred = [&] { ++releases; };
    // The flags are handed out once and cleared in the same step. The first pass gets {true,
    // false} and redraws the multicam list, and the second gets {false, false} and redraws
    // nothing, while the deferred release runs on both.
    services.takeUpdateFlags = [&] { return std::exchange(flags, std::pair<bool, bool>{}); };
    dialog->SendMessage(wk::WM_KICKIDLE, 0, 0);
    dialog->SendMessage(wk::WM_KICKIDLE, 0, 0);
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(std::count(shell->calls.begin(), shell->calls.end(), "Multicam"), 1);
    EXPECT_EQ(std::count(shell->calls.begin(), shell->calls.end(), "Timeline"), 0);
    // Commands only handed on reach the editor's windows through the shell.
    for (UINT id :
         {ID_STANDARD_UNDO, ID_DUPLICATE, ID_FADE_IN, ID_TOOLS_LINE_CREATE, ID_IMPORT_LUTS})
        dialog->SendMessage(wk::WM_COMMAND, id, 0);
    for (const char* call :
         {"HandOver 22060", "HandOver 24602", "HandOver 35025", "HandOver 22154", "HandOver 22286"})
        EXPECT_NE(std::find(shell->calls.begin(), shell->calls.end(), call), shell->calls.end())
            << call;
    // "Create slideshow" is the main window's own: the file wizard without files.
    shell->calls.clear();
    dialog->SendMessage(wk::WM_COMMAND, 22150, 0);
    EXPECT_EQ(shell->calls, std::vector<std::string>{"Wizard"});
    // The editor's operations pause the source viewer through the same shell.
    shell->calls.clear();
    // The port is a function the window puts into the editor context, so it is checked for being
    // set before it is called.
    ASSERT_TRUE(context.Ports.pauseSourcePlayer);
    context.Ports.pauseSourcePlayer(true);
    context.Ports.pauseSourcePlayer(false);
    EXPECT_EQ(shell->calls, (std::vector<std::string>{"Pause", "Resume"}));
}

// Follows one project through the cloud commands: 22042 saves, 22041 opens and 22045 signs out.
// The cloud dialog gives the same path for saving and opening, so what is opened is what was just
// stored.
TEST_F(ProjectFilesTest, CloudSaveOpenAndLogout) {
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("a.vproj", 1)));
    project::ProjectRef p = manager.GetProject();
    p->SetModified(true);
    const std::string remote = project::MakeCloudPath(7, "a.vproj");
    cloud.chosen = remote;
    // Save to cloud on a local project acts as save-as to cloud: sign-in asks, then saves.
    dialog->SendMessage(wk::WM_COMMAND, 22042, 0);
    EXPECT_EQ(cloud.stored, std::vector<std::string>{"user:secret"});
    EXPECT_EQ(cloud.keptPassword, "secret");
    EXPECT_EQ(settings::GetAppParams().CloudUserLogin, "user");
    ASSERT_TRUE(cloud.store->files.count(remote));
    EXPECT_TRUE(p->IsModified()); // a cloud save keeps the project modified
    EXPECT_EQ(recent.back(), remote);

    // Open from the cloud: the project keeps the pseudo-path.
    dialog->SendMessage(wk::WM_COMMAND, 22041, 0);
    // The cloud copy opens as a second project beside the local one it was saved from.
    ASSERT_EQ(manager.GetProjectCount(), 2);
    EXPECT_EQ(manager.GetProject()->GetCloudPath(), remote);
    EXPECT_TRUE(manager.GetProject()->IsCloudProject());

    // Logout forgets the password and the saved credentials, keeps the login.
    dialog->SendMessage(wk::WM_COMMAND, 22045, 0);
    EXPECT_TRUE(cloud.keptPassword.empty());
    EXPECT_EQ(cloud.deletions, 1);
    EXPECT_EQ(settings::GetAppParams().CloudUserLogin, "user");

    // A cancelled prompt or a refusal: one error message, nothing opened.
    credentialsGiven = false;
    const std::size_t shown = harness.ShownTasks().size();
    harness.AnswerTask(wk::IDOK);
    EXPECT_FALSE(dialog->m_Files.OpenProjectFile(remote));
    cloud.refuse = 5;
    harness.AnswerTask(wk::IDOK);
    EXPECT_FALSE(dialog->m_Files.OpenProjectFile(remote));
    EXPECT_EQ(harness.ShownTasks().size(), shown + 2);
    EXPECT_EQ(manager.GetProjectCount(), 2);
}

// Mode 1 applies the edited map: the resource loads it again and the host project becomes
// modified. Mode 2 drops the edit and touches neither. Both return to the host project and hide
// the tab.
TEST_F(ProjectFilesTest, EndingMoveMapEditingReloadsTheMapOnlyWhenApplied) {
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("host.vproj", 1)));
    project::ProjectRef host = manager.GetProject();
    const std::string mapPath = Write("map.mproj", 1);
    for (int mode : {2, 1}) {
        SCOPED_TRACE(mode);
        RecordingMoveMap* resource = EditMoveMap(mapPath);
        // Cleared in each round so that the modified flag afterwards comes from this ending alone.
        host->SetModified(false);
        dialog->m_MoveMaps.EndMoveMapEditing(mode);
        EXPECT_FALSE(manager.IsMoveMapMode());
        EXPECT_EQ(manager.GetProject(), host);
        EXPECT_FALSE(dialog->IsTrackingMode());
        EXPECT_FALSE(dialog->GetRibbon().m_pTabTracking->IsVisible());
        EXPECT_EQ(resource->loaded.size(), mode == 1 ? 1u : 0u);
        EXPECT_EQ(host->IsModified(), mode == 1);
        resource->Release();
    }
}

// Changing the tab while a map is edited means closing the map project, so the change depends on
// the answer to its save question. The map is marked modified to make that question come up.
TEST_F(ProjectFilesTest, LeavingTheTrackingTabClosesTheMapProjectUnlessDeclined) {
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("host.vproj", 1)));
    project::ProjectRef host = manager.GetProject();
    RecordingMoveMap* resource = EditMoveMap(Write("map.mproj", 1));
    ASSERT_TRUE(dialog->SelectTab(22318));
    manager.GetProject()->SetModified(true);
    wk::RibbonTab* const previous = dialog->GetRibbon().PreviousTab();
    // Cancel at the save question: the tab, the previous tab and the mode stay.
    harness.AnswerTask(wk::IDCANCEL);
    EXPECT_FALSE(dialog->SelectTab(22050));
    EXPECT_TRUE(dialog->IsTrackingMode());
    // A refused change must not overwrite the remembered tab, or a later return would lead to the
    // wrong one.
    EXPECT_EQ(dialog->GetRibbon().PreviousTab(), previous);
    EXPECT_EQ(dialog->GetRibbonBar()->GetSelectedTab(), dialog->GetRibbon().m_pTabTracking);
    EXPECT_TRUE(manager.IsMoveMapMode());
    // "No": the map project closes unsaved and the new tab comes up.
    harness.AnswerTask(wk::IDNO);
    EXPECT_TRUE(dialog->SelectTab(22050));
    EXPECT_FALSE(dialog->IsTrackingMode());
    EXPECT_FALSE(manager.IsMoveMapMode());
    EXPECT_FALSE(dialog->GetRibbon().m_pTabTracking->IsVisible());
    EXPECT_EQ(dialog->GetRibbonBar()->GetSelectedTab(), dialog->GetRibbon().m_pTabEditor);
    EXPECT_EQ(manager.GetProject(), host);
    resource->Release();
}

// The styles file is looked for in the user's folder first. Only when it is not there is the
// shipped one copied, so the user's changes survive a second use of the command.
TEST_F(ProjectFilesTest, UserStylesCommandCopiesTheShippedFileOnce) {
    // Without the file and without a shipped one: 24101.
    harness.AnswerTask(wk::IDOK);
    dialog->SendMessage(wk::WM_COMMAND, 22284, 0);
    EXPECT_NE(harness.ShownTasks().back().content.find("quick styles file not found"),
              std::string::npos);
    EXPECT_EQ(manager.GetProjectCount(), 0);

    // The shipped file is copied into the user's folder and opened as the styles project.
    fs::create_directories(folder + "prog/Templates");
    fs::create_directories(folder + "user");
    Write("prog/Templates/userstyles.vproj", 1, kUid, "Shipped");
    dialog->GetServicesForTest().project.programFolder = folder + "prog/";
    harness.AnswerTask(wk::IDOK);
    dialog->SendMessage(wk::WM_COMMAND, 22284, 0);
    ASSERT_TRUE(fs::exists(folder + "user/userstyles.vproj"));
    ASSERT_EQ(manager.GetProjectCount(), 1);
    EXPECT_EQ(manager.GetProject()->GetProjectKind(), 3);
    EXPECT_EQ(manager.GetProject()->GetFilePath(), folder + "user/userstyles.vproj");
    // An edited copy is never overwritten by the shipped one.
    dialog->m_Files.CloseAllProjects();
    Write("user/userstyles.vproj", 1, kUid, "Edited");
    harness.AnswerTask(wk::IDOK);
    dialog->SendMessage(wk::WM_COMMAND, 22284, 0);
    // The title tells the files apart: "Shipped" here would mean the copy had been made again.
    EXPECT_EQ(manager.GetProject()->GetTitle(), "Edited");
}

// Angles are in hundredths of a degree, and the result is the box around the turned frame. A
// quarter turn swaps the sides in either direction; at 45 degrees each side is (320 + 240) *
// 0.7071 = 395.98, rounded to 396.
TEST_F(ProjectFilesTest, MovementMapFrameTurnsWithTheSourceRotation) {
    struct Case {
        int angle100;
        LONG cx, cy;
    };
    for (const Case& c : {Case{0, 320, 240}, Case{9000, 240, 320}, Case{-9000, 240, 320},
                          Case{18000, 320, 240}, Case{4500, 396, 396}, Case{36000, 320, 240}}) {
        SCOPED_TRACE(c.angle100);
        const SIZE size = RotatedFrameSize(320, 240, c.angle100);
        EXPECT_EQ(size.cx, c.cx);
        EXPECT_EQ(size.cy, c.cy);
    }
}

TEST_F(ProjectFilesTest, MovementMapOfAVideoThatDoesNotOpenMakesNothing) {
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("host.vproj", 1)));
    const int projects = manager.GetProjectCount();
    // Adopt takes over the reference that new gave, so no Release is needed here.
    auto video = MyMem::TRefPtr<CResourceVideo>::Adopt(
        new CResourceVideo(std::shared_ptr<CResourceLibrary>{}));
    video->m_strFileName = video->m_strCachedFile = folder + "gone.mp4";
    auto made = dialog->m_MoveMaps.CreateMoveMapProject(nullptr, video.Get());
    EXPECT_EQ(made.Code, 3);
    EXPECT_FALSE(made.Project);
    EXPECT_EQ(dialog->m_MoveMaps.CreateMoveMapProject(nullptr, nullptr).Code, 3);
    // A failed creation must also leave no half-made project in the manager.
    EXPECT_EQ(manager.GetProjectCount(), projects);
}

// Entering swaps the export tab for the tracking tab, and ending the edit swaps them back and
// returns to the host project. The run flag decides what a tracking command does meanwhile.
TEST_F(ProjectFilesTest, TrackingModeSwapsTheTabsOnceAndEndsBack) {
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("host.vproj", 1)));
    project::ProjectRef host = manager.GetProject();
    ASSERT_TRUE(dialog->GetRibbon().m_pTabTracking && dialog->GetRibbon().m_pTabExport);
    project::ProjectRef map = manager.CreateProject(false);
    int complete = 1;
    project::ProjectLoadContext load;
    ASSERT_TRUE(map->OpenProject(Write("map.mproj", 1), &complete, load));
    dialog->m_MoveMaps.EditMoveMap(map.Get(), nullptr);
    EXPECT_TRUE(dialog->IsTrackingMode());
    EXPECT_TRUE(manager.IsMoveMapMode());
    EXPECT_EQ(manager.GetProject(), map);
    EXPECT_FALSE(dialog->GetRibbon().m_pTabExport->IsVisible());
    EXPECT_TRUE(dialog->GetRibbon().m_pTabTracking->IsVisible());
    EXPECT_EQ(dialog->GetRibbonBar()->GetSelectedTab(), dialog->GetRibbon().m_pTabTracking);
    if (dialog->GetRibbon().m_pRecentFileList) {
        EXPECT_FALSE(dialog->GetRibbon().m_pRecentFileList->GetEnabled());
    }
    // A second call leaves the first map bound.
    project::ProjectRef other = manager.CreateProject(false);
    // The manager holds one map at a time. Taking the second would lose the project to return to
    // and the edit in progress.
    dialog->m_MoveMaps.EditMoveMap(other.Get(), nullptr);
    EXPECT_EQ(manager.GetProject(), map);
    // Outside a run: "Cancel editing" answered No keeps the map project, Yes ends the editing.
    harness.AnswerTask(wk::IDNO);
    dialog->m_MoveMaps.OnTrackingCommand(editor::kCmdCancelMapEditing);
    EXPECT_TRUE(manager.IsMoveMapMode());
    // While a run goes on the run commands only clear the flag, the others do nothing.
    context.TrackingRunning = true;
    // No answer is queued: during a run this command returns without asking, and both the flag and
    // the mode stay.
    dialog->m_MoveMaps.OnTrackingCommand(editor::kCmdCancelMapEditing);
    EXPECT_TRUE(context.TrackingRunning.load());
    EXPECT_TRUE(manager.IsMoveMapMode());
    dialog->m_MoveMaps.OnTrackingCommand(22347);
    EXPECT_FALSE(context.TrackingRunning.load());
    harness.AnswerTask(wk::IDYES);
    dialog->m_MoveMaps.OnTrackingCommand(editor::kCmdCancelMapEditing);
    EXPECT_FALSE(manager.IsMoveMapMode());
    EXPECT_FALSE(dialog->IsTrackingMode());
    EXPECT_EQ(manager.GetProject(), host);
    EXPECT_TRUE(dialog->GetRibbon().m_pTabExport->IsVisible());
    EXPECT_FALSE(dialog->GetRibbon().m_pTabTracking->IsVisible());
    // Outside move-map mode the commands are ignored.
    context.TrackingRunning = true;
    dialog->m_MoveMaps.OnTrackingCommand(22347);
    EXPECT_TRUE(context.TrackingRunning.load());
    context.TrackingRunning = false;
}

// A run command shows the stop picture and caption while it runs and its own again after the
// run.
TEST_F(ProjectFilesTest, ARunningTrackingCommandShowsTheStopPicture) {
    ASSERT_TRUE(dialog->m_Files.OpenProjectFile(Write("host.vproj", 1)));
    project::ProjectRef map = manager.CreateProject(false);
    int complete = 1;
    project::ProjectLoadContext load;
    ASSERT_TRUE(map->OpenProject(Write("map.mproj", 1), &complete, load));
    dialog->m_MoveMaps.EditMoveMap(map.Get(), nullptr);
    ASSERT_TRUE(manager.IsMoveMapMode());
    // Returns the picture a command has now in the shared image list, or an empty string when it
    // has none. The lookup is repeated at each call because the run replaces the picture.
    const auto svgOf = [](UINT command) {
        const wk::Icon* icon = wk::ImageManager::Global().GetImage(command, 32);
        const auto* picture = icon ? icon->Get(wk::ImageNormal) : nullptr;
        return picture ? picture->svg : std::string();
    };
    const std::string own = svgOf(22347), stop = svgOf(22315);
    ASSERT_FALSE(stop.empty());
    ASSERT_NE(own, stop);
    // Asks for a command's state as the ribbon's update does and returns the result, so text and
    // enabled state can be read without drawing.
    const auto update = [&](UINT id) {
        wk::CmdUIState ui;
        ui.m_nID = id;
        ui.m_pControl = dialog->FindRibbonControl(id);
        ui.DoUpdate(dialog.get(), FALSE);
        return ui;
    };
    // The program's English texts.
    resources::ResourceStore store{""};
    base::CProgramStringSource strings{&store};
    base::CLanguageManager& language = base::CLanguageManager::Instance();
    base::IStringGetter* const savedSource = language.GetStringSource();
    // The string source belongs to the process and the new one lives on this test's stack, so the
    // former must be put back. Only EXPECT checks stand before that line, as a failing ASSERT
    // would skip it.
    language.SetStringSource(&strings);
    dialog->m_MoveMaps.OnTrackingCommand(22347);
    // The picture changes with the command itself, while the run is posted and starts at Pump.
    // That gap lets the test look at the running state.
    EXPECT_EQ(svgOf(22347), stop);
    // Its caption reads "Stop analysis" while it runs; only it and 22315 stay enabled.
    context.TrackingRunning = true; // as the run sets it when it begins
    const wk::CmdUIState running = update(22347);
    EXPECT_EQ(running.text, "Stop analysis");
    EXPECT_TRUE(running.enabled);
    EXPECT_TRUE(update(22315).enabled);
    EXPECT_FALSE(update(22313).enabled);
    EXPECT_FALSE(update(22348).enabled);
    // Cleared again so that the posted run starts from the idle state and sets the flag itself.
    context.TrackingRunning = false;
    harness.Pump(); // the run: no region to follow, it ends at once
    EXPECT_FALSE(context.TrackingRunning.load());
    EXPECT_EQ(svgOf(22347), own);
    const wk::CmdUIState after = update(22347);
    EXPECT_EQ(after.text, "Analyze forward") << "its own caption again";
    EXPECT_FALSE(update(22315).enabled) << "nothing to stop";
    EXPECT_TRUE(update(22313).enabled);
    language.SetStringSource(savedSource);
    // Ends the map editing, so the window is taken down outside tracking mode.
    harness.AnswerTask(wk::IDYES);
    dialog->m_MoveMaps.OnTrackingCommand(editor::kCmdCancelMapEditing);
}

} // namespace
} // namespace qc::ui
