// The selection frame of an object on the canvas picture: its outline stroked twice (solid black,
// then white dashes) and, for objects that can be resized, the eight handle markers.
// agg's inline code trips GCC's flow warnings once it is inlined into ours (-Wmaybe-uninitialized
// in the rasterizer's cell walk, -Wuse-after-free in pod_vector's reallocation), which -isystem
// does not cover.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuse-after-free"
#include <agg_basics.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#pragma GCC diagnostic pop
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/TrackingPoint.h"

namespace {

using PixelFormat = agg::pixfmt_bgra32;
using Renderer = agg::renderer_base<PixelFormat>;

// Handles are drawn with the difference rule, so they stay visible over any picture.
using DifferenceFormat =
    agg::pixfmt_custom_blend_rgba<agg::comp_op_adaptor_rgba<agg::rgba8, agg::order_bgra>,
                                  agg::rendering_buffer>;

template <class Source, class Target = Renderer>
void Fill(Target& t, Source& source, agg::rgba8 colour) {
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    rasterizer.add_path(source);
    agg::render_scanlines_aa_solid(rasterizer, scanline, t, colour);
}

// One-pixel aliased line between whole pixels.
void PlainLine(Renderer& t, int x0, int y0, int x1, int y1, agg::rgba8 colour) {
    if (y0 == y1) {
        t.copy_hline(std::min(x0, x1), y0, std::max(x0, x1), colour);
    } else {
        t.copy_vline(x0, std::min(y0, y1), std::max(y0, y1), colour);
    }
}

// A handle: the rectangle inset by the extra marker size, filled black with anti-aliasing, framed
// by aliased white lines.
void DrawRectangleMarker(Renderer& t, CRectD r) {
    const double ix = ScaleToScreenX(GetCanvasSetting(kSettingExtraMarkerSize));
    const double iy = ScaleToScreenY(GetCanvasSetting(kSettingExtraMarkerSize));
    r = {r.left + ix, r.top + iy, r.right - ix, r.bottom - iy};
    agg::path_storage path;
    path.move_to(r.left, r.top);
    path.line_to(r.right, r.top);
    path.line_to(r.right, r.bottom);
    path.line_to(r.left, r.bottom);
    path.close_polygon();
    Fill(t, path, agg::rgba8(0, 0, 0, 255));
    const agg::rgba8 white(255, 255, 255, 255);
    const int l = int(std::lround(r.left)), top = int(std::lround(r.top));
    const int right = int(std::lround(r.right)), bottom = int(std::lround(r.bottom));
    PlainLine(t, l, top, right, top, white);
    PlainLine(t, right, top, right, bottom, white);
    PlainLine(t, l, bottom, right, bottom, white);
    PlainLine(t, l, top, l, bottom, white);
}

// The image's pixels for AGG, or nothing when it holds no 32-bit picture. Rows may run upwards in
// memory (a negative stride): AGG then wants the lowest row's address.
std::optional<agg::rendering_buffer> PixelsOf(CBufferedImage& image) {
    std::uint8_t* bits = image.GetBits();
    if (image.BitsPerPixel() != 32 || image.Width() <= 0 || image.Height() <= 0 || !bits)
        return std::nullopt;
    const int stride = image.Stride();
    std::uint8_t* lowest = stride < 0 ? bits + std::ptrdiff_t(image.Height() - 1) * stride : bits;
    return agg::rendering_buffer(lowest, unsigned(image.Width()), unsigned(image.Height()), stride);
}

} // namespace

void CBaseObject::DrawSelectionFrame(CBufferedImage& image, const RECT& rect) const {
    DrawFrameParts(image, rect, GetSelectionFrameParts());
}

void CBaseObject::DrawEditFrame(CBufferedImage& image, const RECT& rect) const {
    // The outline alone: handles would offer resizing while the contents are edited.
    SelectionFrameParts parts;
    parts.handles.clear();
    DrawFrameParts(image, rect, parts);
}

void CBaseObject::DrawFrameParts(CBufferedImage& image, const RECT& rect,
                                 const SelectionFrameParts& parts) const {
    std::optional<agg::rendering_buffer> buffer = PixelsOf(image);
    if (!buffer)
        return;
    PixelFormat pixels(*buffer);
    Renderer target(pixels);
    const POINT origin = image.Origin();
    const auto shift = [&](CRectD r) {
        return CRectD{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
    };
    std::vector<CPointD> outline;
    GetOutline(GetZoom(),
               {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)},
               &outline, 0);
    if (outline.empty())
        outline = {{double(rect.left), double(rect.top)},
                   {double(rect.right), double(rect.top)},
                   {double(rect.right), double(rect.bottom)},
                   {double(rect.left), double(rect.bottom)}};
    agg::path_storage path;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const double x = outline[i].x - origin.x, y = outline[i].y - origin.y;
        if (i == 0)
            path.move_to(x, y);
        else
            path.line_to(x, y);
    }
    path.close_polygon();
    if (parts.outline) {
        agg::conv_stroke<agg::path_storage> solid(path);
        solid.width(1.0);
        Fill(target, solid, agg::rgba8(0, 0, 0, 255));
        agg::conv_dash<agg::path_storage> dashes(path);
        const double dash = ScaleToScreenX(4);
        dashes.add_dash(dash, dash);
        agg::conv_stroke<agg::conv_dash<agg::path_storage>> dashed(dashes);
        dashed.width(1.0);
        Fill(target, dashed, agg::rgba8(255, 255, 255, 255));
    }

    if (GetGroup() != 0 || IsPositionFrozen())
        return;
    for (int code : parts.handles)
        DrawRectangleMarker(target, shift(GetSelectionMarkerRect(code, rect, 2.0)));
}

void DrawHandleSquare(CBufferedImage& image, const CRectD& square) {
    std::optional<agg::rendering_buffer> buffer = PixelsOf(image);
    if (!buffer)
        return;
    PixelFormat pixels(*buffer);
    Renderer target(pixels);
    const POINT origin = image.Origin();
    DrawRectangleMarker(target, {square.left - origin.x, square.top - origin.y,
                                 square.right - origin.x, square.bottom - origin.y});
}

void DrawControlHandle(CBufferedImage& image, CPointD point, CPointD handle, double half,
                       std::uint32_t rgba) {
    std::optional<agg::rendering_buffer> buffer = PixelsOf(image);
    if (!buffer || !std::isfinite(handle.x) || !std::isfinite(handle.y))
        return;
    DifferenceFormat pixels(*buffer, agg::comp_op_difference);
    const POINT origin = image.Origin();
    const double px = point.x - origin.x, py = point.y - origin.y;
    const double hx = handle.x - origin.x, hy = handle.y - origin.y;
    const agg::rgba8 colour(rgba & 0xFF, (rgba >> 8) & 0xFF, (rgba >> 16) & 0xFF, rgba >> 24);
    // The line and the square are joined in one coverage mask first: blended one after the
    // other, the difference would take back where they overlap.
    const int x0 = std::max(0, int(std::floor(std::min(px, hx - half))) - 2);
    const int y0 = std::max(0, int(std::floor(std::min(py, hy - half))) - 2);
    const int x1 = std::min(image.Width(), int(std::ceil(std::max(px, hx + half))) + 3);
    const int y1 = std::min(image.Height(), int(std::ceil(std::max(py, hy + half))) + 3);
    if (x0 >= x1 || y0 >= y1)
        return;
    const int w = x1 - x0, h = y1 - y0;
    std::vector<std::uint8_t> mask(std::size_t(w) * std::size_t(h), 0);
    agg::rendering_buffer maskBuffer(mask.data(), unsigned(w), unsigned(h), w);
    agg::pixfmt_gray8 maskPixels(maskBuffer);
    agg::renderer_base<agg::pixfmt_gray8> maskTarget(maskPixels);
    agg::path_storage line;
    line.move_to(px - x0, py - y0);
    line.line_to(hx - x0, hy - y0);
    agg::conv_stroke<agg::path_storage> stroke(line);
    stroke.width(2.0);
    Fill(maskTarget, stroke, agg::gray8(255));
    agg::path_storage square;
    square.move_to(hx - half - x0, hy - half - y0);
    square.line_to(hx + half - x0, hy - half - y0);
    square.line_to(hx + half - x0, hy + half - y0);
    square.line_to(hx - half - x0, hy + half - y0);
    square.close_polygon();
    Fill(maskTarget, square, agg::gray8(255));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (const std::uint8_t cover = mask[std::size_t(y) * std::size_t(w) + std::size_t(x)])
                pixels.blend_pixel(x0 + x, y0 + y, colour, cover);
}

void DrawTrackingPointMark(CBufferedImage& image, CPointD centre, double rx, double ry,
                           std::uint32_t rgba, double ringRx, double ringRy, double stroke) {
    std::optional<agg::rendering_buffer> buffer = PixelsOf(image);
    if (!buffer || !std::isfinite(centre.x) || !std::isfinite(centre.y))
        return;
    DifferenceFormat pixels(*buffer, agg::comp_op_difference);
    agg::renderer_base<DifferenceFormat> target(pixels);
    const POINT origin = image.Origin();
    const double x = centre.x - origin.x, y = centre.y - origin.y;
    // The ellipse's vertex count follows its mean radius at scale 1.
    agg::ellipse dot(x, y, rx, ry);
    Fill(target, dot, agg::rgba8(rgba & 0xFF, (rgba >> 8) & 0xFF, (rgba >> 16) & 0xFF, rgba >> 24));
    if (ringRx > 0 && ringRy > 0) {
        agg::ellipse ring(x, y, ringRx, ringRy);
        agg::conv_stroke<agg::ellipse> outline(ring);
        outline.width(stroke);
        Fill(target, outline, agg::rgba8(205, 0, 205, 255));
    }
}
