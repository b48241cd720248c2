// The outline renderer of the polylines' gradient pens: AGG 2.4's line_interpolator_image and
// renderer_outline_image, with the bound of how far from the centre line a stroke is drawn (AGG's
// constant max_half_width, 64) a run-time value given to the renderer, and the interpolator's two
// tables sized from it. The cross-section run is built around entry max_half_width of the colour
// table. Everything else is AGG's, as below.
//
//----------------------------------------------------------------------------
// Anti-Grain Geometry - Version 2.4
// Copyright (C) 2002-2005 Maxim Shemanarev (http://www.antigrain.com)
//
// Permission to copy, use, modify, sell and distribute this software
// is granted provided this copyright notice appears in all copies.
// This software is provided "as is" without express or implied
// warranty, and with no claim as to its suitability for any purpose.
//
//----------------------------------------------------------------------------
// Contact: mcseem@antigrain.com
//          mcseemagg@yahoo.com
//          http://www.antigrain.com
//----------------------------------------------------------------------------
#pragma once

#include <agg_clip_liang_barsky.h>
#include <agg_dda_line.h>
#include <agg_line_aa_basics.h>
#include <agg_math.h>
#include <agg_renderer_outline_aa.h>
#include <agg_renderer_outline_image.h>

#include <cstdlib>
#include <vector>

namespace qc::pixel::agg_ext {

using namespace agg;

// Draws one segment of a stroke, one pixel row or column per step. The constructor backs the
// position up before the start point; then step_ver (steep lines) or step_hor (flat ones) is
// called until it returns false. Each step fills a run of colours outward from the centre pixel
// and blends it as one span. lp and ren are kept by reference, so both must outlive the object.
template <class Renderer> class line_interpolator_gradient {
public:
    typedef Renderer renderer_type;
    typedef typename Renderer::color_type color_type;

    //---------------------------------------------------------------------

    //---------------------------------------------------------------------
    line_interpolator_gradient(renderer_type& ren, const line_parameters& lp, int sx, int sy,
                               int ex, int ey, int pattern_start, double scale_x,
                               unsigned max_half_width)
        : m_lp(lp), m_li(lp.vertical ? line_dbl_hr(lp.x2 - lp.x1) : line_dbl_hr(lp.y2 - lp.y1),
                         lp.vertical ? std::abs(lp.y2 - lp.y1) : std::abs(lp.x2 - lp.x1) + 1),
          m_di(lp.x1, lp.y1, lp.x2, lp.y2, sx, sy, ex, ey, lp.len, scale_x,
               lp.x1 & ~line_subpixel_mask, lp.y1 & ~line_subpixel_mask),
          m_ren(ren), m_x(lp.x1 >> line_subpixel_shift), m_y(lp.y1 >> line_subpixel_shift),
          m_old_x(m_x), m_old_y(m_y),
          m_count((lp.vertical ? std::abs((lp.y2 >> line_subpixel_shift) - m_y)
                               : std::abs((lp.x2 >> line_subpixel_shift) - m_x))),
          m_width(ren.subpixel_width()),
          // m_max_extent(m_width >> (line_subpixel_shift - 2)),
          m_max_extent((m_width + line_subpixel_scale) >> line_subpixel_shift),
          m_start(pattern_start + (m_max_extent + 2) * ren.pattern_width()), m_step(0),
          m_max_half_width(max_half_width), m_dist_pos(max_half_width + 1, 0),
          m_colors(max_half_width * 2 + 4) {
        // Entry i becomes the distance from the line, at right angles and in 1/256 pixel, of a
        // pixel i steps from the centre. A horizontal line gives 0, 256, 512; a 45 degree line
        // about 0, 181, 362, so a diagonal stroke needs more entries: a width of 2560 reaches 14
        // pixels to each side instead of 10.
        agg::dda2_line_interpolator li(0,
                                       lp.vertical ? (lp.dy << agg::line_subpixel_shift)
                                                   : (lp.dx << agg::line_subpixel_shift),
                                       lp.len);

        unsigned i;
        // Two pixels beyond the width are kept because the step methods shift the distance by s1,
        // the centre pixel's own offset, before comparing it.
        int stop = m_width + line_subpixel_scale * 2;
        for (i = 0; i < m_max_half_width; ++i) {
            m_dist_pos[i] = li.y();
            if (m_dist_pos[i] >= stop)
                break;
            ++li;
        }
        // This sentinel ends the walks over the table; i is at most max_half_width, the last valid
        // index. The value leaves 65535 below the int maximum, so shifting it by a small s1 does
        // not overflow. With width 640 on a horizontal line, stop is 1152 and entry 5 (1280) is
        // replaced.
        m_dist_pos[i] = 0x7FFF0000;

        int dist1_start;
        int dist2_start;
        int npix = 1;

        if (lp.vertical) {
            // Goes back from the start point because a slanted start edge can leave pixels to draw
            // before it. It ends at a row with no pixel inside that edge, or after m_max_extent +
            // 1 rows: width 640 gives an extent of (640 + 256) >> 8 = 3, so at most 4 rows.
            do {
                --m_li;
                m_y -= lp.inc;
                m_x = (m_lp.x1 + m_li.y()) >> line_subpixel_shift;

                // m_di moves incrementally, by one row and the sideways shift of the centre pixel,
                // so m_old_x must still hold the previous row's value here.
                if (lp.inc > 0)
                    m_di.dec_y(m_x - m_old_x);
                else
                    m_di.inc_y(m_x - m_old_x);

                m_old_x = m_x;

                dist1_start = dist2_start = m_di.dist_start();

                int dx = 0;
                if (dist1_start < 0)
                    ++npix;
                do {
                    dist1_start += m_di.dy_start();
                    dist2_start -= m_di.dy_start();
                    if (dist1_start < 0)
                        ++npix;
                    if (dist2_start < 0)
                        ++npix;
                    ++dx;
                } while (m_dist_pos[dx] <= m_width);
                if (npix == 0)
                    break;

                npix = 0;
            } while (--m_step >= -m_max_extent);
        } else {
            do {
                --m_li;

                m_x -= lp.inc;
                m_y = (m_lp.y1 + m_li.y()) >> line_subpixel_shift;

                if (lp.inc > 0)
                    m_di.dec_x(m_y - m_old_y);
                else
                    m_di.inc_x(m_y - m_old_y);

                m_old_y = m_y;

                dist1_start = dist2_start = m_di.dist_start();

                int dy = 0;
                if (dist1_start < 0)
                    ++npix;
                do {
                    dist1_start -= m_di.dx_start();
                    dist2_start += m_di.dx_start();
                    if (dist1_start < 0)
                        ++npix;
                    if (dist2_start < 0)
                        ++npix;
                    ++dy;
                } while (m_dist_pos[dy] <= m_width);
                if (npix == 0)
                    break;

                npix = 0;
            } while (--m_step >= -m_max_extent);
        }
        // The walk back used --; this shifts the error term to suit the ++ of the step methods.
        m_li.adjust_forward();
        // Leaves room at the far end as well. After 4 rows back with extent 3, m_step goes from -4
        // to -7, so stepping may continue 3 rows beyond the last one before m_step reaches
        // m_count.
        m_step -= m_max_extent;
    }

    //---------------------------------------------------------------------
    bool step_hor() {
        ++m_li;
        m_x += m_lp.inc;
        m_y = (m_lp.y1 + m_li.y()) >> line_subpixel_shift;

        if (m_lp.inc > 0)
            m_di.inc_x(m_y - m_old_y);
        else
            m_di.dec_x(m_y - m_old_y);

        m_old_y = m_y;

        // This is the centre pixel's signed distance from the line in 1/256 pixel. The pattern's y
        // for a pixel is minus its signed distance, hence s2.
        int s1 = m_di.dist() / m_lp.len;
        int s2 = -s1;

        // Now dist - s1 is the distance of a pixel towards increasing y, and dist + s1 of one the
        // other way, whichever way the line runs. With width 640 on a horizontal line to the right
        // and s1 = 200, the first walk takes 3 pixels (768 - 200 = 568) and the second takes 1
        // (512 + 200 = 712 is too far).
        if (m_lp.inc < 0)
            s1 = -s1;

        int dist_start;
        int dist_pict;
        int dist_end;
        int dy;
        int dist;

        dist_start = m_di.dist_start();
        dist_pict = m_di.dist_pict() + m_start;
        dist_end = m_di.dist_end();
        // The run grows both ways from this middle entry. Each walk writes at most max_half_width
        // - 1 entries, so the run stays within entries 1 to 2 * max_half_width - 1.
        color_type* p0 = m_colors.data() + m_max_half_width;
        color_type* p1 = p0;

        int npix = 0;
        p1->clear();
        // A centre pixel short of the end edge counts even when it is still before the start edge.
        // Otherwise the method could return false in the lead-in and end the line before anything
        // was drawn.
        if (dist_end > 0) {
            if (dist_start <= 0) {
                m_ren.pixel(p1, dist_pict, s2);
            }
            ++npix;
        }
        ++p1;

        dy = 1;
        while ((dist = m_dist_pos[dy]) - s1 <= m_width) {
            dist_start -= m_di.dx_start();
            dist_pict -= m_di.dx_pict();
            dist_end -= m_di.dx_end();
            p1->clear();
            if (dist_end > 0 && dist_start <= 0) {
                // The sign follows the line's direction so that the pattern's y changes evenly
                // across the run: in the example above this walk reads 56, 312 and 568, the centre
                // -200 and the second walk -456.
                if (m_lp.inc > 0)
                    dist = -dist;
                m_ren.pixel(p1, dist_pict, s2 - dist);
                ++npix;
            }
            ++p1;
            ++dy;
        }

        dy = 1;
        dist_start = m_di.dist_start();
        dist_pict = m_di.dist_pict() + m_start;
        dist_end = m_di.dist_end();
        while ((dist = m_dist_pos[dy]) + s1 <= m_width) {
            dist_start += m_di.dx_start();
            dist_pict += m_di.dx_pict();
            dist_end += m_di.dx_end();
            --p0;
            p0->clear();
            if (dist_end > 0 && dist_start <= 0) {
                if (m_lp.inc > 0)
                    dist = -dist;
                m_ren.pixel(p0, dist_pict, s2 + dist);
                ++npix;
            }
            ++dy;
        }
        // dy is now the first step the second walk rejected, so the run begins dy - 1 pixels
        // before the centre. In the example dy is 2: the span starts at m_y - 1 and is 5 long.
        // Swapping the two walks would break this start.
        m_ren.blend_color_vspan(m_x, m_y - dy + 1, unsigned(p1 - p0), p0);
        return npix && ++m_step < m_count;
    }

    //---------------------------------------------------------------------
    bool step_ver() {
        ++m_li;
        m_y += m_lp.inc;
        m_x = (m_lp.x1 + m_li.y()) >> line_subpixel_shift;

        if (m_lp.inc > 0)
            m_di.inc_y(m_x - m_old_x);
        else
            m_di.dec_y(m_x - m_old_x);

        m_old_x = m_x;

        int s1 = m_di.dist() / m_lp.len;
        int s2 = -s1;

        // The test is the reverse of step_hor's: on a downward line, increasing x raises the
        // signed distance, while on a line to the right increasing y lowers it. With a distance of
        // 200 and width 640 on a vertical line going down, s1 is -200, so the walk to the right
        // takes 1 pixel and the walk to the left takes 3.
        if (m_lp.inc > 0)
            s1 = -s1;

        int dist_start;
        int dist_pict;
        int dist_end;
        int dist;
        int dx;

        dist_start = m_di.dist_start();
        dist_pict = m_di.dist_pict() + m_start;
        dist_end = m_di.dist_end();
        color_type* p0 = m_colors.data() + m_max_half_width;
        color_type* p1 = p0;

        int npix = 0;
        p1->clear();
        if (dist_end > 0) {
            if (dist_start <= 0) {
                m_ren.pixel(p1, dist_pict, s2);
            }
            ++npix;
        }
        ++p1;

        dx = 1;
        while ((dist = m_dist_pos[dx]) - s1 <= m_width) {
            dist_start += m_di.dy_start();
            dist_pict += m_di.dy_pict();
            dist_end += m_di.dy_end();
            p1->clear();
            if (dist_end > 0 && dist_start <= 0) {
                if (m_lp.inc > 0)
                    dist = -dist;
                m_ren.pixel(p1, dist_pict, s2 + dist);
                ++npix;
            }
            ++p1;
            ++dx;
        }

        dx = 1;
        dist_start = m_di.dist_start();
        dist_pict = m_di.dist_pict() + m_start;
        dist_end = m_di.dist_end();
        while ((dist = m_dist_pos[dx]) + s1 <= m_width) {
            dist_start -= m_di.dy_start();
            dist_pict -= m_di.dy_pict();
            dist_end -= m_di.dy_end();
            --p0;
            p0->clear();
            if (dist_end > 0 && dist_start <= 0) {
                if (m_lp.inc > 0)
                    dist = -dist;
                m_ren.pixel(p0, dist_pict, s2 - dist);
                ++npix;
            }
            ++dx;
        }
        m_ren.blend_color_hspan(m_x - dx + 1, m_y, unsigned(p1 - p0), p0);
        return npix && ++m_step < m_count;
    }

    //---------------------------------------------------------------------
    int pattern_end() const { return m_start + m_di.len(); }

    //---------------------------------------------------------------------
    bool vertical() const { return m_lp.vertical; }
    int width() const { return m_width; }
    int count() const { return m_count; }

private:
    line_interpolator_gradient(const line_interpolator_gradient<Renderer>&);
    const line_interpolator_gradient<Renderer>&
    operator=(const line_interpolator_gradient<Renderer>&);

protected:
    const line_parameters& m_lp;
    dda2_line_interpolator m_li;
    distance_interpolator4 m_di;
    renderer_type& m_ren;
    int m_plen;
    int m_x;
    int m_y;
    int m_old_x;
    int m_old_y;
    int m_count;
    int m_width;
    int m_max_extent;
    // Pattern position of the start point, moved on by m_max_extent + 2 pattern widths to leave
    // room for the negative positions before it.
    int m_start;
    int m_step;
    unsigned m_max_half_width;
    std::vector<int> m_dist_pos;
    std::vector<color_type> m_colors;
};

//===================================================renderer_outline_gradient
template <class BaseRenderer, class ImagePattern> class renderer_outline_gradient {
public:
    //---------------------------------------------------------------------
    typedef BaseRenderer base_ren_type;
    typedef renderer_outline_gradient<BaseRenderer, ImagePattern> self_type;
    typedef typename base_ren_type::color_type color_type;
    typedef ImagePattern pattern_type;

    //---------------------------------------------------------------------
    renderer_outline_gradient(base_ren_type& ren, pattern_type& patt, unsigned max_half_width)
        : m_max_half_width(max_half_width), m_ren(&ren), m_pattern(&patt), m_start(0),
          m_scale_x(1.0), m_clip_box(0, 0, 0, 0), m_clipping(false) {}
    void attach(base_ren_type& ren) { m_ren = &ren; }

    //---------------------------------------------------------------------
    void pattern(pattern_type& p) { m_pattern = &p; }
    pattern_type& pattern() const { return *m_pattern; }

    //---------------------------------------------------------------------
    void reset_clipping() { m_clipping = false; }
    void clip_box(double x1, double y1, double x2, double y2) {
        // Pixels become 1/256 pixel units, limited to AGG's line coordinate range: 10.5 is stored
        // as 2688.
        m_clip_box.x1 = line_coord_sat::conv(x1);
        m_clip_box.y1 = line_coord_sat::conv(y1);
        m_clip_box.x2 = line_coord_sat::conv(x2);
        m_clip_box.y2 = line_coord_sat::conv(y2);
        m_clipping = true;
    }

    //---------------------------------------------------------------------
    void scale_x(double s) { m_scale_x = s; }
    double scale_x() const { return m_scale_x; }

    //---------------------------------------------------------------------
    void start_x(double s) { m_start = iround(s * double(line_subpixel_scale)); }
    double start_x() const { return double(m_start) / double(line_subpixel_scale); }

    //---------------------------------------------------------------------
    int subpixel_width() const { return m_pattern->line_width(); }
    int pattern_width() const { return m_pattern->pattern_width(); }
    double width() const { return double(subpixel_width()) / double(line_subpixel_scale); }

    //-------------------------------------------------------------------------
    void pixel(color_type* p, int x, int y) const { m_pattern->pixel(p, x, y); }

    //-------------------------------------------------------------------------
    void blend_color_hspan(int x, int y, unsigned len, const color_type* colors) {
        // There is no cover array and the cover is full, so soft edges have to come from the alpha
        // of the pattern's colours.
        m_ren->blend_color_hspan(x, y, len, colors, 0, cover_full);
    }

    //-------------------------------------------------------------------------
    void blend_color_vspan(int x, int y, unsigned len, const color_type* colors) {
        m_ren->blend_color_vspan(x, y, len, colors, 0, cover_full);
    }

    //-------------------------------------------------------------------------
    static bool accurate_join_only() { return true; }

    //-------------------------------------------------------------------------
    template <class Cmp> void semidot(Cmp, int, int, int, int) {}

    //-------------------------------------------------------------------------
    void pie(int, int, int, int, int, int) {}

    //-------------------------------------------------------------------------
    void line0(const line_parameters&) {}

    //-------------------------------------------------------------------------
    void line1(const line_parameters&, int, int) {}

    //-------------------------------------------------------------------------
    void line2(const line_parameters&, int, int) {}

    //-------------------------------------------------------------------------
    void line3_no_clip(const line_parameters& lp, int sx, int sy, int ex, int ey) {
        // Segments above the limit are halved until they fit. The halves run in order, so the
        // second picks up m_start where the first left it, and the return avoids advancing it
        // twice.
        if (lp.len > line_max_length) {
            line_parameters lp1, lp2;
            lp.divide(lp1, lp2);
            // The midpoint moved at right angles to the line; both halves take it, so they share
            // one edge. For a line from (0, 0) to (400000, 0) it is (200000, -200000), which gives
            // the edge x = 200000.
            int mx = lp1.x2 + (lp1.y2 - lp1.y1);
            int my = lp1.y2 - (lp1.x2 - lp1.x1);
            line3_no_clip(lp1, (lp.x1 + sx) >> 1, (lp.y1 + sy) >> 1, mx, my);
            line3_no_clip(lp2, mx, my, (lp.x2 + ex) >> 1, (lp.y2 + ey) >> 1);
            return;
        }

        // A join point lying almost on the line itself would define no usable edge, so it is
        // replaced by one at right angles to the segment.
        fix_degenerate_bisectrix_start(lp, &sx, &sy);
        fix_degenerate_bisectrix_end(lp, &ex, &ey);
        line_interpolator_gradient<self_type> li(*this, lp, sx, sy, ex, ey, m_start, m_scale_x,
                                                 m_max_half_width);
        if (li.vertical()) {
            while (li.step_ver())
                ;
        } else {
            while (li.step_hor())
                ;
        }
        // Carries the pattern on into the next segment: a length of 1000 at scale 2 advances it by
        // 500.
        m_start += uround(lp.len / m_scale_x);
    }

    //-------------------------------------------------------------------------
    void line3(const line_parameters& lp, int sx, int sy, int ex, int ey) {
        if (m_clipping) {
            int x1 = lp.x1;
            int y1 = lp.y1;
            int x2 = lp.x2;
            int y2 = lp.y2;
            unsigned flags = clip_line_segment(&x1, &y1, &x2, &y2, m_clip_box);
            // Kept because the drawing below changes m_start. The full unclipped length is counted
            // from this value at the end, so the pattern continues as if the hidden parts had been
            // drawn.
            int start = m_start;
            // Flag 4 means that nothing is visible, 1 that the start point was moved and 2 that
            // the end point was moved.
            if ((flags & 4) == 0) {
                if (flags) {
                    line_parameters lp2(x1, y1, x2, y2, uround(calc_distance(x1, y1, x2, y2)));
                    if (flags & 1) {
                        // Skips the pattern over the part cut off. The new start then gets a
                        // square edge, since the join edge belonged to the old point.
                        m_start += uround(calc_distance(lp.x1, lp.y1, x1, y1) / m_scale_x);
                        sx = x1 + (y2 - y1);
                        sy = y1 - (x2 - x1);
                    } else {
                        // An unmoved start keeps its join edge, but the join point is halved
                        // towards it until the offset fits the shorter length: with length 300, an
                        // offset of 1000 becomes 500, then 250.
                        while (std::abs(sx - lp.x1) + std::abs(sy - lp.y1) > lp2.len) {
                            sx = (lp.x1 + sx) >> 1;
                            sy = (lp.y1 + sy) >> 1;
                        }
                    }
                    if (flags & 2) {
                        ex = x2 + (y2 - y1);
                        ey = y2 - (x2 - x1);
                    } else {
                        while (std::abs(ex - lp.x2) + std::abs(ey - lp.y2) > lp2.len) {
                            ex = (lp.x2 + ex) >> 1;
                            ey = (lp.y2 + ey) >> 1;
                        }
                    }
                    line3_no_clip(lp2, sx, sy, ex, ey);
                } else {
                    line3_no_clip(lp, sx, sy, ex, ey);
                }
            }
            m_start = start + uround(lp.len / m_scale_x);
        } else {
            line3_no_clip(lp, sx, sy, ex, ey);
        }
    }

private:
    unsigned m_max_half_width;
    base_ren_type* m_ren;
    pattern_type* m_pattern;
    // In 1/256 pattern units. It persists from line to line, so a new polyline continues the
    // pattern unless start_x is set first.
    int m_start;
    double m_scale_x;
    rect_i m_clip_box;
    bool m_clipping;
};

} // namespace qc::pixel::agg_ext
