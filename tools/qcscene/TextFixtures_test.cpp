// The text fixtures against ImageMagick and pango-view (text_oracle.py); the text "o" and its
// conversion into a free shape against each other through ImageMagick's compare.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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
    const auto r =
        RunCommand({"/usr/bin/python3", script, qcscene, (qc::test::TestRoot() / "text").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("ok"), std::string::npos) << r.out;
}

// The frame of "o" and of the free shape it converts into (text hidden) agree on at least 98 % of
// the pixels within 8 levels (3.2 %); the anti-aliased edges may differ.
TEST(TextFixtures, ConvertedOutlineDrawsTheText) {
    if (RunCommand({"/bin/sh", "-c", "command -v compare"}).exitCode != 0)
        GTEST_SKIP() << "ImageMagick not installed";
    const std::string qcscene = (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
    const auto dir = qc::test::TestRoot() / "text-o";
    std::vector<std::string> frames;
    for (const std::string name : {"text-o", "text-o-shape"}) {
        const std::string sub = (dir / name).string();
        auto r = RunCommand({qcscene, "make-fixture", name, sub});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        frames.push_back((dir / (name + ".png")).string());
        r = RunCommand({qcscene, "render", "--project", sub + "/" + name + ".vproj", "--frame",
                        "10", "--out", frames.back()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // The share of dark pixels: the ring of the "o" covers about 0.5 % of the frame.
    const auto ink = RunCommand({"convert", frames[1], "-alpha", "off", "-colorspace", "gray",
                                 "-threshold", "50%", "-negate", "-format", "%[fx:mean]", "info:"});
    EXPECT_GT(std::strtod(ink.out.c_str(), nullptr), 0.003) << "the shape drew too little";
    const auto r = RunCommand({"compare", "-metric", "AE", "-fuzz", "3.2%", frames[0], frames[1],
                               (dir / "diff.png").string()});
    const long differing = std::strtol(r.err.c_str(), nullptr, 10);
    EXPECT_LT(differing, 320 * 240 / 50) << r.err;
    EXPECT_GT(differing + 1, 0) << r.err;
}

// The scene saved straight after the conversion and the same scene loaded and saved again dump
// alike: the shape's points are objects of the scene from the start (its object count too).
TEST(TextFixtures, ConvertedSceneSavesAsItReloads) {
    const std::string qcscene = (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
    const std::string qcstore = (qc::test::BinaryDir() / "tools/qcstore/qcstore").string();
    const auto dir = qc::test::TestRoot() / "text-o-resave";
    auto r = RunCommand({qcscene, "make-fixture", "text-o-shape", dir.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string first = (dir / "text-o-shape.vproj").string();
    const std::string second = (dir / "again.vproj").string();
    r = RunCommand({qcscene, "resave", first, second});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto a = RunCommand({qcstore, "dump", first});
    const auto b = RunCommand({qcstore, "dump", second});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_TRUE(a.out == b.out) << "the dumps differ";
}

} // namespace
