#pragma once
// The GLSL texts of the program's shaders, as TXT resources named "GL_SHADER_...".

#include <string>
#include <string_view>

namespace qc::opengl {

// The text of a shader resource: a file Resources/TXT/<name> of the installation first, then the
// text built into the program, in UTF-8: a leading UTF-8 byte-order mark is skipped, a text in
// UTF-16 (little or big end first, with its byte-order mark) is converted. Empty when the resource
// is missing.
[[nodiscard]] std::string LoadShaderText(std::string_view name);

// A shader file's bytes as UTF-8 text (the byte-order marks as LoadShaderText says).
[[nodiscard]] std::string ShaderBytesToUtf8(std::string bytes);

// The resource name of a blend-mode shader: "GL_SHADER_BLEND_MODE_" and two digits.
std::string BlendModeShaderName(int mode);

} // namespace qc::opengl
