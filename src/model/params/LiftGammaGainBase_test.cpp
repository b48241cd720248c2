/*
 * Checks lift, gamma, gain and level settings from three sides: when they count as changed, how a
 * stored block is read back at various lengths, and how the tables built from them alter pixels.
 * The storage tests write a block through a ParamFile and load it into an object. The table tests
 * take a ready object from Built and send a single row of pixels through RunProcess. Pixels are
 * four bytes in the order blue, green, red, alpha, whereas channel 0 of the output tables is red.
 */
#include "model/params/LiftGammaGainBase.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/params/ParamStoreTestSupport.h"

using qc::paramtest::ParamFile;

namespace {

// Writes an older block with `count` values, each its index + 100.
void WriteStoredValues(ParamFile& file, int count, std::int32_t keepLuma) {
    file.Write([&](CStorageWriter&, CPropertiesWriter& w) {
        std::vector<double> v(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            v[static_cast<std::size_t>(i)] = i + 100;
        w.WriteInt("LGGExists", 1);
        w.WriteInt("LGGKeepLuma", keepLuma);
        if (count > 0)
            w.WriteDoubleArray("LGGValues", v.data(), v.size());
        return true;
    });
}

} // namespace

// The pivot and the qualifier only shape or limit a grade, so without one they must leave
// IsChanged false, even with the qualifier switched on. Save then writes no entry at all, so a
// neutral object adds nothing to the file.
TEST(LiftGammaGain, NeutralSettingsAreNotChangedAndWriteNothing) {
    CLiftGammaGainBase lgg;
    EXPECT_FALSE(lgg.IsChanged());
    lgg.SetValue(CLiftGammaGainBase::kPivot, 0.7); // kept, but not a colour change
    lgg.SetValue(CLiftGammaGainBase::kHueLow, 0.2);
    EXPECT_TRUE(lgg.HasQualifierRanges());
    lgg.SetQualifierEnabled(true);
    EXPECT_FALSE(lgg.IsChanged());
    ParamFile file;
    file.Write([&](CStorageWriter&, CPropertiesWriter& w) { return lgg.Save(w); });
    EXPECT_TRUE(file.Names().empty());
}

TEST(LiftGammaGain, EachColourOrLevelValueCountsAsChanged) {
    struct Case {
        int index;
        double value;
    };
    // A fresh object per case keeps each index independent of the others. The 0 at index 17 is a
    // real change because that level does not default to 0.
    for (Case c : {Case{0, 0.25}, Case{5, -0.1}, Case{11, 0.5}, Case{14, 0.01}, Case{15, -0.5},
                   Case{16, 0.9}, Case{17, 0}, Case{18, 0.5}}) {
        CLiftGammaGainBase lgg;
        lgg.SetValue(c.index, c.value);
        EXPECT_TRUE(lgg.IsChanged()) << c.index;
    }
}

TEST(LiftGammaGain, ChangedSettingsRoundTrip) {
    CLiftGammaGainBase lgg;
    CLiftGammaGainBase::Settings s;
    // Gives each index its own value, from -0.1 at index 0 upwards, so that a swapped or shifted
    // element breaks the comparison after loading.
    for (int i = 0; i < CLiftGammaGainBase::kValueCount; ++i)
        s.Values[static_cast<std::size_t>(i)] = i * 0.01 - 0.1;
    // KeepLuma defaults to true, so only a stored false shows that the flag was really read back.
    s.KeepLuma = false;
    lgg.SetSettings(s);
    ParamFile file;
    ASSERT_TRUE(file.Write([&](CStorageWriter&, CPropertiesWriter& w) { return lgg.Save(w); }));
    EXPECT_EQ(file.Names(), (std::vector<std::string>{"LGGExists", "LGGKeepLuma", "LGGValues"}));
    file.Read([&](CStorageReader&, CPropertiesReader& r) {
        CLiftGammaGainBase loaded;
        EXPECT_TRUE(loaded.Load(r));
        EXPECT_EQ(loaded.GetSettings(), s);
        EXPECT_FALSE(loaded.NeedsRebuild()); // loading rebuilds the tables
        return true;
    });
}

TEST(LiftGammaGain, OlderShortArraysKeepDefaultsForMissingGroups) {
    const auto defaults = CLiftGammaGainBase::DefaultValues();
    struct Case {
        int stored;
        int taken;
    };
    // Values are taken in whole groups that end at 21, 27 and 33; a partly stored group is
    // ignored. With 26 stored, indexes 0 to 20 become 100 to 120 and the rest keep their defaults.
    // With 20 stored nothing is taken, and with 40 everything past the 33rd value is dropped.
    for (Case c : {Case{20, 0}, Case{21, 21}, Case{26, 21}, Case{27, 27}, Case{32, 27},
                   Case{33, 33}, Case{40, 33}}) {
        ParamFile file;
        WriteStoredValues(file, c.stored, 0);
        file.Read([&](CStorageReader&, CPropertiesReader& r) {
            CLiftGammaGainBase lgg;
            lgg.Load(r);
            for (int i = 0; i < CLiftGammaGainBase::kValueCount; ++i)
                EXPECT_EQ(lgg.GetValue(i), i < c.taken ? i + 100 : defaults[std::size_t(i)])
                    << c.stored << " values, index " << i;
            // The flag is read independently of the array: it must be false even in the 20-value
            // case, where no value is accepted.
            EXPECT_FALSE(lgg.GetSettings().KeepLuma);
            return true;
        });
    }
}

TEST(LiftGammaGain, AbsentBlockAndMissingKeepLumaKeepDefaults) {
    ParamFile file;
    file.Write([](CStorageWriter&, CPropertiesWriter& w) {
        return w.WriteInt("LGGExists", 0) && w.WriteDoubleArray("LGGValues", nullptr, 0);
    });
    file.Read([](CStorageReader&, CPropertiesReader& r) {
        CLiftGammaGainBase lgg;
        lgg.SetValue(0, 0.5);
        lgg.Load(r); // "LGGExists" 0: the settings stay as they were
        EXPECT_EQ(lgg.GetValue(0), 0.5);
        return true;
    });
    ParamFile older("k.stg");
    // This block has the marker but neither the values nor the flag, so loading must leave a
    // neutral object with KeepLuma still true.
    older.Write([](CStorageWriter&, CPropertiesWriter& w) { return w.WriteInt("LGGExists", 1); });
    older.Read([](CStorageReader&, CPropertiesReader& r) {
        CLiftGammaGainBase lgg;
        lgg.Load(r);
        EXPECT_TRUE(lgg.GetSettings().KeepLuma);
        EXPECT_FALSE(lgg.IsChanged());
        return true;
    });
}

namespace {

using Pixels = std::vector<std::uint8_t>;

// Treats the bytes as an image one row high, so the input length must be a multiple of 4. The
// default keepMask and fill leave pixels outside the qualifier as they came; a mask of 0 with a
// fill replaces their colour.
Pixels RunProcess(const CLiftGammaGainBase& lgg, const Pixels& in, std::uint8_t keepMask = 255,
                  std::uint8_t fill = 0) {
    Pixels out(in.size());
    const auto th = lgg.QualifierThresholds();
    const int w = int(in.size() / 4);
    lgg.Process(in.data(), out.data(), keepMask, fill, th.data(), w, 1, w * 4, w * 4);
    return out;
}

// Starts from the default settings, so only the listed indexes differ. CopyAndAdjustData comes
// after SetSettings because the tables must reflect the new values before they are inspected or
// used by Process.
CLiftGammaGainBase Built(const std::vector<std::pair<int, double>>& values, bool keepLuma) {
    CLiftGammaGainBase lgg;
    auto s = lgg.GetSettings();
    s.KeepLuma = keepLuma;
    for (auto [i, v] : values)
        s.Values[std::size_t(i)] = v;
    lgg.SetSettings(s);
    lgg.CopyAndAdjustData();
    return lgg;
}

} // namespace

TEST(LiftGammaGainTables, DefaultsGiveIdentityTablesAndPixels) {
    for (bool keepLuma : {false, true}) {
        const auto lgg = Built({}, keepLuma);
        ASSERT_NE(lgg.GetTables(), nullptr);
        EXPECT_FALSE(lgg.NeedsRebuild());
        Pixels in;
        // The three colours run at different rates and directions, so mixed-up channels would
        // show. The alpha v ^ 0x55 takes each byte value once and reaches 0 at v = 85, which also
        // covers a fully transparent pixel.
        for (int v = 0; v < 256; ++v) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(lgg.GetTables()->Output[std::size_t(c)][std::size_t(v)], v / 255.0,
                            1e-6);
            in.insert(in.end(), {std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v / 2),
                                 std::uint8_t(v ^ 0x55)});
        }
        EXPECT_EQ(RunProcess(lgg, in), in) << keepLuma;
    }
}

TEST(LiftGammaGainTables, ChannelShapesFollowLiftGammaGainAndLevels) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> values;
        int channel;
        double (*expected)(double x);
    };
    // Lift moves black by twice its value and fades out towards white: +0.25 gives 0.5 at x = 0
    // and still 1 at x = 1. Output levels count 0 as mid scale, so the pair 0 and 0.5 limits the
    // result to 0.5..0.75.
    const std::vector<Case> cases = {
        {"lift +0.25", {{0, 0.25}}, 0, [](double x) { return 0.5 + 0.5 * x; }},
        {"lift -0.25", {{1, -0.25}}, 1, [](double x) { return std::max(0.0, -0.5 + 1.5 * x); }},
        {"gamma +0.5", {{5, 0.5}}, 2, [](double x) { return std::sqrt(x); }},
        {"gain x2", {{6, 0.0625}}, 0, [](double x) { return std::min(1.0, 2 * x); }},
        {"offset", {{13, 0.1}}, 1, [](double x) { return std::min(1.0, x + 0.144); }},
        {"output 0..0.5",
         {{17, 0}, {18, 0.5}},
         2,
         [](double x) { return std::clamp(x, 0.5, 0.75); }},
        {"input high 0", {{16, 0}}, 0, [](double x) { return 0.5 * x; }},
    };
    for (const Case& c : cases) {
        const auto lgg = Built(c.values, false);
        const auto& table = lgg.GetTables()->Output[std::size_t(c.channel)];
        // 85 / 255 is exactly one third, where the negative lift reaches zero (-0.5 + 1.5 / 3),
        // and 128 lies just past the point where doubled gain clips at 1.
        for (int v : {0, 1, 64, 85, 128, 200, 255})
            EXPECT_NEAR(table[std::size_t(v)], c.expected(v / 255.0), 1e-5) << c.name << " @" << v;
    }
    const auto lift = Built({{0, 0.25}}, false);
    // Lifting channel 0 changes byte 2 only: black red becomes 0.5 * 255 = 127.5, stored as 128.
    // White stays at 255, and the alpha of 9 passes through.
    const Pixels out = RunProcess(lift, {0, 0, 0, 255, 255, 255, 255, 9});
    EXPECT_EQ(out, (Pixels{0, 0, 128, 255, 255, 255, 255, 9}));
}

TEST(LiftGammaGainTables, KeepLumaPullsLumaBackTowardsTheInput) {
    auto luma = [](const Pixels& p) { return 0.2126 * p[2] + 0.7152 * p[1] + 0.0722 * p[0]; };
    const Pixels grey{60, 60, 60, 255};
    // The red lift alone takes 60 to about 157, which adds roughly 0.2126 * 97 = 21 to the luma,
    // well over the margin of 10 required below.
    const double free = luma(RunProcess(Built({{0, 0.25}, {6, 0.03}}, false), grey));
    const double kept = luma(RunProcess(Built({{0, 0.25}, {6, 0.03}}, true), grey));
    EXPECT_GT(free, luma(grey) + 10);
    // The correction need not be exact; it has to remove more than half of the luma shift.
    EXPECT_LT(std::abs(kept - luma(grey)), std::abs(free - luma(grey)) / 2);
    // Equal channel and master values are a plain tone change: no luma correction.
    const auto same = Built(
        {{0, 0.2}, {1, 0.2}, {2, 0.2}, {9, 0.2}, {3, 0.3}, {4, 0.3}, {5, 0.3}, {10, 0.3}}, true);
    for (const auto& table : same.GetTables()->KeepLuma)
        for (float e : table)
            EXPECT_FLOAT_EQ(e, 0.f);
}

TEST(LiftGammaGainTables, QualifierSelectsWrappedHueAndKeepsOthers) {
    // Gain doubles every channel of the qualified pixels.
    auto lgg = Built({{6, 0.0625}, {7, 0.0625}, {8, 0.0625}, {21, 0.9}, {22, 0.1}}, false);
    // A low hue of 0.9 above a high hue of 0.1 makes the range run through 0. The first pixel has
    // hue 1 - 0.4 / 6 = 0.933 and the second 0.4 / 6 = 0.067, so both are inside; green, at one
    // third, is outside.
    const Pixels in{40, 0,   100, 255,  // hue just below 1 (red towards magenta)
                    0,  40,  100, 255,  // hue just above 0 (red towards orange)
                    20, 100, 20,  255,  // green
                    60, 60,  60,  255}; // grey: hue 0, selected
    EXPECT_FALSE(lgg.IsChanged() && !lgg.HasGrading());
    // Switch off: every pixel graded.
    EXPECT_EQ(RunProcess(lgg, in)[9], 200);
    // The tables are not rebuilt by the test here: the switch alone must make the next Process
    // call honour the hue range.
    lgg.SetQualifierEnabled(true);
    EXPECT_TRUE(lgg.IsChanged());
    const Pixels out = RunProcess(lgg, in);
    EXPECT_EQ(out,
              (Pixels{80, 0, 200, 255, 0, 80, 200, 255, 20, 100, 20, 255, 120, 120, 120, 255}));
    // Preview: outside pixels become mid grey.
    const Pixels preview = RunProcess(lgg, in, 0, 127);
    // Bytes 8 to 11 are the green pixel, the only one outside the range; its alpha stays 255 while
    // its colour is replaced.
    EXPECT_EQ((Pixels(preview.begin() + 8, preview.begin() + 12)), (Pixels{127, 127, 127, 255}));
    // Fully transparent pixels are black for the qualifier: hue 0, inside the red range.
    EXPECT_EQ(RunProcess(lgg, {20, 100, 20, 0})[1], 200);
}

TEST(LiftGammaGainTables, SoftEdgesBlendAcrossTheSoftnessBand) {
    // Saturation range 0.5..1 with a low softness of 0.2; every channel is inverted-looking via
    // output levels so graded and kept pixels differ.
    auto lgg = Built({{17, 0}, {18, 0}, {23, 0.5}, {29, 0.2}}, false);
    lgg.SetQualifierEnabled(true);
    ASSERT_TRUE(lgg.GetTables()->Flags[CLiftGammaGainBase::kSoftEdges]);
    // lightness 0.5: saturation = (R - B) / 255 for R + B = 255 and G in between
    auto pixel = [](int sat255) {
        // Whole-number halving can lose one step: 102 gives r = 178 and b = 77, a saturation of
        // 101 / 255 = 0.396 rather than 0.4. The tolerance of 1.5 on the blended bytes allows for
        // this.
        const int r = (255 + sat255) / 2, b = 255 - r;
        return Pixels{std::uint8_t(b), 128, std::uint8_t(r), 255};
    };
    // The saturations are about 0.86, 0.40 and 0.15: above the range's low end of 0.5, within the
    // band 0.3..0.5, and below it.
    const Pixels inside = pixel(220), band = pixel(102), outside = pixel(40);
    EXPECT_EQ(RunProcess(lgg, inside), (Pixels{128, 128, 128, 255}));
    EXPECT_EQ(RunProcess(lgg, outside), outside);
    const Pixels mixed = RunProcess(lgg, band);
    // saturation 0.4: weight (0.4 - 0.3) / 0.2 = 0.5
    EXPECT_NEAR(mixed[2], (band[2] + 128) / 2.0, 1.5);
    EXPECT_NEAR(mixed[0], (band[0] + 128) / 2.0, 1.5);
    // Hue softness alone does not switch the soft edges on.
    EXPECT_FALSE(Built({{21, 0.2}, {27, 0.1}}, false).GetTables()->Flags[5]);
}
