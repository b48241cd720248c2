/*
 * Checks the templates by comparing complete lists of positions and values on small parameters
 * built in place. The wave tests use round frequencies and phases whose keys can be worked out by
 * hand and compared exactly, while the fading sine is tested through its properties:
 * repeatability, bounds, order and shrinking peaks. Several tests apply one template after another
 * to the same parameter, which also shows that each run replaces the inner keys of the one before.
 */
#include "model/params/KeyTemplates.h"

#include <gtest/gtest.h>

namespace {

// The frequency and phase are assigned after the initialisation, so its own values cannot replace
// them.
ParamTemplateSettings Wave(int number, double min, double max, double frequency, double phase) {
    ParamTemplateSettings s;
    InitParamTemplateSettings(&s, number, min, max);
    s.Frequency = frequency;
    s.Phase = phase;
    return s;
}

// Integers are widened to double so that one list type serves both kinds of parameter.
template <class P> std::vector<std::pair<double, double>> Keys(const P& p) {
    std::vector<std::pair<double, double>> keys;
    for (const auto& k : p.GetPoints())
        keys.emplace_back(k->m_Position, double(k->m_Value));
    return keys;
}

using KeyList = std::vector<std::pair<double, double>>;

TEST(KeyTemplates, TemplateZeroOnlyRemovesInnerKeys) {
    CParameterComplexDouble d(nullptr, {1.0, 2.0}, "Level");
    InsertDoubleKeyPoint(&d, 1, 0.5, 9);
    InsertDoubleKeyPoint(&d, 2, 0.75, 8);
    ASSERT_EQ(d.GetKeyPointCount(), 4);
    const int mode = d.GetChangingMode();
    ApplyParamTemplate(Wave(0, 0, 10, 1, 0), &d);
    // The end keys keep 1 and 2 although the settings ask for 0..10.
    EXPECT_EQ(Keys(d), (KeyList{{0, 1}, {1, 2}}));
    EXPECT_EQ(d.GetChangingMode(), mode);
    ApplyParamTemplate(Wave(1, 0, 10, 1, 0), nullptr); // ignored
}

TEST(KeyTemplates, ZigZagOnADouble) {
    CParameterComplexDouble d(nullptr, 0.0, "Level");
    ApplyParamTemplate(Wave(1, 0, 10, 1, 0), &d);
    EXPECT_EQ(Keys(d), (KeyList{{0, 0}, {0.5, 10}, {1, 0}}));
    EXPECT_EQ(d.GetChangingMode(), 2);
    ApplyParamTemplate(Wave(1, 0, 10, 1, 90), &d);
    // A quarter period into a rise that lasts half a period: 0.25 / 0.5 × 10 = 5.
    EXPECT_EQ(Keys(d).front().second, 5);

    // Levels in shown units are stored × divider and kept inside the range.
    CParameterComplexLong l(nullptr, 0, "Size");
    l.SetDivider(10);
    l.SetRange(0, 50);
    ApplyParamTemplate(Wave(1, 0, 10, 2, 0), &l);
    // The maximum becomes 10 × 10 = 100 and is cut to 50; two periods put the turning points 0.25
    // apart.
    EXPECT_EQ(Keys(l), (KeyList{{0, 0}, {0.25, 50}, {0.5, 0}, {0.75, 50}, {1, 0}}));
}

TEST(KeyTemplates, SawtoothDropsAtOnePosition) {
    CParameterComplexDouble d(nullptr, 0.0, "Level");
    ApplyParamTemplate(Wave(2, 0, 10, 2, 0), &d);
    const KeyList keys = Keys(d);
    // The pair at 0.5 is the drop. The second rise finishes exactly at position 1, so the end
    // value is 10 and no second drop follows.
    EXPECT_EQ(keys, (KeyList{{0, 0}, {0.5, 10}, {0.5, 0}, {1, 10}}));

    ApplyParamTemplate(Wave(3, 0, 10, 2, 0), &d);
    EXPECT_EQ(Keys(d), (KeyList{{0, 10}, {0.5, 0}, {0.5, 10}, {1, 0}}));

    // Holds: "Rectangle" keeps each level for half a period, so it starts high.
    ApplyParamTemplate(Wave(5, 0, 10, 1, 0), &d);
    // The ramps have no width here, so the only inner keys are the end of the high hold and the
    // drop, both at 0.5.
    EXPECT_EQ(Keys(d), (KeyList{{0, 10}, {0.5, 10}, {0.5, 0}, {1, 0}}));
}

TEST(KeyTemplates, SinusoidPlacesExtremesWithHandles) {
    CParameterComplexDouble d(nullptr, 0.0, "Level");
    ApplyParamTemplate(Wave(6, 0, 10, 2, 0), &d);
    EXPECT_EQ(d.GetChangingMode(), 4);
    const KeyList keys = Keys(d);
    // Two periods from phase 0 give three extremes, plus the two end keys.
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[1], (std::pair<double, double>{0.25, 10}));
    EXPECT_EQ(keys[2], (std::pair<double, double>{0.5, 0}));
    EXPECT_EQ(keys[3], (std::pair<double, double>{0.75, 10}));
    EXPECT_EQ(keys.front().second, 0);
    EXPECT_EQ(keys.back().second, 0);
    const auto& first = *d.GetPoints().front();
    // The segment to the next key is 0.25 wide, and phase 0 leaves the end handles untilted.
    EXPECT_NEAR(first.GetHandle2().dx, 0.25 * 0.3642124232, 1e-12);
    EXPECT_TRUE(first.IsHandle2Set());
    EXPECT_FALSE(first.IsHandle1Set());
    const auto& inner = *d.GetPoints()[2];
    EXPECT_TRUE(inner.IsHandle1Set() && inner.IsHandle2Set());
    // The incoming handle points back towards the previous key, so its dx is negative.
    EXPECT_NEAR(inner.GetHandle1().dx, -0.25 * 0.3642124232, 1e-12);
}

FadingSineSettings Sine() {
    FadingSineSettings s;
    s.MinValue = 0;
    s.MaxValue = 100;
    s.StartValue = 0;
    s.EndValue = 0;
    s.RgnAmpl = 1;
    s.RgnFreq = 1;
    s.RightCPA = 20;
    s.LeftCPA = 20;
    s.RngCPRight = 1;
    return s;
}

TEST(KeyTemplates, FadingSineIsRepeatableAndFades) {
    CParameterComplexDouble a(nullptr, 0.0, "Level"), b(nullptr, 0.0, "Level");
    a.SetRange(0, 100);
    b.SetRange(0, 100);
    ApplyFadingSineTemplate(Sine(), &a);
    ApplyFadingSineTemplate(Sine(), &b);
    EXPECT_EQ(a.GetChangingMode(), 4);
    ASSERT_GT(a.GetKeyPointCount(), 4);
    EXPECT_EQ(Keys(a), Keys(b));
    for (int i = 0; i < a.GetKeyPointCount(); ++i) {
        // Random tilts are drawn after all the wave keys, so equal handles also show that both
        // runs used the same number of draws.
        EXPECT_EQ(a.GetKeyPoint(i)->GetHandle2(), b.GetKeyPoint(i)->GetHandle2());
        const double v = a.GetKeyPoint(i)->m_Value, p = a.GetKeyPoint(i)->m_Position;
        EXPECT_TRUE(v >= 0 && v <= 100) << i;
        EXPECT_TRUE(p >= 0 && p <= 1) << i;
        if (i > 0) {
            // Keys may share a position but must not go backwards.
            EXPECT_GE(p, a.GetKeyPoint(i - 1)->m_Position) << i;
        }
    }
    // A different seed moves the keys.
    FadingSineSettings other = Sine();
    other.Seed = 7;
    ApplyFadingSineTemplate(other, &b);
    EXPECT_NE(Keys(a), Keys(b));

    // Without randomness the swing shrinks from key to key (fading out from the maximum).
    FadingSineSettings plain;
    plain.MinValue = 0;
    plain.MaxValue = 100;
    plain.StartValue = 0;
    plain.EndValue = 0;
    plain.Frequency = 3;
    ApplyFadingSineTemplate(plain, &b);
    std::vector<double> peaks;
    // The end keys are left out, and so are the keys on the base level 0 that lie between the
    // peaks.
    for (int i = 1; i + 1 < b.GetKeyPointCount(); ++i)
        if (b.GetKeyPoint(i)->m_Value > 0)
            peaks.push_back(b.GetKeyPoint(i)->m_Value);
    ASSERT_GE(peaks.size(), 2u);
    for (std::size_t i = 1; i < peaks.size(); ++i)
        EXPECT_LT(peaks[i], peaks[i - 1]);
    EXPECT_NEAR(peaks[0], 100, 1e-9); // full swing first, then 15 % less each time
    // The base key between two peaks uses up a fade step as well, so the second peak is 100 ×
    // 0.7225 = 72.25.
    EXPECT_NEAR(peaks[1], 100 * 0.85 * 0.85, 1e-9);
}

TEST(KeyTemplates, InsertionRoutines) {
    CParameterComplexLong l(nullptr, {0, 10}, "Size");
    InsertLongKeyPoint(&l, 1, 0.5, 5, 1, 2, 3, 4);
    // With three keys present, 3 is the highest index accepted.
    InsertLongKeyPoint(&l, 9, 0.7, 6); // outside: ignored
    ASSERT_EQ(l.GetKeyPointCount(), 3);
    EXPECT_EQ(l.GetKeyPoint(1)->m_Value, 5);
    EXPECT_TRUE(l.GetKeyPoint(1)->GetSmooth());
    EXPECT_EQ(l.GetKeyPoint(1)->GetCurveType(), 2);
    EXPECT_EQ(l.GetKeyPoint(1)->GetLowCount(), 3);
    EXPECT_EQ(l.GetKeyPoint(1)->GetHighCount(), 4);
    InsertDoubleKeyPoint(&l, 1, 0.5, 5); // not a double: ignored
    EXPECT_EQ(l.GetKeyPointCount(), 3);

    CParameterComplexDouble d(nullptr, 0.0, "Level");
    // Index 2 equals the count, so the key is appended; the former end key is then at index 1 and
    // is the one removed.
    InsertDoubleKeyPoint(&d, 2, 1.0, 3);
    RemoveDoubleKeyPointAt(&d, 1);
    EXPECT_EQ(Keys(d), (KeyList{{0, 0}, {1, 3}}));

    // A new parameter has no telemetry record until one is set.
    EXPECT_EQ(GetTelemetryTemplateSettings(&d), nullptr);
    TelemetryTemplateSettings t;
    d.SetTelemetrySettings(&t);
    EXPECT_NE(GetTelemetryTemplateSettings(&d), nullptr);
    EXPECT_EQ(GetTelemetryTemplateSettings(nullptr), nullptr);
}

} // namespace
