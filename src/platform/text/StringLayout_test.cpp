// Plain strings laid out in a box: alignment, wrapping, trimming with an ellipsis, the hotkey
// prefix, right-to-left text, the line limit, decorations and the two ways of compositing.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/text/StringLayout.h"
#include "platform/text/TextTestFonts.h"

namespace text {
namespace {

// Lays out short strings with StringLayout, then checks either the lines, glyphs and bars it
// reports or the pixels DrawStringAgg puts into a Picture held in memory. Font builds the request,
// a negative height such as -20 being used throughout, and Picture::Ink reduces the drawn pixels
// to a bounding box that can be compared with the layout box. The fixture skips a test when
// DejaVuSans.ttf is not found, because the expected widths and line counts depend on that face.
// Layout has to run before drawing or reading results, and a later Layout call on the same object
// replaces the earlier results.
LOGFONTW Font(LONG height, const char* face = "DejaVu Sans") {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = 400;
    SetWideField(lf.lfFaceName, face);
    return lf;
}

// A canvas of four bytes a pixel in the order blue, green, red, alpha, with no padding between
// rows. The fill is written as 0xAARRGGBB, so 0xFF0000FF becomes opaque blue, stored as FF 00 00
// FF.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> pixels;
    Picture(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(size_t(w * h) * 4) {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = std::uint8_t(fill), pixels[i + 1] = std::uint8_t(fill >> 8);
            pixels[i + 2] = std::uint8_t(fill >> 16), pixels[i + 3] = std::uint8_t(fill >> 24);
        }
    }
    // The target points into this picture's own pixels, so the picture must stay alive and its
    // vector unresized while the target is in use.
    BgraTarget Target() { return {pixels.data(), width, height, std::ptrdiff_t(width) * 4}; }
    const std::uint8_t* At(int x, int y) const { return &pixels[size_t(y * width + x) * 4]; }
    // The box of pixels whose alpha differs from the fill's: left, top, right, bottom (exclusive).
    std::array<int, 4> Ink(std::uint8_t fillAlpha = 0) const {
        // The box starts inside out, so the first differing pixel sets all four sides. If no pixel
        // differs it stays {width, height, 0, 0}, and a left side equal to the width therefore
        // means "no ink".
        std::array<int, 4> box{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y)[3] != fillAlpha)
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                           std::max(box[3], y + 1)};
        return box;
    }
};

class StringLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so the tests need no font
        // check of their own.
        if (test::TestFont("DejaVuSans.ttf").empty())
            GTEST_SKIP() << "test font not installed";
    }
};

TEST_F(StringLayoutTest, AlignmentPlacesTheLineInTheBox) {
    struct Case {
        int alignment, lineAlignment;
        unsigned flags;
        // A true flag switches on one position check below; a false flag checks nothing, so it
        // does not assert that the ink is elsewhere.
        bool inkLeft, inkCentred, inkRight, top, middle, bottom;
    };
    // clang-format off
    const Case cases[] = {
        {kStringNear,   kStringNear,   0,                  true,  false, false, true,  false, false},
        {kStringCenter, kStringCenter, 0,                  false, true,  false, false, true,  false},
        {kStringFar,    kStringFar,    0,                  false, false, true,  false, false, true},
        {3,             7,             0,                  true,  false, false, true,  false, false}, // out of range: near
        {kStringNear,   kStringNear,   kFormatRightToLeft, false, false, true,  true,  false, false}, // near is right
        {kStringFar,    kStringNear,   kFormatRightToLeft, true,  false, false, true,  false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        StringLayout layout;
        StringFormat format;
        format.alignment = c.alignment;
        format.lineAlignment = c.lineAlignment;
        format.flags = c.flags;
        // The box covers x 10 to 310 and y 10 to 210, which puts its centre at (160, 110). The 320
        // by 220 picture leaves a margin of 10 pixels on each side, so ink that strays outside the
        // box can still be measured.
        ASSERT_TRUE(layout.Layout(Font(-20), "Hello", {10, 10, 300, 200}, format));
        Picture picture(320, 220);
        ASSERT_TRUE(DrawStringAgg(picture.Target(), layout, 0xFF000000, true,
                                  StringCompositing::SourceCopy));
        const auto ink = picture.Ink();
        // Right and bottom are exclusive, so the mean of the two sides is the true middle: ink in
        // columns 10 to 19 gives (10 + 20) / 2 = 15.
        const double centreX = (ink[0] + ink[2]) / 2.0, centreY = (ink[1] + ink[3]) / 2.0;
        const std::string what =
            std::to_string(c.alignment) + "/" + std::to_string(c.lineAlignment);
        if (c.inkLeft) {
            // The box begins at 10; the 3 pixels of slack allow for the blank space a glyph has
            // beside its outline. The right side gets 4 pixels, from 310 down to 306.
            EXPECT_LE(ink[0], 13) << what;
        }
        if (c.inkRight) {
            EXPECT_GE(ink[2], 306) << what;
        }
        if (c.inkCentred) {
            EXPECT_NEAR(centreX, 160, 2) << what;
        }
        if (c.top) {
            EXPECT_LT(ink[1], 20) << what;
        }
        if (c.middle) {
            EXPECT_NEAR(centreY, 110, 4) << what;
        }
        if (c.bottom) {
            EXPECT_GT(ink[3], 200) << what;
        }
    }
}

TEST_F(StringLayoutTest, WrapsAtWordsAndKeepsExplicitBreaks) {
    StringLayout layout;
    // The box has height 0, yet the checks below expect the whole text back, so a zero height must
    // not cut any lines.
    ASSERT_TRUE(
        layout.Layout(Font(-20), "one two three four five six seven\r\nend", {0, 0, 120, 0}, {}));
    ASSERT_GE(layout.Lines().size(), 4u);
    std::string joined;
    for (const LaidLine& line : layout.Lines()) {
        EXPECT_LE(line.width, 120.0) << line.text;
        // Breaks fall after the spaces between words, never inside a word.
        if (&line != &layout.Lines().back() && line.text != "seven") {
            // "seven" is exempt because a line break follows it instead of a space. A line such as
            // "six seven" would fail here, so the wording and the width of 120 rely on "seven"
            // getting a line to itself.
            EXPECT_EQ(line.text.back(), ' ') << line.text;
        }
        joined += line.text;
    }
    // Joining the lines gives back the text without its \r\n, which shows that wrapping neither
    // drops nor repeats a space.
    EXPECT_EQ(joined, "one two three four five six sevenend");
    EXPECT_EQ(layout.Lines().back().text, "end");
    // No wrap: one line per paragraph, wider than the box.
    StringFormat noWrap;
    noWrap.flags = kFormatNoWrap;
    ASSERT_TRUE(layout.Layout(Font(-20), "one two three four five\nend", {0, 0, 120, 0}, noWrap));
    ASSERT_EQ(layout.Lines().size(), 2u);
    EXPECT_GT(layout.Lines()[0].width, 120.0);
}

TEST_F(StringLayoutTest, TrimmingEndsTheLastVisibleLineWithAnEllipsis) {
    struct Case {
        int trimming;
        unsigned flags;
        bool ellipsis;
    };
    const Case cases[] = {
        {kTrimEllipsisCharacter, kFormatNoWrap, true}, {kTrimEllipsisWord, kFormatNoWrap, true},
        {kTrimEllipsisPath, kFormatNoWrap, true},      {kTrimEllipsisCharacter, 0, true},
        {kTrimCharacter, kFormatNoWrap, false},        {kTrimNone, kFormatNoWrap, false}};
    for (const Case& c : cases) {
        StringLayout layout;
        StringFormat format;
        format.trimming = c.trimming;
        format.flags = c.flags;
        // A box 24 high has room for one line of this font, so the case that allows wrapping must
        // also mark its cut with an ellipsis, not just the cases that overflow sideways.
        ASSERT_TRUE(layout.Layout(Font(-20), "A line far too long for the little box to hold",
                                  {0, 0, 150, 24}, format));
        ASSERT_FALSE(layout.Lines().empty());
        const std::string& shown = layout.Lines().back().text;
        // The ellipsis is searched for anywhere in the line, since path trimming puts it before
        // the kept ending "hold" and not at the very end.
        const bool ends = shown.find("\u2026") != std::string::npos;
        EXPECT_EQ(ends, c.ellipsis) << c.trimming << " " << shown;
        if (c.ellipsis) {
            // The width is that of the trimmed line with its ellipsis, so room for the ellipsis
            // must come out of the 150.
            EXPECT_LE(layout.Lines().back().width, 150.0);
        }
        if (c.trimming == kTrimEllipsisPath) {
            EXPECT_EQ(shown.substr(shown.size() - 4), "hold") << "the path keeps its end";
        }
    }
}

TEST_F(StringLayoutTest, HotkeyPrefixIsShownHiddenOrKept) {
    // A single & marks the character after it and disappears, while && stands for one literal &.
    // With kHotkeyNone both stay as typed.
    const std::pair<int, const char*> cases[] = {
        {kHotkeyNone, "&Save && exit"}, {kHotkeyShow, "Save & exit"}, {kHotkeyHide, "Save & exit"}};
    for (const auto& [mode, shown] : cases) {
        StringLayout layout;
        StringFormat format;
        format.hotkeyPrefix = mode;
        ASSERT_TRUE(layout.Layout(Font(-20), "&Save && exit", {0, 0, 0, 0}, format));
        EXPECT_EQ(layout.Text(), shown);
        // The font asks for no underline or strike-out, so the one bar expected in show mode can
        // come only from the marked S.
        EXPECT_EQ(layout.Bars().size(), mode == kHotkeyShow ? 1u : 0u) << mode;
    }
}

TEST_F(StringLayoutTest, LineLimitDropsPartlyVisibleLines) {
    StringFormat format;
    StringLayout layout;
    ASSERT_TRUE(layout.Layout(Font(-20), "a\nb\nc\nd", {0, 0, 100, 50}, format));
    // Without the flag all four lines are kept, although they need more than the 50 pixels of the
    // box.
    EXPECT_EQ(layout.Lines().size(), 4u);
    format.flags = kFormatLineLimit;
    ASSERT_TRUE(layout.Layout(Font(-20), "a\nb\nc\nd", {0, 0, 100, 50}, format));
    // Two whole lines fit in 50 pixels and a third does not, so a line of this font is at most 25
    // and more than 16.6 pixels high.
    EXPECT_EQ(layout.Lines().size(), 2u);
    for (const LaidGlyph& glyph : layout.Glyphs())
        EXPECT_LT(glyph.y, 50);
}

TEST_F(StringLayoutTest, DrawingKeepsColourAtLowCoverageAndClipsToTheBox) {
    StringLayout layout;
    // At size 40 the text is larger than the 60 by 30 box in both directions, so clipping has
    // something to cut on the right and at the bottom.
    ASSERT_TRUE(layout.Layout(Font(-40), "Wide text", {0, 0, 60, 30}, {}));
    // Source copy onto transparent white: every touched pixel has the text's colour exactly.
    Picture copy(200, 60, 0x00FFFFFF);
    ASSERT_TRUE(
        DrawStringAgg(copy.Target(), layout, 0xFF204080, true, StringCompositing::SourceCopy));
    int partial = 0;
    for (int y = 0; y < copy.height; ++y)
        for (int x = 0; x < copy.width; ++x) {
            const std::uint8_t* p = copy.At(x, y);
            if (p[3] == 0)
                continue;
            EXPECT_TRUE(x < 60 && y < 30) << x << "," << y; // clipped to the box
            // The bytes are blue 80, green 40 and red 20, which join to 0x204080. A blend with the
            // white fill, or colour multiplied by alpha, would change them at the glyph edges.
            EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16, 0x204080);
            partial += p[3] < 255;
        }
    // Without a fair number of partly covered pixels the colour check above would have tested
    // solid ones alone and proved little.
    EXPECT_GT(partial, 10);
    // One bit per pixel: alpha is 0 or 255 only.
    Picture mono(200, 60);
    ASSERT_TRUE(
        DrawStringAgg(mono.Target(), layout, 0xFF000000, false, StringCompositing::SourceCopy));
    for (size_t i = 3; i < mono.pixels.size(); i += 4)
        ASSERT_TRUE(mono.pixels[i] == 0 || mono.pixels[i] == 255);
    // Over an opaque background the result stays opaque; no clip with the flag.
    StringFormat noClip;
    // Wrapping is off as well, so that the text runs on to the right past x = 60 instead of
    // continuing on a new line.
    noClip.flags = kFormatNoClip | kFormatNoWrap;
    ASSERT_TRUE(layout.Layout(Font(-40), "Wide text", {0, 0, 60, 30}, noClip));
    Picture over(200, 60, 0xFF0000FF);
    ASSERT_TRUE(
        DrawStringAgg(over.Target(), layout, 0xFFFFFFFF, true, StringCompositing::SourceOver));
    // Ink looks for alpha other than 255 and finds none, so its left side keeps the starting
    // value, the width of 200.
    EXPECT_EQ(over.Ink(255)[0], 200); // nothing became translucent
    int white = 0;
    // The count starts at x = 60, where clipping would have ended the text. The blue fill has
    // green 0, so a green of 255 must come from the white text.
    for (int y = 0; y < 60; ++y)
        for (int x = 60; x < 200; ++x)
            white += over.At(x, y)[1] == 255;
    EXPECT_GT(white, 0);
}

TEST_F(StringLayoutTest, UnderlineAndStrikeOutBarsSpanEachLine) {
    LOGFONTW lf = Font(-20);
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    StringLayout layout;
    ASSERT_TRUE(layout.Layout(lf, "ab\ncdef", {0, 0, 0, 0}, {}));
    ASSERT_EQ(layout.Bars().size(), 4u);
    EXPECT_GT(layout.Bars()[0].y, layout.Bars()[1].y); // the underline is below the strike-out
    EXPECT_NEAR(layout.Bars()[2].width, layout.Lines()[1].width, 1e-9);
    agg::path_storage path;
    AppendStringPath(layout, path);
    // This is a loose lower bound, as the exact number of vertices depends on the outlines in the
    // font.
    EXPECT_GT(path.total_vertices(), 40u);
}

// Only what the box can show is laid out: one wrapped word of 100,000 characters took 42 s and
// 100,000 lines of one subtitle item passed 2 GB. What is shown equals the whole text's layout.
TEST_F(StringLayoutTest, LaysOutOnlyWhatTheBoxCanShow) {
    const std::string word(100000, 'w');
    StringLayout layout;
    // The box is narrower than one w, so each line takes a single character. At no more than 25
    // pixels a line, a height of 16384 holds at least 655 lines, well above the 100 asked for
    // below.
    ASSERT_TRUE(layout.Layout(Font(-20), word, {0, 0, 10, 16384}, {}));
    EXPECT_LT(layout.Text().size(), 8192u);
    EXPECT_GT(layout.Lines().size(), 100u) << "a character a line";

    std::string lines;
    for (int i = 0; i < 100000; ++i)
        lines += "line " + std::to_string(i) + "\n";
    const StringBox box{0, 0, 300, 200};
    ASSERT_TRUE(layout.Layout(Font(-20), lines, box, {}));
    EXPECT_LT(layout.Text().size(), 4096u);
    StringLayout first;
    // The first 400 bytes hold 51 complete lines: 10 of 7 bytes, then 41 of 8. A 200 pixel box
    // shows about a dozen at most, so this short text serves as the reference for the visible
    // part.
    ASSERT_TRUE(first.Layout(Font(-20), lines.substr(0, 400), box, {}));
    std::size_t shown = 0;
    // Counts the lines that start inside the box. Lines below it may be laid out too and are left
    // out of the comparison.
    while (shown < first.Lines().size() && first.Lines()[shown].top < box.height)
        ++shown;
    ASSERT_GT(shown, 5u);
    ASSERT_GE(layout.Lines().size(), shown);
    for (std::size_t i = 0; i < shown; ++i) {
        EXPECT_EQ(layout.Lines()[i].text, first.Lines()[i].text) << i;
        // Baselines are compared for exact equality, so cutting the text must not alter the
        // position arithmetic of the lines that remain.
        EXPECT_EQ(layout.Lines()[i].baseline, first.Lines()[i].baseline) << i;
    }
    // Aligned to the bottom, the box would show the last lines: the text is cut only by the work
    // its layout takes.
    StringFormat bottom;
    bottom.lineAlignment = kStringFar;
    ASSERT_TRUE(layout.Layout(Font(-20), lines, box, bottom));
    // The full text is 1,088,890 bytes. The result must lie between 16384 and that, so far more is
    // kept than for a top-aligned box, but not everything.
    EXPECT_GT(layout.Text().size(), 16384u);
    EXPECT_LT(layout.Text().size(), lines.size());
}

TEST_F(StringLayoutTest, EmptyTextAndMissingFace) {
    StringLayout layout;
    ASSERT_TRUE(layout.Layout(Font(-20), "", {0, 0, 100, 100}, {}));
    EXPECT_TRUE(layout.Glyphs().empty());
    Picture picture(10, 10);
    EXPECT_TRUE(
        DrawStringAgg(picture.Target(), layout, 0xFF000000, true, StringCompositing::SourceOver));
    // A default target has nothing to draw on and is reported as a failure, whereas an empty
    // layout on a real picture counts as success.
    EXPECT_FALSE(DrawStringAgg({}, layout, 0xFF000000, true, StringCompositing::SourceOver));
    // A face that is not installed falls back as fontconfig substitutes it.
    ASSERT_TRUE(layout.Layout(Font(-20, "Tahoma"), "x", {0, 0, 100, 100}, {}));
    // The substitute's name is not compared, because it depends on the fontconfig setup of the
    // machine.
    EXPECT_FALSE(layout.Family().empty());
    EXPECT_EQ(layout.Glyphs().size(), 1u);
}

} // namespace
} // namespace text
