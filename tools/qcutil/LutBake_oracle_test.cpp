// Colour webs baked by "qcutil lut-bake" against an independent Python model of the mapping:
// random webs (moved and pinned points, ranges with fades, coefficients, one to three stages) map
// a 17³ grid to the same colours within 1e-5.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

std::string Qcutil() {
    return (qc::test::BinaryDir() / "tools" / "qcutil" / "qcutil").string();
}
std::string Model() {
    return (qc::test::SourceDir() / "src/model/colorweb/oracle/colorweb_model.py").string();
}

class LutBakeOracle : public ::testing::TestWithParam<int> {};

// Ten webs per case, so the fifty run side by side.
TEST_P(LutBakeOracle, RandomWebsMatchTheModel) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    const auto folder = qc::test::TestRoot() / ("webs" + std::to_string(GetParam()));
    std::filesystem::create_directories(folder);
    const auto made = RunCommand({"/usr/bin/python3", Model(), "make",
                                  std::to_string(100 + GetParam()), "10", folder.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    for (int k = 0; k < 10; ++k) {
        const std::string web = (folder / ("web" + std::to_string(k) + ".json")).string();
        const std::string cube = (folder / ("web" + std::to_string(k) + ".cube")).string();
        const auto baked = RunCommand({Qcutil(), "lut-bake", web, cube});
        ASSERT_EQ(baked.exitCode, 0) << baked.err;
        EXPECT_EQ(baked.out, "17\n");
        const auto checked = RunCommand({"/usr/bin/python3", Model(), "check", web, cube});
        ASSERT_EQ(checked.exitCode, 0) << checked.err;
        EXPECT_LT(std::atof(checked.out.c_str()), 1e-5) << web << ": " << checked.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Webs, LutBakeOracle, ::testing::Range(0, 5));

TEST(LutBakeCommand, RefusesBadDocuments) {
    const auto folder = qc::test::TestRoot();
    const std::string cube = (folder / "bad.cube").string();
    for (const char* text : {"[1]", "{\"size\": 1}", "{\"stages\": [{\"rays\": \"six\"}]}",
                             "{\"coefficients\": [\"a\"]}", "not json"}) {
        const std::string web = (folder / "bad.json").string();
        qc::test::WriteFileBytes(web, text);
        const auto baked = RunCommand({Qcutil(), "lut-bake", web, cube});
        EXPECT_EQ(baked.exitCode, 1) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(cube));
    EXPECT_EQ(RunCommand({Qcutil(), "lut-bake"}).exitCode, 2);
}

} // namespace
