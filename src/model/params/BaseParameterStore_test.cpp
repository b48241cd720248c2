// The frame every parameter's stored form starts with: user name, changing mode and template
// settings, in the own section and in the older prefixed form.

#include <gtest/gtest.h>

#include "model/params/ParamStoreTestSupport.h"
#include "model/params/ParameterComplexDouble.h"

namespace {

using qc::paramtest::ParamFile;

// Saves a parameter with all three frame parts set and loads it into another that starts with
// different values, then checks what is written and read when parts are missing.
TEST(BaseParameterStore, FrameRoundTripsAndDefaultsWhenMissing) {
    CParameterComplexDouble a(nullptr, CParameterComplexDouble::Pair(0, 10), "Level");
    a.SetUserName("my level");
    a.SetChangingModeQuiet(2);
    ParamTemplateSettings t = a.GetTemplateSettings(1, true);
    t.Frequency = 7;
    a.SetTemplateSettings(t);
    ParamFile file;
    ASSERT_TRUE(
        file.Write([&](CStorageWriter& s, CPropertiesWriter& w) { return a.SaveParameter(s, w); }));
    const auto names = file.Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "UserName"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "ChangingMode"), names.end());

    CParameterComplexDouble b(nullptr, 0.0, "Level");
    // The old name must be replaced by the load, so a load that left the name alone would fail
    // here.
    b.SetUserName("old");
    ASSERT_TRUE(
        file.Read([&](CStorageReader& s, CPropertiesReader& r) { return b.LoadParameter(s, r); }));
    EXPECT_EQ(b.GetUserName(), "my level");
    EXPECT_EQ(b.GetChangingMode(), 2);
    EXPECT_TRUE(b.HasState(kStateLoadedFromOwnSet));
    ASSERT_NE(b.GetStoredTemplateSettings(), nullptr);
    EXPECT_EQ(b.GetStoredTemplateSettings()->Frequency, 7);

    // An empty name is not written; a section without the frame loads the defaults.
    CParameterComplexDouble plain(nullptr, 1.0, "Level");
    ParamFile second("q.stg");
    ASSERT_TRUE(second.Write([&](CStorageWriter& s, CPropertiesWriter& w) {
        // The qualified call bypasses the override, so only the base frame is written and the list
        // of names can be compared exactly. The changing mode is written even at its default,
        // unlike the empty name.
        return plain.CBaseParameter::SaveParameter(s, w);
    }));
    EXPECT_EQ(second.Names(), std::vector<std::string>{"ChangingMode"});
    ParamFile empty("e.stg");
    // The section exists but holds none of the frame's values. Since b still carries the name,
    // mode 2 and settings from the first load, the checks below show that each is reset rather
    // than merely left at its default.
    empty.Write([](CStorageWriter&, CPropertiesWriter& w) { return w.WriteInt("Other", 1); });
    ASSERT_TRUE(empty.Read([&](CStorageReader& s, CPropertiesReader& r) {
        return b.CBaseParameter::LoadParameter(s, r);
    }));
    EXPECT_EQ(b.GetUserName(), "");
    EXPECT_EQ(b.GetChangingMode(), 0);
    EXPECT_EQ(b.GetStoredTemplateSettings(), nullptr);
}

// The key name "Level" is the prefix, so the values are looked up as LevelUserName and
// LevelChangingMode in the owner's section.
TEST(BaseParameterStore, LegacyFormReadsPrefixedNames) {
    ParamFile file;
    file.WriteOwner([](CPropertiesWriter& w) {
        w.WriteString("LevelUserName", "old name");
        w.WriteInt("LevelChangingMode", 3);
    });
    CParameterComplexDouble p(nullptr, 0.0, "Level");
    ParamTemplateSettings t = p.GetTemplateSettings(2, true);
    t.Phase = 1;
    // Settings are put in place first to show that the older form, which reads none, drops them.
    p.SetTemplateSettings(t);
    ASSERT_TRUE(
        file.ReadOwner([&](CPropertiesReader& r) { return p.CBaseParameter::LoadLegacy(r); }));
    EXPECT_EQ(p.GetUserName(), "old name");
    EXPECT_EQ(p.GetChangingMode(), 3);
    EXPECT_EQ(p.GetStoredTemplateSettings(), nullptr);

    // A missing mode leaves the mode as it was.
    ParamFile other("o.stg");
    other.WriteOwner([](CPropertiesWriter& w) { w.WriteInt("X", 1); });
    ASSERT_TRUE(
        other.ReadOwner([&](CPropertiesReader& r) { return p.CBaseParameter::LoadLegacy(r); }));
    // Mode 3 survives from the first load, whereas LoadParameter would fall back to 0. The name
    // has no such carry-over and is cleared.
    EXPECT_EQ(p.GetChangingMode(), 3);
    EXPECT_EQ(p.GetUserName(), "");
}

} // namespace
