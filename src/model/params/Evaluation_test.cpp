/*
 * Checks the evaluators against hand-computed values, mostly through the Get...At accessors that
 * take a parameter pointer, a time and a duration. MakeNumber and MakeBool build parameters from
 * plain key lists, and the tests then cover the modes, the end rules, rounding, colour blending
 * and damaged or missing keys. Many cases use a duration of 11, which puts the keys at 0, 0.5 and
 * 1 on frames 0, 5 and 10. The last test compares shuffled with ascending evaluation, because the
 * search hints carry over from call to call.
 */
#include "model/params/Evaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

namespace {

// A key-framed number with keys (position, value) in the given mode.
template <class P>
std::unique_ptr<P> MakeNumber(std::vector<std::pair<double, double>> keys, int mode,
                              int flags = 0) {
    // Existing points are removed first so that the parameter holds exactly the listed keys; an
    // empty list gives a parameter without keys.
    auto p = std::make_unique<P>(nullptr, 0, "k");
    p->DeleteAllPoints();
    for (std::size_t i = 0; i < keys.size(); ++i)
        p->AppendKeyPoint(keys[i].first, static_cast<typename P::Value>(keys[i].second), i == 0, 3,
                          0, 0);
    p->SetFlags(flags);
    p->SetChangingModeQuiet(mode);
    // Runs last, when keys, flags and mode are in place, because modes 3 and 4 of the numeric
    // kinds read the trajectories stored with the keys.
    p->RecalcCurves();
    return p;
}

// No curves are rebuilt here: the bool evaluator blends straight between two keys even in modes 3
// and 4.
std::unique_ptr<CParameterComplexBool> MakeBool(std::vector<std::pair<double, bool>> keys,
                                                int mode) {
    auto p = std::make_unique<CParameterComplexBool>(nullptr, false, "b");
    p->DeleteAllPoints();
    for (auto& k : keys)
        p->AddKeyPoint(k.first, k.second);
    p->SetChangingModeQuiet(mode);
    return p;
}

// With 11 frames n' is 10, so frame 5 is half-way and gives 50. The full-duration flag makes n' 11
// and the same frame gives 500 / 11.
TEST(Evaluation, ModesOfTheIntegerKindAtTheTimesTheUserSees) {
    auto linear = MakeNumber<CParameterComplexLong>({{0, 0}, {1, 100}}, 1);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(linear.get(), 5, 11), 50);
    linear->SetFlags(kParamFlagFullDuration);
    EXPECT_NEAR(GetLongParamValueAt(linear.get(), 5, 11), 500.0 / 11, 1e-12);

    auto multi = MakeNumber<CParameterComplexLong>({{0, 0}, {0.5, 10}, {1, 0}}, 2);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(multi.get(), 5, 11), 10); // exact key hit
    // Between 10 on frame 5 and 0 on frame 10: 10 - 10 × 2 / 5 = 6.
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(multi.get(), 7, 11), 6);

    // Mode 0 (and modes outside 0..4) ignore every key but the first, even past the end.
    auto constant = MakeNumber<CParameterComplexLong>({{0, 3}, {0.5, 10}, {1, 7}}, 0);
    // The three keys have different values, so a result of 3 can only come from the first key.
    for (int mode : {0, 5, -1, 99}) {
        constant->SetChangingModeQuiet(mode);
        for (int t : {-5, 0, 5, 10, 50})
            EXPECT_DOUBLE_EQ(GetLongParamValueAt(constant.get(), t, 11), 3) << mode << " " << t;
    }

    // n = 1: n' = 0, t <= 0 is tested first so the first key wins at t = 0.
    for (int mode = 1; mode <= 4; ++mode) {
        auto one = MakeNumber<CParameterComplexLong>({{0, 1}, {0.5, 5}, {1, 9}}, mode);
        EXPECT_DOUBLE_EQ(GetLongParamValueAt(one.get(), 0, 1), 1);
        // Time 1 is past n' = 0, so the last key answers.
        EXPECT_DOUBLE_EQ(GetLongParamValueAt(one.get(), 1, 1), 9);
        // A duration of 0 also gives n' = 0 and follows the same order of tests.
        EXPECT_DOUBLE_EQ(GetLongParamValueAt(one.get(), 0, 0), 1);
    }
}

TEST(Evaluation, AccessorsRoundAndClampAsTheirCallersNeed) {
    auto p = MakeNumber<CParameterComplexLong>({{0, -5}, {1, -5}}, 0);
    EXPECT_EQ(GetLongParamByteAt(p.get(), 0, 10), 0);
    // Changing key 0 is enough, as mode 0 reads no other key.
    p->SetKeyValue(0, std::int32_t{300});
    EXPECT_EQ(GetLongParamByteAt(p.get(), 0, 10), 255);
    // 127.5 and -2.5 come from a linear blend half-way.
    auto half = MakeNumber<CParameterComplexLong>({{0, 127}, {1, 128}}, 1);
    // Three frames make n' = 2, so frame 1 is half-way.
    EXPECT_EQ(GetLongParamByteAt(half.get(), 1, 3), 128);
    auto neg = MakeNumber<CParameterComplexLong>({{0, -2}, {1, -3}}, 1);
    // -2.5 becomes -3, so ties round away from zero; rounding half up or to even would give -2.
    EXPECT_EQ(GetLongParamIntAt(neg.get(), 1, 3), -3);
    auto scaled = MakeNumber<CParameterComplexLong>({{0, 1500}, {1, 1500}}, 0);
    scaled->SetDivider(1000);
    // The scaled accessor divides by the divider: 1500 / 1000.
    EXPECT_DOUBLE_EQ(GetLongParamScaledAt(scaled.get(), 0, 10), 1.5);
    // Another kind is not a key-framed integer.
    CParameterComplexDouble d(nullptr, 4.0, "d");
    EXPECT_EQ(GetLongParamValueAt(&d, 0, 10), 0);
}

TEST(Evaluation, KeySpanEvaluatorUsesTheFullLengthAndTheKeySpan) {
    auto p = MakeNumber<CParameterComplexLong>({{0, 0}, {1, 255}}, 1);
    EXPECT_DOUBLE_EQ(GetLongParamCurveAt(p.get(), 128, 256), 127.5); // (t - 0) / 256, no n - 1
    EXPECT_DOUBLE_EQ(GetLongParamCurveAt(p.get(), 256, 256), 255);
    // The keys fall on frames 25, 50 and 75 of 100. Frame 60 lies in the second segment: 20 - 20 ×
    // 10 / 25 = 12.
    auto inner = MakeNumber<CParameterComplexLong>({{0.25, 10}, {0.5, 20}, {0.75, 0}}, 2);
    EXPECT_DOUBLE_EQ(GetLongParamCurveAt(inner.get(), 10, 100), 10); // before the first key
    EXPECT_DOUBLE_EQ(GetLongParamCurveAt(inner.get(), 80, 100), 0);  // after the last key
    EXPECT_DOUBLE_EQ(GetLongParamCurveAt(inner.get(), 60, 100), 12);
}

// Keys sit on frames 0, 5 and 10. Times 2.5 and 7.5 are half-way through their segments and give
// 5, and NaN counts as time 0.
TEST(Evaluation, DoubleAtFractionalTimesHitsKeysOnlyOnTheirFrames) {
    auto p = MakeNumber<CParameterComplexDouble>({{0, 0}, {0.5, 10}, {1, 0}}, 2);
    EXPECT_DOUBLE_EQ(GetDoubleParamAtFraction(p.get(), 5.0, 11), 10);
    EXPECT_DOUBLE_EQ(GetDoubleParamAtFraction(p.get(), 2.5, 11), 5);
    EXPECT_DOUBLE_EQ(GetDoubleParamAtFraction(p.get(), 7.5, 11), 5);
    EXPECT_DOUBLE_EQ(GetDoubleParamAtFraction(p.get(), std::nan(""), 11), 0);
}

TEST(Evaluation, BoolStepsSwitchesAndLines) {
    // Mode 2 holds a key's value until the next key's frame, so the value changes exactly at 5 and
    // at 10.
    auto step = MakeBool({{0, false}, {0.5, true}, {1, false}}, 2);
    const std::vector<std::pair<int, int>> expected = {{4, 0}, {5, 1}, {9, 1}, {10, 0}, {0, 0}};
    for (auto [t, v] : expected)
        EXPECT_EQ(GetIntParamValueAt(step.get(), t, 11), v) << t;

    // Mode 1 switches only at n' = 10, not half-way.
    auto linear = MakeBool({{0, false}, {1, true}}, 1);
    EXPECT_EQ(GetIntParamValueAt(linear.get(), 9, 11), 0);
    EXPECT_EQ(GetIntParamValueAt(linear.get(), 10, 11), 1);

    // Two frames make n' = 1, so there is no frame between the keys and both results are key
    // values.
    auto curve = MakeBool({{0, false}, {1, true}}, 3);
    EXPECT_EQ(GetIntParamValueAt(curve.get(), 0, 2), 0);
    EXPECT_EQ(GetIntParamValueAt(curve.get(), 1, 2), 1);
    // The blend 1 - t / 10 is still 0.1 at frame 9 and above 1 for negative times, so the value
    // stays true until the last key is hit at frame 10.
    auto curveDown = MakeBool({{0, true}, {1, false}}, 3);
    for (int t = -3; t < 10; ++t)
        EXPECT_EQ(GetIntParamValueAt(curveDown.get(), t, 11), 1) << t;
    EXPECT_EQ(GetIntParamValueAt(curveDown.get(), 10, 11), 0);
    EXPECT_EQ(GetIntParamValueAtD(curveDown.get(), 3, 11), 1.0);
    EXPECT_TRUE(DoubleToBool(0.5));
    EXPECT_FALSE(DoubleToBool(0.49));
}

TEST(Evaluation, ColourBlendsPerChannel) {
    EXPECT_EQ(LerpColor(0x000000, 0x0000FF, 0.5), 0x000080u);      // 127.5 → 128 (ties to even)
    EXPECT_EQ(LerpColor(0x000000, 0x0000FD, 0.5), 0x00007Eu);      // 126.5 → 126
    EXPECT_EQ(LerpColor(0xFF102030, 0x00102030, 0.25), 0x102030u); // top byte dropped

    CParameterComplexColor c(nullptr, 0x000000, "c");
    // The newly built colour parameter already has a key 1, whose value is replaced here.
    c.SetKeyValue(1, std::uint32_t{0x0000FF});
    c.SetChangingModeQuiet(1);
    EXPECT_EQ(GetColorParamValueAt(&c, 5, 11), 0x000080u);
    // Mode 4 with zero handles blends linearly; with handles it eases.
    c.SetChangingModeQuiet(4);
    c.RecalcCurves();
    EXPECT_EQ(GetColorParamValueAt(&c, 5, 11), 0x000080u);
    // The colour evaluator reads the handles directly, so the curves need no rebuild after this.
    // Over n' = 10 the handles are 3 and -3 frames, which makes P = Q = 1.5 and the blend even.
    c.GetKeyPoint(0)->SetHandle2(0.3, 0);
    c.GetKeyPoint(1)->SetHandle1(-0.3, 0);
    EXPECT_EQ(GetColorParamValueAt(&c, 5, 11), 0x000080u); // symmetric handles
    c.GetKeyPoint(1)->SetHandle1(-0.1, 0);                 // P = 1.5, Q = 0.5: 255 / 4 = 63.75
    EXPECT_EQ(GetColorParamValueAt(&c, 5, 11), 0x000040u);
}

// Covers both handles missing, one missing on either side, and P + Q = 0: with c = d = -3 at s =
// 0.5, P is -1.5 and Q is 1.5.
TEST(Evaluation, BezierColorCasesAndCancellingHandles) {
    EXPECT_EQ(BezierColor(0, 0xFF, 0.5, 10, 0, 0), LerpColor(0, 0xFF, 0.5));
    // Only c near 0: c = max(d + L, 0); with d = -4, L = 10: c = 6, P = 3, Q = 2.
    EXPECT_EQ(BezierColor(0, 100, 0.5, 10, 0, -4), 40u);
    // Only d near 0: d = -(L - c) = -6 with c = 4: P = 2, Q = 3.
    EXPECT_EQ(BezierColor(0, 100, 0.5, 10, 4, 0), 60u);
    // Free handles pointing the wrong way cancel out: no division by zero.
    EXPECT_EQ(BezierColor(0, 100, 0.5, 10, -3, -3), LerpColor(0, 100, 0.5));
}

TEST(Evaluation, DamagedKeysGiveDefinedValues) {
    // The damaged positions leave the key frames out of ascending order. The exact values are left
    // open; the test requires only that they are finite before, inside and after the span.
    for (int mode = 0; mode <= 4; ++mode) {
        auto p = MakeNumber<CParameterComplexDouble>({{0, 1},
                                                      {std::nan(""), 5},
                                                      {0.5, 3},
                                                      {-std::numeric_limits<double>::infinity(), 2},
                                                      {1, 9}},
                                                     mode);
        for (int t = -1; t < 12; ++t)
            EXPECT_TRUE(std::isfinite(GetDoubleParamValueAt(p.get(), t, 11))) << mode << " " << t;
    }
    auto inf = MakeNumber<CParameterComplexLong>(
        {{0, 1}, {std::numeric_limits<double>::infinity(), 5}, {1, 9}}, 2);
    EXPECT_TRUE(std::isfinite(GetLongParamValueAt(inf.get(), 4, 11)));
    auto empty = MakeNumber<CParameterComplexLong>({}, 2);
    // Without keys the first number of the current value pair is the result, hence 7 and not 8.
    empty->SetCurrentValue({7, 8});
    EXPECT_EQ(GetLongParamValueAt(empty.get(), 4, 11), 7);
    CParameterComplexColor c(nullptr, 0x123456, "c");
    c.DeleteAllPoints();
    c.SetChangingModeQuiet(3);
    EXPECT_EQ(GetColorParamValueAt(&c, 2, 10), 0x123456u);
    auto b = MakeBool({}, 2);
    EXPECT_EQ(GetIntParamValueAt(b.get(), 2, 10), 0);
}

// The hints only speed the search up: any order of frames gives the sequential values.
TEST(Evaluation, RandomOrderEqualsSequentialInEveryMode) {
    // The fixed seed makes the generator deliver the same sequence in each run, so a failure can
    // be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0.0, 1.0), val(-100, 100);
    for (int round = 0; round < 20; ++round) {
        // Inner keys on distinct frames (two keys on one frame may answer by the hint).
        std::vector<int> frames(35);
        // Shuffling 1 to 35 and keeping five picks distinct inner frames, none of them on the end
        // frames 0 and 36. They are sorted again because the search expects ascending keys.
        for (int i = 0; i < 35; ++i)
            frames[static_cast<std::size_t>(i)] = i + 1;
        std::shuffle(frames.begin(), frames.end(), rng);
        frames.resize(5);
        std::sort(frames.begin(), frames.end());
        std::vector<double> positions = {0};
        // The shift stays within 0.45 of a frame, so each position still rounds to its chosen
        // frame when multiplied by 36.
        for (int f : frames)
            positions.push_back((f + (pos(rng) - 0.5) * 0.9) / 36.0);
        positions.push_back(1);
        std::vector<std::pair<double, double>> keys;
        // Values are rounded to whole numbers so that the integer kind can hold them without loss.
        for (double p : positions)
            keys.emplace_back(p, std::round(val(rng)));
        // Gives n' = 36, the divisor used for the positions above; the two must change together.
        const int n = 37;
        for (int mode = 0; mode <= 4; ++mode) {
            // Separate objects, so that the ascending pass over a leaves no hints behind for b and
            // l.
            auto a = MakeNumber<CParameterComplexDouble>(keys, mode);
            auto b = MakeNumber<CParameterComplexDouble>(keys, mode);
            auto l = MakeNumber<CParameterComplexLong>(keys, mode);
            // Times run from -2 to 38, which includes frames before the first key and past the
            // last. The value for time t is stored at seq[t + 2].
            std::vector<int> order(n + 4);
            for (int t = 0; t < n + 4; ++t)
                order[static_cast<std::size_t>(t)] = t - 2;
            std::vector<double> seq;
            for (int t : order)
                seq.push_back(GetDoubleParamValueAt(a.get(), t, n));
            std::shuffle(order.begin(), order.end(), rng);
            for (int t : order) {
                EXPECT_DOUBLE_EQ(GetDoubleParamValueAt(b.get(), t, n),
                                 seq[static_cast<std::size_t>(t + 2)])
                    << "mode " << mode << " t " << t;
                // Integer-valued keys: the integer kind gives the same values.
                EXPECT_DOUBLE_EQ(GetLongParamValueAt(l.get(), t, n),
                                 seq[static_cast<std::size_t>(t + 2)]);
            }
            // A constant parameter equals its first key everywhere.
            auto c = MakeNumber<CParameterComplexDouble>({{0, keys[0].second}, {1, keys[0].second}},
                                                         mode);
            for (int t : order)
                EXPECT_DOUBLE_EQ(GetDoubleParamValueAt(c.get(), t, n), keys[0].second);
        }
    }
}

} // namespace
