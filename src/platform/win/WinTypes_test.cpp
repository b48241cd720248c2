/*
 * Checks the Win32-style types and helpers: result codes and their text, colour packing, rectangle
 * arithmetic, GUID conversion and FILETIME arithmetic. Expected values are largely written out as
 * literals, so a changed constant or layout shows up here, while the GUID and time cases also
 * convert back to catch a pair of functions that drift apart. The tests share no state and can run
 * in any order.
 */
#include "platform/win/WinTypes.h"

#include <gtest/gtest.h>

TEST(WinTypes, ResultCodesKeepTheirValues) {
    EXPECT_EQ(FormatHResult(E_FAIL), "0x80004005");
    EXPECT_EQ(FormatHResult(STG_E_FILEALREADYEXISTS), "0x80030050");
    EXPECT_EQ(FormatHResult(REGDB_E_CLASSNOTREG), "0x80040154");
    EXPECT_EQ(FormatHResult(S_OK), "0x00000000");
    EXPECT_TRUE(FAILED(STG_E_SHAREVIOLATION));
    // S_FALSE is 1: success depends on the sign bit alone, so a nonzero result can still be a
    // success.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

TEST(WinTypes, ResultsAsAPersonReadsThem) {
    struct {
        HRESULT hr;
        const char* text;
    } cases[] = {
        {STG_E_FILENOTFOUND, "0x80030002 STG_E_FILENOTFOUND: the file was not found"},
        {E_FAIL, "0x80004005 E_FAIL: unspecified failure"},
        {HRESULT_ERROR_FILE_CORRUPT,
         "0x80070570 ERROR_FILE_CORRUPT: the file is damaged and cannot be read"},
        {S_OK, "0x00000000 S_OK: success"},
        {MakeHResult(0x8123ABCDu), "0x8123ABCD"}, // no name: the number alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeHResult(c.hr), c.text);
    EXPECT_STREQ(HResultName(STG_E_INVALIDNAME), "STG_E_INVALIDNAME");
    EXPECT_EQ(HResultName(MakeHResult(0x8123ABCDu)), nullptr);
}

TEST(WinTypes, ColorMacros) {
    COLORREF c = RGB(0x12, 0x34, 0x56);
    // Red sits in the low byte: 0x12 + (0x34 << 8) + (0x56 << 16) = 0x563412.
    EXPECT_EQ(c, 0x563412u);
    EXPECT_EQ(GetRValue(c), 0x12);
    EXPECT_EQ(GetGValue(c), 0x34);
    EXPECT_EQ(GetBValue(c), 0x56);
}

TEST(WinTypes, RectanglesFollowTheHalfOpenRule) {
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    EXPECT_EQ(r, (RECT{5, 5, 10, 10}));
    RECT c{10, 0, 20, 10};
    EXPECT_FALSE(IntersectRect(&r, &a, &c)); // touching edges do not overlap
    // A failed intersection also clears the output, which still held {5, 5, 10, 10} from the call
    // above.
    EXPECT_EQ(r, RECT{});
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    EXPECT_TRUE(UnionRect(&r, &a, &c));
    EXPECT_EQ(r, (RECT{0, 0, 20, 10}));
}

TEST(WinTypes, GuidRegistryForm) {
    auto g = GuidFromString("{bb419701-82f8-419c-bd16-c3873fd951e0}");
    ASSERT_TRUE(g);
    EXPECT_EQ(GuidToString(*g), "{BB419701-82F8-419C-BD16-C3873FD951E0}");
    EXPECT_EQ(GuidFromString("BB419701-82F8-419C-BD16-C3873FD951E0"), g);
    BYTE bytes[16];
    GuidToBytes(*g, bytes);
    EXPECT_EQ(bytes[0], 0x01); // Data1 is stored little-endian
    EXPECT_EQ(bytes[8], 0xBD); // Data4 in order
    EXPECT_EQ(GuidFromBytes(bytes), *g);

    // Each string breaks the form in one way: no text, no closing brace, a wrong separator, a
    // digit beyond F, no hyphens.
    for (const char* bad :
         {"", "{BB419701-82F8-419C-BD16-C3873FD951E0", "BB419701x82F8-419C-BD16-C3873FD951E0",
          "{BB419701-82F8-419C-BD16-C3873FD951EG}", "BB41970182F8419CBD16C3873FD951E0"})
        EXPECT_FALSE(GuidFromString(bad)) << bad;

    GUID n1 = NewGuid(), n2 = NewGuid();
    EXPECT_NE(n1, n2);
    // The top four bits of Data3 carry the version, 4 for a random GUID.
    EXPECT_EQ(n1.Data3 >> 12, 4);
}

TEST(WinTypes, FileTimeConversions) {
    // 1970-01-01 is 116444736000000000 ticks after 1601-01-01.
    FILETIME epoch = FileTimeFromUnix(0);
    EXPECT_EQ(FileTimeToUInt64(epoch), 116444736000000000ULL);
    EXPECT_EQ(FileTimeToUnix(epoch), 0);
    // One second before 1601 cannot be expressed, so the result is clamped to zero ticks.
    EXPECT_EQ(FileTimeFromUnix(-kFileTimeUnixEpochSeconds - 1), FILETIME{});

    struct Case {
        SYSTEMTIME st;
        std::int64_t unix;
    } cases[] = {
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 0},
        {{2000, 2, 2, 29, 12, 30, 15, 0}, 951827415},
        {{1601, 1, 1, 1, 0, 0, 0, 0}, -kFileTimeUnixEpochSeconds},
        {{2026, 12, 3, 16, 19, 46, 1, 250}, 1797450361},
    };
    for (const auto& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        // Whole seconds only: the 250 ms of the last case drop out here and are checked after the
        // trip back.
        EXPECT_EQ(FileTimeToUnix(ft), c.unix);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    }
    // The fields run year, month, weekday, day, so this is 29 February 2001, and 2001 is no leap
    // year.
    SYSTEMTIME feb30{2001, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&feb30, &ft));
}
