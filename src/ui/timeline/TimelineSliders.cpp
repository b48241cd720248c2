// The timeline's sliders and the horizontal scroll bar: the composition menu's opacity slider,
// the playback bar's volume slider and the waveform menu's "Fixed height" slider; the switch menus
// drawn as drop-downs while they hold sliders; the scroll bar under the tracks; and the one
// selected movement map converted to a curve.

#include <algorithm>

#include "effects/movement/MoveMapEffect.h"
#include "model/objectbase/LayerObject.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/PopupBar.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/scene/SceneToolbars.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/WaveformMenu.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::timeline {

namespace {

constexpr UINT kOpacitySlider = ui::ID_OPACITY_SLIDER;
constexpr UINT kOpacityLabel = ui::ID_OPACITY;
constexpr UINT kVolumeSlider = 7028;
constexpr UINT kConvertMapToCurve = ui::ID_CONVERT_TO_CURVE;
constexpr UINT kPointValueEdit = 7230;

// Objects whose opacity the composition menu may change: drawable ones.
bool HasOwnOpacity(const CBaseObject* object) {
    return object && object->HasKindFlag(kObjDrawable);
}

// A slider of a drawn menu shows its value in the label in front of it; one without a label
// gets one carrying its caption.
void GiveSlidersLabels(wk::CommandBar& bar) {
    for (int i = 0; i < bar.GetControlCount(); ++i) {
        wk::BarControl* c = bar.GetControl(i);
        if (c->GetType() != wk::ControlSlider)
            continue;
        wk::BarControl* before = i > 0 ? bar.GetControl(i - 1) : nullptr;
        if (before && before->GetType() == wk::ControlLabel)
            continue;
        wk::BarControl* label = bar.Add(wk::ControlLabel, 0, c->GetCaption(), i);
        if (!label)
            continue;
        label->SetBeginGroup(c->GetBeginGroup());
        c->SetBeginGroup(false);
        ++i;
    }
}

} // namespace

bool CTimeLineManager::TrackDrawnSwitchMenu(const wk::Menu& popup, UINT* chosen) {
    if (chosen)
        *chosen = 0;
    wk::App* app = wk::App::Get();
    if (!m_pCommandBars || !GetSafeHwnd() || !app || !app->GetBackend())
        return false;
    // A queued answer picks an item of the plain menu.
    if (wk::ModalAnswers::Get().HasMenu())
        return false;
    // The bars' create hook makes the sliders and the label of the menu.
    auto holder = std::make_unique<wk::CommandBar>(m_pCommandBars, 0, "");
    wk::BarControl* owner = holder->Add(wk::ControlButton, 0, "");
    if (!owner)
        return false;
    wk::CommandBar* bar = owner->CreatePopupBar();
    bar->LoadMenu(popup);
    GiveSlidersLabels(*bar);
    if (!wk::PopupBar::NeedsDrawnPopup(*bar))
        return false;
    POINT at{};
    wk::GetCursorPos(&at);
    m_SwitchMenuHolder = std::move(holder);
    m_bSwitchMenuOpen = true;
    m_nSwitchMenuChosen = 0;
    wk::PopupBar* shown = wk::PopupBar::Open(*owner, at, m_hWnd);
    if (!shown) {
        m_bSwitchMenuOpen = false;
        return false;
    }
    // As a tracked menu: the call returns once the drop-down closed; its items' commands and the
    // sliders' moves reach this window while it is open (OnSliderNotify).
    const wk::HWND self = m_hWnd;
    app->GetBackend()->RunLoopUntil(
        [shown, self] { return wk::PopupBar::GetOpen() != shown || !wk::IsWindow(self); });
    if (wk::PopupBar::GetOpen() == shown)
        wk::PopupBar::CloseAll();
    m_bSwitchMenuOpen = false;
    if (chosen)
        *chosen = m_nSwitchMenuChosen;
    return true;
}

wk::BarControl* CTimeLineManager::FindSwitchMenuControl(UINT id) const {
    if (!m_SwitchMenuHolder || !m_bSwitchMenuOpen)
        return nullptr;
    return m_SwitchMenuHolder->FindControl(id);
}

void CTimeLineManager::ShowSwitchMenuSlider(UINT id, int pos) {
    if (wk::BarControl* slider = FindSwitchMenuControl(id)) {
        slider->SetPos(pos);
        ui::SetPercentCaption(slider, pos);
        if (wk::PopupBar* open = wk::PopupBar::GetOpen())
            open->Invalidate(FALSE);
    }
}

bool CTimeLineManager::OnUpdateOpacitySlider(wk::CmdUI* ui) {
    if (ui->m_nID != kOpacitySlider)
        return false;
    CBaseObject* target = m_pCompositionTarget;
    bool enabled = false;
    if (CanEditFromTimeline() && target) {
        auto* layer = dynamic_cast<CLayerObject*>(target);
        enabled = layer ? !layer->HasMovementEffects() : HasOwnOpacity(target);
    }
    const int value = enabled ? target->GetOwnBlending().Opacity / 10 : 100;
    ui->Enable(enabled);
    if (wk::BarControl* slider = ui->m_pControl) {
        slider->SetPos(value);
        // Its label shows the value; a disabled slider none.
        if (enabled)
            ui::SetPercentCaption(slider, value);
        else
            ui::SetControlCaption(slider, slider->GetCaption());
    }
    return true;
}

void CTimeLineManager::OnOpacitySlider(int pos) {
    CBaseObject* target = m_pCompositionTarget;
    if (!target || !CanEditFromTimeline())
        return;
    auto* layer = dynamic_cast<CLayerObject*>(target);
    if (layer ? layer->HasMovementEffects() : !HasOwnOpacity(target))
        return;
    pos = std::clamp(pos, 0, 100);
    BlendingSettings b = target->GetOwnBlending();
    b.Opacity = pos * 10;
    ShowSwitchMenuSlider(kOpacitySlider, pos);
    SetTargetBlending(b, "Undo change opacity");
}

void CTimeLineManager::SetTargetBlending(const BlendingSettings& blending,
                                         const char* layerCaption) {
    CBaseObject* target = m_pCompositionTarget;
    auto* layer = dynamic_cast<CLayerObject*>(target);
    // One step per opening of the menu: named for a layer, unnamed for an object.
    if (!m_bCompositionUndo) {
        m_bCompositionUndo = true;
        PushUndo(layer ? CUndoInfo(layerCaption, UNDO_CHANGE_OBJECT, layer)
                       : CUndoInfo("", UNDO_CHANGE_OBJECT));
    }
    target->SetOwnBlending(blending);
    if (layer) {
        for (CBaseObject* o : layer->ResolveObjects())
            o->InvalidateFromHere();
    } else {
        target->InvalidateFromHere();
        m_pMain->RefreshPropertyValues();
    }
    m_pScene->RepaintCanvas();
    m_pMain->UpdateCommandBars();
}

void CTimeLineManager::OnVolumeSlider(int value) {
    if (m_pScene->IsBuilding())
        return;
    auto& p = settings::GetAppParams();
    p.SceneVolume = std::clamp(value, 0, 100);
    const bool wasMuted = p.SceneMutePlay != 0;
    p.SceneMutePlay = false;
    m_pScene->ApplyPlayerAudio(p.SceneVolume, false);
    if (wasMuted)
        UpdateMuteButton();
}

void CTimeLineManager::OnWaveformHeightSlider(int pos) {
    if (!m_pWaveformMenuTarget)
        return;
    pos = std::clamp(pos, 0, 100);
    for (CBaseObject* t : WaveformTargets())
        t->GetWaveform().Height = pos * 10;
    ShowSwitchMenuSlider(kWaveFixedHeight, pos);
    if (m_TrackControl.GetSafeHwnd()) {
        m_TrackControl.RedrawControl();
        m_TrackControl.UpdateWindow();
    }
    RedrawLayerList();
}

void CTimeLineManager::OnHScroll(UINT code, UINT position, wk::Wnd* bar) {
    if (!m_bTimelineMode) {
        if (IKeyEditorPage* page = GetKeyEditorPage())
            page->OnHostScroll(int(code), int(position));
        return;
    }
    if (!bar || bar->m_hWnd != m_ScrollBar.m_hWnd || !m_TrackControl.GetSafeHwnd())
        return;
    const int S = int(m_TrackControl.GetViewPortMin()), E = int(m_TrackControl.GetViewPortMax());
    const int W = E - S;
    wk::SCROLLINFO si{};
    si.fMask = wk::SIF_ALL;
    int limit = m_TrackControl.GetTimeLineMax() - W;
    // The thumb's place: the bar's track position where the toolkit keeps one apart from the
    // position, else the message's (our scroll bars leave the position to this window).
    int track = int(position);
    if (m_ScrollBar.GetScrollInfo(&si, wk::SIF_ALL)) {
        limit = si.nMax - std::max(int(si.nPage) - 1, 0);
        if (si.nTrackPos != si.nPos)
            track = si.nTrackPos;
    }
    int start = S;
    switch (code) {
    case wk::SB_LINELEFT:
        start = std::max(0, S - 1);
        break;
    case wk::SB_LINERIGHT:
        start = std::min(S + 1, limit);
        break;
    case wk::SB_PAGELEFT:
        start = std::max(0, S - W);
        break;
    case wk::SB_PAGERIGHT:
        start = std::min(E, limit);
        break;
    case wk::SB_THUMBPOSITION:
    case wk::SB_THUMBTRACK:
        start = track;
        break;
    case wk::SB_TOP: // the left end
        start = 0;
        break;
    case wk::SB_BOTTOM: // the right end
        start = limit;
        break;
    default:
        break;
    }
    SetViewPort(start, start + W, true, true);
}

void CTimeLineManager::OnEditMovementMap() {
    auto* selected = m_TrackControl.GetSelectedBlocks();
    if (!selected || selected->GetCount() != 1)
        return;
    auto* block = dynamic_cast<CMyTrackBlock*>(selected->GetAt(0));
    CBaseObject* object = block ? block->LinkedObject.Get() : nullptr;
    if (!object || !object->IsClassId(kClassMoveMapEffect))
        return;
    if (auto* map = dynamic_cast<effects::CMoveMapEffect*>(object))
        map->ShowConversionDialog();
}

bool CTimeLineManager::OnSliderCommand(UINT id) {
    if (id == kConvertMapToCurve && m_bTimelineMode) {
        OnEditMovementMap();
        return true;
    }
    return false;
}

LRESULT CTimeLineManager::OnSliderNotify(wk::NMHDR* hdr) {
    if (!hdr)
        return LRESULT(-12345);
    const UINT id = UINT(hdr->idFrom);
    if (hdr->code == wk::CBN_EXECUTE && m_bSwitchMenuOpen) {
        // A control of the drawn switch menu: the sliders report their position, the items
        // run now, while the menu's target is still held.
        auto* nm = reinterpret_cast<wk::NMBARCONTROL*>(hdr);
        if (!nm->control || nm->control != FindSwitchMenuControl(id))
            return LRESULT(-12345);
        if (id == kOpacitySlider)
            OnOpacitySlider(nm->control->GetPos());
        else if (id == kWaveFixedHeight)
            OnWaveformHeightSlider(nm->control->GetPos());
        else if (nm->control->GetType() != wk::ControlLabel) {
            m_nSwitchMenuChosen = id;
            SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
        }
        return 1;
    }
    if (id == kVolumeSlider &&
        (hdr->code == ui::kSliderScrollNotify || hdr->code == wk::CBN_EXECUTE)) {
        wk::BarControl* slider =
            m_pCommandBars ? m_pCommandBars->FindControl(kVolumeSlider) : nullptr;
        if (slider)
            OnVolumeSlider(slider->GetPos());
        return 1;
    }
    if (id == kPointValueEdit && (hdr->code == wk::CBN_SPINUP || hdr->code == wk::CBN_SPINDOWN)) {
        if (IKeyEditorPage* page = GetKeyEditorPage())
            page->SpinPointValue(hdr->code == wk::CBN_SPINUP ? 1 : -1);
        return 1;
    }
    return LRESULT(-12345);
}

} // namespace qc::timeline
