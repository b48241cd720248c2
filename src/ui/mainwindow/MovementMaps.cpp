// Movement-map editing in the main window: tracking mode, the tracking commands of the ribbon's
// Tracking tab and the analysis run they start (posted as a deferred command so that the run
// begins once the command's own handling has returned).

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "base/fsutil/Paths.h"
#include "base/messages/Message.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/EditorTracking.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceMoveMap.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/MoveMapBuilder.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "objects/video/VideoObject.h"
#include "platform/win/Log.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/icons/IconLoader.h"
#include "ui/mainwindow/MoveMapProject.h"
#include "ui/mainwindow/MovementMaps.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/panehosts/ResourcesPaneHost.h"
#include "ui/resourcespane/ResourcesPane.h"

namespace qc::ui {

namespace {

// Carries a movement map through its editing. MakeMoveMapProject builds a small project around one
// video, EditMoveMap wraps the map in a binding, and EnterTrackingMode hands both to the projects
// manager and turns the window over to tracking. OnTrackingCommand runs the short commands at once
// and posts the analysis ones, which RunTrackingAnalysis carries out while messages are still
// pumped. EndMoveMapEditing builds the map from the tracked objects and puts the window back. The
// editor context's TrackingRunning flag is shared by these steps: it marks a run and, when
// cleared, asks it to stop.
constexpr DWORD kErrorOk = 0x200 | msg::kOk;
constexpr DWORD kConfirmationYesNo = 0x500 | msg::kYes | msg::kNo;

// A message that is switched off is answered as if the user had agreed: Yes where the flags offer
// it, else OK. A question asked through here therefore goes ahead without a box, so callers must
// be fine with that answer.
INT_PTR ShowKeyMessage(const char* key, DWORD flags, wk::Wnd* owner) {
    msg::CMessage message(key, flags, 0);
    if (!message.IsEnabled())
        return (flags & msg::kYes) ? wk::IDYES : wk::IDOK;
    INT_PTR answer = 0;
    msg::ShowMessage(answer, message, owner);
    return answer;
}

// Gives null for a null scene and for a scene of another class, so callers need only the one
// check.
CObjectsContainer* ContainerOf(project::IProjectScene* scene) {
    auto* settings = dynamic_cast<project::CSceneSettings*>(scene);
    return settings ? settings->GetContainer() : nullptr;
}

// The first video object of the container's top level.
CBaseObject* FirstVideo(CObjectsContainer* c) {
    if (c)
        for (CBaseObject* o : c->GetLayersCollection()->GetObjects())
            if (o->IsClassId(kClassVideo))
                return o;
    return nullptr;
}

// The movement-map resource as the projects manager holds it while the map is edited.
class CMoveMapBinding : public project::IMoveMapResource {
public:
    explicit CMoveMapBinding(CResourceMoveMap* map) : m_Map(map) {}
    bool LoadFromFile(const std::string& path) override {
        return m_Map && m_Map->LoadFromFile(path);
    }
    // The pointer is borrowed: it stays good only as long as the binding, or another reference,
    // holds the map.
    CResourceMoveMap* Map() const { return m_Map.Get(); }

private:
    MyMem::TRefPtr<CResourceMoveMap> m_Map;
};

// The tracking commands' pictures: the usual one, and the stop picture while the command runs.
const CommandIconRow kTrackingIcons[] = {{"TRACKING_STARTMOVEANALIZING", 22313, 0, 1},
                                         {"TRACKING_STOPMOVEANALIZING", 22313, 1, 1},
                                         {"TRACKING_STARTMOVEANALIZING", 22314, 0, 1},
                                         {"TRACKING_STOPMOVEANALIZING", 22314, 1, 1},
                                         {"TRACKING_NEXTFRAMETRACK", 22345, 0, 1},
                                         {"TRACKING_STOPMOVEANALIZING", 22345, 1, 1},
                                         {"TRACKING_PREVFRAMETRACK", 22346, 0, 1},
                                         {"TRACKING_STOPMOVEANALIZING", 22346, 1, 1},
                                         {"TRACKING_FORWARDTRACK", 22347, 0, 1},
                                         {"TRACKING_STOPMOVEANALIZING", 22347, 1, 1},
                                         {"TRACKING_BACKWARDTRACK", 22348, 0, 1},
                                         {"TRACKING_STOPMOVEANALIZING", 22348, 1, 1},
                                         {nullptr, 0, 0, 0}};

} // namespace

// The binding class is local to this file, so only resources wrapped by EditMoveMap can match. The
// caller gets no reference of its own.
CResourceMoveMap* BoundMoveMap(project::IMoveMapResource* resource) {
    auto* binding = dynamic_cast<CMoveMapBinding*>(resource);
    return binding ? binding->Map() : nullptr;
}

SIZE RotatedFrameSize(int width, int height, int angle100) {
    // Whole turns, negative ones too, return the size untouched and skip the rounding below.
    if (angle100 % 36000 == 0)
        return {width, height};
    // 12-bit fixed point: the corners turned about the frame's centre.
    const double radians = angle100 / 100.0 * M_PI / 180.0;
    // 4096 stands for 1.0. At 9000 (90 degrees) c is 0 and s is 4096, so 1920x1080 becomes
    // 1080x1920; at 4500 both are 2896 and the box is 2121x2121.
    const std::int64_t c = std::llround(std::cos(radians) * 4096.0);
    const std::int64_t s = std::llround(std::sin(radians) * 4096.0);
    const std::int64_t w = width, h = height;
    // The absolute values make one formula serve every quadrant, and the added 2048, half of 4096,
    // makes the shift round to the nearest pixel.
    const std::int64_t cx = (std::llabs(w * c) + std::llabs(h * s) + 2048) >> 12;
    const std::int64_t cy = (std::llabs(w * s) + std::llabs(h * c) + 2048) >> 12;
    return {LONG(cx), LONG(cy)};
}

// Works in two halves: first it reads all it needs from the video's file, then it makes the
// project and fills it. A null source is allowed and gives an unturned clip as long as the whole
// video.
editor::IContextMainWindow::MoveMapProject MakeMoveMapProject(CBaseObject* source,
                                                              CResourceVideo* video) {
    auto* manager = project::GetProjectsManager();
    if (!manager)
        return {{}, 2};
    if (!video)
        return {{}, 3};
    // The frame size and the audio format come from the opened file.
    const bool wasOpen = bool(video->GetFileDesc());
    if (!wasOpen && !video->AssignStream(false, false))
        return {{}, 3};
    qc::library::FileDescRef file = video->GetFileDesc();
    if (!file)
        return {{}, 3};
    const auto& videos = file->m_MediaInfo.VideoStreams;
    const int current = file->m_nCurrentVideoStream;
    // The index is checked against the list as well as the stream count, because the list is
    // indexed with it right below.
    if (file->m_nVideoStreams <= 0 || current < 0 || std::size_t(current) >= videos.size()) {
        if (!wasOpen)
            video->ReleaseFileDesc();
        return {{}, 3};
    }
    const int frameWidth = videos[std::size_t(current)].Width;
    const int frameHeight = videos[std::size_t(current)].Height;
    // A video without a usable audio stream leaves these values: no channels at 44100 Hz.
    int channels = 0, frequency = 44100;
    const auto& audios = file->m_MediaInfo.AudioStreams;
    const int audio = file->m_nCurrentAudioStream;
    if (file->m_nAudioStreams > 0 && audio >= 0 && std::size_t(audio) < audios.size()) {
        channels = audios[std::size_t(audio)].Channels;
        frequency = audios[std::size_t(audio)].SampleRate;
    }
    if (!wasOpen)
        video->ReleaseFileDesc();
    if (frameWidth <= 0 || frameHeight <= 0)
        return {{}, 3};
    // Made only once the video is known to open, so that a refused video leaves nothing.
    project::ProjectRef made = manager->CreateProject(false);
    if (!made)
        return {{}, 2};

    // The picture data comes from the cached file when there is one, but the title below is taken
    // from the original name, so the user sees the familiar one.
    const std::string videoPath =
        video->m_strCachedFile.empty() ? video->m_strFileName : video->m_strCachedFile;
    // "clip.mov" gives the title "clip" and the path "clip.mproj" in the project folder. Nothing
    // is saved here; EndMoveMapEditing later checks whether a file really exists at that path.
    const std::string title = std::filesystem::path(video->m_strFileName).stem().string();
    made->SetTitle(title);
    made->SetFilePath(
        qc::fsutil::PathInFolder(settings::GetAppParams().ProjectPath, title + ".mproj"));
    const CBaseEffectsParams* params = source ? source->GetBaseEffectsParams() : nullptr;
    const SIZE size =
        RotatedFrameSize(frameWidth, frameHeight, params ? params->GetRotateAngle100() : 0);
    // An unknown frame rate becomes 25. The same rate turns the video's length into frames below,
    // so the two have to stay together.
    const double rate = video->GetSrcFramerate() > 0 ? video->GetSrcFramerate() : 25.0;
    made->SetResolution(int(size.cx), int(size.cy));
    made->SetFrameRate(rate);
    made->SetFrequency(frequency > 0 ? frequency : 44100);
    // More than two channels are cut down to stereo: 6 becomes 2, while 0 and 1 stay.
    made->SetChannels(std::min(channels, 2));

    project::SceneRef scene = made->AddNewScene();
    auto* settings = dynamic_cast<project::CSceneSettings*>(scene.Get());
    CObjectsContainer* container = settings ? settings->GetContainer() : nullptr;
    if (!container)
        return {{}, 2};
    container->SetTrackingMode(1);
    // A source object gives its own length. Otherwise milliseconds become frames, rounded up: at
    // 25 frames a second 10000 ms are 250 frames and 10010 ms are 251. The tiny amount taken off
    // keeps a floating-point error from adding a frame, and the length is at least 1.
    const int frames =
        source ? std::max(1, source->GetDuration())
               : std::max(1, int(std::ceil(video->GetDuration() * rate / 1000.0 - 1e-9)));
    settings->SetAutomatic(0);
    settings->SetDuration(frames, false, nullptr);

    auto holder = made->GetResourceLibrary();
    CResourceLibrary* library = holder ? holder->GetResourceStore() : nullptr;
    // The clip gets a resource from the map project's own library, looked up by path, and not the
    // caller's video object.
    ResourceObjectRef copy = library ? library->GetOrAddVideo(videoPath) : ResourceObjectRef();
    ObjectRef object = ObjectRef::Adopt(CreateObjectByClassID(kClassVideo));
    auto* clip = dynamic_cast<CVideoObject*>(object.Get());
    if (!copy || !clip || !clip->SetResource(0, ResourceRef(copy.Get())))
        return {{}, 2};
    // The clip keeps its unturned size and is centred in the turned frame; the angle set below
    // does the turning. For 1920x1080 at 90 degrees the frame is 1080x1920, so left is -420 and
    // top is 420.
    const double left = (size.cx - frameWidth) / 2.0, top = (size.cy - frameHeight) / 2.0;
    clip->SetRect(left, top, left + frameWidth, top + frameHeight);
    clip->SetStartAndDurationQuiet(0, frames);
    // The trims and delete zones come along so that the clip covers the same part of the file as
    // the source object. The start does not: the clip begins at 0.
    if (auto* from = dynamic_cast<CVideoObject*>(source)) {
        clip->SetCuttedOffsets(from->GetCuttedOffset(), from->GetCuttedROffset());
        clip->GetDeleteZones() = from->GetDeleteZones();
        clip->GetAllDeleteZones() = from->GetAllDeleteZones();
        if (params && clip->GetBaseEffectsParams()) {
            clip->GetBaseEffectsParams()->SetRotateAngle100(params->GetRotateAngle100());
            clip->GetBaseEffectsParams()->SetFlips(params->GetFlipHorizontal(),
                                                   params->GetFlipVertical());
        }
    }
    clip->ReOpenSourceFile(1);
    if (!container->Add(clip))
        return {{}, 2};
    return {made, 0};
}

editor::IContextMainWindow::MoveMapProject
CMovementMaps::CreateMoveMapProject(CBaseObject* source, CResourceVideo* video) {
    return MakeMoveMapProject(source, video);
}

void CMovementMaps::EditMoveMap(project::CProject* mapProject, CResourceMoveMap* map) {
    if (!mapProject)
        return;
    // The new binding starts with one reference, which belongs to this method. EnterTrackingMode
    // adds one for the manager, so the Release below leaves the manager as the holder, or frees
    // the binding if the mode was not entered.
    auto* binding = new CMoveMapBinding(map);
    EnterTrackingMode(mapProject, binding);
    binding->Release();
}

bool CMovementMaps::CanCreateMovementMap() const {
    auto* manager = project::GetProjectsManager();
    // The resources pane is needed because CreateMovementMapFor has it make the map. While one map
    // is being edited, no second one can be started.
    return GetResourcesPane() && manager && manager->GetProject() && !manager->IsMoveMapMode();
}

bool CMovementMaps::CreateMovementMapFor(CBaseObject* video) {
    CResourcesPane* pane = GetResourcesPane();
    auto* manager = project::GetProjectsManager();
    project::ProjectRef current = manager ? manager->GetProject() : project::ProjectRef();
    if (!pane || !current || !video || !CanCreateMovementMap())
        return false;
    return pane->CreateMovementMap(current.Get(), video, nullptr);
}

void CMovementMaps::EnterTrackingMode(project::CProject* mapProject,
                                      project::IMoveMapResource* resource) {
    // A second call while a map is being edited changes nothing; the first map has to be ended
    // before another can be entered.
    if (m_bTrackingMode || !mapProject)
        return;
    // Waiting actions are run first, while the project they were meant for is still the current
    // one and its panes still exist.
    m_Files.Shell().FlushDeferredActions();
    if (m_Ribbon.HasTab(MainTab::Tracking)) {
        m_Ribbon.ShowTab(MainTab::Export, false);
        m_Ribbon.ShowTab(MainTab::Tracking, true);
        m_Files.Shell().DestroyPanes();
        m_Ribbon.SelectTabQuietly(MainTab::Tracking);
        m_bTrackingMode = true;
    }
    // The map is bound to the project and to its video's layer.
    int videoLayer = -1;
    // The layer stays at -1 when the project has no scene or no video on its top level.
    if (project::SceneRef scene = mapProject->GetScene(0))
        if (CObjectsContainer* c = ContainerOf(scene.Get())) {
            c->SetTrackingMode(1);
            if (CBaseObject* video = FirstVideo(c))
                if (CLayerObject* layer = c->GetLayerOfObject(video))
                    videoLayer = layer->GetObjectId();
        }
    if (auto* manager = project::GetProjectsManager()) {
        if (resource)
            resource->AddRef(); // the manager takes the reference over
        manager->SetMoveMapMode(resource, mapProject, videoLayer);
    }
    m_Ribbon.EnableRecentFiles(false);
    // The refresh comes after the manager has switched, so that the window is filled from the map
    // project and not from the one before.
    m_Files.Shell().RefreshAfterProjectChange();
    m_Ribbon.Refresh();
}

void CMovementMaps::OnTrackingCommand(UINT id) {
    auto* manager = project::GetProjectsManager();
    if (!manager || !manager->IsMoveMapMode())
        return;
    editor::CEditorContext& ctx = editor::GetEditorContext();
    const int command = int(id);
    // During a run any analysis command means stop, whichever one started it, and the other
    // tracking commands are dropped.
    if (ctx.TrackingRunning.load()) {
        if (editor::IsAnalysisCommand(command))
            ctx.TrackingRunning = false; // the run stops at its next check
        return;
    }
    if (editor::IsAnalysisCommand(command)) {
        // The stop picture and the remembered command are set before the post, so the ribbon shows
        // the run as soon as it is asked for. RunTrackingAnalysis undoes both at its end.
        LoadSvgIconsSized(nullptr, kTrackingIcons, id, 1);
        m_RunningTrackingCommand = command;
        m_Frame.Window().PostMessage(WM_DEFERRED_COMMAND, WPARAM(command), 0);
        return;
    }
    CObjectsContainer* c = ctx.GetContainer();
    switch (command) {
    case editor::kCmdAddTrackingKeyframe:
        if (c) {
            // The timeline's cursor decides the frame; the container's own time is used only when
            // there is no timeline.
            const int frame =
                ctx.GetTimeline() ? ctx.GetTimeline()->GetCursorTime() : c->GetCurrentTime();
            if (CLayerObject* layer = c->FindLayerByID(manager->GetMoveMapValue()))
                c->PlaceTrackingShape(layer, frame, false, true);
            editor::CEditorContext::RedrawCanvas(&ctx);
            if (auto* timeline = ctx.GetTimeline())
                timeline->RebuildTimeline();
        }
        break;
    case editor::kCmdCancelMapEditing:
        // Mode 2 ends the editing without reading the map back from its project file.
        if (ShowKeyMessage("Messages.CancelMoveMapEditing", kConfirmationYesNo,
                           &m_Frame.Window()) == wk::IDYES)
            EndMoveMapEditing(2);
        break;
    case editor::kCmdApplyMapEditing:
        m_Files.CloseCurrentProject(false, 1);
        break;
    case editor::kCmdInvalidateArea:
        InvalidateTrackingArea();
        break;
    default:
        break;
    }
    m_Frame.UpdateCommandBars();
}

void CMovementMaps::InvalidateTrackingArea() {
    editor::CEditorContext& ctx = editor::GetEditorContext();
    CObjectsContainer* c = ctx.GetContainer();
    editor::IEditorTimeline* timeline = ctx.GetTimeline();
    int first = 0, last = 0;
    // Without a selected range, or with an empty one, there is nothing to mark and the method
    // leaves everything as it is.
    if (!c || !timeline || !timeline->GetSelectedRange(&first, &last) || last <= first)
        return;
    std::vector<CBaseObject*> regions;
    for (CBaseObject* o : c->GetLayersCollection()->GetObjects())
        if (o->IsClassId(kClassFreeShape) && !(last < o->GetStartTime()) &&
            !(first >= o->GetEndTime()))
            regions.push_back(o);
    std::stable_sort(regions.begin(), regions.end(), [](CBaseObject* a, CBaseObject* b) {
        return a->GetStartTime() < b->GetStartTime();
    });
    bool changed = false;
    for (CBaseObject* r : regions) {
        editor::TrackingKeys keys = editor::TrackingKeys::Of(r);
        if (!keys)
            continue;
        // Keys are counted from the region's own start, and the end is left out. With 10 to 20
        // selected, a region from 15 to 40 has keys 0 to 4 marked, and one from 5 to 12 has keys 5
        // and 6.
        const int from = std::max(first, r->GetStartTime()) - r->GetStartTime();
        const int to = int(std::min<std::int64_t>(last, r->GetEndTime())) - r->GetStartTime();
        // The loop also ends at the first frame without a key, so keys behind a gap are not
        // reached.
        for (int i = from; i < to && keys.Has(i); ++i) {
            // The snapshot is taken once, just before the first key changes, so it holds the old
            // states of all the regions. If no key is hit, there is no snapshot and the project is
            // not marked as modified.
            if (!changed) {
                c->Snapshot(std::nullopt);
                c->SetModified(1);
                changed = true;
            }
            keys.SetState(i, editor::kKeyLost);
        }
    }
    timeline->RefreshReport();
    editor::CEditorContext::RedrawCanvas(&ctx);
}

// Runs the analysis to its end inside this call. The steps after the try block undo those before
// it, so a new one added on one side needs its counterpart on the other.
void CMovementMaps::RunTrackingAnalysis(int command) {
    editor::CEditorContext& ctx = editor::GetEditorContext();
    ctx.TrackingRunning = true;
    m_TrackingEscape = false;
    // The flag is cleared before each pump, so the result tells only whether an escape came in
    // while these messages were handled. The callback holds this object, which is why it is
    // removed again after the run.
    ctx.Ports.pumpMessages = [this] {
        m_TrackingEscape = false;
        wk::PumpMessages(0);
        return m_TrackingEscape;
    };
    m_Files.Shell().EnableControls(0, 0);
    if (auto* timeline = ctx.GetTimeline())
        timeline->LockUpdate(true);
    m_Frame.UpdateCommandBars();
    int result = editor::kTrackingFailed;
    // An exception is logged and turned into a failed result, so that the cleanup below still
    // runs; otherwise the controls would stay disabled and the timeline locked.
    try {
        result = ctx.AnalyzeTracking(command);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("Tracking analysis failed: %s", e.what());
        result = editor::kTrackingFailed;
    }
    ctx.Ports.pumpMessages = nullptr;
    ctx.TrackingRunning = false;
    LoadSvgIconsSized(nullptr, kTrackingIcons, UINT(command), 0);
    m_RunningTrackingCommand = 0;
    if (auto* timeline = ctx.GetTimeline())
        timeline->LockUpdate(false);
    m_Files.Shell().EnableControls(1, 1);
    m_Frame.UpdateCommandBars();
    // The box comes only after the controls and the timeline are released, so the window is usable
    // again behind it. Other results show no message.
    if (result == editor::kTrackingFailed)
        ShowKeyMessage("Errors.InvalidArgument", kErrorOk, &m_Frame.Window());
    else if (result == editor::kTrackerMissing)
        ShowKeyMessage("Errors.COM", kErrorOk, &m_Frame.Window());
    // A close asked for during the run comes now that the run's objects are let go.
    if (m_CloseAfterTracking) {
        // The flag is cleared first so that a later run does not close the window again. The close
        // is posted, not sent, and so is handled only after this method has returned.
        m_CloseAfterTracking = false;
        m_Frame.Window().PostMessage(wk::WM_CLOSE, 0, 0);
    }
}

// The mode decides two things at the end: any value but 0 goes back to the earlier ribbon tab, and
// 2 leaves out reading the map from the project's file.
void CMovementMaps::EndMoveMapEditing(int mode) {
    if (!m_bTrackingMode || !m_Ribbon.HasTab(MainTab::Tracking))
        return;
    auto* manager = project::GetProjectsManager();
    if (!manager)
        return;
    // These references keep the map and its project alive past the point where the manager is told
    // to drop them; both are still needed further down.
    MyMem::TRefPtr<project::IMoveMapResource> resource = manager->GetMoveMapResource();
    project::ProjectRef mapProject = manager->GetProject();
    std::string mapPath;
    // The map takes the tracking data of the map project as it stands, whatever the mode.
    if (mapProject)
        if (auto* map = BoundMoveMap(resource.Get()))
            project::BuildMoveMap(*mapProject, map);
    // The scene is emptied only now, because building the map above reads its objects.
    if (mapProject) {
        if (auto* scene =
                dynamic_cast<project::CSceneSettings*>(mapProject->GetCurrentScene(false).Get()))
            if (CObjectsContainer* container = scene->GetContainer())
                container->RemoveAll();
        mapPath = mapProject->GetFilePath();
    }
    // After this the manager no longer works in map mode, so the refreshes below and the later
    // GetProject see the project the user returns to.
    manager->SetMoveMapMode(nullptr, nullptr, -1);
    m_Ribbon.EnableRecentFiles(true);
    m_Files.Shell().RefreshAfterProjectChange();
    m_Files.Shell().RefreshResourceViews();
    m_bTrackingMode = false;
    m_Files.Shell().EnableControls(1, 1);
    if (mode != 0)
        m_Ribbon.RestorePreviousTab();
    m_Files.Shell().CreatePanes();
    m_Ribbon.ShowTab(MainTab::Tracking, false);
    m_Ribbon.ShowTab(MainTab::Export, true);
    // The map is read back only if its project was really saved at that path. The project now
    // current is then marked as modified, since a map it uses may have changed.
    if (mode != 2 && resource && !mapPath.empty() && ::access(mapPath.c_str(), F_OK) == 0) {
        resource->LoadFromFile(mapPath);
        if (project::ProjectRef now = manager->GetProject())
            now->SetModified(true);
    }
    m_Ribbon.Refresh();
}

} // namespace qc::ui
