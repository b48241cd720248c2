#pragma once
// A parameter declared once: its stored key, its kind, its default and the range in which it is
// offered and applied, the grid row it shows (texts, unit, divider, flags, parent row, choices),
// its older stored form and the member of a plain values struct it is evaluated into.
//
// An object walks one constant table of these: the object base builds the parameters from it,
// evaluates them at a time into the struct, reads their older stored forms and finds the
// parameter of an edited row (CBaseObject::DeclareParameters). A record of plain values binds the
// same declaration to its own members (DeclaredField) and walks that one table to reset, compare,
// load and save them.
//
// Rows are written as one constant expression each, for example
//   Keyed("Levels", 0).Range(-10000, 10000).Texts(26413, "Tint levels").Edit(7)
//       .Into<&Values::level>()
// A row that binds a member the kind cannot fill does not compile.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "model/params/BaseParameter.h"

namespace qc::params {

// One choice of an enumeration: its value and its text (a string id, a language key or a caption).
// With a caption beside a key or string id, the caption stands where the language has no text.
struct ParamChoice {
    std::int32_t value = 0;
    int textId = 0;
    const char* textKey = nullptr;
    const char* caption = nullptr;
};
constexpr ParamChoice ChoiceId(int textId, std::int32_t value) {
    return {value, textId, nullptr, nullptr};
}
constexpr ParamChoice ChoiceKey(const char* textKey, std::int32_t value) {
    return {value, 0, textKey, nullptr};
}
constexpr ParamChoice ChoiceText(const char* caption, std::int32_t value) {
    return {value, 0, nullptr, caption};
}
// A choice by language key or string id that falls back to its built-in caption.
constexpr ParamChoice ChoiceOr(const char* caption, std::int32_t value, const char* textKey,
                               int textId = 0) {
    return {value, textId, textKey, caption};
}

// What a row gives at a time: a number (integers, switches and key-framed values as they are
// stored, dividers not applied) and a colour.
struct ParamValue {
    double number = 0;
    std::uint32_t color = 0;
};
using ParamStore = void (*)(void* values, const ParamValue& value);
// Makes the parameter of a row whose kind has no constant default (a font): the parent, the key
// and the built-in texts as the object base passes them to every kind.
using ParamMaker = std::unique_ptr<CBaseParameter> (*)(CBaseParameter* parent, const char* key,
                                                       const char* caption, const char* description,
                                                       const char* tooltip);

// Where a row's value is kept.
enum class ParamKeeping : std::uint8_t {
    Parameter,  // a parameter of the object, stored with its other parameters
    OwnSection, // a plain value of the object in its own settings section: the object base
                // builds no parameter for the row (the object loads, saves and shows it)
};

// Rows that the object base builds in a way of their own.
enum class ParamRole : std::uint8_t {
    Plain,
    ProcessingMode, // "EffectHWModes": the processing mode of an effect that can draw on GL
};

namespace detail {
template <class M> struct MemberOf;
template <class C, class T> struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};
// The address of one variable per values struct tells the structs apart.
template <class Values> inline constexpr char kValuesTag = 0;

template <class T> void Put(T& field, const ParamValue& v) {
    if constexpr (std::is_same_v<T, bool>)
        field = v.number != 0;
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        field = v.color;
    else
        field = static_cast<T>(v.number);
}
template <auto Member> void Store(void* values, const ParamValue& v) {
    using Traits = MemberOf<decltype(Member)>;
    Put(static_cast<typename Traits::Class*>(values)->*Member, v);
}
template <auto Member, std::size_t Index> void StoreElement(void* values, const ParamValue& v) {
    using Traits = MemberOf<decltype(Member)>;
    Put((static_cast<typename Traits::Class*>(values)->*Member)[Index], v);
}
template <class T> struct ElementOf {
    using Type = std::remove_cvref_t<decltype(std::declval<T&>()[0])>;
};
} // namespace detail

struct ParamDeclaration {
    std::string_view key; // a literal: its text ends in a zero
    ParameterKind kind = kParamLong;
    double defaultValue = 0;
    double minimum = 0, maximum = 0;
    const char* text = nullptr; // texts: the starting text (null: empty)
    ParamMaker maker = nullptr; // a kind without a constant default: what makes the parameter
    // Key-framed integers: the last key's value where it differs from the first (the default).
    double lastValue = 0;
    bool hasLastValue = false;

    // ---- the grid row ----
    bool hasRange = false;         // minimum and maximum are the parameter's range
    int textId = 0;                // caption, description and tooltip by string id (0: none)
    const char* textKey = nullptr; // ... by language key (applied before the string id)
    const char* overKey = nullptr; // ... by language key, applied last: over the string id's
    const char* caption = nullptr; // the built-in caption
    const char* description = nullptr;
    const char* tooltip = nullptr;
    const char* unit = nullptr;
    int unitId = 0;                  // the unit by string id (without a unit text)
    int divider = 0, step = 0;       // 0: as the kind makes it; a step sets both
    double stepRatio = 0;            // the step as a fraction of the divider (with the divider)
    int shownDivider = 0;            // key-framed doubles: the divider of the shown value
    const char* valueType = nullptr; // the language key of the value's type name
    int editFlags = 0, flags = 0;
    int level = -1;               // -1: as made
    int checked = -1;             // buttons and check-box categories: the check state
    bool hasChecked = false;      // the check state is set (else as made)
    bool expanded = false;        // the row opens expanded
    const char* parent = nullptr; // the parent row's key; null: the table's category
    std::span<const ParamChoice> choices{};
    ParamRole role = ParamRole::Plain;

    // ---- the stored form ----
    ParamKeeping keeping = ParamKeeping::Parameter;
    // The flat values of the member's own section that older files keep: the first and last key
    // (a single value sets both).
    const char* legacyBegin = nullptr;
    const char* legacyEnd = nullptr;

    // ---- evaluation ----
    ParamStore store = nullptr;   // writes the value into the bound member
    const void* values = nullptr; // the tag of the struct it writes into
    bool clamped = false;  // key-framed integers: NaN gives the minimum, values stay in range;
                           // whole values of the own section: a loaded value is bounded to it
    bool firstKey = false; // key-framed switches: the first key's value, whatever the time
    const char* property = nullptr; // the name of a value set from outside
    bool secret = false; // texts: a user's secret, stored sealed for the user (never in clear)

    // Fluent setters, each returning the changed row.
    constexpr ParamDeclaration Range(double lo, double hi) const {
        ParamDeclaration d = *this;
        d.minimum = lo;
        d.maximum = hi;
        d.hasRange = true;
        return d;
    }
    constexpr ParamDeclaration EndsAt(double last) const {
        ParamDeclaration d = *this;
        d.lastValue = last;
        d.hasLastValue = true;
        return d;
    }
    constexpr ParamDeclaration Texts(int id, const char* builtIn = nullptr) const {
        ParamDeclaration d = *this;
        d.textId = id;
        d.caption = builtIn;
        return d;
    }
    constexpr ParamDeclaration TextKey(const char* languageKey,
                                       const char* builtIn = nullptr) const {
        ParamDeclaration d = *this;
        d.textKey = languageKey;
        if (builtIn)
            d.caption = builtIn;
        return d;
    }
    // Texts by language key that stand over those of the string id where the language has them.
    constexpr ParamDeclaration TextKeyOver(const char* languageKey) const {
        ParamDeclaration d = *this;
        d.overKey = languageKey;
        return d;
    }
    constexpr ParamDeclaration Caption(const char* builtIn) const {
        ParamDeclaration d = *this;
        d.caption = builtIn;
        return d;
    }
    constexpr ParamDeclaration Describe(const char* text, const char* tip = nullptr) const {
        ParamDeclaration d = *this;
        d.description = text;
        d.tooltip = tip;
        return d;
    }
    constexpr ParamDeclaration Unit(const char* text) const {
        ParamDeclaration d = *this;
        d.unit = text;
        return d;
    }
    constexpr ParamDeclaration UnitId(int id) const {
        ParamDeclaration d = *this;
        d.unitId = id;
        return d;
    }
    constexpr ParamDeclaration Divider(int value, int stepValue = 0) const {
        ParamDeclaration d = *this;
        d.divider = value;
        d.step = stepValue;
        return d;
    }
    constexpr ParamDeclaration DividerRatio(int value, double ratio) const {
        ParamDeclaration d = *this;
        d.divider = value;
        d.stepRatio = ratio;
        return d;
    }
    constexpr ParamDeclaration ShownDivider(int value) const {
        ParamDeclaration d = *this;
        d.shownDivider = value;
        return d;
    }
    constexpr ParamDeclaration ValueType(const char* key) const {
        ParamDeclaration d = *this;
        d.valueType = key;
        return d;
    }
    constexpr ParamDeclaration Edit(int value) const {
        ParamDeclaration d = *this;
        d.editFlags = value;
        return d;
    }
    constexpr ParamDeclaration Flags(int value) const {
        ParamDeclaration d = *this;
        d.flags = value;
        return d;
    }
    constexpr ParamDeclaration Level(int value) const {
        ParamDeclaration d = *this;
        d.level = value;
        return d;
    }
    constexpr ParamDeclaration Checked(int value) const {
        ParamDeclaration d = *this;
        d.checked = value;
        d.hasChecked = true;
        return d;
    }
    constexpr ParamDeclaration Expanded() const {
        ParamDeclaration d = *this;
        d.expanded = true;
        return d;
    }
    constexpr ParamDeclaration Under(const char* parentKey) const {
        ParamDeclaration d = *this;
        d.parent = parentKey;
        return d;
    }
    constexpr ParamDeclaration Choices(std::span<const ParamChoice> list) const {
        ParamDeclaration d = *this;
        d.choices = list;
        return d;
    }
    constexpr ParamDeclaration Legacy(const char* begin, const char* end = nullptr) const {
        ParamDeclaration d = *this;
        d.legacyBegin = begin;
        d.legacyEnd = end;
        return d;
    }
    // A plain value kept in the object's own settings section (no parameter is built for it).
    constexpr ParamDeclaration InOwnSection() const {
        ParamDeclaration d = *this;
        d.keeping = ParamKeeping::OwnSection;
        return d;
    }
    constexpr ParamDeclaration Clamped() const {
        ParamDeclaration d = *this;
        d.clamped = true;
        return d;
    }
    // A key-framed switch read once: evaluated as its first key, not at the time.
    constexpr ParamDeclaration AtFirstKey() const {
        ParamDeclaration d = *this;
        d.firstKey = true;
        return d;
    }
    // Binds the member the value is evaluated into. Key-framed numbers go into floating-point
    // members (they fall between whole values), colours into 32-bit unsigned ones.
    template <auto Member> constexpr ParamDeclaration Into() const {
        using Traits = detail::MemberOf<decltype(Member)>;
        return BindStore<typename Traits::Type>(&detail::Store<Member>,
                                                &detail::kValuesTag<typename Traits::Class>);
    }
    // The same for one element of an array member.
    template <auto Member, std::size_t Index> constexpr ParamDeclaration Into() const {
        using Traits = detail::MemberOf<decltype(Member)>;
        return BindStore<typename detail::ElementOf<typename Traits::Type>::Type>(
            &detail::StoreElement<Member, Index>, &detail::kValuesTag<typename Traits::Class>);
    }
    // A name by which a value set from outside reaches the first key (ApplyNamedProperty).
    constexpr ParamDeclaration Property(const char* name) const {
        ParamDeclaration d = *this;
        d.property = name;
        return d;
    }
    // A text that is the user's secret (a password or key): sealed when stored, opened when
    // loaded, and its grid row marked secret.
    constexpr ParamDeclaration Secret() const {
        ParamDeclaration d = *this;
        d.secret = true;
        return d;
    }
    // What Into binds: a member of type T through the store and the struct's tag.
    template <class T> constexpr ParamDeclaration BindStore(ParamStore s, const void* tag) const {
        const bool fractional =
            kind == kParamComplexLong || kind == kParamComplexDouble || kind == kParamDuration;
        const bool colour = kind == kParamColor || kind == kParamComplexColor;
        if (fractional && !std::is_floating_point_v<T>)
            throw "a key-framed number needs a floating-point member";
        if (colour != std::is_same_v<T, std::uint32_t>)
            throw "colours go into std::uint32_t members, and only colours";
        if (kind == kParamCat || kind == kParamText || kind == kParamFont || kind == kParamVar)
            throw "this kind has no value to evaluate";
        ParamDeclaration d = *this;
        d.store = s;
        d.values = tag;
        return d;
    }
};

// The rows by kind.
constexpr ParamDeclaration DeclareRow(const char* key, ParameterKind kind, double value) {
    ParamDeclaration d;
    d.key = key;
    d.kind = kind;
    d.defaultValue = value;
    return d;
}
// A category heading; its default is whether it opens expanded.
constexpr ParamDeclaration Category(const char* key, bool expanded = true) {
    return DeclareRow(key, kParamCat, expanded ? 1 : 0);
}
// A category heading with a check box; its default is the check (Expanded opens it).
constexpr ParamDeclaration CheckCategory(const char* key, bool checked) {
    return DeclareRow(key, kParamCatBool, checked ? 1 : 0);
}
constexpr ParamDeclaration Switch(const char* key, bool on) {
    return DeclareRow(key, kParamBool, on ? 1 : 0);
}
constexpr ParamDeclaration Whole(const char* key, std::int32_t value) {
    return DeclareRow(key, kParamLong, value);
}
constexpr ParamDeclaration Choice(const char* key, std::int32_t value) {
    return DeclareRow(key, kParamEnum, value);
}
constexpr ParamDeclaration Keyed(const char* key, std::int32_t value) {
    return DeclareRow(key, kParamComplexLong, value);
}
constexpr ParamDeclaration KeyedReal(const char* key, double value) {
    return DeclareRow(key, kParamComplexDouble, value);
}
constexpr ParamDeclaration KeyedSwitch(const char* key, bool on) {
    return DeclareRow(key, kParamComplexBool, on ? 1 : 0);
}
constexpr ParamDeclaration Colour(const char* key, std::uint32_t argb) {
    return DeclareRow(key, kParamColor, argb);
}
constexpr ParamDeclaration KeyedColour(const char* key, std::uint32_t argb) {
    return DeclareRow(key, kParamComplexColor, argb);
}
constexpr ParamDeclaration Button(const char* key, std::int32_t command = 0) {
    return DeclareRow(key, kParamButton, command);
}
// A text, starting as the given one.
constexpr ParamDeclaration TextValue(const char* key, const char* value) {
    ParamDeclaration d = DeclareRow(key, kParamText, 0);
    d.text = value;
    return d;
}
// A length of time in milliseconds.
constexpr ParamDeclaration Milliseconds(const char* key, double ms) {
    return DeclareRow(key, kParamDuration, ms);
}
// A row of a kind without a constant default (a font), made by the given function; the rest of
// the row (texts, flags, parent) applies as to every row.
constexpr ParamDeclaration MadeBy(const char* key, ParameterKind kind, ParamMaker maker) {
    ParamDeclaration d = DeclareRow(key, kind, 0);
    d.maker = maker;
    return d;
}
// "EffectHWModes" under the table's category, with the mode it starts in.
constexpr ParamDeclaration ProcessingMode(std::int32_t mode) {
    ParamDeclaration d = DeclareRow("EffectHWModes", kParamEnum, mode);
    d.role = ParamRole::ProcessingMode;
    return d;
}

// The tag of a values struct, compared with a row's `values` before a row writes into it.
template <class Values> constexpr const void* ValuesTag() {
    return &detail::kValuesTag<Values>;
}

// ---- records of plain values --------------------------------------------------------------------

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

// The row of a table declared under a key, found at compile time: a key no row has does not
// compile. Rows are named so, never by their place in the table.
template <std::size_t N>
consteval const ParamDeclaration& RowOf(const std::array<ParamDeclaration, N>& table,
                                        std::string_view key) {
    for (const auto& row : table)
        if (row.key == key)
            return row;
    throw "no such row";
}
template <std::size_t N>
consteval const ParamDeclaration& RowOf(const ParamDeclaration (&table)[N], std::string_view key) {
    for (const auto& row : table)
        if (row.key == key)
            return row;
    throw "no such row";
}

} // namespace qc::params
