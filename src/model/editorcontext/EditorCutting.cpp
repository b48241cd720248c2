// Trimming and cutting out: the four timeline commands that remove time from the selected media
// objects, the check against their transitions and the re-linking of transitions afterwards.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/container/GroupRenumbering.h"
#include "model/container/ObjectsContainer.h"
#include "model/cutlist/TimeLineModel.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/EditorEditing.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/MixChain.h"

namespace qc::editor {

// Null gives false, so RangeOf can pass any pointer. An object refused here gets an empty range
// and both commands skip it.
bool IsMediaObject(const CBaseObject* object) {
    return object &&
           (object->HasKindFlag(0x20000) || object->IsClassId(32) || object->HasKindFlag(0x40000));
}

// Turns a frame of the object into milliseconds of the source. At rate 25, speed 2 and in point
// 1000, frame 50 gives 50 * 40 * 2 + 1000 = 5000. A reversed object counts from its end: with
// duration 100, frame 25 becomes 75 and gives 7000. The rate must not be zero, which BeginCut
// ensures.
double SourcePosition(const MediaFacts& m, std::int64_t frame) {
    const std::int64_t n = m.reversed ? m.duration - frame : frame;
    return double(n) * 1000.0 / m.rate * m.speed + m.in;
}

// Takes a snapshot before the cut changes anything. The callers go on using these values after the
// object has its new duration, so reading them later would give wrong source positions.
MediaFacts ReadMediaFacts(CBaseObject* object, IMediaEditAccess* media, double rate) {
    MediaFacts m;
    m.speed = SaneSpeed(media->GetEditSpeed());
    m.in = media->GetInPoint();
    m.out = media->GetOutPoint();
    m.reversed = media->IsReversed();
    m.rate = rate;
    m.duration = object->GetDuration();
    return m;
}

void InsertNextTo(CEditorContext& context, CObjectsContainer* container, CBaseObject* object,
                  CBaseObject* clone) {
    // An object that sits in a layer is placed by its layer's position, not its own, so the clone
    // lands beside the layer.
    int position = object->GetObjectId();
    if (LayerRef layer = object->GetLayerObject())
        position = layer->GetObjectId();
    const bool notify = container->TakeNotifyFlag();
    // The destructor puts the flag back on every way out, including an exception. NotifyInserted
    // asks IsNotifying after the loop and depends on this.
    struct Restore {
        CObjectsContainer* c;
        bool n;
        ~Restore() { c->SetNotify(n); }
    } restore{container, notify};
    if (IContextCanvas* canvas = context.GetCanvas())
        canvas->InsertObject(clone, position);
    else
        container->Add(clone, position);
}

// Removes without telling listeners for each object; CutOutContent sends one event after its loop.
// The caller must hold a reference, as pass.keep does, because the container may have held the
// last one.
void RemoveQuietly(CObjectsContainer* container, CBaseObject* object) {
    const bool notify = container->TakeNotifyFlag();
    struct Restore {
        CObjectsContainer* c;
        bool n;
        ~Restore() { c->SetNotify(n); }
    } restore{container, notify};
    container->Remove(object);
}

// Call this once duration and cut points are final, since the track block and the waveform are
// refreshed from the object's state at that moment.
void RefreshAfterCut(CEditorContext& context, CBaseObject* object, int waveformMode) {
    if (IEditorTimeline* timeline = context.GetTimeline())
        timeline->UpdateTrackBlock(object);
    object->UpdateShownAtCursor();
    object->InvalidateWaveforms(waveformMode);
    object->RefreshWaveform();
    object->InvalidateFromHere();
}

// Announces the whole batch in one event after the loop. The pointers are raw, so the references
// in pass.keep must still be alive here.
void NotifyInserted(CObjectsContainer* container, const std::vector<CBaseObject*>& clones) {
    CObjectsContainerEventor* eventor = container->GetEventor();
    if (eventor && container->IsNotifying())
        eventor->OnContainerEventEx(1, nullptr, &clones, 0);
}

// ---- commands ---------------------------------------------------------------------------------

void CEditorContext::RunCuttingCommand(int id) {
    // Modes 0 and 1 cut before and after the cursor, mode 2 cuts the selected range. Any id not
    // listed ends in the default branch, a range cut that can split objects.
    switch (id) {
    case 24609:
        CutFragment(0);
        break;
    case 24610:
        CutFragment(1);
        break;
    case 24611:
        CutOutContent(2);
        break;
    default:
        CutFragment(2);
        break;
    }
}

// Called once after the loop, so several conflicts give one message. The title is passed on for a
// single conflict only.
void CEditorContext::ShowTransitionConflict(int count, const std::string& title) {
    if (count <= 0)
        return;
    IContextMainWindow* main = GetMainWindow();
    if (!main)
        return;
    constexpr unsigned kErrorOk = 0x10; // one OK button, the error icon
    if (count == 1)
        main->MessageBoxKey("Errors.SplittingWithTransition", kErrorOk, title);
    else
        main->MessageBoxKey("Errors.SplittingHasTransition", kErrorOk, {});
}

// Works from the object's present start and end, so it must run after the new timing is set.
// Objects without mix settings are left alone.
void CEditorContext::RelinkTransitions(CBaseObject* object, CObjectsContainer* container) {
    if (!object || !container || !object->GetMixSettings())
        return;
    // As a trim on the timeline: overlaps are the mixes, a mix pulled apart is cleared, and an
    // opening or closing transition that overlaps nothing stays, cut down to the new length.
    MixNeighbours n;
    object->FindMixNeighbours(&n);
    // On each side the nearest neighbour stands in when there is no direct one.
    RefitMixesToSpan(object, n.Previous ? n.Previous : n.PreviousNearest,
                     n.Next ? n.Next : n.NextNearest, object->GetStartTime(), object->GetEndTime());
}

// Collects what both commands need before anything changes. On false the command must stop; no
// undo step has been recorded by then.
bool CEditorContext::BeginCut(int mode, CutPass& pass) {
    IEditorTimeline* timeline = GetTimeline();
    const double rate = GetFrameRate();
    if (!timeline || !m_Scene || !m_Container || rate <= 0)
        return false;
    pass.mode = mode;
    timeline->GetSelectedBlockObjects(pass.objects);
    AddGroupMembers(pass.objects);
    // pass.objects holds raw pointers, and the loops may remove objects from the container. These
    // references keep them valid to the end of the pass.
    for (CBaseObject* o : pass.objects)
        pass.keep.emplace_back(o);
    pass.timeline = timeline;
    pass.container = m_Container;
    pass.opened = m_Container->GetActiveObject();
    pass.rate = rate;
    pass.level = GetCurrentLevelStart();
    pass.cursor = timeline->GetCursorTime();
    // Without a selected range both ends are 0, so each object's range comes out empty and is
    // skipped.
    if (mode == 2 && !timeline->GetSelectedRange(&pass.s0, &pass.s1))
        pass.s0 = pass.s1 = 0;
    return true;
}

// Must be called before the first change to an object. The flag gives one undo step for the whole
// command, and none when every object was skipped.
void CEditorContext::RecordCutStep(CutPass& pass) {
    if (!pass.recorded) {
        PushUndo(CUndoInfo(UNDO_GENERAL));
        pass.recorded = true;
    }
}

// An empty range is the sign to skip: the callers test r.a == r.b. The object that is currently
// opened gets one as well, so a cut made inside it never cuts the object itself.
CutRange CutPass::RangeOf(const CBaseObject* object) const {
    if (object == opened || !IsMediaObject(object))
        return {};
    return ComputeCutRange(mode, object->GetStartTime(), object->GetDuration(), cursor, s0, s1,
                           level);
}

bool CutPass::Conflicts(const CBaseObject* object, const CutRange& range, bool checkIn,
                        bool checkOut) {
    if (!ConflictsWithTransition(object, range, checkIn, checkOut))
        return false;
    ++conflicts;
    // Later conflicts overwrite the title, which does no harm because it is shown only when the
    // count is 1.
    conflictTitle = object->GetTitle();
    return true;
}

// The object-frame range [A, B) of a command, each end clamped into [0, D].
CutRange ComputeCutRange(int mode, std::int64_t start, std::int64_t duration, std::int64_t cursor,
                         std::int64_t selStart, std::int64_t selEnd, std::int64_t level) {
    // For an object at 100 with duration 50 and the cursor at 120, mode 0 gives [0, 20) and mode 1
    // gives [20, 50). The level is subtracted from the selection alone, since the cursor is
    // already relative to the level. At level 10, a selection from 110 to 130 gives [0, 20).
    std::int64_t a = 0, b = 0;
    switch (mode) {
    case 0:
        a = start;
        b = cursor;
        break;
    case 1:
        a = cursor;
        b = start + duration;
        break;
    default:
        a = std::min(selStart, selEnd) - level;
        b = std::max(selStart, selEnd) - level;
        break;
    }
    CutRange r;
    // A cursor outside the object resolves here: at 90, before the object at 100, mode 0 gives an
    // empty range and mode 1 the whole object. A negative duration counts as 0.
    r.a = std::clamp<std::int64_t>(a - start, 0, std::max<std::int64_t>(duration, 0));
    r.b = std::clamp<std::int64_t>(b - start, 0, std::max<std::int64_t>(duration, 0));
    if (r.b < r.a)
        r.b = r.a;
    return r;
}

bool ConflictsWithTransition(const CBaseObject* object, const CutRange& r, bool checkIn,
                             bool checkOut) {
    const std::int64_t mi = object->GetLeftMix(), mo = object->GetRightMix();
    if (mi + mo <= 0)
        return false;
    const std::int64_t d = object->GetDuration();
    // Touching counts as a conflict. With an opening mix of 10, a range starting at 10 conflicts
    // and one starting at 11 doesn't. With duration 100 and a closing mix of 10, a range ending at
    // 90 conflicts and one ending at 89 doesn't.
    const bool in = checkIn && mi > 0 && (mi >= r.a || mi >= r.b);
    const bool out = checkOut && mo > 0 && (r.a >= d - mo || r.b >= d - mo);
    return in || out;
}

void CEditorContext::UpdateCursorAfterRangeCut() {
    IEditorTimeline* timeline = GetTimeline();
    int s0 = 0, s1 = 0;
    if (!timeline || !timeline->GetSelectedRange(&s0, &s1))
        return;
    if (s1 < s0)
        std::swap(s0, s1);
    const std::int64_t level = GetCurrentLevelStart();
    const std::int64_t c = timeline->GetCursorTime();
    // The cursor is relative to the level while the selection isn't, so they are compared on the
    // absolute scale and level is taken off again before the move.
    const std::int64_t absolute = c + level;
    std::int64_t target = -1;
    // For a selection from 100 to 150, a cursor at 200 moves back by the removed 50 to 150, one at
    // 120 goes to 100, and one at 80 stays because target remains -1.
    if (s1 < absolute)
        target = s0 + (absolute - s1);
    else if (s0 < absolute)
        target = s0;
    if (target >= 0)
        timeline->MoveCursor(int(std::clamp<std::int64_t>(target - level, INT32_MIN, INT32_MAX)));
    // Collapsing the selection to its start makes a repeated command find an empty range.
    timeline->SetSelectedRange(s0, s0);
    timeline->RefreshReport();
}

// Each object is skipped, removed, trimmed at one end or split in two, depending on where its
// range lies. Source positions are worked out before the object changes, and listeners hear of the
// new parts once, after the loop.
void CEditorContext::CutFragment(int mode) {
    CutPass pass;
    if (!BeginCut(mode, pass))
        return;
    CObjectsContainer* container = pass.container;
    const double rate = pass.rate;
    bool split = false;
    std::vector<CBaseObject*> clones;
    CGroupRenumbering renumbering(container);
    for (CBaseObject* object : pass.objects) {
        const std::int64_t S = object->GetStartTime(), D = object->GetDuration();
        const CutRange r = pass.RangeOf(object);
        // A front trim starts at frame 0 and would always clash with an opening transition, so
        // mode 0 leaves that check out. Mode 1 reaches the end and leaves out the closing check
        // for the same reason.
        if (r.a == r.b || pass.Conflicts(object, r, mode != 0, mode != 1))
            continue;
        // Comes before the media checks, so an object without a source can still be removed whole.
        if (r.b - r.a >= D) {
            RecordCutStep(pass);
            RemoveQuietly(container, object);
            continue;
        }
        IMediaEditAccess* media = MediaEditOf(object);
        if (!media || !media->HasMediaSource())
            continue;
        const MediaFacts m = ReadMediaFacts(object, media, rate);
        const double pa = SourcePosition(m, r.a), pb = SourcePosition(m, r.b);
        // Stands before RecordCutStep so that an object with nothing to cut from its source leaves
        // no undo step.
        if (std::fabs(pa - pb) < 1e-9)
            continue;
        RecordCutStep(pass);
        auto& markers = object->GetChildren().GetMarkers();
        const bool mixed = object->HasMix();
        if (mode != 0 && r.a > 0) {
            if (mode == 1 || r.b == D) {
                markers.erase(RemoveMarkersInZone(markers, CutZone{1, int(r.a), int(D)}),
                              markers.end());
                object->SetDurationSimple(int(D - (r.b - r.a)), false);
                // A reversed object shows its highest source position first, so cutting its tail
                // raises the in point instead of lowering the out point. With in 0, rate 25, speed
                // 1 and duration 100, cutting [60, 100) sets the in point to 1600 reversed, or the
                // out point to 2400 forward.
                if (m.reversed)
                    media->SetCutPoints(pa, std::nullopt);
                else
                    media->SetCutPoints(std::nullopt, std::min(m.out, pa));
                if (mixed)
                    RelinkTransitions(object, container);
            } else {
                renumbering.Register(object->GetGroup());
                // Cloned before the object is changed, so a failed clone leaves it in one piece.
                ObjectRef clone = ObjectRef::Attach(object->Clone(0));
                if (!clone)
                    continue;
                auto& cloneMarkers = clone->GetChildren().GetMarkers();
                cloneMarkers.clear();
                // Must run before the erase below, which drops the tail from the object's list.
                // With a cut of [40, 60), a marker at 70 moves to 10 in the clone.
                for (const MarkerRef& marker : markers)
                    if (marker && marker->m_StartTime >= r.b) {
                        MarkerRef copy = CloneMarker(marker);
                        copy->m_StartTime = int(marker->m_StartTime - r.b);
                        cloneMarkers.push_back(copy);
                    }
                markers.erase(RemoveMarkersInZone(markers, CutZone{1, int(r.a), int(D)}),
                              markers.end());
                object->SetDurationSimple(int(r.a), false);
                // The second part starts where the first now ends, which closes the gap. An object
                // at 100 with duration 100 and a cut of [40, 60) becomes 100 to 140 and 140 to
                // 180.
                clone->SetStartAndDuration(int(S + r.a), int(D - r.b), false);
                IMediaEditAccess* cloneMedia = MediaEditOf(clone.Get());
                if (m.reversed) {
                    media->SetCutPoints(pa, std::nullopt);
                    if (cloneMedia)
                        cloneMedia->SetCutPoints(std::nullopt, pb);
                } else {
                    media->SetCutPoints(std::nullopt, pa);
                    if (cloneMedia)
                        cloneMedia->SetCutPoints(pb, std::nullopt);
                }
                clone->SetGroup(renumbering.Renumbered(object->GetGroup()));
                // The clone goes in once its timing, cut points, markers and group are set, and
                // before the transitions are linked again.
                InsertNextTo(*this, container, object, clone.Get());
                clones.push_back(clone.Get());
                // The list of clones holds raw pointers; this reference keeps the clone alive
                // beyond the end of this block.
                pass.keep.push_back(clone);
                split = true;
                if (mixed) {
                    // The opening stays with the first part, the closing goes to the second.
                    HandMixesToParts(object, clone.Get());
                    RelinkTransitions(object, container);
                    RelinkTransitions(clone.Get(), container);
                }
                RefreshAfterCut(*this, clone.Get(), 2);
            }
        } else {
            markers.erase(RemoveMarkersInZone(markers, CutZone{0, int(r.a), int(r.b)}),
                          markers.end());
            // Mode 0 keeps the end in place: start 100, duration 50 and a cut of 20 frames give
            // start 120 and duration 30. A range cut keeps the start, so the rest moves left.
            if (mode == 0)
                object->SetStartAndDuration(int(S + r.b), int(D - r.b), false);
            else
                object->SetDurationSimple(int(D - r.b), false);
            if (m.reversed)
                media->SetCutPoints(std::nullopt, std::min(m.out, pb));
            else
                media->SetCutPoints(pb, std::nullopt);
        }
        RefreshAfterCut(*this, object, 2);
    }
    if (split)
        container->DissolveSingleGroups();
    if (mode == 2)
        UpdateCursorAfterRangeCut();
    NotifyInserted(container, clones);
    if (pass.recorded)
        UpdateCommandBars();
    RedrawCanvas(this);
    ShowTransitionConflict(pass.conflicts, pass.conflictTitle);
}

// The calculator's two lists in milliseconds.
ZoneLists ZonesOf(const CTimeLineModel& calculator) {
    ZoneLists lists;
    for (const TimeLineZoneMark& z : calculator.GetZoneMarks())
        lists.zones.push_back(TDeleteZone{z.m_dStart * 1000.0, z.m_dLength * 1000.0, 0});
    for (const TimeLineDelZone& z : calculator.GetDelZones())
        lists.all.push_back(TDeleteZone{z.m_dStart * 1000.0, z.m_dLength * 1000.0, 0});
    return lists;
}

void StoreZoneLists(IMediaEditAccess* media, ZoneLists lists) {
    // The lists are copied to the destination file first, because the moves below empty them.
    if (CFileDesc* file = media->GetEditFileDesc(); file && file->m_pDstFileDesc)
        file->m_pDstFileDesc->SetZones(lists.zones, lists.all);
    media->DeleteZones() = std::move(lists.zones);
    media->AllDeleteZones() = std::move(lists.all);
}

bool ValidZone(const TDeleteZone& z) {
    // The finite checks are needed for infinity, which would pass both comparisons; NaN would fail
    // them anyway.
    return std::isfinite(z.Start) && std::isfinite(z.Length) && z.Start >= 0 && z.Length > 0;
}

// Unlike CutFragment, this keeps the object in one piece: the removed span becomes a delete zone
// of its source and the object gets shorter by that much.
void CEditorContext::CutOutContent(int mode) {
    CutPass pass;
    if (!BeginCut(mode, pass))
        return;
    IEditorTimeline* timeline = pass.timeline;
    CObjectsContainer* container = pass.container;
    const double rate = pass.rate;
    bool removed = false, changed = false;
    for (CBaseObject* object : pass.objects) {
        const std::int64_t S = object->GetStartTime(), D = object->GetDuration();
        const CutRange r = pass.RangeOf(object);
        if (r.a == r.b || pass.Conflicts(object, r, true, true))
            continue;
        if (r.b - r.a >= D) {
            RecordCutStep(pass);
            RemoveQuietly(container, object);
            removed = true;
            continue;
        }
        IMediaEditAccess* media = MediaEditOf(object);
        if (!media || !media->HasMediaSource() || !media->GetEditFileDesc())
            continue;
        RecordCutStep(pass);
        changed = true;
        const MediaFacts m = ReadMediaFacts(object, media, rate);
        auto& markers = object->GetChildren().GetMarkers();
        markers.erase(RemoveMarkersInZone(markers, CutZone{2, int(r.a), int(r.b)}), markers.end());
        const int length = int(D - (r.b - r.a));
        if (mode != 2 && r.a == 0)
            object->SetStartAndDuration(int(S + (r.b - r.a)), length, false);
        else
            object->SetDurationSimple(length, false);
        timeline->UpdateTrackBlock(object);
        const double limit = m.in + media->GetSourceLength(true);
        // Differs from SourcePosition in that it stops at the end of the source. Reversal is
        // handled by the two calls below, which swap the ends so that from stays below to: with
        // duration 100, the range [10, 30) reads frames 70 to 90.
        auto at = [&](std::int64_t n) {
            return std::min(m.in + double(n) * 1000.0 / rate * m.speed, limit);
        };
        double from = m.reversed ? at(D - r.b) : at(r.a);
        double to = m.reversed ? at(D - r.a) : at(r.b);
        if (to - from >= 1.0) {
            CTimeLineModel calculator;
            calculator.SetFrameRate(rate);
            calculator.AddClip(1, media->GetSourceLength(false) / 1000.0);
            // The calculator starts empty, so the zones already stored are added first. They are
            // in source time and need converting, while from and to go in last and unconverted, as
            // they are measured with the earlier zones already cut out. The calculator takes
            // seconds, hence the division by 1000. An invalid zone skipped here also vanishes from
            // the stored lists.
            for (const TDeleteZone& z : media->AllDeleteZones()) {
                if (!ValidZone(z))
                    continue;
                calculator.AddDelZone(calculator.SourceToDisplay(z.Start / 1000.0),
                                      calculator.SourceToDisplay((z.Start + z.Length) / 1000.0));
            }
            calculator.AddDelZone(from / 1000.0, to / 1000.0);
            StoreZoneLists(media, ZonesOf(calculator));
            // An out point that is set moves down by the removed time: 5000 with a new zone from
            // 1000 to 1800 becomes 4200. The value kNoOutPoint is left as it is.
            if (m.out < kNoOutPoint)
                media->SetCutPoints(std::nullopt, m.out - (to - from));
            // Runs after the zones and the out point have been stored, so the rebuild can use the
            // new state.
            media->RebuildFileJoiner();
            if (object->HasMix())
                RelinkTransitions(object, container);
            timeline->RebuildZoneMarks(object);
            object->InvalidateWaveforms(2);
            object->RefreshWaveform();
            object->InvalidateFromHere();
        }
    }
    if (mode == 2)
        UpdateCursorAfterRangeCut();
    // If the pass both removed and shortened objects, only the container event is sent; the
    // timeline and properties calls are for passes that removed nothing.
    if (removed) {
        if (CObjectsContainerEventor* eventor = container->GetEventor();
            eventor && container->IsNotifying())
            eventor->OnContainerEventEx(2, nullptr, nullptr, 0);
    } else if (changed) {
        timeline->OnSceneChanged(2);
        if (IContextEditorPage* page = GetEditorPage())
            page->UpdatePropertiesWindow(2);
    }
    if (pass.recorded)
        UpdateCommandBars();
    RedrawCanvas(this);
    ShowTransitionConflict(pass.conflicts, pass.conflictTitle);
}

} // namespace qc::editor
