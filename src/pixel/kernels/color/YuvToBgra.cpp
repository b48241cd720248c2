/*
 * Converts planar 4:2:0 video frames to 32-bit B, G, R, 255 pixels. A whole-frame call goes
 * through the column splitter, which gives as many columns as the strides allow to the block
 * converter and any remainder to the portable one. The portable converter looks up each sample's
 * contribution in shared tables, adds them and clamps the sum to a byte. Those tables are filled
 * once, before their first use, and only read afterwards.
 */
#include "pixel/kernels/color/YuvToBgra.h"

#include <mutex>

#include "pixel/core/Yv12ToBgra.h"

namespace qc::pixel {

namespace {

// BT.601 coefficients x 8192, each entry for byte v.
struct YuvTables {
    int32_t luma[256], vToRed[256], vToGreen[256], uToGreen[256], uToBlue[256];
};
YuvTables g_tables;
std::once_flag g_tablesOnce;

// 0x200000 is 256 * 8192, the first sum too large for a byte. Y = 235 with neutral chroma gives
// 9535 * 219 = 2088165, which shifts down to 254. Negative sums need their own test because the
// cast would wrap them to large bytes.
inline uint8_t Clamp13(int32_t s) {
    if (s >= 0x200000)
        return 255;
    return s < 0 ? 0 : uint8_t(s >> 13);
}

inline void PutPixel(uint8_t* out, int32_t l, int32_t cb, int32_t cg, int32_t cr) {
    out[0] = Clamp13(l + cb);
    out[1] = Clamp13(l - cg);
    out[2] = Clamp13(l + cr);
    out[3] = 255;
}

// Gives the block converter the YuvToBgraRoutine signature, so that the splitter can call either
// converter through the same pointer type.
int32_t BlockConverter(uint8_t* output, int32_t outputStride, const uint8_t* y, const uint8_t* u,
                       const uint8_t* v, int32_t yStride, int32_t chromaStride, int32_t width,
                       int32_t height, int32_t flip) {
    ConvertYv12ToBgraMmx(output, outputStride, y, u, v, yStride, chromaStride, width, height, flip);
    return 0;
}

} // namespace

void InitYuvToBgraTables() {
    for (int32_t i = 0; i < 256; ++i) {
        // Black sits at Y = 16 and neutral chroma at 128, so lower samples give negative entries.
        g_tables.luma[i] = 9535 * (i - 16);
        g_tables.vToRed[i] = 13074 * (i - 128);
        g_tables.vToGreen[i] = 6660 * (i - 128);
        g_tables.uToGreen[i] = 3203 * (i - 128);
        g_tables.uToBlue[i] = 16531 * (i - 128);
    }
}

void EnsureYuvToBgraTables() {
    std::call_once(g_tablesOnce, &InitYuvToBgraTables);
}

int32_t ConvertI420ToBgraC(uint8_t* output, int32_t outputStride, const uint8_t* y,
                           const uint8_t* u, const uint8_t* v, int32_t yStride,
                           int32_t chromaStride, int32_t width, int32_t height, int32_t flip) {
    if (!output || !y || !u || !v || width <= 0 || height < 1)
        return 0;
    EnsureYuvToBgraTables();
    const YuvTables& t = g_tables;
    // Flipping starts at the last output row and walks upwards: with three rows the first goes to
    // output + 2 * outputStride. The 64-bit step keeps the row offsets from overflowing.
    const int64_t step = flip ? -int64_t(outputStride) : outputStride;
    uint8_t* out = flip ? output + int64_t(height - 1) * outputStride : output;
    for (int32_t row = 0; row < height; row += 2) {
        const bool second = row + 1 < height;
        for (int32_t x = 0; x < width; x += 2) {
            const int32_t cu = u[x / 2], cv = v[x / 2];
            const int32_t cb = t.uToBlue[cu], cg = t.vToGreen[cv] + t.uToGreen[cu],
                          cr = t.vToRed[cv];
            // An odd last column has no partner. At width 5 the last pass has x = 4, converts one
            // pixel and reads chroma sample 2, so chroma rows need (width + 1) / 2 samples.
            const int32_t n = x + 1 < width ? 2 : 1;
            for (int32_t k = 0; k < n; ++k) {
                PutPixel(out + (x + k) * 4, t.luma[y[x + k]], cb, cg, cr);
                if (second)
                    PutPixel(out + step + (x + k) * 4, t.luma[y[yStride + x + k]], cb, cg, cr);
            }
        }
        y += 2 * int64_t(yStride);
        u += chromaStride;
        v += chromaStride;
        out += 2 * step;
    }
    return 0;
}

int32_t ConvertYuvColumnsSplit(uint8_t* output, int32_t outputStride, const uint8_t* y,
                               const uint8_t* u, const uint8_t* v, int32_t yStride,
                               int32_t chromaStride, int32_t width, int32_t height, int32_t flip,
                               YuvToBgraRoutine fast, YuvToBgraRoutine portable,
                               int32_t bytesPerPixel) {
    const int32_t w = width & ~1, h = height & ~1;
    if (!fast || !portable || w <= 0 || h <= 0)
        return 0;
    int32_t fastColumns = w;
    if (fast != portable) {
        // The width rounded up to whole blocks. For 100 columns b is 112, so the fast routine
        // takes them all only with strides of at least 448, 112 and 56 bytes. Otherwise it gets 96
        // columns and the portable one 4.
        const int64_t b = 16 * ((int64_t(w) + 15) / 16);
        if (outputStride < int64_t(bytesPerPixel) * b || yStride < b ||
            2 * int64_t(chromaStride) < b)
            fastColumns = width & ~15;
    }
    int32_t result = 0;
    if (fastColumns > 0)
        result = fast(output, outputStride, y, u, v, yStride, chromaStride, fastColumns, h, flip);
    // fastColumns is a multiple of 16 here, so half of it is an exact chroma offset. Both calls
    // get the same height and flip flag, which keeps the two parts of each row aligned.
    if (fastColumns < w)
        result = portable(output + int64_t(bytesPerPixel) * fastColumns, outputStride,
                          y + fastColumns, u + fastColumns / 2, v + fastColumns / 2, yStride,
                          chromaStride, w - fastColumns, h, flip);
    return result;
}

int32_t ConvertI420ToBgra(uint8_t* output, int32_t outputStride, const uint8_t* y, const uint8_t* u,
                          const uint8_t* v, int32_t yStride, int32_t chromaStride, int32_t width,
                          int32_t height) {
    EnsureYuvToBgraTables();
    return ConvertYuvColumnsSplit(output, outputStride, y, u, v, yStride, chromaStride, width,
                                  height, 0, &BlockConverter, &ConvertI420ToBgraC, 4);
}

} // namespace qc::pixel
