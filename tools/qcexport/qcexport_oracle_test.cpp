// qcexport run as a user runs it, its outputs judged by ffprobe.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

std::string Tool(const char* name) {
    return (qc::test::BinaryDir() / "tools" / name / name).string();
}

std::string Probe(const std::string& file, const char* stream, const char* entries) {
    const auto r =
        qc::test::RunCommand({qc::test::FindTool("ffprobe"), "-v", "error", "-select_streams",
                              stream, "-show_entries", entries, "-of", "default=nw=1", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// Without a profile the export is the Export tab's factory default: H.264 at constant quality 21
// with AAC in MP4, at the project's frame size and rate; a profile named by its group and type
// still wins.
TEST(QcexportOracle, WithoutAProfileTheExportTabsDefaultIsWritten) {
    QC_REQUIRE_TOOL("ffprobe");
    const fs::path root = qc::test::TestRoot() / "default";
    fs::remove_all(root);
    auto r = qc::test::RunCommand(
        {Tool("qcexport"), "--make-fixture", "background", (root / "project").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string project = (root / "project" / "background.vproj").string();
    r = qc::test::RunCommand({Tool("qcexport"), "--project", project, "--join", "--out-folder",
                              (root / "out").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string out = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(fs::path(out).extension(), ".mp4");
    EXPECT_EQ(Probe(out, "v:0", "stream=codec_name,profile,width,height,r_frame_rate"),
              "codec_name=h264\nprofile=High\nwidth=320\nheight=240\nr_frame_rate=25/1\n");
    EXPECT_EQ(Probe(out, "a:0", "stream=codec_name,sample_rate,channels"),
              "codec_name=aac\nsample_rate=48000\nchannels=2\n");
    // The encoder's settings, as the stream carries them: constant quality 21, no bit rate.
    const std::string bytes = qc::test::ReadFileBytes(out);
    EXPECT_NE(bytes.find("rc=crf"), std::string::npos);
    EXPECT_NE(bytes.find("crf=21.0"), std::string::npos);
    EXPECT_EQ(bytes.find("bitrate=2000"), std::string::npos);

    r = qc::test::RunCommand({Tool("qcexport"), "--help"});
    EXPECT_NE(r.out.find("constant quality (CRF 21)"), std::string::npos) << r.out;
}

// The sound level (RMS, dB) of each whole second of a file's sound, as FFmpeg's astats measures it.
std::vector<double> SecondLevels(const std::string& file) {
    const auto r = qc::test::RunCommand(
        {qc::test::FindTool("ffmpeg"), "-v", "info", "-nostats", "-i", file, "-map", "0:a", "-af",
         "aresample=48000,asetnsamples=n=48000:p=0,astats=metadata=1:reset=1,"
         "ametadata=print:key=lavfi.astats.Overall.RMS_level",
         "-f", "null", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<double> levels;
    std::istringstream lines(r.err);
    const std::string key = "lavfi.astats.Overall.RMS_level=";
    for (std::string line; std::getline(lines, line);)
        if (const auto at = line.find(key); at != std::string::npos)
            levels.push_back(std::stod(line.substr(at + key.size())));
    return levels;
}

// A take recorded over the scene whose file ends early (inside a sample frame, as a file still
// being written does, or whole but short) is silent from there: the clips' tones sound over the
// whole export, at the level of the two mixed, and the sound lasts the scene's 4 s.
TEST(QcexportOracle, ATakeThatEndsEarlyLeavesTheClipsSoundWhole) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("ffprobe");
    const fs::path root = qc::test::TestRoot() / "take";
    fs::create_directories(root);
    const auto ffmpeg = [](std::vector<std::string> args) {
        args.insert(args.begin(), {qc::test::FindTool("ffmpeg"), "-v", "error", "-y"});
        const auto r = qc::test::RunCommand(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    };
    // The clips of the fixture with tones of their own, and a quiet take over the whole scene.
    const struct {
        const char* name;
        const char* size;
        int tone;
    } clips[] = {{"a.mkv", "320x240", 440}, {"b.mkv", "160x120", 660}};
    for (const auto& c : clips)
        ffmpeg({"-f", "lavfi", "-i", std::string("testsrc=r=25:d=4:s=") + c.size, "-f", "lavfi",
                "-i", "sine=r=48000:d=4:f=" + std::to_string(c.tone), "-ac", "2", "-c:v", "ffv1",
                "-c:a", "flac", (root / c.name).string()});
    ffmpeg({"-f", "lavfi", "-i", "sine=f=1000:r=48000:d=4,volume=0.05", "-ac", "2",
            (root / "full.wav").string()});
    ffmpeg({"-i", (root / "a.mkv").string(), "-i", (root / "b.mkv").string(), "-filter_complex",
            "[0:a][1:a]amix=inputs=2:normalize=0[m]", "-map", "[m]", (root / "mix.wav").string()});
    const std::vector<double> want = SecondLevels((root / "mix.wav").string());
    ASSERT_EQ(want.size(), 4u);

    const std::string full = qc::test::ReadFileBytes(root / "full.wav");
    const struct {
        const char* what;
        std::size_t bytes; // of the whole take's file (4 s: 768,078 bytes)
    } takes[] = {{"ends inside a sample frame at 0.5 s", 100001}, {"whole frames, 1 s", 192078}};
    for (const auto& t : takes) {
        SCOPED_TRACE(t.what);
        qc::test::WriteFileBytes(root / "take.wav", full.substr(0, t.bytes));
        auto r = qc::test::RunCommand(
            {Tool("qcexport"), "--make-fixture", "objects-take", root.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = qc::test::RunCommand({Tool("qcexport"), "--project",
                                  (root / "objects-take.vproj").string(), "--out-folder",
                                  (root / "out").string(), "--force"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string out = r.out.substr(0, r.out.find('\n'));
        const double seconds = std::stod(Probe(out, "a:0", "stream=duration").substr(9));
        EXPECT_NEAR(seconds, 4.0, 0.05);
        const std::vector<double> got = SecondLevels(out);
        ASSERT_GE(got.size(), 4u);
        for (std::size_t s = 0; s < 4; ++s)
            EXPECT_NEAR(got[s], want[s], 1.0) << "second " << s;
    }
}

} // namespace
