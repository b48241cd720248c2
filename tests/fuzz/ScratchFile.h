#pragma once
// A scratch file per fuzzing process, for targets whose readers take a path.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Writes the input to a file of this process, named with the extension, and gives its path.
inline std::string ScratchFile(const std::uint8_t* data, std::size_t size,
                               const std::string& extension) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/qc-fuzz-" +
                             std::to_string(::getpid()) + extension;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

} // namespace fuzz
