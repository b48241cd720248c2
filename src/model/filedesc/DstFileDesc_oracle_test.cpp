// The destination descriptor over clips made by ffmpeg, driven through qcmedia join: its frames
// against ffmpeg's frames of the kept times.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "base/digest/Hashes.h"
#include "platform/media/reader/TestClips.h"

namespace {

using namespace media::testclips;
using qc::hashes::GetFileMD5;
using qc::hashes::MD5HexOfBuffer;
namespace fs = std::filesystem;

// MD5 of each BGRA frame qcmedia join dumps with these options.
std::vector<std::string> JoinedFrames(const fs::path& clip, std::vector<std::string> options,
                                      const std::string& dir,
                                      const std::vector<fs::path>& more = {}) {
    auto out = qc::test::TestRoot() / dir;
    std::vector<std::string> argv = {
        (qc::test::BinaryDir() / "tools" / "qcmedia" / "qcmedia").string(), "join", clip.string()};
    for (const auto& m : more)
        argv.push_back(m.string());
    argv.insert(argv.end(), {"--dump-frames", out.string()});
    argv.insert(argv.end(), options.begin(), options.end());
    auto r = qc::test::RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> md5;
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%05d.bgra", i);
        if (!fs::exists(out / name))
            break;
        md5.push_back(GetFileMD5((out / name).string(), false));
    }
    return md5;
}

// ffmpeg's BGRA frame MD5s of a clip, from frame `first` on.
std::vector<std::string> FfmpegFrames(const fs::path& clip, int first) {
    auto r = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-i", clip.string(),
                                   "-map", "0:v", "-pix_fmt", "bgra", "-f", "framemd5", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> md5;
    std::istringstream lines(r.out);
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#' || line[0] != '0') // stream 0: the video
            continue;
        if (n++ >= first)
            md5.push_back(line.substr(line.rfind(' ') + 1));
    }
    return md5;
}

TEST(DstFileDescOracleTest, TrimsCountAfterTheAppliedZones) {
    auto clip = Make("long.mp4", {TestSource(160, 120, 25, 20)},
                     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.empty());
    // Trim start 10 s after a 3 s zone: the output starts at 13 s (frame 325).
    auto frames = JoinedFrames(clip, {"--applied-zone", "2000:3000", "--trim-start", "10000"}, "a");
    EXPECT_EQ(frames.size(), 175u);
    EXPECT_EQ(frames, FfmpegFrames(clip, 325));

    // Both trims around a zone equal the three zones they stand for.
    auto trimmed = JoinedFrames(
        clip, {"--applied-zone", "1000:1000", "--trim-start", "480", "--trim-end", "3000"}, "b");
    EXPECT_EQ(trimmed.size(), 63u);
    EXPECT_EQ(trimmed,
              JoinedFrames(clip,
                           {"--zone", "0:480", "--zone", "1000:1000", "--zone", "4000:4294967296"},
                           "c"));
}

TEST(DstFileDescOracleTest, LeadInIsBlackAndSilent) {
    auto clip = Make("av.mp4", {TestSource(160, 120, 25, 5), SineSource(48000, 5)},
                     {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
                      "aac", "-shortest"});
    ASSERT_FALSE(clip.empty());
    auto pcm = qc::test::TestRoot() / "lead.raw";
    auto frames = JoinedFrames(
        clip, {"--lead-in", "1000", "--audio", "s16:44100:2", "--out", pcm.string()}, "lead");
    ASSERT_EQ(frames.size(), 150u);
    // 25 opaque black frames, then the clip from its frame 0.
    std::string black(160 * 120 * 4, '\0');
    for (std::size_t i = 3; i < black.size(); i += 4)
        black[i] = char(0xFF);
    std::string blackMd5 = MD5HexOfBuffer(black.data(), black.size());
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(frames[std::size_t(i)], blackMd5) << i;
    auto clipFrames = FfmpegFrames(clip, 0);
    EXPECT_EQ(std::vector<std::string>(frames.begin() + 25, frames.end()), clipFrames);

    std::string audio = qc::test::ReadFileBytes(pcm);
    ASSERT_GT(audio.size(), 44100u * 4);
    EXPECT_EQ(audio.substr(0, 44100 * 4), std::string(44100 * 4, '\0'));
    EXPECT_NE(audio.substr(44100 * 4, 4), std::string(4, '\0'));
}

// The clip's sound as 16-bit stereo PCM at 44.1 kHz, decoded by ffmpeg.
std::string FfmpegPcm(const fs::path& clip) {
    auto r = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-i", clip.string(),
                                   "-map", "0:a", "-f", "s16le", "-ar", "44100", "-ac", "2", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// A lead-in shifts the joined time line, not the zones: the zone 3,600-4,600 ms of the sources
// still removes n1's last 400 ms and n2's first 600 ms, picture and sound alike.
TEST(DstFileDescOracleTest, LeadInKeepsTheZonesInSourceTime) {
    auto n1 = Make("n1.mkv", {TestSource(160, 120, 25, 4), SineSource(44100, 4)},
                   {"-c:v", "ffv1", "-c:a", "pcm_s16le", "-ac", "2"});
    auto n2 = Make("n2.mkv",
                   {{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3"},
                    {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=3"}},
                   {"-c:v", "ffv1", "-c:a", "pcm_s16le", "-ac", "2"});
    ASSERT_FALSE(n1.empty());
    ASSERT_FALSE(n2.empty());
    auto pcm = qc::test::TestRoot() / "zones.raw";
    auto frames = JoinedFrames(n1,
                               {"--applied-zone", "3600:1000", "--lead-in", "400", "--audio",
                                "s16:44100:2", "--out", pcm.string()},
                               "zl", {n2});
    ASSERT_EQ(frames.size(), 160u);
    std::string black(160 * 120 * 4, '\0');
    for (std::size_t i = 3; i < black.size(); i += 4)
        black[i] = char(0xFF);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(frames[std::size_t(i)], MD5HexOfBuffer(black.data(), black.size())) << i;
    auto first = FfmpegFrames(n1, 0), second = FfmpegFrames(n2, 0);
    for (int i = 0; i < 90; ++i)
        EXPECT_EQ(frames[std::size_t(10 + i)], first[std::size_t(i)]) << "n1 frame " << i;
    for (int i = 15; i < 75; ++i)
        EXPECT_EQ(frames[std::size_t(100 + i - 15)], second[std::size_t(i)]) << "n2 frame " << i;

    // The sound: 400 ms of silence, n1's samples 0 to 3.6 s, then n2's from 0.6 s on, each on
    // its own sample.
    auto at = [](std::size_t ms) { return ms * 441 / 10 * 4; }; // bytes of 16-bit stereo PCM
    std::string audio = qc::test::ReadFileBytes(pcm);
    std::string a1 = FfmpegPcm(n1), a2 = FfmpegPcm(n2);
    ASSERT_GE(audio.size(), at(6400));
    EXPECT_EQ(audio.substr(0, at(400)), std::string(at(400), '\0'));
    EXPECT_TRUE(audio.substr(at(400), at(3600)) == a1.substr(0, at(3600)));
    EXPECT_TRUE(audio.substr(at(4000), at(2400)) == a2.substr(at(600), at(2400)));
}

} // namespace
