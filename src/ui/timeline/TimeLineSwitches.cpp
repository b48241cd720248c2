// The switch cells of a layer row: visibility, lock, waveform and composition mode. A click
// changes the row's layer and the objects it lists with one undo step; the waveform and
// composition cells also open their menus, which act on the layer held while they are shown.
#include <algorithm>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/LayerObject.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/shapes/FreeShapeObject.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Menu.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/CompositionMenu.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/TimelineFinders.h"
#include "ui/timelinecore/WaveformMenu.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/UiDetails.h"
#include "ui/uihelpers/UiHelpers.h"

namespace qc::timeline {

namespace {

// The free shape (or polyline) that owns the layer when the layer lists one of its points.
CFreeShapeObject* ShapeOfPointLayer(CObjectsContainer* c, CLayerObject* layer) {
    // Null unless the layer's owner is a free shape without shape editing state and at least one
    // listed object is a service point whose parent is that shape.
    auto* shape = dynamic_cast<CFreeShapeObject*>(c->GetLayerOwner(layer));
    if (!shape || shape->HasShapeEditingState())
        return nullptr;
    for (CBaseObject* o : layer->ResolveObjects())
        if (o->HasKindFlag(kObjServicePoint) && o->GetParentObject() == shape)
            return shape;
    return nullptr;
}

} // namespace

std::string CTimeLineManager::GetCompositionCaption(const CBaseObject* object) {
    if (!object)
        return {};
    const BlendingSettings& b = object->GetOwnBlending();
    return ui::GetBlendModeName(b.Mode, b.InvertMask, 1, b.InpaintMode);
}

// Writes only to a text cell that carries the composition icon; a missing row, another cell type
// or another icon is left untouched.
void CTimeLineManager::ShowCompositionCaption(CMyReportRecord* row) {
    wk::ReportItem* cell = row ? row->GetCell(kColumnComposition) : nullptr;
    auto* text = dynamic_cast<wk::ReportItemText*>(cell);
    if (!text || text->GetIconIndex() != kIconComposition)
        return;
    const std::string caption = GetCompositionCaption(row->GetLayer());
    text->SetValue(caption);
    text->SetCaption(caption);
}

// Shows a switch menu and returns the chosen id, or 0 when it cannot be shown or nothing is
// chosen. By the time it returns the command has already run, so callers must not run it again.
UINT CTimeLineManager::TrackSwitchMenu(UINT menuId) {
    std::optional<wk::Menu> menu = ui::LoadMenuResource(menuId);
    wk::Menu* popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup || !GetSafeHwnd())
        return 0;
    // A menu with sliders is drawn; its commands run while it is shown.
    if (UINT chosen = 0; TrackDrawnSwitchMenu(*popup, &chosen))
        return chosen;
    POINT at{};
    wk::GetCursorPos(&at);
    // The command runs before the menu's target is let go.
    const UINT id = UINT(popup->TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, at.x, at.y, this));
    // Sent, not posted: a posted command would arrive after OnLayerColumnClick has set the target
    // back to null, and the handlers would then accept it and change nothing.
    if (id)
        SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
    return id;
}

// Kind is an index into kCells: 0 visibility, 1 lock, 2 waveform, 3 composition. Direct matters
// for the waveform only, where it switches at once instead of opening the menu.
void CTimeLineManager::OnLayerColumnClick(CMyReportRecord* row, int kind, bool direct) {
    CObjectsContainer* c = GetContainer();
    CLayerObject* layer = row ? row->GetLayer() : nullptr;
    if (!c || !layer)
        return;
    static constexpr int kCells[] = {kColumnVisibility, kColumnLock, kColumnWaveform,
                                     kColumnComposition};
    // Checked before kind is used as an index into the four cells.
    if (kind < 0 || kind > 3)
        return;
    wk::ReportItem* cell = row->GetCell(kCells[kind]);
    auto* icon = kind < 3 ? dynamic_cast<wk::ReportItemIcon*>(cell) : nullptr;
    auto* text = kind == 3 ? dynamic_cast<wk::ReportItemText*>(cell) : nullptr;
    m_bCompositionUndo = false;

    if (kind == 0) {
        // The undo step is pushed before the layer changes, so that it can keep the old state; the
        // lock and waveform branches follow the same order.
        PushUndo(CUndoInfo("Change layer visibility", UNDO_CHANGE_OBJECT, layer));
        const bool wasVisible = layer->IsVisible() != 0;
        // The icon is chosen from the old state, so a visible layer gets the hidden icon here and
        // SetShown(0) below.
        if (icon)
            icon->SetIconIndex(wasVisible ? kIconHidden : kIconVisible);
        layer->SetShown(wasVisible ? 0 : 1);
        const TimelineModel m = Model();
        layer->RefreshDependentsOfObjects(m.project, m.scene);
        if (CFreeShapeObject* shape = ShapeOfPointLayer(c, layer))
            shape->FitRectToPoints(true);
        if (settings::GetAppParams().EditorScrollMode)
            m_pScene->RecalcCanvasScrollBars();
        return;
    }
    if (kind == 1) {
        PushUndo(CUndoInfo("Change layer lock mode", UNDO_CHANGE_OBJECT, layer));
        const bool wasLocked = layer->GetUserLock() != 0;
        if (icon)
            icon->SetIconIndex(wasLocked ? kIconUnlocked : kIconLocked);
        layer->SetLocked(wasLocked ? 0 : 1);
        return;
    }
    // Layers with movement effects can be shown, hidden and locked, but their waveform and
    // composition cells do not react.
    if (layer->HasMovementEffects())
        return;
    if (kind == 2 && direct) {
        PushUndo(CUndoInfo("Change layer waveform visibility", UNDO_CHANGE_OBJECT, layer));
        // A reference into the layer's own settings, so the flip is stored at once and the icon
        // below goes by the new value, unlike the two branches above.
        auto& show = layer->GetWaveform().Show;
        show = show ? 0 : 1;
        if (icon)
            icon->SetIconIndex(show ? kIconWaveformOn : kIconWaveformOff);
        layer->ApplyShowWaveform();
        RedrawLayerList();
        if (m_TrackControl.GetSafeHwnd())
            m_TrackControl.UpdateWindow();
        return;
    }
    if (kind == 2) {
        // Set only while the menu is up. Outside that time OnUpdateWaveformCommand disables the
        // items and OnWaveformCommand does nothing.
        m_pWaveformMenuTarget = layer;
        TrackSwitchMenu(kWaveformMenu);
        m_pWaveformMenuTarget = nullptr;
        return;
    }
    m_pCompositionTarget = layer;
    // Holds the layer through the menu and to the end of the method, as it is used again for
    // finding the row and for the caption.
    const LayerRef held(layer);
    TrackSwitchMenu(kCompositionMenu);
    m_pCompositionTarget = nullptr;
    // The window may be gone by the time the menu closes, and then none of its controls may be
    // touched.
    if (!GetSafeHwnd())
        return;
    // A drawn menu lets the rows be rebuilt while it is shown: the layer's row is found again.
    row = ::FindLayerRow(*m_TrackControl.GetRecords(), layer);
    text = row ? dynamic_cast<wk::ReportItemText*>(row->GetCell(kColumnComposition)) : nullptr;
    // Also when the menu did not load: the caption follows the layer.
    if (text) {
        const std::string caption = GetCompositionCaption(layer);
        text->SetValue(caption);
        text->SetCaption(caption);
    }
    RedrawLayerList();
    if (m_TrackControl.GetSafeHwnd())
        m_TrackControl.UpdateWindow();
    m_pScene->UpdateRibbonGroups();
    m_pScene->RepaintCanvas();
}

std::vector<CBaseObject*> CTimeLineManager::WaveformTargets() {
    std::vector<CBaseObject*> selected;
    CollectBlockObjects(selected);
    return CollectWaveformTargets(selected, GetContainer());
}

// False means the id is not a waveform command; true means it was taken, even when there is no
// menu target or no object to act on.
bool CTimeLineManager::OnWaveformCommand(UINT id) {
    if (id < kWaveShow || id > kWaveHeightMode)
        return false;
    if (!m_pWaveformMenuTarget)
        return true;
    const std::vector<CBaseObject*> targets = WaveformTargets();
    if (targets.empty())
        return true;
    // The converter is handed over only when the waveform thread is switched off in the settings
    // and a converter is set, and then only for kWaveShow.
    const bool foreground = settings::GetAppParams().UseWaveformThread == 0 && m_WaveConverter;
    // Captures nothing, so that unary plus can turn it into a plain function pointer; the manager
    // travels as the void pointer argument instead.
    auto make = [](CBaseObject* o, void* self) {
        return static_cast<CTimeLineManager*>(self)->m_WaveConverter(o);
    };
    ApplyWaveformCommand(id, targets, foreground && id == kWaveShow ? +make : nullptr, this);
    if (id == kWaveShow || id == kWaveHide)
        if (CMyReportRecord* row =
                ::FindLayerRow(*m_TrackControl.GetRecords(), m_pWaveformMenuTarget))
            if (wk::ReportItem* cell = row->GetCell(kColumnWaveform))
                cell->SetIconIndex(id == kWaveShow ? kIconWaveformOn : kIconWaveformOff);
    const bool zoom = id >= kWaveZoom1 && id <= kWaveZoom4;
    // The ids count up from kWaveZoom1, so the third zoom command gives WaveformZoomHeight(3).
    if (zoom)
        for (CBaseObject* t : targets)
            t->GetWaveform().Height = WaveformZoomHeight(int(id - kWaveZoom1) + 1);
    if (zoom || id == kWaveShow) {
        CObjectsContainer* c = GetContainer();
        const int dpi = std::max(1, wk::Dpi().y);
        bool grown = false;
        for (CBaseObject* t : targets) {
            CLayerObject* layer =
                c && !t->IsClassId(kClassLayer) ? c->GetLayerOfObject(t) : nullptr;
            if (!layer || !t->GetWaveform().Show)
                continue;
            const int needed = WaveformRowHeight(t);
            // Rows grow and never shrink here: with 60 needed, a layer of 80 stays as it is and
            // one of 40 becomes 60.
            if (layer->GetLayerHeight() >= needed)
                continue;
            layer->SetLayerHeight(needed);
            // The layer keeps its height in units of 96 dpi while the row takes pixels: 60 at 144
            // dpi makes a row of 90.
            if (CMyReportRecord* row = ::FindLayerRow(*m_TrackControl.GetRecords(), layer))
                row->SetRowHeight(needed * dpi / 96);
            grown = true;
        }
        // The layout is adjusted once after the loop, and only if some layer grew.
        if (grown && m_TrackControl.GetSafeHwnd())
            m_TrackControl.AdjustLayout();
        if (m_TrackControl.GetSafeHwnd())
            m_TrackControl.RedrawControl();
    }
    RedrawLayerList();
    if (m_TrackControl.GetSafeHwnd())
        m_TrackControl.UpdateWindow();
    return true;
}

bool CTimeLineManager::OnUpdateWaveformCommand(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    // The fixed height slider is tested by its own id, as it is not taken for granted that it lies
    // within the command range.
    if ((id < kWaveShow || id > kWaveHeightMode) && id != kWaveFixedHeight)
        return false;
    if (!CanEditFromTimeline() || !Model().scene || !m_pWaveformMenuTarget) {
        ui->Enable(FALSE);
        return true;
    }
    const std::vector<CBaseObject*> targets = WaveformTargets();
    const WaveformMenuState s = GetWaveformMenuState(id, targets);
    ui->Enable(s.enabled);
    if (id == kWaveFixedHeight) {
        if (ui->m_pControl) {
            // A negative sliderPos means there is no value to show: the slider rests at 0 and the
            // plain item reads "-", while 40 reads "Fixed height: 40%".
            ui->m_pControl->SetPos(std::max(0, s.sliderPos));
            ui::SetPercentCaption(ui->m_pControl, s.sliderPos);
        } else {
            // A plain menu item stands for the slider: its caption carries the value.
            ui->SetText(s.sliderPos < 0 ? std::string("Fixed height: -")
                                        : "Fixed height: " + std::to_string(s.sliderPos) + "%");
        }
    } else if (id < kWaveZoom1 || id > kWaveZoom4) {
        // The four zoom items are only enabled or disabled; they never get a check mark from here.
        ui->SetCheck(s.checked ? 1 : 0);
    }
    return true;
}

bool CTimeLineManager::OnCompositionMode(UINT id) {
    BlendingSettings probe;
    // Tried on scratch settings first, only to learn whether the id is a composition command. A
    // foreign id is thus refused even when no menu target is set.
    if (!ApplyCompositionCommand(id, probe))
        return false;
    CBaseObject* target = m_pCompositionTarget;
    if (!target)
        return true;
    // Works on a copy; the target changes only through SetTargetBlending, which gets the finished
    // settings and the name of the step.
    BlendingSettings b = target->GetOwnBlending();
    ApplyCompositionCommand(id, b);
    SetTargetBlending(b, "Composition changed");
    return true;
}

bool CTimeLineManager::OnUpdateComposition(wk::CmdUI* ui) {
    if (OnUpdateOpacitySlider(ui))
        return true;
    // Default settings serve to recognise the id: an item enabled for them belongs here. Those in
    // the alpha channel range can be disabled by default, so they are accepted by id instead.
    const CompositionItemState probe = GetCompositionItemState(ui->m_nID, BlendingSettings{});
    if (!probe.enabled &&
        !(ui->m_nID >= ui::ID_USE_ALPHA_CHANNEL && ui->m_nID <= ui::ID_ALFA_CHANNEL))
        return false;
    if (!CanEditFromTimeline() || !m_pCompositionTarget) {
        ui->Enable(FALSE);
        return true;
    }
    const CompositionItemState s =
        GetCompositionItemState(ui->m_nID, m_pCompositionTarget->GetOwnBlending());
    ui->Enable(s.enabled);
    ui->SetCheck(s.checked ? 1 : 0);
    return true;
}

BOOL CTimeLineManager::OnCmdMsg(UINT id, int code, wk::MsgCall* call) {
    // Comes before the other handlers so that the open marker menu's small ids are not answered as
    // somebody else's commands.
    if (m_bMarkerMenuOpen && code == wk::CN_UPDATE_COMMAND_UI && call && call->cmdUI &&
        id >= kMarkerMenuEdit && id <= kMarkerMenuHideOutOfDuration) {
        call->cmdUI->Enable(TRUE);
        if (id == kMarkerMenuHideOutOfDuration)
            call->cmdUI->SetCheck(settings::GetAppParams().HideMarkersOutOfDuration ? 1 : 0);
        return TRUE;
    }
    // The handlers are asked in this order and the first to return true ends the search, so each
    // must return false for ids that are not its own. Codes other than the update request go
    // straight to the dialog.
    if (code == wk::CN_UPDATE_COMMAND_UI && call && call->cmdUI &&
        (OnUpdateRoutedCommand(call->cmdUI) || UpdateKeyEditorCommand(call->cmdUI) ||
         OnUpdateTransitionCommand(call->cmdUI) || OnUpdateWaveformCommand(call->cmdUI) ||
         OnUpdateComposition(call->cmdUI) || OnUpdateKeyEditorCommand(call->cmdUI)))
        return TRUE;
    return wk::Dialog::OnCmdMsg(id, code, call);
}

} // namespace qc::timeline
