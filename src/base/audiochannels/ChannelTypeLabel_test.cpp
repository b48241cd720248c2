#include "base/audiochannels/ChannelTypeLabel.h"

#include <gtest/gtest.h>

namespace qc::audio {
namespace {

TEST(ChannelTypeLabel, CountAndMaskMustBothMatch) {
    struct Case {
        int channels;
        std::uint64_t layout;
        const char* label;
    };
    const Case cases[] = {
        {0, 0x3, ""},
        {1, 0x0, "Mono"}, // one and two channels ignore the mask
        {2, 0x60F, "Stereo"},
        {4, 0x107, "4.0"},
        {4, 0x33, "Quad"},
        {5, 0x37, "5.0"},
        {6, 0x3F, "5.1"},
        {6, 0x60F, "5.1"},
        {8, 0x6000060F, "5.1+Downmix"},
        {8, 0x63F, "7.1"},
        {8, 0xFF, "7.1 (Wide)"},
        {10, 0x6000063F, "7.1+Downmix"},
        {6, 0x0, ""},  // right count, unknown mask
        {5, 0x3F, ""}, // a 5.1 mask with the wrong count
        {-1, 0x3, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetChannelTypeLabel(c.channels, c.layout), c.label)
            << c.channels << " 0x" << std::hex << c.layout;
    }
}

// The panes' labels: the system's words for mono and stereo, "-" for nothing, the count and the
// "Channels" word when no row matches.
TEST(ChannelTypeLabel, PaneLabelsAndSampleRates) {
    EXPECT_EQ(GetChannelLayoutName(6, 0x3F), "5.1");
    EXPECT_EQ(GetChannelLayoutName(6, 0x60F), "5.1");
    EXPECT_EQ(GetChannelLayoutName(3, 0x7), "3 Channels");
    EXPECT_EQ(GetChannelLayoutName(2, 0x123), "Stereo");
    EXPECT_EQ(GetChannelLayoutName(0, 0), "-");
    EXPECT_EQ(GetChannelLayoutNameA(3, 0x7), "");
    EXPECT_EQ(GetChannelLayoutNameA(1, 0), "Mono");
    EXPECT_EQ(GetSampleRateText(44100), "44100 Hz");
    EXPECT_EQ(GetSampleRateText(0), "-");
}

} // namespace
} // namespace qc::audio
