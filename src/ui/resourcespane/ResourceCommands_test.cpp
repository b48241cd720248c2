// The resources pane's commands on the headless backend over a library of test kinds: names that
// may become files, writes that keep the old file on failure, export proposals, the folder export
// with its overwrite prompt, renaming through the title cell, the settings hosts with recording
// dialogs, removal, the Delete key and double clicks, and dropped folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "TestEnvironment.h"
#include "base/langstrings/LanguageManager.h"
#include "formats/lut/ResourceLUT.h"
#include "formats/multicam/ResourceMulticam.h"
#include "formats/proxy/ProxyFile.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceAnimation.h"
#include "model/library/ResourceMoveMap.h"
#include "model/library/ResourceVideo.h"
#include "model/project/Project.h"
#include "model/project/ProjectResourceLibrary.h"
#include "model/project/ProjectServices.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "model/project/SceneSettings.h"
#include "objects/video/AnimationObject.h"
#include "pixel/image/BufferedImage.h"
#include "platform/registry/Profile.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/headless/Harness.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"
#include "ui/resourcespane/ResourceCommands.h"
#include "ui/resourcespane/ResourceFileFilters.h"
#include "ui/resourcespane/ResourceListModel.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/taskmessage/TaskMessage.h"

namespace {

using namespace qc;
using namespace qc::ui;
namespace fs = std::filesystem;

// A progress window that only remembers its text and answers a set cancel state.
struct RecordingProgress : project::IProjectProgress {
    // Copied from RecordingMain's cancelProgress when the window is made, so an operation sees the
    // cancel at its first query and not somewhere in the middle.
    bool cancelled = false;
    void SetPos(int) override {}
    void SetRange(int) override {}
    void SetBase(int) override {}
    void SetStep(double) override {}
    bool IsCancelled() const override { return cancelled; }
};

// Takes the place of the program's main window in the editor context. Its overrides count the
// calls or hand back a value set beforehand, which lets a test see what a pane command asked of
// the main window without any real window opening.
struct RecordingMain : editor::IEditorWindow, editor::IContextMainWindow {
    int commandBars = 0;
    std::vector<std::string> progressTexts;
    bool cancelProgress = false;
    int mapsEdited = 0;
    void UpdateCommandBars() override { ++commandBars; }
    std::unique_ptr<project::IProjectProgress>
    MakeProgressWindow(const std::string& text) override {
        // The text is noted before the window is handed out, so a test can check which progress
        // windows were requested even when the operation stops at once.
        progressTexts.push_back(text);
        auto progress = std::make_unique<RecordingProgress>();
        progress->cancelled = cancelProgress;
        return progress;
    }
    void EditMoveMap(project::CProject*, CResourceMoveMap*) override { ++mapsEdited; }
    int sourcesCommands = 0;
    void RunSourcesPaneCommand() override { ++sourcesCommands; }
    // The map project "Create movement map" is handed (none: code 2).
    MoveMapProject mapProject;
    // Ignores its arguments and returns mapProject. A test chooses the result by filling in the
    // project and the code before it runs the command.
    MoveMapProject CreateMoveMapProject(CBaseObject*, CResourceVideo*) override {
        return mapProject;
    }
};

// Counts the timeline's rebuilds.
struct RecordingTimeline : editor::IEditorWindow, editor::IEditorTimeline {
    // Reports no selected layers and leaves the selection list alone, so the two counters are all
    // that a removal changes here.
    int tabs = 0, rebuilds = 0;
    void CollectSelection(std::vector<CBaseObject*>&, bool) override {}
    int GetSelectedLayers(std::vector<CLayerObject*>*) override { return 0; }
    void UpdateLevelTabs() override { ++tabs; }
    void RebuildTimeline() override { ++rebuilds; }
};

// Counts the library's change announcements the hosts make.
struct CountingSink : CResourceEventorUI {
    int changed = 0;
    void OnResourceChanged(CResourceLibrary*, CResourceObject*) override { ++changed; }
};

// Reads in binary so that line ends stay as written. A file that does not exist gives an empty
// string, which makes a missing output fail a comparison with its expected bytes.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the caller goes on. An existing file is truncated.
void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

bool HasButton(const wk::TaskDialog& t, INT_PTR id) {
    for (const auto& b : t.m_Buttons)
        if (b.id == id)
            return true;
    return false;
}

// Gives each test a current project with its own library, a pane that shows this library, and a
// scratch folder. Much of what SetUp installs is global to the process, so TearDown has to take it
// back in an order that leaves no pointer to a destroyed member.
class ResourceCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs side by side out of each other's folder. Removing the
        // folder first drops what an aborted run with the same id may have left.
        root = fs::path(::testing::TempDir()) / ("rescmd_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        // Both settings are global and some tests change them, so they are set again for each
        // test.
        settings::GetAppParams().ResourcePaneMode = 1;
        settings::GetAppParams().LayerNameEditOnClick = 0;
        // The questions of the pane, shown as task dialogs the harness answers.
        const fs::path loc = root / "Localizations";
        fs::create_directories(loc / "en");
        Write(loc / "en" / "Messages.ini", "[Messages]\n"
                                           "FileOverwritePrompt=Replace %s?\n"
                                           "RemoveResources=Remove them?\n"
                                           "RemoveAllSounds=Remove all sounds?\n"
                                           "ImportInSubFolders=Sub-folders of %s?\n"
                                           "AddGoPro=Add the telemetry of %s?\n"
                                           "[Errors]\n"
                                           "CreateProxy=No proxy for %s. Go on?\n"
                                           "CreateProxyLast=No proxy for %s.\n"
                                           "FileAccess=The video cannot be read.\n"
                                           "Memory=Out of memory.\n");
        // Later tests look for pieces of these texts in the shown messages, such as "cannot be
        // read" and "Out of memory". Changing a text above can therefore break a test far below.
        base::CLanguageManager::Instance().LoadLanguageFile((loc / "en" / "Messages.ini").string(),
                                                            true);
        InstallTaskMessagePresenter();
        ASSERT_TRUE(host.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 1200, 800}, nullptr, 0));
        // The main window and the manager are in place before the project is created and the pane
        // is built, so neither is set up against a context that lacks them.
        editor::GetEditorContext().MainWindow = &main;
        project::SetProjectsManager(&manager);
        project::InstallProjectResourceLibrary();
        project = manager.CreateProject(false);
        // The pane shows the current project's library, as in the program.
        library = project->GetResourceLibrary()->GetResourceStore()->shared_from_this();
        manager.AddProject(project.Get());
        manager.SetCurrentProject(project.Get());
        pane = std::make_unique<CResourcesPane>();
        ASSERT_TRUE(pane->CreatePane(&host));
        pane->MoveWindow(RECT{0, 0, 1100, 700});
        pane->SetLibrary(library.get());
        // Drops queued answers last, so that a test starts with an empty queue and an answer left
        // over from earlier cannot be taken by its first dialog.
        wk::ModalAnswers::Get().Clear();
    }
    void TearDown() override {
        // Done comes before the pane is destroyed, and the pane goes before the projects are
        // closed, because it shows the library of the current project.
        pane->Done();
        pane.reset();
        // The runners are lambdas that capture locals of the test by reference. Left in place,
        // they would refer to variables that no longer exist.
        GetResourceDialogRunners() = {};
        wk::ModalAnswers::Get().Clear();
        editor::GetEditorContext().MainWindow = nullptr;
        // The projects are closed while the manager is still installed, and only then is the
        // global pointer cleared.
        manager.CloseAllProjects();
        project::SetProjectsManager(nullptr);
        project::GetProjectServices().createLibrary = {};
        fs::remove_all(root);
    }
    // Makes a resource of a test kind from a real file and inserts it. The counter goes into both
    // the file name and the hash, so two resources of the same name stay apart: a first Add of
    // "v.mp4" writes src_1_v.mp4 and gets the hash "v.mp41".
    ResourceObjectRef Add(int kind, const std::string& name, const std::string& bytes = "data") {
        const fs::path source = root / ("src_" + std::to_string(++files) + "_" + name);
        Write(source, bytes);
        auto r = ResourceObjectRef::Adopt(new libtest::CTestKind(library, kind));
        EXPECT_TRUE(r->LoadFromFile(source.string()));
        // Set after the load so that the resource carries the plain name and not that of the
        // numbered source file.
        r->m_strFileName = name;
        r->m_strMD5 = name + std::to_string(files);
        library->InsertResource(r);
        return r;
    }
    // An empty list clears the selection. The order of the list matters to commands that work on
    // the first selected resource.
    void Select(std::initializer_list<ResourceObjectRef> resources) {
        pane->SelectResources(std::vector<ResourceObjectRef>(resources));
    }

    // Declared first and so destroyed last: the harness outlives the host window and the pane that
    // are created under it.
    wk::test::Harness h;
    wk::Wnd host;
    RecordingMain main;
    libtest::TestKinds kinds;
    project::CProjectsManager manager;
    project::ProjectRef project;
    // A placeholder until SetUp replaces it with the library of the created project.
    std::shared_ptr<CResourceLibrary> library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    std::unique_ptr<CResourcesPane> pane;
    fs::path root;
    int files = 0;
};

// Checks the rule for a title together with the extension it will get. The length limit covers
// both: 251 characters and ".mp4" make 255 and pass, while 252 make 256 and fail. Device names are
// refused in either case and with an extension, but COM0 is accepted.
TEST(ResourceFileNames, PlainTitlesOnlyAndNothingCreated) {
    struct Case {
        std::string title;
        bool plain;
    };
    const std::vector<Case> cases = {{"clip", true},
                                     {"Ünïcödé 1", true},
                                     {"a/b", false},
                                     {"a\\b", false},
                                     {".", false},
                                     {"..", false},
                                     {"", false},
                                     {std::string("tab\there"), false},
                                     {std::string("nl\nx"), false},
                                     {"what?", false},
                                     {"a:b", false},
                                     {"CON", false},
                                     {"lpt1.txt", false},
                                     {"COM0", true},
                                     {std::string(251, 'x'), true},
                                     {std::string(252, 'x'), false},
                                     {std::string(300, 'x'), false}};
    // The failure text is cut to 20 characters so that the titles of 300 characters do not flood
    // the log.
    for (const Case& c : cases)
        EXPECT_EQ(IsUsableFileTitle(c.title, ".mp4"), c.plain) << c.title.substr(0, 20);
}

// Covers both outcomes of the writer. The first writer leaves half a file and reports failure, so
// the target must keep its old bytes; the second succeeds and its bytes take the target's place.
TEST(ResourceFileNames, AFailedWriteKeepsTheTargetAndLeavesNoTemporaryFile) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("rescmd_w_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "kept.mp4";
    Write(target, "the user's file");
    EXPECT_FALSE(WriteFileReplacing(target.string(), [](const std::string& temporary) {
        Write(temporary, "half");
        return false;
    }));
    EXPECT_EQ(Read(target), "the user's file");
    EXPECT_TRUE(WriteFileReplacing(target.string(), [](const std::string& temporary) {
        Write(temporary, "new");
        return true;
    }));
    EXPECT_EQ(Read(target), "new");
    // One entry means that only the target is left: the temporary file of the failed write was
    // removed and that of the good write was renamed.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1);
    // A folder that went away between the picker and the write.
    EXPECT_FALSE(WriteFileReplacing((dir / "gone" / "x.mp4").string(),
                                    [](const std::string&) { return true; }));
    fs::remove_all(dir);
}

// The extension pattern goes into the filter twice, once in the label and once as the pattern
// itself. A resource without an extension proposes a bare "*" unless the caller gives a fallback,
// which then completes the name as well: "grade" becomes "grade.cube".
TEST_F(ResourceCommandsTest, ExportProposalsFillThePatternTwice) {
    auto voice = Add(kResourceAudio, "voice.wav");
    ExportProposal p = MakeExportProposal(*voice, "Sound files (%s)|%s|All Files (*.*)|*.*||");
    EXPECT_EQ(p.name, "voice.wav");
    EXPECT_EQ(p.filter, "Sound files (*.wav)|*.wav|All Files (*.*)|*.*||");
    auto bare = Add(kResourceLUT, "grade");
    EXPECT_EQ(MakeExportProposal(*bare, "%s|%s").pattern, "*");
    EXPECT_EQ(MakeExportProposal(*bare, "%s|%s", ".cube").filter, "*.cube|*.cube");
    EXPECT_EQ(MakeExportProposal(*bare, "%s|%s", ".cube").name, "grade.cube");

    // The save dialog's answer gets a copy; a cancelled dialog writes nothing.
    const fs::path out = root / "voice_out.wav";
    // The queue answers the next file dialog with this path. The empty answer queued further down
    // means that the user cancelled.
    wk::ModalAnswers::Get().QueueFileAnswer({{out.string()}});
    EXPECT_TRUE(ExportResourceAudio(voice));
    EXPECT_EQ(Read(out), "data");
    wk::ModalAnswers::Get().QueueFileAnswer({});
    EXPECT_FALSE(ExportResourceAudio(voice));
    // The LUT and telemetry exports refuse other kinds without a dialog.
    EXPECT_FALSE(ExportResourceLUT(voice));
    EXPECT_FALSE(ExportResourceTelemetry(voice));
}

// Exports three files into a folder that already holds the first two. The third has no old file,
// so it is written without a question in each case, even after the answer that skips the existing
// ones.
TEST_F(ResourceCommandsTest, FolderExportAnswersYesToAllSkipAllAndNo) {
    struct Case {
        INT_PTR first;
        int prompts;
        bool firstReplaced, secondReplaced;
    };
    // Id 20112 replaces both old files after one prompt and 20114 keeps both after one prompt. No
    // holds for the first file alone, so a second prompt follows, and it is answered with Yes.
    for (const Case& c : {Case{20112, 1, true, true}, Case{20114, 1, false, false},
                          Case{wk::IDNO, 2, false, true}}) {
        const fs::path out = root / ("out" + std::to_string(c.first));
        fs::create_directories(out);
        std::vector<ResourceObjectRef> rs = {Add(kResourceVideo, "one.mp4", "new1"),
                                             Add(kResourceVideo, "two.mp4", "new2"),
                                             Add(kResourceVideo, "three.mp4", "new3")};
        Write(out / "one.mp4", "old1");
        Write(out / "two.mp4", "old2");
        int prompts = 0;
        // One answer per expected prompt (a further prompt would go unanswered and end it).
        for (int i = 0; i < c.prompts; ++i)
            h.AnswerTask([&](wk::TaskDialog& t) -> INT_PTR {
                EXPECT_TRUE(HasButton(t, 20112) && HasButton(t, 20114));
                // The first prompt gets the answer of the case and any later one gets Yes, which
                // is why two.mp4 is replaced in the No case.
                return ++prompts == 1 ? c.first : wk::IDYES;
            });
        pane->ExportResourcesTo(rs, out.string() + "/");
        EXPECT_EQ(prompts, c.prompts) << c.first;
        EXPECT_EQ(Read(out / "one.mp4"), c.firstReplaced ? "new1" : "old1") << c.first;
        EXPECT_EQ(Read(out / "two.mp4"), c.secondReplaced ? "new2" : "old2") << c.first;
        EXPECT_EQ(Read(out / "three.mp4"), "new3") << c.first;
    }
    // A name from a project file with a separator is refused, not written outside the folder.
    auto evil = Add(kResourceVideo, "x.mp4");
    // Seen from outevil this name leads to root / escape.mp4, which is the path checked below.
    evil->m_strFileName = "../escape.mp4";
    const fs::path out = root / "outevil";
    fs::create_directories(out);
    pane->ExportResourcesTo({evil}, out.string() + "/");
    EXPECT_FALSE(fs::exists(root / "escape.mp4"));
}

// The title is trimmed and the old extension is put back, so " clip2 " gives "clip2.mp4". A
// refused title must leave the stored name exactly as it was, which is checked after each bad one.
TEST_F(ResourceCommandsTest, TitleRenameKeepsTheExtensionAndRefusesUnusableNames) {
    auto clip = Add(kResourceVideo, "clip.mp4");
    const fs::path temp = root / "temp";
    fs::create_directories(temp);
    // Points the temporary folder at an empty directory, so that a probe file made to try out a
    // name would be found there.
    settings::GetAppParams().TempPath = temp.string() + "/";
    EXPECT_TRUE(pane->RenameResource(clip, " clip2 "));
    EXPECT_EQ(clip->m_strFileName, "clip2.mp4");
    EXPECT_TRUE(library->GetModifiedFlag());
    for (const std::string& bad :
         std::vector<std::string>{"a/b", "..", "", "x\x01y", std::string(300, 'n')}) {
        EXPECT_FALSE(pane->RenameResource(clip, bad));
        EXPECT_EQ(clip->m_strFileName, "clip2.mp4");
    }
    EXPECT_TRUE(fs::is_empty(temp)); // no probe file was made there
    // The folder is removed with root at the end of the test, so the setting must not go on naming
    // it.
    settings::GetAppParams().TempPath.clear();
}

// Runs the settings host with a dialog double whose outcome the test chooses. The runner captures
// next by reference and returns a copy, so assigning next between the runs is enough to change
// what the dialog reports.
TEST_F(ResourceCommandsTest, SettingsHostsApplyTheDialogsFlags) {
    auto video = Add(kResourceVideo, "v.mp4");
    auto other = Add(kResourceVideo, "w.mp4");
    CountingSink sink;
    // Takes the library's one event receiver away from the pane, so that the counter sees the
    // announcements. The pane's proxy is put back at the end of the test.
    library->SetEventor(&sink);
    ResourceDialogOutcome next;
    std::vector<std::string> opened;
    GetResourceDialogRunners().video = [&](const ResourceObjectRef& r) {
        opened.push_back(r->m_strFileName);
        return next;
    };
    // OK without flags: the row refreshes only.
    library->SetModifiedFlag(false);
    // No flag is set, so a single row refresh is all that may happen: one announcement, an
    // unmarked library and no refresh of the command bars.
    next = {wk::IDOK, false, false, video};
    EXPECT_EQ(ShowResourceSettingsDlg(&editor::GetEditorContext(), video), wk::IDOK);
    EXPECT_EQ(sink.changed, 1);
    EXPECT_FALSE(library->GetModifiedFlag());
    EXPECT_EQ(main.commandBars, 0);
    // Modified: the library is marked and the bars refresh.
    next = {wk::IDOK, true, false, video};
    ShowResourceSettingsDlg(&editor::GetEditorContext(), video);
    EXPECT_TRUE(library->GetModifiedFlag());
    EXPECT_EQ(main.commandBars, 1);
    // Cancel applies nothing.
    sink.changed = 0;
    // Both flags are set on purpose. With a cancelled result the host must ignore them, and must
    // not put the other resource in place either.
    next = {wk::IDCANCEL, true, true, other};
    EXPECT_EQ(ShowResourceSettingsDlg(&editor::GetEditorContext(), video), wk::IDCANCEL);
    EXPECT_EQ(sink.changed, 0);
    // Three selected rows: the first only.
    opened.clear();
    // The resource selected first is the one whose dialog opens, although it was inserted into the
    // library second.
    Select({other, video});
    next = {wk::IDOK, false, false, other};
    pane->OnPaneCommand(ID_RES_SETTINGS_VIDEO);
    EXPECT_EQ(opened, (std::vector<std::string>{"w.mp4"}));
    // A one-dimensional LUT opens no dialog.
    Write(root / "curve.cube", "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
    auto lut = ResourceObjectRef::Adopt(new formats::CResourceLUT(library));
    // Uses the real LUT class and a real file, because the host decides by the type that the
    // loaded data has. If the file does not load as expected, the test fails in the else branch
    // and does not pass unnoticed.
    if (lut->LoadFromFile((root / "curve.cube").string()) &&
        static_cast<formats::CResourceLUT*>(lut.Get())->GetLUTType() == 1) {
        int lutDialogs = 0;
        GetResourceDialogRunners().lut = [&](const ResourceObjectRef&) {
            ++lutDialogs;
            return ResourceDialogOutcome{wk::IDOK};
        };
        EXPECT_EQ(ShowLUTSettings(lut), 0);
        EXPECT_EQ(lutDialogs, 0);
    } else {
        ADD_FAILURE() << "the 1-D cube file did not load as a 1-D LUT";
    }
    // Without a project nothing opens.
    manager.SetCurrentProject(nullptr);
    // The dialog runner is still installed here, so the result of 0 comes from the missing project
    // and not from a missing dialog.
    EXPECT_EQ(ShowResourceSettingsDlg(&editor::GetEditorContext(), video), 0);
    // The counter is a local and is destroyed at the end of this test, while the library lives on
    // into TearDown.
    library->SetEventor(&pane->GetProxy());
}

// Sends the list's notifications to the pane by hand. SendMessage returns after the pane has
// handled them, so the effects can be checked on the next line.
TEST_F(ResourceCommandsTest, DoubleClickAndDeleteKey) {
    auto a = Add(kResourceVideo, "a.mp4");
    auto b = Add(kResourceVideo, "b.mp4");
    int opened = 0;
    GetResourceDialogRunners().video = [&](const ResourceObjectRef&) {
        ++opened;
        return ResourceDialogOutcome{wk::IDCANCEL};
    };
    Select({a});
    // The notification carries the row and the column, so the row that shows this resource has to
    // be looked up first. Without a row the rest would check nothing, hence the assertion.
    wk::ReportRow* row = FindResourceRow(pane->GetList(), a.Get());
    ASSERT_NE(row, nullptr);
    wk::NMReportRecordItem nm;
    nm.hdr.code = wk::NM_DBLCLK;
    nm.pRow = row;
    nm.pColumn = pane->GetColumns()[kColumnTitle];
    // On the title with edit-on-click off: the in-place edit, no dialog.
    nm.hdr.hwndFrom = pane->GetList()->m_hWnd;
    nm.hdr.idFrom = kResourcesListId;
    pane->SendMessage(wk::WM_NOTIFY, kResourcesListId, LPARAM(&nm));
    EXPECT_EQ(opened, 0);
    // The same message now opens the dialog, as only the setting has changed. The dialog double
    // counts and cancels, which leaves the resource as it is.
    settings::GetAppParams().LayerNameEditOnClick = 1;
    pane->SendMessage(wk::WM_NOTIFY, kResourcesListId, LPARAM(&nm));
    EXPECT_EQ(opened, 1);
    settings::GetAppParams().LayerNameEditOnClick = 0;

    // The Delete key asks; No keeps the resource, Yes removes it.
    wk::NMReportKey key;
    key.hdr.code = wk::RVN_KEYDOWN;
    key.hdr.hwndFrom = pane->GetList()->m_hWnd;
    key.hdr.idFrom = kResourcesListId;
    // 46 is the virtual key code of Delete.
    key.nVKey = 46;
    // The answer is queued before the key is sent, because the question is shown and answered
    // inside SendMessage.
    h.AnswerTask(INT_PTR(wk::IDNO));
    const size_t before = h.ShownTasks().size();
    pane->SendMessage(wk::WM_NOTIFY, kResourcesListId, LPARAM(&key));
    EXPECT_EQ(h.ShownTasks().size(), before + 1);
    EXPECT_EQ(library->GetResourceCount(kResourceVideo), 2u);
    h.AnswerTask(INT_PTR(wk::IDYES));
    pane->SendMessage(wk::WM_NOTIFY, kResourcesListId, LPARAM(&key));
    EXPECT_EQ(library->GetResourceCount(kResourceVideo), 1u);
    EXPECT_TRUE(library->ContainsResource(b));
    // The delete button removes without asking.
    Select({b});
    // Counted again at this point, since the two questions above are already in the list of shown
    // tasks.
    const size_t asked = h.ShownTasks().size();
    pane->SendMessage(wk::WM_COMMAND, kResourcesDelete, 0);
    EXPECT_EQ(h.ShownTasks().size(), asked);
    EXPECT_EQ(library->GetResourceCount(kResourceVideo), 0u);
}

// A video of a size and length (no media file behind it).
class CSizedVideo : public CResourceVideo {
public:
    // The digit is repeated to a hash of 32 characters, so videos made with different digits are
    // different resources. The cached path names a folder that is not expected to exist, and the
    // size and duration are set directly because no file is read.
    CSizedVideo(const std::shared_ptr<CResourceLibrary>& library, const std::string& name,
                char digit)
        : CResourceVideo(library) {
        m_nImageSizeCX = 640;
        m_nImageSizeCY = 360;
        m_dSrcDuration = 2000;
        m_strMD5 = std::string(32, digit);
        m_strFileName = name;
        m_strCachedFile = "/media/" + name;
    }
};

// The encoder's process: writes its output and ends with the next exit code of the list.
class CListedRunner : public formats::IProxyHelperRunner {
public:
    // Indexed by the order in which the processes were started. A process beyond the end of the
    // list ends with 0, so an empty list means that each encoding succeeds.
    std::vector<int> exitCodes;
    int starts = 0;
    pid_t Start(const std::string&, const std::vector<std::string>& arguments,
                const std::string&) override {
        // The output path is the argument just before "-y". Writing to it makes the file that a
        // real encoder would leave, whatever exit code follows.
        for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
            if (arguments[i + 1] == "-y")
                std::ofstream(arguments[i]) << "encoded";
        // Process numbers start at 100 and Poll subtracts that again: the second process is 101
        // and ends with exitCodes[1].
        return pid_t(100 + starts++);
    }
    std::optional<int> Poll(pid_t process) override {
        const std::size_t i = std::size_t(process - 100);
        return i < exitCodes.size() ? exitCodes[i] : 0;
    }
    void Kill(pid_t) override {}
};

// The two videos differ in one bit of the content flags besides name and hash, so that bit alone
// decides whether the import is enabled and whether the question is asked.
TEST_F(ResourceCommandsTest, VideosWithCameraTelemetryAreOfferedAndEnableTheImport) {
    struct CCameraVideo : CSizedVideo {
        CCameraVideo(const std::shared_ptr<CResourceLibrary>& library)
            : CSizedVideo(library, "GX01.mp4", '1') {
            m_MediaInfoHolder.Info.ContentFlags |= 1u;
        }
    };
    auto camera = ResourceObjectRef::Adopt(new CCameraVideo(library));
    auto plain = ResourceObjectRef::Adopt(new CSizedVideo(library, "plain.mp4", '2'));
    library->InsertResource(camera);
    library->InsertResource(plain);
    EXPECT_TRUE(CarriesCameraTelemetry(*camera));
    EXPECT_FALSE(CarriesCameraTelemetry(*plain));
    Select({plain});
    EXPECT_EQ(pane->CommandEnabled(ID_RES_IMPORT_GOPRO), false);
    Select({camera});
    EXPECT_EQ(pane->CommandEnabled(ID_RES_IMPORT_GOPRO), true);
    // One question, for the camera's clip only; No adds nothing.
    const size_t shown = h.ShownTasks().size();
    // One answer is queued for two videos. The count of shown tasks then proves that the plain one
    // was passed over.
    h.AnswerTask(INT_PTR(wk::IDNO));
    pane->OfferGoProTelemetry({plain, camera});
    EXPECT_EQ(h.ShownTasks().size(), shown + 1);
    EXPECT_EQ(library->GetResourceCount(kResourceTelemetry), 0u);
}

// Encodes three videos with a scripted encoder and looks at the one message that a failure shows.
// If more videos follow, the message asks whether to go on; if the last one failed, there is
// nothing to go on with and it offers OK alone.
TEST_F(ResourceCommandsTest, ProxyFailuresAskToGoOnOrJustTell) {
    const fs::path helper = root / "helper";
    Write(helper, "#!/bin/sh\n");
    // The helper file is given execute permission for its owner, although the scripted runner
    // takes the place of starting it.
    fs::permissions(helper, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    CListedRunner runner;
    // The services refer to the local runner, so they are taken out again before the test ends.
    // The short timeout keeps the runs quick.
    formats::SetProgramProxyServices([&] {
        formats::ProxyServices services;
        services.helperPath = helper.string();
        services.runner = &runner;
        services.acceptTimeout = std::chrono::milliseconds(20);
        return services;
    });
    settings::GetAppParams().ProxyHWAccelType = 0;
    std::vector<ResourceObjectRef> videos;
    char digit = 'a';
    for (const char* name : {"one.mp4", "two.mp4", "three.mp4"}) {
        videos.push_back(ResourceObjectRef::Adopt(new CSizedVideo(library, name, digit++)));
        library->InsertResource(videos.back());
    }
    struct Case {
        std::vector<int> exitCodes;
        INT_PTR answer;
        int starts, made;
        DWORD buttons; // of the one message shown
    };
    // With the codes 0, 1, 0 the second video fails. No stops there with two starts and one proxy
    // made; Yes goes on to three starts and two proxies. With 0, 0, 1 the last one fails after two
    // proxies, and there is just OK to press.
    for (const Case& c : {Case{{0, 1, 0}, wk::IDNO, 2, 1, wk::TDCBF_YES_BUTTON},
                          Case{{0, 1, 0}, wk::IDYES, 3, 2, wk::TDCBF_YES_BUTTON},
                          Case{{0, 0, 1}, wk::IDOK, 3, 2, wk::TDCBF_OK_BUTTON}}) {
        // Assigned in place and not replaced by another object, because the services hold a
        // pointer to this runner.
        runner = CListedRunner{};
        runner.exitCodes = c.exitCodes;
        // Clears the links that the previous case made, so that each case starts with videos that
        // have no proxy.
        for (const auto& v : videos)
            static_cast<CResourceVideo*>(v.Get())->SetProxyLink("", "");
        const size_t shown = h.ShownTasks().size();
        h.AnswerTask(c.answer);
        const int made =
            pane->MakeProxies(videos, (root / ("proxies" + std::to_string(c.answer))).string());
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(runner.starts, c.starts);
        ASSERT_EQ(h.ShownTasks().size(), shown + 1);
        bool yes = false;
        for (const auto& b : h.ShownTasks().back().buttons)
            yes |= b.id == wk::IDYES;
        EXPECT_EQ(yes, c.buttons == wk::TDCBF_YES_BUTTON) << c.answer;
        // The first video succeeds in each case, so its link must be there whatever happened to
        // the later ones.
        EXPECT_FALSE(static_cast<CResourceVideo*>(videos[0].Get())->GetProxyFile().empty());
    }
    formats::SetProgramProxyServices({});
    settings::GetAppParams().ProxyHWAccelType = 256;
}

// The two existing clips make the proposed name "Multicam 3". The clip exists while its dialog is
// open, but it enters the library only after OK, so cancelling leaves the count at two.
TEST_F(ResourceCommandsTest, MulticamClipOfTwoVideosIsNamedAndAddedOnlyOnOK) {
    Add(kResourceMulticam, "Multicam 1");
    Add(kResourceMulticam, "Multicam 2");
    auto v1 = ResourceObjectRef::Adopt(new CSizedVideo(library, "c1.mp4", 'e'));
    auto v2 = ResourceObjectRef::Adopt(new CSizedVideo(library, "c2.mp4", 'f'));
    library->InsertResource(v1);
    library->InsertResource(v2);
    std::vector<std::string> names;
    INT_PTR result = wk::IDCANCEL;
    // Reads result by reference, which lets the same runner cancel the first time and accept the
    // second time.
    GetResourceDialogRunners().multicam = [&](const ResourceObjectRef& clip) {
        names.push_back(clip->m_strFileName);
        return ResourceDialogOutcome{result, true, false, clip};
    };
    Select({v1, v2});
    pane->OnPaneCommand(ID_RES_CREATE_MULTICAM);
    EXPECT_EQ(names, (std::vector<std::string>{"Multicam 3"}));
    EXPECT_EQ(library->GetResourceCount(kResourceMulticam), 2u); // cancelled: not added
    result = wk::IDOK;
    Select({v1, v2});
    pane->OnPaneCommand(ID_RES_CREATE_MULTICAM);
    EXPECT_EQ(library->GetResourceCount(kResourceMulticam), 3u);
    // A dialog that hands back an emptied clip adds nothing.
    GetResourceDialogRunners().multicam = [&](const ResourceObjectRef&) {
        // A newly made clip has no videos in it, so it is dropped although the dialog ended with
        // OK and set both flags.
        return ResourceDialogOutcome{
            wk::IDOK, true, true,
            ResourceObjectRef::Adopt(new formats::CResourceMulticam(library))};
    };
    Select({v1, v2});
    pane->OnPaneCommand(ID_RES_CREATE_MULTICAM);
    EXPECT_EQ(library->GetResourceCount(kResourceMulticam), 3u);
}

// Both limits are strict. At a rate of 25 the duration may differ by less than 15000 / 25 = 600:
// 2599 against 2000 passes and 2600 does not. At 29.97 the limit is about 500.5, so a difference
// of 500 passes. Rates of zero are refused although the two sides are equal.
TEST(ProxyRelink, RateAndDurationLimits) {
    struct Case {
        double rate, duration, proxyRate, proxyDuration;
        bool accepted;
    };
    for (const Case& c : {Case{25, 2000, 25, 2000, true}, Case{25, 2000, 25.009, 2000, true},
                          Case{25, 2000, 25.01, 2000, false}, Case{25, 2000, 24.99, 2000, false},
                          Case{25, 2000, 25, 2599, true}, // 15000 / 25 = 600 ms
                          Case{25, 2000, 25, 2600, false}, Case{25, 2000, 25, 1400, false},
                          Case{29.97, 10000, 29.97, 10500, true}, Case{0, 0, 0, 0, false}})
        EXPECT_EQ(ProxyMatchesSource(c.rate, c.duration, c.proxyRate, c.proxyDuration), c.accepted)
            << c.rate << " " << c.proxyRate << " " << c.proxyDuration;
}

// Choosing the linked file again is a silent no-op, while a file that cannot be read as a video
// shows one message. In both cases the old link must survive, which the last line checks.
TEST_F(ResourceCommandsTest, RelinkRefusesTheSameFileAndFilesThatAreNotVideos) {
    auto video = ResourceObjectRef::Adopt(new CSizedVideo(library, "v.mp4", 'd'));
    library->InsertResource(video);
    auto* v = static_cast<CResourceVideo*>(video.Get());
    v->SetProxyLink((root / "old.mov").string(), "");
    const size_t shown = h.ShownTasks().size();
    EXPECT_FALSE(pane->RelinkProxy(video, (root / "old.mov").string()));
    EXPECT_EQ(h.ShownTasks().size(), shown); // the same file: nothing at all
    Write(root / "text.mov", "not a video");
    h.AnswerTask(INT_PTR(wk::IDOK));
    EXPECT_FALSE(pane->RelinkProxy(video, (root / "text.mov").string()));
    EXPECT_EQ(h.ShownTasks().size(), shown + 1);
    EXPECT_EQ(v->GetProxyFile(), (root / "old.mov").string());
}

// The list asks twice, once before the drop and once for the drop itself, and the return values
// carry the answer. Text gets 0 and then -1, a file list gets 1 both times, and just the accepted
// drop adds a resource.
TEST_F(ResourceCommandsTest, DropsTakeFilesOnlyAndNotThePanesOwnDrag) {
    Write(root / "dropped.mp4", "D");
    wk::DataObject files;
    files.SetBytes(wk::CF_HDROP, wk::BuildDropFiles({(root / "dropped.mp4").string()}));
    wk::DataObject text;
    text.SetBytes(wk::CF_TEXT, "hello");
    wk::NMReportDragDrop nm;
    nm.hdr.hwndFrom = pane->GetList()->m_hWnd;
    nm.hdr.idFrom = kResourcesListId;
    // Reuses one notification for the four messages and changes only the code and the data, so the
    // sender fields stay the same.
    auto send = [&](UINT code, wk::DataObject* data) {
        nm.hdr.code = code;
        nm.pDataObject = data;
        return pane->SendMessage(wk::WM_NOTIFY, kResourcesListId, LPARAM(&nm));
    };
    EXPECT_EQ(send(wk::RVN_BEFOREDROP, &text), 0);
    EXPECT_EQ(send(wk::RVN_DROP, &text), -1);
    EXPECT_EQ(send(wk::RVN_BEFOREDROP, &files), 1);
    EXPECT_EQ(send(wk::RVN_DROP, &files), 1);
    EXPECT_EQ(library->GetResourceCount(kResourceVideo), 1u);
}

// CommandEnabled returns an optional. Comparing it with true or false therefore also fails for an
// id the pane does not know, and the unknown id 12345 is checked to have no value at all.
TEST_F(ResourceCommandsTest, CommandStatesFollowTheSelectionAndTheLibrary) {
    auto video = Add(kResourceVideo, "v.mp4");
    auto lut = Add(kResourceLUT, "g.cube");
    EXPECT_EQ(pane->CommandEnabled(ID_ADD_IMAGES), true);
    EXPECT_EQ(pane->CommandEnabled(35012), false); // no image to delete
    EXPECT_EQ(pane->CommandEnabled(35022), true);  // videos there
    EXPECT_EQ(pane->CommandEnabled(35024), false); // per-kind settings always off
    EXPECT_EQ(pane->CommandEnabled(ID_RES_DELETE), false);
    EXPECT_EQ(pane->CommandEnabled(ID_RES_DELETE_ALL), true);
    EXPECT_FALSE(pane->CommandEnabled(12345).has_value());
    Select({lut});
    EXPECT_EQ(pane->CommandEnabled(ID_RES_CLONE), true);
    EXPECT_EQ(pane->CommandEnabled(ID_RES_MAKE_PROXY), false);
    Select({video});
    EXPECT_EQ(pane->CommandEnabled(ID_RES_CLONE), false);
    EXPECT_EQ(pane->CommandEnabled(ID_RES_MAKE_PROXY), true);
    EXPECT_EQ(pane->CommandEnabled(ID_RES_RELINK_PROXY), true);
    // One selected video is not enough for a multicam clip, which needs two.
    EXPECT_EQ(pane->CommandEnabled(ID_RES_CREATE_MULTICAM), false);
    EXPECT_EQ(pane->CommandEnabled(ID_RES_SETTINGS), true);
    EXPECT_EQ(pane->CommandEnabled(ID_RES_CREATE_MOVEMAP), true);
    // A password keeps the exports and proxies off; no project turns everything off.
    project->SetPassword("secret");
    EXPECT_EQ(pane->CommandEnabled(ID_RES_EXPORT), false);
    EXPECT_EQ(pane->CommandEnabled(ID_RES_MAKE_PROXY), false);
    project->SetPassword("");
    // Done last, because the current project is what the other states depend on.
    manager.SetCurrentProject(nullptr);
    EXPECT_EQ(pane->CommandEnabled(ID_ADD_IMAGES), false);
}

// The button is off for an empty selection and for telemetry here, so both sides of the rule are
// seen with the same button. The delete button needs a selection too.
TEST_F(ResourceCommandsTest, SettingsButtonFollowsTheSelection) {
    auto video = Add(kResourceVideo, "v.mp4");
    auto gpx = Add(kResourceTelemetry, "t.gpx");
    wk::Wnd* settingsButton = pane->GetDlgItem(kResourcesSettings);
    ASSERT_NE(settingsButton, nullptr);
    Select({video});
    EXPECT_TRUE(settingsButton->IsWindowEnabled());
    Select({gpx});
    EXPECT_FALSE(settingsButton->IsWindowEnabled());
    Select({});
    EXPECT_FALSE(settingsButton->IsWindowEnabled());
    EXPECT_FALSE(pane->GetDlgItem(kResourcesDelete)->IsWindowEnabled());
}

// Runs several commands through OnPaneCommand, as a menu would. The general clone command and the
// one for LUTs each add an entry, so one LUT becomes three, while the sound's count stays at one.
TEST_F(ResourceCommandsTest, CommandsCloneCreateAndShowInFolder) {
    auto lut = Add(kResourceLUT, "grade.cube");
    auto sound = Add(kResourceAudio, "s.wav");
    // A LUT's clone is always a new entry; a sound is not cloned.
    Select({lut});
    pane->OnPaneCommand(ID_RES_CLONE);
    pane->OnPaneCommand(ID_RES_CLONE_LUT);
    EXPECT_EQ(library->GetResourceCount(kResourceLUT), 3u);
    Select({sound});
    pane->OnPaneCommand(ID_RES_CLONE);
    EXPECT_EQ(library->GetResourceCount(kResourceAudio), 1u);
    // A multicam clip needs two videos; the dialog double decides, and an emptied clip is not
    // added.
    int dialogs = 0;
    GetResourceDialogRunners().multicam = [&](const ResourceObjectRef& r) {
        ++dialogs;
        return ResourceDialogOutcome{wk::IDOK, false, false, r};
    };
    auto image = Add(kResourceImage, "i.png");
    // Two resources are selected but neither is a video, so the count of the selection alone must
    // not open the dialog.
    Select({sound, image});
    pane->OnPaneCommand(ID_RES_CREATE_MULTICAM);
    EXPECT_EQ(dialogs, 0);
    // The default name ends in the number of existing clips plus one, here 2 + 1.
    EXPECT_EQ(MulticamDefaultName(2).back(), '3');
    // GoPro import without videos does nothing and asks nothing.
    const size_t asked = h.ShownTasks().size();
    pane->OnPaneCommand(ID_RES_IMPORT_GOPRO);
    EXPECT_EQ(h.ShownTasks().size(), asked);
    // "Add map" from a file that opens no project: one error message, nothing added.
    Write(root / "junk.mproj", "not a project");
    // Two queues are used here: the first answers the file dialog with the junk file and the
    // second closes the error message that follows.
    wk::ModalAnswers::Get().QueueFileAnswer({{(root / "junk.mproj").string()}});
    h.AnswerTask(INT_PTR(wk::IDOK));
    const size_t shown = h.ShownTasks().size();
    pane->OnPaneCommand(ID_RES_ADD_MAP);
    EXPECT_EQ(h.ShownTasks().size(), shown + 1);
    EXPECT_EQ(library->GetResourceCount(kResourceMoveMap), 0u);
    // Show in folder with missing files opens nothing (and does not fail).
    sound->m_strCachedFile = (root / "missing.wav").string();
    Select({sound});
    pane->OnPaneCommand(ID_RES_SHOW_IN_FOLDER);
}

// Edit map opens the map's project under a progress window; a file that opens no project is an
// unknown format, a cancelled opening says so, and neither edits the map.
TEST_F(ResourceCommandsTest, EditMapOpensUnderAProgressWindowAndTellsWhyItStopped) {
    // These texts are looked up by number and are not part of the file that SetUp loads, so they
    // are set here to be recognised in the messages.
    auto& texts = base::CLanguageManager::Instance();
    texts.SetStringById(24020, "File format is not recognized and can't be opened.");
    texts.SetStringById(24021, "Operation has been cancelled.");
    Write(root / "junk.mproj", "not a project");
    auto map = ResourceObjectRef::Adopt(new CResourceMoveMap(library));
    map->m_strFileName = "junk.movemap";
    // The cached file is what the command opens as a project, so pointing it at junk is enough to
    // make the opening fail.
    map->m_strCachedFile = (root / "junk.mproj").string();
    library->InsertResource(map);
    // The same junk file gives two different messages. Without a cancel the format is reported,
    // and with one the cancel is reported instead of the format.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        main.cancelProgress = cancel;
        main.progressTexts.clear();
        Select({map});
        h.AnswerTask(INT_PTR(wk::IDOK));
        const size_t shown = h.ShownTasks().size();
        pane->OnPaneCommand(ID_RES_EDIT_MAP);
        EXPECT_EQ(main.progressTexts, std::vector<std::string>{"Project opening in progress."});
        ASSERT_EQ(h.ShownTasks().size(), shown + 1);
        const auto& told = h.ShownTasks().back();
        // Instruction and content are searched together, so the test does not depend on which of
        // the two holds the sentence.
        EXPECT_NE(
            (told.instruction + told.content)
                .find(cancel ? "Operation has been cancelled" : "File format is not recognized"),
            std::string::npos)
            << told.instruction << " / " << told.content;
        EXPECT_EQ(main.mapsEdited, 0);
    }
    // A map project that opens is edited, without a message.
    project::ProjectRef saved = project::CProject::CreateNew(nullptr, false);
    saved->AddNewScene();
    project::ProjectSaveContext save;
    save.withProjectData = true;
    ASSERT_TRUE(saved->SaveProject((root / "map.mproj").string(), save));
    map->m_strCachedFile = (root / "map.mproj").string();
    main.cancelProgress = false;
    const size_t shown = h.ShownTasks().size();
    pane->OnPaneCommand(ID_RES_EDIT_MAP);
    EXPECT_EQ(main.mapsEdited, 1);
    EXPECT_EQ(h.ShownTasks().size(), shown);
}

// Numbers are given by the first name that is free and not by a running counter. After the library
// is emptied, number 1 would be free again, but the resource named in capitals blocks it, so the
// next LUT is number 2: names are compared without regard to case.
TEST_F(ResourceCommandsTest, CreateLUTTakesTheFirstFreeNumber) {
    CResourceLibrary* store = library.get();
    ResourceObjectRef first = AddEmptyLUT(&editor::GetEditorContext());
    ResourceObjectRef second = AddEmptyLUT(&editor::GetEditorContext());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->m_strFileName, "Empty lut 1.cube");
    EXPECT_EQ(second->m_strFileName, "Empty lut 2.cube");
    // One refresh of the command bars for each LUT added.
    EXPECT_EQ(main.commandBars, 2);
    store->RemoveAllResources();
    auto taken = ResourceObjectRef::Adopt(new libtest::CTestKind(store->shared_from_this(), 5));
    taken->m_strFileName = "EMPTY LUT 1.cube";
    store->InsertResource(taken);
    EXPECT_EQ(AddEmptyLUT(&editor::GetEditorContext())->m_strFileName, "Empty lut 2.cube");
    manager.SetCurrentProject(nullptr);
    EXPECT_FALSE(AddEmptyLUT(&editor::GetEditorContext()));
}

// The length is five seconds counted in frames and rounded to the nearest: 5 * 25 = 125, and 5 *
// 29.97 = 149.85 gives 150.
TEST_F(ResourceCommandsTest, NewAnimationLastsFiveSecondsOfTheProjectsFrames) {
    for (const auto& [rate, frames] : {std::pair{25.0, 125}, std::pair{29.97, 150}}) {
        project->SetFrameRate(rate);
        ResourceObjectRef r = pane->AddAnimation();
        ASSERT_TRUE(r) << rate;
        auto* animation = dynamic_cast<CResourceAnimation*>(r.Get());
        ASSERT_NE(animation, nullptr);
        ASSERT_EQ(animation->GetFrames().size(), 1u);
        EXPECT_EQ(animation->GetFrames()[0]->m_nDuration, frames) << rate;
        EXPECT_EQ(animation->GetFrames()[0]->m_nImageSizeCX, 640);
    }
}

// An object of a class with resource slots.
struct CClassedSlotObject : libtest::CSlotObject {
    CClassedSlotObject(int slots, int classId) : CSlotObject(slots) { SetClassId(classId); }
};

// Builds an object with one slot for each resource it uses and puts it into the container. The
// returned pointer does not own the object, so it may be used only while the object is still in
// the container.
libtest::CSlotObject* AddObject(CObjectsContainer& c, int classId,
                                std::vector<ResourceObjectRef> uses) {
    auto* o = new CClassedSlotObject(int(uses.size()), classId);
    for (std::size_t i = 0; i < uses.size(); ++i)
        o->Slots[i] = ResourceRef(uses[i].Get());
    c.Add(o); // the container takes the reference
    return o;
}

// The first scene gets two objects of class 33 with the video, one of class 1126 with the LUT, and
// one of an unrelated class that uses both. Classes 33 and 1126 own these kinds and go; the
// unrelated object stays with both slots emptied. The second scene uses neither resource and must
// not change.
TEST_F(ResourceCommandsTest, DeleteRemovesOwnersClearsOtherUsesAndTakesOneStepPerScene) {
    project::InstallSceneFactory();
    project->AddNewScene();
    project->AddNewScene();
    auto* s0 = dynamic_cast<project::CSceneSettings*>(project->GetScene(0).Get());
    auto* s1 = dynamic_cast<project::CSceneSettings*>(project->GetScene(1).Get());
    ASSERT_TRUE(s0 && s1 && s0->GetContainer() && s1->GetContainer());
    CObjectsContainer& c0 = *s0->GetContainer();
    CObjectsContainer& c1 = *s1->GetContainer();
    auto video = Add(kResourceVideo, "v.mp4");
    auto lut = Add(kResourceLUT, "g.cube");
    auto keep = Add(kResourceVideo, "keep.mp4");
    AddObject(c0, 33, {video});
    AddObject(c0, 33, {video});
    libtest::CSlotObject* holder = AddObject(c0, 5000, {video, lut});
    AddObject(c0, 1126, {lut});
    AddObject(c1, 33, {keep});
    // Taken after the objects were added, so that the difference counts just the removal: one undo
    // step for the whole of it.
    const int undo0 = c0.GetUndoCount(), undo1 = c1.GetUndoCount();
    RecordingTimeline timeline;
    editor::GetEditorContext().TimeLineManager = &timeline;
    project->SetCurrentScene(s0);
    // The two switches are set to different values, so code that left them both on or both off
    // afterwards would be caught.
    c0.SetNotify(true);
    c1.SetNotify(false);
    Select({video, lut});
    pane->RemoveSelectedResources();
    // The notification switches are as they were; objects of the current scene went and no
    // opened path came back: the timeline is built again.
    EXPECT_TRUE(c0.IsNotifying());
    EXPECT_FALSE(c1.IsNotifying());
    EXPECT_EQ(timeline.tabs, 1);
    EXPECT_EQ(timeline.rebuilds, 1);
    editor::GetEditorContext().TimeLineManager = nullptr;
    // The video objects and the LUT effect went; the other object lost both references.
    ASSERT_EQ(c0.GetSize(), 1);
    EXPECT_EQ(c0.GetObjectAt(0), holder);
    EXPECT_FALSE(holder->Slots[0]);
    EXPECT_FALSE(holder->Slots[1]);
    EXPECT_EQ(c0.GetUndoCount(), undo0 + 1);
    EXPECT_EQ(c1.GetUndoCount(), undo1); // nothing of that scene used them
    EXPECT_EQ(c1.GetSize(), 1);
    EXPECT_FALSE(library->ContainsResource(video));
    EXPECT_FALSE(library->ContainsResource(lut));
    EXPECT_TRUE(library->ContainsResource(keep));
    // The scene factory and the scenes outlast the test's locals, so both are given back here;
    // TearDown does not clear the factory.
    project->RemoveAllScenes();
    project::GetProjectServices().createScene = {};
}

// Class 33 owns a multicam clip for the category command but not for the single delete. The same
// object therefore survives the first removal with an empty slot and disappears in the second,
// once its slot has been filled again.
TEST_F(ResourceCommandsTest, MulticamDeleteClearsWhileDeleteAllRemovesTheVideoObjects) {
    project::InstallSceneFactory();
    project->AddNewScene();
    auto* scene = dynamic_cast<project::CSceneSettings*>(project->GetScene(0).Get());
    ASSERT_TRUE(scene && scene->GetContainer());
    CObjectsContainer& c = *scene->GetContainer();
    auto clip = Add(kResourceMulticam, "Multicam 1");
    libtest::CSlotObject* player = AddObject(c, 33, {clip});
    Select({clip});
    pane->RemoveSelectedResources();
    ASSERT_EQ(c.GetSize(), 1); // "Delete" only clears the video object's reference
    EXPECT_FALSE(player->Slots[0]);
    auto second = Add(kResourceMulticam, "Multicam 2");
    player->Slots[0] = ResourceRef(second.Get());
    h.AnswerTask(INT_PTR(wk::IDYES));
    pane->OnPaneCommand(35683); // "Delete all multicam clips" removes it
    EXPECT_EQ(c.GetSize(), 0);
    EXPECT_EQ(library->GetResourceCount(kResourceMulticam), 0u);
    project->RemoveAllScenes();
    project::GetProjectServices().createScene = {};
}

// Puts the old video into an object of the owning class and into one of an unrelated class.
// Replacement goes by the slots that hold the resource and not by the class, so both must end up
// with the new one.
TEST_F(ResourceCommandsTest, AReplacingDialogPutsItsResourceInEveryObject) {
    project::InstallSceneFactory();
    project->AddNewScene();
    auto* scene = dynamic_cast<project::CSceneSettings*>(project->GetScene(0).Get());
    ASSERT_TRUE(scene && scene->GetContainer());
    auto old = Add(kResourceVideo, "old.mp4");
    auto replacement = Add(kResourceVideo, "new.mp4");
    libtest::CSlotObject* a = AddObject(*scene->GetContainer(), 33, {old});
    libtest::CSlotObject* b = AddObject(*scene->GetContainer(), 5000, {old});
    GetResourceDialogRunners().video = [&](const ResourceObjectRef&) {
        return ResourceDialogOutcome{wk::IDOK, true, true, replacement};
    };
    EXPECT_EQ(ShowResourceSettingsDlg(&editor::GetEditorContext(), old), wk::IDOK);
    // Slots hold the interface pointer, so the replacement is cast to that same base before the
    // addresses are compared.
    EXPECT_EQ(a->Slots[0].Get(), static_cast<IResource*>(replacement.Get()));
    EXPECT_EQ(b->Slots[0].Get(), static_cast<IResource*>(replacement.Get()));
    EXPECT_TRUE(library->GetModifiedFlag());
    project->RemoveAllScenes();
    project::GetProjectServices().createScene = {};
}

// A telemetry resource loaded from a file is written out as the very bytes it came from. The text
// includes a creator attribute and a final newline, which a document written anew could easily
// change.
TEST_F(ResourceCommandsTest, GpxTelemetryIsExportedByteForByte) {
    const std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\">"
                            "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2020-01-01T00:00:00Z"
                            "</time></trkpt><trkpt lat=\"1.1\" lon=\"2.1\"><time>"
                            "2020-01-01T00:00:01Z</time></trkpt></trkseg></trk></gpx>\n";
    Write(root / "ride.gpx", gpx);
    auto t = ResourceObjectRef::Adopt(new formats::CResourceTelemetry(library));
    ASSERT_TRUE(t->LoadFromFile((root / "ride.gpx").string()));
    // An older file is in place, so the export also has to replace an existing target.
    Write(root / "out.gpx", "older");
    EXPECT_TRUE(WriteResourceFile(*t, (root / "out.gpx").string()));
    EXPECT_EQ(Read(root / "out.gpx"), gpx);
    // Neither a file nor a camera track: nothing written, the old file kept.
    static_cast<formats::CResourceTelemetry*>(t.Get())->SetSourceKind(5);
    EXPECT_FALSE(WriteResourceFile(*t, (root / "out.gpx").string()));
    EXPECT_EQ(Read(root / "out.gpx"), gpx);
}

// Lists which object class goes with which kind, first for the single delete and then for the
// category command. Two rows differ between them: 33 owns a multicam clip for the category alone,
// and 43 owns telemetry for the single delete alone.
TEST_F(ResourceCommandsTest, RemovalOwnersPerKind) {
    struct Case {
        int classId, kind;
        bool single, category;
    };
    for (const Case& c :
         {Case{31, kResourceImage, true, true}, Case{32, kResourceAudio, true, true},
          Case{33, kResourceVideo, true, true}, Case{34, kResourceAnimation, true, true},
          Case{1004, kResourceMoveMap, true, true}, Case{1126, kResourceLUT, true, true},
          Case{33, kResourceMulticam, false, true}, Case{42, kResourceTelemetry, true, true},
          Case{43, kResourceTelemetry, true, false}, Case{31, kResourceVideo, false, false}}) {
        EXPECT_EQ(OwnsResourceKind(c.classId, c.kind, false), c.single)
            << c.classId << "/" << c.kind;
        EXPECT_EQ(OwnsResourceKind(c.classId, c.kind, true), c.category)
            << c.classId << "/" << c.kind;
    }
    // "Delete all" of a kind: No keeps them, Yes removes that kind only.
    Add(kResourceAudio, "a.wav");
    Add(kResourceAudio, "b.wav");
    auto video = Add(kResourceVideo, "v.mp4");
    // The same command runs twice and just the answer differs. The video checks that the removal
    // stays within its kind.
    h.AnswerTask(INT_PTR(wk::IDNO));
    pane->OnPaneCommand(35017);
    EXPECT_EQ(library->GetResourceCount(kResourceAudio), 2u);
    h.AnswerTask(INT_PTR(wk::IDYES));
    pane->OnPaneCommand(35017);
    EXPECT_EQ(library->GetResourceCount(kResourceAudio), 0u);
    EXPECT_TRUE(library->ContainsResource(video));
}

// Imports from a fake cloud in which a path leads to a numbered cell that holds the bytes. The
// path of gone.png is never registered, so fetching it fails, and its place in the list decides
// which message appears.
TEST_F(ResourceCommandsTest, CloudImportsDownloadEachFileAndAskOnAFailure) {
    libtest::CFakeCloud cloud;
    cloud.Cells[41] = "first picture";
    cloud.Cells[42] = "second picture";
    cloud.Paths["Footage\\a.png"] = {1, 41, "a.png"};
    cloud.Paths["Footage\\b.png"] = {2, 42, "b.png"};
    std::vector<std::string> chosen;
    // An empty list means that the user cancelled, since the import function is then never called.
    // The lambda refers to the local list and the local cloud, so the chooser is reset at the end.
    SetCloudResourceChooser([&](wk::Wnd*, const std::string& filter, const CloudImport& import) {
        EXPECT_NE(filter.find("*.png"), std::string::npos);
        if (!chosen.empty())
            import(chosen, cloud);
    });
    // Cancelled in the explorer: nothing happens.
    pane->SendMessage(wk::WM_COMMAND, ID_ADD_IMAGES_CLOUD, 0);
    EXPECT_EQ(library->GetResourceCount(kResourceImage), 0u);

    // The messages go through the main window: the id, the buttons and the file's name.
    struct Messages : editor::IEditorWindow, editor::IContextMainWindow {
        std::vector<std::string> asked;
        int answer = wk::IDYES;
        int MessageBoxId(std::uint32_t id, unsigned flags, const std::string& arg) override {
            // Writes down the message id, its flags and the file name as one text, so a single
            // comparison covers all three.
            asked.push_back(std::to_string(id) + " " + std::to_string(flags) + " " + arg);
            return answer;
        }
    } messages;
    editor::IEditorWindow* const oldMain = editor::GetEditorContext().MainWindow;
    editor::GetEditorContext().MainWindow = &messages;
    // A failing file among others asks; Yes goes on with the next one.
    chosen = {"Footage\\a.png", "Footage\\gone.png", "Footage\\b.png"};
    CProgressDialog progress(nullptr, true);
    // Id 24003 is for a failure on the last file and 24004 for one with more files to come. Here
    // the second of three fails, so 24004 is asked and Yes carries on to b.png.
    const auto added = ImportCloudResources(library.get(), nullptr, &progress, "Images|*.png||",
                                            24003, 24004, kResourceImage);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0]->m_nCloudID, 41);
    EXPECT_EQ(added[1]->m_nCloudID, 42);
    // The copies sit in the file cache.
    for (const auto& r : added)
        EXPECT_EQ(r->m_strCachedFile.rfind(library::GetFileCacheFolder(false), 0), 0u)
            << r->m_strCachedFile;
    EXPECT_EQ(messages.asked, std::vector<std::string>{"24004 518 gone.png"});
    EXPECT_TRUE(progress.IsDetailsEnabled());
    EXPECT_EQ(progress.m_strContent, base::CLanguageManager::Instance().GetStringByKey(
                                         "ProgressDialog.ResourceDownloading"));
    // The progress window must be closed again by the import itself, as the caller owns just the
    // object.
    EXPECT_FALSE(progress.IsWindow());

    // No on a failing file stops the walk; the last file failing tells so with OK alone.
    struct Case {
        std::vector<std::string> paths;
        int answer;
        size_t added;
        std::string asked;
    };
    // In the first case the failure comes first and No ends the walk, so b.png is never added. In
    // the second the failure comes last, so a.png is already in and the message merely informs.
    // Neither case passes a progress window.
    for (const Case& c :
         {Case{{"Footage\\gone.png", "Footage\\b.png"}, wk::IDNO, 0, "24004 518 gone.png"},
          Case{{"Footage\\a.png", "Footage\\gone.png"}, wk::IDOK, 1, "24003 513 gone.png"}}) {
        chosen = c.paths;
        messages.asked.clear();
        messages.answer = c.answer;
        EXPECT_EQ(ImportCloudResources(library.get(), nullptr, nullptr, "Images|*.png||", 24003,
                                       24004, kResourceImage)
                      .size(),
                  c.added)
            << c.paths[0];
        EXPECT_EQ(messages.asked, std::vector<std::string>{c.asked}) << c.paths[0];
    }
    // The message double is a local, so the context must get its old main window back before the
    // test ends.
    editor::GetEditorContext().MainWindow = oldMain;
    SetCloudResourceChooser({});
}

// The callback is called with a code and two counts. Code 1 just asks whether to stop, and code 0
// reports the work done and its total. The window appears with the first report, and the bar
// counts in thousandths: 1 of 3 gives 333.
TEST_F(ResourceCommandsTest, ProxyProgressNamesEachVideoAndCountsThousandths) {
    auto first = Add(kResourceVideo, "first.mp4");
    auto second = Add(kResourceVideo, "second.mp4");
    std::unique_ptr<CProgressDialog> dialog;
    std::uint64_t shown = 0;
    bool started = false;
    auto report = MakeProxyProgressCallback(started, dialog, shown, *first);
    EXPECT_FALSE(report(1, 0, 0)); // asked before any window: not cancelled
    EXPECT_EQ(dialog, nullptr);
    EXPECT_FALSE(report(0, 1, 3));
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->m_strContent.find(first->GetNameWithID()), std::string::npos)
        << dialog->m_strContent;
    EXPECT_EQ(dialog->GetPos(), 333);
    report(0, 0, 0); // no total: nothing done
    EXPECT_EQ(dialog->GetPos(), 0);
    // The next video of the run takes the same window, its name and a fresh bar.
    CProgressDialog* window = dialog.get();
    // Cleared for each video, so that the first report of the next one sets up the window again
    // with its name, while the window object itself is kept.
    started = false;
    auto next = MakeProxyProgressCallback(started, dialog, shown, *second);
    next(0, 2, 4);
    EXPECT_EQ(dialog.get(), window);
    EXPECT_NE(dialog->m_strContent.find(second->GetNameWithID()), std::string::npos);
    EXPECT_EQ(dialog->GetPos(), 500);
    next(0, std::int64_t(1) << 50, std::int64_t(1) << 51); // no overflow in the thousandths
    EXPECT_EQ(dialog->GetPos(), 500);
    // Once Cancel was pressed, both codes return true: the encoder learns of it from a plain
    // question as well as from its next progress report.
    dialog->OnButtonClicked(wk::IDCANCEL);
    EXPECT_TRUE(next(1, 0, 0));
    EXPECT_TRUE(next(0, 3, 4));
    dialog->DestroyWindow();
}

// The test kinds accept whatever they are offered, apart from the content "BAD", so the resulting
// kind shows which one was tried first. An empty reference is written as -1 to fit into the same
// table.
TEST_F(ResourceCommandsTest, ADroppedFileIsTriedAsTheKindsItsExtensionSuggests) {
    // The first kind that takes the file wins: video before image for a GIF, the picture and
    // sound kinds first for theirs, video first for an extension no filter lists.
    struct Case {
        const char* name;
        const char* bytes;
        int kind; // -1: none takes it
    };
    for (const Case& c :
         {Case{"anim.gif", "G", kResourceVideo}, Case{"still.png", "P", kResourceImage},
          Case{"tone.wav", "W", kResourceAudio}, Case{"odd.xyz", "X", kResourceVideo},
          Case{"broken.png", "BAD", -1}}) {
        Write(root / c.name, c.bytes);
        const ResourceObjectRef r = pane->ImportDroppedFile((root / c.name).string());
        EXPECT_EQ(r ? r->m_nObjectType : -1, c.kind) << c.name;
    }
}

// The sub-folder question of dropped folders turned off while it lives (its remembered answer
// the default, every level), so what an earlier answer left behind does not count.
struct QuietSubFolderQuestion {
    QuietSubFolderQuestion() {
        auto& lm = base::CLanguageManager::Instance();
        // The table of questions may not be built yet, depending on which tests ran before. It has
        // to exist before a question can be looked up as turned off.
        if (lm.GetMessageSettingsCount() == 0)
            lm.BuildMessageSettings();
        settings::GetAppParams().ImportInSubFolders = 20017;
        settings::GetAppParams().MsgImportInSubFolders = 0;
        EXPECT_FALSE(lm.IsMessageEnabled("Messages.ImportInSubFolders"));
    }
    void Ask() { settings::GetAppParams().MsgImportInSubFolders = 1; }
    // Puts the settings back in the destructor, so that they are restored even when an assertion
    // leaves the test early.
    ~QuietSubFolderQuestion() {
        Ask();
        settings::GetAppParams().ImportInSubFolders = 20017;
    }
};

// The tree holds one supported file on each of three levels and a text file that no filter names.
// Three resources therefore show both that the walk goes all the way down and that the filters
// apply.
TEST_F(ResourceCommandsTest, DroppedFolderWithSubFoldersAndOneFileWithoutProgress) {
    const fs::path drop = root / "drop";
    fs::create_directories(drop / "sub" / "deeper");
    Write(drop / "a.mp4", "A");
    Write(drop / "sub" / "b.png", "B");
    Write(drop / "sub" / "deeper" / "c.wav", "C");
    Write(drop / "notes.txt", "skip");
    // The question turned off, its remembered answer the default ("Including subdirectories"):
    // every level.
    QuietSubFolderQuestion quiet;
    const auto added = pane->ImportDroppedPaths({drop.string()});
    EXPECT_EQ(added.size(), 3u);
    quiet.Ask();
    // One file: no progress window.
    Write(root / "single.mp4", "S");
    // A progress window would be one more top-level window, so an equal count before and after the
    // import shows that none was left.
    const size_t windows = wk::WindowRegistry::Get().TopLevel().size();
    EXPECT_EQ(pane->ImportDroppedPaths({(root / "single.mp4").string()}).size(), 1u);
    EXPECT_EQ(wk::WindowRegistry::Get().TopLevel().size(), windows);
    // Cancel stops the whole drop; "No" remembered skips the folder.
    h.AnswerTask(INT_PTR(wk::IDCANCEL));
    EXPECT_TRUE(pane->ImportDroppedPaths({drop.string(), (root / "single.mp4").string()}).empty());
    settings::GetAppParams().ImportInSubFolders = wk::IDNO;
    h.AnswerTask(INT_PTR(wk::IDNO));
    EXPECT_TRUE(pane->ImportDroppedPaths({drop.string()}).empty());
    settings::GetAppParams().ImportInSubFolders = 20017;
}

// A scene window whose preview plays or not, and an editor page whose source viewer shows or not.
struct PlayingScene : editor::ISceneWindow {
    bool playing = false;
    bool IsPlaying() const override { return playing; }
};
struct SourcePage : editor::IEditorWindow, editor::IContextEditorPage {
    // Zero means hidden and 1 means shown. Any other pane is reported as -1.
    int sourceViewer = 0;
    int GetPaneState(Pane pane) const override {
        return pane == kSourceViewerPane ? sourceViewer : -1;
    }
};

// Runs one table of selections and commands against the three properties of a state. The rows with
// an empty selection cover the category commands, which depend on the library and not on what is
// selected.
TEST_F(ResourceCommandsTest, CommandStatesShowHideAndCheckByTheTables) {
    auto v1 = ResourceObjectRef::Adopt(new CSizedVideo(library, "v1.mp4", '1'));
    auto v2 = ResourceObjectRef::Adopt(new CSizedVideo(library, "v2.mp4", '2'));
    library->InsertResource(v1);
    library->InsertResource(v2);
    auto image = Add(kResourceImage, "i.png");
    auto map = Add(kResourceMoveMap, "m.mproj");
    auto lut = Add(kResourceLUT, "g.cube");
    // v2 has a proxy file made.
    Write(root / "v2.proxy.mov", "proxy");
    // The linked file really exists on disk. Only v2 gets one, so a selection of both videos must
    // stay unchecked.
    static_cast<CResourceVideo*>(v2.Get())->SetProxyLink((root / "v2.proxy.mov").string(), "");
    struct Row {
        std::vector<ResourceObjectRef> selection;
        UINT id;
        bool enabled, checked, hidden;
    };
    // The last three columns are enabled, checked and hidden. A command is hidden when it makes no
    // sense for the selected kind, and merely disabled when the kind fits but the number of rows
    // does not.
    const std::vector<Row> rows = {
        // categories: adds on, deletes while the kind has resources, the rest off
        {{}, 35010, true, false, false},
        {{}, 35733, true, false, false},
        {{}, 35676, true, false, false},
        {{}, 35683, false, false, false},
        {{}, 35014, false, false, false},
        {{}, 35685, false, false, false},
        // never shown
        {{}, 35732, false, false, true},
        {{}, 35680, false, false, true},
        {{}, 22026, false, false, false},
        // multicam: none hidden, one disabled, two enabled
        {{image}, ID_RES_CREATE_MULTICAM, false, false, true},
        {{v1, image}, ID_RES_CREATE_MULTICAM, false, false, false},
        {{v1, v2}, ID_RES_CREATE_MULTICAM, true, false, false},
        // proxies: hidden without a video, checked when every selected video has one
        {{image}, ID_RES_MAKE_PROXY, false, false, true},
        {{v1, v2}, ID_RES_MAKE_PROXY, true, false, false},
        {{v2}, ID_RES_MAKE_PROXY, true, true, false},
        {{image}, ID_RES_RELINK_PROXY, false, false, true},
        {{v1, v2}, ID_RES_RELINK_PROXY, false, false, false},
        {{v1}, ID_RES_RELINK_PROXY, true, false, false},
        // single-row rules
        {{v1}, ID_RES_CREATE_MOVEMAP, true, false, false},
        {{image}, ID_RES_CREATE_MOVEMAP, false, false, true},
        {{map}, ID_RES_EDIT_MAP, true, false, false},
        {{v1}, ID_RES_EDIT_MAP, false, false, true},
        {{map}, ID_RES_SETTINGS, false, false, true},
        {{v1, v2}, ID_RES_SETTINGS, false, false, false},
        {{image}, ID_RES_SETTINGS, true, false, false},
        {{lut}, ID_RES_CLONE, true, false, false},
        {{image}, ID_RES_CLONE, false, false, false},
        {{}, ID_RES_DELETE, false, false, false},
        {{}, ID_RES_DELETE_ALL, true, false, false},
        {{image}, ID_RES_FIND_TIMELINE, true, false, false},
        {{}, ID_RES_FIND_EXPLORER, false, false, false},
        {{v1}, ID_RES_SHOW_IN_FOLDER, true, false, false},
        {{v1}, ID_RES_IMPORT_GOPRO, false, false, true},
    };
    for (const Row& r : rows) {
        // The selection is set anew for each row, so the rows do not depend on their order.
        pane->SelectResources(r.selection);
        const std::optional<PaneCommandState> state = pane->CommandState(r.id);
        ASSERT_TRUE(state.has_value()) << r.id;
        EXPECT_EQ(state->enabled, r.enabled) << r.id << " of " << r.selection.size();
        EXPECT_EQ(state->checked, r.checked) << r.id << " of " << r.selection.size();
        EXPECT_EQ(state->hidden, r.hidden) << r.id << " of " << r.selection.size();
    }
    // A password hides both proxy commands and turns the export off.
    Select({v1});
    project->SetPassword("secret");
    EXPECT_TRUE(pane->CommandState(ID_RES_MAKE_PROXY)->hidden);
    EXPECT_TRUE(pane->CommandState(ID_RES_RELINK_PROXY)->hidden);
    EXPECT_FALSE(pane->CommandState(ID_RES_EXPORT)->enabled);
    project->SetPassword("");
    EXPECT_TRUE(pane->CommandState(ID_RES_EXPORT)->enabled);
    // The menu takes the states: the proxy item checked, a hidden item greyed.
    wk::CmdUIState ui;
    // The same states reach a menu through the update object. Hidden arrives there as both
    // disabled and not visible.
    ui.m_nID = ID_RES_MAKE_PROXY;
    Select({v2});
    ui.DoUpdate(pane.get(), FALSE);
    EXPECT_TRUE(ui.enabled);
    EXPECT_EQ(ui.checked, 1);
    wk::CmdUIState hiddenUi;
    hiddenUi.m_nID = 35732;
    hiddenUi.DoUpdate(pane.get(), FALSE);
    EXPECT_FALSE(hiddenUi.enabled);
    EXPECT_FALSE(hiddenUi.visible);
}

// Switches on one busy state at a time, so a failure shows which of them the commands do not wait
// for. The check at the end proves that they come back once each state is over.
TEST_F(ResourceCommandsTest, FindCommandsWaitForEachBusyStateAndPreviewForAHiddenViewer) {
    auto video = ResourceObjectRef::Adopt(new CSizedVideo(library, "v.mp4", '7'));
    library->InsertResource(video);
    Select({video});
    editor::CEditorContext& context = editor::GetEditorContext();
    PlayingScene scene;
    SourcePage page;
    context.SceneWindow = &scene;
    context.EditorPage = &page;
    bool exporting = false;
    // The probe reads the local flag by reference, so flipping the flag is enough. It is removed
    // before the flag goes out of scope.
    SetResourcesExportProbe([&] { return exporting; });
    const UINT finds[] = {ID_RES_PREVIEW_SOURCES, ID_RES_FIND_EXPLORER, ID_RES_SHOW_IN_FOLDER,
                          ID_RES_FIND_TIMELINE};
    auto allOn = [&](bool expected) {
        for (UINT id : finds)
            EXPECT_EQ(pane->CommandState(id)->enabled, expected) << id;
    };
    allOn(true);
    scene.playing = true;
    allOn(false);
    scene.playing = false;
    exporting = true;
    allOn(false);
    exporting = false;
    context.TrackingRunning = true;
    allOn(false);
    context.TrackingRunning = false;
    allOn(true);
    // "Preview in Sources" shows the hidden source viewer, and only while it is hidden.
    pane->OnPaneCommand(ID_RES_PREVIEW_SOURCES);
    EXPECT_EQ(main.sourcesCommands, 1);
    page.sourceViewer = 1;
    EXPECT_FALSE(pane->CommandState(ID_RES_PREVIEW_SOURCES)->enabled);
    // The command is sent although it is disabled. The count stays at 1, so the handler itself
    // also checks that the viewer is hidden.
    pane->OnPaneCommand(ID_RES_PREVIEW_SOURCES);
    EXPECT_EQ(main.sourcesCommands, 1);
    SetResourcesExportProbe({});
    context.SceneWindow = nullptr;
    context.EditorPage = nullptr;
}

// Does for the harness's record of shown messages what HasButton does for an open one, so the
// buttons can be checked after the offer has ended.
bool ShownHas(const wk::test::Harness::ShownTask& t, INT_PTR id) {
    for (const auto& b : t.buttons)
        if (b.id == id)
            return true;
    return false;
}

// Each run offers the same three camera videos and differs only in the answers. The result holds
// one entry for each question asked, so its length shows where the offer stopped.
TEST_F(ResourceCommandsTest, CameraTelemetryOfferAsksPerVideoUntilYesToAllOrCancel) {
    struct CCameraVideo : CSizedVideo {
        CCameraVideo(const std::shared_ptr<CResourceLibrary>& library, const std::string& name,
                     char digit)
            : CSizedVideo(library, name, digit) {
            m_MediaInfoHolder.Info.ContentFlags |= 1u;
        }
    };
    std::vector<ResourceObjectRef> videos;
    for (char d : {'a', 'b', 'c'}) {
        videos.push_back(ResourceObjectRef::Adopt(
            new CCameraVideo(library, std::string("GX0") + d + ".mp4", d)));
        library->InsertResource(videos.back());
    }
    // The buttons of each question: Yes to All and Cancel except for the last video.
    auto offer = [&](std::initializer_list<INT_PTR> answers) {
        const size_t before = h.ShownTasks().size();
        // As many answers are queued as questions are expected, so none should be left for the
        // next run.
        for (INT_PTR a : answers)
            h.AnswerTask(a);
        pane->OfferGoProTelemetry(videos);
        std::vector<bool> full;
        // Looks only at the messages shown since this run began. An entry is true when both Yes to
        // All and Cancel were among the buttons.
        for (size_t i = before; i < h.ShownTasks().size(); ++i)
            full.push_back(ShownHas(h.ShownTasks()[i], 20112) &&
                           ShownHas(h.ShownTasks()[i], wk::IDCANCEL));
        return full;
    };
    // No asks again for the next; the last one is asked with Yes and No only.
    EXPECT_EQ(offer({wk::IDNO, wk::IDNO, wk::IDNO}), (std::vector<bool>{true, true, false}));
    // Yes to All on the second asks nothing more.
    EXPECT_EQ(offer({wk::IDNO, 20112}), (std::vector<bool>{true, true}));
    // Cancel on the first ends the offer at once.
    EXPECT_EQ(offer({wk::IDCANCEL}), (std::vector<bool>{true}));
    // Videos without telemetry are not asked about.
    auto plain = ResourceObjectRef::Adopt(new CSizedVideo(library, "plain.mp4", 'p'));
    const size_t before = h.ShownTasks().size();
    pane->OfferGoProTelemetry({plain});
    EXPECT_EQ(h.ShownTasks().size(), before);
}

// Checks the filter and the walk separately and then together. The link inside sub leads back to
// the top, so a walk that followed it would never finish or would find files twice.
TEST_F(ResourceCommandsTest, DroppedFolderKeepsTheFilesTheFiltersNameAndSkipsLinkLoops) {
    const fs::path drop = root / "loop";
    fs::create_directories(drop / "sub");
    Write(drop / "a.mp4", "A");
    Write(drop / "noext", "N");
    Write(drop / "sub" / "b.cube", "L");
    Write(drop / "sub" / "c.txt", "T");
    Write(drop / "sub" / "d.", "D");
    // A link back to the top: never followed.
    fs::create_directory_symlink(drop, drop / "sub" / "again");
    std::vector<std::string> paths = {(drop / "a.mp4").string(), (drop / "noext").string(),
                                      (drop / "c.txt").string(), (drop / "x.mp").string(),
                                      (drop / "d.").string(),    (drop / "e.CUBE").string()};
    // KeepSupportedFiles returns the end of the kept range as std::remove_if does, so the rest has
    // to be erased. Kept are a name without an extension, ".mp" and an upper-case ".CUBE"; ".txt"
    // and a name ending in a bare dot are dropped.
    paths.erase(KeepSupportedFiles(paths.begin(), paths.end()), paths.end());
    EXPECT_EQ(paths,
              (std::vector<std::string>{(drop / "a.mp4").string(), (drop / "noext").string(),
                                        (drop / "x.mp").string(), (drop / "e.CUBE").string()}));
    // The test kinds take any file: what is imported is what the walk and the filters kept,
    // each file once although a link leads back to the top.
    QuietSubFolderQuestion quiet;
    std::vector<std::string> imported;
    for (const ResourceObjectRef& r : pane->ImportDroppedPaths({drop.string()}))
        imported.push_back(fs::path(r->m_strCachedFile).filename().string());
    // Sorted because the order in which a directory is listed is not fixed.
    std::sort(imported.begin(), imported.end());
    EXPECT_EQ(imported, (std::vector<std::string>{"a.mp4", "b.cube", "noext"}));
    // The walk stops at its file limit and says so.
    std::vector<std::string> few;
    // With a limit of 2 the walk reports false but still hands over the two files it has. Without
    // a limit it finds the five files written above, and the link is not one of them.
    EXPECT_FALSE(settings::FindFilesRecursive(drop.string() + "/", "*", few, 2));
    EXPECT_EQ(few.size(), 2u);
    std::vector<std::string> all;
    EXPECT_TRUE(settings::FindFilesRecursive(drop.string() + "/", "*", all));
    EXPECT_EQ(all.size(), 5u);
}

// The path functions split at the last dot after the last separator: "c.d.e" gives the base "c.d"
// and the extension ".e". A path that ends in a separator has no name at all, so the dot in the
// folder "a.b" must not be taken for an extension.
TEST(ResourceFileFilters, KindsAndPathPieces) {
    EXPECT_NE(VideoFilesFilter().find("*.gif"), std::string::npos);
    EXPECT_NE(ImageFilesFilter().find("*.gif"), std::string::npos);
    EXPECT_NE(AudioFilesFilter().find("All Video Files|"), std::string::npos);
    EXPECT_EQ(ImportFilterOfKind(kResourceLUT),
              "LUTs (*.cube;*.3dl;*.m3d;*.dat;*.1dlut)|*.cube;*.3dl;*.m3d;*.dat;*.1dlut|Any files "
              "(*.*) |*.*||");
    EXPECT_EQ(ImportFilterOfKind(kResourceTelemetry), "GPX telemetry files (*.gpx)|*.gpx||");
    EXPECT_TRUE(ImportFilterOfKind(kResourceMulticam).empty());
    // Every text ends as a filter list does.
    for (int kind : {0, 1, 2, 5, 7})
        EXPECT_EQ(ImportFilterOfKind(kind).substr(ImportFilterOfKind(kind).size() - 2), "||");
    EXPECT_EQ(GetFileBaseName("C:\\a.b\\c.d.e"), "c.d");
    EXPECT_EQ(GetFileExtension("C:\\a.b\\c.d.e"), ".e");
    EXPECT_EQ(GetFileNameAndExtension("C:\\a.b\\c.d.e"), "c.d.e");
    for (const char* folder : {"C:\\a.b\\", "/x/y/"}) {
        EXPECT_EQ(GetFileBaseName(folder), "");
        EXPECT_EQ(GetFileExtension(folder), "");
        EXPECT_EQ(GetFileNameAndExtension(folder), "");
    }
}

// A cast gives an empty reference for null and for a resource of another kind, so callers can cast
// first and check afterwards.
TEST_F(ResourceCommandsTest, CastsDuplicatesAndSelectionOrder) {
    auto lut = ResourceObjectRef::Adopt(new formats::CResourceLUT(library));
    auto video = ResourceObjectRef::Adopt(new CSizedVideo(library, "v.mp4", 'v'));
    EXPECT_FALSE(AsResourceVideo(lut.Get()));
    EXPECT_FALSE(AsResourceVideo(nullptr));
    EXPECT_TRUE(AsResourceLUT(lut.Get()));
    EXPECT_EQ(AsResourceVideo(video.Get()).Get(), video.Get());
    EXPECT_FALSE(AsResourceImage(video.Get()));
    // A, B, A, C, B → A, B, C; the two repeats are released.
    auto a = Add(kResourceImage, "a.png"), b = Add(kResourceImage, "b.png"),
         c = Add(kResourceImage, "c.png");
    // Taken before the list is made, so that afterwards each count may be higher by exactly the
    // one reference the list still holds.
    const auto countA = a->GetRefCount(), countB = b->GetRefCount();
    std::vector<ResourceObjectRef> list = {a, b, a, c, b};
    RemoveDuplicateResources(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Get(), a.Get());
    EXPECT_EQ(list[1].Get(), b.Get());
    EXPECT_EQ(list[2].Get(), c.Get());
    EXPECT_EQ(a->GetRefCount(), countA + 1); // the one kept in the list
    EXPECT_EQ(b->GetRefCount(), countB + 1);
    std::vector<int> target = {1, 2};
    // Only 3 is new here: 2 and 1 are already in the target, and the existing order stays.
    AppendUnique(target, std::vector<int>{2, 3, 1});
    EXPECT_EQ(target, (std::vector<int>{1, 2, 3}));
    // The selection keeps the order of selecting: c first, then a added.
    Select({c});
    Select({c, a});
    const auto inOrder = pane->GetSelectedResources();
    ASSERT_EQ(inOrder.size(), 2u);
    EXPECT_EQ(inOrder[0].Get(), c.Get());
}

// Class 42 owns telemetry for both commands and class 43 for the single delete alone. The first
// removal therefore empties the scene, and the second leaves the gauge with an empty slot.
TEST_F(ResourceCommandsTest, TelemetryDeleteTakesPathsAndGaugesDeleteAllOnlyPaths) {
    project::InstallSceneFactory();
    project->AddNewScene();
    auto* scene = dynamic_cast<project::CSceneSettings*>(project->GetScene(0).Get());
    ASSERT_TRUE(scene && scene->GetContainer());
    CObjectsContainer& c = *scene->GetContainer();
    auto ride = Add(kResourceTelemetry, "ride.gpx");
    AddObject(c, 42, {ride});
    AddObject(c, 43, {ride});
    Select({ride});
    pane->RemoveSelectedResources();
    EXPECT_EQ(c.GetSize(), 0); // the path and the gauge go with it
    auto walk = Add(kResourceTelemetry, "walk.gpx");
    AddObject(c, 42, {walk});
    libtest::CSlotObject* gauge = AddObject(c, 43, {walk});
    // With its confirmation turned off, "Delete all telemetry resources" asks nothing.
    auto& lm = base::CLanguageManager::Instance();
    // The table of questions has to be built before the setting can turn one of them off. The
    // assertion below makes sure that it really is off, as otherwise a question without an answer
    // would spoil the result.
    if (lm.GetMessageSettingsCount() == 0)
        lm.BuildMessageSettings();
    settings::GetAppParams().MsgRemoveAllTelemetry = 0;
    ASSERT_FALSE(lm.IsMessageEnabled("Messages.RemoveAllTelemetry"));
    const size_t asked = h.ShownTasks().size();
    pane->OnPaneCommand(35756);
    // Turned on again at once, so that a later failure in this test cannot leave it off for
    // others.
    settings::GetAppParams().MsgRemoveAllTelemetry = 1;
    EXPECT_EQ(h.ShownTasks().size(), asked);
    ASSERT_EQ(c.GetSize(), 1); // only the gauge stays, without its track
    EXPECT_EQ(c.GetObjectAt(0), gauge);
    EXPECT_FALSE(gauge->Slots[0]);
    EXPECT_EQ(library->GetResourceCount(kResourceTelemetry), 0u);
    project->RemoveAllScenes();
    project::GetProjectServices().createScene = {};
}

// Goes through three ways in which no map is made: two error codes without a project, and a
// project that cannot be saved. Each must end in exactly one message, and the library must stay
// without a map.
TEST_F(ResourceCommandsTest, CreateMovementMapTellsWhyNoMapWasMade) {
    auto video = ResourceObjectRef::Adopt(new CSizedVideo(library, "beach.mp4", 'b'));
    library->InsertResource(video);
    auto* clip = static_cast<CResourceVideo*>(video.Get());
    struct Case {
        int code;
        bool withProject;
        const char* shows; // a text of the message
    };
    project::ProjectRef map = manager.CreateProject(false);
    // The title is filled into the message, which is how the third case recognises its text.
    map->SetTitle("beach");
    base::CLanguageManager::Instance().SetStringById(
        24055, "Project '%s' is not saved.\nError during writing project!");
    for (const Case& c : {Case{3, false, "cannot be read"}, Case{2, false, "Out of memory"},
                          Case{0, true, "Project 'beach' is not saved"}}) {
        main.mapProject = {c.withProject ? map : project::ProjectRef(), c.code};
        // The save goes into a folder that is not there: the write fails.
        h.AnswerFile({(root / "missing" / "beach.mproj").string()});
        h.AnswerTask(INT_PTR(wk::IDOK));
        const size_t before = h.ShownTasks().size();
        EXPECT_FALSE(pane->CreateMovementMap(project.Get(), nullptr, clip)) << c.code;
        ASSERT_EQ(h.ShownTasks().size(), before + 1) << c.code;
        const auto& t = h.ShownTasks().back();
        EXPECT_NE((t.instruction + t.content + t.title).find(c.shows), std::string::npos)
            << c.code << ": " << t.instruction << " / " << t.content;
    }
    EXPECT_EQ(library->GetResourceCount(kResourceMoveMap), 0u);
    // Without a video nothing is asked.
    main.mapProject = {};
    const size_t files = h.ShownFileDialogs().size();
    EXPECT_FALSE(pane->CreateMovementMap(project.Get(), nullptr, nullptr));
    EXPECT_EQ(h.ShownFileDialogs().size(), files);
}

// Of four names two can be written. "../../up.mp4" is reduced to "up.mp4" and lands inside the
// folder, while ".." and the name with a control character each bring an error message and the
// export goes on to the next resource.
TEST_F(ResourceCommandsTest, FolderExportWritesPlainNamesOnly) {
    // Names read from a project file: a folder's separators are dropped, the rest must be a
    // plain file name.
    auto up = Add(kResourceVideo, "up.mp4", "U");
    auto dots = Add(kResourceVideo, "dots", "D");
    auto control = Add(kResourceVideo, "control.mp4", "C");
    up->m_strFileName = "../../up.mp4";
    dots->m_strFileName = "..";
    control->m_strFileName = std::string("bad\x01.mp4");
    auto ok = Add(kResourceVideo, "ok.mp4", "K");
    // Two levels below root, so the unreduced name of the first video would lead to root / up.mp4,
    // which is checked to be missing.
    const fs::path out = root / "deep" / "out";
    fs::create_directories(out);
    const size_t before = h.ShownTasks().size();
    for (int i = 0; i < 2; ++i)
        h.AnswerTask(INT_PTR(wk::IDOK));
    pane->ExportResourcesTo({up, dots, control, ok}, out.string() + "/");
    EXPECT_EQ(h.ShownTasks().size(), before + 2); // 24033 for ".." and the control character
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(out))
        written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"ok.mp4", "up.mp4"}));
    EXPECT_FALSE(fs::exists(root / "up.mp4"));
    EXPECT_EQ(Read(out / "ok.mp4"), "K");
}

// The animation editor of the program as a double: it hands back a copy with one more frame, or
// is cancelled.
struct CopyingAnimationEditor : IAnimationEditor {
    // With accept off, edited stays untouched and the run counts as cancelled. Otherwise a copy is
    // returned under a new name, by which the test can tell it from the original.
    bool accept = true;
    int runs = 0;
    bool Edit(CResourceAnimation& resource, int,
              MyMem::TRefPtr<CResourceAnimation>& edited) override {
        ++runs;
        if (!accept)
            return false;
        edited = MyMem::TRefPtr<CResourceAnimation>::Adopt(new CResourceAnimation(nullptr));
        edited->CopyFrom(resource);
        edited->m_strFileName = "edited";
        return true;
    }
};

// First cancels and then accepts with the same animation selected. Cancelling leaves it in the
// library; accepting takes it out and puts the edited copy in, so the number of animations stays
// at one.
TEST_F(ResourceCommandsTest, AnimationSettingsOpenTheAnimationEditorAndTakeItsCopy) {
    auto editor = std::make_shared<CopyingAnimationEditor>();
    SetAnimationEditor(editor);
    ResourceObjectRef animation = pane->AddAnimation();
    ASSERT_TRUE(animation);
    Select({animation});
    editor->accept = false;
    pane->OnPaneCommand(ID_RES_SETTINGS_ANIMATION);
    EXPECT_EQ(editor->runs, 1);
    EXPECT_TRUE(library->ContainsResource(animation));
    // Cleared because adding the animation may have marked the library, and the last check is to
    // see the mark made by the edit.
    library->SetModifiedFlag(false);
    editor->accept = true;
    pane->OnPaneCommand(ID_RES_SETTINGS_ANIMATION);
    EXPECT_EQ(editor->runs, 2);
    EXPECT_FALSE(library->ContainsResource(animation));
    ASSERT_EQ(library->GetResourceCount(kResourceAnimation), 1u);
    EXPECT_EQ(library->GetResourceAt(0, kResourceAnimation)->m_strFileName, "edited");
    EXPECT_TRUE(library->GetModifiedFlag());
    // The editor is registered for the whole process, so it is taken out again here.
    SetAnimationEditor(nullptr);
}

// Sends the start of a drag and the Delete key twice over the same selection, the first time while
// a map is edited. In that mode neither does anything, and once the mode is off the drag starts.
TEST_F(ResourceCommandsTest, WhileAMovementMapIsEditedTheListStartsNoDragAndKeepsItsRows) {
    auto video = Add(kResourceVideo, "v.mp4");
    Select({video});
    int drags = 0;
    // Takes the place of the system's drag loop, which would otherwise wait for the mouse. It
    // reports a cancelled drag, after which the pane must have forgotten the dragged resources.
    wk::SetDragInterceptor([&](wk::DataObject&, DWORD, DWORD* effect) {
        ++drags;
        *effect = wk::DROPEFFECT_NONE;
        return wk::DRAGDROP_S_CANCEL;
    });
    auto notify = [&](UINT code, UINT key = 0) {
        wk::NMReportKey nm;
        nm.hdr.hwndFrom = pane->GetList()->m_hWnd;
        nm.hdr.idFrom = kResourcesListId;
        nm.hdr.code = code;
        nm.nVKey = key;
        return pane->SendMessage(wk::WM_NOTIFY, kResourcesListId, LPARAM(&nm.hdr));
    };
    project::ProjectRef mapProject = manager.CreateProject(false);
    manager.SetMoveMapMode(nullptr, mapProject.Get(), 1);
    const size_t asked = h.ShownTasks().size();
    notify(wk::RVN_BEGINDRAG);
    notify(wk::RVN_KEYDOWN, 46);
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(h.ShownTasks().size(), asked);
    EXPECT_TRUE(library->ContainsResource(video));
    manager.SetMoveMapMode(nullptr, nullptr, 0);
    notify(wk::RVN_BEGINDRAG);
    EXPECT_EQ(drags, 1);
    EXPECT_TRUE(pane->GetDraggedResources().empty());
    wk::SetDragInterceptor(nullptr);
}

// A sound kind that presses the import's Cancel while its file is read.
struct CancellingSound : libtest::CTestKind {
    using CTestKind::CTestKind;
    // The test's own host window, which must not get the click. It is static because the resource
    // is created by the import and cannot be given the handle directly.
    static inline wk::HWND Host = 0;
    bool LoadFromFile(const std::string& path) override {
        const bool ok = CTestKind::LoadFromFile(path);
        // Presses Cancel in each top-level window other than the host, which reaches the progress
        // window without knowing its handle. The file has been read by then, so the cancel falls
        // between two files.
        for (wk::HWND w : wk::WindowRegistry::Get().TopLevel())
            if (w != Host)
                wk::SendMessage(w, wk::TDM_CLICK_BUTTON, WPARAM(wk::IDCANCEL), 0);
        return ok;
    }
};

// The first of five files presses Cancel while it loads. It was read successfully and is kept, and
// the other four are never started, hence a count of one.
TEST_F(ResourceCommandsTest, CancelInTheImportProgressKeepsWhatWasTaken) {
    CancellingSound::Host = host.m_hWnd;
    RegisterResourceKind(kResourceAudio, [](const std::shared_ptr<CResourceLibrary>& lib) {
        return ResourceObjectRef::Adopt(new CancellingSound(lib, kResourceAudio));
    });
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back((root / ("s" + std::to_string(i) + ".wav")).string());
        Write(paths.back(), "RIFF " + std::to_string(i));
    }
    const auto taken = ImportResourcePaths(library.get(), pane.get(), paths, 24005, 24006,
                                           kResourceAudio, pane.get());
    EXPECT_EQ(taken.size(), 1u);
    EXPECT_EQ(library->GetResourceCount(kResourceAudio), 1u);
    // Registering a kind is global, so the plain test kind is put back for the tests that follow.
    RegisterResourceKind(kResourceAudio, [](const std::shared_ptr<CResourceLibrary>& lib) {
        return ResourceObjectRef::Adopt(new libtest::CTestKind(lib, kResourceAudio));
    });
}

// A search text of 65536 characters can match no name, so each row goes and the selection with it.
// This also shows that the filter copes with such a length.
TEST_F(ResourceCommandsTest, AHugeSearchTextHidesEveryRowAndClearingItShowsThemAgain) {
    auto video = Add(kResourceVideo, "beach.mp4");
    Select({video});
    pane->GetSearchBox().SetWindowText(std::string(64 * 1024, 'b'));
    pane->ApplySearchFilter();
    EXPECT_EQ(pane->GetList()->GetRows()->GetCount(), 0);
    EXPECT_TRUE(pane->GetSelectedResources().empty());
    pane->GetSearchBox().SetWindowText("");
    pane->ApplySearchFilter();
    EXPECT_EQ(pane->GetList()->GetRows()->GetCount(), 2); // the group and its row
}

// The id is given out at once, but the picture goes into the list's images on the pane's own
// thread. An icon added on that thread is there immediately, and one from a worker has to wait for
// the message loop.
TEST_F(ResourceCommandsTest, ResourceIconsLandInTheListsImagesWhileThePaneLives) {
    std::shared_ptr<qc::library::IResourceIconStore> store = qc::library::GetResourceIconStore();
    ASSERT_TRUE(dynamic_cast<CPaneIconStore*>(store.get()));
    auto picture = [](CBufferedImage& image) { EXPECT_GE(image.Create(4, 4, 32, true), 0); };
    wk::ImageManager* images = pane->GetList()->GetImageManager();
    CBufferedImage here;
    picture(here);
    const int first = store->AddIcon(here);
    EXPECT_GE(first, CPaneIconStore::kFirstId);
    EXPECT_TRUE(images->GetNearestImage(UINT(first), 0));
    // From a worker: the picture waits for the pane's flush on its own thread.
    int second = -1;
    std::thread worker([&] {
        CBufferedImage there;
        picture(there);
        second = store->AddIcon(there);
    });
    // Joining the worker first makes it safe to read the id that it wrote.
    worker.join();
    EXPECT_EQ(second, first + 1);
    EXPECT_FALSE(images->GetNearestImage(UINT(second), 0));
    // Runs the waiting messages, among them the flush that moves the worker's picture into the
    // list.
    h.Pump();
    EXPECT_TRUE(images->GetNearestImage(UINT(second), 0));
    // After Done the program's store is no longer the pane's.
    pane->Done();
    EXPECT_FALSE(dynamic_cast<CPaneIconStore*>(qc::library::GetResourceIconStore().get()));
    CBufferedImage late;
    picture(late);
    // The local reference keeps the old store alive after the pane has let go of it, so a late
    // caller still gets a valid id.
    EXPECT_GE(store->AddIcon(late), 0); // the old store only counts
    // A new pane is made because TearDown calls Done on the pane once more and expects a working
    // one.
    pane = std::make_unique<CResourcesPane>();
    ASSERT_TRUE(pane->CreatePane(&host));
    pane->SetLibrary(library.get());
}

} // namespace
