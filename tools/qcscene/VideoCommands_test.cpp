// qcscene's video-object commands: the time mapping and a frame checked against ffmpeg's framemd5.
#include <sstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}

TEST(QcsceneVideo, MapPrintsTheSourceTimeAndSpeed) {
    // At 25 fps a frame lasts 40 ms. Backwards, 100 frames span 4000 ms, so frame 0 shows 4000 -
    // 40 = 3960. With loop 3, frame 30 is at 1200 ms and wraps at 1000 to 200. With loop 4, 10000
    // ms of source fit into 125 frames, 5000 ms, at speed 2. In the last case the result, 4960, is
    // c less the margin.
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"--duration-frames", "100", "--backwards", "--source-ms", "5000", "--frame", "0"},
         "source-ms: 3960\nspeed: 1\n"},
        {{"--loop", "3", "--source-ms", "1000", "--frame", "30"}, "source-ms: 200\nspeed: 1\n"},
        {{"--loop", "4", "--duration-frames", "125", "--source-ms", "10000", "--frame", "0"},
         "source-ms: 0\nspeed: 2\n"},
        {{"--frame", "0", "--object-ms", "6000", "--margin", "40", "--c", "5000"},
         "source-ms: 0\nspeed: 1\nobject-to-source-ms: 4960\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{Qcscene(), "video-map", "--fps", "25"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = qc::test::RunCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
    }
    // "x" is no number, so the parser refuses it.
    EXPECT_EQ(qc::test::RunCommand({Qcscene(), "video-map", "--fps", "x"}).exitCode, 2);
}

TEST(QcsceneVideo, FrameEqualsTheDecodersFrame) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string ffmpeg = qc::test::FindTool("ffmpeg");
    const std::string clip = (qc::test::TestRoot() / "clip.mp4").string();
    ASSERT_EQ(qc::test::RunCommand({ffmpeg, "-v", "error", "-f", "lavfi", "-i",
                                    "testsrc=size=320x240:rate=25", "-t", "5", "-pix_fmt",
                                    "yuv420p", "-c:v", "libx264", clip})
                  .exitCode,
              0);
    // framemd5 prints one line per decoded frame with the hash in the last column, and header
    // lines that begin with '#'. The bgra format matches the bytes that video-frame writes.
    auto md5 = qc::test::RunCommand({ffmpeg, "-v", "error", "-i", clip, "-map", "0:v", "-pix_fmt",
                                     "bgra", "-f", "framemd5", "-"});
    std::vector<std::string> lines;
    std::istringstream in(md5.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line.substr(line.find_last_of(' ') + 1));
    // Five seconds at 25 fps.
    ASSERT_EQ(lines.size(), 125u);
    const std::string out = (qc::test::TestRoot() / "f.bgra").string();
    auto r =
        qc::test::RunCommand({Qcscene(), "video-frame", "--clip", clip, "--fps", "25", "--speed",
                              "200", "--trim-start", "1000", "--frame", "10", "--out", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto sum = qc::test::RunCommand({qc::test::FindTool("md5sum"), out});
    // The trim of 1000 ms skips 25 frames, and 10 object frames at double speed cover 20 more, so
    // frame 45 is due. The first 32 characters of md5sum's output are the hash.
    EXPECT_EQ(sum.out.substr(0, 32), lines[45]);
    // Frame 150 is at 6000 ms, inside the object's 200 frames but past the five seconds of the
    // clip.
    r = qc::test::RunCommand({Qcscene(), "video-frame", "--clip", clip, "--fps", "25", "--loop",
                              "1", "--duration-frames", "200", "--frame", "150", "--out", out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "no frame\n");
}

} // namespace
