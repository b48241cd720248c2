// OpenCV's worker count is process-wide: the layer makes it sequential once, at its first use, so
// the stripe executor stays the only parallelism and kernels never oversubscribe the cores.

#include <opencv2/core.hpp>

#include <mutex>

#include "platform/ipp/IppCheck.h"

namespace qc::ipp::detail {

void UseOpenCv() {
    static std::once_flag once;
    std::call_once(once, [] { cv::setNumThreads(0); });
}

} // namespace qc::ipp::detail
