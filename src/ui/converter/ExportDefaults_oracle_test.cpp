// The editor's export as a new user meets it: the factory profiles the build puts beside the
// program, nothing chosen. The output is judged by ffprobe.
#include "ui/converter/ExportRun.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

class ExportDefaultsTest : public project::testing::ProjectTest {
protected:
    void SetUp() override {
        if (test::FindTool("ffprobe").empty())
            GTEST_SKIP() << "ffprobe not installed";
        ProjectTest::SetUp();
        project::InstallSceneFactory();
        ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
        profiles::SetProfileConfig(config.Get());
        fs::remove_all(host.videos);
        fs::create_directories(host.videos);
    }
    void TearDown() override {
        run.Detach();
        if (manager)
            manager->CloseAllFiles(false);
        manager.reset();
        profiles::SetProfileConfig(nullptr);
        ProjectTest::TearDown();
    }
    std::string Probe(const std::string& file, const char* stream, const char* entries) {
        auto r = test::RunCommand({test::FindTool("ffprobe"), "-v", "error", "-select_streams",
                                   stream, "-show_entries", std::string("stream=") + entries, "-of",
                                   "csv=p=0", file});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    media::Ref<media::IProfileConfig> config;
    std::unique_ptr<profiles::CProfileManager> manager;
    CExportRun run;
};

// A 1920 x 1080, 25 fps project exported with the first profile of the PC's first format: H.264
// at the project's frame and rate with AAC (it was MPEG-4 Part 2 at 320 x 240 before the program
// shipped its factory profiles).
TEST_F(ExportDefaultsTest, AFullHdProjectsFirstExportIsH264AtItsFrameWithAac) {
    profiles::ProfileManagerOptions options;
    options.installFolder = QC_FACTORY_PROGRAM_FOLDER;
    options.openFrameDefaults = true; // the editor's export manager
    manager =
        std::make_unique<profiles::CProfileManager>("Quillcut", "Profiles", 0x8000001C, options);
    manager->m_nGroup = 0;
    ASSERT_EQ(manager->GetOutputFormatType(), 27);
    ASSERT_GE(manager->GetProfileCount(), 8);
    ASSERT_EQ(manager->GetProfileIndex(), 0);
    EXPECT_EQ(manager->GetProfile(0)->GetString("ProfileName", 0, ""),
              "H.264 - original size - standard quality - AAC 160 kbps");

    project::ProjectRef p = MakeBackgroundFixture();
    ASSERT_TRUE(p);
    p->SetResolution(1920, 1080);
    p->SetFrameRate(25);
    p->BuildProject(project::CProject::kBuildExport, nullptr, 0);
    ASSERT_EQ(run.Attach(*p, nullptr, *manager), 2u);
    run.SetChecked(1, false);
    ASSERT_EQ(run.Run(false), S_OK) << run.State().firstError;
    ASSERT_EQ(run.State().written.size(), 1u);
    const std::string out = run.State().written[0];
    EXPECT_EQ(fs::path(out).extension(), ".mp4");
    EXPECT_EQ(Probe(out, "v:0", "codec_name,width,height,r_frame_rate"), "h264,1920,1080,25/1\n");
    EXPECT_EQ(Probe(out, "a:0", "codec_name,sample_rate,channels"), "aac,48000,2\n");
}

} // namespace
} // namespace qc::ui
