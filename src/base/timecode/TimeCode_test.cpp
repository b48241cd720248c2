#include "base/timecode/TimeCode.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

struct FrameCase {
    int mode;
    double rate;
    int frames;
    bool forceHours;
    const char* text;
};

TEST(TimeCode, FormatsFrameCounts) {
    const FrameCase cases[] = {
        {2, 25.0, 37, false, "00:01.12"},
        {2, 25.0, 37, true, "00:00:01.12"},
        {2, 25.0, -37, false, "-00:01.12"},
        {2, 25.0, 0, false, "00:00.00"},
        {2, 25.0, 90000, false, "01:00:00.00"},
        {1, 30.0, 45, false, "00:01.500"},
        {2, 120.0, 130, false, "00:01.010"},
        {0, 25.0, -5, false, "-5"},
        {-3, 25.0, 17, true, "17"},
        {7, 30.0, 45, false, "00:01.500"},   // other positive modes format like 1
        {2, 100.1, 101, false, "00:01.000"}, // 100.1 fps and above: three digits
        {2, 100.0, 101, false, "00:01.01"},
        {2, 25.0, 25 * 3600 * 101, false, "101:00:00.00"}, // hours of 100 and more print wider
        {1, 0.0, 10, false, "00:00.000"},                  // a rate of 0 does not divide by zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTimeCode({c.mode, c.rate}, c.frames, c.forceHours), c.text)
            << "mode " << c.mode << " rate " << c.rate << " frames " << c.frames;
    }
}

TEST(TimeCode, MillisecondsRoundUpAwayFromZero) {
    EXPECT_EQ(FormatTimeCodeMs({1, 30.0}, 1500, false), "00:01.500");
    EXPECT_EQ(TimeCodeMsToFrames(30.0, 1501), 46);
    EXPECT_EQ(FormatTimeCodeMs({1, 30.0}, 1501, false), "00:01.533");
    EXPECT_EQ(TimeCodeMsToFrames(30.0, -1501), -46);
    EXPECT_EQ(FormatTimeCodeMs({1, 30.0}, -1501, false), "-00:01.533");
    EXPECT_EQ(TimeCodeMsToFrames(25.0, 0), 0);
    EXPECT_EQ(TimeCodeMsToFrames(25.0, 1e300), 2147483647); // saturates instead of overflowing
}

TEST(TimeCode, MaskTable) {
    struct MaskCase {
        int mode;
        double rate;
        bool sign;
        TimeCodeMask mask;
    } cases[] = {
        {2, 25.0, false, {"00:00:00.00", "__:__:__.__", "00:00:00.00"}},
        {2, 25.0, true, {"s00:00:00.00", "___:__:__.__", "+00:00:00.00"}},
        {2, 100.1, false, {"00:00:00.000", "__:__:__.___", "00:00:00.000"}},
        {1, 25.0, false, {"00:00:00.000", "__:__:__.___", "00:00:00.000"}},
        {1, 25.0, true, {"s00:00:00.000", "___:__:__.___", "+00:00:00.000"}},
        {0, 25.0, true, {}},
        {0, 25.0, false, {}},
    };
    for (const auto& c : cases) {
        TimeCodeMask m = GetTimeCodeMask({c.mode, c.rate}, c.sign);
        EXPECT_EQ(m.mask, c.mask.mask);
        EXPECT_EQ(m.literal, c.mask.literal);
        EXPECT_EQ(m.defaultText, c.mask.defaultText);
    }
}

class FakeProject : public ITimeCodeProject {
public:
    double GetProjectFrameRate() const override { return 50.0; }
};

TEST(TimeCode, FormatsFromProjectAndSetting) {
    FakeProject project;
    TimeCodeFormat none = MakeTimeCodeFormat(nullptr, nullptr);
    EXPECT_EQ(none.mode, 1);
    EXPECT_EQ(none.frameRate, 30.0);
    TimeCodeFormat frameView{0, 25.0};
    TimeCodeFormat kept = MakeTimeCodeFormat(&project, &frameView);
    EXPECT_EQ(kept.mode, 0);
    EXPECT_EQ(kept.frameRate, 50.0);

    EXPECT_EQ(GetTimeCodeFormat(nullptr).mode, 1);
    // The setting's default 1 (frames) gives mode 2.
    EXPECT_EQ(GetTimeCodeFormat(&project).mode, 2);
    EXPECT_EQ(GetTimeCodeFormat(&project).frameRate, 50.0);
    SetTimeFormatSettingReader([] { return 0; });
    EXPECT_EQ(MakeTimeCodeFormatForRate(24.0).mode, 1);
    EXPECT_EQ(MakeTimeCodeFormatForRate(24.0).frameRate, 24.0);
    SetTimeFormatSettingReader(nullptr);
    EXPECT_EQ(MakeTimeCodeFormatForRate(24.0).mode, 2);
}

} // namespace
} // namespace qc
