/*
 * Turns a new object's traits and the timeline values into a start and a duration in frames, in
 * steps that share no state but the inputs struct. The object's kind flags and class id decide
 * some inputs, the caller adds cursor and parent, and InitialPositionRule picks the opening rule
 * from them. FieldsForRule then gives what the fields show, and PlaceByRule turns rule and fields
 * into the placement. PlaceByRule relies on fields made for the same rule, since it copies their
 * locks and, for several rules, their duration.
 */
#include "ui/dialogs/ObjectPositionRules.h"

#include <algorithm>
#include <cmath>

#include "model/objectbase/BaseObject.h"
#include "settings/params/AppParams.h"

namespace qc::ui {
namespace {

constexpr std::uint64_t kKindEffect = 1024, kKindTransition = 0x8000, kKindVideo = 0x20000,
                        kKindFixedMedia = 0x40000, kKindWholeParent = 0x80000;
constexpr int kClassAudio = 32, kClassFadeIn = 1400, kClassFadeOut = 1401, kClassAudioFadeIn = 2001,
              kClassAudioFadeOut = 2002;
// The default duration of an object with nothing better to go by.
constexpr double kFallbackDurationMs = 10000.0;

// Milliseconds shown in a duration field: frames rounded away from zero.
int MsToFrames(double ms, double rate) {
    // The small tolerance keeps a product that lands a hair above a whole number from gaining a
    // frame: 1000 ms at 25 gives 25, while 1500 ms gives 37.5 and so 38.
    const double f = ms * rate / 1000.0;
    return int(f < 0 ? std::floor(f) : std::ceil(f - 1e-9));
}

double FramesToMs(int frames, double rate) {
    // A rate of zero gives 0 ms instead of a division by zero.
    return rate > 0 ? frames * 1000.0 / rate : 0.0;
}

// min(X, T): X frames compared in milliseconds with the transition length.
int CapByTransition(const ObjectPositionInputs& in, int frames) {
    // Frames that fit are returned as they are, without a round trip through milliseconds. At rate
    // 25 with 1000 ms, 10 frames are 400 ms and stay 10; 100 frames are 4000 ms and become 25.
    return FramesToMs(frames, in.frameRate) <= in.transitionMs
               ? frames
               : MsToFrames(in.transitionMs, in.frameRate);
}

bool Fixed(const ObjectPositionInputs& in) {
    // Zero counts as a fixed length; only a negative value means none.
    return in.fixedDuration >= 0;
}

int DefaultDuration(const ObjectPositionInputs& in) {
    const int C = in.cursor, P = in.parentDuration;
    // The suggested duration is not looked at for transitions. With the cursor at or past the
    // parent's end there is no rest to cap by, so the full transition length is used.
    if (in.transitionLike)
        return C < P ? CapByTransition(in, P - C) : MsToFrames(in.transitionMs, in.frameRate);
    if (in.suggestedDuration >= 1)
        return in.suggestedDuration;
    // The object fills the rest of the parent: cursor 30 in 100 gives 70. Cursor 120 in 100 leaves
    // no rest, so at rate 25 the fallback gives 250.
    return C < P ? P - C : MsToFrames(kFallbackDurationMs, in.frameRate);
}

} // namespace

ObjectPositionInputs ObjectPositionInputsFor(const CBaseObject& object, double frameRate) {
    ObjectPositionInputs in;
    in.frameRate = frameRate;
    const int id = object.GetClassId();
    const bool media = object.HasKindFlag(kKindVideo) || object.IsClassId(kClassAudio) ||
                       object.HasKindFlag(kKindFixedMedia);
    // Media without a resource keep the default of -1 and are then placed like objects of free
    // length.
    if (media && object.HasResources())
        in.fixedDuration = MsToFrames(object.GetSourceDurationMs(false), frameRate);
    in.transitionLike = object.HasKindFlag(kKindTransition) || id == kClassFadeIn ||
                        id == kClassFadeOut || id == kClassAudioFadeIn || id == kClassAudioFadeOut;
    const auto& params = settings::GetAppParams();
    in.transitionMs = id == kClassAudioFadeIn || id == kClassAudioFadeOut
                          ? params.DefAudioTransitionDuration
                          : params.DefTransitionDuration;
    in.fromSceneStart = id == kClassFadeIn || id == kClassAudioFadeIn;
    in.effect = object.HasKindFlag(kKindEffect);
    in.wholeParentKind = in.effect && object.HasKindFlag(kKindWholeParent);
    return in;
}

PositionRule InitialPositionRule(const ObjectPositionInputs& in) {
    // Tested first because a transition may also be an effect, and with the cursor at 0 it would
    // otherwise cover the whole parent.
    if (in.transitionLike)
        return in.fromSceneStart ? PositionRule::FromSceneStart : PositionRule::ToSceneEnd;
    if (in.wholeParentKind || (in.cursor == 0 && in.effect))
        return PositionRule::WholeParent;
    return PositionRule::FromCursor;
}

PositionFields FieldsForRule(const ObjectPositionInputs& in, PositionRule rule,
                             int currentDuration) {
    const int C = in.cursor, P = in.parentDuration, D = in.fixedDuration;
    const bool fixed = Fixed(in);
    PositionFields f;
    switch (rule) {
    case PositionRule::ByWorkArea:
        f.position = in.workStart, f.duration = in.workEnd - in.workStart;
        break;
    case PositionRule::FromCursor:
    case PositionRule::FromManual:
        f.position = C, f.duration = fixed ? D : DefaultDuration(in);
        break;
    case PositionRule::ToCursor:
    case PositionRule::ToManual:
        // The end is raised to the fixed length so that the start cannot fall below zero: cursor
        // 30 with length 250 shows 250.
        f.position = fixed ? std::max(C, D) : C;
        f.duration = fixed ? D : in.transitionLike ? CapByTransition(in, C) : C;
        break;
    case PositionRule::WholeParent:
        f.position = 0, f.duration = P;
        f.lockEnd = !in.sceneLevel;
        break;
    case PositionRule::FromSceneStart:
        f.position = 0, f.duration = currentDuration;
        // In this order, the last that applies wins.
        if (fixed)
            f.duration = D;
        if (in.transitionLike)
            f.duration = CapByTransition(in, P);
        // Being last, a suggested duration also overrides the transition cap, but never a fixed
        // length.
        if (!fixed && in.suggestedDuration > 0)
            f.duration = in.suggestedDuration;
        break;
    case PositionRule::ToSceneEnd:
        f.position = fixed ? std::max(P, D) : P;
        f.duration = fixed               ? D
                     : in.transitionLike ? CapByTransition(in, P)
                                         : std::min(P, currentDuration);
        f.lockStart = f.lockEnd = !in.sceneLevel;
        break;
    }
    return f;
}

PositionPlacement PlaceByRule(const ObjectPositionInputs& in, PositionRule rule,
                              const PositionFields& fields) {
    const int C = in.cursor, P = in.parentDuration, D = in.fixedDuration, d = fields.duration,
              p = fields.position;
    const bool fixed = Fixed(in);
    PositionPlacement r;
    r.lockStart = fields.lockStart, r.lockEnd = fields.lockEnd;
    // Places the object to end at the given frame without starting before zero. A free length
    // shrinks: end 100 with duration 160 gives 0 and 100. A fixed one moves right instead: end 30
    // with length 250 gives 0 and 250.
    auto endingAt = [&](int end) {
        if (fixed) {
            r.start = std::max(end, D) - D, r.duration = D;
        } else {
            const int m = std::min(end, d);
            r.start = end - m, r.duration = m;
        }
    };
    switch (rule) {
    case PositionRule::ByWorkArea:
        r.start = in.workStart, r.duration = in.workEnd - in.workStart;
        break;
    case PositionRule::FromCursor:
        r.start = C, r.duration = d;
        break;
    case PositionRule::ToCursor:
        endingAt(C);
        break;
    case PositionRule::WholeParent:
        r.start = 0, r.duration = P;
        break;
    case PositionRule::FromSceneStart:
        r.start = 0, r.duration = d;
        break;
    case PositionRule::ToSceneEnd:
        endingAt(P);
        break;
    case PositionRule::FromManual:
        // Start comes from the field here, not from the cursor, and the parent caps the length
        // alone.
        r.start = p, r.duration = fixed ? D : std::min(P, d);
        break;
    case PositionRule::ToManual:
        endingAt(p);
        break;
    }
    return r;
}

PositionPlacement DefaultPositionPlacement(const ObjectPositionInputs& in) {
    // The current duration passed below does not reach the result: the opening rules that read it
    // are picked only for transitions, whose length is computed afresh.
    const PositionRule rule = InitialPositionRule(in);
    // The duration field starts empty.
    return PlaceByRule(in, rule, FieldsForRule(in, rule, 0));
}

} // namespace qc::ui
