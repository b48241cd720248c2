// The tracking point's own section as an independent decoder reads it (olefile for the bytes,
// tools/qcstore/propsetdump.py for the property-set layout): the checked groups, and nothing at
// all for a point without any.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/objectbase/TrackingPoint.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::test::RunCommand;

const char* const kPython = "/usr/bin/python3";

std::string DumpPointSection(const std::vector<int>& checked, const char* name) {
    const std::string path = (qc::test::TestRoot() / name).string();
    CTrackingPoint point;
    point.SetRect(12, 34, 12, 34);
    for (int g : checked)
        point.SetGroupChecked(g, true);
    {
        auto root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_TRUE(point.Save(root, nullptr));
        root.Commit();
    }
    const auto dump =
        RunCommand({kPython, (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
                    path, "{7A6650F3-F0D3-4F12-B5E8-1B19EE039373}"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
}

TEST(TrackingPointOracle, CheckedGroupsAreListedAndNoneLeavesBothValuesOut) {
    QC_REQUIRE_TOOL(kPython);
    const std::string none = DumpPointSection({}, "none.stg");
    EXPECT_NE(none.find("section {7A6650F3-F0D3-4F12-B5E8-1B19EE039373}"), std::string::npos)
        << none;
    EXPECT_EQ(none.find("ParamCount"), std::string::npos) << none;
    EXPECT_EQ(none.find("ParamSets"), std::string::npos) << none;
    const std::string two = DumpPointSection({2, 1}, "two.stg");
    EXPECT_NE(two.find("ParamCount 0x0003 2"), std::string::npos) << two;
    EXPECT_NE(two.find("ParamSets 0x1003 [1, 2]"), std::string::npos) << two;
}

} // namespace
