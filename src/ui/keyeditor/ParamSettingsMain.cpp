/*
 * Runs the key editor as a modal dialog around an embedded page, which does the actual editing.
 * RunStandaloneKeyEditor hands over the object, the time origin and the cursor before DoModal;
 * OnInitDialog then builds the keys bar, status bar, scroll bar and page and restores the saved
 * placement. Commands from the bar arrive in OnCmdMsg, which passes them to the page and also asks
 * it for their enabled and checked state. The page knows this window as its host, and the box,
 * status pane and refresh methods reach the bars on its behalf. PlaceControls owns the final
 * layout and depends on its order of moves.
 */
#include "ui/keyeditor/ParamSettingsMain.h"

#include <algorithm>

#include "base/appbase/ApplicationBase.h"
#include "base/langstrings/LanguageManager.h"
#include "model/container/ObjectsContainer.h"
#include "model/params/BaseParameter.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/WindowPlacement.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/DialogKit.h"
#include "ui/scene/SceneToolbars.h"
#include "ui/timeline/TimeLineManager.h"

namespace qc::ui {

namespace {
constexpr UINT kPlaceholder = 2257, kScroll = 2294, kPage = 272, kKeysBar = 7100;
constexpr UINT kStatusId = 59393;
constexpr UINT kToggleTimeMode = ID_KEYS_SHOW_TIME_FRAME;

// The placeholder marks out the page's area; PageRect keeps its left and right edges but takes top
// and bottom from the bar and the scroll bar.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Key editor";
    t.size = SIZE{530, 150};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME |
              wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS;
    t.items = {
        dlg::Item(kPlaceholder, wk::kStaticClass, RECT{3, 16, 527, 128}),
        dlg::Item(kScroll, wk::kScrollBarClass, RECT{3, 128, 527, 136}),
    };
    return t;
}

// The commands the window hands to its page, with their update handlers.
bool IsPageCommand(UINT id) {
    // Both ends are inclusive: in(7220, 7232) covers the value edit 7230 but not 7233, and the
    // time edit 7234 is listed by itself. An id outside these ranges goes on to the base dialog.
    const auto in = [id](UINT a, UINT b) { return id >= a && id <= b; };
    return id == ID_TIMELINE_SCALE_INCREASE || id == ID_TIMELINE_SCALE_DECREASE ||
           id == ID_TIMELINE_SCALE_100 || in(7209, 7210) || in(7212, 7213) || in(7220, 7232) ||
           id == 7234 || in(7240, 7249) || id == ID_CURVE_TEMPLATES || id == ID_KEY_TEMPLATES ||
           in(ID_KEYS_POINT_PROPERTIES, ID_KEYS_USE_2_PREV_POINTS) ||
           in(ID_CURVES_PARAMETERS, 35591);
}

// Parameters without a value-type name are of no common type (as the page's siblings).
bool SameValueType(const CBaseParameter* a, const CBaseParameter* b) {
    return a && b && !a->GetValueTypeName().empty() && a->HasSameValueType(b);
}

// Whether any part of the rectangle lies on one of the screens.
bool OnSomeScreen(const RECT& r) {
    wk::App* app = wk::App::Get();
    // Right and bottom are exclusive in a RECT, hence the -1: a window from 0 to 800 has its last
    // pixel column at 799.
    const POINT corners[] = {{r.left, r.top},
                             {r.right - 1, r.top},
                             {r.left, r.bottom - 1},
                             {r.right - 1, r.bottom - 1},
                             {(r.left + r.right) / 2, (r.top + r.bottom) / 2}};
    for (POINT p : corners) {
        // Without a backend the primary screen's size stands in for the work area. The area a
        // backend returns is still compared with the point, so a point at x = 2000 fails against
        // an area that ends at 1920.
        RECT work{0, 0, wk::GetSystemMetrics(wk::SM_CXSCREEN),
                  wk::GetSystemMetrics(wk::SM_CYSCREEN)};
        if (app && app->GetBackend())
            work = app->GetBackend()->GetWorkArea(p);
        if (p.x >= work.left && p.x < work.right && p.y >= work.top && p.y < work.bottom)
            return true;
    }
    return false;
}
} // namespace

WK_BEGIN_MESSAGE_MAP(CParamSettingsMain, wk::Dialog)
WK_ON_WM_SIZE()
WK_ON_WM_HSCROLL()
WK_ON_MESSAGE(wk::WM_BAR_UPDATECONTROLS, OnUpdateBars)
WK_ON_NOTIFY(wk::CBN_SPINUP, kKeyValueEdit, OnPointValueSpinUp)
WK_ON_NOTIFY(wk::CBN_SPINDOWN, kKeyValueEdit, OnPointValueSpinDown)
WK_END_MESSAGE_MAP()

void CParamSettingsMain::OnPointValueSpinUp(wk::NMHDR*, LRESULT* result) {
    // The direction is passed as a sign, +1 here and -1 for the spin down; result is optional and
    // is therefore tested before it is written.
    m_Page.OnPointValueSpin(1);
    if (result)
        *result = 1;
}

void CParamSettingsMain::OnPointValueSpinDown(wk::NMHDR*, LRESULT* result) {
    m_Page.OnPointValueSpin(-1);
    if (result)
        *result = 1;
}

CParamSettingsMain::CParamSettingsMain(wk::Wnd* parent)
    : wk::Dialog(IDD_PARAM_SETTINGS_MAIN, parent) {
    // The template is registered under the id here, before DoModal needs it to create the window.
    dlg::EnsureTemplate(IDD_PARAM_SETTINGS_MAIN, MakeTemplate);
    m_Page.SetHost(this);
}

CParamSettingsMain::~CParamSettingsMain() = default;

// Has to run before DoModal, because the caption and the set of shown curves are read once in
// OnInitDialog. The parameters are held as plain pointers and must outlive the dialog.
void CParamSettingsMain::SetObject(CBaseObject* object, CBaseParameter* parameter,
                                   const std::vector<CBaseParameter*>& shown) {
    m_Page.SetObject(object, parameter);
    m_pParameter = parameter;
    m_Shown = shown;
}

// Loading and saving share this key, so each interface language keeps its own placement: language
// 2 uses "CParamSettingsMain_2". Without an application object the number is 0.
std::string CParamSettingsMain::PlacementKey() {
    const base::CApplicationBase* app = base::CApplicationBase::GetInstance();
    return text::Format("CParamSettingsMain_%i", app ? app->GetCurrentLanguage() : 0);
}

BOOL CParamSettingsMain::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    ModifyStyle(0, wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS);
    if (m_pParameter)
        SetWindowText(m_pParameter->GetCaption());

    // The keys bar.
    m_Bars = std::make_unique<wk::CommandBars>(this);
    const auto& p = settings::GetAppParams();
    auto& options = m_Bars->GetCommandBarsOptions();
    options.keyboardTips = options.shortcutsInTips = p.ShowToolBarAccelTips != 0;
    auto& tips = m_Bars->GetToolTipContext();
    tips.style = 5;
    tips.titleAndDescription = true;
    tips.margin = RECT{2, 2, 2, 2};
    // 180 pixels at 96 dpi, scaled to the screen: 270 at 144 dpi.
    tips.maxWidth = 180 * wk::Dpi().x / 96;
    tips.initialDelay = 900;
    // Installed before the bars are loaded, so that it is in place when their controls are
    // created.
    m_Bars->SetCreateControlHook(
        [this](wk::CreateControlRequest& request) { CreateKeyTemplateGallery(request, *m_Bars); });
    timeline::LoadKeyEditorBars(m_Bars.get(), HasCurveTemplates());
    if (wk::CommandBar* keys = m_Bars->FindBar(kKeysBar)) {
        // The strip is kept only if its window could be created. PageRect and PlaceControls treat
        // an empty m_Strips as "no bar" and then leave no room for one.
        auto strip = std::make_unique<CSceneToolBarWnd>(keys);
        if (strip->Create(this))
            m_Strips.push_back(std::move(strip));
    }

    // The status bar: a stretching empty pane, then the cursor's time, the point's time and value
    // behind their captions.
    m_Status.Create(this, wk::WS_CHILD | wk::WS_VISIBLE, kStatusId);
    const UINT panes[7] = {0, 0, 0, 0, 0, 0, 0};
    m_Status.SetIndicators(panes, 7);
    const auto caption = [](UINT id, const char* fallback) { return dlg::Str(id, fallback) + ":"; };
    const std::string texts[7] = {"",
                                  caption(21150, "Position"),
                                  "00:00:00.000",
                                  caption(21153, "Point position"),
                                  "00:00:00.000",
                                  caption(21154, "Point value"),
                                  "0000.00"};
    m_Status.SetPaneInfo(0, 0, wk::SBPS_STRETCH, 0);
    // The text goes in before the width is fitted, so the sample times and "0000.00" reserve the
    // space for later values. Pane 0 is left out because it stretches.
    for (int i = 0; i < 7; ++i) {
        m_Status.SetPaneText(i, texts[i]);
        if (i > 0)
            m_Status.FitPaneWidth(i);
    }

    // The page between the bar and the scroll bar.
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kScroll, m_Scroll);
    m_Page.SetHostScrollBar(&m_Scroll);
    // Created at the origin for now; PlaceControls moves it into place at the end of the
    // initialisation.
    if (m_Page.Create(this, POINT{0, 0}, kPage)) {
        CSplineEditor& curve = m_Page.GetCurve();
        for (CBaseParameter* other : m_Shown)
            curve.SetParameterShown(other, true);
        // Siblings of the same value type are shown along with the parameter only if it has keys.
        // The parameter itself is switched on last and without that condition, so its own curve is
        // shown even when no list named it.
        if (m_pParameter && m_pParameter->GetKeyPointCount() > 0)
            for (CBaseParameter* other : curve.m_Parameters)
                if (other != m_pParameter && SameValueType(other, m_pParameter))
                    curve.SetParameterShown(other, true);
        if (m_pParameter)
            curve.SetParameterShown(m_pParameter, true);
    }

    // The placeholder grows with the window in both directions; the scroll bar keeps its height
    // and follows the bottom edge.
    SetResize(kPlaceholder, 0, 0, 1, 1);
    SetResize(kScroll, 0, 1, 1, 1);
    wk::WindowPlacement placement;
    // A placement saved on a screen that is no longer connected would open the window out of
    // reach, so it is used only if a sampled point of it is on a screen.
    if (wk::LoadWindowPlacement(PlacementKey(), placement) && OnSomeScreen(placement.normal)) {
        const RECT& r = placement.normal;
        MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
        dlg::CenterOnOwner(*this);
    }
    // Until here PlaceControls returns at once, so size messages sent during creation and by the
    // move above do not lay out half-built controls.
    m_bInitialized = true;
    PlaceControls();
    m_Page.UpdateStatusBar();
    RefreshCommandBars();
    return TRUE;
}

RECT CParamSettingsMain::PageRect() const {
    RECT client{};
    GetClientRect(&client);
    RECT r = client;
    if (wk::Wnd* placeholder = GetDlgItem(kPlaceholder)) {
        placeholder->GetWindowRect(&r);
        ScreenToClient(&r);
    }
    // The bar's thickness replaces the placeholder's top, since the bar's height does not come
    // from the template.
    r.top = m_Strips.empty() ? client.top : CSceneToolBarWnd::Thickness();
    if (m_Scroll.GetSafeHwnd()) {
        RECT s{};
        m_Scroll.GetWindowRect(&s);
        ScreenToClient(&s);
        // In a very low window the scroll bar can end up above the bar's lower edge; the maximum
        // then gives an empty page instead of a rectangle turned upside down.
        r.bottom = std::max(r.top, s.top);
    }
    return r;
}

// Works from the bottom up. The page comes last because PageRect reads the scroll bar's current
// position, so moving the page first would size it by the old layout.
void CParamSettingsMain::PlaceControls() {
    if (!m_bInitialized)
        return;
    RECT client{};
    GetClientRect(&client);
    // The status bar along the bottom, the scroll bar right above it.
    const int statusHeight = 22 * wk::Dpi().y / 96;
    const RECT status{client.left, client.bottom - statusHeight, client.right, client.bottom};
    if (m_Status.GetSafeHwnd())
        m_Status.MoveWindow(status);
    if (m_Scroll.GetSafeHwnd()) {
        RECT s{};
        m_Scroll.GetWindowRect(&s);
        ScreenToClient(&s);
        // The height is kept and only the position changes. With a client height of 400 at 96 dpi
        // the status bar takes 378 to 400, a bar 12 high takes 366 to 378, and the page ends at
        // 366.
        const int h = std::max<int>(1, s.bottom - s.top);
        m_Scroll.MoveWindow(RECT{s.left, status.top - h, s.right, status.top});
    }
    if (!m_Strips.empty())
        m_Strips.front()->MoveWindow(
            RECT{client.left, client.top, client.right, CSceneToolBarWnd::Thickness()});
    if (m_Page.GetSafeHwnd())
        m_Page.MoveWindow(PageRect());
}

void CParamSettingsMain::OnSize(UINT type, int cx, int cy) {
    // The base class goes first, so that the positions set by PlaceControls are the ones that
    // remain.
    wk::Dialog::OnSize(type, cx, cy);
    PlaceControls();
}

void CParamSettingsMain::OnHScroll(UINT code, UINT position, wk::Wnd* bar) {
    // Compares window handles, so scroll messages from another control or without one are ignored.
    if (bar && bar->GetSafeHwnd() == m_Scroll.GetSafeHwnd())
        m_Page.HandleHScroll(int(code), int(position));
}

// Needs a live window for its rectangle, which is why OnOK and OnCancel call it before they close
// the dialog. Cancelling keeps the placement too.
void CParamSettingsMain::SavePlacement() {
    if (!GetSafeHwnd())
        return;
    wk::WindowPlacement placement;
    GetWindowRect(&placement.normal);
    wk::SaveWindowPlacement(PlacementKey(), placement);
}

void CParamSettingsMain::OnOK() {
    SavePlacement();
    wk::Dialog::OnOK();
}

void CParamSettingsMain::OnCancel() {
    SavePlacement();
    wk::Dialog::OnCancel();
}

// Switches between 0 and the configured time format plus one. The offset keeps format 0 apart from
// the off state: with TimeFormat 2 the value goes from 0 to 3 and back to 0.
void CParamSettingsMain::ToggleTimeMode() {
    if (!m_pTimeMode)
        return;
    *m_pTimeMode = *m_pTimeMode > 0 ? 0 : settings::GetAppParams().TimeFormat + 1;
    // The listener and the ruler come after the assignment, so both work with the new mode.
    if (m_TimeModeChanged)
        m_TimeModeChanged(*m_pTimeMode);
    m_Page.GetRuler().Invalidate();
}

BOOL CParamSettingsMain::OnCmdMsg(UINT id, int code, wk::MsgCall* call) {
    if (code == wk::CN_COMMAND && (id == kToggleTimeMode || IsPageCommand(id))) {
        // A probe only asks whether the command has a handler here, so it is answered without
        // running anything.
        if (call && call->probe)
            return TRUE;
        if (id == kToggleTimeMode) {
            ToggleTimeMode();
            return TRUE;
        }
        // A command the page does not carry out falls through to the base dialog.
        if (m_Page.GetSafeHwnd() && m_Page.RunCommand(id))
            return TRUE;
    } else if (code == wk::CN_UPDATE_COMMAND_UI && call && call->cmdUI) {
        wk::CmdUI* ui = call->cmdUI;
        if (ui->m_nID == kToggleTimeMode) {
            // Without a shared time mode the toggle would do nothing, so it is shown disabled.
            ui->Enable(m_pTimeMode != nullptr);
            ui->SetCheck(m_pTimeMode && *m_pTimeMode > 0 ? 1 : 0);
            return TRUE;
        }
        if (IsPageCommand(ui->m_nID)) {
            ui->Enable(m_Page.GetSafeHwnd() && m_Page.IsCommandEnabled(ui->m_nID));
            bool edit = false;
            // The check mark is set only for the key attribute commands and those that map to a
            // parameter number; for other page commands it is left untouched. The edit flag is
            // required by the call but its result is not used.
            if ((ui->m_nID >= ID_KEYS_POINT_PROPERTIES && ui->m_nID <= ID_KEYS_USE_2_PREV_POINTS) ||
                CParameterSettings::ParameterNumberOfCommand(ui->m_nID, &edit) >= 0)
                ui->SetCheck(m_Page.IsCommandChecked(ui->m_nID) ? 1 : 0);
            return TRUE;
        }
    }
    return wk::Dialog::OnCmdMsg(id, code, call);
}

LRESULT CParamSettingsMain::OnUpdateBars(WPARAM, LPARAM) {
    // Each control of the keys bar asks the window (and so the page) for its state.
    timeline::UpdateBarControlStates(m_Bars ? m_Bars->FindBar(kKeysBar) : nullptr, this);
    // The strips are separate windows that draw the bar, so they are repainted once the control
    // states have been updated.
    for (auto& strip : m_Strips)
        strip->Invalidate();
    return 0;
}

// An empty result can mean an empty box, a box that is not on the bar, or bars that do not exist
// yet.
std::string CParamSettingsMain::GetBoxText(int id) {
    wk::BarControl* box = m_Bars ? m_Bars->FindControl(UINT(id)) : nullptr;
    return box ? box->GetEditText() : std::string();
}

void CParamSettingsMain::SetBoxText(int id, const std::string& text) {
    if (wk::BarControl* box = m_Bars ? m_Bars->FindControl(UINT(id)) : nullptr)
        box->SetEditText(text);
    for (auto& strip : m_Strips)
        strip->Invalidate();
}

void CParamSettingsMain::RefreshCommandBars() {
    if (m_Bars)
        m_Bars->UpdateCommandBars();
}

// Pane 0 is the empty stretching one and is refused, which leaves 1 to 6. The handle check lets
// calls before the status bar exists pass without effect.
void CParamSettingsMain::SetStatusPane(int pane, const std::string& text) {
    if (m_Status.GetSafeHwnd() && pane > 0 && pane < m_Status.GetCount())
        m_Status.SetPaneText(pane, text);
}

// False means that the dialog was not opened; true says that it ran, whichever way the user closed
// it.
bool RunStandaloneKeyEditor(CBaseObject* object, CBaseParameter* parameter, wk::Wnd* parent) {
    if (!object || !parameter)
        return false;
    CParamSettingsMain window(parent);
    window.SetObject(object, parameter);
    const int origin = int(object->GetAbsoluteStartTime());
    window.SetAbsoluteStart(origin);
    // The container's time is absolute while the editor counts from the object's start: time 500
    // with a start of 120 puts the cursor at 380. An object whose parent is no container leaves
    // the initial cursor as it is.
    if (auto* container = dynamic_cast<CObjectsContainer*>(object->GetParent()))
        window.SetInitialCursor(int(container->GetCurrentTime()) - origin);
    window.DoModal();
    return true;
}

} // namespace qc::ui
