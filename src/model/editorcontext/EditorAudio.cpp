// Splitting a video's audio into an audio object, adding recorded voice-over files, placing audio
// icons, rotating and flipping the selected objects.

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/cutlist/TimeLineModel.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/EditorEditing.h"
#include "model/editorcontext/EditorScopes.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"

namespace qc::editor {
namespace {

// The message box result that counts as agreement; in the voice-over import, another result means
// no.
constexpr int kIdYes = 6;

CResourceLibrary* StoreOf(const std::shared_ptr<IResourceLibrary>& library) {
    return library ? library->GetResourceStore() : nullptr;
}

// The result is empty when the resource is missing or is not a CResourceObject, since the cast
// then gives null. SplitVideoAndAudio reads an empty path as a video without audio to split.
std::string CachedPathOf(const ResourceRef& resource) {
    const auto* object = dynamic_cast<const CResourceObject*>(resource.Get());
    return object ? object->m_strCachedFile : std::string();
}

// NaN and infinities become 0, so the time arithmetic on recorded takes stays defined.
double Finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// Rounds up, so a partly covered frame counts as a whole one: at 25 frames per second 1000 ms
// gives 25 and 1001 ms gives 25.025, hence 26. The 1e-9 keeps a tiny rounding error from lifting
// an exact 25 to 26. Negative times and a rate of 0 give 0, and the upper limit lets the caller
// cast the result to int.
std::int64_t CeilFrames(double ms, double rate) {
    const double frames = std::ceil(ms * rate / 1000.0 - 1e-9);
    return frames > 0 ? std::int64_t(std::min(frames, 2147483647.0)) : 0;
}

// Videos pass by their kind flag, other objects by class id. Class 32, the audio object, is not in
// the list, so a selection of sounds alone gives no undo step and no redraw.
bool IsRotatable(const CBaseObject* o) {
    if (o->HasKindFlag(kObjVideo))
        return true;
    for (int id : {31, 35, 36, 38, 44, 2, 39})
        if (o->IsClassId(id))
            return true;
    return false;
}

// The shared audio settings, in/out points, split markers, zones and markers of the video.
void CopyAudioPart(CBaseObject* video, CBaseObject* audio) {
    // The settings are changed in a local copy, so the video keeps its own here. Track -1 is what
    // SwitchOffVideoAudio stores in a silenced video; it becomes 0 so that the new audio object
    // does not start out switched off as well.
    if (IMediaAudioAccess* from = MediaAudioOf(video), *to = MediaAudioOf(audio); from && to) {
        SharedAudioSettings s = from->GetSharedAudio();
        if (s.AudioTrack == -1)
            s.AudioTrack = 0;
        if (s.LoopMode == 2)
            s.LoopMode = 1;
        if (s.UseAudioStretchMode == 0)
            s.UseAudioStretchMode = 1;
        to->SetSharedAudio(s);
    }
    // The cut points and the three lists replace what the new audio object had, so the audio
    // begins with the same cuts as its video.
    if (IMediaEditAccess* from = MediaEditOf(video), *to = MediaEditOf(audio); from && to) {
        to->SetCutPoints(from->GetInPoint(), from->GetOutPoint());
        to->SplitMarkers() = from->SplitMarkers();
        to->DeleteZones() = from->DeleteZones();
        to->AllDeleteZones() = from->AllDeleteZones();
    }
    // Markers are cloned rather than shared, so the video and the audio each hold their own.
    for (const MarkerRef& marker : video->GetChildren().GetMarkers())
        if (marker)
            audio->GetChildren().GetMarkers().push_back(CloneMarker(marker));
}

} // namespace

// ---- splitting a video's audio -----------------------------------------------------------------

void CEditorContext::SplitVideoAndAudio(CBaseObject* video) {
    // The split runs in two passes. The first finds the audio resources and changes no object, so
    // a video without usable audio returns before an undo step exists. The second creates the
    // audio objects and silences the videos.
    IContextCanvas* canvas = GetCanvas();
    CObjectsContainer* c = m_Container;
    if (!canvas || !c || !m_Project || !video || !video->IsClassId(kClassVideo) ||
        video->GetContainer() != c)
        return;
    // One video to split, with the audio resource found for it and the id of its layer, or -1 when
    // it has none.
    struct Entry {
        ObjectRef video;
        ResourceRef audio;
        int videoLayer = -1;
    };
    std::vector<Entry> entries;
    entries.push_back({ObjectRef::Assign(video), {}, -1});
    // The copies of the video are split along with it. The list may name the video itself or
    // objects of another container, and both are passed over so that no video is split twice and
    // no other container is changed.
    if (IMediaAudioAccess* access = MediaAudioOf(video))
        for (CBaseObject* copy : access->GetCopies())
            if (copy && copy != video && copy->GetContainer() == c)
                entries.push_back({ObjectRef::Assign(copy), {}, -1});
    const std::shared_ptr<IResourceLibrary> library = m_Project->GetResourceLibrary();
    CResourceLibrary* store = StoreOf(library);
    for (Entry& e : entries) {
        const std::string path = CachedPathOf(e.video->GetResource(0));
        // Without a store or a cached path the audio reference stays empty, and the entry is
        // dropped below.
        if (store && !path.empty())
            e.audio = ResourceRef(store->GetOrAddAudio(path).Get());
        if (CLayerObject* layer = c->GetLayerOfObject(e.video.Get()))
            e.videoLayer = layer->GetObjectId();
    }
    std::erase_if(entries, [](const Entry& e) { return !e.audio; });
    if (entries.empty())
        return;
    // One snapshot, taken before the first change, covers the video and its copies, so a single
    // undo brings them back together.
    c->Snapshot(CUndoInfo(UNDO_GENERAL));
    c->SetModified(1);
    std::vector<CBaseObject*> made;
    {
        // The guard ends with this block, before NotifyInserted reports the new objects in one go.
        NotifyOff quiet(c);
        std::map<int, int> audioLayerOf; // video layer id -> the new audio layer's id
        for (Entry& e : entries) {
            CBaseObject* v = e.video.Get();
            // InsertObject works on the active level, so the video's parent is made active to put
            // the audio beside the video. The former active object is held by reference and
            // restored on both ways out of the loop body.
            const ObjectRef active = ObjectRef::Assign(c->GetActiveObject());
            c->SetActiveObject(v->GetParentObject(), false, false);
            ObjectRef audio = ObjectRef::Attach(CreateObjectByClassID(kClassAudio));
            // Without an audio object the video is left as it was, its own sound still on.
            if (!audio) {
                c->SetActiveObject(active.Get(), false, false);
                continue;
            }
            audio->SetStartAndDuration(v->GetStartTime(), v->GetDuration(), false);
            CopyAudioPart(v, audio.Get());
            audio->SetResource(0, e.audio);
            // The video's audio effects, each with the id of its layer inside the video.
            std::vector<std::pair<ObjectRef, int>> effects;
            // The layer ids must be read while the effects still sit in the video. The references
            // keep the effects alive between their removal here and their insertion into the
            // audio.
            for (CBaseObject* child : std::vector<CBaseObject*>(v->GetChildren().GetObjects()))
                if (child->HasKindFlag(kObjAudioEffect)) {
                    CLayerObject* layer = v->GetChildren().GetLayerByObjectID(child->GetObjectId());
                    effects.emplace_back(ObjectRef::Assign(child),
                                         layer ? layer->GetObjectId() : -1);
                }
            for (auto& [effect, layerId] : effects)
                RemoveQuietly(c, effect.Get());
            // Outside layers mode the video's own id is the position. In layers mode, videos that
            // shared a layer get audio objects that share one too. With two copies on layer 12,
            // the first asks for a new layer by 12 | kPositionNewLayer; if that layer gets id 15,
            // the second finds 15 in audioLayerOf and goes there.
            int position = v->GetObjectId();
            if (IsLayersMode()) {
                auto shared = audioLayerOf.find(e.videoLayer);
                position = e.videoLayer < 0               ? -1
                           : shared != audioLayerOf.end() ? shared->second
                                                          : (e.videoLayer | kPositionNewLayer);
            }
            // The selection is cleared before each new object is selected, so after several copies
            // the last audio object stays selected.
            if (canvas->InsertObject(audio.Get(), position)) {
                made.push_back(audio.Get());
                canvas->CanvasUnselectAll();
                canvas->CanvasSelect(audio.Get());
                if (CLayerObject* layer = c->GetLayerOfObject(audio.Get());
                    layer && e.videoLayer >= 0)
                    audioLayerOf.emplace(e.videoLayer, layer->GetObjectId());
                // With the audio active, the effects are inserted inside it, and effects that
                // shared a layer in the video share one again. For old layers 5, 5 and 8 the first
                // goes in at -1 and its new layer is noted, the second joins it, and the third
                // goes in at -1 again. An effect without an old layer is always inserted at -1.
                if (!effects.empty()) {
                    c->SetActiveObject(audio.Get(), false, false);
                    std::map<int, int> layerOf;
                    for (auto& [effect, oldLayer] : effects) {
                        auto known = layerOf.find(oldLayer);
                        const int at = oldLayer >= 0 && known != layerOf.end() ? known->second : -1;
                        if (!canvas->InsertObject(effect.Get(), at))
                            continue;
                        if (oldLayer >= 0 && known == layerOf.end())
                            if (CLayerObject* l =
                                    audio->GetChildren().GetLayerByObjectID(effect->GetObjectId()))
                                layerOf.emplace(oldLayer, l->GetObjectId());
                    }
                }
            }
            c->SetActiveObject(active.Get(), false, false);
            // This has to come after CopyAudioPart. Were the track already -1, a chosen track 2
            // would reach the audio object as 0.
            SwitchOffVideoAudio(v);
        }
    }
    // Runs after the active object is restored and the guard is gone, with the list of objects
    // that were really inserted.
    NotifyInserted(c, made);
}

void CEditorContext::SwitchOffVideoAudio(CBaseObject* video) {
    if (!video || !video->IsClassId(kClassVideo))
        return;
    // The track number is kept in two places, the shared audio settings and the media object, and
    // both are set to -1. The joiner is rebuilt after that, so that it is built for the new track.
    if (IMediaAudioAccess* access = MediaAudioOf(video)) {
        SharedAudioSettings s = access->GetSharedAudio();
        s.AudioTrack = -1;
        access->SetSharedAudio(s);
    }
    if (IMediaEditAccess* media = MediaEditOf(video)) {
        media->SetAudioTrackQuiet(-1);
        media->RebuildFileJoiner();
    }
    // The waveform is hidden and its cached images dropped, as the video no longer has a sound to
    // show.
    video->GetWaveform().Show = 0;
    video->InvalidateWaveforms(0);
    // The properties window shows the track as -1 and the volume read-only.
    if (IContextEditorPage* page = GetEditorContext().GetEditorPage();
        page && page->GetPropertiesObject() == video)
        page->UpdatePropertiesWindow(-2);
}

// ---- voice-over recordings ---------------------------------------------------------------------

void CEditorContext::AddVoiceOverRecordings(bool ask) {
    IEditorTimeline* timeline = GetTimeline();
    IContextCanvas* canvas = GetCanvas();
    IContextMainWindow* main = GetMainWindow();
    CObjectsContainer* c = m_Container;
    if (!timeline || !m_Project || !m_Scene || !c)
        return;
    const std::vector<project::CProject::RecordedTake> takes = m_Project->GetRecordedTakes();
    if (takes.empty())
        return;
    // When a question is due and there is no main window to ask it, the answer counts as no. With
    // ask false the import starts at once.
    if (ask && (!main || main->MessageBoxId(24088, 0x506, "") != kIdYes))
        return;
    // An open object is closed first, so that the takes go to the top level of the scene. The
    // level tabs and the timeline are then rebuilt to match.
    if (c->GetActiveObject()) {
        c->SetActiveObjectByID(-1);
        timeline->UpdateLevelTabs();
        timeline->RebuildTimeline();
    }
    const double rate = GetFrameRate();
    const std::shared_ptr<IResourceLibrary> library = m_Project->GetResourceLibrary();
    CResourceLibrary* store = StoreOf(library);
    bool recorded = false;
    for (const project::CProject::RecordedTake& take : takes) {
        ResourceObjectRef resource;
        if (store && !take.path.empty())
            resource = store->GetOrAddAudio(take.path);
        // Yes skips this take and goes on. Another answer, or no main window, ends the import,
        // while takes already added stay in the scene.
        if (!resource) {
            if (!main || main->MessageBoxId(24006, 0x206, take.path) != kIdYes)
                return;
            continue;
        }
        // The undo step waits for the first take whose file can be used, so an import that finds
        // none leaves no step behind. Later takes join the same step.
        if (!recorded) {
            PushUndo(CUndoInfo(UNDO_GENERAL));
            recorded = true;
        }
        // An end of 0 means that no end was given, and the length of the file is used. A start of
        // 2000 with an end of 5000 gives 3000 ms; with an end of 0 an 8000 ms file gives 8000. An
        // end before the start gives 0, not a negative length.
        const double start = std::max(0.0, Finite(take.startMs));
        const double end = Finite(take.endMs);
        const double duration = std::max(0.0, Finite(resource->GetDuration()));
        const double length = end != 0 ? std::max(0.0, end - start) : duration;
        ObjectRef audio = ObjectRef::Attach(CreateObjectByClassID(kClassAudio));
        if (!audio)
            continue;
        audio->SetStartAndDuration(int(CeilFrames(start, rate)), int(CeilFrames(length, rate)),
                                   false);
        audio->SetResource(0, ResourceRef(resource.Get()));
        const double cutBegin = Finite(take.cutStartMs), cutEnd = Finite(take.cutEndMs);
        if (IMediaEditAccess* media = MediaEditOf(audio.Get());
            media && (cutBegin > 0 || cutEnd > 0)) {
            // A temporary model with the file as its single clip turns the cuts into delete zones.
            // It works in seconds while the take is in milliseconds, and both cuts are limited to
            // the file. For a 10000 ms file with cuts of 500 and 1000, the zones cover 0 to 0.5
            // and 9 to 10 seconds of the source. The tail is converted after the head zone is in
            // the model, so the order of the two steps matters.
            CTimeLineModel calculator;
            calculator.SetFrameRate(rate);
            calculator.AddClip(1, duration / 1000.0);
            if (cutBegin > 0)
                calculator.AddDelZone(
                    calculator.SourceToDisplay(0),
                    calculator.SourceToDisplay(std::min(cutBegin, duration) / 1000.0));
            if (cutEnd > 0)
                calculator.AddDelZone(
                    calculator.SourceToDisplay(std::max(0.0, duration - cutEnd) / 1000.0),
                    calculator.SourceToDisplay(duration / 1000.0));
            const ZoneLists lists = ZonesOf(calculator);
            media->DeleteZones().insert(media->DeleteZones().end(), lists.zones.begin(),
                                        lists.zones.end());
            media->AllDeleteZones().insert(media->AllDeleteZones().end(), lists.all.begin(),
                                           lists.all.end());
        }
        // Takes inserted earlier in the loop are already in the container, so this icon moves on
        // past theirs.
        PlaceAudioIcon(audio.Get());
        if (canvas && canvas->InsertObject(audio.Get(), -1)) {
            canvas->CanvasUnselectAll();
            canvas->CanvasSelect(audio.Get());
        } else if (main) {
            main->MessageBoxId(24052, 0x201, "");
        }
    }
}

void CEditorContext::PlaceAudioIcon(CBaseObject* audio) {
    if (!audio || !m_Project)
        return;
    const double W = m_Project->GetWidth(), H = m_Project->GetHeight();
    std::vector<CBaseObject*> others;
    if (m_Container)
        m_Container->CollectObjectsOfClassRaw(&others, kClassAudio);
    // The audio may already be in the container, and its own old rectangle must not block a place.
    std::erase(others, audio);
    double x = W + 16, y = 0;
    constexpr double kIcon = 32, kTolerance = 0.0001;
    // The min and max accept rectangles with swapped edges. Because of the tolerance, a point on
    // an edge counts as inside, so icons that merely touch also collide.
    auto inside = [&](const CBaseObject* o, double px, double py) {
        const CRectD r = o->GetRectF();
        return px >= std::min(r.left, r.right) - kTolerance &&
               px <= std::max(r.left, r.right) + kTolerance &&
               py >= std::min(r.top, r.bottom) - kTolerance &&
               py <= std::max(r.top, r.bottom) + kTolerance;
    };
    // Each step leaves at least one object behind for good, so the search ends.
    for (std::size_t guard = 0; guard <= others.size() * others.size() + 1; ++guard) {
        bool hit = false;
        // Testing the four corners is enough against icons of the same size, since two equal
        // upright squares cannot overlap without a corner of one lying in the other.
        for (const CBaseObject* o : others)
            if (inside(o, x, y) || inside(o, x + kIcon, y) || inside(o, x, y + kIcon) ||
                inside(o, x + kIcon, y + kIcon)) {
                hit = true;
                break;
            }
        if (!hit)
            break;
        // The 80 is the step of 48 plus the icon's 32, so a lower place is taken only if the icon
        // would end above the bottom of the frame. At a height of 360, y = 240 gives 320 and moves
        // on to 288; there 368 is too much, and the next column starts at 0.
        if (y + 80 < H)
            y += 48;
        else
            x += 48, y = 0;
    }
    audio->SetRect(x, y, x + kIcon, y + kIcon);
}

// ---- rotating and flipping ---------------------------------------------------------------------

namespace {
// Runs the change on every rotatable object of the timeline's collected selection, after one
// undo step; then the canvas is redrawn and the command bars follow. False without a change.
template <class Change> bool ChangeRotatable(CEditorContext& ctx, Change change) {
    IEditorTimeline* timeline = ctx.GetTimeline();
    if (!timeline || !ctx.GetProject() || !ctx.CurrentScene)
        return false;
    std::vector<CBaseObject*> objects;
    timeline->CollectSelection(objects, false);
    bool changed = false;
    for (CBaseObject* o : objects) {
        // Objects without effect parameters are skipped here, which lets FlipSelected use the
        // parameters without a check of its own.
        if (!o || !IsRotatable(o) || !o->GetBaseEffectsParams())
            continue;
        // The snapshot is taken just before the first change, so a selection with nothing to
        // rotate or flip leaves the undo list alone.
        if (!changed)
            ctx.PushUndo(CUndoInfo(UNDO_GENERAL));
        changed = true;
        change(o);
    }
    if (changed) {
        CEditorContext::RedrawCanvas(&ctx);
        ctx.UpdateCommandBars();
    }
    return changed;
}
} // namespace

// The degrees are added to the present angle, and negative values turn the other way. The sum is
// not wrapped here; four turns of 90 still read back as 0, so the wrapping happens behind
// SetRotateAngle.
void CEditorContext::RotateSelected(int degrees) {
    ChangeRotatable(*this, [this, degrees](CBaseObject* o) {
        o->SetRotateAngle(o->GetRotateAngle() + degrees);
        if (IContextEditorPage* page = GetEditorPage())
            page->UpdateAngleBox(o);
    });
}

// SetFlips writes both axes, so the present values are read first and the axis not asked for is
// passed on unchanged. With only the vertical flip set, a horizontal flip gives both; a second one
// leaves the vertical alone.
void CEditorContext::FlipSelected(bool horizontal) {
    ChangeRotatable(*this, [this, horizontal](CBaseObject* o) {
        CBaseEffectsParams* params = o->GetBaseEffectsParams();
        const bool h = params->GetFlipHorizontal(), v = params->GetFlipVertical();
        params->SetFlips(horizontal ? !h : h, horizontal ? v : !v);
        o->InvalidateFromHere();
        if (IContextEditorPage* page = GetEditorPage())
            page->UpdateFlipBoxes(o);
    });
}

} // namespace qc::editor
