/*
 * Paints a horizontal gauge on a numeric scale. The setters only store values and ask for a
 * redraw, while the paint handler works out the geometry: it sums the segments into a total, maps
 * units to pixels by that total, and lays background, segments, cut-off, progress, ticks,
 * boundaries and frame over each other in that order. The tick step and the tail length are kept
 * between paints, so one paint leaves state that the next one reuses. Changing the segments resets
 * the step but not the tail.
 */
#include "ui/controls/SizeLine.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/ColorShades.h"
#include "ui/controls/DrawnControl.h"

namespace qc::ui {

namespace {

constexpr COLORREF kBoundaryColor = RGB(255, 0, 0);

// The mask drops the top byte, so both RGB white and -1 match; plain white therefore can't be
// requested as a segment colour.
bool IsDefaultColor(COLORREF c) {
    return (c & 0xFFFFFFu) == 0xFFFFFFu;
}

void Gradient(gfx::Canvas& dc, const RECT& r, COLORREF from, COLORREF to, bool vertical) {
    // Callers rely on this check: a short control or a zero progress gives them empty or inverted
    // rectangles.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // Vertex channels are 16 bits wide, so each 8-bit colour value moves into the high byte.
    const gfx::TRIVERTEX v[2] = {{r.left, r.top, WORD(GetRValue(from) << 8),
                                  WORD(GetGValue(from) << 8), WORD(GetBValue(from) << 8), 0xFF00},
                                 {r.right, r.bottom, WORD(GetRValue(to) << 8),
                                  WORD(GetGValue(to) << 8), WORD(GetBValue(to) << 8), 0xFF00}};
    const RECT pair{0, 1, 0, 0}; // the upper-left and lower-right vertex
    dc.GradientFill(v, 2, &pair, 1,
                    vertical ? gfx::GRADIENT_FILL_RECT_V : gfx::GRADIENT_FILL_RECT_H);
}

void VerticalLine(gfx::Canvas& dc, int x, int length, COLORREF c) {
    dc.FillSolidRect(RECT{x, 0, x + 1, length}, c);
}

} // namespace

WK_IMPLEMENT_DYNCREATE(CSizeLine, wk::Wnd)

WK_BEGIN_MESSAGE_MAP(CSizeLine, wk::Wnd)
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

void CSizeLine::Redraw(BOOL redraw) {
    if (!redraw || !m_hWnd)
        return;
    // With FALSE a caller can make several changes and paint once; otherwise UpdateWindow paints
    // before the setter returns.
    Invalidate(TRUE);
    UpdateWindow();
}

void CSizeLine::AddSegment(int size, COLORREF start, COLORREF end, BOOL redraw) {
    m_Segments.push_back(Segment{start, end, size});
    // Zero forces a new step at the next paint. Painting by itself only replaces a step that is
    // too narrow for its label, so a coarse one would survive a shrinking scale.
    m_nTickStep = 0;
    Redraw(redraw);
}

void CSizeLine::ClearSegments(BOOL redraw) {
    m_Segments.clear();
    m_nTickStep = 0;
    Redraw(redraw);
}

void CSizeLine::SetProgress(int value, BOOL redraw) {
    // The shown size starts at 0, so it has to be set first: a progress of 800 given before it is
    // stored as 0.
    m_nProgress = std::min(value, m_nShownSize);
    Redraw(redraw);
}

void CSizeLine::SetShownSize(int value, BOOL redraw) {
    m_nShownSize = value;
    // The lowered progress is stored, so raising the shown size later doesn't bring the old value
    // back.
    m_nProgress = std::min(m_nProgress, m_nShownSize);
    Redraw(redraw);
}

void CSizeLine::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    const int W = client.right, H = client.bottom;
    if (W <= 0 || H <= 0)
        return;

    // The parent's colours for a static.
    const wk::CtlColor colors = GetParentStaticColors(*this);
    const COLORREF bk = colors.background & 0xFFFFFFu;
    COLORREF shadow = wk::GetSysColor(wk::COLOR_BTNSHADOW);
    COLORREF highlight = wk::GetSysColor(wk::COLOR_BTNHIGHLIGHT);
    COLORREF frame = wk::GetSysColor(wk::COLOR_ACTIVEBORDER);
    COLORREF tick = RGB(0, 0, 0);
    if (bk < 0x808080u) { // a dark background
        tick = RGB(255, 255, 255);
        shadow = Darken(50, shadow ^ 0xFFFFFFu);
        frame ^= 0xFFFFFFu;
        highlight ^= 0xFFFFFFu;
    }
    const COLORREF defaultColor = Darken(20, std::min(shadow, highlight));

    // Summed in 64 bits because two large sizes already overflow an int.
    std::int64_t total = 0;
    for (const Segment& s : m_Segments)
        total += s.size;
    if (total < m_nProgress)
        total = std::int64_t(m_nProgress) + m_nTail;
    total = std::min<std::int64_t>(total, INT_MAX);

    const COLORREF top = Darken(20, bk), bottom = Lighten(80, bk);
    Gradient(dc, client, top, bottom, true);
    if (total > 0) {
        // Rounds down: with 1000 units on 400 pixels, 999 lands on 399 and 1000 on 400.
        auto px = [&](std::int64_t v) { return int(v * W / total); };
        if (m_Font)
            dc.SelectFont(*m_Font);
        std::int64_t step = m_nTickStep;
        int stepPx = px(step);
        const int labelWidth = dc.GetTextExtent(std::to_string(total) + m_strUnit).cx;
        if (labelWidth + 5 > stepPx) {
            // Converts the label width plus 5 pixels to units and rounds up to a ten: 57 pixels at
            // 1000 units on 400 pixels give 142, so the step is 150.
            step = ((std::int64_t(labelWidth + 5) * total / W + 9) / 10) * 10;
            // A tiny scale can round to 0, which would keep the tick loop below from ending.
            step = std::clamp<std::int64_t>(step, 1, INT_MAX);
            m_nTickStep = int(step);
            stepPx = px(step);
        }
        if (m_nTail == -1)
            m_nTail = m_nTickStep / 3;
        const int ruler = int(H / 2.5);

        // Segments, each ending in a gradient of the tail's length.
        const int tailPx = px(m_nTail);
        std::int64_t sum = 0;
        int left = 0;
        for (size_t i = 0; i < m_Segments.size(); ++i) {
            const Segment& s = m_Segments[i];
            sum += s.size;
            // The last segment runs to the total, filling whatever the scale has beyond the
            // segments' sum.
            const int right = std::min(W, px(i + 1 == m_Segments.size() ? total : sum));
            const COLORREF from = IsDefaultColor(s.start) ? defaultColor : s.start;
            const COLORREF to = IsDefaultColor(s.end) ? defaultColor : s.end;
            if (right > left) { // empty and negative segments take no room
                if (s.size > m_nTail) {
                    // With a tail of 50 at one unit per pixel, a segment from 0 to 400 is flat up
                    // to 350 and blends from there.
                    const int split = std::max(left, right - tailPx);
                    dc.FillSolidRect(RECT{left, 3, split, ruler - 3}, from);
                    Gradient(dc, RECT{split, 3, right, ruler - 3}, from, to, false);
                } else {
                    Gradient(dc, RECT{left, 3, right, ruler - 3}, from, to, false);
                }
            }
            // Never moves back, so a negative size can't make the next segment paint over earlier
            // ones.
            left = std::max(left, right);
        }

        // Beyond the shown size the background shows again.
        const int shown = std::clamp(px(m_nShownSize), 0, W);
        if (shown < W) {
            dc.SaveDC();
            dc.IntersectClipRect(RECT{shown, 0, W, H});
            // Uses the full client rectangle under the clip so that the shades line up with the
            // background painted first. The ticks come later and still cover this part.
            Gradient(dc, client, top, bottom, true);
            dc.RestoreDC();
        }

        Gradient(dc, RECT{0, 7, std::clamp(px(m_nProgress), 0, W), ruler - 7}, m_clrProgress1,
                 m_clrProgress2, true);

        // The ruler: ticks with their labels, then the segment boundaries in red.
        dc.SetTextColor(colors.text);
        dc.SetBkMode(gfx::TRANSPARENT);
        const UINT format = m_nTextFormat | gfx::DT_SINGLELINE;
        auto label = [&](std::int64_t value, int y) {
            // The box is one step wide and centred on the value. One that would start at or left
            // of the edge is skipped, which always drops the label for 0.
            RECT r{px(value - step / 2), y, 0, y + H / 3};
            r.right = r.left + stepPx;
            if (r.left > 0)
                dc.DrawText(std::to_string(value) + m_strUnit, r, format);
        };
        for (std::int64_t k = 0; px(k) < W; k += step) {
            VerticalLine(dc, px(k), ruler, tick);
            label(k, ruler);
        }
        sum = 0;
        // The last segment is left out, as its end is the end of the scale.
        for (size_t i = 0; i + 1 < m_Segments.size(); ++i) {
            sum += m_Segments[i].size;
            const int x = std::min(W, px(sum));
            for (int dx = -1; dx <= 1; ++dx)
                VerticalLine(dc, x + dx, (2 * H) / 3, kBoundaryColor);
            label(sum, (2 * H) / 3);
        }
    }
    // Drawn last, over everything else, and also when the scale is empty.
    dc.FrameRect(client, gfx::Brush::Solid(frame));
}

} // namespace qc::ui
