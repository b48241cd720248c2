/*
 * Moves the start or end cut of a media object and fits its place on the layer to the new played
 * length. RouteTrimGridEvent sends an edit to the full trim, to the plain end position edit, or to
 * the commands that repeat the trim over the edit group. A trim reads its state anew, limits the
 * cut, stores it, re-times the object and writes the stored values back to the grid. Cuts are in
 * source milliseconds, durations and free room in frames.
 */
#include "objects/trimedit/TrimEdits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "base/timecode/TimeCode.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"

namespace qc::objects {
namespace {

using editor::IMediaEditAccess;

constexpr double kEpsilon = 1e-6;

struct TrimState {
    IMediaEditAccess* media = nullptr;
    IObjectsContainer* container = nullptr;
    double rate = 0;
    double sourceLength = 0; // D
    TimeCodeFormat format;
};

// Gives nothing unless project, container, media access and a positive, finite frame rate are all
// there, so callers may divide by the rate. An unusable source length becomes 0.
std::optional<TrimState> ReadState(CBaseObject* object) {
    IProject* project = object ? object->GetProject() : nullptr;
    IObjectsContainer* container = object ? object->GetContainer() : nullptr;
    IMediaEditAccess* media = editor::MediaEditOf(object);
    if (!project || !container || !media)
        return std::nullopt;
    const double rate = project->GetFrameRate();
    if (!std::isfinite(rate) || rate <= 0)
        return std::nullopt;
    TrimState s;
    s.media = media;
    s.container = container;
    s.rate = rate;
    s.sourceLength = media->GetSourceLength(true);
    if (!std::isfinite(s.sourceLength) || s.sourceLength < 0)
        s.sourceLength = 0;
    s.format = MakeTimeCodeFormatForRate(rate);
    return s;
}

// An out point at or above kNoOutPoint counts as unset, and the source's end stands in for it.
double EndPosition(const TrimState& s) {
    const double out = s.media->GetOutPoint();
    return out < editor::kNoOutPoint ? out : s.sourceLength;
}

// The value of the edited item in milliseconds (NaN when the text does not read).
double EditedValue(const TrimState& s, const TrimGridEvent& event) {
    // At 25 frames per second a spin value of 50 becomes 2000 ms.
    if (event.spinEdited)
        return double(event.frames) * 1000.0 / s.rate;
    return ParseTimeString(s.format, event.text, false);
}

void RewriteStartItems(const TrimState& s, ITrimGridItems* grid) {
    if (!grid)
        return;
    const double in = s.media->GetInPoint();
    grid->SetStartItems(FormatTimeCodeMs(s.format, in, false), TimeCodeMsToFrames(s.rate, in));
}

void RewriteEndItems(const TrimState& s, ITrimGridItems* grid) {
    if (!grid)
        return;
    const double end = EndPosition(s);
    grid->SetEndItems(FormatTimeCodeMs(s.format, end, false), TimeCodeMsToFrames(s.rate, end));
}

void UpdateTimelineBlock(CBaseObject* object) {
    editor::CEditorContext& context = editor::GetEditorContext();
    IObjectsContainer* container = object->GetContainer();
    if (!context.GetContainer() ||
        static_cast<IObjectsContainer*>(context.GetContainer()) != container)
        return;
    if (editor::IEditorTimeline* timeline = context.GetTimeline())
        timeline->UpdateTrackBlock(object);
}

int ClampFrames(std::int64_t frames) {
    return int(std::clamp<std::int64_t>(frames, 1, INT32_MAX));
}

} // namespace

// One routine serves both sides by measuring the end cut backwards from the source's end: with
// 10000 ms of source, an end at 8000 is a cut of 2000, and the arithmetic then matches that of a
// start cut.
void ApplyTrimEdit(CBaseObject* a, const TrimGridEvent& event, bool endSide, ITrimGridItems* grid) {
    const std::optional<TrimState> state = ReadState(a);
    if (!state)
        return;
    const TrimState& s = *state;
    IMediaEditAccess* media = s.media;
    const double d = s.sourceLength;
    const double s0 = media->GetInPoint();
    const double e0 = EndPosition(s);
    const double v = editor::SaneSpeed(media->GetEditSpeed());
    const bool plain = event.id < 1;
    bool rev = media->IsReversed();
    const double frame = 1000.0 / s.rate;

    double target = 0;
    if (!endSide) {
        if (plain) {
            target = EditedValue(s, event);
            if (!std::isfinite(target) || std::fabs(target - s0) <= kEpsilon)
                return;
        }
    } else {
        const double value = plain ? EditedValue(s, event) : d;
        if (!std::isfinite(value))
            return;
        target = d - value;
        // Cutting the end of forward media moves the object's right edge, as cutting the start of
        // reversed media does. From here on rev means that the right edge moves.
        rev = !rev;
        if (plain && std::fabs(target - (d - e0)) <= kEpsilon)
            return;
    }

    const double played = double(a->GetDuration()) * frame * v;
    double base = s0, overrun = 0;
    bool pinned = false;
    // Played length and end position can disagree, and then the typed value gives way. With s0 0,
    // e0 8000, d 10000 and 6000 ms played, overrun is -2000: the cut stays at 2000 and pinned
    // forces the re-timing below, which stretches the object to 8000 ms if there is room. A
    // positive overrun aims the cut at where playing stops.
    if (endSide) {
        overrun = s0 + played - e0;
        base = d - e0 - overrun;
        if (overrun > kEpsilon) {
            target = d - (s0 + played);
        } else if (overrun < -kEpsilon) {
            target = d - e0;
            pinned = true;
        }
    }

    const int room = !rev ? GetFreeTimeBefore(a, a->GetStartTime(), plain)
                          : GetFreeTimeAfter(a, a->GetEndTime(), plain);
    const double current = endSide ? d - e0 : s0;
    const double lo = std::max(0.0, current - double(room) * frame - overrun);
    // played + base is the fixed edge, measured from the same source end as the cut; stopping one
    // frame short of it keeps the object from being trimmed away.
    const double hi = played + base - frame;
    const double cut = target < lo ? lo : std::min(target, hi);

    if (pinned || std::fabs(cut - current) > kEpsilon) {
        if (endSide)
            media->SetCutPoints(std::nullopt, d - cut);
        else
            media->SetCutPoints(cut, std::nullopt);
        // Read back so that the length follows the cut the media holds. A start cut moved from
        // 1000 to 2000 ms on 100 frames, at 25 frames per second and speed 1, gives (4000 + 1000 -
        // 2000) / 40 = 75 frames.
        const double newCut = endSide ? d - EndPosition(s) : media->GetInPoint();
        std::int64_t n = FramesFromMilliseconds((played + base - newCut) / v, s.rate);
        n = std::max<std::int64_t>(n, 1);

        MixNeighbours mixes;
        a->FindMixNeighbours(&mixes);
        CBaseObject* m1 = mixes.Previous;
        CBaseObject* m2 = mixes.Next;
        const std::int64_t start = a->GetStartTime(), duration = a->GetDuration();
        std::int64_t newStart = start;
        if (!m1 && !m2) {
            if (!rev) {
                newStart = start + duration - n;
                a->SetStartAndDuration(
                    int(std::clamp<std::int64_t>(newStart, INT32_MIN, INT32_MAX)), ClampFrames(n));
            } else {
                a->SetDurationSimple(ClampFrames(n));
            }
        } else if (!rev) {
            newStart = start + duration - n;
            if (m1)
                newStart =
                    std::max<std::int64_t>(newStart, m1->GetStartTime() + 1 + m1->GetLeftMix());
            // A next object ending at 500 with a right mix of 20 limits the end to 480; from a
            // start of 400 that leaves 80 frames. The limit can fall below 1, hence the floor
            // after it.
            if (m2)
                n = std::min<std::int64_t>(n, m2->GetEndTime() - m2->GetRightMix() - newStart);
            n = std::max<std::int64_t>(n, 1);
            a->SetStartAndDuration(int(std::clamp<std::int64_t>(newStart, INT32_MIN, INT32_MAX)),
                                   ClampFrames(n), true);
        } else {
            if (m2) {
                n = std::max<std::int64_t>(n, 1);
                n = std::min<std::int64_t>(n, m2->GetEndTime() - m2->GetRightMix() - start);
                n = std::max<std::int64_t>(n, 1);
            }
            a->SetDurationSimple(ClampFrames(n));
        }

        a->UpdateParentMotion(s.container);
        UpdateTimelineBlock(a);
        if (m1 || m2)
            if (LayerRef layer = a->GetLayerObject())
                s.container->ArrangeLayerObjects(layer.Get());
        if (grid) {
            if (!rev)
                grid->SetStartTimeItems(a->GetStartTime());
            grid->SetDurationItems(a->GetDuration());
            grid->RefreshTrimmedLength();
        }
        a->InvalidateWaveforms(0);
    }
    // Done even when the cut did not change, so that a limited value in the grid is replaced by
    // the stored one.
    if (endSide)
        RewriteEndItems(s, grid);
    else
        RewriteStartItems(s, grid);
}

void ApplyEndPositionEdit(CBaseObject* a, const TrimGridEvent& event, ITrimGridItems* grid) {
    const std::optional<TrimState> state = ReadState(a);
    if (!state)
        return;
    const TrimState& s = *state;
    // Ids from 1 up unset the out point; the others carry a value. Unreadable text gives NaN,
    // which skips the change and is overwritten by the stored end.
    const double x = event.id < 1 ? EditedValue(s, event) : editor::kOutPointUnset;
    if (std::isfinite(x) && std::fabs(x - s.media->GetOutPoint()) > kEpsilon) {
        s.media->SetCutPoints(std::nullopt, x);
        UpdateTimelineBlock(a);
        if (grid)
            grid->RefreshTrimmedLength();
        a->InvalidateWaveforms(0);
    }
    RewriteEndItems(s, grid);
}

namespace {
template <class F> void ForObjectAndPartners(CBaseObject* object, F f) {
    if (!object)
        return;
    // The group is fetched before the first edit runs; the object goes first and is not edited
    // twice if the group lists it.
    const std::vector<CBaseObject*> partners = object->GetEditGroup();
    f(object);
    for (CBaseObject* o : partners)
        if (o && o != object)
            f(o);
}

bool Reversed(CBaseObject* o) {
    IMediaEditAccess* media = editor::MediaEditOf(o);
    return media && media->IsReversed();
}
} // namespace

void ApplyStartTrimCommand(CBaseObject* object, const TrimGridEvent& event, ITrimGridItems* grid) {
    // The side is chosen per object, since a group may mix forward and reversed media. Partners
    // get no grid, which keeps their values out of the edited object's items.
    ForObjectAndPartners(object, [&](CBaseObject* o) {
        ApplyTrimEdit(o, event, Reversed(o) && event.id == kTrimStartCommand,
                      o == object ? grid : nullptr);
    });
}

void ApplyEndTrimCommand(CBaseObject* object, const TrimGridEvent& event, ITrimGridItems* grid) {
    ForObjectAndPartners(object, [&](CBaseObject* o) {
        ApplyTrimEdit(o, event, !(Reversed(o) && event.id == kTrimEndCommand),
                      o == object ? grid : nullptr);
    });
}

void RouteTrimGridEvent(CBaseObject* object, const TrimGridEvent& event, bool endItem,
                        ITrimGridItems* grid) {
    switch (event.id) {
    case kTrimStartButton:
        ApplyTrimEdit(object, event, false, grid);
        return;
    case kTrimStartCommand:
        ApplyStartTrimCommand(object, event, grid);
        return;
    case kTrimEndButton:
        ApplyEndPositionEdit(object, event, grid);
        return;
    case kTrimEndCommand:
        ApplyEndTrimCommand(object, event, grid);
        return;
    default:
        // Other ids from 1 up are ignored. A typed end leaves the object's span alone, while a
        // typed start re-times it.
        if (event.id >= 1)
            return;
        if (endItem)
            ApplyEndPositionEdit(object, event, grid);
        else
            ApplyTrimEdit(object, event, false, grid);
    }
}

} // namespace qc::objects
