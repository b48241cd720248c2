// Scene preview at 1920 x 1080, 30 fps, held to a set of CPUs: how fast the scene's frames are
// prepared as the scene window's preview draws them (the visible canvas at zoom 1, every
// preparing thread), the player playing the scene on the real clock (the sound to SDL's dummy
// driver, the frames to a presenter that shows nothing): frames shown, late and never shown, the
// clock against the wall; and `melt` rendering the same composition to its null output on the
// same CPUs, with the ratio of our preparing speed to its. The image workers are started as the
// program starts them on a machine of that many cores: one for each CPU of the run but one.
//
// Scenes: "two-clip", the objects fixture (a full-frame video object on a 1920 x 1080 clip and
// over it a 960 x 540 one at (480, 270) at half opacity), and "four-layer", four full-frame
// video objects, the three upper at half opacity. The clips are those qcexport's fixture writes
// (FFV1, 10 s).
//
//   previewbench [--cpus=LIST] [--scene=two-clip|four-layer|all] [--prepare_only]
//                [--play_only] [--digest] [--keep_dir=DIR]
//
// --cpus: the CPUs of every run, as taskset takes them ("0-3", "0,2,4,6"; default: the last four
// this program may use);
// --prepare_only: only the preparing speed (no play, no melt);
// --play_only: only the play on the real clock (no preparing speed, no melt: for profiling);
// --digest: no timing; a digest of the first frames each scene gives in drawing modes 3 and 4 on
//   canvases that fit, crop and show less than the frame (to compare two builds' pixels);
// --keep_dir: makes the clips and projects in DIR and keeps them. Not a test.
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/kinds/ProgramKinds.h"
#include "common/BenchMachine.h"
#include "common/MeasuredRun.h"
#include "media/emulator/FileEmulator.h"
#include "media/projectplayback/ExportFixtures.h"
#include "media/projectplayback/ProjectPlayback.h"
#include "pixel/core/StripeExecutor.h"
#include "platform/media/core/Player.h"
#include "platform/media/player/PlayerObjects.h"
#include "platform/media/player/Presenters.h"

namespace {

namespace fs = std::filesystem;
using qc::bench::LoadAverage;
using qc::bench::MeasuredRun;
using qc::bench::ParseCpus;
using qc::bench::RunOptions;
using qc::bench::Seconds;

constexpr int kWidth = 1920, kHeight = 1080, kRate = 30, kSeconds = 10;
constexpr int kFrames = kRate * kSeconds;
// The goal: our preparing speed at least this share of melt's.
constexpr double kAnchorGoal = 1.3;

struct Scene {
    std::string name;
    // The composition: clip, rectangle, opacity 0..1000, lowest first.
    std::vector<qc::VideoLayerSetup> layers;
};

// The scene's project, saved into the folder and opened again as the program opens it.
qc::project::ProjectRef OpenScene(const Scene& scene, const fs::path& folder) {
    qc::VideoLayersSetup setup;
    setup.title = scene.name;
    setup.description = "Preview benchmark";
    setup.width = kWidth;
    setup.height = kHeight;
    setup.frameRate = kRate;
    setup.frames = kFrames;
    setup.layers = scene.layers;
    qc::project::ProjectRef made = qc::MakeVideoLayersFixture(setup);
    const std::string path = (folder / (scene.name + ".vproj")).string();
    if (!made || !qc::SaveFixtureProject(*made, path))
        return {};
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    qc::project::ProjectLoadContext context;
    int complete = 0;
    if (!project->OpenProject(path, &complete, context))
        return {};
    return project;
}

// The scene window's source: the canvas rectangle at zoom 1 (drawing mode 3), every preparing
// thread.
media::Ref<qc::CFileEmulator> PreviewSource(qc::project::CProject& project) {
    auto* scene = dynamic_cast<qc::project::CScene*>(project.GetScenes().front().Get());
    media::Ref<qc::CFileEmulator> emulator;
    if (!scene || FAILED(qc::CreateProjectEmulator(project, scene, emulator)))
        return {};
    emulator->SetBackgroundDrawingMode(qc::kDrawFrameWithCheckerboard + 2);
    emulator->SetPreparingThreads(-1);
    emulator->SetFormat(kWidth, kHeight, 0, 0, 1.0, 0xFF505050);
    return emulator;
}

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Prepared {
    long frames = 0;
    double fps = 0;
    // CPU time of the reading thread (the serial part) and of the whole process, per frame.
    double threadMs = 0, processMs = 0;
};

// Frames per second of reading the scene's frames one after the other.
Prepared PrepareSpeed(qc::project::CProject& project) {
    media::Ref<qc::CFileEmulator> emulator = PreviewSource(project);
    Prepared out;
    if (!emulator || FAILED(emulator->Start(nullptr)))
        return out;
    const auto start = std::chrono::steady_clock::now();
    const double thread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    for (;;) {
        media::Ref<media::Object> frame;
        if (FAILED(emulator->ReadFrame(-1, 0, frame)) || !frame)
            break;
        ++out.frames;
    }
    const double s = Seconds(start);
    if (out.frames > 0) {
        out.threadMs = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0) * 1000 / out.frames;
        out.processMs = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) * 1000 / out.frames;
    }
    (void)emulator->Stop();
    out.fps = s > 0 ? double(out.frames) / s : 0;
    return out;
}

// 64-bit digest of a frame's rows (displayed order) and size.
std::uint64_t FrameDigest(media::IVideoFrame& frame) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ std::uint64_t(frame.GetWidth()) << 32 ^
                      std::uint64_t(frame.GetHeight()) ^ std::uint64_t(frame.GetFlags()) << 48;
    std::int32_t pitch = 0;
    const std::uint8_t* rows = frame.GetPlane(0, &pitch);
    if (!rows)
        return h;
    for (std::int32_t y = 0; y < frame.GetHeight(); ++y) {
        const std::uint8_t* row = rows + std::ptrdiff_t(y) * pitch;
        for (std::int32_t x = 0; x + 1 < frame.GetWidth(); x += 2) {
            std::uint64_t v;
            std::memcpy(&v, row + std::ptrdiff_t(x) * 4, 8);
            h = (h ^ v) * 0x100000001b3ull;
            h ^= h >> 29;
        }
        if (frame.GetWidth() % 2) {
            std::uint32_t v;
            std::memcpy(&v, row + std::ptrdiff_t(frame.GetWidth() - 1) * 4, 4);
            h = (h ^ v) * 0x100000001b3ull;
        }
    }
    return h;
}

// The digests of the first frames in drawing modes 3 and 4 on canvases that fit the frame,
// crop it (scrolled) and show a smaller picture (zoomed out, offset the other way), one
// emulator per mode changing its format while started.
void DigestScene(qc::project::CProject& project, const std::string& name) {
    constexpr int kDigestFrames = 40;
    struct Canvas {
        std::int32_t width, height, x, y;
        double zoom;
    };
    const Canvas canvases[] = {{kWidth, kHeight, 0, 0, 1.0},
                               {1600, 900, 200, 100, 1.0},
                               {1000, 700, -50, -30, 0.5},
                               {kWidth, kHeight, 0, 0, 1.0}};
    for (std::int32_t mode : {qc::kDrawCanvas, qc::kDrawCanvasThroughWork}) {
        media::Ref<qc::CFileEmulator> emulator = PreviewSource(project);
        if (!emulator || FAILED(emulator->Start(nullptr))) {
            std::printf("digest %s: cannot start\n", name.c_str());
            return;
        }
        emulator->SetBackgroundDrawingMode(mode);
        for (const Canvas& c : canvases) {
            emulator->SetFormat(c.width, c.height, c.x, c.y, c.zoom, 0xFF505050);
            (void)emulator->Seek(-1, 0, 0.0);
            std::uint64_t all = 0;
            int frames = 0;
            // Every frame let go before the next, or every third held on to (the player's
            // queue): the emulator's frames are reused either way.
            std::vector<media::Ref<media::Object>> held;
            for (; frames < kDigestFrames; ++frames) {
                media::Ref<media::Object> obj;
                if (FAILED(emulator->ReadFrame(-1, 0, obj)) || !obj)
                    break;
                auto frame = media::Query<media::IVideoFrame>(obj);
                if (!frame)
                    break;
                all = (all ^ FrameDigest(*frame)) * 0x9E3779B97F4A7C15ull + std::uint64_t(frames);
                if (frames % 3 == 0)
                    held.push_back(obj);
                if (held.size() > 5)
                    held.erase(held.begin());
            }
            std::printf("digest %s mode %d canvas %dx%d at (%d, %d) zoom %.2f: %d frames %016llx\n",
                        name.c_str(), mode, c.width, c.height, c.x, c.y, c.zoom, frames,
                        static_cast<unsigned long long>(all));
        }
        (void)emulator->Stop();
    }
}

struct Played {
    media::PresentationCounts counts;
    double wallSeconds = 0;
    double mediaMs = 0;
};

// The player over the scene on the real clock, from the start to its end.
bool Play(qc::project::CProject& project, Played& out) {
    media::Ref<qc::CFileEmulator> emulator = PreviewSource(project);
    auto player = media::Query<media::IPlayer>(media::CreatePlayer());
    if (!emulator || !player || FAILED(emulator->Start(nullptr)))
        return false;
    media::Ref<media::IVideoPresenter> presenter = media::CreateNullPresenter();
    (void)player->AttachWindow(presenter.Get());
    if (FAILED(player->SetSource(static_cast<media::IMediaSource*>(emulator.Get()))))
        return false;
    const auto start = std::chrono::steady_clock::now();
    if (FAILED(player->Start(media::kStartPlay)))
        return false;
    std::int32_t state = media::kPlayerPlaying;
    while (state != media::kPlayerStopped && Seconds(start) < 4.0 * kSeconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        (void)player->GetState(&state);
    }
    out.wallSeconds = Seconds(start);
    (void)player->GetPosition(&out.mediaMs);
    (void)player->GetPresentationCounts(&out.counts);
    (void)player->Close();
    return state == media::kPlayerStopped;
}

// melt: the clips as tracks, each upper one composited over the ones below at its rectangle and
// opacity, to the null output with `threads` rendering threads (no frame dropped).
std::vector<std::string> MeltArgs(const Scene& scene, int threads) {
    std::vector<std::string> args = {"melt", "-silent", "-profile", "atsc_1080p_30"};
    for (std::size_t i = 0; i < scene.layers.size(); ++i) {
        if (i > 0)
            args.push_back("-track");
        args.insert(args.end(),
                    {scene.layers[i].clip, "in=0", "out=" + std::to_string(kFrames - 1)});
    }
    for (std::size_t i = 1; i < scene.layers.size(); ++i) {
        const qc::VideoLayerSetup& l = scene.layers[i];
        char geometry[128];
        std::snprintf(geometry, sizeof geometry, "%d/%d:%dx%d:%d", int(l.left), int(l.top),
                      int(l.width), int(l.height), int(l.opacity / 10));
        args.insert(args.end(),
                    {"-transition", "composite", "a_track=0", "b_track=" + std::to_string(i),
                     std::string("geometry=") + geometry, "distort=1", "always_active=1"});
    }
    args.insert(args.end(), {"-consumer", "null", "real_time=" + std::to_string(-threads),
                             "terminate_on_pause=1"});
    return args;
}

enum class Runs { all, prepareOnly, playOnly, digest };

void RunScene(const Scene& scene, const fs::path& folder, const std::vector<int>& cpus, Runs runs) {
    std::printf("\n== %s (%zu layers), load average %s\n", scene.name.c_str(), scene.layers.size(),
                LoadAverage().c_str());
    qc::project::ProjectRef project = OpenScene(scene, folder);
    if (!project) {
        std::printf("the project cannot be made\n");
        return;
    }
    if (runs == Runs::digest) {
        DigestScene(*project, scene.name);
        return;
    }
    double ours = 0;
    if (runs != Runs::playOnly) {
        const Prepared p = PrepareSpeed(*project);
        ours = p.fps;
        std::printf("ours, frames prepared one after the other: %ld in %.2f s: %.2f fps; CPU per "
                    "frame %.1f ms on the reading thread, %.1f ms in all\n",
                    p.frames, ours > 0 ? p.frames / ours : 0.0, ours, p.threadMs, p.processMs);
    }
    if (runs == Runs::prepareOnly)
        return;
    Played played;
    const bool ended = Play(*project, played);
    const double clock = played.wallSeconds > 0 ? played.mediaMs / 1000.0 / played.wallSeconds : 0;
    std::printf("ours, played on the real clock: %lld of %d frames shown, %lld late, %lld never "
                "shown; %.2f fps shown, clock at %.2f of real time (%.2f s of media in %.2f s)%s\n",
                static_cast<long long>(played.counts.presented), kFrames,
                static_cast<long long>(played.counts.late),
                static_cast<long long>(played.counts.dropped),
                played.wallSeconds > 0 ? played.counts.presented / played.wallSeconds : 0.0, clock,
                played.mediaMs / 1000.0, played.wallSeconds, ended ? "" : " (did not end)");
    if (runs == Runs::playOnly)
        return;
    double best = 0;
    int bestThreads = 0;
    RunOptions options;
    options.cpus = cpus;
    options.stdoutPath = "/dev/null";
    for (int threads : {1, int(cpus.size())}) {
        const std::vector<std::string> args = MeltArgs(scene, threads);
        const qc::bench::RunResult r = MeasuredRun(args, options);
        const double fps = r.ok && r.seconds > 0 ? kFrames / r.seconds : 0;
        std::printf("melt, %d rendering thread(s): %s: %.2f fps (%.2f s, %.2f CPU s)\n", threads,
                    r.ok ? "ok" : "failed", fps, r.seconds, r.cpuSeconds);
        if (fps > best)
            best = fps, bestThreads = threads;
    }
    if (best > 0 && ours > 0)
        std::printf("ratio %s: ours %.2f fps / melt %.2f fps (%d threads) = %.3f x, goal >= %.2f "
                    "x: %s\n",
                    scene.name.c_str(), ours, best, bestThreads, ours / best, kAnchorGoal,
                    ours / best >= kAnchorGoal ? "met" : "missed");
    std::printf("load average after: %s\n", LoadAverage().c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> cpus = qc::bench::AffinityCpus(4);
    std::string which = "all", keep;
    Runs runs = Runs::all;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.rfind("--cpus=", 0) == 0)
            cpus = ParseCpus(a.substr(7));
        else if (a.rfind("--scene=", 0) == 0)
            which = std::string(a.substr(8));
        else if (a == "--prepare_only")
            runs = Runs::prepareOnly;
        else if (a == "--play_only")
            runs = Runs::playOnly;
        else if (a == "--digest")
            runs = Runs::digest;
        else if (a.rfind("--keep_dir=", 0) == 0)
            keep = std::string(a.substr(11));
        else
            cpus.clear();
        if (cpus.empty()) {
            std::fprintf(stderr, "previewbench: [--cpus=LIST] [--scene=two-clip|four-layer|all] "
                                 "[--prepare_only | --play_only | --digest] [--keep_dir=DIR]\n");
            return 2;
        }
    }
    // Every thread of ours is made after this and runs on the CPUs too.
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus)
        CPU_SET(c, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        std::fprintf(stderr, "previewbench: the CPUs cannot be set\n");
        return 2;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path folder =
        keep.empty() ? fs::temp_directory_path() / ("previewbench-" + std::to_string(getpid()))
                     : fs::path(keep);
    fs::create_directories(folder);
    std::printf("previewbench on CPUs");
    for (int c : cpus)
        std::printf(" %d", c);
    std::printf(", load average %s\n", LoadAverage().c_str());
    int status = 0;
    qc::app::RegisterProgramKinds();
    // The image workers, as the program starts them (one per core but one) on these CPUs.
    qc::pixel::CStripeExecutor::GetInstance()->StartWorkers(std::int32_t(cpus.size()) - 1);
    // The clips of qcexport's 1080p30 fixture: a (1920 x 1080) and b (960 x 540).
    if (!MeasuredRun({QC_QCEXPORT_PATH, "--make-fixture", "objects-1080p30", folder.string()},
                     {{}, "/dev/null"})
             .ok) {
        std::fprintf(stderr, "previewbench: the clips cannot be made in %s\n", folder.c_str());
        status = 1;
    } else {
        const std::string a = (folder / "a.mkv").string(), b = (folder / "b.mkv").string();
        const double w = kWidth, h = kHeight;
        const std::vector<Scene> scenes = {
            {"two-clip", {{a, 0, 0, w, h, 1000, 0}, {b, 480, 270, w / 2, h / 2, 500, 0}}},
            {"four-layer",
             {{a, 0, 0, w, h, 1000, 0},
              {b, 0, 0, w, h, 500, 0},
              {a, 0, 0, w, h, 500, 0},
              {b, 0, 0, w, h, 500, 0}}},
            // Only digested: the small clip alone, the scene background around it.
            {"small-clip", {{b, 480, 270, w / 2, h / 2, 500, 0}}}};
        for (const Scene& scene : scenes)
            if ((which == "all" && (runs == Runs::digest || scene.layers.size() > 1)) ||
                which == scene.name)
                RunScene(scene, folder, cpus, runs);
    }
    if (keep.empty()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return status;
}
