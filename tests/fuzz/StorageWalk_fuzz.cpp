// Fuzz target: the read of a whole stored tree as the project and scene loaders do it, through the
// keyed storage: the one storage walk (checked opens, bounded depth), every stream, sections read
// as records or through the section reader.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "StoredTreeRead.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::ScratchFile(data, size, ".cfb");
    fuzz::ReadStoredTree(path);
    ::unlink(path.c_str());
    return 0;
}
