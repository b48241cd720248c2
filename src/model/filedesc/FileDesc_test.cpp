// The wrapper's rules that need no media: thumbnail sizes, output names, chapters, events, the
// storage form of the information block, and files that are not media at all.
#include "model/filedesc/FileDesc.h"

#include <gtest/gtest.h>

#include <mutex>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Sequence.h"
#include "platform/win/Log.h"

namespace {

// The width is fixed at 320 and the height follows the shape, cut down to a multiple of 16. An
// aspect pair wins over the pixel size: 720x576 at 4:3 gives 320 * 3 / 4 = 240, already a multiple
// of 16. Without a pair the pixels decide. A zero width falls back to 240 even when 16:9 is
// supplied, which would otherwise give 176. A very flat picture can reach zero: 1000x10 gives 3,
// cut down to 0, so callers must be ready for a height of 0.
TEST(FileDescTest, ThumbnailSizes) {
    struct Case {
        int w, h, ax, ay, th;
    } cases[] = {
        {1920, 1080, 0, 0, 176}, // 180 cut down to a multiple of 16
        {1920, 1080, 16, 9, 176}, {720, 576, 4, 3, 240}, {0, 0, 0, 0, 240},
        {0, 1080, 16, 9, 240},    {320, 240, 0, 0, 240}, {1000, 10, 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::int32_t tw = 0, th = 0;
        CFileDesc::ThumbnailSize(c.w, c.h, c.ax, c.ay, &tw, &th);
        EXPECT_EQ(tw, 320);
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h << " " << c.ax << ":" << c.ay;
    }
}

// Type 112 inside a VIDEO_TS folder, in either letter case, takes its name from the folder above
// and lands beside that folder, with the first letter raised. Type 110 at the same path keeps the
// ordinary rule of stem plus _New. For files on a disc the folder is replaced by the one passed
// in, as the source folder cannot be written to.
TEST(FileDescTest, DefaultOutputNames) {
    // These labels exercise the clean-up. MY_DISC:1 becomes My_disc_1: only the first letter stays
    // upper case and the colon turns into an underscore. In the odd one, angle brackets become
    // square ones, the double quote becomes a single quote, and the remaining special characters
    // become underscores. A label of blanks counts as no label and gives DVDVideo_New.
    std::string label = "MY_DISC:1", empty = "  ", odd = "a<b>c\"d?e*f|g/h\\i";
    struct Case {
        const char* path;
        int type;
        bool cd;
        const std::string* label;
        const char* expected;
    } cases[] = {
        {"D:\\Movies\\Clip.mp4", 121, false, nullptr, "D:\\Movies\\Clip_New.mp4"},
        {"/home/u/Movies/Clip.mp4", 121, false, nullptr, "/home/u/Movies/Clip_New.mp4"},
        {"D:\\Discs\\holiday\\VIDEO_TS\\VTS_01_1.VOB", 112, false, nullptr,
         "D:\\Discs\\Holiday_New.VOB"},
        {"/d/Discs/holiday/video_ts/VTS_01_1.VOB", 112, false, nullptr, "/d/Discs/Holiday_New.VOB"},
        {"/d/Discs/holiday/VIDEO_TS/VTS_01_1.VOB", 110, false, nullptr,
         "/d/Discs/holiday/VIDEO_TS/VTS_01_1_New.VOB"},
        {"/media/cd/VIDEO_TS/VTS_01_1.VOB", 112, true, &label, "/home/u/Videos/My_disc_1.VOB"},
        {"/media/cd/VIDEO_TS/VTS_01_1.VOB", 112, true, &empty, "/home/u/Videos/DVDVideo_New.VOB"},
        {"/media/cd/VIDEO_TS/VTS_01_1.VOB", 112, true, nullptr, "/home/u/Videos/DVDVideo_New.VOB"},
        {"/media/cd/VIDEO_TS/VTS_01_1.VOB", 112, true, &odd,
         "/home/u/Videos/A[b]c'd_e_f_g_h_i.VOB"},
        {"/media/cd/clip.mp4", 121, true, &label, "/home/u/Videos/clip_New.mp4"},
    };
    for (const auto& c : cases) {
        // The label matters only for type 112 on a disc. The last case passes one with type 121
        // and still expects the file's own stem with _New.
        auto out = CFileDesc::DeriveOutputName(c.path, c.type, c.cd, "/home/u/Videos/", c.label);
        EXPECT_EQ(out.file, c.expected) << c.path;
        EXPECT_EQ(out.onCdRom, c.cd);
    }
}

TEST(FileDescTest, ChapterEndingBeforeItsStartEndsAtItsStart) {
    auto tags = media::CreatePropertyBag();
    media::Ref<media::IPropertyBag> desc, c;
    tags->AddChild("ChaptersDesc", 0, 1, desc);
    desc->AddChild("Chapter", -1, 1, c);
    c->PutDouble("ChapterTime", 0, 5000);
    // The end of 1000 lies before the start of 5000, so the reader must raise it to 5000; a
    // chapter never gets a negative length. The entry is kept, with its title, not dropped.
    c->PutDouble("ChapterEndTime", 0, 1000);
    c->PutString("ChapterName", 0, "Backwards");
    // The same reference now points at a second child, so the following values belong to a new
    // chapter. It has a valid end that must come through unchanged, and no colour value, which
    // must leave HasColor false.
    desc->AddChild("Chapter", -1, 1, c);
    c->PutDouble("ChapterTime", 0, 6000);
    c->PutDouble("ChapterEndTime", 0, 9000);
    std::vector<TChapterInfo> chapters;
    CFileDesc::ReadContainerChapters(tags.Get(), chapters);
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_EQ(chapters[0].End, 5000);
    EXPECT_EQ(chapters[0].Title, "Backwards");
    EXPECT_EQ(chapters[1].End, 9000);
    EXPECT_FALSE(chapters[1].HasColor);
}

// Records the last value and the number of calls, and writes -1 to the flag so that the test can
// see whether the change travels back to whoever raised the event.
struct Listener : IFileEventListener {
    int calls = 0;
    std::int32_t value = 0;
    void OnFileEvent(std::int32_t v, std::int16_t* flag) override {
        ++calls;
        value = v;
        *flag = -1;
    }
};

TEST(FileDescTest, EventsReachOnlyTheFirstListenerAndOnlyForDispatchIdOne) {
    CFileDesc desc(nullptr);
    ASSERT_TRUE(desc.m_pMediaFile);
    Listener a, b, c;
    desc.AddListener(&a);
    desc.AddListener(&b);
    desc.AddListener(&c);
    desc.AttachEvents(nullptr);
    // The first argument is passed by value and the second by reference, as the byRef array
    // states. Only the second can carry a listener's change back to the caller.
    media::Value args[2] = {media::Value(std::int32_t(7)), media::Value(std::int16_t(0))};
    bool byRef[2] = {false, true};
    // An unknown dispatch id must be refused before a listener is called, hence the zero count on
    // the next line.
    EXPECT_EQ(desc.m_pMediaFile->Raise(2, args, byRef), E_NOTIMPL);
    EXPECT_EQ(a.calls, 0);
    EXPECT_EQ(desc.m_pMediaFile->Raise(1, args, byRef), S_OK);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.value, 7);
    EXPECT_EQ(b.calls + c.calls, 0);
    EXPECT_EQ(args[1], media::Value(std::int16_t(-1))); // the changed flag goes back by reference
    desc.DetachEvents();
    // After detaching, raising the event must leave the count at 1. The media file outlives the
    // connection here, so a link left in place would show up as a second call.
    desc.m_pMediaFile->Raise(1, args, byRef);
    EXPECT_EQ(a.calls, 1);
}

// Saves a filled block to a property bag, reads it into a fresh one and compares the two, then
// checks that a refused load changes nothing and that a copy can drop its stream objects alone.
TEST(MediaInfoTest, StorageFormRoundTripAndBounds) {
    TMediaInfo info;
    info.ContainerType = 121;
    info.ContentFlags = 1;
    info.Title = "T";
    info.Angle = "A";
    info.TimeCode = "01:00:00:00";
    TVideoStreamInfo v;
    v.CodecName = "h264";
    v.CodecId = 28;
    v.Width = 1920;
    v.Height = 1080;
    v.FrameRate = 29.97;
    v.Duration = 1234.5;
    v.ColorPrimaries = 9;
    TCameraMetaInfo meta;
    meta.ReelName = "R1";
    meta.TimeCode = "10:00:00:00";
    SetCameraMetaInfo(v, meta);
    info.VideoStreams.push_back(v);
    TAudioStreamInfo a;
    a.Name = "Track 1";
    a.ChannelMask = 0x63F;
    info.AudioStreams.push_back(a);
    // A point chapter, with equal start and end and no colour, sits next to a span that has both.
    // Together they cover the optional values, which are left out for the first and written for
    // the second.
    info.Chapters.push_back({0, 0, "Point", "", false, 0});
    info.Chapters.push_back({100, 200, "Span", "d", true, 0x00FF00});

    auto bag = media::CreatePropertyBag();
    // The section writes into this same bag under plain names, which is why the test can look up
    // ChapterEndTime0 in the bag directly and later overwrite a value there that the section
    // reads.
    auto section = MediaInfoBagSection(bag);
    ASSERT_TRUE(info.SaveMediaInfo(*section));
    EXPECT_FALSE(bag->Exists("ChapterEndTime0")); // only when it differs from the start
    EXPECT_FALSE(bag->Exists("ChapterColor0"));   // only when a colour is present
    EXPECT_TRUE(bag->Exists("ChapterColor1"));

    TMediaInfo back;
    ASSERT_TRUE(back.LoadMediaInfo(*section));
    EXPECT_EQ(back.Title, "T");
    ASSERT_EQ(back.VideoStreams.size(), 1u);
    // The comparison is exact, so the rate has to be stored at full double precision; rounding it
    // on the way through would fail here.
    EXPECT_EQ(back.VideoStreams[0].FrameRate, 29.97);
    EXPECT_EQ(back.VideoStreams[0].ColorPrimaries, 9);
    EXPECT_EQ(back.VideoStreams[0].MetaInfo.get().ReelName, "R1");
    EXPECT_EQ(back.VideoStreams[0].MetaInfo.get().TimeCode, "10:00:00:00");
    EXPECT_EQ(back.AudioStreams[0].ChannelMask, 0x63Fu);
    ASSERT_EQ(back.Chapters.size(), 2u);
    // No end was stored for this chapter, so loading has to fill it in from the start, which is 0.
    EXPECT_EQ(back.Chapters[0].End, 0);
    EXPECT_EQ(back.Chapters[1].End, 200);
    EXPECT_TRUE(back.Chapters[1].HasColor);
    EXPECT_EQ(back.Chapters[1].Color, 0x00FF00u);

    // A declared count beyond the maximum fails the load and leaves the block as it was.
    bag->PutInt64("VideoStreams", 0, 1 << 30);
    EXPECT_FALSE(back.LoadMediaInfo(*section));
    EXPECT_EQ(back.VideoStreams.size(), 1u);

    back.VideoStreams[0].ThumbWidth = 320;
    back.VideoStreams[0].Thumbnail = media::CreateVideoFrame();
    TMediaInfo copy = back;
    // Clears both the picture and its width in the copy, so a stream does not claim a thumbnail
    // size without having a thumbnail.
    copy.ReleaseStreamObjects();
    EXPECT_EQ(copy.VideoStreams[0].ThumbWidth, 0);
    EXPECT_FALSE(copy.VideoStreams[0].Thumbnail);
    EXPECT_TRUE(back.VideoStreams[0].Thumbnail); // the copy is its own block
}

// Transfer values 16 and 18 count only together with matching colour values: 9/16/9 is HDR, but
// 9/16/1 in range 1 is not. In range 2, transfer 16 is enough even with matrix and primaries of 1,
// while 18 is not. Wide primaries with transfer 1 stay non-HDR, so no single field decides.
TEST(MediaInfoTest, HdrTest) {
    struct Case {
        int matrix, transfer, primaries, range;
        bool hdr;
    } cases[] = {{9, 16, 9, 1, true}, {10, 18, 9, 1, true}, {9, 16, 1, 1, false},
                 {1, 1, 1, 1, false}, {1, 16, 1, 2, true},  {9, 1, 9, 1, false},
                 {1, 18, 1, 2, false}};
    for (const auto& c : cases) {
        TVideoStreamInfo v;
        v.ColorSpace = c.matrix;
        v.TransferCharacteristic = c.transfer;
        v.ColorPrimaries = c.primaries;
        v.ColorRange = c.range;
        EXPECT_EQ(IsHdrStream(v), c.hdr) << c.matrix << "/" << c.transfer << "/" << c.primaries;
    }
}

// Files that are not media: a negative result, the failure logged, the wrapper not opened.
TEST(FileDescTest, NonMediaFilesFailCleanly) {
    // The capture has to exist before the first open, since it is read only after all four
    // wrappers are gone.
    qc::test::LogCapture log;
    auto root = qc::test::TestRoot();
    qc::test::WriteFileBytes(root / "empty.mp4", "");
    std::string noise(40000, '\0');
    // The bytes come from a fixed formula, not a random source, so each run feeds the same noise
    // to the format detection.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    qc::test::WriteFileBytes(root / "noise.mp4", noise);
    std::filesystem::create_directories(root / "dir.mp4");
    for (std::string path : {(root / "missing.mp4").string(), (root / "empty.mp4").string(),
                             (root / "noise.mp4").string(), (root / "dir.mp4").string()}) {
        // Each path gets a new wrapper, so a state left behind by one failure cannot hide or cause
        // the next.
        CFileDesc desc(nullptr);
        LONG r = desc.OpenFile(nullptr, path, "", 0);
        EXPECT_LT(r, 0) << path;
        EXPECT_FALSE(desc.m_bOpened) << path;
        EXPECT_TRUE(desc.m_MediaInfo.VideoStreams.empty());
    }
    // Matches the start of the code only: a failing HRESULT has its top bit set and so begins with
    // 8 here, while the rest may differ with the kind of file.
    EXPECT_TRUE(log.Has("Failed open file = 0x8"));
    EXPECT_TRUE(log.Has("4 CFileDesc::OpenFile Failed open file"));
}

struct Choices : IChoiceList {
    // Starts with a leftover entry, so the sizes of 3 and 2 checked below hold only if filling
    // clears the list first.
    std::vector<std::pair<std::string, std::int32_t>> items{{"stale", 9}};
    void ClearChoices() override { items.clear(); }
    void AddChoice(const std::string& text, std::int32_t value) override {
        items.emplace_back(text, value);
    }
};

TEST(FileDescTest, AudioTrackChoices) {
    CFileDesc desc(nullptr);
    desc.m_MediaInfo.AudioStreams.resize(2);
    desc.m_MediaInfo.AudioStreams[0].Name = "Track 1";
    desc.m_MediaInfo.AudioStreams[1].Name = "Track 2";
    Choices withNone, plain;
    desc.FillAudioTrackList(&withNone, true);
    desc.FillAudioTrackList(&plain, false);
    ASSERT_EQ(withNone.items.size(), 3u);
    // The entry for no track carries -1 and comes first. Its text is only required not to be
    // empty, which leaves the wording free to change.
    EXPECT_EQ(withNone.items[0].second, -1);
    EXPECT_FALSE(withNone.items[0].first.empty());
    // The value is the index of the stream, not the row: with the extra entry on top, Track 2 sits
    // in row 2 but still carries 1.
    EXPECT_EQ(withNone.items[2], (std::pair<std::string, std::int32_t>("Track 2", 1)));
    ASSERT_EQ(plain.items.size(), 2u);
    EXPECT_EQ(plain.items[0], (std::pair<std::string, std::int32_t>("Track 1", 0)));
}

TEST(FileDescTest, OpticalDiscMounts) {
    // Lines in the form of the Linux mount table: device, mount point, file system, options. A
    // blank in a mount point is written as the octal escape \040, and the doubled backslash keeps
    // that escape in the text for the parser to decode.
    const std::string mounts = "/dev/sda1 / ext4 rw 0 0\n"
                               "/dev/sr0 /media/cd iso9660 ro 0 0\n"
                               "/dev/sr1 /media/my\\040disc udf ro 0 0\n"
                               "/dev/sdb1 /media/cd/inner ext4 rw 0 0\n";
    struct Case {
        const char* path;
        bool disc;
        const char* device;
    } cases[] = {
        {"/media/cd/VIDEO_TS/VTS_01_1.VOB", true, "/dev/sr0"},
        {"/media/cdrom/clip.mp4", false, ""},    // a name that only starts like the mount point
        {"/media/cd/inner/clip.mp4", false, ""}, // a deeper mount of another kind
        {"/media/my disc/clip.mp4", true, "/dev/sr1"}, // escaped blank in the table
        {"/home/u/clip.mp4", false, ""},
    };
    for (const auto& c : cases) {
        std::string device;
        // The deepest mount point that contains the path decides. For /media/cd/inner/clip.mp4
        // both /media/cd and /media/cd/inner match, and the ext4 one wins. Containment goes by
        // whole path parts, which keeps /media/cdrom out of /media/cd. The device stays empty when
        // the answer is no.
        EXPECT_EQ(FindOpticalDiscMount(c.path, mounts, &device), c.disc) << c.path;
        EXPECT_EQ(device, c.device) << c.path;
    }
}

// Without a media-file object the wrapper logs the failure and refuses to open.
TEST(FileDescTest, MediaFileObjectThatCannotBeCreated) {
    qc::test::LogCapture log;
    // The class registry is shared by the whole process, so the real factory is kept and put back
    // at the end; otherwise later tests could not create media files. The checks in between are
    // all EXPECT, which carry on after a failure, so the restore is still reached.
    const media::ClassFactory real = media::FindClass(media::CLSID_MediaFile);
    media::RegisterClass(media::CLSID_MediaFile, [] { return media::Ref<media::Object>(); });
    {
        CFileDesc desc(nullptr);
        EXPECT_FALSE(desc.m_pMediaFile);
        // A factory that yields a null object is reported as 0x8007000E, the out-of-memory
        // HRESULT.
        EXPECT_TRUE(log.Has("4 CFileDesc::CFileDesc Create interface fail: 0x8007000E"));
        EXPECT_LT(desc.OpenFile(nullptr, "/nonexistent.mp4", "", 0), 0);
        EXPECT_FALSE(desc.m_bOpened);
        // The remaining calls must cope with the null media file: no picture, a decoder state of
        // 0, and a release that does nothing harmful.
        EXPECT_FALSE(desc.ReadThumbnail(0));
        EXPECT_EQ(desc.GetUsedHWDecoderState(), 0);
        desc.FreeResources(1);
    }
    media::RegisterClass(media::CLSID_MediaFile, real);
}

// A generated source (the silence and filler source standing in for a project's emulator): its
// streams as the source describes them, and a destination descriptor.
TEST(FileDescTest, OpenSourceReadsAGeneratedSource) {
    // Runs once with a stereo track and once with video only, so the stream count and the audio
    // list are checked both present and absent.
    for (int channels : {2, 0}) {
        auto profile = media::CreatePropertyBag();
        media::Ref<media::IPropertyBag> entry;
        media::VideoFormatInfo video;
        video.width = 320;
        video.height = 240;
        video.frameRate = 30;
        profile->AddChild("VideoStreamInfo", -1, media::kChildElement, entry);
        entry->Put("AVFormat", 0, media::Value(media::CreateVideoFormat(video)));
        if (channels) {
            media::AudioFormatInfo audio;
            audio.sampleRate = 48000;
            audio.channels = channels;
            // Reuses the reference for a new child; the video entry stays alive in the profile,
            // which owns it.
            profile->AddChild("AudioStreamInfo", -1, media::kChildElement, entry);
            entry->Put("AVFormat", 0, media::Value(media::CreateAudioFormat(audio)));
        }
        media::Ref<media::IMediaFile> source;
        ASSERT_EQ(media::create(media::CLSID_SilenceSource, source), S_OK);
        ASSERT_EQ(source->SetProfile(profile.Get()), S_OK);
        auto open = media::CreatePropertyBag();
        open->PutInt("Operation", 0, 1);
        open->PutInt("OperationMode", 0, 3);

        qc::test::LogCapture log;
        CFileDesc desc(nullptr);
        ASSERT_EQ(desc.OpenSource(open.Get(), "Project 1", 0, source.Get()), 0);
        // The length is set on the source only after the wrapper has opened it, so the wrapper
        // cannot know it yet. The PostOpenFile call that follows reads the streams again and picks
        // it up.
        ASSERT_EQ(media::Query<media::IDurationControl>(source)->SetDuration(-1, 4500), S_OK);
        ASSERT_EQ(desc.PostOpenFile(true), 0); // durations after the owner set them
        EXPECT_TRUE(desc.m_bOpened);
        EXPECT_EQ(desc.m_FileName, "Project 1");
        ASSERT_EQ(desc.m_nVideoStreams, 1);
        const auto& v = desc.m_MediaInfo.VideoStreams.at(0);
        EXPECT_EQ(v.Width, 320);
        EXPECT_EQ(v.Height, 240);
        EXPECT_EQ(v.FrameRate, 30);
        EXPECT_EQ(v.Duration, 4500);
        // Derived from the length in milliseconds and the rate: 4500 * 30 / 1000 = 135.
        EXPECT_EQ(v.FramesCount, 135);
        media::Ref<media::Object> format;
        ASSERT_EQ(desc.m_pMediaFile->GetVideoFormat(-1, format), S_OK);
        // Only the low byte of the pixel format names the layout being compared, so the higher
        // bits are masked off.
        EXPECT_EQ(media::Query<media::IVideoFormat>(format)->GetInfo().pixelFormat & 0xFF,
                  media::kPixelFormatBGRA);
        EXPECT_EQ(desc.m_nAudioStreams, channels ? 1 : 0);
        if (channels) {
            EXPECT_EQ(desc.m_MediaInfo.AudioStreams.at(0).SampleRate, 48000);
            EXPECT_EQ(desc.m_MediaInfo.AudioStreams.at(0).Channels, 2);
            EXPECT_EQ(desc.m_MediaInfo.AudioStreams.at(0).Duration, 4500);
        }
        ASSERT_TRUE(desc.m_pDstFileDesc);
        EXPECT_TRUE(log.Has("Created DstFileDesc = "));
        // The destination descriptor refers back to the wrapper that made it, as a plain pointer
        // to this very object.
        EXPECT_EQ(desc.m_pDstFileDesc->GetSources(), std::vector<CFileDesc*>{&desc});
    }

    // Not a source: refused, nothing opened.
    CFileDesc desc(nullptr);
    // A property bag is a valid object but not a media file, so it must be refused with the same
    // code as a null source.
    auto notSource = media::CreatePropertyBag();
    EXPECT_EQ(desc.OpenSource(nullptr, "X", 0, notSource.Get()), E_NOINTERFACE);
    EXPECT_EQ(desc.OpenSource(nullptr, "X", 0, nullptr), E_NOINTERFACE);
    EXPECT_FALSE(desc.m_bOpened);
    EXPECT_FALSE(desc.m_pDstFileDesc);
}

} // namespace

namespace {

// A wrapper opened on a proxy hands its media file over and is left empty, so releasing it closes
// nothing the other wrapper reads.
TEST(FileDescTest, ProxyTakeOverAndOutputProfile) {
    CFileDesc* a = nullptr;
    CFileDesc* b = nullptr;
    CreateFileDesc(&a, nullptr);
    CreateFileDesc(&b, nullptr);
    auto profile = media::CreatePropertyBag();
    // Gives the donor a media file directly and marks it as opened by hand, so the hand-over can
    // be tested without a real proxy on disk.
    ASSERT_EQ(media::create(media::CLSID_MediaFile, b->m_pMediaFile), S_OK);
    // Kept for comparing identity: the receiver must end up with this same object, not a copy or a
    // newly opened one.
    media::IMediaFile* taken = b->m_pMediaFile.Get();
    b->m_bOpened = 1;
    a->TakeOverProxy(*b, "/media/proxy.mp4");
    EXPECT_EQ(a->m_pProxyMediaFile.Get(), taken);
    EXPECT_EQ(a->m_ProxyFilePath, "/media/proxy.mp4");
    EXPECT_TRUE(a->m_bProxyOpened);
    EXPECT_FALSE(b->m_pMediaFile);
    EXPECT_FALSE(b->m_bOpened);
    // Released before the other wrapper is used further, which is the order in which a shared or
    // closed media file would cause trouble.
    b->Release();

    a->SetOutputProfile(profile.Get());
    EXPECT_EQ(a->GetOutputProfile(), profile.Get());
    // Passing null clears the stored profile instead of being ignored.
    a->SetOutputProfile(nullptr);
    EXPECT_FALSE(a->GetOutputProfile());
    a->SendReleaseRequest(-2, 0x10007); // an unopened media file takes it without harm
    a->Release();
}

} // namespace
