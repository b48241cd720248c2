/*
 * Runs the page that corrects a 3-D LUT through a web of points: it lays out the controls, turns
 * their messages into calls on the web, and shows the web's state in them again. Tools change the
 * selection or the points, then UpdateFromSelection refills the fields, sliders and range strips
 * with notifications off, so showing a value is not taken for an edit. The object is not kept here
 * but asked for over the pane's signal, which also carries undo requests and redraws. A handler
 * that changes points asks for its undo step before touching the web, then rebuilds the LUT or
 * starts its timer.
 */
#include "ui/colorgrading/LUTAdjustments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "formats/lut/ResourceLUT.h"
#include "model/library/ResourceLibrary.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorgrading/GradingPageCommon.h"
#include "ui/colorpages/CurvePagesCommon.h"
#include "ui/controls/DialogKit.h"
#include "ui/controls/PopupHandler.h"
#include "ui/uihelpers/Eyedropper.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

using formats::CResourceLUT;

namespace {

// The values matter as well as the names: the message map routes the spans kHueEdit to kLightEdit
// and kPin to kDecrease, so a new tool button needs an id from 2451 to 2474 to reach OnTool.
enum : UINT {
    kWebFrame = 2436,
    kHueCaption = 2438,
    kSatCaption = 2439,
    kLightCaption = 2440,
    kHueRelative = 2441,
    kHueEdit = 2442,
    kSatEdit = 2443,
    kSatRelative = 2444,
    kLightEdit = 2445,
    kLightRelative = 2446,
    kWebSizeLabel = 2447,
    kLutLabel = 2448,
    kWebSize = 2449,
    kPin = 2451,
    kSelectAll = 2453,
    kResetWeb = 2454,
    kSelectCircle = 2456,
    kSelectRay = 2458,
    kResetHue = 2459,
    kResetSat = 2460,
    kResetLight = 2461,
    kSelectCenter = 2471,
    kSelectOuter = 2472,
    kPick = 2455,
    kPinNearest = 2462,
    kIncrease = 2473,
    kDecrease = 2474,
    kLutCombo = 2567,
    kInterpolation = 2568,
    kLightRange = 2469,
    kHueRange = 2470,
    kSatRange = 2478,
    kRangesLabel = 2479,
    kHueSlider = 2437,
    kSatSlider = 1319,
    kLightSlider = 1320,
};
// Both arrays run hue, saturation, lightness, so an index is the component number 0, 1 or 2 used
// throughout the page. The ids themselves are not in that order: kLightRange is below kHueRange.
constexpr UINT kSliderIds[3] = {kHueSlider, kSatSlider, kLightSlider};
constexpr UINT kRangeIds[3] = {kHueRange, kSatRange, kLightRange};

// The combo box is filled in this order, so its selection is an index here: selection 2 means 12
// rays and 12 rings.
constexpr int kWebSizes[5] = {6, 8, 12, 16, 24};
// Code elsewhere uses positions in this array: 0 is select all, 5 pin, 6 reset web, 7 to 9 the
// component resets, 10 and 11 increase and decrease. The icons and the template's tips follow the
// same order, so all three change together.
constexpr UINT kButtonIds[12] = {kSelectAll,   kSelectRay,  kSelectCircle, kSelectCenter,
                                 kSelectOuter, kPin,        kResetWeb,     kResetHue,
                                 kResetSat,    kResetLight, kIncrease,     kDecrease};
const char* const kButtonIcons[12] = {"IDR_SVG_SELECTALL",
                                      "IDR_SVG_SELECT_RAY",
                                      "IDR_SVG_SELECT_CIRCLE",
                                      "IDR_SVG_SELECT_CENTER",
                                      "IDR_SVG_SELECT_LAST",
                                      "IDR_SVG_PIN",
                                      "RESET",
                                      "RESET",
                                      "RESET",
                                      "RESET",
                                      "IDR_SVG_SELECT_INCREASE",
                                      "IDR_SVG_SELECT_DECREASE"};

using grading::Du;

// Positions are given to Du, with the controls in a column that starts at x = 184, right of the
// web. Button captions are the tooltip texts, which OnInitDialog moves off the buttons.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_LUT_ADJUSTMENTS;
    t.size = SIZE{360, 184};
    t.style = wk::WS_CHILD;
    t.items.push_back(dlg::Item(kWebFrame, "Static", Du(2, 2, 176, 178)));
    const int x = 184;
    t.items.push_back(dlg::Label(kWebSizeLabel, ColorPageText("Web size:"), Du(x, 21, 44, 8)));
    t.items.push_back(
        dlg::Item(kWebSize, wk::kComboBoxClass, Du(x + 46, 18, 50, 14), wk::CBS_DROPDOWNLIST));
    t.items.push_back(dlg::Button(kPick, ColorPageText("Pick color"), Du(x + 100, 18, 16, 14)));
    t.items.push_back(
        dlg::Button(kPinNearest, ColorPageText("Pin nearest"), Du(x + 118, 18, 16, 14)));
    const char* tips[12] = {"Select all",          "Select ray",          "Select circle",
                            "Select center point", "Select outer circle", "Pin",
                            "Reset web",           "Reset hue",           "Reset saturation",
                            "Reset lightness",     "Increase selection",  "Decrease selection"};
    // The first seven buttons fill slots 0 to 6 of the tool row; the component resets, 7 to 9, are
    // placed beside their fields further down.
    for (int i = 0; i < 7; ++i)
        t.items.push_back(
            dlg::Button(kButtonIds[i], ColorPageText(tips[i]), Du(x + 18 * i, 34, 16, 14)));
    // Subtracting 3 closes the gap the resets leave: button 10 takes slot 7, at 184 + 126 = 310,
    // and button 11 takes slot 8, at 328.
    for (int i = 10; i < 12; ++i)
        t.items.push_back(
            dlg::Button(kButtonIds[i], ColorPageText(tips[i]), Du(x + 18 * (i - 3), 34, 16, 14)));
    const UINT captions[3] = {kHueCaption, kSatCaption, kLightCaption};
    const UINT edits[3] = {kHueEdit, kSatEdit, kLightEdit};
    const UINT relatives[3] = {kHueRelative, kSatRelative, kLightRelative};
    const char* names[3] = {"Hue:", "Saturation:", "Lightness:"};
    for (int i = 0; i < 3; ++i) {
        const int y = 50 + 16 * i;
        t.items.push_back(dlg::Label(captions[i], ColorPageText(names[i]), Du(x, y + 3, 44, 8)));
        t.items.push_back(dlg::EditBox(edits[i], Du(x + 46, y, 52, 14)));
        auto relative = dlg::Label(relatives[i], "+0", Du(x + 46, y + 3, 52, 8));
        // The label lies over the edit box of its row, so it starts hidden. OnSize also relies on
        // the two sharing a left edge.
        relative.style &= ~DWORD(wk::WS_VISIBLE);
        t.items.push_back(relative);
        t.items.push_back(
            dlg::Button(kButtonIds[7 + i], ColorPageText(tips[7 + i]), Du(x + 108, y, 16, 14)));
        t.items.push_back(dlg::Label(kSliderIds[i], "", Du(x + 128, y, 44, 14)));
    }
    t.items.push_back(dlg::Label(kLutLabel, ColorPageText("LUT:"), Du(x, 5, 24, 8)));
    t.items.push_back(
        dlg::Item(kLutCombo, wk::kComboBoxClass, Du(x + 26, 2, 122, 14), wk::CBS_DROPDOWNLIST));
    t.items.push_back(dlg::Button(kInterpolation, "v", Du(x + 150, 2, 22, 14)));
    // The ranges the web corrects: hue, saturation, lightness.
    t.items.push_back(dlg::Label(kRangesLabel, ColorPageText("Range:"), Du(x, 101, 26, 8)));
    // Strips are 46 wide at a step of 49, so the third one starts at 184 + 28 + 98 = 310 and ends
    // at 356, inside the page's 360.
    for (int i = 0; i < 3; ++i)
        t.items.push_back(dlg::Label(kRangeIds[i], "", Du(x + 28 + 49 * i, 98, 46, 13)));
    return t;
}

// Gives null for no object, for an object without effect parameters, for no LUT, and for a LUT of
// another type, so callers need one test only.
CResourceLUT* LutOfObject(CBaseObject* object) {
    CBaseEffectsParams* params = object ? object->GetBaseEffectsParams() : nullptr;
    return params ? dynamic_cast<CResourceLUT*>(params->GetLut().Get()) : nullptr;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CLUTAdjustments, wk::Page)
WK_ON_WM_SIZE()
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, kHueEdit, kLightEdit, OnEditChange)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, kPin, kDecrease, OnTool)
WK_ON_CONTROL(wk::CBN_SELCHANGE, kLutCombo, OnLutSelChange)
WK_ON_CONTROL(wk::CBN_SELCHANGE, kWebSize, OnWebSizeChange)
WK_ON_BN_CLICKED(kInterpolation, OnInterpolationButton)
WK_ON_MESSAGE(WM_SLIDER_CHANGED, OnRangeChanged)
WK_ON_MESSAGE(WM_SLIDER_DRAGEND, OnRangeReleased)
WK_ON_MESSAGE(WM_SLIDER_DRAGBEGIN, OnRangePressed)
WK_ON_MESSAGE(WM_SLIDER_RANGERESET, OnRangeReset)
WK_END_MESSAGE_MAP()

CLUTAdjustments::CLUTAdjustments()
    : wk::Page(IDD_LUT_ADJUSTMENTS), m_OnLutChosen(m_Chooser.GetHost().lutChanged),
      m_EditLut(m_Chooser.GetHost().editLut) {
    // The template has to be registered under its id before the page's window is created from it.
    dlg::EnsureTemplate(IDD_LUT_ADJUSTMENTS, MakeTemplate);
    CLutChooser::Host& host = m_Chooser.GetHost();
    // The callbacks capture this page, which owns the chooser. The object is asked for on each
    // call, so a change of object in the pane needs no update here.
    host.object = [this] { return GetCurrentObject(); };
    host.pushUndo = [this](const char* caption) { grading::NotifyUndo(m_pSignal, caption); };
    host.redraw = [this](CBaseObject*) { grading::Notify(m_pSignal, nullptr, 10002); };
}

CLUTAdjustments::~CLUTAdjustments() {
    // The connected lambda holds this page's pointer; a signal sent after destruction would
    // otherwise call into a dead page.
    m_Connection.disconnect();
}

void CLUTAdjustments::SetSignal(ColorPageSignal* signal) {
    // Dropping the old connection first keeps the page on one signal at a time. A null signal
    // leaves it disconnected, and GetCurrentObject then returns null.
    m_Connection.disconnect();
    m_pSignal = signal;
    m_Web.SetNotifySignal(signal);
    if (signal)
        m_Connection = signal->connect([this](double* p, int code) { OnPaneSignal(p, code); });
}

CSlideredSpinEdit& CLUTAdjustments::GetEdit(int component) {
    return component == 0 ? m_HueEdit : component == 1 ? m_SatEdit : m_LightEdit;
}

// The order counts: controls are attached before they are filled, the web takes over the
// placeholder's place and id, and notifications are turned on only at the end.
BOOL CLUTAdjustments::OnInitDialog() {
    wk::Page::OnInitDialog();
    ModifyStyle(0, wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS);
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    wk::DDX dx(this, false);
    for (int i = 0; i < 12; ++i) {
        CXTPButtonEx& b = m_Buttons[std::size_t(i)];
        wk::DDX_Control(&dx, kButtonIds[i], b);
        b.SetFlatStyle(TRUE);
        // Only the four "RESET" icons, at positions 6 to 9, take the theme suffix; the others use
        // one name for all themes.
        b.SetSvgIcon(SIZE{0, 0}, std::string(kButtonIcons[i]) + (i >= 6 && i < 10 ? suffix : ""));
        MoveCaptionToTooltip(&b);
    }
    wk::DDX_Control(&dx, kWebSize, m_WebSize);
    wk::DDX_Control(&dx, kPick, m_PickButton);
    wk::DDX_Control(&dx, kPinNearest, m_PinNearestButton);
    m_PinNearestButton.SetFlatStyle(TRUE);
    m_PinNearestButton.SetSvgIcon(SIZE{0, 0}, "IDR_SVG_PIN_NEAREST");
    MoveCaptionToTooltip(&m_PinNearestButton);
    m_PickButton.SetFlatStyle(TRUE);
    m_PickButton.SetSvgIcon(SIZE{0, 0}, "IDR_SVG_PIPETTE");
    MoveCaptionToTooltip(&m_PickButton);
    wk::DDX_Control(&dx, kLutCombo, m_LutCombo);
    m_Chooser.Attach(&m_LutCombo);
    for (int n : kWebSizes)
        m_WebSize.AddString(std::to_string(n) + "x" + std::to_string(n));
    m_WebSize.SetCurSel(0);
    RECT area{};
    if (wk::Wnd* frame = GetDlgItem(kWebFrame)) {
        // The placeholder exists to give the web its rectangle. It is destroyed before the web is
        // created with the same id, so the resize rule set for kWebFrame below applies to the web.
        frame->GetWindowRect(&area);
        ScreenToClient(&area);
        frame->DestroyWindow();
    }
    // The web's undo stays off while it is created and sized, and is turned on again once the page
    // is set up.
    m_Web.EnableUndo(false);
    m_Web.SetPaneOwned(true);
    m_Web.Create("CSpiderwebControl", "", wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, area,
                 this, kWebFrame);
    m_Web.Resize(area.right - area.left, area.bottom - area.top);
    m_Fields.edits = {&m_HueEdit, &m_SatEdit, &m_LightEdit};
    m_Fields.Attach(*this, {kHueEdit, kSatEdit, kLightEdit});
    m_Ranges.Attach(*this, {kHueRange, kSatRange, kLightRange}, false,
                    dlg::Key("Common.HistogramTooltip", "Range"));
    // The sliders get the fields as well, so m_Fields has to be attached before this call.
    m_Sliders.Attach(*this, {kHueSlider, kSatSlider, kLightSlider},
                     {kHueRelative, kSatRelative, kLightRelative}, m_Fields);
    for (UINT id : kSliderIds)
        SetResize(id, 1, 0, 1, 0);
    SetResize(kWebFrame, 0, 0, 1, 1);
    for (UINT id :
         {UINT(kWebSizeLabel), UINT(kWebSize), UINT(kPick), UINT(kPinNearest), UINT(kLutLabel),
          UINT(kLutCombo), UINT(kInterpolation), UINT(kHueCaption), UINT(kSatCaption),
          UINT(kLightCaption), UINT(kHueRelative), UINT(kSatRelative), UINT(kLightRelative)})
        SetResize(id, 1, 0, 1, 0);
    for (UINT id : kButtonIds)
        SetResize(id, 1, 0, 1, 0);
    for (UINT id : {UINT(kRangesLabel), UINT(kHueRange), UINT(kSatRange), UINT(kLightRange)})
        SetResize(id, 1, 0, 1, 0);
    m_LutCombo.AddString(dlg::Str(28740, "Don't use LUT"));
    m_LutCombo.SetCurSel(0);
    EnableParameterControls(false);
    // From here on the edit, range and slider handlers act on what they receive; with this flag
    // off they return early.
    m_bEnableNotify = true;
    m_Web.EnableUndo(true);
    return TRUE;
}

// Tells why the web is switched off: no usable LUT gives the first text, a one-dimensional LUT the
// second. With no object or no parameters, and with a LUT of another dimension, the result is
// empty and no hint is shown.
std::string CLUTAdjustments::LutHintText() {
    CBaseObject* object = GetCurrentObject();
    const CBaseEffectsParams* params = object ? object->GetBaseEffectsParams() : nullptr;
    if (!params)
        return {};
    auto& lang = base::CLanguageManager::Instance();
    const auto* lut = dynamic_cast<const formats::CResourceLUT*>(params->GetLut().Get());
    if (!lut)
        return lang.GetStringByKey(
            "Errors.ChooseLUTFirst",
            "The color web edits the object's 3-D LUT. Choose a LUT in the list, or make one "
            "with \"Create LUT...\" from the button beside the list, first.");
    if (lut->GetLUTDimension() == 1)
        return lang.GetStringByKey(
            "Errors.OnImportLUT1D",
            "A one-dimensional LUT cannot be graded here. Choose a 3-D LUT file.");
    return {};
}

// Sees input before the controls do, for two jobs: swallowing input meant for a disabled web, and
// handling the web's keys wherever the focus is on the page.
BOOL CLUTAdjustments::PreTranslateMessage(wk::MSG* msg) {
    const bool input =
        msg && ((msg->message >= wk::WM_MOUSEFIRST && msg->message <= wk::WM_MOUSELAST) ||
                (msg->message >= wk::WM_KEYDOWN && msg->message <= wk::WM_SYSKEYUP));
    // Messages for the web's child windows count too, so a press on one of them is answered like a
    // press on the web itself.
    if (input && m_Web.GetSafeHwnd() && !m_Web.IsWindowEnabled() &&
        (msg->hwnd == m_Web.m_hWnd || m_Web.IsChild(wk::Wnd::FromHandle(msg->hwnd)))) {
        // A switched-off web moves and selects nothing; a press says what it waits for.
        if (msg->message == wk::WM_LBUTTONDOWN || msg->message == wk::WM_RBUTTONDOWN) {
            const std::string hint = LutHintText();
            if (!hint.empty()) {
                // By the pointer, on the web that was pressed (not in the screen's corner).
                PopupInfo info;
                info.text = hint;
                info.displayTime = 5000;
                info.placement = 1;
                if (m_HintSink)
                    m_HintSink(info);
                else
                    ShowPopupInfo(info);
            }
        }
        // Mouse moves and keys are swallowed as well as presses, though only a left or right press
        // brings up the hint.
        return TRUE;
    }
    if (msg && msg->message == wk::WM_KEYDOWN && m_Web.IsWindowEnabled() &&
        (msg->hwnd == m_hWnd || IsChild(wk::Wnd::FromHandle(msg->hwnd)))) {
        wk::Wnd* focus = wk::Wnd::GetFocus();
        // In an edit box Ctrl+A and Shift with the arrows must keep their text meaning, so the
        // shortcuts below are skipped there. Escape is not: it ends colour picking from a field
        // too.
        const bool inEdit = focus && focus->GetClassName() == wk::kEditClass;
        const WPARAM key = msg->wParam;
        if (key == WPARAM(wk::VK_ESCAPE) && m_Web.IsPickingColor()) {
            m_Web.SetColorPicking(false);
            return TRUE;
        }
        bool done = false;
        // Ctrl is tested first, so Ctrl+Shift with an arrow does not move the selection but goes
        // on to the base class.
        if (!inEdit && wk::GetKeyState(wk::VK_CONTROL) < 0) {
            if (key == WPARAM('A')) {
                m_Web.SelectAll();
                done = true;
            }
        } else if (!inEdit && wk::GetKeyState(wk::VK_SHIFT) < 0) {
            if (key == WPARAM(wk::VK_LEFT) || key == WPARAM(wk::VK_RIGHT)) {
                m_Web.RotateSelection(key == WPARAM(wk::VK_LEFT) ? -1 : 1);
                done = true;
            } else if (key == WPARAM(wk::VK_DOWN)) {
                m_Web.MoveSelectionInward();
                done = true;
            } else if (key == WPARAM(wk::VK_UP)) {
                m_Web.MoveSelectionOutward();
                done = true;
            }
        }
        // Only a handled shortcut is consumed; other keys reach the base class for normal dialog
        // handling.
        if (done) {
            UpdateFromSelection();
            return TRUE;
        }
    }
    return wk::Page::PreTranslateMessage(msg);
}

// The base class must run first, because it moves the labels. The edit boxes have no resize rule
// of their own and take their new left edge from the label of their row.
void CLUTAdjustments::OnSize(UINT type, int cx, int cy) {
    wk::Page::OnSize(type, cx, cy);
    // The spin edits keep their buttons beside them.
    for (CSlideredSpinEdit* e : {&m_HueEdit, &m_SatEdit, &m_LightEdit})
        if (e->GetSafeHwnd()) {
            RECT r{};
            if (wk::Wnd* caption = GetDlgItem(e == &m_HueEdit   ? kHueRelative
                                              : e == &m_SatEdit ? kSatRelative
                                                                : kLightRelative)) {
                caption->GetWindowRect(&r);
                ScreenToClient(&r);
                RECT own{};
                e->GetWindowRect(&own);
                ScreenToClient(&own);
                // Only the left edge comes from the label; width, top and bottom stay the field's
                // own. The spin buttons are then placed again, since moving the field does not
                // carry them along.
                e->MoveWindow(RECT{r.left, own.top, r.left + (own.right - own.left), own.bottom},
                              FALSE);
                e->PlaceSpin();
            }
        }
}

// A question sent over the signal: the payload is the address of the local pointer, which a
// listener fills before Notify returns. If nobody answers, the result stays null, so callers must
// test it.
CBaseObject* CLUTAdjustments::GetCurrentObject() {
    CBaseObject* object = nullptr;
    if (m_pSignal)
        grading::Notify(m_pSignal, reinterpret_cast<double*>(&object), 5101);
    return object;
}

// The caption travels as the payload pointer. The const is cast away only to fit the signal's
// type; callers pass string literals, so a listener must not write through it.
void CLUTAdjustments::RequestUndo(const char* caption) {
    grading::Notify(m_pSignal, reinterpret_cast<double*>(const_cast<char*>(caption)), 10010);
}

// The page is connected to the same signal it sends on. Codes it sends itself, such as 5101, 10003
// and 10010, have no case here and end in the default.
void CLUTAdjustments::OnPaneSignal(double* payload, int code) {
    switch (code) {
    case 10007:
        UpdateFromSelection();
        return;
    case 1002:
        // The sign of the first value picks the direction: -1 passes false, while 0 and above pass
        // true. A message without a payload is ignored.
        if (payload)
            m_Web.Undo(payload[0] >= 0);
        return;
    case 10012:
        ShowInterpolationMenu();
        return;
    case 10008:
        // The web's colour picking ended.
        if (m_PickButton.GetSafeHwnd())
            m_PickButton.SetChecked(FALSE);
        UpdateFromSelection();
        return;
    default:
        return;
    }
}

// Covers what needs a selected point: fields, sliders, pin, component resets, and increase and
// decrease. Position 6, reset web, is left out because UpdateResetWebButton decides it from the
// web's state.
void CLUTAdjustments::EnableParameterControls(bool enable) {
    for (CSlideredSpinEdit* e : {&m_HueEdit, &m_SatEdit, &m_LightEdit})
        if (e->GetSafeHwnd())
            e->EnableWindow(enable);
    for (int i = 5; i < 12; ++i)
        if (i != 6 && m_Buttons[std::size_t(i)].GetSafeHwnd())
            m_Buttons[std::size_t(i)].EnableWindow(enable);
    if (m_PinNearestButton.GetSafeHwnd())
        m_PinNearestButton.EnableWindow(enable);
    m_Sliders.Enable(enable);
}

// The web, its size and the selection tools follow enable directly, while the point controls need
// a selected point too.
void CLUTAdjustments::EnablePage(bool enable, bool keepLutChoice) {
    if (!GetSafeHwnd())
        return;
    m_Web.EnableWindow(enable);
    m_WebSize.EnableWindow(enable);
    m_PickButton.EnableWindow(enable);
    m_Ranges.Enable(enable);
    for (int i = 0; i < 5; ++i)
        m_Buttons[std::size_t(i)].EnableWindow(enable);
    UpdateResetWebButton(enable);
    // The LUT list stays usable on a disabled page while there is an object, since choosing a LUT
    // there is what the hint asks for. The object is asked for only if the first two conditions
    // are false.
    const bool lut = enable || keepLutChoice || GetCurrentObject() != nullptr;
    m_LutCombo.EnableWindow(lut);
    if (wk::Wnd* menu = GetDlgItem(kInterpolation))
        menu->EnableWindow(lut);
    EnableParameterControls(enable && m_Web.Web().FirstSelectedPoint() != nullptr);
    m_Web.Repaint();
}

void CLUTAdjustments::UpdateFromSelection() {
    if (!GetSafeHwnd())
        return;
    // Filling the fields can raise the same change messages as typing. With the flag off they
    // neither take an undo step nor write back to the web. The old value is restored, not plain
    // true, so a call made while it is off leaves it off.
    const bool saved = m_bEnableNotify;
    m_bEnableNotify = false;
    ShowRanges();
    const colorweb::ColorWebSelectionSummary summary = m_Fields.Show(m_Web, true);
    const bool any = summary.count > 0 && m_Web.IsWindowEnabled();
    EnableParameterControls(any);
    m_Sliders.Show(summary, any);
    // "Select all" shows pushed with every point selected, "Pin" with pinned points selected.
    m_Buttons[0].SetChecked(summary.count > 0 && summary.count == m_Web.GetPointCount() ? TRUE
                                                                                        : FALSE);
    m_Buttons[5].SetChecked(any && summary.pinned ? TRUE : FALSE);
    m_bEnableNotify = saved;
    // Has to come after the flag is restored, because UpdateResetWebButton returns at once while
    // notifications are off.
    UpdateResetWebButton(m_Web.IsWindowEnabled() != FALSE);
}

// Writes a typed or spun value to the selected points. Changes are ignored while the page fills
// its own fields, with nothing selected, or when the field is hidden.
void CLUTAdjustments::OnEditChange(UINT id) {
    if (!m_bEnableNotify || !m_Web.Web().FirstSelectedPoint())
        return;
    const int component = id == kHueEdit ? 0 : id == kSatEdit ? 1 : 2;
    CSlideredSpinEdit& edit = GetEdit(component);
    if (!(edit.GetStyle() & wk::WS_VISIBLE))
        return;
    const std::uint64_t now = grading::NowMs();
    // A new undo step needs a pause of more than 500 ms since the last edit, not since the step
    // began. Edits at 0, 300 and 600 ms share one step; the next at 1200 ms starts another. The
    // flag makes the first edit always ask for one.
    if (!m_bHasEditTick || now - m_nLastEditTick > 500)
        RequestUndo("Undo change web point parameters");
    m_Fields.Apply(m_Web, component);
    // The field counts in hundredths, so a position of 250 puts the slider at 2.5.
    m_Sliders.FollowField(component, edit.GetPos() / 100.0);
    m_nLastEditTick = now;
    m_bHasEditTick = true;
}

// Receives each click in the id span. Cases that break end in UpdateFromSelection, so fields and
// buttons match the new selection.
void CLUTAdjustments::OnTool(UINT id) {
    switch (id) {
    case kSelectAll:
        m_Web.SelectAll();
        break;
    case kSelectRay:
        m_Web.SelectRay();
        break;
    case kSelectCircle:
        m_Web.SelectCircle();
        break;
    case kSelectCenter:
        m_Web.SelectCenter();
        break;
    case kSelectOuter:
        m_Web.SelectOuter();
        break;
    // Returns without a refresh because starting or stopping a pick selects nothing here; the
    // refresh comes with code 10008.
    case kPick:
        OnPickColor();
        return;
    case kIncrease:
        m_Web.IncreaseSelection();
        break;
    case kDecrease:
        m_Web.DecreaseSelection();
        break;
    case kPin:
        RequestUndo("Undo pin web point");
        // Released pins let the points follow again: the LUT changes.
        if (m_Web.Web().TogglePinSelected() < 0)
            m_Web.StartLutTimer();
        m_Web.Repaint();
        break;
    case kPinNearest:
        RequestUndo("Undo pin nearest web point");
        m_Web.Web().TogglePinNeighbours();
        m_Web.StartLutTimer();
        m_Web.Repaint();
        break;
    case kResetWeb:
        ResetWeb(true);
        break;
    case kResetHue:
    case kResetSat:
    case kResetLight:
        OnReset(id);
        break;
    // The span also holds ids that are not tools, such as the range strips, and these are dropped
    // here.
    default:
        return;
    }
    UpdateFromSelection();
}

// Works as a toggle: a second click while picking cancels it. The button is shown pushed only if
// the web reports that picking started.
void CLUTAdjustments::OnPickColor() {
    if (!m_Web.IsWindowEnabled())
        return;
    if (m_Web.IsPickingColor()) {
        m_Web.SetColorPicking(false);
        return;
    }
    // The pick runs in the web: the pointer shows where a colour sits on it until a click.
    m_PickButton.SetChecked(m_Web.SetColorPicking(true) ? TRUE : FALSE);
}

void CLUTAdjustments::OnReset(UINT id) {
    const int component = id == kResetHue ? 0 : id == kResetSat ? 1 : 2;
    // Asked for before the reset so that the step can hold the old values. The LUT is rebuilt only
    // if the web returns true for the reset.
    RequestUndo("Undo reset web point parameters");
    if (m_Web.Web().ResetSelectedComponent(component)) {
        m_Web.RebuildLut(true);
        m_Web.Repaint();
    }
}

void CLUTAdjustments::ResetWeb(bool withUndo) {
    if (withUndo)
        RequestUndo("Undo reset web points");
    // Every point back to rest, the ranges too, nothing selected; the pane bakes resets it
    // records itself.
    m_Web.ResetAll(true, true);
    UpdateFromSelection();
    m_Web.Repaint();
    if (withUndo)
        m_Web.RebuildLut(true);
}

void CLUTAdjustments::OnWebSizeChange() {
    const int sel = m_WebSize.GetCurSel();
    // No selection gives a negative index, which must not reach kWebSizes.
    if (sel < 0 || sel >= 5)
        return;
    int rays = 0, rings = 0;
    m_Web.GetWebSize(&rays, &rings);
    // Choosing the size the web already has stops here, with no undo step and no rebuild.
    if (rays == kWebSizes[sel] && rings == kWebSizes[sel])
        return;
    RequestUndo("Undo change web points amount");
    m_Web.SetWebSize(kWebSizes[sel], kWebSizes[sel]);
    m_Web.RebuildLut(true);
    UpdateFromSelection();
}

// Brings the page in line with the record stored in the object's LUT. Without a LUT the record
// stays as constructed and is loaded regardless, so points of the previous object do not remain.
void CLUTAdjustments::OnWebReplaced() {
    CResourceLUT* lut = LutOfObject(GetCurrentObject());
    colorweb::CColorWebData record;
    if (lut)
        lut->GetAdjustments(record);
    // With a LUT present, an equal record is not loaded again.
    if (!record.IsEqual(m_Web.GetData(), true) || !lut)
        m_Web.LoadFromData(record);
    int rays = 0, rings = 0;
    m_Web.GetWebSize(&rays, &rings);
    // A ray count that is not in the list leaves the combo box's selection as it was.
    for (int i = 0; i < 5; ++i)
        if (kWebSizes[i] == rays && m_WebSize.GetSafeHwnd())
            m_WebSize.SetCurSel(i);
    UpdateFromSelection();
    m_Web.Repaint();
}

int CLUTAdjustments::RefreshLutList(bool select, CBaseObject* object) {
    if (!GetSafeHwnd())
        return 0;
    return m_Chooser.RefreshLutList(select, object);
}

void CLUTAdjustments::OnInterpolationButton() {
    ShowInterpolationMenu();
}

// ---- the range strips
// ----------------------------------------------------------------------------

void CLUTAdjustments::ShowRanges() {
    m_Ranges.Show(m_Web.Web());
}

LRESULT CLUTAdjustments::OnRangeChanged(WPARAM w, LPARAM) {
    // Parameter sliders and range strips send the same message, so the sliders are tried first and
    // a negative index passes it on to the strips.
    if (const int component = m_Sliders.SliderOf(w); component >= 0) {
        OnParameterSlider(component);
        return 0;
    }
    const int row = m_Ranges.RowOf(w, 0);
    if (row < 0 || !m_bEnableNotify || !m_Web.IsWindowEnabled())
        return 0;
    // Only the first change of a drag asks for an undo step; the flag stays set until
    // OnRangeReleased clears it, so the whole drag is undone at once.
    if (!m_bInRangeDrag) {
        RequestUndo("Undo change web point parameters");
        m_bInRangeDrag = true;
    }
    m_Ranges.ToWeb(m_Web, row);
    m_Web.ShowRangeOverlay(true);
    m_Web.Repaint();
    // The payload points to this local variable, so a listener has to read it during the call.
    double code = row == 0 ? 1 : row == 1 ? 100 : 1000;
    grading::Notify(m_pSignal, &code, 10003);
    // Changes come quickly during a drag, so the LUT is left to the timer; a single action such as
    // OnRangeReset rebuilds it directly.
    m_Web.StartLutTimer();
    return 0;
}

LRESULT CLUTAdjustments::OnRangeReleased(WPARAM w, LPARAM) {
    // A false result means the release was not handled as a parameter slider's, so it ends the
    // range drag, and the next change asks for a new undo step.
    if (!EndWebRowDrag(m_Sliders, w, m_Web, m_bEnableNotify))
        m_bInRangeDrag = false;
    return 0;
}

LRESULT CLUTAdjustments::OnRangePressed(WPARAM w, LPARAM l) {
    // The strip is looked up from either message parameter. A press on a parameter slider matches
    // no strip and shows no overlay, and a press by itself takes no undo step.
    if (m_Ranges.RowOf(0, l) < 0 && m_Ranges.RowOf(w, 0) < 0)
        return 0;
    m_Web.ShowRangeOverlay(true);
    m_Web.Repaint();
    return 0;
}

// ---- the parameter sliders ----------------------------------------------------------------------

void CLUTAdjustments::UpdateResetWebButton(bool enable) {
    // Enables reset web only if there is something to reset: a moved point, a pin inside the rim,
    // a moved centre or a changed range. The search stops at the first difference.
    if (!m_bEnableNotify || !m_Buttons[6].GetSafeHwnd())
        return;
    bool changed = false;
    const colorweb::CColorWeb& web = m_Web.Web();
    // Moved points and pins inside the rim (the outermost ring is always pinned).
    auto differs = [](const colorweb::CColorWebPoint& p, bool rim) {
        // Coordinates are compared with a tolerance of 1e-9, so rounding left by calculations does
        // not count as a move.
        return (p.pinned && !rim) || std::fabs(p.hue - p.restHue) > 1e-9 ||
               std::fabs(p.saturation - p.restSaturation) > 1e-9 ||
               std::fabs(p.lightness - p.restLightness) > 1e-9;
    };
    const std::size_t m = web.PointsPerRay();
    // The last point of a ray is the rim: with 6 points per ray that is k = 5, whose pin is
    // ignored but whose position still counts.
    for (std::size_t j = 0; j < web.RayCount() && !changed; ++j)
        for (std::size_t k = 0; k < m && !changed; ++k)
            changed = differs(web.Point(j, k), k + 1 == m);
    // The centre's pin is its own (always set).
    changed = changed || (web.RayCount() && differs(web.Centre(), true));
    const std::vector<double>& ranges = web.m_Ranges;
    // Checking both sizes keeps the index valid if the lists differ in length. Ranges are compared
    // exactly, without the tolerance used for points.
    for (std::size_t i = 0; i < ranges.size() && i < colorweb::kDefaultRanges.size() && !changed;
         ++i)
        changed = ranges[i] != colorweb::kDefaultRanges[i];
    m_Buttons[6].EnableWindow(enable && changed);
}

void CLUTAdjustments::OnParameterSlider(int component) {
    if (!m_bEnableNotify || !m_Web.Web().FirstSelectedPoint())
        return;
    // Changes made during a slider drag belong to the step already taken; a change outside a drag
    // asks for its own.
    if (!m_Sliders.InDrag())
        RequestUndo("Undo change web point parameters");
    const bool saved = m_bEnableNotify;
    // A field updated by OnChanged would otherwise come back through OnEditChange and apply the
    // same value a second time.
    m_bEnableNotify = false;
    m_Sliders.OnChanged(m_Web, component);
    m_bEnableNotify = saved;
}

// Puts one range back to its default in the web, then reads the strips from the web again so they
// show what it holds.
LRESULT CLUTAdjustments::OnRangeReset(WPARAM w, LPARAM l) {
    const int row = m_Ranges.RowOf(w, l);
    if (row < 0 || !m_Web.IsWindowEnabled())
        return 0;
    RequestUndo("Undo reset threshold");
    m_Ranges.ResetToWeb(m_Web, row);
    ShowRanges();
    // Sent in place of the 1, 100 or 1000 that OnRangeChanged sends for a row.
    double code = -1;
    grading::Notify(m_pSignal, &code, 10003);
    m_Web.RebuildLut(true);
    return 0;
}

} // namespace qc::ui
