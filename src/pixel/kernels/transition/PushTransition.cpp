// The push transition: bands of the picture shift along themselves, uncovering transparency.

#include <algorithm>
#include <cstring>

#include "pixel/kernels/transition/TransitionRows.h"
#include "pixel/kernels/transition/Transitions.h"

namespace qc::pixel {
namespace {

using namespace transitions;

enum class Push { Left, Right, Up, Down };

// One band: `along` is the axis the picture moves on (x for Left/Right, y for Up/Down).
void PushBand(const ImagePair& im, Push kind, int32_t x0, int32_t bandWidth, int32_t y0,
              int32_t bandHeight, double e, double gradient, double overlap) {
    // From here on a runs along the movement and b across it, so a single body serves four
    // directions. n is the band's length along a, m its extent along b.
    const bool horizontal = kind == Push::Left || kind == Push::Right;
    const bool towardLow = kind == Push::Left || kind == Push::Up;
    const int32_t a0 = horizontal ? x0 : y0, n = horizontal ? bandWidth : bandHeight;
    const int32_t limit = horizontal ? im.width : im.height;
    const int32_t b0 = horizontal ? y0 : x0, m = horizontal ? bandHeight : bandWidth;
    const int32_t crossLimit = horizontal ? im.height : im.width;
    const int32_t bs = std::clamp(b0, 0, crossLimit);
    const int32_t be = int32_t(std::min<int64_t>(int64_t(b0) + m, crossLimit));
    if (bs >= be)
        return;
    // u is how far the content has moved: 0 at e = 1, the whole band at e = 0, and 25 for n = 100
    // and e = 0.75.
    const int32_t u = static_cast<int32_t>((1 - e) * n);
    const int32_t as = std::clamp(a0, 0, limit);
    const int32_t ae = int32_t(std::min<int64_t>(int64_t(a0) + n, limit));
    const int32_t wg = static_cast<int32_t>(gradient * n);
    // The two products add up to e * wg, so the fade shortens as the band settles: wg = 32 gives L
    // = 16 at e = 0.5 and 0 at e = 1.
    const int32_t L = wg - static_cast<int32_t>((e - 0.5) * wg + 0.5 * wg);
    const int32_t half = static_cast<int32_t>(0.5 * n * overlap);

    auto pixel = [&](const auto* row0, int32_t stride, int32_t a, int32_t b) {
        const int32_t x = horizontal ? a : b, y = horizontal ? b : a;
        return reinterpret_cast<const uint32_t*>(Row(row0, stride, y)) + x;
    };
    auto put = [&](int32_t a, int32_t b, uint32_t value) {
        const int32_t x = horizontal ? a : b, y = horizontal ? b : a;
        reinterpret_cast<uint32_t*>(Row(im.target, im.targetStride, y))[x] = value;
    };

    // Content range, the offset it reads from, and the uncovered range.
    int32_t cFirst, cEnd, shift, uFirst, uEnd;
    if (towardLow) {
        // Content stops u short of the visible end, so a + u stays below ae. If u exceeds the
        // visible part, as with columns 5..9 and u = 6, cEnd is 4 and lies before the band; taking
        // the larger of cEnd and as then keeps the uncovered range inside it.
        cFirst = as, cEnd = std::max(0, ae - u), shift = u;
        uFirst = std::max(cEnd, as), uEnd = ae;
    } else {
        // Measured from the first visible position, not from a0, so a - u never falls below 0. A
        // band over -50..49 with u = 25 fills 25..49 from 0..24.
        cFirst = int32_t(std::min<int64_t>(limit, int64_t(std::max(a0, 0)) + u)), cEnd = ae,
        shift = -u;
        uFirst = as, uEnd = std::min(cFirst, ae);
    }
    for (int32_t a = cFirst; a < cEnd; ++a) {
        float fade = 1.0f;
        // L is a divisor below, so 0 has to mean no fade. The weights are not symmetric: toward
        // low positions the last content pixel keeps 1 / L, toward high ones the first gets 0.
        if (L != 0) {
            if (towardLow && a >= cEnd - L)
                fade = float(cEnd - a) / float(L);
            else if (!towardLow && a < cFirst + L)
                fade = float(a - cFirst) / float(L);
        }
        // Blend with the pixel the shift would bring from the other side, near the edge the
        // picture is pushed against.
        float t = 1.0f;
        bool blend = false;
        if (overlap != 0) {
            if (towardLow) {
                // The zone from G to F is centred on the band's first position, so t runs from 0.5
                // there to 1 at F. When half is 0, F equals G and the division must be avoided.
                const int32_t G = a0 - half, F = a0 + half;
                // The second pixel is read at a - u, which may lie in a neighbouring band but has
                // to exist in the picture.
                blend = a - u >= 0;
                t = (F == G || a > F) ? 1.0f : float(a - G) / float(F - G);
            } else {
                const int32_t C = a0 + n - half, B = a0 + n + half;
                blend = a + u < limit;
                t = (a < C || B == C) ? 1.0f : float(B - a) / float(B - C);
            }
        }
        for (int32_t b = bs; b < be; ++b) {
            uint32_t p1 = *pixel(im.source, im.sourceStride, a + shift, b);
            if (blend) {
                const uint32_t p2 = *pixel(im.source, im.sourceStride, a - shift, b);
                uint32_t mixed = 0;
                for (int c = 0; c < 32; c += 8) {
                    const int32_t v1 = (p1 >> c) & 0xFF, v2 = (p2 >> c) & 0xFF;
                    // The difference may be negative, hence signed values. With v1 = 100, v2 = 50
                    // and t = 0.75 the result is 50 + trunc(37.5) = 87.
                    mixed |= uint32_t(v2 + static_cast<int32_t>(float(v1 - v2) * t)) << c;
                }
                p1 = mixed;
            }
            const uint32_t alpha = static_cast<uint32_t>(float(p1 >> 24) * fade);
            put(a, b, (p1 & 0x00FFFFFFu) | alpha << 24);
        }
    }
    for (int32_t a = uFirst; a < uEnd; ++a)
        for (int32_t b = bs; b < be; ++b)
            put(a, b, 0u);
}

// First position of `count` bands of `size` centred on an image `extent` long.
int32_t Centred(int64_t count, int64_t size, int64_t extent) {
    // Two bands of 8 on 10 pixels start at -3. An odd excess truncates toward zero, so the extra
    // pixel hangs past the far end.
    return static_cast<int32_t>(-((count * size - extent) / 2));
}

} // namespace

void PushTransitionRows32(const ImageView& targetView, const ConstImageView& sourceView,
                          const TransitionSettings& s) {
    const ImagePair im(targetView, sourceView);
    if (im.Empty())
        return;
    const int32_t width = im.width, height = im.height;
    const uint32_t cellWidth = uint32_t(s.cellWidth), cellHeight = uint32_t(s.cellHeight);
    const uint32_t type = uint32_t(s.type);
    const double progress = Clamp01(s.progress);
    // e is the share of the picture in place: it grows with progress when reverse is set and falls
    // otherwise.
    const double e = s.reverse ? progress : 1 - progress;
    const double gradient = Clamp01(s.gradient);
    const double overlap = Clamp01(s.overlap);
    ClearRows(im.target, width, height, im.targetStride);

    // A cell size of 0 counts as 1, which keeps the divisions below defined.
    const int64_t cw = std::max<uint32_t>(cellWidth, 1), ch = std::max<uint32_t>(cellHeight, 1);
    const int64_t hw = (cw + 1) / 2, hc = (ch + 1) / 2;
    // Two bands for every cell begun, each half a cell rounded up, cover the picture: 17 rows with
    // ch = 4 give 10 bands of 2, starting at row -1.
    const int64_t rowBands = ((height - 1) / ch) * 2 + 2, columnBands = ((width - 1) / cw) * 2 + 2;
    switch (type) {
    case 2100:
    case 2101: {
        // This s is the first band's position and hides the settings until the case ends.
        const int32_t s = Centred(rowBands, hc, height);
        for (int64_t i = 0; i < rowBands; ++i) {
            const bool up = (i % 2 == 0) == (type == 2100);
            PushBand(im, up ? Push::Up : Push::Down, 0, width, int32_t(s + i * hc), int32_t(hc), e,
                     gradient, overlap);
        }
        break;
    }
    case 2102:
    case 2103: {
        const int32_t s = Centred(columnBands, hw, width);
        for (int64_t i = 0; i < columnBands; ++i) {
            const bool left = (i % 2 == 0) == (type == 2102);
            PushBand(im, left ? Push::Left : Push::Right, int32_t(s + i * hw), int32_t(hw), 0,
                     height, e, gradient, overlap);
        }
        break;
    }
    case 2200:
    case 2201: {
        // Bands are one pixel longer than the cell, so together they overhang the picture: cw = 99
        // on 100 pixels gives two bands of 100 starting at -50.
        const int64_t count = (width - 1) / cw + 1, size = cw + 1;
        const int32_t s = Centred(count, size, width);
        for (int64_t i = 0; i < count; ++i)
            PushBand(im, type == 2200 ? Push::Left : Push::Right, int32_t(s + i * size),
                     int32_t(size), 0, height, e, gradient, 0);
        break;
    }
    case 2202:
    case 2203: {
        const int64_t count = (height - 1) / ch + 1, size = ch + 1;
        const int32_t s = Centred(count, size, height);
        for (int64_t i = 0; i < count; ++i)
            PushBand(im, type == 2202 ? Push::Up : Push::Down, 0, width, int32_t(s + i * size),
                     int32_t(size), e, gradient, 0);
        break;
    }
    case 2300:
    case 2301: {
        const int32_t sy = Centred(rowBands, hc, height), sx = Centred(columnBands, hw, width);
        const int64_t outer = type == 2300 ? rowBands : columnBands;
        const int64_t inner = type == 2300 ? columnBands : rowBands;
        for (int64_t i = 0; i < outer; ++i)
            for (int64_t j = 0; j < inner; ++j) {
                const int64_t r = type == 2300 ? i : j, c = type == 2300 ? j : i;
                // Direction follows the inner index, so type 2300 moves all blocks of one column
                // the same way and type 2301 all blocks of one row.
                const Push kind = type == 2300 ? (j % 2 == 0 ? Push::Up : Push::Down)
                                               : (j % 2 == 0 ? Push::Left : Push::Right);
                PushBand(im, kind, int32_t(sx + c * hw), int32_t(hw), int32_t(sy + r * hc),
                         int32_t(hc), e, gradient, 0);
            }
        break;
    }
    default:
        break;
    }
    // The mix comes last because it blends the finished bands with the source; it also runs for
    // types that drew nothing.
    MixFourChannels(im.target, width, height, im.targetStride, im.source, im.sourceStride,
                    s.opacity);
}

} // namespace qc::pixel
