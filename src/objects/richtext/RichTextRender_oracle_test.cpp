// qctext render against independent tools: the characters' x positions against hb-shape's
// advances, the ink box against python3-freetype's glyph bitmaps drawn at the same origins and
// against pango-view's picture of the same text (ImageMagick's trim box).

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "TestEnvironment.h"
#include "platform/text/TextTestFonts.h"

namespace {

const char* const kPython = "/usr/bin/python3";

struct Box {
    int width = 0, height = 0, x = 0, y = 0;
};

// ImageMagick's trim box "WxH+X+Y" of a picture.
Box TrimBox(const std::string& png) {
    const auto r = qc::test::RunCommand({"convert", png, "-format", "%@", "info:"});
    Box box;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. If the text does not parse, the test is marked failed and the unread fields
    // stay 0.
    EXPECT_EQ(std::sscanf(r.out.c_str(), "%dx%d+%d+%d", &box.width, &box.height, &box.x, &box.y), 4)
        << r.out << r.err;
    return box;
}

// Collects, in document order, the integers stored under one key. The quotes around the name keep
// "x" from matching inside a longer key, and the pattern needs exactly one space after the colon.
// Of a fraction only the whole part would be read.
std::vector<long> JsonNumbers(const std::string& text, const std::string& name) {
    std::vector<long> values;
    const std::regex field("\"" + name + "\": (-?\\d+)");
    for (std::sregex_iterator it(text.begin(), text.end(), field), end; it != end; ++it)
        values.push_back(std::stol((*it)[1]));
    return values;
}

// Kerning is switched off in our render, in hb-shape and in pango-view, and FreeType draws the
// letters one by one at our origins, so the results can agree to about a pixel.
TEST(QctextRenderOracle, HelloMatchesHbShapeFreeTypeAndPango) {
    QC_REQUIRE_TOOL("hb-shape");
    QC_REQUIRE_TOOL("pango-view");
    QC_REQUIRE_TOOL("convert");
    QC_REQUIRE_FONT(font, "LiberationSans-Regular.ttf");
    if (qc::test::RunCommand({kPython, "-c", "import freetype"}).exitCode != 0)
        GTEST_SKIP() << "python3-freetype";
    const auto root = qc::test::TestRoot();
    const std::string fixture = (root / "hello.json").string();
    std::string records;
    // Each letter goes into the JSON unescaped, which works for plain letters but not for a quote
    // or a backslash. The colour 4278190080 is 0xFF000000, opaque black.
    for (char c : std::string("Hello"))
        records += std::string(records.empty() ? "" : ", ") + "{\"char\": \"" + c +
                   "\", \"baseFont\": 0, \"paragraph\": 0, \"textColor\": 4278190080}";
    // Height -48 asks for an em of 48 pixels, the size the other tools are given too.
    qc::test::WriteFileBytes(fixture, "{\"fonts\": [{\"height\": -48, \"face\": \"Liberation "
                                      "Sans\"}], \"paragraphs\": [{}], \"records\": [" +
                                          records + "]}");
    const std::string form = (root / "hello.form").string();
    const std::string png = (root / "hello.png").string();
    auto r = qc::test::RunCommand({QC_QCTEXT_PATH, "richtext", "--store", fixture, "--out", form});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = qc::test::RunCommand({QC_QCTEXT_PATH, "render", "--form", form, "--size", "240x80",
                              "--kerning", "0", "--dump-layout", "--out", png});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<long> xs = JsonNumbers(r.out, "x");
    const std::vector<long> origins = JsonNumbers(r.out, "originY");
    // The caret's x comes first in the dump, so record k has its x in xs[k + 1] but its baseline
    // in origins[k].
    ASSERT_EQ(xs.size(), 6u) << r.out; // five records and the caret
    ASSERT_EQ(origins.size(), 5u);

    // hb-shape's advances, summed.
    const auto shaped = qc::test::RunCommand(
        {"hb-shape", "--font-size=48", "--features=-kern", "--no-glyph-names", font, "Hello"});
    ASSERT_EQ(shaped.exitCode, 0) << shaped.err;
    // Matches the number after each plus sign, so "0+35" gives an advance of 35.
    const std::regex advance(R"re(\+(-?[\d.]+))re");
    double pen = 0;
    size_t i = 0;
    for (std::sregex_iterator it(shaped.out.begin(), shaped.out.end(), advance), end; it != end;
         ++it, ++i) {
        // Stops before xs is read past its end if hb-shape reports more glyphs than there are
        // records; the count check after the loop catches fewer.
        ASSERT_LT(i + 1, xs.size());
        // The pen is compared before the glyph's advance is added, so the first letter is expected
        // at 0 and the second at the first advance.
        EXPECT_NEAR(double(xs[i + 1]), pen, 1.0) << i << " " << shaped.out;
        pen += std::stod((*it)[1]);
    }
    EXPECT_EQ(i, 5u);

    // FreeType's bitmaps at the same origins.
    std::ostringstream script;
    // The size is in 64ths of a point, and at FreeType's default of 72 dpi a point is a pixel. The
    // box starts inside out, so the first inked pixel sets all four sides.
    script << "import freetype\nf = freetype.Face('" << font << "')\nf.set_char_size(48 * 64)\n"
           << "box = [10**9, 10**9, -10**9, -10**9]\n";
    // bitmap_top counts upwards from the baseline while Y grows downwards, hence the subtraction.
    // The + 1 makes right and bottom exclusive, to match x + width and y + height of the trim box.
    for (size_t k = 0; k < 5; ++k)
        script << "f.load_char('"
               << "Hello"[k] << "', freetype.FT_LOAD_RENDER | "
               << "freetype.FT_LOAD_NO_HINTING)\ng = f.glyph\nb = g.bitmap\n"
               << "for yy in range(b.rows):\n  for xx in range(b.width):\n"
               << "    if b.buffer[yy * b.pitch + xx]:\n"
               << "      X = " << xs[k + 1] << " + g.bitmap_left + xx\n"
               << "      Y = " << origins[k] << " - g.bitmap_top + yy\n"
               << "      box = [min(box[0], X), min(box[1], Y), max(box[2], X + 1), max(box[3], "
                  "Y + 1)]\n";
    script << "print(box[0], box[1], box[2], box[3])\n";
    const auto ft = qc::test::RunCommand({kPython, "-c", script.str()});
    ASSERT_EQ(ft.exitCode, 0) << ft.err;
    int l = 0, t = 0, rr = 0, b = 0;
    ASSERT_EQ(std::sscanf(ft.out.c_str(), "%d %d %d %d", &l, &t, &rr, &b), 4) << ft.out;
    const Box ours = TrimBox(png);
    EXPECT_NEAR(ours.x, l, 1);
    EXPECT_NEAR(ours.y, t, 1);
    EXPECT_NEAR(ours.x + ours.width, rr, 1);
    EXPECT_NEAR(ours.y + ours.height, b, 1);

    // pango-view's picture of the same text, by the size of its ink box.
    const std::string pango = (root / "pango.png").string();
    const auto p =
        qc::test::RunCommand({"pango-view", "--pixels", "--hinting=none", "--hint-metrics=off",
                              "--subpixel-positions", "--font=Liberation Sans 48", "--markup", "-t",
                              "<span font_features=\"kern 0\">Hello</span>", "-q", "-o", pango});
    ASSERT_EQ(p.exitCode, 0) << p.err;
    // Only the sizes are compared, because pango-view places the text at an origin of its own.
    const Box theirs = TrimBox(pango);
    EXPECT_NEAR(ours.width, theirs.width, 1);
    EXPECT_NEAR(ours.height, theirs.height, 1);
}

} // namespace
