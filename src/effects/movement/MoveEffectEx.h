#pragma once
// The trajectory movement effect (1002): moves its parent object along the points (1003) under
// it during its lifetime. It orders the points, builds the vertex lists of curved spans (spline,
// Bezier), distributes each span's frames over its segments with delays and acceleration, and
// derives the start times of the points inside a span. The object base evaluates the position at
// a frame from these results (IMovementPoint); the effect changes how the object is drawn, never
// where. In a tracking scene it also keeps one tracking record per frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "effects/movement/MovePointEffect.h"
#include "model/objectbase/EffectMember.h"
#include "model/objectbase/MovementPath.h"
#include "model/project/MoveMapBuilder.h"
#include "pixel/core/ImageView.h"

namespace qc::effects {

class CMoveEffectEx : public CEffectMember<CMoveEffectEx, CBaseEffect>,
                      public IMoveEffectPath,
                      public qc::project::ITrajectoryPoints {
public:
    static constexpr const char* kClassName = "CMoveEffectEx";
    static const ObjectClass kClass;
    CMoveEffectEx();
    ~CMoveEffectEx() override;

    void Copy(const CDiagramEntity* source, int flags) override;
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    void SetRect(double left, double top, double right, double bottom) override;

    // ---- path and timing ----
    // The class-1003 children in path order: each key point followed by the points it owns.
    std::vector<CMovePointEffect*> CollectPathPoints(bool visibleOnly) const;
    // All points, key and not, by start time (a non-key point first on a tie); without the
    // non-key points before the first key point when `dropLeading`.
    std::vector<CMovePointEffect*> SortPathPoints(bool visibleOnly, bool dropLeading) const;
    // Sets each point's owner key point.
    void RelinkPathPoints() override;
    // Fills every ordered point's vertex list.
    void BuildPointPaths(const std::vector<CMovePointEffect*>& points);
    // The whole timing; true when a point's start time moved.
    bool RebuildPath(int notify = 0) override;
    // With "Lock to parent duration": the point times follow the new duration.
    void RescalePathTiming(int oldDuration, int newDuration) override;
    // The handles follow a resized parent.
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;
    // The direction of motion (degrees, y down) at effect frame `frame`; none when the object
    // does not move there or the span holds or jumps.
    std::optional<double> GetDirectionAngle(int frame) const;

    // The per-frame hook: hides the object while a movement map has lost its target, and with
    // "Rotate object" turns the picture to the direction of motion (a cache re-centred on a moved
    // object until the frame changes).
    void ApplyFilter(CBufferedImage* clip, POINT clipPosition,
                     const PreparedPicture& input) override;
    bool IsAnimatedAt(int time) const override;
    // The direction plus "Rotate angles" at effect frame `frame`; none without rotation.
    std::optional<double> RotationAngleAt(int frame) const;

    // ---- the path on the canvas ----
    // A point of the path wins over the path: the path answers no where a point answers yes.
    bool BodyInRect(RECT rect) const override;
    int GetHitCode(POINT point, const IDiagramEditor* editor) const override;
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    EntityCursor GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const override;
    // The path overlay (spans alternating the path and the light colour, arrowheads on straight
    // pieces past 70 px, the current position), or the tracking records in a tracking scene.
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    // Whether the path and its points show their overlays: always with the display option 0, else
    // while the moved object, the trajectory or one of its points or maps is selected.
    bool IsOverlayShown() const;
    // A handle marker at every visible point.
    void DrawSelectionFrame(CBufferedImage& image, const RECT& rect) const override;
    // The colours from the editor background (packed 0x00BBGGRR).
    static COLORREF PathColour(COLORREF background);
    static COLORREF LightPathColour(COLORREF background);

    // ---- the outline turned with the object ----
    // While shown at the cursor with "Rotate object" on and a direction there: the points turned
    // about the rectangle's centre by the direction plus "Rotate angles" (back by it when
    // transformed into the object).
    void GetOutline(double zoom, const CRectD& rect, std::vector<CPointD>* points,
                    int midpoints) const override;
    bool GetTransformedOutline(double zoom, CRectD* rect, std::vector<CPointD>* points,
                               int flag) override;
    // The outline's turn at the cursor: "Rotate angles" at the rounded remapped frame plus the
    // direction; none without rotation or direction.
    std::optional<double> OutlineAngleAt(int frame) const;

    // ---- the property grid ----
    // "Rotate angles" and "Mode" are read-only while "Rotate object" is off.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // "Number of points" rebuilds the path and places the object again; "Rotate object" switches
    // the two rotation rows.
    int OnPropertyChanged(PropertyChange& change) override;

    int NumberOfPoints() const;
    bool IsPrecisionMode() const;
    bool IsLockedToParentDuration() const;
    void SetLockToParentDuration(bool on);
    bool IsRotating() const;
    void SetAppending(bool on) { m_Appending = on; }

    // ---- tracking records ----
    const std::vector<PathFrameRecord>& GetFrameRecords() const override { return m_Records; }
    std::vector<PathFrameRecord>* EditFrameRecords() override { return &m_Records; }
    const std::vector<std::uint8_t>* GetTrackingStates() const override { return &m_States; }
    std::vector<std::uint8_t>* EditTrackingStates() override { return &m_States; }
    int GetTrackingType() const override { return m_TrackingType; }
    int GetLostDuration() const override { return m_LostDuration; }
    void SetTrackingType(int index) { m_TrackingType = index; }
    void SetLostDuration(int frames) { m_LostDuration = frames; }
    int GetTrackingPos() const override { return m_TrackingPos; }
    // The anchor of record `index` by "TrackingPos" (0 the mean, 1..4 the box's corners from the
    // top-left clockwise).
    CPointD GetTrackingAnchorAt(std::size_t index) const;
    // What a movement map is built from: one record per frame, its state and anchor.
    std::size_t GetPointRecordCount() const override { return m_Records.size(); }
    std::uint8_t GetPointRecordType(std::size_t index) const override {
        return index < m_States.size() ? m_States[index] : 0;
    }
    std::pair<double, double> GetPointPosition(std::size_t index) const override {
        const CPointD p = GetTrackingAnchorAt(index);
        return {p.x, p.y};
    }
    void SetTrackingPos(int anchor) { m_TrackingPos = anchor; }
    // Replaces the records and their states (1: tracked).
    void SetFrameRecords(std::vector<PathFrameRecord> records, std::vector<std::uint8_t> states);
    // Of the movement map over the frame (trajectory-local): 1 hides the object, 0 leaves the
    // picture unrotated, none lets the rotation run.
    std::optional<int> LostMapCheck(int frame) const;

private:
    bool InTrackingMode() const;
    void DrawRotation(CBufferedImage& source, int frame, const PreparedPicture& input);
    std::unique_ptr<qc::pixel::EffectKernelParams> m_Kernel;
    PreparedPicture m_Output;
    std::int32_t m_ShiftX = 0, m_ShiftY = 0;
    // Walks every line of the path (zoom z, rounded when `rounded`) until `visit` says stop;
    // curved pieces also report their end vertices to `vertex`.
    bool WalkPath(double z, bool rounded, const std::function<bool(POINT, POINT)>& line,
                  const std::function<bool(POINT)>& vertex) const;
    std::vector<PathFrameRecord> m_Records;
    std::vector<std::uint8_t> m_States;
    std::int32_t m_TrackingType = 0, m_TrackingPos = 0, m_LostDuration = 20;
    bool m_Appending = false;
};

} // namespace qc::effects
