// The new-project wizard importing clips made by ffmpeg (their sizes and aspects read back with
// ffprobe): the frame size follows the clip's shape, its aspect and the device's presets.
#include <filesystem>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "model/project/ProjectsManager.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/wizards/WizardProjectSettingsDlg.h"

namespace qc::app {
namespace {

namespace fs = std::filesystem;

// Each case makes a real clip, imports it through the wizard and compares the project's frame
// size. With a 16:9 aspect on 1440x1080, reAspect 1 keeps the height and widens to 1080 * 16 / 9 =
// 1920, while reAspect 0 keeps the width and lowers the height to 1440 * 9 / 16 = 810. The last
// two cases have no stored aspect and choose a device, whose size is expected in place of the
// clip's 1920x1088 or 1280x718.
TEST(NewProjectWizardOracle, ImportedClipsSetTheFrameSize) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("ffprobe");
    RegisterProgramKinds();
    const fs::path folder = test::TestRoot() / "wizard";
    fs::create_directories(folder);
    struct Case {
        const char* name;
        int w, h;
        const char* aspect;
        int device, reAspect, ew, eh;
    } cases[] = {
        {"wide1.mp4", 1440, 1080, "16:9", 0, 1, 1920, 1080},
        {"wide0.mp4", 1440, 1080, "16:9", 0, 0, 1440, 810},
        {"dvd.mp4", 1920, 1088, "", 8, 1, 1024, 576},
        {"twitter.mp4", 1280, 718, "", 9, 1, 1280, 720},
    };
    wk::test::Harness harness;
    project::CProjectsManager manager;
    project::SetProjectsManager(&manager);
    // The parameters are global, so a copy is kept and written back at the end for the tests that
    // follow.
    const settings::AppParams saved = settings::GetAppParams();
    ui::InstallTaskMessagePresenter();
    for (const Case& c : cases) {
        const std::string clip = (folder / c.name).string();
        std::vector<std::string> make = {
            "ffmpeg",
            "-v",
            "error",
            "-y",
            "-f",
            "lavfi",
            "-i",
            "testsrc=duration=1:size=" + std::to_string(c.w) + "x" + std::to_string(c.h) + ":rate=25",
            "-c:v",
            "mpeg4"};
        // An empty aspect leaves the option out, so the clip is written without an explicit aspect
        // ratio.
        if (*c.aspect)
            make.insert(make.end(), {"-aspect", c.aspect});
        make.push_back(clip);
        ASSERT_EQ(test::RunCommand(make).exitCode, 0) << c.name;
        // Reading the clip back proves that it has the size and aspect the case relies on, so a
        // wrong project size below points at the import and not at the encoder.
        const test::CommandResult probe = test::RunCommand(
            {"ffprobe", "-v", "error", "-show_streams", "-select_streams", "v:0", clip});
        EXPECT_NE(probe.out.find("width=" + std::to_string(c.w)), std::string::npos);
        EXPECT_NE(probe.out.find("height=" + std::to_string(c.h)), std::string::npos);
        if (*c.aspect) {
            EXPECT_NE(probe.out.find(std::string("display_aspect_ratio=") + c.aspect),
                      std::string::npos);
        }

        // Both parameters are set before the project and the wizard are created, so the whole
        // import runs under this case's mode.
        settings::GetAppParams().ReAspectMode = c.reAspect;
        settings::GetAppParams().UseChangeProjectSettings = 1;
        project::ProjectRef p = manager.CreateProject(true);
        ASSERT_TRUE(p);
        ui::CWizardProjectSettingsDlg wizard(p.Get(), 0);
        // The answer is queued before DoModal, which would otherwise have no reply in the headless
        // harness. It stands for the user's input: the mode, the device and the one file.
        wk::ModalAnswers::Get().QueueModal("CWizardProjectSettingsDlg", wk::IDOK,
                                           "{\"mode\":2,\"device\":" + std::to_string(c.device) +
                                               ",\"files\":[\"" + clip + "\"]}");
        ASSERT_EQ(wizard.DoModal(), wk::IDOK) << c.name;
        EXPECT_EQ(p->GetWidth(), c.ew) << c.name;
        EXPECT_EQ(p->GetHeight(), c.eh) << c.name;
        EXPECT_DOUBLE_EQ(p->GetFrameRate(), 25.0) << c.name;
        // The title is the file name without its extension, so "wide1.mp4" gives "wide1".
        EXPECT_EQ(p->GetTitle(), fs::path(c.name).stem().string());
        EXPECT_EQ(wizard.m_MediaFiles, (std::vector<std::string>{clip}));
        // Closing the project here lets the next case start with an empty manager.
        manager.CloseAllProjects();
    }
    // The manager is a local object, so the global pointer is cleared before it goes out of scope.
    project::SetProjectsManager(nullptr);
    settings::GetAppParams() = saved;
    wk::ModalAnswers::Get().Clear();
}

// Checks the wizard's result twice, in the log lines and in the saved file. The title and
// frequency come from the queued answer, the author and frame size from the defaults set here.
TEST(NewProjectWizardOracle, TheSavedProjectHoldsWhatTheWizardWrote) {
    QC_REQUIRE_TOOL("python3");
    RegisterProgramKinds();
    wk::test::Harness harness;
    project::CProjectsManager manager;
    project::SetProjectsManager(&manager);
    const settings::AppParams saved = settings::GetAppParams();
    ui::InstallTaskMessagePresenter();
    settings::GetAppParams().DefAuthor = "Ann";
    settings::GetAppParams().DefDevice = 1;
    settings::GetAppParams().DefWidth = 1280;
    settings::GetAppParams().DefHeight = 720;
    // The stored default 25025 is expected to appear as 25.000000 in the log line below.
    settings::GetAppParams().DefFrameRate = 25025;
    project::ProjectRef p = manager.CreateProject(true);
    ASSERT_TRUE(p);
    // Capturing starts before the wizard runs, because the lines checked below are written while
    // it does.
    test::LogCapture log;
    ui::CWizardProjectSettingsDlg wizard(p.Get(), 0);
    wk::ModalAnswers::Get().QueueModal("CWizardProjectSettingsDlg", wk::IDOK,
                                       R"({"mode":1,"title":"Holiday","frequency":48000})");
    ASSERT_EQ(wizard.DoModal(), wk::IDOK);
    // Only the start of the line is compared, as the creation date that follows changes with every
    // run.
    EXPECT_TRUE(log.ContainsPrefix("\tTitle=Holiday, Author=Ann, Publisher=, Copyright=, "
                                   "CreationDate="));
    EXPECT_TRUE(log.Contains("\tResolution=1280x720, FrameRate=25.000000, BackColor=0, "
                             "BackTransperency=100"));
    // The text has to match the log letter for letter, spelling included.
    EXPECT_TRUE(log.Contains("\tFrequncy=48000, Channels=2"));
    const std::string path = (test::TestRoot() / "holiday.vproj").string();
    project::ProjectSaveContext context;
    ASSERT_TRUE(p->SaveProject(path, context));
    // A separate Python script reads the saved file, so the check does not lean on the program's
    // own loading code.
    const test::CommandResult dump = test::RunCommand(
        {"/usr/bin/python3", (test::SourceDir() / "tools/qcstore/propsetdump.py").string(), path,
         "{BB419701-82F8-419C-BD16-C3873FD951E0}"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("Title 0x001F 'Holiday'"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("Author 0x001F 'Ann'"), std::string::npos) << dump.out;
    // Only the presence of the date is checked, since its value depends on when the test runs.
    EXPECT_NE(dump.out.find(" Date 0x"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("Width 0x0003 1280"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("Height 0x0003 720"), std::string::npos) << dump.out;
    manager.CloseAllProjects();
    project::SetProjectsManager(nullptr);
    settings::GetAppParams() = saved;
}

} // namespace
} // namespace qc::app
