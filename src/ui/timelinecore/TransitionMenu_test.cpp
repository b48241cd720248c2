// The transition menu's item states and the audio-fade commands over "FlagsMix".
#include <gtest/gtest.h>

#include "ui/timelinecore/TransitionMenu.h"

namespace {

using namespace qc::timeline;

TransitionSide Media(bool audio, std::uint32_t flags = 0, bool transition = false) {
    TransitionSide s;
    s.hasMix = true;
    s.hasAudio = audio;
    s.flags = flags;
    s.hasTransition = transition;
    return s;
}

// The fades as one table: each row starts from two flag words, runs one command and gives the
// words after it and the menu's checks then.
TEST(TransitionMenu, AudioFadesFollowTheCommandsAndChecks) {
    struct Case {
        const char* what;
        bool a1, a2;
        std::uint32_t f1, f2;
        unsigned id;
        std::uint32_t e1, e2;
        unsigned checkedAfter; // 0: nothing checked
    } cases[] = {
        {"none, both", true, true, 0, 0, kAudioFadeBoth, 2, 1, kAudioFadeBoth},
        {"both, both again", true, true, 2, 1, kAudioFadeBoth, 0, 0, 0},
        {"both, in only", true, true, 2, 1, kAudioFadeInOnly, 0, 1, kAudioFadeInOnly},
        {"both, out only", true, true, 2, 1, kAudioFadeOutOnly, 2, 0, kAudioFadeOutOnly},
        {"out only, out only", true, true, 2, 0, kAudioFadeOutOnly, 0, 0, 0},
        {"in only, out only", true, true, 0, 1, kAudioFadeOutOnly, 2, 0, kAudioFadeOutOnly},
        {"image then audio, in only", false, true, 0, 0, kAudioFadeInOnly, 0, 1, kAudioFadeInOnly},
        // Other bits of the words survive.
        {"other bits", true, true, 0x10, 0x20, kAudioFadeBoth, 0x12, 0x21, kAudioFadeBoth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint32_t f1 = c.f1, f2 = c.f2;
        ASSERT_TRUE(ApplyAudioFadeCommand(c.id, c.a1, c.a2, f1, f2));
        EXPECT_EQ(f1, c.e1);
        EXPECT_EQ(f2, c.e2);
        TransitionMenuInput in;
        in.first = Media(c.a1, f1);
        in.second = Media(c.a2, f2);
        const TransitionMenuState s = GetTransitionMenuState(in);
        for (unsigned id : {kAudioFadeBoth, kAudioFadeOutOnly, kAudioFadeInOnly})
            EXPECT_EQ(s.Checked(id), id == c.checkedAfter) << id;
    }
    std::uint32_t a = 0, b = 0;
    EXPECT_FALSE(ApplyAudioFadeCommand(kRemoveBoth, true, true, a, b));
}

// Which fade items are offered: two clips with audio all three; an image then a clip with audio
// only "fade in"; without audio on either side the pop-up is greyed. An object without a mix block
// has no audio for the menu.
TEST(TransitionMenu, AudioItemsFollowWhichSideHasAudio) {
    struct Case {
        TransitionSide first, second;
        bool both, out, in, greyed;
    } cases[] = {
        {Media(true), Media(true), true, true, true, false},
        {Media(false), Media(true), false, false, true, false},
        {Media(true), Media(false), false, true, false, false},
        {Media(false), Media(false), false, false, false, true},
        {TransitionSide{false, false, true, 0}, Media(true), false, false, true, false},
    };
    for (const Case& c : cases) {
        TransitionMenuInput in;
        in.first = c.first;
        in.second = c.second;
        const TransitionMenuState s = GetTransitionMenuState(in);
        EXPECT_EQ(s.Enabled(kAudioFadeBoth), c.both);
        EXPECT_EQ(s.Enabled(kAudioFadeOutOnly), c.out);
        EXPECT_EQ(s.Enabled(kAudioFadeInOnly), c.in);
        EXPECT_EQ(s.audioGreyed, c.greyed);
    }
}

// Before any template was applied the three "Set last used" items show "-" and are greyed; with a
// last used key and the templates pane they are offered, the fade-in forms only when the template
// may go on both sides.
TEST(TransitionMenu, LastUsedItemsNeedAKeyAndThePane) {
    TransitionMenuInput in;
    in.first = Media(true);
    in.second = Media(true);
    in.templatesPane = true;
    TransitionMenuState s = GetTransitionMenuState(in);
    EXPECT_EQ(s.lastUsedCaption, "-");
    for (unsigned id : {kLastUsedFadeOut, kLastUsedFadeIn, kLastUsedBoth})
        EXPECT_FALSE(s.Enabled(id)) << id;
    in.lastUsedName = "Dissolve";
    in.lastUsedKey = "{K}";
    s = GetTransitionMenuState(in);
    EXPECT_EQ(s.lastUsedCaption, "Dissolve");
    for (unsigned id : {kLastUsedFadeOut, kLastUsedFadeIn, kLastUsedBoth})
        EXPECT_TRUE(s.Enabled(id)) << id;
    in.lastUsedBothSides = false;
    s = GetTransitionMenuState(in);
    EXPECT_TRUE(s.Enabled(kLastUsedFadeOut));
    EXPECT_FALSE(s.Enabled(kLastUsedFadeIn));
    EXPECT_FALSE(s.Enabled(kLastUsedBoth));
    in.lastUsedBothSides = true;
    in.templatesPane = false;
    EXPECT_FALSE(GetTransitionMenuState(in).Enabled(kLastUsedFadeOut));
    in.templatesPane = true;
    in.second.hasMix = false;
    s = GetTransitionMenuState(in);
    EXPECT_TRUE(s.Enabled(kLastUsedFadeOut));
    EXPECT_FALSE(s.Enabled(kLastUsedFadeIn));
    EXPECT_FALSE(s.Enabled(kLastUsedBoth));
}

// The remove and find items: each side's items follow its transition; one two-sided transition
// over the joint greys both sides and offers the "Transition" pop-up's find items instead.
TEST(TransitionMenu, RemoveAndFindItemsFollowThePanesAnswers) {
    TransitionMenuInput in;
    in.first = Media(false);
    in.second = Media(false);
    TransitionMenuState s = GetTransitionMenuState(in);
    EXPECT_TRUE(s.nothing);
    EXPECT_FALSE(NeedsPaneAnswers(in.first, in.second));
    for (unsigned id : {kRemoveFadeOut, kRemoveFadeIn, kRemoveBoth, kFindBothTemplate})
        EXPECT_FALSE(s.Enabled(id)) << id;

    in.first.hasTransition = true;
    ASSERT_TRUE(NeedsPaneAnswers(in.first, in.second));
    in.outAnswer = PairSideAnswer{true, false, false, false};
    in.inAnswer = PairSideAnswer{false, false, true, false};
    s = GetTransitionMenuState(in);
    EXPECT_TRUE(s.Enabled(kRemoveFadeOut));
    EXPECT_TRUE(s.Enabled(kFindFadeOutPreview));
    EXPECT_FALSE(s.Enabled(kRemoveFadeIn));
    EXPECT_TRUE(s.Enabled(kRemoveBoth));
    EXPECT_FALSE(s.Enabled(kFindBothTemplate));

    // A two-sided mix-out with no mix-in on the second: one transition over the joint.
    in.outAnswer = PairSideAnswer{true, true, false, false};
    s = GetTransitionMenuState(in);
    EXPECT_FALSE(s.Enabled(kRemoveFadeOut));
    EXPECT_TRUE(s.Enabled(kFindBothTemplate));
    EXPECT_TRUE(s.Enabled(kFindBothPreview));

    // Both sides two-sided.
    in.second.hasTransition = true;
    in.outAnswer = PairSideAnswer{true, true, true, true};
    in.inAnswer = PairSideAnswer{true, true, true, true};
    s = GetTransitionMenuState(in);
    EXPECT_FALSE(s.Enabled(kRemoveFadeOut));
    EXPECT_FALSE(s.Enabled(kRemoveFadeIn));
    EXPECT_TRUE(s.Enabled(kRemoveBoth));
    EXPECT_TRUE(s.Enabled(kFindBothTemplate));
    // Without the pane's answers the find items of the whole transition stay greyed.
    in.outAnswer.reset();
    in.inAnswer.reset();
    s = GetTransitionMenuState(in);
    EXPECT_TRUE(s.Enabled(kRemoveFadeOut));
    EXPECT_FALSE(s.Enabled(kFindBothTemplate));
}

} // namespace
