#pragma once
// ffmpeg as the anchor of a kernel benchmark: the cost per frame of one filter on one thread, as
// the wall time of a run with the filter less that of a baseline run, over the same raw frames.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/TimedRun.h"

namespace qc::bench {

// Seconds of wall time for one ffmpeg run over a raw frames file.
inline double RunFfmpegFilter(const std::string& input, int width, int height,
                              const std::string& pixFmt, int frames, const std::string& filter) {
    std::vector<std::string> args = {"ffmpeg",
                                     "-v",
                                     "error",
                                     "-nostdin",
                                     "-threads",
                                     "1",
                                     "-filter_threads",
                                     "1",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     pixFmt,
                                     "-s",
                                     std::to_string(width) + "x" + std::to_string(height),
                                     "-i",
                                     input,
                                     "-frames:v",
                                     std::to_string(frames),
                                     "-vf",
                                     filter,
                                     "-f",
                                     "rawvideo",
                                     "-y",
                                     "/dev/null"};
    return TimedRun(std::move(args));
}

// Times `filter` less `baseline` per frame over ten copies of one frame of 4-byte pixels.
inline void TimeFfmpegFilter(benchmark::State& state, const void* frame, int width, int height,
                             const std::string& pixFmt, const std::string& filter,
                             const std::string& baseline = "null") {
    constexpr int kFrames = 10;
    const int64_t pixels = int64_t(width) * height;
    const auto input = std::filesystem::temp_directory_path() /
                       ("fxbench-" + std::to_string(getpid()) + "." + pixFmt);
    {
        std::ofstream out(input, std::ios::binary);
        for (int i = 0; i < kFrames; ++i)
            out.write(static_cast<const char*>(frame), pixels * 4);
    }
    for (auto _ : state) {
        const double with = RunFfmpegFilter(input, width, height, pixFmt, kFrames, filter);
        const double without = RunFfmpegFilter(input, width, height, pixFmt, kFrames, baseline);
        if (with < 0 || without < 0) {
            state.SkipWithError("ffmpeg did not run");
            break;
        }
        state.SetIterationTime(std::max(with - without, 1e-6) / kFrames);
    }
    std::filesystem::remove(input);
    state.SetItemsProcessed(state.iterations() * pixels);
}

} // namespace qc::bench
