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

// Paths a writer must refuse to write through: a folder, a FIFO, a socket and, where this process
// may make one (root), a null character device made with mknod in the test's folder (never the
// machine's own /dev nodes) and a symbolic link to it ("device-link"). Each is made under folder
// with the given name.
std::vector<SpecialFile> MakeOddTargets(const std::string& folder, const std::string& name);
// Whether the path still is what MakeOddTargets made for label (a link still a link to the
// device) and nothing else was made beside it (a writer left it alone).
bool IsOddTargetIntact(const SpecialFile& target);

} // namespace qc::test
