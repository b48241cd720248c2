/*
 * Decides from two short windows, one at each end of the bytes, whether they are SVG text; a
 * stream is read whole into memory and put to the same test.
 */
#include "formats/svg/SvgData.h"

#include <algorithm>
#include <string_view>

#include "base/streams/StreamHelper.h"
#include "formats/svg/SvgLimits.h"

namespace qc::svg {

bool IsSvgData(const std::uint8_t* data, std::size_t size) {
    // The subtraction below is unsigned and needs a size above 10: a size of 9 would wrap and give
    // a window of 2048 bytes.
    if (!data || size <= 10)
        return false;
    const std::size_t n = std::min<std::size_t>(size - 10, 2048);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // "<svg" must start at an offset below n.
    const std::size_t open = text.substr(0, n + 3).find("<svg");
    if (open == std::string_view::npos)
        return false;
    const std::size_t tail = std::min(size, n + 5);
    return text.substr(size - tail).find("</svg>") != std::string_view::npos;
}

bool IsSvgStream(IStream* stream) {
    if (!stream)
        return false;
    const ULONGLONG size = GetStreamSize(stream);
    if (size == 0 || size > kMaxSvgTextBytes)
        return false;
    CHeapBuffer buffer;
    if (!buffer.Allocate(std::size_t(size) + 2 + 64) || FAILED(ReadStreamToHeap(stream, buffer)))
        return false;
    return IsSvgData(buffer.Get(), std::size_t(size));
}

} // namespace qc::svg
