// The scene window's object tools (the current tool, the add commands, control points, gallery
// inserts and their enabling), its effect commands and wizards with the audio normalisation, and
// the drops on its canvas.

#include <algorithm>
#include <cmath>
#include <map>

#include "base/objectkinds/ObjectKinds.h"
#include "model/library/ResourceAnimation.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "model/project/StyleTemplates.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "settings/catalogue/TemplateDrag.h"
#include "settings/params/AppParams.h"
#include "ui/scene/SceneAdding.h"
#include "ui/scene/SceneDlg.h"

#include <cmath>

#include "objects/richtext/EditContainer.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

namespace {

// Each value is a single bit of the mask that HasKindFlag tests, so one object can carry several
// of them.
constexpr std::uint64_t kKindAcceptsChildren = 2, kKindVisual = 64, kKindEffect = 1024,
                        kKindAudioEffect = 8192;

bool MoveMapMode() {
    // Without a projects manager the answer is false, so its absence doesn't disable the object
    // tools.
    auto* manager = project::GetProjectsManager();
    return manager && manager->IsMoveMapMode();
}

// The simple add commands: the class each makes.
const std::map<UINT, int>& SimpleTools() {
    // Read by OnAddObjectTool, which also stores the same id as the current tool. A command that
    // isn't in the table makes it return before it touches the tool or the drawing under way.
    static const std::map<UINT, int> tools = {
        {ID_TOOLS_SPRITE_CREATE, 1},         {ID_TOOLS_DUPLICATE_CREATE, 2},
        {ID_TOOLS_LINE_CREATE, 10},          {ID_TOOLS_RECTANGLE_CREATE, 11},
        {ID_TOOLS_ELLIPSE_CREATE, 12},       {ID_TOOLS_TOOLTIP_CREATE, 21},
        {ID_TEXT_TEXT_CREATE, 36},           {ID_TOOLS_SUBTITLE_CREATE, 37},
        {ID_TEXT_COUNTER_CREATE, 38},        {ID_FREESHAPE_ADD_FREE_SHAPE, 13},
        {ID_TOOLS_SERVICEPOINT_CREATE, 102}, {ID_TOOLS_SPLINE_CREATE, 41},
        {ID_TELEMETRY_OBJECT_CREATE, 43},    {ID_TELEMETRY_TEXT_CREATE, 44},
        {ID_CHART_CHART_CREATE, 35}};
    return tools;
}

std::string FileNameWithExtension(const std::string& path) {
    // "a/b/c.png" gives "c.png", a path without a slash comes back whole, and one that ends in a
    // slash gives an empty string.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// ---- the common frame -------------------------------------------------------------------------

void CSceneDlg::BeginTool() {
    // Falls back to the selection tool before an add command does its work. The commands set their
    // own tool only after AddObject has succeeded, so a cancelled or failed one leaves the
    // selection tool current without any clean-up.
    m_nCurrentTool = kSelectionTool;
    m_pEditor->ClearDrawingObject();
    m_pEditor->StopDrawing(0);
}

void CSceneDlg::EndTool(UINT id) {
    // The closing half of BeginTool, run after success, cancellation and failure alike. An early
    // return placed after BeginTool has to call it too, or the ribbon keeps showing the state from
    // before the command.
    UpdateRibbonGroups();
    ApplyRibbonStyle(-1);
    if (id == ID_TEXT_TEXT_CREATE || id == ID_TEXT_COUNTER_CREATE || id == ID_TELEMETRY_TEXT_CREATE)
        m_Main->UpdateTextStyleCombo();
}

void CSceneDlg::OnSelectionTool() {
    BeginTool();
    UpdateRibbonGroups();
}

void CSceneDlg::OnAddObjectTool(UINT id) {
    const auto it = SimpleTools().find(id);
    if (it == SimpleTools().end())
        return;
    BeginTool();
    if (TimelineShowsScene() && AddObject(it->second, false)) {
        // A telemetry object becomes the current tool only with SetCustomRectForVideos on. With
        // the setting off, the selection tool that BeginTool set stays current although AddObject
        // succeeded.
        if (id != ID_TELEMETRY_OBJECT_CREATE || settings::GetAppParams().SetCustomRectForVideos)
            m_nCurrentTool = int(id);
    }
    EndTool(id);
}

void CSceneDlg::OnAddMovement(UINT id) {
    if (!Project())
        return;
    BeginTool();
    // Only the move-map id is told apart. Whatever other id comes in makes the plain move effect
    // and is stored as ID_MOVEMENT_MOVE_CREATE, which is the id that OnUpdateObjectTools then
    // shows as checked while drawing.
    const int classId = id == ID_MOVEMENT_MOVEMAP_CREATE ? kClassMoveMapEffect : kClassMoveEffectEx;
    if (TimelineShowsScene() && AddObject(classId, false))
        m_nCurrentTool = id == ID_MOVEMENT_MOVEMAP_CREATE ? int(ID_MOVEMENT_MOVEMAP_CREATE)
                                                          : int(ID_MOVEMENT_MOVE_CREATE);
    EndTool(id);
}

// Combines the layer's id with the kNewLayerBeside bit in one number. The -1 for "no layer" has
// all its bits set, that one included, so a reader must test for -1 before looking at the bit.
int CSceneDlg::SelectedLayerTarget() const {
    if (m_Timeline->GetSelectedRowCount() < 1)
        return -1;
    CLayerObject* layer = m_Timeline->GetSelectedLayer();
    return layer ? (layer->GetObjectId() | kNewLayerBeside) : -1;
}

ResourceObjectRef CSceneDlg::ResolveFile(const std::string& path, bool videoCommand) {
    const std::string ext = LowerExtension(path);
    // The extension only decides which kind is tried first. An extension listed for one kind alone
    // leads to that kind under either command. One listed for both, or for neither, is tried as a
    // video first under the video command and as an image first otherwise.
    bool imageFirst;
    if (videoCommand)
        imageFirst =
            !ExtensionListed(ext, VideoFilterText()) && ExtensionListed(ext, ImageFilterText());
    else
        imageFirst =
            ExtensionListed(ext, ImageFilterText()) || !ExtensionListed(ext, VideoFilterText());
    CResourceLibrary* library = Library();
    ResourceObjectRef resource =
        imageFirst ? m_Media->GetOrAddImage(library, path) : m_Media->GetOrAddVideo(library, path);
    // The second try with the other kind rescues a file whose extension doesn't match its content.
    // The result is empty only when both tries fail.
    if (!resource)
        resource = imageFirst ? m_Media->GetOrAddVideo(library, path)
                              : m_Media->GetOrAddImage(library, path);
    return resource;
}

void CSceneDlg::OnAddMediaFiles(UINT id) {
    BeginTool();
    if (!TimelineShowsScene()) {
        EndTool(id);
        return;
    }
    const DWORD flags = wk::OFN_ALLOWMULTISELECT | wk::OFN_FILEMUSTEXIST | wk::OFN_HIDEREADONLY;
    const std::string filter = id == ID_TOOLS_IMAGE_CREATE   ? AddImageDialogFilter()
                               : id == ID_TOOLS_VIDEO_CREATE ? AddVideoDialogFilter()
                               : id == ID_TOOLS_SOUND_CREATE ? AddSoundDialogFilter()
                                                             : GpxFilterText();
    const std::vector<std::string> paths = m_Dialogs->AskOpenFiles(filter, flags);
    // Leaving the dialog without a file isn't the end for ID_GPX_PATH_CREATE: it still adds an
    // object of class 42, only without telemetry, and the selection tool stays current. The other
    // commands add nothing.
    if (paths.empty()) {
        if (id == ID_GPX_PATH_CREATE)
            AddObject(42, false);
        EndTool(id);
        return;
    }
    // Draws the window now, including the part the file dialog covered. The loading that follows
    // runs on this same thread and would otherwise hold back the repaint until it is done.
    if (IsWindow()) {
        RedrawWindow(nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_ERASE | wk::RDW_UPDATENOW);
        wk::PumpPaintMessages(m_hWnd);
    }
    const int target = SelectedLayerTarget();
    // Several files are handed on as one batch, to the wizard or to the timeline, and no tool is
    // made current for them. Only images and videos ask first, and an answer of 2 drops the whole
    // batch; for sounds and telemetry there is neither a question nor a wizard.
    if (paths.size() > 1) {
        if (id == ID_TOOLS_IMAGE_CREATE || id == ID_TOOLS_VIDEO_CREATE) {
            if (m_Dialogs->IsMessageEnabled("Messages.OpenSeveralObjects") &&
                m_Dialogs->MessageKey("Messages.OpenSeveralObjects", 0x308) == 2) {
                EndTool(id);
                return;
            }
            if (settings::GetAppParams().UseWizardForSeveralObjects)
                m_Dialogs->ShowFileWizard(paths, nullptr, 0);
            else
                AddFilesToTimeline(paths, true, false, false, target);
        } else if (id == ID_TOOLS_SOUND_CREATE) {
            AddFilesToTimeline(paths, false, true, false, target);
        } else {
            AddFilesToTimeline(paths, true, false, false, target);
        }
        EndTool(id);
        return;
    }
    const std::string& path = paths.front();
    const std::string name = FileNameWithExtension(path);
    if (id == ID_TOOLS_SOUND_CREATE) {
        ResourceObjectRef audio = m_Media->GetOrAddAudio(Library(), path);
        if (!audio)
            m_Dialogs->MessageId(kMsgAudioNotRecognized, 0x201, name);
        else if (AddObject(kClassAudio, false, audio))
            m_nCurrentTool = ID_TOOLS_SOUND_CREATE;
    } else if (id == ID_GPX_PATH_CREATE) {
        ResourceObjectRef telemetry = m_Media->FindTelemetry(Library(), path);
        if (!telemetry)
            m_Dialogs->MessageId(kMsgFileNotRecognized, 0x201, name);
        else if (AddObject(42, false, telemetry) && settings::GetAppParams().SetCustomRectForVideos)
            m_nCurrentTool = ID_GPX_PATH_CREATE;
    } else {
        // From here the resource found decides what is made, not the command. An image picked with
        // the video command becomes an object of class 31 and makes the image tool current; a
        // video picked with the image command likewise makes the video tool current.
        ResourceObjectRef resource = ResolveFile(path, id == ID_TOOLS_VIDEO_CREATE);
        if (!resource) {
            m_Dialogs->MessageId(kMsgFileNotRecognized, 0x201, name);
        } else if (resource->GetKind() == 0) {
            if (AddObject(31, false, resource))
                m_nCurrentTool = ID_TOOLS_IMAGE_CREATE;
        } else if (AddObject(kClassVideo, false, resource)) {
            // The question about the telemetry comes only when the video command itself was used
            // and the object was added. Only the answer 6 takes the telemetry over from the file.
            m_nCurrentTool = ID_TOOLS_VIDEO_CREATE;
            if (id == ID_TOOLS_VIDEO_CREATE && m_Media->HasGoProTelemetry(resource.Get()) &&
                m_Dialogs->MessageKey("Messages.AddGoPro", 0x506) == 6)
                m_Media->AddGoProFromFile(resource.Get(), path);
        }
    }
    EndTool(id);
}

void CSceneDlg::OnAddAnimation() {
    BeginTool();
    if (TimelineShowsScene() && Project()) {
        ResourceObjectRef animation;
        if (CResourceLibrary* library = Library()) {
            // shared_from_this needs a library that is already owned by a shared_ptr; otherwise it
            // throws.
            auto shared = library->shared_from_this();
            ResourceObjectRef fresh = CreateResourceObject(3, shared);
            // The frame rate is set before the resource enters the library. What AddResource
            // returns is then used for the object, not fresh. Without a library the reference
            // stays empty and AddObject is still called.
            if (auto* a = dynamic_cast<CResourceAnimation*>(fresh.Get()))
                a->InitNewAnimation(Project()->GetFrameRate());
            if (fresh)
                animation = library->AddResource(fresh, true);
        }
        if (AddObject(34, false, animation))
            m_nCurrentTool = ID_TOOLS_ANIMATION_CREATE;
    }
    EndTool(ID_TOOLS_ANIMATION_CREATE);
}

void CSceneDlg::OnAddAudioVisualization(UINT id) {
    BeginTool();
    if (TimelineShowsScene()) {
        const std::vector<std::string> paths = m_Dialogs->AskOpenFiles(
            AddSoundDialogFilter(), wk::OFN_ALLOWMULTISELECT | wk::OFN_FILEMUSTEXIST);
        const int classId = id == ID_TOOLS_AUDIOABSTRACTION_CREATE ? 40 : 39;
        // Stays empty unless an object was made, and the tool is set only from it. Leaving the
        // dialog without a file still adds an object, without audio, whereas a single file that
        // isn't recognised brings a message and no object.
        ObjectRef added;
        if (paths.empty()) {
            added = AddObject(classId, false);
        } else if (paths.size() == 1) {
            ResourceObjectRef audio = m_Media->GetOrAddAudio(Library(), paths.front());
            if (!audio)
                m_Dialogs->MessageId(kMsgAudioNotRecognized, 0x201,
                                     FileNameWithExtension(paths.front()));
            else
                added = AddObject(classId, false, audio);
        }
        if (added)
            m_nCurrentTool = int(id);
    }
    EndTool(id);
}

void CSceneDlg::OnAddTelemetryTemplate() {
    ShowTelemetryTemplates(nullptr);
}

// ---- control points ---------------------------------------------------------------------------

CBaseObject* CSceneDlg::ControlPointTarget(UINT id, bool* fromSelection) const {
    // Inserting a service point works on a polyline. The other point commands look for a free
    // shape in the selection, but also accept an active polyline, as the next test shows.
    const int classId = id == ID_FREESHAPE_INSERTSERVICEPOINT ? kClassPolyline : kClassFreeShape;
    if (fromSelection)
        *fromSelection = false;
    CObjectsContainer* container = Scene() ? Scene()->GetContainer() : nullptr;
    if (CBaseObject* active = container ? container->GetActiveObject() : nullptr) {
        // An active shape or line settles the matter, and the selection is no longer looked at.
        // With a free shape active, ID_FREESHAPE_INSERTSERVICEPOINT therefore gets null even if a
        // polyline is selected.
        if (active->IsClassId(kClassFreeShape) || active->IsClassId(kClassPolyline))
            return active->IsClassId(classId) || id != ID_FREESHAPE_INSERTSERVICEPOINT ? active
                                                                                       : nullptr;
    }
    std::vector<CBaseObject*> fitting;
    for (CBaseObject* o : SelectedObjects())
        if (o->IsClassId(classId))
            fitting.push_back(o);
    // Exactly one fitting object is needed, since with two the choice would be arbitrary. Selected
    // objects of other classes don't count, so a polyline selected together with a picture is
    // still found.
    if (fitting.size() != 1)
        return nullptr;
    if (fromSelection)
        *fromSelection = true;
    return fitting.front();
}

void CSceneDlg::OnControlPointCommand(UINT id) {
    bool fromSelection = false;
    CBaseObject* target = SceneOpen() ? ControlPointTarget(id, &fromSelection) : nullptr;
    m_pEditor->PushUndo("", nullptr);
    if (!target) {
        m_Main->UpdateCommandBars();
        return;
    }
    ObjectRef point = ObjectRef::Adopt(CreateObjectByClassID(kClassControlPoint));
    auto* data = dynamic_cast<CServicePoint*>(point.Get());
    if (!data) {
        m_Main->UpdateCommandBars();
        return;
    }
    point->SetCreationLinks(0, 1);
    point->SetRelativeRect(0, 0, 0, 0);
    const int cursor = m_Timeline->GetCursorFrame();
    // The point lasts from the cursor to the target's end: with a target of 100 frames and the
    // cursor at 30 it starts at 30 and lasts 70. With the cursor at or past the end it still gets
    // one frame.
    point->SetStartAndDurationQuiet(cursor, std::max(1, target->GetDuration() - cursor));
    // A new shape also begins a new path, so that command sets both marks. A new path sets only
    // this one, and an inserted point sets neither. OnUpdateObjectTools reads the marks back to
    // decide which command to show as checked.
    data->m_TrackStartPoint =
        (id == ID_FREESHAPE_START_NEW_SHAPE || id == ID_FREESHAPE_START_NEW_PATH) ? 1 : 0;
    data->m_NewShapeStartPoint = id == ID_FREESHAPE_START_NEW_SHAPE ? 1 : 0;
    std::vector<CServicePoint*> points;
    for (CBaseObject* child : target->GetChildren().GetObjects())
        if (auto* p = dynamic_cast<CServicePoint*>(child))
            points.push_back(p);
    if (!points.empty()) {
        if (id == ID_FREESHAPE_START_NEW_SHAPE) {
            // The loop runs to the end, so the last marked point wins: the start of the newest
            // shape, or the first point when none is marked. The new shape takes the opposite
            // m_CWStartPoint of that one, so successive shapes alternate between 1 and 0.
            CServicePoint* shapeStart = points.front();
            for (CServicePoint* p : points)
                if (p->m_NewShapeStartPoint)
                    shapeStart = p;
            data->m_CWStartPoint = shapeStart->m_CWStartPoint ? 0 : 1;
        }
        // Found in the same way among the path starts. The new point takes over the m_Mode of the
        // newest path, so it continues in the mode of the points before it.
        CServicePoint* pathStart = points.front();
        for (CServicePoint* p : points)
            if (p->m_TrackStartPoint)
                pathStart = p;
        data->m_Mode = pathStart->m_Mode;
    }
    // Recorded only for a target that came from the selection. For an active object m_OwnerId
    // keeps the value it was created with.
    if (fromSelection)
        data->m_OwnerId = target->GetObjectId();
    // The old drawing has to be cleared and stopped before the new one starts, as otherwise the
    // stop would end the new one. The point's marks are complete by now, because the command bars
    // updated below read them from the drawn object.
    m_pEditor->ClearDrawingObject();
    m_pEditor->StopDrawing(1);
    m_pEditor->StartDrawingObject(point.Get(), -1);
    m_nCurrentTool = int(id);
    m_pEditor->Repaint();
    m_Main->UpdateCommandBars();
}

void CSceneDlg::OnShapeGallery(UINT id, int item) {
    // Gallery items count from 1 and the last argument of AddObject from 0, so item 3 asks for
    // index 2. An item of 0 or less returns before BeginTool and leaves the current tool as it is.
    if (item <= 0)
        return;
    BeginTool();
    const bool curves = id == ID_CURVE_LINES;
    if (TimelineShowsScene() &&
        AddObject(curves ? kClassPolyline : kClassFreeShape, false, {}, item - 1)) {
        // Stored under the id of the plain drawing command, not the gallery's. That is the id the
        // line and free-shape pop-ups look for in OnUpdateObjectTools, so their buttons light up
        // for a shape from the gallery as well.
        m_nCurrentTool = curves ? int(ID_TOOLS_SPLINE_CREATE) : int(ID_FREESHAPE_ADD_FREE_SHAPE);
        if (m_Dialogs->IsMessageEnabled("Messages.CtrlWithServicePoint"))
            m_Dialogs->MessageKey("Messages.CtrlWithServicePoint", 0x301);
    }
    EndTool(id);
}

void CSceneDlg::OnQuickStyle(int preset) {
    if (!SceneOpen() || !m_pEditor)
        return;
    CObjectsContainer* container = Scene()->GetContainer();
    const std::vector<CBaseObject*> selected = SelectedObjects();
    project::ApplyStyleTemplate(selected, preset, container, true, project::StylePresetProjects());
    m_Main->RebuildObjectsList(false);
    m_pEditor->Repaint();
    RaiseSelectionChanged();
}

// ---- enabling and checking --------------------------------------------------------------------

bool CSceneDlg::ToolEnabled(UINT) const {
    if (!SceneOpen())
        return false;
    CObjectsContainer* container = Scene()->GetContainer();
    CBaseObject* active = container ? container->GetActiveObject() : nullptr;
    // Without an active object an open scene is enough. An active object must itself accept
    // children, or the add commands are disabled while it is open.
    return !active || active->HasKindFlag(kKindAcceptsChildren);
}

void CSceneDlg::OnUpdateObjectTools(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    // Tested before anything else, so playback and move-map mode switch off every command routed
    // here, including the selection tool, and clear its check.
    if (IsPlaying() || MoveMapMode()) {
        ui->Enable(FALSE);
        ui->SetCheck(0);
        return;
    }
    const bool drawing = m_pEditor && m_pEditor->IsDrawingObject();
    const bool scene = SceneOpen();
    const int tool = m_nCurrentTool;
    auto among = [tool](std::initializer_list<int> ids) {
        return std::find(ids.begin(), ids.end(), tool) != ids.end();
    };
    switch (id) {
    case 289:
    case ID_FREESHAPE_INSERTSERVICEPOINT:
    case ID_FREESHAPE_INSERT_POINT:
    case ID_FREESHAPE_START_NEW_SHAPE:
    case ID_FREESHAPE_START_NEW_PATH: {
        const bool enabled = scene && ControlPointTarget(id, nullptr) != nullptr;
        ui->Enable(enabled);
        // Having the right tool stored isn't enough: the editor must also be drawing continuously.
        // For the three free-shape commands the marks on the drawn point must match as well, so
        // the check follows the point in hand and not just the last command.
        bool checked = int(id) == tool && m_pEditor->IsContinuousDrawing();
        if (checked && (id == ID_FREESHAPE_INSERT_POINT || id == ID_FREESHAPE_START_NEW_SHAPE ||
                        id == ID_FREESHAPE_START_NEW_PATH)) {
            const auto* p = dynamic_cast<const CServicePoint*>(m_pEditor->GetDrawnObject());
            checked = p && (id == ID_FREESHAPE_START_NEW_SHAPE ? p->m_NewShapeStartPoint != 0
                            : id == ID_FREESHAPE_START_NEW_PATH
                                ? p->m_TrackStartPoint != 0
                                : !p->m_NewShapeStartPoint && !p->m_TrackStartPoint);
        }
        ui->SetCheck(checked ? 1 : 0);
        return;
    }
    case ID_EDIT_SPRITE_SLIDESHOW:
        ui->Enable(FALSE);
        ui->SetCheck(0);
        return;
    case kSelectionTool:
        ui->Enable(scene);
        // Looks only at whether something is being drawn, not at m_nCurrentTool. Selection is
        // therefore shown as checked when a tool is stored but its drawing is over.
        ui->SetCheck(drawing ? 0 : 1);
        return;
    case ID_MOVEMENT_MOVE_CREATE:
    case ID_TOOLS_POPUP_MOVE_CREATE:
    case ID_MOVEMENT_MOVEMAP_CREATE: {
        CObjectsContainer* container = scene ? Scene()->GetContainer() : nullptr;
        CBaseObject* active = container ? container->GetActiveObject() : nullptr;
        // A movement goes onto the active object, so there must be one, and it may be neither
        // audio nor an effect itself.
        ui->Enable(active && !active->IsClassId(kClassAudio) && !active->HasKindFlag(kKindEffect));
        ui->SetCheck(int(id) == tool && drawing ? 1 : 0);
        return;
    }
    case ID_TOOLS_POPUP_CHART_CREATE:
    case ID_TOOLS_POPUP_TEXT_CREATE:
    case ID_TOOLS_POPUP_AUDIOVISUALIZATION_CREATE:
    case ID_TOOLS_POPUP_FREESHAPE_CREATE:
    case ID_TOOLS_POPUP_LINE_CREATE:
    case ID_GPX_POPUP: {
        ui->Enable(scene);
        bool checked = false;
        if (drawing) {
            // A split button lights up while one of the tools grouped under it is drawing,
            // whichever that is. The last branch is left for ID_GPX_POPUP, the only id of this
            // case group not tested by name.
            checked = id == ID_TOOLS_POPUP_CHART_CREATE
                          ? among({ID_CHART_CHART_CREATE, ID_CHART_PROPERTIES_DIAGRAM,
                                   ID_CHART_PROPERTIES_SERIES})
                      : id == ID_TOOLS_POPUP_TEXT_CREATE ? among({ID_TEXT_TEXT_CREATE})
                      : id == ID_TOOLS_POPUP_AUDIOVISUALIZATION_CREATE
                          ? among({ID_TOOLS_AUDIOSPECTRUM_CREATE, ID_TOOLS_AUDIOABSTRACTION_CREATE})
                      : id == ID_TOOLS_POPUP_FREESHAPE_CREATE
                          ? among({ID_FREESHAPE_ADD_FREE_SHAPE, ID_FREESHAPE_INSERT_POINT,
                                   ID_FREESHAPE_START_NEW_SHAPE})
                      : id == ID_TOOLS_POPUP_LINE_CREATE
                          ? among({ID_TOOLS_LINE_CREATE, ID_TOOLS_SPLINE_CREATE,
                                   ID_FREESHAPE_INSERTSERVICEPOINT})
                          : among({ID_GPX_PATH_CREATE});
        }
        ui->SetCheck(checked ? 1 : 0);
        return;
    }
    default:
        break;
    }
    // The ranges compare the ids as numbers and so depend on how the commands are numbered. A new
    // id that falls inside a range is treated as a tool and needs an object that accepts children;
    // one outside only needs an open scene.
    const bool tools =
        id == ID_WIZARD || (id >= ID_TOOLS_SPRITE_CREATE && id <= ID_TOOLS_TOOLTIP_CREATE) ||
        (id >= ID_TEXT_TEXT_CREATE && id <= ID_TOOLS_VIDEO_CREATE) ||
        id == ID_TOOLS_ANIMATION_CREATE || id == ID_CHART_CHART_CREATE ||
        id == ID_TOOLS_SUBTITLE_CREATE || id == ID_TEXT_COUNTER_CREATE ||
        (id >= ID_FREESHAPE_ADD_FREE_SHAPE && id <= ID_TOOLS_AUDIOABSTRACTION_CREATE) ||
        id == ID_TOOLS_SERVICEPOINT_CREATE || id == ID_TOOLS_SPLINE_CREATE ||
        id == ID_CURVE_LINES || id == ID_FREE_SHAPES ||
        (id >= ID_GPX_PATH_CREATE && id <= ID_TELEMETRY_SELECT);
    if (tools) {
        ui->Enable(ToolEnabled(id));
        ui->SetCheck(int(id) == tool && drawing ? 1 : 0);
        return;
    }
    ui->Enable(scene);
    ui->SetCheck(0);
}

// ---- effect commands --------------------------------------------------------------------------

void CSceneDlg::OnObjectCommand(UINT id) {
    if (id == ID_EDIT_OBJECTS_SEQUENCE) {
        m_Dialogs->ShowFileWizard({}, nullptr, 1);
        return;
    }
    if (id == ID_STANDARD_GAIN_NORMALIZEAUDIO) {
        NormalizeAudio();
        return;
    }
    const base::ObjectKindInfo* record = base::FindObjectKindByCommand(int(id));
    if (!record)
        return;
    const std::uint32_t flags = record->CategoryFlags;
    // Only these categories need a fitting object; the rest go straight on to AddObject. Within
    // them 0x08 or 0x20 asks for a visual object, and 0x10 alone for one with playable audio.
    // Flags of 0x30 thus ask for a visual object, because 0x20 is tested first.
    if (flags & 0x38) {
        auto fits = [flags](const CBaseObject* o) {
            if (!o)
                return false;
            if (flags & 0x28)
                return o->HasKindFlag(kKindVisual);
            return o->HasPlayableAudio();
        };
        CObjectsContainer* container = Scene() ? Scene()->GetContainer() : nullptr;
        CBaseObject* canvas = container ? container->GetActiveObject() : nullptr;
        if (!fits(canvas))
            canvas = nullptr;
        std::vector<CBaseObject*> blocks;
        m_Timeline->GetSelectedBlockObjects(blocks);
        // The second candidate beside the active object. It counts only when a single block is
        // selected and that block fits; with several blocks only the active object is left.
        CBaseObject* timeline = blocks.size() == 1 && fits(blocks[0]) ? blocks[0] : nullptr;
        // On an active polyline, cropping and the commands from ID_FLIP to ID_3D_TO_2D are
        // refused, apart from rotation and zoom. The range depends on the numbering of the ids.
        // The return comes before the tool is reset, so a drawing under way goes on.
        if (canvas && canvas->IsClassId(kClassPolyline) &&
            (id == ID_CROP ||
             (id >= ID_FLIP && id <= ID_3D_TO_2D && id != ID_ROTATE && id != ID_ZOOM)))
            return;
        bool open = false;
        // With two different candidates the user chooses: 2 drops the command, 6 switches to the
        // timeline's block, and another answer keeps the active object. When only the block fits,
        // it is opened without a question.
        if (timeline && canvas && timeline != canvas) {
            const INT_PTR answer = m_Dialogs->MessageId(kMsgApplyToSelected, 0x203, {});
            if (answer == 2)
                return;
            open = answer == 6;
        } else if (timeline && !canvas) {
            open = true;
        }
        // The block has to become the active object before AddObject runs below, because the
        // effect is added without naming a target there.
        if (open && container) {
            container->SetActiveObjectByID(timeline->GetObjectId());
            m_Timeline->UpdateLevelTabs();
            m_Timeline->RebuildTimeline();
        }
    }
    // The same reset as in BeginTool, but placed after the question and the refusals, so a command
    // that was turned down doesn't disturb the current tool.
    m_nCurrentTool = kSelectionTool;
    m_pEditor->ClearDrawingObject();
    m_pEditor->StopDrawing(0);
    if (TimelineShowsScene())
        AddObject(record->ClassID, true);
}

void CSceneDlg::NormalizeAudio() {
    std::vector<CBaseObject*> blocks, objects;
    m_Timeline->GetSelectedBlockObjects(blocks);
    for (CBaseObject* o : blocks)
        if (o && o->HasPlayableAudio())
            objects.push_back(o);
    if (objects.empty())
        return;
    NormalizeChoice choice;
    // Has to be known before the settings are shown, since they receive it through choice. One
    // child with the audio effect bit on one of the objects is enough.
    for (CBaseObject* o : objects)
        for (CBaseObject* child : o->GetChildren().GetObjects())
            choice.hasAudioEffect = choice.hasAudioEffect || child->HasKindFlag(kKindAudioEffect);
    if (!m_Dialogs->RunNormalizeSettings(choice))
        return;
    // All peaks are measured before a volume is changed. An object that can't be measured drops
    // out quietly, and the failure message appears only when none is left.
    std::vector<std::pair<CBaseObject*, int>> kept;
    for (CBaseObject* o : objects)
        if (const std::optional<int> peak = m_Media->MeasurePeak(o, choice.withFilters))
            kept.emplace_back(o, *peak);
    if (kept.empty()) {
        m_Dialogs->MessageId(kMsgNormalizationFailed, 0x201, {});
        return;
    }
    CObjectsContainer* container = Scene() ? Scene()->GetContainer() : nullptr;
    for (auto [object, peak] : kept) {
        // A silent object can't be raised to a level, and its peak would be a zero divisor below.
        if (peak == 0)
            continue;
        // The level is a percentage of 32767, and the factor is what brings the peak there. With
        // level 100 and a peak of 16384 the factor is about 2, which makes a gain of about 6.02
        // dB; a level of 50 for the same peak gives a factor of about 1 and hardly any gain.
        const double factor = choice.level * 32767.0 / (std::abs(double(peak)) * 100.0);
        // Happens when the level is zero or negative, for which the logarithm has no usable value.
        // The message is limited to a single object, so that a larger selection doesn't bring one
        // message after another.
        if (factor <= 0) {
            if (objects.size() == 1)
                m_Dialogs->MessageId(kMsgNormalizationFailed, 0x201, {});
            continue;
        }
        const double gain = 20.0 * std::log10(factor);
        // Pushed inside the loop and before the change, so each object that gets this far has its
        // own undo step.
        m_pEditor->PushUndo("", nullptr);
        if (!choice.volumeEffect) {
            // Rounds to tenths of a decibel: 6.02 becomes 6.0. Objects that are neither audio nor
            // carry the tested bit are left as they are.
            if (object->IsClassId(kClassAudio) || object->HasKindFlag(0x20000))
                m_Media->SetVolumeDb(object, std::round(gain * 10.0) / 10.0);
            continue;
        }
        // A gain of less than 0.005 dB rounds to zero and needs no effect.
        if (std::round(gain * 100.0) != 0.0) {
            ObjectRef effect = ObjectRef::Adopt(CreateObjectByClassID(2003));
            if (effect) {
                effect->SetStartAndDurationQuiet(0, object->GetDuration());
                effect->SetCreationLinks(0, 1);
                m_Media->SetEffectVolumeDb(effect.Get(), gain);
                if (container)
                    container->AttachEffect(object, effect.Get(), -1);
                else
                    object->AddChild(effect.Get());
                m_Main->RebuildObjectsList(settings::GetAppParams().EnsureVisibleOnOthers != 0);
            }
        }
        // In this mode the gain is held by the effect, so the object's own volume goes to 0 dB;
        // otherwise the two would add up.
        m_Media->SetVolumeDb(object, 0.0);
    }
}

void CSceneDlg::OnInsertTemplate() {
    if (!SceneOpen() || !Project())
        return;
    const std::optional<TemplateChoice> chosen = m_Dialogs->RunTemplateWizard();
    if (!chosen)
        return;
    const auto& templates = TemplateProjects();
    // The category is an index into TemplateProjects(), checked here against the list's size. An
    // entry within the list may still be empty and is refused as well.
    if (chosen->category < 0 || chosen->category >= int(templates.size()) ||
        !templates[std::size_t(chosen->category)])
        return;
    project::SceneRef source = templates[std::size_t(chosen->category)]->GetScene(chosen->scene);
    // Checked before AddNewScene, so that a missing source doesn't leave an empty scene in the
    // project.
    if (!source)
        return;
    project::SceneRef added = Project()->AddNewScene();
    if (!added)
        return;
    m_pEditor->PushUndo("", nullptr);
    // The applier may be unset. The new scene then stays as AddNewScene made it, and the views are
    // refreshed all the same.
    if (TemplateSceneApplier())
        TemplateSceneApplier()(added.Get(), source.Get());
    m_Main->RebuildObjectsList(settings::GetAppParams().EnsureVisibleOnOthers != 0);
    m_Timeline->RebuildTimeline();
    m_pEditor->Repaint();
}

void CSceneDlg::OnEditSprite() {
    if (!SceneOpen())
        return;
    const std::vector<CBaseObject*> selected = SelectedObjects();
    if (selected.size() == 1)
        m_Dialogs->ShowFileWizard({}, selected.front(), 0);
}

// ---- drops ------------------------------------------------------------------------------------

bool CSceneDlg::DropPossible() const {
    // The common gate for drags and drops: DragHover, DropTemplates and OnDropFiles ask it before
    // they go further, and DragHover relies on it when it uses Scene() without a check.
    return Project() && SceneOpen() && !MoveMapMode() && m_Timeline->HasTrackControl();
}

void CSceneDlg::DragHover(bool enter, DWORD* effect) {
    if (effect)
        *effect = wk::DROPEFFECT_NONE;
    if (!DropPossible())
        return;
    // Repaints when the call answers false, whereas OnDragLeave repaints when its call answers
    // true. The two tests are opposite on purpose of the flag they pass, so changing one means
    // looking at the other.
    if (enter && !m_Timeline->SetExternalDrag(true))
        m_Timeline->RepaintRows();
    const std::vector<catalogue::TemplateRef> dragged = SceneTemplateDrags()
                                                            ? SceneTemplateDrags()->Dragged()
                                                            : std::vector<catalogue::TemplateRef>();
    // No template is being dragged, so this is something else, such as files. Their types aren't
    // looked at while hovering; the drop itself sorts that out.
    if (dragged.empty()) {
        if (effect)
            *effect = wk::DROPEFFECT_COPY;
        return;
    }
    CObjectsContainer* container = Scene()->GetContainer();
    // Tells whether an effect would have something to go onto: an active object or, failing that,
    // a selected top-level object that isn't an effect itself.
    bool target = container && container->GetActiveObject();
    if (!target && m_pEditor) {
        std::vector<CBaseObject*> selected;
        m_pEditor->CollectSelected(selected, false, true);
        for (CBaseObject* o : selected)
            target = target || !o->HasKindFlag(kKindEffect);
    }
    for (const catalogue::TemplateRef& t : dragged) {
        if (!target) {
            // The template names only a class, so an object of it is made just to read its effect
            // bit. The reference lets go of it at the end of the pass. Without a target such
            // templates are passed over, but one other template in the drag is enough to allow the
            // copy.
            ObjectRef probe = ObjectRef::Adopt(CreateObjectByClassID(t->m_ClassId));
            if (probe && probe->HasKindFlag(kKindEffect))
                continue;
        }
        // A folder is not dropped.
        if (t->m_Type != catalogue::kTemplateTypeFolder) {
            if (effect)
                *effect = wk::DROPEFFECT_COPY;
            return;
        }
    }
}

void CSceneDlg::OnDragEnter(DropInfo&, DWORD, DWORD* effect) {
    DragHover(true, effect);
}

void CSceneDlg::OnDragOver(DropInfo&, DWORD, DWORD* effect) {
    DragHover(false, effect);
}

void CSceneDlg::OnDragLeave(DropInfo&) {
    if (m_Timeline->HasTrackControl() && m_Timeline->SetExternalDrag(false))
        m_Timeline->RepaintRows();
}

void CSceneDlg::OnDropData(wk::DataObject* data, DWORD, POINT, DWORD* effect) {
    if (effect)
        *effect = wk::DROPEFFECT_NONE;
    catalogue::TemplateDragService* drags = SceneTemplateDrags();
    // The templates the drop's data names (while it names none, those of the drag under way);
    // the ids held before come back after the drop.
    std::string ids;
    if (drags && data &&
        data->GetBytes(wk::RegisterClipboardFormat(catalogue::kTemplateIdsFormat), ids)) {
        // Puts the earlier ids back from its destructor, so it works on every way out of the
        // block. It has to be created before SetDragBytes, which replaces the ids it saves.
        struct Restore {
            catalogue::TemplateDragService& drags;
            std::vector<std::string> ids;
            ~Restore() { drags.SetIds(std::move(ids)); }
        } restore{*drags, drags->Ids()};
        drags->SetDragBytes(ids);
        DropTemplates(data, effect);
        return;
    }
    DropTemplates(data, effect);
}

void CSceneDlg::DropTemplates(wk::DataObject* data, DWORD* effect) {
    catalogue::TemplateDragService* drags = SceneTemplateDrags();
    // Past this check the selected blocks come first: when the drop is over blocks and at least
    // one pair took the transition, the timeline's own DropTemplates isn't called. If no pair
    // fits, the timeline gets the templates after all.
    if (!DropPossible() || !drags || drags->Dragged().empty())
        return;
    // The answer is a copy only when something was added.
    const bool added = (m_Timeline->IsDropOverBlocks() && ApplyTransitionToSelectedBlocks() > 0) ||
                       m_Timeline->DropTemplates(data, -1, -1);
    if (effect && added)
        *effect = wk::DROPEFFECT_COPY;
}

int CSceneDlg::ApplyTransitionToSelectedBlocks() {
    std::vector<CBaseObject*> blocks;
    m_Timeline->GetSelectedBlockObjects(blocks);
    const std::vector<catalogue::TemplateRef> dragged = SceneTemplateDrags()
                                                            ? SceneTemplateDrags()->Dragged()
                                                            : std::vector<catalogue::TemplateRef>();
    if (blocks.size() < 2 || dragged.empty())
        return 0;
    CObjectsContainer* container = Scene() ? Scene()->GetContainer() : nullptr;
    // Only neighbours in one row can share a transition, so the blocks are grouped first. The key
    // is the layer's address or, without a layer, the parent's; it is only compared, never
    // followed.
    std::vector<std::pair<const void*, std::vector<CBaseObject*>>> rows;
    for (CBaseObject* o : blocks) {
        if (!o || !o->HasMix())
            continue;
        const void* row =
            container ? static_cast<const void*>(container->GetLayerOfObject(o)) : nullptr;
        if (!row)
            row = o->GetParentObject();
        auto it =
            std::find_if(rows.begin(), rows.end(), [row](const auto& r) { return r.first == row; });
        if (it == rows.end())
            rows.push_back({row, {o}});
        else
            it->second.push_back(o);
    }
    // A transition template crosses the pair (mode 1), another goes to its sides (mode 2).
    const int mode = dragged.front()->m_Type == catalogue::kTemplateTypeTransition ? 1 : 2;
    int applied = 0;
    for (auto& [row, list] : rows) {
        if (list.size() < 2)
            continue;
        // The selection may arrive in any order, but the loop below compares each block with the
        // one before it in time. Blocks with equal starts keep their order from the selection.
        std::stable_sort(list.begin(), list.end(), [](const CBaseObject* a, const CBaseObject* b) {
            return a->GetStartTime() < b->GetStartTime();
        });
        std::int64_t end = list[0]->GetEndTime();
        int right = list[0]->GetRightMix();
        for (std::size_t i = 1; i < list.size(); ++i) {
            CBaseObject* o = list[i];
            // A pair counts only when the overlap is exactly the mix that both sides name. If the
            // first ends at 100 with a right mix of 10, the second must start at 90 with a left
            // mix of 10; a start at 95 overlaps by 5 and is passed over.
            if (o->GetStartTime() < end && o->GetLeftMix() == right &&
                end - o->GetStartTime() == right &&
                m_Dialogs->ApplyTransition(list[i - 1], o, mode))
                ++applied;
            // Moves on even when the pair was refused, so the next block is always measured
            // against its direct neighbour.
            end = o->GetEndTime();
            right = o->GetRightMix();
        }
    }
    return applied;
}

void CSceneDlg::PasteDroppedFiles(const std::vector<std::string>& paths,
                                  std::optional<CPointD> target) {
    if (!m_pEditor)
        return;
    // Builds the description a real drop would bring and sends it through OnDropFiles, so pasted
    // files meet the same questions and the same choice of layer.
    DropInfo info;
    if (wk::Wnd* canvas = m_pEditor->GetWindow(); canvas && canvas->IsWindow())
        info.hWnd = canvas->m_hWnd;
    // Without a target the point is marked invalid, and OnDropFiles then passes no position for
    // the files. A given target is rounded to whole pixels, for example 12.6 to 13.
    info.bValid = target ? 1 : 0;
    if (target)
        info.pt = POINT{LONG(std::lround(target->x)), LONG(std::lround(target->y))};
    info.files = paths;
    DWORD effect = wk::DROPEFFECT_NONE;
    OnDropFiles(info, 0, &effect);
}

bool CSceneDlg::GetNewObjectSpan(CBaseObject* object, int* start, int* duration) {
    if (!SceneOpen())
        return false;
    // Both pointers are written through unchecked, so they must not be null. When no scene is open
    // they keep their old values and the caller sees only false.
    GetNewObjectTimeSpan(object, false, *start, *duration);
    return true;
}

int CSceneDlg::GetPasteLayerHint() {
    // Gives the plain layer id, without the kNewLayerBeside bit that SelectedLayerTarget adds. In
    // layer mode, or with no row or several rows selected, there is no hint.
    if (!m_Timeline->IsLayerMode() && m_Timeline->GetSelectedRowCount() == 1)
        if (CLayerObject* layer = m_Timeline->GetSelectedLayer())
            return layer->GetObjectId();
    return -1;
}

void CSceneDlg::UnselectAllOnCanvas() {
    if (CObjectsContainer* c = m_pEditor ? m_pEditor->GetContainer() : nullptr)
        c->UnselectAll();
}

bool CSceneDlg::PasteClipboardTextInto(CBaseObject* text) {
    auto* edit = dynamic_cast<richtext::CEditContainer*>(text);
    if (!edit)
        return false;
    edit->PasteFromClipboard();
    // Measured after the paste, as the new text is what counts. A text 120 wide in a box of 100 is
    // fitted, while one that is within both sides leaves the box alone. The true at the end says
    // that the object could take text, not that the clipboard held some.
    const RECT extent = edit->GetTextExtent(true);
    const CRectD rect = text->GetRectF();
    if (extent.right - extent.left > rect.right - rect.left ||
        extent.bottom - extent.top > rect.bottom - rect.top)
        edit->FitTextToBox();
    return true;
}

void CSceneDlg::OnDropFiles(DropInfo& info, DWORD, DWORD* effect) {
    if (effect)
        *effect = wk::DROPEFFECT_NONE;
    if (!DropPossible())
        return;
    if (effect)
        *effect = wk::DROPEFFECT_COPY;
    // The same point is needed in two systems: on the paper for placing files and on the screen
    // for dragged resources. Without a live canvas window the screen point stays equal to the
    // client point.
    const POINT paper = m_pEditor->ClientToPaper(info.pt);
    POINT screen = info.pt;
    if (wk::Wnd* canvas = m_pEditor->GetWindow(); canvas && canvas->IsWindow())
        canvas->ClientToScreen(&screen);
    // Outside layer mode a single selected row gives its plain layer id. In layer mode the
    // kNewLayerBeside bit is added, as in SelectedLayerTarget. Otherwise -1 stays and names no
    // layer.
    int target = -1;
    if (!m_Timeline->IsLayerMode()) {
        if (m_Timeline->GetSelectedRowCount() == 1)
            if (CLayerObject* layer = m_Timeline->GetSelectedLayer())
                target = layer->GetObjectId();
    } else if (m_Timeline->HasLayers()) {
        if (CLayerObject* layer = m_Timeline->GetSelectedLayer())
            target = layer->GetObjectId() | kNewLayerBeside;
    }
    bool added = false;
    // The file list counts only while no resources are being dragged from within the program.
    if (DraggedResources().empty()) {
        const std::vector<std::string>& paths = info.files;
        bool gpx = false;
        // One file with a listed telemetry extension is enough to turn off both the question and
        // the wizard for the whole drop. A file without an extension is never looked up in the
        // filter.
        for (const std::string& p : paths)
            gpx = gpx || (!LowerExtension(p).empty() &&
                          ExtensionListed(LowerExtension(p), GpxFilterText()));
        if (paths.size() >= 2 && !gpx &&
            m_Dialogs->IsMessageEnabled("Messages.OpenSeveralObjects") &&
            m_Dialogs->MessageKey("Messages.OpenSeveralObjects", 0x300) == 2)
            return;
        if (settings::GetAppParams().UseWizardForSeveralObjects && !gpx && paths.size() != 1) {
            m_Dialogs->ShowFileWizard(paths, nullptr, 0);
        } else {
            // The horizontal paper position goes along only when the drop has a valid point;
            // otherwise the files are added without one.
            added = AddFilesToTimeline(paths, true, true, false, target,
                                       info.bValid ? std::optional<int>(paper.x) : std::nullopt);
        }
    }
    // The call stands to the left of || so that it runs in any case. With the operands swapped,
    // files already added would keep the dragged resources from being added.
    added = AddDraggedResources(screen, target) || added;
    if (added) {
        if (wk::Wnd* canvas = m_pEditor->GetWindow(); canvas && canvas->IsWindow())
            canvas->RedrawWindow(nullptr, nullptr,
                                 wk::RDW_INVALIDATE | wk::RDW_ERASE | wk::RDW_UPDATENOW);
        else
            m_pEditor->Repaint();
    }
}

} // namespace qc::ui
