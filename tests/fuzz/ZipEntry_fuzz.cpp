// Fuzz target: a block from outside (a downloaded package, a "ZIP" resource) is opened as an
// archive and its first entries unpacked.
#include <cstdint>

#include "base/zip/ZipEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu)
        return 0;
    for (std::uint32_t index = 0; index < 3; ++index) {
        const auto r = qc::zip::ExtractZipEntry(data, std::uint32_t(size), index);
        if (r.status != qc::zip::kZipOk && !r.data.empty())
            __builtin_trap(); // a failure never hands out bytes
    }
    return 0;
}
