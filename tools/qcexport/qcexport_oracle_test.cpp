// qcexport run as a user runs it, its outputs judged by ffprobe.
#include <filesystem>
#include <string>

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

} // namespace
