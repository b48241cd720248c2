/*
 * Checks the time-code formatter, its masks and format builders, and the wheel stepping, mostly
 * through tables of inputs with the exact text expected. Parsing has no test of its own and is
 * covered through StepTimeCodeText, which reads its input with ParseTimeString. One test replaces
 * the process-wide setting reader and must put it back, because the other code in the process
 * shares it.
 */
#include "base/timecode/TimeCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace qc {
namespace {

// One call of FormatTimeCode: the format's mode and rate, the frame count, the flag and the exact
// text it must return.
struct FrameCase {
    int mode;
    double rate;
    int frames;
    bool forceHours;
    const char* text;
};

// Covers both fraction widths, negative counts, plain numbers and hours that appear unforced once
// reached: 90000 frames at 25 fps are 3600 seconds.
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
        // The message names the row's inputs, since all rows fail on the same source line.
        EXPECT_EQ(FormatTimeCode({c.mode, c.rate}, c.frames, c.forceHours), c.text)
            << "mode " << c.mode << " rate " << c.rate << " frames " << c.frames;
    }
}

TEST(TimeCode, MillisecondsRoundUpAwayFromZero) {
    // 1500 ms are exactly 45 frames at 30 fps, so nothing is rounded and the text returns the same
    // time.
    EXPECT_EQ(FormatTimeCodeMs({1, 30.0}, 1500, false), "00:01.500");
    // 1501 ms are 45.03 frames and become 46, which the next check shows as 1533 ms: the text can
    // be later than the time given.
    EXPECT_EQ(TimeCodeMsToFrames(30.0, 1501), 46);
    EXPECT_EQ(FormatTimeCodeMs({1, 30.0}, 1501, false), "00:01.533");
    // The magnitude is rounded up and the sign put back, so negative times move away from zero as
    // well.
    EXPECT_EQ(TimeCodeMsToFrames(30.0, -1501), -46);
    EXPECT_EQ(FormatTimeCodeMs({1, 30.0}, -1501, false), "-00:01.533");
    EXPECT_EQ(TimeCodeMsToFrames(25.0, 0), 0);
    EXPECT_EQ(TimeCodeMsToFrames(25.0, 1e300), 2147483647); // saturates instead of overflowing
}

// The rows sit on both sides of the 100.1 limit and show that mode 1 has three digits at any rate;
// mode 0 has no mask, so its three strings are empty.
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
    // Differs from the default 30 and from the 25 used below, so a result of 50 can only come from
    // the project.
    double GetProjectFrameRate() const override { return 50.0; }
};

TEST(TimeCode, FormatsFromProjectAndSetting) {
    FakeProject project;
    // With neither argument the built-in default is returned and the setting is not consulted.
    TimeCodeFormat none = MakeTimeCodeFormat(nullptr, nullptr);
    EXPECT_EQ(none.mode, 1);
    EXPECT_EQ(none.frameRate, 30.0);
    TimeCodeFormat frameView{0, 25.0};
    // Mode 0 must survive: only the rate is taken from the project.
    TimeCodeFormat kept = MakeTimeCodeFormat(&project, &frameView);
    EXPECT_EQ(kept.mode, 0);
    EXPECT_EQ(kept.frameRate, 50.0);

    // A bare nullptr picks the raw pointer overload, as the shared_ptr one would need a
    // user-defined conversion.
    EXPECT_EQ(GetTimeCodeFormat(nullptr).mode, 1);
    // The setting's default 1 (frames) gives mode 2.
    EXPECT_EQ(GetTimeCodeFormat(&project).mode, 2);
    EXPECT_EQ(GetTimeCodeFormat(&project).frameRate, 50.0);
    // A lambda without captures converts to the plain function pointer the reader type asks for.
    // The setting is read at each call, so the new value counts at once.
    SetTimeFormatSettingReader([] { return 0; });
    EXPECT_EQ(MakeTimeCodeFormatForRate(24.0).mode, 1);
    EXPECT_EQ(MakeTimeCodeFormatForRate(24.0).frameRate, 24.0);
    // Removes the reader, which restores the default for the tests that follow and is itself
    // checked by the next line.
    SetTimeFormatSettingReader(nullptr);
    EXPECT_EQ(MakeTimeCodeFormatForRate(24.0).mode, 2);
}

// The caret (the selection's end) sits in the high 16 bits.
constexpr std::uint32_t Caret(int at) {
    // Both halves hold the same position, an empty selection; StepTimeCodeText looks only at the
    // high one.
    return std::uint32_t(at) << 16 | std::uint32_t(at);
}

// One wheel step: the text and format, the caret, the key flags and delta, the allowed range in
// frames and the text expected.
struct StepCase {
    const char* text;
    int mode;
    double rate;
    int caret; // -1: the end of the text
    unsigned flags;
    int delta;
    int minimum, maximum;
    const char* expected;
};

// Rows vary the caret, the coarse flag, the range and malformed input. A row with delta 0 shows
// pure parsing followed by formatting.
TEST(TimeCodeStep, StepsTheFieldUnderTheCaret) {
    constexpr int kMax = 2147483647;
    // Written as a difference because 2147483648 itself does not fit an int.
    constexpr int kMin = -kMax - 1;
    const StepCase cases[] = {
        {"00:00:01.05", 2, 25.0, -1, 0, 120, 0, kMax, "00:00:01.06"}, // frames
        {"00:00:01.05", 2, 25.0, -1, 8, 120, 0, kMax, "00:00:02.05"}, // Ctrl: seconds
        {"00:00:10.000", 1, 30.0, 6, 0, -120, 0, kMax, "00:00:09.000"},
        {"00:00:00.00", 2, 25.0, 0, 0, 120, 0, kMax, "01:00:00.00"},   // start: hours
        {"00:00:00.00", 2, 25.0, 4, 0, 120, 0, kMax, "00:01:00.00"},   // minutes
        {"00:00:00.00", 2, 25.0, 4, 8, 120, 0, kMax, "01:00:00.00"},   // Ctrl: hours
        {"00:00:00.00", 2, 25.0, -1, 0, -120, 0, kMax, "00:00:00.00"}, // stops at the minimum
        {"+00:00:00.00", 2, 25.0, -1, 0, -120, kMin, kMax, "-00:00:00.01"},
        {"-00:00:00.01", 2, 25.0, -1, 0, 240, kMin, kMax, "00:00:00.01"},
        {"99", 0, 30.0, -1, 0, 120, 0, 100, "100"},
        {"100", 0, 30.0, -1, 0, 120, 0, 100, "100"},
        {"7", 0, 30.0, -1, 0, 60, 0, 100, "7"},   // less than a notch
        {"7", 0, 30.0, -1, 8, 120, 0, 100, "37"}, // Ctrl: the frame rate per notch
        {"-5x", 0, 30.0, -1, 0, -120, kMin, kMax, "-6"},
        {"abc", 0, 30.0, -1, 0, 120, kMin, kMax, "1"},
        {"55", 0, 30.0, -1, 0, 120, 0, 0, "0"},                    // the range {0, 0}
        {"00:00:05.00", 2, 25.0, -1, 0, 120, 0, 0, "00:00:00.00"}, // likewise
        {"50", 0, 30.0, -1, 0, 120, 10, 5, "5"}, // minimum above maximum: not below it, above 5
        // Bad inputs: digits from other scripts, texts longer than the mask, odd rates.
        {"\xd9\xa3", 0, 30.0, -1, 0, 120, 0, 100, "1"},
        {"00:00:01.05:99:99:99", 2, 25.0, -1, 0, 0, 0, kMax, "160:40:39.00"}, // every field read
        {"99999999999999999999", 0, 30.0, -1, 0, 120, kMin, kMax, "2147483647"},
        {"00:00:01.00", 2, 0.0, -1, 8, 120, 0, kMax, "00:00:00.00"},
        {"00:00:01.00", 1, std::nan(""), -1, 0, 120, 0, kMax, "00:00:00.000"},
        {"00:00:01.00", 1, INFINITY, 0, 0, 120, 0, 1000, "00:00:00.000"},
        {"5", 0, INFINITY, -1, 8, 120, 0, 1000, "1000"},
        {"5", 0, std::nan(""), -1, 8, 120, 0, 1000, "5"},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        // The text length stands in for -1, so rows with texts of different lengths can all ask
        // for the end.
        const int caret = c.caret < 0 ? int(text.size()) : c.caret;
        EXPECT_EQ(StepTimeCodeText(text, c.flags, c.delta, Caret(caret), {c.mode, c.rate},
                                   c.minimum, c.maximum),
                  c.expected)
            << text << " caret " << caret << " flags " << c.flags << " delta " << c.delta;
    }
}

TEST(TimeCodeStep, PlusSignOnlyBeforeNonNegativeTexts) {
    // Position 12 is the end of this signed text, so one notch adds one frame. The result comes
    // back without a plus, which WithPlusSign then restores.
    const std::string up =
        StepTimeCodeText("+00:00:00.00", 0, 120, Caret(12), {2, 25.0}, -2147483647, 2147483647);
    EXPECT_EQ(WithPlusSign(up), "+00:00:00.01");
    EXPECT_EQ(WithPlusSign("-00:00:00.01"), "-00:00:00.01");
    EXPECT_EQ(WithPlusSign(""), "");
}

} // namespace
} // namespace qc
