/*
 * Puts icons on the themed button, works out how large they appear and paints the corner marker.
 * Both SVG loaders end in SetVectorIcon, which stores the picture's natural size in
 * m_szNaturalIcon before the base class gets the icon; raster pictures reset that size.
 * GetImageSize reads it later and leaves the arithmetic to FitIconSize. When the normal picture
 * does not load, the loaders return before touching the button, so the previous icon stays.
 */
#include "ui/controls/XTPButtonEx.h"

#include <cmath>

#include "ui/icons/IconLoader.h"

namespace qc::ui {

namespace {

// The vector picture of an "SVG" resource; null when missing or not an SVG picture.
std::unique_ptr<wk::Icon> LoadVector(const std::string& name, SIZE iconSize) {
    // Only the width counts. A width of 0, which leaves the sizing to the button, becomes 32 so
    // that the loader still gets a positive size.
    return LoadSvgIcon(name, iconSize.cx > 0 ? int(iconSize.cx) : 32);
}

} // namespace

bool CXTPButtonEx::SetSvgIcon(SIZE iconSize, const std::string& name, BOOL redraw) {
    return SetSvgIcons(iconSize, name, nullptr, redraw);
}

bool CXTPButtonEx::SetSvgIcons(SIZE iconSize, const std::string& normal, const char* highlighted,
                               BOOL redraw) {
    std::unique_ptr<wk::Icon> icon = LoadVector(normal, iconSize);
    if (!icon)
        return false;
    if (highlighted) {
        if (std::unique_ptr<wk::Icon> hot = LoadVector(highlighted, iconSize))
            (void)icon->SetVectorIcon(hot->Get(wk::ImageNormal)->svg, wk::ImageHot);
    }
    return SetVectorIcon(iconSize, std::move(icon), redraw);
}

bool CXTPButtonEx::SetVectorIcon(SIZE iconSize, std::shared_ptr<const wk::Icon> icon, BOOL redraw) {
    if (!icon || !icon->IsVectorIcon())
        return false;
    // Read before the move in the next line, after which icon may be empty.
    m_szNaturalIcon = wk::GetSvgSize(icon->Get(wk::ImageNormal)->svg);
    SetIcon(iconSize, std::move(icon), redraw);
    return true;
}

bool CXTPButtonEx::SetIconsByName(SIZE iconSize, const std::string& normal, const char* highlighted,
                                  BOOL redraw) {
    const gfx::Image picture = LoadPictureResource(normal);
    if (picture.IsNull())
        return false;
    const wk::DpiValue dpi = wk::Dpi();
    if (dpi.x != 96 || dpi.y != 96)
        SetImageDpiScaling(TRUE);
    auto icon = std::make_shared<wk::Icon>(picture.Width());
    (void)icon->SetRasterIcon(picture, wk::ImageNormal);
    if (highlighted)
        (void)icon->SetRasterIcon(LoadPictureResource(highlighted), wk::ImageHot);
    m_szNaturalIcon = SIZE{0, 0};
    SetIcon(iconSize, std::move(icon), redraw);
    return true;
}

void CXTPButtonEx::SetMarker(BOOL show, BOOL updateNow) {
    m_bShowMarker = show;
    if (!m_hWnd)
        return;
    Invalidate(TRUE);
    if (updateNow)
        UpdateWindow();
}

SIZE CXTPButtonEx::FitIconSize(SIZE area, SIZE natural, double scale) {
    SIZE size{};
    if (natural.cx <= 0 || natural.cy <= 0) {
        size.cx = size.cy = std::min(area.cx, area.cy);
    } else {
        const double ratio = double(natural.cx) / double(natural.cy);
        // For 100 x 40 and a natural 48 x 24 the ratio is 2: the height 40 stays and the width
        // becomes 80. A square area takes the other branch and keeps its width.
        if (area.cx > area.cy)
            size = SIZE{LONG(std::lround(area.cy * ratio)), area.cy};
        else
            size = SIZE{area.cx, LONG(std::lround(area.cx / ratio))};
    }
    return SIZE{LONG(std::lround(size.cx * scale)), LONG(std::lround(size.cy * scale))};
}

SIZE CXTPButtonEx::GetImageSize() {
    const SIZE size = ThemedButton::GetImageSize();
    // A size from the base class wins if either side is set; only a vector icon without one is
    // fitted below.
    if (!GetIcon() || !GetIcon()->IsVectorIcon() || size.cx != 0 || size.cy != 0)
        return size;
    RECT area = GetContentRect();
    // Negative amounts shrink the rectangle, on a very small button past zero, hence the clamps
    // below.
    if (m_bDeflateByGap)
        InflateRect(&area, -GetBorderGap(), -GetBorderGap());
    const SIZE fitted =
        FitIconSize(SIZE{std::max<LONG>(0, area.Width()), std::max<LONG>(0, area.Height())},
                    m_szNaturalIcon, m_dIconScale);
    return SIZE{std::max<LONG>(0, fitted.cx), std::max<LONG>(0, fitted.cy)};
}

void CXTPButtonEx::DrawButton(gfx::Canvas& dc) {
    ThemedButton::DrawButton(dc);
    if (!m_bShowMarker)
        return;
    RECT r{};
    GetClientRect(&r);
    // Adding half of 96 rounds to the nearest pixel: 3 at 96 DPI, (432 + 48) / 96 = 5 at 144.
    const int side = (3 * wk::Dpi().x + 48) / 96;
    const RECT marker{r.right - side, r.bottom - 1 - side, r.right, r.bottom - 1};
    dc.FillSolidRect(marker, IsWindowEnabled() ? m_clrMarker : m_clrMarkerDisabled);
}

} // namespace qc::ui
