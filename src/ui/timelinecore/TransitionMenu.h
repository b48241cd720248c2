#pragma once
// The rules of the transition menu at the joint of two mixed clips: which of its items are
// greyed or checked from the two objects' transitions, the transitions pane's answers about the
// pair and the last used transition, and how the audio-fade commands change the "FlagsMix" bits
// of the two objects (bit value 1: fade-in over the mix-in, 2: fade-out over the mix-out).

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "ui/commands/CommandIds.h"

class CBaseObject;

namespace qc::timeline {

constexpr unsigned kTransitionMenu = 588;

enum TransitionCommand : unsigned {
    kRemoveFadeOut = ui::ID_REMOVE_FADE_OUT,
    kRemoveFadeIn = ui::ID_REMOVE_FADE_IN,
    kRemoveBoth = ui::ID_REMOVE_BOTH_TRANSITIONS,
    kLastUsedFadeOut = ui::ID_LAST_USED_FADE_OUT,
    kLastUsedFadeIn = ui::ID_LAST_USED_FADE_IN,
    kLastUsedBoth = ui::ID_LAST_USED_BOTH,
    kFindFadeOutTemplate = ui::ID_FIND_FADE_OUT_TEMPLATE,
    kFindFadeOutPreview = ui::ID_FIND_FADE_OUT_PREVIEW,
    kFindFadeInTemplate = ui::ID_FIND_FADE_IN_TEMPLATE,
    kFindFadeInPreview = ui::ID_FIND_FADE_IN_PREVIEW,
    kShowBasicEffects = ui::ID_SHOW_BASIC_EFFECTS,
    kShowTemplates = ui::ID_SHOW_TEMPLATES,
    kFindBothTemplate = ui::ID_FIND_BOTH_TEMPLATE,
    kFindBothPreview = ui::ID_FIND_BOTH_PREVIEW,
    kAudioFadeBoth = ui::ID_USE_FADE_OUT_AND_FADE_IN,
    kAudioFadeOutOnly = ui::ID_USE_FADE_OUT_ONLY,
    kAudioFadeInOnly = ui::ID_USE_FADE_IN_ONLY,
};

// What the transitions pane reports of one side of a pair: whether that side's transition exists
// and is two-sided (its template's first scene has a positive "TemplateType"), and the same of the
// opposite side.
struct PairSideAnswer {
    bool exists = false;
    bool twoSided = false;
    bool otherExists = false;
    bool otherTwoSided = false;
};

// One object of the pair as the menu sees it.
struct TransitionSide {
    bool hasMix = false;        // the object has a mix block
    bool hasTransition = false; // first: a mix-out transition; second: a mix-in transition
    bool hasAudio = false;      // a mix block and playable audio
    std::uint32_t flags = 0;    // "FlagsMix"
};

// Reads a side from an object: first (outgoing) looks at the mix-out, second at the mix-in.
TransitionSide ReadTransitionSide(const CBaseObject* object, bool first);

struct TransitionMenuInput {
    TransitionSide first, second;
    // The pane's answers for the first's mix-out and the second's mix-in (unset: not asked).
    std::optional<PairSideAnswer> outAnswer, inAnswer;
    bool templatesPane = false;
    bool basicEffectsPane = false;
    std::string lastUsedName;
    std::string lastUsedKey;
    bool lastUsedBothSides = true;
};

struct TransitionItemState {
    bool enabled = true;
    bool checked = false;
};

struct TransitionMenuState {
    std::map<unsigned, TransitionItemState> items;
    // The "Set last used: %s" argument ("-" without a name).
    std::string lastUsedCaption;
    // The "Audio transition" pop-up as a whole is greyed.
    bool audioGreyed = false;
    // Neither side carries a transition (the pane is not asked).
    bool nothing = false;
    bool Enabled(unsigned id) const;
    bool Checked(unsigned id) const;
};

// Whether the pane is asked about the pair at all.
bool NeedsPaneAnswers(const TransitionSide& first, const TransitionSide& second);
TransitionMenuState GetTransitionMenuState(const TransitionMenuInput& in);

// The audio-fade commands (35738 to 35740) on the two flag words; false for other ids.
bool ApplyAudioFadeCommand(unsigned id, bool firstAudio, bool secondAudio,
                           std::uint32_t& firstFlags, std::uint32_t& secondFlags);

} // namespace qc::timeline
