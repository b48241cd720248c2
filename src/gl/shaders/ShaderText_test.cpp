/*
 * Checks that one text stored in four byte forms decodes to the same UTF-8, and that a built-in
 * name yields a text while an unknown one yields an empty string.
 */
#include <gtest/gtest.h>

#include "gl/shaders/ShaderText.h"

namespace qc::opengl {
namespace {

TEST(ShaderText, EveryStoredFormBecomesUtf8) {
    const std::string utf8 = "void main() {} // \xC3\xA9";
    // The second literal holds zero bytes, so its length is given: 38 bytes are 19 UTF-16 units,
    // the last being E9 00 for the C3 A9 above.
    const std::string le =
        std::string("\xFF\xFE", 2) +
        std::string("v\0o\0i\0d\0 \0m\0a\0i\0n\0(\0)\0 \0{\0}\0 \0/\0/\0 \0\xE9\0", 38);
    std::string be = "\xFE\xFF";
    for (std::size_t i = 2; i < le.size(); i += 2)
        be += std::string{le[i + 1], le[i]};
    const struct {
        const char* what;
        std::string bytes;
    } rows[] = {{"plain", utf8},
                {"utf-8 mark", "\xEF\xBB\xBF" + utf8},
                {"utf-16 le", le},
                {"utf-16 be", be}};
    for (const auto& row : rows)
        EXPECT_EQ(ShaderBytesToUtf8(row.bytes), utf8) << row.what;
    // A built-in shader is read as it stands.
    EXPECT_NE(LoadShaderText("GL_SHADER_PASSTHROUGH").find("main"), std::string::npos);
    EXPECT_TRUE(LoadShaderText("GL_SHADER_NONE").empty());
}

} // namespace
} // namespace qc::opengl
