/*
 * Draws a movement as a straight vector on the canvas and tells which part of it lies under the
 * mouse. The effect's own rectangle is the vector: left, top is the start and right, bottom the
 * end, so its sides may be in reverse order. Hit tests in canvas and in screen coordinates both
 * end in HitCodeOnLine, whose codes GetCursor then reduces to one cursor. DrawObjectInRect takes
 * its line and arrowhead from the static VectorFigure, which keeps the geometry apart from the
 * drawing state.
 */
#include "effects/movement/MoveEffect.h"

#include <cmath>

#include "effects/movement/MovePointEffect.h"
#include "model/objectbase/ModelInterfaces.h"
#include "pixel/image/BufferedImage.h"
#include "platform/gfx/Canvas.h"

namespace qc::effects {

namespace {

POINT Rounded(double x, double y) {
    return POINT{LONG(std::lround(x)), LONG(std::lround(y))};
}

bool InSquare(POINT p, POINT centre, SIZE size) {
    // Integer halves and inclusive bounds make the square odd-sized: a marker of 7 reaches 3
    // pixels to each side, and one of 8 reaches 4, so it covers 9 pixels.
    const LONG hx = size.cx / 2, hy = size.cy / 2;
    return p.x >= centre.x - hx && p.x <= centre.x + hx && p.y >= centre.y - hy &&
           p.y <= centre.y + hy;
}

} // namespace

const ObjectClass CMoveEffect::kClass{.id = kMoveEffectClass,
                                      .setFlags = 0x4001,
                                      .clearFlags = 0x20,
                                      .name = "CMoveEffect",
                                      .kind = {.flags = 0x80000006,
                                               .nameString = 26929,
                                               .name = "Movement",
                                               .icon = 26,
                                               .color1 = 0x5F5F9F,
                                               .order = 30}};

CMoveEffect::CMoveEffect() {
    InitClass(kClass);
    SetMinimumSize({-1, -1});
}

bool CMoveEffect::BodyInRect(RECT rect) const {
    bool hit = false;
    gfx::LineDDA(int(std::lround(GetLeft())), int(std::lround(GetTop())),
                 int(std::lround(GetRight())), int(std::lround(GetBottom())), [&](int x, int y) {
                     // The line is walked pixel by pixel and a hit is kept once found. Right and
                     // bottom are exclusive, as usual for a RECT.
                     hit = hit ||
                           (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom);
                 });
    return hit;
}

int CMoveEffect::HitCodeOnLine(POINT point, POINT start, POINT end) const {
    const SIZE marker = GetSelectionMarkerSize();
    // The end is tested before the start, so on a very short vector whose handles overlap the end
    // is the one grabbed. The line comes last because it runs beneath both handles.
    if (InSquare(point, end, marker))
        return kHitVectorEnd;
    if (InSquare(point, start, marker))
        return kHitVectorStart;
    bool hit = false;
    gfx::LineDDA(start.x, start.y, end.x, end.y, [&](int a, int b) {
        hit = hit || (point.x >= a - 4 && point.x <= a + 4 && point.y >= b - 4 && point.y <= b + 4);
    });
    return hit ? kHitVector : 0;
}

int CMoveEffect::GetHitCode(POINT point, const IDiagramEditor*) const {
    return HitCodeOnLine(point, Rounded(GetLeft(), GetTop()), Rounded(GetRight(), GetBottom()));
}

int CMoveEffect::GetHitCodeInRect(POINT point, const RECT& rect, const IDiagramEditor*) const {
    // The screen rectangle comes normalised: its ends are swapped back to the vector's direction.
    LONG x0 = rect.left, x1 = rect.right, y0 = rect.top, y1 = rect.bottom;
    // For a vector from x 100 to x 20 the rectangle arrives as 20..100; the two comparisons
    // differ, so the swap gives x0 = 100 and x1 = 20. Without it the start and end handles would
    // trade places.
    if ((GetLeft() > GetRight()) != (x0 > x1))
        std::swap(x0, x1);
    if ((GetTop() > GetBottom()) != (y0 > y1))
        std::swap(y0, y1);
    return HitCodeOnLine(point, POINT{x0, y0}, POINT{x1, y1});
}

EntityCursor CMoveEffect::GetCursor(int hitCode, int subIndex, const IDiagramEditor* editor) const {
    if (hitCode == kHitVector || hitCode == kHitVectorStart || hitCode == kHitVectorEnd)
        return CBaseEffect::GetCursor(kHitVector, subIndex, editor);
    return CBaseEffect::GetCursor(0, subIndex, editor);
}

CMoveEffect::Figure CMoveEffect::VectorFigure(POINT s, POINT e, double sx, double sy) {
    Figure f;
    f.line.push_back(s);
    const double dx = e.x - s.x, dy = e.y - s.y;
    // At scale 1 the squared length must exceed 4900, since the tip lies 70 pixels from the start
    // and would otherwise pass the end.
    if (dx * dx + dy * dy > (70 * sx) * (70 * sy)) {
        double a = 0;
        if (dx == 0)
            a = dy > 0 ? -M_PI / 2 : M_PI / 2;
        else {
            // The angle is counterclockwise with y pointing up, hence the minus on dy here and on
            // the sine below. atan covers just the right half plane, so a leftward vector gets
            // half a turn added.
            a = std::atan(-dy / dx);
            if (dx < 0)
                a += M_PI;
        }
        const double cx = std::cos(a), cy = -std::sin(a);
        const double bx = s.x + 45 * sx * cx, by = s.y + 45 * sy * cy;
        const double tx = s.x + 70 * sx * cx, ty = s.y + 70 * sy * cy;
        const double nx = 5 * sx * std::sin(a), ny = 5 * sy * std::cos(a);
        f.line.push_back(Rounded(bx, by));
        // From (0,0) to (100,0) the base is (45,0) and the tip (70,0), giving the triangle (70,0),
        // (45,-5), (45,5) closed by its first point.
        f.arrow = {Rounded(tx, ty), Rounded(bx - nx, by - ny), Rounded(bx + nx, by + ny),
                   Rounded(tx, ty)};
        f.line.push_back(Rounded(tx, ty));
    }
    f.line.push_back(e);
    return f;
}

void CMoveEffect::DrawObjectInRect(CBufferedImage* frame, const FixedRect& rect, CBufferedImage*,
                                   POINT) {
    IObjectsContainer* container = GetContainer();
    if (!container || !frame)
        return;
    if (GetDisplayOption() != 0 && !(GetParentObject() && GetParentObject()->IsSelected()))
        return;
    gfx::Canvas* dc = frame->GetDC();
    if (!dc)
        return;
    const COLORREF background = CanvasBackgroundOf(*this);
    // XOR with a fixed mask keeps the colours different from the background: white gives 0x6060A0
    // for the vector.
    const COLORREF vector = background ^ 0x9F9F5F, bounds = background ^ 0x5F5F9F;
    const int savedDc = dc->SaveDC();
    dc->SetBkMode(gfx::TRANSPARENT);
    dc->SelectBrush(gfx::Brush::Solid(background));
    const double zoom = GetZoom() > 0 ? GetZoom() : 1.0;
    if (const CBaseObject* parent = GetParentObject()) {
        dc->SelectPen(gfx::Pen{gfx::PS_DOT, 1.0, gfx::Color::FromCOLORREF(bounds)});
        // The bounds are outlines, so the fill is switched off and later put back for the
        // arrowhead and dots.
        const gfx::Brush keep = dc->SelectBrush(gfx::Brush::Null());
        for (const std::int64_t t :
             {GetAbsoluteStartTime(), GetAbsoluteStartTime() + std::int64_t(GetDuration())}) {
            CRectD r;
            if (parent->GetBoundsWithMotion(t, &r))
                dc->Rectangle(
                    RECT{LONG(std::lround(r.left * zoom)), LONG(std::lround(r.top * zoom)),
                         LONG(std::lround(r.right * zoom)), LONG(std::lround(r.bottom * zoom))});
        }
        dc->SelectBrush(keep);
    }
    // The rectangle is in 1/4096 pixel, so the shift by 12 yields whole pixels.
    const POINT s{rect.left >> 12, rect.top >> 12}, e{rect.right >> 12, rect.bottom >> 12};
    dc->SelectPen(gfx::Pen::Solid(vector, 2));
    const Figure f = VectorFigure(s, e);
    dc->Polyline(f.line.data(), int(f.line.size()));
    if (!f.arrow.empty())
        dc->Polygon(f.arrow.data(), 3);
    const auto dot = [&](POINT c, int r) { dc->Ellipse(RECT{c.x - r, c.y - r, c.x + r, c.y + r}); };
    dot(s, 5);
    if (const CBaseObject* parent = GetParentObject()) {
        CRectD r;
        if (parent->GetBoundsWithMotion(container->GetCurrentTime(), &r))
            dot(Rounded((r.left + r.right) / 2 * zoom, (r.top + r.bottom) / 2 * zoom), 3);
    }
    dot(e, 3);
    dc->RestoreDC(savedDc);
}

} // namespace qc::effects
