#pragma once
// A typed value as the media layer passes it (named properties, property-document entries, event
// arguments): none, bool, 16/32/64-bit integers, double, UTF-8 text, bytes or an object.
// VARIANT_BOOL (-1/0) is kept at the edges that speak it; inside, bool is bool.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/media/core/Object.h"

namespace media {

using Bytes = std::vector<std::uint8_t>;

enum class ValueType {
    None,
    Bool,
    Int16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Double,
    String,
    Bytes,
    Object
};

class Value {
public:
    Value() = default;
    Value(bool v) : m_v(v) {}
    Value(std::int16_t v) : m_v(v) {}
    Value(std::int32_t v) : m_v(v) {}
    Value(std::uint32_t v) : m_v(v) {}
    Value(std::int64_t v) : m_v(v) {}
    Value(std::uint64_t v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(std::string v) : m_v(std::move(v)) {}
    Value(const char* v) : m_v(std::string(v)) {}
    Value(Bytes v) : m_v(std::move(v)) {}
    Value(Ref<Object> v) : m_v(std::move(v)) {}

    ValueType Type() const { return static_cast<ValueType>(m_v.index()); }
    bool IsNone() const { return m_v.index() == 0; }

    // Conversions between the numeric kinds (and numeric text); nullopt when the value has none.
    std::optional<std::int64_t> AsInt64() const;
    std::optional<std::uint64_t> AsUInt64() const;
    std::optional<double> AsDouble() const;
    // Numbers are printed, bools give "1"/"0"; nullopt for bytes, objects and none.
    std::optional<std::string> AsString() const;
    std::optional<bool> AsBool() const;
    const Bytes* AsBytes() const { return std::get_if<Bytes>(&m_v); }
    Ref<Object> AsObject() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, std::int16_t, std::int32_t, std::uint32_t, std::int64_t,
                 std::uint64_t, double, std::string, Bytes, Ref<Object>>
        m_v;
};

// Named values an object keeps for its PutProperty / GetProperty.
class NamedValues {
public:
    // E_INVALIDARG for an empty key.
    Result Put(std::string_view key, const Value& value);
    // E_FAIL when absent.
    Result Get(std::string_view key, Value& value) const;
    const Value* Find(std::string_view key) const;

private:
    std::map<std::string, Value, std::less<>> m_values;
};

// Type names used in the XML form and in diagnostics ("i32", "str", ...), and back.
const char* ValueTypeName(ValueType t);
std::optional<ValueType> ValueTypeFromName(std::string_view name);

} // namespace media
