// The formatting and look-up helpers of the grid library, and the texts parameters take from the
// language strings.

#include "model/params/GridItemHelpers.h"

#include <gtest/gtest.h>

#include "base/langstrings/LanguageManager.h"
#include "model/params/ParamSettings.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"

namespace {

// A row's first text is computed and its second is the expected one, so a failure prints both
// strings. For 1500 over 1000 the three decimals give 1.500, and dropping trailing zeros leaves
// 1.5.
TEST(GridItemHelpers, FormatsValuesWithUnits) {
    // clang-format off
    struct { std::string got, want; } cases[] = {
        {FormatValueWithUnit(1500, 1000, "s"), "1.5 s"},
        {FormatValueWithUnit(2000, 1000, "s"), "2 s"},
        {FormatValueWithUnit(7, 1, ""), "7"},
        {FormatValueWithUnit(-7, 1, "%"), "-7 %"},
        {FormatValueWithUnit(12345, 100, "%"), "123.45 %"},
        {FormatValueWithUnit(5, 25, ""), "0.2"},     // 25 has two tens: two decimals
        {FormatValueWithUnit(5, 0, ""), "5"},        // no divider: no decimals
        {FormatDoubleWithUnit(0.1, ""), "0.1"},
        {FormatDoubleWithUnit(2.0, "dB"), "2 dB"},
        {FormatColorWithUnit(0x0000FF, ""), "#FF0000"},
        {FormatColorWithUnit(0x0080FF, "x"), "#FF8000 x"},
        {FormatBoolWithUnit(true, "x"), "Yes x"},
        {FormatValuePairWithUnit(100, 250, 100, "s"), "1; 2.5 s"},
        {FormatDoublePairWithUnit(1, 2.5, "%"), "1; 2.5 %"},
        {FormatBoolPairWithUnit(false, true, ""), "No; Yes"},
        {FormatDouble(2.5, 0, false), "2"},          // printf rounds half to even
        {FormatDouble(1.0000000001, 3, true), "1"},
        {FormatDouble(1.25, 1, true), "1.2"},
        {FormatDouble(1.5, 12, true), "1.500000"},   // decimals out of range: "%f"
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);

    CParamSettingsValues comma;
    comma.DecimalSeparator = ',';
    SetParamSettings(&comma);
    EXPECT_EQ(FormatValueWithUnit(1500, 1000, "s"), "1,5 s");
    // Takes the settings out while the local object still exists, so that neither its address nor
    // the comma separator carries over into later tests.
    SetParamSettings(nullptr);
}

// The first occurrence decides. In "ColorSettings" it starts at 5 and its 8 characters reach the
// length of 13. In "SettingsSettings" it starts at 0 and stops at 8 of 16, so the answer is false
// although the string does end with the text.
TEST(GridItemHelpers, EndsWithTextLooksAtTheFirstOccurrence) {
    EXPECT_TRUE(EndsWithText("ColorSettings", "Settings"));
    EXPECT_FALSE(EndsWithText("SettingsSettings", "Settings"));
    EXPECT_FALSE(EndsWithText("Color", "Settings"));
    EXPECT_TRUE(EndsWithText("Settings", "Settings"));
}

// Both parameters share one name, so a search by name alone stops at the first, and only the
// search that also compares the kind reaches the second.
TEST(GridItemHelpers, FindsParametersByKeyName) {
    ParameterOwnerList list;
    list.push_back(std::make_unique<CParameterLong>(nullptr, 1, "Amount"));
    list.push_back(std::make_unique<CParameterBool>(nullptr, 1, "Amount"));
    int index = -1;
    EXPECT_EQ(FindParameterByName(list, "Amount", &index), list[0].get());
    EXPECT_EQ(index, 0);
    EXPECT_EQ(FindParameterByKindAndName(list, kParamBool, "Amount", &index), list[1].get());
    EXPECT_EQ(index, 1);
    EXPECT_EQ(FindParameterByName(list, ""), nullptr);
    EXPECT_EQ(FindParameterByName(list, "amount"), nullptr); // exact
    EXPECT_EQ(FindParameterByNameText(list, u"Amount"), list[0].get());
    std::vector<CParameterLong*> raw{nullptr};
    // Plain addresses are compared, so a null entry is found like another pointer, here at index 0
    // instead of the -1 for no match. The cast is needed because the template cannot deduce its
    // type from a bare nullptr.
    EXPECT_EQ(IndexOfPointer(raw, static_cast<CParameterLong*>(nullptr)), 0);
}

// A language source with a few ids.
class Strings : public qc::base::IStringGetter {
public:
    std::map<std::uint32_t, std::string> texts;
    // Counts successful look-ups only, which lets a test tell a text served from the cache from
    // one fetched again.
    int loads = 0;
    bool GetKeyString(const std::string&, std::string&) override { return false; }
    int GetString(std::uint32_t id, std::string& text) override {
        auto it = texts.find(id);
        // An unknown id returns 0 and leaves the caller's text as it was; a found one returns the
        // text's length.
        if (it == texts.end())
            return 0;
        ++loads;
        text = it->second;
        return int(text.size());
    }
};

TEST(GridItemHelpers, TextsByIdAreSplitAndCached) {
    auto& manager = qc::base::CLanguageManager::Instance();
    Strings source;
    source.texts[777001] = "Caption\nDescription\nTooltip";
    source.texts[777002] = "Only";
    // The manager is shared by the whole process and the source is a local, so the previous source
    // is kept here and put back at the end of the test.
    qc::base::IStringGetter* old = manager.GetStringSource();
    manager.SetStringSource(&source);
    CParameterLong a(nullptr, 0, "A", "c", "d", "t");
    a.SetTextsById(777001);
    EXPECT_EQ(a.GetCaption(), "Caption");
    EXPECT_EQ(a.GetDescription(), "Description");
    EXPECT_EQ(a.GetTooltip(), "Tooltip");
    std::string cached;
    // The second line is cached under the string's id plus 20000000, here 20777001, apart from the
    // caption.
    EXPECT_TRUE(manager.TryGetStringById(777001 + 20000000, cached));
    EXPECT_EQ(cached, "Description");
    const int loads = source.loads;
    CParameterLong b(nullptr, 0, "B");
    b.SetTextsById(777001); // from the cached parts
    EXPECT_EQ(b.GetTooltip(), "Tooltip");
    // An equal count shows that the second parameter got its texts without asking the source
    // again.
    EXPECT_EQ(source.loads, loads);
    CParameterLong c(nullptr, 0, "C", "c", "d", "t");
    c.SetTextsById(777002);
    EXPECT_EQ(c.GetCaption(), "Only");
    // A string of one line clears the description and tooltip given to the constructor; "d" and
    // "t" do not survive.
    EXPECT_EQ(c.GetDescription(), "");
    EXPECT_EQ(c.GetTooltip(), "");
    CParameterLong d(nullptr, 0, "D", "c", "d", "t");
    d.SetTextsById(777999); // unknown: unchanged
    EXPECT_EQ(d.GetCaption(), "c");
    manager.SetStringSource(old);
}

} // namespace
