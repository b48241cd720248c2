#include "ui/dialogs/ObjectPositionRules.h"

#include <gtest/gtest.h>

using qc::ui::ObjectPositionInputs;
using qc::ui::PositionRule;

namespace {

struct Case {
    const char* name;
    ObjectPositionInputs in;
    PositionRule rule;
    int start, duration;
    bool lockStart, lockEnd;
};

ObjectPositionInputs Effect(int cursor, int parent, int suggested = 0, bool wholeKind = false) {
    ObjectPositionInputs in;
    in.frameRate = 25;
    in.cursor = cursor, in.parentDuration = parent, in.suggestedDuration = suggested;
    in.effect = true, in.wholeParentKind = wholeKind, in.sceneLevel = false;
    return in;
}

ObjectPositionInputs Transition(int parent, int ms, bool fadeIn = false, double rate = 25) {
    ObjectPositionInputs in;
    in.frameRate = rate;
    in.cursor = 30, in.parentDuration = parent;
    in.effect = in.transitionLike = true, in.transitionMs = ms, in.fromSceneStart = fadeIn;
    in.sceneLevel = false;
    return in;
}

ObjectPositionInputs Video(int cursor, int parent, int length) {
    ObjectPositionInputs in;
    in.frameRate = 25;
    in.cursor = cursor, in.parentDuration = parent, in.fixedDuration = length;
    return in;
}

} // namespace

// What the wizard gives on OK without a change: effects keep within their parent, transitions
// take the default transition length at the parent's end (fade-ins at its start), media their
// own length.
TEST(ObjectPositionRules, DefaultsOfEffectsTransitionsAndMedia) {
    using R = PositionRule;
    // clang-format off
    const Case cases[] = {
        {"effect at the parent's start",   Effect(0, 100),            R::WholeParent,    0,  100, false, true},
        {"effect inside the parent",       Effect(30, 100),           R::FromCursor,     30, 70,  false, false},
        {"effect with a default length",   Effect(30, 100, 40),       R::FromCursor,     30, 40,  false, false},
        {"whole-parent effect kind",       Effect(30, 100, 0, true),  R::WholeParent,    0,  100, false, true},
        {"cursor after the parent",        Effect(120, 100),          R::FromCursor,     120, 250, false, false},
        {"wipe on a 100-frame clip",       Transition(100, 1000),     R::ToSceneEnd,     75, 25,  true,  true},
        {"wipe longer than its parent",    Transition(10, 1000),      R::ToSceneEnd,     0,  10,  true,  true},
        {"fade-in at the start",           Transition(100, 1000, true), R::FromSceneStart, 0, 25, false, false},
        {"1.5 s audio fade rounds up",     Transition(100, 1500, true), R::FromSceneStart, 0, 38, false, false},
        {"one second at 29.97 fps",        Transition(100, 1000, false, 29.97), R::ToSceneEnd, 70, 30, true, true},
        {"video keeps its length",         Video(30, 100, 250),       R::FromCursor,     30, 250, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(qc::ui::InitialPositionRule(c.in), c.rule) << c.name;
        const auto placed = qc::ui::DefaultPositionPlacement(c.in);
        EXPECT_EQ(placed.start, c.start) << c.name;
        EXPECT_EQ(placed.duration, c.duration) << c.name;
        EXPECT_EQ(placed.lockStart, c.lockStart) << c.name;
        EXPECT_EQ(placed.lockEnd, c.lockEnd) << c.name;
    }
}

// The other rules as the user picks them: ends clamp to the cursor or the parent, a fixed length
// is kept and pushed right of zero, a manual position caps by the parent.
TEST(ObjectPositionRules, RulesPlaceFromTheirFields) {
    using R = PositionRule;
    ObjectPositionInputs in = Effect(30, 100);
    in.workStart = 10, in.workEnd = 50;
    auto place = [&](R rule, int current, ObjectPositionInputs i) {
        const auto p = qc::ui::PlaceByRule(i, rule, qc::ui::FieldsForRule(i, rule, current));
        return std::pair{p.start, p.duration};
    };
    EXPECT_EQ(place(R::ByWorkArea, 0, in), std::pair(10, 40));
    EXPECT_EQ(place(R::ToCursor, 0, in), std::pair(0, 30));
    EXPECT_EQ(place(R::ToSceneEnd, 60, in), std::pair(40, 60));
    EXPECT_EQ(place(R::ToSceneEnd, 160, in), std::pair(0, 100));
    EXPECT_EQ(place(R::FromSceneStart, 45, in), std::pair(0, 45));
    EXPECT_EQ(place(R::FromManual, 0, in), std::pair(30, 70));
    const ObjectPositionInputs video = Video(30, 100, 250);
    EXPECT_EQ(place(R::ToCursor, 0, video), std::pair(0, 250));
    EXPECT_EQ(place(R::ToSceneEnd, 0, video), std::pair(0, 250));
    // The transition's "To cursor position" is capped by its default length.
    EXPECT_EQ(place(R::ToCursor, 0, Transition(100, 1000)), std::pair(5, 25));
}
