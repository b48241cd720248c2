#include "model/project/ProjectPassword.h"

#include <gtest/gtest.h>

namespace qc::project {
namespace {

TEST(ProjectPassword, HashFoldsCodeUnitsAndChainsTheDigests) {
    // Expected values made with Python's hashlib from the same folding.
    struct Case {
        const char* text;
        const char* hash;
    } cases[] = {
        {"", ""},
        {"secret", "38f0d2b8ff6f0c43561834e09b21137d"},
        {"\xD0\x96x", "85598a8f2f6eeb6a8ed3a796a2f47a7e"}, // U+0416: 0x04 + 0x16
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(HashProjectPassword(c.text, &ok), c.hash) << c.text;
        EXPECT_TRUE(ok);
    }
    EXPECT_TRUE(
        SamePasswordHash("38F0D2B8FF6F0C43561834E09B21137D", HashProjectPassword("secret")));
    EXPECT_FALSE(SamePasswordHash(HashProjectPassword("Secret"), HashProjectPassword("secret")));
}

} // namespace
} // namespace qc::project
