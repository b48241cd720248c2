#include "platform/chart/ChartKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "platform/chart/ChartRenderer.h"

namespace chartkit {
namespace {

TEST(ChartKit, SettersRecordAndNotify) {
    std::vector<std::string> seen;
    Element::SetObserver([&](const Element& e) { seen.push_back(e.Kind()); });
    Content content;
    Element* diagram = content.AddDiagram(1);
    diagram->Set("Rotated", Value(true));
    diagram->Set("Rotated", Value(false));
    Element* title = diagram->Add("Titles", MakeTitle());
    title->Set("TextColor", Color{0x80FF0000});
    Element::SetObserver({});

    EXPECT_EQ(seen, (std::vector<std::string>{"ChartContent", "Diagram2D", "Diagram2D",
                                              "Diagram2D", "Title"}));
    EXPECT_FALSE(diagram->GetBool("Rotated", true)) << "the last value set holds";
    ASSERT_EQ(diagram->Calls().size(), 3u);
    EXPECT_TRUE(diagram->Calls()[2].added);
    std::ostringstream dump;
    content.Dump(dump);
    EXPECT_NE(dump.str().find("Rotated = true\n"), std::string::npos);
    EXPECT_NE(dump.str().find("TextColor = 0x80FF0000"), std::string::npos);
    EXPECT_LT(dump.str().find("Rotated = true"), dump.str().find("Rotated = false"));
    // The kinds' fixed parts.
    EXPECT_NE(DiagramAxis(*diagram, 3), nullptr);
    EXPECT_EQ(DiagramAxis(*content.AddDiagram(2), 2), nullptr);
    EXPECT_EQ(DiagramAxis(*content.AddDiagram(4), 0), nullptr);
    auto bar = MakeSeriesStyle(0);
    EXPECT_NE(bar->Part("FillStyle"), nullptr);
    EXPECT_EQ(bar->Part("Marker"), nullptr);
    EXPECT_EQ(MakeSeriesStyle(25), nullptr);
    EXPECT_EQ(MakeSeriesStyle(30), nullptr);
    EXPECT_NE(MakeSeriesStyle(4)->Part("LineStyle"), nullptr);
}

TEST(ChartKit, DeviceContextIs3DOnlyForThe3DPies) {
    for (int kind = 1; kind <= 8; ++kind)
        EXPECT_EQ(IsDeviceContext3D(kind), kind == 5 || kind == 6) << kind;
}

// A content with one 2-D diagram and one series of a style over the values.
std::unique_ptr<Content> OneSeries(int style, const std::vector<double>& values) {
    auto content = std::make_unique<Content>();
    content->AddDiagram(1);
    Element* series = content->AddSeries();
    for (std::size_t i = 0; i < values.size(); ++i)
        series->Add("Points", MakePoint(double(i), nullptr, values[i], 0, 0, 0));
    series->Set("StyleValue", style);
    series->Set("Diagram", 0);
    series->Set("ArgumentScaleType", 1);
    series->Attach("Style", MakeSeriesStyle(style));
    return content;
}

TEST(ChartRenderer, BadValuesAreSkipped) {
    auto content = OneSeries(4, {1, NAN, INFINITY, -INFINITY, 3});
    const ChartLayout layout = RenderChart(*content, 200, 100, nullptr);
    ASSERT_EQ(layout.series.size(), 1u);
    EXPECT_EQ(layout.series[0].markers.size(), 2u);

    // Equal values: a unit range.
    auto flat = OneSeries(4, {2, 2});
    Element* y = DiagramAxis(*flat->Items("Diagrams")[0], 1);
    y->Part("Range")->Set("AutoRange", Value(false));
    y->Part("Range")->Set("MinValue", Value(2.0));
    y->Part("Range")->Set("MaxValue", Value(2.0));
    const ChartLayout unit = RenderChart(*flat, 200, 100, nullptr);
    for (const LaidAxis& a : unit.axes)
        if (a.name == "AxisY") {
            EXPECT_DOUBLE_EQ(a.minimum, 2);
            EXPECT_DOUBLE_EQ(a.maximum, 3);
        }
}

TEST(ChartRenderer, TinyTargetsAndZeroFonts) {
    auto content = OneSeries(0, {1, 2});
    DiagramAxis(*content->Items("Diagrams")[0], 1)
        ->Part("Label")
        ->Set("Font", Value(LOGFONTW{})); // height 0, no face
    std::vector<std::uint8_t> pixels(4, 0);
    const DrawTarget one{pixels.data(), 1, 1, 4};
    const ChartLayout layout = RenderChart(*content, 1, 1, &one);
    EXPECT_EQ(layout.width, 1);
    EXPECT_NE(pixels[3], 0) << "the background was drawn";
    std::vector<std::uint8_t> big(200 * 100 * 4, 0);
    const DrawTarget target{big.data(), 200, 100, 200 * 4};
    const ChartLayout drawn = RenderChart(*content, 200, 100, &target);
    bool labels = false;
    for (const LaidAxis& a : drawn.axes)
        labels = labels || (a.name == "AxisY" && !a.labels.empty());
    EXPECT_TRUE(labels) << "a font of height 0 takes the default height";
}

TEST(ChartRenderer, ManyPointsStayBounded) {
    std::vector<double> values(100000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = double(i % 101);
    for (int style : {0, 6, 9}) {
        auto content = OneSeries(style, values);
        content->Items("Series")[0]->Part("Style")->Part("Label")->Set("Visible", Value(true));
        std::vector<std::uint8_t> pixels(320 * 240 * 4, 0);
        const DrawTarget target{pixels.data(), 320, 240, 320 * 4};
        const ChartLayout layout = RenderChart(*content, 320, 240, &target);
        EXPECT_TRUE(layout.series[0].labels.empty()) << style;
    }
}

TEST(ChartNumberFormat, PatternsAndLocales) {
    NumberFormat f;
    f.Set("Pattern", "{A}: {V} of {S} {X} {V");
    f.Set("DecimalPlaces", 1);
    f.RefreshNumberFormats();
    EXPECT_EQ(f.FormatLabel(2.25, "Q1", "Sales"), "Q1: 2.2 of Sales {X} {V");
    f.Set("Pattern", "%s%n%d");
    EXPECT_EQ(f.FormatLabel(1, "a", "b"), "%s%n%d") << "a user pattern is text, not a format";
    EXPECT_EQ(f.FormatNumber(NAN), "NaN");
    EXPECT_EQ(f.FormatNumber(-INFINITY), "-Infinity");
    // German: comma decimals, full-stop grouping, its own currency symbol.
    SetNumberFormatLocale(f, 1031);
    f.Set("UseThousandSeparator", Value(true));
    EXPECT_EQ(f.FormatNumber(1234.5), "1.234,5");
    f.Set("Category", int(kCurrency));
    SetNumberFormatCurrencySymbol(f, "EUR ");
    EXPECT_EQ(f.FormatNumber(3), "EUR 3,0");
    EXPECT_EQ(f.CurrencyPattern(), "EUR #.##0,0");
    // An unknown locale id falls back to "C"/en-US.
    SetNumberFormatLocale(f, 0x7FFF0000);
    SetNumberFormatCurrencySymbol(f, "");
    EXPECT_EQ(f.FormatNumber(1234.5), "$1,234.5");
    // Month names follow the locale.
    NumberFormat d;
    SetNumberFormatLocale(d, 1036);
    d.Set("DateTimeCategory", int(kDtMonthYear));
    d.RefreshDateTimeFormat();
    EXPECT_EQ(d.FormatDateTime(45358) /* 2024-03-07 */, "mars 2024");
}

} // namespace
} // namespace chartkit
