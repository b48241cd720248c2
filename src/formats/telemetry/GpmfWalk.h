#pragma once
// A walk over GPMF data, the key-length-value format action cameras record their sensor and GPS
// data in: every element is a four-character key, a type character, a structure size and a
// big-endian repeat count, followed by its values padded to four bytes; type 0 nests elements.
// Every size and count is checked against the buffer before anything is read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qc::formats {

constexpr std::uint32_t GpmfKey(const char (&key)[5]) {
    return std::uint32_t(std::uint8_t(key[0])) | std::uint32_t(std::uint8_t(key[1])) << 8 |
           std::uint32_t(std::uint8_t(key[2])) << 16 | std::uint32_t(std::uint8_t(key[3])) << 24;
}

// A stored value (a fix, a count) as a whole number; -1 when it is no number within int's range,
// such as a fix of 0xFFFFFFFF.
constexpr std::int32_t GpmfWhole(double v) {
    return v > -2147483649.0 && v < 2147483648.0 ? std::int32_t(v) : -1;
}
// Milliseconds as an unsigned count; 0 below 0 or for no number, the largest count above it.
constexpr std::uint64_t GpmfMilliseconds(double v) {
    return !(v > 0) ? 0 : v >= 18446744073709549568.0 ? ~std::uint64_t(0) : std::uint64_t(v);
}

class CGpmfWalk {
public:
    // True when the buffer begins with a chain of "DEVC" elements that stays inside the length;
    // the walk then stands before the first element. The buffer must outlive the walk.
    bool Init(const std::uint8_t* data, std::size_t length);
    // Steps to the next element, descending into nested ones; false at the end of the buffer.
    bool Next();

    std::uint32_t Key() const { return m_Key; }
    char Type() const { return m_Type; }
    // Samples (the repeat count) of the current element.
    std::uint32_t Samples() const { return m_Repeat; }
    // Values in one sample (by the element's type, or its "TYPE" description for type '?').
    std::uint32_t ValuesPerSample() const;
    // The raw bytes of samples [first, first + count).
    bool RawSamples(std::uint32_t first, std::uint32_t count, std::string& out) const;
    // Samples [first, first + count) as doubles divided by the stream's "SCAL" values (one
    // divisor for all values, or one per value of a sample). False for non-numeric values or a
    // range outside the element, and for a divisor of 0.
    bool ScaledValues(std::uint32_t first, std::uint32_t count, std::vector<double>& out) const;
    // The last "DVNM" text passed (at most 31 characters).
    const std::string& DeviceName() const { return m_DeviceName; }

private:
    struct Level {
        std::size_t end;
        std::vector<double> scale;
        std::string types; // the "TYPE" description of the level
    };
    bool ReadHeader(std::size_t at, std::size_t end);
    // The sizes of the values of one sample; empty when the type has none we can read.
    std::vector<std::uint8_t> ValueTypes() const;

    const std::uint8_t* m_Data = nullptr;
    std::size_t m_Length = 0;
    std::size_t m_Pos = 0;     // the next element's header
    std::size_t m_Payload = 0; // the current element's values
    std::uint32_t m_Key = 0;
    char m_Type = 0;
    std::uint32_t m_StructSize = 0;
    std::uint32_t m_Repeat = 0;
    std::vector<Level> m_Levels;
    std::string m_DeviceName;
};

} // namespace qc::formats
