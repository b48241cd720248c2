// Scene descriptions of many layers and many objects through the qctimeline process: "rows",
// "render-row" (row 0) and "make-project", each on a small description (the anchor: 12,500
// one-clip layers, 12,500 objects on one layer) and on a large one (50,000 layers, 100,000
// objects; make-project 10,000 against 40,000 layers and 100,000 objects). Every object is one
// second of the same clip and has an id. Each run prints its time, the time per element and the
// peak resident memory; the large run then prints the ratio of its time per element to the anchor's
// (1 is linear) and, for the layers, the goal of 2 s.
//
// One clip of 25,000 and of 100,000 deleted zones goes through "rows" on one core, against the
// goal of 2 s for the large one.
//
// The clip and the descriptions are made once, in $TMPDIR/qc-timelinebench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/BenchMachine.h"
#include "common/MeasuredRun.h"

namespace {

namespace fs = std::filesystem;
using qc::bench::MeasuredRun;
using qc::bench::RunResult;

constexpr double kGoalSecondsForLayers = 2.0;

fs::path Folder() {
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp") / "qc-timelinebench";
}

bool MakeClip() {
    const fs::path clip = Folder() / "clip.mp4";
    return fs::exists(clip) ||
           MeasuredRun({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        "testsrc=size=64x48:rate=25:duration=1", "-c:v", "libx264", "-pix_fmt",
                        "yuv420p", clip.string()})
               .ok;
}

// A description of `layers` layers of `perLayer` objects each, one after another in a layer.
std::string Description(int layers, int perLayer) {
    const fs::path path =
        Folder() / ("scene-" + std::to_string(layers) + "x" + std::to_string(perLayer) + ".json");
    if (fs::exists(path))
        return path.string();
    std::ofstream out(path);
    out << R"({"frameRate": 25, "layers": [)";
    for (int l = 0; l < layers; ++l) {
        out << (l ? "," : "") << R"({"title": "L)" << l << R"(", "objects": [)";
        for (int i = 0; i < perLayer; ++i)
            out << (i ? "," : "") << R"({"id": "O)" << l << "_" << i
                << R"(", "clip": "clip.mp4", "start": )" << i * 25 << R"(, "duration": 25})";
        out << "]}";
    }
    out << "]}";
    return out ? path.string() : std::string();
}

struct Figures {
    double seconds = 0;
    int elements = 0;
};
// The anchor's figures of each command and shape ("rows layers" ...).
std::map<std::string, Figures> g_Anchors;

// Runs one command on a description, three times; prints the median and, for a large run, its
// time per element against the anchor's.
void RunCommand(benchmark::State& state, const std::string& command, bool layers, bool anchor) {
    const int n = int(state.range(0));
    fs::create_directories(Folder());
    const std::string description =
        MakeClip() ? Description(layers ? n : 1, layers ? 1 : n) : std::string();
    if (description.empty()) {
        state.SkipWithError("the clip or the description could not be made");
        return;
    }
    std::vector<std::string> argv = {QC_QCTIMELINE_PATH, command, description};
    if (command == "render-row")
        argv.insert(argv.end(), {"--row", "0", "--px-per-frame", "1", "--out",
                                 (Folder() / "row.png").string()});
    else if (command == "make-project")
        argv.push_back((Folder() / "made.vproj").string());
    std::vector<double> times;
    long peak = 0;
    for (auto _ : state) {
        const RunResult run = MeasuredRun(argv, {{}, "/dev/null"});
        if (!run.ok) {
            state.SkipWithError(("qctimeline " + command + " failed").c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["us_per_element"] = run.seconds * 1e6 / n;
        state.counters["peak_MiB"] = double(run.maxRssKiB) / 1024;
        times.push_back(run.seconds);
        peak = std::max(peak, run.maxRssKiB);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const std::string shape = command + (layers ? " layers" : " objects");
    std::printf("%s of %d %s: %.3f s (median of %zu), %.1f us each, peak %.0f MiB\n",
                command.c_str(), n, layers ? "layers" : "objects", median, times.size(),
                median * 1e6 / n, double(peak) / 1024);
    // A save's peak resident memory against the file it wrote (the goal: at most twice).
    std::error_code ec;
    if (const auto bytes = fs::file_size(Folder() / "made.vproj", ec);
        command == "make-project" && !ec && bytes > 0)
        std::printf("make-project of %d %s: file %.0f MiB, peak / file = %.2f (goal <= 2)\n", n,
                    layers ? "layers" : "objects", double(bytes) / (1 << 20),
                    double(peak) * 1024 / double(bytes));
    if (anchor) {
        g_Anchors[shape] = {median, n};
    } else if (const auto found = g_Anchors.find(shape); found != g_Anchors.end()) {
        const Figures& a = found->second;
        std::printf("ratio %s %d : anchor %d, time per element = %.2f (1 is linear)\n",
                    shape.c_str(), n, a.elements, (median / n) / (a.seconds / a.elements));
    }
    if (!anchor && layers && command != "make-project")
        std::printf("%s of %d layers against the goal of %.0f s: %.2fx\n", command.c_str(), n,
                    kGoalSecondsForLayers, kGoalSecondsForLayers / median);
    std::fflush(stdout);
}

// One clip of `zones` deleted zones (10 ms cut every 20 ms of its source), through "rows" on one
// core: the anchor of 25,000 zones against 100,000, and the goal of 2 s for the large one.
void RunZones(benchmark::State& state, bool anchor) {
    const int n = int(state.range(0));
    fs::create_directories(Folder());
    const fs::path path = Folder() / ("zones-" + std::to_string(n) + ".json");
    const fs::path clip = Folder() / "long.mp4";
    const bool made =
        fs::exists(clip) ||
        MeasuredRun({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                     "testsrc=size=64x48:rate=25:duration=2100", "-c:v", "libx264", "-preset",
                     "ultrafast", "-g", "250", "-pix_fmt", "yuv420p", clip.string()})
            .ok;
    if (made && !fs::exists(path)) {
        std::ofstream out(path);
        out << R"({"frameRate": 25, "layers": [{"title": "L", "objects": [{"id": "A", )"
            << R"("clip": "long.mp4", "start": 0, "duration": )" << n / 2 << R"(, "zones": [)";
        for (int i = 0; i < n; ++i)
            out << (i ? "," : "") << "[" << i * 20 + 10 << ", 10]";
        out << "]}]}]}";
    }
    if (!made || !fs::exists(path)) {
        state.SkipWithError("the clip or the description could not be made");
        return;
    }
    // One of the CPUs this benchmark was given (the last), never a fixed one.
    std::vector<std::string> argv = {QC_QCTIMELINE_PATH, "rows", path.string()};
    const std::string cpu = qc::bench::CpuList(qc::bench::AffinityCpus(1));
    if (!cpu.empty() && MeasuredRun({"taskset", "-c", cpu, "true"}).ok)
        argv.insert(argv.begin(), {"taskset", "-c", cpu});
    std::vector<double> times;
    for (auto _ : state) {
        const RunResult run = MeasuredRun(argv, {{}, "/dev/null"});
        if (!run.ok) {
            state.SkipWithError("qctimeline rows failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        times.push_back(run.seconds);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("rows of one clip of %d deleted zones on one core: %.3f s (median of %zu)\n", n,
                median, times.size());
    if (anchor) {
        g_Anchors["rows zones"] = {median, n};
    } else {
        if (const auto found = g_Anchors.find("rows zones"); found != g_Anchors.end())
            std::printf("ratio rows zones %d : anchor %d, time per zone = %.2f (1 is linear)\n", n,
                        found->second.elements,
                        (median / n) / (found->second.seconds / found->second.elements));
        std::printf("rows of %d zones against the goal of %.0f s: %.2fx\n", n,
                    kGoalSecondsForLayers, kGoalSecondsForLayers / median);
    }
    std::fflush(stdout);
}

void BM_AnchorRowsZones(benchmark::State& s) {
    RunZones(s, true);
}
void BM_RowsZones(benchmark::State& s) {
    RunZones(s, false);
}

void BM_AnchorRowsLayers(benchmark::State& s) {
    RunCommand(s, "rows", true, true);
}
void BM_RowsLayers(benchmark::State& s) {
    RunCommand(s, "rows", true, false);
}
void BM_AnchorRowsObjects(benchmark::State& s) {
    RunCommand(s, "rows", false, true);
}
void BM_RowsObjects(benchmark::State& s) {
    RunCommand(s, "rows", false, false);
}
void BM_AnchorRenderRowLayers(benchmark::State& s) {
    RunCommand(s, "render-row", true, true);
}
void BM_RenderRowLayers(benchmark::State& s) {
    RunCommand(s, "render-row", true, false);
}
void BM_AnchorRenderRowObjects(benchmark::State& s) {
    RunCommand(s, "render-row", false, true);
}
void BM_RenderRowObjects(benchmark::State& s) {
    RunCommand(s, "render-row", false, false);
}
void BM_AnchorMakeProjectLayers(benchmark::State& s) {
    RunCommand(s, "make-project", true, true);
}
void BM_MakeProjectLayers(benchmark::State& s) {
    RunCommand(s, "make-project", true, false);
}
void BM_AnchorMakeProjectObjects(benchmark::State& s) {
    RunCommand(s, "make-project", false, true);
}
void BM_MakeProjectObjects(benchmark::State& s) {
    RunCommand(s, "make-project", false, false);
}

#define QC_TIMELINE_RUN(name, n)                                                                   \
    BENCHMARK(name)->Arg(n)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond)
QC_TIMELINE_RUN(BM_AnchorRowsLayers, 12500);
QC_TIMELINE_RUN(BM_RowsLayers, 50000);
QC_TIMELINE_RUN(BM_AnchorRowsObjects, 12500);
QC_TIMELINE_RUN(BM_RowsObjects, 100000);
QC_TIMELINE_RUN(BM_AnchorRenderRowLayers, 12500);
QC_TIMELINE_RUN(BM_RenderRowLayers, 50000);
QC_TIMELINE_RUN(BM_AnchorRenderRowObjects, 12500);
QC_TIMELINE_RUN(BM_RenderRowObjects, 100000);
QC_TIMELINE_RUN(BM_AnchorRowsZones, 25000);
QC_TIMELINE_RUN(BM_RowsZones, 100000);
QC_TIMELINE_RUN(BM_AnchorMakeProjectLayers, 10000);
QC_TIMELINE_RUN(BM_MakeProjectLayers, 40000);
QC_TIMELINE_RUN(BM_AnchorMakeProjectObjects, 10000);
QC_TIMELINE_RUN(BM_MakeProjectObjects, 100000);

} // namespace
