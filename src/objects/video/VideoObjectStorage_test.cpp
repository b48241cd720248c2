#include <gtest/gtest.h>

#include <limits>

#include "TestEnvironment.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

std::string ObjectFile() {
    return (qc::test::TestRoot() / "video.obj").string();
}

bool SaveObject(CVideoObject& o) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(ObjectFile(), false, false);
    CStorageWriter sub = root.CreateStorage("O");
    const bool ok = o.Save(sub, nullptr);
    EXPECT_TRUE(root.Commit());
    return ok;
}

void LoadObject(CVideoObject& o) {
    CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
    CStorageReader sub = root.OpenStorage("O");
    EXPECT_TRUE(o.Load(sub, nullptr));
}

TEST(VideoObjectStorage, SettingsZonesAndTrimsComeBack) {
    CVideoObject object;
    auto& s = object.GetSettings();
    s.LoopMode = 3;
    s.Reframing = 250;
    s.BackgroundColor = 0xFF00FF80u;
    s.Blur.Level = 12;
    s.HDRUseTMDesat = false;
    s.CuttedBorders = {1, 2, 3, 4};
    object.SetAudioTrackValue(-1);
    object.GetDeleteZones() = {{100, 50, 7}, {400, 20, 7}};
    object.SetCuttedOffsets(1500.0, 9000.0);
    ASSERT_TRUE(SaveObject(object));
    {
        // Values at their defaults are left out where the format says so; the source is named.
        CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
        CStorageReader sub = root.OpenStorage("O");
        auto section = sub.OpenProperties(FMTID_VideoObject);
        ASSERT_FALSE(section.IsPropertiesFailed());
        std::int32_t i = 0;
        double d = 0;
        EXPECT_FALSE(section.ReadInt("ReAspectMode", &i));
        EXPECT_FALSE(section.ReadDouble("BlurBGDistance", &d));
        EXPECT_FALSE(section.ReadInt("PrefRes", &i));
        ASSERT_TRUE(section.ReadInt("ObjectID", &i));
        EXPECT_EQ(i, -1);
        ASSERT_TRUE(section.ReadInt("HDRUseTMDesat", &i));
        EXPECT_EQ(i, 0);
    }
    CVideoObject loaded;
    LoadObject(loaded);
    const auto& l = loaded.GetSettings();
    EXPECT_EQ(l.LoopMode, 3);
    EXPECT_EQ(l.Reframing, 250);
    EXPECT_EQ(l.BackgroundColor, 0xFF00FF80u);
    EXPECT_EQ(l.Blur.Level, 12);
    EXPECT_FALSE(l.HDRUseTMDesat);
    EXPECT_EQ(l.CuttedBorders.right, 3);
    EXPECT_EQ(l.CuttedBorders.bottom, 4);
    EXPECT_EQ(loaded.GetAudioTrack(), -1);
    ASSERT_EQ(loaded.GetDeleteZones().size(), 2u);
    EXPECT_EQ(loaded.GetDeleteZones()[1].Start, 400);
    EXPECT_EQ(loaded.GetDeleteZones()[1].Reserved, 0); // not stored
    EXPECT_EQ(loaded.GetCuttedOffset(), 1500.0);
    EXPECT_EQ(loaded.GetCuttedROffset(), 9000.0);
}

// A section without a version comes from an older file; damaged numbers fall back to defaults.
TEST(VideoObjectStorage, OldAndDamagedSections) {
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(ObjectFile(), false, false);
        CStorageWriter sub = root.CreateStorage("O");
        auto section = sub.CreateProperties(FMTID_VideoObject);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        section.WriteDouble("AudioVolume", nan);
        section.WriteDouble("CuttedOffset", nan);
        section.WriteDouble("CuttedROffset", std::numeric_limits<double>::infinity());
        section.WriteInt("DelZonesCount", -4);
        section.CloseProperties();
        ASSERT_TRUE(root.Commit());
    }
    CVideoObject loaded;
    LoadObject(loaded);
    EXPECT_EQ(loaded.GetSettings().Version, 0);
    EXPECT_EQ(loaded.GetSettings().AudioVolume, 0.0);
    EXPECT_EQ(loaded.GetCuttedOffset(), 0.0);
    EXPECT_EQ(loaded.GetCuttedROffset(), kNoTrimEnd);
    EXPECT_TRUE(loaded.GetDeleteZones().empty());
}

VideoResourceRef MakeResource(int id, const std::string& fileName = "holiday.mp4") {
    auto resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));
    resource->m_nObjectID = id;
    resource->m_strFileName = fileName;
    return resource;
}

// Writes a video object section with the given keys alone.
void WriteSection(const std::vector<std::pair<const char*, std::int32_t>>& keys) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(ObjectFile(), false, false);
    CStorageWriter sub = root.CreateStorage("O");
    auto section = sub.CreateProperties(FMTID_VideoObject);
    for (const auto& [key, value] : keys)
        section.WriteInt(key, value);
    section.CloseProperties();
    ASSERT_TRUE(root.Commit());
}

TEST(VideoObjectStorage, OlderLastFrameKeyDecidesTheLoopMode) {
    struct Case {
        std::vector<std::pair<const char*, std::int32_t>> keys;
        std::int32_t loopMode;
    } cases[] = {
        {{{"LoopMode", 3}, {"AlwaysShowLastFrame", 0}}, 1},
        {{{"LoopMode", 3}, {"AlwaysShowLastFrame", 5}}, 2},
        {{{"LoopMode", 3}}, 3},
        {{{"AlwaysShowLastFrame", 0}}, 1},
    };
    for (const Case& c : cases) {
        WriteSection(c.keys);
        CVideoObject loaded;
        LoadObject(loaded);
        EXPECT_EQ(loaded.GetSettings().LoopMode, c.loopMode) << c.keys.size();
    }
}

TEST(VideoObjectStorage, LoadedTrackGoesToTheAttachedDescriptor) {
    WriteSection({{"AudioTrack", 1}});
    CVideoObject loaded;
    CFileDesc* made = nullptr;
    CreateFileDesc(&made, nullptr);
    auto file = FileDescRef::Adopt(made);
    loaded.ShareFileDesc(file.Get());
    LoadObject(loaded);
    EXPECT_EQ(loaded.GetAudioTrack(), 1);
    EXPECT_EQ(file->m_nCurrentAudioStream, 1);
}

// The project's look-ups answer a resource for any kind asked last.
class LookUps : public IObjectLoadContext {
public:
    VideoResourceRef Answer;
    std::vector<std::pair<int, int>> Asked;
    ResourceRef FindResourceByStoredID(int kind, int storedId) override {
        Asked.emplace_back(kind, storedId);
        return kind == -1 ? ResourceRef(Answer.Get()) : ResourceRef();
    }
};

// Stored ids resolve through the project's look-ups, first of the stored kind, then of any kind;
// only an object in a container resolves them, and ids of 0 or below name none.
TEST(VideoObjectStorage, StoredIdsResolveInAContainer) {
    struct Case {
        std::vector<std::pair<const char*, std::int32_t>> keys;
        bool inContainer;
        std::vector<std::pair<int, int>> asked;
    } cases[] = {
        {{{"ObjectID", 9}}, true, {{2, 9}, {-1, 9}}},
        {{{"PrefRes", 3}, {"ObjectID", 9}}, true, {{3, 9}, {-1, 9}}},
        {{{"ObjectID", 9}}, false, {}},
        {{{"ObjectID", 0}}, true, {}},
    };
    for (const Case& c : cases) {
        WriteSection(c.keys);
        CVideoObjectHost host;
        auto* loaded = new CVideoObject();
        if (c.inContainer)
            host.AddTop(loaded);
        LookUps lookUps;
        lookUps.Answer = MakeResource(4);
        CLoadContext context;
        context.Resources = &lookUps;
        CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
        CStorageReader sub = root.OpenStorage("O");
        EXPECT_TRUE(loaded->Load(sub, &context));
        EXPECT_EQ(lookUps.Asked, c.asked) << c.keys.size() << c.inContainer;
        EXPECT_EQ(bool(loaded->GetResource(0)), !c.asked.empty());
        if (!c.inContainer)
            loaded->Release();
    }
}

// A clip whose medium stayed offline (the user declined to find it) keeps its link: saving writes
// back the id and kind it was read with, so the next open asks for the file again. Before, the save
// wrote -1 and the clip lost its source for good.
TEST(VideoObjectStorage, UnresolvedLinkIsSavedBack) {
    WriteSection({{"PrefRes", 3}, {"ObjectID", 9}, {"MulticamID", 4}});
    CVideoObjectHost host;
    auto* loaded = new CVideoObject();
    host.AddTop(loaded);
    struct NoneFound : IObjectLoadContext {
        ResourceRef FindResourceByStoredID(int, int) override { return {}; }
    } none;
    CLoadContext context;
    context.Resources = &none;
    {
        CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
        CStorageReader sub = root.OpenStorage("O");
        ASSERT_TRUE(loaded->Load(sub, &context));
    }
    EXPECT_FALSE(loaded->GetResource(0));
    ASSERT_TRUE(SaveObject(*loaded));
    std::int32_t id = 0, kind = 0, multicam = 0;
    {
        CStorageReader root = CStorageReader::OpenFileStorage(ObjectFile(), false);
        auto section = root.OpenStorage("O").OpenProperties(FMTID_VideoObject);
        ASSERT_TRUE(section.ReadInt("ObjectID", &id));
        EXPECT_EQ(id, 9);
        ASSERT_TRUE(section.ReadInt("PrefRes", &kind));
        EXPECT_EQ(kind, 3);
        ASSERT_TRUE(section.ReadInt("MulticamID", &multicam));
        EXPECT_EQ(multicam, 4);
    }

    // An object loaded with nothing unresolved writes no link.
    CVideoObject fresh;
    ASSERT_TRUE(SaveObject(fresh));
    CStorageReader again = CStorageReader::OpenFileStorage(ObjectFile(), false);
    auto freshSection = again.OpenStorage("O").OpenProperties(FMTID_VideoObject);
    ASSERT_TRUE(freshSection.ReadInt("ObjectID", &id));
    EXPECT_EQ(id, -1);
}

// A source whose every copied value differs from a new object's.
void FillSource(CVideoObject& o, const VideoResourceRef& resource) {
    auto& s = o.GetSettings();
    s.FillBackground = 5; // the look
    s.Blur.Level = 3;
    s.Mode = 4;
    s.Version = 0; // the settings
    s.HWDecoderType = 0;
    s.HDRNPL = 250;
    o.SetAudioTrackValue(2); // the track
    s.AudioVolume = -3;      // the timing
    s.Reframing = 50;
    s.CuttedBorders = {1, 2, 3, 4};
    o.SetCuttedOffsets(100.0, 900.0);
    o.GetDeleteZones() = {{10, 5, 0}}; // the lists
    o.GetAllDeleteZones() = {{10, 5, 0}, {40, 5, 0}};
    o.SetResource(0, ResourceRef(resource.Get())); // the source
}

TEST(VideoObjectCopy, ModeChoosesTheCopiedGroups) {
    const auto resource = MakeResource(7);
    CVideoObject source;
    FillSource(source, resource);
    struct Case {
        int mode;
        bool look, settings, track, timing, lists, sources;
    } cases[] = {
        {0, true, true, true, true, true, true},      {1, true, true, true, true, true, false},
        {4, true, true, false, true, false, false},   {8, true, false, false, false, false, false},
        {9, true, true, true, true, true, true},      {12, true, true, true, true, true, true},
        {2, true, false, false, false, false, false}, // a bit the video object does not test
    };
    for (const Case& c : cases) {
        CVideoObject t;
        t.Copy(&source, c.mode);
        const auto& s = t.GetSettings();
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(s.FillBackground == 5 && s.Blur.Level == 3 && s.Mode == 4, c.look);
        EXPECT_EQ(s.Version == 0 && s.HWDecoderType == 0 && s.HDRNPL == 250, c.settings);
        EXPECT_EQ(t.GetAudioTrack() == 2, c.track);
        EXPECT_EQ(s.AudioVolume == -3 && s.Reframing == 50 && s.CuttedBorders.bottom == 4 &&
                      t.GetCuttedOffset() == 100 && t.GetCuttedROffset() == 900,
                  c.timing);
        EXPECT_EQ(t.GetDeleteZones().size() == 1 && t.GetAllDeleteZones().size() == 2, c.lists);
        EXPECT_EQ(t.GetResource(0).Get() == resource.Get(), c.sources);
    }

    // Another drawable gives the video object nothing of its own.
    CVideoObject t;
    qc::objtest::CTestDrawable other;
    t.Copy(&other, 0);
    EXPECT_EQ(t.GetSettings().Mode, 2);
    EXPECT_EQ(t.GetSettings().Version, 1);
}

// An undo copy shares the live object's opened descriptor and builds nothing of its own; the
// restored object takes the snapshot's descriptor over, or none when it cannot be opened.
TEST(VideoObjectCopy, UndoStepsHandTheOpenedSourceOver) {
    qc::objtest::CTestContainer container;
    auto* live = new CVideoObject();
    container.AddTop(live);
    const auto resource = MakeResource(7);
    live->SetResource(0, ResourceRef(resource.Get()));
    CFileDesc* made = nullptr;
    CreateFileDesc(&made, nullptr);
    auto file = FileDescRef::Adopt(made);
    file->m_bOpened = 1;
    live->ShareFileDesc(file.Get());
    const auto references = file->GetRefCount();

    container.UndoSnapshot = true;
    ObjectRef snapshot;
    live->CloneInto(&snapshot, 0);
    container.UndoSnapshot = false;
    auto* copy = static_cast<CVideoObject*>(snapshot.Get());
    EXPECT_EQ(copy->GetFileDesc(), file.Get());
    EXPECT_EQ(file->GetRefCount(), references + 1);
    EXPECT_FALSE(copy->GetAudioSource());
    EXPECT_EQ(copy->GetResource(0).Get(), resource.Get());

    // Restoring: the restored object gets the snapshot's descriptor while it is open.
    auto* restored = new CVideoObject();
    container.AddTop(restored);
    container.RestoringUndo = true;
    restored->Copy(live, 0);
    EXPECT_EQ(restored->GetFileDesc(), file.Get());
    // A closed descriptor is re-opened first; a source that does not open leaves none.
    file->m_bOpened = 0;
    restored->Copy(live, 0);
    EXPECT_EQ(restored->GetFileDesc(), nullptr);
    container.RestoringUndo = false;

    // Outside undo steps a copy opens nothing of its own yet.
    ObjectRef plain;
    live->CloneInto(&plain, 0);
    EXPECT_EQ(static_cast<CVideoObject*>(plain.Get())->GetFileDesc(), nullptr);
    // Copied into itself, an object keeps its source.
    live->Copy(live, 0);
    EXPECT_EQ(live->GetFileDesc(), file.Get());
    restored->SetFileDesc(nullptr);
    live->SetFileDesc(nullptr);
}

// Objects added to a container are named after the source file's name and the container's
// counter for all video objects; a free title stays, and an object outside a container keeps
// whatever it has.
TEST(VideoObjectCopy, DefaultNamesAreUniqueInTheContainer) {
    CVideoObject alone;
    alone.SetResource(0, ResourceRef(MakeResource(1).Get()));
    alone.AssignDefaultName();
    EXPECT_EQ(alone.GetTitle(), "");

    qc::objtest::CTestScene scene;
    CObjectsContainer container(&scene);
    container.Initialize(nullptr, false);
    const auto holiday = MakeResource(1, "/clips/holiday.mp4");
    struct Case {
        const char* title;
        bool withResource;
        std::string expected;
    } cases[] = {
        {"", true, "holiday_ 1"},      {"", true, "holiday_ 2"},
        {"Intro", true, "Intro"},      // free: kept
        {"Intro", true, "holiday_ 3"}, // taken by the object before
        {"", false, "<type> 4"},       // no source: the type text, the same counter
    };
    for (const Case& c : cases) {
        auto* o = new CVideoObject();
        o->SetTitle(c.title);
        if (c.withResource)
            o->SetResource(0, ResourceRef(holiday.Get()));
        container.Add(o); // names the object
        std::string expected = c.expected;
        if (expected.rfind("<type>", 0) == 0)
            expected.replace(0, 6, o->GetType());
        EXPECT_EQ(o->GetTitle(), expected) << c.title;
    }
}

// Undo in a real container: the restored object takes its opened source back, and the source of
// an object the step removes is freed as "FilesCloseMode" says.
TEST(VideoObjectCopy, UndoFreesOnlyTheSourcesItDrops) {
    qc::objtest::CTestScene scene;
    CObjectsContainer container(&scene);
    container.Initialize(nullptr, false);
    std::vector<CFileDesc*> released;
    container.SetMediaFileRelease([&](CFileDesc* file, int) { released.push_back(file); });
    auto open = [] {
        CFileDesc* made = nullptr;
        CreateFileDesc(&made, nullptr);
        auto file = FileDescRef::Adopt(made);
        file->m_bOpened = 1;
        return file;
    };
    const FileDescRef kept = open(), dropped = open();
    auto* first = new CVideoObject();
    container.Add(first);
    first->ShareFileDesc(kept.Get());
    const int id = first->GetObjectId();
    container.Snapshot();
    auto* second = new CVideoObject();
    container.Add(second);
    second->ShareFileDesc(dropped.Get());

    container.Undo();
    auto* restored = dynamic_cast<CVideoObject*>(container.FindObjectByID(id));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetFileDesc(), kept.Get());
    EXPECT_EQ(released, std::vector<CFileDesc*>{dropped.Get()});
    container.RemoveAll();
}

} // namespace
