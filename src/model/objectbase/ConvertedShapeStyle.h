#pragma once
// The style a text conversion gives the shapes it makes, set through an interface so that the
// text engine needs no link to the shape classes.

#include <cstdint>

class CBaseParameter;

struct ConvertedShapeStyle {
    std::uint32_t color = 0;        // COLORREF: the fill of a free shape, the line of a polyline
    bool outline = false;           // free shapes: whether the outline is drawn
    std::uint32_t outlineColor = 0; // COLORREF
    std::int32_t opacity = 255;     // free shapes: the fill's opacity, 0..255
    std::int32_t penWidth = 0;      // free shapes: the outline's width, 0 or more
};

class IConvertedShape {
public:
    // `freeShape` tells a free shape (fill, outline and opacity) from a polyline (line colour).
    virtual void ApplyConvertedStyle(const ConvertedShapeStyle& style, bool freeShape) = 0;
    // A converted line: drawn through its points' approximation whatever its settings.
    virtual void ApproximateAlways() {}
    // The key-framed opacity the text's fades go to (null: the shape has none).
    virtual CBaseParameter* ConvertedOpacity() { return nullptr; }

protected:
    ~IConvertedShape() = default;
};
