// The diagram and series builds read back call by call from the kit elements they make.
#include <gtest/gtest.h>

#include <sstream>

#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/chart/ChartBuild.h"
#include "objects/chart/ChartObject.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/DiagramProperties.h"
#include "objects/chart/SeriesProperties.h"
#include "platform/chart/ChartKit.h"

namespace qc::chart {
namespace {

using chartkit::Element;
using qc::objtest::CTestContainer;

// ASSERT_NE returns from Put alone, so a misspelled key records a failure and skips the set, but
// the calling test still runs on.
void Put(CBaseObject& o, std::string_view key, std::int32_t v) {
    ASSERT_NE(o.FindParameter(key), nullptr) << key;
    SetChartSetting(o, key, v);
}

// A chart with one diagram over a test container at time 0, series added on demand.
struct Scene {
    // Declared first, the container is constructed before the chart is handed to it and outlives
    // the scene's other members. The two raw pointers are never deleted here.
    CTestContainer container;
    CChartObject* chart = new CChartObject();
    CDiagramProperties* diagram = new CDiagramProperties();
    Scene() {
        chart->SetRect(0, 0, 320, 240);
        chart->SetStartAndDuration(0, 50, false);
        diagram->SetStartAndDurationQuiet(0, 50);
        chart->AddChild(diagram);
        // The scene goes on using the pointer after this Release, so it relies on the chart
        // holding its own reference. AddSeries follows the same order: add to the parent first,
        // then release.
        diagram->Release();
        container.AddTop(chart);
    }
    CSeriesProperties* AddSeries(int style, int points = 0) {
        auto* s = new CSeriesProperties();
        s->SetStartAndDurationQuiet(0, 50);
        Put(*s, "Style", style);
        // Arguments and values are stored in hundredths. Point 0 gets argument 0 and value 100
        // (1.00), point 1 gets 100 and 200, so a point's built argument equals its zero-based
        // number.
        for (int i = 0; i < points; ++i)
            s->AddPointWithValues(i * 100, (i + 1) * 100, 0, 0, 0, false, "", "", "", 0, 255, true);
        diagram->AddChild(s);
        s->Release();
        // The chart is bound again after every added series, since the new child was not there
        // when the chart went into the container.
        container.Bind(chart);
        return s;
    }
    std::unique_ptr<chartkit::Content> Build() {
        auto content = std::make_unique<chartkit::Content>();
        // The diagram is built directly, without going through the chart's own content. Tests keep
        // the returned owner in a local for as long as they read element pointers obtained from
        // it.
        diagram->BuildChartDiagram(content.get());
        return content;
    }
};

const Element* Diagram(const chartkit::Content& c) {
    // An empty list gives null, so a test can fail with an assertion instead of calling front() on
    // nothing.
    return c.Items("Diagrams").empty() ? nullptr : c.Items("Diagrams").front();
}

TEST(ChartBuild, DiagramKinds) {
    // (diagram "Style", series (style, hidden) in child order) -> kit diagram, axes it has
    struct Case {
        int style;
        std::vector<std::pair<int, bool>> series;
        int kind;
        const char* kit;
        int axes;
    };
    // With diagram style 0 the series decide: a hidden 15 is passed over and the visible 0 gives
    // kind 1, while no series at all also gives 1. A style such as 7 wins over a series that would
    // give 1. Kinds 1 and 8 share one kit class, as do 5 and 6, so the number and the class name
    // are checked separately.
    const Case cases[] = {
        {0, {}, 1, "Diagram2D", 4},
        {0, {{15, true}, {0, false}}, 1, "Diagram2D", 4},
        {0, {{19, false}}, 2, "RadarDiagram", 2},
        {0, {{23, false}}, 3, "FunnelDiagram", 0},
        {0, {{16, false}}, 5, "3dPieDiagram", 0},
        {0, {{25, false}}, 8, "Diagram2D", 4},
        {6, {}, 6, "3dPieDiagram", 0},
        {5, {}, 5, "3dPieDiagram", 0},
        {7, {{0, false}}, 7, "PyramidDiagram", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " kind " << c.kind);
        Scene scene;
        Put(*scene.diagram, "Style", c.style);
        // Visibility is set after the series joined the diagram and before the kind is asked for,
        // so the kind has to reflect the current state of the children.
        for (auto [style, hidden] : c.series)
            scene.AddSeries(style)->SetVisible(hidden ? 0 : 1);
        EXPECT_EQ(scene.diagram->GetDiagramKind(), c.kind);
        auto built = scene.Build();
        const chartkit::Content& content = *built;
        const Element* d = Diagram(content);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Kind(), c.kit);
        // The four axis slots are probed one by one and a slot the diagram lacks returns null. The
        // count is therefore 4 for the 2-D kinds, 2 for radar and 0 for pie, funnel and pyramid.
        int axes = 0;
        for (int i = 0; i < 4; ++i)
            axes += chartkit::DiagramAxis(*d, i) != nullptr;
        EXPECT_EQ(axes, c.axes);
        // Only the axes the kind has got their settings.
        if (c.axes == 2) {
            EXPECT_EQ(content.Items("Diagrams").size(), 1u);
        }
        // Pie, funnel and pyramid have no axis 0, so this check is skipped for them rather than
        // failing.
        if (const Element* x = chartkit::DiagramAxis(*d, 0)) {
            EXPECT_TRUE(x->Has("Visible"));
        }
        EXPECT_EQ(d->Has("Rotated"), c.kind == 1 || c.kind == 8);
    }
}

TEST(ChartBuild, AxisValuesAndItems) {
    Scene scene;
    CDiagramProperties& d = *scene.diagram;
    // Bases are in hundredths as well. 100 would be a base of exactly 1, for which no logarithm
    // exists, and is expected as 1.001; 1000 passes unchanged as 10.
    Put(d, "YAxisLogarithmicBase", 100);
    Put(d, "SecYAxisLogarithmicBase", 1000);
    // The second argument is the axis and also picks the key prefix: 1 makes "YStrip1...", and the
    // 0 given for the constant line below makes "XLine1...".
    d.AddItem(DiagramList::Strips, 1);
    // The maximum is measured from the minimum, so a smaller number is valid here: 2.50 + 1.00
    // gives the 3.5 expected below. The axis range works the same way, 10 + 25 = 35.
    Put(d, "YStrip1MinValue", 250);
    Put(d, "YStrip1MaxValue", 100);
    // The setting holds red in its low byte, as a Windows COLORREF does, while the kit takes
    // alpha, red, green, blue. With opacity 128 (0x80) the result is 0x80FF0000.
    Put(d, "YAxisColor", 0x0000FF);
    Put(d, "YAxisColorOpacity", 128);
    Put(d, "YAxisColorDefault", 0);
    Put(d, "XAxisColorDefault", 1);
    Put(d, "YAxsRangeMinValue", 1000);
    Put(d, "YAxsRangeMaxValue", 2500);
    d.AddItem(DiagramList::Titles);
    d.AddItem(DiagramList::Titles);
    d.FindParameter("Title1Settings")->SetKeyValue(0, std::string("First"));
    d.FindParameter("Title2Settings")->SetKeyValue(0, std::string("Second"));
    d.AddItem(DiagramList::Lines, 0);
    Put(d, "XLine1Value", 150);

    auto built = scene.Build();
    const chartkit::Content& content = *built;
    const Element* diagram = Diagram(content);
    ASSERT_NE(diagram, nullptr);
    const Element* x = chartkit::DiagramAxis(*diagram, 0);
    const Element* y = chartkit::DiagramAxis(*diagram, 1);
    const Element* secY = chartkit::DiagramAxis(*diagram, 3);
    EXPECT_DOUBLE_EQ(y->GetDouble("LogarithmicBase", 0), 1.001);
    EXPECT_DOUBLE_EQ(secY->GetDouble("LogarithmicBase", 0), 10.0);
    ASSERT_EQ(y->Items("Strips").size(), 1u);
    EXPECT_DOUBLE_EQ(y->Items("Strips")[0]->GetDouble("MinValue", 0), 2.5);
    EXPECT_DOUBLE_EQ(y->Items("Strips")[0]->GetDouble("MaxValue", 0), 3.5);
    EXPECT_EQ(y->GetColor("Color", 1), 0x80FF0000u);
    // With the default switch on the colour must arrive as 0. The fallback passed to the getter is
    // 1, so a colour that was never set would not pass.
    EXPECT_EQ(x->GetColor("Color", 1), 0u);
    EXPECT_DOUBLE_EQ(y->Part("Range")->GetDouble("MinValue", 0), 10);
    EXPECT_DOUBLE_EQ(y->Part("Range")->GetDouble("MaxValue", 0), 35);
    ASSERT_EQ(diagram->Items("Titles").size(), 2u);
    EXPECT_EQ(diagram->Items("Titles")[0]->GetString("Text"), "First");
    EXPECT_EQ(diagram->Items("Titles")[1]->GetString("Text"), "Second");
    ASSERT_EQ(x->Items("ConstantLines").size(), 1u);
    EXPECT_DOUBLE_EQ(x->Items("ConstantLines")[0]->GetDouble("AxisValue", 0), 1.5);
    EXPECT_EQ(x->Items("ConstantLines")[0]->GetString("AxisValueText", "x"), "");
    // The axis's calls in the kit's order: visibility, alignment, colour, then its lists.
    ASSERT_GE(y->Calls().size(), 4u);
    EXPECT_EQ(y->Calls()[0].name, "Visible");
    EXPECT_EQ(y->Calls()[1].name, "Alignment");
    EXPECT_EQ(y->Calls()[2].name, "Color");
    EXPECT_EQ(y->Calls()[3].name, "Interlaced") << "no constant lines on Y";
    // Every setter raised the element's change notification.
    EXPECT_EQ(y->ChangeCount(), int(y->Calls().size()));
}

TEST(ChartBuild, SeriesPointsRangeAndLabels) {
    // (first, count) -> the point numbers added
    struct Case {
        int first, count;
        std::vector<double> arguments;
    };
    // The first number counts from zero and a count of 0 means up to the last point: of ten
    // points, 3 with 0 gives 3 to 9. A start of 12 lies past the end and gives no points, yet the
    // series itself is still added.
    const Case cases[] = {{3, 4, {3, 4, 5, 6}}, {3, 0, {3, 4, 5, 6, 7, 8, 9}}, {12, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "/" << c.count);
        Scene scene;
        CSeriesProperties* s = scene.AddSeries(0, 10);
        Put(*s, "PointsRangeMinValue", c.first);
        Put(*s, "PointsRangeRange", c.count);
        auto built = scene.Build();
        const chartkit::Content& content = *built;
        ASSERT_EQ(content.SeriesCount(), 1);
        const auto& points = content.Items("Series")[0]->Items("Points");
        ASSERT_EQ(points.size(), c.arguments.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_DOUBLE_EQ(points[i]->GetDouble("Argument", -1), c.arguments[i]);
    }
    for (int showZero : {0, 1}) {
        Scene scene;
        CSeriesProperties* s = scene.AddSeries(0, 2);
        // This overwrites the 1.00 that AddSeries gave the first point. Only a zero value can get
        // the blank label, a single space; the second point keeps 2.00 and must get no label text
        // in either round.
        Put(*s, "Point1Value1", 0);
        Put(*s, "LblFormatShowZeroValue", showZero);
        auto built = scene.Build();
        const chartkit::Content& content = *built;
        const auto& points = content.Items("Series")[0]->Items("Points");
        EXPECT_EQ(points[0]->Has("LabelText"), showZero == 0);
        EXPECT_EQ(points[0]->GetString("LabelText"), showZero == 0 ? " " : "");
        EXPECT_FALSE(points[1]->Has("LabelText"));
    }
}

TEST(ChartBuild, SeriesStyleValues) {
    Scene scene;
    CSeriesProperties* s = scene.AddSeries(1, 1);
    Put(*s, "StlStackHeight", 150);
    Put(*s, "StlBarWidth", 60);
    Put(*s, "StlDefaultColor", 0x0000FF);
    Put(*s, "StlDefaultColorOpacity", 128);
    Put(*s, "StlDefaultColorDefault", 0);
    auto built = scene.Build();
    const chartkit::Content& content = *built;
    const Element* style = content.Items("Series")[0]->Part("Style");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Kind(), "StackedBarSeriesStyle");
    // 150 is expected as 1.0, not 1.5, while the bar width below keeps its fraction, 60 giving
    // 0.6.
    EXPECT_DOUBLE_EQ(style->GetDouble("StackHeight", 0), 1.0);
    EXPECT_DOUBLE_EQ(style->GetDouble("BarWidth", 0), 0.6);
    EXPECT_EQ(style->GetColor("Color", 1), 0x80FF0000u);

    // Styles 16 and 17: one class, the torus flag alone differs.
    std::string dumps[2];
    for (int torus : {0, 1}) {
        Scene pie;
        pie.AddSeries(16 + torus, 1);
        auto cp = pie.Build();
        const chartkit::Content& c = *cp;
        const Element* st = c.Items("Series")[0]->Part("Style");
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->Kind(), "3dPieSeriesStyle");
        // The fallback is the opposite of the expected flag, so a flag that was never set fails in
        // both rounds.
        EXPECT_EQ(st->GetBool("Torus", !torus), torus == 1);
        std::ostringstream out;
        st->Dump(out);
        dumps[torus] = out.str();
    }
    // "Torus = false" is 13 characters long, the length replaced below. The position is asserted
    // first because replace throws when given npos. Once the flag is evened out, the whole dumps
    // must match, which covers every other style value they print.
    const auto torusLine = dumps[0].find("Torus = false");
    ASSERT_NE(torusLine, std::string::npos);
    dumps[0].replace(torusLine, 13, "Torus = true");
    EXPECT_EQ(dumps[0], dumps[1]);

    // No class for 25 or past 29: the series is added without a style.
    for (int style : {25, 31}) {
        Scene odd;
        odd.AddSeries(style, 2);
        auto cp = odd.Build();
        const chartkit::Content& c = *cp;
        ASSERT_EQ(c.SeriesCount(), 1);
        EXPECT_EQ(c.Items("Series")[0]->Part("Style"), nullptr);
    }
}

TEST(ChartBuild, NumberFormatGroupInOrder) {
    Scene scene;
    CSeriesProperties* s = scene.AddSeries(0, 1);
    Put(*s, "LblFormatDecimalPlaces", 2);
    auto built = scene.Build();
    const chartkit::Content& content = *built;
    // The cast is needed to reach NumberPattern and is not checked at run time, so it relies on
    // this part really being a NumberFormat.
    const auto* format = static_cast<const chartkit::NumberFormat*>(
        content.Items("Series")[0]->Part("Style")->Part("Label")->Part("NumberFormat"));
    std::vector<std::string> names;
    for (const chartkit::Call& c : format->Calls())
        names.push_back(c.name);
    const std::vector<std::string> order = {
        "Pattern",        "Category",         "DecimalPlaces",  "UseThousandSeparator",
        "CurrencySymbol", "DateTimeCategory", "DateTimeFormat", "Locale"};
    // Comparing the whole list catches a missing, repeated or extra setter call as well as a wrong
    // order.
    EXPECT_EQ(names, order);
    // Setters notify once each, the three named setters once more.
    EXPECT_EQ(format->ChangeCount(), 8 + 3);
    // The two decimal places set above become the two zeros after the point.
    EXPECT_EQ(format->NumberPattern(), "#,##0.00");
}

TEST(ChartBuild, NothingWhenNotShown) {
    Scene scene;
    CSeriesProperties* later = scene.AddSeries(0, 3);
    // The series now starts at 20 while the container stands at time 0, so the diagram is built
    // without it.
    later->SetStartAndDurationQuiet(20, 10);
    auto built = scene.Build();
    const chartkit::Content& content = *built;
    EXPECT_EQ(content.SeriesCount(), 0);
    EXPECT_EQ(later->BuiltSeries(), nullptr);

    // The diagram out of its span builds nothing at all.
    scene.container.CurrentTime = 60;
    auto noneBuilt = scene.Build();
    const chartkit::Content& none = *noneBuilt;
    EXPECT_TRUE(none.Items("Diagrams").empty());
    EXPECT_EQ(scene.diagram->BuiltDiagram(), nullptr);
    // ... and asks for a rebuild once it is shown again.
    scene.container.CurrentTime = 0;
    EXPECT_TRUE(scene.diagram->NeedsRebuild());
}

TEST(ChartBuild, RebuildMark) {
    Scene scene;
    scene.AddSeries(0, 2);
    auto built = scene.Build();
    ASSERT_NE(built, nullptr);
    // Building clears the mark. Without this check the one after InvalidateCache could pass on a
    // mark that had been set all along.
    EXPECT_FALSE(scene.diagram->NeedsRebuild());
    scene.diagram->InvalidateCache();
    EXPECT_TRUE(scene.diagram->NeedsRebuild());
}

} // namespace
} // namespace qc::chart
