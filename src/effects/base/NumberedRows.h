#pragma once
// The keys and texts of a numbered group of rows (a stage, a slot): each name with the group's
// number appended, made at compile time into static storage, so that the group's constant
// declaration table can point at them. For example
//   template <int N> inline constexpr auto kSlotKeys = qc::effects::Numbered(kSlotNames, N);
// gives kSlotKeys<3>[0] == "Image3" for kSlotNames[0] == "Image".

#include <array>
#include <cstddef>

namespace qc::effects {

template <std::size_t Count, std::size_t Bytes = 40> struct NumberedTexts {
    std::array<std::array<char, Bytes>, Count> text{};
    constexpr const char* operator[](std::size_t i) const { return text[i].data(); }
};

// Every name followed by the decimal number (0 or more); a name that leaves no room is cut.
template <std::size_t Count, std::size_t Bytes = 40>
constexpr NumberedTexts<Count, Bytes> Numbered(const char* const (&names)[Count], int number) {
    char digits[12] = {};
    std::size_t n = 0;
    unsigned v = number < 0 ? 0u : unsigned(number);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    NumberedTexts<Count, Bytes> out;
    for (std::size_t r = 0; r < Count; ++r) {
        std::size_t i = 0;
        for (const char* c = names[r]; *c && i + n + 1 < Bytes; ++c)
            out.text[r][i++] = *c;
        for (std::size_t d = n; d > 0; --d)
            out.text[r][i++] = digits[d - 1];
    }
    return out;
}

} // namespace qc::effects
