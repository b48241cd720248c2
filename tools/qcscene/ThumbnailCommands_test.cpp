// qcscene thumbnails: a clip's timeline thumbnails read through the caching threads, written as
// PNG files, checked against ffmpeg's scaled frames and read back from disk on a second run.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}

// Splits text into lines and each line into words at white space. A final newline adds no extra
// line, so a run for three times gives four entries: one per time and the closing count. A path
// with a blank in it would break into several words, which the checks for four words would catch.
std::vector<std::vector<std::string>> Lines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        lines.push_back(w);
    }
    return lines;
}

// The checks after the loop use the clip and the cache that the 320x240 pass leaves behind, so
// that pass has to stay in the list.
TEST(QcsceneThumbnails, DecodedOnceThenReadFromDisk) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("compare");
    const std::string ffmpeg = qc::test::FindTool("ffmpeg");
    // scale and geometry are the same size in two spellings, W:H for ffmpeg's filter and WxH as
    // identify prints it. The height follows from a width of 128: 128 * 240 / 320 = 96 and 128 *
    // 1080 / 1920 = 72.
    struct Clip {
        const char* size;
        const char* scale;
        const char* geometry;
        const char* rate;
    };
    // Both rates put a frame exactly on 0, 1000 and 2000 ms: at 25 fps a frame lasts 40 ms, at 5
    // fps 200 ms.
    for (const Clip& c :
         {Clip{"320x240", "128:96", "128x96", "25"}, Clip{"1920x1080", "128:72", "128x72", "5"}}) {
        // A directory per size gives each clip its own cache, so the first run of one clip cannot
        // find pictures of the other.
        const auto root = qc::test::TestRoot() / c.size;
        std::filesystem::create_directories(root);
        const std::string clip = (root / "clip.mp4").string();
        ASSERT_EQ(qc::test::RunCommand(
                      {ffmpeg, "-v", "error", "-f", "lavfi", "-i",
                       std::string("testsrc2=size=") + c.size + ":rate=" + c.rate + ":duration=4",
                       "-pix_fmt", "yuv420p", clip})
                      .exitCode,
                  0);
        const std::string cache = (root / "cache").string();
        auto first = qc::test::RunCommand(
            {Qcscene(), "thumbnails", "--clip", clip, "--times", "0,1000,2000", "--cache", cache});
        ASSERT_EQ(first.exitCode, 0) << first.err;
        auto lines = Lines(first.out);
        ASSERT_EQ(lines.size(), 4u) << first.out;
        // One open serves all three pictures; a count of 3 would mean the clip was opened again
        // for each time.
        EXPECT_EQ(lines[3], (std::vector<std::string>{"opened:", "1"}));
        std::vector<std::string> files;
        for (int i = 0; i < 3; ++i) {
            const int t = i * 1000;
            ASSERT_EQ(lines[i].size(), 4u);
            EXPECT_EQ(lines[i][0], std::to_string(t));
            EXPECT_EQ(lines[i][2], "decode");
            const std::string& file = lines[i][3];
            char name[32];
            // The slash, ten digits and ".png" make 15 characters, the length cut from the end of
            // the path below: 1000 gives "/0000001000.png".
            std::snprintf(name, sizeof name, "/%010d.png", t);
            EXPECT_NE(file.find("/FileCache/Thumbnails/"), std::string::npos) << file;
            EXPECT_EQ(file.substr(file.size() - 15), name);
            // rfind finds the slash before the file name, so these two characters are the end of
            // the folder's name.
            EXPECT_EQ(file.substr(file.rfind('/') - 2, 2), "_0");
            files.push_back(file);
            // Opaque, the clip's aspect at 128 wide, close to ffmpeg's own scaled frame.
            auto info = qc::test::RunCommand(
                {qc::test::FindTool("identify"), "-format", "%wx%h %[opaque]", file});
            EXPECT_EQ(info.out, std::string(c.geometry) + " true") << file;
            const std::string ref = (root / ("ref" + std::to_string(t) + ".png")).string();
            // ffmpeg takes seconds, so 1000 ms becomes "1.000". The %03d keeps leading zeros: 40
            // ms has to read ".040" and not ".40".
            char at[16];
            std::snprintf(at, sizeof at, "%d.%03d", t / 1000, t % 1000);
            ASSERT_EQ(qc::test::RunCommand({ffmpeg, "-v", "error", "-y", "-ss", at, "-i", clip,
                                            "-frames:v", "1", "-vf",
                                            std::string("scale=") + c.scale, ref})
                          .exitCode,
                      0);
            // compare writes the metric to stderr, hence psnr.err. Its exit code is not checked,
            // because it is nonzero for pictures that merely differ. The limit of 30 dB leaves
            // room for two different scalers.
            auto psnr = qc::test::RunCommand(
                {qc::test::FindTool("compare"), "-metric", "PSNR", ref, file, "null:"});
            EXPECT_GE(std::atof(psnr.err.c_str()), 30.0) << file << " " << psnr.err;
        }
        // A second run takes every picture from disk, opens no medium and touches the files'
        // access times only.
        struct stat before {};
        ASSERT_EQ(stat(files[1].c_str(), &before), 0);
        // utimensat takes the access time first and the modification time second. The access time
        // goes far into the past so that a refresh shows clearly, while the modification time is
        // put back as it was.
        const timespec old[2] = {{1000000000, 0}, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, files[1].c_str(), old, 0), 0);
        auto second = qc::test::RunCommand(
            {Qcscene(), "thumbnails", "--clip", clip, "--times", "0,1000,2000", "--cache", cache});
        ASSERT_EQ(second.exitCode, 0) << second.err;
        lines = Lines(second.out);
        ASSERT_EQ(lines.size(), 4u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(lines[i][2], "disk") << second.out;
            EXPECT_EQ(lines[i][3], files[std::size_t(i)]);
        }
        // No medium opened means that all three pictures came from the cache alone.
        EXPECT_EQ(lines[3], (std::vector<std::string>{"opened:", "0"}));
        struct stat after {};
        ASSERT_EQ(stat(files[1].c_str(), &after), 0);
        // The access time has moved on from the old value, so the file was used; an unchanged
        // modification time, down to the nanosecond, shows it was not written again.
        EXPECT_GT(after.st_atim.tv_sec, 1000000000);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    // A tolerance finds the nearest cached time; times after the clip's end are blank.
    const std::string clip = (qc::test::TestRoot() / "320x240/clip.mp4").string();
    const std::string cache = (qc::test::TestRoot() / "320x240/cache").string();
    // 1040 is 40 ms from the cached 1000, within the tolerance of 50. 9000 lies beyond the four
    // seconds of the clip, so it has neither a picture nor a file.
    auto near = qc::test::RunCommand({Qcscene(), "thumbnails", "--clip", clip, "--times",
                                      "1040,9000", "--tolerance", "50", "--cache", cache});
    ASSERT_EQ(near.exitCode, 0) << near.err;
    auto lines = Lines(near.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0][1], "1000");
    EXPECT_EQ(lines[0][2], "disk");
    EXPECT_EQ(lines[1][2], "blank");
    EXPECT_EQ(lines[1][3], "-");
    // Without --times and --cache the command stops at its usage text, before it opens the clip.
    EXPECT_EQ(qc::test::RunCommand({Qcscene(), "thumbnails", "--clip", clip}).exitCode, 2);
}

} // namespace
