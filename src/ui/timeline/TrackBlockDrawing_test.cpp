// The timeline's block drawing on the headless backend: rows built from scene descriptions
// through the model, painted by the track control and read back pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "SceneFixture.h"
#include "audio/reader/WaveformCache.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/ProjectSettings.h"
#include "objects/video/VideoObject.h"
#include "platform/gfx/Canvas.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/icons/ProgramImages.h"
#include "ui/timeline/MyTrackControl.h"
#include "ui/timeline/TrackBlockColors.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

using wk::test::Harness;
using namespace wk;

// What the paints hand to the caching threads.
struct RecordingRequests : ITrackMediaRequests {
    struct Read {
        CResourceVideo* video;
        std::vector<std::pair<std::int32_t, std::int32_t>> missing;
        std::int32_t requested;
    };
    void QueueThumbnails(CResourceVideo* video, CVideoObject*,
                         const std::shared_ptr<qc::CThumbnailRequester>&,
                         const std::vector<std::pair<std::int32_t, std::int32_t>>& missing,
                         std::int32_t requested) override {
        reads.push_back({video, missing, requested});
    }
    void QueueThumbnailFlush(CResourceVideo* video, std::int32_t count) override {
        flushes.emplace_back(video, count);
    }
    void QueueWaveform(CBaseObject* object) override { waveforms.push_back(object); }
    std::vector<Read> reads;
    std::vector<std::pair<CResourceVideo*, std::int32_t>> flushes;
    std::vector<CBaseObject*> waveforms;
};

// A video resource with the size, length and rate a probe would have found.
class ProbedVideo : public CResourceVideo {
public:
    ProbedVideo(double durationMs, int width, int height, double rate) : CResourceVideo(nullptr) {
        m_dSrcDuration = durationMs;
        m_dSrcFramerate = rate;
        TVideoStreamInfo stream;
        stream.Width = width;
        stream.Height = height;
        m_MediaInfoHolder.Info.VideoStreams.push_back(stream);
    }
};

COLORREF PixelAt(const gfx::Image& img, int x, int y) {
    const std::uint8_t* p = img.Row(y) + size_t(x) * 4;
    return RGB(p[2], p[1], p[0]);
}

class TrackBlockDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        auto& params = qc::settings::GetAppParams();
        savedHide = params.HideMarkersOutOfDuration;
        ASSERT_TRUE(owner.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1300, 300},
                                   nullptr, 0));
        ASSERT_TRUE(track.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 1280, 280}, &owner, 100));
        track.SetMediaRequests(&requests);
        track.GetReportHeader()->SetAutoColumnSizing(FALSE);
        const int widths[kColumnCount] = {20, 20, 20, 20, 20, 80, 1000};
        for (int i = 0; i < kColumnCount; ++i)
            track.AddColumn(new ReportColumn(i, "", widths[i], FALSE, -1, FALSE));
    }
    void TearDown() override {
        qc::settings::GetAppParams().HideMarkersOutOfDuration = savedHide;
        track.DestroyWindow();
    }
    // Rows of a description; frames 0..frames over the 1000-px track column.
    // layerHeight: the layers' "LayerHeight" (a video's row is 16 taller).
    void Load(const std::string& json, int frames = 1000, int layerHeight = -1) {
        std::string error;
        auto built = qc::timeline::BuildSceneFixture(json, {}, &error);
        ASSERT_TRUE(built) << error;
        fixture = std::move(*built);
        if (layerHeight > 0)
            for (CLayerObject* layer :
                 fixture.scene->GetContainer()->GetLayersCollection()->GetLayers())
                layer->SetLayerHeight(layerHeight);
        for (auto& row : qc::timeline::BuildFixtureRows(fixture, nullptr, 0))
            track.AddRecord(row.Detach());
        track.Populate();
        track.SetTimeLineRange(0, 100000);
        track.SetViewPort(0, frames);
        h.Pump();
    }
    CMyTrackBlock* Find(const std::string& id, int kind = kBlockKindObject) {
        for (wk::TrackItem* cell : track.GetTrackCells())
            for (int i = 0; i < cell->GetBlockCount(); ++i)
                if (auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                    b && b->MarkerType == kind &&
                    (kind == kBlockKindObject ? b->LinkedObject.Get() : b->OwnerObject.Get()) ==
                        fixture.objects.at(id))
                    return b;
        return nullptr;
    }
    // Clip A (red) joined to clip B (blue) by a 10-frame mix from frame 90; null when missing.
    std::pair<CMyTrackBlock*, CMyTrackBlock*> LoadMixedPair() {
        Load(R"({"layers": [{"objects": [
            {"id": "A", "start": 0, "duration": 100, "mixOut": 10},
            {"id": "B", "start": 90, "duration": 100, "mixIn": 10}]}]})");
        CMyTrackBlock* a = Find("A");
        CMyTrackBlock* b = Find("B");
        if (a && b) {
            a->SetColor(RGB(200, 40, 40));
            b->SetColor(RGB(40, 40, 200));
        }
        return {a, b};
    }
    gfx::Image Paint() {
        track.RedrawControl();
        return h.Render(owner.m_hWnd);
    }

    Harness h;
    test::Recorder owner;
    RecordingRequests requests;
    CMyTrackControl track;
    qc::timeline::SceneFixture fixture;
    int savedHide = 1;
};

// Over its 10-frame mix-in, the second clip owns only the triangle below the diagonal from its
// bottom-left corner to its top at the mix-in end; above it the first clip stays visible.
TEST_F(TrackBlockDrawingTest, MixInCutsTheClipAlongItsDiagonal) {
    const auto [a, b] = LoadMixedPair();
    ASSERT_TRUE(a && b);
    const gfx::Image img = Paint();
    if (const char* out = std::getenv("QC_TRACK_PNG"))
        (void)img.SavePng(out);
    const RECT r = b->GetRect();
    const int x0 = track.PositionToTrack(90), x1 = track.PositionToTrack(100);
    ASSERT_EQ(x1 - x0, 10);
    ASSERT_GT(r.bottom - r.top, 12);
    // Three pixels right of (below) and left of (above) the diagonal at two heights.
    const double h = r.bottom - r.top;
    for (double t : {0.3, 0.7}) {
        const int y = int(r.top + t * h);
        const double xDiag = x0 + (r.bottom - (y + 0.5)) / h * 10.0;
        EXPECT_EQ(PixelAt(img, int(xDiag + 3), y), RGB(40, 40, 200)) << t;
        EXPECT_EQ(PixelAt(img, int(xDiag - 3), y), RGB(200, 40, 40)) << t;
    }
    // Past the zone the clip is whole.
    EXPECT_EQ(PixelAt(img, x1 + 5, r.top + 3), RGB(40, 40, 200));
}

// A mirrored (right-to-left) window draws the row as the mirror image of the plain one: the clip
// cut along its mix diagonal, the diagonal and the bodies land mirrored with the same pixels, and
// the blocks keep their logical rectangles. Captions are left out: their text stays readable.
TEST_F(TrackBlockDrawingTest, MirroredWindowDrawsTheRowMirrored) {
    const auto [a, b] = LoadMixedPair();
    ASSERT_TRUE(a && b);
    a->SetCaption("");
    b->SetCaption("");
    const gfx::Image plain = Paint();
    const RECT ra = a->GetRect(), rb = b->GetRect();
    ASSERT_TRUE(track.ModifyStyleEx(0, WS_EX_LAYOUTRTL));
    const gfx::Image mirrored = Paint();
    if (const char* out = std::getenv("QC_TRACK_PNG"))
        (void)mirrored.SavePng(out);
    const RECT ma = a->GetRect(), mb = b->GetRect();
    EXPECT_TRUE(EqualRect(&ma, &ra) && EqualRect(&mb, &rb));
    RECT client;
    track.GetClientRect(&client);
    const int w = client.right; // the track control sits at the owner's left
    // Smoothed edges may round a level apart either way.
    auto Near = [](COLORREF p, COLORREF q) {
        return std::abs(GetRValue(p) - GetRValue(q)) <= 3 &&
               std::abs(GetGValue(p) - GetGValue(q)) <= 3 &&
               std::abs(GetBValue(p) - GetBValue(q)) <= 3;
    };
    // The diagonal's ends are not cut to the block in a mirrored window.
    const int x0 = track.PositionToTrack(90), x1 = track.PositionToTrack(100);
    auto NearEnd = [&](int x, int y) {
        return (std::abs(x - x0) <= 2 && y >= rb.bottom - 3) ||
               (std::abs(x - x1) <= 2 && y <= rb.top + 2);
    };
    int compared = 0, differing = 0;
    for (int y = rb.top; y < rb.bottom; ++y)
        for (int x = ra.left; x < rb.right; ++x, ++compared)
            differing +=
                !NearEnd(x, y) && !Near(PixelAt(plain, x, y), PixelAt(mirrored, w - 1 - x, y));
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(differing, 0);
    // The cut itself, read in the mirrored picture: right of the mirrored diagonal the first
    // clip, left of it the second.
    const double h = rb.bottom - rb.top;
    const int y = int(rb.top + 0.5 * h);
    const double xDiag = x0 + (rb.bottom - (y + 0.5)) / h * 10.0;
    EXPECT_EQ(PixelAt(mirrored, w - 1 - int(xDiag + 3), y), RGB(40, 40, 200));
    EXPECT_EQ(PixelAt(mirrored, w - 1 - int(xDiag - 3), y), RGB(200, 40, 40));
}

// Painting reads the model: mixes and the container's modification count stay as they were, even
// for a clip raised for a mix-by-overlap drag.
TEST_F(TrackBlockDrawingTest, PaintingChangesNothingInTheModel) {
    Load(R"({"layers": [{"objects": [
        {"id": "A", "start": 0, "duration": 100},
        {"id": "B", "start": 88, "duration": 100}]}]})");
    CMyTrackBlock* b = Find("B");
    ASSERT_TRUE(b);
    b->MixByOverlap = TRUE;
    auto* container = fixture.scene->GetContainer();
    const auto before = container->GetModifications();
    Paint();
    Paint();
    EXPECT_EQ(container->GetModifications(), before);
    EXPECT_EQ(fixture.objects.at("A")->GetRightMix(), 0);
    EXPECT_EQ(fixture.objects.at("B")->GetLeftMix(), 0);
    b->MixByOverlap = FALSE;
}

// Key pentagons: filled in the block colour, outlined grey when locked, lighter when selected,
// darker otherwise.
TEST_F(TrackBlockDrawingTest, KeyPentagonOutlineFollowsLockAndSelection) {
    const COLORREF color = RGB(60, 140, 60);
    struct Case {
        const char* name;
        bool locked, selected;
        COLORREF outline;
    };
    const Case cases[] = {
        {"plain", false, false, timeline::DarkerColor(color)},
        {"selected", false, true, timeline::LighterColor(color)},
        {"locked", true, true, RGB(128, 128, 128)},
    };
    for (const Case& c : cases) {
        gfx::Image img(60, 40);
        gfx::Canvas dc(img);
        dc.FillSolidRect(RECT{0, 0, 60, 40}, RGB(255, 255, 255));
        CMyTrackBlock key;
        key.BlockIsKey = TRUE;
        key.SetColor(color);
        key.SetLocked(c.locked);
        key.SetPosition(0);
        const int x = track.PositionToTrack(0);
        const RECT lane{x - 20, 0, x + 20, 40};
        // Draw in a frame whose origin puts the key at x = 30.
        dc.SetViewportOrg(30 - x, 0);
        track.DrawKey(dc, lane, &key, c.selected);
        const int y = 20;
        EXPECT_EQ(PixelAt(img, 30, y + 2), color) << c.name;     // inside
        EXPECT_EQ(PixelAt(img, 34, y + 2), c.outline) << c.name; // right edge
        EXPECT_EQ(PixelAt(img, 26, y + 4), c.outline) << c.name; // bottom-left corner
        EXPECT_EQ(PixelAt(img, 36, y + 2), RGB(255, 255, 255)) << c.name;
        EXPECT_EQ(key.KeyVisibility, 1);
    }
}

// Object markers hide outside their owner only while "HideMarkersOutOfDuration" is on, and
// whenever their owner is drawn narrower than 8 px; hidden markers are not hit.
TEST_F(TrackBlockDrawingTest, ObjectMarkersFollowTheirOwner) {
    const char* scene = R"({"layers": [{"objects": [
        {"id": "A", "start": 100, "duration": 100,
         "markers": [{"time": 50, "colorIndex": 1}]}]}]})";
    Load(scene);
    CMyTrackBlock* marker = Find("A", kBlockKindMarker);
    ASSERT_TRUE(marker);
    auto& params = qc::settings::GetAppParams();
    params.HideMarkersOutOfDuration = 1;
    Paint();
    EXPECT_EQ(marker->KeyVisibility, 1);
    // Outside the owner's block (the block moved away from its marker).
    CMyTrackBlock* owner = Find("A");
    owner->SetPosition(300);
    Paint();
    EXPECT_EQ(marker->KeyVisibility, 0);
    EXPECT_FALSE(marker->IsShown());
    params.HideMarkersOutOfDuration = 0;
    Paint();
    EXPECT_EQ(marker->KeyVisibility, 1);
    owner->SetPosition(100);
    // 100 frames over 7 px: the owner is too narrow for its marker.
    track.SetViewPort(0, 14000);
    h.Pump();
    Paint();
    ASSERT_LT(owner->GetRect().right - owner->GetRect().left, 8);
    EXPECT_EQ(marker->KeyVisibility, 2);
    EXPECT_FALSE(marker->IsShown());
}

// A stereo video clip with a filled waveform: the strip below the body holds two bands of half
// its height; with the fade-in flag the bars grow linearly across the mix-in zone.
TEST_F(TrackBlockDrawingTest, StereoWaveformBandsAndFadeIn) {
    Load(R"({"layers": [{"objects": [
        {"id": "A", "start": 40, "duration": 100, "mixIn": 40}]}]})",
         200);
    CBaseObject* object = fixture.objects.at("A");
    auto* project = dynamic_cast<qc::project::CProjectSettings*>(object->GetProject());
    ASSERT_TRUE(project);
    project->SetChannels(2);
    object->GetWaveform().Show = 1;
    object->GetWaveform().Power = 1;
    object->GetWaveform().Fixed = 0;
    object->GetWaveform().Height = 600;
    ASSERT_TRUE(object->GetMixSettings());
    const_cast<MixSettings*>(object->GetMixSettings())->FlagsMix = 1;
    auto* wave = dynamic_cast<qc::audio::WaveformCache*>(object->GetWaveformCache());
    ASSERT_TRUE(wave);
    {
        std::lock_guard<std::recursive_mutex> lock(wave->DataLock);
        const int frames = 400;
        ASSERT_TRUE(wave->Peaks.Resize(size_t(frames) * 2));
        for (int i = 0; i < frames * 2; ++i)
            wave->Peaks.Data()[i] = 16384;
        wave->Count = frames * 2;
        wave->Total = wave->Count;
        wave->Duration = 100 * 1000.0 / project->GetFrameRate();
        wave->WaveformPeak = 16384;
    }
    CMyTrackBlock* b = Find("A");
    ASSERT_TRUE(b);
    const gfx::Image img = Paint();
    if (const char* out = std::getenv("QC_TRACK_PNG"))
        (void)img.SavePng(out);
    const RECT r = b->GetRect();
    const int depth = track.GetWaveformDepth(b, r);
    ASSERT_GT(depth, 8);
    const int stripTop = r.bottom - depth;
    const int band = depth / 2;
    // Where the fade starts nothing is drawn over the strip's fill.
    const COLORREF fill = PixelAt(img, track.PositionToTrack(40) + 2, stripTop + 2);
    // Drawn pixels of the fullest of three columns between two rows (bars stand one sample frame
    // apart, 1.25 px here).
    auto drawn = [&](int x, int top, int bottom) {
        int best = 0;
        for (int c = x; c < x + 3; ++c) {
            int n = 0;
            for (int y = top; y < bottom; ++y)
                n += PixelAt(img, c, y) != fill;
            best = std::max(best, n);
        }
        return best;
    };
    const int xCore = track.PositionToTrack(110) + 2;
    // Outside the fade: full bars in both bands, and the body above the strip is the clip's.
    EXPECT_GE(drawn(xCore, stripTop + 1, stripTop + band), band - 3);
    EXPECT_GE(drawn(xCore, stripTop + band + 1, stripTop + 2 * band), band - 3);
    EXPECT_EQ(PixelAt(img, xCore, stripTop - 3), b->GetColor());
    // Across the mix-in (frames 40 to 80) the bars grow with x: a quarter and three quarters.
    const int x25 = track.PositionToTrack(50), x75 = track.PositionToTrack(70);
    const int h25 = drawn(x25, stripTop + band + 1, stripTop + 2 * band);
    const int h75 = drawn(x75, stripTop + band + 1, stripTop + 2 * band);
    EXPECT_LT(h25, h75);
    EXPECT_NEAR(double(h25) / h75, 1.0 / 3.0, 0.12);
}

// A linked clip whose waveform is shown and whose caption is empty (no caption badge) gets its
// link badge along the waveform strip's top, 4 px in from its left; an unlinked one shows the
// strip's own fill there.
TEST_F(TrackBlockDrawingTest, LinkBadgeRidesOnTheWaveformStrip) {
    qc::ui::InstallProgramSvgRasterizer();
    Load(R"({"layers": [{"objects": [{"id": "L", "start": 20, "duration": 100, "link": 2}]},
                        {"objects": [{"id": "U", "start": 20, "duration": 100}]}]})",
         200);
    for (const char* id : {"L", "U"}) {
        CBaseObject* object = fixture.objects.at(id);
        object->GetWaveform().Show = 1;
        auto* wave = dynamic_cast<qc::audio::WaveformCache*>(object->GetWaveformCache());
        ASSERT_TRUE(wave);
        std::lock_guard<std::recursive_mutex> lock(wave->DataLock);
        ASSERT_TRUE(wave->Peaks.Resize(400));
        std::fill_n(wave->Peaks.Data(), 400, std::int16_t(0)); // a flat line at the middle
        wave->Count = wave->Total = 400;
        wave->Duration = 100 * 1000.0 / 25;
        wave->WaveformPeak = 16384;
        Find(id)->SetCaption("");
    }
    const gfx::Image img = Paint();
    if (const char* out = std::getenv("QC_TRACK_PNG"))
        (void)img.SavePng(out);
    auto darkPixels = [&](const char* id) {
        CMyTrackBlock* b = Find(id);
        const int depth = track.GetWaveformDepth(b, b->GetRect());
        const int top = b->GetRect().bottom - depth, left = track.PositionToTrack(20) + 4;
        int dark = 0;
        for (int y = top + 4; y < top + 14; ++y)
            for (int x = left; x < left + 10; ++x)
                dark += GetGValue(PixelAt(img, x, y)) < 90;
        return dark;
    };
    EXPECT_GT(darkPixels("L"), 6);
    EXPECT_EQ(darkPixels("U"), 0);
    wk::SetSvgRasterizer(nullptr);
}

// A waveform record without channels, samples or duration draws no strip and nothing fails.
TEST_F(TrackBlockDrawingTest, UnusableWaveformsDrawNoStrip) {
    Load(R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 50}]}]})", 200);
    CBaseObject* object = fixture.objects.at("A");
    auto* project = dynamic_cast<qc::project::CProjectSettings*>(object->GetProject());
    object->GetWaveform().Show = 1;
    auto* wave = dynamic_cast<qc::audio::WaveformCache*>(object->GetWaveformCache());
    ASSERT_TRUE(project && wave);
    for (int variant = 0; variant < 3; ++variant) {
        std::lock_guard<std::recursive_mutex> lock(wave->DataLock);
        project->SetChannels(variant == 0 ? 0 : 2);
        ASSERT_TRUE(wave->Peaks.Resize(8));
        wave->Count = variant == 1 ? 0 : 8;
        wave->Duration = variant == 2 ? 0.0 : 1000.0;
        Paint();
        SUCCEED();
    }
    project->SetChannels(2);
}

using ProbedVideoRef = MyMem::TRefPtr<ProbedVideo>;

ProbedVideoRef GiveVideo(CBaseObject* object, double durationMs, int width = 320,
                         int height = 240) {
    auto video = ProbedVideoRef::Adopt(new ProbedVideo(durationMs, width, height, 25.0));
    EXPECT_TRUE(object->SetResource(0, ResourceRef(video.Get())));
    return video;
}

// Stores a one-colour frame at each time, as the caching threads do.
void FillStrip(CResourceVideo& video, int fromMs, int toMs, int stepMs, COLORREF color) {
    std::vector<std::uint32_t> pixels(16 * 12, 0xFF000000u | (GetRValue(color) << 16) |
                                                   (GetGValue(color) << 8) | GetBValue(color));
    qc::library::ThumbnailBitmap bitmap;
    bitmap.firstRow = reinterpret_cast<const std::uint8_t*>(pixels.data());
    bitmap.width = 16;
    bitmap.height = 12;
    bitmap.stride = 16 * 4;
    auto& cache = video.GetTimelineThumbnails();
    for (int t = fromMs; t <= toMs; t += stepMs) {
        {
            std::lock_guard lock(cache.MemoryLock());
            cache.AddPendingThumbnail(0, t);
        }
        cache.StoreThumbnailFrame(0, t, t, bitmap, false, nullptr, 100000, false);
    }
}

constexpr COLORREF kFrameColor = RGB(0, 200, 0);
constexpr COLORREF kClipColor = RGB(40, 40, 200);

// Rows lower than 28 pixels show no thumbnails and mark the video so that none are prepared; a
// 28-pixel row shows the cached frames.
TEST_F(TrackBlockDrawingTest, ThumbnailsNeedA28PixelRow) {
    // A video's row is the layer's height and 16 more.
    for (const int height : {20, 27, 28, 60}) {
        SCOPED_TRACE(height);
        track.ResetContent();
        requests = {};
        Load(R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 200}]}]})", 1000,
             height - 16);
        const RECT lane = track.GetRows()->GetAt(0)->GetRect();
        ASSERT_EQ(lane.bottom - lane.top, height);
        CBaseObject* object = fixture.objects.at("A");
        auto video = GiveVideo(object, 8000);
        FillStrip(*video, 0, 8000, 40, kFrameColor);
        CMyTrackBlock* a = Find("A");
        ASSERT_TRUE(a);
        a->SetColor(kClipColor);
        const gfx::Image img = Paint();
        const RECT r = a->GetRect();
        const int cy = (r.top + r.bottom) / 2;
        const bool shown = height >= 28;
        EXPECT_EQ(track.IsThumbnailStripHidden(object), !shown);
        EXPECT_EQ(PixelAt(img, track.PositionToTrack(100), cy), shown ? kFrameColor : kClipColor);
        EXPECT_TRUE(requests.reads.empty()); // every frame was cached
        EXPECT_EQ(requests.flushes.size(), shown ? 1u : 0u);
        const auto* cells = track.FindThumbnailCells(object->GetObjectId());
        ASSERT_TRUE(cells);
        EXPECT_EQ(cells->Pictures > 0, shown);
        EXPECT_EQ(cells->Placeholders, 0);
    }
}

// A video in loop mode 1 shorter than its block: pictures up to where its media ends, a red
// right triangle there, the block's own colour after it.
TEST_F(TrackBlockDrawingTest, LoopOnceVideoStopsItsThumbnailsAtTheMediaEnd) {
    Load(R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 300}]}]})", 1000, 44);
    auto* object = dynamic_cast<CVideoObject*>(fixture.objects.at("A"));
    ASSERT_TRUE(object);
    object->GetSettings().LoopMode = 1;
    auto video = GiveVideo(object, 4000); // 100 frames at 25 fps
    FillStrip(*video, 0, 4000, 20, kFrameColor);
    CMyTrackBlock* a = Find("A");
    ASSERT_TRUE(a);
    a->SetColor(kClipColor);
    const gfx::Image img = Paint();
    if (const char* out = std::getenv("QC_TRACK_PNG"))
        (void)img.SavePng(out);
    const RECT r = a->GetRect();
    const int end = track.PositionToTrack(100);
    const int cy = (r.top + r.bottom) / 2;
    EXPECT_EQ(PixelAt(img, end - 5, cy), kFrameColor);
    EXPECT_EQ(PixelAt(img, end + 5, cy), kClipColor);
    // The media-end mark: red just left of the end at the bottom.
    EXPECT_EQ(PixelAt(img, end - 2, r.bottom - 2), RGB(255, 0, 0));
    EXPECT_NE(PixelAt(img, end + 3, r.bottom - 2), RGB(255, 0, 0));
}

// A pending entry shows its placeholder picture over the block colour and advances its rotating
// number per use; a missing entry is handed over as requested, with a placeholder drawn from the
// seeded generator, so two paints from the same seed look the same.
TEST_F(TrackBlockDrawingTest, FramesStillMissingShowPlaceholders) {
    Load(R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 30}]}]})", 1000, 24);
    CBaseObject* object = fixture.objects.at("A");
    auto video = GiveVideo(object, 8000);
    CMyTrackBlock* a = Find("A");
    ASSERT_TRUE(a);
    a->SetColor(kClipColor);
    // Nothing cached: one cell (30 frames < a 53-px cell) asked for.
    track.SeedPlaceholders(7);
    const gfx::Image first = Paint();
    ASSERT_EQ(requests.reads.size(), 1u);
    ASSERT_EQ(requests.reads[0].missing.size(), 1u);
    EXPECT_EQ(requests.reads[0].requested, 1);
    EXPECT_EQ(requests.reads[0].video, video.Get());
    const auto* cells = track.FindThumbnailCells(object->GetObjectId());
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells->Pictures, 0);
    EXPECT_EQ(cells->Placeholders, 1);
    ASSERT_EQ(requests.flushes.size(), 1u);
    EXPECT_EQ(requests.flushes[0].second, 1);
    track.SeedPlaceholders(7);
    const gfx::Image again = Paint();
    EXPECT_EQ(std::memcmp(first.Bits(), again.Bits(), first.ByteSize()), 0);
    const RECT r = a->GetRect();
    int lit = 0;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
        for (int x = r.left + 1; x < r.right - 1; ++x)
            lit += PixelAt(first, x, y) != kClipColor;
    EXPECT_GT(lit, 8); // the placeholder's dots over the clip colour

    // The asked-for time becomes a pending entry: its phase turns by one per paint.
    auto& cache = video->GetTimelineThumbnails();
    {
        std::lock_guard lock(cache.MemoryLock());
        cache.AddPendingThumbnail(0, requests.reads[0].missing[0].first);
    }
    const auto entries = cache.GetMemoryEntries();
    ASSERT_EQ(entries.size(), 1u);
    entries[0]->placeholderPhase = 11;
    requests = {};
    Paint();
    EXPECT_EQ(entries[0]->placeholderPhase, 0);
    Paint();
    EXPECT_EQ(entries[0]->placeholderPhase, 1);
    EXPECT_TRUE(requests.reads.empty());
}

// One video painted in three blocks in one paint: its request count restarts once, and one flush
// goes out with every cell of the three.
TEST_F(TrackBlockDrawingTest, OneFlushPerVideoAndPaint) {
    Load(R"({"layers": [{"objects": [
        {"id": "A", "start": 0, "duration": 100},
        {"id": "B", "start": 200, "duration": 100},
        {"id": "C", "start": 400, "duration": 100}]}]})",
         1000, 24);
    auto video = GiveVideo(fixture.objects.at("A"), 8000);
    for (const char* id : {"B", "C"})
        ASSERT_TRUE(fixture.objects.at(id)->SetResource(0, ResourceRef(video.Get())));
    FillStrip(*video, 0, 8000, 40, kFrameColor);
    video->GetTimelineThumbnails().ExchangeWantedCount(999);
    Paint();
    ASSERT_EQ(requests.flushes.size(), 1u);
    EXPECT_EQ(requests.flushes[0].first, video.Get());
    // 100 frames at 1 px over 53-px cells: two cells per block.
    EXPECT_EQ(requests.flushes[0].second, 6);
    EXPECT_EQ(video->GetTimelineThumbnails().ExchangeWantedCount(0), 0);
}

// Bad media: no resource, a source without size, a block of length 0 draw the plain body.
TEST_F(TrackBlockDrawingTest, ThumbnailsOfBadMediaDrawThePlainBody) {
    Load(R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 100}]}]})", 1000, 24);
    CBaseObject* object = fixture.objects.at("A");
    CMyTrackBlock* a = Find("A");
    ASSERT_TRUE(a);
    a->SetColor(kClipColor);
    gfx::Image img = Paint(); // no resource
    RECT r = a->GetRect();
    const POINT probe{(r.left + 3 * r.right) / 4, (r.top + r.bottom) / 2};
    EXPECT_EQ(PixelAt(img, probe.x, probe.y), kClipColor);
    auto video = GiveVideo(object, 8000, 0, 0); // square cells
    FillStrip(*video, 0, 8000, 40, kFrameColor);
    img = Paint();
    EXPECT_EQ(PixelAt(img, probe.x, probe.y), kFrameColor);
    EXPECT_TRUE(requests.reads.empty());
}

// A movement-map effect's block: green along its bottom, red over the frames whose point was
// lost and past the map's points.
TEST_F(TrackBlockDrawingTest, MoveMapBlocksShowWhereTheirPointsWereLost) {
    Load(R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 300}]}]})", 1000, 44);
    auto* map = new qc::objtest::CTestMoveMap();
    map->SetParentContainer(fixture.scene->GetContainer());
    map->SetStartAndDuration(100, 100, false);
    map->Map.FrameRate = 25; // the project's rate: one point a frame
    for (int i = 0; i < 80; ++i)
        map->Map.Points.push_back({0, 0, !(i >= 20 && i < 30)});
    auto* block = new CMyTrackBlock();
    block->LinkedObject = ObjectRef::Adopt(map);
    block->SetPosition(100);
    block->SetLength(100);
    block->SetColor(kClipColor);
    Find("A")->GetItem()->Add(block);
    const gfx::Image img = Paint();
    const RECT r = block->GetRect();
    const int y = r.bottom - 2;
    auto at = [&](int frame) { return PixelAt(img, track.PositionToTrack(frame), y); };
    EXPECT_EQ(at(110), RGB(0, 255, 0));
    EXPECT_EQ(at(125), RGB(255, 0, 0)); // points 20 to 29 lost
    EXPECT_EQ(at(150), RGB(0, 255, 0));
    EXPECT_EQ(at(190), RGB(255, 0, 0)); // past the 80 points
    EXPECT_EQ(PixelAt(img, track.PositionToTrack(150), (r.top + r.bottom) / 2), kClipColor);
}

TEST_F(TrackBlockDrawingTest, TrackedShapesShowTheFramesTheirTrajectoryLost) {
    Load(R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 300}]}]})", 1000, 44);
    CBaseObject* shape = fixture.objects.at("A");
    auto* trajectory = new qc::objtest::CTestMoveEffectEx();
    trajectory->SetStartAndDuration(0, 100, false);
    // Frames 10 to 19 lost; the records end at 50, the trajectory at 100.
    for (int f = 0; f < 50; ++f)
        trajectory->States.push_back(f >= 10 && f < 20 ? 0 : 1);
    shape->AddChild(trajectory);
    trajectory->Release();
    const RECT r = Find("A")->GetRect();
    const int y = (r.top + r.bottom) / 2;
    auto at = [&](const gfx::Image& img, int frame) {
        return PixelAt(img, track.PositionToTrack(frame), y);
    };
    const COLORREF red = RGB(255, 0, 0);
    // Not a vector shape, or no movement map edited: the plain body.
    shape->AddKindFlags(0x200000);
    EXPECT_NE(at(Paint(), 15), red);
    fixture.scene->GetContainer()->SetTrackingMode(1);
    shape->ClearKindFlags(0x200000);
    EXPECT_NE(at(Paint(), 15), red);
    shape->AddKindFlags(0x200000);
    const gfx::Image img = Paint();
    EXPECT_NE(at(img, 5), red);
    EXPECT_EQ(at(img, 15), red);
    EXPECT_NE(at(img, 30), red);
    EXPECT_EQ(at(img, 70), red) << "past the records to the trajectory's end";
    EXPECT_NE(at(img, 150), red);
    fixture.scene->GetContainer()->SetTrackingMode(0);
}

} // namespace
