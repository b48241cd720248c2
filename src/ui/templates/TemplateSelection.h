#pragma once
// Tests over a range of the templates pane's rows. Each row keeps the record of its template; the
// template is the catalogue node that owns that record, found under the catalogue's lock, and a
// row whose template is not found is skipped by every test. Ranges are [first, last) indexes into
// the rows; a search answers the index of the first match, or `last` when none matches.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "settings/catalogue/EffectTemplate.h"

namespace qc::ui {

using TemplateRecordRows = std::span<const MyMem::IBaseUnknown* const>;

struct TemplateRowRange {
    catalogue::CEffectTemplate* root = nullptr; // the catalogue the rows show
    TemplateRecordRows rows;
    std::size_t first = 0, last = 0;
};

// The attributes the templates agree in.
enum class TemplateAttribute { Transition, Default, Duration, Preset, Sync, Flag0, Favourite };

int CountUserTemplates(const TemplateRowRange& range);
// The first row whose template's attribute is not `expected`. Favourite: the name is in the
// favourite list.
std::size_t FindFirstDiffering(const TemplateRowRange& range, TemplateAttribute attribute,
                               bool expected, const std::vector<std::string>& favourites = {});
// The same as "found" with the row.
std::optional<std::size_t> FindDiffering(const TemplateRowRange& range, TemplateAttribute attribute,
                                         bool expected,
                                         const std::vector<std::string>& favourites = {});
std::size_t FindFirstWithoutTextOffset(const TemplateRowRange& range);
std::size_t FindFirstNeedingDownload(const TemplateRowRange& range);

// Whether a template must be downloaded before it is used: an update is available, or it has a
// file (type not 0) that is missing or a folder.
bool NeedsDownload(const catalogue::CEffectTemplate& t);
// Removes, keeping order, every template whose name has '~' as its next-to-last character (for a
// one-character name, as its only one); an empty name stays.
void RemoveVariants(std::vector<catalogue::TemplateRef>& templates);

} // namespace qc::ui
