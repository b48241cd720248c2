#pragma once
// The cut list of one media source: clips laid end to end in source time, delete zones cut out of
// it, markers and a selection, with the mapping between source time and displayed time (source
// time minus every deleted length before it) and the zoom and scroll maths of a ruler that shows
// the displayed time.
//
// Owns: the clip records, the delete zones in order of creation, the zone marks (the zones in
// effect, rebuilt from the zones after every change, overlaps reduced, cut at the clips' end), the
// markers, the selection and the view state (zoom, visible width, horizontal scroll). The time-line
// window draws from it; code of the project model uses it without a window, as a calculator that
// takes deleted ranges in displayed time and gives them back in source time.
//
// Times are seconds. Ids of clips, zones and markers count from 0 and are never reused. Nothing
// here is undone: owners record their own undo steps. Not-a-number or infinite times are refused
// (-1 or no change), never compared.

#include <climits>
#include <cstdint>
#include <vector>

struct TimeLineClipInfo {
    int m_nKind = 1; // 0: the owner draws one strip for the whole line; 1: one box per clip
    int m_nId = -1;
    double m_dDuration = 0;    // seconds of source
    double m_dDeletedTime = 0; // how much of the clip lies inside zone marks
};

struct TimeLineDelZone {
    int m_nId = -1;
    double m_dDisplayedPos = 0; // where the collapsed zone sits (zone marks only)
    bool m_bSelected = false;
    double m_dStart = 0; // source time
    double m_dLength = 0;
    double End() const { return m_dStart + m_dLength; }
};

// A zone in effect: a copy of its zone (perhaps shortened at the clips' end) and the zone's id.
struct TimeLineZoneMark : TimeLineDelZone {
    int m_nZoneId = -1;
};

struct TimeLineMarker {
    int m_nId = -1;
    double m_dPosition = 0; // displayed time
    bool m_bSelected = false;
    bool m_bVisible = true; // false while the marker lies inside a deleted zone
    int m_nFlag = 0;        // given at creation, kept for the owner
    double m_dSourcePosition = 0;
};

// Horizontal scrolling of the ruler. Scroll bar positions stay within 16 bits: a maximum of 32768
// pixels or more is counted in units of several pixels.
struct TimeLineScroll {
    int m_nUnit = 1;
    int m_nMax = 0;    // pixels
    int m_nOffset = 0; // pixels
    int m_nBarRange = 0;
    bool m_bEnabled = false;
};

class CTimeLineModel {
public:
    // The offset of any time while the displayed duration is 0: outside every view.
    static constexpr int kNoOffset = INT_MIN;
    // Largest zoomed width in pixels: offsets, the scroll maximum and pixel sums stay in int.
    static constexpr std::int64_t kMaxZoomedWidth = std::int64_t(1) << 30;
    static constexpr double kDefaultFrameRate = 100.0;

    // ---- clips ----
    // Appends a clip of a duration; -1 (nothing added) for a negative, infinite or NaN duration.
    int AddClip(int kind, double duration);
    const TimeLineClipInfo* FindClip(int id) const;
    const std::vector<TimeLineClipInfo>& GetClips() const { return m_Clips; }
    double GetClipsDuration() const; // the sum of the clips' durations

    // ---- delete zones ----
    // Adds the zone between two displayed times (either order): -1 and no change when they are
    // equal or not finite. Every other zone loses its selection; the new one is selected.
    int AddDelZone(double from, double to);
    // Removes a zone; false when no zone has the id. A selected zone hands its selection to the
    // zone before it (after it, for the first). The selection becomes the span the zone covered,
    // in displayed time; restoredStart and restoredEnd (when given) receive it.
    bool RemoveDelZone(int id, double* restoredStart = nullptr, double* restoredEnd = nullptr);
    void RemoveAllDelZones();
    void SelectDelZone(int id);
    int GetSelectedDelZone() const;
    // Source start and length of a zone; both -1 and false when no zone has the id.
    bool GetDelZone(int id, double* start, double* length) const;
    int GetDelZoneCount() const { return int(m_Zones.size()); }
    int GetDelZoneId(int index) const;
    int GetZoneMarkCount() const { return int(m_Marks.size()); }
    int GetZoneMarkZoneId(int index) const;
    const std::vector<TimeLineDelZone>& GetDelZones() const { return m_Zones; }
    const std::vector<TimeLineZoneMark>& GetZoneMarks() const { return m_Marks; }
    bool IsZoneSelected(int zoneId) const;

    // ---- markers ----
    // A marker at a displayed time within 0 to the displayed duration, selected alone; -1 outside.
    int AddMarker(double position, int flag);
    bool RemoveMarker(int id);
    void RemoveAllMarkers() { m_Markers.clear(); }
    void SelectMarker(int id);
    int GetSelectedMarker() const;
    int GetMarkerCount() const { return int(m_Markers.size()); }
    int GetMarkerId(int index) const;
    double GetMarkerPosition(int id) const; // -1 for an unknown or invisible marker
    double GetMarkerSourcePosition(int id) const;
    std::vector<TimeLineMarker>& GetMarkers() { return m_Markers; }
    const std::vector<TimeLineMarker>& GetMarkers() const { return m_Markers; }
    // After a change of zones: visibility and displayed positions from the source positions.
    void UpdateMarkerPositions();
    // After a marker drag: source positions from the displayed positions.
    void UpdateMarkerSourcePositions();

    // ---- selection ----
    enum class SelectionPaint { None, Repaint, Scrolled };
    // Stores the selection. With keep-in-view, a start outside the view scrolls it in (Scrolled);
    // a position that stays on the same pixel needs no repaint (None). NaN or infinite: ignored.
    SelectionPaint SetSelection(double start, double end);
    bool HasSelection() const { return m_dSelStart != m_dSelEnd; }
    double GetSelectionStart() const { return m_dSelStart; }
    double GetSelectionEnd() const { return m_dSelEnd; }
    double GetSelectionMin() const;
    double GetSelectionMax() const;
    int SetSelectionMode(int on); // returns the previous value
    int GetSelectionMode() const { return m_bSelectionMode; }
    int m_bKeepInView = 1;

    // ---- time mapping ----
    double SourceToDisplay(double time) const; // -1 for NaN or infinite
    double DisplayToSource(double time) const; // -1 for NaN or infinite
    double GetDisplayedDuration() const;       // clips minus zone marks

    // ---- view: zoom and scrolling for a visible width ----
    void SetFrameRate(double fps); // ignored unless positive and finite
    double GetFrameRate() const { return m_dFrameRate; }
    // The width of the view in pixels (0 without a window) and the tick step (5 pixels at the
    // screen's DPI).
    void SetVisibleWidth(int width);
    int GetVisibleWidth() const { return m_nVisibleWidth; }
    void SetTickStep(int step);
    int GetTickStep() const { return m_nTickStep; }
    std::int64_t GetZoom() const { return m_nZoom; }
    // The zoom at which one frame spans a tick step, at least 100; a negative rate takes the
    // stored one. Never beyond the zoom whose width fits the scroll range.
    std::int64_t GetMaxZoom(double fps) const;
    std::int64_t GetZoomLimit() const; // the largest zoom the visible width allows
    // Sets the zoom (percent; negative: fit the selection) and moves the view as the ruler does.
    // False when the zoom stays.
    bool SetZoom(std::int64_t percent);
    std::int64_t GetZoomedWidth() const;
    // Pixel offset of a displayed time from the view's left edge; kNoOffset while the displayed
    // duration is 0 (or for NaN).
    int TimeToOffset(double time) const;
    // Displayed time at a pixel counted from the view's left edge.
    double OffsetToTime(int x) const;
    double GetSecondsPerPixel() const; // displayed duration (0 when not positive) / zoomed width

    const TimeLineScroll& GetHorzScroll() const { return m_Scroll; }
    // Recomputes the scroll maximum from the zoomed width: a reset puts the offset at 0, keeping
    // scales it with the maximum.
    void ResetHorzRange(bool keepRelative);
    // Moves the view, clamped to 0 to the maximum; returns the new offset.
    int SetScrollOffset(std::int64_t offset);

private:
    void RebuildZoneMarks();
    double LengthOfMarksAtOrBelow(double displayed, bool inclusive) const;

    std::vector<TimeLineClipInfo> m_Clips;
    std::vector<TimeLineDelZone> m_Zones;
    std::vector<TimeLineZoneMark> m_Marks;
    std::vector<TimeLineMarker> m_Markers;
    int m_nNextClipId = 0;
    int m_nNextZoneId = 0;
    int m_nNextMarkerId = 0;

    double m_dSelStart = 0;
    double m_dSelEnd = 0;
    int m_bSelectionMode = 1;

    double m_dFrameRate = kDefaultFrameRate;
    int m_nVisibleWidth = 0;
    int m_nTickStep = 5;
    std::int64_t m_nZoom = 100;
    TimeLineScroll m_Scroll;
};
