/*
 * Exercises the project export without encoding a file: the tests call the driver callbacks and
 * the free helpers directly, and run Convert only where it has to fail. The project tests share
 * one fixture project with two disabled scenes, so building sources from it yields none and no
 * source factory is needed. ApplyFileEmulatorFile comes before anything that reads the project
 * through an export, since that call is what ties the two together.
 */
#include "media/export/ProjectExport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "media/export/ExportTables.h"
#include "model/project/ProjectTestDoubles.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/sequence/SequenceObjects.h"

namespace qc::exporting {
namespace {

// Gives each test a fresh titled project with scenes A and B, both disabled; a test that wants a
// source from it has to enable a scene first.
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
            // The cast result is used unchecked, so the scenes that AddNewScene returns must be
            // CSceneSettings objects.
            dynamic_cast<project::CSceneSettings*>(scene.Get())->SetEnabled(0);
        }
    }
    project::ProjectRef p;
};

// Nothing enabled: no source in either mode, and the run writes nothing.
TEST_F(ProjectExportTest, AProjectWithoutEnabledScenesHasNothingToExport) {
    // Counts factory calls over both modes. It must stay 0: even the joined export, which uses one
    // source for the whole project, makes none when no scene is enabled.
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
    // Checked after both failed runs, so neither mode may leave an empty or partial output behind.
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
    // Cleared by hand, so the next check proves that the second error requests the stop itself and
    // does not just inherit the first one's value.
    stop = 0;
    run.OnError(kErrorWrite, 0x99, stop);
    EXPECT_EQ(stop, kStop);
    // Code and subcode stay a pair from the first error: kErrorOpen with 0x1234, not kErrorWrite
    // with 0x99.
    EXPECT_EQ(run.GetErrorCode(), kErrorOpen);
    EXPECT_EQ(run.GetErrorSubcode(), 0x1234);

    // Low space stops only on the owner's answer, and records no error.
    CProjectExport low(nullptr, {});
    // For kErrorLowSpace the result argument carries the free MiB. With this answer 80 lets the
    // run go on and 3 stops it, and each report asks again.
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
    // The empty factory is never called, as no scene is enabled; the call is here to give the run
    // its project, from which the title and description are read.
    run.ApplyFileEmulatorFile(*p, nullptr, {});
    auto tags = media::CreatePropertyBag();
    tags->PutString("Artist", 0, "Someone");
    // Read day first: 5 June becomes 06/05/2020 as text and 2020-06-05 as date. Both numbers could
    // be a month, so a swapped reading would show.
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
    // This export was never given a project. The two strings still hold the values from above, so
    // the call has to clear them rather than leave them untouched.
    CProjectExport none(nullptr, {});
    none.GetDefaultChapterInfo(name, description);
    EXPECT_FALSE(name);
    EXPECT_FALSE(description);
}

// The window gets the preset's device and format commands; the project keeps its word and its
// modified state whatever the commands chose.
TEST_F(ProjectExportTest, AStoredPresetIsHandedToTheWindowOnce) {
    // The commands are listed in the order they must arrive, device before format. An empty list
    // means that nothing is sent and the function returns false.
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
                // Changes the stored word in the middle of the call, as a command handler may. The
                // checks below therefore need the word and the modified flag to be put back after
                // the commands, not merely left alone.
                p->SetDevice(std::int32_t(kPresetNotApplied | 1)); // the user's choice
            });
            EXPECT_EQ(applied, !c.commands.empty()) << c.word;
            EXPECT_EQ(got, c.commands) << c.word;
            EXPECT_EQ(p->Values().dstDevice, c.word);
            EXPECT_EQ(p->GetModifiedFlag(), modified) << c.word;
        }
    }
}

// A run's choices stay in the run: the process-wide media configuration is neither made nor
// changed, whatever the run asks of its encoder.
TEST_F(ProjectExportTest, RunsLeaveTheProcessWideMediaConfigurationAlone) {
    ExportSettings settings;
    settings.useHardwareEncoder = true;
    settings.deinterlacingMode = 7;
    settings.outputFolder = host.videos;
    const auto run = [&] {
        CProjectExport exporting(nullptr, settings);
        exporting.ApplyFileEmulatorFile(*p, nullptr, nullptr);
        EXPECT_TRUE(FAILED(exporting.Convert(nullptr, -1)));
    };
    // Starts with no configuration at all, to show that a run does not create one.
    SetGlobalMediaConfig({});
    run();
    EXPECT_FALSE(GetGlobalMediaConfig());
    auto config = media::CreatePropertyBag();
    // Both values differ from the run's settings (0 against true, 2 against 7), so a choice
    // leaking out of the run would be seen.
    config->PutInt("UseHWInEncoder", 0, 0);
    config->PutInt("DeinterlacingMode", 0, 2);
    SetGlobalMediaConfig(media::Ref<media::Object>(config.Get()));
    run();
    // The fallback -5 matches neither value, so a removed entry fails the check too.
    EXPECT_EQ(config->GetInt("UseHWInEncoder", 0, -5), 0);
    EXPECT_EQ(config->GetInt("DeinterlacingMode", 0, -5), 2);
    // The configuration outlives this test, so it is cleared for those that follow.
    SetGlobalMediaConfig({});
}

// The size limit counts only together with splitBySize: 500 KiB without it gives 0. The encoder
// choices pass through unchanged either way.
TEST(ExportRunSettings, TheDriverGetsTheSplitSizeAndTheEncoderChoices) {
    struct Case {
        bool splitBySize;
        std::int64_t kib;
        bool hardware;
        std::int32_t deinterlacing;
        std::int64_t wantKiB;
    };
    // clang-format off
    const Case cases[] = {
        {false, 500, false, 0, 0},
        {true,  500, true,  7, 500},
        {true,  0,   false, 2, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        ExportSettings settings;
        settings.splitBySize = c.splitBySize;
        settings.sizeLimitKiB = c.kib;
        settings.useHardwareEncoder = c.hardware;
        settings.deinterlacingMode = c.deinterlacing;
        const ConvertRunSettings run = MakeRunSettings(settings);
        EXPECT_EQ(run.sizeLimitKiB, c.wantKiB);
        EXPECT_EQ(run.encode.useHardware, c.hardware);
        EXPECT_EQ(run.encode.deinterlacing, c.deinterlacing);
    }
}

// What a profile leaves open (0) comes from the project; what it gives stays.
TEST_F(ProjectExportTest, OpenProfileValuesComeFromTheProject) {
    auto& meta = p->GetMetaTagsBlock();
    meta.width = 640;
    meta.height = 360;
    meta.frameRate = 25;
    meta.sampleRate = 48000;
    meta.channels = 1;
    media::VideoFormatInfo video;
    media::AudioFormatInfo audio;
    auto open = media::CreateStreamInfo(&video, &audio);
    CompleteOutputProfile(*open, *p);
    auto v =
        media::Query<media::IVideoFormat>(media::StreamInfoFormat(*open, "VideoStreamInfo", 0));
    auto a =
        media::Query<media::IAudioFormat>(media::StreamInfoFormat(*open, "AudioStreamInfo", 0));
    ASSERT_TRUE(v && a);
    EXPECT_EQ(v->GetInfo().width, 640);
    EXPECT_EQ(v->GetInfo().height, 360);
    EXPECT_EQ(v->GetInfo().frameRate, 25.0);
    EXPECT_EQ(a->GetInfo().sampleRate, 48000);
    EXPECT_EQ(a->GetInfo().channels, 1);
    // The project gives only a channel count, so the mask is the default for one channel: front
    // centre, 0x4.
    EXPECT_EQ(a->GetInfo().channelMask, 0x4u);

    // The project still says 640x360 at 25 and 48000 Hz mono, so a given value that was
    // overwritten would differ from those expected below.
    video.width = 320;
    video.height = 240;
    video.frameRate = 30;
    audio.sampleRate = 44100;
    audio.channels = 2;
    audio.channelMask = 0x3;
    auto given = media::CreateStreamInfo(&video, &audio);
    CompleteOutputProfile(*given, *p);
    v = media::Query<media::IVideoFormat>(media::StreamInfoFormat(*given, "VideoStreamInfo", 0));
    a = media::Query<media::IAudioFormat>(media::StreamInfoFormat(*given, "AudioStreamInfo", 0));
    EXPECT_EQ(v->GetInfo().width, 320);
    EXPECT_EQ(v->GetInfo().frameRate, 30.0);
    EXPECT_EQ(a->GetInfo().sampleRate, 44100);
    EXPECT_EQ(a->GetInfo().channels, 2);
}

// Only the last extension is replaced, so "clip.part.mkv" keeps ".part". A point in a folder name,
// as in "/v.d/clip", is not an extension, and ".xmp" is appended.
TEST_F(ProjectExportTest, SideFilesTakeTheOutputsName) {
    EXPECT_EQ(CProjectExport::SideFileName("/v/clip.mp4"), "/v/clip.xmp");
    EXPECT_EQ(CProjectExport::SideFileName("/v/clip.part.mkv"), "/v/clip.part.xmp");
    EXPECT_EQ(CProjectExport::SideFileName("/v.d/clip"), "/v.d/clip.xmp");
    EXPECT_EQ(CProjectExport::SideFileName("clip"), "clip.xmp");
}

// The files of a converter's list are the list's: an export closes only the sources it opened,
// so the list's next run reads its files again.
TEST_F(ProjectExportTest, AnExportClosesOnlyTheSourcesItOpened) {
    // Holds its own references, so the descriptors can still be inspected after the export is
    // destroyed.
    std::vector<TRef<CFileDesc>> descs;
    {
        CProjectExport run(nullptr, {});
        for (const bool borrowed : {true, false}) {
            ExportSource source;
            source.desc = TRef<CFileDesc>::Adopt(new CFileDesc(nullptr));
            // Set by hand, with no file behind it; closing the descriptor is what turns it back to
            // 0.
            source.desc->m_bOpened = 1;
            source.borrowed = borrowed;
            // Has to come before the push below, which moves the source and its reference away.
            descs.push_back(source.desc);
            run.Sources().push_back(std::move(source));
        }
    }                                  // the export goes as a finished run's does
    EXPECT_EQ(descs[0]->m_bOpened, 1); // the list's
    EXPECT_EQ(descs[1]->m_bOpened, 0); // the export's own
}

} // namespace
} // namespace qc::exporting
