/*
 * Turns row settings, frame ranges and sample counts into pixel heights, symbol outlines, sampling
 * steps and runs of frames. The functions are independent calculations that keep no state; only
 * NextPlaceholderPhase writes back to its caller's variable. Input that cannot be drawn yields 0,
 * an empty optional or an empty list instead of an error. Both miss planners return half-open runs
 * in frame order and join runs that touch.
 */
#include "ui/timelinecore/BlockDrawRules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace timeline {

int WaveformSizeHeight(int sizeIndex) {
    static constexpr int kHeights[] = {0, 16, 32, 48, 64, 128};
    if (sizeIndex < 0 || sizeIndex >= int(std::size(kHeights)))
        return 0; // the size comes from a project: anything else draws no strip
    return kHeights[sizeIndex];
}

// A video row with waveform size 3 gains 16 + 48 = 64. A size outside the table adds nothing, so
// only the strip is lost.
int RowExtraHeight(bool isVideo, bool showWaveform, bool waveformHasData, int waveformSize) {
    int extra = isVideo ? 16 : 0;
    if (showWaveform && waveformHasData)
        extra += WaveformSizeHeight(waveformSize);
    return extra;
}

// The duration test comes first, so a marker outside its owner gives 0 even when the owner is also
// too narrow. The end is inclusive: with an owner at 100 and length 50, a key at 150 is shown and
// one at 151 is not. The sum is made in 64 bits so that it cannot overflow.
int DecideKeyVisibility(const KeyVisibilityInput& in) {
    const bool marker = in.Kind == 2;
    if (in.HasOwner && (!marker || in.HideMarkersOutOfDuration) && in.OwnerBlockOnRow) {
        const long long end = (long long)in.OwnerPosition + in.OwnerLength;
        if (in.KeyPosition < in.OwnerPosition || in.KeyPosition > end)
            return 0;
    }
    if (marker && in.OwnerDrawnWidth && *in.OwnerDrawnWidth < kMinMarkerOwnerWidth)
        return 2;
    return 1;
}

int KeyCentreY(const RECT& lane, int heightFixed, int verticalAlignment) {
    if (verticalAlignment == 0)
        return lane.top + 4;
    if (verticalAlignment == 8)
        return heightFixed > 0 ? lane.top + heightFixed - 6 : lane.bottom - 6;
    if (heightFixed > 0)
        return lane.top + heightFixed / 2;
    return (lane.top + lane.bottom) / 2;
}

std::vector<POINT> KeyPentagon(int x, int y) {
    return {{x - 4, y}, {x, y - 4}, {x + 4, y}, {x + 4, y + 4}, {x - 4, y + 4}};
}

std::vector<POINT> MarkerDiamond(int x, int y) {
    return {{x, y - 4}, {x + 3, y}, {x, y + 4}, {x - 3, y}};
}

namespace {

// Even-odd rule: each edge crossed to the right of the point flips the result. The first
// comparison skips horizontal edges, which also keeps yj - yi from being zero in the division.
bool PolygonContains(const std::vector<POINT>& poly, double px, double py) {
    bool inside = false;
    const size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

} // namespace

bool ClipRegion::Contains(int x, int y) const {
    // Testing pixel centres means a rectangle from 0 to 10 holds columns 0 to 9, so neighbours
    // sharing an edge share no pixel. Polygons are tested one by one, so overlaps stay inside.
    for (const auto& poly : Polygons)
        if (poly.size() >= 3 && PolygonContains(poly, x + 0.5, y + 0.5))
            return true;
    return false;
}

std::optional<WaveformPlan> PlanWaveform(int channels, long long sampleCount, double waveformMs,
                                         int length, double frameRate, int stripWidth,
                                         int stripHeight) {
    // The sample frames per pixel divide by the channel and sample counts.
    if (channels <= 0 || sampleCount <= 0 || !(waveformMs > 0.0001) || length <= 0 ||
        !(frameRate > 0) || stripWidth <= 0 || stripHeight <= 0)
        return std::nullopt;
    WaveformPlan plan;
    plan.Channels = channels;
    const double ms = length * 1000.0 / frameRate;
    // sampleCount covers all channels. With 96000 samples in 2 channels over 1000 ms and a clip of
    // 25 frames at 25 fps, this gives 48000 frames and Needed 96000. On 100 pixels the step
    // becomes 240 * 2 = 480 samples, two steps per pixel.
    const double frames = std::trunc(double(sampleCount) * (ms / waveformMs) / channels);
    if (!(frames >= 1) || frames > 1e15)
        return std::nullopt;
    plan.Needed = (long long)frames * channels;
    plan.PixelsPerFrame = double(stripWidth) * channels / double(plan.Needed);
    plan.Step = channels;
    if (plan.PixelsPerFrame < 0.5)
        plan.Step = (long long)std::trunc(0.5 / plan.PixelsPerFrame) * channels;
    if (plan.Step < channels)
        plan.Step = channels;
    plan.BandHeight = stripHeight / channels;
    return plan;
}

// With left 0 and the mix-in ending at 10, column 5 gives 0.5. Where both mixes overlap, the
// mix-in wins. The result is not clamped, so it stays within 0 to 1 only for columns of the strip.
double FadeFactor(int x, int left, int right, std::optional<int> mixInEnd,
                  std::optional<int> mixOutStart) {
    if (mixInEnd && x < *mixInEnd)
        return double(x - left) / std::max(1, *mixInEnd - left);
    if (mixOutStart && x > *mixOutStart)
        return double(right - x) / std::max(1, right - *mixOutStart);
    return 1.0;
}

int NextPlaceholderPhase(int& entryPhase) {
    // The second modulo brings negative phases into range: -1 returns 11 and stores 0.
    const int n = ((entryPhase % 12) + 12) % 12;
    entryPhase = (n + 1) % 12;
    return n;
}

// For 10 frames at 25 fps and rate 10, four points stand at frames 0, 3, 5 and 8. If only the
// second is missing, the run is [3, 5); if just two are held and both found, it is [5, 10).
std::vector<std::pair<int, int>> PlanMoveMapMisses(int duration, double frameRate, double rate,
                                                   const std::vector<bool>& found) {
    std::vector<std::pair<int, int>> runs;
    if (duration <= 0 || !(frameRate > 0) || !(rate > 0) || !std::isfinite(rate))
        return runs;
    auto add = [&runs](int from, int to) {
        if (to <= from)
            return;
        if (!runs.empty() && runs.back().second >= from)
            runs.back().second = std::max(runs.back().second, to);
        else
            runs.emplace_back(from, to);
    };
    const double wanted = std::round(double(duration) * rate / frameRate);
    const std::size_t count = std::size_t(std::clamp(wanted, 0.0, double(found.size())));
    auto frameOf = [&](std::size_t i) {
        return int(std::clamp(std::round(double(i) * frameRate / rate), 0.0, double(duration)));
    };
    // At rates above the frame rate several points share a frame, so a miss is widened to at least
    // one frame.
    for (std::size_t i = 0; i < count; ++i)
        if (!found[i])
            add(frameOf(i), std::max(frameOf(i) + 1, frameOf(i + 1)));
    if (wanted > double(found.size()))
        add(frameOf(found.size()), duration);
    return runs;
}

// One state stands for one frame: states 1, 0, 0, 1 over 6 frames give [1, 3) and [4, 6).
std::vector<std::pair<int, int>> PlanTrackingMisses(int duration,
                                                    const std::vector<std::uint8_t>& states) {
    std::vector<std::pair<int, int>> runs;
    if (duration <= 0)
        return runs;
    const int held = int(std::min<std::size_t>(states.size(), std::size_t(duration)));
    for (int f = 0; f < held; ++f) {
        if (states[std::size_t(f)] == 1)
            continue;
        if (!runs.empty() && runs.back().second == f)
            ++runs.back().second;
        else
            runs.emplace_back(f, f + 1);
    }
    // Frames without a record extend a miss that reaches the last record, rather than starting a
    // second run beside it.
    if (held < duration) {
        if (!runs.empty() && runs.back().second == held)
            runs.back().second = duration;
        else
            runs.emplace_back(held, duration);
    }
    return runs;
}

} // namespace timeline
