#pragma once
// The read-only tables of complex-script clustering: the placement class of each Devanagari,
// Tamil and Hebrew mark (how the glyph loader places the mark against its base), and the
// Devanagari conjuncts that are shaped as one cluster. constexpr, so nothing builds them at
// start-up and every thread reads them freely.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace richtext {

// Placement classes of cluster glyphs.
using PlacementClass = std::uint16_t;
constexpr PlacementClass kPlaceBase = 0;         // the base character of an attached-mark cluster
constexpr PlacementClass kPlaceLeft = 0xE000;    // one glyph width to the left
constexpr PlacementClass kPlaceRight = 0xE001;   // one glyph width to the right
constexpr PlacementClass kPlaceAbove = 0xE002;   // over the base, at its advance
constexpr PlacementClass kPlaceBelow = 0xE003;   // under the base, at its advance
constexpr PlacementClass kPlaceCentred = 0xE004; // Hebrew: centred over the base
constexpr PlacementClass kPlaceCentredLow = 0xE005; // Hebrew: centred under the base
constexpr PlacementClass kPlaceTrailing = 0xE006;   // Hebrew: at the base's trailing edge
constexpr PlacementClass kPlaceLeading = 0xE007;    // Hebrew: at the base's leading edge
constexpr PlacementClass kPlaceAbsolute = 0xE008;   // Hebrew: at its own x value
constexpr PlacementClass kPlaceAdvance = 0xE010;    // a shaped glyph that advances normally

struct MarkClass {
    char16_t character;
    PlacementClass placement;
};

// Sorted by character, so that look-ups can halve.
template <size_t N> constexpr std::array<MarkClass, N> SortedMarks(std::array<MarkClass, N> a) {
    std::sort(a.begin(), a.end(),
              [](const MarkClass& x, const MarkClass& y) { return x.character < y.character; });
    return a;
}

// clang-format off
constexpr auto kDevanagariMarks = SortedMarks<30>({{
    {u'\u093F', 0xE000}, {u'\u094E', 0xE000},
    {u'\u0903', 0xE001}, {u'\u093B', 0xE001}, {u'\u093E', 0xE001}, {u'\u0940', 0xE001},
    {u'\u0949', 0xE001}, {u'\u094A', 0xE001}, {u'\u094B', 0xE001}, {u'\u094C', 0xE001},
    {u'\u094F', 0xE001},
    {u'\u0900', 0xE002}, {u'\u0901', 0xE002}, {u'\u0902', 0xE002}, {u'\u093A', 0xE002},
    {u'\u0945', 0xE002}, {u'\u0946', 0xE002}, {u'\u0947', 0xE002}, {u'\u0948', 0xE002},
    {u'\u0955', 0xE002},
    {u'\u093C', 0xE003}, {u'\u0941', 0xE003}, {u'\u0942', 0xE003}, {u'\u0943', 0xE003},
    {u'\u0944', 0xE003}, {u'\u094D', 0xE003}, {u'\u0956', 0xE003}, {u'\u0957', 0xE003},
    {u'\u0962', 0xE003}, {u'\u0963', 0xE003},
}});

constexpr auto kTamilMarks = SortedMarks<10>({{
    {u'\u0BC6', 0xE000}, {u'\u0BC7', 0xE000}, {u'\u0BC8', 0xE000},
    {u'\u0BBE', 0xE001}, {u'\u0BC1', 0xE001}, {u'\u0BC2', 0xE001}, {u'\u0BD7', 0xE001},
    {u'\u0B82', 0xE002}, {u'\u0BC0', 0xE002}, {u'\u0BCD', 0xE002},
}});

constexpr auto kHebrewMarks = SortedMarks<49>({{
    {u'\u05C4', 0xE004}, {u'\u0593', 0xE004}, {u'\u0594', 0xE004}, {u'\u0595', 0xE004},
    {u'\u0597', 0xE004}, {u'\u0598', 0xE004}, {u'\u059C', 0xE004}, {u'\u059E', 0xE004},
    {u'\u059F', 0xE004}, {u'\u05A0', 0xE004}, {u'\u05A1', 0xE004}, {u'\u05A8', 0xE004},
    {u'\u05AB', 0xE004}, {u'\u05AC', 0xE004}, {u'\u05AF', 0xE004},
    {u'\u05C5', 0xE005}, {u'\u0591', 0xE005}, {u'\u0596', 0xE005}, {u'\u059A', 0xE005},
    {u'\u059B', 0xE005}, {u'\u05A2', 0xE005}, {u'\u05A3', 0xE005}, {u'\u05A4', 0xE005},
    {u'\u05A5', 0xE005}, {u'\u05A6', 0xE005}, {u'\u05A7', 0xE005}, {u'\u05AA', 0xE005},
    {u'\u05AD', 0xE005}, {u'\u05B0', 0xE005}, {u'\u05B1', 0xE005}, {u'\u05B2', 0xE005},
    {u'\u05B3', 0xE005}, {u'\u05B4', 0xE005}, {u'\u05B5', 0xE005}, {u'\u05B6', 0xE005},
    {u'\u05B7', 0xE005}, {u'\u05B8', 0xE005}, {u'\u05BB', 0xE005}, {u'\u05BD', 0xE005},
    {u'\u05C7', 0xE005},
    {u'\u059D', 0xE006},
    {u'\u0592', 0xE007}, {u'\u0599', 0xE007}, {u'\u05A9', 0xE007}, {u'\u05AE', 0xE007},
    {u'\u05B9', 0xE007}, {u'\u05BC', 0xE007}, {u'\u05C2', 0xE007},
    {u'\u05C1', 0xE008},
}});

// A first character and the characters that must follow it; entries with the same first
// character are tried in this order.
struct Conjunct {
    char16_t first;
    std::u16string_view tail;
};
constexpr std::array<Conjunct, 5> kDevanagariConjuncts{{
    {u'\u0930', u"\u0941"},
    {u'\u0930', u"\u0942"},
    {u'\u0926', u"\u0943"},
    {u'\u0936', u"\u094D\u0930"},
    {u'\u0939', u"\u093F\u0902"},
}};
// clang-format on

using MarkTable = std::span<const MarkClass>;

// The placement class of a character in a table; none when the table does not hold it.
constexpr std::optional<PlacementClass> FindMarkClass(MarkTable table, char16_t c) {
    auto it = std::lower_bound(table.begin(), table.end(), c,
                               [](const MarkClass& m, char16_t v) { return m.character < v; });
    if (it == table.end() || it->character != c)
        return std::nullopt;
    return it->placement;
}

} // namespace richtext
