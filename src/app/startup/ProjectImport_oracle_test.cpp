// The new-project import on a clip made by ffmpeg, with every object class and resource
// kind of the program registered; the packed scene file read by olefile.
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "model/objectbase/BaseObject.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::app {
namespace {

namespace fs = std::filesystem;

// Drives the import through the main window's commands, with the same clip given twice, so the
// second object's start shows whether clips are placed end to end. The scene is then packed to a
// file and checked from outside the program.
TEST(ProjectImportOracle, ClipsFollowEachOtherOnOneLayer) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("python3");
    RegisterProgramKinds();
    const fs::path folder = test::TestRoot() / "projectimport";
    fs::create_directories(folder);
    const std::string clip = (folder / "a.mp4").string();
    ASSERT_EQ(
        test::RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=duration=10.001:size=160x120:rate=25", "-c:v", "mpeg4", clip})
            .exitCode,
        0);

    wk::test::Harness harness;
    project::CProjectsManager manager;
    editor::CEditorContext context;
    project::SetProjectsManager(&manager);
    editor::SetEditorContext(&context);
    const settings::AppParams saved = settings::GetAppParams();
    ui::InstallTaskMessagePresenter();
    {
        ui::CQuillcutMainDlg dialog({}, false);
        ui::MainWindowServices services;
        services.splash = false;
        dialog.SetServices(std::move(services));
        ASSERT_TRUE(dialog.Create(ui::IDD_MAIN_WINDOW, nullptr));
        // The reply must be queued first: the wizard opens inside SendMessage, which returns only
        // after the command has been handled. That is also why the project can be checked directly
        // afterwards.
        wk::ModalAnswers::Get().QueueModal("CWizardProjectSettingsDlg", wk::IDOK,
                                           "{\"mode\":2,\"files\":[\"" + clip + "\",\"" + clip +
                                               "\"]}");
        dialog.SendMessage(wk::WM_COMMAND, 22012, 0);
        ASSERT_EQ(manager.GetProjectCount(), 1);
        project::ProjectRef p = manager.GetProject();
        auto* scene = dynamic_cast<project::CScene*>(p->GetCurrentScene(false).Get());
        ASSERT_TRUE(scene);
        const auto& objects = scene->GetContainer()->GetLayersCollection()->GetObjects();
        ASSERT_EQ(objects.size(), 2u);
        const double rate = p->GetFrameRate();
        // The clip's own length in frames of the project (its container rounds it to whole
        // frames of 25 fps), then the clip again right after it.
        const int clipFrames = objects[0]->GetDuration();
        EXPECT_EQ(objects[0]->GetClassId(), 33);
        EXPECT_EQ(objects[1]->GetClassId(), 33);
        // 10.001 s at 25 fps is 250.025 frames; rounded up to 251 whole frames that is 251 / 25 =
        // 10.04 s. One frame of tolerance covers the conversion to the project's rate.
        EXPECT_NEAR(clipFrames, 10.04 * rate, 1.0);
        EXPECT_EQ(objects[0]->GetStartTime(), 0);
        // No gap and no overlap: the second object starts on the frame where the first one ends.
        EXPECT_EQ(objects[1]->GetStartTime(), clipFrames);
        EXPECT_EQ(objects[1]->GetDuration(), clipFrames);

        // Pack the scene; olefile reads what was written.
        p->SetCurrentScene(scene);
        const std::string packed = (folder / "scene.vscn").string();
        // The file dialog's answer is also set before its command is sent, for the same reason as
        // the wizard's.
        harness.AnswerFile({packed});
        dialog.SendMessage(wk::WM_COMMAND, 22040, 0);
        ASSERT_TRUE(fs::exists(packed));
        // The script exits with 0 only if olefile recognises the packed scene as an OLE compound
        // file.
        EXPECT_EQ(test::RunCommand({"/usr/bin/python3", "-c",
                                    "import olefile, sys; "
                                    "sys.exit(0 if olefile.isOleFile(sys.argv[1]) else 1)",
                                    packed})
                      .exitCode,
                  0);
        // The projects are closed while the main window still exists, and the window is destroyed
        // before the block ends.
        manager.CloseAllProjects();
        dialog.DestroyWindow();
    }
    // The manager and the context are locals of this test, so both global pointers are cleared
    // before they go away.
    project::SetProjectsManager(nullptr);
    editor::SetEditorContext(nullptr);
    settings::GetAppParams() = saved;
    wk::ModalAnswers::Get().Clear();
}

} // namespace
} // namespace qc::app
