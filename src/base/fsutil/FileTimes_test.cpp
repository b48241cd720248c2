#include "base/fsutil/FileTimes.h"

#include <sys/stat.h>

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

} // namespace
} // namespace qc::fsutil
