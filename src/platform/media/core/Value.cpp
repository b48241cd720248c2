/*
 * Converts a typed value to the kind a caller asks for and keeps named values in a map. AsInt64 is
 * the centre: the other numeric conversions and AsString read directly the kinds it would lose or
 * change and send the rest through it. A conversion without a result gives nullopt, so callers
 * must test before use. The type names depend on ValueType, the variant and the name table sharing
 * one order.
 */
#include "platform/media/core/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace media {

// Ends the chain of Query overrides: a derived class answers its own ids first and passes the rest
// here. The pointer comes back without a reference being added.
void* Object::Query(const GUID& iid) {
    return iid == IID_IUnknown ? this : nullptr;
}

namespace {

std::optional<std::int64_t> ParseInt(const std::string& s) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number: "12px", " 12", "+12" and "" are refused, and so is one too
    // large for 64 bits.
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

std::optional<double> ParseDouble(const std::string& s) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

} // namespace

std::optional<std::int64_t> Value::AsInt64() const {
    switch (Type()) {
    case ValueType::Bool:
        return std::get<bool>(m_v) ? -1 : 0; // VARIANT_BOOL
    case ValueType::Int16:
        return std::get<std::int16_t>(m_v);
    case ValueType::Int32:
        return std::get<std::int32_t>(m_v);
    case ValueType::UInt32:
        return std::get<std::uint32_t>(m_v);
    case ValueType::Int64:
        return std::get<std::int64_t>(m_v);
    case ValueType::UInt64:
        return static_cast<std::int64_t>(std::get<std::uint64_t>(m_v));
    case ValueType::Double: {
        double d = std::get<double>(m_v);
        // Casting a double outside the int64 range is undefined, so NaN, infinities and anything
        // beyond these limits are refused first. The cast then cuts towards zero: -2.9 gives -2.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    case ValueType::String:
        return ParseInt(std::get<std::string>(m_v));
    default:
        return std::nullopt;
    }
}

std::optional<std::uint64_t> Value::AsUInt64() const {
    if (Type() == ValueType::UInt64)
        return std::get<std::uint64_t>(m_v);
    // Parsed as unsigned first so that "18446744073709551615" is kept. "-1" fails here, is read by
    // AsInt64 and wraps to that same number.
    if (Type() == ValueType::String) {
        const auto& s = std::get<std::string>(m_v);
        std::uint64_t v = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && p == s.data() + s.size())
            return v;
    }
    auto v = AsInt64();
    if (!v)
        return std::nullopt;
    return static_cast<std::uint64_t>(*v);
}

std::optional<double> Value::AsDouble() const {
    switch (Type()) {
    case ValueType::Double:
        return std::get<double>(m_v);
    case ValueType::UInt64:
        return static_cast<double>(std::get<std::uint64_t>(m_v));
    case ValueType::String:
        return ParseDouble(std::get<std::string>(m_v));
    default: {
        auto v = AsInt64();
        if (!v)
            return std::nullopt;
        return static_cast<double>(*v);
    }
    }
}

std::optional<bool> Value::AsBool() const {
    if (Type() == ValueType::Bool)
        return std::get<bool>(m_v);
    // Goes through a whole number, so 0.5 is cut to 0 and gives false, and the text "true" gives
    // nullopt.
    auto v = AsInt64();
    if (!v)
        return std::nullopt;
    return *v != 0;
}

std::optional<std::string> Value::AsString() const {
    char buf[40];
    switch (Type()) {
    case ValueType::String:
        return std::get<std::string>(m_v);
    case ValueType::Bool:
        return std::string(std::get<bool>(m_v) ? "1" : "0");
    case ValueType::UInt64:
        return std::to_string(std::get<std::uint64_t>(m_v));
    case ValueType::Double: {
        // Shortest text that reads back to the same double.
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, std::get<double>(m_v));
        if (ec != std::errc())
            return std::nullopt;
        return std::string(buf, p);
    }
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::UInt32:
    case ValueType::Int64:
        return std::to_string(*AsInt64());
    default:
        return std::nullopt;
    }
}

Ref<Object> Value::AsObject() const {
    if (auto* p = std::get_if<Ref<Object>>(&m_v))
        return *p;
    return {};
}

// The kind counts as well as the number: an Int32 1 and an Int64 1 are unequal.
bool operator==(const Value& a, const Value& b) {
    return a.m_v == b.m_v;
}

namespace {
// Indexed by the enum value, so Int32, the fourth kind, must find "i32" at index 3. A new kind
// needs its name at the matching place.
constexpr const char* kTypeNames[] = {"none", "bool", "i16", "i32", "u32", "i64",
                                      "u64",  "dbl",  "str", "bin", "obj"};
}

const char* ValueTypeName(ValueType t) {
    return kTypeNames[static_cast<int>(t)];
}

std::optional<ValueType> ValueTypeFromName(std::string_view name) {
    for (int i = 0; i < static_cast<int>(std::size(kTypeNames)); ++i)
        if (name == kTypeNames[i])
            return static_cast<ValueType>(i);
    return std::nullopt;
}

Result NamedValues::Put(std::string_view key, const Value& value) {
    if (key.empty())
        return E_INVALIDARG;
    if (auto it = m_values.find(key); it != m_values.end())
        it->second = value;
    else
        m_values.emplace(std::string(key), value);
    return S_OK;
}

Result NamedValues::Get(std::string_view key, Value& value) const {
    const Value* found = Find(key);
    if (!found)
        return E_FAIL;
    value = *found;
    return S_OK;
}

// The pointer leads into the map and survives later Puts, as map nodes do not move; a Put under
// the same key changes the value it points to.
const Value* NamedValues::Find(std::string_view key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

} // namespace media
