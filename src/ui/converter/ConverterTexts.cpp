/*
 * Loads texts from the current resource store and splits them at line breaks. Caption and tooltip
 * are counted from the end, so a text with fewer parts still yields both.
 */
#include "ui/converter/ConverterTexts.h"

#include <vector>

#include "base/resources/ResourceStore.h"

namespace qc::ui {

namespace {
std::vector<std::string> Parts(UINT id) {
    const std::string text = Text(id);
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t cut = text.find('\n', start);
        // At the last part cut is npos, and substr clamps the oversized count to the rest. An
        // empty text gives one empty part, which keeps back() valid.
        parts.push_back(text.substr(start, cut - start));
        if (cut == std::string::npos)
            break;
        start = cut + 1;
    }
    return parts;
}
} // namespace

std::string Text(UINT id) {
    return resources::ResourceStore::Current().LoadString(id);
}

std::string CaptionOf(UINT id) {
    return Parts(id).back();
}

std::string TooltipOf(UINT id) {
    const auto parts = Parts(id);
    return parts.size() >= 2 ? parts[parts.size() - 2] : parts.back();
}

std::string DescriptionOf(UINT id) {
    const auto parts = Parts(id);
    std::string d = parts.size() >= 3 ? parts[0] : std::string();
    for (size_t at; (at = d.find("<n>")) != std::string::npos;)
        d.replace(at, 3, "\n");
    return d;
}

} // namespace qc::ui
