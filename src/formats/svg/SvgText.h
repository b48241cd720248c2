#pragma once
// Helpers of SVG text and embedded pictures.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qc::svg {

// Decodes standard base64 up to the end, a '=' or the first byte outside the alphabet (line breaks
// included): each full group of four characters gives three bytes, a last group of two or three
// gives one or two. destination needs (length + 3) / 4 × 3 bytes. Returns the bytes written.
std::size_t DecodeBase64(std::uint8_t* destination, const char* text, std::size_t length);

// Appends UTF-8 text as code points; invalid sequences become U+FFFD. Stops at the per-shape
// character limit.
void AppendSvgUtf8(std::u32string& text, const char* s, std::size_t length);

} // namespace qc::svg
