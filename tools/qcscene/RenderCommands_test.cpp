// qcscene render: the fixture frames are the same files whatever the number of preparing threads,
// and the adjustments drawn by the GL device come close to the CPU's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestEnvironment.h"

namespace {

std::string Tool() {
    return (qc::test::BinaryDir() / "tools" / "qcscene" / "qcscene").string();
}

TEST(QcsceneRender, EveryThreadCountWritesTheSameFrame) {
    for (const char* fixture : {"f2", "f3"}) {
        SCOPED_TRACE(fixture);
        std::vector<std::string> files;
        for (const char* threads : {"0", "1", "3", "-1"}) {
            files.push_back(
                (qc::test::TestRoot() / (std::string(fixture) + threads + ".raw")).string());
            auto r = qc::test::RunCommand({Tool(), "render", "--fixture", fixture, "--time", "30",
                                           "--threads", threads, "--out", files.back()});
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
        EXPECT_EQ(qc::test::ReadFileBytes(files[0]).size(), 320u * 180 * 4);
        for (std::size_t i = 1; i < files.size(); ++i) {
            auto r = qc::test::RunCommand({"cmp", files[0], files[i]});
            EXPECT_EQ(r.exitCode, 0) << files[i] << r.out;
        }
    }
}

// Catches a step the GL path leaves out or draws apart from the CPU: outside the rotated object
// (whose transparent corners the GL blend takes and the CPU copy does not) hardly a byte of the
// adjusted objects lies more than 6 levels from the CPU's.
TEST(QcsceneRender, AdjustmentsOnTheGLDeviceComeCloseToTheCpu) {
    const std::string cpu = (qc::test::TestRoot() / "cpu.raw").string();
    const std::string gl = (qc::test::TestRoot() / "gl.raw").string();
    auto r = qc::test::RunCommand({Tool(), "render", "--fixture", "f3", "--out", cpu});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = qc::test::RunCommand({Tool(), "render", "--fixture", "f3", "--gl", "--out", gl});
    if (r.exitCode == 3)
        GTEST_SKIP() << "no GL device here";
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto a = qc::test::ReadFileBytes(cpu), b = qc::test::ReadFileBytes(gl);
    ASSERT_EQ(a.size(), 320u * 180 * 4);
    ASSERT_EQ(a.size(), b.size());
    std::size_t far = 0, compared = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::size_t x = i / 4 % 320, y = i / 4 / 320;
        if (x >= 156 && x < 244 && y >= 36 && y < 144)
            continue; // the rotated object
        ++compared;
        far += std::abs(int(std::uint8_t(a[i])) - int(std::uint8_t(b[i]))) > 6 ? 1 : 0;
    }
    EXPECT_LE(far, compared / 1000);
}

TEST(QcsceneRender, BadArgumentsAreRefused) {
    EXPECT_EQ(qc::test::RunCommand({Tool(), "render", "--fixture", "f9", "--out", "x"}).exitCode,
              2);
    EXPECT_EQ(qc::test::RunCommand({Tool(), "render", "--fixture", "f2"}).exitCode, 2);
    EXPECT_EQ(qc::test::RunCommand({Tool(), "render", "--fixture", "f3", "--out"}).exitCode, 2);
}

} // namespace
