#pragma once
// Small helpers for the compound-file tests.

#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "platform/compound_file/CompoundFile.h"

namespace cfb {

inline std::string ReadAll(IStream& stream) {
    std::string out;
    if (FAILED(stream.Seek(0, STREAM_SEEK_SET, nullptr)))
        return "<seek failed>";
    char buffer[65536];
    for (;;) {
        ULONG got = 0;
        if (FAILED(stream.Read(buffer, sizeof buffer, &got)))
            return out + "<read failed>";
        if (got == 0)
            return out;
        out.append(buffer, got);
    }
}

inline int MajorVersionOf(const std::string& path) {
    const std::string bytes = qc::test::ReadFileBytes(path);
    return bytes.size() < 28 ? 0 : static_cast<unsigned char>(bytes[26]);
}

// Names directly under the root, in directory order; empty when the file does not open.
inline std::vector<std::string> ListNames(const std::string& path) {
    IStoragePtr root;
    std::vector<std::string> names;
    if (FAILED(StgOpenStorageEx(path, 0x10, 0, nullptr, &root)))
        return names;
    std::vector<STATSTG> elements;
    root->EnumElements(&elements);
    for (const auto& e : elements)
        names.push_back(e.name);
    return names;
}

} // namespace cfb
