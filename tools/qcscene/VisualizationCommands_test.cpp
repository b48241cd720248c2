// qcscene viz-read and viz-frame: the bytes each frame consumes against a Python model, the
// tallest band of a sine's spectrum counted in the picture, and the waveform mode's picture
// checked by the level strip's oracle.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;
// The interpreter is named by its full path, so PATH does not choose it. The tool check and the
// oracle runs share this constant.
const char* const kPython = "/usr/bin/python3";

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}
std::string Oracle(const char* name) {
    return (qc::test::SourceDir() / "tools/qcscene" / name).string();
}
std::string Work(const char* name) {
    return (qc::test::TestRoot() / name).string();
}

// Writes a two-channel WAV from a lavfi source description; the rate and length come from that
// string. -y lets a loop write the same name again, as short.wav is. The function returns void
// because ASSERT_EQ needs that, and a failed assertion leaves this helper, not the calling test.
void Ffmpeg(const std::string& source, const std::string& out) {
    ASSERT_EQ(
        RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-ac", "2", out})
            .exitCode,
        0);
}

TEST(QcsceneVisualization, FramesConsumeTheBytesDueFromTheAnchor) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL(kPython);
    // Twenty seconds keeps all the frames inside the source: frame 400 is at 16 s with 25 fps and
    // at about 13.3 s with 29.97, so neither run touches the end-of-file rules checked further
    // down.
    Ffmpeg("sine=f=440:r=44100:d=20", Work("long.wav"));
    for (const char* fps : {"25", "29.97"}) {
        auto run = RunCommand({Qcscene(), "viz-read", "--fps", fps, "--rate", "44100", "--channels",
                               "2", "--src", Work("long.wav"), "--frames", "0..400"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // At 25 fps a frame is a whole number of samples: 44100 / 25 = 1764, times 2 channels and
        // 2 bytes gives 7056. At 29.97 it is about 1471.47 samples, so no single byte count fits
        // each frame and the model alone judges that rate.
        if (std::string(fps) == "25") {
            EXPECT_NE(run.out.find("frame=1 time_ms=40.000000 bytes=7056 "), std::string::npos);
        }
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before the oracle opens it.
        std::ofstream(Work("read.txt")) << run.out;
        auto oracle = RunCommand({kPython, Oracle("visualization_oracle.py"), "frames",
                                  Work("read.txt"), fps, "44100", "2"});
        EXPECT_EQ(oracle.exitCode, 0) << fps << ": " << oracle.out << oracle.err;
    }
    // Past the end in loop mode 2: the last frame starting before the end, seeking each time.
    struct Case {
        const char* duration;
        const char* time;
    };
    // Frame 31 is at 1240 ms, beyond both sources. In 1 s the last frame starting before the end
    // is 24, at 960 ms, since frame 25 would start exactly on the end. With 1.01 s, frame 25 at
    // 1000 ms still qualifies, and a full 7056 bytes is expected for it.
    for (const Case c : {Case{"1", "time_ms=960.000000 bytes=7056"},
                         Case{"1.01", "time_ms=1000.000000 bytes=7056"}}) {
        Ffmpeg(std::string("sine=f=440:r=44100:d=") + c.duration, Work("short.wav"));
        auto run =
            RunCommand({Qcscene(), "viz-read", "--fps", "25", "--rate", "44100", "--channels", "2",
                        "--src", Work("short.wav"), "--loop", "2", "--frames", "30..31"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find(std::string("frame=31 ") + c.time), std::string::npos) << run.out;
    }
}

TEST(QcsceneVisualization, OwnSourceLoopsInLoopMode3) {
    QC_REQUIRE_TOOL("ffmpeg");
    // A 3 s source under an 8 s object: loop mode 3 reads it again, mode 1 reads silence.
    Ffmpeg("sine=f=440:r=44100:d=3", Work("three.wav"));
    for (const char* loop : {"1", "3"}) {
        auto run =
            RunCommand({Qcscene(), "viz-read", "--fps", "25", "--rate", "44100", "--channels", "2",
                        "--src", Work("three.wav"), "--loop", loop, "--frames", "0..199"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Frame 150 at 25 fps is at 6 s, past the 3 s of sound, so the loop mode alone decides
        // whether it has a level.
        const auto at = run.out.find("frame=150 ");
        ASSERT_NE(at, std::string::npos);
        // Cut down to the one line, or a peak printed for a later frame could answer for this one.
        const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
        if (std::string(loop) == "3")
            EXPECT_EQ(line.find("peak=0"), std::string::npos) << line;
        else
            EXPECT_NE(line.find("peak=0"), std::string::npos) << line;
    }
}

TEST(QcsceneVisualization, SineLightsItsBand) {
    QC_REQUIRE_TOOL("ffmpeg");
    // The bins are 44100 / 64 = 689.0625 Hz apart, and 2756.25 / 689.0625 is exactly 4, so the
    // tone sits on a bin centre and one band should stand clearly tallest.
    QC_REQUIRE_TOOL(kPython);
    // 2756.25 Hz is bin 4 of a 64-point FFT at 44.1 kHz: band 3 of 32.
    Ffmpeg("sine=f=2756.25:r=44100:d=3", Work("sine.wav"));
    auto run =
        RunCommand({Qcscene(), "viz-frame", "--src", Work("sine.wav"), "--type", "1", "--bands",
                    "32", "--peak-scaling", "0", "--frame", "50", "--out", Work("f.bgra")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("fft=64 colours=4 gradient=1"), std::string::npos) << run.out;
    // The picture is raw pixels with no header, so the oracle is told the size and the number of
    // bands. viz-frame got no width or height here, so 640 by 360 has to match its default.
    auto oracle = RunCommand({kPython, Oracle("visualization_oracle.py"), "tallest", Work("f.bgra"),
                              "640", "360", "32"});
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    // The space after the 3 is part of the check: without it, bands 30 and 31 would pass too.
    EXPECT_EQ(oracle.out.substr(0, 2), "3 ") << oracle.out;

    // 64 bands take a 128-point FFT; type 0 draws in one colour (background and start).
    run = RunCommand({Qcscene(), "viz-frame", "--src", Work("sine.wav"), "--type", "0", "--bands",
                      "64", "--frame", "2", "--out", Work("g.bgra")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("fft=128 colours=2 gradient=0"), std::string::npos) << run.out;
}

TEST(QcsceneVisualization, WaveformModeDrawsTheScope) {
    QC_REQUIRE_TOOL("sox");
    QC_REQUIRE_TOOL("convert");
    QC_REQUIRE_TOOL(kPython);
    ASSERT_EQ(RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", Work("tone30.wav"),
                          "synth", "30", "sine", "1000", "vol", "0.5"})
                  .exitCode,
              0);
    // The 401 by 101 size has to agree in viz-frame, convert and level-strip: the raw file does
    // not carry it, and the final comparison is pixel by pixel.
    auto run =
        RunCommand({Qcscene(), "viz-frame", "--src", Work("tone30.wav"), "--type", "10", "--width",
                    "401", "--height", "101", "--frame", "200", "--out", Work("w.bgra")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(RunCommand({"convert", "-size", "401x101", "-depth", "8", "bgra:" + Work("w.bgra"),
                          "png32:" + Work("w.png")})
                  .exitCode,
              0);
    auto oracle =
        RunCommand({kPython, Oracle("level_strip_oracle.py"), "picture", Work("w.png"), "49.5"});
    EXPECT_EQ(oracle.exitCode, 0) << oracle.out << oracle.err;
    // The same picture as the level strip brought to the same time.
    ASSERT_EQ(RunCommand({Qcscene(), "level-strip", "--src", Work("tone30.wav"), "--now", "8000",
                          "--width", "401", "--height", "101", "--out", Work("l.png")})
                  .exitCode,
              0);
    // compare prints the number of differing pixels on standard error, which is why err is read. A
    // count beginning with 0 is 0 itself, and an error message would not begin with that digit.
    auto diff = RunCommand({"compare", "-metric", "AE", Work("w.png"), Work("l.png"), "null:"});
    EXPECT_EQ(diff.err.substr(0, 1), "0") << diff.err;
}

} // namespace
