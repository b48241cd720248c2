/*
 * Runs the colour web page of the LUT editor: a web of colour points with number edits, sliders
 * and range strips around it, and a histogram of a sample object painted behind it. The web
 * control holds the edited values; edits, sliders and strips write into it, and
 * UpdateFromSelection and the strips' Show read it back. The pane talks to its host over a bus of
 * number codes, on which the web reports too, so OnBus hears both sides. A change asks the host
 * for an undo step first, then alters the web, then starts the web's table timer or rebuilds the
 * table at once. m_bEnableNotify is off while code writes into the controls, so that such writes
 * are not taken for user input.
 */
#include "ui/luteditor/ColorCorrectionPane.h"
#include "ui/luteditor/ColorCorrectionCoeffsPane.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "model/objectbase/BaseObject.h"
#include "platform/window/core/App.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorpages/CurvePagesCommon.h"
#include "ui/controls/DialogKit.h"
#include "ui/scopes/ScopesQueue.h"
#include "ui/uihelpers/Eyedropper.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

// Ids of their own: the dialog's other panes use most of the LUT page's.
enum : UINT {
    kWebFrame = 2436,
    kHueCaption = 2620,
    kSatCaption = 2621,
    kLightCaption = 2622,
    // The three edits must keep consecutive ids: the EN_CHANGE range and the key handling test for
    // anything from kHueEdit to kLightEdit.
    kHueEdit = 2623,
    kSatEdit = 2624,
    kLightEdit = 2625,
    // kSelectAll to kResetWeb and kSelectOuter to kPickColor are two id ranges in the message map,
    // both leading to OnTool. An id put between them without a case there does nothing when
    // clicked.
    kSelectAll = 2626,
    kSelectRay = 2627,
    kSelectCircle = 2628,
    kSelectCenter = 2629,
    kPin = 2630,
    kResetWeb = 2631,
    kObjects = 2632,
    kRefreshObjects = 2633,
    kHistogramCaption = 2634,
    kHistogramMode = 2465,
    kSizesCaption = 2635,
    kRays = 2636,
    kCircles = 2637,
    kLockSizes = 2638,
    kSelectOuter = 2639,
    kIncrease = 2640,
    kDecrease = 2641,
    kPinNearest = 2642,
    kPickColor = 2643,
    // The reset, offset and slider ids are formed as the first id plus 0, 1 or 2 for hue,
    // saturation and lightness, so each group of three must stay consecutive and in that order.
    kResetHue = 2644,
    kResetSat = 2645,
    kResetLight = 2646,
    kHueOffset = 2647,
    kSatOffset = 2648,
    kLightOffset = 2649,
    kHueSlider = 2650,
    kSatSlider = 2651,
    kLightSlider = 2652,
    kHueStrip = 2653,
    kSatStrip = 2654,
    kLightStrip = 2655,
    kApplyChanges = 2656,
    // The host's Undo and Redo buttons.
    kHostUndo = 2467,
    kHostRedo = 2468,
};

// The web sizes the combos offer.
constexpr int kWebSizes[] = {6, 8, 12, 16, 24};

// The three arrays below share one index, and code relies on fixed places in it: 0 is Select all,
// 4 Pin, 5 Reset web and 10 Pick color. Entries 0 to 5 form the row under the web; the rest fill
// rows of three beside it, so entry 10 lands in column 1, row 1, at x 154, y 110.
constexpr UINT kButtonIds[11] = {kSelectAll, kSelectRay,  kSelectCircle, kSelectCenter,
                                 kPin,       kResetWeb,   kSelectOuter,  kIncrease,
                                 kDecrease,  kPinNearest, kPickColor};
const char* const kButtonIcons[11] = {"IDR_SVG_SELECTALL",
                                      "IDR_SVG_SELECT_RAY",
                                      "IDR_SVG_SELECT_CIRCLE",
                                      "IDR_SVG_SELECT_CENTER",
                                      "IDR_SVG_PIN",
                                      "RESET",
                                      "IDR_SVG_SELECT_LAST",
                                      "IDR_SVG_SELECT_INCREASE",
                                      "IDR_SVG_SELECT_DECREASE",
                                      "IDR_SVG_PIN_NEAREST",
                                      "IDR_SVG_PIPETTE"};
const char* const kButtonTips[11] = {
    "Select all", "Select ray",          "Select circle",      "Select center point", "Pin",
    "Reset web",  "Select outer circle", "Increase selection", "Decrease selection",  "Pin nearest",
    "Pick color"};
// The selection tools: the web's own operation each.
struct SelectionTool {
    UINT id;
    void (CSpiderwebControl::*apply)();
};
// Tools in this table run without an undo request. A tool that needs one, or more than a plain
// call on the web, belongs in the switch of OnTool instead.
constexpr SelectionTool kSelectionTools[] = {{kSelectAll, &CSpiderwebControl::SelectAll},
                                             {kSelectRay, &CSpiderwebControl::SelectRay},
                                             {kSelectCircle, &CSpiderwebControl::SelectCircle},
                                             {kSelectCenter, &CSpiderwebControl::SelectCenter},
                                             {kSelectOuter, &CSpiderwebControl::SelectOuter},
                                             {kIncrease, &CSpiderwebControl::IncreaseSelection},
                                             {kDecrease, &CSpiderwebControl::DecreaseSelection}};

// Turns a position and a size into the edges a RECT holds: Du(110, 2, 7, 150) ends at right 117
// and bottom 152.
RECT Du(int x, int y, int w, int h) {
    return RECT{x, y, x + w, y + h};
}

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_COLOR_CORRECTION;
    t.size = SIZE{196, 214};
    t.style = wk::WS_CHILD;
    // Only a placeholder for the position: OnInitDialog destroys it and creates the web control in
    // its place under the same id.
    t.items.push_back(dlg::Item(kWebFrame, "Static", Du(2, 2, 106, 150)));
    // The hue, saturation and lightness ranges the web corrects, upright beside it.
    const UINT strips[3] = {kHueStrip, kSatStrip, kLightStrip};
    // The strips start at 110, 118 and 126, each 7 wide, so the last ends at 133, short of the
    // column of controls at 136.
    for (int i = 0; i < 3; ++i)
        t.items.push_back(dlg::Label(strips[i], "", Du(110 + 8 * i, 2, 7, 150)));
    // The sample object and the histogram's style beside the web.
    t.items.push_back(dlg::Item(kObjects, "ComboBox", Du(136, 2, 42, 12),
                                wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP));
    t.items.push_back(
        dlg::Button(kRefreshObjects, ColorPageText("Refresh object list"), Du(180, 1, 14, 14)));
    t.items.push_back(
        dlg::Label(kHistogramCaption, ColorPageText("Histogram:"), Du(136, 20, 58, 8)));
    t.items.push_back(dlg::Item(kHistogramMode, "ComboBox", Du(136, 30, 58, 12),
                                wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP));
    // The web's size: rays and rings, locked together at first.
    t.items.push_back(dlg::Label(kSizesCaption, ColorPageText("Sizes:"), Du(136, 48, 58, 8)));
    t.items.push_back(dlg::Item(kRays, "ComboBox", Du(136, 58, 26, 12),
                                wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP));
    t.items.push_back(dlg::Item(kCircles, "ComboBox", Du(164, 58, 26, 12),
                                wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP));
    t.items.push_back(dlg::Button(kLockSizes, ColorPageText("Lock\nUnlock"), Du(136, 74, 14, 14)));
    // Six tools under the web, the other five in the column beside it.
    for (int i = 0; i < 11; ++i)
        t.items.push_back(
            dlg::Button(kButtonIds[i], ColorPageText(kButtonTips[i]),
                        i < 6 ? Du(2 + 18 * i, 156, 16, 14)
                              : Du(136 + 18 * ((i - 6) % 3), 94 + 16 * ((i - 6) / 3), 16, 14)));
    const UINT captions[3] = {kHueCaption, kSatCaption, kLightCaption};
    const UINT edits[3] = {kHueEdit, kSatEdit, kLightEdit};
    const char* names[3] = {"Hue:", "Saturation:", "Lightness:"};
    for (int i = 0; i < 3; ++i) {
        // The columns start at 2, 66 and 130. The reset button ends at x + 63, one unit before the
        // next column, and the last one at 193 still fits the width of 196.
        const int x = 2 + 64 * i;
        t.items.push_back(dlg::Label(captions[i], ColorPageText(names[i]), Du(x, 176, 60, 8)));
        // The edit leaves room for its spin button before the reset button.
        t.items.push_back(dlg::EditBox(edits[i], Du(x, 186, 40, 14)));
        auto offset = dlg::Label(kHueOffset + UINT(i), "+0", Du(x, 189, 40, 8));
        // The offset label lies over the edit of its column, so it starts hidden.
        offset.style &= ~DWORD(wk::WS_VISIBLE);
        t.items.push_back(offset);
        t.items.push_back(
            dlg::Button(kResetHue + UINT(i), ColorPageText("Reset"), Du(x + 53, 186, 10, 14)));
        t.items.push_back(dlg::Label(kHueSlider + UINT(i), "", Du(x, 202, 62, 10)));
    }
    auto apply = dlg::Button(kApplyChanges, ColorPageText("Apply changes"), Du(136, 142, 58, 14));
    apply.style &= ~DWORD(wk::WS_VISIBLE);
    t.items.push_back(apply);
    return t;
}

// Without an app or a backend the clock stays at 0. OnEditChange then sees no pause between
// changes and treats them all as one burst.
std::uint64_t NowMs() {
    wk::App* app = wk::App::Get();
    return app && app->GetBackend() ? app->GetBackend()->NowMs() : 0;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CColorCorrectionPane, wk::Page)
WK_ON_WM_SIZE()
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, kHueEdit, kLightEdit, OnEditChange)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, kSelectAll, kResetWeb, OnTool)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, kSelectOuter, kPickColor, OnTool)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, kResetHue, kResetLight, OnResetChannel)
WK_ON_BN_CLICKED(kRefreshObjects, RefreshObjectList)
WK_ON_CONTROL(wk::CBN_SELCHANGE, kObjects, OnObjectSelChange)
WK_ON_CONTROL(wk::CBN_SELCHANGE, kHistogramMode, OnHistogramSelChange)
WK_ON_CONTROL_RANGE(wk::CBN_SELCHANGE, kRays, kCircles, OnSizesSelChange)
WK_ON_BN_CLICKED(kLockSizes, OnLockSizes)
WK_ON_BN_CLICKED(kApplyChanges, ApplyChanges)
WK_ON_MESSAGE(WM_SLIDER_CHANGED, OnSliderChanged)
WK_ON_MESSAGE(WM_SLIDER_DRAGEND, OnSliderReleased)
WK_ON_MESSAGE(WM_SLIDER_DRAGBEGIN, OnStripPressed)
WK_ON_MESSAGE(WM_SLIDER_RANGERESET, OnStripReset)
WK_ON_MESSAGE(wk::WM_SHOWWINDOW, OnShowWindowMsg)
WK_END_MESSAGE_MAP()

CColorCorrectionPane::CColorCorrectionPane() : wk::Page(IDD_COLOR_CORRECTION) {
    // The base class gets only the id, so the template is registered here, before the window can
    // be created from it.
    dlg::EnsureTemplate(IDD_COLOR_CORRECTION, MakeTemplate);
}

CColorCorrectionPane::~CColorCorrectionPane() {
    // The connected slot captures this, so it is cut before the members it uses are destroyed.
    m_Connection.disconnect();
}

void CColorCorrectionPane::SetPageBus(ColorPageSignal* bus) {
    // The old connection goes first, so a second call never leaves the pane listening to two
    // buses. With null the pane stays usable but silent: RequestUndo, Emit and SelectSampleObject
    // test the pointer before they send.
    m_Connection.disconnect();
    m_pBus = bus;
    m_Web.SetNotifySignal(bus);
    // The host keeps the undo history of its whole record.
    m_Web.SetPaneOwned(true);
    if (bus)
        m_Connection = bus->connect([this](double* p, int code) { OnBus(p, code); });
}

CSlideredSpinEdit& CColorCorrectionPane::GetEdit(int component) {
    return component == 0 ? m_HueEdit : component == 1 ? m_SatEdit : m_LightEdit;
}

BOOL CColorCorrectionPane::OnInitDialog() {
    wk::Page::OnInitDialog();
    // Clipping keeps the pane's own background painting off the web and the other child windows.
    ModifyStyle(0, wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS);
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    wk::DDX dx(this, false);
    for (int i = 0; i < 11; ++i) {
        CXTPButtonEx& b = m_Buttons[std::size_t(i)];
        wk::DDX_Control(&dx, kButtonIds[i], b);
        b.SetFlatStyle(TRUE);
        // Among these tools only the web's reset icon comes in a variant per theme, so the suffix
        // goes to index 5 alone.
        b.SetSvgIcon(SIZE{0, 0}, std::string(kButtonIcons[i]) + (i == 5 ? suffix : ""));
        MoveCaptionToTooltip(&b);
    }
    RECT area{};
    if (wk::Wnd* frame = GetDlgItem(kWebFrame)) {
        // GetWindowRect answers in screen coordinates, while a child is created in those of its
        // parent. The placeholder is destroyed before the web is created, so two children never
        // share kWebFrame. If there is no placeholder, the web starts with an empty area.
        frame->GetWindowRect(&area);
        ScreenToClient(&area);
        frame->DestroyWindow();
    }
    m_Web.Create("CSpiderwebControl", "", wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, area,
                 this, kWebFrame);
    m_Web.Resize(area.right - area.left, area.bottom - area.top);
    m_Web.SetBackgroundPainter(&m_Histogram);
    wk::DDX_Control(&dx, kObjects, m_Objects);
    wk::DDX_Control(&dx, kHistogramMode, m_HistogramMode);
    wk::DDX_Control(&dx, kRefreshObjects, m_Refresh);
    m_Refresh.SetFlatStyle(TRUE);
    m_Refresh.SetSvgIcon(SIZE{0, 0}, "IDR_SVG_REFRESH");
    MoveCaptionToTooltip(&m_Refresh);
    // The order matters: OnHistogramSelChange passes the row number on as the histogram mode, so
    // Projection is 0 and Cylinder 1.
    m_HistogramMode.AddString(dlg::Key("Common.HistogramProj", "Projection"));
    m_HistogramMode.AddString(dlg::Key("Common.HistogramCylinder", "Cylinder"));
    m_HistogramMode.SetCurSel(0);
    wk::DDX_Control(&dx, kRays, m_Rays);
    wk::DDX_Control(&dx, kCircles, m_Circles);
    // Both combos list the sizes in the order of kWebSizes, which lets the row number serve as the
    // index into it. Row 0 is 6; ShowSizes selects the web's real counts once a stage is loaded.
    for (int n : kWebSizes) {
        m_Rays.AddString(std::to_string(n));
        m_Circles.AddString(std::to_string(n));
    }
    m_Rays.SetCurSel(0);
    m_Circles.SetCurSel(0);
    // "Lock\nUnlock": the two tooltips of the lock button.
    wk::DDX_Control(&dx, kLockSizes, m_Lock);
    // The break may be a real newline or the two characters backslash and n. "Lock", newline,
    // "Unlock" is cut at 4 and the second tip starts at 5; with the two characters it starts at 6.
    // A caption with no break serves whole as both tips.
    std::string caption = m_Lock.GetWindowText();
    std::size_t cut = caption.find('\n');
    std::size_t skip = 1;
    if (cut == std::string::npos && (cut = caption.find("\\n")) != std::string::npos)
        skip = 2;
    m_strLockTip = caption.substr(0, cut);
    m_strUnlockTip = cut == std::string::npos ? caption : caption.substr(cut + skip);
    m_Lock.SetWindowText("");
    m_Lock.SetFlatStyle(TRUE);
    UpdateLockButton();
    for (int i = 0; i < 3; ++i) {
        CXTPButtonEx& b = m_Resets[std::size_t(i)];
        wk::DDX_Control(&dx, kResetHue + UINT(i), b);
        b.SetFlatStyle(TRUE);
        b.SetSvgIcon(SIZE{0, 0}, "RESET" + suffix);
        MoveCaptionToTooltip(&b);
        SetResize(kResetHue + UINT(i), 0, 1, 0, 1);
    }
    // The fields come before the sliders, whose Attach is handed them.
    m_Fields.edits = {&m_HueEdit, &m_SatEdit, &m_LightEdit};
    m_Fields.Attach(*this, {kHueEdit, kSatEdit, kLightEdit});
    m_Sliders.Attach(*this, {kHueSlider, kSatSlider, kLightSlider},
                     {kHueOffset, kSatOffset, kLightOffset}, m_Fields);
    m_Strips.Attach(*this, {kHueStrip, kSatStrip, kLightStrip}, true,
                    dlg::Key("Common.HistogramTooltip", "Range"));
    // The web takes the growth of the pane in both directions and the strips grow in height only.
    // Controls below the web move with the bottom edge, those beside it with the right edge.
    SetResize(kWebFrame, 0, 0, 1, 1);
    for (UINT id : {UINT(kHueStrip), UINT(kSatStrip), UINT(kLightStrip)})
        SetResize(id, 1, 0, 1, 1);
    for (UINT id : {UINT(kHueSlider), UINT(kSatSlider), UINT(kLightSlider), UINT(kHueOffset),
                    UINT(kSatOffset), UINT(kLightOffset)})
        SetResize(id, 0, 1, 0, 1);
    SetResize(kApplyChanges, 1, 0, 1, 0);
    for (UINT id :
         {UINT(kObjects), UINT(kRefreshObjects), UINT(kHistogramCaption), UINT(kHistogramMode),
          UINT(kSizesCaption), UINT(kRays), UINT(kCircles), UINT(kLockSizes)})
        SetResize(id, 1, 0, 1, 0);
    for (int i = 0; i < 11; ++i)
        if (i < 6)
            SetResize(kButtonIds[i], 0, 1, 0, 1);
        else
            SetResize(kButtonIds[i], 1, 0, 1, 0);
    for (UINT id : {UINT(kHueCaption), UINT(kSatCaption), UINT(kLightCaption), UINT(kHueEdit),
                    UINT(kSatEdit), UINT(kLightEdit)})
        SetResize(id, 0, 1, 0, 1);
    // The combo is still empty here, so no object counts as chosen. If the host lists any, the
    // first one is selected and reported on the bus during this call.
    RefreshObjectList();
    // OnEditChange and OnSliderChanged ignore everything while this is false, so it is set only
    // after the controls are attached and filled.
    m_bEnableNotify = true;
    UpdateFromSelection();
    return TRUE;
}

void CColorCorrectionPane::OnResetChannel(UINT id) {
    const int component = int(id - kResetHue);
    // A channel no selected point has changed leaves the history as it is.
    colorweb::CColorWeb trial = m_Web.Web();
    // The reset is tried on a copy because the undo request must go out while the web still holds
    // the old values, and it should go out only if something will change.
    if (!trial.ResetSelectedComponent(component))
        return;
    RequestUndo();
    m_Web.Web().ResetSelectedComponent(component);
    m_Web.RebuildLut(false);
    m_Web.Repaint();
    UpdateFromSelection();
}

// The button shows what the web answers, not the click itself. The pick can end elsewhere, by a
// click on a colour or by Escape, so UpdatePickButton sets the state again on code 10008 and at
// each refresh.
void CColorCorrectionPane::OnPickColor() {
    if (!m_Web.IsWindowEnabled())
        return;
    // The pick runs in the web: the pointer shows where a colour sits on it until a click.
    m_Buttons[10].SetChecked(m_Web.SetColorPicking(true) ? TRUE : FALSE);
}

void CColorCorrectionPane::UpdatePickButton() {
    // The bus may be connected before the window exists, so a code can arrive while the button has
    // no window yet.
    if (m_Buttons[10].GetSafeHwnd())
        m_Buttons[10].SetChecked(m_Web.IsPickingColor() ? TRUE : FALSE);
}

// TRUE means the key was used up here and goes no further. Escape during a pick comes first, then
// the Ctrl keys, then Shift with an arrow; what none of them takes goes to the base class.
BOOL CColorCorrectionPane::PreTranslateMessage(wk::MSG* msg) {
    if (msg->message != wk::WM_KEYDOWN ||
        !(msg->hwnd == m_hWnd || IsChild(wk::Wnd::FromHandle(msg->hwnd))))
        return wk::Page::PreTranslateMessage(msg);
    const WPARAM key = msg->wParam;
    if (key == WPARAM(wk::VK_ESCAPE) && m_Web.IsPickingColor()) {
        m_Web.SetColorPicking(false);
        return TRUE;
    }
    // The key goes to the focus window.
    wk::Wnd* focus = wk::Wnd::FromHandle(msg->hwnd);
    // The focus may sit in a window inside the edit control, so the caller tests the parent as
    // well.
    auto isField = [](const wk::Wnd* w) {
        const int id = w ? w->GetDlgCtrlID() : 0;
        return id >= int(kHueEdit) && id <= int(kLightEdit);
    };
    const bool inEdit = focus && (isField(focus) || isField(focus->GetParent()));
    // A negative key state means that the key is held down.
    if (wk::GetKeyState(wk::VK_CONTROL) < 0) {
        // In an edit Ctrl+A is left to the edit, to select its text.
        if (key == WPARAM('A') && !inEdit) {
            OnTool(kSelectAll);
            return TRUE;
        }
        if (key == WPARAM('Z') || key == WPARAM('Y')) {
            // The host keeps the history: its Undo or Redo button.
            const UINT id = key == WPARAM('Z') ? kHostUndo : kHostRedo;
            // Climbs from the parent until a window owns the button, then sends it the command a
            // click would send. Ctrl+Z and Ctrl+Y are used up even in an edit or when no such host
            // is found, so an edit never undoes its text on its own.
            for (wk::Wnd* host = GetParent(); host; host = host->GetParent())
                if (host->GetDlgItem(id)) {
                    host->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(id, wk::BN_CLICKED),
                                      LPARAM(host->GetDlgItemHwnd(id)));
                    break;
                }
            return TRUE;
        }
    } else if (!inEdit && wk::GetKeyState(wk::VK_SHIFT) < 0) {
        // Stays true only for the four arrows; any other key with Shift goes on to the base class.
        bool done = true;
        if (key == WPARAM(wk::VK_LEFT) || key == WPARAM(wk::VK_RIGHT))
            m_Web.RotateSelection(key == WPARAM(wk::VK_LEFT) ? -1 : 1);
        else if (key == WPARAM(wk::VK_UP))
            m_Web.MoveSelectionOutward();
        else if (key == WPARAM(wk::VK_DOWN))
            m_Web.MoveSelectionInward();
        else
            done = false;
        if (done) {
            m_Web.Repaint();
            UpdateFromSelection();
            return TRUE;
        }
    }
    return wk::Page::PreTranslateMessage(msg);
}

// Refills the combo and keeps the choice by object id, not by row. With 7 chosen, a new list of 3,
// 7, 9 selects row 1 and reports nothing; a list of 3, 9 falls back to row 0 and reports 3. The id
// must be read before m_ObjectIDs is cleared, since it is looked up there.
void CColorCorrectionPane::RefreshObjectList() {
    const int chosen = GetSelectedObjectID();
    m_ObjectIDs.clear();
    if (!m_Objects.GetSafeHwnd())
        return;
    m_Objects.ResetContent();
    int index = -1;
    if (m_ListObjects)
        for (const auto& [id, text] : m_ListObjects()) {
            m_Objects.AddString(text);
            if (id == chosen)
                index = int(m_ObjectIDs.size());
            // Filled in step with the combo, so a row number is also the index of its id. The
            // combo must therefore keep the order in which strings are added.
            m_ObjectIDs.push_back(id);
        }
    if (index < 0 && !m_ObjectIDs.empty())
        index = 0;
    // With an empty list this is -1, which clears the selection.
    m_Objects.SetCurSel(index);
    if (GetSelectedObjectID() != chosen)
        SelectSampleObject(true);
}

// Answers -1 when the combo has no window, has no selection, or its row has no id.
int CColorCorrectionPane::GetSelectedObjectID() const {
    const int i = m_Objects.GetSafeHwnd() ? m_Objects.GetCurSel() : -1;
    return i >= 0 && i < int(m_ObjectIDs.size()) ? m_ObjectIDs[std::size_t(i)] : -1;
}

void CColorCorrectionPane::SelectSampleObject(bool mark) {
    const int chosen = GetSelectedObjectID();
    // The bus carries pointers to double, so the id travels as one. It points to a local variable:
    // a receiver must read it during the call and not keep the pointer.
    double id = chosen;
    m_Histogram.SetObjectId(chosen);
    if (m_pBus)
        (*m_pBus)(&id, kSampleObjectChosen);
    if (!mark || !m_FindObject)
        return;
    // One lock covers the whole loop, so whoever takes the same lock never sees two listed objects
    // marked halfway through a switch. Each listed object that is found gets its mark set or
    // cleared; with -1 chosen, all of them are cleared.
    scopes::CFrameSampleRegistry& registry = scopes::GetFrameSampleRegistry();
    std::lock_guard<std::mutex> guard(registry.GetLock());
    for (int listed : m_ObjectIDs)
        if (CBaseObject* o = m_FindObject(listed))
            registry.MarkSample(*o, listed == chosen);
}

void CColorCorrectionPane::StopSampling() {
    m_Web.StopLutTimer();
    m_Histogram.StopFrameSampling();
}

// Clears the marks but keeps the combo's choice, so the next time the pane is shown the chosen
// object is marked again.
void CColorCorrectionPane::UnmarkSampleObjects() {
    if (!m_FindObject)
        return;
    scopes::CFrameSampleRegistry& registry = scopes::GetFrameSampleRegistry();
    std::lock_guard<std::mutex> guard(registry.GetLock());
    for (int listed : m_ObjectIDs)
        if (CBaseObject* o = m_FindObject(listed))
            registry.MarkSample(*o, false);
}

// Hiding stops the timer and the frame sampling but leaves the object marked; UnmarkSampleObjects
// is the call that clears marks.
LRESULT CColorCorrectionPane::OnShowWindowMsg(WPARAM shown, LPARAM) {
    if (shown) {
        m_Histogram.StartFrameSampling();
        SelectSampleObject(true);
    } else {
        StopSampling();
    }
    return 0;
}

void CColorCorrectionPane::OnObjectSelChange() {
    m_Web.StopLutTimer();
    SelectSampleObject(true);
}

void CColorCorrectionPane::UpdateLockButton() {
    if (!m_Lock.GetSafeHwnd())
        return;
    m_Lock.SetTooltip(LockTip());
    m_Lock.SetSvgIcon(SIZE{0, 0}, m_bSizesLocked ? "IDR_SVG_LOCKCHAIN" : "IDR_SVG_UNLOCKCHAIN");
}

void CColorCorrectionPane::ShowSizes() {
    if (!m_Rays.GetSafeHwnd())
        return;
    int rays = 0, rings = 0;
    m_Web.GetWebSize(&rays, &rings);
    // A count the combos do not offer leaves that combo as it is.
    for (int i = 0; i < int(std::size(kWebSizes)); ++i) {
        if (kWebSizes[i] == rays)
            m_Rays.SetCurSel(i);
        if (kWebSizes[i] == rings)
            m_Circles.SetCurSel(i);
    }
}

void CColorCorrectionPane::OnSizesSelChange(UINT id) {
    int r = m_Rays.GetCurSel(), c = m_Circles.GetCurSel();
    if (r < 0 || c < 0)
        return;
    // The combos share one list of sizes, so equal rows mean equal counts. With rays at 12 (row 2)
    // and circles changed to 16 (row 3), r becomes 3 and both are 16. The variables are updated
    // along with the combos because the new size is taken from them below.
    if (m_bSizesLocked && r != c) {
        // The combo the user changed leads.
        if (id == kCircles)
            m_Rays.SetCurSel(r = c);
        else
            m_Circles.SetCurSel(c = r);
    }
    RequestUndo();
    m_Web.SetWebSize(kWebSizes[c], kWebSizes[r]);
    m_Web.StartLutTimer();
    UpdateFromSelection();
}

// Unlocking changes only the button. Locking with 8 rays and 24 rings goes through
// OnSizesSelChange as if the rays had been changed: the rings become 8 and the host is asked for
// an undo step. With equal sizes the web stays untouched.
void CColorCorrectionPane::OnLockSizes() {
    m_bSizesLocked = !m_bSizesLocked;
    UpdateLockButton();
    // Locked while the combos differ: the rings follow the rays.
    if (m_bSizesLocked && m_Rays.GetCurSel() != m_Circles.GetCurSel()) {
        m_Rays.SetFocus();
        OnSizesSelChange(kRays);
    }
}

void CColorCorrectionPane::OnHistogramSelChange() {
    m_Web.StopLutTimer();
    // With nothing selected the combo answers -1, which is taken as mode 0.
    m_Histogram.SetHistogramMode(std::max(0, m_HistogramMode.GetCurSel()));
    if (GetSelectedObjectID() >= 0)
        m_Histogram.RegisterHistogramRequest();
}

// The sizes and fields are read from the web, so they are shown only after it has loaded the
// record. No undo step is requested here: loading is not an edit.
void CColorCorrectionPane::LoadStage(const colorweb::CColorWebData& record) {
    m_Web.LoadFromData(record);
    ShowSizes();
    UpdateFromSelection();
}

// Codes 10007 and 10008 are handled before the payload test, as their payload is not used. The
// pane also hears what it sends itself; its undo requests and 10003 fall outside 1 to 6 and end
// here without effect.
void CColorCorrectionPane::OnBus(double* payload, int code) {
    if (code == 10007) {
        ShowSizes();
        UpdateFromSelection();
        return;
    }
    if (code == 10008) {
        UpdatePickButton();
        UpdateFromSelection();
        return;
    }
    // The coefficients pane's ranges and fades, so the web shows what the stage holds.
    if (code < 1 || code > 6 || !payload)
        return;
    colorweb::CColorWeb& web = m_Web.Web();
    // Odd codes carry a range and even ones its softness: 1 and 2 for hue, 3 and 4 for saturation,
    // 5 and 6 for lightness. Each payload is two doubles. Only 6 can reach the default, since
    // other codes were turned away above.
    switch (code) {
    case 1:
        m_Web.SetHueRange(payload[0], payload[1]);
        break;
    case 2:
        // Neither is negative here: the pane sends its fields.
        m_Web.SetHueSoftness(std::max(0.0, payload[0]), std::max(0.0, payload[1]));
        break;
    case 3:
        m_Web.SetSaturationRange(payload[0], payload[1]);
        break;
    case 4:
        m_Web.SetSaturationSoftness(payload[0], payload[1]);
        break;
    case 5:
        m_Web.SetLightnessRange(payload[0], payload[1]);
        break;
    default:
        m_Web.SetLightnessSoftness(payload[0], payload[1]);
        break;
    }
    // The strips are drawn from the web and not from the payload, so they show what the web holds
    // after the call.
    m_Strips.Show(web);
    m_Web.Repaint();
}

// Must be called before the web is changed, so that the host can record the old state. The payload
// is null, so a listener has to look at the code before it reads any value.
void CColorCorrectionPane::RequestUndo() {
    if (m_pBus)
        (*m_pBus)(nullptr, 10010);
}

void CColorCorrectionPane::Emit(double value, int code) {
    // The address of a parameter, valid only until the call returns; listeners must copy the
    // value.
    if (m_pBus)
        (*m_pBus)(&value, code);
}

void CColorCorrectionPane::ApplyChanges() {
    // The table is built at once here, so a timer that is still running is stopped first.
    m_Web.StopLutTimer();
    m_Web.RebuildLut(true);
}

void CColorCorrectionPane::UpdateFromSelection() {
    if (!GetSafeHwnd())
        return;
    // Saved and put back instead of simply set to true, so a caller that has already turned
    // notifications off keeps them off. Without this the numbers written below would come back
    // through OnEditChange as typing.
    const bool saved = m_bEnableNotify;
    m_bEnableNotify = false;
    UpdatePickButton();
    m_Strips.Show(m_Web.Web());
    const colorweb::ColorWebSelectionSummary summary = m_Fields.Show(m_Web, true);
    // A disabled web counts as having no selection, which turns off the rows and the selection
    // tools together.
    const bool any = summary.count > 0 && m_Web.IsWindowEnabled();
    // Without a selection the rows and the tools that need one are disabled.
    m_Sliders.Enable(any);
    m_Sliders.Show(summary, any);
    for (UINT id : {UINT(kPin), UINT(kPinNearest), UINT(kSelectRay), UINT(kSelectCircle),
                    UINT(kIncrease), UINT(kDecrease)})
        if (wk::Wnd* b = GetDlgItem(id))
            b->EnableWindow(any);
    for (CXTPButtonEx& b : m_Resets)
        b.EnableWindow(any);
    // Select all looks pressed only while every point is selected, and Pin while the selection
    // summary says pinned.
    m_Buttons[0].SetChecked(any && summary.count == m_Web.GetPointCount() ? TRUE : FALSE);
    m_Buttons[4].SetChecked(any && summary.pinned ? TRUE : FALSE);
    m_bEnableNotify = saved;
}

void CColorCorrectionPane::OnEditChange(UINT id) {
    if (!m_bEnableNotify || !m_Web.Web().FirstSelectedPoint())
        return;
    const int component = id == kHueEdit ? 0 : id == kSatEdit ? 1 : 2;
    const std::uint64_t now = NowMs();
    // One undo step per burst of typing with pauses under 500 ms.
    if (!(GetEdit(component).GetStyle() & wk::WS_VISIBLE))
        return;
    // Steps of a burst of typing (changes under 500 ms apart): the state before the first change
    // and, from the third change on, the one before the latest change.
    if (!m_bHasEditTick || now - m_nLastEditTick > 499) {
        // With changes at 0, 200, 400 and 1000 ms, the first sends an undo request with -1, the
        // second one with 0, and the third drops the latest step and requests a new one. The
        // fourth comes 600 ms after the third, so it starts a new burst.
        m_nEditBurst = 1;
        Emit(-1, kCoeffsUndo);
    } else if (++m_nEditBurst <= 2) {
        Emit(0, kCoeffsUndo);
    } else {
        Emit(-1, kCoeffsDropUndo);
        Emit(-1, kCoeffsUndo);
    }
    m_Fields.Apply(m_Web, component);
    const bool saved = m_bEnableNotify;
    m_bEnableNotify = false;
    // The field counts in hundredths: a position of 25 reaches the slider as 0.25. Notifications
    // are off meanwhile, so the slider's move is not handled as a drag.
    m_Sliders.FollowField(component, GetEdit(component).GetPos() / 100.0);
    m_bEnableNotify = saved;
    // The pause is measured from the latest change and not from the start of the burst, so steady
    // typing stays one burst however long it lasts.
    m_nLastEditTick = now;
    m_bHasEditTick = true;
}

void CColorCorrectionPane::OnTool(UINT id) {
    for (const SelectionTool& tool : kSelectionTools)
        if (tool.id == id) {
            (m_Web.*tool.apply)();
            UpdateFromSelection();
            return;
        }
    switch (id) {
    case kPickColor:
        // Returns without a refresh: the selection cannot have changed before the user picks a
        // colour.
        OnPickColor();
        return;
    case kPinNearest:
        RequestUndo();
        m_Web.Web().TogglePinNeighbours();
        m_Web.StartLutTimer();
        m_Web.Repaint();
        break;
    case kPin:
        RequestUndo();
        // Released pins let the points follow again: the table changes.
        if (m_Web.Web().TogglePinSelected() < 0)
            m_Web.StartLutTimer();
        m_Web.Repaint();
        break;
    case kResetWeb:
        RequestUndo();
        m_Web.ResetAll(false, false);
        // A full reset rebuilds the table at once, where the pin tools leave it to the timer.
        m_Web.RebuildLut(false);
        break;
    default:
        return;
    }
    UpdateFromSelection();
}

// ---- sliders and strips -------------------------------------------------------------------------

void CColorCorrectionPane::OnSize(UINT type, int cx, int cy) {
    // The base class moves the controls first; the spin buttons and strips depend on the new
    // places and sizes. A size message can also arrive before the edits have windows, hence the
    // test below.
    wk::Page::OnSize(type, cx, cy);
    // The spin buttons stay beside their edits.
    for (CSlideredSpinEdit* e : {&m_HueEdit, &m_SatEdit, &m_LightEdit})
        if (e->GetSafeHwnd())
            e->PlaceSpin();
    m_Strips.Paint();
}

LRESULT CColorCorrectionPane::OnSliderChanged(WPARAM w, LPARAM) {
    if (!m_bEnableNotify)
        return 0;
    // Sliders and strips send the same message with their window handle in w. The value sliders
    // are tried first, and what is not one of them is looked up among the strips.
    if (const int component = m_Sliders.SliderOf(w); component >= 0) {
        if (!m_Web.Web().FirstSelectedPoint())
            return 0;
        // Only a change outside a running drag asks for an undo step, so a whole drag is undone in
        // one go.
        if (!m_Sliders.InDrag())
            RequestUndo();
        m_bEnableNotify = false;
        m_Sliders.OnChanged(m_Web, component);
        // The test at the top has shown that the flag was true, so it needs no saved copy.
        m_bEnableNotify = true;
        return 0;
    }
    const int row = m_Strips.RowOf(w, 0);
    if (row < 0 || !m_Web.IsWindowEnabled())
        return 0;
    // Three changes and then a release make one undo request: the first sets the flag, and
    // OnSliderReleased clears it for the next drag.
    if (!m_bStripDrag) {
        RequestUndo();
        m_bStripDrag = true;
    }
    m_Strips.ToWeb(m_Web, row);
    m_Web.ShowRangeOverlay(true);
    m_Web.Repaint();
    // Tells the host which row moved: 1 for hue, 100 for saturation, 1000 for lightness. It is
    // sent after ToWeb, so a host that reads the web on this code finds the new range.
    Emit(row == 0 ? 1 : row == 1 ? 100 : 1000, 10003);
    m_Web.StartLutTimer();
    return 0;
}

LRESULT CColorCorrectionPane::OnSliderReleased(WPARAM w, LPARAM) {
    // When EndWebRowDrag answers false, the release is taken as the end of a strip drag, and the
    // next strip change asks for a new undo step.
    if (!EndWebRowDrag(m_Sliders, w, m_Web, m_bEnableNotify))
        m_bStripDrag = false;
    return 0;
}

// The press carries the strip in l, where a change carries it in w. It only shows the range
// overlay; the undo request waits for the first real change, so a plain click leaves no step
// behind.
LRESULT CColorCorrectionPane::OnStripPressed(WPARAM, LPARAM l) {
    if (m_Strips.RowOf(0, l) >= 0) {
        m_Web.ShowRangeOverlay(true);
        m_Web.Repaint();
    }
    return 0;
}

LRESULT CColorCorrectionPane::OnStripReset(WPARAM w, LPARAM l) {
    const int row = m_Strips.RowOf(w, l);
    if (row < 0 || !m_Web.IsWindowEnabled())
        return 0;
    // The order counts: the undo request while the old range still stands, then the reset in the
    // web, then the strips redrawn from it.
    RequestUndo();
    m_Strips.ResetToWeb(m_Web, row);
    m_Strips.Show(m_Web.Web());
    // The host takes the ranges first, then the table is rebuilt at once.
    Emit(-1, 10003);
    m_Web.StopLutTimer();
    m_Web.RebuildLut(true);
    return 0;
}

} // namespace qc::ui
