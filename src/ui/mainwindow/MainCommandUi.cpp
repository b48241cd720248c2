// The main window's command states: project, scene, general, recent-file and tracking commands
// by its own rules; tool, object, chart and zoom commands passed to the scene window while the
// editor is not busy; the colour pickers and galleries; the multicam camera buttons.

#include <algorithm>

#include "model/editorcontext/MulticamClip.h"
#include "model/library/ResourceObject.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "model/project/SceneSettings.h"
#include "objects/text/AdvTextObject.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Gallery.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/MainCommandRules.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/multicam/MulticamLayout.h"
#include "ui/resourcespane/ResourceRows.h"
#include "ui/scene/SceneDlg.h"

namespace qc::ui {
namespace {

class BarCloudControl : public ICloudControl {
public:
    explicit BarCloudControl(wk::BarControl* control) : m_Control(control) {}
    void SetVisible(bool visible) override {
        if (m_Control)
            m_Control->SetVisible(visible);
    }

private:
    wk::BarControl* m_Control;
};

void Apply(wk::CmdUI* ui, const CommandState& s) {
    ui->Enable(s.enabled);
    if (!s.visible)
        ui->Show(FALSE);
}

// The one selected object when it is a text object (36, 38, 44).
CAdvTextObject* SingleSelectedText() {
    const auto selection = editor::GetEditorContext().GetSelectedObjectsVector();
    if (selection.size() != 1)
        return nullptr;
    CBaseObject* o = selection.front();
    if (!o || !(o->IsClassId(36) || o->IsClassId(38) || o->IsClassId(44)))
        return nullptr;
    return dynamic_cast<CAdvTextObject*>(o);
}

} // namespace

MainCommandConditions CQuillcutMainDlg::ReadCommandConditions() const {
    MainCommandConditions c;
    editor::CEditorContext& ctx = editor::GetEditorContext();
    CSceneDlg* scene = GetSceneDlg();
    c.exportMode = m_bExportMode;
    c.playing = scene && scene->IsPlaying();
    c.tracking = ctx.TrackingRunning.load();
    c.taskFlags = m_nTaskFlags.load();
    c.taskRunning = (c.taskFlags & 0x03) != 0;
    auto* manager = project::GetProjectsManager();
    c.moveMap = manager && manager->IsMoveMapMode();
    c.projectOpen = ctx.CurrentProject != nullptr;
    c.sceneOpen = ctx.CurrentScene != nullptr;
    c.userStylesOpen = manager && manager->HasUserStylesProject();
    c.hideCloud = m_bHideCloud;
    c.playerOutput = scene && scene->GetScenePlayer();
    c.exportTabSelected =
        m_pRibbonBar && m_pTabExport && m_pRibbonBar->GetSelectedTab() == m_pTabExport;
    if (project::CProject* p = manager ? manager->GetProject().Get() : nullptr) {
        c.currentProject = true;
        c.projectModified = p->IsModified();
        const auto& scenes = p->GetScenes();
        c.scenes = int(scenes.size());
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            const project::IProjectScene* s = scenes[i].Get();
            if (!s)
                continue;
            if (s->IsModified())
                c.projectModified = true;
            const auto* settings = dynamic_cast<const project::CSceneSettings*>(s);
            if (!settings || settings->IsEnabled())
                ++c.enabledScenes;
            if (s == p->GetCurrentScene())
                c.currentScene = int(i);
        }
    }
    std::vector<CBaseObject*> blocks;
    if (editor::IEditorTimeline* timeline = ctx.GetTimeline())
        timeline->GetSelectedBlockObjects(blocks);
    c.selectedBlocks = int(blocks.size());
    c.previewableSelection = std::any_of(blocks.begin(), blocks.end(), [](CBaseObject* o) {
        return o && !o->HasKindFlag(kObjEffect);
    });
    c.singleBlockHasResource = blocks.size() == 1 && blocks.front() &&
                               blocks.front()->GetResourceCount() > 0 &&
                               blocks.front()->GetResource(0);
    for (CBaseObject* o : ctx.GetSelectedObjectsVector())
        if (o && o->GetResourceCount() > 0 && o->GetResource(0))
            c.selectionHasResource = true;
    return c;
}

void CQuillcutMainDlg::OnUpdateProjectCommands(wk::CmdUI* ui) {
    const CommandState s = ProjectCommandState(ui->m_nID, ReadCommandConditions());
    ui->Enable(s.enabled);
    if (s.hideCloud && ui->m_pControl) {
        auto& wrapper = m_CloudControls[ui->m_pControl];
        if (!wrapper)
            wrapper = std::make_shared<BarCloudControl>(ui->m_pControl);
        OnCloudCommandUpdate(ui->m_nID, wrapper);
    } else if (s.hideCloud) {
        ui->Show(FALSE);
    }
}

void CQuillcutMainDlg::OnUpdateSceneCommands(wk::CmdUI* ui) {
    Apply(ui, SceneCommandState(ui->m_nID, ReadCommandConditions()));
}

void CQuillcutMainDlg::OnUpdateGeneralCommands(wk::CmdUI* ui) {
    Apply(ui, GeneralCommandState(ui->m_nID, ReadCommandConditions()));
}

void CQuillcutMainDlg::OnUpdateRecentFiles(wk::CmdUI* ui) {
    Apply(ui, RecentFileState(ui->m_nID, ReadCommandConditions()));
}

void CQuillcutMainDlg::OnUpdateTrackingCommands(wk::CmdUI* ui) {
    const MainCommandConditions c = ReadCommandConditions();
    const int running = c.tracking ? m_RunningTrackingCommand : 0;
    Apply(ui, TrackingCommandState(ui->m_nID, c, running));
    // The command that started the run reads "Stop analysis" while it runs.
    const UINT id = ui->m_nID;
    if (id == 22313 || id == 22315 || id == ID_TRACKING_FORWARDTRACK ||
        id == ID_TRACKING_BACKWARDTRACK) {
        const std::string texts = LoadText(running == int(id) ? 22315 : id, "");
        const std::size_t nl = texts.find('\n');
        const std::string caption = nl == std::string::npos ? texts : texts.substr(nl + 1);
        if (!caption.empty())
            ui->SetText(caption);
        if (wk::BarControl* control = ui->m_pControl;
            control && nl != std::string::npos && control->GetTooltip() != texts.substr(0, nl))
            control->SetTooltip(texts.substr(0, nl));
    }
}

void CQuillcutMainDlg::OnUpdateSceneToolCommands(wk::CmdUI* ui) {
    const MainCommandConditions c = ReadCommandConditions();
    const UINT id = ui->m_nID;
    const bool light = id == ID_CHART_PROPERTIES_DIAGRAM || id == ID_CHART_PROPERTIES_SERIES;
    CSceneDlg* scene = GetSceneDlg();
    if ((light ? c.busyLight() : c.busy()) || !scene || !scene->IsWindow()) {
        ui->Enable(FALSE);
        return;
    }
    if (light)
        scene->OnUpdateChartCommand(ui);
    else if (id == ID_ZOOM_LEVELS || id == 22112 || id == ID_ZOOM_TO_SCREEN)
        scene->OnUpdateZoomCommand(ui);
    else if (id == ID_CURVE_LINES || id == ID_FREE_SHAPES || (id >= 22148 && id <= 22181) ||
             (id >= 22481 && id <= 22483))
        scene->OnUpdateObjectTools(ui);
    else
        scene->OnUpdateObjectCommand(ui);
}

// ---- colours ---------------------------------------------------------------------------------

int CQuillcutMainDlg::ColorCategory() const {
    return std::clamp(m_nColorContext, 0, ToolColors::kCategories - 1);
}

void CQuillcutMainDlg::OnUpdateColorPicker(wk::CmdUI* ui) {
    auto* picker = dynamic_cast<wk::PopupColorControl*>(ui->m_pControl);
    if (ReadCommandConditions().busyLight()) {
        ui->Enable(FALSE);
        return;
    }
    // Asked without the control (a command's state alone): as enabled as the picker is drawn.
    if (!picker) {
        ui->Enable(TRUE);
        return;
    }
    const int category = ColorCategory();
    const UINT id = ui->m_nID;
    const int tool = id == 180 || id == 220 ? ToolColors::Pen
                     : id == 182            ? ToolColors::Text
                                            : ToolColors::Brush;
    // The drop-down's "Default style" gallery shows the family's default theme of the context.
    m_Galleries.ShowDefaultTheme(picker, tool, m_ToolColors.defaultTheme[category][tool]);
    COLORREF color = m_ToolColors.color[category][tool];
    if (id == 220 || id == 182 || id == 224)
        if (CAdvTextObject* text = SingleSelectedText()) {
            bool mixed = false;
            const std::uint32_t word = id == 220   ? text->GetSelectionOutlineColor(mixed)
                                       : id == 182 ? text->GetSelectionTextColor(mixed)
                                                   : text->GetSelectionBackColor(mixed);
            // Contour and text colours shown opaque; the text brush keeps its alpha.
            color = id == 224 ? COLORREF(word) : COLORREF(word & 0xFFFFFF);
            m_ToolColors.color[category][tool] = color;
        }
    if (picker->GetColor() != color) {
        picker->SetColor(~color);
        picker->SetColor(color);
    }
    ui->Enable(TRUE);
}

void CQuillcutMainDlg::OnUpdateToolColorSwitch(wk::CmdUI* ui) {
    if (ReadCommandConditions().busyLight()) {
        ui->Enable(FALSE);
        return;
    }
    const int category = ColorCategory();
    const UINT id = ui->m_nID;
    if (id >= ID_AUTO_COLOR_PEN && id <= ID_AUTO_COLOR_TEXT) {
        ui->SetCheck(m_ToolColors.automatic[category][id - ID_AUTO_COLOR_PEN] ? 1 : 0);
    } else {
        const int tool = id >= ID_TEXT_OFFICE_THEME_DEFAULT    ? ToolColors::Text
                         : id >= ID_BRUSH_OFFICE_THEME_DEFAULT ? ToolColors::Brush
                                                               : ToolColors::Pen;
        ui->SetCheck(int(id) == int(ID_DEFAULT_THEME_FIRST) + 10 * tool +
                                    m_ToolColors.defaultTheme[category][tool]
                         ? 1
                         : 0);
    }
    ui->Enable(TRUE);
}

namespace {

// The tool a colour gallery sets: the item sets 183 to 212 by family, and the galleries of the
// colour menus (default style 34890-34892, standard 34893-34895, background 34896-34898, themes
// 34900-34927), which go pen, brush, text in turn.
int ColorGalleryTool(UINT id) {
    if (id >= 34890 && id <= 34898)
        return int(id - 34890) % 3 == 0   ? ToolColors::Pen
               : int(id - 34890) % 3 == 1 ? ToolColors::Brush
                                          : ToolColors::Text;
    if (id >= 34900 && id <= 34927)
        return id < 34910 ? ToolColors::Pen : id < 34920 ? ToolColors::Brush : ToolColors::Text;
    return id <= 192 ? ToolColors::Pen : id <= 202 ? ToolColors::Brush : ToolColors::Text;
}

} // namespace

void CQuillcutMainDlg::OnColorGallery(UINT id, wk::NMHDR* header, LRESULT* result) {
    auto* nm = reinterpret_cast<wk::NMBARCONTROL*>(header);
    wk::Gallery* gallery = nm ? wk::AsGallery(nm->control) : nullptr;
    if (!gallery || !gallery->GetItems())
        return;
    if (result)
        *result = 1;
    const wk::GalleryItem* item = gallery->GetItems()->GetItem(gallery->GetSelectedItem());
    if (!item || item->IsLabel())
        return;
    const int tool = ColorGalleryTool(id);
    const int category = ColorCategory();
    m_ToolColors.automatic[category][tool] = false;
    // The gallery's colours are 0xRRGGBB; the tools keep COLORREF.
    const std::uint32_t rgb = item->color;
    m_ToolColors.color[category][tool] =
        COLORREF(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    // The text colour is written with the other settings at shut-down.
    if (tool != ToolColors::Text)
        SaveSettings();
    Shell().ApplyRibbonStyle(tool == ToolColors::Pen ? 1 : tool == ToolColors::Brush ? 2 : 4);
    editor::CEditorContext::RedrawCanvas(&editor::GetEditorContext());
    UpdateCommandBars();
}

void CQuillcutMainDlg::OnApplyToolColor(UINT id) {
    Shell().ApplyRibbonStyle(id == 182 ? 4 : 2);
    editor::CEditorContext::RedrawCanvas(&editor::GetEditorContext());
}

// ---- shape galleries and multicam cameras ------------------------------------------------------

void CQuillcutMainDlg::OnShapeGalleryNotify(UINT id, wk::NMHDR* header, LRESULT* result) {
    auto* nm = reinterpret_cast<wk::NMBARCONTROL*>(header);
    wk::Gallery* gallery = nm ? wk::AsGallery(nm->control) : nullptr;
    CSceneDlg* scene = GetSceneDlg();
    if (!gallery || !gallery->GetItems() || !scene || !scene->IsWindow())
        return;
    if (result)
        *result = 1;
    if (const wk::GalleryItem* item = gallery->GetItems()->GetItem(gallery->GetSelectedItem());
        item && !item->IsLabel())
        scene->OnShapeGallery(id, item->id);
    UpdateCommandBars();
}

void CQuillcutMainDlg::OnQuickStyleNotify(UINT, wk::NMHDR* header, LRESULT* result) {
    auto* nm = reinterpret_cast<wk::NMBARCONTROL*>(header);
    wk::Gallery* gallery = nm ? wk::AsGallery(nm->control) : nullptr;
    CSceneDlg* scene = GetSceneDlg();
    if (!gallery || !gallery->GetItems() || !scene || !scene->IsWindow())
        return;
    if (result)
        *result = 1;
    if (const wk::GalleryItem* item = gallery->GetItems()->GetItem(gallery->GetSelectedItem());
        item && !item->IsLabel())
        scene->OnQuickStyle(item->id);
    UpdateCommandBars();
}

void CQuillcutMainDlg::OnUpdateMulticamSettings(wk::CmdUI* ui) {
    editor::CEditorContext& ctx = editor::GetEditorContext();
    const multicam::SettingsItemState state =
        multicam::SettingsCommandState(ui->m_nID, !ctx.CurrentScene || ctx.IsScenePlaybackBusy(),
                                       settings::GetAppParams().ShowMulticamWave != 0);
    ui->Enable(state.enabled);
    if (ui->m_nID != 35703)
        ui->SetCheck(state.checked);
}

void CQuillcutMainDlg::OnUpdateMulticamCommands(wk::CmdUI* ui) {
    editor::CEditorContext& ctx = editor::GetEditorContext();
    const UINT id = ui->m_nID;
    const bool sceneOpen = ctx.CurrentScene != nullptr;
    if (id >= ID_MULTICAM_SPLIT_VIDEOAUDIO && id <= ID_MULTICAM_SPLIT_VIDEOAUDIO + 2) {
        ui->SetCheck(int(id - ID_MULTICAM_SPLIT_VIDEOAUDIO) ==
                     settings::GetAppParams().MulticamSplittingMode);
        ui->Enable(sceneOpen);
        return;
    }
    if (id == 228) {
        ui->Enable(sceneOpen);
        return;
    }
    // Camera buttons: shown for the cameras of the current multicam clip, captioned with their
    // names.
    const int index = int(id) - int(ID_MULTICAM_ANGLE_FIRST);
    std::vector<std::string> cameras;
    std::vector<ResourceRef> cameraResources;
    const ResourceRef clip = sceneOpen ? ctx.GetMulticamAtCursor() : ResourceRef();
    editor::IMulticamClip* multicam = editor::MulticamClipOf(clip.Get());
    if (multicam)
        for (int i = 0; i < multicam->GetCameraCount(); ++i) {
            const ResourceRef camera = multicam->GetCameraResource(i);
            const auto* r = dynamic_cast<const CResourceObject*>(camera.Get());
            std::string name = r ? r->m_strFileName : std::string();
            if (const std::size_t slash = name.find_last_of('/'); slash != std::string::npos)
                name.erase(0, slash + 1);
            cameras.push_back(name);
            cameraResources.push_back(camera);
        }
    const CameraButtonState state = MulticamCameraState(index, multicam ? int(cameras.size()) : -1,
                                                        sceneOpen, m_nLastMulticamCamera);
    if (state.visible && !cameras[std::size_t(index)].empty())
        ui->SetText(cameras[std::size_t(index)]);
    // The camera's picture: made once per camera from its thumbnail, then kept with it.
    if (state.visible && ui->m_pControl)
        if (const UINT icon = CameraIcon(cameraResources[std::size_t(index)]);
            icon && ui->m_pControl->GetIconId() != icon) {
            ui->m_pControl->SetIconId(icon);
            ui->m_pControl->RedrawParent();
        }
    ui->Show(state.visible);
    ui->Enable(state.enabled);
    ui->SetCheck(state.checked ? 1 : 0);
}

UINT CQuillcutMainDlg::CameraIcon(const ResourceRef& camera) {
    const auto* resource = dynamic_cast<const CResourceObject*>(camera.Get());
    if (!resource)
        return 0;
    if (auto it = m_CameraIcons.find(resource); it != m_CameraIcons.end())
        return it->second.icon;
    CameraPicture& picture = m_CameraIcons[resource];
    picture.camera = camera; // kept with the camera, so its address names no other one
    const int size = wk::ScaleY(32);
    const UINT id = kCameraIconFirst + UINT(m_CameraIcons.size() - 1);
    if (id <= kCameraIconLast &&
        MakeThumbnailIcon(*resource, wk::ImageManager::Global(), id, size, size))
        picture.icon = id;
    return picture.icon;
}

} // namespace qc::ui
