#pragma once
// CBaseShapeObject: the base of the shapes drawn with a pen and a brush. It keeps the pen, the
// brush kind, three brush colours with their opacities, the gradient (colour and alpha stops, type,
// wrap mode, vector, offset, aspect handling and scale), the image pattern and anti-aliasing; it
// loads and saves them in the concrete shape's properties section, copies and scales them, and
// holds the pattern image in resource slot 0.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/objectbase/ConvertedShapeStyle.h"
#include "model/objectbase/DrawableObject.h"
#include "model/params/GridItem.h"
#include "pixel/agg_ext/GradientStops.h"
#include "pixel/agg_ext/PixelFormat.h"
#include "pixel/agg_ext/PointGradient.h"

class CPropertiesReader;
struct CLoadContext;

using qc::pixel::agg_ext::GradientStop;

enum BrushKind : std::int32_t {
    kBrushNone = 0,
    kBrushSolid = 1,
    kBrushGradient = 2,
    kBrushPattern = 3,
    kBrushPointGradient = 4,
};

// Most stops of one list read from a file.
constexpr int kMaxGradientStops = 4096;

// Everything a shape saves besides its stops and its pattern, in stored order.
struct ShapeSettings {
    std::int32_t ShowRect = 1;
    std::int32_t LineWidth = 1;
    std::int32_t Transparency = 0; // pen mode: 0 solid, else transparent
    std::uint32_t ShapeColor = 0;
    std::int32_t FillBackground = kBrushSolid;
    std::int32_t PointGradient = 0;
    std::uint32_t BackgroundColor = 0xFFFFFF;
    std::int32_t BackgroundAlfa = 255;
    std::uint32_t BackgroundColor2 = 0;
    std::int32_t BackgroundAlfa2 = 255;
    std::uint32_t BackgroundColor3 = 0xFFFFFF;
    std::int32_t BackgroundAlfa3 = 255;
    std::int32_t InvertPenColors = 0;
    std::int32_t InvertColors = 0;
    std::int32_t GradientType = 0;
    std::int32_t GradientMode = 0;
    std::int32_t UseRelativeCoordinates = 1;
    double AbsOffsetX1 = 0;
    double AbsOffsetY1 = 0;
    double AbsOffsetX2 = 1;
    double AbsOffsetY2 = 1;
    double RelativeOffsetX1 = 0;
    double RelativeOffsetY1 = 0;
    double RelativeOffsetX2 = 1;
    double RelativeOffsetY2 = 1;
    std::int32_t GradientOffset = 0;
    std::int32_t AspectScaling = 0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    std::int32_t PatternModeX = 1;
    std::int32_t PatternModeY = 1;
    std::int32_t PatternOffsetX = 0;
    std::int32_t PatternOffsetY = 0;
    std::int32_t UseAntiAliasing = 1;
};

// A value clamped to 0 … 255 and repeated in the four bytes.
std::uint32_t GrayToPixel32(std::int32_t value);

using qc::pixel::agg_ext::PathRasterFiller;
using qc::pixel::agg_ext::ShapeRasterizer;
using qc::pixel::agg_ext::ShapeRenderer;

// Adds a vertex source to a rasteriser (AGG's add_path with initialised coordinates).
template <class VertexSource> void AddShapePath(ShapeRasterizer& rasterizer, VertexSource& path) {
    double x = 0;
    double y = 0;
    path.rewind(0);
    for (unsigned cmd = path.vertex(&x, &y); !agg::is_stop(cmd); cmd = path.vertex(&x, &y)) {
        rasterizer.add_vertex(x, y, cmd);
    }
}

// A one-call shift of the gradient's start point, in 1/4096 pixel.
struct GradientOriginShift {
    bool applied = false;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

// The ramp length one channel (bits shift … shift + 7) of a stop list needs: the steepest segment
// in steps of one level, at least 1. The list holds at least one stop, ordered by position.
int GradientRampLength(const std::vector<GradientStop>& stops, unsigned shift, std::uint32_t c1,
                       std::uint32_t c2, std::uint32_t c3);

// A shape's canvas over a bottom-up or top-down 32-bit image: AGG's buffer takes the lowest row
// address and the signed stride.
struct ShapeRenderTarget {
    explicit ShapeRenderTarget(qc::pixel::CBufferedImage& image);
    agg::rendering_buffer buffer;
    qc::pixel::agg_ext::PixfmtBgra32Plain pixels;
    ShapeRenderer renderer;
};

// The gradient vector of a shape: start and end as offsets from the object's left and top in
// object pixels, the length rounded to hundredths, the angle in radians in [0, 2π) and in degrees
// rounded to tenths.
struct GradientVector {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double length = 0;
    double radians = 0;
    double degrees = 0;
};

// Handle types of the gradient vector and the hit code of its handles.
enum GradientHandle : int {
    kGradientStart = 1,
    kGradientEnd = 2,
    kGradientWhole = 3,
};
constexpr int kHitGradientHandle = 10;

class CBaseShapeObject;
struct PropertyChange;

// The gradient settings dialog: edits the shape's stops, colours and gradient settings in place;
// true for OK.
class IGradientSettingsDialog {
public:
    virtual ~IGradientSettingsDialog() = default;
    virtual bool Run(CBaseShapeObject& shape) = 0;
};
// The dialog the program installs (null: the button does nothing).
void SetGradientSettingsDialog(std::shared_ptr<IGradientSettingsDialog> dialog);
std::shared_ptr<IGradientSettingsDialog> GetGradientSettingsDialog();

// The in-place button of the pattern's "Image" row.
constexpr int kShapePatternBrowseCommand = 1002;

// The rows the shared shape items are made of (null: not made for this object).
struct ShapeGridRows {
    GridItemRef pen, penColor, thickness;
    GridItemRef brush, pointMode, color, opacity, color2, opacity2, invert, gradientSettings;
    GridItemRef type, mode, showVector, angle, length, relative;
    GridItemRef abs[4], rel[4]; // X1, Y1, X2, Y2
    GridItemRef aspect, scaleX, scaleY;
    GridItemRef image, patternX, patternY, shiftX, shiftY;
    GridItemRef antialiasing;
};

class CBaseShapeObject : public CDrawableObject, public IConvertedShape {
public:
    CBaseShapeObject();
    ~CBaseShapeObject() override;

    const char* GetRuntimeClassName() const override { return "CBaseShapeObject"; }
    bool IsKindOf(std::string_view className) const override;
    void Copy(const CDiagramEntity* source, int flags) override;

    int GetResourceCount() const override { return CDrawableObject::GetResourceCount() + 1; }
    ResourceRef GetResource(int index) const override;
    bool SetResource(int index, const ResourceRef& resource) override;
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void ApplyConvertedStyle(const ConvertedShapeStyle& style, bool freeShape) override;
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;

    // Reads every setting from the concrete shape's section (missing keys keep their defaults);
    // the pattern is looked up through the load context while the shape is in a container.
    virtual bool LoadShapeSettings(CPropertiesReader& reader, CLoadContext* context);
    // Writes every setting; false when a write failed.
    virtual bool SaveShapeSettings(CPropertiesWriter& writer);
    virtual double GetPenWidth() const { return double(m_Shape.LineWidth); }

    // Fills the rasteriser's outline with the brush of the given kind, or with colourOnly writes
    // the brush's colours at alpha 0 over the whole canvas. The filler (may be empty) re-adds the
    // outline for stripes of the fill; it and the origin shift serve this call only. True when
    // the canvas may hold pixels with alpha below 255 afterwards.
    bool DrawFill(int brushKind, ShapeRasterizer& rasterizer, agg::rendering_buffer& buffer,
                  ShapeRenderer& renderer, bool colourOnly, PathRasterFiller& filler,
                  GradientOriginShift& originShift);
    // Renders the rasteriser's stroked outline with the pen colour.
    void DrawOutline(ShapeRasterizer& rasterizer, agg::rendering_buffer& buffer,
                     ShapeRenderer& renderer);
    // The lights of the point-gradient brush (empty for every shape without control points).
    const std::vector<qc::pixel::agg_ext::gradient_point>& GetGradientPoints() const {
        return m_PointGradientCache;
    }

    // ---- the gradient vector's handles (shown while the gradient vector is)
    GradientVector GetGradientVector() const;
    using CDrawableObject::GetFrameRect;
    // 1: a point at the start, 2: at the end, 3: start to end (not normalised), above: empty.
    virtual CRectD GetFrameRect(int handle) const;
    // Writes both forms of the moved ends; an object without width or height keeps its relative
    // values.
    virtual void SetFrameRect(int handle, double x1, double y1, double x2, double y2);
    using CDrawableObject::GetBottom;
    using CDrawableObject::GetLeft;
    using CDrawableObject::GetRight;
    using CDrawableObject::GetTop;
    double GetLeft(int handle) const override;
    double GetTop(int handle) const override;
    double GetRight(int handle) const override;
    double GetBottom(int handle) const override;
    // 10 on a gradient handle; with "ShowRect" 0 only the body (1) of the object's own codes.
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    // -1, or 1 (start), 2 (end), 3 (the line between) for a point on screen over the object's
    // rectangle on screen.
    int HitTestHandles(POINT point, const RECT& rect) const;
    // The canvas editor's handle drags: the handle under a point (the same as HitTestHandles),
    // and a drag of handle 1..3 by the travel of the rectangle the editor moves (canvas units,
    // from the frame rectangle at the start).
    int GetPointHit(POINT point, const RECT& rect, const IDiagramEditor* editor) const override;
    // The arrow of the shown vector over the canvas image (context), for a selected shape with a
    // gradient brush; rect is the object's rectangle in canvas pixels. Turned with the object.
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    void BeginPointDrag(int handle) override;
    void DragPoint(int handle, const CRectD& rect) override;

    // ---- the property grid
    // Adds the pen, brush and anti-aliasing rows to the concrete shape's category; nothing when
    // the edit group holds an object of another class.
    void FillShapeProperties(IGridItem* category);
    // Forgets the shape rows, then the drawable object's grid.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    // The coordinate form, the eight coordinates, the angle and the length; always false.
    bool OnGradientVectorItemChanged(PropertyChange& change);
    const ShapeGridRows& GetShapeGridRows() const { return m_ShapeRows; }

    // ---- the edit group (this object first, then the shapes of its group)
    std::vector<CBaseShapeObject*> WithShapeGroup();
    // Coordinate 0..3 absolute X1, Y1, X2, Y2, 4..7 relative; the other form follows.
    void SynchGradientCoordinate(int coordinate, double value, IGridItem* item);
    void SynchGradientAngle(double degrees, IGridItem* item);
    void SynchGradientLength(double length, IGridItem* item);
    void SynchUseRelativeCoordinates(bool relative);
    void SynchPatternById(int id);
    void SynchPatternResource(const ResourceRef& resource);
    void ToggleGradientVectorInGroup();
    // Brings the form not in use in line with the one in use (by the object's own size).
    void AlignOtherCoordinateForm();
    double& GradientCoordinate(int coordinate);

    ShapeSettings& GetShapeSettings() { return m_Shape; }
    const ShapeSettings& GetShapeSettings() const { return m_Shape; }
    std::vector<GradientStop>& GetColorStops() { return m_ColorStops; }
    std::vector<GradientStop>& GetAlphaStops() { return m_AlphaStops; }
    const ResourceRef& GetPattern() const { return m_Pattern; }
    int GetRedrawCount() const { return m_Redraws; }
    bool IsGradientVectorShown() const { return m_ShowGradientVector; }
    void SetGradientVectorShown(bool shown) { m_ShowGradientVector = shown; }
    // The drawing's point-gradient lights, emptied when the brush or light mode changes.
    void ClearPointGradientCache() { m_PointGradientCache.clear(); }
    std::size_t GetPointGradientCacheSize() const { return m_PointGradientCache.size(); }

protected:
    // What a shape with a closed outline tells the shared image preparation.
    struct ClosedShapeOutline {
        const char* functionName = "";
        // Adds the outline inset by the given pixels to a rasteriser of a W × H canvas.
        std::function<void(ShapeRasterizer&, double inset)> addFill;
        // Adds the stroked outline (pen width in pixels) to a rasteriser.
        std::function<void(ShapeRasterizer&, double penWidth)> addStroke;
        bool preFillWithTransparentPen = true;
        bool fillerForEveryBrush = true;
        // Opaque before the fill by brush kind; for a gradient, opaque after an opaque fill.
        std::function<bool(int brushKind)> opaqueBeforeFill;
        bool gradientOpaqueWhenFillIs = false;
    };
    // Sizes the canvas from the target (1/4096 pixel), keeps it when only the place changed, else
    // redraws it: colour pre-fill, fill, stroke and the base effects.
    void PrepareClosedShape(const FixedRect& target, const ClosedShapeOutline& outline);
    // The brush kind with a pattern that cannot be drawn counted as none.
    int ResolvedBrushKind();
    // Redraws since construction (tests and the cache check).
    int m_Redraws = 0;

    std::vector<qc::pixel::agg_ext::gradient_point> m_PointGradientCache;

private:
    std::uint32_t SolidFillColour();
    bool DrawSolidFill(ShapeRasterizer& rasterizer, ShapeRenderer& renderer, bool colourOnly,
                       const PathRasterFiller& filler);
    bool DrawGradientBrush(ShapeRasterizer& rasterizer, agg::rendering_buffer& buffer,
                           ShapeRenderer& renderer, bool colourOnly, const PathRasterFiller& filler,
                           const GradientOriginShift& shift);
    bool DrawPatternBrush(ShapeRasterizer& rasterizer, agg::rendering_buffer& buffer,
                          ShapeRenderer& renderer, bool colourOnly);
    bool DrawPointGradient(ShapeRasterizer& rasterizer, ShapeRenderer& renderer, bool colourOnly,
                           const PathRasterFiller& filler);

private:
    void ShowBrushRows();
    void ShowVectorRows();
    void MarkVectorRows();
    bool ChangePattern(PropertyChange& change);
    void RunGradientSettings();

    ShapeGridRows m_ShapeRows;
    CRectD m_HandleDragFrame{};  // the frame when a handle drag began
    CRectD m_HandleDragVector{}; // the vector's ends then
    ShapeSettings m_Shape;
    std::vector<GradientStop> m_ColorStops;
    std::vector<GradientStop> m_AlphaStops;
    ResourceRef m_Pattern;
    bool m_ShowGradientVector = false;
};
