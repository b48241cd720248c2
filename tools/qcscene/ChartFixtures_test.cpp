// The chart fixture: written, saved again and dumped, the stored chart stays the same.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

TEST(ChartFixture, ResavedChartDumpsTheSame) {
    const std::string qcscene = (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
    const std::string dir = (qc::test::TestRoot() / "chart").string();
    const auto made = RunCommand({qcscene, "make-fixture", "chart-full", dir});
    // The later commands read the project file that this one writes, so a failure here ends the
    // test instead of causing a chain of misleading ones.
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The leading space makes 35 start a field, so a longer number such as 135 does not match.
    EXPECT_NE(made.out.find(" 35 Sales"), std::string::npos) << made.out;
    const auto resaved =
        RunCommand({qcscene, "resave", dir + "/chart-full.vproj", dir + "/again.vproj"});
    ASSERT_EQ(resaved.exitCode, 0) << resaved.err;
    const auto first = RunCommand({qcscene, "dump", dir + "/chart-full.vproj"});
    const auto second = RunCommand({qcscene, "dump", dir + "/again.vproj"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, second.out);
    // Equal dumps cannot reveal a setting that is absent from both, so sample keys are looked up
    // in the first one, and the comparison above extends the result to the second.
    for (const char* key : {"Title3Settings", "Entry5Color2Opacity", "XLine2Value", "YStrip1Color2",
                            "XLabel1Value", "Point4Value1", "PointsVar", "PaletteVar"})
        EXPECT_NE(first.out.find(key), std::string::npos) << key;
}

} // namespace
