// The timeline's block drawing on the real toolkit: a video clip with its thumbnail strip filled,
// an audio clip with a waveform and two clips joined by a 12-frame mix, shown in a frame,
// captured from the screen and compared with what qctimeline render-row paints headless.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "SceneFixture.h"
#include "TestEnvironment.h"
#include "TimelineTestOwner.h"
#include "audio/reader/WaveformCache.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/LayerObject.h"
#include "model/project/ProjectSettings.h"
#include "objects/video/VideoObject.h"
#include "platform/window/wx/PngProbe.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/timelinecore/MyReportRecord.h"

namespace {

using namespace wk;

constexpr int kLayerHeight = 44; // rows of 60 pixels with a video or audio clip
// Serves both as the number of frames in view and as the width of the track column, so one frame
// is one pixel.
constexpr int kFrames = 400;

// B starts at 88, which is A's end at 100 less the mix of 12. The link value on A is what the
// badge check further down needs, and the order of the layers gives the row numbers 0, 1 and 2.
const char kScene[] = R"({"layers": [
    {"title": "Mixed", "objects": [{"id": "A", "start": 0, "duration": 100, "mixOut": 12, "link": 4},
                                   {"id": "B", "start": 88, "duration": 100, "mixIn": 12}]},
    {"title": "Video", "objects": [{"id": "V", "start": 20, "duration": 160}]},
    {"title": "Sound", "objects": [{"id": "S", "class": "audio", "start": 40, "duration": 200}]}]})";

// Stands in for a video whose media information has already been read: the duration, frame rate
// and stream size are set by hand, so no media file is opened.
class ProbedVideo : public CResourceVideo {
public:
    ProbedVideo() : CResourceVideo(nullptr) {
        m_dSrcDuration = 20000;
        m_dSrcFramerate = 25;
        TVideoStreamInfo stream;
        stream.Width = 320;
        stream.Height = 240;
        // The thumbnail strip takes the source size from the first video stream, so there has to
        // be one.
        m_MediaInfoHolder.Info.VideoStreams.push_back(stream);
    }
};

// Swallows the requests of a paint. With it set on the control, MediaRequests doesn't fall back to
// the caching threads of the program, and the strip shows just what the test has stored.
struct NoRequests : ITrackMediaRequests {
    void QueueThumbnails(CResourceVideo*, CVideoObject*,
                         const std::shared_ptr<qc::CThumbnailRequester>&,
                         const std::vector<std::pair<std::int32_t, std::int32_t>>&,
                         std::int32_t) override {}
    void QueueThumbnailFlush(CResourceVideo*, std::int32_t) override {}
    void QueueWaveform(CBaseObject*) override {}
};

class TrackPaintX11Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wxb::Initialize()); }
    void TearDown() override { wxb::Shutdown(); }
};

// Reads records of six words: a keyword, an id and four numbers. "clip A 0 2 100 40" becomes
// clips["A"] = {0, 2, 100, 40}. Records of that shape with another keyword are skipped, a repeated
// id keeps the last rectangle, and reading ends at the first record that doesn't fit the shape.
std::map<std::string, RECT> ParseClips(const std::string& text) {
    std::map<std::string, RECT> clips;
    std::istringstream in(text);
    std::string word, id;
    RECT r{};
    while (in >> word >> id >> r.left >> r.top >> r.right >> r.bottom)
        if (word == "clip")
            clips[id] = r;
    return clips;
}

TEST_F(TrackPaintX11Test, ShownRowsMatchTheHeadlessPaint) {
    QC_REQUIRE_TOOL("convert");
    std::string error;
    auto built = qc::timeline::BuildSceneFixture(kScene, {}, &error);
    ASSERT_TRUE(built) << error;
    qc::timeline::SceneFixture fixture = std::move(*built);

    // The video's strip and the sound's waveform, as the caching threads would fill them.
    auto video = MyMem::TRefPtr<ProbedVideo>::Adopt(new ProbedVideo());
    // Slot 0 is where the strip drawing looks for the video resource.
    ASSERT_TRUE(fixture.objects.at("V")->SetResource(0, ResourceRef(video.Get())));
    {
        // One opaque colour, red 32, green 192 and blue 32, fills the whole picture, so averaging
        // during the stretch can't change it. The size of 16 by 12 has the 4:3 shape of the 320 by
        // 240 stream.
        std::vector<std::uint32_t> pixels(16 * 12, 0xFF20C020u);
        // The bitmap is built on a pointer into the vector, so the vector has to stay alive and
        // unchanged while frames are being stored.
        qc::library::ThumbnailBitmap bitmap{reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                            16, 12, 16 * 4, 32};
        auto& cache = video->GetTimelineThumbnails();
        // A step of 40 ms is one frame at 25 frames a second. The 501 entries cover the whole
        // source, so a time between 0 and 20000 is at most 20 ms from a stored frame.
        for (int t = 0; t <= 20000; t += 40) {
            {
                // The lock covers the pending entry alone and is released before
                // StoreThumbnailFrame is called.
                std::lock_guard lock(cache.MemoryLock());
                cache.AddPendingThumbnail(0, t);
            }
            cache.StoreThumbnailFrame(0, t, t, bitmap, false, nullptr, 100000, false);
        }
    }
    CBaseObject* sound = fixture.objects.at("S");
    auto* project = dynamic_cast<qc::project::CProjectSettings*>(sound->GetProject());
    ASSERT_TRUE(project);
    project->SetChannels(1);
    sound->GetWaveform().Show = 1;
    auto* wave = dynamic_cast<qc::audio::WaveformCache*>(sound->GetWaveformCache());
    ASSERT_TRUE(wave);
    {
        // The peaks and their counters are filled under one lock, so a reader that takes it can't
        // see them half set.
        std::lock_guard<std::recursive_mutex> lock(wave->DataLock);
        ASSERT_TRUE(wave->Peaks.Resize(2000));
        // A sawtooth with a period of 40 values: i % 40 - 20 runs from -20 to 19, so the samples
        // run from -24000 to 22800. They fit 16 bits, and 24000 is the peak set below.
        for (int i = 0; i < 2000; ++i)
            wave->Peaks.Data()[i] = std::int16_t((i % 40 - 20) * 1200);
        wave->Count = wave->Total = 2000;
        // The clip's 200 frames in milliseconds, for example 8000 at 25 frames a second, so the
        // waveform covers the clip exactly.
        wave->Duration = 200 * 1000.0 / project->GetFrameRate();
        wave->WaveformPeak = 24000;
    }

    timeline_test::Owner frame;
    CMyTrackControl track;
    NoRequests requests;
    // Has to be set before the first paint, or that paint would use the program's own requests.
    track.SetMediaRequests(&requests);
    // The first six columns take 5 * 20 + 80 = 180 pixels and the track 400, so total is 580.
    const int widths[kColumnCount] = {20, 20, 20, 20, 20, 80, kFrames};
    int total = 0;
    for (int w : widths)
        total += w;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Timeline", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{40, 40, 40 + total + 40, 40 + 330}, nullptr, 0));
    // The control sits at the origin of the frame's client area, so its client coordinates are
    // also pixel positions in the capture.
    ASSERT_TRUE(track.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, total + 4, 300}, &frame, 100));
    frame.track = &track;
    track.GetReportHeader()->SetAutoColumnSizing(FALSE);
    for (int i = 0; i < kColumnCount; ++i)
        track.AddColumn(new ReportColumn(i, "", widths[i], FALSE, -1, FALSE));
    qc::timeline::SceneMarkerPalette palette(fixture.scene);
    // The layer heights are set before the rows are built from the layers.
    for (CLayerObject* layer : fixture.scene->GetContainer()->GetLayersCollection()->GetLayers())
        layer->SetLayerHeight(kLayerHeight);
    for (auto& row : qc::timeline::BuildFixtureRows(fixture, &palette, 0))
        track.AddRecord(row.Detach());
    track.Populate();
    // The two mixed clips in colours of their own, so the diagonal shows between them.
    for (wk::TrackItem* cell : track.GetTrackCells())
        for (int i = 0; i < cell->GetBlockCount(); ++i)
            if (auto* blk = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i)); blk) {
                // Matching by the linked object keeps the colours right whatever the order of the
                // blocks in the cell.
                if (blk->LinkedObject.Get() == fixture.objects.at("A"))
                    blk->SetColor(RGB(200, 40, 40));
                else if (blk->LinkedObject.Get() == fixture.objects.at("B"))
                    blk->SetColor(RGB(40, 40, 200));
            }
    track.SetTimeLineRange(0, kFrames + 1000);
    // 400 frames over 400 pixels, the same scale that the headless run gets with --px-per-frame 1.
    track.SetViewPort(0, kFrames);
    track.RedrawControl();
    wxb::ProcessPending();

    const std::string png = (qc::test::TestRoot() / "timeline-paint.png").string();
    // The frame's client area, the track control at its origin.
    ASSERT_TRUE(wxb::CaptureWindowPng(frame.m_hWnd, png));
    if (const char* keep = std::getenv("QC_KEEP_SHOTS"))
        qc::test::RunCommand({"cp", png, std::string(keep) + "/timeline-paint.png"});
    const RECT area = track.GetTrackArea();
    // Runs convert once for each pixel and returns the colour as text, so colours are compared as
    // strings.
    auto pixel = [&](int x, int y) {
        auto r = qc::test::RunCommand(
            {qc::test::FindTool("convert"), png, "-format",
             "%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"});
        return r.out;
    };

    // The mix: inside the 12 frames, below the diagonal B's colour, above it A's.
    wk::ReportRow* mixed = track.GetRows()->GetAt(0);
    const RECT rowRect = mixed->GetRect();
    // Gives an empty rectangle when the clip has no block; for B the height check below turns that
    // into a failure.
    auto rectOf = [&](const char* id) {
        for (wk::TrackItem* cell : track.GetTrackCells())
            for (int i = 0; i < cell->GetBlockCount(); ++i)
                if (auto* blk = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                    blk && blk->LinkedObject.Get() == fixture.objects.at(id))
                    return blk->GetRect();
        return RECT{};
    };
    const RECT b = rectOf("B");
    ASSERT_GT(b.bottom - b.top, 12);
    // A is linked: its caption starts with the dark chain picture, 4 px in from its left.
    {
        const RECT a = rectOf("A");
        // The left edge is limited to the track area, since a clip may begin outside the view. The
        // crop of 10 by 10 pixels is centred on the clip's middle line, hence the 5 taken off for
        // the top.
        const int left = std::max(a.left, area.left) + 4;
        const int top = (a.top + a.bottom) / 2 - 5;
        // The smallest grey value in the crop, from 0 for black to 1 for white. Empty output
        // counts as white, so a run that prints nothing can't pass for a badge.
        auto darkest = [&](int x) {
            auto r = qc::test::RunCommand({qc::test::FindTool("convert"), png, "-crop",
                                           "10x10+" + std::to_string(x) + "+" + std::to_string(top),
                                           "+repage", "-colorspace", "gray", "-format",
                                           "%[fx:minima]", "info:"});
            return std::stod(r.out.empty() ? "1" : r.out);
        };
        EXPECT_LT(darkest(left), 0.25) << "no link badge";
        // The crop covers frames 75 to 84 and so ends before the mix starts at 88.
        EXPECT_GT(darkest(track.PositionToTrack(75)), 0.25); // A's body past its caption
    }
    const int x0 = track.PositionToTrack(88);
    // Three tenths of the way down, the diagonal is far enough from both ends of the mix for a
    // sample on either side of it.
    const int y = b.top + (b.bottom - b.top) * 3 / 10;
    // The diagonal rises from the bottom left of the mix to its top right. For a block 40 pixels
    // high, y is 12 below the top and the diagonal is at (40 - 12.5) / 40 * 12 = 8.25 pixels. The
    // samples then fall at 11 and 5, both inside the 12 frames, and the right one is below the
    // line.
    const double xDiag = x0 + double(b.bottom - (y + 0.5)) / (b.bottom - b.top) * 12.0;
    const std::string below = pixel(int(xDiag + 3), y), above = pixel(int(xDiag - 3), y);
    EXPECT_NE(below, above);
    // Frame 150 lies past A's end at 100 and frame 50 before B's start at 88, so each is covered
    // by one clip.
    EXPECT_EQ(below, pixel(track.PositionToTrack(150), y)); // B's own body
    EXPECT_EQ(above, pixel(track.PositionToTrack(50), y));  // A's own body

    // The headless paint of the same row puts the clips within a pixel of the shown ones.
    const std::filesystem::path scene = qc::test::TestRoot() / "paint-scene.json";
    qc::test::WriteFileBytes(scene, kScene);
    const std::string tool = (qc::test::BinaryDir() / "tools/qctimeline/qctimeline").string();
    // The tool gets the same scene, scale and layer height as the control, because the rectangles
    // are compared directly.
    const auto run =
        qc::test::RunCommand({tool, "render-row", scene.string(), "--row", "0", "--px-per-frame",
                              "1", "--layer-height", std::to_string(kLayerHeight), "--layer-order",
                              "0", "--out", (qc::test::TestRoot() / "row.png").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto clips = ParseClips(run.out);
    // Row 0 holds two clips, so more or fewer means that the output was read wrongly or a clip is
    // absent.
    ASSERT_EQ(clips.size(), 2u) << run.out;
    for (const char* id : {"A", "B"}) {
        SCOPED_TRACE(id);
        RECT shown{};
        for (wk::TrackItem* cell : track.GetTrackCells())
            for (int i = 0; i < cell->GetBlockCount(); ++i)
                if (auto* blk = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                    blk && blk->LinkedObject.Get() == fixture.objects.at(id))
                    shown = blk->GetRect();
        const RECT& headless = clips.at(id);
        // The shown rectangles are in control coordinates. Taking off the track area's left edge
        // and the row's top makes them relative to the row, like the headless ones; B's left edge
        // should come to about 88.
        EXPECT_NEAR(shown.left - area.left, headless.left, 1);
        EXPECT_NEAR(shown.right - area.left, headless.right, 1);
        EXPECT_NEAR(shown.top - rowRect.top, headless.top, 1);
        EXPECT_NEAR(shown.bottom - rowRect.top, headless.bottom, 1);
    }

    // The video row shows the strip's green, the sound row its waveform strip.
    const RECT videoRow = track.GetRows()->GetAt(1)->GetRect();
    // Frames 60 and 100 both lie inside the video clip, which covers 20 to 179, so an evenly
    // filled strip gives the same colour at both.
    EXPECT_EQ(pixel(track.PositionToTrack(60), (videoRow.top + videoRow.bottom) / 2),
              pixel(track.PositionToTrack(100), (videoRow.top + videoRow.bottom) / 2));
    const std::string green =
        pixel(track.PositionToTrack(60), (videoRow.top + videoRow.bottom) / 2);
    // Equal colours alone would also fit a strip that was not drawn, so the colour itself is
    // compared with that of the stored thumbnails.
    EXPECT_NE(green.find("srgb(32,192,32)"), std::string::npos) << green;
    const RECT soundRow = track.GetRows()->GetAt(2)->GetRect();
    // The crop runs from frame 50 to 200, inside the sound clip's 40 to 239, so the clip's ends
    // add no colours to the count.
    auto colours = qc::test::RunCommand(
        {qc::test::FindTool("convert"), png, "-crop",
         std::to_string(track.PositionToTrack(200) - track.PositionToTrack(50)) + "x" +
             std::to_string(soundRow.bottom - soundRow.top) + "+" +
             std::to_string(track.PositionToTrack(50)) + "+" + std::to_string(soundRow.top),
         "-format", "%k", "info:"});
    ASSERT_EQ(colours.exitCode, 0) << colours.err;
    EXPECT_GT(std::stoi(colours.out), 3) << "no waveform lines";
    // The windows go while the scene, the palette and the request object they were set up with
    // still exist.
    track.DestroyWindow();
    frame.DestroyWindow();
}

} // namespace
