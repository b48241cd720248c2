/*
 * Moves single values between a bound member and a keyed section, with the stored type chosen by a
 * switch on the field's kind. Save picks between the writer's plain, default and tolerance calls,
 * so the choice to leave a key out is made in the writer. Load does the reverse, fills in defaults
 * for missing keys, then clamps, then reports whether the key was there. Both reach the member
 * through an untyped pointer, so the kind set at construction must match the member's real type,
 * and the bound record must outlive the field.
 */
#include "storage/keyed/FieldTable.h"

#include <cmath>

namespace qc::keyed {

template <class Tag> bool Field::Save(CPropertiesWriter_T<Tag>& w) const {
    // Always() turns the default off for writing only; Load looks at m_keep instead, so the two
    // options act on separate directions.
    const bool skipDefault = m_hasDefault && !m_always;
    // Shared by the kinds stored as signed 32-bit: Int, Bool and a UInt marked Signed().
    const auto asInt = [&](std::int32_t value) {
        return skipDefault ? w.WriteIntDef(m_key, value, std::int32_t(m_intDefault))
                           : w.WriteInt(m_key, value);
    };
    switch (m_kind) {
    case Kind::Int:
        return asInt(*static_cast<const std::int32_t*>(m_member));
    case Kind::Bool:
        return asInt(*static_cast<const bool*>(m_member) ? 1 : 0);
    case Kind::UInt: {
        const std::uint32_t value = *static_cast<const std::uint32_t*>(m_member);
        // The cast keeps the bits, so 0xFFFFFFFF is stored as -1, and Load turns -1 back into
        // 0xFFFFFFFF.
        if (m_signed)
            return asInt(std::int32_t(value));
        return skipDefault ? w.WriteUIntDef(m_key, value, std::uint32_t(m_intDefault))
                           : w.WriteUInt(m_key, value);
    }
    case Kind::Int64: {
        const std::int64_t value = *static_cast<const std::int64_t*>(m_member);
        return skipDefault ? w.WriteInt64Def(m_key, value, m_intDefault)
                           : w.WriteInt64(m_key, value);
    }
    case Kind::UInt64: {
        const std::uint64_t value = *static_cast<const std::uint64_t*>(m_member);
        // The default is held as a signed 64-bit number. A default of 2^64 - 1 sits there as -1
        // and this cast brings it back unchanged.
        return skipDefault ? w.WriteUInt64Def(m_key, value, std::uint64_t(m_intDefault))
                           : w.WriteUInt64(m_key, value);
    }
    case Kind::Double: {
        const double value = *static_cast<const double*>(m_member);
        if (!skipDefault)
            return w.WriteDouble(m_key, value);
        // m_tolerance starts at -1, meaning Within() was not called; the value must then equal the
        // default exactly to be left out. From 0 upwards the tolerance call decides.
        return m_tolerance >= 0 ? w.WriteDoubleTol(m_key, value, m_doubleDefault, m_tolerance)
                                : w.WriteDoubleDef(m_key, value, m_doubleDefault);
    }
    case Kind::String: {
        const auto& value = *static_cast<const std::string*>(m_member);
        if (!skipDefault)
            return w.WriteString(m_key, value);
        return m_stringDefault.empty() ? w.WriteStringNonEmpty(m_key, value)
                                       : w.WriteStringDef(m_key, value, m_stringDefault);
    }
    case Kind::IntArray: {
        const auto& v = *static_cast<const std::vector<std::int32_t>*>(m_member);
        if (m_skipEmpty && v.empty())
            return true;
        return skipDefault
                   ? w.WriteIntArrayDef(m_key, v.data(), v.size(), std::int32_t(m_intDefault))
                   : w.WriteIntArray(m_key, v.data(), v.size());
    }
    case Kind::UIntArray: {
        const auto& v = *static_cast<const std::vector<std::uint32_t>*>(m_member);
        return w.WriteUIntArray(m_key, v.data(), v.size());
    }
    case Kind::DoubleArray: {
        const auto& v = *static_cast<const std::vector<double>*>(m_member);
        if (!skipDefault)
            return w.WriteDoubleArray(m_key, v.data(), v.size());
        return m_tolerance >= 0
                   ? w.WriteDoubleArrayTol(m_key, v.data(), v.size(), m_doubleDefault, m_tolerance)
                   : w.WriteDoubleArrayDef(m_key, v.data(), v.size(), m_doubleDefault);
    }
    case Kind::Blob: {
        const auto& v = *static_cast<const std::vector<BYTE>*>(m_member);
        return skipDefault ? w.WriteBlobDef(m_key, v.data(), v.size(), BYTE(m_intDefault))
                           : w.WriteBlob(m_key, v.data(), v.size());
    }
    }
    // Reached only if m_kind holds a value outside the enum, as each case above returns.
    return false;
}

// The template body lives in this source file, so each writer tag used elsewhere needs its own
// instantiation here or the program will not link.
template bool Field::Save(CPropertiesWriter_T<secuence_write_t>&) const;
template bool Field::Save(CPropertiesWriter_T<random_write_t>&) const;

bool Field::Load(CPropertiesReader& r) const {
    const bool readsDefault = m_hasDefault && !m_keep;
    bool found = false;
    // The 32-bit kinds read through the signed reader; a missing key gives the default or nothing.
    const auto readInt = [&](std::int32_t* value) {
        found = r.ReadInt(m_key, value);
        if (!found && readsDefault)
            *value = std::int32_t(m_intDefault);
        // Tells the caller whether value was set at all, by the key or by the default. This
        // differs from found, which stays false for a default.
        return found || readsDefault;
    };
    switch (m_kind) {
    case Kind::Int:
        readInt(static_cast<std::int32_t*>(m_member));
        break;
    case Kind::Bool: {
        // Read into a local first, so the member stays untouched when there is neither a key nor a
        // default to apply.
        std::int32_t value = 0;
        if (readInt(&value))
            *static_cast<bool*>(m_member) = value != 0;
        break;
    }
    case Kind::UInt: {
        std::int32_t value = 0;
        if (readInt(&value))
            *static_cast<std::uint32_t*>(m_member) = std::uint32_t(value);
        break;
    }
    case Kind::Int64:
        found = readsDefault
                    ? r.ReadInt64Def(m_key, static_cast<std::int64_t*>(m_member), m_intDefault)
                    : r.ReadInt64(m_key, static_cast<std::int64_t*>(m_member));
        break;
    case Kind::UInt64: {
        // Goes through the signed reader and casts back: a stored 2^63 arrives as the lowest int64
        // and becomes 2^63 again.
        std::int64_t value = 0;
        found = r.ReadInt64(m_key, &value);
        if (found)
            *static_cast<std::uint64_t*>(m_member) = std::uint64_t(value);
        else if (readsDefault)
            *static_cast<std::uint64_t*>(m_member) = std::uint64_t(m_intDefault);
        break;
    }
    case Kind::Double:
        found = readsDefault
                    ? r.ReadDoubleDef(m_key, static_cast<double*>(m_member), m_doubleDefault)
                    : r.ReadDouble(m_key, static_cast<double*>(m_member));
        break;
    case Kind::String: {
        auto* value = static_cast<std::string*>(m_member);
        found = r.ReadString(m_key, value);
        if (!found && readsDefault)
            *value = m_stringDefault;
        break;
    }
    case Kind::IntArray:
        found = r.ReadIntArray(m_key, static_cast<std::vector<std::int32_t>*>(m_member));
        break;
    case Kind::UIntArray:
        found = r.ReadUIntArray(m_key, static_cast<std::vector<std::uint32_t>*>(m_member));
        break;
    case Kind::DoubleArray:
        found = r.ReadDoubleArray(m_key, static_cast<std::vector<double>*>(m_member));
        break;
    case Kind::Blob:
        found = r.ReadBlob(m_key, static_cast<std::vector<BYTE>*>(m_member));
        break;
    }
    // Only a value that came from storage is clamped. A default is taken as given, even if it lies
    // outside the range.
    if (m_ranged && found)
        ClampToRange();
    if (m_found)
        *m_found = found;
    return found;
}

void Field::ClampToRange() const {
    // One body for the numeric kinds. T is the member's own type, so a fractional bound loses its
    // fraction for integers. With a range of 0 to 100, 250 becomes 100 and -3 becomes 0.
    const auto clamped = [this](auto value) {
        using T = decltype(value);
        if (double(value) < m_lo)
            return T(m_lo);
        if (double(value) > m_hi)
            return T(m_hi);
        return value;
    };
    switch (m_kind) {
    case Kind::Int: {
        auto* v = static_cast<std::int32_t*>(m_member);
        *v = clamped(*v);
        break;
    }
    // Clamped as unsigned: a stored -1 has already become 4294967295 here, so it goes to the upper
    // end, not the lower.
    case Kind::UInt: {
        auto* v = static_cast<std::uint32_t*>(m_member);
        *v = clamped(*v);
        break;
    }
    case Kind::Int64: {
        auto* v = static_cast<std::int64_t*>(m_member);
        *v = clamped(*v);
        break;
    }
    // NaN needs its own test, because both comparisons in clamped are false for it and it would
    // pass through unchanged.
    case Kind::Double: {
        auto* v = static_cast<double*>(m_member);
        *v = std::isnan(*v) ? m_lo : clamped(*v);
        break;
    }
    default:
        break;
    }
}

// A key that was missing and took its default is not counted, so a result below fields.size()
// means some keys were absent.
std::size_t LoadFields(CPropertiesReader& reader, std::span<const Field> fields) {
    std::size_t found = 0;
    for (const Field& field : fields)
        found += field.Load(reader) ? 1 : 0;
    return found;
}

} // namespace qc::keyed
