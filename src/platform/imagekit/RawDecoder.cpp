// Camera RAW through LibRaw: the sizes LibRaw reads from the header are checked before the sensor
// data is unpacked, then the developed 8-bit RGB picture is copied.

#include <libraw/libraw.h>

#include "platform/imagekit/DecoderSupport.h"

namespace imgkit::detail {
namespace {

// Owns the LibRaw handle and the developed picture. The picture is a separate allocation with its
// own release call, so closing the handle would not free it.
struct RawSession {
    libraw_data_t* raw = libraw_init(0);
    libraw_processed_image_t* image = nullptr;
    ~RawSession() {
        if (image)
            libraw_dcraw_clear_mem(image);
        if (raw)
            libraw_close(raw);
    }
};

} // namespace

// RAW files that do not start as TIFF files do.
bool LooksLikeRaw(const std::uint8_t* data, std::size_t size) {
    // Where a marker sits after the start, the length is tested before memcmp reads there: offset
    // 6 plus 8 bytes needs 14.
    return StartsWith(data, size, "FUJIFILM", 8) ||                     // RAF
           (size >= 14 && std::memcmp(data + 6, "HEAPCCDR", 8) == 0) || // CRW
           StartsWith(data, size, "IIRO", 4) || StartsWith(data, size, "IIRS", 4) ||
           StartsWith(data, size, "MMOR", 4) ||                                       // ORF
           StartsWith(data, size, "IIU\0", 4) ||                                      // RW2
           StartsWith(data, size, "FOVb", 4) || StartsWith(data, size, "\0MRM", 4) || // X3F, MRW
           (size >= 12 && std::memcmp(data + 4, "ftypcrx ", 8) == 0);                 // CR3
}

bool DecodeRaw(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    RawSession s;
    if (!s.raw)
        return Fail(error, "out of memory", out);
    // LibRaw reads from this buffer in place, so the data must stay valid until the session ends.
    if (libraw_open_buffer(s.raw, const_cast<std::uint8_t*>(data), size) != LIBRAW_SUCCESS)
        return Fail(error, "not a camera RAW picture", out);
    const libraw_image_sizes_t& sizes = s.raw->sizes;
    // Both the full sensor area and the visible area are tested, since the two sizes can differ.
    if (!SizeAllowed(sizes.raw_width, sizes.raw_height, MaxPixels()) ||
        !SizeAllowed(sizes.width, sizes.height, MaxPixels()))
        return FailSize(error, sizes.raw_width, sizes.raw_height, out);
    // The copy loop below steps one byte per sample; a picture that comes back with other than 8
    // bits is refused.
    s.raw->params.output_bps = 8;
    if (libraw_unpack(s.raw) != LIBRAW_SUCCESS || libraw_dcraw_process(s.raw) != LIBRAW_SUCCESS)
        return Fail(error, "camera RAW data damaged", out);
    int status = 0;
    s.image = libraw_dcraw_make_mem_image(s.raw, &status);
    if (!s.image || status != LIBRAW_SUCCESS || s.image->type != LIBRAW_IMAGE_BITMAP ||
        s.image->bits != 8 || (s.image->colors != 3 && s.image->colors != 1))
        return Fail(error, "camera RAW data damaged", out);
    const unsigned colours = s.image->colors;
    // Divides instead of multiplying, so nothing can overflow: 6000 bytes with 3 colours and width
    // 50 hold 40 rows. The developed picture's own size is used, as processing can turn it.
    if (std::size_t(s.image->data_size) / colours / s.image->width < s.image->height ||
        !Allocate(out, s.image->width, s.image->height))
        return FailSize(error, s.image->width, s.image->height, out);
    const std::uint8_t* src = s.image->data;
    // Source and output advance together, which relies on source rows without padding. LibRaw
    // gives red first, Put takes blue first.
    for (std::size_t i = 0; i < out.bgra.size(); i += 4, src += colours)
        if (colours == 3)
            Put(&out.bgra[i], src[2], src[1], src[0]);
        else
            Put(&out.bgra[i], src[0], src[0], src[0]);
    Describe(out, kFormatRaw, 8 * colours, colours == 1 ? 256 : 0,
             colours == 1 ? kColorPalette : kColorRgb);
    return true;
}

} // namespace imgkit::detail
