// The gradient vector as two extra handles of a shape: its geometry in both stored forms, moving
// the ends and hitting them on screen.

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>

#include <cmath>

#include "objects/shapes/BaseShapeObject.h"
#include "pixel/agg_ext/GradientFunctions.h"
#include "platform/win/LineDDA.h"
#include "platform/win/WinTypes.h"

namespace {
// A side shorter than this counts as zero in SetFrameRect, which then skips the division by it.
constexpr double kSmallestSide = 1e-9;
} // namespace

// The offsets count from the shape's top left corner. The relative form is scaled by the width and
// height, the absolute form is taken as stored, and only the form chosen by UseRelativeCoordinates
// is read. On a 200 × 100 shape, relative ends (0.25, 0.5) and (0.75, 0.5) give (50, 50) to (150,
// 50) and a length of 100.
GradientVector CBaseShapeObject::GetGradientVector() const {
    const ShapeSettings& s = m_Shape;
    const CRectD r = GetRectF();
    const double w = r.right - r.left, h = r.bottom - r.top;
    GradientVector v;
    if (s.UseRelativeCoordinates != 0) {
        v = {w * s.RelativeOffsetX1, h * s.RelativeOffsetY1, w * s.RelativeOffsetX2,
             h * s.RelativeOffsetY2};
    } else {
        v = {s.AbsOffsetX1, s.AbsOffsetY1, s.AbsOffsetX2, s.AbsOffsetY2};
    }
    const double dx = v.x2 - v.x1, dy = v.y2 - v.y1;
    // Rounded to hundredths, while the ends in v keep their full precision.
    v.length = std::round(std::sqrt(dx * dx + dy * dy) * 100) / 100;
    v.radians = qc::pixel::agg_ext::GetVectorAngle(dx, dy);
    // The factor 1800 / π yields tenths of a degree, so rounding and dividing by 10 leaves one
    // decimal: π/2 becomes 900, then 90.
    v.degrees = std::round(v.radians * 1800 / M_PI) / 10;
    return v;
}

// A single end comes back as a rectangle without size. The whole vector has its start in left/top
// and its end in right/bottom, so left may exceed right and the result must not be treated as
// normalised. A positive number that is no handle gives an empty rectangle.
CRectD CBaseShapeObject::GetFrameRect(int handle) const {
    if (handle <= 0) {
        return GetFrameRect();
    }
    const GradientVector v = GetGradientVector();
    const double l = CDrawableObject::GetLeft(), t = CDrawableObject::GetTop();
    switch (handle) {
    case kGradientStart:
        return {l + v.x1, t + v.y1, l + v.x1, t + v.y1};
    case kGradientEnd:
        return {l + v.x2, t + v.y2, l + v.x2, t + v.y2};
    case kGradientWhole:
        return {l + v.x1, t + v.y1, l + v.x2, t + v.y2};
    default:
        return {};
    }
}

// Writes the absolute and the relative form together, so that switching UseRelativeCoordinates
// later leaves the vector where it is. The start is read from x1/y1 and the end from x2/y2; for a
// single handle the other pair is ignored. The object's own frame, handle 0 or less, cannot be
// changed through here.
void CBaseShapeObject::SetFrameRect(int handle, double x1, double y1, double x2, double y2) {
    if (handle <= 0) {
        return;
    }
    const CRectD r = GetRectF();
    const double w = r.right - r.left, h = r.bottom - r.top;
    const auto place = [&](double x, double y, double& absX, double& absY, double& relX,
                           double& relY) {
        absX = x - r.left;
        absY = y - r.top;
        // Without a usable side the old relative value stays, because dividing would store an
        // infinity or NaN. The absolute value is still updated. Sides may be negative, hence the
        // fabs.
        if (std::fabs(w) >= kSmallestSide) {
            relX = absX / w;
        }
        if (std::fabs(h) >= kSmallestSide) {
            relY = absY / h;
        }
    };
    ShapeSettings& s = m_Shape;
    if (handle == kGradientStart || handle == kGradientWhole) {
        place(x1, y1, s.AbsOffsetX1, s.AbsOffsetY1, s.RelativeOffsetX1, s.RelativeOffsetY1);
    }
    if (handle == kGradientEnd || handle == kGradientWhole) {
        place(x2, y2, s.AbsOffsetX2, s.AbsOffsetY2, s.RelativeOffsetX2, s.RelativeOffsetY2);
    }
    InvalidateCache();
}

// For the whole vector this is the x of its start and GetRight the x of its end, whichever lies
// further left; GetTop and GetBottom pair up in the same way.
double CBaseShapeObject::GetLeft(int handle) const {
    return handle <= 0 ? CDrawableObject::GetLeft() : GetFrameRect(handle).left;
}

double CBaseShapeObject::GetTop(int handle) const {
    return handle <= 0 ? CDrawableObject::GetTop() : GetFrameRect(handle).top;
}

double CBaseShapeObject::GetRight(int handle) const {
    return handle <= 0 ? CDrawableObject::GetRight() : GetFrameRect(handle).right;
}

double CBaseShapeObject::GetBottom(int handle) const {
    return handle <= 0 ? CDrawableObject::GetBottom() : GetFrameRect(handle).bottom;
}

// The vector's handles come first, so they win over the body and the resize handles they overlap
// and work even with ShowRect 0. With ShowRect 0, of the base class's codes only 1 passes and the
// others become 0.
int CBaseShapeObject::GetHitCodeInRect(POINT point, const RECT& rect,
                                       const IDiagramEditor* editor) const {
    if (HitTestHandles(point, rect) > 0) {
        return kHitGradientHandle;
    }
    const int code = CDrawableObject::GetHitCodeInRect(point, rect, editor);
    return m_Shape.ShowRect == 0 && code != 1 ? 0 : code;
}

// Returns 1 for the start, 2 for the end, 3 for the shaft and -1 for no hit or a hidden vector.
// The rectangle is the shape's place on screen.
int CBaseShapeObject::HitTestHandles(POINT point, const RECT& rect) const {
    if (!m_ShowGradientVector) {
        return -1;
    }
    const ShapeSettings& s = m_Shape;
    const double zoom = GetZoom();
    // The rectangle is already zoomed, so a relative offset needs only its size, while an absolute
    // one must be multiplied by the zoom. With edges 100 and 300, a relative 0.25 lands on 150.
    const auto onScreen = [&](double rel, double abs, LONG from, LONG to) {
        return LONG(s.UseRelativeCoordinates != 0 ? std::lround(double(to - from) * rel + from)
                                                  : std::lround(zoom * abs + from));
    };
    const POINT start{onScreen(s.RelativeOffsetX1, s.AbsOffsetX1, rect.left, rect.right),
                      onScreen(s.RelativeOffsetY1, s.AbsOffsetY1, rect.top, rect.bottom)};
    const POINT end{onScreen(s.RelativeOffsetX2, s.AbsOffsetX2, rect.left, rect.right),
                    onScreen(s.RelativeOffsetY2, s.AbsOffsetY2, rect.top, rect.bottom)};
    const SIZE marker = GetSelectionMarkerSize();
    const LONG hw = marker.cx / 2, hh = marker.cy / 2;
    // The ends are tested before the shaft, which passes through both and would otherwise claim
    // them. When both boxes contain the point, the start wins.
    for (const auto& [code, p] : {std::pair{1, start}, std::pair{2, end}}) {
        const RECT box{p.x - hw, p.y - hh, p.x + hw, p.y + hh};
        if (PtInRect(&box, point)) {
            return code;
        }
    }
    // The callback returns false to stop at the first pixel within 4 px of the point in both
    // directions, so a false result from LineDDA means a hit.
    const bool near = !LineDDA(start.x, start.y, end.x, end.y, [&](int x, int y) {
        return !(std::abs(x - point.x) <= 4 && std::abs(y - point.y) <= 4);
    });
    return near ? 3 : -1;
}

int CBaseShapeObject::GetPointHit(POINT point, const RECT& rect, const IDiagramEditor*) const {
    return HitTestHandles(point, rect);
}

// Must run before DragPoint: it keeps the frame and the vector as they were when the drag began.
void CBaseShapeObject::BeginPointDrag(int handle) {
    if (handle < kGradientStart || handle > kGradientWhole) {
        return;
    }
    m_HandleDragFrame = CDrawableObject::GetFrameRect();
    m_HandleDragVector = GetFrameRect(kGradientWhole);
}

// The rectangle is the object's frame as if it had been dragged; only the travel of its left top
// corner counts. Each call starts from the stored vector, so repeated calls during a drag do not
// add up. A frame moved by (-60, 5) takes an end at (250, 100) to (190, 105).
void CBaseShapeObject::DragPoint(int handle, const CRectD& rect) {
    if (handle < kGradientStart || handle > kGradientWhole) {
        return;
    }
    const double dx = rect.left - m_HandleDragFrame.left, dy = rect.top - m_HandleDragFrame.top;
    const CRectD& v = m_HandleDragVector;
    switch (handle) {
    case kGradientStart:
        SetFrameRect(handle, v.left + dx, v.top + dy, v.left + dx, v.top + dy);
        break;
    case kGradientEnd:
        SetFrameRect(handle, v.right + dx, v.bottom + dy, v.right + dx, v.bottom + dy);
        break;
    default:
        SetFrameRect(handle, v.left + dx, v.top + dy, v.right + dx, v.bottom + dy);
        break;
    }
}

// The rectangle is the shape's place in canvas pixels. Nothing is drawn unless the object is
// selected, shows its vector, has a gradient brush and the image has 32 bits per pixel.
void CBaseShapeObject::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<qc::pixel::CBufferedImage*>(context);
    if (!image || !IsSelected() || !m_ShowGradientVector ||
        m_Shape.FillBackground != kBrushGradient) {
        return;
    }
    if (image->BitsPerPixel() != 32) {
        return;
    }
    {
        std::lock_guard lock(image->Lock());
        if (image->GetBits() == nullptr) {
            return;
        }
    }
    const ShapeSettings& s = m_Shape;
    const double zoom = GetZoom();
    const auto place = [&](double rel, double abs, double from, double to) {
        return s.UseRelativeCoordinates != 0 ? from + (to - from) * rel : from + zoom * abs;
    };
    const CPointD start{place(s.RelativeOffsetX1, s.AbsOffsetX1, rect.left, rect.right),
                        place(s.RelativeOffsetY1, s.AbsOffsetY1, rect.top, rect.bottom)};
    const CPointD end{place(s.RelativeOffsetX2, s.AbsOffsetX2, rect.left, rect.right),
                      place(s.RelativeOffsetY2, s.AbsOffsetY2, rect.top, rect.bottom)};
    // Each end is listed twice, and after GetOutlinePath has turned the points with the object,
    // index 0 is read as the start and index 2 as the end.
    std::vector<CPointD> points{start, start, end, end};
    GetOutlinePath(this, zoom, rect, &points, false);
    // Canvas pixels are drawn at their place in the image, which starts at its origin.
    const POINT origin = image->Origin();
    const CPointD a{points[0].x - origin.x, points[0].y - origin.y};
    const CPointD b{points[2].x - origin.x, points[2].y - origin.y};
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    // Written as a negated comparison so that NaN also leaves here; the division by length below
    // needs a real length.
    if (!(length > 0.5) || !std::isfinite(length)) {
        return;
    }
    // The shaft, and a head 10 px long and 8 px wide at the end.
    const double ux = dx / length, uy = dy / length, head = std::min(10.0, length);
    // The shaft stops where the head begins. A vector of 6 px is all head, and its shaft has no
    // length.
    const CPointD base{b.x - ux * head, b.y - uy * head};
    ShapeRenderTarget target(*image);
    ShapeRasterizer rasterizer;
    agg::scanline_p8 sl;
    // Shaft and head share one rasterizer and are rendered in one pass, so translucent colour is
    // not blended twice where they meet.
    const auto draw = [&](agg::rgba8 colour, double width) {
        agg::path_storage shaft;
        shaft.move_to(a.x, a.y);
        shaft.line_to(base.x, base.y);
        agg::conv_stroke<agg::path_storage> stroke(shaft);
        stroke.width(width);
        rasterizer.reset();
        AddShapePath(rasterizer, stroke);
        agg::path_storage tip;
        tip.move_to(b.x, b.y);
        // (-uy, ux) is perpendicular to the shaft. For a vector pointing right, the two corners
        // lie 4 px below and above base.
        tip.line_to(base.x - uy * 4, base.y + ux * 4);
        tip.line_to(base.x + uy * 4, base.y - ux * 4);
        tip.close_polygon();
        AddShapePath(rasterizer, tip);
        agg::render_scanlines_aa_solid(rasterizer, sl, target.renderer, colour);
    };
    // The dark pass must come first: the narrower white shaft then leaves a rim of 0.75 px on each
    // side, which keeps it visible on light fills.
    draw(agg::rgba8(0, 0, 0, 160), 3.0);
    draw(agg::rgba8(255, 255, 255, 255), 1.5);
}
