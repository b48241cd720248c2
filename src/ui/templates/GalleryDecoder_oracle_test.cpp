// The gallery's decoder against the ffmpeg program: the first preview frame of a clip equals, byte
// for byte, the frame ffmpeg scales to the tile's picture size with the bicubic scaler and gives as
// BGRA (sizes, row order, pixel order and the frame chosen).
#include "ui/templates/GalleryWorkers.h"

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "settings/catalogue/EffectTemplate.h"

namespace {

using namespace qc;
using namespace qc::ui;

// Makes a two-second clip at the path the gallery's cache gives for the uid "clip", then plays it
// through CPreviewWorkers at two picture sizes and compares the first queued frame with ffmpeg's
// own output. The second half puts unreadable data at the same path and checks that playback gives
// up by itself.
TEST(GalleryDecoderOracleTest, FirstFrameMatchesFfmpegScaledToThePicture) {
    QC_REQUIRE_TOOL("ffmpeg");
    const auto root = qc::test::TestRoot() / "gallery_decoder";
    std::filesystem::create_directories(root);
    catalogue::Environment().userDataFolder = root.string() + "/";
    const std::string clip = catalogue::GetVideoCachePath("clip");
    std::filesystem::create_directories(std::filesystem::path(clip).parent_path());
    auto made = qc::test::RunCommand(
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x180:d=2", clip});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    for (const auto& [w, h] : {std::pair{112, 64}, std::pair{281, 158}}) {
        SCOPED_TRACE(w);
        auto ref = qc::test::RunCommand(
            {"ffmpeg", "-v", "error", "-i", clip, "-frames:v", "1", "-vf",
             "scale=" + std::to_string(w) + ":" + std::to_string(h) + ":flags=bicubic", "-f",
             "rawvideo", "-pix_fmt", "bgra", "-"});
        ASSERT_EQ(ref.exitCode, 0);
        // BGRA takes four bytes a pixel, so 112 x 64 must give 28672 bytes. The comparison below
        // indexes this output without a bounds check and relies on the size checked here.
        ASSERT_EQ(ref.out.size(), std::size_t(w) * h * 4);
        CPreviewWorkers::Services s;
        s.windowExists = [](HWND h) { return h == 5; };
        std::vector<std::pair<UINT, LPARAM>> posted;
        s.post = [&](HWND, UINT m, WPARAM, LPARAM l) { posted.emplace_back(m, l); };
        CPreviewWorkers workers(std::move(s));
        TPreviewRequest r;
        r.window = 5;
        r.tile = 0;
        r.sourceUid = "clip";
        r.previewSize = std::make_pair(w, h);
        workers.OnPreviewRequest(r, PRK_PLAY_VIDEO);
        ASSERT_TRUE(workers.m_PlayRequested.load());
        std::atomic<bool> stop{false};
        // RunPlayback needs its own thread because it waits once the queue is full, and this
        // thread is the one that takes a frame out.
        std::thread decoder([&] { workers.RunPlayback(stop); });
        // The decoder fills its four frames and waits for room.
        while (workers.QueuedFrameCount() < std::size_t(CPreviewWorkers::kMaxFrames))
            std::this_thread::yield();
        double progress = -1;
        PreviewFrame frame = workers.GetCurrentFrame(5, &progress);
        // testsrc2 runs at 25 frames a second by default, so two seconds make 50 frames.
        EXPECT_DOUBLE_EQ(workers.GetTotalFrames(), 50.0);
        EXPECT_DOUBLE_EQ(progress, 0.0);
        // Clearing the request is what ends the run, since stop stays false here. Up to the join
        // only EXPECT checks are used: an ASSERT would return early and destroy a joinable
        // std::thread, which terminates the program.
        workers.m_PlayRequested = false;
        decoder.join();
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->Width(), w);
        ASSERT_EQ(frame->Height(), h);
        std::string ours;
        // Rows are copied one at a time, w * 4 bytes each, so the comparison does not depend on
        // how the frame lays out its rows in memory.
        for (int y = 0; y < h; ++y)
            ours.append(reinterpret_cast<const char*>(frame->Row(y)), std::size_t(w) * 4);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < ours.size(); ++i)
            differing += ours[i] != ref.out[i];
        EXPECT_EQ(differing, 0u);
        ASSERT_FALSE(posted.empty());
        EXPECT_EQ(posted[0], std::make_pair(WM_PREVIEW_FRAME_READY, LPARAM(0)));
        EXPECT_EQ(workers.QueuedFrameCount(), 0u) << "the run's end drops its frames";
    }
    // Not a clip: random bytes and an HTML page end the run without a frame.
    for (const std::string& bytes :
         {std::string(5000, '\x5a'), std::string("<html><body>404</body></html>")}) {
        qc::test::WriteFileBytes(clip, bytes);
        CPreviewWorkers::Services s;
        s.windowExists = [](HWND h) { return h == 5; };
        CPreviewWorkers workers(std::move(s));
        TPreviewRequest r;
        r.window = 5;
        r.sourceUid = "clip";
        workers.OnPreviewRequest(r, PRK_PLAY_VIDEO);
        std::atomic<bool> stop{false};
        // Runs on the test's own thread with stop left false, so the call returns only if the
        // decoder gives up on the data itself; it must also clear the play request.
        workers.RunPlayback(stop);
        EXPECT_FALSE(workers.m_PlayRequested.load());
        EXPECT_EQ(workers.QueuedFrameCount(), 0u);
    }
}

} // namespace
