/*
 * Keeps a time-code string beside the ruler and swaps it for an edit window in the same place.
 * SetTimeCodeText and SetTimeCodeFormat fill the stored state; Draw paints it, and a double click
 * on the text opens the edit loaded with that state. Box computes both rectangles, so painting,
 * hit test and edit stay aligned. The cursor drag runs a mouse loop of its own and returns when
 * that loop ends.
 */
#include "ui/timeline/MyTrackHeader.h"

#include <cmath>
#include <cstdlib>

#include "base/sharedhelpers/ValueRestorer.h"
#include "platform/gfx/Canvas.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ReportPaint.h"
#include "platform/window/core/Theme.h"
#include "settings/params/AppParams.h"
#include "ui/timeline/TimeCodeMaskEdit.h"

namespace {

constexpr UINT kEditId = 1;
constexpr DWORD kEditWindowStyle = 0x40032001;

} // namespace

CMyTrackHeader::CMyTrackHeader(wk::TrackControl* control) : wk::TrackHeader(control) {}

CMyTrackHeader::~CMyTrackHeader() {
    if (m_pEdit && m_pEdit->m_hWnd)
        m_pEdit->DestroyWindow();
}

void CMyTrackHeader::SetTimeCodeText(const std::string& text, bool notify) {
    if (m_bSettingText)
        return;
    // Notify can lead a handler back into this method; the flag makes that nested call return at
    // the top, so the text being reported stays unchanged.
    CValueRestorer<bool> guard(&m_bSettingText, true);
    // A new time code is painted at once, whatever else the control repaints.
    if (text != m_strTimeCode && m_pTrack->GetSafeHwnd()) {
        // Has to run before the assignment below, because the old text is what the new one is
        // compared with.
        const RECT box = GetTextBox();
        m_pTrack->InvalidateRect(&box, FALSE);
    }
    m_strTimeCode = text;
    if (notify)
        m_pTrack->GetTrackModel().Notify(kTrackNotifyTimeCodeText);
}

void CMyTrackHeader::SetTimeCodeFormat(const qc::TimeCodeFormat& format, int minimum, int maximum) {
    m_Format = format;
    m_nMin = minimum;
    m_nMax = maximum;
    if (m_pEdit)
        m_pEdit->SetTimeCodeFormat(format, minimum, maximum);
}

// Insets and extras are in 96-dpi units. At 96 dpi with the track area 236 pixels right of the
// header, d is 236 - 16 = 220, so the text box spans 8 to 228 and the edit box 7 to 229. Without a
// track area d stays 220. With 16 units or less, the text box has no width and no click hits it.
RECT CMyTrackHeader::Box(int leftInset, int extraWidth, int extraHeight) const {
    const RECT h = m_pTrack->GetHeaderRect();
    const RECT a = m_pTrack->GetTrackArea();
    const int dpi = wk::Dpi().x;
    int d = 220;
    if (a.Width() > 0)
        d = int(std::lround((a.left - h.left) * 96.0 / dpi)) - 16;
    const int height = wk::ScaleRound(20, dpi);
    const int y0 = h.top + (h.Height() - height) / 2;
    return RECT{h.left + wk::ScaleRound(leftInset, dpi), y0,
                h.left + wk::ScaleRound(d + leftInset + extraWidth, dpi),
                y0 + wk::ScaleRound(20 + extraHeight, dpi)};
}

RECT CMyTrackHeader::GetTextBox() const {
    return Box(8, 0, 0);
}

RECT CMyTrackHeader::GetEditBox() const {
    return Box(7, 2, 1);
}

// The edit object is kept for reuse once created, so its existence alone does not mean that it is
// open.
bool CMyTrackHeader::EditOpen() const {
    return m_pEdit && m_pEdit->m_hWnd && m_pEdit->IsWindowVisible();
}

bool CMyTrackHeader::IsTimeCodeDisplayed() const {
    return (m_bShown && !m_strTimeCode.empty()) || EditOpen();
}

bool CMyTrackHeader::IsCaptionShown(const wk::ReportColumn* column) const {
    return column == m_pTrack->GetTrackColumn() || !IsTimeCodeDisplayed();
}

void CMyTrackHeader::Draw(gfx::Canvas& dc, const RECT& header) {
    wk::TrackHeader::Draw(dc, header);
    if (!IsTimeCodeDisplayed())
        return;
    // The one edge left between the time code and the ruler: where the list's columns end.
    const RECT a = m_pTrack->GetTrackArea();
    // The edge is drawn while the edit is open too; the text below is not, since the edit covers
    // its place.
    if (a.Width() > 0 && a.left > header.left)
        dc.FillSolidRect(RECT{a.left - 1, header.top + 2, a.left, header.bottom - 3},
                         m_pTrack->GetPaintManager()->m_clrHeaderBorder);
    if (!m_bShown || m_strTimeCode.empty() || EditOpen())
        return;
    gfx::Font font;
    font.face = "Tahoma";
    font.height = wk::ScaleRound(20, wk::Dpi().y);
    // Font, colour and background mode are saved here and put back after the text, so later
    // drawing on this canvas is unaffected.
    const gfx::Font old = dc.SelectFont(font);
    const COLORREF oldColor = dc.SetTextColor(
        m_bTextColorSet ? m_clrText : wk::Theme::Get().GetColor(wk::ThemeColor::HeaderText));
    const int oldMode = dc.SetBkMode(gfx::TRANSPARENT);
    RECT box = GetTextBox();
    dc.DrawText(m_strTimeCode, box, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
    dc.SelectFont(old);
}

void CMyTrackHeader::OnLButtonDblClk(UINT flags, POINT pt) {
    wk::TrackHeader::OnLButtonDblClk(flags, pt);
    if (m_pTrack->GetTrackArea().Width() <= 0 || HitTestMarker(pt))
        return;
    // Markers and the work-area band take precedence over the time code where they overlap it.
    const RECT band = GetWorkAreaBandRect();
    if (band.Width() > 0 && pt.x >= band.left && pt.x < band.right && pt.y >= band.top &&
        pt.y < band.bottom)
        return;
    const RECT text = GetTextBox();
    if (!m_bEditable || m_strTimeCode.empty() || pt.x < text.left || pt.x >= text.right ||
        pt.y < text.top || pt.y >= text.bottom)
        return;
    const RECT box = GetEditBox();
    if (!m_pEdit) {
        m_pEdit = std::make_unique<CTimeCodeMaskEdit>();
        // Created without the visible bit, because EditOpen would count a visible window as an
        // open edit before it is filled.
        if (!m_pEdit->Create(kEditWindowStyle & ~wk::WS_VISIBLE,
                             RECT{box.left - 1, box.top, box.right, box.bottom}, m_pTrack,
                             kEditId)) {
            // Dropping the object lets the next double click try the creation again.
            m_pEdit.reset();
            return;
        }
        gfx::Font font;
        font.face = "Tahoma";
        font.height = wk::ScaleRound(20, wk::Dpi().y);
        m_pEdit->SetFont(font, FALSE);
    }
    // Repeated at each opening, since the column widths may have changed since the edit was
    // created.
    m_pEdit->MoveWindow(box);
    // Sent before format, limits and text are read, so a handler that updates them here still
    // affects this opening.
    m_pTrack->GetTrackModel().Notify(kTrackNotifyTimeCodeEdit);
    const qc::TimeCodeMask mask = qc::GetTimeCodeMask(m_Format, false);
    m_pEdit->SetLimitText(int(mask.mask.size()));
    m_pEdit->SetTimeCodeFormat(m_Format, m_nMin, m_nMax);
    if (wk::TrackPaint* paint = m_pTrack->GetTrackPaintManager())
        m_pEdit->SetBackgroundColor(paint->m_clrWindow);
    m_pEdit->SetEditMask(mask.mask, mask.literal, mask.defaultText);
    m_pEdit->SetTextSilently(m_strTimeCode);
    m_pEdit->ShowEditor(false);
    m_pEdit->SetFocus();
    // The click is replayed in the edit's own coordinates: x 50 with the box at 7 becomes 43. The
    // text box lies inside the edit box, so neither offset is negative.
    POINT local{pt.x - box.left, pt.y - box.top};
    const LPARAM at = wk::MAKELPARAM(WORD(local.x), WORD(local.y));
    m_pEdit->SendMessage(wk::WM_LBUTTONDOWN, wk::MK_LBUTTON, at);
    m_pEdit->SendMessage(wk::WM_LBUTTONUP, 0, at);
    m_pEdit->CaptureMouse();
}

void CMyTrackHeader::TrackTimeCursor(POINT pt, BOOL range) {
    wk::TrackModel& model = m_pTrack->GetTrackModel();
    m_bCursorDragged = false;
    model.SetMouseAction(wk::kTrackActionCursor);
    MoveTimeCursor(pt.x);
    // Read after the cursor has moved to the press point, so the range is anchored there and not
    // at the old position.
    const int start = model.GetTimeLinePosition();
    const bool useShift = qc::settings::GetAppParams().UseShiftForSetWorkArea != 0;
    bool ranging = false;
    POINT last = pt;
    const wk::HWND h = m_pTrack->m_hWnd;
    wk::RunMouseLoop(h, [&](const wk::MSG& m) {
        if (m.message != wk::WM_MOUSEMOVE || !wk::IsWindow(h))
            return;
        const POINT now{wk::GET_X_LPARAM(m.lParam), wk::GET_Y_LPARAM(m.lParam)};
        // Windows can send a mouse move without a change of position; it must not count as a drag.
        if (now.x == last.x && now.y == last.y)
            return;
        last = now;
        m_bCursorDragged = true;
        MoveTimeCursor(now.x);
        if (!range)
            return;
        // The cursor follows at once, but a range starts only beyond 2 pixels: pressed at 100, it
        // starts at 103. Once started, coming back near the press point still updates it.
        if (!ranging && std::abs(now.x - pt.x) <= 2)
            return;
        if (useShift && !(wk::GetKeyState(wk::VK_SHIFT) & 0x8000))
            return;
        ranging = true;
        const int cursor = model.GetTimeLinePosition();
        // Ordered for drags to the left: start 40 and cursor 25 give 25 to 40.
        m_pTrack->SetWorkArea(std::min(start, cursor), std::max(start, cursor));
        m_pTrack->RedrawControl();
        model.Notify(wk::TRVN_WORKAREACHANGED);
    });
    // The window can be destroyed during the loop, so the model is touched only if it still
    // exists.
    if (wk::IsWindow(h))
        model.SetMouseAction(wk::kTrackActionNone);
    m_bCursorDragged = false;
}
