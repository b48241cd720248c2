/*
 * Draws bars whose colours come from a one-pixel-wide gradient strip as high as the window, and
 * builds the dialog page that sets them beside a scale. New levels and peaks are clamped and
 * compared with the stored ones, and a change can be painted at once. Layout depends on the client
 * width, the bar count and the gap and width settings, so each of these leads to RecalcLayout. The
 * strip depends on the height alone; OnPaint and GetStrip rebuild it through OnSize when the
 * heights differ.
 */
#include "ui/controls/VolumeBars.h"

#include <algorithm>
#include <cmath>

#include "platform/window/core/Controls.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/Theme.h"

namespace qc::ui {

namespace {

// Rounding to the nearest integer, ties to even (the current rounding mode).
int Round(double v) {
    return int(std::nearbyint(v));
}

double Clamp01(double v) {
    // NaN needs its own test: it fails both comparisons in std::clamp and would pass through, and
    // since it never equals itself, Store would see a change every time.
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

int ScaleY(int pixels) {
    // Adding 48, half of 96, rounds to nearest: 1 pixel becomes (144 + 48) / 96 = 2 at 144 DPI.
    return (pixels * wk::Dpi().y + 48) / 96;
}

std::uint32_t Argb(COLORREF c) {
    // COLORREF holds red in its low byte, while the image pixel wants red in bits 16 to 23 and an
    // opaque alpha on top.
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
           GetBValue(c);
}

// The colour of row `row` of a blend over k rows: the first colour on the first row, the second on
// the last, each channel moving by row / (k - 1) in steps of 1/256.
COLORREF Blend(COLORREF a, COLORREF b, int row, int k) {
    // With k = 25, row 12 gives 12 * 256 / 24 = 128, halfway, and row 24 gives 256, exactly the
    // second colour. A single row has no distance to divide by and keeps the first colour.
    const int step = k > 1 ? row * 256 / (k - 1) : 0;
    auto ch = [&](int x, int y) { return BYTE(x + (y - x) * step / 256); };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
               ch(GetBValue(a), GetBValue(b)));
}

// Copies strip rows from srcTop on into dst, one strip row per target row, each widened to the
// rectangle's width; rows and columns outside the target are left out.
void StretchStrip(gfx::Image& target, const gfx::Image& strip, int srcTop, const RECT& dst) {
    const int left = std::max<int>(0, dst.left), right = std::min<int>(target.Width(), dst.right);
    for (int y = std::max<int>(0, dst.top); y < std::min<int>(target.Height(), dst.bottom); ++y) {
        // Measured from the unclipped top, so a rectangle that starts above the target loses its
        // first strip rows instead of shifting the gradient.
        const int sy = srcTop + (y - int(dst.top));
        if (sy < 0 || sy >= strip.Height())
            continue;
        const std::uint8_t* src = strip.Row(sy);
        std::uint8_t* row = target.Row(y);
        for (int x = left; x < right; ++x)
            std::copy(src, src + 4, row + size_t(x) * 4);
    }
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CVolumeBars, wk::Wnd)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

bool CVolumeBars::Store(boost::container::small_vector<double, 2>& target,
                        const std::vector<double>& values) {
    bool same = target.size() == values.size();
    // Compares with the clamped input, the form in which values are stored: 1.7 after a stored 1.0
    // is no change.
    for (size_t i = 0; same && i < values.size(); ++i)
        same = target[i] == Clamp01(values[i]);
    if (same)
        return false;
    target.assign(values.size(), 0.0);
    for (size_t i = 0; i < values.size(); ++i)
        target[i] = Clamp01(values[i]);
    return true;
}

bool CVolumeBars::SetLevels(const std::vector<double>& levels, bool redraw) {
    const bool changed = Store(m_Levels, levels);
    // Checked apart from the result of Store: m_Levels starts as two zeros while the bar count
    // starts at 0, so a first call with two zeros changes no level but still needs a layout.
    if (m_Levels.size() != m_nBarCount) {
        m_nBarCount = m_Levels.size();
        RecalcLayout();
    }
    if (changed && redraw && m_hWnd) {
        Invalidate(FALSE);
        UpdateWindow();
    }
    return !changed;
}

bool CVolumeBars::SetPeaks(const std::vector<double>& peaks, bool redraw) {
    // Peaks have no say in the bar count; OnPaint ignores those beyond the last level.
    const bool changed = Store(m_Peaks, peaks);
    if (changed && redraw && m_hWnd) {
        Invalidate(FALSE);
        UpdateWindow();
    }
    return !changed;
}

void CVolumeBars::SetGap(std::optional<double> gap) {
    m_dGap = gap;
    RecalcLayout();
}

void CVolumeBars::SetBarWidth(std::optional<double> width) {
    m_dBarWidth = width;
    RecalcLayout();
}

void CVolumeBars::RecalcLayout() {
    // Past this point n is at least 1 and can be a divisor. Settings made before the window exists
    // are kept and take effect at the next layout.
    if (m_nBarCount == 0 || !m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    const int W = client.right, n = int(std::min<size_t>(m_nBarCount, 1u << 20));
    m_nMarginPx = Round(W * m_dMargin);
    const int inner = W - 2 * m_nMarginPx;
    int gap;
    if (m_dBarWidth) {
        m_nBarWidthPx = Round(W * *m_dBarWidth);
        // With a fixed bar width and no gap given, the room left over is shared out: width 100 and
        // 3 bars of 0.2 give (90 - 60) / 2 = 15.
        gap = m_dGap ? Round(W * *m_dGap)
                     : std::max(0, inner - n * m_nBarWidthPx) / std::max(1, n - 1);
    } else {
        gap = m_dGap ? Round(W * *m_dGap) : m_nMarginPx;
        // Width 26, 2 bars and a gap of 0.1 give margin 1, gap 3 and bars of (24 - 3) / 2 = 10.
        // Too many bars make the quotient zero or negative, hence the minimum of 1; those that do
        // not fit run off the right side.
        m_nBarWidthPx = std::max(1, (inner - (n - 1) * gap) / n);
    }
    m_nStepPx = m_nBarWidthPx + gap;
}

void CVolumeBars::BuildGradient(int height) {
    // Stays false if the image cannot be made, and OnPaint then stops after the background.
    m_bStripReady = false;
    if (height <= 0 || !m_Strip.Create(1, height)) {
        m_Strip.Destroy();
        return;
    }
    const int H = height;
    // Band limits in rows from the bottom; a height of 100 gives 50, 75 and 95.
    const int a = Round(0.5 * H), b = Round(0.75 * H), c = Round(0.95 * H);
    for (int row = 0; row < H; ++row) { // counted from the bottom
        COLORREF color;
        if (row < a)
            color = kLow;
        else if (row < b)
            color = Blend(kLow, kMiddle, row - a, b - a);
        else if (row < c)
            color = kMiddle;
        else
            color = Blend(kMiddle, kHigh, row - c, H - c);
        m_Strip.SetPixel(0, H - 1 - row, Argb(color));
    }
    m_bStripReady = true;
}

const gfx::Image& CVolumeBars::GetStrip() {
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    if (m_hWnd && m_Strip.Height() != client.bottom)
        OnSize(0, client.right, client.bottom);
    return m_Strip;
}

void CVolumeBars::OnSize(UINT type, int cx, int cy) {
    (void)type, (void)cx;
    BuildGradient(cy);
    RecalcLayout();
}

void CVolumeBars::OnPaint() {
    wk::PaintCanvas dc(this);
    ++m_nPaints;
    RECT client;
    GetClientRect(&client);
    // The program draws in its own theme: the desktop's background colour would be a black strip.
    dc.FillSolidRect(client, wk::Theme::Get().GetColor(wk::ThemeColor::Window));
    if (m_Strip.Height() != client.bottom) // made at another size, or before the first size
        OnSize(0, client.right, client.bottom);
    if (!m_bStripReady || m_Levels.empty() || m_Strip.Height() != client.bottom)
        return;
    const int edge = ScaleY(1);
    // At 96 DPI a client height of 102 leaves 100 rows for the level, from 1 to 100; bottom is the
    // row just below them.
    const int h = std::max(0, int(client.bottom) - 2 * edge), bottom = int(client.bottom) - edge;
    const gfx::Brush frame = gfx::Brush::Solid(wk::GetSysColor(wk::COLOR_INACTIVEBORDER));
    const int x0 = m_nMarginPx;
    for (size_t i = 0; i < m_Levels.size(); ++i) {
        const long x = x0 + long(i) * m_nStepPx;
        if (x >= client.right)
            break;
        // With h = 100, a level of 0.4 fills 40 rows from strip rows 60 to 99.
        const int f = std::clamp(Round(h * m_Levels[i]), 0, h);
        // Strip rows h - f to h stretched over the bar: a bar shows the colours of its height.
        StretchStrip(dc.Target(), m_Strip, h - f,
                     RECT{int(x), bottom - f, int(x) + m_nBarWidthPx, bottom});
        if (m_nPeakHeight > 0 && i < m_Peaks.size() && m_Peaks[i] > 0) {
            // The marker hangs down from the peak's height: with h = 100 and bottom = 101, a peak
            // of 0.85 starts at row 16.
            const int top = bottom - Round(h * m_Peaks[i]);
            dc.FillSolidRect(RECT{int(x), top, int(x) + m_nBarWidthPx, top + m_nPeakHeight},
                             m_Peaks[i] >= m_dPeakWarning ? RGB(255, 0, 0) : RGB(255, 255, 0));
        }
        dc.FrameRect(RECT{int(x), 0, int(x) + m_nBarWidthPx, int(client.bottom)}, frame);
    }
}

// ---- the indicator page ----

const wk::DialogTemplate& CVolumeIndicator::Template() {
    static const wk::DialogTemplate tmpl = [] {
        wk::DialogTemplate t;
        t.id = IDD;
        t.size = SIZE{60, 241};
        t.font = gfx::Font{"MS Shell Dlg", -9};
        t.style = wk::WS_CHILD;
        t.items.push_back({2580, wk::kStaticClass, "", RECT{30, 4, 56, 237}});
        struct Label {
            UINT id;
            const char* text;
            double y;
        };
        const Label labels[] = {{2581, "0", 0.0},       {2365, "-5", 1.0 / 12},
                                {2371, "-10", 1.0 / 6}, {2582, "-15", 1.0 / 4},
                                {2583, "-20", 1.0 / 3}, {2584, "-30", 1.0 / 2},
                                {2585, "-50", 2.0 / 3}, {2586, "-70", 5.0 / 6}};
        for (const Label& l : labels) {
            // The meter is 233 units high, so y is a fraction of it from the top: 1/2 gives 1 +
            // 117 = 118. The start at 1 puts the middle of the 8-unit label for 0 close to the
            // meter's top at 4.
            const LONG top = 1 + LONG(std::lround(l.y * 233));
            t.items.push_back({l.id, wk::kStaticClass, l.text, RECT{2, top, 28, top + 8},
                               wk::WS_CHILD | wk::WS_VISIBLE | wk::SS_RIGHT});
        }
        t.items.push_back({0xFFFF, wk::kStaticClass, "dB", RECT{2, 231, 28, 239},
                           wk::WS_CHILD | wk::WS_VISIBLE | wk::SS_RIGHT});
        return t;
    }();
    return tmpl;
}

CVolumeIndicator::CVolumeIndicator() : wk::Page(Template()) {}

BOOL CVolumeIndicator::OnInitDialog() {
    wk::Page::OnInitDialog();
    // The meter takes over the placeholder's rectangle and its id 2580, which the resize rule
    // below refers to.
    if (const wk::HWND place = GetDlgItemHwnd(2580))
        m_Bars.ReplaceWindow(place, "CVolumeBars");
    m_Bars.SetGap(0.1);
    m_Bars.SetPeakHeight(ScaleY(2));
    // The four numbers are the shares of the page's growth that go to the left, top, right and
    // bottom edges. Equal top and bottom shares, as in the scale below, move a label without
    // stretching it.
    SetResize(2580, 0.5, 0, 1, 1);
    SetResize(0xFFFF, 0, 1, 0.5, 1);
    const std::pair<UINT, double> scale[] = {{2581, 0.0},     {2365, 1.0 / 12}, {2371, 1.0 / 6},
                                             {2582, 1.0 / 4}, {2583, 1.0 / 3},  {2584, 1.0 / 2},
                                             {2585, 2.0 / 3}, {2586, 5.0 / 6}};
    for (const auto& [id, y] : scale)
        SetResize(id, 0, y, 0.25, y);
    return TRUE;
}

void CVolumeIndicator::Repaint() {
    if (!m_hWnd)
        return;
    Invalidate();
    UpdateWindow();
    // The meter is a child window with an update region of its own, so it is invalidated and
    // updated separately.
    if (m_Bars.m_hWnd) {
        m_Bars.Invalidate(FALSE);
        m_Bars.UpdateWindow();
    }
}

} // namespace qc::ui
