// Ramp indices and fill colours against numpy models written from the gradient rules.
#include <agg_span_interpolator_linear.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "TestEnvironment.h"
#include "pixel/agg_ext/GradientFill.h"
#include "pixel/agg_ext/GradientStops.h"
#include "pixel/image/BufferedImage.h"

namespace qc::pixel::agg_ext {
namespace {

using qc::test::RunCommand;
using qc::test::SourceDir;
using qc::test::TestRoot;
using Interpolator = agg::span_interpolator_linear<agg::trans_affine, 8>;

// Checks the span generator and the complete gradient fill against two Python models. The first
// test recovers the exact ramp index of each pixel at the plain level and demands equality; the
// second fills rectangles at all three processor levels and allows a small colour error. Cases
// travel to the scripts as text lines and come back as one raw array, so cases and pixels have to
// be visited in the order they were written. ReadAll drops trailing bytes that do not fill a whole
// element, and the size checks that follow it guard the indexing.
template <class T> std::vector<T> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

std::string ModelPath(const char* name) {
    return (SourceDir() / "src/pixel/agg_ext/oracle" / name).string();
}

// Continues a line the caller has begun, hence the leading space, and ends it. Seventeen
// significant digits let a double survive the trip through text unchanged.
void WriteMatrix(std::ostream& out, const agg::trans_affine& m) {
    out.precision(17);
    out << ' ' << m.sx << ' ' << m.shy << ' ' << m.shx << ' ' << m.sy << ' ' << m.tx << ' ' << m.ty
        << '\n';
}

struct Case {
    int kind, mode, d1, d2, count;
    agg::trans_affine m;
};

// Recovers indices through the public colour interface: the ramp stores each entry's own number,
// so the colour that comes out tells which entry was picked. Results are appended row by row,
// which lets successive cases share one vector.
template <class F, int Mode>
void Indices(const Case& c, int width, int height, std::vector<int32_t>& out) {
    std::vector<uint32_t> entries(size_t(c.count));
    for (int i = 0; i < c.count; ++i) {
        entries[size_t(i)] = uint32_t(i); // the entry is its own index
    }
    const GradientColorRamp ramp{entries.data(), c.count};
    // The interpolator works on this copy, which has to outlive it; the case itself stays const.
    agg::trans_affine m = c.m;
    Interpolator interpolator(m);
    const F f{};
    span_gradient_sse<Interpolator, F, Mode, kGradientPlain> gen(interpolator, f, ramp, c.d1, c.d2);
    agg::rgba8 colour(0, 0, 0, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Spans of one pixel restart the interpolator at each pixel centre, so no stepping
            // error builds up along a row.
            gen.generate(&colour, x, y, 1);
            // Three bytes are enough, since counts stay near 1500: index 1000 is 0x3E8, read back
            // as 232 + 3 × 256.
            out.push_back(int32_t(colour.r) | int32_t(colour.g) << 8 | int32_t(colour.b) << 16);
        }
    }
}

// Turns the run-time mode into the template argument that the generator needs; values other than 1
// and 2 mean pad.
template <class F> void IndicesOfMode(const Case& c, int w, int h, std::vector<int32_t>& out) {
    switch (c.mode) {
    case 1:
        return Indices<F, 1>(c, w, h, out);
    case 2:
        return Indices<F, 2>(c, w, h, out);
    default:
        return Indices<F, 0>(c, w, h, out);
    }
}

TEST(GradientSpansOracle, PerPixelIndicesMatchTheModel) {
    QC_REQUIRE_TOOL("python3");
    constexpr int kSize = 256;
    std::mt19937 rng(20261218);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Case> cases;
    for (int matrix = 0; matrix < 20; ++matrix) {
        // Puts the gradient origin at a random place inside the image. AGG's *= appends a step, so
        // the rotation and scaling that follow act around that origin.
        agg::trans_affine m = agg::trans_affine_translation(-kSize * unit(rng), -kSize * unit(rng));
        m *= agg::trans_affine_rotation(unit(rng) * 6.283);
        m *= agg::trans_affine_scaling(0.3 + 2.5 * unit(rng), 0.3 + 2.5 * unit(rng));
        // Distances count in 1/16 pixel, so 16 to 3015 is about 1 to 188 pixels; the modes
        // therefore wrap inside many of the images.
        const int d2 = 16 + int(unit(rng) * 3000);
        // Odd matrices get a start distance below 0.6 × d2, which exercises the clamp to entry 0
        // in front of d1 while d1 stays less than d2.
        const int d1 = matrix % 2 == 0 ? 0 : int(unit(rng) * d2 * 0.6);
        const int count = 2 + int(unit(rng) * 1500);
        for (int kind = 0; kind < 6; ++kind) {
            for (int mode = 0; mode < 3; ++mode) {
                cases.push_back({kind, mode, d1, d2, count, m});
            }
        }
    }
    const std::string input = (TestRoot() / "gradient_cases.txt").string();
    const std::string output = (TestRoot() / "gradient_model.bin").string();
    {
        std::ofstream out(input);
        for (const Case& c : cases) {
            out << c.kind << ' ' << c.mode << ' ' << c.d1 << ' ' << c.d2 << ' ' << c.count << ' '
                << kSize << ' ' << kSize;
            WriteMatrix(out, c.m);
        }
    }
    const auto run =
        RunCommand({"/usr/bin/python3", ModelPath("gradient_model.py"), input, output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto model = ReadAll<int32_t>(output);
    ASSERT_EQ(model.size(), cases.size() * kSize * kSize);
    std::vector<int32_t> ours;
    // 20 matrices × 18 kind and mode pairs × 65536 pixels make about 23.6 million indices, so the
    // space is reserved once.
    ours.reserve(model.size());
    for (const Case& c : cases) {
        switch (c.kind) {
        case 1:
            IndicesOfMode<gradient_xy_sse>(c, kSize, kSize, ours);
            break;
        case 2:
            IndicesOfMode<gradient_radial_sse>(c, kSize, kSize, ours);
            break;
        case 3:
            IndicesOfMode<gradient_diamond_sse>(c, kSize, kSize, ours);
            break;
        case 4:
            IndicesOfMode<gradient_conic_sse>(c, kSize, kSize, ours);
            break;
        case 5:
            IndicesOfMode<gradient_sqrt_xy_sse>(c, kSize, kSize, ours);
            break;
        default:
            IndicesOfMode<gradient_x_sse>(c, kSize, kSize, ours);
            break;
        }
    }
    size_t mismatches = 0;
    for (size_t i = 0; i < model.size(); ++i) {
        if (model[i] != ours[i] && mismatches++ < 10) {
            // Dividing by the pixels per case recovers the case; the remainder is y × 256 + x.
            const Case& c = cases[i / (kSize * kSize)];
            ADD_FAILURE() << "kind " << c.kind << " mode " << c.mode << " pixel "
                          << i % (kSize * kSize) << ": model " << model[i] << " ours " << ours[i];
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(GradientSpansOracle, RectangleFillsFollowTheContinuousGradient) {
    QC_REQUIRE_TOOL("python3");
    constexpr int kW = 240;
    constexpr int kH = 140;
    // The rectangle (20, 20) … (220, 120); the gradient starts at its left edge (linear) or its
    // centre (radial) and is 200 or 100 pixels long.
    struct Fill {
        int kind;
        double length;
        agg::trans_affine m;
    };
    const Fill fills[] = {
        {kGradientLinearX, 200.0, agg::trans_affine_translation(-20, -20)},
        {kGradientRadial, 100.0, agg::trans_affine_translation(-120, -70)},
    };
    const std::string input = (TestRoot() / "colour_cases.txt").string();
    const std::string output = (TestRoot() / "colour_model.bin").string();
    {
        std::ofstream out(input);
        for (const Fill& f : fills) {
            int32_t d1 = 0;
            int32_t d2 = 0;
            // The model receives distances computed by this helper, so the comparison tests the
            // colours and not the conversion from length.
            GradientDistances(f.length, 0, d1, d2);
            out << f.kind << ' ' << d1 << ' ' << d2 << ' ' << kW << ' ' << kH;
            WriteMatrix(out, f.m);
        }
    }
    const auto run =
        RunCommand({"/usr/bin/python3", ModelPath("gradient_colour_model.py"), input, output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto model = ReadAll<double>(output);
    ASSERT_EQ(model.size(), size_t(2 * kW * kH));

    // White → black ramp, one entry per step of 8-bit value.
    std::vector<uint32_t> ramp(256, 0);
    const std::vector<GradientStop> stops{{0, 0xFFFFFFFFu, 0}, {10000, 0xFF000000u, 0}};
    // Each call fills one byte of every entry, so four calls complete the ramp. The colour bytes
    // fall from 255 to 0 together and alpha stays 255.
    for (unsigned shift : {0u, 8u, 16u, 24u}) {
        FillGradientChannel(ramp.data(), 256, stops, shift, 0, 0, 0);
    }
    // The level is passed in directly instead of being derived from the feature word, so one run
    // covers all three.
    for (int level = 0; level <= 2; ++level) {
        for (size_t f = 0; f < 2; ++f) {
            for (bool aa : {true, false}) {
                CBufferedImage image;
                ASSERT_NE(image.Create(kW, kH, 32, true), 0);
                // AGG takes the lowest address and a signed stride (bottom-up images too).
                uint8_t* lowest = image.GetBits();
                // With a negative stride GetBits points at the top row, which has the highest
                // address. At a stride of −960 the lowest row starts 139 × 960 bytes before it.
                if (image.Stride() < 0) {
                    lowest += ptrdiff_t(kH - 1) * image.Stride();
                }
                agg::rendering_buffer rbuf(lowest, kW, kH, image.Stride());
                PixfmtBgra32Plain pixfmt(rbuf);
                ShapeRenderer renderer(pixfmt);
                ShapeRasterizer ras;
                // A lambda, because the same path is added to the rasterizer here and also handed
                // to DrawGradientFill.
                const auto outline = [](ShapeRasterizer& r) {
                    r.move_to_d(20, 20);
                    r.line_to_d(220, 20);
                    r.line_to_d(220, 120);
                    r.line_to_d(20, 120);
                    r.close_polygon();
                };
                outline(ras);
                DrawGradientFill(GradientCpuLevel(level), ras, rbuf, renderer, &fills[f].m,
                                 GradientColorRamp{ramp.data(), 256}, fills[f].kind, 0, 0, aa,
                                 false, fills[f].length, outline);
                for (int y = 0; y < kH; ++y) {
                    const uint8_t* row = image.GetBits() + ptrdiff_t(y) * image.Stride();
                    for (int x = 0; x < kW; ++x) {
                        const uint8_t* p = row + x * 4;
                        // Without anti-aliasing a pixel is either fully covered or untouched, also
                        // along the border.
                        if (!aa) {
                            ASSERT_TRUE(p[3] == 0 || p[3] == 255) << x << "," << y;
                        }
                        // Skips the outside and the outermost ring of the rectangle, so partial
                        // coverage at the edges cannot disturb the colour check.
                        if (x < 21 || x > 218 || y < 21 || y > 118) {
                            continue;
                        }
                        // The model array holds one block per fill, then rows, then columns. One
                        // value serves all three channels because the ramp is grey.
                        const double want = model[f * kW * kH + size_t(y) * kW + x];
                        for (int k = 0; k < 3; ++k) {
                            // Neighbouring ramp entries differ by about 1, so 2.0 leaves room for
                            // the levels to differ in rounding: plain truncates the index, SSE2
                            // rounds it.
                            ASSERT_NEAR(p[k], want, 2.0)
                                << "level " << level << " fill " << f << " at " << x << "," << y;
                        }
                        ASSERT_EQ(p[3], 255);
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace qc::pixel::agg_ext
