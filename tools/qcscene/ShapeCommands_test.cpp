// The "shapes" fixture against cairo, numpy and olefile (shapes_oracle.py), and the errors of the
// project commands.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

// Runs the built qcscene program as a child process and judges it by exit status and output. One
// test hands the program, a property set dumper and a work folder to a Python script that does the
// comparing; the other starts commands with bad input and checks how they fail.
const char* const kPython = "/usr/bin/python3";

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}

TEST(ShapesFixture, PicturesFrameAndSectionsAgreeWithIndependentTools) {
    QC_REQUIRE_TOOL(kPython);
    // The interpreter can exist without the modules, so a trial import decides whether to skip the
    // test.
    if (RunCommand({kPython, "-c", "import cairo, numpy, olefile"}).exitCode != 0)
        GTEST_SKIP() << "python3-cairo, python3-numpy or python3-olefile not installed";
    const std::string script = (qc::test::SourceDir() / "tools/qcscene/shapes_oracle.py").string();
    const std::string dump = (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string();
    const auto r =
        RunCommand({kPython, script, Qcscene(), dump, (qc::test::TestRoot() / "shapes").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The script must also print a line starting with ok, so a silent early exit with status 0
    // fails too.
    EXPECT_NE(r.out.find("\nok"), std::string::npos) << r.out;
}

TEST(ShapesFixture, CommandsRefuseWhatTheyCannotDo) {
    const std::string dir = qc::test::TestRoot().string();
    EXPECT_EQ(RunCommand({Qcscene(), "make-fixture", "circles", dir}).exitCode, 2);
    EXPECT_EQ(RunCommand({Qcscene(), "resave", dir + "/none.vproj", dir + "/b.vproj"}).exitCode, 1);
    EXPECT_EQ(RunCommand({Qcscene(), "render", "--project", dir + "/none.vproj", "--frame", "0",
                          "--out", dir + "/x.bgra"})
                  .exitCode,
              1);
    // Status 2 marks a bad command line, here a frame that is no number; 1 above marks files that
    // cannot be used.
    EXPECT_EQ(
        RunCommand({Qcscene(), "render", "--project", "p", "--frame", "x", "--out", "o"}).exitCode,
        2);
}

} // namespace
