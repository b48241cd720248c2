// The chart's canvas image: what is drawn where, when it is drawn again, and how the image is
// flagged and sized.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/chart/ChartBuild.h"
#include "objects/chart/ChartObject.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/DiagramProperties.h"
#include "objects/chart/SeriesProperties.h"
#include "platform/chart/ChartKit.h"
#include "platform/chart/ChartRenderer.h"

namespace qc::chart {
namespace {

using qc::objtest::CTestContainer;

// Sets a setting by its raw stored number. A missing key fails the test, but the assertion leaves
// only this helper, so the calling test runs on.
void Put(CBaseObject& o, std::string_view key, std::int32_t v) {
    ASSERT_NE(o.FindParameter(key), nullptr) << key;
    SetChartSetting(o, key, v);
}

// Red and blue swap places between COLORREF and ARGB while green stays in the middle, so IsPlot
// can compare with the same number.
constexpr std::uint32_t kPlotRef = 0x00FF00; // COLORREF green: the plot's background

// A chart with one diagram covering times 0 to 50. Legend, grid lines and interlacing are off, so
// that a pixel in the plot that is not green belongs to a series.
struct Chart {
    CTestContainer container;
    CChartObject* chart = new CChartObject();
    CDiagramProperties* diagram = new CDiagramProperties();
    explicit Chart(int w = 320, int h = 240) {
        chart->SetRect(0, 0, w, h);
        chart->SetStartAndDuration(0, 50, false);
        diagram->SetStartAndDurationQuiet(0, 50);
        chart->AddChild(diagram);
        // Gives up the fixture's own reference after AddChild; the pointer is used further on and
        // relies on the chart keeping its child.
        diagram->Release();
        container.AddTop(chart);
        Put(*chart, "DgrmBackgroundColor", kPlotRef);
        Put(*chart, "DgrmBackgroundFillStyle", 1);
        Put(*chart, "LgndVisible", 0);
        Put(*diagram, "YAxsGridLinesVisible", 0);
        Put(*diagram, "XAxsGridLinesVisible", 0);
        Put(*diagram, "XAxisInterlaced", 0);
    }
    // Adds a series to the first diagram. Arguments and values are stored in hundredths, so the
    // third value, 4, becomes argument 200 and value 400. Labels are off because their text would
    // spoil the pixel counts.
    CSeriesProperties* Series(int style, std::vector<int> values) {
        auto* s = new CSeriesProperties();
        s->SetStartAndDurationQuiet(0, 50);
        Put(*s, "Style", style);
        Put(*s, "StlFillStyle", 1);
        Put(*s, "LblVisible", 0);
        for (std::size_t i = 0; i < values.size(); ++i)
            s->AddPointWithValues(std::int32_t(i) * 100, values[i] * 100, 0, 0, 0, false, "", "",
                                  "", 0, 255, true);
        diagram->AddChild(s);
        s->Release();
        container.Bind(chart);
        // Drops any content built earlier, so the next Draw includes the new series.
        chart->InvalidateCache();
        return s;
    }
    void YRange(int min, int size) {
        // Automatic range has to be off for the fixed limits to count. The tests pass a minimum of
        // 0, so YRange(0, 5) gives an axis from 0 to 5.
        Put(*diagram, "YAxsRangeAutoRange", 0);
        Put(*diagram, "YAxsRangeMinValue", min * 100);
        Put(*diagram, "YAxsRangeMaxValue", size * 100);
    }
    // Returns the chart's own image and not a copy: a reference kept from one call shows the
    // result of the next.
    CBufferedImage& Draw() {
        chart->PreparePreOwnBufferedImage();
        return chart->GetBufferedImage();
    }
};

// Reads four bytes in the order blue, green, red, alpha and joins them as ARGB. Nothing checks the
// bounds, so x and y must lie inside an image that has pixels.
std::uint32_t PixelAt(const CBufferedImage& image, int x, int y) {
    const std::uint8_t* p = image.Pixels() + std::ptrdiff_t(y) * image.Stride() + x * 4;
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}
bool IsPlot(std::uint32_t argb) {
    return (argb & 0xFFFFFF) == 0x00FF00;
}

// The height of the run of non-plot pixels above the plot's bottom edge in column x.
int BarHeight(const CBufferedImage& image, const chartkit::Box& plot, int x) {
    // Starts at the plot's last row and walks up to the first plot pixel or the plot's top.
    // Stacked segments that touch count as one run.
    int y = int(plot.y + plot.height) - 1;
    int h = 0;
    while (y >= int(plot.y) && !IsPlot(PixelAt(image, x, y))) {
        ++h;
        --y;
    }
    return h;
}

// Checks the layout and the drawn pixels against each other: on an axis from 0 to 5 the values 1,
// 2 and 4 must fill 1/5, 2/5 and 4/5 of the plot's height.
TEST(ChartRender, BarHeightsFollowTheAxis) {
    Chart c;
    c.Series(0, {1, 2, 4});
    c.YRange(0, 5);
    CBufferedImage& image = c.Draw();
    ASSERT_EQ(image.Width(), 320);
    ASSERT_EQ(image.Height(), 240);
    const chartkit::ChartLayout layout = c.chart->LayoutAtOwnSize();
    ASSERT_EQ(layout.series.size(), 1u);
    ASSERT_EQ(layout.series[0].bars.size(), 3u);
    const chartkit::Box& plot = layout.plot;
    const chartkit::LaidAxis* y = nullptr;
    for (const auto& a : layout.axes)
        if (a.name == "AxisY")
            y = &a;
    ASSERT_NE(y, nullptr);
    EXPECT_DOUBLE_EQ(y->minimum, 0);
    EXPECT_DOUBLE_EQ(y->maximum, 5);
    int heights[3];
    for (int i = 0; i < 3; ++i) {
        const chartkit::Box& b = layout.series[0].bars[std::size_t(i)];
        // The middle column keeps clear of the bar's side edges.
        const int x = int(b.x + b.width / 2);
        heights[i] = BarHeight(image, plot, x);
        // The top lies where the axis puts the value.
        const double top = plot.y + plot.height - (i == 2 ? 4 : i + 1) / 5.0 * plot.height;
        // The expression i == 2 ? 4 : i + 1 gives back the values 1, 2, 4. In a plot 200 pixels
        // high the last bar's top would lie 160 pixels above the bottom.
        EXPECT_NEAR(plot.y + plot.height - heights[i], top, 1.0) << i;
        // Left of the bar the plot shows.
        EXPECT_TRUE(IsPlot(PixelAt(image, int(b.x) - 2, int(plot.y + plot.height) - 2)));
    }
    EXPECT_NEAR(heights[1], 2 * heights[0], 1);
    // A wider tolerance than above, because the rounding error in heights[0] is multiplied by 4
    // here.
    EXPECT_NEAR(heights[2], 4 * heights[0], 2);
    // Bar width 0.6 of the category spacing.
    const auto& bars = layout.series[0].bars;
    EXPECT_NEAR(bars[0].width / (bars[1].x - bars[0].x), 0.6, 0.01);
}

// A chart with two diagram children draws both, each diagram's series in its own panel.
TEST(ChartRender, EveryDiagramChildDrawsItsSeries) {
    Chart c;
    c.Series(0, {1, 2});
    // Set up by hand, since the fixture's Series adds to the first diagram only.
    auto* second = new CDiagramProperties();
    second->SetStartAndDurationQuiet(0, 50);
    c.chart->AddChild(second);
    second->Release();
    Put(*second, "YAxsGridLinesVisible", 0);
    Put(*second, "XAxsGridLinesVisible", 0);
    Put(*second, "XAxisInterlaced", 0);
    auto* s = new CSeriesProperties();
    s->SetStartAndDurationQuiet(0, 50);
    Put(*s, "Style", 0);
    Put(*s, "StlFillStyle", 1);
    Put(*s, "LblVisible", 0);
    for (int i = 0; i < 2; ++i)
        s->AddPointWithValues(i * 100, (i + 1) * 400, 0, 0, 0, false, "", "", "", 0, 255, true);
    second->AddChild(s);
    s->Release();
    // Done once the second diagram and its series are in place, as the fixture does after adding a
    // series.
    c.container.Bind(c.chart);
    c.chart->InvalidateCache();
    CBufferedImage& image = c.Draw();
    const chartkit::ChartLayout layout = c.chart->LayoutAtOwnSize();
    ASSERT_EQ(layout.diagrams.size(), 2u);
    ASSERT_EQ(layout.series.size(), 2u);
    const chartkit::LaidDiagram& right = layout.diagrams[1];
    // The second panel must start to the right of the first, with one pixel allowed for rounding.
    EXPECT_GT(right.area.x, layout.diagrams[0].area.x + layout.diagrams[0].area.width - 1);
    ASSERT_EQ(layout.series[1].bars.size(), 2u);
    int heights[2];
    for (int i = 0; i < 2; ++i) {
        const chartkit::Box& b = layout.series[1].bars[std::size_t(i)];
        EXPECT_GE(b.x, right.plot.x) << i;
        heights[i] = BarHeight(image, right.plot, int(b.x + b.width / 2));
        EXPECT_GT(heights[i], 0) << i;
    }
    // The points are stored as 400 and 800, that is 4 and 8, so the second bar is twice as high
    // and the axis has to reach at least 8.
    EXPECT_NEAR(heights[1], 2 * heights[0], 2);
    for (const auto& a : right.axes)
        if (a.name == "AxisY") {
            EXPECT_GE(a.maximum, 8);
        }
}

// The two categories hold 1 + 2 and 2 + 1, so both stacks reach 3 on an axis of 4 and fill three
// quarters of the plot.
TEST(ChartRender, StackedSegmentsAddUp) {
    Chart c;
    c.Series(1, {1, 2});
    c.Series(1, {2, 1});
    c.YRange(0, 4);
    CBufferedImage& image = c.Draw();
    const chartkit::ChartLayout layout = c.chart->LayoutAtOwnSize();
    ASSERT_EQ(layout.series.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const chartkit::Box& low = layout.series[0].bars[std::size_t(i)];
        const chartkit::Box& high = layout.series[1].bars[std::size_t(i)];
        EXPECT_NEAR(low.x, high.x, 1e-9) << "one stack";
        // Both segments differ from the plot colour, so a single run measures the whole stack.
        const int total = BarHeight(image, layout.plot, int(low.x + low.width / 2));
        EXPECT_NEAR(low.height + high.height, total, 1.0);
        EXPECT_NEAR(total, 3.0 / 4.0 * layout.plot.height, 1.0);
    }
}

TEST(ChartRender, LineMarkersAtTheirValues) {
    Chart c;
    CSeriesProperties* s = c.Series(4, {1, 3, 2});
    // Set after the series was added but before the first Draw, so the content is still built with
    // it.
    Put(*s, "StlMarkerVisible", 1);
    c.YRange(0, 4);
    CBufferedImage& image = c.Draw();
    const chartkit::ChartLayout layout = c.chart->LayoutAtOwnSize();
    ASSERT_EQ(layout.series[0].markers.size(), 3u);
    const double values[] = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
        const chartkit::LaidMarker& m = layout.series[0].markers[std::size_t(i)];
        // Heights are measured from the top: the value 3 on an axis of 4 lies a quarter of the
        // plot's height down.
        EXPECT_NEAR(m.y, layout.plot.y + layout.plot.height * (1 - values[i] / 4), 1.0);
        EXPECT_FALSE(IsPlot(PixelAt(image, int(m.x), int(m.y)))) << "a marker is drawn there";
    }
}

TEST(ChartRender, OpaqueFlags) {
    // The two opacities lie on either side of the limit; only 255 makes a flat chart opaque.
    for (int opacity : {255, 254}) {
        Chart c;
        c.Series(0, {1});
        Put(*c.chart, "CntntBackgroundColorOpacity", opacity);
        EXPECT_EQ(c.Draw().IsOpaque(), opacity == 255);
    }
    // Kind 8 (a Pyramid 3D series), the 3-D pie and torus styles and the 3-D diagram kinds
    // always give an opaque image; a pyramid (kind 7) does not.
    for (auto [diagramStyle, seriesStyle, opaque] : {std::tuple{0, 25, true},
                                                     {0, 16, true},
                                                     {0, 17, true},
                                                     {5, 0, true},
                                                     {6, 0, true},
                                                     {0, 24, false},
                                                     {7, 0, false}}) {
        SCOPED_TRACE(testing::Message() << diagramStyle << "/" << seriesStyle);
        Chart c;
        c.Series(seriesStyle, {1, 2});
        Put(*c.diagram, "Style", diagramStyle);
        // With so low a background opacity the image can be opaque only through the 3-D rule.
        Put(*c.chart, "CntntBackgroundColorOpacity", 10);
        EXPECT_EQ(c.Draw().IsOpaque(), opaque);
    }
}

// Follows the draw count: once for the first picture, unchanged for a repeat or a new time with
// nothing animated, and once more after the cache is dropped.
TEST(ChartRender, RedrawsOnlyWhenSomethingChanged) {
    Chart c;
    c.Series(0, {1, 2});
    c.Draw();
    EXPECT_EQ(c.chart->GetDrawCount(), 1);
    c.Draw();
    EXPECT_EQ(c.chart->GetDrawCount(), 1) << "unchanged time and size";
    EXPECT_EQ(c.chart->GetPreparedPicture().Image, &c.chart->GetBufferedImage());
    EXPECT_EQ(c.chart->GetPreparedPicture().Width, 320 << 12);
    c.container.CurrentTime = 5;
    c.Draw();
    EXPECT_EQ(c.chart->GetDrawCount(), 1) << "nothing animated";
    c.chart->InvalidateCache();
    c.Draw();
    EXPECT_EQ(c.chart->GetDrawCount(), 2) << "the content was dropped";

    // A key-framed value redraws at every new time.
    Chart animated;
    CSeriesProperties* s = animated.Series(0, {1, 2});
    CBaseParameter* v = s->FindParameter("Point1Value1");
    v->SetChangingModeQuiet(1);
    // Raw values in hundredths: the point runs from 1 to 9, so it is animated and the kept image
    // cannot serve another time.
    SetStartEndValuesRaw(v, 100, 900);
    ASSERT_TRUE(v->IsAnimated());
    animated.Draw();
    for (int t = 1; t <= 3; ++t) {
        animated.container.CurrentTime = t;
        animated.Draw();
        // The draw at time 0 counts 1 and each new time adds one, so time 3 gives 4.
        EXPECT_EQ(animated.chart->GetDrawCount(), 1 + t);
    }
}

// Changes only the zoom between draws, without dropping the cache, so the size comparison alone
// has to bring about the redraw.
TEST(ChartRender, PreviewStretchesTheChartDrawnAtItsOwnSize) {
    Chart c;
    c.Series(0, {1, 2, 4});
    c.chart->SetZoom(0.5);
    // The reference stays tied to the chart's image, so the later size checks see the newest
    // picture.
    CBufferedImage& image = c.Draw();
    EXPECT_EQ(image.Width(), 160);
    EXPECT_EQ(image.Height(), 120);
    // The layout stays the object's own.
    EXPECT_EQ(c.chart->LayoutAtOwnSize().width, 320);
    // Drawn next at another zoom (the player after the canvas): the picture takes that size and
    // place (the kept image was compared with the last frame's rectangle and shown at its size).
    c.chart->SetZoom(1.0);
    c.Draw();
    EXPECT_EQ(image.Width(), 320);
    EXPECT_EQ(c.chart->GetPreparedPicture().Width, 320 << 12);
    EXPECT_EQ(c.chart->GetPreparedPicture().Height, 240 << 12);
    c.chart->SetZoom(0.5);
    c.Draw();
    EXPECT_EQ(c.chart->GetPreparedPicture().Width, 160 << 12);
    EXPECT_EQ(image.Width(), 160);
}

TEST(ChartRender, ContentFromTheChartSettings) {
    Chart c;
    c.Series(0, {1});
    Put(*c.chart, "AppBackgroundColor", 0x123456);
    Put(*c.chart, "AppBackgroundColorDefault", 1);
    Put(*c.chart, "PalettePresets", 0);
    c.chart->ApplyPalettePreset(0);
    c.Draw();
    const chartkit::Content* content = c.chart->GetContent();
    ASSERT_NE(content, nullptr);
    // The 1 passed in differs from the expected 0, so the two cannot be mistaken for each other.
    EXPECT_EQ(content->GetColor("BackgroundColor", 1), 0u);
    EXPECT_TRUE(content->Palette().empty());
    // The appearance's background shows in the corner.
    EXPECT_EQ(PixelAt(c.chart->GetBufferedImage(), 2, 2) & 0xFFFFFF,
              content->Look().contentBackground & 0xFFFFFF);

    Put(*c.chart, "AppBackgroundColorDefault", 0);
    // Needed because the redraw check asks only the diagrams and would not notice a change to the
    // chart's own colour.
    c.chart->InvalidateCache();
    c.Draw();
    // The COLORREF 0x123456 has red 0x56, green 0x34 and blue 0x12, which read as ARGB with full
    // alpha gives 0xFF563412.
    EXPECT_EQ(c.chart->GetContent()->GetColor("BackgroundColor", 1), 0xFF563412u);
    EXPECT_EQ(PixelAt(c.chart->GetBufferedImage(), 2, 2), 0xFF563412u);

    // A preset loads its resource's entries.
    Put(*c.chart, "PalettePresets", 8);
    c.chart->InvalidateCache();
    c.Draw();
    EXPECT_EQ(c.chart->GetContent()->Palette().size(), 4u);
}

TEST(ChartRender, BadSizesAndData) {
    {
        Chart tiny(1, 1);
        tiny.Series(0, {1, 2});
        CBufferedImage& image = tiny.Draw();
        // The smallest chart must still get pixels, with no size failure on the way.
        EXPECT_NE(image.Pixels(), nullptr);
        EXPECT_LE(image.Width(), 2) << "the chart's minimum size";
    }
    {
        // One pixel over the side limit is enough: the size is refused before drawing, which
        // leaves no pixels and a draw count of 0.
        Chart huge(kMaxChartImageSide + 1, 10);
        huge.Series(0, {1});
        EXPECT_EQ(huge.Draw().Pixels(), nullptr) << "refused";
        EXPECT_EQ(huge.chart->GetDrawCount(), 0);
    }
    {
        // An empty series, and a logarithmic axis over values <= 0 (those points skipped).
        Chart c;
        // The empty series still takes its place in the layout, so the line series is found at
        // index 1.
        c.Series(0, {});
        CSeriesProperties* s = c.Series(4, {-1, 0, 10, 100});
        Put(*c.diagram, "YAxisLogarithmic", 1);
        (void)s;
        c.Draw();
        const chartkit::ChartLayout layout = c.chart->LayoutAtOwnSize();
        ASSERT_EQ(layout.series.size(), 2u);
        EXPECT_TRUE(layout.series[0].bars.empty());
        // Of -1, 0, 10 and 100 only the last two have a logarithm, which leaves two markers.
        EXPECT_EQ(layout.series[1].markers.size(), 2u) << layout.series[1].markers.size();
    }
}

} // namespace
} // namespace qc::chart
