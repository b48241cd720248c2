/*
 * Draws lines, shapes, images and text into an Image in the manner of GDI, with a selected pen,
 * brush and font, a clip, an origin and optional mirroring. Callers give logical coordinates,
 * which State turns into device pixels. Shapes then go through CanvasRaster, which takes AGG
 * coverage or LineDDA steps, finds a colour for each pixel and writes it in Put. PatInvert,
 * GradientFill and opaque DrawImage write to the rows directly, so they depend on the clip lying
 * inside the image. Paths are gathered point by point and later filled or stroked with the brush
 * and pen selected at that time.
 */
#include "platform/gfx/Canvas.h"

// AGG's rasterizer trips GCC's flow analysis once inlined here; its headers are otherwise kept as
// -isystem.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gfx/TextRender.h"
#include "platform/win/Log.h"

namespace gfx {

// Everything that SaveDC copies and RestoreDC brings back. The path being built is kept apart in
// PathData, so saving and restoring leave it alone.
struct Canvas::State {
    Pen pen;
    Brush brush = Brush::Solid(RGB(255, 255, 255));
    Font font;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop = R2_COPYPEN;
    bool antiAlias = false;
    POINT org{0, 0};
    bool rtl = false; // mirrored layout: logical x runs from the right edge
    int width = 0;
    // Mirrored pixels and mirrored edges differ by one. With width 100 and origin 0, X(10) is
    // pixel 89, while the edge at 10 goes to 90. R also swaps left and right to keep them in
    // order: 10..30 becomes 70..90, whose last pixel is that same 89.
    int X(int x) const { return rtl ? width - 1 - (org.x + x) : org.x + x; }
    double Xf(double x) const {
        return rtl ? width - (org.x + x + 0.5) : org.x + x + 0.5;
    }                                                                           // pixel centres
    double Xe(double x) const { return rtl ? width - (org.x + x) : org.x + x; } // pixel edges
    RECT R(const RECT& r) const {
        return rtl ? RECT{width - (org.x + r.right), org.y + r.top, width - (org.x + r.left),
                          org.y + r.bottom}
                   : RECT{org.x + r.left, org.y + r.top, org.x + r.right, org.y + r.bottom};
    }
    // Held in device pixels, so a later change of origin or mirroring does not move it. It starts
    // as the whole image and is then only narrowed, reset to the whole image or restored, which
    // keeps row writes within bounds while the image keeps its size.
    RECT clip{0, 0, 0, 0}; // device pixels
    POINT current{0, 0};   // logical
};

struct Canvas::PathData {
    agg::path_storage path;
    bool open = false;
};

namespace {

// Source-over blending on straight (not premultiplied) BGRA bytes. Coverage scales the source
// alpha first; the colours are then weighted by alpha and divided by the resulting alpha. White at
// cover 128 over opaque black: sa is 128, outA255 is 128 * 255 + 255 * 127 = 65025, each colour
// byte becomes 128 and alpha stays 255.
inline void BlendStraight(std::uint8_t* p, Color c, unsigned cover) {
    const unsigned sa = (c.A() * cover + 127) / 255;
    if (sa == 0)
        return;
    if (sa == 255) {
        p[0] = c.B();
        p[1] = c.G();
        p[2] = c.R();
        p[3] = 255;
        return;
    }
    const unsigned da = p[3];
    const unsigned outA255 = sa * 255 + da * (255 - sa); // scaled by 255
    if (outA255 == 0)
        return;
    auto mix = [&](unsigned s, unsigned d) {
        return std::uint8_t((s * sa * 255 + d * da * (255 - sa) + outA255 / 2) / outA255);
    };
    p[0] = mix(c.B(), p[0]);
    p[1] = mix(c.G(), p[1]);
    p[2] = mix(c.R(), p[2]);
    p[3] = std::uint8_t((outA255 + 127) / 255);
}

bool HatchBit(int style, int x, int y) {
    // The pattern repeats every 8 pixels. Masking with 7 also works left of and above the origin:
    // -1 gives 7, so the hatch runs on without a seam.
    const int px = x & 7, py = y & 7;
    switch (style) {
    case HS_HORIZONTAL:
        return py == 4;
    case HS_VERTICAL:
        return px == 4;
    case HS_FDIAGONAL:
        return px == py;
    case HS_BDIAGONAL:
        return px == 7 - py;
    case HS_CROSS:
        return px == 4 || py == 4;
    case HS_DIAGCROSS:
        return px == py || px == 7 - py;
    default:
        return false;
    }
}

} // namespace

// Rasterising helpers with access to the canvas state.
struct CanvasRaster {
    Canvas& c;
    Canvas::State& s;

    // Writes one pixel (device coordinates) with the mix mode, clip checked.
    void Put(int x, int y, Color col, unsigned cover, bool usePenRop) {
        const RECT& cl = s.clip;
        if (x < cl.left || x >= cl.right || y < cl.top || y >= cl.bottom)
            return;
        std::uint8_t* p = c.m_Image.Row(y) + size_t(x) * 4u;
        // The two inverting modes cannot be applied in part, so a pixel counts as covered from 128
        // up and is then flipped fully. Alpha is left alone, and drawing the same pixel twice
        // restores it. Any other mode falls through to normal blending.
        if (usePenRop && s.rop == R2_NOT) {
            if (cover < 128)
                return;
            p[0] ^= 0xFF, p[1] ^= 0xFF, p[2] ^= 0xFF;
            return;
        }
        if (usePenRop && s.rop == R2_XORPEN) {
            if (cover < 128)
                return;
            p[0] ^= col.B(), p[1] ^= col.G(), p[2] ^= col.R();
            return;
        }
        BlendStraight(p, col, cover);
    }

    // The brush colour at a device pixel; false where the brush leaves the pixel alone.
    bool BrushAt(const Brush& b, int x, int y, Color& out) const {
        switch (b.kind) {
        case Brush::Kind::Null:
            return false;
        case Brush::Kind::Solid:
            out = b.color;
            return true;
        case Brush::Kind::Hatch:
            // Hatch and pattern are anchored at the viewport origin, so they move with the origin
            // and not with the shape being filled.
            if (HatchBit(b.hatch, x - s.org.x, y - s.org.y)) {
                out = b.color;
                return true;
            }
            // Between the hatch lines, the opaque background mode paints the background colour and
            // any other mode leaves the pixel as it is.
            if (s.bkMode != OPAQUE)
                return false;
            out = Color::FromCOLORREF(s.bkColor);
            return true;
        case Brush::Kind::Pattern: {
            if (!b.pattern || b.pattern->IsNull())
                return false;
            const int w = b.pattern->Width(), h = b.pattern->Height();
            // The remainder of a negative number is negative in C++, so w is added and the
            // remainder taken again: -3 with a width of 8 gives -3, then 5, a valid column.
            const int px = ((x - s.org.x) % w + w) % w, py = ((y - s.org.y) % h + h) % h;
            out = Color(b.pattern->GetPixel(px, py));
            return true;
        }
        }
        return false;
    }

    // Must run before add_path, because AGG clips the outline as it is added. Without smoothing,
    // the threshold gamma turns coverage into all or nothing at one half, which gives hard
    // GDI-like edges from the same rasterizer.
    void Prepare(agg::rasterizer_scanline_aa<>& ras) {
        ras.clip_box(s.clip.left, s.clip.top, s.clip.right, s.clip.bottom);
        if (s.antiAlias)
            ras.gamma(agg::gamma_none());
        else
            ras.gamma(agg::gamma_threshold(0.5));
    }

    template <class Fn>
    void Render(agg::rasterizer_scanline_aa<>& ras, Fn colorAt, bool usePenRop) {
        // The unpacked scanline holds one cover value per pixel, so covers[i] belongs to the pixel
        // at x. colorAt may return false to leave a pixel untouched, as a transparent hatch does.
        agg::scanline_u8 sl;
        if (!ras.rewind_scanlines())
            return;
        sl.reset(ras.min_x(), ras.max_x());
        while (ras.sweep_scanline(sl)) {
            const int y = sl.y();
            unsigned n = sl.num_spans();
            for (auto span = sl.begin(); n; --n, ++span) {
                int x = span->x;
                for (int i = 0; i < span->len; ++i, ++x) {
                    Color col;
                    if (colorAt(x, y, col))
                        Put(x, y, col, span->covers[i], usePenRop);
                }
            }
        }
    }

    // Fills pass false for usePenRop, so the mode set by SetROP2 affects pen drawing but not brush
    // fills.
    template <class VS> void FillWithBrush(VS& vs, const Brush& b, bool evenOdd) {
        if (b.kind == Brush::Kind::Null)
            return;
        agg::rasterizer_scanline_aa<> ras;
        Prepare(ras);
        ras.filling_rule(evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
        ras.add_path(vs);
        Render(
            ras, [&](int x, int y, Color& col) { return BrushAt(b, x, y, col); }, false);
    }

    template <class VS> void StrokeWithPen(VS& vs, const Pen& pen) {
        if (pen.style == PS_NULL)
            return;
        agg::rasterizer_scanline_aa<> ras;
        Prepare(ras);
        // Pens thinner than one pixel are stroked at one pixel, and the dash lengths below scale
        // with this width. At width 2, PS_DASH draws 12 pixels and skips 4.
        const double w = std::max(1.0, pen.width);
        if (pen.style == PS_SOLID) {
            agg::conv_stroke<VS> stroke(vs);
            stroke.width(w);
            ras.add_path(stroke);
        } else {
            agg::conv_dash<VS> dash(vs);
            switch (pen.style) {
            case PS_DASH:
                dash.add_dash(6 * w, 2 * w);
                break;
            case PS_DOT:
                dash.add_dash(1 * w, 1 * w);
                break;
            default:
                // One long dash and one short one, each followed by a gap of two widths. Every
                // style not handled above is drawn this way.
                dash.add_dash(3 * w, 2 * w), dash.add_dash(1 * w, 2 * w);
                break;
            }
            agg::conv_stroke<agg::conv_dash<VS>> stroke(dash);
            stroke.width(w);
            ras.add_path(stroke);
        }
        const Color col = pen.color;
        Render(
            ras, [&](int, int, Color& out) { return out = col, true; }, true);
    }

    // A cosmetic line, start pixel included and end pixel excluded, as GDI draws 1-pixel pens.
    void ThinLine(int x1, int y1, int x2, int y2) {
        const Pen& pen = s.pen;
        // Counts pixels from the start of this line, including those the clip rejects, so the dash
        // pattern does not shift with the clip. It starts again at zero for each segment of a
        // polyline.
        int step = 0;
        LineDDA(x1, y1, x2, y2, [&](int x, int y) {
            bool on = true;
            switch (pen.style) {
            case PS_DOT:
                on = (step % 2) == 0;
                break;
            case PS_DASH:
                on = (step % 24) < 18;
                break;
            case PS_DASHDOT:
                // A cycle of 24 pixels: 9 on, 6 off, 3 on, 6 off.
                on = (step % 24) < 9 || ((step % 24) >= 15 && (step % 24) < 18);
                break;
            default:
                break;
            }
            ++step;
            if (on)
                Put(s.X(x), y + s.org.y, pen.color, 255, true);
        });
    }
};

Canvas::Canvas(Image& target)
    : m_Image(target), m_State(std::make_unique<State>()), m_Path(std::make_unique<PathData>()) {
    m_State->clip = RECT{0, 0, target.Width(), target.Height()};
}

Canvas::~Canvas() = default;

// Returns the number of states now saved, which serves as a level counted from 1 for RestoreDC.
int Canvas::SaveDC() {
    m_Saved.push_back(*m_State);
    return int(m_Saved.size());
}

bool Canvas::RestoreDC(int saved) {
    if (m_Saved.empty())
        return false;
    // A negative value takes the latest saved state, a positive one the state with that level. The
    // restored state and all later ones are dropped: with three saved, RestoreDC(2) brings back
    // the second and leaves one. Zero and unknown levels change nothing.
    size_t index = saved < 0 ? m_Saved.size() - 1 : size_t(saved - 1);
    if (saved == 0 || index >= m_Saved.size())
        return false;
    *m_State = m_Saved[index];
    m_Saved.resize(index);
    return true;
}

// The select and set methods here put in the new value and hand back the old one, so that a caller
// can restore it afterwards.
Pen Canvas::SelectPen(const Pen& pen) {
    return std::exchange(m_State->pen, pen);
}
Brush Canvas::SelectBrush(const Brush& brush) {
    return std::exchange(m_State->brush, brush);
}
Font Canvas::SelectFont(const Font& font) {
    return std::exchange(m_State->font, font);
}
const Pen& Canvas::GetPen() const {
    return m_State->pen;
}
const Brush& Canvas::GetBrush() const {
    return m_State->brush;
}
const Font& Canvas::GetFont() const {
    return m_State->font;
}
COLORREF Canvas::SetTextColor(COLORREF c) {
    return std::exchange(m_State->textColor, c);
}
COLORREF Canvas::SetBkColor(COLORREF c) {
    return std::exchange(m_State->bkColor, c);
}
int Canvas::SetBkMode(int mode) {
    return std::exchange(m_State->bkMode, mode);
}
int Canvas::SetROP2(int mode) {
    return std::exchange(m_State->rop, mode);
}
bool Canvas::SetLayoutRTL(bool rtl) {
    // Mirroring measures from the right edge, so the image width is noted at this moment. If the
    // image changes its width later, this must be called again.
    m_State->width = m_Image.Width();
    return std::exchange(m_State->rtl, rtl);
}

bool Canvas::SetSmoothing(bool antiAlias) {
    return std::exchange(m_State->antiAlias, antiAlias);
}
// Affects what is drawn from now on. Path points already added have been converted with the
// earlier origin and stay where they are.
POINT Canvas::SetViewportOrg(int x, int y) {
    return std::exchange(m_State->org, POINT{x, y});
}
POINT Canvas::GetViewportOrg() const {
    return m_State->org;
}

int Canvas::IntersectClipRect(const RECT& r) {
    RECT dev = m_State->R(r);
    RECT out;
    if (!::IntersectRect(&out, &m_State->clip, &dev))
        out = RECT{0, 0, 0, 0};
    m_State->clip = out;
    // The GDI region codes: 1 is NULLREGION, an empty clip, and 2 is SIMPLEREGION, a single
    // rectangle.
    return out.IsEmpty() ? 1 : 2;
}

int Canvas::SelectClipRect(const RECT* r) {
    // Goes back to the whole image before intersecting, so unlike IntersectClipRect this can widen
    // the clip, though never beyond the image.
    m_State->clip = RECT{0, 0, Width(), Height()};
    return r ? IntersectClipRect(*r) : 2;
}

RECT Canvas::GetClipBox() const {
    RECT c = m_State->clip;
    // Undoes State::R, swapping the edges back. With width 100 and origin 0, a device clip of
    // 70..90 is reported as 10..30.
    if (m_State->rtl)
        return RECT{m_State->width - c.right - m_State->org.x, c.top - m_State->org.y,
                    m_State->width - c.left - m_State->org.x, c.bottom - m_State->org.y};
    OffsetRect(&c, -m_State->org.x, -m_State->org.y);
    return c;
}

COLORREF Canvas::SetPixel(int x, int y, COLORREF c) {
    CanvasRaster{*this, *m_State}.Put(m_State->X(x), y + m_State->org.y, Color::FromCOLORREF(c),
                                      255, false);
    return c;
}

COLORREF Canvas::GetPixel(int x, int y) const {
    x = m_State->X(x), y += m_State->org.y;
    // Reading is bounded by the image and not by the clip, so pixels outside the clip can still be
    // read.
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return CLR_INVALID;
    const Color c(m_Image.GetPixel(x, y));
    return RGB(c.R(), c.G(), c.B());
}

void Canvas::FillRect(const RECT& r, const Brush& brush) {
    RECT dev = m_State->R(r);
    RECT area;
    // Cutting to the clip first keeps the loops short for large rectangles. Right and bottom are
    // exclusive, and an empty intersection draws nothing.
    if (!::IntersectRect(&area, &dev, &m_State->clip))
        return;
    CanvasRaster raster{*this, *m_State};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            Color col;
            if (raster.BrushAt(brush, x, y, col))
                raster.Put(x, y, col, 255, false);
        }
}

void Canvas::FillSolidRect(const RECT& r, COLORREF c) {
    FillRect(r, Brush::Solid(c));
}
void Canvas::FillRectArgb(const RECT& r, Color c) {
    FillRect(r, Brush::SolidArgb(c));
}

void Canvas::FrameRect(const RECT& r, const Brush& brush) {
    if (r.IsEmpty())
        return;
    FillRect(RECT{r.left, r.top, r.right, r.top + 1}, brush);
    FillRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, brush);
    // The two side bands leave out the top and bottom rows, so that a translucent brush is not
    // blended twice in the corners.
    FillRect(RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush);
    FillRect(RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush);
}

void Canvas::Draw3dRect(const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
    // The top and left bands stop one pixel short, so the top right and bottom left corner pixels
    // belong to the bottomRight colour.
    FillSolidRect(RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    FillSolidRect(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    FillSolidRect(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    FillSolidRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

void Canvas::PatInvert(const RECT& r) {
    PatInvert(r, RGB(0xFF, 0xFF, 0xFF));
}

void Canvas::PatInvert(const RECT& r, COLORREF pattern) {
    RECT dev = m_State->R(r);
    RECT area;
    if (!::IntersectRect(&area, &dev, &m_State->clip))
        return;
    // The pattern is XORed into the colour bytes while alpha stays as it is, so a second call with
    // the same arguments restores the image. White, used by the shorter overload, inverts every
    // colour bit.
    const std::uint8_t b = GetBValue(pattern), g = GetGValue(pattern), red = GetRValue(pattern);
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* p = m_Image.Row(y) + size_t(area.left) * 4u;
        for (int x = area.left; x < area.right; ++x, p += 4)
            p[0] ^= b, p[1] ^= g, p[2] ^= red;
    }
}

bool Canvas::GradientFill(const TRIVERTEX* v, ULONG count, const RECT* rects, ULONG rectCount,
                          ULONG mode) {
    if (!v || !rects || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return false;
    for (ULONG i = 0; i < rectCount; ++i) {
        // The rectangles arrive as RECT but are read as GRADIENT_RECT: the first two fields are
        // indices into v, not coordinates.
        const ULONG a = ULONG(rects[i].left),
                    b = ULONG(rects[i].top); // GRADIENT_RECT: UpperLeft, LowerRight
        // The indices are checked as each rectangle is reached, so rectangles before a bad one
        // have already been drawn when this returns false.
        if (a >= count || b >= count)
            return false;
        const TRIVERTEX& p0 = v[a];
        const TRIVERTEX& p1 = v[b];
        const int left = std::min(p0.x, p1.x), right = std::max(p0.x, p1.x);
        const int top = std::min(p0.y, p1.y), bottom = std::max(p0.y, p1.y);
        const bool horizontal = mode == GRADIENT_FILL_RECT_H;
        // The number of one-pixel bands. With a span of 4, t takes the values 0, 0.25, 0.5 and
        // 0.75. A span of 0 skips the loop, so the division by span is never reached with zero.
        const int span = horizontal ? right - left : bottom - top;
        for (int k = 0; k < span; ++k) {
            // As GDI: the colour steps by 1/span, so the last column stops one step short of the
            // end colour.
            const double t = double(k) / double(span);
            auto ch = [&](WORD c0, WORD c1) {
                return BYTE(std::lround(((1 - t) * c0 + t * c1) / 256.0));
            };
            const Color col(ch(p0.Alpha, p1.Alpha), ch(p0.Red, p1.Red), ch(p0.Green, p1.Green),
                            ch(p0.Blue, p1.Blue));
            // Each band is mapped on its own, so in a mirrored layout the colour run is mirrored
            // along with the rectangle.
            const RECT band = horizontal ? RECT{left + k, top, left + k + 1, bottom}
                                         : RECT{left, top + k, right, top + k + 1};
            RECT dev = band;
            dev = m_State->R(band);
            RECT area;
            if (!::IntersectRect(&area, &dev, &m_State->clip))
                continue;
            // All four bytes are replaced, alpha included; a gradient with alpha is stored in the
            // image and not blended over it.
            for (int y = area.top; y < area.bottom; ++y) {
                std::uint8_t* p = m_Image.Row(y) + size_t(area.left) * 4u;
                for (int x = area.left; x < area.right; ++x, p += 4)
                    p[0] = col.B(), p[1] = col.G(), p[2] = col.R(), p[3] = col.A();
            }
        }
    }
    return true;
}

POINT Canvas::MoveTo(int x, int y) {
    return std::exchange(m_State->current, POINT{x, y});
}

void Canvas::LineTo(int x, int y) {
    const POINT from = m_State->current;
    // Moved before the pen is checked, so a null pen draws nothing but still advances the position
    // for the next LineTo.
    m_State->current = POINT{x, y};
    const Pen& pen = m_State->pen;
    if (pen.style == PS_NULL)
        return;
    CanvasRaster raster{*this, *m_State};
    // Thin unsmoothed lines are stepped pixel by pixel, which leaves out the end pixel. Wider or
    // smoothed ones become an AGG stroke through pixel centres, hence the half pixel added below.
    if (pen.width <= 1.0 && !m_State->antiAlias) {
        raster.ThinLine(from.x, from.y, x, y);
        return;
    }
    agg::path_storage path;
    const double oy = m_State->org.y + 0.5;
    path.move_to(m_State->Xf(from.x), from.y + oy);
    path.line_to(m_State->Xf(x), y + oy);
    raster.StrokeWithPen(path, pen);
}

void Canvas::Polyline(const POINT* pts, int count) {
    if (!pts || count < 2)
        return;
    // Drawing through MoveTo and LineTo changes the current position. Polygon and Rectangle
    // therefore save it first and put it back afterwards.
    MoveTo(pts[0].x, pts[0].y);
    for (int i = 1; i < count; ++i)
        LineTo(pts[i].x, pts[i].y);
}

void Canvas::Polygon(const POINT* pts, int count) {
    if (!pts || count < 2)
        return;
    CanvasRaster raster{*this, *m_State};
    agg::path_storage path;
    const double oy = m_State->org.y + 0.5;
    path.move_to(m_State->Xf(pts[0].x), pts[0].y + oy);
    for (int i = 1; i < count; ++i)
        path.line_to(m_State->Xf(pts[i].x), pts[i].y + oy);
    path.close_polygon();
    // Filled by the even-odd rule, so areas that the outline encloses twice stay empty.
    raster.FillWithBrush(path, m_State->brush, true);
    const POINT saved = m_State->current;
    // The outline closes back to the first point, which GDI includes.
    Polyline(pts, count);
    // Each thin segment draws its start and omits its end, so closing the outline this way draws
    // each corner once. With an inverting pen a corner drawn twice would vanish.
    LineTo(pts[0].x, pts[0].y);
    m_State->current = saved;
}

void Canvas::Rectangle(const RECT& r) {
    if (r.IsEmpty())
        return;
    const Pen& pen = m_State->pen;
    if (pen.style == PS_NULL) {
        // GDI: a null pen leaves the interior one pixel smaller on the right and bottom.
        FillRect(RECT{r.left, r.top, r.right - 1, r.bottom - 1}, m_State->brush);
        return;
    }
    FillRect(r, m_State->brush);
    if (pen.width <= 1.0 && pen.style == PS_SOLID) {
        FrameRect(r, Brush::SolidArgb(pen.color));
        return;
    }
    // Right and bottom are exclusive while a pen runs through pixel centres, so the far corners
    // lie one pixel inside.
    const POINT pts[4] = {
        {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    const POINT saved = m_State->current;
    Polyline(pts, 4);
    LineTo(pts[0].x, pts[0].y);
    m_State->current = saved;
}

void Canvas::Ellipse(const RECT& r) {
    if (r.IsEmpty())
        return;
    CanvasRaster raster{*this, *m_State};
    const RECT dev = m_State->R(r);
    const double cx = (dev.left + dev.right) / 2.0, cy = (dev.top + dev.bottom) / 2.0;
    const double rx = r.Width() / 2.0, ry = r.Height() / 2.0;
    // With 0 steps AGG works out the number of segments from the radii itself.
    agg::ellipse fill(cx, cy, rx, ry, 0, false);
    raster.FillWithBrush(fill, m_State->brush, false);
    const Pen& pen = m_State->pen;
    if (pen.style == PS_NULL)
        return;
    // The outline is drawn in by half the pen width so that its outer side meets the rectangle.
    // For a width of 20 and a pen of 4, rx is 10 and the outline radius 8, so the stroke reaches
    // from 6 to 10. Very small shapes stop at radius 0.
    const double half = std::max(1.0, pen.width) / 2.0;
    agg::ellipse outline(cx, cy, std::max(0.0, rx - half), std::max(0.0, ry - half), 0, false);
    raster.StrokeWithPen(outline, pen);
}

void Canvas::RoundRect(const RECT& r, int ellipseWidth, int ellipseHeight) {
    if (r.IsEmpty())
        return;
    CanvasRaster raster{*this, *m_State};
    const RECT d = m_State->R(r);
    const double ox = 0, oy = 0;
    agg::rounded_rect fill(d.left, d.top, d.right, d.bottom, 0);
    // The arguments are full corner diameters, as in GDI, while AGG wants radii. normalize_radius
    // then shrinks radii too large for the rectangle.
    fill.radius(ellipseWidth / 2.0, ellipseHeight / 2.0);
    fill.normalize_radius();
    raster.FillWithBrush(fill, m_State->brush, false);
    const Pen& pen = m_State->pen;
    if (pen.style == PS_NULL)
        return;
    const double half = std::max(1.0, pen.width) / 2.0;
    agg::rounded_rect outline(d.left + ox + half, d.top + oy + half, d.right + ox - half,
                              d.bottom + oy - half, 0);
    // The corner radius shrinks by the same amount as the rectangle, which keeps the stroke's
    // outer curve on the edge of the fill. Diameter 10 with a pen of 2 gives a fill radius of 5
    // and an outline radius of 4.
    outline.radius(std::max(0.0, ellipseWidth / 2.0 - half),
                   std::max(0.0, ellipseHeight / 2.0 - half));
    outline.normalize_radius();
    raster.StrokeWithPen(outline, pen);
}

// Discards the points of the previous path. Nothing else clears them, so after EndPath a path can
// be filled and stroked as often as needed.
void Canvas::BeginPath() {
    m_Path->path.remove_all();
    m_Path->open = true;
}

// Points are converted to device coordinates as they are added, so the origin and mirroring in
// force at that time count, not those set when the path is drawn.
void Canvas::PathMoveTo(double x, double y) {
    m_Path->path.move_to(m_State->Xf(x), y + m_State->org.y + 0.5);
}
void Canvas::PathLineTo(double x, double y) {
    m_Path->path.line_to(m_State->Xf(x), y + m_State->org.y + 0.5);
}
void Canvas::PathCurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    const State& st = *m_State;
    const double oy = st.org.y + 0.5;
    m_Path->path.curve4(st.Xf(x1), y1 + oy, st.Xf(x2), y2 + oy, st.Xf(x3), y3 + oy);
}
void Canvas::PathClose() {
    m_Path->path.close_polygon();
}
void Canvas::EndPath() {
    m_Path->open = false;
}

void Canvas::FillPath() {
    CanvasRaster raster{*this, *m_State};
    // The path stores curves as control points, and conv_curve turns them into short lines.
    // Without it the rasterizer would join the control points themselves with straight lines.
    agg::conv_curve<agg::path_storage> curve(m_Path->path);
    raster.FillWithBrush(curve, m_State->brush, true);
}

void Canvas::StrokePath() {
    CanvasRaster raster{*this, *m_State};
    agg::conv_curve<agg::path_storage> curve(m_Path->path);
    raster.StrokeWithPen(curve, m_State->pen);
}

void Canvas::StrokeAndFillPath() {
    // The fill comes first so that the inner half of the stroke is not painted over.
    FillPath();
    StrokePath();
}

void Canvas::DrawImage(int x, int y, const Image& src, const RECT* srcRect, bool alpha,
                       BYTE opacity) {
    if (src.IsNull())
        return;
    RECT s = srcRect ? *srcRect : RECT{0, 0, src.Width(), src.Height()};
    RECT bounds{0, 0, src.Width(), src.Height()};
    if (!::IntersectRect(&s, &s, &bounds))
        return;
    CanvasRaster raster{*this, *m_State};
    // Offsets from a source position to its device position, so the pixel at s.left, s.top lands
    // on x, y plus the origin. The mirrored case uses dy but works out its columns through X,
    // running leftwards from there.
    const int dx = x + m_State->org.x - s.left, dy = y + m_State->org.y - s.top;
    for (int sy = s.top; sy < s.bottom; ++sy) {
        const int ty = sy + dy;
        if (ty < m_State->clip.top || ty >= m_State->clip.bottom)
            continue;
        const std::uint8_t* sp = src.Row(sy);
        for (int sx = s.left; sx < s.right; ++sx) {
            // A mirrored layout mirrors images too, as the platform does by default.
            const int tx = m_State->rtl ? m_State->X(x + (sx - s.left)) : sx + dx;
            if (tx < m_State->clip.left || tx >= m_State->clip.right)
                continue;
            const std::uint8_t* p = sp + size_t(sx) * 4u;
            // Without alpha the four bytes are copied as they are, source alpha included, and
            // opacity has no effect.
            if (!alpha) {
                std::memcpy(m_Image.Row(ty) + size_t(tx) * 4u, p, 4);
            } else {
                // Opacity is passed as coverage, so it multiplies the pixel's own alpha: alpha 200
                // at opacity 128 blends as 100. The bytes are stored as B, G, R, A and are handed
                // to Color in reverse.
                raster.Put(tx, ty, Color(p[3], p[2], p[1], p[0]), opacity, false);
            }
        }
    }
}

int Canvas::DrawText(std::string_view text, RECT& rect, UINT format) {
    TextJob job;
    job.font = m_State->font;
    job.color = m_State->textColor;
    job.bkColor = m_State->bkColor;
    job.opaque = m_State->bkMode == OPAQUE;
    job.format = format;
    // A mirrored layout places the box from the right; the text itself stays readable, its
    // alignment flips.
    if (m_State->rtl && !(format & DT_CENTER))
        job.format ^= DT_RIGHT;
    job.rect = m_State->R(rect);
    job.clip = m_State->clip;
    const int height = RenderText(m_Image, text, job);
    // Only the size is taken back from job.rect, since its position is in device pixels and may be
    // mirrored. The caller's left and top stay as they were.
    if (format & DT_CALCRECT) {
        rect.right = rect.left + job.rect.Width();
        rect.bottom = rect.top + job.rect.Height();
    }
    return height;
}

SIZE Canvas::GetTextExtent(std::string_view text) const {
    return MeasureText(m_State->font, text);
}

void Canvas::TextOut(int x, int y, std::string_view text) {
    const SIZE size = GetTextExtent(text);
    // The box is made exactly as large as the measured text, so in a mirrored layout the text
    // takes up the mirrored place of that box. DT_NOPREFIX keeps an ampersand as a plain
    // character.
    RECT r{x, y, x + size.cx, y + size.cy};
    DrawText(text, r, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

// Bresenham's line for all directions, calling fn for the start point but not for the end, so
// equal points give no call at all. dy is kept negative and err says which axis is due to step;
// both may step at once. From 0,0 to 4,2 it visits 0,0 then 1,1 then 2,1 then 3,2.
void LineDDA(int x1, int y1, int x2, int y2, const std::function<void(int, int)>& fn) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    while (x != x2 || y != y2) {
        fn(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy)
            err += dy, x += sx;
        if (e2 <= dx)
            err += dx, y += sy;
    }
}

} // namespace gfx
