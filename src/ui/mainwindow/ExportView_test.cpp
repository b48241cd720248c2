// The main window's export view over two open projects, with the export window's own profile
// manager (lossless MKV): its list, its run and its outputs are the current project's (headless).

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/xmp/XMPHelper.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/converter/ConverterWindow.h"
#include "ui/converter/LosslessManager.h"
#include "ui/converter/ManagerProfiles.h"
#include "ui/mainwindow/QuillcutMainDlg.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// Drives a real main window without a display and checks that its export view follows the current
// project. SetUp builds the shared state in order: toolkit and settings, a profile manager holding
// one loaded profile, the global projects manager and editor context, then the dialog that uses
// them. The test opens one project, enters export mode, makes a second project current and
// compares rows, run and written files with it. TearDown undoes the globals, which point at
// members of this fixture, after the dialog has gone.
class ExportViewTest : public project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The last argument 0 keeps a driver that the environment has already set.
        setenv("SDL_AUDIODRIVER", "dummy", 0); // the preview plays into no sound device
        project::InstallSceneFactory();
        ASSERT_TRUE(xmp::InitXmpToolkit());
        // The whole settings object is copied before the next line changes it, and TearDown writes
        // the copy back, so later tests see the former values.
        saved = settings::GetAppParams();
        settings::GetAppParams().UsedDevice = 0;
        ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
        profiles::SetProfileConfig(config.Get());
        profiles::ProfileManagerOptions options;
        options.installFolder = (qc::test::TestRoot() / "exportview-install").string() + "/";
        fs::create_directories(options.installFolder);
        profileManager =
            std::make_unique<profiles::CProfileManager>("Quillcut", "Profiles", 0, options);
        profileManager->m_nGroup = 0;
        profileManager->SelectFormat(16);
        auto profile = media::CreatePropertyBag();
        ASSERT_TRUE(SUCCEEDED(profile->LoadFromFile(
            (qc::test::SourceDir() / "tools/qcexport/fixtures/ffv1-flac-25.xml").string())));
        LeaveFrameOpen(*profile);
        profileManager->AddProfile(profile.Get());
        // Selects the last profile in the manager, which is the one just added: with three
        // profiles the index is 2.
        profileManager->SetProfileIndex(profileManager->GetProfileCount() - 1);
        // Outputs of an earlier run are deleted first, so what the folder holds afterwards comes
        // from this test.
        fs::remove_all(host.videos);
        fs::create_directories(host.videos);
        project::SetProjectsManager(&projects);
        editor::SetEditorContext(&context);
        dialog = std::make_unique<CQuillcutMainDlg>(std::function<void()>{}, false);
        MainWindowServices services;
        services.splash = false;
        // The window gets a borrowed pointer while the fixture keeps ownership, so the manager has
        // to outlive the dialog.
        services.exportProfiles = [this] { return profileManager.get(); };
        dialog->SetServices(std::move(services));
        ASSERT_TRUE(dialog->Create(IDD_MAIN_WINDOW, nullptr));
        ASSERT_TRUE(dialog->GetConverter().m_hWnd);
    }
    // GoogleTest also calls this when an ASSERT ended SetUp early, so the dialog may be null. It
    // leaves export mode and is destroyed first, while the projects, context and profile manager
    // it was given still exist.
    void TearDown() override {
        if (dialog) {
            dialog->m_Export.LeaveExportMode(true);
            dialog->DestroyWindow();
            dialog.reset();
        }
        projects.CloseAllProjects();
        project::SetProjectsManager(nullptr);
        editor::SetEditorContext(nullptr);
        profileManager.reset();
        profiles::SetProfileConfig(nullptr);
        settings::GetAppParams() = saved;
        ProjectTest::TearDown();
    }
    // The background fixture under a title of its own, open and current.
    project::ProjectRef Open(const std::string& title) {
        project::ProjectRef p = MakeBackgroundFixture();
        EXPECT_TRUE(p);
        // Both projects come from the same fixture, so the title is what tells their paths apart.
        p->GetMetaTagsBlock().title = title;
        projects.AddProject(p.Get());
        projects.SetCurrentProject(p.Get());
        return p;
    }
    // Returns copies, so the first project's paths can still be compared after the view has
    // rebuilt its rows.
    std::vector<std::string> RowPaths() {
        std::vector<std::string> paths;
        for (const ExportRow& row : dialog->GetConverter().GetExportRun().Rows())
            paths.push_back(row.path);
        return paths;
    }

    wk::test::Harness h;
    project::CProjectsManager projects;
    editor::CEditorContext context;
    settings::AppParams saved;
    media::Ref<media::IProfileConfig> config;
    std::unique_ptr<profiles::CProfileManager> profileManager;
    std::unique_ptr<CQuillcutMainDlg> dialog;
};

TEST_F(ExportViewTest, ListAndRunAreTheCurrentProjects) {
    project::ProjectRef walk = Open("walk");
    dialog->SendMessage(wk::WM_COMMAND, ID_PROJECT_BUILDPROJECT, 0);
    h.Pump();
    ASSERT_TRUE(dialog->IsExportMode());
    const std::vector<std::string> walkRows = RowPaths();
    // Without this check an empty list would pass the loop below without testing a path.
    ASSERT_FALSE(walkRows.empty());
    for (const std::string& path : walkRows)
        EXPECT_NE(path.find("walk"), std::string::npos) << path;

    // A second project made current while the view shows walk: the list is snd's, and so are
    // the run's sources and its outputs.
    project::ProjectRef snd = Open("snd");
    h.Pump();
    ASSERT_TRUE(dialog->IsExportMode());
    CExportRun& run = dialog->GetConverter().GetExportRun();
    EXPECT_EQ(run.GetProject(), snd.Get());
    const std::vector<std::string> sndRows = RowPaths();
    // Two projects made from one fixture must give equally long lists.
    ASSERT_EQ(sndRows.size(), walkRows.size());
    for (const std::string& path : sndRows)
        EXPECT_NE(path.find("snd"), std::string::npos) << path;
    // Scenes are compared by address, so a scene of the other project fails even if it looks the
    // same. Rows without a scene are passed over.
    for (const ExportRow& row : run.Rows())
        if (row.scene) {
            EXPECT_NE(std::find_if(snd->GetScenes().begin(), snd->GetScenes().end(),
                                   [&](const auto& s) { return s.Get() == row.scene; }),
                      snd->GetScenes().end());
        }
    exporting::ExportJobEvents events;
    // Answers the overwrite question in code, as nobody is there to do it.
    events.askOverwrite = [](const std::string&) { return exporting::OverwriteAnswer::Yes; };
    ASSERT_TRUE(SUCCEEDED(run.Run(true, events))) << run.State().firstError;
    ASSERT_FALSE(run.State().written.empty());
    for (const std::string& out : run.State().written) {
        // Looks at the file name alone, so a folder that contains the title cannot satisfy the
        // check.
        EXPECT_NE(fs::path(out).filename().string().find("snd"), std::string::npos) << out;
        EXPECT_EQ(fs::path(out).filename().string().find("walk"), std::string::npos) << out;
    }
}

} // namespace
} // namespace qc::ui
