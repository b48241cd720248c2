/*
 * Checks that a diagram object builds, scales, stores and copies its parameters, reading them back
 * by key and drawing nothing. The first group of tests covers the settings repeated for the four
 * axes; the second covers numbered items such as titles and constant lines, which are added,
 * renumbered and reloaded. Two hooks set through free functions, the locale source and the value
 * generator, act outside any one diagram, so a test that sets one puts it back to null.
 */
#include "objects/chart/DiagramProperties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "TestEnvironment.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterFont.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/ChartTestSupport.h"
#include "objects/chart/DiagramRows.h"

namespace qc::chart {
namespace {

// Dereferences p unchecked, so callers must pass a parameter that exists.
std::int32_t IntOf(const CBaseParameter* p) {
    std::int32_t v = 0;
    p->GetKeyValue(0, &v);
    return v;
}

TEST(DiagramProperties, AxisGroupsUnderTheirPrefixes) {
    CDiagramProperties d;
    EXPECT_TRUE(d.IsClassId(3000));
    EXPECT_TRUE(d.IsKindOf("CDiagramProperties"));
    EXPECT_EQ(IntOf(d.FindParameter("Style")), 0);

    // key, axis default values 0..3 (-1: the row is not checked for that axis)
    struct Row {
        const char* key;
        std::array<int, 4> value;
    };
    // Each value array is indexed by axis in the order X, Y, SecX, SecY. The -1 entries for
    // decimal places are that row's real default and are compared like the others.
    const Row rows[] = {
        {"AxisVisible", {1, 1, 0, 0}},
        {"AxisAligment", {0, 0, 1, 1}},
        {"AxisInterlaced", {1, 0, 0, 0}},
        {"AxisGridSpacing", {100, 1000, 10, 10}},
        {"AxisMinorCount", {4, 2, 4, 2}},
        {"AxsRangeMaxValue", {1000, 10000, 1000, 10000}},
        {"AxsLblFormatDecimalPlaces", {-1, -1, -1, -1}},
        {"AxsGridLinesMinorThickness", {1, 1, 1, 1}}, // no project
    };
    for (int axis = 0; axis < 4; ++axis)
        for (const Row& r : rows) {
            const std::string key = std::string(kAxisPrefixes[std::size_t(axis)]) + r.key;
            SCOPED_TRACE(key);
            const CBaseParameter* p = d.FindParameter(key);
            ASSERT_NE(p, nullptr);
            // Inside the loop this name hides the test table and means the declared axis rows.
            // Finding the declaration by its unprefixed key lets the test prove that lookup by row
            // and lookup by prefixed key give the same parameter object.
            const auto& rows = diagramrows::kAxisRows;
            const auto* declared = std::find_if(std::begin(rows), std::end(rows),
                                                [&](const auto& row) { return row.key == r.key; });
            ASSERT_NE(declared, std::end(rows));
            EXPECT_EQ(p, d.AxisParameter(axis, *declared));
            EXPECT_EQ(IntOf(p), r.value[std::size_t(axis)]);
        }
    int lo = 0, hi = 0;
    ASSERT_TRUE(d.FindParameter("YAxisGridSpacing")->GetIntRange(&lo, &hi));
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 12800);
    ASSERT_TRUE(d.FindParameter("XAxsLblFormatDecimalPlaces")->GetIntRange(&lo, &hi));
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 9) << "10 is out of range";
    EXPECT_NE(d.FindParameter("Xm_pAxsLblFormatDateTimeFormat"), nullptr);
    EXPECT_EQ(d.FindParameter("SecXAxisVisible")->GetParentKey(), "SecondaryAxisX");
    EXPECT_EQ(d.FindParameter("SecYAxsTitleColorOpacity")->GetParentKey(), "SecYAxsTitleColor");
    // The locale row is made only when a locale source supplies entries, so this holds while no
    // source is set.
    EXPECT_EQ(d.FindParameter("XAxsLblFormatLocale"), nullptr) << "no locale list";

    // No key twice.
    std::set<std::string> keys;
    // insert returns false in second for a key already present, so a clash between prefixed axis
    // keys and the diagram's own keys is reported by name.
    for (const auto& p : d.GetParameters())
        EXPECT_TRUE(keys.insert(p->GetKeyName()).second) << p->GetKeyName();
    EXPECT_NE(d.FindParameter("TitlesVar"), nullptr);
}

TEST(DiagramProperties, LocalesMakeTheFormatLocale) {
    // The source must be set before the diagram is constructed, because the constructor makes the
    // axis rows. It can be cleared straight afterwards, since the parameter already exists.
    SetChartLocaleSource([] {
        return std::vector<ChartLocale>{{"English", 1033}, {"German", 1031}};
    });
    CDiagramProperties d;
    SetChartLocaleSource(nullptr);
    const CBaseParameter* locale = d.FindParameter("YAxsLblFormatLocale");
    ASSERT_NE(locale, nullptr);
    // The row declares 0 as its default, yet the parameter starts at 1033, the id of the first
    // locale listed.
    EXPECT_EQ(IntOf(locale), 1033);
    EXPECT_EQ(locale->GetParentKey(), "YAxsLabelFormat");
}

TEST(DiagramProperties, SizesFollowTheFrameHeight) {
    objtest::CTestProject project; // 1080 lines
    CDiagramProperties d;
    // The factor is 1080 / 480 = 2.25. The title font goes from -16 to -36, the label font from
    // -11 to -24.75, rounded to -25, and a thickness of 1 to 2.
    d.ScaleSizes(&project, 480, true);
    auto height = [&](const char* key) {
        return dynamic_cast<CParameterFont*>(d.FindParameter(key))->GetFont().lfHeight;
    };
    EXPECT_EQ(height("XAxsTitleFont"), -36);
    EXPECT_EQ(height("SecYAxsLblFont"), -25);
    EXPECT_EQ(IntOf(d.FindParameter("XAxsTickMarksLength")), 11); // 5 × 2.25
    EXPECT_EQ(IntOf(d.FindParameter("YAxsGridLinesMinorThickness")), 2);
    // Scaling works on the current value: 11 × 100 = 1100, which is cut to the row's upper limit
    // of 128.
    d.ScaleSizesBy(100, true);
    EXPECT_EQ(IntOf(d.FindParameter("XAxsTickMarksLength")), 128) << "held to its range";
    EXPECT_EQ(IntOf(d.FindParameter("XAxsLblAngle")), 0) << "not a size";
}

TEST(DiagramProperties, StoredSettingsComeBackUnscaled) {
    CDiagramProperties saved;
    // Both values differ from the defaults, 0 for this axis's visibility and 1 for the thickness,
    // so a load that restored nothing would fail the test.
    saved.FindParameter("SecXAxisVisible")->SetKeyValue(0, std::int32_t(1));
    saved.FindParameter("YAxisThickness")->SetKeyValue(0, std::int32_t(7));
    CDiagramProperties loaded;
    test::RoundTrip(saved, loaded, "diagram.obj");
    // A fatal failure inside the helper returns only from the helper, so the test has to stop
    // itself before using a half-loaded object.
    if (HasFatalFailure())
        return;
    EXPECT_EQ(IntOf(loaded.AxisParameter(2, RowOf(diagramrows::kAxisRows, "AxisVisible"))), 1);
    EXPECT_EQ(IntOf(loaded.AxisParameter(1, RowOf(diagramrows::kAxisRows, "AxisThickness"))), 7);
    // The caller owns the clone and gives it up with Release, not delete.
    CDiagramProperties* copy = loaded.Clone(0);
    EXPECT_EQ(IntOf(copy->AxisParameter(1, RowOf(diagramrows::kAxisRows, "AxisThickness"))), 7);
    copy->Release();
}

} // namespace
} // namespace qc::chart

namespace qc::chart {
namespace {

TEST(DiagramProperties, ItemParametersByVariableAndKey) {
    // A fixed generator makes the random starting value of a new item repeatable; 32767 yields the
    // 10000 expected for the line value below.
    SetChartValueGenerator([] { return 32767; });
    CDiagramProperties d;
    d.SetTitle("Revenue");
    // The key alone carries the item number: Title3Settings gives number 3 and the caption "Title
    // 3", though no titles 1 and 2 exist. The text starts as the object's own title.
    auto title = d.CreateDynamicParameter("TitlesVar", "CntntTitles", "Title3Settings");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetKind(), kParamText);
    EXPECT_EQ(title->GetCaption(), "Title 3");
    std::string text;
    title->GetKeyValue(0, &text);
    EXPECT_EQ(text, "Revenue");
    auto opacity =
        d.CreateDynamicParameter("XLinesVar", "XLine1TextColor", "XLine1TextColorOpacity");
    ASSERT_NE(opacity, nullptr);
    int lo = 0, hi = 0;
    ASSERT_TRUE(opacity->GetIntRange(&lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
    EXPECT_EQ(IntOf(opacity.get()), 255);
    // Only the first number is the item's index; the final 2 belongs to the member suffix Color2.
    auto colour2 = d.CreateDynamicParameter("YStripsVar", "YStrip2Settings", "YStrip2Color2");
    ASSERT_NE(colour2, nullptr);
    EXPECT_EQ(colour2->GetKind(), kParamColor);
    EXPECT_EQ(colour2->GetCaption(), "Color 2");
    std::uint32_t white = 0;
    colour2->GetKeyValue(0, &white);
    EXPECT_EQ(white, 0xFFFFFFu);
    EXPECT_EQ(d.CreateDynamicParameter("TitlesVar", "CntntTitles", "Title1Alignment"), nullptr);
    // The variable key selects the kind of list, so a line key offered to the labels variable
    // makes nothing.
    EXPECT_EQ(d.CreateDynamicParameter("XLabelsVar", "X", "XLine1Font"), nullptr);
    auto value = d.CreateDynamicParameter("YLinesVar", "X", "XLine1Value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetKind(), kParamComplexLong);
    EXPECT_EQ(IntOf(value.get()), 10000) << "random: the generator's top";
    SetChartValueGenerator(nullptr);
}

TEST(DiagramProperties, ItemListsRenumberAndComeBack) {
    CDiagramProperties saved;
    for (int i = 0; i < 3; ++i)
        saved.AddItem(DiagramList::Lines, 0);
    saved.AddItem(DiagramList::Strips, 3);
    saved.AddItem(DiagramList::Labels, 1);
    saved.AddItem(DiagramList::Titles);
    EXPECT_EQ(saved.GetItemCount(DiagramList::Lines, 0), 3);
    std::string legend;
    saved.FindParameter("XLine2LegendText")->GetKeyValue(0, &legend);
    EXPECT_EQ(legend, "Line 2");
    RemoveIndexedParameters(2, saved, "XLine",
                            std::vector<std::string_view>{
                                "Settings", "Visible", "Value", "Alignment", "Antialiasing", "Font",
                                "TextColor", "TextColorOpacity", "TextColorDefault", "ShowBelow",
                                "ShowBehind", "LegendVisible", "LegendText", "LineStyle",
                                "DashStyle", "Thickness", "Color", "ColorOpacity", "ColorDefault"});
    saved.RebuildIndex(DiagramList::Lines, 0);
    EXPECT_EQ(saved.GetItemCount(DiagramList::Lines, 0), 2);
    EXPECT_EQ(saved.FindParameter("XLine2Settings")->GetCaption(), "Line 2");
    EXPECT_EQ(saved.FindParameter("XLine3Settings"), nullptr);

    CDiagramProperties loaded;
    test::RoundTrip(saved, loaded, "diagram-items.obj");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(loaded.GetItemCount(DiagramList::Lines, 0), 2);
    EXPECT_EQ(loaded.GetItemCount(DiagramList::Strips, 3), 1);
    EXPECT_EQ(loaded.GetItemCount(DiagramList::Labels, 1), 1);
    EXPECT_EQ(loaded.GetItemCount(DiagramList::Titles), 1);
    EXPECT_NE(loaded.FindParameter("SecYStrip1FSHatchStyle"), nullptr);
    EXPECT_EQ(loaded.FindParameter("XLine2Opacity"), nullptr);
    EXPECT_EQ(loaded.FindParameter("XLine2ColorOpacity")->GetParentKey(), "XLine2Color");
}

// Items added at run time must scale along with the fixed axis rows; the expected heights match
// those of the axis title and label fonts at the same factor.
TEST(DiagramProperties, TitleAndLineFontsFollowTheFrameHeight) {
    CDiagramProperties d;
    d.AddItem(DiagramList::Titles);
    d.AddItem(DiagramList::Lines, 2);
    d.ScaleSizesBy(2.25, true);
    EXPECT_EQ(dynamic_cast<CParameterFont*>(d.FindParameter("Title1Font"))->GetFont().lfHeight,
              -36);
    EXPECT_EQ(dynamic_cast<CParameterFont*>(d.FindParameter("SecXLine1Font"))->GetFont().lfHeight,
              -25);
}

} // namespace
} // namespace qc::chart
