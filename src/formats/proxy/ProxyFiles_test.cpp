#include "formats/proxy/ProxyFiles.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/fsutil/FileTimes.h"

namespace qc::formats {
namespace {

TEST(ProxyFiles, FrameSizeFollowsTheDisplayAspectAndStaysEven) {
    struct Case {
        std::int32_t code, w, h, dw, dh;
        ProxyFrameSize expected;
    } cases[] = {
        {4, 1920, 1080, 0, 0, {854, 480}},       // 2 x round(480 x 16/9 / 2)
        {4, 1920, 1080, 1440, 1080, {640, 480}}, // the display aspect wins
        {4, 1920, 1080, 1440, 0, {854, 480}},    // a half display size is ignored
        {1, 640, 480, 0, 0, {192, 144}},
        {7, 3840, 2160, 0, 0, {3840, 2160}},
        {0, 1920, 1080, 0, 0, {}}, // no code
        {8, 1920, 1080, 0, 0, {}}, // outside the table
        {4, 0, 0, 0, 0, {}},       // no aspect at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeProxyFrameSize(ProxyLinesOfCode(c.code), c.w, c.h, c.dw, c.dh), c.expected)
            << "code " << c.code << " " << c.w << "x" << c.h;
}

TEST(ProxyFiles, ExistenceAndAccessTime) {
    const std::string path = (qc::test::TestRoot() / "proxy.mp4").string();
    EXPECT_FALSE(PathExistsNonEmpty(""));
    EXPECT_FALSE(PathExistsNonEmpty(path));
    EXPECT_FALSE(TouchFileAccessTime(path));
    qc::test::WriteFileBytes(path, "x");
    ASSERT_TRUE(PathExistsNonEmpty(path));
    ASSERT_TRUE(qc::fsutil::SetFileTimeFromUnix(path, qc::fsutil::kFileTimeAccess, 1000));
    ASSERT_TRUE(TouchFileAccessTime(path));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_GT(st.st_atime, 1000000000); // moved to now, not left at 1970
}

} // namespace
} // namespace qc::formats
