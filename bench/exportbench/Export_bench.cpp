// Export of a 1080p30 project to H.264/AAC in MP4 through the qcexport process, pinned to two
// CPUs, against two ffmpeg anchors on the same two CPUs with the settings our writer gives libx264
// and AAC of silence: encoding the lower clip alone, and the same work as the export (both clips
// decoded, the upper scaled to half size and overlaid at half opacity in RGB, then encoded); and
// the peak resident memory of a long export against that of the short one. With --runs=N the
// three run in N rounds, each case once a round and the first of a round rotating, and the
// summary gives each one's median and range and the ratio of the medians beside the range of
// the per-round ratios.
//
// The project: 1920 x 1080, 30 fps, one scene; a full-frame video object on a 1080p clip and over
// it a 960 x 540 video object on another 1080p clip at half opacity ("BlendingOpacity" 500) at
// (480.5, 270.25) with a one-second mix-out. The clips (testsrc2 and testsrc, H.264, no sound)
// are ten seconds long and loop in longer exports. The project's sound is silence.
//
//   exportbench [--cpus=A,B] [--runs=N] [--long_seconds=N] [--clip_gop=N] [--layers=N]
//               [--size=WxH] [--keep_dir=DIR] [--qcexport=PATH] [Google Benchmark options]
//
// --cpus: the CPUs of both exports (default: the last two this program may use);
// --runs: the rounds of the alternating runs (default 1);
// --clip_gop: the clips' key frame interval (default: x264's own; 1 makes every frame a key
// frame, so a read that seeks decodes one frame);
// --layers: N layers (default 2): full-frame objects at half opacity, on the two clips in turn,
// between the lower clip and the small upper one (ffmpeg's same work overlays them too); 1: the
// lower clip alone, full frame (a plain cut: ffmpeg's same work is then the clip's encoding, run
// once more as a second sample of that anchor);
// --long_seconds: also exports N seconds (600 for ten minutes) and compares its peak memory;
// --qcexport: the export program to measure (default: this build's);
// --size: WxH of the project and both clips (default 1920x1080; 3840x2160 for 4K), the upper
// object at half that size and a quarter in (plus a quarter and a half pixel's fraction);
// --keep_dir: makes the clips, projects and outputs in DIR and keeps them.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/kinds/ProgramKinds.h"
#include "common/BenchMachine.h"
#include "common/MeasuredRun.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/video/VideoObject.h"

namespace {

namespace fs = std::filesystem;
using qc::bench::LoadAverage;
using qc::bench::MeasuredRun;
using qc::bench::RunOptions;
using qc::bench::RunResult;

constexpr int kRate = 30, kClipSeconds = 10;
constexpr int kClassFadeOut = 1401;
constexpr int kLoopMode = 3;
// The goals: our export at least these shares of the anchors' frames per second (against the
// lower clip's encoding: a project of that clip alone, or of the composition).
constexpr double kSpeedGoalOneClip = 0.95;
constexpr double kSpeedGoal = 0.85;
constexpr double kSameWorkGoal = 1.1;
// The goal: a long export's peak at most this much above the short one's.
constexpr double kMemoryMarginMB = 50;

// H.264 at 2 Mb/s and AAC at 128 kb/s in MP4, as the export tests' profile, at the project's
// frame size and rate.
const char kProfile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Properties>
	<bag n="VideoStreamInfo" f="1">
		<format n="AVFormat" kind="video" CodecId="28" Width="@W" Height="@H" PixelFormat="0" FrameRate="30" Bitrate="2000000" EncoderMode="1" />
	</bag>
	<bag n="AudioStreamInfo" f="1">
		<format n="AVFormat" kind="audio" CodecId="86018" Channels="2" ChannelMask="3" SampleRate="48000" BitsPerSample="16" Bitrate="128000" />
	</bag>
	<v n="ContainerType" t="i32">121</v>
</Properties>
)";

struct Settings {
    std::vector<int> cpus;
    int width = 1920, height = 1080;
    int longSeconds = 0;
    int clipGop = 0;
    int layers = 2;
    int runs = 1;
    std::string keepDir;
    std::string qcexport = QC_QCEXPORT_PATH;
};

struct Measured {
    RunResult run;
    long frames = 0;
    double Fps() const { return run.seconds > 0 ? frames / run.seconds : 0; }
    double PeakMB() const { return run.maxRssKiB * 1024.0 / 1e6; }
};

// The runs of one case, in the order run.
struct Samples {
    std::vector<Measured> runs;
    bool Ok() const {
        return !runs.empty() && std::all_of(runs.begin(), runs.end(),
                                            [](const Measured& m) { return m.frames > 0; });
    }
    std::vector<double> Fps() const {
        std::vector<double> fps;
        for (const Measured& m : runs)
            fps.push_back(m.Fps());
        return fps;
    }
};

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Bench {
    Settings settings;
    fs::path folder;
    fs::path profile;
    std::string fadeForm;
    std::vector<std::string> oursShort, oursLong, ffmpegShort, ffmpegSameWork;
    Samples ours, anchor, sameWork;
    Measured ourLong;
};

Bench g_bench;

// The argument vector as one line a shell would split back into it (for the record only).
std::string Quoted(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty())
            line += ' ';
        if (a.find_first_of(" \t\"'=;[]") != std::string::npos && a.find('\'') == std::string::npos)
            line += "'" + a + "'";
        else
            line += a;
    }
    return line;
}

// The frames of the file's video stream as ffprobe counts its packets; 0 when it cannot.
long CountFrames(const fs::path& file) {
    const fs::path out = g_bench.folder / "count.txt";
    RunOptions options;
    options.stdoutPath = out.string();
    const RunResult r =
        MeasuredRun({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                     "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", file.string()},
                    options);
    long frames = 0;
    std::ifstream text(out);
    if (!r.ok || !(text >> frames))
        return 0;
    return frames;
}

bool MakeClips() {
    const std::string length =
        ":rate=" + std::to_string(kRate) + ":duration=" + std::to_string(kClipSeconds);
    const std::string size = "size=" + std::to_string(g_bench.settings.width) + "x" +
                             std::to_string(g_bench.settings.height);
    for (const auto& [source, name] :
         {std::pair{"testsrc2=", "lower.mkv"}, std::pair{"testsrc=", "upper.mkv"}}) {
        std::vector<std::string> args = {
            "ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", source + size + length};
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"});
        if (g_bench.settings.clipGop > 0)
            args.insert(args.end(), {"-g", std::to_string(g_bench.settings.clipGop)});
        args.push_back((g_bench.folder / name).string());
        std::printf("clip: %s\n", Quoted(args).c_str());
        if (!MeasuredRun(args).ok)
            return false;
    }
    return true;
}

// The fixture of the given length into DIR/export-Ns.vproj; the path, or empty when it fails.
std::string MakeProject(int seconds) {
    const std::string title = "export-" + std::to_string(seconds) + "s";
    qc::VideoLayersSetup setup;
    setup.title = title;
    setup.description = "Export benchmark";
    const int w = g_bench.settings.width, h = g_bench.settings.height;
    setup.width = w;
    setup.height = h;
    setup.frameRate = kRate;
    setup.frames = seconds * kRate;
    const std::string lower = (g_bench.folder / "lower.mkv").string();
    const std::string upper = (g_bench.folder / "upper.mkv").string();
    const double fw = w, fh = h;
    setup.layers = {{lower, 0, 0, fw, fh, 1000, 0}};
    for (int i = 2; i < g_bench.settings.layers; ++i)
        setup.layers.push_back({i % 2 ? lower : upper, 0, 0, fw, fh, 500, 0});
    if (g_bench.settings.layers > 1)
        setup.layers.push_back({upper, fw / 4 + 0.5, fh / 4 + 0.25, fw / 2, fh / 2, 500, kRate});
    std::vector<CBaseObject*> objects;
    qc::project::ProjectRef project = qc::MakeVideoLayersFixture(setup, &objects);
    if (!project)
        return {};
    for (CBaseObject* object : objects)
        if (auto* video = dynamic_cast<CVideoObject*>(object))
            video->GetSettings().LoopMode = kLoopMode;
    const std::string path = (g_bench.folder / (title + ".vproj")).string();
    return qc::SaveFixtureProject(*project, path) ? path : std::string();
}

std::vector<std::string> OurExport(const std::string& project, const std::string& out) {
    return {g_bench.settings.qcexport, "--project",    project, "--join", "--profile",
            g_bench.profile.string(),  "--out-folder", out,     "--force"};
}

// ffmpeg with what our writer sets on libx264 (bit rate, frame rate, yuv420p converted with
// bicubic weights; x264's own defaults otherwise) and on the AAC encoder (bit rate, 48 kHz
// stereo).
// sameWork: both clips, the upper scaled to 960 x 540 (bicubic) and overlaid at (480, 270) at half
// opacity in RGB (without the project's one-second mix-out and its quarter-pixel position).
std::vector<std::string> FfmpegExport(int seconds, const std::string& out, bool sameWork) {
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-nostdin", "-y"};
    args.insert(args.end(), {"-i", (g_bench.folder / "lower.mkv").string()});
    // One layer: the same work is the lower clip's encoding.
    sameWork = sameWork && g_bench.settings.layers > 1;
    if (sameWork)
        args.insert(args.end(), {"-i", (g_bench.folder / "upper.mkv").string()});
    args.insert(args.end(), {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo"});
    if (sameWork) {
        // Inputs: 0 lower, 1 upper, 2 silence, then the clips of the middle layers.
        const int middle = g_bench.settings.layers - 2;
        for (int i = 0; i < middle; ++i)
            args.insert(args.end(),
                        {"-i", (g_bench.folder / (i % 2 ? "lower.mkv" : "upper.mkv")).string()});
        std::string graph = "[0:v]null[l0];";
        for (int i = 0; i < middle; ++i)
            graph += "[" + std::to_string(3 + i) + ":v]format=rgba,colorchannelmixer=aa=0.5[m" +
                     std::to_string(i) + "];[l" + std::to_string(i) + "][m" + std::to_string(i) +
                     "]overlay=x=0:y=0:format=rgb[l" + std::to_string(i + 1) + "];";
        const int w = g_bench.settings.width, h = g_bench.settings.height;
        graph += "[1:v]scale=" + std::to_string(w / 2) + ":" + std::to_string(h / 2) +
                 ":flags=bicubic,format=rgba,colorchannelmixer=aa=0.5[up];[l" +
                 std::to_string(middle) + "][up]overlay=x=" + std::to_string(w / 4) +
                 ":y=" + std::to_string(h / 4) + ":format=rgb[v]";
        args.insert(args.end(), {"-filter_complex", graph, "-map", "[v]", "-map", "2:a"});
    } else {
        args.insert(args.end(), {"-map", "0:v", "-map", "1:a"});
    }
    args.insert(args.end(), {"-t", std::to_string(seconds)});
    args.insert(args.end(), {"-c:v", "libx264", "-b:v", "2000000", "-r", std::to_string(kRate)});
    args.insert(args.end(), {"-pix_fmt", "yuv420p", "-sws_flags", "bicubic"});
    args.insert(args.end(), {"-c:a", "aac", "-b:a", "128000", "-ar", "48000", "-ac", "2"});
    args.insert(args.end(), {"-f", "mp4", out});
    return args;
}

void RunExport(benchmark::State& state, const std::vector<std::string>& args,
               const fs::path& output, Measured& into) {
    into = Measured{};
    RunOptions options;
    options.cpus = g_bench.settings.cpus;
    options.stdoutPath = "/dev/null";
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(output, ec);
        into.run = MeasuredRun(args, options);
        if (!into.run.ok) {
            state.SkipWithError("the export failed");
            break;
        }
        into.frames = CountFrames(output);
        state.SetIterationTime(into.run.seconds);
    }
    state.counters["frames"] = double(into.frames);
    state.counters["fps"] = into.Fps();
    state.counters["cpu_s"] = into.run.cpuSeconds;
    state.counters["peak_MB"] = into.PeakMB();
}

// "median fps [min - max]" of a case's runs.
std::string FpsLine(const Samples& samples) {
    const std::vector<double> fps = samples.Fps();
    std::vector<double> seconds, cpu;
    for (const Measured& m : samples.runs)
        seconds.push_back(m.run.seconds), cpu.push_back(m.run.cpuSeconds);
    char line[200];
    std::snprintf(line, sizeof line, "%.2f fps [%.2f - %.2f] (%ld frames, %.2f s, %.2f CPU s)",
                  Median(fps), *std::min_element(fps.begin(), fps.end()),
                  *std::max_element(fps.begin(), fps.end()), samples.runs.front().frames,
                  Median(seconds), Median(cpu));
    return line;
}

void PrintSummary() {
    const Bench& b = g_bench;
    std::printf("\nload average after the runs: %s\n", LoadAverage().c_str());
    std::printf("mix-out: %s\n", b.fadeForm.c_str());
    std::printf("rounds: %d (medians [min - max]; seconds and CPU seconds are medians)\n",
                b.settings.runs);
    if (b.ours.Ok())
        std::printf("ours: %s\n", FpsLine(b.ours).c_str());
    // With one layer the same work is the clip's encoding: its goal is that of the encoding.
    const bool oneClip = b.settings.layers == 1;
    for (const auto& [name, anchor, goal] :
         {std::tuple{"ffmpeg, the lower clip alone", &b.anchor,
                     oneClip ? kSpeedGoalOneClip : kSpeedGoal},
          std::tuple{oneClip ? "ffmpeg, the same work (the lower clip alone again)"
                             : "ffmpeg, the same work",
                     &b.sameWork, oneClip ? kSpeedGoalOneClip : kSameWorkGoal}}) {
        if (!b.ours.Ok() || !anchor->Ok() || anchor->runs.size() != b.ours.runs.size())
            continue;
        std::vector<double> rounds;
        for (size_t i = 0; i < b.ours.runs.size(); ++i)
            rounds.push_back(b.ours.runs[i].Fps() / anchor->runs[i].Fps());
        const double ratio = Median(b.ours.Fps()) / Median(anchor->Fps());
        std::printf("against %s: %s: %.3f x (rounds %.3f - %.3f), goal >= %.2f x: %s\n", name,
                    FpsLine(*anchor).c_str(), ratio,
                    *std::min_element(rounds.begin(), rounds.end()),
                    *std::max_element(rounds.begin(), rounds.end()), goal,
                    ratio >= goal ? "met" : "missed");
    }
    if (!b.ours.Ok())
        return;
    const double shortPeak = b.ours.runs.front().PeakMB();
    std::printf("peak memory: %d s export %.1f MB", kClipSeconds, shortPeak);
    if (b.ourLong.frames > 0) {
        const double over = b.ourLong.PeakMB() - shortPeak;
        std::printf(", %d s export %.1f MB (%+.1f MB, goal <= +%.0f MB: %s)",
                    b.settings.longSeconds, b.ourLong.PeakMB(), over, kMemoryMarginMB,
                    over <= kMemoryMarginMB ? "met" : "missed");
    }
    std::printf("\n");
}

// Takes this program's own options out of argv; false on a bad one.
bool ParseOwnOptions(int& argc, char** argv, Settings& settings) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.rfind("--cpus=", 0) == 0) {
            settings.cpus.clear();
            std::stringstream list{std::string(a.substr(7))};
            std::string item;
            while (std::getline(list, item, ',')) {
                // Numbers only: a range ("0-7") is refused rather than read as its first CPU.
                if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos)
                    return false;
                settings.cpus.push_back(std::atoi(item.c_str()));
            }
            if (settings.cpus.empty())
                return false;
        } else if (a.rfind("--runs=", 0) == 0) {
            settings.runs = std::atoi(argv[i] + 7);
            if (settings.runs < 1)
                return false;
        } else if (a.rfind("--long_seconds=", 0) == 0) {
            settings.longSeconds = std::atoi(argv[i] + 15);
            if (settings.longSeconds <= 0)
                return false;
        } else if (a.rfind("--clip_gop=", 0) == 0) {
            settings.clipGop = std::atoi(argv[i] + 11);
            if (settings.clipGop <= 0)
                return false;
        } else if (a.rfind("--layers=", 0) == 0) {
            settings.layers = std::atoi(argv[i] + 9);
            if (settings.layers < 1)
                return false;
        } else if (a.rfind("--size=", 0) == 0) {
            // WxH, both even (the writer's 4:2:0 pictures), at most 7680 x 4320.
            const std::string size(a.substr(7));
            const size_t x = size.find('x');
            settings.width = x == std::string::npos ? 0 : std::atoi(size.substr(0, x).c_str());
            settings.height = x == std::string::npos ? 0 : std::atoi(size.substr(x + 1).c_str());
            if (settings.width < 16 || settings.height < 16 || settings.width > 7680 ||
                settings.height > 4320 || settings.width % 4 || settings.height % 4)
                return false;
        } else if (a.rfind("--keep_dir=", 0) == 0) {
            settings.keepDir = std::string(a.substr(11));
        } else if (a.rfind("--qcexport=", 0) == 0) {
            settings.qcexport = std::string(a.substr(11));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Bench& b = g_bench;
    b.settings.cpus = qc::bench::AffinityCpus(2);
    if (!ParseOwnOptions(argc, argv, b.settings)) {
        std::fprintf(stderr,
                     "exportbench: --cpus=A,B, --runs=N, --long_seconds=N, --clip_gop=N (N > 0), "
                     "--layers=N (N >= 1), --size=WxH, --keep_dir=DIR, --qcexport=PATH\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    b.folder = b.settings.keepDir.empty()
                   ? fs::temp_directory_path() / ("exportbench-" + std::to_string(getpid()))
                   : fs::path(b.settings.keepDir);
    fs::create_directories(b.folder);
    std::printf("load average before the runs: %s; exports on CPUs", LoadAverage().c_str());
    for (int cpu : b.settings.cpus)
        std::printf(" %d", cpu);
    std::printf("\n");

    int status = 0;
    qc::app::RegisterProgramKinds();
    if (CBaseObject* fade = CObjectFactory::Instance().Create(kClassFadeOut)) {
        fade->Release();
        b.fadeForm = "faded by the pooled transparency effect (class 1401)";
    } else {
        b.fadeForm = "no fade drawn (the factory makes no class 1401)";
    }
    const std::string frameSize =
        std::to_string(b.settings.width) + "x" + std::to_string(b.settings.height);
    b.profile = b.folder / ("h264-aac-" + frameSize + "p30.xml");
    std::string profile = kProfile;
    profile.replace(profile.find("@W"), 2, std::to_string(b.settings.width));
    profile.replace(profile.find("@H"), 2, std::to_string(b.settings.height));
    std::ofstream(b.profile) << profile;
    const std::string shortProject = MakeClips() ? MakeProject(kClipSeconds) : std::string();
    const std::string longProject = b.settings.longSeconds > 0 && !shortProject.empty()
                                        ? MakeProject(b.settings.longSeconds)
                                        : std::string();
    if (shortProject.empty() || (b.settings.longSeconds > 0 && longProject.empty())) {
        std::fprintf(stderr, "exportbench: the clips or the projects cannot be made in %s\n",
                     b.folder.c_str());
        status = 1;
    } else {
        const fs::path ourOut = b.folder / "ours";
        const fs::path ourLongOut = b.folder / "ours-long";
        const fs::path anchorOut = b.folder / "ffmpeg.mp4";
        const fs::path sameWorkOut = b.folder / "ffmpeg-same-work.mp4";
        b.oursShort = OurExport(shortProject, ourOut.string());
        b.ffmpegShort = FfmpegExport(kClipSeconds, anchorOut.string(), false);
        b.ffmpegSameWork = FfmpegExport(kClipSeconds, sameWorkOut.string(), true);
        std::printf("ours:   %s\nffmpeg: %s\nffmpeg, same work: %s\n", Quoted(b.oursShort).c_str(),
                    Quoted(b.ffmpegShort).c_str(), Quoted(b.ffmpegSameWork).c_str());
        const std::string shortName = "Export/" + std::to_string(kClipSeconds) + "s";
        // Round after round, each case once, the first of a round rotating (ours first, then
        // the encoding, then the same work), so that a change of the machine's load falls on all
        // of them alike and none always runs right after another. A failed run leaves its sample
        // without frames.
        using Case = std::tuple<const char*, const std::vector<std::string>*, fs::path, Samples*>;
        const int runs = b.settings.runs;
        const fs::path ourFile = ourOut / ("export-" + std::to_string(kClipSeconds) + "s.mp4");
        const Case cases[] = {
            Case{"/qcexport", &b.oursShort, ourFile, &b.ours},
            Case{"/ffmpeg", &b.ffmpegShort, anchorOut, &b.anchor},
            Case{"/ffmpeg-same-work", &b.ffmpegSameWork, sameWorkOut, &b.sameWork}};
        for (Samples* samples : {&b.ours, &b.anchor, &b.sameWork})
            samples->runs.resize(size_t(runs));
        for (int round = 0; round < runs; ++round) {
            const std::string suffix = runs > 1 ? "/round:" + std::to_string(round + 1) : "";
            for (size_t k = 0; k < std::size(cases); ++k) {
                const auto& [name, command, file, samples] = cases[(k + size_t(round)) % 3];
                Measured* into = &samples->runs[size_t(round)];
                const std::vector<std::string>* args = command;
                const fs::path output = file;
                benchmark::RegisterBenchmark((shortName + name + suffix).c_str(),
                                             [args, output, into](benchmark::State& s) {
                                                 RunExport(s, *args, output, *into);
                                             })
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kSecond);
            }
        }
        if (!longProject.empty()) {
            b.oursLong = OurExport(longProject, ourLongOut.string());
            const std::string name = "export-" + std::to_string(b.settings.longSeconds) + "s";
            benchmark::RegisterBenchmark(
                ("Export/" + std::to_string(b.settings.longSeconds) + "s/qcexport").c_str(),
                [&, name](benchmark::State& s) {
                    RunExport(s, b.oursLong, ourLongOut / (name + ".mp4"), b.ourLong);
                })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
        }
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        PrintSummary();
    }
    if (b.settings.keepDir.empty()) {
        std::error_code ec;
        fs::remove_all(b.folder, ec);
    }
    return status;
}
