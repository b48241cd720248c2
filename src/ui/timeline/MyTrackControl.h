#pragma once
// The timeline's track control: the kit's track control with the timeline header, the mix-zone
// display (hovered joint, exclusions while a transition template is dragged), the blocks a drag
// takes along (mix chains, linked objects), its own wheel routing and the trimming setting.

#include <unordered_map>
#include <vector>

#include "platform/window/core/TrackControl.h"
#include "ui/timelinecore/MixZones.h"
#include "ui/timelinecore/MyTrackControlItem.h"

class CMyTrackBlock;
class CMyTrackHeader;

class CMyTrackControl : public wk::TrackControl {
public:
    CMyTrackControl();
    ~CMyTrackControl() override;

    CMyTrackHeader* GetMyHeader() const;
    // Installs the timeline's painter for the "TimelineStyle" in force.
    void ApplyTimelineStyle();

    // The kit's collection, then the chains and linked blocks; the drag-begin hook runs after.
    void CollectDraggedBlocks(int dragMode) override;
    // "UseShiftForTrimming".
    int GetTrimWithShift() const override;

    // The mix zones under a point of a row (the row under the point when null).
    timeline::MixZoneHit FindMixZonesAt(int x, int y, wk::ReportRow* row, int tol, int vtol) const;
    void SetHoveredJoint(const timeline::MixZoneHit& hit);
    void ClearHoveredJoint(bool redraw);
    bool HasHoveredJoint() const { return m_MixZones.HasHoveredJoint(); }
    std::pair<bool, int> GetJointSide(const CMyTrackBlock* block) const {
        return m_MixZones.GetJointSide(block);
    }
    bool IsShowingMixZones() const { return m_MixZones.IsShowingMixZones(); }
    bool IsOnlySelectedMixZones() const { return m_MixZones.IsOnlySelectedMixZones(); }
    void SetMixZoneDisplay(int show, int onlySelected) {
        m_MixZones.SetMixZoneDisplay(show, onlySelected);
    }
    void UpdateMixZoneExclusions() { m_MixZones.UpdateMixZoneExclusions(*GetSelectedBlocks()); }
    const timeline::CMixZoneState& GetMixZones() const { return m_MixZones; }
    // Clears the raised mix-by-overlap of the only dragged block.
    void ClearDraggedMixByOverlap();
    // The track cells of every row.
    std::vector<wk::TrackItem*> GetTrackCells() const;

    // A timeline row's cell: its background, then the visible clips in the order that lets
    // overlapping clips share their mix zones and waveform strips, their media limits, then the
    // keys, marks and blocks without object. Cells of other classes get the kit's paint.
    int DrawTrackItem(wk::TrackItem* item, wk::ReportDrawArgs* args) override;
    // One block with its context (the kit's block paint here; the timeline's block drawing
    // replaces it).
    virtual void DrawTimelineBlock(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block,
                                   const timeline::TrackBlockDrawContext& context);
    // The waveform strip height of a clip in the lane (negative: none of its own).
    virtual int GetWaveformDepth(CMyTrackBlock* clip, const RECT& lane);
    // The trim and media-end marks of a clip.
    virtual void DrawMediaLimits(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* clip);
    // A key, cut-fragment mark or object marker as its symbol (or nothing when hidden).
    void DrawKey(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block, BOOL selected);

    // Registers of one paint: the rectangle each object's block was last drawn in, and the badge
    // flag every block draw raises and the badge drawing consumes.
    const RECT* FindDrawnRect(int objectId) const;
    bool IsBadgeFlagSet() const { return m_bBadgeFlag; }
    void SetBadgeFlag(bool set) { m_bBadgeFlag = set; }
    void DrawControl(gfx::Canvas& dc, const RECT& client) override;

protected:
    BOOL OnMouseWheel(UINT flags, short delta, POINT pt) override;

private:
    // The kit's own block paint, with the overlays (NativeDraw, SelExtraWidth) off when asked.
    void KitDraw(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block, BOOL selected,
                 bool overlaysOff, bool selExtraOff = false);
    void DrawMixZones(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block,
                      const timeline::TrackBlockDrawContext& context, RECT rect, bool overlay);
    bool DrawWaveform(gfx::Canvas& dc, CMyTrackBlock* block, const RECT& strip, const RECT& rect);

    timeline::CMixZoneState m_MixZones;
    std::unordered_map<int, RECT> m_DrawnRects;
    bool m_bBadgeFlag = false;
};
