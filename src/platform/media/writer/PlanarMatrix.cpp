#include "platform/media/writer/PlanarMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace media {

namespace {

struct Weights {
    double kr, kb;
};

Weights WeightsOf(std::int32_t matrix) {
    switch (matrix) {
    case 1: // BT.709
        return {0.2126, 0.0722};
    case 4: // FCC
        return {0.30, 0.11};
    case 7: // SMPTE 240M
        return {0.212, 0.087};
    case 9: // BT.2020
    case 10:
        return {0.2627, 0.0593};
    default: // BT.601
        return {0.299, 0.114};
    }
}

// (y, pb, pr) of R'G'B' and back.
void ToYPbPr(const Weights& w, const double rgb[3], double out[3]) {
    const double kg = 1 - w.kr - w.kb;
    out[0] = w.kr * rgb[0] + kg * rgb[1] + w.kb * rgb[2];
    out[1] = (rgb[2] - out[0]) / (2 * (1 - w.kb));
    out[2] = (rgb[0] - out[0]) / (2 * (1 - w.kr));
}
void ToRgb(const Weights& w, const double ypbpr[3], double out[3]) {
    const double kg = 1 - w.kr - w.kb;
    out[0] = ypbpr[0] + 2 * (1 - w.kr) * ypbpr[2];
    out[2] = ypbpr[0] + 2 * (1 - w.kb) * ypbpr[1];
    out[1] = (ypbpr[0] - w.kr * out[0] - w.kb * out[2]) / kg;
}

constexpr int kShift = 14;

} // namespace

bool SameMatrixCoefficients(std::int32_t a, std::int32_t b) {
    const Weights x = WeightsOf(a), y = WeightsOf(b);
    return x.kr == y.kr && x.kb == y.kb;
}

void ConvertPlanarMatrix(const PlanarView& source, const PlanarTarget& target, int width,
                         int height, std::int32_t from, std::int32_t to) {
    // The columns of the linear map from (y, pb, pr) in `from` to (y, pb, pr) in `to`: luma maps to
    // itself (grey stays grey), so only the chroma columns are needed.
    const Weights wf = WeightsOf(from), wt = WeightsOf(to);
    double column[2][3];
    for (int c = 0; c < 2; ++c) {
        const double unit[3] = {0, c == 0 ? 1.0 : 0.0, c == 1 ? 1.0 : 0.0};
        double rgb[3];
        ToRgb(wf, unit, rgb);
        ToYPbPr(wt, rgb, column[c]);
    }
    // Limited range: luma steps are 219 to the unit, chroma steps 224.
    const auto fixed = [](double v) { return int(std::lround(v * (1 << kShift))); };
    const int yb = fixed(column[0][0] * 219 / 224), yr = fixed(column[1][0] * 219 / 224);
    const int bb = fixed(column[0][1]), br = fixed(column[1][1]);
    const int rb = fixed(column[0][2]), rr = fixed(column[1][2]);
    constexpr int kHalf = 1 << (kShift - 1);
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    std::vector<std::int16_t> lumaOffset(std::size_t(cw) * 2);
    const auto clamp8 = [](int v) { return std::uint8_t(std::clamp(v, 0, 255)); };
    for (int cy = 0; cy < ch; ++cy) {
        const std::uint8_t* u = source.planes[1] + std::ptrdiff_t(cy) * source.pitches[1];
        const std::uint8_t* v = source.planes[2] + std::ptrdiff_t(cy) * source.pitches[2];
        std::uint8_t* uo = target.planes[1] + std::ptrdiff_t(cy) * target.pitches[1];
        std::uint8_t* vo = target.planes[2] + std::ptrdiff_t(cy) * target.pitches[2];
        std::int16_t* offset = lumaOffset.data();
        for (int x = 0; x < cw; ++x) {
            const int db = u[x] - 128, dr = v[x] - 128;
            uo[x] = clamp8(128 + ((bb * db + br * dr + kHalf) >> kShift));
            vo[x] = clamp8(128 + ((rb * db + rr * dr + kHalf) >> kShift));
            const auto dy = std::int16_t((yb * db + yr * dr + kHalf) >> kShift);
            offset[2 * x] = dy;
            offset[2 * x + 1] = dy;
        }
        for (int y = 2 * cy; y < std::min(height, 2 * cy + 2); ++y) {
            const std::uint8_t* in = source.planes[0] + std::ptrdiff_t(y) * source.pitches[0];
            std::uint8_t* out = target.planes[0] + std::ptrdiff_t(y) * target.pitches[0];
            for (int x = 0; x < width; ++x)
                out[x] = clamp8(in[x] + offset[x]);
        }
    }
}

} // namespace media
