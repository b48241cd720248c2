#pragma once
// The key lists of the key-framed kinds as they are stored, independent of the key-point classes:
// plain key records, the bounds-checked byte buffers of the binary key tables, and the four tables
// ("ComplexLong", "ComplexDouble", "ComplexColor", "ComplexBool") that hold 30000 keys or more in
// one stream of the parameter's sub-storage.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/win/WinTypes.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// From this many keys on, a key list is stored as one binary stream.
constexpr std::size_t kKeyStreamThreshold = 30000;

// Stored counts are never trusted beyond what the stored data can hold; keys past the data keep
// their defaults, up to this many.
constexpr std::int64_t kStoredCountFloor = 65536;

// A stored count made safe to allocate: negative → 0, otherwise at most the larger of the capacity
// of the data and kStoredCountFloor.
std::size_t CapStoredCount(std::int64_t count, std::size_t capacity);

// One key of a key-framed number (integer values are held exactly in the double).
struct StoredSplineKey {
    double position = 0;
    double value = 0;
    std::int32_t smooth = 0;
    std::int32_t curveType = 3;
    std::int32_t prevCount = 0; // low nibble of the run settings
    std::int32_t nextCount = 0; // high nibble
    std::int32_t curveFlags = 0;
    double h1dx = 0, h1dy = 0, h2dx = 0, h2dy = 0;
    bool operator==(const StoredSplineKey&) const = default;
};

// One key of a key-framed colour.
struct StoredColorKey {
    double position = 0;
    std::uint32_t value = 0;
    std::int32_t curveFlags = 0;
    double h1dx = 0, h1dy = 0, h2dx = 0, h2dy = 0;
    bool operator==(const StoredColorKey&) const = default;
};

// One key of a key-framed switch.
struct StoredBoolKey {
    double position = 0;
    std::uint8_t value = 0;
    bool operator==(const StoredBoolKey&) const = default;
};

// Reads little-endian fields from a byte buffer; a field past the end throws "Read beyond buffer".
class CKeyStreamReader {
public:
    CKeyStreamReader(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}
    template <class T> T Read() {
        static_assert(std::is_trivially_copyable_v<T>);
        if (m_size - m_offset < sizeof(T))
            throw std::out_of_range("Read beyond buffer");
        T v;
        std::memcpy(&v, m_data + m_offset, sizeof(T));
        m_offset += sizeof(T);
        return v;
    }
    std::size_t Offset() const { return m_offset; }

private:
    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

// Fills a buffer of a fixed size; a field past the end throws "Write beyond buffer".
class CKeyStreamWriter {
public:
    explicit CKeyStreamWriter(std::size_t size) : m_data(size) {}
    template <class T> void Put(T v) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (m_data.size() - m_offset < sizeof(T))
            throw std::out_of_range("Write beyond buffer");
        std::memcpy(m_data.data() + m_offset, &v, sizeof(T));
        m_offset += sizeof(T);
    }
    std::vector<BYTE> Take() { return std::move(m_data); }

private:
    std::vector<BYTE> m_data;
    std::size_t m_offset = 0;
};

// Record sizes of the binary tables (without / with handles).
constexpr std::size_t kLongRecord = 28, kLongRecordHandles = 64;
constexpr std::size_t kDoubleRecord = 32, kDoubleRecordHandles = 68;
constexpr std::size_t kColorRecord = 12, kColorRecordHandles = 48;

// Encoders: header (1, handles flag) and one record per key.
std::vector<BYTE> EncodeLongKeyTable(const std::vector<StoredSplineKey>& keys, bool handles);
std::vector<BYTE> EncodeDoubleKeyTable(const std::vector<StoredSplineKey>& keys, bool handles);
std::vector<BYTE> EncodeColorKeyTable(const std::vector<StoredColorKey>& keys, bool handles);
std::vector<BYTE> EncodeBoolKeyTable(const std::vector<StoredBoolKey>& keys);

// Decoders: fill the given keys in order from the table; a short table throws "Read beyond buffer"
// after the keys before the fault have been filled.
void DecodeLongKeyTable(const std::vector<BYTE>& data, std::vector<StoredSplineKey>* keys);
void DecodeDoubleKeyTable(const std::vector<BYTE>& data, std::vector<StoredSplineKey>* keys);
void DecodeColorKeyTable(const std::vector<BYTE>& data, std::vector<StoredColorKey>* keys);
void DecodeBoolKeyTable(const std::vector<BYTE>& data, std::vector<StoredBoolKey>* keys);

// How many keys a table of that many bytes can hold (a started record counts).
std::size_t KeyTableCapacity(std::size_t bytes, std::size_t recordSize);
std::size_t BoolKeyTableCapacity(std::size_t bytes);

// The whole named stream of a storage; false when it does not open.
[[nodiscard]] bool ReadKeyStream(CStorageReader& storage, const std::string& name,
                                 std::vector<BYTE>* data);
// Creates (replaces) the named stream and writes the bytes in one write; false when the stream
// cannot be created or the write falls short.
bool WriteKeyStream(CStorageWriter& storage, const std::string& name,
                    const std::vector<BYTE>& data);
