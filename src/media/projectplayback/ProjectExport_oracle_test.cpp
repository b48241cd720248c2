// Exports of the background fixture through qcexport, read back by ffprobe, ffmpeg and exiftool.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "TestEnvironment.h"
#include "base/digest/Hashes.h"

namespace {

namespace fs = std::filesystem;
using qc::test::RunCommand;

// Every test starts from a project file that qcexport itself writes into the test folder, then
// exports it by running the tool as a separate process. Checks therefore rest on exit codes,
// printed text and the files left on disk.
class ProjectExportOracle : public ::testing::Test {
protected:
    void SetUp() override {
        ffprobe = qc::test::FindTool("ffprobe");
        ffmpeg = qc::test::FindTool("ffmpeg");
        // A skip in SetUp also keeps the test body from running. Only the tools that most checks
        // need are looked up here; exiftool is optional and is sought by the metadata test alone.
        if (ffprobe.empty() || ffmpeg.empty())
            GTEST_SKIP() << "ffmpeg or ffprobe missing";
        folder = qc::test::TestRoot();
        auto made = RunCommand({Qcexport(), "--make-fixture", "background", folder.string()});
        // A fatal failure here stops the test before its body, which would otherwise run on a
        // project that does not exist.
        ASSERT_EQ(made.exitCode, 0) << made.err;
        project = (folder / "background.vproj").string();
    }
    static std::string Qcexport() {
        return (qc::test::BinaryDir() / "tools" / "qcexport" / "qcexport").string();
    }
    // Exports into a subfolder named by the caller, so that several exports of one test stay
    // apart. The exit code is left unchecked because some tests expect the export to fail.
    qc::test::CommandResult Export(const std::string& out, std::vector<std::string> options) {
        std::vector<std::string> argv = {Qcexport(), "--project", project, "--out-folder",
                                         (folder / out).string()};
        argv.insert(argv.end(), options.begin(), options.end());
        return RunCommand(argv);
    }
    std::string Probe(const fs::path& file, std::vector<std::string> what) {
        std::vector<std::string> argv = {ffprobe, "-v", "error"};
        argv.insert(argv.end(), what.begin(), what.end());
        argv.push_back(file.string());
        auto r = RunCommand(argv);
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    // The RGB of the middle pixel of frame n.
    std::array<int, 3> Middle(const fs::path& file, int n) {
        // The filter needs the backslash because a bare comma would end select and begin another
        // filter. With -vsync 0 the chosen frame passes through once, without copies made to fill
        // the time before it.
        auto r = RunCommand({ffmpeg, "-v", "error", "-i", file.string(), "-vf",
                             "select=eq(n\\," + std::to_string(n) + ")", "-vsync", "0", "-f",
                             "rawvideo", "-pix_fmt", "rgb24", "-"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Row 120, column 160 of a 320 pixel wide frame at 3 bytes a pixel: (38400 + 160) * 3 =
        // byte 115680.
        const std::size_t at = (120 * 320 + 160) * 3;
        // Happens when frame n does not exist or decoding failed. The -1 is far from a wanted 255,
        // so a comparison with a solid red or blue still fails.
        if (r.out.size() < at + 3)
            return {-1, -1, -1};
        return {std::uint8_t(r.out[at]), std::uint8_t(r.out[at + 1]), std::uint8_t(r.out[at + 2])};
    }
    // Lossy H.264 and the conversion between YUV and RGB can shift a solid colour a little, hence
    // the margin of 3 per channel.
    static void ExpectNear(std::array<int, 3> got, std::array<int, 3> want, const char* what) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[std::size_t(i)], want[std::size_t(i)], 3) << what << " channel " << i;
    }

    std::string ffprobe, ffmpeg, project;
    fs::path folder;
};

// ffprobe fills nb_read_frames only when -count_frames makes it decode the stream. The tests
// search its compact output for runs of neighbouring fields, so adding a field here can break
// their expected strings.
const char kStreams[] = "stream=codec_name,width,height,r_frame_rate,nb_read_frames,sample_rate,"
                        "channels";

TEST_F(ProjectExportOracle, SeparateScenesBecomeCleanedFilesOfTheirOwn) {
    auto r = Export("separate", {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path a = folder / "separate" / "bg - A.mp4";
    const fs::path c = folder / "separate" / "bg - C_1.mp4";
    // The tool prints one path per line in scene order and nothing else. The colon of scene "C:1"
    // becomes an underscore in the file name.
    EXPECT_EQ(r.out, a.string() + "\n" + c.string() + "\n");
    // Scene B is disabled, so it must not leave a file behind.
    EXPECT_FALSE(fs::exists(folder / "separate" / "bg - B.mp4"));
    for (const fs::path& file : {a, c}) {
        std::string streams =
            Probe(file, {"-count_frames", "-show_entries", kStreams, "-of", "compact"});
        // One second at 25 frames per second gives each scene 25 frames.
        EXPECT_NE(streams.find("codec_name=h264|width=320|height=240|r_frame_rate=25/1|"
                               "nb_read_frames=25"),
                  std::string::npos)
            << streams;
        EXPECT_NE(streams.find("codec_name=aac|sample_rate=48000|channels=2"), std::string::npos)
            << streams;
    }
    ExpectNear(Middle(a, 10), {255, 0, 0}, "A");
    ExpectNear(Middle(c, 10), {0, 0, 255}, "C:1");
}

// The disabled scene adds neither frames nor time: the chapter of "C:1" frame 10 is at 1.4 s.
TEST_F(ProjectExportOracle, JoinedScenesPlayInOrderWithTheirChapters) {
    auto r = Export("joined", {"--join", "--include-markers"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path file = folder / "joined" / "bg.mp4";
    std::string streams =
        Probe(file, {"-count_frames", "-show_entries", kStreams, "-of", "compact"});
    EXPECT_NE(streams.find("codec_name=h264|width=320|height=240|r_frame_rate=25/1|"
                           "nb_read_frames=50"),
              std::string::npos)
        << streams;
    // Frames 0 to 24 belong to scene A and 25 to 49 to "C:1", so frame 35 is the latter's own
    // frame 10.
    ExpectNear(Middle(file, 10), {255, 0, 0}, "frame 10");
    ExpectNear(Middle(file, 35), {0, 0, 255}, "frame 35");
    std::string chapters = Probe(file, {"-show_chapters", "-of", "compact"});
    // The time before the first marker gets a chapter too, titled like the file. The marker lies
    // 10 frames of 40 ms into the second scene: 1000 + 400 = 1400 ms.
    EXPECT_NE(chapters.find("start=0|start_time=0.000000|end=1400|end_time=1.400000|tag:title=bg"),
              std::string::npos)
        << chapters;
    EXPECT_NE(chapters.find("start=1400|start_time=1.400000|end=2000|end_time=2.000000|"
                            "tag:title=Chapter C"),
              std::string::npos)
        << chapters;
}

// FFV1 keeps the exact colours: every frame's MD5 is that of a solid frame, the sound is silent.
TEST_F(ProjectExportOracle, LosslessFramesAreTheSolidBackgrounds) {
    const std::string profile =
        (qc::test::SourceDir() / "tools" / "qcexport" / "fixtures" / "ffv1-flac-25.xml").string();
    auto r = Export("ffv1", {"--join", "--profile", profile});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path file = folder / "ffv1" / "bg.mkv";
    // Builds the 320 * 240 * 4 = 307200 bytes of one opaque frame in BGRA order and hashes them.
    // Blue comes first, so red is solid(0, 0, 255).
    auto solid = [](std::uint8_t b, std::uint8_t g, std::uint8_t red) {
        std::string frame;
        for (int i = 0; i < 320 * 240; ++i)
            frame += {char(b), char(g), char(red), char(0xFF)};
        return qc::hashes::MD5HexOfBuffer(frame.data(), frame.size());
    };
    const std::string red = solid(0, 0, 255), blue = solid(255, 0, 0);
    // Decoding to bgra makes ffmpeg hash the same byte layout that solid builds; another pixel
    // format would give other sums for equal colours.
    auto md5 = RunCommand({ffmpeg, "-v", "error", "-i", file.string(), "-map", "0:v", "-pix_fmt",
                           "bgra", "-f", "framemd5", "-"});
    ASSERT_EQ(md5.exitCode, 0) << md5.err;
    std::vector<std::string> frames;
    std::istringstream lines(md5.out);
    // Header lines of framemd5 start with '#'. In the others the hash is the last column, so the
    // text after the last space is the hash.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            frames.push_back(line.substr(line.rfind(' ') + 1));
    ASSERT_EQ(frames.size(), 50u);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], i < 25 ? red : blue) << "frame " << i;

    auto pcm =
        RunCommand({ffmpeg, "-v", "error", "-i", file.string(), "-map", "0:a", "-f", "s16le", "-"});
    ASSERT_EQ(pcm.exitCode, 0) << pcm.err;
    // 2 seconds of 48000 samples in 2 channels at 2 bytes each, 384000 bytes: the sound is exactly
    // as long as the 50 frames.
    EXPECT_EQ(pcm.out.size(), 2u * 48000 * 2 * 2);
    EXPECT_EQ(pcm.out.find_first_not_of('\0'), std::string::npos);
}

TEST_F(ProjectExportOracle, MetadataGoesIntoTheFileBesideItOrNowhere) {
    const std::string exiftool = qc::test::FindTool("exiftool");
    // For each mode, tags says whether the video file itself carries the metadata and side whether
    // bg.xmp appears next to it.
    struct Case {
        const char* mode;
        bool tags, side;
    } cases[] = {{"embed", true, false},
                 {"side", false, true},
                 {"both", true, true},
                 {"none", false, false}};
    for (const Case& c : cases) {
        // The mode also names the output folder, so no run meets the files of the one before and
        // needs --force.
        auto r = Export(c.mode, {"--join", "--metadata", c.mode});
        ASSERT_EQ(r.exitCode, 0) << c.mode << r.err;
        const fs::path file = folder / c.mode / "bg.mp4";
        std::string tags =
            Probe(file, {"-show_entries", "format_tags=title,artist,comment", "-of", "compact"});
        EXPECT_EQ(tags.find("tag:title=bg|tag:artist=Fixture Author|tag:comment=Three solid "
                            "scenes") != std::string::npos,
                  c.tags)
            << c.mode << ": " << tags;
        const fs::path side = folder / c.mode / "bg.xmp";
        ASSERT_EQ(fs::exists(side), c.side) << c.mode;
        // Without exiftool the test still checks that the side file exists or is absent, just not
        // its content.
        if (c.side && !exiftool.empty()) {
            auto x = RunCommand({exiftool, "-X", side.string()});
            EXPECT_NE(x.out.find("<XMP-dc:Title>bg</XMP-dc:Title>"), std::string::npos) << x.out;
        }
    }
}

// The steps share one folder and depend on their order: the refused and the failed export must
// both leave the placeholder texts for the next step to find, and only the last export replaces
// them.
TEST_F(ProjectExportOracle, ExistingFilesAreReplacedOnlyWhenForced) {
    fs::create_directories(folder / "kept");
    const fs::path file = folder / "kept" / "bg.mp4";
    const fs::path side = folder / "kept" / "bg.xmp";
    qc::test::WriteFileBytes(file, "the user's video");
    qc::test::WriteFileBytes(side, "the user's notes");
    // Both targets exist already, so the refusal has to cover the side file as well as the video.
    auto refused = Export("kept", {"--join", "--metadata", "both"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(qc::test::ReadFileBytes(file), "the user's video");
    EXPECT_EQ(qc::test::ReadFileBytes(side), "the user's notes");

    // A forced export that fails (FFV1 has no place in MP4) leaves the old file as it was.
    const fs::path bad = folder / "ffv1-in-mp4.xml";
    std::string profile = qc::test::ReadFileBytes(qc::test::SourceDir() / "tools" / "qcexport" /
                                                  "fixtures" / "ffv1-flac-25.xml");
    // Swaps one number in the profile for another of equal length. The angle brackets keep the
    // search from hitting a longer number; if the fixture lost this value, replace would throw on
    // npos.
    profile.replace(profile.find(">106<"), 5, ">121<");
    qc::test::WriteFileBytes(bad, profile);
    // --force gets past the check for existing files, so this failure comes from creating the
    // output.
    auto failed = Export("kept", {"--join", "--force", "--profile", bad.string()});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("An error occurred while trying to create the output file."),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(qc::test::ReadFileBytes(file), "the user's video");

    auto forced = Export("kept", {"--join", "--metadata", "both", "--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    std::string streams =
        Probe(file, {"-count_frames", "-show_entries", kStreams, "-of", "compact"});
    EXPECT_NE(streams.find("nb_read_frames=50"), std::string::npos) << streams;
    EXPECT_NE(qc::test::ReadFileBytes(side).find("<x:xmpmeta"), std::string::npos);
}

TEST_F(ProjectExportOracle, BadFoldersAndScenesStopWithAMessage) {
    // On Linux, /sys takes no new files even from root, so the result does not depend on who runs
    // the test.
    auto denied = RunCommand({Qcexport(), "--project", project, "--out-folder", "/sys/", "--join"});
    EXPECT_EQ(denied.exitCode, 1);
    EXPECT_NE(denied.err.find("You don't have a permission to save files to this location."),
              std::string::npos)
        << denied.err;
    auto unknown = Export("unknown", {"--scene", "Z"});
    EXPECT_EQ(unknown.exitCode, 1);
    // A bad option value ends with 2, while an export that cannot be carried out ends with 1.
    auto bad = Export("bad", {"--metadata", "maybe"});
    EXPECT_EQ(bad.exitCode, 2);
    auto missing = RunCommand({Qcexport(), "--project", (folder / "none.vproj").string()});
    EXPECT_EQ(missing.exitCode, 1);
}

} // namespace
