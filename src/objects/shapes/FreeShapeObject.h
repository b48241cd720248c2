#pragma once
// CFreeShapeObject: a closed vector shape whose outline runs through control points, child
// objects of class 101 that carry their own position, time span and curve settings. The point
// list is cut into sub-shapes (contours with an orientation of their own, so that one can cut a
// hole into another); within a sub-shape, tracks of straight lines, splines or Bezier curves run
// from point to point. The points' curve approximations live in the points.

#include <agg_path_storage.h>

#include <cstdint>
#include <span>
#include <vector>

#include "model/objectbase/TrackingPoint.h"
#include "objects/shapes/BaseShapeObject.h"

// The path of a shape: AGG's path over a std::vector of vertices.
using ShapePath = agg::path_base<agg::vertex_stl_storage<std::vector<agg::vertex_d>>>;

// One point of the point list as the image was drawn from it: the unit of change detection.
struct ShapePointRecord {
    double x = 0; // image pixels
    double y = 0;
    std::int32_t TrackStartPoint = 0;
    std::int32_t NewShapeStartPoint = 0;
    std::int32_t CWStartPoint = 1;
    std::int32_t Mode = 0;
    std::int32_t PointsNumberPrevPath = 2;
    std::int32_t PointsNumberNextPath = 2;
    double ownLeft = 0; // the point's own position
    double ownTop = 0;
    std::uint8_t flags = 0;
    const CServicePoint* point = nullptr;
    friend bool operator==(const ShapePointRecord&, const ShapePointRecord&) = default;
};

// Samples per spline segment the drawing uses at most, whatever a file or a setting holds.
constexpr int kMaxApproximationPoints = 1000;

class CFreeShapeObject : public CBaseShapeObject {
public:
    static const ObjectClass kClass;
    CFreeShapeObject();
    ~CFreeShapeObject() override;

    const char* GetRuntimeClassName() const override { return "CFreeShapeObject"; }
    bool IsKindOf(std::string_view className) const override;
    CFreeShapeObject* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void SetRect(double left, double top, double right, double bottom) override;
    void SetRectFromCRect(const RECT& rect) override;
    void Select(int selected) override;
    void AssignDefaultName() override;
    void PreparePreOwnBufferedImage() override;
    void InvalidateCache(bool withChildren = false) override;
    bool RefreshCurves() override;
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    const GridItemRef& GetCategoryRow() const { return m_Category; }
    // While a point is edited the shape's rectangle moves without its points.
    bool HasShapeEditingState() const override {
        return m_EditedPoint != 0 || m_EditingPoints != 0;
    }
    void AddDefaultPoints() override;
    // The point bookkeeping of the canvas: the editing state is the edited-point field, the
    // pending point the point marker.
    int GetPointEditingState() const override { return m_EditedPoint; }
    void SetPointEditingState(int state) override { m_EditedPoint = state; }
    int GetPendingPoint() const override { return m_PointMarker; }
    void SetPendingPoint(int point) override { m_PointMarker = point; }
    void ClearSecondPendingPoint() override { m_SecondPendingPoint = -1; }
    int GetSecondPendingPoint() const { return m_SecondPendingPoint; }
    void SetSecondPendingPoint(int point) { m_SecondPendingPoint = point; }
    int GetNewPointPosition() const override { return m_NewPointAfter; }
    void SetNewPointPosition(int pointId) { m_NewPointAfter = pointId; }
    // The shape follows its moved control point: curves and rectangle anew, the point keeping
    // its place on the canvas.
    void RebuildAroundPoint(CBaseObject* point) override;

    // ---- the shape's own operations
    // The control points shown at the container's current time, in child order.
    std::vector<CServicePoint*> CollectServicePoints();
    // The records of the points at the zoom, with positions in image pixels.
    std::vector<ShapePointRecord> BuildPointRecords(const std::vector<CServicePoint*>& points,
                                                    double zoom, CPointD origin) const;
    // The closed path of every sub-shape. Variant 0 maps curve points by zoom × point − origin
    // (drawing), variant 1 by point − origin (the path shown on the canvas).
    virtual void BuildPath(int variant, ShapePath& path,
                           const std::vector<ShapePointRecord>& records, double zoom,
                           CPointD origin);
    // One sub-shape's closed path, oriented by its first point.
    virtual void BuildSubShapePath(int variant, ShapePath& path,
                                   std::span<const ShapePointRecord> records, double zoom,
                                   CPointD origin);
    // With clip borders off: the rectangle becomes the box of the points and their curves, the
    // points keeping their place.
    virtual void FitRectToPoints(bool notify);
    // Splits the list into sub-shapes and computes the curve points of each.
    virtual void UpdateCurves(const std::vector<CServicePoint*>& points, double zoom);
    // The curve points of one sub-shape from the points' own positions.
    virtual void ComputeCurves(const std::vector<CServicePoint*>& points);
    // The path shown on the canvas: each record (image pixels, built at the zoom with the image
    // origin) takes its point's tracked position (through the motion of what the point hangs on:
    // its own effects and its parents'), then the curves of each sub-shape are computed from the
    // records. The points' curve points are left in image pixels until UpdateCurves runs again.
    virtual void UpdateCurvesFromRecords(std::vector<ShapePointRecord>& records, double zoom,
                                         CPointD origin);
    // As ComputeCurves from the records' positions; a Bezier control point is the point's own
    // position plus its handle, at the zoom, taken through the same motion.
    virtual void ComputeCurvesFromRecords(std::span<const ShapePointRecord> records, double zoom,
                                          CPointD origin);
    // Whether the canvas path is built from tracked records (the polyline measures its own
    // segments and shows its path through the object's transforms instead).
    virtual bool TracksServicePath() const { return true; }
    virtual void SetFillColor(std::uint32_t colour);
    // Strokes the path with the pen at the width given and draws it.
    virtual void DrawPathOutline(ShapePath& path, double penWidth, ShapeRenderTarget& target);
    // True when the records differ from the ones the image was drawn from.
    virtual bool PointsChanged(const std::vector<ShapePointRecord>& records) const;
    // How far the stroke reaches outside the path.
    virtual double GetStrokeExtent(double penWidth) const { return penWidth / 2; }

    // Shapes the handles for a new point dropped on the Bezier segment that starts at
    // points[start] (its curve piece hit is given), so that the two segments through the new
    // point trace the old curve; on a segment without handles the point moves onto the line.
    // False (nothing changed) when the segment has no end or the search for the curve position
    // does not settle within maxIterations.
    bool SplitBezierAtPoint(const std::vector<CServicePoint*>& points, std::size_t start,
                            std::size_t piece, CServicePoint& point, int maxIterations = 1000);

    // ---- point editing
    // The segment of one sub-shape's points through an 8 × 8 box (at 96 dpi, scaled by dpiScale)
    // 4 pixels up and left of (x, y) × zoom: the start point's index and id, its track's mode and
    // the curve piece hit; start id -1 without a hit. The last segment closes back to the first.
    struct SegmentHit {
        int startId = -1;
        int mode = -1;
        std::size_t start = 0;
        std::size_t piece = 0;
    };
    SegmentHit FindSegmentAt(const std::vector<CServicePoint*>& points, double x, double y,
                             double dpiScale = 1.0);
    // Where a new control point goes: the id of the point it follows (-1: at the end) and the
    // mode of that segment's track (of the last track without a hit, -1 without any). On a Bezier
    // segment the new point is marked as just created and its handles keep the curve.
    std::pair<int, int> FindInsertPosition(CServicePoint& point, double dpiScale = 1.0);
    // The automatic handles of the points [first, end) of one path from their neighbours in it
    // (the first and the last point neighbours of each other): each point's out-handle is a sixth
    // of the way from its previous to its next point, its in-handle the opposite; a point that
    // starts a new shape gets its closed-polygon bit.
    void RecalcPathControlPoints(const std::vector<CServicePoint*>& points, std::size_t first,
                                 std::size_t end);
    // Both handles of the points [first, end) set to zero; a sub-shape's start becomes closed.
    void ResetPointHandles(const std::vector<CServicePoint*>& points, std::size_t first,
                           std::size_t end);
    // A gradient brush's vector follows the edges of the rectangle that moved from oldRect.
    bool AdjustGradientToRect(const CRectD& oldRect);

    // Handles of the points: type 32 + id a point, -(32 + id) the active handle of the selected
    // point; the gradient vector's 1..3 come first while it is shown. -1: nothing.
    int HitTestPoints(bool handlesOnly, POINT point, const RECT& rect, bool ctrl) const;
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    int HitTestHandleTypes(POINT point, const RECT& rect, bool ctrl) const;
    void SelectHandle(int handleType);
    // The canvas editor's protocol over the above: the handle type under a point (Ctrl read from
    // the keyboard), choosing it, and dragging it by the rectangle the editor moves (canvas
    // units: the point's rectangle, or the frame for the gradient's handles).
    int GetPointHit(POINT point, const RECT& rect, const IDiagramEditor* editor) const override;
    // Over a point (hit code 10 with its handle type): the handle cursor for a point without
    // handles while Ctrl is held and nothing but drawing goes on, and for a point whose handle
    // is active; in the editor's insert mode the insert cursor over the drawn path, else the
    // arrow; otherwise the object's cursor.
    EntityCursor GetCursor(int hitCode, int handleType,
                           const IDiagramEditor* editor) const override;
    // Without the frame ("ShowRect" off) only the canvas editor frames the shape; nothing is
    // framed while a control point is drawn continuously or a point or handle is dragged.
    SelectionFrameParts GetSelectionFrameParts() const override;
    void SetActivePoint(int handleType) override { SelectHandle(handleType); }
    int GetActivePoint() const override { return m_SelectedPoint > 0 ? 32 + m_SelectedPoint : -1; }
    void BeginPointDrag(int handleType) override;
    void DragPoint(int handleType, const CRectD& rect) override;
    int GetSelectedHandle() const { return m_SelectedPoint; }
    void BeginHandleDrag(int handleType, bool ctrl);
    using CBaseShapeObject::GetFrameRect;
    CRectD GetFrameRect(int handle) const override;
    void SetFrameRect(int handle, double x1, double y1, double x2, double y2) override;
    double GetRight(int handle) const override;
    double GetBottom(int handle) const override;
    double GetLeft(int handle) const override {
        return handle >= 32 || handle <= -32 ? GetRight(handle) : CBaseShapeObject::GetLeft(handle);
    }
    double GetTop(int handle) const override {
        return handle >= 32 || handle <= -32 ? GetBottom(handle) : CBaseShapeObject::GetTop(handle);
    }
    using CBaseShapeObject::GetBottom;
    using CBaseShapeObject::GetLeft;
    using CBaseShapeObject::GetRight;
    using CBaseShapeObject::GetTop;
    // Over the canvas image: the base shape's arrow, then, for a selected or opened shape with
    // "DrawPath" on, its path stroked 2 px wide in the control points' colour.
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    // The point keeps its place on the canvas while the rectangle is fitted to the points.
    void KeepPointInPlace(CServicePoint& point);
    // The path last drawn over the canvas (canvas pixels; empty until drawn), and whether a
    // canvas point lies within 4 pixels (at 96 dpi, scaled by dpiScale) of one of its segments:
    // where a click inserts a point.
    const std::vector<CPointD>& GetServicePath() const { return m_ServicePath; }
    void SetServicePath(std::vector<CPointD> path) { m_ServicePath = std::move(path); }
    bool IsOverServicePath(CPointD point, double dpiScale = 1.0) const;
    // Set by the canvas while it draws a shape point by point: dragging a point that was just
    // created in a Bezier track then pulls its handles out instead of moving it.
    void SetContinuousDrawing(bool on) { m_ContinuousDrawing = on; }
    // The control point with that object id among the children (null: none).
    CServicePoint* FindPoint(int id) const;

    // Draws into the canvas for a target rectangle in 1/4096 pixel.
    void PrepareImage(const FixedRect& target);

    std::int32_t GetApproximationPtCount() const { return m_ApproximationPtCount; }
    void SetApproximationPtCount(std::int32_t count) { m_ApproximationPtCount = count; }
    bool GetClipBorders() const { return m_ClipBorders != 0; }
    void SetClipBorders(bool on) { m_ClipBorders = on ? 1 : 0; }
    bool GetDrawPath() const { return m_DrawPath != 0; }
    void SetDrawPath(bool on) { m_DrawPath = on ? 1 : 0; }
    bool AreCurvesValid() const { return m_CurvesValid; }
    int GetSelectedPoint() const { return m_SelectedPoint; }
    // The two editing fields: the point being edited (0 none) and the flag of a point drag.
    void SetEditingState(std::int32_t editedPoint, bool dragging) {
        m_EditedPoint = editedPoint;
        m_EditingPoints = dragging ? 1 : 0;
    }
    void SetSelectedPoint(int id) { m_SelectedPoint = id; }

protected:
    // The samples per spline segment the drawing uses (the setting within 1 … the maximum).
    int ApproximationSamples() const;
    // Refreshes the point-gradient lights; true when they changed.
    bool RefreshLights(const std::vector<CServicePoint*>& points, double zoom, CPointD origin,
                       int width, int height);

    std::vector<ShapePointRecord> m_PointSnapshot;
    bool m_CurvesValid = false;
    double m_CurveScale = 0;
    std::int32_t m_ApproximationPtCount = 20;
    std::int32_t m_ClipBorders = 0;
    std::int32_t m_DrawPath = 1;
    double m_DragStart[4] = {0, 0, 0, 0};
    std::int32_t m_SelectedPoint = -1;
    std::int32_t m_PointMarker = -1;
    std::int32_t m_SecondPendingPoint = -1;
    std::int32_t m_NewPointAfter = -1;
    bool m_Fitting = false;
    bool m_ContinuousDrawing = false;
    std::vector<CPointD> m_ServicePath;
    std::int32_t m_EditedPoint = 0;
    std::uint8_t m_EditingPoints = 0;
    // The category and the "Number of points" row a derived class shows (not owned by the shape).
    GridItemRef m_Category;
    GridItemRef m_PointCountRow;
};
