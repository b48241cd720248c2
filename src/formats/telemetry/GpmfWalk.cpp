/*
 * Walks the tree of GPMF elements in stream order and turns their payloads into numbers. Init
 * checks the outermost elements, then repeated calls of Next load one header at a time into the
 * members that the reading methods work on, so what those return belongs to the current element. A
 * stack of levels holds the end, scale and type description of every open nest; these are picked
 * up as the walk passes them and vanish with their level.
 */
#include "formats/telemetry/GpmfWalk.h"

#include <algorithm>
#include <cstring>

namespace qc::formats {

namespace {

// Four bytes of key, one of type, one of structure size and two of repeat count.
constexpr std::size_t kHeader = 8;

// Payloads are padded to four bytes: 5 becomes 8, and 8 stays 8.
std::size_t Padded(std::size_t size) {
    return (size + 3) & ~std::size_t(3);
}

// Bytes of one value of a type; 0 for types without a numeric value.
std::uint8_t NumericSize(char type) {
    switch (type) {
    case 'b':
    case 'B':
        return 1;
    case 's':
    case 'S':
        return 2;
    case 'l':
    case 'L':
    case 'f':
    case 'q':
        return 4;
    case 'd':
    case 'j':
    case 'J':
    case 'Q':
        return 8;
    default:
        return 0;
    }
}

// Values are big-endian. They are gathered in 64 bits, and narrowing to the type's width restores
// the sign: FF FE as 's' gives -2. The caller must pass a type with a numeric size, as the default
// branch takes the rest for a double.
double ReadValue(const std::uint8_t* p, char type) {
    std::uint64_t v = 0;
    const std::uint8_t size = NumericSize(type);
    for (std::uint8_t i = 0; i < size; ++i)
        v = v << 8 | p[i];
    switch (type) {
    case 'b':
        return double(std::int8_t(v));
    case 'B':
        return double(std::uint8_t(v));
    case 's':
        return double(std::int16_t(v));
    case 'S':
        return double(std::uint16_t(v));
    case 'l':
        return double(std::int32_t(v));
    case 'L':
        return double(std::uint32_t(v));
    // Fixed point with 16 fraction bits: 0x00018000 is 1.5. 'Q' has 32 of them in a 64-bit value.
    case 'q':
        return double(std::int32_t(v)) / 65536.0;
    case 'j':
        return double(std::int64_t(v));
    case 'J':
        return double(v);
    case 'Q':
        return double(v) / 4294967296.0;
    case 'f': {
        float f;
        const std::uint32_t u = std::uint32_t(v);
        std::memcpy(&f, &u, sizeof f);
        return double(f);
    }
    default: {
        double d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    }
    }
}

} // namespace

// Hops over the outermost elements without entering them; one that is not a DEVC nest or runs past
// the end refuses the whole buffer. Fewer than eight bytes left over at the end are ignored. m_Pos
// stays at 0 for Next to start from.
bool CGpmfWalk::Init(const std::uint8_t* data, std::size_t length) {
    m_Data = data;
    m_Length = data ? length : 0;
    m_Levels.clear();
    m_DeviceName.clear();
    m_Pos = 0;
    bool any = false;
    for (std::size_t at = 0; at + kHeader <= m_Length;) {
        if (!ReadHeader(at, m_Length) || m_Key != GpmfKey("DEVC") || m_Type != 0)
            return false;
        any = true;
        at = m_Payload + Padded(std::size_t(m_StructSize) * m_Repeat);
    }
    m_Levels.push_back({m_Length, {}, {}});
    return any;
}

// Leaves the members overwritten even on failure. The key is packed lowest byte first, which
// GpmfKey has to match, and sizes are compared with what remains before end, so no sum can wrap.
bool CGpmfWalk::ReadHeader(std::size_t at, std::size_t end) {
    if (at > end || end - at < kHeader)
        return false;
    const std::uint8_t* p = m_Data + at;
    m_Key = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
            std::uint32_t(p[3]) << 24;
    m_Type = char(p[4]);
    m_StructSize = p[5];
    m_Repeat = std::uint32_t(p[6]) << 8 | p[7];
    m_Payload = at + kHeader;
    return Padded(std::size_t(m_StructSize) * m_Repeat) <= end - m_Payload;
}

// Returns a nest before its contents, then continues inside it.
bool CGpmfWalk::Next() {
    while (!m_Levels.empty()) {
        Level& level = m_Levels.back();
        if (m_Pos + kHeader > level.end) {
            // Too little is left for a header, so the parent resumes exactly at the end of this
            // nest, whatever the leftover.
            m_Pos = level.end;
            m_Levels.pop_back();
            continue;
        }
        if (!ReadHeader(m_Pos, level.end)) {
            // Clearing the stack makes later calls return false as well; elements already
            // delivered remain valid to the caller.
            m_Levels.clear();
            return false;
        }
        const std::size_t payloadEnd = m_Payload + Padded(std::size_t(m_StructSize) * m_Repeat);
        if (m_Type == 0) {
            m_Pos = m_Payload; // into the nested elements
            // The push may move the stack's storage, so the reference level must not be used after
            // it.
            m_Levels.push_back({payloadEnd, {}, {}});
            if (m_Key == 0 && m_Repeat == 0)
                continue; // padding
            return true;
        }
        m_Pos = payloadEnd;
        Level& current = m_Levels.back();
        if (m_Key == GpmfKey("SCAL")) {
            std::vector<double> scale;
            // An unreadable scale is stored as empty, which leaves the values after it undivided.
            if (!ScaledValues(0, m_Repeat, scale))
                scale.clear();
            current.scale = std::move(scale);
        } else if (m_Key == GpmfKey("TYPE") && m_Type == 'c') {
            current.types.assign(reinterpret_cast<const char*>(m_Data + m_Payload),
                                 std::size_t(m_StructSize) * m_Repeat);
        } else if (m_Key == GpmfKey("DVNM") && m_Type == 'c') {
            m_DeviceName.assign(reinterpret_cast<const char*>(m_Data + m_Payload),
                                std::min<std::size_t>(31, std::size_t(m_StructSize) * m_Repeat));
        }
        return true;
    }
    return false;
}

std::vector<std::uint8_t> CGpmfWalk::ValueTypes() const {
    std::vector<std::uint8_t> types;
    if (m_Type == '?') {
        // A '?' structure mixes types listed by a TYPE element earlier in the same nest:
        // "lllllllSS" describes 7 * 4 + 2 * 2 = 32 bytes. If the sum differs from the structure
        // size, the values could not be located, so none are reported.
        const std::string& description = m_Levels.empty() ? std::string() : m_Levels.back().types;
        std::size_t total = 0;
        for (char c : description) {
            if (!NumericSize(c))
                return {};
            types.push_back(std::uint8_t(c));
            total += NumericSize(c);
        }
        if (total != m_StructSize)
            return {};
        return types;
    }
    const std::uint8_t size = NumericSize(m_Type);
    // Type 's' with a structure size of 6 gives three values; a size of 5 cannot be divided and
    // gives none.
    if (!size || m_StructSize % size)
        return {};
    types.assign(m_StructSize / size, std::uint8_t(m_Type));
    return types;
}

std::uint32_t CGpmfWalk::ValuesPerSample() const {
    return std::uint32_t(ValueTypes().size());
}

bool CGpmfWalk::RawSamples(std::uint32_t first, std::uint32_t count, std::string& out) const {
    // Written as a subtraction because first + count could wrap around.
    if (first > m_Repeat || count > m_Repeat - first)
        return false;
    out.assign(reinterpret_cast<const char*>(m_Data + m_Payload) +
                   std::size_t(first) * m_StructSize,
               std::size_t(count) * m_StructSize);
    return true;
}

bool CGpmfWalk::ScaledValues(std::uint32_t first, std::uint32_t count,
                             std::vector<double>& out) const {
    // Text and nests have no numeric types and end here, before out is touched.
    const std::vector<std::uint8_t> types = ValueTypes();
    if (types.empty() || first > m_Repeat || count > m_Repeat - first)
        return false;
    const std::vector<double>* scale =
        (m_Key == GpmfKey("SCAL") || m_Levels.empty()) ? nullptr : &m_Levels.back().scale;
    out.clear();
    out.reserve(std::size_t(count) * types.size());
    const std::uint8_t* p = m_Data + m_Payload + std::size_t(first) * m_StructSize;
    for (std::uint32_t s = 0; s < count; ++s)
        for (std::size_t j = 0; j < types.size(); ++j) {
            double v = ReadValue(p, char(types[j]));
            p += NumericSize(char(types[j]));
            if (scale && !scale->empty()) {
                // Value j uses divisor j, and the last divisor serves any values beyond the list,
                // so a single one covers all axes.
                const double d = (*scale)[std::min(j, scale->size() - 1)];
                // out may hold the values read so far, so callers must check the result before
                // using it.
                if (d == 0)
                    return false; // a payload scaled by 0 cannot be read
                v /= d;
            }
            out.push_back(v);
        }
    return true;
}

} // namespace qc::formats
