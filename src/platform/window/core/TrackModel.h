#pragma once
// wk: window-free
//
// The data half of the track control, without any window: blocks (and keys) held by the track item
// of each row, markers on the ruler, and a TrackModel with the ranges (time range, view port, work
// area, time-line position), frame <-> pixel over the track column, snapping, the selected blocks
// in selection order and the drag list of the current drag. Timeline code derives its blocks, items
// and markers from these classes and tests them without a window; the track control draws and
// drags them.
//
// Time is in whole frames. A block position may range over kTrackMinPosition..kTrackMaxPosition;
// positions and lengths outside are clamped, and ends are computed in 64 bits.
//
// Position setter: SetPosition ignores a value equal to the remembered position (the last one
// set); it sets the drawn position too and lets the control lay the row out again. A caller that
// must apply a value equal to the remembered one changes the remembered position first.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/win/RefCounted.h"
#include "platform/win/WinTypes.h"
#include "platform/window/core/PropExchange.h"
#include "platform/window/core/ReportRecord.h"

namespace wk {

class TrackBlock;
class TrackItem;
class TrackMarker;
class TrackModel;

constexpr int kTrackMinPosition = -1073741824;
constexpr int kTrackMaxPosition = 1073741823;

// Drag modes of a block drag.
constexpr int kTrackDragMove = 0;
constexpr int kTrackDragResizeLeft = 1;
constexpr int kTrackDragResizeRight = 2;

// How dragged blocks are placed: free (they may overlap the others of their row) or placed into
// the gaps between them by the rows' placement.
constexpr int kTrackBlockDragFree = 0;
constexpr int kTrackBlockDragPlace = 1;

// The edge of a block being trimmed against its media: left, right, or right of a block whose
// media plays backwards.
constexpr int kTrackTrimNone = 0;
constexpr int kTrackTrimLeft = 1;
constexpr int kTrackTrimRight = 2;
constexpr int kTrackTrimRightReverse = 3;

// The mouse action under way.
constexpr int kTrackActionNone = 0;
constexpr int kTrackActionMove = 1;
constexpr int kTrackActionResize = 2;
constexpr int kTrackActionRubberBand = 3;
constexpr int kTrackActionMarker = 4;
constexpr int kTrackActionWorkArea = 5;
constexpr int kTrackActionCursor = 6;

// Cursor modes over blocks.
constexpr int kTrackCursorNone = 0;
constexpr int kTrackCursorDrag = 1;
constexpr int kTrackCursorResize = 2;

// Media directions of a block.
constexpr int kTrackMediaNone = 0;
constexpr int kTrackMediaForward = 1;
constexpr int kTrackMediaReverse = 2;

// Notifications of the track control to its owner (WM_NOTIFY with an NMTrackControl); each also
// matches a map entry written with its 16-bit form (-203 as 65333).
constexpr UINT TRVN_MOUSEWHEEL = UINT(-101);      // flags, delta and point of a wheel turn
constexpr UINT TRVN_VIEWPORTCHANGED = UINT(-200); // the view port was set
constexpr UINT TRVN_TIMELINECHANGED = UINT(-201); // the time cursor was moved in the ruler
constexpr UINT TRVN_MARKERCHANGED = UINT(-202);   // a dragged marker moved (the marker)
constexpr UINT TRVN_BLOCKCHANGED = UINT(-203);    // a block was moved or resized (the block)
constexpr UINT TRVN_SELECTEDBLOCKSCHANGED = UINT(-204);
constexpr UINT TRVN_WORKAREACHANGED = UINT(-205);  // the work area was set by dragging
constexpr UINT TRVN_WORKAREADBLCLICK = UINT(-206); // a double click on the work-area band
constexpr UINT TRVN_BEGINDRAGBLOCKS = UINT(-207);  // the dragged blocks
constexpr UINT TRVN_BLOCKSCHANGING = UINT(-208);   // the blocks a drag step changed
constexpr UINT TRVN_ENDDRAGBLOCKS = UINT(-209);    // the dragged blocks, dropped
constexpr UINT TRVN_DRAGDONE = UINT(-210);         // the mouse action ended
constexpr UINT TRVN_ACTIONBEGIN = UINT(-211);      // a block drag or resize begins
constexpr UINT TRVN_TIMECODESET = UINT(-212);      // the header's time text was set
constexpr UINT TRVN_TIMECODEEDIT = UINT(-213);     // the header's time edit opens
constexpr UINT TRVN_MARKERDBLCLICK = UINT(-214);   // the marker
constexpr UINT TRVN_MARKERRCLICK = UINT(-215);     // the marker
constexpr UINT TRVN_BEGINDRAGMARKER = UINT(-216);  // the marker
constexpr UINT TRVN_ENDDRAGMARKER = UINT(-217);    // the marker
constexpr UINT TRVN_BLOCKSMOVED = UINT(-218);      // the dragged blocks, after a step
constexpr UINT TRVN_WORKAREARCLICK = UINT(-219);   // a right click on the work-area band
constexpr UINT TRVN_TRACKAREARCLICK = UINT(-220);  // a right click on the track band outside it
constexpr UINT TRVN_HEADERRCLICK = UINT(-221);     // a right click below the bands

// Clamps a 64-bit frame value into the block position range.
int ClampTrackPosition(std::int64_t position);

using TrackBlockArray = std::vector<TrackBlock*>;

// What the data half asks of the control that shows it. Without a host (window-free use) nothing
// is drawn or sent and drags cannot start.
class TrackHost {
public:
    virtual ~TrackHost() = default;
    // A notification to the owner (code: the TRVN_* codes of the track control).
    virtual LRESULT NotifyTrack(UINT code, TrackBlock* block, TrackMarker* marker,
                                const TrackBlockArray* blocks) = 0;
    // Something shown changed: lay out and redraw.
    virtual void TrackChanged() = 0;
    // The kit's drawing of a track item (blocks over the row background); 1 when drawn.
    virtual int DrawTrackItem(TrackItem* item, ReportDrawArgs* args) = 0;
    // Starts a block drag (kTrackDragMove, ...) of the selected blocks from a point, with block
    // the block under it; FALSE when none starts.
    virtual BOOL StartBlockDrag(TrackBlock* block, int dragMode, POINT pt) = 0;
    virtual BOOL StartRubberBand(POINT pt) = 0;
    // The cursor over blocks (kTrackCursor*) until the next pointer move.
    virtual void SetTrackCursor(int mode) = 0;
    // A click notification (NM_CLICK, ...) for the row, item and column of the arguments.
    virtual LRESULT NotifyClick(UINT code, ReportClickArgs* args) = 0;
};

class TrackBlock : public qc::CRefCounted {
public:
    TrackBlock();
    ~TrackBlock() override;

    virtual const char* GetRuntimeClassName() const { return "TrackBlock"; }

    TrackItem* GetItem() const { return m_pItem; }
    TrackModel* GetModel() const; // through the item, or null

    // ---- time ----
    int GetPosition() const { return m_nPosition; }
    void SetPosition(int position);
    int GetLength() const { return m_nLength; }
    // Clamped to min..max length and so that the end stays within the position range.
    void SetLength(int length);
    std::int64_t GetEnd() const { return std::int64_t(m_nPosition) + m_nLength; }
    int GetRememberedPosition() const { return m_nRememberedPosition; }
    void SetRememberedPosition(int position) { m_nRememberedPosition = position; }
    // The position that painting and hit testing use (equal to the position unless a placement
    // moved it for display).
    int GetDrawnPosition() const { return m_nDrawnPosition; }
    void SetDrawnPosition(int position) { m_nDrawnPosition = ClampTrackPosition(position); }
    // The position the block was given when the last drag ended.
    int GetDropPosition() const { return m_nDropPosition; }
    void SetDropPosition(int position) { m_nDropPosition = ClampTrackPosition(position); }
    int GetMinLength() const { return m_nMinLength; }
    void SetMinLength(int length);
    int GetMaxLength() const { return m_nMaxLength; }
    void SetMaxLength(int length);

    // ---- look ----
    BOOL IsLocked() const { return m_bLocked; }
    void SetLocked(BOOL locked) { m_bLocked = locked; }
    // The block or its track item is locked.
    BOOL IsLockedOrItemLocked() const;
    COLORREF GetColor() const { return m_clrBlock; }
    void SetColor(COLORREF c) { m_clrBlock = c; }
    const std::string& GetCaption() const { return m_strCaption; }
    void SetCaption(const std::string& s) { m_strCaption = s; }
    const std::string& GetTooltip() const { return m_strTooltip; }
    void SetTooltip(const std::string& s) { m_strTooltip = s; }
    const std::string& GetDescription() const { return m_strDescription; }
    void SetDescription(const std::string& s) { m_strDescription = s; }
    // A fixed height in pixels (0: none), else the lane height times the height fraction (0..1).
    int GetHeightFixed() const { return m_nHeightFixed; }
    void SetHeightFixed(int height) { m_nHeightFixed = height < 0 ? 0 : height; }
    double GetHeightPercent() const { return m_dHeightPercent; }
    void SetHeightPercent(double fraction);
    // 0 top, 8 bottom, anything else centred.
    int GetVerticalAlignment() const { return m_nVerticalAlignment; }
    void SetVerticalAlignment(int alignment) { m_nVerticalAlignment = alignment; }
    BOOL IsAllowBlockMoving() const { return m_bAllowBlockMoving; }
    void SetAllowBlockMoving(BOOL allow) { m_bAllowBlockMoving = allow; }
    // Source offsets (milliseconds of the media) cut at the block's left and right edges.
    double GetCuttedLOffset() const { return m_dCuttedLOffset; }
    void SetCuttedLOffset(double ms);
    double GetCuttedROffset() const { return m_dCuttedROffset; }
    void SetCuttedROffset(double ms);
    // Where the block was last drawn (client coordinates of the control).
    RECT GetRect() const { return m_rcBlock; }
    void SetRect(const RECT& r) { m_rcBlock = r; }
    BOOL IsSelected() const;

    // The two fields a drag keeps on each dragged block: in the current drag, and moved by it.
    BOOL IsDragging() const { return m_bDragging; }
    BOOL IsDragMoved() const { return m_bDragMoved; }
    void SetDragFields(BOOL dragging, BOOL moved) {
        m_bDragging = dragging;
        m_bDragMoved = moved;
    }

    // ---- queries of the control ----
    // A key: a point with a symbol rather than a span.
    virtual BOOL IsKeyBlock() const { return FALSE; }
    // The block may overlap its neighbours (asked when a drag starts).
    virtual BOOL AllowsOverlap() const { return FALSE; }
    // Hit testing and selection see the block.
    virtual BOOL IsShown() const { return TRUE; }
    // kTrackMediaNone, kTrackMediaForward or kTrackMediaReverse.
    virtual int GetMediaDirection() const { return kTrackMediaNone; }
    virtual BOOL CanDragThroughRows() const { return TRUE; }
    virtual BOOL CanResize() const { return TRUE; }
    // Source milliseconds <-> frames; the defaults treat one frame as one millisecond (nearest,
    // halves away from zero).
    virtual int SourceTimeToFrames(double ms) const;
    virtual double FramesToSourceTime(int frames) const;
    // A source time moved by a number of frames.
    virtual double OffsetSourceTime(double baseMs, int frames) const;
    virtual std::string GetTooltipText() const { return m_strTooltip; }
    // The block's values in a property bag: "Position", "Length", "Locked", "Color",
    // "VerticalAlignment", "HeightPercent", "MinLength", "MaxLength", "AllowBlockMoving",
    // "CuttedLOffset", "CuttedROffset".
    virtual void ExchangeProperties(PropExchange* px);

private:
    friend class TrackItem;
    TrackItem* m_pItem = nullptr;
    int m_nPosition = 0;
    int m_nLength = 0;
    int m_nRememberedPosition = 0;
    int m_nDrawnPosition = 0;
    int m_nDropPosition = 0;
    int m_nMinLength = 0;
    int m_nMaxLength = std::numeric_limits<int>::max();
    BOOL m_bLocked = FALSE;
    COLORREF m_clrBlock = RGB(128, 128, 255);
    std::string m_strCaption;
    std::string m_strTooltip;
    std::string m_strDescription;
    int m_nHeightFixed = 0;
    double m_dHeightPercent = 1.0;
    int m_nVerticalAlignment = 4;
    BOOL m_bAllowBlockMoving = TRUE;
    double m_dCuttedLOffset = 0.0;
    double m_dCuttedROffset = 0.0;
    RECT m_rcBlock{};
    BOOL m_bDragging = FALSE;
    BOOL m_bDragMoved = FALSE;
};

// A key: a block of length 0 drawn as a symbol at its position.
class TrackKey : public TrackBlock {
public:
    const char* GetRuntimeClassName() const override { return "TrackKey"; }
    BOOL IsKeyBlock() const override { return TRUE; }
};

// A marker on the ruler's marker line.
class TrackMarker : public qc::CRefCounted {
public:
    TrackMarker();
    ~TrackMarker() override;
    virtual const char* GetRuntimeClassName() const { return "TrackMarker"; }

    int GetPosition() const { return m_nPosition; }
    void SetPosition(int position) { m_nPosition = ClampTrackPosition(position); }
    const std::string& GetCaption() const { return m_strCaption; }
    void SetCaption(const std::string& caption) { m_strCaption = caption; }
    // The hit rectangle the painter gave it (client coordinates; (-1, -1, -1, -1): not shown).
    RECT GetRect() const { return m_rcMarker; }
    void SetRect(const RECT& r) { m_rcMarker = r; }
    TrackModel* GetModel() const { return m_pModel; }

    virtual std::string GetTooltipText() const { return m_strCaption; }
    // "Caption" and "Position".
    virtual void ExchangeProperties(PropExchange* px);

private:
    friend class TrackMarkers;
    TrackModel* m_pModel = nullptr;
    int m_nPosition = 0;
    std::string m_strCaption;
    RECT m_rcMarker{-1, -1, -1, -1};
};

// One entry of the drag list: the block's state when the drag started (its source offsets follow
// a trim as it goes).
struct TrackDragEntry {
    double dCuttedLOffset = 0.0;
    double dCuttedROffset = 0.0;
    int nPosition = 0; // drawn position at the start
    int nLength = 0;
    RECT rcBlock{};
    qc::TRef<TrackBlock> pBlock;
};

class TrackDragList {
public:
    int GetCount() const { return int(m_Entries.size()); }
    TrackDragEntry* GetAt(int index); // null when out of range
    const TrackDragEntry* GetAt(int index) const;
    TrackDragEntry* Find(const TrackBlock* block);
    BOOL Contains(const TrackBlock* block) const;
    void Add(const TrackDragEntry& entry);
    void RemoveAll() { m_Entries.clear(); }
    // The dragged blocks, in list order.
    TrackBlockArray Blocks() const;

private:
    std::vector<TrackDragEntry> m_Entries;
};

// The selected blocks, in the order they were selected.
class TrackSelectedBlocks {
public:
    int GetCount() const { return int(m_Blocks.size()); }
    TrackBlock* GetAt(int index) const; // null when out of range
    BOOL Contains(const TrackBlock* block) const;
    void Add(TrackBlock* block); // appended; nothing when already selected or null
    void Remove(TrackBlock* block);
    void RemoveAll() { m_Blocks.clear(); }
    TrackBlockArray Blocks() const;

private:
    std::vector<qc::TRef<TrackBlock>> m_Blocks;
};

class TrackMarkers {
public:
    explicit TrackMarkers(TrackModel* model) : m_pModel(model) {}
    ~TrackMarkers();
    int GetCount() const { return int(m_Markers.size()); }
    TrackMarker* GetAt(int index) const;
    int IndexOf(const TrackMarker* marker) const;
    // Takes over the creator's reference (a new marker's first one); returns it.
    TrackMarker* Add(TrackMarker* marker);
    // A new marker at a position with a caption.
    TrackMarker* Add(int position, const std::string& caption);
    BOOL Remove(TrackMarker* marker);
    void RemoveAt(int index);
    void RemoveAll();

private:
    TrackModel* m_pModel;
    std::vector<qc::TRef<TrackMarker>> m_Markers;
};

// The track cell of a row: it holds the row's blocks, draws them through the control and places
// dragged blocks. A press in the cell is its click (the track control hands it over at the press).
class TrackItem : public ReportItem {
public:
    TrackItem();
    ~TrackItem() override;
    const char* GetRuntimeClassName() const override { return "TrackItem"; }

    TrackModel* GetModel() const { return m_pModel; }
    // The control sets it for the items of its rows; blocks reach the ranges through it.
    void SetModel(TrackModel* model) { m_pModel = model; }

    // ---- blocks, in insertion order ----
    int GetBlockCount() const { return int(m_Blocks.size()); }
    TrackBlock* GetBlock(int index) const; // null when out of range
    int IndexOf(const TrackBlock* block) const;
    // Takes over the creator's reference (a new block's first one); a block of another item moves
    // here with that item's reference. Returns the block (null stays null).
    TrackBlock* Add(TrackBlock* block);
    // Removing gives up the item's reference; a removed block also leaves the selection.
    BOOL RemoveAt(int index);
    BOOL Remove(TrackBlock* block);
    void RemoveAll();

    BOOL IsLocked() const { return m_bLocked; }
    void SetLocked(BOOL locked) { m_bLocked = locked; }
    // Positions of blocks the kit arranges may range over the whole position range instead of the
    // time range.
    BOOL IsUnbounded() const { return m_bUnbounded; }
    void SetUnbounded(BOOL unbounded) { m_bUnbounded = unbounded; }

    // Something about the blocks changed: the control lays the row out again and redraws.
    void RecalcLayout();

    // ---- placement during drags ----
    // Places one block (at a drop, after it got its drop position), or, without a block, the
    // item's blocks after a drag step. The kit's placement: a dropped block that may not overlap
    // goes to the nearest gap (placed mode); nothing without a block.
    virtual void AdjustBlockPosition(TrackBlock* block, int dragMode);
    // Places the block under the mouse after the drag set it to the proposed position. flag: the
    // dragged blocks may overlap the others. The kit's placement: without the flag, in placed
    // mode, the nearest gap among the item's blocks that are neither keys nor dragged.
    virtual void AdjustDraggedBlocks(TrackBlock* block, TrackDragList* list, int dragMode,
                                     BOOL flag);
    // The nearest position to the block's own where it overlaps none of the given ranges
    // [start, end) (forward and backward search; on a tie the earlier place wins), not before min.
    static int NearestGap(int position, int length,
                          std::vector<std::pair<std::int64_t, std::int64_t>> ranges,
                          int min = kTrackMinPosition);
    // The lowest position the kit gives a block of this item: the time range's start, or the
    // position range's for unbounded items.
    int GetLowestPosition() const;

    // ---- hooks of the list control ----
    int Draw(ReportDrawArgs* args) override;
    BOOL OnLButtonDown(ReportClickArgs* args) override;
    // The kit's click on a track cell: selects the block under the point (Shift and Ctrl add,
    // Ctrl on a selected block removes it) and starts a move or edge resize, or clears the
    // selection and starts a rubber band on empty space; then NM_CLICK. Returns TRUE.
    BOOL OnClick(ReportClickArgs* args) override;
    void OnMouseMove(POINT point, ReportControl* control) override;
    // Blocks under a point, the one drawn last first (shown blocks only).
    virtual TrackBlockArray HitTest(POINT pt) const;

    // Exchanges the flags and the blocks (each with its class name).
    void DoPropExchange(PropExchange* px) override;

private:
    friend class TrackBlock;
    TrackModel* m_pModel = nullptr;
    std::vector<qc::TRef<TrackBlock>> m_Blocks;
    BOOL m_bLocked = FALSE;
    BOOL m_bUnbounded = FALSE;
};

class TrackModel {
public:
    TrackModel();
    ~TrackModel();
    TrackModel(const TrackModel&) = delete;
    TrackModel& operator=(const TrackModel&) = delete;

    TrackHost* GetHost() const { return m_pHost; }
    void SetHost(TrackHost* host) { m_pHost = host; }

    // ---- time range (whole frames) ----
    int GetTimeLineMin() const { return m_nTimeLineMin; }
    int GetTimeLineMax() const { return m_nTimeLineMax; }
    // Ends swapped when reversed, clamped to the position range. The view port is left as it is.
    void SetTimeLineRange(int min, int max);

    // ---- view port: the visible part of the time range ----
    double GetViewPortMin() const { return m_dViewPortMin; }
    double GetViewPortMax() const { return m_dViewPortMax; }
    // Shifted into the time range keeping its width (narrowed to the range when wider); NaN or
    // infinite values are refused (FALSE, nothing changes). The control sends TRVN_VIEWPORTCHANGED.
    BOOL SetViewPort(double min, double max);

    // ---- work area ----
    int GetWorkAreaMin() const { return m_nWorkAreaMin; }
    int GetWorkAreaMax() const { return m_nWorkAreaMax; }
    void SetWorkArea(int min, int max); // ends swapped when reversed
    BOOL IsWorkAreaEnabled() const { return m_bWorkAreaEnabled; }
    void EnableWorkArea(BOOL enable) { m_bWorkAreaEnabled = enable; }
    BOOL IsWorkAreaLocked() const { return m_bWorkAreaLocked; }
    void LockWorkArea(BOOL lock) { m_bWorkAreaLocked = lock; }

    // ---- the time cursor ----
    int GetTimeLinePosition() const { return m_nTimeLinePosition; }
    void SetTimeLinePosition(int position) { m_nTimeLinePosition = ClampTrackPosition(position); }
    BOOL IsTimeCursorShown() const { return m_bShowTimeCursor; }
    void ShowTimeCursor(BOOL show) { m_bShowTimeCursor = show; }

    // ---- snapping of dragged edges (distance in pixels) ----
    BOOL IsSnapToBlocks() const { return m_bSnap; }
    void SetSnapToBlocks(BOOL snap) { m_bSnap = snap; }
    int GetSnapMargin() const { return m_nSnapMargin; }
    void SetSnapMargin(int pixels) { m_nSnapMargin = pixels < 0 ? 0 : pixels; }

    // How near (pixels) a press must be to a block's edge to resize it.
    int GetEdgeTolerance() const { return m_nEdgeTolerance; }
    void SetEdgeTolerance(int pixels) { m_nEdgeTolerance = pixels < 0 ? 0 : pixels; }

    // ---- frame <-> pixel over the track column [left, right) ----
    void SetTrackArea(int left, int right);
    int GetTrackLeft() const { return m_nTrackLeft; }
    int GetTrackRight() const { return m_nTrackRight; }
    // The x of a frame; the track's left edge for an empty view or track.
    int PositionToTrack(double frame) const;
    // The frame at an x (nearest); the view's start for an empty view or track.
    int TrackToPosition(int x) const;
    // Frames per pixel of the current view (0 for an empty track).
    double FramesPerPixel() const;

    // ---- selection, markers, drags ----
    TrackSelectedBlocks* GetSelectedBlocks() { return &m_Selected; }
    const TrackSelectedBlocks* GetSelectedBlocks() const { return &m_Selected; }
    TrackMarkers* GetMarkers() { return &m_Markers; }
    TrackDragList* GetDragList() { return &m_DragList; }
    int GetDragMode() const { return m_nDragMode; }
    void SetDragMode(int mode) { m_nDragMode = mode; }
    // kTrackBlockDragFree or kTrackBlockDragPlace; a notification of the current action may
    // change it for that action.
    int GetBlockDragMode() const { return m_nBlockDragMode; }
    void SetBlockDragMode(int mode) { m_nBlockDragMode = mode; }
    // The point where the current drag started (client coordinates).
    POINT GetDragStartPoint() const { return m_ptDragStart; }
    void SetDragStartPoint(POINT pt) { m_ptDragStart = pt; }
    // The edge being trimmed against the media (kTrackTrim*) and its block.
    int GetTrimState() const { return m_nTrimState; }
    TrackBlock* GetTrimBlock() const { return m_nTrimState ? m_pTrimBlock : nullptr; }
    void SetTrimState(int state, TrackBlock* block) {
        m_nTrimState = state;
        m_pTrimBlock = block;
    }
    int GetMouseAction() const { return m_nMouseAction; }
    void SetMouseAction(int action) { m_nMouseAction = action; }

    // Fills an entry from a block (source offsets, drawn position, length, drawn rectangle); with
    // mark set the block's drag fields become (1, 0).
    static void MakeDragEntry(TrackDragEntry* entry, TrackBlock* block, BOOL mark);

    // Forwarded to the host (nothing without one).
    LRESULT Notify(UINT code, TrackBlock* block = nullptr, TrackMarker* marker = nullptr,
                   const TrackBlockArray* blocks = nullptr);
    void Changed();

private:
    TrackHost* m_pHost = nullptr;
    int m_nTimeLineMin = 0;
    int m_nTimeLineMax = 1000;
    double m_dViewPortMin = 0.0;
    double m_dViewPortMax = 1000.0;
    int m_nWorkAreaMin = 0;
    int m_nWorkAreaMax = 0;
    BOOL m_bWorkAreaEnabled = TRUE;
    BOOL m_bWorkAreaLocked = FALSE;
    int m_nTimeLinePosition = 0;
    BOOL m_bShowTimeCursor = TRUE;
    BOOL m_bSnap = FALSE;
    int m_nSnapMargin = 5;
    int m_nEdgeTolerance = 4;
    int m_nTrackLeft = 0;
    int m_nTrackRight = 0;
    TrackSelectedBlocks m_Selected;
    TrackMarkers m_Markers{this};
    TrackDragList m_DragList;
    int m_nDragMode = kTrackDragMove;
    int m_nBlockDragMode = kTrackBlockDragPlace;
    POINT m_ptDragStart{};
    int m_nTrimState = kTrackTrimNone;
    TrackBlock* m_pTrimBlock = nullptr;
    int m_nMouseAction = kTrackActionNone;
};

// ---- creation of blocks by class name (the exchange of track items) ----
using TrackBlockFactory = TrackBlock* (*)();
void RegisterTrackBlockClass(const std::string& name, TrackBlockFactory factory);
// A new block of a registered class (TrackBlock and TrackKey are always known), or null.
TrackBlock* CreateTrackBlock(const std::string& name);
template <class T> bool RegisterTrackBlock(const char* name) {
    RegisterTrackBlockClass(name, []() -> TrackBlock* { return new T; });
    return true;
}

} // namespace wk

// Registers a block class for re-creation by name.
#define WK_DECLARE_TRACK_DYNCREATE(theClass)                                                       \
public:                                                                                            \
    const char* GetRuntimeClassName() const override {                                             \
        return #theClass;                                                                          \
    }

#define WK_IMPLEMENT_TRACK_DYNCREATE(theClass)                                                     \
    [[maybe_unused]] static const bool theClass##_trackClassRegistered_ =                          \
        ::wk::RegisterTrackBlock<theClass>(#theClass);
