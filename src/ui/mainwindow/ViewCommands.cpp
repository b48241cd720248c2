// The main window's view commands: the zoom of the status bar, the ribbon's opacity slider, and
// the bars of the scene window, the timeline and the editor page shown or hidden.

#include "ui/mainwindow/ViewCommands.h"
#include "model/editorcontext/EditorContext.h"
#include "platform/window/core/CommandBars.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/scene/SceneDlg.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

void CViewCommands::UpdateZoomPanes() {
    if (!m_StatusBar.m_hWnd)
        return;
    const int pane = m_StatusBar.CommandToIndex(ID_ZOOM_TO_SCREEN);
    if (pane >= 0)
        m_StatusBar.SetPaneCheck(pane, settings::GetAppParams().ZoomFitToScreen ? 1 : 0);
    // The slider and the percentage follow the scene window's zoom once it exists.
    const CSceneDlg* scene = GetSceneDlg();
    if (!scene)
        return;
    const int zoom = scene->GetZoom();
    if (const int slider = m_StatusBar.CommandToIndex(ID_ZOOM_SLIDER); slider >= 0)
        m_StatusBar.SetSliderPos(slider, ZoomPercentToSliderPos(zoom));
    if (const int label = m_StatusBar.CommandToIndex(ID_ZOOM_LEVELS); label >= 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%i%%", zoom);
        m_StatusBar.SetPaneText(label, text);
    }
}

void CViewCommands::OnZoomToScreen() {
    // The scene window flips the setting once it exists; until then the pane keeps its state.
    if (CSceneDlg* scene = GetSceneDlg())
        scene->OnZoomToScreen();
    else
        UpdateZoomPanes();
}

void CViewCommands::OnZoomSliderNotify(wk::NMHDR* hdr, LRESULT* result) {
    if (result)
        *result = 0;
    // The status-bar slider zooms the scene window as the scene's own slider does; the thumb's
    // final position counts as its tracking.
    const auto* n = reinterpret_cast<const wk::NMSLIDERSCROLL*>(hdr);
    if (CSceneDlg* scene = GetSceneDlg(); scene && n)
        scene->OnZoomSlider(
            n->nSBCode == int(wk::TB_THUMBPOSITION) ? int(wk::TB_THUMBTRACK) : n->nSBCode, n->nPos);
}

void CViewCommands::OnOpacitySlider() {
    wk::BarControl* slider = m_Frame.GetCommandBars()
                                 ? m_Frame.GetCommandBars()->FindControl(ID_OPACITY_SLIDER)
                                 : nullptr;
    if (CSceneDlg* scene = GetSceneDlg(); scene && scene->IsWindow() && slider)
        scene->OnOpacityChanged(slider->GetPos());
}

void CViewCommands::OnUpdateOpacitySlider(wk::CmdUI* ui) {
    CSceneDlg* scene = GetSceneDlg();
    if (!scene || !scene->IsWindow()) {
        ui->Enable(FALSE);
        return;
    }
    scene->OnUpdateObjectCommand(ui);
    // The slider shows the selection's opacity (100 when it has none of its own) whenever that
    // changes; a position the user set in between stays until its command is handled.
    const int shown = scene->GetOpacityState().position;
    if (ui->m_pControl && shown != m_nOpacityShown) {
        m_nOpacityShown = shown;
        ui->m_pControl->SetPos(shown);
        ui->m_pControl->RedrawParent();
    }
}

void CViewCommands::OnSceneToolbarCommand(UINT id) {
    if (CSceneDlg* scene = GetSceneDlg())
        scene->ToggleToolbar(id);
}

wk::CommandBar* CViewCommands::FindToolbarOfCommand(UINT id) {
    if (id >= ID_VIEW_VIEWOBJECTSTOOL && id <= ID_VIEW_VIEWZOOM)
        return m_Frame.FindSceneBarControl(id);
    if (id == ID_VIEW_QUICKACCESS)
        return m_Frame.FindEditorPageBarControl(id);
    return m_Frame.FindTimelineBarControl(id);
}

void CViewCommands::OnBarToggleCommand(UINT id) {
    // The timeline's bars (7000, 7010, 7030, 7050) and the editor page's quick-access bar
    // (22144), when their windows have them.
    if (wk::CommandBar* bar = FindToolbarOfCommand(id)) {
        bar->SetVisible(!bar->IsVisible());
        m_Frame.UpdateCommandBars();
    }
}

void CViewCommands::OnUpdateToolbarToggle(wk::CmdUI* ui) {
    ui->Enable(editor::GetEditorContext().CurrentProject != nullptr);
    // A bar that is not found leaves the check mark as it is.
    if (const wk::CommandBar* bar = FindToolbarOfCommand(ui->m_nID))
        ui->SetCheck(bar->IsVisible() ? 1 : 0);
}

} // namespace qc::ui
