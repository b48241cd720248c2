// The segmentation effect's own section as an independent reader sees it.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "effects/ai/OnnxSegm.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// Saves an effect with three regions to a storage file and checks it from two sides: a Python
// script dumps the property section for comparison as text, then a second effect loads the same
// file and must rebuild the regions and points.
TEST(OnnxSegmOracle, PointsValuesAndModelCodeReadByOlefile) {
    if (qc::test::RunCommand({"/usr/bin/python3", "-c", "import olefile"}).exitCode != 0)
        GTEST_SKIP() << "python3-olefile is not installed";
    COnnxSegm e;
    auto& r1 = e.AddRegion(1, true);
    e.AddPoint(2, r1, true);
    e.AddPoint(3, r1, false);
    auto& r4 = e.AddRegion(4, true);
    e.AddPoint(5, r4, true);
    PropertyValue code = std::int32_t(1);
    e.SetProperty("SegmAddRegion", code); // region 6, no points
    const auto path = qc::test::TestRoot() / "segm.stg";
    {
        // The block ends the writer's lifetime after the commit, before the script and the reader
        // open the file.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path.string(), false, false);
        ASSERT_TRUE(e.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    const auto dump = qc::test::RunCommand(
        {"/usr/bin/python3", (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
         path.string(), "{A14E2763-ECA4-4708-B74C-C5EB88090089}"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // A positive id opens a region and the negated ids after it are its points, so 4, -5 puts
    // point 5 in region 4.
    EXPECT_NE(dump.out.find("PointsValues 0x1003 [1, -2, -3, 4, -5, 6]"), std::string::npos)
        << dump.out;
    // No model chosen: no "ModelExt".
    EXPECT_EQ(dump.out.find("ModelExt"), std::string::npos) << dump.out;
    COnnxSegm loaded;
    CStorageReader root = CStorageReader::OpenFileStorage(path.string(), false);
    ASSERT_TRUE(loaded.Load(root, nullptr));
    ASSERT_EQ(loaded.Regions().size(), 3u);
    EXPECT_EQ(loaded.Regions()[0].points[1].id, 3);
    EXPECT_EQ(loaded.Regions()[1].points[0].id, 5);
    // Region 6 has no negative id after it, yet must still come back.
    EXPECT_TRUE(loaded.Regions()[2].points.empty());
}
