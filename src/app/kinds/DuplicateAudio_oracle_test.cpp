// A duplicate of a video object sounds its source: the scene's mixed audio while only the
// duplicate plays equals, sample for sample, the mix while only the source plays, shifted by the
// duplicate's start (the clip made by ffmpeg).
#include <gtest/gtest.h>

#include <cmath>

#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/container/ObjectsContainer.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/sprite/DuplicateObject.h"
#include "objects/video/VideoObject.h"

namespace qc::app {
namespace {

std::vector<std::int16_t> MixedAudio(project::CScene& scene, CDuplicateObject* d = nullptr) {
    std::uint64_t features = 0;
    scene.BeginPlayMode(0, nullptr, &features, nullptr);
    if (d) {
        EXPECT_TRUE(d->HasFileEmulator());
    }
    std::vector<std::int16_t> all;
    for (int i = 0; i < 1000; ++i) {
        auto sample = scene.ReadAudio(100);
        if (!sample)
            break;
        const auto* pcm = reinterpret_cast<const std::int16_t*>(sample->GetData());
        all.insert(all.end(), pcm, pcm + sample->GetSize() / 2);
    }
    scene.ReloadChangedResources(0);
    return all;
}

TEST(DuplicateAudioOracle, DuplicatePlaysTheSourcesSoundAtItsOwnTimes) {
    const std::string ffmpeg = qc::test::FindTool("ffmpeg");
    if (ffmpeg.empty())
        GTEST_SKIP() << "ffmpeg not installed";
    RegisterProgramKinds();
    const std::string clip = (qc::test::TestRoot() / "tone.mp4").string();
    auto r = qc::test::RunCommand(
        {ffmpeg, "-v",    "error",     "-y",
         "-f",   "lavfi", "-i",        "testsrc=size=160x120:rate=25:duration=2",
         "-f",   "lavfi", "-i",        "sine=frequency=440:duration=2:sample_rate=48000",
         "-c:v", "mpeg4", "-c:a",      "aac",
         "-ac",  "2",     "-shortest", clip});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    VideoLayersSetup setup;
    setup.frames = 100;
    setup.layers = {{clip, 0, 0, 160, 120}};
    std::vector<CBaseObject*> objects;
    project::ProjectRef project = MakeVideoLayersFixture(setup, &objects);
    ASSERT_TRUE(project && objects.size() == 1);
    auto* scene = dynamic_cast<project::CScene*>(project->GetScene(0).Get());
    ASSERT_NE(scene, nullptr);
    CBaseObject* source = objects[0];
    source->SetStartAndDuration(0, 50, false);

    scene->SetDuration(100, false, nullptr);
    // The source alone over the first two seconds.
    const std::vector<std::int16_t> alone = MixedAudio(*scene);
    ASSERT_GT(alone.size(), 48000u * 2 * 3);

    // Now the source is hidden and its duplicate plays from 2 s.
    auto* duplicate = new CDuplicateObject();
    duplicate->SetSourceType(kDuplicateObject);
    duplicate->SetDuplicatedObjectId(source->GetObjectId());
    duplicate->GetSettings().AudioTrack = 0;
    duplicate->GetSettings().LoopMode = kLoopHide;
    duplicate->SetStartAndDuration(50, 50, false);
    scene->GetContainer()->Add(duplicate);
    duplicate->SetRect(160, 0, 320, 120);
    duplicate->SetStartAndDuration(50, 50, false);
    duplicate->Release();
    source->SetVisible(0);
    scene->SetDuration(100, false, nullptr);
    const std::vector<std::int16_t> copied = MixedAudio(*scene, duplicate);
    ASSERT_EQ(copied.size(), alone.size());

    const std::size_t shift = 48000 * 2 * 2; // 2 s of 48 kHz stereo
    double loud = 0;
    // Equal but for the reader's short fades at the edges of a content part (1 ms each side).
    const std::size_t edge = 48 * 2;
    std::size_t differ = 0, inside = 0;
    for (std::size_t i = 0; i < shift; ++i) {
        loud = std::max(loud, std::abs(double(alone[i])));
        if (copied[shift + i] != alone[i]) {
            ++differ;
            inside += i >= edge && i + edge < shift;
        }
    }
    std::printf("duplicate vs source: %zu of %zu samples differ, %zu away from the edges\n", differ,
                shift, inside);
    EXPECT_GT(loud, 1000); // the tone is there
    EXPECT_EQ(inside, 0u);
    // Before its start the duplicate is silent.
    for (std::size_t i = 0; i < shift; i += 97)
        ASSERT_EQ(copied[i], 0) << i;
}

} // namespace
} // namespace qc::app
