/*
 * Keeps a cut list, its cursor and its zoom in step with edit lists and a player. Load fills the
 * ruler model from the lists and trims, the move, cut and marker methods change it, and Store and
 * TakeTrims read it back. The model works in seconds while lists, trims and seeks are in
 * milliseconds, so values are scaled at that border. Methods that change the clips or cut areas
 * refresh m_dOutputMs afterwards, because the cursor moves clamp to it. Cursor and edge moves end
 * in NotifyMove, which leads to the seek callback.
 */
#include "ui/converter/EditorCuts.h"

#include <algorithm>
#include <cmath>

#include "base/valueformat/ValueFormat.h"

namespace qc::ui {

namespace {

// Zero passes, so a caller that needs a real length must also test for it, as Load does for cut
// areas.
bool Usable(double v) {
    return std::isfinite(v) && v >= 0;
}

} // namespace

std::string EditorTimeText(double ms) {
    // Tested before the cast below, since converting NaN or an infinity to an integer is
    // undefined.
    if (!std::isfinite(ms) || ms < 0)
        ms = 0;
    // Whole milliseconds, truncated; a product such as 0.52 * 1000 that lands a hair below its
    // millisecond still shows it.
    return FormatMilliseconds(std::int64_t(ms + 1e-6));
}

int CEditorCuts::AddClip(double ms, int kind) {
    // A length that can't be used still adds a clip, of zero length, so the caller gets an id for
    // it.
    if (!Usable(ms))
        ms = 0;
    const int id = M().AddClip(kind, ms / 1000.0);
    m_dOutputMs = M().GetDisplayedDuration() * 1000.0;
    return id;
}

void CEditorCuts::Load(const TEditLists& lists, EditorTrim head, EditorTrim tail, double objectMs,
                       double startSeconds) {
    for (double t : lists.sourceMarkers)
        if (Usable(m_dLeadIn + t))
            M().AddMarker((m_dLeadIn + t) / 1000.0, 0);
    for (const auto& z : lists.cutAreas) {
        // List times start at the source's 0, ruler times at the lead-in: with a lead-in of 400,
        // an area at 3600 starts at 4000 on the ruler.
        const double start = m_dLeadIn + z.Start;
        if (!Usable(start) || !Usable(z.Length) || z.Length <= 0)
            continue;
        // AddDelZone takes displayed times, and each area added shifts what follows it. With
        // 1000-3000 cut, an area 2000-4000 maps to 1-2 s; one wholly inside earlier cuts maps to
        // nothing and is skipped.
        const double from = M().SourceToDisplay(start / 1000.0);
        const double to = M().SourceToDisplay((start + z.Length) / 1000.0);
        if (to > from)
            M().AddDelZone(from, to);
    }
    if (head.set && tail.set) {
        m_OpenHead = head;
        m_OpenTail = tail;
        const double h = std::max(0.0, head.ms);
        // Unknown: the source less the cut areas loaded above.
        if (objectMs < 0)
            objectMs = M().GetDisplayedDuration() * 1000.0;
        if (h > 0)
            M().AddDelZone(0, h / 1000.0);
        // The head area is already out of the displayed time, so both ends move back by h. Head
        // 2000, tail 8000 and object 10000 give 6-8 s displayed, which is 8-10 s of the source.
        if (std::isfinite(objectMs) && objectMs > tail.ms)
            M().AddDelZone((tail.ms - h) / 1000.0, (objectMs - h) / 1000.0);
    }
    m_dOutputMs = M().GetDisplayedDuration() * 1000.0;
    m_nZoomLevel = 0;
    M().SetZoom(100);
    // A start that is not finite becomes 0 before the clamp, which would let NaN through.
    const double start =
        std::clamp(std::isfinite(startSeconds) ? startSeconds : 0.0, 0.0, m_dOutputMs / 1000.0);
    M().SetSelection(start, start);
    m_dPositionPane = start;
}

std::vector<TDeleteZone> CEditorCuts::CollapsedZones() const {
    std::vector<TDeleteZone> out;
    // Goes by the ruler's marks, so overlapping areas come out as one zone, while Store takes
    // cutAreas from the single areas.
    for (const auto& mark : M().GetZoneMarks()) {
        double s = 0, l = 0;
        if (M().GetDelZone(mark.m_nZoneId, &s, &l))
            out.push_back({s * 1000.0 - m_dLeadIn, l * 1000.0, 0});
    }
    return out;
}

void CEditorCuts::Store(TEditLists& lists) const {
    lists.appliedZones = CollapsedZones();
    lists.cutAreas.clear();
    for (const auto& z : M().GetDelZones())
        lists.cutAreas.push_back({z.m_dStart * 1000.0 - m_dLeadIn, z.m_dLength * 1000.0, 0});
    lists.sourceMarkers.clear();
    lists.outputMarkers.clear();
    for (const auto& m : M().GetMarkers()) {
        // The two marker lists can differ in length: a marker that is not visible keeps its source
        // time but gets no output time.
        if (m.m_dSourcePosition >= 0)
            lists.sourceMarkers.push_back(m.m_dSourcePosition * 1000.0 - m_dLeadIn);
        if (m.m_bVisible && m.m_dPosition >= 0)
            lists.outputMarkers.push_back(m.m_dPosition * 1000.0);
    }
}

void CEditorCuts::TakeTrims(double fullMs, EditorTrim* head, EditorTrim* tail) {
    EditorTrim h, t;
    int headId = -1, tailId = -1;
    const double f = fullMs / 1000.0;
    for (const auto& mark : M().GetZoneMarks()) {
        double s = 0, l = 0;
        if (!M().GetDelZone(mark.m_nZoneId, &s, &l))
            continue;
        // Until the conversions below, h.ms and t.ms hold source seconds. One area may match as
        // both head and tail; it is then removed once.
        if (headId < 0 && s < 1e-6) {
            headId = mark.m_nZoneId;
            h = {true, l};
        }
        if (tailId < 0 && s < f && f < s + l + 1e-6) {
            tailId = mark.m_nZoneId;
            t = {true, s};
        }
    }
    // The tail goes first, while the head area still shortens the display, and the head's length
    // is added back below. For 2000 and 8000 in 10000: 8 s shows at 6 s, plus 2000 gives 8000. A
    // further cut of 1 s between them would give 7000.
    if (tailId >= 0) {
        M().RemoveDelZone(tailId);
        t.ms = M().SourceToDisplay(t.ms) * 1000.0;
    }
    if (headId >= 0) {
        if (headId != tailId)
            M().RemoveDelZone(headId);
        h.ms = M().SourceToDisplay(h.ms) * 1000.0;
        if (t.set)
            t.ms += h.ms;
    }
    if (h.set && m_OpenHead.set && std::fabs(h.ms - m_OpenHead.ms) <= 1e-6)
        h = m_OpenHead;
    if (t.set && m_OpenTail.set && std::fabs(t.ms - m_OpenTail.ms) <= 1e-6)
        t = m_OpenTail;
    // Displayed times have shifted with the areas gone, so the old selection would lie over other
    // material.
    M().SetSelection(0, 0);
    m_dOutputMs = M().GetDisplayedDuration() * 1000.0;
    if (head)
        *head = h;
    if (tail)
        *tail = t;
}

void CEditorCuts::OnPositionChanged(double t) {
    m_dDeferredSeek = -1;
    m_dPositionPane = M().HasSelection() ? t : M().GetSelectionMin();
    if (seek)
        seek(t * 1000.0);
}

void CEditorCuts::OnSelectionEdgeChanged(double t, double nowMs) {
    // Each move replaces both the target and the due time, so a steady drag keeps putting the seek
    // off.
    m_dDeferredSeek = t;
    m_dDeferredDue = nowMs + kDeferredSeekMs;
    m_dPositionPane = t;
}

void CEditorCuts::Tick(double nowMs) {
    if (m_dDeferredSeek < 0 || nowMs < m_dDeferredDue)
        return;
    const double t = m_dDeferredSeek;
    // Cleared before the callback runs, so a seek deferred from inside it is kept.
    m_dDeferredSeek = -1;
    if (seek)
        seek(t * 1000.0);
}

void CEditorCuts::NotifyMove(double start, double end, double notify) {
    // The model is set first because OnPositionChanged reads the selection back for the position
    // pane.
    M().SetSelection(start, end);
    Changed();
    OnPositionChanged(notify);
}

bool CEditorCuts::MoveCursor(unsigned command) {
    if (m_bPlaying || m_bSliderDragging)
        return false;
    const double s = M().GetSelectionMin(), e = M().GetSelectionMax();
    const double d = m_dOutputMs / 1000.0, f = FrameLength();
    const bool sel = s != e;
    switch (command) {
    case kEdFrameForward:
    case kEdSecondForward: {
        const double step = command == kEdFrameForward ? f : 1.0;
        if (sel) {
            // The end is clamped first and the start follows by the distance really moved, which
            // keeps the length: 8-9.5 plus 1 s in a 10 s output gives 8.5-10.
            const double e2 = std::min(e + step, d), s2 = std::min(e2 - e + s, d);
            NotifyMove(s2, e2, e2);
        } else {
            const double c = std::min(s + step, d);
            NotifyMove(c, c, c);
        }
        return true;
    }
    case kEdFrameBack:
    case kEdSecondBack: {
        const double step = command == kEdFrameBack ? f : 1.0;
        if (sel) {
            // Mirror of the forward case: 0.5-3.5 less 1 s moves by 0.5 and gives 0-3.
            const double s2 = std::max(s - step, 0.0), e2 = std::max(e - (s - s2), 0.0);
            NotifyMove(s2, e2, s2);
        } else {
            const double c = std::max(s - step, 0.0);
            NotifyMove(c, c, c);
        }
        return true;
    }
    case kEdToBeginning:
        NotifyMove(0, e - s, 0);
        return true;
    case kEdToEnd:
        NotifyMove(d - (e - s), d, d);
        return true;
    default:
        return false;
    }
}

bool CEditorCuts::MoveSelectionEdge(unsigned command) {
    if (m_bPlaying || m_bSliderDragging)
        return false;
    const double s = M().GetSelectionMin(), e = M().GetSelectionMax();
    const double d = m_dOutputMs / 1000.0, f = FrameLength();
    switch (command) {
    case kEdEndFrameLater:
    case kEdEndSecondLater: {
        const double e2 = std::min(e + (command == kEdEndFrameLater ? f : 1.0), d);
        NotifyMove(s, e2, e2);
        return true;
    }
    case kEdStartFrameEarlier:
    case kEdStartSecondEarlier: {
        const double s2 = std::max(s - (command == kEdStartFrameEarlier ? f : 1.0), 0.0);
        NotifyMove(s2, e, s2);
        return true;
    }
    case kEdStartToBeginning:
        // Here and in kEdEndToEnd the player seeks to the edge that stayed put; the step commands
        // above seek to the one that moved.
        NotifyMove(0, e, e);
        return true;
    case kEdEndToEnd:
        NotifyMove(s, d, s);
        return true;
    default:
        return false;
    }
}

void CEditorCuts::Zoom(unsigned command) {
    const std::int64_t max = MaxZoom();
    auto apply = [&] { M().SetZoom(std::int64_t(double(max) * kZoomTable[m_nZoomLevel])); };
    if (command == kEdZoomIn) {
        if (M().HasSelection()) {
            m_nZoomLevel = 4;
            // -1 makes the ruler fit the selection. That zoom stays; just the level is derived
            // from it, as the first quarter of max above it. With max 1000 and 300 reached, 250 is
            // too low and 500 gives level 2; at max itself the level stays 4.
            M().SetZoom(-1);
            const std::int64_t reached = M().GetZoom();
            for (int k = 0; k <= 4; ++k)
                if (max * k / 4 > reached) {
                    m_nZoomLevel = k;
                    break;
                }
        } else {
            m_nZoomLevel = std::clamp(m_nZoomLevel + 1, 0, 4);
            apply();
        }
    } else if (command == kEdZoomOut) {
        m_nZoomLevel = std::clamp(m_nZoomLevel - 1, 0, 4);
        apply();
    } else if (command == kEdZoomReset) {
        m_nZoomLevel = 0;
        apply();
    }
}

bool CEditorCuts::StartSelection() {
    if (M().HasSelection()) {
        m_dPendingStart = -1;
        return false;
    }
    m_dPendingStart = M().GetSelectionMin();
    return true;
}

bool CEditorCuts::EndSelection() {
    if (m_dPendingStart < 0)
        return false;
    const double a = M().GetSelectionStart(), b = M().GetSelectionEnd();
    const double p = m_dPendingStart;
    // Joins the pending start to whichever end of the present selection differs from it. Start 5
    // and cursor 2 give 2-5; start 5 and a selection drawn 5-7 give 5-7.
    const double lo = a != p ? std::min(a, p) : std::min(p, b);
    const double hi = a != p ? std::max(a, p) : std::max(p, b);
    M().SetSelection(lo, hi);
    m_dPendingStart = -1;
    return false;
}

int CEditorCuts::CutSelection() {
    if (m_bPlaying || !M().HasSelection())
        return -1;
    const double s = M().GetSelectionMin(), e = M().GetSelectionMax();
    const int id = M().AddDelZone(s, e);
    if (id >= 0) {
        // The cut span no longer exists in displayed time, so the selection shrinks to the point
        // where it was.
        M().SetSelection(s, s);
        m_dOutputMs = M().GetDisplayedDuration() * 1000.0;
    }
    return id;
}

bool CEditorCuts::RestoreSelectedZone() {
    if (m_bPlaying)
        return false;
    const int id = M().GetSelectedDelZone();
    if (id < 0)
        return false;
    double a = 0, b = 0;
    const bool done = M().RemoveDelZone(id, &a, &b);
    if (done) {
        // The restored span becomes the selection, so CutSelection can cut it again at once.
        M().SetSelection(a, b);
        m_dOutputMs = M().GetDisplayedDuration() * 1000.0;
    }
    return done;
}

int CEditorCuts::AddMarkers() {
    int added = 0;
    const double s = M().GetSelectionMin(), e = M().GetSelectionMax();
    // A negative id means the ruler took no marker, and such a call is not counted.
    added += M().AddMarker(s, 0) >= 0;
    if (s != e)
        added += M().AddMarker(e, 0) >= 0;
    return added;
}

bool CEditorCuts::DeleteSelectedMarker() {
    const int id = M().GetSelectedMarker();
    return id >= 0 && M().RemoveMarker(id);
}

std::vector<std::pair<std::string, int>> CEditorCuts::ZoneLines() const {
    std::vector<std::pair<std::string, int>> lines;
    for (int i = 0; i < M().GetZoneMarkCount(); ++i) {
        const int id = M().GetZoneMarkZoneId(i);
        double s = 0, l = 0;
        if (!M().GetDelZone(id, &s, &l))
            continue;
        // These are source times on the ruler with the lead-in left in, unlike CollapsedZones,
        // which subtracts it.
        lines.emplace_back(EditorTimeText(s * 1000.0) + " - " + EditorTimeText((s + l) * 1000.0),
                           id);
    }
    return lines;
}

std::vector<std::pair<std::string, int>> CEditorCuts::MarkerLines() const {
    std::vector<std::pair<std::string, int>> lines;
    for (int i = 0; i < M().GetMarkerCount(); ++i) {
        const int id = M().GetMarkerId(i);
        // Displayed time, so cuts before a marker shift its line, unlike the source times in
        // ZoneLines.
        const double t = M().GetMarkerPosition(id);
        if (t < 0)
            continue;
        lines.emplace_back("Marker at - " + EditorTimeText(t * 1000.0), id);
    }
    return lines;
}

} // namespace qc::ui
