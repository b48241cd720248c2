/*
 * Escapes text for the tooltip cards, supplies the shared page frame whose header and footer must
 * enclose the card's elements, and offers helpers for placeholder text and catalogue ids.
 */
#include "ui/timelinecore/MarkupText.h"

#include <cctype>

#include "platform/win/Text.h"

namespace timeline {

std::string EscapeMarkup(std::string_view text) {
    return qc::text::EscapeXml(text, {.numeric = true});
}

const std::string& MarkupPageHeader() {
    static const std::string header =
        "<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
        "xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml' VerticalAlignment='Top' "
        "HorizontalAlignment='Left'>\t"
        "<Border xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
        "xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml' VerticalAlignment='Top' "
        "HorizontalAlignment='Left'>\t"
        "<Border.Background><LinearGradientBrush StartPoint='0, 0' EndPoint='0, 1'>\t"
        "<GradientStop Color='#FEFEFE' Offset='0'/>\t<GradientStop Color='#E4E4F0' Offset='1'/>\t"
        "</LinearGradientBrush></Border.Background>\t<StackPanel>";
    return header;
}

const std::string& MarkupPageFooter() {
    static const std::string footer = "</StackPanel>\t</Border></Page>";
    return footer;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    // An empty pattern is found at every position, so with an empty replacement the loop below
    // would not end.
    if (what.empty())
        return;
    // The search resumes after the inserted text, so turning "a" into "aa" ends after one pass
    // over the string.
    for (std::size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += with.size())
        text.replace(p, what.size(), with);
}

bool IsCatalogueId(std::string_view id) {
    if (id.empty())
        return false;
    // The unsigned type matters: isxdigit is undefined for negative values, which bytes above 127
    // can be as plain char.
    for (unsigned char c : id)
        if (!std::isxdigit(c) && c != '-' && c != '{' && c != '}')
            return false;
    return true;
}

} // namespace timeline
