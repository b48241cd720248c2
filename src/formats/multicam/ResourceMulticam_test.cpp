// Multicam clips: placement by start, end and time code, the sync by sound over a scripted search,
// naming, camera resources and the stored section.
#include "formats/multicam/ResourceMulticam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "formats/multicam/MulticamCameras.h"
#include "formats/multicam/MulticamTestSupport.h"
#include "model/library/LibraryTestSupport.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::formats;
using qc::multicamtest::CTestVideo;
using qc::multicamtest::TestVideoRef;
using qc::test::TestRoot;

// A search that answers from a table of (a, b) → offset, recording the passes it was asked in.
class CScriptedSearch : public IMulticamAudioSearch {
public:
    // The index is logged before the refusal is looked up, so opened lists attempts, not
    // successes. The length comes from the video's duration; no sound is read.
    bool Open(std::size_t index, const CResourceVideo& video, std::int32_t) override {
        opened.push_back(index);
        lengths[index] = video.GetDuration();
        return !refuse.count(index);
    }
    double Length(std::size_t index) override { return lengths[index]; }
    // The pair is ordered: an entry for (0, 1) does not answer (1, 0). The call is counted before
    // the lookup, so misses count too, and a stored 0 is returned as a value, unlike a missing
    // pair.
    std::optional<double> FindOffset(std::size_t a, std::size_t b, bool thorough) override {
        (thorough ? thoroughCalls : fastCalls)++;
        // Separate tables let a test make the fast pass fail and the thorough one succeed for the
        // same pair.
        const auto& table = thorough ? thoroughOffsets : fastOffsets;
        const auto found = table.find({a, b});
        if (found == table.end())
            return std::nullopt;
        return found->second;
    }
    std::map<std::pair<std::size_t, std::size_t>, double> fastOffsets, thoroughOffsets;
    std::map<std::size_t, double> lengths;
    std::set<std::size_t> refuse;
    std::vector<std::size_t> opened;
    int fastCalls = 0, thoroughCalls = 0;
};

// Builds clips from videos in a library of its own. Tests that store a clip write it to path and
// read it back into a new clip over the same library, which is how stored video ids find their
// videos again.
class MulticamTest : public ::testing::Test {
protected:
    void SetUp() override { qc::libtest::UseTestDataFolder(); }
    TestVideoRef Video(int id, double durationMs) {
        return qc::multicamtest::AddTestVideo(library, id, durationMs);
    }
    // Cameras are added in the order given, so a video's place in the list is its camera index.
    // The file name "Show" turns up again in the camera titles. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    MulticamRef Clip(const std::vector<TestVideoRef>& videos) {
        auto clip = MulticamRef::Adopt(new CResourceMulticam(library));
        clip->m_strFileName = "Show";
        for (const auto& v : videos)
            EXPECT_TRUE(clip->AddCamera(ResourceObjectRef(v.Get()), 0));
        return clip;
    }
    static std::vector<double> Offsets(const CResourceMulticam& clip) {
        std::vector<double> offsets;
        for (const auto& camera : clip.GetCameras())
            offsets.push_back(camera.syncOffset);
        return offsets;
    }

    std::string path = (TestRoot() / "clip.vproj").string();
    qc::libtest::CTestProject project;
    // Needs the project's address, so it must stay declared after the project.
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
};

TEST_F(MulticamTest, StartAndEndPlacement) {
    auto clip = Clip({Video(1, 10000), Video(2, 20000), Video(3, 30000)});
    EXPECT_TRUE(clip->Synchronize(true, {}));
    EXPECT_EQ(Offsets(*clip), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(clip->GetDuration(), 30000);
    clip->SetSyncMode(kSyncAtEnd);
    EXPECT_TRUE(clip->Synchronize(true, {}));
    // The longest video sets the common end: 30,000 - 10,000 = 20,000, 30,000 - 20,000 = 10,000
    // and 30,000 - 30,000 = 0.
    EXPECT_EQ(Offsets(*clip), (std::vector<double>{20000, 10000, 0}));
    EXPECT_EQ(clip->GetDuration(), 30000);
    // Without recomputing only the MD5 text is rebuilt: the cameras' texts in order.
    EXPECT_TRUE(clip->Synchronize(false, {}));
    EXPECT_EQ(clip->m_strMD5, std::string(32, 'b') + std::string(32, 'c') + std::string(32, 'd'));
    // A clip without cameras has nothing to place, and both calls must say so by returning false.
    auto empty = Clip({});
    EXPECT_FALSE(empty->Synchronize(true, {}));
    EXPECT_FALSE(empty->PrepareForLibrary());
}

// The names go by the clock reading: the video that reads 23:59:50 in fact starts first. The other
// reads 00:00:10 on the next day, 20 s later, so it lands at 20,000 and the clip lasts 20,000 +
// 60,000 = 80,000.
TEST_F(MulticamTest, TimeCodePlacementAcrossMidnight) {
    auto late = Video(1, 60000), early = Video(2, 60000);
    late->SetTimeCode("23:59:50:00", 25);
    early->SetTimeCode("00:00:10:00", 25);
    auto clip = Clip({late, early});
    clip->SetSyncMode(kSyncByTimeCode);
    EXPECT_TRUE(clip->Synchronize(true, {}));
    EXPECT_EQ(Offsets(*clip), (std::vector<double>{0, 20000}));
    EXPECT_EQ(clip->GetDuration(), 80000);

    // An empty, malformed or rate-less code starts at 0 before the normalisation.
    for (const auto& [code, rate] : std::vector<std::pair<std::string, double>>{
             {"", 25}, {"garbage", 25}, {"10:00", 25}, {"00:00:04:00", 0}}) {
        // The valid code stands at 2,000 ms. Only if the other camera counts as 0 do the offsets
        // come out as 0 and 2,000, with a length of 2,000 + 5,000 = 7,000.
        auto plain = Video(3, 5000), coded = Video(4, 5000);
        plain->SetTimeCode(code, rate);
        coded->SetTimeCode("00:00:02:00", 25);
        auto c = Clip({plain, coded});
        c->SetSyncMode(kSyncByTimeCode);
        c->Synchronize(true, {});
        // The code is printed on failure because the loop runs the same checks for four inputs.
        EXPECT_EQ(Offsets(*c), (std::vector<double>{0, 2000})) << code;
        EXPECT_EQ(c->GetDuration(), 7000) << code;
    }
}

TEST_F(MulticamTest, TimeCodeConversion) {
    EXPECT_DOUBLE_EQ(*TimeCodeToMs("01:00:00:00", 25), 3600000);
    // Twelve frames at 25 fps are 480 ms on top of the one second.
    EXPECT_DOUBLE_EQ(*TimeCodeToMs("00:00:01:12", 25), 1480);
    // Drop-frame labels at 29.97: one hour is 107,892 frames, ten minutes 17,982.
    const double rate = 30000.0 / 1001;
    // Drop-frame counting skips two labels a minute except in each tenth minute: 108,000 - 2 × 54
    // = 107,892 for the hour.
    EXPECT_NEAR(*TimeCodeToMs("01:00:00;00", rate), 107892 * 1000 / rate, 1e-6);
    EXPECT_NEAR(*TimeCodeToMs("00:10:00;00", rate), 17982 * 1000 / rate, 1e-6);
    // The first label of minute one: 1,802 by plain counting, less the two skipped, is frame
    // 1,800.
    EXPECT_NEAR(*TimeCodeToMs("00:01:00;02", rate), 1800 * 1000 / rate, 1e-6);
    // At 59.94 fps four labels are skipped instead of two: 3,602 - 4 = 3,598.
    EXPECT_NEAR(*TimeCodeToMs("00:01:00;02", 60000.0 / 1001), 3598 * 1001 / 60.0, 1e-6);
    // A rate of zero or NaN and a negative field give no value at all, rather than a time of 0.
    EXPECT_FALSE(TimeCodeToMs("00:00:01:00", 0));
    EXPECT_FALSE(TimeCodeToMs("00:00:01:00", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(TimeCodeToMs("-1:00:01:00", 25));
}

TEST_F(MulticamTest, AddingCameras) {
    auto video = Video(1, 1000);
    auto clip = Clip({video});
    // Adding a video that is already a camera succeeds but changes nothing, so callers need not
    // check first.
    EXPECT_TRUE(clip->AddCamera(ResourceObjectRef(video.Get()), 5));
    EXPECT_EQ(clip->GetCameras().size(), 1u);
    qc::libtest::TestKinds kinds;
    auto image = CreateResourceObject(kResourceImage, library);
    EXPECT_FALSE(clip->AddCamera(image, 0));
    auto silent = Video(2, 1000);
    silent->SetChannels(0);
    EXPECT_TRUE(clip->AddCamera(ResourceObjectRef(silent.Get()), 0));
    EXPECT_EQ(clip->GetCameras()[0].audioTrack, 0);
    // A video without channels has no track to choose, so both track fields hold -1, while the
    // first camera starts on track 0.
    EXPECT_EQ(clip->GetCameras()[1].audioTrack, -1);
    EXPECT_EQ(clip->GetCameras()[1].videoAudioTrack, -1);
    EXPECT_EQ(clip->GetCameraAudioTrack(silent.Get(), true), -1);
    // The last argument picks which of the camera's two track choices is set. 1 pairs with true in
    // the getter and 0 with false, and setting one leaves the other alone.
    clip->SetCameraAudioTrack(video.Get(), 3, 1);
    clip->SetCameraAudioTrack(video.Get(), 2, 0);
    EXPECT_EQ(clip->GetCameraAudioTrack(video.Get(), true), 3);
    EXPECT_EQ(clip->GetCameraAudioTrack(video.Get(), false), 2);
    EXPECT_EQ(clip->GetCameraAudioTrack(Video(9, 1).Get(), true), -1);

    // The editor's view of the clip: cameras by index.
    qc::editor::IMulticamClip* editor = qc::editor::MulticamClipOf(clip.Get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetCameraCount(), 2);
    EXPECT_EQ(editor->GetCameraResource(1).Get(), static_cast<IResource*>(silent.Get()));
    // Two cameras make 0 and 1 the valid indexes; outside them the view returns an empty
    // reference, or -1 for a track.
    EXPECT_FALSE(editor->GetCameraResource(2));
    EXPECT_FALSE(editor->GetCameraResource(-1));
    EXPECT_EQ(editor->GetCameraAudioTrack(0, true), 3);
    EXPECT_EQ(editor->GetCameraAudioTrack(0, false), 2);
    EXPECT_EQ(editor->GetCameraAudioTrack(5, true), -1);
}

TEST_F(MulticamTest, CameraNames) {
    auto a = Video(1, 1000), b = Video(2, 1000);
    a->SetAngle("Wide");
    auto clip = Clip({a, b});
    clip->SetNamingMode(1);
    EXPECT_EQ(clip->GetCameraName(a.Get()), "Wide");
    // Without an angle of its own the camera falls back to its zero-based index, and b is the
    // second camera.
    EXPECT_EQ(clip->GetCameraName(b.Get()), "Angle 1");
    EXPECT_EQ(clip->GetCameraName(Video(3, 1).Get()), "Angle 2"); // not a camera: the count
    clip->SetNamingMode(2);
    EXPECT_EQ(clip->GetCameraName(b.Get()), "Camera 1");
    clip->SetNamingMode(3);
    EXPECT_EQ(clip->GetCameraName(b.Get()), "cam2");
    clip->SetNamingMode(4);
    EXPECT_EQ(clip->GetCameraName(b.Get()), "take2");
    // The title puts the clip's file name before the name that the current mode gives.
    EXPECT_EQ(clip->GetCameraTitle(b.Get()), "Show - take2");
    clip->SetNamingMode(0);
    // Mode 0 numbers the camera even though this one has the angle "Wide", which mode 1 used.
    EXPECT_EQ(clip->GetCameraName(a.Get()), "Angle 0");
}

TEST_F(MulticamTest, CameraResourcePadsTheCamera) {
    auto filler = Video(1, 30000), camera = Video(2, 10000);
    auto clip = Clip({filler, camera});
    clip->SetDuration(30000);
    clip->SetCameraAudioTrack(camera.Get(), 0, 1);
    auto cameras = clip->GetCameras();
    // This changes a copy of the camera list, so the clip's own camera keeps its offset.
    cameras[1].syncOffset = 5000;
    auto cam = CreateCameraResource(*clip, cameras[1]);
    ASSERT_TRUE(cam);
    EXPECT_TRUE(cam->IsCameraClip());
    EXPECT_EQ(cam->GetSyncOffset(), 5000);
    // The padding fills the camera up to the clip's length: 5,000 before, 10,000 of video and
    // 30,000 - 5,000 - 10,000 = 15,000 after.
    EXPECT_EQ(cam->GetTailOffset(), 15000);
    EXPECT_EQ(cam->GetDuration(), 30000);
    EXPECT_EQ(cam->GetEndOffset(), 15000);
    // The suffix keeps the padded resource's text different from that of the plain video, whose
    // object id it shares.
    EXPECT_EQ(cam->m_strMD5, std::string(32, 'c') + "-000000000088b340");
    EXPECT_EQ(cam->m_nObjectID, 2);
    EXPECT_EQ(cam->m_strFileName, "Show - Angle 1");
    EXPECT_TRUE(cam->CreateCopy()->IsCameraClip());
    EXPECT_EQ(cam->CreateCopy()->GetTailOffset(), 15000);
    CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
    // A camera resource refuses to be stored on its own.
    EXPECT_FALSE(cam->SaveObject(root, {}));

    // Found only for a video of the clip that is not itself a camera resource.
    EXPECT_TRUE(GetCameraResource(clip.Get(), camera.Get()));
    // The id matches a camera of the clip, yet the lookup refuses it because it is already a
    // camera resource.
    EXPECT_FALSE(GetCameraResource(clip.Get(), cam.Get()));
    EXPECT_FALSE(GetCameraResource(clip.Get(), Video(7, 10).Get()));
    EXPECT_FALSE(GetCameraResource(nullptr, camera.Get()));
    // A plain video in the clip's place is refused in the same way as null.
    EXPECT_FALSE(GetCameraResource(camera.Get(), camera.Get()));
    const ResourceRef found = FindCameraOfClip(ResourceRef(clip.Get()), ResourceRef(camera.Get()));
    ASSERT_TRUE(found);
    EXPECT_TRUE(dynamic_cast<CResourceObject*>(found.Get())->IsCameraClip());
}

TEST_F(MulticamTest, SyncBySoundLinksAndPlacesCameras) {
    auto a = Video(1, 20000), b = Video(2, 30000), c = Video(3, 25000);
    auto clip = Clip({a, b, c});
    clip->SetSyncMode(kSyncByAudio);
    auto search = std::make_shared<CScriptedSearch>();
    // Camera 0 starts 3,250 ms after camera 1; camera 2 is found only from camera 1's side.
    search->fastOffsets[{0, 1}] = 3250;
    // An offset of 0 counts as not found, so the pair has to be tried the other way round before
    // camera 2 can be linked.
    search->fastOffsets[{1, 2}] = 0;    // no offset this way ...
    search->fastOffsets[{2, 1}] = 1000; // ... camera 2 starts 1 s after camera 1
    clip->SetAudioSearch(search);
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    EXPECT_TRUE(clip->Synchronize(true, [&](int phase, std::int64_t cur, std::int64_t total) {
        EXPECT_EQ(phase, 0);
        reports.emplace_back(cur, total);
        // Returning false here does not stop the run: all cameras are still placed.
        return false;
    }));
    // Camera 1 starts first and becomes 0. The ends are then 23,250, 30,000 and 26,000, so its own
    // 30,000 is the clip's length.
    EXPECT_EQ(Offsets(*clip), (std::vector<double>{3250, 0, 1000}));
    EXPECT_EQ(clip->GetDuration(), 30000);
    EXPECT_EQ(reports.back(), (std::pair<std::int64_t, std::int64_t>{3, 3}));
    EXPECT_EQ(search->thoroughCalls, 0);
}

// The fast table stays empty, so the first pass links nothing and the callback is asked in phase
// 1. "No" must leave both offsets at 0 and fail; "yes" runs the thorough pass, which finds 500.
TEST_F(MulticamTest, SyncBySoundAsksBeforeTheThoroughPass) {
    auto a = Video(1, 10000), b = Video(2, 20000);
    for (const bool yes : {false, true}) {
        auto clip = Clip({a, b});
        clip->SetSyncMode(kSyncByAudio);
        auto search = std::make_shared<CScriptedSearch>();
        search->thoroughOffsets[{0, 1}] = 500;
        clip->SetAudioSearch(search);
        int questions = 0;
        const bool ok = clip->Synchronize(true, [&](int phase, std::int64_t, std::int64_t) {
            if (phase == 1)
                ++questions;
            return phase == 1 && yes;
        });
        EXPECT_EQ(questions, 1);
        EXPECT_GT(search->fastCalls, 0);
        EXPECT_EQ(ok, yes);
        EXPECT_EQ(Offsets(*clip),
                  yes ? (std::vector<double>{500, 0}) : (std::vector<double>{0, 0}));
        // The length is the same either way, as 500 + 10,000 still ends before the 20,000 ms
        // camera.
        EXPECT_EQ(clip->GetDuration(), 20000);
    }
    // No callback: no question, a failure.
    auto clip = Clip({a, b});
    clip->SetSyncMode(kSyncByAudio);
    auto search = std::make_shared<CScriptedSearch>();
    // The thorough pass could have found this offset, so the failure below shows that it does not
    // run without someone to ask.
    search->thoroughOffsets[{0, 1}] = 500;
    clip->SetAudioSearch(search);
    EXPECT_FALSE(clip->Synchronize(true, {}));
    EXPECT_EQ(search->thoroughCalls, 0);
}

TEST_F(MulticamTest, SyncBySoundFailsAtOnceWithoutAudio) {
    auto a = Video(1, 10000), b = Video(2, 20000);
    b->SetChannels(0);
    auto clip = Clip({a, b});
    clip->SetSyncMode(kSyncByAudio);
    auto search = std::make_shared<CScriptedSearch>();
    clip->SetAudioSearch(search);
    EXPECT_FALSE(clip->Synchronize(true, {}));
    // The channels are checked before any audio is opened, even that of the first camera, which
    // has sound.
    EXPECT_TRUE(search->opened.empty());
    EXPECT_EQ(Offsets(*clip), (std::vector<double>{0, 0}));
    // A failed run still sets the length, here that of the longest video placed at 0.
    EXPECT_EQ(clip->GetDuration(), 20000);
    // A camera whose audio does not open fails too.
    b->SetChannels(1);
    // Index 1 is b, which now claims a channel but whose audio is refused on opening.
    search->refuse = {1};
    EXPECT_FALSE(clip->Synchronize(true, {}));
}

// Before saving, the offsets are 10,000, 0 and 15,000 against the common end at 20,000.
TEST_F(MulticamTest, StoredClipRoundTrip) {
    auto a = Video(1, 10000), b = Video(2, 20000), c = Video(3, 5000);
    auto clip = Clip({a, b, c});
    clip->SetSyncMode(kSyncAtEnd);
    clip->SetNamingMode(3);
    clip->m_nSplitAtGaps = 1;
    clip->Synchronize(true, {});
    clip->SetCameraAudioTrack(b.Get(), 1, 1);
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_TRUE(clip->SaveObject(root, {}));
        root.Commit();
    }
    // Camera 2's video is gone from the library: it is skipped, the others keep their values.
    library->RemoveResource(ResourceObjectRef(b.Get()));
    auto back = MulticamRef::Adopt(new CResourceMulticam(library));
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(back->OpenObject(root, {}));
    ASSERT_EQ(back->GetCameras().size(), 2u);
    EXPECT_EQ(back->GetCameras()[0].resource.Get(), a.Get());
    EXPECT_EQ(back->GetCameras()[1].resource.Get(), c.Get());
    // The remaining cameras keep their stored offsets: nothing moves back to 0, and the length
    // stays 20,000 although the video that set it is gone.
    EXPECT_EQ(Offsets(*back), (std::vector<double>{10000, 15000}));
    EXPECT_EQ(back->GetDuration(), 20000);
    EXPECT_EQ(back->GetSyncMode(), kSyncAtEnd);
    EXPECT_EQ(back->GetNamingMode(), 3);
    EXPECT_EQ(back->m_nSplitAtGaps, 1);
    // The MD5 text is that of the two cameras left, so it is rebuilt on opening and not taken from
    // the saved clip.
    EXPECT_EQ(back->m_strMD5, std::string(32, 'b') + std::string(32, 'd'));
}

TEST_F(MulticamTest, StoredBadValues) {
    auto a = Video(1, 10000), b = Video(2, 20000);
    auto clip = Clip({a, b});
    {
        // Saving a plain clip first creates the section that the next block overwrites with bad
        // values.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_TRUE(clip->SaveObject(root, {}));
        root.Commit();
    }
    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, true);
        auto section = root.OpenPropertiesForUpdate(kMulticamSectionFmtid);
        ASSERT_FALSE(section.IsPropertiesFailed());
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const std::int32_t ids[] = {1, 44, 2};
        // One offset for three ids: the first camera reads a NaN and the last has no entry at all,
        // and both must end at 0.
        const double offsets[] = {nan};
        section.WriteIntArray("VideoIDs", ids, 3);
        section.WriteDoubleArray("SyncOffsets", offsets, 1);
        section.WriteDouble("MulticamDuration", nan);
        root.Commit();
    }
    auto back = MulticamRef::Adopt(new CResourceMulticam(library));
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    back->OpenObject(root, {});
    ASSERT_EQ(back->GetCameras().size(), 2u); // 44 names no video
    EXPECT_EQ(Offsets(*back), (std::vector<double>{0, 0}));
    // Fields missing from the section take the values of a newly added camera with sound: -1 and
    // 0.
    EXPECT_EQ(back->GetCameras()[1].videoAudioTrack, -1);
    EXPECT_EQ(back->GetCameras()[1].audioTrack, 0);
    EXPECT_EQ(back->GetDuration(), 0);
}

TEST_F(MulticamTest, CopiesAndUses) {
    auto a = Video(1, 10000), b = Video(2, 20000);
    auto clip = Clip({a, b});
    clip->SetSyncMode(kSyncAtEnd);
    clip->Synchronize(true, {});
    auto copy = clip->CreateCopy();
    auto* other = dynamic_cast<CResourceMulticam*>(copy.Get());
    // The copy must be a multicam clip itself, not just some resource object.
    ASSERT_TRUE(other);
    EXPECT_EQ(Offsets(*other), Offsets(*clip));
    EXPECT_EQ(other->GetDuration(), 20000);
    EXPECT_EQ(other->GetFileExtension(0), ".multicam");
    const int before = a->m_nUsageCount;
    clip->AddUse();
    // Using the clip also uses its videos. The earlier count is taken first because the test does
    // not rely on where it starts.
    EXPECT_EQ(a->m_nUsageCount, before + 1);
}

} // namespace
