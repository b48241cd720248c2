/*
 * Bounds the encoded length first, then has the image kit decode with the pixel cap and moves the
 * finished pixels into the caller's picture.
 */
#include "pixel/image/PngDecode.h"

#include <utility>

#include "platform/imagekit/ImageKit.h"

namespace qc::pixel {

bool DecodePngBgra(const std::uint8_t* data, std::size_t size, DecodedPicture& out,
                   std::string* error) {
    // Cleared before any check, so each failing return leaves out empty.
    out = DecodedPicture();
    if (size == 0 || size > kMaxEncodedImageBytes) {
        if (error)
            *error = "not a PNG picture of a size read here";
        return false;
    }
    imgkit::Picture picture;
    if (!imgkit::Decode(data, size, imgkit::kFormatPng, picture, error, kMaxDecodedImagePixels))
        return false;
    out.width = picture.width;
    out.height = picture.height;
    out.bgra = std::move(picture.bgra);
    return true;
}

} // namespace qc::pixel
