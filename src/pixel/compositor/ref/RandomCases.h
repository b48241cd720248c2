#pragma once
// Random cases the compositor's tests check against the reference models: rows for the row
// operators, and placements of a layer on a target for whole compositions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pixel/compositor/LayerTypes.h"

namespace qc::pixel::ref {

// Rows: an operator and its reference form draw the same rows of every length 0..17 and one long
// row, several trials a length, with the pixels drawn partly from the corner bytes (0, 1, 2, 127,
// 128, 254, 255) and the weights 0, 1, 254 and 255 forced into a share of the trials. The bytes
// after the row must stay as they were.

// The reference form of an operator: the row of n pixels at `target` drawn from `source` with
// the first, last and inner weights.
using ReferenceRow = std::function<void(uint8_t* target, const uint8_t* source, uint32_t n,
                                        uint32_t first, uint32_t last, uint32_t inner)>;

struct RandomRows {
    uint32_t longRow = 1920; // the length after 0..17
    int trials = 10;         // rows a length
};

// The operator under test: the row operator and the pixel classes of its variant (an opaque
// target holds alpha 255 in every pixel, an opaque source in every second trial).
struct RowUnderTest {
    std::string what;
    RowOp op = nullptr;
    bool opaqueTarget = false;
    bool opaqueSource = false;
};

// A fatal failure at the first row that differs (callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop there).
inline void ExpectRowsMatchReference(const RowUnderTest& row, const ReferenceRow& reference,
                                     const RandomRows& rows, std::mt19937& rng) {
    static const uint8_t corners[] = {0, 1, 2, 127, 128, 254, 255};
    static const uint8_t weights[] = {0, 1, 254, 255};
    auto pick = [&](bool corner) { return corner ? corners[rng() % 7] : uint8_t(rng()); };
    std::vector<uint32_t> lengths;
    for (uint32_t n = 0; n <= 17; ++n)
        lengths.push_back(n);
    lengths.push_back(rows.longRow);
    for (uint32_t n : lengths) {
        for (int trial = 0; trial < rows.trials; ++trial) {
            const uint32_t count = std::max(n, 1u);
            std::vector<uint8_t> src(size_t(count) * 4 + 16), dst(size_t(count) * 4 + 16);
            const bool corner = trial % 3 == 0;
            for (uint32_t i = 0; i < count; ++i) {
                for (int c = 0; c < 4; ++c) {
                    src[4 * i + c] = pick(corner);
                    dst[4 * i + c] = pick(corner);
                }
                if (row.opaqueTarget)
                    dst[4 * i + 3] = 255;
                if (row.opaqueSource && trial % 2 == 0)
                    src[4 * i + 3] = 255;
            }
            uint32_t w[3];
            for (auto& v : w)
                v = trial % 4 == 1 ? weights[rng() % 4] : uint8_t(rng());
            auto expected = dst;
            reference(expected.data(), src.data(), n, w[0], w[1], w[2]);
            const TargetView view{dst.data(), uint32_t(dst.size() / 4), 1, int32_t(dst.size())};
            row.op(view, 0, 0, n, src.data(), RowWeights{w[0], w[1], w[2], w[2]});
            ASSERT_EQ(dst, expected) << row.what << " n " << n << " trial " << trial;
        }
    }
}

// A placement: a target of 1..24 x 1..maxTargetHeight pixels and a layer of 1..14 x
// 1..maxLayerHeight, at a position from just off the target's left or top to just off its right
// or bottom, its fraction whole, near-whole (within the integral threshold either way), a quarter,
// a half, three quarters, 0.3, 1/2048 or 0.9999; an opacity with 0, 1, 128, 200, 254 and 255
// forced into a share of the cases; the two opaque flags; random bytes (alpha 255 in an opaque
// image).
struct RandomPlacement {
    int32_t targetWidth = 0, targetHeight = 0, layerWidth = 0, layerHeight = 0;
    double x = 0, y = 0;
    uint32_t opacity = 0;
    bool targetOpaque = false, layerOpaque = false;
    std::vector<uint8_t> target, layer; // B, G, R, A rows without padding

    // " target WxH[ opaque] layer WxH[ opaque] at x,y opacity o", for failure messages.
    std::string Describe() const {
        std::ostringstream out;
        out << " target " << targetWidth << "x" << targetHeight << (targetOpaque ? " opaque" : "")
            << " layer " << layerWidth << "x" << layerHeight << (layerOpaque ? " opaque" : "")
            << " at " << x << "," << y << " opacity " << opacity;
        return out.str();
    }
};

inline RandomPlacement MakeRandomPlacement(std::mt19937& rng, int32_t maxTargetHeight,
                                           int32_t maxLayerHeight) {
    static const double fractions[] = {0.0,  0.0002, -0.0003,    0.25,  0.5,
                                       0.75, 0.3,    1.0 / 2048, 0.9999};
    RandomPlacement p;
    const int32_t tw = 1 + int32_t(rng() % 24), th = 1 + int32_t(rng() % uint32_t(maxTargetHeight));
    const int32_t lw = 1 + int32_t(rng() % 14), lh = 1 + int32_t(rng() % uint32_t(maxLayerHeight));
    p.targetWidth = tw, p.targetHeight = th, p.layerWidth = lw, p.layerHeight = lh;
    p.x = double(int32_t(rng() % uint32_t(tw + lw + 2)) - lw - 1) + fractions[rng() % 9];
    p.y = double(int32_t(rng() % uint32_t(th + lh + 2)) - lh - 1) + fractions[rng() % 9];
    const uint32_t opacities[] = {0, 1, 128, 200, 254, 255, 255, uint32_t(rng() % 256)};
    p.opacity = opacities[rng() % 8];
    p.targetOpaque = rng() & 1;
    p.layerOpaque = rng() & 1;
    p.target.resize(size_t(tw) * size_t(th) * 4);
    p.layer.resize(size_t(lw) * size_t(lh) * 4);
    for (auto& b : p.target)
        b = uint8_t(rng());
    for (auto& b : p.layer)
        b = uint8_t(rng());
    for (size_t i = 3; i < p.target.size() && p.targetOpaque; i += 4)
        p.target[i] = 255;
    for (size_t i = 3; i < p.layer.size() && p.layerOpaque; i += 4)
        p.layer[i] = 255;
    return p;
}

} // namespace qc::pixel::ref
