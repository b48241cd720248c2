#pragma once
// Markup cards of the timeline's tooltips: every card is one page for the markup renderer, and
// every text or attribute value that comes from a project or a media file is escaped.

#include <string>
#include <string_view>

namespace timeline {

// &, <, >, ' and " as character references, so a title, path or codec name cannot end an element
// or an attribute.
std::string EscapeMarkup(std::string_view text);
// The page frame: a top-left page with a light gradient border around a stack panel.
const std::string& MarkupPageHeader();
const std::string& MarkupPageFooter();
// Replaces every occurrence of what by with.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with);
// A thumbnail id of the template catalogue: hexadecimal digits, dashes and braces only.
bool IsCatalogueId(std::string_view id);

} // namespace timeline
