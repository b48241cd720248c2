#pragma once
// The timeline's track control: the kit's track control with the timeline header, the mix-zone
// display (hovered joint, exclusions while a transition template is dragged), the blocks a drag
// takes along (mix chains, linked objects), its own wheel routing and the trimming setting.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/timecode/TimeCode.h"
#include "platform/gfx/Image.h"

#include "platform/window/core/TrackControl.h"
#include "ui/timelinecore/MixZones.h"
#include "ui/timelinecore/MyTrackControlItem.h"

class CBaseObject;
class CMyTrackBlock;
class CMyTrackHeader;
class CResourceVideo;
class CVideoObject;
namespace qc {
class CThumbnailRequester;
}

// Where a track control's paints send what they found missing: thumbnails to prepare, the flush
// of a video's thumbnails after a paint, waveforms to compute. The program's default goes to the
// caching threads of the application settings.
class ITrackMediaRequests {
public:
    virtual ~ITrackMediaRequests() = default;
    // The (source ms, tolerance ms) pairs the video's cache has no entry for; requested is the
    // number of cells looked up.
    virtual void QueueThumbnails(CResourceVideo* video, CVideoObject* object,
                                 const std::shared_ptr<qc::CThumbnailRequester>& requester,
                                 const std::vector<std::pair<std::int32_t, std::int32_t>>& missing,
                                 std::int32_t requested) = 0;
    // After a paint, for each video whose thumbnails were drawn, with its request count.
    virtual void QueueThumbnailFlush(CResourceVideo* video, std::int32_t count) = 0;
    virtual void QueueWaveform(CBaseObject* object) = 0;
};
ITrackMediaRequests& GetProgramMediaRequests();

class CMyTrackControl : public wk::TrackControl {
public:
    CMyTrackControl();
    ~CMyTrackControl() override;

    CMyTrackHeader* GetMyHeader() const;
    // Installs the timeline's painter for the "TimelineStyle" in force, labelling the ruler in the
    // owner's time-code format.
    void ApplyTimelineStyle();
    // The owner's time-code format record (it outlives the control), which the ruler labels
    // follow from the next paint on; null: the painter's own.
    void SetTimeCodeFormat(const qc::TimeCodeFormat* format);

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
    // Whether a block of the link on any row shows a selected object.
    bool IsLinkShownSelected(int link) const;
    // Whether the scene plays (link badges then light up only for their own selected object).
    void SetPlayingQuery(std::function<bool()> query) { m_PlayingQuery = std::move(query); }
    bool IsScenePlaying() const { return m_PlayingQuery && m_PlayingQuery(); }
    void DrawControl(gfx::Canvas& dc, const RECT& client) override;

    // The video thumbnails of a clip in its lane into its area (the block rectangle less any
    // waveform strip); true when it drew pictures or placeholders.
    bool DrawVideoThumbnails(gfx::Canvas& dc, CMyTrackBlock* block, const RECT& lane,
                             const RECT& area);
    // Whether the video object's thumbnail strip is hidden (its row too low), as the caching
    // threads read it.
    bool IsThumbnailStripHidden(const CBaseObject* video) const;
    // The thumbnail cells of a video block in the last paint that drew it: with a picture and
    // with a placeholder (nothing for a block no paint has drawn thumbnails of).
    struct ThumbnailCells {
        int Pictures = 0;
        int Placeholders = 0;
    };
    const ThumbnailCells* FindThumbnailCells(int objectId) const;
    void SetMediaRequests(ITrackMediaRequests* requests) { m_pMediaRequests = requests; }
    // The numbers placeholders of missing thumbnails start from are drawn from this generator.
    void SeedPlaceholders(std::uint32_t seed) { m_PlaceholderRandom.seed(seed); }

protected:
    BOOL OnMouseWheel(UINT flags, short delta, POINT pt) override;

private:
    const qc::TimeCodeFormat* m_pTimeCodeFormat = nullptr;
    // The kit's own block paint, with the overlays (NativeDraw, SelExtraWidth) off when asked.
    void KitDraw(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block, BOOL selected,
                 bool overlaysOff, bool selExtraOff = false);
    void DrawMixZones(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block,
                      const timeline::TrackBlockDrawContext& context, RECT rect, bool overlay);
    bool DrawWaveform(gfx::Canvas& dc, CMyTrackBlock* block, const RECT& strip, const RECT& rect);
    // A movement-map effect's block: a green strip along its bottom, red where the map lost its
    // point, then the selection or two boundary lines.
    void DrawMoveMapProgress(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block,
                             BOOL selected);
    // A vector shape's block while a movement map is edited: red over the frames its trajectory
    // did not track, then the selection or two boundary lines.
    static bool IsTrackedShape(const CBaseObject* object);
    void DrawShapeMovementProgress(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block,
                                   BOOL selected);
    void DrawProgressBounds(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block, BOOL selected);

    ITrackMediaRequests& MediaRequests() const;
    // Hands each video drawn in this paint, with its request count, to the flush.
    void FlushPaintedThumbnails();
    std::shared_ptr<qc::CThumbnailRequester> RequesterOf(const CBaseObject* video);
    // Draws a frame of the cache into a cell (cut to width) through the reused buffer.
    void DrawThumbnailPicture(gfx::Canvas& dc, const RECT& cell, int fullWidth,
                              const std::uint8_t* pixels, int width, int height, int rowBytes);
    void DrawPlaceholder(gfx::Canvas& dc, const RECT& cell, int fullWidth, int number,
                         COLORREF fill);

    timeline::CMixZoneState m_MixZones;
    std::unordered_map<int, RECT> m_DrawnRects;
    bool m_bBadgeFlag = false;
    std::function<bool()> m_PlayingQuery;
    // The video resources whose thumbnails this paint drew, in the order first drawn.
    std::vector<CResourceVideo*> m_PaintedVideos;
    std::unordered_map<int, std::shared_ptr<qc::CThumbnailRequester>> m_Requesters; // by object id
    // Cells drawn per video object: in this paint, and in the last paint that drew each.
    std::unordered_map<int, ThumbnailCells> m_PaintCells, m_ThumbnailCells;
    ITrackMediaRequests* m_pMediaRequests = nullptr;
    std::minstd_rand m_PlaceholderRandom{1};
    gfx::Image m_ThumbnailBuffer;
};
