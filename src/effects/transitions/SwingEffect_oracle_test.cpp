// The swing transition's own section read by the compound-file decoder written from the format's
// layout (olefile).
#include <gtest/gtest.h>

#include <string>

#include "TestEnvironment.h"
#include "effects/transitions/SwingEffect.h"
#include "storage/keyed/StorageWriter.h"

TEST(SwingEffectOracle, AllTenValuesAreInTheSectionEvenAtTheirDefaults) {
    QC_REQUIRE_TOOL("python3");
    const std::string path = (qc::test::TestRoot() / "swing.stg").string();
    CSwingEffect saved;
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(saved.Save(root, nullptr));
        // The decoder runs as a separate process and reads the file from disk, so the commit and
        // the end of this block have to come before it.
        ASSERT_TRUE(root.Commit());
    }
    const auto dump = qc::test::RunCommand(
        {"/usr/bin/python3", (qc::test::SourceDir() / "tools/qcstore/oledump.py").string(), path});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const std::string& out = dump.out;
    // The searches below start at this offset, so a name found only earlier in the dump does not
    // count.
    const std::size_t section = out.find("F7F6EF84");
    ASSERT_NE(section, std::string::npos) << out;
    for (const char* name :
         {"Directly", "SwingType", "SwingTypeDoor", "SwingTypeSide", "SwingTypeCenter",
          "SwingTypeStrips", "CellWidthDivider", "CellHeightDivider", "CellWidth", "CellHeight"})
        EXPECT_NE(out.find(name, section), std::string::npos) << name << "\n" << out;
    // 1400 is the first strips mode; finding it shows that an untouched effect stores its values
    // and not just the names.
    EXPECT_NE(out.find("1400", section), std::string::npos) << out;
}
