// The stroke-mesh road of the polyline: the visible path becomes a variable-width, anti-aliased
// triangle mesh that is drawn into the object's image on the GL device or, when the device is
// not used or fails, by the software rasteriser. The image grows beyond the object's rectangle
// (with clip borders off) so that nothing of the stroke is cut off, and may be blurred.

#include <algorithm>
#include <cmath>

#include "base/processingmode/ProcessingMode.h"
#include "model/objectbase/BaseEffect.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/polyline/PolylineRows.h"
#include "objects/polyline/PolylineStrokeGpu.h"
#include "objects/polyline/StrokeMesh.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/stroke/StrokeRaster.h"
#include "platform/win/Log.h"

using qc::pixel::CBufferedImage;
namespace stroke = qc::pixel::stroke;
namespace rows = qc::polyline::rows;

namespace {

// Rectangles are held in 1/4096 pixel; dividing by this gives pixels, as the shift by 12 does for
// the image size.
constexpr double kWhole = 4096.0;
// Picture flag of a frame that goes on to redraw; a frame that keeps its image leaves the flags at
// 0.
constexpr std::uint32_t kRedrawnImage = 4;
// The largest side of a stroke image in pixels; a path reaching farther is drawn clipped.
constexpr double kMaxStrokeImageSide = 16384.0;

// Rounds to the nearest integer and clamps before the cast, since converting a double outside the
// 32-bit range is undefined.
std::int32_t RoundFixed(double v) {
    return std::int32_t(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

// The points of the built path as stroke points: move-to 1, line-to 2, and the end-of-polygon
// entry of a closed path.
void CopyPathPoints(ShapePath& path, std::vector<stroke::StrokePoint>& out) {
    out.clear();
    double x = 0;
    double y = 0;
    path.rewind(0);
    for (unsigned cmd = path.vertex(&x, &y); !agg::is_stop(cmd); cmd = path.vertex(&x, &y)) {
        // Move-to is tested first because is_vertex accepts it as well; the other order would turn
        // each start of a contour into a line-to.
        if (agg::is_move_to(cmd)) {
            out.push_back({x, y, qc::polyline::kStrokeMoveTo});
        } else if (agg::is_vertex(cmd)) {
            out.push_back({x, y, qc::polyline::kStrokeLineTo});
        } else if (agg::is_end_poly(cmd) && agg::is_closed(cmd)) {
            // The entry is a marker without a position, hence the zeros. An end-of-polygon command
            // without the close flag is dropped, which leaves the contour open.
            out.push_back({0, 0, qc::polyline::kStrokeEndPolygon});
        }
    }
}

} // namespace

// Fills the job's options from the parameters and notes in m_Rendered the settings this frame is
// drawn with. The feather is read at the given time, the other rows through EvaluateLong.
void CPolylineObject::LoadStrokeOptions(stroke::StrokeJob& job, int time) {
    const std::int32_t capKind = std::clamp(EvaluateLong(rows::kCap), 0, 3);
    const std::int32_t capPlace = EvaluateLong(rows::kCapMode);
    // Kind and place share one byte, the kind in the units and the place in the tens: kind 2 with
    // place 20 gives 22. A place other than 10, 20 or 30 counts as 0, so kind 2 with place 15
    // gives 2.
    job.options.cap = std::uint8_t(
        capKind + ((capPlace == 10 || capPlace == 20 || capPlace == 30) ? capPlace : 0));
    job.options.joint = EvaluateLong(rows::kRound) != 0 ? stroke::kJointRound : stroke::kJointMiter;
    job.options.feather = EvaluateLong(rows::kUseFeather) != 0;
    double feather = GetDoubleParamValueAt(Declared(rows::kFeather), time, GetDuration());
    if (!std::isfinite(feather)) {
        feather = 0;
    }
    // The mesh gets a tenth of the parameter, 25 becoming 2.5, while m_Rendered keeps the unscaled
    // value.
    job.options.feathering = feather * 0.1;
    job.innerOptions.constantWidth = EvaluateLong(rows::kConstantWeight) != 0;
    job.innerOptions.constantColor = false;
    job.innerOptions.alwaysApproximate = EvaluateLong(rows::kApproximate) != 0;
    job.useMax = EvaluateLong(rows::kUseMax) != 0;
    m_Rendered.widthSet = job.innerOptions.constantWidth;
    m_Rendered.penWidth = m_PenWidth;
    m_Rendered.colourSet = false;
    m_Rendered.featherSet = job.options.feather;
    m_Rendered.featherLevel = feather;
}

// Prepares the polyline's image for one frame. It first decides whether the kept image still fits;
// if not, it builds the path, turns it into a mesh, sizes the image around it, draws, blurs and
// applies the effects. Exits with nothing to show release the image and clear the placement
// together.
void CPolylineObject::PreparePreOwnBufferedImageNew(const FixedRect& rectIn) {
    SetPictureFlags(0);
    CBufferedImage& image = GetBufferedImage();
    const double approx = GetLongParamValueAt(Declared(rows::kApproximation), 0, 0);
    // A setting of 0 becomes 1 and one of 5000 becomes 1000; a value that is not finite gives 20.
    SetApproximationPtCount(
        std::isfinite(approx) ? std::int32_t(std::clamp(std::nearbyint(approx), 1.0, 1000.0)) : 20);
    const auto release = [&] {
        image.Release();
        SetPreparedPicture({});
    };
    // Widened to 64 bits first, since the difference of two 32-bit edges may not fit in 32 bits.
    const std::int64_t rw = std::int64_t(rectIn.right) - rectIn.left;
    const std::int64_t rh = std::int64_t(rectIn.bottom) - rectIn.top;
    // Less than one whole pixel on either side leaves nothing to draw: 320 px at zoom 0.0015 is
    // 0.48 px, below 4096 units.
    if (rw < std::int64_t(kWhole) || rh < std::int64_t(kWhole)) {
        release();
        return;
    }
    // The image rectangle: left, top, width, height in 1/4096 pixel.
    std::int64_t imgLeft = rectIn.left, imgTop = rectIn.top, imgWidth = rw, imgHeight = rh;
    const double zoom = GetZoom();
    const CPointD origin{rectIn.left / kWhole, rectIn.top / kWhole};
    const std::vector<CServicePoint*> points = CollectServicePoints();
    if (points.size() < 2) {
        release();
        return;
    }
    if (GetClipBorders()) {
        MeasureControlPointSegments(points);
    }
    const std::vector<ShapePointRecord> records = BuildPointRecords(points, zoom, origin);
    // The counts are compared first, so IsRedrawNeeded runs only when there are as many records as
    // in the snapshot.
    bool redraw = records.size() != m_PointSnapshot.size() || IsRedrawNeeded(records) ||
                  !m_CurvesValid || m_CurveScale != zoom;
    if (redraw) {
        UpdateCurves(points, zoom);
    }
    // A missing image or a changed image size forces a redraw too, but comes after UpdateCurves
    // because the curves themselves are still valid then.
    if (!ImageHoldsPicture(image)) {
        redraw = true;
    } else if (!redraw) {
        const ImageRect r = GetImageRect(true);
        // A size that was not cached yet counts as changed.
        if (!m_HasCachedSize || m_CachedWidth != r.width || m_CachedHeight != r.height) {
            redraw = true;
        }
        m_HasCachedSize = true;
        m_CachedWidth = r.width;
        m_CachedHeight = r.height;
    }
    if (!redraw) {
        if (m_HasCachedPlacement) {
            SetPreparedPicture(m_CachedPlacement);
        }
        return;
    }
    SetPictureFlags(kRedrawnImage);
    if (m_FramePenMode == kPenGradient) {
        if (m_SegmentLengths.empty()) {
            release();
            return;
        }
        if (m_GradientTable.empty()) {
            RebuildGradientTable();
        }
    }
    int time = 0;
    GetLocalCursorTime(&time);
    stroke::StrokeJob job;
    // Counts jobs begun, including those released further down before drawing; m_Redraws counts
    // the frames actually drawn.
    ++m_StrokeJobs;
    LoadStrokeOptions(job, time);
    m_Rendered.clipBordersSet = true;
    m_Rendered.clipBorders = GetClipBorders();
    m_Rendered.blurSet = false;
    // Zero or less means no blur, which is how both tests below read it. The level scales with the
    // zoom: 3 at zoom 2 blurs by 6 pixels.
    double blur = -1;
    if (EvaluateLong(rows::kUseBlur) != 0) {
        if (const CBaseParameter* p = Declared(rows::kBlur)) {
            const double level = GetDoubleParamValueAt(p, time, GetDuration());
            m_Rendered.blurSet = true;
            m_Rendered.blurLevel = level;
            blur = std::isfinite(level) ? zoom * level : -1;
        }
    }

    ShapePath path;
    BuildPath(0, path, records, zoom, origin);
    CopyPathPoints(path, *job.context.points);
    // Stored before the exits below, so the next frame may find equal records although this one
    // left no image; the ImageHoldsPicture check then has to ask for the redraw.
    m_PointSnapshot = records;
    // The start is in tenths of a percent, so the product is the remaining percentage times the
    // length. A start of 999 leaves 0.1 percent; on a path of length 8 that gives 0.8, below 1,
    // and the image is released.
    if (!m_Closed && m_VisibleStart > 0 &&
        (100.0 - EvaluateLong(rows::kStart) / 10.0) * m_PathLength < 1) {
        release();
        return;
    }
    const std::int32_t mode = qc::GetEffectiveProcessingMode(EvaluateLong(rows::kProcessing), this);

    qc::polyline::StrokeMeshInput input;
    input.penMode = m_FramePenMode;
    input.penColour = GetShapeSettings().ShapeColor;
    input.penWidth = m_PenWidth;
    input.pathLength = m_PathLength;
    input.visiblePercent = m_VisibleLength;
    // The gradient table and the style lists are passed by address, so these members must not
    // change until the mesh is built.
    input.gradient = &m_GradientTable;
    input.pointStyles = {&m_SegmentStyles, &m_StyleLengths, m_VisibleStart, m_VisibleLength};
    bool offset = false;
    double ox = 0, oy = 0;
    // With clip borders on, the image stays the object's rectangle, the vertices need no shift and
    // what reaches beyond is cut off.
    if (GetClipBorders()) {
        qc::polyline::BuildStrokeMesh(job, input, zoom, false);
    } else {
        qc::polyline::StrokeBounds b = qc::polyline::BuildStrokeMesh(job, input, zoom, true);
        if (blur > 0) {
            // Rounded up to whole pixels on each side: a blur of 4.2 grows the box by 5 to the
            // left and 5 to the right.
            const double grow = std::ceil(blur);
            b.x0 -= grow;
            b.y0 -= grow;
            b.x1 += grow;
            b.y1 += grow;
        }
        // Far-away points: the image stays within the largest side, the stroke drawn clipped.
        if (b.x1 - b.x0 > kMaxStrokeImageSide || b.y1 - b.y0 > kMaxStrokeImageSide) {
            QC_LOG_ERROR("Polyline stroke image of %.0f x %.0f px capped at %.0f px", b.x1 - b.x0,
                         b.y1 - b.y0, kMaxStrokeImageSide);
            const double w = rw / kWhole;
            const double h = rh / kWhole;
            // The left edge may go out just far enough to centre the capped image on the
            // rectangle: for a width of 320 the limit is -8032, and -8032 + 16384 = 8352 lies
            // equally far beyond the right edge. A box from 15 to 10000000 becomes 0 to 16384.
            b.x0 = std::clamp(b.x0, -kMaxStrokeImageSide / 2 + w / 2, 0.0);
            b.y0 = std::clamp(b.y0, -kMaxStrokeImageSide / 2 + h / 2, 0.0);
            b.x1 = std::min(b.x1, b.x0 + kMaxStrokeImageSide);
            b.y1 = std::min(b.y1, b.y0 + kMaxStrokeImageSide);
        }
        // A turned object keeps its rectangle and grows by the margins the turn needs on every
        // side; otherwise the image is the stroke's box.
        const double w = rw / kWhole;
        const double h = rh / kWhole;
        // The larger of the box's left offset and the difference in width. A box from 15 to 265 in
        // a rectangle 320 wide gives max(15, 70) = 70.
        double mx = std::max(std::fabs(b.x0), std::fabs(w - (b.x1 - b.x0)));
        double my = std::max(std::fabs(b.y0), std::fabs(h - (b.y1 - b.y0)));
        std::vector<CPointD> corners;
        // Sends a trial rectangle through the object's outline: if its first or third corner comes
        // back moved, the object is turned, and the corners tell how far the margins must reach.
        GetOutline(1.0, CRectD{0, 0, mx, my}, &corners, 0);
        const bool turned =
            corners.size() >= 3 && (corners[0] != CPointD{0, 0} || corners[2] != CPointD{mx, my});
        if (turned && std::max(mx, my) <= kMaxStrokeImageSide) {
            for (const CPointD& c : corners) {
                mx = std::max(mx, std::fabs(c.x));
                my = std::max(my, std::fabs(c.y));
            }
            mx = std::min(mx, kMaxStrokeImageSide / 2);
            my = std::min(my, kMaxStrokeImageSide / 2);
            imgLeft -= RoundFixed(mx * kWhole);
            imgTop -= RoundFixed(my * kWhole);
            // Twice the margin, because the left edge has moved out by one margin and the right
            // edge must do the same. A margin of 70 makes 320 into 460, and a vertex at x = 20
            // lands at 90.
            imgWidth += 2 * std::int64_t(RoundFixed(mx * kWhole));
            imgHeight += 2 * std::int64_t(RoundFixed(my * kWhole));
            ox = mx;
            oy = my;
        } else {
            imgLeft += RoundFixed(b.x0 * kWhole);
            imgTop += RoundFixed(b.y0 * kWhole);
            imgWidth = RoundFixed((b.x1 - b.x0) * kWhole);
            imgHeight = RoundFixed((b.y1 - b.y0) * kWhole);
            // The negated box corner moves the stroke to the image's own origin: with x0 = 15, a
            // vertex at 20 lands at 5.
            ox = -b.x0;
            oy = -b.y0;
        }
        offset = true;
    }
    // The shift drops the fraction of a pixel, so 250.7 px gives 250; negative sizes are raised to
    // 0 first.
    const std::int32_t width = std::int32_t(std::max<std::int64_t>(imgWidth, 0) >> 12);
    const std::int32_t height = std::int32_t(std::max<std::int64_t>(imgHeight, 0) >> 12);
    image.Release();
    if (width < 1 || height < 1 || job.output.empty()) {
        release();
        return;
    }
    qc::polyline::StrokeImageRequest request{&job,   &image, width, height,
                                             offset, ox,     oy,    &m_StrokeShaderText};
    // The CPU road adds the offset to the job's vertices in place, so a job is good for one call;
    // a second would shift them again.
    const qc::polyline::StrokeDrawResult drawn = qc::polyline::DrawStrokeMesh(request, mode);
    if (drawn != qc::polyline::StrokeDrawResult::kDrawn) {
        QC_LOG_ERROR("%s %s %s",
                     drawn == qc::polyline::StrokeDrawResult::kGpuImageFailed
                         ? "Image allocation fail"
                         : "Polyline2 Image allocation fail",
                     "CPolylineObject::PreparePreOwnBufferedImageNew",
                     "Project\\DiagramEditor\\Objects\\PolylineObject");
        release();
        return;
    }
    ++m_Redraws;
    image.SetOpaque(false);
    // The blur goes into a second image that replaces the first only if both steps succeed.
    // Otherwise the sharp stroke stays, within the grown box.
    if (blur > 0) {
        CBufferedImage blurred;
        if (blurred.Create(width, height, 32, true) != 0 &&
            image.GaussianBlurTo(blurred, blur, blur, 0x10000, nullptr) != 0) {
            image.MoveFrom(blurred);
            image.SetOpaque(false);
        }
    }
    // Keeps the size in 1/4096 pixel with its fraction, whereas the image has the whole pixels of
    // width and height.
    const PreparedPicture placement{&image,
                                    std::int32_t(imgLeft),
                                    std::int32_t(imgTop),
                                    std::int32_t(imgWidth),
                                    std::int32_t(imgHeight),
                                    0};
    SetPreparedPicture(placement);
    ApplyBaseEffects();
    m_HasCachedPlacement = true;
    m_CachedPlacement = placement;
    // Measured after the effects have run, since the check at the start of the next frame compares
    // against this size.
    const ImageRect r = GetImageRect(true);
    m_HasCachedSize = true;
    m_CachedWidth = r.width;
    m_CachedHeight = r.height;
    SyncImageWithGpu(nullptr);
}
