#pragma once
// The string-table texts of the converter window: a whole text, and the parts of a
// "description\ntooltip\ncaption" text.

#include <string>

#include "platform/win/WinTypes.h"

namespace qc::ui {

// The text of the interface language's string table (English when it has none).
std::string Text(UINT id);
// The last part (the caption) and the part before it (the tooltip) of a text with line breaks.
std::string CaptionOf(UINT id);
std::string TooltipOf(UINT id);
// The first part of a three-part text with "<n>" made line breaks.
std::string DescriptionOf(UINT id);

} // namespace qc::ui
