/*
 * Checks text and embedded pictures mostly by rendering small SVG documents and looking at the
 * pixels: where ink begins and ends, its colour, or whether two renderings are identical. The
 * fixture pins fontconfig to one font set and installs the program's glyph source, so that
 * expected positions hold on different machines. The decoders for UTF-8 and base64 are also called
 * directly. The glyph source is global to the process, so the tests that need it set it up and
 * clear it again.
 */
#include "formats/svg/SvgText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/svg/SvgGlyphSource.h"
#include "formats/svg/SvgLimits.h"
#include "formats/svg/SvgTestSupport.h"
#include "formats/svg/SvgTextGlyphSource.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/imagekit/TestPictures.h"

namespace {

using namespace qc::svg;
using qc::svg::test::Pixels;
using qc::svg::test::Render;

std::string Svg(const std::string& body, int w = 120, int h = 40) {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
           "width='" +
           std::to_string(w) + "' height='" + std::to_string(h) + "'>" + body + "</svg>";
}

struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;
    long sum = 0;
    bool Any() const { return sum > 0; }
};

// Finds the box around all pixels with alpha above 0, edges included, and adds up their alpha.
// Without ink the edges stay at -1. Rows are visited from the top, so the first one with ink is
// the top and the latest one the bottom.
Ink InkOf(const Pixels& p) {
    Ink ink;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int a = p.Alpha(x, y);
            if (a == 0)
                continue;
            ink.sum += a;
            if (ink.left < 0 || x < ink.left)
                ink.left = x;
            ink.right = std::max(ink.right, x);
            if (ink.top < 0)
                ink.top = y;
            ink.bottom = y;
        }
    return ink;
}

// The encoder for the test data pads with '=': the single byte 0x41 becomes 0x410000, whose upper
// two groups are both 16, giving "QQ==".
std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= std::uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= bytes[i + 2];
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += i + 1 < bytes.size() ? kAlphabet[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

class SvgTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        FcConfig* config = qc::svg::test::LiberationFontConfig(
            std::filesystem::path(home ? home : "/tmp") / "svg-fonts");
        ASSERT_NE(config, nullptr);
        // The program's own source, over the scene text layer, on the pinned font set.
        ASSERT_TRUE(FcConfigSetCurrent(config));
        // The current configuration holds a reference of its own, so only the local one is given
        // up here.
        FcConfigDestroy(config);
        SetSvgGlyphSource(CreateTextLayerGlyphSource());
    }
    // Clears the global source so that later tests do not draw with it by accident.
    void TearDown() override { SetSvgGlyphSource(nullptr); }
};

TEST_F(SvgTextTest, RunsAnchorsAndFallback) {
    // A run without x and y continues where the text before it ended.
    const Pixels runs = Render(Svg("<text x='10' y='30' font-size='20'>Hi<tspan>there</tspan>"
                                   "</text>"));
    const Pixels whole = Render(Svg("<text x='10' y='30' font-size='20'>Hithere</text>"));
    ASSERT_TRUE(InkOf(whole).Any());
    // Comparing whole pictures also proves that the fraction of the pen position survives the
    // change of run; rounding it between runs could shift the later glyphs by a pixel.
    EXPECT_EQ(runs.bgra, whole.bgra);
    // Characters after a run continue too.
    const Pixels after = Render(Svg("<text x='10' y='30' font-size='20'>Hi<tspan>th</tspan>ere"
                                    "</text>"));
    EXPECT_EQ(after.bgra, whole.bgra);

    // text-anchor end: the ink ends at x 100.
    const Ink end = InkOf(Render(Svg("<text x='100' y='30' font-size='20' "
                                     "text-anchor='end'>HH</text>")));
    EXPECT_LE(end.right, 100);
    EXPECT_GE(end.right, 99);
    const Ink middle = InkOf(Render(Svg("<text x='60' y='30' font-size='20' "
                                        "text-anchor='middle'>HH</text>")));
    EXPECT_NEAR((middle.left + middle.right) / 2.0, 60, 1.5);

    // Text in the default family sits on its baseline.
    const Ink base = InkOf(Render(Svg("<text x='10' y='30' font-size='20'>H</text>")));
    // The baseline at y 30 is the lower edge of pixel row 29, so a letter standing on it has its
    // last ink there.
    EXPECT_EQ(base.bottom, 29);
    EXPECT_NEAR(base.top, 30 - 13, 1); // cap height of Liberation Serif at 20 px

    // CDATA directly before the end tag draws; with white space between nothing visible.
    EXPECT_TRUE(
        InkOf(Render(Svg("<text x='10' y='30' font-size='20'><![CDATA[Hello]]></text>"))).Any());
    EXPECT_FALSE(
        InkOf(Render(Svg("<text x='10' y='30' font-size='20'><![CDATA[Hello]]>\n </text>"))).Any());
    // The fill colour paints the glyphs; fill none draws nothing visible.
    const Pixels red = Render(Svg("<text x='10' y='30' font-size='20' fill='red'>H</text>"));
    int opaque = 0;
    for (int y = 0; y < red.height; ++y)
        for (int x = 0; x < red.width; ++x)
            if (red.Alpha(x, y) == 255) {
                // Only fully covered pixels are compared, because those at the edges hold a colour
                // scaled by their coverage.
                EXPECT_EQ(red.Bgra(x, y), 0xFFFF0000u);
                ++opaque;
            }
    EXPECT_GT(opaque, 10);
    EXPECT_FALSE(
        InkOf(Render(Svg("<text x='10' y='30' font-size='20' fill='none'>H</text>"))).Any());
}

TEST_F(SvgTextTest, ClipPathOfTextMasksByGlyphs) {
    // The rectangle covers the whole picture, so its alpha after clipping is the mask itself and
    // has to equal that of the glyphs drawn directly.
    const Pixels glyphs = Render(Svg("<text x='10' y='30' font-size='30'>W</text>"));
    const Pixels masked = Render(Svg("<defs><clipPath id='c'><text x='10' y='30' "
                                     "font-size='30'>W</text></clipPath></defs>"
                                     "<rect width='120' height='40' fill='blue' "
                                     "clip-path='url(#c)'/>"));
    ASSERT_TRUE(InkOf(glyphs).Any());
    for (int y = 0; y < glyphs.height; ++y)
        for (int x = 0; x < glyphs.width; ++x)
            ASSERT_EQ(masked.Alpha(x, y), glyphs.Alpha(x, y)) << x << "," << y;
}

TEST_F(SvgTextTest, CharactersDecodeAsUtf8) {
    std::u32string text;
    // The ten bytes are one character each of one, two, three and four bytes.
    AppendSvgUtf8(text, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", 10);
    EXPECT_EQ(text, U"a\u00e9\u20ac\U0001F600");
    text.clear();
    // FF is never valid, C3 lacks its second byte and E2 82 its third, which gives one U+FFFD
    // each; C0 and AF count singly. The letters between them must survive. The literal is split so
    // that "b" and "c" are not read as further hex digits.
    AppendSvgUtf8(text,
                  "\xff"
                  "b\xc3"
                  "c\xe2\x82"
                  "\xc0\xaf",
                  8);
    EXPECT_EQ(text, U"\uFFFDb\uFFFDc\uFFFD\uFFFD\uFFFD");
    // A non-ASCII title draws its own letters, not garbage: é has ink like e with an accent.
    const Ink accented = InkOf(Render(Svg("<text x='10' y='30' font-size='20'>\xc3\xa9</text>")));
    const Ink plain = InkOf(Render(Svg("<text x='10' y='30' font-size='20'>e</text>")));
    EXPECT_EQ(accented.bottom, plain.bottom);
    EXPECT_LT(accented.top, plain.top);
}

TEST(SvgText, WithoutGlyphSourceTextDrawsNothing) {
    SetSvgGlyphSource(nullptr);
    EXPECT_FALSE(InkOf(Render(Svg("<text x='10' y='30' font-size='20'>Hi</text>"))).Any());
}

TEST(SvgText, Base64) {
    // The cases cover a full group, padding, a last group without padding, a stop at a line break
    // or space, and a lone character that is too short for a byte. "QU JD" stops after two
    // characters, which still give one byte.
    struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        // clang-format off
        {"QUJD",          "ABC"},
        {"QUJDRA==",      "ABCD"},
        {"QUJDREU",       "ABCDE"},
        {"QUJD\nREVG",    "ABC"},  // stops at the first line break
        {"QU JD",         "A"},
        {"Q",             ""},
        // clang-format on
    };
    for (const auto& c : cases) {
        std::uint8_t out[16] = {};
        const std::size_t n = DecodeBase64(out, c.text, std::strlen(c.text));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.bytes) << c.text;
    }
}

TEST(SvgText, EmbeddedPictures) {
    // 64 × 64: left half red, right half blue, fully opaque.
    std::vector<std::uint8_t> bgra(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = &bgra[std::size_t(y * 64 + x) * 4];
            p[0] = x < 32 ? 0 : 255;
            p[2] = x < 32 ? 255 : 0;
            p[3] = 255;
        }
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(imgkit::EncodePng(bgra.data(), 64, 64, 64 * 4, png));
    const std::string b64 = Base64(png);
    const Pixels half = Render(Svg("<image x='0' y='0' width='32' height='32' "
                                   "xlink:href='data:image/png;base64," +
                                       b64 + "'/>",
                                   64, 64));
    const Ink ink = InkOf(half);
    // At scale 0.5, column 31 maps to 62.5 in the picture and column 32 to 64.5, past its 64
    // columns, so the ink ends at 31.
    EXPECT_EQ(ink.right, 31);
    EXPECT_EQ(ink.bottom, 31);
    // Columns 4 and 28 map to 8.5 and 56.5, well inside the red and the blue half, so mixing
    // neighbours does not alter the colours.
    EXPECT_EQ(half.Bgra(4, 4), 0xFFFF0000u);
    EXPECT_EQ(half.Bgra(28, 4), 0xFF0000FFu);
    // The transform places the scaled picture (the translation is not scaled with it).
    const Ink moved = InkOf(Render(Svg("<image width='32' height='32' transform='translate(8 4)' "
                                       "xlink:href='data:image/png;base64," +
                                           b64 + "'/>",
                                       64, 64)));
    EXPECT_EQ(moved.left, 8);
    EXPECT_EQ(moved.top, 4);

    // Broken over lines: decoding stops at the first break, the PNG is cut and draws nothing.
    std::string broken = b64;
    broken.insert(40, "\n");
    EXPECT_FALSE(InkOf(Render(Svg("<image width='32' height='32' "
                                  "xlink:href='data:image/png;base64," +
                                      broken + "'/>",
                                  64, 64)))
                     .Any());
    // Other types are ignored.
    SvgDocument jpeg;
    // The payload is the same valid PNG, so only the media type in the prefix can cause the
    // refusal. The parse itself still succeeds.
    ASSERT_EQ(qc::svg::test::ParseText(Svg("<image width='32' height='32' "
                                           "xlink:href='data:image/jpeg;base64," +
                                           b64 + "'/>"),
                                       jpeg),
              kSvgParseDone);
    EXPECT_TRUE(jpeg.image->images.empty());
    EXPECT_TRUE(jpeg.image->shapes.empty());

    // A PNG whose header claims 100000 × 100000 is refused before anything is allocated.
    std::vector<std::uint8_t> huge = png;
    // PNG stores its numbers with the highest byte first.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            huge[at + i] = std::uint8_t(v >> (24 - 8 * i));
    };
    // The signature takes 8 bytes and the chunk's length and type 4 each, so the width is at 16
    // and the height at 20. The header's 13 data bytes end at 29, where the checksum over type and
    // data, 17 bytes from 12, is renewed; a wrong one could get the file refused for another
    // reason than its size.
    put32(16, 100000);
    put32(20, 100000);
    put32(29, imgkit::testpictures::PngChunkCrc(&huge[12], 17)); // the header still reads
    SvgDocument claimed;
    ASSERT_EQ(qc::svg::test::ParseText(Svg("<image width='32' height='32' "
                                           "xlink:href='data:image/png;base64," +
                                           Base64(huge) + "'/>"),
                                       claimed),
              kSvgParseDone);
    EXPECT_TRUE(claimed.image->images.empty());
}

} // namespace
