// The timeline manager's tool bars: the four timeline bars or the keys bar of the key editor,
// their icons, shortcuts, sliders and templates pop-up, the customisation sheet, and the routing
// of the keys bar's commands to the key-editor page.

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "base/langstrings/LanguageManager.h"
#include "base/tables/IconTables.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Menu.h"
#include "settings/params/AppParams.h"
#include "ui/commandbars/BarLayout.h"
#include "ui/commandbars/CommandBarUtils.h"
#include "ui/commands/CommandIds.h"
#include "ui/icons/IconLoader.h"
#include "ui/scene/SceneToolbars.h"
#include "ui/shortcuts/KeyboardShortcuts.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/KeyEditorRules.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/TimelineFinders.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::timeline {
namespace {

constexpr int kSliderStyle = 7;

// The pictures of the timeline bars; variant 1 is the other state of a two-state button.
constexpr ui::CommandIconRow kTimelineIcons[] = {
    {"ZOOMBLOCK", ui::ID_TIMELINE_SCALE_BY_WORK_AREA, 0, 1},
    {"SHOWPROXY", ui::ID_TIMELINE_SHOW_PROXY, 0, 1},
    {"HIDEPROXY", ui::ID_TIMELINE_SHOW_PROXY, 1, 1},
    {"PLAYSCENE", ui::ID_TIMELINE_PLAY, 0, 1},
    {"PAUSESCENE", ui::ID_TIMELINE_PLAY, 1, 1},
    {"PLAYSCENE", ui::ID_KEYS_PLAY, 0, 1},
    {"PAUSESCENE", ui::ID_KEYS_PLAY, 1, 1},
    {"LOCKAREA", ui::ID_TIMELINE_LOCK_AREA, 0, 1},
    {"LOOPSTARTPLAY", ui::ID_TIMELINE_RETURN_CURSOR, 0, 1},
    {"LOOPPLAY", ui::ID_TIMELINE_LOOP, 0, 1},
    {"MUTEVOLUME", ui::ID_TIMELINE_MUTE, 0, 1},
    {"UNMUTEVOLUME", ui::ID_TIMELINE_MUTE, 1, 1},
    {"MOVETOBEGIN", ui::ID_TIMELINE_PREVIOUS_KEYFRAME, 0, 1},
    {"MOVETOPREVIOUSSECOND", ui::ID_TIMELINE_PREVIOUS_SECOND, 0, 1},
    {"MOVETOPREVIOUSFRAME", ui::ID_TIMELINE_PREVIOUS_FRAME, 0, 1},
    {"MOVETONEXTFRAME", ui::ID_TIMELINE_NEXT_FRAME, 0, 1},
    {"MOVETONEXTSECOND", ui::ID_TIMELINE_NEXT_SECOND, 0, 1},
    {"MOVETOEND", ui::ID_TIMELINE_NEXT_KEYFRAME, 0, 1},
    {"MOVETOPOSITION", ui::ID_TIMELINE_CREATE_MARKER, 0, 1},
    {"SCALEINCREASE", ui::ID_TIMELINE_SCALE_INCREASE, 0, 1},
    {"SCALEDECREASE", ui::ID_TIMELINE_SCALE_DECREASE, 0, 1},
    {"SCALE100PERCENT", ui::ID_TIMELINE_SCALE_100, 0, 1},
    {"SETWORKAREA", ui::ID_TIMELINE_SET_WORK_AREA, 0, 1},
    {"MOVEWORKAREA", ui::ID_TIMELINE_START_WORK_AREA, 0, 1},
    {"MOVEWORKAREA2", ui::ID_TIMELINE_END_WORK_AREA, 0, 1},
    {"STARTTRIM", ui::ID_TIMELINE_MOVE_WORK_AREA, 0, 1},
    {"ENDTRIM", ui::ID_TIMELINE_ALIGN_WORK_AREA, 0, 1},
    {"MOVEBLOCKS", ui::ID_TIMELINE_MOVE_BLOCKS, 0, 1},
    {"MOVEBLOCKS2", ui::ID_TIMELINE_ALIGN_BLOCKS, 0, 1},
    {"SETORDER", ui::ID_TIMELINE_SET_BLOCKS_ORDER, 0, 1},
    {"SETORDER1", ui::ID_TIMELINE_SET_ORDER_WITH_OFFSET, 0, 1},
    {"SHOWTIMEFRAME", ui::ID_TIMELINE_SHOW_TIME_FRAME, 0, 1},
    {"PREVIEW", ui::ID_TIMELINE_PREVIEW_QUALITY, 0, 1},
    {"IDR_SVG_CUTTING", ui::ID_CUTTING, 0, 1},
    {"IDR_SVG_SPLITTING", ui::ID_SPLITTING, 0, 1},
    {"TRACKING_PAUSE", ui::ID_TRACKING_STARTMOVEANALIZING, 1, 1},
    {"TRACKING_PAUSE", ui::ID_TRACKING_FORWARDTRACK, 1, 1},
    {"TRACKING_PAUSE", ui::ID_TRACKING_BACKWARDTRACK, 1, 1},
    {nullptr, 0, 0, 0},
};

// The timeline bars in the order the customisation sheet lists them.
constexpr std::pair<UINT, const char*> kTimelineBars[] = {
    {ui::ID_VIEW_TIMELINE_ZOOM_TOOLS, "TimelineToolbar.ScaleBar"},
    {ui::ID_VIEW_TIMELINE_PLAY_TOOLS, "TimelineToolbar.PlayBar"},
    {ui::ID_VIEW_TIMELINE_CURSOR_TOOLS, "TimelineToolbar.CursorBar"},
    {ui::ID_VIEW_TIMELINE_BLOCKS_TOOLS, "TimelineToolbar.BlocksBar"},
};
constexpr UINT kKeysBar = 7100;

void MakeSlider(wk::CommandBars* bars, UINT barId, UINT id, int high) {
    wk::CommandBar* bar = bars->FindBar(barId);
    wk::BarControl* c = bar ? bar->FindControl(id) : nullptr;
    if (!c)
        return;
    c->SetStyle(kSliderStyle);
    c->SetPos(0);
    c->SetRange(0, high);
    bar->DelayLayout();
}

bool InRange(UINT id, std::initializer_list<std::pair<UINT, UINT>> ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [id](const auto& r) { return id >= r.first && id <= r.second; });
}

// The commands of the keys bar and the curve that the key-editor page runs.
bool IsPageCommand(UINT id) {
    return id == 7209 || id == 7210 || id == 7212 || id == 7213 || id == 7234 ||
           id == ui::ID_SET_CURSOR_TO_POINT_POSITION || id == ui::ID_CURVE_TEMPLATES ||
           id == ui::ID_KEY_TEMPLATES || InRange(id, {{7220, 7232}, {7240, 7249}});
}

void UseMenuResources(wk::CommandBars* bars) {
    bars->SetMenuLoader([](UINT id) -> std::unique_ptr<wk::Menu> {
        auto menu = ui::LoadMenuResource(id);
        return menu ? std::make_unique<wk::Menu>(std::move(*menu)) : nullptr;
    });
}

} // namespace

void CTimeLineManager::CreateTimelineBars() {
    if (!m_pCommandBars)
        return;
    UseMenuResources(m_pCommandBars);
    m_pCommandBars->SetCreateControlHook(
        [this](wk::CreateControlRequest& request) { OnCreateControl(request); });
    const bool loaded = ui::LoadBarLayout(m_pCommandBars, "IDR_XCB_TIMELINE_EN");
    ui::LocalizeBars(m_pCommandBars);
    MakeSlider(m_pCommandBars, ui::ID_VIEW_TIMELINE_ZOOM_TOOLS, ui::ID_TIMELINE_ZOOM_SLIDER, 1000);
    MakeSlider(m_pCommandBars, ui::ID_VIEW_TIMELINE_PLAY_TOOLS, ui::ID_TIMELINE_VOLUME_SLIDER, 100);
    if (loaded)
        m_nTimelineBarsKind = 0;

    ui::LoadSvgCommandIcons(nullptr, kTimelineIcons, 0, 0);
    ui::LoadSvgIconsSized(nullptr, kTimelineIcons, ui::ID_TIMELINE_PLAY,
                          m_pScene->IsPlaying() ? 1 : 0);
    const auto& p = settings::GetAppParams();
    ui::LoadSvgIconsSized(nullptr, kTimelineIcons, ui::ID_TIMELINE_MUTE, p.SceneMutePlay ? 1 : 0);

    ui::LoadKeyboardShortcuts(&m_pCommandBars->GetShortcutManager(), 223, "Timeline");
    m_pCommandBars->GetCommandBarsOptions().animation = p.EnableCommandbarAnimation != 0;
    m_pCommandBars->RecalcFrameLayout();
}

void CTimeLineManager::UpdateMuteButton() {
    ui::LoadSvgIconsSized(nullptr, kTimelineIcons, ui::ID_TIMELINE_MUTE,
                          settings::GetAppParams().SceneMutePlay ? 1 : 0);
    if (m_pCommandBars)
        m_pCommandBars->RecalcFrameLayout();
    for (auto& strip : m_BarStrips)
        if (strip->GetSafeHwnd())
            strip->Invalidate(FALSE);
}

bool UpdateBarControlStates(wk::CommandBar* bar, wk::CmdTarget* target) {
    bool changed = false;
    for (int k = 0; bar && k < bar->GetControlCount(); ++k) {
        wk::BarControl* control = bar->GetControl(k);
        if (!control || control->GetID() == 0)
            continue;
        wk::CmdUIState state;
        state.m_nID = control->GetID();
        state.m_pControl = control;
        state.DoUpdate(target, FALSE);
        if (control->GetEnabled() != state.enabled) {
            control->SetEnabled(state.enabled);
            changed = true;
        }
        if (state.checkSet && control->GetChecked() != (state.checked != 0)) {
            control->SetChecked(state.checked != 0);
            changed = true;
        }
    }
    return changed;
}

bool CTimeLineManager::UpdateBarControls() {
    if (!m_pCommandBars || !GetSafeHwnd())
        return false;
    // Each control asks the window for its state; the strips draw again only when one changed.
    bool changed = false;
    for (int i = 0; i < m_pCommandBars->GetCount(); ++i)
        changed |= UpdateBarControlStates(m_pCommandBars->GetAt(i), this);
    if (changed)
        for (auto& strip : m_BarStrips)
            if (strip->GetSafeHwnd())
                strip->Invalidate(FALSE);
    return changed;
}

namespace {
// The idle pass of the program polls the timeline bars' states.
class BarStatePoller : public wk::CmdUIProvider {
public:
    explicit BarStatePoller(CTimeLineManager& m) : m_Manager(m) {
        if (wk::App* app = wk::App::Get())
            app->AddCmdUIProvider(this);
    }
    ~BarStatePoller() override {
        if (wk::App* app = wk::App::Get())
            app->RemoveCmdUIProvider(this);
    }
    void UpdateCommandUI() override { m_Manager.UpdateBarControls(); }

private:
    CTimeLineManager& m_Manager;
};
} // namespace

void CTimeLineManager::StartBarPolling(bool on) {
    if (!on)
        m_BarPoller.reset();
    else if (!m_BarPoller)
        m_BarPoller = std::make_unique<BarStatePoller>(*this);
}

bool LoadKeyEditorBars(wk::CommandBars* bars, bool curvePresets) {
    if (!bars)
        return false;
    UseMenuResources(bars);
    const bool loaded = ui::LoadBarLayout(bars, "IDR_XCB_TOOLBAR4_EN");
    ui::LocalizeBars(bars);

    std::vector<wk::CommandBar*> touched;
    if (wk::BarControl* templates = bars->FindControl(7232)) {
        wk::Menu menu;
        menu.AppendMenu(wk::MF_STRING, ui::ID_KEY_TEMPLATES, "Templates");
        if (curvePresets)
            menu.AppendMenu(wk::MF_STRING, ui::ID_CURVE_TEMPLATES, "Templates");
        wk::CommandBar* popup = templates->CreatePopupBar();
        popup->RemoveAll();
        popup->LoadMenu(menu);
        touched.push_back(templates->GetParent());
    }
    if (wk::BarControl* value = bars->FindControl(7230)) {
        // Its spin buttons step the point's value on the key-editor page.
        value->ShowSpinButtons(true);
        if (std::find(touched.begin(), touched.end(), value->GetParent()) == touched.end())
            touched.push_back(value->GetParent());
    }
    for (wk::CommandBar* bar : touched)
        bar->DelayLayout();

    ui::LoadSvgIcons(nullptr, tables::KeyFrameEditorIcons, 0);
    ui::LoadKeyboardShortcuts(&bars->GetShortcutManager(), 274, "Curve");
    bars->GetCommandBarsOptions().animation =
        settings::GetAppParams().EnableCommandbarAnimation != 0;
    bars->RecalcFrameLayout();
    return loaded;
}

void CTimeLineManager::CreateKeyEditorBars() {
    if (!m_pCommandBars)
        return;
    m_pCommandBars->SetCreateControlHook(
        [this](wk::CreateControlRequest& request) { OnCreateControl(request); });
    if (LoadKeyEditorBars(m_pCommandBars, m_CurvePresets && m_CurvePresets()))
        m_nTimelineBarsKind = 1;
}

std::optional<CTimeLineManager::CustomizeSheet> CTimeLineManager::BuildCustomizeSheet() {
    if (!m_pCommandBars)
        return std::nullopt;
    CustomizeSheet sheet;
    sheet.commands = std::make_unique<wk::CustomizeCommandsPage>();
    auto& lang = base::CLanguageManager::Instance();
    if (m_nTimelineBarsKind == 1) {
        sheet.captionKey = "KeyEditorCustomize";
        ui::AddToolbarToCustomizeCategory(m_pCommandBars, sheet.commands.get(),
                                          lang.GetStringByKey("KeysToolbar.KeysBar"), kKeysBar);
    } else {
        sheet.captionKey = "TimelineCustomize";
        for (const auto& [bar, key] : kTimelineBars)
            ui::AddToolbarToCustomizeCategory(m_pCommandBars, sheet.commands.get(),
                                              lang.GetStringByKey(key), bar);
    }
    return sheet;
}

void CTimeLineManager::OnCustomize() {
    auto sheet = BuildCustomizeSheet();
    if (!sheet)
        return;
    if (m_CustomizePresenter)
        m_CustomizePresenter(*sheet);
    else
        QC_LOG_INFO("Timeline customisation: %d categories", sheet->commands->GetCategoryCount());
}

namespace {
CTimeLineManager::KeyEditorControlFactory& ControlFactory() {
    static CTimeLineManager::KeyEditorControlFactory factory;
    return factory;
}
} // namespace

void CTimeLineManager::SetKeyEditorControlFactory(KeyEditorControlFactory factory) {
    ControlFactory() = std::move(factory);
}

void CTimeLineManager::OnCreateControl(wk::CreateControlRequest& request) {
    if (!m_bTimelineMode) {
        // The key editor's template galleries.
        if (ControlFactory() && m_pCommandBars)
            ControlFactory()(request, *m_pCommandBars);
        return;
    }
    switch (request.id) {
    case ui::ID_OPACITY_LABEL:
        request.type = wk::ControlLabel;
        break;
    case ui::ID_OPACITY_SLIDER:
    case ui::ID_FIXED_HEIGHT: {
        auto slider = std::make_unique<wk::BarControl>(request.bar, wk::ControlSlider, request.id,
                                                       request.caption);
        slider->SetStyle(kSliderStyle);
        slider->SetRange(0, 100);
        request.control = std::move(slider);
        break;
    }
    default:
        break;
    }
}

bool CTimeLineManager::RouteKeyEditorCommand(UINT id) {
    if (id == ui::ID_CUSTOMIZE_TOOLBARS) {
        OnCustomize();
        return true;
    }
    const bool zoom = !m_bTimelineMode &&
                      (id == ui::ID_TIMELINE_SCALE_INCREASE ||
                       id == ui::ID_TIMELINE_SCALE_DECREASE || id == ui::ID_TIMELINE_SCALE_100);
    if (!IsPageCommand(id) && !zoom)
        return false;
    if (IKeyEditorPage* page = GetKeyEditorPage())
        page->RunPageCommand(id);
    return true;
}

bool CTimeLineManager::OnZoomOrWorkAreaCommand(UINT id) {
    if (!m_bTimelineMode || !m_TrackControl.GetSafeHwnd())
        return false;
    CMyTrackControl& t = m_TrackControl;
    const int cursor = t.GetTimeLinePosition();
    switch (id) {
    case ui::ID_TIMELINE_SCALE_INCREASE:
    case ui::ID_TIMELINE_SCALE_DECREASE: {
        const RECT col = t.GetTrackArea();
        const bool inView =
            IsTimeCursorInView(t.PositionToTrack(cursor), col.left, col.right, wk::Dpi().x);
        const ui::TViewRange r = ui::ComputeZoomRange(
            t.GetTimeLineMin(), t.GetTimeLineMax(), t.GetViewPortMin(), t.GetViewPortMax(), cursor,
            id == ui::ID_TIMELINE_SCALE_INCREASE, inView);
        SetViewPort(r.start, r.end, true, true);
        return true;
    }
    case ui::ID_TIMELINE_SCALE_100:
        SetViewPort(t.GetTimeLineMin(), t.GetTimeLineMax(), true, true);
        return true;
    case ui::ID_TIMELINE_SCALE_BY_WORK_AREA:
        // An empty work area cannot be shown.
        if (t.GetWorkAreaMin() == t.GetWorkAreaMax())
            m_pMain->MessageBoxId(24049, 0x201);
        else
            SetViewPort(t.GetWorkAreaMin(), t.GetWorkAreaMax(), true, true);
        return true;
    case ui::ID_TIMELINE_INCREASE_LAYER_HEIGHT:
    case ui::ID_TIMELINE_DECREASE_LAYER_HEIGHT:
    case ui::ID_TIMELINE_MIN_LAYER_HEIGHT: {
        const int step = id == ui::ID_TIMELINE_INCREASE_LAYER_HEIGHT   ? 20
                         : id == ui::ID_TIMELINE_DECREASE_LAYER_HEIGHT ? -20
                                                                       : -256;
        const int dpi = std::max(1, wk::Dpi().y);
        bool changed = false;
        for (int i = 0; i < t.GetRecords()->GetCount(); ++i) {
            auto* record = dynamic_cast<CMyReportRecord*>(t.GetRecords()->GetAt(i));
            CLayerObject* layer = record ? record->GetLayer() : nullptr;
            if (!layer)
                continue;
            const int old = layer->GetLayerHeight() == 0 ? 20 : layer->GetLayerHeight();
            const int height = std::clamp(old + step, 20, 256);
            changed |= height != layer->GetLayerHeight();
            layer->SetLayerHeight(height);
            record->SetRowHeight(height * dpi / 96);
        }
        if (changed)
            t.AdjustLayout();
        t.RedrawControl();
        return true;
    }
    case ui::ID_TIMELINE_END_WORK_AREA:
    case ui::ID_TIMELINE_ALIGN_WORK_AREA: {
        const int a = t.GetWorkAreaMin(), b = t.GetWorkAreaMax();
        if (id == ui::ID_TIMELINE_END_WORK_AREA)
            t.SetWorkArea(std::min(a, cursor), cursor);
        else
            t.SetWorkArea(std::max(0, cursor - (b - a)), cursor);
        t.Invalidate(FALSE);
        OnWorkAreaChanged();
        if (id == ui::ID_TIMELINE_ALIGN_WORK_AREA)
            RedrawLayerList();
        return true;
    }
    default:
        return false;
    }
}

int ZoomSliderPosition(int lo, int hi, int viewStart, int viewEnd) {
    if (hi == lo)
        return 0;
    return int(1000 - (long long)(viewEnd - viewStart) * 1000 / ((long long)hi - lo));
}

void CTimeLineManager::UpdateZoomSliders() {
    if (!m_bTimelineMode || !m_pCommandBars || !m_TrackControl.GetSafeHwnd())
        return;
    CMyTrackControl& t = m_TrackControl;
    const int pos = ZoomSliderPosition(t.GetTimeLineMin(), t.GetTimeLineMax(),
                                       int(t.GetViewPortMin()), int(t.GetViewPortMax()));
    for (int i = 0; i < m_pCommandBars->GetCount(); ++i)
        if (wk::BarControl* slider = m_pCommandBars->GetAt(i)->FindControl(kZoomSliderId);
            slider && slider->GetPos() != pos) {
            slider->SetPos(pos);
            for (auto& strip : m_BarStrips)
                if (strip->GetBar() == m_pCommandBars->GetAt(i) && strip->GetSafeHwnd())
                    strip->Invalidate(FALSE);
        }
}

int CTimeLineManager::GetZoomSliderPos() const {
    wk::BarControl* slider = m_pCommandBars ? m_pCommandBars->FindControl(kZoomSliderId) : nullptr;
    return slider ? slider->GetPos() : -1;
}

void CTimeLineManager::OnZoomSlider() {
    if (!m_bTimelineMode || m_pScene->IsBuilding() || !m_TrackControl.GetSafeHwnd())
        return;
    wk::BarControl* slider = m_pCommandBars ? m_pCommandBars->FindControl(kZoomSliderId) : nullptr;
    if (!slider)
        return;
    CMyTrackControl& t = m_TrackControl;
    const RECT col = t.GetTrackArea();
    const int cursor = t.GetTimeLinePosition();
    const bool inView =
        IsTimeCursorInView(t.PositionToTrack(cursor), col.left, col.right, wk::Dpi().x);
    const ui::TViewRange r = ui::ComputeZoomRange(
        t.GetTimeLineMin(), t.GetTimeLineMax(), t.GetViewPortMin(), t.GetViewPortMax(), cursor,
        true, inView, std::clamp(slider->GetPos(), 0, 1000));
    SetViewPort(r.start, r.end, true, true);
}

namespace {

// The ids of the timeline bars whose state the window decides.
bool IsTimelineBarCommand(UINT id) {
    return id == ui::ID_TIMELINE_ZOOM_SLIDER || id == ui::ID_TIMELINE_SET_WORK_AREA ||
           id == ui::ID_TIMELINE_SHOW_PROXY || id == ui::ID_VIEW_TIMELINE_PLAY_TOOLS ||
           id == ui::ID_KEYS_SHOW_TIME_FRAME || id == ui::ID_KEYS_PLAY ||
           id == ui::ID_SYNCH_WITH_KEY_EDITOR || id == ui::ID_QUICK_MARKER ||
           id == ui::ID_CUTTING || id == ui::ID_SPLITTING ||
           InRange(id, {{ui::ID_VIEW_TIMELINE_CURSOR_TOOLS, ui::ID_TIMELINE_SET_ORDER_WITH_OFFSET},
                        {ui::ID_CUTTING_START, ui::ID_CUT_OUT_CONTENT}});
}

// Disabled while a movement map is edited.
bool IsBlockCommand(UINT id) {
    return InRange(id, {{ui::ID_TIMELINE_MOVE_BLOCKS, ui::ID_TIMELINE_SET_ORDER_WITH_OFFSET},
                        {ui::ID_CUTTING, ui::ID_SPLITTING},
                        {ui::ID_CUTTING_START, ui::ID_CUT_OUT_CONTENT}}) ||
           id == ui::ID_TIMELINE_SHOW_PROXY;
}

} // namespace

bool CTimeLineManager::UpdateTimelineBarCommand(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    if (!m_bTimelineMode || !IsTimelineBarCommand(id))
        return false;
    const auto& p = settings::GetAppParams();
    const bool playing = m_pScene->IsPlaying();
    const TimelineModel m = Model();
    bool enabled = !playing;
    switch (id) {
    case ui::ID_TIMELINE_ZOOM_SLIDER:
        enabled = true;
        break;
    case ui::ID_TIMELINE_SHOW_TIME_FRAME:
    case ui::ID_KEYS_SHOW_TIME_FRAME:
        enabled = true;
        ui->SetCheck(m_TimeCodeFormat.mode > 0 ? 1 : 0);
        break;
    case ui::ID_TIMELINE_CREATE_MARKER:
    case ui::ID_TIMELINE_PLAY:
    case ui::ID_KEYS_PLAY:
    case ui::ID_QUICK_MARKER:
        enabled = m_pScene->HasMediaPlayer() && m.project && m.scene;
        break;
    case ui::ID_TIMELINE_LOCK_AREA:
        ui->SetCheck(p.SceneAreaPlay ? 1 : 0);
        break;
    case ui::ID_TIMELINE_RETURN_CURSOR:
        ui->SetCheck(p.SceneEndToStart ? 1 : 0);
        break;
    case ui::ID_TIMELINE_LOOP:
        ui->SetCheck(p.SceneLoopPlay ? 1 : 0);
        break;
    case ui::ID_TIMELINE_MUTE:
        enabled = m_pScene->HasMediaPlayer();
        break;
    case ui::ID_TIMELINE_VOLUME_SLIDER:
        enabled = m_pScene->HasMediaPlayer() && !p.SceneMutePlay;
        if (ui->m_pControl)
            ui->m_pControl->SetPos(p.SceneVolume);
        break;
    case ui::ID_TIMELINE_SHOW_PROXY:
        enabled = m.project && m.scene && !playing;
        ui->SetCheck(p.ShowProxy ? 1 : 0);
        if (ui->m_pControl) {
            const std::string caption = base::CLanguageManager::Instance().GetStringByKey(
                p.ShowProxy ? "TimelineToolbar.ShowProxyFile" : "TimelineToolbar.ShowMontageFile");
            if (!caption.empty() && ui->m_pControl->GetCaption() != caption)
                ui->m_pControl->SetCaption(caption);
        }
        break;
    case ui::ID_CUTTING:
    case ui::ID_SPLITTING:
    case ui::ID_CUTTING_START:
    case ui::ID_CUTTING_END:
    case ui::ID_CUT_OUT_CONTENT:
        enabled = !playing && GetSelectionCount() > 0;
        break;
    case ui::ID_SYNCH_WITH_KEY_EDITOR:
        enabled = !playing && GetKeyEditorPage() != nullptr;
        break;
    default:
        break;
    }
    if (m_pScene->IsBuilding() || m_pScene->IsBusy() || (m.moveMapMode && IsBlockCommand(id)))
        enabled = false;
    ui->Enable(enabled);
    return true;
}

bool CTimeLineManager::UpdateKeyEditorCommand(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    if (OnUpdatePreviewQuality(ui))
        return true;
    // The zoom commands wait while a project is built.
    if (id <= ui::ID_TIMELINE_MIN_LAYER_HEIGHT && id >= ui::ID_VIEW_TIMELINE_ZOOM_TOOLS &&
        id != ui::ID_TIMELINE_ZOOM_SLIDER) {
        ui->Enable(!m_pScene->IsBuilding());
        return true;
    }
    if (UpdateTimelineBarCommand(ui))
        return true;
    if (!IsPageCommand(id))
        return false;
    IKeyEditorPage* page = GetKeyEditorPage();
    if (id == ui::ID_SET_CURSOR_TO_POINT_POSITION) {
        if (page)
            ui->Enable(page->IsPageCommandEnabled(id));
        return true;
    }
    const bool enabled = page && CanEditFromTimeline() && page->IsPageCommandEnabled(id);
    ui->Enable(enabled);
    if (page)
        ui->SetCheck(page->IsPageCommandChecked(id) ? 1 : 0);
    return true;
}

} // namespace qc::timeline
