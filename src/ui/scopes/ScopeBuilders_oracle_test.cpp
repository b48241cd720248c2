// The waveform and parade bands against a model built from OpenCV's linear resize and saturating
// arithmetic on random counts.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "TestEnvironment.h"

#include "base/threads/ScopeKernels.h"
#include "pixel/image/BufferedImage.h"
#include "ui/scopes/ScopeBuilders.h"

using namespace qc;
using namespace qc::scopes;
using qc::pixel::CBufferedImage;

namespace {

// The plot is 360 by 260 pixels, which leaves margins of 30 on the left, 10 on the right and 20
// above and below. 360 divides by three, so the parade's bands are exactly 120 columns each.
constexpr int kW = 400, kH = 300, kL = 30, kT = 20, kPW = 360;

// Resolution and smoothing stay at their defaults. A font height of 10 at 96 dpi then gives 260 /
// 10 = 26, hence ten grid divisions of 26 rows.
ScopeDrawState State(int kind) {
    ScopeDrawState s;
    s.kind = kind;
    s.left = kL;
    s.top = kT;
    s.plotWidth = kPW;
    s.plotHeight = kH - 2 * kT;
    return s;
}

// Rows of the band that the grid does not touch (the grid strokes lie on division rows).
bool GridRow(const ScopeDrawState& s, int y) {
    // The layout comes from the builders' own functions, so the mask follows a change of font or
    // division rule. With these sizes the strokes lie at rows 20, 46, 72 and so on, and the strict
    // limit of 2 drops three rows around each, such as 45 to 47.
    const int n = GetGridDivisions(s.plotHeight, ScopeFontHeight(s));
    const double step = double(s.plotHeight) / n;
    for (int k = 0; k <= n; ++k)
        if (std::abs(y - (s.top + k * step)) < 2)
            return true;
    // Minor ticks and the bottom ticks reach only into the left margin and the bottom row.
    return y >= s.top + s.plotHeight - ScopeFontHeight(s);
}

// Counts differing colour components, not pixels, so one pixel can add up to three. Alpha is
// ignored. Grid rows are skipped here but still belong to the callers' totals, so the permitted
// share refers to the whole band.
int Differences(CBufferedImage& canvas, const cv::Mat& expected, int x0, const ScopeDrawState& s,
                int tolerance) {
    int bad = 0;
    for (int j = 0; j < expected.rows; ++j) {
        // Row 0 of the model is the lowest level and belongs at the bottom of the plot: j = 0 maps
        // to canvas row 279 and j = 259 to row 20.
        const int y = kH - kT - 1 - j;
        if (GridRow(s, y))
            continue;
        const std::uint8_t* row = canvas.Pixels() + std::int64_t(y) * canvas.Stride();
        for (int x = 0; x < expected.cols; ++x) {
            const cv::Vec4b e = expected.at<cv::Vec4b>(j, x);
            const std::uint8_t* p = row + (x0 + x) * 4;
            for (int c = 0; c < 3; ++c)
                bad += std::abs(int(p[c]) - int(e[c])) > tolerance;
        }
    }
    return bad;
}

} // namespace

TEST(ScopeBuildersOracle, WaveformColourModeEqualsTheModel) {
    cv::RNG rng(11);
    const int FW = 96;
    cv::Mat data(256, FW, CV_8UC4);
    // The upper bound is exclusive, so counts run from 0 to 11 with a mean near 5.5. The gain
    // becomes round(20 / 5.5) = 4, which brightens the picture without saturating it.
    rng.fill(data, cv::RNG::UNIFORM, 0, 12);
    CScopeImage result(FW, 256);
    std::memcpy(result.Bytes(), data.data, std::size_t(FW) * 256 * 4);
    ScopeDrawState s = State(kScopeWave);
    s.toggles[kScopeWave] = {true, false, true, false}; // green hidden
    CBufferedImage canvas;
    ASSERT_TRUE(canvas.CreateDIB(kW, kH, 32));
    ASSERT_TRUE(CreateHistogramImageWave(canvas, s, &result));

    cv::Mat band;
    cv::resize(data, band, cv::Size(kPW, kH - 2 * kT), 0, 0, cv::INTER_LINEAR);
    // The mean is taken after the resize, over the whole band and separately for each component,
    // so each colour gets its own gain.
    const cv::Scalar mean = cv::mean(band);
    cv::Mat out(band.size(), CV_8UC4);
    for (int j = 0; j < band.rows; ++j)
        for (int x = 0; x < band.cols; ++x) {
            const cv::Vec4b p = band.at<cv::Vec4b>(j, x);
            int v[3];
            for (int c = 0; c < 3; ++c) {
                const int gain = std::max(1, int(std::nearbyint(20.0 / mean[c])));
                // Component 1 is green, hidden by the toggles above. It is zeroed before the sum,
                // so it adds nothing to the shared brightness m either.
                v[c] = c == 1 ? 0 : std::min(255, p[c] * gain);
            }
            // The luma count enters without a gain. For counts of 5 and a gain of 4, v is (20, 0,
            // 20) and m = (40 + 5) / 3 = 15. Red and blue become (3451 + 20 * 240) >> 8 = 32, and
            // green 3451 >> 8 = 13.
            const int m = std::min(255, (v[0] + v[1] + v[2] + p[3]) / 3);
            cv::Vec4b o;
            for (int c = 0; c < 3; ++c)
                o[c] = std::uint8_t(((m * 230 + 1) + v[c] * (255 - m)) >> 8);
            o[3] = 255;
            out.at<cv::Vec4b>(j, x) = o;
        }
    // OpenCV's 8-bit resize works in fixed point: a count may differ by one before the gain.
    const int total = out.rows * out.cols * 3;
    const int bad = Differences(canvas, out, kL, s, 12);
    EXPECT_LT(bad, total / 100) << bad << " of " << total;
}

TEST(ScopeBuildersOracle, WaveformLumaModeEqualsTheModel) {
    // Luma mode: the luma counts times max(1, round(30 / mean)) in all three components, grey.
    cv::RNG rng(23);
    const int FW = 80;
    cv::Mat data(256, FW, CV_8UC4);
    rng.fill(data, cv::RNG::UNIFORM, 0, 9);
    CScopeImage result(FW, 256);
    std::memcpy(result.Bytes(), data.data, std::size_t(FW) * 256 * 4);
    ScopeDrawState s = State(kScopeWave);
    // Only the fourth toggle is on, which selects the grey picture instead of the colour blend.
    s.toggles[kScopeWave] = {false, false, false, true};
    CBufferedImage canvas;
    ASSERT_TRUE(canvas.CreateDIB(kW, kH, 32));
    ASSERT_TRUE(CreateHistogramImageWave(canvas, s, &result));

    cv::Mat band;
    cv::resize(data, band, cv::Size(kPW, kH - 2 * kT), 0, 0, cv::INTER_LINEAR);
    const double meanLuma = cv::mean(band)[3];
    // Counts of 0 to 8 average about 4, so the gain is 7 or 8 and the largest value is 64, well
    // short of the limit of 255.
    const int gain = std::max(1, int(std::nearbyint(30.0 / meanLuma)));
    ASSERT_GT(gain, 1); // dark data: the gain is seen
    cv::Mat out(band.size(), CV_8UC4);
    for (int j = 0; j < band.rows; ++j)
        for (int x = 0; x < band.cols; ++x) {
            const std::uint8_t v = std::uint8_t(std::min(255, band.at<cv::Vec4b>(j, x)[3] * gain));
            out.at<cv::Vec4b>(j, x) = cv::Vec4b(v, v, v, 255);
        }
    const int total = out.rows * out.cols * 3;
    // One count of the fixed-point resize times the gain.
    const int bad = Differences(canvas, out, kL, s, gain);
    EXPECT_LT(bad, total / 100) << bad << " of " << total;
}

TEST(ScopeBuildersOracle, ParadeBandsEqualTheModel) {
    cv::RNG rng(12);
    const int FW = 80;
    cv::Mat data(256, FW, CV_16UC4);
    rng.fill(data, cv::RNG::UNIFORM, 0, 40);
    // A parade cell holds four 16-bit counts, eight bytes, while an image cell has four. The image
    // is therefore twice as wide as the data has columns.
    CScopeImage result(2 * FW, 256);
    std::memcpy(result.Bytes(), data.data, std::size_t(FW) * 256 * 8);
    ScopeDrawState s = State(kScopeParade);
    CBufferedImage canvas;
    ASSERT_TRUE(canvas.CreateDIB(kW, kH, 32));
    ASSERT_TRUE(CreateHistogramImageParade(canvas, s, &result));

    const int BW = kPW / 3, BH = kH - 2 * kT;
    cv::Mat A;
    cv::resize(data, A, cv::Size(BW, BH), 0, 0, cv::INTER_LINEAR);
    const cv::Scalar mean = cv::mean(A);
    for (int channel = 0; channel < 3; ++channel) { // red, green, blue bands
        // Bands run red, green, blue from the left, but components are stored blue first, so band
        // 0 reads and writes component 2.
        const int dc = 2 - channel;
        const int gain = std::max(1, int(std::nearbyint(40.0 / mean[dc])));
        const int divisor = std::max(1, int(std::nearbyint(2.0 * mean[dc])));
        cv::Mat out(BH, BW, CV_8UC4);
        for (int j = 0; j < BH; ++j)
            for (int x = 0; x < BW; ++x) {
                const int a = A.at<cv::Vec4w>(j, x)[dc];
                // The inner limit mirrors 16-bit saturation and the outer one the 8-bit store.
                const int amp = std::min(255, std::min(65535, a * gain));
                // The integer quotient is a / divisor rounded to nearest. With a mean of 19.5 the
                // gain is 2 and the divisor 39: a count of 30 gives amp 60 and white (60 + 39) /
                // 78 * 4 = 4, while a count of 19 gives white 0. White never exceeds amp, so the
                // band's own colour stays dominant.
                const int white =
                    std::min(amp, std::min(255, (2 * a + divisor) / (2 * divisor) * 4));
                const auto w8 = std::uint8_t(white);
                cv::Vec4b o(w8, w8, w8, 255);
                o[dc] = std::uint8_t(amp);
                out.at<cv::Vec4b>(j, x) = o;
            }
        const int total = BW * BH * 3;
        const int bad = Differences(canvas, out, kL + channel * BW, s, gain + 1);
        EXPECT_LT(bad, total / 200) << "band " << channel << ": " << bad << " of " << total;
    }
}

TEST(ScopeBuildersOracle, LinearResizeEqualsOpenCv) {
    cv::RNG rng(13);
    cv::Mat data(256, 50, CV_16UC4);
    rng.fill(data, cv::RNG::UNIFORM, 0, 60000);
    // The sizes cover enlarging both ways, shrinking both ways and the unchanged size.
    for (const cv::Size size : {cv::Size(120, 260), cv::Size(33, 100), cv::Size(50, 256)}) {
        cv::Mat expected;
        cv::resize(data, expected, size, 0, 0, cv::INTER_LINEAR);
        cv::Mat ours(size, CV_16UC4);
        // The function takes no stride and expects rows packed without gaps, which freshly
        // allocated matrices provide.
        ResizeLinear16(reinterpret_cast<const std::uint16_t*>(data.data), 50, 256,
                       reinterpret_cast<std::uint16_t*>(ours.data), size.width, size.height);
        // The infinity norm is the largest single difference, so not even one component may be off
        // by more than 1.
        EXPECT_LE(cv::norm(expected, ours, cv::NORM_INF), 1) << size;
    }
}

// The vectorscope's tone map against a numpy model of it: random densities with empty cells,
// cells below 1 and a few very dense ones, pixel for pixel.
TEST(ScopeBuildersOracle, VectorscopeToneMapEqualsTheNumpyModel) {
    QC_REQUIRE_TOOL("python3");
    if (qc::test::RunCommand({"/usr/bin/python3", "-c", "import numpy"}).exitCode != 0)
        GTEST_SKIP() << "python3-numpy is not installed";
    constexpr int d = 96;
    // The tone map reads rows 1 to d. The rows before and after them get random densities too, so
    // reading the wrong rows would show up in the comparison.
    CScopeImage result(d, d + 2);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    for (int y = 0; y < d + 2; ++y)
        for (int x = 0; x < d; ++x) {
            const float r = u(rng);
            const float v = r < 0.3f    ? 0.f
                            : r < 0.45f ? u(rng) * 0.999f          // below 1: transparent
                            : r < 0.98f ? 1.f + u(rng) * 40.f      // ordinary densities
                                        : 500.f + u(rng) * 4000.f; // saturating ones
            // Densities are floats kept bit for bit in the 32-bit cells; a plain conversion would
            // turn them into integers.
            result.Cells()[y * d + x] = std::bit_cast<std::uint32_t>(v);
        }
    VectorscopeDensity density;
    ASSERT_TRUE(ToneMapDensities(result, density));
    ASSERT_EQ(density.size, d);
    // The explicit length matters because the raw bytes contain zeros, which would end a C string.
    std::string in(reinterpret_cast<const char*>(result.Bytes()), std::size_t(d) * (d + 2) * 4);
    std::string out(reinterpret_cast<const char*>(density.pixels.data()),
                    density.pixels.size() * 4);
    const auto densities = qc::test::TestRoot() / "tonemap_densities.f32";
    const auto pixels = qc::test::TestRoot() / "tonemap_pixels.u32";
    qc::test::WriteFileBytes(densities, in);
    qc::test::WriteFileBytes(pixels, out);
    const auto run = qc::test::RunCommand(
        {"/usr/bin/python3", (qc::test::SourceDir() / "src/ui/scopes/tonemap_oracle.py").string(),
         densities.string(), pixels.string(), std::to_string(d)});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The script must report 96 * 96 = 9216 pixels, so a run that compared fewer fails even with
    // exit code 0.
    EXPECT_EQ(run.out, "ok " + std::to_string(d * d) + "\n") << run.err;
}
