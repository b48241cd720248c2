/*
 * Paints a scaled picture into an off-screen image and copies that image to the window. A new
 * picture or size invalidates the window, and painting then rebuilds the buffer in layers:
 * background, edge, picture. A click reads its colour from the same buffer, so it reports what was
 * last painted and finds nothing before the first paint.
 */
#include "ui/resdialogs/ImagePreview.h"

#include <algorithm>
#include <cmath>

#include "platform/window/core/PaintCanvas.h"

namespace qc::ui {
namespace {

constexpr int kCheckerCell = 8;
constexpr std::uint32_t kCheckerLight = 0xFFFFFFFFu, kCheckerDark = 0xFFCCCCCCu;

// Red and blue trade places, green stays and alpha becomes 255: 0x00112233 turns into 0xFF332211.
std::uint32_t ArgbOf(COLORREF c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
// The reverse of ArgbOf; the alpha is dropped.
COLORREF ColorRefOf(std::uint32_t argb) {
    return COLORREF(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
}

// Cells alternate by the parity of column plus row: pixel (8, 0) gives 1 + 0 and is dark, pixel
// (8, 8) gives 1 + 1 and is light.
void Checkerboard(gfx::Image& image) {
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            image.SetPixel(
                x, y, ((x / kCheckerCell + y / kCheckerCell) & 1) ? kCheckerDark : kCheckerLight);
}

// The sunken edge: two lines of shadow at the top and left, two of light at the bottom and right.
void SunkenEdge(gfx::Image& image) {
    const int w = image.Width(), h = image.Height();
    // Below 4 pixels the two nested frames would run into each other.
    if (w < 4 || h < 4)
        return;
    const std::uint32_t shadow = ArgbOf(wk::GetSysColor(wk::COLOR_BTNSHADOW));
    const std::uint32_t dark = ArgbOf(wk::GetSysColor(wk::COLOR_3DDKSHADOW));
    const std::uint32_t light = ArgbOf(wk::GetSysColor(wk::COLOR_3DLIGHT));
    const std::uint32_t highlight = ArgbOf(wk::GetSysColor(wk::COLOR_BTNHIGHLIGHT));
    auto frame = [&](int inset, std::uint32_t topLeft, std::uint32_t bottomRight) {
        for (int x = inset; x < w - inset; ++x) {
            image.SetPixel(x, inset, topLeft);
            image.SetPixel(x, h - 1 - inset, bottomRight);
        }
        // The columns are drawn after the rows and so decide the corners: top right takes the
        // bottomRight colour, bottom left the topLeft one.
        for (int y = inset; y < h - inset; ++y) {
            image.SetPixel(inset, y, topLeft);
            image.SetPixel(w - 1 - inset, y, bottomRight);
        }
    };
    frame(0, shadow, highlight);
    frame(1, dark, light);
}

// Bilinear resampling of the picture into the destination rectangle of the target; with blend the
// picture's alpha mixes it over what the target holds, else it replaces it.
void DrawScaled(gfx::Image& target, const gfx::Image& picture, const RECT& dest, bool blend) {
    const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    if (dw <= 0 || dh <= 0 || picture.IsNull())
        return;
    const double sx = double(picture.Width()) / dw, sy = double(picture.Height()) / dh;
    for (int y = 0; y < dh; ++y) {
        const int ty = dest.top + y;
        if (ty < 0 || ty >= target.Height())
            continue;
        // Samples at pixel centres: shrinking 4 rows to 2 gives sy = 2, and row 0 reads at 0.5 * 2
        // - 0.5 = 0.5, halfway between source rows 0 and 1. When enlarging, the first rows can
        // fall below zero, hence the clamp.
        const double fy = std::max(0.0, (y + 0.5) * sy - 0.5);
        const int y0 = std::min(int(fy), picture.Height() - 1);
        // At the last source row the neighbour is the row itself, so nothing past the picture is
        // read.
        const int y1 = std::min(y0 + 1, picture.Height() - 1);
        const double wy = fy - y0;
        for (int x = 0; x < dw; ++x) {
            const int tx = dest.left + x;
            if (tx < 0 || tx >= target.Width())
                continue;
            const double fx = std::max(0.0, (x + 0.5) * sx - 0.5);
            const int x0 = std::min(int(fx), picture.Width() - 1);
            const int x1 = std::min(x0 + 1, picture.Width() - 1);
            const double wx = fx - x0;
            const std::uint32_t p[4] = {picture.GetPixel(x0, y0), picture.GetPixel(x1, y0),
                                        picture.GetPixel(x0, y1), picture.GetPixel(x1, y1)};
            const double w4[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
            double c[4] = {0, 0, 0, 0};
            for (int i = 0; i < 4; ++i)
                for (int k = 0; k < 4; ++k)
                    c[k] += w4[i] * double((p[i] >> (8 * k)) & 0xFF);
            std::uint32_t out = 0;
            if (blend) {
                // The interpolated alpha weighs the two colours: 200 with alpha 102 (0.4) over 100
                // gives 80 + 60 = 140.
                const double a = c[3] / 255.0;
                const std::uint32_t under = target.GetPixel(tx, ty);
                for (int k = 0; k < 3; ++k) {
                    const double v = c[k] * a + double((under >> (8 * k)) & 0xFF) * (1 - a);
                    out |= std::uint32_t(std::lround(std::clamp(v, 0.0, 255.0))) << (8 * k);
                }
                out |= 0xFF000000u;
            } else {
                for (int k = 0; k < 3; ++k)
                    out |= std::uint32_t(std::lround(std::clamp(c[k], 0.0, 255.0))) << (8 * k);
                // The picture's alpha is ignored here; the written pixel is opaque in both
                // branches.
                out |= 0xFF000000u;
            }
            target.SetPixel(tx, ty, out);
        }
    }
}

} // namespace

RECT PreviewDestination(int cw, int ch, int pw, int ph, bool allowEnlarging, bool centre) {
    if (cw <= 0 || ch <= 0 || pw <= 0 || ph <= 0)
        return RECT{};
    // The 4 pixels leave two on each side, the width of the sunken edge. A 400 x 100 picture in a
    // 204 x 104 client gets min(0.5, 1) = 0.5, thus 200 x 50 and, centred, the rectangle (2, 27,
    // 202, 77).
    double scale = std::min(double(cw - 4) / pw, double(ch - 4) / ph);
    if (!allowEnlarging)
        scale = std::min(scale, 1.0);
    // A client side of 4 pixels or less leaves no room.
    if (scale <= 0)
        return RECT{};
    // A very flat picture keeps one pixel: 1000 x 1 at scale 0.2 would otherwise round to height
    // 0.
    const int w = std::max(1, int(std::lround(pw * scale)));
    const int h = std::max(1, int(std::lround(ph * scale)));
    if (!centre)
        return RECT{0, 0, w, h};
    const int left = (cw - w) / 2, top = (ch - h) / 2;
    return RECT{left, top, left + w, top + h};
}

WK_BEGIN_MESSAGE_MAP(CImagePreview, wk::Wnd)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_SIZE()
WK_END_MESSAGE_MAP()

void CImagePreview::SetPicture(gfx::Image picture) {
    // The back buffer keeps the former picture until the next paint.
    m_Picture = std::move(picture);
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

void CImagePreview::PaintBackBuffer() {
    RECT client{};
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0) {
        m_BackBuffer.Destroy();
        return;
    }
    // The buffer is allocated anew just when the client size has changed.
    if (m_BackBuffer.Width() != w || m_BackBuffer.Height() != h)
        if (!m_BackBuffer.Create(w, h))
            return;
    if (m_bFillBackground) {
        const COLORREF fill = m_nBackgroundColor >= 0 ? wk::GetSysColor(m_nBackgroundColor)
                                                      : wk::GetSysColor(wk::COLOR_WINDOW);
        m_BackBuffer.Fill(ArgbOf(fill));
    } else {
        Checkerboard(m_BackBuffer);
        // Goes over the checkerboard's outermost pixels, so it must follow it.
        SunkenEdge(m_BackBuffer);
    }
    if (!m_Picture.IsNull()) {
        const RECT dest = PreviewDestination(w, h, m_Picture.Width(), m_Picture.Height(),
                                             m_bAllowEnlarging, m_bCenter);
        DrawScaled(m_BackBuffer, m_Picture, dest, m_bBlend);
    }
}

void CImagePreview::OnPaint() {
    wk::PaintCanvas dc(this);
    PaintBackBuffer();
    if (!m_BackBuffer.IsNull())
        dc.DrawImage(0, 0, m_BackBuffer);
}

void CImagePreview::OnLButtonDown(UINT, POINT pt) {
    if (m_hCursor)
        wk::SetCursor(m_hCursor);
    if (m_BackBuffer.IsNull() || !m_ColorCallback)
        return;
    // The buffer has the size of the last paint, which need not be the current client size.
    if (pt.x < 0 || pt.y < 0 || pt.x >= m_BackBuffer.Width() || pt.y >= m_BackBuffer.Height())
        return;
    m_ColorCallback(ColorRefOf(m_BackBuffer.GetPixel(pt.x, pt.y)));
}

void CImagePreview::OnMouseMove(UINT, POINT) {
    if (m_hCursor)
        wk::SetCursor(m_hCursor);
}

void CImagePreview::OnLButtonUp(UINT, POINT) {
    if (m_hCursor)
        wk::SetCursor(m_hCursor);
}

void CImagePreview::OnSize(UINT, int, int) {
    // The scale depends on the whole client area, so all of it is redrawn, and at once, which
    // brings the back buffer to the new size.
    RedrawWindow(nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_ERASE | wk::RDW_UPDATENOW);
}

} // namespace qc::ui
