/*
 * Checks the burner's rules with fixed inputs and the exact names, texts and sizes they must give.
 * Most cases sit in tables walked by a loop, and the failure message carries the input so that the
 * failing row can be found. Texts are compared in English by passing an empty string source. The
 * capacity test reuses one input struct and changes it step by step, so its later checks depend on
 * the earlier assignments.
 */
#include "ui/burner/BurnerRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace qc::ui::burner {
namespace {

// Default-constructed and so empty: Text never calls it and takes its English fallback.
const StringSource kNone; // the English texts

TEST(BurnerRules, NamesOnTheDisc) {
    // The root flag changes the outcome for the same kind of input: blanks around a name stay for
    // a folder or file but go for the root. The "." and ".." rule compares the untrimmed name, so
    // " .. " passes unchanged.
    const struct {
        const char* typed;
        bool root;
        const char* name;
    } cases[] = {
        {"a:b?.txt", false, "a_b_.txt"},
        {"<>*\"|\\/,", false, "________"},
        {"   ", false, "_"},
        {"", false, "_"},
        {" keep ", false, " keep "},
        {"  Holiday  ", true, "Holiday"},
        {"0123456789012345678901234567890123456789", true, "01234567890123456789012345678901"},
        {"ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ", true, "ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ"},
        {".", false, "_"},
        {"..", false, "_"},
        {"...", false, "..."},
        {" .. ", false, " .. "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanDiscName(c.typed, c.root), c.name) << c.typed;
    // A long name keeps at most 255 bytes, cut before a character that does not fit whole.
    EXPECT_EQ(CleanDiscName(std::string(300, 'a'), false), std::string(255, 'a'));
    // Both cuts must fall between characters. Here byte 255 is the second half of an umlaut, so
    // 254 bytes remain; with the "a" in front it starts one, so all 255 are kept.
    std::string umlauts;
    for (int i = 0; i < 150; ++i)
        umlauts += "\xC3\x84"; // 300 bytes of two-byte characters
    EXPECT_EQ(CleanDiscName(umlauts, false), umlauts.substr(0, 254));
    EXPECT_EQ(CleanDiscName("a" + umlauts, false), "a" + umlauts.substr(0, 254));

    EXPECT_EQ(FreeNewFolderName({}), "New_folder");
    EXPECT_EQ(FreeNewFolderName({"New_folder"}), "New_folder2");
    EXPECT_EQ(FreeNewFolderName({"New_folder", "New_folder2"}), "New_folder3");
    EXPECT_EQ(FreeNewFolderName({"new_folder"}), "New_folder"); // compared case-sensitively
    EXPECT_EQ(DiscFolderNameOfPath("/"), "Disc_root");
    // The trailing slash has to go first, or the last component would be empty.
    EXPECT_EQ(DiscFolderNameOfPath("/media/usb/Clips/"), "Clips");
}

TEST(BurnerRules, DvdVideoCompilationsTakeOnlyItsFiles) {
    EXPECT_TRUE(DvdTakesFile("VIDEO_TS", ".VOB"));
    EXPECT_TRUE(DvdTakesFile("VIDEO_TS", ".vob"));
    EXPECT_TRUE(DvdTakesFile("VIDEO_TS", ".Ifo"));
    EXPECT_TRUE(DvdTakesFile("VIDEO_TS", ".bup"));
    EXPECT_FALSE(DvdTakesFile("VIDEO_TS", ".txt"));
    // The folder name is matched exactly here, whereas DvdKeepsFolder below accepts any case.
    EXPECT_FALSE(DvdTakesFile("video_ts", ".vob")); // the folder's name is case-sensitive
    EXPECT_FALSE(DvdTakesFile("AUDIO_TS", ".vob"));
    EXPECT_TRUE(DvdKeepsFolder(true, "video_ts"));
    EXPECT_TRUE(DvdKeepsFolder(true, "AUDIO_TS"));
    EXPECT_FALSE(DvdKeepsFolder(false, "VIDEO_TS"));
    EXPECT_FALSE(DvdKeepsFolder(true, "Extras"));
}

TEST(BurnerRules, SizeAndTimeTexts) {
    EXPECT_EQ(FormatBurnerSize(999, kNone), "999 Bytes");
    // 1000 / 1024 is 0.977, so the larger unit is already used below one whole kilobyte.
    EXPECT_EQ(FormatBurnerSize(1000, kNone), "0.98 Kb");
    // 1047527424 is exactly 999 * 1048576, the last value shown in Mb; one byte more moves on to
    // Gb.
    EXPECT_EQ(FormatBurnerSize(1047527424, kNone), "999 Mb");
    EXPECT_EQ(FormatBurnerSize(1047527425, kNone), "0.98 Gb");
    // The source knows only the kilobyte unit and answers other ids with an empty text.
    EXPECT_EQ(FormatBurnerSize(1000, [](unsigned id) { return id == 20033 ? "KB" : ""; }),
              "0.98 KB");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The expected text holds only in UTC, so the zone is set before the call; it stays set for
    // the rest of the process. The time is 09:05:07, and the seconds are not shown.
    EXPECT_EQ(FormatBurnerTime(1712307907), "05.04.2024 09:05");
}

TEST(BurnerRules, DiscInformationTexts) {
    const struct {
        int media, state;
        const char *first, *second;
    } cases[] = {
        {0, 0, "Disc: No Disc", ""},
        {9, 0, "Disc: CD-R", "State: Empty"},
        {26, 1, "Disc: DVD+RW", "State: Opened"},
        {26, 3, "Disc: DVD+RW", "State: Opened"},
        {120, 2, "Disc: HDD", "State: Closed"},
        {43, 7, "Disc: DVD+R DL", "State: Unknown"},
        {255, 0, "Disc: Unknown", ""},
        {99, 0, "Disc: -", "State: Empty"},
    };
    for (const auto& c : cases) {
        const auto texts = DiscInfoTexts(c.media, c.state, kNone);
        EXPECT_EQ(texts.first, c.first) << c.media;
        EXPECT_EQ(texts.second, c.second) << c.media;
    }
}

TEST(BurnerRules, CapacityLineSizes) {
    constexpr std::int64_t MiB = 1 << 20;
    // Capacity from the disc, else by medium.
    const struct {
        int media;
        std::int64_t reported, capacity;
        bool notCD, segments;
    } capacities[] = {
        {9, -1, 702, false, true},     {10, -1, 702, false, true},   {21, -1, 8976, true, true},
        {43, -1, 8976, true, true},    {64, -1, 20000, true, true},  {67, -1, 20000, true, true},
        {26, -1, 4488, true, true},    {255, -1, 4488, true, false}, {0, -1, 4488, true, true},
        {9, 359424, 702, false, true},
    };
    for (const auto& c : capacities) {
        // No files and no used blocks, so the total must be 0 whatever the medium.
        BurnSizesIn in;
        in.media = c.media;
        in.reportedBlocks = c.reported;
        const BurnSizesOut out = ComputeBurnSizes(in);
        EXPECT_EQ(out.capacityMB, c.capacity) << c.media;
        EXPECT_EQ(out.notCD, c.notCD) << c.media;
        EXPECT_EQ(out.segments, c.segments) << c.media;
        EXPECT_EQ(out.total, 0);
    }
    // A CD with a session on it: both overheads.
    BurnSizesIn cd;
    cd.media = 9;
    cd.usedBlocks = 1000;
    cd.filesSize = 5000;
    // 1200 blocks and 13 MiB make 16089088 bytes, which the line shows as 15.
    cd.imageBlocks = 200;
    BurnSizesOut out = ComputeBurnSizes(cd);
    EXPECT_EQ(out.overhead2, 9 * MiB);
    EXPECT_EQ(out.overhead1, 4 * MiB);
    EXPECT_FALSE(out.overburn);
    EXPECT_EQ(out.total, 1200 * 2048 + 13 * MiB);
    EXPECT_EQ(out.lineValue, out.total / MiB);
    // Just over the capacity: overburn, the first overhead shrinks to fit.
    const std::int64_t capacity = 702 * MiB;
    // 690 MiB written: with 13 MiB of overhead that is 703 against 702, within the 3 MiB in which
    // the first overhead may shrink.
    cd.imageBlocks = (capacity - 12 * MiB) / 2048 - cd.usedBlocks; // sum = capacity + 1 MiB
    out = ComputeBurnSizes(cd);
    EXPECT_TRUE(out.overburn);
    const std::int64_t written = (cd.usedBlocks + cd.imageBlocks) * 2048;
    // Comes to 3 MiB - 1024, which puts the total 1024 bytes below the capacity.
    EXPECT_EQ(out.overhead1, capacity - written - 9 * MiB - 1024);
    // Far over it: overburn with the full overheads.
    cd.imageBlocks = capacity / 2048;
    // The image alone fills the disc, so the used blocks and overheads lie wholly above the
    // capacity, past the 3 MiB margin.
    out = ComputeBurnSizes(cd);
    EXPECT_TRUE(out.overburn);
    EXPECT_EQ(out.overhead1, 4 * MiB);
    // A DVD project never overburns by this rule; nothing imported to write: no image size.
    cd.project = kProjectDvd;
    // The medium is still a CD with data on it; only the project differs from the case above.
    EXPECT_FALSE(ComputeBurnSizes(cd).overburn);
    // imageBlocks keeps its large value on purpose: with no files to write it must be ignored, and
    // no overhead is added.
    cd.filesSize = 0;
    out = ComputeBurnSizes(cd);
    EXPECT_EQ(out.imageBlocks, 0);
    EXPECT_EQ(out.total, cd.usedBlocks * 2048);
}

// Speed entries: the factor against the CD or DVD base speed (one decimal, none when whole) and
// the rate as the Size column writes it.
TEST(BurnerRules, SpeedEntriesAndDiscSets) {
    struct Case {
        std::int64_t speed;
        int media;
        const char* text;
    };
    // The speeds cover both bases: 1418240 is 1x for a DVD and 180608 is 1x for a CD. 900 B/s
    // rounds to "0x" instead of an empty factor.
    for (const Case c :
         {Case{1418240, 17, "1x (1.35 Mb/sec)"}, Case{2836480, 26, "2x (2.71 Mb/sec)"},
          Case{1411200, 9, "7.8x (1.35 Mb/sec)"}, Case{180608, 10, "1x (176.38 Kb/sec)"},
          Case{900, 10, "0x (900 Bytes/sec)"}})
        EXPECT_EQ(FormatSpeedEntry(c.speed, c.media, kNone), c.text) << c.speed;
    // The two sets overlap only in part: 67 is rewritable but not allowed for DVD burning, while
    // 120 is the reverse.
    for (const int m : {10, 18, 19, 20, 26, 42, 67})
        EXPECT_TRUE(IsRewritableMedia(m)) << m;
    for (const int m : {0, 9, 17, 27, 65, 120, 255})
        EXPECT_FALSE(IsRewritableMedia(m)) << m;
    for (const int m : {0, 16, 17, 21, 22, 26, 27, 42, 43, 120})
        EXPECT_TRUE(AllowedForDvdBurning(m)) << m;
    for (const int m : {8, 9, 10, 64, 65, 66, 67, 255, 3})
        EXPECT_FALSE(AllowedForDvdBurning(m)) << m;
    EXPECT_EQ(CleanVolumeEdit(" my:disc "), "my_disc");
    EXPECT_EQ(CleanVolumeEdit("a<b>c?d*e\"f\\g|h/i,j"), "a_b_c_d_e_f_g_h_i_j");
    // Blanks alone give an empty name here, where CleanDiscName gives "_" for a folder or file.
    EXPECT_EQ(CleanVolumeEdit("   "), "");
}

} // namespace
} // namespace qc::ui::burner
