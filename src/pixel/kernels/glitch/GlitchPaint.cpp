// The glitch block effects that paint over a block's own pixels: colour wave, scan lines,
// interlace, tint and burn. The block's pixels are a private copy, written freely.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pixel/kernels/glitch/Glitch.h"

namespace qc::pixel::glitch {
namespace {

// Painting is driven by a block's stored random state: an effect copies it to a local, draws
// powers and frequencies in a fixed order, and recolours the rows in place. Colour wave blends
// channels itself, scan lines and interlace share the fractional-row darkening of Rows, and tint
// and burn share FillBlock with different operators. The stored state is not advanced, so equal
// pixels, settings, time and opacity give an equal result. The effects answer 3 whether or not
// they painted anything.
uint8_t* RowOf(const GlitchBlock& b, int32_t r) {
    return b.pixels + int64_t(r) * b.stride;
}
// ceil(v / 256) for either sign.
int64_t CeilDiv256(int64_t v) {
    // An upward pull reaches its goal while a downward one can stop one short: 255 * 100 gives
    // 100, 255 * -100 gives -99.
    return v >= 0 ? (v + 255) / 256 : v / 256;
}
// Top byte of the state after one further step, the state kept.
uint32_t PeekByte(uint32_t state) {
    return Step(state) >> 24;
}

// Darkens B, G and R of a (fractional) row y of a block of H rows; tint names a channel (1 green,
// 2 red) that brightens instead. Row order is flipped when flip is set.
struct Rows {
    const GlitchBlock& b;
    bool flip;
    int32_t H() const { return b.height; }
    // Adding 255 before the shift makes weight 255 complete (255 becomes 0) and weight 0 a no-op.
    // Neither branch can leave 0..255, and alpha is not touched.
    void Touch(int32_t r, uint32_t w, int tint) const {
        uint8_t* p = RowOf(b, flip ? H() - 1 - r : r);
        for (int32_t i = 0; i < std::abs(b.width); ++i, p += 4) {
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = p[c];
                if (c == tint)
                    p[c] = uint8_t(v + (((255 - v) * w + 255) >> 8));
                else
                    p[c] = uint8_t(v - ((v * w + 255) >> 8));
            }
        }
    }
    // Splits the strength between two neighbouring rows by the fraction of y: y = 3.25 with a =
    // 200 gives row 3 150 and row 4 50. The row after the last one is row 0.
    void Darken(double y, uint32_t a, int tint = -1) const {
        if (H() <= 0)
            return;
        y = std::max(0.0, y);
        const int32_t r0 = int32_t(std::min<double>(H() - 1, std::trunc(y)));
        const double f = y - std::floor(y);
        Touch(r0, uint32_t(std::trunc((1 - f) * a)) & 255, tint);
        if (f > 0.001)
            Touch(r0 + 1 > H() - 1 ? 0 : r0 + 1, uint32_t(std::trunc(a * f)) & 255, tint);
    }
};

// The scalar solid-colour operators, used for every pixel of a row.
void SolidNormal(uint8_t* d, const uint8_t* colour, uint32_t alpha) {
    // At alpha 255 the colour's own alpha byte decides how much of the destination stays, while
    // the colour is added in full. A colour with a low alpha byte can thus push the sum past 255,
    // hence the cap.
    const uint32_t k = alpha == 255 ? colour[3] : alpha;
    for (int c = 0; c < 3; ++c)
        d[c] = uint8_t(std::min<uint32_t>(255, ((d[c] * (255 - k) + 255) >> 8) +
                                                   ((colour[c] * alpha + 255) >> 8)));
    d[3] = 255;
}
void SolidBurn(uint8_t* d, const uint8_t* colour, uint32_t G) {
    for (int c = 0; c < 3; ++c) {
        const uint32_t M = d[c], m = (colour[c] * G + 255) >> 8;
        uint32_t out;
        // Colour burn, with m as the divisor; zero takes the other branch. For M = 155, colour 128
        // and G = 255, m is 128, O is 199 and the result 56. White gives O = 0 and stays white.
        if (m > 0) {
            const uint32_t O = (G * 255 * (255 - M)) / (m * 255);
            out = ((255 - G) * M + (255 - std::min<uint32_t>(O, 255)) * G + 255) >> 8;
        } else {
            out = (((255 - G) * M + 255) >> 8) + (M == 255 ? G : 0);
        }
        d[c] = uint8_t(std::min<uint32_t>(255, out));
    }
    d[3] = 255;
}

template <class Op> void FillBlock(const GlitchBlock& b, uint32_t colour, uint32_t alpha, Op op) {
    const uint8_t c[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16),
                          uint8_t(colour >> 24)};
    for (int32_t r = 0; r < b.height; ++r) {
        uint8_t* p = RowOf(b, r);
        for (int32_t i = 0; i < std::abs(b.width); ++i)
            op(p + 4 * i, c, alpha);
    }
}

// The fill alpha: (((a + b r / 256) 256 / 1000) opacity) >> 8, at most 255.
uint32_t FillAlpha(const GlitchStageSettings& s, uint32_t r, uint32_t opacity) {
    // Powers are held in tenths of a percent. For a range of 0 to 100, r = 128 and opacity 255:
    // 500, then 128 of 256, then an alpha of 127.
    const int64_t a = int64_t(std::trunc(10 * s.effectPowerMin));
    const int64_t b = int64_t(std::trunc(10 * (s.effectPowerMax - s.effectPowerMin)));
    const int64_t v = (((a + (b * r) / 256) * 256 / 1000) * opacity) >> 8;
    return uint32_t(std::clamp<int64_t>(v, 0, 255));
}

// 0xAARRGGBB from red in the low byte.
uint32_t Bgra(uint32_t rgb) {
    return (rgb & 0xFF00FF00u) | ((rgb & 0xFF) << 16) | ((rgb >> 16) & 0xFF);
}

} // namespace

// Pulls two of the three colour channels of a pixel towards a brightness M, in three side by side
// zones that cross-fade from one channel to the next. Alpha bytes are kept.
int32_t ColourWaveBlock(const GlitchStageList& list, GlitchBlockInfo& info) {
    const GlitchStageSettings& s = StageOf(list, info);
    const GlitchBlock& b = *info.block;
    const int32_t W = std::abs(b.width), H = b.height;
    if (W <= 0 || H <= 0 || !b.pixels)
        return 3;
    uint32_t st = b.randomState;
    const int64_t Pa = EffectPower(s, NextByte(st));
    const int32_t F = std::max(1, WaveFrequency(s, NextByte(st)));
    const uint32_t c = NextByte(st);
    const int32_t Pd = EffectPower(s, NextByte(st));
    const int32_t Pe = EffectPower(s, PeekByte(st));

    // A power of 100 at opacity 255 already gives 255; higher ones are clamped.
    const int64_t alpha = std::clamp<int64_t>(Pa * info.opacity / 100, 0, 255);
    const double range = std::trunc(10 * (s.effectPowerMax - s.effectPowerMin));
    const double phiD = double(info.phase->time) / F * W + c * range;
    // The clamp keeps the cast to int64_t defined when the time term grows very large.
    const int64_t phi = int64_t(std::clamp(std::trunc(phiD), -4e18, 4e18));
    const double omega = Pd * M_PI / 180 * 0.001;
    const int64_t A = int64_t(std::trunc(Pe * 0.3));
    // The last zone takes the remainder, so the zones cover the row exactly: W = 20 splits into 6,
    // 6 and 8. Below 3 pixels the first two are empty, and the step guards avoid dividing by zero.
    const int32_t T = W / 3;
    const double e1 = T < 2 ? 255.0 : 255.0 / T;
    const double e3 = (W - 2 * T) < 2 ? 255.0 : 255.0 / (W - 2 * T);
    auto mod = [](int64_t v, int64_t m) { return ((v % m) + m) % m; };
    // A triangle over 240 phase units, between 135 and 255 before alpha scales it. M then falls by
    // up to 128 towards the last row.
    const double L0 = double(255 - std::llabs(mod(phi, 240) - 120)) * alpha / 255;
    // Zones: (start, width, step, falling channel, rising channel) with B 0, G 1, R 2.
    struct Zone {
        int32_t offset, width;
        double step;
        int fall, rise;
    };
    const Zone zones[3] = {{0, T, e1, 0, 1}, {T, T, e1, 1, 2}, {2 * T, W - 2 * T, e3, 2, 0}};
    for (int32_t j = 0; j < H; ++j) {
        const int64_t M = int64_t(std::trunc(L0 - j * (128.0 / H * alpha / 255)));
        // The zones' start column for this row: the sine bends the bands from row to row, and the
        // phase makes them drift with time.
        const int64_t O =
            mod(A + int64_t(std::trunc(std::sin(j * omega) * A)) + mod(phi, W + 1), W + 1);
        uint8_t* row = RowOf(b, j);
        for (const Zone& z : zones) {
            for (int32_t i = 0; i < z.width; ++i) {
                uint8_t* p = row + 4 * mod(O + z.offset + i, W);
                const int64_t sPos = std::min<int64_t>(255, int64_t(std::trunc(i * z.step)));
                auto pull = [&](int ch, int64_t weight) {
                    const int64_t v = p[ch] + CeilDiv256(weight * (M - p[ch]));
                    p[ch] = uint8_t(std::clamp<int64_t>(v, 0, 255));
                };
                pull(z.rise, CeilDiv256(alpha * sPos));
                pull(z.fall, CeilDiv256(alpha * (255 - sPos)));
            }
        }
    }
    return 3;
}

int32_t ScanLinesBlock(const GlitchStageList& list, GlitchBlockInfo& info) {
    const GlitchStageSettings& s = StageOf(list, info);
    const GlitchBlock& b = *info.block;
    const int32_t H = b.height;
    if (H <= 0 || !b.pixels)
        return 3;
    uint32_t st = b.randomState;
    const int32_t P1 = EffectPower(s, NextByte(st));
    NextByte(st);
    const int32_t P3 = EffectPower(s, NextByte(st));
    const int32_t F = WaveFrequency(s, NextByte(st));
    const int64_t o = int64_t(std::trunc(std::min(255.0, P1 * 0.255)));
    // Full power, 1000, gives 1.5 lines per row of height; a small block or low power may give
    // none.
    const int64_t n = int64_t(std::trunc(H * P3 * 0.0015));
    if (n <= 0)
        return 3;
    const double v = H / 20.0 / std::max(1, F) + 0.025;
    const double sp = std::max(0.0, double(H) / double(n));
    // Position jitter is a tenth of the line spacing in whole rows. With j = 1 the shifts below
    // still yield 0, so it starts to show at a spacing of 20 rows.
    const int64_t j = int64_t(std::trunc(sp * 0.1));
    const double t = double(info.phase->time);
    const Rows rows{b, true};
    auto wrap = [H](double y) { return y > H ? std::fmod(y, H) : y; };
    // Line properties come from the stage seed rather than the block's state, so they repeat from
    // frame to frame and only time moves the lines.
    uint32_t ls = s.seed;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t a = NextByte(ls), c = NextByte(ls);
        const double pos =
            std::clamp(i * sp + double((a * j) >> 8) - double((c * j) >> 9), 0.0, double(H - 1));
        // This value is unused, but the draw must stay, or the strength and speed of the lines
        // would change.
        NextByte(ls);
        const int64_t d = NextByte(ls);
        const int64_t la = ((o - ((d * o) >> 8)) * info.opacity + 255) >> 8;
        const uint32_t alpha = uint32_t(std::clamp<int64_t>(la, 0, 255));
        const int64_t g = NextByte(ls);
        const double speed = std::max(0.01, ((g * 100) >> 8) * 0.01 * v);
        // Rows are flipped, so a falling y moves the line towards higher row indices as time
        // passes.
        const double y = H - wrap(t * speed + pos);
        // One line spans several rows: a red-brightened edge, three overlapping dark strokes and a
        // green-brightened edge.
        rows.Darken(y, alpha, 2);
        rows.Darken(wrap(y + 1), alpha);
        rows.Darken(wrap(y + 1.5), alpha);
        rows.Darken(wrap(y + 2), alpha);
        rows.Darken(wrap(y + 2.5), alpha, 1);
    }
    return 3;
}

int32_t InterlaceBlock(const GlitchStageList& list, GlitchBlockInfo& info) {
    const GlitchStageSettings& s = StageOf(list, info);
    const GlitchBlock& b = *info.block;
    const int32_t H = b.height;
    if (H <= 0 || !b.pixels)
        return 3;
    uint32_t st = b.randomState;
    const int32_t P1 = EffectPower(s, NextByte(st));
    NextByte(st);
    const int32_t F = WaveFrequency(s, NextByte(st));
    const int32_t P4 = EffectPower(s, NextByte(st));
    const uint32_t o = uint32_t(std::trunc(std::min(255.0, P1 * 0.255)));
    const double nu = 3584.0 / std::max(1, F);
    const double e = 1000 - P4;
    // The spacing shrinks with the square of the remaining power: for H = 100 it is 28.5 rows at
    // P4 = 0 and 3.5 at P4 = 1000.
    double sp = e * H * 0.0005 * e * 0.0005 + 3.5;
    const int64_t t = info.phase->time;
    // Seed plus time gives the blocks of a stage the same flicker decision at a given moment.
    // Three of the 256 top byte values skip the lines altogether.
    uint32_t x = s.seed + uint32_t(t);
    const double sn = std::sin(double(t) * nu * M_PI / 3600);
    x = Step(x);
    if ((x >> 24) < 3)
        return 3;
    double y0 = std::max(0.25, std::fabs(sn * sp) + sp * 0.25);
    x ^= x << 13;
    x ^= x >> 17;
    // The last shift of the step is done inside the test. Top bytes 253 to 255 darken all rows
    // evenly, since a spacing of 1 from row 0 leaves no fraction.
    if (((x ^ (x << 5)) >> 24) >= 253) {
        sp = 1;
        y0 = 0;
    }
    const Rows rows{b, false};
    for (double y = y0; y <= H - 0.5; y += sp)
        rows.Darken(y, o);
    return 3;
}

int32_t TintBlock(const GlitchStageList& list, GlitchBlockInfo& info, uint32_t colour) {
    const GlitchStageSettings& s = StageOf(list, info);
    const GlitchBlock& b = *info.block;
    if (!b.pixels)
        return 3;
    uint32_t st = b.randomState;
    const uint32_t alpha = FillAlpha(s, NextByte(st), uint32_t(info.opacity));
    const uint32_t colours[1] = {Bgra(colour)};
    // With a single colour the index is always 0; it has the same form as the palette pick in
    // BurnBlock.
    const uint32_t pick = (1 * PeekByte(st)) >> 8;
    FillBlock(b, colours[pick], alpha, SolidNormal);
    return 3;
}

int32_t BurnBlock(const GlitchStageList& list, GlitchBlockInfo& info) {
    static constexpr uint32_t kPalette[4] = {0xFF4AF3EF, 0xFFEA50EA, 0xFF80DFA0, 0xFF61A0F9};
    const GlitchStageSettings& s = StageOf(list, info);
    GlitchBlock& b = *info.block;
    if (!b.pixels)
        return 3;
    uint32_t st = b.randomState;
    const uint32_t r = NextByte(st);
    const int64_t P = std::max(0, EffectPower(s, r));
    // The power counts in both the block's opacity and the fill alpha: fixed at 50 percent,
    // opacity is 127 and alpha 128 * 127 >> 8 = 63. Both use the same byte r, so they agree on the
    // power.
    b.opacity = uint8_t(std::min<int64_t>(255, P * 255 / 1000));
    const uint32_t alpha = FillAlpha(s, r, b.opacity);
    // Scaling the byte by the palette size gives an index from 0 to 3: bytes 0 to 63 pick the
    // first colour, 64 to 127 the second.
    FillBlock(b, kPalette[(4 * PeekByte(st)) >> 8], alpha, SolidBurn);
    return 3;
}

} // namespace qc::pixel::glitch
