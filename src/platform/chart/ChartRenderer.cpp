/*
 * Lays out a chart and, given a pixel target, paints it in the same pass. RenderChart takes
 * border, titles and legend off the inner box in that order, splits the rest into one panel per
 * diagram and calls DrawDiagram for each. That reads and stacks the points, sets the axis ranges,
 * measures the plot and then works from background to axes. The legend is laid out before the
 * diagrams but painted after them, so it may lie on top. Coordinates start at the top left with y
 * running down. LayoutJson writes the finished layout as text.
 */
#include "platform/chart/ChartRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_trans_affine.h>

#include "platform/text/StringLayout.h"

namespace chartkit {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Series styles this renderer draws on a 2-D diagram.
bool Draws2D(int style) {
    // A series with another number still gets its entry in the layout, with name, style and
    // colour, but DrawDiagram gives it no geometry.
    return (style >= 0 && style <= 14) || (style >= 26 && style <= 29);
}
// Range bars run from Value2 to Value1 instead of starting at the baseline. Style 14 also swaps
// the directions of the axes.
bool IsRange(int style) {
    return style == 13 || style == 14;
}
// Finance series draw a line between Value1 and Value2, with Value3 as the open and Value4 as the
// close.
bool IsFinance(int style) {
    return style == 26 || style == 27;
}
bool IsBar(int style) {
    return style == 0 || style == 1 || style == 13 || style == 14;
}
// The 2-D styles whose point labels stand at their label angle from the point.
bool HasLabelAngle(int style) {
    switch (style) {
    case 2:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 28:
    case 29:
        return true;
    default:
        return false;
    }
}
// For these styles the stacking step rewrites each point's y as a running total, so the point's
// own value is y minus low.
bool IsStacked(int style) {
    return style == 1 || style == 11 || style == 12;
}
bool IsArea(int style) {
    return (style >= 9 && style <= 12) || style == 28 || style == 29;
}
bool IsSpline(int style) {
    return style == 8 || style == 10 || style == 12 || style == 29;
}

// Alpha is passed on unmultiplied, as the plain blender of PixFmt expects.
agg::rgba8 Rgba(Argb c) {
    return agg::rgba8((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF);
}

Argb WithAlpha(Argb c, unsigned alpha) {
    return (c & 0x00FFFFFFu) | (Argb(std::min(255u, alpha)) << 24);
}

// Zero means that no colour was set. A colour such as 0x00FFFFFF counts as set, and then draws
// nothing because its alpha is 0.
Argb Pick(Argb own, Argb fallback) {
    return own != 0 ? own : fallback;
}

// Returns a complete font even for a null element. A missing face name brings in the default face
// together with weight 400, and a missing height takes the caller's value. The callers pass
// negative heights, which LOGFONT reads as character height rather than cell height.
LOGFONTW FontOr(const Element* e, const char* name, int height) {
    LOGFONTW font{};
    if (const LOGFONTW* f = e ? e->GetFont(name) : nullptr)
        font = *f;
    if (font.lfFaceName[0] == 0) {
        static constexpr char kFace[] = "Tahoma";
        // sizeof counts the closing zero, so seven characters are copied and the face name is
        // terminated.
        for (std::size_t i = 0; i < sizeof kFace; ++i)
            font.lfFaceName[i] = WCHAR(kFace[i]);
        font.lfWeight = 400;
    }
    // A height of 0 takes the default; stored heights are kept within what a chart can show.
    if (font.lfHeight == 0)
        font.lfHeight = height;
    font.lfHeight = std::clamp<LONG>(font.lfHeight, -1000, 1000);
    return font;
}

// How a shape is filled. The mode, angle and hatch come from an element or a style through the two
// readers below, while the callers set the colours themselves, so a spec fresh from FromStyle is
// fully transparent.
struct FillSpec {
    int mode = 1; // 0 empty, 1 solid, 2 gradient, 3 hatch
    int angle = 90;
    int hatch = 0;
    Argb color = 0, color2 = 0;
};

// Takes each property that the element holds and keeps the value of the given default for the
// others. The colours are never read here; they are those of the default until the caller replaces
// them.
FillSpec ReadFill(const Element* fill, const FillSpec& otherwise) {
    FillSpec f = otherwise;
    if (!fill)
        return f;
    f.mode = int(fill->GetInt("FillMode", f.mode));
    f.angle = int(fill->GetInt("GradientAngle", f.angle));
    f.hatch = int(fill->GetInt("HatchStyle", f.hatch));
    return f;
}

FillSpec FromStyle(const FillStyle& s) {
    FillSpec f;
    f.mode = s.mode;
    f.angle = s.angle;
    f.hatch = s.hatch;
    return f;
}

// Our hatch patterns: 8 x 8 bit cells, one per hatch style (bit 7 of a row is its left pixel).
bool HatchBit(int style, int x, int y) {
    // Only the low three bits count, so the cell repeats every 8 pixels. The coordinates are those
    // of the image and not of the shape, so the patterns of neighbouring shapes line up.
    const int u = x & 7, v = y & 7;
    switch (style) {
    case 0: // horizontal
        return v == 0;
    case 1: // vertical
        return u == 0;
    case 2: // forward diagonal
        return ((u - v) & 7) == 0;
    case 3: // backward diagonal
        return ((u + v) & 7) == 7;
    case 4: // cross
        return u == 0 || v == 0;
    case 5: // diagonal cross
        return ((u - v) & 7) == 0 || ((u + v) & 7) == 7;
    default:
        break;
    }
    if (style >= 6 && style <= 17) {
        // Percentages 5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90: an ordered dither.
        static constexpr int kPercent[] = {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90};
        static constexpr int kBayer[8][8] = {
            {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
            {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
            {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
            {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
        // Compares the cell's threshold, 0 to 63, with the percentage scaled to 64. At 50 the
        // thresholds 0 to 31 pass, which is half of the cell; at 5 the limit is 3.2, so 4 of the
        // 64 pixels are set.
        return kBayer[v][u] * 100 < kPercent[style - 6] * 64;
    }
    // The remaining styles: stripes of a width and direction that the style number gives.
    const int kind = style % 6, width = 1 + (style / 6) % 3;
    switch (kind) {
    case 0:
        return v < width;
    case 1:
        return u < width;
    case 2:
        return ((u - v) & 7) < width;
    case 3:
        return ((u + v) & 7) >= 8 - width;
    case 4:
        return (u < width) != (v < width);
    default:
        return ((u >> 2) + (v >> 2)) % 2 == 0;
    }
}

// Straight-alpha BGRA with AGG's plain (non-premultiplied) blender.
using PixFmt = agg::pixfmt_bgra32_plain;
using RendererBase = agg::renderer_base<PixFmt>;

// The colour of a fill at a pixel: gradient along its angle over the bounds, or hatch.
class FillSpan {
public:
    // Projects the box onto the gradient's direction, so that t runs from 0 to 1 exactly across
    // it. The sine is negated because y runs down. At 90 degrees the direction is straight up: a
    // box from y 10 to 30 has start -30 and length 20, so its bottom edge gets t = 0 (the second
    // colour) and its top edge t = 1 (the first).
    FillSpan(const FillSpec& fill, const Box& bounds) : m_fill(fill), m_bounds(bounds) {
        const double a = fill.angle * kPi / 180.0;
        m_dx = std::cos(a);
        m_dy = -std::sin(a);
        const double cx = bounds.x + bounds.width / 2, cy = bounds.y + bounds.height / 2;
        const double half =
            std::fabs(m_dx) * bounds.width / 2 + std::fabs(m_dy) * bounds.height / 2;
        m_start = cx * m_dx + cy * m_dy - half;
        // The lower limit keeps the division in generate defined when the box has no size.
        m_length = std::max(1e-9, 2 * half);
        m_c1 = Rgba(fill.color);
        m_c2 = Rgba(fill.color2);
    }
    // AGG's span renderer calls this before it asks for spans; there is nothing to set up.
    void prepare() {}
    // Called by AGG for a horizontal run of len pixels that starts at (x, y). Hatches use the
    // whole pixel position, gradients the pixel's centre. Pixels beyond the bounds are clamped to
    // the end colours.
    void generate(agg::rgba8* span, int x, int y, unsigned len) const {
        for (unsigned i = 0; i < len; ++i, ++x) {
            if (m_fill.mode == 3) {
                span[i] = HatchBit(m_fill.hatch, x, y) ? m_c1 : m_c2;
                continue;
            }
            double t = ((x + 0.5) * m_dx + (y + 0.5) * m_dy - m_start) / m_length;
            t = std::clamp(t, 0.0, 1.0);
            // The gradient runs from the second colour to the first along the angle.
            span[i] = m_c2.gradient(m_c1, t);
        }
    }

private:
    FillSpec m_fill;
    Box m_bounds;
    double m_dx = 1, m_dy = 0, m_start = 0, m_length = 1;
    agg::rgba8 m_c1, m_c2;
};

// Paints paths straight into the target's pixels, which it does not own, so they must outlive the
// painter. Everything visible except level text goes through Fill or FillWith, and these share one
// rasterizer and one scanline, so one painter cannot draw two shapes at the same time.
class Painter {
public:
    // With stride -400 and height 100 the first row is the highest in memory, so the buffer begins
    // 99 rows, or 39600 bytes, before pixels.
    explicit Painter(const DrawTarget& t)
        // AGG takes a bottom-up image (negative stride) by its lowest address.
        : m_buffer(t.stride < 0 ? t.pixels + std::ptrdiff_t(t.height - 1) * t.stride : t.pixels,
                   unsigned(t.width), unsigned(t.height), int(t.stride)),
          m_format(m_buffer), m_base(m_format), m_target(t) {}

    template <class Path> void Fill(Path& path, Argb color) {
        if ((color >> 24) == 0)
            return;
        m_raster.reset();
        m_raster.add_path(path);
        agg::render_scanlines_aa_solid(m_raster, m_scanline, m_base, Rgba(color));
    }
    // Solid fills, gradients between two equal colours and unknown modes all take the cheaper path
    // through Fill; only real gradients and hatches are coloured pixel by pixel. The bounds set
    // the extent of the gradient and may be larger than the path.
    template <class Path> void FillWith(Path& path, const FillSpec& fill, const Box& bounds) {
        if (fill.mode == 0)
            return;
        if (fill.mode == 1 || (fill.mode == 2 && fill.color2 == fill.color) ||
            (fill.mode != 2 && fill.mode != 3)) {
            Fill(path, fill.color);
            return;
        }
        m_raster.reset();
        m_raster.add_path(path);
        FillSpan span(fill, bounds);
        agg::span_allocator<agg::rgba8> allocator;
        agg::render_scanlines_aa(m_raster, m_scanline, m_base, allocator, span);
    }
    // Builds the outline of the line as a shape and fills that. Dash 0 draws nothing, 1 is a solid
    // line, 2 long dashes, 3 dots, 4 dash and dot, and other numbers a dash and two dots.
    template <class Path> void Stroke(Path& path, Argb color, double width, int dash = 1) {
        if (dash == 0 || width <= 0 || (color >> 24) == 0)
            return;
        if (dash == 1) {
            agg::conv_stroke<Path> stroke(path);
            stroke.width(width);
            Fill(stroke, color);
            return;
        }
        agg::conv_dash<Path> dashed(path);
        // Dash lengths grow with the line but never go below those of a one pixel line. At width
        // 2, dash 2 gives 8 pixels on and 4 off.
        const double w = std::max(1.0, width);
        switch (dash) {
        case 2:
            dashed.add_dash(4 * w, 2 * w);
            break;
        case 3:
            dashed.add_dash(w, w);
            break;
        case 4:
            dashed.add_dash(4 * w, w);
            dashed.add_dash(w, w);
            break;
        default:
            dashed.add_dash(4 * w, w);
            dashed.add_dash(w, w);
            dashed.add_dash(w, w);
            break;
        }
        agg::conv_stroke<agg::conv_dash<Path>> stroke(dashed);
        stroke.width(width);
        Fill(stroke, color);
    }
    void Rect(const Box& b, Argb color) {
        agg::path_storage p = RectPath(b);
        Fill(p, color);
    }
    void RectFill(const Box& b, const FillSpec& fill) {
        agg::path_storage p = RectPath(b);
        FillWith(p, fill, b);
    }
    // The path is moved inwards by half the width, so the line's outer edge lies on the box. A box
    // of 100 x 50 with width 2 is stroked along a path of 98 x 48 that starts at (1, 1).
    void RectOutline(const Box& b, Argb color, double width) {
        if (width <= 0)
            return;
        const double h = width / 2;
        agg::path_storage p = RectPath({b.x + h, b.y + h, b.width - width, b.height - width});
        Stroke(p, color, width);
    }
    // The coordinates are used as given. Callers that want a crisp one pixel line pass positions
    // that end in .5.
    void Line(double x1, double y1, double x2, double y2, Argb color, double width, int dash = 1) {
        agg::path_storage p;
        p.move_to(x1, y1);
        p.line_to(x2, y2);
        Stroke(p, color, width, dash);
    }
    static agg::path_storage RectPath(const Box& b) {
        agg::path_storage p;
        p.move_to(b.x, b.y);
        p.line_to(b.x + b.width, b.y);
        p.line_to(b.x + b.width, b.y + b.height);
        p.line_to(b.x, b.y + b.height);
        // Closing the outline gives a stroke a proper join at the first corner.
        p.close_polygon();
        return p;
    }
    const DrawTarget& Target() const { return m_target; }

private:
    // The order of these three matters: members are built in the order of declaration, the format
    // refers to the buffer and the base to the format. For the same reason a copy of a painter
    // would still refer to the members of the first one.
    agg::rendering_buffer m_buffer;
    PixFmt m_format;
    RendererBase m_base;
    agg::rasterizer_scanline_aa<> m_raster;
    agg::scanline_u8 m_scanline;
    DrawTarget m_target;
};

// ---- text --------------------------------------------------------------------------------------

struct Text {
    text::StringLayout layout;
    double width = 0, height = 0;
    bool ok = false;
};

// Gives the natural size of a text, laid out at the origin without wrapping. Empty text and a
// failed layout leave ok false and the size 0, and most callers then skip the label or title.
Text Measure(const LOGFONTW& font, const std::string& s) {
    Text t;
    if (s.empty())
        return t;
    text::StringFormat format;
    format.flags = text::kFormatNoWrap | text::kFormatNoClip;
    t.ok = t.layout.Layout(font, s, {0, 0, 0, 0}, format);
    if (t.ok) {
        t.width = t.layout.Bounds().width;
        t.height = t.layout.Bounds().height;
    }
    return t;
}

// Draws measured text with its top-left at (x, y), turned by angle degrees about that corner
// when it is not 0.
void DrawText(Painter* painter, const LOGFONTW& font, const std::string& s, double x, double y,
              Argb color, double angle = 0) {
    if (!painter || s.empty() || (color >> 24) == 0)
        return;
    text::StringFormat format;
    format.flags = text::kFormatNoWrap | text::kFormatNoClip;
    text::StringLayout layout;
    // Level text is drawn as glyphs at a whole pixel position. Turned text takes the slower way
    // below, as an outline path that is filled like any other shape.
    if (angle == 0) {
        if (!layout.Layout(font, s, {std::round(x), std::round(y), 0, 0}, format))
            return;
        const DrawTarget& t = painter->Target();
        text::DrawStringAgg({t.pixels, t.width, t.height, t.stride}, layout, color, true,
                            text::StringCompositing::SourceOver);
        return;
    }
    if (!layout.Layout(font, s, {0, 0, 0, 0}, format))
        return;
    agg::path_storage path;
    text::AppendStringPath(layout, path);
    // Positive angles turn counter-clockwise on the screen; the sign is changed because y runs
    // down. At 90 degrees the text reads upwards from (x, y) and its height extends to the right.
    agg::trans_affine m = agg::trans_affine_rotation(-angle * kPi / 180.0);
    // The move comes after the rotation, so the text turns about its own corner and not about the
    // image's origin.
    m *= agg::trans_affine_translation(x, y);
    agg::conv_transform<agg::path_storage> turned(path, m);
    painter->Fill(turned, color);
}

// ---- axes
// ----------------------------------------------------------------------------------------

struct Axis {
    const Element* element = nullptr;
    std::string name;
    bool vertical = false, visible = true, logarithmic = false, qualitative = false;
    bool dateTime = false;
    // The limits are in axis space like the ticks: on a logarithmic axis of base 10, a maximum of
    // 3 stands for the value 1000.
    double base = 10, minimum = 0, maximum = 1;
    double pixelStart = 0, pixelEnd = 1; // pixels of minimum and maximum
    std::vector<double> ticks;           // values in axis space (logarithms when logarithmic)
    std::vector<std::string> categories;
    // Set when the axis stands at the right or the top of the plot instead of the left or the
    // bottom.
    bool farSide = false;

    // Zero and negative values have no finite logarithm. DrawDiagram drops points whose first
    // value is not positive on a logarithmic axis before they reach this.
    double Transform(double v) const { return logarithmic ? std::log(v) / std::log(base) : v; }
    // Maps linearly and without clamping, so a value outside the range lands outside the plot. A
    // vertical axis starts at the bottom: with range 0 to 10, start 300 and end 100, the value 2.5
    // is at pixel 250.
    double PixelOf(double axisValue) const {
        const double span = maximum - minimum;
        return pixelStart +
               (axisValue - minimum) / (span == 0 ? 1 : span) * (pixelEnd - pixelStart);
    }
    double PixelOfValue(double v) const { return PixelOf(Transform(v)); }
};

// Rounds the raw step up to 1, 2, 2.5, 5 or 10 times a power of ten, so the span never needs more
// than count steps. A span of 7 in 5 parts has a raw step of 1.4 and gets 2. A span that is zero,
// negative or not a number gives 1.
double NiceStep(double span, int count) {
    if (!(span > 0) || count < 1)
        return 1;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 2.5 ? 2.5 : f <= 5 ? 5 : 10;
    return nice * power;
}

// Ticks from the minimum to the maximum at the step (bounded count).
std::vector<double> TicksOf(double minimum, double maximum, double step) {
    std::vector<double> ticks;
    // Written as negations so that a NaN limit or step also gives an empty list.
    if (!(step > 0) || !(maximum >= minimum))
        return ticks;
    // A step that is tiny against the range is widened to a thousandth of it, which bounds the
    // number of ticks and the work of drawing them.
    if ((maximum - minimum) / step > 1000)
        step = (maximum - minimum) / 1000;
    // The first multiple of the step that is not below the minimum: minimum 3 and step 2 give 4.
    // The small allowance keeps a minimum that is itself a multiple when the division comes out a
    // hair too large.
    const double first = std::ceil(minimum / step - 1e-9) * step;
    for (int i = 0; i <= 1001; ++i) {
        // Each tick is computed from the first one instead of the one before, so rounding errors
        // do not add up.
        const double v = first + i * step;
        if (v > maximum + step * 1e-9)
            break;
        // Values that are zero but for rounding are stored as exactly 0, so that a label cannot
        // show a tiny remainder.
        ticks.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    }
    return ticks;
}

// ---- series data ------------------------------------------------------------------------------

struct Point {
    double x = 0;          // axis value of the argument (category index when qualitative)
    double y = 0, y2 = 0;  // value, and value 2 (bubble size, range end, high)
    double y3 = 0, y4 = 0; // values 3 and 4 (open and close)
    double low = 0;        // stacked: the value below
    std::string argument;
    std::string label;
    // 0 means that the point has no colour of its own and takes the series' or the palette's.
    Argb color = 0;
};

// One series as the diagram sees it. RenderChart fills everything but the points and skips series
// without a style element, so element and style are never null in DrawDiagram. Both pointers
// belong to the content.
struct Series {
    const Element* element = nullptr;
    const Element* style = nullptr;
    int styleValue = -1;
    std::string name;
    Argb color = 0, color2 = 0;
    std::vector<Point> points;
    bool secondaryX = false, secondaryY = false;
    int group = 0;   // stack group or bar slot
    int diagram = 0; // the index of the diagram that draws it
};

// The smallest distance between two arguments of the series (1 without two of them).
double ArgumentStep(const std::vector<Series>& series) {
    std::vector<double> xs;
    for (const Series& s : series)
        for (const Point& p : s.points)
            xs.push_back(p.x);
    std::sort(xs.begin(), xs.end());
    double step = INFINITY;
    // Equal arguments are passed over, or series that share arguments would give 0. The arguments
    // 1, 1, 4 and 6 give 2.
    for (std::size_t k = 1; k < xs.size(); ++k)
        if (xs[k] > xs[k - 1])
            step = std::min(step, xs[k] - xs[k - 1]);
    return std::isfinite(step) ? step : 1.0;
}

std::string ArgumentText(const Element& point, double argument, const NumberFormat* format) {
    // A name that was set counts even when it is empty, and then the text is empty too. Only a
    // point without a name shows its number.
    const std::string name = point.GetString("ArgumentName");
    if (!name.empty() || point.Has("ArgumentName"))
        return name;
    return format ? format->FormatNumber(argument) : NumberFormat().FormatNumber(argument);
}

// Draws the legend laid out last in out.legend (its frame is the last entry) over the chart.
void DrawLegend(Painter* painter, const Element* legend, const ContentAppearance& look,
                ChartLayout& out) {
    if (out.legend.empty())
        return;
    // Copied before the entry is removed. The removal comes ahead of the test for a painter, so
    // the frame does not remain among the legend's entries when only a layout is wanted.
    const LaidSwatch frame = out.legend.back();
    out.legend.pop_back();
    if (!painter || !legend)
        return;
    // Both colours are made equal below, so the background looks even whatever the fill mode,
    // except that mode 0 leaves it out.
    FillSpec f = ReadFill(legend->Part("FillStyle"), FillSpec{1, 90, 0, 0, 0});
    f.color = Pick(legend->GetColor("BackgroundColor"), look.legendBackground);
    f.color2 = f.color;
    painter->RectFill(frame.box, f);
    if (const Element* lb = legend->Part("Border"); lb && lb->GetBool("Visible", true))
        painter->RectOutline(frame.box, Pick(lb->GetColor("Color"), look.legendBorder),
                             double(std::clamp<std::int64_t>(lb->GetInt("Thickness", 1), 0, 64)));
    const LOGFONTW font = FontOr(legend, "Font", -11);
    const Argb tc = Pick(legend->GetColor("TextColor"), look.legendText);
    for (const LaidSwatch& sw : out.legend) {
        if (sw.box.width > 0 && sw.box.height > 0)
            painter->Rect(sw.box, sw.color);
        const Text m = Measure(font, sw.text);
        // The text starts 4 pixels after the swatch, the same distance that RenderChart allows for
        // when it sizes the box. Without a swatch there is no gap.
        DrawText(painter, font, sw.text, sw.box.x + sw.box.width + (sw.box.width > 0 ? 4 : 0),
                 sw.box.y + sw.box.height / 2 - m.height / 2, tc);
    }
}

// An angle in degrees reduced into [0, 360) (FigureRender.inl).
double ReducedDegrees(double a);

// Pies, 3-D pies and tori, funnels, pyramids and radar diagrams (FigureRender.inl).
// Each series' colour (its style's, else its palette entry's) comes with it.
void RenderFigure(Painter* painter, const Element& diagram,
                  const std::vector<const Element*>& series, const std::vector<Argb>& colours,
                  const std::vector<PaletteItem>& palette, const ContentAppearance& look,
                  const Box& area, ChartLayout& out);

// Titles, docked to the sides of what is left of the area.
void PlaceTitles(Painter* painter, const std::vector<Element*>& titles, Box& area,
                 Argb defaultColor, ChartLayout& out) {
    // Each title takes its strip off the area, so the next one on the same side lies further in.
    // The caller's area is changed and is what remains for the rest. A title that cannot be
    // measured, such as an empty one, takes no room.
    for (const Element* title : titles) {
        if (!title->GetBool("Visible", true))
            continue;
        const std::string s = title->GetString("Text");
        const LOGFONTW font = FontOr(title, "Font", -16);
        Text t = Measure(font, s);
        if (!t.ok)
            continue;
        // Docking 0 is the top, 1 the bottom, 2 the left and other values the right. Alignment 0
        // is the left end, or the lower end of a title at the side, 2 is the opposite end, and
        // other values centre.
        const int dock = int(title->GetInt("Docking", 0));
        const int align = int(title->GetInt("Alignment", 1));
        const double indent = double(std::max<std::int64_t>(0, title->GetInt("Indent", 0)));
        const Argb color = Pick(title->GetColor("TextColor"), defaultColor);
        Box box;
        if (dock == 0 || dock == 1) {
            const double x = align == 0   ? area.x
                             : align == 2 ? area.x + area.width - t.width
                                          : area.x + (area.width - t.width) / 2;
            const double y = dock == 0 ? area.y : area.y + area.height - t.height;
            box = {x, y, t.width, t.height};
            DrawText(painter, font, s, x, y, color);
            // A title at the top moves the area down and shortens it; one at the bottom only
            // shortens it.
            const double used = t.height + indent;
            if (dock == 0)
                area.y += used;
            area.height -= used;
        } else {
            // This is the lower end of the upright title. In an area from 0 to 200, a centred text
            // 60 long gets y = 130 and covers 70 to 130.
            const double y = align == 0   ? area.y + area.height
                             : align == 2 ? area.y + t.width
                                          : area.y + (area.height + t.width) / 2;
            const double x = dock == 2 ? area.x : area.x + area.width - t.height;
            box = {x, y - t.width, t.height, t.width};
            // Titles on the left read upwards from the lower left corner of the box; those on the
            // right read downwards, so their text starts at the upper right corner.
            if (dock == 2)
                DrawText(painter, font, s, x, y, color, 90);
            else
                DrawText(painter, font, s, x + t.height, y - t.width, color, -90);
            const double used = t.height + indent;
            if (dock == 2)
                area.x += used;
            area.width -= used;
        }
        out.titles.push_back({s, box});
    }
}

// Draws one diagram with its titles, axes and series (or its figure) in the area.
void DrawDiagram(Painter* painter, const Content& content, const Element* diagram,
                 std::vector<Series>& series, Box inner, ChartLayout& out) {
    const ContentAppearance& look = content.Look();
    const std::vector<PaletteItem>& palette = content.Palette();
    PlaceTitles(painter, diagram->Items("Titles"), inner, look.titleText, out);
    if (diagram->Kind() != "Diagram2D") {
        // The two lists run in step: colours[i] belongs to own[i]. Figures have no axes here, so
        // nothing below applies to them.
        std::vector<const Element*> own;
        std::vector<Argb> colours;
        for (const Series& s : series) {
            own.push_back(s.element);
            colours.push_back(s.color);
        }
        RenderFigure(painter, *diagram, own, colours, palette, look, inner, out);
        return;
    }

    // Axes X and Y (and the secondary ones when a series uses them).
    Axis axes[4];
    // The index carries meaning throughout this function: even numbers are argument axes and odd
    // ones value axes, and 2 and 3 are the secondary pair.
    static constexpr const char* kNames[] = {"AxisX", "AxisY", "SecondaryAxisX", "SecondaryAxisY"};
    bool used[4] = {true, true, false, false};
    for (const Series& s : series) {
        used[2] = used[2] || s.secondaryX;
        used[3] = used[3] || s.secondaryY;
    }
    for (int i = 0; i < 4; ++i) {
        axes[i].element = DiagramAxis(*diagram, i);
        axes[i].name = kNames[i];
        axes[i].vertical = (i % 2) == 1;
        // A series of style 14 turns the whole diagram by itself. Rotated turns it as well, so the
        // two together cancel out.
        const bool gantt = std::any_of(series.begin(), series.end(),
                                       [](const Series& s) { return s.styleValue == 14; });
        if (diagram->GetBool("Rotated", false) != gantt)
            axes[i].vertical = !axes[i].vertical;
        // The primary axes are shown unless hidden, the secondary ones only when switched on and
        // used by a series.
        axes[i].visible = used[i] && axes[i].element && axes[i].element->GetBool("Visible", i < 2);
        // Without a setting the secondary axes stand on the far side.
        axes[i].farSide = axes[i].element && axes[i].element->GetInt("Alignment", i >= 2) == 1;
        if (const Element* e = axes[i].element) {
            axes[i].logarithmic = e->GetBool("Logarithmic", false) && i % 2 == 1;
            axes[i].base = e->GetDouble("LogarithmicBase", 10);
            // A base of 1 would divide by zero in Transform and a smaller one would reverse the
            // axis. NaN fails this test too and becomes 10.
            if (!(axes[i].base > 1))
                axes[i].base = 10;
        }
    }

    // Points: arguments, values (skipped when not finite or not positive on a log axis).
    std::map<std::string, int> categoryIndex;
    std::vector<std::string> categories;
    // Arguments count as names only if every series wants that; one numeric series makes the axis
    // numeric for all. An empty list of series passes as qualitative, which is why the date test
    // below asks for at least one.
    const bool qualitative = std::all_of(series.begin(), series.end(), [](const Series& s) {
        return s.element->GetInt("ArgumentScaleType", 0) == 0;
    });
    const bool dateTime =
        !series.empty() && std::all_of(series.begin(), series.end(), [](const Series& s) {
            return s.element->GetInt("ArgumentScaleType", 0) == 2;
        });
    const NumberFormat* xFormat =
        axes[0].element && axes[0].element->Part("Label")
            ? static_cast<const NumberFormat*>(axes[0].element->Part("Label")->Part("NumberFormat"))
            : nullptr;
    for (Series& s : series) {
        const Axis& yAxis = axes[s.secondaryY ? 3 : 1];
        const auto& items = s.element->Items("Points");
        s.points.reserve(items.size());
        for (const Element* p : items) {
            Point pt;
            pt.y = p->GetDouble("Value1", 0);
            pt.y2 = p->GetDouble("Value2", 0);
            pt.y3 = p->GetDouble("Value3", 0);
            pt.y4 = p->GetDouble("Value4", 0);
            if (!std::isfinite(pt.y) || (yAxis.logarithmic && !(pt.y > 0)))
                continue;
            // ArgumentValue takes precedence over Argument when the point has it.
            const double argument =
                p->GetDouble(p->Has("ArgumentValue") ? "ArgumentValue" : "Argument", 0);
            if (!std::isfinite(argument))
                continue;
            pt.argument = ArgumentText(*p, argument, xFormat);
            if (qualitative) {
                // A name gets the next number when it first appears, and later points with that
                // name reuse it across all series. A, B in one series and B, C in the next give 0,
                // 1, 1, 2.
                auto [it, added] = categoryIndex.emplace(pt.argument, int(categories.size()));
                if (added)
                    categories.push_back(pt.argument);
                pt.x = it->second;
            } else {
                pt.x = argument;
            }
            pt.label = p->GetString("LabelText");
            pt.color = p->GetColor("Color");
            s.points.push_back(std::move(pt));
        }
        // These styles join neighbouring points, so they need them in argument order. The sort is
        // stable, which keeps points with equal arguments in their given order. Style 5 also draws
        // a line but follows the points as they come.
        if (!IsStacked(s.styleValue) &&
            (s.styleValue == 4 || s.styleValue == 6 || s.styleValue == 7 || s.styleValue == 8 ||
             IsArea(s.styleValue)))
            std::stable_sort(s.points.begin(), s.points.end(),
                             [](const Point& a, const Point& b) { return a.x < b.x; });
    }
    // Stacks: values add up per argument within a stack group (positives and negatives apart).
    {
        // Sums are kept per argument and sign, so negative values build downwards from 0. The
        // values 3, 4 and -2 at one argument become 0 to 3, 3 to 7 and 0 to -2. Series are added
        // in list order, so earlier ones lie nearer to zero.
        std::map<std::tuple<int, int, double, bool>, double> sums;
        for (Series& s : series) {
            if (!IsStacked(s.styleValue))
                continue;
            // Bars and areas never stack on each other, and stack groups count for bars only.
            const int family = IsBar(s.styleValue) ? 0 : 1;
            for (Point& p : s.points) {
                double& sum = sums[{family, family == 0 ? s.group : 0, p.x, p.y < 0}];
                p.low = sum;
                sum += p.y;
                p.y = sum;
            }
        }
    }

    // Ranges.
    const bool anyBar = std::any_of(series.begin(), series.end(), [](const Series& s) {
        return IsBar(s.styleValue) || s.styleValue == 3;
    });
    for (int i = 0; i < 4; ++i) {
        Axis& a = axes[i];
        const bool argumentAxis = i % 2 == 0;
        double lo = INFINITY, hi = -INFINITY;
        for (const Series& s : series) {
            // An axis is scaled only by the series that are attached to it.
            if ((argumentAxis ? s.secondaryX : s.secondaryY) != (i >= 2))
                continue;
            for (const Point& p : s.points) {
                const double v = argumentAxis ? p.x : a.Transform(p.y);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                const int st = s.styleValue;
                // These styles draw more than the first value, so their other values must fit into
                // the range as well. Range styles use only Value2 of them; finance styles use all
                // three.
                if (!argumentAxis && (IsRange(st) || IsFinance(st) || st == 29)) {
                    for (double other : {p.y2, p.y3, p.y4}) {
                        if ((IsRange(st) || st == 29) && other != p.y2)
                            continue;
                        if (!std::isfinite(other) || (a.logarithmic && !(other > 0)))
                            continue;
                        lo = std::min(lo, a.Transform(other));
                        hi = std::max(hi, a.Transform(other));
                    }
                }
                // The lower ends count too, so the foot of a stack is inside the range.
                if (!argumentAxis && IsStacked(s.styleValue) && !a.logarithmic) {
                    lo = std::min(lo, p.low);
                    hi = std::max(hi, p.low);
                }
            }
        }
        const Element* range = a.element ? a.element->Part("Range") : nullptr;
        const bool autoRange = !range || range->GetBool("AutoRange", true);
        const bool sideMargins = range && range->GetBool("SideMargins", true);
        if (!autoRange) {
            // A fixed range is given in plain values and converted for a logarithmic axis. A
            // minimum that is not positive becomes 0 in axis space, the value 1, and a maximum
            // that is not positive ends one power of the base higher.
            lo = range->GetDouble("MinValue", 0);
            hi = range->GetDouble("MaxValue", lo + 1);
            if (a.logarithmic) {
                lo = lo > 0 ? a.Transform(lo) : 0;
                hi = hi > 0 ? a.Transform(hi) : lo + 1;
            }
        } else if (!(lo <= hi)) {
            // Without points the limits are still infinite and are replaced. A qualitative
            // argument axis gets 0 to 0, which the margins below or the unit range then widen.
            lo = 0;
            hi = argumentAxis && qualitative ? 0 : 1;
        }
        // Bars and areas grow from zero, so zero is brought into the range: values from 5 to 8
        // give 0 to 8. Other styles get this only through ShowZeroLevel.
        if (autoRange && !argumentAxis && !a.logarithmic &&
            (anyBar ||
             std::any_of(series.begin(), series.end(),
                         [](const Series& s) { return IsArea(s.styleValue); }) ||
             (range && range->GetBool("ShowZeroLevel", false)))) {
            lo = std::min(lo, 0.0);
            hi = std::max(hi, 0.0);
        }
        if (argumentAxis) {
            a.qualitative = qualitative;
            a.dateTime = dateTime;
            a.categories = categories;
            // Half a category, or half the smallest argument distance, is added at each end so
            // that the first and last bars fit. Bars at 1, 2 and 3 give a range from 0.5 to 3.5.
            // With bars present the margins are added even when the range does not ask for them.
            if (autoRange && (sideMargins || anyBar)) {
                double margin = 0.5;
                if (!qualitative)
                    margin = ArgumentStep(series) / 2;
                lo -= margin;
                hi += margin;
            }
        }
        // An automatic value range ends on whole steps, so that the top value has its tick.
        if (autoRange && !argumentAxis && !a.logarithmic && hi > lo) {
            // A range from 0 to 8.3 gets step 2 and ends at 10. The allowances keep a limit that
            // already lies on a step from gaining one more because of rounding.
            const double step = NiceStep(hi - lo, 5);
            lo = std::floor(lo / step + 1e-9) * step;
            hi = std::ceil(hi / step - 1e-9) * step;
        }
        // Also catches a fixed range whose maximum does not exceed its minimum. From here on each
        // axis has a span above zero.
        if (hi - lo <= 0)
            hi = lo + 1; // a unit range
        a.minimum = lo;
        a.maximum = hi;
    }

    // Label metrics and the plot rectangle.
    auto labelFont = [&](const Axis& a) {
        return FontOr(a.element ? a.element->Part("Label") : nullptr, "Font", -11);
    };
    auto labelsVisible = [&](const Axis& a) {
        const Element* l = a.element ? a.element->Part("Label") : nullptr;
        return a.visible && (!l || l->GetBool("Visible", true));
    };
    // An axis without a TickMarks element has no ticks and reserves no length for them.
    auto tickLength = [&](const Axis& a) {
        const Element* t = a.element ? a.element->Part("TickMarks") : nullptr;
        return t && t->GetBool("Visible", true)
                   ? double(std::clamp<std::int64_t>(t->GetInt("Length", 5), 0, 128))
                   : 0.0;
    };
    auto formatTick = [&](const Axis& a, double axisValue) -> std::string {
        const Element* l = a.element ? a.element->Part("Label") : nullptr;
        const auto* format =
            l ? static_cast<const NumberFormat*>(l->Part("NumberFormat")) : nullptr;
        if (a.qualitative) {
            // Only whole numbers within the list have a name. The empty text for others cannot be
            // measured, so no label is drawn there.
            const double r = std::round(axisValue);
            if (std::fabs(axisValue - r) > 1e-9 || r < 0 || r >= double(a.categories.size()))
                return {};
            return a.categories[std::size_t(r)];
        }
        // Ticks of a logarithmic axis are exponents: 3 with base 10 is labelled as 1000.
        const double v = a.logarithmic ? std::pow(a.base, axisValue) : axisValue;
        if (a.dateTime)
            return format ? format->FormatDateTime(v) : NumberFormat().FormatDateTime(v);
        std::string s = format ? format->FormatNumber(v) : NumberFormat().FormatNumber(v);
        if (format && !format->GetString("Pattern").empty())
            s = format->FormatLabel(v, s, {});
        return s;
    };
    // Chooses the ticks from the length of the axis in pixels, so it must run again when that
    // length changes.
    auto makeTicks = [&](Axis& a, double pixels) {
        const Element* e = a.element;
        // At least 8, which also keeps the divisions below away from zero.
        const double lineHeight = std::max(8.0, Measure(labelFont(a), "0").height);
        if (a.qualitative) {
            double step = 1;
            if (e && !e->GetBool("GridSpacingAuto", true))
                step = std::max(1.0, std::round(e->GetDouble("GridSpacing", 1)));
            // The pixels for one category. With 20 of them and a line height of 15, a horizontal
            // axis needs 15 * 3 / 20 = 2.25, so every third category is labelled. Vertical axes
            // need only half that distance.
            const double room = pixels / std::max(1.0, a.maximum - a.minimum);
            if (e && e->GetBool("GridSpacingAuto", true) && room > 0)
                step = std::max(1.0, std::ceil(lineHeight * (a.vertical ? 1.5 : 3) / room));
            // The margin makes the range start at -0.5, but names exist only from 0 on.
            a.ticks = TicksOf(std::max(0.0, std::ceil(a.minimum)), a.maximum, step);
            return;
        }
        double step;
        // A spacing set by hand wins when it is positive. Otherwise the pixels decide: one tick
        // for every 2.5 line heights on a vertical axis or 6 on a horizontal one, between 1 and
        // 10. At 300 pixels and a line height of 15, a vertical axis aims at 8.
        if (e && !e->GetBool("GridSpacingAuto", true) && e->GetDouble("GridSpacing", 0) > 0)
            step = e->GetDouble("GridSpacing", 1);
        else
            step = NiceStep(a.maximum - a.minimum,
                            std::clamp(int(pixels / (lineHeight * (a.vertical ? 2.5 : 6))), 1, 10));
        // Steps on a logarithmic axis are whole powers of the base.
        if (a.logarithmic)
            step = std::max(1.0, std::round(step));
        a.ticks = TicksOf(a.minimum, a.maximum, step);
    };

    Box plot = inner;
    // First pass: room for the vertical axes' labels (from their ticks at a guessed length).
    for (int pass = 0; pass < 2; ++pass) {
        double left = 0, right = 0, top = 0, bottom = 0;
        for (int i = 0; i < 4; ++i) {
            Axis& a = axes[i];
            if (!a.visible)
                continue;
            makeTicks(a, a.vertical ? plot.height : plot.width);
            // The depth an axis needs outside the plot: tick marks, a gap of 3, then labels and
            // title. The drawing code at the end repeats these distances, so the two have to
            // change together.
            double extent = tickLength(a) + 3;
            if (labelsVisible(a)) {
                double widest = 0, tallest = 0;
                for (double t : a.ticks) {
                    const Text m = Measure(labelFont(a), formatTick(a, t));
                    widest = std::max(widest, m.width);
                    tallest = std::max(tallest, m.height);
                }
                extent += a.vertical ? widest : tallest;
                // The last label is centred on its tick and may stick out by half its size, at the
                // top for a vertical axis and at the right for a horizontal one.
                if (a.vertical)
                    top = std::max(top, tallest / 2);
                else
                    right = std::max(right, widest / 2);
            }
            if (const Element* title = a.element ? a.element->Part("Title") : nullptr;
                title && title->GetBool("Visible", false)) {
                const Text m = Measure(FontOr(title, "Font", -13), title->GetString("Text"));
                extent += m.height + 3;
            }
            if (a.vertical)
                (a.farSide ? right : left) = std::max(a.farSide ? right : left, extent);
            else
                (a.farSide ? top : bottom) = std::max(a.farSide ? top : bottom, extent);
        }
        plot = {inner.x + left, inner.y + top, inner.width - left - right,
                inner.height - top - bottom};
    }
    // Whole pixels keep the edges of the plot crisp. The lower limit of 1 keeps the size positive
    // when the labels need more room than there is.
    plot.x = std::round(plot.x);
    plot.y = std::round(plot.y);
    plot.width = std::max(1.0, std::round(plot.width));
    plot.height = std::max(1.0, std::round(plot.height));
    out.plot = plot;
    for (Axis& a : axes) {
        if (a.vertical) {
            // The minimum of a vertical axis is at the bottom, so its pixel positions fall as
            // values rise.
            a.pixelStart = plot.y + plot.height;
            a.pixelEnd = plot.y;
        } else {
            a.pixelStart = plot.x;
            a.pixelEnd = plot.x + plot.width;
        }
        const Element* e = a.element;
        const Element* range = e ? e->Part("Range") : nullptr;
        (void)range;
        // Hidden axes were left out of the measuring passes, yet their ticks still place grid
        // lines and interlaced bands.
        if (!a.visible)
            makeTicks(a, a.vertical ? plot.height : plot.width);
    }

    // Diagram background.
    FillSpec back = FromStyle(look.diagramFill);
    // The content's own background replaces only the first colour; the second comes from the
    // appearance.
    back.color = Pick(content.GetColor("DiagramBackground"), look.diagramBackground);
    back.color2 = look.diagramBackground2;
    if (painter)
        painter->RectFill(plot, back);

    // Turns a span of arguments and a span of values into a box, whichever way the diagram is
    // turned. The limits may come in either order, since the box always gets its smaller corner
    // and a size of at least 0.
    auto valueRect = [&](const Axis& along, const Axis& across, double a0, double a1, double v0,
                         double v1) {
        // a: along the argument axis, v: along the value axis (axis values).
        const double pa0 = along.PixelOf(a0), pa1 = along.PixelOf(a1);
        const double pv0 = across.PixelOf(v0), pv1 = across.PixelOf(v1);
        Box b;
        if (!along.vertical) {
            b = {std::min(pa0, pa1), std::min(pv0, pv1), std::fabs(pa1 - pa0),
                 std::fabs(pv1 - pv0)};
        } else {
            b = {std::min(pv0, pv1), std::min(pa0, pa1), std::fabs(pv1 - pv0),
                 std::fabs(pa1 - pa0)};
        }
        return b;
    };
    // Cuts a box to the plot. One that lies wholly outside ends with no width or no height, which
    // the bar code tests before painting.
    auto clipBox = [&](Box b) {
        const double x0 = std::max(b.x, plot.x), y0 = std::max(b.y, plot.y);
        const double x1 = std::min(b.x + b.width, plot.x + plot.width);
        const double y1 = std::min(b.y + b.height, plot.y + plot.height);
        return Box{x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
    };

    // Interlaced bands, strips, grid lines.
    for (int i = 0; i < 4; ++i) {
        Axis& a = axes[i];
        const Element* e = a.element;
        if (!e || !(used[i]))
            continue;
        // Picks the axis that runs across this one: Y for an axis parallel to axis X, and axis X
        // for the others. Only its full range is used, to stretch bands and strips over the whole
        // plot.
        const Axis& other = axes[a.vertical == axes[0].vertical ? 1 : 0];
        if (painter && e->GetBool("Interlaced", false) && a.ticks.size() >= 2) {
            FillSpec band =
                ReadFill(e->Part("InterlacedFillStyle"), FromStyle(look.interlacedFill));
            band.color = Pick(e->GetColor("InterlacedColor"), look.interlaced);
            band.color2 = Pick(e->GetColor("InterlacedColor2"), look.interlaced2);
            // Every second gap between ticks is filled. With ticks at 0, 2, 4 and 6, the bands are
            // 0 to 2 and 4 to 6.
            for (std::size_t k = 0; k + 1 < a.ticks.size(); k += 2) {
                const Box b = clipBox(
                    valueRect(a, other, a.ticks[k], a.ticks[k + 1], other.minimum, other.maximum));
                painter->RectFill(b, band);
            }
        }
        for (const Element* strip : e->Items("Strips")) {
            if (!painter || !strip->GetBool("Visible", true))
                continue;
            // Strip limits are plain values, so they are converted for a logarithmic axis like the
            // points.
            const double s0 = a.Transform(strip->GetDouble("MinValue", 0));
            const double s1 = a.Transform(strip->GetDouble("MaxValue", 0));
            FillSpec f = ReadFill(strip->Part("FillStyle"), {});
            f.color = Pick(strip->GetColor("Color"), look.strip);
            f.color2 = Pick(strip->GetColor("Color2"), look.strip2);
            const Box b = clipBox(valueRect(a, other, s0, s1, other.minimum, other.maximum));
            painter->RectFill(b, f);
        }
        const Element* grid = e->Part("GridLines");
        const int minorCount = int(std::clamp<std::int64_t>(e->GetInt("MinorCount", 0), 0, 128));
        if (painter && grid && grid->GetBool("MinorVisible", false) && minorCount > 0 &&
            a.ticks.size() >= 2 && !a.qualitative) {
            const Element* ls = grid->Part("MinorLineStyle");
            const double t = ls ? double(ls->GetInt("Thickness", 1)) : 1;
            const int dash = ls ? int(ls->GetInt("DashStyle", 1)) : 1;
            // Ticks at 0 and 10 with four minor lines between them give a step of 2.
            const double step = (a.ticks[1] - a.ticks[0]) / (minorCount + 1);
            // Starts one major gap before the first tick, because the axis may begin between two
            // ticks.
            for (double v = a.ticks[0] - step * minorCount; v <= a.maximum && step > 0; v += step) {
                // The remainder is close to 0 at the major positions. Those lines belong to the
                // major grid and are not drawn twice.
                if (v < a.minimum || std::fabs(std::remainder(
                                         v - a.ticks[0], a.ticks[1] - a.ticks[0])) < step * 1e-6)
                    continue;
                // The centre of a pixel row. A one pixel line at a whole number would be spread
                // over two rows at half strength.
                const double p = std::floor(a.PixelOf(v)) + 0.5;
                if (a.vertical)
                    painter->Line(plot.x, p, plot.x + plot.width, p, look.gridLinesMinor, t, dash);
                else
                    painter->Line(p, plot.y, p, plot.y + plot.height, look.gridLinesMinor, t, dash);
            }
        }
        // Unless set otherwise, only the primary value axis shows its grid.
        if (painter && grid && grid->GetBool("Visible", i == 1)) {
            const Element* ls = grid->Part("LineStyle");
            const double t = ls ? double(ls->GetInt("Thickness", 1)) : 1;
            const int dash = ls ? int(ls->GetInt("DashStyle", 1)) : 1;
            for (double v : a.ticks) {
                const double p = std::floor(a.PixelOf(v)) + 0.5;
                if (a.vertical)
                    painter->Line(plot.x, p, plot.x + plot.width, p, look.gridLines, t, dash);
                else
                    painter->Line(p, plot.y, p, plot.y + plot.height, look.gridLines, t, dash);
            }
        }
    }

    // Called once before the series and once after them; ShowBehind decides in which call a line
    // is drawn.
    auto drawConstantLines = [&](bool behind) {
        for (int i = 0; i < 4; ++i) {
            const Axis& a = axes[i];
            if (!a.element || !used[i])
                continue;
            for (const Element* line : a.element->Items("ConstantLines")) {
                // Each line passes this test in exactly one of the two calls, so none is painted
                // twice.
                if (!line->GetBool("Visible", true) || line->GetBool("ShowBehind", false) != behind)
                    continue;
                const double v = a.Transform(line->GetDouble("AxisValue", 0));
                if (v < a.minimum || v > a.maximum)
                    continue;
                const double p = std::floor(a.PixelOf(v)) + 0.5;
                const Element* ls = line->Part("LineStyle");
                const double t = ls ? double(ls->GetInt("Thickness", 1)) : 1;
                const int dash = ls ? int(ls->GetInt("DashStyle", 1)) : 1;
                const Argb color = Pick(line->GetColor("Color"), look.constantLine);
                if (!painter)
                    continue;
                if (a.vertical)
                    painter->Line(plot.x, p, plot.x + plot.width, p, color, t, dash);
                else
                    painter->Line(p, plot.y, p, plot.y + plot.height, color, t, dash);
                const std::string s = line->GetString("Text");
                const LOGFONTW font = FontOr(line, "Font", -11);
                const Text m = Measure(font, s);
                const Argb tc = Pick(line->GetColor("TextColor"), look.constantLineText);
                const bool below = line->GetBool("ShowTextBelow", false);
                // A line from left to right has its text at the right end, above or below it. An
                // upright line has it just right of the line, at the top or the bottom of the
                // plot.
                if (a.vertical)
                    DrawText(painter, font, s, plot.x + plot.width - m.width - 2,
                             below ? p + 1 : p - m.height - 1, tc);
                else
                    DrawText(painter, font, s, p + 2,
                             below ? plot.y + plot.height - m.height - 2 : plot.y + 2, tc);
            }
        }
    };
    drawConstantLines(true);

    // Series.
    // Bar slots: one per bar, range or finance series, in order; range bars that are not side
    // by side share one slot.
    int barSlots = 0, sharedRangeSlot = -1;
    // Holds one slot per stack group, however many series the group has. The numbers are handed
    // out after the loop.
    std::map<int, int> stackSlots;
    // Keyed by the address of the series, which is valid because the vector does not change from
    // here on.
    std::map<const Series*, int> slotOf;
    for (const Series& s : series) {
        if (IsRange(s.styleValue) && !s.style->GetBool("SideBySide", true)) {
            if (sharedRangeSlot < 0)
                sharedRangeSlot = barSlots++;
            slotOf[&s] = sharedRangeSlot;
        } else if (s.styleValue == 0 || IsRange(s.styleValue) || IsFinance(s.styleValue)) {
            slotOf[&s] = barSlots++;
        } else if (s.styleValue == 1 && !stackSlots.count(s.group)) {
            stackSlots.emplace(s.group, 0);
        }
    }
    {
        // Stack groups follow the plain slots in the order of their group numbers. Two plain bar
        // series and the stack groups 5 and 2 give slots 0 and 1 to the bars, 2 to group 2 and 3
        // to group 5.
        int k = barSlots;
        for (auto& [group, slot] : stackSlots)
            slot = k++;
        barSlots = k;
    }
    const double argumentStep = ArgumentStep(series);
    // When the series of the diagram have more than 2000 points together, none of them gets point
    // labels.
    const bool bounded = [&] {
        std::size_t total = 0;
        for (const Series& s : series)
            total += s.points.size();
        return total <= 2000;
    }();
    for (const Series& s : series) {
        LaidSeries laid;
        laid.name = s.name;
        laid.style = s.styleValue;
        laid.color = s.color;
        const Axis& ax = axes[s.secondaryX ? 2 : 0];
        const Axis& ay = axes[s.secondaryY ? 3 : 1];
        const int style = s.styleValue;
        // The entry is added even so, which keeps the laid out series in step with those passed
        // in.
        if (!Draws2D(style)) {
            out.series.push_back(std::move(laid));
            continue;
        }
        const Element* st = s.style;
        // Transparency counts the other way round: 0 gives alpha 255 and 255 gives alpha 0.
        const unsigned alpha =
            255u - unsigned(std::clamp<std::int64_t>(st->GetInt("Transparency", 0), 0, 255));
        // Series without a fill element get a vertical gradient between their two colours.
        FillSpec fill = ReadFill(st->Part("FillStyle"), FillSpec{2, 90, 0, 0, 0});
        fill.color = s.color;
        fill.color2 = s.color2;
        const Element* border = st->Part("Border");
        const bool borderOn = border && border->GetBool("Visible", true);
        const double borderWidth =
            border ? double(std::clamp<std::int64_t>(border->GetInt("Thickness", 1), 0, 128)) : 0;
        const Argb borderColor = border ? border->GetColor("Color") : 0;
        // Bars and areas start from zero, or from the end of the axis nearest to it when zero is
        // out of range: on an axis from 5 to 10 they start at 5. A logarithmic axis has no zero,
        // so its minimum serves.
        const double baseline =
            ay.logarithmic ? ay.minimum : std::clamp(0.0, ay.minimum, ay.maximum);

        if (IsBar(style)) {
            const double width = std::clamp(st->GetDouble("BarWidth", 0.6), 0.0, 1.0);
            const int slot = style == 1 ? stackSlots[s.group] : slotOf[&s];
            // The slots divide the bar width evenly. With width 0.6 and three slots each bar is
            // 0.2 wide, and the first one runs from 0.3 to 0.1 left of the argument.
            const double slotWidth = width / std::max(1, barSlots);
            // Widths are fractions of one category, or of the smallest argument distance on a
            // numeric axis.
            const double unit = ax.qualitative ? 1.0 : argumentStep;
            for (const Point& p : s.points) {
                const double left = p.x + (-width / 2 + slot * slotWidth) * unit;
                const double low = IsStacked(style) ? p.low : baseline;
                // This end is already in axis space: range bars convert their second value, a
                // logarithmic axis starts at its minimum, and on a linear axis the plain value is
                // the axis value.
                const double from =
                    IsRange(style) ? ay.Transform(p.y2) : (ay.logarithmic ? ay.minimum : low);
                const Box b =
                    valueRect(ax, ay, left, left + slotWidth * unit, from, ay.Transform(p.y));
                const Box clipped = clipBox(b);
                // Recorded for each point, even when clipped to nothing. The label code finds a
                // point's bar by the same index, so no bar may be left out here.
                laid.bars.push_back(clipped);
                if (painter && clipped.width > 0 && clipped.height > 0) {
                    FillSpec f = fill;
                    const bool each = st->GetBool("ColorEach", false);
                    if (p.color != 0 || each) {
                        // The index among the points that were kept, worked out from the address
                        // of the point.
                        const std::size_t idx = std::size_t(&p - s.points.data());
                        // A point's own colour comes first, then the palette entry for its index,
                        // and the series colour if the palette is empty.
                        const Argb c =
                            p.color
                                ? p.color
                                : (palette.empty() ? s.color : palette[idx % palette.size()].color);
                        f.color = c;
                        f.color2 = p.color
                                       ? p.color
                                       : (palette.empty() ? s.color2
                                                          : palette[idx % palette.size()].color2);
                    }
                    // The transparency of the series scales the alpha that the colour already has:
                    // 128 under a series alpha of 128 gives 64.
                    f.color = WithAlpha(f.color, (f.color >> 24) * alpha / 255);
                    f.color2 = WithAlpha(f.color2, (f.color2 >> 24) * alpha / 255);
                    painter->RectFill(clipped, f);
                    // A border without a colour takes the series colour made opaque, with the top
                    // bit of each channel cleared. A channel of 0xC0 becomes 0x40, while one below
                    // 0x80 stays as it is.
                    if (borderOn && borderWidth > 0)
                        painter->RectOutline(
                            clipped, Pick(borderColor, WithAlpha(s.color, 255) & 0xFF7F7F7F),
                            borderWidth);
                }
            }
        } else if (IsFinance(style)) {
            // Low-high lines, with open and close ticks (26) or an open-close body (27).
            const double thickness =
                double(std::clamp<std::int64_t>(st->GetInt("LineThickness", 1), 1, 64));
            const int slot = slotOf[&s];
            // Finance series always share 0.6 of the unit among the slots.
            const double slotWidth = 0.6 / std::max(1, barSlots);
            const double unit = ax.qualitative ? 1.0 : argumentStep;
            for (const Point& p : s.points) {
                // A point that lacks a finite second, third or fourth value is passed over, so
                // there may be fewer boxes than points for these styles.
                if (!std::isfinite(p.y2) || !std::isfinite(p.y3) || !std::isfinite(p.y4))
                    continue;
                // The middle of the slot. With two slots of 0.3 the centres lie at -0.15 and +0.15
                // from the argument.
                const double centre = p.x + (-0.3 + (slot + 0.5) * slotWidth) * unit;
                const double left = centre - slotWidth * unit / 2,
                             right = centre + slotWidth * unit / 2;
                // A close equal to the open counts as up.
                const bool up = p.y4 >= p.y3;
                const Argb color = up ? look.financeUp : look.financeDown;
                // Both arguments are the same, so the box is a line without width between the two
                // values.
                const Box span =
                    valueRect(ax, ay, centre, centre, ay.Transform(p.y), ay.Transform(p.y2));
                laid.bars.push_back(span);
                if (!painter)
                    continue;
                // Lines of odd thickness are centred in a pixel and even ones on a pixel edge,
                // which keeps both sides sharp.
                const double cx =
                    std::floor(ax.vertical ? span.y : span.x) + (int(thickness) % 2 ? 0.5 : 0);
                if (!ax.vertical)
                    painter->Line(cx, span.y, cx, span.y + span.height, color, thickness);
                else
                    painter->Line(span.x, cx, span.x + span.width, cx, color, thickness);
                if (style == 27) {
                    const Box body =
                        valueRect(ax, ay, left, right, ay.Transform(p.y3), ay.Transform(p.y4));
                    painter->Rect(body, color);
                    // When open and close are equal the body has no height, and only this outline
                    // can show it.
                    painter->RectOutline(body, color, 1);
                } else {
                    // The open tick reaches from the line towards smaller arguments and the close
                    // tick towards larger ones. Each is a box without extent in the value
                    // direction, drawn as a line.
                    const Box open =
                        valueRect(ax, ay, left, centre, ay.Transform(p.y3), ay.Transform(p.y3));
                    const Box close =
                        valueRect(ax, ay, centre, right, ay.Transform(p.y4), ay.Transform(p.y4));
                    painter->Line(open.x, open.y, open.x + open.width, open.y + open.height, color,
                                  thickness);
                    painter->Line(close.x, close.y, close.x + close.width, close.y + close.height,
                                  color, thickness);
                }
            }
        } else {
            // Lines and areas: the pixel path through the points.
            std::vector<std::pair<double, double>> pts;
            pts.reserve(s.points.size() * (style == 7 || style == 28 ? 2 : 1));
            // Takes plain values, converts them and swaps the coordinates when the argument axis
            // is vertical. The result is in x, y order either way.
            auto pixel = [&](double x, double y) {
                const double px = ax.PixelOf(x), py = ay.PixelOf(ay.Transform(y));
                return ax.vertical ? std::make_pair(py, px) : std::make_pair(px, py);
            };
            const bool inverted = st->GetBool("InvertedStep", false);
            for (std::size_t k = 0; k < s.points.size(); ++k) {
                const Point& p = s.points[k];
                // Step styles add a corner before every point but the first. From (1, 5) to (2, 8)
                // the corner is (2, 5), so the level holds until the next argument; inverted it is
                // (1, 8), and the level changes at once.
                if ((style == 7 || style == 28) && k > 0) {
                    const Point& q = s.points[k - 1];
                    pts.push_back(inverted ? pixel(q.x, p.y) : pixel(p.x, q.y));
                }
                pts.push_back(pixel(p.x, p.y));
            }
            // The curve through pixel points: a Catmull-Rom spline (flattened) or straight lines.
            const auto appendCurve = [](const std::vector<std::pair<double, double>>& q,
                                        bool spline, agg::path_storage& path, bool move) {
                if (q.empty())
                    return;
                // The return edge of an area continues the path that is already there, so it is
                // joined with a line instead of starting a new outline.
                if (move)
                    path.move_to(q[0].first, q[0].second);
                else
                    path.line_to(q[0].first, q[0].second);
                // Two points leave nothing to curve.
                if (!spline || q.size() <= 2) {
                    for (std::size_t k = 1; k < q.size(); ++k)
                        path.line_to(q[k].first, q[k].second);
                    return;
                }
                // Long series get 2 pieces per gap instead of 12, which limits the size of the
                // path where the points lie close together anyway.
                const int steps = q.size() > 500 ? 2 : 12;
                for (std::size_t k = 0; k + 1 < q.size(); ++k) {
                    // The first and last points stand in for the neighbours they lack.
                    const auto& p0 = q[k == 0 ? 0 : k - 1];
                    const auto& p1 = q[k];
                    const auto& p2 = q[k + 1];
                    const auto& p3 = q[std::min(q.size() - 1, k + 2)];
                    for (int j = 1; j <= steps; ++j) {
                        const double t = double(j) / steps, t2 = t * t, t3 = t2 * t;
                        // At t = 0 this gives b and at t = 1 it gives c, so the curve passes
                        // through every point. Between them it may swing beyond the values on
                        // either side.
                        const auto f = [&](double a, double b, double c, double d) {
                            return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                                          (-a + 3 * b - 3 * c + d) * t3);
                        };
                        path.line_to(f(p0.first, p1.first, p2.first, p3.first),
                                     f(p0.second, p1.second, p2.second, p3.second));
                    }
                }
            };
            agg::path_storage line;
            appendCurve(pts, IsSpline(style), line, true);
            if (IsArea(style) && !pts.empty() && painter) {
                agg::path_storage area;
                // The upper edge is copied, so that the two edges can be closed into one shape.
                area.concat_path(line);
                // Back along the lower edge: the second values' spline, the stack below, or the
                // baseline.
                if (style == 29) {
                    std::vector<std::pair<double, double>> back;
                    // The test comes before the decrement, so the unsigned index runs from the
                    // last point down to 0 without wrapping. Going backwards keeps the outline
                    // from crossing itself.
                    for (std::size_t k = s.points.size(); k-- > 0;)
                        back.push_back(pixel(s.points[k].x, s.points[k].y2));
                    appendCurve(back, true, area, false);
                } else if (IsStacked(style)) {
                    for (std::size_t k = s.points.size(); k-- > 0;) {
                        const auto q = pixel(s.points[k].x, s.points[k].low);
                        area.line_to(q.first, q.second);
                    }
                } else {
                    const double b = ay.PixelOf(ay.logarithmic ? ay.minimum : baseline);
                    // The lower edge is flat, so the two corners below the last and first points
                    // are enough.
                    const double first = ax.PixelOf(s.points.front().x),
                                 last = ax.PixelOf(s.points.back().x);
                    if (ax.vertical) {
                        area.line_to(b, last);
                        area.line_to(b, first);
                    } else {
                        area.line_to(last, b);
                        area.line_to(first, b);
                    }
                }
                area.close_polygon();
                FillSpec f = fill;
                f.color = WithAlpha(f.color, (f.color >> 24) * alpha / 255);
                f.color2 = WithAlpha(f.color2, (f.color2 >> 24) * alpha / 255);
                // The gradient spans the whole plot and not just the area, so equal heights have
                // equal shades in every series.
                painter->FillWith(area, f, plot);
                if (borderOn && borderWidth > 0)
                    painter->Stroke(area, Pick(borderColor, s.color), borderWidth);
            }
            if (!IsArea(style) && painter) {
                const Element* ls = st->Part("LineStyle");
                const double t =
                    ls ? double(std::clamp<std::int64_t>(ls->GetInt("Thickness", 2), 0, 128)) : 2;
                const int dash = ls ? int(ls->GetInt("DashStyle", 1)) : 1;
                // Styles 2 and 3 show markers only, so their path is not stroked.
                if (style != 2 && style != 3)
                    painter->Stroke(line, s.color, t, dash);
            }
            for (const Point& p : s.points) {
                const auto q = pixel(p.x, p.y);
                // These styles have no bars; a box without size records where each point lies.
                laid.bars.push_back({q.first, q.second, 0, 0});
            }
        }

        // Markers.
        const Element* marker = st->Part("Marker");
        // Style 6 is a bare line and never shows markers.
        if (marker && marker->GetBool("Visible", true) && style != 6) {
            const int type = int(marker->GetInt("Type", 0));
            const double size0 =
                double(std::clamp<std::int64_t>(marker->GetInt("Size", 8), 0, 1000));
            double minY2 = INFINITY, maxY2 = -INFINITY;
            for (const Point& p : s.points) {
                minY2 = std::min(minY2, p.y2);
                maxY2 = std::max(maxY2, p.y2);
            }
            // The pixels of one unit on the argument axis. Bubble sizes are given in such units
            // and so grow with the plot.
            const double unitPixels = std::fabs(ax.PixelOf(1) - ax.PixelOf(0));
            for (const Point& p : s.points) {
                const double px = ax.PixelOf(p.x), py = ay.PixelOf(ay.Transform(p.y));
                const double cx = ax.vertical ? py : px, cy = ax.vertical ? px : py;
                double size = size0;
                if (style == 3) {
                    const double lo = st->GetDouble("MinSize", 0.3),
                                 hi = st->GetDouble("MaxSize", 2);
                    // Places Value2 between the smallest and largest of the series; if all are
                    // equal each bubble gets the full size. For values 10, 20 and 30 with the
                    // default sizes, the middle one has weight 0.5 and size 1.15, which at 100
                    // pixels per unit is 57.5 across.
                    const double w = maxY2 > minY2 ? (p.y2 - minY2) / (maxY2 - minY2) : 1;
                    size = std::max(1.0, (lo + (hi - lo) * w) * unitPixels / 2);
                }
                laid.markers.push_back({cx, cy, size});
                if (!painter || size <= 0)
                    continue;
                agg::path_storage shape;
                const double r = size / 2;
                // Type 0 is a circle and type 1 a square; bubbles are round whatever the type
                // says. The other types are polygons built from their number of corners.
                if (type == 0 || style == 3) {
                    agg::ellipse e(cx, cy, r, r, 24);
                    shape.concat_path(e);
                } else if (type == 1) {
                    shape = Painter::RectPath({cx - r, cy - r, size, size});
                } else {
                    // Type 6 uses its ten corners as a star with five points, by pulling in every
                    // second one. Numbers not listed give a plain shape with ten corners.
                    const int corners = type == 2   ? 4
                                        : type == 3 ? 3
                                        : type == 4 ? 5
                                        : type == 5 ? 6
                                                    : 10;
                    for (int k = 0; k < corners; ++k) {
                        const double rr = type == 6 && (k % 2) ? r * 0.45 : r;
                        // The first corner points straight up and the others follow clockwise, as
                        // y runs down.
                        const double an = -kPi / 2 + 2 * kPi * k / corners;
                        if (k == 0)
                            shape.move_to(cx + rr * std::cos(an), cy + rr * std::sin(an));
                        else
                            shape.line_to(cx + rr * std::cos(an), cy + rr * std::sin(an));
                    }
                    shape.close_polygon();
                }
                FillSpec mf = ReadFill(marker->Part("FillStyle"), FillSpec{1, 90, 0, 0, 0});
                Argb own = p.color;
                if (!own && st->GetBool("ColorEach", false) && !palette.empty())
                    own = palette[std::size_t(&p - s.points.data()) % palette.size()].color;
                // Only bubbles take on the transparency of the series; other markers are opaque.
                mf.color = WithAlpha(own ? own : s.color, style == 3 ? alpha : 255);
                mf.color2 = WithAlpha(s.color2, style == 3 ? alpha : 255);
                painter->FillWith(shape, mf, {cx - r, cy - r, size, size});
                // Halves all three channels in one shift. The mask removes the bit that moves in
                // from the neighbouring channel, so 0xC0 becomes 0x60.
                if (marker->GetBool("BorderVisible", true))
                    painter->Stroke(shape, 0xFF000000 | ((s.color >> 1) & 0x7F7F7F), 1);
            }
        }

        // Point labels (a bounded count of them).
        const Element* label = st->Part("Label");
        if (label && label->GetBool("Visible", false) && bounded) {
            const LOGFONTW font = FontOr(label, "Font", -11);
            const auto* format = static_cast<const NumberFormat*>(label->Part("NumberFormat"));
            const Argb textColor =
                Pick(label->GetColor("TextColor"), Pick(look.labelText, 0xFF000000));
            const Argb background = Pick(label->GetColor("BackgroundColor"), look.labelBackground);
            const Element* lb = label->Part("Border");
            const bool lbOn = lb && lb->GetBool("Visible", true);
            const Argb lbColor =
                Pick(lb ? lb->GetColor("Color") : 0, Pick(look.labelBorder, s.color));
            const double lineLength =
                double(std::clamp<std::int64_t>(label->GetInt("LineLength", 10), 0, 1000));
            const bool lines = label->GetBool("ShowLines", true);
            const int position = int(st->GetInt("LabelPosition", 0));
            // Range bars: one label for the span, one at each end, or the low or high end alone.
            const int rangeKind = IsRange(style) ? int(st->GetInt("LabelKind", 1)) : -1;
            const bool labelAngled = HasLabelAngle(style);
            // The angle is used only by the styles listed in HasLabelAngle; the others place their
            // labels above the point or at the bar.
            const double labelAngle =
                labelAngled ? ReducedDegrees(double(st->GetInt("LabelAngle", 45))) * kPi / 180 : 0;
            const double angleCos = std::cos(labelAngle), angleSin = std::sin(labelAngle);
            const auto valueText = [&](const Point& p, double value) {
                return format ? format->FormatLabel(value, p.argument, s.name)
                              : NumberFormat().FormatNumber(value);
            };
            // A label's text and its anchor: the end it belongs to (side −1 the low end, +1 the
            // high end, 0 a label that stands above its point or centred inside its bar).
            struct Spot {
                std::string text;
                double x, y;
                int side;
            };
            std::vector<Spot> spots;
            for (std::size_t k = 0; k < s.points.size(); ++k) {
                const Point& p = s.points[k];
                const bool hasBar = IsBar(style) && k < laid.bars.size();
                // Kind 0 and points with a text of their own get a single label further down. For
                // styles that are not ranges the kind is -1, so they never enter here.
                if (rangeKind >= 0 && hasBar && p.label.empty() && rangeKind != 0) {
                    const Box& b = laid.bars[k];
                    // Value2 may be the larger one, so the ends are sorted by size and not by the
                    // order of the values.
                    const double low = std::min(p.y, p.y2), high = std::max(p.y, p.y2);
                    // The value axis runs up on a range bar and to the right on a Gantt bar.
                    const auto end = [&](int side) {
                        return ax.vertical ? Spot{{},
                                                  side > 0 ? b.x + b.width : b.x,
                                                  b.y + b.height / 2,
                                                  side}
                                           : Spot{{},
                                                  b.x + b.width / 2,
                                                  side > 0 ? b.y : b.y + b.height,
                                                  side};
                    };
                    // Kind 2 leaves out the high end and kind 3 the low end; kind 1 has both.
                    if (rangeKind != 2) {
                        Spot top = end(1);
                        top.text = valueText(p, high);
                        spots.push_back(std::move(top));
                    }
                    if (rangeKind != 3) {
                        Spot bottom = end(-1);
                        bottom.text = valueText(p, low);
                        spots.push_back(std::move(bottom));
                    }
                    continue;
                }
                // Shows the point's own part of a stack and not the running total. A point drawn
                // from 3 to 7 is labelled 4.
                const double value = IsStacked(style) ? p.y - p.low : p.y;
                std::string text = !p.label.empty() ? p.label
                                   : rangeKind == 0 ? valueText(p, std::min(p.y, p.y2)) + " - " +
                                                          valueText(p, std::max(p.y, p.y2))
                                                    : valueText(p, value);
                if (hasBar) {
                    const Box& b = laid.bars[k];
                    // The anchor is the middle of the bar for position 1 and for the single label
                    // of a horizontal range bar, otherwise the middle of the bar's upper edge.
                    spots.push_back({std::move(text), b.x + b.width / 2,
                                     position == 1 || (rangeKind >= 0 && ax.vertical)
                                         ? b.y + b.height / 2
                                         : b.y,
                                     0});
                } else {
                    spots.push_back({std::move(text),
                                     ax.vertical ? ay.PixelOf(ay.Transform(p.y)) : ax.PixelOf(p.x),
                                     ax.vertical ? ax.PixelOf(p.x) : ay.PixelOf(ay.Transform(p.y)),
                                     0});
                }
            }
            for (const Spot& spot : spots) {
                const std::string& text = spot.text;
                const Text m = Measure(font, text);
                if (!m.ok)
                    continue;
                const double ax0 = spot.x, ay0 = spot.y;
                const bool inside = IsBar(style) && position == 1;
                // The text with 2 pixels on each side. The vertical position is set in the
                // branches below, each of which must do so.
                Box box{ax0 - m.width / 2 - 2, 0, m.width + 4, m.height + 4};
                // The connector runs from the anchor to the box's near edge.
                double lx = ax0, ly = ay0;
                if (spot.side == 0 && labelAngled) {
                    // At the label angle (counter-clockwise from the right), the line length
                    // away; the box beyond the line's end in the same direction.
                    lx = ax0 + lineLength * angleCos;
                    ly = ay0 - lineLength * angleSin;
                    // The box is moved on by half its size along the same direction. At angle 0
                    // its left edge therefore meets the end of the line, and its middle is level
                    // with it.
                    box.x = lx + angleCos * (m.width / 2 + 2) - box.width / 2;
                    box.y = ly - angleSin * (m.height / 2 + 2) - box.height / 2;
                } else if (spot.side == 0) {
                    // The negative gap of an inside label brings it down over the anchor instead
                    // of above it.
                    const double gapY = inside ? -m.height / 2 - 2 : lineLength;
                    box.y = ay0 - gapY - m.height - 2;
                    ly = box.y + box.height;
                } else if (ax.vertical) {
                    // A Gantt bar's ends: beside the end outside, within the bar inside.
                    const double toward = inside ? -spot.side : spot.side;
                    const double gap = inside ? 2 : lineLength;
                    box.x = toward > 0 ? ax0 + gap : ax0 - gap - box.width;
                    box.y = ay0 - box.height / 2;
                    lx = toward > 0 ? box.x : box.x + box.width;
                } else {
                    // The same rule for upright bars, where a positive sign means upwards on the
                    // screen.
                    const double toward = inside ? -spot.side : spot.side;
                    const double gap = inside ? 2 : lineLength;
                    box.y = toward > 0 ? ay0 - gap - box.height : ay0 + gap;
                    ly = toward > 0 ? box.y + box.height : box.y;
                }
                // Recorded ahead of the test for a painter, so a layout without a target has the
                // labels too.
                laid.labels.push_back({text, box});
                if (!painter)
                    continue;
                // Inside labels touch their bar and need no connector.
                if (lines && !inside && lineLength > 0)
                    painter->Line(
                        ax0, ay0, lx, ly,
                        Pick(label->GetColor("LineColor"), Pick(look.labelConnector, s.color)), 1);
                FillSpec lf = ReadFill(label->Part("FillStyle"), FillSpec{1, 90, 0, 0, 0});
                lf.color = background;
                lf.color2 = background;
                painter->RectFill(box, lf);
                if (lbOn)
                    painter->RectOutline(
                        box, lbColor,
                        double(std::clamp<std::int64_t>(lb->GetInt("Thickness", 1), 0, 64)));
                DrawText(painter, font, text, box.x + 2, box.y + 2, textColor);
            }
        }
        out.series.push_back(std::move(laid));
    }

    // Lines that are not marked to stay behind are drawn over the finished series.
    drawConstantLines(false);
    // The frame is one pixel larger on each side, so it surrounds the plot without covering data
    // at its edge.
    if (painter)
        painter->RectOutline({plot.x - 1, plot.y - 1, plot.width + 2, plot.height + 2},
                             look.diagramBorder, 1);

    // Axis lines, ticks, labels and titles.
    for (int i = 0; i < 4; ++i) {
        Axis& a = axes[i];
        LaidAxis la;
        la.name = a.name;
        la.vertical = a.vertical;
        la.minimum = a.minimum;
        la.maximum = a.maximum;
        la.logarithmic = a.logarithmic;
        la.base = a.base;
        la.ticks = a.ticks;
        // One pixel for each tick, in the same order; LayoutJson and the drawing below read the
        // two lists by one index. The positions are not rounded here, only where a line is drawn.
        for (double t : a.ticks)
            la.tickPixels.push_back(a.PixelOf(t));
        if (!a.visible) {
            // An axis that is used but hidden is reported with its ticks and without labels. A
            // secondary axis that no series uses is left out unless it is visible.
            if (used[i])
                out.axes.push_back(std::move(la));
            continue;
        }
        const Element* e = a.element;
        const Argb color = Pick(e->GetColor("Color"), look.axis);
        const double thickness =
            double(std::clamp<std::int64_t>(e->GetInt("Thickness", 1), 0, 128));
        // The side of the plot where the axis stands; ticks, labels and title are measured from
        // it.
        const double edge = a.vertical ? (a.farSide ? plot.x + plot.width : plot.x)
                                       : (a.farSide ? plot.y : plot.y + plot.height);
        const double sign = a.farSide ? 1 : -1; // outwards
        if (painter && thickness > 0) {
            const double off = sign * thickness / 2 * (a.vertical ? 1 : -1);
            if (a.vertical)
                painter->Line(edge + off, plot.y, edge + off, plot.y + plot.height, color,
                              thickness);
            else
                painter->Line(plot.x, edge - off, plot.x + plot.width, edge - off, color,
                              thickness);
        }
        const double tick = tickLength(a);
        const Element* tm = e->Part("TickMarks");
        const double tickWidth =
            tm ? double(std::clamp<std::int64_t>(tm->GetInt("Thickness", 1), 0, 128)) : 1;
        const LOGFONTW font = labelFont(a);
        const Element* label = e->Part("Label");
        const double angle = label ? double(label->GetInt("Angle", 0)) : 0;
        const Argb labelColor = look.axisLabelText;
        double labelExtent = 0;
        // Minor tick marks between the ticks.
        const int minorTicks = int(std::clamp<std::int64_t>(e->GetInt("MinorCount", 0), 0, 128));
        if (painter && tm && tm->GetBool("MinorVisible", false) && minorTicks > 0 &&
            a.ticks.size() >= 2 && !a.qualitative) {
            const double minorLength =
                double(std::clamp<std::int64_t>(tm->GetInt("MinorLength", 2), 0, 128));
            const double minorWidth =
                double(std::clamp<std::int64_t>(tm->GetInt("MinorThickness", 1), 0, 128));
            const double major = a.ticks[1] - a.ticks[0];
            const double step = major / (minorTicks + 1);
            // Counts in minor steps from one major gap before the first tick. With four minor
            // ticks every fifth count is a major position and is skipped. The limit on j ends the
            // loop even when the step is tiny against the range.
            for (int j = -minorTicks; step > 0 && minorWidth > 0; ++j) {
                const double v = a.ticks[0] + j * step;
                if (v > a.maximum || j > 4096 * (minorTicks + 1))
                    break;
                if (v < a.minimum || (j % (minorTicks + 1)) == 0)
                    continue;
                const double p = std::floor(a.PixelOf(v)) + 0.5;
                if (a.vertical)
                    painter->Line(edge, p, edge + (a.farSide ? minorLength : -minorLength), p,
                                  color, minorWidth);
                else
                    painter->Line(p, edge, p, edge + (a.farSide ? -minorLength : minorLength),
                                  color, minorWidth);
            }
        }
        for (std::size_t k = 0; k < a.ticks.size(); ++k) {
            // The same rounding as for the grid lines, so a tick mark meets its line exactly.
            const double p = std::floor(la.tickPixels[k]) + 0.5;
            if (painter && tick > 0 && tickWidth > 0) {
                if (a.vertical)
                    painter->Line(edge, p, edge + (a.farSide ? tick : -tick), p, color, tickWidth);
                else
                    painter->Line(p, edge, p, edge + (a.farSide ? -tick : tick), color, tickWidth);
            }
            if (!labelsVisible(a))
                continue;
            const std::string s = formatTick(a, a.ticks[k]);
            const Text m = Measure(font, s);
            if (!m.ok)
                continue;
            // The distances match the extent reserved in the measuring passes: the tick length,
            // then 3 pixels.
            Box box;
            if (a.vertical)
                box = {a.farSide ? edge + tick + 3 : edge - tick - 3 - m.width,
                       la.tickPixels[k] - m.height / 2, m.width, m.height};
            else
                box = {la.tickPixels[k] - m.width / 2,
                       a.farSide ? edge - tick - 3 - m.height : edge + tick + 3, m.width, m.height};
            // Tracks how deep the labels reach outwards, because the title has to start beyond
            // them.
            labelExtent = std::max(labelExtent, a.vertical ? m.width : m.height);
            la.labels.push_back({s, box});
            DrawText(painter, font, s, box.x, box.y, labelColor, angle);
        }
        // Custom labels at their values, beside the ticks' own.
        for (const Element* custom : e->Items("CustomLabels")) {
            const double v = a.Transform(custom->GetDouble("AxisValue", 0));
            const std::string s = custom->GetString("Text");
            // The test is negated so that NaN, as from a negative value on a logarithmic axis, is
            // refused as well.
            if (!(v >= a.minimum && v <= a.maximum) || s.empty() || !labelsVisible(a))
                continue;
            const Text m = Measure(font, s);
            if (!m.ok)
                continue;
            const double p = a.PixelOf(v);
            Box box;
            if (a.vertical)
                box = {a.farSide ? edge + tick + 3 : edge - tick - 3 - m.width, p - m.height / 2,
                       m.width, m.height};
            else
                box = {p - m.width / 2, a.farSide ? edge - tick - 3 - m.height : edge + tick + 3,
                       m.width, m.height};
            la.labels.push_back({s, box});
            DrawText(painter, font, s, box.x, box.y, labelColor, angle);
        }
        if (const Element* title = e->Part("Title"); title && title->GetBool("Visible", false)) {
            const std::string s = title->GetString("Text");
            const LOGFONTW tf = FontOr(title, "Font", -13);
            const Text m = Measure(tf, s);
            const Argb tc = Pick(title->GetColor("TextColor"), look.axisTitleText);
            // Past the tick marks and the labels, with a gap of 3 after each.
            const double away = tick + 3 + labelExtent + 3;
            if (a.vertical) {
                const double x = a.farSide ? edge + away : edge - away - m.height;
                // The text reads upwards, so this is its lower end, chosen so that the title is
                // centred along the plot.
                const double y = plot.y + (plot.height + m.width) / 2;
                DrawText(painter, tf, s, x, y, tc, 90);
                out.titles.push_back({s, {x, y - m.width, m.height, m.width}});
            } else {
                const double x = plot.x + (plot.width - m.width) / 2;
                const double y = a.farSide ? edge - away - m.height : edge + away;
                DrawText(painter, tf, s, x, y, tc);
                out.titles.push_back({s, {x, y, m.width, m.height}});
            }
        }
        out.axes.push_back(std::move(la));
    }
}

} // namespace

bool IsDeviceContext3D(int diagramKind) {
    return diagramKind == 5 || diagramKind == 6;
}

ChartLayout RenderChart(const Content& content, int width, int height, const DrawTarget* target) {
    ChartLayout out;
    out.width = width;
    out.height = height;
    // A chart without area returns with just its size set.
    if (width < 1 || height < 1)
        return out;
    std::optional<Painter> painterStore;
    // A target that is missing or smaller than the chart is not painted on at all, but the layout
    // is still worked out and returned in full.
    if (target && target->pixels && target->width >= width && target->height >= height)
        painterStore.emplace(*target);
    Painter* painter = painterStore ? &*painterStore : nullptr;
    const ContentAppearance& look = content.Look();

    // Background and border.
    Box inner{0, 0, double(width), double(height)};
    if (painter)
        painter->Rect(inner, Pick(content.GetColor("BackgroundColor"), look.contentBackground));
    if (const Element* border = content.Border(); border && border->GetBool("Visible", true)) {
        const double t = double(std::max<std::int64_t>(0, border->GetInt("Thickness", 1)));
        if (painter)
            painter->RectOutline(inner, Pick(border->GetColor("Color"), look.contentBorder), t);
        // The border takes its thickness off each side, whether or not it is painted.
        inner = {inner.x + t, inner.y + t, inner.width - 2 * t, inner.height - 2 * t};
    }
    // Serves three times: as the margin inside the border, as the distance between legend and
    // diagrams, and as the distance between panels.
    const double gap =
        double(std::clamp<std::int64_t>(content.GetInt("PanelDistance", 10), 0, 4096));
    inner = {inner.x + gap, inner.y + gap, inner.width - 2 * gap, inner.height - 2 * gap};

    // Comes before the legend, so the titles have the full width and the legend fits into what
    // they leave.
    PlaceTitles(painter, content.Items("Titles"), inner, look.titleText, out);

    // The series that the diagrams draw, each with its diagram's index.
    const auto& diagrams = content.Items("Diagrams");

    std::vector<Series> series;
    const std::vector<PaletteItem>& palette = content.Palette();
    int seriesIndex = 0;
    for (const Element* s : content.Items("Series")) {
        // Series that are skipped below count as well, so hiding one does not change the palette
        // colours of the others.
        const int index = seriesIndex++;
        const std::int64_t diagramIndex = s->GetInt("Diagram", 0);
        // A series that points to a diagram outside the list is left out of the drawing and of the
        // legend.
        if (!s->GetBool("Visible", true) || diagramIndex < 0 ||
            diagramIndex >= std::int64_t(diagrams.size()))
            continue;
        Series one;
        one.element = s;
        one.diagram = int(diagramIndex);
        one.style = s->Part("Style");
        if (!one.style)
            continue;
        one.styleValue = int(s->GetInt("StyleValue", -1));
        one.name = s->GetString("Name");
        const PaletteItem entry = palette.empty() ? PaletteItem{0xFF5B9BD5, 0xFF2E75B6}
                                                  : palette[std::size_t(index) % palette.size()];
        // The style can replace the first colour only; the second always comes from the palette
        // entry or the built-in pair.
        one.color = Pick(one.style->GetColor("Color"), entry.color);
        one.color2 = entry.color2;
        one.secondaryX = one.style->GetBool("SecondaryAxisX", false);
        one.secondaryY = one.style->GetBool("SecondaryAxisY", false);
        one.group = int(one.style->GetInt("StackGroup", 0));
        series.push_back(std::move(one));
    }

    // Legend entries: one per visible series shown in the legend, or one per point of a series
    // that colours each point (its text from the series' point legend format).
    const Element* legend = content.Legend();
    struct Entry {
        std::string text;
        Argb color;
    };
    std::vector<Entry> entries;
    if (legend && legend->GetBool("Visible", true))
        for (const Series& s : series) {
            if (!s.element->GetBool("LegendVisible", true))
                continue;
            if (s.style->GetBool("ColorEach", false) && !palette.empty()) {
                const auto* format =
                    static_cast<const NumberFormat*>(s.element->Part("PointLegendFormat"));
                const auto& items = s.element->Items("Points");
                // The limit of 256 counts all legend entries so far, not only those of this
                // series.
                for (std::size_t k = 0; k < items.size() && entries.size() < 256; ++k) {
                    const Element* p = items[k];
                    const double value = p->GetDouble("Value1", 0);
                    if (!std::isfinite(value))
                        continue;
                    std::string text = p->GetString("LegendText");
                    if (text.empty()) {
                        const std::string argument =
                            ArgumentText(*p, p->GetDouble("Argument", 0), nullptr);
                        // The format may combine value, argument and series name; without one the
                        // entry shows the argument alone.
                        text = format ? format->FormatLabel(value, argument, s.name) : argument;
                    }
                    const Argb c = p->GetColor("Color");
                    entries.push_back({text, c ? c : palette[k % palette.size()].color});
                }
                continue;
            }
            std::string label = s.element->GetString("LegendText");
            entries.push_back({label.empty() ? s.name : label, s.color});
        }
    // Then the axes' constant lines and strips that ask for an entry, under their legend text
    // (else their own text), in their line or fill colour.
    for (const Element* diagram : diagrams)
        for (int i = 0; i < 4 && legend && legend->GetBool("Visible", true); ++i) {
            const Element* axis = DiagramAxis(*diagram, i);
            if (!axis)
                continue;
            for (const char* list : {"ConstantLines", "Strips"}) {
                // The two names begin with different letters, which is enough to tell them apart.
                const bool strip = list[0] == 'S';
                for (const Element* item : axis->Items(list)) {
                    // Unlike series, constant lines and strips appear in the legend only on
                    // request.
                    if (!item->GetBool("Visible", true) || !item->GetBool("LegendVisible", false) ||
                        entries.size() >= 256)
                        continue;
                    std::string text = item->GetString("LegendText");
                    if (text.empty())
                        text = item->GetString("Text");
                    entries.push_back({text, Pick(item->GetColor("Color"),
                                                  strip ? look.strip : look.constantLine)});
                }
            }
        }
    if (!entries.empty()) {
        const LOGFONTW font = FontOr(legend, "Font", -11);
        const bool marker = legend->GetBool("MarkerVisible", true);
        const double mw =
            marker ? double(std::clamp<std::int64_t>(legend->GetInt("MarkerWidth", 20), 0, 1000))
                   : 0;
        const double mh =
            marker ? double(std::clamp<std::int64_t>(legend->GetInt("MarkerHeight", 16), 0, 1000))
                   : 0;
        const bool across = legend->GetInt("Direction", 0) == 1;
        const double pad = 4;
        std::vector<Text> texts;
        double rowHeight = mh, widest = 0, totalWidth = 0;
        for (const Entry& e : entries) {
            texts.push_back(Measure(font, e.text));
            rowHeight = std::max(rowHeight, texts.back().height);
            const double w = mw + (mw > 0 ? pad : 0) + texts.back().width;
            widest = std::max(widest, w);
            // A gap of 8 goes between entries but not before the first. Entries 50 and 60 wide
            // give 118, and with the padding a box of 126.
            totalWidth += w + (totalWidth > 0 ? 2 * pad : 0);
        }
        const double n = double(entries.size());
        const double boxW = (across ? totalWidth : widest) + 2 * pad;
        // Rows stand 2 pixels apart. Three rows of 16 need 48 + 4, and with the padding the box is
        // 60 high.
        const double boxH = (across ? rowHeight : n * rowHeight + (n - 1) * 2) + 2 * pad;
        // Horizontally 0 and 4 are outside the diagrams on the left and right, 1 and 2 are the
        // left and the middle inside, and other values the right inside. Vertically 0 and 4 are
        // outside at the top and bottom, 1 to 3 inside from top to bottom.
        const int h = int(legend->GetInt("HorizontalAlignment", 4));
        const int v = int(legend->GetInt("VerticalAlignment", 1));
        Box box{0, 0, boxW, boxH};
        const bool outsideH = h == 0 || h == 4;
        if (outsideH) {
            // An outer column takes its width and the gap off the diagrams' area. The outer
            // vertical positions then mean just the top or the bottom of that column.
            box.x = h == 0 ? inner.x : inner.x + inner.width - boxW;
            box.y = v <= 1   ? inner.y
                    : v == 2 ? inner.y + (inner.height - boxH) / 2
                             : inner.y + inner.height - boxH;
            if (h == 0)
                inner.x += boxW + gap;
            inner.width -= boxW + gap;
        } else {
            box.x = h == 1   ? inner.x
                    : h == 2 ? inner.x + (inner.width - boxW) / 2
                             : inner.x + inner.width - boxW;
            // Only the outer positions take room. In the other cases the legend lies over the
            // diagrams, whose area stays as it is.
            if (v == 0 || v == 4) {
                box.y = v == 0 ? inner.y : inner.y + inner.height - boxH;
                if (v == 0)
                    inner.y += boxH + gap;
                inner.height -= boxH + gap;
            } else {
                box.y = v == 1   ? inner.y
                        : v == 2 ? inner.y + (inner.height - boxH) / 2
                                 : inner.y + inner.height - boxH;
            }
        }
        // Applied after the room was taken, so an offset moves the legend alone and the diagrams
        // keep their place.
        box.x += double(legend->GetInt("OffsetX", 0));
        box.y += double(legend->GetInt("OffsetY", 0));
        // Drawn after the diagram (it may lie over it); laid out now.
        double x = box.x + pad, y = box.y + pad;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            LaidSwatch sw;
            // The swatch is centred in its row. Only this box is stored, and DrawLegend works out
            // the position of the text from it.
            sw.box = {x, y + (rowHeight - mh) / 2, mw, mh};
            sw.color = entries[i].color;
            sw.text = entries[i].text;
            out.legend.push_back(sw);
            const double w = mw + (mw > 0 ? pad : 0) + texts[i].width;
            if (across)
                x += w + 2 * pad;
            else
                y += rowHeight + 2;
        }
        // The frame goes in last, under a marker text, because DrawLegend takes the final entry as
        // the frame.
        out.legend.push_back({box, 0, "<box>"});
    }

    if (diagrams.empty()) {
        out.legend.erase(std::remove_if(out.legend.begin(), out.legend.end(),
                                        [](const LaidSwatch& s) { return s.text == "<box>"; }),
                         out.legend.end());
        return out;
    }
    out.hasDiagram = true;
    // Each diagram in a panel of its own, the panel distance apart: side by side (panel
    // direction 1) or one below the other (0). A single diagram has the whole area.
    const std::size_t count = diagrams.size();
    const bool sideBySide = content.GetInt("PanelDirection", 1) != 0;
    // The distance shrinks where it would leave a panel less than a pixel.
    const double extent = std::max(0.0, sideBySide ? inner.width : inner.height);
    // With three panels in 5 pixels and a distance of 10, the distance becomes (5 - 3) / 2 = 1 and
    // each panel keeps 1 pixel.
    const double between =
        count > 1 ? std::min(gap, std::max(0.0, (extent - double(count)) / double(count - 1)))
                  : 0.0;
    const double room = (extent - between * double(count - 1)) / double(count);
    for (std::size_t k = 0; k < count; ++k) {
        Box panel = inner;
        if (count > 1) {
            // Both edges are rounded from their exact positions, so errors do not build up. Three
            // panels in 100 pixels, 10 apart, cover 0 to 27, 37 to 63 and 73 to 100.
            const double from =
                std::round((sideBySide ? inner.x : inner.y) + double(k) * (room + between));
            const double to =
                std::round((sideBySide ? inner.x : inner.y) + double(k) * (room + between) + room);
            (sideBySide ? panel.x : panel.y) = from;
            (sideBySide ? panel.width : panel.height) = to - from;
        }
        // The diagram gets copies, which it fills with points and stacks; the list here keeps its
        // series without points.
        std::vector<Series> own;
        for (const Series& s : series)
            if (s.diagram == int(k))
                own.push_back(s);
        ChartLayout one;
        one.width = width;
        one.height = height;
        DrawDiagram(painter, content, diagrams[k], own, panel, one);
        LaidDiagram laid;
        laid.area = panel;
        laid.plot = one.plot;
        laid.axes = one.axes;
        // Taken before this diagram's series are appended, so it is the index of the first one in
        // the common list.
        laid.firstSeries = out.series.size();
        laid.seriesCount = one.series.size();
        laid.spokes = one.spokes;
        laid.centreX = one.centreX;
        laid.centreY = one.centreY;
        // The first diagram also fills the fields of the chart itself. Its axes were copied into
        // the panel's entry above, so they can be moved here.
        if (k == 0) {
            out.plot = one.plot;
            out.axes = std::move(one.axes);
            out.spokes = std::move(one.spokes);
            out.centreX = one.centreX;
            out.centreY = one.centreY;
        }
        for (LaidSeries& s : one.series)
            out.series.push_back(std::move(s));
        for (LaidLabel& t : one.titles)
            out.titles.push_back(std::move(t));
        out.diagrams.push_back(std::move(laid));
    }
    // Comes last so that a legend inside the diagram area stays on top. It also removes the frame
    // from the entries, so it runs without a painter too.
    DrawLegend(painter, legend, look, out);
    return out;
}

namespace {

void JsonString(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            // The cast matters where char is signed: bytes from 0x80 on would be negative and
            // would pass for control characters.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", unsigned(c));
            out += b;
        } else {
            out += c;
        }
    }
    out += '"';
}

void JsonNumber(std::string& out, double v) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char b[40];
    // Six significant digits are kept, so 1234567 is written as 1.23457e+06.
    std::snprintf(b, sizeof b, "%.6g", v);
    out += b;
}

void JsonBox(std::string& out, const Box& b) {
    out += '[';
    JsonNumber(out, b.x);
    out += ',';
    JsonNumber(out, b.y);
    out += ',';
    JsonNumber(out, b.width);
    out += ',';
    JsonNumber(out, b.height);
    out += ']';
}

// The comma is written in front of every entry but the first, so none is left over at the end. The
// other lists here work the same way.
void JsonLabels(std::string& out, const std::vector<LaidLabel>& labels) {
    out += '[';
    for (std::size_t i = 0; i < labels.size(); ++i) {
        out += i ? ",{\"text\":" : "{\"text\":";
        JsonString(out, labels[i].text);
        out += ",\"box\":";
        JsonBox(out, labels[i].box);
        out += '}';
    }
    out += ']';
}

void JsonAxes(std::string& out, const std::vector<LaidAxis>& axes) {
    out += '[';
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const LaidAxis& a = axes[i];
        out += i ? ",{" : "{";
        out += "\"name\":";
        JsonString(out, a.name);
        out += std::string(",\"vertical\":") + (a.vertical ? "true" : "false");
        out += std::string(",\"logarithmic\":") + (a.logarithmic ? "true" : "false");
        out += ",\"min\":";
        JsonNumber(out, a.minimum);
        out += ",\"max\":";
        JsonNumber(out, a.maximum);
        out += ",\"ticks\":[";
        // Pairs of axis value and pixel. On a logarithmic axis the first number is the exponent,
        // as are min and max.
        for (std::size_t k = 0; k < a.ticks.size(); ++k) {
            out += k ? ",[" : "[";
            JsonNumber(out, a.ticks[k]);
            out += ',';
            JsonNumber(out, a.tickPixels[k]);
            out += ']';
        }
        out += "],\"labels\":";
        JsonLabels(out, a.labels);
        out += '}';
    }
    out += ']';
}

// Eight digits with the alpha first. The callers add the quotes, since JSON has no hexadecimal
// numbers.
std::string Hex(Argb c) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", unsigned(c));
    return b;
}

} // namespace

// Writes the layout as one JSON object with its members in a fixed order, so equal layouts give
// equal text. Text members pass through JsonString and measures through JsonNumber; only whole
// numbers and colours are appended directly.
std::string LayoutJson(const ChartLayout& layout) {
    std::string out = "{\"width\":" + std::to_string(layout.width) +
                      ",\"height\":" + std::to_string(layout.height) + ",\"plot\":";
    JsonBox(out, layout.plot);
    out += ",\"axes\":";
    JsonAxes(out, layout.axes);
    out += ",\"series\":[";
    for (std::size_t i = 0; i < layout.series.size(); ++i) {
        const LaidSeries& s = layout.series[i];
        out += i ? ",{" : "{";
        out += "\"name\":";
        JsonString(out, s.name);
        out += ",\"style\":" + std::to_string(s.style) + ",\"color\":\"" + Hex(s.color) + "\"";
        out += ",\"bars\":[";
        for (std::size_t k = 0; k < s.bars.size(); ++k) {
            if (k)
                out += ',';
            JsonBox(out, s.bars[k]);
        }
        out += "],\"markers\":[";
        for (std::size_t k = 0; k < s.markers.size(); ++k) {
            out += k ? ",[" : "[";
            JsonNumber(out, s.markers[k].x);
            out += ',';
            JsonNumber(out, s.markers[k].y);
            out += ',';
            JsonNumber(out, s.markers[k].size);
            out += ']';
        }
        out += "],\"labels\":";
        JsonLabels(out, s.labels);
        out += ",\"slices\":[";
        for (std::size_t k = 0; k < s.slices.size(); ++k) {
            const LaidSlice& c = s.slices[k];
            out += k ? ",[" : "[";
            // Seven numbers and then the colour. Each number can be followed by a comma because
            // the colour always closes the list.
            for (double v : {c.cx, c.cy, c.radius, c.hole, c.start, c.sweep, c.radiusY}) {
                JsonNumber(out, v);
                out += ',';
            }
            out += "\"" + Hex(c.color) + "\"]";
        }
        out += "]}";
    }
    out += "],\"spokes\":[";
    for (std::size_t k = 0; k < layout.spokes.size(); ++k) {
        out += k ? ",[" : "[";
        JsonNumber(out, layout.spokes[k].first);
        out += ',';
        JsonNumber(out, layout.spokes[k].second);
        out += ']';
    }
    out += "],\"centre\":[";
    JsonNumber(out, layout.centreX);
    out += ',';
    JsonNumber(out, layout.centreY);
    out += "],\"legend\":[";
    for (std::size_t i = 0; i < layout.legend.size(); ++i) {
        out += i ? ",{\"box\":" : "{\"box\":";
        JsonBox(out, layout.legend[i].box);
        out += ",\"color\":\"" + Hex(layout.legend[i].color) + "\",\"text\":";
        JsonString(out, layout.legend[i].text);
        out += '}';
    }
    out += "],\"titles\":";
    JsonLabels(out, layout.titles);
    out += ",\"diagrams\":[";
    for (std::size_t i = 0; i < layout.diagrams.size(); ++i) {
        const LaidDiagram& d = layout.diagrams[i];
        out += i ? ",{\"area\":" : "{\"area\":";
        JsonBox(out, d.area);
        out += ",\"plot\":";
        JsonBox(out, d.plot);
        // These two refer to the common series list written above, where the series of all
        // diagrams follow one another.
        out += ",\"first_series\":" + std::to_string(d.firstSeries) +
               ",\"series_count\":" + std::to_string(d.seriesCount) + ",\"axes\":";
        JsonAxes(out, d.axes);
        out += ",\"centre\":[";
        JsonNumber(out, d.centreX);
        out += ',';
        JsonNumber(out, d.centreY);
        out += "]}";
    }
    out += ']';
    out += '}';
    return out;
}

} // namespace chartkit

#include "platform/chart/FigureRender.inl"
