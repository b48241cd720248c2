#include "media/export/ProjectExport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "media/export/ExportTables.h"
#include "model/project/ProjectTestDoubles.h"
#include "platform/media/core/PropertyBag.h"

namespace qc::exporting {
namespace {

class ProjectExportTest : public project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        project::InstallSceneFactory();
        p = project::CProject::CreateNew(nullptr, false);
        p->GetMetaTagsBlock().title = "Film";
        p->GetMetaTagsBlock().description = "About it";
        for (const char* title : {"A", "B"}) {
            project::SceneRef scene = p->AddNewScene();
            scene->SetTitle(title);
            dynamic_cast<project::CSceneSettings*>(scene.Get())->SetEnabled(0);
        }
    }
    project::ProjectRef p;
};

// Nothing enabled: no source in either mode, and the run writes nothing.
TEST_F(ProjectExportTest, AProjectWithoutEnabledScenesHasNothingToExport) {
    int made = 0;
    auto factory = [&](project::CProject&, const project::CSceneSettings*) {
        ++made;
        return media::Ref<media::Object>();
    };
    for (bool join : {false, true}) {
        ExportSettings settings;
        settings.join = join;
        settings.outputFolder = host.videos;
        CProjectExport run(nullptr, settings);
        EXPECT_EQ(run.ApplyFileEmulatorFile(*p, nullptr, factory), 0u) << join;
        EXPECT_EQ(run.IsSeparate(), !join);
        EXPECT_TRUE(FAILED(run.Convert(nullptr, -1)));
        EXPECT_FALSE(run.GetFailureMessage().empty());
    }
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(std::filesystem::is_empty(host.videos));
}

TEST_F(ProjectExportTest, TheFirstErrorIsKeptAndStopsTheRun) {
    CProjectExport run(nullptr, {});
    StopFlag stop = 0;
    run.OnError(11, 0, stop); // not an error code: ignored
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(run.GetErrorCode(), 0);
    run.OnError(kErrorOpen, 0x1234, stop);
    EXPECT_EQ(stop, kStop);
    stop = 0;
    run.OnError(kErrorWrite, 0x99, stop);
    EXPECT_EQ(stop, kStop);
    EXPECT_EQ(run.GetErrorCode(), kErrorOpen);
    EXPECT_EQ(run.GetErrorSubcode(), 0x1234);

    // Low space stops only on the owner's answer, and records no error.
    CProjectExport low(nullptr, {});
    std::vector<std::int64_t> asked;
    low.askDiskFull = [&](std::int64_t freeMiB) {
        asked.push_back(freeMiB);
        return freeMiB <= 5;
    };
    stop = 0;
    low.OnError(kErrorLowSpace, 80, stop);
    EXPECT_EQ(stop, 0);
    low.OnError(kErrorLowSpace, 3, stop);
    EXPECT_EQ(stop, kStop);
    EXPECT_TRUE(low.WasAborted());
    EXPECT_EQ(low.GetErrorCode(), 0);
    EXPECT_EQ(asked, (std::vector<std::int64_t>{80, 3}));
}

TEST_F(ProjectExportTest, TagsCompleteTheProjectsRecord) {
    CProjectExport run(nullptr, {});
    run.ApplyFileEmulatorFile(*p, nullptr, {});
    auto tags = media::CreatePropertyBag();
    tags->PutString("Artist", 0, "Someone");
    tags->PutString("Date", 0, "05.06.2020");
    xmp::ProjectMetaTags record = run.MakeMetaRecord(tags.Get());
    EXPECT_EQ(record.title, "Film");
    EXPECT_EQ(record.author, "Someone");
    EXPECT_EQ(record.dateText, "06/05/2020");
    EXPECT_EQ(record.date, "2020-06-05");
    tags->PutString("Date", 0, "not a date");
    EXPECT_NE(run.MakeMetaRecord(tags.Get()).dateText, "not a date");

    std::optional<std::string> name, description;
    run.GetDefaultChapterInfo(name, description);
    EXPECT_EQ(name, std::optional<std::string>("Film"));
    EXPECT_EQ(description, std::optional<std::string>("About it"));
    CProjectExport none(nullptr, {});
    none.GetDefaultChapterInfo(name, description);
    EXPECT_FALSE(name);
    EXPECT_FALSE(description);
}

// The window gets the preset's device and format commands; the project keeps its word and its
// modified state whatever the commands chose.
TEST_F(ProjectExportTest, AStoredPresetIsHandedToTheWindowOnce) {
    struct Case {
        std::int32_t word;
        std::vector<int> commands;
    } cases[] = {{0, {}},
                 {3, {25165, 25125}},
                 {12, {25150, 25100}},
                 {std::int32_t(kPresetNotApplied | 3), {}},
                 {13, {}}};
    for (const Case& c : cases) {
        for (bool modified : {false, true}) {
            p->Values().dstDevice = c.word;
            p->SetModified(modified);
            std::vector<int> got;
            const bool applied = ApplyProjectExportPreset(*p, [&](int command) {
                got.push_back(command);
                p->SetDevice(std::int32_t(kPresetNotApplied | 1)); // the user's choice
            });
            EXPECT_EQ(applied, !c.commands.empty()) << c.word;
            EXPECT_EQ(got, c.commands) << c.word;
            EXPECT_EQ(p->Values().dstDevice, c.word);
            EXPECT_EQ(p->GetModifiedFlag(), modified) << c.word;
        }
    }
}

TEST_F(ProjectExportTest, SideFilesTakeTheOutputsName) {
    EXPECT_EQ(CProjectExport::SideFileName("/v/clip.mp4"), "/v/clip.xmp");
    EXPECT_EQ(CProjectExport::SideFileName("/v/clip.part.mkv"), "/v/clip.part.xmp");
    EXPECT_EQ(CProjectExport::SideFileName("/v.d/clip"), "/v.d/clip.xmp");
    EXPECT_EQ(CProjectExport::SideFileName("clip"), "clip.xmp");
}

} // namespace
} // namespace qc::exporting
