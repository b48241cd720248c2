/*
 * Keeps named values as records in one IStream and finds them through an in-memory Index of
 * offsets. BuildIndex fills the index by walking the headers, WriteRecord updates it after an
 * append, and the Read functions go through Locate, which leaves the stream at the first value
 * byte. The index is not stored, so a stream that already has content needs BuildIndex first: with
 * an empty index WriteRecord would start at offset 0.
 */
#include "storage/keyed/RecordStream.h"

#include <algorithm>
#include <cstring>

namespace record_stream {
namespace {

// Works byte by byte, so neither the host's byte order nor the alignment of p matters: 1f 00 00 00
// gives 31.
std::uint32_t Get32(const BYTE* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

bool SeekTo(IStream* stream, ULONGLONG offset) {
    ULONGLONG landed = 0;
    return SUCCEEDED(stream->Seek(LONGLONG(offset), STREAM_SEEK_SET, &landed)) && landed == offset;
}

// Reads up to count bytes; the number that arrived.
std::size_t ReadSome(IStream* stream, void* buffer, std::size_t count) {
    auto* p = static_cast<BYTE*>(buffer);
    std::size_t done = 0;
    // A Read may deliver less than asked, so the loop goes on until count is reached. A failure
    // and the end of the stream both just end it, which is why callers compare the result with
    // what they wanted.
    while (done < count) {
        ULONG got = 0;
        // ULONG is 32 bits wide; pieces of at most 1 GiB keep the cast from truncating.
        const ULONG ask = ULONG(std::min<std::size_t>(count - done, 0x40000000));
        if (FAILED(stream->Read(p + done, ask, &got)) || got == 0)
            break;
        done += got;
    }
    return done;
}

bool WriteAll(IStream* stream, const void* buffer, std::size_t count) {
    const auto* p = static_cast<const BYTE*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ULONG written = 0;
        const ULONG ask = ULONG(std::min<std::size_t>(count - done, 0x40000000));
        // Zero bytes written counts as a failure, since the loop would otherwise never end.
        if (FAILED(stream->Write(p + done, ask, &written)) || written == 0)
            return false;
        done += written;
    }
    return true;
}

ULONGLONG StreamSize(IStream* stream) {
    STATSTG stat;
    return SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) ? stat.cbSize : 0;
}

void AppendBase24(std::uint64_t v, std::string& out) {
    // A 64-bit value needs at most 14 base-24 digits. They come out lowest first and are copied in
    // reverse: 35 is 1 * 24 + 11 and gives "1b". The do loop makes 0 give "0" rather than nothing.
    char digits[16];
    int n = 0;
    do {
        const unsigned d = unsigned(v % 24);
        digits[n++] = char(d < 10 ? '0' + d : 'a' + (d - 10));
        v /= 24;
    } while (v != 0);
    while (n > 0)
        out += digits[--n];
}

// The record's value: its offset and size as stored, and how much of it the stream holds. False
// when the name is not indexed or the record cannot be reached or is corrupt (a size below its
// header and name).
bool Locate(IStream* stream, const Index& index, std::u16string_view name, ULONGLONG* valueSize,
            ULONGLONG* available) {
    if (!stream || name.empty())
        return false;
    auto it = index.offsets.find(std::u16string(name));
    if (it == index.offsets.end())
        return false;
    BYTE header[kHeaderSize];
    if (!SeekTo(stream, it->second) || ReadSome(stream, header, kHeaderSize) != kHeaderSize)
        return false;
    const std::uint32_t recordSize = Get32(header);
    const std::size_t nameBytes = 2 * std::size_t(header[6]);
    // Without this check the unsigned subtraction below would wrap to a huge value size.
    if (recordSize < kHeaderSize + nameBytes)
        return false;
    const ULONGLONG valueOffset = it->second + kHeaderSize + nameBytes;
    if (!SeekTo(stream, valueOffset))
        return false;
    *valueSize = recordSize - kHeaderSize - nameBytes;
    const ULONGLONG size = StreamSize(stream);
    // A size beyond the stream is capped, so a damaged record never asks for more memory than the
    // file holds.
    *available = std::min(*valueSize, size > valueOffset ? size - valueOffset : 0);
    return true;
}

} // namespace

std::uint64_t HashName(std::u16string_view name) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char16_t c : name) {
        h ^= std::uint64_t(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string StreamName(const GUID& fmtid) {
    BYTE bytes[16];
    GuidToBytes(fmtid, bytes);
    std::uint64_t low = 0, high = 0;
    // Counting down makes the last byte of each half the most significant. Two halves of up to 14
    // digits make at most 28 characters, within the 31 that a compound file allows for a name.
    for (int i = 7; i >= 0; --i) {
        low = (low << 8) | bytes[i];
        high = (high << 8) | bytes[8 + i];
    }
    std::string name;
    AppendBase24(low, name);
    AppendBase24(high, name);
    return name;
}

bool WriteRecord(IStream* stream, Index& index, std::u16string_view name, WORD type,
                 const void* value, std::size_t size) {
    if (!stream || name.empty() || name.size() > kMaxNameUnits)
        return false;
    // Summed in 64 bits so that an oversized value is caught here instead of wrapping in the
    // 32-bit size field.
    const std::uint64_t recordSize64 = kHeaderSize + 2 * name.size() + std::uint64_t(size);
    if (recordSize64 > 0xFFFFFFFFull || (size > 0 && !value))
        return false;
    const std::uint32_t recordSize = std::uint32_t(recordSize64);
    std::vector<BYTE> head(kHeaderSize + 2 * name.size());
    for (int i = 0; i < 4; ++i)
        head[i] = BYTE(recordSize >> (8 * i));
    head[4] = BYTE(type);
    head[5] = BYTE(type >> 8);
    head[6] = BYTE(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        head[kHeaderSize + 2 * i] = BYTE(name[i]);
        head[kHeaderSize + 2 * i + 1] = BYTE(name[i] >> 8);
    }

    ULONGLONG offset = index.endOffset;
    bool append = true;
    auto it = index.offsets.find(std::u16string(name));
    if (it != index.offsets.end()) {
        // The index holds offsets only, so the old size is read back from the stream. For the same
        // name an equal record size means an equal value size, so the overwrite ends just where
        // the next record begins. Otherwise the old record stays behind as unused bytes.
        BYTE old[kHeaderSize];
        if (SeekTo(stream, it->second) && ReadSome(stream, old, kHeaderSize) == kHeaderSize &&
            Get32(old) == recordSize) {
            offset = it->second;
            append = false;
        }
    }
    if (!SeekTo(stream, offset))
        return false;
    if (!WriteAll(stream, head.data(), head.size()))
        return false;
    if (size > 0 && !WriteAll(stream, value, size))
        return false;
    // The index changes only once all bytes are written: after a failed append the name still
    // points to its old record, and the next append starts over the partial one.
    if (append) {
        index.endOffset += recordSize;
        index.offsets[std::u16string(name)] = offset;
    }
    return true;
}

bool BuildIndex(IStream* stream, Index& index) {
    index.endOffset = 0;
    index.offsets.clear();
    if (!stream)
        return false;
    const ULONGLONG size = StreamSize(stream);
    if (size == 0)
        return true;
    if (!SeekTo(stream, 0))
        return false;
    ULONGLONG offset = 0;
    BYTE header[kHeaderSize];
    std::u16string name;
    std::vector<BYTE> raw;
    while (ReadSome(stream, header, kHeaderSize) == kHeaderSize) {
        const std::uint32_t recordSize = Get32(header);
        const WORD type = WORD(header[4] | (header[5] << 8));
        const std::size_t units = header[6];
        // A record too small for its own header and name, or running past the end, ends the walk as
        // a cut header does: the next append starts there.
        if (recordSize < kHeaderSize + 2 * units || offset + recordSize > size)
            break;
        // Records of type 0 are not indexed but still count toward endOffset.
        if (type != 0) {
            raw.resize(2 * units);
            if (ReadSome(stream, raw.data(), raw.size()) != raw.size())
                return false;
            name.resize(units);
            for (std::size_t i = 0; i < units; ++i)
                name[i] = char16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
            // Assignment lets a later record replace an earlier one of the same name, which is how
            // a value that WriteRecord appended with a new size wins.
            index.offsets[name] = offset;
        }
        // The value has not been read, so the walk jumps by the record size. That is at least 7
        // here, so each pass moves forward.
        if (!SeekTo(stream, offset + recordSize))
            return false;
        offset += recordSize;
        index.endOffset += recordSize;
    }
    return true;
}

bool ReadScalar(IStream* stream, const Index& index, std::u16string_view name, void* value,
                std::size_t width) {
    ULONGLONG valueSize, available;
    if (!Locate(stream, index, name, &valueSize, &available))
        return false;
    BYTE buffer[8] = {};
    // A narrower value is zero-extended, not sign-extended: the byte 0xAB read at width 4 gives
    // 0xAB. Of a wider value only the first width bytes are taken.
    const std::size_t want = std::size_t(std::min<ULONGLONG>(valueSize, width));
    const std::size_t got =
        ReadSome(stream, buffer, std::min<std::size_t>(want, std::size_t(available)));
    std::memcpy(value, buffer, std::min<std::size_t>(width, 8));
    return got == want;
}

bool ReadString(IStream* stream, const Index& index, std::u16string_view name,
                std::u16string* text) {
    ULONGLONG valueSize, available;
    if (!Locate(stream, index, name, &valueSize, &available))
        return false;
    // Rounds down to whole units. A 1-byte value gives want 0, so the text becomes empty and the
    // result is false. Text that the stream holds only in part is still handed over, also with
    // false.
    const ULONGLONG want = valueSize & ~ULONGLONG(1);
    std::vector<BYTE> raw(std::size_t(std::min(want, available & ~ULONGLONG(1))));
    const std::size_t got = ReadSome(stream, raw.data(), raw.size());
    text->resize(got / 2);
    for (std::size_t i = 0; i < text->size(); ++i)
        (*text)[i] = char16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
    return got == want && valueSize % 2 == 0;
}

bool ReadVector(IStream* stream, const Index& index, std::u16string_view name,
                std::size_t elementSize, std::vector<BYTE>* bytes, bool* located) {
    *located = false;
    ULONGLONG valueSize, available;
    if (!Locate(stream, index, name, &valueSize, &available))
        return false;
    *located = true;
    // Counts whole elements only: 12 bytes of doubles give 1, so 8 bytes are read, and the 4 left
    // over make the result false.
    const ULONGLONG count = valueSize / elementSize;
    const ULONGLONG readable = std::min(count, available / elementSize);
    bytes->resize(std::size_t(readable * elementSize));
    const std::size_t got = ReadSome(stream, bytes->data(), bytes->size());
    bytes->resize(got - got % elementSize);
    return valueSize % elementSize == 0 && got == count * elementSize;
}

bool ReadFixed(IStream* stream, const Index& index, std::u16string_view name, void* buffer,
               std::size_t size) {
    ULONGLONG valueSize, available;
    if (!Locate(stream, index, name, &valueSize, &available) || valueSize != size)
        return false;
    // A value cut short by the end of the stream passes the size check but fails here, with the
    // buffer partly filled.
    return ReadSome(stream, buffer, size) == size;
}

} // namespace record_stream
