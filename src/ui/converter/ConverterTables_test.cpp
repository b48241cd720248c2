#include "ui/converter/ConverterTables.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/appparams/AppParameters.h"
#include "platform/registry/Registry.h"
#include "settings/params/AppParams.h"

namespace qc::ui {
namespace {

// The value the hive holds: the variable is spoilt in memory and reloaded.
template <class T> T Reloaded(T& variable) {
    const T kept = variable;
    variable = T(-12345);
    base::ReadAppParameters(nullptr);
    const T stored = variable;
    variable = kept;
    return stored;
}

TEST(StabilisationSettings, EditsAreClampedStoredAndShown) {
    auto& p = settings::GetAppParams();
    struct Case {
        UINT control;
        const char* typed;
        double stored;
        std::optional<std::string> shown; // nullopt: the typed text stays
    };
    const Case cases[] = {
        {28431, "12", 10, "10"}, // Shakiness 1..10
        {28431, "7", 7, std::nullopt},
        {28431, "0", 1, "1"},
        {28445, "-5", -1, "-1"},           // Max shift -1..500
        {28446, "200", 180, "180"},        // Max angle -1..180
        {28434, "0.3", 0.3, std::nullopt}, // Contrast threshold 0..1, a double
        {28434, "2", 1, "1"},
        {28461, "abc", 0, std::nullopt}, // Zoom speed: no number reads as 0, as stored
        {28461, "9", 5, "5"},
        {28440, "4.5", 4, "4"}, // an integer edit drops the fraction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ApplyStabEdit(c.control, c.typed), c.shown);
        EXPECT_DOUBLE_EQ(GetStabValue(*FindStabSetting(c.control)), c.stored);
    }
    EXPECT_EQ(Reloaded(p.StabShakiness), 1);
    EXPECT_EQ(Reloaded(p.StabMaxShift), -1);
    EXPECT_EQ(Reloaded(p.StabContrastThreshold), 1.0);
    EXPECT_EQ(ApplyStabEdit(28499, "3"), std::nullopt); // no such control
}

TEST(StabilisationSettings, OutOfRangeValuesAreClampedWhenRead) {
    auto& p = settings::GetAppParams();
    p.StabAccuracy = 99;
    p.StabZoom = -400;
    p.StabInterpolType = 9;
    EXPECT_EQ(StabEditText(*FindStabSetting(28432)), "15");
    ClampStabSettings();
    EXPECT_EQ(p.StabAccuracy, 15);
    EXPECT_EQ(p.StabZoom, -100);
    EXPECT_EQ(p.StabInterpolType, 3);
}

TEST(StabilisationSettings, ResetPutsEverySettingBackAndWritesIt) {
    auto& p = settings::GetAppParams();
    ApplyStabCombo(28465, 0);
    EXPECT_EQ(Reloaded(p.StabInterpolType), 0);
    p.StabSharpen = 0.1;
    p.StabAlgo = 0;
    p.StabShakiness = 9;
    ResetStabSettings();
    EXPECT_EQ(p.StabSharpen, 0.8);
    EXPECT_EQ(Reloaded(p.StabSharpen), 0.8);
    EXPECT_EQ(Reloaded(p.StabAlgo), 1);
    EXPECT_EQ(Reloaded(p.StabShakiness), 5);
    EXPECT_EQ(Reloaded(p.StabInterpolType), 2);
}

TEST(ParameterReset, OnlyParametersOfTheTableAreResetAndWritten) {
    auto& p = settings::GetAppParams();
    const std::string hive = regstore::HivePath(HKEY_CURRENT_USER);
    int notInTable = 3;
    ResetAndSaveAppParameter(nullptr, &notInTable, -1);
    EXPECT_EQ(notInTable, 3);
    EXPECT_EQ(test::ReadFileBytes(hive), ""); // nothing written
    p.StabShakiness = 8;
    ResetAndSaveAppParameter(nullptr, &p.StabShakiness, -1);
    EXPECT_EQ(p.StabShakiness, 5);
    EXPECT_EQ(Reloaded(p.StabShakiness), 5);
}

TEST(ExportTargets, DevicesFormatsAndPresets) {
    EXPECT_EQ(DeviceOfCommand(25165), 15);
    EXPECT_EQ(DeviceOfCommand(25158), 0); // a device the ribbon does not show
    EXPECT_EQ(DeviceOfCommand(25170), 0);
    EXPECT_EQ(FormatOfCommand(0, 25108), 27); // the PC's own MP4 entry
    EXPECT_EQ(FormatOfCommand(15, 25108), 8);
    EXPECT_EQ(FormatOfCommand(3, 25100), -1); // iPhone offers no AVI
    EXPECT_EQ(FormatCommand(28), 25127u);
    for (int d = 0; d < kDeviceCount; ++d)
        for (int f : ConverterDevices()[size_t(d)].formats)
            EXPECT_EQ(FormatOfCommand(d, FormatCommand(f)), f) << d << " " << f;
    // Preset 7: Android and MP4 (format 8 on that device).
    const std::uint32_t word = 7 | kPresetChangedFlag;
    EXPECT_EQ(PresetWordAfterChoice(word, 16, 8), 7u);
    EXPECT_EQ(PresetWordAfterChoice(7, 15, 8), 7u | kPresetChangedFlag); // MP4 for the web
    EXPECT_EQ(PresetWordAfterChoice(7, 0, 8), 7u | kPresetChangedFlag);
    EXPECT_EQ(PresetWordAfterChoice(kPresetChangedFlag, 0, 8), kPresetChangedFlag); // no preset
    EXPECT_EQ(PresetWordAfterChoice(40, 0, 27), 40u | kPresetChangedFlag); // unknown preset
}

} // namespace
} // namespace qc::ui
