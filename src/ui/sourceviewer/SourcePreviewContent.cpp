// What the source page puts into its preview project: which scene shows which kind of item,
// what the scene's objects take, the multicam grid, the template and scene previews, and how a
// scene is cleaned before the next item.

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "model/project/SceneSettings.h"
#include "platform/win/Log.h"
#include "settings/params/AppParams.h"
#include "ui/sourceviewer/SourceViewer.h"

namespace qc::ui {

using namespace sourceview;

namespace {

constexpr int kKindImage = 0, kKindSound = 1, kKindVideo = 2, kKindAnimation = 3, kKindLut = 5,
              kKindMulticam = 6;
constexpr int kClassRectangle = 52;

CObjectsContainer* ContainerOf(project::IProjectScene* scene) {
    auto* s = dynamic_cast<project::CSceneSettings*>(scene);
    return s ? s->GetContainer() : nullptr;
}

bool HasAlpha(CResourceObject* resource) {
    return SourceResourceHasAlpha(resource);
}

// A resource's span in frames of the preview.
int Frames(const CResourceObject& resource, double fps) {
    return std::max(1, MsToFrame(resource.GetDuration(), fps));
}

} // namespace

bool CSourcePane::SkipPreview(int flags) const {
    const bool force = (flags & 0xFF) != 0, show = (flags & 0xFF00) != 0;
    return force ? !show : !(m_hWnd && IsWindowVisible());
}

void CSourcePane::ShowResource(const ResourceObjectRef& resource, bool force) {
    if (m_pOwner)
        m_pOwner->HideMessage();
    if (!m_bOpened)
        return;
    if (resource)
        m_Template.Reset();
    const bool visible = m_hWnd && IsWindowVisible();
    if (resource.Get() == m_Resource.Get()) {
        if (!visible)
            return;
        if (m_pOwner && m_pOwner->m_View.m_hWnd)
            m_pOwner->m_View.ShowWindow(wk::SW_SHOW);
        if (force) {
            PreviewResource(0, false);
            if (m_pOwner && m_pOwner->m_pCanvas)
                m_pOwner->m_pCanvas->Repaint();
        }
        return;
    }
    ResetPreview();
    m_Resource = resource;
    m_Scene.Reset();
    if (visible) {
        PreviewResource(0, false);
        if (m_pOwner && m_pOwner->m_pCanvas)
            m_pOwner->m_pCanvas->Repaint();
    }
}

void CSourcePane::OnResourceChanged(const ResourceObjectRef& resource) {
    if (resource && resource.Get() == m_Resource.Get())
        PreviewResource(0x0101, true);
}

void CSourcePane::CheckResource() {
    if (!m_Resource)
        return;
    auto* manager = project::GetProjectsManager();
    project::ProjectRef current = manager ? manager->GetProject() : project::ProjectRef();
    if (!current)
        return;
    auto library = current->GetResourceLibrary();
    CResourceLibrary* store = library ? library->GetResourceStore() : nullptr;
    if (store && !store->FindResourceByID(m_Resource->GetObjectID(), m_Resource->GetKind()))
        m_Resource.Reset();
}

void CSourcePane::RefreshResource() {
    if (!m_bOpened || !m_Resource)
        return;
    CheckResource();
    if (!m_Resource) {
        ClearPreview();
        SetTrackHeight(0);
    }
}

void CSourcePane::PreviewResource(int flags, bool redraw) {
    if (!m_bOpened)
        return;
    const bool skipped = SkipPreview(flags);
    if (m_pOwner)
        m_pOwner->HideMessage();
    StopPreview(false);
    if (m_pOwner && m_pOwner->m_View.m_hWnd && !m_pOwner->m_View.IsWindowVisible())
        m_pOwner->m_View.ShowWindow(wk::SW_SHOW);
    if (m_bPlaying)
        redraw = false;
    m_bReady = false;
    bool hasAudio = false;
    if (!m_Resource) {
        if (skipped)
            return;
    } else {
        if (skipped)
            return;
        m_bResourcePlayChosen = false;
        RemoveTrackBlocks();
        const double fps = GetFrameRate();
        project::IProjectScene* scene = nullptr;
        CResourceObject& r = *m_Resource;
        const ResourceRef asResource(m_Resource.Get());
        switch (r.GetKind()) {
        case kKindImage:
            ShowTrack(false);
            scene = SelectScene(kSceneImage);
            if (CBaseObject* o = ObjectTitled(scene, "0"))
                o->SetResource(0, asResource);
            MoveCursor(0, false);
            SetCheckerboard(HasAlpha(&r));
            SetTrackHeight(0);
            ApplyBackground(scene);
            break;
        case kKindSound:
            scene = SelectScene(kSceneSound);
            if (CBaseObject* o = ObjectTitled(scene, "0")) {
                o->SetResource(0, asResource);
                o->SetStartAndDuration(0, Frames(r, fps), true);
                o->ReOpenSourceFile(1);
                AddTrackBlock(o, o->GetStartTime() + o->GetDuration(), true);
                if (CBaseObject* spectrum = ObjectTitled(scene, "1")) {
                    spectrum->SetResource(0, asResource);
                    spectrum->SetStartAndDuration(0, Frames(r, fps), true);
                    spectrum->ReOpenSourceFile(1);
                }
            }
            if (auto* s = dynamic_cast<project::CSceneSettings*>(scene))
                s->UpdateAutoDuration(false, nullptr);
            SetSourceState(r.GetDuration(), r.GetWorkArea(), true);
            SetTrackHeight(kSourceTrackTall);
            SetCheckerboard(false);
            hasAudio = StartPreview(scene, false);
            m_bReady = true;
            break;
        case kKindVideo:
        case kKindAnimation: {
            scene = SelectScene(r.GetKind() == kKindVideo ? kSceneVideo : kSceneAnimation);
            CBaseObject* o = ObjectTitled(scene, "0");
            if (!o) {
                SetCheckerboard(false);
                break;
            }
            o->SetResource(0, asResource);
            o->SetStartAndDuration(0, Frames(r, fps), true);
            SetSourceParameter(o, "HWDecoderType", 256);
            SetSourceParameter(o, "AudioTrack", 0);
            o->ReOpenSourceFile(1);
            if (auto* s = dynamic_cast<project::CSceneSettings*>(scene)) {
                s->UpdateAutoDuration(false, nullptr);
                s->SetDuration(o->GetStartTime() + o->GetDuration(), false, nullptr);
            }
            SetCheckerboard(HasAlpha(&r));
            SetSourceState(r.GetDuration(), r.GetWorkArea(), true);
            SetTrackHeight(r.GetKind() == kKindVideo ? kSourceTrackTall : kSourceTrackSmall);
            AddTrackBlock(o, o->GetStartTime() + o->GetDuration(), false);
            hasAudio = StartPreview(scene, false);
            m_bReady = true;
            break;
        }
        case kKindLut:
            if (m_bLimited) {
                ShowError(2, {});
                m_Resource.Reset();
                return;
            }
            ShowTrack(false);
            scene = SelectScene(kSceneLut);
            if (CBaseObject* o = ObjectTitled(scene, "0"))
                o->SetResource(0, asResource);
            SetTrackHeight(0);
            MoveCursor(0, false);
            SetCheckerboard(false);
            ApplyBackground(scene);
            break;
        case kKindMulticam:
            scene = SelectScene(kSceneMulticam);
            if (CObjectsContainer* c = ContainerOf(scene)) {
                c->RemoveAll();
                if (auto* s = dynamic_cast<project::CSceneSettings*>(scene))
                    s->SetDuration(Frames(r, fps), false, nullptr);
                BuildMulticamGrid(c, &r);
            }
            SetCheckerboard(false);
            SetSourceState(r.GetDuration(), r.GetWorkArea(), true);
            SetTrackHeight(kSourceTrackSmall);
            hasAudio = scene && StartPreview(scene, false);
            m_bReady = scene != nullptr;
            break;
        default:
            ShowTrack(false);
            scene = SelectScene(kSceneImage);
            SetTrackHeight(0);
            MoveCursor(0, false);
            SetCheckerboard(false);
            ApplyBackground(scene);
            break;
        }
        if (scene)
            SetPreviewScene(scene, redraw);
    }
    ShowTransport(true);
    EnableTransport(true, hasAudio);
    UpdateButtons(true, false);
    // A kind whose play was chosen before starts the same way.
    if (m_bReady && m_bResourcePlay && m_bResourcePlayChosen)
        PlayChosen();
}

void CSourcePane::BuildMulticamGrid(CObjectsContainer* container, CResourceObject* clip) {
    container->RemoveAll();
    if (!clip)
        return;
    const std::vector<ResourceObjectRef> cameras = SourceMulticamCameras(*clip);
    const std::vector<RECT> cells = MulticamCells(int(cameras.size()));
    const auto& p = settings::GetAppParams();
    const int band = p.ShowMulticamWave ? 40 : 60;
    const double fps = GetFrameRate();
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const RECT cell = cells[k];
        const ResourceObjectRef& camera = cameras[k];
        const int frames = camera ? Frames(*camera, fps) : 1;
        if (ObjectRef video = ObjectRef::Adopt(CreateObjectByClassID(kClassVideo))) {
            video->SetStartAndDurationQuiet(0, frames);
            video->SetRect(cell.left + 1, cell.top + 1 + band, cell.right - 1,
                           cell.bottom - (p.ShowMulticamWave ? 41 : 1));
            if (camera)
                video->SetResource(0, ResourceRef(camera.Get()));
            container->Add(video.Get(), -1);
        }
        if (ObjectRef frame = ObjectRef::Adopt(CreateObjectByClassID(kClassRectangle))) {
            frame->SetStartAndDurationQuiet(0, frames);
            frame->SetRect(cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1);
            SetSourceParameter(frame.Get(), "Transparency", 0);
            SetSourceParameter(frame.Get(), "FillBackground", 0);
            SetSourceColor(frame.Get(), "ShapeColor", k == 0 ? 0xFF3E958A : 0xFF808080);
            SetSourceParameter(frame.Get(), "LineWidth", k == 0 ? 4 : 2);
            container->Add(frame.Get(), -1);
        }
    }
}

void CSourcePane::ShowTemplate(const catalogue::TemplateRef& t) {
    if (!m_bOpened)
        return;
    m_Resource.Reset();
    if (m_bLimited) {
        ShowError(2, {});
        return;
    }
    if (!t || t->m_Type == 0 || t->m_Path.empty()) {
        if (m_pOwner)
            m_pOwner->HideMessage();
        m_Template.Reset();
    } else if (t.Get() != m_Template.Get()) {
        ResetPreview();
        m_Template = t;
        if (m_hWnd && IsWindowVisible())
            PreviewTemplate(0);
        else if (m_pOwner)
            m_pOwner->HideMessage();
    }
    if (!m_Template && m_hWnd && IsWindowVisible() && m_nMessageState == 0) {
        SetCheckerboard(false);
        ShowEmpty();
    }
}

void CSourcePane::PreviewTemplate(int flags) {
    StopPreview(false);
    ShowTrack(true);
    m_bReady = false;
    const bool skipped = SkipPreview(flags);
    if (!m_bOpened || skipped) {
        if (m_pOwner)
            m_pOwner->HideMessage();
        if (!skipped) {
            ShowTransport(true);
            UpdateButtons(true, false);
        }
        return;
    }
    RemoveTrackBlocks();
    if (m_bLimited) {
        ShowError(2, {});
        return;
    }
    if (!m_Template) {
        if (m_pOwner)
            m_pOwner->HideMessage();
        ClearPreview();
        SetTrackHeight(0);
        return;
    }
    std::error_code ec;
    const std::filesystem::path file = m_Template->GetFullPath(-1);
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
        ShowError(1, m_Template);
        return;
    }
    // Applying a template to the preview comes with the template services.
    if (!m_pTemplateServices || !m_pTemplateServices->LoadTemplateScene(*m_Template)) {
        ShowError(1, m_Template);
        return;
    }
    ShowTransport(true);
    UpdateButtons(true, false);
}

void CSourcePane::ShowScene(const project::SceneRef& scene, bool redraw) {
    if (scene.Get() != m_Scene.Get()) {
        ReleaseSources();
        m_Scene = scene;
    }
    if (!scene) {
        ShowEmpty();
        return;
    }
    if (!m_pOwner || !m_pOwner->m_pCanvas)
        return;
    m_Template.Reset();
    m_bScenePlayChosen = false;
    SetPreviewScene(scene.Get(), redraw);
    SetCheckerboard(false);
    SetTrackHeight(kSourceTrackSmall);
    StartPreview(scene.Get(), false);
    m_bReady = true;
    ShowTransport(true);
}

void CSourcePane::ReleaseSources() {
    ResetPreview();
    RemoveTrackBlocks();
    m_Template.Reset();
    m_Resource.Reset();
    m_Scene.Reset();
}

void CSourcePane::ResetPreview() {
    if (!m_Preview)
        return;
    CheckResource();
    {
        std::lock_guard lock(m_TrackMutex);
        if (m_nSeekTimer && m_hWnd)
            KillTimer(100);
        m_nSeekTimer = 0;
        m_bSeekPending = false;
    }
    StopPreview(false);
    project::SceneRef current = m_Preview->GetCurrentScene(false);
    auto* settings = dynamic_cast<project::CSceneSettings*>(current.Get());
    CObjectsContainer* container = settings ? settings->GetContainer() : nullptr;
    if (!container)
        return;
    const bool notify = container->IsNotifying();
    container->SetNotify(false);
    const std::string name = settings->GetTitle();
    const char letter = name.empty() ? 0 : name[0];
    if (letter == 'M') {
        container->RemoveAll();
    } else if (current.Get() != m_Scene.Get()) {
        for (int i = 0; i < container->GetSize(); ++i)
            if (CBaseObject* o = container->GetObjectAt(i)) {
                o->InvalidateCache();
                o->SetName("");
            }
        CBaseObject* zero = ObjectTitled(current.Get(), "0");
        if (zero) {
            if (letter == 'A' && m_Resource)
                zero->SetResource(0, ResourceRef());
            else if ((letter == 'E' || letter == 'S') && m_PlaceholderPicture)
                zero->SetResource(0, ResourceRef(m_PlaceholderPicture.Get()));
            else if (letter == 'I' && m_PlaceholderImage)
                zero->SetResource(0, ResourceRef(m_PlaceholderImage.Get()));
            else if (letter == 'V' && m_PlaceholderVideo) {
                zero->SetStartAndDuration(0, Frames(*m_PlaceholderVideo, GetFrameRate()), true);
                zero->SetResource(0, ResourceRef(m_PlaceholderVideo.Get()));
            }
        }
    }
    container->SetNotify(notify);
}

void CSourcePane::ClearPreview() {
    ResetPreview();
    RemoveTrackBlocks();
    project::IProjectScene* scene = SelectScene(kSceneImage);
    SetPreviewScene(scene, true);
    auto* s = dynamic_cast<project::CSceneSettings*>(scene);
    const int frames = s ? s->GetDuration() : 0;
    SetRange(frames, 0);
    SetSelection(frames);
    EnableTransport(false, false);
    ShowTransport(false);
    ShowTrack(false);
}

void CSourcePane::ShowEmpty() {
    StopPreview(false);
    MoveCursor(0, false);
    if (m_pOwner && m_pOwner->m_View.m_hWnd)
        m_pOwner->m_View.ShowWindow(wk::SW_HIDE);
    SetTrackHeight(kSourceTrackSmall);
    if (m_Track.m_hWnd)
        m_Track.EnableWindow(FALSE);
    ShowTrack(true);
    ShowTransport(true);
}

void CSourcePane::OnShow(bool shown) {
    if (!m_bOpened)
        return;
    ResetPreview();
    if (!shown) {
        StopPreview(false);
        ShowTrack(false);
        return;
    }
    if (m_Resource) {
        PreviewResource(0x0101, true);
    } else if (m_Template) {
        PreviewTemplate(0x0101);
    } else if (m_Scene) {
        ShowScene(m_Scene, true);
    } else {
        ShowEmpty();
        return;
    }
    if (m_pOwner && m_pOwner->m_Message.m_hWnd && m_pOwner->m_Message.IsWindowVisible()) {
        ShowTrack(false);
        ShowTransport(false);
    } else {
        ShowTrack(true);
        ScheduleSeek();
    }
}

void CSourcePane::Refresh() {
    ResetPreview();
    if (m_Resource)
        PreviewResource(0, true);
    else if (m_Template)
        PreviewTemplate(0);
    else if (!m_pOwner || m_pOwner->m_DownloadName.empty())
        ShowEmpty();
}

} // namespace qc::ui
