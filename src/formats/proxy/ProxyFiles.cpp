/*
 * Turns a resolution code and a source aspect into a proxy's frame size, and checks or touches the
 * proxy file on disk. ProxyLinesOfCode gives 0 for an unknown code, which ComputeProxyFrameSize
 * carries on as a zero size.
 */
#include "formats/proxy/ProxyFiles.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/fsutil/FileTimes.h"

namespace qc::formats {

std::int32_t ProxyLinesOfCode(std::int32_t code) {
    static constexpr std::int32_t kLines[] = {144, 240, 360, 480, 720, 1080, 2160};
    if (code < 1 || code > 7)
        return 0;
    return kLines[code - 1];
}

ProxyFrameSize ComputeProxyFrameSize(std::int32_t lines, std::int32_t width, std::int32_t height,
                                     std::int32_t displayWidth, std::int32_t displayHeight) {
    double aspectW = width, aspectH = height;
    if (displayWidth > 0 && displayHeight > 0) {
        aspectW = displayWidth;
        aspectH = displayHeight;
    }
    if (lines <= 0 || !(aspectW > 0) || !(aspectH > 0))
        return {};
    // Rounding half the width and doubling it keeps it even: 480 lines at 1920x1080 give 426.67,
    // so 427, so 854.
    const double half = std::round(double(lines) * (aspectW / aspectH) / 2.0);
    // The upper limit keeps the doubled value within int32_t before the cast.
    if (!(half > 0) || half > 1e6)
        return {};
    return {std::int32_t(2 * half), lines};
}

bool PathExistsNonEmpty(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    // With the error code, a failed lookup counts as not existing instead of throwing.
    return std::filesystem::exists(path, ec) && !ec;
}

bool TouchFileAccessTime(const std::string& path) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return qc::fsutil::SetFileTimeFromUnix(path, qc::fsutil::kFileTimeAccess, now);
}

} // namespace qc::formats
