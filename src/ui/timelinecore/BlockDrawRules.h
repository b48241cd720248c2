#pragma once
// The decisions of block drawing that need no canvas: which marks are shown, where key symbols,
// mix-zone cuts and media-end triangles lie, how tall waveform strips and rows are, and how a
// waveform is sampled across its strip. The window side paints what these return.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/window/core/TrackModel.h"

namespace timeline {

// Rows lower than this show no thumbnails (and the video object asks for none).
constexpr int kMinThumbnailRowHeight = 28;
// An object marker whose owner is drawn narrower than this is hidden.
constexpr int kMinMarkerOwnerWidth = 8;

// Height in pixels (96 DPI) of the waveform strip of a waveform size 0..5; 0 outside that range.
int WaveformSizeHeight(int sizeIndex);

// What a row's first media block adds to the kit's row height (96 DPI): 16 for a video object,
// plus the waveform height of its size when its waveform is shown and holds data.
int RowExtraHeight(bool isVideo, bool showWaveform, bool waveformHasData, int waveformSize);

// Visibility of a key (1 shown, 0 outside its owner's block, 2 owner drawn too narrow).
struct KeyVisibilityInput {
    int Kind = 0;                 // 0 key, 1 cut-fragment mark, 2 object marker
    bool HasOwner = false;        // the key has an owner object
    bool OwnerBlockOnRow = false; // a block of the same row shows the owner
    int OwnerPosition = 0;        // that block's position and length
    int OwnerLength = 0;
    int KeyPosition = 0;
    bool HideMarkersOutOfDuration = true;
    std::optional<int> OwnerDrawnWidth; // the owner's drawn width in this paint, when drawn
};
int DecideKeyVisibility(const KeyVisibilityInput& in);

// Centre y of a key symbol in its lane: the middle; with a fixed height top + height / 2; with
// alignment top (0) top + 4; with alignment bottom (8) bottom - 6 (top + height - 6 when fixed).
int KeyCentreY(const RECT& lane, int heightFixed, int verticalAlignment);
// The pentagon of a key pointing up around (x, y).
std::vector<POINT> KeyPentagon(int x, int y);
// The diamond of an object marker, 6 wide and 8 high, centred at (x, y).
std::vector<POINT> MarkerDiamond(int x, int y);

// A region made of polygons (a union); a pixel (x, y) belongs to it when its centre does.
struct ClipRegion {
    std::vector<std::vector<POINT>> Polygons;
    bool Contains(int x, int y) const;
    bool Empty() const { return Polygons.empty(); }
};

// Where the mix zones of a clip cut its block. xOf maps a frame to x.
struct MixClipInput {
    RECT Rect{};
    int Position = 0, Length = 0, MixIn = 0, MixOut = 0;
    int WaveformDepth = 0;
    bool LeftStripCovered = false, RightZoneShared = false;
    bool LeftJointAboveWaveform = false, RightJointAboveWaveform = false;
};
template <class XOf> ClipRegion BuildMixClipRegion(const MixClipInput& in, XOf xOf);

// The red trim and media-end marks of a media clip.
struct MediaLimitInput {
    RECT Block{};              // the block's drawn rectangle
    int Position = 0;          // frames
    int Duration = 0;          // frames
    double StartTrim = 0;      // "CuttedOffset", ms
    double EndOffset = 0;      // "CuttedROffset", ms
    double SourceDuration = 0; // ms, delete zones taken off
    double Speed = 1;
    double FrameRate = 30;
    int RowHeight = 0;
    int Direction = 1; // 1 forward, -1 reversed, 0 none
};
struct MediaLimitMarks {
    std::vector<std::vector<POINT>> Triangles;
    int MediaFrames = 0; // frames with media
    int Size = 6;        // the triangle size v
};
template <class XOf> MediaLimitMarks PlanMediaLimits(const MediaLimitInput& in, XOf xOf);

// How a waveform is walked across a strip: n channels in bands, N sample frames needed, p pixels
// per sample frame and a step of k samples. Empty when the record cannot be drawn (no channels,
// no samples, no duration, or a strip without width).
struct WaveformPlan {
    int Channels = 0;
    long long Needed = 0;
    double PixelsPerFrame = 0;
    long long Step = 1; // in samples (a multiple of Channels)
    int BandHeight = 0;
};
std::optional<WaveformPlan> PlanWaveform(int channels, long long sampleCount, double waveformMs,
                                         int length, double frameRate, int stripWidth,
                                         int stripHeight);
// The fade factor of a column x of a strip [left, right) with the mix-in end and mix-out start x.
double FadeFactor(int x, int left, int right, std::optional<int> mixInEnd,
                  std::optional<int> mixOutStart);

// The thumbnail cells of a video clip's strip, before any cache look-up.
struct ThumbnailStripInput {
    int RowHeight = 0; // the cell height h
    int SourceWidth = 0, SourceHeight = 0;
    int Position = 0, Length = 0; // frames
    double FrameRate = 0;         // project frames per second
    double SourceFrameRate = 0;   // the clip's own
    double Speed = 1;
    double SourceDuration = 0; // ms, delete zones not taken off
    double StartTrim = 0;      // "CuttedOffset", ms
    double EndOffset = 1e300;  // "CuttedROffset", ms
    int LoopMode = 2;
    bool Backwards = false;
    std::vector<std::pair<double, double>> DeleteZones; // source ms (position, length)
    int VisibleLeft = 0, VisibleRight = 0;              // the visible track area
};
struct ThumbnailCell {
    RECT Rect{};           // where the picture goes (the last cell may be cut)
    int PictureWidth = 0;  // the width of the picture drawn into it (cut in the same ratio)
    double SourceTime = 0; // H, source ms with the trim and delete zones applied
    double Tolerance = 0;  // ms
};
struct ThumbnailStripPlan {
    bool Hidden = false; // the row is too low: nothing drawn, nothing prepared
    int CellWidth = 0;
    int StripLeft = 0, StripRight = 0;
    double Playable = 0; // l, ms
    std::vector<ThumbnailCell> Cells;
};
// objectToSource(objectMs, margin, playable) maps the clip's time to its source's (loop modes,
// direction and speed); xOf maps a frame to x and frameOf an x back to a (fractional) frame.
template <class XOf, class FrameOf, class ObjectToSource>
ThumbnailStripPlan PlanThumbnailStrip(const ThumbnailStripInput& in, XOf xOf, FrameOf frameOf,
                                      ObjectToSource objectToSource);

// The placeholder picture a cell without a picture shows (0 to 11): a pending entry's rotating
// phase is advanced per use; a missing entry draws a number from the generator, as rand() * 11 /
// 32767 over a 15-bit value.
int NextPlaceholderPhase(int& entryPhase);
template <class Random> int RandomPlaceholder(Random& random) {
    const long long v = (long long)(random() % 32768u);
    return int(v * 11 / 32767);
}

// The frames of a movement-map effect's block (relative to its start) whose points were not
// found: the points over the duration are round(duration * rate / frameRate), at most those held,
// point i standing at frame round(i * frameRate / rate); frames past the held points are missing
// to the end. Runs [from, to) in frame order; nothing without a rate.
std::vector<std::pair<int, int>> PlanMoveMapMisses(int duration, double frameRate, double rate,
                                                   const std::vector<bool>& found);

// The frames of a tracked shape's trajectory (relative to its start) whose tracking records are
// not tracked (state other than 1) within the first min(records, duration) frames, and every
// frame past the records to the trajectory's end. Runs [from, to) in frame order.
std::vector<std::pair<int, int>> PlanTrackingMisses(int duration,
                                                    const std::vector<std::uint8_t>& states);

// ---- templates ----

template <class XOf> ClipRegion BuildMixClipRegion(const MixClipInput& in, XOf xOf) {
    ClipRegion region;
    const RECT& r = in.Rect;
    const int depthAbs = in.WaveformDepth < 0 ? -in.WaveformDepth : in.WaveformDepth;
    const int dIn = (in.LeftJointAboveWaveform && in.WaveformDepth != 0) ? depthAbs : 0;
    const int dOut = (in.RightJointAboveWaveform && in.WaveformDepth != 0) ? depthAbs : 0;
    auto rectPoly = [](int l, int t, int rr, int b) {
        return std::vector<POINT>{{l, t}, {rr, t}, {rr, b}, {l, b}};
    };
    int coreLeft = xOf((long long)in.Position + in.MixIn);
    if (coreLeft < r.left)
        coreLeft = r.left;
    int coreRight = xOf((long long)in.Position + in.Length - in.MixOut);
    if (coreRight < coreLeft)
        coreRight = coreLeft;
    if (coreRight > r.right)
        coreRight = r.right;
    if (coreRight > coreLeft)
        region.Polygons.push_back(rectPoly(coreLeft, r.top, coreRight, r.bottom));
    const int xEnd = xOf((long long)in.Position + in.Length);
    const int endClamped = xEnd < r.right ? xEnd : r.right;
    if (in.MixOut > 0) {
        if (!in.RightZoneShared) {
            if (endClamped > coreRight)
                region.Polygons.push_back(rectPoly(coreRight, r.top, endClamped, r.bottom));
        } else {
            const int xs = xOf((long long)in.Position + in.Length - in.MixOut);
            region.Polygons.push_back({{xs, r.top}, {xEnd, r.top}, {xs, r.bottom - dOut}});
            if (in.WaveformDepth >= 0 && endClamped > coreRight && dOut > 0)
                region.Polygons.push_back(
                    rectPoly(coreRight, r.bottom - dOut, endClamped, r.bottom));
        }
    }
    if (in.MixIn > 0) {
        const int x0 = xOf((long long)in.Position);
        const int xe = xOf((long long)in.Position + in.MixIn);
        region.Polygons.push_back({{xe, r.top}, {x0, r.bottom - dIn}, {xe, r.bottom - dIn}});
        const int stripLeft = x0 > r.left ? x0 : r.left;
        if (!in.LeftStripCovered && dIn > 0 && coreLeft > stripLeft)
            region.Polygons.push_back(rectPoly(stripLeft, r.bottom - dIn, coreLeft, r.bottom));
    }
    // Everything is clipped to the block rectangle.
    ClipRegion clipped;
    for (auto& poly : region.Polygons) {
        for (POINT& p : poly) {
            p.x = p.x < r.left ? r.left : (p.x > r.right ? r.right : p.x);
            p.y = p.y < r.top ? r.top : (p.y > r.bottom ? r.bottom : p.y);
        }
        clipped.Polygons.push_back(std::move(poly));
    }
    return clipped;
}

template <class XOf> MediaLimitMarks PlanMediaLimits(const MediaLimitInput& in, XOf xOf) {
    MediaLimitMarks marks;
    if (in.Direction == 0)
        return marks;
    const double speed = in.Speed > 0 ? in.Speed : 1.0;
    const double frameRate = in.FrameRate > 0 ? in.FrameRate : 30.0;
    double media =
        (in.EndOffset < in.SourceDuration ? in.EndOffset : in.SourceDuration) - in.StartTrim;
    if (media < 0)
        media = 0;
    // Rounded up, with rounding errors of whole frame counts taken as whole.
    const double frames = std::ceil(media / speed * frameRate / 1000.0 - 1e-8);
    marks.MediaFrames = frames >= 2147483647.0 ? 2147483647 : int(std::max(0.0, frames));
    const bool trimmedStart = in.StartTrim > 0;
    const bool trimmedEnd = in.EndOffset < in.SourceDuration;
    const bool shortMedia = marks.MediaFrames < in.Duration;
    if (!trimmedStart && !trimmedEnd && !shortMedia)
        return marks;
    int v = 6;
    if (in.RowHeight / 10 > v)
        v = in.RowHeight / 10 < 10 ? in.RowHeight / 10 : 10;
    marks.Size = v;
    const int blockWidth = in.Block.right - in.Block.left;
    const int w = v < blockWidth ? v : blockWidth;
    if (blockWidth < 2 || in.Block.bottom - in.Block.top <= v)
        return marks;
    const int b = in.Block.bottom;
    auto left = [&](int x) { marks.Triangles.push_back({{x, b}, {x + w, b}, {x, b - v}}); };
    auto right = [&](int x) { marks.Triangles.push_back({{x, b}, {x - w, b}, {x, b - v}}); };
    if (in.Direction > 0) {
        if (trimmedStart)
            left(in.Block.left);
        const int x = xOf((long long)in.Position + marks.MediaFrames);
        if ((trimmedEnd || shortMedia) && x <= in.Block.right)
            right(x);
    } else {
        if (trimmedEnd || shortMedia) {
            const int x = xOf((long long)in.Position + in.Duration - marks.MediaFrames);
            left(x > in.Block.left ? x : in.Block.left);
        }
        if (trimmedStart)
            right(in.Block.right);
    }
    return marks;
}

template <class XOf, class FrameOf, class ObjectToSource>
ThumbnailStripPlan PlanThumbnailStrip(const ThumbnailStripInput& in, XOf xOf, FrameOf frameOf,
                                      ObjectToSource objectToSource) {
    ThumbnailStripPlan plan;
    const int h = in.RowHeight;
    if (h < kMinThumbnailRowHeight) {
        plan.Hidden = true;
        return plan;
    }
    if (!(in.FrameRate > 0) || in.Length <= 0)
        return plan;
    const double speed = in.Speed > 0 ? in.Speed : 1.0;
    int w = (in.SourceWidth > 0 && in.SourceHeight > 0)
                ? int((long long)h * in.SourceWidth / in.SourceHeight)
                : h;
    if (w < 1)
        w = 1;
    plan.CellWidth = w;
    auto zones = in.DeleteZones;
    std::sort(zones.begin(), zones.end());
    double zoneSum = 0;
    for (const auto& z : zones)
        zoneSum += z.second > 0 ? z.second : 0;
    double l = in.SourceDuration - zoneSum;
    if (in.EndOffset < l)
        l = in.EndOffset;
    if (in.StartTrim > 0)
        l -= in.StartTrim;
    const double objectMs = double(in.Length) * 1000.0 / in.FrameRate * speed;
    if (objectMs < l)
        l = objectMs;
    if (!(l > 0))
        return plan;
    plan.Playable = l;
    int xs = xOf((long long)in.Position);
    int xe = xOf((long long)in.Position + in.Length);
    if (in.LoopMode == 1) {
        const double tf = std::ceil(l / speed * in.FrameRate / 1000.0);
        const long long t = tf > 1e9 ? 1000000000LL : (long long)tf;
        if (!in.Backwards) {
            const int x = xOf((long long)in.Position + t);
            if (x < xe)
                xe = x;
        } else {
            const int x = xOf((long long)in.Position + in.Length - t);
            if (x > xs)
                xs = x;
        }
    }
    if (in.VisibleRight < xe)
        xe = in.VisibleRight;
    plan.StripLeft = xs;
    plan.StripRight = xe;
    if (xe <= xs)
        return plan;
    const double msPerFrame = 1000.0 / in.FrameRate;
    const double o = (frameOf(xs + w) - frameOf(xs)) * msPerFrame / 2.0;
    const double tolerance0 = o * speed;
    double u = (frameOf(xs) - in.Position) * msPerFrame * speed;
    if (!(u > 0))
        u = 0;
    const double G = in.SourceFrameRate > 0 ? 1000.0 / in.SourceFrameRate : msPerFrame;
    for (int left = xs; left < xe; left += w) {
        if (left + w <= in.VisibleLeft)
            continue;
        double frames = frameOf(left) - in.Position;
        if (frames < 0)
            frames = 0;
        const double a = frames * msPerFrame;
        double F = a * speed - u;
        double tol = tolerance0;
        double H;
        bool last = false;
        if (in.LoopMode == 1) {
            if (F >= l)
                break;
            if (l - F <= G) {
                F = l - G;
                last = true;
            }
        }
        if (last) {
            H = F;
            tol = 0;
        } else {
            H = objectToSource(a + o, G, l);
            if (H >= l) {
                H = (F + l) / 2;
                if (l - H <= G) {
                    H = l - G;
                    tol = 0;
                } else {
                    tol = (H - F) / 4;
                }
            }
        }
        if (H < 0)
            H = 0;
        if (in.StartTrim > 0)
            H += in.StartTrim;
        for (const auto& z : zones)
            if (z.second > 0 && z.first <= H)
                H += z.second;
        for (const auto& z : zones) {
            if (!(z.second > 0))
                continue;
            const double d = std::min(std::fabs(H - z.first), std::fabs(H - (z.first + z.second)));
            if (d < tol)
                tol = d;
        }
        ThumbnailCell cell;
        cell.Rect = RECT{left, 0, left + w, h};
        cell.PictureWidth = w;
        if (left + w > xe) {
            cell.Rect.right = xe;
            cell.PictureWidth = std::max(1, int((long long)w * (xe - left) / w));
        }
        cell.SourceTime = H;
        cell.Tolerance = tol;
        plan.Cells.push_back(cell);
    }
    return plan;
}

} // namespace timeline
