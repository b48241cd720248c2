#pragma once
// The SVG reader: an in-place XML tokenizer, the element dispatch with its attribute stack, and
// the builders that turn drawing elements into the shapes of SvgImage. One parser lives for one
// parse (SvgParser::Parse); bad SVG is never an error: unknown elements and attributes are
// ignored, malformed numbers read as 0, malformed colours as grey.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/svg/SvgImage.h"
#include "formats/svg/SvgValues.h"

namespace qc::svg {

struct SvgDocument;

// Receives what the tokenizer finds. Attribute lists are name, value pairs ending with two nulls.
class ISvgXmlHandler {
public:
    virtual ~ISvgXmlHandler() = default;
    virtual void StartElement(const char* name, const char** attributes) = 0;
    virtual void EndElement(const char* name) = 0;
    virtual void Content(const char* text) = 0;
    // After the end of a `text` element: the content before the end tag and the previous tag.
    virtual void TextFallback(const char* content, const char* previousTag) = 0;
};

// Name, value pairs kept per tag (127 pairs and the two closing nulls).
constexpr int kSvgMaxAttributeEntries = 256;

// Scans text once, writing zero bytes behind names, values, tags and content.
void ParseSvgXml(char* text, ISvgXmlHandler& handler);

// One level of the attribute stack.
struct SvgAttributes {
    std::string id;
    SvgTransform transform = kSvgIdentity;
    std::uint32_t fillColor = 0;
    std::uint32_t strokeColor = 0;
    float opacity = 1;
    float fillOpacity = 1;
    float strokeOpacity = 1;
    std::string fillGradient;
    std::string strokeGradient;
    float strokeWidth = 1;
    float strokeDashOffset = 0;
    float strokeDashArray[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::int32_t strokeDashCount = 0;
    std::uint8_t lineJoin = 0;
    std::uint8_t lineCap = 0;
    float miterLimit = 4;
    std::uint8_t fillRule = 0;
    float fontSize = 0;
    std::uint32_t stopColor = 0;
    float stopOpacity = 1;
    float stopOffset = 0;
    std::uint8_t fillKind = 1;   // 0 none, 1 colour, 2 gradient
    std::uint8_t strokeKind = 0; // the same codes
    bool visible = true;
    std::string fontFamily;
    std::int32_t clipPath = -1;
    std::int32_t textKind = 0;
};

// A parsed `linearGradient` or `radialGradient`, resolved for each shape that names it.
struct SvgGradientData {
    std::string id;
    std::string ref; // from `xlink:href`
    std::uint8_t kind = kSvgPaintLinear;
    SvgCoordinate x1, y1, x2, y2;
    SvgCoordinate cx, cy, r, fx, fy;
    std::uint8_t spread = 0;
    std::uint8_t units = 1; // 1 objectBoundingBox, 0 userSpaceOnUse
    SvgTransform transform = kSvgIdentity;
    std::shared_ptr<std::vector<SvgGradientStop>> stops;
};

class SvgParser final : public ISvgXmlHandler {
public:
    static constexpr int kStackLevels = 32;

    SvgParser();
    ~SvgParser() override;

    // Parses text (writable, zero-terminated) and fits the picture to the document, writing the
    // laid-out size back into it. Null when nothing could be made.
    static std::unique_ptr<SvgImage> Parse(char* text, SvgDocument& document);

    // The attribute stack: push copies the top level (nothing above level 31), pop never removes
    // the bottom level.
    SvgAttributes& GetAttr() { return m_attributes[m_top]; }
    void PushAttr();
    void PopAttr();

    // The tokenizer's callbacks.
    void StartElement(const char* name, const char** attributes) override;
    void EndElement(const char* name) override;
    void Content(const char* text) override;
    void TextFallback(const char* content, const char* previousTag) override;

    // The generic attribute reader; false when it does not know the name.
    bool ParseAttribute(const char* name, const char* value);
    void ParseStyle(const char* style);

    // Point collection and shape building.
    void ResetPath();
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void CubicTo(float cx1, float cy1, float cx2, float cy2, float x, float y);
    void AddPath(bool closed);
    SvgShape* AddShape();

    // Element readers.
    void ParsePath(const char** attributes);
    void ParseRect(const char** attributes);
    void ParseCircle(const char** attributes);
    void ParseEllipse(const char** attributes);
    void ParseLine(const char** attributes);
    void ParsePoly(const char** attributes, bool closed);
    void ParseUse(const char** attributes);
    void OpenClipPath(const char** attributes);
    void ParseGradient(const char** attributes, std::uint8_t kind);
    void ParseStop(const char** attributes);
    void ParseRoot(const char** attributes);
    void ParseText(const char** attributes, std::int32_t kind);
    void ParseImage(const char** attributes);

    // Resolves a gradient reference for one shape; null when the id resolves to nothing.
    std::unique_ptr<SvgGradient> MakeGradient(const std::string& id, const float localBounds[4],
                                              std::uint8_t& kind);
    // The last step of a parse; false when the laid-out size is not a number of pixels.
    bool FitToViewBox(SvgDocument& document);

    // Coordinates against the view box.
    float ToPixels(const SvgCoordinate& c, float origin, float length);
    float ParseX(const char* value);
    float ParseY(const char* value);
    float ParseLength(const char* value); // origin 0, against the view box diagonal
    float ParseWidth(const char* value);  // origin 0, against the view box width
    float ParseHeight(const char* value); // origin 0, against the view box height

    SvgImage& Image() { return *m_image; }
    std::size_t PointsHeld() const { return m_pointsHeld; }

private:
    void ParseArc(float& cpx, float& cpy, const float* args, bool relative);
    void MakeUseCopy(const SvgShape& source, bool moved);
    void AddEllipse(float cx, float cy, float rx, float ry);
    void AppendShape(std::unique_ptr<SvgShape> shape);
    // Reserves room for n more points in the picture; false once the limit is reached.
    bool ReservePoints(std::size_t n);
    void AppendText(SvgShape* shape, const char* text, std::size_t length);
    void NewRunAfterTspan();
    void ParseDashArray(const char* value);
    float ViewDiagonal() const;

    std::array<SvgAttributes, kStackLevels> m_attributes;
    int m_top = 0;
    std::vector<float> m_points;  // collected x, y pairs of the path being read
    std::vector<SvgPath> m_paths; // finished paths of the shape being built
    std::unique_ptr<SvgImage> m_image;
    std::vector<SvgGradientData> m_gradients;
    std::unordered_map<std::string, std::size_t> m_gradientById;  // the latest definition
    std::unordered_map<std::string, const SvgShape*> m_shapeById; // the first drawn shape
    std::unordered_map<std::string, const SvgShape*> m_clipShapeById;
    std::unordered_map<std::string, std::int32_t> m_clipPathById; // the last clip path
    SvgShape* m_textShape = nullptr;
    SvgShape* m_runShape = nullptr;
    SvgAttributes m_textAttributes;
    float m_viewMinX = 0, m_viewMinY = 0, m_viewWidth = 0, m_viewHeight = 0;
    int m_alignX = 1, m_alignY = 1; // 0 min, 1 mid, 2 max
    int m_alignType = 1;            // 0 none, 1 meet, 2 slice
    float m_dpi = 96;
    bool m_inDefs = false;
    bool m_inClip = false;
    int m_textState = 0;           // 0 outside text, 1 in `text`, 2 in `tspan`, 20 after a `tspan`
    std::int32_t m_clipIndex = -1; // the clip path being read; -1 when it was dropped
    std::size_t m_pointsHeld = 0;
    bool m_pointsOverflow = false; // the path being read ran past the point limit
    std::int64_t m_embeddedPixels = 0;
};

} // namespace qc::svg
