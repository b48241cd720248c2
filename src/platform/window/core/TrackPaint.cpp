/*
 * Paints the track column of a list control: row backgrounds, blocks and keys, and a header with
 * work-area band, ruler and marker line. RefreshMetrics caches theme colours and DPI-scaled band
 * heights, and the drawing methods read them from the members. The control's TrackModel turns
 * frame positions into x coordinates. DrawBlock and DrawTimeHeader also write rectangles back into
 * the blocks and markers they handle, so those rectangles are only as recent as the last paint.
 * The ruler has to be painted before the time header, because its fill runs down to the header's
 * bottom.
 */
#include "platform/window/core/TrackPaint.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/ColorHLS.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/TrackControl.h"

namespace wk {
namespace {

// The colour with its lightness moved on the 0..240 scale.
COLORREF Lighter(COLORREF c) {
    WORD h = 0, l = 0, s = 0;
    gfx::ColorRGBToHLS(c, &h, &l, &s);
    // Halfway from the present lightness to the maximum: 100 becomes (100 + 240) / 2 = 170. Hue
    // and saturation stay as they are.
    return gfx::HLSToRGB(h, WORD((l + gfx::kHLSMax) / 2), s);
}

// Keeps two thirds of the lightness, so 120 becomes 80; black stays black.
COLORREF Darker(COLORREF c) {
    WORD h = 0, l = 0, s = 0;
    gfx::ColorRGBToHLS(c, &h, &l, &s);
    return gfx::HLSToRGB(h, WORD(l * 2 / 3), s);
}

// Weighted average per channel, percentA being the share of a in 0..100. With 12 percent, a
// channel of 0 in a and 255 in b gives 255 * 88 / 100 = 224, the fraction dropped.
COLORREF Mix(COLORREF a, COLORREF b, int percentA) {
    auto ch = [&](BYTE x, BYTE y) { return BYTE((x * percentA + y * (100 - percentA)) / 100); };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
               ch(GetBValue(a), GetBValue(b)));
}

// A one-pixel-wide filled rectangle; bottom is exclusive, and an empty or inverted span draws
// nothing.
void VLine(gfx::Canvas& dc, int x, int top, int bottom, COLORREF c) {
    if (bottom > top)
        dc.FillSolidRect(RECT{x, top, x + 1, bottom}, c);
}

} // namespace

// A virtual call made in a constructor runs this class's own version, so a derived painter that
// overrides RefreshMetrics has to call it from its own constructor.
TrackPaint::TrackPaint() {
    RefreshMetrics();
}

TrackPaint::~TrackPaint() = default;

// Resets the colours and band heights from the theme and the current scale, so values adjusted
// through the public members are lost and must be set again after each call.
void TrackPaint::RefreshMetrics() {
    ReportPaint::RefreshMetrics();
    const Theme& theme = Theme::Get();
    m_clrTrackBack = theme.GetColor(ThemeColor::Window);
    m_clrRulerBack = theme.GetColor(ThemeColor::HeaderFace);
    m_clrRulerText = theme.GetColor(ThemeColor::HeaderText);
    m_clrTick = theme.GetColor(ThemeColor::HeaderText);
    m_clrCursorHeadPen = RGB(160, 0, 0);
    m_clrCursorHeadFill = RGB(255, 64, 64);
    m_clrCursorLine = RGB(255, 0, 0);
    m_clrMarkerPen = theme.GetColor(ThemeColor::HeaderBorder);
    m_clrMarkerFill = RGB(255, 196, 0);
    m_clrMarkerCaptionFill = theme.GetColor(ThemeColor::ToolTipBack);
    m_clrMarkerCaptionFrame = theme.GetColor(ThemeColor::ToolTipBorder);
    m_clrMarkerLine = theme.GetColor(ThemeColor::GridLine);
    m_clrWorkArea = theme.GetColor(ThemeColor::Highlight);
    // Needs m_clrTrackBack, so it has to come after that colour is set above.
    m_clrWorkAreaTrack = Mix(theme.GetColor(ThemeColor::Highlight), m_clrTrackBack, 12);
    m_clrBlockFrame = theme.GetColor(ThemeColor::HeaderBorder);
    m_clrSelectedFrame = theme.GetColor(ThemeColor::Highlight);
    m_nWorkAreaBand = ScaleY(10);
    m_nRulerHeight = ScaleY(22);
    m_nMarkerLine = ScaleY(24);
}

// The three bands need 56 pixels at 96 DPI (10 + 22 + 24); the list's own header height wins when
// it is larger.
int TrackPaint::GetHeaderHeight(ReportControl* control) {
    return std::max(ReportPaint::GetHeaderHeight(control),
                    m_nWorkAreaBand + m_nRulerHeight + m_nMarkerLine);
}

// GetTickStep measures this text and DrawTimeRuler draws it, so an override with longer labels
// widens the tick step without further changes.
std::string TrackPaint::FormatTime(int time) {
    return std::to_string(time);
}

// ---- blocks ---------------------------------------------------------------------------------

RECT TrackPaint::GetBlockRect(TrackControl* control, const RECT& lane, TrackBlock* block) {
    if (!control || !block)
        return RECT{};
    const TrackModel& model = control->GetTrackModel();
    const int x1 = model.PositionToTrack(block->GetDrawnPosition());
    if (block->IsKeyBlock()) {
        // The box is 2 * w + 1 wide, an odd number, so that it has a true centre pixel. With w = 5
        // and a lane from 0 to 20, mid is 10 and the box runs from 5 to 16, bottom exclusive. Top
        // and bottom alignment keep that height unless the lane is lower, when the box is cut to
        // the lane.
        const int w = ScaleX(5);
        const int mid = (lane.top + lane.bottom) / 2;
        int top = mid - w, bottom = mid + w + 1;
        if (block->GetVerticalAlignment() == 0)
            top = lane.top, bottom = std::min<int>(lane.bottom, lane.top + 2 * w + 1);
        else if (block->GetVerticalAlignment() == 8)
            top = std::max<int>(lane.top, lane.bottom - 2 * w - 1), bottom = lane.bottom;
        return RECT{x1 - w, top, x1 + w + 1, bottom};
    }
    // The end is added up in double, so a large position plus length cannot wrap as an int sum
    // could.
    const int x2 = model.PositionToTrack(double(block->GetDrawnPosition()) + block->GetLength());
    const int laneHeight = std::max(0, int(lane.Height()));
    // A fixed height above 0 takes precedence over the fraction. The result is capped at the lane
    // height, so a block never sticks out of its lane vertically.
    int height =
        block->GetHeightFixed() > 0
            ? block->GetHeightFixed()
            : int(std::lround(laneHeight * std::clamp(block->GetHeightPercent(), 0.0, 1.0)));
    height = std::min(height, laneHeight);
    int top = lane.top;
    // Alignment matters only when there is room to spare. A block of half height in a lane of 20
    // is 10 high and, when centred, starts 5 below the lane's top.
    if (height != laneHeight) {
        if (block->GetVerticalAlignment() == 8)
            top = lane.bottom - height;
        else if (block->GetVerticalAlignment() != 0)
            top = lane.top + (laneHeight - height) / 2;
    }
    // A length that would end before the start gives a rectangle of zero width rather than an
    // inverted one.
    return RECT{x1, top, std::max(x1, x2), top + height};
}

// Keys go to DrawKey; other blocks are filled, framed and captioned here. The return value tells
// whether there was a block to handle, not whether anything was painted: a block scrolled out of
// view still returns 1.
int TrackPaint::DrawBlock(gfx::Canvas& dc, TrackControl* control, const RECT& lane, BOOL selected,
                          TrackBlock* block) {
    if (!block || !control)
        return 0;
    if (block->IsKeyBlock()) {
        DrawKey(dc, control, lane, selected, block);
        return 1;
    }
    RECT r = GetBlockRect(control, lane, block);
    // Stored before the visibility test and the cut below, so the block keeps its full rectangle
    // even when it is partly or wholly outside the lane.
    block->SetRect(r);
    if (r.right < lane.left || r.left > lane.right)
        return 1;
    // A long block is cut to slightly more than the lane. The margin puts the frame edges of the
    // cut ends outside the lane, so they don't look like real block ends.
    const int grow = ScaleX(6);
    r.left = std::max<LONG>(r.left, lane.left - grow);
    r.right = std::min<LONG>(r.right, lane.right + grow);
    if (r.Width() <= 0 || r.Height() <= 0)
        return 1;
    const bool locked = block->IsLockedOrItemLocked() != FALSE;
    const COLORREF color = block->GetColor();
    dc.FillSolidRect(r, locked ? Darker(color) : color);
    // Selection is a frame two pixels thick, made of two nested one-pixel frames; the inner one
    // needs more than 2 pixels each way. A locked block keeps the plain frame colour even when
    // selected, and only unlocked, unselected blocks get the raised edge.
    if (selected) {
        const COLORREF frame = locked ? m_clrBlockFrame : m_clrSelectedFrame;
        dc.FrameRect(r, gfx::Brush::Solid(frame));
        if (r.Width() > 2 && r.Height() > 2)
            dc.FrameRect(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1},
                         gfx::Brush::Solid(frame));
    } else if (locked) {
        dc.FrameRect(r, gfx::Brush::Solid(m_clrBlockFrame));
    } else {
        dc.Draw3dRect(r, Lighter(color), Darker(color));
    }
    // The text is inset by 4 scaled pixels on each side, so a block no wider than 8 has no room
    // for it. Since r is already cut to the lane, the caption of a block that starts far to the
    // left begins near the lane's left edge and stays readable.
    if (!block->GetCaption().empty() && r.Width() > ScaleX(8)) {
        RECT text{r.left + ScaleX(4), r.top, r.right - ScaleX(4), r.bottom};
        const gfx::Font old = dc.SelectFont(m_fontText);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkMode(gfx::TRANSPARENT);
        dc.DrawText(block->GetCaption(), text,
                    gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX | gfx::DT_END_ELLIPSIS);
        dc.SelectFont(old);
    }
    return 1;
}

// Draws the key as a diamond inside the box from GetBlockRect, storing the box first as DrawBlock
// does. It doesn't check for null; DrawBlock has done so before calling it.
void TrackPaint::DrawKey(gfx::Canvas& dc, TrackControl* control, const RECT& lane, BOOL selected,
                         TrackBlock* block) {
    const RECT r = GetBlockRect(control, lane, block);
    block->SetRect(r);
    if (r.right < lane.left || r.left > lane.right)
        return;
    // Recovers the centre and half width from the odd-sized box: 95 to 106 gives a centre of 100
    // and a half width of 5.
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int w = (r.right - r.left) / 2;
    const POINT diamond[4] = {{cx, cy - w}, {cx + w, cy}, {cx, cy + w}, {cx - w, cy}};
    const gfx::Pen oldPen =
        dc.SelectPen(gfx::Pen::Solid(selected ? m_clrSelectedFrame : Darker(block->GetColor())));
    const gfx::Brush oldBrush = dc.SelectBrush(gfx::Brush::Solid(block->GetColor()));
    dc.Polygon(diamond, 4);
    // The canvas is shared with other drawing code, so the previous pen and brush are put back.
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

// The default look is the same for all markers. DrawTimeHeader asks once per marker, so an
// override can hide, resize or recolour single ones.
TrackPaint::MarkerLook TrackPaint::GetMarkerLook(TrackControl* /*control*/,
                                                 TrackMarker* /*marker*/) {
    MarkerLook look;
    look.pen = m_clrMarkerPen;
    look.fill = m_clrMarkerFill;
    return look;
}

RECT TrackPaint::GetMarkerRect(TrackControl* control, TrackMarker* marker) {
    if (!control || !marker)
        return RECT{-1, -1, -1, -1};
    const RECT h = control->GetTimeHeaderRect();
    const RECT a = control->GetTrackArea();
    const int x = control->GetTrackModel().PositionToTrack(marker->GetPosition());
    const int w = ScaleX(5);
    // The test is widened by the half width w, so a marker just past the edge whose symbol still
    // reaches into the track keeps its rectangle. DrawTimeHeader recognises the rectangle of -1s
    // by its negative left and skips the marker.
    if (h.Height() <= 0 || x < a.left - w || x >= a.right + w)
        return RECT{-1, -1, -1, -1};
    return RECT{x - w, int(h.bottom) - ScaleY(20), x + w + 1, int(h.bottom) - ScaleY(5)};
}

// ---- rows -----------------------------------------------------------------------------------

void TrackPaint::DrawTrackBackground(gfx::Canvas& dc, TrackControl* control, const RECT& cell) {
    // The layers go from back to front: plain background, work-area shade, marker lines. Each fill
    // is opaque as drawn here, so another order would hide the lines or the shade.
    dc.FillSolidRect(cell, m_clrTrackBack);
    TrackModel& model = control->GetTrackModel();
    if (model.IsWorkAreaEnabled() && model.GetWorkAreaMax() > model.GetWorkAreaMin()) {
        // Cut to the cell: a work area from x 50 to 300 in a cell from 100 to 500 shades 100 to
        // 300. When it lies wholly outside, x1 is not greater than x0 and nothing is filled.
        const int x0 = std::max<int>(cell.left, model.PositionToTrack(model.GetWorkAreaMin()));
        const int x1 = std::min<int>(cell.right, model.PositionToTrack(model.GetWorkAreaMax()));
        if (x1 > x0)
            dc.FillSolidRect(RECT{x0, cell.top, x1, cell.bottom}, m_clrWorkAreaTrack);
    }
    TrackMarkers* markers = model.GetMarkers();
    for (int i = 0; i < markers->GetCount(); ++i) {
        const int x = model.PositionToTrack(markers->GetAt(i)->GetPosition());
        if (x >= cell.left && x < cell.right)
            VLine(dc, x, cell.top, cell.bottom, m_clrMarkerLine);
    }
}

void TrackPaint::DrawTimeCursorLine(gfx::Canvas& dc, TrackControl* control, const RECT& rows) {
    const TrackModel& model = control->GetTrackModel();
    const RECT a = control->GetTrackArea();
    const int x = model.PositionToTrack(model.GetTimeLinePosition());
    // The right edge is exclusive, so the line never lands in the column after the track area.
    if (x >= a.left && x < a.right)
        VLine(dc, x, rows.top, rows.bottom, m_clrCursorLine);
}

void TrackPaint::DrawRubberBand(gfx::Canvas& dc, const RECT& band) {
    if (band.Width() > 0 && band.Height() > 0)
        dc.FrameRect(band, gfx::Brush::Solid(m_clrSelectedFrame));
}

// ---- header ---------------------------------------------------------------------------------

void TrackPaint::DrawWorkArea(gfx::Canvas& dc, TrackControl* control) {
    TrackModel& model = control->GetTrackModel();
    const RECT strip = control->GetWorkAreaStripRect();
    // Nothing is drawn for a disabled work area or when the strip has no height.
    if (!model.IsWorkAreaEnabled() || strip.Height() <= 0)
        return;
    const int x0 = std::max<int>(strip.left, model.PositionToTrack(model.GetWorkAreaMin()));
    const int x1 = std::min<int>(strip.right, model.PositionToTrack(model.GetWorkAreaMax()));
    if (x1 <= x0)
        return;
    // A locked work area takes the neutral frame colour. The bar is inset by 2 scaled pixels above
    // and below, which leaves 6 of a 10-pixel band.
    const COLORREF c = model.IsWorkAreaLocked() ? m_clrBlockFrame : m_clrWorkArea;
    dc.FillSolidRect(RECT{x0, strip.top + ScaleY(2), x1, strip.bottom - ScaleY(2)}, c);
}

// Picks the smallest step whose labels do not crowd each other at the current zoom. A fixed step
// is used as it is, but at least 1, because DrawTimeRuler divides by the step and advances by it.
int TrackPaint::GetTickStep(TrackControl* control) {
    if (!m_bAutoTickStep)
        return std::max(1, m_nFixedTickStep);
    const TrackModel& model = control->GetTrackModel();
    const double fpp = model.FramesPerPixel();
    if (fpp <= 0)
        return 1;
    // A label's width plus room, in frames, rounded up to a "nice" step.
    const int label =
        gfx::MeasureText(m_fontText, FormatTime(model.GetTimeLineMax())).cx + ScaleX(16);
    // A label of 40 pixels with its room, at 0.5 frames per pixel, needs 20 frames, so the step
    // becomes 25. The label measured is the one for the timeline's maximum, taken as the widest.
    const double wanted = label * fpp;
    static const int steps[] = {1, 2, 5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000, 10000};
    for (int s : steps)
        if (s >= wanted)
            return s;
    // Beyond the table the next power of ten is used: 30000 wanted gives 100000. The cap keeps the
    // result within the largest track position before it is converted to int.
    const double power = std::pow(10.0, std::ceil(std::log10(wanted)));
    return int(std::min(power, double(kTrackMaxPosition)));
}

void TrackPaint::DrawTimeRuler(gfx::Canvas& dc, TrackControl* control) {
    TrackModel& model = control->GetTrackModel();
    const RECT ruler = control->GetRulerRect();
    if (ruler.Width() <= 0 || ruler.Height() <= 0)
        return;
    // The fill starts at the ruler's top and goes down to the header's bottom, beyond the ruler
    // itself, so whatever belongs on those areas has to be drawn after this.
    dc.FillSolidRect(RECT{ruler.left, ruler.top, ruler.right, control->GetHeaderRect().bottom},
                     m_clrRulerBack);
    const RECT band{ruler.left, ruler.top + m_nWorkAreaBand, ruler.right, ruler.bottom};
    // A label near either end is cut at the ruler's edge, not drawn over the list's header.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(ruler);
    const int step = GetTickStep(control);
    // The first multiple of the step at or after the view's start: with a step of 25, a quotient
    // of 1.2 rounds up to 2 and gives 50. Ticks therefore stay on the same frames while the view
    // scrolls.
    const std::int64_t first = std::int64_t(std::ceil(model.GetViewPortMin() / step)) * step;
    const gfx::Font old = dc.SelectFont(m_fontText);
    dc.SetTextColor(m_clrRulerText);
    dc.SetBkMode(gfx::TRANSPARENT);
    m_RulerLabels.clear();
    int count = 0;
    bool anyLabel = false;
    LONG lastRight = 0;
    const LONG gap = ScaleX(6);
    // A 64-bit t cannot overflow when the step is added near the largest position. The count
    // limits the work when a small fixed step meets a very wide view.
    for (std::int64_t t = first; t <= std::int64_t(model.GetViewPortMax()) && count < 10000;
         t += step, ++count) {
        const int x = model.PositionToTrack(double(t));
        if (x < ruler.left || x >= ruler.right)
            continue;
        VLine(dc, x, band.bottom - ScaleY(6), band.bottom, m_clrTick);
        // The label centred on its tick, moved inside the ruler at either end; left out where it
        // would run into the one before.
        const std::string label = FormatTime(int(t));
        const LONG width = dc.GetTextExtent(label).cx;
        LONG left = x - width / 2;
        // In a ruler from 100 to 500, a 30-pixel label on a tick at 495 moves from 480 to 470, and
        // one at 105 moves from 90 to 100. The left limit comes last, so a label wider than the
        // ruler starts at its left edge.
        left = std::min<LONG>(left, ruler.right - width);
        left = std::max<LONG>(left, ruler.left);
        // The tick itself is already drawn at this point. Without anyLabel, the initial lastRight
        // of 0 would suppress a first label lying close to x = 0.
        if (anyLabel && left < lastRight + gap)
            continue;
        RECT text{left, band.top, left + width, band.bottom - ScaleY(6)};
        dc.DrawText(label, text,
                    gfx::DT_LEFT | gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX);
        lastRight = text.right;
        anyLabel = true;
        m_RulerLabels.push_back({text, label});
        if (step >= 2) {
            // The short tick stands half a step later, at 12.5 frames for a step of 25. A step of
            // 1 gets none, as there is no whole frame in between.
            const int half = model.PositionToTrack(double(t) + step / 2.0);
            if (half > ruler.left && half < ruler.right)
                VLine(dc, half, band.bottom - ScaleY(3), band.bottom, m_clrTick);
        }
    }
    dc.SelectFont(old);
    // Lifts the clip to the ruler, which would otherwise cut off later drawing on this canvas.
    dc.RestoreDC(saved);
}

// Paints the bottom border, the cursor's head, the markers in list order and finally the cursor's
// line, so the line lies over the markers. The head is drawn above this strip, on the lower part
// of the ruler.
void TrackPaint::DrawTimeHeader(gfx::Canvas& dc, TrackControl* control) {
    TrackModel& model = control->GetTrackModel();
    const RECT h = control->GetTimeHeaderRect();
    const RECT a = control->GetTrackArea();
    dc.FillSolidRect(RECT{h.left, h.bottom - 1, h.right, h.bottom}, m_clrHeaderBorder);
    const int cursorX = model.PositionToTrack(model.GetTimeLinePosition());
    const bool cursor = model.IsTimeCursorShown() && cursorX >= a.left && cursorX < a.right;
    if (cursor) {
        const int w = ScaleX(5);
        const POINT head[5] = {{cursorX - w, int(h.top) - ScaleY(16)},
                               {cursorX + w, int(h.top) - ScaleY(16)},
                               {cursorX + w, int(h.top) - ScaleY(6)},
                               {cursorX, int(h.top) - ScaleY(1)},
                               {cursorX - w, int(h.top) - ScaleY(6)}};
        const gfx::Pen oldPen = dc.SelectPen(gfx::Pen::Solid(m_clrCursorHeadPen));
        const gfx::Brush oldBrush = dc.SelectBrush(gfx::Brush::Solid(m_clrCursorHeadFill));
        dc.Polygon(head, 5);
        dc.SelectPen(oldPen);
        dc.SelectBrush(oldBrush);
    }
    TrackMarkers* markers = model.GetMarkers();
    const gfx::Font oldFont = dc.SelectFont(m_fontText);
    for (int i = 0; i < markers->GetCount(); ++i) {
        TrackMarker* m = markers->GetAt(i);
        const int x = model.PositionToTrack(m->GetPosition());
        const MarkerLook look = GetMarkerLook(control, m);
        // Updated on each paint, also for hidden markers, whose rectangle of -1s replaces the one
        // from an earlier paint.
        m->SetRect(look.shown ? GetMarkerRect(control, m) : RECT{-1, -1, -1, -1});
        if (m->GetRect().left < 0)
            continue;
        if (look.caption && !m->GetCaption().empty()) {
            // Long captions are limited to 100 scaled pixels and end in an ellipsis. The box adds
            // 12 to the text width: 8 to the left of the text, where the house covers its start,
            // and 4 to the right.
            const int textWidth =
                std::min<int>(gfx::MeasureText(m_fontText, m->GetCaption()).cx, ScaleX(100));
            const RECT box{x, h.top + ScaleY(2), x + textWidth + ScaleX(12), h.bottom - ScaleY(5)};
            dc.FillSolidRect(box, m_clrMarkerCaptionFill);
            dc.FrameRect(box, gfx::Brush::Solid(m_clrMarkerCaptionFrame));
            RECT text{x + ScaleX(8), h.top, box.right, h.bottom - ScaleY(3)};
            dc.SetTextColor(m_clrRulerText);
            dc.SetBkMode(gfx::TRANSPARENT);
            dc.DrawText(m->GetCaption(), text,
                        gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS |
                            gfx::DT_NOPREFIX);
        }
        const int w = ScaleX(look.halfWidth);
        const int body = int(h.bottom) - ScaleY(look.bodyBottom);
        // The house points upwards. At 96 DPI with the default look and a bottom of 56, the tip is
        // at 41, the shoulders at 46 and the base at 51. It is drawn after the caption box so that
        // it lies on top.
        const POINT house[5] = {{x, int(h.bottom) - ScaleY(15)},
                                {x + w, int(h.bottom) - ScaleY(10)},
                                {x + w, body},
                                {x - w, body},
                                {x - w, int(h.bottom) - ScaleY(10)}};
        const gfx::Pen oldPen = dc.SelectPen(gfx::Pen::Solid(look.pen));
        const gfx::Brush oldBrush = dc.SelectBrush(gfx::Brush::Solid(look.fill));
        dc.Polygon(house, 5);
        dc.SelectPen(oldPen);
        dc.SelectBrush(oldBrush);
    }
    dc.SelectFont(oldFont);
    if (cursor)
        VLine(dc, cursorX, h.top, h.bottom, m_clrCursorLine);
}

} // namespace wk
