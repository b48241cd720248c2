/*
 * Turns movements of six slider bars into coefficient arrays on the page bus, and shows
 * coefficients set from outside without sending anything. Bar positions are hundredths of a
 * coefficient and are the only store, so GetCoefficients reads them straight back. OnHScroll works
 * out the new position, shows it and restarts a timer; the timer or the end of the scroll then
 * calls ApplyValues. m_bUndoTaken carries between those calls whether the current gesture already
 * has its undo snapshot. The window must exist before SetCoefficients, which otherwise drops the
 * values.
 */
#include "ui/luteditor/ColorAdjustmentsPane.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "settings/appregistry/RegistrySettings.h"
#include "settings/params/AppParams.h"
#include "ui/colorpages/CurvePagesCommon.h"
#include "ui/controls/DialogKit.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

constexpr UINT_PTR kTimer = 115;
constexpr UINT kTimerMs = 250;

struct BarSpec {
    // Positions are hundredths of a coefficient: saturation runs 0..1000 with neutral 100, which
    // is 0 to 10 with neutral 1.
    int lo, hi, neutral;
};
// In coefficient order.
constexpr BarSpec kSpecs[6] = {{0, 1000, 100}, {-255, 255, 0}, {-100, 100, 0},
                               {-100, 100, 0}, {-255, 255, 0}, {-100, 100, 0}};
// Rows top to bottom: brightness, contrast, gamma, temperature, tint, saturation.
constexpr int kRowOrder[6] = {4, 3, 2, 1, 5, 0};
const char* const kCaptions[6] = {"Saturation", "Temperature", "Gamma",
                                  "Contrast",   "Brightness",  "Tint"};

int IndexOf(const UINT (&ids)[6], UINT id) {
    for (int i = 0; i < 6; ++i)
        if (ids[i] == id)
            return i;
    return -1;
}

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_COLOR_ADJUSTMENTS;
    t.size = SIZE{408, 241};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS;
    for (int row = 0; row < 6; ++row) {
        // Only the place and the caption's id follow the row; the bar, number and reset ids follow
        // the coefficient. Row 0 is coefficient 4, so Brightness sits at y = 10.
        const int i = kRowOrder[row], y = 10 + 22 * row;
        t.items.push_back(
            dlg::Label(2480 + UINT(row), ColorPageText(kCaptions[i]), RECT{7, y + 2, 70, y + 12}));
        t.items.push_back(
            dlg::Label(CColorAdjustmentsPane::kBarIds[i], "", RECT{72, y, 295, y + 14}));
        t.items.push_back(
            dlg::Label(CColorAdjustmentsPane::kLabelIds[i], "1000", RECT{300, y + 2, 330, y + 12}));
        t.items.push_back(dlg::Button(CColorAdjustmentsPane::kResetIds[i], ColorPageText("Reset"),
                                      RECT{334, y, 348, y + 14}));
    }
    return t;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CColorAdjustmentsPane, wk::Page)
WK_ON_WM_HSCROLL()
WK_ON_WM_TIMER()
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2492, 2507, OnReset)
WK_ON_MESSAGE(wk::WM_CTLCOLORSTATIC, OnCtlColorStatic)
WK_END_MESSAGE_MAP()

LRESULT CColorAdjustmentsPane::OnCtlColorStatic(WPARAM w, LPARAM l) {
    return AnswerSliderGround(*this, w, l);
}

CColorAdjustmentsPane::CColorAdjustmentsPane() : wk::Page(IDD_COLOR_ADJUSTMENTS) {
    dlg::EnsureTemplate(IDD_COLOR_ADJUSTMENTS, MakeTemplate);
}

CColorAdjustmentsPane::~CColorAdjustmentsPane() {
    m_Connection.disconnect();
}

void CColorAdjustmentsPane::SetPageBus(ColorPageSignal* bus) {
    // The slot connected below is empty, since the pane only sends. The bus is not owned, so it
    // must outlive the pane's use of it or be replaced by null first.
    m_Connection.disconnect();
    m_pPageBus = bus;
    if (bus)
        m_Connection = bus->connect([](double*, int) {});
}

BOOL CColorAdjustmentsPane::OnInitDialog() {
    wk::Page::OnInitDialog();
    ModifyStyle(0, wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS);
    const std::string suffix = settings::GetThemeSuffix(settings::GetAppParams().IconSet);
    for (int i = 0; i < 6; ++i) {
        CSliderScrollBarCtrl& bar = m_Bars[std::size_t(i)];
        bar.SubclassWindow(GetDlgItemHwnd(kBarIds[i]));
        SetScrollBarRange(&bar, kSpecs[i].lo, kSpecs[i].hi, 1);
        SetScrollBarPos(&bar, kSpecs[i].neutral);
        SetDlgItemText(kLabelIds[i], std::to_string(kSpecs[i].neutral));
        wk::DDX dx(this, false);
        wk::DDX_Control(&dx, kResetIds[i], m_Resets[std::size_t(i)]);
        MoveCaptionToTooltip(&m_Resets[std::size_t(i)]);
        m_Resets[std::size_t(i)].SetFlatStyle(TRUE);
        m_Resets[std::size_t(i)].SetSvgIcon(SIZE{0, 0}, "RESET" + suffix);
        SetResize(kBarIds[i], 0, 0, 1, 0);
        SetResize(kLabelIds[i], 1, 0, 1, 0);
        SetResize(kResetIds[i], 1, 0, 1, 0);
    }
    return TRUE;
}

// Writes the label and the bar only where they differ from pos, so a repeated scroll message at
// the same place touches neither control.
void CColorAdjustmentsPane::Show(int i, int pos) {
    const std::string text = std::to_string(pos);
    if (GetDlgItemText(kLabelIds[i]) != text)
        SetDlgItemText(kLabelIds[i], text);
    if (m_Bars[std::size_t(i)].GetScrollPos() != pos)
        SetScrollBarPos(&m_Bars[std::size_t(i)], pos);
}

void CColorAdjustmentsPane::SetCoefficients(const std::array<double, 6>& c) {
    if (!GetSafeHwnd())
        return;
    // Rounded, not cut: 0.29 * 100 is just under 29 in doubles and would otherwise show as 28.
    for (int i = 0; i < 6; ++i)
        Show(i, int(std::nearbyint(c[std::size_t(i)] * 100))); // ties to even
    RedrawWindow(nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_UPDATENOW | wk::RDW_ALLCHILDREN);
}

std::array<double, 6> CColorAdjustmentsPane::GetCoefficients() const {
    std::array<double, 6> c{};
    for (int i = 0; i < 6; ++i)
        c[std::size_t(i)] = m_Bars[std::size_t(i)].GetScrollPos() * 0.01;
    return c;
}

void CColorAdjustmentsPane::OnHScroll(UINT code, UINT pos, wk::Wnd* bar) {
    const int i = bar ? IndexOf(kBarIds, UINT(bar->GetDlgCtrlID())) : -1;
    if (i < 0 || bar != &m_Bars[std::size_t(i)]) {
        StartTimer();
        return;
    }
    wk::SCROLLINFO si;
    bar->GetScrollInfo(wk::SB_CTL, &si, wk::SIF_ALL);
    const int page = std::max(1, int(si.nPage));
    int value = si.nPos;
    switch (code) {
    case wk::SB_LINELEFT:
        value = std::max(si.nMin, value - 1);
        break;
    case wk::SB_LINERIGHT:
        value = std::min(si.nMax, value + 1);
        break;
    case wk::SB_PAGELEFT:
        value = std::max(si.nMin, value - page);
        break;
    case wk::SB_PAGERIGHT:
        value = std::min(si.nMax, value + page);
        break;
    case wk::SB_TOP:
        value = si.nMin;
        break;
    case wk::SB_BOTTOM:
        value = si.nMax;
        break;
    case wk::SB_THUMBPOSITION:
    case wk::SB_THUMBTRACK:
        // The thumb position arrives as 16 unsigned bits, so the cast restores the sign: 65281
        // becomes -255.
        value = std::clamp(int(std::int16_t(pos)), si.nMin, si.nMax);
        break;
    default:
        break;
    }
    Show(i, value);
    if (code == wk::SB_ENDSCROLL) {
        // The timer goes first, or the same values would be sent again after the release.
        // ApplyValues can set m_bUndoTaken, so the flag is cleared after the call and the next
        // gesture asks for its own undo step.
        StopTimer();
        ApplyValues(!m_bUndoTaken);
        m_bUndoTaken = false;
    } else {
        StartTimer();
    }
}

void CColorAdjustmentsPane::StartTimer() {
    // Setting a timer again under the same id restarts its countdown, so it fires only after 250
    // ms without a scroll message.
    if (GetSafeHwnd())
        m_nTimer = SetTimer(kTimer, kTimerMs);
}

void CColorAdjustmentsPane::StopTimer() {
    if (m_nTimer && GetSafeHwnd())
        KillTimer(kTimer);
    m_nTimer = 0;
}

void CColorAdjustmentsPane::OnTimer(UINT_PTR id) {
    if (id != kTimer)
        return;
    StopTimer();
    ApplyValues(!m_bUndoTaken);
}

void CColorAdjustmentsPane::OnReset(UINT id) {
    const int i = IndexOf(kResetIds, id);
    // The message range also spans bar and label ids, for which IndexOf gives -1.
    if (i < 0 || m_Bars[std::size_t(i)].GetScrollPos() == kSpecs[i].neutral)
        return;
    Show(i, kSpecs[i].neutral);
    ApplyValues(true);
    m_bUndoTaken = false;
}

void CColorAdjustmentsPane::ApplyValues(bool undoRequest) {
    if (!m_pPageBus)
        return;
    if (undoRequest) {
        // The host answers through the pointer. If the value stays at -1 or becomes 0, the flag is
        // false and the next pause of the drag asks again.
        double answer = -1;
        (*m_pPageBus)(&answer, 1001);
        m_bUndoTaken = answer > 0;
    }
    std::array<double, 6> c = GetCoefficients();
    (*m_pPageBus)(c.data(), kAdjustmentsChanged);
}

} // namespace qc::ui
