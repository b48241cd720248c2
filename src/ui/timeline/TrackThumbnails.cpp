// The video thumbnail strip of a timeline clip: cells looked up in the video resource's thumbnail
// cache, frames stretched into the cells, placeholders for frames still missing, and what is
// missing handed to the caching threads once per paint.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "base/objectkinds/ObjectKinds.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/BaseObject.h"
#include "model/project/ProjectServices.h"
#include "model/renderingthreads/RenderingThreads.h"
#include "objects/video/VideoObject.h"
#include "platform/gfx/Canvas.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/TrackPaint.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/timeline/MyTrackControl.h"
#include "ui/timeline/TrackControlPaintManager.h"
#include "ui/timelinecore/BlockDrawRules.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

// The class id a block's object must have before the strip code tries the cast to a video object.
constexpr int kVideoClassId = 33;
constexpr int kPlaceholderSide = 32;

// The caching threads of the application settings (nothing without a settings object).
class ProgramMediaRequests final : public ITrackMediaRequests {
public:
    void QueueThumbnails(CResourceVideo* video, CVideoObject* /*object*/,
                         const std::shared_ptr<qc::CThumbnailRequester>& requester,
                         const std::vector<std::pair<std::int32_t, std::int32_t>>& missing,
                         std::int32_t requested) override {
        // The requester travels with the job as a shared pointer. Without threads the request is
        // dropped, and since the cells stay missing, a later paint asks again.
        if (qc::CRenderingThreads* threads = Threads())
            threads->QueueReadThumbnails(qc::project::GetProjectHost().GetDataFolder(), video,
                                         requester, 0, missing, nullptr, requested, false);
    }
    void QueueThumbnailFlush(CResourceVideo* video, std::int32_t count) override {
        if (qc::CRenderingThreads* threads = Threads())
            threads->QueueFlushThumbnails(video, count);
    }
    void QueueWaveform(CBaseObject* object) override {
        if (qc::CRenderingThreads* threads = Threads())
            threads->QueueWavePeak(object);
    }

private:
    // The settings are looked up again at each request, so the result follows a settings object
    // that appears or goes away while the program runs.
    static qc::CRenderingThreads* Threads() {
        qc::settings::CAppSettings* settings = qc::settings::GetAppSettingsPointer();
        return settings ? &settings->GetRenderingThreads() : nullptr;
    }
};

// The twelve placeholder pictures: a ring of twelve dots, the numbered one lit, so consecutive
// numbers turn like a clock while a frame is being prepared.
const gfx::Image& PlaceholderPicture(int number) {
    // The pictures are shared by all callers and drawn once, at the first use; call_once makes
    // other threads wait until they are complete.
    static std::array<gfx::Image, 12> pictures;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int n = 0; n < 12; ++n) {
            gfx::Image& img = pictures[size_t(n)];
            // A picture that can't be created stays null, and DrawPlaceholder tests for that
            // before it draws.
            if (!img.Create(kPlaceholderSide, kPlaceholderSide))
                continue;
            gfx::Canvas dc(img);
            dc.SetSmoothing(true);
            const double c = kPlaceholderSide / 2.0, r = kPlaceholderSide * 0.36;
            for (int i = 0; i < 12; ++i) {
                // Dots are 30 degrees apart. Sine for x and minus cosine for y put dot 0 at the
                // top and go clockwise, as y grows downwards: dot 3 lands at x = 28, y = 16.
                const double a = i * 3.14159265358979 / 6.0;
                const int x = int(std::lround(c + r * std::sin(a)));
                const int y = int(std::lround(c - r * std::cos(a)));
                // Steps clockwise from the lit dot to this one, 0 to 11. Adding 12 keeps the
                // remainder from going negative: dot 0 with picture 11 gives 1.
                const int lit = (i - n + 12) % 12;
                // The lit dot is white. The next one clockwise gets 110 + 110 / 2 = 165, and the
                // grey falls by 5 a step down to 115.
                const BYTE v = BYTE(lit == 0 ? 255 : 110 + 10 * (12 - lit) / 2);
                const RECT dot{x - 2, y - 2, x + 2, y + 2};
                dc.FillRectArgb(dot, gfx::Color(0xFF000000u | (v << 16) | (v << 8) | v));
            }
        }
    });
    // The double remainder brings any number into 0 to 11, negative ones too: -1 gives 11 and 12
    // gives 0.
    return pictures[size_t(((number % 12) + 12) % 12)];
}

// Area-averaging stretch of a 32-bit picture into dst (its size), as a half-tone stretch does.
void StretchInto(gfx::Image& dst, const std::uint8_t* src, int sw, int sh, int rowBytes) {
    // Each target pixel is the mean of the block of source pixels it covers. Going from 320 to 80
    // pixels wide, target column 1 averages source columns 4 to 7.
    const int dw = dst.Width(), dh = dst.Height();
    for (int y = 0; y < dh; ++y) {
        const int y0 = int((long long)y * sh / dh);
        // At least one source row is used even when enlarging: with 12 rows stretched to 60,
        // target row 1 would otherwise cover rows 0 to 0, which is nothing.
        const int y1 = std::max(y0 + 1, int((long long)(y + 1) * sh / dh));
        std::uint8_t* out = dst.Row(y);
        for (int x = 0; x < dw; ++x) {
            const int x0 = int((long long)x * sw / dw);
            const int x1 = std::max(x0 + 1, int((long long)(x + 1) * sw / dw));
            unsigned sum[4] = {0, 0, 0, 0}, n = 0;
            for (int yy = y0; yy < y1 && yy < sh; ++yy) {
                // Rows are stepped by rowBytes and not by the width, so padding at the end of a
                // row does no harm.
                const std::uint8_t* row = src + size_t(yy) * size_t(rowBytes);
                for (int xx = x0; xx < x1 && xx < sw; ++xx, ++n)
                    for (int k = 0; k < 4; ++k)
                        sum[k] += row[size_t(xx) * 4 + size_t(k)];
            }
            n = std::max(1u, n);
            out[size_t(x) * 4 + 0] = std::uint8_t(sum[0] / n);
            out[size_t(x) * 4 + 1] = std::uint8_t(sum[1] / n);
            out[size_t(x) * 4 + 2] = std::uint8_t(sum[2] / n);
            // The source's alpha is ignored and the result is opaque.
            out[size_t(x) * 4 + 3] = 255;
        }
    }
}

} // namespace

// A single object created at the first call and kept until the program ends, so the reference
// stays valid for callers that hold it.
ITrackMediaRequests& GetProgramMediaRequests() {
    static ProgramMediaRequests requests;
    return requests;
}

// A request object set on the control takes precedence, which lets a caller keep the program's
// threads out of a paint.
ITrackMediaRequests& CMyTrackControl::MediaRequests() const {
    return m_pMediaRequests ? *m_pMediaRequests : GetProgramMediaRequests();
}

// Creates the requester at the first call for an object id and hands out the same one later, so
// the jobs queued for a clip and the control share one hidden flag.
std::shared_ptr<qc::CThumbnailRequester> CMyTrackControl::RequesterOf(const CBaseObject* video) {
    auto& slot = m_Requesters[video->GetObjectId()];
    if (!slot)
        slot = std::make_shared<qc::CThumbnailRequester>();
    return slot;
}

// Null means that nothing is recorded for the object. The pointer leads into the map and is good
// only while that entry exists.
const CMyTrackControl::ThumbnailCells* CMyTrackControl::FindThumbnailCells(int objectId) const {
    auto it = m_ThumbnailCells.find(objectId);
    return it == m_ThumbnailCells.end() ? nullptr : &it->second;
}

// Searches the map without adding to it, so asking about a clip that was not painted creates no
// requester and gives false.
bool CMyTrackControl::IsThumbnailStripHidden(const CBaseObject* video) const {
    if (!video)
        return false;
    auto it = m_Requesters.find(video->GetObjectId());
    return it != m_Requesters.end() && it->second && it->second->m_StripHidden.load();
}

void CMyTrackControl::DrawThumbnailPicture(gfx::Canvas& dc, const RECT& cell, int fullWidth,
                                           const std::uint8_t* pixels, int width, int height,
                                           int rowBytes) {
    const int h = cell.bottom - cell.top;
    if (fullWidth <= 0 || h <= 0 || !pixels || width <= 0 || height <= 0)
        return;
    // The buffer is kept between calls and created anew when the size changes; the cells of one
    // strip share their width and height, so they can reuse it.
    if (m_ThumbnailBuffer.Width() != fullWidth || m_ThumbnailBuffer.Height() != h)
        if (!m_ThumbnailBuffer.Create(fullWidth, h))
            return;
    StretchInto(m_ThumbnailBuffer, pixels, width, height, rowBytes);
    // The picture is stretched to the full cell width and then cut, so a cell shortened by the
    // strip's end isn't squeezed. With a full width of 80 and a cell of 30, the left 30 pixels are
    // shown.
    const RECT part{0, 0, std::max<LONG>(1, cell.right - cell.left), h};
    dc.DrawImage(cell.left, cell.top, m_ThumbnailBuffer, &part);
}

void CMyTrackControl::DrawPlaceholder(gfx::Canvas& dc, const RECT& cell, int fullWidth, int number,
                                      COLORREF fill) {
    const gfx::Image& picture = PlaceholderPicture(number);
    if (picture.IsNull())
        return;
    // The block's colour goes under the ring and fills the whole cell, including the parts beside
    // the square.
    dc.FillSolidRect(cell, fill);
    const int h = cell.bottom - cell.top;
    const int side = std::min(fullWidth, h);
    if (side <= 0)
        return;
    gfx::Image square;
    if (!square.Create(side, side))
        return;
    // Nearest-pixel scaling. The index stays in range, as x is less than side: at side 64, x = 63
    // reads column 31 of 32.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            square.SetPixel(
                x, y, picture.GetPixel(x * picture.Width() / side, y * picture.Height() / side));
    // Centred in the full width and not in the visible part, so a cut cell shows the ring where a
    // whole one would. With width 80 and height 60 the ring starts 10 pixels in, and a cell cut to
    // 30 shows 20 pixels of it.
    const int left = cell.left + (fullWidth - side) / 2;
    const int top = cell.top + (h - side) / 2;
    // Cut at the strip's end.
    const int visible = std::min<int>(side, cell.right - left);
    if (visible <= 0)
        return;
    const RECT part{0, 0, visible, side};
    dc.DrawImage(left, top, square, &part, true);
}

// Returns true once a strip has been drawn, with its badges. A false result leaves the canvas as
// it was, so the caller can draw the block in another way.
bool CMyTrackControl::DrawVideoThumbnails(gfx::Canvas& dc, CMyTrackBlock* block, const RECT& lane,
                                          const RECT& area) {
    CBaseObject* object = block ? block->LinkedObject.Get() : nullptr;
    const auto& params = qc::settings::GetAppParams();
    if (!params.UseStoryBoard || !object || object->GetClassId() != kVideoClassId ||
        !object->GetProject())
        return false;
    auto* video = dynamic_cast<CVideoObject*>(object);
    if (!video)
        return false;
    // Counted from nothing in each paint (a hidden strip draws none).
    ThumbnailCells& counts = m_PaintCells[object->GetObjectId()];
    // The row's height: the lane lies one pixel inside the row at the top and the bottom.
    const int h = std::max<int>(0, lane.bottom - lane.top + 2);
    // Fetched before the height test, because the hidden flag has to be recorded for a strip that
    // isn't drawn too.
    const auto requester = RequesterOf(object);
    if (h < wk::ScaleY(timeline::kMinThumbnailRowHeight)) {
        requester->m_StripHidden.store(true);
        return false;
    }
    // Cleared before the resource is looked at, so a clip without a video resource doesn't count
    // as hidden.
    requester->m_StripHidden.store(false);
    // This reference is held until the method returns, while the plain pointer taken from it is in
    // use.
    ResourceRef resourceRef = object->GetResource(0);
    auto* resource = dynamic_cast<CResourceVideo*>(resourceRef.Get());
    if (!resource)
        return false;
    auto& cache = resource->GetTimelineThumbnails();
    // The request counter restarts with the first paint of the video in this paint.
    if (std::find(m_PaintedVideos.begin(), m_PaintedVideos.end(), resource) ==
        m_PaintedVideos.end()) {
        // Clips of the same video add up in one counter. If two of them want 5 and 7 frames, the
        // first resets it to 0 and the flush at the end of the paint gets 12.
        m_PaintedVideos.push_back(resource);
        cache.ExchangeWantedCount(0);
    }

    timeline::ThumbnailStripInput in;
    in.RowHeight = std::max(h, timeline::kMinThumbnailRowHeight);
    if (const auto& streams = resource->GetMediaInfoBlock().VideoStreams; !streams.empty()) {
        in.SourceWidth = streams.front().Width;
        in.SourceHeight = streams.front().Height;
    }
    in.Position = block->GetPosition();
    in.Length = block->GetLength();
    in.FrameRate = ProjectFrameRate(object);
    in.SourceFrameRate = resource->GetSrcFramerate();
    in.Speed = SafePlaybackSpeed(object);
    in.SourceDuration = video->GetSourceDuration(false);
    in.StartTrim = MediaStartTrim(object);
    in.EndOffset = video->GetCuttedROffset();
    // An infinite or undefined offset is replaced by a huge finite number, so the planner's
    // arithmetic gets a finite value.
    if (!std::isfinite(in.EndOffset))
        in.EndOffset = 1e300;
    in.LoopMode = object->GetLoopMode();
    in.Backwards = object->IsPlayingBackwards();
    for (const auto& z : video->GetDeleteZones())
        in.DeleteZones.emplace_back(z.Start, z.Length);
    const RECT track = GetTrackArea();
    // The planner gets the part of the block that lies inside the track area, so the range it
    // works on excludes what is scrolled out of view.
    in.VisibleLeft = std::max<int>(area.left, track.left);
    in.VisibleRight = std::min<int>(area.right, track.right);
    const double vMin = GetViewPortMin(), vMax = GetViewPortMax();
    // At least 1, because the mapping from pixels to frames below divides by it.
    const int trackWidth = std::max<int>(1, track.right - track.left);
    // The planner gets both directions of the mapping. For pixels to frames, a view of 0 to 300
    // over 600 pixels puts x = 100 from the left edge at frame 50. The third function turns a time
    // in the clip into a time in the source.
    const auto plan = timeline::PlanThumbnailStrip(
        in, [this](long long f) { return PositionToTrack(double(f)); },
        [&](int x) { return vMin + double(x - track.left) * (vMax - vMin) / trackWidth; },
        [video](double a, double margin, double playable) {
            return video->ObjectToSourceTime(a, margin, playable);
        });
    // Leaves before the canvas state is saved, frames are counted or requests are queued.
    if (plan.Cells.empty())
        return false;

    std::vector<std::pair<std::int32_t, std::int32_t>> missing, requested;
    const COLORREF fill = block->GetColor();
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(area);
    {
        // Held over the whole loop and not just the lookups, since the pictures are drawn straight
        // from the cache's pixels. It is released before the missing frames are queued.
        std::lock_guard lock(cache.MemoryLock());
        for (const auto& cell : plan.Cells) {
            RECT r = cell.Rect;
            r.top = area.top;
            r.bottom = area.bottom;
            // Limited to the 32-bit range first, because converting a larger double to an integer
            // is undefined.
            const auto time =
                std::int32_t(std::clamp(std::round(cell.SourceTime), -2147483648.0, 2147483647.0));
            // A cached frame may be off by a quarter of the cell's tolerance: 400 accepts frames
            // up to 100 away.
            const auto tolerance =
                std::int32_t(std::clamp(std::round(cell.Tolerance / 4), 0.0, 2147483647.0));
            // Each planned cell is listed here, found or not, while missing gets just those with
            // no cache entry at all.
            requested.emplace_back(time, tolerance);
            qc::library::TimelineThumbnailRef ready, pending;
            int placeholder = -1;
            // There are three outcomes: a ready frame is drawn, a pending one shows the next phase
            // of its ring so that it turns from paint to paint, and an unknown one is queued and
            // starts at a random phase.
            if (cache.FindCachedFrameNear(0, time, tolerance, &ready, &pending, true)) {
                if (ready && ready->IsReady()) {
                    DrawThumbnailPicture(dc, r, plan.CellWidth, ready->pixels, ready->width,
                                         ready->height, ready->rowBytes);
                    ++counts.Pictures;
                    continue;
                }
                if (pending)
                    placeholder = timeline::NextPlaceholderPhase(pending->placeholderPhase);
            } else {
                missing.emplace_back(time, tolerance);
                placeholder = timeline::RandomPlaceholder(m_PlaceholderRandom);
            }
            if (placeholder >= 0) {
                DrawPlaceholder(dc, r, plan.CellWidth, placeholder, fill);
                ++counts.Placeholders;
            }
        }
    }
    dc.RestoreDC(saved);
    // The cells found in the cache count as wanted too, so the total covers the whole visible
    // strip.
    cache.AddWantedCount(std::int32_t(requested.size()));
    // One request carries all the missing cells of the clip, and a strip that is fully cached
    // queues nothing.
    if (!missing.empty())
        MediaRequests().QueueThumbnails(resource, video, requester, missing,
                                        std::int32_t(requested.size()));
    m_bBadgeFlag = true;
    if (auto* painter = dynamic_cast<CTrackControlPaintManager*>(GetTrackPaintManager())) {
        // Drawn after the clip region is restored, so the badges lie over the pictures. The box
        // keeps 4 pixels from the block's own ends, which may be out of view, and is 10 pixels
        // high.
        RECT badges{PositionToTrack(block->GetPosition()) + 4, area.top + 4,
                    PositionToTrack(double(block->GetEnd())) - 4, area.top + 14};
        painter->DrawBlockBadges(dc, badges, block, this);
    }
    return true;
}

// To be called after the last block of a paint. The exchange reads the count and sets it to zero
// in one step, and clearing the list makes the next paint start its counting anew.
void CMyTrackControl::FlushPaintedThumbnails() {
    for (CResourceVideo* video : m_PaintedVideos)
        MediaRequests().QueueThumbnailFlush(video,
                                            video->GetTimelineThumbnails().ExchangeWantedCount(0));
    m_PaintedVideos.clear();
}
