#pragma once
// Unpacks one entry of a ZIP archive that is already in memory (a downloaded package, a "ZIP"
// resource). The status tells a block that is no archive (kZipOpenFailed) from other failures.
//
// The entry is streamed into a growing buffer and never trusted for its declared size: at most
// kMaxZipEntryBytes are accepted, and the bytes that arrive must match the declared size and the
// entry's CRC.

#include <cstdint>
#include <vector>

namespace qc::zip {

constexpr std::uint32_t kZipOk = 0;
constexpr std::uint32_t kZipOpenFailed = 0x200;    // the block is not an archive
constexpr std::uint32_t kZipNoMemory = 0x300;      // the entry is larger than kMaxZipEntryBytes
constexpr std::uint32_t kZipCorrupt = 0x700;       // bad data, CRC or size mismatch
constexpr std::uint32_t kZipBadArgument = 0x10000; // an index past the last entry
constexpr std::uint32_t kZipInitial = 0x40000;     // nothing reported yet

// Largest entry unpacked into memory.
constexpr std::uint64_t kMaxZipEntryBytes = 256ull << 20;

struct ZipEntryResult {
    std::uint32_t status = kZipInitial;
    std::vector<std::uint8_t> data; // the entry's bytes when status is kZipOk; else empty
};

[[nodiscard]] ZipEntryResult ExtractZipEntry(const void* archive, std::uint32_t size,
                                             std::uint32_t index);

} // namespace qc::zip
