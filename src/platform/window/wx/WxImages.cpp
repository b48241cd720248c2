/*
 * Carries pictures from the window layer to the toolkit through wxImage, changing the pixel layout
 * on the way. The SVG callback is handed to the image manager once and then runs for each drawing
 * it asks for, while cursors are converted on request from their stored planes. Both paths report
 * failure as false.
 */
#include "platform/window/wx/WxImages.h"

#include <wx/bmpbndl.h>
#include <wx/cursor.h>
#include <wx/image.h>

#include <cstring>
#include <string>

#include "platform/window/core/Cursor.h"
#include "platform/window/core/ImageManager.h"

namespace wk::wxb {

void InstallSvgRasterizer() {
    SetSvgRasterizer([](const std::string& svg, int width, int height, gfx::Image& out) {
        // FromSVG parses a zero-terminated copy in place.
        std::string text = svg;
        wxBitmapBundle bundle = wxBitmapBundle::FromSVG(text.data(), wxSize(width, height));
        if (!bundle.IsOk())
            return false;
        wxImage image = bundle.GetBitmap(wxSize(width, height)).ConvertToImage();
        // The loop below indexes the source by the requested width, so a bitmap of another size
        // would give shifted pixels or reads past its end.
        if (!image.IsOk() || image.GetWidth() != width || image.GetHeight() != height)
            return false;
        if (!out.Create(width, height))
            return false;
        const unsigned char* rgb = image.GetData();
        const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = out.Row(y);
            for (int x = 0; x < width; ++x) {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                // Rows of the result hold blue, green, red, alpha, while wxImage packs red, green,
                // blue and keeps alpha apart: for x = 2 in row 0, bytes 6 to 8 of rgb go to bytes
                // 8 to 10 of the row.
                row[x * 4 + 0] = rgb[i * 3 + 2];
                row[x * 4 + 1] = rgb[i * 3 + 1];
                row[x * 4 + 2] = rgb[i * 3 + 0];
                row[x * 4 + 3] = alpha ? alpha[i] : 255;
            }
        }
        return true;
    });
}

bool MakeToolkitCursor(HCURSOR c, wxCursor& out) {
    const CursorPlanes* planes = GetCursorPlanes(c);
    if (!planes)
        return false;
    const gfx::Image picture = CursorToImage(*planes);
    wxImage image(picture.Width(), picture.Height());
    // The alpha plane must exist before SetAlpha can write to it.
    image.InitAlpha();
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint32_t argb = picture.GetPixel(x, y);
            image.SetRGB(x, y, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
            image.SetAlpha(x, y, argb >> 24);
        }
    }
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, planes->hotSpot.x);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, planes->hotSpot.y);
    out = wxCursor(image);
    return out.IsOk();
}

} // namespace wk::wxb
