// The "sprite" fixture against numpy, ImageMagick and the property-set decoder (sprite_oracle.py).
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

// Leaves the checking to a Python script, which gets the built qcscene program, the property-set
// dump script and a scratch folder; the test itself judges the exit status and the output.
TEST(SpriteFixture, FramesAndSectionsAgreeWithIndependentTools) {
    const char* const python = "/usr/bin/python3";
    QC_REQUIRE_TOOL(python);
    QC_REQUIRE_TOOL("convert");
    if (RunCommand({python, "-c", "import numpy, olefile"}).exitCode != 0)
        GTEST_SKIP() << "python3-numpy or python3-olefile not installed";
    const auto r =
        RunCommand({python, (qc::test::SourceDir() / "tools/qcscene/sprite_oracle.py").string(),
                    (qc::test::BinaryDir() / "tools/qcscene/qcscene").string(),
                    (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
                    (qc::test::TestRoot() / "sprite").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The match needs a line break before "ok", so it cannot be the very first output.
    EXPECT_NE(r.out.find("\nok"), std::string::npos) << r.out;
}

} // namespace
