#pragma once
// The strokes of the text engine that are not glyphs: the dash pattern of a dashed outline, and the
// geometry of one underline, strike-out or caret segment.

#include <cstdint>
#include <utility>
#include <vector>

#include <agg_math_stroke.h>

namespace richtext {

// (value AND NOT mask) shifted right by shift.
constexpr std::uint32_t ExtractBits(std::uint32_t value, std::uint32_t mask, unsigned shift) {
    return (value & ~mask) >> shift;
}
// The outline style word: bits 0-7 the dashed flag, 8-15 the cap kind, 16-31 the dash kind.
constexpr std::uint32_t OutlineDashedFlag(std::uint32_t style) {
    return style & 0xFF;
}
constexpr std::uint32_t OutlineCapBits(std::uint32_t style) {
    return ExtractBits(style, 0xFFFF00FF, 8);
}
constexpr std::uint32_t OutlineDashKind(std::uint32_t style) {
    return ExtractBits(style, 0xFFFF, 16);
}
// Cap kind 2 square, 3 round, anything else butt.
agg::line_cap_e OutlineCapKind(std::uint32_t capKind);

struct OutlineDashPattern {
    agg::line_cap_e cap = agg::butt_cap;
    std::vector<std::pair<double, double>> dashes; // (dash, gap)
};
// The dashes of an outline style for a stroke of half width h.
OutlineDashPattern MakeOutlineDashPattern(std::uint32_t style, double halfWidth);

// Configures a dashed outline: the stroke gets miter limit 1.0, the style's cap and a miter
// join; the dash converter the style's dashes for the stroke's half width.
template <class Dash, class Stroke>
void SetOutlineDash(Dash& dash, Stroke& stroke, std::uint32_t style) {
    stroke.miter_limit(1.0);
    stroke.line_join(agg::miter_join);
    const OutlineDashPattern pattern = MakeOutlineDashPattern(style, stroke.width() / 2.0);
    stroke.line_cap(pattern.cap);
    dash.remove_all_dashes();
    for (const auto& [length, gap] : pattern.dashes)
        dash.add_dash(length, gap);
}

// One decoration segment after the common rules: mirrored for right-to-left, the top end of an
// italic vertical segment leaned by |length| / 5, the width max(1, thickness) + 0.25.
struct DecorationSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 0;
    bool horizontal = true;
};

} // namespace richtext
