#pragma once
// CBaseShapeObject: the base of the shapes drawn with a pen and a brush. It keeps the pen, the
// brush kind, three brush colours with their opacities, the gradient (colour and alpha stops, type,
// wrap mode, vector, offset, aspect handling and scale), the image pattern and anti-aliasing; it
// loads and saves them in the concrete shape's properties section, copies and scales them, and
// holds the pattern image in resource slot 0.

#include <cstdint>
#include <vector>

#include "model/objectbase/DrawableObject.h"
#include "pixel/agg_ext/GradientStops.h"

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

class CBaseShapeObject : public CDrawableObject {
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
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;

    // Reads every setting from the concrete shape's section (missing keys keep their defaults);
    // the pattern is looked up through the load context while the shape is in a container.
    virtual bool LoadShapeSettings(CPropertiesReader& reader, CLoadContext* context);
    // Writes every setting; false when a write failed.
    virtual bool SaveShapeSettings(CPropertiesWriter& writer);
    virtual double GetPenWidth() const { return double(m_Shape.LineWidth); }

    ShapeSettings& GetShapeSettings() { return m_Shape; }
    const ShapeSettings& GetShapeSettings() const { return m_Shape; }
    std::vector<GradientStop>& GetColorStops() { return m_ColorStops; }
    std::vector<GradientStop>& GetAlphaStops() { return m_AlphaStops; }
    const ResourceRef& GetPattern() const { return m_Pattern; }
    bool IsGradientVectorShown() const { return m_ShowGradientVector; }
    void SetGradientVectorShown(bool shown) { m_ShowGradientVector = shown; }
    // The drawing's point-gradient lights, emptied when the brush or light mode changes.
    void ClearPointGradientCache() { m_PointGradientCache.clear(); }
    std::size_t GetPointGradientCacheSize() const { return m_PointGradientCache.size(); }

protected:
    std::vector<float> m_PointGradientCache;

private:
    ShapeSettings m_Shape;
    std::vector<GradientStop> m_ColorStops;
    std::vector<GradientStop> m_AlphaStops;
    ResourceRef m_Pattern;
    bool m_ShowGradientVector = false;
};
