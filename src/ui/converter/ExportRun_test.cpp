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

// The background fixture (scenes "A", disabled "B", "C:1") exported through the window's run with
// the lossless profile of qcexport's fixtures in the PC's MKV list.
class ExportRunTest : public project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        project::InstallSceneFactory();
        ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
        profiles::SetProfileConfig(config.Get());
        profiles::ProfileManagerOptions options;
        options.installFolder = (test::TestRoot() / "install").string() + "/";
        fs::create_directories(options.installFolder);
        manager = std::make_unique<profiles::CProfileManager>("Quillcut", "Profiles", 0, options);
        manager->m_nGroup = 0;
        manager->SelectFormat(16);
        auto profile = media::CreatePropertyBag();
        ASSERT_TRUE(SUCCEEDED(profile->LoadFromFile(
            (test::SourceDir() / "tools/qcexport/fixtures/ffv1-flac-25.xml").string())));
        manager->AddProfile(profile.Get());
        manager->SetProfileIndex(manager->GetProfileCount() - 1);
        p = MakeBackgroundFixture();
        ASSERT_TRUE(p);
        fs::remove_all(host.videos);
        fs::create_directories(host.videos);
    }
    void TearDown() override {
        run.Detach();
        manager.reset();
        profiles::SetProfileConfig(nullptr);
        ProjectTest::TearDown();
    }
    std::size_t Attach() {
        p->BuildProject(project::CProject::kBuildExport, nullptr, 0);
        return run.Attach(*p, nullptr, *manager);
    }

    media::Ref<media::IProfileConfig> config;
    std::unique_ptr<profiles::CProfileManager> manager;
    project::ProjectRef p;
    CExportRun run;
};

TEST_F(ExportRunTest, OneCheckedRowPerEnabledSceneSharedWithTheManager) {
    ASSERT_EQ(Attach(), 2u);
    EXPECT_EQ(run.Rows()[0].path, "Title: bg - A");
    EXPECT_EQ(run.Rows()[1].path, "Title: bg - C:1");
    EXPECT_TRUE(run.Rows()[0].checked && run.Rows()[1].checked);
    ASSERT_EQ(manager->GetFileCount(), 2);
    EXPECT_EQ(manager->GetOutputPath(1), run.GetOutputName(1));
    EXPECT_EQ(fs::path(run.GetOutputName(0)).extension(), ".mkv");
    run.Detach();
    EXPECT_EQ(manager->GetFileCount(), 0);
}

TEST_F(ExportRunTest, RunsTheCheckedRowsAndReportsProgress) {
    ASSERT_EQ(Attach(), 2u);
    // Nothing checked and not all asked: nothing written.
    run.SetChecked(0, false);
    run.SetChecked(1, false);
    EXPECT_EQ(run.Run(false, nullptr), S_FALSE);
    EXPECT_TRUE(run.State().written.empty());
    // One row: one output; the unchecked row stays in the list.
    run.SetChecked(1, true);
    int reports = 0;
    bool sawRunning = false;
    ASSERT_EQ(run.Run(false,
                      [&](const ExportRunState& s) {
                          ++reports;
                          sawRunning = sawRunning || s.running;
                      }),
              S_OK);
    EXPECT_TRUE(sawRunning);
    EXPECT_GE(reports, 2);
    ASSERT_EQ(run.State().written.size(), 1u);
    EXPECT_NE(run.State().written[0].find("C_1"), std::string::npos) << run.State().written[0];
    EXPECT_TRUE(fs::is_regular_file(run.State().written[0]));
    EXPECT_EQ(run.State().fileCount, 1);
    EXPECT_EQ(run.State().totalPercent, 100);
    EXPECT_EQ(run.Rows().size(), 2u);
    EXPECT_EQ(manager->GetFileCount(), 2);
    // All: both, the existing output replaced when the question says Yes.
    int asked = 0;
    run.askOverwrite = [&](const std::string&) {
        ++asked;
        return exporting::OverwriteAnswer::Yes;
    };
    ASSERT_EQ(run.Run(true, nullptr), S_OK);
    EXPECT_EQ(run.State().written.size(), 2u);
    EXPECT_EQ(asked, 1);
    // A stop request ends the run without its files counted as written.
    run.askOverwrite = [](const std::string&) { return exporting::OverwriteAnswer::Yes; };
    const HRESULT stopped = run.Run(true, [&](const ExportRunState& s) {
        if (s.running)
            run.RequestStop();
    });
    EXPECT_TRUE(FAILED(stopped));
    EXPECT_TRUE(run.State().firstError.empty());
}

} // namespace
} // namespace qc::ui
