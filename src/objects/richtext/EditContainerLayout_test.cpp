// The layout and render pass: line breaking, tabs, alignment and justification, right-to-left,
// vertical alignment, hidden overflow with its ellipsis, render-only passes, the selection while
// editing, the caret of an empty text, and inputs the layout must survive.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "objects/richtext/EditContainer.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/richtext/TextEffectHook.h"

namespace richtext {
namespace {

using test::InkBox;
using test::Mono40;
using test::PixelAt;
using test::SetUpText;

typeParagraph Paragraph(int alignment, int flowCode = 2, int rtl = 0, int leftIndent = 0) {
    typeParagraph p;
    p.alignment = std::uint8_t(alignment);
    p.flowCode = flowCode;
    p.rightToLeft = rtl;
    p.leftIndent = leftIndent;
    return p;
}

struct LayoutCase {
    const char* name;
    std::u16string text;
    typeParagraph paragraph;
    int width;
    int verticalAlign;
    LayoutRequest request;
    // index, expected x (INT32_MIN: not checked), expected right edge x + advance (likewise),
    // expected line, expected y.
    struct Expect {
        int index, x, right, line, y;
    };
    std::vector<Expect> expect;
};

constexpr int kAny = std::numeric_limits<int>::min();

TEST(RichTextLayout, PositionsLinesAndAlignment) {
    QC_REQUIRE_LIBERATION();
    LayoutRequest noAlign;
    noAlign.noHorizontalAlign = 1;
    noAlign.noVerticalAlign = 1;
    // Liberation Mono at 40 px: every advance 24, one line 40 high (its bottom is y).
    // clang-format off
    const LayoutCase cases[] = {
        {"tab at 100 goes to 160",     u"\tb",       Paragraph(1, 2, 0, 100), 400, 20, {},
         {{0, 100, 160, 0, 40}, {1, 160, kAny, 0, 40}}},
        {"6: justified, last right",   u"aa bb cc",  Paragraph(6, 102),       130, 20, {},
         {{0, 0, kAny, 0, 40}, {1, kAny, 130, 0, 40}, {3, 10, kAny, 1, 80}, {7, kAny, 130, 1, 80}}},
        {"4: both lines justified",    u"aa bb cc",  Paragraph(4, 102),       130, 20, {},
         {{1, kAny, 130, 0, 40}, {3, 0, kAny, 1, 80}, {7, kAny, 130, 1, 80}}},
        {"4: two characters",          u"ab",        Paragraph(4),            200, 20, {},
         {{0, 0, kAny, 0, 40}, {1, kAny, 200, 0, 40}}},
        {"right-to-left 1 is right",   u"ab",        Paragraph(1, 2, 1),      200, 20, {},
         {{1, kAny, 200, 0, 40}, {0, 152, kAny, 0, 40}}},
        {"centre",                     u"ab",        Paragraph(3),            200, 20, {},
         {{0, 76, kAny, 0, 40}}},
        {"vertical 22: 100 and 40",    u"ab",        Paragraph(1),            200, 22, {},
         {{0, 0, kAny, 0, 70}, {1, 24, kAny, 0, 70}}},
        {"vertical 21",                u"ab",        Paragraph(1),            200, 21, {},
         {{0, 0, kAny, 0, 100}}},
        {"long word stays on a line",  u"abcdefghij", Paragraph(1, 102),      50,  20, {},
         {{0, 0, kAny, 0, 40}, {9, 216, kAny, 0, 40}}},
        {"word wrap at the blank",     u"ab cd",     Paragraph(1, 102),       90,  20, {},
         {{2, 48, kAny, 0, 40}, {3, 0, kAny, 1, 80}}},
        {"paragraph break",            u"ab\rcd",    Paragraph(1),            400, 20, {},
         {{3, 0, kAny, 1, 80}}},
        {"no alignment asked",         u"ab",        Paragraph(2),            200, 22, noAlign,
         {{0, 0, kAny, 0, 40}, {1, 24, kAny, 0, 40}}},
    };
    // clang-format on
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CEditContainer engine;
        SetUpText(engine, c.text, Mono40(), c.paragraph, c.width, 100);
        engine.m_verticalAlign = c.verticalAlign;
        engine.RecalcLayout(c.request);
        for (const auto& e : c.expect) {
            SCOPED_TRACE(e.index);
            const typeCharProperties& r = engine.CharAt(e.index);
            if (e.x != kAny) {
                EXPECT_EQ(r.x, e.x);
            }
            if (e.right != kAny) {
                EXPECT_EQ(r.x + r.advance, e.right);
            }
            EXPECT_EQ(r.line, e.line);
            EXPECT_EQ(r.y, e.y);
        }
    }
}

// Outside editing a single-line paragraph with overflow mode 3 ends in an ellipsis at the last
// place that fits and draws nothing after it.
TEST(RichTextLayout, HiddenOverflowEndsInAnEllipsis) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    SetUpText(engine, u"abcdefghij", Mono40(), Paragraph(1, 3), 100, 60);
    CBufferedImage image;
    ASSERT_TRUE(image.Create(300, 60, 32, true));
    engine.AttachRenderBuffer(image);
    engine.RecalcLayout(LayoutRequest{});
    EXPECT_EQ(engine.CharAt(2).wrapState, 0);
    EXPECT_EQ(engine.CharAt(3).wrapState, kWrapEllipsis);
    for (int i = 4; i < 10; ++i)
        EXPECT_EQ(engine.CharAt(i).wrapState, kWrapHidden) << i;
    // Three dots of 2 x 2 at x 72, 75, 78 on rows 39 and 40.
    for (int x : {72, 73, 75, 76, 78, 79})
        for (int y : {39, 40})
            EXPECT_EQ(PixelAt(image, x, y).a, 255) << x << "," << y;
    EXPECT_EQ(PixelAt(image, 74, 40).a, 0);
    EXPECT_LE(InkBox(image).right, 80);

    // While editing the same text is drawn whole.
    CEditContainer editing;
    SetUpText(editing, u"abcdefghij", Mono40(), Paragraph(1, 3), 100, 60);
    editing.m_editing = 1;
    editing.RecalcLayout(LayoutRequest{});
    for (int i = 0; i < 10; ++i)
        EXPECT_LT(editing.CharAt(i).wrapState, kWrapHidden) << i;
}

// A word-wrapped paragraph keeps its lines while it is edited (the text scrolls behind the caret
// only where it does not wrap).
TEST(RichTextLayout, WrappedParagraphWrapsWhileEdited) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    SetUpText(engine, u"ab cd", Mono40(), Paragraph(1, 102), 90, 100);
    engine.m_editing = 1;
    LayoutRequest request;
    request.updateCaret = 1;
    engine.m_caretIndex = 5;
    engine.RecalcLayout(request);
    EXPECT_EQ(engine.CharAt(3).line, 1);
    EXPECT_EQ(engine.CharAt(3).x, 0);
    EXPECT_EQ(engine.m_caretX, 48); // after "cd"
}

// The caret after a superscript stands where the next typed character goes: on the line's
// baseline once the current style is normal again, raised while it stays superscript.
TEST(RichTextLayout, CaretAfterASuperscriptFollowsTheCurrentStyle) {
    QC_REQUIRE_LIBERATION();
    auto caretY = [](bool superscriptChar, int currentScript) {
        CEditContainer engine;
        SetUpText(engine, u"xb", Mono40(), Paragraph(1), 300, 100);
        if (superscriptChar)
            engine.SetScriptAt(1, 1);
        engine.SetScript(currentScript, -1, false);
        engine.m_editing = 1;
        engine.m_caretIndex = 2;
        LayoutRequest request;
        request.updateCaret = 1;
        engine.RecalcLayout(request);
        return engine.m_caretY;
    };
    const int plain = caretY(false, 0);
    EXPECT_EQ(caretY(true, 0), plain);
    EXPECT_EQ(caretY(true, 1), plain - 20); // raised by half the 40-pixel base font
    EXPECT_EQ(caretY(false, 1), plain - 20);
}

// While editing a caret that leaves the box scrolls the text behind it.
TEST(RichTextLayout, CaretScrollsIntoView) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    SetUpText(engine, u"abcdefghij", Mono40(), Paragraph(1, 0), 100, 60);
    engine.m_editing = 1;
    engine.m_autoSize = 0;
    engine.m_scrollPending = 1;
    engine.m_caretIndex = 10;
    CBufferedImage image;
    ASSERT_TRUE(image.Create(100, 60, 32, true));
    engine.AttachRenderBuffer(image);
    LayoutRequest request;
    request.updateCaret = 1;
    engine.RecalcLayout(request);
    EXPECT_EQ(engine.m_scrollX, 240 + 2 - 100); // the caret's right edge at the box's
    EXPECT_EQ(engine.m_scrollPending, 0);
    EXPECT_EQ(engine.m_caretX, 240);
    EXPECT_GT(test::InkBox(image).right, 90); // the last characters are shown
}

// A render-only request after a colour change repaints in the new colour without moving anything.
TEST(RichTextLayout, RenderOnlyPassKeepsPositions) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    SetUpText(engine, u"ab cd\ref", Mono40(), Paragraph(3, 102), 110, 200);
    CBufferedImage image;
    ASSERT_TRUE(image.Create(110, 200, 32, true));
    engine.AttachRenderBuffer(image);
    engine.RecalcLayout(LayoutRequest{});
    const std::vector<typeCharProperties> before = engine.m_chars;
    for (auto& r : engine.m_chars)
        r.textColor = ColorBytes{255, 0, 0, 255};
    ASSERT_TRUE(image.Create(110, 200, 32, true));
    engine.AttachRenderBuffer(image);
    LayoutRequest colours;
    colours.firstPass = 2;
    engine.RecalcLayout(colours);
    int red = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 110; ++x) {
            const auto p = PixelAt(image, x, y);
            red += p.a == 255 && p.r == 255 && p.g == 0;
        }
    EXPECT_GT(red, 50);
    for (int i = 0; i < engine.GetLength(); ++i) {
        EXPECT_EQ(engine.CharAt(i).x, before[size_t(i)].x) << i;
        EXPECT_EQ(engine.CharAt(i).y, before[size_t(i)].y) << i;
        EXPECT_EQ(engine.CharAt(i).line, before[size_t(i)].line) << i;
    }
}

// While editing a selected character is white on the selection colour; otherwise it keeps its own
// colours and no selection is painted.
TEST(RichTextLayout, SelectionIsPaintedOnlyWhileEditing) {
    QC_REQUIRE_LIBERATION();
    for (const bool editing : {true, false}) {
        SCOPED_TRACE(editing);
        CEditContainer engine;
        SetUpText(engine, u"HH", Mono40(), Paragraph(1), 100, 60);
        engine.CharAt(0).selected = 1;
        engine.m_editing = editing;
        engine.m_caretVisible = 0;
        CBufferedImage image;
        ASSERT_TRUE(image.Create(100, 60, 32, true));
        engine.AttachRenderBuffer(image);
        engine.RecalcLayout(LayoutRequest{});
        int selection = 0, white = 0, black = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 24; ++x) {
                const auto p = PixelAt(image, x, y);
                selection += p.a == 255 && p.r == 0 && p.g == 162 && p.b == 232;
                white += p.a == 255 && p.r == 255 && p.g == 255 && p.b == 255;
                black += p.a == 255 && p.r == 0 && p.g == 0 && p.b == 0;
            }
        EXPECT_EQ(selection > 100, editing);
        EXPECT_EQ(white > 20, editing);
        EXPECT_EQ(black > 20, !editing);
    }
}

TEST(RichTextLayout, EmptyTextCaretAndExtent) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    SetUpText(engine, u"", Mono40(), Paragraph(1, 2, 0, 25), 200, 100);
    engine.m_editing = 1;
    LayoutRequest caret;
    caret.updateCaret = 1;
    engine.RecalcLayout(caret);
    EXPECT_EQ(engine.m_caretX, 25);
    // Right-aligned: at the right edge less the indent.
    engine.SetParagraphAt(-1, Paragraph(2, 2, 0, 25));
    engine.RecalcLayout(caret);
    EXPECT_EQ(engine.m_caretX, 200 - 25);

    CEditContainer plain; // the default 48-pixel font
    const RECT extent = plain.GetTextExtent(true);
    EXPECT_EQ(extent.left, 0);
    EXPECT_EQ(extent.top, 0);
    EXPECT_EQ(extent.right, 2);
    EXPECT_EQ(extent.bottom, 48);
}

// The text laid out and drawn with what the layout must survive.
TEST(RichTextLayout, BadInputsAreSurvived) {
    QC_REQUIRE_LIBERATION();
    for (const RECT box : {RECT{0, 0, 0, 0}, RECT{0, 0, 1, 1}}) {
        CEditContainer engine;
        SetUpText(engine, u"ab cd\ref", Mono40(), Paragraph(4, 102), 0, 0);
        engine.m_rcEdit = box;
        CBufferedImage image;
        ASSERT_TRUE(
            image.Create(std::max<LONG>(1, box.right), std::max<LONG>(1, box.bottom), 32, true));
        engine.AttachRenderBuffer(image);
        engine.m_editing = 1;
        LayoutRequest request;
        request.updateCaret = 1;
        engine.RecalcLayout(request);
        engine.m_editing = 0;
        engine.RecalcLayout(LayoutRequest{});
        EXPECT_EQ(engine.m_layoutPass, 0);
    }
    {
        // A font key missing from the map: a zero font, laid out without failing.
        CEditContainer engine;
        SetUpText(engine, u"ab", Mono40(), Paragraph(1), 100, 60);
        engine.CharAt(1).fontKey = 12345;
        engine.RecalcLayout(LayoutRequest{});
        EXPECT_GE(engine.CharAt(1).x, engine.CharAt(0).x);
    }
    {
        // Zoom 0 and NaN are refused.
        CEditContainer engine;
        engine.SetZoom(2.0);
        engine.SetZoom(0.0);
        engine.SetZoom(std::numeric_limits<double>::quiet_NaN());
        engine.SetZoom(-1.0);
        EXPECT_EQ(engine.GetZoom(), 2.0);
    }
    {
        // 100,000 characters on one line: one measuring walk, no re-measuring from the start.
        CEditContainer engine;
        SetUpText(engine, std::u16string(100000, u'x'), Mono40(), Paragraph(1, 102), 300, 60);
        engine.RecalcLayout(LayoutRequest{});
        EXPECT_EQ(engine.CharAt(99999).line, 0);
        EXPECT_EQ(engine.CharAt(99999).x, 99999 * 24);
        // Wrapped at blanks every ten characters: ten thousand lines.
        CEditContainer words;
        std::u16string text;
        for (int i = 0; i < 10000; ++i)
            text += u"abcdefghi ";
        SetUpText(words, text, Mono40(), Paragraph(1, 102), 300, 60);
        words.RecalcLayout(LayoutRequest{});
        EXPECT_EQ(words.CharAt(99999).line, 9999);
        EXPECT_EQ(words.CharAt(10).x, 0);
    }
}

} // namespace
} // namespace richtext
