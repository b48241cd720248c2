// qcscene commands over the audio objects.
//   waveform --src FILE --rate R --channels C [--mode M] [--peak] --out PEAKS
//       builds a project of R Hz and C channels at 25 fps with one audio object on FILE (covering
//       the file in whole frames), runs the object's waveform pass and writes its peaks as
//       16-bit little-endian values; prints the block length, the peak count, the covered
//       milliseconds, the object's length in ms and the waveform peak. --peak runs the peak-only
//       pass as well and prints its overall peak.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/audio/AudioObject.h"
#include "objects/audio/ObjectWaveform.h"

namespace {

using Args = std::vector<std::string>;
using namespace qc::project;

constexpr double kFrameRate = 25.0;

int Usage() {
    std::fprintf(stderr, "qcscene: waveform --src FILE --rate R --channels C [--mode M] [--peak] "
                         "--out PEAKS\n");
    return 2;
}

int Waveform(const Args& args) {
    std::string src, out;
    int rate = 0, channels = 0, mode = 0;
    bool peak = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--peak") {
            peak = true;
        } else if (!hasValue) {
            return Usage();
        } else if (a == "--src") {
            src = args[++i];
        } else if (a == "--out") {
            out = args[++i];
        } else if (a == "--rate") {
            rate = std::atoi(args[++i].c_str());
        } else if (a == "--channels") {
            channels = std::atoi(args[++i].c_str());
        } else if (a == "--mode") {
            mode = std::atoi(args[++i].c_str());
        } else {
            return Usage();
        }
    }
    if (src.empty() || out.empty() || rate <= 0 || channels <= 0 || channels > 64)
        return Usage();

    InstallSceneFactory();
    ProjectRef project = CProject::CreateNew(nullptr, false);
    project->GetMetaTagsBlock().frameRate = kFrameRate;
    project->GetMetaTagsBlock().sampleRate = rate;
    project->GetMetaTagsBlock().channels = channels;
    project->UpdateAudioFormat();
    SceneHandle scene = CScene::Create(project.Get(), nullptr, 0);

    auto library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    auto audio = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(library));
    // The resource keeps its file open, as the library's opened resources do.
    if (!audio->LoadFromFile(src) || !audio->AssignStream(false)) {
        std::fprintf(stderr, "qcscene: waveform: '%s' has no readable audio\n", src.c_str());
        return 1;
    }
    auto* object = new CAudioObject();
    ObjectRef hold = ObjectRef::Attach(object);
    scene->GetContainer()->Add(object);
    // Whole frames covering the file (silence after its end).
    const int frames = std::max(1, int(std::ceil(audio->GetDuration() * kFrameRate / 1000.0)));
    scene->SetDuration(frames, false, nullptr);
    object->SetStartAndDuration(0, frames);
    object->SetResource(0, ResourceRef(audio.Get()));
    object->GetWaveform().Mode = mode;

    qc::audio::WaveformCache cache;
    if (!qc::audio::ComputeObjectWaveform(cache, object)) {
        std::fprintf(stderr, "qcscene: waveform: the pass did not complete\n");
        return 1;
    }
    std::ofstream file(out, std::ios::binary);
    for (std::int32_t i = 0; i < cache.Count; ++i) {
        const auto v = std::uint16_t(cache.Peaks.Data()[i]);
        const char bytes[2] = {char(v & 0xFF), char(v >> 8)};
        file.write(bytes, 2);
    }
    if (!file) {
        std::fprintf(stderr, "qcscene: waveform: '%s' not written\n", out.c_str());
        return 1;
    }
    std::printf("block_frames=%d\n", qc::audio::WaveformBlockFrames(rate));
    std::printf("count=%d\n", cache.Count);
    std::printf("duration_ms=%.3f\n", cache.Duration);
    std::printf("object_ms=%.3f\n", frames * 1000.0 / kFrameRate);
    std::printf("waveform_peak=%d\n", cache.WaveformPeak);
    if (peak) {
        qc::audio::WaveformCache peaks;
        if (!qc::audio::ReadObjectPeak(peaks, object, mode)) {
            std::fprintf(stderr, "qcscene: waveform: the peak pass did not complete\n");
            return 1;
        }
        std::printf("overall_peak=%d\n", peaks.OverallPeak);
    }
    return 0;
}

} // namespace

QCSCENE_COMMAND("waveform", "--src FILE --rate R --channels C [--mode M] [--peak] --out PEAKS",
                Waveform);
