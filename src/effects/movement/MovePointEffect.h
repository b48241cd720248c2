#pragma once
// The point movement effect (1003): one point of a trajectory. It holds where the object passes
// (the bottom-right corner of its rectangle), when (its start time), how long it rests there (its
// delay) and, on a key point, how the object moves along the span that starts there: the mode,
// the start speed and the spline neighbours. In Bezier mode it has two handles, kept as offsets
// from the point in pixels and in fractions of the moved object's size. The trajectory (1002)
// writes the derived path and timing fields; the object base reads them through IMovementPoint.

#include <array>
#include <cstdint>
#include <vector>

#include "model/objectbase/EffectMember.h"
#include "model/objectbase/MovementPath.h"
#include "model/params/GridItem.h"

class CObjectFactory;
namespace gfx {
class Canvas;
}

namespace qc::effects {

// The stored section of points and trajectories.
extern const FMTID FMTID_MovePoint; // {57EEB338-A288-40C3-A8CE-60D7B5EF98C5}

enum MoveMode : int {
    kMoveLinear = 0,
    kMoveHoldToNext = 1,
    kMoveJumpAfterDelay = 2,
    kMoveSpline = 3,
    kMoveBezier = 4,
};

// Hit codes of a point: its body, its first and second handle.
constexpr int kHitPointBody = 1;
constexpr int kHitFirstHandle = 20;
constexpr int kHitSecondHandle = 21;

class CMovePointEffect : public CEffectMember<CMovePointEffect, CBaseEffect>,
                         public IMovementPoint {
public:
    static constexpr const char* kClassName = "CMovePointEffect";
    static const ObjectClass kClass;
    CMovePointEffect();

    void Copy(const CDiagramEntity* source, int flags) override;
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    OwnOffsets* GetOwnOffsets() override { return &m_Handles; }
    CRectD GetMotionPointRect() const override;
    // The point's handle square (half a selection marker about its position) is its body.
    bool BodyInRect(RECT rect) const override;
    int GetHitCode(POINT point, const IDiagramEditor* editor) const override;
    // The handle squares (20, 21) in effective Bezier mode; inside the point's own square the
    // point (1) unless the editor draws a new object or Ctrl is held.
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    EntityCursor GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const override;
    const MovementPointData& GetPointData() const override { return m_Data; }
    // The canvas editor's handle drags (hit codes 20, 21; Ctrl from the input state).
    void BeginPointDrag(int hitCode) override;
    void DragPoint(int hitCode, const CRectD& rect) override;
    // Shown while visible and the trajectory is shown at the cursor.
    bool IsShownAtCursor() const override;
    bool UpdateShownAtCursor() override;

    // ---- on the canvas ----
    // Only the point's handle square; in effective Bezier mode its handles too.
    SelectionFrameParts GetSelectionFrameParts() const override;
    void DrawSelectionFrame(CBufferedImage& image, const RECT& rect) const override;
    // The handle ends (z (p + h), through the trajectory's point mapping) in canvas pixels.
    CPointD HandleEnd(int hitCode, double zoom) const;
    void DrawControlHandles(CBufferedImage& image) const;
    // The point's dot and the moved object's outline about it, while the moved object or the
    // trajectory is selected (or the trajectory shows its overlay always).
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    // Whether the outline of the moved object is drawn at this point: always while selected or
    // without a cursor; else only at the first and last point and the points nearest before
    // and after the cursor.
    bool ShowsMovedOutline() const;

    // ---- the property grid ----
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    // The read-only rules applied to the rows made by the last fill.
    void ApplyReadOnlyRules();

    // The point's position (right, bottom of its rectangle).
    CPointD Position() const { return {GetRight(), GetBottom()}; }
    void SetPosition(double x, double y) { CDiagramEntity::SetRect(x, y, x, y); }

    // ---- settings ----
    bool IsKeyPoint() const { return m_TrackStartPoint != 0; }
    void SetKeyPoint(bool on) { m_TrackStartPoint = on ? 1 : 0; }
    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    int GetDelay() const { return m_Delay; }
    void SetDelay(int frames) { m_Delay = frames < 0 ? 0 : frames; }
    double GetAcceleration() const { return m_Acceleration; }
    // Clamped to 0..200 percent; outside 99.9999..100.0001 the span is accelerated.
    void SetAcceleration(double percent);
    bool IsAccelerated() const { return m_Accelerated; }
    double AccelerationRatio() const { return m_Acceleration / 100.0; }
    int GetPrevPathPoints() const { return m_PrevPath; }
    int GetNextPathPoints() const { return m_NextPath; }
    void SetSplineNeighbours(int previous, int next);

    // The delay in frames for a duration in milliseconds at the scene's rate: the integer part of
    // ms x fps (plus a hair for rounding noise) over 1000, rounded up; never negative.
    static int DelayFramesFromMs(double ms, double fps);
    // Read-only rules of the settings: the start time, mode and start speed are edited only on a
    // key point (the trajectory derives the others' times); the spline neighbours only on a key
    // point in spline mode.
    bool AreSpanSettingsEditable() const { return IsKeyPoint(); }
    bool ArePointsNumbersEditable() const { return IsKeyPoint() && m_Mode == kMoveSpline; }

    // ---- handles ----
    CPointD FirstHandle() const { return {m_Handles.Pixels[0], m_Handles.Pixels[1]}; }
    CPointD SecondHandle() const { return {m_Handles.Pixels[2], m_Handles.Pixels[3]}; }
    void SetHandles(CPointD first, CPointD second);
    bool IsSymmetric() const { return m_Symmetric; }
    void SetSymmetric(bool on) { m_Symmetric = on; }
    bool HasNoHandles() const;
    bool IsCurvedMode() const { return m_Mode == kMoveSpline || m_Mode == kMoveBezier; }
    // Follows the owner key point; true when it is in Bezier mode.
    bool IsEffectiveBezier() const;
    // Remembers the point and the dragged handle's offset; Ctrl on two empty handles pulls both
    // out symmetrically.
    void BeginHandleDrag(int hitCode, bool ctrl);
    // The drag's new handle end (the entity's right, bottom): true when the handle moved.
    bool DragHandleTo(int hitCode, double right, double bottom, bool ctrl);
    // Sets one handle (20 the first, any other the second) and the other by the symmetry rules.
    bool SetControlPoint(int hitCode, double x, double y, bool ctrl);
    void MirrorOtherHandle(int hitCode) override;
    void ResetHandles() override;
    void ClearPullOutFlag() { m_PullOut = false; }
    // 21 inside the second handle's square, 20 inside the first's, else 0 (empty handles only
    // with Ctrl). The squares have half-sizes `halfX`, `halfY` canvas pixels at `zoom`.
    int GetControlPointHit(CPointD canvasPoint, double zoom, double halfX, double halfY,
                           bool ctrl) const;

    // ---- what the trajectory derives ----
    CMovePointEffect* m_Owner = nullptr;
    std::vector<CurveSample> m_Path;
    double m_PathLength = 0;
    double m_SegmentLength = 0;
    int m_SegmentFrames = 0;
    int m_SpanSegments = 0;
    double m_SpanLength = 0;
    int m_SpanFrames = 0;
    int m_SpanDelay = 0;
    double m_AccelerationStep = 0;
    double m_StartSpeed = 0, m_EndSpeed = 0, m_SegmentAcceleration = 0;
    void ClearPath();
    void ComputePathLengths();
    // Copies the derived fields into what the object base reads.
    void PublishPointData(int trackStartIndex);

private:
    std::int32_t m_TrackStartPoint = 1;
    std::int32_t m_Mode = kMoveBezier;
    double m_Acceleration = 100;
    bool m_Accelerated = false;
    std::int32_t m_Delay = 0;
    std::int32_t m_PrevPath = 0, m_NextPath = 0;
    bool m_Symmetric = true;
    OwnOffsets m_Handles;
    // Handle drag.
    CPointD m_DragStart{}, m_DragHandle{};
    bool m_PullOut = false;
    MovementPointData m_Data;
    // The rows of the last grid fill.
    struct GridRows {
        GridItemRef category, keyPoint, acceleration, mode, prevPath, nextPath, delay, delayMs,
            delayFrames;
    } m_Rows;
    // The members of the edit group that take a change (this point first).
    std::vector<CMovePointEffect*> GroupPoints(CMovePointEffect* source);
    void AfterGroupChange(const std::vector<CMovePointEffect*>& points);
    void ShowDelayRows();
};

// Registers the movement effects (move 1001, trajectory 1002, point 1003).
void RegisterMovementEffectClasses(CObjectFactory& factory);

// A trajectory's children (points, movement maps) are shown at the cursor while visible and their
// trajectory is; the update releases the child's caches once it is not.
bool IsShownWithTrajectory(const CBaseObject& child);
// The background of the canvas that shows the object's container (white without one): the
// overlays' colours are taken from it.
std::uint32_t CanvasBackgroundOf(const CBaseObject& object);
// The anchor dot of a point or movement map at canvas pixel (x, y): radii 3 px at 96 dpi, in the
// background xor (0x5F, 0x9F, 0x9F).
void DrawAnchorDot(gfx::Canvas& dc, double x, double y, std::uint32_t background);
// A dashed rectangle 1 unit wide in the background xor (0x9F, 0x5F, 0x5F): the moved object's
// bounds or outline.
void DrawDashedBox(gfx::Canvas& dc, const CRectD& box, std::uint32_t background);
bool UpdateShownWithTrajectory(CBaseObject& child);

} // namespace qc::effects
