// The colour-key background removers of CEffectsDrawHelper: pixels whose colour lies close to a key
// colour, or to any colour of a key image, lose their alpha.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/key/YUVMap.h"

namespace qc::pixel {

// Fills nine tables of products in 65536ths: Y in 0 to 2, U in 3 to 5, V in 6 to 8. Each entry is
// the share of one colour channel in the difference from the key, so three entries add up to one
// component. With a green key, red 50 adds 50 * 16843 = 842150 to Y, about 12.85.
CYUVMap::CYUVMap(uint32_t keyColor) : m_keyColor(keyColor) {
    // Red is the low byte of the key colour, whereas a pixel in memory starts with blue.
    const int32_t kr = keyColor & 0xFF, kg = (keyColor >> 8) & 0xFF, kb = (keyColor >> 16) & 0xFF;
    for (int32_t i = 0; i < 256; ++i) {
        m_t[0][i] = (i - kr) * 16843;
        m_t[1][i] = (i - kg) * 33030;
        m_t[2][i] = (i - kb) * 6423;
        m_t[3][i] = (kr - i) * 9699;
        m_t[4][i] = (kg - i) * 19071;
        m_t[5][i] = (i - kb) * 28770;
        m_t[6][i] = (i - kr) * 28770;
        m_t[7][i] = (kg - i) * 24117;
        m_t[8][i] = (kb - i) * 4653;
    }
}

namespace {

struct Box {
    int32_t y, u, v;
    // The limits themselves count as inside, and a negative limit holds nothing.
    bool Holds(const YuvDifference& d) const {
        return std::abs(d.y) <= y && std::abs(d.u) <= u && std::abs(d.v) <= v;
    }
};

// The adaptive alpha from the squared chroma distance: F = offset + ((D * factor) >> 6).
uint8_t AdaptiveAlpha(uint8_t a, int64_t distance2, int32_t factor, int32_t offset) {
    // The root is cut to a whole number: 505 gives 22. With factor 200 and offset 0, f is 4400 >>
    // 6 = 68, and alpha 255 becomes 67.
    const auto d = static_cast<int64_t>(std::sqrt(static_cast<float>(distance2)));
    const int64_t f = offset + ((d * factor) >> 6);
    if (f >= 256)
        return a;
    if (f <= 0)
        return 0;
    // f is 1 to 255 here, so the product shifted by 8 fits a byte.
    return uint8_t((a * f) >> 8);
}

YuvDifference Yuv(const uint8_t* bgr) {
    const int32_t b = bgr[0], g = bgr[1], r = bgr[2];
    // Returns absolute values, although the type is named for differences. The offsets 16 and 128
    // keep the sums positive before the shift and cancel out when two results are subtracted.
    return {(16843 * r + 33030 * g + 6423 * b + 16 * 65536) >> 16,
            (28770 * b - 19071 * g - 9699 * r + 128 * 65536) >> 16,
            (28770 * r - 24117 * g - 4653 * b + 128 * 65536) >> 16};
}

// Copies every source pixel into the target and lets alpha(yuvPixel, alpha) change its alpha.
template <class Alpha> void KeyPixels(EffectKernelParams& p, Alpha alpha) {
    const KernelView &s = p.source, &t = p.target;
    // Without pixels on either side the target stays as it is.
    if (!s.data || !t.data)
        return;
    // The loop follows the source size, so the target needs at least as many rows and columns.
    for (int32_t y = 0; y < s.height; ++y) {
        const uint8_t* in = GetRowAddress(static_cast<const uint8_t*>(s.data), y, s.stride);
        uint8_t* out = GetRowAddress(t.data, y, t.stride);
        for (int32_t x = 0; x < s.width; ++x, in += 4, out += 4) {
            // The pixel is read in full before anything is written, so source and target may be
            // the same buffer.
            const uint8_t px[4] = {in[0], in[1], in[2], in[3]};
            out[0] = px[0];
            out[1] = px[1];
            out[2] = px[2];
            out[3] = alpha(px, px[3]);
        }
    }
}

} // namespace

void CEffectsDrawHelper::RemoveBackgroundByColor(const int*, EffectKernelParams& params,
                                                 uint32_t keyColor, int32_t, int32_t innerY,
                                                 int32_t innerU, int32_t innerV, int32_t outerY,
                                                 int32_t outerU, int32_t outerV, int32_t adaptive,
                                                 int32_t alphaFactor, int32_t alphaOffset) {
    // The cast gives null both for empty settings and for settings of another type; either way new
    // tables are made.
    auto* map = dynamic_cast<CYUVMap*>(params.privateSettings);
    // A key colour that changed since the tables were made (a key-framed colour) makes them again.
    if (!map || map->KeyColor() != keyColor) {
        // The old settings go first, because params holds the only pointer to them. The new map
        // then stays in params for later calls.
        DeletePrivateSettings(params);
        map = new CYUVMap(keyColor);
        params.privateSettings = map;
    }
    const Box inner{innerY, innerU, innerV};
    // Raises each outer limit to at least the inner one: inner 20 with outer 10 gives 20.
    const Box outer{std::max(outerY, innerY), std::max(outerU, innerU), std::max(outerV, innerV)};
    KeyPixels(params, [&](const uint8_t* px, uint8_t a) -> uint8_t {
        const YuvDifference d = map->Difference(px[2], px[1], px[0]);
        if (inner.Holds(d))
            return 0;
        if (!adaptive || !outer.Holds(d))
            return a;
        // Only U and V count towards the distance; brightness matters just for the boxes.
        return AdaptiveAlpha(a, int64_t(d.u) * d.u + int64_t(d.v) * d.v, alphaFactor, alphaOffset);
    });
    // Comes after keying, because it mixes the keyed alpha according to the opacity.
    OpacityMix4(params);
}

void CEffectsDrawHelper::RemoveBackgroundByImage(const int*, EffectKernelParams& params,
                                                 const ImageView* keyImage, int32_t, int32_t innerY,
                                                 int32_t innerU, int32_t innerV, int32_t outerY,
                                                 int32_t outerU, int32_t outerV, int32_t adaptive,
                                                 int32_t alphaFactor, int32_t alphaOffset) {
    // The key's colours, row by row (no rows when its pixels are not at hand).
    std::vector<std::vector<YuvDifference>> keyRows;
    if (keyImage && keyImage->data && keyImage->width > 0 && keyImage->height > 0) {
        keyRows.resize(size_t(keyImage->height));
        for (int32_t y = 0; y < keyImage->height; ++y) {
            const uint8_t* row = GetRowAddress(keyImage->data, y, keyImage->stride);
            keyRows[y].reserve(size_t(keyImage->width));
            for (int32_t x = 0; x < keyImage->width; ++x)
                keyRows[y].push_back(Yuv(row + 4 * x));
        }
    }
    const Box inner{innerY, innerU, innerV};
    // The outer limits are used as given here, unlike in the colour version, so an outer box
    // smaller than the inner one stays smaller.
    const Box outer{outerY, outerU, outerV};
    KeyPixels(params, [&](const uint8_t* px, uint8_t a) -> uint8_t {
        const YuvDifference p = Yuv(px);
        auto diff = [&p](const YuvDifference& k) {
            return YuvDifference{p.y - k.y, p.u - k.u, p.v - k.v};
        };
        if (!adaptive) {
            for (const auto& row : keyRows)
                for (const YuvDifference& k : row)
                    if (inner.Holds(diff(k)))
                        return 0;
            return a;
        }
        // Stands for a distance of 256 and remains in place when there are no key colours; factor
        // 200 and offset 0 then give f = 800, which keeps the alpha.
        int64_t nearest = 65536;
        bool decided = false;
        for (const auto& row : keyRows)
            for (const YuvDifference& k : row) {
                const YuvDifference d = diff(k);
                if (inner.Holds(d)) {
                    a = 0;
                    decided = true;
                    break;
                }
                // A colour outside the outer box ends its row only. The next row is still
                // searched, and an inner match there sets alpha to 0, which later rows cannot
                // undo.
                if (!outer.Holds(d)) {
                    decided = true;
                    break;
                }
                nearest = std::min(nearest, int64_t(d.u) * d.u + int64_t(d.v) * d.v);
            }
        // The adaptive alpha applies only if every key colour lay between the two boxes, or if
        // there were none.
        return decided ? a : AdaptiveAlpha(a, nearest, alphaFactor, alphaOffset);
    });
    OpacityMix4(params);
}

} // namespace qc::pixel
