// qcscene command over the spectrum analyser.
//   spectrum-bands --rate R --channels C --fft N --bands B [--window W] [--window-length L]
//       [--peak-method M] [--magnitude-mode K] [--bin-weighting T] [--band-weighting T]
//       [--distribution human] [--max-freq F] [--acceleration A --step S] [--channel I]
//       --pcm block.raw [--frames n]
//       runs the analyser over consecutive blocks of N frames of the raw 16-bit little-endian PCM
//       (C interleaved channels; mixed unless --channel picks one) and prints JSON: the band
//       values per frame, the window, the bin and band weights, the band table, the velocities
//       after the last frame, the acceleration limit, and the buffers allocated after the first
//       frame.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Commands.h"
#include "objects/spectrum/SpectrumAnalyzer.h"

namespace {

using Args = std::vector<std::string>;
using FFTVisualizeNS::SpectrumAnalyzer;

int Usage() {
    std::fprintf(stderr,
                 "qcscene: spectrum-bands --rate R --channels C --fft N --bands B [--window W] "
                 "[--window-length L] [--peak-method M] [--magnitude-mode K] [--bin-weighting T] "
                 "[--band-weighting T] [--distribution human] [--max-freq F] [--acceleration A "
                 "--step S] [--channel I] --pcm block.raw [--frames n]\n");
    return 2;
}

void PrintArray(const char* name, const float* v, std::size_t n, bool comma = true) {
    std::printf("\"%s\": [", name);
    for (std::size_t i = 0; v && i < n; ++i)
        std::printf(i ? ",%.9g" : "%.9g", double(v[i]));
    std::printf(comma ? "], " : "]");
}

int SpectrumBands(const Args& args) {
    int rate = 44100, channels = 1, fft = 0, bands = 0, window = 0, windowLength = 0, peak = 0,
        magnitude = 0, binWeighting = 0, bandWeighting = 0, acceleration = 0, frames = 1,
        channel = -1;
    double maxFreq = 0.0, step = 1.0;
    std::string pcmPath, distribution;
    if (args.size() % 2)
        return Usage();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string& v = args[++i];
        const int iv = std::atoi(v.c_str());
        if (a == "--rate")
            rate = iv;
        else if (a == "--channels")
            channels = iv;
        else if (a == "--fft")
            fft = iv;
        else if (a == "--bands")
            bands = iv;
        else if (a == "--window")
            window = iv;
        else if (a == "--window-length")
            windowLength = iv;
        else if (a == "--peak-method")
            peak = iv;
        else if (a == "--magnitude-mode")
            magnitude = iv;
        else if (a == "--bin-weighting")
            binWeighting = iv;
        else if (a == "--band-weighting")
            bandWeighting = iv;
        else if (a == "--distribution")
            distribution = v;
        else if (a == "--max-freq")
            maxFreq = std::atof(v.c_str());
        else if (a == "--acceleration")
            acceleration = iv;
        else if (a == "--step")
            step = std::atof(v.c_str());
        else if (a == "--channel")
            channel = iv;
        else if (a == "--pcm")
            pcmPath = v;
        else if (a == "--frames")
            frames = iv;
        else
            return Usage();
    }
    if (pcmPath.empty() || rate <= 0 || channels <= 0 || channels > 64 || frames < 1 ||
        (!distribution.empty() && distribution != "human"))
        return Usage();
    std::ifstream in(pcmPath, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = std::int16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8);

    SpectrumAnalyzer analyser(fft);
    if (analyser.GetFftSize() == 0) {
        std::fprintf(stderr, "qcscene: spectrum-bands: no FFT of %d points\n", fft);
        return 1;
    }
    analyser.SetSampleRate(rate);
    analyser.SelectChannel(channel < 0, channel < 0 ? 0 : channel, channels);
    if (!analyser.SetSize(64, 64)) {
        std::fprintf(stderr, "qcscene: spectrum-bands: no picture\n");
        return 1;
    }
    if (!analyser.SetBandCount(bands)) {
        std::fprintf(stderr, "qcscene: spectrum-bands: %d bands do not fit %d bins\n", bands,
                     analyser.GetBinCount());
        return 1;
    }
    analyser.SetPeakMethod(peak);
    analyser.SetMagnitudeScale(magnitude, window != 0);
    analyser.SetMagnitudeMode(magnitude, analyser.GetRenderer()->GetScale());
    analyser.SetWindow(window, windowLength);
    if (binWeighting != 0)
        analyser.SetBinWeighting(binWeighting);
    if (distribution == "human") {
        const double edges[] = {800, 6400, 22050};
        const double percent[] = {20, 40, 40};
        analyser.SetDistribution(3, 0, 0, percent, edges, 1);
    }
    analyser.SetMaxFrequency(maxFreq, false, 1);
    analyser.SetBandWeighting(bandWeighting);
    analyser.AccelerationStep = float(step);
    analyser.UpdateAccelerationLimit();
    analyser.SetAccelerationMode(acceleration);

    const std::size_t blockFrames = std::size_t(fft);
    const std::size_t available = pcm.size() / std::size_t(channels);
    std::printf("{\"frames\": [");
    std::int64_t allocationsAfterFirst = 0;
    int drawn = 0;
    for (int f = 0; f < frames; ++f) {
        const std::size_t start = std::size_t(f) * blockFrames;
        const std::size_t left = start < available ? available - start : 0;
        if (!analyser.Process(pcm.data() + start * std::size_t(channels), left))
            continue;
        if (drawn == 0)
            allocationsAfterFirst = analyser.GetAllocations();
        std::printf(drawn++ ? ", [" : "[");
        for (int b = 0; b < analyser.GetBandCount(); ++b)
            std::printf(b ? ",%.9g" : "%.9g", double(analyser.GetValues()[b]));
        std::printf("]");
    }
    std::printf("], ");
    PrintArray("window", analyser.GetWindow(), analyser.GetWindow() ? std::size_t(fft) : 0);
    PrintArray("bin_weights", analyser.GetBinWeights(),
               analyser.GetBinWeights() ? std::size_t(analyser.GetBinCount()) : 0);
    PrintArray("band_weights", analyser.GetBandWeights(), std::size_t(analyser.GetBandCount()));
    PrintArray("velocities", analyser.GetVelocities(), std::size_t(analyser.GetBandCount()));
    std::printf("\"counts\": [");
    for (std::size_t i = 0; i < analyser.GetBandCounts().size(); ++i)
        std::printf(i ? ",%d" : "%d", analyser.GetBandCounts()[i]);
    std::printf("], \"advances\": [");
    for (std::size_t i = 0; i < analyser.GetBandAdvances().size(); ++i)
        std::printf(i ? ",%d" : "%d", analyser.GetBandAdvances()[i]);
    std::printf("], \"limit\": %.9g, \"full_scale\": %.9g, \"max_linear\": %d, \"rest\": %d, "
                "\"allocations_after_first\": %lld}\n",
                double(analyser.GetAccelerationLimit()),
                double(analyser.GetRenderer()->GetFullScale()), analyser.GetMaxLinearBands(),
                analyser.GetRestFlag() ? 1 : 0,
                static_cast<long long>(analyser.GetAllocations() - allocationsAfterFirst));
    return 0;
}

} // namespace

QCSCENE_COMMAND("spectrum-bands",
                "--rate R --channels C --fft N --bands B [--window W] [--window-length L] "
                "[--peak-method M] [--magnitude-mode K] [--bin-weighting T] [--band-weighting T] "
                "[--distribution human] [--max-freq F] [--acceleration A --step S] [--channel I] "
                "--pcm block.raw [--frames n]",
                SpectrumBands);
