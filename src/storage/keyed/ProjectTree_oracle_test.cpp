// A project-like tree of 2,000 objects in both encodings: it saves, loads back whole, and passes
// the strict olefile check with red-black trees and libgsf's listing.
#include "TestEnvironment.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::test::RunCommand;

const FMTID kScene = *GuidFromString("{BB419701-82F8-419C-BD16-C3873FD951E0}");
const FMTID kObject = *GuidFromString("{6558119A-8911-44F0-A43F-AADE0AEDDE8E}");
// Used for the loops, the stored count and the opacity divisor, but the last object's name is
// spelled out in the listing check at the end and has to change with it.
constexpr int kObjects = 2000;

// The parameter is handed to CreateFileStorage as its record stream choice.
class ProjectTree : public ::testing::TestWithParam<bool> {};

TEST_P(ProjectTree, TwoThousandObjectsSaveLoadAndCheck) {
    const std::string path = (qc::test::TestRoot() / "scene.vscn").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, true, GetParam());
        // This section stays open while the child storages are created and filled, so writes to it
        // alternate with writes to 2,000 other sections.
        auto scene = root.CreateProperties(kScene);
        ASSERT_TRUE(scene.WriteInt("ObjectsCount", kObjects));
        for (int i = 0; i < kObjects; ++i) {
            // Gives ids from 100 to 106 in turn; object 9 gets 102. A value read from a
            // neighbouring key would therefore be noticed.
            ASSERT_TRUE(scene.WriteInt("ClassID" + std::to_string(i), 100 + i % 7));
            CStorageWriter object = root.CreateStorage("Object" + std::to_string(i));
            ASSERT_FALSE(object.IsFailed());
            auto values = object.CreateProperties(kObject);
            const double points[] = {double(i), 0.5};
            ASSERT_TRUE(values.WriteString("Name", "Object " + std::to_string(i)));
            ASSERT_TRUE(values.WriteDouble("Opacity", i / double(kObjects)));
            ASSERT_TRUE(values.WriteDoubleArray("Points", points, 2));
        }
        // Closed before the commit, after the last ClassID has been written.
        scene.CloseProperties();
        ASSERT_TRUE(root.Commit());
    }
    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        auto scene = root.OpenProperties(kScene);
        std::int32_t count = 0;
        ASSERT_TRUE(scene.ReadInt("ObjectsCount", &count));
        ASSERT_EQ(count, kObjects);
        for (int i = 0; i < kObjects; ++i) {
            std::int32_t classId = 0;
            ASSERT_TRUE(scene.ReadInt("ClassID" + std::to_string(i), &classId));
            EXPECT_EQ(classId, 100 + i % 7);
            // The storage reader from OpenStorage is a temporary that ends with this statement,
            // while values is still read below.
            auto values = root.OpenStorage("Object" + std::to_string(i)).OpenProperties(kObject);
            std::string name;
            ASSERT_TRUE(values.ReadString("Name", &name));
            EXPECT_EQ(name, "Object " + std::to_string(i));
        }
    }
    QC_REQUIRE_TOOL("/usr/bin/python3");
    auto check = RunCommand(
        {"/usr/bin/python3", (qc::test::SourceDir() / "tools/qcstore/cfbcheck.py").string(), path});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    QC_REQUIRE_TOOL("gsf");
    auto list = RunCommand({"gsf", "list", path});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // 1999 is kObjects - 1, so the listing has to reach the last object.
    EXPECT_NE(list.out.find("Object1999"), std::string::npos);
}

// Bool() yields false and true; the names replace the numeric suffixes in the test list.
INSTANTIATE_TEST_SUITE_P(Encodings, ProjectTree, ::testing::Bool(), [](const auto& info) {
    return info.param ? "RecordStream" : "PropertySet";
});

} // namespace
