// Adding media files and resources: files become resources of the project's library by their
// extension, resources become objects placed one after another on the timeline.

#include <algorithm>

#include "base/langstrings/LanguageManager.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "platform/win/Log.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/scene/SceneAdding.h"
#include "ui/scene/SceneDlg.h"

namespace qc::ui {

namespace {
// Class ids handed to CreateObjectByClassID for pictures, animations and LUT effects.
constexpr int kClassImage = 31, kClassAnimation = 34, kClassLutEffect = 1126;
// A layer to join (a plain layer id) where the object's span is free, else a new layer beside it.
int RoomyTarget(CObjectsContainer& container, int target, const CBaseObject& object) {
    // A negative target or one already carrying kNewLayerBeside passes through unchanged, so
    // callers may feed back an earlier result without it being altered a second time.
    if (target < 0 || (target & kNewLayerBeside))
        return target;
    // An id that matches no layer is returned as it came; only a layer that is found and busy over
    // the object's span turns the target into "new layer beside it".
    CLayerObject* layer = container.FindLayerByID(target);
    return layer && LayerBusyOver(container, *layer, object) ? (target | kNewLayerBeside) : target;
}
// Values compared with GetKind(). They decide which branch of AddResourceObject runs; a kind with
// no branch there creates nothing.
constexpr int kKindImage = 0, kKindSound = 1, kKindVideo = 2, kKindAnimation = 3, kKindLut = 5,
              kKindMulticam = 6, kKindTelemetry = 7;
} // namespace

// Each path is turned into a resource and handed to AddResourceObject, with one PlacementState
// shared by the whole batch so that objects line up behind each other and share one undo step. The
// result is that state's undoRecorded flag, which is set just before the first object goes into
// the scene. A path that yields no resource is logged and the loop goes on.
bool CSceneDlg::AddFilesToTimeline(const std::vector<std::string>& paths, bool classify,
                                   bool audioAllowed, bool useDropPosition, int target,
                                   std::optional<int> dropX) {
    if (!SceneOpen() || !Project())
        return false;
    std::int64_t start = 0;
    // A drop left of the timeline's beginning is pulled to frame 0. With useDropPosition set but
    // no dropX, the batch is still placed at the given start, which is then 0.
    if (useDropPosition && dropX)
        start = std::max(0, m_Timeline->FrameAtX(*dropX));
    CResourceLibrary* library = Library();
    PlacementState state;
    // All targets begin as the same layer and drift apart as objects create layers of their own.
    // multicamAudioTarget keeps the original value, since nothing in AddResourceObject writes it.
    state.visualTarget = state.audioTarget = state.multicamAudioTarget = target;
    const int batch = int(paths.size());
    std::vector<ResourceObjectRef> goPro;
    for (const std::string& path : paths) {
        ResourceObjectRef resource;
        // Without classify no extension is looked at: the path can only become a sound further
        // down, and only if audioAllowed is set.
        if (classify) {
            const std::string ext = LowerExtension(path);
            // Tested before the media lists, so an extension that appears here and in the video
            // list is not opened as a video.
            if (ExtensionListed(ext, GpxFilterText())) {
                // telemetry: the last step below
            } else if (ExtensionListed(ext, VideoFilterText())) {
                // The extension only decides which reading is tried first. A file listed as video
                // that cannot be added as one gets a second chance as an image, and the image
                // branch does the reverse.
                resource = m_Media->GetOrAddVideo(library, path);
                if (!resource)
                    resource = m_Media->GetOrAddImage(library, path);
            } else if (ExtensionListed(ext, ImageFilterText())) {
                resource = m_Media->GetOrAddImage(library, path);
                if (!resource)
                    resource = m_Media->GetOrAddVideo(library, path);
            } else if (audioAllowed && ExtensionListed(ext, AudioFilterText())) {
                resource = m_Media->GetOrAddAudio(library, path);
            } else {
                resource = m_Media->GetOrAddVideo(library, path);
                if (!resource)
                    resource = m_Media->GetOrAddImage(library, path);
            }
        }
        // -1 stands for "no resource" and matches none of the kinds.
        const int kind = resource ? resource->GetKind() : -1;
        if (resource && kind == kKindVideo) {
            AddResourceObject(resource, {}, start, false, batch, useDropPosition, state);
            if (m_Media->HasGoProTelemetry(resource.Get()))
                goPro.push_back(resource);
            continue;
        }
        if (resource && kind == kKindImage) {
            AddResourceObject(resource, {}, start, false, batch, useDropPosition, state);
            continue;
        }
        // Whatever became neither video nor image arrives here. A file already found as audio
        // above is asked for again by the same call; with classify set, a path that is no sound is
        // tried as a LUT and then as telemetry.
        ResourceObjectRef other;
        if (audioAllowed)
            other = m_Media->GetOrAddAudio(library, path);
        if (!other && classify) {
            other = m_Media->GetOrAddLUT(library, path);
            if (!other)
                other = m_Media->FindTelemetry(library, path);
        }
        if (other)
            AddResourceObject(other, {}, start, false, batch, useDropPosition, state);
        else
            QC_LOG_INFO("\"%s\" gives no resource; skipped", path.c_str());
    }
    // Collected during the loop and offered once at the end, so a batch with several such videos
    // raises one question.
    if (!goPro.empty())
        m_Dialogs->OfferGoPro(goPro);
    return state.undoRecorded;
}

// Turns one resource into one timeline object: pick class and duration, compute the start, attach
// the resource, record undo, place it on a layer. It calls itself in two cases: a multicam clip
// becomes a sound and a picture, and a video refused as a picture is retried as a sound. An empty
// result does not mean that nothing was added, because the multicam branch returns empty after
// adding both objects; callers read state.undoRecorded instead.
ObjectRef CSceneDlg::AddResourceObject(const ResourceObjectRef& resource,
                                       const ResourceObjectRef& second, std::int64_t start,
                                       bool audioOnly, int batchSize, bool useGivenStart,
                                       PlacementState& state) {
    if (!resource || !SceneOpen() || !Project())
        return {};
    project::CProject* project = Project();
    CObjectsContainer* container = Scene()->GetContainer();
    const double rate = project->GetFrameRate();

    if (resource->GetKind() == kKindMulticam) {
        const auto cameras = m_Media->GetCameras(resource.Get());
        // The first camera's video supplies sound and picture, so a clip without one cannot be
        // placed.
        if (cameras.empty() || !cameras.front().video)
            return {};
        const ResourceObjectRef video = cameras.front().video;
        ObjectRef audio;
        // The sound works on a copy of the state, so the layer it lands on does not become the
        // audio target of later objects; each clip's sound begins again from multicamAudioTarget.
        PlacementState audioState = state;
        audioState.audioTarget = state.multicamAudioTarget;
        if (m_Media->AudioChannels(video.Get()) > 0) {
            audio = AddResourceObject(video, resource, start, true, batchSize, useGivenStart,
                                      audioState);
            // Only these three fields come back. The undo flag keeps the picture from pushing a
            // second undo step for the same clip.
            state.undoRecorded = audioState.undoRecorded;
            state.placeAudioFirst = audioState.placeAudioFirst;
            state.nextAudioStart = audioState.nextAudioStart;
        }
        const ObjectRef picture =
            AddResourceObject(video, resource, start, false, batchSize, useGivenStart, state);
        // The next visual object must not start before this clip's sound is over: with a picture
        // ending at frame 300 and a sound ending at 320, it starts at 320.
        if (audio)
            state.nextVisualStart = std::max(state.nextVisualStart, audio->GetEndTime());
        if (audio && picture) {
            PropertyValue track = std::int32_t(-1);
            picture->SetProperty("AudioTrack", track);
            // One fresh number for both objects ties sound and picture together as a group; a lone
            // sound or picture stays ungrouped.
            const int group = container->NextGroupNumber();
            audio->SetGroup(group);
            picture->SetGroup(group);
        }
        if (audio)
            AddMulticamMarkers(audio.Get());
        if (picture)
            AddMulticamMarkers(picture.Get());
        return {};
    }

    const int kind = resource->GetKind();
    // For a multicam clip the clip itself gives the audio and video duration, while the camera's
    // video remains the resource that is attached.
    const IResource* timing = second ? static_cast<IResource*>(second.Get()) : resource.Get();
    const auto* timingObject = dynamic_cast<const CResourceObject*>(timing);
    int classId = -1;
    bool audio = false;
    std::int64_t duration = 0;
    if (kind == kKindSound || (kind == kKindVideo && audioOnly)) {
        classId = kClassAudio, audio = true;
        duration = MsToFrames(m_Media->AudioDurationMs(timingObject), rate);
    } else if (kind == kKindVideo) {
        classId = kClassVideo;
        duration = MsToFrames(m_Media->VideoDurationMs(timingObject), rate);
    } else if (kind == kKindAnimation) {
        classId = kClassAnimation;
        duration = MsToFrames(resource->GetDuration(), rate);
    } else if (kind == kKindImage) {
        classId = kClassImage;
        duration = MsToFrames(settings::GetAppParams().DefObjectDuration, rate);
    } else if (kind == kKindLut) {
        // The duration stays 0 here, because a LUT effect takes its length from the time span
        // computed below.
        classId = kClassLutEffect;
    } else if (kind == kKindTelemetry) {
        ShowTelemetryTemplates(resource.Get());
        return {};
    } else {
        return {};
    }
    ObjectRef object = ObjectRef::Adopt(CreateObjectByClassID(classId));
    if (!object)
        return {};

    // Start and duration.
    int spanStart = 0, spanDuration = 0;
    // References into the caller's state: what is written here carries over to the next object.
    // Sounds and visual objects advance separately, so a sound does not push the next picture
    // back.
    bool& placeFirst = audio ? state.placeAudioFirst : state.placeVisualFirst;
    std::int64_t& nextStart = audio ? state.nextAudioStart : state.nextVisualStart;
    std::int64_t objectStart = nextStart;
    // A LUT effect neither reads nor moves the running start position. With a given start it keeps
    // the end of the proposed span: for span 0 to 500 and start 200 it lasts 300 frames, while
    // start 600 lies past the end and the full 500 is used.
    if (classId == kClassLutEffect) {
        GetNewObjectTimeSpan(object.Get(), false, spanStart, spanDuration);
        if (useGivenStart) {
            objectStart = start;
            const std::int64_t left = std::int64_t(spanStart) + spanDuration - start;
            duration = left > 0 ? left : std::int64_t(spanStart) + spanDuration;
        } else {
            objectStart = spanStart;
            duration = spanDuration;
        }
    } else {
        // A single image takes the length GetNewObjectTimeSpan proposes; in a larger batch each
        // image keeps the default duration from the settings.
        if (classId == kClassImage && placeFirst && batchSize == 1) {
            object->SetStartAndDurationQuiet(0, int(std::max<std::int64_t>(1, duration)));
            GetNewObjectTimeSpan(object.Get(), false, spanStart, spanDuration);
            duration = spanDuration;
        }
        object->SetStartAndDurationQuiet(0, int(std::max<std::int64_t>(1, duration)));
        // The first object of its sort fixes where the row begins. Two videos of 100 and 50 frames
        // dropped at frame 200 start at 200 and 300, and the next would start at 350.
        if (placeFirst) {
            GetNewObjectTimeSpan(object.Get(), false, spanStart, spanDuration);
            objectStart = useGivenStart ? start : spanStart;
            nextStart = objectStart;
            placeFirst = false;
        }
    }
    // At least one frame, even where the duration came out as 0.
    object->SetStartAndDurationQuiet(int(objectStart), int(std::max<std::int64_t>(1, duration)));
    if (classId == kClassAudio || classId == kClassVideo)
        ImportResourceMarkers(project, nullptr, object.Get(), resource.Get());
    if (!object->SetResource(0, ResourceRef(resource.Get()))) {
        // A resource the object refuses: the next kind that fits (a video without pictures
        // becomes a sound, for one).
        if (kind == kKindVideo && !audioOnly)
            return AddResourceObject(resource, second, start, true, batchSize, useGivenStart,
                                     state);
        // Reached by the other kinds and by a video already being tried as a sound, which is what
        // ends the retry after one round.
        return {};
    }
    if (second)
        object->SetResource(1, ResourceRef(second.Get()));
    if (classId == kClassVideo || classId == kClassAudio)
        object->ReOpenSourceFile(1);
    // Pushed once per batch, and only after the object has accepted its resource, so a refused
    // resource leaves no undo step behind.
    if (!state.undoRecorded) {
        m_pEditor->PushUndo("", nullptr);
        state.undoRecorded = true;
    }
    // Uses the object's own duration, read after the resource was attached and the source
    // reopened. The position moves on even if the placing below fails.
    if (classId != kClassLutEffect)
        nextStart = objectStart + object->GetDuration();

    if (audio) {
        // Needs the final start and duration set above, since it tests whether the layer is free
        // over exactly that span.
        state.audioTarget = RoomyTarget(*container, state.audioTarget, *object);
        PlaceAudioIcon(object.Get());
        // Remembered before adding: when a new layer is to be made, its real id is looked up
        // afterwards and becomes the target, so later sounds join that layer.
        const bool first = state.audioTarget == -1 || (state.audioTarget & kNewLayerBeside);
        if (!m_pEditor->AddObject(object.Get(), state.audioTarget)) {
            m_Dialogs->MessageId(kMsgCannotBeParent, 0x201, {});
            return {};
        }
        container->UnselectAll();
        container->Select(object.Get(), 1);
        if (first)
            if (CLayerObject* layer = container->GetLayerByObjectID(object->GetObjectId()))
                state.audioTarget = layer->GetObjectId();
        return object;
    }
    if (classId == kClassVideo)
        m_nCurrentTool = ID_TOOLS_VIDEO_CREATE;
    else if (classId == kClassAnimation)
        m_nCurrentTool = ID_TOOLS_ANIMATION_CREATE;
    else if (classId == kClassImage)
        m_nCurrentTool = ID_TOOLS_IMAGE_CREATE;
    if (classId != kClassLutEffect)
        state.visualTarget = RoomyTarget(*container, state.visualTarget, *object);
    // A LUT effect always asks for a layer of its own and leaves visualTarget alone, so pictures
    // that follow do not land on the effect's layer.
    const int target =
        classId == kClassLutEffect ? (state.visualTarget | kNewLayerBeside) : state.visualTarget;
    // With this setting a single object is handed over for its rectangle to be drawn. The layer
    // lookup below is skipped.
    if (classId != kClassLutEffect && settings::GetAppParams().SetCustomRectForVideos &&
        batchSize == 1) {
        m_pEditor->StartDrawingObject(object.Get(), target);
        return object;
    }
    if (!PlaceOverFrame(object.Get(), target))
        return {};
    if (classId != kClassLutEffect &&
        (state.visualTarget == -1 || (state.visualTarget & kNewLayerBeside)))
        if (CLayerObject* layer = container->GetLayerByObjectID(object->GetObjectId()))
            state.visualTarget = layer->GetObjectId();
    UpdateRibbonGroups();
    ApplyRibbonStyle(-1);
    return object;
}

// Relies on resource slot 1, which AddResourceObject fills with the multicam clip; an object
// without one is left as it is. Cameras with offsets 0 and 2000 ms and videos of 10000 ms give an
// end marker at 10000, a begin marker at 2000 and an end marker at 12000, provided the clip lasts
// longer than 2000 ms.
void CSceneDlg::AddMulticamMarkers(CBaseObject* object) {
    if (!object || !Project())
        return;
    const ResourceRef clip = object->GetResource(1);
    const auto* clipObject = dynamic_cast<const CResourceObject*>(clip.Get());
    if (!clipObject || clip->GetKind() != kKindMulticam)
        return;
    const double rate = Project()->GetFrameRate();
    const double total = clipObject->GetDuration();
    // Puts the camera name in place of the first %s by plain text replacement, so percent signs in
    // a name are harmless. A missing language string gives an empty marker name.
    auto text = [](const char* key, const std::string& name) {
        std::string format = base::CLanguageManager::Instance().GetStringByKey(key, "");
        if (format.empty())
            return std::string();
        const std::size_t at = format.find("%s");
        if (at != std::string::npos)
            format.replace(at, 2, name);
        return format;
    };
    auto marker = [&](const std::string& name, double ms) {
        MarkerRef m = MakeSharedMarker();
        m->m_Name = name;
        m->m_ShowName = 1;
        m->m_StartTime = int(MsToFrames(ms, rate));
        m->m_ColorIndex = GetDefaultMarkerColorIndex();
        object->AddMarker(m);
    };
    for (const auto& camera : m_Media->GetCameras(clipObject)) {
        const double o = camera.offsetMs;
        // No begin marker for a camera that starts with the clip, or whose offset lies at or past
        // its end; 0.001 ms absorbs rounding.
        if (o > 0.001 && total > o + 0.001) {
            marker(text("Multicam.BeginMarkerName", camera.name), o);
        }
        const double v = camera.video ? m_Media->VideoDurationMs(camera.video.Get()) : 0;
        if (v + o > 0.001) {
            marker(text("Multicam.EndMarkerName", camera.name), v + o);
        }
    }
    m_Timeline->RefreshMarkers(object);
}

// Dragged resources share one PlacementState, so they follow one another like a batch of files. A
// given start is raised to at least 0; without one AddResourceObject takes the proposed position.
bool CSceneDlg::AddDraggedResources(POINT screen, int target, std::optional<int> start) {
    auto* manager = project::GetProjectsManager();
    if ((manager && manager->IsMoveMapMode()) || !SceneOpen())
        return false;
    std::vector<ResourceObjectRef> resources = DraggedResources();
    bool added = false;
    PlacementState state;
    state.visualTarget = state.audioTarget = state.multicamAudioTarget = target;
    for (ResourceObjectRef resource : resources) {
        if (!resource)
            continue;
        // The menu appears only for a lone video. Choosing audio swaps in a sound resource made
        // from the same source file; any other answer keeps the video.
        if (resources.size() == 1 && resource->GetKind() == kKindVideo &&
            m_Dialogs->PopupAddVideoMenu(screen) == ID_ADD_AS_AUDIO) {
            resource = m_Media->GetOrAddAudio(Library(), resource->m_strSourceFile);
            if (!resource)
                continue;
        }
        AddResourceObject(resource, {}, start ? std::max(0, *start) : 0, false,
                          int(resources.size()), start.has_value(), state);
        added = added || state.undoRecorded;
    }
    return added;
}

namespace {
// Held in a function-local static, so it exists on first use whatever the order of static
// initialisation, and it is shared by all scene windows.
std::function<bool(const std::vector<std::string>&)>& TemplateInstantiator() {
    static std::function<bool(const std::vector<std::string>&)> instantiate;
    return instantiate;
}
} // namespace

void CSceneDlg::SetTemplateInstantiator(
    std::function<bool(const std::vector<std::string>& nodes)> instantiate) {
    TemplateInstantiator() = std::move(instantiate);
}

// Lets the user pick templates for the telemetry and passes the chosen nodes to the registered
// instantiator. An empty choice ends it without a repaint.
void CSceneDlg::ShowTelemetryTemplates(IResource* telemetry) {
    const std::vector<std::string> chosen = m_Dialogs->RunTelemetrySelect(telemetry);
    if (chosen.empty())
        return;
    // The emptiness test has to come first, as calling an empty std::function throws.
    if (!TemplateInstantiator() || !TemplateInstantiator()(chosen))
        QC_LOG_INFO("%zu telemetry templates chosen, none made", chosen.size());
    m_pEditor->Repaint();
}

} // namespace qc::ui
