/*
 * Strokes marker shapes with AGG straight into the pixels of a canvas image. Each public function
 * checks that there are pixels and something to draw, then hands Render a callback that turns its
 * shapes into stroked, shifted paths. Render collects them in one rasteriser and blends the colour
 * in a single sweep, so overlapping markers are not blended one after another.
 */
#include "effects/base/CanvasMarkers.h"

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
#include <agg_trans_affine.h>

namespace {

// Fills the paths the callback adds to the rasteriser in the colour, over the image (row 0 at the
// buffer's lowest address; a negative stride makes it bottom-up). The callback's paths are in
// canvas pixels and pass through the shift that puts them at their place in the image, which
// starts at its origin.
template <class AddPaths>
void Render(qc::pixel::CBufferedImage& image, std::uint32_t colour, AddPaths addPaths) {
    // Used without a null check here, so callers must have tested GetBits first.
    std::uint8_t* lowest = image.GetBits();
    // With a negative stride AGG expects the lowest address and steps back to row 0 itself. For
    // height 80 and stride -480 the pointer moves by 79 * -480 = -37920 bytes, and AGG undoes that
    // move.
    if (image.Stride() < 0)
        lowest += std::int64_t(image.Height() - 1) * image.Stride();
    agg::rendering_buffer buffer(lowest, unsigned(image.Width()), unsigned(image.Height()),
                                 image.Stride());
    agg::pixfmt_bgra32 pixels(buffer);
    agg::renderer_base<agg::pixfmt_bgra32> base(pixels);
    agg::rasterizer_scanline_aa<> raster;
    agg::scanline_u8 scanline;
    const POINT origin = image.Origin();
    // Subtracting the origin turns canvas into image coordinates: with origin (-30, -12), canvas
    // point (40, 30) lands at (70, 42).
    agg::trans_affine shift = agg::trans_affine_translation(-double(origin.x), -double(origin.y));
    addPaths(raster, shift);
    // The colour is read as 0xRRGGBB; its top byte is ignored and alpha is fixed at 255.
    const agg::rgba8 c((colour >> 16) & 255, (colour >> 8) & 255, colour & 255, 255);
    agg::render_scanlines_aa_solid(raster, scanline, base, c);
}

} // namespace

void DrawMarkerPolylines(qc::pixel::CBufferedImage& image,
                         const std::vector<std::vector<CPointD>>& polylines, double width,
                         std::uint32_t colour) {
    if (!image.GetBits() || polylines.empty())
        return;
    Render(image, colour, [&](agg::rasterizer_scanline_aa<>& raster, agg::trans_affine& shift) {
        for (const auto& line : polylines) {
            // A single point has no segment to stroke.
            if (line.size() < 2)
                continue;
            // The stroke and transform only refer to their sources, so path must live until
            // add_path has consumed them, which happens within this iteration.
            agg::path_storage path;
            path.move_to(line[0].x, line[0].y);
            for (std::size_t i = 1; i < line.size(); ++i)
                path.line_to(line[i].x, line[i].y);
            agg::conv_stroke<agg::path_storage> stroke(path);
            stroke.width(width);
            agg::conv_transform<agg::conv_stroke<agg::path_storage>> moved(stroke, shift);
            raster.add_path(moved);
        }
    });
}

void DrawMarkerOutlines(qc::pixel::CBufferedImage& image, const std::vector<CRectD>& rectangles,
                        const std::vector<CRectD>& ellipses, std::uint32_t colour) {
    if (!image.GetBits() || (rectangles.empty() && ellipses.empty()))
        return;
    Render(image, colour, [&](agg::rasterizer_scanline_aa<>& raster, agg::trans_affine& shift) {
        for (const CRectD& r : rectangles) {
            agg::path_storage frame;
            frame.move_to(r.left, r.top);
            frame.line_to(r.right, r.top);
            frame.line_to(r.right, r.bottom);
            frame.line_to(r.left, r.bottom);
            frame.close_polygon();
            // The default stroke width of 1 is centred on the edge: a left side at x = 35 covers
            // 34.5 to 35.5, half of each of two pixel columns when the origin is whole.
            agg::conv_stroke<agg::path_storage> outline(frame);
            agg::conv_transform<agg::conv_stroke<agg::path_storage>> moved(outline, shift);
            raster.add_path(moved);
        }
        for (const CRectD& r : ellipses) {
            // Centre and radii come from the bounding box: (55, 25, 65, 35) gives centre (60, 30)
            // and both radii 5.
            agg::ellipse ring((r.left + r.right) / 2, (r.top + r.bottom) / 2,
                              (r.right - r.left) / 2, (r.bottom - r.top) / 2);
            agg::conv_stroke<agg::ellipse> outline(ring);
            agg::conv_transform<agg::conv_stroke<agg::ellipse>> moved(outline, shift);
            raster.add_path(moved);
        }
    });
}
