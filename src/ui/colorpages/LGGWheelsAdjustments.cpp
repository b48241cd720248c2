/*
 * Runs a page of four colour wheels (lift, gamma, gain, offset) with number fields, jog wheels and
 * a row of seven basic corrections. The fields hold the values, except that gain also lives in
 * m_Gain in a compressed form, and pucks, arcs and rings are set from these. A field change
 * updates its wheel, marks a pending bit and restarts a timer, and OnTimer reports to the signal;
 * resets, the luma switch and colour picks report at once. Code that writes several fields itself
 * turns m_bUpdatesEnabled off meanwhile and then refreshes the wheels. Field handlers and puck
 * updates do nothing until OnInitDialog has set m_bInitialised.
 */
#include "ui/colorpages/LGGWheelsAdjustments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/appparams/AppParameters.h"
#include "base/colour/HueFunctions.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "platform/gfx/Font.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorpages/CurvePagesCommon.h"
#include "ui/controls/DialogKit.h"
#include "ui/uihelpers/Eyedropper.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

// These ids must stay contiguous: id - kFirstEdit is the index into both m_Edits and kEditSpecs,
// 19 entries for 2513 to 2531.
constexpr UINT kFirstEdit = 2513, kLastEdit = 2531;
// An id ending in R starts a run of three, so kLiftR + 1 is green and kLiftR + 2 is blue. The
// reset ids are not contiguous, because 2534 belongs to a jog wheel; hence the two reset ranges in
// the message map.
enum : UINT {
    kLiftR = 2513,
    kGammaR = 2516,
    kGainR = 2519,
    kLiftMaster = 2522,
    kGammaMaster = 2523,
    kGainMaster = 2524,
    kOffsetR = 2525,
    kBlackThreshold = 2528,
    kWhiteThreshold = 2529,
    kDarkPivot = 2530,
    kBrightPivot = 2531,
    kResetLift = 2532,
    kResetGamma = 2533,
    kResetGain = 2535,
    kResetOffset = 2536,
    kBlackPoint = 2537,
    kWhitePoint = 2538,
    kWheelsMode = 2554,
    kKeepLuma = 2612,
    kSeparator = 2268,
    kLabelDarkPivot = 2555,
    kLabelBrightPivot = 2556,
    kLabelThreshold = 2560,
};
// The notification code that CDblClickStatic sends by hand; the label range in the message map has
// to listen for the same value.
constexpr UINT kStnDblClk = 1;
constexpr UINT_PTR kChangeTimer = 115;
constexpr UINT kChangeDelayMs = 250;
// Bits of m_nPending. Both can be set when a wheel field and a basic field change within one
// delay.
constexpr std::uint32_t kPendingWheels = 2, kPendingBasic = 4;
// The top bit of the LGGTabAndWheel setting tells whether the pivot fields or the jog wheels are
// shown. The other bits are carried along unchanged.
constexpr std::uint32_t kPivotBit = 0x80000000u;

// Indexed by wheel in the order lift, gamma, gain, offset, as are the jog ids and the first four
// button ids.
constexpr UINT kWheelIds[4] = {2510, 2496, 2511, 2512};
constexpr UINT kJogIds[4] = {2534, 2569, 2570, 2578};
// The position here is also the index into m_Buttons: 0 to 3 reset a wheel, 4 picks the black
// point and 5 the white point.
constexpr UINT kButtonIds[6] = {kResetLift,   kResetGamma, kResetGain,
                                kResetOffset, kBlackPoint, kWhitePoint};
const char* const kButtonCaptions[6] = {"Reset Lift",   "Reset Gamma", "Reset Gain",
                                        "Reset Offset", "Black point", "White point"};
// The marker statics under each wheel's edits (red, green, blue, master).
constexpr UINT kMarkers[4][4] = {{2539, 2540, 2541, 2542},
                                 {2543, 2544, 2545, 2546},
                                 {2547, 2548, 2549, 2550},
                                 {2551, 2552, 2553, 0}};

// Limits and start are in steps, and steps divided by scale give the value. A gain field of 1 to
// 16000 at scale 1000 runs from 0.001 to 16 and starts at 1; an offset field starts at 250 / 10 =
// 25.
struct EditSpec {
    double scale;
    int lo, hi, start;
};
// By id from 2513.
constexpr EditSpec kEditSpecs[19] = {
    {1000, -1000, 1000, 0}, {1000, -1000, 1000, 0}, {1000, -1000, 1000, 0}, // lift
    {1000, -1000, 1000, 0}, {1000, -1000, 1000, 0}, {1000, -1000, 1000, 0}, // gamma
    {1000, 1, 16000, 1000}, {1000, 1, 16000, 1000}, {1000, 1, 16000, 1000}, // gain
    {1000, -1000, 1000, 0}, {1000, -1000, 1000, 0}, {1000, 1, 16000, 1000}, // masters
    {10, -1750, 2250, 250}, {10, -1750, 2250, 250}, {10, -1750, 2250, 250}, // offset
    {1000, 0, 1000, 0},     {1000, 0, 1000, 1000},                          // thresholds
    {1000, 0, 1000, 0},     {1000, 0, 1000, 1000},                          // pivots
};

// One column of the top row. The limits and neutral are in steps, as in EditSpec, so tint at scale
// 100 runs from -100 to 100. The fraction is the column's place across the page's width, used both
// for the template and for the resize anchors.
struct BasicSpec {
    UINT edit, strip, label;
    const char* caption;
    double scale;
    int lo, hi, neutral;
    const char* key;
    double fraction;
    std::vector<std::array<BYTE, 3>> colours;
};
// The table is built on the first call, and i must be from 0 to 6, since it is not checked. The
// order is that of the page from left to right, which FitBasicLabels relies on, and the index also
// selects the entry of m_BasicEdits, m_Strips and m_Labels.
const BasicSpec& Basic(int i) {
    static const std::vector<BasicSpec> specs = {
        {2499,
         2571,
         2559,
         "Temp:",
         1,
         -255,
         255,
         0,
         "TemperatureLevel",
         0.075,
         {{26, 113, 226}, {225, 138, 27}}},
        {2505,
         2572,
         2563,
         "Tint:",
         100,
         -10000,
         10000,
         0,
         "TintLevel",
         0.215,
         {{5, 250, 97}, {237, 5, 165}}},
        {2493,
         2573,
         2564,
         "Contrast:",
         1,
         -100,
         100,
         0,
         "ContrastLevel",
         0.355,
         {{60, 60, 60}, {255, 255, 255}}},
        {2490,
         2574,
         2565,
         "Brightness:",
         1,
         -255,
         255,
         0,
         "BrightnessLevel",
         0.495,
         {{167, 167, 167}, {255, 255, 255}}},
        {2491,
         2575,
         2566,
         "Gamma:",
         1,
         -100,
         100,
         0,
         "GammaLevel",
         0.635,
         {{167, 167, 167}, {255, 255, 255}, {127, 127, 127}, {255, 255, 255}, {167, 167, 167}}},
        {2494,
         2577,
         2568,
         "Hue:",
         1,
         0,
         360,
         0,
         "HueLevel",
         0.775,
         {{255, 0, 0}, {255, 255, 0}, {37, 254, 69}, {19, 73, 234}, {255, 0, 195}, {255, 0, 36}}},
        {2492,
         2576,
         2567,
         "Sat:",
         1,
         0,
         1000,
         100,
         "SaturationLevel",
         0.915,
         {{167, 167, 167},
          {167, 167, 167},
          {255, 0, 0},
          {255, 255, 0},
          {37, 254, 69},
          {19, 73, 234},
          {255, 0, 195},
          {255, 0, 36}}},
    };
    return specs[std::size_t(i)];
}
// Must equal the number of entries in the table above; GetBasicLevels returns an array of this
// same length.
constexpr int kBasicCount = 7;

// Rec. 709 weights, which add up to 1, so a grey of value v has luma v. Negative channels are
// allowed, as lift and gain colours can be below zero.
double Luma(double r, double g, double b) {
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

// Lays the page out on a width of 400 units, one column of 100 for each wheel. The anchors set in
// OnInitDialog use the same proportions, so moving a column here means changing them too.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_LGG_WHEELS;
    t.size = SIZE{400, 184};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS;
    for (int i = 0; i < kBasicCount; ++i) {
        const BasicSpec& s = Basic(i);
        // For contrast 0.355 * 400 is 142, so the caption spans 114 to 146, the field 147 to 169
        // and the strip below covers both.
        const int cx = int(std::lround(s.fraction * 400));
        t.items.push_back(dlg::Label(s.label, ColorPageText(s.caption),
                                     RECT{cx - 28, 3, cx + 4, 12},
                                     wk::SS_NOTIFY | wk::SS_ENDELLIPSIS));
        t.items.push_back(dlg::EditBox(s.edit, RECT{cx + 5, 2, cx + 27, 12}));
        t.items.push_back(dlg::Label(s.strip, "", RECT{cx - 28, 13, cx + 27, 16}));
    }
    t.items.push_back(dlg::Label(kSeparator, "", RECT{2, 18, 398, 19}));
    const char* const wheelNames[4] = {"Lift", "Gamma", "Gain", "Offset"};
    for (int w = 0; w < 4; ++w) {
        const int x = 100 * w;
        t.items.push_back(
            dlg::Label(kWheelIds[w], ColorPageText(wheelNames[w]), RECT{x + 8, 21, x + 92, 105}));
        // The offset fields come after the three masters, so the formula does not hold for them:
        // 2513 + 9 is 2522, the lift master.
        const UINT first = w == 3 ? kOffsetR : kLiftR + 3 * UINT(w);
        for (int c = 0; c < 3; ++c) {
            t.items.push_back(
                dlg::EditBox(first + UINT(c), RECT{x + 5 + 31 * c, 107, x + 33 + 31 * c, 117}));
            // Drawn by the layer (SS_NOTIFY), so that they take the channel's brush.
            t.items.push_back(dlg::Label(kMarkers[w][c], "",
                                         RECT{x + 5 + 31 * c, 119, x + 33 + 31 * c, 121},
                                         wk::SS_NOTIFY));
        }
        // Offset has no master field, which is why its fourth marker id is 0.
        if (w < 3) {
            t.items.push_back(dlg::EditBox(kLiftMaster + UINT(w), RECT{x + 36, 122, x + 64, 132}));
            t.items.push_back(
                dlg::Label(kMarkers[w][3], "", RECT{x + 36, 134, x + 64, 136}, wk::SS_NOTIFY));
        }
        t.items.push_back(dlg::Button(kButtonIds[w], ColorPageText(kButtonCaptions[w]),
                                      RECT{x + 80, 121, x + 94, 135}));
        t.items.push_back(dlg::Label(kJogIds[w], "", RECT{x + 6, 140, x + 94, 152}));
    }
    t.items.push_back(
        dlg::Button(kBlackPoint, ColorPageText(kButtonCaptions[4]), RECT{6, 121, 20, 135}));
    t.items.push_back(
        dlg::Button(kWhitePoint, ColorPageText(kButtonCaptions[5]), RECT{206, 121, 220, 135}));
    // The pivot and threshold fields share the jog wheels' place.
    t.items.push_back(
        dlg::Label(kLabelDarkPivot, ColorPageText("Dark tone pivot:"), RECT{6, 141, 64, 151}));
    t.items.push_back(dlg::EditBox(kDarkPivot, RECT{66, 140, 92, 150}));
    t.items.push_back(dlg::Label(kLabelBrightPivot, ColorPageText("Bright tone pivot:"),
                                 RECT{206, 141, 270, 151}));
    t.items.push_back(dlg::EditBox(kBrightPivot, RECT{272, 140, 296, 150}));
    t.items.push_back(
        dlg::Label(kLabelThreshold, ColorPageText("B/W threshold:"), RECT{300, 141, 352, 151}));
    t.items.push_back(dlg::EditBox(kBlackThreshold, RECT{353, 140, 374, 150}));
    t.items.push_back(dlg::EditBox(kWhiteThreshold, RECT{376, 140, 397, 150}));
    t.items.push_back(dlg::Button(kWheelsMode, ColorPageText("Jog wheels or pivot fields"),
                                  RECT{366, 168, 380, 182}));
    t.items.push_back(
        dlg::Button(kKeepLuma, ColorPageText("Maintain luma level"), RECT{382, 168, 396, 182}));
    return t;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CDblClickStatic, wk::Static)
WK_ON_WM_LBUTTONDBLCLK()
WK_END_MESSAGE_MAP()

void CDblClickStatic::OnLButtonDblClk(UINT, POINT) {
    // The double click is passed on as a WM_COMMAND with this control's id, so the parent can
    // handle a whole range of labels with one map entry.
    if (wk::Wnd* parent = GetParent())
        parent->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(GetDlgCtrlID(), kStnDblClk),
                            LPARAM(m_hWnd));
}

// Some ranges hold ids that do not belong to the handler's controls: 2490 to 2505 includes the
// wheel id 2496, and 2559 to 2568 includes the threshold label 2560. OnBasicChange and
// OnLabelDblClk therefore look the id up in the table and ignore one they do not find.
WK_BEGIN_MESSAGE_MAP(CLGGWheelsAdjustments, wk::Page)
WK_ON_WM_SIZE()
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, kFirstEdit, kLastEdit, OnEditChange)
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, 2490, 2505, OnBasicChange)
WK_ON_CONTROL_RANGE(kStnDblClk, 2559, 2568, OnLabelDblClk)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, kResetLift, kResetGamma, OnResetButton)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, kResetGain, kResetOffset, OnResetButton)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, kBlackPoint, kWhitePoint, OnPickButton)
WK_ON_BN_CLICKED(kKeepLuma, OnKeepLuma)
WK_ON_BN_CLICKED(kWheelsMode, OnWheelsMode)
WK_ON_WM_TIMER()
WK_ON_MESSAGE(wk::WM_SHOWWINDOW, OnShowWindow)
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_CAPTURECHANGED()
WK_ON_MESSAGE(wk::WM_CTLCOLORSTATIC, OnCtlColorStatic)
WK_END_MESSAGE_MAP()

CLGGWheelsAdjustments::CLGGWheelsAdjustments() : wk::Page(IDD_LGG_WHEELS) {
    dlg::EnsureTemplate(IDD_LGG_WHEELS, MakeTemplate);
}

// The signal is not owned here, so the controls let go of it before they are destroyed.
CLGGWheelsAdjustments::~CLGGWheelsAdjustments() {
    for (CCircleEditControl& w : m_Wheels)
        w.SetEventHub(nullptr);
    for (CWheelControl& j : m_JogWheels)
        j.SetEventHub(nullptr);
}

// May be called before or after the window exists: the pointer is handed to the controls now, and
// OnInitDialog hands over the stored one again.
void CLGGWheelsAdjustments::SetEventHub(ColorPageSignal* signal) {
    m_pSignal = signal;
    for (CCircleEditControl& w : m_Wheels)
        w.SetEventHub(signal);
    for (CWheelControl& j : m_JogWheels)
        j.SetEventHub(signal);
}

// Looks in the wheel fields first, then in the basic row; an id that belongs to neither gives
// null.
CSlideredSpinEdit* CLGGWheelsAdjustments::GetEdit(UINT id) {
    if (id >= kFirstEdit && id <= kLastEdit)
        return &m_Edits[id - kFirstEdit];
    for (int i = 0; i < kBasicCount; ++i)
        if (Basic(i).edit == id)
            return &m_BasicEdits[std::size_t(i)];
    return nullptr;
}

// Gives the value as shown, so position 1500 at scale 1000 is 1.5. The id must lie between
// kFirstEdit and kLastEdit, because it is used as an index without a check.
double CLGGWheelsAdjustments::EditValue(UINT id) const {
    const CSlideredSpinEdit& e = m_Edits[id - kFirstEdit];
    return e.GetPos() / kEditSpecs[id - kFirstEdit].scale;
}

// Takes the shown value, not steps: the neutral offset is passed as 25, not 250. The id has the
// same limits as in EditValue.
void CLGGWheelsAdjustments::SetEditValue(UINT id, double value) {
    m_Edits[id - kFirstEdit].SetValue(value);
}

// Binds the child windows to their control objects, sets anchors, ranges and icons, and then fits
// the top row. Updates stay off while the fields are filled, and m_bInitialised is set last, so
// that no handler works on half-prepared controls.
BOOL CLGGWheelsAdjustments::OnInitDialog() {
    wk::Page::OnInitDialog();
    ModifyStyle(0, wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS);
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    const bool saved = m_bUpdatesEnabled;
    m_bUpdatesEnabled = false;
    for (int w = 0; w < 4; ++w) {
        CCircleEditControl& wheel = m_Wheels[std::size_t(w)];
        wheel.SubclassWindow(GetDlgItemHwnd(kWheelIds[w]));
        wheel.SetEventHub(m_pSignal);
        wheel.SetKeepLumaStyle(m_bKeepLuma, false);
        m_JogWheels[std::size_t(w)].SubclassWindow(GetDlgItemHwnd(kJogIds[w]));
        m_JogWheels[std::size_t(w)].SetEventHub(m_pSignal);
        // The middle of the wheel's quarter: 0.625 for gain. The fields below the wheel move with
        // this point and keep their size, while the wheel and the jog wheel stretch over the
        // quarter.
        const double centre = 0.125 + 0.25 * w;
        SetResize(kWheelIds[w], 0.25 * w, 0, 0.25 * (w + 1), 1);
        SetResize(kJogIds[w], 0.25 * w, 1, 0.25 * (w + 1), 1);
        const UINT first = w == 3 ? kOffsetR : kLiftR + 3 * UINT(w);
        for (int c = 0; c < 3; ++c) {
            SetResize(first + UINT(c), centre, 1, centre, 1);
            SetResize(kMarkers[w][c], centre, 1, centre, 1);
        }
        if (w < 3) {
            SetResize(kLiftMaster + UINT(w), centre, 1, centre, 1);
            SetResize(kMarkers[w][3], centre, 1, centre, 1);
        }
        SetResize(kButtonIds[w], centre, 1, centre, 1);
    }
    m_Wheels[kLift].SetArcs(false, true, false);
    m_Wheels[kLift].SetArcsAllowed(true);
    // Arc values run from -1 to 1, while the pivot and threshold fields run from 0 to 1. These two
    // ends match the fields' start values of 0 and 1.
    m_Wheels[kLift].SetArcValues(-1.0, 1.0);
    m_Wheels[kGamma].SetArcs(false, false, false);
    m_Wheels[kGamma].SetArcsAllowed(true);
    m_Wheels[kGain].SetArcs(false, false, true);
    m_Wheels[kGain].SetArcValues(-1.0, 1.0);
    m_Wheels[kGain].SetScale(0.05);
    m_Wheels[kOffset].SetArcs(true, true, true);
    m_Wheels[kOffset].SetArcValues(-1.0, 1.0);
    // Without a master there is no value for the ring; UpdateRings passes the same -1 for offset
    // when the luma style is off.
    m_Wheels[kOffset].SetRingValue(-1, false);
    // The pick buttons stand under the lift and gain wheels, so they use the centres of those
    // quarters, as do the dark and bright pivot fields. The threshold fields belong to offset and
    // use 0.875.
    SetResize(kBlackPoint, 0.125, 1, 0.125, 1);
    SetResize(kWhitePoint, 0.625, 1, 0.625, 1);
    for (UINT id : {UINT(kLabelDarkPivot), UINT(kDarkPivot)})
        SetResize(id, 0.125, 1, 0.125, 1);
    for (UINT id : {UINT(kLabelBrightPivot), UINT(kBrightPivot)})
        SetResize(id, 0.625, 1, 0.625, 1);
    for (UINT id : {UINT(kLabelThreshold), UINT(kBlackThreshold), UINT(kWhiteThreshold)})
        SetResize(id, 0.875, 1, 0.875, 1);
    SetResize(kSeparator, 0, 0, 1, 0);
    SetResize(kWheelsMode, 1, 1, 1, 1);
    SetResize(kKeepLuma, 1, 1, 1, 1);
    // Pivots and thresholds first, then lift, gamma, gain, offset: typed or dragged, no spin.
    // The edits' font at 0.8 of its height.
    gfx::Font small = GetFont();
    small.height = int(std::lround(small.height * 0.8));
    for (UINT id : {UINT(kBlackThreshold), UINT(kWhiteThreshold), UINT(kDarkPivot),
                    UINT(kBrightPivot), UINT(kLiftR), UINT(kLiftR + 1), UINT(kLiftR + 2),
                    UINT(kLiftMaster), UINT(kGammaR), UINT(kGammaR + 1), UINT(kGammaR + 2),
                    UINT(kGammaMaster), UINT(kGainR), UINT(kGainR + 1), UINT(kGainR + 2),
                    UINT(kGainMaster), UINT(kOffsetR), UINT(kOffsetR + 1), UINT(kOffsetR + 2)}) {
        CSlideredSpinEdit& e = m_Edits[id - kFirstEdit];
        const EditSpec& s = kEditSpecs[id - kFirstEdit];
        e.m_bSpinShown = false;
        e.SubclassWithSpin(GetDlgItemHwnd(id), 0);
        e.SetScale(s.scale, 1);
        e.SetRange(s.lo, s.hi);
        e.SetPos(s.start);
        e.SetFont(small);
    }
    for (int i = 0; i < 6; ++i) {
        wk::DDX dx(this, false);
        wk::DDX_Control(&dx, kButtonIds[i], m_Buttons[std::size_t(i)]);
        // The captions are too long for a button 14 units wide that shows an icon, so the text
        // moves to the tooltip.
        MoveCaptionToTooltip(&m_Buttons[std::size_t(i)]);
        m_Buttons[std::size_t(i)].SetFlatStyle(TRUE);
        // The theme's suffix completes the icon name. The four reset buttons share one icon and
        // the two pick buttons have their own.
        m_Buttons[std::size_t(i)].SetSvgIcon(
            SIZE{0, 0},
            (i < 4 ? std::string("RESET")
                   : std::string(i == 4 ? "LGG_PICK_BLACK_LEVEL" : "LGG_PICK_WHITE_LEVEL")) +
                suffix);
    }
    m_PickTip.Create(this);
    m_PickTip.SetText("-");
    for (int i = 0; i < kBasicCount; ++i) {
        const BasicSpec& s = Basic(i);
        CSlideredSpinEdit& e = m_BasicEdits[std::size_t(i)];
        e.m_bSpinShown = false;
        e.SubclassWithSpin(GetDlgItemHwnd(s.edit), 0);
        e.SetScale(s.scale, s.scale);
        // In the table this holds for tint alone, the one basic field that shows fractions.
        if (s.scale > 1)
            e.GetSpin().m_bTrimZeros = 1;
        // The hue field shows a degree sign. FitBasicLabels measures its values with the same
        // sign, so the two places must agree.
        if (s.edit == 2494)
            e.SetSuffix("\xC2\xB0");
        e.SetRange(s.lo, s.hi);
        e.SetPos(s.neutral);
        CGradientLine& strip = m_Strips[std::size_t(i)];
        bool first = true;
        for (const auto& c : s.colours) {
            strip.AddColor(c[0], c[1], c[2], first);
            first = false;
        }
        strip.SubclassWindow(GetDlgItemHwnd(s.strip));
        m_Labels[std::size_t(i)].SubclassWindow(GetDlgItemHwnd(s.label));
        for (UINT id : {s.edit, s.strip, s.label})
            SetResize(id, s.fraction, 0, s.fraction, 0);
    }
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kWheelsMode, m_WheelsModeButton);
    wk::DDX_Control(&dx, kKeepLuma, m_KeepLumaButton);
    MoveCaptionToTooltip(&m_KeepLumaButton);
    MoveCaptionToTooltip(&m_WheelsModeButton);
    m_KeepLumaButton.SetFlatStyle(TRUE);
    m_WheelsModeButton.SetFlatStyle(TRUE);
    m_bUpdatesEnabled = saved;
    // Runs after the buttons are bound, because it sets their icons as well as choosing between
    // jog wheels and pivot fields.
    ShowWheelsMode(true);
    RECT client{};
    GetClientRect(&client);
    FitBasicLabels(client.right);
    // From here on changes of the fields move the wheels and start the timer.
    m_bInitialised = true;
    return TRUE;
}

// The base class has to place the controls by their anchors first, since FitBasicLabels starts
// from those places.
void CLGGWheelsAdjustments::OnSize(UINT type, int cx, int cy) {
    wk::Page::OnSize(type, cx, cy);
    FitBasicLabels(cx);
}

// Spreads the top row so that captions are shown whole and fields hold their widest value. It
// tries three field margins from wide to narrow, computes the places in memory with one sweep to
// the right and one back, and moves the windows at the first margin that fits. If none fits,
// nothing is moved.
void CLGGWheelsAdjustments::FitBasicLabels(int cx) {
    // The rectangles are in client coordinates. The field need is the caption's width plus a small
    // margin, widest is the widest value's text, and minEdit is that plus the margin being tried.
    struct Group {
        wk::Wnd *label = nullptr, *edit = nullptr, *strip = nullptr;
        RECT l{}, e{};
        LONG need = 0, widest = 0, minEdit = 0;
    };
    const auto rectOf = [this](wk::Wnd* w) {
        RECT r{};
        w->GetWindowRect(&r);
        ScreenToClient(&r);
        return r;
    };
    // A window without a font of its own draws in the canvas's default font, which may be wider
    // than the font it inherits: the wider of the two counts.
    const auto widthOf = [](wk::Wnd* w, const std::string& text) {
        return std::max(gfx::MeasureText(w->GetFont(), text).cx,
                        gfx::MeasureText(gfx::Font{}, text).cx);
    };
    std::array<Group, kBasicCount> row;
    for (int i = 0; i < kBasicCount; ++i) {
        const BasicSpec& s = Basic(i);
        Group& g = row[std::size_t(i)];
        g.label = GetDlgItem(s.label);
        g.edit = GetDlgItem(s.edit);
        g.strip = GetDlgItem(s.strip);
        // A size message can arrive before the child windows exist; there is nothing to arrange
        // then.
        if (!g.label || !g.edit || !g.label->GetSafeHwnd() || !g.edit->GetSafeHwnd())
            return;
        g.l = rectOf(g.label);
        g.e = rectOf(g.edit);
        g.need = widthOf(g.label, g.label->GetWindowText()) + wk::ScaleX(2);
        // The field keeps room for its widest value.
        for (int v : {s.lo, s.hi}) {
            std::string text = std::to_string(int(v / s.scale));
            if (s.edit == 2494)
                text += "\xC2\xB0";
            g.widest = std::max(g.widest, widthOf(g.edit, text));
        }
    }
    const LONG gap = wk::ScaleX(3);
    // The fields' inner margins as wide as the page allows; the captions always whole.
    for (const int pad : {22, 16, 10}) {
        // A try starts again from the anchors' places, so shifts made for a wider margin do not
        // leak into the next one.
        std::array<Group, kBasicCount> at = row;
        for (Group& g : at)
            g.minEdit = g.widest + wk::ScaleX(pad);
        // Left to right: each field stays where the anchors put it unless its caption needs the
        // room, then it moves right just as far.
        for (int i = 0; i < kBasicCount; ++i) {
            Group& g = at[std::size_t(i)];
            const LONG left = i == 0 ? g.l.left : at[std::size_t(i - 1)].e.right + gap;
            const LONG width = std::max(g.e.right - g.e.left, g.minEdit);
            // With left at 100 and a caption needing 40, the field starts at 141, or at its anchor
            // if that is further right. The 1 keeps a pixel between caption and field.
            g.e.left = std::max(g.e.left, left + g.need + 1);
            g.e.right = g.e.left + width;
            g.l.left = left;
        }
        // Right to left: nothing past the page's edge; a field pushed back there narrows to the
        // width of its values before its caption gives way.
        LONG limit = cx - wk::ScaleX(2);
        for (int i = kBasicCount - 1; i >= 0; --i) {
            Group& g = at[std::size_t(i)];
            if (g.e.right > limit) {
                // Say the limit is 598 and the field spans 570 to 620, with its caption at 520
                // needing 40 and minEdit 45. The right edge becomes 598, the full width would
                // start at 548, the caption asks for 561, but minEdit allows 553 at most, so the
                // field spans 553 to 598.
                const LONG width = g.e.right - g.e.left;
                g.e.right = limit;
                g.e.left =
                    std::max(limit - width, std::min(g.l.left + g.need + 1, limit - g.minEdit));
            }
            // The neighbour on the left must end before this caption, its pixel of space and the
            // gap.
            limit = g.e.left - 1 - g.need - gap;
        }
        bool fits = true;
        for (int i = 0; i < kBasicCount && fits; ++i) {
            Group& g = at[std::size_t(i)];
            // The sweep back may have moved the fields, so the captions are placed again between
            // them before the check.
            if (i > 0)
                g.l.left = at[std::size_t(i - 1)].e.right + gap;
            g.l.right = g.e.left - 1;
            // The sweep back can push columns past the row's start or squeeze a caption, so the
            // start, the caption width and the field width are all checked.
            fits = g.l.left >= row[0].l.left && g.l.right - g.l.left >= g.need &&
                   g.e.right - g.e.left >= g.minEdit;
        }
        if (!fits)
            continue;
        for (Group& g : at) {
            g.label->MoveWindow(g.l, TRUE);
            g.edit->MoveWindow(g.e, TRUE);
            if (g.strip && g.strip->GetSafeHwnd()) {
                // The strip keeps its height and place down the page and just spans its caption
                // and field.
                RECT r = rectOf(g.strip);
                r.left = g.l.left;
                r.right = g.e.right;
                g.strip->MoveWindow(r, TRUE);
            }
        }
        return;
    }
    // A page too narrow for the whole row keeps the anchors' places.
}

// ---- values --------------------------------------------------------------------------------

double CLGGWheelsAdjustments::GainFromEdit(double e) {
    // Stored gain is 0 at the field's neutral 1. Below that the distance is kept, so 0.5 becomes
    // -0.5; above it the distance is divided by 16, so 5 becomes 0.25 and the top value 16 becomes
    // 0.9375.
    const double d = e - 1.0;
    return d <= 0 ? d : d / 16.0;
}

// The inverse of GainFromEdit: -0.5 gives 0.5 and 0.25 gives 5. The two must be changed together,
// as values pass through both.
double CLGGWheelsAdjustments::GainToEdit(double g) {
    return g < 0 ? g + 1.0 : 16.0 * g + 1.0;
}

Rgb CLGGWheelsAdjustments::GetLiftColor() const {
    return Rgb{EditValue(kLiftR), EditValue(kLiftR + 1), EditValue(kLiftR + 2)};
}

Rgb CLGGWheelsAdjustments::GetGammaColor() const {
    return Rgb{EditValue(kGammaR), EditValue(kGammaR + 1), EditValue(kGammaR + 2)};
}

Rgb CLGGWheelsAdjustments::GetOffsetColor() const {
    return Rgb{OffsetFromEdit(EditValue(kOffsetR)), OffsetFromEdit(EditValue(kOffsetR + 1)),
               OffsetFromEdit(EditValue(kOffsetR + 2))};
}

// The lift and gamma masters are the field values, but the gain master is the stored form, with 0
// as neutral.
Rgb CLGGWheelsAdjustments::GetMasters() const {
    return Rgb{EditValue(kLiftMaster), EditValue(kGammaMaster), m_Gain[3]};
}

// The colour setters write three fields one after the other and do not turn updates off
// themselves. ResetWheel and ApplyPick do so around them and refresh the wheel afterwards.
void CLGGWheelsAdjustments::SetLiftColor(const Rgb& c) {
    SetEditValue(kLiftR, c.r), SetEditValue(kLiftR + 1, c.g), SetEditValue(kLiftR + 2, c.b);
}

void CLGGWheelsAdjustments::SetGammaColor(const Rgb& c) {
    SetEditValue(kGammaR, c.r), SetEditValue(kGammaR + 1, c.g), SetEditValue(kGammaR + 2, c.b);
}

// Takes the stored form, not the field's: a channel of 0.25 is shown as 5. The puck is drawn from
// m_Gain, so it has to be written along with the fields.
void CLGGWheelsAdjustments::SetGainColor(const Rgb& c) {
    m_Gain[0] = c.r, m_Gain[1] = c.g, m_Gain[2] = c.b;
    for (int i = 0; i < 3; ++i)
        SetEditValue(kGainR + UINT(i), GainToEdit(m_Gain[std::size_t(i)]));
}

void CLGGWheelsAdjustments::SetOffsetColor(const Rgb& c) {
    SetEditValue(kOffsetR, OffsetToEdit(c.r));
    SetEditValue(kOffsetR + 1, OffsetToEdit(c.g));
    SetEditValue(kOffsetR + 2, OffsetToEdit(c.b));
}

// As in GetMasters, the gain is in stored form while lift and gamma are plain field values.
void CLGGWheelsAdjustments::SetMasters(double lift, double gamma, double gain) {
    SetEditValue(kLiftMaster, lift);
    SetEditValue(kGammaMaster, gamma);
    m_Gain[3] = gain;
    SetEditValue(kGainMaster, GainToEdit(gain));
}

// The switch changes where the rings get their value, from the masters to the colour's luma or
// back, so they are recomputed after the style is set on the wheels. Nothing is drawn until the
// end, and then only if asked. Before the window exists the icon is skipped, and OnInitDialog sets
// it from m_bKeepLuma.
void CLGGWheelsAdjustments::SetKeepLuma(bool on, bool redraw) {
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    if (m_KeepLumaButton.GetSafeHwnd())
        m_KeepLumaButton.SetSvgIcon(SIZE{0, 0},
                                    (on ? "LGG_KEEP_LUMA" : "LGG_KEEP_LUMA_OFF") + suffix);
    m_bKeepLuma = on;
    for (CCircleEditControl& w : m_Wheels)
        w.SetKeepLumaStyle(on, false);
    UpdateRings(-1, false);
    if (redraw)
        for (int w = 0; w < 4; ++w)
            RedrawWheel(w);
}

// ---- wheel updates --------------------------------------------------------------------------

void CLGGWheelsAdjustments::RedrawWheel(int wheel) {
    CCircleEditControl& w = m_Wheels[std::size_t(wheel)];
    if (w.GetSafeHwnd())
        w.Invalidate(FALSE);
}

// Maps the dark pivot from 0..1 to the arc's -1..1, so 0.25 gives -0.5, and leaves the second arc
// value as it is. With arcsOnly the puck stays where it is, since a pivot does not change the
// colour.
void CLGGWheelsAdjustments::UpdateLiftWheel(bool arcsOnly) {
    if (!m_bInitialised)
        return;
    CCircleEditControl& w = m_Wheels[kLift];
    w.SetArcValues(2 * EditValue(kDarkPivot) - 1, std::nullopt);
    if (!arcsOnly) {
        const Rgb c = GetLiftColor();
        double x = 0, y = 0;
        CCircleEditControl::RgbToWheel(c.r, c.g, c.b, x, y);
        w.SetPuckPosition(x, y, true);
    }
}

void CLGGWheelsAdjustments::UpdateGammaWheel() {
    if (!m_bInitialised)
        return;
    const Rgb c = GetGammaColor();
    double x = 0, y = 0;
    CCircleEditControl::RgbToWheel(c.r, c.g, c.b, x, y);
    m_Wheels[kGamma].SetPuckPosition(x, y, true);
}

// The mirror of the lift case: the bright pivot sets the second arc value. The puck comes from
// m_Gain rather than the fields, so m_Gain must be current before this is called.
void CLGGWheelsAdjustments::UpdateGainWheel(bool arcsOnly) {
    if (!m_bInitialised)
        return;
    CCircleEditControl& w = m_Wheels[kGain];
    w.SetArcValues(std::nullopt, 2 * EditValue(kBrightPivot) - 1);
    if (!arcsOnly) {
        double x = 0, y = 0;
        CCircleEditControl::RgbToWheel(m_Gain[0], m_Gain[1], m_Gain[2], x, y);
        w.SetPuckPosition(x, y, true);
    }
}

// Keeps black from passing white. The field named by changedId gives way: with white at 0.4,
// typing 0.7 for black pulls black back to 0.4. With another id, -1 included, white is raised to
// black instead.
void CLGGWheelsAdjustments::UpdateOffsetWheel(int changedId, bool arcsOnly) {
    if (!m_bInitialised)
        return;
    const double b = 2 * EditValue(kBlackThreshold) - 1;
    const double w = 2 * EditValue(kWhiteThreshold) - 1;
    double black = b, white = w;
    if (changedId == int(kBlackThreshold))
        black = std::min(b, w), white = w;
    else
        white = std::max(b, w), black = b;
    m_Wheels[kOffset].SetArcValues(black, white);
    // Thresholds that had to be clipped are equal here, so this is where the corrected value goes
    // back into the fields. In the example both arcs are -0.2, and (-0.2 + 1) / 2 gives 0.4.
    // Updates are off so that the write does not come back through OnEditChange.
    if (std::abs(white - black) < 0.0001) {
        const bool saved = m_bUpdatesEnabled;
        m_bUpdatesEnabled = false;
        SetEditValue(kBlackThreshold, (black + 1) / 2);
        SetEditValue(kWhiteThreshold, (white + 1) / 2);
        m_bUpdatesEnabled = saved;
    }
    if (!arcsOnly) {
        const Rgb c = GetOffsetColor();
        double x = 0, y = 0;
        CCircleEditControl::RgbToWheel(c.r, c.g, c.b, x, y);
        m_Wheels[kOffset].SetPuckPosition(x, y, true);
    }
}

// Sets the ring of one wheel, or of the four when which is -1. A ring shows the colour's luma in
// the luma style and the master otherwise.
void CLGGWheelsAdjustments::UpdateRings(int which, bool redraw) {
    for (int w = 0; w < 4; ++w) {
        if (which != -1 && which != w)
            continue;
        CCircleEditControl& wheel = m_Wheels[std::size_t(w)];
        double value = 0;
        if (wheel.IsKeepLumaStyle()) {
            const Rgb c = w == kLift    ? GetLiftColor()
                          : w == kGamma ? GetGammaColor()
                          : w == kGain  ? GetGainColor()
                                        : GetOffsetColor();
            // The 1 puts a neutral colour of zero at ring value 1; a lift of -0.5 in the three
            // channels gives 0.5.
            value = Luma(c.r, c.g, c.b) + 1;
        } else {
            value = w == kLift    ? EditValue(kLiftMaster)
                    : w == kGamma ? EditValue(kGammaMaster)
                    : w == kGain  ? m_Gain[3]
                                  : -1;
        }
        wheel.SetRingValue(value, redraw);
    }
}

// ---- changes and reports --------------------------------------------------------------------

void CLGGWheelsAdjustments::StartTimer() {
    // A new change restarts the wait, so a quick run of changes ends in one report, 250 ms after
    // the last of them.
    if (m_nChangeTimer)
        KillTimer(m_nChangeTimer);
    m_nChangeTimer = SetTimer(kChangeTimer, kChangeDelayMs);
}

// Also forgets the pending bits, so a change that was still waiting is not reported.
void CLGGWheelsAdjustments::KillChangeTimer() {
    if (m_nChangeTimer && GetSafeHwnd())
        KillTimer(m_nChangeTimer);
    m_nChangeTimer = 0;
    m_nPending = 0;
}

void CLGGWheelsAdjustments::Send(double* argument, int code) {
    if (m_pSignal)
        (*m_pSignal)(argument, code);
}

// Brings the wheel in line with the field at once, but leaves the report to the timer. The guard
// keeps out the writes this page makes itself while updates are off.
void CLGGWheelsAdjustments::OnEditChange(UINT id) {
    if (!m_bInitialised || !m_bUpdatesEnabled)
        return;
    if (id >= kLiftR && id < kLiftR + 3) {
        UpdateLiftWheel(false);
        UpdateRings(kLift, true);
    } else if (id >= kGammaR && id < kGammaR + 3) {
        UpdateGammaWheel();
        UpdateRings(kGamma, true);
    } else if (id >= kGainR && id < kGainR + 3) {
        // The stored value must follow the field before the wheel and ring are updated, because
        // both read m_Gain.
        m_Gain[id - kGainR] = GainFromEdit(EditValue(id));
        UpdateGainWheel(false);
        UpdateRings(kGain, true);
    } else if (id == kLiftMaster || id == kGammaMaster) {
        const int w = id == kLiftMaster ? kLift : kGamma;
        // In the luma style the ring shows the colour, which a master does not change.
        if (!m_Wheels[std::size_t(w)].IsKeepLumaStyle())
            UpdateRings(w, true);
    } else if (id == kGainMaster) {
        m_Gain[3] = GainFromEdit(EditValue(id));
        if (!m_Wheels[kGain].IsKeepLumaStyle())
            UpdateRings(kGain, true);
    } else if (id >= kOffsetR && id < kOffsetR + 3) {
        UpdateOffsetWheel(int(id), false);
        UpdateRings(kOffset, true);
    } else if (id == kBlackThreshold || id == kWhiteThreshold) {
        // A threshold moves the arcs but not the colour, so the puck is left alone. The id decides
        // which of the two gives way when they cross.
        UpdateOffsetWheel(int(id), true);
        RedrawWheel(kOffset);
    } else if (id == kDarkPivot) {
        UpdateLiftWheel(true);
        RedrawWheel(kLift);
    } else if (id == kBrightPivot) {
        UpdateGainWheel(true);
        RedrawWheel(kGain);
    }
    m_nPending |= kPendingWheels;
    StartTimer();
}

void CLGGWheelsAdjustments::OnBasicChange(UINT id) {
    if (!m_bInitialised || !m_bUpdatesEnabled)
        return;
    // The mapped range is wider than the row, so a report is scheduled only for an id from the
    // table.
    for (int i = 0; i < kBasicCount; ++i)
        if (Basic(i).edit == id) {
            m_nPending |= kPendingBasic;
            StartTimer();
            return;
        }
}

void CLGGWheelsAdjustments::OnTimer(UINT_PTR id) {
    if (id != kChangeTimer) {
        m_nPending = 0;
        return;
    }
    KillTimer(id);
    m_nChangeTimer = 0;
    // The bits are taken and cleared before anything is sent, so changes made while the receiver
    // works are kept for the next report.
    const std::uint32_t pending = m_nPending;
    m_nPending = 0;
    if (pending & kPendingBasic) {
        // The sign tells the receiver whether a wheel report follows: 1 when wheels changed too,
        // -1 when the basic row changed alone.
        m_dBasicArgument = (pending & kPendingWheels) ? 1.0 : -1.0;
        Send(&m_dBasicArgument, kLggBasicCorrectionsChanged);
    }
    // Sent after the basic report. It carries the same argument when both kinds changed and null
    // when the wheels changed alone, so the receiver can tell the two cases apart.
    if (pending & kPendingWheels)
        Send((pending & kPendingBasic) ? &m_dBasicArgument : nullptr, kLggWheelValuesChanged);
}

LRESULT CLGGWheelsAdjustments::OnShowWindow(WPARAM, LPARAM) {
    // Showing or hiding the page drops a change that was still waiting for the timer.
    KillChangeTimer();
    return Default();
}

// Double-clicking a caption returns its field to neutral, which in the table is 100 for saturation
// and 0 for the rest.
void CLGGWheelsAdjustments::OnLabelDblClk(UINT id) {
    for (int i = 0; i < kBasicCount; ++i)
        if (Basic(i).label == id)
            m_BasicEdits[std::size_t(i)].SetPos(Basic(i).neutral == 100 ? 100 : 0);
}

// Fills the row from the object's levels without reporting them as edits. The levels are in steps,
// like the table's limits. Without an object, its parameters or a window the row keeps its values.
void CLGGWheelsAdjustments::LoadBasicCorrections(CBaseObject* object) {
    const CBaseEffectsParams* params = object ? object->GetBaseEffectsParams() : nullptr;
    if (!params || !GetSafeHwnd())
        return;
    m_bUpdatesEnabled = false;
    for (int i = 0; i < kBasicCount; ++i)
        m_BasicEdits[std::size_t(i)].SetPos(params->GetLevel(Basic(i).key));
    m_bUpdatesEnabled = true;
}

// Pairs the parameter names with positions in steps, in table order: a tint shown as 12.5 is
// returned as 1250.
std::array<std::pair<const char*, int>, 7> CLGGWheelsAdjustments::GetBasicLevels() const {
    std::array<std::pair<const char*, int>, 7> out{};
    for (int i = 0; i < kBasicCount; ++i)
        out[std::size_t(i)] = {Basic(i).key, int(m_BasicEdits[std::size_t(i)].GetPos())};
    return out;
}

// Shows a level changed elsewhere without reporting it back. The key is compared by its text, and
// an unknown one changes nothing.
void CLGGWheelsAdjustments::ShowBasicLevel(const char* key, int value) {
    for (int i = 0; i < kBasicCount; ++i)
        if (std::string_view(Basic(i).key) == key && m_BasicEdits[std::size_t(i)].GetSafeHwnd()) {
            const bool saved = m_bUpdatesEnabled;
            m_bUpdatesEnabled = false;
            m_BasicEdits[std::size_t(i)].SetPos(value);
            m_bUpdatesEnabled = saved;
        }
}

// ---- buttons --------------------------------------------------------------------------------

void CLGGWheelsAdjustments::ResetWheel(int wheel) {
    // With updates off, the field handlers do not run, so each case refreshes the ring, arcs and
    // puck itself. The result is one report at the end instead of one for each field.
    const bool saved = m_bUpdatesEnabled;
    m_bUpdatesEnabled = false;
    switch (wheel) {
    case kLift:
        SetLiftColor(Rgb{});
        SetEditValue(kLiftMaster, 0);
        SetEditValue(kDarkPivot, 0);
        UpdateRings(kLift, true);
        m_Wheels[kLift].SetArcValues(-1.0, 1.0);
        UpdateLiftWheel(false);
        break;
    case kGamma:
        SetGammaColor(Rgb{});
        SetEditValue(kGammaMaster, 0);
        UpdateRings(kGamma, true);
        UpdateGammaWheel();
        break;
    case kGain:
        // The fields' neutral 1 corresponds to a stored 0, and with updates off the stored values
        // do not follow by themselves.
        m_Gain = {0, 0, 0, 0};
        for (UINT id : {UINT(kGainR), UINT(kGainR + 1), UINT(kGainR + 2), UINT(kGainMaster)})
            SetEditValue(id, 1.0);
        SetEditValue(kBrightPivot, 1.0);
        UpdateRings(kGain, true);
        m_Wheels[kGain].SetArcValues(-1.0, 1.0);
        UpdateGainWheel(false);
        break;
    case kOffset:
        for (int c = 0; c < 3; ++c)
            SetEditValue(kOffsetR + UINT(c), 25.0);
        SetEditValue(kBlackThreshold, 0);
        SetEditValue(kWhiteThreshold, 1.0);
        UpdateRings(kOffset, true);
        m_Wheels[kOffset].SetArcValues(-1.0, 1.0);
        // -1 names neither threshold; at 0 and 1 they do not cross, so nothing is clipped.
        UpdateOffsetWheel(-1, false);
        break;
    default:
        break;
    }
    m_bUpdatesEnabled = saved;
    Send(nullptr, kLggWheelValuesChanged);
}

void CLGGWheelsAdjustments::OnResetButton(UINT id) {
    ResetWheel(id == kResetLift    ? kLift
               : id == kResetGamma ? kGamma
               : id == kResetGain  ? kGain
                                   : kOffset);
}

// Reported at once, without waiting for the timer.
void CLGGWheelsAdjustments::OnKeepLuma() {
    SetKeepLuma(!m_bKeepLuma, true);
    Send(nullptr, kLggWheelValuesChanged);
}

bool CLGGWheelsAdjustments::PivotFieldsShown() const {
    return (std::uint32_t(settings::GetAppParams().LGGTabAndWheel) & kPivotBit) != 0;
}

// Pivot fields and jog wheels occupy the same strip of the page, so one group is hidden when the
// other is shown. Hidden fields keep their values, and the wheels still use them.
void CLGGWheelsAdjustments::ShowWheelsMode(bool withIcons) {
    const bool pivots = PivotFieldsShown();
    if (withIcons) {
        const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
        m_KeepLumaButton.SetSvgIcon(SIZE{0, 0},
                                    (m_bKeepLuma ? "LGG_KEEP_LUMA" : "LGG_KEEP_LUMA_OFF") + suffix);
        m_WheelsModeButton.SetSvgIcon(SIZE{0, 0},
                                      (pivots ? "LGG_WHEELS_SLIDER" : "LGG_WHEELS_PIVOT") + suffix);
    }
    for (UINT id :
         {UINT(kBlackThreshold), UINT(kWhiteThreshold), UINT(kDarkPivot), UINT(kBrightPivot),
          UINT(kLabelDarkPivot), UINT(kLabelBrightPivot), UINT(kLabelThreshold)})
        if (wk::Wnd* w = GetDlgItem(id))
            w->ShowWindow(pivots ? wk::SW_SHOW : wk::SW_HIDE);
    for (CWheelControl& j : m_JogWheels)
        if (j.GetSafeHwnd())
            j.ShowWindow(pivots ? wk::SW_HIDE : wk::SW_SHOW);
}

// Saves the whole setting, with the bits that do not concern this page.
void CLGGWheelsAdjustments::SaveWheelsMode() {
    base::SaveAppSetting(nullptr, &settings::GetAppParams().LGGTabAndWheel,
                         int(sizeof(settings::GetAppParams().LGGTabAndWheel)));
}

void CLGGWheelsAdjustments::OnWheelsMode() {
    auto& setting = settings::GetAppParams().LGGTabAndWheel;
    // Flips the top bit alone; the work is done unsigned because in the signed setting that bit is
    // the sign.
    setting = std::int32_t(std::uint32_t(setting) ^ kPivotBit);
    ShowWheelsMode(true);
    SaveWheelsMode();
}

// ---- picking --------------------------------------------------------------------------------

void CLGGWheelsAdjustments::OnPickButton(UINT id) {
    // A pick in progress has to end before another can start.
    if (m_nPickMode != -1)
        return;
    // With the capture, moves and clicks outside the page arrive here too, so a colour can be
    // taken from other windows.
    if (wk::Wnd::GetCapture() != this)
        SetCapture();
    // 1 stands for the black point, 2 for the white point and -1 for no pick. The current cursor
    // is read before the hand replaces it, so that StopPicking can put it back.
    m_nPickMode = id == kBlackPoint ? 1 : 2;
    m_hSavedCursor = wk::GetCursor();
    m_Buttons[id == kBlackPoint ? 4 : 5].SetChecked(TRUE);
    wk::SetCursor(wk::LoadCursor(wk::IDC_HAND));
    POINT at{};
    wk::GetCursorPos(&at);
    ScreenToClient(&at);
    // Shows the colour under the pointer right away instead of waiting for the first move.
    OnMouseMove(0, at);
}

void CLGGWheelsAdjustments::OnMouseMove(UINT, POINT pt) {
    if (m_nPickMode == -1)
        return;
    POINT screen = pt;
    ClientToScreen(&screen);
    // A repeated message for the same screen point would just read the same pixel and redraw the
    // tip.
    if (screen.x == m_ptLastTip.x && screen.y == m_ptLastTip.y)
        return;
    m_ptLastTip = screen;
    if (!m_bTooltipsOn || !m_PickTip.IsCreated())
        return;
    const COLORREF c = GetScreenPixel(screen);
    double h = 0, s = 0, l = 0;
    qc::colour::RgbToHslD(GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0, h, s,
                          l);
    char text[160];
    // Numbers are padded to a fixed width so the tip does not jump: 7 is shown as 007 and 7.5 as
    // 007.5. Hue comes as a fraction of the circle, hence the factor 360.
    std::snprintf(text, sizeof text,
                  "R: %.3u G: %.3u B: %.3u\r\nH: %05.1f\xC2\xB0 S: %05.1f%% L: %05.1f%%",
                  unsigned(GetRValue(c)), unsigned(GetGValue(c)), unsigned(GetBValue(c)), h * 360,
                  s * 100, l * 100);
    m_PickTip.SetText(text);
    // The shift keeps the tip off the pixel being read.
    m_PickTip.ShowAt(POINT{screen.x + 4, screen.y + 2});
}

void CLGGWheelsAdjustments::OnLButtonDown(UINT, POINT pt) {
    if (m_nPickMode == -1)
        return;
    POINT screen = pt;
    ClientToScreen(&screen);
    const int mode = m_nPickMode;
    // Giving up the capture can call OnCaptureChanged, which would end the pick there. With the
    // mode at -1 it does nothing; the mode is then put back, because ApplyPick needs it to choose
    // its branch.
    m_nPickMode = -1;
    if (wk::Wnd::GetCapture() == this)
        wk::ReleaseCapture();
    const COLORREF c = GetScreenPixel(screen);
    m_nPickMode = static_cast<signed char>(mode);
    ApplyPick(c);
    StopPicking();
    Send(nullptr, kLggWheelValuesChanged);
}

// Turns the picked colour into lift or gain values, depending on m_nPickMode, and refreshes that
// wheel. It sends nothing; the caller makes the one report.
void CLGGWheelsAdjustments::ApplyPick(COLORREF c) {
    const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    const bool saved = m_bUpdatesEnabled;
    m_bUpdatesEnabled = false;
    if (m_nPickMode == 1) {
        // Lift becomes the negative of the colour: a channel of 51 is 0.2 and gives -0.2, so a
        // darker pixel needs less correction.
        SetLiftColor(Rgb{-r, -g, -b});
        if (m_bKeepLuma) {
            SetEditValue(kLiftMaster, Luma(-r, -g, -b));
            UpdateRings(kLift, true);
        } else {
            SetEditValue(kLiftMaster, 0);
        }
        UpdateLiftWheel(false);
    } else if (m_nPickMode == 2) {
        // A full channel needs no gain and gives 0. A channel at 0.5 gives 0.5 to the power 2.2,
        // about 0.218 in stored form, which the field shows as about 4.48.
        const double gains[3] = {double(std::pow(float(1 - r), 2.2f)),
                                 double(std::pow(float(1 - g), 2.2f)),
                                 double(std::pow(float(1 - b), 2.2f))};
        for (int i = 0; i < 3; ++i) {
            m_Gain[std::size_t(i)] = gains[i];
            SetEditValue(kGainR + UINT(i), GainToEdit(gains[i]));
        }
        // The stored gain master follows the edit, so that what the pane reads is what is shown.
        double master = 1.0;
        // This master is in the field's form, where 1 is neutral. Picking pure white gives gains
        // of 0 and keeps it at 1; the largest result, for black, is 2 to the power 2.2, about
        // 4.59, well inside the field's range.
        if (m_bKeepLuma)
            master = double(std::pow(float(1 + Luma(gains[0], gains[1], gains[2])), 2.2f));
        SetEditValue(kGainMaster, master);
        m_Gain[3] = GainFromEdit(EditValue(kGainMaster));
        if (m_bKeepLuma)
            UpdateRings(kGain, true);
        UpdateGainWheel(false);
    }
    m_bUpdatesEnabled = saved;
}

// Common end of a pick, whether by a click, Escape or a lost capture. It restores the cursor,
// hides the tip, releases the buttons and leaves updates on.
void CLGGWheelsAdjustments::StopPicking() {
    wk::SetCursor(m_hSavedCursor ? m_hSavedCursor : wk::LoadCursor(wk::IDC_ARROW));
    m_hSavedCursor = 0;
    if (m_PickTip.IsCreated())
        m_PickTip.Hide();
    // Forgetting the last point lets the next pick show its tip even if the pointer has not moved.
    m_ptLastTip = POINT{-1, -1};
    for (int i : {4, 5}) {
        m_Buttons[std::size_t(i)].SetChecked(FALSE);
        m_Buttons[std::size_t(i)].Invalidate(FALSE);
    }
    m_nPickMode = -1;
    m_bUpdatesEnabled = true;
}

// Losing the capture to another window ends the pick without applying or reporting a colour.
void CLGGWheelsAdjustments::OnCaptureChanged(wk::Wnd* other) {
    if (m_nPickMode != -1 && other != this)
        StopPicking();
}

BOOL CLGGWheelsAdjustments::PreTranslateMessage(wk::MSG* msg) {
    if (msg->message == wk::WM_KEYDOWN &&
        (msg->hwnd == m_hWnd || IsChild(wk::Wnd::FromHandle(msg->hwnd)))) {
        const WPARAM key = msg->wParam;
        // Escape cancels the pick without a report, and the key goes no further.
        if (m_nPickMode != -1 && key == WPARAM(wk::VK_ESCAPE)) {
            if (wk::Wnd::GetCapture() == this)
                wk::ReleaseCapture();
            StopPicking();
            return TRUE;
        }
        // Outside a pick, Enter and Escape are swallowed, so they do not reach the base class's
        // dialog handling.
        if (m_nPickMode == -1 && (key == WPARAM(wk::VK_RETURN) || key == WPARAM(wk::VK_ESCAPE))) {
            wk::Wnd* focus = wk::Wnd::GetFocus();
            const UINT id = focus ? UINT(focus->GetDlgCtrlID()) : 0;
            // Leaves the field by moving the focus to the black point button. The range covers the
            // colour and master fields, 2513 to 2527; the threshold, pivot and basic fields keep
            // the focus.
            if (id >= kLiftR && id <= kOffsetR + 2)
                m_Buttons[4].SetFocus();
            return TRUE;
        }
    }
    return wk::Page::PreTranslateMessage(msg);
}

LRESULT CLGGWheelsAdjustments::OnCtlColorStatic(WPARAM w, LPARAM l) {
    // Here the first parameter points to a structure for the colours, which is filled in; the
    // result 1 says that this was done.
    auto* colors = reinterpret_cast<wk::CtlColor*>(w);
    if (!colors)
        return 0;
    const wk::HWND h = wk::HWND(l);
    const int id = h ? wk::Wnd::FromHandle(h)->GetDlgCtrlID() : 0;
    static constexpr COLORREF kBrushes[4] = {RGB(200, 40, 40), RGB(20, 150, 100), RGB(20, 100, 200),
                                             RGB(200, 200, 200)};
    // The column picks the brush: red, green, blue, then grey for the master. The test for a zero
    // id is needed because offset's missing marker is 0, and so is the id used when no window was
    // passed.
    for (int wheel = 0; wheel < 4; ++wheel)
        for (int c = 0; c < 4; ++c)
            if (kMarkers[wheel][c] && int(kMarkers[wheel][c]) == id) {
                colors->background = colors->brush = kBrushes[c];
                return 1;
            }
    // Any other static takes the theme's colours, else the parent's, else the system's.
    if (const settings::CAppSettings* app = settings::GetAppSettingsPointer();
        app && app->m_UseThemeColors) {
        colors->text = app->m_TextColor;
        colors->background = colors->brush = app->m_BackColor;
        return 1;
    }
    // The parent gets the same structure, so a nonzero answer means it has filled in the colours.
    if (wk::Wnd* parent = GetParent(); parent && parent->SendMessage(wk::WM_CTLCOLORSTATIC, w, l))
        return 1;
    colors->text = wk::GetSysColor(wk::COLOR_BTNTEXT);
    colors->background = colors->brush = wk::GetSysColor(wk::COLOR_BTNFACE);
    return 1;
}

} // namespace qc::ui
