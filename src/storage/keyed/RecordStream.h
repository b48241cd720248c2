#pragma once
// The record-stream encoding of a properties section: one plain stream of self-describing records
//   u32 record size (7 + 2n + value size), u16 type code, u8 n, n UTF-16LE name units, the value
//   bytes
// back to back from offset 0. Readable by any reader of compound files; names match
// case-sensitively.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/win/Stream.h"
#include "platform/win/WinTypes.h"

namespace record_stream {

// Type codes (VARTYPE values; arrays carry 0x2000).
constexpr WORD kByte = 0x11;
constexpr WORD kInt = 0x03;
constexpr WORD kUInt = 0x13;
constexpr WORD kDouble = 0x05;
constexpr WORD kInt64 = 0x14;
constexpr WORD kUInt64 = 0x15;
constexpr WORD kString = 0x1F;
constexpr WORD kBlob = 0x2011;
constexpr WORD kCharBlob = 0x2010;
constexpr WORD kIntArray = 0x2003;
constexpr WORD kUIntArray = 0x2013;
constexpr WORD kDoubleArray = 0x2005;
constexpr WORD kUInt64Array = 0x2015;

constexpr std::size_t kHeaderSize = 7;
constexpr std::size_t kMaxNameUnits = 255;

// 64-bit FNV-1a over the UTF-16 code units, each unit XORed in whole.
std::uint64_t HashName(std::u16string_view name);
struct NameHash {
    std::size_t operator()(const std::u16string& name) const { return std::size_t(HashName(name)); }
};

// Where each name's current record starts, and where the next appended record goes.
struct Index {
    std::unordered_map<std::u16string, ULONGLONG, NameHash> offsets;
    ULONGLONG endOffset = 0;
};

// The stream name of the section with this FMTID: the first and last 8 bytes as little-endian
// numbers, each in base 24 (digits 0-9, a-n) without leading zeros.
std::string StreamName(const GUID& fmtid);

// Overwrites the name's record in place when the new record has the same size, otherwise appends.
bool WriteRecord(IStream* stream, Index& index, std::u16string_view name, WORD type,
                 const void* value, std::size_t size);
// Fills the index from the stream. The walk stops at a cut or corrupt record (a size below its
// header and name, or beyond the end of the stream), which the next append then overwrites.
bool BuildIndex(IStream* stream, Index& index);

// Reads at the width asked (1, 4 or 8 bytes) over a zeroed value; the type code is not checked.
[[nodiscard]] bool ReadScalar(IStream* stream, const Index& index, std::u16string_view name,
                              void* value, std::size_t width);
// UTF-16 text; false for an odd value size.
[[nodiscard]] bool ReadString(IStream* stream, const Index& index, std::u16string_view name,
                              std::u16string* text);
// A vector of elements of elementSize bytes; false when the size is not a whole number of elements.
// *located tells whether the record was reached (only then is the output to be replaced).
[[nodiscard]] bool ReadVector(IStream* stream, const Index& index, std::u16string_view name,
                              std::size_t elementSize, std::vector<BYTE>* bytes, bool* located);
// Exactly size bytes into the caller's buffer; a stored size that differs leaves the buffer
// unchanged.
[[nodiscard]] bool ReadFixed(IStream* stream, const Index& index, std::u16string_view name,
                             void* buffer, std::size_t size);

template <class T>
[[nodiscard]] bool ReadVectorOf(IStream* stream, const Index& index, std::u16string_view name,
                                std::vector<T>* out) {
    std::vector<BYTE> bytes;
    bool located = false;
    const bool found = ReadVector(stream, index, name, sizeof(T), &bytes, &located);
    if (!located)
        return false;
    out->resize(bytes.size() / sizeof(T));
    if (!bytes.empty())
        std::memcpy(out->data(), bytes.data(), out->size() * sizeof(T));
    return found;
}

} // namespace record_stream
