/*
 * Holds a picture as one block of four-byte pixels in the order blue, green, red, alpha, with
 * straight alpha and no padding between rows. Create sets size and row order together, and Row
 * turns a picture row into its place in storage, so the pixel access and the PNG export work the
 * same for both row orders. Single-pixel access is bounds-checked and ignores points outside.
 */
#include "platform/gfx/Image.h"

#include <cairo.h>

#include <cstring>

#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"

namespace gfx {

// The old picture is dropped before the size is checked, so a refused size leaves an empty image,
// not the previous one.
bool Image::Create(int width, int height, bool bottomUp) {
    Destroy();
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        QC_LOG_ERROR("size %dx%d refused", width, height);
        return false;
    }
    // Widened to size_t before multiplying so the product is not computed in int. The zero fill
    // makes a new picture fully transparent black.
    m_Pixels.assign(size_t(width) * size_t(height) * 4u, 0);
    m_Width = width;
    m_Height = height;
    m_BottomUp = bottomUp;
    return true;
}

void Image::Destroy() {
    m_Pixels.clear();
    // clear alone keeps the capacity, so this asks the vector to give the memory back too.
    m_Pixels.shrink_to_fit();
    m_Width = m_Height = 0;
    m_BottomUp = false;
}

// Outside the picture the result is 0, which a caller cannot tell from a transparent black pixel.
std::uint32_t Image::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return 0;
    const std::uint8_t* p = Row(y) + size_t(x) * 4u;
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void Image::SetPixel(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    std::uint8_t* p = Row(y) + size_t(x) * 4u;
    p[0] = std::uint8_t(argb);
    p[1] = std::uint8_t(argb >> 8);
    p[2] = std::uint8_t(argb >> 16);
    p[3] = std::uint8_t(argb >> 24);
}

void Image::Fill(std::uint32_t argb) {
    if (IsNull())
        return;
    std::uint8_t px[4] = {std::uint8_t(argb), std::uint8_t(argb >> 8), std::uint8_t(argb >> 16),
                          std::uint8_t(argb >> 24)};
    // Walks the storage directly, as row order does not matter when every pixel gets the same
    // value.
    for (size_t i = 0; i < m_Pixels.size(); i += 4)
        std::memcpy(&m_Pixels[i], px, 4);
}

bool Image::SavePng(const std::string& path, std::string* error) const {
    if (IsNull()) {
        QC_LOG_ERROR("empty image, \"%s\" not written", path.c_str());
        if (error)
            *error = path + ": an empty picture, not written";
        return false;
    }
    // cairo wants premultiplied rows top-down.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_Width, m_Height);
    cairo_surface_flush(surface);
    std::uint8_t* dst = cairo_image_surface_get_data(surface);
    // cairo chooses its own row length, which may include padding, so destination rows are stepped
    // by this and not by width * 4.
    const int dstStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < m_Height; ++y) {
        const std::uint8_t* s = Row(y);
        std::uint8_t* d = dst + size_t(y) * size_t(dstStride);
        for (int x = 0; x < m_Width; ++x, s += 4, d += 4) {
            const unsigned a = s[3];
            // Scales by alpha with rounding: 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
            // At alpha 255 the value is unchanged, and no channel can exceed its alpha.
            d[0] = std::uint8_t((s[0] * a + 127) / 255);
            d[1] = std::uint8_t((s[1] * a + 127) / 255);
            d[2] = std::uint8_t((s[2] * a + 127) / 255);
            d[3] = std::uint8_t(a);
        }
    }
    // Tells cairo that the pixels were changed behind its back; it must come after the writes and
    // before the encoding.
    cairo_surface_mark_dirty(surface);
    // Encoded in memory and saved by the program's one save, which refuses a device, FIFO or
    // folder and replaces a file only by a whole one.
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // cairo hands over the PNG in pieces, so each is appended. The lambda captures nothing
            // because it has to convert to a plain C function pointer, and the string arrives
            // through closure.
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    // Released before the status is looked at, so the failure path does not leak the surface.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        QC_LOG_ERROR("\"%s\" not written: %s", path.c_str(), cairo_status_to_string(status));
        if (error)
            *error = path + ": not written: " + cairo_status_to_string(status);
        return false;
    }
    if (const qc::fsutil::FileResult saved = qc::fsutil::SaveFileAtomically(path, png); !saved) {
        QC_LOG_ERROR("%s", saved.message.c_str());
        if (error)
            *error = saved.message;
        return false;
    }
    return true;
}

} // namespace gfx
