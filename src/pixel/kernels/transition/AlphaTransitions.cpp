/*
 * Computes new alphas for a picture and keeps its colour bytes, except where a page-turn pixel
 * becomes 0. The three transitions get positive-stride rows from LowestRows, map progress to a
 * turn value with Turn and walk the pixels on the calling thread. Chess and fade read just the
 * pixel they write, whereas the page turn also reads mirrored positions, so its source and target
 * must not share memory. The transparency kernel instead hands stripes of rows to row functions.
 */
#include "pixel/kernels/transition/AlphaTransitions.h"

#include <algorithm>

#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/StripeRows.h"
#include "pixel/kernels/transition/TransitionRows.h"
#include "pixel/rowops/OpacityMix.h"

namespace qc::pixel {
namespace {

// clang-format off
const char* const kFadePatterns[12][8] = {
    {"#...#...", "........", "........", "........", "#...#...", "........", "........", "........"},
    {"#.#.#.#.", "........", "#.#.#.#.", "........", "#.#.#.#.", "........", "#.#.#.#.", "........"},
    {"########", "#...#...", "#...#...", "#...#...", "########", "#...#...", "#...#...", "#...#..."},
    {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"},
    {"#...#...", "#...#...", "#...#...", "#...#...", "#...#...", "#...#...", "#...#...", "#...#..."},
    {"########", "........", "........", "........", "########", "........", "........", "........"},
    {"...#....", "..#.....", ".#......", "#.......", ".......#", "......#.", ".....#..", "....#..."},
    {"....#...", ".....#..", "......#.", ".......#", "#.......", ".#......", "..#.....", "...#...."},
    {"####....", "####....", "####....", "####....", "....####", "....####", "....####", "....####"},
    {"#.......", ".#......", "..#.....", "........", "......#.", ".....#..", "....#...", "........"},
    {"...#.#..", "....##..", "##..#...", ".####..#", "#..####.", "...#..##", "..##....", "..#.#..."},
    {"#####...", ".###.#..", "..#...#.", ".#...###", "#...####", "...#.###", "..#...#.", ".###...#"},
};
// clang-format on

// The rows of both views from their lowest-address rows, with positive strides.
struct Rows {
    const uint8_t* source;
    int32_t sourceStride;
    uint8_t* target;
    int32_t targetStride;
    // Both come from the source view, so the target must be at least this large.
    int32_t width, height;
    const uint32_t* src(int32_t i) const {
        return reinterpret_cast<const uint32_t*>(transitions::Row(source, sourceStride, i));
    }
    uint32_t* dst(int32_t i) const {
        return reinterpret_cast<uint32_t*>(transitions::Row(target, targetStride, i));
    }
};

// Returns false for a null image or an empty size; the callers then leave the target as it is.
bool LowestRows(const EffectKernelParams& p, Rows& rows) {
    rows = Rows{p.source.lowestRow, p.source.pitch, p.target.lowestRow,
                p.target.pitch,     p.source.width, p.source.height};
    return rows.source && rows.target && rows.width > 0 && rows.height > 0;
}

// Turn value: as it rises the picture fades away.
double Turn(int32_t reverse, double progress) {
    progress = transitions::Clamp01(progress);
    return reverse ? 1 - progress : progress;
}

// alpha must be at most 255, since higher bits are lost in the shift. Callers scale an 8-bit alpha
// by at most 1.
uint32_t WithAlpha(uint32_t pixel, uint32_t alpha) {
    return (pixel & 0x00FFFFFFu) | alpha << 24;
}

} // namespace

const char* const (&FadeFXPattern(int32_t type))[8] {
    // Types 3 to 13 select entries 1 to 11, so type 7 takes entry 5.
    return kFadePatterns[type >= 3 && type <= 13 ? type - 2 : 0];
}

void ChessTransition32(const int32_t*, const EffectKernelParams& params, int32_t reverse,
                       double progress, int32_t cellWidth, int32_t cellHeight) {
    Rows rows;
    if (!LowestRows(params, rows))
        return;
    const int32_t cw = std::max(cellWidth, 2), ch = std::max(cellHeight, 2);
    const int64_t e = std::min<int64_t>(int64_t(Turn(reverse, progress) * 65536 + 0.5), 65536);
    // The halves join without a jump: at e = 32768 the odd cells have reached 0 and the even cells
    // still have their full alpha.
    const bool firstHalf = e <= 32768;
    for (int32_t i = 0; i < rows.height; ++i) {
        const uint32_t* s = rows.src(i);
        uint32_t* t = rows.dst(i);
        for (int32_t j = 0; j < rows.width; ++j) {
            const bool odd = ((j / cw + i / ch) & 1) != 0;
            const int64_t a = s[j] >> 24;
            int64_t alpha;
            if (firstHalf)
                alpha = odd ? (a * (32768 - e)) >> 15 : a;
            else
                alpha = odd ? 0 : ((65536 - e) * a) >> 15;
            // For a = 200, an odd cell at e = 16384 and an even cell at e = 49152 both get 200 x
            // 16384 >> 15 = 100.
            t[j] = WithAlpha(s[j], uint32_t(alpha));
        }
    }
}

void FadeFXTransition32(const int32_t*, const EffectKernelParams& params, int32_t reverse,
                        double progress, int32_t cellWidth, int32_t cellHeight, int32_t type) {
    Rows rows;
    if (!LowestRows(params, rows))
        return;
    const int32_t cw = std::max(cellWidth, 2), ch = std::max(cellHeight, 2);
    // Zones per pixel in 16.16, where 524288 is 8 x 65536. The last pixel of a cell can reach zone
    // 8, as column 1 does for cw = 2, hence the cut to 7 below. The minimum size of 2 keeps the
    // divisors above 0.
    const int32_t sx = 524288 / (cw - 1), sy = 524288 / (ch - 1);
    const double z = 1 - Turn(reverse, progress);
    // Weights with 2^24 as one. While z falls from 1 to 0.5, r1 drops to 0 and r0 stays full; then
    // r0 falls. At z = 0.75, r1 is 8388608, one half.
    const uint32_t r0 = static_cast<uint32_t>(std::min(2 * z, 1.0) * 16777216);
    const uint32_t r1 = static_cast<uint32_t>((z < 0.5 ? 0 : (z - 0.5) * 2) * 16777216);
    const auto& pattern = FadeFXPattern(type);
    for (int32_t i = 0; i < rows.height; ++i) {
        const int32_t zr = std::min(((i % ch) * sy) >> 16, 7);
        const uint32_t* s = rows.src(i);
        uint32_t* t = rows.dst(i);
        for (int32_t j = 0; j < rows.width; ++j) {
            const int32_t zc = std::min(((j % cw) * sx) >> 16, 7);
            const uint32_t r = pattern[zr][zc] == '#' ? r1 : r0;
            t[j] = WithAlpha(s[j], uint32_t((uint64_t(s[j] >> 24) * r) >> 24));
        }
    }
}

void PageTurnGrid32(const int32_t*, const EffectKernelParams& params, int32_t reverse,
                    double progress, int32_t cellWidth, int32_t cellHeight, int32_t type) {
    Rows rows;
    if (!LowestRows(params, rows))
        return;
    if (type < 5 || type > 8) {
        transitions::ClearRows(rows.target, rows.width, rows.height, rows.targetStride);
        return;
    }
    constexpr int32_t kMaxCell = 1 << 24; // keeps sums of cell sizes in range
    const int32_t cw = std::clamp(cellWidth, 2, kMaxCell), ch = std::clamp(cellHeight, 2, kMaxCell);
    // Position of the crease, counted in diagonals. A 4 x 4 cell has 7 of them, so turn 0.5 gives
    // int(3.5) = 3 and turn 1 gives 7, which clears the cell.
    const int32_t A = static_cast<int32_t>((cw + ch - 1) * Turn(reverse, progress));
    const int64_t o = std::clamp(params.opacity16, 0, 65536);
    // The bounds test serves the flap, whose mirrored position can lie in a neighbouring cell or
    // outside the picture.
    auto copy = [&](int32_t i, int32_t j) -> uint32_t {
        if (i < 0 || j < 0 || i >= rows.height || j >= rows.width)
            return 0u;
        const uint32_t s = rows.src(i)[j];
        return WithAlpha(s, uint32_t(((s >> 24) * o) >> 16));
    };
    for (int32_t i = 0; i < rows.height; ++i) {
        uint32_t* t = rows.dst(i);
        const int32_t g = i % ch;
        for (int32_t j = 0; j < rows.width; ++j) {
            const int32_t m = j % cw;
            // away is tested before flap, so the flap's box may overlap the turned corner.
            bool away, flap;
            int32_t di, dj;
            switch (type) {
            case 5: {
                // d is the distance to the crease. Moving by d on both axes mirrors a pixel across
                // a 45-degree line, so the types differ in their signs.
                const int32_t d = (ch - 1 - A) - (g - m);
                away = g - m >= ch - 1 - A, flap = g >= ch - 1 - A && m <= A, di = d, dj = -d;
                break;
            }
            case 6: {
                // With A = 3, pixel g = 2, m = 3 has d = 2 and shows the source at g = 0, m = 1.
                const int32_t d = (g + m) - A;
                away = g + m <= A, flap = g <= A && m <= A, di = -d, dj = -d;
                break;
            }
            case 7: {
                const int32_t d = (cw - 1 - A) - (m - g);
                away = m - g >= cw - 1 - A, flap = g <= A && m >= cw - 1 - A, di = -d, dj = d;
                break;
            }
            default: {
                // With 4 x 4 cells and A = 1, pixel g = 2, m = 3 has d = 1 and reads column 0 of
                // the next cell.
                const int32_t d = (cw + ch - 1 - A) - (g + m);
                away = g + m >= cw + ch - 1 - A, flap = m >= cw - A - 1 && g >= ch - A - 1;
                di = d, dj = d;
                break;
            }
            }
            t[j] = away ? 0u : flap ? copy(i + di, j + dj) : copy(i, j);
        }
    }
}

int32_t TransparencyKernel32(const int32_t* options, const EffectKernelParams& params) {
    const uint32_t f = uint32_t(std::clamp(params.opacity16, 0, 65536));
    // In place at full opacity nothing would change. Separate images still go through the row
    // functions, because the pixels must be copied.
    if (f == 65536 && params.source.data == params.target.data)
        return 0;
    // Read once and captured by value, so all stripes of a call use the same row function.
    const bool sse2 = (g_cpuFeatures & CPU_SSE2) != 0;
    return kernels::RunKernelStripes(
        CEffectsDrawHelper::DefaultStripeOptions(options), params,
        [f, sse2](const ImageView& s, const ImageView& t, int32_t first, int32_t count) {
            const uint8_t* src =
                GetRowAddress(static_cast<const uint8_t*>(s.data), first, s.stride);
            uint8_t* dst = GetRowAddress(t.data, first, t.stride);
            (sse2 ? ScaleAlphaRows32Sse2 : ScaleAlphaRows32)(dst, s.width, count, t.stride, src,
                                                             s.stride, f);
            return 0;
        });
}

} // namespace qc::pixel
