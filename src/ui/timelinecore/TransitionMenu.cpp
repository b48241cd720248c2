/*
 * Works out which items of a transition menu are enabled and checked for two neighbouring clips,
 * and applies the audio-fade commands to their flag words. Each clip is first read into a side;
 * the pane's answers matter only if a side has a transition. The state is computed afresh from its
 * input, so it must be rebuilt after a command changes the flags.
 */
#include "ui/timelinecore/TransitionMenu.h"

#include "model/objectbase/BaseObject.h"

namespace qc::timeline {

bool TransitionMenuState::Enabled(unsigned id) const {
    // An id with no entry counts as enabled, yet as unchecked in Checked.
    auto it = items.find(id);
    return it == items.end() || it->second.enabled;
}

bool TransitionMenuState::Checked(unsigned id) const {
    auto it = items.find(id);
    return it != items.end() && it->second.checked;
}

TransitionSide ReadTransitionSide(const CBaseObject* object, bool first) {
    TransitionSide s;
    const MixSettings* mix = object ? object->GetMixSettings() : nullptr;
    if (!mix)
        return s;
    s.hasMix = true;
    s.hasTransition = first ? mix->RightTransition != nullptr : mix->LeftTransition != nullptr;
    s.hasAudio = object->HasPlayableAudio();
    s.flags = mix->FlagsMix;
    return s;
}

bool NeedsPaneAnswers(const TransitionSide& first, const TransitionSide& second) {
    return first.hasTransition || second.hasTransition;
}

TransitionMenuState GetTransitionMenuState(const TransitionMenuInput& in) {
    TransitionMenuState st;
    auto set = [&](unsigned id, bool enabled, bool checked = false) {
        st.items[id] = TransitionItemState{enabled, checked};
    };
    const bool noFadeOut = !in.first.hasTransition;
    const bool noFadeIn = !in.second.hasTransition;
    st.nothing = noFadeOut && noFadeIn;

    // Audio fades.
    const bool a1 = in.first.hasMix && in.first.hasAudio;
    const bool a2 = in.second.hasMix && in.second.hasAudio;
    const bool outOn = a1 && (in.first.flags & 2u);
    const bool inOn = a2 && (in.second.flags & 1u);
    // The checks exclude one another: flags 2 and 1 check only the "both" item, 2 and 0 only "out
    // only".
    st.audioGreyed = !a1 && !a2;
    set(kAudioFadeBoth, a1 && a2, outOn && inOn);
    set(kAudioFadeOutOnly, a1, outOn && !inOn);
    set(kAudioFadeInOnly, a2, inOn && !outOn);

    // Video transitions.
    bool outGreyed = noFadeOut;
    bool inGreyed = noFadeIn;
    bool findBoth = false;
    // With either answer unset, greying rests on each side's own transition and findBoth stays
    // false.
    if (!st.nothing && in.outAnswer && in.inAnswer) {
        const PairSideAnswer& o = *in.outAnswer;
        const PairSideAnswer& i = *in.inAnswer;
        // A two-sided mix-out with no mix-in opposite spans the joint alone: outGreyed is set
        // here, inGreyed already holds through noFadeIn, so findBoth becomes true.
        if ((o.exists && o.otherExists && o.twoSided && o.otherTwoSided) ||
            (o.twoSided && noFadeIn))
            outGreyed = true;
        if (i.exists && i.otherExists && i.twoSided && i.otherTwoSided)
            inGreyed = true;
        findBoth = in.first.hasTransition && outGreyed && inGreyed;
    }
    for (unsigned id : {kRemoveFadeOut, kFindFadeOutTemplate, kFindFadeOutPreview})
        set(id, !outGreyed);
    for (unsigned id : {kRemoveFadeIn, kFindFadeInTemplate, kFindFadeInPreview})
        set(id, !inGreyed);
    set(kRemoveBoth, !st.nothing);
    set(kFindBothTemplate, findBoth);
    set(kFindBothPreview, findBoth);

    // The last used transition.
    st.lastUsedCaption = in.lastUsedName.empty() ? "-" : in.lastUsedName;
    const bool noLast = !in.templatesPane || in.lastUsedKey.empty();
    const bool greyFirst = !in.first.hasMix || noLast;
    // A template not allowed on both sides loses the fade-in and "both" items but keeps fade-out.
    const bool greySecond = !in.second.hasMix || noLast || !in.lastUsedBothSides;
    set(kLastUsedFadeOut, !greyFirst);
    set(kLastUsedFadeIn, !greySecond);
    set(kLastUsedBoth, !greyFirst && !greySecond);

    set(kShowBasicEffects, in.basicEffectsPane);
    set(kShowTemplates, in.templatesPane);
    return st;
}

bool ApplyAudioFadeCommand(unsigned id, bool firstAudio, bool secondAudio,
                           std::uint32_t& firstFlags, std::uint32_t& secondFlags) {
    // Both states are taken before any bit changes, as the cases below test them after editing the
    // words.
    const bool outOn = firstAudio && (firstFlags & 2u);
    const bool inOn = secondAudio && (secondFlags & 1u);
    switch (id) {
    case kAudioFadeBoth:
        // Clears only when both fades are on; a single active fade is completed to both.
        if (outOn && inOn) {
            firstFlags &= ~2u;
            secondFlags &= ~1u;
        } else {
            firstFlags |= 2u;
            secondFlags |= 1u;
        }
        return true;
    case kAudioFadeOutOnly:
        if (secondAudio)
            secondFlags &= ~1u;
        // Coming from both fades, the bit is cleared so that the toggle sets it again: 2 and 1
        // become 2 and 0, while 2 and 0 become 0 and 0.
        if (outOn && inOn)
            firstFlags &= ~2u;
        firstFlags ^= 2u;
        return true;
    case kAudioFadeInOnly:
        if (firstAudio)
            firstFlags &= ~2u;
        if (outOn && inOn)
            secondFlags &= ~1u;
        secondFlags ^= 1u;
        return true;
    default:
        return false;
    }
}

} // namespace qc::timeline
