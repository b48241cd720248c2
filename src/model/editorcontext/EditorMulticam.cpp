// Multicam clips of the current level: which clip lies under the cursor, which camera is active
// and switching the angle at the cursor.

#include <algorithm>
#include <cstdint>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/editorcontext/MulticamClip.h"
#include "model/objectbase/LayersCollection.h"

namespace qc::editor {
namespace {

// The resources are tried in index order, so the lowest index that holds a multicam clip wins. An
// object without one gives an empty reference, which callers test as false.
ResourceRef FirstMulticam(const CBaseObject* object) {
    for (int i = 0; i < object->GetResourceCount(); ++i) {
        ResourceRef r = object->GetResource(i);
        if (MulticamClipOf(r.Get()))
            return r;
    }
    return {};
}

// A null never matches, not even another null, so an object without a source counts as different
// from the camera to be set. Negative IDs are not compared: two distinct resources that both have
// ID -1 stay different.
bool SameResource(const IResource* a, const IResource* b) {
    return a && b && (a == b || (a->GetObjectID() >= 0 && a->GetObjectID() == b->GetObjectID()));
}

// The range is half open and t must be on the same time base as GetStartTime. With neighbours [0,
// 50) and [50, 100), time 50 belongs to the second alone.
bool Contains(const CBaseObject* object, std::int64_t t) {
    return t >= object->GetStartTime() && t < object->GetEndTime();
}

} // namespace

// An object under the cursor decides at once; otherwise the whole level is scanned for the nearest
// one. The result is empty without a level or without any clip object, so a caller that gets a
// clip knows the level exists.
ResourceRef CEditorContext::GetMulticamAtCursor() const {
    CLayersCollection* level = GetCurrentLevelLayers();
    if (!level)
        return {};
    const std::int64_t t = m_Container->GetCurrentTime();
    ResourceRef best;
    std::int64_t bestDistance = INT64_MAX;
    for (CBaseObject* object : level->GetObjects()) {
        ResourceRef clip = FirstMulticam(object);
        if (!clip)
            continue;
        const std::int64_t start = object->GetAbsoluteStartTime();
        const std::int64_t end = start + object->GetDuration();
        if (t >= start && t < end)
            return clip;
        // Time end is already outside the object, hence the + 1. For [0, 10) and a cursor at 12
        // the distance is 12 - 10 + 1 = 3, the same as to an object starting at 15.
        const std::int64_t distance = t < start ? start - t : t - end + 1;
        // The strict comparison keeps the object that comes first in the level when distances are
        // equal.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = clip;
        }
    }
    return best;
}

// The clip is always picked by the cursor, even when levelTime is given; levelTime moves just the
// moment at which the camera is looked up. Returns -1 when no clip, object or camera fits.
int CEditorContext::GetActiveCameraIndex(std::optional<int> levelTime) const {
    ResourceRef clipRef = GetMulticamAtCursor();
    IMulticamClip* clip = MulticamClipOf(clipRef.Get());
    if (!clip)
        return -1;
    const std::int64_t b =
        levelTime ? *levelTime + GetCurrentLevelStart() : m_Container->GetCurrentTime();
    for (CBaseObject* object : GetCurrentLevelLayers()->GetObjects()) {
        if (!object->IsClassId(33) || !object->HasResource(clipRef.Get(), false))
            continue;
        const CBaseObject* parent = object->GetParentObject();
        // b is absolute while the object's start is relative to its parent, so the parent's
        // absolute start is taken off first. With b = 160 and a parent at 100, the object is
        // tested at 60.
        if (!Contains(object, b - (parent ? parent->GetAbsoluteStartTime() : 0)))
            continue;
        ResourceRef first = object->GetResource(0);
        // The layout counts, not mere use of the clip: slot 0 must hold the camera's video and
        // slot 1 the clip itself.
        if (!first || first->GetKind() != IResource::kVideo || object->GetResourceCount() < 2 ||
            object->GetResource(1).Get() != clipRef.Get())
            continue;
        for (int i = 0; i < clip->GetCameraCount(); ++i) {
            ResourceRef camera = clip->GetCameraResource(i);
            if (camera && camera->GetObjectID() == first->GetObjectID())
                return i;
        }
    }
    return -1;
}

void CEditorContext::CollectMulticamVideoObjects(std::vector<ObjectRef>& out) const {
    ResourceRef clip = GetMulticamAtCursor();
    if (!clip)
        return;
    for (CBaseObject* object : GetCurrentLevelLayers()->GetObjects())
        if (object->IsClassId(33) && object->HasResource(clip.Get(), false) &&
            std::find(out.begin(), out.end(), ObjectRef(object)) == out.end())
            out.push_back(ObjectRef(object));
    // The sort covers the whole vector, including entries the caller passed in. Being stable, it
    // leaves objects with equal starts in their existing order.
    std::stable_sort(out.begin(), out.end(), [](const ObjectRef& a, const ObjectRef& b) {
        return a->GetStartTime() < b->GetStartTime();
    });
}

bool CEditorContext::LevelHasMulticam() const {
    CLayersCollection* level = GetCurrentLevelLayers();
    if (!level)
        return false;
    const auto& objects = level->GetObjects();
    return std::any_of(objects.begin(), objects.end(),
                       [](const CBaseObject* o) { return bool(FirstMulticam(o)); });
}

// Mode 0 switches video and audio, 1 video alone, 2 audio alone. Each matching object under the
// cursor is split and its right part gets the camera; where no split results and the cursor is on
// the object's start, the source is replaced in place.
void CEditorContext::SwitchMulticamCamera(int cameraIndex, int mode) {
    if (!m_Project || !m_Container)
        return;
    ResourceRef clipRef = GetMulticamAtCursor();
    IMulticamClip* clip = MulticamClipOf(clipRef.Get());
    if (!clip || cameraIndex < 0 || cameraIndex >= clip->GetCameraCount())
        return;
    ResourceRef camera = clip->GetCameraResource(cameraIndex);
    if (!camera)
        return;
    // Both resets must precede the first edit, since IsEditedSinceSave later decides whether a
    // snapshot is still due and whether anything is refreshed.
    m_Project->ClearScenesChangedFlags();
    ResetUndoStepFlag();
    CObjectsContainer* container = m_Container;
    ObjectRef levelObject = GetCurrentLevelObject();
    const std::int64_t t = container->GetTimeInObject(levelObject.Get());
    // The list is copied because a split adds objects to the level: the loop stays valid and does
    // not visit the new right parts. The references in keep hold the objects for the whole switch.
    const std::vector<CBaseObject*> objects = GetCurrentLevelLayers()->GetObjects();
    std::vector<ObjectRef> keep(objects.begin(), objects.end());
    IContextEditorPage* page = GetEditorPage();
    const CBaseObject* shown = page ? page->GetPropertiesObject() : nullptr;
    bool handledShown = false;
    // Shared by both passes, so the right parts of video and audio land in one group. The number
    // is drawn at the first successful split, and none is used up if nothing splits.
    int group = 0;
    auto handle = [&](int classId) {
        for (CBaseObject* object : objects) {
            if (!object->IsClassId(classId) || !Contains(object, t) ||
                !object->HasResource(clipRef.Get(), false))
                continue;
            ObjectRef right = SplitAtCursor(object, camera, false);
            if (right) {
                if (mode == 0) {
                    if (!group)
                        group = container->NextGroupNumber();
                    right->SetGroup(group);
                } else {
                    right->SetGroup(0);
                }
            } else if (t == object->GetStartTime() &&
                       !SameResource(object->GetResource(0).Get(), camera.Get())) {
                // The snapshot has to come before SetResource to hold the old source. It is
                // skipped once this switch has made an edit, so one switch stays one undo step.
                if (!container->IsEditedSinceSave())
                    container->Snapshot(CUndoInfo(UNDO_GENERAL));
                object->SetResource(0, camera);
                if (IMediaEditAccess* media = MediaEditOf(object)) {
                    // The track depends on the object's kind as well as the camera, and is set
                    // before the source is reopened.
                    media->SetAudioTrackQuiet(
                        clip->GetCameraAudioTrack(cameraIndex, object->IsClassId(32)));
                    media->ReOpenSource(1);
                }
                object->InvalidateWaveforms(0);
            }
            if (object == shown)
                handledShown = true;
        }
    };
    if (mode == 0 || mode == 1)
        handle(33);
    if (mode == 0 || mode == 2)
        handle(32);
    if (!container->IsEditedSinceSave())
        return;
    if (handledShown && page)
        page->UpdatePropertiesWindow(-2);
    if (mode == 0 && group)
        container->DissolveSingleGroups();
    UpdateCommandBars();
    RedrawCanvas(this);
    if (IEditorTimeline* timeline = GetTimeline())
        timeline->RefreshReport();
}

} // namespace qc::editor
