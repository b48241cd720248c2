#include "pixel/image/PngDecode.h"

#include <png.h>

#include <cstring>
#include <new>

namespace qc::pixel {

bool DecodePngBgra(const std::uint8_t* data, std::size_t size, DecodedPicture& out,
                   std::string* error) {
    out = DecodedPicture();
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        out = DecodedPicture();
        return false;
    };
    if (size == 0 || size > kMaxEncodedImageBytes)
        return fail("not a PNG picture of a size read here");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return fail(std::string("not a PNG picture: ") + image.message);
    const std::int64_t pixels = std::int64_t(image.width) * image.height;
    if (pixels == 0 || pixels > kMaxDecodedImagePixels) {
        png_image_free(&image);
        return fail("a PNG picture of " + std::to_string(image.width) + " × " +
                    std::to_string(image.height) + " pixels, more than the " +
                    std::to_string(kMaxDecodedImagePixels) + " read");
    }
    image.format = PNG_FORMAT_BGRA;
    try {
        out.bgra.resize(std::size_t(PNG_IMAGE_SIZE(image)));
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        return fail("not enough memory for the PNG picture");
    }
    if (!png_image_finish_read(&image, nullptr, out.bgra.data(), 0, nullptr)) {
        const std::string why = image.message;
        png_image_free(&image);
        return fail("damaged PNG picture: " + why);
    }
    out.width = std::int32_t(image.width);
    out.height = std::int32_t(image.height);
    return true;
}

} // namespace qc::pixel
