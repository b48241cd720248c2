/*
 * Keeps a slider's range, page and position in m_Info, answers the scroll-bar messages from it,
 * and turns mouse and keyboard input into scroll messages for the parent. User input does not
 * change m_Info.nPos: a drag moves only nTrackPos, and the owner sets the new position while or
 * after it handles the notification. GetThumbRect maps a position to pixels and PosAt maps pixels
 * back, so painting, hit testing and dragging share one geometry. m_bTracking decides which of the
 * two positions the thumb shows. The free functions at the end are for owners: they set the bar's
 * values and supply its background colour.
 */
#include "ui/controls/SliderScrollBar.h"

#include <algorithm>
#include <cstdint>

#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/ColorShades.h"

namespace qc::ui {

namespace {
constexpr char kClassName[] = "CSliderScrollBarCtrl";
} // namespace

// The SBM_ messages listed here are answered from m_Info instead of being left to the base class.
WK_BEGIN_MESSAGE_MAP(CSliderScrollBarCtrl, wk::ScrollBar)
WK_ON_MESSAGE(wk::SBM_SETSCROLLINFO, OnSetInfo)
WK_ON_MESSAGE(wk::SBM_GETSCROLLINFO, OnGetInfo)
WK_ON_MESSAGE(wk::SBM_SETPOS, OnSetPos)
WK_ON_MESSAGE(wk::SBM_GETPOS, OnGetPos)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_KEYDOWN()
WK_ON_WM_GETDLGCODE()
WK_END_MESSAGE_MAP()

BOOL CSliderScrollBarCtrl::SubclassWindow(wk::HWND placeholder) {
    return ReplaceWindow(placeholder, kClassName);
}

BOOL CSliderScrollBarCtrl::Create(DWORD style, const RECT& r, wk::Wnd* parent, UINT id) {
    return wk::Wnd::Create(kClassName, "", style, r, parent, id);
}

int CSliderScrollBarCtrl::MaxPos() const {
    return std::max(m_Info.nMin, m_Info.nMax - std::max(0, int(m_Info.nPage) - 1));
}

// std::clamp needs its lower bound not to exceed the upper one; MaxPos never returns less than
// nMin, which keeps both calls valid even for a reversed range.
void CSliderScrollBarCtrl::ClampPos() {
    m_Info.nPos = std::clamp(m_Info.nPos, m_Info.nMin, MaxPos());
    m_Info.nTrackPos = std::clamp(m_Info.nTrackPos, m_Info.nMin, MaxPos());
}

LRESULT CSliderScrollBarCtrl::OnSetInfo(WPARAM redraw, LPARAM l) {
    const auto* info = reinterpret_cast<const wk::SCROLLINFO*>(l);
    if (!info)
        return 0;
    if (info->fMask & wk::SIF_RANGE)
        m_Info.nMin = info->nMin, m_Info.nMax = info->nMax;
    if (info->fMask & wk::SIF_PAGE)
        m_Info.nPage = info->nPage;
    // During a drag the mouse owns nTrackPos. An owner that answers SB_THUMBTRACK by setting the
    // position must not pull the thumb away from the pointer.
    if (info->fMask & wk::SIF_POS) {
        m_Info.nPos = info->nPos;
        if (!m_bTracking)
            m_Info.nTrackPos = info->nPos;
    }
    // Clamping waits until all fields are stored, so a position sent together with a new range is
    // judged against that range and not the old one. A range or page sent alone can also move the
    // position.
    ClampPos();
    if (redraw && m_hWnd)
        Invalidate(FALSE);
    return m_Info.nPos;
}

// Fills in only the fields named by the caller's mask and leaves the others as they were.
LRESULT CSliderScrollBarCtrl::OnGetInfo(WPARAM, LPARAM l) {
    auto* info = reinterpret_cast<wk::SCROLLINFO*>(l);
    if (!info)
        return FALSE;
    if (info->fMask & wk::SIF_RANGE)
        info->nMin = m_Info.nMin, info->nMax = m_Info.nMax;
    if (info->fMask & wk::SIF_PAGE)
        info->nPage = m_Info.nPage;
    if (info->fMask & wk::SIF_POS)
        info->nPos = m_Info.nPos;
    // Outside a drag nTrackPos can be stale, since OnSetPos does not copy the new position into
    // it, so the real position is reported instead.
    if (info->fMask & wk::SIF_TRACKPOS)
        info->nTrackPos = m_bTracking ? m_Info.nTrackPos : m_Info.nPos;
    return TRUE;
}

// Returns the position from before the call, unlike OnSetInfo, which returns the new one after
// clamping.
LRESULT CSliderScrollBarCtrl::OnSetPos(WPARAM pos, LPARAM redraw) {
    const int old = m_Info.nPos;
    m_Info.nPos = int(pos);
    ClampPos();
    if (redraw && m_hWnd)
        Invalidate(FALSE);
    return old;
}

LRESULT CSliderScrollBarCtrl::OnGetPos(WPARAM, LPARAM) {
    return m_Info.nPos;
}

// The thumb is a square as wide as the bar allows, and its offset is the position's share of the
// free travel, rounded down. With a 200 x 20 client, an 11-pixel thumb and positions -255..255,
// travel is 189 and position 0 gives 255 * 189 / 510 = 94. When there is only one position the
// span is 0 and the thumb stays at the start.
RECT CSliderScrollBarCtrl::GetThumbRect() const {
    RECT c{};
    if (m_hWnd)
        GetClientRect(&c);
    const bool vert = IsVertical();
    const int length = vert ? c.bottom - c.top : c.right - c.left;
    const int across = vert ? c.right - c.left : c.bottom - c.top;
    const int thumb = std::min(std::max(2, across - 2), wk::ScaleX(11));
    const int travel = std::max(0, length - thumb);
    // 64-bit, because the distance between two int limits, and its product with the travel, may
    // not fit in an int.
    const std::int64_t span = std::int64_t(MaxPos()) - m_Info.nMin;
    const int pos = m_bTracking ? m_Info.nTrackPos : m_Info.nPos;
    const int offset = span > 0 ? int((std::int64_t(pos) - m_Info.nMin) * travel / span) : 0;
    const int mid = across / 2;
    if (vert)
        return RECT{mid - thumb / 2, c.top + offset, mid - thumb / 2 + thumb,
                    c.top + offset + thumb};
    return RECT{c.left + offset, mid - thumb / 2, c.left + offset + thumb, mid - thumb / 2 + thumb};
}

// Inverse of GetThumbRect, rounded to the nearest position. With the same 189 pixels of travel and
// -255..255, a thumb start at 74 gives (74 * 510 + 94) / 189 = 200, hence -55. Points beyond
// either end clamp to the first or last position.
int CSliderScrollBarCtrl::PosAt(POINT pt) const {
    RECT c{};
    GetClientRect(&c);
    const RECT t = GetThumbRect();
    const bool vert = IsVertical();
    const int thumb = vert ? t.bottom - t.top : t.right - t.left;
    const int length = vert ? c.bottom - c.top : c.right - c.left;
    // At least 1, since it is the divisor below and a bar no longer than its thumb has no travel.
    const int travel = std::max(1, length - thumb);
    const int at = (vert ? pt.y : pt.x) - m_nGrabOffset;
    const std::int64_t span = std::int64_t(MaxPos()) - m_Info.nMin;
    const std::int64_t pos = m_Info.nMin + (std::clamp(at, 0, travel) * span + travel / 2) / travel;
    return int(std::clamp<std::int64_t>(pos, m_Info.nMin, MaxPos()));
}

// SendMessage returns only after the parent has handled the code, so m_Info may have changed by
// then. The position travels in the 16-bit high word and must be read back as signed: -255 is sent
// as 0xFF01. A handler of SB_THUMBTRACK that needs a wider position can ask for SIF_TRACKPOS.
void CSliderScrollBarCtrl::Notify(UINT code, int pos) {
    wk::Wnd* parent = GetParent();
    if (!parent)
        return;
    const UINT msg = IsVertical() ? wk::WM_VSCROLL : wk::WM_HSCROLL;
    parent->SendMessage(msg, wk::MAKEWPARAM(code, std::uint16_t(std::int16_t(pos))),
                        LPARAM(m_hWnd));
}

void CSliderScrollBarCtrl::OnLButtonDown(UINT, POINT pt) {
    if (!IsWindowEnabled())
        return;
    SetFocus();
    const RECT t = GetThumbRect();
    const bool vert = IsVertical();
    if (PtInRect(&t, pt)) {
        m_bTracking = true;
        // Remembers where inside the thumb it was gripped; PosAt subtracts this, so the thumb does
        // not jump its edge to the pointer.
        m_nGrabOffset = vert ? pt.y - t.top : pt.x - t.left;
        // From now on the thumb is drawn at nTrackPos, which may still hold the value of an
        // earlier drag.
        m_Info.nTrackPos = m_Info.nPos;
        SetCapture();
        return;
    }
    // Beside the thumb a press asks for one page towards the pointer and is complete at once; no
    // capture is taken and nothing repeats while the button is held.
    const bool before = vert ? pt.y < t.top : pt.x < t.left;
    Notify(before ? wk::SB_PAGELEFT : wk::SB_PAGERIGHT);
    Notify(wk::SB_ENDSCROLL);
}

void CSliderScrollBarCtrl::OnMouseMove(UINT, POINT pt) {
    if (!m_bTracking)
        return;
    const int pos = PosAt(pt);
    // Several pixels can map to one position; the parent hears only of real changes.
    if (pos == m_Info.nTrackPos)
        return;
    m_Info.nTrackPos = pos;
    Invalidate(FALSE);
    Notify(wk::SB_THUMBTRACK, pos);
}

void CSliderScrollBarCtrl::OnLButtonUp(UINT, POINT pt) {
    if (!m_bTracking)
        return;
    const int pos = PosAt(pt);
    m_Info.nTrackPos = pos;
    // Cleared before the capture is released: the release brings OnCaptureChanged, which would
    // otherwise take the drag as interrupted and send an SB_ENDSCROLL of its own.
    m_bTracking = false;
    if (wk::Wnd::GetCapture() == this)
        wk::ReleaseCapture();
    Notify(wk::SB_THUMBPOSITION, pos);
    Notify(wk::SB_ENDSCROLL);
    // The thumb is drawn at nPos again, so it returns to its old place unless the owner took over
    // the position.
    Invalidate(FALSE);
}

// A drag cut short by another window ends without SB_THUMBPOSITION, leaving the position as the
// owner last set it.
void CSliderScrollBarCtrl::OnCaptureChanged(wk::Wnd* other) {
    if (!m_bTracking || other == this)
        return;
    m_bTracking = false;
    Notify(wk::SB_ENDSCROLL);
    Invalidate(FALSE);
}

// Keys only ask the parent for a step, and both arrow pairs work in either orientation. Keys
// without a scroll meaning go on to the default handling.
void CSliderScrollBarCtrl::OnKeyDown(UINT key, UINT, UINT) {
    UINT code = 0;
    switch (key) {
    case wk::VK_LEFT:
    case wk::VK_UP:
        code = wk::SB_LINELEFT;
        break;
    case wk::VK_RIGHT:
    case wk::VK_DOWN:
        code = wk::SB_LINERIGHT;
        break;
    case wk::VK_PRIOR:
        code = wk::SB_PAGELEFT;
        break;
    case wk::VK_NEXT:
        code = wk::SB_PAGERIGHT;
        break;
    case wk::VK_HOME:
        code = wk::SB_TOP;
        break;
    case wk::VK_END:
        code = wk::SB_BOTTOM;
        break;
    default:
        Default();
        return;
    }
    Notify(code);
    Notify(wk::SB_ENDSCROLL);
}

void CSliderScrollBarCtrl::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    Paint(dc, client);
}

// The thumb comes from the window's own client area and not from the client argument, so the two
// match only when the caller passes a rectangle equal to that area.
void CSliderScrollBarCtrl::Paint(gfx::Canvas& dc, const RECT& client) {
    // The parent's static background; a parent that gives none leaves the area as it is.
    COLORREF back = wk::GetSysColor(wk::COLOR_3DFACE);
    if (wk::Wnd* parent = GetParent()) {
        wk::CtlColor colors;
        colors.text = wk::GetSysColor(wk::COLOR_BTNTEXT);
        // Filled in beforehand, so a parent that answers nonzero without setting a brush still
        // yields the face colour.
        colors.background = colors.brush = back;
        if (parent->SendMessage(wk::WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&colors),
                                LPARAM(m_hWnd)) != 0) {
            dc.FillSolidRect(client, colors.brush);
            back = colors.brush;
        }
    }
    const bool dark = (back & 0xFFFFFF) <= 0x808080;
    const bool enabled = IsWindowEnabled() != FALSE;
    const bool vert = IsVertical();
    const RECT t = GetThumbRect();
    // The channel: a two-pixel groove along the middle.
    RECT channel = client;
    // Never thinner than two pixels, whatever the DPI scale gives.
    const int groove = std::max(2, wk::ScaleY(2));
    if (vert) {
        const int mid = (client.left + client.right) / 2;
        channel.left = mid - groove / 2, channel.right = channel.left + groove;
        channel.top += wk::ScaleY(2), channel.bottom -= wk::ScaleY(2);
    } else {
        const int mid = (client.top + client.bottom) / 2;
        channel.top = mid - groove / 2, channel.bottom = channel.top + groove;
        channel.left += wk::ScaleX(2), channel.right -= wk::ScaleX(2);
    }
    const COLORREF groove1 = dark ? Lighten(60, back) : Darken(60, back);
    dc.FillSolidRect(channel, groove1);
    // The thumb: a round knob in the accent colour (grey when disabled).
    const COLORREF fill = !enabled ? (dark ? RGB(110, 110, 110) : RGB(170, 170, 170))
                                   : (m_bTracking ? RGB(0, 84, 153) : RGB(0, 120, 215));
    // Only the round knob needs smoothing; it is switched off again afterwards for whatever else
    // is drawn on the canvas.
    dc.SetSmoothing(true);
    dc.SelectBrush(gfx::Brush::SolidArgb(gfx::Color::FromCOLORREF(fill)));
    dc.SelectPen(gfx::Pen{gfx::PS_SOLID, 1.0, gfx::Color(dark ? 0xFF202020u : 0xFFFFFFFFu)});
    dc.Ellipse(t);
    dc.SetSmoothing(false);
}

void SetScrollBarPos(wk::Wnd* bar, int pos) {
    if (!bar || !bar->GetSafeHwnd())
        return;
    wk::SCROLLINFO si;
    si.fMask = wk::SIF_POS;
    si.nPos = pos;
    bar->SetScrollInfo(wk::SB_CTL, &si, TRUE);
    bar->Invalidate(FALSE);
}

// With page -1 the range 0..200 gets a page of 20; other negative pages become 0. The bar clamps
// its current position into the new range when it stores it.
void SetScrollBarRange(wk::Wnd* bar, int min, int max, int page) {
    if (!bar || !bar->GetSafeHwnd())
        return;
    wk::SCROLLINFO si;
    si.fMask = wk::SIF_RANGE | wk::SIF_PAGE;
    si.nMin = min;
    si.nMax = max;
    si.nPage = UINT(page == -1 ? (max - min) / 10 : std::max(0, page));
    bar->SetScrollInfo(wk::SB_CTL, &si, TRUE);
    bar->Invalidate(FALSE);
}

// The page's parent is asked first with the same w and l, so it fills the bar's own CtlColor. Only
// if it returns 0, or there is no parent, are the system colours written; the result of 1 makes
// Paint fill the background.
LRESULT AnswerSliderGround(wk::Wnd& page, WPARAM w, LPARAM l) {
    if (wk::Wnd* parent = page.GetParent();
        parent && parent->SendMessage(wk::WM_CTLCOLORSTATIC, w, l))
        return 1;
    if (auto* colors = reinterpret_cast<wk::CtlColor*>(w)) {
        colors->text = wk::GetSysColor(wk::COLOR_BTNTEXT);
        colors->background = colors->brush = wk::GetSysColor(wk::COLOR_BTNFACE);
    }
    return 1;
}

} // namespace qc::ui
