// The canvas window's painting: the paper, grid, margin frame, alignment guides, objects and the
// auto-scroll mark, composed in the canvas image and copied to the window.
#include <algorithm>
#include <cmath>

#include "pixel/core/AppCallbacks.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/CanvasRaster.h"
#include "ui/canvas/DiagramEditor.h"

namespace qc::ui {

using namespace wk;
using canvas::Blend;
using canvas::PixelView;
using canvas::Rgba;
using canvas::RoundToInt;

namespace {

PixelView ViewOf(pixel::CBufferedImage& image) {
    std::uint8_t* pixels = image.GetBits();
    if (!pixels || image.BitsPerPixel() != 32)
        return {};
    return {pixels, image.Width(), image.Height(), image.Stride()};
}

// Swaps the low and the third byte: a colour field (red low) as the image's 0xAARRGGBB.
std::uint32_t SwapRedBlue(std::uint32_t c) {
    return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}

const pixel::StripeOptions* FillOptions() {
    return settings::GetAppParams().ThreadsForObjects ? pixel::DefaultStripeOptions() : nullptr;
}

int Scaled(int n) {
    return wk::ScaleX(n);
}

} // namespace

void CDiagramEditor::DrawBackground(pixel::CBufferedImage& image, const RECT& paper) {
    EraseBackground(image, paper);
    if (m_ShowGrid)
        DrawGrid(image, paper, m_Zoom);
    if (m_ShowMargins)
        DrawMargins(image, paper, m_Zoom);
    if (m_ShowAlignment)
        DrawAlignmentGuides(image, m_Zoom);
    DrawObjects(image, m_Zoom);
    // The paper markers are not offered: DrawSelectionMarkers has nothing to draw.
    if (m_AutoScroll)
        DrawPanMarker(image);
}

void CDiagramEditor::FillBackgroundImage(pixel::CBufferedImage& image) {
    image.FillWithOptions(m_NonClientColor | 0xFF000000u, FillOptions());
}

void CDiagramEditor::EraseBackground(pixel::CBufferedImage& image, const RECT& paper) {
    const std::uint32_t c = SwapRedBlue(m_BackgroundColor);
    const int w = paper.right - paper.left, h = paper.bottom - paper.top;
    if (m_FillPaper && (c >> 24) == 0xFF)
        image.FillRect(paper.left, paper.top, w, h, c, FillOptions());
    else
        image.DrawCheckerboard(paper.left, paper.top, w, h, m_FillPaper ? c : 0, FillOptions());
    image.SetOpaque(true);
}

void CDiagramEditor::DrawGrid(pixel::CBufferedImage& image, const RECT& paper, double zoom) {
    const SIZE size = GetPaperSize();
    // A spacing below one unit draws no grid.
    if (m_GridSize.cx < 1 || m_GridSize.cy < 1 || !(zoom > 0))
        return;
    const PixelView v = ViewOf(image);
    if (!v.row0)
        return;
    const settings::AppParams& params = settings::GetAppParams();
    const Rgba colour = params.DetectGridColor ? Rgba::FromColorRef(m_GridColor | 0xFF000000u)
                                               : Rgba::FromColorRef(params.GridColor);
    const Blend rule = params.GridInvColor ? Blend::Difference : Blend::Normal;
    const POINT o = image.Origin();
    const int columns = size.cx / m_GridSize.cx, rows = size.cy / m_GridSize.cy;
    const double gx = m_GridSize.cx * zoom, gy = m_GridSize.cy * zoom;
    const int top = paper.top - o.y, bottom = paper.bottom - o.y;
    const int left = paper.left - o.x, right = paper.right - o.x;
    // Only the lines that reach the image are visited.
    const auto firstIndex = [](int lo, double step) {
        return std::max(0, int(std::floor(lo / step)) - 1);
    };
    const int i0 = firstIndex(-left - 1, gx), j0 = firstIndex(-top - 1, gy);
    if (params.GridAsDots) {
        for (int i = i0; i <= columns; ++i) {
            const int x = RoundToInt(i * gx) + paper.left - o.x;
            if (x >= v.width)
                break;
            canvas::DrawDottedColumn(v, x, top, bottom + 1, gy, colour, rule);
        }
        return;
    }
    for (int i = i0; i <= columns; ++i) {
        const int x = RoundToInt(i * gx) + paper.left - o.x;
        if (x >= v.width)
            break;
        canvas::DrawAliasedLine(v, x, top, x, bottom, colour, rule);
    }
    for (int j = j0; j <= rows; ++j) {
        const int y = RoundToInt(j * gy) + paper.top - o.y;
        if (y >= v.height)
            break;
        canvas::DrawAliasedLine(v, left, y, right, y, colour, rule);
    }
}

void CDiagramEditor::DrawMargins(pixel::CBufferedImage& image, const RECT& paper, double zoom) {
    const PixelView v = ViewOf(image);
    if (!v.row0)
        return;
    const POINT o = image.Origin();
    const int xl = paper.left + RoundToInt(m_Margins.left * zoom) - o.x;
    const int yt = paper.top + RoundToInt(m_Margins.top * zoom) - o.y;
    const int xr = paper.right - RoundToInt(m_Margins.right * zoom) - 1 - o.x;
    const int yb = paper.bottom - RoundToInt(m_Margins.bottom * zoom) - 1 - o.y;
    const Rgba c = Rgba::FromColorRef(m_MarginColor);
    const Blend rule = settings::GetAppParams().MarginInvColor ? Blend::Difference : Blend::Normal;
    canvas::DrawAliasedLine(v, xl, yt, xl, yb, c, rule);
    canvas::DrawAliasedLine(v, xr, yt, xr, yb, c, rule);
    canvas::DrawAliasedLine(v, xl, yt, xr, yt, c, rule);
    canvas::DrawAliasedLine(v, xl, yb, xr, yb, c, rule);
}

void CDiagramEditor::DrawAlignmentGuides(pixel::CBufferedImage& image, double zoom) {
    if (!m_Container)
        return;
    Alignment a;
    if (!FindAlignment(true, a, true, true))
        return;
    const PixelView v = ViewOf(image);
    if (!v.row0)
        return;
    const POINT o = image.Origin();
    const Blend rule = m_AlignmentInvert ? Blend::Difference : Blend::Normal;
    const int width = Scaled(1);
    const auto line = [&](bool vertical, double at, std::uint32_t colour) {
        const Rgba c = Rgba::FromColorRef(colour);
        const double pos = at * zoom - (vertical ? o.x : o.y);
        if (width <= 1) {
            const int p = RoundToInt(pos);
            if (vertical)
                canvas::DrawAliasedLine(v, p, 0, p, v.height - 1, c, rule);
            else
                canvas::DrawAliasedLine(v, 0, p, v.width - 1, p, c, rule);
            return;
        }
        const std::vector<CPointD> pts =
            vertical ? std::vector<CPointD>{{pos, 0}, {pos, double(v.height)}}
                     : std::vector<CPointD>{{0, pos}, {double(v.width), pos}};
        canvas::StrokePolyline(v, pts, false, width, c, rule);
    };
    // Each guide in its colour: the margin colour for margin and paper-middle guides.
    if (a.snapX)
        line(true, a.guideX, a.marginX ? m_MarginColor : m_AlignmentColor);
    if (a.snapY)
        line(false, a.guideY, a.marginY ? m_MarginColor : m_AlignmentColor);
}

void CDiagramEditor::DrawObjects(pixel::CBufferedImage& image, double zoom) {
    if (!m_Container)
        return;
    gfx::Canvas* dc = image.GetDC();
    if (!dc)
        return;
    const POINT o = image.Origin();
    dc->SetViewportOrg(-o.x, -o.y);
    for (int i = 0; i < m_Container->GetSize(); ++i)
        if (CDiagramEntity* e = m_Container->GetAt(i))
            e->DrawObject(*dc, zoom);
    // The drawing surface stays with the image: it draws straight into the pixels.
}

void CDiagramEditor::DrawSelectionMarkers(pixel::CBufferedImage&) {}

void CDiagramEditor::DrawPanMarker(pixel::CBufferedImage& image) {
    const PixelView v = ViewOf(image);
    if (!v.row0)
        return;
    const double x = m_AutoScrollAnchor.x, y = m_AutoScrollAnchor.y;
    canvas::FillPolygon(v, canvas::EllipsePoints(x, y, 16, 16), {255, 255, 255, 255},
                        Blend::Normal);
    canvas::FillPolygon(v, canvas::EllipsePoints(x, y, 4, 4), {0xC0, 0xC0, 0xC0, 255},
                        Blend::Normal);
    canvas::StrokePolyline(v, canvas::EllipsePoints(x, y, 16, 16), true, 1, {0x80, 0x80, 0x80, 255},
                           Blend::Normal);
    canvas::StrokePolyline(v, canvas::EllipsePoints(x, y, 4, 4), true, 1, {0x80, 0x80, 0x80, 255},
                           Blend::Normal);
}

void CDiagramEditor::Print(pixel::CBufferedImage& image, const RECT& paper, double zoom) {
    UnselectAll();
    EraseBackground(image, paper);
    DrawObjects(image, zoom);
}

void CDiagramEditor::OnPaint() {
    wk::PaintCanvas dc(this);
    if (m_PaintMode == 2) {
        if (m_Presenter)
            m_Presenter->Draw(dc);
        return;
    }
    RECT client{};
    GetClientRect(&client);
    const int w = client.right - client.left, h = client.bottom - client.top;
    if (w <= 0 || h <= 0)
        return;
    const POINT off = GetScrollOffset();
    const SIZE size = GetPaperSize();
    const RECT paper{0, 0, std::max(1, RoundToInt(size.cx * m_Zoom)),
                     std::max(1, RoundToInt(size.cy * m_Zoom))};
    if (m_PaintMode == 1) {
        if (!m_CanvasImage.Pixels() && m_CanvasImage.TextureId() == -1) {
            if (!m_CanvasImage.CreateDIB(w, h, 32))
                return;
            FillBackgroundImage(m_CanvasImage);
        }
        m_CanvasImage.SetOrigin(off.x, off.y);
    } else {
        if (m_CanvasImage.Pixels() && m_CanvasImage.Width() == w && m_CanvasImage.Height() == h) {
            m_CanvasImage.ResetOriginAndOpaque();
        } else {
            m_CanvasImage.Release();
            if (!m_CanvasImage.CreateDIB(w, h, 32))
                return;
        }
        FillBackgroundImage(m_CanvasImage);
        m_CanvasImage.SetOrigin(off.x, off.y);
        DrawBackground(m_CanvasImage, paper);
    }
    m_CanvasImage.BitBltToDC(&dc, 0, 0, w, h, 0x00CC0020);
    // The rubber band over a copy of the canvas image: translucent blue inside, a dotted frame.
    if (m_InteractMode == InteractRubberBand) {
        RECT band = m_RubberBand;
        if (band.left > band.right)
            std::swap(band.left, band.right);
        if (band.top > band.bottom)
            std::swap(band.top, band.bottom);
        if (band.right - band.left > 2 && band.bottom - band.top > 2)
            dc.FillRectArgb({band.left + 1, band.top + 1, band.right - 1, band.bottom - 1},
                            gfx::Color(0x190000FFu));
        dc.SaveDC();
        dc.SelectBrush(gfx::Brush::Null());
        dc.SelectPen(gfx::Pen{gfx::PS_DOT, 1.0, gfx::Color(0xFF000000u)});
        dc.Rectangle(band);
        dc.RestoreDC();
    }
}

void CDiagramEditor::SetPaintMode(int mode) {
    if (mode == 2 && m_PaintMode != 2 && m_Presenter)
        m_Presenter->Reset();
    m_PaintMode = mode;
}

CCanvasPresenter* CDiagramEditor::GetCanvasPresenter() {
    if (!m_Presenter) {
        m_Presenter = media::MakeRef<CCanvasPresenter>(IsWindow() ? GetSafeHwnd() : HWND(0));
        const SIZE client = GetClientSize();
        m_Presenter->SetTargetSize(client.cx, client.cy);
    }
    return m_Presenter.Get();
}

LRESULT CDiagramEditor::OnPresentedFrame(WPARAM, LPARAM) {
    if (m_PaintMode == 2 && IsWindow())
        Invalidate(FALSE);
    return 0;
}

void CDiagramEditor::RepaintNow() {
    if (IsWindow())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

SIZE CDiagramEditor::GetClientSize() const {
    RECT r{};
    if (IsWindow())
        GetClientRect(&r);
    return {r.right - r.left, r.bottom - r.top};
}

POINT CDiagramEditor::GetScrollPosition() const {
    if (!IsWindow())
        return {0, 0};
    return {GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)};
}

} // namespace qc::ui
