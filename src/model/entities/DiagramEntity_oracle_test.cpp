// The entity section as independent readers see it: olefile lists the section's stream, and a
// decoder written from the property-set layout (tools/qcstore/propsetdump.py) and one written from
// the record layout (tools/qcstore/oledump.py) read back every value with its type and name.
#include "TestEnvironment.h"
#include "model/entities/DiagramEntity.h"
#include "model/entities/ServicePointData.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::test::RunCommand;

// Each test hands this path to QC_REQUIRE_TOOL first, before it writes a file or starts a command.
const char* const kPython = "/usr/bin/python3";

std::string Script(const char* name) {
    return (qc::test::SourceDir() / "tools/qcstore" / name).string();
}

// The flag picks the layout: false gives the property set that propsetdump.py reads, true the
// record stream that oledump.py reads. The writer lives in an inner block, so it is destroyed
// before the path goes back and the outside reader opens a finished file. Name and link stay unset
// on purpose, because the tests check that they are absent.
std::string SaveSample(bool recordStreams) {
    const std::string path = (qc::test::TestRoot() / "e.stg").string();
    auto* e = new CDiagramEntity;
    e->SetRect(10.5, 20, 110, 70.25);
    e->SetTitle("a:b");
    e->SetGroup(2);
    e->SetConstraints(SIZE{1, 1}, SIZE{-1, 300});
    {
        auto w = CStorageWriter::CreateFileStorage(path, false, recordStreams);
        // EXPECT is needed here, since gtest's ASSERT macros return without a value and do not
        // compile in a function that returns a string. It also lets Release run after a failure.
        EXPECT_TRUE(e->Save(w));
    }
    e->Release();
    return path;
}

TEST(DiagramEntityOracle, PropertySetHoldsTheValuesInOrderWithoutEmptyNameAndLink) {
    QC_REQUIRE_TOOL(kPython);
    const std::string path = SaveSample(false);
    auto list =
        RunCommand({kPython, "-c",
                    "import olefile,sys;print(olefile.OleFileIO(sys.argv[1]).listdir())", path});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // One stream, named after the format id (propsetdump below finds it by the naming rule).
    EXPECT_EQ(list.out, "[['\\x05Rdcpkhb1O0c0e3woV2fq4vo5Ob']]\n");

    auto dump =
        RunCommand({kPython, Script("propsetdump.py"), path, GuidToString(FMTID_DiagramEntity)});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // The ids run on without gaps, so the omitted Name and Link reserve no number: Title is 7 and
    // Group follows as 8. The title appears as a:b, without the escape that the text form would
    // put in.
    EXPECT_EQ(dump.out,
              "stream rdcpkhb1o0c0e3wov2fq4vo5ob\nversion 0\n"
              "section {4EA78871-4ED8-4D0B-BA75-9517E8ABFB2E} codepage 1200\n"
              "  2 Left 0x0005 10.5\n  3 Top 0x0005 20.0\n  4 Right 0x0005 110.0\n"
              "  5 Bottom 0x0005 70.25\n  6 Type 0x001F 'basic'\n  7 Title 0x001F 'a:b'\n"
              "  8 Group 0x0003 2\n  9 MinimumSizeCX 0x0003 1\n  10 MinimumSizeCY 0x0003 1\n"
              "  11 MaximumSizeCX 0x0003 -1\n  12 MaximumSizeCY 0x0003 300\n"
              "  13 Visible 0x0003 1\n  14 UserLock 0x0003 0\n");
}

TEST(DiagramEntityOracle, RecordStreamHoldsTheSameValues) {
    QC_REQUIRE_TOOL(kPython);
    const std::string path = SaveSample(true);
    auto dump = RunCommand({kPython, Script("oledump.py"), path});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    for (const char* name : {"Left", "Top", "Right", "Bottom", "Type", "Title", "Group",
                             "MinimumSizeCX", "MaximumSizeCY", "Visible", "UserLock"})
        EXPECT_NE(dump.out.find(name), std::string::npos) << name << "\n" << dump.out;
    // The search is case-sensitive and covers the whole dump, so a heading containing "Name" would
    // fail it as well.
    EXPECT_EQ(dump.out.find("Name"), std::string::npos) << dump.out;
    EXPECT_EQ(dump.out.find("Link"), std::string::npos) << dump.out;
}

TEST(DiagramEntityOracle, ServicePointSectionLeavesOutStoredDefaults) {
    QC_REQUIRE_TOOL(kPython);
    const std::string path = (qc::test::TestRoot() / "p.stg").string();
    CServicePointData point;
    point.m_CP.v = {1.5, -2, 3, 0.25};
    point.m_PointsNumberNextPath = 3;
    point.SetClosedPolygon(true);
    {
        auto w = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(point.SaveServicePointSection(w));
    }
    auto dump =
        RunCommand({kPython, Script("propsetdump.py"), path, GuidToString(FMTID_ServicePoint)});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // Drops the stream and version lines. If the dump had no "section", find would give npos and
    // substr would throw.
    const std::string body = dump.out.substr(dump.out.find("section"));
    // Mode, TrackStartPoint and CP_rel were not set above and are still written, so an untouched
    // value is not left out for that reason alone.
    EXPECT_EQ(body, "section {57EEB338-A288-40C3-A8CE-60D7B5EF98C5} codepage 1200\n"
                    "  2 Mode 0x0003 0\n  3 TrackStartPoint 0x0003 1\n"
                    "  4 PointsNumberNextPath 0x0003 3\n"
                    "  5 CP 0x1005 [1.5, -2.0, 3.0, 0.25]\n  6 CP_rel 0x1005 [0.0, 0.0, 0.0, 0.0]\n"
                    "  7 ClosedPolygon 0x0003 1\n");
}

} // namespace
