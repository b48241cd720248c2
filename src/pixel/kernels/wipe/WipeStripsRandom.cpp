// Random strip wipes: strips shown at random, more of them as the progress grows. The generator
// is seeded from the tick clock at every call, so frames repeat only under a fixed clock.

#include <memory>
#include <new>

#include "pixel/kernels/TickClock.h"
#include "pixel/kernels/wipe/WipeKernels.h"
#include "pixel/kernels/wipe/WipeRows.h"

namespace qc::pixel {
namespace {

using namespace wipe;

uint32_t Step(uint32_t state) {
    return state * 1664525u + 1013904223u;
}

// Shown when the draw (the top seven bits) is at most T.
bool Shown(uint32_t state, int32_t T) {
    return int32_t(state >> 25) <= T;
}

// Vertical strips one pixel wide and one band (cell height) high: one draw per column per band.
void VerticalStrips(const Frame& f, int32_t T, uint32_t state) {
    std::unique_ptr<uint32_t[]> mask(new (std::nothrow) uint32_t[size_t(f.width)]);
    if (!mask)
        return;
    for (int32_t y0 = 0; y0 < f.height; y0 += f.ch) {
        for (int32_t x = 0; x < f.width; ++x) {
            state = Step(state + uint32_t(x));
            mask[size_t(x)] = Shown(state, T) ? 0xFFFFFFFFu : 0u;
        }
        // The last band is shorter when the height is not a whole number of bands.
        const int32_t rows = std::min(f.ch, f.height - y0);
        for (int32_t y = y0; y < y0 + rows; ++y) {
            uint32_t* dst = f.Dst(y);
            const uint32_t* src = f.Src(y);
            for (int32_t x = 0; x < f.width; ++x)
                dst[x] = src[x] & mask[size_t(x)];
        }
    }
}

// Runs one cell wide along every row, or single pixels for cells below 3, which hide a pixel by
// its alpha byte alone.
void HorizontalRuns(const Frame& f, int32_t T, uint32_t state) {
    const int32_t L = f.cw;
    for (int32_t y = 0; y < f.height; ++y) {
        state = Step(state + uint32_t(y));
        uint32_t* dst = f.Dst(y);
        const uint32_t* src = f.Src(y);
        if (L == 2) {
            for (int32_t x = 0; x < f.width; ++x) {
                state = Step(state);
                dst[x] = Shown(state, T) ? src[x] : dst[x] & 0x00FFFFFFu;
            }
            continue;
        }
        for (int32_t x = 0; x < f.width; x += L) {
            state = Step(state);
            const int32_t n = std::min(L, f.width - x);
            Shown(state, T) ? ShowRun(dst + x, src + x, n) : HideRun(dst + x, n);
        }
    }
}

} // namespace

void WipeStripsRandomRows32(const ImageView& target, const ConstImageView& source,
                            const WipeSettings& s) {
    Frame f;
    if ((s.mode != 1 && s.mode != 2) ||
        !MakeFrame(f, target, source, s.progress, 0, s.cellWidth, s.cellHeight))
        return;
    const double p = s.direct ? f.p : 1 - f.p;
    const int32_t T = Trunc(p * 128);
    const uint32_t seed = TickCountMs();
    if (s.mode == 1)
        VerticalStrips(f, T, seed);
    else
        HorizontalRuns(f, T, seed);
}

} // namespace qc::pixel
