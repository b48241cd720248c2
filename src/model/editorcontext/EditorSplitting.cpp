// Splitting objects at the time cursor and restoring a cut zone of a media object.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/container/GroupRenumbering.h"
#include "model/container/ObjectsContainer.h"
#include "model/cutlist/TimeLineModel.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/EditorEditing.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/editorcontext/MulticamClip.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/MixChain.h"

namespace qc::editor {
namespace {

// Restores a flag when the scope ends, on every path.
class FlagGuard {
public:
    // The saved value is whatever the flag held before, so a flag that was already false stays
    // false afterwards.
    FlagGuard(bool& flag, bool value) : m_Flag(flag), m_Saved(flag) { m_Flag = value; }
    ~FlagGuard() { m_Flag = m_Saved; }
    // A copy would write the saved value back a second time, at the end of its own scope.
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    // Held by reference, so the flag has to outlive the guard.
    bool& m_Flag;
    bool m_Saved;
};

// The camera's audio track for the clone when its second resource is a multicam clip.
void TakeCameraAudioTrack(CBaseObject* clone, const ResourceRef& camera) {
    if (!clone->IsClassId(33) && !clone->IsClassId(32))
        return;
    if (clone->GetResourceCount() < 2)
        return;
    ResourceRef second = clone->GetResource(1);
    IMulticamClip* clip = MulticamClipOf(second.Get());
    IMediaEditAccess* media = MediaEditOf(clone);
    if (!clip || !media || !camera)
        return;
    for (int i = 0; i < clip->GetCameraCount(); ++i) {
        ResourceRef r = clip->GetCameraResource(i);
        // Cameras are matched by object id and the first match wins. Without a match the clone
        // keeps the audio track it was cloned with.
        if (r && r->GetObjectID() == camera->GetObjectID()) {
            media->SetAudioTrackQuiet(clip->GetCameraAudioTrack(i, clone->IsClassId(32)));
            return;
        }
    }
}

// Keeps markers before the frame on the object and moves those at or after it to the clone.
void SplitMarkers(CBaseObject* object, CBaseObject* clone, std::int64_t at) {
    // The shifted copies are made before the erase, because the loop still reads the later markers
    // from the object. With a cut at 40, markers at 5 and 60 end up as 5 on the object and 20 on
    // the clone.
    auto& markers = object->GetChildren().GetMarkers();
    auto& cloneMarkers = clone->GetChildren().GetMarkers();
    cloneMarkers.clear();
    for (const MarkerRef& marker : markers)
        if (marker && marker->m_StartTime >= at) {
            MarkerRef copy = CloneMarker(marker);
            copy->m_StartTime = int(marker->m_StartTime - at);
            cloneMarkers.push_back(copy);
        }
    markers.erase(RemoveMarkersInZone(markers, CutZone{1, int(at), 0}), markers.end());
}

} // namespace

void CEditorContext::SplitIntoParts() {
    SplitAtCursor(nullptr, {}, true);
}

// Without a given object the split works on the timeline selection plus its group members,
// renumbers groups and may show the "outside" message. With one, that object alone is cut and its
// group is left as cloned. The original becomes the left part and a clone the right part. Returns
// the last clone made, or null when nothing was cut.
ObjectRef CEditorContext::SplitAtCursor(CBaseObject* given, ResourceRef replacement, bool refresh) {
    IEditorTimeline* timeline = GetTimeline();
    if (!timeline || !m_Project || !m_Scene || !m_Container)
        return {};
    FlagGuard scroll(m_ScrollTimelineToSelection, false);
    const double rate = GetFrameRate();
    if (rate <= 0)
        return {};
    CObjectsContainer* container = m_Container;
    std::vector<CBaseObject*> objects, toSelect, toUnselect;
    if (!given) {
        m_Project->ClearScenesChangedFlags();
        ResetUndoStepFlag();
        timeline->GetSelectedBlockObjects(objects);
        // Group members join before the list is copied to toSelect, so linked video and audio are
        // cut together and are reselected together.
        AddGroupMembers(objects);
        toSelect = objects;
    } else {
        objects.push_back(given);
    }
    // The lists here hold raw pointers; these references keep the objects alive until the
    // selection has been updated at the end.
    std::vector<ObjectRef> keep(objects.begin(), objects.end());
    const std::int64_t cursor = timeline->GetCursorTime();
    CBaseObject* opened = container->GetActiveObject();
    CGroupRenumbering renumbering(container);
    std::vector<CBaseObject*> clones;
    ObjectRef last;
    int conflicts = 0, outside = 0;
    std::string conflictTitle;
    // Called just before the first change to an object, so a split refused for the whole selection
    // records nothing. The flag check lets several objects share one undo step.
    auto snapshot = [&] {
        if (!container->IsEditedSinceSave())
            container->Snapshot(CUndoInfo(UNDO_GENERAL));
    };
    for (CBaseObject* object : objects) {
        // The object whose level is open is not cut from inside itself.
        if (object == opened)
            continue;
        // 64-bit arithmetic keeps the subtraction from overflowing for cursor values near the int
        // limits.
        const std::int64_t S = object->GetStartTime(), D = object->GetDuration();
        const std::int64_t o = cursor - S;
        // Both parts need at least one frame. A clip covering [10, 110) can be cut from 11 to 109;
        // at 10 or 110 it counts as outside.
        if (o < 1 || o >= D) {
            ++outside;
            continue;
        }
        // The cut must fall strictly between the mixes. For a clip of 100 frames at 0 with mixes
        // of 5 and 15, cursors 6 to 84 are accepted, while 5 and 85 are refused. The title kept
        // for the message is that of the last refused object.
        if (object->GetMixSettings() &&
            (S + object->GetLeftMix() >= cursor || cursor >= S + D - object->GetRightMix())) {
            ++conflicts;
            conflictTitle = object->GetTitle();
            continue;
        }
        if (!given)
            renumbering.Register(object->GetGroup());
        ObjectRef clone;
        if (!IsMediaObject(object)) {
            snapshot();
            clone = ObjectRef::Attach(object->Clone(0));
            if (!clone)
                continue;
            // The original is shortened after cloning, and the clone then gets the rest: the two
            // durations add up to D and the end stays at S + D.
            object->SetDurationSimple(int(o), false);
            timeline->UpdateTrackBlock(object);
            clone->SetStartAndDuration(int(S + o), int(D - o), false);
        } else {
            IMediaEditAccess* media = MediaEditOf(object);
            // A media object without a source can be cut only when a replacement supplies one for
            // the clone.
            if (!media || (!media->HasMediaSource() && !replacement))
                continue;
            const MediaFacts m = ReadMediaFacts(object, media, rate);
            // Source milliseconds from the in-point to the cut. A reversed clip is measured from
            // its end: at 25 fps, 100 frames cut at 25 give 75 frames, or 3000 ms at speed 1.
            const double offset = 1000.0 * double(m.reversed ? D - o : o) / rate * m.speed;
            // Checked before the snapshot, so an object with no source distance to cut leaves no
            // undo step.
            if (offset == 0)
                continue;
            snapshot();
            clone = ObjectRef::Attach(object->Clone(0));
            if (!clone)
                continue;
            object->SetDurationSimple(int(o), false);
            timeline->UpdateTrackBlock(object);
            if (replacement) {
                // The replacement goes to the clone alone; the left part keeps its own resource.
                clone->SetResource(0, replacement);
                TakeCameraAudioTrack(clone.Get(), replacement);
            }
            clone->SetStartAndDuration(int(S + o), int(D - o), false);
            SplitMarkers(object, clone.Get(), o);
            object->UpdateShownAtCursor();
            object->InvalidateWaveforms(2);
            object->RefreshWaveform();
            object->InvalidateFromHere();
            const double h = m.in + offset;
            IMediaEditAccess* cloneMedia = MediaEditOf(clone.Get());
            // A reversed clip plays its later source first, so the left part starts its source
            // range at h and the right part ends there. An empty optional leaves that edge as it
            // was: a range of 0 to 4000 cut at 3000 becomes 3000 to 4000 on the left and 0 to 3000
            // on the right.
            if (m.reversed) {
                media->SetCutPoints(h, std::nullopt);
                if (cloneMedia)
                    cloneMedia->SetCutPoints(std::nullopt, h);
            } else {
                media->SetCutPoints(std::nullopt, h);
                if (cloneMedia)
                    cloneMedia->SetCutPoints(h, std::nullopt);
            }
        }
        // The left part keeps the mix at its start and the clone takes the one at its end, so no
        // mix is left at the cut.
        HandMixesToParts(object, clone.Get());
        // Right parts that came from one group share a new number, which separates them from the
        // left parts.
        if (!given)
            clone->SetGroup(renumbering.Renumbered(object->GetGroup()));
        InsertNextTo(*this, container, object, clone.Get());
        if (IContextCanvas* canvas = GetCanvas())
            canvas->UnselectObject(object);
        clones.push_back(clone.Get());
        toSelect.push_back(clone.Get());
        toUnselect.push_back(object);
        last = clone;
        keep.push_back(clone);
    }
    if (!given)
        container->DissolveSingleGroups();
    if (!clones.empty()) {
        NotifyInserted(container, clones);
        if (timeline->GetSelectionCount() > 0) {
            // toSelect still contains the originals; those that were cut are filtered out here,
            // while selected objects that were not cut stay selected.
            for (CBaseObject* o : toSelect)
                if (std::find(toUnselect.begin(), toUnselect.end(), o) == toUnselect.end())
                    timeline->SelectTrackBlock(o, true);
            for (CBaseObject* o : toUnselect)
                timeline->SelectTrackBlock(o, false);
            timeline->RefreshReport();
        } else {
            timeline->OnSceneChanged(2);
        }
    }
    if (refresh) {
        if (container->IsEditedSinceSave())
            UpdateCommandBars();
        RedrawCanvas(this);
    }
    ShowTransitionConflict(conflicts, conflictTitle);
    // Nothing cut because the cursor stands outside every selected object: the user is told so.
    constexpr unsigned kInformationOk = 0x40; // one OK button, the information icon
    // A transition conflict is reported by the call above instead, and an empty selection gives no
    // message.
    if (!given && clones.empty() && conflicts == 0 && outside > 0)
        if (IContextMainWindow* main = GetMainWindow())
            main->MessageBoxKey("Errors.SplittingOutsideObjects", kInformationOk, {});
    return last;
}

// Puts one deleted zone back into the clip by rebuilding the zone list without it, then moves
// whatever lies behind it by the restored length. The index counts entries of DeleteZones(),
// including those that ValidZone rejects.
void CEditorContext::RestoreCutZone(CBaseObject* object, int zoneIndex) {
    IEditorTimeline* timeline = GetTimeline();
    if (!timeline || !m_Project || !m_Scene || !m_Container || !IsMediaObject(object))
        return;
    IMediaEditAccess* media = MediaEditOf(object);
    if (!media)
        return;
    const double rate = GetFrameRate();
    if (rate <= 0)
        return;
    ObjectRef keep(object);
    PushUndo(CUndoInfo(UNDO_GENERAL));
    if (!media->HasMediaSource())
        return;
    const MediaFacts m = ReadMediaFacts(object, media, rate);
    const std::int64_t S = object->GetStartTime(), D = object->GetDuration();
    CTimeLineModel calculator;
    calculator.SetFrameRate(rate);
    calculator.AddClip(1, media->GetSourceLength(false) / 1000.0);
    std::int64_t sum = 0, total = 0;
    double restored = 0;
    bool found = false;
    // Turns displayed seconds into a frame offset from the object's start. With an in-point of 0
    // at 25 fps and speed 1, 0.8 s gives 20. The clamp keeps the result within int range, and a
    // non-finite value becomes 0.
    auto frames = [&](double displayedSeconds) {
        const double f = std::ceil((displayedSeconds * 1000.0 - m.in) * rate / 1000.0) / m.speed;
        return std::isfinite(f) ? std::int64_t(std::llround(std::clamp(f, -2e9, 2e9))) : 0;
    };
    const std::vector<TDeleteZone> zones = media->DeleteZones();
    for (int i = 0; i < int(zones.size()); ++i) {
        const TDeleteZone& z = zones[std::size_t(i)];
        if (!ValidZone(z))
            continue;
        // Positions are taken with the zones added so far already cut out. With zones of 400 ms at
        // 800 and 2000, the second one is shown from 1600 to 2000 ms, frames 40 to 50.
        const double q = calculator.SourceToDisplay(z.Start / 1000.0);
        const double r = calculator.SourceToDisplay((z.Start + z.Length) / 1000.0);
        if (i == zoneIndex) {
            found = true;
            sum = frames(q);
            total = frames(r);
            // Has to run while sum and total are still relative to the object, as marker times
            // are. For a zone at frames 20 to 30, a marker at 25 moves to 35.
            for (const MarkerRef& marker : object->GetChildren().GetMarkers())
                if (marker && marker->m_StartTime >= sum)
                    marker->m_StartTime = int(std::clamp<std::int64_t>(
                        marker->m_StartTime + (total - sum), INT32_MIN, INT32_MAX));
            sum += S;
            total += S;
            restored = (r - q) * 1000.0;
        } else {
            calculator.AddDelZone(q, r);
        }
    }
    // An index out of range or a rejected zone leaves the clip and its zone lists as they were.
    if (!found)
        return;
    // The calculator now holds the valid zones except the restored one.
    StoreZoneLists(media, ZonesOf(calculator));
    media->RebuildFileJoiner();
    timeline->RebuildZoneMarks(object);
    const std::int64_t level = GetCurrentLevelStart();
    const std::int64_t c = timeline->GetCursorTime();
    // A cursor behind the zone's start moves along by the restored length, from 50 to 60 for ten
    // frames; one at or before the start stays.
    if (sum < c)
        timeline->MoveCursor(int(std::clamp<std::int64_t>(c + total - sum, INT32_MIN, INT32_MAX)));
    const std::int64_t newD = std::clamp<std::int64_t>(D + (total - sum), 1, INT32_MAX);
    object->SetDurationSimple(int(newD), false);
    // An out-point that was set is a displayed time and grows by the restored milliseconds; an
    // unset one must stay unset.
    if (m.out < kNoOutPoint)
        media->SetCutPoints(std::nullopt, m.out + restored);
    std::int64_t from = sum + level, to = total + level;
    // In a reversed clip the restored part appears mirrored within the new duration: frames 20 to
    // 30 of 100 are selected as 70 to 80.
    if (m.reversed) {
        from = 2 * S + newD + level - total;
        to = 2 * S + newD + level - sum;
    }
    timeline->SetSelectedRange(int(std::clamp<std::int64_t>(from, INT32_MIN, INT32_MAX)),
                               int(std::clamp<std::int64_t>(to, INT32_MIN, INT32_MAX)));
    timeline->RefreshReport();
    timeline->UpdateTrackBlock(object);
    std::vector<CBaseObject*> moved;
    // Moves the objects that follow on the layer; the scene duration is refreshed only when the
    // call reports a change.
    if (CLayersCollection::SetObjectDuration(object->GetOwnerList(), object, nullptr, &moved))
        timeline->RefreshSceneDuration();
    object->InvalidateWaveforms(0);
    object->RefreshWaveform();
    timeline->OnSceneChanged(2);
    UpdateCommandBars();
    RedrawCanvas(this);
}

} // namespace qc::editor
