// The wipe dispatcher and the span lists of the wipe kernels.

#include <iterator>

#include "pixel/kernels/transition/TransitionRows.h"
#include "pixel/kernels/wipe/WipeKernels.h"
#include "pixel/kernels/wipe/WipeRows.h"
#include "pixel/rowops/RowKernels.h"

namespace qc::pixel {

void BuildCoverageSpans(std::vector<float> profile, std::vector<CoverageSpan>& spans) {
    const auto kind = [](float v) { return v == 0.0f ? 0 : v == 1.0f ? 1 : -1; };
    const int32_t n = int32_t(profile.size());
    for (int32_t x = 0; x < n;) {
        const int32_t k = kind(profile[size_t(x)]);
        int32_t end = x + 1;
        while (end < n && kind(profile[size_t(end)]) == k)
            ++end;
        spans.push_back(CoverageSpan{k, x, end});
        x = end;
    }
    profile = {};
}

namespace {

using PatternFn = void (*)(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t, double,
                           double, int32_t, int32_t, int32_t);

// The kernels of a single mode, called with the cell sizes they take.
template <auto Kernel>
void WidthOnly(uint8_t* t, int32_t w, int32_t h, int32_t ts, const uint8_t* s, int32_t ss, double p,
               double d, int32_t cw, int32_t, int32_t) {
    Kernel(t, w, h, ts, s, ss, p, d, cw);
}
template <auto Kernel>
void HeightOnly(uint8_t* t, int32_t w, int32_t h, int32_t ts, const uint8_t* s, int32_t ss,
                double p, double d, int32_t, int32_t ch, int32_t) {
    Kernel(t, w, h, ts, s, ss, p, d, ch);
}
template <auto Kernel>
void BothSizes(uint8_t* t, int32_t w, int32_t h, int32_t ts, const uint8_t* s, int32_t ss, double p,
               double d, int32_t cw, int32_t ch, int32_t) {
    Kernel(t, w, h, ts, s, ss, p, d, cw, ch);
}

// The pattern kernels by wipe type and mode range.
struct Pattern {
    int32_t type, firstMode, lastMode;
    PatternFn kernel;
};
constexpr Pattern kPatterns[] = {
    {0, 1100, 1105, &WipeDoorRows32},
    {1, 1200, 1200, &WipeSideRows32},
    {1, 1201, 1201, &WidthOnly<&WipeSideLeftToRight>},
    {1, 1202, 1202, &HeightOnly<&WipeSideBottomToTop>},
    {1, 1203, 1205, &WipeSideRows32},
    {1, 1206, 1206, &BothSizes<&WipeSideLeftTopToRightBottom>},
    {1, 1207, 1207, &BothSizes<&WipeSideLeftBottomToRightTop>},
    {2, 1300, 1307, &WipeCenterRows32},
    {3, 1400, 1400, &BothSizes<&WipeStripsVertical>},
    {3, 1401, 1401, &BothSizes<&WipeStripsHorizontal>},
    {5, 1, 4, &WipeCheckerRows32},
    {6, 1, 16, &WipeClockRows32},
};

PatternFn FindPattern(int32_t type, int32_t mode) {
    for (const Pattern& p : kPatterns)
        if (p.type == type && mode >= p.firstMode && mode <= p.lastMode)
            return p.kernel;
    return nullptr;
}

constexpr int32_t kRandomStrips = 4, kStrips = 3;

} // namespace

void WipeTransitionKernel(const ImageView& view, const uint8_t* source, int32_t sourceStride,
                          int32_t direct, double progress, int32_t cellWidth, int32_t cellHeight,
                          int32_t type, int32_t mode, double gradient, int32_t opacity) {
    const int32_t width = view.width, height = view.height;
    if (width <= 0 || height <= 0 || !view.data || !source)
        return;
    int32_t targetStride = view.stride;
    uint8_t* target = GetLowestRow(view.data, height, targetStride);
    source = GetLowestRow(source, height, sourceStride);
    // NaN or a value outside 0..1 would make the integer fronts undefined.
    progress = transitions::Clamp01(progress);
    const double g = direct ? progress : 1 - progress;
    if (g == 1.0) {
        CopyPixelRows32(target, width, height, targetStride, source, sourceStride, false);
        return;
    }
    const PatternFn pattern = FindPattern(type, mode);
    const bool randomStrips = type == kRandomStrips && (mode == 1 || mode == 2);
    // The target comes uncleared from the effect: where nothing would write every byte of it (no
    // kernel, or single-pixel random strips that clear only alpha), clear it first so no old
    // content comes out through the mix.
    if ((!pattern && !randomStrips) || (randomStrips && mode == 2 && cellWidth < 3))
        transitions::ClearRows(target, width, height, targetStride);
    if (pattern)
        pattern(target, width, height, targetStride, source, sourceStride, g, gradient, cellWidth,
                cellHeight, mode);
    else if (randomStrips)
        WipeStripsRandomRows32(target, width, height, targetStride, source, sourceStride, direct,
                               progress, cellWidth, cellHeight, mode);
    if (type == kStrips && pattern)
        return;
    transitions::MixFourChannels(target, width, height, targetStride, source, sourceStride,
                                 opacity);
}

} // namespace qc::pixel
