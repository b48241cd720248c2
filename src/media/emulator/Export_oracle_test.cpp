// qcexport's synthetic project checked by FFmpeg's own tools: the decoded frames' md5s against a
// script that computes every picture from its frame number, the decoded sound against the script's
// ramps, and the resampled sound against FFmpeg's resampling of those ramps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

fs::path Tool() {
    return test::BinaryDir() / "tools" / "qcexport" / "qcexport";
}
fs::path Fixture(const std::string& name) {
    return test::SourceDir() / "tools" / "qcexport" / "fixtures" / name;
}

// The tests skip rather than fail without these, as both the decoding and the expected values
// depend on them.
bool HaveTools() {
    return !test::FindTool("ffmpeg").empty() && !test::FindTool("python3").empty();
}

// The profile is a name in the fixtures folder. The output path is added last, after the optional
// switch, because it is passed without an option name.
test::CommandResult Export(const std::string& synthetic, const std::string& profile,
                           const fs::path& out, bool openGL = false) {
    std::vector<std::string> argv = {Tool().string(), "--synthetic", synthetic, "--profile",
                                     Fixture(profile).string()};
    if (openGL)
        argv.push_back("--opengl");
    argv.push_back(out.string());
    return test::RunCommand(argv);
}

// "index md5" per decoded frame, as the script prints them.
std::string FrameMd5s(const fs::path& file) {
    // Converting to bgra makes the md5s cover plain packed pixels, so they can be compared with
    // the script's whatever pixel format the file stores.
    auto r = test::RunCommand({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:v", "-f",
                               "framemd5", "-pix_fmt", "bgra", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    std::string line, out;
    while (std::getline(in, line)) {
        // The framemd5 output starts with header lines marked by a hash sign.
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        // The columns are padded with spaces, which are cut from the front so that the hash
        // compares as bare text.
        for (std::string cell; std::getline(cells, cell, ',');)
            fields.push_back(cell.substr(cell.find_first_not_of(' ')));
        // The six columns are stream, dts, pts, duration, size and hash. A line of another shape
        // is returned as the result, so the comparison fails and shows it.
        if (fields.size() != 6)
            return "bad line: " + line;
        out += std::to_string(std::stoll(fields[1])) + " " + fields[5] + "\n";
    }
    return out;
}

// No rate or channel count is given, so the samples come out at the file's own and a wrong rate in
// the export is not hidden by a conversion.
std::string Decoded(const fs::path& file) {
    auto r = test::RunCommand(
        {"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:a", "-f", "s16le", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

std::string Script(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"python3", Fixture("synthetic_reference.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = test::RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(ExportOracle, SyntheticProjectFramesAndSound) {
    if (!HaveTools())
        GTEST_SKIP() << "ffmpeg or python3 missing";
    const std::string synthetic = "320x240@30:scenes=90,0*60,45:audio=48000/2";
    const fs::path out = test::TestRoot() / "out.mkv";
    auto r = Export(synthetic, "ffv1-flac.xml", out);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const std::string frames = FrameMd5s(out);
    // The scenes of 90 and 45 frames make 135; the one written 0*60 adds none. Counting first
    // tells a wrong length from a wrong picture.
    EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 135);
    EXPECT_EQ(frames, Script({"frames", "320x240:90,0*60,45"}));

    // Scenes 1 and 3: 4.5 s at 48 kHz, exactly.
    const std::string ramps = Script({"audio", "48000/2:30:90,0*60,45"});
    // 135 frames at 30 a second are 4.5 s, which is 216000 sample frames at 48 kHz, each of two
    // channels with 2 bytes. This checks the script's own output before it is used as the
    // reference.
    EXPECT_EQ(ramps.size(), 216000u * 4);
    // Compared as a truth value so that a mismatch does not print 864000 bytes of sound.
    EXPECT_TRUE(Decoded(out) == ramps);

    // Another rate: resampled once over both scenes and flushed once, as FFmpeg does it.
    const fs::path ramp = test::TestRoot() / "ramp.raw";
    test::WriteFileBytes(ramp, ramps);
    // Raw samples have no header: the options before the input describe it, and those after it ask
    // for the conversion.
    auto want = test::RunCommand({"ffmpeg", "-v", "error", "-f", "s16le", "-ar", "48000", "-ac",
                                  "2", "-i", ramp.string(), "-ar", "44100", "-f", "s16le", "-"});
    ASSERT_EQ(want.exitCode, 0) << want.err;
    const fs::path resampled = test::TestRoot() / "out44.mkv";
    r = Export(synthetic, "ffv1-flac-44100.xml", resampled);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string got = Decoded(resampled);
    // The size is checked on its own, since a resampler tail that was lost or flushed twice shows
    // up here first.
    EXPECT_EQ(got.size(), want.out.size());
    EXPECT_TRUE(got == want.out);
}

TEST(ExportOracle, OpenGLFramesEqualTheCpuRun) {
    if (!HaveTools())
        GTEST_SKIP() << "ffmpeg or python3 missing";
    const std::string synthetic = "320x240@30:scenes=5,0*3,4:audio=48000/2";
    const fs::path cpu = test::TestRoot() / "cpu.mkv", gl = test::TestRoot() / "gl.mkv";
    ASSERT_EQ(Export(synthetic, "ffv1-flac.xml", cpu).exitCode, 0);
    auto r = Export(synthetic, "ffv1-flac.xml", gl, true);
    // Only a device that does not start skips the test; any other failure of the export is caught
    // by the assertion below.
    if (r.exitCode != 0 && r.err.find("OpenGL device does not start") != std::string::npos)
        GTEST_SKIP() << "no OpenGL device";
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string frames = FrameMd5s(gl);
    // Checked against both the CPU export and the script, so an error that the two drawing paths
    // share is still found.
    EXPECT_EQ(frames, FrameMd5s(cpu));
    EXPECT_EQ(frames, Script({"frames", "320x240:5,0*3,4"}));
}

} // namespace
} // namespace qc
