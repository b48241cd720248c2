#pragma once
// Placement classes of the combining marks that the text shaping handles itself (Devanagari,
// Tamil, Hebrew), and the Devanagari base-and-sequence combinations that form one cluster. The
// classes are codes of the Private Use Area so that they travel in the slot of a character.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qc::tables {

enum MarkClass : std::int32_t {
    kMarkLeft = 0xE000,   // drawn before the base
    kMarkRight = 0xE001,  // drawn after the base
    kMarkTop = 0xE002,    // above the base
    kMarkBottom = 0xE003, // below the base
    kMarkAbove = 0xE004,  // above, centred on the base
    kMarkBelow = 0xE005,  // below, centred on the base
    kMarkPrepositive = 0xE006,
    kMarkPostpositive = 0xE007,
    kMarkShinDot = 0xE008,
};
// The layout's codes for a glyph of a whole cluster and for a base character (not in the tables).
constexpr std::int32_t kClusterGlyphClass = 0xE010;
constexpr std::int32_t kBaseClass = 0;

using MarkClassTable = std::map<char16_t, std::int32_t>;
const MarkClassTable& DevanagariMarkClasses(); // 30 entries
const MarkClassTable& TamilMarkClasses();      // 10 entries
const MarkClassTable& HebrewMarkClasses();     // 49 entries

std::optional<std::int32_t> FindMarkClass(const MarkClassTable& table, char16_t codeUnit);

struct ClusterSequence {
    std::u16string sequence;
    std::uint16_t length;
};
// Equal bases keep their insertion order.
using ClusterSequenceTable = std::multimap<char16_t, ClusterSequence>;
const ClusterSequenceTable& DevanagariClusterSequences(); // 5 entries
std::vector<ClusterSequence> FindClusterSequences(char16_t base);

} // namespace qc::tables
