// The block frame and the processors that run through a filter graph.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/media/core/ProcessorKeys.h"
#include "platform/media/processors/BlockProcessor.h"
#include "platform/media/processors/ColouringProcessors.h"

namespace media {

// A missing bag gives def. NaN is tested apart because std::clamp would pass it through, and it
// would end up in the filter text.
double CBlockProcessor::Prop(const char* key, double def, double lo, double hi) const {
    const IPropertyBag* bag = Properties();
    const double v = bag ? bag->GetDouble(key, 0, def) : def;
    return std::isnan(v) ? def : std::clamp(v, lo, hi);
}

// Fills m_Wet for one block. The filter keeps its state only while blocks follow each other in
// time and format; otherwise Prepare starts it over. The whole block is then processed, including
// the parts outside the zones, so the filter sees an unbroken stream.
void CBlockProcessor::BeginBlock(const std::int16_t* pcm, std::size_t frames,
                                 const AudioFormatInfo& format, double startMs) {
    const double sampleMs = 1000.0 / format.sampleRate;
    const double endMs = startMs + double(frames) * sampleMs;
    // Blocks outside every zone are not filtered: the processor starts afresh at the next zone.
    double firstMs = startMs;
    if (!TouchesZones(startMs, endMs, &firstMs)) {
        // A rate of 0 differs from that of the next block inside a zone, which forces a Prepare
        // there.
        m_Rate = 0;
        m_Wet.clear();
        return;
    }
    const std::size_t channels = std::size_t(format.channels);
    std::vector<std::int16_t> fresh;
    // Half a sample of slack absorbs rounding in the summed times, while a seek of a sample or
    // more counts as a new start.
    if (format.sampleRate != m_Rate || format.channels != m_Channels ||
        std::fabs(startMs - m_Next) > sampleMs / 2) {
        m_Rate = format.sampleRate;
        m_Channels = format.channels;
        // The result is kept, so after a failure the blocks that follow on stay dry without trying
        // to build again.
        m_Ready = Prepare(m_Rate, m_Channels);
        // A fresh start hears silence up to the zone, whatever the block's edges.
        const auto before =
            std::min(frames, std::size_t(std::max(0.0, std::ceil((firstMs - startMs) / sampleMs))));
        // At 1000 Hz a zone starting 2.5 ms into the block silences 3 frames. Only the copy is
        // changed, as pcm belongs to the caller.
        if (before > 0) {
            fresh.assign(pcm, pcm + frames * channels);
            std::fill(fresh.begin(), fresh.begin() + std::ptrdiff_t(before * channels), 0);
        }
    }
    m_Next = endMs;
    // Starts as the dry signal, which is what remains when Prepare has failed.
    m_Wet.assign(pcm, pcm + frames * channels);
    if (m_Ready)
        Process(fresh.empty() ? pcm : fresh.data(), frames, m_Wet.data());
}

// Builds the graph from the text the derived class returns in Filters. Empty text means there is
// nothing to apply: the old graph is closed and false makes BeginBlock leave the block dry.
bool CGraphProcessor::Prepare(int rate, int channels) {
    const std::string filters = Filters(rate, channels);
    if (filters.empty()) {
        m_Graph.Close();
        return false;
    }
    // Filtered in floats: nothing clips before the frame's mix saturates.
    return m_Graph.Open("aformat=sample_fmts=fltp|flt," + filters, rate, channels);
}

// Blends by Mix: input 1000, filtered 2000 and mix 0.25 give 1250. Frames the graph has not
// produced yet come back from Run as dry input, so the blend leaves them unchanged.
void CGraphProcessor::Process(const std::int16_t* in, std::size_t frames, double* wet) {
    m_Graph.Run(in, frames, m_Out);
    const double mix = std::clamp(Mix(), 0.0, 1.0);
    for (std::size_t i = 0; i < m_Out.size(); ++i)
        wet[i] = in[i] + (m_Out[i] - in[i]) * mix;
}

namespace {

std::string Num(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Taps of an echo line: "in_gain:out_gain:delays:decays" over the dry signal.
std::string Echo(const std::vector<std::pair<double, double>>& taps) {
    // Empty text tells Prepare to leave the signal dry.
    if (taps.empty())
        return {};
    std::string delays, decays;
    for (const auto& [ms, decay] : taps) {
        delays += (delays.empty() ? "" : "|") + Num(ms);
        decays += (decays.empty() ? "" : "|") + Num(decay);
    }
    // Taps (200, 0.7) and (400, 0.28) give "aecho=1:1:200|400:0.7|0.28".
    return "aecho=1:1:" + delays + ":" + decays;
}

// Turns one set of percent properties into either a flanger (EffectType 3) or a chorus (any other
// value). Prop limits each value first, so the scaled numbers below stay within fixed ranges.
class CModulationProcessor final : public CGraphProcessor {
    std::string Filters(int, int) const override {
        const double rate = Prop("DelayRate", 7, 0, 100) / 100;
        const double mix = Prop("MixDepth", 45, 0, 100) / 100;
        const double feedback = Prop("FeedBackGain", 2, 0, 100) / 100;
        const double depth = Prop("SweepDepth", 0, 0, 100) / 100;
        const double sweep = Prop("SweepRate", 1, 0, 100) / 100;
        // In degrees, unlike the percentages above; dividing by 3.59 maps 0 to 359 onto the
        // flanger's 0 to 100, so 90 becomes about 25.07.
        const double phase = Prop("SweepPhase", 90, 0, 359);
        if (Properties()->GetInt(media::keys::EffectType, 0, 4) == 3)
            return "flanger=delay=" + Num(30 * rate) + ":depth=" + Num(10 * depth) +
                   ":regen=" + Num(95 * feedback) + ":width=" + Num(100 * mix) +
                   ":speed=" + Num(std::max(0.1, 10 * sweep)) + ":phase=" + Num(phase / 3.59);
        // Between 5 and 30 ms; the default rate of 7 percent gives 6.75 ms.
        const double delay = 5 + 25 * rate;
        std::string d = Num(delay), decays = Num(std::max(0.01, mix));
        std::string speeds = Num(0.1 + 4.9 * sweep), depths = Num(0.1 + 1.9 * depth);
        // Feedback adds a second voice at 1.5 times the delay. All four lists must grow together,
        // since chorus expects one entry per voice in each.
        if (feedback > 0) {
            d += "|" + Num(delay * 1.5);
            decays += "|" + Num(feedback);
            speeds += "|" + Num(0.1 + 4.9 * sweep);
            depths += "|" + Num(0.1 + 1.9 * depth);
        }
        // The input gain falls as the mix rises: 0.45 gives about 0.69, and 1 gives 0.5.
        return "chorus=" + Num(1.0 / (1.0 + mix)) + ":1:" + d + ":" + decays + ":" + speeds + ":" +
               depths;
    }
};

// EffectType 2 is a phaser, any other value a delay line. MixDepth works differently in each: for
// the phaser it is the blend returned by Mix, for the delay it is the level of the first echo, so
// Mix stays at 1.
class CDelayPhaserProcessor final : public CGraphProcessor {
    bool Phaser() const { return Properties()->GetInt(media::keys::EffectType, 0, 1) == 2; }
    double Mix() const override { return Phaser() ? Prop("MixDepth", 80, 0, 100) / 100 : 1.0; }
    std::string Filters(int, int) const override {
        const double feedback = Prop("FeedBackGain", 40, 0, 100) / 100;
        const double delay = Prop("DelayTime", 200, 0, kMaxDelayMs);
        // The default 200 ms becomes a phaser delay of 2; from 500 ms up it stays at 5.
        if (Phaser())
            return "aphaser=in_gain=0.4:out_gain=0.74:delay=" + Num(std::min(delay / 100, 5.0)) +
                   ":decay=" + Num(std::min(feedback, 0.99)) + ":speed=0.5:type=t";
        if (delay <= 0)
            return {};
        std::vector<std::pair<double, double>> taps;
        double level = Prop("MixDepth", 70, 0, 100) / 100;
        // Each repeat is the one before times the feedback. The defaults give 0.7, 0.28, 0.112 and
        // so on: 8 taps, the last at 1600 ms, because a ninth would fall below 0.001. A zero
        // MixDepth gives no taps and so a dry signal.
        for (int k = 1; k <= 16 && level >= 0.001 && k * delay <= 20000; ++k) {
            taps.emplace_back(k * delay, level);
            level *= feedback;
        }
        return Echo(taps);
    }
};

class CVibratoProcessor final : public CGraphProcessor {
    std::string Filters(int, int) const override {
        return "vibrato=f=" + Num(Prop("SweepFrequency", 20, 0.1, 20000)) +
               ":d=" + Num(Prop("SweepDepth", 70, 0, 100) / 100);
    }
};

// One tap per reflection, each with its own delay and level read from keys ending in its index,
// such as AudioOffset0 and dBVolumeLevel0. The default -5 dB becomes a decay of about 0.562.
class CEchoProcessor final : public CGraphProcessor {
    std::string Filters(int, int) const override {
        const int n = std::clamp(Properties()->GetInt(media::keys::ReflectionsNumber, 0, 1), 1, 10);
        std::vector<std::pair<double, double>> taps;
        for (int i = 0; i < n; ++i) {
            const std::string index = std::to_string(i);
            const double ms = Prop(("AudioOffset" + index).c_str(), 200, 0.01, kMaxDelayMs);
            const double dB = Prop(("dBVolumeLevel" + index).c_str(), -5, -100, 0);
            taps.emplace_back(ms, std::pow(10.0, dB / 20));
        }
        return Echo(taps);
    }
};

class CFilterProcessor final : public CGraphProcessor {
    std::string Filters(int rate, int) const override {
        static const char* const kNames[] = {"lowpass",  "highpass",  "bandreject", "bandpass",
                                             "lowshelf", "highshelf", "equalizer"};
        const int type = Properties()->GetInt(media::keys::FilterType, 0, 4);
        // Types count from 1, so type - 1 indexes kNames; anything outside 1 to 7 leaves the
        // signal dry.
        if (type < 1 || type > 7)
            return {};
        // The upper limit stays just under half the sample rate: 21609 Hz at 44100 Hz.
        const double f = Prop("Frequency", 1000, 1, 0.49 * rate);
        // A Steepness of 50 gives a Q of 0.7071, and the range 10 to 150 spans about 0.141 to
        // 2.121.
        const double q = Prop("Steepness", 50, 10, 150) / 50 * 0.70710678118654752;
        std::string d = std::string(kNames[type - 1]) + "=f=" + Num(f) + ":t=q:w=" + Num(q);
        // The shelves and the equalizer take a gain; the first four types do not.
        if (type >= 5)
            d += ":g=" + Num(Prop("dbGain", 0, -100, 100));
        return d;
    }
};

} // namespace

// The gate half of the equalizer processor's class (the equalizer half is in OwnProcessors).
std::string GateFilters(const IPropertyBag& bag) {
    // Same NaN and range rule as CBlockProcessor::Prop, but it reads the given bag and returns
    // text ready to append.
    auto prop = [&](const char* key, double def, double lo, double hi) {
        const double v = bag.GetDouble(key, 0, def);
        return Num(std::isnan(v) ? def : std::clamp(v, lo, hi));
    };
    return "agate=level_in=" + prop("level_in", 1, 0.015625, 64) +
           ":range=" + prop("range", 0.06125, 0, 1) +
           ":threshold=" + prop("threshold", 0.125, 0, 1) + ":ratio=" + prop("ratio", 2, 1, 9000) +
           ":attack=" + prop("attack", 20, 0.01, 9000) +
           ":release=" + prop("release", 250, 0.01, 9000) + ":makeup=" + prop("makeup", 1, 1, 64) +
           ":knee=" + prop("knee", 2.828427, 1, 8) +
           ":detection=" + (bag.GetInt(media::keys::detection, 0, 1) == 0 ? "peak" : "rms") +
           ":link=" + (bag.GetInt(media::keys::link, 0, 0) == 1 ? "maximum" : "average");
}

Ref<Object> CreateModulationProcessor() {
    return Ref<Object>(MakeRef<CModulationProcessor>().Get());
}
Ref<Object> CreateDelayPhaserProcessor() {
    return Ref<Object>(MakeRef<CDelayPhaserProcessor>().Get());
}
Ref<Object> CreateVibratoProcessor() {
    return Ref<Object>(MakeRef<CVibratoProcessor>().Get());
}
Ref<Object> CreateEchoProcessor() {
    return Ref<Object>(MakeRef<CEchoProcessor>().Get());
}
Ref<Object> CreateFilterProcessor() {
    return Ref<Object>(MakeRef<CFilterProcessor>().Get());
}

} // namespace media
