// The glitch block effects and the callback that selects them by effect type. Every kernel draws
// its random values from a local copy of the block's state, so the first byte it draws is the one
// the stage runner drew for the block's effect power.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "pixel/kernels/glitch/Glitch.h"

namespace qc::pixel {
namespace glitch {

const GlitchStageSettings& StageOf(const GlitchStageList& list, const GlitchBlockInfo& info) {
    return list.stages[std::clamp(info.stagePosition, 0, 2)];
}

int32_t WaveFrequency(const GlitchStageSettings& s, uint32_t byte) {
    return int32_t((int64_t(byte) * (int64_t(s.waveFrequencyMax) - s.waveFrequencyMin)) >> 8) +
           s.waveFrequencyMin;
}

namespace {

uint8_t* Row(const GlitchImage& img, int32_t r) {
    return img.pixels + int64_t(r) * img.stride;
}
GlitchImage OwnImage(const GlitchBlock& b) {
    return {b.pixels, std::abs(b.width), b.height, b.stride};
}

void MaskPixels(const GlitchImage& img, uint32_t mask) {
    for (int32_t r = 0; r < img.height; ++r) {
        uint8_t* row = Row(img, r);
        for (int32_t i = 0; i < img.width; ++i) {
            uint32_t v;
            std::memcpy(&v, row + 4 * i, 4);
            v &= mask;
            std::memcpy(row + 4 * i, &v, 4);
        }
    }
}

// Flag 0 keeps the selected channels (and alpha), flag 1 the others (and alpha).
void GlitchChannelMask(const GlitchStageList& list, GlitchBlockInfo& info, const GlitchImage* img,
                       int32_t flag) {
    const GlitchStageSettings& s = StageOf(list, info);
    uint32_t mask = 0xFF000000u | (s.useBlue ? 0xFFu : 0) | (s.useGreen ? 0xFF00u : 0) |
                    (s.useRed ? 0xFF0000u : 0);
    if (flag)
        mask = ~mask | 0xFF000000u;
    MaskPixels(img ? *img : OwnImage(*info.block), mask);
    uint32_t state = info.block->randomState;
    const int32_t P = EffectPower(s, NextByte(state));
    info.block->opacity =
        uint8_t(std::clamp(std::trunc(P * double(info.opacity) * 0.001 * 0.99609375), 0.0, 255.0));
}

// Effect type 1: every row rotated cyclically by a sine of its index, blending neighbours.
int32_t GlitchWaveRows(const GlitchStageList& list, GlitchBlockInfo& info) {
    const GlitchStageSettings& s = StageOf(list, info);
    GlitchBlock& b = *info.block;
    uint32_t st = b.randomState;
    const int32_t P1 = EffectPower(s, NextByte(st));
    const int32_t F = WaveFrequency(s, NextByte(st));
    const int32_t P3 = EffectPower(s, NextByte(st));
    const int32_t W = std::abs(b.width);
    if (W <= 0 || b.height <= 0 || !b.pixels)
        return 3;
    const double sigma = P1 * M_PI / 180 * P1 * 0.0001;
    const double theta0 = double(info.phase->time) * 2 * M_PI / std::max(1, F);
    const double A = std::trunc(double(P3) * P3 * 0.001 * W * 0.001);
    // One row of scratch: from the stage's temporary buffer when it is large enough, else of its
    // own (blocks can be wider than the buffer was sized for); without it the block stays as is.
    const size_t rowBytes = size_t(W) * 4;
    uint8_t* own = nullptr;
    uint8_t* tmp = info.phase->scratch;
    if (!tmp || info.phase->scratchSize < rowBytes) {
        own = static_cast<uint8_t*>(Allocate(rowBytes));
        if (!own)
            return 3;
        tmp = own;
    }
    for (int32_t i = 0; i < b.height; ++i) {
        double d = std::sin(theta0 + i * sigma) * A;
        if (d < 0)
            d += W;
        if (d > W)
            d -= W;
        d = std::clamp(d, 0.0, double(W));
        const int64_t k = int64_t(std::floor(d));
        const uint32_t m = uint32_t(std::trunc((d - double(k)) * 256));
        uint8_t* row = b.pixels + int64_t(i) * b.stride;
        for (int32_t n = 0; n < W; ++n) {
            const uint8_t* sa = row + 4 * ((n + k) % W);
            const uint8_t* sb = row + 4 * ((n + k + 1) % W);
            for (int c = 0; c < 4; ++c)
                tmp[4 * n + c] = uint8_t((sa[c] * (256 - m) + sb[c] * m) >> 8);
        }
        std::memcpy(row, tmp, rowBytes);
    }
    Release(own);
    return 3;
}

// Effect type 6's grab: a copy of the block's pixels (flag 1) or of the target at the laid-out
// place (flag 0) into the output image, allocated on first use.
void Grab(GlitchBlockInfo& info, GlitchImage& out, int32_t flag) {
    const GlitchBlock& b = *info.block;
    const int32_t w = std::abs(b.width), stride = std::abs(b.stride);
    if (!out.pixels) {
        out.pixels = static_cast<uint8_t*>(Allocate(size_t(stride) * (size_t(b.height) + 1)));
        if (!out.pixels)
            return;
        out.width = w;
        out.height = b.height;
        out.stride = stride;
    }
    if (flag) {
        for (int32_t r = 0; r < b.height; ++r)
            std::memcpy(Row(out, r), b.pixels + int64_t(r) * b.stride, size_t(w) * 4);
        return;
    }
    const GlitchView& t = info.target;
    const int64_t x0 = int64_t(std::trunc(b.x0)), y0 = int64_t(std::trunc(b.y0));
    for (int32_t r = 0; r < out.height; ++r) {
        uint8_t* o = Row(out, r);
        std::memset(o, 0, size_t(w) * 4);
        const int64_t ty = y0 + r;
        if (ty < 0 || ty >= t.height)
            continue;
        const int64_t from = std::max<int64_t>(0, x0), to = std::min<int64_t>(t.width, x0 + w);
        if (from < to)
            std::memcpy(o + (from - x0) * 4, t.row0 + ty * t.stride + from * 4,
                        size_t(to - from) * 4);
    }
}

void DrawGrabbed(GlitchBlockInfo& info, const GlitchImage& out, int32_t flag) {
    if (!out.pixels)
        return;
    const GlitchBlock& b = *info.block;
    const double x = flag ? b.sourceColumn : std::trunc(b.x0);
    const double y = flag ? b.sourceRow : std::trunc(b.y0);
    DrawBlockIntegerCopy(ToTargetView(info.target), out.pixels, out.stride, x, y, out.width,
                         out.height, b.opacity, 0);
}

// Effect type 6: the selected channels leave the source place and the laid-out place; the final
// additive draw puts them at the block's place.
int32_t GlitchChannelSplit(const GlitchStageList& list, GlitchBlockInfo& info, GlitchImage& out) {
    Grab(info, out, 1);
    if (out.pixels)
        GlitchChannelMask(list, info, &out, 1);
    DrawGrabbed(info, out, 1);
    Grab(info, out, 0);
    if (out.pixels)
        GlitchChannelMask(list, info, &out, 1);
    DrawGrabbed(info, out, 0);
    GlitchChannelMask(list, info, nullptr, 0);
    Release(out.pixels);
    out = {};
    return 12;
}

// Effect type 8: the position pushed away from the image centre, growing within each period of F
// ticks.
int32_t GlitchScatterBlock(const GlitchStageList& list, GlitchBlockInfo& info) {
    const GlitchStageSettings& s = StageOf(list, info);
    GlitchBlock& b = *info.block;
    uint32_t st = b.randomState;
    const int32_t P = EffectPower(s, NextByte(st));
    const int32_t F = WaveFrequency(s, NextByte(st));
    const int64_t t = std::max<int64_t>(0, info.phase->time), f = std::max(1, F);
    for (int64_t k = t / f; k > 0; --k)
        st = Step(st);
    const double rem = double(t % f);
    const double W = info.target.width, H = info.target.height;
    const double dx = b.x + std::abs(b.width) * 0.5 - W * 0.5 + 0.0001;
    const double dy = b.y + b.height * 0.5 - H * 0.5 + 0.0001;
    const double R2 = W * W + H * H + 0.5;
    const double ff = F < 1 ? 1.0 : double(F) * F;
    const double sx = (dx < 0 ? -1.0 : 1.0) * NextByte(st) + 6;
    const double u = ((1 - (dx * dx + dy * dy) / R2) * R2 / ff + 0.0001) * P * 0.00078125 * rem;
    const double sy = (dy < 0 ? -1.0 : 1.0) * NextByte(st) + 6;
    b.x = b.x0 + sx * u / 256 * 2;
    b.y = b.y0 + sy * u / 256 * 2;
    return 3;
}

// Effect type 9: transparent black drawn with the copy operator at the power's opacity.
int32_t GlitchClearBlock(const GlitchStageList& list, GlitchBlockInfo& info) {
    GlitchBlock& b = *info.block;
    uint32_t st = b.randomState;
    const int64_t P = std::max(0, EffectPower(StageOf(list, info), NextByte(st)));
    b.opacity = uint8_t(std::min<int64_t>(255, P * 255 / 1000));
    for (int32_t r = 0; r < b.height; ++r)
        std::memset(b.pixels + int64_t(r) * b.stride, 0, size_t(std::abs(b.stride)));
    return 1;
}

// Effect type 11: the first row repeated over the rows below it.
int32_t GlitchSmearBlock(const GlitchStageList& list, GlitchBlockInfo& info) {
    GlitchBlock& b = *info.block;
    uint32_t st = b.randomState;
    const int64_t P = EffectPower(StageOf(list, info), NextByte(st));
    const int64_t g = std::min<int64_t>(b.height, P * b.height / 1000);
    for (int64_t r = 1; r < g; ++r)
        std::memcpy(b.pixels + r * b.stride, b.pixels, size_t(std::abs(b.stride)));
    return 3;
}

} // namespace

} // namespace glitch

int32_t GlitchBlockCallback(const GlitchStageList& list, int32_t stageNumber, int32_t,
                            int32_t effectType, double, double, double, double, GlitchImage&,
                            GlitchImage& output, GlitchBlockInfo& info, void* opaque) {
    using namespace glitch;
    if (!info.block || !info.phase)
        return 3;
    switch (effectType) {
    case 1:
        return GlitchWaveRows(list, info);
    case 2:
        GlitchChannelMask(list, info, nullptr, 0);
        return 12;
    case 4:
        return ScanLinesBlock(list, info);
    case 5:
        return InterlaceBlock(list, info);
    case 6:
        return GlitchChannelSplit(list, info, output);
    case 7: {
        const auto* colours = static_cast<const GlitchEffectColours*>(opaque);
        const uint32_t c = colours ? colours->colour[std::clamp(stageNumber, 0, 2)]
                                   : GlitchEffectColours::kDefault;
        return TintBlock(list, info, c | 0xFF000000u);
    }
    case 8:
        return GlitchScatterBlock(list, info);
    case 9:
        return GlitchClearBlock(list, info);
    case 10:
        return BurnBlock(list, info);
    case 11:
        return GlitchSmearBlock(list, info);
    default:
        return ColourWaveBlock(list, info);
    }
}

} // namespace qc::pixel
