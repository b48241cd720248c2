#include "ui/icons/ProgramImages.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/window/core/ImageManager.h"

namespace qc::ui {
namespace {

TEST(ProgramImages, SvgTestLooksAtBothEndsOnly) {
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'></svg>";
    const std::string padding(3000, ' ');
    struct Case {
        const char* what;
        std::string bytes;
        bool svg;
    };
    const Case cases[] = {
        {"plain", svg, true},
        {"opening too far in", padding + svg, false},
        {"closing too far from the end", svg + padding, false},
        {"no closing", "<svg>", false},
        {"png", "\x89PNG\r\n\x1a\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSvgData(c.bytes.data(), c.bytes.size()), c.svg) << c.what;
        std::istringstream stream(c.bytes);
        EXPECT_EQ(IsSvgStream(stream), c.svg) << c.what;
    }
}

TEST(ProgramImages, ManagerIsMadeOnFirstUseAndReleasedOnce) {
    ReleaseProgramImageManager(); // never created: nothing happens
    EXPECT_FALSE(HasProgramImageManager());
    wk::ImageManager* manager = GetProgramImageManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GetProgramImageManager(), manager);
    ReleaseProgramImageManager();
    EXPECT_FALSE(HasProgramImageManager());
}

} // namespace
} // namespace qc::ui
