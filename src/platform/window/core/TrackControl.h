#pragma once
// The track control: a list control whose track column shows each row's track item (its blocks
// and keys) on a time axis, with a header of work-area band, time ruler and marker line
// (TrackHeader), a painter of its own (TrackPaint) and the data half of TrackModel.h (ranges,
// frame <-> pixel, selection, markers, drag list).
//
// Block drags. A press in a track cell is the track item's click; the kit's click selects and
// starts a move (kTrackDragMove) or an edge resize (kTrackDragResizeLeft/Right) through
// StartBlockDrag, or a rubber band on empty space. The owner hears, in this order:
//   TRVN_ACTIONBEGIN (-211), at the press; its handler may change the block drag mode;
//   TRVN_BEGINDRAGBLOCKS (-207) with the dragged blocks (CollectDraggedBlocks filled the list;
//     an empty list ends the action at once with TRVN_DRAGDONE);
//   for every pointer move that changes a block, one step: TRVN_BLOCKSCHANGING (-208) with the
//     blocks the step changed, TRVN_BLOCKCHANGED (-203) for each of them in drag-list order, then
//     TRVN_BLOCKSMOVED (-218) with all dragged blocks;
//   at the release, or when the capture is lost: TRVN_ENDDRAGBLOCKS (-209), then TRVN_DRAGDONE
//     (-210). Escape puts the blocks back where they were and ends with TRVN_DRAGDONE alone.
//
// One step of a move: the offset in frames of the pointer from the press (snapped: an edge of the
// block under the pointer within the snap distance of another block's edge, the time cursor or a
// marker goes onto it), limited so that no dragged block leaves its range (the whole position
// range for unbounded items, else the time range); the row offset of the pointer, when every
// dragged block may be dragged through rows and every target row's record takes blocks; then the
// blocks move to their target items, the block under the pointer is set to its proposed position
// and its item's AdjustDraggedBlocks places it, the other dragged blocks follow by the same
// offset, and AdjustBlockPosition (without a block) runs for every item that holds a dragged block
// or that one left. At the drop each dragged block gets its drop position and its item's
// AdjustBlockPosition with it.
//
// A resize moves the dragged edge of every dragged block that can resize, kept between the
// minimum and maximum length and, for blocks that may not overlap (placed mode), clear of the
// neighbours. When GetTrimWithShift answers 0, or non-zero with Shift held (asked at the start and
// at every step), a resize of a media block trims it against its media: the edge cannot pass the
// source offset of that side, and the drag entry's source offsets (and the block's) follow through
// OffsetSourceTime; the trim state (kTrackTrimLeft, kTrackTrimRight, kTrackTrimRightReverse) is
// readable while it lasts. Without trimming the source offsets stay those the drag found.
//
// Other notifications: TRVN_VIEWPORTCHANGED from SetViewPort; TRVN_SELECTEDBLOCKSCHANGED when a
// click or a rubber band changes the block selection; the header's (TrackHeader.h); NM_CLICK after
// a click in a track cell, NM_DBLCLK on a double click.

#include <memory>

#include "platform/window/core/ReportControl.h"
#include "platform/window/core/TrackHeader.h"
#include "platform/window/core/TrackModel.h"
#include "platform/window/core/TrackPaint.h"

namespace wk {

// Window class of the control in dialog templates.
inline constexpr const char* kTrackControlClass = "XTPTrackControl";

// What every track notification carries (the parts that apply to its code).
struct NMTrackControl {
    NMHDR hdr{};
    TrackBlock* pBlock = nullptr;
    TrackMarker* pMarker = nullptr;
    const TrackBlockArray* pBlocks = nullptr;
    POINT pt{};       // client coordinates
    UINT nFlags = 0;  // mouse flags (wheel)
    short zDelta = 0; // wheel delta
};

class TrackControl : public ReportControl, public TrackHost {
public:
    TrackControl();
    ~TrackControl() override;

    BOOL Create(DWORD style, const RECT& rect, Wnd* parent, UINT id);

    TrackModel& GetTrackModel() { return m_Track; }
    TrackHeader* GetTrackHeader() const;
    TrackPaint* GetTrackPaintManager() const;

    // ---- the track column: the column with this item index (-1: the last visible column) ----
    void SetTrackColumnIndex(int itemIndex);
    ReportColumn* GetTrackColumn() const;
    // The track item of a row's record, or null.
    TrackItem* GetTrackItem(ReportRecord* record) const;
    // The track column's x range over the rows (empty without a track column).
    RECT GetTrackArea() const;
    // The header's bands over the track column.
    RECT GetWorkAreaStripRect() const;
    RECT GetRulerRect() const;
    RECT GetTimeHeaderRect() const; // the marker line

    // ---- ranges ----
    void SetTimeLineRange(int min, int max);
    int GetTimeLineMin() const { return m_Track.GetTimeLineMin(); }
    int GetTimeLineMax() const { return m_Track.GetTimeLineMax(); }
    // Shifted into the time range keeping its width, then TRVN_VIEWPORTCHANGED; NaN or infinite
    // values change nothing and send nothing.
    BOOL SetViewPort(double min, double max);
    double GetViewPortMin() const { return m_Track.GetViewPortMin(); }
    double GetViewPortMax() const { return m_Track.GetViewPortMax(); }
    void SetWorkArea(int min, int max);
    int GetWorkAreaMin() const { return m_Track.GetWorkAreaMin(); }
    int GetWorkAreaMax() const { return m_Track.GetWorkAreaMax(); }
    void SetTimeLinePosition(int position);
    int GetTimeLinePosition() const { return m_Track.GetTimeLinePosition(); }
    int PositionToTrack(double frame) const { return m_Track.PositionToTrack(frame); }
    int TrackToPosition(int x) const { return m_Track.TrackToPosition(x); }
    // Scrolls the block's row into view and, when the block lies outside the view port, shifts the
    // view (keeping its width) so the block's start shows; FALSE for a block of no row.
    BOOL EnsureVisible(TrackBlock* block);
    TrackSelectedBlocks* GetSelectedBlocks() { return m_Track.GetSelectedBlocks(); }
    TrackMarkers* GetMarkers() { return m_Track.GetMarkers(); }
    TrackDragList* GetDragList() { return m_Track.GetDragList(); }

    // ---- drags ----
    BOOL StartBlockDrag(TrackBlock* block, int dragMode, POINT pt) override;
    BOOL StartRubberBand(POINT pt) override;
    BOOL IsDraggingBlocks() const { return m_bDragging; }
    // Fills the drag list when a drag starts: every selected block, in selection order, that is
    // not locked (neither it nor its item).
    virtual void CollectDraggedBlocks(int dragMode);
    // Whether a resize trims only with Shift held (non-zero) or always (0).
    virtual int GetTrimWithShift() const { return 0; }
    // Ends the current block drag as a drop (as the release does).
    void EndBlockDrag();
    // The cursor shown over blocks to drag them (the owner's; a standard sizing cursor when 0).
    void SetDragCursor(HCURSOR cursor) { m_hDragCursor = cursor; }
    HCURSOR GetDragCursor() const;

    // ---- TrackHost ----
    LRESULT NotifyTrack(UINT code, TrackBlock* block, TrackMarker* marker,
                        const TrackBlockArray* blocks) override;
    void TrackChanged() override;
    int DrawTrackItem(TrackItem* item, ReportDrawArgs* args) override;
    void SetTrackCursor(int mode) override;
    LRESULT NotifyClick(UINT code, ReportClickArgs* args) override;

    // Over a track cell: the tooltip text of the block under the point.
    INT_PTR OnToolHitTest(POINT pt, ToolInfo* ti) override;
    void Populate() override;
    void AdjustLayout() override;
    void DrawControl(gfx::Canvas& dc, const RECT& client) override;

protected:
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnCaptureChanged(Wnd* wnd) override;
    BOOL OnSetCursor(Wnd* wnd, UINT hit, UINT msg) override;

    // The row and its track item under a y (rows only).
    ReportRow* RowAtY(int y) const;

private:
    struct Origin {
        qc::TRef<ReportRecord> record; // the row the block came from
        int row = -1;
        int position = 0;
        int length = 0;
    };
    void StepDrag(POINT pt);
    void StepMove(POINT pt);
    void StepResize(POINT pt);
    void FinishDrag(bool drop);
    // Whether the resize trims against the media now (GetTrimWithShift and Shift), and the state.
    void UpdateTrimming();
    void StepRubberBand(POINT pt);
    void EndRubberBand();
    // The frame offset snapped so an edge of the block lies on a snap target.
    int Snap(int delta, const TrackBlock* block, int start, std::int64_t end, bool left,
             bool right) const;
    void LayoutBlocks();

    TrackModel m_Track;
    int m_nTrackColumn = -1;
    HCURSOR m_hDragCursor = 0;
    int m_nCursorMode = kTrackCursorNone;

    // The block drag.
    bool m_bDragging = false;
    qc::TRef<TrackBlock> m_pDragBlock;
    BOOL m_bDragOverlap = FALSE;
    bool m_bTrimming = false;
    std::vector<std::pair<double, double>> m_TrimStart; // source offsets at the drag's start
    int m_nRowOffset = 0;
    POINT m_ptLastStep{};
    std::vector<Origin> m_Origins;

    // The rubber band.
    bool m_bRubberBand = false;
    POINT m_ptBand{};
    RECT m_rcBand{};
    std::vector<qc::TRef<TrackBlock>> m_BandBase;
};

} // namespace wk
