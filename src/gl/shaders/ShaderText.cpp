#include "gl/shaders/ShaderText.h"

#include <cstdio>

#include "base/resources/ResourceStore.h"
#include "gl/shaders/ShaderTable.h"
#include "platform/win/Text.h"

namespace qc::opengl {

namespace {

std::string SkipBom(std::string text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    return text;
}

} // namespace

std::string LoadShaderText(std::string_view name) {
    if (name.empty())
        return {};
    if (auto bytes = resources::ResourceStore::Program().Load("TXT", name))
        return SkipBom(std::move(*bytes));
    for (std::size_t i = 0; i < detail::kShaderTextCount; ++i) {
        const auto& entry = detail::kShaderTexts[i];
        if (entry.name && text::EqualsNoCase(entry.name, name))
            return SkipBom(std::string(entry.begin, std::size_t(entry.end - entry.begin)));
    }
    return {};
}

std::string BlendModeShaderName(int mode) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "GL_SHADER_BLEND_MODE_%02d", mode);
    return buffer;
}

} // namespace qc::opengl
