/*
 * Exercises the audio object on WAV files written for the purpose, on storage files and on a
 * media-file class that only records its calls. The fixture gives each test a fresh object in a
 * container, plus a resource library. Tests that need sound first put a resource in slot 0 and
 * then call ReOpenSourceFile, because setting the resource opens no descriptor. They then change
 * trims, track or settings and read the effect back from the object, its reader, its waveform
 * record or its saved section. The last tests cover the effect index of the waveform passes and
 * the cameras of a multicam clip.
 */
#include "objects/audio/AudioObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>

#include "TestEnvironment.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/audio/AudioTestSupport.h"
#include "objects/audio/ObjectWaveform.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/MediaFile.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using AudioRef = MyMem::TRefPtr<CResourceAudio>;

using qc::test::WriteWav;

// Holds what the tests share. The object is created and put in the container before each test, so
// project values such as the frame rate reach it through the container.
class AudioObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        qc::libtest::UseTestDataFolder();
        object = new CAudioObject();
        container.AddTop(object);
    }
    // Adopt takes over the reference the new resource starts with. A failed load is reported but
    // does not stop the test, so the caller still gets the resource, then without its description.
    AudioRef LoadAudio(const std::string& path) {
        auto audio = AudioRef::Adopt(new CResourceAudio(library));
        EXPECT_TRUE(audio->LoadFromFile(path));
        return audio;
    }
    std::string Path(const char* name) const { return (qc::test::TestRoot() / name).string(); }
    // Writes the object into a sub-storage named "O", the name Load opens again. The object's own
    // result is returned, while a failed commit is reported here.
    bool Save(CBaseObject& o, const std::string& path) {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CStorageWriter sub = root.CreateStorage("O");
        const bool ok = o.Save(sub, nullptr);
        EXPECT_TRUE(root.Commit());
        return ok;
    }
    void Load(CBaseObject& o, const std::string& path) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("O");
        EXPECT_TRUE(o.Load(sub, nullptr));
    }

    // The library is built with the address of this project, so the project has to be declared
    // first; members are destroyed in reverse order, which also lets the fixture drop its library
    // reference before the project goes.
    qc::libtest::CTestProject libraryProject;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &libraryProject, nullptr);
    qc::objtest::CTestContainer container;
    CAudioObject* object = nullptr;
};

TEST_F(AudioObjectTest, SpeedAndPlayability) {
    const std::string wav = WriteWav("two.wav", 8000, 2, 2.0);
    auto audio = LoadAudio(wav);
    ASSERT_TRUE(object->SetResource(0, ResourceRef(audio.Get())));
    // The length comes from the resource as soon as it is set; playability has to wait for the
    // opened descriptor.
    EXPECT_NEAR(object->m_SourceDuration, 2000, 1);
    EXPECT_FALSE(object->HasPlayableAudio()); // nothing opened yet
    object->ReOpenSourceFile(1);
    ASSERT_TRUE(object->GetFileDesc());
    EXPECT_TRUE(object->HasPlayableAudio());

    // With loop mode 4 the speed is the source length over the object's length: 250 frames last
    // 10000 ms here, so 125 frames give 10000 / 5000 = 2. The other rows take Reframing as a
    // percentage, 150 giving 1.5. A speed that differs from 1 is playable only with a stretch
    // mode; 10000.225 ms over 10000 ms is 2.25e-5 away from 1 and already counts as different.
    struct Case {
        int loop, reframing, stretch, frames, track;
        double sourceMs;
        double speed;
        bool playable;
    } cases[] = {
        {4, 100, 1, 250, 0, 10000, 1.0, true},
        {4, 100, 1, 125, 0, 10000, 2.0, true},
        {4, 100, 0, 125, 0, 10000, 2.0, false},
        {4, 150, 0, 250, 0, 0, 1.5, false},     // no source length: the speed setting holds
        {1, 150, 0, 250, 0, 10000, 1.5, false}, // another speed without stretching
        {1, 150, 2, 250, 0, 10000, 1.5, true},
        {4, 100, 0, 250, 0, 10000.225, 1.0000225, false},
        {4, 100, 0, 250, 0, 10000.09, 1.000009, true}, // within 1e-5 of 1
        {1, 100, 1, 250, 1, 10000, 1.0, false},        // the track count
        {1, 100, 1, 250, -1, 10000, 1.0, false},
        {1, 0, 0, 250, 0, 10000, 0.01, false}, // the speed stays in the grid's range
        {1, 1000000, 1, 250, 0, 10000, 200.0, true},
    };
    // The descriptor opened above stays in place for all rows, so the file's single track is what
    // m_AudioTrack is measured against: 0 is valid, 1 and -1 are not.
    for (const auto& c : cases) {
        object->m_LoopMode = c.loop;
        object->m_Reframing = c.reframing;
        object->m_UseAudioStretchMode = c.stretch;
        object->SetStartAndDuration(0, c.frames);
        object->m_SourceDuration = c.sourceMs;
        object->m_AudioTrack = c.track;
        EXPECT_NEAR(object->GetPlaybackSpeed(), c.speed, 1e-9) << c.sourceMs << " " << c.frames;
        EXPECT_EQ(object->HasPlayableAudio(), c.playable) << c.sourceMs << " " << c.reframing;
    }
}

TEST_F(AudioObjectTest, FixedSizeAndResourceSlots) {
    // The requested 100 by 50 rectangle keeps its left edge, but the size is always 32 by 32.
    object->SetRect(10, 20, 110, 70);
    EXPECT_EQ(object->GetRectF().right - object->GetRectF().left, 32);
    EXPECT_EQ(object->GetRectF().bottom - object->GetRectF().top, 32);
    EXPECT_EQ(object->GetRectF().left, 10);
    EXPECT_EQ(object->GetResourceCount(), 3);

    auto silentVideo = MyMem::TRefPtr<CResourceVideo>::Adopt(new CResourceVideo(library));
    auto audio = LoadAudio(WriteWav("a.wav", 8000, 1, 0.5));
    EXPECT_TRUE(object->SetResource(0, ResourceRef(audio.Get())));
    // A refused resource also empties the slot: the audio set one line earlier is gone afterwards.
    // The video was never loaded, so it has no audio stream to offer.
    EXPECT_FALSE(object->SetResource(0, ResourceRef(silentVideo.Get())));
    EXPECT_FALSE(object->GetResource(0));
    // Slot 1 does not take a plain audio resource; the multicam test below puts a clip there. Null
    // is accepted in both slots and clears them.
    EXPECT_FALSE(object->SetResource(1, ResourceRef(audio.Get())));
    EXPECT_FALSE(object->GetResource(1));
    EXPECT_TRUE(object->SetResource(1, nullptr));
    EXPECT_TRUE(object->SetResource(0, nullptr));
    // Without a resource there is nothing to open.
    object->ReOpenSourceFile(1);
    EXPECT_FALSE(object->GetFileDesc());
}

// Uncut sources are read from the file, cut ones through the joined stream; an unchanged trim
// rebuilds nothing.
TEST_F(AudioObjectTest, TrimsChooseTheReadersSource) {
    auto audio = LoadAudio(WriteWav("t.wav", 8000, 2, 3.0));
    object->SetResource(0, ResourceRef(audio.Get()));
    object->ReOpenSourceFile(1);
    CFileDesc* fileDesc = object->GetFileDesc();
    ASSERT_TRUE(fileDesc && fileDesc->m_pDstFileDesc);
    EXPECT_FALSE(object->IsSourceCut());
    // Without trims or zones the reader is connected to the media file itself, so the joined
    // stream of the destination descriptor is not involved.
    EXPECT_EQ(object->GetReader().GetSource(),
              media::Query<media::IMediaSource>(fileDesc->m_pMediaFile).Get());
    EXPECT_NEAR(object->m_SourceDuration, 3000, 1);

    // The mark is cleared first, so the value 1 found below can only come from the trim.
    object->GetWaveformRecord().Dirty = 0;
    // An empty optional leaves that side as it is. Cutting 1000 ms from the start of a 3000 ms
    // file leaves a source duration of 2000 ms.
    object->SetCuttedOffsets(1000.0, std::nullopt);
    EXPECT_TRUE(object->IsSourceCut());
    EXPECT_EQ(object->GetReader().GetSource(), fileDesc->m_pDstFileDesc->GetJoinerSource());
    EXPECT_NEAR(object->m_SourceDuration, 2000, 1);
    EXPECT_EQ(object->GetWaveformRecord().Dirty.load(), 1);
    EXPECT_GE(object->GetWaveformRecord().InvalidationLevel.load(), 1);

    object->GetWaveformRecord().Dirty = 0;
    object->GetWaveformRecord().InvalidationLevel = 0;
    // Neither call changes a value: the first repeats the start already set, the second names no
    // side. The waveform must stay clean, or each redundant call would cost a new analysis.
    object->SetCuttedOffsets(1000.0, std::nullopt);
    object->SetCuttedOffsets(std::nullopt, std::nullopt);
    EXPECT_EQ(object->GetWaveformRecord().Dirty.load(), 0);

    struct Case {
        // An end of 4294967294 or more means no trim, and GetEndOffset then answers the source's
        // own duration. Anything below is a trim and comes back unchanged, even 4294967293.9,
        // which lies far beyond the 3000 ms file.
        double end;
        bool trimmed;
    } ends[] = {{4294967294.0, false}, {4294967293.9, true}, {kNoTrimEnd, false}};
    // The start goes back to 0 so that IsSourceCut depends on the end alone in the loop.
    object->SetCuttedOffsets(0.0, std::nullopt);
    for (const auto& c : ends) {
        object->SetCuttedOffsets(std::nullopt, c.end);
        EXPECT_EQ(object->IsSourceCut(), c.trimmed) << c.end;
        EXPECT_DOUBLE_EQ(object->GetEndOffset(),
                         c.trimmed ? c.end : object->GetSourceDuration(true));
    }
    // A NaN trim is a change and is kept as no trim.
    object->SetCuttedOffsets(std::numeric_limits<double>::quiet_NaN(), std::nullopt);
    EXPECT_EQ(object->GetCuttedOffset(), 0.0);

    // Zones the editor left in the descriptor become the object's and cut the source.
    fileDesc->m_pDstFileDesc->SetEditLists({{{500, 1000, 7}}, {}, {250}, {}});
    // The first of the four lists holds the zones and the third the markers. The zone starts at
    // 500 and lasts 1000, so 3000 - 1000 = 2000 ms remain and the reader moves to the joined
    // stream. The output markers are taken out of the descriptor, since the object now keeps them.
    object->TakeOverEditedZones();
    ASSERT_EQ(object->m_DeleteZones.size(), 1u);
    EXPECT_EQ(object->m_Markers, std::vector<double>{250});
    EXPECT_TRUE(fileDesc->m_pDstFileDesc->GetOutputMarkers().empty());
    EXPECT_NEAR(object->m_SourceDuration, 2000, 1);
    EXPECT_EQ(object->GetReader().GetSource(), fileDesc->m_pDstFileDesc->GetJoinerSource());
}

TEST_F(AudioObjectTest, TheEditorReachesTrimsAndSourceThroughItsAccessors) {
    // The editor sees the object through this interface only. It is available before any resource
    // is set, and trims can be written then as well.
    qc::editor::IMediaEditAccess* media = qc::editor::MediaEditOf(object);
    ASSERT_NE(media, nullptr);
    EXPECT_FALSE(media->HasMediaSource());
    media->SetCutPoints(500.0, 1500.0);
    EXPECT_DOUBLE_EQ(object->GetCuttedOffset(), 500.0);
    EXPECT_DOUBLE_EQ(media->GetOutPoint(), 1500.0);
    object->m_PlayingBackwards = 1;
    EXPECT_TRUE(media->IsReversed());
    // Addresses are compared, not contents: the accessors hand out the object's own vectors, so
    // what the editor changes there is changed in the object at once.
    EXPECT_EQ(&media->DeleteZones(), &object->m_DeleteZones);
    EXPECT_EQ(&media->SplitMarkers(), &object->m_Markers);
    auto audio = LoadAudio(WriteWav("e.wav", 8000, 1, 0.5));
    object->SetResource(0, ResourceRef(audio.Get()));
    object->ReOpenSourceFile(1);
    EXPECT_TRUE(media->HasMediaSource());
    EXPECT_EQ(media->GetEditFileDesc(), object->GetFileDesc());
}

TEST_F(AudioObjectTest, TrackFollowsTheSource) {
    auto audio = LoadAudio(WriteWav("k.wav", 8000, 1, 0.5));
    object->SetResource(0, ResourceRef(audio.Get()));
    object->m_AudioTrack = 3; // beyond the file's one track
    // Opening checks the stored track against the file. Track 3 of a file with one track falls
    // back to 0.
    object->ReOpenSourceFile(1);
    EXPECT_EQ(object->GetAudioTrack(), 0);
    // A track the file does not have leaves the object on 0, while -1 is accepted as a choice of
    // no track and makes the object unplayable.
    object->SetAudioTrack(5, false, false, false);
    EXPECT_EQ(object->GetAudioTrack(), 0);
    object->SetAudioTrack(-1, true, false, true);
    EXPECT_EQ(object->GetAudioTrack(), -1);
    EXPECT_FALSE(object->HasPlayableAudio());
}

TEST_F(AudioObjectTest, SectionRoundTripAndDamagedValues) {
    // Below the threshold for storing, so the key is missing from the section and the loaded
    // object has exactly 0.
    object->m_CuttedOffset = 0.00005;
    object->m_AudioVolume = -3.5;
    object->m_DeleteZones = {{1, 2, 9}, {3, 4, 9}, {5, 6, 9}};
    const std::string path = Path("audio.obj");
    ASSERT_TRUE(Save(*object, path));
    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CStorageReader sub = root.OpenStorage("O");
        auto section = sub.OpenProperties(FMTID_AudioObject);
        ASSERT_FALSE(section.IsPropertiesFailed());
        double d = 0;
        std::int32_t i = 0;
        // The read functions answer false for a missing key. Both trims, being as good as unset,
        // and PrefRes are left out, while ObjectID is written even when it is -1.
        EXPECT_FALSE(section.ReadDouble("CuttedOffset", &d));
        EXPECT_FALSE(section.ReadDouble("CuttedROffset", &d));
        EXPECT_FALSE(section.ReadInt("PrefRes", &i));
        ASSERT_TRUE(section.ReadInt("ObjectID", &i));
        EXPECT_EQ(i, -1);
        ASSERT_TRUE(section.ReadInt("DelZonesCount", &i));
        EXPECT_EQ(i, 3);
        EXPECT_TRUE(section.ReadDouble("DeleteZoneDuration-2", &d));
        // The last zone is {5, 6, 9}: the second member is the duration, and the suffix counts
        // from 0.
        EXPECT_EQ(d, 6);
    }
    CAudioObject loaded;
    Load(loaded, path);
    EXPECT_EQ(loaded.m_CuttedOffset, 0.0);
    EXPECT_EQ(loaded.m_AudioVolume, -3.5);
    ASSERT_EQ(loaded.m_DeleteZones.size(), 3u);
    // A loaded zone starts at its stored position, so zone 2 gives back the 5 it was saved with.
    EXPECT_EQ(loaded.m_DeleteZones[2].Start, 5);
    EXPECT_EQ(loaded.m_DeleteZones[2].Reserved, 0); // the third member is not stored

    // Counts and values a damaged file holds.
    struct Case {
        std::int32_t count;
        std::size_t zones;
        double volume;
    } cases[] = {{5, 5, std::numeric_limits<double>::quiet_NaN()},
                 {-1, 0, std::numeric_limits<double>::infinity()},
                 {std::numeric_limits<std::int32_t>::max(), std::size_t(media::kMaxDeletedZones),
                  -std::numeric_limits<double>::infinity()}};
    // Each row writes a section by hand with a single stored zone. A count of 5 gives five zones,
    // the ones without stored values being zero; -1 gives none; the largest integer is capped at
    // kMaxDeletedZones, which keeps a damaged count from driving a huge allocation. The row's NaN
    // or infinity goes into both the volume and the start trim, and both load as 0.
    for (const auto& c : cases) {
        {
            CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
            CStorageWriter sub = root.CreateStorage("O");
            auto section = sub.CreateProperties(FMTID_AudioObject);
            section.WriteInt("DelZonesCount", c.count);
            section.WriteDouble("DeleteZoneStartTime-0", 100);
            section.WriteDouble("DeleteZoneDuration-0", 50);
            section.WriteDouble("AudioVolume", c.volume);
            // The trim gets the same non-finite value as the volume, so one row covers both
            // properties.
            section.WriteDouble("CuttedOffset", c.volume);
            section.CloseProperties();
            ASSERT_TRUE(root.Commit());
        }
        CAudioObject damaged;
        Load(damaged, path);
        ASSERT_EQ(damaged.m_DeleteZones.size(), c.zones) << c.count;
        if (c.zones > 1) {
            EXPECT_EQ(damaged.m_DeleteZones[0].Length, 50);
            EXPECT_EQ(damaged.m_DeleteZones[1].Start, 0); // beyond the stored zones
        }
        EXPECT_EQ(damaged.m_AudioVolume, 0.0);
        EXPECT_EQ(damaged.m_CuttedOffset, 0.0);
    }
}

TEST_F(AudioObjectTest, CopyFlagsKindsAndNames) {
    auto audio = LoadAudio(WriteWav("holiday.wav", 8000, 1, 0.5));
    object->SetResource(0, ResourceRef(audio.Get()));
    object->ReOpenSourceFile(1);
    object->m_AudioVolume = -6;
    object->m_AudioTrack = 0;
    object->m_DeleteZones = {{1, 2, 3}};
    object->SetRect(0, 0, 32, 32);

    // Settings only: neither track, zones nor source.
    ObjectRef settings;
    // With flag 4 the volume is copied, but the copy has no resource and therefore nothing to
    // open.
    object->CloneInto(&settings, 4);
    auto* copy = static_cast<CAudioObject*>(settings.Get());
    EXPECT_EQ(copy->m_AudioVolume, -6);
    EXPECT_TRUE(copy->m_DeleteZones.empty());
    EXPECT_FALSE(copy->GetResource(0));
    EXPECT_FALSE(copy->GetFileDesc());

    // Bit 3 alone copies nothing of the audio object's own.
    CAudioObject eight;
    eight.Copy(object, 8);
    EXPECT_EQ(eight.m_AudioVolume, 0);
    EXPECT_FALSE(eight.GetResource(0));

    // An undo copy shares the opened descriptor.
    const auto before = object->GetFileDesc()->GetRefCount();
    container.UndoSnapshot = true;
    ObjectRef undo;
    // What flags of 0 do with the descriptor is tested here while the container reports an undo
    // snapshot. The copy gets the descriptor, but its reader is not connected to a source.
    object->CloneInto(&undo, 0);
    EXPECT_EQ(static_cast<CAudioObject*>(undo.Get())->GetFileDesc(), object->GetFileDesc());
    EXPECT_EQ(object->GetFileDesc()->GetRefCount(), before + 1);
    EXPECT_FALSE(static_cast<CAudioObject*>(undo.Get())->GetReader().GetSource());
    // The flag belongs to the container, so it is taken back before the object is used further.
    container.UndoSnapshot = false;

    EXPECT_TRUE(object->IsKindOf("CAudioObject"));
    EXPECT_TRUE(object->IsKindOf("CBaseObject"));
    // A kind is matched by the whole class name, so a leading part of it is not enough.
    EXPECT_FALSE(object->IsKindOf("CAudio"));

    object->SetTitle("");
    // The default name is the resource's file name without its extension, followed by a number:
    // holiday.wav becomes "holiday_ 1".
    object->AssignDefaultName();
    EXPECT_EQ(object->GetTitle(), "holiday_ 1");
}

} // namespace

namespace {

// A media-file class that records how it is opened and released; it opens nothing.
class CRecordingMediaFile final : public media::IMediaFile {
public:
    // The records are static because the descriptor creates the instance through the class
    // registry and the test never holds it. They outlive that instance, so they can be read after
    // the failed open.
    static inline media::Ref<media::IPropertyBag> openBag;
    static inline std::vector<std::pair<std::int32_t, std::uint32_t>> releases;
    static inline std::vector<std::pair<std::string, media::Value>> properties;

    // Only IMediaFile is answered here; any other interface is left to the base class.
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IMediaFile);
        return Object::Query(iid);
    }
    media::Result Advise(const GUID&, media::IEventSink*, std::uint32_t*) override {
        return E_NOTIMPL;
    }
    media::Result Unadvise(std::uint32_t) override { return E_NOTIMPL; }
    media::Result Raise(std::int32_t, std::span<media::Value>, std::span<const bool>) override {
        return S_OK;
    }
    media::Result Command(std::int32_t code, media::Object* input,
                          media::Ref<media::Object>*) override {
        // The bag is kept by reference, so the test can inspect the open request after the command
        // has failed.
        if (code == media::kFileCommandOpen)
            openBag = media::Query<media::IPropertyBag>(input);
        return E_FAIL; // nothing to open: the descriptor stays closed
    }
    media::Result GetFileType(std::int32_t*) override { return E_NOTIMPL; }
    media::Result GetTags(media::Ref<media::Object>&) override { return E_NOTIMPL; }
    media::Result GetVideoStreamCount(std::int32_t*) override { return E_NOTIMPL; }
    media::Result GetAudioStreamCount(std::int32_t*) override { return E_NOTIMPL; }
    media::Result SelectVideoStream(std::int32_t) override { return E_NOTIMPL; }
    media::Result SelectAudioStream(std::int32_t) override { return E_NOTIMPL; }
    media::Result GetVideoDecoder(std::int32_t, std::int32_t, media::Ref<media::Object>&) override {
        return E_NOTIMPL;
    }
    media::Result ReleaseResources(std::int32_t stream, std::uint32_t mask) override {
        // Stream and mask are kept in call order, so the test can compare the complete list of
        // releases.
        releases.emplace_back(stream, mask);
        return S_OK;
    }
    media::Result GetCapability(std::int32_t, std::int32_t, std::int16_t*) override {
        return E_NOTIMPL;
    }
    media::Result Seek(std::int32_t, std::int32_t, double) override { return E_NOTIMPL; }
    media::Result ReadFrame(std::int32_t, std::int32_t, media::Ref<media::Object>&) override {
        return E_NOTIMPL;
    }
    media::Result GetVideoDuration(std::int32_t, double*) override { return E_NOTIMPL; }
    media::Result GetAudioDuration(std::int32_t, double*) override { return E_NOTIMPL; }
    media::Result GetVideoFormat(std::int32_t, media::Ref<media::Object>&) override {
        return E_NOTIMPL;
    }
    media::Result GetAudioFormat(std::int32_t, media::Ref<media::Object>&) override {
        return E_NOTIMPL;
    }
    media::Result PutProperty(std::string_view key, const media::Value& value) override {
        // The key arrives as a view that need not outlive the call, so it is copied into a string.
        properties.emplace_back(std::string(key), value);
        return S_OK;
    }
    media::Result GetProperty(std::string_view, media::Value&) override { return E_NOTIMPL; }
    media::Result GetDataStreamCount(std::int32_t*) override { return E_NOTIMPL; }
    media::Result GetDataFormat(std::int32_t, media::Ref<media::Object>&) override {
        return E_NOTIMPL;
    }
    media::Result GetDataDecoder(std::int32_t, media::Ref<media::Object>&) override {
        return E_NOTIMPL;
    }
    media::Result SetProfile(media::Object*) override { return E_NOTIMPL; }
};

TEST_F(AudioObjectTest, OpensWithTheAudioBagAndReleases) {
    auto audio = LoadAudio(WriteWav("open.wav", 8000, 1, 0.5));
    object->SetResource(0, ResourceRef(audio.Get()));
    // Set before the file is opened, because the flag travels in the open request as
    // UseAudioResync.
    object->m_ReSynchAudio = 1;
    // The registered factory is kept and put back right after the one open under test. The
    // registry is global, so later tests would otherwise get the recording class. No assertion
    // stands between the two registrations, so a failing check cannot skip the second one.
    const media::ClassFactory real = media::FindClass(media::CLSID_MediaFile);
    media::RegisterClass(media::CLSID_MediaFile, [] {
        // Adopt takes over the new instance's first reference, so dropping the Ref frees it.
        return media::Ref<media::Object>::Adopt(
            static_cast<media::IMediaFile*>(new CRecordingMediaFile()));
    });
    object->ReOpenSourceFile(1);
    media::RegisterClass(media::CLSID_MediaFile, real);

    auto& bag = CRecordingMediaFile::openBag;
    ASSERT_TRUE(bag);
    // The fallback values given to the bag differ from the expected ones, so a missing key fails
    // the check just as a wrong value does.
    EXPECT_EQ(bag->GetInt("Operation", 0, 0), 1);
    EXPECT_EQ(bag->GetInt("OperationMode", 0, 0), 1);
    EXPECT_EQ(bag->GetString("FileName", 0, ""), audio->m_strCachedFile);
    EXPECT_TRUE(bag->GetBool("OnlyAudioOpen", 0, false));
    EXPECT_TRUE(bag->GetBool("UseAudioResync", 0, false));
    EXPECT_TRUE(bag->Exists("ForceUseDisplayMatrix", 0));
    EXPECT_FALSE(bag->GetBool("ForceUseDisplayMatrix", 0, true));
    // Open flags 0x10000: not an image file.
    bool imageFlag = false;
    // A value that cannot be read as an integer counts as 1 and fails the check; if the property
    // was never put, the flag stays false.
    for (const auto& [key, value] : CRecordingMediaFile::properties)
        if (key == "ImageFile")
            imageFlag = value.AsInt64().value_or(1) != 0;
    EXPECT_FALSE(imageFlag);
    // The whole list is compared, so a second release, or one with another stream or mask, fails
    // as well.
    EXPECT_EQ(CRecordingMediaFile::releases,
              (std::vector<std::pair<std::int32_t, std::uint32_t>>{{-2, 0x10117u}}));
    // The failed open leaves the object without a descriptor.
    EXPECT_FALSE(object->GetFileDesc());
    // The static reference would otherwise keep the bag alive until the process ends.
    CRecordingMediaFile::openBag.Reset();
}

} // namespace

namespace {

TEST_F(AudioObjectTest, EffectIndexOfTheWaveformPasses) {
    auto* first = new CBaseObject();
    auto* second = new CBaseObject();
    // AddChild takes a reference of its own, so the one from new is released and the audio object
    // alone keeps the effects. They are added in order, which makes their positions 0 and 1.
    for (CBaseObject* effect : {first, second}) {
        effect->AddKindFlags(kObjAudioEffect);
        object->AddChild(effect);
        effect->Release();
    }
    // For an effect the answer is its position among its siblings, whatever the mode. For the
    // audio object itself mode 1 gives 0 and the other modes give -1.
    struct Case {
        CBaseObject* object;
        int mode, index;
    } cases[] = {{object, 0, -1}, {object, 1, 0}, {object, 2, -1},
                 {first, 0, 0},   {second, 0, 1}, {second, 1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(qc::audio::WaveformEffectIndex(c.object, c.mode), c.index) << c.mode;

    // Without an open descriptor of the resource there is nothing to analyse.
    qc::audio::WaveformCache cache;
    // The walk from the effect ends at the audio object, whose slot 0 is empty; a null object is
    // turned away before the walk.
    EXPECT_FALSE(qc::audio::ComputeObjectWaveform(cache, second));
    EXPECT_FALSE(qc::audio::ComputeObjectWaveform(cache, nullptr));
    qc::audio::WaveformJobLink link;
    EXPECT_EQ(qc::audio::ComputeWaveformInBackground(cache, link, second, 0, false), 0);
}

} // namespace

#include "formats/multicam/MulticamTestSupport.h"
#include "formats/multicam/ResourceMulticam.h"

namespace {

// On a camera of a multicam clip the audio object plays the camera padded to the clip, and the
// track it is given is kept by the clip for the camera.
TEST_F(AudioObjectTest, CameraOfAClipGivesLeadsAndKeepsTheTrack) {
    // The two cameras last 30000 and 10000 ms, so only the shorter one needs padding in the 30000
    // ms clip.
    auto wide =
        qc::multicamtest::TestVideoRef::Adopt(new qc::multicamtest::CTestVideo(library, 1, 30000));
    auto close =
        qc::multicamtest::TestVideoRef::Adopt(new qc::multicamtest::CTestVideo(library, 2, 10000));
    auto clip = qc::formats::MulticamRef::Adopt(new qc::formats::CResourceMulticam(library));
    clip->AddCamera(ResourceObjectRef(wide.Get()), 0);
    clip->AddCamera(ResourceObjectRef(close.Get()), 5000);
    clip->SetDuration(30000);
    // The clip goes into slot 1 before the camera goes into slot 0, so the object already knows
    // the clip when it receives the camera.
    ASSERT_TRUE(object->SetResource(1, ResourceRef(clip.Get())));
    ASSERT_TRUE(object->SetResource(0, ResourceRef(close.Get())));
    // Slot 0 does not give back the plain video but a resource object that carries the padding.
    // The camera starts at 5000 and ends at 15000 in a clip of 30000, which leaves a tail of
    // 15000.
    const auto* camera = dynamic_cast<const CResourceObject*>(object->GetResource(0).Get());
    ASSERT_TRUE(camera && camera->IsCameraClip());
    EXPECT_EQ(camera->GetSyncOffset(), 5000);
    EXPECT_EQ(camera->GetTailOffset(), 15000);
    object->SetAudioTrack(1, false, true, true);
    // The track is stored per camera: the played one now has 1, while the other keeps 0.
    EXPECT_EQ(clip->GetCameraAudioTrack(close.Get(), true), 1);
    EXPECT_EQ(clip->GetCameraAudioTrack(wide.Get(), true), 0);
}

} // namespace
