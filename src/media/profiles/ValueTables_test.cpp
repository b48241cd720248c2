/*
 * Pins the value tables and the device groups, so that an edit which shifts, merges or rounds a
 * row fails here. The first test checks the table sizes, a few rows by position and the link
 * between names and numbers. The second checks the groups' format lists and how group numbers
 * outside the table are treated. Neither test needs any setup or a profile.
 */
#include "media/profiles/ValueTables.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "media/profiles/DeviceGroups.h"
#include "platform/media/core/Formats.h"

namespace qc::profiles {
namespace {

TEST(ValueTablesTest, ShapesSharedIdsAndExactRates) {
    EXPECT_EQ(VideoCodecTable.size(), 43u);
    EXPECT_EQ(FramerateTable.size(), 31u);
    EXPECT_EQ(AspectCorrectionTable.size(), 6u);
    EXPECT_EQ(AudioCodecTable.size(), 25u);
    EXPECT_EQ(AudioBitrateTable.size(), 37u);
    EXPECT_EQ(FrequencyTable.size(), 13u);
    EXPECT_EQ(ChannelsTable.size(), 3u);

    // Rows 6 and 16 share codec id 63 and rows 6 and 40 their name, and all three stay rows.
    EXPECT_EQ(VideoCodecTable[6].codecId, 63);
    EXPECT_EQ(VideoCodecTable[16].codecId, 63);
    EXPECT_STRNE(VideoCodecTable[6].name, VideoCodecTable[16].name);
    EXPECT_STREQ(VideoCodecTable[6].name, VideoCodecTable[40].name);
    EXPECT_NE(VideoCodecTable[6].codecId, VideoCodecTable[40].codecId);
    EXPECT_NE(VideoCodecTable[6].formatMask, VideoCodecTable[16].formatMask);
    // Little-endian puts the first letter in the lowest byte: D is 0x44, I 0x49, V 0x56 and X
    // 0x58, which read from the top give 0x58564944.
    EXPECT_EQ(VideoCodecTable[kVideoCodecRowDivX].fourCC, 0x58564944u); // "DIVX"
    EXPECT_STREQ(VideoCodecTable[kVideoCodecRowDivX].name, "DivX Video Codec");
    EXPECT_EQ(VideoCodecTable[27].fourCC, media::MakeFourCC("565 "));

    // The fractional rates are exactly n/1001; the others hold the number their name shows.
    int fractional = 0;
    for (const auto& row : FramerateTable) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name;
        if (name == "Original") {
            EXPECT_EQ(row.framesPerSecond, 0);
        } else if (name.find('.') != std::string::npos) {
            ++fractional;
            // Recovers the numerator, 24000 for 23.976. The exact comparison that follows is what
            // catches a typed decimal: 23.976 * 1001 is 23999.976, which also rounds to 24000, but
            // 24000 / 1001 is not 23.976.
            const double n = std::round(row.framesPerSecond * 1001);
            EXPECT_EQ(row.framesPerSecond, n / 1001);
            EXPECT_EQ(std::fmod(n, 1000), 0) << n;
            // Half a unit of the third decimal, the last digit the names show.
            EXPECT_NEAR(row.framesPerSecond, std::stod(name), 0.0005);
        } else {
            EXPECT_EQ(row.framesPerSecond, std::stod(name));
        }
    }
    EXPECT_EQ(fractional, 7); // 23.976 ... 119.880

    // Every bit-rate name is its value with a trailing space, but the AMR modes' mode codes.
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(AudioBitrateTable[i].name, std::to_string(AudioBitrateTable[i].kilobits) + " ");
    // Rows 27 and 36 are the last of the AMR NB and AMR WB blocks, so a row added or lost inside a
    // block shows up here.
    EXPECT_STREQ(AudioBitrateTable[27].name, "12.2 ");
    EXPECT_EQ(AudioBitrateTable[27].kilobits, 12);
    EXPECT_EQ(AudioBitrateTable[36].kilobits, 24);
    // The expected side is a std::string, so the text is compared and not the pointers.
    for (const auto& row : FrequencyTable)
        EXPECT_EQ(row.name, row.hertz ? std::to_string(row.hertz) : "Original");
}

TEST(ValueTablesTest, DeviceGroupsOfferTheirFormats) {
    EXPECT_EQ(DeviceGroupTable.size(), 17u);
    EXPECT_EQ(DeviceGroupTable[0].formats.size(), 11u);
    EXPECT_EQ(DeviceGroupTable[0].formats[0], 27);
    EXPECT_STREQ(DeviceGroupTable[3].title, "Profile editor for iPhone / iPod / iTunes");
    EXPECT_STREQ(DeviceGroupTable[16].key, "Devices_Andorid");
    EXPECT_TRUE(GroupOffersFormat(15, 17));
    EXPECT_FALSE(GroupOffersFormat(15, 5));
    // With 17 groups the valid numbers are 0 to 16. Both neighbours, -1 and 17, must give false.
    EXPECT_FALSE(GroupOffersFormat(-1, 0));
    EXPECT_FALSE(GroupOffersFormat(17, 0));
    for (const auto& group : DeviceGroupTable)
        EXPECT_LE(group.formats.size(), std::size_t(kOutputFormatTypeCount));
}

} // namespace
} // namespace qc::profiles
