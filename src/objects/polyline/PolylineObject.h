#pragma once
// CPolylineObject: a line through the user's control points, open or closed, straight or curved,
// stroked with one of five pens (solid, per-point colours, a gradient along the path, a repeated
// image, or none when the object only serves as a path). Only a span of the path may be shown,
// and a second group of settings gives the stroke a variable look. The polyline keeps its own
// colour and alpha stops, an invert flag and a pattern image, stored in the free shape's section.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "model/objectbase/ObjectFactory.h"
#include "objects/polyline/PolylinePath.h"
#include "objects/polyline/PolylineStyles.h"
#include "objects/richtext/TextPathTransformer.h"
#include "objects/shapes/FreeShapeObject.h"
#include "pixel/agg_ext/GradientStops.h"

namespace qc::pixel::stroke {
struct StrokeJob;
}

class CBaseParameter;

// The pens of "PenMode".
enum PolylinePen : std::int32_t {
    kPenSolid = 0,
    kPenPointColours = 1,
    kPenGradient = 2,
    kPenImage = 3,
    kPenPathOnly = 4,
};

// The gradient editor the polyline opens from its "Gradient settings..." button. It edits both
// stop lists in place; Run returns 1 for OK.
class IPolylineGradientEditor {
public:
    virtual ~IPolylineGradientEditor() = default;
    struct Values {
        std::uint32_t colours[3] = {0, 0, 0}; // start, end, middle
        std::uint32_t opacities[3] = {0, 0, 0};
    };
    virtual int Run(std::vector<GradientStop>& colourStops, std::vector<GradientStop>& alphaStops,
                    std::int32_t& invertFlag, const Values& values) = 0;
};
// The editor the program installs (null: the button does nothing).
void SetPolylineGradientEditor(IPolylineGradientEditor* editor);
// The installed editor (null: none); the GPS path's gradient button uses the same one.
IPolylineGradientEditor* GetPolylineGradientEditor();

// What the last redraw was made with; pen mode −1 when nothing is remembered.
struct PolylineRenderedState {
    std::int32_t penMode = -1;
    bool colourSet = false;
    std::uint32_t penColour = 0;
    bool widthSet = false;
    double penWidth = 0;
    bool featherSet = true;
    double featherLevel = -1;
    bool blurSet = true;
    double blurLevel = -1;
    bool clipBordersSet = false;
    bool clipBorders = false;
    std::uint32_t patternSettings[4] = {0, 0, 0, 0};
    // The control points' styles of the last redraw, and those the path being built collects.
    std::vector<qc::polyline::PolylinePointStyle> pointEntries;
    std::vector<qc::polyline::PolylinePointStyle> collecting;
};

class CPolylineObject : public CFreeShapeObject, public richtext::ITextPathSource {
public:
    static const ObjectClass kClass;
    CPolylineObject();
    ~CPolylineObject() override;

    const char* GetRuntimeClassName() const override { return "CPolylineObject"; }
    bool IsKindOf(std::string_view className) const override;
    CPolylineObject* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void AssignDefaultName() override;
    int GetResourceCount() const override { return CBaseShapeObject::GetResourceCount() + 1; }
    ResourceRef GetResource(int index) const override;
    // Slot 0 is the pattern image; other slots are the shape base's.
    bool SetResource(int index, const ResourceRef& resource) override;
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    void InvalidateCache(bool withChildren = false) override;
    // One frame: the pens are evaluated; the image pen and the classic settings take the free
    // shape's outline road, the variable group the stroke mesh.
    void PreparePreOwnBufferedImage() override;
    // The stroke-mesh renderer for the drawing rectangle (1/4096 pixel).
    void PreparePreOwnBufferedImageNew(const FixedRect& rect);
    // The variable-stroke settings into a stroke job.
    void LoadStrokeOptions(qc::pixel::stroke::StrokeJob& job, int time);
    // Stroke jobs made so far (each redraw of the mesh road makes one).
    int GetStrokeJobCount() const { return m_StrokeJobs; }
    // The path is measured (flattened Bezier segments) in place of the free shape's curves.
    void UpdateCurves(const std::vector<CServicePoint*>& points, double zoom) override;
    // The polyline measures its own segments: its canvas path is its drawn path, transformed.
    bool TracksServicePath() const override { return false; }
    // The visible span of the measured path, open or closed.
    void BuildPath(int variant, ShapePath& path, const std::vector<ShapePointRecord>& records,
                   double zoom, CPointD origin) override;
    void DrawPathOutline(ShapePath& path, double penWidth, ShapeRenderTarget& target) override;
    // The stroke reaches the whole pen width outside the path.
    double GetStrokeExtent(double penWidth) const override { return GetStrokeMargin(penWidth); }
    double GetStrokeMargin(double width) const;
    // The free shape's record comparison, then what the last redraw was made with.
    bool PointsChanged(const std::vector<ShapePointRecord>& records) const override;
    bool IsRedrawNeeded(const std::vector<ShapePointRecord>& records) const;
    // The polyline's own rows of the free shape's section.
    bool LoadShapeSettings(CPropertiesReader& reader, CLoadContext* context) override;
    bool SaveShapeSettings(CPropertiesWriter& writer) override;

    bool LoadDrawingSettings(CPropertiesReader& reader, CLoadContext* context);
    bool SaveDrawingSettings(CPropertiesWriter& writer);

    // Takes an image resource as the pattern image (true), drops it for any other kind (false);
    // a null resource clears it (true).
    bool SetPatternImage(const ResourceRef& resource);
    const ResourceRef& GetPatternImage() const { return m_PatternImage; }

    // Reacts to an edited grid item; the result tells whether a pattern image was assigned. The
    // browse flag: the "Image" row's "Browse" button was pressed.
    bool OnPropertyChanged(CBaseParameter* item, bool browse = false);
    // The grid: the free shape's and the parameters' rows, with the library's images and
    // "Browse" on the "Image" row; an edit runs the free shape's handling, then the polyline's.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    // Runs the gradient editor on the stop lists.
    void RunGradientEditor();
    // The image pen: the pattern image along the path, scaled by the image settings and zoom.
    void DrawImagePen(ShapePath& path, ShapeRenderTarget& target);

    // The colour, weight and width factor a control point gives the line at the cursor;
    // everything off for a point without those settings.
    qc::polyline::PolylinePointStyle EvaluatePointStyle(const CServicePoint* point) const;
    // The segment styles of the last built path (one per record, in its order) and the segment
    // lengths in that order.
    const std::vector<qc::polyline::PolylineSegmentStyle>& GetSegmentStyles() const {
        return m_SegmentStyles;
    }
    const std::vector<double>& GetStyleLengths() const { return m_StyleLengths; }

    double GetStrokeWidth() const { return m_PenWidth; }
    void SetLineColor(std::uint32_t colour);
    void SetDefaultStops(bool colours, bool alphas);
    // Rebuilds the gradient table; without colours or opacities they are evaluated at the cursor.
    void RebuildGradientTable(const std::uint32_t* colours = nullptr,
                              const std::uint32_t* opacities = nullptr);
    void UpdatePenModeItems(int penMode);
    void UpdateVariableItems(bool imagePen);
    void UpdatePatternItems();
    void SetVariableStrokeOff(bool off);

    // Text bound to the polyline: the visible path of the shown control points at the
    // container's time, in canvas units, added as path `index` of the transformer.
    void AddTextPath(richtext::CTextPathTransformer& transformer, int index) override;
    double GetPathApproximation() const override { return ApproximationSamples(); }
    void SetPathApproximation(double value) override;
    bool IsVariableStrokeOff() const { return m_VariableStrokeOff; }

    std::int32_t GetInvertPenColors() const { return GetShapeSettings().InvertPenColors; }
    void SetInvertPenColors(std::int32_t v) { GetShapeSettings().InvertPenColors = v; }
    const std::vector<qc::pixel::agg_ext::MergedGradientStop>& GetGradientTable() const {
        return m_GradientTable;
    }
    const PolylineRenderedState& GetRenderedState() const { return m_Rendered; }
    bool IsWholePath() const { return m_WholePath; }
    bool IsClosedPath() const { return m_Closed; }
    std::recursive_mutex& GetMutex() const { return m_Mutex; }

    // Measures the path through the control points (canvas units): each point keeps the flattened
    // segment that leaves it, the object the segment lengths and the whole length.
    virtual void MeasureControlPointSegments(const std::vector<CServicePoint*>& points);
    // A control point's position after the object's motion and turn at the cursor (canvas
    // units).
    CPointD TransformControlPoint(CPointD point) const;
    const std::vector<double>& GetSegmentLengths() const { return m_SegmentLengths; }
    double GetPathLength() const { return m_PathLength; }
    double GetVisibleStartOffset() const { return m_VisibleStart; }
    double GetVisibleLength() const { return m_VisibleLength; }
    std::int32_t GetFramePenMode() const { return m_FramePenMode; }

    // The evaluated values at the cursor (time relative to the object's start, 0 without one).
    std::int32_t EvaluateLong(const qc::params::ParamDeclaration& row) const;
    std::uint32_t EvaluateColour(const qc::params::ParamDeclaration& row) const;
    std::int32_t GetPenMode() const;
    void ApproximateAlways() override;
    CBaseParameter* ConvertedOpacity() override;

protected:
    // Measures the path through the points, mapped through TransformControlPoint when asked.
    void MeasureMappedSegments(const std::vector<CServicePoint*>& points, bool transformed);
    // The six values the gradient editor and the table use, evaluated at the cursor.
    IPolylineGradientEditor::Values EvaluateGradientValues() const;

    std::vector<double> m_SegmentLengths;
    std::vector<qc::polyline::PolylineSegmentStyle> m_SegmentStyles;
    std::vector<double> m_StyleLengths;
    double m_PathLength = 0;
    double m_VisibleStart = 0;
    double m_VisibleLength = 100;
    std::int32_t m_FramePenMode = -1;
    ResourceRef m_PatternImage;
    std::vector<qc::pixel::agg_ext::MergedGradientStop> m_GradientTable;
    PolylineRenderedState m_Rendered;
    double m_PenWidth = 0;
    bool m_VariableStrokeOff = false;
    bool m_WholePath = false;
    bool m_Closed = false;
    mutable std::recursive_mutex m_Mutex;
    // The stroke-mesh road's image cache: the rectangle size at the last redraw and the image
    // rectangle that redraw produced.
    bool m_HasCachedSize = false;
    std::int32_t m_CachedWidth = 0, m_CachedHeight = 0;
    bool m_HasCachedPlacement = false;
    PreparedPicture m_CachedPlacement;
    std::string m_StrokeShaderText;
    int m_StrokeJobs = 0;
};

void RegisterPolylineObjectClass(CObjectFactory& factory);
