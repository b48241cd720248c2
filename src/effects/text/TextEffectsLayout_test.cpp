// The text effects through the rich-text layout (the records it hands over, the view sizes, the
// scroll offset it draws with) and the shift effect bound to tracking points of a container.
#include <gtest/gtest.h>

#include <memory>

#include "effects/text/GlyphFXTextEffect.h"
#include "effects/text/RecoloringTextEffect.h"
#include "effects/text/ScrollTextEffect.h"
#include "effects/text/ShiftPositionTextEffect.h"
#include "effects/text/TextEffectTestSupport.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/richtext/RichTextTestSupport.h"

namespace {

using namespace textfxtest;
using namespace richtext;
using namespace richtext::test;

// Records what the layout handed over, and refuses when asked to.
class CProbe : public ITextEffect {
public:
    int TextUnit() const override { return unit; }
    bool ApplyToLayout(TextEffectLayoutContext& context) override {
        ++calls;
        seenSizes = context.viewSizes != nullptr;
        lines = context.lines;
        lineCount = context.lineCount;
        words = context.words;
        wordCount = context.wordCount;
        return accept;
    }
    int unit = kUnitLines;
    bool accept = true;
    int calls = 0;
    bool seenSizes = false;
    std::vector<TextRange> lines, words;
    int lineCount = 0, wordCount = 0;
};

RECT Render(std::u16string_view text, CTextEffectList* list, int width = 300, int height = 100) {
    CEditContainer engine;
    SetUpText(engine, text, Mono40(), typeParagraph{}, width, height);
    CBufferedImage image;
    EXPECT_TRUE(image.Create(width, height, 32, true));
    engine.AttachRenderBuffer(image);
    LayoutRequest request;
    request.textEffects = list;
    engine.RecalcLayout(request);
    return InkBox(image);
}

TEST(TextEffectLayout, ScrollMovesTheDrawnTextByMinusItsOffset) {
    QC_REQUIRE_LIBERATION();
    const RECT plain = Render(u"abc", nullptr);
    ASSERT_GT(plain.right, 0);
    // Mode 4 at the last frame: x = -(text width), so the text moves right by its own width.
    auto scroll = MakeEffect<CScrollTextEffect>(100);
    SetConst(*scroll, "TextShiftModeX", 4);
    CTextEffectList list;
    list.effects.push_back(scroll.get());
    const RECT moved = Render(u"abc", &list);
    EXPECT_EQ(moved.left - plain.left, 72); // three 24-pixel advances
    EXPECT_EQ(moved.top, plain.top);
}

TEST(TextEffectLayout, EveryEffectRunsAndOneRefusalDropsAll) {
    QC_REQUIRE_LIBERATION();
    const RECT plain = Render(u"ab\rcd", nullptr);
    CProbe refusing, probe;
    refusing.accept = false;
    auto recolour = MakeEffect<CRecoloringTextEffect>(0); // everything transparent at frame 0
    CTextEffectList list;
    list.effects = {&refusing, recolour.get(), &probe};
    const RECT box = Render(u"ab\rcd", &list);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_FALSE(probe.seenSizes);
    EXPECT_EQ(box.right, plain.right); // drawn as without effects
    EXPECT_EQ(box.bottom, plain.bottom);
    // Lines: "ab\r" and "cd"; view sizes only for an effect that asks.
    ASSERT_EQ(probe.lines.size(), 2u);
    EXPECT_EQ(probe.lineCount, 2);
    auto scroll = MakeEffect<CScrollTextEffect>(50);
    CTextEffectList withScroll;
    withScroll.effects = {&probe, scroll.get()};
    (void)Render(u"ab\r\rcd", &withScroll);
    EXPECT_TRUE(probe.seenSizes);
    ASSERT_EQ(probe.lines.size(), 3u);
    EXPECT_TRUE(probe.lines[1].paragraphBreak); // a line that is only a break
    EXPECT_EQ(probe.lineCount, 2);
    // Words end after their separator; a lone CR is a flagged word of its own.
    CProbe words;
    words.unit = kUnitWords;
    CTextEffectList wordList;
    wordList.effects = {&words};
    (void)Render(u"ab cd\r\ref", &wordList);
    ASSERT_EQ(words.words.size(), 4u);
    EXPECT_EQ(words.wordCount, 3);
    EXPECT_EQ(words.words[0].count, 3); // "ab "
    EXPECT_EQ(words.words[1].count, 3); // "cd" and its CR
    EXPECT_TRUE(words.words[2].paragraphBreak);
    EXPECT_EQ(words.words[3].first, 7);
    // All accepted: the recolouring empties the picture.
    CTextEffectList accepted;
    accepted.effects = {recolour.get()};
    EXPECT_EQ(Render(u"ab\rcd", &accepted).right, 0);
}

TEST(TextEffectLayout, GlyphTransformsReachTheDrawing) {
    QC_REQUIRE_LIBERATION();
    const RECT plain = Render(u"abc", nullptr);
    auto glyphs = MakeEffect<CGlyphFXTextEffect>(0); // every glyph scaled to nothing
    CTextEffectList list;
    list.effects = {glyphs.get()};
    EXPECT_EQ(Render(u"abc", &list).right, 0);
    auto done = MakeEffect<CGlyphFXTextEffect>(100);
    list.effects = {done.get()};
    const RECT full = Render(u"abc", &list);
    EXPECT_EQ(full.left, plain.left);
    EXPECT_EQ(full.right, plain.right);
}

TEST(ShiftPositionTracking, FollowsTheBoundPointAndAnimatesWhenItMoves) {
    qc::objtest::RegisterTestObjectClasses();
    qc::objtest::CTestContainer container;
    auto* effect =
        static_cast<CShiftPositionTextEffect*>(container.AddTop(new CShiftPositionTextEffect()));
    effect->SetRect(0, 0, 240, 80);
    effect->SetStartAndDuration(0, 101, false);
    SetConst(*effect, "TextEffectMove_Offset", 10);
    SetConst(*effect, "TxtShift_BindTo", 0); // its own tracking points
    SetConst(*effect, "Levels", 0);          // nothing key-framed: all units wait
    ObjectRef a = ObjectRef::Attach(CreateObjectByClassID(kClassTrackingPoint));
    ObjectRef b = ObjectRef::Attach(CreateObjectByClassID(kClassTrackingPoint));
    a->SetStartAndDuration(0, 50);
    b->SetStartAndDuration(50, 51);
    a->SetRect(30, 40, 30, 40);
    b->SetRect(90, 10, 90, 10);
    effect->AddChild(a.Get());
    effect->AddChild(b.Get());
    container.Bind(effect);

    std::vector<typeCharProperties> chars(3);
    for (int i = 0; i < 3; ++i)
        chars[std::size_t(i)].x = 24 * i;
    const std::u16string text = u"abc";
    TextEffectLayoutContext context;
    context.chars = &chars;
    context.text = &text;
    context.objectWidth = std::int64_t(240) << 12;
    context.objectHeight = std::int64_t(80) << 12;
    container.CurrentTime = 10;
    effect->SetEffectFrame(0);
    ASSERT_TRUE(effect->ApplyToText(context));
    const CPointD first = effect->GetBoundPos();
    EXPECT_EQ(chars[2].x, std::lround(first.x));
    EXPECT_EQ(chars[2].y, std::lround(first.y));
    EXPECT_FALSE(effect->IsAnimatedAt(0)); // neither the frame nor the point changed
    container.CurrentTime = 60;
    EXPECT_TRUE(effect->IsAnimatedAt(0)); // the bound point moved
    std::vector<typeCharProperties> fresh(3);
    context.chars = &fresh;
    ASSERT_TRUE(effect->ApplyToText(context));
    EXPECT_FALSE(effect->GetBoundPos() == first);
    EXPECT_EQ(fresh[0].x, std::lround(effect->GetBoundPos().x));
    EXPECT_FALSE(effect->IsAnimatedAt(0));
}

} // namespace

namespace {

TEST(ShiftPositionMarker, StaticPointCircleOnlyWhileSelectedAndShown) {
    auto effect = MakeEffect<CShiftPositionTextEffect>(0);
    SetConst(*effect, "TextEffectMove_Offset", 2);
    const CRectD rect{20, 10, 220, 90};
    auto inkAround = [&](bool selected, int mode) {
        SetConst(*effect, "TextEffectMove_Offset", mode);
        effect->SetSelected(selected ? 1 : 0);
        CBufferedImage image;
        EXPECT_TRUE(image.Create(240, 100, 32, true));
        effect->PostDrawServiceInRect(&image, rect);
        return InkBox(image);
    };
    const RECT box = inkAround(true, 2);
    ASSERT_GT(box.right, 0);
    EXPECT_NEAR((box.left + box.right) / 2.0, 120, 1.5); // the point at 50 % of the rectangle
    EXPECT_NEAR((box.top + box.bottom) / 2.0, 50, 1.5);
    EXPECT_EQ(inkAround(false, 2).right, 0);
    EXPECT_EQ(inkAround(true, 1).right, 0); // no point in the edge mode
}

} // namespace
