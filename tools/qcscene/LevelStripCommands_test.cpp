// qcscene level-strip: block peaks of sox-made WAV files equal an independent numpy model, and
// the drawn strip of a steady tone is a flat, mirrored envelope with the marker at the centre.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

// Also handed to QC_REQUIRE_TOOL, so the interpreter asked for is the very one that runs the
// model.
const char* const kPython = "/usr/bin/python3";

// The tool comes from the build tree, while the model script below is run straight from the source
// tree.
std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}
std::string Oracle() {
    return (qc::test::SourceDir() / "tools/qcscene/level_strip_oracle.py").string();
}
// Files share one directory under fixed names, so a later case or test overwrites what an earlier
// one left.
std::string Work(const char* name) {
    return (qc::test::TestRoot() / name).string();
}

// A 30-second 1-kHz sine at half scale in both channels, and one whose left channel is silent.
void MakeTones() {
    // ASSERT_EQ needs a function returning void, and a failure leaves this helper rather than the
    // test that called it.
    ASSERT_EQ(RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", Work("tone.wav"),
                          "synth", "30", "sine", "1000", "vol", "0.5"})
                  .exitCode,
              0);
    // "remix 0 1" makes the left channel silent and feeds the tone to the right. -D turns dither
    // off; its noise would lift the silent channel above the exact 0 that the peak test looks for.
    ASSERT_EQ(
        RunCommand({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", Work("right.wav"),
                    "synth", "30", "sine", "1000", "vol", "0.5", "remix", "0", "1"})
            .exitCode,
        0);
}

// Runs the tool for each case, saves its JSON, and lets the model recompute the peaks from the
// same WAV file and compare. The model gets the mixing as an argument because the dump doesn't
// carry it.
TEST(QcsceneLevelStrip, BlockPeaksEqualTheModel) {
    QC_REQUIRE_TOOL("sox");
    QC_REQUIRE_TOOL(kPython);
    MakeTones();
    struct Case {
        const char* file;
        const char* mixing;
        const char* now;
        const char* resolution;
    };
    // The cases vary the channel choice, the time and the resolution, and their times, from 400 to
    // 26000 ms, lie inside the 30-second files.
    for (const Case c :
         {Case{"tone.wav", "256", "7300", "200"}, Case{"tone.wav", "0", "7300", "200"},
          Case{"right.wav", "0", "7300", "200"}, Case{"right.wav", "1", "12000", "200"},
          Case{"right.wav", "256", "400", "3000"}, Case{"tone.wav", "1", "26000", "60"}}) {
        const std::string dump = Work("dump.json");
        auto run = RunCommand({Qcscene(), "level-strip", "--src", Work(c.file), "--now", c.now,
                               "--mixing", c.mixing, "--resolution", c.resolution, "--dump-peaks"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The temporary stream is closed at the end of this statement, so the dump is complete on
        // disk before the model opens it.
        std::ofstream(dump) << run.out;
        auto oracle = RunCommand({kPython, Oracle(), "peaks", Work(c.file), dump, c.mixing});
        // An EXPECT, so that one wrong case is reported and the others still run.
        EXPECT_EQ(oracle.exitCode, 0)
            << c.file << " " << c.mixing << " " << c.now << ": " << oracle.out << oracle.err;
        if (std::string(c.file) == "right.wav" && std::string(c.mixing) == "0") {
            // The silent channel alone: every block is 0.
            EXPECT_NE(run.out.find("\"peak_value\": 0,"), std::string::npos)
                << run.out.substr(0, 200);
        }
    }
}

TEST(QcsceneLevelStrip, SteadyToneDrawsAFlatMirroredEnvelope) {
    QC_REQUIRE_TOOL("sox");
    QC_REQUIRE_TOOL(kPython);
    MakeTones();
    struct Case {
        const char* width;
        const char* height;
        // Half the height less one pixel: 101 / 2 - 1 = 49.5, 100 / 2 - 1 = 49 and 80 / 2 - 1 =
        // 39. It is passed to the model as the room on either side of the middle, so a new height
        // needs its own number.
        const char* roomHalf;
        std::vector<std::string> flags;
    };
    // Odd and even sizes are both here, as the middle of the picture falls on a pixel in one and
    // between two pixels in the other.
    for (const Case& c :
         {Case{"401", "101", "49.5", {}},
          Case{"400", "100", "49", {"--no-antialias", "--transparent"}},
          Case{"321", "80", "39", {"--per-pixel"}}, Case{"401", "101", "49.5", {"--bottom-up"}}}) {
        std::vector<std::string> cmd{Qcscene(),  "level-strip", "--src",   Work("tone.wav"),
                                     "--now",    "9300",        "--width", c.width,
                                     "--height", c.height,      "--out",   Work("strip.png")};
        cmd.insert(cmd.end(), c.flags.begin(), c.flags.end());
        auto run = RunCommand(cmd);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> check{kPython, Oracle(), "picture", Work("strip.png"), c.roomHalf};
        // Looks at the first flag alone, so a case that turns antialiasing off must list that flag
        // first for the model to be told.
        if (!c.flags.empty() && c.flags[0] == "--no-antialias")
            check.push_back("--aliased");
        auto oracle = RunCommand(check);
        EXPECT_EQ(oracle.exitCode, 0)
            << c.width << "x" << c.height << ": " << oracle.out << oracle.err;
    }
    // A bottom-up picture is the same picture.
    auto a = RunCommand({Qcscene(), "level-strip", "--src", Work("tone.wav"), "--now", "9300",
                         "--out", Work("a.png")});
    auto b = RunCommand({Qcscene(), "level-strip", "--src", Work("tone.wav"), "--now", "9300",
                         "--bottom-up", "--out", Work("b.png")});
    // The OR of the two exit codes is 0 only if both runs succeeded.
    ASSERT_EQ(a.exitCode | b.exitCode, 0);
    std::ifstream fa(Work("a.png"), std::ios::binary), fb(Work("b.png"), std::ios::binary);
    // Compares the files byte by byte, which works because both runs encode the same pixels with
    // the same encoder and differ only in the memory layout.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fa), {}),
              std::string(std::istreambuf_iterator<char>(fb), {}));
}

TEST(QcsceneLevelStrip, BadInputs) {
    QC_REQUIRE_TOOL("sox");
    MakeTones();
    // A time before the start, one that is no number and one 60 seconds past the end of the file:
    // each must still give a dump and a picture.
    for (const char* now : {"-500", "nan", "90000"}) {
        auto run = RunCommand({Qcscene(), "level-strip", "--src", Work("tone.wav"), "--now", now,
                               "--dump-peaks", "--out", Work("bad.png")});
        EXPECT_EQ(run.exitCode, 0) << now << ": " << run.err;
    }
    // A zero width passes the argument check and fails at writing, hence exit code 1 and not the 2
    // of a usage error.
    auto empty = RunCommand({Qcscene(), "level-strip", "--src", Work("tone.wav"), "--now", "100",
                             "--width", "0", "--out", Work("bad.png")});
    EXPECT_EQ(empty.exitCode, 1);
    auto zero = RunCommand({Qcscene(), "level-strip", "--src", Work("tone.wav"), "--now", "100",
                            "--resolution", "0", "--dump-peaks"});
    // Resolution 0: 1-ms blocks and no room asked for, so nothing is read or stored.
    EXPECT_EQ(zero.exitCode, 0) << zero.err;
    // The comma at the end of the searched text makes sure that the whole count is 0.
    EXPECT_NE(zero.out.find("\"block_ms\": 1, \"count\": 0,"), std::string::npos) << zero.out;
    // These nine bytes are fewer than the twelve of a RIFF header, so the format check fails on
    // its first read.
    std::ofstream(Work("junk.wav")) << "not audio";
    EXPECT_EQ(
        RunCommand({Qcscene(), "level-strip", "--src", Work("junk.wav"), "--now", "0"}).exitCode,
        1);
}

} // namespace
