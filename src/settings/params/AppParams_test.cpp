/*
 * Pins down the parameter table that saving, loading and resetting all walk: its size, its order,
 * the uniqueness of its entries, selected types and defaults, and which values a reset leaves
 * alone. A deliberate change to the table may need the matching expectation changed here.
 */
#include "settings/params/AppParams.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/win/Text.h"

using namespace qc;

namespace {

TEST(AppParamsTest, OneTableWithUniqueNamesAndBothFlagsExceptTheRunningCounter) {
    const base::AppParameterEntry* t = settings::GetAppParameterEntries();
    ASSERT_EQ(base::GetAppParameterTable(), t);
    const int n = settings::GetAppParameterEntryCount();
    EXPECT_EQ(n, 463);
    EXPECT_EQ(base::GetAppParameterCount(), n);
    std::set<std::string> names;
    std::set<const void*> vars;
    for (int i = 0; i < n; ++i) {
        // Names are compared in lower case, so "GridColor" and "gridcolor" would count as
        // duplicates.
        std::string lower = t[i].name;
        for (auto& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(names.insert(lower).second) << t[i].name;
        // Two entries sharing one variable would overwrite each other on loading, so each address
        // may occur once.
        EXPECT_TRUE(vars.insert(t[i].variable).second) << t[i].name;
        // 3 is both flags together. The running counter has only the load flag, which is why the
        // document code refuses it.
        const int expected = std::string(t[i].name) == "RunningCounter" ? base::kAppParamLoad : 3;
        EXPECT_EQ(t[i].flags, expected) << t[i].name;
    }
    // The first and last names guard the table order, which is also the order of saving and
    // resetting.
    EXPECT_EQ(std::string(t[0].name), "RunningCounter");
    EXPECT_EQ(std::string(t[n - 1].name), "UseImperialTelemetry");
}

// Names, types and defaults that other parts of the program rely on.
TEST(AppParamsTest, EntriesCarryTheirTypesAndDefaults) {
    settings::GetAppParams();
    // Integers, booleans and colours share the one integer default field, hence the cast for
    // GridColor: 0x3CFFFFFF still fits a signed 32-bit value.
    struct Case {
        const char* name;
        int type;
        std::int32_t intDefault;
    } cases[] = {
        {"LangID", base::kAppParamInt, -1},
        {"ImportInSubFolders", base::kAppParamInt, 20017},
        {"MsgConfirmExit", base::kAppParamBool, 1},
        {"UseSaveOnExport", base::kAppParamBool, 1},
        {"TimeFormat", base::kAppParamInt, 1},
        {"SaveInUnixCompatibleMode", base::kAppParamBool, 0},
        {"MarkerSize", base::kAppParamInt, 8},
        {"ExtraMarkerSize", base::kAppParamInt, 1},
        {"UndoRedoSize", base::kAppParamInt, 100},
        {"FreeSplineControl", base::kAppParamBool, 0},
        {"GridColor", base::kAppParamColor, std::int32_t(0x3CFFFFFFu)},
        {"FadeSeed", base::kAppParamUInt, 1337},
        {"TextConvertShapeType2", base::kAppParamInt, 2},
        {"TextConvertEffectID3", base::kAppParamInt, -1},
        {"RibbonStyle", base::kAppParamInt, 35618},
        {"IconSet", base::kAppParamInt, 35629},
    };
    for (const auto& c : cases) {
        const base::AppParameterEntry* e = base::FindAppParameter(c.name);
        // Stops the test here, because the next checks dereference the entry.
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->type, c.type) << c.name;
        EXPECT_EQ(e->intDefault, c.intDefault) << c.name;
    }
    EXPECT_EQ(base::FindAppParameter("MaxTransition")->doubleDefault, -1000.0);
    EXPECT_EQ(base::FindAppParameter("LastUpdate1")->type, base::kAppParamInt64);
    EXPECT_EQ(base::FindAppParameter("AppDataPath")->type, base::kAppParamFolder);
    const base::AppParameterEntry* host = base::FindAppParameter("CloudServiceHost");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->type, base::kAppParamText);
    EXPECT_EQ(std::string(host->textDefault), "services.tolvane.com");
}

TEST(AppParamsTest, ResetRestoresDefaultsButNotTheCounterOrTimeStamps) {
    auto& p = settings::GetAppParams();
    // Each variable gets a value other than its default, so a kept value and a restored one can be
    // told apart: MarkerSize must go from 3 back to 8, while the counter must stay 4.
    p.RunningCounter = 4;
    p.LastUpdate1 = 77;
    p.MarkerSize = 3;
    p.UsedSkin = "x";
    // An element inside an array whose default is 3, not zero; a reset that merely zeroed the
    // array would fail below.
    p.TextConvertShapeType[3] = 0;
    base::ResetAppParameters();
    EXPECT_EQ(p.RunningCounter, 4);
    EXPECT_EQ(p.LastUpdate1, 77u);
    EXPECT_EQ(p.MarkerSize, 8);
    EXPECT_EQ(p.UsedSkin, "");
    EXPECT_EQ(p.TextConvertShapeType[3], 3);
}

} // namespace
