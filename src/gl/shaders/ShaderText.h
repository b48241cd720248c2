#pragma once
// The GLSL texts of the program's shaders, as TXT resources named "GL_SHADER_...".

#include <string>
#include <string_view>

namespace qc::opengl {

// The text of a shader resource: a file Resources/TXT/<name> of the installation first, then the
// text built into the program. A leading UTF-8 byte-order mark is skipped. Empty when the resource
// is missing.
[[nodiscard]] std::string LoadShaderText(std::string_view name);

// The resource name of a blend-mode shader: "GL_SHADER_BLEND_MODE_" and two digits.
std::string BlendModeShaderName(int mode);

} // namespace qc::opengl
