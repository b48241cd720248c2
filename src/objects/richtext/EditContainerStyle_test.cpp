// The value commands on characters, the selection and the current style; strike-out and case
// toggles; render fonts derived again; the default font height of a scene.

#include <gtest/gtest.h>

#include <functional>

#include "objects/richtext/EditContainer.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/richtext/TextConversionJob.h"

namespace richtext {
namespace {

// Tests the style commands by calling them on small engines and reading back character records,
// the current style and the fonts behind their keys. Each test builds its own Styled engines with
// a 40-pixel monospaced font. The style commands run with layout off, so the checks rest on stored
// values and not on positions. The last test is different: it lays the source text out first,
// because placing converted pieces needs real character cells.
struct Styled {
    CEditContainer engine;
    explicit Styled(std::u16string_view text) {
        test::SetUpText(engine, text, test::Mono40(), typeParagraph{}, 400, 400);
    }
    // Marks the half-open range from..to, so Select(1, 3) selects characters 1 and 2. The old
    // selection is cleared first, so calls do not add up.
    void Select(int from, int to) {
        engine.ClearSelection();
        for (int i = from; i < to; ++i)
            engine.CharAt(i).selected = 1;
    }
};

// One row per setter. Reading into 64 bits lets a colour such as 0xFF0000FF stay positive and a
// shift of -5 stay negative in the same comparison.
struct ValueCase {
    const char* name;
    std::function<void(CEditContainer&, int target)> set;
    std::function<std::int64_t(const typeCharProperties&)> read;
    std::int64_t expected;
    // Which targets outside the text reach the current style: -1, -3 (below -2), the length.
    bool minusOne, belowMinusTwo, pastEnd;
};

// Runs each row through a selection, a single character, three targets outside the text and -2
// without a selection.
TEST(RichTextStyle, ValueCommandsReachTheirTargets) {
    // The three flags mirror the OutsideRule each setter passes to ApplyValue. A setter that
    // changes its rule needs its row changed too. The expected value must also differ from the
    // default, or an untouched record would look as if it had been reached.
    const ValueCase cases[] = {
        {"text colour", [](CEditContainer& e, int t) { e.SetTextColor(0x80112233, t, false); },
         [](const typeCharProperties& r) { return r.textColor.Word(); }, 0x80112233, true, false,
         true},
        {"back colour", [](CEditContainer& e, int t) { e.SetBackColor(0xFF0000FF, t, false); },
         [](const typeCharProperties& r) { return r.backColor.Word(); }, 0xFF0000FF, true, true,
         true},
        {"outline colour",
         [](CEditContainer& e, int t) { e.SetOutlineColor(0xFF00FF00, t, false); },
         [](const typeCharProperties& r) { return r.outlineColor.Word(); }, 0xFF00FF00, true, true,
         false},
        {"letter spacing", [](CEditContainer& e, int t) { e.SetLetterSpacing(7, t, false); },
         [](const typeCharProperties& r) { return r.letterSpacing; }, 7, true, false, false},
        {"baseline shift", [](CEditContainer& e, int t) { e.SetBaselineShift(-5, t, false); },
         [](const typeCharProperties& r) { return r.baselineShift; }, -5, true, false, false},
        {"thicken", [](CEditContainer& e, int t) { e.SetThicken(t, 3, false); },
         [](const typeCharProperties& r) { return r.thicken; }, 3, true, false, false},
        {"skew", [](CEditContainer& e, int t) { e.SetSkew(t, 20, false); },
         [](const typeCharProperties& r) { return r.skew; }, 20, true, false, false},
        {"outline width", [](CEditContainer& e, int t) { e.SetOutlineWidth(t, 4, false); },
         [](const typeCharProperties& r) { return r.outlineWidth; }, 4, true, true, false},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        Styled s(u"abcd");
        const auto before = c.read(s.engine.CurrentStyle());
        s.Select(1, 3);
        c.set(s.engine, -2);
        // Compares in both directions: characters 1 and 2 must hold the value, 0 and 3 must not.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.read(s.engine.CharAt(i)) == c.expected, i == 1 || i == 2) << i;
        EXPECT_EQ(c.read(s.engine.CurrentStyle()), before) << "a selection leaves the style";
        EXPECT_GT(s.engine.m_undo.size(), 0u) << "a selection records an undo state";

        s.engine.ClearSelection();
        // Character 3 was outside the selection above, so only this call can have given it the
        // value.
        c.set(s.engine, 3);
        EXPECT_EQ(c.read(s.engine.CharAt(3)), c.expected);

        // 4 is the length of "abcd", the first index past the end.
        const int targets[] = {-1, -3, 4};
        const bool reach[] = {c.minusOne, c.belowMinusTwo, c.pastEnd};
        for (int k = 0; k < 3; ++k) {
            // A fresh engine per target, since a value left in the current style by one target
            // would hide that the next one missed.
            Styled t(u"abcd");
            const auto style = c.read(t.engine.CurrentStyle());
            c.set(t.engine, targets[k]);
            EXPECT_EQ(c.read(t.engine.CurrentStyle()) == c.expected, reach[k])
                << "target " << targets[k];
            // Not being the expected value is not enough; an unreached style must still hold what
            // it held before.
            if (!reach[k]) {
                EXPECT_EQ(c.read(t.engine.CurrentStyle()), style);
            }
        }
        Styled u(u"abcd");
        c.set(u.engine, -2);
        EXPECT_EQ(c.read(u.engine.CurrentStyle()), c.expected) << "-2 without a selection";
    }
}

TEST(RichTextStyle, OutlineStyleFieldsKeepTheirNeighbours) {
    Styled s(u"a");
    // Every hex digit differs, so a write into the wrong field shows up.
    s.engine.CharAt(0).outlineStyle = 0x12345678;
    s.engine.SetOutlineDashed(0, 0xAB, false);
    EXPECT_EQ(s.engine.CharAt(0).outlineStyle, 0x123456ABu);
    // Shifted by 8, 0x1FF becomes 0x1FF00; its top bit would land in the dash pattern field if it
    // were not masked off.
    s.engine.SetOutlineCap(0, 0x1FF, false);
    EXPECT_EQ(s.engine.CharAt(0).outlineStyle, 0x1234FFABu) << "cut to its eight bits";
    s.engine.SetOutlineDashPattern(0, 0xBEEF, false);
    EXPECT_EQ(s.engine.CharAt(0).outlineStyle, 0xBEEFFFABu);
}

// Strike-out and case differ when nothing is selected: -2 then toggles strike-out on the current
// style but leaves case alone.
TEST(RichTextStyle, StrikeOutAndCaseToggles) {
    Styled s(u"abc");
    s.engine.SetStrikeOut(-2, -1, false);
    EXPECT_EQ(s.engine.m_curFont.lfStrikeOut, 1) << "no selection: the current style";
    // For the current style the strike-out shows in the render font only, while the selection
    // below gets it in the base font as well.
    EXPECT_EQ(s.engine.GetFont(s.engine.m_curBaseFontKey).lfStrikeOut, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.engine.DisplayFontAt(i).lfStrikeOut, 0);

    s.Select(0, 2);
    s.engine.SetStrikeOut(-2, 0, false);
    EXPECT_EQ(s.engine.GetFont(s.engine.CharAt(0).baseFontKey).lfStrikeOut, 1)
        << "a selection toggles from its first character";
    EXPECT_EQ(s.engine.GetFont(s.engine.CharAt(1).fontKey).lfStrikeOut, 1);
    EXPECT_EQ(s.engine.GetFont(s.engine.CharAt(2).fontKey).lfStrikeOut, 0);

    Styled c(u"abc");
    c.engine.SetUpperCase(-2, -1, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.engine.CharAt(i).upperCase, 0) << "case without a selection: nothing";
    EXPECT_EQ(c.engine.CurrentStyle().upperCase, 0);
    // Set beforehand so that the clearing of lowerCase by SetUpperCase can be seen.
    c.engine.CharAt(1).lowerCase = 1;
    c.Select(1, 3);
    c.engine.SetUpperCase(-2, 0, false);
    EXPECT_EQ(c.engine.CharAt(1).upperCase, 1);
    EXPECT_EQ(c.engine.CharAt(1).lowerCase, 0) << "setting one case clears the other";
    EXPECT_EQ(c.engine.CharAt(2).upperCase, 1);
    // -1 addresses the current style directly, even though characters 1 and 2 are still selected.
    c.engine.SetLowerCase(-1, -1, false);
    EXPECT_EQ(c.engine.CurrentStyle().lowerCase, 1);
}

TEST(RichTextStyle, RenderFontFollowsBaseChanges) {
    Styled s(u"ab");
    // All other fields stay zero, including the height. The check for -40 below proves that only
    // the two flags are taken over.
    LOGFONTW changes{};
    changes.lfUnderline = 1;
    changes.lfStrikeOut = 1;
    const std::uint32_t oldBase = s.engine.CharAt(0).baseFontKey;
    s.engine.RecomputeRenderFont(0, &changes, true, false);
    const typeCharProperties& r = s.engine.CharAt(0);
    EXPECT_NE(r.baseFontKey, oldBase);
    EXPECT_EQ(s.engine.GetFont(r.fontKey).lfUnderline, 1);
    EXPECT_EQ(s.engine.GetFont(r.fontKey).lfStrikeOut, 1);
    EXPECT_EQ(s.engine.GetFont(r.fontKey).lfHeight, -40);
    // Writing the field derives nothing by itself; the call below turns the scale into a font
    // height, -40 * 2 = -80.
    s.engine.CurrentStyle().heightScale = 2.0f;
    s.engine.RecomputeCurrentRenderFont();
    EXPECT_EQ(s.engine.m_curFont.lfHeight, -80);
    // Nothing is checked afterwards; the call only has to return without touching a record beyond
    // the two characters.
    s.engine.RecomputeRenderFont(7, &changes, true, false); // outside the text: nothing
}

TEST(RichTextStyle, DefaultFontHeightOfAScene) {
    // The rows cover both rounding steps: 240 gives 18, then 16 in steps of 4; 576 gives 43, then
    // 40 in steps of 8. 20 reaches the minimum.
    const std::pair<int, int> cases[] = {{1080, 80}, {720, 48}, {480, 32}, {240, 16},
                                         {100, 8},   {20, 2},   {576, 40}};
    for (auto [frame, height] : cases)
        EXPECT_EQ(CEditContainer::DefaultFontHeightFor(frame), height) << frame;
    Styled s(u"ab");
    s.engine.SetDefaultFontForScene(1080);
    // The scene height is stored as a positive number, unlike the -40 of the test font.
    EXPECT_EQ(s.engine.GetFont(s.engine.m_curBaseFontKey).lfHeight, 80);
    EXPECT_EQ(s.engine.GetFont(s.engine.CharAt(0).baseFontKey).lfHeight, -40)
        << "unselected characters keep theirs";
}

} // namespace
} // namespace richtext

namespace richtext {
namespace {

// Places one character, then a group of two, and compares the target rectangles with the source
// cells moved by the source's own corner at (100, 50).
TEST(RichTextConversionPieces, CharacterAndGroupPlacement) {
    QC_REQUIRE_LIBERATION();
    Styled source(u"ab cd");
    source.engine.SetRect(100, 50, 500, 450);
    source.engine.m_rcEdit = RECT{0, 0, 400, 400};
    // Cells are read from the layout, so it has to run before any piece is placed.
    source.engine.RecalcLayout(LayoutRequest{});
    CEditContainer target;
    test::SetUpText(target, u"b", test::Mono40(), typeParagraph{}, 400, 400);
    TextConversionJob job;
    job.target = &target;

    source.engine.PlaceConversionPiece(1, false, job, false);
    const RECT cell = source.engine.GetCharCellRect(1);
    EXPECT_EQ(target.GetLeft(), 100 + cell.left);
    EXPECT_EQ(target.GetTop(), 50 + cell.top);
    // The monospaced test font advances 24 pixels per character.
    EXPECT_GE(target.GetRight() - target.GetLeft(), 24) << "at least the advance";
    EXPECT_EQ(target.ParagraphAt(0).OverflowMode(), 0) << "no wrapping";

    CEditContainer group;
    test::SetUpText(group, u"cd", test::Mono40(), typeParagraph{}, 400, 400);
    job.target = &group;
    // The group "cd" starts at source index 3. The cell of 'c' is added to the bounds by hand, and
    // the call for index 4, the last character, then places the whole group.
    job.unitFirstChar = 3;
    CEditContainer::AddToPieceBounds(job, source.engine.GetCharCellRect(3));
    source.engine.PlaceConversionPiece(4, true, job, true);
    const RECT c3 = source.engine.GetCharCellRect(3), c4 = source.engine.GetCharCellRect(4);
    EXPECT_EQ(group.GetLeft(), 100 + c3.left);
    // The right edge lies one pixel beyond the cell of the last character.
    EXPECT_EQ(group.GetRight(), 100 + c4.right + 1);
    EXPECT_EQ(group.m_verticalAlign, kVAlignTop);
    EXPECT_EQ(group.ParagraphAt(0).firstLineIndent, 0);
}

} // namespace
} // namespace richtext
