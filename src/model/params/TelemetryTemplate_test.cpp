// The telemetry template: readings mapped into a parameter's levels, sampled over the whole track
// or over the pieces placed on the timeline, averaged, filtered and post-processed per value type.

#include "model/params/TelemetryTemplate.h"

#include <gtest/gtest.h>

#include "model/params/KeyListTestSupport.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"

namespace {

using Key = KeyPV;

// Samples every 100 ms from 0.
TelemetryTrack Track(std::vector<double> readings, bool three = false) {
    TelemetryTrack t;
    t.ThreeChannels = three;
    const std::size_t n = readings.size() / (three ? 3 : 1);
    for (std::size_t i = 0; i < n; ++i)
        t.Times.push_back(100.0 * double(i));
    t.Readings = std::move(readings);
    return t;
}

// Readings 0..100 on every channel map to the same levels 0..100, one reading a step.
TelemetryTemplateContext Context(const TelemetryTrack& track) {
    TelemetryTemplateContext c;
    c.Track = &track;
    for (int ch = 0; ch < 3; ++ch) {
        c.ReadingMin[ch] = 0;
        c.ReadingMax[ch] = 100;
        c.ReadingReciprocalWidth[ch] = 0.01;
    }
    c.Settings.ParamMin = 0;
    c.Settings.ParamMax = 100;
    c.Settings.WindowSize = 1;
    c.Settings.TimeMs = 100;
    return c;
}

TEST(TelemetryTemplate, SamplesTheWholeTrack) {
    const TelemetryTrack track = Track({10, 20, 40, 80, 50, 30});
    TelemetryTemplateContext c = Context(track);
    CParameterComplexDouble p(nullptr, {1.0, 2.0}, "Level");
    p.AppendKeyPoint(0.5, 7.0, 0, 3, 0, 0); // an inner key the run removes
    std::swap(p.GetPoints()[1], p.GetPoints()[2]);

    EXPECT_TRUE(ApplyTelemetryTemplate(c, &p));
    EXPECT_TRUE(c.FromSamples);
    EXPECT_EQ(p.GetChangingMode(), 2);
    // Sampling starts one step in and stops in the last interval; the ends take the first and last
    // readings.
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{
                               {0, 10}, {0.2, 20}, {0.4, 40}, {0.6, 80}, {0.8, 50}, {1, 30}}));

    // Steps between samples interpolate; the last step is clipped to the end.
    c.Settings.TimeMs = 150;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p),
                KeysAre(std::vector<Key>{{0, 10}, {0.3, 30}, {0.6, 80}, {0.9, 40}, {1, 30}}));

    // The moving average starts with zeros: the third value is (r1 + r2 + r3) / 10 ...
    c.Settings.TimeMs = 100;
    c.Settings.WindowSize = 10;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_DOUBLE_EQ(p.GetKeyValueAt(3), (20 + 40 + 80) / 10.0);
    // ... or with the first reading when asked.
    c.PrimeWindow = true;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_DOUBLE_EQ(p.GetKeyValueAt(1), 20);
    EXPECT_DOUBLE_EQ(p.GetKeyValueAt(3), (8 * 20 + 40 + 80) / 10.0);

    // The minimum change drops values too close to the last kept one.
    c.PrimeWindow = false;
    c.Settings.WindowSize = 1;
    c.MinChangeOn = true;
    c.MinChange = 25;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p),
                KeysAre(std::vector<Key>{{0, 10}, {0.2, 20}, {0.6, 80}, {0.8, 50}, {1, 30}}));
}

TEST(TelemetryTemplate, ReadingsMapIntoTheLevels) {
    const TelemetryTrack track = Track({10, 20, 40, 80});
    TelemetryTemplateContext c = Context(track);
    c.Settings.ParamMin = 1;
    c.Settings.ParamMax = 3; // levels 1..3 shown, stored × 100
    CParameterComplexLong p(nullptr, 0, "Level");
    p.SetDivider(100);
    p.SetRange(0, 1000);
    TelemetryMapping m;
    m.Base = 100;
    m.Span = 200;
    EXPECT_DOUBLE_EQ(MapTelemetryValue(c, m, 50), 200);
    EXPECT_DOUBLE_EQ(MapTelemetryValue(c, m, 250), 300); // normalised reading clamped to 1
    EXPECT_DOUBLE_EQ(MapTelemetryValue(c, m, -20), 100); // ... and to 0
    c.UnitCode = 0x101;                                  // low byte 1: m/s to km/h
    EXPECT_DOUBLE_EQ(MapTelemetryValue(c, m, 10), 100 + 0.36 * 200);
    c.UnitCode = 0;

    // The correction of a single-channel track applies whatever channel it names; a negative scale
    // lets normalised readings go down to -1.
    c.CorrectionOn = true;
    c.CorrectionChannel = 2;
    c.CorrectionScale = -1;
    c.CorrectionOffset = 0;
    m.LowerClamp = -1;
    EXPECT_DOUBLE_EQ(MapTelemetryValue(c, m, 50), 0);
    const TelemetryTrack three = Track({50, 0, 0, 50, 0, 0}, true);
    c.Track = &three;
    EXPECT_DOUBLE_EQ(MapTelemetryValue(c, m, 50), 200); // channel 0 is not the one corrected
    c.CorrectionChannel = 255;
    EXPECT_DOUBLE_EQ(MapTelemetryValue(c, m, 50), 0);
    c.CorrectionOn = false;
    c.ClampToReadingRange = true;
    c.ReadingMin[0] = 20;
    c.ReadingMax[0] = 60;
    EXPECT_DOUBLE_EQ(MapTelemetryValue(c, m, 90), 100 + 0.4 * 200);
    c = Context(track);
    c.Settings.ParamMin = 1;
    c.Settings.ParamMax = 3;

    // Invert mirrors the level within the parameter's range (here 0..1000).
    c.Settings.Invert = 1;
    EXPECT_TRUE(ApplyTelemetryTemplate(c, &p));
    EXPECT_THAT(KeysOf(p),
                KeysAre(std::vector<Key>{{0, 880}, {1.0 / 3, 860}, {2.0 / 3, 820}, {1, 740}}));
}

TEST(TelemetryTemplate, ChannelsAndMagnitude) {
    // A single-channel track read with CoordType 2 gives channel 0.
    const TelemetryTrack single = Track({10, 20, 30, 40});
    TelemetryTemplateContext c = Context(single);
    c.Settings.CoordType = 2;
    CParameterComplexDouble p(nullptr, 0.0, "Level");
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p),
                KeysAre(std::vector<Key>{{0, 10}, {1.0 / 3, 20}, {2.0 / 3, 30}, {1, 40}}));

    const TelemetryTrack three = Track({3, 4, 70, 6, 8, 71, 9, 12, 72, 30, 40, 73}, true);
    c = Context(three);
    c.Settings.CoordType = 2;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p),
                KeysAre(std::vector<Key>{{0, 70}, {1.0 / 3, 71}, {2.0 / 3, 72}, {1, 73}}));

    // CoordType 3: the magnitude of channels 0 and 1; channel 1 has its own levels (0..200 here,
    // so its readings count double).
    c.Settings.CoordType = 3;
    c.SecondChannelMin = 0;
    c.SecondChannelMax = 200;
    c.MinChangeOn = true; // never with the magnitude
    c.MinChange = 1000;
    CParameterComplexLong l(nullptr, 0, "Size");
    EXPECT_TRUE(ApplyTelemetryTemplate(c, &l));
    EXPECT_THAT(KeysOf(l),
                KeysAre(std::vector<Key>{{0, 9}, {1.0 / 3, 17}, {2.0 / 3, 26}, {1, 85}}));

    // Up to the smaller key count; another kind changes nothing.
    CParameterComplexDouble a(nullptr, {3.0, 1.0}, "A"), b(nullptr, {4.0, 4.0}, "B");
    a.AppendKeyPoint(1.0, 2.0, 0, 3, 0, 0);
    b.GetPoints().pop_back();
    CombineKeyValuesAsMagnitude(&a, &b);
    EXPECT_THAT(KeysOf(a), KeysAre(std::vector<Key>{{0, 5}, {1, 1}, {1, 2}}));
    CombineKeyValuesAsMagnitude(&a, &l);
    EXPECT_THAT(KeysOf(a), KeysAre(std::vector<Key>{{0, 5}, {1, 1}, {1, 2}}));
}

TEST(TelemetryTemplate, PiecesOnTheTimeline) {
    const TelemetryTrack track = Track({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0});
    TelemetryTemplateContext c = Context(track);
    c.WindowStart = 0;
    c.WindowEnd = 1000;
    CParameterComplexDouble p(nullptr, 0.0, "Level");

    // A piece starting inside the window: its track start at its place; key 0 takes the first
    // value, the appended last key the value before it.
    c.Segments = {{100, 300, 200, 400}};
    EXPECT_TRUE(ApplyTelemetryTemplate(c, &p));
    // Sampling stops after the step whose sample interval reaches the piece's end.
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{{0, 20}, {0.2, 20}, {0.3, 30}, {1, 30}}));

    // A piece starting before the window is sampled from the window's start; one ending after it
    // up to the window's end.
    c.Segments = {{0, 1000, -300, 700}, {200, 900, 800, 1500}};
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{{0, 40},
                                                    {0.1, 50},
                                                    {0.2, 60},
                                                    {0.3, 70},
                                                    {0.4, 80},
                                                    {0.5, 90},
                                                    {0.6, 100},
                                                    {0.8, 30},
                                                    {0.9, 40},
                                                    {1, 40}}));

    // Minimum and maximum per piece: each piece's first and last keys take its result.
    c.Settings.ValueType = 7;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p),
                KeysAre(std::vector<Key>{{0, 100}, {0.6, 100}, {0.8, 100}, {0.9, 100}, {1, 100}}));
    c.Settings.ValueType = 6;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p),
                KeysAre(std::vector<Key>{{0, 40}, {0.6, 40}, {0.8, 30}, {0.9, 30}, {1, 30}}));

    // A single piece wholly after the window: a constant curve at the first reading, not from
    // samples; wholly before it: at the last reading.
    c.Settings.ValueType = 0;
    c.Segments = {{0, 1000, 1200, 2200}};
    EXPECT_FALSE(ApplyTelemetryTemplate(c, &p));
    EXPECT_FALSE(c.FromSamples);
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{{0, 10}, {1, 10}}));
    c.Segments = {{0, 1000, -1200, -200}};
    EXPECT_FALSE(ApplyTelemetryTemplate(c, &p));
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{{0, 0}, {1, 0}}));
}

TEST(TelemetryTemplate, ValueTypes) {
    const TelemetryTrack track = Track({50, 30, 60, 20, 90, 10});
    TelemetryTemplateContext c = Context(track);
    CParameterComplexDouble p(nullptr, 0.0, "Level");
    struct Case {
        int type;
        std::vector<double> values;
    } cases[] = {
        {1, {50, 30, 30, 20, 20, 10}},
        {2, {50, 50, 60, 60, 90, 90}},
        {3, {50, 40, 140 / 3.0, 40, 50, 260 / 6.0}},
        {7, {90, 90, 90, 90}}, // the whole track is one piece
    };
    for (const auto& k : cases) {
        c.Settings.ValueType = k.type;
        ApplyTelemetryTemplate(c, &p);
        std::vector<double> values;
        for (const Key& key : KeysOf(p))
            values.push_back(key.value);
        EXPECT_THAT(values, testing::Pointwise(testing::DoubleEq(), k.values)) << k.type;
    }

    // Angles ignore the stored levels and window and unwrap across ±180.
    const TelemetryTrack angles = Track({170, 179, -175, -160, 170});
    c = Context(angles);
    c.ReadingMin[0] = -180;
    c.ReadingReciprocalWidth[0] = 1 / 360.0;
    c.Settings.ValueType = 5;
    c.Settings.ParamMin = 0;
    c.Settings.ParamMax = 90;
    c.Settings.WindowSize = 10;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{
                               {0, 170}, {0.25, 179}, {0.5, 185}, {0.75, 200}, {1, 170}}));

    // Median differences: scaled so that the largest reaches the level on its side.
    const TelemetryTrack steps = Track({0, 0, 10, 10, 30, 30, 30});
    c = Context(steps);
    c.Settings.ValueType = 8;
    c.Settings.WindowSize = 1;
    c.Settings.ParamMin = -50;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{{0, 0},
                                                    {1 / 6.0, 0},
                                                    {2 / 6.0, 50},
                                                    {3 / 6.0, 0},
                                                    {4 / 6.0, 100},
                                                    {5 / 6.0, 0},
                                                    {1, 0}}));
    c.KeepRawDifferences = true;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_DOUBLE_EQ(p.GetKeyValueAt(4), 30); // 1.5 × 20: the levels -50..100 map the readings

    // The median of the samples within each step (the upper middle one).
    const TelemetryTrack noisy = Track({5, 1, 9, 2, 8, 3, 7, 4, 6});
    c = Context(noisy);
    c.Settings.ValueType = 4;
    c.Settings.TimeMs = 300;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{{0, 5}, {0.375, 5}, {0.75, 7}, {1, 6}}));
    EXPECT_EQ(MedianOfSamples({4, 1, 3, 2}), 3);
    EXPECT_EQ(MedianOfSamples({}), 0);
}

TEST(TelemetryTemplate, TwoSamples) {
    const TelemetryTrack track = Track({20, 60});
    TelemetryTemplateContext c = Context(track);
    CParameterComplexDouble p(nullptr, 0.0, "Level");
    p.SetChangingModeQuiet(3);
    EXPECT_FALSE(ApplyTelemetryTemplate(c, &p));
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{{0, 20}, {1, 60}}));
    EXPECT_EQ(p.GetChangingMode(), 3);
    c.Settings.ValueType = 3;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{{0, 20}, {1, 40}}));
    c.Settings.ValueType = 6;
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{{0, 20}, {1, 20}}));

    // A parameter with a range reads the two readings in thousandths.
    const TelemetryTrack small = Track({0.02, 0.06});
    c = Context(small);
    p.SetRange(0.0, 100.0);
    ApplyTelemetryTemplate(c, &p);
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{{0, 20}, {1, 60}}));
}

TEST(TelemetryTemplate, RefusedInputsChangeNothing) {
    const TelemetryTrack one = Track({5});
    const TelemetryTrack shortReadings = [] {
        TelemetryTrack t = Track({5, 6, 7});
        t.Readings.resize(1);
        return t;
    }();
    const TelemetryTrack good = Track({5, 6, 7});
    CParameterComplexDouble p(nullptr, {1.0, 2.0}, "Level");
    CParameterEnum choice(nullptr, 1, "Choice");

    TelemetryTemplateContext c = Context(good);
    c.Track = nullptr;
    EXPECT_FALSE(ApplyTelemetryTemplate(c, &p));
    c = Context(one);
    EXPECT_FALSE(ApplyTelemetryTemplate(c, &p));
    c = Context(shortReadings);
    EXPECT_FALSE(ApplyTelemetryTemplate(c, &p));
    c = Context(good);
    c.Settings.TimeMs = 0;
    EXPECT_FALSE(ApplyTelemetryTemplate(c, &p));
    c.Settings.TimeMs = NAN;
    EXPECT_FALSE(ApplyTelemetryTemplate(c, &p));
    EXPECT_THAT(KeysOf(p), KeysAre(std::vector<Key>{{0, 1}, {1, 2}}));
    EXPECT_EQ(p.GetChangingMode(), 1);

    c = Context(good);
    EXPECT_FALSE(ApplyTelemetryTemplate(c, &choice));
    EXPECT_FALSE(ApplyTelemetryTemplate(c, nullptr));
    EXPECT_EQ(choice.GetValue(), 1);

    // A tiny step over a long track takes a bounded number of steps.
    TelemetryTrack longTrack = Track({1, 2, 3});
    longTrack.Times = {0, 1e9, 2e9};
    c = Context(longTrack);
    c.Settings.TimeMs = 1e-3;
    EXPECT_TRUE(ApplyTelemetryTemplate(c, &p));
    EXPECT_LE(p.GetKeyPointCount(), 1000002);
}

TEST(TelemetryTemplate, UnitConversions) {
    struct Case {
        std::uint32_t code;
        double expected;
    } cases[] = {{1, 36},           {0x201, 36}, {2, 22.3694},          {11, 10 / 0.3048},
                 {22, 10 / 0.3048}, {12, 0.01},  {13, 0.01 * 0.621371}, {21, 10 / 9.80665},
                 {0, 10},           {3, 10},     {0xFF0C, 0.01}};
    for (const auto& k : cases)
        EXPECT_DOUBLE_EQ(ConvertTelemetryUnit(10, k.code), k.expected) << k.code;
}

} // namespace
