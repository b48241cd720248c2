// The reader against clips made by the ffmpeg program, and its frames against the frames ffmpeg
// gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/media/core/MediaSource.h"
#include "platform/media/core/SeekAbandon.h"

#include "platform/media/classes/Create.h"
#include "platform/media/reader/FfmpegUtil.h"
#include "platform/media/reader/Reader.h"
#include "platform/media/reader/TestClips.h"

#include "LogCapture.h"

namespace media {
namespace {

using namespace media::testclips;

Ref<IMediaFile> OpenFile(const std::string& path, Result* result = nullptr,
                         std::function<void(IPropertyBag&)> extra = {}) {
    Ref<IMediaFile> file;
    EXPECT_EQ(create(CLSID_MediaFile, file), S_OK);
    auto request = CreatePropertyBag();
    request->PutInt("Operation", 0, 1);
    request->PutInt("OperationMode", 0, 1);
    request->PutString("FileName", 0, path);
    if (extra)
        extra(*request);
    Result r = file->Command(kFileCommandOpen, request.Get(), nullptr);
    if (result)
        *result = r;
    return SUCCEEDED(r) ? file : Ref<IMediaFile>();
}

TEST(MediaFileOracleTest, ReportsStreamsFormatsTagsAndChapters) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip = MakeTaggedClip();
    auto file = OpenFile(clip.string());
    ASSERT_TRUE(file);
    std::int32_t type = 0, videos = 0, audios = 0, datas = 0;
    EXPECT_EQ(file->GetFileType(&type), S_OK);
    EXPECT_EQ(type, 121);
    file->GetVideoStreamCount(&videos);
    file->GetAudioStreamCount(&audios);
    file->GetDataStreamCount(&datas);
    EXPECT_EQ(videos, 1);
    EXPECT_EQ(audios, 1);
    EXPECT_EQ(datas, 0); // the chapter-title and time-code tracks are not media streams

    Ref<Object> fmtObj;
    ASSERT_EQ(file->GetVideoFormat(-1, fmtObj), S_OK);
    auto video = Query<IVideoFormat>(fmtObj)->GetInfo();
    EXPECT_EQ(video.codecName, "h264");
    EXPECT_EQ(video.codecId, 28);
    EXPECT_EQ(video.fccHandler, 0x31637661u); // "avc1"
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);
    EXPECT_DOUBLE_EQ(video.frameRate, 25.0);
    EXPECT_EQ(video.aspectX, 4);
    EXPECT_EQ(video.aspectY, 3);
    EXPECT_FALSE(video.hasTransparency);
    auto color = Query<IColorInfo>(fmtObj)->GetColor();
    EXPECT_EQ(color.primaries, 1);
    EXPECT_EQ(color.transfer, 1);
    EXPECT_EQ(color.matrix, 1);
    double duration = 0;
    ASSERT_EQ(file->GetVideoDuration(-1, &duration), S_OK);
    EXPECT_NEAR(duration, 6000, 40);

    ASSERT_EQ(file->GetAudioFormat(-1, fmtObj), S_OK);
    auto audio = Query<IAudioFormat>(fmtObj)->GetInfo();
    EXPECT_EQ(audio.codecName, "aac");
    EXPECT_EQ(audio.codecId, 0x15002);
    EXPECT_EQ(audio.sampleRate, 48000);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_EQ(audio.channelMask, 3u);

    Ref<Object> tagsObj;
    ASSERT_EQ(file->GetTags(tagsObj), S_OK);
    auto tags = Query<IPropertyBag>(tagsObj);
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->GetString("Title", 0, ""), "Clip title");
    EXPECT_EQ(tags->GetString("CreationTime", 0, ""), "2021-05-06T07:08:09.000000Z");
    EXPECT_EQ(tags->GetString("timecode", 0, ""), "01:00:00:00");
    Ref<IPropertyBag> chapters, chapter;
    ASSERT_EQ(tags->GetChild("ChaptersDesc", 0, 1, chapters), S_OK);
    ASSERT_EQ(chapters->GetCount("Chapter"), 2);
    ASSERT_EQ(chapters->GetChild("Chapter", 1, 1, chapter), S_OK);
    EXPECT_DOUBLE_EQ(chapter->GetDouble("ChapterTime", 0, -1), 2000);
    EXPECT_DOUBLE_EQ(chapter->GetDouble("ChapterEndTime", 0, -1), 6000);
    EXPECT_EQ(chapter->GetString("ChapterName", 0, ""), "Main part");

    std::int16_t seekable = 0;
    ASSERT_EQ(file->GetCapability(-2, kCapabilitySeek, &seekable), S_OK);
    EXPECT_EQ(seekable, -1);
    Value v;
    ASSERT_EQ(file->GetProperty("GoProExist", v), S_OK);
    EXPECT_EQ(v, Value(false));

    Ref<Object> decoder, params;
    ASSERT_EQ(file->GetVideoDecoder(0, -1, decoder), S_OK);
    auto control = Query<IDecoderControl>(decoder);
    ASSERT_TRUE(control);
    ASSERT_EQ(control->Command(kDecoderParameters, 0, &params), S_OK);
    EXPECT_EQ(Query<IPropertyBag>(params)->GetInt("UsedHWDecoderState", 0, -1), 0);
    ASSERT_EQ(control->Command(kDecoderCameraMetadata, 0, &params), S_OK);
    EXPECT_EQ(Query<IPropertyBag>(params)->GetString("TimeCode", 0, ""), "01:00:00:00");
}

// A clip of variable frame rate (two seconds at 60 frames a second, then 20) gives its average
// rate, as ffprobe's avg_frame_rate has it, not its fastest (it read 60 fps).
TEST(MediaFileOracleTest, AVariableRateClipGivesItsAverageRate) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("ffprobe");
    auto clip = testclips::Make("vfr.mp4", {testclips::TestSource(160, 120, 60, 6)},
                                {"-vf", "select='lt(n\\,120)+not(mod(n\\,3))'", "-vsync", "vfr",
                                 "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.empty());
    auto probe = qc::test::RunCommand({qc::test::FindTool("ffprobe"), "-v", "error",
                                       "-select_streams", "v:0", "-show_entries",
                                       "stream=avg_frame_rate", "-of", "csv=p=0", clip.string()});
    int num = 0, den = 0;
    ASSERT_EQ(std::sscanf(probe.out.c_str(), "%d/%d", &num, &den), 2) << probe.out;
    auto file = OpenFile(clip.string());
    ASSERT_TRUE(file);
    Ref<Object> fmtObj;
    ASSERT_EQ(file->GetVideoFormat(-1, fmtObj), S_OK);
    const double rate = Query<IVideoFormat>(fmtObj)->GetInfo().frameRate;
    EXPECT_NEAR(rate, double(num) / den, 0.01);
    EXPECT_LT(rate, 40.0);
}

// The frame shown at a time equals ffmpeg's own BGRA conversion of that frame, byte for byte.
// How many of the process's descriptors are open on the file.
using qc::test::DescriptorsOn;

std::string FrameBytes(IMediaFile& file, double ms) {
    Ref<Object> obj;
    if (file.Seek(-1, kSeekShown, ms) != S_OK || file.ReadFrame(-1, 0, obj) != S_OK)
        return {};
    auto frame = Query<IVideoFrame>(obj);
    std::int32_t pitch = 0;
    const std::uint8_t* row = frame->GetPlane(0, &pitch);
    std::string bytes;
    for (int y = 0; y < 240; ++y, row += pitch)
        bytes.append(reinterpret_cast<const char*>(row), 320 * 4);
    return bytes;
}

// Many files open on one clip probe it once and hold one descriptor until one of them reads; each
// reads its frames with its own demuxer, as a file opened alone does. A clip replaced on disk is
// probed again.
TEST(MediaFileOracleTest, FilesOfOneClipShareOneProbeAndTheDecoderThatReads) {
    QC_REQUIRE_TOOL("ffmpeg");
    const auto clip = std::filesystem::canonical(MakeTaggedClip("shared.mp4"));
    const std::size_t held = ff::HeldProbeCount();
    std::vector<Ref<IMediaFile>> files;
    for (int i = 0; i < 50; ++i) {
        files.push_back(OpenFile(clip.string()));
        ASSERT_TRUE(files.back());
    }
    EXPECT_EQ(ff::HeldProbeCount(), held + 1);
    EXPECT_EQ(DescriptorsOn(clip), 1);
    double duration = 0;
    ASSERT_EQ(files[49]->GetVideoDuration(-1, &duration), S_OK);
    EXPECT_NEAR(duration, 6000, 40);

    const std::string first = FrameBytes(*files[0], 2530);
    ASSERT_EQ(first.size(), 320u * 240u * 4u);
    EXPECT_EQ(DescriptorsOn(clip), 2);
    // Another file of the clip is given its pictures by the first file's decoder.
    EXPECT_EQ(FrameBytes(*files[1], 1000).size(), first.size());
    EXPECT_EQ(FrameBytes(*files[1], 2530), first);
    EXPECT_EQ(DescriptorsOn(clip), 2);
    // Reading on from there, it reads with its own demuxer.
    Ref<Object> next;
    ASSERT_EQ(files[1]->ReadFrame(-1, 0, next), S_OK);
    ASSERT_TRUE(Query<IMediaSample>(next));
    EXPECT_DOUBLE_EQ(Query<IMediaSample>(next)->GetStart(), 2560);
    EXPECT_EQ(DescriptorsOn(clip), 3);
    // Releasing everything closes a file's demuxer; the next read opens it again and goes on
    // after the last frame given out.
    ASSERT_EQ(files[1]->ReleaseResources(-2, kReleaseAll), S_OK);
    EXPECT_EQ(DescriptorsOn(clip), 2);
    ASSERT_EQ(files[1]->ReadFrame(-1, 0, next), S_OK);
    ASSERT_TRUE(Query<IMediaSample>(next));
    EXPECT_DOUBLE_EQ(Query<IMediaSample>(next)->GetStart(), 2600);
    EXPECT_EQ(DescriptorsOn(clip), 3);

    // Replaced by a shorter clip: a new open sees it, the files open before keep their probe.
    const auto shorter = Make("shorter.mp4", {TestSource(320, 240, 25, 2)},
                              {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(shorter.empty());
    std::filesystem::rename(shorter, clip);
    auto fresh = OpenFile(clip.string());
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->GetVideoDuration(-1, &duration), S_OK);
    EXPECT_NEAR(duration, 2000, 40);
    EXPECT_EQ(ff::HeldProbeCount(), held + 2);
    // An old file whose clip lost its audio stream refuses to read rather than misread.
    Ref<Object> obj;
    EXPECT_TRUE(FAILED(files[2]->ReadFrame(-1, 0, obj)));

    files.clear();
    fresh.Reset();
    EXPECT_EQ(ff::HeldProbeCount(), held);
}

// A refresh (a file still being written) probes again the file that was opened, with what the open
// asked for: the request document stays the caller's, who may use it for another open meanwhile.
TEST(MediaFileOracleTest, RefreshReopensTheFileOpenedWhateverItsRequestBecame) {
    QC_REQUIRE_TOOL("ffmpeg");
    const auto clip = MakeTaggedClip("growing.mp4");
    const auto other = Make("other.mp4", {TestSource(160, 120, 25, 2)},
                            {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.empty());
    ASSERT_FALSE(other.empty());
    Ref<IMediaFile> file;
    ASSERT_EQ(create(CLSID_MediaFile, file), S_OK);
    auto request = CreatePropertyBag();
    request->PutInt("Operation", 0, 1);
    request->PutInt("OperationMode", 0, 1);
    request->PutString("FileName", 0, clip.string());
    request->PutBool("OnlyVideoOpen", 0, true);
    ASSERT_EQ(file->Command(kFileCommandOpen, request.Get(), nullptr), S_OK);
    // The caller opens another file with the same document (as a proxy is opened).
    request->PutString("FileName", 0, other.string());
    request->PutBool("OnlyVideoOpen", 0, false);

    auto growing = Query<IGrowingFile>(file);
    ASSERT_TRUE(growing);
    ASSERT_EQ(growing->Refresh(), S_OK);
    double duration = 0;
    std::int32_t audios = -1;
    ASSERT_EQ(file->GetVideoDuration(-1, &duration), S_OK);
    EXPECT_NEAR(duration, 6000, 40);
    file->GetAudioStreamCount(&audios);
    EXPECT_EQ(audios, 0); // still opened for its video alone

    // The file itself changed on disk: the refresh sees it.
    const auto shorter = Make("growing-now.mp4", {TestSource(320, 240, 25, 3)},
                              {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(shorter.empty());
    std::filesystem::rename(shorter, clip);
    ASSERT_EQ(growing->Refresh(), S_OK);
    ASSERT_EQ(file->GetVideoDuration(-1, &duration), S_OK);
    EXPECT_NEAR(duration, 3000, 40);
}

TEST(MediaFileOracleTest, SeekGivesTheFrameShownAtTheTimeAsFfmpegConvertsIt) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip = MakeTaggedClip();
    auto file = OpenFile(clip.string());
    ASSERT_TRUE(file);
    ASSERT_EQ(file->Seek(-1, kSeekShown, 2530), S_OK);
    Ref<Object> obj;
    ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
    auto frame = Query<IVideoFrame>(obj);
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(Query<IMediaSample>(obj)->GetStart(), 2520); // frame 63 starts at 2520 ms
    EXPECT_DOUBLE_EQ(Query<IMediaSample>(obj)->GetDuration(), 40);

    auto raw = qc::test::TestRoot() / "f63.raw";
    auto r = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-i",
                                   clip.string(), "-vf", "select=eq(n\\,63)", "-frames:v", "1",
                                   "-pix_fmt", "bgra", "-f", "rawvideo", raw.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected = qc::test::ReadFileBytes(raw);
    ASSERT_EQ(expected.size(), 320u * 240u * 4u);
    std::int32_t pitch = 0;
    const std::uint8_t* row = frame->GetPlane(0, &pitch);
    std::size_t differing = 0;
    for (int y = 0; y < 240; ++y, row += pitch)
        differing += std::memcmp(row, expected.data() + std::size_t(y) * 320 * 4, 320 * 4) != 0;
    EXPECT_EQ(differing, 0u);

    // Reading on gives the next frame; after the decoders are released reading goes on where it
    // was.
    ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
    EXPECT_DOUBLE_EQ(Query<IMediaSample>(obj)->GetStart(), 2560);
    ASSERT_EQ(file->ReleaseResources(-2, kReleaseAll), S_OK);
    ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
    EXPECT_DOUBLE_EQ(Query<IMediaSample>(obj)->GetStart(), 2600);

    // A seek past the end gives the last frame; reading on gives the end.
    ASSERT_EQ(file->Seek(-1, kSeekShown, 10000), S_OK);
    ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
    EXPECT_DOUBLE_EQ(Query<IMediaSample>(obj)->GetStart(), 5960);
    EXPECT_EQ(file->ReadFrame(-1, 0, obj), S_FALSE);
    EXPECT_FALSE(obj);
}

// A transport stream has no index of key frames: a seek into a long group of pictures still gives
// the frame shown at the time, not the next key frame.
TEST(MediaFileOracleTest, SeekWithoutAKeyFrameIndexGivesTheFrameAtTheTime) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip =
        Make("long-gop.ts", {TestSource(160, 120, 10, 20)},
             {"-c:v", "libx264", "-preset", "ultrafast", "-g", "300", "-bf", "0", "-f", "mpegts"});
    auto file = OpenFile(clip.string());
    ASSERT_TRUE(file);
    for (double at : {4000.0, 12350.0, 0.0}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(file->Seek(-1, kSeekShown, at), S_OK);
        Ref<Object> obj;
        ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
        EXPECT_DOUBLE_EQ(Query<IMediaSample>(obj)->GetStart(), std::floor(at / 100) * 100) << at;
    }
}

struct ShownFrame {
    double start = -1;
    std::string bytes;
    bool operator==(const ShownFrame&) const = default;
};

ShownFrame Shown(const Ref<Object>& obj) {
    ShownFrame out;
    auto frame = Query<IVideoFrame>(obj);
    if (!frame)
        return out;
    out.start = Query<IMediaSample>(obj)->GetStart();
    std::int32_t pitch = 0;
    const std::uint8_t* row = frame->GetPlane(0, &pitch);
    const std::size_t width = std::size_t(frame->GetWidth()) * 4;
    for (int y = 0; y < frame->GetHeight(); ++y, row += pitch)
        out.bytes.append(reinterpret_cast<const char*>(row), width);
    return out;
}

ShownFrame SeekAndRead(IMediaFile& file, double at) {
    Ref<Object> obj;
    EXPECT_EQ(file.Seek(-1, kSeekShown, at), S_OK) << at;
    EXPECT_EQ(file.ReadFrame(-1, 0, obj), S_OK) << at;
    return Shown(obj);
}

int DemuxerSeeks(const qc::test::LogCapture& log) {
    int n = 0;
    for (const auto& e : log.Entries())
        n += e.function == "CMediaFile::SeekTo" || e.function == "CMediaFile::SeekBackFurther";
    return n;
}

// A seek to each frame time in turn decodes on instead of sending the demuxer back, and gives the
// frames a reader that seeks afresh gives, as ffmpeg decodes them; backward seeks, jumps over key
// frames and a release of the decoders in between change nothing.
TEST(MediaFileOracleTest, SeeksInTurnDecodeOnAndGiveTheFramesOfFreshSeeks) {
    QC_REQUIRE_TOOL("ffmpeg");
    // H.264 (x264's fastest preset has no B-frames; "medium" has).
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
    auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"gop50-bframes.mp4", with(h264, {"-preset", "medium", "-g", "50", "-bf", "3"})},
        {"gop1.mp4", with(h264, {"-preset", "ultrafast", "-g", "1"})},
        {"ffv1.mkv", {"-c:v", "ffv1", "-pix_fmt", "yuv420p"}},
        {"gop30-no-index.ts",
         with(h264, {"-preset", "medium", "-g", "30", "-bf", "2", "-f", "mpegts"})},
        {"vfr.mkv", with(h264, {"-preset", "ultrafast", "-g", "40", "-vf",
                                "select='not(eq(mod(n\\,4)\\,1))'", "-fps_mode", "vfr"})},
    };
    // One ffmpeg run writes every clip and one decodes them all to BGRA in order (each run of
    // the program costs more than these small clips).
    const std::size_t frameBytes = 160u * 120u * 4u;
    std::vector<std::string> make = TestSource(160, 120, 25, 4);
    make.insert(make.begin(), {qc::test::FindTool("ffmpeg"), "-v", "error", "-y"});
    std::vector<std::string> decode = {qc::test::FindTool("ffmpeg"), "-v", "error", "-y"};
    for (const Case& c : cases) {
        make.insert(make.end(), c.args.begin(), c.args.end());
        make.push_back((qc::test::TestRoot() / c.name).string());
        decode.insert(decode.end(), {"-i", (qc::test::TestRoot() / c.name).string()});
    }
    for (std::size_t i = 0; i < std::size(cases); ++i)
        decode.insert(decode.end(),
                      {"-map", std::to_string(i) + ":v", "-fps_mode", "passthrough", "-pix_fmt",
                       "bgra", "-f", "rawvideo",
                       (qc::test::TestRoot() / (std::string(cases[i].name) + ".bgra")).string()});
    auto made = qc::test::RunCommand(make);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto decoded = qc::test::RunCommand(decode);
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clip = qc::test::TestRoot() / c.name;
        // The frames in order as ffmpeg converts them to BGRA.
        const std::string all =
            qc::test::ReadFileBytes(qc::test::TestRoot() / (std::string(c.name) + ".bgra"));
        ASSERT_EQ(all.size() % frameBytes, 0u);
        ASSERT_GT(all.size(), 0u);

        // Read in order, the frames are ffmpeg's.
        auto linear = OpenFile(clip.string());
        ASSERT_TRUE(linear);
        std::vector<ShownFrame> frames;
        for (Ref<Object> obj; linear->ReadFrame(-1, 0, obj) == S_OK;)
            frames.push_back(Shown(obj));
        ASSERT_EQ(frames.size(), all.size() / frameBytes);
        for (std::size_t i = 0; i < frames.size(); ++i)
            ASSERT_TRUE(frames[i].bytes == all.substr(i * frameBytes, frameBytes)) << i;

        // Every frame time and every 30 ms in turn: no demuxer seek after the first.
        auto file = OpenFile(clip.string());
        ASSERT_TRUE(file);
        std::vector<double> times;
        for (const auto& f : frames)
            times.push_back(f.start);
        for (double t = 0; t < 4200; t += 30)
            times.push_back(t);
        std::sort(times.begin(), times.end());
        std::vector<ShownFrame> shown = {SeekAndRead(*file, times[0])};
        qc::test::LogCapture log;
        for (std::size_t i = 1; i < times.size(); ++i)
            shown.push_back(SeekAndRead(*file, times[i]));
        EXPECT_EQ(DemuxerSeeks(log), 0);
        for (std::size_t i = 0; i < times.size(); ++i) {
            auto it = std::find_if(frames.rbegin(), frames.rend(),
                                   [&](const ShownFrame& f) { return f.start <= times[i] + 1e-3; });
            ASSERT_NE(it, frames.rend());
            ASSERT_TRUE(shown[i] == *it) << times[i] << " gave " << shown[i].start;
        }

        // Jumps forward and back, a read on without a seek and a release of the decoders, each
        // against a fresh reader's seek.
        for (double t : {100.0, 1900.0, 1000.0, 1010.0, 3500.0, -1.0, 3600.0, -2.0, 3700.0, 3800.0,
                         9000.0, 9040.0, 200.0, 260.0}) {
            SCOPED_TRACE(t);
            Ref<Object> obj;
            if (t == -1.0) {
                ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
                continue;
            }
            if (t == -2.0) {
                ASSERT_EQ(file->ReleaseResources(-2, kReleaseAll), S_OK);
                continue;
            }
            auto fresh = OpenFile(clip.string());
            ASSERT_TRUE(fresh);
            const ShownFrame expected = SeekAndRead(*fresh, t);
            ASSERT_TRUE(SeekAndRead(*file, t) == expected) << expected.start;
            ASSERT_EQ(fresh->ReadFrame(-1, 0, obj), file->ReadFrame(-1, 0, obj));
        }
    }
}

// H.264 and HEVC with B-frames that nothing refers to (x264's and x265's "fast" preset, as a
// camera or an export writes them): a seek decodes on from the key frame without the pictures it
// does not show, and still gives the frame of a plain decode at key frames, within a group of
// pictures, between two frame times and at the end, in MP4 and Matroska; a seek asked for and
// replaced by another before any read gives the second one's frame.
TEST(MediaFileOracleTest, SeeksLeaveOutPicturesNotShownAndGiveThePlainDecodesFrames) {
    QC_REQUIRE_TOOL("ffmpeg");
    const char* names[] = {"bpyramid.mp4", "bpyramid.mkv", "hevc.mp4", "hevc.mkv"};
    const std::size_t frameBytes = 160u * 120u * 4u;
    std::vector<std::string> make = TestSource(160, 120, 25, 8);
    make.insert(make.begin(), {qc::test::FindTool("ffmpeg"), "-v", "error", "-y"});
    std::vector<std::string> decode = {qc::test::FindTool("ffmpeg"), "-v", "error", "-y"};
    for (const std::string name : names) {
        if (name.starts_with("hevc"))
            make.insert(make.end(), {"-c:v", "libx265", "-x265-params", "log-level=error"});
        else
            make.insert(make.end(), {"-c:v", "libx264"});
        make.insert(make.end(), {"-preset", "fast", "-g", "50", "-pix_fmt", "yuv420p",
                                 (qc::test::TestRoot() / name).string()});
        decode.insert(decode.end(), {"-i", (qc::test::TestRoot() / name).string()});
    }
    for (std::size_t i = 0; i < std::size(names); ++i)
        decode.insert(decode.end(),
                      {"-map", std::to_string(i) + ":v", "-fps_mode", "passthrough", "-pix_fmt",
                       "bgra", "-f", "rawvideo",
                       (qc::test::TestRoot() / (std::string(names[i]) + ".bgra")).string()});
    auto made = qc::test::RunCommand(make);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto decoded = qc::test::RunCommand(decode);
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const auto clip = qc::test::TestRoot() / name;
        const std::string all =
            qc::test::ReadFileBytes(qc::test::TestRoot() / (std::string(name) + ".bgra"));
        ASSERT_EQ(all.size(), 200 * frameBytes);
        // The frame a plain decode shows at a time (25 fps from 0).
        auto plain = [&](double at) {
            const std::size_t n = std::min<std::size_t>(199, std::size_t(std::floor(at / 40)));
            return ShownFrame{double(n) * 40, all.substr(n * frameBytes, frameBytes)};
        };
        qc::test::LogCapture log;
        for (double at : {0.0, 2000.0, 4000.0, 1230.0, 2999.0, 3480.0, 5010.0, 1234.5, 1960.0,
                          7960.0, 7999.0, 20000.0}) {
            SCOPED_TRACE(at);
            auto file = OpenFile(clip.string());
            ASSERT_TRUE(file);
            const ShownFrame shown = SeekAndRead(*file, at);
            ASSERT_EQ(shown.start, plain(at).start);
            ASSERT_TRUE(shown == plain(at));
            // Reading on gives the plain decode's next frames.
            for (int k = 1; k <= 3 && at + 40 * k < 8000; ++k) {
                Ref<Object> obj;
                ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
                ASSERT_TRUE(Shown(obj) == plain(at + 40 * k)) << k;
            }
        }
        // Pictures were left out (the check above is not of a decode of every picture).
        EXPECT_TRUE(log.Has("pictures before the one shown not decoded"));

        // A seek replaced by another before a read: the later one's frame, backwards, forwards
        // within a group of pictures and across groups; after a read, the next pair again.
        auto file = OpenFile(clip.string());
        ASSERT_TRUE(file);
        const std::pair<double, double> pairs[] = {{3480, 1230}, {1230, 1240}, {1240, 1880},
                                                   {5010, 7960}, {7960, 2999}, {4000, 4040}};
        for (const auto& [first, second] : pairs) {
            SCOPED_TRACE(second);
            ASSERT_EQ(file->Seek(-1, kSeekShown, first), S_OK);
            ASSERT_TRUE(SeekAndRead(*file, second) == plain(second));
        }

        // With a worker decoding ahead while reads go on: reads in turn, seeks a short way on
        // (decoding on), far seeks and seeks back, each read against the plain decode.
        auto ahead = OpenFile(clip.string());
        ASSERT_TRUE(ahead);
        ASSERT_EQ(ahead->PutProperty(kKeyDecodeAheadFrames, Value(std::int32_t(3))), S_OK);
        double at = 1230;
        ASSERT_TRUE(SeekAndRead(*ahead, at) == plain(at));
        for (double jump : {40.0, 40.0, 40.0, 40.0, 120.0, 400.0, 40.0, 40.0, 2600.0, 40.0, 40.0,
                            40.0, -3000.0, 40.0, 40.0, 40.0, 1500.0, 2000.0}) {
            at = std::clamp(at + jump, 0.0, 7990.0);
            SCOPED_TRACE(at);
            if (jump == 40.0) {
                Ref<Object> obj;
                ASSERT_EQ(ahead->ReadFrame(-1, 0, obj), S_OK);
                ASSERT_TRUE(Shown(obj) == plain(at));
            } else {
                ASSERT_TRUE(SeekAndRead(*ahead, at) == plain(at));
            }
        }
    }
}

// A seek given up from another thread while its read decodes on answers E_ABORT; a read after
// it without a new seek goes on to the same frame, a seek elsewhere starts afresh, as a fresh
// reader gives them. Asked for the reader itself or for its group; a request made before the read
// began changes nothing.
TEST(MediaFileOracleTest, ASeekGivenUpFromAnotherThreadGoesOnOrStartsAfresh) {
    QC_REQUIRE_TOOL("ffmpeg");
    const auto clip =
        Make("one-long-gop.mp4", {TestSource(640, 360, 25, 24)},
             {"-c:v", "libx264", "-preset", "ultrafast", "-g", "600", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.empty());
    auto expected = [&](double at) {
        auto fresh = OpenFile(clip.string());
        return fresh ? SeekAndRead(*fresh, at) : ShownFrame{};
    };
    auto file = OpenFile(clip.string());
    ASSERT_TRUE(file);
    constexpr std::uint64_t kGroup = 0x5eed;
    ASSERT_EQ(file->PutProperty(kKeySeekGroup, Value(kGroup)), S_OK);
    // Reads the frame while another thread keeps asking to give the seek up.
    auto readGivingUp = [&](bool group) {
        std::atomic<bool> done{false};
        std::thread other([&] {
            while (!done.load()) {
                if (group)
                    AbandonGroupSeeks(kGroup);
                else
                    (void)file->PutProperty(kKeyAbandonSeek, Value(true));
                std::this_thread::yield();
            }
        });
        Ref<Object> obj;
        const Result r = file->ReadFrame(-1, 0, obj);
        done = true;
        other.join();
        return r;
    };
    ASSERT_EQ(file->Seek(-1, kSeekShown, 23000), S_OK);
    ASSERT_EQ(readGivingUp(false), E_ABORT);
    Ref<Object> obj;
    ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
    ASSERT_TRUE(Shown(obj) == expected(23000));

    ASSERT_EQ(file->Seek(-1, kSeekShown, 22000), S_OK);
    ASSERT_EQ(readGivingUp(true), E_ABORT);
    ASSERT_TRUE(SeekAndRead(*file, 9000) == expected(9000));
    ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
    ASSERT_TRUE(Shown(obj) == expected(9040));

    ASSERT_EQ(file->Seek(-1, kSeekShown, 20000), S_OK);
    ASSERT_EQ(file->PutProperty(kKeyAbandonSeek, Value(true)), S_OK);
    AbandonGroupSeeks(kGroup);
    ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
    ASSERT_TRUE(Shown(obj) == expected(20000));
}

TEST(MediaFileOracleTest, ProxySizeAndConverterSizes) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip = Make("small.mp4", {TestSource(320, 240, 10, 1)},
                     {"-c:v", "libx264", "-preset", "ultrafast"});
    auto file = OpenFile(clip.string(), nullptr, [](IPropertyBag& b) {
        b.PutInt("ProxyWidth", 0, 160);
        b.PutInt("ProxyHeight", 0, 120);
    });
    ASSERT_TRUE(file);
    Ref<Object> obj;
    ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
    EXPECT_EQ(Query<IVideoFrame>(obj)->GetWidth(), 160);

    // The decoder control switches between the proxy size and the full size.
    Ref<Object> decoder;
    ASSERT_EQ(file->GetVideoDecoder(0, -1, decoder), S_OK);
    auto control = Query<IDecoderControl>(decoder);
    ASSERT_EQ(control->Command(kDecoderCanUseProxy, 0, nullptr), S_OK);
    Value can;
    ASSERT_EQ(control->GetProperty("CanUseProxy", can), S_OK);
    EXPECT_EQ(can, Value(true));
    ASSERT_EQ(control->Command(kDecoderFullSize, 0, nullptr), S_OK);
    ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
    EXPECT_EQ(Query<IVideoFrame>(obj)->GetWidth(), 320);
    ASSERT_EQ(control->Command(kDecoderProxySize, 0, nullptr), S_OK);
    ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
    EXPECT_EQ(Query<IVideoFrame>(obj)->GetHeight(), 120);
    EXPECT_EQ(control->Command(kDecoderSelectType, 0, nullptr), S_OK); // software decoding

    Ref<IFrameConverter> converter;
    ASSERT_EQ(create(CLSID_FrameConverter, converter), S_OK);
    VideoFormatInfo huge;
    huge.width = huge.height = 100000;
    EXPECT_EQ(converter->Command(kConverterSetOutput, CreateVideoFormat(huge).Get(), nullptr),
              E_INVALIDARG);
    VideoFormatInfo small;
    small.width = 80;
    small.height = 64;
    ASSERT_EQ(converter->Command(kConverterSetOutput, CreateVideoFormat(small).Get(), nullptr),
              S_OK);
    Ref<Object> out;
    ASSERT_EQ(converter->Command(kConverterConvert, obj.Get(), &out), S_OK);
    auto converted = Query<IVideoFrame>(out);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->GetWidth(), 80);
    EXPECT_EQ(converted->GetHeight(), 64);
    // Same format in and out: no new frame, the caller keeps its input.
    ASSERT_EQ(converter->Command(kConverterConvert, out.Get(), &obj), S_OK);
    EXPECT_FALSE(obj);
}

TEST(MediaFileOracleTest, BadFilesFailCleanly) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip = MakeTaggedClip();
    auto root = qc::test::TestRoot();
    std::string bytes = qc::test::ReadFileBytes(clip);
    qc::test::WriteFileBytes(root / "empty.mp4", "");
    qc::test::WriteFileBytes(root / "cut.mp4", bytes.substr(0, 10000));
    std::string noise(50000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919u + i / 13u) * 2654435761u >> 24);
    qc::test::WriteFileBytes(root / "noise.mp4", noise);
    // Lists that would make the demuxer read another local file.
    qc::test::WriteFileBytes(root / "list.ffconcat",
                             "ffconcat version 1.0\nfile '" + clip.string() + "'\n");
    qc::test::WriteFileBytes(root / "list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\n" +
                                                     clip.string() + "\n#EXT-X-ENDLIST\n");
    std::filesystem::create_directories(root / "folder.mp4");
    std::string cases[] = {(root / "missing.mp4").string(),
                           (root / "folder.mp4").string(),
                           (root / "empty.mp4").string(),
                           (root / "cut.mp4").string(),
                           (root / "noise.mp4").string(),
                           (root / "list.ffconcat").string(),
                           (root / "list.m3u8").string(),
                           "concat:" + clip.string() + "|" + clip.string(),
                           ""};
    for (const auto& path : cases) {
        Result r = S_OK;
        auto file = OpenFile(path, &r);
        EXPECT_LT(r, 0) << path;
        EXPECT_FALSE(file) << path;
    }
}

// A picture whose name looks like a numbered pattern is read as that one file.
TEST(MediaFileOracleTest, PictureNameIsNotAPattern) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto pic = Make("seq%d.png", {TestSource(64, 48, 1, 1)}, {"-frames:v", "1", "-update", "1"});
    for (int i = 0; i < 3; ++i)
        Make("seq" + std::to_string(i) + ".png", {TestSource(160, 120, 1, 1)},
             {"-frames:v", "1", "-update", "1"});
    auto file = OpenFile(pic.string());
    ASSERT_TRUE(file);
    Ref<Object> fmt;
    ASSERT_EQ(file->GetVideoFormat(-1, fmt), S_OK);
    EXPECT_EQ(Query<IVideoFormat>(fmt)->GetInfo().width, 64);
    EXPECT_EQ(Query<IVideoFormat>(fmt)->GetInfo().codecId, 64); // PNG in the program's numbering
}

// Damaged copies of a clip (cut short, bytes overwritten) open or fail, and read, without harm.
TEST(MediaFileOracleTest, DamagedCopiesAreReadWithoutHarm) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip = MakeTaggedClip();
    std::string bytes = qc::test::ReadFileBytes(clip);
    std::uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 24; ++round) {
        std::string damaged = bytes;
        if (round < 8) {
            damaged.resize(bytes.size() * std::size_t(round + 1) / 9);
        } else {
            for (int k = 0; k < 40; ++k)
                damaged[next() % damaged.size()] = char(next() >> 24);
        }
        auto path = qc::test::TestRoot() / ("damaged" + std::to_string(round) + ".mp4");
        qc::test::WriteFileBytes(path, damaged);
        Result r = S_OK;
        auto file = OpenFile(path.string(), &r);
        if (!file)
            continue;
        Ref<Object> obj;
        for (int i = 0; i < 5; ++i)
            file->ReadFrame(-1, 0, obj);
        file->Seek(-1, kSeekShown, 3000);
        file->ReadFrame(-1, 0, obj);
        if (auto source = Query<IMediaSource>(file)) {
            source->ReadAudio(200, obj);
            source->SeekAudio(4000);
            source->ReadAudio(200, obj);
        }
    }
}

TEST(MediaFileOracleTest, UnknownVideoCodecOpensButDoesNotDecode) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip = Make("odd.avi", {TestSource(160, 120, 10, 1)},
                     {"-c:v", "mpeg4", "-tag:v", "QQQQ", "-strict", "unofficial"});
    Result r = E_FAIL;
    auto file = OpenFile(clip.string(), &r);
    ASSERT_EQ(r, S_OK);
    std::int32_t videos = 0;
    file->GetVideoStreamCount(&videos);
    ASSERT_EQ(videos, 1);
    Ref<Object> fmt, frame;
    ASSERT_EQ(file->GetVideoFormat(-1, fmt), S_OK);
    EXPECT_EQ(Query<IVideoFormat>(fmt)->GetInfo().codecId, 0);
    EXPECT_LT(file->ReadFrame(-1, 0, frame), 0);
    EXPECT_FALSE(frame);
}

TEST(MediaFileOracleTest, DataStreamReadsWholeInPieces) {
    QC_REQUIRE_TOOL("ffmpeg");
    std::string payload(20000, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 31 + 7);
    auto bin = qc::test::TestRoot() / "gp.bin";
    qc::test::WriteFileBytes(bin, payload);
    auto clip = Make("gopro.mov", {TestSource(160, 120, 10, 3), {"-f", "data", "-i", bin.string()}},
                     {"-map", "0:v", "-map", "1", "-c:v", "libx264", "-preset", "ultrafast", "-c:d",
                      "copy", "-tag:d", "gpmd", "-bsf:d", "setts=ts=N*0.2/TB"});
    auto file = OpenFile(clip.string(), nullptr,
                         [](IPropertyBag& b) { b.PutBool("OnlyDataOpen", 0, true); });
    ASSERT_TRUE(file);
    std::int32_t datas = 0, videos = -1;
    file->GetDataStreamCount(&datas);
    file->GetVideoStreamCount(&videos);
    ASSERT_EQ(datas, 1);
    EXPECT_EQ(videos, 0);
    Value exists;
    ASSERT_EQ(file->GetProperty("GoProExist", exists), S_OK);
    EXPECT_EQ(exists, Value(true));
    Ref<Object> fmt, dec, piece;
    ASSERT_EQ(file->GetDataFormat(0, fmt), S_OK);
    auto av = Query<IAVFormat>(fmt);
    ASSERT_TRUE(av);
    EXPECT_EQ(std::uint32_t(av->GetProperties()->GetInt("CodecTag", 0, 0)), 0x646D7067u);
    ASSERT_EQ(file->GetDataDecoder(0, dec), S_OK);
    auto data = Query<IDataDecoder>(dec);
    std::string all;
    double seconds = 1.0;
    int pieces = 0;
    while (data->Read(kDataReadSeconds, seconds, piece) == S_OK) {
        const Bytes& bytes = Query<IDataChunk>(piece)->GetBytes();
        all.append(bytes.begin(), bytes.end());
        seconds = 10.0;
        ++pieces;
    }
    EXPECT_GE(pieces, 1);
    // The same bytes as ffmpeg copies out of the stream.
    auto copy = qc::test::TestRoot() / "copy.bin";
    auto r = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-i",
                                   clip.string(), "-map", "0:d", "-c", "copy", "-f", "data",
                                   copy.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected = qc::test::ReadFileBytes(copy);
    EXPECT_GT(expected.size(), 10000u);
    EXPECT_EQ(all.size(), expected.size());
    EXPECT_TRUE(all == expected);
    EXPECT_GE(pieces, 2);
}

TEST(MediaFileOracleTest, EventsReachAdvisedSinksWithByReferenceArguments) {
    QC_REQUIRE_TOOL("ffmpeg");
    struct Sink : IEventSink {
        int calls = 0;
        void* Query(const GUID& iid) override {
            MEDIA_ANSWER(IEventSink);
            return Object::Query(iid);
        }
        Result Invoke(std::int32_t, std::span<Value> args, std::span<const bool>) override {
            ++calls;
            args[1] = Value(std::int16_t(-1));
            return S_OK;
        }
    };
    Ref<IMediaFile> file;
    ASSERT_EQ(create(CLSID_MediaFile, file), S_OK);
    auto sink = MakeRef<Sink>();
    std::uint32_t cookie = 0;
    EXPECT_EQ(file->Advise(IID_IVideoFrame, sink.Get(), &cookie), E_NOINTERFACE);
    ASSERT_EQ(file->Advise(IID_IMediaFileEvents, sink.Get(), &cookie), S_OK);
    Value args[2] = {Value(std::int32_t(5)), Value(std::int16_t(0))};
    bool byRef[2] = {false, true};
    ASSERT_EQ(file->Raise(1, args, byRef), S_OK);
    EXPECT_EQ(sink->calls, 1);
    EXPECT_EQ(args[1], Value(std::int16_t(-1)));
    ASSERT_EQ(file->Unadvise(cookie), S_OK);
    file->Raise(1, args, byRef);
    EXPECT_EQ(sink->calls, 1);
}

} // namespace
} // namespace media

namespace media {
namespace {

// Index of the first differing byte, or -1.
long FirstDifference(const std::string& a, const std::string& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return long(i);
    return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

std::string AudioBytes(Ref<Object>& sample) {
    auto a = Query<IAudioSample>(sample);
    return std::string(reinterpret_cast<const char*>(a->GetData()), a->GetSize());
}

// Audio from the start equals ffmpeg's own conversion; after a seek it lines up with the linear
// decode.
TEST(MediaFileOracleTest, AudioAtARequestedFormat) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip = testclips::MakeTaggedClip();
    auto pcm = qc::test::TestRoot() / "all.raw";
    auto r = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-i",
                                   clip.string(), "-vn", "-ar", "44100", "-ac", "2", "-f", "s16le",
                                   pcm.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string linear = qc::test::ReadFileBytes(pcm);
    ASSERT_GT(linear.size(), 44100u * 4 * 5);

    Ref<IMediaFile> file;
    ASSERT_EQ(create(CLSID_MediaFile, file), S_OK);
    auto request = CreatePropertyBag();
    request->PutInt("Operation", 0, 1);
    request->PutString("FileName", 0, clip.string());
    ASSERT_EQ(file->Command(kFileCommandOpen, request.Get(), nullptr), S_OK);
    auto source = Query<IMediaSource>(file);
    ASSERT_TRUE(source);
    AudioFormatInfo out;
    out.sampleRate = 44100;
    out.channels = 2;
    out.channelMask = 3;
    EXPECT_EQ(source->SetAudioOutputFormat(AudioFormatInfo{0, "", "", 2, 0x7, 44100, 0, 16}), S_OK);
    ASSERT_EQ(source->SetAudioOutputFormat(out), S_OK);

    Ref<Object> sample;
    ASSERT_EQ(source->ReadAudio(1000, sample), S_OK);
    std::string first = AudioBytes(sample);
    ASSERT_EQ(first.size(), 44100u * 4);
    EXPECT_EQ(FirstDifference(first, linear.substr(0, first.size())), -1);
    EXPECT_DOUBLE_EQ(Query<IMediaSample>(sample)->GetStart(), 0);

    // Reading video meanwhile does not move the audio position.
    ASSERT_EQ(file->Seek(-1, kSeekShown, 4000), S_OK);
    Ref<Object> frame;
    ASSERT_EQ(file->ReadFrame(-1, 0, frame), S_OK);
    ASSERT_EQ(source->ReadAudio(500, sample), S_OK);
    EXPECT_DOUBLE_EQ(Query<IMediaSample>(sample)->GetStart(), 1000);
    EXPECT_EQ(FirstDifference(AudioBytes(sample), linear.substr(44100u * 4, 22050u * 4)), -1);

    ASSERT_EQ(source->SeekAudio(2520), S_OK);
    ASSERT_EQ(source->ReadAudio(500, sample), S_OK);
    std::string after = AudioBytes(sample);
    ASSERT_EQ(after.size(), 22050u * 4);
    std::size_t offset = std::size_t(std::llround(2.52 * 44100)) * 4;
    int worst = 0, peak = 0;
    for (std::size_t i = 0; i + 1 < after.size(); i += 2) {
        auto a = std::int16_t(std::uint8_t(after[i]) | std::uint8_t(after[i + 1]) << 8);
        auto b = std::int16_t(std::uint8_t(linear[offset + i]) |
                              std::uint8_t(linear[offset + i + 1]) << 8);
        worst = std::max(worst, std::abs(a - b));
        peak = std::max(peak, std::abs(int(b)));
    }
    EXPECT_GT(peak, 1000);
    EXPECT_LE(worst, peak / 20) << "peak " << peak;

    // The end: a short last piece, then nothing.
    ASSERT_EQ(source->SeekAudio(5900), S_OK);
    ASSERT_EQ(source->ReadAudio(500, sample), S_OK);
    auto last = Query<IAudioSample>(sample)->GetSize() / 4;
    EXPECT_LT(last, 22050u);
    EXPECT_GT(last, 3000u);
    EXPECT_EQ(source->ReadAudio(500, sample), S_FALSE);
    EXPECT_FALSE(sample);
    EXPECT_EQ(source->ReadAudio(-1, sample), E_INVALIDARG);
}

// Matroska stamps its blocks in whole milliseconds: a seek still lands on the sample asked for,
// every sample after it as ffmpeg decodes the file from its start (the rates whose milliseconds
// are no whole samples, and one whose blocks are of an odd size).
TEST(MediaFileOracleTest, AudioSeekInMillisecondStampsLandsOnItsSample) {
    QC_REQUIRE_TOOL("ffmpeg");
    struct Case {
        int rate;
        const char* frameSize; // of the sine source, so of the blocks
        const char* codec;
    } cases[] = {{44100, "1024", "pcm_s16le"},
                 {48000, "1024", "pcm_s16le"},
                 {48000, "1000", "pcm_s24le"},
                 {44100, "1152", "mp2"}};
    for (const Case& c : cases) {
        const std::string name = "stamps" + std::to_string(c.rate) + c.frameSize + c.codec;
        SCOPED_TRACE(name);
        const auto clip = qc::test::TestRoot() / (name + ".mkv");
        auto r = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-f",
                                       "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=" + std::to_string(c.rate) +
                                           ":duration=3:samples_per_frame=" + c.frameSize,
                                       "-ac", "2", "-c:a", c.codec, clip.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-i", clip.string(),
                                  "-f", "s16le", "-ac", "2", "-"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string linear = r.out;

        Ref<IMediaFile> file;
        ASSERT_EQ(create(CLSID_MediaFile, file), S_OK);
        auto request = CreatePropertyBag();
        request->PutInt("Operation", 0, 1);
        request->PutString("FileName", 0, clip.string());
        ASSERT_EQ(file->Command(kFileCommandOpen, request.Get(), nullptr), S_OK);
        auto source = Query<IMediaSource>(file);
        AudioFormatInfo out;
        out.sampleRate = c.rate;
        out.channels = 2;
        out.channelMask = 3;
        ASSERT_EQ(source->SetAudioOutputFormat(out), S_OK);
        for (double at : {600.0, 1234.0, 2000.0, 777.0}) {
            ASSERT_EQ(source->SeekAudio(at), S_OK);
            Ref<Object> sample;
            ASSERT_EQ(source->ReadAudio(200, sample), S_OK);
            const std::string got = AudioBytes(sample);
            const std::size_t from = std::size_t(std::llround(at * c.rate / 1000.0)) * 4;
            ASSERT_GE(linear.size(), from + got.size());
            if (std::string(c.codec) == "mp2") {
                // A lossy decoder settles during the pre-roll: the same samples within its noise,
                // and none a sample early or late (which a 440 Hz tone shows as a large step).
                int worst = 0;
                for (std::size_t i = 0; i + 1 < got.size(); i += 2) {
                    auto a = std::int16_t(std::uint8_t(got[i]) | std::uint8_t(got[i + 1]) << 8);
                    auto b = std::int16_t(std::uint8_t(linear[from + i]) |
                                          std::uint8_t(linear[from + i + 1]) << 8);
                    worst = std::max(worst, std::abs(a - b));
                }
                EXPECT_LE(worst, 16) << "at " << at;
            } else {
                EXPECT_EQ(FirstDifference(got, linear.substr(from, got.size())), -1) << "at " << at;
            }
        }
    }
}

} // namespace
} // namespace media

namespace media {
namespace {

// A display matrix (ffmpeg's "rotate" tag) turns the frames and the reported size unless the open
// request turns it off; the turned frame matches ffmpeg's own upright picture.
TEST(MediaFileOracleTest, DisplayMatrixTurnsFramesUnlessTurnedOff) {
    QC_REQUIRE_TOOL("ffmpeg");
    // ffmpeg writes the tag's matrix when it copies the stream, not when it encodes.
    auto stored =
        testclips::Make("stored.mp4", {testclips::TestSource(320, 240, 10, 1)},
                        {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    auto clip = testclips::Make("turn.mp4", {{"-i", stored.string()}},
                                {"-c", "copy", "-metadata:s:v", "rotate=90"});
    auto raw = qc::test::TestRoot() / "turned.raw";
    auto r = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-i",
                                   clip.string(), "-frames:v", "1", "-pix_fmt", "bgra", "-f",
                                   "rawvideo", raw.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected = qc::test::ReadFileBytes(raw);
    ASSERT_EQ(expected.size(), 240u * 320u * 4u);

    // Not asked (what a resource using its display matrix sends), asked off, asked on.
    for (int asked : {-1, 0, 1}) {
        SCOPED_TRACE(asked);
        const bool apply = asked != 0;
        auto file = OpenFile(clip.string(), nullptr, [&](IPropertyBag& b) {
            if (asked >= 0)
                b.PutBool("ForceUseDisplayMatrix", 0, asked == 1);
        });
        ASSERT_TRUE(file);
        Ref<Object> fmt, obj;
        ASSERT_EQ(file->GetVideoFormat(-1, fmt), S_OK);
        auto info = Query<IVideoFormat>(fmt)->GetInfo();
        EXPECT_EQ(info.width, apply ? 240 : 320);
        EXPECT_EQ(info.height, apply ? 320 : 240);
        ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
        auto frame = Query<IVideoFrame>(obj);
        EXPECT_EQ(frame->GetWidth(), info.width);
        EXPECT_EQ(frame->GetHeight(), info.height);
        if (!apply)
            continue;
        // Turning before or after the colour conversion differs only in chroma rounding.
        std::int32_t pitch = 0;
        const std::uint8_t* row = frame->GetPlane(0, &pitch);
        double sum = 0;
        for (int y = 0; y < 320; ++y, row += pitch)
            for (int x = 0; x < 240 * 4; ++x)
                sum += std::abs(int(row[x]) -
                                int(std::uint8_t(expected[std::size_t(y) * 240 * 4 + x])));
        EXPECT_LT(sum / (240.0 * 320 * 4), 4.0);
    }
}

} // namespace
} // namespace media

namespace media {
namespace {

// Decoder types select a hardware device when one starts; without one (no device here, or a
// Windows device kind) decoding stays in software and reads go on where they were.
TEST(MediaFileOracleTest, DecoderTypeFallsBackToSoftware) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto file = OpenFile(MakeTaggedClip().string());
    ASSERT_TRUE(file);
    Ref<Object> decoder, out;
    ASSERT_EQ(file->GetVideoDecoder(0, -1, decoder), S_OK);
    auto control = Query<IDecoderControl>(decoder);
    ASSERT_TRUE(control);
    ASSERT_EQ(file->Seek(-1, kSeekShown, 2530), S_OK);
    ASSERT_EQ(file->ReadFrame(-1, 0, out), S_OK);
    for (std::uint64_t type : {3u, 1u, 6u, 4u, 0u}) {
        ASSERT_EQ(control->Command(kDecoderSelectType | (type << 32), 0, nullptr), S_OK) << type;
        ASSERT_EQ(file->ReadFrame(-1, 0, out), S_OK) << type;
        ASSERT_TRUE(Query<IVideoFrame>(out)) << type;
        Ref<Object> params;
        ASSERT_EQ(control->Command(kDecoderParameters, 0, &params), S_OK);
        const int state = Query<IPropertyBag>(params)->GetInt("UsedHWDecoderState", 0, -1);
        EXPECT_TRUE(state == 0 || (state == 2 && (type == 1 || type == 3 || type == 6))) << type;
    }
    EXPECT_DOUBLE_EQ(Query<IMediaSample>(out)->GetStart(), 2520 + 5 * 40);

    // The embedded-LUT view has no table until embedded LUTs are read.
    ASSERT_EQ(control->Command(kDecoderCameraMetadata | (kDecoderLutViewFlag << 32), 0, &out),
              S_OK);
    auto view = Query<IPropertyBag>(out);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->Exists("LutSize"));
    EXPECT_FALSE(view->Exists("TimeCode"));

    // An open that asks for a hardware decoder and hands decoder settings reads in software and
    // keeps the settings.
    auto settings = CreatePropertyBag();
    settings->PutInt("HDRUsingMode", 0, 1);
    auto hardware = OpenFile(MakeTaggedClip("hw.mp4").string(), nullptr, [&](IPropertyBag& bag) {
        bag.PutInt("HWDecoderType", 0, 3);
        bag.Put("VDecoderSettings", 0, Value(Ref<Object>(settings.Get())));
    });
    ASSERT_TRUE(hardware);
    ASSERT_EQ(hardware->Seek(-1, kSeekShown, 1000), S_OK);
    ASSERT_EQ(hardware->ReadFrame(-1, 0, out), S_OK);
    EXPECT_DOUBLE_EQ(Query<IMediaSample>(out)->GetStart(), 1000);
    Value kept;
    ASSERT_EQ(hardware->GetProperty("VDecoderSettings", kept), S_OK);
    EXPECT_EQ(kept.AsObject().Get(), static_cast<Object*>(settings.Get()));
}

} // namespace
} // namespace media

namespace media {
namespace {

using namespace media::testclips;

// Decoding ahead: a reader whose sequential reads decode and scale the following frames on a
// worker gives what a plain reader gives, step for step, byte for byte.
struct ReadStep {
    enum Kind { SeekRead, Read, Size, Release } kind;
    double value = 0; // the time; the width (height = 3/4 of it); the release mask
};

struct StepResult {
    Result result = S_OK;
    ShownFrame frame;
    bool operator==(const StepResult&) const = default;
};

std::vector<StepResult> RunSteps(IMediaFile& file, const std::vector<ReadStep>& steps) {
    std::vector<StepResult> out;
    for (const ReadStep& s : steps) {
        StepResult r;
        Ref<Object> obj;
        switch (s.kind) {
        case ReadStep::SeekRead:
            r.result = file.Seek(-1, kSeekShown, s.value);
            if (r.result == S_OK)
                r.result = file.ReadFrame(-1, 0, obj);
            break;
        case ReadStep::Read:
            r.result = file.ReadFrame(-1, 0, obj);
            break;
        case ReadStep::Size: {
            VideoFormatInfo format;
            format.width = std::int32_t(s.value);
            format.height = std::int32_t(s.value * 3 / 4);
            r.result = Query<IMediaSource>(Ref<IMediaFile>(&file))->SetVideoOutputFormat(format);
            break;
        }
        case ReadStep::Release:
            r.result = file.ReleaseResources(-2, std::uint32_t(s.value));
            break;
        }
        r.frame = Shown(obj);
        out.push_back(std::move(r));
    }
    return out;
}

// Seek-and-read steps from `from` ms on, one every `step` ms, `count` of them.
void AddRun(std::vector<ReadStep>& steps, double from, double step, int count) {
    for (int i = 0; i < count; ++i)
        steps.push_back({ReadStep::SeekRead, from + step * i});
}

TEST(MediaFileOracleTest, DecodingAheadGivesThePlainReadersFrames) {
    QC_REQUIRE_TOOL("ffmpeg");
    struct Clip {
        const char* name;
        std::vector<std::string> args;
        bool ahead; // whether the worker may decode ahead in it
    } clips[] = {
        {"ahead-bframes.mp4",
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "medium", "-g", "25", "-bf", "3"},
         true},
        {"ahead-ffv1.mkv", {"-c:v", "ffv1", "-pix_fmt", "yuv420p"}, true},
        {"ahead-vfr.mkv",
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast", "-g", "40", "-vf",
          "select='not(eq(mod(n\\,4)\\,1))'", "-fps_mode", "vfr"},
         true},
        // Streams found while reading and an index built from the packets read: not ahead.
        {"ahead-no-index.ts",
         {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "medium", "-g", "30", "-bf", "2",
          "-f", "mpegts"},
         false},
    };
    std::vector<std::string> make = TestSource(160, 120, 25, 4);
    make.insert(make.begin(), {qc::test::FindTool("ffmpeg"), "-v", "error", "-y"});
    for (const Clip& c : clips) {
        make.insert(make.end(), c.args.begin(), c.args.end());
        make.push_back((qc::test::TestRoot() / c.name).string());
    }
    auto made = qc::test::RunCommand(make);
    ASSERT_EQ(made.exitCode, 0) << made.err;

    std::vector<std::pair<const char*, std::vector<ReadStep>>> scripts;
    {
        std::vector<ReadStep> s;
        AddRun(s, 0, 40, 105); // every frame, past the end and on
        scripts.emplace_back("sequential to the end", s);
    }
    {
        std::vector<ReadStep> s(110, ReadStep{ReadStep::Read});
        scripts.emplace_back("reads without seeks to the end", s);
    }
    {
        std::vector<ReadStep> s;
        AddRun(s, 0, 40, 40);
        AddRun(s, 200, 40, 30);
        AddRun(s, 1000, 40, 5);
        AddRun(s, 960, 40, 5);
        scripts.emplace_back("seek back", s);
    }
    {
        std::vector<ReadStep> s;
        AddRun(s, 0, 40, 10);
        AddRun(s, 600, 40, 10);  // past the queue, decoding on
        AddRun(s, 2500, 40, 10); // past the window: a demuxer seek
        AddRun(s, 2940, 40, 3);
        scripts.emplace_back("seek forward past the queue", s);
    }
    {
        std::vector<ReadStep> s;
        AddRun(s, 0, 40, 10);
        s.push_back({ReadStep::Size, 80});
        AddRun(s, 400, 40, 10);
        s.push_back({ReadStep::Size, 0});
        AddRun(s, 800, 40, 10);
        s.push_back({ReadStep::Size, 200});
        s.push_back({ReadStep::Read});
        s.push_back({ReadStep::Read});
        scripts.emplace_back("output size changes mid-sequence", s);
    }
    {
        std::vector<ReadStep> s;
        AddRun(s, 0, 40, 10);
        s.push_back({ReadStep::Release, double(kReleaseDecoders)});
        AddRun(s, 400, 40, 10);
        s.push_back({ReadStep::Release, double(kReleaseAll)});
        AddRun(s, 800, 40, 10);
        s.push_back({ReadStep::Release, double(kReleaseAll)});
        s.push_back({ReadStep::Read});
        s.push_back({ReadStep::Read});
        scripts.emplace_back("release while decoding ahead", s);
    }
    {
        std::vector<ReadStep> s;
        AddRun(s, 0, 1000.0 / 60, 120); // frames shown twice
        AddRun(s, 100, 90, 20);         // frames passed over
        scripts.emplace_back("other rates", s);
    }

    for (const Clip& c : clips) {
        SCOPED_TRACE(c.name);
        const auto clip = qc::test::TestRoot() / c.name;
        for (const auto& [name, steps] : scripts) {
            SCOPED_TRACE(name);
            auto plain = OpenFile(clip.string());
            ASSERT_TRUE(plain);
            const auto expected = RunSteps(*plain, steps);
            qc::test::LogCapture log;
            auto ahead = OpenFile(clip.string());
            ASSERT_TRUE(ahead);
            ASSERT_EQ(ahead->PutProperty("DecodeAheadFrames", Value(std::int32_t(3))), S_OK);
            const auto got = RunSteps(*ahead, steps);
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_TRUE(got[i] == expected[i])
                    << "step " << i << ": " << got[i].result << " at " << got[i].frame.start
                    << ", plain " << expected[i].result << " at " << expected[i].frame.start;
            EXPECT_EQ(log.Has("decodes ahead"), c.ahead);
        }
    }
}

// A reader let go, released or closed while its worker decodes ahead stops the worker at once.
TEST(MediaFileOracleTest, ReaderDecodingAheadIsLetGoAtAnyPoint) {
    QC_REQUIRE_TOOL("ffmpeg");
    auto clip = Make("ahead-large.mkv", {TestSource(1280, 720, 25, 2)},
                     {"-c:v", "ffv1", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.empty());
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        auto file = OpenFile(clip.string());
        ASSERT_TRUE(file);
        ASSERT_EQ(file->PutProperty("DecodeAheadFrames", Value(std::int32_t(4))), S_OK);
        Ref<Object> obj;
        for (int i = 0; i < 2 + round % 3; ++i)
            ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
        switch (round % 4) {
        case 0:
            break; // let go while decoding
        case 1:
            ASSERT_EQ(file->ReleaseResources(-2, kReleaseAll), S_OK);
            ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
            break;
        case 2:
            ASSERT_EQ(file->Command(kFileCommandClose, nullptr, nullptr), S_OK);
            break;
        case 3:
            ASSERT_EQ(file->PutProperty("DecodeAheadFrames", Value(std::int32_t(0))), S_OK);
            ASSERT_EQ(file->ReadFrame(-1, 0, obj), S_OK);
            break;
        }
    }
}

} // namespace
} // namespace media
