// Editing geometry on laid-out texts in a 24-pixel monospaced font: the boundary under a point,
// caret moves by characters and words with the soft-wrap affinity, line ends, surrogate pairs
// and the overflow bars.

#include <gtest/gtest.h>

#include "objects/richtext/EditContainer.h"
#include "objects/richtext/RichTextTestSupport.h"

namespace richtext {
namespace {

using test::FakeKeyboard;
using test::KeyboardScope;
using test::Mono40;
using test::SetUpText;

// The flow code is the line mode times 100 plus the overflow mode: 2 is line mode 0 with overflow
// mode 2, and 102 is line mode 1 with the same overflow mode.
typeParagraph Para(int flowCode = 2, int alignment = 1) {
    typeParagraph p;
    p.alignment = std::uint8_t(alignment);
    p.flowCode = flowCode;
    return p;
}

// Runs the layout at once, because the caret methods read positions and line numbers from the
// records.
void LaidOut(CEditContainer& engine, std::u16string_view text, int width = 400,
             typeParagraph p = Para()) {
    SetUpText(engine, text, Mono40(), p, width, 400);
    engine.RecalcLayout(LayoutRequest{});
}

int Selected(const CEditContainer& engine) {
    int n = 0;
    for (int i = 0; i < engine.GetLength(); ++i)
        n += engine.CharAt(i).selected != 0;
    return n;
}

TEST(RichTextCaret, CharIndexAtPoint) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    // Lines: "ab\r" at baseline 40, "cd" at 80; every cell 24 wide.
    LaidOut(engine, u"ab\rcd");
    // The cell of b spans 24 to 48, so x 30 is nearer to boundary 1 and 44 to boundary 2. At x 300
    // the first line answers 2, before its break, and the second 5, the text end.
    struct Case {
        const char* name;
        int x, y, bias, expect;
    } cases[] = {
        {"left half of b, button down", 30, 20, -1, 1},
        {"right half of b", 44, 20, -1, 2},
        {"right of a line ending in a break", 300, 20, -1, 2},
        {"left of the second line", 2, 60, -1, 3},
        {"right of the last line", 300, 60, -1, 5},
        {"below the last line", 10, 300, -1, 5},
        {"left of the first character", 0, 20, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine.CharIndexAtPoint(c.x, c.y, c.bias, true), c.expect);
    }
    CEditContainer empty;
    LaidOut(empty, u"");
    EXPECT_EQ(empty.CharIndexAtPoint(10, 10, -1, true), 0);
}

TEST(RichTextCaret, ShiftMovesToggleTheSelection) {
    QC_REQUIRE_LIBERATION();
    FakeKeyboard keyboard;
    KeyboardScope scope(keyboard);
    CEditContainer engine;
    LaidOut(engine, u"abcdef");
    keyboard.Hold(kVkShift, true);
    // Selects characters 0 to 2. The move back then toggles character 2 off again, which leaves
    // two.
    for (int i = 0; i < 3; ++i)
        engine.MoveCaret(1, -1, true);
    engine.MoveCaret(-1, -1, true);
    EXPECT_EQ(engine.m_caretIndex, 2);
    EXPECT_EQ(Selected(engine), 2);
    EXPECT_TRUE(engine.CharAt(0).selected && engine.CharAt(1).selected);
    keyboard.Hold(kVkShift, false);
    // With Shift released a plain move clears the whole selection.
    engine.MoveCaret(1, -1, true);
    EXPECT_EQ(Selected(engine), 0);
    // A target beyond the text is clamped to its length.
    engine.MoveCaret(0, 99, false);
    EXPECT_EQ(engine.m_caretIndex, 6);
}

TEST(RichTextCaret, PlaceholdersAndSurrogatePairsAreStepsOfOne) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    // Lam and alef shape into one ligature whose second unit shows U+FFFD.
    LaidOut(engine, u"\u0644\u0627b");
    // The moves below prove nothing unless the second unit really is a placeholder, so the test
    // ends here otherwise.
    ASSERT_EQ(engine.DisplayCharAt(1), 0xFFFD);
    engine.MoveCaret(0, 0, false);
    engine.MoveCaret(1, -1, false);
    EXPECT_EQ(engine.m_caretIndex, 2);

    CEditContainer pair;
    LaidOut(pair, u"a\U0001F600b");
    // The pair takes units 1 and 2. A right move from 1 would stop at 2 and goes on to 3; the left
    // move from 3 goes on to 1.
    pair.MoveCaret(0, 1, false);
    pair.MoveCaret(1, -1, false);
    EXPECT_EQ(pair.m_caretIndex, 3);
    pair.MoveCaret(-1, -1, false);
    EXPECT_EQ(pair.m_caretIndex, 1);
    pair.MoveCaret(0, 2, false);
    EXPECT_EQ(pair.m_caretIndex, 3) << "a target inside a pair moves past it";
    // Sweeps across the text with bias 0, so each branch's result has to pass the pair correction.
    for (int x = 0; x < 120; x += 3)
        EXPECT_FALSE(pair.SplitsPair(pair.CharIndexAtPoint(x, 20, 0, true))) << x;
}

TEST(RichTextCaret, WordsAndLineEnds) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    // Indices: "one" 0 to 2, blanks 3 and 4, "two" 5 to 7, the break 8, "x" 9, length 10.
    LaidOut(engine, u"one  two\rx");
    EXPECT_EQ(engine.NextWordStart(1), 5) << "over two blanks to the next word";
    EXPECT_EQ(engine.NextWordStart(5), 8) << "stops on the break";
    EXPECT_EQ(engine.NextWordStart(8), 9);
    EXPECT_EQ(engine.NextWordStart(10), -1);
    EXPECT_EQ(engine.PrevWordStart(6), 5);
    EXPECT_EQ(engine.PrevWordStart(4), 0);
    EXPECT_EQ(engine.PrevWordStart(0), -1);
    EXPECT_EQ(engine.FindWordEnd(5), 8);
    // FindWordStart answers with the blank before the word, one less than the 5 that PrevWordStart
    // gives for "two".
    EXPECT_EQ(engine.FindWordStart(7), 4);
    engine.m_caretIndex = 2;
    EXPECT_EQ(engine.LineEndIndex(-1), 8) << "before the closing break";
    // Caret 9 follows the break and so belongs to the second line, whose end is the text end.
    engine.m_caretIndex = 9;
    EXPECT_EQ(engine.LineEndIndex(-1), 10);
    // Overwrite mode steps back from 8 to 7, onto the last character before the break.
    engine.m_overwrite = 1;
    engine.m_caretIndex = 2;
    EXPECT_EQ(engine.LineEndIndex(-1), 7);

    CEditContainer solid;
    LaidOut(solid, u"abc");
    // Without a blank or break in the text both searches give -1, which ApplyToggle reads as the
    // text's ends.
    EXPECT_EQ(solid.FindWordEnd(0), -1);
    EXPECT_EQ(solid.FindWordStart(2), -1);

    EXPECT_TRUE(engine.BreakLeavesLine(8, 1, 1));
    EXPECT_FALSE(engine.BreakLeavesLine(2, 1, 1));
    EXPECT_TRUE(engine.BreakLeavesLine(9, 1, 0)) << "a step past the text";
}

TEST(RichTextCaret, SoftWrapAffinity) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    // 130 px hold five cells: "abcd " wraps before "efg" in a line-mode paragraph.
    LaidOut(engine, u"abcd efg", 130, Para(102));
    // Makes sure the wrap falls between 4 and 5 before the affinity is tested.
    ASSERT_GT(engine.CharAt(5).line, engine.CharAt(4).line);
    engine.MoveCaret(0, 5, false);
    engine.m_caretAtLineEnd = 0;
    // The first move changes only the affinity and the second one the index.
    engine.MoveCaret(1, -1, false);
    EXPECT_EQ(engine.m_caretIndex, 5);
    EXPECT_EQ(engine.m_caretAtLineEnd, 2);
    engine.MoveCaret(1, -1, false);
    EXPECT_EQ(engine.m_caretIndex, 6);
    EXPECT_EQ(engine.m_caretAtLineEnd, 0);
}

TEST(RichTextCaret, OverflowBars) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    LaidOut(engine, u"abcdefghijklmnop\rb\rc\rd\re", 400);
    engine.SetRect(100, 100, 200, 150);
    // Both rectangles are set by hand after the layout, so the expected codes depend on these
    // numbers and not on the text.
    engine.m_rcEdit = RECT{0, 0, 100, 50};
    engine.m_textExtent = RECT{0, 0, 400, 200};
    // The corner points 196,148 and 200,150 count for the bottom bar only, the latter also showing
    // that edges are inside. 192,141 lies just above that bar and hits the right one.
    struct Case {
        int x, y, expect;
    } cases[] = {{150, 120, 1}, {196, 148, 3}, {150, 146, 3}, {196, 120, 5},
                 {90, 120, 0},  {200, 150, 3}, {192, 141, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(engine.HitTestOverflowBars(POINT{c.x, c.y}, false), c.expect)
            << c.x << "," << c.y;
    // The extent now fits on both axes, so the same corner point is plain interior.
    engine.m_textExtent = RECT{0, 0, 50, 40};
    EXPECT_EQ(engine.HitTestOverflowBars(POINT{196, 148}, false), 1);
}

TEST(RichTextCaret, IndicesOutsideTheRecordsAnswerZero) {
    QC_REQUIRE_LIBERATION();
    CEditContainer engine;
    LaidOut(engine, u"abc");
    // Leaves one record fewer than characters, the state each of these methods checks for before
    // indexing.
    engine.m_chars.pop_back();
    EXPECT_EQ(engine.CharIndexAtPoint(30, 20, -1, true), 0);
    EXPECT_EQ(engine.LineEndIndex(-1), 0);
    EXPECT_EQ(engine.NextWordStart(0), -1);
    // Has no result to compare; the call must merely return without touching the missing record.
    engine.MoveCaret(1, -1, true);
}

} // namespace
} // namespace richtext
