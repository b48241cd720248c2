// HEIF through libheif: the primary image, turned as its container says, decoded to interleaved
// RGBA once its size has been checked.

#include <libheif/heif.h>

#include "platform/imagekit/DecoderSupport.h"

namespace imgkit::detail {
namespace {

// Owns the three libheif objects of one decode, so every return path of DecodeHeif frees whatever
// was made by then. They go in reverse order of creation: image, handle, context.
struct HeifSession {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    ~HeifSession() {
        if (image)
            heif_image_release(image);
        if (handle)
            heif_image_handle_release(handle);
        if (context)
            heif_context_free(context);
    }
};

} // namespace

bool LooksLikeHeif(const std::uint8_t* data, std::size_t size) {
    // Twelve bytes cover the box length (4), the type "ftyp" (4) and the major brand (4). Only
    // that major brand is compared; the compatible brands after it are not looked at.
    if (size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0)
        return false;
    for (const char* brand :
         {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif"})
        if (std::memcmp(data + 8, brand, 4) == 0)
            return true;
    return false;
}

bool DecodeHeif(const std::uint8_t* data, std::size_t size, Picture& out, std::string* error) {
    HeifSession s;
    if (!s.context)
        return Fail(error, "out of memory", out);
    // Set before the read, so the limit already holds while libheif parses the container.
    heif_context_set_maximum_image_size_limit(s.context, int(kMaxSide));
    // libheif keeps pointing into data, which must stay valid until the session ends with this
    // call. The handle is asked for only when the read succeeded.
    if (heif_context_read_from_memory_without_copy(s.context, data, size, nullptr).code !=
            heif_error_Ok ||
        heif_context_get_primary_image_handle(s.context, &s.handle).code != heif_error_Ok)
        return Fail(error, "not a readable HEIF picture", out);
    const int width = heif_image_handle_get_width(s.handle);
    const int height = heif_image_handle_get_height(s.handle);
    if (!SizeAllowed(width, height, MaxPixels()))
        return FailSize(error, width, height, out);
    if (heif_decode_image(s.handle, &s.image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          nullptr)
            .code != heif_error_Ok)
        return Fail(error, "HEIF data damaged", out);
    // The copy follows the decoded image's own size, and Allocate checks that size again, since
    // the earlier check saw only what the handle declared.
    const int w = heif_image_get_primary_width(s.image);
    const int h = heif_image_get_primary_height(s.image);
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(s.image, heif_channel_interleaved, &stride);
    if (!plane || stride < w * 4 || !Allocate(out, w, h))
        return Fail(error, "HEIF data damaged", out);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = plane + std::size_t(stride) * std::size_t(y);
        std::uint8_t* dst = PixelAt(out, 0, y);
        // Swaps red and blue on the way from R, G, B, A to B, G, R, A.
        for (int x = 0; x < w; ++x, src += 4, dst += 4)
            Put(dst, src[2], src[1], src[0], src[3]);
    }
    const bool alpha = heif_image_handle_has_alpha_channel(s.handle) != 0;
    Describe(out, kFormatHeif, alpha ? 32 : 24, 0,
             kColorRgb | (alpha ? unsigned(kColorAlpha) : 0u));
    return true;
}

} // namespace imgkit::detail
