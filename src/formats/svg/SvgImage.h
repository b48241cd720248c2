#pragma once
// The picture model of the SVG reader: a list of shapes made of cubic Bézier paths, each with fill,
// stroke, opacity, gradient paints and an optional clip path, plus text runs and embedded pictures.
// Coordinates are floats in pixels; colours are 0xAARRGGBB (blue in the lowest byte). After a parse
// every drawn shape is in output pixels; clip shapes and embedded pictures are mapped by the
// rasteriser through the transform of the shape that uses them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/svg/SvgTransform.h"

namespace qc::svg {

enum SvgPaintKind : std::uint8_t {
    kSvgPaintNone = 0,
    kSvgPaintColor = 1,
    kSvgPaintLinear = 2,
    kSvgPaintRadial = 3,
};

enum SvgShapeKind : std::int32_t {
    kSvgShapePlain = 0,
    kSvgShapeText = 1,    // made by a `text` element
    kSvgShapeTextRun = 2, // a `tspan`, or characters after one inside `text`
    // -(n + 2): draws embedded picture n
};

enum SvgAnchor : std::uint8_t { kSvgAnchorStart = 0, kSvgAnchorMiddle = 1, kSvgAnchorEnd = 2 };

struct SvgGradientStop {
    std::uint32_t color = 0; // 0xAARRGGBB
    float offset = 0;
};

struct SvgGradient {
    // Until the picture is fitted: gradient space to picture; afterwards: output pixels to
    // gradient space.
    SvgTransform transform = kSvgIdentity;
    std::uint8_t spread = 0; // 0 pad, 1 reflect, 2 repeat (kept, painting always pads)
    float fx = 0, fy = 0;
    // Sorted by offset; shared by every shape that resolved the same definition.
    std::shared_ptr<const std::vector<SvgGradientStop>> stops;

    std::size_t StopCount() const { return stops ? stops->size() : 0; }
};

struct SvgPaint {
    std::uint8_t kind = kSvgPaintNone;
    std::uint32_t color = 0;               // kind 1
    std::unique_ptr<SvgGradient> gradient; // kinds 2 and 3
};

struct SvgPath {
    // x, y pairs: the start point, then three points per cubic segment.
    std::vector<float> points;
    bool closed = false;
    float bounds[4] = {0, 0, 0, 0}; // min x, min y, max x, max y

    std::size_t PointCount() const { return points.size() / 2; }
};

struct SvgShape {
    std::string id; // at most 63 characters
    SvgPaint fill;
    SvgPaint stroke;
    float opacity = 1;
    float strokeWidth = 0;
    float strokeDashOffset = 0;
    float strokeDashArray[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::uint8_t strokeDashCount = 0; // 0 = solid
    std::uint8_t lineJoin = 0;        // 0 miter, 1 round, 2 bevel
    std::uint8_t lineCap = 0;         // 0 butt, 1 round, 2 square
    float miterLimit = 4;
    std::uint8_t fillRule = 0; // 0 nonzero, 1 evenodd
    bool visible = true;
    float bounds[4] = {0, 0, 0, 0};
    std::vector<SvgPath> paths;
    float fontSize = 0; // 0 when none was given
    std::int32_t kind = kSvgShapePlain;
    std::int32_t clipPath = -1; // index into the picture's clip paths
    SvgTransform transform = kSvgIdentity;
    std::string fontFamily; // at most 31 bytes
    // Text shapes: the characters, where the position comes from and the anchor.
    std::u32string text;
    bool yGiven = true;
    std::uint8_t anchor = kSvgAnchorStart;
    float rotate = 0; // read and kept, not drawn

    bool IsText() const { return kind == kSvgShapeText || kind == kSvgShapeTextRun; }
    bool DrawsText() const { return IsText() && !text.empty(); }
};

struct SvgClipPath {
    std::string id;
    std::int32_t clipPath = -1;          // the clip path of this clip path
    std::vector<const SvgShape*> shapes; // held by the picture's clip-shape list
};

struct SvgEmbeddedImage {
    std::vector<std::uint8_t> pixels; // B, G, R, A, straight alpha, top row first
    std::int32_t width = 0, height = 0;
    std::int32_t bytesPerPixel = 0;
    std::int32_t pitch = 0;
};

struct SvgImage {
    float width = 0, height = 0;
    std::vector<std::unique_ptr<SvgShape>> shapes;     // drawn, in document order
    std::vector<std::unique_ptr<SvgShape>> clipShapes; // read inside `clipPath`
    std::vector<SvgClipPath> clipPaths;
    std::vector<SvgEmbeddedImage> images;
};

} // namespace qc::svg
