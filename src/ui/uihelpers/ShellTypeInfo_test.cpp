#include "ui/uihelpers/ShellTypeInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qc::ui {
namespace {

// Only the name decides: the file "any.png" does not exist.
TEST(ShellTypeInfo, TypesComeFromTheNameAlone) {
    ASSERT_FALSE(std::filesystem::exists("any.png"));
    const struct {
        const char* extension;
        const char* type;
    } cases[] = {{".png", "image/png"},
                 {"png", "image/png"},
                 {".MP4", "video/mp4"},
                 {".txt", "text/plain"},
                 {".vob", "video/mpeg"},
                 {".zzqq", ""},
                 {"", ""}};
    for (const auto& c : cases) {
        const ShellTypeInfo info = GetShellTypeInfo(c.extension);
        if (*c.type)
            EXPECT_EQ(info.contentType, c.type) << c.extension;
        else
            EXPECT_FALSE(info.contentType.empty()) << c.extension; // the generic type
        EXPECT_FALSE(info.typeName.empty()) << c.extension;
        EXPECT_EQ(info.iconSvg.empty(), info.iconName.empty()) << c.extension;
    }
}

} // namespace
} // namespace qc::ui
