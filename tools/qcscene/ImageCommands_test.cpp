// The "image" fixture against Pillow, ImageMagick, librsvg and the property-set decoder
// (image_oracle.py).
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

// The checks themselves are in image_oracle.py, which gets the qcscene binary, the property-set
// decoder and a working folder, in that order.
TEST(ImageFixture, PicturesAndSectionsAgreeWithIndependentTools) {
    const char* const python = "/usr/bin/python3";
    QC_REQUIRE_TOOL(python);
    QC_REQUIRE_TOOL("rsvg-convert");
    QC_REQUIRE_TOOL("convert");
    if (RunCommand({python, "-c", "import PIL, numpy"}).exitCode != 0)
        GTEST_SKIP() << "python3-pil or python3-numpy not installed";
    const auto r =
        RunCommand({python, (qc::test::SourceDir() / "tools/qcscene/image_oracle.py").string(),
                    (qc::test::BinaryDir() / "tools/qcscene/qcscene").string(),
                    (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
                    (qc::test::TestRoot() / "image").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // Status 0 alone isn't enough: the script must also print "ok" at the start of a line after
    // the first, as the pattern includes the line break before it.
    EXPECT_NE(r.out.find("\nok"), std::string::npos) << r.out;
}

} // namespace
