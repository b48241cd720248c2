#pragma once
// CTrackingPoint (class 102): a point entity of the scene (its rectangle has left = right and
// top = bottom) with the light a point-gradient brush takes from it: on/off, colour, opacity
// (0..255) and weight (hundredths), all key-framed over the point's duration.
// CServicePoint (class 101): the control point of free shapes and polylines, a tracking point
// with the service point's data (track and shape starts, curve mode, Bezier handles) and the
// curve points its owner computes for the segment that starts at it.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/entities/EntityServices.h"
#include "model/entities/ServicePointData.h"
#include "model/objectbase/BaseObject.h"
#include "model/params/GridItem.h"

class CObjectFactory;
class CParameterButton;

// A light of the point-gradient brush as a point gives it at a local time.
struct PointLight {
    double x = 0;
    double y = 0;
    double r = 0, g = 0, b = 0, a = 0;
    double weight = 0;
};

class CTrackingPoint : public CBaseObject {
public:
    static const ObjectClass kClass;
    CTrackingPoint();
    const char* GetRuntimeClassName() const override { return "CTrackingPoint"; }
    bool IsKindOf(std::string_view className) const override;
    CTrackingPoint* Clone(int flags) override;

    // The light at the point's local time (frames): false when the light is off or its weight is
    // zero.
    bool GetLightAt(int localTime, PointLight* light) const;

    // What a polyline takes from the point: its colour group (check, colour, opacity, weight)
    // and its width group (check, width); null where the point has no such parameter.
    struct PolylineParameters {
        const CBaseParameter* colourOn = nullptr;
        const CBaseParameter* colour = nullptr;
        const CBaseParameter* opacity = nullptr;
        const CBaseParameter* weight = nullptr;
        const CBaseParameter* widthOn = nullptr;
        const CBaseParameter* width = nullptr;
    };
    PolylineParameters GetPolylineParameters() const;

    // The three groups of per-point settings behind their check boxes.
    enum Group { kGradientGroup = 0, kPolylineColorGroup = 1, kPolylineWidthGroup = 2 };
    bool IsGroupChecked(int group) const;
    void SetGroupChecked(int group, bool checked);

    // "ParamCount" and "ParamSets" (the checked groups) in the point's own section, then the
    // object base.
    using CBaseObject::Load;
    using CBaseObject::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    // The top-left handle square (code 2) is the point's body.
    bool BodyInRect(RECT rect) const override;
    int GetHitCode(POINT point, const IDiagramEditor* editor) const override;
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    // The move cursor for 1, 2 and 7; resource 330 for the handle codes 20 and 21.
    EntityCursor GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const override;
    // The dot (and, highlighted, the ring) at the point's drawn place on the canvas picture.
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    // A handle square of the selection-marker size at the point's drawn place.
    void DrawSelectionFrame(CBufferedImage& image, const RECT& rect) const override;
    // The parent's draw rectangle (the own one without a parent).
    CRectD GetDrawRect() const override;
    // Editing a group's colour, opacity or weight checks its box (the polyline colour's weight
    // excepted).
    int OnPropertyChanged(PropertyChange& change) override;
    // The group switch of an edited parameter.
    void OnGroupParameterEdited(const CBaseParameter* parameter);
    void AssignDefaultName() override;

    // The colour of the point's dot (RGBA, red in the low byte).
    virtual std::uint32_t GetPointColor() const;
    // A point taken through this point's motion, relative to the origin.
    virtual CPointD MapPointThroughMotion(CPointD point, CPointD origin) const;
    virtual POINT MapPointThroughMotionInt(POINT point, POINT origin) const;

    // Set by whoever wants the point noticed; drawn with a ring; never stored.
    bool m_bHighlighted = false;

protected:
    // The class (id, type text, kind flags) and the four light parameters.
    explicit CTrackingPoint(const ObjectClass& objectClass);
};

class CServicePoint : public CTrackingPoint, public CServicePointData {
public:
    // Hit codes of the red and the green handle.
    static constexpr int kHitControlHandleRed = 20;
    static constexpr int kHitControlHandleGreen = 21;
    static const ObjectClass kClass;
    CServicePoint();
    const char* GetRuntimeClassName() const override { return "CServicePoint"; }
    bool IsKindOf(std::string_view className) const override;
    CServicePoint* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;

    // Marker colour: red for a track start, else teal (RGBA).
    std::uint32_t GetMarkerColor() const;

    // True when the parent is a free shape or polyline holding this point among its control
    // points and, while the canvas draws continuously, the point starts a track or its handles
    // changed.
    bool IsEditable(bool continuousDrawing = false) const;

    // The screen position of handle i (0 red, 1 green) for hit testing: ((left + cp.x)·zoom,
    // (top + cp.y)·zoom) rounded.
    // With an origin (the point's drawn position on the canvas window): origin + cp·zoom rounded.
    POINT GetHandleHitPosition(int handle, std::optional<POINT> origin = std::nullopt) const;
    // -1 when neither handle lies within dpiScale·3 of the point, else 1 with the red or green
    // bit set. When both do, the nearest track start at or before this point among the parent's
    // control points (never the first) decides by its clockwise flag: set means green.
    int HitTestControlHandles(POINT point, double dpiScale = 1.0,
                              std::optional<POINT> origin = std::nullopt);

    // A handle drag: BeginPointDrag keeps the point's right/bottom and the active handle's
    // offset; DragPoint moves the active handle by the rectangle's right/bottom travel;
    // EndPointDrag is the release (handles changed and placed by the user, the drag bits
    // cleared).
    // Over a handle of a selected (or the canvas's target) editable point: 20 for the red handle,
    // 21 for the green one (the body still wins unless Ctrl is held).
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    // A control point is hit and framed as any object of the canvas.
    bool BodyInRect(RECT rect) const override { return CBaseObject::BodyInRect(rect); }
    int GetHitCode(POINT point, const IDiagramEditor* editor) const override {
        return CBaseObject::GetHitCode(point, editor);
    }
    CRectD GetDrawRect() const override { return CBaseObject::GetDrawRect(); }
    // The handle cursor (resource 330) over the body of the one selected point without handles
    // while Ctrl is held and nothing else goes on.
    EntityCursor GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const override;

    // The two handles of the one selected editable point over the canvas picture (context).
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    // The tracking point's rows, then, while the publisher configuration asks for them, the
    // category "CP / Control point settings" with the four handle offsets ("%0.3f").
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // A press of the settings button shows its menu through the menu service and runs the chosen
    // item; an edit of the four offset rows sets the handles (four zeros reset them).
    int OnPropertyChanged(PropertyChange& change) override;
    // The grid was emptied: the handle rows are forgotten with the parameters' rows.
    void ReleaseGridItems() override;
    // An editable point is framed by its rectangle at its zoom.
    CRectD GetFrameRect() const override;
    // A unique title among the container's service points.
    void AssignDefaultName() override;

    void BeginPointDrag(int code) override;
    void DragPoint(int code, const CRectD& rect) override;
    void EndPointDrag(int code) override;

    // Moving the point rebuilds its owner shape from the points (a free shape or polyline with
    // the object's notifications on and not held in point editing by the canvas), keeping the
    // shape's other end point (the first of its first two points that is not this one) where
    // it is shown on the canvas.
    void SetRect(double left, double top, double right, double bottom) override;
    // A point of this control point's (canvas units × zoom) where its owner shows it: through
    // the owner's turn and transforms, relative to the origin.
    CPointD MapPointThroughMotion(CPointD point, CPointD origin) const override;
    POINT MapPointThroughMotionInt(POINT point, POINT origin) const override;

    // Moves the active handle (see CServicePointData) and lets the parent recompute m_CPRel.
    void MoveActiveHandle(double x, double y, bool ctrlHeld);
    // m_CPRel from m_CP and the parent's drawing size; nothing without a parent.
    void UpdateHandlesRelative();

    // The "Curve point settings..." menu (resource 581) with its items enabled by the handles.
    std::vector<MenuItem> GetCurvePointMenu() const;
    // The items of the "Curve point settings..." menu (resource 581), ids 1..5.
    bool IsCurvePointCommandEnabled(int id) const;
    bool RunCurvePointCommand(int id);
    // The four handle offsets entered in the property grid (red x, red y, green x, green y).
    void SetHandlesFromGrid(const CPHandles& values);

    CParameterButton* GetParamButton() const { return m_ParamButton; }

    // The approximation of the segment from this point to the next, starting with the point
    // itself (object coordinates); filled by the owner shape, never stored.
    std::vector<CPointD> m_PathPoints;
    // The shape a point drawn on the canvas starts (held, shared by the point's copies): when the
    // point is added to a scene whose objects hold no owner of its, a copy of this shape goes in
    // with it and the point becomes that shape's first point.
    ObjectRef m_ShapePrototype;

private:
    void AddParamButton();
    CParameterButton* m_ParamButton = nullptr;
    CPointD m_DragStartCP{};
    CPointD m_DragStartPos{};
    // The rows of the handle offsets: red x, red y, green x, green y.
    std::vector<GridItemRef> m_CPGridItems;
};

void RegisterPointObjectClasses(CObjectFactory& factory);

// Whether service points show the rows of their handle offsets (the publisher configuration's
// choice, set at start-up; off by default).
void SetControlPointRowsShown(bool shown);

// The mark of a tracking point over a canvas picture (whose origin is subtracted): a dot of radii
// (rx, ry) in RGBA and, with ring radii above 0, a ring stroked `stroke` wide in magenta, both
// composed by the difference rule.
void DrawTrackingPointMark(CBufferedImage& image, CPointD centre, double rx, double ry,
                           std::uint32_t rgba, double ringRx, double ringRy, double stroke);

// One handle over a canvas picture (whose origin is subtracted): a line two pixels wide from the
// point to the handle and a filled square of the half size around the handle, in RGBA (red in the
// low byte).
void DrawControlHandle(CBufferedImage& image, CPointD point, CPointD handle, double half,
                       std::uint32_t rgba);
// A selection handle square over a canvas picture (whose origin is subtracted), as the selection
// frame draws its handles.
void DrawHandleSquare(CBufferedImage& image, const CRectD& square);
