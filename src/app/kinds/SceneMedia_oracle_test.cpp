// An export of many scenes keeps open only the media files of the scenes it is reading: each
// scene's objects close their clip's readers once the export has left the scene (the clip made by
// ffmpeg).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "media/projectplayback/ExportFixtures.h"
#include "media/projectplayback/ProjectPlayback.h"

namespace qc::app {
namespace {

TEST(SceneMediaOracle, ExportOfManyScenesClosesTheClipsOfTheScenesBehindIt) {
    const std::string ffmpeg = qc::test::FindTool("ffmpeg");
    if (ffmpeg.empty())
        GTEST_SKIP() << "ffmpeg not installed";
    RegisterProgramKinds();
    const std::filesystem::path clip = qc::test::TestRoot() / "scenes.mp4";
    auto made = qc::test::RunCommand(
        {ffmpeg, "-v",    "error",     "-y",
         "-f",   "lavfi", "-i",        "testsrc=size=160x120:rate=25:duration=1",
         "-f",   "lavfi", "-i",        "sine=frequency=440:duration=1:sample_rate=48000",
         "-c:v", "mpeg4", "-c:a",      "aac",
         "-ac",  "2",     "-shortest", clip.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::filesystem::path file = std::filesystem::canonical(clip);

    constexpr int kScenes = 30;
    VideoLayersSetup setup;
    setup.width = 160;
    setup.height = 120;
    setup.frames = 5;
    setup.scenes = kScenes;
    setup.layers = {{clip.string(), 0, 0, 160, 120}};
    project::ProjectRef project = MakeVideoLayersFixture(setup);
    ASSERT_TRUE(project);
    media::Ref<CFileEmulator> emulator;
    ASSERT_EQ(CreateProjectEmulator(*project, nullptr, emulator), S_OK);
    ASSERT_EQ(emulator->Start(nullptr), S_OK);

    // Frames and sound in turn, as an export reads them.
    int frames = 0, afterHalf = 0;
    bool video = true, sound = true;
    while (video || sound) {
        if (video) {
            media::Ref<media::Object> frame;
            ASSERT_EQ(emulator->ReadVideoFrame(frame), S_OK);
            video = bool(frame);
            frames += video ? 1 : 0;
        }
        if (sound) {
            media::Ref<media::Object> block;
            ASSERT_EQ(emulator->ReadAudio(40, block), S_OK);
            sound = bool(block);
        }
        if (frames > kScenes * 5 / 2)
            afterHalf = std::max(afterHalf, qc::test::DescriptorsOn(file));
    }
    EXPECT_EQ(frames, kScenes * 5);
    // Half-way each scene behind has closed its clip; at the end only the shared look at the
    // file's streams is left.
    EXPECT_LE(afterHalf, kScenes / 2);
    EXPECT_LE(qc::test::DescriptorsOn(file), 2);
    emulator->Stop();
}

} // namespace
} // namespace qc::app
