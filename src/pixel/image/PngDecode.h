#pragma once
// The one PNG decoder of the pixel layer, for the canvas image and the tools. Pictures from outside
// are bounded before decoding: the encoded bytes by a named size, the decoded picture by a named
// pixel count, so a small file cannot make the program allocate gigabytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qc::pixel {

// Largest encoded picture read.
constexpr std::size_t kMaxEncodedImageBytes = std::size_t(512) << 20;
// Largest picture decoded: 2^27 pixels (512 MiB as BGRA, 16384 × 8192).
constexpr std::int64_t kMaxDecodedImagePixels = std::int64_t(1) << 27;

struct DecodedPicture {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> bgra; // straight alpha, width × 4 bytes a row, top row first
};

// Decodes a PNG into BGRA. False, with the reason in error and out cleared, for anything but a PNG
// of 1 to kMaxDecodedImagePixels pixels.
[[nodiscard]] bool DecodePngBgra(const std::uint8_t* data, std::size_t size, DecodedPicture& out,
                                 std::string* error = nullptr);

} // namespace qc::pixel
