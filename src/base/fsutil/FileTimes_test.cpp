/*
 * Checks the setter and getters on real files in the test folder, giving them fixed times and
 * reading these back through stat or the getters. Steps inside a test build on each other: later
 * checks expect the times set by earlier ones.
 */
#include "base/fsutil/FileTimes.h"

#include <sys/stat.h>

#include <ctime>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace qc::fsutil {
namespace {

TEST(FileTimes, SetsOnlyTheAskedTime) {
    const std::string path = (test::TestRoot() / "f.bin").string();
    test::WriteFileBytes(path, "x");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    ASSERT_TRUE(SetFileTimeFromUnix(path, kFileTimeWrite, 1000000000));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    // Must equal the time taken before the call, which shows that the access slot was omitted and
    // not overwritten.
    EXPECT_EQ(st.st_atim.tv_sec, before.st_atim.tv_sec);

    ASSERT_TRUE(SetFileTimeFromUnix(path, kFileTimeAccess, 1100000000));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1100000000);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

    // Zero changes nothing; a missing file fails.
    EXPECT_TRUE(SetFileTimeFromUnix(path, kFileTimeWrite, 0));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_FALSE(SetFileTimeFromUnix(path + ".missing", kFileTimeWrite, 5));
}

TEST(FileTimes, TimesOfEachKind) {
    const std::string path = (test::TestRoot() / "t.bin").string();
    test::WriteFileBytes(path, "x");
    ASSERT_TRUE(SetFileTimeFromUnix(path, kFileTimeWrite, 1'500'000'000));
    ASSERT_TRUE(SetFileTimeFromUnix(path, kFileTimeAccess, 1'400'000'000));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const struct {
        int kind;
        // For kind 3 the write time wins here, being later than 1'400'000'000.
        std::int64_t want;
    } cases[] = {{1, 1'500'000'000}, {2, 1'400'000'000}, {3, 1'500'000'000}};
    for (const auto& c : cases) {
        // No case wants -1, so an output left unwritten would be noticed.
        std::int64_t got = -1;
        EXPECT_TRUE(GetFileTimeOfKind(path, c.kind, got));
        EXPECT_EQ(got, c.want) << c.kind;
    }
    // Access later than write: kind 3 takes the later one.
    ASSERT_TRUE(SetFileTimeFromUnix(path, kFileTimeAccess, 1'600'000'000));
    std::int64_t got = 0;
    EXPECT_TRUE(GetFileTimeOfKind(path, 3, got));
    EXPECT_EQ(got, 1'600'000'000);
    // Creation: not changed by setting the others, never after now.
    EXPECT_TRUE(GetFileTimeOfKind(path, 0, got));
    // The file was made during this run, so its creation lies after the access time just set.
    EXPECT_GT(got, 1'600'000'000);
    // One second of slack absorbs a small difference between the file's clock and time().
    EXPECT_LE(got, std::int64_t(::time(nullptr)) + 1);
    EXPECT_EQ(GetFileTimeByPath(path), 1'500'000'000);
    // Starting from 7 shows that a failed query stores 0.
    got = 7;
    EXPECT_FALSE(GetFileTimeOfKind(path + ".missing", 1, got));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(GetFileTimeByPath(path + ".missing"), 0);
}

} // namespace
} // namespace qc::fsutil
