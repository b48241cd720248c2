// Windows metafiles through libwmf, played into a true-colour canvas at 96 dots per inch.

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include "platform/imagekit/DecoderSupport.h"

namespace imgkit::detail {
namespace {

constexpr double kDotsPerInch = 96.0;

struct WmfSession {
    wmfAPI* api = nullptr;
    ~WmfSession() {
        if (api)
            wmf_api_destroy(api);
    }
};

} // namespace

bool DecodeWmf(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    if (size < 18 || size > std::size_t(LONG_MAX))
        return Fail(error, "not a metafile", out);
    WmfSession s;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&s.api, flags, &options) != wmf_E_None)
        return Fail(error, "metafile player not available", out);
    wmfD_Rect bbox{};
    unsigned int width = 0, height = 0;
    if (wmf_mem_open(s.api, const_cast<std::uint8_t*>(data), long(size)) != wmf_E_None ||
        wmf_scan(s.api, 0, &bbox) != wmf_E_None ||
        wmf_display_size(s.api, &width, &height, kDotsPerInch, kDotsPerInch) != wmf_E_None)
        return Fail(error, "metafile damaged", out);
    if (!SizeAllowed(width, height, MaxPixels()))
        return FailSize(error, width, height, out);
    wmf_gd_t* device = WMF_GD_GetData(s.api);
    device->type = wmf_gd_image;
    device->bbox = bbox;
    device->width = width;
    device->height = height;
    if (wmf_play(s.api, 0, &bbox) != wmf_E_None || !device->gd_image)
        return Fail(error, "metafile damaged", out);
    const int* pixels = wmf_gd_image_pixels(device->gd_image);
    if (!pixels || !Allocate(out, width, height))
        return Fail(error, "metafile damaged", out);
    // True-colour words: 7-bit alpha (0 opaque, 127 transparent), then R, G, B.
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
        const unsigned word = unsigned(pixels[i]);
        const unsigned alpha = 127 - std::min(127u, word >> 24 & 0x7F);
        Put(&out.bgra[i * 4], std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16),
            std::uint8_t(alpha == 127 ? 255 : alpha * 2));
    }
    Describe(out, kFormatWmf, 32, 0, kColorRgb);
    return true;
}

} // namespace imgkit::detail
