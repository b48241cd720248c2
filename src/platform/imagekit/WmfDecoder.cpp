// Windows metafiles through libwmf, played into a true-colour canvas at 96 dots per inch.

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/imagekit/DecoderSupport.h"

namespace imgkit::detail {
namespace {

constexpr double kDotsPerInch = 96.0;
// The most pixels a metafile is drawn at: a frame that claims more (a metafile can claim up to
// 65536 × 65536 in a few bytes) is drawn smaller, keeping its shape. libwmf's canvas, the PNG it
// hands over and the decoded picture each hold the pixels once.
constexpr std::int64_t kMaxMetafilePixels = std::int64_t(1) << 22;

// libwmf writes the played picture as PNG into a FILE (and then frees its canvas): a memory one.
struct MemoryFile {
    char* bytes = nullptr;
    std::size_t size = 0;
    FILE* file = open_memstream(&bytes, &size);
    ~MemoryFile() {
        if (file)
            std::fclose(file);
        std::free(bytes);
    }
};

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
    const std::int64_t pixels = std::int64_t(width) * height;
    if (pixels > kMaxMetafilePixels) {
        const double scale = std::sqrt(double(kMaxMetafilePixels) / double(pixels));
        width = std::max(1u, unsigned(width * scale));
        height = std::max(1u, unsigned(height * scale));
    }
    // A placeable file frames the picture: its rectangle, not the drawing's extent, fills the
    // canvas (libwmf's device units are points).
    if (StartsWith(data, size, "\xD7\xCD\xC6\x9A", 4)) {
        const double inch = Le16(data + 14);
        const double left = std::int16_t(Le16(data + 6)), top = std::int16_t(Le16(data + 8));
        const double right = std::int16_t(Le16(data + 10)), bottom = std::int16_t(Le16(data + 12));
        if (inch > 0 && right > left && bottom > top) {
            bbox.TL.x = float(left * 72 / inch), bbox.TL.y = float(top * 72 / inch);
            bbox.BR.x = float(right * 72 / inch), bbox.BR.y = float(bottom * 72 / inch);
        }
    }
    MemoryFile png;
    wmf_gd_t* device = WMF_GD_GetData(s.api);
    if (!png.file || !(device->flags & WMF_GD_SUPPORTS_PNG))
        return Fail(error, "metafile player cannot hand over pictures", out);
    device->type = wmf_gd_png;
    device->file = png.file;
    device->flags |= WMF_GD_OUTPUT_FILE;
    device->bbox = bbox;
    device->width = width;
    device->height = height;
    if (wmf_play(s.api, 0, &bbox) != wmf_E_None || std::fflush(png.file) != 0 || png.size == 0)
        return Fail(error, "metafile damaged", out);
    if (!DecodePng(reinterpret_cast<const std::uint8_t*>(png.bytes), png.size, out, error))
        return Fail(error, "metafile damaged", out);
    Describe(out, kFormatWmf, 32, 0, kColorRgb);
    return true;
}

} // namespace imgkit::detail
