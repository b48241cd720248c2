#pragma once
// What the decoders of the kit share: failure and size checks, byte readers and the description
// of what a picture declared. Internal to the kit.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/imagekit/ImageKit.h"

namespace imgkit::detail {

// Clears the picture, gives the reason and answers false.
bool Fail(std::string* error, const char* reason, Picture& out);
// The same for a declared size above the cap of the decode under way.
bool FailSize(std::string* error, std::int64_t width, std::int64_t height, Picture& out);
// The pixel cap of the decode under way on this thread.
std::int64_t MaxPixels();
// Sizes the picture to width × height zeroed BGRA pixels; false (nothing allocated) when the size
// is not allowed.
[[nodiscard]] bool Allocate(Picture& out, std::int64_t width, std::int64_t height);
// The cap counts what a decode costs: true when the picture's pixels and the buffers the decoder
// needs beside them (extraBytes, counted at four bytes a pixel) stay within the pixel cap.
[[nodiscard]] bool CostAllowed(std::int64_t width, std::int64_t height, std::uint64_t extraBytes);
// The most pixels a GIF's LZW codes can make from this many bytes: each code takes at least three
// bits, the k-th code after a clear makes at most k pixels, and no code more than 4096.
std::uint64_t LzwMostPixels(std::uint64_t bytes);
// Records what the encoded picture declared; the row pitch is the DWORD-aligned row of bpp bits.
void Describe(Picture& out, int format, unsigned bitsPerPixel, unsigned paletteSize,
              unsigned colorType);

inline bool StartsWith(const std::uint8_t* data, std::size_t size, const char* text,
                       std::size_t n) {
    return size >= n && std::memcmp(data, text, n) == 0;
}
inline std::uint16_t Le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
inline std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline std::uint16_t Be16(const std::uint8_t* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}
inline std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}
// Writes one BGRA pixel.
inline void Put(std::uint8_t* px, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                std::uint8_t a = 255) {
    px[0] = b, px[1] = g, px[2] = r, px[3] = a;
}
// The pixel (x, y) of a picture that Allocate sized.
inline std::uint8_t* PixelAt(Picture& out, int x, int y) {
    return out.bgra.data() + (std::size_t(y) * std::size_t(out.width) + std::size_t(x)) * 4;
}

// Bytes read in order from memory, for libraries that pull their input through callbacks.
struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    // Copies up to length bytes; the count copied.
    std::size_t Read(void* buffer, std::size_t length) {
        const std::size_t n = at < size ? std::min(length, size - at) : 0;
        if (n)
            std::memcpy(buffer, data + at, n);
        at += n;
        return n;
    }
    // Moves to a position inside the data (or just past it).
    bool SeekTo(std::uint64_t position) {
        if (position > size)
            return false;
        at = std::size_t(position);
        return true;
    }
};

// True when some pixel is not fully opaque.
inline bool HasAlpha(const Picture& out) {
    for (std::size_t i = 3; i < out.bgra.size(); i += 4)
        if (out.bgra[i] != 255)
            return true;
    return false;
}
// A fourth byte that is zero in every pixel is padding, not alpha: the picture becomes opaque.
inline void OpaqueWhenAlphaAllZero(Picture& out) {
    for (std::size_t i = 3; i < out.bgra.size(); i += 4)
        if (out.bgra[i] != 0)
            return;
    for (std::size_t i = 3; i < out.bgra.size(); i += 4)
        out.bgra[i] = 255;
}

using Decoder = bool (*)(const std::uint8_t* data, std::size_t size, Picture& out,
                         std::string* error);

// Device-independent bitmaps: a BMP file and the bitmaps inside icons and cursors.
bool DecodeBmp(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodeIco(const std::uint8_t*, std::size_t, Picture&, std::string*);
// Small formats read by the kit itself.
bool DecodeTga(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodePcx(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodeWbmp(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodePnm(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodeRas(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodePgx(const std::uint8_t*, std::size_t, Picture&, std::string*);
// Formats read through their libraries.
bool DecodeJpeg(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodeWebP(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodePng(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodeGif(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodeTiff(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodeJp2(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodeJpc(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodeJbig(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodeRaw(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodeWmf(const std::uint8_t*, std::size_t, Picture&, std::string*);
bool DecodeHeif(const std::uint8_t*, std::size_t, Picture&, std::string*);

// Signature checks of the formats without a fixed magic number (the header must make sense).
bool LooksLikeTga(const std::uint8_t*, std::size_t);
bool LooksLikeWbmp(const std::uint8_t*, std::size_t);
bool LooksLikeJbig(const std::uint8_t*, std::size_t);
bool LooksLikeIco(const std::uint8_t*, std::size_t);
bool LooksLikeHeif(const std::uint8_t*, std::size_t);
bool LooksLikeRaw(const std::uint8_t*, std::size_t);

} // namespace imgkit::detail
