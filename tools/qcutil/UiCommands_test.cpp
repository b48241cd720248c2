#include "UiCommands.h"

#include <sstream>

#include <gtest/gtest.h>

namespace qcutil {
namespace {

// Every picture the windows use is a real one with the installed themes: the tool lists none.
TEST(UiCommands, NoPictureOfTheProgramFallsBack) {
    std::ostringstream out, err;
    int rc = -1;
    ASSERT_TRUE(RunUiCommand("icons", {"--missing"}, out, err, rc));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
    // Other arguments stay with the constant tables' command.
    EXPECT_FALSE(RunUiCommand("icons", {"--csv"}, out, err, rc));
}

} // namespace
} // namespace qcutil
