#pragma once
// Field tables: a stored record names each of its keys once, in a table of fields (key, member,
// kind, default) that both its Load and its Save walk. A record's table is a function that binds
// the fields to one record (and to the values computed around it), in the order the keys are
// written.
//
// A field without a default is always written and, when its key is missing, leaves its member as
// it is. A field with a default is left out at that default and reads as the default when missing;
// Always() writes it at the default too, Keep() leaves the member as it is when the key is missing.
// The kind follows the member: bool is stored as a 32-bit 0 or 1, an unsigned member as an
// unsigned value of its width (read back through the signed reader), a vector as an array (a byte
// vector as a blob); arrays read back only when present, and their default is that of every
// element.

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "storage/keyed/Properties.h"

namespace qc::keyed {

class Field {
public:
    enum class Kind : std::uint8_t {
        Int,
        Bool,
        UInt,
        Int64,
        UInt64,
        Double,
        String,
        IntArray,
        UIntArray,
        DoubleArray,
        Blob,
    };

    template <class T> Field(std::string key, T* member) : m_key(std::move(key)), m_member(member) {
        m_kind = KindOf<T>();
    }
    template <class T, class D>
    Field(std::string key, T* member, D def) : Field(std::move(key), member) {
        m_hasDefault = true;
        SetDefault(static_cast<Element<T>>(def));
    }

    // Written at the default too (the default still applies to a missing key).
    Field& Always() {
        m_always = true;
        return *this;
    }
    // A missing key leaves the member as it is (the default still leaves the key out).
    Field& Keep() {
        m_keep = true;
        return *this;
    }
    // Doubles: left out while within tolerance of the default (arrays: every element, a NaN
    // never counting as off).
    Field& Within(double tolerance) {
        m_tolerance = tolerance;
        return *this;
    }
    // Arrays: left out when empty.
    Field& SkipEmpty() {
        m_skipEmpty = true;
        return *this;
    }
    // An unsigned 32-bit member stored as a signed value.
    Field& Signed() {
        m_signed = true;
        return *this;
    }
    // Numbers (Int, UInt, Int64, Double): a stored value outside lo..hi is brought to the nearer
    // end as it is read, before anything computes with it; a stored NaN reads as lo.
    Field& Range(double lo, double hi) {
        m_ranged = true;
        m_lo = lo;
        m_hi = hi;
        return *this;
    }
    // Set to whether the key was found, on every load.
    Field& Found(bool* found) {
        m_found = found;
        return *this;
    }

    const std::string& Key() const { return m_key; }
    Kind GetKind() const { return m_kind; }

    template <class Tag> bool Save(CPropertiesWriter_T<Tag>& writer) const;
    // True when the key was found.
    bool Load(CPropertiesReader& reader) const;

private:
    void ClampToRange() const;

    template <class T>
    using Element = std::conditional_t<
        std::is_same_v<T, std::vector<std::int32_t>>, std::int32_t,
        std::conditional_t<
            std::is_same_v<T, std::vector<std::uint32_t>>, std::uint32_t,
            std::conditional_t<std::is_same_v<T, std::vector<double>>, double,
                               std::conditional_t<std::is_same_v<T, std::vector<BYTE>>, BYTE, T>>>>;

    template <class T> static constexpr Kind KindOf() {
        if constexpr (std::is_same_v<T, std::int32_t>)
            return Kind::Int;
        else if constexpr (std::is_same_v<T, bool>)
            return Kind::Bool;
        else if constexpr (std::is_same_v<T, std::uint32_t>)
            return Kind::UInt;
        else if constexpr (std::is_same_v<T, std::int64_t>)
            return Kind::Int64;
        else if constexpr (std::is_same_v<T, std::uint64_t>)
            return Kind::UInt64;
        else if constexpr (std::is_same_v<T, double>)
            return Kind::Double;
        else if constexpr (std::is_same_v<T, std::string>)
            return Kind::String;
        else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>)
            return Kind::IntArray;
        else if constexpr (std::is_same_v<T, std::vector<std::uint32_t>>)
            return Kind::UIntArray;
        else if constexpr (std::is_same_v<T, std::vector<double>>)
            return Kind::DoubleArray;
        else if constexpr (std::is_same_v<T, std::vector<BYTE>>)
            return Kind::Blob;
        else
            static_assert(!sizeof(T), "no stored kind for this member type");
    }

    template <class D> void SetDefault(D def) {
        if constexpr (std::is_same_v<D, std::string>)
            m_stringDefault = std::move(def);
        else if constexpr (std::is_same_v<D, double>)
            m_doubleDefault = def;
        else
            m_intDefault = std::int64_t(def);
    }

    std::string m_key;
    void* m_member;
    Kind m_kind = Kind::Int;
    bool m_hasDefault = false;
    bool m_always = false;
    bool m_keep = false;
    bool m_signed = false;
    bool m_ranged = false;
    double m_lo = 0, m_hi = 0;
    bool m_skipEmpty = false;
    std::int64_t m_intDefault = 0;
    double m_doubleDefault = 0;
    double m_tolerance = -1;
    std::string m_stringDefault;
    bool* m_found = nullptr;
};

// Writes the fields in table order; false when any write failed (the writer keeps its own sticky
// result too).
template <class Tag>
bool SaveFields(CPropertiesWriter_T<Tag>& writer, std::span<const Field> fields) {
    bool ok = true;
    for (const Field& field : fields)
        ok = field.Save(writer) && ok;
    return ok;
}

// Reads the fields in table order; the number of keys found.
std::size_t LoadFields(CPropertiesReader& reader, std::span<const Field> fields);

} // namespace qc::keyed
