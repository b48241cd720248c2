/*
 * Turns mouse and key input into edits of the host's two stop lists and paints the result. HitTest
 * maps a point to a signed stop index, StopOf maps that index back to the list entry, and the
 * handlers share the selected index, the dragged index and the last clicked values. Positions run
 * from 0 to 10000 and become pixels through GetStripRect and XOf, which hit testing, dragging and
 * painting all use, so markers are hit where they are drawn. The lists are never sorted here, and
 * every edit updates the editor's state before it calls the host.
 */
#include "ui/controls/GradientColorsEditor.h"

#include <algorithm>
#include <cmath>

#include "pixel/agg_ext/GradientFunctions.h"
#include "pixel/image/BufferedImage.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/DrawnControl.h"
#include "ui/cursors/CursorSet.h"

namespace qc::ui {

namespace agx = qc::pixel::agg_ext;

namespace {

// Right and bottom edges are outside, so a point on the border between two touching rectangles
// belongs to one of them only.
bool Contains(const RECT& r, POINT pt) {
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

long Round(double v) {
    return std::lround(v);
} // halves away from zero

// A missing colour counts as black and a missing alpha as opaque. The colour's top byte is dropped
// and alpha is clamped, so neither can spill into the other: RGB(10, 20, 30) with alpha 200 gives
// 0xC81E140A.
uint32_t Combine(const int32_t* colour, const int32_t* alpha) {
    const uint32_t c = colour != nullptr ? uint32_t(*colour) & 0xFFFFFFu : 0u;
    const uint32_t a = alpha != nullptr ? uint32_t(std::clamp(*alpha, 0, 255)) : 255u;
    return (a << 24) | c;
}

wk::HCURSOR HandCursor() {
    if (CursorSet* set = GetCursorSet(); set != nullptr && set->m_hHand != 0)
        return set->m_hHand;
    return wk::LoadCursor(wk::IDC_HAND);
}

// Falls back to the hand rather than to a system cursor, so the strip still looks clickable when
// the set has no such cursor.
wk::HCURSOR PipetteCursor() {
    if (CursorSet* set = GetCursorSet(); set != nullptr && set->m_hCursor9111 != 0)
        return set->m_hCursor9111;
    return HandCursor();
}

wk::HCURSOR ArrowCursor() {
    if (CursorSet* set = GetCursorSet(); set != nullptr && set->m_hArrow != 0)
        return set->m_hArrow;
    return wk::LoadCursor(wk::IDC_ARROW);
}

} // namespace

// A null pointer or a Wnd without a window is ignored, so callers need not check first.
void InvalidateClient(wk::Wnd* wnd) {
    if (wnd != nullptr && wnd->m_hWnd)
        wnd->Invalidate(FALSE);
}

WK_BEGIN_MESSAGE_MAP(CGradientColorsEditor, wk::Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_ON_MESSAGE(wk::WM_MOVE, OnMoveMessage)
WK_ON_WM_SIZE()
WK_ON_WM_KEYDOWN()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_SETCURSOR()
WK_END_MESSAGE_MAP()

RECT CGradientColorsEditor::GetStripRect() const {
    RECT c{};
    GetClientRect(&c);
    // q is half a marker's width, 5 pixels at 96 dpi. Insetting the strip by it keeps the markers
    // at both ends inside the client area.
    const int q = wk::ScaleX(20) / 4;
    // The frame drawn in DrawEditor lies just outside the strip. The right edge is the last column
    // painted inside that frame, so position 10000 lands on a visible pixel: for a client 300 wide
    // the strip is 6 to 293 and the picture fills columns 6 to 293 inclusive.
    return RECT{c.left + q + 1, c.top + wk::ScaleY(20), c.right - (q + 2),
                c.bottom - wk::ScaleY(20)};
}

// Scales 0..10000 over the strip's width and rounds to the nearest pixel. With a width of 287,
// position 5000 is 143.5, rounded to 144, so x is 150.
int CGradientColorsEditor::XOf(int position) const {
    const RECT g = GetStripRect();
    return int(g.left + Round(double(position) * (g.right - g.left) / 10000.0));
}

RECT CGradientColorsEditor::GetMarkerRect(bool colour, int position) const {
    RECT c{};
    GetClientRect(&c);
    RECT r{};
    // The marker is centred on the stop's x. Its height leaves a gap to the strip, which
    // DrawEditor fills with the marker's pointing tip.
    r.left = XOf(position) - wk::ScaleX(20) / 4;
    r.right = r.left + wk::ScaleX(20) / 2;
    if (colour) {
        r.bottom = c.bottom - 2;
        r.top = c.bottom - 2 - wk::ScaleY(20) / 2;
    } else {
        r.top = c.top + 1;
        r.bottom = c.top + 1 + wk::ScaleY(20) / 2;
    }
    return r;
}

// The cursor is remembered as well as set, because OnSetCursor must put it back each time Windows
// asks.
void CGradientColorsEditor::SetCursorTo(wk::HCURSOR cursor) {
    m_hCurrentCursor = cursor;
    wk::SetCursor(cursor);
}

// Where markers overlap, the first in list order wins. Every call also changes the cursor, so it
// is not a pure query.
int CGradientColorsEditor::HitTest(POINT pt) {
    if (m_pColorStops != nullptr) {
        for (size_t i = 0; i < m_pColorStops->size(); ++i) {
            if (Contains(GetMarkerRect(true, (*m_pColorStops)[i].position), pt)) {
                SetCursorTo(HandCursor());
                return int(i + 1);
            }
        }
    }
    if (m_pAlphaStops != nullptr) {
        for (size_t i = 0; i < m_pAlphaStops->size(); ++i) {
            if (Contains(GetMarkerRect(false, (*m_pAlphaStops)[i].position), pt)) {
                SetCursorTo(HandCursor());
                return -int(i + 1);
            }
        }
    }
    SetCursorTo(Contains(GetStripRect(), pt) ? PipetteCursor() : ArrowCursor());
    return 0;
}

// Gives null for 0, for a missing list and for an index past the end, which can happen when the
// host shortens a list. Index -3 is element 2 of the opacity list. The pointer goes into the
// vector, so it must not be used after an insertion or removal.
agx::GradientStop* CGradientColorsEditor::StopOf(int index) const {
    Stops* list = index > 0 ? m_pColorStops : m_pAlphaStops;
    const size_t i = size_t(index > 0 ? index : -index);
    if (index == 0 || list == nullptr || i > list->size())
        return nullptr;
    return &(*list)[i - 1];
}

// The values are read through the host's pointers on each call, so a changed host colour shows at
// the next paint without telling the editor.
void CGradientColorsEditor::Sources(uint32_t& start, uint32_t& end, uint32_t& middle) const {
    start = Combine(m_pStartColor, m_pStartAlpha);
    end = Combine(m_pEndColor, m_pEndAlpha);
    middle = Combine(m_pMiddleColor, m_pMiddleAlpha);
}

// A press on a marker selects it and starts a drag; a press on the strip samples the gradient into
// the selected stop. The focus is taken first so that Delete reaches this window afterwards.
void CGradientColorsEditor::OnLButtonDown(UINT, POINT pt) {
    SetFocus();
    if (m_nDragStop != 0)
        return;
    const int before = m_nSelectedStop;
    const int h = HitTest(pt);
    if (h != 0) {
        // HitTest has just found this entry, so the pointer cannot be null here.
        agx::GradientStop* stop = StopOf(h);
        m_nDragStop = m_nSelectedStop = h;
        if (h > 0) {
            // The clicked value and source are kept as the template for the next stop added by a
            // double-click.
            m_clrCurrent = stop->value;
            m_nCurrentColorSource = stop->source;
        } else {
            m_nCurrentAlpha = stop->value;
            m_nCurrentAlphaSource = stop->source;
        }
        // Keeps the grip point: if the marker is at 150 and is pressed at 147, the offset is 3,
        // and moving to 157 puts it at 160. Without it the marker would jump to the pointer.
        m_nDragOffset = XOf(stop->position) - pt.x;
        // Capture keeps the moves coming when the pointer leaves the window, which both end
        // pinning and dragging off depend on.
        SetCapture();
        // Pressing the marker that is already selected reports nothing.
        if (h != before && m_pEventor != nullptr)
            m_pEventor->OnStopSelected(this, h);
    } else if (m_nSelectedStop != 0 && Contains(GetStripRect(), pt) && m_pColorStops != nullptr &&
               m_pAlphaStops != nullptr) {
        uint32_t start = 0, end = 0, middle = 0;
        Sources(start, end, middle);
        agx::CGradientStopsPainter painter;
        agx::GradientStop* stop = StopOf(m_nSelectedStop);
        if (stop != nullptr &&
            painter.Prepare(*m_pColorStops, *m_pAlphaStops, start, end, middle, 0, true)) {
            const RECT g = GetStripRect();
            const int w = std::max<int>(1, g.right - g.left);
            // The fraction along the strip, 0 to 1. It picks the nearest table entry, so the two
            // ends reach the first and last entries exactly.
            const double u = std::clamp<double>(pt.x - g.left, 0, w) / w;
            const std::vector<uint32_t>& table = painter.Table();
            const uint32_t e = table[size_t(Round(double(table.size() - 1) * u))];
            uint32_t v = 0;
            if (m_nSelectedStop > 0) {
                // A colour stop takes the sampled colour with its top byte forced to 255, whatever
                // the gradient's opacity is there.
                v = e | 0xFF000000u;
                m_clrCurrent = v;
                m_nCurrentColorSource = 0;
            } else {
                // An opacity stop keeps its level in all four bytes: 0x7F becomes 0x7F7F7F7F.
                v = (e >> 24) * 0x01010101u;
                m_nCurrentAlpha = v;
                m_nCurrentAlphaSource = 0;
            }
            // A stop that was tied to a host colour counts as changed even when the value is
            // equal, because source 0 cuts that tie.
            const bool changed = stop->source != 0 || stop->value != v;
            stop->value = v;
            stop->source = 0;
            if (changed && m_pEventor != nullptr)
                m_pEventor->OnStopsChanged(this, m_nSelectedStop);
        }
    }
    InvalidateClient(this);
}

// Without a drag this only updates the cursor. During a drag the new position is written straight
// into the host's list, and a stop pulled far enough above or below the strip is removed.
void CGradientColorsEditor::OnMouseMove(UINT, POINT pt) {
    if (m_nDragStop == 0) {
        HitTest(pt);
        return;
    }
    agx::GradientStop* stop = StopOf(m_nDragStop);
    // The host may have shortened the list since the press, in which case there is nothing left to
    // drag.
    if (stop == nullptr) {
        m_nDragStop = 0;
        return;
    }
    SetCursorTo(HandCursor());
    const RECT g = GetStripRect();
    const int w = std::max<int>(1, g.right - g.left);
    const int old = stop->position;
    // The pixel is clamped to the strip before scaling, so the position stays within 0..10000.
    // With a width of 287, pixel 144 becomes 5017.
    stop->position =
        int(Round(std::clamp<double>(m_nDragOffset + pt.x - g.left, 0, w) * 10000.0 / w));
    Stops* list = m_nDragStop > 0 ? m_pColorStops : m_pAlphaStops;
    // The distance to the farther edge less the strip's height is how far the pointer is outside
    // the strip, and zero or less within it. For a strip from 20 to 60, y = 101 gives 81 - 40 =
    // 41.
    const int off =
        std::max(std::abs(pt.y - g.top), std::abs(pt.y - g.bottom)) - (g.bottom - g.top);
    // At least two stops must remain, so a stop in a list of two only slides. The limit is 40
    // pixels at 96 dpi.
    if (list->size() > 2 && off > 2 * wk::ScaleY(20)) {
        list->erase(list->begin() + (std::abs(m_nDragStop) - 1));
        // Both indexes are cleared before capture is released and the host is called, so a handler
        // entered from there finds no drag and no stale index.
        m_nDragStop = m_nSelectedStop = 0;
        wk::ReleaseCapture();
        if (m_pEventor != nullptr) {
            m_pEventor->OnStopSelected(this, 0);
            m_pEventor->OnStopsChanged(this, 0);
        }
        InvalidateClient(this);
        // The stop pointer became invalid with the erase, so nothing below may run.
        return;
    }
    // Moves that leave the position as it was, such as those beyond a pinned end, are not
    // reported.
    if (stop->position != old && m_pEventor != nullptr)
        m_pEventor->OnStopsChanging(this, m_nDragStop);
    InvalidateClient(this);
}

// Ends the drag but keeps the selection. The host is not called: the last OnStopsChanging already
// gave it the final position. HitTest then sets the cursor for whatever is under the pointer.
void CGradientColorsEditor::OnLButtonUp(UINT, POINT pt) {
    SetFocus();
    if (m_nDragStop != 0) {
        m_nDragStop = 0;
        wk::ReleaseCapture();
        HitTest(pt);
    }
}

// Another window taking the capture ends the drag where it stands, since no button-up would arrive
// here.
void CGradientColorsEditor::OnCaptureChanged(wk::Wnd*) {
    m_nDragStop = 0;
    Default();
}

// On a marker this opens the colour dialog; in an empty band it adds a stop; on the strip itself
// it does nothing more.
void CGradientColorsEditor::OnLButtonDblClk(UINT, POINT pt) {
    SetFocus();
    if (m_nDragStop != 0)
        return;
    const int h = HitTest(pt);
    if (h != 0) {
        agx::GradientStop* stop = StopOf(h);
        if (stop == nullptr)
            return;
        COLORREF initial = 0;
        if (h > 0) {
            // Sources 1, 2 and 3 stand for the host's start, end and middle colours, so the dialog
            // opens with the colour that is really shown. Otherwise the value loaded by the first
            // click of the pair is used.
            switch (stop->source) {
            case 1:
                initial = m_pStartColor ? COLORREF(*m_pStartColor) : 0;
                break;
            case 2:
                initial = m_pEndColor ? COLORREF(*m_pEndColor) : 0;
                break;
            case 3:
                initial = m_pMiddleColor ? COLORREF(*m_pMiddleColor) : 0;
                break;
            default:
                initial = m_clrCurrent;
                break;
            }
        } else {
            const int32_t* alpha = stop->source == 1   ? m_pStartAlpha
                                   : stop->source == 2 ? m_pEndAlpha
                                   : stop->source == 3 ? m_pMiddleAlpha
                                                       : nullptr;
            if (stop->source >= 1 && stop->source <= 3) {
                const BYTE a = BYTE(alpha ? std::clamp(*alpha, 0, 255) : 255);
                // An opacity is offered to the dialog as a grey of the same level.
                initial = RGB(a, a, a);
            } else {
                initial = m_nCurrentAlpha;
            }
        }
        // Stop values carry alpha in the top byte, which a colour for the dialog must not have.
        initial &= 0xFFFFFFu;
        wk::ColorDialog dialog(initial, 0x700, this);
        dialog.SetCurrentColor(initial);
        if (dialog.DoModal() != wk::IDOK)
            return;
        const COLORREF chosen = dialog.GetColor();
        uint32_t v = 0;
        if (h > 0) {
            v = (chosen & 0xFFFFFFu) | 0xFF000000u;
            m_clrCurrent = v;
            m_nCurrentColorSource = 0;
        } else {
            // A weighted brightness turns the chosen colour into one level. The weights add up to
            // 256, so white stays 255, while pure red gives 53 and pure green 182.
            const uint32_t level =
                (54u * GetRValue(chosen) + 183u * GetGValue(chosen) + 19u * GetBValue(chosen)) >> 8;
            v = level * 0x01010101u;
            m_nCurrentAlpha = v;
            m_nCurrentAlphaSource = 0;
        }
        // The dialog may have run other handlers: find the stop again.
        stop = StopOf(h);
        if (stop == nullptr)
            return;
        const bool changed = stop->source != 0 || stop->value != v;
        stop->value = v;
        stop->source = 0;
        if (changed && m_pEventor != nullptr)
            m_pEventor->OnStopsChanged(this, h);
        InvalidateClient(this);
        return;
    }
    RECT c{};
    GetClientRect(&c);
    const RECT g = GetStripRect();
    const int w = std::max<int>(1, g.right - g.left);
    // This needs no clamp, because the band tests below admit only x values within the strip's
    // width.
    const int p = int(Round(double(pt.x - g.left) * 10000.0 / w));
    // The bands reach from the client edge to the strip, so they also take clicks in the gap
    // between markers and strip.
    const RECT above{g.left, c.top, g.right, g.top};
    const RECT below{g.left, g.bottom, g.right, c.bottom};
    int added = 0;
    if (Contains(above, pt) && m_pAlphaStops != nullptr) {
        // The stop goes to the end of the list whatever its position, so its index is the new size
        // and the other indexes stay valid.
        m_pAlphaStops->push_back({p, m_nCurrentAlpha, m_nCurrentAlphaSource});
        added = -int(m_pAlphaStops->size());
    } else if (Contains(below, pt) && m_pColorStops != nullptr) {
        m_pColorStops->push_back({p, m_clrCurrent, m_nCurrentColorSource});
        added = int(m_pColorStops->size());
    } else {
        return;
    }
    m_nSelectedStop = added;
    if (m_pEventor != nullptr) {
        m_pEventor->OnStopSelected(this, added);
        m_pEventor->OnStopsChanged(this, added);
    }
    InvalidateClient(this);
}

void CGradientColorsEditor::OnKeyDown(UINT key, UINT, UINT) {
    if (key != UINT(wk::VK_DELETE)) {
        Default();
        return;
    }
    // Removes the selected stop if it is of the given kind, keeping at least two and ignoring an
    // index past the end. The host hears OnStopsChanging here, but OnStopsChanged for a drag off
    // the strip, so it must handle both.
    auto remove = [&](bool colour) {
        Stops* list = colour ? m_pColorStops : m_pAlphaStops;
        const bool selected = colour ? m_nSelectedStop > 0 : m_nSelectedStop < 0;
        if (!selected || list == nullptr || list->size() <= 2 ||
            size_t(std::abs(m_nSelectedStop)) > list->size())
            return;
        list->erase(list->begin() + (std::abs(m_nSelectedStop) - 1));
        m_nSelectedStop = 0;
        if (m_pEventor != nullptr) {
            m_pEventor->OnStopSelected(this, 0);
            m_pEventor->OnStopsChanging(this, 0);
        }
        InvalidateClient(this);
    };
    remove(false);
    remove(true);
}

// TRUE stops the default handling, which would bring back the window class's cursor. Until a first
// hit test has chosen a cursor, the default applies.
BOOL CGradientColorsEditor::OnSetCursor(wk::Wnd*, UINT, UINT) {
    if (m_hCurrentCursor != 0) {
        wk::SetCursor(m_hCurrentCursor);
        return TRUE;
    }
    return BOOL(Default());
}

void CGradientColorsEditor::OnPaint() {
    wk::PaintCanvas dc(this);
    DrawEditor(dc);
}

// Everything is drawn into a buffer the size of the client area and copied once at the end. Since
// OnEraseBkgnd erases nothing, the buffer must cover every pixel, hence the fill with the parent's
// static background.
void CGradientColorsEditor::DrawEditor(gfx::Canvas& dc) {
    RECT c{};
    GetClientRect(&c);
    if (c.right <= 0 || c.bottom <= 0)
        return;
    gfx::Image buffer;
    if (!buffer.Create(c.right, c.bottom))
        return;
    gfx::Canvas mem(buffer);
    mem.SetBkMode(gfx::TRANSPARENT);
    const COLORREF bg = GetParentStaticColors(*this).background & 0xFFFFFFu;
    mem.FillSolidRect(c, bg);
    // For greys the switch is at 0x80: 0x7F7F7F is dark, 0x808080 is not.
    const bool dark = bg < 0x808080u;

    const int q = wk::ScaleX(20) / 4;
    const RECT f{c.left + q, c.top + wk::ScaleY(20), c.right - q, c.bottom - wk::ScaleY(20)};
    mem.Draw3dRect(f, RGB(0, 0, 255), RGB(0, 0, 255));

    const RECT g = GetStripRect();
    mem.SetSmoothing(true);
    // Gives the screen scale as a fraction, 1.25 at 125 percent, where scaling a width of 1 would
    // round to whole pixels.
    const gfx::Pen outline = gfx::Pen::Solid(dark ? RGB(0xA0, 0xA0, 0xA0) : RGB(0x70, 0x70, 0x70),
                                             wk::ScaleX(100) / 100.0);
    // Draws the body, its outline and then a triangle pointing at the strip, filled only for the
    // selected stop.
    auto drawMarker = [&](bool colour, const agx::GradientStop& stop, bool selected) {
        const RECT r = GetMarkerRect(colour, stop.position);
        // A stop with its own value shows that value; an opacity shows as grey because its bytes
        // are equal. One tied to a host colour shows two small squares on white: the upper left is
        // black for source 1, the lower right for source 2, and both are grey otherwise.
        if (stop.source == 0) {
            mem.FillRectArgb(r, gfx::Color::FromCOLORREF(stop.value & 0xFFFFFFu));
        } else {
            mem.FillRectArgb(r, gfx::Color(0xFFFFFFFFu));
            const int hw = (r.right - r.left) / 2;
            const int hh = (r.bottom - r.top) / 2;
            const gfx::Color black(0xFF000000u);
            const gfx::Color grey(0xFFA0A0A0u);
            const gfx::Color first = stop.source == 1 ? black : grey;
            const gfx::Color second = stop.source == 2 ? black : grey;
            mem.FillRectArgb(RECT{r.left, r.top, r.left + hw, r.top + hh}, first);
            mem.FillRectArgb(RECT{r.right - hw, r.bottom - hh, r.right, r.bottom}, second);
        }
        mem.SelectPen(outline);
        mem.SelectBrush(gfx::Brush{gfx::Brush::Kind::Null, gfx::Color(), 0, nullptr});
        mem.BeginPath();
        mem.PathMoveTo(r.left, r.top);
        mem.PathLineTo(r.right, r.top);
        mem.PathLineTo(r.right, r.bottom);
        mem.PathLineTo(r.left, r.bottom);
        mem.PathClose();
        mem.EndPath();
        mem.StrokePath();
        const double tipX = XOf(stop.position);
        mem.BeginPath();
        if (colour) {
            mem.PathMoveTo(r.left, r.top);
            mem.PathLineTo(r.right, r.top);
            mem.PathLineTo(tipX, g.bottom);
        } else {
            mem.PathMoveTo(r.left, r.bottom);
            mem.PathLineTo(r.right, r.bottom);
            mem.PathLineTo(tipX, g.top - wk::ScaleX(1));
        }
        mem.PathClose();
        mem.EndPath();
        if (selected) {
            mem.SelectPen(gfx::Pen::Null());
            mem.SelectBrush(gfx::Brush::Solid(dark ? RGB(255, 255, 255) : RGB(0, 0, 0)));
            mem.FillPath();
        } else {
            mem.StrokePath();
        }
    };
    if (m_pColorStops != nullptr) {
        for (size_t i = 0; i < m_pColorStops->size(); ++i)
            drawMarker(true, (*m_pColorStops)[i], m_nSelectedStop == int(i + 1));
    }
    if (m_pAlphaStops != nullptr) {
        for (size_t i = 0; i < m_pAlphaStops->size(); ++i)
            drawMarker(false, (*m_pAlphaStops)[i], m_nSelectedStop == -int(i + 1));
    }
    // Smoothing is only for the markers; the strip's picture is copied pixel for pixel.
    mem.SetSmoothing(false);

    const int iw = (f.right - f.left) - 2;
    const int ih = (f.bottom - f.top) - 2;
    agx::CGradientStopsPainter painter;
    uint32_t start = 0, end = 0, middle = 0;
    Sources(start, end, middle);
    qc::pixel::CBufferedImage strip;
    // The order of the tests matters: the bitmap is created only once there are stops to show. If
    // any test fails, the frame stays empty over the background.
    if (iw > 0 && ih > 0 && m_pColorStops != nullptr && m_pAlphaStops != nullptr &&
        painter.Prepare(*m_pColorStops, *m_pAlphaStops, start, end, middle, 0xFF000000u, false) &&
        strip.Create(iw, ih, 32, true) != 0) {
        strip.DrawCheckerboardWhole(0);
        // With an odd height the upper half gets the extra row: 39 gives 20 and 19.
        const int m = int(Round(ih * 0.5));
        // The lower half must be rendered before FillAlpha and the upper half after it, so that
        // only the upper one shows the opacity stops over the checkerboard.
        painter.RenderRectangle(strip, 0, 0, 1, 0, iw, 0, m, iw, ih);
        painter.FillAlpha();
        painter.RenderRectangle(strip, 0, 0, 1, 0, iw, 0, 0, iw, m);
        gfx::Image picture(iw, ih);
        for (int y = 0; y < ih; ++y) {
            // Rows are copied one at a time because the two images may space their rows
            // differently.
            const uint8_t* row = strip.GetBits() + ptrdiff_t(y) * strip.Stride();
            std::copy(row, row + size_t(iw) * 4, picture.Row(y));
        }
        // The strip shows opaque: what lies under it is the checkerboard.
        for (int y = 0; y < ih; ++y) {
            uint8_t* row = picture.Row(y);
            for (int x = 0; x < iw; ++x)
                row[x * 4 + 3] = 255;
        }
        mem.DrawImage(f.left + 1, f.top + 1, picture);
    }
    dc.DrawImage(0, 0, buffer);
}

} // namespace qc::ui
