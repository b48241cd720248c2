// qcscene's object commands: the factory table and a default layer's stored form as the
// independent dump reads it.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {
// The commands are tested as a separate process, so exit codes and printed text are part of what
// is checked.
std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}
} // namespace

TEST(QcsceneObjects, FactoryListsTheWholeTable) {
    auto r = qc::test::RunCommand({Qcscene(), "factory", "--list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The command ends each row with a newline, so counting newlines counts the registered
    // classes. Registering or removing a kind changes the 165 below.
    int lines = 0;
    for (char c : r.out)
        lines += c == '\n';
    EXPECT_EQ(lines, 165);
    EXPECT_NE(r.out.find("0\tCBaseObject\tregistered\n"), std::string::npos);
    EXPECT_NE(r.out.find("100\tCLayerObject\tregistered\n"), std::string::npos);
    EXPECT_NE(r.out.find("1\tCSpriteObject\tregistered\n"), std::string::npos);
    EXPECT_NE(r.out.find("34\tCAnimationObject\tregistered\n"), std::string::npos);
    EXPECT_NE(r.out.find("36\tCAdvTextObject\tregistered\n"), std::string::npos);
}

// Checks the stored form first with the general dump, then with the layer's own loader.
TEST(QcsceneObjects, DefaultLayerStoresOnlyTheEmptyArray) {
    const std::string file = (qc::test::TestRoot() / "layer.stg").string();
    ASSERT_EQ(qc::test::RunCommand({Qcscene(), "layer-save", "--file", file}).exitCode, 0);
    const auto dump = qc::test::RunCommand({Qcscene(), "dump", file});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // A layer with nothing set still stores its id array, with no elements, while the height and
    // the manual flag are left out of the file.
    EXPECT_NE(dump.out.find("LayerObjects = [0 elements]"), std::string::npos) << dump.out;
    EXPECT_EQ(dump.out.find("LayerHeight"), std::string::npos);
    EXPECT_EQ(dump.out.find("ManualCreated"), std::string::npos);

    // Writes over the same file, now with every field set. The ids are given out of order on
    // purpose: they must come back as 3,1 and not sorted.
    ASSERT_EQ(qc::test::RunCommand({Qcscene(), "layer-save", "--file", file, "--height", "40",
                                    "--manual", "1", "--ids", "3,1"})
                  .exitCode,
              0);
    const auto loaded = qc::test::RunCommand({Qcscene(), "layer-load", "--file", file});
    EXPECT_EQ(loaded.out, "ManualCreated=1\nLayerHeight=40\nLayerObjects=3,1\n");
}
