// The text fixtures against ImageMagick and pango-view (text_oracle.py).
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

TEST(TextFixtures, FramesAgreeWithIndependentTools) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    QC_REQUIRE_TOOL("/usr/bin/pango-view");
    if (RunCommand({"/bin/sh", "-c", "command -v convert"}).exitCode != 0)
        GTEST_SKIP() << "ImageMagick not installed";
    const std::string qcscene = (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
    const std::string script = (qc::test::SourceDir() / "tools/qcscene/text_oracle.py").string();
    const auto r = RunCommand(
        {"/usr/bin/python3", script, qcscene, (qc::test::TestRoot() / "text").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("ok"), std::string::npos) << r.out;
}

} // namespace
