// Opening and resaving projects of many video objects through the qcscene process
// ("qcscene resave"), and drawing one frame of the largest ("qcscene render"): 1,000 and 10,000
// objects of two seconds each, one after another on one layer, over ten clips (320 x 240, 25 fps,
// H.264 and AAC, two seconds). Each run prints the milliseconds per object and the peak resident
// memory against the goals (1 ms per object, 1 GB), the ratio of the larger project's time per
// object to the smaller's (1 is linear), and beside them the anchor: ffprobe reading the stream
// information of the ten clips, the least a load must learn of its files.
//
// The clips and projects are made once, in $TMPDIR/qc-storebench-projects (kept between runs:
// making the 10,000-object project takes a while); QC_STOREBENCH_REMAKE=1 makes them again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/MeasuredRun.h"

namespace {

namespace fs = std::filesystem;
using qc::bench::MeasuredRun;
using qc::bench::RunResult;

constexpr int kClips = 10;
constexpr double kGoalMsPerObject = 1.0;
constexpr double kGoalPeakMiB = 1024;

fs::path Folder() {
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp") / "qc-storebench-projects";
}

std::string Clip(int i) {
    return (Folder() / ("clip" + std::to_string(i) + ".mp4")).string();
}

bool MakeClips() {
    for (int i = 0; i < kClips; ++i) {
        if (fs::exists(Clip(i)))
            continue;
        const std::string tone = "sine=frequency=" + std::to_string(300 + 50 * i) + ":duration=2";
        if (!MeasuredRun({"ffmpeg",   "-v",        "error",
                          "-nostdin", "-y",        "-f",
                          "lavfi",    "-i",        "testsrc=size=320x240:rate=25:duration=2",
                          "-f",       "lavfi",     "-i",
                          tone,       "-c:v",      "libx264",
                          "-pix_fmt", "yuv420p",   "-c:a",
                          "aac",      "-shortest", Clip(i)})
                 .ok)
            return false;
    }
    return true;
}

// The project of n objects, made through "qctimeline make-project" from a scene description.
std::string Project(int n) {
    const fs::path project = Folder() / ("objects-" + std::to_string(n) + ".vproj");
    if (fs::exists(project) && !std::getenv("QC_STOREBENCH_REMAKE"))
        return project.string();
    const fs::path description = Folder() / ("objects-" + std::to_string(n) + ".json");
    {
        std::ofstream out(description);
        out << R"({"frameRate": 25, "width": 320, "height": 240, "layers": [{"title": "L", )"
            << R"("objects": [)";
        for (int i = 0; i < n; ++i)
            out << (i ? "," : "") << R"({"id": "V)" << i << R"(", "class": "video", "clip": "clip)"
                << i % kClips << R"(.mp4", "start": )" << i * 50 << R"(, "duration": 50})";
        out << "]}]}";
    }
    if (!MeasuredRun({QC_QCTIMELINE_PATH, "make-project", description.string(), project.string()},
                     {{}, "/dev/null"})
             .ok)
        return {};
    return project.string();
}

struct Figures {
    double seconds = 0;
    long peakKiB = 0;
};
std::map<int, Figures> g_Resaves;

void Report(benchmark::State& state, const RunResult& run, int objects) {
    state.SetIterationTime(run.seconds);
    state.counters["ms_per_object"] = run.seconds * 1000 / objects;
    state.counters["peak_MiB"] = double(run.maxRssKiB) / 1024;
}

void BM_OpenAndResave(benchmark::State& state) {
    const int n = int(state.range(0));
    fs::create_directories(Folder());
    const std::string project = MakeClips() ? Project(n) : std::string();
    if (project.empty()) {
        state.SkipWithError("the clips or the project could not be made");
        return;
    }
    const std::string out = (Folder() / "resaved.vproj").string();
    std::vector<double> times;
    long peak = 0;
    for (auto _ : state) {
        const RunResult run =
            MeasuredRun({QC_QCSCENE_PATH, "resave", project, out}, {{}, "/dev/null"});
        if (!run.ok) {
            state.SkipWithError("qcscene resave failed");
            return;
        }
        Report(state, run, n);
        times.push_back(run.seconds);
        peak = std::max(peak, run.maxRssKiB);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    g_Resaves[n] = {median, peak};
    std::printf("open and resave of %d objects: %.3f s (median of %zu), %.3f ms per object "
                "(goal %.1f: %.2fx), peak %.0f MiB (goal %.0f: %.2fx)\n",
                n, median, times.size(), median * 1000 / n, kGoalMsPerObject,
                kGoalMsPerObject / (median * 1000 / n), double(peak) / 1024, kGoalPeakMiB,
                kGoalPeakMiB / (double(peak) / 1024));
    if (g_Resaves.size() >= 2) {
        const auto& small = *g_Resaves.begin();
        const auto& large = *g_Resaves.rbegin();
        std::printf("time per object, %d objects against %d: %.2f (1 is linear)\n", large.first,
                    small.first,
                    (large.second.seconds / large.first) / (small.second.seconds / small.first));
    }
    std::fflush(stdout);
}
BENCHMARK(BM_OpenAndResave)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One frame of the 10,000-object project: only the objects shown at that time read their clip.
void BM_RenderOneFrameOfTheLargeProject(benchmark::State& state) {
    const std::string project = MakeClips() ? Project(10000) : std::string();
    if (project.empty()) {
        state.SkipWithError("the clips or the project could not be made");
        return;
    }
    const std::string out = (Folder() / "frame.bgra").string();
    for (auto _ : state) {
        const RunResult run = MeasuredRun(
            {QC_QCSCENE_PATH, "render", "--project", project, "--frame", "250000", "--out", out},
            {{}, "/dev/null"});
        if (!run.ok) {
            state.SkipWithError("qcscene render failed");
            return;
        }
        Report(state, run, 10000);
    }
}
BENCHMARK(BM_RenderOneFrameOfTheLargeProject)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The anchor: ffprobe reading the stream information of each clip, as a load must learn it once
// per file.
void BM_AnchorFfprobeOfTheClips(benchmark::State& state) {
    if (!MakeClips()) {
        state.SkipWithError("the clips could not be made");
        return;
    }
    for (auto _ : state) {
        double seconds = 0;
        for (int i = 0; i < kClips; ++i) {
            const RunResult run =
                MeasuredRun({"ffprobe", "-v", "error", "-show_streams", "-show_format", Clip(i)},
                            {{}, "/dev/null"});
            if (!run.ok) {
                state.SkipWithError("ffprobe failed");
                return;
            }
            seconds += run.seconds;
        }
        state.SetIterationTime(seconds);
        if (!g_Resaves.empty())
            state.counters["ours_10000_over_anchor"] = g_Resaves.rbegin()->second.seconds / seconds;
    }
}
BENCHMARK(BM_AnchorFfprobeOfTheClips)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
