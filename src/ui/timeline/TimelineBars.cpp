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

// Shared by MakeSlider and OnCreateControl, so sliders from the layout and those made on request
// get the same style.
constexpr int kSliderStyle = 7;

// The pictures of the timeline bars; variant 1 is the other state of a two-state button.
constexpr ui::CommandIconRow kTimelineIcons[] = {
    {"ZOOMBLOCK", 7003, 0, 1},
    {"SHOWPROXY", 7044, 0, 1},
    {"HIDEPROXY", 7044, 1, 1},
    {"PLAYSCENE", 7023, 0, 1},
    {"PAUSESCENE", 7023, 1, 1},
    {"PLAYSCENE", 7211, 0, 1},
    {"PAUSESCENE", 7211, 1, 1},
    {"LOCKAREA", 7025, 0, 1},
    {"LOOPSTARTPLAY", 7026, 0, 1},
    {"LOOPPLAY", 7029, 0, 1},
    {"MUTEVOLUME", 7027, 0, 1},
    {"UNMUTEVOLUME", 7027, 1, 1},
    {"MOVETOBEGIN", 7015, 0, 1},
    {"MOVETOPREVIOUSSECOND", 7016, 0, 1},
    {"MOVETOPREVIOUSFRAME", 7017, 0, 1},
    {"MOVETONEXTFRAME", 7018, 0, 1},
    {"MOVETONEXTSECOND", 7019, 0, 1},
    {"MOVETOEND", 7020, 0, 1},
    {"MOVETOPOSITION", 7022, 0, 1},
    {"SCALEINCREASE", 7001, 0, 1},
    {"SCALEDECREASE", 7002, 0, 1},
    {"SCALE100PERCENT", 7004, 0, 1},
    {"SETWORKAREA", 7043, 0, 1},
    {"MOVEWORKAREA", 7011, 0, 1},
    {"MOVEWORKAREA2", 7012, 0, 1},
    {"STARTTRIM", 7013, 0, 1},
    {"ENDTRIM", 7014, 0, 1},
    {"MOVEBLOCKS", 7031, 0, 1},
    {"MOVEBLOCKS2", 7032, 0, 1},
    {"SETORDER", 7033, 0, 1},
    {"SETORDER1", 7034, 0, 1},
    {"SHOWTIMEFRAME", 7021, 0, 1},
    {"PREVIEW", 7035, 0, 1},
    {"IDR_SVG_CUTTING", ui::ID_CUTTING, 0, 1},
    {"IDR_SVG_SPLITTING", ui::ID_SPLITTING, 0, 1},
    {"TRACKING_PAUSE", ui::ID_TRACKING_STARTMOVEANALIZING, 1, 1},
    {"TRACKING_PAUSE", ui::ID_TRACKING_FORWARDTRACK, 1, 1},
    {"TRACKING_PAUSE", ui::ID_TRACKING_BACKWARDTRACK, 1, 1},
    {nullptr, 0, 0, 0},
};

// The timeline bars in the order the customisation sheet lists them.
constexpr std::pair<UINT, const char*> kTimelineBars[] = {
    {7000, "TimelineToolbar.ScaleBar"},
    {7050, "TimelineToolbar.PlayBar"},
    {7010, "TimelineToolbar.CursorBar"},
    {7030, "TimelineToolbar.BlocksBar"},
};
// The one bar that the customisation sheet lists for the key editor, in place of the four above.
constexpr UINT kKeysBar = 7100;

// Gives a slider from the loaded layout its style, its start position and a range from 0 to high.
// A layout without that bar or control is accepted silently.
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

// Both ends of a range count, so {7240, 7249} takes in 7240 and 7249.
bool InRange(UINT id, std::initializer_list<std::pair<UINT, UINT>> ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [id](const auto& r) { return id >= r.first && id <= r.second; });
}

// The commands of the keys bar and the curve that the key-editor page runs.
bool IsPageCommand(UINT id) {
    // RouteKeyEditorCommand and UpdateKeyEditorCommand share this test, so a command added here is
    // both run by the page and enabled or disabled by it.
    return id == 7209 || id == 7210 || id == 7212 || id == 7213 || id == 7234 ||
           id == ui::ID_SET_CURSOR_TO_POINT_POSITION || id == ui::ID_CURVE_TEMPLATES ||
           id == ui::ID_KEY_TEMPLATES || InRange(id, {{7220, 7232}, {7240, 7249}});
}

void UseMenuResources(wk::CommandBars* bars) {
    // The loader captures nothing, so it does not depend on the life of any manager. Each call
    // gives the caller a menu of its own, or null when the resource cannot be loaded.
    bars->SetMenuLoader([](UINT id) -> std::unique_ptr<wk::Menu> {
        auto menu = ui::LoadMenuResource(id);
        return menu ? std::make_unique<wk::Menu>(std::move(*menu)) : nullptr;
    });
}

} // namespace

// Builds the timeline's set of bars in a fixed order: loaders and hooks, layout, captions,
// sliders, icons, shortcuts and at last the frame layout. A layout that fails to load does not
// stop the later steps; it only leaves the kind of bars unchanged.
void CTimeLineManager::CreateTimelineBars() {
    if (!m_pCommandBars)
        return;
    UseMenuResources(m_pCommandBars);
    // Set before the layout is loaded so that controls created by the loading already pass through
    // OnCreateControl. The hook keeps this pointer, so the bars must not create controls after the
    // manager is gone.
    m_pCommandBars->SetCreateControlHook(
        [this](wk::CreateControlRequest& request) { OnCreateControl(request); });
    const bool loaded = ui::LoadBarLayout(m_pCommandBars, "IDR_XCB_TIMELINE_EN");
    ui::LocalizeBars(m_pCommandBars);
    // The range 0 to 1000 is the scale that ZoomSliderPosition returns and OnZoomSlider clamps to.
    // The second slider runs to 100 and gets its position from the SceneVolume setting.
    MakeSlider(m_pCommandBars, 7000, 7005, 1000);
    MakeSlider(m_pCommandBars, 7050, 7028, 100);
    if (loaded)
        m_nTimelineBarsKind = 0;

    ui::LoadSvgCommandIcons(nullptr, kTimelineIcons, 0, 0);
    // The table holds two pictures for the play and mute buttons, so after the general load these
    // two calls choose the variant that fits the present state: 1 while the scene plays and 1
    // while it is muted.
    ui::LoadSvgIconsSized(nullptr, kTimelineIcons, 7023, m_pScene->IsPlaying() ? 1 : 0);
    const auto& p = settings::GetAppParams();
    ui::LoadSvgIconsSized(nullptr, kTimelineIcons, 7027, p.SceneMutePlay ? 1 : 0);

    ui::LoadKeyboardShortcuts(&m_pCommandBars->GetShortcutManager(), 223, "Timeline");
    m_pCommandBars->GetCommandBarsOptions().animation = p.EnableCommandbarAnimation != 0;
    m_pCommandBars->RecalcFrameLayout();
}

// Chooses the picture from the SceneMutePlay setting, so the setting has to be changed before this
// is called. Strips whose window does not exist yet are passed over.
void CTimeLineManager::UpdateMuteButton() {
    ui::LoadSvgIconsSized(nullptr, kTimelineIcons, 7027,
                          settings::GetAppParams().SceneMutePlay ? 1 : 0);
    if (m_pCommandBars)
        m_pCommandBars->RecalcFrameLayout();
    for (auto& strip : m_BarStrips)
        if (strip->GetSafeHwnd())
            strip->Invalidate(FALSE);
}

// Sends each control's id to the target as a command update and copies the answer back where it
// differs. The result tells whether anything changed, so the caller can avoid drawing for nothing.
// A null bar gives false, and controls with id 0 are not asked.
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
        // The check mark is touched only when the handler set one; a control whose handler says
        // nothing about it keeps the mark it has.
        if (state.checkSet && control->GetChecked() != (state.checked != 0)) {
            control->SetChecked(state.checked != 0);
            changed = true;
        }
    }
    return changed;
}

// Called from the idle pass through BarStatePoller, so it should stay cheap and draw only when
// needed. Without bars or a window it reports no change.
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
    // Polling lasts exactly as long as this object: the constructor registers it with the program
    // and the destructor takes it out again. It holds a plain reference, so it must not outlive
    // the manager, which owns it through m_BarPoller.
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

// Turning polling on twice keeps the first poller, so the bars are not registered and polled
// twice. Turning it off destroys the poller, which unregisters itself.
void CTimeLineManager::StartBarPolling(bool on) {
    if (!on)
        m_BarPoller.reset();
    else if (!m_BarPoller)
        m_BarPoller = std::make_unique<BarStatePoller>(*this);
}

// Fills any given set of bars with the key editor's layout, so it does not depend on a manager.
// The result is false for null bars or a layout that did not load, but in the second case the
// remaining setup is still carried out.
bool LoadKeyEditorBars(wk::CommandBars* bars, bool curvePresets) {
    if (!bars)
        return false;
    UseMenuResources(bars);
    const bool loaded = ui::LoadBarLayout(bars, "IDR_XCB_TOOLBAR4_EN");
    ui::LocalizeBars(bars);

    // Collects the bars changed below, so that a bar holding both controls is laid out once and
    // not twice.
    std::vector<wk::CommandBar*> touched;
    if (wk::BarControl* templates = bars->FindControl(7232)) {
        wk::Menu menu;
        menu.AppendMenu(wk::MF_STRING, ui::ID_KEY_TEMPLATES, "Templates");
        // Both entries carry the same caption and differ only in their command; the curve entry is
        // there only when the caller asks for curve presets.
        if (curvePresets)
            menu.AppendMenu(wk::MF_STRING, ui::ID_CURVE_TEMPLATES, "Templates");
        wk::CommandBar* popup = templates->CreatePopupBar();
        // The old entries go first, so loading the bars again does not list the templates twice.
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
    // The optional callback is asked once, at this moment, so a later change of its answer does
    // not reach the pop-up until the bars are created again. The kind switches to the keys bar
    // only after a successful load, and BuildCustomizeSheet relies on it.
    if (LoadKeyEditorBars(m_pCommandBars, m_CurvePresets && m_CurvePresets()))
        m_nTimelineBarsKind = 1;
}

// Prepares the contents of the customisation sheet without showing it. The caption and the listed
// bars follow the kind of bars last loaded, and the caller owns the page inside. There is no sheet
// without bars.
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
    // The sheet is a local of this method, and the presenter gets a reference to it. Without a
    // presenter nothing is shown and only the number of categories is logged.
    if (m_CustomizePresenter)
        m_CustomizePresenter(*sheet);
    else
        QC_LOG_INFO("Timeline customisation: %d categories", sheet->commands->GetCategoryCount());
}

namespace {
// Created on first use and shared by the whole program, so one factory serves all managers.
CTimeLineManager::KeyEditorControlFactory& ControlFactory() {
    static CTimeLineManager::KeyEditorControlFactory factory;
    return factory;
}
} // namespace

// Replaces the factory for every manager at once. It is read each time a control is created, so
// controls that already exist are not affected, and an empty factory leaves later requests as they
// are.
void CTimeLineManager::SetKeyEditorControlFactory(KeyEditorControlFactory factory) {
    ControlFactory() = std::move(factory);
}

// Called by the command bars for each control they are about to create. In the key editor the
// request goes to the shared factory; in timeline mode a few ids are changed here and others stay
// untouched. The mode must therefore be right before the layout is loaded.
void CTimeLineManager::OnCreateControl(wk::CreateControlRequest& request) {
    if (!m_bTimelineMode) {
        // The key editor's template galleries.
        if (ControlFactory() && m_pCommandBars)
            ControlFactory()(request, *m_pCommandBars);
        return;
    }
    switch (request.id) {
    case ui::ID_OPACITY:
        // Only the type is changed here, and the bars still make the control, whereas the sliders
        // below are made in full and handed over with their ownership.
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

// Runs the customisation command itself and passes page commands on. True means that the id was
// taken, even when there is no page to run it.
bool CTimeLineManager::RouteKeyEditorCommand(UINT id) {
    if (id == ui::ID_CUSTOMIZE_TOOLBARS) {
        OnCustomize();
        return true;
    }
    // The three zoom ids belong to the page only in the key editor. In timeline mode they give
    // false here, and OnZoomOrWorkAreaCommand handles them.
    const bool zoom = !m_bTimelineMode && (id == 7001 || id == 7002 || id == 7004);
    if (!IsPageCommand(id) && !zoom)
        return false;
    if (IKeyEditorPage* page = GetKeyEditorPage())
        page->RunPageCommand(id);
    return true;
}

// The timeline's own handling of zoom, row height and work area commands. It gives false in
// key-editor mode, without the track window, and for ids it does not know.
bool CTimeLineManager::OnZoomOrWorkAreaCommand(UINT id) {
    if (!m_bTimelineMode || !m_TrackControl.GetSafeHwnd())
        return false;
    CMyTrackControl& t = m_TrackControl;
    const int cursor = t.GetTimeLinePosition();
    switch (id) {
    case 7001:
    case 7002: {
        const RECT col = t.GetTrackArea();
        // The new range depends on whether the cursor can be seen, so this is worked out from the
        // track column before the view is changed.
        const bool inView =
            IsTimeCursorInView(t.PositionToTrack(cursor), col.left, col.right, wk::Dpi().x);
        const ui::TViewRange r =
            ui::ComputeZoomRange(t.GetTimeLineMin(), t.GetTimeLineMax(), t.GetViewPortMin(),
                                 t.GetViewPortMax(), cursor, id == 7001, inView);
        SetViewPort(r.start, r.end, true, true);
        return true;
    }
    case 7004:
        SetViewPort(t.GetTimeLineMin(), t.GetTimeLineMax(), true, true);
        return true;
    case 7003:
        // An empty work area cannot be shown.
        if (t.GetWorkAreaMin() == t.GetWorkAreaMax())
            m_pMain->MessageBoxId(24049, 0x201);
        else
            SetViewPort(t.GetWorkAreaMin(), t.GetWorkAreaMax(), true, true);
        return true;
    case 7007:
    case 7008:
    case 7009: {
        // The third step is larger than the range allows, so the clamp below takes every row to
        // the minimum. A row of 60 becomes 80, 40 or 20 with the three commands.
        const int step = id == 7007 ? 20 : id == 7008 ? -20 : -256;
        const int dpi = std::max(1, wk::Dpi().y);
        bool changed = false;
        for (int i = 0; i < t.GetRecords()->GetCount(); ++i) {
            auto* record = dynamic_cast<CMyReportRecord*>(t.GetRecords()->GetAt(i));
            CLayerObject* layer = record ? record->GetLayer() : nullptr;
            if (!layer)
                continue;
            // A stored height of 0 counts as 20 when the step is added. The change is measured
            // against the stored value, so shrinking such a layer writes 20 and still counts as a
            // change.
            const int old = layer->GetLayerHeight() == 0 ? 20 : layer->GetLayerHeight();
            const int height = std::clamp(old + step, 20, 256);
            changed |= height != layer->GetLayerHeight();
            layer->SetLayerHeight(height);
            // The layer keeps its height for 96 dpi and only the row is scaled: 40 gives a row of
            // 60 at 144 dpi.
            record->SetRowHeight(height * dpi / 96);
        }
        if (changed)
            t.AdjustLayout();
        t.RedrawControl();
        return true;
    }
    case 7012:
    case 7014: {
        const int a = t.GetWorkAreaMin(), b = t.GetWorkAreaMax();
        if (id == 7012)
            t.SetWorkArea(std::min(a, cursor), cursor);
        else
            t.SetWorkArea(std::max(0, cursor - (b - a)), cursor);
        t.Invalidate(FALSE);
        OnWorkAreaChanged();
        if (id == 7014)
            RedrawLayerList();
        return true;
    }
    default:
        return false;
    }
}

// Turns the visible share of the time line into a slider position: 0 when all of it shows, close
// to 1000 when very little does. With a line from 0 to 1000 and a view from 200 to 450 the result
// is 1000 - 250 = 750. An empty line gives 0 and avoids a division by zero; the product is made in
// 64 bits so that long lines do not overflow.
int ZoomSliderPosition(int lo, int hi, int viewStart, int viewEnd) {
    if (hi == lo)
        return 0;
    return int(1000 - (long long)(viewEnd - viewStart) * 1000 / ((long long)hi - lo));
}

// Carries the view over to the sliders, the opposite direction of OnZoomSlider. Each bar is
// searched for its own slider, and only strips showing a bar whose slider moved are drawn again.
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

// Gives -1 when there are no bars or no slider, a value outside the slider's range.
int CTimeLineManager::GetZoomSliderPos() const {
    wk::BarControl* slider = m_pCommandBars ? m_pCommandBars->FindControl(kZoomSliderId) : nullptr;
    return slider ? slider->GetPos() : -1;
}

// Carries the slider's position over to the view, around the cursor if it is visible. It does
// nothing while a project is built.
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
    // Ids outside this list are left to the later tests in UpdateKeyEditorCommand. The last range
    // depends on the cutting ids being numbered in order.
    return id == 7005 || id == 7043 || id == 7044 || id == 7050 || id == 7200 || id == 7211 ||
           id == ui::ID_SYNCH_WITH_KEY_EDITOR || id == ui::ID_QUICK_MARKER ||
           id == ui::ID_CUTTING || id == ui::ID_SPLITTING ||
           InRange(id, {{7010, 7034}, {ui::ID_CUTTING_START, ui::ID_CUT_OUT_CONTENT}});
}

// Disabled while a movement map is edited.
bool IsBlockCommand(UINT id) {
    // The ranges made from named ids include whatever lies between their ends, so a new id placed
    // there would be disabled along with them.
    return InRange(id, {{7031, 7034},
                        {ui::ID_CUTTING, ui::ID_SPLITTING},
                        {ui::ID_CUTTING_START, ui::ID_CUT_OUT_CONTENT}}) ||
           id == 7044;
}

} // namespace

// Decides a timeline control's state in two steps: the switch starts from enabled when not playing
// and lets single commands differ, then the final test can only disable. It leaves ids that are
// not its own, and all ids in key-editor mode, to the caller.
bool CTimeLineManager::UpdateTimelineBarCommand(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    if (!m_bTimelineMode || !IsTimelineBarCommand(id))
        return false;
    const auto& p = settings::GetAppParams();
    const bool playing = m_pScene->IsPlaying();
    const TimelineModel m = Model();
    bool enabled = !playing;
    switch (id) {
    case 7005:
        enabled = true;
        break;
    case 7021:
    case 7200:
        enabled = true;
        ui->SetCheck(m_TimeCodeFormat.mode > 0 ? 1 : 0);
        break;
    case 7022:
    case 7023:
    case 7211:
    case ui::ID_QUICK_MARKER:
        // Playing is not tested here, so the button that started playback can also stop it.
        enabled = m_pScene->HasMediaPlayer() && m.project && m.scene;
        break;
    case 7025:
        ui->SetCheck(p.SceneAreaPlay ? 1 : 0);
        break;
    case 7026:
        ui->SetCheck(p.SceneEndToStart ? 1 : 0);
        break;
    case 7029:
        ui->SetCheck(p.SceneLoopPlay ? 1 : 0);
        break;
    case 7027:
        enabled = m_pScene->HasMediaPlayer();
        break;
    case 7028:
        enabled = m_pScene->HasMediaPlayer() && !p.SceneMutePlay;
        // The control is set only when the update comes from a bar; other sources of the command
        // have none. Its position then follows the setting on each pass.
        if (ui->m_pControl)
            ui->m_pControl->SetPos(p.SceneVolume);
        break;
    case 7044:
        enabled = m.project && m.scene && !playing;
        ui->SetCheck(p.ShowProxy ? 1 : 0);
        if (ui->m_pControl) {
            const std::string caption = base::CLanguageManager::Instance().GetStringByKey(
                p.ShowProxy ? "TimelineToolbar.ShowProxyFile" : "TimelineToolbar.ShowMontageFile");
            // An empty translation keeps the old caption, and the comparison avoids setting the
            // same text on every idle pass.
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
    // Placed after the switch so that it overrides each case, including those enabled during
    // playback.
    if (m_pScene->IsBuilding() || m_pScene->IsBusy() || (m.moveMapMode && IsBlockCommand(id)))
        enabled = false;
    ui->Enable(enabled);
    return true;
}

// Asks the possible owners in turn, and the first that knows the id decides: preview quality,
// zoom, the timeline bars and then the key-editor page. False means that none of them knew it.
bool CTimeLineManager::UpdateKeyEditorCommand(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    if (OnUpdatePreviewQuality(ui))
        return true;
    // The zoom commands wait while a project is built.
    if (id <= 7009 && id >= 7000 && id != 7005) {
        ui->Enable(!m_pScene->IsBuilding());
        return true;
    }
    if (UpdateTimelineBarCommand(ui))
        return true;
    if (!IsPageCommand(id))
        return false;
    IKeyEditorPage* page = GetKeyEditorPage();
    // This command is judged by the page alone, without the CanEditFromTimeline test used below.
    // With no page it still counts as handled, and its state is not changed.
    if (id == ui::ID_SET_CURSOR_TO_POINT_POSITION) {
        if (page)
            ui->Enable(page->IsPageCommandEnabled(id));
        return true;
    }
    // The page is tested first, so without one the command is disabled and the later calls are not
    // made.
    const bool enabled = page && CanEditFromTimeline() && page->IsPageCommandEnabled(id);
    ui->Enable(enabled);
    if (page)
        ui->SetCheck(page->IsPageCommandChecked(id) ? 1 : 0);
    return true;
}

} // namespace qc::timeline
