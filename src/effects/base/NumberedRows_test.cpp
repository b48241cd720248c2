/*
 * Checks that numbered row names come out as the name plus its decimal digits, both at compile
 * time and at run time, and that a short buffer cuts the name and keeps the number.
 */
#include "effects/base/NumberedRows.h"

#include <string>

#include <gtest/gtest.h>

namespace {

constexpr const char* kNames[] = {"Image", "FaceLMK.Image", ""};

// The texts are made at compile time, so a constant table can point at them.
constexpr auto kTen = qc::effects::Numbered(kNames, 10);
static_assert(kTen[0][5] == '1' && kTen[0][6] == '0' && kTen[0][7] == 0);

TEST(NumberedRows, NamesTakeTheWholeNumberInOrder) {
    struct Case {
        int number;
        const char* first;
        const char* second;
        const char* empty;
    };
    for (const Case& c :
         {Case{0, "Image0", "FaceLMK.Image0", "0"}, Case{3, "Image3", "FaceLMK.Image3", "3"},
          Case{10, "Image10", "FaceLMK.Image10", "10"},
          Case{407, "Image407", "FaceLMK.Image407", "407"}}) {
        const auto texts = qc::effects::Numbered(kNames, c.number);
        EXPECT_EQ(std::string(texts[0]), c.first) << c.number;
        EXPECT_EQ(std::string(texts[1]), c.second) << c.number;
        EXPECT_EQ(std::string(texts[2]), c.empty) << c.number;
    }
}

TEST(NumberedRows, ANameWithoutRoomIsCutBeforeItsNumber) {
    constexpr const char* kLong[] = {"ABCDEFGHIJ"};
    // Eight bytes hold two digits and the terminator, which leaves five letters: "ABCDE" + "12" +
    // 0.
    const auto texts = qc::effects::Numbered<1, 8>(kLong, 12);
    EXPECT_EQ(std::string(texts[0]), "ABCDE12");
}

} // namespace
