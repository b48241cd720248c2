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

using namespace wipe;

using PatternFn = void (*)(const Frame& f, int32_t mode);

// The kernels of a single mode.
template <void (*Kernel)(const Frame&)> void SingleMode(const Frame& f, int32_t) {
    Kernel(f);
}

// The pattern kernels by wipe type and mode range.
struct Pattern {
    int32_t type, firstMode, lastMode;
    PatternFn kernel;
};
constexpr Pattern kPatterns[] = {
    {0, 1100, 1105, &WipeDoorRows32},
    {1, 1200, 1200, &WipeSideRows32},
    {1, 1201, 1201, &SingleMode<&WipeSideLeftToRight>},
    {1, 1202, 1202, &SingleMode<&WipeSideBottomToTop>},
    {1, 1203, 1205, &WipeSideRows32},
    {1, 1206, 1206, &SingleMode<&WipeSideLeftTopToRightBottom>},
    {1, 1207, 1207, &SingleMode<&WipeSideLeftBottomToRightTop>},
    {2, 1300, 1307, &WipeCenterRows32},
    {3, 1400, 1400, &SingleMode<&WipeStripsVertical>},
    {3, 1401, 1401, &SingleMode<&WipeStripsHorizontal>},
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

void WipeTransitionKernel(const ImageView& targetView, const ConstImageView& sourceView,
                          const WipeSettings& s) {
    const int32_t width = targetView.width, height = targetView.height;
    if (width <= 0 || height <= 0 || !targetView.data || !sourceView.data)
        return;
    // The pattern kernels count rows from the lowest-addressed one.
    int32_t targetStride = targetView.stride, sourceStride = sourceView.stride;
    const ImageView target{GetLowestRow(targetView.data, height, targetStride), width, height,
                           targetStride};
    const ConstImageView source{GetLowestRow(sourceView.data, height, sourceStride), width, height,
                                sourceStride};
    // NaN or a value outside 0..1 would make the integer fronts undefined.
    const double progress = transitions::Clamp01(s.progress);
    const double g = s.direct ? progress : 1 - progress;
    if (g == 1.0) {
        CopyPixelRows32(target.data, width, height, targetStride, source.data, sourceStride, false);
        return;
    }
    const PatternFn pattern = FindPattern(s.type, s.mode);
    const bool randomStrips = s.type == kRandomStrips && (s.mode == 1 || s.mode == 2);
    // The target comes uncleared from the effect: where nothing would write every byte of it (no
    // kernel, or single-pixel random strips that clear only alpha), clear it first so no old
    // content comes out through the mix.
    if ((!pattern && !randomStrips) || (randomStrips && s.mode == 2 && s.cellWidth < 3))
        transitions::ClearRows(target.data, width, height, targetStride);
    if (pattern) {
        Frame f;
        if (MakeFrame(f, target, source, g, s.gradient, s.cellWidth, s.cellHeight))
            pattern(f, s.mode);
    } else if (randomStrips) {
        WipeSettings strips = s;
        strips.progress = progress;
        WipeStripsRandomRows32(target, source, strips);
    }
    if (s.type == kStrips && pattern)
        return;
    transitions::MixFourChannels(target.data, width, height, targetStride, source.data,
                                 sourceStride, s.opacity);
}

} // namespace qc::pixel
