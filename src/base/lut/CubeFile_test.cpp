/*
 * Tests the table writer and the replacing save against real files under the test root. One test
 * writes a table and reads it back through the program's own reader, one tries refused arguments,
 * and one makes a save fail halfway and checks the target and its folder afterwards.
 */
#include "base/lut/CubeFile.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/lut/LutReaders.h"

namespace qc {
namespace {

TEST(CubeFile, WrittenTableReadsBackThroughTheProgramsReader) {
    const int n = 3;
    std::vector<float> data(n * n * n * 3);
    // Values cycle through 0, 1/7 to 6/7, so neighbouring entries differ and a mix-up of axes or
    // channels can show. The second value, 1/7 as a float, is the "0.1428571492" expected in the
    // text below.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = float(i % 7) / 7.0f;
    const std::string path = (qc::test::TestRoot() / "out.cube").string();
    ASSERT_TRUE(WriteCubeFile(path, n, data, "Camera LUT", "%.10f %.10f %.10f"));
    const std::string text = qc::test::ReadFileBytes(path);
    const std::string head = "TITLE \"Camera LUT\"\n\n# Created by Zarnik\n# ";
    EXPECT_EQ(text.rfind(head, 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("\n\n#LUT size\nLUT_3D_SIZE 3\n\n#LUT data points\n0.0000000000 "
                        "0.1428571492 "),
              std::string::npos)
        << text.substr(0, 200);

    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_TRUE(f);
    LUT3DContext lut;
    char title[kLutTitleSize] = {};
    EXPECT_EQ(ReadCube3DLUT(lut, f, title, GetCLocale()), 0);
    std::fclose(f);
    ASSERT_EQ(lut.size, n);
    EXPECT_NE(std::string(title).find("Camera LUT"), std::string::npos) << title;
    // Red runs fastest in the file; the reader's table is indexed with blue fastest.
    const int r = 2, g = 1, b = 0;
    // Here the file index is 2 + 3 x (1 + 3 x 0) = 5 and the table index 0 + 3 x (1 + 3 x 2) = 21.
    // Entry 5 starts at value 15, so x is 1/7 and z, from value 17, is 3/7.
    const std::size_t fileIndex = std::size_t(r + n * (g + n * b));
    const LUT3DEntry& e = lut.table[b + n * (g + n * r)];
    EXPECT_NEAR(e.x, data[3 * fileIndex], 1e-6);
    EXPECT_NEAR(e.z, data[3 * fileIndex + 2], 1e-6);
}

TEST(CubeFile, RefusesSizesAndShortData) {
    const std::string path = (qc::test::TestRoot() / "bad.cube").string();
    std::vector<float> data(2 * 2 * 2 * 3, 0.5f);
    EXPECT_FALSE(WriteCubeFile(path, 1, data, "", "%f %f %f"));
    EXPECT_FALSE(WriteCubeFile(path, kMaxCubeWriteSize + 1, data, "", "%f %f %f"));
    EXPECT_FALSE(WriteCubeFile(path, 3, data, "", "%f %f %f")); // 8 entries for 27
    EXPECT_FALSE(WriteCubeFile((qc::test::TestRoot() / "no/such/dir.cube").string(), 2, data, "",
                               "%f %f %f"));
    // The same data is accepted at size 2, so the refusals above come from the size, the data
    // length or the path.
    EXPECT_TRUE(WriteCubeFile(path, 2, data, "", "%f %f %f"));
}

TEST(CubeFile, ReplacesTheTargetOnlyWhenComplete) {
    const auto folder = qc::test::TestRoot() / "replace";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "keep.cube").string();
    ASSERT_TRUE(WriteFileReplacing(path, [](FILE* f) { return std::fputs("old\n", f) >= 0; }));
    // Writes some text before failing, so the old content must survive a partly filled temporary
    // file.
    EXPECT_FALSE(WriteFileReplacing(path, [](FILE* f) {
        std::fputs("half", f);
        return false;
    }));
    EXPECT_EQ(qc::test::ReadFileBytes(path), "old\n");
    const std::string copy = (folder / "copy.cube").string();
    EXPECT_TRUE(CopyFileReplacing(path, copy));
    EXPECT_EQ(qc::test::ReadFileBytes(copy), "old\n");
    EXPECT_FALSE(CopyFileReplacing(folder.string(), copy)); // a folder is not copied
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 2u); // no temporary file left behind
}

} // namespace
} // namespace qc
