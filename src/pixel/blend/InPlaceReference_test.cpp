// An independent, deliberately naive model of the scalar in-place blend arithmetic, written from
// the formulas (not from the production operators), and a randomized comparison of every mode and
// group against it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "pixel/blend/InPlaceBlend.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel {
namespace {

// Two randomized tests build small images, predict the blended target pixel by pixel with plain
// integer code, run the real in-place call on the original target and require the two byte arrays
// to match; a third compares the groups with one another. The prediction goes into a copy made
// before the blend, so bytes outside the overlap are checked too. Both blend and mask models rest
// on one product, (a * b + 255) >> 8, which rounds up, gives a when b is 255 and gives 0 when b is
// 0.
long M8(long a, long b) {
    return (a * b + 255) >> 8;
}
long Clamp(long v, long lo, long hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Reference result of one covered pixel. t and s are (B, G, R, A); group 0 = A, 1 = B, 2 = C.
void RefPixel(int mode, int group, const uint8_t* t, const uint8_t* s, int o, uint8_t* out) {
    const long Da = t[3];
    long Sa = s[3];
    long d[3], sc[3];
    for (int c = 0; c < 3; ++c) {
        // Group 0 works on alpha-weighted target colour, so a target with alpha 0 enters as black:
        // (t * 0 + 255) / 256 is 0. The other groups take target colour as stored, which the tests
        // pair with target alpha 255.
        d[c] = group == 0 ? (t[c] * Da + 255) / 256 : t[c];
        sc[c] = group == 2 ? s[c] : (s[c] * long(s[3]) + 255) / 256;
    }
    long rc[3] = {d[0], d[1], d[2]};
    long ra = Da;
    const long SaRaw = Sa;
    // The modes excluded here either apply o inside their own case or do not use it. For the rest,
    // opacity is folded into source colour and alpha up front, so their formulas never mention o.
    const bool scaled = mode != 0 && mode != 1 && mode != 2 && mode != 5 && mode != 6 &&
                        mode != 7 && mode != 8 && mode != 10 && mode != 22 && mode != 29;
    if (scaled && o != 255) {
        for (int c = 0; c < 3; ++c)
            sc[c] = M8(sc[c], o);
        Sa = M8(Sa, o);
    }
    // Union alpha. Da = Sa = 128 gives 128 + 128 - 64 = 192, and 255 with anything stays 255.
    const long uni = Da + Sa - M8(Da, Sa);
    const long P = Da * Sa;
    const bool testsSa = mode == 17 || mode == 18 || mode == 19 || mode == 20 || mode == 21 ||
                         mode == 23 || mode == 24 || mode == 11 || mode == 12 || mode == 13 ||
                         mode == 14 || mode == 15 || mode == 16 || mode == 26 || mode == 27;
    // Tested after opacity scaling, so o = 0 also keeps the target in these modes. It also
    // protects mode 19 from dividing by Sa = 0. A kept pixel still passes through the final
    // division by alpha, so in group 0 it can change: colour 100 at alpha 128 becomes 50, then 50
    // * 255 / 128 = 99.
    bool keep = testsSa && Sa == 0;
    if (!keep) {
        switch (mode) {
        case 0: // clear
            for (int c = 0; c < 3; ++c)
                rc[c] = o == 255 ? 0 : M8(d[c], 255 - o);
            ra = o == 255 ? 0 : M8(Da, 255 - o);
            break;
        case 1: // src
            for (int c = 0; c < 3; ++c)
                rc[c] = o == 255 ? sc[c] : M8(sc[c], o) + M8(d[c], 255 - o);
            ra = o == 255 ? Sa : M8(Sa, o) + M8(Da, 255 - o);
            break;
        case 2:
            break;
        case 3:
            for (int c = 0; c < 3; ++c)
                rc[c] = sc[c] + M8(d[c], 255 - Sa);
            ra = uni;
            break;
        case 4:
            for (int c = 0; c < 3; ++c)
                rc[c] = d[c] + ((sc[c] * (255 - Da) + 255) >> 8);
            ra = uni;
            break;
        case 5:
        case 7: {
            const long w = mode == 5 ? Da : 255 - Da;
            for (int c = 0; c < 3; ++c)
                rc[c] = o == 255 ? M8(sc[c], w) : M8(M8(sc[c], w), o) + M8(d[c], 255 - o);
            ra = o == 255 ? M8(Sa, w) : M8(M8(Sa, w), o) + M8(Da, 255 - o);
            break;
        }
        case 6: {
            // Opacity moves the factor from 255 (target unchanged at o = 0) down to Sa at o = 255,
            // rather than scaling Sa itself, which would erase the target at low opacity.
            const long k = o == 255 ? Sa : 255 - M8(255 - Sa, o);
            for (int c = 0; c < 3; ++c)
                rc[c] = M8(d[c], k);
            ra = M8(Da, k);
            break;
        }
        case 8: {
            const long k = o == 255 ? Sa : M8(Sa, o);
            for (int c = 0; c < 3; ++c)
                rc[c] = M8(d[c], 255 - k);
            ra = M8(Da, 255 - k);
            break;
        }
        case 9:
            for (int c = 0; c < 3; ++c)
                rc[c] = (sc[c] * Da + d[c] * (255 - Sa) + 255) >> 8;
            ra = Da;
            break;
        case 10:
            for (int c = 0; c < 3; ++c) {
                // The two products are summed before the single rounding, and opacity then mixes
                // the rounded result with the target. Rounding each product separately could give
                // a value one higher.
                const long v = (Sa * d[c] + sc[c] * (255 - Da) + 255) >> 8;
                rc[c] = o == 255 ? v : M8(d[c], 255 - o) + M8(v, o);
            }
            ra = o == 255 ? Sa : M8(Sa, o) + M8(Da, 255 - o);
            break;
        case 11:
            for (int c = 0; c < 3; ++c)
                rc[c] = (sc[c] * (255 - Da) + d[c] * (255 - Sa) + 255) >> 8;
            // The doubled product is rounded with +127 and a shift of 7, not with M8. Two opaque
            // pixels therefore give 510 - (65152 >> 7) = 510 - 509 = 1, not 0.
            ra = Da + Sa - ((P + 127) >> 7);
            break;
        case 12:
            for (int c = 0; c < 3; ++c)
                rc[c] = Clamp(sc[c] + d[c], 0, 255);
            ra = Clamp(Sa + Da, 0, 255);
            break;
        case 13:
            for (int c = 0; c < 3; ++c)
                rc[c] = Clamp(d[c] - sc[c], 0, 255);
            ra = uni;
            break;
        case 14:
            for (int c = 0; c < 3; ++c)
                rc[c] = (sc[c] * d[c] + sc[c] * (255 - Da) + d[c] * (255 - Sa) + 255) >> 8;
            ra = uni;
            break;
        case 15:
            for (int c = 0; c < 3; ++c)
                rc[c] = sc[c] + d[c] - M8(sc[c], d[c]);
            ra = uni;
            break;
        case 16:
            // The target selects the branch. The first one truncates while the second adds 255
            // before the shift: with both alphas 255 and d = sc = 100, the first gives 20000 >> 8
            // = 78, where the added 255 would give 79.
            for (int c = 0; c < 3; ++c)
                rc[c] = 2 * d[c] < Da
                            ? (2 * sc[c] * d[c] + sc[c] * (255 - Da) + d[c] * (255 - Sa)) >> 8
                            : (P - 2 * (Da - d[c]) * (Sa - sc[c]) + sc[c] * (255 - Da) +
                               d[c] * (255 - Sa) + 255) >>
                                  8;
            ra = uni;
            break;
        case 17:
        case 18:
            for (int c = 0; c < 3; ++c) {
                const long x = Da * sc[c], y = d[c] * Sa;
                rc[c] = (sc[c] * (255 - Da) + (mode == 17 ? std::min(x, y) : std::max(x, y)) +
                         d[c] * (255 - Sa) + 255) >>
                        8;
            }
            ra = uni;
            break;
        case 19:
            if (Da == 0) {
                for (int c = 0; c < 3; ++c)
                    rc[c] = sc[c];
                ra = Sa;
                break;
            }
            for (int c = 0; c < 3; ++c) {
                const long E = (255 - Da) * sc[c] + (255 - Sa) * d[c] + 255;
                // With Da above 0, this condition implies sc < Sa, so 256 * sc / Sa is at most 254
                // and the divisor below is at least 1. Dropping either the condition or the Da ==
                // 0 case above would break that guarantee.
                if (d[c] * Sa + Da * sc[c] < P)
                    rc[c] = d[c] * Sa / (255 - 256 * sc[c] / Sa) + E / 256;
                else
                    rc[c] = (E + P) / 256;
            }
            ra = uni;
            break;
        case 20:
            if (Da == 0) {
                for (int c = 0; c < 3; ++c)
                    rc[c] = sc[c];
                ra = Sa;
                break;
            }
            for (int c = 0; c < 3; ++c) {
                const long L = M8(Da, Sa);
                if (sc[c] > 0) {
                    // The cap at 255 keeps (255 - q) from going negative. With both alphas 255 and
                    // d = sc = 128, q is 32385 * 255 / 32640 = 253 and the result is (2 * 255 +
                    // 255) >> 8 = 2.
                    const long q = std::min(255L, (P - d[c] * Sa) * 255 / (Da * sc[c]));
                    rc[c] = ((255 - Sa) * d[c] + (255 - q) * L + (255 - Da) * sc[c] + 255) >> 8;
                } else {
                    // A zero source channel would divide by zero above, so it is handled apart:
                    // the overlap term L is added only where the target channel equals its alpha,
                    // meaning full intensity.
                    rc[c] = (((255 - Sa) * d[c] + 255) >> 8) + (d[c] == Da ? L : 0);
                }
            }
            ra = Da + Sa - M8(Da, Sa);
            break;
        case 21:
            for (int c = 0; c < 3; ++c)
                rc[c] = 2 * sc[c] < Sa ? (sc[c] * (255 - Da) + d[c] * (2 * sc[c] - Sa + 255)) >> 8
                                       : (d[c] * (255 - Sa) - 2 * (Da - d[c]) * (Sa - sc[c]) +
                                          sc[c] * (255 - Da) + P + 255) >>
                                             8;
            ra = uni;
            break;
        case 22: {
            // This mode runs in double and applies o here, which is why its source was left
            // unscaled earlier. If the product of source alpha and opacity is zero, the break
            // leaves the target values set before the switch.
            const double pa = double(SaRaw * o) / 65025.0;
            if (!(pa > 0))
                break;
            // A target alpha of 0 is replaced by 1 only to keep q / qa defined.
            const double qa = double(Da == 0 ? 1 : Da) / 255.0;
            for (int c = 0; c < 3; ++c) {
                const double p = double(sc[c] * o) / 65025.0, q = double(d[c]) / 255.0;
                const double r = q / qa, k = 2 * p - pa, h = (1 - r) * k;
                double e;
                // Three curves: source below half its alpha, then target at or below one eighth of
                // its alpha, then the square root form for brighter targets.
                if (pa > 2 * p)
                    e = (h + pa) * q;
                else if (qa >= 8 * q)
                    e = ((3 - (8 * q) / qa) * h + pa) * q;
                else
                    e = (std::sqrt(r) * qa - q) * k + q * pa;
                // The terms are added in this fixed order because floating-point sums depend on
                // grouping, and a last-bit difference can tip the + 0.5 truncation to another
                // byte.
                double z = p * (1 - qa);
                z = z + e;
                z = z + q * (1 - pa);
                rc[c] = long(z * 255 + 0.5);
            }
            // Alpha leaves the double path and uses the same integer rounding as the other modes.
            const long tt = o == 255 ? SaRaw : M8(SaRaw, o);
            ra = Da + tt - M8(Da, tt);
            break;
        }
        case 23:
            for (int c = 0; c < 3; ++c)
                rc[c] = d[c] + sc[c] - ((2 * std::min(Da * sc[c], d[c] * Sa) + 255) >> 8);
            ra = uni;
            break;
        case 24:
            for (int c = 0; c < 3; ++c)
                rc[c] = (255 * sc[c] + 255 * d[c] - 2 * sc[c] * d[c] + 255) >> 8;
            ra = uni;
            break;
        case 25: {
            const long h = Da / 2;
            for (int c = 0; c < 3; ++c) {
                // The gain is 255 when the source equals Sa / 2. Then d = 200 with Da = 255 gives
                // 127 + (73 * 255) / 256 = 127 + 72 = 199, so even the neutral source can lose one
                // step.
                const long g = 2 * sc[c] - 2 * (Sa / 2) + 255;
                const long prod = (d[c] - h) * g;
                // Rounds toward minus infinity, as an arithmetic shift would. Plain division
                // truncates toward zero: -1 / 256 is 0, while this gives -1.
                const long shifted = prod >= 0 ? prod / 256 : -((-prod + 255) / 256);
                rc[c] = Clamp(h + shifted, 0, Da);
            }
            ra = Da;
            break;
        }
        case 26:
            // Source colour plays no part here; only source alpha decides how much of the inverted
            // target shows. Mode 27 weights the inverted target by source colour instead.
            for (int c = 0; c < 3; ++c)
                rc[c] = M8(Sa, Da - d[c]) + M8(d[c], 255 - Sa);
            ra = uni;
            break;
        case 27:
            for (int c = 0; c < 3; ++c)
                rc[c] = M8(Da - d[c], sc[c]) + M8(d[c], 255 - Sa);
            ra = uni;
            break;
        case 28:
            for (int c = 0; c < 3; ++c)
                rc[c] = Clamp(d[c] + sc[c] - 128, 0, 255);
            ra = uni;
            break;
        case 29:
            // Uses the unscaled source alpha and no opacity. The colour is clamped first and then
            // multiplied by the new alpha, so the division at the end has a weighted value to
            // undo.
            ra = M8(Da, SaRaw);
            for (int c = 0; c < 3; ++c)
                rc[c] = M8(ra, Clamp(d[c] - sc[c] + 128, 0, 255));
            break;
        case 30:
        case 31:
            for (int c = 0; c < 3; ++c)
                rc[c] =
                    mode == 30 ? std::min(255L, sc[c] + d[c]) : std::max(0L, sc[c] + d[c] - 255);
            // Same union as uni on paper, but rounded differently: Da = Sa = 1 gives 1 + M8(254,
            // 1) = 2 here, while uni gives 1 + 1 - 1 = 1.
            ra = Sa + M8(255 - Sa, Da);
            break;
        case 32:
            for (int c = 0; c < 3; ++c)
                rc[c] = std::min(255L, 256 * d[c] / (sc[c] + 1));
            ra = Sa + M8(255 - Sa, Da);
            break;
        }
    }
    for (int c = 0; c < 3; ++c) {
        // Only the low eight bits are kept, as in a byte store, so an out-of-range value wraps
        // (256 becomes 0) instead of saturating.
        long v = rc[c] & 0xFF;
        const long a = ra & 0xFF;
        // Groups 0 and 1 store colour divided by alpha. Rounding up can leave v above a, so that
        // case is pinned to 255, and alpha 0 skips the division. Group 2 writes the colour as
        // computed.
        if (group != 2 && a != 0)
            v = v > a ? 255 : v * 255 / a;
        out[c] = uint8_t(v);
    }
    out[3] = uint8_t(ra & 0xFF);
}

// Owns the pixels of a tightly packed image with four bytes each. The view is rebuilt on each
// call, so a copied Buffer points at its own bytes and not at those of the original.
struct Buffer {
    int w, h;
    bool bottomUp;
    std::vector<uint8_t> bytes;
    ImageView View() {
        const int32_t pitch = w * 4;
        if (!bottomUp)
            return {bytes.data(), w, h, pitch};
        // For a bottom-up image, row 0 is the last row in memory and the stride is negative. At()
        // goes through the view, so x and y mean the same thing in both layouts.
        return {bytes.data() + size_t(h - 1) * pitch, w, h, -pitch};
    }
    uint8_t* At(int x, int y) {
        const ImageView v = View();
        return v.data + int64_t(y) * v.stride + x * 4;
    }
};

uint8_t RandomByte(std::mt19937& rng) {
    // About a quarter of the draws come from this list, so zero, full and midpoint branches are
    // hit far more often than uniform bytes would manage.
    static const uint8_t corners[] = {0, 1, 2, 127, 128, 254, 255};
    return rng() % 4 == 0 ? corners[rng() % 7] : uint8_t(rng());
}

Buffer RandomBuffer(std::mt19937& rng, int w, int h, bool opaque) {
    Buffer b{w, h, rng() % 2 == 0, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (size_t i = 0; i < b.bytes.size(); ++i)
        b.bytes[i] = (opaque && i % 4 == 3) ? 255 : RandomByte(rng);
    return b;
}

// Every mode and group against the model over random pixels, opacities, sizes, offsets and stride
// directions.
TEST(InPlaceReference, ScalarMembersEqualTheModel) {
    ScopedCpuFeatureOverride scalar(0);
    // The fixed seed makes a failure repeatable. Adding or removing a draw shifts all later cases.
    std::mt19937 rng(12345);
    const int opacities[] = {0, 1, 128, 254, 255};
    for (int mode = 0; mode < 33; ++mode) {
        for (int group = 0; group < 3; ++group) {
            for (int round = 0; round < 30; ++round) {
                // The first five rounds walk the listed opacities and the rest are random. Group 2
                // is then forced to 255, since the model and the call below treat it as full
                // opacity only.
                int o = round < 5 ? opacities[round] : int(rng() % 256);
                if (group == 2)
                    o = 255;
                const int tw = 1 + rng() % 17, th = 1 + rng() % 3, sw = 1 + rng() % 17,
                          sh = 1 + rng() % 3;
                Buffer t = RandomBuffer(rng, tw, th, group != 0);
                Buffer s = RandomBuffer(rng, sw, sh, group == 2);
                // dx runs from -sw - 2 to tw + 1, so some sources miss the target entirely. With
                // tw = 5 and sw = 3 the range is -5 to 6, and only -2 to 4 overlaps.
                const int dx = int(rng() % (tw + sw + 4)) - sw - 2,
                          dy = int(rng() % (th + sh + 2)) - sh - 1;
                Buffer expected = t;
                for (int y = 0; y < th; ++y)
                    for (int x = 0; x < tw; ++x) {
                        const int sx = x - dx, sy = y - dy;
                        if (sx < 0 || sy < 0 || sx >= sw || sy >= sh)
                            continue;
                        if (mode == 2 && group == 2)
                            continue;
                        RefPixel(mode, group, t.At(x, y), s.At(sx, sy), o, expected.At(x, y));
                    }
                // The source flag selects group 2 only at full opacity. With a lower o, group 1
                // sets it at random and still expects the group 1 result, with the source alpha
                // bytes taken into account.
                const int T = group != 0, S = group == 2 || (group == 1 && rng() % 2 && o != 255);
                BlendInPlace(T, S, mode, 0, 0, 0, o, t.View(), s.View(), dx, dy);
                ASSERT_EQ(t.bytes, expected.bytes)
                    << "mode " << mode << " group " << group << " o " << o << " at " << dx << ","
                    << dy << " sizes " << tw << "x" << th << " " << sw << "x" << sh;
            }
        }
    }
}

// Mask mode: every one of the twenty handler entries against a per-pixel model; only target alpha
// changes.
TEST(InPlaceReference, MaskHandlersEqualTheModel) {
    ScopedCpuFeatureOverride scalar(0);
    std::mt19937 rng(4242);
    for (int index = 0; index < 20; ++index) {
        // The index packs three choices: index / 4 picks the channel (weighted sum, R, G, B, A),
        // bit 1 asks for alpha weighting and bit 0 inverts. Entry 6 is R, weighted, not inverted.
        // For channel A bit 1 has no effect, so 16 and 18 expect the same result.
        const int sub = index / 4;
        const bool alpha = (index & 2) && sub != 4, invert = index & 1;
        for (int round = 0; round < 10; ++round) {
            const int o = round < 3 ? (round == 0 ? 0 : (round == 1 ? 255 : 1)) : int(rng() % 256);
            const int tw = 1 + rng() % 9, th = 1 + rng() % 3, sw = 1 + rng() % 9,
                      sh = 1 + rng() % 3;
            Buffer t = RandomBuffer(rng, tw, th, false), s = RandomBuffer(rng, sw, sh, false);
            const int dx = int(rng() % (tw + sw)) - sw, dy = int(rng() % (th + sh)) - sh;
            Buffer expected = t;
            const Buffer sourceBefore = s;
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x) {
                    const int sx = x - dx, sy = y - dy;
                    if (sx < 0 || sy < 0 || sx >= sw || sy >= sh)
                        continue;
                    const uint8_t* p = s.At(sx, sy);
                    const long B = p[0], G = p[1], R = p[2], A = p[3];
                    const long X = sub == 1 ? R : (sub == 2 ? G : (sub == 3 ? B : A));
                    long mval;
                    if (sub == 4)
                        mval = A;
                    else if (sub == 0)
                        mval = alpha ? (19 * M8(B, A) + 183 * M8(G, A) + 54 * M8(R, A) +
                                        256 * (255 - A)) /
                                           256
                                     : (19 * B + 183 * G + 54 * R) / 256;
                    else
                        mval = alpha ? M8(X, A) + 255 - A : X;
                    // K is how much alpha to remove. For mval = 100, o = 128 and target alpha 200,
                    // not inverted: K = 155, M8(155, 128) = 78, the factor is 177 and the new
                    // alpha is 139. With o = 0 the factor is 255 and alpha stays.
                    const long K = invert ? mval : 255 - mval;
                    uint8_t* ta = expected.At(x, y) + 3;
                    *ta = uint8_t(M8(255 - M8(K, o), *ta));
                }
            const ImageView tv = t.View(), sv = s.View();
            kMaskHandlers[index](o, tv, sv, dx, dy);
            ASSERT_EQ(t.bytes, expected.bytes) << "entry " << index << " o " << o;
            // The source must come through unchanged as well.
            ASSERT_EQ(s.bytes, sourceBefore.bytes);
        }
    }
}

// Groups B and C give group A's bytes on images whose alpha bytes are all 255.
TEST(InPlaceReference, GroupsAgreeOnOpaqueImages) {
    ScopedCpuFeatureOverride scalar(0);
    std::mt19937 rng(777);
    for (int mode = 0; mode < 33; ++mode) {
        // This mode is left out of the comparison.
        if (mode == kBlendDst)
            continue;
        // With alpha 255 the weighting (x * 255 + 255) / 256 returns x, which is why the three
        // groups can be expected to match byte for byte.
        Buffer t = RandomBuffer(rng, 9, 2, true), s = RandomBuffer(rng, 9, 2, true);
        // Blending overwrites its target, so each group needs its own copy of the same start
        // image.
        Buffer a = t, b = t, c = t;
        BlendInPlace(0, 0, mode, 0, 0, 0, 255, a.View(), s.View(), 0, 0);
        BlendInPlace(1, 0, mode, 0, 0, 0, 255, b.View(), s.View(), 0, 0);
        BlendInPlace(1, 1, mode, 0, 0, 0, 255, c.View(), s.View(), 0, 0);
        // EXPECT rather than ASSERT lets the loop go on, so one run reports each mode that
        // differs.
        EXPECT_EQ(a.bytes, b.bytes) << mode;
        EXPECT_EQ(a.bytes, c.bytes) << mode;
    }
}

} // namespace
} // namespace qc::pixel
