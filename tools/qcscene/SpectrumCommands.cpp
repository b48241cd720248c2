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
//   spectrum-render --type T --width W --height H --bands B --values v0,v1,... [--settings JSON]
//       [--frames n] --out img.bgra
//       draws the values n times with renderer T (1 bars, 3 lines, 4 blurred lines, 5 circle,
//       others plain bars; --unblurred 1: the blurred renderer's line without its blur)
//       at one pixel per unit of value and writes the raw picture (rows top to bottom, B, G, R,
//       A). The settings are {"background", "bar_width", "margin", "start", "middle", "end",
//       "value_a"} (colours as numbers, red in the low byte) and {"caps": M, "cap_life": L}.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Commands.h"
#include "ToolFiles.h"
#include "objects/spectrum/GradientBands.h"
#include "objects/spectrum/SpectrumAnalyzer.h"

namespace {

using Args = std::vector<std::string>;
using FFTVisualizeNS::SpectrumAnalyzer;

// Implements two commands that drive the spectrum code without the rest of the program: one feeds
// PCM blocks to the analyser and prints its results and internal tables as JSON, the other feeds
// given band values to a renderer and writes the picture. Both read their arguments as option and
// value pairs, set up one object, loop over frames and then report. They share no state; the
// registrations at the end connect them to the program. A bad command line ends with status 2, and
// a failure to read, set up or write with status 1.
int Usage() {
    std::fprintf(stderr,
                 "qcscene: spectrum-bands --rate R --channels C --fft N --bands B [--window W] "
                 "[--window-length L] [--peak-method M] [--magnitude-mode K] [--bin-weighting T] "
                 "[--band-weighting T] [--distribution human] [--max-freq F] [--acceleration A "
                 "--step S] [--channel I] --pcm block.raw [--frames n]\n");
    return 2;
}

// A null array prints as an empty list whatever n is, so the key is present in the JSON either
// way. Nine significant digits are enough to read back the exact float, which lets a checker
// compare without printing loss. Pass false for comma when the array closes its object.
void PrintArray(const char* name, const float* v, std::size_t n, bool comma = true) {
    std::printf("\"%s\": [", name);
    for (std::size_t i = 0; v && i < n; ++i)
        std::printf(i ? ",%.9g" : "%.9g", double(v[i]));
    std::printf(comma ? "], " : "]");
}

// The settings are collected first and applied to the analyser in one fixed order afterwards, so
// the order of options on the command line has no effect. If an option is repeated, the last one
// wins.
int SpectrumBands(const Args& args) {
    int rate = 44100, channels = 1, fft = 0, bands = 0, window = 0, windowLength = 0, peak = 0,
        magnitude = 0, binWeighting = 0, bandWeighting = 0, acceleration = 0, frames = 1,
        channel = -1;
    double maxFreq = 0.0, step = 1.0;
    std::string pcmPath, distribution;
    // An odd count means that an option lacks its value. Refusing it here keeps the args[++i]
    // below inside the vector.
    if (args.size() % 2)
        return Usage();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string& v = args[++i];
        // Converted for each option, even for paths, but used only by the branches that want an
        // integer. Text that is no number gives 0.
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
    // The FFT size and band count are not checked here: the analyser decides on them below, and a
    // refusal there gives status 1 instead of 2.
    if (pcmPath.empty() || rate <= 0 || channels <= 0 || channels > 64 || frames < 1 ||
        (!distribution.empty() && distribution != "human"))
        return Usage();
    std::string bytes, error;
    if (!qctools::ReadInputFile(pcmPath, bytes, error, std::uint64_t(1) << 30, "PCM file")) {
        std::fprintf(stderr, "qcscene: spectrum-bands: %s\n", error.c_str());
        return 1;
    }
    // Integer division drops an odd last byte, so 5 bytes give 2 samples.
    std::vector<std::int16_t> pcm(bytes.size() / 2);
    // The casts to an unsigned byte stop sign extension: with a signed char, a low byte of 0xFF
    // would become -1 and overwrite the high byte in the OR. The bytes 0x34 0x12 give 0x1234 on a
    // machine of either byte order.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = std::int16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8);

    SpectrumAnalyzer analyser(fft);
    // A constructor cannot return a failure, so a size of 0 is the sign that the requested FFT was
    // refused.
    if (analyser.GetFftSize() == 0) {
        std::fprintf(stderr, "qcscene: spectrum-bands: no FFT of %d points\n", fft);
        return 1;
    }
    analyser.SetSampleRate(rate);
    // A negative channel, the default, asks for the mix of the channels; the index is then passed
    // as 0 instead of -1.
    analyser.SelectChannel(channel < 0, channel < 0 ? 0 : channel, channels);
    // No picture is written by this command. The size is set because the renderer behind the
    // analyser supplies the scale used below and the full scale printed at the end.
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
    // The renderer's scale is read only after SetMagnitudeScale, so a change made by that call is
    // included in what is passed on here.
    analyser.SetMagnitudeMode(magnitude, analyser.GetRenderer()->GetScale());
    analyser.SetWindow(window, windowLength);
    // With 0 the call is left out and the analyser keeps the bin weighting it was constructed
    // with, while the band weighting below is set even when it is 0.
    if (binWeighting != 0)
        analyser.SetBinWeighting(binWeighting);
    // Edges and percentages pair up by index: 20 percent goes with the edge at 800 Hz, 40 with
    // 6400 and 40 with 22050. Both arrays need the 3 entries given as the count, and the shares
    // add up to 100.
    if (distribution == "human") {
        const double edges[] = {800, 6400, 22050};
        const double percent[] = {20, 40, 40};
        analyser.SetDistribution(3, 0, 0, percent, edges, 1);
    }
    analyser.SetMaxFrequency(maxFreq, false, 1);
    analyser.SetBandWeighting(bandWeighting);
    // The step is a plain field, and assigning it recalculates nothing. The limit therefore has to
    // be updated after the assignment, or it would still belong to the former step.
    analyser.AccelerationStep = float(step);
    analyser.UpdateAccelerationLimit();
    analyser.SetAccelerationMode(acceleration);

    // Blocks lie end to end without overlap, and their length is counted in sample frames, not in
    // single samples. With --fft 1024 and 2 channels, block 2 starts at frame 2048, which is
    // sample 4096 of the interleaved data.
    const std::size_t blockFrames = std::size_t(fft);
    const std::size_t available = pcm.size() / std::size_t(channels);
    std::printf("{\"frames\": [");
    // Baseline for the allocation count. It is taken after the first block that was processed, so
    // buffers created on first use are not counted. If no block is processed it stays 0 and the
    // total is printed.
    std::int64_t allocationsAfterFirst = 0;
    int drawn = 0;
    for (int f = 0; f < frames; ++f) {
        const std::size_t start = std::size_t(f) * blockFrames;
        // The values are unsigned, so the comparison has to come before the subtraction: with 3000
        // frames available and a start of 4096, the difference would wrap to a huge number instead
        // of giving 0.
        const std::size_t left = start < available ? available - start : 0;
        // A block that is not processed adds nothing to the output, so the list can hold fewer
        // entries than --frames asked for, or none, and the command still succeeds.
        if (!analyser.Process(pcm.data() + start * std::size_t(channels), left))
            continue;
        if (drawn == 0)
            allocationsAfterFirst = analyser.GetAllocations();
        // The old value of drawn chooses the separator, then the counter goes up. Using f instead
        // would put a comma in front of the first entry if an earlier block had been skipped.
        std::printf(drawn++ ? ", [" : "[");
        for (int b = 0; b < analyser.GetBandCount(); ++b)
            std::printf(b ? ",%.9g" : "%.9g", double(analyser.GetValues()[b]));
        std::printf("]");
    }
    std::printf("], ");
    // Without a window the analyser returns null, and the key gets an empty list.
    PrintArray("window", analyser.GetWindow(), analyser.GetWindow() ? std::size_t(fft) : 0);
    PrintArray("bin_weights", analyser.GetBinWeights(),
               analyser.GetBinWeights() ? std::size_t(analyser.GetBinCount()) : 0);
    PrintArray("band_weights", analyser.GetBandWeights(), std::size_t(analyser.GetBandCount()));
    PrintArray("velocities", analyser.GetVelocities(), std::size_t(analyser.GetBandCount()));
    // The band table holds integers, so it is printed here instead of through PrintArray, which
    // takes floats.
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

// The number after "key": in a flat JSON object, or the fallback.
double JsonNumber(const std::string& json, const char* key, double fallback) {
    // The quotes are part of the search text, so a key must match as a whole: "start" is not found
    // inside "bar_start".
    const std::string k = std::string("\"") + key + "\"";
    const auto at = json.find(k);
    if (at == std::string::npos)
        return fallback;
    const auto colon = json.find(':', at + k.size());
    if (colon == std::string::npos)
        return fallback;
    // The conversion stops at the comma or brace behind the number. A key whose value is no number
    // gives 0, not the fallback, which is used only if the key or its colon is absent.
    return std::strtod(json.c_str() + colon + 1, nullptr);
}

// Builds the renderer chosen by --type, sets it up, draws the values into its buffer and writes
// the buffer as it is, with no header. A reader of the file must therefore know the width and
// height.
int SpectrumRender(const Args& args) {
    int type = 1, width = 0, height = 0, bands = 0, frames = 1, unblurred = 0;
    std::string values, settingsJson, out;
    if (args.size() % 2)
        return Usage();
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string& a = args[i];
        const std::string& v = args[i + 1];
        if (a == "--type")
            type = std::atoi(v.c_str());
        else if (a == "--width")
            width = std::atoi(v.c_str());
        else if (a == "--height")
            height = std::atoi(v.c_str());
        else if (a == "--bands")
            bands = std::atoi(v.c_str());
        else if (a == "--values")
            values = v;
        else if (a == "--settings")
            settingsJson = v;
        else if (a == "--frames")
            frames = std::atoi(v.c_str());
        else if (a == "--out")
            out = v;
        else if (a == "--unblurred")
            unblurred = std::atoi(v.c_str());
        else
            return Usage();
    }
    std::vector<float> v;
    // Each pass either steps over a comma or ends the loop, so it cannot hang on bad text. For
    // "10,20" the first number ends at index 2, the comma moves on to 3, and the second number
    // reaches the end. An empty place counts as 0, so "1,,2" gives three values, while any other
    // character ends the list early.
    for (std::size_t at = 0; at < values.size();) {
        char* end = nullptr;
        v.push_back(std::strtof(values.c_str() + at, &end));
        at = std::size_t(end - values.c_str());
        if (at < values.size() && values[at] == ',')
            ++at;
        else
            break;
    }
    // The drawing calls get only a pointer to the values, without a length. The number of values
    // must therefore equal the band count exactly, or the renderer would read past the end of the
    // vector.
    if (out.empty() || bands < 1 || width < 1 || height < 1 || frames < 1 ||
        v.size() != std::size_t(bands)) {
        std::fprintf(stderr, "qcscene: spectrum-render --type T --width W --height H --bands B "
                             "--values v0,v1,... [--settings JSON] [--frames n] --out img.bgra\n");
        return 2;
    }
    std::unique_ptr<FFTVisualizeNS::RenderSimpleBands> renderer;
    // This pointer and the next own nothing. They give access to members of the derived classes
    // while renderer owns the object, and they stay null for types that are not of that class.
    FFTVisualizeNS::RenderGradientBands* gradient = nullptr;
    FFTVisualizeNS::RenderGradientLinesBlur* blur = nullptr;
    if (type == 1 || type == 3 || type == 4 || type == 5) {
        std::unique_ptr<FFTVisualizeNS::RenderGradientBands> g;
        if (type == 4) {
            // The mask size is a constructor argument, so it is read from the settings here,
            // before the others. It is 4 unless given.
            auto b = std::make_unique<FFTVisualizeNS::RenderGradientLinesBlur>(
                int(JsonNumber(settingsJson, "mask", 4)));
            // Must be taken before the move, which leaves b empty.
            blur = b.get();
            g = std::move(b);
        } else if (type == 3)
            g = std::make_unique<FFTVisualizeNS::RenderGradientLines>();
        else if (type == 5)
            g = std::make_unique<FFTVisualizeNS::RenderGradientLinesCircle>();
        else
            g = std::make_unique<FFTVisualizeNS::RenderGradientBands>();
        gradient = g.get();
        renderer = std::move(g);
    } else {
        renderer = std::make_unique<FFTVisualizeNS::RenderSimpleBands>();
    }
    // The loop below draws into this buffer, and it is written out at the end as width * height *
    // 4 bytes.
    std::uint8_t* image = renderer->Init(width, height, 4, nullptr);
    if (!image) {
        std::fprintf(stderr, "qcscene: spectrum-render: no picture of %d x %d\n", width, height);
        return 1;
    }
    // A range of height units over height pixels makes one unit one pixel, so a value of 20 gives
    // a bar 20 pixels high.
    renderer->SetScale({float(height), 1.0f});
    if (gradient) {
        FFTVisualizeNS::RenderSettings s;
        const std::string& j = settingsJson;
        s.Background = std::uint32_t(JsonNumber(j, "background", 0xFF000000));
        s.BarWidth = float(JsonNumber(j, "bar_width", 0));
        s.Margin = float(JsonNumber(j, "margin", 0));
        // Read before the other two colours because it is their fallback: settings that name only
        // "start" give a drawing in one colour.
        s.Start = std::uint32_t(JsonNumber(j, "start", 0xFFFFFFFF));
        s.Middle = std::uint32_t(JsonNumber(j, "middle", s.Start));
        s.End = std::uint32_t(JsonNumber(j, "end", s.Start));
        s.ValueA = float(JsonNumber(j, "value_a", 1));
        s.ValueB = std::uint32_t(JsonNumber(j, "value_b", 0));
        // The settings go through the type that was actually created, so that class's own
        // SetSettings is used. The cast is reached only for types 3 and 5, whose objects were made
        // above as the line and circle renderers.
        if (blur)
            blur->SetSettings(s);
        else if (type == 3 || type == 5)
            static_cast<FFTVisualizeNS::RenderGradientLines*>(gradient)->SetSettings(s);
        else
            gradient->SetSettings(s);
        const int caps = int(JsonNumber(j, "caps", 0));
        FFTVisualizeNS::PeakCapSettings cap;
        // The structure's own initial value serves as the fallback, so the default life stays
        // defined in one place. The colour works the same way.
        cap.Life = int(JsonNumber(j, "cap_life", cap.Life));
        cap.Color = std::uint32_t(JsonNumber(j, "cap_color", cap.Color));
        renderer->SetBandCount(bands);
        gradient->SetPeakCaps(caps, &cap, true);
    } else {
        renderer->SetBandCount(bands);
    }
    // All draws use the same values and buffer, and only the picture left by the last one is
    // written.
    for (int f = 0; f < frames; ++f) {
        // Only the blurred renderer has the separate line drawing; with other types --unblurred
        // changes nothing.
        if (blur && unblurred)
            blur->DrawLine(v.data());
        else
            renderer->Draw(v.data());
    }
    // Row 0 of the drawing is the last row in memory: memory order is top to bottom.
    if (!qctools::WriteToolOutput(
            "qcscene: spectrum-render", out,
            {reinterpret_cast<const char*>(image), std::size_t(width) * std::size_t(height) * 4}))
        return 1;
    // Plain bars have none of these measures, so for them the command prints nothing on success.
    if (gradient)
        std::printf("{\"bar_width\": %.9g, \"pitch\": %.9g, \"solid\": %d}\n",
                    gradient->GetBarWidth(), double(gradient->GetBandPitch()),
                    gradient->IsSolid() ? 1 : 0);
    return 0;
}

} // namespace

// The handlers sit in an unnamed namespace, so this registration is how the program gets to them.
// They expect arguments that start with the first option, without the command name.
QCSCENE_COMMAND("spectrum-render",
                "--type T --width W --height H --bands B --values v0,v1,... [--settings JSON] "
                "[--frames n] [--unblurred 1] --out img.bgra",
                SpectrumRender);
QCSCENE_COMMAND("spectrum-bands",
                "--rate R --channels C --fft N --bands B [--window W] [--window-length L] "
                "[--peak-method M] [--magnitude-mode K] [--bin-weighting T] [--band-weighting T] "
                "[--distribution human] [--max-freq F] [--acceleration A --step S] [--channel I] "
                "--pcm block.raw [--frames n]",
                SpectrumBands);
