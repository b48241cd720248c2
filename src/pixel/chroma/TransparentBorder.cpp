// The transparent-border kernels.
#include "pixel/chroma/TransparentBorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/rowops/RowKernels.h"

namespace qc::pixel {
namespace {

// Turns a position code and a width into border pixels of the target view. Both kernels go the
// same way: the code becomes a side, the side a set of edge flags, the width is limited by the
// picture's size, and a per-pixel visitor hands over each border pixel with its distance u. The
// picture has to be in the target before that visit, because the fade scales the alpha it finds
// there and the fill paints over what was copied. No state is kept between calls.
struct Edges {
    bool left = false, top = false, right = false, bottom = false;
};

// The side of a position code; -1 for codes outside the table.
int32_t SideOf(int32_t position, int32_t* type = nullptr) {
    // Valid codes run from 10100 to 10499. Outside them type is left unwritten, so the caller's
    // initial value stands.
    if (position < TransparentBorderPosition(0, 0) || position > TransparentBorderPosition(3, 99))
        return -1;
    // 10305 gives 305 / 100 - 1 = type 2 and 305 % 100 = side 5.
    if (type)
        *type = (position - 10000) / 100 - 1;
    return (position - 10000) % 100;
}

Edges EdgesOf(int32_t side) {
    Edges e;
    switch (side) {
    case 0:
        e.left = e.top = e.right = e.bottom = true;
        break;
    case 1:
        e.left = true;
        break;
    case 2:
        e.bottom = true;
        break;
    case 3:
        e.right = true;
        break;
    case 4:
        e.top = true;
        break;
    case 5:
        e.left = e.right = true;
        break;
    case 6:
        e.top = e.bottom = true;
        break;
    // Side -1 and sides 7 to 99 set no edge, which the kernels treat as no border.
    default:
        break;
    }
    return e;
}

// The border width after the picture's limit; 0 for no border.
int32_t LimitWidth(int32_t w, int32_t W, int32_t H) {
    // Opposite bands can never meet: at least two rows and two columns stay between them. 37 x 23
    // allows 10, 4 x 4 allows 1, and 3 x 3 gives 0.
    const int32_t m = std::min(H / 2 - 1, W / 2 - 1);
    const int32_t limited = std::min(w, m);
    return limited <= 0 ? 0 : limited;
}

// The border distance of (x, y): the smallest distance to a chosen edge whose band holds the
// pixel, or -1 outside the border.
inline int32_t BorderDistance(const Edges& e, int32_t x, int32_t y, int32_t W, int32_t H,
                              int32_t w) {
    int32_t u = -1;
    // Equal or larger distances leave u alone, so the order of the four calls does not matter.
    // With all edges, w = 4 and 12 x 10, pixel (1, 3) sees left 1 and top 3 and gets 1.
    auto take = [&u](bool chosen, int32_t d, int32_t w) {
        if (chosen && d < w && (u < 0 || d < u))
            u = d;
    };
    take(e.left, x, w);
    take(e.top, y, w);
    take(e.right, W - 1 - x, w);
    take(e.bottom, H - 1 - y, w);
    return u;
}

// The views usable: both images present and the target at least the source's size.
bool Usable(const EffectKernelParams* p) {
    return p && p->source.width > 0 && p->source.height > 0 && p->source.data && p->target.data &&
           p->target.width >= p->source.width && p->target.height >= p->source.height;
}

// Calls fn(pixel, u) for every target pixel in the border.
template <class Fn>
void ForEachBorderPixel(const EffectKernelParams& p, const Edges& e, int32_t w, Fn fn) {
    const int32_t W = p.source.width, H = p.source.height;
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* row = GetRowAddress(p.target.data, y, p.target.stride);
        for (int32_t x = 0; x < W; ++x) {
            const int32_t u = BorderDistance(e, x, y, W, H, w);
            // u runs from 0 on the edge itself to w - 1 on the innermost border pixel.
            if (u >= 0)
                fn(row + size_t(x) * 4, u);
        }
    }
}

void CopyPicture(const EffectKernelParams& p) {
    CopyPixelRows32(p.target.data, p.source.width, p.source.height, p.target.stride, p.source.data,
                    p.source.stride, false);
}

} // namespace

void TransparentBorderFadeKernel(EffectKernelParams* params, int32_t position, int32_t width) {
    if (!Usable(params))
        return;
    const EffectKernelParams& p = *params;
    const int32_t W = p.source.width, H = p.source.height;
    CopyPicture(p);
    const int32_t w = LimitWidth(width, W, H);
    // Only the side is taken from the code here; its type is not looked at.
    const Edges e = EdgesOf(SideOf(position));
    if (w == 0 || !(e.left || e.top || e.right || e.bottom))
        return;
    // Colours stay as copied. Alpha 255 with w = 4 becomes 0, 63, 127, 191 going inward.
    ForEachBorderPixel(p, e, w, [w](uint8_t* px, int32_t u) {
        px[3] = uint8_t(std::trunc(double(px[3]) * (double(u) / double(w))));
    });
}

void TransparentBorderFillKernel(void* samplerContext, EffectKernelParams* params, int32_t position,
                                 int32_t /*reserved*/, int32_t width, int32_t colour,
                                 int32_t resize) {
    if (!Usable(params))
        return;
    const EffectKernelParams& p = *params;
    const int32_t W = p.source.width, H = p.source.height;
    // Stays -1 for a code outside the table, which then counts as not painted.
    int32_t type = -1;
    const Edges e = EdgesOf(SideOf(position, &type));
    const int32_t w = LimitWidth(width, W, H);
    const bool painted =
        type == kBorderSolid || type == kBorderLightGradient || type == kBorderDarkGradient;
    if (w == 0 || !painted || !(e.left || e.top || e.right || e.bottom)) {
        CopyPicture(p);
        return;
    }
    // Channel values in pixel byte order B, G, R of the 0x00BBGGRR reference.
    const int32_t c[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
    int32_t end[3];
    // Half the range away, clamped: 100 has light end 228 and dark end 0, 200 has 255 and 72.
    // Solid does not use these values.
    for (int i = 0; i < 3; ++i) {
        if (type == kBorderLightGradient)
            end[i] = c[i] >= 128 ? 255 : c[i] + 128;
        else
            end[i] = c[i] >= 128 ? c[i] - 128 : 0;
    }

    if (resize) {
        // Bounds are inclusive. The width limit keeps bottom above top and right above left, so
        // the divisions below never divide by zero.
        const int32_t top = e.top ? w : 0, bottom = e.bottom ? H - w - 1 : H - 1;
        const int32_t left = e.left ? w : 0, right = e.right ? W - w - 1 : W - 1;
        for (int32_t y = top; y <= bottom; ++y) {
            // The last row would map to H itself, past the picture, so it is held at H - 0.001.
            // With H = 6 and no top or bottom border, row 2 samples 2 * 6 / 5 = 2.4.
            const double sy = std::min(H - 0.001, double(y - top) * H / double(bottom - top));
            uint8_t* row = GetRowAddress(p.target.data, y, p.target.stride);
            for (int32_t x = left; x <= right; ++x) {
                const double sx = std::min(W - 0.001, double(x - left) * W / double(right - left));
                for (int32_t ch = 0; ch < 4; ++ch)
                    row[size_t(x) * 4 + ch] = BilinearSampleChannel8(
                        samplerContext, sx, sy, p.source.data, W, H, p.source.stride, ch);
            }
        }
    } else {
        CopyPicture(p);
    }

    // These bands are exactly the pixels the squeeze left unwritten.
    ForEachBorderPixel(p, e, w, [&](uint8_t* px, int32_t u) {
        // The far end is approached but not reached, as u stays below w: 100 towards 0 with w = 3
        // gives 100, 66, 33.
        for (int i = 0; i < 3; ++i)
            px[i] = type == kBorderSolid
                        ? uint8_t(c[i])
                        : uint8_t(std::trunc(c[i] + double((end[i] - c[i]) * u) / w));
        px[3] = 255;
    });
}

} // namespace qc::pixel
