// qcscene commands over the audio visualisation objects.
//   viz-read --fps F --rate R --channels C --src X.wav [--loop L] [--speed P] --frames A..B
//       puts a spectrum object on X in a project of F fps, R Hz and C channels and reads frames A
//       to B in order; prints per frame "frame=n time_ms=T bytes=B total=S" (the bytes the frame
//       consumed, the running total since the last seek and the frame's loudest sample).
//   viz-frame --src X.wav [--fps F] [--type T] [--bands B] [--fft N] [--mixing M] [--echo E]
//       [--width W --height H] --frame n --out f.bgra
//       renders frames 0..n of a spectrum object (render size W x H, 640 x 360) and writes the
//       last picture as raw rows top to bottom (B, G, R, A); prints the FFT size, the colour list
//       length and whether a gradient table was handed over.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "ToolFiles.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/visualization/AudioBandsObject.h"
#include "objects/visualization/AudioBandsRows.h"

namespace {

using Args = std::vector<std::string>;
using namespace qc::project;

int Usage() {
    std::fprintf(stderr, "qcscene: viz-read --fps F --rate R --channels C --src X.wav [--loop L] "
                         "--frames A..B | viz-frame --src X.wav [--type T] [--bands B] --frame n "
                         "--out f.bgra\n");
    return 2;
}

struct Options {
    std::string src, out;
    double fps = 25.0;
    int rate = 44100, channels = 2, loop = 2, speed = 100, first = 0, last = 0;
    int peakScaling = 2, type = 1, bands = 32, fft = 0, mixing = 256, echo = 50, width = 640,
        height = 360;
};

bool Parse(const Args& args, Options& o) {
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& a = args[i];
        const std::string& v = args[i + 1];
        if (a == "--src")
            o.src = v;
        else if (a == "--out")
            o.out = v;
        else if (a == "--fps")
            o.fps = std::atof(v.c_str());
        else if (a == "--rate")
            o.rate = std::atoi(v.c_str());
        else if (a == "--channels")
            o.channels = std::atoi(v.c_str());
        else if (a == "--loop")
            o.loop = std::atoi(v.c_str());
        else if (a == "--speed")
            o.speed = std::atoi(v.c_str());
        else if (a == "--type")
            o.type = std::atoi(v.c_str());
        else if (a == "--bands")
            o.bands = std::atoi(v.c_str());
        else if (a == "--fft")
            o.fft = std::atoi(v.c_str());
        else if (a == "--mixing")
            o.mixing = std::atoi(v.c_str());
        else if (a == "--echo")
            o.echo = std::atoi(v.c_str());
        else if (a == "--peak-scaling")
            o.peakScaling = std::atoi(v.c_str());
        else if (a == "--width")
            o.width = std::atoi(v.c_str());
        else if (a == "--height")
            o.height = std::atoi(v.c_str());
        else if (a == "--frame")
            o.first = 0, o.last = std::atoi(v.c_str());
        else if (a == "--frames") {
            const auto dots = v.find("..");
            if (dots == std::string::npos)
                return false;
            o.first = std::atoi(v.substr(0, dots).c_str());
            o.last = std::atoi(v.substr(dots + 2).c_str());
        } else
            return false;
    }
    return args.size() % 2 == 0 && !o.src.empty() && o.fps > 0 && o.fps <= 1000 && o.rate > 0 &&
           o.channels > 0 && o.channels <= 64 && o.first >= 0 && o.last >= o.first &&
           o.last - o.first <= 1000000 && o.width > 0 && o.height > 0 && o.width <= 8192 &&
           o.height <= 8192;
}

struct Fixture {
    ProjectRef project;
    SceneHandle scene;
    std::shared_ptr<CResourceLibrary> library;
    MyMem::TRefPtr<CResourceAudio> audio;
    CAudioSpectrumObject* object = nullptr;
    ObjectRef hold;
};

bool MakeFixture(const Options& o, Fixture& f) {
    InstallSceneFactory();
    f.project = CProject::CreateNew(nullptr, false);
    f.project->GetMetaTagsBlock().frameRate = o.fps;
    f.project->GetMetaTagsBlock().sampleRate = o.rate;
    f.project->GetMetaTagsBlock().channels = o.channels;
    f.project->UpdateAudioFormat();
    f.scene = CScene::Create(f.project.Get(), nullptr, 0);
    f.library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    f.audio = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(f.library));
    if (!f.audio->LoadFromFile(o.src)) {
        std::fprintf(stderr, "qcscene: '%s' has no readable audio\n", o.src.c_str());
        return false;
    }
    f.object = new CAudioSpectrumObject();
    f.hold = ObjectRef::Attach(f.object);
    f.scene->GetContainer()->Add(f.object);
    // The object covers the frames read and the whole sound.
    const int frames =
        std::max(o.last + 2, int(std::ceil(f.audio->GetDuration() * o.fps / 1000.0)));
    f.scene->SetDuration(frames, false, nullptr);
    f.object->SetStartAndDuration(0, frames);
    f.object->m_LoopMode = o.loop;
    f.object->m_Reframing = o.speed;
    f.object->SetValue(qc::visualization::rows::kRenderType, o.type);
    f.object->SetValue(qc::visualization::rows::kBandNumber, o.bands);
    f.object->SetValue(qc::visualization::rows::kFFTBlockSize, o.fft);
    f.object->SetValue(qc::visualization::rows::kMixingMode, o.mixing);
    f.object->SetValue(qc::visualization::rows::kBlurFade, o.echo);
    f.object->SetValue(qc::visualization::rows::kPeakFrequencyScaling, o.peakScaling);
    f.object->SetRect(0, 0, o.width, o.height);
    f.object->UpdateRenderSize(o.width, o.height);
    f.object->SetResource(0, ResourceRef(f.audio.Get()));
    f.object->ReOpenSourceFile(1);
    return true;
}

int VizRead(const Args& args) {
    Options o;
    if (!Parse(args, o))
        return Usage();
    Fixture f;
    if (!MakeFixture(o, f))
        return 1;
    std::int64_t total = 0;
    for (int n = o.first; n <= o.last; ++n) {
        const std::int64_t before = f.object->GetConsumedBytes();
        f.object->ReadImage(n);
        const std::int64_t after = f.object->GetConsumedBytes();
        const std::int64_t bytes = f.object->GetAnchorFrame() == n ? after : after - before;
        total = after;
        std::printf("frame=%d time_ms=%.6f bytes=%lld total=%lld peak=%d\n", n,
                    f.object->GetLastRenderTime(), static_cast<long long>(bytes),
                    static_cast<long long>(total), f.object->GetLastFramePeak());
    }
    return 0;
}

int VizFrame(const Args& args) {
    Options o;
    if (!Parse(args, o) || o.out.empty())
        return Usage();
    Fixture f;
    if (!MakeFixture(o, f))
        return 1;
    for (int n = 0; n <= o.last; ++n)
        f.object->ReadImage(n);
    const CBufferedImage& image = f.object->GetFrameImage();
    if (!image.Pixels()) {
        std::fprintf(stderr, "qcscene: viz-frame: no picture\n");
        return 1;
    }
    std::string rows;
    for (int y = 0; y < image.Height(); ++y)
        rows.append(
            reinterpret_cast<const char*>(image.Pixels() + std::ptrdiff_t(y) * image.Stride()),
            std::size_t(image.Width()) * 4);
    if (!qctools::WriteToolOutput("qcscene: viz-frame", o.out, rows))
        return 1;
    std::printf("width=%d height=%d fft=%d colours=%zu gradient=%d\n", image.Width(),
                image.Height(), f.object->GetFftSize(), f.object->GetColorList().size(),
                f.object->GradientHandedOver() ? 1 : 0);
    if (const auto* analyzer = f.object->GetAnalyzer()) {
        std::printf("bands=");
        for (int i = 0; i < analyzer->GetBandCount(); ++i)
            std::printf(i ? ",%.6g" : "%.6g", double(analyzer->GetValues()[i]));
        std::printf("\n");
    }
    return 0;
}

} // namespace

QCSCENE_COMMAND("viz-read", "--fps F --rate R --channels C --src X.wav [--loop L] --frames A..B",
                VizRead);
QCSCENE_COMMAND("viz-frame",
                "--src X.wav [--fps F] [--type T] [--bands B] [--fft N] [--mixing M] [--echo E] "
                "[--width W --height H] --frame n --out f.bgra",
                VizFrame);
