#pragma once
// What is selected on the timeline and which row or block shows an object: linear scans of the
// rows in report order and of each row's blocks in order, the first match winning; rows that are
// not timeline rows and blocks that are not timeline blocks are skipped. Also the small window-
// free rules of the timeline manager (fit range, level tabs, mix overlaps, cursor scrolling).
// The timeline manager wraps them as its members.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "platform/window/core/ReportModel.h"
#include "platform/window/core/TrackModel.h"

class CBaseParameter;
class CMyReportRecord;
class CMyTrackBlock;

// keyMode false: the block must be an object block (marker kind 0); true: its BlockIsKey must
// equal wantKey.
CMyTrackBlock* FindBlockInRows(const wk::ReportRecords& records, const CBaseObject* object,
                               bool keyMode, bool wantKey);
CMyTrackBlock* FindTrackBlock(const wk::ReportRecords& records, const CBaseObject* object);
CMyTrackBlock* FindTrackBlockOfKind(const wk::ReportRecords& records, const CBaseObject* object,
                                    bool wantKey);
CMyReportRecord* FindBlockRecord(const wk::ReportRecords& records, const wk::TrackBlock* block);
CMyReportRecord* FindLayerRow(const wk::ReportRecords& records, const CLayerObject* layer);
// Null for movement points and maps; a movement path is found by the ids its row's layer lists.
CMyReportRecord* FindLayerRecord(const wk::ReportRecords& records, const CBaseObject* object);
// Markers exactly at the frame count for neither side.
void FindNeighbourMarkers(const wk::TrackMarkers& markers, int frame, std::optional<int>* previous,
                          std::optional<int>* next);
CBaseObject* GetNthParent(CBaseObject* object, int n);

CMyTrackBlock* GetFirstSelectedBlock(const wk::TrackSelectedBlocks& selected, bool* several);
CBaseObject* GetFirstSelectedObject(const wk::TrackSelectedBlocks& selected, bool* several);
// The first selected row's layer; else, with alsoFromBlock, the layer of the first selected
// block's row.
CLayerObject* GetSelectedLayer(wk::ReportModel& report, const wk::TrackSelectedBlocks& selected,
                               bool alsoFromBlock);
int GetSelectedLayers(wk::ReportModel& report, std::vector<CLayerObject*>* layers);
CBaseObject* GetSelectedRowObject(wk::ReportModel& report, bool* several);

// "<type>: \"<name>\"\n<parameter>".
std::string FormatKeyEditorTabTooltip(const CDiagramEntity* entity,
                                      const CBaseParameter* parameter);

struct TFitRangeInput {
    bool wholeScene = true;
    bool movementMapProject = false;
    int sceneDuration = 0;
    int sceneEarliestStart = 0; // of the scene's top objects
    const CBaseObject* editedObject = nullptr;
    int scaleMode = 0; // "TimelineScaleMode"
};
struct TFitRange {
    int start = 0, end = 1000, offset = 0;
};
// False (with the defaults) when the edited object decides and there is none.
bool ComputeFitRange(const TFitRangeInput& in, TFitRange* out);

// 1 for null, else one more than the parent's depth.
int GetObjectDepth(const CBaseObject* object);
// The level tab to select when stepping (direction 1 deeper, 0 up) from current of count tabs, or
// nothing; result is what the step returns when nothing is selected (the count at the innermost
// level, the current index at scene level).
struct TLevelTabStep {
    std::optional<int> select;
    int result = 0;
};
TLevelTabStep StepLevelTab(int current, int count, int direction);
// Whether the moved objects of a layer can keep their overlaps as mixes.
bool CanKeepMixOverlaps(const std::vector<CBaseObject*>& moved,
                        const std::vector<CBaseObject*>& layerObjects);
// The cursor pixel at least 7 px (at 96 DPI) inside the track column.
bool IsTimeCursorInView(int cursorPixel, int columnLeft, int columnRight, int dpi);
struct TScrollRange {
    bool scroll = false;
    int start = 0, end = 0;
};
// Mode 0 centres the cursor, mode 1 moves it to the nearer edge of a page; nothing when in view.
TScrollRange ComputeCursorScrollRange(bool inView, int cursor, int lo, int hi, double viewMin,
                                      double viewMax, int mode);

// ---- edges the cursor jumps to
// The block edges the cursor commands stop at: with anySelected false every block with an object
// or owner (its start; a clip's end too); with it true only the selected blocks and the shown cut
// fragments and object markers whose owner is selected on the canvas.
std::vector<int> CollectBlockEdges(const wk::ReportRecords& records, bool anySelected);
// A movement path's frames where the flag that begins each point record changes: start + i for
// i in 1..n-1 (n the smaller of the record count and the effect's duration) whose flag differs
// from the one before; start + count when the last flag looked at is 1 and the list is shorter
// than the effect.
void AddTrajectoryFlagEdges(const std::vector<std::uint8_t>& flags, int start, int effectDuration,
                            std::vector<int>* edges);
// The largest edge below the cursor and the smallest above it.
struct TNeighbourEdges {
    std::optional<int> previous, next;
};
TNeighbourEdges FindNeighbourEdges(const std::vector<int>& edges, int cursor);
// The frame an animated parameter's previous or next key button moves the timeline's cursor to:
// the key frames start + round(position x span), visited one by one in modes above 1 and only
// the first and last otherwise (a single key is visited once); the nearest key frame after (or
// before) the cursor, else the object's last frame start + duration - 1 (or its start).
int KeyPointCursorTarget(const std::vector<double>& positions, int mode, int start, int duration,
                         int span, int cursor, bool next);
