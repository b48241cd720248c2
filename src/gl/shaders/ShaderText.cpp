/*
 * Finds a shader's text by name and returns it as UTF-8. LoadShaderText asks the resource store
 * first and searches the built-in table only when that has nothing, so a stored text wins over a
 * built-in one. An empty or unknown name gives an empty string.
 */
#include "gl/shaders/ShaderText.h"

#include <cstdio>
#include <utility>

#include "base/resources/ResourceStore.h"
#include "gl/shaders/ShaderTable.h"
#include "platform/win/Text.h"

namespace qc::opengl {

std::string ShaderBytesToUtf8(std::string text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    else if (text.compare(0, 2, "\xFF\xFE") == 0)
        text = text::Utf16LeBytesToUtf8(std::string_view(text).substr(2));
    else if (text.compare(0, 2, "\xFE\xFF") == 0) {
        std::string swapped = text.substr(2);
        // Swaps each pair into little-endian order, 00 41 becoming 41 00; an odd last byte stays
        // in place.
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        text = text::Utf16LeBytesToUtf8(swapped);
    }
    return text;
}

std::string LoadShaderText(std::string_view name) {
    if (name.empty())
        return {};
    if (auto bytes = resources::ResourceStore::Program().Load("TXT", name))
        return ShaderBytesToUtf8(std::move(*bytes));
    for (std::size_t i = 0; i < detail::kShaderTextCount; ++i) {
        const auto& entry = detail::kShaderTexts[i];
        if (entry.name && text::EqualsNoCase(entry.name, name))
            return ShaderBytesToUtf8(
                std::string(entry.begin, std::size_t(entry.end - entry.begin)));
    }
    return {};
}

std::string BlendModeShaderName(int mode) {
    char buffer[40];
    // Pads to two digits: mode 7 ends in "_07", mode 123 in "_123".
    std::snprintf(buffer, sizeof buffer, "GL_SHADER_BLEND_MODE_%02d", mode);
    return buffer;
}

} // namespace qc::opengl
