/*
 * Checks the gradient fill against independent calculations and against itself. The blend is
 * compared with a formula written out here, and the pre-fill with ramp indices worked out per
 * pixel. Whole pictures drawn through Draw are compared byte for byte to show that stripes, a
 * missing filler and unknown types or modes change nothing they should not. Tests that call Draw
 * first create a ThreadsSetting, which supplies the parameter the fill looks up.
 */
#include "pixel/agg_ext/GradientFill.h"
#include "pixel/agg_ext/GradientStops.h"

#include <agg_ellipse.h>
#include <agg_span_interpolator_linear.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/appparams/AppParameters.h"
#include "pixel/core/StripeExecutor.h"

namespace qc::pixel::agg_ext {
namespace {

// The setting the fills read.
class ThreadsSetting {
public:
    // The table entry points at this field, so a test can change it between two drawings without
    // registering the table again.
    std::int32_t Threads = 1;
    ThreadsSetting() {
        m_Table[0] = {qc::base::kAppParamBool, "ThreadsForObjects", &Threads};
        qc::base::SetAppParameterTable(m_Table);
    }
    // The registered table is a member of this object, so it has to be withdrawn before the
    // object's memory goes away.
    ~ThreadsSetting() { qc::base::SetAppParameterTable(nullptr); }

private:
    qc::base::AppParameterEntry m_Table[2] = {};
};

// Straight-alpha source-over as AGG's plain blender does it, from the formula.
std::array<int, 4> Reference(std::array<int, 4> bgra, agg::rgba8 c, unsigned cover) {
    // Partial coverage scales alpha by (cover + 1) / 256: alpha 200 at cover 127 gives 200 * 128
    // >> 8 = 100. Full coverage keeps alpha exact.
    const int alpha = cover == 255 ? c.a : int((unsigned(c.a) * (cover + 1)) >> 8);
    if (c.a == 0 || alpha == 0) {
        return bgra;
    }
    // Needed for an exact copy: through the formula below, an opaque 255 over an opaque 0 would
    // come out as 254.
    if (cover == 255 && c.a == 255) {
        return {c.b, c.g, c.r, 255};
    }
    const long da = bgra[3];
    // The resulting alpha times 256. It cannot be zero as a divisor, since alpha 0 has already
    // returned. With alpha 100 over alpha 100 it is 51200 - 10000 = 41200, so the stored alpha is
    // 160, and colour 200 over 100 gives 6680000 / 41200 = 162.
    const long na = ((alpha + da) << 8) - alpha * da;
    const int src[3] = {c.b, c.g, c.r};
    std::array<int, 4> out{};
    for (int k = 0; k < 3; ++k) {
        const long pre = bgra[k] * da;
        out[k] = int((((long(src[k]) << 8) - pre) * alpha + (pre << 8)) / na) & 0xFF;
    }
    out[3] = int(na >> 8);
    return out;
}

TEST(GradientFill, BlendFollowsTheStraightAlphaFormula) {
    std::mt19937 rng(7);
    const int special[] = {0, 1, 127, 128, 254, 255};
    for (int i = 0; i < 20000; ++i) {
        // Every third round takes all its values from the edge list. Purely random bytes would
        // pair cover 255 with alpha 255 only about once in 65536 rounds, so the copy shortcut
        // would hardly be tested. The fixed seed makes a failing round repeatable.
        const auto pick = [&] { return i % 3 == 0 ? special[rng() % 6] : int(rng() % 256); };
        std::array<int, 4> dst{pick(), pick(), pick(), pick()};
        agg::rgba8 c;
        c.r = agg::int8u(pick());
        c.g = agg::int8u(pick());
        c.b = agg::int8u(pick());
        c.a = agg::int8u(pick());
        const unsigned cover = unsigned(pick());
        agg::int8u p[4] = {agg::int8u(dst[0]), agg::int8u(dst[1]), agg::int8u(dst[2]),
                           agg::int8u(dst[3])};
        CopyOrBlendPlain(p, c, cover);
        const auto want = Reference(dst, c, cover);
        ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), want) << i;
    }
}

// The member order matters: rbuf points into pixels, pixfmt is built on rbuf and renderer on
// pixfmt, and members are initialised in the order of declaration. A copied Target would still
// draw into the buffer of the original.
struct Target {
    int width;
    int height;
    std::vector<agg::int8u> pixels;
    agg::rendering_buffer rbuf;
    PixfmtBgra32Plain pixfmt;
    ShapeRenderer renderer;

    Target(int w, int h, agg::int8u fill = 0)
        : width(w), height(h), pixels(size_t(w) * h * 4, fill), rbuf(pixels.data(), w, h, w * 4),
          pixfmt(rbuf), renderer(pixfmt) {}
};

std::vector<uint32_t> GreyRamp(int count) {
    std::vector<uint32_t> ramp(size_t(count), 0);
    const std::vector<GradientStop> stops{{0, 0xFFFFFFFFu, 0}, {10000, 0xFF000000u, 0}};
    // One call fills one byte of the entries, so alpha needs its own pass at shift 24. Both stops
    // have equal red, green and blue and alpha 255, which makes the ramp an opaque grey.
    for (unsigned shift : {0u, 8u, 16u, 24u}) {
        FillGradientChannel(ramp.data(), count, stops, shift, 0, 0, 0);
    }
    return ramp;
}

PathRasterFiller EllipseFiller() {
    return [](ShapeRasterizer& ras) {
        // Spans about 15.1 to 105.5 across and 10.6 to 70.8 down, inside the 128 by 96 target,
        // with fractional edges that produce partial coverage. It is built anew on each call, so
        // stripes can run the filler side by side.
        agg::ellipse e(60.3, 40.7, 45.2, 30.1, 100);
        ras.add_path(e);
    };
}

std::vector<agg::int8u> Draw(GradientCpuLevel level, int type, int mode, bool aa, bool preFill,
                             bool withFiller, agg::int8u background = 0) {
    Target t(128, 96, background);
    const auto ramp = GreyRamp(300);
    ShapeRasterizer ras;
    // Filled even when a filler is passed, because a stripe of full height draws from this
    // rasterizer.
    EllipseFiller()(ras);
    agg::trans_affine m = agg::trans_affine_translation(-20, -15);
    m *= agg::trans_affine_rotation(0.3);
    DrawGradientFill(level, ras, t.rbuf, t.renderer, &m, GradientColorRamp{ramp.data(), 300}, type,
                     mode, 10, aa, preFill, 70.0,
                     withFiller ? EllipseFiller() : PathRasterFiller{});
    return t.pixels;
}

TEST(GradientFill, PreFillWritesTheGradientWithAlphaZeroEverywhere) {
    ThreadsSetting setting;
    for (bool aa : {true, false}) {
        // The background 0x5A is also the starting alpha, so an alpha of 0 proves that the pixel
        // was written.
        const auto pixels =
            Draw(kGradientPlain, kGradientLinearX, kGradientPad, aa, true, true, 0x5A);
        // Pixel (x, y): gradient space through the inverse of the drawing's matrix.
        agg::trans_affine m = agg::trans_affine_translation(-20, -15);
        m *= agg::trans_affine_rotation(0.3);
        const auto ramp = GreyRamp(300);
        int32_t d1 = 0;
        int32_t d2 = 0;
        GradientDistances(70.0, 10, d1, d2);
        for (int y = 0; y < 96; y += 5) {
            for (int x = 0; x < 128; x += 3) {
                const agg::int8u* p = &pixels[(size_t(y) * 128 + x) * 4];
                ASSERT_EQ(p[3], 0) << x << "," << y;
                // The gradient is sampled at the pixel centre, hence the half.
                double gx = x + 0.5;
                double gy = y + 0.5;
                m.transform(&gx, &gy);
                // The coordinates go to 1/256 pixel and then down to the 1/16 pixel units of d1
                // and d2: 10.5 becomes 2688, then 168.
                const int idx = PixelRampIndex<gradient_x_sse, kGradientPad>(
                    agg::iround(gx * 256) >> 4, agg::iround(gy * 256) >> 4, d1, d2, 300);
                // AGG's interpolator steps along the row, so allow one entry either side.
                EXPECT_NEAR(p[0], ramp[size_t(idx)] & 0xFF, 1) << x << "," << y;
                EXPECT_EQ(p[0], p[2]);
            }
        }
    }
}

TEST(GradientFill, UnknownTypesAndModesDrawAsLinearXAndPad) {
    ThreadsSetting setting;
    EXPECT_EQ(Draw(kGradientSse2, 7, 0, true, false, true),
              Draw(kGradientSse2, 0, 0, true, false, true));
    EXPECT_EQ(Draw(kGradientPlain, 2, 3, true, false, true),
              Draw(kGradientPlain, 2, 0, true, false, true));
    // Guards the comparison above: if the mode made no difference to this picture, equal results
    // for modes 3 and 0 would prove nothing.
    EXPECT_NE(Draw(kGradientPlain, 2, 1, true, false, true),
              Draw(kGradientPlain, 2, 0, true, false, true));
}

TEST(GradientFill, StripesGiveTheSingleStripePicture) {
    ThreadsSetting setting;
    // Workers are started before the first drawing so that the runs with Threads = 1 have threads
    // to be split over.
    CStripeExecutor::GetInstance()->StartWorkers(3);
    for (int level = 0; level <= 2; ++level) {
        for (int type : {0, 2, 4}) {
            for (bool aa : {true, false}) {
                setting.Threads = 1;
                const auto striped = Draw(GradientCpuLevel(level), type, 1, aa, false, true, 40);
                setting.Threads = 0;
                const auto single = Draw(GradientCpuLevel(level), type, 1, aa, false, true, 40);
                // Drawn without a filler, so the outline can come only from the rasterizer filled
                // in Draw.
                const auto noFiller = Draw(GradientCpuLevel(level), type, 1, aa, false, false, 40);
                EXPECT_EQ(striped, single) << level << " " << type << " " << aa;
                EXPECT_EQ(single, noFiller);
                if (!aa) {
                    for (size_t i = 3; i < single.size(); i += 4) {
                        // The ramp is opaque, so without anti-aliasing a pixel either keeps the
                        // background's 40 or is replaced with alpha 255; a value in between would
                        // mean partial coverage.
                        ASSERT_TRUE(single[i] == 40 || single[i] == 255) << i;
                    }
                }
            }
        }
    }
    CStripeExecutor::GetInstance()->StopWorkers();
}

TEST(GradientFill, BandOutsideTheOutlineDrawsNothing) {
    Target t(64, 64, 0);
    // An opaque ramp of one entry gives every painted pixel the same colour, so the test depends
    // on the rows alone.
    const uint32_t red = 0xFF0000FFu;
    const GradientColorRamp ramp{&red, 1};
    agg::trans_affine identity;
    agg::span_interpolator_linear<agg::trans_affine, 8> interpolator(identity);
    const gradient_x_sse f{};
    span_gradient_sse<agg::span_interpolator_linear<agg::trans_affine, 8>, gradient_x_sse, 0, 0>
        gen(interpolator, f, ramp, 0, 16);
    agg::span_allocator<agg::rgba8> alloc;
    agg::scanline_p8 sl;
    // Two bars with empty rows between them: a band ends at its own last row.
    const auto bars = [](ShapeRasterizer& ras) {
        ras.move_to_d(4, 10);
        ras.line_to_d(60, 10);
        ras.line_to_d(60, 20);
        ras.line_to_d(4, 20);
        ras.close_polygon();
        ras.move_to_d(4, 40);
        ras.line_to_d(60, 40);
        ras.line_to_d(60, 50);
        ras.line_to_d(4, 50);
        ras.close_polygon();
    };
    // First row and row count: rows 0 to 9 lie above the first bar, 50 to 63 below the second and
    // 20 to 39 between them. The target is shared by the three rounds, since it must still be all
    // zero after each.
    for (auto [y0, n] : {std::pair{0, 10}, std::pair{50, 14}, std::pair{20, 20}}) {
        ShapeRasterizer ras;
        bars(ras);
        render_scanlines_band(ras, sl, t.renderer, alloc, gen, y0, n);
        EXPECT_EQ(std::count(t.pixels.begin(), t.pixels.end(), 0), long(t.pixels.size())) << y0;
    }
    ShapeRasterizer ras;
    bars(ras);
    // Rows 15 to 24 run past the end of the first bar, so only 15 to 19 may be painted. Column 30
    // is well inside the bar, where coverage is full.
    render_scanlines_band(ras, sl, t.renderer, alloc, gen, 15, 10);
    for (int y = 0; y < 64; ++y) {
        const bool inside = y >= 15 && y < 20;
        EXPECT_EQ(t.pixels[(size_t(y) * 64 + 30) * 4 + 3], inside ? 255 : 0) << y;
    }
}

TEST(GradientFill, ZeroAndNaNLengthsDrawAsASixteenthOfAPixel) {
    // Start at -1, which d2 can never be, so an output left unwritten would show.
    int32_t d1 = -1;
    int32_t d2 = -1;
    GradientDistances(0.0, 0, d1, d2);
    EXPECT_EQ(d2, 1);
    GradientDistances(std::nan(""), 50, d1, d2);
    EXPECT_EQ(d2, 1);
    EXPECT_EQ(d1, 1); // 0.5 rounds away from zero
    GradientDistances(10.0, -25, d1, d2);
    EXPECT_EQ(d1, -40);
    EXPECT_EQ(d2, 160);
}

} // namespace
} // namespace qc::pixel::agg_ext
