#pragma once
// One decoder set for the whole program: encoded still pictures become 32-bit B, G, R, A pixels
// (straight alpha, top row first). Format codes follow the kit's numbering (1 BMP, 2 GIF, 3 JPEG,
// 4 PNG, ... 19 camera RAW) extended by 101 WebP and 102 HEIF; 0 asks for detection by signature.
// Every decoder checks the declared size against the canvas cap before allocating.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imgkit {

enum Format : int {
    kFormatUnknown = 0,
    kFormatBmp = 1,
    kFormatGif = 2,
    kFormatJpeg = 3,
    kFormatPng = 4,
    kFormatIco = 5,
    kFormatTiff = 6,
    kFormatTga = 7,
    kFormatPcx = 8,
    kFormatWbmp = 9,
    kFormatWmf = 10,
    kFormatJp2 = 11,
    kFormatJpc = 12,
    kFormatPgx = 13,
    kFormatPnm = 14,
    kFormatRas = 15,
    kFormatJbig = 16,
    kFormatSka = 18,
    kFormatRaw = 19,
    kFormatSvg = 100,
    kFormatWebP = 101,
    kFormatHeif = 102,
};

// Largest side and largest pixel count a decoder accepts.
constexpr std::int64_t kMaxSide = 65536;
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;
[[nodiscard]] bool SizeAllowed(std::int64_t width, std::int64_t height,
                               std::int64_t maxPixels = kMaxPixels);

// Colour type bits of the log line.
enum ColorType : unsigned { kColorPalette = 1, kColorRgb = 2, kColorAlpha = 4 };

struct Picture {
    int format = kFormatUnknown;
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra; // width × 4 bytes a row
    // What the encoded picture declared, for the log.
    unsigned pitch = 0, paletteSize = 0, bitsPerPixel = 0, colorType = 0;
    std::vector<std::uint8_t> exif; // TIFF header onwards ("Exif\0\0" dropped), empty when none
};

// The format whose signature starts the bytes, or 0.
[[nodiscard]] int DetectFormat(const std::uint8_t* data, std::size_t size);

// Decodes with the given code (0: detect). False with a reason in error for anything it cannot
// decode; out is then cleared. A caller may lower the pixel cap.
[[nodiscard]] bool Decode(const std::uint8_t* data, std::size_t size, int format, Picture& out,
                          std::string* error = nullptr, std::int64_t maxPixels = kMaxPixels);

// WebP only: the size without decoding (false when the bytes are not WebP), and the "EXIF" chunk.
[[nodiscard]] bool GetWebPSize(const std::uint8_t* data, std::size_t size, int& width, int& height);
[[nodiscard]] std::vector<std::uint8_t> GetWebPExif(const std::uint8_t* data, std::size_t size);

// EXIF orientation (tag 274) of a TIFF block, with or without the "Exif\0\0" prefix; false when
// absent or malformed.
[[nodiscard]] bool ReadExifOrientation(const std::uint8_t* data, std::size_t size,
                                       int& orientation);

// Turns a BGRA picture upright by an EXIF orientation (2 to 8; others leave it unchanged).
void ApplyOrientation(Picture& picture, int orientation);

// Encoders take the top row and the step to the next row (negative for bottom-up memory).
// Encodes BGRA pixels as a JPEG at the quality; alpha is dropped.
[[nodiscard]] bool EncodeJpeg(const std::uint8_t* bgra, int width, int height,
                              std::ptrdiff_t stride, int quality, std::vector<std::uint8_t>& out);

// Encodes BGRA pixels as a PNG with alpha.
[[nodiscard]] bool EncodePng(const std::uint8_t* bgra, int width, int height, std::ptrdiff_t stride,
                             std::vector<std::uint8_t>& out);

// Encodes BGRA pixels as a lossless WebP (alpha kept).
[[nodiscard]] bool EncodeWebpLossless(const std::uint8_t* bgra, int width, int height,
                                      std::ptrdiff_t stride, std::vector<std::uint8_t>& out);

// Encodes BGRA pixels as a PNG with the chosen header and chunks, written by libpng row by row
// without interlacing.
struct PngWriteOptions {
    bool opaque = false;       // colour type 2 (R, G, B; alpha dropped), else 6 (R, G, B, A)
    int compressionLevel = -1; // zlib level 0 to 9, -1 for libpng's default
    bool writeBackground = false;
    std::uint8_t background[3] = {255, 255, 255}; // bKGD red, green, blue
    std::uint32_t pixelsPerMetre = 0;             // pHYs in both directions when not 0
};
[[nodiscard]] bool EncodePng(const std::uint8_t* bgra, int width, int height, std::ptrdiff_t stride,
                             const PngWriteOptions& options, std::vector<std::uint8_t>& out);

} // namespace imgkit
