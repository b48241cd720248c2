/*
 * Checks the settings records against real storage files: a callback saves records or writes raw
 * keys through ParamFile, and a second one loads them from the reopened file. Comparing whole
 * records shows that values survive, while the key lists and directly read integers pin down the
 * stored form. Keys written by hand stand for older or incomplete sections.
 */
#include "model/params/ParamTemplateSettings.h"

#include "model/params/ParamStoreTestSupport.h"

namespace {

using qc::paramtest::ParamFile;
using Names = std::vector<std::string>;

// The table runs past both ends of the special numbers 2 to 5, so 0, 1 and 6 show the fallback of
// 2.5 and no hold.
TEST(TemplateSettings, DefaultsByTemplateNumber) {
    struct Case {
        int number;
        double frequency, hold;
    } cases[] = {{0, 2.5, 0},  {1, 2.5, 0},  {2, 3, 0},  {3, 3, 0},
                 {4, 2.5, 25}, {5, 2.5, 50}, {6, 2.5, 0}};
    for (const Case& c : cases) {
        ParamTemplateSettings s;
        InitParamTemplateSettings(&s, c.number, -1, 7);
        EXPECT_EQ(s.Num, c.number);
        EXPECT_EQ(s.MinValue, -1);
        EXPECT_EQ(s.MaxValue, 7);
        EXPECT_EQ(s.Frequency, c.frequency) << c.number;
        EXPECT_EQ(s.Phase, 0);
        EXPECT_EQ(s.MinDuration, c.hold) << c.number;
        EXPECT_EQ(s.MaxDuration, c.hold) << c.number;
    }
}

// The levels go as doubles beside their rounded integer twins; older sets without the doubles load
// the integers divided by the divider.
TEST(TemplateSettings, LevelsWithIntegerTwins) {
    // With divider 100 the minimum 0.125 falls on a half, which tests the rounding of the twin as
    // well as the preference for the double.
    ParamFile f;
    ParamTemplateSettings s;
    InitParamTemplateSettings(&s, 4, 0.125, 2.5);
    s.Phase = 90;
    f.Write([&](CStorageWriter&, CPropertiesWriter& w) {
        return SaveParamTemplateSettings(s, w, 100);
    });
    // Seven fields give nine names, since only the two levels have a second key.
    EXPECT_EQ(f.Names(), (Names{"TmpltFrequency", "TmpltMaxDuration", "TmpltMaxValue",
                                "TmpltMaxValueD", "TmpltMinDuration", "TmpltMinValue",
                                "TmpltMinValueD", "TmpltNum", "TmpltPhase"}));
    f.Read([&](CStorageReader&, CPropertiesReader& r) {
        std::int32_t legacy = 0;
        EXPECT_TRUE(r.ReadInt("TmpltMinValue", &legacy));
        EXPECT_EQ(legacy, 13); // 12.5 rounds away from zero
        ParamTemplateSettings back;
        EXPECT_TRUE(LoadParamTemplateSettings(&back, r, 100));
        // Holds only if the doubles were used: the twin 13 would have given 0.13.
        EXPECT_EQ(back, s);
        return true;
    });

    // Needs its own name, because a ParamFile without one uses p.stg, which f already has.
    ParamFile old("old.stg");
    old.Write([](CStorageWriter&, CPropertiesWriter& w) {
        // No key ends in D, so both levels must come from the integers: -250 / 100 is -2.5 and
        // 1000 / 100 is 10.
        return w.WriteInt("TmpltNum", 1) && w.WriteInt("TmpltMinValue", -250) &&
               w.WriteInt("TmpltMaxValue", 1000) && w.WriteDouble("TmpltFrequency", 2) &&
               w.WriteDouble("TmpltPhase", 0) && w.WriteDouble("TmpltMinDuration", 0) &&
               w.WriteDouble("TmpltMaxDuration", 0);
    });
    old.Read([](CStorageReader&, CPropertiesReader& r) {
        ParamTemplateSettings back;
        EXPECT_TRUE(LoadParamTemplateSettings(&back, r, 100));
        EXPECT_EQ(back.MinValue, -2.5);
        EXPECT_EQ(back.MaxValue, 10);
        return true;
    });
}

// A record lacking one of its values is not taken; the first key alone decides presence.
TEST(TemplateSettings, IncompleteRecordsAreDropped) {
    ParamFile f;
    f.Write([](CStorageWriter&, CPropertiesWriter& w) {
        FadingSineSettings fs;
        BeatsSettings b;
        ParamTemplateSettings t;
        bool ok = SaveFadingSineSettings(fs, w, 1) && SaveBeatsSettings(b, w, 1);
        // The number and one level are present, but the maximum and the later fields are not, so
        // this record is recognized and still refused.
        return w.WriteInt("TmpltNum", 2) && w.WriteDouble("TmpltMinValueD", 1) && ok && !t.Num;
    });
    f.Read([](CStorageReader&, CPropertiesReader& r) {
        ParamTemplateSettings t;
        t.Num = 9;
        EXPECT_FALSE(LoadParamTemplateSettings(&t, r, 1));
        // The stored 2 was read into the loader's working copy only, so the 9 survives.
        EXPECT_EQ(t.Num, 9); // untouched
        FadingSineSettings fs;
        EXPECT_TRUE(LoadFadingSineSettings(&fs, r, 1));
        // The record was saved with HasValues 0; loading sets it regardless.
        EXPECT_EQ(fs.HasValues, 1);
        EXPECT_EQ(fs.Seed, 1337u);
        BeatsSettings b;
        EXPECT_TRUE(LoadBeatsSettings(&b, r, 1));
        EXPECT_EQ(b, BeatsSettings{});
        TelemetryTemplateSettings tt;
        // Optional covers the later fields only: without TelemetryTimeMs there is no record.
        EXPECT_FALSE(LoadTelemetryTemplateSettings(&tt, r, 1));
        return true;
    });

    ParamFile partial("partial.stg");
    partial.Write([](CStorageWriter&, CPropertiesWriter& w) {
        // Gives all three records their first key. Beats and fading sine then fail on the missing
        // rest, while telemetry fills in its defaults.
        return w.WriteInt("BeatsDistribution", 1) && w.WriteUInt("FadeSinRngSeed", 5) &&
               w.WriteDouble("TelemetryTimeMs", 40) && w.WriteInt("TelemetryInvert", 1);
    });
    partial.Read([](CStorageReader&, CPropertiesReader& r) {
        BeatsSettings b;
        EXPECT_FALSE(LoadBeatsSettings(&b, r, 1));
        FadingSineSettings fs;
        EXPECT_FALSE(LoadFadingSineSettings(&fs, r, 1));
        TelemetryTemplateSettings tt; // takes defaults for what is missing
        EXPECT_TRUE(LoadTelemetryTemplateSettings(&tt, r, 1));
        EXPECT_EQ(tt.TimeMs, 40);
        EXPECT_EQ(tt.Invert, 1);
        EXPECT_EQ(tt.ParamMax, 90);
        EXPECT_EQ(tt.WindowSize, 10);
        return true;
    });
}

TEST(TemplateSettings, FadingSineAndTelemetryRoundTrip) {
    ParamFile f;
    FadingSineSettings fs;
    fs.HasValues = 1;
    fs.MinValue = -3.5;
    fs.MaxValue = 12.25;
    fs.StartValue = 1;
    fs.EndValue = 2;
    // Above the signed 32-bit range, so it shows that the seed keeps its bits although it is read
    // as a signed integer.
    fs.Seed = 0xFFFFFFF0u;
    fs.Linear = 0;
    fs.RngCPRight = 1;
    fs.Align = 1;
    TelemetryTemplateSettings tt;
    // The one telemetry value that differs from its default, and so the only optional one expected
    // in the file.
    tt.CoordType = 2;
    f.Write([&](CStorageWriter&, CPropertiesWriter& w) {
        return SaveFadingSineSettings(fs, w, 10) && SaveTelemetryTemplateSettings(tt, w, 10);
    });
    f.Read([&](CStorageReader&, CPropertiesReader& r) {
        FadingSineSettings back;
        EXPECT_TRUE(LoadFadingSineSettings(&back, r, 10));
        EXPECT_EQ(back, fs);
        std::int32_t legacy = 0;
        EXPECT_TRUE(r.ReadInt("FadeSinMaxV", &legacy));
        // 12.25 times 10 is 122.5, which rounds away from zero to 123.
        EXPECT_EQ(legacy, 123);
        TelemetryTemplateSettings t;
        EXPECT_TRUE(LoadTelemetryTemplateSettings(&t, r, 10));
        EXPECT_EQ(t, tt);
        return true;
    });
    // The skipped telemetry defaults.
    const Names names = f.Names();
    // WindowSize equals its default of 10 and is left out; CoordType is 2 and must appear.
    EXPECT_EQ(std::count(names.begin(), names.end(), "TelemetryWindowSize"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "TelemetryCoordType"), 1);
}

// Every beats value comes back, each under its own key.
TEST(TemplateSettings, BeatsRoundTrip) {
    ParamFile f;
    // Filled by position in member order. Each value differs from the member's default, so a field
    // that was not really restored would show up in the comparison.
    const BeatsSettings b{1, -0.75, 6.5, 80, 3, 4, 20, 900, 40, 16000, 0, 0, 1, 7};
    f.Write([&](CStorageWriter&, CPropertiesWriter& w) { return SaveBeatsSettings(b, w, 4); });
    EXPECT_EQ(f.Names().size(), 16u); // 14 values, two of them with integer twins
    f.Read([&](CStorageReader&, CPropertiesReader& r) {
        BeatsSettings back;
        EXPECT_TRUE(LoadBeatsSettings(&back, r, 4));
        EXPECT_EQ(back, b);
        std::int32_t legacy = 0;
        EXPECT_TRUE(r.ReadInt("BeatsMaximumValue", &legacy));
        // 6.5 times the divider 4 is exactly 26, with no rounding involved.
        EXPECT_EQ(legacy, 26);
        return true;
    });
}

// Four records side by side under the suffixes of their shape types; defaults are left out.
TEST(TemplateSettings, TextConvertRecordsBySuffix) {
    ParamFile f;
    TextConvertSettings records[4];
    for (int i = 0; i < 4; ++i)
        records[i].ShapeType = std::uint8_t(i);
    // Records 0 and 1 keep their defaults apart from the shape type; 2 and 3 get a few changes of
    // different kinds: an integer, a flag cleared from its default of 1, and a string.
    records[2].EffectID = 7;
    records[2].Autopreview = 0;
    records[2].FadeinUID = "{A-B}";
    records[3].SplitMode = 2;
    f.Write([&](CStorageWriter&, CPropertiesWriter& w) {
        bool ok = true;
        for (const auto& r : records)
            ok = SaveTextConvertSettings(r, w) && ok;
        return ok;
    });
    // Record 0 leaves only its line type, because shape type 0 is itself a default. The four
    // records contribute 1, 2, 5 and 3 keys.
    EXPECT_EQ(f.Names(),
              (Names{"TextConvertAutopreview2", "TextConvertEffectID2", "TextConvertFadeinUID2",
                     "TextConvertLineType0", "TextConvertLineType1", "TextConvertLineType2",
                     "TextConvertLineType3", "TextConvertShapeType1", "TextConvertShapeType2",
                     "TextConvertShapeType3", "TextConvertSplitMode3"}));
    f.Read([&](CStorageReader&, CPropertiesReader& r) {
        for (int i = 0; i < 4; ++i) {
            TextConvertSettings back;
            // A leftover value that the file does not hold; the load must reset it to 0 for the
            // comparison below to pass.
            back.HideText = 1;
            EXPECT_TRUE(LoadTextConvertSettings(&back, r, i));
            EXPECT_EQ(back, records[i]) << i;
        }
        TextConvertSettings none;
        // Nothing was saved under suffix 4, so the line type that marks a record is missing.
        EXPECT_FALSE(LoadTextConvertSettings(&none, r, 4));
        return true;
    });
}

} // namespace
