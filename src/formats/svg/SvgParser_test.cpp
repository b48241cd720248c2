#include "formats/svg/SvgParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "formats/svg/SvgDocument.h"
#include "formats/svg/SvgLimits.h"
#include "formats/svg/SvgTestSupport.h"
#include "formats/svg/SvgValues.h"

namespace {

using namespace qc::svg;
using qc::svg::test::ParseText;

std::string Svg(const std::string& body, const std::string& root = "width='100' height='100'") {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' " +
           root + ">" + body + "</svg>";
}

struct Parsed {
    SvgDocument doc;
    int result = 0;
    explicit Parsed(const std::string& text, int w = -1, int h = -1) {
        doc.width = w;
        doc.height = h;
        result = ParseText(text, doc);
    }
    const SvgImage& Image() const { return *doc.image; }
    const SvgShape& Shape(std::size_t i) const { return *doc.image->shapes.at(i); }
    std::size_t Count() const { return doc.image ? doc.image->shapes.size() : 0; }
};

TEST(SvgValues, NumbersUnitsColoursAndTransforms) {
    struct {
        const char* text;
        float fontSize;
        float pixels;
    } coordinates[] = {
        // clang-format off
        {"1e2",   0,  100.0f},
        {"2em",   10, 20.0f},
        {"2ex",   10, 10.4f},
        {"3mm",   0,  11.338583f},
        {"1in",   0,  96.0f},
        {"72pt",  0,  96.0f},
        {"-.5",   0,  -0.5f},
        {"abc",   0,  0.0f},
        {"2.5E-1",0,  0.25f},
        // clang-format on
    };
    for (const auto& c : coordinates)
        EXPECT_NEAR(SvgToPixels(ParseSvgCoordinate(c.text), 96, c.fontSize, 0, 0), c.pixels, 1e-4)
            << c.text;

    struct {
        const char* text;
        std::uint32_t rgb;
    } colours[] = {
        // clang-format off
        {"#abc",               0xAABBCC},
        {"#A0b1C2",            0xA0B1C2},
        {"rgb(100%, 0%, 0%)",  0xFF0000},
        {"rgb(1, 2, 3)",       0x010203},
        {"red",                0xFF0000},
        {"  navy",             0x000080},
        {"Red",                0x808080}, // keywords are compared with case
        {"nonsense",           0x808080},
        {"#",                  0x808080},
        {"rgb(300, 0, 0)",     0xFF0000},
        // clang-format on
    };
    for (const auto& c : colours)
        EXPECT_EQ(ParseSvgColor(c.text), c.rgb) << c.text;
    EXPECT_EQ(SvgColorKeywordCount(), 147);

    struct {
        const char* text;
        float x, y;
    } transforms[] = {
        // clang-format off
        {"translate(10) rotate(90)",     10, 1},
        {"scale(2)",                     2, 0},
        {"rotate(90 5 5)",               10, 1},
        {"matrix(1 0 0 1 3 4)",          4, 4},
        {"matrix(1 0 0)",                1, 0}, // too few arguments: the identity
        {"rotate(90 5)",                 1, 0},
        {"translate()",                  1, 0},
        {"translate",                    1, 0},
        {"scale(1,2,3) translate(5,6)",  6, 6}, // a function with too many arguments is dropped
        // clang-format on
    };
    for (const auto& c : transforms) {
        float x, y;
        SvgMapPoint(ParseSvgTransformList(c.text), 1, 0, x, y);
        EXPECT_NEAR(x, c.x, 1e-4) << c.text;
        EXPECT_NEAR(y, c.y, 1e-4) << c.text;
    }
}

// Catches attributes read in a fixed order instead of document order.
TEST(SvgParser, StyleAndAttributesInDocumentOrder) {
    Parsed a(Svg("<rect width='10' height='10' style='fill:red' fill='green'/>"));
    Parsed b(Svg("<rect width='10' height='10' fill='green' style=' fill : red ; '/>"));
    ASSERT_EQ(a.Count(), 1u);
    ASSERT_EQ(b.Count(), 1u);
    EXPECT_EQ(a.Shape(0).fill.color, 0xFF008000u);
    EXPECT_EQ(b.Shape(0).fill.color, 0xFFFF0000u);
}

TEST(SvgParser, AttributeStackEdges) {
    // 33 nested groups: the levels above 31 share the top level. The rect's own pop then removes a
    // level its push could not add, so after the innermost group ends the level of group 29 is on
    // top.
    std::string body;
    for (int i = 1; i <= 33; ++i)
        body += "<g stroke-width='" + std::to_string(i) + "'>";
    body += "<rect width='5' height='5'/></g><rect width='6' height='6'/>";
    for (int i = 1; i <= 32; ++i)
        body += "</g>";
    Parsed nested(Svg(body));
    ASSERT_EQ(nested.Count(), 2u);
    EXPECT_FLOAT_EQ(nested.Shape(0).strokeWidth, 33);
    EXPECT_FLOAT_EQ(nested.Shape(1).strokeWidth, 29);

    // A `g` inside `defs` pops the enclosing group's level when it ends.
    Parsed defs(Svg("<g fill='red'><defs><g></g></defs><rect width='5' height='5'/></g>"));
    ASSERT_EQ(defs.Count(), 1u);
    EXPECT_EQ(defs.Shape(0).fill.color, 0xFF000000u);

    // `clipPath` outside `defs` is ignored: its children are drawn.
    Parsed clip(Svg("<clipPath id='c'><rect width='5' height='5'/></clipPath>"));
    EXPECT_EQ(clip.Count(), 1u);
    EXPECT_TRUE(clip.Image().clipPaths.empty());

    // Drawing elements inside `defs` are not made; `use` can't name them.
    Parsed hidden(Svg("<defs><rect id='r' width='5' height='5'/></defs><use xlink:href='#r'/>"));
    EXPECT_EQ(hidden.Count(), 0u);
}

std::vector<float> PathPoints(const std::string& d) {
    Parsed p(Svg("<path d='" + d + "'/>"));
    if (p.Count() != 1 || p.Shape(0).paths.size() != 1)
        return {};
    return p.Shape(0).paths[0].points;
}

TEST(SvgParser, PathData) {
    // Implicit line-to after the first move-to pair.
    std::vector<float> pts = PathPoints("M10 10 20 20 30 10");
    ASSERT_EQ(pts.size(), 14u);
    EXPECT_FLOAT_EQ(pts[6], 20);
    EXPECT_FLOAT_EQ(pts[7], 20);
    EXPECT_FLOAT_EQ(pts[12], 30);
    EXPECT_FLOAT_EQ(pts[13], 10);

    // Commands before the first move-to are ignored.
    pts = PathPoints("L 5 5 M 0 0 L 10 0");
    ASSERT_EQ(pts.size(), 8u);
    EXPECT_FLOAT_EQ(pts[0], 0);
    EXPECT_FLOAT_EQ(pts[6], 10);

    // After Z drawing goes on from the first point.
    pts = PathPoints("M0 0 Z L 10 10");
    ASSERT_EQ(pts.size(), 8u);
    EXPECT_FLOAT_EQ(pts[0], 0);
    EXPECT_FLOAT_EQ(pts[1], 0);
    EXPECT_FLOAT_EQ(pts[7], 10);

    // Relative commands, smooth curves and the one-third control points of lines.
    pts = PathPoints("m1 1 l3 0 c 1 0 1 1 1 1 s 1 1 1 1 q 1 0 1 1 t 1 1");
    ASSERT_EQ(pts.size(), 2u + 6 * 5);
    EXPECT_FLOAT_EQ(pts[2], 2);
    EXPECT_FLOAT_EQ(pts[4], 3);
    EXPECT_FLOAT_EQ(pts[8], 5);  // C control 1 at (5, 1)
    EXPECT_FLOAT_EQ(pts[14], 5); // S reflects (5, 2) about (5, 2): (5, 2)
    EXPECT_FLOAT_EQ(pts[15], 2);
}

TEST(SvgParser, Arcs) {
    struct {
        const char* d;
        std::size_t points;
    } cases[] = {
        // clang-format off
        {"M0 0 A0 5 0 0 1 10 0",    4},  // rx 0: a line
        {"M5 5 A5 5 0 0 1 5 5",     4},  // same end point: a line of length 0
        {"M0 0 A5 5 0 0 1 10 0",    10}, // half circle: 3 pieces
        {"M0 0 A10 10 0 0 1 10 10", 7},  // quarter: 2 pieces
        {"M0 0 A1 1 0 0 1 10 0",    10}, // radii too small are scaled up
        // clang-format on
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathPoints(c.d).size() / 2, c.points) << c.d;
    std::vector<float> half = PathPoints("M0 0 A5 5 0 0 1 10 0");
    ASSERT_EQ(half.size(), 20u);
    EXPECT_NEAR(half[18], 10, 1e-4);
    EXPECT_NEAR(half[19], 0, 1e-4);
    // The sweep flag picks the side: with sweep 1 the arc runs through negative y.
    EXPECT_NEAR(half[7], -4.330127f, 1e-3);
    EXPECT_NEAR(PathPoints("M0 0 A5 5 0 0 0 10 0")[7], 4.330127f, 1e-3);
}

TEST(SvgParser, BasicShapes) {
    Parsed rounded(Svg("<rect width='40' height='20' rx='5'/><rect width='40' height='20' "
                       "rx='30'/><rect width='0' height='5'/><circle r='0'/><circle cx='5' "
                       "cy='5' r='5'/><polygon points='0,0 10,0 10'/><line x2='4' y2='3'/>"));
    ASSERT_EQ(rounded.Count(), 5u);
    const std::vector<float>& r5 = rounded.Shape(0).paths[0].points;
    EXPECT_EQ(r5.size(), 2u * 28); // eight segments and the closing line
    EXPECT_FLOAT_EQ(r5[0], 5);     // starts at (x + rx, y)
    EXPECT_FLOAT_EQ(r5[13], 5);    // ry defaults to rx: the first corner ends at (40, 5)
    const std::vector<float>& r20 = rounded.Shape(1).paths[0].points;
    EXPECT_FLOAT_EQ(r20[0], 20);  // rx clamped to half the width
    EXPECT_FLOAT_EQ(r20[13], 10); // ry clamped to half the height
    const SvgShape& circle = rounded.Shape(2);
    EXPECT_EQ(circle.paths[0].points.size(), 2u * 16);
    EXPECT_TRUE(circle.paths[0].closed);
    EXPECT_FLOAT_EQ(circle.bounds[0], 0);
    EXPECT_FLOAT_EQ(circle.bounds[3], 10);
    // The incomplete pair of the polygon is ignored; polygon closes back to the start.
    EXPECT_EQ(rounded.Shape(3).paths[0].points.size(), 2u * 7);
    EXPECT_FALSE(rounded.Shape(4).paths[0].closed);
}

TEST(SvgParser, GradientsUseAndClipPaths) {
    Parsed g(Svg("<defs><linearGradient id='g'><stop offset='1' stop-color='white'/>"
                 "<stop offset='0' stop-color='black' stop-opacity='0.5'/></linearGradient>"
                 "<linearGradient id='self' xlink:href='#self'/>"
                 "<linearGradient id='ref' xlink:href='#g'/></defs>"
                 "<rect width='100' height='50' fill='url(#g)'/>"
                 "<rect width='100' height='50' fill='url(#self)'/>"
                 "<rect width='100' height='50' fill='url(#ref)' stroke='url(#missing)'/>",
                 "width='100' height='50'"));
    ASSERT_EQ(g.Count(), 3u);
    const SvgPaint& fill = g.Shape(0).fill;
    ASSERT_EQ(fill.kind, kSvgPaintLinear);
    ASSERT_EQ(fill.gradient->StopCount(), 2u);
    // Stops sorted by offset; alpha from the stop opacity.
    EXPECT_EQ((*fill.gradient->stops)[0].color, 0x7F000000u);
    EXPECT_EQ((*fill.gradient->stops)[1].color, 0xFFFFFFFFu);
    // Default axis over the local bounds 0 0 100 50: horizontal from x 0 to x 100.
    const SvgTransform& t = fill.gradient->transform;
    auto axis = [&](float x, float y) { return x * t[1] + y * t[3] + t[5]; };
    EXPECT_NEAR(axis(0, 0), 0, 1e-5);
    EXPECT_NEAR(axis(100, 0), 1, 1e-5);
    EXPECT_NEAR(axis(50, 50), 0.5, 1e-5);
    EXPECT_EQ(g.Shape(1).fill.kind, kSvgPaintNone);   // names itself, no stops
    EXPECT_EQ(g.Shape(2).fill.kind, kSvgPaintLinear); // stops through the reference
    EXPECT_EQ(g.Shape(2).stroke.kind, kSvgPaintNone);

    // A chain of references longer than 32 resolves to nothing; 32 steps still resolve.
    auto chain = [](int length) {
        std::string defs = "<defs><linearGradient id='g0'><stop offset='0'/></linearGradient>";
        for (int i = 1; i <= length; ++i)
            defs += "<linearGradient id='g" + std::to_string(i) + "' xlink:href='#g" +
                    std::to_string(i - 1) + "'/>";
        return Svg(defs + "</defs><rect width='5' height='5' fill='url(#g" +
                   std::to_string(length) + ")'/>");
    };
    EXPECT_EQ(Parsed(chain(32)).Shape(0).fill.kind, kSvgPaintLinear);
    EXPECT_EQ(Parsed(chain(33)).Shape(0).fill.kind, kSvgPaintNone);

    // `use` x = 10 adds a moved copy and leaves the named shape as it was.
    Parsed use(Svg("<rect id='r' width='5' height='5'/><use xlink:href='#r' x='10'/>"
                   "<use xlink:href='#missing'/>"));
    ASSERT_EQ(use.Count(), 2u);
    EXPECT_FLOAT_EQ(use.Shape(0).bounds[0], 0);
    EXPECT_FLOAT_EQ(use.Shape(1).bounds[0], 10);
    EXPECT_FLOAT_EQ(use.Shape(1).bounds[2], 15);
    EXPECT_NE(use.Shape(1).id, "r");

    // Clip paths resolve when the attribute is read: one defined later does not clip.
    Parsed clip(Svg("<defs><clipPath id='a' clip-path='url(#a)'><rect width='5' height='5'/>"
                    "</clipPath></defs><rect width='5' height='5' clip-path='url(#a)'/>"
                    "<g clip-path='url(#b)'><rect width='5' height='5'/></g>"
                    "<defs><clipPath id='b'><rect width='1' height='1'/></clipPath></defs>"));
    ASSERT_EQ(clip.Count(), 2u);
    EXPECT_EQ(clip.Shape(0).clipPath, 0);
    EXPECT_EQ(clip.Shape(1).clipPath, -1);
    ASSERT_EQ(clip.Image().clipPaths.size(), 2u);
    EXPECT_EQ(clip.Image().clipPaths[0].clipPath, -1); // naming itself: not yet defined
    EXPECT_EQ(clip.Image().clipPaths[0].shapes.size(), 1u);
}

TEST(SvgParser, FitToViewBox) {
    struct {
        const char* root;
        int w, h;
        int outW, outH;
    } cases[] = {
        // clang-format off
        {"width='100' height='50'",             40, 40, 40, 20},
        {"width='100' height='50'",             40, -1, 40, 20},
        {"width='100' height='50'",             -1, 40, 80, 40},
        {"width='100' height='50'",             -1, -1, 100, 50},
        {"viewBox='0 0 20 10'",                 -1, -1, 20, 10},
        {"width='10mm' height='1in'",           -1, -1, 38, 96},
        {"width='50' height='100'",             40, 40, 20, 40},
        {"",                                    -1, -1, 30, 20}, // from the shapes' bounds
        // clang-format on
    };
    for (const auto& c : cases) {
        Parsed p(Svg("<rect x='10' width='30' height='20'/>", c.root), c.w, c.h);
        ASSERT_EQ(p.result, kSvgParseDone) << c.root;
        EXPECT_EQ(p.doc.width, c.outW) << c.root << " " << c.w << "x" << c.h;
        EXPECT_EQ(p.doc.height, c.outH) << c.root << " " << c.w << "x" << c.h;
    }
    // The view box scales and centres (xMidYMid meet): 0 0 10 10 into 100 × 50.
    // Without a size on the root the requested size is taken as it is.
    Parsed fit(Svg("<rect width='10' height='10'/>", "viewBox='0 0 10 10'"), 100, 50);
    EXPECT_EQ(fit.doc.width, 100);
    Parsed wide(
        Svg("<rect width='10' height='10'/>", "width='100' height='50' viewBox='0 0 10 10'"));
    ASSERT_EQ(wide.Count(), 1u);
    EXPECT_FLOAT_EQ(wide.Shape(0).bounds[0], 25);
    EXPECT_FLOAT_EQ(wide.Shape(0).bounds[2], 75);
    Parsed none(Svg("<rect width='10' height='10' stroke-width='2'/>",
                    "width='100' height='50' viewBox='0 0 10 10' preserveAspectRatio='none'"));
    EXPECT_FLOAT_EQ(none.Shape(0).bounds[2], 100);
    EXPECT_FLOAT_EQ(none.Shape(0).bounds[3], 50);
    EXPECT_FLOAT_EQ(none.Shape(0).strokeWidth, 15); // × (10 + 5) / 2
}

// Each case must come back without crashing and within the limits.
TEST(SvgParser, BadInputs) {
    const std::string bad[] = {
        "\x89PNG\r\n\x1a\n not svg at all",
        "<svg width='10'><rect width='5' height='5'",
        "<svg><rect width='5 height='5'/></svg>",
        "<svg><rect width=5 height=5/></svg>",
        Svg("<rect width='5' height='5'/>", "viewBox='0 0 0 0'"),
        Svg("<rect width='5' height='5'/>", "viewBox='0 0 -10 -10'"),
        Svg("<path d='M0 0 A 1e30 1e30 0 1 1 1e-30 1e30 Z'/>"),
        Svg("<path d='M1e38 1e38 L-1e38 -1e38 L1e38 -1e38'/>"),
        Svg("<circle r='5' stroke='red' stroke-dasharray='0,0'/>"),
        Svg("<use xlink:href='#nothing'/><g clip-path='url(#nothing)'/>"),
        Svg("<text>\xff\xfe\xc3</text><tspan>x</tspan></text>"),
    };
    for (const std::string& text : bad) {
        Parsed p(text);
        if (p.result == kSvgParseDone && p.doc.width > 0 && p.doc.height > 0 &&
            p.doc.width <= 256 && p.doc.height <= 256) {
            std::vector<std::uint8_t> bits(std::size_t(p.doc.width) * p.doc.height * 4);
            p.doc.stride = p.doc.width * 4;
            EXPECT_EQ(RasterizeSvgDocument(bits.data(), p.doc), kSvgDrawDone);
        }
    }

    // Ten million path numbers: the path runs past the point limit and is dropped whole.
    std::string numbers = "<path d='M0 0";
    numbers.reserve(20'000'100);
    for (int i = 0; i < 5'000'000; ++i)
        numbers += i % 2 ? " 1 1" : " 2 0";
    EXPECT_EQ(Parsed(Svg(numbers + "'/><rect width='1' height='1'/>")).Count(), 1u);

    // 128 attributes: the tokenizer keeps the first 127 pairs.
    std::string many;
    for (int i = 0; i < 127; ++i)
        many += " a" + std::to_string(i) + "='1'";
    Parsed kept(Svg("<rect" + many + " width='5' height='5'/>"));
    EXPECT_EQ(kept.Count(), 0u);
    std::string fewer;
    for (int i = 0; i < 125; ++i)
        fewer += " a" + std::to_string(i) + "='1'";
    EXPECT_EQ(Parsed(Svg("<rect" + fewer + " width='5' height='5'/>")).Count(), 1u);

    // Sizes that don't fit a picture are refused at fitting.
    EXPECT_EQ(Parsed(Svg("", "width='1e30' height='10'")).result, kSvgParseNothingMade);
    EXPECT_EQ(Parsed(Svg("", "width='1e999' height='10'")).result, kSvgParseNothingMade);
    // Dash arrays summing to 1e-6 or less are solid.
    Parsed dash(Svg("<line x2='5' stroke='red' stroke-dasharray='0.0000004 0.0000005'/>"
                    "<line x2='5' stroke='red' stroke-dasharray='none'/>"
                    "<line x2='5' stroke='red' stroke-dasharray='1,-2 3'/>"));
    ASSERT_EQ(dash.Count(), 3u);
    EXPECT_EQ(dash.Shape(0).strokeDashCount, 0);
    EXPECT_EQ(dash.Shape(1).strokeDashCount, 0);
    EXPECT_EQ(dash.Shape(2).strokeDashCount, 3);
    EXPECT_FLOAT_EQ(dash.Shape(2).strokeDashArray[1], 2);
}

TEST(SvgParser, Limits) {
    // Input size.
    std::string big = Svg("<rect width='5' height='5'/>");
    big.insert(5, kMaxSvgTextBytes - big.size(), ' ');
    SvgDocument doc;
    EXPECT_EQ(ParseText(big, doc), kSvgParseDone);
    big.insert(5, 1, ' ');
    EXPECT_EQ(ParseText(big, doc), kSvgParseNothingMade);
    EXPECT_FALSE(doc.image);

    // Points of one picture: paths beyond the limit are dropped, including `use` copies.
    const std::size_t segments = kMaxSvgPoints / 3 - 2;
    std::string d = "M0 0";
    d.reserve(segments * 6);
    for (std::size_t i = 0; i < segments; ++i)
        d += i % 2 ? " L1 1" : " L2 0";
    Parsed inside(Svg("<path id='p' d='" + d + "'/><use xlink:href='#p' x='1'/>"));
    ASSERT_EQ(inside.Count(), 1u);
    EXPECT_EQ(inside.Shape(0).paths[0].PointCount(), segments * 3 + 1);
    Parsed outside(Svg("<path d='" + d + " L5 5 L6 6 L7 7'/>"));
    EXPECT_EQ(outside.Count(), 0u);
    Parsed twice(Svg("<path d='M0 0 L1 1'/><path d='" + d + "'/>"));
    EXPECT_EQ(twice.Count(), 2u);
    Parsed more(Svg("<path d='M0 0 L1 1 L2 2 L3 3'/><path d='" + d + "'/>"));
    EXPECT_EQ(more.Count(), 1u);

    // Shapes of one picture.
    std::string lines;
    for (std::size_t i = 0; i < kMaxSvgShapes; ++i)
        lines += "<line x2='1'/>";
    EXPECT_EQ(Parsed(Svg(lines)).Count(), kMaxSvgShapes);
    EXPECT_EQ(Parsed(Svg(lines + "<line x2='2'/>")).Count(), kMaxSvgShapes);

    // A million characters of text are kept, the rest dropped.
    std::string text(kMaxSvgTextCharacters + 10, 'x');
    Parsed chars(Svg("<text x='1' y='1' font-size='10'>" + text + "</text>"));
    ASSERT_EQ(chars.Count(), 1u);
    EXPECT_EQ(chars.Shape(0).text.size(), kMaxSvgTextCharacters);
}

} // namespace
