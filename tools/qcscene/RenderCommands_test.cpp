// qcscene render: the fixture frame is the same file whatever the number of preparing threads.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

TEST(QcsceneRender, EveryThreadCountWritesTheSameFrame) {
    const std::string tool = (qc::test::BinaryDir() / "tools" / "qcscene" / "qcscene").string();
    std::vector<std::string> files;
    for (const char* threads : {"0", "1", "3", "-1"}) {
        files.push_back((qc::test::TestRoot() / (std::string("f") + threads + ".raw")).string());
        auto r = qc::test::RunCommand({tool, "render", "--fixture", "f2", "--time", "30",
                                       "--threads", threads, "--out", files.back()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    EXPECT_EQ(qc::test::ReadFileBytes(files[0]).size(), 320u * 180 * 4);
    for (std::size_t i = 1; i < files.size(); ++i) {
        auto r = qc::test::RunCommand({"cmp", files[0], files[i]});
        EXPECT_EQ(r.exitCode, 0) << files[i] << r.out;
    }
}

TEST(QcsceneRender, BadArgumentsAreRefused) {
    const std::string tool = (qc::test::BinaryDir() / "tools" / "qcscene" / "qcscene").string();
    EXPECT_EQ(qc::test::RunCommand({tool, "render", "--fixture", "f9", "--out", "x"}).exitCode, 2);
    EXPECT_EQ(qc::test::RunCommand({tool, "render", "--fixture", "f2"}).exitCode, 2);
}

} // namespace
