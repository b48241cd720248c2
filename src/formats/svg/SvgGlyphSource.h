#pragma once
// The port through which SVG text reaches glyph outlines. The reader does not pick fonts itself:
// the program installs a source over its text layer, tests install one of their own. Without a
// source, text draws nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qc::svg {

// One glyph in pixels, origin at the pen on the baseline, y growing downwards.
struct SvgGlyphOutline {
    enum Op : std::uint8_t {
        kMoveTo = 0,  // 1 point
        kLineTo = 1,  // 1 point
        kConicTo = 2, // control point, end point
        kCubicTo = 3, // two control points, end point
        kClose = 4,
    };
    std::vector<std::uint8_t> ops;
    std::vector<float> coords; // x, y pairs in the order the ops use them
    double advance = 0;

    void Clear() {
        ops.clear();
        coords.clear();
        advance = 0;
    }
};

// A face at one pixel size.
class ISvgFace {
public:
    virtual ~ISvgFace() = default;
    // The outline and advance of a code; false when the face lacks it.
    virtual bool GetGlyph(char32_t code, SvgGlyphOutline& out) = 0;
};

class ISvgGlyphSource {
public:
    virtual ~ISvgGlyphSource() = default;
    // The face that best matches the family (UTF-8), weight (100-900) and slant at a pixel size
    // (the em height); null when nothing can be had.
    virtual std::unique_ptr<ISvgFace> OpenFace(const std::string& family, int weight, bool italic,
                                               int pixelSize) = 0;
};

// Installs the program-wide source (null removes it); safe to call from any thread.
void SetSvgGlyphSource(std::shared_ptr<ISvgGlyphSource> source);
std::shared_ptr<ISvgGlyphSource> GetSvgGlyphSource();

} // namespace qc::svg
