/*
 * Turns a picture file into an image, scales it and paints it in a small window.
 * LoadTemplateThumbnail decodes the file or falls back to a built-in picture, and the box keeps
 * the image at its original size. Scaling and dimming are done anew at each paint, so a resize or
 * a change of background needs no cached copy to be kept in step.
 */
#include "ui/templates/TemplateThumbnail.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/imagekit/ImageKit.h"
#include "platform/window/core/PaintCanvas.h"
#include "ui/icons/IconLoader.h"

namespace qc::ui {

gfx::Image LoadPictureFile(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return {};
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    imgkit::Picture picture;
    gfx::Image image;
    if (bytes.empty() || !imgkit::Decode(bytes.data(), bytes.size(), 0, picture) ||
        !image.Create(picture.width, picture.height))
        return {};
    // Copied row by row, because the decoded rows are packed at width * 4 bytes while the image's
    // rows lie Stride() bytes apart.
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.bgra.data() + std::size_t(y) * std::size_t(picture.width) * 4,
                    std::size_t(picture.width) * 4,
                    image.Bits() + std::ptrdiff_t(y) * image.Stride());
    return image;
}

gfx::Image StretchPictureHalftone(const gfx::Image& src, int w, int h) {
    gfx::Image out;
    if (w <= 0 || h <= 0 || src.IsNull() || !out.Create(w, h))
        return {};
    const int sw = src.Width(), sh = src.Height();
    for (int y = 0; y < h; ++y) {
        // Integer spans that meet without gaps: 5 source rows on 2 target rows give 0-1 and 2-4.
        // When enlarging, a span could be empty, so max keeps at least one source row: 2 rows on 4
        // give 0, 0, 1, 1.
        const int y0 = y * sh / h, y1 = std::max(y0 + 1, (y + 1) * sh / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * sw / w, x1 = std::max(x0 + 1, (x + 1) * sw / w);
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint32_t p = src.GetPixel(sx, sy);
                    for (int k = 0; k < 4; ++k)
                        sum[k] += (p >> (8 * k)) & 0xFF;
                }
            const std::uint32_t n = std::uint32_t((y1 - y0) * (x1 - x0));
            std::uint32_t v = 0;
            // Adding n / 2 rounds to nearest: a sum of 3 over 2 pixels gives 2, not 1.
            for (int k = 0; k < 4; ++k)
                v |= ((sum[k] + n / 2) / n) << (8 * k);
            out.SetPixel(x, y, v | 0xFF000000u);
        }
    }
    return out;
}

gfx::Image LoadTemplateThumbnail(const std::string& thumbnailPath) {
    gfx::Image picture = LoadPictureFile(thumbnailPath);
    if (picture.IsNull())
        picture = LoadPictureResource("IDR_PNG_DEF_TRANSITION");
    return picture;
}

WK_BEGIN_MESSAGE_MAP(CTemplateThumbnailBox, wk::Wnd)
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

void CTemplateThumbnailBox::SetPicture(const gfx::Image& picture) {
    m_Picture = picture;
    // The picture may be set before the window exists; it is kept and shown at the first paint. No
    // erase is asked for, since painting covers the whole client area.
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CTemplateThumbnailBox::SetDimmed(bool dimmed, COLORREF background) {
    // Nothing is redrawn when neither value changes, so callers may repeat the call freely.
    if (m_bDimmed == dimmed && m_Background == background)
        return;
    m_bDimmed = dimmed;
    m_Background = background;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CTemplateThumbnailBox::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT c{};
    GetClientRect(&c);
    gfx::Image out = StretchPictureHalftone(m_Picture, c.right - c.left, c.bottom - c.top);
    // Without a picture, or with an empty client area, just the background is filled in.
    if (out.IsNull()) {
        dc.FillSolidRect(c, m_Background);
        return;
    }
    // COLORREF has red in its lowest byte and the image has blue there, so the background is
    // repacked first. The weights 128 and 127 add up to 255: a channel of 0 over 240 gives (240 *
    // 127 + 127) / 255 = 120.
    if (m_bDimmed) {
        // Constant alpha 128 over the background.
        const std::uint32_t b = (GetRValue(m_Background) << 16) | (GetGValue(m_Background) << 8) |
                                GetBValue(m_Background);
        for (int y = 0; y < out.Height(); ++y)
            for (int x = 0; x < out.Width(); ++x) {
                const std::uint32_t p = out.GetPixel(x, y);
                std::uint32_t v = 0xFF000000u;
                for (int k = 0; k < 3; ++k)
                    v |= ((((p >> (8 * k)) & 0xFF) * 128 + ((b >> (8 * k)) & 0xFF) * 127 + 127) /
                          255)
                         << (8 * k);
                out.SetPixel(x, y, v);
            }
    }
    dc.DrawImage(c.left, c.top, out);
}

} // namespace qc::ui
