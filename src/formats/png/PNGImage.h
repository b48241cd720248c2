#pragma once
// The PNG layer between streams and canvas images: whether a stream holds PNG, decoding a PNG
// stream into an empty canvas image, and writing 32-bit B, G, R, A pixels as PNG (8 bits, colour
// type 2 when opaque else 6, zlib level 1, a white bKGD and a 96 dpi pHYs chunk). Pixels are given
// as the first row to write and a signed stride (negative for bottom-up memory).

#include <cstdint>
#include <string>

#include "platform/win/Stream.h"

class CStorageStream;

namespace qc::pixel {
class CBufferedImage;
}

namespace gfx {
class Image;
}

namespace qc::png {

using pixel::CBufferedImage;

class PNGImage {
public:
    // Whether the stream starts with the PNG signature and holds more than it; the stream's size
    // goes to *size first. A wrong signature is logged.
    static bool CheckPNGHeader(IStream* stream, std::uint64_t* size = nullptr);
    static bool CheckPNGHeader(CStorageStream& stream, std::uint64_t* size = nullptr);

    // Decodes a PNG stream into an image without pixels or texture. Low byte: 1 when the image was
    // filled; high byte: 1 unless decoding itself failed.
    static std::uint16_t DecodePNGToImage(IStream* stream, CBufferedImage* image);
    static bool Filled(std::uint16_t result) { return (result & 0xFF) != 0; }
    static bool DecodeFailed(std::uint16_t result) { return (result >> 8) == 0; }

    // Writes the pixels as PNG at the stream's current position; false on any failure.
    static bool EncodePNG(IStream* stream, const std::uint8_t* pixels, std::int32_t width,
                          std::int32_t height, std::int32_t stride, bool opaque);
    // Rewinds the stream and encodes.
    static bool SavePNGToStream(IStream* stream, const std::uint8_t* pixels, std::int32_t width,
                                std::int32_t height, std::int32_t stride, bool opaque);
    // The canvas image's pixels (brought back from a newer texture first).
    static bool SaveImageToPNGStream(IStream* stream, CBufferedImage& image);
    // Writes a picture to a file, created or replaced; false for no picture or when the file
    // cannot be written.
    static bool SavePNGToFile(const std::string& path, const gfx::Image* image, bool opaque);
};

} // namespace qc::png
