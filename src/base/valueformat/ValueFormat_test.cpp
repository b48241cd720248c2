/*
 * Pins the formatters to fixed texts, with one test for each group of related functions. Rows of
 * input and expected text are run through a loop where many cases share a signature, and single
 * expectations cover the rest. The cases sit mostly at the edges: rounding that decides whether
 * decimals are trimmed, the byte counts where the unit changes, and zero, negative or non-finite
 * input. The tests share no state and can run in any order.
 */
#include "base/valueformat/ValueFormat.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(ValueFormat, Decimals) {
    struct Case {
        double value;
        int decimals;
        bool trim;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {2.0, 3, true, "2"}, {2.0, 3, false, "2.000"}, {2.0004, 3, true, "2"},
        {2.0006, 3, true, "2.001"}, {29.97, 3, true, "29.970"}, {25.0, 2, true, "25"},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(FormatDouble(c.value, c.decimals, c.trim), c.text) << c.value;
    // Asking for five places yields two, while twelve falls back to six. 29.97 keeps both decimals
    // because trimming applies only when the rounded value is whole.
    EXPECT_EQ(FormatDoubleUpTo2(1.23456, 5, false), "1.23");
    EXPECT_EQ(FormatDoubleUpTo2(1.23456, 12, false), "1.234560");
    EXPECT_EQ(FormatDoubleUpTo2(29.97, 3, true), "29.97");
    EXPECT_EQ(FormatDoubleUpTo2(1024.0 / 1024, 3, true), "1");
    EXPECT_EQ(FormatDoubleUpTo2(NAN, 3, true), "nan");
}

TEST(ValueFormat, ByteSizes) {
    // Stands in for the lookup of unit names and returns the id as text, so each expected string
    // shows which unit was chosen.
    const auto unit = [](unsigned id) { return "u" + std::to_string(id); };
    const struct {
        std::int64_t bytes;
        bool gigabytes;
        const char* text;
    } cases[] = {
        {0, true, "0 u20034"},
        {999, true, "999 u20034"},
        {1000, true, "0.98 u20033"},
        {1536, false, "1.50 u20033"},
        {1022976, true, "999 u20033"},
        {1022977, true, "0.98 u20032"},
        {1047527424, true, "999 u20032"},
        {1047527425, true, "0.98 u20031"},
        {1047527425, false, "999 u20032"},
        {5000000000, false, "4768.37 u20032"},
        {std::int64_t(1) << 40, true, "1024 u20031"},
    };
    // The switch comes just above 999 units: 999 * 1024 = 1022976 still prints as 999, and one
    // byte more becomes 0.98 of the next unit. Without the gigabytes flag the last step is not
    // taken, so large sizes keep growing in unit 20032.
    for (const auto& c : cases)
        EXPECT_EQ(FormatByteSize(c.bytes, c.gigabytes, unit), c.text) << c.bytes;
}

TEST(ValueFormat, Durations) {
    EXPECT_EQ(FormatDuration(3723004, true, false), "01:02:03.004");
    EXPECT_EQ(FormatDuration(63000), "01:03");
    EXPECT_EQ(FormatDuration(63000, false, true), "00:01:03");
    // 90061000 ms is 86400000 + 3600000 + 60000 + 1000, one of each unit; the day is not padded.
    EXPECT_EQ(FormatDuration(90061000), "1:01:01:01");
    // The fraction is cut, not rounded, so this stays at 63 seconds.
    EXPECT_EQ(FormatDurationFromDouble(63999.9), "01:03");
    // Values from damaged files print as nothing rather than overflowing.
    EXPECT_EQ(FormatDurationFromDouble(INFINITY), "00:00");
    EXPECT_EQ(FormatDurationFromDouble(1e300), "00:00");
}

TEST(ValueFormat, BitrateAndAspect) {
    EXPECT_EQ(FormatBitrate(0), "-");
    EXPECT_EQ(FormatBitrate(-5), "-");
    // Whole kilobits are cut off as well: 128999 does not become 129.
    EXPECT_EQ(FormatBitrate(128999), "128 kbps");
    EXPECT_EQ(FormatBitrate(6000000000LL), "6000000 kbps");
    EXPECT_EQ(FormatAspectRatio(16, 9, 1920, 1080), "16:9");
    // A ratio that merely repeats the last two arguments is shown as "-", like one with a zero
    // side.
    EXPECT_EQ(FormatAspectRatio(1920, 1080, 1920, 1080), "-");
    EXPECT_EQ(FormatAspectRatio(0, 9, 1920, 1080), "-");
    EXPECT_EQ(FormatAspectRatio(4, 0, 1920, 1080), "-");
}

TEST(ValueFormat, FrequencyAndChannels) {
    EXPECT_EQ(FormatFrequency(0), "-");
    EXPECT_EQ(FormatFrequency(48000), "48000 Hz");
    EXPECT_EQ(FormatChannelLayout(0, 0), "-");
    EXPECT_EQ(FormatChannelLayout(1, 0), "Mono");
    EXPECT_EQ(FormatChannelLayout(2, 0x1234), "Stereo");
    EXPECT_EQ(FormatChannelLayout(6, 0x3F), "5.1");
    // Two different masks for six channels give the same name; three channels fall back to the
    // plain count.
    EXPECT_EQ(FormatChannelLayout(6, 0x60F), "5.1");
    EXPECT_EQ(FormatChannelLayout(3, 0x7), "3 Channels");
}

TEST(ValueFormat, MillisecondsAndIntegers) {
    EXPECT_EQ(FormatMilliseconds(-5), "00:00:00.000");
    EXPECT_EQ(FormatMilliseconds(0), "00:00:00.000");
    EXPECT_EQ(FormatMilliseconds(90061000), "25:01:01.000"); // hours are not folded into days
    EXPECT_EQ(FormatMilliseconds(3723004), "01:02:03.004");
    // Written as a subtraction because 2147483648 does not fit an int, so the literal would take a
    // wider type.
    EXPECT_EQ(IntToString(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToString(42), "42");
}

TEST(FormatNumber, DecimalsExponentAndTrimming) {
    struct Row {
        double value;
        int decimals;
        bool trim;
        const char* expected;
    };
    const Row rows[] = {
        {2.5, -1, false, "2.5"},
        {2.5, -1, true, "2.5"},
        {2.5, 3, false, "2.500"},
        {2.5, 3, true, "2.5"},
        {3.0, 2, true, "3"},
        {1e20, 2, false, "1.00e+20"},
        {1e20, 2, true, "1e+20"},
        {-3.5, 1, false, "-3.5"},
        {0.0, 1, false, "0.0"},
        {100.0, 0, true, "100"},
        {1.25e-7, 3, true, "1.25e-07"},
        {2.5, -7, false, "2.5"},
    };
    // A negative count of decimals selects the short form. Trimming removes zeros only after a
    // decimal point, so 100 keeps its zeros, and it works in front of an exponent too.
    for (const Row& r : rows) {
        EXPECT_EQ(FormatNumber(r.value, r.decimals, r.trim), r.expected)
            << r.value << ' ' << r.decimals << ' ' << r.trim;
    }
}
