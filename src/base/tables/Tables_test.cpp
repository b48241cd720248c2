/*
 * Checks the lookup tables against known rows, counts and lookups, so that a lost or altered entry
 * among those checked fails a test. Many cases sit in small local arrays that a loop feeds to one
 * lookup function. Inputs with no entry are tested beside the known ones, which fixes what callers
 * get back for them. The icon cache is the one table here that a test writes to, and that test
 * empties it again.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/tables/FormatNames.h"
#include "base/tables/IconTables.h"
#include "base/tables/MarkClasses.h"
#include "base/tables/ResourceCategories.h"
#include "base/tables/ShellIconCache.h"

using namespace qc::tables;

namespace {

TEST(MarkClassesTest, ClassesAndSequences) {
    EXPECT_EQ(DevanagariMarkClasses().size(), 30u);
    EXPECT_EQ(TamilMarkClasses().size(), 10u);
    EXPECT_EQ(HebrewMarkClasses().size(), 49u);
    struct Case {
        const MarkClassTable& table;
        char16_t unit;
        std::int32_t cls; // 0: no mark
    } cases[] = {
        {DevanagariMarkClasses(), 0x093F, 0xE000},
        {DevanagariMarkClasses(), 0x0951, 0},
        {DevanagariMarkClasses(), 0x0963, 0xE003},
        {TamilMarkClasses(), 0x0BD7, 0xE001},
        {HebrewMarkClasses(), 0x05C1, 0xE008},
        {HebrewMarkClasses(), 0x05C2, 0xE007},
        {HebrewMarkClasses(), 0x05A5, 0xE005},
        {HebrewMarkClasses(), 0x059D, 0xE006},
        {HebrewMarkClasses(), u'a', 0},
    };
    for (const auto& c : cases) {
        const auto cls = FindMarkClass(c.table, c.unit);
        // value_or(0) turns an empty result into the "no mark" value, so a missing unit and a
        // stored class of 0 would look the same here. The unit is printed in hex when a row fails.
        EXPECT_EQ(cls.value_or(0), c.cls) << std::hex << int(c.unit);
    }
    const auto ra = FindClusterSequences(0x0930);
    // ASSERT and not EXPECT, because indexing a shorter result below would read past its end.
    ASSERT_EQ(ra.size(), 2u); // in insertion order
    EXPECT_EQ(ra[0].sequence, u"\u0941");
    EXPECT_EQ(ra[1].sequence, u"\u0942");
    const auto ha = FindClusterSequences(0x0939);
    ASSERT_EQ(ha.size(), 1u);
    EXPECT_EQ(ha[0].length, 2);
    EXPECT_TRUE(FindClusterSequences(u'a').empty());
}

TEST(IconTablesTest, RowsAndSharedIcons) {
    struct Case {
        const IconTableRow* table;
        int rows;
    } sizes[] = {{KeyFrameEditorIcons, 27},  {AnimationImageIcons, 4},   {CroppingIcons, 25},
                 {CropPropertyIcons, 11},    {SlideshowWizardIcons, 22}, {ExportDeviceIcons, 17},
                 {EllipseStyleIcons, 3},     {RectangleStyleIcons, 6},   {TooltipStyleIcons, 13},
                 {ParameterPresetIcons, 10}, {SourceViewerIcons, 9}};
    for (const auto& s : sizes)
        EXPECT_EQ(IconTableSize(s.table), s.rows);
    // The icons of the main table that serve several commands.
    std::multiset<std::string> names;
    const int n = IconTableSize(MainWindowIcons);
    // A multiset keeps repeated names, so count gives the number of rows that share an icon.
    for (int i = 0; i < n; ++i)
        names.insert(MainWindowIcons[i].IconName);
    EXPECT_EQ(names.count("IDR_SVG_CUTTINGANDSPLITTING"), 2u);
    EXPECT_EQ(names.count("FREESHAPE_INSERTSERVICEPOINT"), 2u);
    EXPECT_EQ(names.count("VIEW_PREVIEWTEMPLATES"), 4u);
    int strips = 0;
    for (int i = 0; i < n; ++i) {
        const IconTableRow& r = MainWindowIcons[i];
        // An SVG row carries a single id and the other rows carry three; how many of those others
        // there are is checked after the loop.
        if (r.IsSvg) {
            EXPECT_EQ(r.IdCount, 1) << r.IconName;
            continue;
        }
        ++strips;
        EXPECT_EQ(r.IdCount, 3);
    }
    EXPECT_EQ(strips, 4);
    const IconTableRow& zoom = MainWindowIcons[n - 1 - 0]; // the last row
    EXPECT_STREQ(zoom.IconName, "VIDSTAB_RESET_TO_DEFAULTS");
    EXPECT_EQ(CroppingIcons[1].Ids[0], 35526);
    EXPECT_STREQ(CroppingIcons[4].IconName, CroppingIcons[1].IconName);
}

TEST(FormatNamesTest, Codes) {
    struct Case {
        int code;
        const char* name;
    } cases[] = {{1, "WAV"}, {121, "MP4"}, {125, "MP4"}, {142, "BRAW"}, {153, "MXF"},
                 {0, ""},    {13, ""},     {99, ""},     {108, ""},     {154, ""}};
    // Codes 121 and 125 share a name, while 153 is known and 154 is not. Unknown codes must give
    // an empty string and not null, since EXPECT_STREQ treats the two as different.
    for (const auto& c : cases)
        EXPECT_STREQ(GetContainerFormatName(c.code), c.name) << c.code;
}

TEST(ResourceCategoriesTest, KindsToCategories) {
    ASSERT_EQ(ResourceCategories().size(), 8u);
    // The numbers go from 48 to 216 in steps of 24; the category for -1 below continues the series
    // with 48 + 24 * 8 = 240.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ResourceCategories()[i].number, 48 + 24 * i);
    EXPECT_STREQ(GetResourceCategory(-1).languageKey, "MetaInfo.UnknownRes");
    EXPECT_EQ(GetResourceCategory(-1).number, 240);
    EXPECT_STREQ(GetResourceCategory(7).folderName, "Telemetry");
    EXPECT_STREQ(GetResourceCategory(0).folderName, "Images");
    // 42 lands in the same folder as 0, unlike -1, which has a category of its own.
    EXPECT_STREQ(GetResourceCategory(42).folderName, "Images");
}

} // namespace

namespace {

TEST(ShellIconCacheTest, OverlayIsPartOfTheKey) {
    auto& cache = ShellIconCache();
    cache[{3, 0}] = 100;
    cache[{3, 1}] = 101;
    // The keys differ only in their second part, so a size of 1 would mean that the second write
    // had replaced the first. The check counts on an empty cache at the start.
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.at({3, 0}), 100);
    cache.clear();
}

} // namespace
