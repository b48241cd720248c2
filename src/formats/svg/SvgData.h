#pragma once
// Recognising SVG text among picture bytes.

#include <cstddef>
#include <cstdint>

#include "platform/win/Stream.h"

namespace qc::svg {

// True when "<svg" starts within the first n bytes and "</svg>" within the last n + 5 bytes, with
// n the smaller of size - 10 and 2048.
[[nodiscard]] bool IsSvgData(const std::uint8_t* data, std::size_t size);

// The same test on a whole stream (read into a buffer of its size + 2 + 64 bytes); false when the
// stream is missing, empty, beyond the SVG text limit or cannot be read.
[[nodiscard]] bool IsSvgStream(IStream* stream);

} // namespace qc::svg
