// Video and audio resources on clips made by ffmpeg and sox, their stored records checked by the
// property-set decoder written from the format's layout.
#include <sstream>

#include "LibraryTestSupport.h"
#include "LogCapture.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceVideo.h"
#include "platform/media/reader/TestClips.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::libtest;
using namespace media::testclips;
using qc::test::RunCommand;
using qc::test::TestRoot;

using VideoRef = MyMem::TRefPtr<CResourceVideo>;
using AudioRef = MyMem::TRefPtr<CResourceAudio>;

// Dereferenced while the program starts, so the text has to parse as a GUID. The tests edit the
// stored audio record through this section.
const FMTID kAudioSection = *GuidFromString("{5273A190-1DA3-4B97-BDD8-1C47D9E5D276}");

// Sends records through real project files: Save and Open use the program's own writer and reader,
// while Dump has a Python script decode the same file. A mistake that writer and reader share
// would cancel out in a round trip but still shows in the dump.
class MediaResourceOracle : public ::testing::Test {
protected:
    void SetUp() override {
        QC_REQUIRE_TOOL("ffmpeg");
        // Runs after the library member has been created but before a test loads anything into it.
        UseTestDataFolder();
    }
    VideoRef NewVideo() { return VideoRef::Adopt(new CResourceVideo(library)); }
    AudioRef NewAudio() { return AudioRef::Adopt(new CResourceAudio(library)); }

    // Saves the resource as the record at the root of a new project file and returns the file.
    std::string Save(CResourceObject& resource, const std::string& name = "p.vproj") {
        const std::string path = (TestRoot() / name).string();
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        // A failed save is reported without ending the helper, so the test goes on with the
        // returned path and may show further failures from it.
        EXPECT_TRUE(resource.SaveObject(root, {}));
        root.Commit();
        return path;
    }
    bool Open(CResourceObject& resource, const std::string& path) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        return resource.OpenObject(root, {});
    }
    // Rewrites values of a stored section in place.
    template <class Edit>
    void EditSection(const std::string& path, const FMTID& fmtid, const Edit& edit) {
        CStorageReader root = CStorageReader::OpenFileStorage(path, true);
        auto section = root.OpenPropertiesForUpdate(fmtid);
        // A failed ASSERT leaves only this function. The calling test continues and would then
        // read the record without the edit.
        ASSERT_FALSE(section.IsPropertiesFailed());
        edit(section);
        root.Commit();
    }
    // The section as the independent decoder prints it.
    std::string Dump(const std::string& path, const char* fmtid) {
        auto dump = RunCommand({"/usr/bin/python3",
                                (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
                                path, fmtid});
        // A script that ends with an error gives an empty string, which is also what the tests
        // expect for a section that is absent.
        return dump.exitCode == 0 ? dump.out : std::string();
    }

    // Must be declared before the library, whose initialiser takes its address; members are
    // destroyed in reverse order, so the project also outlives the fixture's hold on the library.
    CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
};

// 3 s of a 440 Hz tone, 48 kHz stereo, made by sox; empty on failure.
std::string MakeWav() {
    const std::string wav = (TestRoot() / "a.wav").string();
    return RunCommand({"sox", "-n", "-r", "48000", "-c", "2", wav, "synth", "3", "sine", "440"})
                       .exitCode == 0
               ? wav
               : std::string();
}

// Checks one clip in three steps: the fields after the load, the keys and types in the stored
// section, and a second resource opened from the record alone.
TEST_F(MediaResourceOracle, VideoRecordHoldsTheFileFactsAndReopensWithoutTheFile) {
    QC_REQUIRE_TOOL("python3");
    const auto clip = MakeTaggedClip();
    auto video = NewVideo();
    ASSERT_TRUE(video->LoadFromFile(clip.string()));
    // The load drops its descriptor when it is done, while the plain file handle checked below
    // stays open.
    EXPECT_FALSE(video->GetFileDesc());
    EXPECT_EQ(video->m_strFileName, "av.mp4");
    EXPECT_GE(video->GetFileHandle(), 0); // the file stays held
    EXPECT_EQ(video->m_nImageSizeCX, 320);
    EXPECT_EQ(video->m_nImageSizeCY, 240);
    // Durations are in milliseconds. The tolerance of 50 leaves room for one frame, which lasts 40
    // ms at 25 frames a second.
    EXPECT_NEAR(video->GetDuration(), 6000, 50);
    EXPECT_DOUBLE_EQ(video->GetSrcFramerate(), 25.0);
    EXPECT_EQ(video->GetSrcVideoCodec(), "h264");
    EXPECT_EQ(video->GetSrcAudioFrequency(), 48000);
    EXPECT_EQ(video->GetSrcAudioChannels(), 2);
    // 3 is the last stage of CompleteMediaInfo, so a fresh load leaves nothing to complete on a
    // later open.
    EXPECT_EQ(video->GetMediaInfoVersion(), 3);
    EXPECT_EQ(video->GetMediaInfoBlock().Chapters.size(), 2u);
    EXPECT_EQ(video->GetTimeCode(), "01:00:00:00");
    EXPECT_FALSE(video->IsHDRStream(0));
    EXPECT_FALSE(video->IsHDRStream(1));
    ASSERT_TRUE(video->m_ThumbnailStream);
    EXPECT_TRUE(HasPngSignature(video->m_ThumbnailStream.get()));
    EXPECT_NE(video->m_nThumbnailImageID, -1);
    EXPECT_NE(video->m_nSmallThumbnailImageID, -1);

    const std::string path = Save(*video);
    const std::string dump = Dump(path, "{AB93AC73-12EC-49F2-A3E2-E6C58597A7A8}");
    std::istringstream lines(dump.substr(dump.find("section")));
    std::vector<std::string> keys;
    std::map<std::string, std::string> types;
    std::string line;
    // The first line is the section's heading and is dropped; each later line gives an id, a name
    // and a type, of which the last two are kept.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string id, name, type;
        words >> id >> name >> type;
        keys.push_back(name);
        types[name] = type;
    }
    // The video's own keys stand between "ExtendedInfoExist" and the audio facts because
    // DescribedFields appends the shared ones. Comparing the whole list also catches an additional
    // key.
    const std::vector<std::string> order = {
        "ExtendedInfoExist", "ImageSizeCX",         "ImageSizeCY",     "ImageAspectCX",
        "ImageAspectCY",     "ImageHasTransparent", "SrcDuration",     "SrcFramerate",
        "SrcVideoCodec",     "SrcVideoBitrate",     "SrcAudioCodec",   "SrcAudioFrequency",
        "SrcAudioChannels",  "SrcAudioChannelMask", "SrcAudioBitrate", "MediaInfoExist"};
    EXPECT_EQ(keys, order); // "UseDisplayMatrix" 1 and no work area are left out
    // Property types of the property-set format: 0x0014 is a signed and 0x0015 an unsigned 64-bit
    // integer. Only the channel mask is unsigned.
    EXPECT_EQ(types["SrcVideoBitrate"], "0x0014");
    EXPECT_EQ(types["SrcAudioBitrate"], "0x0014");
    EXPECT_EQ(types["SrcAudioChannelMask"], "0x0015");
    EXPECT_EQ(Dump(path, "{17CF54CF-C51E-4689-AD96-C901EBFBB0FA}"), ""); // no proxy link

    // Capturing starts after the first load, whose own "Assign video stream" line would otherwise
    // be found. Its absence now shows that the open did not go back to the clip.
    qc::test::LogCapture log;
    auto reopened = NewVideo();
    ASSERT_TRUE(Open(*reopened, path));
    EXPECT_FALSE(log.Has("Assign video stream"));
    EXPECT_EQ(reopened->m_nImageSizeCX, 320);
    EXPECT_DOUBLE_EQ(reopened->GetDuration(), video->GetDuration());
    EXPECT_EQ(reopened->GetSrcAudioChannelMask(), video->GetSrcAudioChannelMask());
    EXPECT_EQ(reopened->GetSrcVideoBitrate(), video->GetSrcVideoBitrate());
    EXPECT_EQ(reopened->GetMediaInfoBlock().Chapters.size(), 2u);
    EXPECT_EQ(reopened->GetMediaInfoVersion(), 3);
}

TEST_F(MediaResourceOracle, StoredVideoDescriptionsThatSendBackToTheFile) {
    const auto clip = MakeTaggedClip();
    auto video = NewVideo();
    ASSERT_TRUE(video->LoadFromFile(clip.string()));
    const int fileAspectX = video->m_nImageAspectCX, fileAspectY = video->m_nImageAspectCY;
    struct Case {
        int cx, cy, ax, ay;
        bool reads;
    };
    // A stored 1920x0 has no usable height, so the open reads the clip and returns its 320x240 and
    // its aspect. A stored 320x240 with aspect 0x0 is accepted, and the aspect is filled from the
    // size.
    for (const Case c : {Case{1920, 0, 4, 3, true}, Case{320, 240, 0, 0, false}}) {
        video->m_nImageSizeCX = c.cx;
        video->m_nImageSizeCY = c.cy;
        video->m_nImageAspectCX = c.ax;
        video->m_nImageAspectCY = c.ay;
        const std::string path = Save(*video);
        // A new capture for each round, begun after the save, so the line from one case cannot
        // satisfy the next.
        qc::test::LogCapture log;
        auto reopened = NewVideo();
        ASSERT_TRUE(Open(*reopened, path));
        EXPECT_EQ(log.Has("Assign video stream"), c.reads) << c.cx << "x" << c.cy;
        EXPECT_EQ(reopened->m_nImageSizeCX, 320);
        // The file's aspect when read again, else the size for a stored 0x0.
        EXPECT_EQ(reopened->m_nImageAspectCX, c.reads ? fileAspectX : 320);
        EXPECT_EQ(reopened->m_nImageAspectCY, c.reads ? fileAspectY : 240);
    }
    // A packed library reads the file whatever is stored.
    const std::string path = Save(*video);
    // Set after the save, so it affects only the open. The record still holds 320x240 with aspect
    // 0x0 from the last case, which did not read the file by itself, so the log line below comes
    // from the packed flag.
    library->SetPackedFlag(1);
    qc::test::LogCapture log;
    ASSERT_TRUE(Open(*NewVideo(), path));
    EXPECT_TRUE(log.Has("Assign video stream"));
}

TEST_F(MediaResourceOracle, ProxyLinkIsKeptWhileTheProxyExists) {
    const auto clip = MakeTaggedClip();
    auto video = NewVideo();
    ASSERT_TRUE(video->LoadFromFile(clip.string()));
    // The proxy needs only to exist: these five bytes are no video, and "00ff" is not their MD5,
    // yet the link is kept.
    const std::string proxy = WriteFile(TestRoot() / "proxy.mp4", "proxy");
    video->SetProxyLink(proxy, "00ff");
    std::string path = Save(*video);
    auto reopened = NewVideo();
    ASSERT_TRUE(Open(*reopened, path));
    EXPECT_EQ(reopened->GetProxyFile(), proxy);
    EXPECT_EQ(reopened->GetProxyMD5(), "00ff");

    // The reopened resource took its link while the proxy was there. After the removal the link
    // must be gone following one save and one open; the test does not tell which of the two steps
    // drops it.
    std::filesystem::remove(proxy);
    path = Save(*reopened, "q.vproj"); // Save expects success
    auto again = NewVideo();
    ASSERT_TRUE(Open(*again, path));
    EXPECT_EQ(again->GetProxyFile(), "");
}

TEST_F(MediaResourceOracle, VideosTheResourceRefuses) {
    const std::string dir = (TestRoot() / "folder").string();
    std::filesystem::create_directories(dir);
    const auto clip = MakeTaggedClip();
    // The whole clip is read so that the truncated case can keep its first 10000 bytes: a real
    // beginning without the rest.
    const std::string bytes = qc::test::ReadFileBytes(clip);
    const auto sound = Make("tone.m4a", {SineSource(48000, 1)}, {"-c:a", "aac"});
    struct Case {
        std::string name, path, log;
    };
    // The rows must fail to load and leave no descriptor behind. An empty log text skips the log
    // check; the sound file has one because it is a readable file and must be refused for its
    // missing video track.
    const std::vector<Case> cases = {
        {"missing", (TestRoot() / "none.mp4").string(), ""},
        {"empty", WriteFile(TestRoot() / "empty.mp4", ""), ""},
        {"folder", dir, ""},
        {"truncated", WriteFile(TestRoot() / "cut.mp4", bytes.substr(0, 10000)), ""},
        {"random", WriteFile(TestRoot() / "noise.mp4", RandomBytes(200000, 3)), ""},
        {"sound only", sound.string(), "videoTracksCount=0"},
    };
    for (const Case& c : cases) {
        qc::test::LogCapture log;
        auto video = NewVideo();
        EXPECT_FALSE(video->LoadFromFile(c.path)) << c.name;
        EXPECT_FALSE(video->GetFileDesc()) << c.name;
        if (!c.log.empty()) {
            EXPECT_TRUE(log.Contains(qc::log::Info, c.log)) << c.name;
        }
    }
}

TEST_F(MediaResourceOracle, WorkAreaIsStoredOnlyWhenSetAndNeedsTwoValues) {
    QC_REQUIRE_TOOL("sox");
    const std::string wav = MakeWav();
    ASSERT_FALSE(wav.empty());
    auto audio = NewAudio();
    ASSERT_TRUE(audio->LoadFromFile(wav));
    std::optional<std::pair<int, int>> area = std::pair{100, 900};
    // std::move alone would leave the optional holding a value, as moving from an optional does
    // not empty it. The reset in MoveWorkArea does, and the next line relies on it.
    audio->SetWorkArea(std::move(area));
    EXPECT_FALSE(area.has_value());
    EXPECT_EQ(audio->GetWorkArea(), (std::pair{100, 900}));
    std::string path = Save(*audio);
    auto reopened = NewAudio();
    ASSERT_TRUE(Open(*reopened, path));
    EXPECT_EQ(reopened->GetWorkArea(), (std::pair{100, 900}));

    // Three values instead of two, which ReadWorkArea must refuse as a whole instead of taking the
    // first pair.
    EditSection(path, kAudioSection, [](auto& section) {
        const std::int32_t three[3] = {1, 2, 3};
        section.WriteIntArray("WorkArea", three, 3);
    });
    // Opened into the same resource, which still holds 100 to 900, so the check also shows that an
    // unusable stored area clears the old one.
    ASSERT_TRUE(Open(*reopened, path));
    EXPECT_FALSE(reopened->GetWorkArea());

    std::optional<std::pair<int, int>> none;
    // An empty argument clears the area, and WriteWorkArea then writes no key at all.
    audio->SetWorkArea(std::move(none));
    EXPECT_FALSE(audio->GetWorkArea());
    path = Save(*audio, "q.vproj");
    const std::string dump = Dump(path, "{5273A190-1DA3-4B97-BDD8-1C47D9E5D276}");
    // Proves that the dump worked. Without it, an empty dump would pass the check for the missing
    // key.
    EXPECT_NE(dump.find("SrcDuration"), std::string::npos);
    EXPECT_EQ(dump.find("WorkArea"), std::string::npos);
}

TEST_F(MediaResourceOracle, SoundsFromSoundAndVideoFiles) {
    QC_REQUIRE_TOOL("sox");
    const std::string wav = MakeWav();
    ASSERT_FALSE(wav.empty());
    auto audio = NewAudio();
    ASSERT_TRUE(audio->LoadFromFile(wav));
    // Exact, unlike the video's duration: 3 s at 48000 Hz are 144000 samples, which come to 3000
    // ms without a remainder.
    EXPECT_DOUBLE_EQ(audio->GetDuration(), 3000);
    EXPECT_EQ(audio->GetSrcAudioFrequency(), 48000);
    EXPECT_EQ(audio->GetSrcAudioChannels(), 2);
    auto probe = RunCommand(
        {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", wav});
    // ffprobe ends its answer with a line break, so one is added to the codec name before
    // comparing.
    EXPECT_EQ(audio->GetSrcAudioCodec() + "\n", probe.out);
    EXPECT_EQ(audio->GetMediaInfoVersion(), 3);

    // A stored duration of 0 sends the open back to the file.
    const std::string path = Save(*audio);
    // Only the duration is spoiled; the rest of the record stays as saved, so the return to the
    // file has this single cause.
    EditSection(path, kAudioSection,
                [](auto& section) { section.WriteDouble("SrcDuration", 0.0); });
    {
        qc::test::LogCapture log;
        auto reopened = NewAudio();
        ASSERT_TRUE(Open(*reopened, path));
        EXPECT_TRUE(log.Has("Assign audio stream"));
        EXPECT_DOUBLE_EQ(reopened->GetDuration(), 3000);
    }

    // A stream is copied into memory and read through the name it is given.
    IStreamPtr stream;
    // TakeMediaStream makes the given name the cached path, so the name has to be the real path of
    // the sound for the open that follows.
    ASSERT_GE(FileStream::Open(wav, false, &stream), 0);
    auto streamed = NewAudio();
    ASSERT_TRUE(streamed->LoadFromStream(stream.get(), wav));
    // The name is kept whole for a stream, folder included, whereas a load from a file keeps just
    // the name and extension.
    EXPECT_EQ(streamed->m_strFileName, wav);
    ASSERT_TRUE(streamed->m_MediaStream);
    EXPECT_EQ(streamed->m_nMediaSize, std::int64_t(std::filesystem::file_size(wav)));
    EXPECT_DOUBLE_EQ(streamed->GetDuration(), 3000);
    // TakeMediaStream returns false for a null stream, and the load must pass that on.
    EXPECT_FALSE(NewAudio()->LoadFromStream(nullptr, wav));

    const auto clip = MakeTaggedClip();
    auto fromVideo = NewAudio();
    ASSERT_TRUE(fromVideo->LoadFromFile(clip.string()));
    EXPECT_EQ(fromVideo->GetSrcAudioCodec(), "aac");
    // The block describes the whole file, so a sound taken from a video still lists the video
    // stream.
    EXPECT_EQ(fromVideo->GetMediaInfoBlock().VideoStreams.size(), 1u);

    const auto silent = Make("silent.mp4", {TestSource(64, 48, 25, 1)}, {"-c:v", "libx264"});
    auto none = NewAudio();
    // The same silent clip is refused as a sound but accepted as a video, whose audio facts then
    // keep their empty and zero defaults.
    EXPECT_FALSE(none->LoadFromFile(silent.string()));
    auto video = NewVideo();
    ASSERT_TRUE(video->LoadFromFile(silent.string()));
    EXPECT_EQ(video->GetSrcAudioCodec(), "");
    EXPECT_EQ(video->GetSrcAudioChannels(), 0);
    EXPECT_EQ(video->GetSrcAudioBitrate(), 0);
}

// The stages that complete a stored block from the file's.
TEST_F(MediaResourceOracle, StoredBlocksAreCompletedByStage) {
    const auto clip = MakeTaggedClip();
    auto desc = qc::library::CreateResourceFileDesc();
    ASSERT_TRUE(desc);
    ASSERT_GE(desc->OpenFile(nullptr, clip.string(), "", 0x1000000), 0);
    const TMediaInfo& file = desc->m_MediaInfo;
    ASSERT_EQ(file.VideoStreams.size(), 1u);
    ASSERT_EQ(file.Chapters.size(), 2u);

    // Made to differ from the file in title, flags, primaries and chapters, so the result shows
    // which parts a stage has replaced. The streams stay equal in number, so the block is not
    // replaced whole for that reason.
    TMediaInfo stored = file;
    stored.ReleaseStreamObjects();
    stored.Title = "stored";
    stored.ContentFlags = 4;
    stored.VideoStreams[0].ColorPrimaries = 77;
    stored.Chapters.resize(1);

    struct Case {
        const char* name;
        int stage;
        bool extraAudio;
        const char* title;
        int primaries;
        std::size_t chapters;
    };
    // Version 1 takes the file's primaries but keeps its title and single chapter. Version 2 keeps
    // 77 as well and gets chapters only when it has none. Stage 0 and a differing stream count
    // bring in the file's whole block, with its title and both chapters.
    for (const Case c :
         {Case{"version 1", 1, false, "stored", file.VideoStreams[0].ColorPrimaries, 1},
          Case{"version 2", 2, false, "stored", 77, 1},
          Case{"no chapters", 2, false, "stored", 77, 2},
          Case{"audio count differs", 3, true, "Clip title", file.VideoStreams[0].ColorPrimaries,
               2},
          Case{"none", 0, false, "Clip title", file.VideoStreams[0].ColorPrimaries, 2}}) {
        TMediaInfo block = stored;
        if (std::string(c.name) == "no chapters")
            block.Chapters.clear();
        // One more stream than stored makes the counts differ, which overrides the stage of 3.
        if (c.extraAudio)
            block.AudioStreams.emplace_back();
        int stage = c.stage;
        qc::library::CompleteMediaInfo(block, stage, *desc);
        EXPECT_EQ(stage, 3) << c.name;
        EXPECT_EQ(block.Title, c.title) << c.name;
        EXPECT_EQ(block.VideoStreams[0].ColorPrimaries, c.primaries) << c.name;
        EXPECT_EQ(block.Chapters.size(), c.chapters) << c.name;
        // Holds on both ways: the stored block was stripped above, and CompleteMediaInfo strips
        // the one it copies.
        EXPECT_FALSE(block.VideoStreams[0].Thumbnail) << c.name;
        // Only stage 1 merges flags into a kept block: the stored 4 must survive beside those of
        // the file.
        if (c.stage == 1) {
            EXPECT_EQ(block.ContentFlags, 4u | file.ContentFlags) << c.name;
        }
    }
}

} // namespace
