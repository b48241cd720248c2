// The overflow bars of a text edited in place: thumb geometry, dragging a thumb, clicking a bar
// to jump, and drawing them over the canvas; and the faint straight copy of a path-bound text.

#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/appparams/AppParameters.h"
#include "model/entities/EntityServices.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/AdvTextRows.h"
#include "platform/win/Log.h"

namespace rows = qc::advtext::rows;

namespace {

// Converts a 96 dpi pixel count to screen pixels; the flag picks the axis whose scale applies, not
// a bar.
double Scaled(int pixels96, bool horizontal) {
    return horizontal ? ScaleToScreenX(pixels96) : ScaleToScreenY(pixels96);
}

// The vertical bar stops one bar size above the bottom edge, so the corner belongs to the
// horizontal bar alone and the two never overlap.
RECT BarRect(const RECT& box, bool horizontal) {
    const int bar = richtext::kOverflowBarSize;
    return horizontal ? RECT{box.left, box.bottom - bar, box.right, box.bottom}
                      : RECT{box.right - bar, box.top, box.right, box.bottom - bar};
}

// All four edges count as inside, unlike PtInRect, which leaves out the right and bottom edges.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Rounds each edge on its own, halves away from zero: at zoom 1.5 an edge at 3 becomes 4.5 and
// then 5. Rectangles sharing an edge still share it afterwards.
RECT Zoomed(const RECT& r, double z) {
    auto s = [z](LONG v) { return LONG(std::lround(double(v) * z)); };
    return RECT{s(r.left), s(r.top), s(r.right), s(r.bottom)};
}

// Blends a solid grey rectangle into the image; a missing pixel buffer or an empty rectangle draws
// nothing. The renderer clips to the image, so the rectangle may reach past its borders.
void FillRect(CBufferedImage& target, const RECT& r, std::uint8_t grey, std::uint8_t alpha) {
    if (!target.Pixels() || r.right <= r.left || r.bottom <= r.top)
        return;
    agg::rendering_buffer buffer(target.Pixels(), unsigned(target.Width()),
                                 unsigned(target.Height()), target.Stride());
    agg::pixfmt_bgra32 pixels(buffer);
    agg::renderer_base<agg::pixfmt_bgra32> base(pixels);
    agg::rasterizer_scanline_aa<> rasterizer;
    rasterizer.gamma(agg::gamma_none());
    // Three sides are enough, as the rasterizer closes the polygon itself. Whole-number corners
    // keep the edges sharp.
    rasterizer.move_to_d(r.left, r.top);
    rasterizer.line_to_d(r.right, r.top);
    rasterizer.line_to_d(r.right, r.bottom);
    rasterizer.line_to_d(r.left, r.bottom);
    agg::scanline_u8 scanline;
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::rgba8(grey, grey, grey, alpha));
}

} // namespace

bool CAdvTextObject::OverflowBarsActive() const {
    return m_editing && m_scrollBehindCursor != 0 && qc::model::GetScrollDragHost() != nullptr;
}

// How far the text extends past the edit box on one axis; text that fits gives 0, never a negative
// range.
double CAdvTextObject::ScrollRange(bool horizontal) const {
    const double range = horizontal ? double(m_textExtent.right - m_textExtent.left) -
                                          double(m_rcEdit.right - m_rcEdit.left)
                                    : double(m_textExtent.bottom - m_textExtent.top) -
                                          double(m_rcEdit.bottom - m_rcEdit.top);
    return std::max(0.0, range);
}

// Splits the bar length into thumb, margins and travel, where ratio is thumb pixels per unit of
// scroll. The ratio is 0 when there is nothing to scroll or no room to travel, so a caller must
// test it before dividing by it.
ScrollBarMetrics CAdvTextObject::GetScrollBarMetrics(const RECT& bar, double range,
                                                     bool horizontal) const {
    const double length = horizontal ? bar.right - bar.left : bar.bottom - bar.top;
    ScrollBarMetrics m;
    m.thumb = std::min(length * 0.25, Scaled(14, horizontal));
    m.margin = 2 * Scaled(2, horizontal);
    m.travel = std::max(0.0, length - m.thumb - m.margin);
    // A short range lengthens the thumb so that one pixel of drag scrolls one unit. With length
    // 200, thumb 14 and margin 4 the travel is 182: a range of 100 gives thumb 96, travel 100 and
    // ratio 1, while a range of 364 keeps thumb 14 and gives ratio 0.5.
    if (range < m.travel) {
        m.thumb += m.travel - range;
        m.travel = range;
        m.ratio = range > 0 ? 1 : 0;
    } else if (range != 0) {
        m.ratio = m.travel / range;
    } else {
        m.travel = 0;
        m.ratio = 0;
    }
    return m;
}

RECT CAdvTextObject::GetScrollThumbRect(const RECT& bar, bool horizontal) const {
    const ScrollBarMetrics m = GetScrollBarMetrics(bar, ScrollRange(horizontal), horizontal);
    const int half = int(m.margin / 2);
    if (horizontal) {
        int pos = int(std::trunc(m_scrollX * m.ratio + 0.5));
        pos = std::clamp(pos, 0, int(std::trunc(m.travel)));
        const int start = bar.left + pos + half;
        return RECT{start, bar.top, start + int(m.thumb), bar.bottom};
    }
    // Vertical scroll falls as the text moves up, and the first character's cell may start away
    // from 0 depending on alignment. Adding that top and negating gives the distance from the
    // start of the text: scroll -70 with top -30 is 100.
    const int top = GetLength() > 0 ? GetCharCellRect(0).top : 0;
    const int pos = int(std::trunc(-(m_scrollY + top) * m.ratio + 0.5));
    const int start = bar.top + pos + half;
    return RECT{bar.left, start, bar.right, start + int(m.thumb)};
}

bool CAdvTextObject::OnLButtonDown(unsigned flags, POINT point) {
    std::lock_guard lock(GetObjectLock());
    if (OverflowBarsActive()) {
        // The code is used in bands: below 2 is no bar, 2 and 3 are the horizontal bar, 4 and up
        // the vertical one.
        const int code = HitTestOverflowBars(point, true);
        const double z = GetZoom();
        const RECT box = Zoomed(GetRect(), z);
        const bool horizontal = code < 4;
        const RECT bar = BarRect(box, horizontal);
        const RECT thumb = GetScrollThumbRect(bar, horizontal);
        // The point is brought to the same zoomed pixels as the box, bar and thumb before any
        // comparison.
        const POINT p{LONG(std::lround(point.x * z)), LONG(std::lround(point.y * z))};
        if (code > 1 && Inside(thumb, p)) {
            // Keeps the scroll value at the press, because ScrollDragTo works from this origin
            // plus the whole movement, not from step to step.
            m_scrollDragOrigin = horizontal ? m_scrollX : m_scrollY;
            m_scrollDrag = horizontal ? 1 : 2;
            if (GetLength() > 0)
                if (auto* host = qc::model::GetScrollDragHost())
                    host->BeginDrag(this, horizontal);
            return true;
        }
        if (code > 1 && Inside(bar, p)) {
            const double range = ScrollRange(horizontal);
            const ScrollBarMetrics m = GetScrollBarMetrics(bar, range, horizontal);
            if (horizontal) {
                double x = p.x;
                x += x < (bar.right - bar.left) / 2.0 ? -m.margin : m.margin;
                // Maps the place along the bar to the same share of the range: x at 150 on a bar
                // from 0 to 200 with range 100 gives 75. The clamp keeps clicks at the ends within
                // the range.
                const double a =
                    std::trunc((x - bar.left) / double(bar.right - bar.left) * range + 0.5);
                m_scrollX = std::int32_t(std::clamp(a, 0.0, range));
            } else {
                double y = p.y;
                y += y < (bar.bottom - bar.top) / 2.0 ? -m.margin : m.margin;
                const double b = std::clamp(
                    std::trunc((y - bar.top) / double(bar.bottom - bar.top) * range + 0.5), 0.0,
                    range);
                const int top = GetLength() > 0 ? GetCharCellRect(0).top : 0;
                // The inverse of the sum in GetScrollThumbRect, so the thumb lands where b says: b
                // 100 with top -30 stores -70.
                m_scrollY = std::int32_t(-b) - top;
            }
            m_scrollPending = 0;
            InvalidateFromHere();
            if (GetTextObjectServices().RedrawCanvas)
                GetTextObjectServices().RedrawCanvas();
            return true;
        }
    }
    // Presses that no bar consumed go to the text editing; the observer hears of them only when
    // the base class reports true.
    const bool changed = CEditContainer::OnLButtonDown(flags, point);
    if (changed)
        NotifyObserver();
    return changed;
}

// Ends either a text selection (no thumb held, returns true) or a thumb drag (returns false). The
// scroll position reached by the drag stays.
bool CAdvTextObject::OnLButtonUp() {
    if (m_scrollDrag == -1) {
        m_selAnchor = -1;
        return true;
    }
    m_scrollDrag = -1;
    m_scrollDragOrigin = 0;
    return false;
}

// Takes the total thumb movement in pixels since the press and turns it into a scroll position,
// limited to the range.
void CAdvTextObject::ScrollDragTo(int delta) {
    std::lock_guard lock(GetObjectLock());
    if (!OverflowBarsActive() || m_scrollDrag == -1)
        return;
    const bool horizontal = m_scrollDrag == 1;
    const ImageRect origin = GetImageRect(false);
    RECT box = m_rcEdit;
    // The image origin is fixed point with 12 fraction bits, so 409600 means 100 pixels; the shift
    // drops the fraction.
    OffsetRect(&box, origin.x >> 12, origin.y >> 12);
    box = Zoomed(box, GetZoom());
    const RECT bar = BarRect(box, horizontal);
    const double range = ScrollRange(horizontal);
    const ScrollBarMetrics metrics = GetScrollBarMetrics(bar, range, horizontal);
    // Dividing by the ratio turns thumb pixels into scroll units: 10 pixels at ratio 0.5 scroll by
    // 20. A ratio of 0 leaves the origin unchanged.
    const int m = metrics.ratio != 0 ? int(std::nearbyint(delta / metrics.ratio)) : 0;
    const int h = int(range);
    if (horizontal) {
        m_scrollX = std::min(std::max(m_scrollDragOrigin + m, 0), h);
    } else if (m_verticalAlign == richtext::kVAlignCenter) {
        const int r = GetLength() > 0 ? GetCharCellRect(0).top : 0;
        m_scrollY = r + std::min(std::max(m_scrollDragOrigin - m - r, 0), h);
    } else if (m_verticalAlign == richtext::kVAlignTop) {
        m_scrollY = std::min(std::max(m_scrollDragOrigin - m, -h), 0);
    } else {
        m_scrollY = std::min(std::max(m_scrollDragOrigin - m, 0), h);
    }
    m_scrollPending = 0;
    // The layout has to take up the new scroll before the canvas is redrawn.
    RecalcLayout(richtext::LayoutRequest{1, 2, 0, 0, 0, 0, nullptr, nullptr});
    if (GetTextObjectServices().RedrawCanvas)
        GetTextObjectServices().RedrawCanvas();
}

void CAdvTextObject::DrawServiceOverlay(CBufferedImage& target, const CRectD& drawRect) {
    std::lock_guard lock(GetObjectLock());
    const TextObjectServices& services = GetTextObjectServices();
    if (!services.HasCanvas || !services.HasCanvas() || !qc::model::GetScrollDragHost() ||
        IsClassId(kClassTelemetryText))
        return;
    const RECT rect{LONG(drawRect.left), LONG(drawRect.top), LONG(drawRect.right),
                    LONG(drawRect.bottom)};
    if (m_editing) {
        if (!m_scrollBehindCursor)
            return;
        const POINT cursor = services.CursorInCanvas ? services.CursorInCanvas() : POINT{-1, -1};
        // Without a cursor service the point is (-1, -1). With no bar under the cursor, the bars
        // stay hidden unless a thumb is being dragged.
        const int h = HitTestOverflowBarsInRect(rect, cursor);
        if (h < 2 && m_scrollDrag == -1)
            return;
        // A drag fixes which bar is shown, even when the cursor wanders off it or over the other
        // one; the hit code decides only when no drag is running.
        const bool horizontal = m_scrollDrag == 1 || (h < 4 && m_scrollDrag != 2);
        const RECT bar = BarRect(rect, horizontal);
        FillRect(target, bar, 0xA0, 0xCC);
        RECT thumb = GetScrollThumbRect(bar, horizontal);
        // The thumb's thickness runs across the bar, so it scales with the other axis. The strip
        // is then centred in the bar.
        const int f = int(Scaled(2, !horizontal));
        if (horizontal) {
            const int inset = (richtext::kOverflowBarSize - f) / 2;
            thumb.top = bar.top + inset;
            thumb.bottom = thumb.top + f;
        } else {
            const int inset = (richtext::kOverflowBarSize - f) / 2;
            thumb.left = bar.left + inset;
            thumb.right = thumb.left + f;
        }
        // Tests the full-thickness thumb, not the thin strip drawn, to match the area that
        // OnLButtonDown accepts for a drag.
        const bool hot = Inside(GetScrollThumbRect(bar, horizontal), cursor) || m_scrollDrag != -1;
        FillRect(target, thumb, hot ? 0x50 : 0x14, 0xFF);
        return;
    }
    if (EvaluateLong(rows::kBindTo) == -1 || !m_pathBound)
        return;
    const FixedRect own = GetScaledRectFixed(1.0);
    const int aw = (own.right - own.left) >> 12, ah = (own.bottom - own.top) >> 12;
    const int bw = int(drawRect.right - drawRect.left), bh = int(drawRect.bottom - drawRect.top);
    // The first image holds the text at scale 1, the second at its drawn size. Both are made
    // before the object's rectangles change, so a size below 1 or a failed allocation returns with
    // those untouched.
    CBufferedImage a, b;
    if (aw < 1 || ah < 1 || !a.Create(aw, ah, 32, true)) {
        QC_LOG_ERROR("CAdvTextObject::PostDrawServiceInRect temp buffer for text allocation fail");
        return;
    }
    if (bw < 1 || bh < 1 || !b.Create(bw, bh, 32, true)) {
        QC_LOG_ERROR(
            "CAdvTextObject::PostDrawServiceInRect temp buffer for stretch allocation fail");
        return;
    }
    const RECT savedEdit = m_rcEdit, savedText = m_textRect;
    // The layout draws into the temporary image, so the text box must start at its origin. The
    // real rectangles are put back straight after the layout.
    m_rcEdit = m_textRect = RECT{0, 0, aw, ah};
    AttachRenderBuffer(a);
    m_pathMode = -1;
    if (m_pathTransformer.IsBound())
        m_pathTransformer.Reset();
    // The qualified call skips this class's own RecalcLayout; with the path transformer reset
    // beforehand, the text comes out straight.
    CEditContainer::RecalcLayout(richtext::LayoutRequest{});
    m_rcEdit = savedEdit;
    m_textRect = savedText;
    a.StretchTo(b, m_stretchQuality);
    b.FastBlendWithOpacityCPU(target, double(int(drawRect.left)), double(int(drawRect.top)), 64);
}
