#pragma once
// Files that a reader of outside files must refuse without reading: a folder, a FIFO (which blocks
// a plain open), /dev/zero (which never ends) and a sparse regular file past a format's cap. Made
// under the running test's root.

#include <cstdint>
#include <string>
#include <vector>

namespace qc::test {

struct SpecialFile {
    std::string label; // "folder", "fifo", "dev-zero", "past-cap"
    std::string path;
};

// The four files, the sparse one of pastCapBytes (no disk space used), each with the given name
// extension (".cube", ".reg", ...) where the file is made here.
std::vector<SpecialFile> MakeOddFiles(std::uint64_t pastCapBytes,
                                      const std::string& extension = {});

} // namespace qc::test
