/*
 * Builds the lookup tables that tell text shaping where a combining mark goes and which Devanagari
 * sequences join their base in one cluster. Each table is filled by a lambda on the first call of
 * its accessor and is constant afterwards, so the references handed out stay valid. The two Find
 * functions do the lookups, one in a mark table the caller picks, the other always in the
 * Devanagari sequences.
 */
#include "base/tables/MarkClasses.h"

#include <initializer_list>

namespace qc::tables {
namespace {

// A code unit that is already in the table keeps its first class, because emplace does not
// overwrite.
void Add(MarkClassTable& t, std::int32_t cls, std::initializer_list<char16_t> units) {
    for (char16_t u : units)
        t.emplace(u, cls);
}

void AddRange(MarkClassTable& t, std::int32_t cls, char16_t first, char16_t last) {
    // Both ends are included: 0x05A2 to 0x05A7 adds six marks. The counter is wider than char16_t
    // so that a range ending at 0xFFFF would still stop instead of wrapping to 0.
    for (char32_t u = first; u <= last; ++u)
        t.emplace(char16_t(u), cls);
}

} // namespace

const MarkClassTable& DevanagariMarkClasses() {
    static const MarkClassTable table = [] {
        MarkClassTable t;
        Add(t, kMarkLeft, {0x093F, 0x094E});
        Add(t, kMarkRight,
            {0x0903, 0x093B, 0x093E, 0x0940, 0x0949, 0x094A, 0x094B, 0x094C, 0x094F});
        Add(t, kMarkTop, {0x0900, 0x0901, 0x0902, 0x093A, 0x0945, 0x0946, 0x0947, 0x0948, 0x0955});
        Add(t, kMarkBottom,
            {0x093C, 0x0941, 0x0942, 0x0943, 0x0944, 0x094D, 0x0956, 0x0957, 0x0962, 0x0963});
        return t;
    }();
    return table;
}

const MarkClassTable& TamilMarkClasses() {
    static const MarkClassTable table = [] {
        MarkClassTable t;
        Add(t, kMarkLeft, {0x0BC6, 0x0BC7, 0x0BC8});
        Add(t, kMarkRight, {0x0BBE, 0x0BC1, 0x0BC2, 0x0BD7});
        Add(t, kMarkTop, {0x0B82, 0x0BC0, 0x0BCD});
        return t;
    }();
    return table;
}

const MarkClassTable& HebrewMarkClasses() {
    static const MarkClassTable table = [] {
        MarkClassTable t;
        Add(t, kMarkAbove,
            {0x0593, 0x0594, 0x0595, 0x0597, 0x0598, 0x059C, 0x059E, 0x059F, 0x05A0, 0x05A1, 0x05A8,
             0x05AB, 0x05AC, 0x05AF, 0x05C4});
        Add(t, kMarkBelow, {0x0591, 0x0596, 0x059A, 0x059B});
        AddRange(t, kMarkBelow, 0x05A2, 0x05A7);
        Add(t, kMarkBelow, {0x05AA, 0x05AD});
        AddRange(t, kMarkBelow, 0x05B0, 0x05B8);
        Add(t, kMarkBelow, {0x05BB, 0x05BD, 0x05C5, 0x05C7});
        Add(t, kMarkPrepositive, {0x059D});
        Add(t, kMarkPostpositive, {0x0592, 0x0599, 0x05A9, 0x05AE, 0x05B9, 0x05BC, 0x05C2});
        Add(t, kMarkShinDot, {0x05C1});
        return t;
    }();
    return table;
}

// A character outside the table gives nullopt, not kBaseClass, so the caller decides what an
// unlisted character is.
std::optional<std::int32_t> FindMarkClass(const MarkClassTable& table, char16_t codeUnit) {
    auto it = table.find(codeUnit);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

const ClusterSequenceTable& DevanagariClusterSequences() {
    static const ClusterSequenceTable table = [] {
        ClusterSequenceTable t;
        // The length counts the UTF-16 units after the base, so it must change together with the
        // string.
        t.emplace(u'\u0930', ClusterSequence{u"\u0941", 1});
        t.emplace(u'\u0930', ClusterSequence{u"\u0942", 1});
        t.emplace(u'\u0926', ClusterSequence{u"\u0943", 1});
        t.emplace(u'\u0936', ClusterSequence{u"\u094D\u0930", 2});
        t.emplace(u'\u0939', ClusterSequence{u"\u093F\u0902", 2});
        return t;
    }();
    return table;
}

// Returns copies in table order: 0x0930 gives the sequences 0x0941 and then 0x0942, and a base
// without sequences gives an empty vector.
std::vector<ClusterSequence> FindClusterSequences(char16_t base) {
    std::vector<ClusterSequence> out;
    auto [first, last] = DevanagariClusterSequences().equal_range(base);
    for (auto it = first; it != last; ++it)
        out.push_back(it->second);
    return out;
}

} // namespace qc::tables
