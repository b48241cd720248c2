// Kinds recorded from above: in their declared order, a kind without a second colour with its
// first colour twice, the first record of an id kept, a kind without a name refused.

#include "base/objectkinds/ObjectKinds.h"

#include <gtest/gtest.h>

using namespace qc::base;

namespace {

TEST(ObjectKindsTest, RegisteredKindsTakeTheirDeclaredPlace) {
    // The image base is the one kind no class declares.
    EXPECT_TRUE(IsClasslessObjectKind(30));
    ASSERT_NE(FindObjectKind(30), nullptr);
    EXPECT_FALSE(IsClasslessObjectKind(9001));

    EXPECT_TRUE(RegisterObjectKind(9002, {.flags = 0x10A,
                                          .command = 39002,
                                          .name = "Second",
                                          .icon = 2,
                                          .color1 = 0x112233,
                                          .order = 9002}));
    EXPECT_TRUE(RegisterObjectKind(9001, {.flags = 0x6,
                                          .name = "First",
                                          .twoColors = true,
                                          .color1 = 0x445566,
                                          .color2 = 0x778899,
                                          .order = 9001}));
    EXPECT_FALSE(RegisterObjectKind(9003, {.flags = 0x1, .order = 9003}));
    EXPECT_EQ(FindObjectKind(9003), nullptr);
    // A second record of an id leaves the first.
    EXPECT_TRUE(RegisterObjectKind(9001, {.flags = 0x1, .name = "Again", .order = 0}));

    std::vector<std::int32_t> order;
    for (const ObjectKindInfo* k : GetObjectKinds())
        order.push_back(k->ClassID);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<std::int32_t>(order.end() - 2, order.end()),
              (std::vector<std::int32_t>{9001, 9002}));

    const ObjectKindInfo* first = FindObjectKind(9001);
    EXPECT_STREQ(first->Name, "First");
    EXPECT_EQ(first->Color2, 0x778899u);
    const ObjectKindInfo* second = FindObjectKind(9002);
    EXPECT_EQ(second->DefaultColor2, 0x112233u);
    EXPECT_EQ(second->NameStringID, -1);
    EXPECT_EQ(FindObjectKindByCommand(39002), second);
    EXPECT_EQ(ObjectKindRows().back().classId, 9002);
}

} // namespace
