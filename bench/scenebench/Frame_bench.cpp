// One frame of a scene of four 1080p layers over an opaque background, prepared and drawn by the
// container with the preparing threads and the image workers limited to 1, 2 and every thread:
//   1. an opaque picture at a whole pixel (mode 100: a copy),
//   2. a picture with alpha at a fractional position (mode 100 through the compositor),
//   3. a picture with alpha in multiply (code 14) at a whole pixel,
//   4. a picture with alpha at half opacity (mode 100).
// The layers hold ready pictures (drawn once, kept between frames). The same frame is drawn again
// with the frame's opaque flag cleared (flagCleared: no scene fill, marked not opaque), the layers
// then composed by the blends onto targets with alpha. Beside it, the same four inputs
// composed by an ffmpeg filter chain on one thread (overlay for 1, 2 and 4, the second at the
// nearest whole pixel, the fourth after colorchannelmixer=aa=0.5; blend=all_mode=multiply on gbrap
// for 3); its cost per frame is the difference against a chain that only passes the background.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/TimedRun.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "pixel/core/StripeExecutor.h"

namespace {

using namespace qc::objtest;
using qc::pixel::CBufferedImage;

constexpr int kW = 1920, kH = 1080;

struct Scene {
    CTestScene scene;
    CObjectsContainer container{&scene};
    std::vector<CTestSolidDrawable*> layers;
    Scene() {
        SetLayersMode(true);
        RegisterTestObjectClasses();
        container.Initialize(nullptr, true);
        struct Layer {
            double x, y;
            std::uint32_t colour;
            int mode, opacity;
        } table[] = {{0, 0, 0xFF305070, 100, 1000},
                     {0.5, 0.25, 0xA0C08040, 100, 1000},
                     {0, 0, 0xC08080FF, 14, 1000},
                     {0, 0, 0x90FF4020, 100, 500}};
        for (const Layer& l : table) {
            auto* o = new CTestSolidDrawable();
            o->SetRect(l.x, l.y, l.x + kW, l.y + kH);
            o->Colour = l.colour;
            o->Pattern = true;
            o->SetStartAndDuration(0, 100);
            o->SetOwnBlending({l.mode, 0, 0, 1, 0, l.opacity});
            container.Add(o);
            o->Release();
            layers.push_back(o);
        }
        container.SetCurrentTime(10, false);
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// threads: 1, 2 or 0 for every thread of the machine; flagCleared (second argument 1): the frame
// is drawn without the scene fill and marked not opaque, so every layer is composed by the blends
// onto targets with alpha (its pixels are opaque all the same: the first layer covers them).
void BM_SceneFrame(benchmark::State& state) {
    const int threads = int(state.range(0));
    const bool flagCleared = state.range(1) != 0;
    Scene& s = TheScene();
    auto* executor = qc::pixel::CStripeExecutor::GetInstance();
    executor->StopWorkers();
    if (threads == 0)
        executor->StartWorkers();
    else
        executor->StartWorkers(threads - 1);
    CBufferedImage frame;
    frame.Create(kW, kH, 32, false);
    const int preparing = threads == 0 ? -1 : threads - 1;
    // Warm-up outside the timing: the first drawing of each layer's picture is lazy.
    const bool fill = !flagCleared, markNotOpaque = flagCleared;
    s.container.PrepareObjects(&frame, 1.0, preparing, fill, false, markNotOpaque, true, true);
    for (auto _ : state) {
        s.container.PrepareObjects(&frame, 1.0, preparing, fill, false, markNotOpaque, true, true);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threads == 0 ? double(executor->GetThreadCount()) : threads;
    state.counters["opaque"] = frame.IsOpaque() ? 1 : 0;
}
BENCHMARK(BM_SceneFrame)
    ->ArgsProduct({{1, 2, 0}, {0, 1}})
    ->ArgNames({"threads", "flagCleared"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void WriteRaw(const std::string& path, CBufferedImage& image) {
    std::ofstream file(path, std::ios::binary);
    for (int y = 0; y < image.Height(); ++y)
        file.write(reinterpret_cast<const char*>(image.Pixels() + std::int64_t(y) * image.Stride()),
                   std::int64_t(image.Width()) * 4);
}

double RunChain(const std::vector<std::string>& inputs, int frames, const std::string& graph) {
    std::vector<std::string> args = {
        "ffmpeg", "-v", "error", "-nostdin", "-threads", "1", "-filter_complex_threads", "1"};
    for (const std::string& input : inputs)
        args.insert(args.end(),
                    {"-stream_loop", std::to_string(frames - 1), "-f", "rawvideo", "-pix_fmt",
                     "bgra", "-s", std::to_string(kW) + "x" + std::to_string(kH), "-i", input});
    args.insert(args.end(),
                {"-filter_complex", graph, "-map", "[out]", "-frames:v", std::to_string(frames),
                 "-f", "rawvideo", "-pix_fmt", "bgra", "-y", "/dev/null"});
    return qc::bench::TimedRun(std::move(args));
}

void BM_FfmpegChain(benchmark::State& state) {
    constexpr int kFrames = 20;
    Scene& s = TheScene();
    CBufferedImage frame;
    frame.Create(kW, kH, 32, false);
    s.container.PrepareObjects(&frame, 1.0, 0, true, false, false, true, true);
    const auto dir = std::filesystem::temp_directory_path();
    const std::string stem = "scenebench-" + std::to_string(getpid());
    std::vector<std::string> inputs;
    CBufferedImage background;
    background.Create(kW, kH, 32, true);
    background.Fill(0xFF000000);
    inputs.push_back((dir / (stem + "-0.bgra")).string());
    WriteRaw(inputs.back(), background);
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
        inputs.push_back((dir / (stem + "-" + std::to_string(i + 1) + ".bgra")).string());
        WriteRaw(inputs.back(), s.layers[i]->GetBufferedImage());
    }
    const std::string chain =
        "[0:v][1:v]overlay=format=rgb[a];[a][2:v]overlay=x=1:y=0:format=rgb[b];"
        "[b]format=gbrap[b3];[3:v]format=gbrap[l3];[b3][l3]blend=all_mode=multiply[c];"
        "[4:v]colorchannelmixer=aa=0.5[l4];[c][l4]overlay=format=rgb[out]";
    const std::string pass =
        "[1:v]nullsink;[2:v]nullsink;[3:v]nullsink;[4:v]nullsink;[0:v]null[out]";
    for (auto _ : state) {
        const double with = RunChain(inputs, kFrames, chain);
        const double without = RunChain(inputs, kFrames, pass);
        if (with < 0 || without < 0) {
            state.SkipWithError("ffmpeg did not run");
            break;
        }
        state.SetIterationTime(std::max(with - without, 1e-6) / kFrames);
    }
    for (const std::string& input : inputs)
        std::filesystem::remove(input);
}
BENCHMARK(BM_FfmpegChain)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
