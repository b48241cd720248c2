/*
 * Handles painting, mouse input and tooltips over the track column of a report header, and leaves
 * the rest to the base class. A press picks a TrackMode; while one is set, OnMouseMove turns x
 * into a frame through the model, writes it to the marker or work area and notifies, until
 * OnLButtonUp or OnCaptureLost goes through EndTrack. The time cursor has no mode, as
 * TrackTimeCursor runs its own message loop inside the press. The rectangle getters return an
 * empty RECT when there is nothing to hit.
 */
#include "platform/window/core/TrackHeader.h"

#include <algorithm>
#include <cstdlib>

#include "platform/window/core/DpiScale.h"
#include "platform/window/core/TrackControl.h"

namespace wk {
namespace {

// Right and bottom are exclusive: a rectangle from 10 to 20 holds 10 but not 20. An empty RECT
// therefore holds no point, so callers can pass the area getters' results without testing them
// first.
bool Inside(const RECT& r, POINT pt) {
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

} // namespace

TrackHeader::TrackHeader(TrackControl* control) : ReportHeader(control), m_pTrack(control) {}

TrackHeader::~TrackHeader() = default;

// ---- areas ----------------------------------------------------------------------------------

TrackMarker* TrackHeader::HitTestMarker(POINT pt) const {
    TrackMarkers* markers = m_pTrack->GetMarkers();
    // Walks backwards so that of two overlapping markers the later one in the list wins.
    for (int i = markers->GetCount() - 1; i >= 0; --i) {
        TrackMarker* m = markers->GetAt(i);
        const RECT r = m->GetRect();
        // A rectangle with a negative left edge is passed over, even if the point is inside it.
        if (r.left >= 0 && Inside(r, pt))
            return m;
    }
    return nullptr;
}

RECT TrackHeader::GetWorkAreaBandRect() const {
    TrackModel& model = m_pTrack->GetTrackModel();
    const RECT a = m_pTrack->GetTrackArea(), h = m_pTrack->GetHeaderRect();
    if (!model.IsWorkAreaEnabled() || model.IsWorkAreaLocked() || a.Width() <= 0)
        return RECT{};
    // Both ends are cut to the track area before widening. At scale 1, an area of 100 to 300 and a
    // work area at 50 to 180 give 93 to 187. A work area far outside comes out with right below
    // left, which Inside never matches.
    const int left = std::max<int>(model.PositionToTrack(model.GetWorkAreaMin()), a.left);
    const int right = std::min<int>(model.PositionToTrack(model.GetWorkAreaMax()), a.right);
    const int grow = ScaleX(7);
    return RECT{left - grow, h.top, right + grow, std::max<LONG>(h.top, h.bottom - ScaleY(3))};
}

RECT TrackHeader::GetTrackBandRect() const {
    const RECT a = m_pTrack->GetTrackArea(), h = m_pTrack->GetHeaderRect();
    if (a.Width() <= 0)
        return RECT{};
    const int grow = ScaleX(7);
    return RECT{a.left - grow, h.top, a.right + grow, std::max<LONG>(h.top, h.bottom - ScaleY(3))};
}

RECT TrackHeader::GetLowerPartRect() const {
    const RECT a = m_pTrack->GetTrackArea(), h = m_pTrack->GetHeaderRect();
    if (a.Width() <= 0)
        return RECT{};
    // The cap at h.bottom keeps the rectangle from turning upside down in a header lower than the
    // strip.
    return RECT{a.left, std::min<LONG>(h.bottom, h.top + ScaleY(10)), a.right, h.bottom};
}

// ---- drawing --------------------------------------------------------------------------------

void TrackHeader::Draw(gfx::Canvas& dc, const RECT& header) {
    ReportHeader::Draw(dc, header);
    TrackPaint* paint = m_pTrack->GetTrackPaintManager();
    const RECT a = m_pTrack->GetTrackArea();
    if (!paint || a.Width() <= 0)
        return;
    // Later calls paint over earlier ones, so this order decides what stays visible where the
    // parts overlap.
    paint->DrawTimeRuler(dc, m_pTrack);
    paint->DrawWorkArea(dc, m_pTrack);
    paint->DrawTimeHeader(dc, m_pTrack);
}

// ---- mouse ----------------------------------------------------------------------------------

void TrackHeader::MoveTimeCursor(int x) {
    TrackModel& model = m_pTrack->GetTrackModel();
    // std::clamp needs its lower bound not above the upper one; SetTimeLineRange keeps that by
    // swapping reversed arguments.
    const int frame =
        std::clamp(model.TrackToPosition(x), model.GetTimeLineMin(), model.GetTimeLineMax());
    if (frame == model.GetTimeLinePosition())
        return;
    // The position is stored before the notification, so a handler that reads the model sees the
    // new frame.
    m_pTrack->SetTimeLinePosition(frame);
    model.Notify(TRVN_TIMELINECHANGED);
}

void TrackHeader::OnLButtonDown(UINT flags, POINT pt) {
    const RECT a = m_pTrack->GetTrackArea();
    if (pt.x < a.left || pt.x >= a.right) {
        ReportHeader::OnLButtonDown(flags, pt);
        return;
    }
    TrackModel& model = m_pTrack->GetTrackModel();
    m_Mode = Mode::None;
    m_TrackMode = TrackMode::None;
    // Markers are tested before the strip, so a marker lying over the work area gets the press.
    if (TrackMarker* marker = HitTestMarker(pt)) {
        // The counted reference keeps the marker alive for the whole drag, even if a handler
        // removes it from the list.
        m_pMarker = qc::TRef<TrackMarker>(marker);
        m_TrackMode = TrackMode::Marker;
        m_Mode = Mode::Pressed; // the control hands over the pointer while tracking
        model.SetMouseAction(kTrackActionMarker);
        m_pTrack->SetCapture();
        model.Notify(TRVN_BEGINDRAGMARKER, nullptr, marker);
        return;
    }
    const RECT strip = m_pTrack->GetWorkAreaStripRect();
    if (Inside(strip, pt) && model.IsWorkAreaEnabled() && !model.IsWorkAreaLocked()) {
        const int tol = ScaleX(4);
        const int x0 = model.PositionToTrack(model.GetWorkAreaMin());
        const int x1 = model.PositionToTrack(model.GetWorkAreaMax());
        m_nPressFrame =
            std::clamp(model.TrackToPosition(pt.x), model.GetTimeLineMin(), model.GetTimeLineMax());
        m_nStartMin = model.GetWorkAreaMin();
        m_nStartMax = model.GetWorkAreaMax();
        // The end is tested before the start, so a very narrow area can still be widened: with x0
        // 100, x1 103 and a tolerance of 4, a press at 101 takes the end. When both ends share one
        // pixel, the start is taken instead.
        if (std::abs(pt.x - x1) <= tol && x1 != x0)
            m_TrackMode = TrackMode::WorkAreaEnd;
        else if (std::abs(pt.x - x0) <= tol)
            m_TrackMode = TrackMode::WorkAreaStart;
        else if (pt.x > x0 && pt.x < x1)
            m_TrackMode = TrackMode::WorkAreaMove;
        else {
            // A new area from the press.
            m_nStartMin = m_nStartMax = m_nPressFrame;
            // The press frame stays as the fixed end while the other follows the mouse; dragging
            // left of it works too, because SetWorkArea swaps reversed ends.
            m_TrackMode = TrackMode::WorkAreaEnd;
            m_pTrack->SetWorkArea(m_nPressFrame, m_nPressFrame);
            model.Notify(TRVN_WORKAREACHANGED);
        }
        m_Mode = Mode::Pressed;
        model.SetMouseAction(kTrackActionWorkArea);
        m_pTrack->SetCapture();
        return;
    }
    TrackTimeCursor(pt, model.IsWorkAreaEnabled() && !model.IsWorkAreaLocked());
}

void TrackHeader::OnMouseMove(UINT flags, POINT pt) {
    TrackModel& model = m_pTrack->GetTrackModel();
    switch (m_TrackMode) {
    case TrackMode::None:
        ReportHeader::OnMouseMove(flags, pt);
        return;
    case TrackMode::Marker: {
        if (!m_pMarker)
            return;
        const int frame =
            std::clamp(model.TrackToPosition(pt.x), model.GetTimeLineMin(), model.GetTimeLineMax());
        // Several pixels can map to one frame, so moves within the same frame are dropped here and
        // send nothing.
        if (frame == m_pMarker->GetPosition())
            return;
        m_pMarker->SetPosition(frame);
        m_pTrack->RedrawControl();
        model.Notify(TRVN_MARKERCHANGED, nullptr, m_pMarker.Get());
        return;
    }
    default:
        break;
    }
    const int frame =
        std::clamp(model.TrackToPosition(pt.x), model.GetTimeLineMin(), model.GetTimeLineMax());
    // Each move is computed from the values at the press, not from the current area, so rounding
    // does not add up and a clamped area comes back when the mouse does.
    int lo = m_nStartMin, hi = m_nStartMax;
    if (m_TrackMode == TrackMode::WorkAreaStart)
        lo = frame;
    else if (m_TrackMode == TrackMode::WorkAreaEnd)
        hi = frame;
    else {
        // Moves the area with its width kept. With 10 to 30 pressed at frame 15 in a range of 0 to
        // 100, frame 25 gives 20 to 40, and frame 95 gives 80 to 100. The inner max keeps the
        // clamp bounds in order when the area is wider than the range.
        const std::int64_t width = std::int64_t(m_nStartMax) - m_nStartMin;
        std::int64_t start = std::int64_t(m_nStartMin) + (frame - m_nPressFrame);
        start = std::clamp<std::int64_t>(
            start, model.GetTimeLineMin(),
            std::max<std::int64_t>(model.GetTimeLineMin(), model.GetTimeLineMax() - width));
        lo = int(start);
        hi = ClampTrackPosition(start + width);
    }
    // Compared in sorted order, since the dragged end may have crossed the other and the model
    // stores the pair sorted.
    if (std::min(lo, hi) == model.GetWorkAreaMin() && std::max(lo, hi) == model.GetWorkAreaMax())
        return;
    m_pTrack->SetWorkArea(lo, hi);
    model.Notify(TRVN_WORKAREACHANGED);
}

void TrackHeader::EndTrack(bool notify) {
    // The mode is cleared before the capture is released, because releasing can lead back into
    // OnCaptureLost, which must then find None and not end the drag twice.
    const TrackMode mode = std::exchange(m_TrackMode, TrackMode::None);
    m_Mode = Mode::None;
    // Moved to a local so that the member is already empty, yet the marker lives until the
    // notification below has returned.
    qc::TRef<TrackMarker> marker = std::move(m_pMarker);
    TrackModel& model = m_pTrack->GetTrackModel();
    model.SetMouseAction(kTrackActionNone);
    if (Wnd::GetCapture() == m_pTrack)
        ::wk::ReleaseCapture();
    if (notify && mode == TrackMode::Marker)
        model.Notify(TRVN_ENDDRAGMARKER, nullptr, marker.Get());
}

void TrackHeader::OnLButtonUp(UINT flags, POINT pt) {
    if (m_TrackMode == TrackMode::None) {
        ReportHeader::OnLButtonUp(flags, pt);
        return;
    }
    // Applies the release point first, as it may differ from the last move. If a handler ends the
    // drag meanwhile, EndTrack finds None and sends no second end notification.
    OnMouseMove(flags, pt);
    EndTrack(true);
}

void TrackHeader::OnCaptureLost() {
    if (m_TrackMode != TrackMode::None)
        EndTrack(true);
    ReportHeader::OnCaptureLost();
}

void TrackHeader::TrackTimeCursor(POINT pt, BOOL range) {
    TrackModel& model = m_pTrack->GetTrackModel();
    model.SetMouseAction(kTrackActionCursor);
    MoveTimeCursor(pt.x);
    // Read after the jump to the press point, so a range starts at the pressed frame and not at
    // the cursor's earlier place.
    const int start = model.GetTimeLinePosition();
    bool ranging = false;
    const HWND h = m_pTrack->m_hWnd;
    RunMouseLoop(h, [&](const MSG& m) {
        // A notification handler may destroy the window while the loop runs, hence the test here
        // and again after the loop before the model is touched.
        if (m.message != WM_MOUSEMOVE || !IsWindow(h))
            return;
        const int x = GET_X_LPARAM(m.lParam);
        MoveTimeCursor(x);
        if (!range || !(GetKeyState(VK_SHIFT) & 0x8000))
            return;
        // Small jitter does not start a range: from a press at 100, x 102 is ignored and 103
        // starts it. Once started, the range also follows back inside that distance.
        if (!ranging && std::abs(x - pt.x) <= 2)
            return;
        ranging = true;
        const int now = model.GetTimeLinePosition();
        if (std::min(start, now) == model.GetWorkAreaMin() &&
            std::max(start, now) == model.GetWorkAreaMax())
            return;
        m_pTrack->SetWorkArea(std::min(start, now), std::max(start, now));
        model.Notify(TRVN_WORKAREACHANGED);
    });
    if (IsWindow(h))
        model.SetMouseAction(kTrackActionNone);
}

void TrackHeader::OnLButtonDblClk(UINT flags, POINT pt) {
    const RECT a = m_pTrack->GetTrackArea();
    if (pt.x < a.left || pt.x >= a.right) {
        ReportHeader::OnLButtonDblClk(flags, pt);
        return;
    }
    TrackModel& model = m_pTrack->GetTrackModel();
    if (TrackMarker* marker = HitTestMarker(pt)) {
        model.Notify(TRVN_MARKERDBLCLICK, nullptr, marker);
        return;
    }
    if (Inside(GetWorkAreaBandRect(), pt))
        model.Notify(TRVN_WORKAREADBLCLICK);
}

void TrackHeader::OnRButtonUp(UINT flags, POINT pt) {
    TrackModel& model = m_pTrack->GetTrackModel();
    if (TrackMarker* marker = HitTestMarker(pt)) {
        model.Notify(TRVN_MARKERRCLICK, nullptr, marker);
        return;
    }
    const RECT a = m_pTrack->GetTrackArea();
    if (a.Width() > 0 && model.IsWorkAreaEnabled() && !model.IsWorkAreaLocked()) {
        // The narrower band goes first, because the track band covers the same heights and would
        // otherwise take its clicks.
        if (Inside(GetWorkAreaBandRect(), pt)) {
            model.Notify(TRVN_WORKAREARCLICK);
            return;
        }
        if (Inside(GetTrackBandRect(), pt)) {
            model.Notify(TRVN_TRACKAREARCLICK);
            return;
        }
    }
    // With an enabled, unlocked work area the bands leave only the bottom few pixels for this
    // case: at scale 1 and a header of 0 to 40, y 20 is a track band click and y 38 a header
    // click.
    if (Inside(GetLowerPartRect(), pt)) {
        model.Notify(TRVN_HEADERRCLICK);
        return;
    }
    ReportHeader::OnRButtonUp(flags, pt);
}

HCURSOR TrackHeader::GetCursorAt(POINT pt) const {
    const RECT a = m_pTrack->GetTrackArea();
    if (pt.x >= a.left && pt.x < a.right)
        return 0;
    return ReportHeader::GetCursorAt(pt);
}

INT_PTR TrackHeader::OnToolHitTest(POINT pt, ToolInfo* ti) {
    if (TrackMarker* marker = HitTestMarker(pt)) {
        // A marker without text falls through to the base class tooltip.
        const std::string text = marker->GetTooltipText();
        if (!text.empty()) {
            if (ti) {
                ti->rect = marker->GetRect();
                ti->text = text;
            }
            // The id is a fixed offset plus the list index, so two markers give different ids:
            // index 2 gives 0x100002. It is returned even when ti is null.
            return INT_PTR(0x100000) + m_pTrack->GetMarkers()->IndexOf(marker);
        }
    }
    return ReportHeader::OnToolHitTest(pt, ti);
}

} // namespace wk
