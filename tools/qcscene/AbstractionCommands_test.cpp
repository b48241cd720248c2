// qcscene abstraction-frame: an abstraction object's pictures over a sine and over silence drawn
// by projectM on a GL device, checked by a numpy oracle, and the path without a GL device.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "TestEnvironment.h"
#include "gl/abstraction/AbstractionTestSupport.h"

namespace {

using qc::test::RunCommand;
const char* const kPython = "/usr/bin/python3";

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}
std::string Work(const std::string& name) {
    return (qc::test::TestRoot() / name).string();
}

struct Ring {
    int drawn = -1, lit = -1;
    double spread = -1;
};

Ring RingOf(const std::string& picture) {
    auto r = RunCommand({kPython,
                         (qc::test::SourceDir() / "tools/qcscene/abstraction_oracle.py").string(),
                         "ring", picture, "256", "192", "0x3366CC"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Ring ring;
    std::sscanf(r.out.c_str(), "drawn=%d lit=%d spread=%lf", &ring.drawn, &ring.lit, &ring.spread);
    return ring;
}

// Renders frames 0..20 of the source; the qcscene answer, or exit code 3 without a GL device.
qc::test::CommandResult Frame(const std::string& wav, const std::string& out, bool gl = true) {
    return RunCommand({Qcscene(), "abstraction-frame", "--src", Work(wav), "--preset",
                       qc::opengl::test::WriteWavePreset().string(), "--frame", "20", "--out",
                       Work(out), "--background", "0x3366CC", "--gl", gl ? "1" : "0"});
}

// The test preset draws the wave as a closed curve: a sine pulls it in and out, silence leaves a
// circle. projectM runs its animation on the wall clock, so two runs over one input are alike
// but not byte-identical (the wave's phase moves): what they share is checked.
TEST(QcsceneAbstraction, SineBendsTheRingSilenceLeavesACircle) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL(kPython);
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "sine=f=441:r=44100:d=2", "-ac", "2", Work("sine.wav")})
                  .exitCode,
              0);
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "anullsrc=r=44100:cl=stereo", "-t", "2", Work("silent.wav")})
                  .exitCode,
              0);
    auto run = Frame("sine.wav", "sine.bgra");
    if (run.exitCode == 3)
        GTEST_SKIP() << "no GL device here";
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("width=256 height=192 failures=0"), std::string::npos) << run.out;
    ASSERT_EQ(Frame("sine.wav", "again.bgra").exitCode, 0);
    ASSERT_EQ(Frame("silent.wav", "silent.bgra").exitCode, 0);

    const Ring sine = RingOf(Work("sine.bgra")), silent = RingOf(Work("silent.bgra"));
    // Not the background: the renderer's picture covers the frame.
    EXPECT_GT(sine.drawn, 256 * 192 / 2);
    EXPECT_GT(sine.lit, 100);
    EXPECT_GT(silent.lit, 100);
    EXPECT_GT(sine.spread, 0.02);
    EXPECT_LT(silent.spread, 0.015);
    // Six channels at 48 kHz: the first two reach the renderer, as stereo. The sine only in
    // the front pair bends the ring; only in the other four, it leaves a circle.
    for (const auto& [name, pan, bent] :
         {std::tuple{"front.wav", "pan=5.1|FL=c0|FR=c0|FC=0*c0|LFE=0*c0|BL=0*c0|BR=0*c0", true},
          std::tuple{"back.wav", "pan=5.1|FL=0*c0|FR=0*c0|FC=c0|LFE=c0|BL=c0|BR=c0", false}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "sine=f=441:r=48000:d=2", "-af", pan, Work(name)})
                      .exitCode,
                  0);
        run = Frame(name, "six.bgra");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("failures=0"), std::string::npos) << run.out;
        const double spread = RingOf(Work("six.bgra")).spread;
        if (bent)
            EXPECT_GT(spread, 0.02);
        else
            EXPECT_LT(spread, 0.015);
    }
    // The same input again: another phase of the wave, the same kind of picture.
    const Ring again = RingOf(Work("again.bgra"));
    EXPECT_GT(again.spread, 0.02);
    EXPECT_NEAR(again.lit, sine.lit, sine.lit / 4);
}

// Without a GL device the renderer cannot start: each frame retries, and the object shows its
// background.
TEST(QcsceneAbstraction, WithoutAGLDeviceTheBackground) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL(kPython);
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "sine=f=441:r=44100:d=2", "-ac", "2", Work("sine.wav")})
                  .exitCode,
              0);
    auto run = Frame("sine.wav", "none.bgra", false);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("failures=21"), std::string::npos) << run.out;
    EXPECT_EQ(RingOf(Work("none.bgra")).drawn, 0);
}

} // namespace
