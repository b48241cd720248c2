#pragma once
// The rules of the object-position wizard, which places a new object or effect in time before the
// scene window adds it: the placement rule it opens with for the object, what its position and
// duration fields then show, and the start and duration that OK gives. Without the dialog these
// rules give what OK on the opened dialog would give, so an added effect lasts no longer than its
// parent and a transition lasts the default transition length at its parent's end.
//
// Times are whole frames of the project's rate; lengths the settings give in milliseconds
// ("DefTransitionDuration", "DefAudioTransitionDuration") are turned into frames rounded up.

#include <cstdint>

class CBaseObject;

namespace qc::ui {

enum class PositionRule {
    ByWorkArea,
    FromCursor,
    ToCursor,
    WholeParent,
    FromSceneStart,
    ToSceneEnd,
    FromManual,
    ToManual,
};

struct ObjectPositionInputs {
    double frameRate = 30.0;
    int cursor = 0;                 // C, raised to 0
    int workStart = 0, workEnd = 0; // W1, W2, each raised to 0
    int parentDuration = 0;         // P: the opened object's, or the scene's
    int suggestedDuration = 0;      // S, 0 for none
    int fixedDuration = -1;         // D: a medium's own length, -1 for none
    bool transitionLike = false;    // TR
    int transitionMs = 1000;        // T, for TR
    bool fromSceneStart = false;    // TR that opens on "From start of the scene" (fade-ins)
    bool effect = false;            // kind flag 1024
    bool wholeParentKind = false;   // kind flags 0x80000 and 1024 together
    bool sceneLevel = true;         // no object opened: the object goes into the scene itself
};

// The inputs that the object decides: fixed duration (a video, an audio object or kind 0x40000
// with a resource), transition-likeness (kind 0x8000, fades 1400, 1401, 2001, 2002) and its
// default length from the settings, the effect kinds. The caller fills in the timeline's values.
ObjectPositionInputs ObjectPositionInputsFor(const CBaseObject& object, double frameRate);

PositionRule InitialPositionRule(const ObjectPositionInputs& in);

struct PositionFields {
    int position = 0, duration = 0;
    bool lockStart = false, lockEnd = false;
};
// The fields after the rule's radio was chosen, with the duration field's current value (the
// rules "From start of the scene" and "To the end of scene" may keep or cap it).
PositionFields FieldsForRule(const ObjectPositionInputs& in, PositionRule rule,
                             int currentDuration);

struct PositionPlacement {
    int start = 0, duration = 0; // a duration of 0 is refused by the dialog
    bool lockStart = false, lockEnd = false;
};
// What OK gives for the rule and the fields' values.
PositionPlacement PlaceByRule(const ObjectPositionInputs& in, PositionRule rule,
                              const PositionFields& fields);
// The dialog opened and confirmed without a change.
PositionPlacement DefaultPositionPlacement(const ObjectPositionInputs& in);

} // namespace qc::ui
