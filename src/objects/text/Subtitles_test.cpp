// The subtitle reader: blocks, times, tags, line ends, ordering and the item shown at a frame.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

#include "objects/text/Subtitles.h"

namespace {

using textobj::CSubtitle;
using textobj::FindSubtitleAt;
using textobj::ParseSubtitleText;
using textobj::ParseSubtitleTime;

// The ms field counts only when ok is true; rows that must fail carry 0 as a filler.
struct TimeCase {
    const char* text;
    bool ok;
    int ms;
};

// The limit rows sit on both sides of INT_MAX: 596 h, 31 min, 23 s and 647 ms add up to 2145600000
// + 1860000 + 23000 + 647 = 2147483647, and one millisecond more must fail. The twenty-digit
// seconds field checks that ReadInteger saturates and doesn't wrap into the valid range.
TEST(Subtitles, TimesReadAsWrittenAndOverflowFails) {
    // clang-format off
    const TimeCase cases[] = {
        {"00:01:02",          true,  62000},
        {"1:2:3,4",           true,  3723004},
        {"00:00:01,500",      true,  1500},
        {" 00 : 00 : 02 , 7 ", true, 2007},
        {"",                  true,  0},
        {"   ",               true,  0},
        {"01:02,500",         false, 0},
        {"12",                false, 0},
        {"a:b:c",             true,  0},
        {"-0:0:1",            true,  1000},
        {"596:31:23,647",     true,  INT_MAX},
        {"596:31:23,648",     false, 0},   // one past 2^31 - 1 ms
        {"99999:00:00",       false, 0},   // h x 3,600,000 overflows 32 bits
        {"0:0:99999999999999999999", false, 0},
    };
    // clang-format on
    for (const TimeCase& c : cases) {
        // No row expects -7, so a call that returns true without writing its result is noticed.
        int ms = -7;
        EXPECT_EQ(ParseSubtitleTime(c.text, ms), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ms, c.ms) << c.text;
        }
    }
}

// At 25 frames per second 1500 ms is 37.5 frames, so start and duration must both come out as 38,
// which tells rounding up from cutting off.
TEST(Subtitles, BlockGivesMillisecondsAndFramesUp) {
    auto items = ParseSubtitleText("1\n00:00:01,500 --> 00:00:03,000\nHello\n", 25.0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->Index, 1);
    EXPECT_EQ(items[0]->StartMs, 1500);
    EXPECT_EQ(items[0]->DurationMs, 1500);
    EXPECT_EQ(items[0]->StartFrame, 38);
    EXPECT_EQ(items[0]->DurationFrames, 38);
    EXPECT_EQ(items[0]->Text, "Hello");

    items = ParseSubtitleText("1\n00:00:01,500 --> 00:00:03,000\nHello\n", 29.97);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->StartFrame, 45); // 44.955 counted up
}

// One input with the number of items it must give and the values of the first item after sorting,
// which need not be the first block in the text.
struct BlockCase {
    const char* name;
    const char* text;
    size_t count;
    int startMs;    // of the first item
    int durationMs; // of the first item
    const char* firstText;
};

// Rows with a missing or too early end expect the negated start as duration, since the parser sets
// such an end to 0. Rows with a rejected block put a good one behind it, to show that reading
// picks up again after the empty line; "letters skipped" has two text lines, so the skip must pass
// over more than one.
TEST(Subtitles, BlockTable) {
    // clang-format off
    const BlockCase cases[] = {
        {"no end after arrow", "1\n00:00:01,000 -->\nA\n",                  1, 1000, -1000, "A"},
        {"end before start",   "1\n00:00:05,000 --> 00:00:01,000\nA\n",     1, 5000, -5000, "A"},
        {"no arrow",           "1\n00:00:04,000\nA\n",                      1, 4000, -4000, "A"},
        {"position dropped",   "1\n0:0:1,0 --> 0:0:2,0 X1:10 X2:20\nA\n",   1, 1000, 1000,  "A"},
        {"bad time skipped",   "1\n01:02,500 --> 0:0:3\nA\n\n2\n0:0:4 --> 0:0:5\nB\n", 1, 4000, 1000, "B"},
        {"index 0 skipped",    "0\n0:0:1 --> 0:0:2\nA\n\n2\n0:0:4 --> 0:0:5\nB\n",     1, 4000, 1000, "B"},
        {"letters skipped",    "x\n0:0:1 --> 0:0:2\nA\nA2\n\n2\n0:0:4 --> 0:0:5\nB\n", 1, 4000, 1000, "B"},
        {"crlf same as lf",    "1\r\n0:0:1 --> 0:0:2\r\nA\r\nB\r\n\r\n",    1, 1000, 1000,  "A\r\nB"},
        {"no final line end",  "1\n0:0:1 --> 0:0:2\nLast",                  1, 1000, 1000,  "Last"},
        {"many empty lines",   "\n\n1\n0:0:1 --> 0:0:2\nA\n\n\n\n\n2\n0:0:3 --> 0:0:4\nB\n", 2, 1000, 1000, "A"},
        {"font colour tag",    "1\n0:0:1 --> 0:0:2\n<font color=\"#ff0000\">red</font> <B>b</B>\n", 1, 1000, 1000, "red <B>b</B>"},
        {"lower-case tags",    "1\n0:0:1 --> 0:0:2\n<b>x</b>{i}y{/i}<u>z</u><font>w</font>\n", 1, 1000, 1000, "xyzw"},
        {"index line last",    "1",                                         0, 0, 0, ""},
        {"sorted by start",    "1\n0:0:9 --> 0:0:10\nL\n\n2\n0:0:1 --> 0:0:2\nE\n", 2, 1000, 1000, "E"},
        {"invalid utf-8 kept", "1\n0:0:1 --> 0:0:2\n\xff\xc3 x\n",               1, 1000, 1000,  "\xff\xc3 x"},
        {"time past 2^31 ms",  "1\n99999:00:00 --> 99999:00:01\nA\n\n2\n0:0:1 --> 0:0:2\nB\n", 1, 1000, 1000, "B"},
    };
    // clang-format on
    for (const BlockCase& c : cases) {
        const auto items = ParseSubtitleText(c.text, 25.0);
        ASSERT_EQ(items.size(), c.count) << c.name;
        // With no items there is no first one to look at.
        if (!c.count)
            continue;
        EXPECT_EQ(items[0]->StartMs, c.startMs) << c.name;
        EXPECT_EQ(items[0]->DurationMs, c.durationMs) << c.name;
        EXPECT_EQ(items[0]->Text, c.firstText) << c.name;
        // An open item must also be open in frames, the field FindSubtitleAt tests: -1000 ms at 25
        // frames per second is -25.
        if (c.durationMs <= 0) {
            EXPECT_LT(items[0]->DurationFrames, 1) << c.name;
        }
    }
}

// The fraction is read as milliseconds, so "0:0:0,5" is 5 ms and Z moves to the front. A, B and C
// all start at 1000 ms and must keep the order of the text.
TEST(Subtitles, EqualStartsKeepTheirOrder) {
    const auto items =
        ParseSubtitleText("1\n0:0:1\nA\n\n2\n0:0:0,5\nZ\n\n3\n0:0:1\nB\n\n4\n0:0:1\nC\n", 25);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->Text, "Z");
    EXPECT_EQ(items[1]->Text + items[2]->Text + items[3]->Text, "ABC");
}

// The frames tested lie on both sides of each change. A is gone at 50, its exclusive end, and
// nothing shows until 100. B has no end and gives way when C starts at 150; C lasts 25 frames, so
// 174 is its last.
TEST(Subtitles, ItemShownAtFrame) {
    // Item 1 frames 25..49, item 2 open from 100, item 3 from 150.
    const auto items =
        ParseSubtitleText("1\n0:0:1 --> 0:0:2\nA\n\n2\n0:0:4\nB\n\n3\n0:0:6 --> 0:0:7\nC\n", 25.0);
    ASSERT_EQ(items.size(), 3u);
    // clang-format off
    const std::pair<int, const char*> cases[] = {
        {0, nullptr}, {24, nullptr}, {25, "A"}, {49, "A"}, {50, nullptr}, {99, nullptr},
        {100, "B"}, {149, "B"}, {150, "C"}, {174, "C"}, {175, nullptr},
    };
    // clang-format on
    for (const auto& [frame, text] : cases) {
        const CSubtitle* shown = FindSubtitleAt(items, frame);
        if (!text)
            EXPECT_EQ(shown, nullptr) << frame;
        else
            EXPECT_TRUE(shown && shown->Text == text) << frame;
    }
    // An empty list gives null as well, without any item being read.
    EXPECT_EQ(FindSubtitleAt({}, 0), nullptr);
}

TEST(Subtitles, HundredThousandBlocksReadInOrder) {
    // Written in falling order so that an exchange sort would make O(n^2) swaps.
    std::string text;
    constexpr int kCount = 100000;
    for (int i = 0; i < kCount; ++i) {
        // Runs from 1000000 down to 10. The whole time is put in the fraction field, which may
        // have more than three digits, so "0:0:0,1000000" is a valid start of 1000 seconds.
        const int ms = (kCount - i) * 10;
        text += std::to_string(i + 1) + "\n0:0:0," + std::to_string(ms) + " --> 0:0:0," +
                std::to_string(ms + 5) + "\nT\n\n";
    }
    const auto items = ParseSubtitleText(text, 25.0);
    ASSERT_EQ(items.size(), size_t(kCount));
    // The last block written has the smallest start, 10 ms, and must come first; the first one
    // written, at 1000000 ms, must be at the end.
    EXPECT_EQ(items.front()->StartMs, 10);
    EXPECT_EQ(items.back()->StartMs, kCount * 10);
}

// Copies twice, first through Clone into a new object and then through CopyFrom over a default
// one, so a field lost in either step shows up.
TEST(Subtitles, CloneAndCopyFromKeepEveryField) {
    CSubtitle a;
    a.Text = "x";
    a.Index = 3;
    a.StartFrame = 4;
    a.StartMs = 5;
    a.DurationFrames = 6;
    a.DurationMs = 7;
    const auto b = a.Clone();
    CSubtitle c;
    c.CopyFrom(*b);
    EXPECT_EQ(c.Text, "x");
    // The sum is 3 + 4 + 5 + 6 + 7 = 25. A number that was not copied would still be 0 in c and
    // make it smaller.
    EXPECT_EQ(c.Index + c.StartFrame + c.StartMs + c.DurationFrames + c.DurationMs, 25);
}

} // namespace
