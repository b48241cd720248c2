#pragma once
// The track cell of a timeline row: it holds the row's blocks, answers which block a point meets
// and whether it meets an edge, decides the order in which overlapping clips are painted, starts
// the kit's drags from a click and places dragged and resized blocks so that the objects' mixes
// (transitions between overlapping objects of a layer) follow the drag.
//
// The window side installs how modifier keys are read and where the transitions' maximum mix
// duration comes from; without them no key is held and no maximum is in force.

#include <functional>
#include <optional>
#include <vector>

#include "platform/window/core/TrackModel.h"

class CBaseObject;
class CMyTrackBlock;

namespace timeline {

// Virtual key codes the cell and the control read.
constexpr int kKeyShift = 0x10;
constexpr int kKeyControl = 0x11;
constexpr int kKeyAlt = 0x12;
constexpr int kKeyLeftControl = 0xA2;
constexpr int kKeyRightControl = 0xA3;

// The asynchronous state of a key (high bit: held).
using KeyStateReader = short (*)(int vk);
void SetKeyStateReader(KeyStateReader reader);
bool IsKeyHeld(int vk);

// The transitions' maximum mix duration in frames, in force when positive (-1: none).
void SetMaxMixDurationReader(std::function<int()> reader);
int GetMaxMixDuration();

// The objects' mix durations: mix-in and mix-out (absent: unchanged).
void SetMixDurations(CBaseObject* object, std::optional<int> in, std::optional<int> out);

// What a clip's paint looks like next to its neighbours.
struct TrackBlockDrawContext {
    BOOL Selected = FALSE;
    int WaveformDepth = 0;
    BOOL LeftStripCovered = FALSE;
    BOOL RightZoneShared = FALSE;
    BOOL LeftJointAboveWaveform = TRUE;
    BOOL RightJointAboveWaveform = TRUE;
};

struct PlannedBlockPaint {
    CMyTrackBlock* Block = nullptr;
    TrackBlockDrawContext Context;
};

// The order and contexts in which a row's visible clips are painted. clips: the visible clips
// sorted by drawn position; depth: a clip's waveform strip height (negative: it has none and
// shows the neighbour's), asked at most once per clip.
std::vector<PlannedBlockPaint> PlanClipPaint(const std::vector<CMyTrackBlock*>& clips,
                                             const std::function<int(CMyTrackBlock*)>& depth);

} // namespace timeline

class CMyTrackControlItem : public wk::TrackItem {
public:
    const char* GetRuntimeClassName() const override { return "CMyTrackControlItem"; }

    // The blocks under a point (at most two, in the order a click prefers them); preferred: the
    // only selected block, when exactly one is selected.
    wk::TrackBlockArray HitTestBlocks(POINT pt, const wk::TrackBlock* preferred) const;
    struct EdgeHit {
        bool OnEdge = false;
        bool LeftEdge = false;
    };
    static EdgeHit HitTestEdge(const wk::TrackBlock* block, int x, int tolerance);
    // The cursor the pointer gets over the cell (kTrackCursorDrag, kTrackCursorResize or
    // kTrackCursorNone when no block is hit); dpi scales the pixel sizes.
    int CursorAt(POINT pt, int dpi = 96) const;

    // The visible blocks split as the paint needs them: clips (not keys, with an object) sorted by
    // drawn position, and the keys, marks and blocks without object in item order. Blocks outside
    // [left, right] get their drawn rectangle (top..bottom) and are left out.
    void SplitForPaint(int left, int top, int right, int bottom, std::vector<CMyTrackBlock*>* clips,
                       std::vector<CMyTrackBlock*>* keys);

    BOOL OnClick(wk::ReportClickArgs* args) override;
    void OnMouseMove(POINT point, wk::ReportControl* control) override;
    void AdjustBlockPosition(wk::TrackBlock* block, int dragMode) override;
    void AdjustDraggedBlocks(wk::TrackBlock* block, wk::TrackDragList* list, int dragMode,
                             BOOL flag) override;

    // The screen's DPI for pixel sizes (96 unless the control sets it).
    void SetDpi(int dpi) { m_nDpi = dpi > 0 ? dpi : 96; }
    int GetDpi() const { return m_nDpi; }

private:
    bool PlaceByOverlap(CMyTrackBlock* clip);
    void PlaceOwn(CMyTrackBlock* clip, int dragMode, bool collision);
    void PlaceResized(CMyTrackBlock* clip, int dragMode, bool alt);
    void PlaceMovedChain(CMyTrackBlock* clip, const std::vector<CMyTrackBlock*>& list,
                         bool collision);
    bool PlaceAltChain(CMyTrackBlock* p, wk::TrackDragList* list, BOOL flag);
    void PlaceInGap(CMyTrackBlock* p, wk::TrackDragList* list);
    int Scaled(int pixels) const { return pixels * m_nDpi / 96; }

    int m_nDpi = 96;
};
