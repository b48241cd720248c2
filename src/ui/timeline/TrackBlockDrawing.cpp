// How the timeline's track control paints a block: the kit's body cut along the mix-zone
// diagonals, the waveform strip, the translucent mix-zone overlays, key symbols and the red trim
// and media-end marks. Painting reads the model and never changes it.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "audio/reader/WaveformCache.h"
#include "base/objectkinds/ObjectKinds.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/MovementPath.h"
#include "model/project/ProjectSettings.h"
#include "objects/audio/AudioObject.h"
#include "objects/video/VideoObject.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ColorHLS.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/TrackPaint.h"
#include "settings/params/AppParams.h"
#include "ui/timeline/MyTrackControl.h"
#include "ui/timeline/TrackBlockColors.h"
#include "ui/timeline/TrackControlPaintManager.h"
#include "ui/timelinecore/BlockDrawRules.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

constexpr int kAudioClassId = 32;
constexpr int kVideoClassId = 33;
constexpr int kMoveMapClassId = 1004;
constexpr int kMoveEffectExClassId = 1002;
constexpr std::uint64_t kKindVectorShape = 0x200000;
constexpr std::uint64_t kKindAudioEffect = 0x2000;
constexpr std::uint64_t kKindAudioVisualisation = 0x40000;
// The mix colours are ARGB: the fill is about half opaque and the accent shade a quarter, so the
// block stays visible below, while both line colours are fully opaque.
constexpr std::uint32_t kMixFill = 0x7F38BDBC;
constexpr std::uint32_t kMixAccentShade = 0x40081E1F;
constexpr std::uint32_t kMixAccent = 0xFF38BDBC;
constexpr std::uint32_t kMixWhite = 0xFFFFFFFF;

// The pixels of a box saved before a draw, put back outside a region after it: the clip region
// of a block cut along its mix diagonals.
class RegionMask {
public:
    // The box is first cut to the canvas clip, so only pixels that can be repainted are read. If
    // nothing is left, m_Saved stays empty and Restore does nothing. The mask must be built before
    // the block is drawn, or it would save the block itself instead of the background.
    RegionMask(gfx::Canvas& dc, const RECT& box) : m_Box(box) {
        const RECT clip = dc.GetClipBox();
        m_Box.left = std::max(m_Box.left, clip.left);
        m_Box.top = std::max(m_Box.top, clip.top);
        m_Box.right = std::min(m_Box.right, clip.right);
        m_Box.bottom = std::min(m_Box.bottom, clip.bottom);
        if (m_Box.right <= m_Box.left || m_Box.bottom <= m_Box.top)
            return;
        m_Saved.reserve(size_t(m_Box.right - m_Box.left) * size_t(m_Box.bottom - m_Box.top));
        for (int y = m_Box.top; y < m_Box.bottom; ++y)
            for (int x = m_Box.left; x < m_Box.right; ++x)
                m_Saved.push_back(dc.GetPixel(x, y));
    }
    void Restore(gfx::Canvas& dc, const timeline::ClipRegion& region) const {
        // The index must advance for every pixel, also those not written back, because m_Saved
        // holds the box row by row in the order the constructor read it. A value of 0xFFFFFFFF is
        // CLR_INVALID, a pixel that could not be read, and is left as drawn.
        size_t i = 0;
        for (int y = m_Box.top; y < m_Box.bottom && i < m_Saved.size(); ++y)
            for (int x = m_Box.left; x < m_Box.right; ++x, ++i)
                if (!region.Contains(x, y) && m_Saved[i] != 0xFFFFFFFF)
                    dc.SetPixel(x, y, m_Saved[i]);
    }

private:
    RECT m_Box;
    std::vector<COLORREF> m_Saved;
};

// Audio-like blocks show the waveform over their whole rectangle, while other blocks keep it in a
// strip below the body. GetWaveformDepth also frees them from its height cap.
bool IsAudioLike(const CBaseObject* object) {
    return object->GetClassId() == kAudioClassId || object->HasKindFlags(kKindAudioVisualisation);
}

qc::audio::WaveformCache* WaveformOf(CBaseObject* object) {
    return dynamic_cast<qc::audio::WaveformCache*>(object ? object->GetWaveformCache() : nullptr);
}

// The object must not be null. A project of another type, or none, counts as zero channels, and
// that number goes to PlanWaveform as it is.
int ProjectChannels(const CBaseObject* object) {
    auto* project = dynamic_cast<qc::project::CProjectSettings*>(object->GetProject());
    return project ? project->GetChannels() : 0;
}

// Found is set for video and audio objects only; DrawMediaLimits draws nothing without it.
struct MediaTimes {
    double StartTrim = 0, EndOffset = 0;
    bool Found = false;
};

MediaTimes MediaTimesOf(const CBaseObject* object) {
    MediaTimes t;
    if (auto* video = dynamic_cast<const CVideoObject*>(object)) {
        t.EndOffset = video->GetCuttedROffset();
        t.Found = true;
    } else if (auto* audio = dynamic_cast<const CAudioObject*>(object)) {
        t.EndOffset = audio->GetCuttedROffset();
        t.Found = true;
    }
    t.StartTrim = MediaStartTrim(object);
    // An infinite or NaN offset becomes a huge finite number, so that later arithmetic on it does
    // not start from NaN or infinity.
    if (!std::isfinite(t.EndOffset))
        t.EndOffset = 1e300;
    return t;
}

} // namespace

// The result points into m_DrawnRects, which DrawControl empties before and after each paint, so
// it is good only while that paint runs and must not be kept.
const RECT* CMyTrackControl::FindDrawnRect(int objectId) const {
    auto it = m_DrawnRects.find(objectId);
    return it == m_DrawnRects.end() ? nullptr : &it->second;
}

void CMyTrackControl::DrawControl(gfx::Canvas& dc, const RECT& client) {
    m_DrawnRects.clear();
    m_PaintedVideos.clear();
    m_PaintCells.clear();
    wk::TrackControl::DrawControl(dc, client);
    // Every paint starts with empty registers.
    FlushPaintedThumbnails();
    // Thumbnail cells are replaced id by id: an id painted this time gets its new cells, and
    // entries for ids that were not painted stay as they were. The per-paint maps are then emptied
    // so that no rectangle from this paint is found in the next.
    for (const auto& [id, cells] : m_PaintCells)
        m_ThumbnailCells[id] = cells;
    m_PaintCells.clear();
    m_DrawnRects.clear();
    m_bBadgeFlag = false;
}

// Draws the block through the kit's paint manager, with NativeDraw or SelExtraWidth switched off
// for this one call. Both fields are saved first and put back after, because the kit reads them
// from the block and the block must leave painting unchanged.
void CMyTrackControl::KitDraw(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block,
                              BOOL selected, bool overlaysOff, bool selExtraOff) {
    wk::TrackPaint* paint = GetTrackPaintManager();
    if (!paint)
        return;
    const BOOL native = block->NativeDraw;
    const int extra = block->SelExtraWidth;
    if (overlaysOff)
        block->NativeDraw = FALSE;
    if (selExtraOff)
        block->SelExtraWidth = 0;
    paint->DrawBlock(dc, this, lane, selected, block);
    block->NativeDraw = native;
    block->SelExtraWidth = extra;
}

// Chooses one of several ways to paint a block: a key, a plain kit block, a tracked shape, a
// movement map, or a body with or without a waveform. In the last two, the body is drawn first,
// then pixels outside the mix region are restored, and the mix zones come last so that the restore
// does not wipe them.
void CMyTrackControl::DrawTimelineBlock(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block,
                                        const timeline::TrackBlockDrawContext& context) {
    if (!block)
        return;
    block->KeyVisibility = 1;
    m_bBadgeFlag = true;
    CBaseObject* object = block->LinkedObject.Get();
    // Stores the rectangle under the linked object's id, where DrawKey looks up the width of a
    // key's owner. A key painted before its owner finds no width there.
    auto record = [&] {
        if (const CBaseObject* o = block->LinkedObject.Get())
            m_DrawnRects[o->GetObjectId()] = block->GetRect();
    };
    if (block->BlockIsKey) {
        DrawKey(dc, lane, block, context.Selected);
        record();
        return;
    }
    wk::TrackPaint* paint = GetTrackPaintManager();
    if (!object || !paint) {
        KitDraw(dc, lane, block, context.Selected, false);
        record();
        return;
    }
    // Overlaps of a mix-by-overlap drag become mixes in the drag step; painting stays read-only.
    const RECT R = paint->GetBlockRect(this, lane, block);
    // The region and the mask are set together, so a filled mask means that *region is valid too.
    // The background has to be saved here, before the first KitDraw below.
    std::optional<timeline::ClipRegion> region;
    std::optional<RegionMask> mask;
    if (object->HasMix()) {
        timeline::MixClipInput in;
        in.Rect = R;
        in.Position = block->GetPosition();
        in.Length = block->GetLength();
        in.MixIn = std::max(0, object->GetLeftMix());
        in.MixOut = std::max(0, object->GetRightMix());
        in.WaveformDepth = context.WaveformDepth;
        in.LeftStripCovered = context.LeftStripCovered;
        in.RightZoneShared = context.RightZoneShared;
        in.LeftJointAboveWaveform = context.LeftJointAboveWaveform;
        in.RightJointAboveWaveform = context.RightJointAboveWaveform;
        region = timeline::BuildMixClipRegion(
            in, [this](std::int64_t f) { return PositionToTrack(double(f)); });
        mask.emplace(dc, R);
    }
    const auto& params = qc::settings::GetAppParams();
    qc::audio::WaveformCache* wave = WaveformOf(object);
    // A depth of -1 from GetWaveformDepth means no waveform, while 0 still counts as one. With an
    // empty cache the block falls back to the plain look if the waveform thread is off; if it is
    // on, the data is requested and the waveform layout is kept meanwhile.
    bool withWave = wave && object->GetProject() && context.WaveformDepth >= 0;
    if (withWave && wave->Count <= 0) {
        if (!params.UseWaveformThread)
            withWave = false;
        else
            MediaRequests().QueueWaveform(object);
    }
    const bool hasMix = object->HasMix();
    if (!withWave && IsTrackedShape(object)) {
        DrawShapeMovementProgress(dc, lane, block, context.Selected);
        if (mask)
            mask->Restore(dc, *region);
    } else if (!withWave && object->GetClassId() == kMoveMapClassId) {
        DrawMoveMapProgress(dc, lane, block, context.Selected);
        if (mask)
            mask->Restore(dc, *region);
    } else if (!withWave) {
        KitDraw(dc, lane, block, context.Selected, false);
        // Thumbnails cover the kit's body, so the kit draws once more with NativeDraw off. For a
        // block with a mix this second pass is left to DrawMixZones, which makes it after the
        // zones and only when the block is selected.
        if (DrawVideoThumbnails(dc, block, lane, R) && !hasMix)
            KitDraw(dc, lane, block, context.Selected, true);
        if (mask)
            mask->Restore(dc, *region);
        DrawMixZones(dc, lane, block, context, R, hasMix);
    } else if (IsAudioLike(object)) {
        KitDraw(dc, lane, block, context.Selected, false);
        DrawWaveform(dc, block, R, R);
        if (mask)
            mask->Restore(dc, *region);
        // The waveform fills all of R, but the mix zones are kept above the waveform depth. The
        // last KitDraw is needed because the waveform has just covered the body.
        RECT U = R;
        U.bottom -= context.WaveformDepth;
        DrawMixZones(dc, lane, block, context, U, false);
        KitDraw(dc, lane, block, context.Selected, true);
    } else {
        // The block is split at the waveform's top: with R from 0 to 60 and a depth of 20, the
        // body U takes 0 to 40 and the strip S 40 to 60. The lane is shortened by the same depth,
        // but its bottom never rises above its top.
        RECT U = R;
        U.bottom -= context.WaveformDepth;
        RECT laneU = lane;
        laneU.bottom = std::max(laneU.top, laneU.bottom - context.WaveformDepth);
        KitDraw(dc, laneU, block, context.Selected, false);
        if (DrawVideoThumbnails(dc, block, laneU, U) && !hasMix)
            KitDraw(dc, laneU, block, context.Selected, true);
        RECT S = R;
        S.top = U.bottom;
        DrawWaveform(dc, block, S, R);
        if (mask)
            mask->Restore(dc, *region);
        DrawMixZones(dc, laneU, block, context, U, hasMix);
    }
    // The block gets its full rectangle back, since the kit may have been given the shortened
    // lane. The recorded rectangle and later readers such as DrawMediaLimits then include the
    // waveform strip.
    block->SetRect(R);
    record();
}

// S is the area the waveform fills and R the whole block, which limits the visible range. A false
// result does not mean that nothing was painted: the background and frame are drawn before the
// later checks for a busy cache, a missing plan or a band without height.
bool CMyTrackControl::DrawWaveform(gfx::Canvas& dc, CMyTrackBlock* block, const RECT& S,
                                   const RECT& R) {
    CBaseObject* object = block->LinkedObject.Get();
    qc::audio::WaveformCache* wave = WaveformOf(object);
    if (!wave || S.bottom <= S.top || S.right <= S.left)
        return false;
    // Colours: the audio kind's pair, else the block colour.
    COLORREF c1 = block->GetColor(), c2 = block->GetColor();
    if (const auto kind = qc::base::FindObjectKindColors(kAudioClassId); kind.found) {
        c1 = kind.color1;
        c2 = kind.color2;
    }
    dc.FillSolidRect(S, timeline::AddLightness(c1, 50));
    dc.Draw3dRect(S, RGB(128, 128, 128), RGB(128, 128, 128));
    // The pens are darker steps of the lightened second colour. From a lightness of 120 the base
    // becomes 170, the wave line about 105, the bars 135, the faded parts 65 and the fade envelope
    // 155.
    const COLORREF l2 = timeline::AddLightness(c2, 50);
    const COLORREF wavePen = timeline::AddLightness(l2, -65);
    const COLORREF barPen = timeline::AddLightness(l2, -35);
    const COLORREF fadePen = timeline::AddLightness(l2, -105);
    const COLORREF envelopePen = timeline::AddLightness(l2, -15);
    const auto& params = qc::settings::GetAppParams();
    // Without the waveform thread a busy cache leaves just the background for this paint, and the
    // test comes before the lock so that painting does not wait for it.
    if (!params.UseWaveformThread && wave->Busy.load())
        return false;
    // The lock is held until the method returns, because the loop below reads the peaks directly
    // and they must not be replaced meanwhile.
    std::lock_guard<std::recursive_mutex> lock(wave->DataLock);
    const double frameRate = ProjectFrameRate(object);
    const auto plan =
        timeline::PlanWaveform(ProjectChannels(object), wave->Count, wave->Duration,
                               block->GetLength(), frameRate, S.right - S.left, S.bottom - S.top);
    if (!plan)
        return false;
    const int n = plan->Channels;
    const int band = plan->BandHeight;
    if (band <= 0)
        return false;
    // Stretches the loudest sample to the full band: a peak of 16384 gives a scale of 2. A peak of
    // 0 is treated as 32768, which avoids dividing by zero and leaves the scale at 1.
    const int peak = std::abs(wave->WaveformPeak);
    const double scale = 32768.0 / (peak == 0 ? 32768.0 : double(peak));
    const MixSettings* mix = object->GetMixSettings();
    // A fade is shown only when the object has a mix, its side's flag bit is set (1 for in, 2 for
    // out) and that mix has a length. Otherwise the matching optional stays empty, which tells
    // FadeFactor that this side has no fade.
    const bool fadeIn = object->HasMix() && mix && (mix->FlagsMix & 1u) && object->GetLeftMix() > 0;
    const bool fadeOut =
        object->HasMix() && mix && (mix->FlagsMix & 2u) && object->GetRightMix() > 0;
    const int x0 = PositionToTrack(block->GetPosition());
    std::optional<int> inEnd, outStart;
    if (fadeIn)
        inEnd = PositionToTrack(double(block->GetPosition()) + object->GetLeftMix());
    if (fadeOut)
        outStart = PositionToTrack(double(block->GetEnd()) - object->GetRightMix());
    const int visLeft = std::max(x0, R.left);
    const int visRight = std::min(S.right - 1, R.right);
    const bool power = object->GetWaveform().Power != 0;
    const bool loop = object->GetClassId() == kVideoClassId && object->GetLoopMode() == 3;
    // Takes the smaller of the stated count and the real array size, so an index below count can
    // be read from Peaks.
    const long long count = std::min<long long>(wave->Count, (long long)wave->Peaks.Size());
    const double p = plan->PixelsPerFrame;
    // Turns the left visible pixel into a sample index, starting 4 pixels early so that the first
    // line comes in from outside the view. At 0.5 pixels per frame, 100 pixels are 200 frames, or
    // index 400 with two channels; a step of 6 lowers that to 396. Starting on a multiple of the
    // step keeps the same samples chosen while scrolling, so the wave does not flicker.
    long long start = (long long)std::floor(double(visLeft - 4 - S.left) / p) * n;
    start = std::max(0LL, start - start % plan->Step);
    std::vector<std::optional<POINT>> last(static_cast<size_t>(n));
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(S);
    auto line = [&](COLORREF c, int xa, int ya, int xb, int yb) {
        dc.SelectPen(gfx::Pen::Solid(c));
        dc.MoveTo(xa, ya);
        dc.LineTo(xb, yb);
    };
    bool past = false;
    // Samples of the channels are interleaved, so i / n is the frame and i + c the sample of
    // channel c; this needs steps that are multiples of n. The first step past the right edge is
    // still drawn, which carries the line to the edge, and then the loop ends.
    for (long long i = start; i < plan->Needed && !past; i += plan->Step) {
        const int x = int(std::trunc(double(i / n) * p)) + S.left;
        past = x > visRight;
        const double f = timeline::FadeFactor(x, S.left, S.right, inEnd, outStart);
        const bool inFade = f < 1.0;
        for (int c = 0; c < n; ++c) {
            long long idx = i + c;
            // A looping video starts again at its first sample: with a count of 1000, index 1250
            // reads 250. Without looping, an index past the end draws nothing, and the last point
            // of the channel stays for the closing line.
            if (loop && count > 0)
                idx %= count;
            if (idx >= count)
                break;
            const int sample = wave->Peaks.Data()[idx];
            const int top = S.top + c * band;
            // The normal view swings around the middle of the band, the power view rises from its
            // bottom. With a band of 40, a sample of 16384, a scale of 2 and no fade, the first
            // gives top + 20 + 20, the lower edge, and the second top + 40 - 40, the upper edge.
            int y;
            if (!power)
                y = top + band / 2 + int(sample * band * f * scale / 65536.0);
            else
                y = top + band - int(std::abs(sample) * band * f * scale / 32768.0);
            // The envelope shows how much of the band the fade leaves. At a factor of 0.5 and a
            // band of 40 it runs from top + 10 to top + 30 in the normal view, and from top + 20
            // to the bottom in the power view.
            if (inFade) {
                if (!power)
                    line(envelopePen, x, top + int((1 - f) * band / 2), x,
                         top + band - int((1 - f) * band / 2));
                else
                    line(envelopePen, x, top + band - int(f * band), x, top + band);
            }
            if (power)
                line(inFade ? fadePen : barPen, x, y, x, top + band);
            // Each channel joins its own previous point. The point is remembered even when no line
            // is drawn, so that the samples left of the view give the first visible line its
            // start.
            auto& prev = last[size_t(c)];
            if (prev && (prev->x != x || prev->y != y) && x >= visLeft)
                line(inFade ? fadePen : wavePen, prev->x, prev->y, x, y);
            prev = POINT{x, y};
        }
    }
    // When the samples end before the visible edge, the last level is carried on as a flat line. A
    // channel whose last point already lies at or past the edge is skipped.
    for (int c = 0; c < n; ++c)
        if (const auto& prev = last[size_t(c)]; prev && prev->x < visRight) {
            line(wavePen, prev->x, prev->y, visRight, prev->y);
            if (power)
                line(barPen, visRight, prev->y, visRight, S.top + c * band + band);
        }
    dc.RestoreDC(saved);
    // The badge strip along the waveform's top.
    if (auto* painter = dynamic_cast<CTrackControlPaintManager*>(GetTrackPaintManager())) {
        RECT badges{x0 + 4, S.top + 4, PositionToTrack(double(block->GetEnd())) - 4, S.top + 14};
        painter->DrawBlockBadges(dc, badges, block, this);
    }
    return true;
}

// Paints the zones over a finished body, each as a translucent fill or as a diagonal line. With
// overlay set, a selected block is then drawn again by the kit so that its selection lies above
// the zones.
void CMyTrackControl::DrawMixZones(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block,
                                   const timeline::TrackBlockDrawContext& context, RECT rect,
                                   bool overlay) {
    CBaseObject* object = block->LinkedObject.Get();
    if (!object)
        return;
    // The width is rounded up to an even number of at least 2, so half a pen is a whole pixel: a
    // scaled width of 1 or 2 gives 2, and 3 gives 4.
    const int pen = std::max(2, (wk::ScaleX(1) + 1) / 2 * 2);
    const bool show = IsShowingMixZones();
    const bool onlySelected = IsOnlySelectedMixZones();
    const bool hovered = HasHoveredJoint();
    const auto [inJoint, side] = GetJointSide(block);
    const bool rtl = (GetExStyle() & wk::WS_EX_LAYOUTRTL) != 0; // a mirrored window
    // Only a depth below -1 shortens the rectangle here, for example -20 raises the bottom by 20.
    // Callers have already taken off a positive depth, and -1 just means no waveform.
    if (context.WaveformDepth < -1)
        rect.bottom += context.WaveformDepth;
    auto excluded = [&](const std::vector<CBaseObject*>& list) {
        return std::find(list.begin(), list.end(), object) != list.end();
    };
    // Fill wins over the accent and leaves out the diagonal. An accent alone gets the darker shade
    // and a coloured line, and neither of them gives a plain white line. A zone narrower than the
    // pen after cutting to box is skipped.
    auto paintZone = [&](bool fill, bool accent, const RECT& zone, const RECT& box) {
        const int left = std::max(zone.left, box.left);
        const int right = std::min(zone.right, box.right);
        if (right - left < pen)
            return;
        if (fill || accent) {
            dc.FillRectArgb(RECT{left, zone.top, right, zone.bottom},
                            gfx::Color(fill ? kMixFill : kMixAccentShade));
            if (fill)
                return;
        }
        // The canvas mirrors the line's points itself; in a mirrored window it is not cut to the
        // block.
        const int saved = dc.SaveDC();
        if (!rtl)
            dc.IntersectClipRect(rect);
        dc.SetSmoothing(true);
        gfx::Pen linePen;
        linePen.style = gfx::PS_SOLID;
        linePen.width = pen;
        linePen.color = gfx::Color(accent ? kMixAccent : kMixWhite);
        dc.SelectPen(linePen);
        dc.BeginPath();
        // The line runs over the uncut zone, so its slope stays that of the whole mix even where
        // the clip hides a part. It stops half a pen early to keep the stroke inside the zone's
        // right edge.
        dc.PathMoveTo(zone.left, box.bottom);
        dc.PathLineTo(zone.right - pen / 2.0, box.top);
        dc.EndPath();
        dc.StrokePath();
        dc.RestoreDC(saved);
    };
    const int mixIn = object->GetLeftMix(), mixOut = object->GetRightMix();
    const bool selected = context.Selected != FALSE;
    if (mixIn > 0) {
        const RECT zone{PositionToTrack(block->GetPosition()), rect.top,
                        PositionToTrack(double(block->GetPosition()) + mixIn), rect.bottom};
        // Zones are lit either on every block, as long as no joint is hovered, or, in the
        // selected-only mode, on selected blocks that are not in the exclusion list for this side.
        const bool lit =
            (show && !hovered && !onlySelected) ||
            (onlySelected && selected && !excluded(GetMixZones().GetMixInExclusions()));
        // Using rect as the box cuts the zone to the block's left and right edges; using the zone
        // itself cuts nothing. A nonzero side stands for the mix-in joint and 0 for the mix-out
        // joint below.
        const RECT box = context.LeftJointAboveWaveform ? rect : zone;
        const bool jointSide = inJoint && side != 0;
        paintZone(lit || (show && jointSide), jointSide, zone, box);
    }
    if (mixOut > 0) {
        const RECT zone{PositionToTrack(double(block->GetEnd()) - mixOut), rect.top,
                        PositionToTrack(double(block->GetEnd())), rect.bottom};
        const bool lit =
            (show && !hovered && !onlySelected) ||
            (onlySelected && selected && !excluded(GetMixZones().GetMixOutExclusions()));
        const RECT box = context.RightJointAboveWaveform ? rect : zone;
        const bool jointSide = inJoint && side == 0;
        paintZone(lit || (show && jointSide), jointSide, zone, box);
    }
    if (selected && overlay)
        KitDraw(dc, lane, block, context.Selected, true);
}

void CMyTrackControl::DrawMoveMapProgress(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block,
                                          BOOL selected) {
    KitDraw(dc, lane, block, selected, false);
    CBaseObject* object = block->LinkedObject.Get();
    const auto* map = dynamic_cast<const IMovementMap*>(object);
    const MovementMapData* data = map ? map->GetMapData() : nullptr;
    const RECT r = block->GetRect();
    // The two-pixel strip needs a few rows of height. Returning here leaves the plain block that
    // KitDraw has already painted.
    if (!data || r.bottom - r.top < 4 || r.right <= r.left)
        return;
    // Points per second, with the speed of the tracked video or the effect's own speed.
    double rate = data->FrameRate;
    // A speed parameter of 10000 is normal speed: 30 points per second at 5000 become 15. If a
    // tracked video is found in the same container, its playback speed is used instead.
    const CBaseObject* tracked = nullptr;
    if (map->GetTrackedObjectId() >= 0)
        if (auto* container = dynamic_cast<CObjectsContainer*>(object->GetParent()))
            tracked = container->GetObjectByID(map->GetTrackedObjectId());
    if (tracked && tracked->GetClassId() == kVideoClassId)
        rate *= SafePlaybackSpeed(tracked);
    else
        rate *= map->GetSpeedParameter() / 10000.0;
    std::vector<bool> found;
    found.reserve(data->Points.size());
    for (const MovementMapPoint& p : data->Points)
        found.push_back(p.Found);
    const RECT strip{r.left, r.bottom - 3, r.right, r.bottom - 1};
    dc.FillSolidRect(strip, RGB(0, 255, 0));
    const int start = block->GetPosition();
    // The ranges count project frames from the block's start, so the position is added before
    // converting to pixels. Each one is cut to the strip, and those left without width are
    // dropped.
    for (const auto& [from, to] :
         timeline::PlanMoveMapMisses(block->GetLength(), ProjectFrameRate(object), rate, found)) {
        RECT red = strip;
        red.left = std::max<LONG>(strip.left, PositionToTrack(double(start) + from));
        red.right = std::min<LONG>(strip.right, PositionToTrack(double(start) + to));
        if (red.right > red.left)
            dc.FillSolidRect(red, RGB(255, 0, 0));
    }
    DrawProgressBounds(dc, lane, block, selected);
}

// Redraws the block's edges after progress colours have been painted over them. A selected block
// gets the kit's pass with NativeDraw and the extra selection width off, others two grey lines at
// the start and end.
void CMyTrackControl::DrawProgressBounds(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block,
                                         BOOL selected) {
    if (selected) {
        KitDraw(dc, lane, block, selected, true, true);
        return;
    }
    const RECT r = block->GetRect();
    dc.SelectPen(gfx::Pen::Solid(RGB(128, 128, 128)));
    for (const int x :
         {PositionToTrack(block->GetPosition()), PositionToTrack(double(block->GetEnd()))}) {
        dc.MoveTo(x, r.top);
        dc.LineTo(x, r.bottom);
    }
}

// Accepts null and objects without a container parent, both giving false. Shapes count as tracked
// only while their container is in tracking mode, so the same shape is painted normally otherwise.
bool CMyTrackControl::IsTrackedShape(const CBaseObject* object) {
    const auto* container =
        object ? dynamic_cast<const IObjectsContainer*>(object->GetParent()) : nullptr;
    return container && container->IsTrackingMode() && object->HasKindFlags(kKindVectorShape);
}

void CMyTrackControl::DrawShapeMovementProgress(gfx::Canvas& dc, const RECT& lane,
                                                CMyTrackBlock* block, BOOL selected) {
    KitDraw(dc, lane, block, selected, false);
    CBaseObject* shape = block->LinkedObject.Get();
    const RECT r = block->GetRect();
    const CBaseObject* trajectory = nullptr;
    // Only the first child of this class is used, even if there are several. Without one, or
    // without tracking states, no red is painted and just the bounds are drawn.
    for (const CBaseObject* c :
         shape ? shape->GetChildren().GetObjects() : std::vector<CBaseObject*>{})
        if (c->GetClassId() == kMoveEffectExClassId) {
            trajectory = c;
            break;
        }
    const auto* path = dynamic_cast<const IMoveEffectPath*>(trajectory);
    const std::vector<std::uint8_t>* states = path ? path->GetTrackingStates() : nullptr;
    if (states && r.right > r.left) {
        // The shape's start on its row.
        const double start = block->GetPosition();
        for (const auto& [from, to] :
             timeline::PlanTrackingMisses(trajectory->GetDuration(), *states)) {
            RECT red = r;
            red.left = std::max<LONG>(r.left, PositionToTrack(start + from));
            red.right = std::min<LONG>(r.right, PositionToTrack(start + to));
            if (red.right > red.left)
                dc.FillSolidRect(red, RGB(255, 0, 0));
        }
    }
    DrawProgressBounds(dc, lane, block, selected);
}

// Returns the waveform's height in pixels, or -1 when the block shows none. A null clip ends at
// the first test, since WaveformOf gives null for it and object is not touched.
int CMyTrackControl::GetWaveformDepth(CMyTrackBlock* clip, const RECT& lane) {
    CBaseObject* object = clip ? clip->LinkedObject.Get() : nullptr;
    qc::audio::WaveformCache* wave = WaveformOf(object);
    if (!wave || !object->GetProject() || !object->GetWaveform().Show)
        return -1;
    const int cls = object->GetClassId();
    const bool media = cls == kVideoClassId || cls == kAudioClassId ||
                       object->HasKindFlags(kKindAudioVisualisation);
    if (media && object->GetAudioTrack() == -1)
        return -1;
    if (!media && !object->HasKindFlags(kKindAudioEffect))
        return -1;
    const int rowHeight = std::max(0, int(lane.bottom - lane.top));
    const WaveformSettings& w = object->GetWaveform();
    const int base = w.Fixed ? wk::ScaleY(128) : rowHeight;
    // Height is in thousandths of the base: 250 in a row of 80 gives 20 pixels. Blocks that are
    // not audio-like keep 16 pixels for the body, so 1000 gives 64 there instead of 80, and rows
    // lower than 16 end at 0.
    int depth = int((long long)base * std::clamp(w.Height, 0, 1000) / 1000);
    if (!IsAudioLike(object))
        depth = std::min(depth, rowHeight - 16);
    return std::max(0, depth);
}

// Reads the rectangle that the block was last given, so it has to run after DrawTimelineBlock has
// set it for this paint.
void CMyTrackControl::DrawMediaLimits(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* clip) {
    CBaseObject* object = clip ? clip->LinkedObject.Get() : nullptr;
    if (!object || !object->GetProject() || clip->BlockIsKey)
        return;
    const MediaTimes times = MediaTimesOf(object);
    if (!times.Found)
        return;
    timeline::MediaLimitInput in;
    in.Block = clip->GetRect();
    in.Position = clip->GetPosition();
    in.Duration = clip->GetLength();
    in.StartTrim = times.StartTrim;
    in.EndOffset = times.EndOffset;
    in.SourceDuration = GetObjectSourceDuration(object, true);
    in.Speed = SafePlaybackSpeed(object);
    in.FrameRate = ProjectFrameRate(object);
    in.RowHeight = int(lane.bottom - lane.top);
    in.Direction = object->IsPlayingBackwards() ? -1 : 1;
    // Written as a negated comparison so that a NaN frame rate is refused as well as zero or a
    // negative one.
    if (!(in.FrameRate > 0) || in.SourceDuration <= 0)
        return;
    const auto marks = timeline::PlanMediaLimits(
        in, [this](std::int64_t f) { return PositionToTrack(double(f)); });
    if (marks.Triangles.empty())
        return;
    const int saved = dc.SaveDC();
    dc.SelectPen(gfx::Pen::Solid(RGB(255, 0, 0)));
    dc.SelectBrush(gfx::Brush::Solid(RGB(255, 0, 0)));
    for (const auto& t : marks.Triangles)
        dc.Polygon(t.data(), int(t.size()));
    dc.RestoreDC(saved);
}

void CMyTrackControl::DrawKey(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block,
                              BOOL selected) {
    const auto& params = qc::settings::GetAppParams();
    timeline::KeyVisibilityInput in;
    in.Kind = block->MarkerType;
    in.KeyPosition = block->GetPosition();
    in.HideMarkersOutOfDuration = params.HideMarkersOutOfDuration != 0;
    if (const CBaseObject* owner = block->OwnerObject.Get()) {
        in.HasOwner = true;
        // Looks for the owner's own block on the key's row, skipping other keys, and stops at the
        // first match. If there is none, OwnerBlockOnRow keeps its default and the decision is
        // made without the owner's position and length.
        if (wk::TrackItem* item = block->GetItem())
            for (int i = 0; i < item->GetBlockCount(); ++i)
                if (auto* b = dynamic_cast<CMyTrackBlock*>(item->GetBlock(i));
                    b && !b->BlockIsKey && b->LinkedObject.Get() == owner) {
                    in.OwnerBlockOnRow = true;
                    in.OwnerPosition = b->GetPosition();
                    in.OwnerLength = b->GetLength();
                    break;
                }
        if (const RECT* drawn = FindDrawnRect(owner->GetObjectId()))
            in.OwnerDrawnWidth = int(drawn->right - drawn->left);
    }
    block->KeyVisibility = timeline::DecideKeyVisibility(in);
    // A hidden key returns before SetRect, so its block keeps the rectangle it had.
    if (block->KeyVisibility != 1)
        return;
    const int x = PositionToTrack(block->GetPosition());
    const int y =
        timeline::KeyCentreY(lane, block->GetHeightFixed(), block->GetVerticalAlignment());
    const COLORREF color = block->GetColor();
    const int saved = dc.SaveDC();
    if (block->MarkerType == kBlockKindCutFragment && params.DrawCutFragments) {
        dc.SelectPen(gfx::Pen::Solid(RGB(255, 0, 0)));
        dc.MoveTo(x, lane.top + 2);
        dc.LineTo(x, lane.bottom - 6);
    }
    RECT box{x - 4, y - 4, x + 4, y + 4};
    if (block->MarkerType == kBlockKindMarker) {
        // The marker sits 12 pixels above the lane's bottom, but not above its middle: a lane from
        // 0 to 40 gives 28, and one from 0 to 20 gives 10 rather than 8.
        const int y0 = std::max(int(lane.bottom) - 12, int(lane.top + lane.bottom) / 2);
        const auto diamond = timeline::MarkerDiamond(x, y0);
        dc.SelectPen(gfx::Pen::Solid(timeline::MarkerOutlineColor(color)));
        dc.SelectBrush(gfx::Brush::Solid(color));
        dc.Polygon(diamond.data(), int(diamond.size()));
        box = RECT{x - 4, y0 - 4, x + 4, y0 + 4};
    } else {
        const auto pentagon = timeline::KeyPentagon(x, y);
        const bool locked = block->IsLockedOrItemLocked();
        // The lock is tested first, so a locked key keeps its grey outline even when it is
        // selected.
        const COLORREF outline = locked     ? RGB(128, 128, 128)
                                 : selected ? timeline::LighterColor(color)
                                            : timeline::DarkerColor(color);
        dc.SelectPen(gfx::Pen::Solid(outline));
        dc.SelectBrush(gfx::Brush::Solid(color));
        dc.Polygon(pentagon.data(), int(pentagon.size()));
    }
    dc.RestoreDC(saved);
    // The rectangle is the 8 by 8 box around the drawn symbol, which follows the marker's own
    // height, and DrawTimelineBlock records it right after.
    block->SetRect(box);
}
