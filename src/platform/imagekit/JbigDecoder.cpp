// Bi-level JBIG through jbigkit; the header's size is checked before jbigkit allocates the page.

// jbigkit's header declares C functions without saying so.
extern "C" {
#include <jbig.h>
}

#include "platform/imagekit/DecoderSupport.h"

namespace imgkit::detail {
namespace {

// Ties jbg_dec_free to scope, so each early return in DecodeJbig releases the decoder. Copying is
// deleted because two copies would free the same buffers.
struct JbigState {
    jbg_dec_state state;
    JbigState() { jbg_dec_init(&state); }
    ~JbigState() { jbg_dec_free(&state); }
    JbigState(const JbigState&) = delete;
    JbigState& operator=(const JbigState&) = delete;
};

} // namespace

// The 20-byte header: DL, D, planes, 0, width, height, stripe rows, MX, MY, order, options.
bool LooksLikeJbig(const std::uint8_t* data, std::size_t size) {
    // The length test comes first, so input under 20 bytes is refused before a header byte is
    // read.
    return size >= 20 && data[0] <= data[1] && data[1] < 32 && data[2] >= 1 && data[3] == 0 &&
           Be32(data + 4) > 0 && Be32(data + 8) > 0 && Be32(data + 12) > 0 && data[16] <= 127 &&
           (data[18] & 0xF0) == 0 && (data[19] & 0x80) == 0;
}

bool DecodeJbig(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    if (!LooksLikeJbig(data, size))
        return Fail(error, "not a JBIG picture", out);
    // Only plane 0 is fetched below, so further planes would be dropped silently.
    if (data[2] != 1)
        return Fail(error, "JBIG with more than one plane not supported", out);
    const std::uint32_t width = Be32(data + 4), height = Be32(data + 8);
    if (!SizeAllowed(width, height, MaxPixels()))
        return FailSize(error, width, height, out);
    JbigState jbig;
    // The limit has to be set before the first jbg_dec_in call, which starts allocating.
    jbg_dec_maxsize(&jbig.state, width, height);
    std::size_t used = 0;
    const int result = jbg_dec_in(&jbig.state, const_cast<unsigned char*>(data), size, &used);
    // All the input is handed over in one call, so a request for more bytes can only mean that it
    // is cut short.
    if (result != JBG_EOK)
        return Fail(error, result == JBG_EAGAIN ? "JBIG data truncated" : "JBIG data damaged", out);
    const unsigned long w = jbg_dec_getwidth(&jbig.state), h = jbg_dec_getheight(&jbig.state);
    const unsigned char* bits = jbg_dec_getimage(&jbig.state, 0);
    if (!bits || !Allocate(out, std::int64_t(w), std::int64_t(h)))
        return FailSize(error, std::int64_t(w), std::int64_t(h), out);
    // Rows are padded to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes.
    const std::size_t stride = (w + 7) / 8;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // The leftmost pixel is the highest bit, so x = 10 tests byte 1 with 0x20.
            const bool black =
                bits[stride * std::size_t(y) + std::size_t(x) / 8] & (0x80 >> (x % 8));
            const std::uint8_t v = black ? 0 : 255;
            Put(PixelAt(out, x, y), v, v, v);
        }
    Describe(out, kFormatJbig, 1, 2, kColorPalette);
    return true;
}

} // namespace imgkit::detail
