/*
 * Builds small chart trees through the kit's setters and holds the recorded calls, the formatted
 * text, the laid-out geometry and the drawn pixels against values worked out by hand. The path is
 * the same in the drawing tests: a helper makes a content with one diagram and one series, the
 * test changes a few settings, RenderChart lays it out, and the returned layout or the pixel
 * buffer is read back. A null target asks for the layout alone, which is enough where no colour
 * matters. Settings have to be in place before RenderChart is called, since the layout is a result
 * and does not follow later changes.
 */
#include "platform/chart/ChartKit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>

#include "platform/chart/ChartRenderer.h"

namespace chartkit {
namespace {

// The expected list has five entries: one for adding the diagram, reported by the content, two for
// the Rotated calls, one for adding the title, reported by the diagram, and one for the title's
// own colour. Making the Content itself reports nothing, although the observer is already set by
// then.
TEST(ChartKit, SettersRecordAndNotify) {
    std::vector<std::string> seen;
    // The observer holds a reference to the local vector and is shared by the elements of this
    // thread, so it must be taken off again before the vector goes out of scope.
    Element::SetObserver([&](const Element& e) { seen.push_back(e.Kind()); });
    Content content;
    Element* diagram = content.AddDiagram(1);
    // The explicit Value matters. A bare true or 2.0 would pick the int overload of Set, because a
    // built-in conversion beats one through the variant, and would be stored as an integer: 4.7
    // would become 4.
    diagram->Set("Rotated", Value(true));
    diagram->Set("Rotated", Value(false));
    Element* title = diagram->Add("Titles", MakeTitle());
    title->Set("TextColor", Color{0x80FF0000});
    // Cleared here rather than at the end, because the AddDiagram calls further down would
    // otherwise report to the vector as well.
    Element::SetObserver({});

    EXPECT_EQ(seen, (std::vector<std::string>{"ChartContent", "Diagram2D", "Diagram2D", "Diagram2D",
                                              "Title"}));
    EXPECT_FALSE(diagram->GetBool("Rotated", true)) << "the last value set holds";
    // Two sets and one add make three calls; the value store keeps just the latest Rotated, but
    // the call record keeps both. Index 2 is therefore the added title.
    ASSERT_EQ(diagram->Calls().size(), 3u);
    EXPECT_TRUE(diagram->Calls()[2].added);
    std::ostringstream dump;
    content.Dump(dump);
    EXPECT_NE(dump.str().find("Rotated = true\n"), std::string::npos);
    EXPECT_NE(dump.str().find("TextColor = 0x80FF0000"), std::string::npos);
    // The dump follows the call order, so the value that was replaced is still printed, and
    // printed first.
    EXPECT_LT(dump.str().find("Rotated = true"), dump.str().find("Rotated = false"));
    // The kinds' fixed parts.
    EXPECT_NE(DiagramAxis(*diagram, 3), nullptr);
    // Index 2 is the secondary X axis, which kind 2 does not have; kind 4 has no axes, so even
    // index 0 gives null. Code that takes an axis from an arbitrary diagram has to expect that.
    EXPECT_EQ(DiagramAxis(*content.AddDiagram(2), 2), nullptr);
    EXPECT_EQ(DiagramAxis(*content.AddDiagram(4), 0), nullptr);
    auto bar = MakeSeriesStyle(0);
    EXPECT_NE(bar->Part("FillStyle"), nullptr);
    EXPECT_EQ(bar->Part("Marker"), nullptr);
    // 25 is a gap inside the range of style values and 30 lies just past its end; both give a null
    // pointer instead of an element without parts.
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
    // Points get their index as argument. The style value is given twice, as the number on the
    // series and as the attached style element, and the two must agree. The result of
    // MakeSeriesStyle is attached unchecked, so the style passed in must be one that has a class.
    auto content = std::make_unique<Content>();
    content->AddDiagram(1);
    Element* series = content->AddSeries();
    for (std::size_t i = 0; i < values.size(); ++i)
        series->Add("Points", MakePoint(double(i), nullptr, values[i], 0, 0, 0));
    series->Set("StyleValue", style);
    // An index into the content's diagrams; without a valid one the series is not drawn.
    series->Set("Diagram", 0);
    series->Set("ArgumentScaleType", 1);
    series->Attach("Style", MakeSeriesStyle(style));
    return content;
}

TEST(ChartRenderer, BadValuesAreSkipped) {
    // Three of the five values are not finite, so markers are expected for 1 and 3 alone. The
    // layout must drop such points one by one and not give up the series.
    auto content = OneSeries(4, {1, NAN, INFINITY, -INFINITY, 3});
    const ChartLayout layout = RenderChart(*content, 200, 100, nullptr);
    ASSERT_EQ(layout.series.size(), 1u);
    EXPECT_EQ(layout.series[0].markers.size(), 2u);

    // Equal values: a unit range.
    auto flat = OneSeries(4, {2, 2});
    Element* y = DiagramAxis(*flat->Items("Diagrams")[0], 1);
    // The automatic range is switched off so that the minimum and maximum below count. With both
    // at 2 the span would be 0, and mapping a value to a position would divide by it; the axis is
    // expected to run from 2 to 3 instead.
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
    // The buffer starts at zero, so an alpha byte other than 0 afterwards proves that something
    // was painted into the single pixel.
    std::vector<std::uint8_t> pixels(4, 0);
    // Width, height, then the bytes per row: one pixel of four bytes here, 200 * 4 for the larger
    // picture below.
    const DrawTarget one{pixels.data(), 1, 1, 4};
    const ChartLayout layout = RenderChart(*content, 1, 1, &one);
    EXPECT_EQ(layout.width, 1);
    EXPECT_NE(pixels[3], 0) << "the background was drawn";
    std::vector<std::uint8_t> big(200 * 100 * 4, 0);
    const DrawTarget target{big.data(), 200, 100, 200 * 4};
    // The same content is rendered again at a size where axis labels have room, because the 1 by 1
    // picture can't show whether the zero-height font still yields text.
    const ChartLayout drawn = RenderChart(*content, 200, 100, &target);
    bool labels = false;
    for (const LaidAxis& a : drawn.axes)
        labels = labels || (a.name == "AxisY" && !a.labels.empty());
    EXPECT_TRUE(labels) << "a font of height 0 takes the default height";
}

TEST(ChartRenderer, ManyPointsStayBounded) {
    // 100,000 points on 320 columns are more than 312 to a column, far more than could carry
    // readable labels.
    std::vector<double> values(100000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = double(i % 101);
    for (int style : {0, 6, 9}) {
        auto content = OneSeries(style, values);
        // Labels are asked for on purpose: the empty list expected below must come from the
        // renderer leaving them out, not from their being switched off.
        content->Items("Series")[0]->Part("Style")->Part("Label")->Set("Visible", Value(true));
        std::vector<std::uint8_t> pixels(320 * 240 * 4, 0);
        const DrawTarget target{pixels.data(), 320, 240, 320 * 4};
        const ChartLayout layout = RenderChart(*content, 320, 240, &target);
        EXPECT_TRUE(layout.series[0].labels.empty()) << style;
    }
}

TEST(ChartNumberFormat, PatternsAndLocales) {
    NumberFormat f;
    // Holds the three known placeholders, an unknown one and one that is never closed. The last
    // two have to come out unchanged.
    f.Set("Pattern", "{A}: {V} of {S} {X} {V");
    f.Set("DecimalPlaces", 1);
    f.RefreshNumberFormats();
    // 2.25 is exact in binary, so one decimal place is a true tie; the expected text rounds it to
    // the even digit, 2.2 and not 2.3.
    EXPECT_EQ(f.FormatLabel(2.25, "Q1", "Sales"), "Q1: 2.2 of Sales {X} {V");
    f.Set("Pattern", "%s%n%d");
    EXPECT_EQ(f.FormatLabel(1, "a", "b"), "%s%n%d") << "a user pattern is text, not a format";
    EXPECT_EQ(f.FormatNumber(NAN), "NaN");
    // Decimal places from stored data stay within -1..9.
    NumberFormat wide;
    // 2 to the power 40 does not fit in 32 bits and its low 32 bits are 0. Cut down to an int
    // before the limit is applied, it would give 0 decimal places; limited first, it gives 9.
    wide.Set("DecimalPlaces", Value(std::int64_t(1) << 40));
    wide.RefreshNumberFormats();
    EXPECT_EQ(wide.NumberPattern(), "0.000000000");
    EXPECT_EQ(wide.FormatNumber(0.5), "0.500000000");
    EXPECT_EQ(f.FormatNumber(-INFINITY), "-Infinity");
    // German: comma decimals, full-stop grouping, its own currency symbol.
    SetNumberFormatLocale(f, 1031);
    // No refresh follows this call, yet the next line expects grouping: FormatNumber has to take
    // the setting as it stands now. The single decimal comes from the DecimalPlaces of 1 set at
    // the top, as f keeps its settings through the whole test.
    f.Set("UseThousandSeparator", Value(true));
    EXPECT_EQ(f.FormatNumber(1234.5), "1.234,5");
    f.Set("Category", int(kCurrency));
    // The space after the symbol is part of it, which is why the result reads "EUR 3,0".
    SetNumberFormatCurrencySymbol(f, "EUR ");
    EXPECT_EQ(f.FormatNumber(3), "EUR 3,0");
    // The pattern string carries the locale's own separators: full stop for groups, comma for
    // decimals.
    EXPECT_EQ(f.CurrencyPattern(), "EUR #.##0,0");
    // An unknown locale id falls back to "C"/en-US.
    SetNumberFormatLocale(f, 0x7FFF0000);
    SetNumberFormatCurrencySymbol(f, "");
    // Category, grouping and decimal places still hold from above, so only the symbols differ from
    // the German result: comma for groups, full stop for decimals.
    EXPECT_EQ(f.FormatNumber(1234.5), "$1,234.5");
    // Month names follow the locale.
    NumberFormat d;
    SetNumberFormatLocale(d, 1036);
    d.Set("DateTimeCategory", int(kDtMonthYear));
    d.RefreshDateTimeFormat();
    // OLE day 45292 is 2024-01-01. 45358 is 66 days later, and with the 29 days of February in
    // that leap year this is 7 March.
    EXPECT_EQ(d.FormatDateTime(45358) /* 2024-03-07 */, "mars 2024");
}

} // namespace
} // namespace chartkit

namespace chartkit {
namespace {

// A content of one diagram of the kind with one series of the style over (value 1 .. 4) points.
std::unique_ptr<Content> Figure(int kind, int style,
                                const std::vector<std::array<double, 4>>& values,
                                std::vector<std::pair<const char*, Value>> settings = {}) {
    // The shared setup of the drawing tests. Legend, outer border, labels and the border of the
    // shapes are hidden, so that a pixel shows either a palette colour or the ground. Labels are
    // hidden after the settings are applied, so a test that wants them must switch them on after
    // this function returns, not through its settings.
    auto content = std::make_unique<Content>();
    // Pure red, green and blue for the first three points. Both colours of an entry are the same,
    // so a shape has one colour whichever of them is used, and Picture::Count can tell the shapes
    // apart.
    content->Palette() = {
        {0xFFFF0000, 0xFFFF0000}, {0xFF00FF00, 0xFF00FF00}, {0xFF0000FF, 0xFF0000FF}};
    content->Look().contentBackground = 0xFFFFFFFF;
    content->Look().diagramFill.mode = 1;
    content->Legend()->Set("Visible", Value(false));
    content->Border()->Set("Visible", Value(false));
    content->AddDiagram(kind);
    Element* series = content->AddSeries();
    for (std::size_t i = 0; i < values.size(); ++i)
        series->Add("Points", MakePoint(double(i), nullptr, values[i][0], values[i][1],
                                        values[i][2], values[i][3]));
    series->Set("StyleValue", style);
    series->Set("Diagram", 0);
    Element* st = series->Attach("Style", MakeSeriesStyle(style));
    // Gives the points their own palette entries. It is set before the caller's settings, so those
    // can still override it.
    st->Set("ColorEach", Value(true));
    for (auto& [key, value] : settings)
        st->Set(key, value);
    // Not every style has a label or a border part, so both are looked up before use.
    if (Element* label = st->Part("Label"))
        label->Set("Visible", Value(false));
    if (Element* border = st->Part("Border"))
        border->Set("Visible", Value(false));
    return content;
}

// A 240 by 240 picture in memory together with the target that describes it. The target holds a
// pointer into the pixel vector, so the vector has to be declared first, and a copied Picture
// would still draw into the buffer of the one it came from.
struct Picture {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(240 * 240 * 4, 0);
    DrawTarget target{pixels.data(), 240, 240, 240 * 4};
    // Reads a pixel back as ARGB. There is no bounds check: x and y must lie in 0..239.
    Argb At(int x, int y) const {
        const std::uint8_t* p = &pixels[std::size_t(y * 240 + x) * 4];
        // The bytes lie in memory as blue, green, red, alpha, so the fourth one goes to the top of
        // the ARGB value.
        return Argb(p[3]) << 24 | Argb(p[2]) << 16 | Argb(p[1]) << 8 | p[0];
    }
    // Pixels within 8 of a pure colour per channel.
    int Count(Argb c) const {
        // Alpha is ignored, and blended edge pixels mostly fall outside the tolerance. For pure
        // red, a pixel of 0xF70300 counts, since 255 - 247 is 8, while 0xF60000 is 9 away and does
        // not.
        int n = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 240; ++x) {
                const Argb p = At(x, y);
                bool near = true;
                for (int s : {0, 8, 16})
                    near = near && std::abs(int((p >> s) & 255) - int((c >> s) & 255)) <= 8;
                n += near;
            }
        return n;
    }
};

TEST(ChartFigures, PieSharesRotationExplosionAndHole) {
    Picture pic;
    // Values 1, 1 and 2 have a sum of 4, so the sweeps must be 90, 90 and 180 degrees and the
    // areas a quarter, a quarter and a half.
    auto pie = Figure(4, 15, {{1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}},
                      {{"ExplodedDistance", Value(std::int64_t(0))}});
    const ChartLayout layout = RenderChart(*pie, 240, 240, &pic.target);
    ASSERT_EQ(layout.series[0].slices.size(), 3u);
    EXPECT_DOUBLE_EQ(layout.series[0].slices[0].sweep, 90);
    EXPECT_DOUBLE_EQ(layout.series[0].slices[2].sweep, 180);
    const double red = pic.Count(0xFFFF0000), green = pic.Count(0xFF00FF00),
                 blue = pic.Count(0xFF0000FF);
    // The painted area of the full disc in pixels; the doughnut further down is measured against
    // it, which works because both pies are drawn at the same size.
    const double all = red + green + blue;
    EXPECT_NEAR(red / all, 0.25, 0.02);
    EXPECT_NEAR(green / all, 0.25, 0.02);
    EXPECT_NEAR(blue / all, 0.50, 0.02);
    // The first slice starts at 0 degrees: a probe at 45 degrees shows it.
    const LaidSlice& s0 = layout.series[0].slices[0];
    // Reads the pixel half a radius out from a slice's centre. Angles run counter-clockwise from
    // the right while rows count downwards, hence the minus before the sine.
    const auto probe = [&](const LaidSlice& s, double degrees) {
        const double a = degrees * 3.14159265358979 / 180;
        return pic.At(int(s.cx + s.radius * 0.5 * std::cos(a)),
                      int(s.cy - s.radius * 0.5 * std::sin(a)));
    };
    // The mask drops the alpha byte, so just the colour is compared.
    EXPECT_EQ(probe(s0, 45) & 0xFFFFFF, 0xFF0000u);

    Picture turned;
    // With a rotation of 90 the first slice covers 90 to 180 degrees, so 135 is its middle. 45
    // degrees now falls to the last slice, which runs from 270 on past 360 to 90.
    auto rotated = Figure(
        4, 15, {{1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}},
        {{"ExplodedDistance", Value(std::int64_t(0))}, {"Rotation", Value(std::int64_t(90))}});
    const ChartLayout r = RenderChart(*rotated, 240, 240, &turned.target);
    EXPECT_DOUBLE_EQ(r.series[0].slices[0].start, 90);
    const auto probeTurned = [&](double degrees) {
        const double a = degrees * 3.14159265358979 / 180;
        const LaidSlice& s = r.series[0].slices[0];
        return turned.At(int(s.cx + s.radius * 0.5 * std::cos(a)),
                         int(s.cy - s.radius * 0.5 * std::sin(a)));
    };
    EXPECT_EQ(probeTurned(135) & 0xFFFFFF, 0xFF0000u) << "the colour moved with the start";
    EXPECT_NE(probeTurned(45) & 0xFFFFFF, 0xFF0000u);

    // Exploded: the bisector between the first two slices (at 90 degrees) is background.
    Picture apart;
    auto exploded = Figure(4, 15, {{1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}},
                           {{"ExplodedDistance", Value(std::int64_t(20))}});
    const ChartLayout e = RenderChart(*exploded, 240, 240, &apart.target);
    const LaidSlice& first = e.series[0].slices[0];
    // Exploding moves each slice along its own bisector, so the two centres differ. Straight up
    // from the point midway between them runs the gap that opened at 90 degrees.
    const double cx = (first.cx + e.series[0].slices[1].cx) / 2,
                 cy = (first.cy + e.series[0].slices[1].cy) / 2;
    EXPECT_EQ(apart.At(int(cx), int(cy - first.radius * 0.5)) & 0xFFFFFF, 0xFFFFFFu);

    // Doughnut: hole 50 % is a quarter of the disc and background; hole 0 covers the centre.
    Picture ring;
    // The hole is given in percent of the radius: 50 % leaves 1 - 0.5 * 0.5 = 0.75 of the area.
    auto doughnut = Figure(
        4, 15, {{1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}},
        {{"ExplodedDistance", Value(std::int64_t(0))}, {"HolePercent", Value(std::int64_t(50))}});
    const ChartLayout d = RenderChart(*doughnut, 240, 240, &ring.target);
    const LaidSlice& ds = d.series[0].slices[0];
    EXPECT_EQ(ring.At(int(ds.cx), int(ds.cy)) & 0xFFFFFF, 0xFFFFFFu);
    const double covered = ring.Count(0xFFFF0000) + ring.Count(0xFF00FF00) + ring.Count(0xFF0000FF);
    EXPECT_NEAR(covered / all, 0.75, 0.02) << "the hole takes a quarter of the disc";
    // Sampled two pixels right of and above the centre, which is inside the first slice and off
    // the point where the three slices meet.
    EXPECT_NE(pic.At(int(s0.cx) + 2, int(s0.cy) - 2) & 0xFFFFFF, 0xFFFFFFu);
}

// Two-column pie labels: beside the pie on their slice's side, each column aligned, in their
// slices' order from the top and without overlaps, however thin the slices.
TEST(ChartFigures, PieLabelsInTwoColumns) {
    // The sum is 32, so the first slice sweeps 225 degrees and the twelve others 11.25 each. Their
    // bisectors start at 230.625; the big slice and the first four thin ones fall to the left, the
    // other eight to the right, which crowds both columns.
    std::vector<std::array<double, 4>> values = {{20, 0, 0, 0}};
    for (int i = 0; i < 12; ++i)
        values.push_back({1, 0, 0, 0});
    auto pie = Figure(
        4, 15, values,
        {{"ExplodedDistance", Value(std::int64_t(0))}, {"Rotation", Value(std::int64_t(0))}});
    Element* label = pie->Items("Series")[0]->Part("Style")->Part("Label");
    label->Set("Visible", Value(true));
    pie->Items("Series")[0]->Part("Style")->Set("LabelPosition", Value(std::int64_t(3)));
    Picture pic;
    const ChartLayout l = RenderChart(*pie, 240, 240, &pic.target);
    const LaidSeries& s = l.series[0];
    ASSERT_EQ(s.labels.size(), values.size());
    const LaidSlice& first = s.slices[0];
    std::vector<Box> sides[2];
    for (std::size_t k = 0; k < s.labels.size(); ++k) {
        const LaidSlice& sl = s.slices[k];
        // A slice belongs to the right when its bisector points right, that is when the cosine is
        // not negative. The renderer has to divide the labels by the same rule for the checks
        // below to hold.
        const bool right = std::cos((sl.start + sl.sweep / 2) * 3.14159265358979 / 180) >= 0;
        const Box& b = s.labels[k].box;
        if (right)
            EXPECT_GE(b.x, first.cx + first.radius) << k;
        else
            EXPECT_LE(b.x + b.width, first.cx - first.radius) << k;
        sides[right ? 1 : 0].push_back(b);
    }
    EXPECT_FALSE(sides[0].empty());
    EXPECT_FALSE(sides[1].empty());
    for (auto& column : sides) {
        // The labels come in slice order, which runs up one side and down the other. Sorted by
        // their top edge, each box needs comparing with its predecessor alone.
        std::sort(column.begin(), column.end(),
                  [](const Box& a, const Box& b) { return a.y < b.y; });
        for (std::size_t i = 1; i < column.size(); ++i) {
            EXPECT_GE(column[i].y, column[i - 1].y + column[i - 1].height) << "no overlap";
            EXPECT_LE(column[i].y + column[i].height, 240.5) << "within the picture";
            // Aligned on the pie's side: right column by its left edge, left by its right edge.
            if (column[i].x >= first.cx)
                EXPECT_DOUBLE_EQ(column[i].x, column[0].x);
            else
                EXPECT_DOUBLE_EQ(column[i].x + column[i].width, column[0].x + column[0].width);
        }
    }
}

// Radial pie labels lie along their slice's bisector, centred where an inside label is.
TEST(ChartFigures, RadialPieLabelsFollowTheBisector) {
    // Both layouts are kept beyond the loop, as the radial labels are compared with the inside
    // ones of an otherwise equal pie. Position 1 goes to index 0 and position 2 to index 1.
    ChartLayout laid[2];
    for (int position : {1, 2}) {
        auto pie = Figure(4, 15, {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}},
                          {{"ExplodedDistance", Value(std::int64_t(0))},
                           {"Rotation", Value(std::int64_t(0))},
                           {"LabelPosition", Value(std::int64_t(position))}});
        pie->Items("Series")[0]->Part("Style")->Part("Label")->Set("Visible", Value(true));
        Picture pic;
        laid[position - 1] = RenderChart(*pie, 240, 240, &pic.target);
        ASSERT_EQ(laid[position - 1].series[0].labels.size(), 4u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const Box& inside = laid[0].series[0].labels[k].box;
        const Box& radial = laid[1].series[0].labels[k].box;
        // Centres are compared, not corners: turning the text changes the size of its bounding box
        // but must not move its middle.
        EXPECT_NEAR(radial.x + radial.width / 2, inside.x + inside.width / 2, 0.5) << k;
        EXPECT_NEAR(radial.y + radial.height / 2, inside.y + inside.height / 2, 0.5) << k;
        // Slices at 45, 135, 225 and 315 degrees: the turned box's bounds are square.
        EXPECT_NEAR(radial.width, radial.height, 0.5) << k;
        // A box of width w and height h turned by 45 degrees has bounds of (w + h) / 1.414 both
        // ways. A text 20 wide and 12 high would give about 22.6 by 22.6, clearly taller than the
        // upright one, which shows that the text was really turned.
        EXPECT_GT(radial.height, inside.height + 1) << k;
    }
}

// Radar point labels stand at the label angle from their points, the line length away, their
// texts the values.
TEST(ChartFigures, RadarPointLabelsFollowTheLabelAngle) {
    // Angles run counter-clockwise from the right, so 90 is up, 0 is right and 225 is down to the
    // left.
    for (std::int64_t angle : {90, 0, 225}) {
        auto radar = Figure(2, 19, {{1, 0, 0, 0}, {3, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}},
                            {{"LabelAngle", Value(angle)}});
        Element* label = radar->Items("Series")[0]->Part("Style")->Part("Label");
        label->Set("Visible", Value(true));
        label->Set("LineLength", Value(std::int64_t(12)));
        Picture pic;
        const ChartLayout l = RenderChart(*radar, 240, 240, &pic.target);
        const LaidSeries& s = l.series[0];
        ASSERT_EQ(s.labels.size(), 4u) << angle;
        const char* texts[] = {"1", "3", "2", "4"};
        for (std::size_t k = 0; k < 4; ++k) {
            const Box& b = s.labels[k].box;
            // Labels and markers pair up by index, which holds here because none of the four
            // values is skipped.
            const LaidMarker& p = s.markers[k];
            EXPECT_EQ(s.labels[k].text, texts[k]);
            if (angle == 90) { // above
                EXPECT_NEAR(b.x + b.width / 2, p.x, 0.5) << k;
                // Rows count downwards, so a label above the point has its bottom edge at the
                // point's row less the line length of 12.
                EXPECT_NEAR(b.y + b.height, p.y - 12, 0.5) << k;
            } else if (angle == 0) { // to the right
                EXPECT_NEAR(b.x, p.x + 12, 0.5) << k;
                EXPECT_NEAR(b.y + b.height / 2, p.y, 0.5) << k;
            } else { // down to the left
                EXPECT_LT(b.x + b.width, p.x) << k;
                EXPECT_GT(b.y, p.y) << k;
            }
        }
    }
}

TEST(ChartFigures, PieBadValues) {
    // Negative values are skipped, all zeros draw nothing, one point is a whole disc.
    auto mixed = Figure(4, 15, {{-1, 0, 0, 0}, {1, 0, 0, 0}, {NAN, 0, 0, 0}});
    EXPECT_EQ(RenderChart(*mixed, 240, 240, nullptr).series[0].slices.size(), 1u);
    EXPECT_DOUBLE_EQ(RenderChart(*mixed, 240, 240, nullptr).series[0].slices[0].sweep, 360);
    // The values are valid but their sum is 0, so no share can be worked out and no slice may come
    // back.
    auto zeros = Figure(4, 15, {{0, 0, 0, 0}, {0, 0, 0, 0}});
    EXPECT_TRUE(RenderChart(*zeros, 240, 240, nullptr).series[0].slices.empty());
    auto full = Figure(4, 15, {{1, 0, 0, 0}}, {{"HolePercent", Value(std::int64_t(100))}});
    Picture pic;
    RenderChart(*full, 240, 240, &pic.target);
    EXPECT_EQ(pic.Count(0xFFFF0000), 0) << "a hole of 100 % leaves nothing";
    // 3-D angles of 1e9 and NaN.
    auto odd = Figure(5, 16, {{1, 0, 0, 0}, {2, 0, 0, 0}},
                      {{"Yaw", Value(1e9)},
                       {"Pitch", Value(double(NAN))},
                       {"Depth", Value(std::int64_t(1000000))}});
    const ChartLayout l = RenderChart(*odd, 240, 240, &pic.target);
    ASSERT_EQ(l.series[0].slices.size(), 2u);
    EXPECT_GE(l.series[0].slices[0].start, 0);
    EXPECT_LT(l.series[0].slices[0].start, 360);
    // 100,000 slices: every value counts.
    std::vector<std::array<double, 4>> many(100000, {1, 0, 0, 0});
    auto big = Figure(4, 15, many);
    const ChartLayout m = RenderChart(*big, 240, 240, &pic.target);
    EXPECT_EQ(m.series[0].slices.size(), 100000u);
    EXPECT_NEAR(m.series[0].slices.back().sweep, 360.0 / 100000, 1e-9);
}

TEST(ChartFigures, FunnelPyramidAndRadar) {
    // Heights follow the values, so 4 has to be twice as tall as 2, with a gap of 6 between
    // neighbouring segments that belongs to neither.
    auto funnel =
        Figure(3, 23, {{4, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}},
               {{"PointDistance", Value(std::int64_t(6))}, {"HeightToWidthRatio", Value(1.0)}});
    const ChartLayout f = RenderChart(*funnel, 240, 240, nullptr);
    const auto& seg = f.series[0].bars;
    ASSERT_EQ(seg.size(), 3u);
    EXPECT_NEAR(seg[0].height, 2 * seg[1].height, 1.0);
    EXPECT_NEAR(seg[1].y - (seg[0].y + seg[0].height), 6, 1e-9) << "the point distance";
    auto equal = Figure(3, 23, {{4, 0, 0, 0}, {2, 0, 0, 0}}, {{"EqualHeight", Value(true)}});
    // The layout gets a name because a reference into its bars is taken next; a reference into a
    // temporary layout would dangle after the statement.
    const ChartLayout equalLayout = RenderChart(*equal, 240, 240, nullptr);
    const auto& eq = equalLayout.series[0].bars;
    EXPECT_NEAR(eq[0].height, eq[1].height, 1e-9);
    // A ratio of 3 makes the funnel three times as high as wide. In a square picture the height is
    // the limit, so the width must shrink compared with the ratio of 1 above.
    auto narrow = Figure(3, 23, {{4, 0, 0, 0}}, {{"HeightToWidthRatio", Value(3.0)}});
    EXPECT_LT(RenderChart(*narrow, 240, 240, nullptr).series[0].bars[0].width, seg[0].width);
    auto pyramid = Figure(7, 24, {{1, 0, 0, 0}, {3, 0, 0, 0}});
    const ChartLayout pyramidLayout = RenderChart(*pyramid, 240, 240, nullptr);
    const auto& py = pyramidLayout.series[0].bars;
    EXPECT_NEAR(py[1].height, 3 * py[0].height, 1.0);

    auto radar =
        Figure(2, 19, {{1, 0, 0, 0}, {3, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}});
    const ChartLayout r = RenderChart(*radar, 240, 240, nullptr);
    ASSERT_EQ(r.spokes.size(), 5u);
    ASSERT_EQ(r.series[0].markers.size(), 5u);
    // The length of a spoke from the centre to its outer end. The largest value, 5, reaches that
    // end, so a value of 2 must stand at 2 / 5 of the length, with 0 at the centre.
    const double full = std::hypot(r.spokes[0].first - r.centreX, r.spokes[0].second - r.centreY);
    const double values[] = {1, 3, 2, 4, 5};
    for (int i = 0; i < 5; ++i) {
        const LaidMarker& m = r.series[0].markers[std::size_t(i)];
        EXPECT_NEAR(std::hypot(m.x - r.centreX, m.y - r.centreY), full * values[i] / 5, 1.0) << i;
    }
    // Each spoke's argument stands beyond its end, outside the value circle.
    const auto arguments = std::find_if(r.axes.begin(), r.axes.end(),
                                        [](const LaidAxis& a) { return a.name == "AxisX"; });
    ASSERT_NE(arguments, r.axes.end());
    ASSERT_EQ(arguments->labels.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const Box& b = arguments->labels[std::size_t(i)].box;
        const double bx = b.x + b.width / 2 - r.centreX, by = b.y + b.height / 2 - r.centreY;
        const double sx = r.spokes[std::size_t(i)].first - r.centreX,
                     sy = r.spokes[std::size_t(i)].second - r.centreY;
        // The dot product divided by the spoke's length is how far the label lies along the
        // spoke's direction; more than the full length means beyond its end.
        EXPECT_GT((bx * sx + by * sy) / full, full) << i;
        // This is the cosine of the angle between label and spoke. Above 0.7 keeps the label
        // within about 45 degrees of its own spoke, so it can't belong to another side of the
        // radar.
        EXPECT_GT((bx * sx + by * sy) / (std::hypot(bx, by) * full), 0.7) << i;
    }
    // An area fills its polygon, a line does not.
    Picture line, area;
    RenderChart(*radar, 240, 240, &line.target);
    auto filled =
        Figure(2, 20, {{1, 0, 0, 0}, {3, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}},
               {{"Transparency", Value(std::int64_t(0))}});
    RenderChart(*filled, 240, 240, &area.target);
    const LaidMarker& top = r.series[0].markers[4];
    // Halfway between the centre and the point of value 5, which lies inside the polygon and away
    // from its outline. The filled chart must show its colour there, the line chart the ground.
    const int px = int((top.x + r.centreX) / 2), py2 = int((top.y + r.centreY) / 2);
    EXPECT_NE(area.At(px, py2), line.At(px, py2));
}

TEST(ChartFigures, RangeAndFinance) {
    auto range = Figure(1, 13, {{3, 1, 0, 0}, {4, 2, 0, 0}});
    // A fixed range of 0 to 5 makes the positions predictable. A bar from 1 to 3 then has its top
    // at 1 - 3/5 = 0.4 of the plot height and its bottom at 1 - 1/5 = 0.8.
    DiagramAxis(*range->Items("Diagrams")[0], 1)->Part("Range")->Set("AutoRange", Value(false));
    DiagramAxis(*range->Items("Diagrams")[0], 1)->Part("Range")->Set("MinValue", Value(0.0));
    DiagramAxis(*range->Items("Diagrams")[0], 1)->Part("Range")->Set("MaxValue", Value(5.0));
    const ChartLayout l = RenderChart(*range, 240, 240, nullptr);
    const Box& b = l.series[0].bars[0];
    EXPECT_NEAR(b.y, l.plot.y + l.plot.height * (1 - 3.0 / 5), 1.0);
    EXPECT_NEAR(b.y + b.height, l.plot.y + l.plot.height * (1 - 1.0 / 5), 1.0);
    // Two range series side by side take a slot each; not side by side they share the whole
    // bar width.
    for (bool sideBySide : {true, false}) {
        // Rebuilt in each round, as one series here matches the chart measured above; the second
        // is added by hand because Figure makes a single one. The setting has to be the same on
        // both styles.
        auto two = Figure(1, 13, {{3, 1, 0, 0}, {4, 2, 0, 0}});
        Element* second = two->AddSeries();
        second->Add("Points", MakePoint(0, nullptr, 5, 4, 0, 0));
        second->Add("Points", MakePoint(1, nullptr, 5, 4, 0, 0));
        second->Set("StyleValue", 13);
        second->Set("Diagram", 0);
        second->Attach("Style", MakeSeriesStyle(13));
        for (Element* s : two->Items("Series"))
            s->Part("Style")->Set("SideBySide", Value(sideBySide));
        const ChartLayout t = RenderChart(*two, 240, 240, nullptr);
        const Box &a = t.series[0].bars[0], &c = t.series[1].bars[0];
        if (sideBySide) {
            EXPECT_NEAR(c.x, a.x + a.width, 1.0) << "the next slot";
            EXPECT_NEAR(2 * a.width, b.width, 1.0) << "half the width of one series alone";
        } else {
            EXPECT_DOUBLE_EQ(c.x, a.x);
            EXPECT_NEAR(a.width, b.width, 1.0) << "the width of one series alone";
        }
    }
    // Label kinds: one label for the span, both ends, the low end, the high end; outside the
    // high end's label stands above the bar and the low end's below it, inside they swap.
    struct LabelCase {
        int kind, position;
        std::vector<std::string> texts;
    };
    for (const LabelCase& c : std::vector<LabelCase>{{0, 0, {"1 - 3"}},
                                                     {1, 0, {"3", "1"}},
                                                     {2, 0, {"1"}},
                                                     {3, 0, {"3"}},
                                                     {1, 1, {"3", "1"}}}) {
        auto labelled = Figure(1, 13, {{3, 1, 0, 0}},
                               {{"LabelKind", Value(std::int64_t(c.kind))},
                                {"LabelPosition", Value(std::int64_t(c.position))}});
        Element* st = labelled->Items("Series")[0]->Part("Style");
        // Switched on here since Figure hides the labels after applying its settings.
        st->Part("Label")->Set("Visible", Value(true));
        const ChartLayout ll = RenderChart(*labelled, 240, 240, nullptr);
        const LaidSeries& laid = ll.series[0];
        ASSERT_EQ(laid.labels.size(), c.texts.size()) << c.kind;
        const Box& bar = laid.bars[0];
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            const LaidLabel& label = laid.labels[i];
            EXPECT_EQ(label.text, c.texts[i]) << c.kind;
            const double middle = label.box.y + label.box.height / 2;
            // The span text "1 - 3" counts as high too, so with the label outside it is expected
            // above the bar, like the label of the high end.
            const bool high = label.text != "1";
            if (c.position == 1)
                EXPECT_TRUE(middle > bar.y && middle < bar.y + bar.height) << c.kind;
            else if (high)
                EXPECT_LE(label.box.y + label.box.height, bar.y + 0.5) << c.kind;
            else
                EXPECT_GE(label.box.y, bar.y + bar.height - 0.5) << c.kind;
        }
    }
    // Gantt: the same bars lying down.
    auto gantt = Figure(1, 14, {{3, 1, 0, 0}});
    // Copies the box, because the layout it comes from ends with this statement.
    const Box g = RenderChart(*gantt, 240, 240, nullptr).series[0].bars[0];
    EXPECT_GT(g.width, g.height);

    // Candles: close above open in the up colour, below in the down colour.
    auto candle =
        Figure(1, 27, {{1, 5, 2, 4}, {1, 5, 4, 2}}, {{"LineThickness", Value(std::int64_t(3))}});
    candle->Look().financeUp = 0xFF00FF00;
    candle->Look().financeDown = 0xFFFF0000;
    Picture pic;
    const ChartLayout c = RenderChart(*candle, 240, 240, &pic.target);
    ASSERT_EQ(c.series[0].bars.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const Box& span = c.series[0].bars[std::size_t(i)];
        // The x of a finance span is the middle of the candle. Half its height is the value 3,
        // which lies inside the body from 2 to 4 for both candles.
        const Argb px = pic.At(int(span.x), int(span.y + span.height / 2));
        EXPECT_EQ(px & 0xFFFFFF, i == 0 ? 0x00FF00u : 0xFF0000u) << i;
    }
    // High below low: drawn between the two.
    auto upside = Figure(1, 26, {{5, 1, 2, 3}});
    EXPECT_EQ(RenderChart(*upside, 240, 240, &pic.target).series[0].bars.size(), 1u);
}

TEST(ChartFigures, ThreeDPiesAndTori) {
    // The torus leaves its centre to the ground; the 3-D pie covers it.
    for (int style : {16, 17}) {
        Picture pic;
        auto pie = Figure(5, style, {{1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}},
                          {{"ExplodedDistance", Value(std::int64_t(0))}});
        const ChartLayout l = RenderChart(*pie, 240, 240, &pic.target);
        const LaidSlice& s = l.series[0].slices[0];
        // Both sides are truth values: the centre shows the white ground exactly when the style is
        // 17.
        EXPECT_EQ((pic.At(int(s.cx), int(s.cy)) & 0xFFFFFF) == 0xFFFFFF, style == 17) << style;
    }
    // A black diffuse light darkens the tops against a white one.
    int brightness[2] = {0, 0};
    // Both rounds share the same dark ambient light, so any difference in brightness comes from
    // the diffuse colour. The index 0 is the black light, 1 the white one.
    for (int white : {0, 1}) {
        Picture pic;
        auto pie = Figure(5, 16, {{1, 0, 0, 0}}, {{"ExplodedDistance", Value(std::int64_t(0))}});
        pie->Look().lightDiffuse = white ? 0xFFFFFFFF : 0xFF000000;
        pie->Look().lightAmbient = 0xFF404040;
        const ChartLayout l = RenderChart(*pie, 240, 240, &pic.target);
        const LaidSlice& s = l.series[0].slices[0];
        // Three tenths of the vertical radius above the centre is on the top face, clear of the
        // side wall, which shows below the front rim.
        const Argb top = pic.At(int(s.cx), int(s.cy - s.radiusY * 0.3));
        brightness[white] = int((top >> 16) & 255) + int((top >> 8) & 255) + int(top & 255);
    }
    EXPECT_LT(brightness[0], brightness[1]);
    // The pitch changes the projected ellipse.
    auto flat = Figure(5, 16, {{1, 0, 0, 0}}, {{"Pitch", Value(0.0)}});
    auto steep = Figure(5, 16, {{1, 0, 0, 0}}, {{"Pitch", Value(90.0)}});
    // The slice is copied out, as the layout is a temporary. The ratio of the two radii is
    // compared instead of one radius, so a mere change of size would not pass for a change of
    // slant.
    const LaidSlice a = RenderChart(*flat, 240, 240, nullptr).series[0].slices[0];
    const LaidSlice b = RenderChart(*steep, 240, 240, nullptr).series[0].slices[0];
    EXPECT_NE(a.radiusY / a.radius, b.radiusY / b.radius);
    EXPECT_LT(a.radiusY, a.radius) << "a 3-D pie is seen at a slant";
}

// The 3-D light: the walls facing the light are brighter than those turned from it, a white
// specular light on a broad highlight brightens the tops, and the material's emission adds to
// every surface.
TEST(ChartFigures, ThreeDLightFollowsItsPositionAndColours) {
    const auto sum = [](Argb c) {
        return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255);
    };
    // Makes a single full pie, lit from the right and with a thick wall to sample. The adjust
    // function runs last, so each case can change any of the light settings made here.
    const auto pie = [](auto&& adjust) {
        auto p = Figure(
            5, 16, {{1, 0, 0, 0}},
            {{"ExplodedDistance", Value(std::int64_t(0))}, {"Depth", Value(std::int64_t(60))}});
        // A middle grey leaves room to get both brighter and darker, and treats the three channels
        // alike.
        p->Palette() = {{0xFF808080, 0xFF808080}};
        ContentAppearance& look = p->Look();
        look.lightAmbient = 0xFF202020;
        look.lightDiffuse = 0xFFFFFFFF;
        look.lightPosition[0] = 1;
        look.lightPosition[1] = 0;
        look.lightPosition[2] = 0.3f;
        look.shininess = 1;
        adjust(look);
        return p;
    };
    struct Probe {
        Argb top, left, right;
    };
    const auto probe = [](Content& content) {
        Picture pic;
        const ChartLayout l = RenderChart(content, 240, 240, &pic.target);
        const LaidSlice& s = l.series[0].slices[0];
        // The front wall just under the rim, a third of the radius either side of the centre.
        const double wallY = [&] {
            const double dx = s.radius / 3;
            return s.cy + s.radiusY * std::sqrt(1 - dx * dx / (s.radius * s.radius)) + 3;
        }();
        return Probe{pic.At(int(s.cx), int(s.cy - s.radiusY * 0.3)),
                     pic.At(int(s.cx - s.radius / 3), int(wallY)),
                     pic.At(int(s.cx + s.radius / 3), int(wallY))};
    };
    auto sideLit = pie([](ContentAppearance&) {});
    const Probe plain = probe(*sideLit);
    // The sums run from 0 to 765; the margin of 30 asks for a difference of about 10 in each
    // channel, more than rounding could cause.
    EXPECT_GT(sum(plain.right), sum(plain.left) + 30) << "the light stands to the right";
    EXPECT_NE(plain.right & 0xFFFFFF, 0xFFFFFFu) << "the probe is on the wall, not the ground";

    // A highlight as broad as it gets (shininess 0) from a light in the viewer's direction.
    const auto highlight = [](Argb specular) {
        // Returns the adjust function for pie. The colour is captured by value, because the
        // returned function is used after this call has ended.
        return [specular](ContentAppearance& look) {
            look.lightPosition[0] = 0;
            look.lightPosition[1] = 0.5f;
            look.lightPosition[2] = 1;
            look.shininess = 0;
            look.lightSpecular = specular;
            // The material's specular colour is the same for both pies, so the light's specular
            // colour is all that separates dull from shiny.
            look.materialSpecular = 0xFF808080;
        };
    };
    auto dull = pie(highlight(0xFF000000));
    auto shiny = pie(highlight(0xFFFFFFFF));
    EXPECT_GT(sum(probe(*shiny).top), sum(probe(*dull).top) + 100);

    // Light and position stay as in the plain pie, which makes its probe the fair comparison. The
    // left wall is checked as well because it is turned from the light, where the gain can't come
    // from shading.
    auto glowing = pie([](ContentAppearance& look) { look.materialEmission = 0xFF404040; });
    const Probe glow = probe(*glowing);
    EXPECT_GT(sum(glow.top), sum(plain.top));
    EXPECT_GT(sum(glow.left), sum(plain.left));

    // A light at the origin or at NaN shines from the viewer; a NaN shininess is 0.
    const auto towardsViewer = [](float x) {
        return [x](ContentAppearance& look) {
            // The same number goes into all three coordinates. At 0 the position has no direction
            // and its length can't be divided by; at NaN every calculation with it would be NaN.
            // Both must end in the same fallback, hence the exact comparison of the pixels.
            look.lightPosition[0] = look.lightPosition[1] = look.lightPosition[2] = x;
            look.shininess = std::nanf("");
        };
    };
    auto origin = pie(towardsViewer(0));
    auto nan = pie(towardsViewer(std::nanf("")));
    const Probe o = probe(*origin), n = probe(*nan);
    EXPECT_EQ(o.top, n.top);
    EXPECT_EQ(o.left, n.left);
    EXPECT_GT(sum(o.top), sum(plain.top)) << "the top faces the viewer more than the light";
}

// 2-D point labels stand at the label angle from their points, the line length away.
TEST(ChartFigures, PointLabelsFollowTheLabelAngle) {
    for (std::int64_t angle : {45, 90, 180, 270}) {
        auto points = Figure(1, 2, {{1, 0, 0, 0}, {3, 0, 0, 0}, {2, 0, 0, 0}},
                             {{"LabelAngle", Value(angle)}});
        Element* label = points->Items("Series")[0]->Part("Style")->Part("Label");
        label->Set("Visible", Value(true));
        label->Set("LineLength", Value(std::int64_t(10)));
        const ChartLayout l = RenderChart(*points, 240, 240, nullptr);
        const LaidSeries& s = l.series[0];
        ASSERT_EQ(s.labels.size(), 3u) << angle;
        ASSERT_EQ(s.markers.size(), 3u) << angle;
        for (std::size_t k = 0; k < 3; ++k) {
            const Box& b = s.labels[k].box;
            const LaidMarker& p = s.markers[k];
            const double a = double(angle) * 3.14159265358979 / 180;
            // The box's centre lies on the ray from the point at the angle.
            const double vx = b.x + b.width / 2 - p.x, vy = p.y - (b.y + b.height / 2);
            // Passing the expected angle through sine, cosine and atan2 brings it into the range
            // that atan2 returns, so 270 becomes -90 degrees. The tolerance of 0.35 radians, about
            // 20 degrees, allows for the label's width at slanted angles.
            EXPECT_NEAR(std::atan2(vy, vx), std::atan2(std::sin(a), std::cos(a)), 0.35)
                << angle << " " << k;
            if (angle == 90) {
                EXPECT_NEAR(b.y + b.height, p.y - 10, 0.5) << k;
            } else if (angle == 180) {
                EXPECT_NEAR(b.x + b.width, p.x - 10, 0.5) << k;
            } else if (angle == 270) {
                EXPECT_NEAR(b.y, p.y + 10, 0.5) << k;
            }
        }
    }
}

TEST(ChartFigures, RangeSplineAreaAndFinanceLines) {
    auto area = Figure(1, 29, {{1, 3, 0, 0}, {2, 4, 0, 0}, {1, 3, 0, 0}},
                       {{"Transparency", Value(std::int64_t(0))}});
    Element* y = DiagramAxis(*area->Items("Diagrams")[0], 1);
    y->Part("Range")->Set("AutoRange", Value(false));
    y->Part("Range")->Set("MinValue", Value(0.0));
    y->Part("Range")->Set("MaxValue", Value(5.0));
    Picture pic;
    const ChartLayout l = RenderChart(*area, 240, 240, &pic.target);
    // The column of the middle point, whose values are 2 and 4.
    const double x = l.series[0].bars[1].x;
    // Turns a value on the fixed 0 to 5 axis into a pixel row: 5 is the top of the plot and 0 the
    // bottom.
    const auto row = [&](double v) { return l.plot.y + l.plot.height * (1 - v / 5); };
    // 4.7 lies above the highest value of the upper spline, so this samples the bare plot ground
    // for the two comparisons below.
    const Argb plot = pic.At(int(x), int(row(4.7)));
    EXPECT_NE(pic.At(int(x), int(row(3))), plot) << "filled between the two values";
    EXPECT_EQ(pic.At(int(x), int(row(0.5))), plot) << "nothing below the lower spline";

    // High-low lines span low to high and are as thick as asked.
    auto lines = Figure(1, 26, {{1, 4, 2, 3}}, {{"LineThickness", Value(std::int64_t(3))}});
    DiagramAxis(*lines->Items("Diagrams")[0], 1)->Part("Range")->Set("AutoRange", Value(false));
    DiagramAxis(*lines->Items("Diagrams")[0], 1)->Part("Range")->Set("MinValue", Value(0.0));
    DiagramAxis(*lines->Items("Diagrams")[0], 1)->Part("Range")->Set("MaxValue", Value(5.0));
    // Open is 2 and close is 3, so the line takes the up colour.
    lines->Look().financeUp = 0xFF0000FF;
    Picture hl;
    const ChartLayout f = RenderChart(*lines, 240, 240, &hl.target);
    const Box& span = f.series[0].bars[0];
    EXPECT_NEAR(span.y, f.plot.y + f.plot.height * (1 - 4.0 / 5), 1.0);
    EXPECT_NEAR(span.y + span.height, f.plot.y + f.plot.height * (1 - 1.0 / 5), 1.0);
    int blue = 0;
    // A fifth of the way down a line from 4 to 1 is the value 3.4, a row clear of the open at 2
    // and the close at 3.
    const int midRow = int(span.y + span.height * 0.2);
    // Thirteen columns around the line's middle are searched. The colour must match exactly, so a
    // blurred edge would make the count differ from 3.
    for (int px = int(span.x) - 6; px <= int(span.x) + 6; ++px)
        blue += (hl.At(px, midRow) & 0xFFFFFF) == 0x0000FF;
    EXPECT_EQ(blue, 3) << "a line 3 pixels wide";
}

TEST(ChartRenderer, LegendListsStripsAndConstantLinesThatAskForIt) {
    auto content = Figure(1, 0, {{1, 0, 0, 0}, {2, 0, 0, 0}});
    content->Legend()->Set("Visible", Value(true));
    // With one colour for the series the legend is expected to hold a single entry under the
    // series' name.
    content->Items("Series")[0]->Part("Style")->Set("ColorEach", Value(false));
    content->Items("Series")[0]->Set("Name", Value(std::string("Sales")));
    Element* y = DiagramAxis(*content->Items("Diagrams")[0], 1);
    struct Item {
        bool strip, legend;
        const char *text, *legendText;
        Argb color;
    };
    // The strip with both texts must be listed under its legend text and not as "Band"; the one
    // with the legend switched off must not be listed at all.
    for (const Item& i : std::vector<Item>{{false, true, "Target", "", 0xFF112233},
                                           {true, true, "Band", "Normal range", 0xFF445566},
                                           {true, false, "Hidden", "Not listed", 0xFF778899}}) {
        auto made = i.strip ? MakeStrip() : MakeConstantLine();
        made->Set("Text", Value(std::string(i.text)));
        made->Set("LegendText", Value(std::string(i.legendText)));
        made->Set("LegendVisible", Value(i.legend));
        made->Set("Color", Value(Color{i.color}));
        // The element is handed over to the axis here, so its settings are made beforehand; the
        // local pointer is empty afterwards.
        y->Add(i.strip ? "Strips" : "ConstantLines", std::move(made));
    }
    const ChartLayout l = RenderChart(*content, 240, 240, nullptr);
    std::vector<std::pair<std::string, Argb>> got;
    for (const LaidSwatch& s : l.legend)
        got.push_back({s.text, s.color});
    // The series' colour isn't what is tested, so it is taken from the result itself. The check
    // for an empty legend keeps that from reading past the end, and the comparison then fails on
    // the size.
    const std::vector<std::pair<std::string, Argb>> want = {
        {"Sales", got.empty() ? 0 : got[0].second},
        {"Target", 0xFF112233},
        {"Normal range", 0xFF445566}};
    EXPECT_EQ(got, want);
}

// Two diagrams: each in its panel with its own axes, series, titles; the legend lists the series
// of both; a series naming no diagram is not drawn.
TEST(ChartRenderer, EveryDiagramDrawsInItsPanel) {
    struct Case {
        int secondKind;
        std::int64_t direction; // 1 side by side, 0 one below the other
    };
    // A pie beside a bar chart covers panels of different kinds, one with axes and one without.
    // Two bar charts one below the other show that two value axes don't share a range.
    for (const Case c : {Case{4, 1}, Case{1, 0}}) {
        SCOPED_TRACE(c.direction);
        auto content = Figure(1, 0, {{1, 0, 0, 0}, {2, 0, 0, 0}});
        content->Set("PanelDirection", int(c.direction));
        content->Legend()->Set("Visible", Value(true));
        content->Legend()->Set("HorizontalAlignment", 2);
        content->Legend()->Set("VerticalAlignment", 0);
        Element* first = content->Items("Series")[0];
        // One colour per series, so a colour found in a panel tells which series was drawn there.
        first->Part("Style")->Set("ColorEach", Value(false));
        first->Set("Name", Value(std::string("Left")));
        Element* diagram = content->AddDiagram(c.secondKind);
        diagram->Add("Titles", MakeTitle())->Set("Text", Value(std::string("Second")));
        const int style = c.secondKind == 4 ? 15 : 0;
        for (int d : {1, 7}) { // diagram 7 does not exist
            Element* s = content->AddSeries();
            // The values 100, 200 and 300 are far from the 1 and 2 of the first series, so a range
            // shared by mistake would show in the axis maxima.
            for (int i = 0; i < 3; ++i)
                s->Add("Points", MakePoint(double(i), nullptr, 100.0 * (i + 1), 0, 0, 0));
            s->Set("StyleValue", style);
            s->Set("Diagram", d);
            s->Set("Name", Value(std::string(d == 1 ? "Right" : "Nowhere")));
            Element* st = s->Attach("Style", MakeSeriesStyle(style));
            st->Set("ColorEach", Value(false));
            if (Element* label = st->Part("Label"))
                label->Set("Visible", Value(false));
            if (Element* border = st->Part("Border"))
                border->Set("Visible", Value(false));
        }
        Picture pic;
        const ChartLayout l = RenderChart(*content, 240, 240, &pic.target);
        ASSERT_EQ(l.diagrams.size(), 2u);
        const Box a = l.diagrams[0].area, b = l.diagrams[1].area;
        if (c.direction == 1) {
            // The panel distance is 10; one pixel is allowed for rounding.
            EXPECT_GE(b.x - (a.x + a.width), 10 - 1) << "the panel distance apart";
            EXPECT_NEAR(a.width, b.width, 1);
        } else {
            EXPECT_GE(b.y - (a.y + a.height), 10 - 1);
            EXPECT_NEAR(a.height, b.height, 1);
        }
        // The plot of the whole layout is that of the first diagram.
        EXPECT_DOUBLE_EQ(l.plot.x, l.diagrams[0].plot.x);
        // Red (the first series) only in the first panel, green (the second) only in the second,
        // blue (the series of no diagram) nowhere (the legend above them left out).
        int red[2] = {0, 0}, green[2] = {0, 0}, blue = 0;
        // Left and top edges count as inside, right and bottom ones do not, so a pixel on a shared
        // edge would belong to one box.
        const auto in = [](const Box& r, int x, int y) {
            return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
        };
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 240; ++x) {
                const Argb p = pic.At(x, y) & 0xFFFFFF;
                // The legend lists the same colours and would spoil the counts, so pixels outside
                // both panels are left out.
                if (!in(a, x, y) && !in(b, x, y))
                    continue;
                const int panel = in(b, x, y) ? 1 : 0;
                red[panel] += p == 0xFF0000;
                green[panel] += p == 0x00FF00;
                blue += p == 0x0000FF;
            }
        EXPECT_GT(red[0], 100);
        EXPECT_EQ(red[1], 0);
        EXPECT_GT(green[1], 100);
        EXPECT_EQ(green[0], 0);
        EXPECT_EQ(blue, 0);
        // Three series were added but two are laid out. The laid series of all diagrams stand in
        // one list, and a diagram names its own by first index and count: the second has one,
        // starting at 1.
        ASSERT_EQ(l.series.size(), 2u);
        EXPECT_EQ(l.diagrams[1].firstSeries, 1u);
        EXPECT_EQ(l.diagrams[1].seriesCount, 1u);
        // The second diagram's title in its panel.
        bool titled = false;
        for (const LaidLabel& t : l.titles)
            if (t.text == "Second")
                titled =
                    t.box.x >= b.x && t.box.y >= b.y && t.box.x + t.box.width <= b.x + b.width + 1;
        EXPECT_TRUE(titled);
        if (c.secondKind == 4) {
            ASSERT_EQ(l.series[1].slices.size(), 3u);
            EXPECT_GT(l.series[1].slices[0].cx, b.x);
            // A pie has no axes, so the list stays empty instead of holding unused ones.
            EXPECT_TRUE(l.diagrams[1].axes.empty());
        } else {
            // Each diagram its own value range: 0..2 above, 0..300 below.
            double top[2] = {0, 0};
            for (int k = 0; k < 2; ++k)
                for (const LaidAxis& ax : l.diagrams[std::size_t(k)].axes)
                    if (ax.name == "AxisY")
                        top[k] = ax.maximum;
            EXPECT_DOUBLE_EQ(top[0], 2);
            EXPECT_DOUBLE_EQ(top[1], 300);
            EXPECT_GE(l.diagrams[1].plot.y, b.y);
        }
        std::vector<std::string> names;
        for (const LaidSwatch& s : l.legend)
            names.push_back(s.text);
        EXPECT_EQ(names, (std::vector<std::string>{"Left", "Right"}));
    }
    // More diagrams than pixels: every panel stays inside the picture, none has a negative size.
    auto many = Figure(1, 0, {{1, 0, 0, 0}, {2, 0, 0, 0}});
    // Figure made the first diagram, so 399 more make 400, pies and 2-D diagrams in turn. On 240
    // pixels there isn't even one pixel for each, let alone the distance between panels, so sizes
    // must stop at 0 instead of going negative.
    for (int i = 1; i < 400; ++i)
        many->AddDiagram(i % 2 ? 4 : 1);
    Picture pic;
    const ChartLayout l = RenderChart(*many, 240, 240, &pic.target);
    ASSERT_EQ(l.diagrams.size(), 400u);
    for (const LaidDiagram& d : l.diagrams) {
        EXPECT_GE(d.area.width, 0);
        EXPECT_GE(d.area.x, 0);
        EXPECT_LE(d.area.x + d.area.width, 240);
    }
}

} // namespace
} // namespace chartkit
