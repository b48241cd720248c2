// The GPS path object's frame: the route fitted into the object's rectangle (its shape kept in
// metres), the image grown by the line's margins, and the route or the elevation profile stroked
// with AGG into the object's image.

// agg's inline code trips GCC's flow warnings once it is inlined into ours (-Wmaybe-uninitialized
// in the rasterizer's cell walk, -Wuse-after-free in pod_vector's reallocation), which -isystem
// does not cover.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuse-after-free"
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <mutex>

#include "formats/telemetry/ResourceTelemetry.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/gps/GpsPathObject.h"
#include "objects/gps/GpsPathParameters.h"
#include "pixel/agg_ext/GradientStops.h"
#include "platform/text/StringLayout.h"
#include "platform/win/Log.h"

namespace qc::gps {

using qc::formats::TelemetryPoint;
using qc::formats::TelemetrySegment;
using qc::pixel::agg_ext::GradientStop;

namespace {

// Rectangles here are fixed-point integers with 12 fraction bits, so 4096 is one pixel and 6144 is
// a pixel and a half. Shifting right by 12 drops the fraction.
constexpr std::int64_t kWholePixel = 4096;
constexpr std::uint32_t kRedrawnImage = 4;
// Serves both as a tolerance on percentages and as one on sums of steps, so an accumulated
// rounding error does not push a position into the next segment.
constexpr double kEpsilon = 1e-6;
// Enters both the width and the height of the route in FitRouteRect and cancels in their ratio, so
// its exact value does not change the fitted shape.
constexpr double kMetresPerDegree = 111200.0;
constexpr double kPi = 3.14159265358979323846;

// The packed colour has red in its low byte and alpha in its high byte: 0x80FF0000 becomes red 0,
// green 0, blue 255, alpha 128.
agg::rgba8 AggColour(std::uint32_t c) {
    return agg::rgba8(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, c >> 24 & 0xFF);
}

// The opacity is on the 0 to 255 scale, not a percentage. It is rounded, clamped and put in place
// of whatever alpha the colour carried: 127.6 gives 0x80, 300 gives 0xFF.
std::uint32_t WithOpacity(std::uint32_t colour, double opacity) {
    const auto a = std::uint32_t(std::clamp(std::lround(opacity), 0L, 255L));
    return (colour & 0xFFFFFFu) | a << 24;
}

using PixelFormat = agg::pixfmt_bgra32_plain;

// The marker shapes: 1 circle, 2 square, 3 diamond, 4 triangle, 5 heading arrow, 6 horizontal
// line, 7 vertical line, 8 cross; filled, then outlined when the stroke is above 0.4 px.
// The colour table less its last entry, as the span gradient's colour array.
struct TableColours {
    // Borrowed, not owned: the table must outlive the span generator that reads it.
    const std::vector<std::uint32_t>* table;
    // The subtraction is unsigned, so an empty table would wrap to a huge size. DrawPath builds
    // this type only after it has turned away tables of two entries or fewer.
    unsigned size() const { return unsigned(table->size() - 1); }
    agg::rgba8 operator[](unsigned i) const { return AggColour((*table)[i]); }
};

// A 256-step mix of two colours for the span gradient.
struct TwoColourRamp {
    // Step 0 is exactly the first colour and step 255 exactly the second, hence the division by
    // 255 and not by 256.
    agg::rgba8 from, to;
    static unsigned size() { return 256; }
    agg::rgba8 operator[](unsigned i) const { return from.gradient(to, double(i) / 255.0); }
};

// Declared ahead because DrawRoute calls it, while the body stands after DrawRoute in the second
// unnamed namespace.
template <class Base>
void DrawPath(Base& base, agg::rasterizer_scanline_aa<>& raster, agg::scanline_u8& scanline,
              const TelemetrySegment& trackRef, const GpsFrameLayout& layout,
              const GpsFrameValues& v, const GpsPathSteps& pathSteps,
              const std::vector<std::pair<double, double>>& points,
              const std::vector<std::uint32_t>& table);

// Takes the marker's centre in image pixels, margins already added. The image size matters only to
// the line and cross shapes, which run across the whole image, and the heading only to shape 5. A
// shape number outside 1 to 8 draws nothing.
template <class Base>
void DrawMarkerShape(Base& base, agg::rasterizer_scanline_aa<>& raster, agg::scanline_u8& scanline,
                     const GpsMarkerSlot& m, double x, double y, double imageW, double imageH,
                     bool headingValid, double heading) {
    const double c = m.size, d = c / 2, o = m.strokeWidth;
    const double l = x - d, t = y - d;
    agg::path_storage path;
    // Shifts a shape built around its own origin to its place. The closing command in the storage
    // is no vertex and carries no coordinates to move, so it is skipped.
    auto moved = [&](double dx, double dy) {
        for (unsigned i = 0; i < path.total_vertices(); ++i) {
            double vx, vy;
            const unsigned cmd = path.vertex(i, &vx, &vy);
            if (agg::is_vertex(cmd))
                path.modify_vertex(i, vx + dx, vy + dy);
        }
    };
    // The rasterizer is shared with the route and the labels and keeps its outline until it is
    // reset; without this the previous shape would be filled again in this marker's colour.
    raster.reset();
    if (m.shape == 1) {
        // The number of sides grows with the radius, so that the polygon stays close to the true
        // circle. For a radius of 10 the half angle is acos(10 / 10.125), about 0.157, which gives
        // 20 sides. A radius of 0 gives 2, which the lower limit below raises to 3.
        const double steps = std::round(2 * kPi / (2 * std::acos(d / (d + 0.125))));
        agg::ellipse ellipse(x, y, d, d, unsigned(std::max(3.0, steps)), false);
        raster.add_path(ellipse);
        agg::render_scanlines_aa_solid(raster, scanline, base, AggColour(m.fill));
        // The stroke is centred on the edge, so half of it covers the fill and half lies outside.
        // That is why the frame's box counts half the stroke width around a marker.
        if (o > 0.4) {
            agg::conv_stroke<agg::ellipse> outline(ellipse);
            outline.width(o);
            raster.reset();
            raster.add_path(outline);
            agg::render_scanlines_aa_solid(raster, scanline, base, AggColour(m.stroke));
        }
        return;
    }
    switch (m.shape) {
    case 5:
        // The unturned arrow has its tip at (d, c), the bottom middle, since y grows downwards in
        // the image. The heading from CurrentPosition is measured from this downward direction.
        path.move_to(0, 0);
        path.line_to(d, c * 0.25);
        path.line_to(c, 0);
        path.line_to(d, c);
        path.close_polygon();
        // Each vertex is taken relative to the middle of the square, turned, and only then moved
        // to (x, y); turning after the move would swing the arrow around the image's corner. With
        // a heading of pi the tip goes from d below the centre to d above it.
        if (headingValid) {
            const double cs = std::cos(heading), sn = std::sin(heading);
            for (unsigned i = 0; i < path.total_vertices(); ++i) {
                double vx, vy;
                if (!agg::is_vertex(path.vertex(i, &vx, &vy)))
                    continue;
                vx -= d;
                vy -= d;
                path.modify_vertex(i, vx * cs - vy * sn + x, vx * sn + vy * cs + y);
            }
        } else {
            // Without a valid position there is no direction to follow, so the arrow stays as
            // built, tip down.
            moved(l, t);
        }
        break;
    case 2:
        path.move_to(0, 0);
        path.hline_to(c);
        path.vline_to(c);
        path.hline_to(0);
        path.close_polygon();
        moved(l, t);
        break;
    case 3:
        path.move_to(d, 0);
        path.line_to(c, d);
        path.line_to(d, c);
        path.line_to(0, d);
        path.close_polygon();
        moved(l, t);
        break;
    case 4:
        path.move_to(0, 0);
        path.hline_to(c);
        path.line_to(d, c);
        path.close_polygon();
        moved(l, t);
        break;
    case 6:
        // A bar of thickness c across the image, kept a stroke width away from the sides so that
        // its outline is not cut off: with an image 200 wide and a stroke of 2 it runs from 2 to
        // 198. Near the upper edge it is held at o and does not slide out of the image.
        path.move_to(o, std::max(o, t));
        path.hline_rel(imageW - 2 * o);
        path.vline_rel(c);
        path.hline_rel(2 * o - imageW);
        path.close_polygon();
        break;
    case 7:
        // The same bar turned upright: the full height less a stroke width at both ends, and its
        // left side not closer to the edge than o.
        path.move_to(std::max(l, o), o);
        path.vline_rel(imageH - 2 * o);
        path.hline_rel(c);
        path.vline_rel(2 * o - imageH);
        path.close_polygon();
        break;
    case 8: {
        // The two bars are drawn as one twelve-cornered outline, so a half-transparent fill is not
        // doubled where they cross and no stroke runs through the middle.
        const double l2 = std::max(0.0, l);
        // The length of the right arm, and below it that of the lower arm. With an image 100 wide,
        // l2 at 40, c of 10 and a stroke of 2 the right arm is 46 long. The limit at 0 stops an
        // arm from folding back over the cross when the marker sits at the far edge.
        const double a = std::max(0.0, imageW - l2 - c - 2 * o);
        const double b = std::max(0.0, imageH - std::max(0.0, t) - c - 2 * o);
        path.move_to(o, t);
        path.hline_to(l2);
        path.vline_to(o);
        path.hline_rel(c);
        path.vline_to(t);
        path.hline_rel(a);
        path.vline_rel(c);
        path.hline_rel(-a);
        path.vline_rel(b);
        path.hline_rel(-c);
        path.vline_rel(-b);
        path.hline_to(o);
        path.close_polygon();
        break;
    }
    default:
        return;
    }
    // The polygon shapes meet here: first the fill, then the outline over it, with a reset between
    // them so that the second pass does not contain the fill's area too.
    raster.add_path(path);
    agg::render_scanlines_aa_solid(raster, scanline, base, AggColour(m.fill));
    if (o > 0.4) {
        agg::conv_stroke<agg::path_storage> outline(path);
        outline.width(o);
        raster.reset();
        raster.add_path(outline);
        agg::render_scanlines_aa_solid(raster, scanline, base, AggColour(m.stroke));
    }
}

} // namespace

// Rounds halves away from zero and pins values beyond the 32-bit range to its ends, because
// converting such a double directly is undefined.
std::int32_t RoundToInt(double v) {
    return std::int32_t(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

// Shrinks the rectangle around its centre until its sides have the ratio of the route's width to
// its height in metres. For a ratio of 2 a square of 400 by 400 keeps its width, gets a height of
// 200 and moves down by 100. It returns false, with the rectangle untouched, when a scale is
// missing or the rectangle is empty.
bool FitRouteRect(const TelemetrySegment& track, FixedRect& rect) {
    if (!track.latScale || !track.lonScale)
        return false;
    // The scales are reciprocals of the spans in degrees: 10 stands for a tenth of a degree, or
    // 11120 metres of latitude. A scale of 0 means no extent on that axis.
    const double latScale = track.latScale->scale, lonScale = track.lonScale->scale;
    const double lm = latScale != 0 ? kMetresPerDegree / latScale : 0;
    const double south = track.latScale->minimum;
    const double north = south + (latScale != 0 ? 1 / latScale : 0);
    const double span = lonScale != 0 ? kMetresPerDegree / lonScale : 0;
    // A degree of longitude is shorter the farther it lies from the equator, so the width is
    // worked out at the southern and the northern edge and the larger one taken.
    const double gm =
        std::max(std::cos(south * kPi / 180) * span, std::cos(north * kPi / 180) * span);
    // A route with no extent on one axis has no usable ratio and is fitted as a square; so is one
    // whose ratio comes out infinite, not a number or not positive.
    double r = lm != 0 && gm != 0 ? gm / lm : 1;
    if (!std::isfinite(r) || r <= 0)
        r = 1;
    // The sides are taken in 64 bits because the difference of two 32-bit coordinates can overflow
    // 32 bits.
    const std::int64_t w = std::int64_t(rect.right) - rect.left;
    const std::int64_t h = std::int64_t(rect.bottom) - rect.top;
    if (w <= 0 || h <= 0)
        return false;
    // Keeps the height and narrows the width, splitting the surplus between both sides. The right
    // edge is derived from the new left one, so the width comes out exact even when the surplus is
    // odd. It reports failure, changing nothing, if the rectangle would have to grow.
    auto fitWidth = [&]() {
        const std::int64_t needed = std::llround(double(h) * r);
        if (needed > w)
            return false;
        if (needed != w) {
            rect.left += std::int32_t((w - needed) / 2);
            rect.right = std::int32_t(rect.left + needed);
        }
        return true;
    };
    auto fitHeight = [&]() {
        const std::int64_t needed = std::llround(double(w) / r);
        if (needed > h)
            return false;
        if (needed != h) {
            rect.top += std::int32_t((h - needed) / 2);
            rect.bottom = std::int32_t(rect.top + needed);
        }
        return true;
    };
    // A rectangle relatively wider than the route loses width, any other loses height; the
    // opposite fit is only the fallback, so the result stays inside the given rectangle.
    if (double(w) / double(h) > r) {
        if (!fitWidth())
            fitHeight();
    } else if (!fitHeight()) {
        fitWidth();
    }
    return true;
}

// Evaluates the declared parameters at a time relative to the object's start. Rows without a store
// have no field in the result and are passed over; the marker styles are read separately by
// LoadMarkerStyle.
GpsFrameValues CGPSPathObject::FrameValues(int time) const {
    GpsFrameValues values;
    for (const qc::params::ParamDeclaration& row : gpspath::kGpsPathRows)
        if (row.store)
            EvaluateDeclaredInto({&row, 1}, time, &values, qc::params::ValuesTag<GpsFrameValues>());
    return values;
}

// Gives one pixel position per track point, in the same order, which DrawPath relies on when it
// pairs them with steps and elevations by index. Latitude grows upwards and y downwards, hence the
// flip: latitude 0.25 with a height of 200 and a margin of 10 lands at y = 160. Without a track
// the result is empty.
std::vector<std::pair<double, double>>
CGPSPathObject::RoutePixels(const GpsFrameLayout& layout) const {
    std::vector<std::pair<double, double>> points;
    const TelemetrySegment* track = GetSelectedPointList();
    if (!track)
        return points;
    points.reserve(track->points.size());
    for (const auto& p : track->points)
        points.emplace_back(layout.mx + p.lon * layout.w, layout.my + layout.h - p.lat * layout.h);
    return points;
}

// Works on its own copy of the rectangle and hands the result back in the layout. It returns false
// when no track is selected or a side is shorter than one pixel; PreparePreOwnBufferedImage then
// ends without a picture.
bool CGPSPathObject::LayoutFrame(FixedRect rect, const GpsFrameValues& v, double zoom,
                                 GpsFrameLayout& layout) const {
    const TelemetrySegment* track = GetSelectedPointList();
    if (!track || std::int64_t(rect.right) - rect.left < kWholePixel ||
        std::int64_t(rect.bottom) - rect.top < kWholePixel)
        return false;
    // Only the route has a shape in metres to keep. The elevation profile fills the rectangle as
    // it is, and so does a stretched route.
    if (v.mode == 0 && !v.stretch)
        FitRouteRect(*track, rect);
    // The width parameter is in tenths of a pixel before zoom: 25 at zoom 2 makes a line of 5
    // pixels. The margin is that width rounded up, leaving room for the half line and the round
    // caps at the border. The filled profile has no line and so no margin.
    const double lineWidth = std::max(0.0, v.lineWidth / 10.0) * zoom;
    const double m = v.mode == 2 ? 0 : std::ceil(lineWidth);
    layout.fitted = rect;
    layout.lineWidth = v.mode == 2 ? 0 : lineWidth;
    layout.mx = layout.my = m;
    layout.w = double((std::int64_t(rect.right) - rect.left) >> 12);
    layout.h = double((std::int64_t(rect.bottom) - rect.top) >> 12);
    // A placed map may reach beyond the route, and the margins grow to hold it. The extension is
    // read from the first key point, not at the frame's time, so it does not change during
    // playback. The wider of line margin and extension wins on each axis.
    if (v.imageRes > 0 && v.mode == 0 && PlacedMapImage(nullptr)) {
        auto firstKey = [this](const qc::params::ParamDeclaration& row) {
            std::int32_t value = 0;
            if (const CBaseParameter* p = Declared(row); p && p->GetKeyPointCount() > 0)
                p->GetKeyValue(0, &value);
            return value;
        };
        layout.ex = RoundToInt(std::clamp(firstKey(gpspath::kBgMapExtX), 0, 1000) * zoom);
        layout.ey = RoundToInt(std::clamp(firstKey(gpspath::kBgMapExtY), 0, 1000) * zoom);
        layout.mx = std::max(m, double(layout.ex));
        layout.my = std::max(m, double(layout.ey));
    }
    // Both margins are whole pixels at this point, so the image's corner keeps the same fraction
    // of a pixel as the fitted rectangle's.
    const std::int64_t mx = std::int64_t(layout.mx) * kWholePixel;
    const std::int64_t my = std::int64_t(layout.my) * kWholePixel;
    layout.image = {std::int32_t(rect.left - mx), std::int32_t(rect.top - my),
                    std::int32_t(std::int64_t(rect.right) - rect.left + 2 * mx),
                    std::int32_t(std::int64_t(rect.bottom) - rect.top + 2 * my)};
    return true;
}

// Builds one frame under the object's lock: layout, current position, labels, image size, then the
// map and the route over it. The old flags, image and prepared picture are dropped first, so each
// early return leaves the object without a picture instead of with a stale one.
void CGPSPathObject::PreparePreOwnBufferedImage() {
    std::lock_guard lock(GetObjectLock());
    SetPictureFlags(0);
    CBufferedImage& image = GetBufferedImage();
    image.Release();
    SetPreparedPicture({});
    IObjectsContainer* container = GetContainer();
    if (!GetTelemetry() || !container)
        return;
    const ResourceRef hold = m_Telemetry; // the track stays while the frame is drawn
    const TelemetrySegment* track = GetSelectedPointList();
    if (!track)
        return;
    // The steps run parallel to the track's points and are addressed with the same indices below,
    // so a differing count means they belong to another selection and are rebuilt first.
    if (m_PathSteps.steps.size() != track->points.size())
        RebuildPathSteps();
    // The difference is formed in 64 bits and clamped, so a frame before the object's start is
    // evaluated at time 0.
    const std::int64_t local = std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime();
    const int time = int(std::clamp<std::int64_t>(local, 0, INT32_MAX));
    const GpsFrameValues v = FrameValues(time);
    GpsFrameLayout layout;
    if (!LayoutFrame(GetScaledRectFixed(GetZoom()), v, GetZoom(), layout))
        return;
    // The current position and its markers (the lines, then the position on top).
    GpsPosition position;
    // Slots by use: 0 the previous label's point, 1 the next one's, 2 the current position, 3 the
    // point of each remaining label, 4 the lines through the position.
    GpsMarkerSlot slots[5];
    if (v.textMode > 1 || v.positionType != 0 || v.linesType != 0)
        position = CurrentPosition(*track, m_PathSteps, v);
    // The extent of everything drawn, in pixels from the fitted rectangle's corner: left, top,
    // right, bottom. It starts as the rectangle with its margins and only grows.
    double box[4] = {-layout.mx, -layout.my, layout.w + layout.mx, layout.h + layout.my};
    auto grow = [&box](double l, double t, double r, double b) {
        box[0] = std::min(box[0], l);
        box[1] = std::min(box[1], t);
        box[2] = std::max(box[2], r);
        box[3] = std::max(box[3], b);
    };
    // Fills one slot and extends the box by the marker's reach. The slot is emptied first since
    // LoadMarkerStyle sets colours and sizes only. Called again for the same slot it replaces the
    // position, while the box keeps the earlier reach as well.
    auto place = [&](int k, std::int32_t shape, double x, double y, bool heading) {
        GpsMarkerSlot& m = slots[k];
        m = {};
        LoadMarkerStyle(k, time, GetZoom(), m);
        m.enabled = true;
        m.shape = shape;
        m.x = x;
        m.y = y;
        // A turned arrow can bring its corners farther out than half its size, so the full size is
        // reserved: size 20 and stroke 2 reserve 21 pixels around the centre instead of 11.
        const double e = heading ? std::ceil(m.strokeWidth * 0.5 + m.size)
                                 : std::ceil((m.strokeWidth + m.size) * 0.5);
        grow(x - e, y - e, x + e, y + e);
    };
    const bool profile = v.mode != 0;
    if (position.valid) {
        if (v.positionType != 0)
            place(2, v.positionType, position.u * layout.w, layout.h - position.v * layout.h,
                  v.positionType == 5);
        if (v.linesType != 0)
            place(4, v.linesType, position.u * layout.w, layout.h - position.v * layout.h, false);
    }
    // The labels: chosen, measured, aligned by turns with the two alignment factors.
    std::vector<FrameLabel> labels;
    const LOGFONTW font = LabelFont(GetZoom());
    if (v.textMode != 0) {
        // Gives the shares of the label's size to subtract from the anchor, for even and odd
        // labels. 0 starts the label at its point, 1 centres it, 2 ends it there. From 100 on the
        // labels alternate between the two sides; 100 puts the first one to the left, but
        // vertically it is 101 that puts the first one above.
        auto factors = [](std::int32_t value, bool horizontal) {
            if (value < 100)
                return std::pair<double, double>{value * 0.5, value * 0.5};
            const bool firstWay = horizontal ? value == 100 : value == 101;
            return firstWay ? std::pair<double, double>{1, 0} : std::pair<double, double>{0, 1};
        };
        const auto vf = factors(v.vertAlign, false), hf = factors(v.horizAlign, true);
        // The sum of steps up to each point, the same measure DrawPath uses for x in the profile,
        // so that the labels sit on the curve.
        std::vector<double> along(track->points.size(), 0);
        for (std::size_t i = 1; i < along.size() && i < m_PathSteps.steps.size(); ++i)
            along[i] = along[i - 1] + m_PathSteps.steps[i];
        const auto chosen = SelectGpsLabels(*track, m_PathSteps, v);
        for (std::size_t n = 0; n < chosen.size(); ++n) {
            const TelemetryPoint& point = track->points[chosen[n].point];
            FrameLabel label;
            label.text = GetGpsPointLabelText(point, v.textType);
            // The anchor is relative to the fitted rectangle; the margins are added when drawing,
            // because they may still change below.
            if (profile) {
                label.anchorX = m_PathSteps.total > 0
                                    ? along[chosen[n].point] / m_PathSteps.total * layout.w
                                    : 0;
                label.anchorY = layout.h - point.ele.value_or(0) * layout.h;
            } else {
                label.anchorX = point.lon * layout.w;
                label.anchorY = layout.h - point.lat * layout.h;
            }
            const int slot = chosen[n].slot;
            place(slot,
                  slot == 0   ? v.positionPrev
                  : slot == 1 ? v.positionNext
                              : v.positionAll,
                  label.anchorX, label.anchorY, false);
            ::text::StringLayout measured;
            // Measured at the origin only to learn the size. DrawRoute lays the text out again at
            // its final place and skips labels without text or width.
            if (!label.text.empty() && measured.Layout(font, label.text, {0, 0, 0, 0}, {})) {
                label.width = measured.Bounds().width;
                label.height = measured.Bounds().height;
            }
            // The side follows the order in which the labels were chosen, not the index of their
            // track points.
            const bool second = n % 2 == 1;
            label.x = label.anchorX - label.width * (second ? hf.second : hf.first);
            label.y = label.anchorY - label.height * (second ? vf.second : vf.first);
            grow(label.x, label.y, label.x + label.width, label.y + label.height);
            labels.push_back(std::move(label));
        }
    }
    // A marker past the margins grows the image.
    if (box[0] < -layout.mx || box[1] < -layout.my || box[2] > layout.w + layout.mx ||
        box[3] > layout.h + layout.my) {
        // The image's origin moves while the route stays put. A left extent of -12.4 gives -12:
        // the image starts 12 pixels left of the fitted rectangle and the margin becomes 12, so
        // coordinates relative to the rectangle still hold.
        const double left = std::ceil(box[0]), top = std::ceil(box[1]);
        layout.image.x = std::int32_t(layout.fitted.left + std::int64_t(left) * kWholePixel);
        layout.image.y = std::int32_t(layout.fitted.top + std::int64_t(top) * kWholePixel);
        // The side is capped while still in pixels, before it is multiplied into fixed point.
        layout.image.width = std::int32_t(
            std::min<double>(std::ceil(box[2] - box[0]), kMaxGpsImageSide) * kWholePixel);
        layout.image.height = std::int32_t(
            std::min<double>(std::ceil(box[3] - box[1]), kMaxGpsImageSide) * kWholePixel);
        layout.mx = -left;
        layout.my = -top;
    }
    // The pixel buffer has whole pixels, while the layout keeps the fixed-point size for placing
    // the picture.
    const std::int32_t width = std::int32_t(std::int64_t(layout.image.width) >> 12);
    const std::int32_t height = std::int32_t(std::int64_t(layout.image.height) >> 12);
    if (width < 1 || height < 1 || width > kMaxGpsImageSide || height > kMaxGpsImageSide ||
        !image.Create(width, height, 32, false)) {
        QC_LOG_ERROR("Image allocation fail (CGPSPathObject::PreparePreOwnBufferedImage)");
        image.Release();
        return;
    }
    // The image starts fully transparent, and the map goes in before the route because
    // DrawMapBackground clears or overwrites the whole image on some of its paths.
    image.SetOpaque(false);
    image.Fill(0);
    DrawMapBackground(image, layout, v, GetZoom());
    // With nothing of the route to show (start at 100 %, no markers, lines or texts, route
    // mode) only the map is drawn.
    const bool routeShown =
        v.mode != 0 || v.textMode != 0 || v.positionType != 0 || v.linesType != 0 ||
        (std::fabs(100 - v.start / 10.0) >= kEpsilon && v.length / 10.0 >= kEpsilon);
    if (routeShown)
        DrawRoute(image, layout, v, slots, 5, position, labels, font);
    // Effects run on the finished drawing, and the picture is announced last. It refers to the
    // object's own image and not to a copy, so it holds only until the next call releases that
    // image.
    ApplyBaseEffects();
    SyncImageWithGpu(nullptr);
    SetPictureFlags(kRedrawnImage);
    SetPreparedPicture(PreparedPicture{&image, layout.image.x, layout.image.y, layout.image.width,
                                       layout.image.height, kRedrawnImage});
}

// Returns the map only if its placement can be computed with: all values finite, and the two that
// DrawMapBackground divides by above 0. The out parameter may be null and is written only on
// success. LayoutFrame calls it merely to learn whether a map is there.
const CResourceImage* CGPSPathObject::PlacedMapImage(const ImageExtraInfo** placement) const {
    const auto* map = dynamic_cast<const CResourceImage*>(m_MapImage.Get());
    const ImageExtraInfo* info = map ? map->GetExtraInfo() : nullptr;
    if (!info)
        return nullptr;
    for (double value : info->values)
        if (!std::isfinite(value))
            return nullptr;
    if (!(info->values[2] > 0) || !(info->values[3] > 0))
        return nullptr;
    if (placement)
        *placement = info;
    return map;
}

// Draws the map layer and keeps it for the next frames. The cache image has two roles here: first
// it holds the scaled picture as a source, later a copy of the finished layer.
void CGPSPathObject::DrawMapBackground(CBufferedImage& image, const GpsFrameLayout& layout,
                                       const GpsFrameValues& v, double zoom) {
    const ImageExtraInfo* placement = nullptr;
    // The placement is read only, but loading and locking the picture below need a resource that
    // is not const.
    auto* map = const_cast<CResourceImage*>(PlacedMapImage(&placement));
    if (v.imageRes < 1 || v.mode != 0 || !map)
        return;
    // The cache holds the layer of the last frame made with this image size and these margins.
    if (m_MapCache.Width() != image.Width() || m_MapCache.Height() != image.Height())
        m_MapCacheValid = false;
    else if (m_MapCacheValid && m_MapCacheMargins[0] == layout.mx &&
             m_MapCacheMargins[1] == layout.my) {
        m_MapCache.BitBltToEx(image, 0, 0, image.Width(), image.Height(), 0, 0, nullptr);
        ++m_MapCacheCopies;
        return;
    }
    // Cleared before the cache image is reused for the scaled picture, so that a return further
    // down does not leave that picture to be taken for a finished layer. It is set again only at
    // the very end.
    m_MapCacheValid = false;
    // At a map scale of 100, values[2] picture pixels are brought to the width of the route. With
    // 400 of them and a width of 200 the factor is 0.5, and a picture 1000 wide becomes 500.
    const double sx = layout.w / placement->values[2] * v.mapScaleX * 0.01;
    const double sy = layout.h / placement->values[3] * v.mapScaleY * 0.01;
    double pictureW = 0, pictureH = 0;
    {
        // The map resource has a lock of its own, held as long as its pixels are read.
        std::lock_guard lock(map->m_Lock);
        if (map->EnsureImage()) {
            CBufferedImage& picture = map->GetImage();
            pictureW = picture.Width();
            // That many rows at the bottom of the picture are left out of the map; the same number
            // goes to the caption below.
            pictureH = double(picture.Height()) - placement->value;
            const double cw = std::round(pictureW * sx), ch = std::round(pictureH * sy);
            // Released before the checks, so that a size out of range or a failed allocation
            // leaves the cache without pixels, which the test after this block looks for.
            m_MapCache.Release();
            if (pictureH > 0 && cw >= 1 && ch >= 1 && cw <= kMaxGpsImageSide &&
                ch <= kMaxGpsImageSide && picture.Pixels() &&
                m_MapCache.Create(std::int32_t(cw), std::int32_t(ch), 32, false))
                picture.StretchBltTo(m_MapCache, 0, 0, std::int32_t(cw), std::int32_t(ch), 0, 0,
                                     picture.Width(), std::int32_t(pictureH), 2, nullptr);
        }
    }
    // A picture whose pixels cannot be had draws nothing (and is said once).
    if (!m_MapCache.Pixels()) {
        if (!m_MapUnreadableLogged)
            QC_LOG_WARNING("The map picture of a GPS path cannot be read; it is not drawn");
        m_MapUnreadableLogged = true;
        m_MapCache.Release();
        return;
    }
    // The column of the scaled picture that falls on the image's left edge. For a scaled width of
    // 500, values[0] of 0.2, no offset and a margin of 10 it is 90. It is negative when the
    // picture begins inside the image.
    const double bx = pictureW * sx * placement->values[0] - v.mapOffsetX * zoom - layout.mx;
    const double by = pictureH * sy * placement->values[1] - v.mapOffsetY * zoom - layout.my;
    // The overlap of picture and image: the picture spans -bx to -bx plus its width in image
    // columns. With bx 90, a picture 500 wide and an image 220 wide it is 220 - 0. Without an
    // overlap on both axes the map is left out and the cache stays invalid.
    const float visibleW =
        float(std::min<double>(image.Width(), -bx + m_MapCache.Width()) - std::max(-bx, 0.0));
    const float visibleH =
        float(std::min<double>(image.Height(), -by + m_MapCache.Height()) - std::max(-by, 0.0));
    if (visibleW <= 1.1920929e-7f || visibleH <= 1.1920929e-7f) {
        image.Fill(0);
        m_MapCache.Release();
        return;
    }
    // The map is confined to the route's rectangle plus its extension. Margins that are wider, for
    // thick lines, markers or labels, stay free of it.
    const double left = layout.mx - layout.ex, top = layout.my - layout.ey;
    m_MapCache.BitBltToEx(image, left, top, std::int32_t(layout.w) + 2 * layout.ex,
                          std::int32_t(layout.h) + 2 * layout.ey, left + bx, top + by, nullptr);
    if (v.mapCopyright) {
        // The caption in the part of that box the map filled.
        double boxLeft = left, boxTop = top;
        double boxW = std::int32_t(layout.w) + 2 * layout.ex,
               boxH = std::int32_t(layout.h) + 2 * layout.ey;
        // Where the box begins outside the picture, the empty strip is cut off: a source start of
        // -30 moves the box 30 to the right, makes it 30 narrower and starts the source at 0. The
        // caption thus stays on the map itself.
        double sourceLeft = left + bx, sourceTop = top + by;
        if (sourceLeft < 0) {
            boxLeft -= sourceLeft;
            boxW += sourceLeft;
            sourceLeft = 0;
        }
        if (sourceTop < 0) {
            boxTop -= sourceTop;
            boxH += sourceTop;
            sourceTop = 0;
        }
        boxW = std::min({boxW, double(image.Width()), m_MapCache.Width() - sourceLeft});
        boxH = std::min({boxH, double(image.Height()), m_MapCache.Height() - sourceTop});
        if (boxW > 0 && boxH > 0) {
            MapCopyrightLayout where;
            where.target = &image;
            where.enabled = true;
            where.logo = placement->flag != 0;
            where.areaLeft = float(boxLeft);
            where.areaTop = float(boxTop - 1);
            where.areaWidth = float(boxW);
            where.areaHeight = float(boxH);
            where.scale = float(zoom);
            DrawMapCopyright(where, MapCaption{placement->copyright, placement->value});
        }
    }
    // The layer is kept whole for the next frames.
    m_MapCache.Release();
    // The cache is made anew in the image's size, which the size test at the next frame expects.
    if (!m_MapCache.Create(image.Width(), image.Height(), 32, false)) {
        image.Fill(0);
        m_MapCache.Release();
        return;
    }
    // Runs before DrawRoute touches the image, so the kept layer holds the map and its caption but
    // no route, markers or labels.
    image.BitBltToEx(m_MapCache, 0, 0, image.Width(), image.Height(), 0, 0, nullptr);
    m_MapCacheMargins[0] = layout.mx;
    m_MapCacheMargins[1] = layout.my;
    m_MapCacheValid = true;
}

// Reads the style rows of marker k at the given time; k must be a valid index into the marker
// table. Only fill, stroke, size and stroke width are written. A row that is not declared counts
// as 0, which makes a colour transparent and a size empty.
void CGPSPathObject::LoadMarkerStyle(int k, int time, double zoom, GpsMarkerSlot& slot) const {
    const gpspath::MarkerRows& rows = gpspath::kMarkers[std::size_t(k)];
    const int duration = GetDuration();
    auto colour = [&](const qc::params::ParamDeclaration* row) {
        const CBaseParameter* p = Declared(*row);
        return p ? GetColorParamValueAt(p, time, duration) & 0xFFFFFFu : 0u;
    };
    auto number = [&](const qc::params::ParamDeclaration* row) {
        const CBaseParameter* p = Declared(*row);
        return p ? GetDoubleParamValueAt(p, time, duration) : 0.0;
    };
    auto whole = [&](const qc::params::ParamDeclaration* row) {
        const CBaseParameter* p = Declared(*row);
        return p ? GetLongParamValueAt(p, time, duration) : 0.0;
    };
    slot.fill = WithOpacity(colour(rows.colour), whole(rows.opacity));
    slot.stroke = WithOpacity(colour(rows.strokeColour), whole(rows.strokeOpacity));
    // Negative sizes are raised to 0 before zooming, since the drawing and the box calculation
    // expect lengths.
    slot.size = std::max(0.0, number(rows.size)) * zoom;
    slot.strokeWidth = std::max(0.0, number(rows.strokeSize)) * zoom;
}

// Paints over the map in a fixed order, later things covering earlier ones: route or profile,
// lines, neighbouring label markers, labels, current position. Slot and label coordinates are
// relative to the fitted rectangle, and the margins are added here.
void CGPSPathObject::DrawRoute(CBufferedImage& image, const GpsFrameLayout& layout,
                               const GpsFrameValues& v, const GpsMarkerSlot* slots,
                               std::size_t count, const GpsPosition& position,
                               const std::vector<FrameLabel>& labels, const LOGFONTW& font) {
    const TelemetrySegment* track = GetSelectedPointList();
    if (!track)
        return;
    std::uint8_t* lowest = image.Pixels();
    // AGG wants the lowest address of the buffer and finds the first row itself when the stride is
    // negative. With a stride of -400 and 100 rows that is 39600 bytes below the first row.
    if (image.Stride() < 0)
        lowest += std::int64_t(image.Height() - 1) * image.Stride();
    agg::rendering_buffer buffer(lowest, unsigned(image.Width()), unsigned(image.Height()),
                                 int(image.Stride()));
    PixelFormat pixels(buffer);
    agg::renderer_base<PixelFormat> base(pixels);
    // One rasterizer and one scanline serve everything below, so each user has to reset the
    // outline and put back a changed filling rule.
    agg::rasterizer_scanline_aa<> raster;
    agg::scanline_u8 scanline;
    // The gradient's colours (none: one colour).
    std::vector<std::uint32_t> table;
    // An empty table, whether from colour mode 0 or from missing stops, makes DrawPath fall back
    // to the single colour.
    if (v.colorMode != 0)
        table = BuildColorTable(m_ColorStops, m_AlphaStops, WithOpacity(v.colorFrom, v.opacityFrom),
                                WithOpacity(v.colorTo, v.opacityTo));
    DrawPath(base, raster, scanline, *track, layout, v, m_PathSteps, RoutePixels(layout), table);
    auto marker = [&](std::size_t k, double x, double y) {
        if (k < count && slots[k].enabled)
            DrawMarkerShape(base, raster, scanline, slots[k], layout.mx + x, layout.my + y,
                            image.Width(), image.Height(), position.valid, position.heading);
    };
    // Lines, previous and next label markers, the labels (with a marker at each), the position.
    for (std::size_t k : {std::size_t(4), std::size_t(0), std::size_t(1)})
        if (k < count)
            marker(k, slots[k].x, slots[k].y);
    const ::text::BgraTarget target{image.Pixels(), image.Width(), image.Height(), image.Stride()};
    // The text drawing takes red in the third byte, whereas the parameters have it in the lowest,
    // so red and blue change places: 0x0000FF with alpha 0xFF becomes 0xFFFF0000.
    auto argb = [](std::uint32_t colorref, std::uint32_t alpha) {
        return alpha << 24 | (colorref & 0xFF) << 16 | (colorref & 0xFF00) |
               (colorref >> 16 & 0xFF);
    };
    for (const FrameLabel& label : labels) {
        // Slot 3 is shared by many labels and its own position is just that of the last one
        // placed, so the label's anchor is used instead.
        if (count > 3 && slots[3].enabled)
            marker(3, label.anchorX, label.anchorY);
        if (label.text.empty() || label.width <= 0)
            continue;
        const double x = layout.mx + label.x, y = layout.my + label.y;
        if (v.brush == 1) {
            agg::path_storage back;
            back.move_to(x, y);
            back.line_to(x + label.width, y);
            back.line_to(x + label.width, y + label.height);
            back.line_to(x, y + label.height);
            back.close_polygon();
            raster.reset();
            raster.add_path(back);
            agg::render_scanlines_aa_solid(raster, scanline, base,
                                           AggColour(WithOpacity(v.textBgColor, v.textBgOpacity)));
        }
        ::text::StringLayout text;
        if (!text.Layout(font, label.text, {x, y, 0, 0}, {}))
            continue;
        const double contour = v.contourWidth * GetZoom();
        // Written as a negation so that a width that is not a number also takes the plain path.
        if (!(contour > 0.4)) {
            ::text::DrawStringAgg(target, text, argb(v.textColor, 0xFF), true,
                                  ::text::StringCompositing::SourceOver);
            continue;
        }
        // Outlined: the glyphs stroked in the contour colour, then filled over its inner half.
        agg::path_storage glyphs;
        ::text::AppendStringPath(text, glyphs);
        agg::conv_stroke<agg::path_storage> outline(glyphs);
        outline.width(contour);
        outline.line_join(agg::round_join);
        raster.reset();
        raster.add_path(outline);
        agg::render_scanlines_aa_solid(raster, scanline, base,
                                       AggColour(WithOpacity(v.contourColor, 255)));
        raster.reset();
        // The filling rule applies to the glyphs alone.
        raster.filling_rule(agg::fill_even_odd);
        raster.add_path(glyphs);
        agg::render_scanlines_aa_solid(raster, scanline, base,
                                       AggColour(WithOpacity(v.textColor, 255)));
        // A reset clears the outline but not the filling rule, so it is restored for the labels
        // and markers that follow.
        raster.filling_rule(agg::fill_non_zero);
    }
    if (count > 2)
        marker(2, slots[2].x, slots[2].y);
}

namespace {

// Draws the profile in modes 1 and 2, otherwise the route as a gradient, as a whole line or as its
// visible part. The points come from RoutePixels and match the track's points one to one. It is
// the first user of the rasterizer, so the profile adds its path without a reset.
template <class Base>
void DrawPath(Base& base, agg::rasterizer_scanline_aa<>& raster, agg::scanline_u8& scanline,
              const TelemetrySegment& trackRef, const GpsFrameLayout& layout,
              const GpsFrameValues& v, const GpsPathSteps& pathSteps,
              const std::vector<std::pair<double, double>>& points,
              const std::vector<std::uint32_t>& table) {
    const TelemetrySegment* track = &trackRef;
    if (track->points.size() < 2 && v.mode == 0)
        return;
    if (v.mode == 1 || v.mode == 2) {
        // The elevation along the path: x by the steps, y by the normalised elevation.
        if (pathSteps.total <= 0 || !track->eleScale)
            return;
        agg::path_storage path;
        double sum = 0, ele = track->points[0].ele.value_or(0);
        const double bottom = layout.my + layout.h;
        path.move_to(layout.mx, bottom - ele * layout.h);
        for (std::size_t j = 1; j < track->points.size(); ++j) {
            sum += j < pathSteps.steps.size() ? pathSteps.steps[j] : 0;
            // A point without elevation repeats the last known one, which keeps the curve level
            // across a gap; before the first known value it is 0.
            ele = track->points[j].ele.value_or(ele);
            path.line_to(layout.mx + sum / pathSteps.total * layout.w, bottom - ele * layout.h);
        }
        // The filled profile is closed down to the base line and needs no stroke; the other mode
        // strokes the open curve.
        if (v.mode == 2) {
            path.line_to(layout.mx + layout.w, bottom);
            path.line_to(layout.mx, bottom);
            path.close_polygon();
            raster.add_path(path);
        } else {
            agg::conv_stroke<agg::path_storage> stroke(path);
            stroke.width(layout.lineWidth);
            stroke.line_cap(agg::round_cap);
            raster.add_path(stroke);
        }
        // The gradient leaves out the table's last entry, so two entries or fewer amount to a
        // single colour, and the first entry is used for all of it.
        if (v.colorMode == 0 || table.size() <= 2) {
            agg::render_scanlines_aa_solid(raster, scanline, base,
                                           AggColour(v.colorMode != 0 && !table.empty()
                                                         ? table.front()
                                                         : WithOpacity(v.color, v.opacity)));
            return;
        }
        // The table (less its last entry) along x by the steps, or up the elevation.
        TableColours colours{&table};
        agg::span_allocator<agg::rgba8> allocator;
        if (v.colorMode == 1) {
            agg::trans_affine identity;
            agg::span_interpolator_linear<> interpolator(identity);
            agg::gradient_x along;
            agg::span_gradient<agg::rgba8, agg::span_interpolator_linear<>, agg::gradient_x,
                               TableColours>
                spans(interpolator, along, colours, layout.mx, layout.mx + layout.w);
            agg::render_scanlines_aa(raster, scanline, base, allocator, spans);
        } else {
            // Position my + H - y: the first colour at the lowest elevation.
            agg::trans_affine flip(1, 0, 0, -1, 0, 2 * layout.my + layout.h);
            agg::span_interpolator_linear<> interpolator(flip);
            agg::gradient_y up;
            agg::span_gradient<agg::rgba8, agg::span_interpolator_linear<>, agg::gradient_y,
                               TableColours>
                spans(interpolator, up, colours, layout.my, layout.my + layout.h);
            agg::render_scanlines_aa(raster, scanline, base, allocator, spans);
        }
        return;
    }

    // Both are stored in tenths of a percent, so a length of 1000 is the whole route. The visible
    // part is cut out only if the start or the length differs from that.
    const double start = v.start / 10.0, length = v.length / 10.0;
    const bool partial = start > kEpsilon || std::fabs(length - 100) > kEpsilon;
    // Works on a copy because AGG's stroke converter needs a source it can change while reading,
    // and the path comes in as const.
    auto stroke = [&](const agg::path_storage& path, std::uint32_t colour) {
        agg::path_storage copy(path);
        agg::conv_stroke<agg::path_storage> line(copy);
        line.width(layout.lineWidth);
        line.line_cap(agg::round_cap);
        line.line_join(agg::round_join);
        raster.reset();
        raster.add_path(line);
        agg::render_scanlines_aa_solid(raster, scanline, base, AggColour(colour));
    };
    agg::path_storage whole;
    whole.move_to(points[0].first, points[0].second);
    for (std::size_t i = 1; i < points.size(); ++i)
        whole.line_to(points[i].first, points[i].second);
    const std::uint32_t front = WithOpacity(v.color, v.opacity);
    const bool gradient = v.colorMode != 0 && !table.empty();
    // The back line is worth drawing only where it can show: beside a partial route, or through a
    // front colour that is not fully opaque.
    const bool seeThrough = gradient ? std::any_of(table.begin(), table.end(),
                                                   [](std::uint32_t c) { return c >> 24 != 255; })
                                     : std::lround(v.opacity) != 255;
    if (std::lround(v.backOpacity) != 0 && (partial || seeThrough))
        stroke(whole, WithOpacity(v.backColor, v.backOpacity));
    if (gradient) {
        // Segment by segment, coloured by the place along the steps (1) or by the elevation (2).
        std::vector<RouteVertex> vertices;
        double along = 0;
        // Carries the distance and the elevation along with each pixel position, so that cutting
        // the route also interpolates the values that the colours are taken from.
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > 0 && i < pathSteps.steps.size())
                along += pathSteps.steps[i];
            vertices.push_back(
                {points[i].first, points[i].second, along, trackRef.points[i].ele.value_or(0)});
        }
        if (partial)
            vertices = VisibleRouteVertices(vertices, pathSteps, start / 100.0, length / 100.0);
        const bool byTime = v.colorMode == 1;
        // Distances have to be divided by the total to become a place in the table, while
        // elevations are used as they are, already normalised.
        const double divisor = byTime ? pathSteps.total : 1.0;
        for (std::size_t i = 1; i < vertices.size(); ++i) {
            const RouteVertex& a = vertices[i - 1];
            const RouteVertex& b = vertices[i];
            std::uint32_t ca = 0, cb = 0;
            const bool solid = GetSegmentEndColors(table, byTime ? a.along : a.ele,
                                                   byTime ? b.along : b.ele, divisor, ca, cb);
            agg::path_storage segment;
            segment.move_to(a.x, a.y);
            segment.line_to(b.x, b.y);
            agg::conv_stroke<agg::path_storage> line(segment);
            line.width(layout.lineWidth);
            // Neighbouring segments are stroked one by one, so no join forms between them; the
            // round caps cover the corner.
            line.line_cap(agg::round_cap);
            line.line_join(agg::round_join);
            raster.reset();
            raster.add_path(line);
            // Rounded to sixteenths of a pixel, the precision AGG's gradients work in. A length of
            // 0.03 becomes 0, and the segment gets one colour instead of a gradient without
            // extent.
            const double span = std::round(std::hypot(b.x - a.x, b.y - a.y) * 16) / 16;
            if (solid || span <= 0) {
                agg::render_scanlines_aa_solid(raster, scanline, base, AggColour(ca));
                continue;
            }
            TwoColourRamp ramp{AggColour(ca), AggColour(cb)};
            agg::trans_affine matrix;
            // The inverted shift makes a the origin, so the circular gradient measures the
            // distance from a: the first colour at a, the second at b, whatever the segment's
            // direction.
            matrix.translate(a.x, a.y);
            matrix.invert();
            agg::span_interpolator_linear<> interpolator(matrix);
            agg::gradient_circle circle;
            agg::span_gradient<agg::rgba8, agg::span_interpolator_linear<>, agg::gradient_circle,
                               TwoColourRamp>
                spans(interpolator, circle, ramp, 0, span);
            agg::span_allocator<agg::rgba8> allocator;
            agg::render_scanlines_aa(raster, scanline, base, allocator, spans);
        }
        return;
    }
    if (!partial) {
        stroke(whole, front);
        return;
    }
    const auto visible = VisibleRoute(points, pathSteps, start / 100.0, length / 100.0);
    if (visible.size() < 2)
        return;
    agg::path_storage part;
    part.move_to(visible[0].first, visible[0].second);
    for (std::size_t k = 1; k < visible.size(); ++k)
        part.line_to(visible[k].first, visible[k].second);
    stroke(part, front);
}

} // namespace

// Finds where the route stands at the marker offset and returns it as fractions of the rectangle,
// v growing upwards, with a heading for the arrow. Without points or steps the result stays
// invalid, and no position marker or line is placed.
GpsPosition CurrentPosition(const TelemetrySegment& track, const GpsPathSteps& pathSteps,
                            const GpsFrameValues& v) {
    GpsPosition at;
    const auto& points = track.points;
    const auto& steps = pathSteps.steps;
    if (points.empty() || steps.empty())
        return at;
    at.valid = true;
    const bool profile = v.mode != 0;
    const double total = pathSteps.total;
    auto ele = [&](std::size_t i) { return points[i].ele.value_or(0); };
    // With a single point there is no segment to interpolate or to take a direction from.
    if (points.size() == 1 || steps.size() < 2) {
        at.u = profile ? 0 : points[0].lon;
        at.v = profile ? ele(0) : points[0].lat;
        return at;
    }
    const std::size_t n = std::min(points.size(), steps.size());
    const double start = v.start / 10.0;
    // The offset is in percent and counts from the visible start: 25 after a start of 10 with a
    // total of 200 gives 70. The cap holds the position at the route's end.
    const double a = total * std::min(1.0, (v.offsetMarker + start) * 0.01);
    std::size_t t = 1;
    double before = 0;
    // At the end the last segment is taken directly, and before is derived backwards from the
    // total, so the fraction comes out as 1 free of summing errors.
    if (std::fabs(a - total) <= kEpsilon) {
        t = n - 1;
        before = total - steps[t];
    } else if (start > 0 || a < total) {
        double sum = 0;
        // Looks for the first segment whose end reaches a, with before as the sum at its start.
        // Steps 0, 10, 20, 30 and a = 15 stop at t = 2 with before = 10, and the fraction below is
        // 5 / 20 = 0.25.
        for (t = 1; t < n; ++t) {
            before = sum;
            sum += steps[t];
            if (a - sum < kEpsilon)
                break;
        }
        // Rounding can let the loop run out without a match; the last segment is then used.
        t = std::min(t, n - 1);
    }
    const double f = steps[t] > 0 ? std::clamp((a - before) / steps[t], 0.0, 1.0) : 0.0;
    double u0, v0, u1, v1;
    if (profile) {
        u0 = total > 0 ? before / total : 0;
        u1 = total > 0 ? (before + steps[t]) / total : 0;
        v0 = ele(t - 1);
        v1 = ele(t);
    } else {
        u0 = points[t - 1].lon;
        v0 = points[t - 1].lat;
        u1 = points[t].lon;
        v1 = points[t].lat;
    }
    at.u = u0 + (u1 - u0) * f;
    at.v = v0 + (v1 - v0) * f;
    // The angle that turns the downward arrow into the direction of travel: due north gives pi,
    // due east 3 pi / 2. The sign of u is reversed because v grows upwards while the image's y
    // grows downwards.
    at.heading = std::atan2(v1 - v0, -(u1 - u0)) + kPi / 2;
    return at;
}

// Cuts the route to a share of its total steps, adding an interpolated vertex at each cut. With
// steps 0, 10, 20, 30, a start of 0.25 and a length of 0.5 the cuts lie at 15 and 45: a quarter
// into segment 2, then point 2, then halfway into segment 3. Too few points or no total give an
// empty route.
std::vector<RouteVertex> VisibleRouteVertices(const std::vector<RouteVertex>& points,
                                              const GpsPathSteps& pathSteps, double startFraction,
                                              double lengthFraction) {
    std::vector<RouteVertex> route;
    const std::vector<double>& steps = pathSteps.steps;
    const double total = pathSteps.total;
    const std::size_t n = std::min(points.size(), steps.size());
    if (n < 2 || total <= 0)
        return route;
    const double e = startFraction * total;
    // A start and length that together pass the end are cut off at the total.
    const double d = std::min(1.0, startFraction + lengthFraction) * total;
    auto at = [&](std::size_t i, double f) {
        const RouteVertex& a = points[i - 1];
        const RouteVertex& b = points[i];
        return RouteVertex{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f,
                           a.along + (b.along - a.along) * f, a.ele + (b.ele - a.ele) * f};
    };
    auto same = [](const RouteVertex& a, const RouteVertex& b) { return a.x == b.x && a.y == b.y; };
    std::size_t i = 1;
    double f = 0; // the cumulative step at point i - 1
    // Stops at the last segment at the latest, so i remains a valid index even when the start is
    // the very end.
    while (i < n - 1 && e - (f + steps[i]) > kEpsilon) {
        f += steps[i];
        ++i;
    }
    // A segment of no length cannot be divided by its step, so its first point stands in.
    route.push_back(steps[i] > 0 ? at(i, std::clamp((e - f) / steps[i], 0.0, 1.0)) : points[i - 1]);
    double g = f;
    std::size_t last = i - 1;
    while (last + 1 < n && d - (g + steps[last + 1]) > kEpsilon) {
        g += steps[last + 1];
        ++last;
        // Points on the same pixel position as the last vertex are left out, even if their
        // distance or elevation differs.
        if (!same(route.back(), points[last]))
            route.push_back(points[last]);
    }
    // Adds the end cut. An end lying exactly on a point is left by the loop above and comes out
    // here with a fraction of 1.
    if (last + 1 < n && steps[last + 1] > 0 && d - g > kEpsilon)
        route.push_back(at(last + 1, std::clamp((d - g) / steps[last + 1], 0.0, 1.0)));
    return route;
}

// The same cut for plain positions; distance and elevation are given as 0 and dropped again.
std::vector<std::pair<double, double>>
VisibleRoute(const std::vector<std::pair<double, double>>& points, const GpsPathSteps& pathSteps,
             double startFraction, double lengthFraction) {
    std::vector<RouteVertex> vertices;
    for (const auto& [x, y] : points)
        vertices.push_back({x, y, 0, 0});
    std::vector<std::pair<double, double>> route;
    for (const RouteVertex& v :
         VisibleRouteVertices(vertices, pathSteps, startFraction, lengthFraction))
        route.emplace_back(v.x, v.y);
    return route;
}

// Builds one table of packed colours out of separate colour and alpha stops. If either list is
// empty so is the table, which DrawPath takes as no gradient.
std::vector<std::uint32_t> BuildColorTable(const std::vector<GradientStop>& colourStops,
                                           const std::vector<GradientStop>& alphaStops,
                                           std::uint32_t startColour, std::uint32_t endColour) {
    using qc::pixel::agg_ext::FillGradientChannel;
    using qc::pixel::agg_ext::MeasureGradientChannel;
    // Takes the stops by value, so the object's own lists keep their order. The sort is stable:
    // stops at the same position stay in sequence, which decides the direction of a sharp colour
    // change.
    auto sorted = [](std::vector<GradientStop> stops) {
        std::stable_sort(stops.begin(), stops.end(), qc::pixel::agg_ext::StopPositionLess);
        return stops;
    };
    const std::vector<GradientStop> colours = sorted(colourStops), alphas = sorted(alphaStops);
    if (colours.empty() || alphas.empty())
        return {};
    std::int32_t size = 0;
    // Each channel reports the length it needs and the longest one sets the table's size, held to
    // at most 65536 entries.
    for (unsigned shift : {0u, 8u, 16u})
        size = std::max(size, MeasureGradientChannel(colours, shift, startColour, endColour, 0));
    size = std::max(size, MeasureGradientChannel(alphas, 24, startColour, endColour, 0));
    size = std::clamp(size, 0, 1 << 16);
    std::vector<std::uint32_t> table(std::size_t(size), 0);
    if (size == 0)
        return table;
    // Each call fills the byte given by its shift, so the three colour channels and the alpha end
    // up side by side in one entry.
    for (unsigned shift : {0u, 8u, 16u})
        FillGradientChannel(table.data(), size, colours, shift, startColour, endColour, 0);
    FillGradientChannel(table.data(), size, alphas, 24, startColour, endColour, 0);
    return table;
}

// Looks up the colours at both ends of a segment, and returns whether they are equal so that the
// caller can stroke it in one colour.
bool GetSegmentEndColors(const std::vector<std::uint32_t>& table, double a, double b,
                         double divisor, std::uint32_t& outA, std::uint32_t& outB) {
    const std::size_t n = table.empty() ? 0 : table.size() - 1;
    auto colourAt = [&](double p) -> std::uint32_t {
        if (table.empty())
            return 0;
        double q = divisor != 0 ? p / divisor : 0;
        // Values outside the table's range take its end colours, and one that is not finite takes
        // the first.
        q = std::isfinite(q) ? std::clamp(q, 0.0, 1.0) : 0;
        const double k = q * double(n);
        const std::size_t lo = std::min(std::size_t(std::floor(k)), n);
        const std::size_t hi = std::min(std::size_t(std::ceil(k)), n);
        // The weight between two neighbouring entries, in 256ths. With 5 entries and a place of
        // 0.375, k is 1.5 and the weight 128, so channel values 100 and 200 mix to 150. On a whole
        // k both entries are the same one.
        const int w = int(std::round((k - std::floor(k)) * 256));
        std::uint32_t out = 0;
        for (unsigned shift = 0; shift < 32; shift += 8) {
            const int c0 = int(table[lo] >> shift & 0xFF), c1 = int(table[hi] >> shift & 0xFF);
            const int c = c0 + int(std::floor(double((c1 - c0) * w) / 256.0));
            out |= std::uint32_t(c & 0xFF) << shift;
        }
        return out;
    };
    outA = colourAt(a);
    outB = colourAt(b);
    return outA == outB;
}

} // namespace qc::gps
