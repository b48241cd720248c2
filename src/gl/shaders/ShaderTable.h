#pragma once
// The shader texts built into the program (generated from src/gl/shaders/*.glsl).

#include <cstddef>

namespace qc::opengl::detail {

struct ShaderTextEntry {
    const char* name;
    const char* begin;
    const char* end;
};

extern const ShaderTextEntry kShaderTexts[];
extern const std::size_t kShaderTextCount;

} // namespace qc::opengl::detail
