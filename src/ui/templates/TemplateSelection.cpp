/*
 * Answers questions about a range of pane rows by one shared walk: FindFirst goes through the rows
 * in order, TemplateOf turns a row's record into its catalogue node, and a small test passed in by
 * the public function decides whether to stop. Counting and searching differ just in that test.
 * The catalogue lock is held for the whole walk, so the nodes are looked up and tested in one go.
 * RemoveVariants works on a plain template list instead and takes no lock.
 */
#include "ui/templates/TemplateSelection.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace qc::ui {
namespace {

catalogue::TemplateRef TemplateOf(const TemplateRowRange& range, std::size_t row) {
    if (!range.root || row >= range.rows.size() || !range.rows[row])
        return {};
    return range.root->FindByRecord(range.rows[row]);
}

// Walks the range in order under the catalogue lock; the first row whose template matches.
template <class Test> std::size_t FindFirst(const TemplateRowRange& range, Test test) {
    std::lock_guard lock(catalogue::CatalogueMutex());
    // The end is clamped to the rows that exist, but the "none" answer stays the caller's own
    // last: range [1, 9) over 3 rows tests rows 1 and 2 and answers 9.
    const std::size_t last = std::min(range.last, range.rows.size());
    for (std::size_t row = range.first; row < last; ++row)
        if (catalogue::TemplateRef t = TemplateOf(range, row); t && test(*t))
            return row;
    return range.last;
}

bool IsFavourite(const catalogue::CEffectTemplate& t, const std::vector<std::string>& favourites) {
    const std::string name = t.GetName();
    return std::find(favourites.begin(), favourites.end(), name) != favourites.end();
}

bool Attribute(const catalogue::CEffectTemplate& t, TemplateAttribute attribute,
               const std::vector<std::string>& favourites) {
    switch (attribute) {
    case TemplateAttribute::Transition:
        return t.m_Transition;
    case TemplateAttribute::Default:
        return t.m_Default;
    case TemplateAttribute::Duration:
        return t.m_Duration;
    case TemplateAttribute::Preset:
        return t.m_Preset;
    case TemplateAttribute::Sync:
        return t.m_Sync;
    case TemplateAttribute::Flag0:
        return (t.m_Flags & 1) != 0;
    case TemplateAttribute::Favourite:
        return IsFavourite(t, favourites);
    }
    return false;
}

} // namespace

int CountUserTemplates(const TemplateRowRange& range) {
    int count = 0;
    // The test answers false for every template, so the walk never stops early and the returned
    // index has no use.
    FindFirst(range, [&](const catalogue::CEffectTemplate& t) {
        count += t.m_User ? 1 : 0;
        return false;
    });
    return count;
}

std::size_t FindFirstDiffering(const TemplateRowRange& range, TemplateAttribute attribute,
                               bool expected, const std::vector<std::string>& favourites) {
    return FindFirst(range, [&](const catalogue::CEffectTemplate& t) {
        return Attribute(t, attribute, favourites) != expected;
    });
}

std::optional<std::size_t> FindDiffering(const TemplateRowRange& range, TemplateAttribute attribute,
                                         bool expected,
                                         const std::vector<std::string>& favourites) {
    const std::size_t row = FindFirstDiffering(range, attribute, expected, favourites);
    // A match lies below last, so last can only mean that nothing was found.
    if (row == range.last)
        return std::nullopt;
    return row;
}

std::size_t FindFirstWithoutTextOffset(const TemplateRowRange& range) {
    return FindFirst(range, [](const catalogue::CEffectTemplate& t) { return !t.m_TextOff; });
}

bool NeedsDownload(const catalogue::CEffectTemplate& t) {
    // The update bit is tested before the type, so a folder node with an update pending also
    // answers true.
    if (t.m_State & catalogue::kStateUpdate)
        return true;
    if (t.m_Type == catalogue::kTemplateTypeFolder)
        return false;
    // Errors go into ec and are not thrown; a path that can't be examined counts as missing.
    std::error_code ec;
    const std::filesystem::path path = t.GetFullPath(-1);
    return path.empty() || !std::filesystem::exists(path, ec) ||
           std::filesystem::is_directory(path, ec);
}

std::size_t FindFirstNeedingDownload(const TemplateRowRange& range) {
    return FindFirst(range, [](const catalogue::CEffectTemplate& t) { return NeedsDownload(t); });
}

void RemoveVariants(std::vector<catalogue::TemplateRef>& templates) {
    std::erase_if(templates, [](const catalogue::TemplateRef& t) {
        if (!t)
            return false;
        const std::string name = t->GetName();
        if (name.empty())
            return false;
        // "Intro~2" has 7 characters, so index 5 is '~' and it goes; "Intro~" looks at index 4, an
        // 'o', and stays.
        const std::size_t at = name.size() == 1 ? 0 : name.size() - 2;
        return name[at] == '~';
    });
}

} // namespace qc::ui
