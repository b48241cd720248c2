#pragma once
// The Q15 row builder of the compositor loops: fills one row buffer with the source pixels that
// land on one target row, copied (integral positions) or interpolated bilinearly (fractional
// positions), the partly covered edge pixels carrying their covered share in the alpha byte.
// One scalar formula set; the SSE2 and SSSE3 group builders give the same bytes four pixels at a
// time.

#include <cstddef>
#include <cstdint>

#include "pixel/compositor/LayerTypes.h"

namespace qc::pixel::layer {

// Weights and edge bytes of one call, from the Q15 fractions B (x) and F (y) and the 8-bit
// fractions v (x) and u (y); all 0 for an integral axis.
struct RowTaps {
    uint32_t B = 0, nB = 0x8000, F = 0, nF = 0x8000;
    uint32_t Tc = 0x8000, Tl = 0, Tu = 0, Td = 0; // own, left, upper, upper-left
    uint32_t Kc = 0, Kr = 0, Kb = 0, Kd = 0;      // corner bytes
    uint32_t Kf = 256, Kn = 255;                  // first-column bytes of middle rows
    uint32_t u = 0, v = 0;
    // Every tap a multiple of 256: (sum + 0x4000) >> 15 equals (sum / 256 + 64) >> 7, whose
    // weights fit signed bytes (each below 128, their sum at most 128) and whose sums stay below
    // 2^15, so byte-by-byte multiply-adds into 16-bit words give the same bytes.
    bool byteTaps = false;
};
RowTaps ComputeTaps(uint32_t B, uint32_t F, uint32_t v, uint32_t u);

enum class RowRole : uint8_t {
    First,        // first row, no source row above it
    FirstSkipped, // first row, the last skipped source row above it
    Middle,
    Last // bottom fringe of the last visible source row
};

// Which byte scales the alpha of pixel 0 of a middle row whose left edge lies inside the target.
enum class FirstColumnByte : uint8_t {
    Wide,   // Kf for rows of four or more columns, Kn below
    Narrow, // Kn at every width (the scalar loop)
    Keep    // alpha unchanged (coverage mode 2)
};

struct RowShape {
    uint32_t W = 0;         // visible source columns (1 in the sliver case)
    bool clipLeft = false;  // x < 0: pixel 0 mixes in the column left of the first visible one
    bool rightPixel = true; // build the right-edge pixel W (fractional x)
    bool sliver = false;    // only the right-edge pixel (index 1) is built
    // Middle rows for operators that read only the first and the last pixel handed: pixel 0,
    // pixel `lastHanded` and the right-edge pixel are built, the others left as they are.
    bool endsOnly = false;
    uint32_t lastHanded = 0;
    // Below full opacity the operators weigh every pixel by its coverage byte, which then holds
    // a partly covered pixel's whole share: the pixels of the straddling columns and rows keep
    // the alpha of the source (255 for opaque sources) instead of carrying the share a second
    // time.
    bool shareInWeights = false;
};

// Builds `groups` groups of four four-tap pixels (with the 0x4000 term, all four bytes) from
// pixel 0. cur[-1] and up[-1] are pixel 0's left neighbours unless dupFirst, where pixel 0 is its
// own left neighbour (its result is then overwritten by the caller).
using GroupBuilder = void (*)(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                              bool dupFirst, const RowTaps& taps);
void BuildGroupsScalar(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                       bool dupFirst, const RowTaps& taps);
void BuildGroupsSse2(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                     bool dupFirst, const RowTaps& taps);
void BuildGroupsSsse3(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                      bool dupFirst, const RowTaps& taps);
// Eight pixels per step; every fractional loop on processors with AVX2.
void BuildGroupsAvx2(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                     bool dupFirst, const RowTaps& taps);
// Halfway on one axis and integral on the other (two taps of 0x4000): the rounded mean of two
// bytes, (a + b + 1) >> 1, a byte average (SSE2). False, nothing built, for other taps.
bool BuildHalfwayGroups(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                        bool dupFirst, const RowTaps& taps);
// One axis integral (two taps adding up to 2^15, the other two 0): the other pixel's tap w (of
// the left pixel, or of the upper one) and where the other pixel lies; false for other taps.
// Then (c (2^15 - w) + o w + 0x4000) >> 15 = c + ((o - c) w + 0x4000) >> 15, one rounded high
// product of 16-bit words.
struct TwoTaps {
    int16_t w = 0;
    bool left = false; // the left pixel (x fractional), else the upper one
};
bool TwoTapsOf(const RowTaps& taps, TwoTaps& out);
GroupBuilder GroupBuilderFor(LoopKind kind);

// Calls group(i) at the byte offset i of each of `groups` groups of four pixels, two groups a
// step (one index for the rows read and written, half the loop's own instructions).
template <class Group>
[[gnu::always_inline]] inline void ForGroupsTwoAStep(uint32_t groups, Group&& group) {
    size_t i = 0;
    const size_t end = 16 * size_t(groups);
    for (; i + 32 <= end; i += 32) {
        group(i);
        group(i + 16);
    }
    if (i != end)
        group(i);
}

// Rows of sources with alpha: four bytes interpolated alike, with the 0x4000 term. `groups` null
// builds every pixel one by one (the same bytes).
void BuildAlphaRow(const RowShape& shape, const RowTaps& taps, RowRole role, const uint8_t* cur,
                   const uint8_t* up, uint8_t* buf, FirstColumnByte firstByte, GroupBuilder groups);

// Rows of opaque sources: pixels built one by one interpolate colour only, truncating, their
// alpha being the coverage byte itself (255 inside); grouped middle-row pixels are built like
// those of sources with alpha.
void BuildOpaqueRow(const RowShape& shape, const RowTaps& taps, RowRole role, const uint8_t* cur,
                    const uint8_t* up, uint8_t* buf, GroupBuilder groups);

// Integer kind: copies of the visible source row.
void CopyRow(const uint8_t* src, uint8_t* buf, uint32_t W);
// Opaque sources: pixels copied one by one get alpha 255; 16-byte moves keep the source bytes.
void CopyOpaqueRow(const uint8_t* src, uint8_t* buf, uint32_t W, bool grouped);

} // namespace qc::pixel::layer
