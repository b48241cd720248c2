// A scene's frame read for a far seek is given up when its player asks from another thread (a
// later seek): the read answers E_ABORT without decoding on to the old target, and the next read
// gives the frame at the time as a scene never interrupted gives it (the clip made by ffmpeg).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "media/projectplayback/ExportFixtures.h"
#include "media/projectplayback/ProjectPlayback.h"
#include "platform/media/core/SeekAbandon.h"

namespace qc::app {
namespace {

std::string Pixels(const media::Ref<media::Object>& obj) {
    auto frame = media::Query<media::IVideoFrame>(obj);
    if (!frame)
        return {};
    std::int32_t pitch = 0;
    const std::uint8_t* row = frame->GetPlane(0, &pitch);
    std::string bytes;
    for (std::int32_t y = 0; y < frame->GetHeight(); ++y, row += pitch)
        bytes.append(reinterpret_cast<const char*>(row), std::size_t(frame->GetWidth()) * 4);
    return bytes;
}

TEST(SceneSeekOracle, AFrameBeingReadIsGivenUpAndReadAgainWhole) {
    const std::string ffmpeg = qc::test::FindTool("ffmpeg");
    if (ffmpeg.empty())
        GTEST_SKIP() << "ffmpeg not installed";
    RegisterProgramKinds();
    const std::filesystem::path clip = qc::test::TestRoot() / "one-long-gop.mp4";
    auto made = qc::test::RunCommand({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "testsrc2=size=640x360:rate=25:duration=24", "-c:v",
                                      "libx264", "-preset", "ultrafast", "-g", "600", "-pix_fmt",
                                      "yuv420p", clip.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The scene that tells the frame to expect reads a copy: files of one clip share their
    // decoder, and the reader given up is to be the scene's own.
    const std::filesystem::path copy = qc::test::TestRoot() / "one-long-gop-copy.mp4";
    std::filesystem::copy_file(clip, copy, std::filesystem::copy_options::overwrite_existing);
    auto open = [&](const std::filesystem::path& path) {
        VideoLayersSetup setup;
        setup.width = 640;
        setup.height = 360;
        setup.frames = 600;
        setup.layers = {{path.string(), 0, 0, 640, 360}};
        media::Ref<CFileEmulator> emulator;
        project::ProjectRef project = MakeVideoLayersFixture(setup);
        EXPECT_TRUE(project);
        if (project) {
            EXPECT_EQ(CreateProjectEmulator(*project, nullptr, emulator), S_OK);
        }
        if (emulator) {
            EXPECT_EQ(emulator->Start(nullptr), S_OK);
        }
        return std::make_pair(project, emulator);
    };
    auto [wholeProject, whole] = open(copy);
    auto [project, scene] = open(clip);
    ASSERT_TRUE(whole && scene);
    media::Ref<media::Object> expected, frame;
    ASSERT_EQ(whole->Seek(-1, 0, 23000), S_OK);
    ASSERT_EQ(whole->ReadFrame(-1, 0, expected), S_OK);
    ASSERT_EQ(Pixels(expected).size(), 640u * 360u * 4u);

    // The scene before any read of it: nothing is given up by a request made then.
    ASSERT_EQ(scene->PutProperty(media::kKeyAbandonSeek, media::Value(true)), S_OK);
    media::Value abandonable;
    ASSERT_EQ(scene->GetProperty(media::kKeyAbandonSeek, abandonable), S_OK);
    EXPECT_EQ(abandonable, media::Value(true));
    ASSERT_EQ(scene->Seek(-1, 0, 1000), S_OK);
    ASSERT_EQ(scene->ReadFrame(-1, 0, frame), S_OK);

    qc::test::LogCapture log;
    ASSERT_EQ(scene->Seek(-1, 0, 23000), S_OK);
    std::atomic<bool> done{false};
    std::thread player([&] {
        while (!done.load()) {
            (void)scene->PutProperty(media::kKeyAbandonSeek, media::Value(true));
            std::this_thread::yield();
        }
    });
    const media::Result r = scene->ReadFrame(-1, 0, frame);
    done = true;
    player.join();
    EXPECT_EQ(r, E_ABORT);
    EXPECT_FALSE(frame);
    // The clip's reader gave the seek up (not only the scene's frame after a whole decode).
    EXPECT_TRUE(log.Has("given up"));

    ASSERT_EQ(scene->Seek(-1, 0, 23000), S_OK);
    ASSERT_EQ(scene->ReadFrame(-1, 0, frame), S_OK);
    EXPECT_TRUE(Pixels(frame) == Pixels(expected));
    scene->Stop();
    whole->Stop();
}

} // namespace
} // namespace qc::app
