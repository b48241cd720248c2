// Telemetry resources over GPX documents: files, streams, the automatic selection, copies and the
// record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "formats/telemetry/GpxDocument.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/LibraryTestSupport.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::formats;
using qc::test::TestRoot;
using TelemetryRef = MyMem::TRefPtr<CResourceTelemetry>;

// Wraps the given lists in a minimal GPX 1.1 document. The metadata name "Walk" comes with every
// body, so a test can tell whether metadata was read or dropped.
std::string Gpx(const std::string& body) {
    return "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "creator=\"Test\"><metadata><name>Walk</name></metadata>" +
           body + "</gpx>";
}
// Two points 90 seconds apart, 10:00:00 to 10:01:30, which is where the 90.0 in the tests below
// comes from.
const std::string kTimedTrack =
    "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2020-01-01T10:00:00Z</time></trkpt>"
    "<trkpt lat=\"1.1\" lon=\"2.1\"><time>2020-01-01T10:01:30Z</time></trkpt></trkseg></trk>";

class ResourceTelemetryGpx : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        project.Path = (TestRoot() / "Film.vproj").string();
    }
    TelemetryRef Make() { return TelemetryRef::Adopt(new CResourceTelemetry(library)); }
    // A failed load is an expectation like any other here: ok holds the answer the test wants, and
    // the resource is returned either way.
    TelemetryRef FromBytes(const std::string& bytes, bool ok = true) {
        auto r = Make();
        IStreamPtr stream = MemoryStream::Create(bytes);
        EXPECT_EQ(r->LoadFromStream(stream.get(), "track.gpx"), ok);
        return r;
    }

    // Declared before library, whose initialiser takes its address; members are destroyed in
    // reverse, so the project outlives this reference to the library.
    qc::libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
};

TEST_F(ResourceTelemetryGpx, FileSelectsItsTrackAndDuration) {
    const auto path = TestRoot() / "walk.gpx";
    qc::test::WriteFileBytes(path, Gpx(kTimedTrack));
    auto r = Make();
    ASSERT_TRUE(r->LoadFromFile(path.string()));
    EXPECT_EQ(r->m_strFileName, "walk.gpx");
    EXPECT_FALSE(r->m_strMD5.empty());
    // The test made no selection: loading picked the tracks (list type 2) by itself.
    EXPECT_EQ(r->GetGpxSelection().listType, 2);
    // The default duration is in seconds and GetDuration in milliseconds, so the same 90 seconds
    // read as 90.0 and 90000.0.
    EXPECT_EQ(r->GetDefaultDuration(), 90.0);
    EXPECT_EQ(r->GetDuration(), 90000.0);
    EXPECT_EQ(r->GetSegmentCount(0), 1);
    // Track 0 has one segment; an index past the last track or below zero answers -1 rather than
    // 0.
    EXPECT_EQ(r->GetSegmentCount(1), -1);
    EXPECT_EQ(r->GetSegmentCount(-1), -1);
    EXPECT_FALSE(r->LoadFromFile((TestRoot() / "missing.gpx").string()));
}

TEST_F(ResourceTelemetryGpx, AutomaticSelection) {
    // One waypoint and a route of one point: neither is chosen and the list type stays at -1,
    // while the two waypoints below are enough to select list type 0.
    auto one = FromBytes(Gpx("<wpt lat=\"1\" lon=\"2\"/><rte><rtept lat=\"1\" lon=\"2\"/></rte>"));
    EXPECT_EQ(one->GetGpxSelection().listType, -1);
    auto two = FromBytes(Gpx("<wpt lat=\"1\" lon=\"2\"/><wpt lat=\"3\" lon=\"4\"/>"));
    EXPECT_EQ(two->GetGpxSelection().listType, 0);
    EXPECT_EQ(two->GetGpxSelection().listIndex, 0);
    EXPECT_FALSE(two->GetDefaultDuration()); // waypoints without times
    // Not XML at all, or a bad time fraction: the load fails.
    FromBytes("plain text", false);
    // The dot stands fifth from the end, so "a56" is taken as the milliseconds and
    // ParseUtcTimestamp throws; the caller sees a load that returns false, not the exception.
    FromBytes(Gpx("<wpt lat=\"1\" lon=\"2\"><time>2020-01-01T10:00:00.a56Z</time></wpt>"), false);
}

TEST_F(ResourceTelemetryGpx, SelectionAndCopies) {
    auto r =
        FromBytes(Gpx(kTimedTrack + "<trk><trkseg><trkpt lat=\"5\" lon=\"6\"/></trkseg></trk>"));
    ASSERT_EQ(r->GetTrackSet().tracks.size(), 2u);
    // The fields are list index, segment index, selected and list type. This names the second
    // track, whose single point has no time, so no duration can be worked out.
    r->SetGpxSelection({1, 0, true, 2});
    EXPECT_FALSE(r->GetDefaultDuration());
    r->SetGpxSelection({0, 0, true, 2});
    EXPECT_EQ(r->GetDefaultDuration(), 90.0);
    EXPECT_EQ(r->GetTrackSet().name, "Walk");
    auto copy =
        MyMem::TRefPtr<CResourceTelemetry>(static_cast<CResourceTelemetry*>(r->CreateCopy().Get()));
    EXPECT_EQ(copy->GetTrackSet().tracks.size(), 2u);
    // The points came across but the name "Walk" did not: a copy takes the lists and leaves
    // metadata and data flags at their defaults.
    EXPECT_TRUE(copy->GetTrackSet().name.empty());
    EXPECT_FALSE(copy->GetTrackSet().hasMetadata);
    EXPECT_EQ(copy->GetTrackSet().dataFlags, 0);
}

TEST_F(ResourceTelemetryGpx, OversizedFilesAreRefused) {
    const auto path = TestRoot() / "huge.gpx";
    {
        std::ofstream out(path);
        // A few real bytes are enough; resize_file then stretches the length to 300 * 2^20 =
        // 314572800 bytes without writing them.
        out << "<gpx>";
    }
    std::filesystem::resize_file(path, std::uintmax_t(300) << 20); // sparse
    auto r = Make();
    EXPECT_FALSE(r->LoadFromFile(path.string()));
    std::filesystem::remove(path);
}

TEST_F(ResourceTelemetryGpx, SavedRecordRebuildsTheTrackSet) {
    auto r = FromBytes(Gpx(kTimedTrack));
    r->SetGpxSelection({0, 0, true, 2});
    const std::string file = (TestRoot() / "saved.vproj").string();
    {
        // The inner scope ends the writer's life before the reader below opens the same file.
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        ASSERT_TRUE(r->SaveObject(root, {}));
        root.Commit();
    }
    auto back = Make();
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    ASSERT_TRUE(back->OpenObject(root, {}));
    // The new resource was given no GPX text by the test, so its track, selection and duration can
    // come from the record alone.
    ASSERT_EQ(back->GetTrackSet().tracks.size(), 1u);
    EXPECT_EQ(back->GetGpxSelection().listType, 2);
    EXPECT_EQ(back->GetDefaultDuration(), 90.0);
}

} // namespace
