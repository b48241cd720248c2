// The helper's command line: the program's own argument vectors pass, anything else is refused.
#include "app/fennix/FennixArguments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"

namespace {

using qc::fennix::ParseFennixArguments;
namespace fs = std::filesystem;

// Gives each test an existing input file and an existing folder with a 32-digit hex name, the two
// things the parser looks for on disk.
class FennixArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path root = qc::test::TestRoot();
        folder = root / "proxies" / "0123456789abcdef0123456789abcdef";
        fs::create_directories(folder);
        input = (root / "clip.mp4").string();
        // Any content will do, since the parser checks only that the path is a regular file.
        std::ofstream(input) << "not really a video";
        // Only the path is made; the parser needs the folder, not the output file.
        output = (folder / "480p_h264.tmp").string();
    }
    // Builds a full valid line with the given words put in at index 10, right after the encoder
    // line. The tests rely on these positions: 1 is the progress address, 3 the input, 9 the crf
    // value and, with nothing put in, 11 the "-g" value.
    std::vector<std::string> Line(std::vector<std::string> middle) const {
        std::vector<std::string> argv = {"-progress", "tcp://127.0.0.1:4321",
                                         "-i",        input,
                                         "-c:v",      "libx264",
                                         "-preset",   "fast",
                                         "-crf",      "23"};
        argv.insert(argv.end(), middle.begin(), middle.end());
        for (const char* tail : {"-g", "1", "-c:a", "copy", "-f", "mov"})
            argv.push_back(tail);
        argv.push_back(output);
        argv.push_back("-y");
        argv.push_back("-proxy");
        return argv;
    }

    fs::path folder;
    std::string input, output;
};

TEST_F(FennixArgumentsTest, TheProgramsLinesPass) {
    std::string reason;
    auto request =
        ParseFennixArguments(Line({"-vf", "scale = 854:480 : flags = bilinear"}), &reason);
    ASSERT_TRUE(request) << reason;
    EXPECT_EQ(request->progressPort, 4321);
    EXPECT_EQ(request->encoderName, "libx264");
    EXPECT_EQ(request->codecName, "h264");
    // The encoder name isn't among the options, and they keep the order of the table line.
    EXPECT_EQ(request->encoderOptions, (std::vector<std::pair<std::string, std::string>>{
                                           {"preset", "fast"}, {"crf", "23"}}));
    EXPECT_EQ(request->scaleWidth, 854);
    EXPECT_EQ(request->scaleHeight, 480);
    EXPECT_EQ(request->gopSize, 1);
    EXPECT_FALSE(request->audioAac);

    // Covers what the first line leaves out: a decoder, AAC sound and the tag right behind "-f
    // mov". It has no "-progress", so the port stays 0.
    const std::vector<std::string> dnx = {
        "-hwaccel", "cuda",     "-i",      input,  "-c:v", "dnxhd", "-profile:v",
        "dnxhr_hq", "-pix_fmt", "yuv422p", "-g",   "1",    "-c:a",  "aac",
        "-f",       "mov",      "-tag:v",  "hvc1", output, "-y",    "-proxy"};
    request = ParseFennixArguments(dnx, &reason);
    ASSERT_TRUE(request) << reason;
    EXPECT_EQ(request->pixelFormat, "yuv422p");
    // The key has lost its ":v", and the pixel format went to its own field.
    EXPECT_EQ(request->encoderOptions,
              (std::vector<std::pair<std::string, std::string>>{{"profile", "dnxhr_hq"}}));
    EXPECT_TRUE(request->hvc1);
    EXPECT_TRUE(request->audioAac);
    EXPECT_EQ(request->hwaccel, "cuda");
    EXPECT_EQ(request->progressPort, 0);
    EXPECT_FALSE(request->noAutoRotate);
    // A resource that keeps its frames as stored: "-noautorotate" before the input.
    std::vector<std::string> stored = dnx;
    // Index 2 is "-i", so the flag lands just before the input.
    stored.insert(stored.begin() + 2, "-noautorotate");
    request = ParseFennixArguments(stored, &reason);
    ASSERT_TRUE(request) << reason;
    EXPECT_TRUE(request->noAutoRotate);
    // After the first insertion index 5 is "-c:v", so this one lands right behind the input path.
    stored.insert(stored.begin() + 5, "-noautorotate"); // after the input: refused
    EXPECT_FALSE(ParseFennixArguments(stored, &reason));
    // Has no "-g", "-c:a" or "-vf" either, so it also shows that these are optional.
    const std::vector<std::string> nvenc = {
        "-i",  input, "-c:v", "h264_nvenc", "-preset", "fast",     "-rc:v",
        "vbr", "-cq", "23",   "-b:v",       "0",       "-maxrate", "0",
        "-bf", "0",   "-f",   "mov",        output,    "-y",       "-proxy"};
    request = ParseFennixArguments(nvenc, &reason);
    ASSERT_TRUE(request) << reason;
    EXPECT_TRUE(request->hardwareEncoder);
}

TEST_F(FennixArgumentsTest, EverythingElseIsRefused) {
    const fs::path elsewhere = qc::test::TestRoot() / "plain";
    fs::create_directories(elsewhere);
    // Each line is valid but for the words put in. "extra.mov" is taken as the output at first;
    // the real output then comes as a second bare word and is refused.
    const std::vector<std::vector<std::string>> bad = {
        Line({"-vf", "scale=854:480,movie=/etc/passwd"}),
        Line({"-filter_complex", "x"}),
        Line(
            {"-vf", "scale = 854:480 : flags = bilinear", "-vf", "scale = 2:2 : flags = neighbor"}),
        Line({"-vf", "scale = 0:480 : flags = bilinear"}),
        Line({"-vf", "scale = 854:480 : flags = gauss"}),
        Line({"-metadata", "title=x"}),
        Line({"extra.mov"}),
    };
    // The null reason also exercises refusing without one. Index 10 is the first inserted word,
    // which names the failing case.
    for (const auto& argv : bad)
        EXPECT_FALSE(ParseFennixArguments(argv, nullptr)) << argv[10];
    // Replaces one word of the plain valid line, so each refusal below comes from that word alone.
    const auto with = [&](std::size_t index, const std::string& value) {
        auto argv = Line({});
        argv[index] = value;
        return argv;
    };
    std::string reason;
    EXPECT_FALSE(ParseFennixArguments(with(1, "tcp://10.0.0.1:4321"), &reason));
    // Fits the address pattern with its five digits, but lies above 65535.
    EXPECT_FALSE(ParseFennixArguments(with(1, "tcp://127.0.0.1:99999"), &reason));
    EXPECT_FALSE(ParseFennixArguments(with(3, "clip.mp4"), &reason)); // relative
    EXPECT_EQ(reason, "the input is not an absolute path of a regular file");
    // A directory exists and is absolute, but isn't a regular file.
    EXPECT_FALSE(ParseFennixArguments(with(3, qc::test::TestRoot().string()), &reason));
    EXPECT_FALSE(ParseFennixArguments(with(3, "/nonexistent/clip.mp4"), &reason));
    EXPECT_FALSE(ParseFennixArguments(with(9, "18"), &reason)); // not a table line
    EXPECT_FALSE(ParseFennixArguments(with(11, "2"), &reason)); // -g 2
    // The line ends with the output, "-y" and "-proxy", so the output is third from the end: 19
    // words put it at index 16.
    const std::size_t out = Line({}).size() - 3;
    // The folder exists and the name ends in .tmp; only the folder's name, "plain", isn't 32 hex
    // digits.
    EXPECT_FALSE(ParseFennixArguments(with(out, (elsewhere / "480p.tmp").string()), &reason));
    EXPECT_EQ(reason, "the output is not a .tmp file in a proxy folder");
    EXPECT_FALSE(ParseFennixArguments(with(out, (folder / "480p.mov").string()), &reason));
    EXPECT_FALSE(ParseFennixArguments(with(out, "480p.tmp"), &reason));
    // This leads out of the hex folder; the parent's last component is "..", not a hex name.
    EXPECT_FALSE(ParseFennixArguments(with(out, (folder / ".." / "x.tmp").string()), &reason));
    auto noFlag = Line({});
    // Removes "-proxy", the last word, which is required.
    noFlag.pop_back();
    EXPECT_FALSE(ParseFennixArguments(noFlag, &reason));
    EXPECT_FALSE(ParseFennixArguments({}, &reason));
}

} // namespace
