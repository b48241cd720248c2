/*
 * Each test feeds a known signal through a sound-colouring processor and compares the output with
 * values worked out by hand. Most go through ProcessorRun: fill its input, add a zone, put
 * settings in its bag, then call Through with a new processor. The seek and zone tests wire up
 * source, bag and zones themselves, because they must choose when to seek and how long each read
 * is. LogCapture serves where a warning is part of the expected behaviour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "LogCapture.h"
#include "platform/media/processors/ColouringProcessors.h"
#include "platform/media/processors/ProcessorTestSupport_test.h"

namespace media {
namespace {

using processortest::ProcessorRun;

constexpr double kPi = 3.14159265358979323846;

// A sine of the amplitude and frequency at the run's rate for ms.
void Sine(ProcessorRun& run, double amplitude, double hz, double ms) {
    // The length is cut to whole samples: 500 ms at a rate of 8000 gives 4000.
    const std::size_t n = std::size_t(run.rate * ms / 1000);
    run.input.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        run.input[i] =
            std::int16_t(std::lround(amplitude * std::sin(2 * kPi * hz * double(i) / run.rate)));
}

// Packs the values end to end in the host's byte order, 8 bytes each; the curve arrays are read as
// little-endian doubles. An empty list gives empty bytes.
Bytes Doubles(std::initializer_list<double> values) {
    Bytes b(values.size() * 8);
    std::size_t i = 0;
    for (double v : values)
        std::memcpy(&b[8 * i++], &v, 8);
    return b;
}

// Counts log entries that contain the text, not occurrences within one entry.
int Logged(const qc::test::LogCapture& log, std::string_view part) {
    int n = 0;
    for (const auto& e : log.Entries())
        n += e.message.find(part) != std::string::npos;
    return n;
}

// The range is half open and must not be empty, since its length is the divisor.
double Rms(const std::vector<std::int16_t>& x, std::size_t from, std::size_t to) {
    double s = 0;
    for (std::size_t i = from; i < to; ++i)
        s += double(x[i]) * x[i];
    return std::sqrt(s / double(to - from));
}

// The curve arrays must be whole doubles of one length; anything else passes the stream as it
// is, with a log line.
TEST(ColouringProcessors, EqualizerCurveOfBadStreamsPassesUnchanged) {
    struct Case {
        Bytes f, g, w;
    } cases[] = {
        {Doubles({1000}), Doubles({6}), Bytes(7)},                  // not whole doubles
        {Doubles({1000, 2000}), Doubles({6}), Doubles({500, 500})}, // different lengths
        {{}, {}, {}},                                               // empty is still equal: passes
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // A new capture for each case keeps the counts apart, so one warning from an earlier case
        // cannot satisfy a later one.
        qc::test::LogCapture log;
        ProcessorRun run;
        run.rate = 8000;
        Sine(run, 8000, 1000, 1000);
        run.zones->Add(0, 1000, nullptr, 0, nullptr);
        run.bag->PutInt("FilterType", 0, 1);
        run.bag->PutBytes("FrequencyArray", 0, cases[i].f);
        run.bag->PutBytes("dbGainArray", 0, cases[i].g);
        run.bag->PutBytes("WidthArray", 0, cases[i].w);
        EXPECT_EQ(run.Through(CreateEqualizerProcessor()), run.input) << i;
        // The two malformed cases warn exactly once over the whole run, not once per block; the
        // empty curve passes silently.
        EXPECT_EQ(Logged(log, "curve arrays"), i < 2 ? 1 : 0) << i;
    }
}

TEST(ColouringProcessors, EqualizerPointsGetTheirGains) {
    ProcessorRun run;
    run.rate = 44100;
    // An amplitude of 3000 leaves headroom: doubled it reaches about 6000, far from the 16-bit
    // limit, so clipping cannot disturb the ratio.
    Sine(run, 3000, 1000, 1000);
    run.zones->Add(0, 1000, nullptr, 0, nullptr);
    run.bag->PutInt("FilterType", 0, 1);
    run.bag->PutBytes("FrequencyArray", 0, Doubles({500, 1000, 2000}));
    // The flat neighbours at 500 and 2000 Hz matter: their sections overlap the middle one, so 1
    // kHz reaches 12 dB only if the gains are solved together.
    run.bag->PutBytes("dbGainArray", 0, Doubles({0, 12, 0}));
    run.bag->PutBytes("WidthArray", 0, Doubles({500, 1000, 1000}));
    run.bag->PutDouble("dBVolumeLevel", 0, -6.0206);
    // Only the second half of the second is measured below, after the filters have settled. The
    // net gain is 12 - 6.02 = 5.98 dB, a factor of 1.99.
    const auto out = run.Through(CreateEqualizerProcessor());
    // +12 dB at 1 kHz, -6 dB of normalization: twice the amplitude.
    EXPECT_NEAR(Rms(out, 22050, 44100) / Rms(run.input, 22050, 44100), 2.0, 0.05);
    // Non-finite values: NaN gains as 0, a NaN centre left out.
    run.bag->PutBytes("FrequencyArray", 0, Doubles({NAN, 1000, 2000}));
    // With the NaN gain taken as 0 and the NaN level as 0 dB, every remaining section is flat, so
    // the output must match the input sample for sample.
    run.bag->PutBytes("dbGainArray", 0, Doubles({0, NAN, 0}));
    run.bag->PutDouble("dBVolumeLevel", 0, NAN);
    EXPECT_EQ(run.Through(CreateEqualizerProcessor()), run.input);
}

TEST(ColouringProcessors, EchoTapsAreBoundedBeforeTheLineIsMade) {
    // Counts outside 1 to 10 are pulled to the nearest bound: 0 and -5 leave one tap, 11 leaves
    // ten.
    for (int reflections : {0, 11, -5}) {
        ProcessorRun run;
        run.input.assign(1000, 0);
        // The impulse sits at 100, so the 100 ms tap lands at 200 and the 200 ms tap at 300; one
        // sample is one millisecond here.
        run.input[100] = 10000;
        run.zones->Add(0, 1000, nullptr, 0, nullptr);
        run.bag->PutInt("ReflectionsNumber", 0, reflections);
        for (int i = 0; i < 11; ++i) {
            run.bag->PutDouble("AudioOffset" + std::to_string(i), 0, 100.0 * (i + 1));
            run.bag->PutDouble("dBVolumeLevel" + std::to_string(i), 0, -6.0206);
        }
        const auto out = run.Through(CreateEchoProcessor());
        // -6.0206 dB is a factor of 0.5, hence 5000 from 10000.
        EXPECT_NEAR(out[200], 5000, 2) << reflections;
        // Ten reflections at most: the one at 1100 ms would lie beyond; with one, none at 300.
        EXPECT_EQ(std::abs(out[300]) > 1000, reflections == 11) << reflections;
    }
    // A delay of 1e9 ms is held at the named maximum; NaN takes the default 200 ms.
    ProcessorRun run;
    run.input.assign(1000, 0);
    run.input[0] = 10000;
    run.zones->Add(0, 1000, nullptr, 0, nullptr);
    run.bag->PutInt("ReflectionsNumber", 0, 2);
    // Held at 5000 ms, this tap falls past the 1000 samples of the run, so whatever arrives at 200
    // comes from the second tap, at 0 dB and full height.
    run.bag->PutDouble("AudioOffset0", 0, 1e9);
    run.bag->PutDouble("AudioOffset1", 0, NAN);
    run.bag->PutDouble("dBVolumeLevel1", 0, 0.0);
    const auto out = run.Through(CreateEchoProcessor());
    EXPECT_NEAR(out[200], 10000, 2);

    // The repeat delay is bounded as well: the first repeat would come after the end of the run,
    // which leaves the dry signal alone.
    ProcessorRun delay;
    delay.input.assign(1000, 0);
    delay.input[0] = 10000;
    delay.zones->Add(0, 1000, nullptr, 0, nullptr);
    delay.bag->PutInt("EffectType", 0, 1);
    delay.bag->PutDouble("DelayTime", 0, 1e9);
    delay.bag->PutDouble("MixDepth", 0, 50);
    EXPECT_EQ(delay.Through(CreateDelayPhaserProcessor()), delay.input);
}

// The state runs on from block to block and starts afresh after a seek.
TEST(ColouringProcessors, SeekForgetsTheTail) {
    auto source = MakeRef<testsources::CRecordingSource>();
    source->format.sampleRate = 1000;
    source->format.channels = 1;
    source->pcm.assign(2000, 0);
    // With a 100 ms echo at 0 dB, the impulse at 50 returns at 150, which is index 50 of the
    // second 100 ms block.
    source->pcm[50] = 10000;
    auto made = CreateEchoProcessor();
    auto processor = Query<IAudioProcessor>(made);
    auto bag = CreatePropertyBag();
    bag->PutInt("ReflectionsNumber", 0, 1);
    bag->PutDouble("AudioOffset0", 0, 100.0);
    bag->PutDouble("dBVolumeLevel0", 0, 0.0);
    auto zones = CreateRangeList();
    // The zone covers the position sought to later, so silence there cannot come from being
    // outside a zone.
    zones->Add(0, 2000, nullptr, 0, nullptr);
    processor->SetProperties(bag.Get());
    processor->SetZones(zones.Get());
    processor->SetSource(source.Get());
    processor->Initialize(0);
    // Returns a copy of the samples, because the sample object is released when the lambda ends.
    // The size is in bytes, two for each mono sample.
    auto read = [&](double ms) {
        Ref<Object> sample;
        Query<IMediaSource>(made)->ReadAudio(ms, sample);
        auto* pcm = reinterpret_cast<const std::int16_t*>(Query<IAudioSample>(sample)->GetData());
        return std::vector<std::int16_t>(pcm, pcm + Query<IAudioSample>(sample)->GetSize() / 2);
    };
    read(100);
    EXPECT_EQ(read(100)[50], 10000); // the echo of the first block in the second
    // Going back and reading the first block again loads the delay line with the impulse. If the
    // next seek kept that state, the echo would show at index 50 of the block read at 1000 ms.
    Query<IMediaSource>(made)->SeekAudio(0);
    read(100);
    Query<IMediaSource>(made)->SeekAudio(1000);
    EXPECT_EQ(read(100)[50], 0);
}

// A zone sounds the same whatever blocks it is read in: the processor starts at the zone, on
// silence, not at the start of the block that reaches it.
TEST(ColouringProcessors, ZonesDoNotHearTheBlocksBeforeThem) {
    auto run = [](double blockMs) {
        auto source = MakeRef<testsources::CRecordingSource>();
        source->format.sampleRate = 1000;
        source->format.channels = 1;
        source->pcm.assign(2000, 0);
        // Only every third sample is non-zero, so positions such as 250 and 292 are silent in the
        // dry signal and hold nothing but repeats.
        for (std::size_t i = 0; i < source->pcm.size(); i += 3)
            source->pcm[i] = std::int16_t(1000 + i);
        auto made = CreateDelayPhaserProcessor();
        auto processor = Query<IAudioProcessor>(made);
        auto bag = CreatePropertyBag();
        bag->PutInt("EffectType", 0, 1);
        bag->PutDouble("DelayTime", 0, 40.0);
        auto zones = CreateRangeList();
        // The zone begins inside a block for both read lengths: 100 ms reads have a block from 200
        // to 300, 37 ms reads one from 222 to 259.
        zones->Add(250, 1000, nullptr, 0, nullptr);
        processor->SetProperties(bag.Get());
        processor->SetZones(zones.Get());
        processor->SetSource(source.Get());
        processor->Initialize(0);
        std::vector<std::int16_t> all;
        // 37 ms blocks need 55 reads for the 2000 samples; the limit of 100 ends the loop even if
        // the stream never reports its end.
        for (int i = 0; i < 100 && all.size() < 2000; ++i) {
            Ref<Object> sample;
            Query<IMediaSource>(made)->ReadAudio(blockMs, sample);
            auto audio = Query<IAudioSample>(sample);
            if (!audio || audio->GetSize() == 0)
                break;
            auto* pcm = reinterpret_cast<const std::int16_t*>(audio->GetData());
            all.insert(all.end(), pcm, pcm + audio->GetSize() / 2);
        }
        return all;
    };
    const auto whole = run(100), odd = run(37);
    // Asserted rather than expected, since the checks below index into the result.
    ASSERT_EQ(whole.size(), 2000u);
    EXPECT_EQ(whole, odd);
    EXPECT_EQ(whole[250], 0);   // the repeat of 210 ms, before the zone, is not heard
    // The source holds 1000 + 252 = 1252 at 252, and 70 % of that is 876.4, stored as 876.
    EXPECT_EQ(whole[292], 876); // that of 252 ms is, at 70 %
}

TEST(ColouringProcessors, MedianTakesThePowerOfTwoBelowAndKeepsTheLength) {
    qc::test::LogCapture log;
    ProcessorRun run;
    run.rate = 8000;
    Sine(run, 8000, 440, 1000);
    for (std::size_t i = 0; i < run.input.size(); i += 7)
        run.input[i] = std::int16_t(run.input[i] / 2 + 3000); // clicks the median smooths
    run.zones->Add(0, 1000, nullptr, 0, nullptr);
    // 1000 is no power of two, so the block becomes 512, the power below, and the log must say so
    // once.
    run.bag->PutInt("FFTBlockSize", 0, 1000);
    run.bag->PutInt("MaskSize", 0, 2);
    run.bag->PutInt("StartBin", 0, 0);
    // Far beyond the last bin of a 512-point spectrum, so the range has to be cut to the bins that
    // exist.
    run.bag->PutInt("EndBin", 0, 1000000);
    const auto out = run.Through(CreateMedianProcessor());
    EXPECT_EQ(out.size(), run.input.size());
    EXPECT_EQ(Logged(log, "taken as 512"), 1);
    std::vector<double> diff(out.size());
    double d = 0;
    // Sums squared differences. An RMS above 100 shows that the median really changed the signal
    // instead of passing it through.
    for (std::size_t i = 0; i < out.size(); ++i)
        d += std::pow(double(out[i]) - run.input[i], 2);
    EXPECT_GT(std::sqrt(d / double(out.size())), 100.0);
}

// Bag values outside their ranges or not numbers make no filter fail: each processor gives its
// input's length and a finite signal.
TEST(ColouringProcessors, WildValuesStillFilter) {
    // Each row holds a factory and only the settings it distorts; keys left out take their
    // defaults. FilterType 9, for one, lies outside the filter processor's 1 to 7.
    struct Case {
        Ref<Object> (*make)();
        std::vector<std::pair<const char*, double>> values;
    } cases[] = {
        {CreateFilterProcessor, {{"FilterType", 1}, {"Frequency", 1e12}, {"Steepness", NAN}}},
        {CreateFilterProcessor, {{"FilterType", 9}}},
        {CreateModulationProcessor, {{"EffectType", 3}, {"DelayRate", -50}, {"SweepRate", 1e9}}},
        {CreateModulationProcessor, {{"EffectType", 4}, {"MixDepth", NAN}, {"SweepDepth", 400}}},
        {CreateDelayPhaserProcessor,
         {{"EffectType", 2}, {"DelayTime", 1e9}, {"FeedBackGain", 500}}},
        {CreateVibratoProcessor, {{"SweepFrequency", 0}, {"SweepDepth", -1}}},
        {CreateReverbProcessor, {{"DelayTime", 1e9}, {"nTapDelay", 0}, {"FeedBackGain", 1e6}}},
        {CreateWahWahProcessor, {{"LFOFrequency", NAN}, {"Resonance", 1e9}}},
        {CreateEqualizerProcessor, {{"FilterType", 2}, {"ratio", 0}, {"knee", NAN}}},
        {CreateMedianProcessor, {{"FFTBlockSize", -4}, {"MaskSize", 99}, {"StartBin", -9}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ProcessorRun run;
        run.rate = 8000;
        // Full scale input, so a filter with any gain pushes its result past the 16-bit range.
        Sine(run, 32767, 440, 500);
        run.zones->Add(0, 500, nullptr, 0, nullptr);
        // Every value goes in as a double, even for whole-number keys such as FilterType, which
        // the other tests store with PutInt.
        for (const auto& [key, value] : cases[i].values)
            run.bag->PutDouble(key, 0, value);
        const auto out = run.Through(cases[i].make(), 500);
        EXPECT_EQ(out.size(), run.input.size()) << i;
    }
}

} // namespace
} // namespace media
