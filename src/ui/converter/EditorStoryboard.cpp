/*
 * Works out what a clip's row on the timeline should show, without drawing any of it.
 * PlanClipDrawing divides the row between storyboard and waveform and cuts the storyboard into
 * thumbnail cells, each with a source time and a tolerance. For the waveform,
 * WaveformColumnIndices picks a sample for each pixel column and WaveformSampleY turns a sample
 * into a height. The functions share no state, so their results depend on the arguments alone.
 */
#include "ui/converter/EditorStoryboard.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gfx/ColorHLS.h"

namespace qc::ui {

namespace {

std::int32_t RoundMs(double v) {
    if (!std::isfinite(v))
        return 0;
    // Clamped before the cast, because converting a double outside the integer's range is
    // undefined.
    return std::int32_t(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

} // namespace

int LuminanceOf(COLORREF c) {
    WORD h = 0, l = 0, sat = 0;
    gfx::ColorRGBToHLS(c, &h, &l, &sat);
    return l;
}

COLORREF WithLuminance(COLORREF c, int luminance) {
    WORD h = 0, l = 0, sat = 0;
    gfx::ColorRGBToHLS(c, &h, &l, &sat);
    // Clamped before narrowing to WORD, where -5 would wrap to 65531.
    return gfx::HLSToRGB(h, WORD(std::clamp(luminance, 0, gfx::kHLSMax)), sat);
}

ClipDrawPlan PlanClipDrawing(const ClipDrawInput& in) {
    ClipDrawPlan plan;
    const RECT& r = in.row;
    const int height = r.bottom - r.top;
    if (height < in.minHeight) {
        plan.tooSmall = true;
        return plan;
    }
    if (r.right <= r.left)
        return plan;
    // Whether a waveform is drawn, and its share of the row.
    bool wave = in.hasWaveform;
    int share = std::clamp(in.waveformShare, 0, 1000);
    // Shares are thousandths of the row. Beside video, a waveform under a tenth is dropped;
    // without video it stays.
    if (in.hasVideoResource && share < 100)
        wave = false;
    if (!wave)
        share = 0;
    plan.waveform = wave;
    // An audio-only clip gets the full rectangle even when plan.waveform is false.
    if (in.audioOnly || share > 900) {
        plan.wave = r;
        return plan;
    }
    plan.storyboard = r;
    if (wave) {
        // Height 80 and share 300 leave 56 rows for the storyboard and 24 for the waveform.
        const int split = r.top + int(std::int64_t(1000 - share) * height / 1000);
        plan.storyboard.bottom = split;
        plan.wave = RECT{r.left, split, r.right, r.bottom};
    }
    const int boardHeight = plan.storyboard.bottom - plan.storyboard.top;
    if (!in.hasVideoResource || !in.hasVideoStream || boardHeight <= 0) {
        plan.storyboard = RECT{};
        return plan;
    }
    int thumb = r.right - r.left;
    if (in.aspectX != 0 && in.aspectY != 0)
        thumb = int(std::int64_t(boardHeight) * in.aspectX / in.aspectY);
    // The loop below advances by this width, so zero would never end it.
    plan.thumbWidth = std::max(1, thumb);
    if (!in.storyboardOn)
        return plan;
    const double C = in.limit;
    const double frame = in.frameLength;
    auto toSource = [&](double t) {
        return in.objectToSource ? in.objectToSource(t, frame, C) : in.speed * t;
    };
    // Sorted in a copy, because the walk below stops at the first zone beyond M.
    std::vector<std::pair<double, double>> zones = in.zones;
    std::sort(zones.begin(), zones.end());
    for (int left = r.left; left < r.right; left += plan.thumbWidth) {
        const int right = left + plan.thumbWidth;
        if (right < 0)
            continue;
        // G is the cell's left edge in ms and h half its width, so G + h is its middle.
        const double G = ((left - r.left) * in.secondsPerPixel + in.leftTime) * 1000.0;
        const double h = plan.thumbWidth * in.secondsPerPixel * 1000.0 * 0.5;
        double M = toSource(G + h);
        double I = in.speed * h;
        // With speed 1, limit 4000 and G 3600, M becomes 3800 and I 50. If a frame no longer fits
        // after M, the last frame is taken with no tolerance.
        if (M >= C) {
            M = (C + in.speed * G) * 0.5;
            I = (M - in.speed * G) * 0.25;
            if (M + frame >= C) {
                M = C - frame;
                I = 0;
            }
        }
        // Output time to source time: every zone at or before M pushes it by its length.
        const double before = M;
        double lastPushStart = std::numeric_limits<double>::quiet_NaN();
        double nextStart = std::numeric_limits<double>::quiet_NaN();
        for (const auto& [start, length] : zones) {
            // Compares the time already pushed: from 1200, a zone at 1000 lasting 500 gives 1700,
            // which then also passes a zone at 1600.
            if (start <= M) {
                M += length;
                lastPushStart = start;
            } else {
                nextStart = start;
                break;
            }
        }
        if (std::isfinite(nextStart))
            I = std::min(I, nextStart - M);
        if (std::isfinite(lastPushStart))
            I = std::min(I, before - lastPushStart);
        // The distance to the last zone can be negative, as 1200 - 1600 in that case.
        I = std::max(0.0, I);
        ClipDrawCell cell;
        // The last cell is cut at the row's edge, while fullWidth keeps the uncut width.
        cell.cell =
            RECT{left, plan.storyboard.top, std::min<int>(right, r.right), plan.storyboard.bottom};
        cell.fullWidth = plan.thumbWidth;
        cell.time = RoundMs(M);
        cell.tolerance = RoundMs(I * 0.25);
        plan.cells.push_back(cell);
    }
    return plan;
}

std::vector<std::int64_t> WaveformColumnIndices(int width, double leftTime, double secondsPerPixel,
                                                std::int64_t count, double durationMs,
                                                int channels) {
    std::vector<std::int64_t> out;
    // Written as a negation so that a NaN duration is refused too.
    if (width <= 0 || channels <= 0 || count < channels || !(durationMs > 1e-4))
        return out;
    const double K = double(count - 1) / durationMs / channels * 1000.0;
    const std::int64_t first = std::int64_t(std::llround(leftTime * K)) * channels;
    const std::int64_t last = (count / channels - 1) * channels;
    out.reserve(size_t(width));
    for (int x = 0; x < width; ++x) {
        const double offset = x * secondsPerPixel;
        // Truncating before multiplying by the channels keeps the index on a first channel. With
        // 2000 values, two channels and 10 s, K is 99.95, so an offset of 0.1 s adds 18.
        std::int64_t i = std::int64_t(offset * K) * channels + first;
        out.push_back(std::clamp<std::int64_t>(i, 0, last));
    }
    return out;
}

int WaveformSampleY(int top, int bandHeight, int channel, int sample, int peak) {
    // Stretches the peak to the band's edge; silence keeps scale 1. With peak and sample 16384 and
    // height 100, channel 0 gives top + 100.
    const double scale = peak == 0 ? 1.0 : 32768.0 / std::abs(double(peak));
    return top + int((channel + 0.5) * bandHeight + sample * scale * bandHeight / 65536.0);
}

} // namespace qc::ui
