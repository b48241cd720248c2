#pragma once
// Recognising SVG text among picture bytes.

#include <cstddef>
#include <cstdint>

namespace qc::svg {

// True when "<svg" starts within the first n bytes and "</svg>" within the last n + 5 bytes, with
// n the smaller of size - 10 and 2048.
[[nodiscard]] bool IsSvgData(const std::uint8_t* data, std::size_t size);

} // namespace qc::svg
