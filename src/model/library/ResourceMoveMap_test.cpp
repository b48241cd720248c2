// The movement-map resource: its record, zone streams and copies.
#include "model/library/ResourceMoveMap.h"

#include "LibraryTestSupport.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::libtest;
using qc::test::TestRoot;
using MapRef = MyMem::TRefPtr<CResourceMoveMap>;

// Save writes a map into storage "R" of a file and remembers the path; Open and HasStream read
// that path, so a test has to call Save first.
class ResourceMoveMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestDataFolder();
        project.Path = (TestRoot() / "Film.vproj").string();
        mproj = (TestRoot() / "walk.mproj").string();
        // The text is 20 bytes long, the media size the first test expects.
        qc::test::WriteFileBytes(mproj, "movement map project");
    }
    MapRef Make() { return MapRef::Adopt(new CResourceMoveMap(library)); }
    // Saves the map, or with extra only its base record and what extra writes.
    bool Save(CResourceMoveMap& map, const std::function<void(CStorageWriter&)>& extra = nullptr) {
        path = (TestRoot() / "saved.vproj").string();
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("R");
        // The qualified call bypasses the override and writes the base record alone, which leaves
        // the map's section and zone streams for extra to write by hand.
        const bool ok = extra ? map.CResourceObject::SaveObject(sub, {}) : map.SaveObject(sub, {});
        if (extra)
            extra(sub);
        // Comes after both the record and whatever extra added, so one commit covers them
        // together.
        root.Commit();
        return ok;
    }
    MapRef Open() {
        MapRef map = Make();
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("R");
        // EXPECT rather than ASSERT, because an ASSERT macro needs a function that returns void.
        EXPECT_TRUE(map->OpenObject(sub, {}));
        return map;
    }
    bool HasStream(const char* name) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        return !root.OpenStorage("R").OpenStream(name).IsFailed();
    }

    CTestProject project;
    // Takes the address of project, so project has to be declared above it: members are built in
    // the order of their declaration.
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    std::string path, mproj;
};

TEST_F(ResourceMoveMapTest, LoadsTheProjectFileWithoutReadingIt) {
    MapRef map = Make();
    ASSERT_TRUE(map->LoadFromFile(mproj));
    EXPECT_EQ(map->m_strFileName, "walk.mproj");
    // The size comes from the file system; LoadFromFile does not look at the content.
    EXPECT_EQ(map->m_nMediaSize, 20);
    EXPECT_EQ(map->GetFileExtension(0), ".movemap");
    EXPECT_FALSE(Make()->LoadFromFile((TestRoot() / "missing.mproj").string()));
}

TEST_F(ResourceMoveMapTest, RecordRoundTripKeepsFieldsAndZonesButNotPoints) {
    MapRef map = Make();
    ASSERT_TRUE(map->LoadFromFile(mproj));
    // The values from here on differ from the defaults, such as 12 against -1 and 25.0 against
    // 30.0, so a field that was not stored would show up after reopening.
    map->SetTrackedObjectID(12);
    map->m_strTrackedObjectUID = "uid";
    map->SetVideoMD5("abc");
    map->SetSrcFrameRate(25.0);
    map->SetSourceSize({640, 360});
    map->SetCuttedOffset(1.5);
    map->SetCuttedROffset(9.25);
    map->AddDelZone(1.0, 2.0);
    map->AddDelZone(3.0, 0.5);
    map->AddAllDelZone(7.0, 1.0);
    map->AddPoint(1, {4.0, 5.0});
    map->SetFirstFrame(3);
    ASSERT_TRUE(Save(*map));

    MapRef back = Open();
    EXPECT_EQ(back->GetTrackedObjectID(), 12);
    EXPECT_EQ(back->m_strTrackedObjectUID, "uid");
    EXPECT_EQ(back->m_strVideoMD5, "abc");
    EXPECT_EQ(back->m_dSrcFrameRate, 25.0);
    EXPECT_EQ(back->GetSourceSize(), std::make_pair(640, 360));
    EXPECT_EQ(back->m_dCuttedOffset, 1.5);
    EXPECT_EQ(back->m_dCuttedROffset, 9.25);
    ASSERT_EQ(back->GetDelZones().size(), 2u);
    EXPECT_EQ(back->GetDelZones()[1].start, 3.0);
    EXPECT_EQ(back->GetDelZones()[1].duration, 0.5);
    ASSERT_EQ(back->GetAllDelZoneCount(), 1u);
    double start = 0, duration = 0;
    back->GetAllDelZone(0, start, duration);
    EXPECT_EQ(start, 7.0);
    // The saved map had one point; the reopened one has none, since points are not part of the
    // record.
    EXPECT_EQ(back->GetPointCount(), 0u);

    // A copy carries the points and first frame until they are built again.
    ResourceObjectRef copy = map->CreateCopy();
    // CreateCopy returns a base reference; the cast shows that the copy is a real CResourceMoveMap
    // and not a plain CResourceObject.
    auto* copied = dynamic_cast<CResourceMoveMap*>(copy.Get());
    ASSERT_TRUE(copied);
    ASSERT_EQ(copied->GetPointCount(), 1u);
    std::int32_t state = 0;
    std::pair<double, double> position;
    copied->GetPoint(0, state, position);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(position, std::make_pair(4.0, 5.0));
    EXPECT_EQ(copied->GetFirstFrame(), 3);
    // Clearing the points must also bring the first frame back from 3 to 0.
    copied->ClearPoints();
    EXPECT_EQ(copied->GetFirstFrame(), 0);
}

TEST_F(ResourceMoveMapTest, DefaultOffsetsAndEmptyZonesAreNotWritten) {
    MapRef map = Make();
    ASSERT_TRUE(map->LoadFromFile(mproj));
    // So close to 0 that it counts as the default: the key is not written, and the value reads
    // back as exactly 0.0.
    map->SetCuttedOffset(0.00005);
    ASSERT_TRUE(Save(*map));
    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CPropertiesReader section =
            root.OpenStorage("R").OpenProperties(kResourceMoveMapSectionFmtid);
        double value = 0;
        // Starts at -1 so that the 0 checked below can only have come from the file.
        std::int32_t count = -1;
        EXPECT_FALSE(section.ReadDouble("CuttedOffset", &value));
        EXPECT_FALSE(section.ReadDouble("CuttedROffset", &value));
        EXPECT_TRUE(section.ReadInt("DelZonesCount", &count));
        EXPECT_EQ(count, 0);
    }
    // An empty list has a stored count of 0 but no stream.
    EXPECT_FALSE(HasStream("DelZones"));
    MapRef back = Open();
    EXPECT_EQ(back->m_dCuttedOffset, 0.0);
    // The literal is the value of kNoRightCut, so changing that constant makes this test fail.
    EXPECT_EQ(back->m_dCuttedROffset, 4294967296.0);
}

// Catches zone lists sized by the stored count alone.
TEST_F(ResourceMoveMapTest, StoredZoneCountsAgainstTheirStreams) {
    // Four doubles are 32 bytes, or two whole zones: (1, 2) and (3, 4).
    const double pairs[] = {1.0, 2.0, 3.0, 4.0};
    const struct {
        const char* name;
        std::int32_t count;
        std::size_t streamBytes; // 0: no stream
        std::size_t zones;
    } cases[] = {
        {"count 3, no stream", 3, 0, 0},
        {"count 3, 32 bytes", 3, 32, 3},
        {"count 2^31 - 1, 32 bytes", 0x7FFFFFFF, 32, CResourceMoveMap::kMaxStoredZones},
        {"negative count", -5, 32, 0},
    };
    for (const auto& c : cases) {
        MapRef map = Make();
        ASSERT_TRUE(map->LoadFromFile(mproj));
        // The real writer keeps count and stream in step, so the mismatched records are put
        // together by hand here.
        ASSERT_TRUE(Save(*map, [&](CStorageWriter& sub) {
            {
                CPropertiesWriter w = sub.CreateProperties(kResourceMoveMapSectionFmtid);
                w.WriteInt("DelZonesCount", c.count);
            }
            if (c.streamBytes)
                WriteBufferToStream(pairs, DWORD(c.streamBytes),
                                    sub.CreateStream("DelZones").GetStream());
        }));
        MapRef back = Open();
        ASSERT_EQ(back->GetDelZones().size(), c.zones) << c.name;
        // Zone 1 still comes from the stream, while zone 2 lies past its 32 bytes and reads (0,
        // 0). The other cases have no zones to look at.
        if (c.zones >= 3) {
            EXPECT_EQ(back->GetDelZones()[1].start, 3.0) << c.name;
            EXPECT_EQ(back->GetDelZones()[2].start, 0.0) << c.name;
            EXPECT_EQ(back->GetDelZones()[2].duration, 0.0) << c.name;
        }
    }
}

} // namespace
