// The editor's export window and qcexport run the same export: the projects of the export window's
// scenario, exported by qcexport and by the window's run with the factory H.264 profile, give files
// whose frames ffmpeg decodes alike (framemd5).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "media/profiles/ProfileManager.h"
#include "model/project/Project.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "ui/converter/ExportRun.h"

namespace {

namespace fs = std::filesystem;
using qc::test::RunCommand;

// Exports the same generated project twice, once by running the qcexport program and once in this
// process through the export window's run object, and compares the decoded frames. MakeFixture
// creates the source clips and the project file, the two Export functions each return the path of
// the file they wrote, and FrameMd5 turns such a file into one digest line per frame. Comparing
// digests of decoded frames leaves differences in the container out of the result. The run and the
// profile manager are members, so TearDown can release them even when a test stops early.
class ExportPathsOracle : public ::testing::Test {
protected:
    void SetUp() override {
        ffmpeg = qc::test::FindTool("ffmpeg");
        // Without ffmpeg the test is skipped, not failed. The skip returns from SetUp at this
        // point, but TearDown still runs, so it has to cope with a manager that was never made.
        if (ffmpeg.empty())
            GTEST_SKIP() << "ffmpeg missing";
        folder = qc::test::TestRoot() / "paths";
        fs::create_directories(folder);
        qc::app::RegisterProgramKinds();
        ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
        // The profile code is handed a raw pointer. TearDown sets it back to null before the
        // member that owns the object is destroyed.
        qc::profiles::SetProfileConfig(config.Get());
    }
    void TearDown() override {
        // The run was attached to the manager, so it lets go first. After that the manager closes
        // its files and is destroyed, and the configuration is withdrawn last.
        run.Detach();
        if (manager)
            manager->CloseAllFiles(false);
        manager.reset();
        qc::profiles::SetProfileConfig(nullptr);
    }
    static std::string Qcexport() {
        return (qc::test::BinaryDir() / "tools" / "qcexport" / "qcexport").string();
    }
    // The scenario's clips (FFV1 test patterns at 25 fps, 4 s) and the named fixture over them.
    std::string MakeFixture(const std::string& name) {
        const fs::path dir = folder / name;
        fs::create_directories(dir);
        for (const auto& [source, clip] : {std::pair{"testsrc2=size=320x240", "a.mkv"},
                                           std::pair{"testsrc=size=160x120", "b.mkv"}}) {
            // FFV1 is lossless, so both exports start from exact test patterns. Each clip has 4 x
            // 25 = 100 frames.
            auto r = RunCommand({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                                 std::string(source) + ":rate=25:duration=4", "-c:v", "ffv1",
                                 "-pix_fmt", "bgra", (dir / clip).string()});
            // The helpers use EXPECT because a fatal ASSERT cannot be used in a function that
            // returns a value.
            EXPECT_EQ(r.exitCode, 0) << r.err;
        }
        auto made = RunCommand({Qcexport(), "--make-fixture", name, dir.string()});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return (dir / (name + ".vproj")).string();
    }
    // The frames' digests as ffmpeg decodes them (its header lines left out).
    std::string FrameMd5(const std::string& file) {
        // Mapping 0:v restricts the digests to the video, so sound is not compared. The dash sends
        // the list to standard output, where RunCommand collects it.
        auto r =
            RunCommand({ffmpeg, "-v", "error", "-i", file, "-map", "0:v", "-f", "framemd5", "-"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string frames;
        std::size_t at = 0;
        while (at < r.out.size()) {
            std::size_t end = r.out.find('\n', at);
            // A last line without a line break ends at the end of the text. The substr below then
            // asks for one character too many, which it cuts to what is there.
            if (end == std::string::npos)
                end = r.out.size();
            if (r.out[at] != '#')
                frames += r.out.substr(at, end - at + 1);
            at = end + 1;
        }
        return frames;
    }
    // qcexport's export of the project with the editor's first PC MP4 profile.
    std::string ExportWithTool(const std::string& project, const std::string& out) {
        // Group 0 and type 27 must stay equal to the group and format chosen in ExportWithWindow,
        // or the two exports would use different profiles.
        auto r = RunCommand({Qcexport(), "--project", project, "--product", "Quillcut", "--group",
                             "0", "--type", "27", "--out-folder", (folder / out).string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The tool prints the path of the written file on its first line. Without a line break the
        // whole output is taken.
        return r.out.substr(0, r.out.find('\n'));
    }
    // The export window's run of the same project with the same profile, as the editor builds
    // and attaches it.
    std::string ExportWithWindow(const std::string& path, const std::string& out) {
        qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
        qc::project::ProjectLoadContext context;
        int complete = 0;
        EXPECT_TRUE(project->OpenProject(path, &complete, context));
        qc::profiles::ProfileManagerOptions options;
        options.installFolder = QC_FACTORY_PROGRAM_FOLDER;
        options.openFrameDefaults = true;
        manager = std::make_unique<qc::profiles::CProfileManager>("Quillcut", "Profiles",
                                                                  0x8000001C, options);
        manager->m_nGroup = 0;
        manager->SelectFormat(27);
        // The project is built for export before the run is attached to it, and its changed
        // resources are reloaded once the run has let go.
        EXPECT_EQ(project->BuildProject(qc::project::CProject::kBuildExport, nullptr, 0),
                  qc::project::CProject::kBuildDone);
        run.Choices().outputFolder = (folder / out).string();
        fs::create_directories(run.Choices().outputFolder);
        EXPECT_EQ(run.Attach(*project, nullptr, *manager), 1u);
        EXPECT_EQ(run.Run(true), S_OK) << run.State().firstError;
        // If nothing was written the path is empty, and the caller's file check reports it instead
        // of an index into an empty list.
        const std::string written = run.State().written.empty() ? "" : run.State().written[0];
        // The project is local to this function while the run outlives it, so the run must be
        // detached before the return.
        run.Detach();
        project->ReloadChangedResources(qc::project::CProject::kBuildExport, nullptr);
        return written;
    }

    std::string ffmpeg;
    fs::path folder;
    media::Ref<media::IProfileConfig> config;
    std::unique_ptr<qc::profiles::CProfileManager> manager;
    qc::ui::CExportRun run;
};

TEST_F(ExportPathsOracle, TheWindowAndTheToolExportTheSameFrames) {
    for (const char* name : {"objects", "objects-1080p30"}) {
        SCOPED_TRACE(name);
        const std::string project = MakeFixture(name);
        // Separate output folders keep the second export from overwriting the first.
        const std::string tool = ExportWithTool(project, std::string(name) + "-tool");
        const std::string window = ExportWithWindow(project, std::string(name) + "-window");
        ASSERT_TRUE(fs::is_regular_file(tool)) << tool;
        ASSERT_TRUE(fs::is_regular_file(window)) << window;
        const std::string frames = FrameMd5(tool);
        // Two empty digest lists would also be equal, so the comparison below counts only once
        // more than 40 frames were decoded.
        EXPECT_GT(std::count(frames.begin(), frames.end(), '\n'), 40);
        EXPECT_EQ(FrameMd5(window), frames);
    }
}

} // namespace
