/*
 * Draws a timeline control and routes its scrolling and mouse input: a scale line and a preview
 * line stacked from the top, a header column at their left, two scroll bars and a cursor or range
 * marks over them. Scroll offset, zoom, selection, deleted zones and markers live in m_Model,
 * while the preview line owns the clip objects. A change goes to the model first; the clips'
 * deleted times, the horizontal bar and the window then follow from it. Mouse messages pass
 * through Dispatch to the lines, one of which may hold the capture. Many methods also work before
 * Attach, skipping the window part.
 */
#include "ui/timeruler/TimeLine.h"

#include <algorithm>

#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/ColorShades.h"
#include "ui/controls/DrawnControl.h"

namespace {
constexpr int kScrollRoom = 18; // the scroll bars' room at the right and bottom
// With a room of 18 this leaves one free pixel on each side of a bar.
constexpr int kBarThickness = 16;
} // namespace

// m_Lines owns the lines; the two raw pointers stay valid because the vector holds them by
// unique_ptr. The order of insertion matters: it is the stacking order in GetLineRect and the
// asking order in Dispatch.
CTimeLine::CTimeLine() {
    auto scale = std::make_unique<CScaleLine>(this);
    auto preview = std::make_unique<CPreviewLine>(this);
    m_pScaleLine = scale.get();
    m_pPreviewLine = preview.get();
    m_Lines.push_back(std::move(scale));
    m_Lines.push_back(std::move(preview));
    for (auto& line : m_Lines)
        line->m_nId = m_nNextLineId++;
    // The header follows the scale line's height: a height of 20 would give 63 pixels.
    m_nHeaderWidth = m_pScaleLine->m_nHeight * 3 + 3;
    m_Model.SetTickStep(wk::ScaleX(5));
    m_hHandCursor = wk::LoadCursor(wk::IDC_HAND);
    m_hSizeCursor = wk::LoadCursor(wk::IDC_SIZEWE);
}

CTimeLine::~CTimeLine() {
    if (m_HorzBar.m_hWnd)
        m_HorzBar.DestroyWindow();
    if (m_VertBar.m_hWnd)
        m_VertBar.DestroyWindow();
}

// clang-format off
WK_BEGIN_MESSAGE_MAP(CTimeLine, wk::Wnd)
    WK_ON_WM_PAINT()
    WK_ON_WM_SIZE()
    WK_ON_WM_HSCROLL()
    WK_ON_WM_VSCROLL()
    WK_ON_WM_MOUSEMOVE()
    WK_ON_WM_LBUTTONDBLCLK()
    WK_ON_WM_LBUTTONDOWN()
    WK_ON_WM_LBUTTONUP()
    WK_ON_WM_RBUTTONDOWN()
    WK_ON_WM_RBUTTONUP()
    WK_ON_WM_MOUSEWHEEL()
WK_END_MESSAGE_MAP()
// clang-format on

BOOL CTimeLine::Attach(wk::HWND placeholder) {
    // On failure no bar is made, so the handle checks elsewhere skip both bars.
    if (!ReplaceWindow(placeholder, "CTimeLine"))
        return FALSE;
    RECT c{};
    GetClientRect(&c);
    // The bars start with the places Layout computes. They are disabled below only until Layout
    // has worked out the ranges and enables those that can scroll.
    m_VertBar.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::SBS_VERT,
                     RECT{c.right - 17, c.top + 1, c.right - 1, c.bottom - 1}, this, kVertBarId);
    m_HorzBar.Create(wk::WS_CHILD | wk::WS_VISIBLE,
                     RECT{c.left + 1, c.bottom - 17, c.right - 17, c.bottom - 1}, this, kHorzBarId);
    m_VertBar.EnableWindow(FALSE);
    m_HorzBar.EnableWindow(FALSE);
    Layout();
    return TRUE;
}

void CTimeLine::SetEvents(CTimeLineEvents* events, double framesPerSecond) {
    m_pEvents = events;
    m_Model.SetFrameRate(framesPerSecond);
}

// ---- geometry ----

RECT CTimeLine::GetLinesArea() const {
    // Without a window the rectangle stays zero and the area becomes (1, 1, -18, -18), so
    // GetLineRect finds no room for any line. A client of 400 x 100 gives (1, 1, 382, 82).
    RECT c{};
    if (m_hWnd)
        GetClientRect(&c);
    return RECT{c.left + 1, c.top + 1, c.right - kScrollRoom, c.bottom - kScrollRoom};
}

int CTimeLine::GetTimeAreaLeft() const {
    return GetLinesArea().left + m_nHeaderWidth + 1;
}

// Walks the shown lines from the top with one free pixel between them: in an area starting at 1,
// heights of 20 and 40 give 1 to 21 and 22 to 62. False for a hidden line and for one that would
// start at or below the area's bottom. The rectangle may reach past that bottom, so painting has
// to clip it. r may be null.
bool CTimeLine::GetLineRect(const CBaseLine* line, RECT* r) const {
    const RECT area = GetLinesArea();
    int top = area.top;
    for (const auto& l : m_Lines) {
        if (!l->m_bVisible || l->m_nHeight < 0)
            continue;
        if (top >= area.bottom)
            return false;
        const RECT rect{area.left, top, area.right, top + l->m_nHeight};
        if (l.get() == line) {
            if (r)
                *r = rect;
            return true;
        }
        top = rect.bottom + 1;
    }
    return false;
}

// The id of the line under the point; -1 for the free pixel between two lines, the bars and the
// space below.
int CTimeLine::HitTestLine(POINT pt) const {
    for (const auto& l : m_Lines) {
        RECT r;
        if (GetLineRect(l.get(), &r) && pt.x >= r.left && pt.x < r.right && pt.y >= r.top &&
            pt.y < r.bottom)
            return l->m_nId;
    }
    return -1;
}

// The y just below the last line that has a place, its separating pixel included: lines at 1 to 21
// and 22 to 62 give 63. Capped at the area's bottom, and the area's top when no line is shown.
int CTimeLine::FixedLinesBottom() const {
    const RECT area = GetLinesArea();
    int bottom = area.top;
    for (const auto& l : m_Lines) {
        RECT r;
        if (GetLineRect(l.get(), &r))
            bottom = r.bottom + 1;
    }
    return std::min<int>(bottom, area.bottom);
}

void CTimeLine::Layout() {
    RECT c{};
    GetClientRect(&c);
    if (m_VertBar.m_hWnd)
        m_VertBar.MoveWindow(c.right - 17, c.top + 1, kBarThickness, c.Height() - 2);
    if (m_HorzBar.m_hWnd)
        m_HorzBar.MoveWindow(c.left + 1, c.bottom - 17, c.Width() - 18, kBarThickness);
    const RECT area = GetLinesArea();
    // A client width of 400 and a header of 63 put the time area at 65 and the area's right at
    // 382, so 316 pixels show time. The width has to be set before the horizontal range is reset
    // below.
    m_Model.SetVisibleWidth(int(area.right) - GetTimeAreaLeft() - 1);
    m_Model.SetTickStep(wk::ScaleX(5));
    UpdateVertRange();
    ResetHorzRange(true);
}

void CTimeLine::OnSize(UINT, int, int) {
    Layout();
    Invalidate();
}

// ---- scrolling ----

void CTimeLine::SyncHorzBar() {
    if (!HasWindow() || !m_HorzBar.m_hWnd)
        return;
    // The bar counts in units of m_nUnit pixels: offset 125 with unit 10 shows position 12, and
    // OnHScroll multiplies a thumb position by the unit again. The max guards against division by
    // a zero unit.
    const TimeLineScroll& s = m_Model.GetHorzScroll();
    wk::SCROLLINFO info;
    info.fMask = wk::SIF_RANGE | wk::SIF_POS;
    info.nMin = 0;
    info.nMax = s.m_nBarRange;
    info.nPos = s.m_nOffset / std::max(1, s.m_nUnit);
    m_HorzBar.SetScrollInfo(&info);
    m_HorzBar.EnableWindow(s.m_bEnabled ? TRUE : FALSE);
}

void CTimeLine::ResetHorzRange(bool keepRelative) {
    m_Model.ResetHorzRange(keepRelative);
    SyncHorzBar();
}

// The range is the number of pixels by which the summed heights exceed the area: 150 in an area of
// 100 gives 0 to 50, and without excess the bar is disabled. The offset returns to 0 on each call,
// so resizing the window scrolls back to the top.
void CTimeLine::UpdateVertRange() {
    int total = 0;
    for (const auto& l : m_Lines)
        total += l->m_nHeight;
    const RECT area = GetLinesArea();
    const int excess = total - int(area.Height());
    m_nVertOffset = 0;
    if (!m_VertBar.m_hWnd)
        return;
    m_VertBar.SetScrollRange(0, excess > 0 ? excess : 0);
    m_VertBar.SetScrollPos(0);
    m_VertBar.EnableWindow(excess > 0 ? TRUE : FALSE);
}

// Moves the offset and the bar but paints nothing; the caller has to repaint. The sum is made in
// 64 bits so that it cannot overflow an int.
void CTimeLine::ScrollBy(int dx) {
    m_Model.SetScrollOffset(std::int64_t(m_Model.GetHorzScroll().m_nOffset) + dx);
    SyncHorzBar();
}

void CTimeLine::OnHScroll(UINT code, UINT pos, wk::Wnd*) {
    // s refers to the model's live state, while offset is a copy that reaches the model only
    // through SetScrollOffset. Line and page steps are pixels, not bar units.
    const TimeLineScroll& s = m_Model.GetHorzScroll();
    std::int64_t offset = s.m_nOffset;
    switch (code) {
    case wk::SB_LINELEFT:
        offset -= 2;
        break;
    case wk::SB_LINERIGHT:
        offset += 2;
        break;
    case wk::SB_PAGELEFT:
        offset -= 6;
        break;
    case wk::SB_PAGERIGHT:
        offset += 6;
        break;
    case wk::SB_THUMBPOSITION:
    case wk::SB_THUMBTRACK:
        // pos comes in bar units, the inverse of the division in SyncHorzBar; 64 bits hold the
        // product.
        offset = std::int64_t(int(pos)) * s.m_nUnit;
        break;
    case wk::SB_TOP:
        offset = 0;
        break;
    case wk::SB_BOTTOM:
        offset = s.m_nMax;
        break;
    default:
        return;
    }
    // No limits are applied here: a line step left from 0 passes -2. The bar is then set from what
    // the model kept, not from this value.
    m_Model.SetScrollOffset(offset);
    SyncHorzBar();
    RepaintTimeArea();
}

void CTimeLine::OnVScroll(UINT code, UINT pos, wk::Wnd*) {
    int lo = 0, hi = 0;
    if (m_VertBar.m_hWnd)
        m_VertBar.GetScrollRange(&lo, &hi);
    int offset = m_nVertOffset;
    switch (code) {
    case wk::SB_LINEUP:
        offset -= 6;
        break;
    case wk::SB_LINEDOWN:
        offset += 6;
        break;
    case wk::SB_PAGEUP:
        offset -= 30;
        break;
    case wk::SB_PAGEDOWN:
        offset += 30;
        break;
    case wk::SB_THUMBPOSITION:
    case wk::SB_THUMBTRACK:
        offset = int(pos);
        break;
    case wk::SB_TOP:
        offset = lo;
        break;
    case wk::SB_BOTTOM:
        offset = hi;
        break;
    default:
        return;
    }
    // With a range of 0 to 50, a line down from 48 gives 54 and ends at 50. Without a bar both
    // limits are 0, so the offset becomes 0. The inner max keeps the upper limit from falling
    // below the lower one, which std::clamp requires.
    m_nVertOffset = std::clamp(offset, lo, std::max(lo, hi));
    if (m_VertBar.m_hWnd)
        m_VertBar.SetScrollPos(m_nVertOffset);
    if (HasWindow()) {
        RECT below = GetLinesArea();
        below.top = FixedLinesBottom();
        InvalidateRect(&below, FALSE);
    }
}

// One line step of 6 pixels per message, whatever the size of delta; the horizontal offset is not
// touched.
BOOL CTimeLine::OnMouseWheel(UINT, short delta, POINT) {
    OnVScroll(delta > 0 ? wk::SB_LINEUP : wk::SB_LINEDOWN, 0, nullptr);
    return TRUE;
}

BOOL CTimeLine::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    // These three ids are taken as handled without doing anything; the rest go to the base class.
    if (id >= 1000 && id <= 1002)
        return TRUE;
    return wk::Wnd::OnCommand(w, l);
}

// Starts one pixel left of the time area to include the separating column. now paints before
// returning instead of waiting for the next paint message.
void CTimeLine::RepaintTimeArea(bool now) {
    if (!HasWindow())
        return;
    RECT r = GetLinesArea();
    r.left = GetTimeAreaLeft() - 1;
    InvalidateRect(&r, FALSE);
    if (now)
        UpdateWindow();
}

void CTimeLine::RepaintHeader() {
    if (!HasWindow())
        return;
    RECT r = GetLinesArea();
    r.right = GetTimeAreaLeft();
    InvalidateRect(&r, FALSE);
}

// ---- clips ----

void CTimeLine::SyncClips() {
    // The model works out the deleted time per clip, but the preview line's clips keep their own
    // copy. It goes stale after a change to zones or clips unless this runs.
    for (auto& clip : m_pPreviewLine->m_Clips)
        if (const TimeLineClipInfo* info = m_Model.FindClip(clip->m_nId))
            clip->m_dDeletedTime = info->m_dDeletedTime;
}

// Takes ownership of the clip. When it is null or the model refuses it, *id is -1 and the clip is
// destroyed.
void CTimeLine::AddClip(std::unique_ptr<TimeLineClip> clip, int* id) {
    if (id)
        *id = -1;
    if (!clip)
        return;
    const int clipId = m_Model.AddClip(clip->m_nKind, clip->m_dDuration);
    if (clipId < 0)
        return;
    clip->m_nId = clipId;
    m_pPreviewLine->m_nNextClipId = clipId + 1;
    // The clip has to be in the list before SyncClips, or it would miss its own deleted time.
    m_pPreviewLine->m_Clips.push_back(std::move(clip));
    SyncClips();
    if (HasWindow())
        ResetHorzRange(false);
    if (id)
        *id = clipId;
    if (HasWindow())
        Invalidate();
}

// Null when the id is unknown. The preview line keeps ownership, and the pointer survives later
// additions because the list holds unique_ptrs.
TimeLineClip* CTimeLine::FindClip(int id) {
    for (auto& clip : m_pPreviewLine->m_Clips)
        if (clip->m_nId == id)
            return clip.get();
    return nullptr;
}

// ---- zones ----

int CTimeLine::AddDelZone(double from, double to) {
    const int id = m_Model.AddDelZone(from, to);
    // A negative id means the model refused the zone; nothing is repainted then.
    if (id < 0)
        return id;
    SyncClips();
    if (HasWindow()) {
        ResetHorzRange(false);
        Invalidate();
    }
    return id;
}

void CTimeLine::RemoveDelZone(int id) {
    double start = 0, end = 0;
    if (!m_Model.RemoveDelZone(id, &start, &end))
        return;
    SyncClips();
    if (HasWindow()) {
        ResetHorzRange(false);
        // The removed zone's span becomes the selection. This follows the range reset because
        // SetSelection may scroll.
        SetSelection(start, end);
        Invalidate();
    }
}

void CTimeLine::RemoveAllDelZones() {
    // Takes the first zone until none is left. With a window, each removal also moves the
    // selection, which ends on the zone removed last.
    while (m_Model.GetDelZoneCount() > 0)
        RemoveDelZone(m_Model.GetDelZoneId(0));
}

void CTimeLine::SelectDelZone(int id) {
    m_Model.SelectDelZone(id);
    RepaintTimeArea();
}

// ---- markers ----

int CTimeLine::AddMarker(double position, int flag) {
    const int id = m_Model.AddMarker(position, flag);
    if (id >= 0)
        RepaintTimeArea();
    return id;
}

void CTimeLine::RemoveMarker(int id) {
    if (m_Model.RemoveMarker(id))
        RepaintTimeArea();
}

void CTimeLine::RemoveAllMarkers() {
    m_Model.RemoveAllMarkers();
    // Drops a marker drag in progress, whose id no longer names a marker.
    m_pScaleLine->m_nDragMarker = -1;
    RepaintTimeArea();
}

void CTimeLine::SelectMarker(int id) {
    m_Model.SelectMarker(id);
    RepaintTimeArea();
}

// ---- selection and zoom ----

void CTimeLine::ModelChanged() {
    // Brings the clips, the scroll range and the window in line with a model that was changed
    // directly.
    SyncClips();
    if (HasWindow()) {
        ResetHorzRange(true);
        Invalidate();
    }
}

void CTimeLine::SetSelection(double start, double end) {
    using P = CTimeLineModel::SelectionPaint;
    // The model tells how much has to be redrawn. If it scrolled, the bar is moved too; any result
    // but None paints at once, so the cursor does not lag behind its caller.
    const P paint = m_Model.SetSelection(start, end);
    if (paint == P::Scrolled)
        SyncHorzBar();
    if (paint != P::None)
        RepaintTimeArea(true);
}

void CTimeLine::SetZoom(std::int64_t percent) {
    if (!m_Model.SetZoom(percent))
        return;
    SyncHorzBar();
    RepaintTimeArea();
}

// ---- painting ----

void CTimeLine::TakeColors() {
    const wk::CtlColor colors = qc::ui::GetParentStaticColors(*this);
    using qc::ui::Darken;
    using qc::ui::Lighten;
    const COLORREF c = colors.background;
    m_clrText = colors.text;
    // Compared as a number, a COLORREF is 0x00BBGGRR, so the blue byte weighs most. Grey 0x404040
    // takes the dark branch, 0xF0F0F0 the light one.
    if (c <= 0x808080) {
        m_clrBackground = Lighten(20, c);
        m_clrFill = c;
        m_clrBorder = Lighten(60, c);
    } else {
        m_clrBackground = c;
        m_clrBorder = Darken(60, c);
        m_clrFill = qc::ui::Blend(c, Darken(80, c), 0.7);
    }
}

void CTimeLine::OnPaint() {
    wk::PaintCanvas dc(this);
    TakeColors();
    RECT client{};
    GetClientRect(&client);
    const gfx::Brush border = gfx::Brush::Solid(m_clrBorder);
    dc.FrameRect(client, border);
    dc.FrameRect(RECT{client.left, client.top, client.right - 17, client.bottom - 17}, border);

    const RECT area = GetLinesArea();
    const TimeLineScroll& scroll = m_Model.GetHorzScroll();
    const int w = GetVisibleWidth();
    const std::int64_t cw = m_Model.GetZoomedWidth();
    // The right end of what is visible, in zoomed pixels from time 0: width 316 at offset 100
    // reaches 416, but a timeline 380 wide ends at 380.
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(w) + scroll.m_nOffset, cw);
    const int fixedBottom = FixedLinesBottom();
    dc.SaveDC();
    // Keeps a line taller than the remaining room from drawing over the horizontal bar.
    dc.IntersectClipRect(RECT{area.left, area.top, area.right, fixedBottom});
    for (auto& line : m_Lines) {
        RECT band;
        if (GetLineRect(line.get(), &band))
            line->Draw(dc, band, scroll.m_nOffset, right, cw);
    }
    dc.RestoreDC();
    if (fixedBottom < area.bottom)
        dc.FillSolidRect(RECT{area.left, fixedBottom, area.right, area.bottom}, m_clrBackground);

    // The position cursor (blue) or the ends of the range (red).
    const int xs = m_Model.TimeToOffset(m_Model.GetSelectionStart());
    const int xe = m_Model.TimeToOffset(m_Model.GetSelectionEnd());
    if (xs == CTimeLineModel::kNoOffset)
        return;
    // The comparison is in pixels, so a range too short to span one at the current zoom shows as a
    // single cursor.
    const COLORREF color = xs == xe ? RGB(0, 0, 255) : RGB(255, 0, 0);
    const int left = GetTimeAreaLeft();
    // The 8 pixels above are left for the cursor's triangle.
    const int top = area.top + 8;
    const int scaleHeight = m_pScaleLine->m_bVisible ? m_pScaleLine->m_nHeight : 0;
    dc.SaveDC();
    dc.IntersectClipRect(area);
    const int ends = xs == xe ? 1 : 2;
    for (int i = 0; i < ends; ++i) {
        const int offset = i == 0 ? xs : xe;
        // Offsets count from the left edge of the visible time, so an end that is scrolled out of
        // view is skipped on its own.
        if (offset < 0 || offset > w)
            continue;
        const int x = left + offset;
        // Every second pixel gives a dotted line over all lines; the pen then draws it solid
        // across the scale line. With a height of 20 that part is 12 long, and a hidden scale line
        // leaves it empty.
        for (int y = top; y < area.bottom; y += 2)
            dc.SetPixel(x, y, color);
        dc.SelectPen(gfx::Pen::Solid(color));
        dc.MoveTo(x, top);
        dc.LineTo(x, top + std::max(0, scaleHeight - 8));
        if (ends == 1) {
            // The tip points down at x. The time area starts at m_nHeaderWidth + 2, so the max
            // stops the left corner there, and a cursor near time 0 does not reach into the
            // header.
            const POINT tri[3] = {{x, top},
                                  {std::max(x - 3, m_nHeaderWidth + 2), int(area.top)},
                                  {x + 3, int(area.top)}};
            dc.SelectBrush(gfx::Brush::Solid(color));
            dc.Polygon(tri, 3);
        }
    }
    dc.RestoreDC();
}

// ---- mouse ----

void CTimeLine::Dispatch(LineEvent event, UINT flags, POINT pt) {
    // Lines are asked in stacking order until one handles the event. The line holding the capture
    // is called even then, with handled already true, so it can follow a drag. Its answer replaces
    // handled: false lets the lines after it be asked again.
    bool handled = false;
    for (auto& line : m_Lines)
        if (!handled || line->m_nId == m_nCaptureLine)
            handled = (line.get()->*event)(flags, pt, handled);
}

void CTimeLine::OnMouseMove(UINT flags, POINT pt) {
    // Without clips the lines hear nothing of the move and the default handling runs.
    if (m_Model.GetClips().empty()) {
        Default();
        return;
    }
    Dispatch(&CBaseLine::OnMouseMove, flags, pt);
}

void CTimeLine::OnLButtonDblClk(UINT flags, POINT pt) {
    if (!m_Model.GetClips().empty())
        Dispatch(&CBaseLine::OnLButtonDblClk, flags, pt);
}

void CTimeLine::OnLButtonDown(UINT flags, POINT pt) {
    // The focus is taken even when there are no clips and the lines are not asked.
    SetFocus();
    if (!m_Model.GetClips().empty())
        Dispatch(&CBaseLine::OnLButtonDown, flags, pt);
}

void CTimeLine::OnLButtonUp(UINT flags, POINT pt) {
    // Unlike the press, the release is passed on without looking for clips, so a line that began a
    // drag can end it.
    Dispatch(&CBaseLine::OnLButtonUp, flags, pt);
}

void CTimeLine::OnRButtonDown(UINT flags, POINT pt) {
    SetFocus();
    if (!m_Model.GetClips().empty())
        Dispatch(&CBaseLine::OnRButtonDown, flags, pt);
}

void CTimeLine::OnRButtonUp(UINT flags, POINT pt) {
    Dispatch(&CBaseLine::OnRButtonUp, flags, pt);
}
