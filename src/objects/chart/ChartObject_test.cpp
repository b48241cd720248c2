/*
 * Checks a chart object through its parameters, which the tests find by key, change and read back.
 * Fixed rows are compared with a table of expected values, and sizes are scaled by known factors.
 * Titles and palette entries are numbered groups in the same parameter list, so adding, removing
 * or exchanging one changes keys, captions and parent keys together. Tests that insert or remove
 * title parameters directly call RebuildTitleLists before they read the title count. Preset tests
 * cover both directions: a preset writes colours or entries, and an edited colour sets the preset
 * choice to 0.
 */
#include "objects/chart/ChartObject.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "TestEnvironment.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterFont.h"
#include "model/params/ParameterText.h"
#include "objects/chart/ChartTestSupport.h"

namespace qc::chart {
namespace {

// The pointer is used unchecked, so the key must exist. The variable starts at 0, which is also
// what a read that stores nothing returns.
std::int32_t IntOf(const CBaseParameter* p, int key = 0) {
    std::int32_t v = 0;
    p->GetKeyValue(key, &v);
    return v;
}
std::uint32_t ColourOf(const CBaseParameter* p) {
    std::uint32_t v = 0;
    p->GetKeyValue(0, &v);
    return v;
}
// Works for font parameters only: for another class the cast gives null, which is then
// dereferenced. Heights are negative, as LOGFONT expresses character height.
int FontHeight(const CBaseParameter* p) {
    return dynamic_cast<const CParameterFont*>(p)->GetFont().lfHeight;
}

TEST(ChartObject, FixedTreeRowsAsStored) {
    CChartObject chart;
    EXPECT_TRUE(chart.IsClassId(35));
    EXPECT_TRUE(chart.IsKindOf("CChartObject"));
    EXPECT_TRUE(chart.IsKindOf("CDrawableObject"));
    EXPECT_EQ(chart.GetTitleCount(), 0);
    EXPECT_EQ(chart.GetPaletteCount(), 0);

    // key, kind, default (a colour as COLORREF), minimum, maximum, parent
    struct Row {
        const char* key;
        int kind;
        // A double holds 24-bit colours and 32-bit integers exactly, so one column serves both and
        // casts back without loss.
        double value;
        int lo, hi;
        const char* parent;
    };
    const Row rows[] = {
        {"ColorPresets", kParamEnum, 1, 0, 0, "ChartColors"},
        {"CntntBorderColor", kParamColor, 0x639484, 0, 0, "ContentApp"},
        {"CntntBorderColorOpacity", kParamComplexLong, 255, 0, 255, "CntntBorderColor"},
        {"DgrmBackgroundColorOpacity2", kParamComplexLong, 255, 0, 255, "DgrmBackgroundColor2"},
        {"DgrmAxsStrpColor2", kParamColor, 0, 0, 0, "AxisStrips"},
        {"SrsLblTextColorOpacity", kParamComplexLong, 0, 0, 255, "SrsLblTextColor"},
        {"PBorderColorOpacity", kParamComplexLong, 130, 0, 255, "PBorderColor"},
        {"Dgrm3MaterialShininess", kParamComplexLong, 10000, 0, 10000, "Diagram3DApp"},
        {"DgrmBckgrndFSGradientDirection", kParamEnum, 315, 0, 0, "DgrmBackgroundFillStyle"},
        {"AppBackgroundColorDefault", kParamBool, 1, 0, 0, "AppBackgroundColor"},
        {"LgndBorderColorColorDefault", kParamBool, 1, 0, 0, "LgndBorderColor"},
        {"m_LgndMarkerHeight", kParamComplexLong, 16, 0, 1000, "LgndMarker"},
        {"LgndOffsetX", kParamComplexLong, 0, -1024, 1024, "LgndOffset"},
        {"LgndHAligment", kParamEnum, 4, 0, 0, "Legend"},
        {"BhvrPanelDistance", kParamComplexLong, 10, 0, 128, "Behavior"},
        {"PalettePresets", kParamEnum, 17, 0, 0, "Palette"},
        {"AddTitleButton", kParamButton, 1, 0, 0, "Titles"},
        {"TitlesVar", kParamVar, 0, 0, 0, ""},
        {"PaletteVar", kParamVar, 0, 0, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        const CBaseParameter* p = chart.FindParameter(r.key);
        // Ends the test on a missing key, because the lines below dereference p.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetKind(), r.kind);
        EXPECT_EQ(p->GetParentKey(), r.parent);
        if (r.kind == kParamColor)
            EXPECT_EQ(ColourOf(p), std::uint32_t(r.value));
        else if (r.kind != kParamVar && r.kind != kParamButton) {
            // Variables and buttons are checked for kind and parent only; the value column of
            // their rows is not compared.
            EXPECT_EQ(IntOf(p), std::int32_t(r.value));
        }
        // Equal bounds mark a row whose range is not checked, such as the 0, 0 of the enums and
        // colours.
        if (r.lo != r.hi) {
            int lo = 0, hi = 0;
            ASSERT_TRUE(p->GetIntRange(&lo, &hi));
            EXPECT_EQ(lo, r.lo);
            EXPECT_EQ(hi, r.hi);
        }
    }
    // No key twice; every colour has exactly one opacity partner under it.
    std::set<std::string> keys;
    // Counts opacities by parent key. The search accepts "Opacity" anywhere in the key, because a
    // number may follow it, as in "DgrmBackgroundColorOpacity2".
    std::map<std::string, int> partners;
    for (const auto& p : chart.GetParameters()) {
        EXPECT_TRUE(keys.insert(p->GetKeyName()).second) << p->GetKeyName();
        if (p->GetKind() == kParamComplexLong &&
            p->GetKeyName().find("Opacity") != std::string::npos)
            ++partners[p->GetParentKey()];
    }
    for (const auto& p : chart.GetParameters())
        if (p->GetKind() == kParamColor) {
            // For a colour without a partner, operator[] creates a count of 0, so the check fails
            // with 0 against 1 and names the key.
            EXPECT_EQ(partners[p->GetKeyName()], 1) << p->GetKeyName();
        }
    const auto* font = dynamic_cast<const CParameterFont*>(chart.FindParameter("LgndTextFont"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetCurrentFont().lfHeight, -11);
    EXPECT_EQ(font->GetCurrentFont().lfPitchAndFamily, 0x22);
    EXPECT_EQ(font->GetParentKey(), "Legend");
}

TEST(ChartObject, SizesFollowTheFrameHeightWithinRange) {
    // Heights are rounded to the nearest unit and keep a size of at least 2: -11 × 2.25 = -24.75
    // gives -25, while -1 and 0 both end at -2. The last case, -16 × 2.25 = -36, needs no
    // rounding.
    EXPECT_EQ(ScaleFontHeight(-11, 2.25), -25);
    EXPECT_EQ(ScaleFontHeight(-1, 1), -2);
    EXPECT_EQ(ScaleFontHeight(0, 3), -2);
    EXPECT_EQ(ScaleFontHeight(-16, 2.25), -36);

    CChartObject chart;
    chart.FindParameter("LgndMarkerWidth")->SetKeyValue(0, std::int32_t(1000));
    chart.FindParameter("LgndOffsetX")->SetKeyValue(0, std::int32_t(-600));
    // Doubling would give 2000 and -1200, so the first two values must stop at their limits, 1000
    // and -1024. The marker height (16 to 32) and the font (-11 to -22) stay inside theirs.
    chart.ScaleSizesBy(2, true);
    EXPECT_EQ(IntOf(chart.FindParameter("LgndMarkerWidth")), 1000);
    EXPECT_EQ(IntOf(chart.FindParameter("LgndOffsetX")), -1024);
    EXPECT_EQ(IntOf(chart.FindParameter("m_LgndMarkerHeight")), 32);
    EXPECT_EQ(FontHeight(chart.FindParameter("LgndTextFont")), -22);

    // A frame of 1080 lines against 480.
    objtest::CTestProject project;
    EXPECT_DOUBLE_EQ(chart.GetProjectScale(&project, 480), 2.25);
    EXPECT_DOUBLE_EQ(chart.GetProjectScale(nullptr, 480), 1.0);
    CChartObject fresh;
    // A new chart is needed because scaling multiplies the current values, and the first chart's
    // are already doubled. From the default of -11, 2.25 gives -24.75, rounded to -25.
    fresh.ScaleSizes(&project, 480, true);
    EXPECT_EQ(FontHeight(fresh.FindParameter("LgndTextFont")), -25);
    EXPECT_EQ(IntOf(fresh.FindParameter("BhvrPanelDistance")), 23); // 22.5, halves away from zero

    // A change of resolution from 720 to 1080 lines: ×1.5.
    CChartObject resized;
    // The new frame size is passed before the old one, and the factor 1.5 is 1080 / 720. The panel
    // distance goes from 10 to 15.
    resized.ScaleParameterValues(1.5, {0, 0}, SIZE{1920, 1080}, SIZE{1280, 720});
    EXPECT_EQ(IntOf(resized.FindParameter("LgndMarkerWidth")), 30);
    EXPECT_EQ(IntOf(resized.FindParameter("BhvrPanelDistance")), 15);
}

// The title group's members made through the variable's creation, as a load makes them.
void AddTitle(CChartObject& chart, int n) {
    // Gives the position of a key, or the list's size when it is absent, which as an insertion
    // index means the end.
    auto at = [&](const char* key) {
        const auto& list = chart.GetParameters();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->GetKeyName() == key)
                return int(i);
        return int(list.size());
    };
    const std::string group = "Title" + std::to_string(n);
    for (std::string_view suffix : kTitleSuffixes) {
        const std::string s(suffix);
        // Three levels: the heading hangs under "Titles", opacity and default flag under the
        // group's colour, and the rest under the heading. For title 2, "Title2Opacity" gets the
        // parent "Title2Color".
        const std::string parent = s == "Settings"                      ? "Titles"
                                   : (s == "Opacity" || s == "Default") ? group + "Color"
                                                                        : group + "Settings";
        auto made = chart.CreateDynamicParameter("TitlesVar", parent, group + s);
        // ASSERT_NE leaves only this helper, which must therefore return void; the calling test
        // carries on.
        ASSERT_NE(made, nullptr) << s;
        // The position is looked up again for each member, since every insertion pushes
        // "TitlesVar" down by one. The members thus stand before the variable in suffix table
        // order.
        chart.InsertParameter(at("TitlesVar"), std::move(made));
    }
}

TEST(ChartObject, TitleGroupsAreRenumberedAfterRemovalAndExchange) {
    CChartObject chart;
    // Set before the titles are made; the heading of title 3 is later expected to hold this text.
    chart.SetTitle("Sales");
    EXPECT_EQ(chart.CreateDynamicParameter("TitlesVar", "Titles", "Title1Alignment"), nullptr);
    // Differs from the request that AddTitle makes for title 1 only in the variable's name, so
    // creation must check that name as well as the key.
    EXPECT_EQ(chart.CreateDynamicParameter("OtherVar", "Titles", "Title1Settings"), nullptr);
    for (int n = 1; n <= 4; ++n)
        AddTitle(chart, n);
    // AddTitle puts parameters straight into the list, so the title lists are rebuilt before the
    // count is read.
    chart.RebuildTitleLists();
    ASSERT_EQ(chart.GetTitleCount(), 4);
    const CBaseParameter* settings3 = chart.FindParameter("Title3Settings");
    ASSERT_NE(settings3, nullptr);
    EXPECT_EQ(settings3->GetKind(), kParamText);
    EXPECT_EQ(settings3->GetCaption(), "Title 3");
    std::string text;
    settings3->GetKeyValue(0, &text);
    EXPECT_EQ(text, "Sales");
    EXPECT_EQ(FontHeight(chart.FindParameter("Title2Font")), -29);
    auto* var = dynamic_cast<CParameterVar*>(chart.FindParameter("TitlesVar"));
    EXPECT_EQ(var->GetMaxValue(), 4);
    // Ten parameters for each of the four titles.
    EXPECT_EQ(var->GetParametersCount(), 40);

    // Remove title 2: titles 3 and 4 become 2 and 3, keys and captions.
    chart.FindParameter("Title3Indent")->SetKeyValue(0, std::int32_t(33));
    // Leaves number 2 empty until the rebuild closes the gap. The 33 stored in title 3 marks that
    // group, so finding it under "Title2Indent" shows that the parameter itself was renamed.
    RemoveIndexedParameters(2, chart, kTitlePrefix, kTitleSuffixes);
    chart.RebuildTitleLists();
    EXPECT_EQ(chart.GetTitleCount(), 3);
    EXPECT_EQ(chart.FindParameter("Title4Settings"), nullptr);
    EXPECT_EQ(IntOf(chart.FindParameter("Title2Indent")), 33);
    EXPECT_EQ(chart.FindParameter("Title2Settings")->GetCaption(), "Title 2");
    // The opacity's stored parent key must follow the renamed colour, or it would still name title
    // 3.
    EXPECT_EQ(chart.FindParameter("Title2Opacity")->GetParentKey(), "Title2Color");

    // Move title 2 down: the former title 3's parameters stand first and take number 2.
    chart.FindParameter("Title3Indent")->SetKeyValue(0, std::int32_t(44));
    // A reference to the live list, so the lambda below sees the order after the exchange too.
    const auto& list = chart.GetParameters();
    auto index = [&](const char* key) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->GetKeyName() == key)
                return int(i);
        return -1;
    };
    const int before = index("Title2Settings");
    // Before the call, title 2 holds 33 and title 3 holds 44. Afterwards the numbers are swapped,
    // and the group holding 44 starts where the old title 2 started.
    ASSERT_TRUE(ExchangeIndexedGroups(2, chart, kTitlePrefix, kTitleSuffixes));
    chart.RebuildTitleLists();
    EXPECT_EQ(index("Title2Settings"), before);
    EXPECT_LT(index("Title2Indent"), index("Title3Settings"));
    EXPECT_EQ(IntOf(chart.FindParameter("Title2Indent")), 44);
    EXPECT_EQ(IntOf(chart.FindParameter("Title3Indent")), 33);
    // Exchanging 3 needs a heading with number 4, and only three titles are left.
    EXPECT_FALSE(ExchangeIndexedGroups(3, chart, kTitlePrefix, kTitleSuffixes))
        << "the last group has no successor";
}

TEST(ChartObject, RenumberingSkipsOneGapAndStopsAtTheSecond) {
    CChartObject chart;
    for (int n : {1, 3, 5})
        AddTitle(chart, n);
    // Group 1 keeps its number, 2 is the one gap allowed, 3 becomes 2, and the missing 4 ends the
    // walk, so the result is 2 and group 5 is never reached. String id 0 selects the fallback
    // caption.
    EXPECT_EQ(RenumberIndexedParameters(chart, kTitlePrefix, kTitleSuffixes, 0, "Title %i"), 2);
    EXPECT_NE(chart.FindParameter("Title2Settings"), nullptr);
    EXPECT_EQ(chart.FindParameter("Title3Settings"), nullptr);
    EXPECT_NE(chart.FindParameter("Title5Settings"), nullptr) << "after the second gap: left";
    // A group missing members is still one group; its missing members are skipped.
    CChartObject partial;
    AddTitle(partial, 1);
    // The one-element span limits the removal to the first suffix, the heading; the group's other
    // members stay in the list.
    RemoveIndexedParameters(1, partial, kTitlePrefix,
                            std::span<const std::string_view>(kTitleSuffixes).subspan(0, 1));
    partial.RebuildTitleLists();
    EXPECT_EQ(partial.GetTitleCount(), 0) << "a group without its heading is not listed";
    EXPECT_EQ(GroupNumberOf("Title12Font", "Title"), 12);
    EXPECT_EQ(GroupNumberOf("TitleFont", "Title"), 0);
    // The digits exceed the range of int, which counts as no number, just like a key without
    // digits.
    EXPECT_EQ(GroupNumberOf("Title99999999999Font", "Title"), 0);
}

TEST(ChartObject, SavedTitlesComeBackInOrder) {
    CChartObject saved;
    for (int n = 1; n <= 3; ++n)
        AddTitle(saved, n);
    // Numbers and captions are brought up to date before the indents, 10, 20 and 30, are set.
    // Their different values would reveal titles that return in another order.
    saved.RebuildTitleLists();
    for (int n = 1; n <= 3; ++n)
        saved.FindParameter("Title" + std::to_string(n) + "Indent")
            ->SetKeyValue(0, std::int32_t(n * 10));
    // The height -40 is far from the default -11, so both a lost font and a rescaled one would
    // show. The lambda is called at once and zeroes the other fields.
    saved.FindParameter("LgndTextFont")->SetKeyValue(0, [] {
        LOGFONTW f{};
        f.lfHeight = -40;
        return f;
    }());
    CChartObject loaded;
    test::RoundTrip(saved, loaded, "chart.obj");
    // A fatal failure inside RoundTrip returns only from that helper, so the test has to stop here
    // itself.
    if (HasFatalFailure())
        return;
    ASSERT_EQ(loaded.GetTitleCount(), 3);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(IntOf(loaded.FindParameter("Title" + std::to_string(n) + "Indent")), n * 10);
    EXPECT_EQ(loaded.FindParameter("Title2Settings")->GetCaption(), "Title 2");
    EXPECT_EQ(FontHeight(loaded.FindParameter("LgndTextFont")), -40) << "a load does not rescale";

    CChartObject* copy = loaded.Clone(0);
    EXPECT_EQ(copy->GetTitleCount(), 3);
    // The clone is handed over as a raw pointer and given back with Release, not delete.
    copy->Release();
}

} // namespace
} // namespace qc::chart

namespace qc::chart {
namespace {

TEST(ChartObject, PalettePresetsReplaceTheEntries) {
    CChartObject chart;
    chart.ApplyPalettePreset(8); // FOURCOLOR
    ASSERT_EQ(chart.GetPaletteCount(), 4);
    std::uint32_t colour = 0;
    chart.FindParameter("Entry1Color")->GetKeyValue(0, &colour);
    EXPECT_EQ(colour, 0x0F5646u); // 70, 86, 15 as COLORREF
    EXPECT_EQ(IntOf(chart.FindParameter("Entry4Color2Opacity")), 255);
    // Applying a preset directly does not write the choice parameter, so it still holds its
    // default of 17.
    EXPECT_EQ(IntOf(chart.FindParameter("PalettePresets")), 17) << "a preset keeps the choice";
    EXPECT_EQ(chart.FindParameter("Entry3Settings")->GetCaption(), "Entry 3");

    chart.AddPaletteEntry();
    EXPECT_EQ(chart.GetPaletteCount(), 5);
    // An entry added by hand no longer matches a preset, so the choice becomes 0, custom.
    EXPECT_EQ(IntOf(chart.FindParameter("PalettePresets")), 0);

    chart.ApplyPalettePreset(99);
    EXPECT_EQ(chart.GetPaletteCount(), 0) << "an unknown preset: empty palette";
    EXPECT_EQ(chart.FindParameter("Entry1Color"), nullptr);

    chart.ApplyStartingPalette(); // "PalettePresets" is 0 now: custom, nothing
    EXPECT_EQ(chart.GetPaletteCount(), 0);
    CChartObject fresh;
    // Follows the stored choice, which on a new chart is 17, and yields twelve entries.
    fresh.ApplyStartingPalette();
    EXPECT_EQ(fresh.GetPaletteCount(), 12) << "NATURE";

    // The chart's own method, not the helper above: it picks the next number and updates the count
    // without a separate rebuild.
    fresh.AddTitle();
    fresh.AddTitle();
    EXPECT_EQ(fresh.GetTitleCount(), 2);
    EXPECT_EQ(fresh.FindParameter("Title2Opacity")->GetParentKey(), "Title2Color");
}

} // namespace
} // namespace qc::chart

namespace qc::chart {
namespace {

TEST(ChartObject, ColourPresetsCopyAnAppearance) {
    CChartObject chart;
    // A marker value that the preset must leave alone.
    chart.FindParameter("Dgrm3LightDiffuseColor")->SetKeyValue(0, std::uint32_t(0x123456));
    chart.ApplyColorPreset(3); // BLACK
    EXPECT_EQ(ColourOf(chart.FindParameter("CntntBackgroundColor")), 0u);
    EXPECT_EQ(ColourOf(chart.FindParameter("CntntLgndTextColor")), 0xF8F8F8u);
    EXPECT_EQ(IntOf(chart.FindParameter("SrsLblBackgroundColorOpacity")), 0) << "alpha 0";
    EXPECT_EQ(ColourOf(chart.FindParameter("Dgrm3LightDiffuseColor")), 0x123456u)
        << "the 3-D colours stay";
    // Joins a colour and its opacity into one value with alpha on top and red next. The result is
    // opaque (FF) with red C8; a COLORREF would keep that red in its lowest byte.
    EXPECT_EQ(GetParamArgb(chart.FindParameter("FnncDownColor"),
                           chart.FindParameter("FnncDownColorOpacity"), 0, 100),
              0xFFC80000u);
    // Preset 1 is the default choice, so it must bring back the values of the fixed rows, such as
    // the border opacity of 130.
    chart.ApplyColorPreset(1);
    EXPECT_EQ(ColourOf(chart.FindParameter("CntntBorderColor")), 0x639484u);
    EXPECT_EQ(IntOf(chart.FindParameter("PBorderColorOpacity")), 130);
}

} // namespace
} // namespace qc::chart

namespace qc::chart {
namespace {

TEST(ChartObject, EditsSwitchThePresetsToCustom) {
    CChartObject chart;
    // The marks are set and cleared by hand around each call, so that every step sees just one
    // edited parameter.
    chart.FindParameter("Dgrm3LightDiffuseColor")->SetChangedFlag(true);
    chart.FollowChangedMarks();
    EXPECT_EQ(IntOf(chart.FindParameter("ColorPresets")), 1) << "a 3-D light colour keeps it";
    chart.FindParameter("Dgrm3LightDiffuseColor")->SetChangedFlag(false);
    chart.FindParameter("DgrmAxsColorOpacity")->SetChangedFlag(true);
    chart.FollowChangedMarks();
    // An edited opacity counts like an edited colour and sets the choice to custom.
    EXPECT_EQ(IntOf(chart.FindParameter("ColorPresets")), 0);
    chart.FindParameter("DgrmAxsColorOpacity")->SetChangedFlag(false);

    CBaseParameter* colour = chart.FindParameter("ColorPresets");
    colour->SetKeyValue(0, std::int32_t(3));
    colour->SetChangedFlag(true);
    // Here the preset itself is the edited parameter: its colours are applied and the choice stays
    // 3 instead of falling to 0.
    chart.FollowChangedMarks();
    colour->SetChangedFlag(false);
    EXPECT_EQ(ColourOf(chart.FindParameter("CntntBackgroundColor")), 0u) << "black";
    EXPECT_EQ(IntOf(colour), 3);

    CBaseParameter* palette = chart.FindParameter("PalettePresets");
    palette->SetKeyValue(0, std::int32_t(8));
    palette->SetChangedFlag(true);
    // Choosing a palette preset replaces the entries, and the call reports this with true.
    EXPECT_TRUE(chart.FollowChangedMarks());
    palette->SetChangedFlag(false);
    EXPECT_EQ(chart.GetPaletteCount(), 4);
    chart.FindParameter("Entry2Color")->SetChangedFlag(true);
    chart.FollowChangedMarks();
    // Editing one entry's colour gives up the preset choice of 8.
    EXPECT_EQ(IntOf(palette), 0);
}

} // namespace
} // namespace qc::chart
