// Seeks through the scene, held to a set of CPUs: a project of one full-frame video object on a
// long 1920 x 1080, 30 fps H.264 clip (testsrc2, x264's "fast" preset, a key frame every 250
// frames), sought to seeded positions as the scene window's preview draws them (the canvas at
// zoom 1, every preparing thread): the time from the seek to the drawn frame, each seek beside
// ffmpeg's own seek and decode of that position (`ffmpeg -ss T -i clip -frames:v 1 -f null -`) on
// the same CPUs, ours and the anchor alternating; the median, spread and ratio of the medians
// (ffmpeg / ours, above 1 ours is faster).
//
//   seekbench [--cpus=LIST] [--seeks=N] [--seed=N] [--seconds=N] [--reader_too]
//             [--keep_dir=DIR]
//
// --cpus: the CPUs of the seeks, as taskset takes them (default: the last two this program may
// use); the clip is made on the
//   CPUs the program was started on;
// --seeks: how many positions (default 20); --seed: their seed (default 243);
// --seconds: the clip's length (default 600);
// --reader_too: each seek also in a media file of the clip alone, with as many decoding threads
//   as the scene's decoder (the decoder's part of the time);
// --keep_dir: makes the clip and project in DIR (the clip only when it is not there yet) and keeps
//   them. Without it they are made in a folder of their own and deleted after. Not a test.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/kinds/ProgramKinds.h"
#include "common/BenchMachine.h"
#include "common/MeasuredRun.h"
#include "media/emulator/FileEmulator.h"
#include "media/projectplayback/ExportFixtures.h"
#include "media/projectplayback/ProjectPlayback.h"
#include "pixel/core/StripeExecutor.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"

namespace {

namespace fs = std::filesystem;
using qc::bench::LoadAverage;
using qc::bench::MeasuredRun;
using qc::bench::ParseCpus;
using qc::bench::RunOptions;
using qc::bench::Seconds;

constexpr int kWidth = 1920, kHeight = 1080, kRate = 30, kGop = 250;
// The goals: the median seek to a drawn frame, and our speed against ffmpeg's.
constexpr double kGoalSeconds = 0.25, kGoalRatio = 1.5;

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The project of one full-frame video object on the clip, saved into the folder and opened again
// as the program opens it.
qc::project::ProjectRef OpenProject(const std::string& clip, int frames, const fs::path& folder) {
    qc::VideoLayersSetup setup;
    setup.title = "seek";
    setup.description = "Seek benchmark";
    setup.width = kWidth;
    setup.height = kHeight;
    setup.frameRate = kRate;
    setup.frames = frames;
    setup.layers = {{clip, 0, 0, double(kWidth), double(kHeight), 1000, 0}};
    qc::project::ProjectRef made = qc::MakeVideoLayersFixture(setup);
    const std::string path = (folder / "seek.vproj").string();
    if (!made || !qc::SaveFixtureProject(*made, path))
        return {};
    qc::project::ProjectRef project = qc::project::CProject::CreateNew(nullptr, false);
    qc::project::ProjectLoadContext context;
    int complete = 0;
    if (!project->OpenProject(path, &complete, context))
        return {};
    return project;
}

// The scene window's source: the canvas rectangle at zoom 1, every preparing thread.
media::Ref<qc::CFileEmulator> SceneSource(qc::project::CProject& project) {
    auto* scene = dynamic_cast<qc::project::CScene*>(project.GetScenes().front().Get());
    media::Ref<qc::CFileEmulator> emulator;
    if (!scene || FAILED(qc::CreateProjectEmulator(project, scene, emulator)))
        return {};
    emulator->SetBackgroundDrawingMode(qc::kDrawFrameWithCheckerboard + 2);
    emulator->SetPreparingThreads(-1);
    emulator->SetFormat(kWidth, kHeight, 0, 0, 1.0, 0xFF505050);
    return emulator;
}

// Seconds from the seek to the scene's drawn frame at the position; -1 when no frame came.
double SeekToDrawnFrame(qc::CFileEmulator& scene, double ms, double* frameStart) {
    const auto start = std::chrono::steady_clock::now();
    media::Ref<media::Object> frame;
    if (FAILED(scene.Seek(-1, 0, ms)) || FAILED(scene.ReadFrame(-1, 0, frame)) || !frame)
        return -1;
    const double s = Seconds(start);
    if (auto sample = media::Query<media::IMediaSample>(frame))
        *frameStart = sample->GetStart();
    return s;
}

// A media file of the clip alone, as the video object opens it, decoding with `threads` threads
// (the scene's decoder opened first takes the CPUs: without them the budget would give this second
// decoder half).
media::Ref<media::IMediaFile> OpenClip(const std::string& clip, int threads) {
    media::Ref<media::IMediaFile> file;
    if (FAILED(media::create(media::CLSID_MediaFile, file)))
        return {};
    auto request = media::CreatePropertyBag();
    request->PutInt("Operation", 0, 1);
    request->PutInt("OperationMode", 0, 1);
    request->PutString("FileName", 0, clip);
    if (FAILED(file->Command(media::kFileCommandOpen, request.Get(), nullptr)) ||
        FAILED(file->PutProperty(media::keys::NumThreadsInHWDecoder,
                                 media::Value(std::int64_t(threads)))))
        return {};
    return file;
}

double SeekInClip(media::IMediaFile& file, double ms) {
    const auto start = std::chrono::steady_clock::now();
    media::Ref<media::Object> frame;
    if (FAILED(file.Seek(-1, media::kSeekShown, ms)) || file.ReadFrame(-1, 0, frame) != S_OK)
        return -1;
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> cpus = qc::bench::AffinityCpus(2);
    int seeks = 20, seconds = 600;
    unsigned seed = 243;
    std::string keep;
    bool readerToo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        bool ok = true;
        if (a.rfind("--cpus=", 0) == 0)
            cpus = ParseCpus(a.substr(7));
        else if (a.rfind("--seeks=", 0) == 0)
            ok = (seeks = std::atoi(argv[i] + 8)) > 0;
        else if (a.rfind("--seed=", 0) == 0)
            seed = unsigned(std::strtoul(argv[i] + 7, nullptr, 10));
        else if (a.rfind("--seconds=", 0) == 0)
            ok = (seconds = std::atoi(argv[i] + 10)) >= 2;
        else if (a == "--reader_too")
            readerToo = true;
        else if (a.rfind("--keep_dir=", 0) == 0)
            keep = std::string(a.substr(11));
        else
            ok = false;
        if (!ok || cpus.empty()) {
            std::fprintf(stderr, "seekbench: [--cpus=LIST] [--seeks=N] [--seed=N] [--seconds=N] "
                                 "[--reader_too] [--keep_dir=DIR]\n");
            return 2;
        }
    }
    const fs::path folder =
        keep.empty() ? fs::temp_directory_path() / ("seekbench-" + std::to_string(getpid()))
                     : fs::path(keep);
    fs::create_directories(folder);
    const std::string clip =
        (folder / ("long-1080p30-" + std::to_string(seconds) + "s.mp4")).string();
    std::printf("seekbench: %d seeks (seed %u) of a %d s 1920 x 1080 30 fps clip, key frame every "
                "%d frames; load average %s\n",
                seeks, seed, seconds, kGop, LoadAverage().c_str());
    std::fflush(stdout);
    int status = 0;
    // The clip, on the CPUs the program was started on.
    if (!fs::exists(clip)) {
        const auto made =
            MeasuredRun({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                         "testsrc2=size=1920x1080:rate=30:duration=" + std::to_string(seconds),
                         "-c:v", "libx264", "-preset", "fast", "-g", std::to_string(kGop),
                         "-pix_fmt", "yuv420p", clip + ".part.mp4"});
        std::error_code ec;
        if (made.ok)
            fs::rename(clip + ".part.mp4", clip, ec);
        if (!made.ok || ec) {
            std::fprintf(stderr, "seekbench: the clip cannot be made in %s\n", folder.c_str());
            status = 1;
        } else {
            std::printf("clip made in %.1f s\n", made.seconds);
        }
    }
    // Every thread of ours is made after this and runs on the CPUs too.
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus)
        CPU_SET(c, &set);
    if (status == 0 && sched_setaffinity(0, sizeof set, &set) != 0) {
        std::fprintf(stderr, "seekbench: the CPUs cannot be set\n");
        status = 2;
    }
    if (status == 0) {
        qc::app::RegisterProgramKinds();
        // The image workers, as the program starts them (one per core but one) on these CPUs.
        qc::pixel::CStripeExecutor::GetInstance()->StartWorkers(std::int32_t(cpus.size()) - 1);
        const int frames = seconds * kRate;
        qc::project::ProjectRef project = OpenProject(clip, frames, folder);
        media::Ref<qc::CFileEmulator> scene = project ? SceneSource(*project) : nullptr;
        if (!scene || FAILED(scene->Start(nullptr))) {
            std::fprintf(stderr, "seekbench: the scene cannot be opened\n");
            status = 1;
        } else {
            std::printf("on CPUs");
            for (int c : cpus)
                std::printf(" %d", c);
            std::printf("\n");
            // The project is open and its first frame drawn, as in the editor before a seek.
            double unused = 0;
            (void)SeekToDrawnFrame(*scene, 0, &unused);
            media::Ref<media::IMediaFile> alone =
                readerToo ? OpenClip(clip, int(cpus.size())) : nullptr;
            if (alone)
                (void)SeekInClip(*alone, 0);
            std::mt19937 random(seed);
            std::uniform_int_distribution<int> position(0, frames - 1);
            RunOptions options;
            options.cpus = cpus;
            options.stdoutPath = "/dev/null";
            std::vector<double> ours, theirs, decoder;
            for (int i = 0; i < seeks; ++i) {
                const int frame = position(random);
                const double ms = frame * 1000.0 / kRate;
                double start = -1;
                const double s = SeekToDrawnFrame(*scene, ms, &start);
                char at[32];
                std::snprintf(at, sizeof at, "%.6f", ms / 1000.0);
                const auto anchor = MeasuredRun({"ffmpeg", "-nostdin", "-v", "error", "-ss", at,
                                                 "-i", clip, "-frames:v", "1", "-f", "null", "-"},
                                                options);
                char reader[48] = "";
                if (alone) {
                    const double r = SeekInClip(*alone, ms);
                    std::snprintf(reader, sizeof reader, ", the media file alone %.3f s", r);
                    if (r >= 0)
                        decoder.push_back(r);
                }
                std::printf("seek %2d to frame %5d (%d after its key frame): ours %.3f s (frame "
                            "at %.0f ms), ffmpeg %.3f s%s%s\n",
                            i + 1, frame, frame % kGop, s, start, anchor.seconds, reader,
                            anchor.ok ? "" : " (failed)");
                std::fflush(stdout);
                if (s < 0 || !anchor.ok) {
                    status = 1;
                    continue;
                }
                ours.push_back(s);
                theirs.push_back(anchor.seconds);
            }
            (void)scene->Stop();
            if (!ours.empty()) {
                const double mine = Median(ours), anchor = Median(theirs);
                std::printf("ours: median %.3f s [%.3f - %.3f]; ffmpeg -ss: median %.3f s [%.3f - "
                            "%.3f]\n",
                            mine, *std::min_element(ours.begin(), ours.end()),
                            *std::max_element(ours.begin(), ours.end()), anchor,
                            *std::min_element(theirs.begin(), theirs.end()),
                            *std::max_element(theirs.begin(), theirs.end()));
                if (!decoder.empty())
                    std::printf("the media file alone: median %.3f s [%.3f - %.3f] (%.0f %% of "
                                "ours)\n",
                                Median(decoder), *std::min_element(decoder.begin(), decoder.end()),
                                *std::max_element(decoder.begin(), decoder.end()),
                                100 * Median(decoder) / mine);
                std::printf("median seek %.3f s, goal <= %.2f s: %s\n", mine, kGoalSeconds,
                            mine <= kGoalSeconds ? "met" : "missed");
                std::printf(
                    "ratio seek: ffmpeg %.3f s / ours %.3f s = %.2f x, goal >= %.2f x: %s\n",
                    anchor, mine, anchor / mine, kGoalRatio,
                    anchor / mine >= kGoalRatio ? "met" : "missed");
            }
        }
    }
    std::printf("load average after: %s\n", LoadAverage().c_str());
    if (keep.empty()) {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return status;
}
