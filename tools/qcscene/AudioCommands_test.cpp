// qcscene waveform: the peaks of WAV files sox makes equal an independent model of the blocks,
// and the peak-only pass equals sox's own levels.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

const char* const kPython = "/usr/bin/python3";

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}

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
    auto stats = RunCommand({"sox", wav, "-n", "stats"});
    double largest = 0;
    std::istringstream in(stats.err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Max level", 0) == 0 || line.rfind("Min level", 0) == 0)
            largest = std::max(largest, std::fabs(std::stod(line.substr(9))));
    return std::lround(largest * 32768);
}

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
        if (c.rate == 44100)
            EXPECT_EQ(values["count"], "3444"); // the last 168 frames make no block
        auto oracle = RunCommand(
            {kPython, (qc::test::SourceDir() / "tools/qcscene/waveform_oracle.py").string(), wav,
             peaks, values["object_ms"]});
        EXPECT_EQ(oracle.exitCode, 0) << c.rate << ": " << oracle.out << oracle.err;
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
