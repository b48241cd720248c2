/*
 * Checks the row maths and the random generators on short rows with results that can be worked out
 * by hand. Rows are reused, so many steps read what an earlier one left in place, and moving a
 * call changes the numbers expected after it. Status codes are compared along with values,
 * including those for null rows, bad lengths and an empty range.
 */
#include "platform/ipp/IppVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qc::ipp {
namespace {

TEST(IppVector, MathsAndRounding) {
    // Ties in both directions (2.5 to 2, 3.5 to 4) tell ties-to-even from rounding halves up or
    // away from zero.
    const float in[6] = {2.5f, 3.5f, -2.5f, 1e20f, std::nanf(""), -0.4f};
    int32_t out[6];
    ASSERT_EQ(Convert_32f32s(in, out, 6), 0);
    const int32_t expected[6] = {2, 4, -2, INT32_MAX, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;

    const float y[3] = {1, -1, 0}, x[3] = {1, 0, -1};
    float r[3];
    ASSERT_EQ(Atan2_32f(y, x, r, 3), 0);
    EXPECT_FLOAT_EQ(r[0], std::atan2(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(r[2], std::atan2(0.0f, -1.0f));
    ASSERT_EQ(Hypot_32f(x, y, r, 3), 0);
    EXPECT_FLOAT_EQ(r[0], std::sqrt(2.0f));
    const double d[2] = {0.5, -3};
    double e[2];
    ASSERT_EQ(MulC_64f(d, 4, e, 2), 0);
    // Runs in place: {0.5, -3} * 4 = {2, -12}, then + 1 = {3, -11}, whose -11 the threshold below
    // replaces.
    ASSERT_EQ(AddC_64f(e, 1, e, 2), 0);
    EXPECT_EQ(e[0], 3);
    EXPECT_EQ(e[1], -11);
    ASSERT_EQ(ThresholdLTVal_64f(e, e, 2, 0, -1), 0);
    EXPECT_EQ(e[1], -1);
    float t[3] = {5, -5, 0};
    ASSERT_EQ(ThresholdGTVal_32f(t, t, 3, 1, 1), 0);
    EXPECT_EQ(t[0], 1);
    EXPECT_EQ(t[1], -5);
    EXPECT_EQ(Sin_32f(nullptr, t, 3), kStsNullPtrErr);
    EXPECT_EQ(Cos_64f(d, e, 0), kStsSizeErr);
}

TEST(IppVector, GeneratorsRepeatForASeedAndKeepTheirBounds) {
    int32_t bytes8 = 0, bytes32 = 0;
    ASSERT_EQ(RandUniformGetSize8u(&bytes8), 0);
    ASSERT_EQ(RandUniformGetSize32f(&bytes32), 0);
    auto draw8 = [&](uint32_t seed) {
        AlignedBuffer buffer{size_t(bytes8)};
        RandUniState8u* state = nullptr;
        // EXPECT rather than ASSERT, since a fatal assertion returns void and cannot stand in a
        // lambda that returns the row.
        EXPECT_EQ(RandUniformInit8u(&state, 0, 3, seed, buffer.get()), 0);
        std::vector<uint8_t> v(4000);
        EXPECT_EQ(RandUniform8u(v.data(), int32_t(v.size()), state), 0);
        return v;
    };
    auto draw32 = [&](uint32_t seed) {
        AlignedBuffer buffer{size_t(bytes32)};
        RandUniState32f* state = nullptr;
        EXPECT_EQ(RandUniformInit32f(&state, 0, 32768, seed, buffer.get()), 0);
        std::vector<float> v(4000);
        // Two calls share one state, so the comparison of f and g also covers a sequence continued
        // across calls.
        EXPECT_EQ(RandUniform32f(v.data(), 2000, state), 0);
        EXPECT_EQ(RandUniform32f(v.data() + 2000, 2000, state), 0);
        return v;
    };
    const auto a = draw8(7), b = draw8(7), c = draw8(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    int seen[4] = {};
    for (uint8_t v : a) {
        // Must stop the test on failure, because v indexes the four counters next.
        ASSERT_LE(v, 3);
        ++seen[v];
    }
    // 4000 draws over four values average 1000 each; 800 leaves room for chance.
    for (int s : seen)
        EXPECT_GT(s, 800);
    const auto f = draw32(7), g = draw32(7);
    EXPECT_EQ(f, g);
    for (float v : f)
        ASSERT_TRUE(v >= 0 && v < 32768) << v;
    AlignedBuffer buffer{size_t(bytes32)};
    RandUniState32f* state = nullptr;
    // With high exclusive, 5 to 5 holds no value.
    EXPECT_EQ(RandUniformInit32f(&state, 5, 5, 1, buffer.get()), kStsBadArgErr);
}

TEST(IppVector, PointGradientRows) {
    float a[4] = {1, 4, 0.25f, -2};
    float b[4] = {0};
    EXPECT_EQ(DivCRev_32f(a, 2.0f, b, 4), kStsNoErr);
    EXPECT_EQ(b[1], 0.5f);
    EXPECT_EQ(b[3], -1.0f);
    // Length 3 leaves out -2, which has no real power of -0.5; 0.25 gives 1 / 0.5 = 2.
    EXPECT_EQ(Powx_32f(a, -0.5f, b, 3), kStsNoErr);
    EXPECT_EQ(b[2], 2.0f);
    float acc[4] = {1, 1, 1, 1};
    EXPECT_EQ(AddProductC_32f(a, 3.0f, acc, 4), kStsNoErr);
    EXPECT_EQ(acc[1], 13.0f);
    EXPECT_EQ(Sqr_32f_I(a, 4), kStsNoErr);
    EXPECT_EQ(a[3], 4.0f);
    // Squaring lost the sign, so a is now {1, 4, 0.25, 2} for the steps below.
    EXPECT_EQ(Sqrt_32f_I(a, 4), kStsNoErr);
    EXPECT_EQ(a[3], 2.0f);
    EXPECT_EQ(SubC_32f(a, 1.0f, b, 4), kStsNoErr);
    EXPECT_EQ(b[0], 0.0f);
    // b[1] goes 4 - 1 = 3, 3 * 4 = 12, then 12 + 4 = 16.
    EXPECT_EQ(Mul_32f_I(a, b, 4), kStsNoErr);
    EXPECT_EQ(b[1], 12.0f);
    EXPECT_EQ(Add_32f_I(a, b, 4), kStsNoErr);
    EXPECT_EQ(b[1], 16.0f);
    EXPECT_EQ(Set_32f(7.0f, b, 4), kStsNoErr);
    EXPECT_EQ(b[3], 7.0f);
    EXPECT_EQ(Zero_32f(b, 4), kStsNoErr);
    EXPECT_EQ(b[2], 0.0f);
    // -2.9 separates truncation (-2) from floor (-3); 3e9 exceeds INT32_MAX.
    const float f[5] = {2.9f, -2.9f, 3e9f, -3e9f, std::nanf("")};
    int32_t i[5] = {0};
    EXPECT_EQ(ConvertTrunc_32f32s(f, i, 5), kStsNoErr);
    EXPECT_EQ(i[0], 2);
    EXPECT_EQ(i[1], -2);
    EXPECT_EQ(i[2], INT32_MAX);
    EXPECT_EQ(i[3], INT32_MIN);
    EXPECT_EQ(i[4], 0);
    int32_t s[2] = {0x01, 0x7F};
    EXPECT_EQ(LShiftC_32s_I(8, s, 2), kStsNoErr);
    EXPECT_EQ(s[1], 0x7F00);
    // A shift by the full 32-bit width is refused with the size error.
    EXPECT_EQ(LShiftC_32s_I(32, s, 2), kStsSizeErr);
    uint32_t o[2] = {0x100, 0x200};
    const uint32_t m[2] = {0x1, 0x2};
    EXPECT_EQ(Or_32u_I(m, o, 2), kStsNoErr);
    EXPECT_EQ(o[1], 0x202u);
    EXPECT_EQ(Zero_32f(nullptr, 4), kStsNullPtrErr);
    EXPECT_EQ(Zero_32f(b, 0), kStsSizeErr);
}

} // namespace
} // namespace qc::ipp
