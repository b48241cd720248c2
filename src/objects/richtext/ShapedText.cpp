/*
 * Keeps a text as entered and derives from it the text as drawn, with a map of glyph clusters for
 * the scripts that need them. Edits change the source text and the script flags, then Rebuild
 * remakes everything derived, at once or, for a deferred edit, when the caller asks for it. Arabic
 * is replaced letter by letter; the Tamil, Hebrew and Devanagari passes first put clusters into
 * the map and then let AttachMarks write the display text from source and map. Shaping needs `dc`
 * to be set before the rebuild; without it only marks are grouped with their base characters.
 */
#include "objects/richtext/ShapedText.h"

#include <algorithm>
#include <optional>

#include "objects/richtext/ArabicForms.h"
#include "platform/text/GlyphEngine.h"
#include "platform/text/Shaping.h"

namespace richtext {
namespace {

constexpr char16_t kRa = 0x0930;
constexpr char16_t kVirama = 0x094D;
constexpr char16_t kVav = 0x05D5;
constexpr char16_t kHolam = 0x05B9;
constexpr char16_t kVavWithHolam = 0xFB4B;
constexpr char16_t kResh = 0x05E8;
constexpr char16_t kDalet = 0x05D3;
constexpr char16_t kTamilE = 0x0B8F;

bool InRange(char16_t c, char16_t first, char16_t last) {
    return c >= first && c <= last;
}
bool IsDevanagari(char16_t c) {
    return InRange(c, 0x0900, 0x096F);
}
bool IsTamil(char16_t c) {
    return InRange(c, 0x0B80, 0x0BFF);
}
bool StartsTamilCluster(char16_t c) {
    return c == 0x0BCA || c == 0x0BCB || c == 0x0BCC || c == 0x0BBF || c == 0x0BC1;
}

} // namespace

// The ranges do not overlap, so the order of the tests does not matter. Precomposed presentation
// forms such as 0xFB4B lie outside them and count as plain characters.
std::uint32_t ScriptFlagOf(char16_t c) {
    if (InRange(c, 0x0600, 0x06FF))
        return kScriptArabic;
    if (IsDevanagari(c))
        return kScriptDevanagari;
    if (IsTamil(c))
        return kScriptTamil;
    if (InRange(c, 0x0591, 0x05F4))
        return kScriptHebrew;
    return 0;
}

// Picks each letter's form from its nearest neighbours on both sides, skipping transparent
// characters. Neighbours are read from `text` and not from `out`, since letters already replaced
// there would no longer be found as base letters.
std::u16string ShapeArabic(const std::u16string& text) {
    std::u16string out = text;
    const size_t n = text.size();
    for (size_t j = 0; j < n; ++j) {
        const ArabicForms* forms = FindArabicForms(text[j]);
        if (!forms)
            continue;
        bool previous = false;
        for (size_t k = j; k-- > 0;) {
            if (IsArabicTransparent(text[k]))
                continue;
            const ArabicForms* p = FindArabicForms(text[k]);
            // The letter before connects forward only if it has an initial or medial form.
            previous = p && (p->initial || p->medial);
            break;
        }
        bool next = false;
        char16_t nextChar = 0;
        for (size_t k = j + 1; k < n; ++k) {
            if (IsArabicTransparent(text[k]))
                continue;
            nextChar = text[k];
            const ArabicForms* f = FindArabicForms(nextChar);
            next = (f && (f->medial || f->final)) || nextChar == kArabicTatweel;
            break;
        }
        if (text[j] == kArabicLam && next) {
            if (const LamAlef* ligature = FindLamAlef(kArabicLam, nextChar)) {
                // The lam and the character right after it are consumed.
                out[j] = previous ? ligature->final : ligature->isolated;
                out[j + 1] = kClusterFiller;
                ++j;
                continue;
            }
        }
        char16_t form = 0;
        // Three letters in a row that have all four forms become initial, medial and final. A
        // letter without a medial form takes its final form even when the next one could join.
        if (previous) {
            if (next && forms->medial)
                form = forms->medial;
            else if (forms->final)
                form = forms->final;
        }
        if (!form)
            form = next && forms->initial ? forms->initial : forms->isolated;
        out[j] = form ? form : text[j];
    }
    return out;
}

// displayText is declared before sourceText and so is copied before the argument is moved away.
// `dc` is still null here, so clusters that need the font appear only after it is set and Rebuild
// runs again.
CShapedText::CShapedText(std::u16string text) : displayText(text), sourceText(std::move(text)) {
    DetectScripts();
    Rebuild();
}

// The first character of a complex script decides the flags alone; further scripts are added by
// AddScriptOf as characters are entered.
void CShapedText::DetectScripts() {
    scriptFlags = 0;
    for (char16_t c : sourceText)
        if (std::uint32_t flag = ScriptFlagOf(c)) {
            scriptFlags = flag;
            return;
        }
}

bool CShapedText::AddScriptOf(char16_t c) {
    const std::uint32_t flag = ScriptFlagOf(c);
    scriptFlags |= flag;
    return flag != 0;
}

// An index past the end appends. With defer the display text is the unshaped source and the
// cluster map still describes the old text, until the caller runs Rebuild.
void CShapedText::InsertChar(size_t index, char16_t c, bool defer) {
    AddScriptOf(c);
    sourceText.insert(std::min(index, sourceText.size()), 1, c);
    if (defer)
        displayText = sourceText;
    else
        Rebuild();
}

// With defer the display text is not touched and stays shorter than the source until Rebuild.
void CShapedText::AppendChar(char16_t c, bool defer) {
    sourceText.push_back(c);
    AddScriptOf(c);
    if (!defer)
        Rebuild();
}

void CShapedText::EraseSource(size_t index, size_t count) {
    if (index < sourceText.size())
        sourceText.erase(index, std::min(count, sourceText.size() - index));
}

bool CShapedText::DeleteChar(size_t index, bool lastOnly) {
    // Without clusters the flags are worked out again, so that deleting the last complex character
    // returns the text to the plain path.
    if (clusters.empty()) {
        EraseSource(index, 1);
        DetectScripts();
        Rebuild();
        return false;
    }
    auto it = clusters.find(std::uint32_t(index));
    if (it == clusters.end() || it->second.glyphs.empty()) {
        EraseSource(index, 1);
    } else {
        // A cluster may hold more glyphs than it covers characters: a deletion never reaches past
        // the characters the cluster covers.
        const ShapedCluster& cluster = it->second;
        // For a cluster at 5 covering 3 characters, end is 8. If shaping gave it 4 glyphs, the
        // last one's source index is 8, which is cut to 7 for lastOnly; a full deletion removes
        // min(4, 8 - 5) = 3 characters.
        const size_t end = index + cluster.count;
        if (lastOnly) {
            EraseSource(std::min<size_t>(cluster.glyphs.back().sourceIndex, end - 1), 1);
            Rebuild();
            return true;
        }
        const size_t first = cluster.glyphs.front().sourceIndex;
        if (first < end)
            EraseSource(first, std::min(cluster.glyphs.size(), end - first));
    }
    Rebuild();
    return false;
}

void CShapedText::Clear() {
    displayText.clear();
    sourceText.clear();
    scriptFlags = 0;
}

char16_t CShapedText::SafeCharAt(size_t index) const {
    return index < displayText.size() ? displayText[index] : 0;
}

char16_t CShapedText::SourceCharAt(size_t index) const {
    return index < sourceText.size() ? sourceText[index] : 0;
}

const ShapedCluster* CShapedText::FindCluster(size_t index) const {
    auto it = clusters.find(std::uint32_t(index));
    if (it == clusters.end() || it->second.glyphs.empty())
        return nullptr;
    return &it->second;
}

// An ordinary character and a filler count as 1, a start mark without a usable cluster as 0. An
// empty second entry means that one glyph stands for the whole cluster, so the padding is not
// counted.
size_t CShapedText::ClusterGlyphCount(size_t index) const {
    if (SafeCharAt(index) != kClusterStart)
        return 1;
    const ShapedCluster* cluster = FindCluster(index);
    if (!cluster)
        return 0;
    if (cluster->glyphs.size() >= 2 && cluster->glyphs[1].code == kEmptyGlyph)
        return 1;
    return cluster->glyphs.size();
}

// Both ends are inclusive. Without a font, with a bad range or when shaping fails, the map is left
// as it was.
void CShapedText::ShapeCluster(size_t first, size_t last, bool refresh) {
    if (!dc || first > last || last >= sourceText.size())
        return;
    const size_t n = last - first + 1;
    auto shaped = text::ShapeCluster(*dc, std::u16string_view(sourceText).substr(first, n));
    if (!shaped)
        return;
    ShapedCluster& cluster = clusters[std::uint32_t(first)];
    const size_t oldSize = cluster.glyphs.size();
    cluster.count = std::uint32_t(n);
    // A refresh replaces code and source index but keeps each entry's placement, and adds no
    // entries. Otherwise entries are appended, so the cluster must be new.
    auto put = [&](size_t position, std::uint32_t code) {
        const ClusterGlyph entry{code, kPlaceAdvance, std::uint32_t(first + position)};
        if (!refresh) {
            cluster.glyphs.push_back(entry);
        } else if (position < oldSize) {
            cluster.glyphs[position].code = entry.code;
            cluster.glyphs[position].sourceIndex = entry.sourceIndex;
        }
    };
    size_t taken = 0;
    for (; taken < shaped->count; ++taken) {
        const unsigned index = shaped->indices[taken];
        if (index < 32)
            break;
        put(taken, kGlyphCodeBase + index);
    }
    // Pads the entries to one per character. Three characters shaped into glyph 500 give 0x201F4
    // and two empty entries. If no glyph was usable the entries are spaces, which still let
    // AttachMarks write a cluster start.
    const std::uint32_t filler = taken ? kEmptyGlyph : 32;
    for (size_t position = taken; position < n; ++position)
        put(position, filler);
}

// Writes the display text anew, one character per source character. Clusters already in the map
// are copied as a start and fillers; a mark outside them joins the character or cluster before it.
// `previous` is the index of that owner and `attach` tells whether it can take marks.
void CShapedText::AttachMarks(MarkTable table) {
    displayText.clear();
    size_t previous = 0;
    bool havePrevious = false;
    bool attach = false;
    for (size_t i = 0; i < sourceText.size(); ++i) {
        auto it = clusters.find(std::uint32_t(i));
        if (it != clusters.end() && it->second.count > 0) {
            const ShapedCluster& cluster = it->second;
            const size_t count = std::min<size_t>(cluster.count, sourceText.size() - i);
            bool started = false;
            for (size_t k = 0; k < count; ++k) {
                if (k < cluster.glyphs.size() && cluster.glyphs[k].code != kEmptyGlyph &&
                    !started) {
                    displayText.push_back(kClusterStart);
                    started = true;
                } else {
                    // Also pads a cluster with fewer glyphs than characters, so that both texts
                    // keep one length.
                    displayText.push_back(kClusterFiller);
                }
            }
            // The loop's own increment steps over the cluster's last character.
            i += count - 1;
            previous = i;
            havePrevious = true;
            attach = true;
            continue;
        }
        const char16_t c = sourceText[i];
        const auto placement = FindMarkClass(table, c);
        if (placement && i > 0 && attach && havePrevious) {
            auto owner = clusters.find(std::uint32_t(previous));
            if (owner != clusters.end()) {
                owner->second.glyphs.push_back({c, *placement, std::uint32_t(i)});
                ++owner->second.count;
                displayText.push_back(kClusterFiller);
            } else {
                // The first mark turns its base into a cluster. With a base at 4 and marks at 5
                // and 6, this makes cluster 4 with count 2, and the second mark finds it as owner
                // and raises the count to 3.
                ShapedCluster& cluster = clusters[std::uint32_t(i - 1)];
                cluster.count = 2;
                cluster.glyphs = {{sourceText[i - 1], kPlaceBase, std::uint32_t(i - 1)},
                                  {c, *placement, std::uint32_t(i)}};
                displayText.back() = kClusterStart;
                displayText.push_back(kClusterFiller);
            }
            continue;
        }
        // Spaces and control characters take no marks, and neither does a mark that found no
        // owner; such marks are shown as plain characters.
        attach = c > 0x20 && !placement;
        displayText.push_back(c);
        previous = i;
        havePrevious = true;
    }
}

// Looks for conjuncts from the table first, then for ra with virama, then for a virama between
// letters. In letter, virama, ra, with no table entry for them, the match is found at the virama
// and start moves back to the letter, giving a cluster of 0 to 2.
void CShapedText::DevanagariPass() {
    const size_t n = sourceText.size();
    size_t i = 0;
    size_t free = 0; // the first index no cluster has taken
    while (i < n) {
        const char16_t c = sourceText[i];
        size_t start = i;
        std::optional<size_t> end;
        for (const Conjunct& conjunct : kDevanagariConjuncts) {
            if (conjunct.first == c &&
                std::u16string_view(sourceText).substr(i + 1, conjunct.tail.size()) ==
                    conjunct.tail) {
                end = i + conjunct.tail.size();
                break;
            }
        }
        if (!end && c == kRa && i + 1 < n && sourceText[i + 1] == kVirama) {
            end = i + 2 < n && IsDevanagari(sourceText[i + 2]) ? i + 2 : i + 1;
        } else if (!end && c == kVirama) {
            if (i + 1 < n && sourceText[i + 1] == kRa) {
                start = i > 0 ? i - 1 : 0;
                end = i + 1;
            } else if (i + 1 < n && IsDevanagari(sourceText[i + 1])) {
                start = i > 0 && IsDevanagari(sourceText[i - 1]) ? i - 1 : i;
                end = i + 1;
            }
        }
        // A start before `free` would reach back into the cluster just made, and no character may
        // belong to two clusters.
        if (!end || start < free) {
            ++i;
            continue;
        }
        size_t last = *end;
        // Marks that follow are shaped together with the syllable instead of being attached later.
        while (last + 1 < n && FindMarkClass(kDevanagariMarks, sourceText[last + 1]))
            ++last;
        ShapeCluster(start, last, false);
        i = free = last + 1;
    }
    AttachMarks(kDevanagariMarks);
}

// The listed signs are shaped together with the Tamil letter before them, so a sign at 5 starts
// its cluster at 4, unless 4 already belongs to a cluster. The letter 0x0B8F opens a cluster by
// itself.
void CShapedText::TamilPass() {
    const size_t n = sourceText.size();
    size_t i = 0;
    size_t free = 0;
    while (i < n) {
        const char16_t c = sourceText[i];
        std::optional<size_t> start;
        if (StartsTamilCluster(c) && i > 0 && IsTamil(sourceText[i - 1]) && i - 1 >= free)
            start = i - 1;
        else if (c == kTamilE)
            start = i;
        if (!start) {
            ++i;
            continue;
        }
        size_t last = i;
        while (last + 1 < n && FindMarkClass(kTamilMarks, sourceText[last + 1]))
            ++last;
        ShapeCluster(*start, last, false);
        i = free = last + 1;
    }
    AttachMarks(kTamilMarks);
}

void CShapedText::HebrewPass() {
    // The precomposed vav with holam, by the font's own glyph of it; without one the holam is
    // attached to the vav as a mark.
    const unsigned vavHolam = dc ? dc->CharGlyphIndex(kVavWithHolam) : 0;
    if (vavHolam) {
        for (size_t i = 0; i + 1 < sourceText.size(); ++i) {
            if (sourceText[i] != kVav || sourceText[i + 1] != kHolam)
                continue;
            ShapedCluster& cluster = clusters[std::uint32_t(i)];
            cluster.count = 2;
            // The empty entry stands for the holam, so there is one entry per character while only
            // one glyph is drawn.
            cluster.glyphs = {{kGlyphCodeBase + vavHolam, kPlaceAdvance, std::uint32_t(i)},
                              {kEmptyGlyph, kPlaceAdvance, std::uint32_t(i + 1)}};
            ++i;
        }
    }
    // Must come after the loop above, or the holam would be attached to the vav as a separate
    // mark.
    AttachMarks(kHebrewMarks);
    // The first mark on a resh or dalet gets the trailing placement in place of the one from the
    // table. The codes compare equal because clusters made by AttachMarks hold the base as a
    // character code.
    for (auto& [index, cluster] : clusters)
        if (cluster.glyphs.size() >= 2 &&
            (cluster.glyphs[0].code == kResh || cluster.glyphs[0].code == kDalet))
            cluster.glyphs[1].placement = kPlaceTrailing;
}

// Emptying the map first is required, because the passes append to a cluster's entries. Returns
// whether there are clusters, so it is false for plain text.
bool CShapedText::Rebuild() {
    clusters.clear();
    if (!scriptFlags) {
        displayText = sourceText;
        return false;
    }
    if (scriptFlags & kScriptArabic)
        displayText = ShapeArabic(sourceText);
    else
        displayText = sourceText;
    if (scriptFlags & kScriptTamil)
        TamilPass();
    if (scriptFlags & kScriptHebrew)
        HebrewPass();
    if (scriptFlags & kScriptDevanagari)
        DevanagariPass();
    return !clusters.empty();
}

} // namespace richtext
