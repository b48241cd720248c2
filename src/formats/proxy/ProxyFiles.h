#pragma once
// Proxy files: the frame size a proxy of a given number of lines has, and the small file services
// the media objects use on a proxy before they open it.

#include <cstdint>
#include <string>

namespace qc::formats {

struct ProxyFrameSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const ProxyFrameSize&, const ProxyFrameSize&) = default;
};

// Lines of the resolution codes 1 to 7 (144, 240, 360, 480, 720, 1080, 2160); 0 for a code outside
// the table (0 means none).
std::int32_t ProxyLinesOfCode(std::int32_t code);

// The frame size of a proxy with that many lines: height = lines, width = 2 x round(lines x aspect
// / 2) (always even), with the aspect of the display size when both its dimensions are positive,
// else of the frame size. A zero size without a usable aspect.
ProxyFrameSize ComputeProxyFrameSize(std::int32_t lines, std::int32_t width, std::int32_t height,
                                     std::int32_t displayWidth, std::int32_t displayHeight);

// True when the path is not empty and names an existing file.
bool PathExistsNonEmpty(const std::string& path);

// Sets the file's last-access time to now (the proxy cache keeps recently used files); false when
// the file does not exist or the time cannot be set.
bool TouchFileAccessTime(const std::string& path);

} // namespace qc::formats
