#include "model/params/LiftGammaGainBase.h"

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
    for (int i = 0; i < CLiftGammaGainBase::kValueCount; ++i)
        s.Values[static_cast<std::size_t>(i)] = i * 0.01 - 0.1;
    s.KeepLuma = false;
    lgg.SetSettings(s);
    ParamFile file;
    ASSERT_TRUE(file.Write([&](CStorageWriter&, CPropertiesWriter& w) { return lgg.Save(w); }));
    EXPECT_EQ(file.Names(), (std::vector<std::string>{"LGGExists", "LGGKeepLuma", "LGGValues"}));
    file.Read([&](CStorageReader&, CPropertiesReader& r) {
        CLiftGammaGainBase loaded;
        EXPECT_TRUE(loaded.Load(r));
        EXPECT_EQ(loaded.GetSettings(), s);
        EXPECT_TRUE(loaded.NeedsRebuild());
        return true;
    });
}

TEST(LiftGammaGain, OlderShortArraysKeepDefaultsForMissingGroups) {
    const auto defaults = CLiftGammaGainBase::DefaultValues();
    struct Case {
        int stored;
        int taken;
    };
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
    older.Write([](CStorageWriter&, CPropertiesWriter& w) { return w.WriteInt("LGGExists", 1); });
    older.Read([](CStorageReader&, CPropertiesReader& r) {
        CLiftGammaGainBase lgg;
        lgg.Load(r);
        EXPECT_TRUE(lgg.GetSettings().KeepLuma);
        EXPECT_FALSE(lgg.IsChanged());
        return true;
    });
}
