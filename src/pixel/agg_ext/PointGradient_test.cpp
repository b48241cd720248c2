/*
 * Checks the gradient against colours worked out by hand and checks the row path against the
 * per-pixel one. Most comparisons go through Row, which calls generate and so takes whichever path
 * the span's length and position select, while direct GeneratePixels calls supply the reference.
 * Where the two paths are compared, a difference of 1 per channel is allowed, since they add up x
 * fractions from different starting points.
 */
#include "pixel/agg_ext/PointGradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qc::pixel::agg_ext {
namespace {

// Repacks the colours in the order GeneratePixels uses, so both results compare as plain integers.
std::vector<uint32_t> Row(span_point_gradient& gen, int x, int y, unsigned len) {
    std::vector<agg::rgba8> span(len);
    gen.generate(span.data(), x, y, len);
    std::vector<uint32_t> out;
    for (const auto& c : span) {
        out.push_back(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 |
                      uint32_t(c.a) << 24);
    }
    return out;
}

int Channel(uint32_t v, int k) {
    return int((v >> (8 * k)) & 0xFF);
}

TEST(PointGradient, SingleLightColoursEveryPixelInEveryMode) {
    const std::vector<gradient_point> lights{{0.3f, 0.6f, 0.2f, 0.4f, 1.0f, 0.6f, 2.0f}};
    // With a single light its weight cancels out of the mean, leaving the colour times 255: 0.2
    // gives 51, 0.4 gives 102 and 0.6 gives 153.
    const uint32_t want = 51u | 102u << 8 | 255u << 16 | 153u << 24;
    PointGradientWorkspace ws(100);
    for (int mode = 0; mode <= 3; ++mode) {
        span_point_gradient gen(mode, &lights, ws.data(), 100, 80);
        // Row 48 of 80 is the light's own y fraction, 0.6, so distances there get down to about 0.
        for (int y : {0, 48, 79}) {
            // Ten pixels overhang on each side, so one span runs through the left, middle and
            // right parts of GenerateRow.
            for (uint32_t v : Row(gen, -10, y, 120)) {
                ASSERT_EQ(v, want) << mode << " " << y;
            }
        }
    }
}

TEST(PointGradient, MeansOfEqualLights) {
    // Two lights a quarter of the image either side of the middle.
    std::vector<gradient_point> lights{{0.25f, 0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
                                       {0.75f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}};
    PointGradientWorkspace ws(64);
    span_point_gradient soft(kPointSoftLight, &lights, ws.data(), 64, 64);
    // Pixel 32 of 64 sits at x = 0.5, a quarter of the image from either light, so both weigh the
    // same.
    const auto row = Row(soft, 0, 32, 64);
    EXPECT_EQ(Channel(row[32], 0), 128); // 127.5 + 0.5 truncated
    EXPECT_EQ(Channel(row[32], 2), 128);

    // Mix light with weights 1 is vivid light.
    span_point_gradient vivid(kPointVividLight, &lights, ws.data(), 64, 64);
    span_point_gradient mix(kPointMixLight, &lights, ws.data(), 64, 64);
    for (int y = 0; y < 64; y += 9) {
        EXPECT_EQ(Row(vivid, -5, y, 70), Row(mix, -5, y, 70)) << y;
    }

    // Hard light with weights 0 (and every weight 0 in the other modes) is the plain mean.
    lights[0].weight = lights[1].weight = 0.0f;
    // Hard mode gets there directly, as dist^0 is 1. The other modes get a weight sum of 0 and
    // depend on the fallback to equal weights.
    for (int mode = 0; mode <= 3; ++mode) {
        span_point_gradient gen(mode, &lights, ws.data(), 64, 64);
        for (uint32_t v : Row(gen, 0, 10, 64)) {
            ASSERT_EQ(v, 128u | 0u << 8 | 128u << 16 | 255u << 24) << mode;
        }
    }
}

TEST(PointGradient, NegativeWeightsNeverWrapChannels) {
    const std::vector<gradient_point> lights{{0.1f, 0.1f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
                                             {0.9f, 0.9f, 0.0f, 0.0f, 0.0f, 1.0f, -3.0f}};
    PointGradientWorkspace ws(80);
    // Along row 70 the light of weight −3 outweighs the other at every pixel, so the sum is
    // negative. Red, carried only by the positive light, then comes out below 0 and must be
    // clamped.
    span_point_gradient gen(kPointSoftLight, &lights, ws.data(), 80, 80);
    std::vector<uint32_t> pixels(80);
    gen.GeneratePixels(pixels.data(), 0, 70, 80);
    const auto vector = Row(gen, 0, 70, 80);
    for (size_t i = 0; i < 80; ++i) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(Channel(vector[i], k), Channel(pixels[i], k), 1) << i;
        }
    }
}

TEST(PointGradient, PixelOnALight) {
    const std::vector<gradient_point> lights{{0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
                                             {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f}};
    // 40 × 40: the floor is 1/40; pixel (20, 20) lies on the first light.
    const float dist = std::sqrt(0.5f * 0.5f + 0.5f * 0.5f);
    const float q1 = 40.0f;
    const float q2 = 1.0f / dist;
    span_point_gradient soft(kPointSoftLight, &lights, nullptr, 40, 40);
    uint32_t v = 0;
    soft.GeneratePixels(&v, 20, 20, 1);
    // 40 / 41.41 of 255 is about 246.3, so the expected red is 246.
    EXPECT_EQ(Channel(v, 0), int(q1 / (q1 + q2) * 255.0f + 0.5f));
    span_point_gradient hard(kPointHardLight, &lights, nullptr, 40, 40);
    hard.GeneratePixels(&v, 20, 20, 1);
    // Hard mode counts the light under the pixel as 1, not 40, which gives 1 / 2.41 of 255, or
    // 106.
    EXPECT_EQ(Channel(v, 0), int(1.0f / (1.0f + 1.0f / dist) * 255.0f + 0.5f));
}

TEST(PointGradient, SpansSplitBetweenPixelAndVectorPaths) {
    const std::vector<gradient_point> lights{{0.2f, 0.3f, 1.0f, 0.0f, 0.0f, 1.0f, 1.5f},
                                             {0.7f, 0.8f, 0.0f, 1.0f, 0.5f, 0.5f, 1.0f},
                                             {0.5f, 0.1f, 0.0f, 0.0f, 1.0f, 1.0f, 0.7f}};
    EXPECT_EQ(PointGradientWorkspace(31).data(), nullptr);
    PointGradientWorkspace ws(100);
    ASSERT_NE(ws.data(), nullptr);
    for (int mode = 0; mode <= 3; ++mode) {
        span_point_gradient gen(mode, &lights, ws.data(), 100, 60);
        // Starts 10 pixels left of the image and leaves 40 inside, enough for the row path.
        const auto row = Row(gen, -10, 25, 50);
        std::vector<uint32_t> pixels(50);
        gen.GeneratePixels(pixels.data(), -10, 25, 50);
        // The overhang runs through the same routine from the same start, hence exact equality.
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(row[size_t(i)], pixels[size_t(i)]) << mode << " " << i;
        }
        for (int i = 10; i < 50; ++i) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(Channel(row[size_t(i)], k), Channel(pixels[size_t(i)], k), 1);
            }
        }
    }
    // The vector path writes the span's y fraction into the workspace; the per-pixel one not.
    span_point_gradient gen(kPointSoftLight, &lights, ws.data(), 100, 50);
    // The y row follows the x table of 100 floats. The marker −1 survives a span of 31 pixels and
    // is replaced by 0.5 at 32.
    float* yArea = ws.data() + 100;
    yArea[0] = -1.0f;
    Row(gen, 10, 25, 31);
    EXPECT_EQ(yArea[0], -1.0f);
    Row(gen, 10, 25, 32);
    EXPECT_EQ(yArea[0], 25.0f / 50.0f);
}

} // namespace
} // namespace qc::pixel::agg_ext
