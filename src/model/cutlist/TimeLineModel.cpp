/*
 * Maps seconds of source to displayed seconds around deleted zones, and displayed seconds to
 * pixels of a zoomed, scrolled ruler. Zones keep source times as the lasting record;
 * RebuildZoneMarks derives from them the marks, their displayed positions and the clips' deleted
 * time, and both mapping directions read the marks. A change of clips or zones therefore runs
 * RebuildZoneMarks first and UpdateMarkerPositions second, since markers are placed by summing the
 * marks. A time becomes a pixel through the displayed duration, the zoomed width and the scroll
 * offset. ResetHorzRange is what refreshes the scroll maximum, so it has to run before
 * SetScrollOffset can clamp against a new zoom or width.
 */
#include "model/cutlist/TimeLineModel.h"

#include <algorithm>
#include <cmath>

namespace {

bool Finite(double v) {
    return std::isfinite(v);
}

// A pixel value computed in double, cut to int without overflow.
int ToPixel(double v) {
    // NaN is the one value that differs from itself; it has to leave here because clamp would pass
    // it on and the cast to int would be undefined.
    if (!(v == v))
        return CTimeLineModel::kNoOffset;
    // The lower bound stays one above INT_MIN so that a real pixel, however far to the left, can't
    // be mistaken for kNoOffset.
    v = std::clamp(v, double(INT_MIN) + 1.0, double(INT_MAX));
    return int(v);
}

} // namespace

// ---- clips ----

int CTimeLineModel::AddClip(int kind, double duration) {
    if (!Finite(duration) || duration < 0)
        return -1;
    TimeLineClipInfo clip;
    clip.m_nKind = kind;
    clip.m_nId = m_nNextClipId++;
    clip.m_dDuration = duration;
    m_Clips.push_back(clip);
    // The new clip's part of the zones that reached past the old end.
    RebuildZoneMarks();
    UpdateMarkerPositions();
    return clip.m_nId;
}

const TimeLineClipInfo* CTimeLineModel::FindClip(int id) const {
    for (const auto& c : m_Clips)
        if (c.m_nId == id)
            return &c;
    return nullptr;
}

double CTimeLineModel::GetClipsDuration() const {
    double sum = 0;
    for (const auto& c : m_Clips)
        sum += c.m_dDuration;
    return sum;
}

// ---- zones ----

double CTimeLineModel::LengthOfMarksAtOrBelow(double displayed, bool inclusive) const {
    // Relies on m_dDisplayedPos, which RebuildZoneMarks fills in last. The inclusive flag decides
    // on which side of a collapsed mark a time exactly at its position falls: with source 2..4
    // deleted, displayed 2 adds nothing when exclusive and 2 seconds when inclusive.
    double sum = 0;
    for (const auto& m : m_Marks)
        if (inclusive ? m.m_dDisplayedPos <= displayed : m.m_dDisplayedPos < displayed)
            sum += m.m_dLength;
    return sum;
}

int CTimeLineModel::AddDelZone(double from, double to) {
    if (!Finite(from) || !Finite(to) || from == to)
        return -1;
    const double low = std::min(from, to), high = std::max(from, to);
    for (auto& z : m_Zones)
        z.m_bSelected = false;
    TimeLineDelZone zone;
    zone.m_nId = m_nNextZoneId++;
    zone.m_bSelected = true;
    // The low end leaves out a mark sitting exactly on it and the high end takes it in, so a zone
    // touching a collapsed mark swallows it. With source 2..4 deleted, adding displayed 2..3 gives
    // start 2 + 0 and end 3 + 2, a zone of 2..5; RebuildZoneMarks then drops the old mark.
    zone.m_dStart = low + LengthOfMarksAtOrBelow(low, false);
    zone.m_dLength = high + LengthOfMarksAtOrBelow(high, true) - zone.m_dStart;
    m_Zones.push_back(zone);
    RebuildZoneMarks();
    UpdateMarkerPositions();
    return zone.m_nId;
}

bool CTimeLineModel::RemoveDelZone(int id, double* restoredStart, double* restoredEnd) {
    auto it = std::find_if(m_Zones.begin(), m_Zones.end(),
                           [id](const TimeLineDelZone& z) { return z.m_nId == id; });
    if (it == m_Zones.end())
        return false;
    const size_t index = size_t(it - m_Zones.begin());
    // The selection is handed on before the rebuild because the marks copy the flag from their
    // zones.
    if (it->m_bSelected) {
        if (index > 0)
            m_Zones[index - 1].m_bSelected = true;
        else if (index + 1 < m_Zones.size())
            m_Zones[index + 1].m_bSelected = true;
    }
    // Read before the erase, which invalidates the iterator.
    const double start = it->m_dStart, end = it->End();
    m_Zones.erase(it);
    RebuildZoneMarks();
    UpdateMarkerPositions();
    // Mapped only after the rebuild, so the removed zone no longer collapses its own span. With
    // source 1..2 and 4..5 still deleted, a removed zone of 7..8 comes back as displayed 5..6.
    const double shownStart = SourceToDisplay(start), shownEnd = SourceToDisplay(end);
    m_dSelStart = shownStart;
    m_dSelEnd = shownEnd;
    if (restoredStart)
        *restoredStart = shownStart;
    if (restoredEnd)
        *restoredEnd = shownEnd;
    return true;
}

// Goes through RemoveDelZone one zone at a time, so the time selection ends up as the span of the
// zone removed last, the most recently created one.
void CTimeLineModel::RemoveAllDelZones() {
    while (!m_Zones.empty())
        RemoveDelZone(m_Zones.front().m_nId);
}

// An id that matches nothing clears the selection. The marks hold their own copy of the flag and
// no rebuild follows, so both lists are set here.
void CTimeLineModel::SelectDelZone(int id) {
    for (auto& z : m_Zones)
        z.m_bSelected = z.m_nId == id;
    for (auto& m : m_Marks)
        m.m_bSelected = m.m_nZoneId == id;
}

int CTimeLineModel::GetSelectedDelZone() const {
    for (const auto& z : m_Zones)
        if (z.m_bSelected)
            return z.m_nId;
    return -1;
}

bool CTimeLineModel::IsZoneSelected(int zoneId) const {
    for (const auto& z : m_Zones)
        if (z.m_nId == zoneId)
            return z.m_bSelected;
    return false;
}

bool CTimeLineModel::GetDelZone(int id, double* start, double* length) const {
    for (const auto& z : m_Zones) {
        if (z.m_nId == id) {
            if (start)
                *start = z.m_dStart;
            if (length)
                *length = z.m_dLength;
            return true;
        }
    }
    if (start)
        *start = -1;
    if (length)
        *length = -1;
    return false;
}

int CTimeLineModel::GetDelZoneId(int index) const {
    return index >= 0 && index < int(m_Zones.size()) ? m_Zones[size_t(index)].m_nId : -1;
}

int CTimeLineModel::GetZoneMarkZoneId(int index) const {
    return index >= 0 && index < int(m_Marks.size()) ? m_Marks[size_t(index)].m_nZoneId : -1;
}

// Starts from the zones each time, so a mark that was dropped or shortened earlier returns in full
// once the overlapping zone is gone or a clip is added. The zones themselves are never altered.
void CTimeLineModel::RebuildZoneMarks() {
    m_Marks.clear();
    const double total = GetClipsDuration();
    for (const auto& z : m_Zones) {
        // A zone at or past the clips' end stays in m_Zones without a mark and takes effect when a
        // later clip reaches it.
        if (!(z.m_dStart < total))
            continue;
        TimeLineZoneMark mark;
        // Copies the zone part only; m_nZoneId is the mark's own field and is set separately.
        static_cast<TimeLineDelZone&>(mark) = z;
        mark.m_nZoneId = z.m_nId;
        if (mark.End() > total)
            mark.m_dLength = total - mark.m_dStart;
        m_Marks.push_back(mark);
    }
    // Overlaps: a mark that starts inside another one goes (the earlier one first); no mark is
    // widened. After a drop the comparisons of the current mark start again.
    for (size_t i = 0; i < m_Marks.size();) {
        bool dropped = false;
        for (size_t j = i + 1; j < m_Marks.size(); ++j) {
            // Both references die with the erase below, so each branch has to leave the loop
            // straight after it.
            const auto &a = m_Marks[i], &b = m_Marks[j];
            // Two marks with the same start meet this test first, so the older one goes. With
            // marks 2..4 and 1..5, the first starts inside the second and is dropped, leaving 4
            // seconds deleted.
            if (a.m_dStart >= b.m_dStart && a.m_dStart < b.End()) {
                m_Marks.erase(m_Marks.begin() + std::ptrdiff_t(i));
                dropped = true;
                break;
            }
            if (b.m_dStart >= a.m_dStart && b.m_dStart < a.End()) {
                m_Marks.erase(m_Marks.begin() + std::ptrdiff_t(j));
                dropped = true;
                break;
            }
        }
        if (!dropped)
            ++i;
    }
    // Marks stand in order of zone creation, not of time, so each one is compared with all the
    // others. This has to follow the overlap pass, or dropped marks would still count.
    for (auto& m : m_Marks) {
        double before = 0;
        for (const auto& other : m_Marks)
            if (other.m_dStart < m.m_dStart)
                before += other.m_dLength;
        m.m_dDisplayedPos = m.m_dStart - before;
    }
    // Clips have no stored start; it is the running sum of the durations before them. A mark
    // across a border is split: with clips of 4 and 6 seconds, a mark of 3..5 adds 1 second to
    // each.
    double clipStart = 0;
    for (auto& c : m_Clips) {
        const double clipEnd = clipStart + c.m_dDuration;
        double deleted = 0;
        for (const auto& m : m_Marks) {
            const double lo = std::max(clipStart, m.m_dStart), hi = std::min(clipEnd, m.End());
            if (hi > lo)
                deleted += hi - lo;
        }
        c.m_dDeletedTime = deleted;
        clipStart = clipEnd;
    }
}

// ---- markers ----

int CTimeLineModel::AddMarker(double position, int flag) {
    if (!Finite(position) || position < 0 || position > GetDisplayedDuration())
        return -1;
    for (auto& m : m_Markers)
        m.m_bSelected = false;
    TimeLineMarker marker;
    marker.m_nId = m_nNextMarkerId++;
    marker.m_dPosition = position;
    marker.m_bSelected = true;
    marker.m_bVisible = true;
    marker.m_nFlag = flag;
    // Inclusive, so a marker put exactly on a collapsed zone lands behind it and stays visible:
    // with source 2..4 deleted, position 2 gives source 4.
    marker.m_dSourcePosition = position + LengthOfMarksAtOrBelow(position, true);
    m_Markers.push_back(marker);
    return marker.m_nId;
}

bool CTimeLineModel::RemoveMarker(int id) {
    auto it = std::find_if(m_Markers.begin(), m_Markers.end(),
                           [id](const TimeLineMarker& m) { return m.m_nId == id; });
    if (it == m_Markers.end())
        return false;
    const size_t index = size_t(it - m_Markers.begin());
    if (it->m_bSelected) {
        if (index > 0)
            m_Markers[index - 1].m_bSelected = true;
        else if (index + 1 < m_Markers.size())
            m_Markers[index + 1].m_bSelected = true;
    }
    m_Markers.erase(it);
    return true;
}

void CTimeLineModel::SelectMarker(int id) {
    for (auto& m : m_Markers)
        m.m_bSelected = m.m_nId == id;
}

int CTimeLineModel::GetSelectedMarker() const {
    for (const auto& m : m_Markers)
        if (m.m_bSelected)
            return m.m_nId;
    return -1;
}

int CTimeLineModel::GetMarkerId(int index) const {
    return index >= 0 && index < int(m_Markers.size()) ? m_Markers[size_t(index)].m_nId : -1;
}

double CTimeLineModel::GetMarkerPosition(int id) const {
    for (const auto& m : m_Markers)
        if (m.m_nId == id)
            return m.m_bVisible ? m.m_dPosition : -1;
    return -1;
}

double CTimeLineModel::GetMarkerSourcePosition(int id) const {
    for (const auto& m : m_Markers)
        if (m.m_nId == id)
            return m.m_dSourcePosition;
    return -1;
}

// The source position is the fixed point here and the displayed one is derived, so a marker hidden
// by a zone returns to its place when the zone goes. A mark's start counts as inside and its end
// as outside.
void CTimeLineModel::UpdateMarkerPositions() {
    for (auto& marker : m_Markers) {
        marker.m_bVisible = true;
        double sum = 0;
        for (const auto& mark : m_Marks) {
            if (mark.m_dStart <= marker.m_dSourcePosition) {
                sum += mark.m_dLength;
                if (marker.m_dSourcePosition < mark.End())
                    marker.m_bVisible = false;
            }
        }
        marker.m_dPosition = marker.m_dSourcePosition - sum;
    }
}

void CTimeLineModel::UpdateMarkerSourcePositions() {
    for (auto& marker : m_Markers)
        marker.m_dSourcePosition = DisplayToSource(marker.m_dPosition);
}

// ---- selection ----

CTimeLineModel::SelectionPaint CTimeLineModel::SetSelection(double start, double end) {
    if (!Finite(start) || !Finite(end))
        return SelectionPaint::None;
    // The old ends are kept for the same-pixel test below, after the members have been
    // overwritten.
    const double oldStart = m_dSelStart, oldEnd = m_dSelEnd;
    m_dSelStart = start;
    m_dSelEnd = end;
    if (m_bKeepInView) {
        const double d = GetDisplayedDuration();
        const int xs = TimeToOffset(start);
        // Only the start is tested, so the end may lie outside the view. A zero duration also
        // comes here and scrolls to 0.
        if (d == 0 || xs < 0 || xs > m_nVisibleWidth) {
            // Puts the start at the view's left edge: 5000 pixels for 10 seconds and a start of 3
            // give 1500. Near the end SetScrollOffset stops at the maximum, so the start then sits
            // further right.
            const double target = d == 0 ? 0.0 : double(GetZoomedWidth()) * start / d;
            SetScrollOffset(std::int64_t(std::clamp(target, 0.0, double(kMaxZoomedWidth))));
            return SelectionPaint::Scrolled;
        }
        // Skipping the repaint is only possible for a collapsed selection whose old ends were both
        // on this pixel; otherwise an old span would remain drawn.
        if (start == end && TimeToOffset(oldStart) == xs && TimeToOffset(oldEnd) == xs)
            return SelectionPaint::None;
    }
    return SelectionPaint::Repaint;
}

double CTimeLineModel::GetSelectionMin() const {
    return std::min(m_dSelStart, m_dSelEnd);
}

double CTimeLineModel::GetSelectionMax() const {
    return std::max(m_dSelStart, m_dSelEnd);
}

int CTimeLineModel::SetSelectionMode(int on) {
    const int old = m_bSelectionMode;
    m_bSelectionMode = on;
    return old;
}

// ---- time mapping ----

double CTimeLineModel::SourceToDisplay(double time) const {
    if (!Finite(time))
        return -1;
    double x = time, sum = 0;
    for (const auto& m : m_Marks) {
        // A time at a mark's start, or within 1e-7 after it, counts as not yet inside. A time
        // further inside moves to the mark's end before the length is taken off: with 2..4
        // deleted, 3 becomes 4 - 2 = 2.
        if (x - m.m_dStart > 1e-7) {
            if (x < m.End())
                x = m.End();
            sum += m.m_dLength;
        }
    }
    return x - sum;
}

double CTimeLineModel::DisplayToSource(double time) const {
    if (!Finite(time))
        return -1;
    return time + LengthOfMarksAtOrBelow(time, true);
}

double CTimeLineModel::GetDisplayedDuration() const {
    double deleted = 0;
    for (const auto& m : m_Marks)
        deleted += m.m_dLength;
    return GetClipsDuration() - deleted;
}

// ---- view ----

void CTimeLineModel::SetFrameRate(double fps) {
    if (Finite(fps) && fps > 0)
        m_dFrameRate = fps;
}

void CTimeLineModel::SetVisibleWidth(int width) {
    m_nVisibleWidth = std::max(0, width);
    // The width has to be stored first because GetZoomLimit reads it; lowering the zoom keeps the
    // product in GetZoomedWidth within 64 bits. The scroll range is left as it was until
    // ResetHorzRange runs.
    m_nZoom = std::min(m_nZoom, GetZoomLimit());
}

void CTimeLineModel::SetTickStep(int step) {
    m_nTickStep = std::max(1, step);
}

std::int64_t CTimeLineModel::GetZoomLimit() const {
    if (m_nVisibleWidth <= 0)
        return INT64_MAX / 2;
    return std::max<std::int64_t>(100, kMaxZoomedWidth * 100 / m_nVisibleWidth);
}

std::int64_t CTimeLineModel::GetMaxZoom(double fps) const {
    // Written as a negated comparison so that NaN takes the stored rate as well.
    if (!(fps >= 0) || !Finite(fps))
        fps = m_dFrameRate;
    const double d = GetDisplayedDuration();
    if (m_nVisibleWidth <= 0 || !(d > 0))
        return 100;
    // int(D x fps) x step x 100 / w + 1, in double: long sources overflow any int type here.
    const double frames = std::floor(d * fps);
    const double zoom =
        std::floor(frames * double(m_nTickStep) * 100.0 / double(m_nVisibleWidth)) + 1.0;
    const double limit = double(GetZoomLimit());
    // The cap is applied in double, before the cast, because a huge value would not fit the
    // integer.
    return std::max<std::int64_t>(100, std::int64_t(std::min(zoom, limit)));
}

std::int64_t CTimeLineModel::GetZoomedWidth() const {
    const std::int64_t width = std::int64_t(m_nVisibleWidth) * m_nZoom / 100;
    return std::min(width, kMaxZoomedWidth);
}

int CTimeLineModel::TimeToOffset(double time) const {
    const double d = GetDisplayedDuration();
    if (d == 0 || !Finite(d) || !Finite(time))
        return kNoOffset;
    // The pixel is cut to int before the scroll offset comes off, so a time keeps the same pixel
    // of the whole ruler wherever the view is scrolled.
    const int pixel = ToPixel(double(GetZoomedWidth()) * time / d);
    return ToPixel(double(pixel) - double(m_Scroll.m_nOffset));
}

double CTimeLineModel::OffsetToTime(int x) const {
    const std::int64_t cw = GetZoomedWidth();
    if (cw <= 0)
        return 0;
    return double(std::int64_t(m_Scroll.m_nOffset) + x) * GetDisplayedDuration() / double(cw);
}

double CTimeLineModel::GetSecondsPerPixel() const {
    const std::int64_t cw = GetZoomedWidth();
    const double d = GetDisplayedDuration();
    return cw > 0 ? (d > 0 ? d : 0.0) / double(cw) : 0.0;
}

bool CTimeLineModel::SetZoom(std::int64_t percent) {
    // With keep-in-view off the fit is never computed, and a negative request ends up as 100 in
    // the clamp below.
    const bool fit = percent < 0 && HasSelection();
    std::int64_t request = percent;
    const double d = GetDisplayedDuration();
    const int w = m_nVisibleWidth;
    int anchorOffset = 0;
    double anchorTime = 0;
    if (m_bKeepInView) {
        // Offsets are taken at the old zoom; the anchor is what should stay under the same pixel
        // afterwards.
        const int xs = TimeToOffset(m_dSelStart), xe = TimeToOffset(m_dSelEnd);
        if (fit) {
            // The zoom at which the selection fills the view: 10 seconds with 1 selected give 1000
            // percent. A span so small that the division overflows falls back to 100, and the
            // 9.0e18 bound keeps the cast within 64 bits.
            const double wanted = d * 100.0 / std::fabs(m_dSelEnd - m_dSelStart);
            request = Finite(wanted) ? std::int64_t(std::clamp(wanted, 0.0, 9.0e18)) : 100;
            const std::int64_t maxZoom = GetMaxZoom(-1);
            if (maxZoom <= request)
                request = maxZoom;
        }
        const bool startIn = xs >= 0 && xs <= w, endIn = xe >= 0 && xe <= w;
        if (startIn && endIn) {
            anchorOffset = std::min(xs, xe);
            anchorTime = std::min(m_dSelStart, m_dSelEnd);
        } else if (startIn) {
            anchorOffset = xs, anchorTime = m_dSelStart;
        } else if (endIn) {
            anchorOffset = xe, anchorTime = m_dSelEnd;
        } else {
            anchorOffset = w / 2;
            anchorTime = OffsetToTime(w / 2);
        }
    }
    request = std::clamp<std::int64_t>(request, 100, GetZoomLimit());
    // An unchanged zoom returns before any scrolling, so the view stays put even for a fit.
    if (request == m_nZoom)
        return false;
    m_nZoom = request;
    // Sets the new maximum, against which SetScrollOffset below clamps.
    ResetHorzRange(false);
    if (m_bKeepInView) {
        const double cw = double(GetZoomedWidth());
        if (fit) {
            const int xs = TimeToOffset(m_dSelStart), xe = TimeToOffset(m_dSelEnd);
            // A capped fit leaves room on both sides. At 301 percent of 500 pixels, seconds 4 and
            // 5 of 10 lie at 602 and 752, so the margin is (500 - 150) / 2 = 175.
            anchorOffset = int((std::int64_t(w) - std::llabs(std::int64_t(xe) - xs)) / 2);
        }
        // Solves for the offset that returns the anchor time to its pixel: going to 2000 pixels
        // for 10 seconds with second 2 at pixel 100 gives 400 - 100 = 300.
        const double target = d != 0 ? cw * anchorTime / d - anchorOffset : 0.0;
        SetScrollOffset(std::int64_t(std::clamp(target, -1.0, double(kMaxZoomedWidth))));
    }
    return true;
}

void CTimeLineModel::ResetHorzRange(bool keepRelative) {
    const int oldMax = m_Scroll.m_nMax;
    const std::int64_t cw = GetZoomedWidth();
    if (!keepRelative)
        m_Scroll.m_nOffset = 0;
    if (cw > m_nVisibleWidth) {
        const int max = int(cw - m_nVisibleWidth);
        // Multiplied in 64 bits, since offset times maximum can exceed int. An offset of 500 of
        // 1000 becomes 250 when the maximum drops to 500.
        if (keepRelative && oldMax != 0)
            m_Scroll.m_nOffset = int(std::int64_t(m_Scroll.m_nOffset) * max / oldMax);
        m_Scroll.m_nMax = max;
        m_Scroll.m_nOffset = std::clamp(m_Scroll.m_nOffset, 0, max);
        if (max >= 32768) {
            // The unit is chosen so the bar range stays within 32767, and the range is rounded up
            // so its last position still reaches the maximum: 40000 gives unit 2 and range 20000.
            m_Scroll.m_nUnit = max / 32767 + 1;
            m_Scroll.m_nBarRange = (max + m_Scroll.m_nUnit - 1) / m_Scroll.m_nUnit;
        } else {
            m_Scroll.m_nUnit = 1;
            m_Scroll.m_nBarRange = max;
        }
        m_Scroll.m_bEnabled = true;
    } else {
        // The whole ruler fits the view, so offset and maximum return to 0 and scrolling is
        // disabled.
        m_Scroll = TimeLineScroll{};
    }
}

int CTimeLineModel::SetScrollOffset(std::int64_t offset) {
    m_Scroll.m_nOffset = int(std::clamp<std::int64_t>(offset, 0, m_Scroll.m_nMax));
    return m_Scroll.m_nOffset;
}
