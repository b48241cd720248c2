// The "polyline" fixture against cairo, numpy and the property-set decoder (polyline_oracle.py).
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

// The Python script does the comparing. The test only hands it the qcscene binary, the property
// dumper and a work path, then judges the script's exit code and output.
TEST(PolylineFixture, PicturesAndSectionsAgreeWithIndependentTools) {
    const char* const python = "/usr/bin/python3";
    QC_REQUIRE_TOOL(python);
    // A trial import keeps a missing package, which skips the test, apart from a real
    // disagreement, which fails it.
    if (RunCommand({python, "-c", "import cairo, numpy"}).exitCode != 0)
        GTEST_SKIP() << "python3-cairo or python3-numpy not installed";
    const auto r =
        RunCommand({python, (qc::test::SourceDir() / "tools/qcscene/polyline_oracle.py").string(),
                    (qc::test::BinaryDir() / "tools/qcscene/qcscene").string(),
                    (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
                    (qc::test::TestRoot() / "polyline").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The newline in the pattern makes ok begin a line of its own, so a script that stops early
    // with exit code 0 still fails here.
    EXPECT_NE(r.out.find("\nok"), std::string::npos) << r.out;
}

} // namespace

namespace {

// This script gets no property dumper, and --gl comes after the work path.
TEST(PolylineVariableFixture, StrokeMeshAgreesWithCairoAndTheGpu) {
    const char* const python = "/usr/bin/python3";
    QC_REQUIRE_TOOL(python);
    if (qc::test::RunCommand({python, "-c", "import cairo, numpy"}).exitCode != 0)
        GTEST_SKIP() << "python3-cairo or python3-numpy not installed";
    const auto r = qc::test::RunCommand(
        {python, (qc::test::SourceDir() / "tools/qcscene/polyline_variable_oracle.py").string(),
         (qc::test::BinaryDir() / "tools/qcscene/qcscene").string(),
         (qc::test::TestRoot() / "polyline-variable").string(), "--gl"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\nok"), std::string::npos) << r.out;
}

} // namespace
