/*
 * Checks the segmentation model end to end through its public interface. The fixture has a Python
 * script make a small encoder and decoder pair, then creates a fresh object for each test. The
 * tests cover the load codes, masks compared with the script's own evaluation of the same pair,
 * and the refusal of bad sizes. A separate test covers contour drawing, which needs no network and
 * so runs without Python. Where masks are computed, the order is load, prepare, then process.
 */
#include "platform/media/analysis/SegmentationModel.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/media/analysis/SegmentationTestPair.h"
#include "platform/media/classes/Create.h"

namespace media {
namespace {

namespace fs = std::filesystem;

// Holds one generated pair and one new model object per test. A skip or a failed ASSERT in SetUp
// keeps the test body from running, so the bodies use m_model without checking it.
class SegmentationModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::CanMakeSegmentationPair())
            GTEST_SKIP() << "python3-onnx is not installed";
        // The base path carries no final digit: the script writes this name plus "1" and plus "2",
        // and LoadModel is given the same base.
        m_base = (qc::test::TestRoot() / "pair.sgmb").string();
        ASSERT_TRUE(test::MakeSegmentationPair(m_base));
        ASSERT_EQ(create(CLSID_SegmentationModel, m_model), S_OK);
        ASSERT_TRUE(m_model);
    }
    // Tests append "1" or "2" to this to reach the encoder or the decoder file by itself.
    std::string m_base;
    Ref<ISegmentationModel> m_model;
};

// A picture with a bright disc on a dark ramp, so the network's mask has structure.
std::vector<std::uint8_t> Picture(int w, int h) {
    std::vector<std::uint8_t> p(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* q = &p[(std::size_t(y) * w + x) * 4];
            const double dx = x - w * 0.4, dy = y - h * 0.6;
            // Inside means closer to the centre than a third of the shorter side, compared as
            // squares. For 96 x 40 the centre is (38.4, 24) and the limit is 1600 / 9, about
            // 177.8, so the radius is about 13.3 pixels.
            const bool in = dx * dx + dy * dy < double(std::min(w, h) * std::min(w, h)) / 9;
            q[0] = std::uint8_t(in ? 230 : (x * 97 / w));
            q[1] = std::uint8_t(in ? 200 : (y * 150 / h));
            // The remainder makes this channel a repeating sawtooth along the diagonals, while the
            // other two rise slowly along x and y. Swapped channels, rows or columns would
            // therefore change the network's input.
            q[2] = std::uint8_t(in ? 40 : ((x + y) * 31 % 256));
            q[3] = 255;
        }
    return p;
}

TEST_F(SegmentationModelTest, LoadAnswersCpuAndGpuCodesAndFailures) {
    EXPECT_EQ(m_model->LoadModel(m_base, 128), 0);
    EXPECT_EQ(m_model->LoadModel(m_base, -2), 100); // GPU asked: loaded on the CPU
    EXPECT_EQ(m_model->LoadModel("", 128), 1);
    EXPECT_EQ(m_model->LoadModel((qc::test::TestRoot() / "none.sghq").string(), 1), 3);
    const std::string half = (qc::test::TestRoot() / "half.sgmb").string();
    // Only the encoder is copied, so the decoder of this pair is missing and the answer is 3.
    fs::copy_file(m_base + "1", half + "1");
    EXPECT_EQ(m_model->LoadModel(half, 128), 3);
    const std::string bad = (qc::test::TestRoot() / "bad.sgmb").string();
    // Here both files exist and the decoder is a real one, but the encoder's bytes are no network.
    // That is code 4, in contrast to the missing file above.
    qc::test::WriteFileBytes(bad + "1", "not a network at all");
    fs::copy_file(m_base + "2", bad + "2");
    EXPECT_EQ(m_model->LoadModel(bad, 128), 4);
    // A failed load leaves nothing usable behind.
    std::vector<std::uint8_t> pic = Picture(8, 8), mask(64);
    EXPECT_EQ(m_model->PrepareImageSegmentation(8, 8, 32, pic.data(), 32, pic.data(), 0), 3);
}

// Runs each case through the model and through the script's evaluation, then compares the two
// masks pixel by pixel. The cases mix both aspect modes with points, a box, or both.
TEST_F(SegmentationModelTest, MaskMatchesNumpyEvaluationForResizedPictures) {
    ASSERT_EQ(m_model->LoadModel(m_base, 128), 0);
    struct Case {
        int w, h, aspect;
        std::vector<float> include, exclude, box;
    };
    const Case cases[] = {
        {96, 40, 1, {0.4f, 0.6f}, {}, {}},                        // wider, downscaled, padded
        {40, 100, 0, {0.5f, 0.5f, 0.2f, 0.3f}, {0.9f, 0.1f}, {}}, // stretched
        {150, 130, 1, {}, {}, {0.1f, 0.2f, 0.7f, 0.9f}},          // box only
        {33, 21, 0, {0.3f, 0.3f}, {}, {0.0f, 0.0f, 1.0f, 1.0f}},  // upscaled
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        const std::vector<std::uint8_t> pic = Picture(c.w, c.h);
        // Each case gets its own folder, so its picture, spec and expected mask cannot be mistaken
        // for those of an earlier case. The trace above took the index before it is raised here,
        // so both show the same number.
        const fs::path dir = qc::test::TestRoot() / ("case" + std::to_string(index++));
        fs::create_directories(dir);
        qc::test::WriteFileBytes(dir / "image.raw", std::string(pic.begin(), pic.end()));
        // Bottom-up rows through a negative stride, as the canvas images hold them.
        std::vector<std::uint8_t> out(std::size_t(c.w + 5) * c.h, 7);
        // Rows are w + 5 bytes apart and run backwards, so the top row is the last one in memory.
        // For 96 x 40 the stride is -101, the top row starts at byte 3939 and row 39 at byte 0.
        const std::int32_t stride = -(c.w + 5);
        std::uint8_t* first = out.data() + std::size_t(c.h - 1) * (c.w + 5);
        // The rows are stored in reverse and handed over with a negative stride, so the model sees
        // the same upright picture that image.raw gives the script.
        std::vector<std::uint8_t> flipped(pic.size());
        for (int y = 0; y < c.h; ++y)
            std::copy_n(&pic[std::size_t(y) * c.w * 4], c.w * 4,
                        &flipped[std::size_t(c.h - 1 - y) * c.w * 4]);
        ASSERT_EQ(m_model->PrepareImageSegmentation(c.w, c.h, -c.w * 4,
                                                    flipped.data() + std::size_t(c.h - 1) * c.w * 4,
                                                    stride, first, c.aspect),
                  0);
        // With delta 3 the ramp runs from logit -1 (0) to logit 2 (255), so a logit of 0.5 lies
        // halfway. Intermediate values let the comparison notice small errors that a hard cut
        // would hide.
        double threshold = -1.0;
        // Points are counted in pairs, hence the halves, while the box is counted in floats: 4
        // when present and 0 when empty.
        ASSERT_EQ(m_model->ProcessImageSegmentation(c.w, c.h, stride, first, c.include.data(),
                                                    int(c.include.size() / 2), c.exclude.data(),
                                                    int(c.exclude.size() / 2), c.box.data(),
                                                    int(c.box.size()), c.aspect, &threshold, 3.0),
                  0);
        EXPECT_EQ(threshold, -1.0);
        // The JSON object stays open here because the box is added only when the case has one; the
        // closing brace comes last.
        std::string spec =
            "{\"width\": " + std::to_string(c.w) + ", \"height\": " + std::to_string(c.h) +
            ", \"aspect\": " + std::to_string(c.aspect) +
            ", \"threshold\": -1.0, \"delta\": 3.0, \"image\": \"" + (dir / "image.raw").string() +
            "\", \"out\": \"" + (dir / "mask.raw").string() + "\"";
        // Turns a flat x, y list into nested JSON pairs: {0.5, 0.5, 0.2, 0.3} becomes two inner
        // arrays, and an empty list becomes [].
        auto pairs = [](const std::vector<float>& v) {
            std::string s = "[";
            for (std::size_t i = 0; i + 1 < v.size(); i += 2)
                s += (i ? ", [" : "[") + std::to_string(v[i]) + ", " + std::to_string(v[i + 1]) +
                     "]";
            return s + "]";
        };
        spec += ", \"include\": " + pairs(c.include) + ", \"exclude\": " + pairs(c.exclude);
        if (!c.box.empty())
            spec += ", \"box\": [" + std::to_string(c.box[0]) + ", " + std::to_string(c.box[1]) +
                    ", " + std::to_string(c.box[2]) + ", " + std::to_string(c.box[3]) + "]";
        spec += "}";
        qc::test::WriteFileBytes(dir / "spec.json", spec);
        const auto run = qc::test::RunCommand({"/usr/bin/python3", test::SegmentationPairScript(),
                                               "eval", (dir / "spec.json").string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string expected = qc::test::ReadFileBytes(dir / "mask.raw");
        // The size must match before the loops below index this string by the picture's
        // dimensions.
        ASSERT_EQ(expected.size(), std::size_t(c.w) * c.h);
        int worst = 0, varied = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const int got = first[std::ptrdiff_t(y) * stride + x];
                // The cast matters where char is signed: without it a mask byte of 255 would read
                // as -1.
                const int want = std::uint8_t(expected[std::size_t(y) * c.w + x]);
                worst = std::max(worst, std::abs(got - want));
                varied += want != std::uint8_t(expected[0]);
            }
        // One grey level of difference is allowed, which leaves room for rounding between the two
        // float computations.
        EXPECT_LE(worst, 1);
        EXPECT_GT(varied, 0); // the comparison saw a mask with structure
        // Bytes past the W mask bytes of a row stay untouched.
        EXPECT_EQ(first[c.w], 7);
    }
}

TEST_F(SegmentationModelTest, RefusesWrongSizesAndMasks) {
    ASSERT_EQ(m_model->LoadModel(m_base, 128), 0);
    // The mask holds exactly 20 x 10 bytes of 9, so a write by any call in this test that changes
    // a byte shows up in the all_of checks. The successful prepare calls get the same buffer and
    // must leave it alone too.
    std::vector<std::uint8_t> pic = Picture(20, 10), mask(200, 9);
    double t = 0;
    // Not prepared yet, then another size than prepared, then a zero-size picture.
    EXPECT_EQ(m_model->ProcessImageSegmentation(20, 10, 20, mask.data(), nullptr, 0, nullptr, 0,
                                                nullptr, 0, 0, &t, 0),
              4);
    EXPECT_EQ(m_model->PrepareImageSegmentation(0, 10, 80, pic.data(), 20, mask.data(), 0), 4);
    ASSERT_EQ(m_model->PrepareImageSegmentation(20, 10, 80, pic.data(), 20, mask.data(), 0), 0);
    EXPECT_EQ(m_model->ProcessImageSegmentation(10, 10, 20, mask.data(), nullptr, 0, nullptr, 0,
                                                nullptr, 0, 0, &t, 0),
              4);
    // The box itself is valid, but it is first passed with a count of 3, which is neither 4 nor 0.
    // The same array is used below with the right count.
    const float box[4] = {0, 0, 1, 1};
    EXPECT_EQ(m_model->ProcessImageSegmentation(20, 10, 20, mask.data(), nullptr, 0, nullptr, 0,
                                                box, 3, 0, &t, 0),
              4);
    EXPECT_TRUE(std::all_of(mask.begin(), mask.end(), [](std::uint8_t b) { return b == 9; }));

    // A decoder whose masks cover no whole fraction of the network's picture.
    const std::string odd = (qc::test::TestRoot() / "odd.sgmb").string();
    ASSERT_TRUE(test::MakeSegmentationPair(odd, 15));
    ASSERT_EQ(m_model->LoadModel(odd, 128), 0);
    // Preparing succeeds with this pair, so the unusable mask size is reported only by the process
    // call.
    ASSERT_EQ(m_model->PrepareImageSegmentation(20, 10, 80, pic.data(), 20, mask.data(), 0), 0);
    EXPECT_EQ(m_model->ProcessImageSegmentation(20, 10, 20, mask.data(), nullptr, 0, nullptr, 0,
                                                box, 4, 0, &t, 0),
              7);
    EXPECT_TRUE(std::all_of(mask.begin(), mask.end(), [](std::uint8_t b) { return b == 9; }));
}

TEST(SegmentationContoursTest, DrawsLinesByStyleAndThickness) {
    Ref<ISegmentationModel> model;
    ASSERT_EQ(create(CLSID_SegmentationModel, model), S_OK);
    constexpr int W = 40, H = 30;
    std::vector<std::uint8_t> shape(W * H, 0);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 30; ++x)
            shape[y * W + x] = 255;
    // Draws the shape and returns how many pixels are set. The target starts at 77, so a byte the
    // call did not write fails the 0 or 255 check. outsideOnly demands that no set pixel lies in
    // the shape; insideOnly demands that no shape pixel is left unset.
    auto count = [&](int thickness, int style, bool insideOnly, bool outsideOnly) {
        std::vector<std::uint8_t> out(W * H, 77);
        model->DrawContours(W, H, W, shape.data(), W, out.data(), thickness, style);
        int n = 0;
        for (int i = 0; i < W * H; ++i) {
            EXPECT_TRUE(out[i] == 0 || out[i] == 255);
            if (out[i] == 255) {
                ++n;
                if (outsideOnly) {
                    EXPECT_EQ(shape[i], 0);
                }
            } else if (insideOnly) {
                EXPECT_EQ(shape[i], 0);
            }
        }
        return n;
    };
    const int thin = count(1, 1, false, false);
    // The shape is 20 x 10 and each corner belongs to two sides, so the ring has 60 - 4 = 56
    // pixels.
    EXPECT_EQ(thin, 2 * (20 + 10) - 4); // the border ring of the shape
    EXPECT_GT(count(5, 1, false, false), thin);
    EXPECT_GT(count(5, 2, false, true), 0);    // style 2: outside the shape only
    // The shape has 20 x 10 = 200 pixels and all must be set; more are allowed because the outline
    // may reach past the edge.
    EXPECT_GE(count(-1, 1, true, false), 200); // negative thickness fills the shape
}

} // namespace
} // namespace media
