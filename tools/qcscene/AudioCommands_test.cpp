// qcscene waveform: the peaks of WAV files sox makes equal an independent model of the blocks,
// and the peak-only pass equals sox's own levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

const char* const kPython = "/usr/bin/python3";

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}

// Each line is split at its first '=', so a value may hold another one; lines without '=' are
// dropped and a repeated key keeps its last value. A key that was not printed reads as an empty
// string through operator[], which fails a comparison and makes std::stol throw.
std::map<std::string, std::string> Values(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// The larger magnitude of sox's overall "Max level" and "Min level", in 16-bit steps.
long SoxPeak(const std::string& wav) {
    // sox writes its stats table to stderr, so err is parsed here and not out.
    auto stats = RunCommand({"sox", wav, "-n", "stats"});
    double largest = 0;
    std::istringstream in(stats.err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Max level", 0) == 0 || line.rfind("Min level", 0) == 0)
            largest = std::max(largest, std::fabs(std::stod(line.substr(9))));
    // stod stops after the first column, the one for all channels together. Levels are fractions
    // of full scale: -0.5 gives 16384, and -1 gives 32768, one more than a 16-bit sample can hold
    // as a positive number.
    return std::lround(largest * 32768);
}

// The expected block lengths are 256 frames at 44100 Hz scaled by the rate and rounded down: 48000
// * 256 / 44100 = 278.6 gives 278, and 8000 gives 46. No case is a whole number of blocks long, so
// each one also exercises the leftover frames at the end.
TEST(QcsceneWaveform, PeaksEqualTheBlockModel) {
    QC_REQUIRE_TOOL("sox");
    QC_REQUIRE_TOOL(kPython);
    struct Case {
        int rate, channels;
        const char* seconds;
        int blockFrames;
    } cases[] = {{44100, 2, "10", 256},
                 {48000, 1, "3.37", 278},
                 {22050, 2, "3.37", 128},
                 {8000, 1, "3.37", 46}};
    for (const auto& c : cases) {
        const std::string wav = (qc::test::TestRoot() / "tone.wav").string();
        const std::string peaks = (qc::test::TestRoot() / "peaks.bin").string();
        ASSERT_EQ(RunCommand({"sox", "-n", "-r", std::to_string(c.rate), "-c",
                              std::to_string(c.channels), "-b", "16", wav, "synth", c.seconds,
                              "sine", "300", "sine", "1234", "gain", "-3"})
                      .exitCode,
                  0);
        auto run =
            RunCommand({Qcscene(), "waveform", "--src", wav, "--rate", std::to_string(c.rate),
                        "--channels", std::to_string(c.channels), "--peak", "--out", peaks});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        auto values = Values(run.out);
        EXPECT_EQ(values["block_frames"], std::to_string(c.blockFrames));
        // 10 s are 441000 frames, or 1722 whole blocks of 256; two channels make 3444 values.
        if (c.rate == 44100) {
            EXPECT_EQ(values["count"], "3444"); // the last 168 frames make no block
        }
        // object_ms comes from the run itself, so the model works with the length the command
        // reports.
        auto oracle = RunCommand(
            {kPython, (qc::test::SourceDir() / "tools/qcscene/waveform_oracle.py").string(), wav,
             peaks, values["object_ms"]});
        EXPECT_EQ(oracle.exitCode, 0) << c.rate << ": " << oracle.out << oracle.err;
        // Only magnitudes are compared, because SoxPeak drops the sign.
        EXPECT_EQ(std::labs(std::stol(values["overall_peak"])), SoxPeak(wav)) << c.rate;
    }
}

TEST(QcsceneWaveform, BadInputs) {
    QC_REQUIRE_TOOL("sox");
    QC_REQUIRE_TOOL(kPython);
    const std::string wav = (qc::test::TestRoot() / "tone.wav").string();
    const std::string peaks = (qc::test::TestRoot() / "peaks.bin").string();
    ASSERT_EQ(RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2",
                          "sine", "500"})
                  .exitCode,
              0);
    // A project rate without a block length: the pass is refused.
    auto low = RunCommand(
        {Qcscene(), "waveform", "--src", wav, "--rate", "300", "--channels", "2", "--out", peaks});
    EXPECT_EQ(low.exitCode, 1);
    EXPECT_NE(low.err.find("did not complete"), std::string::npos);

    // A file cut short: the reader ends early and the pass keeps what it read.
    const std::string cut = (qc::test::TestRoot() / "cut.wav").string();
    // The 2 s of sound take 352800 bytes, so about 1.13 s survive the cut while the header still
    // states the full length. The shell is there for the redirection.
    ASSERT_EQ(RunCommand({"sh", "-c", "head -c 200000 '" + wav + "' > '" + cut + "'"}).exitCode, 0);
    auto truncated = RunCommand({Qcscene(), "waveform", "--src", cut, "--rate", "44100",
                                 "--channels", "2", "--out", peaks});
    ASSERT_EQ(truncated.exitCode, 0) << truncated.err;
    auto oracle =
        RunCommand({kPython, (qc::test::SourceDir() / "tools/qcscene/waveform_oracle.py").string(),
                    cut, peaks, Values(truncated.out)["object_ms"]});
    EXPECT_EQ(oracle.exitCode, 0) << oracle.out << oracle.err;

    // No audio at all.
    const std::string text = (qc::test::TestRoot() / "text.wav").string();
    ASSERT_EQ(RunCommand({"sh", "-c", "echo not audio > '" + text + "'"}).exitCode, 0);
    EXPECT_EQ(RunCommand({Qcscene(), "waveform", "--src", text, "--rate", "44100", "--channels",
                          "2", "--out", peaks})
                  .exitCode,
              1);
}

} // namespace

namespace {

// Samples stay interleaved, left then right for stereo, and are taken in the machine's own byte
// order. An odd last byte is dropped, and a file that cannot be opened gives an empty vector.
std::vector<std::int16_t> ReadRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Raw 16-bit samples of a piece of a file as sox cuts it (sox effects chained after the file).
std::vector<std::int16_t> SoxCut(const std::string& wav, std::vector<std::string> effects) {
    const std::string raw = (qc::test::TestRoot() / "cut.raw").string();
    std::vector<std::string> argv{"sox", wav, "-t", "raw", raw};
    argv.insert(argv.end(), effects.begin(), effects.end());
    // EXPECT and not ASSERT, which compiles only in functions returning void. With no effects the
    // whole file is converted.
    EXPECT_EQ(RunCommand(argv).exitCode, 0);
    return ReadRaw(raw);
}

// SetUp makes 8 s of stereo sound with a different tone in each channel, and a failed ASSERT there
// keeps the test body from running. Each Mix overwrites the same mixed file, so its samples must
// be read before the next call.
class QcsceneAudioMix : public ::testing::Test {
protected:
    void SetUp() override {
        QC_REQUIRE_TOOL("sox");
        QC_REQUIRE_TOOL("soxi");
        src = (qc::test::TestRoot() / "src.wav").string();
        mixed = (qc::test::TestRoot() / "mixed.wav").string();
        ASSERT_EQ(RunCommand({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", src, "synth", "8",
                              "sine", "440", "sine", "550", "gain", "-6"})
                      .exitCode,
                  0);
    }
    qc::test::CommandResult Mix(const std::string& object, const char* sceneMs = "20000") {
        return RunCommand({Qcscene(), "audio-mix", "--rate", "44100", "--channels", "2",
                           "--scene-ms", sceneMs, "--obj", object, "--out", mixed});
    }
    std::string src, mixed;
};

TEST_F(QcsceneAudioMix, ObjectsLineUpWithTheScene) {
    auto run = Mix("audio:" + src + ":start=10000:dur=5000");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(RunCommand({"soxi", "-D", mixed}).out, "20.000000\n");
    // The object fills 10 to 15 s, so the windows 0 to 5 s and 15 to 20 s must be digital silence.
    // The text matched is the overall column, which covers both channels.
    for (const char* part : {"0", "15"}) {
        auto stats = RunCommand({"sox", mixed, "-n", "trim", part, "5", "stats"});
        EXPECT_NE(stats.err.find("Pk lev dB       -inf"), std::string::npos) << part;
    }
    // The sound itself, trimmed, cut by a zone or looped, equals sox's cut of the file.
    struct Case {
        std::string object;
        const char* sceneMs;
        // mixedPart picks the object out of the mix and reference cuts the same sound from src. In
        // the zone case sox keeps 0 to 1 s and 2 to 6 s, so one second is skipped and 5 s remain;
        // in the loop case "repeat 2" plays 3 s three times, and the 9 s are cut to 8.
        std::vector<std::string> mixedPart, reference;
    } cases[] = {
        {"audio:" + src + ":start=10000:dur=5000",
         "20000",
         {"trim", "10", "5"},
         {"trim", "0", "5"}},
        {"audio:" + src + ":start=0:dur=5000:trim=1000,7000", "5000", {}, {"trim", "1", "5"}},
        {"audio:" + src + ":start=0:dur=5000:zone=1000,1000",
         "5000",
         {},
         {"trim", "0", "=1", "=2", "=6"}},
        {"audio:" + src + ":start=0:dur=8000:loop=3:trim=0,3000",
         "8000",
         {},
         {"trim", "0", "3", "repeat", "2", "trim", "0", "8"}},
    };
    for (const auto& c : cases) {
        auto mix = Mix(c.object, c.sceneMs);
        ASSERT_EQ(mix.exitCode, 0) << mix.err;
        auto got = SoxCut(mixed, c.mixedPart);
        auto want = SoxCut(src, c.reference);
        // The last 0.5 ms is where the end fade goes.
        const std::size_t fade = 2 * 22;
        // Must hold before std::equal, which walks want by the length of got and would run past
        // its end if want were shorter.
        ASSERT_EQ(got.size(), want.size()) << c.object;
        EXPECT_TRUE(std::equal(got.begin(), got.end() - std::ptrdiff_t(fade), want.begin()))
            << c.object;
    }
}

TEST_F(QcsceneAudioMix, VolumeAndObjectsLeftOut) {
    auto run = Mix("audio:" + src + ":start=0:dur=5000:volume=-6.0206", "5000");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto values = Values(run.out);
    // The printed gain counts in steps of 1/32, so 16 would mean half the level, which is what
    // -6.0206 dB amounts to.
    const int gain = std::stoi(values["gain0"]);
    auto got = SoxCut(mixed, {});
    auto source = SoxCut(src, {"trim", "0", "5"});
    ASSERT_EQ(got.size(), source.size());
    // The object's last 0.5 ms (23 stereo frames) fades to silence.
    const std::size_t fade = 2 * 23;
    // floor rounds down for negative samples too: -3 at gain 16 is -1.5 and must come out as -2,
    // not -1. ASSERT stops at the first mismatch instead of reporting up to 441000 of them.
    for (std::size_t i = 0; i + fade < got.size(); ++i)
        ASSERT_EQ(got[i], std::int16_t(std::floor(source[i] * gain / 32.0))) << i;
    // Inside the fade only an upper bound is checked: no sample may be louder than its unfaded
    // value, with one step allowed for rounding.
    for (std::size_t i = got.size() - fade; i < got.size(); ++i)
        EXPECT_LE(std::abs(int(got[i])), std::abs(int(std::floor(source[i] * gain / 32.0))) + 1)
            << i;

    // Backwards and stretched objects play; a speed without stretching has no sound.
    for (const char* options : {":backwards", ":speed=200:stretch=1", ":speed=200:stretch=2"}) {
        auto played = Mix("audio:" + src + ":start=0:dur=5000" + options, "5000");
        ASSERT_EQ(played.exitCode, 0) << played.err;
        EXPECT_NE(played.out.find("mixed=1"), std::string::npos) << options << played.err;
    }
    // An object that cannot be played is not an error: the command still exits with 0, gives the
    // reason on stderr and counts no mixed object.
    auto left = Mix("audio:" + src + ":start=0:dur=5000:speed=150:stretch=0", "5000");
    ASSERT_EQ(left.exitCode, 0) << left.err;
    EXPECT_NE(left.err.find("not playable"), std::string::npos) << left.err;
    EXPECT_NE(left.out.find("mixed=0"), std::string::npos);
}

} // namespace
