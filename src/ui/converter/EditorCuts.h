#pragma once
// The state of the "Cutting and splitting" panel without its window: the cut list of the ruler,
// the output duration, the cursor and selection moves, the zoom levels, the cut areas and markers
// it edits, and how they are read from and written into a destination descriptor's four edit
// lists (with a media object's head and tail trims as cut areas at the two ends).
//
// Ruler times are output (displayed) times in seconds; the lists hold source times in ms. The
// player is reached through the seek callback (ms), never directly.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/cutlist/TimeLineModel.h"
#include "model/filedesc/DstFileDesc.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

// Commands of the panel (buttons and the "Editor" shortcut set).
enum EditorCommand : unsigned {
    kEdFrameForward = ID_CURSOR_NEXT_FRAME,
    kEdSecondForward = ID_CURSOR_NEXT_SECOND,
    kEdFrameBack = ID_CURSOR_PREVIOUS_FRAME,
    kEdSecondBack = ID_CURSOR_PREVIOUS_SECOND,
    kEdEndFrameLater = ID_WORK_AREA_END_NEXT_FRAME,
    kEdEndSecondLater = ID_WORK_AREA_END_NEXT_SECOND,
    kEdStartFrameEarlier = ID_WORK_AREA_START_PREVIOUS_FRAME,
    kEdStartSecondEarlier = ID_WORK_AREA_START_PREVIOUS_SECOND,
    kEdStartToBeginning = ID_WORK_AREA_START_TO_BEGIN,
    kEdEndToEnd = ID_WORK_AREA_END_TO_END,
    kEdToBeginning = ID_CURSOR_TO_BEGIN,
    kEdToEnd = ID_CURSOR_TO_END,
    kEdZoomIn = ID_TIMELINE_ZOOM_IN,
    kEdZoomOut = ID_TIMELINE_ZOOM_OUT,
    kEdZoomReset = 1047,
    kEdCutRegionKey = ID_TIMELINE_DELETE,
    kEdRestoreRegionKey = 32860,
    kEdRemoveAllZonesKey = 32861,
    kEdPlayPause = 32862,
    kEdScreenshotKey = 32820,
};

struct EditorTrim {
    bool set = false;
    double ms = 0;
};

class CEditorCuts {
public:
    static constexpr double kZoomTable[5] = {0, 0.0625, 0.25, 0.75, 1.0};
    static constexpr double kDeferredSeekMs = 250;

    // The cut list edited: an own one, or the ruler window's (which hears of every change
    // through changed).
    void UseModel(CTimeLineModel* model) { m_pModel = model ? model : &m_Model; }
    CTimeLineModel& Model() { return *m_pModel; }
    const CTimeLineModel& Model() const { return *m_pModel; }
    std::function<void()> changed;

    // ---- loading ----
    // One clip per shown source: lead-in + lead-out + stream duration, in ms.
    int AddClip(double ms, int kind = 1);
    // The lead-in the ruler shows before the sources (ms): the lists' zones and source markers are
    // in the sources' time (the lead-in before 0), the ruler's is theirs plus this. Set before
    // Load.
    void SetLeadIn(double ms) { m_dLeadIn = std::isfinite(ms) && ms > 0 ? ms : 0; }
    // Markers first (display time is source time then), then the cut areas, then the trims when
    // both flags are set (a head area 0..H and a tail area (T-H)..(D-H), D the object's duration
    // less its delete zones). Entries that are not finite or negative are dropped; overlapping
    // areas are left to the ruler, which collapses them as one. The cursor goes to start seconds.
    // A negative objectMs is the source less the loaded cut areas.
    void Load(const TEditLists& lists, EditorTrim head, EditorTrim tail, double objectMs,
              double startSeconds = 0);

    // ---- writing ----
    // The applied zones (the collapsed areas), the cut areas (every area) and the markers, in the
    // sources' time (a zone in the lead-in starts before 0).
    void Store(TEditLists& lists) const;
    std::vector<TDeleteZone> CollapsedZones() const;
    // The close-time trims of a media object of fullMs source: the head area (starting at 0) and
    // the tail area (over the end) leave the ruler and come back as trims in the object's time
    // base; a value within 1e-6 of the opening one returns the opening value exactly.
    void TakeTrims(double fullMs, EditorTrim* head, EditorTrim* tail);
    EditorTrim OpeningHead() const { return m_OpenHead; }
    EditorTrim OpeningTail() const { return m_OpenTail; }

    // ---- output and navigation ----
    void SetOutputDuration(double ms) { m_dOutputMs = ms; }
    double GetOutputDuration() const { return m_dOutputMs; } // ms
    double FrameLength() const { return 1.0 / (m_dFrameRate > 0 ? m_dFrameRate : 30.0); }
    void SetFrameRate(double fps) { m_dFrameRate = fps; }
    double GetFrameRate() const { return m_dFrameRate; }

    std::function<void(double ms)> seek;
    bool m_bPlaying = false;
    bool m_bSliderDragging = false;

    // The cursor was set (a click, or after a move): any deferred seek is forgotten, the player
    // seeks at once.
    void OnPositionChanged(double t);
    // A selection edge moved at nowMs: the seek waits until 250 ms passed without another move.
    void OnSelectionEdgeChanged(double t, double nowMs);
    // The deferred-seek timer at nowMs: seeks once when due.
    void Tick(double nowMs);
    bool HasDeferredSeek() const { return m_dDeferredSeek >= 0; }
    double PositionPane() const { return m_dPositionPane; } // seconds, as pane 1 shows it

    // Cursor and selection moves; false (nothing done) while playing or while the slider is held.
    bool MoveCursor(unsigned command);
    bool MoveSelectionEdge(unsigned command);
    // Zoom in, out or reset (kEdZoomIn, kEdZoomOut, kEdZoomReset).
    void Zoom(unsigned command);
    int GetZoomLevel() const { return m_nZoomLevel; }
    std::int64_t MaxZoom() const { return M().GetMaxZoom(2 * m_dFrameRate); }

    // "Start selection" and "End selection"; the result says whether "End selection" is enabled.
    bool StartSelection();
    bool EndSelection();
    bool HasPendingStart() const { return m_dPendingStart >= 0; }

    // ---- the pages' commands ----
    // A cut area over the selection; the selection collapses onto its start. -1 without one.
    int CutSelection();
    bool RestoreSelectedZone();
    void RemoveAllZones() {
        M().RemoveAllDelZones();
        m_dOutputMs = M().GetDisplayedDuration() * 1000.0;
    }
    // A marker at the cursor; with a selection, one at each end. The number added.
    int AddMarkers();
    bool DeleteSelectedMarker();
    void DeleteAllMarkers() { M().RemoveAllMarkers(); }
    // The lines of the two pages, with the ruler ids as their data.
    std::vector<std::pair<std::string, int>> ZoneLines() const;
    std::vector<std::pair<std::string, int>> MarkerLines() const;

    bool IsEditable() const { return !m_bPlaying; }

private:
    CTimeLineModel& M() { return *m_pModel; }
    const CTimeLineModel& M() const { return *m_pModel; }
    void Changed() {
        if (changed)
            changed();
    }
    void NotifyMove(double start, double end, double notify);

    CTimeLineModel m_Model;
    CTimeLineModel* m_pModel = &m_Model;
    EditorTrim m_OpenHead, m_OpenTail;
    double m_dLeadIn = 0;
    double m_dOutputMs = 0;
    double m_dFrameRate = 30;
    double m_dPendingStart = -1;
    double m_dDeferredSeek = -1;
    double m_dDeferredDue = 0;
    double m_dPositionPane = 0;
    int m_nZoomLevel = 0;
};

// "%02d:%02d:%02d.%03d" of whole milliseconds; negative as 0.
std::string EditorTimeText(double ms);

} // namespace qc::ui
