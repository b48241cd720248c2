/*
 * Edits a hue, a saturation and a lightness range with their fades, each row shown both as a strip
 * and as four number edits. Typing goes through OnEditChange, which corrects the edits, sends the
 * new pair on the page bus and copies the row to its strip; dragging a strip goes the other way
 * through EditsFromStrip. The edits are what GetCoefficients reads, while m_bEditsLive is switched
 * off around writes by code so that they are not taken for typing. After typing or dragging, a 250
 * ms timer sends kCoeffsApplyNow. The pick buttons capture the mouse, and the clicked screen
 * colour replaces, widens or narrows the ranges in ApplyPick.
 */
#include "ui/luteditor/ColorCorrectionCoeffsPane.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/colour/HueFunctions.h"
#include "platform/window/core/App.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorpages/CurvePagesCommon.h"
#include "ui/controls/DialogKit.h"
#include "ui/uihelpers/Eyedropper.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

enum : UINT {
    kHueStrip = 2481,
    kSatStrip = 2486,
    kLightStrip = 2491,
    kHueLow = 2449,
    kHueHigh = 2450,
    kHueWidth = 2448,
    kHueBalance = 2479,
    kSatLow = 2453,
    kSatHigh = 2451,
    kSatBelow = 2452,
    kSatAbove = 2480,
    kLightLow = 2456,
    kLightHigh = 2454,
    kLightBelow = 2455,
    kLightAbove = 2492,
    // The three resets must stay consecutive in row order, and so must the three pick buttons: the
    // message map takes them as ranges, and the handlers subtract the first id to get an index.
    kResetHue = 2459,
    kResetSat = 2460,
    kResetLight = 2461,
    kPickColor = 2462,
    kExpandButton = 2463,
    kContractButton = 2464,
    kShowCorrected = 2534,
    kShowValues = 2535,
    kRangeLabel = 2440, // 2440..2445: "Range:" and "Fade:" of the three rows
};
constexpr UINT_PTR kTimer = 115;
constexpr UINT kTimerMs = 250;

constexpr UINT kStripIds[3] = {kHueStrip, kSatStrip, kLightStrip};
// Per row: low, high, first fade, second fade.
constexpr UINT kRowEdits[3][4] = {{kHueLow, kHueHigh, kHueWidth, kHueBalance},
                                  {kSatLow, kSatHigh, kSatBelow, kSatAbove},
                                  {kLightLow, kLightHigh, kLightBelow, kLightAbove}};
// This must stay kRowEdits read row by row: index / 4 is the row and index % 4 the slot, which
// OnEditChange and UpdateFadeEnables rely on. kSatBelow has index 6, so row 1, slot 2.
constexpr UINT kEditOrder[12] = {kHueLow,   kHueHigh,   kHueWidth,   kHueBalance,
                                 kSatLow,   kSatHigh,   kSatBelow,   kSatAbove,
                                 kLightLow, kLightHigh, kLightBelow, kLightAbove};
// The value sent with kCoeffsRowChanged when a row is typed in, dragged or reset by its button. A
// reset from the strip itself sends -1 and a pick sends -101 instead.
constexpr int kBand[3] = {1, 100, 1000};
constexpr UINT kButtonIds[6] = {kResetHue,  kResetSat,     kResetLight,
                                kPickColor, kExpandButton, kContractButton};
const char* const kButtonIcons[6] = {
    "RESET", "RESET", "RESET", "ADJ_COLOR_CAPTURE", "ADJ_COLOR_ADD", "ADJ_COLOR_MINUS"};

// Asks the backend for the time first, so that bursts of typing are measured on the same clock the
// window system uses. The fallback has an arbitrary start, so only differences between two results
// mean anything.
std::uint64_t NowMs() {
    if (wk::App* app = wk::App::Get(); app && app->GetBackend())
        return app->GetBackend()->NowMs();
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

int IndexOfEdit(UINT id) {
    for (int i = 0; i < 12; ++i)
        if (kEditOrder[i] == id)
            return i;
    return -1;
}

// The hue arc outside the range lo..hi (turns; low above high wraps through 0).
double HueGap(double lo, double hi) {
    // From 0.25 to 0.75 the gap is 1.25 - 0.75 = 0.5; from 0.9 to 0.1, which wraps, it is 0.9 -
    // 0.1 = 0.8. The full circle 0..1 gives 0, while equal ends count as an empty range and give
    // 1.
    return (lo > hi ? lo : lo + 1) - hi;
}

// Corrects by one turn at most, so v must lie within -1..2. Exactly 0 and 1 are both kept, which
// lets 0..1 mean the full circle and not an empty range.
double Wrap01(double v) {
    if (v < 0)
        return v + 1;
    if (v > 1)
        return v - 1;
    return v;
}

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_COLOR_COEFFS;
    t.size = SIZE{393, 201};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS;
    const char* const resetCaptions[3] = {"Reset hue range", "Reset saturation range",
                                          "Reset lightness range"};
    for (int row = 0; row < 3; ++row) {
        const int y = 14 + 60 * row;
        t.items.push_back(dlg::Label(kStripIds[row], "", RECT{18, y, 374, y + 29}));
        t.items.push_back(dlg::Label(kRangeLabel + UINT(2 * row), ColorPageText("Range:"),
                                     RECT{18, y + 34, 48, y + 44}));
        t.items.push_back(dlg::EditBox(kRowEdits[row][0], RECT{50, y + 32, 100, y + 44}));
        t.items.push_back(dlg::EditBox(kRowEdits[row][1], RECT{104, y + 32, 154, y + 44}));
        t.items.push_back(dlg::Label(kRangeLabel + UINT(2 * row + 1), ColorPageText("Fade:"),
                                     RECT{170, y + 34, 200, y + 44}));
        t.items.push_back(dlg::EditBox(kRowEdits[row][2], RECT{202, y + 32, 252, y + 44}));
        t.items.push_back(dlg::EditBox(kRowEdits[row][3], RECT{256, y + 32, 306, y + 44}));
        t.items.push_back(dlg::Button(kButtonIds[row], ColorPageText(resetCaptions[row]),
                                      RECT{360, y + 31, 374, y + 45}));
    }
    t.items.push_back(
        dlg::Check(kShowCorrected, ColorPageText("Show corrected area"), RECT{18, 186, 118, 198}));
    // The box starts hidden; ShowCorrectedAreaCheck brings it up.
    t.items.back().style &= ~DWORD(wk::WS_VISIBLE);
    t.items.push_back(
        dlg::Check(kShowValues, ColorPageText("Display color values"), RECT{122, 186, 222, 198}));
    const char* const pickCaptions[3] = {"Pick color", "Expand tone selection",
                                         "Contract tone selection"};
    for (int i = 0; i < 3; ++i)
        t.items.push_back(dlg::Button(kButtonIds[3 + i], ColorPageText(pickCaptions[i]),
                                      RECT{326 + 16 * i, 184, 340 + 16 * i, 198}));
    return t;
}

} // namespace

// The first three EN_CHANGE ranges together cover exactly the twelve edits. An edit given an id
// outside them would still be drawn, but typing in it would never reach OnEditChange.
WK_BEGIN_MESSAGE_MAP(CColorCorrectionCoeffsPane, wk::Page)
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, 2448, 2456, OnEditChange)
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, 2479, 2480, OnEditChange)
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, kLightAbove, kLightAbove, OnEditChange)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, kResetHue, kResetLight, OnReset)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, kPickColor, kContractButton, OnPickButton)
WK_ON_BN_CLICKED(kShowValues, OnDisplayColorValues)
WK_ON_BN_CLICKED(kShowCorrected, OnShowCorrectedArea)
WK_ON_MESSAGE(WM_SLIDER_CHANGED, OnStripChanged)
WK_ON_MESSAGE(WM_SLIDER_DRAGEND, OnStripReleased)
WK_ON_MESSAGE(WM_SLIDER_RANGERESET, OnStripReset)
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_CAPTURECHANGED()
WK_ON_MESSAGE(wk::WM_SHOWWINDOW, OnShowWindow)
WK_ON_WM_TIMER()
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

CColorCorrectionCoeffsPane::CColorCorrectionCoeffsPane() : wk::Page(IDD_COLOR_COEFFS) {
    dlg::EnsureTemplate(IDD_COLOR_COEFFS, MakeTemplate);
}

CColorCorrectionCoeffsPane::~CColorCorrectionCoeffsPane() {
    m_Connection.disconnect();
}

void CColorCorrectionCoeffsPane::SetPageBus(ColorPageSignal* bus) {
    // The slot is empty because the pane only sends. The bus is not owned and must stay alive
    // while it is set here.
    m_Connection.disconnect();
    m_pPageBus = bus;
    if (bus)
        m_Connection = bus->connect([](double*, int) {});
}

CSlideredSpinEdit* CColorCorrectionCoeffsPane::GetEdit(UINT id) {
    const int i = IndexOfEdit(id);
    return i < 0 ? nullptr : &m_Edits[std::size_t(i)];
}

// Gives degrees for the two hue range ends and percent for the other ten. The id must be one of
// the twelve: unlike GetEdit, this and SetEdit index the array without a check.
double CColorCorrectionCoeffsPane::Edit(UINT id) const {
    return m_Edits[std::size_t(IndexOfEdit(id))].GetValue();
}

void CColorCorrectionCoeffsPane::SetEdit(UINT id, double value) {
    m_Edits[std::size_t(IndexOfEdit(id))].SetValue(value);
}

// Strip messages carry the sender's window handle; this maps it back to a row, or to -1 for a
// foreign window.
int CColorCorrectionCoeffsPane::RowOf(wk::HWND strip) const {
    for (int row = 0; row < 3; ++row)
        if (m_Strips[std::size_t(row)].m_hWnd == strip)
            return row;
    return -1;
}

BOOL CColorCorrectionCoeffsPane::OnInitDialog() {
    wk::Page::OnInitDialog();
    ModifyStyle(0, wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS);
    m_strHint = dlg::Key("Histogram.CoeffsHint");
    dlg::SetChecked(*this, kShowValues, m_bShowColorValues);
    m_ColorTip.Create(this);
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    for (int i = 0; i < 6; ++i) {
        CXTPButtonEx& b = m_Buttons[std::size_t(i)];
        wk::DDX dx(this, false);
        wk::DDX_Control(&dx, kButtonIds[i], b);
        MoveCaptionToTooltip(&b);
        b.SetFlatStyle(TRUE);
        b.SetSvgIcon(SIZE{0, 0}, kButtonIcons[i] + suffix);
    }
    static constexpr const char* kSuffixes[3] = {"\xC2\xB0", "%", "%"};
    for (int row = 0; row < 3; ++row) {
        CSliderBackgroundCtrlVert& s = m_Strips[std::size_t(row)];
        s.SetVertical(false);
        s.SubclassWindow(GetDlgItemHwnd(kStripIds[row]));
        s.SetDeferredDrag(false);
        s.SetAutoDragFactor(false);
        s.SetDragFactor(1.0 / wk::ScaleX(2));
        s.SetCyclic(row == 0);
        s.SetValueSuffix(kSuffixes[row]);
        // Strip positions are tenths: 3600 is 360.0 degrees and 1000 is 100.0 %.
        s.SetRange(0, row == 0 ? 3600 : 1000);
        s.SetValues(0, row == 0 ? 3600 : 1000);
        // Softness means different things per row: width and balance of one shared fade for hue,
        // the fade below and the fade above for the other two. A hue balance of 0.5 splits the
        // width evenly.
        s.SetSoftness(0, row == 0 ? 0.5 : 0);
    }
    for (int i = 0; i < 12; ++i) {
        CSlideredSpinEdit& e = m_Edits[std::size_t(i)];
        const UINT id = kEditOrder[i];
        e.SubclassWithSpin(GetDlgItemHwnd(id), 0);
        const bool hueRange = id == kHueLow || id == kHueHigh;
        const bool range =
            hueRange || id == kSatLow || id == kSatHigh || id == kLightLow || id == kLightHigh;
        e.SetScale(10, range ? 1 : 10);
        // The hue ends may go one step past the circle, to -0.1 or 360.1 degrees, so that
        // ApplyHueRangeEdits can see the overrun and wrap it. All other edits stop at 0 and 100 %.
        e.SetRange(hueRange ? -1 : 0, hueRange ? 3601 : 1000);
        e.SetSuffix(hueRange ? "\xC2\xB0" : "%");
        e.SetPos(id == kHueBalance                               ? 500
                 : id == kHueHigh                                ? 3600
                 : range && (id == kSatHigh || id == kLightHigh) ? 1000
                                                                 : 0);
    }
    PaintRamps();
    // Reads the strips, so it has to follow their setup. With the full ranges set above, all six
    // fade edits start disabled.
    UpdateFadeEnables();
    // Anchors: fixed (docked) or shared in thirds (embedded).
    for (int row = 0; row < 3; ++row) {
        // When embedded, row 1 gets 1/3 and 2/3: its strip stretches within the middle third, and
        // its edits, labels and reset button move with the bottom of that third.
        const double top = m_bFixedLayout ? 0 : row / 3.0,
                     bottom = m_bFixedLayout ? 0 : (row + 1) / 3.0;
        SetResize(kStripIds[row], 0, top, 1, bottom);
        for (UINT id : kRowEdits[row])
            SetResize(id, 0, bottom, 0, bottom);
        SetResize(kRangeLabel + UINT(2 * row), 0, bottom, 0, bottom);
        SetResize(kRangeLabel + UINT(2 * row + 1), 0, bottom, 0, bottom);
        SetResize(kButtonIds[row], 1, bottom, 1, bottom);
    }
    SetResize(kShowCorrected, 0, 1, 0, 1);
    SetResize(kShowValues, 0, 1, 0, 1);
    for (int i = 3; i < 6; ++i)
        SetResize(kButtonIds[i], 1, 1, 1, 1);
    // Set last: until then the writes above must not count as typing, and OnEditChange,
    // OnStripChanged, OnSize and SetCoefficients return or skip their work while it is false.
    m_bInitialised = true;
    m_bEditsLive = true;
    return TRUE;
}

// ---- the bus ------------------------------------------------------------------------------------

void CColorCorrectionCoeffsPane::Send(double* payload, int code) {
    if (m_pPageBus)
        (*m_pPageBus)(payload, code);
}

// The payload is a local that lives only while the signal runs. A listener must not keep the
// pointer, and whatever it writes there is dropped.
void CColorCorrectionCoeffsPane::SendValue(double value, int code) {
    double v = value;
    Send(&v, code);
}

void CColorCorrectionCoeffsPane::SendPair(double a, double b, int code) {
    double v[2] = {a, b};
    Send(v, code);
}

// Converts to the units of the bus: hue ends in turns, everything else as a fraction of 1. Edits
// at 90 degrees and 45 % give 0.25 and 0.45.
ColorCoefficients CColorCorrectionCoeffsPane::GetCoefficients() const {
    ColorCoefficients c;
    c.ranges = {Edit(kHueLow) / 360,   Edit(kHueHigh) / 360,   Edit(kSatLow) * 0.01,
                Edit(kSatHigh) * 0.01, Edit(kLightLow) * 0.01, Edit(kLightHigh) * 0.01};
    c.fades = {Edit(kHueWidth) * 0.01, Edit(kHueBalance) * 0.01, Edit(kSatBelow) * 0.01,
               Edit(kSatAbove) * 0.01, Edit(kLightBelow) * 0.01, Edit(kLightAbove) * 0.01};
    return c;
}

void CColorCorrectionCoeffsPane::SetCoefficients(const ColorCoefficients& c) {
    if (!m_bInitialised)
        return;
    // Saved and restored, not simply set to true at the end, because ApplyPick calls this with the
    // flag already off and needs it to stay off. Nothing is sent from here.
    const bool saved = m_bEditsLive;
    m_bEditsLive = false;
    SetEdit(kHueLow, c.ranges[0] * 360);
    SetEdit(kHueHigh, c.ranges[1] * 360);
    SetEdit(kSatLow, c.ranges[2] * 100);
    SetEdit(kSatHigh, c.ranges[3] * 100);
    SetEdit(kLightLow, c.ranges[4] * 100);
    SetEdit(kLightHigh, c.ranges[5] * 100);
    // The fades are stored two per row: i = 3 is row 1, slot 3, the saturation fade above.
    for (int i = 0; i < 6; ++i)
        SetEdit(kRowEdits[i / 2][2 + i % 2], c.fades[std::size_t(i)] * 100);
    for (int row = 0; row < 3; ++row)
        StripFromEdits(row);
    // The ramp takes its hue from the hue strip and the enabling compares strip values, so both
    // wait until the strips have been copied from the edits.
    PaintSaturationRamp();
    UpdateFadeEnables();
    m_bEditsLive = saved;
}

void CColorCorrectionCoeffsPane::UpdateFadeEnables() {
    if (!m_bInitialised && !GetSafeHwnd())
        return;
    for (int row = 0; row < 3; ++row) {
        const CSliderBackgroundCtrlVert& s = m_Strips[std::size_t(row)];
        int lo = 0, hi = 0, min = 0, max = 0;
        s.GetValues(lo, hi);
        s.GetRange(min, max);
        // A fade needs room beyond its end of the range: saturation 20..100 % enables the fade
        // below and disables the one above. Hue has no outer ends, so both its edits are enabled
        // unless the strip covers the whole circle.
        bool below = lo > min, above = hi < max;
        if (row == 0)
            below = above = !(lo == min && hi == max);
        m_Edits[std::size_t(4 * row + 2)].EnableWindow(below);
        m_Edits[std::size_t(4 * row + 3)].EnableWindow(above);
    }
}

void CColorCorrectionCoeffsPane::InvalidateStrips() {
    for (auto& s : m_Strips)
        if (s.GetSafeHwnd())
            s.Invalidate(TRUE);
}

void CColorCorrectionCoeffsPane::ShowCorrectedAreaCheck(bool show) {
    if (m_bInitialised)
        dlg::Show(*this, kShowCorrected, show);
}

void CColorCorrectionCoeffsPane::SetCorrectedAreaChecked(bool on) {
    if (m_bInitialised)
        dlg::SetChecked(*this, kShowCorrected, on);
}

// ---- edits --------------------------------------------------------------------------------------

void CColorCorrectionCoeffsPane::RequestUndoStep(CSlideredSpinEdit* edit) {
    (void)edit;
    // Groups quick typing into bursts. The first change, or one more than 499 ms after the last,
    // sends kCoeffsUndo with -1; the second in the burst sends it with 1; from the third on, each
    // sends kCoeffsDropUndo and then kCoeffsUndo, both with -2. Every change moves the tick on, so
    // a burst lasts as long as the gaps stay short.
    const std::uint64_t now = NowMs();
    if (!m_bEditSeen || now - m_nLastEditTick > 499) {
        SendValue(-1, kCoeffsUndo);
        m_nEditBurst = 0;
    } else if (m_nEditBurst > 1) {
        SendValue(-2, kCoeffsDropUndo);
        SendValue(-2, kCoeffsUndo);
    } else {
        SendValue(1, kCoeffsUndo);
    }
    ++m_nEditBurst;
    m_nLastEditTick = now;
    m_bEditSeen = true;
}

void CColorCorrectionCoeffsPane::OnEditChange(UINT id) {
    if (!m_bEditsLive || !m_bInitialised)
        return;
    const int index = IndexOfEdit(id);
    if (index < 0)
        return;
    m_pChangedEdit = &m_Edits[std::size_t(index)];
    // kLightHigh has index 9, so row 2, slot 1, and goes to ApplyBandRangeEdits as end 2, the high
    // one.
    const int row = index / 4, slot = index % 4;
    // The undo request goes out before any new value, so the listener hears of the step while it
    // still has the old ones.
    RequestUndoStep(m_pChangedEdit);
    if (row == 0)
        slot < 2 ? ApplyHueRangeEdits(slot + 1) : ApplyHueFadeEdits();
    else
        slot < 2 ? ApplyBandRangeEdits(row, slot + 1) : ApplyBandFadeEdits(row);
    SendValue(kBand[row], kCoeffsRowChanged);
    StartTimer();
    // Has to follow the Apply call, which may have corrected what was typed; the strip then takes
    // the corrected numbers.
    StripFromEdits(row);
    if (row == 0)
        PaintSaturationRamp();
    // The Apply call has already done this, but possibly against a strip still holding the old
    // range. Now strip and edits agree.
    if (slot < 2)
        UpdateFadeEnables();
}

// which names the end that was typed, 1 for low and 2 for high; with 0 the values are sent
// uncorrected. That end gives way when the fade no longer fits, and the other stays where it is.
void CColorCorrectionCoeffsPane::ApplyHueRangeEdits(int which) {
    double lo = Edit(kHueLow) / 360, hi = Edit(kHueHigh) / 360;
    bool changed = false;
    if (which != 0) {
        for (double* v : {&lo, &hi}) {
            // One step above 360 degrees goes on at 0.1, one step below 0 goes to 360.
            if (*v > 1)
                *v -= 1, changed = true;
            else if (*v < 0)
                *v = 1, changed = true;
        }
        double w = 0, b = 0;
        m_Strips[0].GetSoftness(w, b);
        // The fade must fit in the gap outside the range. With width 0.5 and high at 270 degrees,
        // typing 36 for low leaves a gap of 1.1 - 0.75 = 0.35, so low becomes 0.75 - (1 - 0.5) =
        // 0.25, or 90 degrees.
        if (w > HueGap(lo, hi) + 1e-9) {
            if (which == 1) {
                lo = hi - (1 - w);
                if (lo < 0)
                    lo += 1;
            } else {
                hi = lo + (1 - w);
                if (hi > 1)
                    hi -= 1;
            }
            changed = true;
        }
    }
    if (changed) {
        const bool saved = m_bEditsLive;
        m_bEditsLive = false;
        m_Strips[0].SetValues(int(std::lround(lo * 3600)), int(std::lround(hi * 3600)));
        SetEdit(kHueLow, lo * 360);
        SetEdit(kHueHigh, hi * 360);
        m_bEditsLive = saved;
    }
    // Bus codes run in pairs per row: 2 * row + 1 carries the range and 2 * row + 2 the fades, so
    // hue uses 1 and 2, saturation 3 and 4, lightness 5 and 6.
    SendPair(lo, hi, 1);
    UpdateFadeEnables();
}

void CColorCorrectionCoeffsPane::ApplyHueFadeEdits() {
    double w = Edit(kHueWidth) * 0.01;
    const double b = Edit(kHueBalance) * 0.01;
    const double gap = HueGap(Edit(kHueLow) / 360, Edit(kHueHigh) / 360);
    // The width is cut to the gap: for 90..270 degrees the gap is 0.5, so 80 % becomes 50 %. The
    // small tolerance keeps rounding from rewriting a width that just fits.
    if (w > gap + 1e-9) {
        w = gap;
        const bool saved = m_bEditsLive;
        m_bEditsLive = false;
        SetEdit(kHueWidth, w * 100);
        m_bEditsLive = saved;
    }
    SendPair(w, b, 2);
    double sw = 0, sb = 0;
    m_Strips[0].GetSoftness(sw, sb);
    if (std::abs(sw - w) > 1e-6 || std::abs(sb - b) > 1e-6) {
        m_Strips[0].SetSoftness(w, b);
        m_Strips[0].Invalidate(FALSE);
    }
}

void CColorCorrectionCoeffsPane::ApplyBandRangeEdits(int row, int which) {
    const UINT* ids = kRowEdits[row];
    double lo = Edit(ids[0]) * 0.01, hi = Edit(ids[1]) * 0.01;
    double below = 0, above = 0;
    m_Strips[std::size_t(row)].GetSoftness(below, above);
    bool changed = false;
    // The typed end may not cross the other one and must leave room for its own fade. With a fade
    // of 10 % below, a low of 5 % becomes 10 %; with 20 % above, a high of 95 % becomes 80 %.
    if (which == 1) {
        if (lo > hi)
            lo = hi, changed = true;
        if (lo < below)
            lo = below, changed = true;
    } else if (which == 2) {
        if (hi < lo) {
            hi = lo + above > 1 ? 1 - above : lo;
            changed = true;
        }
        if (hi + above > 1 + 1e-9)
            hi = 1 - above, changed = true;
    }
    if (changed) {
        const bool saved = m_bEditsLive;
        m_bEditsLive = false;
        m_Strips[std::size_t(row)].SetValues(int(std::lround(lo * 1000)),
                                             int(std::lround(hi * 1000)));
        SetEdit(ids[0], lo * 100);
        SetEdit(ids[1], hi * 100);
        m_bEditsLive = saved;
    }
    SendPair(lo, hi, row == 1 ? 3 : 5);
    UpdateFadeEnables();
}

void CColorCorrectionCoeffsPane::ApplyBandFadeEdits(int row) {
    const UINT* ids = kRowEdits[row];
    double below = Edit(ids[2]), above = Edit(ids[3]);
    const double low = Edit(ids[0]), high = Edit(ids[1]);
    bool changed = false;
    // Works in percent and shortens a fade that would run past 0 or 100: with high at 70, a fade
    // above of 40 becomes 30. Here the range stays and the fades yield, the reverse of
    // ApplyBandRangeEdits.
    if (below > low + 1e-9)
        below = low, changed = true;
    if (above > 100 - high + 1e-9)
        above = 100 - high, changed = true;
    if (changed) {
        const bool saved = m_bEditsLive;
        m_bEditsLive = false;
        SetEdit(ids[2], below);
        SetEdit(ids[3], above);
        m_bEditsLive = saved;
    }
    SendPair(below * 0.01, above * 0.01, row == 1 ? 4 : 6);
    double sa = 0, sb = 0;
    m_Strips[std::size_t(row)].GetSoftness(sa, sb);
    if (std::abs(sa - below * 0.01) > 1e-6 || std::abs(sb - above * 0.01) > 1e-6) {
        m_Strips[std::size_t(row)].SetSoftness(below * 0.01, above * 0.01);
        m_Strips[std::size_t(row)].Invalidate(FALSE);
    }
}

void CColorCorrectionCoeffsPane::StripFromEdits(int row) {
    const UINT* ids = kRowEdits[row];
    CSliderBackgroundCtrlVert& s = m_Strips[std::size_t(row)];
    // Degrees and percent both become tenths, so one factor serves all rows: 270.0 gives 2700 and
    // 45.5 % gives 455. Fades go over as fractions.
    s.SetValues(int(std::lround(Edit(ids[0]) * 10)), int(std::lround(Edit(ids[1]) * 10)));
    s.SetSoftness(Edit(ids[2]) * 0.01, Edit(ids[3]) * 0.01);
    if (s.GetSafeHwnd())
        s.Invalidate(FALSE);
}

void CColorCorrectionCoeffsPane::EditsFromStrip(int row) {
    const UINT* ids = kRowEdits[row];
    const CSliderBackgroundCtrlVert& s = m_Strips[std::size_t(row)];
    int lo = 0, hi = 0;
    double a = 0, b = 0;
    s.GetValues(lo, hi);
    s.GetSoftness(a, b);
    // Without this, each SetEdit could come back through OnEditChange as typing, request undo
    // steps and write half-copied values to the strip.
    const bool saved = m_bEditsLive;
    m_bEditsLive = false;
    SetEdit(ids[0], lo * 0.1);
    SetEdit(ids[1], hi * 0.1);
    SetEdit(ids[2], a * 100);
    SetEdit(ids[3], b * 100);
    m_bEditsLive = saved;
    UpdateFadeEnables();
}

// ---- strips -------------------------------------------------------------------------------------

void CColorCorrectionCoeffsPane::ApplyStrip(int row) {
    // Sends the whole row as the strip holds it, range and fades, and asks for kCoeffsApplyNow at
    // once instead of after the pause. The strip must be set before the call, since the edits are
    // overwritten from it.
    const CSliderBackgroundCtrlVert& s = m_Strips[std::size_t(row)];
    int lo = 0, hi = 0;
    double a = 0, b = 0;
    s.GetValues(lo, hi);
    s.GetSoftness(a, b);
    // Hue position 900 is 900 / 3600 = 0.25 turns; in the other rows 900 is 0.9.
    const double unit = row == 0 ? 1.0 / 3600 : 0.001;
    SendPair(lo * unit, hi * unit, 2 * row + 1);
    SendPair(a, b, 2 * row + 2);
    EditsFromStrip(row);
    SendValue(0, kCoeffsApplyNow);
}

LRESULT CColorCorrectionCoeffsPane::OnStripChanged(WPARAM w, LPARAM) {
    const int row = RowOf(wk::HWND(w));
    if (row < 0 || !m_bInitialised)
        return 0;
    // One undo request per drag: the flag stays set through all further changes until
    // OnStripReleased clears it.
    if (!m_bStripDragBegun) {
        SendValue(-1, kCoeffsUndo);
        m_bStripDragBegun = true;
    }
    EditsFromStrip(row);
    int lo = 0, hi = 0;
    m_Strips[std::size_t(row)].GetValues(lo, hi);
    const double unit = row == 0 ? 1.0 / 3600 : 0.001;
    SendPair(lo * unit, hi * unit, 2 * row + 1);
    if (row == 0)
        PaintSaturationRamp();
    SendValue(kBand[row], kCoeffsRowChanged);
    StartTimer();
    return 0;
}

LRESULT CColorCorrectionCoeffsPane::OnStripReleased(WPARAM, LPARAM) {
    m_bStripDragBegun = false;
    return 0;
}

LRESULT CColorCorrectionCoeffsPane::OnStripReset(WPARAM w, LPARAM) {
    const int row = RowOf(wk::HWND(w));
    if (row < 0)
        return 0;
    // This handler sets no values of its own: ApplyStrip passes on whatever the strip holds when
    // the message arrives.
    SendValue(1, kCoeffsUndo);
    ApplyStrip(row);
    SendValue(-1, kCoeffsRowChanged);
    return 0;
}

void CColorCorrectionCoeffsPane::OnReset(UINT id) {
    const int row = int(id - kResetHue);
    SendValue(1, kCoeffsUndo);
    CSliderBackgroundCtrlVert& s = m_Strips[std::size_t(row)];
    // Back to the full range without fades, balance in the middle. ApplyStrip reads these values,
    // so they are set first and the undo request goes out before both.
    s.SetValues(0, row == 0 ? 3600 : 1000);
    s.SetSoftness(0, row == 0 ? 0.5 : 0);
    ApplyStrip(row);
    s.Invalidate(FALSE);
    if (row == 0)
        PaintSaturationRamp();
    SendValue(kBand[row], kCoeffsRowChanged);
    UpdateFadeEnables();
}

void CColorCorrectionCoeffsPane::PaintRamps() {
    // Hue all round at full saturation; lightness from black to white.
    FillHSLGradient(&m_Strips[0].GetBackgroundImage(), m_Strips[0], m_Strips[0].GetTrackMarginX(),
                    -1, 1, 0.5);
    FillHSLGradient(&m_Strips[2].GetBackgroundImage(), m_Strips[2], m_Strips[2].GetTrackMarginX(),
                    0, 0, -1);
    PaintSaturationRamp();
}

void CColorCorrectionCoeffsPane::PaintSaturationRamp() {
    // The saturation strip at the middle hue of the hue range.
    int lo = 0, hi = 0;
    m_Strips[0].GetValues(lo, hi);
    // The middle in degrees, the long way round when the range wraps: 3300 to 300 gives (3300 +
    // 300 + 3600) / 2 = 3600, so 360 degrees, which is brought back to 0 below.
    double mid = (lo <= hi ? (lo + hi) / 2.0 : (lo + hi + 3600) / 2.0) / 10.0;
    if (mid >= 360)
        mid -= 360;
    FillHSLGradient(&m_Strips[1].GetBackgroundImage(), m_Strips[1], m_Strips[1].GetTrackMarginX(),
                    mid, -1, 0.5);
    if (m_Strips[1].GetSafeHwnd())
        m_Strips[1].Invalidate(FALSE);
}

void CColorCorrectionCoeffsPane::OnSize(UINT type, int cx, int cy) {
    wk::Page::OnSize(type, cx, cy);
    // The strips follow the pane's size: their ramps are painted again at the new width.
    if (m_bInitialised)
        PaintRamps();
}

void CColorCorrectionCoeffsPane::StartTimer() {
    // Each call restarts the countdown under the same id, so kCoeffsApplyNow waits until changes
    // have paused for 250 ms.
    if (GetSafeHwnd())
        m_nTimer = SetTimer(kTimer, kTimerMs);
}

void CColorCorrectionCoeffsPane::OnTimer(UINT_PTR id) {
    if (id != kTimer)
        return;
    // A window timer repeats until it is killed, and one apply per pause is wanted.
    KillTimer(kTimer);
    m_nTimer = 0;
    SendValue(0, kCoeffsApplyNow);
}

LRESULT CColorCorrectionCoeffsPane::OnShowWindow(WPARAM, LPARAM) {
    // Runs for showing and hiding alike. A waiting apply is dropped, not sent early; the pairs
    // themselves went out when the values changed.
    if (m_nTimer) {
        KillTimer(kTimer);
        m_nTimer = 0;
    }
    HideColorTip();
    return Default();
}

// ---- check boxes --------------------------------------------------------------------------------

void CColorCorrectionCoeffsPane::OnDisplayColorValues() {
    // Kept as a member because ShowColorTip checks it on each mouse move. The bus gets 1 for on
    // and -1 for off.
    m_bShowColorValues = dlg::IsChecked(*this, kShowValues);
    SendValue(m_bShowColorValues ? 1 : -1, kCoeffsShowValues);
}

void CColorCorrectionCoeffsPane::OnShowCorrectedArea() {
    SendValue(dlg::IsChecked(*this, kShowCorrected) ? 1 : -1, kCoeffsShowCorrected);
}

// ---- picking ------------------------------------------------------------------------------------

void CColorCorrectionCoeffsPane::OnPickButton(UINT id) {
    // While a pick is running, further presses are ignored, so the saved cursor is not overwritten
    // by the hand cursor.
    if (m_nPickMode != kNotPicking)
        return;
    m_hSavedCursor = wk::GetCursor();
    // Capture brings moves and clicks to the pane even when the pointer is over a child control or
    // outside.
    if (wk::Wnd::GetCapture() != this)
        SetCapture();
    // The mode must be set before SetPickCursor, since ShowColorTip shows nothing while no pick is
    // running.
    m_nPickMode = id == kPickColor ? kPick : id == kExpandButton ? kExpand : kContract;
    SetPickCursor(true);
    m_Buttons[std::size_t(3 + (id - kPickColor))].SetChecked(TRUE);
}

// Turning it off hides the tip, restores the cursor and releases all three buttons, but leaves
// m_nPickMode alone; the callers clear that themselves.
void CColorCorrectionCoeffsPane::SetPickCursor(bool on) {
    if (on) {
        wk::SetCursor(wk::LoadCursor(wk::IDC_HAND));
        POINT at{};
        wk::GetCursorPos(&at);
        ScreenToClient(&at);
        ShowColorTip(at);
        return;
    }
    HideColorTip();
    wk::SetCursor(m_hSavedCursor ? m_hSavedCursor : wk::LoadCursor(wk::IDC_ARROW));
    m_hSavedCursor = 0;
    for (int i = 3; i < 6; ++i)
        if (m_Buttons[std::size_t(i)].GetSafeHwnd())
            m_Buttons[std::size_t(i)].SetChecked(FALSE);
}

void CColorCorrectionCoeffsPane::ShowColorTip(POINT client) {
    if (m_nPickMode == kNotPicking || !m_bShowColorValues || !m_ColorTip.IsCreated())
        return;
    POINT screen = client;
    ClientToScreen(&screen);
    const COLORREF c = GetScreenPixel(screen);
    double h = 0, s = 0, l = 0;
    colour::RgbToHslD(GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0, h, s, l);
    char text[400];
    // Values are padded with zeros so the text keeps its width as the pointer moves: 7 prints as
    // 007 and 7.5 as 007.5. A long hint is cut at the buffer's end.
    std::snprintf(text, sizeof text,
                  "R: %.3u G: %.3u B: %.3u\nH: %05.1f\xC2\xB0 S: %05.1f%% L: %05.1f%%\n%s",
                  unsigned(GetRValue(c)), unsigned(GetGValue(c)), unsigned(GetBValue(c)), h * 360,
                  s * 100, l * 100, m_strHint.c_str());
    m_ColorTip.SetText(text);
    m_ColorTip.ShowAt(POINT{screen.x + 4, screen.y + 2});
}

void CColorCorrectionCoeffsPane::HideColorTip() {
    if (m_ColorTip.IsCreated())
        m_ColorTip.Hide();
    // Forgets the last point, so that the tip of a later pick appears even if the pointer has not
    // moved.
    m_ptLastTip = POINT{-1, -1};
}

void CColorCorrectionCoeffsPane::OnMouseMove(UINT, POINT pt) {
    // Windows can send mouse moves without any motion; the comparison avoids reading the pixel and
    // showing the tip again for those.
    if (pt.x != m_ptLastTip.x || pt.y != m_ptLastTip.y) {
        ShowColorTip(pt);
        m_ptLastTip = pt;
    }
}

void CColorCorrectionCoeffsPane::OnCaptureChanged(wk::Wnd* other) {
    // Losing the capture to another window ends the pick without changing any value.
    if (other != this && m_nPickMode != kNotPicking) {
        SetPickCursor(false);
        m_nPickMode = kNotPicking;
    }
}

void CColorCorrectionCoeffsPane::OnLButtonDown(UINT, POINT pt) {
    if (m_nPickMode == kNotPicking)
        return;
    POINT screen = pt;
    ClientToScreen(&screen);
    // The pixel is read first, before the release of the capture can change what is on the screen.
    const COLORREF c = GetScreenPixel(screen);
    const int mode = m_nPickMode;
    m_nPickMode = kNotPicking; // the capture change below is not a cancel
    if (wk::Wnd::GetCapture() == this)
        wk::ReleaseCapture();
    // ReleaseCapture reports the change before it returns, so the mode can come back now.
    // ApplyPick needs it to choose between replacing, widening and narrowing.
    m_nPickMode = mode;
    ApplyPick(c, wk::GetKeyState(wk::VK_CONTROL) < 0);
}

void CColorCorrectionCoeffsPane::ApplyPick(COLORREF colour, bool ctrl) {
    if (m_nPickMode == kNotPicking)
        return;
    // 1. The neighbourhood of the colour, brightest channel +-k.
    const double k = ctrl ? 2 : 15;
    const double rgb[3] = {double(GetRValue(colour)), double(GetGValue(colour)),
                           double(GetBValue(colour))};
    const double m = std::max({rgb[0], rgb[1], rgb[2]});
    double low[3], high[3];
    for (int i = 0; i < 3; ++i) {
        // Each channel moves in proportion to the brightest: for (200, 100, 50) and k = 15 the
        // steps are 15, 7.5 and 3.75. This scales the colour and so keeps its hue, unless a
        // channel is cut at 255. Black has m = 0 and gets no step, which also avoids the division.
        const double d = m > 0 ? k * rgb[i] / m : 0;
        low[i] = std::max(0.0, rgb[i] - d) / 255;
        high[i] = std::min(255.0, rgb[i] + d) / 255;
    }
    double h1 = 0, s1 = 0, l1 = 0, h2 = 0, s2 = 0, l2 = 0;
    colour::RgbToHslD(low[0], low[1], low[2], h1, s1, l1);
    colour::RgbToHslD(high[0], high[1], high[2], h2, s2, l2);
    double hLo = h1, hHi = h2;
    double sLo = std::min(s1, s2), sHi = std::max(s1, s2);
    double lLo = std::min(l1, l2), lHi = std::max(l1, l2);
    // Since scaling keeps the hue, the two hues usually coincide; the range then becomes 0.1
    // turns, 36 degrees, to either side. The ends may leave 0..1 here and are wrapped only when
    // stored.
    if (std::abs(hHi - hLo) < 0.001)
        hLo = h1 - 0.1, hHi = h1 + 0.1;
    // Bands that are too narrow get a minimum width: a saturation of 0.4 at both ends becomes
    // 0.35..0.45, and 0.02 becomes 0..0.1. Lightness below gets 0.06 in the same way.
    if (sHi - sLo < 0.05) {
        sLo = std::max(0.0, sLo - 0.05);
        sHi = std::min(1.0, sLo + 0.1);
    }
    if (lHi - lLo < 0.05) {
        lLo = std::max(0.0, lLo - 0.03);
        lHi = std::min(1.0, lLo + 0.06);
    }
    ColorCoefficients c = GetCoefficients();
    m_bEditsLive = false;
    auto& r = c.ranges;
    auto& f = c.fades;
    if (m_nPickMode == kPick) {
        const double span = hHi - hLo;
        r = {Wrap01(hLo), Wrap01(hHi), sLo, sHi, lLo, lHi};
        // The hue fade takes three quarters of the circle left over: a span of 0.2 gives 0.8 *
        // 0.75 = 0.6. With Ctrl the hue edge is hard and the lightness fades are halved.
        f = {ctrl ? 0 : (1 - std::abs(span)) * 0.75,
             0.5,
             0,
             0,
             ctrl ? 0.025 : 0.05,
             ctrl ? 0.025 : 0.05};
    } else if (m_nPickMode == kExpand) {
        // A wrapped range is unrolled so that min and max work: 0.9..0.1 becomes -0.1..0.1. Adding
        // a pick of 0.05..0.25 gives -0.1..0.25, stored as 0.9..0.25, with width 0.65 * 0.75 =
        // 0.4875.
        const double curLo = r[0] > r[1] ? r[0] - 1 : r[0], curHi = r[1];
        double lo = std::min(curLo, hLo), hi = std::max(curHi, hHi);
        double width = 0;
        if (hi - lo >= 1) {
            lo = 0, hi = 1;
        } else {
            width = (1 - (hi - lo)) * 0.75;
            if (ctrl)
                width = std::min(width, f[0]);
        }
        // Ctrl caps the lightness fades at 2.5 %; without it they are raised to at least 5 %.
        for (int i : {4, 5})
            f[std::size_t(i)] =
                ctrl ? std::min(f[std::size_t(i)], 0.025) : std::max(f[std::size_t(i)], 0.05);
        r[0] = Wrap01(lo), r[1] = Wrap01(hi);
        if (hi - lo >= 1)
            r[0] = 0, r[1] = 1;
        f[0] = width;
        r[2] = std::min(r[2], sLo), r[3] = std::max(r[3], sHi);
        r[4] = std::min(r[4], lLo), r[5] = std::max(r[5], lHi);
    } else {
        const double curLo = r[0] > r[1] ? r[0] - 1 : r[0], curHi = r[1];
        const double width = f[0], balance = f[1];
        if (hHi < curLo || hLo > curHi) {
            // A pick outside the range matters only if it touches the fade, which reaches (1 -
            // balance) * width below and balance * width above. For 0.4..0.6 with width 0.4 and
            // balance 0.5, a pick starting at 0.65 lies 0.05 away and cuts the width to 0.0375.
            // Farther out, the hue values stay as they are.
            const bool inMargin = (hHi < curLo && hHi > curLo - (1 - balance) * width) ||
                                  (hLo > curHi && hLo < curHi + balance * width);
            if (inMargin) {
                const double dist = hHi < curLo ? curLo - hHi : hLo - curHi;
                f[0] = ctrl ? 0 : 0.75 * dist;
                f[1] = 0.5;
            }
        } else {
            double lo = curLo, hi = curHi;
            bool covered = false;
            // Cuts the picked arc out of the full circle: a pick of 0.4..0.6 leaves 0.6..1.4,
            // stored as 0.6..0.4.
            if (curHi - curLo >= 1) {
                lo = hHi, hi = hLo + 1;
            } else if (hLo <= curLo && hHi >= curHi) {
                covered = true;
            } else if (hLo < curLo) {
                lo = hHi;
            } else if (hHi > curHi) {
                // A pick over one end trims that end. A pick inside the range keeps the longer
                // remaining side: from 0.2..0.8, a pick of 0.5..0.7 leaves 0.3 below and 0.1
                // above, so 0.2..0.5 remains. On a tie the upper part stays.
                hi = hLo;
            } else if (hLo - curLo > curHi - hHi) {
                hi = hLo;
            } else {
                lo = hHi;
            }
            if (covered) {
                r = {Wrap01(hLo), Wrap01(hHi), sLo, sHi, (lLo + lHi) / 2, (lLo + lHi) / 2};
            } else {
                r[0] = Wrap01(lo), r[1] = Wrap01(hi);
                double w = 0.75 * (1 - (hi - lo));
                if (ctrl)
                    w = std::min(w, width);
                f[0] = std::max(0.0, w);
                for (int i : {4, 5})
                    f[std::size_t(i)] = ctrl ? std::min(f[std::size_t(i)], 0.025)
                                             : std::max(f[std::size_t(i)], 0.05);
            }
        }
    }
    // Fades no wider than the room they have.
    f[4] = std::min(f[4], r[4]);
    f[2] = std::min(f[2], r[2]);
    f[3] = std::min(f[3], 1 - r[3]);
    f[5] = std::min(f[5], 1 - r[5]);
    // Fills the edits and strips but sends nothing. The two messages below carry no coefficients
    // either, so a listener has to get the new ones through GetCoefficients.
    SetCoefficients(c);
    m_bEditsLive = true;
    SetPickCursor(false);
    m_nPickMode = kNotPicking;
    SendValue(1, kCoeffsUndo);
    SendValue(-101, kCoeffsRowChanged);
}

// ---- keys ---------------------------------------------------------------------------------------

BOOL CColorCorrectionCoeffsPane::PreTranslateMessage(wk::MSG* msg) {
    if (msg->message == wk::WM_KEYDOWN &&
        (msg->hwnd == m_hWnd || IsChild(wk::Wnd::FromHandle(msg->hwnd)))) {
        const WPARAM key = msg->wParam;
        // Escape during a pick only cancels it and is used up here, so it does not also move the
        // focus below.
        if (m_nPickMode != kNotPicking && key == WPARAM(wk::VK_ESCAPE)) {
            if (wk::Wnd::GetCapture() == this)
                wk::ReleaseCapture();
            SetPickCursor(false);
            m_nPickMode = kNotPicking;
            return TRUE;
        }
        if (key == WPARAM(wk::VK_RETURN) || key == WPARAM(wk::VK_ESCAPE)) {
            wk::Wnd* focus = wk::Wnd::GetFocus();
            const int id = focus ? focus->GetDlgCtrlID() : 0;
            // The focus may be on an edit or on a child window inside one, so the parent's id is
            // tried too. Either way the focus moves to the pick button, and Return and Escape go
            // no further than this pane.
            if (IndexOfEdit(UINT(id)) >= 0 ||
                (focus && IsChild(focus) &&
                 IndexOfEdit(UINT(focus->GetParent()->GetDlgCtrlID())) >= 0))
                m_Buttons[3].SetFocus();
            return TRUE;
        }
    }
    return wk::Page::PreTranslateMessage(msg);
}

} // namespace qc::ui
