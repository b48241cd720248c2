// qcconvert and the stabiliser checked by FFmpeg's own tools: ffprobe counts the frames and reads
// the chapters, astats measures the filler audio, and vid.stab's FFmpeg filters give the reference
// statistics file and stabilised frames.
#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>

#include "TestEnvironment.h"
#include "media/convert/FormatsConverterEx.h"
#include "media/convert/StabilizeProxy.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/RangeList.h"
#include "platform/media/core/Tables.h"
#include "platform/media/sequence/SequenceObjects.h"
#include "platform/media/writer/JobList.h"
#include "platform/media/writer/Writer.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using media::Ref;

fs::path Tool() {
    return test::BinaryDir() / "tools" / "qcconvert" / "qcconvert";
}

void RunTool(const std::vector<std::string>& argv) {
    auto r = test::RunCommand(argv);
    ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
}

// An FFV1/MKV test clip of the given seconds, 64x64 at 25 frames per second.
fs::path Clip(int seconds, bool audio = false) {
    fs::path path = test::TestRoot() / ("src" + std::to_string(seconds) + ".mkv");
    std::vector<std::string> argv = {
        "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=64x64:rate=25"};
    if (audio)
        argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"});
    argv.insert(argv.end(), {"-t", std::to_string(seconds), "-c:v", "ffv1"});
    if (audio)
        argv.insert(argv.end(), {"-c:a", "pcm_s16le"});
    argv.push_back(path.string());
    RunTool(argv);
    return path;
}

// A profile document: video of the codec (and audio when given) in the container.
fs::path Profile(const std::string& name, const std::string& videoCodec, std::int32_t container,
                 const char* audioCodec = nullptr, std::int32_t encoderMode = 1,
                 std::int64_t targetKiB = 0, std::int32_t width = 64, std::int32_t height = 64) {
    media::VideoFormatInfo v;
    v.codecId = media::FindCodecByName(videoCodec)->id;
    v.width = width;
    v.height = height;
    v.frameRate = 25;
    v.bitrate = 200000;
    v.encoderMode = encoderMode;
    v.targetSizeKiB = targetKiB;
    media::AudioFormatInfo a;
    if (audioCodec) {
        a.codecId = media::FindCodecByName(audioCodec)->id;
        a.sampleRate = 44100;
        a.channels = 2;
        a.bitrate = 128000;
    }
    auto doc = media::CreateStreamInfo(&v, audioCodec ? &a : nullptr);
    doc->PutInt("ContainerType", 0, container);
    fs::path path = test::TestRoot() / name;
    EXPECT_EQ(doc->SaveToFile(path), S_OK);
    return path;
}

int CountFrames(const fs::path& file) {
    auto r = test::RunCommand({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                               "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                               file.string()});
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : -1;
}

// Packets without decoding them: an FFV1 stream holds one intra frame per packet.
int CountPackets(const fs::path& file) {
    auto r = test::RunCommand({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0",
                               "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0",
                               file.string()});
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : -1;
}

constexpr std::int32_t kMkv = 106;
constexpr std::int32_t kMp4 = 121;

TEST(ConvertOracle, DurationLimitSplitsTenMinutesIntoElevenFiles) {
    QC_REQUIRE_TOOL("ffprobe");
    fs::path src = Clip(600);
    fs::path out = test::TestRoot() / "out.mkv";
    RunTool({Tool().string(), "--split-ms", "60000", "--profile",
             Profile("ffv1.xml", "ffv1", kMkv).string(), src.string(), out.string()});
    // Every part counted by its packets, the first and the last also decoded frame by frame.
    EXPECT_EQ(CountFrames(out), 1494);
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(CountPackets(test::TestRoot() / ("out_" + std::to_string(n) + ".mkv")), 1494)
            << n;
    EXPECT_EQ(CountFrames(test::TestRoot() / "out_10.mkv"), 60);
    EXPECT_FALSE(fs::exists(test::TestRoot() / "out_11.mkv"));
}

TEST(ConvertOracle, SplitMarkersCutAtFrameEnds) {
    QC_REQUIRE_TOOL("ffprobe");
    fs::path src = Clip(30);
    fs::path out = test::TestRoot() / "cut.mkv";
    RunTool({Tool().string(), "--marker", "10000:split", "--marker", "25000:split", "--profile",
             Profile("ffv1.xml", "ffv1", kMkv).string(), src.string(), out.string()});
    EXPECT_EQ(CountFrames(out), 250);
    EXPECT_EQ(CountFrames(test::TestRoot() / "cut_1.mkv"), 375);
    EXPECT_EQ(CountFrames(test::TestRoot() / "cut_2.mkv"), 125);
    EXPECT_FALSE(fs::exists(test::TestRoot() / "cut_3.mkv"));
}

TEST(ConvertOracle, ChapterMarkerMakesTwoChapters) {
    QC_REQUIRE_TOOL("ffprobe");
    fs::path src = Clip(30, true);
    fs::path out = test::TestRoot() / "out.mp4";
    RunTool({Tool().string(), "--marker", "10000:chapter:Part two", "--profile",
             Profile("h264.xml", "h264", kMp4, "aac").string(), src.string(), out.string()});
    auto r = test::RunCommand(
        {"ffprobe", "-v", "error", "-show_chapters", "-of", "csv=p=0", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // id, time base, start, start time, end, end time, title
    std::regex line(R"(\d+,1/1000,(\d+),[\d.]+,(\d+),[\d.]+,(.*))");
    std::vector<std::string> chapters;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line))
            chapters.push_back(m[1].str() + "-" + m[2].str() + " " + m[3].str());
    }
    EXPECT_EQ(chapters, (std::vector<std::string>{"0-10000 out", "10000-30000 Part two"}));
}

TEST(ConvertOracle, VideoOnlySourceGetsSilentAudioOfTheVideosLength) {
    QC_REQUIRE_TOOL("ffprobe");
    fs::path src = Clip(4);
    fs::path out = test::TestRoot() / "filled.mp4";
    RunTool({Tool().string(), "--profile", Profile("h264.xml", "h264", kMp4, "aac").string(),
             src.string(), out.string()});
    auto stats = test::RunCommand(
        {"ffmpeg", "-v", "info", "-i", out.string(), "-af", "astats", "-f", "null", "-"});
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(stats.err, m, std::regex(R"(Max level: ([-\d.]+))")));
    EXPECT_EQ(std::stod(m[1].str()), 0);
    auto duration = [&](const char* stream) {
        auto r =
            test::RunCommand({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                              "stream=duration", "-of", "csv=p=0", out.string()});
        return std::atof(r.out.c_str());
    };
    EXPECT_NEAR(duration("a:0"), duration("v:0"), 1024.0 / 44100);
}

TEST(ConvertOracle, TwoPassTargetSizeLandsNearTheTargetAndLeavesNoStatistics) {
    QC_REQUIRE_TOOL("ffprobe");
    fs::path src = Clip(20);
    fs::path out = test::TestRoot() / "sized.mp4";
    const std::int64_t kib = 300;
    RunTool({Tool().string(), "--profile",
             Profile("x264.xml", "h264", kMp4, nullptr, 3, kib).string(), src.string(),
             out.string()});
    double size = double(fs::file_size(out));
    EXPECT_NEAR(size, kib * 1024.0, kib * 1024.0 * 0.05);
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path folder = fs::path(data ? data : (test::TestRoot() / ".local/share").string()) /
                      "Tolvane" / "Quillcut";
    ASSERT_TRUE(fs::exists(folder));
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().rfind("pass_", 0), std::string::npos) << e.path();
}

// Split parts of an H.264 source encoded to H.264 are the same bytes every run, whatever the heap
// held before: each run fills freed memory with another pattern (glibc's MALLOC_PERTURB_).
TEST(ConvertOracle, SplitPartsAreTheSameBytesEveryRun) {
    QC_REQUIRE_TOOL("ffmpeg");
    fs::path src = test::TestRoot() / "h264src.mp4";
    RunTool({"ffmpeg",
             "-v",
             "error",
             "-f",
             "lavfi",
             "-i",
             "testsrc2=160x120:rate=25",
             "-f",
             "lavfi",
             "-i",
             "sine=frequency=440:sample_rate=44100",
             "-t",
             "6",
             "-c:v",
             "libx264",
             "-pix_fmt",
             "yuv420p",
             "-c:a",
             "aac",
             src.string()});
    fs::path profile = Profile("h264.xml", "h264", kMp4, "aac");
    std::vector<std::vector<std::string>> runs;
    for (const char* perturb : {"0", "85", "170"}) {
        fs::path folder = test::TestRoot() / ("run" + std::string(perturb));
        fs::create_directories(folder);
        RunTool({"env", "MALLOC_PERTURB_=" + std::string(perturb), Tool().string(), "--split-ms",
                 "2000", "--profile", profile.string(), src.string(),
                 (folder / "part.mp4").string()});
        std::vector<std::string> parts = {test::ReadFileBytes(folder / "part.mp4")};
        for (int n = 1; fs::exists(folder / ("part_" + std::to_string(n) + ".mp4")); ++n)
            parts.push_back(test::ReadFileBytes(folder / ("part_" + std::to_string(n) + ".mp4")));
        runs.push_back(std::move(parts));
    }
    ASSERT_GE(runs[0].size(), 3u);
    for (std::size_t run = 1; run < runs.size(); ++run) {
        ASSERT_EQ(runs[run].size(), runs[0].size());
        for (std::size_t part = 0; part < runs[0].size(); ++part)
            EXPECT_TRUE(runs[run][part] == runs[0][part]) << "run " << run << " part " << part;
    }
}

// The frames of a video file scaled to 80x60 grey, one string of 4800 bytes each, as they are
// stored (none repeated or dropped for the container's rounded time stamps).
std::vector<std::string> GreyFrames(const fs::path& file) {
    auto r = test::RunCommand({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:v",
                               "-fps_mode", "passthrough", "-vf", "scale=80:60", "-pix_fmt", "gray",
                               "-f", "rawvideo", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> frames;
    for (std::size_t at = 0; at + 4800 <= r.out.size(); at += 4800)
        frames.push_back(r.out.substr(at, 4800));
    return frames;
}

double Psnr(const std::string& a, const std::string& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double d = double(std::uint8_t(a[i])) - double(std::uint8_t(b[i]));
        sum += d * d;
    }
    const double mse = sum / double(std::max<std::size_t>(a.size(), 1));
    return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Splitting by size: every part but the last stays under the limit (the bytes the muxer was handed,
// its index and the pictures still in the encoder counted) and holds more than half of it, for
// limits far below and near the megabyte a fixed margin once took (one file per frame); the parts
// together hold every frame once, in order.
TEST(ConvertOracle, SizeLimitPartsStayUnderTheLimitAndAboveItsHalf) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("ffprobe");
    fs::path src = test::TestRoot() / "moving.mkv";
    RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=320x240:rate=25", "-f",
             "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "14", "-c:v", "ffv1",
             "-c:a", "pcm_s16le", src.string()});
    fs::path profile = Profile("h264-2m.xml", "h264", kMp4, "aac", 1, 0, 320, 240);
    {
        // 2 Mbit/s: about 3 MB for the 14 s.
        auto doc = media::CreatePropertyBag();
        ASSERT_EQ(doc->LoadFromFile(profile), S_OK);
        Ref<media::IPropertyBag> entry;
        ASSERT_EQ(doc->GetChild("VideoStreamInfo", 0, 0, entry), S_OK);
        media::Value v;
        ASSERT_EQ(entry->Get("AVFormat", 0, v), S_OK);
        auto format = media::Query<media::IVideoFormat>(v.AsObject());
        media::VideoFormatInfo info = format->GetInfo();
        info.bitrate = 2000000;
        format->SetInfo(info);
        ASSERT_EQ(doc->SaveToFile(profile), S_OK);
    }
    const std::vector<std::string> source = GreyFrames(src);
    ASSERT_EQ(source.size(), 350u);
    for (const int kib : {256, 1024, 2048}) {
        const fs::path folder = test::TestRoot() / ("limit" + std::to_string(kib));
        fs::create_directories(folder);
        RunTool({Tool().string(), "--size-kib", std::to_string(kib), "--profile", profile.string(),
                 src.string(), (folder / "part.mp4").string()});
        std::vector<fs::path> parts = {folder / "part.mp4"};
        for (int n = 1; fs::exists(folder / ("part_" + std::to_string(n) + ".mp4")); ++n)
            parts.push_back(folder / ("part_" + std::to_string(n) + ".mp4"));
        ASSERT_GE(parts.size(), 2u) << kib;
        const std::uint64_t limit = std::uint64_t(kib) * 1024;
        std::vector<std::string> joined;
        int packets = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            auto probe =
                test::RunCommand({"ffprobe", "-v", "error", "-count_packets", "-select_streams",
                                  "v:0", "-show_entries", "format=size:stream=nb_read_packets",
                                  "-of", "default=nw=1:nk=1", parts[i].string()});
            ASSERT_EQ(probe.exitCode, 0) << probe.err;
            std::istringstream fields(probe.out);
            std::uint64_t count = 0, size = 0;
            fields >> count >> size;
            packets += int(count);
            EXPECT_LE(size, limit) << kib << " KiB, part " << i;
            if (i + 1 < parts.size()) {
                EXPECT_GT(size, limit / 2) << kib << " KiB, part " << i;
            }
            for (std::string& frame : GreyFrames(parts[i]))
                joined.push_back(std::move(frame));
        }
        EXPECT_EQ(packets, 350) << kib;
        ASSERT_EQ(joined.size(), source.size()) << kib;
        // testsrc2 moves every frame: a frame dropped or written twice puts the rest out of step.
        for (std::size_t n = 0; n < source.size(); ++n)
            EXPECT_GT(Psnr(joined[n], source[n]), 28) << kib << " KiB, frame " << n;
    }
}

// Two passes to a target size give the same bytes every run, whatever the heap held before (each
// run fills freed memory with another pattern); ffmpeg decodes every run to the same frames.
TEST(ConvertOracle, TwoPassOutputIsTheSameBytesEveryRun) {
    QC_REQUIRE_TOOL("ffmpeg");
    fs::path src = test::TestRoot() / "src160.mkv";
    RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=160x120:rate=25", "-t", "4",
             "-c:v", "ffv1", src.string()});
    fs::path profile = Profile("x264-2pass.xml", "h264", kMp4, nullptr, 3, 100, 160, 120);
    std::vector<std::string> bytes, frames;
    for (const char* perturb : {"0", "85", "170"}) {
        fs::path out = test::TestRoot() / ("two-pass-" + std::string(perturb) + ".mp4");
        RunTool({"env", "MALLOC_PERTURB_=" + std::string(perturb), Tool().string(), "--profile",
                 profile.string(), src.string(), out.string()});
        bytes.push_back(test::ReadFileBytes(out));
        auto md5 = test::RunCommand(
            {"ffmpeg", "-v", "error", "-i", out.string(), "-map", "0:v", "-f", "framemd5", "-"});
        ASSERT_EQ(md5.exitCode, 0) << md5.err;
        frames.push_back(md5.out);
    }
    ASSERT_FALSE(bytes[0].empty());
    for (std::size_t run = 1; run < bytes.size(); ++run) {
        EXPECT_EQ(frames[run], frames[0]) << "run " << run;
        EXPECT_TRUE(bytes[run] == bytes[0]) << "run " << run;
    }
}

// The shaky clip of the stabiliser's checks: 288x216 YUV 4:2:0, 50 frames.
struct ShakyClip {
    fs::path yuv, trf, stabilised;
    static constexpr int w = 288, h = 216, frames = 50;
};

ShakyClip MakeShakyClip() {
    ShakyClip c;
    c.yuv = test::TestRoot() / "in.yuv";
    c.trf = test::TestRoot() / "ref.trf";
    c.stabilised = test::TestRoot() / "ref_stab.yuv";
    RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
             "testsrc2=size=320x240:rate=25:duration=2", "-vf",
             "crop=288:216:x='16+8*sin(n*1.3)':y='12+6*cos(n*1.7)',format=yuv420p", "-f",
             "rawvideo", c.yuv.string()});
    std::vector<std::string> raw = {"ffmpeg",   "-v",      "error",       "-f",      "rawvideo",
                                    "-pix_fmt", "yuv420p", "-s",          "288x216", "-r",
                                    "25",       "-i",      c.yuv.string()};
    auto detect = raw;
    detect.insert(detect.end(),
                  {"-vf",
                   "vidstabdetect=shakiness=5:accuracy=15:stepsize=6:mincontrast=0.25:tripod=0:"
                   "show=0:result=" +
                       c.trf.string(),
                   "-f", "null", "-"});
    RunTool(detect);
    auto transform = raw;
    transform.insert(transform.end(),
                     {"-vf",
                      "vidstabtransform=input=" + c.trf.string() +
                          ":smoothing=15:optalgo=opt:maxshift=-1:maxangle=-1:crop=keep:invert=0:"
                          "relative=1:zoom=0:optzoom=1:zoomspeed=0.25:interpol=bilinear:tripod=0",
                      "-f", "rawvideo", c.stabilised.string()});
    RunTool(transform);
    return c;
}

std::vector<Ref<media::IVideoFrame>> ReadFrames(const ShakyClip& c) {
    std::string bytes = test::ReadFileBytes(c.yuv);
    std::size_t frameBytes = std::size_t(c.w * c.h * 3 / 2);
    std::vector<Ref<media::IVideoFrame>> frames;
    for (std::size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        auto f = media::CreateVideoFrame();
        EXPECT_EQ(f->Allocate(c.w, c.h, 0), S_OK);
        const char* src = bytes.data() + at;
        for (int p = 0; p < 3; ++p) {
            int pw = p ? c.w / 2 : c.w, ph = p ? c.h / 2 : c.h;
            std::int32_t pitch = 0;
            std::uint8_t* dst = f->GetPlane(p, &pitch);
            for (int y = 0; y < ph; ++y, src += pw)
                std::memcpy(dst + std::ptrdiff_t(y) * pitch, src, std::size_t(pw));
        }
        frames.push_back(f);
    }
    return frames;
}

std::string FrameBytes(media::IVideoFrame& f) {
    std::string out;
    for (int p = 0; p < 3; ++p) {
        int pw = p ? f.GetWidth() / 2 : f.GetWidth(), ph = p ? f.GetHeight() / 2 : f.GetHeight();
        std::int32_t pitch = 0;
        const std::uint8_t* row = f.GetPlane(p, &pitch);
        for (int y = 0; y < ph; ++y)
            out.append(reinterpret_cast<const char*>(row + std::ptrdiff_t(y) * pitch),
                       std::size_t(pw));
    }
    return out;
}

// How long a stream lasts in seconds, as ffprobe reads its packets: from the earliest time stamp
// to the latest packet end (an MPEG program stream starts its clock at half a second).
double StreamSpan(const fs::path& file, const std::string& stream) {
    auto r = test::RunCommand({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                               "packet=pts_time,duration_time", "-of", "csv=p=0", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    double first = 1e9, end = 0;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        double pts = 0, duration = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf", &pts, &duration) == 2) {
            first = std::min(first, pts);
            end = std::max(end, pts + duration);
        }
    }
    return end - std::min(first, end);
}

// The source frame a picture shows: the one of highest PSNR.
std::size_t NearestSourceFrame(const std::string& picture, const std::vector<std::string>& source) {
    std::size_t best = 0;
    double bestPsnr = -1;
    for (std::size_t j = 0; j < source.size(); ++j) {
        double p = Psnr(picture, source[j]);
        if (p > bestPsnr) {
            bestPsnr = p;
            best = j;
        }
    }
    return best;
}

// A conversion to another rate keeps the duration of picture and sound, writes duration × rate
// frames, and each output frame shows the source frame that ffmpeg's fps filter shows there.
TEST(ConvertOracle, OtherFrameRatesKeepTheDurationAndShowTheFramesOfFfmpegsFpsFilter) {
    QC_REQUIRE_TOOL("ffprobe");
    fs::path src = test::TestRoot() / "rate25.mkv";
    RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=160x120:rate=25", "-f",
             "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "5", "-c:v", "ffv1",
             "-c:a", "pcm_s16le", src.string()});
    auto source = GreyFrames(src);
    ASSERT_EQ(source.size(), 125u);
    struct Case {
        double rate;
        const char* fps; // as ffmpeg's filter takes it
        const char* video;
        const char* audio;
        std::int32_t container;
        const char* name;
    } cases[] = {
        {24, "24", "ffv1", "pcm_s16le", kMkv, "r24.mkv"},
        {30000.0 / 1001, "30000/1001", "ffv1", "pcm_s16le", kMkv, "r2997.mkv"},
        {10, "10", "ffv1", "pcm_s16le", kMkv, "r10.mkv"},
        {50, "50", "ffv1", "pcm_s16le", kMkv, "r50.mkv"},
        {30000.0 / 1001, "30000/1001", "mpeg2video", "mp2", 110, "r2997.mpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        media::VideoFormatInfo v;
        v.codecId = media::FindCodecByName(c.video)->id;
        v.width = 160;
        v.height = 120;
        v.frameRate = c.rate;
        v.bitrate = 4000000;
        v.encoderMode = 1;
        media::AudioFormatInfo a;
        a.codecId = media::FindCodecByName(c.audio)->id;
        a.sampleRate = 48000;
        a.channels = 2;
        a.bitrate = 192000;
        auto doc = media::CreateStreamInfo(&v, &a);
        doc->PutInt("ContainerType", 0, c.container);
        fs::path profile = test::TestRoot() / (std::string(c.name) + ".xml");
        ASSERT_EQ(doc->SaveToFile(profile), S_OK);
        fs::path out = test::TestRoot() / c.name;
        RunTool({Tool().string(), "--profile", profile.string(), src.string(), out.string()});
        const double frame = 1 / c.rate;
        int frames = CountFrames(out);
        EXPECT_NEAR(frames, 5.0 * c.rate, 1.0);
        EXPECT_NEAR(frames / c.rate, 5.0, frame + 1e-6);
        EXPECT_NEAR(StreamSpan(out, "v:0"), 5.0, frame + 1e-6);
        // The sound lasts as long as the picture, never less than the source's.
        const double sound = StreamSpan(out, "a:0");
        EXPECT_NEAR(sound, 5.0, frame);
        EXPECT_GE(sound, 5.0 - 0.001);
        if (std::string(c.video) != "ffv1")
            continue;
        auto written = GreyFrames(out);
        ASSERT_EQ(int(written.size()), frames);
        auto r = test::RunCommand({"ffmpeg", "-v", "error", "-i", src.string(), "-map", "0:v",
                                   "-vf", std::string("fps=") + c.fps + ",scale=80:60", "-pix_fmt",
                                   "gray", "-f", "rawvideo", "-"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_EQ(r.out.size(), written.size() * 4800);
        for (std::size_t k = 0; k < written.size(); ++k)
            EXPECT_EQ(NearestSourceFrame(written[k], source),
                      NearestSourceFrame(r.out.substr(k * 4800, 4800), source))
                << "frame " << k;
    }
}

TEST(ConvertOracle, StabiliserMatchesVidStabFiltersByteForByte) {
    QC_REQUIRE_TOOL("ffmpeg");
    // vid.stab's OpenMP threads reorder the motion lists (the variable is read when the runtime
    // starts, so this process is also told directly).
    setenv("OMP_NUM_THREADS", "1", 1);
    omp_set_num_threads(1);
    ShakyClip clip = MakeShakyClip();
    auto frames = ReadFrames(clip);
    ASSERT_EQ(frames.size(), std::size_t(ShakyClip::frames));
    CStabilizeProxy proxy;
    proxy.m_Width = clip.w;
    proxy.m_Height = clip.h;
    fs::path folder = test::TestRoot() / "data";
    fs::create_directories(folder);
    ASSERT_TRUE(proxy.Start1Stabilization(folder.string() + "/"));
    for (auto& f : frames)
        EXPECT_TRUE(proxy.ProcessStep1Video(f.Get()));
    proxy.EndAnalysis();
    EXPECT_EQ(fs::status(proxy.GetStatFilePath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(test::ReadFileBytes(proxy.GetStatFilePath()) == test::ReadFileBytes(clip.trf));

    ASSERT_TRUE(proxy.Start2Stabilization());
    std::string stabilised;
    for (auto& f : frames) {
        proxy.TransformFrame(f.Get());
        stabilised += FrameBytes(*f);
    }
    proxy.EndPass();
    EXPECT_TRUE(stabilised == test::ReadFileBytes(clip.stabilised));
}

TEST(ConvertOracle, StabilisedConversionWritesEveryFrame) {
    QC_REQUIRE_TOOL("ffprobe");
    setenv("OMP_NUM_THREADS", "1", 1);
    ShakyClip clip = MakeShakyClip();
    fs::path src = test::TestRoot() / "shaky.mkv";
    RunTool({"ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", "288x216",
             "-r", "25", "-i", clip.yuv.string(), "-c:v", "ffv1", src.string()});
    media::VideoFormatInfo v;
    v.codecId = media::FindCodecByName("ffv1")->id;
    v.width = 288;
    v.height = 216;
    v.frameRate = 25;
    v.encoderMode = 1;
    auto doc = media::CreateStreamInfo(&v, nullptr);
    doc->PutInt("ContainerType", 0, kMkv);
    fs::path profile = test::TestRoot() / "stab.xml";
    ASSERT_EQ(doc->SaveToFile(profile), S_OK);
    fs::path out = test::TestRoot() / "stable.mkv";
    RunTool({Tool().string(), "--stabilise", "--profile", profile.string(), src.string(),
             out.string()});
    EXPECT_EQ(CountFrames(out), ShakyClip::frames);
}

// A still picture shaken by random offsets, stabilised with the default settings and judged by
// phase correlation (numpy): a shake beyond the motion search's reach (a seventh of the height)
// comes out at most a fifth of its travel, and a mild one stays still, also over a pattern that
// repeats (where a rough search finds the shake at several places).
TEST(ConvertOracle, StabiliserFollowsShakeBeyondItsSearchReach) {
    QC_REQUIRE_TOOL("ffprobe");
    if (test::RunCommand({"/usr/bin/python3", "-c", "import numpy"}).exitCode != 0)
        GTEST_SKIP() << "python3-numpy is not installed";
    struct Case {
        const char* name;
        const char* picture; // a lavfi source and the filter that makes the still of it
        const char* filter;
        int width, height, frames;
        int dx, dy;          // the largest offset either way
        double minIn, ratio; // the shake's least mean travel; the most of it left
    };
    const Case cases[] = {
        {"strong", "testsrc2=s=727x407:d=1", "null", 640, 360, 40, 43, 23, 25.0, 0.2},
        {"mild", "testsrc2=s=727x407:d=1", "null", 640, 360, 30, 4, 2, 2.0, 0.5},
        {"tiles", "testsrc2=s=436x244:r=25", "tile=5x5", 1920, 1080, 16, 20, 12, 10.0, 0.25},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        const fs::path still = test::TestRoot() / (name + ".png");
        RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", c.picture, "-vf", c.filter,
                 "-frames:v", "1", still.string()});
        const fs::path shaky = test::TestRoot() / (name + ".mkv");
        const fs::path out = test::TestRoot() / (name + "_stable.mkv");
        const std::string x = std::to_string(c.dx), y = std::to_string(c.dy);
        RunTool({"ffmpeg", "-v", "error", "-loop", "1", "-i", still.string(), "-vf",
                 "crop=" + std::to_string(c.width) + ":" + std::to_string(c.height) + ":x='" + x +
                     "+" + x + "*(2*random(0)-1)':y='" + y + "+" + y +
                     "*(2*random(0)-1)',format=yuv420p",
                 "-frames:v", std::to_string(c.frames), "-c:v", "ffv1", shaky.string()});
        const fs::path profile =
            Profile(name + ".xml", "ffv1", kMkv, nullptr, 1, 0, c.width, c.height);
        RunTool({Tool().string(), "--stabilise", "--profile", profile.string(), shaky.string(),
                 out.string()});
        const auto judged = test::RunCommand(
            {"/usr/bin/python3",
             (test::SourceDir() / "src/media/convert/oracle/frame_shift.py").string(),
             shaky.string(), out.string()});
        ASSERT_EQ(judged.exitCode, 0) << judged.err;
        std::istringstream lines(judged.out);
        double mean[2] = {-1, -1};
        for (double& m : mean) {
            std::string line;
            std::getline(lines, line);
            std::smatch found;
            ASSERT_TRUE(std::regex_search(line, found, std::regex(R"( mean ([\d.]+) )"))) << line;
            m = std::stod(found[1]);
        }
        EXPECT_GE(mean[0], c.minIn) << c.name << ": " << judged.out;
        EXPECT_LE(mean[1], c.ratio * mean[0]) << c.name << ": " << judged.out;
        EXPECT_EQ(CountFrames(out), c.frames) << c.name;
    }
}

// A flat colour keeps its colour through the stabiliser: the stabilised frames are converted
// from BGRA in BT.601, and an HD stream is tagged BT.709, so the writer takes them in their own
// matrix instead of as the stream's (each plane within 2 levels of the plain conversion's and of
// the colour in the stream's matrix, whatever ffmpeg's own conversion of the source gives).
TEST(ConvertOracle, StabilisedFramesKeepTheirColourInTheStreamsMatrix) {
    QC_REQUIRE_TOOL("ffmpeg");
    setenv("OMP_NUM_THREADS", "1", 1);
    constexpr int kR = 200, kG = 60, kB = 40, kFrames = 8;
    // clang-format off
    const struct { int width, height; double kr, kb; } cases[] = {
        {1280, 720, 0.2126, 0.0722}, // BT.709
        {640, 480, 0.299, 0.114},    // BT.601
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        const fs::path src = test::TestRoot() / ("flat-" + size + ".mkv");
        RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                 "color=c=0xC83C28:size=" + size + ":rate=25,format=bgra", "-frames:v",
                 std::to_string(kFrames), "-c:v", "ffv1", src.string()});
        const fs::path profile = test::TestRoot() / ("yuv-" + size + ".xml");
        test::WriteFileBytes(
            profile, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Properties>\n"
                     "<bag n=\"VideoStreamInfo\" f=\"1\">\n<format n=\"AVFormat\" kind=\"video\" "
                     "CodecId=\"34\" Width=\"" +
                         std::to_string(c.width) + "\" Height=\"" + std::to_string(c.height) +
                         "\" PixelFormat=\"0\" FrameRate=\"25\" />\n"
                         "<v n=\"PixelFormat\">yuv420p</v>\n</bag>\n"
                         "<v n=\"ContainerType\" t=\"i32\">106</v>\n</Properties>\n");
        // The mean of each plane over a square in the middle, frame by frame.
        auto planes = [&](bool stabilise) {
            const fs::path out =
                test::TestRoot() / ((stabilise ? "stable-" : "plain-") + size + ".mkv");
            std::vector<std::string> argv = {Tool().string(), "--profile", profile.string(),
                                             src.string(), out.string()};
            if (stabilise)
                argv.insert(argv.begin() + 1, "--stabilise");
            RunTool(argv);
            auto r = test::RunCommand({"ffmpeg", "-v", "error", "-i", out.string(), "-vf",
                                       "crop=64:64:" + std::to_string(c.width / 2 - 32) + ":" +
                                           std::to_string(c.height / 2 - 32),
                                       "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"});
            EXPECT_EQ(r.exitCode, 0) << r.err;
            const std::size_t frame = 64 * 64 * 3 / 2;
            EXPECT_EQ(r.out.size(), frame * kFrames);
            std::vector<std::array<double, 3>> means;
            for (std::size_t at = 0; at + frame <= r.out.size(); at += frame) {
                std::array<double, 3> sum{};
                for (std::size_t i = 0; i < frame; ++i)
                    sum[i < 4096 ? 0 : i < 5120 ? 1 : 2] += std::uint8_t(r.out[at + i]);
                means.push_back({sum[0] / 4096, sum[1] / 1024, sum[2] / 1024});
            }
            return means;
        };
        // The colour in the stream's matrix, limited range.
        const double kg = 1 - c.kr - c.kb;
        const double y = (c.kr * kR + kg * kG + c.kb * kB) / 255;
        const std::array<double, 3> expected = {16 + 219 * y,
                                                128 + 224 * (kB / 255.0 - y) / (2 * (1 - c.kb)),
                                                128 + 224 * (kR / 255.0 - y) / (2 * (1 - c.kr))};
        const auto plain = planes(false), stable = planes(true);
        ASSERT_EQ(plain.size(), std::size_t(kFrames));
        ASSERT_EQ(stable.size(), std::size_t(kFrames));
        for (int n = 0; n < kFrames; ++n)
            for (int p = 0; p < 3; ++p) {
                EXPECT_NEAR(plain[n][p], expected[p], 2) << "plain frame " << n << " plane " << p;
                EXPECT_NEAR(stable[n][p], plain[n][p], 2) << "frame " << n << " plane " << p;
            }
    }
}

} // namespace
} // namespace qc

namespace qc {
namespace {

// Names every output the one file and records errors.
class OneFileOwner final : public CConverterEvents {
public:
    explicit OneFileOwner(std::string file) : m_file(std::move(file)) {}
    HRESULT GetOutputFileName(std::optional<std::string>& name, StopFlag&) override {
        name = m_file;
        return 0;
    }
    HRESULT OnError(std::int32_t code, HRESULT, StopFlag&) override {
        if (code != kErrorLowSpace)
            errors.push_back(code);
        return 0;
    }
    std::vector<std::int32_t> errors;

private:
    std::string m_file;
};

// A zone that cuts frames in two (1,010 to 1,990 ms of a 25 fps clip) leaves pieces of 10 ms at
// its edges; the output holds only whole frames on its own grid, each shown whole or not at all:
// 5,020 ms make 126 frames (125.5, half-way rounding up), the piece after the zone takes the slot
// both pieces round to, and the sound after the zone lies where its picture does.
TEST(ConvertOracle, ZoneEdgePiecesBecomeWholeFramesOrNone) {
    QC_REQUIRE_TOOL("ffprobe");
    const fs::path src = test::TestRoot() / "zone6.mkv";
    RunTool({"ffmpeg",
             "-v",
             "error",
             "-f",
             "lavfi",
             "-i",
             "testsrc2=160x120:rate=25",
             "-f",
             "lavfi",
             "-i",
             "sine=frequency=440:sample_rate=48000",
             "-t",
             "6",
             "-c:v",
             "ffv1",
             "-ac",
             "2",
             "-c:a",
             "pcm_s16le",
             src.string()});
    Ref<media::IMediaFile> file;
    ASSERT_EQ(media::create(media::CLSID_MediaFile, file), S_OK);
    auto request = media::CreatePropertyBag();
    request->PutInt("Operation", 0, 1);
    request->PutInt("OperationMode", 0, 1);
    request->PutString("FileName", 0, src.string());
    ASSERT_EQ(file->Command(media::kFileCommandOpen, request.Get(), nullptr), S_OK);

    media::VideoFormatInfo v;
    v.codecId = media::FindCodecByName("ffv1")->id;
    v.width = 160;
    v.height = 120;
    v.frameRate = 25;
    media::AudioFormatInfo a;
    a.codecId = media::FindCodecByName("pcm_s16le")->id;
    a.sampleRate = 48000;
    a.channels = 2;
    auto profile = media::CreateStreamInfo(&v, &a);
    Ref<media::ISequence> item;
    ASSERT_EQ(media::create(media::CLSID_Sequence, item), S_OK);
    ASSERT_EQ(item->SetStreamInfo(profile.Get()), S_OK);
    item->AddVideoInput(0, file.Get(), 6000, nullptr);
    item->AddAudioInput(0, file.Get(), 6000, nullptr);
    auto zones = media::CreateRangeList();
    zones->Initialize(-1);
    zones->Add(1010, 980, nullptr, 0, nullptr);
    item->SetVideoDeletedZones(0, zones.Get());
    item->SetAudioDeletedZones(0, zones.Get());
    item->SetProfile(profile.Get());
    item->SetContainer(kMkv);
    auto job = media::Query<media::IJobList>(media::CreateJobList());
    job->AddItem(item.Get(), nullptr);

    const fs::path out = test::TestRoot() / "zone-out.mkv";
    OneFileOwner owner(out.string());
    CFormatsConverterEx driver;
    driver.m_pOwner = &owner;
    driver.Convert(Ref<media::Object>(job.Get()).Get());
    EXPECT_TRUE(owner.errors.empty());

    auto written = GreyFrames(out);
    ASSERT_EQ(written.size(), 126u);
    auto r = test::RunCommand({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                               "packet=duration_time", "-of", "csv=p=0", out.string()});
    std::istringstream durations(r.out);
    for (std::string line; std::getline(durations, line);)
        EXPECT_NEAR(std::atof(line.c_str()), 0.040, 1e-9) << "a frame of another length";
    auto source = GreyFrames(src);
    ASSERT_EQ(source.size(), 150u);
    for (std::size_t k = 0; k < written.size(); ++k) {
        const std::size_t expected = k < 25 ? k : k == 25 ? 49 : k + 24;
        EXPECT_EQ(NearestSourceFrame(written[k], source), expected) << "output frame " << k;
    }
    // The sound: the source's up to 1,010 ms, then from 1,990 ms on, sample for sample.
    auto pcm = [](const fs::path& f) {
        auto d = test::RunCommand(
            {"ffmpeg", "-v", "error", "-i", f.string(), "-map", "0:a", "-f", "s16le", "-"});
        return d.out;
    };
    const std::string got = pcm(out), all = pcm(src);
    const std::size_t edge = 1010 * 48 * 4, rest = 1990 * 48 * 4, tail = 4000 * 48 * 4;
    ASSERT_GE(got.size(), edge + tail);
    auto firstDifference = [](const std::string& x, const std::string& y) {
        const auto m = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
        return m.first == x.end() ? -1L : long(m.first - x.begin());
    };
    EXPECT_EQ(firstDifference(got.substr(0, edge), all.substr(0, edge)), -1);
    EXPECT_EQ(firstDifference(got.substr(edge, tail), all.substr(rest, tail)), -1);
}

} // namespace
} // namespace qc

namespace qc {
namespace {

// A profile whose frame rate and size are 0 writes the source's ("as the source"): 30 fps at
// 96 x 72 stay so, every frame once and in its place.
TEST(ConvertOracle, RateAndSizeOfZeroAreTheSources) {
    QC_REQUIRE_TOOL("ffprobe");
    const fs::path src = test::TestRoot() / "rate30.mkv";
    RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=96x72:rate=30", "-t", "2",
             "-c:v", "ffv1", src.string()});
    const fs::path profile = Profile("as-source.xml", "ffv1", kMkv, nullptr, 1, 0, 0, 0);
    auto doc = media::CreatePropertyBag();
    ASSERT_EQ(doc->LoadFromFile(profile), S_OK);
    Ref<media::IPropertyBag> entry;
    media::Value value;
    ASSERT_EQ(doc->GetChild("VideoStreamInfo", 0, 1, entry), S_OK);
    ASSERT_EQ(entry->Get("AVFormat", 0, value), S_OK);
    auto format = media::Query<media::IVideoFormat>(value.AsObject());
    media::VideoFormatInfo info = format->GetInfo();
    info.frameRate = 0;
    format->SetInfo(info);
    ASSERT_EQ(doc->SaveToFile(profile), S_OK);
    const fs::path out = test::TestRoot() / "as-source.mkv";
    RunTool({Tool().string(), "--profile", profile.string(), src.string(), out.string()});
    auto r =
        test::RunCommand({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=width,height,avg_frame_rate", "-of", "csv=p=0", out.string()});
    EXPECT_EQ(r.out, "96,72,30/1\n");
    EXPECT_EQ(CountFrames(out), 60);
    const auto written = GreyFrames(out), source = GreyFrames(src);
    ASSERT_EQ(written.size(), source.size());
    for (std::size_t k = 0; k < written.size(); ++k)
        EXPECT_EQ(NearestSourceFrame(written[k], source), k);
}

} // namespace
} // namespace qc
