#pragma once
// A parameter declared once: its stored key, its kind, its default and the range in which it is
// offered and applied. A record binds each declaration to the member of the plain values struct
// that holds it; walking that one table resets, copies, compares, loads and saves the values and
// lists the rows an editor shows, and an effect evaluates its settings at a time into the struct.

#include <cstdint>
#include <span>
#include <string_view>

#include "model/params/BaseParameter.h"

namespace qc::params {

struct ParamDeclaration {
    std::string_view key;
    ParameterKind kind = kParamLong;
    double defaultValue = 0;
    double minimum = 0, maximum = 0;
};

// A declaration bound to the member of the values struct that holds its value.
template <class Values, class T = std::int32_t> struct DeclaredField {
    ParamDeclaration param;
    T Values::*member = nullptr;
    constexpr T Default() const { return static_cast<T>(param.defaultValue); }
};

// The field declared under `key`, or null.
template <class Values, class T>
constexpr const DeclaredField<Values, T>*
FindDeclared(std::span<const DeclaredField<Values, T>> table, std::string_view key) {
    for (const auto& f : table)
        if (f.param.key == key)
            return &f;
    return nullptr;
}

template <class Values, class T>
void ResetDeclared(Values& values, std::span<const DeclaredField<Values, T>> table) {
    for (const auto& f : table)
        values.*f.member = f.Default();
}

template <class Values, class T>
bool AtDeclaredDefaults(const Values& values, std::span<const DeclaredField<Values, T>> table) {
    for (const auto& f : table)
        if (values.*f.member != f.Default())
            return false;
    return true;
}

} // namespace qc::params
