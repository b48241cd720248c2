// What the source page puts into its preview project: which scene shows which kind of item,
// what the scene's objects take, the multicam grid, the template and scene previews, and how a
// scene is cleaned before the next item.

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "model/container/ObjectsContainer.h"
#include "model/entities/DiagramClipboardHandler.h"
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

// Resource kinds as GetKind returns them. A value not listed, such as 4, takes the default branch
// of PreviewResource.
constexpr int kKindImage = 0, kKindSound = 1, kKindVideo = 2, kKindAnimation = 3, kKindLut = 5,
              kKindMulticam = 6;
constexpr int kClassRectangle = 52, kClassImage = 31, kClassProtectedSprite = 99;

// Gives null for a null scene as well as for one that is not a CSceneSettings, so callers need a
// single test.
CObjectsContainer* ContainerOf(project::IProjectScene* scene) {
    auto* s = dynamic_cast<project::CSceneSettings*>(scene);
    return s ? s->GetContainer() : nullptr;
}

bool HasAlpha(CResourceObject* resource) {
    return SourceResourceHasAlpha(resource);
}

// A resource's span in frames of the preview.
int Frames(const CResourceObject& resource, double fps) {
    // A duration that converts to 0 frames still gives 1, so an object or scene does not get an
    // empty span.
    return std::max(1, MsToFrame(resource.GetDuration(), fps));
}

} // namespace

// The low byte of the flags says whether the second byte decides. 0x0101 previews even in a hidden
// pane, 0x0001 skips even in a visible one, and 0 skips unless the pane's window exists and is
// visible.
bool CSourcePane::SkipPreview(int flags) const {
    const bool force = (flags & 0xFF) != 0, show = (flags & 0xFF00) != 0;
    return force ? !show : !(m_hWnd && IsWindowVisible());
}

// Makes the resource the current item. A hidden pane only remembers it, and OnShow previews it
// when the pane appears.
void CSourcePane::ShowResource(const ResourceObjectRef& resource, bool force) {
    if (m_pOwner)
        m_pOwner->HideMessage();
    if (!m_bOpened)
        return;
    if (resource)
        m_Template.Reset();
    const bool visible = m_hWnd && IsWindowVisible();
    // The same resource again, or null after null, is not reloaded unless force is set; the view
    // is just shown again if the pane is visible.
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
    // ResetPreview reads m_Resource and m_Scene to decide how to clean the scene of the old item,
    // so it must run before either of them changes.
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
    // The flags 0x0101 bypass the visibility test, so a change to the current resource is loaded
    // even while the pane is hidden.
    if (resource && resource.Get() == m_Resource.Get())
        PreviewResource(0x0101, true);
}

// Drops the resource once the current project's library no longer finds it by id and kind. Without
// a manager, a project or a store nothing can be looked up, and the resource is kept.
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
    // The resource was set on entry, so null here means that CheckResource has just dropped it and
    // its picture must leave the preview.
    if (!m_Resource) {
        ClearPreview();
        SetTrackHeight(0);
    }
}

// Loads the current resource into the preview scene for its kind, sizes the track and
// checkerboard, and then updates the transport. Stills and colour tables get no playback; sound,
// video, animation and multicam clips go through StartPreview, whose result says whether there is
// audio to enable.
void CSourcePane::PreviewResource(int flags, bool redraw) {
    if (!m_bOpened)
        return;
    // Decided here but acted on further down, so a skipped preview still hides the message, stops
    // playback and clears m_bReady.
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
            // Each fixed scene keeps its content in objects found by title: "0" takes the
            // resource, and in the sound scene "1" takes it too. A scene without the object is
            // still shown, with nothing loaded.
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
                // Resource and span are set before the file is reopened, so that reopening works
                // on the new values.
                o->SetStartAndDuration(0, Frames(r, fps), true);
                o->ReOpenSourceFile(1);
                // The block ends at start plus duration: with start 0 and a clip of 125 frames it
                // ends at frame 125.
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
            // Without its object the scene has nothing to play, so m_bReady stays false, no track
            // block is added and the transport gets no audio.
            if (!o) {
                SetCheckerboard(false);
                break;
            }
            o->SetResource(0, asResource);
            o->SetStartAndDuration(0, Frames(r, fps), true);
            // Both parameters are set before ReOpenSourceFile, so the reopened source starts with
            // them.
            SetSourceParameter(o, "HWDecoderType", 256);
            SetSourceParameter(o, "AudioTrack", 0);
            o->ReOpenSourceFile(1);
            if (auto* s = dynamic_cast<project::CSceneSettings*>(scene)) {
                s->UpdateAutoDuration(false, nullptr);
                // The explicit length comes after the automatic one and replaces it, so the scene
                // ends exactly where the clip does.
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
            // In limited mode the resource is forgotten after the error, so OnShow does not try to
            // preview it again. The early return also leaves the transport as it was.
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
            // This scene has no fixed objects to fill: its content is thrown away and a grid is
            // built anew for each clip. The scene length comes from the clip, not from its
            // cameras.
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
        // An unknown kind shows the image scene without putting the resource into it, so whatever
        // that scene already holds is what appears.
        default:
            ShowTrack(false);
            scene = SelectScene(kSceneImage);
            SetTrackHeight(0);
            MoveCursor(0, false);
            SetCheckerboard(false);
            ApplyBackground(scene);
            break;
        }
        // The scene is handed to the preview after its objects are filled, so a requested redraw
        // shows the new content.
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

// Fills the container with a video object and an outline rectangle for each camera of the clip. A
// null clip leaves the container empty.
void CSourcePane::BuildMulticamGrid(CObjectsContainer* container, CResourceObject* clip) {
    container->RemoveAll();
    if (!clip)
        return;
    const std::vector<ResourceObjectRef> cameras = SourceMulticamCameras(*clip);
    // Cell k belongs to camera k, so the grid must not have more cells than there are cameras.
    const std::vector<RECT> cells = MulticamCells(int(cameras.size()));
    const auto& p = settings::GetAppParams();
    // The band is kept free above the picture. In a cell from 0 to 240 the video runs from 41 to
    // 199 with the wave on, as 41 pixels are also left below, and from 61 to 239 with it off.
    const int band = p.ShowMulticamWave ? 40 : 60;
    const double fps = GetFrameRate();
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const RECT cell = cells[k];
        const ResourceObjectRef& camera = cameras[k];
        // A cell without a camera still gets its video object and outline, one frame long and with
        // no resource.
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
            // The outline surrounds the whole cell, the band included, while the video sits lower
            // inside it.
            frame->SetRect(cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1);
            SetSourceParameter(frame.Get(), "Transparency", 0);
            SetSourceParameter(frame.Get(), "FillBackground", 0);
            // The first camera is marked by its own colour and a line of width 4; the others get
            // grey and width 2.
            SetSourceColor(frame.Get(), "ShapeColor", k == 0 ? 0xFF3E958A : 0xFF808080);
            SetSourceParameter(frame.Get(), "LineWidth", k == 0 ? 4 : 2);
            container->Add(frame.Get(), -1);
        }
    }
}

// Makes the template the current item in place of any resource. As with resources, a hidden pane
// only stores it for OnShow.
void CSourcePane::ShowTemplate(const catalogue::TemplateRef& t) {
    if (!m_bOpened)
        return;
    m_Resource.Reset();
    if (m_bLimited) {
        ShowError(2, {});
        return;
    }
    // A folder or an entry without a path has nothing to open and is treated like no template at
    // all.
    if (!t || t->m_Type == catalogue::kTemplateTypeFolder || t->m_Path.empty()) {
        if (m_pOwner)
            m_pOwner->HideMessage();
        m_Template.Reset();
    } else if (t.Get() != m_Template.Get()) {
        // Reached only for a different template; choosing the one already held does not load it
        // again.
        ResetPreview();
        m_Template = t;
        if (m_hWnd && IsWindowVisible())
            PreviewTemplate(0);
        else if (m_pOwner)
            m_pOwner->HideMessage();
    }
    // The empty page appears only if no template is held and no message is up, so a message is not
    // covered.
    if (!m_Template && m_hWnd && IsWindowVisible() && m_nMessageState == 0) {
        SetCheckerboard(false);
        ShowEmpty();
    }
}

// Checks the template step by step, opens its scene and passes that to PreviewOpenedTemplate.
// m_bReady is cleared first and set again only at the end of a successful preview, so an early
// return leaves the page not ready.
void CSourcePane::PreviewTemplate(int flags) {
    StopPreview(false);
    ShowTrack(true);
    m_bReady = false;
    const bool skipped = SkipPreview(flags);
    if (!m_bOpened || skipped) {
        if (m_pOwner)
            m_pOwner->HideMessage();
        // With skipped false, the pane must be unopened to get here; the transport is then still
        // brought to its default look.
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
    // The error_code overload makes a path that cannot be examined count as not a file instead of
    // throwing.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
        QC_LOG_INFO("CSourcePane: the file of template \"%s\" is missing (\"%s\")",
                    m_Template->GetName().c_str(), file.string().c_str());
        ShowError(1, m_Template);
        return;
    }
    // Installed template services take the place of the catalogue's own functions, here for
    // loading and later for applying.
    const catalogue::TemplateScene opened =
        m_pTemplateServices ? m_pTemplateServices->LoadTemplateScene(*m_Template)
                            : catalogue::LoadTemplateScene(*m_Template, 0);
    if (!opened.ok || !opened.project || !opened.scene) {
        QC_LOG_WARNING("CSourcePane: the scene of template \"%s\" does not open",
                       m_Template->GetName().c_str());
        ShowError(1, m_Template);
        return;
    }
    if (m_pOwner) {
        m_pOwner->HideMessage();
        if (m_pOwner->m_View.m_hWnd && !m_pOwner->m_View.IsWindowVisible())
            m_pOwner->m_View.ShowWindow(wk::SW_SHOW);
    }
    PreviewOpenedTemplate(opened);
    ShowTransport(true);
    UpdateButtons(true, false);
}

// Builds the preview from an opened template: picks a scene, clears leftovers, applies the
// template, brings the result in, then sets the length and starts playback. m_Template and the
// opened project and scene must not be null, as they are used without a test.
void CSourcePane::PreviewOpenedTemplate(const catalogue::TemplateScene& opened) {
    const catalogue::CEffectTemplate& t = *m_Template;
    project::CScene& source = *opened.scene;
    // A template scene that names a preview picture its project holds shows that picture.
    if (const int id = source.GetTemplatePreview(); id != -1) {
        // The id is looked up as an image, then a video, then an animation, and the first match
        // wins. If none is found, the template is previewed in the normal way.
        auto library = opened.project->GetResourceLibrary();
        CResourceLibrary* store = library ? library->GetResourceStore() : nullptr;
        ResourceObjectRef picture;
        for (int kind : {kKindImage, kKindVideo, kKindAnimation})
            if (!picture && store)
                picture = store->FindResourceByID(id, kind);
        if (picture) {
            project::IProjectScene* scene = SelectScene(kSceneImage);
            SetPreviewScene(scene, false);
            // The picture stands still for the length of the template scene. The transport is
            // disabled and m_bReady stays false, as there is nothing to play.
            const int frames = std::max(1, source.GetDuration());
            SetRange(frames, 0);
            SetSelection(frames);
            if (CBaseObject* o = ObjectTitled(scene, "0"))
                o->SetResource(0, ResourceRef(picture.Get()));
            ShowTransport(true);
            EnableTransport(false, false);
            SetTrackHeight(0);
            if (m_pOwner && m_pOwner->m_pCanvas)
                m_pOwner->m_pCanvas->Repaint();
            return;
        }
    }
    // What the template is: by its class id and by the kinds of its scene's objects.
    const int k = t.m_ClassId;
    // The ranges exclude their upper end: 1400 to 1499 count as transparency, 2000 to 2999 as
    // audio and 4000 to 4099 as text. Audio and text can also be turned on by the objects examined
    // below.
    const bool transparency = k >= 1400 && k < 1500,
               transition = t.m_Type == catalogue::kTemplateTypeTransition;
    bool audio = k >= 2000 && k < 3000, text = k >= 4000 && k < 4100;
    const std::vector<CBaseObject*> top = catalogue::TopLevelObjects(source);
    CBaseObject* first = top.empty() ? nullptr : top.front();
    std::vector<CBaseObject*> examined = top;
    // When the first object is this sprite, its children are examined in its place, and the other
    // top-level objects are left out.
    if (first && first->GetClassId() == kClassProtectedSprite)
        examined = std::vector<CBaseObject*>(first->GetChildren().GetObjects().begin(),
                                             first->GetChildren().GetObjects().end());
    for (CBaseObject* o : examined) {
        audio = audio || (o->GetKindFlags() & 0x2000) != 0;
        text = text || (o->GetKindFlags() & 0x2000000) != 0;
    }
    const bool groupFirst = k < 1100 && first && first->GetClassId() == kClassProtectedSprite;
    const bool imageFirst = !groupFirst && first && first->GetClassId() == kClassImage;
    // Audio wins over text, and text over the group and image cases. Class id 4050 with an image
    // as its first object therefore lands in the text scene, although imageFirst still decides how
    // its objects are brought in.
    const int index = audio                      ? kSceneAudioEffect
                      : text                     ? kSceneText
                      : groupFirst || imageFirst ? kSceneMulticam
                                                 : kSceneLut;
    project::IProjectScene* target = SelectScene(index);
    auto* scene = dynamic_cast<project::CScene*>(target);
    CObjectsContainer* container = ContainerOf(target);
    if (!scene || !container) {
        ClearPreview();
        return;
    }
    SetPreviewScene(target, false);
    // What an earlier template left in the scene goes (its placeholder object stays).
    std::vector<CBaseObject*> left;
    // The objects are gathered first and removed together afterwards, because removing them inside
    // the loop would shift the indexes.
    for (int i = 0; i < container->GetSize(); ++i)
        if (CBaseObject* o = container->GetObjectAt(i);
            o && o->GetTitle() != "0" && o->GetTitle() != "1")
            left.push_back(o);
    if (!left.empty())
        container->RemoveObjects(left);
    CBaseObject* zero = ObjectTitled(target, "0");
    catalogue::ApplyRequest request;
    request.targetProject = m_Preview.Get();
    request.targetScene = scene;
    // With no target object the result is pasted into the scene. That holds for group- and
    // image-first templates, and also when the scene has no object titled "0".
    request.targetObject = groupFirst || imageFirst ? nullptr : zero;
    request.side = transition ? 0 : -1;
    const catalogue::TemplateResult made =
        m_pTemplateServices ? m_pTemplateServices->ApplyTemplate(t, opened, request)
                            : catalogue::CreateTemplateObjects(t, opened, request);
    if (!made.ok || !made.object) {
        QC_LOG_WARNING("CSourcePane: template \"%s\" cannot be applied to the preview",
                       t.GetName().c_str());
        ShowError(1, m_Template);
        return;
    }
    // The objects to paste: the template scene's own for group- and image-first templates,
    // else the applied result (its effects, when it was made for the placeholder object).
    std::vector<CDiagramEntity*> listed;
    const bool intoZero = request.targetObject != nullptr;
    if (groupFirst || imageFirst) {
        // Set here because the length computed from the pasted objects further down is skipped for
        // these templates.
        scene->SetDuration(std::max(1, source.GetDuration()), false, nullptr);
        const double width = m_Preview->GetWidth();
        for (CBaseObject* o : top) {
            // Image-first objects in mode 2 keep their size and height and are centred sideways:
            // an object 640 wide in a preview 1920 wide gets left (1920 - 640) / 2 = 640 and right
            // 1280. In the other cases the object is set to 640 by 480.
            if (!groupFirst && m_pOwner && m_pOwner->GetMode() == 2) {
                const RECT r = o->GetRect();
                const double w = r.right - r.left, left = (width - w) / 2;
                o->SetRect(left, r.top, left + w, r.bottom);
            } else {
                o->SetRect(0, 0, 640, 480);
            }
            listed.push_back(o);
        }
    } else if (intoZero) {
        // The made object serves only as a carrier here: its children are the effects to take
        // over, and it is not added itself.
        for (CBaseObject* effect : made.object->GetChildren().GetObjects())
            listed.push_back(effect);
    } else {
        made.object->SetStartTime(0);
        // The made object is copied from its own scene, as the template's objects are.
        if (made.scene && !made.object->GetParent())
            made.scene->GetContainer()->Add(made.object.Get(), -1);
        listed.push_back(made.object.Get());
    }
    if (intoZero) {
        // The placeholder takes the template's effects as its layers (ResetPreview removes them).
        for (CDiagramEntity* entity : listed) {
            // Copies are attached, so the made object keeps its own children. A clone that comes
            // back empty is passed over and the other effects still go in.
            ObjectRef copy;
            static_cast<CBaseObject*>(entity)->CloneInto(&copy, 0);
            if (!copy)
                continue;
            copy->SetContainerRecursive(container, false, false);
            container->AttachEffect(zero, copy.Get(), -1);
        }
        zero->InvalidateFromHere();
    } else if (!listed.empty()) {
        CDiagramClipboardHandler clip;
        // With the system clipboard turned off, a preview does not disturb what the user has
        // copied.
        clip.SetUseSystemClipboard(false);
        // The container given must be the one the listed objects belong to: the template's for
        // group- and image-first templates, otherwise that of the made scene if there is one.
        clip.Copy(groupFirst || imageFirst || !made.scene ? source.GetContainer()
                                                          : made.scene->GetContainer(),
                  listed);
        clip.Paste(container, CPointD{0, 0});
        // For group-first templates each object in the scene takes the rectangle of the made
        // object. One that is at most 1 pixel wide or high is ignored, and the pasted rectangles
        // stay.
        if (const RECT r = made.object->GetRect();
            groupFirst && r.right - r.left > 1 && r.bottom - r.top > 1) {
            for (int i = 0; i < container->GetSize(); ++i)
                if (CBaseObject* o = container->GetObjectAt(i))
                    o->SetRect(r.left, r.top, r.right, r.bottom);
        }
    }
    if (!groupFirst && !imageFirst) {
        // The scene lasts until its latest object ends, and at least as long as the made object.
        // Objects ending at 50 and 75 with a made duration of 60 give 75.
        int end = 1;
        for (int i = 0; i < container->GetSize(); ++i)
            if (CBaseObject* o = container->GetObjectAt(i))
                end = std::max(end, o->GetStartTime() + o->GetDuration());
        scene->SetDuration(std::max(end, made.object->GetDuration()), false, nullptr);
    }
    const int frames = std::max(1, scene->GetDuration());
    SetRange(frames, 0);
    SetSelection(frames);
    SetTrackHeight(kSourceTrackSmall);
    if (!groupFirst && !imageFirst) {
        scene->SetUseParentColor(transparency || transition ? 0 : 1);
        // The source is reopened after the effects are attached, and the track is made taller for
        // audio.
        if (audio && zero) {
            zero->ReOpenSourceFile(1);
            SetTrackHeight(kSourceTrackTall);
        }
    }
    SetCheckerboard(false);
    // Playback starts by itself until the user has chosen; from then on the stored choice decides.
    const bool hasAudio = StartPreview(target, m_bTemplatePlayChosen ? m_bTemplatePlay : true);
    EnableTransport(true, hasAudio);
    m_bReady = true;
}

void CSourcePane::ShowScene(const project::SceneRef& scene, bool redraw) {
    // ReleaseSources empties m_Scene too, so the new scene is stored after it. OnShow passes
    // m_Scene itself, which compares equal, so the reference is not emptied while it is in use.
    if (scene.Get() != m_Scene.Get()) {
        ReleaseSources();
        m_Scene = scene;
    }
    if (!scene) {
        ShowEmpty();
        return;
    }
    // Without a canvas the scene stays stored but nothing is set up, and m_bReady is not set.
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

// ResetPreview comes first because it still needs the resource and scene that are dropped below.
void CSourcePane::ReleaseSources() {
    ResetPreview();
    RemoveTrackBlocks();
    m_Template.Reset();
    m_Resource.Reset();
    m_Scene.Reset();
}

// Stops playback and returns the current preview scene to its neutral content before another item
// is loaded. The first letter of the scene's title selects the cleaning, so renaming a preview
// scene changes what happens here.
void CSourcePane::ResetPreview() {
    if (!m_Preview)
        return;
    CheckResource();
    {
        // The pending seek is cancelled under the lock before the scene is touched. The block ends
        // there, so StopPreview runs without m_TrackMutex held by this method.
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
    // The previous setting is remembered and put back at the end, so a container that was already
    // quiet stays quiet.
    const bool notify = container->IsNotifying();
    container->SetNotify(false);
    const std::string name = settings->GetTitle();
    const char letter = name.empty() ? 0 : name[0];
    if (letter == 'M') {
        container->RemoveAll();
    } else if (current.Get() != m_Scene.Get()) {
        // A template's effects leave the placeholder object.
        std::vector<CBaseObject*> layers;
        // The letter is part of the loop condition, so only scenes starting with 'E' are walked.
        // The children are collected before removal, as removing them would change the lists being
        // read.
        for (int i = 0; letter == 'E' && i < container->GetSize(); ++i)
            if (CBaseObject* o = container->GetObjectAt(i); o && !o->GetParentObject())
                for (CBaseObject* child : o->GetChildren().GetObjects())
                    layers.push_back(child);
        if (!layers.empty())
            container->RemoveObjects(layers);
        for (int i = 0; i < container->GetSize(); ++i)
            if (CBaseObject* o = container->GetObjectAt(i)) {
                o->InvalidateCache();
                o->SetName("");
            }
        CBaseObject* zero = ObjectTitled(current.Get(), "0");
        if (zero) {
            // Other letters get their placeholder back: the picture for 'E' and 'S', the image for
            // 'I', the video for 'V'. If that placeholder is not loaded, no branch applies and the
            // object keeps its resource.
            if (letter == 'A' && m_Resource)
                zero->SetResource(0, ResourceRef());
            else if ((letter == 'E' || letter == 'S') && m_PlaceholderPicture)
                zero->SetResource(0, ResourceRef(m_PlaceholderPicture.Get()));
            else if (letter == 'I' && m_PlaceholderImage)
                zero->SetResource(0, ResourceRef(m_PlaceholderImage.Get()));
            else if (letter == 'V' && m_PlaceholderVideo) {
                // The span returns to the placeholder's own length, since the last clip left its
                // length on the object.
                zero->SetStartAndDuration(0, Frames(*m_PlaceholderVideo, GetFrameRate()), true);
                zero->SetResource(0, ResourceRef(m_PlaceholderVideo.Get()));
            }
        }
    }
    container->SetNotify(notify);
}

// Falls back to the image scene as ResetPreview left it, with the range set to that scene's
// length, or 0 without one, and both track and transport hidden.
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

// Shows the page with no item: the picture view is hidden, while the track stays visible but
// disabled and the transport remains.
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

// Restores the preview when the pane appears and stops it when the pane goes. If several items are
// held, a resource comes before a template and a template before a scene.
void CSourcePane::OnShow(bool shown) {
    if (!m_bOpened)
        return;
    ResetPreview();
    if (!shown) {
        // ResetPreview returns early when there is no preview project, so playback is stopped here
        // explicitly.
        StopPreview(false);
        ShowTrack(false);
        return;
    }
    if (m_Resource) {
        // The flags 0x0101 make the preview run whatever the window reports about its visibility
        // at this moment.
        PreviewResource(0x0101, true);
    } else if (m_Template) {
        PreviewTemplate(0x0101);
    } else if (m_Scene) {
        ShowScene(m_Scene, true);
    } else {
        ShowEmpty();
        return;
    }
    // The preview may have ended in a message, for instance for a missing template file; the
    // controls then make way for it and no seek is scheduled.
    if (m_pOwner && m_pOwner->m_Message.m_hWnd && m_pOwner->m_Message.IsWindowVisible()) {
        ShowTrack(false);
        ShowTransport(false);
    } else {
        ShowTrack(true);
        ScheduleSeek();
    }
}

// Loads the current resource or template again. The flags are 0, so a hidden pane is cleaned but
// loads nothing, and while m_DownloadName is set the page is not replaced by the empty one.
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
