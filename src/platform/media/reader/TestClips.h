#pragma once
// Test clips made at test time with the ffmpeg program into the test's own folder (tests only; no
// media files are kept in the tree). Tests that use them are oracle tests: they skip when ffmpeg is
// missing.

#include <filesystem>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace media::testclips {

inline std::vector<std::string> TestSource(int width, int height, int rate, double seconds) {
    return {"-f", "lavfi", "-i",
            "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) +
                ":rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds)};
}

inline std::vector<std::string> SineSource(int rate, double seconds) {
    return {"-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=" + std::to_string(rate) +
                ":duration=" + std::to_string(seconds)};
}

// Runs "ffmpeg -v error -y <inputs...> <args...> <file>" and returns the file, or an empty path on
// failure (the failure is added to the test).
inline std::filesystem::path Make(const std::string& name,
                                  std::vector<std::vector<std::string>> inputs,
                                  std::vector<std::string> args) {
    std::filesystem::path out = qc::test::TestRoot() / name;
    std::vector<std::string> argv = {qc::test::FindTool("ffmpeg"), "-v", "error", "-y"};
    for (auto& in : inputs)
        argv.insert(argv.end(), in.begin(), in.end());
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(out.string());
    auto r = qc::test::RunCommand(argv);
    if (r.exitCode != 0) {
        ADD_FAILURE() << "ffmpeg failed for " << name << ": " << r.err;
        return {};
    }
    return out;
}

// 320x240 at 25 fps, 6 s, H.264 (BT.709 tags) + AAC 48 kHz stereo, title, creation time, two
// chapters and the time code 01:00:00:00.
inline std::filesystem::path MakeTaggedClip(const std::string& name = "av.mp4") {
    auto chapters = qc::test::TestRoot() / "chapters.txt";
    qc::test::WriteFileBytes(
        chapters, ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2000\ntitle=Intro\n"
                  "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=6000\ntitle=Main part\n");
    return Make(name,
                {TestSource(320, 240, 25, 6), SineSource(48000, 6), {"-i", chapters.string()}},
                {"-map",
                 "0:v",
                 "-map",
                 "1:a",
                 "-map_chapters",
                 "2",
                 "-ac",
                 "2",
                 "-c:v",
                 "libx264",
                 "-preset",
                 "ultrafast",
                 "-pix_fmt",
                 "yuv420p",
                 "-color_primaries",
                 "bt709",
                 "-color_trc",
                 "bt709",
                 "-colorspace",
                 "bt709",
                 "-c:a",
                 "aac",
                 "-metadata",
                 "title=Clip title",
                 "-metadata",
                 "creation_time=2021-05-06T07:08:09Z",
                 "-timecode",
                 "01:00:00:00"});
}

} // namespace media::testclips
