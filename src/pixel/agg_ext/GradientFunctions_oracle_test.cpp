// The gradient functions and the painted strip against numpy models written from the rules.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "TestEnvironment.h"
#include "pixel/agg_ext/GradientFunctions.h"
#include "pixel/image/BufferedImage.h"

namespace qc::pixel::agg_ext {
namespace {

using qc::test::RunCommand;
using qc::test::SourceDir;
using qc::test::TestRoot;

// Checks the gradient functions and the stop-list painter against values computed by a Python
// script. Both tests take the same path: write the input as text under the test root, run the
// script, load its raw binary output with ReadAll and compare it element by element. Nothing in
// the output names its case, so the order in which the input is written is what ties a model value
// to ours. A failed script run or a wrong output size ends the test before any comparison.
template <class T> std::vector<T> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

std::string Model() {
    return (SourceDir() / "src/pixel/agg_ext/oracle/gradient_function_model.py").string();
}

TEST(GradientFunctionsOracle, EveryKindAndModeMatchesTheModelOnRandomPoints) {
    QC_REQUIRE_TOOL("python3");
    struct Point {
        int kind, mode, x, y, d;
    };
    // The fixed seed repeats the same points on every run with the same standard library, so a
    // reported mismatch can be reproduced.
    std::mt19937 rng(20261230);
    // The product of two coordinates can reach 3.6e9, beyond a 32-bit int, so the kinds that
    // multiply x by y are exercised past that range too.
    std::uniform_int_distribution<int> coordinate(-60000, 60000);
    std::uniform_int_distribution<int> length(1, 20000);
    std::vector<Point> points;
    for (int kind = 0; kind < 6; ++kind) {
        for (int mode = 0; mode < 3; ++mode) {
            for (int i = 0; i < 400; ++i) {
                points.push_back({kind, mode, coordinate(rng), coordinate(rng), length(rng)});
            }
        }
    }
    const std::string input = (TestRoot() / "function_points.txt").string();
    const std::string output = (TestRoot() / "function_values.bin").string();
    {
        // The enclosing block destroys the stream before the script starts; otherwise the last
        // buffered lines might not be in the file yet.
        std::ofstream out(input);
        for (const Point& p : points) {
            out << p.kind << ' ' << p.mode << ' ' << p.x << ' ' << p.y << ' ' << p.d << '\n';
        }
    }
    const auto run = RunCommand({"/usr/bin/python3", Model(), "points", input, output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto model = ReadAll<int64_t>(output);
    // Guards the indexing of model[i] below: 6 kinds × 3 modes × 400 points make 7200 values.
    ASSERT_EQ(model.size(), points.size());
    int mismatches = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        const std::unique_ptr<gradient_polymorphic_wrapper_base> f(
            CreateGradientFunction(p.kind, p.mode));
        const int ours = f->calculate(p.x, p.y, p.d);
        // The increment runs only when the values differ, so every mismatch is counted but just
        // the first ten are printed.
        if (ours != model[i] && mismatches++ < 10) {
            ADD_FAILURE() << "kind " << p.kind << " mode " << p.mode << " (" << p.x << ", " << p.y
                          << ") d " << p.d << ": model " << model[i] << " ours " << ours;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(GradientFunctionsOracle, PaintedStripMatchesTheTableModel) {
    QC_REQUIRE_TOOL("python3");
    constexpr int kW = 300;
    constexpr int kH = 20;
    // Red → green (at 30 %) → blue, opacity 255 → 64 → 255; listed out of order.
    const std::vector<GradientStop> colours{
        {10000, 0xFFFF0000, 0}, {0, 0xFF0000FF, 0}, {3000, 0xFF00FF00, 0}};
    const std::vector<GradientStop> opacities{
        {0, 0xFFFFFFFF, 0}, {10000, 0, 2}, {6000, 0x40404040, 0}};
    const uint32_t end = 0xFF000000; // source 2: opaque black
    const std::string input = (TestRoot() / "strip.txt").string();
    const std::string output = (TestRoot() / "strip.bin").string();
    {
        std::ofstream out(input);
        out << kW << ' ' << kH << ' ' << kW << '\n';
        auto write = [&](int list, const std::vector<GradientStop>& stops) {
            for (const GradientStop& s : stops) {
                // The model's input has no column for the source, so a source 2 stop is resolved
                // here; its own value, 0 in the opacity list, is ignored.
                const uint32_t v = s.source == 2 ? end : s.value;
                // The bytes go out from lowest to highest, B, G, R, A for a colour: 0xFFFF0000
                // becomes "0 0 255 255".
                out << list << ' ' << s.position << ' ' << (v & 0xFF) << ' ' << (v >> 8 & 0xFF)
                    << ' ' << (v >> 16 & 0xFF) << ' ' << (v >> 24) << '\n';
            }
        };
        write(0, colours);
        write(1, opacities);
    }
    const auto run = RunCommand({"/usr/bin/python3", Model(), "strip", input, output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto model = ReadAll<uint8_t>(output);
    ASSERT_EQ(model.size(), size_t(kW * kH * 4));

    CBufferedImage image;
    ASSERT_NE(image.Create(kW, kH, 32, true), 0);
    CGradientStopsPainter painter;
    ASSERT_TRUE(painter.Prepare(colours, opacities, 0, end, 0, 0, true));
    painter.RenderRectangle(image, 0, 0, 1, 0, kW, 0, 0, kW, kH);
    int worst = 0;
    for (int y = 0; y < kH; ++y) {
        // The signed 64-bit offset keeps the row address right when the stride is negative.
        const uint8_t* row = image.GetBits() + ptrdiff_t(y) * image.Stride();
        // The model counts rows top-down; a bottom-up image holds the same rows.
        for (int i = 0; i < kW * 4; ++i) {
            const int m = model[size_t(y * kW * 4 + i)];
            // One step of difference per byte is accepted for rounding; the casts to int keep the
            // subtraction signed.
            EXPECT_LE(std::abs(int(row[i]) - m), 1)
                << "row " << y << " byte " << i << ": model " << m << " ours " << int(row[i]);
            worst = std::max(worst, std::abs(int(row[i]) - m));
        }
    }
    EXPECT_LE(worst, 1);
    // The strip really runs through all three colours.
    const uint8_t* top = image.GetBits();
    EXPECT_GT(top[2], 200);                // red at the left (B, G, R, A)
    EXPECT_GT(top[(kW - 1) * 4 + 0], 200); // blue at the right
}

} // namespace
} // namespace qc::pixel::agg_ext
