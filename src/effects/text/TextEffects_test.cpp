/*
 * Checks the recolouring, scroll, shift and glyph text effects by running them on a small made-up
 * row of characters and comparing the results with numbers worked out by hand. A test makes an
 * effect at a chosen frame, sets its parameters by key, builds a Layout, and then either lets
 * ApplyToText write into the layout's records and context or lists the schedule through Visits.
 * The context is shared state: a seed, transform list or scroll offset left by one effect is
 * picked up by the next, so the order of ApplyToText calls matters. Many expectations rest on one
 * timeline of 4000 ms, where frame 50 stands at 2000 ms and ten characters get 400 ms each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "effects/text/GlyphFXTextEffect.h"
#include "effects/text/RecoloringTextEffect.h"
#include "effects/text/ScrollTextEffect.h"
#include "effects/text/ShiftPositionTextEffect.h"
#include "effects/text/TextEffectRegistration.h"
#include "effects/text/TextEffectTestSupport.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/text/TextGridTestRows.h"
#include "pixel/kernels/TickClock.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace textfxtest;
using richtext::TextEffectLayoutContext;
using richtext::typeCharProperties;

// Sets the value at the start and at the end of a unit's window. Passing the same number twice
// makes the parameter constant, so a test need not care how far a window has run. Units belong to
// the row: Levels counts whole percent, the angle rows tenths of a degree (900 is 90 degrees), the
// zoom rows hundredths of a percent (20000 is double size).
void SetRange(CBaseObject& effect, const char* key, std::int32_t first, std::int32_t last) {
    qc::effects::SetStartEndValues(effect.FindParameter(key), first, last);
}

// Ten characters laid out 24 px apart on a 240 x 80 box, black and opaque in every slot.
struct Layout {
    std::vector<typeCharProperties> chars;
    std::u16string text;
    TextEffectLayoutContext context;
    explicit Layout(std::u16string t = u"ABCDEFGHIJ", int width = 240, int height = 80)
        : text(std::move(t)) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            typeCharProperties r;
            // The cells touch: x steps by exactly the advance, so character 3 starts at 72 and the
            // ten characters fill the 240 px box. The shift and pivot numbers in later tests are
            // derived from these values.
            r.x = std::int32_t(24 * i);
            r.y = 40;
            r.advance = 24;
            r.cellHeight = 40;
            r.textColor = {10, 20, 30, 255};
            r.outlineColor = {10, 20, 30, 255};
            r.backColor = {10, 20, 30, 255};
            chars.push_back(r);
        }
        // The context points at this object's own members. A copied or moved Layout would still
        // point at the old one, so a Layout is built where it is used and must outlive each use of
        // its context.
        context.chars = &chars;
        context.text = &text;
        // The object size is fixed point with 12 fractional bits, so 240 px is stored as 240 *
        // 4096 = 983040.
        context.objectWidth = std::int64_t(width) << 12;
        context.objectHeight = std::int64_t(height) << 12;
    }
};

// Lists the units in the order the effect visits them, without changing a character. A refused
// schedule gives an empty list, so callers that index into the result check its size first.
std::vector<TextUnitVisit> Visits(CBaseTextEffect& effect, Layout& layout) {
    std::vector<TextUnitVisit> out;
    TextSchedule s;
    if (effect.BuildSchedule(layout.context, s))
        effect.VisitUnits(layout.context, s, [&](const TextUnitVisit& u) { out.push_back(u); });
    return out;
}

// ---- the schedule -------------------------------------------------------------------------------

TEST(TextEffectSchedule, DefaultWindowsOfTenCharacters) {
    auto effect = MakeEffect<CRecoloringTextEffect>(50);
    Layout layout;
    TextSchedule s;
    ASSERT_TRUE(effect->BuildSchedule(layout.context, s));
    EXPECT_DOUBLE_EQ(s.total, 4000);
    EXPECT_DOUBLE_EQ(s.progress, 2000);
    // The 4000 ms are shared by ten characters, which gives windows of 400 ms. The step equals the
    // window, so one character starts just as the one before it ends.
    EXPECT_DOUBLE_EQ(s.window, 400);
    EXPECT_DOUBLE_EQ(s.step, 400);
    EXPECT_EQ(s.virtualFrame, 50);
    const auto visits = Visits(*effect, layout);
    ASSERT_EQ(visits.size(), 10u);
    // Here k is the place in the visiting order and unit the character's index; in forward order
    // they are equal. At 2000 ms unit 4, whose window ends at 400 + 400 * 4 = 2000, already counts
    // as finished, while unit 5, whose window starts at that same moment, counts as in its window.
    for (const TextUnitVisit& u : visits) {
        EXPECT_EQ(u.unit, u.k);
        EXPECT_DOUBLE_EQ(u.windowEnd, 400 + 400.0 * u.k);
        const TextUnitState expected = u.k < 5    ? TextUnitState::Finished
                                       : u.k == 5 ? TextUnitState::InWindow
                                                  : TextUnitState::Waiting;
        EXPECT_EQ(u.state, expected) << u.k;
    }
    // rho is the share of the window still to run, so it goes down from 1: (2400 - 2000) / 400 = 1
    // for unit 5, which has only just begun.
    EXPECT_DOUBLE_EQ(visits[5].rho, 1.0);
}

TEST(TextEffectSchedule, SubsetsOrdersAndLineBreaks) {
    struct Case {
        const char* name;
        std::u16string text;
        int perSymbol, from, amount; // from 0: all symbols
        bool ignoreBreaks;
        int order;
        std::vector<int> units; // visited in this order
    };
    // The start is counted from 1 and the units from 0, so start 3 with amount 4 visits 2 to 5. An
    // amount that is too large stops at the last unit, and a start past the end falls back to the
    // last unit, not to an empty set. Skipped line breaks leave gaps: the characters after them
    // keep their own indices 4 and 5.
    const std::vector<Case> cases = {
        {"forward", u"ABCDEFGHIJ", 100, 0, 0, false, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"backward", u"ABCD", 100, 0, 0, false, 1, {3, 2, 1, 0}},
        {"start 3 amount 4", u"ABCDEFGHIJ", 100, 3, 4, false, 0, {2, 3, 4, 5}},
        {"amount beyond the units", u"ABCDEFGHIJ", 100, 8, 100, false, 0, {7, 8, 9}},
        {"start beyond the units", u"ABCDEFGHIJ", 100, 50, 3, false, 0, {9}},
        {"line breaks skipped", u"AB\r\nCD", 100, 0, 0, true, 0, {0, 1, 4, 5}},
        {"line breaks counted", u"AB\r\nCD", 100, 0, 0, false, 0, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = MakeEffect<CRecoloringTextEffect>(50);
        SetConst(*effect, "TextEffectMove_EffectDuration", c.perSymbol);
        SetConst(*effect, "TextEffectCommon_Directly", c.order);
        SetConst(*effect, "TextEffectCommon_CRLF", c.ignoreBreaks);
        // UseSymbols has to be switched off before the start and the amount count. Cases with from
        // 0 leave it at its default, which covers the whole text.
        if (c.from) {
            SetConst(*effect, "TextEffectCommon_UseSymbols", 0);
            SetConst(*effect, "TextEffectMove_From", c.from);
            SetConst(*effect, "TextEffectMove_Amount", c.amount);
        }
        Layout layout(c.text);
        std::vector<int> units;
        for (const TextUnitVisit& u : Visits(*effect, layout))
            units.push_back(u.unit);
        EXPECT_EQ(units, c.units);
    }
}

TEST(TextEffectSchedule, LineBreaksTakeNoWindowAndStayUnchanged) {
    auto effect = MakeEffect<CRecoloringTextEffect>(0);
    SetConst(*effect, "TextEffectCommon_CRLF", 1);
    Layout layout(u"AB\r\nCD");
    TextSchedule s;
    ASSERT_TRUE(effect->BuildSchedule(layout.context, s));
    // The carriage return and the line feed are two separate characters, so six records leave four
    // that are counted.
    EXPECT_EQ(s.counted, 4);
    EXPECT_DOUBLE_EQ(s.window, 1000); // four windows over 4000 ms
    EXPECT_TRUE(effect->ApplyToText(layout.context));
    // At frame 0 nothing has appeared yet, so a counted character such as number 4 has opacity 0.
    // The two line break records keep their 255 because they are not visited at all.
    EXPECT_EQ(layout.chars[2].textColor.a, 255);
    EXPECT_EQ(layout.chars[3].textColor.a, 255);
    EXPECT_EQ(layout.chars[4].textColor.a, 0);
}

TEST(TextEffectSchedule, WholeEffectWindowsWhenTimePerSymbolIsLarge) {
    auto effect = MakeEffect<CRecoloringTextEffect>(50);
    // A time of 1000 per symbol stretches each window over the entire effect, so the characters
    // run together and not one after another. At 2000 of 4000 ms each has (4000 - 2000) / 4000 =
    // 0.5 left.
    SetConst(*effect, "TextEffectMove_EffectDuration", 1000);
    Layout layout;
    const auto visits = Visits(*effect, layout);
    ASSERT_EQ(visits.size(), 10u);
    for (const TextUnitVisit& u : visits) {
        EXPECT_DOUBLE_EQ(u.windowEnd, 4000);
        EXPECT_EQ(u.state, TextUnitState::InWindow);
        EXPECT_DOUBLE_EQ(u.rho, 0.5);
    }
}

TEST(TextEffectSchedule, BadInputsChangeNothingOrRefuse) {
    {
        auto effect = MakeEffect<CRecoloringTextEffect>(0);
        Layout empty(u"");
        EXPECT_FALSE(effect->ApplyToText(empty.context)); // no records
    }
    {
        auto effect = MakeEffect<CRecoloringTextEffect>(0);
        SetConst(*effect, "TextEffectCommon_CRLF", 1);
        Layout layout;
        const std::u16string none;
        // Ten records remain, but the text to look for line breaks in is empty. The effect refuses
        // and does not guess which records are breaks.
        layout.context.text = &none;
        EXPECT_FALSE(effect->ApplyToText(layout.context)); // line breaks ignored, no text
    }
    for (const int duration : {0, 1}) {
        SCOPED_TRACE(duration);
        auto effect = MakeEffect<CRecoloringTextEffect>(0, duration);
        Layout layout;
        EXPECT_TRUE(effect->ApplyToText(layout.context));
        for (const auto& r : layout.chars)
            EXPECT_EQ(r.textColor.a, 255); // zero total: everything finished or outside
    }
    {
        // A stored level far out of range is held to 100 %: the text is plain.
        auto effect = MakeEffect<CRecoloringTextEffect>(50);
        // At frame 50 character 9 is still waiting and would have opacity 0 with the default
        // levels. Its 255 below therefore comes from the held level and not from a finished
        // window.
        SetRange(*effect, "Levels", 100000, 100000);
        Layout layout;
        EXPECT_TRUE(effect->ApplyToText(layout.context));
        EXPECT_EQ(layout.chars[9].textColor.a, 255);
    }
}

TEST(TextEffectSchedule, UnknownStoredChoicesTakeTheirFirstValue) {
    auto effect = MakeEffect<CRecoloringTextEffect>(50);
    // Stored numbers outside the known choices are read as choice 0: forward order, unit mode 0
    // and "leave this slot alone". The checks on characters 0 and 9 below confirm the forward
    // order, since at frame 50 the first has finished and the last is still waiting.
    SetConst(*effect, "TextEffectCommon_Directly", 7);
    SetConst(*effect, "TextEffectCommon_ApplyTo", -3);
    SetConst(*effect, "TextEffectAlpha_ApplyTo0", 9);
    SetConst(*effect, "TextEffectMove_EffectDuration", -50);
    EXPECT_EQ(effect->GetTextUnitMode(), 0);
    Layout layout;
    ASSERT_TRUE(effect->ApplyToText(layout.context));
    EXPECT_EQ(layout.chars[9].textColor.a, 255);  // slot 0 left alone
    EXPECT_EQ(layout.chars[9].outlineColor.a, 0); // slot 1 faded as usual, in forward order
    EXPECT_EQ(layout.chars[0].outlineColor.a, 255);
    auto glyphs = MakeEffect<CGlyphFXTextEffect>(50);
    SetConst(*glyphs, "TextEffectTransform_Mode", 12);
    Layout scaled;
    ASSERT_TRUE(glyphs->ApplyToText(scaled.context));
    EXPECT_EQ(scaled.context.transforms[9].sx, 0); // scaling, the first type
}

// ---- the random order -------------------------------------------------------------------------

TEST(TextEffectOrder, RandomMapIsAPermutationCachedPerSeed) {
    auto effect = MakeEffect<CRecoloringTextEffect>();
    effect->SetRandValue(12345);
    SymbolOrderMap map;
    ASSERT_TRUE(effect->BuildSymbolOrder(map, 10, 0));
    // Ten different values with 9 as the largest can only be the numbers 0 to 9, so these two
    // checks together prove a permutation.
    std::set<std::uint32_t> values(map.map.begin(), map.map.end());
    EXPECT_EQ(values.size(), 10u);
    EXPECT_EQ(*values.rbegin(), 9u);
    EXPECT_EQ(map.seed, 12345u);
    // The first step: 12345 * 1664525 + 1015568748 (mod 2^32) mod 10 takes unit 0.
    const std::uint32_t first = 12345u * 1664525u + 1015568748u;
    // Worked through: the product and sum wrap to 89293393 in 32 bits, and its last digit is 3, so
    // unit 0 lands in slot 3. The unsigned literals matter, because the wrap is part of the
    // formula.
    EXPECT_EQ(map.map[first % 10], 0u);
    // A second build with the same seed and count reuses the map as it stands.
    map.map[0] = 77;
    ASSERT_TRUE(effect->BuildSymbolOrder(map, 10, 0));
    EXPECT_EQ(map.map[0], 77u);
    ASSERT_TRUE(effect->BuildSymbolOrder(map, 9, 0));
    EXPECT_NE(std::find(map.map.begin(), map.map.end(), 0u), map.map.end());
}

TEST(TextEffectOrder, SharedSeedGivesTheSameOrder) {
    auto first = MakeEffect<CRecoloringTextEffect>(50);
    auto second = MakeEffect<CGlyphFXTextEffect>(50);
    first->SetRandValue(111);
    second->SetRandValue(999);
    for (auto* e :
         {static_cast<CBaseTextEffect*>(first.get()), static_cast<CBaseTextEffect*>(second.get())})
        SetConst(*e, "TextEffectCommon_Directly", 2);
    // Reads the order from the schedule alone. A shared seed must already be in the layout's
    // context, which is why ApplyToText runs on the same layout before this is called.
    auto orderOf = [](CBaseTextEffect& e, Layout& layout) {
        std::vector<int> units;
        for (const TextUnitVisit& u : Visits(e, layout))
            units.push_back(u.unit);
        return units;
    };
    {
        Layout layout;
        (void)first->ApplyToText(layout.context); // provides the shared seed
        // The first effect publishes its seed even while neither effect has UseSeed on. With that
        // choice off each effect keeps to its own seed, 111 or 999, so the two orders differ.
        EXPECT_EQ(layout.context.sharedSeed, 111u);
        EXPECT_NE(orderOf(*first, layout), orderOf(*second, layout)); // own seeds
    }
    for (auto* e :
         {static_cast<CBaseTextEffect*>(first.get()), static_cast<CBaseTextEffect*>(second.get())})
        SetConst(*e, "TextEffectCommon_UseSeed", 1);
    Layout layout;
    (void)first->ApplyToText(layout.context);
    (void)second->ApplyToText(layout.context);
    const auto a = orderOf(*first, layout), b = orderOf(*second, layout);
    EXPECT_EQ(a, b);
    // Guards against a false match: two effects that both fell back to plain text order would also
    // be equal to each other.
    EXPECT_NE(a, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(TextEffectBase, DirectlyPropertyKindsAndCopies) {
    auto effect = MakeEffect<CShiftPositionTextEffect>();
    PropertyValue off = std::int32_t(0);
    // SetProperty takes the value out of the variant, which is left holding monostate; that is how
    // the caller can tell the name was handled. The stored direction is the inverse of the
    // property: 0 gives direction mode 1, which makes the text disappear, and 1 gives mode 0.
    effect->SetProperty("m_bDirectly", off);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(off));
    std::int32_t direction = -1;
    effect->FindParameter("TextEffectCommon_DirectionMode")->GetKeyValue(0, &direction);
    EXPECT_EQ(direction, 1);
    PropertyValue on = std::int32_t(1);
    effect->SetProperty("m_bDirectly", on);
    effect->FindParameter("TextEffectCommon_DirectionMode")->GetKeyValue(0, &direction);
    EXPECT_EQ(direction, 0);
    EXPECT_TRUE(effect->HasAllKindFlags(0x2000000 | 0x8000 | 0x400 | 0x10000000));
    EXPECT_TRUE(effect->IsKindOf("CBaseTextEffect"));
    EXPECT_TRUE(effect->IsKindOf("CShiftPositionTextEffect"));
    auto scroll = MakeEffect<CScrollTextEffect>();
    EXPECT_FALSE(scroll->HasKindFlag(0x8000));
    EXPECT_TRUE(scroll->NeedsViewSizes());
    EXPECT_EQ(scroll->GetTextUnitMode(), 0);

    effect->SetRandValue(4242);
    // Copy flags 0 and 4 carry the random seed over, flag 1 leaves the target's own. The target
    // gets seed 1 beforehand so that a seed that was kept can be told from one that was copied.
    for (const auto& [flags, kept] : {std::pair{0, true}, {4, true}, {1, false}}) {
        auto copy = MakeEffect<CShiftPositionTextEffect>();
        copy->SetRandValue(1);
        copy->Copy(effect.get(), flags);
        EXPECT_EQ(copy->GetRandValue(), kept ? 4242u : 1u) << flags;
    }
}

// A copy from another kind keeps the source's rows only: the effect then reads its rows at their
// declared defaults instead of through parameters that are gone, and its grid updates skip them.
TEST(TextEffectBase, CopyFromAnotherKindLaysOutAtTheDefaults) {
    auto scroll = MakeEffect<CScrollTextEffect>();
    auto recolouring = MakeEffect<CRecoloringTextEffect>(50);
    recolouring->Copy(scroll.get(), 0);
    ASSERT_EQ(recolouring->FindParameter("Levels"), nullptr);
    // These updates look up rows that went away with the copy. The calls have no result to
    // compare; they have to get through with the rows absent.
    recolouring->UpdateColorItems();
    recolouring->UpdateCursorItems();
    Layout layout;
    ASSERT_TRUE(recolouring->ApplyToText(layout.context));
    // Levels at 0 all the way: no character has appeared yet (every slot hides by its opacity).
    for (const auto& r : layout.chars)
        EXPECT_EQ(int(r.textColor.a) + r.outlineColor.a + r.backColor.a, 0);

    auto shift = MakeEffect<CShiftPositionTextEffect>(50);
    shift->Copy(scroll.get(), 0);
    shift->UpdateShiftItems();
    Layout shifted;
    EXPECT_TRUE(shift->ApplyToText(shifted.context));
    auto glyph = MakeEffect<CGlyphFXTextEffect>(50);
    glyph->Copy(scroll.get(), 0);
    glyph->UpdateGlyphItems();
    Layout turned;
    EXPECT_TRUE(glyph->ApplyToText(turned.context));
    // The temporary source effect lives until the end of this full expression, which is long
    // enough for Copy to read from it.
    scroll->Copy(MakeEffect<CGlyphFXTextEffect>().get(), 0);
    scroll->UpdateScrollItems();
}

TEST(TextEffectBase, AnimatedUntilTheHookRanAtTheFrame) {
    auto effect = MakeEffect<CRecoloringTextEffect>(7);
    // A constant level means that key frames alone would never call for another layout. The answer
    // depends instead on the last frame laid out: before the first run frame 7 counts as animated,
    // afterwards only a different frame does.
    SetConst(*effect, "Levels", 50); // nothing key-framed
    EXPECT_TRUE(effect->IsAnimatedAt(7));
    Layout layout;
    ASSERT_TRUE(effect->ApplyToText(layout.context));
    EXPECT_EQ(effect->GetLastFrame(), 7);
    EXPECT_FALSE(effect->IsAnimatedAt(7));
    EXPECT_TRUE(effect->IsAnimatedAt(8));
}

// The tick source is a plain function that carries no state, so the time it reports sits in this
// variable. Set it before making an effect whose seed is checked, because the seed is drawn during
// construction.
std::uint32_t g_tick = 0;
std::uint32_t TestTick() {
    return g_tick;
}

// An effect whose rows are in a test grid; Change sets a value and reports the row's edit.
template <class T> struct InGrid {
    // Members are built from top to bottom and destroyed in reverse. The row factory and the grid
    // therefore exist before the effect fills the grid, and they outlive the effect whose
    // parameters hold grid items. Keep this order.
    textobj::test::ScopedFactory rows;
    textobj::test::Grid grid;
    Owned<T> effect = MakeEffect<T>();
    InGrid() { effect->FillPropertyGrid(GridRefreshContext{&grid}); }
    // A missing parameter is reported here as a failure and gives null. EXPECT is used because the
    // ASSERT macros return without a value and cannot stand in a function that returns something.
    IGridItem* Row(const char* key) const {
        CBaseParameter* p = effect->FindParameter(key);
        EXPECT_NE(p, nullptr) << key;
        return p ? p->GetGridItem() : nullptr;
    }
    // A row that is not in the grid counts as neither hidden nor read-only, so a true answer also
    // shows that the row exists.
    bool Hidden(const char* key) const { return Row(key) && Row(key)->IsHidden(); }
    bool ReadOnly(const char* key) const { return Row(key) && Row(key)->GetReadOnly(); }
    // The value is stored before the edit is reported, so the effect's handler already sees the
    // new state. Without a value only the edit is reported, which is how a press on the
    // GenerateMap row is imitated.
    void Change(const char* key, std::optional<std::int32_t> value = {}) {
        if (value)
            SetConst(*effect, key, *value);
        PropertyChange change;
        change.parameterStep = 0;
        change.notice.item = Row(key);
        (void)effect->OnPropertyChanged(change);
    }
};

// Walks one effect through its choices in sequence, each step starting from the state the step
// before left, so the steps cannot be reordered freely. The GenerateMap row shows in just one
// combination: random order (2) with the shared seed off.
template <class T> void CheckBaseRows() {
    InGrid<T> g;
    // In text order: no shared seed to choose and no map to renew.
    EXPECT_TRUE(g.ReadOnly("TextEffectCommon_UseSeed"));
    EXPECT_TRUE(g.Hidden("TextEffectAlpha_GenerateMap"));
    g.Change("TextEffectCommon_Directly", 1);
    EXPECT_TRUE(g.ReadOnly("TextEffectCommon_UseSeed")) << "backwards";
    EXPECT_TRUE(g.Hidden("TextEffectAlpha_GenerateMap"));
    g.Change("TextEffectCommon_Directly", 2);
    EXPECT_FALSE(g.ReadOnly("TextEffectCommon_UseSeed")) << "random";
    EXPECT_FALSE(g.Hidden("TextEffectAlpha_GenerateMap"));
    g.Change("TextEffectCommon_UseSeed", 1);
    EXPECT_TRUE(g.Hidden("TextEffectAlpha_GenerateMap")) << "the shared seed rules";
    g.Change("TextEffectCommon_UseSeed", 0);
    EXPECT_FALSE(g.Hidden("TextEffectAlpha_GenerateMap"));
    // "Apply to all symbols" hides where to start and how many.
    EXPECT_TRUE(g.Hidden("TextEffectMove_From"));
    EXPECT_TRUE(g.Hidden("TextEffectMove_Amount"));
    g.Change("TextEffectCommon_UseSymbols", 0);
    EXPECT_FALSE(g.Hidden("TextEffectMove_From"));
    EXPECT_FALSE(g.Hidden("TextEffectMove_Amount"));
    g.Change("TextEffectCommon_UseSymbols", 1);
    EXPECT_TRUE(g.Hidden("TextEffectMove_From"));
}

TEST(TextEffectBase, GridRowsFollowTheOrderSeedAndSymbolChoices) {
    // The base rows behave alike in the text effects.
    CheckBaseRows<CRecoloringTextEffect>();
    CheckBaseRows<CGlyphFXTextEffect>();
}

TEST(TextEffectBase, GenerateAnotherMapTakesTheClockAndRedoesTheLayout) {
    // The fake clock has to be in place before InGrid makes the effect, because the seed comes
    // from the tick at that moment.
    qc::pixel::ScopedTickClock clock(&TestTick);
    g_tick = 1234;
    InGrid<CShiftPositionTextEffect> g;
    EXPECT_EQ(g.effect->GetRandValue(), 1234u) << "drawn once when made";
    g.Change("TextEffectCommon_Directly", 2);
    Layout layout;
    ASSERT_TRUE(g.effect->ApplyToText(layout.context));
    const auto before = Visits(*g.effect, layout);
    EXPECT_EQ(g.effect->GetLastFrame(), 50);

    g_tick = 987654;
    g.Change("TextEffectAlpha_GenerateMap");
    EXPECT_EQ(g.effect->GetRandValue(), 987654u);
    // -1 matches no real frame, so the next query finds the frame not yet laid out.
    EXPECT_EQ(g.effect->GetLastFrame(), -1) << "any edit lays the text out again";
    Layout again;
    const auto after = Visits(*g.effect, again);
    // Equal sizes are asserted first because the loop indexes both lists together. One differing
    // position is enough, since two random orders may well agree in places.
    ASSERT_EQ(before.size(), after.size());
    bool moved = false;
    for (std::size_t i = 0; i < before.size(); ++i)
        moved = moved || before[i].unit != after[i].unit;
    EXPECT_TRUE(moved) << "a new random order";

    // Another row's edit keeps the seed.
    g_tick = 5;
    // The clock has moved on to 5, so a seed drawn again by mistake would show up as 5.
    g.Change("TextEffectCommon_CRLF", 1);
    EXPECT_EQ(g.effect->GetRandValue(), 987654u);
}

TEST(TextEffectBase, SeedsSurviveSaveAndLoadForEveryClass) {
    // Create can only build these ids once the classes are registered with the factory.
    RegisterTextEffectClasses(CObjectFactory::Instance());
    for (const int id : {4000, 4001, 4002, 4003}) {
        SCOPED_TRACE(id);
        Owned<CBaseObject> object(CObjectFactory::Instance().Create(id));
        auto* effect = dynamic_cast<CBaseTextEffect*>(object.get());
        ASSERT_NE(effect, nullptr);
        // This seed is larger than the biggest signed 32-bit number, so the test also shows that
        // the top bit survives being stored and read back.
        effect->SetRandValue(0xDEADBEEF);
        const bool scheduled = id != 4003; // the scroll effect has no unit schedule
        if (scheduled)
            SetConst(*effect, "TextEffectCommon_Directly", 2);
        const std::string path =
            (qc::test::TestRoot() / ("text" + std::to_string(id) + ".stg")).string();
        {
            // The inner block closes the writer before the same file is opened for reading, and
            // Commit comes last, once the effect has been saved.
            CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
            ASSERT_TRUE(effect->Save(root, nullptr));
            ASSERT_TRUE(root.Commit());
        }
        Owned<CBaseObject> loaded(CObjectFactory::Instance().Create(id));
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        ASSERT_TRUE(loaded->Load(root, nullptr));
        EXPECT_EQ(dynamic_cast<CBaseTextEffect*>(loaded.get())->GetRandValue(), 0xDEADBEEFu);
        if (!scheduled)
            continue;
        std::int32_t order = 0;
        loaded->FindParameter("TextEffectCommon_Directly")->GetKeyValue(0, &order);
        EXPECT_EQ(order, 2);
    }
}

// ---- recolouring --------------------------------------------------------------------------------

TEST(RecoloringTextEffect, FadesInInTextOrderAndEndsPlain) {
    auto effect = MakeEffect<CRecoloringTextEffect>(50);
    Layout layout;
    ASSERT_TRUE(effect->ApplyToText(layout.context));
    for (int i = 0; i < 10; ++i) {
        const auto& r = layout.chars[std::size_t(i)];
        // At frame 50 the first five windows have ended. Character 5 is in its window but at the
        // very start of it, so it still has opacity 0 like those that wait.
        EXPECT_EQ(r.textColor.a, i < 5 ? 255 : 0) << i;
        EXPECT_EQ(r.outlineColor.a, i < 5 ? 255 : 0) << i;
        EXPECT_EQ(r.backColor.a, i < 5 ? 255 : 0) << i;
        EXPECT_EQ(r.textColor.r, 10); // "Alpha" keeps the colour
        EXPECT_EQ(r.effectBits, 0u);
    }
    auto end = MakeEffect<CRecoloringTextEffect>(100);
    SetConst(*end, "TextEffectAlpha_CType", 1);
    Layout plain;
    ASSERT_TRUE(end->ApplyToText(plain.context));
    for (const auto& r : plain.chars) {
        EXPECT_EQ(r.textColor.a, 255);
        EXPECT_EQ(r.effectBits, 0u); // no cursor once all are revealed
    }
    // Half-way through a window the opacity is half.
    auto mid = MakeEffect<CRecoloringTextEffect>(0);
    // One window over the whole effect puts character 0 inside it at frame 0, and the level is
    // held at 50 % from end to end. 255 * 0.5 = 127.5 is rounded up to 128.
    SetConst(*mid, "TextEffectMove_EffectDuration", 1000);
    SetRange(*mid, "Levels", 50, 50);
    Layout half;
    ASSERT_TRUE(mid->ApplyToText(half.context));
    EXPECT_EQ(half.chars[0].textColor.a, 128);
}

TEST(RecoloringTextEffect, CursorWords) {
    struct Case {
        const char* name;
        int frame, order, direction, width;
        int index;          // the character that carries the cursor
        std::uint32_t word; // its cursor word
    };
    // At frame 50 p = 2000 ms: with a 200 ms delay N = 200 - 2000 mod 401 = -196, opacity 250.
    const std::uint32_t size = (100u << 23) + (100u << 14);
    // The cursor sits on the character whose window is running: number 5 in forward order, and
    // number 4 backwards, because 9 to 5 are done by then. When text disappears the cursor stays
    // on the last character after the end, whereas appearing text has none left by then.
    const std::vector<Case> cases = {
        {"forward", 50, 0, 0, 100, 5, 250 * 64 + 1 + size},
        {"backward", 50, 1, 0, 100, 4, 250 * 64 + 16 + 1 + size},
        {"first frame", 0, 0, 0, 100, 0, 255 * 64 + 1 + size},
        // p = 4000: N = 200 - 4000 mod 401 = -191, opacity 244.
        {"disappear, all done", 100, 0, 1, 100, 9, 244 * 64 + 1 + size},
        // A width beyond nine bits is held at 511 and leaves the height as it was.
        {"wide cursor", 50, 0, 0, 1000, 5, 250 * 64 + 1 + (100u << 23) + (511u << 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = MakeEffect<CRecoloringTextEffect>(c.frame);
        SetConst(*effect, "TextEffectAlpha_CType", 1);
        SetConst(*effect, "TextEffectCommon_Directly", c.order);
        SetConst(*effect, "TextEffectCommon_DirectionMode", c.direction);
        SetConst(*effect, "TextEffectAlpha_ScaleX", c.width);
        Layout layout;
        ASSERT_TRUE(effect->ApplyToText(layout.context));
        // The other nine characters must hold 0, so a second cursor or a stray bit fails as well.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(layout.chars[std::size_t(i)].effectBits, i == c.index ? c.word : 0u) << i;
    }
    // The blink repeats every 2b + 1 ms; a delay of 0 keeps it opaque.
    EXPECT_EQ(PackCursorWord(1, false, 255, 100, 100) & 0x3FC0u, 255u * 64);
}

TEST(RecoloringTextEffect, SlotColoursAndHueBlend) {
    auto effect = MakeEffect<CRecoloringTextEffect>(50);
    // Choice 2 replaces the slot's colour by a given one. The colour number holds red in its
    // lowest byte, so 0xFF0000 comes out as blue, {0, 0, 255}, with the alpha of 128 taken from
    // its own row. The third slot keeps its default and fades.
    SetConst(*effect, "TextEffectAlpha_ApplyTo0", 2);
    effect->FindParameter("TextEffectAlpha_Color0")->SetKeyValue(0, std::uint32_t(0xFF0000));
    static_cast<CParameterComplexColor*>(effect->FindParameter("TextEffectAlpha_Color0"))
        ->SetStartEndColors(0xFF0000, 0xFF0000);
    SetConst(*effect, "TextEffectAlpha_Color0Alpha", 128);
    SetConst(*effect, "TextEffectAlpha_ApplyTo1", 0);
    Layout layout;
    ASSERT_TRUE(effect->ApplyToText(layout.context));
    const auto& waiting = layout.chars[7];
    EXPECT_EQ(waiting.textColor, (richtext::ColorBytes{0, 0, 255, 128}));
    EXPECT_EQ(waiting.outlineColor, (richtext::ColorBytes{10, 20, 30, 255})); // slot left alone
    EXPECT_EQ(waiting.backColor.a, 0);
    // A finished character is back to its original colour, so the replacement colour shows only
    // before and during the window.
    EXPECT_EQ(layout.chars[2].textColor, (richtext::ColorBytes{10, 20, 30, 255}));

    // The hue takes the short way through 0 and the long way through 180.
    EXPECT_NEAR(BlendHue(350, 10, 0.5), 0, 1e-9);
    // The argument order decides the path, as the hue rises from the first value to the second in
    // these calls: 350 to 10 goes up 20 degrees through 0, while 10 to 350 goes up 340, so
    // half-way is 10 + 170 = 180.
    EXPECT_NEAR(BlendHue(10, 350, 0.5), 180, 1e-9);
    EXPECT_NEAR(BlendHue(350, 10, 0.25), 355, 1e-9);
    const HsvColor grey = RgbToHsvColor(0.5, 0.5, 0.5);
    // Only the saturation is checked, because a grey has no meaningful hue.
    EXPECT_EQ(grey.s, 0);
    std::uint8_t r = 0, g = 0, b = 0;
    // Hue 360 is the same red as hue 0 and must not fall outside the last colour sector.
    HsvToRgbBytes({360, 1, 1}, &r, &g, &b);
    EXPECT_EQ((std::array{r, g, b}), (std::array<std::uint8_t, 3>{255, 0, 0}));

    // "Apply to" 0 everywhere: only the cursor changes.
    auto cursorOnly = MakeEffect<CRecoloringTextEffect>(50);
    for (const char* key :
         {"TextEffectAlpha_ApplyTo0", "TextEffectAlpha_ApplyTo1", "TextEffectAlpha_ApplyTo2"})
        SetConst(*cursorOnly, key, 0);
    SetConst(*cursorOnly, "TextEffectAlpha_CType", 2);
    Layout plain;
    ASSERT_TRUE(cursorOnly->ApplyToText(plain.context));
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(plain.chars[std::size_t(i)].textColor.a, 255);
        EXPECT_EQ(plain.chars[std::size_t(i)].effectBits != 0, i == 5);
    }
}

// ---- scroll
// --------------------------------------------------------------------------------------

richtext::TextViewSizes Sizes(int align = 20) {
    // As the expected offsets show, these stand for a box of 300 by 100 and a text 40 high and 200
    // wide. A positive offset moves the text left or up. The ticker therefore runs from -300, a
    // box width to the right, to 200, a text width to the left, and is half-way at -50.
    return {300, 100, 40, 200, align};
}

TEST(ScrollTextEffect, OffsetsOverTheEffect) {
    struct Case {
        const char* name;
        int modeX, modeY, frame;
        bool rtl;
        int align;
        double x, y;
    };
    const std::vector<Case> cases = {
        {"ticker start", 1, 0, 0, false, 20, -300, 0},
        {"ticker middle", 1, 0, 50, false, 20, -50, 0},
        {"ticker end", 1, 0, 100, false, 20, 200, 0},
        {"rtl start", 1, 0, 0, true, 20, 300, 0},
        {"rtl end", 1, 0, 100, true, 20, -200, 0},
        // Bottom-aligned: the text's top (at 60) on the box's bottom, then its bottom on the top.
        {"credits start", 0, 1, 0, false, 21, 0, -40},
        {"credits end", 0, 1, 100, false, 21, 0, 100},
        {"credits top-aligned start", 0, 1, 0, false, 20, 0, -100},
        {"slide in from the right", 5, 0, 0, false, 20, -300, 0},
        {"slide in, placed", 5, 0, 100, false, 20, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = MakeEffect<CScrollTextEffect>(c.frame);
        SetConst(*effect, "TextShiftModeX", c.modeX);
        SetConst(*effect, "TextShiftModeY", c.modeY);
        SetConst(*effect, "TextShiftInvertX", c.rtl);
        Layout layout;
        const richtext::TextViewSizes sizes = Sizes(c.align);
        layout.context.viewSizes = &sizes;
        ASSERT_TRUE(effect->ApplyToText(layout.context));
        // An effect that moves nothing leaves the pointer null, so a null offset means "not
        // scrolled" and there is no pair of zeros to read.
        if (c.x == 0 && c.y == 0) {
            EXPECT_EQ(layout.context.scrollOffset, nullptr);
            continue;
        }
        // The context receives the address of the effect's own pair and not a copy, so the effect
        // must stay alive for as long as the context is read.
        ASSERT_EQ(layout.context.scrollOffset, effect->GetOffset());
        EXPECT_NEAR(layout.context.scrollOffset[0], c.x, 1e-9);
        EXPECT_NEAR(layout.context.scrollOffset[1], c.y, 1e-9);
    }
}

TEST(ScrollTextEffect, OffsetsAddAndMissingSizesRefuse) {
    auto first = MakeEffect<CScrollTextEffect>(0);
    auto second = MakeEffect<CScrollTextEffect>(0);
    SetConst(*second, "TextShiftModeX", 0);
    SetConst(*second, "TextShiftModeY", 6);
    Layout layout;
    const richtext::TextViewSizes sizes = Sizes();
    layout.context.viewSizes = &sizes;
    ASSERT_TRUE(first->ApplyToText(layout.context));
    ASSERT_TRUE(second->ApplyToText(layout.context));
    // The second effect adds its share to the pair already in the context, which belongs to the
    // first. X comes from the first effect (-300) and Y from the second (-100), and the pointer
    // stays the same.
    EXPECT_EQ(layout.context.scrollOffset, first->GetOffset());
    EXPECT_DOUBLE_EQ(first->GetOffset()[0], -300);
    EXPECT_DOUBLE_EQ(first->GetOffset()[1], -100);
    EXPECT_TRUE(first->IsAnimatedAt(0)); // the sum moved

    // Both modes 0: nothing is contributed.
    auto none = MakeEffect<CScrollTextEffect>(0);
    SetConst(*none, "TextShiftModeX", 0);
    double pair[2] = {5, 6};
    // A local pair plays the part of an offset left by an earlier effect. An effect with nothing
    // to add must change neither the numbers nor refuse.
    layout.context.scrollOffset = pair;
    ASSERT_TRUE(none->ApplyToText(layout.context));
    EXPECT_EQ(pair[0], 5);
    EXPECT_EQ(pair[1], 6);

    // No view sizes: the effect refuses and clears the offset.
    Layout bare;
    bare.context.scrollOffset = pair;
    EXPECT_FALSE(first->ApplyToText(bare.context));
    // Clearing the pointer on refusal keeps an offset from an earlier layout from being used by
    // accident.
    EXPECT_EQ(bare.context.scrollOffset, nullptr);
}

// ---- shift position
// ------------------------------------------------------------------------------

TEST(ShiftPositionTextEffect, OffsetsByMode) {
    {
        // The static point at the centre: every waiting character starts there.
        auto effect = MakeEffect<CShiftPositionTextEffect>(0);
        // Offset mode 2 aims at the static point, which by default lies at 50 % of the box each
        // way: 120 and 40 in a box of 240 by 80.
        SetConst(*effect, "TextEffectMove_Offset", 2);
        Layout layout;
        ASSERT_TRUE(effect->ApplyToText(layout.context));
        for (int i = 1; i < 10; ++i) {
            EXPECT_EQ(layout.chars[std::size_t(i)].x, 120) << i;
            EXPECT_EQ(layout.chars[std::size_t(i)].y, 40) << i;
        }
        // Character 0 is already in its window, but at its start the whole offset still applies,
        // so it stands where the waiting ones do.
        EXPECT_EQ(layout.chars[0].x, 120); // at the start of its window
    }
    {
        // A fixed vector at 45 degrees, the diagonal long, up and to the left.
        auto effect = MakeEffect<CShiftPositionTextEffect>(0);
        SetConst(*effect, "TextEffectMove_Offset", 0);
        Layout layout;
        ASSERT_TRUE(effect->ApplyToText(layout.context));
        // The diagonal is sqrt(64000) = 252.98, and its share along each axis at 45 degrees is
        // 178.89, rounded to 179. Character 3 thus goes from (72, 40) to (-107, -139).
        const double d = std::sqrt(240.0 * 240 + 80 * 80) / std::sqrt(2.0);
        EXPECT_EQ(layout.chars[3].x, 72 + std::lround(-d));
        EXPECT_EQ(layout.chars[3].y, 40 + std::lround(-d));
    }
    {
        // To the left edge at angle 0: each waiting character stands at minus its advance.
        auto effect = MakeEffect<CShiftPositionTextEffect>(0);
        // The distance differs by character, because each one stops where its right side touches
        // the left edge: number 0 moves by 24, number 3 by 72 + 24 = 96.
        SetConst(*effect, "TextEffectMove_Angle", 0);
        Layout layout;
        ASSERT_TRUE(effect->ApplyToText(layout.context));
        for (const auto& r : layout.chars) {
            EXPECT_EQ(r.x, -24);
            EXPECT_EQ(r.y, 40);
        }
    }
    {
        // A turn of 90 degrees per character: left, down, right, up.
        auto effect = MakeEffect<CShiftPositionTextEffect>(0);
        SetConst(*effect, "TextEffectMove_Angle", 0);
        // The added angle is in tenths of a degree and is multiplied by the character's place, so
        // number 4 has turned by 360 degrees and goes left again like number 0. A sideways move
        // leaves y alone, and an upward or downward one leaves x alone.
        SetConst(*effect, "TextEffectMove_AddAngle", 900);
        Layout layout;
        ASSERT_TRUE(effect->ApplyToText(layout.context));
        const auto& c = layout.chars;
        EXPECT_EQ(c[0].x, -24);
        EXPECT_EQ(c[1].x, 24);
        EXPECT_GT(c[1].y, 80); // below the box
        EXPECT_EQ(c[2].x, 240);
        EXPECT_EQ(c[3].y, 0);
        EXPECT_EQ(c[3].x, 72);
        EXPECT_EQ(c[4].x, -24);
    }
    {
        // No tracking point: the editor's origin is the target.
        auto effect = MakeEffect<CShiftPositionTextEffect>(0);
        SetConst(*effect, "TextEffectMove_Offset", 10);
        Layout layout;
        ASSERT_TRUE(effect->ApplyToText(layout.context));
        EXPECT_EQ(layout.chars[4].x, 0);
        EXPECT_EQ(layout.chars[4].y, 0);
        EXPECT_EQ(effect->GetBoundPos(), (CPointD{0, 0}));
    }
    {
        // Disappearing: finished units stay at the full offset.
        auto effect = MakeEffect<CShiftPositionTextEffect>(100);
        // When text disappears the roles swap: a finished character is the one that is gone, so at
        // the last frame the full offset applies to the whole row.
        SetConst(*effect, "TextEffectCommon_DirectionMode", 1);
        SetConst(*effect, "TextEffectMove_Offset", 2);
        Layout layout;
        ASSERT_TRUE(effect->ApplyToText(layout.context));
        for (const auto& r : layout.chars)
            EXPECT_EQ(r.x, 120);
    }
}

TEST(ShiftPositionTextEffect, StaticPointHandleIsHitAndDraggedOnlyInModeTwo) {
    // The object's rectangle (100, 50)-(300, 150); the default point (50 %, 50 %) is (200, 100).
    auto effect = MakeEffect<CShiftPositionTextEffect>(0, 1);
    effect->SetRect(100, 50, 300, 150);
    const RECT window{100, 50, 300, 150};
    const POINT centre{200, 100};
    struct Case {
        int mode;
        bool shown;
        int hit;
    };
    // The handle can be hit only while mode 2 is chosen and ShowPoint is ticked. GetPointHit then
    // gives the handle's number, or -1 for none, and GetHitCodeInRect turns the same answer into
    // 10 or 0.
    for (const Case c : {Case{2, true, 1}, Case{2, false, -1}, Case{0, true, -1}, Case{1, true, -1},
                         Case{10, true, -1}}) {
        SetConst(*effect, "TextEffectMove_Offset", c.mode);
        effect->FindParameter("TextEffectMove_ShowPoint")->SetChecked(c.shown ? 1 : 0);
        EXPECT_EQ(effect->GetPointHit(centre, window, nullptr), c.hit) << c.mode << c.shown;
        EXPECT_EQ(effect->GetHitCodeInRect(centre, window, nullptr), c.hit > 0 ? 10 : 0);
    }
    // The loop above ends in mode 10, so mode 2 is set again before the remaining checks.
    SetConst(*effect, "TextEffectMove_Offset", 2);
    effect->FindParameter("TextEffectMove_ShowPoint")->SetChecked(1);
    EXPECT_EQ(effect->GetPointHit({240, 100}, window, nullptr), -1) << "off the point";
    // At zoom 2 the window rectangle is twice as large: the point is found there.
    EXPECT_EQ(effect->GetPointHit({400, 200}, {200, 100, 600, 300}, nullptr), 1);

    // The canvas drags the handle's frame: a point rectangle at (200, 100) moved to (150, 75)
    // and then to (400, 50) writes X and Y in hundredths of a percent of the rectangle.
    effect->SetActivePoint(1);
    // The active handle's frame is a rectangle without width or height, lying on the point itself.
    EXPECT_EQ(effect->GetFrameRect(), (CRectD{200, 100, 200, 100}));
    effect->BeginPointDrag(1);
    effect->DragPoint(1, {150, 75, 150, 75});
    std::int32_t x = 0, y = 0;
    effect->FindParameter("TextEffectMove_StaticPointX")->GetKeyValue(0, &x);
    effect->FindParameter("TextEffectMove_StaticPointY")->GetKeyValue(0, &y);
    // (150 - 100) / 200 across and (75 - 50) / 100 down are both 25 %, stored as 2500.
    EXPECT_EQ(x, 2500);
    EXPECT_EQ(y, 2500);
    effect->DragPoint(1, {400, 50, 400, 50});
    effect->FindParameter("TextEffectMove_StaticPointX")->GetKeyValue(0, &x);
    effect->FindParameter("TextEffectMove_StaticPointY")->GetKeyValue(0, &y);
    // The point may leave the object: (400 - 100) / 200 is 150 %, stored as 15000 and not held to
    // 100 %.
    EXPECT_EQ(x, 15000);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(effect->GetFrameRect(), (CRectD{400, 50, 400, 50}));
    effect->EndPointDrag(1);
    // Ending the drag also drops the active handle, so the frame is the whole object's rectangle
    // again.
    EXPECT_EQ(effect->GetFrameRect(), effect->GetRectF()) << "no active handle";
    // Another handle number moves nothing.
    effect->BeginPointDrag(2);
    effect->DragPoint(2, {100, 50, 100, 50});
    effect->FindParameter("TextEffectMove_StaticPointX")->GetKeyValue(0, &x);
    EXPECT_EQ(x, 15000);
}

// ---- glyph FX
// ------------------------------------------------------------------------------------

TEST(GlyphFXTextEffect, TransformsByType) {
    {
        // Scaling from nothing about the half-advance, half-height pivot.
        auto effect = MakeEffect<CGlyphFXTextEffect>(50);
        Layout layout;
        ASSERT_TRUE(effect->ApplyToText(layout.context));
        ASSERT_EQ(layout.context.transforms.size(), 10u);
        EXPECT_TRUE(layout.context.transforms[2].IsIdentity());
        // Scaling about a pivot leaves the pivot in place, so at scale 0 the translation is the
        // pivot itself: half the advance of 24 is 12, and half the cell height of 40 is 20,
        // negative because y grows downwards.
        const auto& w = layout.context.transforms[8];
        EXPECT_EQ(w.sx, 0);
        EXPECT_EQ(w.sy, 0);
        EXPECT_DOUBLE_EQ(w.tx, 12);
        EXPECT_DOUBLE_EQ(w.ty, -20); // half-way up the cell from the baseline
    }
    {
        // Turning about the vertical axis at 90 degrees: the width goes to 0.
        auto effect = MakeEffect<CGlyphFXTextEffect>(0);
        SetConst(*effect, "TextEffectTransform_Mode", 1);
        SetConst(*effect, "TextEffectTransform_RotationMode", 1);
        SetRange(*effect, "TextEffectTransform_Angle", 900, 0);
        Layout layout;
        ASSERT_TRUE(effect->ApplyToText(layout.context));
        // The width follows the cosine, and the cosine of 90 degrees is a tiny nonzero number in
        // floating point, hence the tolerance. The height is untouched and can be compared as it
        // stands.
        EXPECT_NEAR(layout.context.transforms[5].sx, 0, 1e-12);
        EXPECT_DOUBLE_EQ(layout.context.transforms[5].sy, 1);
    }
    {
        // Skew at 90 degrees: the glyph vanishes until the angle is small.
        auto effect = MakeEffect<CGlyphFXTextEffect>(50);
        // The tangent has no finite value at 90 degrees, so a waiting glyph gets scale 0 both ways
        // in place of a shear. Finished ones return to the identity.
        SetConst(*effect, "TextEffectTransform_Mode", 2);
        Layout layout;
        ASSERT_TRUE(effect->ApplyToText(layout.context));
        const auto& gone = layout.context.transforms[9];
        EXPECT_EQ(gone.sx, 0);
        EXPECT_EQ(gone.sy, 0);
        EXPECT_TRUE(layout.context.transforms[0].IsIdentity());
    }
    {
        // Disappearing with 0 to 90 degrees: finished units keep 0, waiting ones 90.
        auto effect = MakeEffect<CGlyphFXTextEffect>(50);
        SetConst(*effect, "TextEffectCommon_DirectionMode", 1);
        SetConst(*effect, "TextEffectTransform_Mode", 1);
        SetRange(*effect, "TextEffectTransform_Angle", 0, 900);
        Layout layout;
        ASSERT_TRUE(effect->ApplyToText(layout.context));
        EXPECT_TRUE(layout.context.transforms[1].IsIdentity());
        EXPECT_NEAR(layout.context.transforms[8].sx, 0, 1e-12);
        // For a quarter turn sx is cos 90 = 0 and shy, the part of x that goes into y, is sin 90 =
        // 1.
        EXPECT_NEAR(layout.context.transforms[8].shy, 1, 1e-12);
    }
}

TEST(GlyphFXTextEffect, TwoEffectsComposeInListOrder) {
    // Equal values at both ends hold each effect constant, so only the order of the two differs
    // between the runs. The zoom is 200 % in x and 100 % in y.
    auto scale = MakeEffect<CGlyphFXTextEffect>(0);
    SetRange(*scale, "TextEffectTransform_ZoomValuesX", 20000, 20000);
    SetRange(*scale, "TextEffectTransform_ZoomValuesY", 10000, 10000);
    auto turn = MakeEffect<CGlyphFXTextEffect>(0);
    SetConst(*turn, "TextEffectTransform_Mode", 1);
    SetRange(*turn, "TextEffectTransform_Angle", 900, 900);
    // The transform is returned by value, because the layout it came from ends with the lambda.
    // The checks are EXPECT because ASSERT cannot be used where a value is returned.
    auto run = [&](CGlyphFXTextEffect& a, CGlyphFXTextEffect& b) {
        Layout layout;
        EXPECT_TRUE(a.ApplyToText(layout.context));
        EXPECT_TRUE(b.ApplyToText(layout.context));
        return layout.context.transforms[3];
    };
    const auto scaleThenTurn = run(*scale, *turn);
    const auto turnThenScale = run(*turn, *scale);
    // x' = rotate(scale(x)): a unit x step goes to (0, 2) about the pivot.
    EXPECT_NEAR(scaleThenTurn.sx, 0, 1e-12);
    EXPECT_NEAR(scaleThenTurn.shy, 2, 1e-12);
    EXPECT_NEAR(turnThenScale.shy, 1, 1e-12);
    // Turning first sends a unit y step to x = -1, and the later zoom doubles that to -2. The x
    // step ends up on the y axis, which is not zoomed, so shy stays 1.
    EXPECT_NEAR(turnThenScale.shx, -2, 1e-12);
}

} // namespace
