// The reverse and the pitch, tempo and rate processors over test sources.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/media/core/Frames.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/RangeList.h"
#include "platform/media/processors/ProcessorBase.h"
#include "platform/media/sequence/TestSources_test.h"

namespace media {
namespace {

// Runs the reverse and the time and pitch processors over generated mono signals and checks the
// samples that come out. A case builds a TimeRun from a processor, a rate and PCM, sets properties
// and adds zones, and then calls All, which connects the parts and drains the processor block by
// block. In a ramp each sample's value is its frame number, so the output shows which input frame
// was played. Sines are judged by level and by power at a frequency, because stretched output is
// not sample exact.
struct TimeRun {
    Ref<testsources::CRecordingSource> source = MakeRef<testsources::CRecordingSource>();
    Ref<IPropertyBag> bag = CreatePropertyBag();
    Ref<IRangeList> zones = CreateRangeList();
    Ref<Object> made;

    explicit TimeRun(Ref<Object> processor, int rate, std::vector<std::int16_t> pcm)
        : made(processor) {
        source->format.sampleRate = rate;
        source->format.channels = 1;
        source->pcm = std::move(pcm);
        zones->Initialize(-1);
    }
    void Zone(double start, double length) { zones->Add(start, length, nullptr, 0, nullptr); }
    // Everything the processor gives, read in blocks of ms.
    std::vector<std::int16_t> All(double ms) {
        auto processor = Query<IAudioProcessor>(made);
        processor->SetProperties(bag.Get());
        processor->SetZones(zones.Get());
        processor->SetSource(source.Get());
        processor->Initialize(0);
        std::vector<std::int16_t> out;
        // The bound on the reads keeps a processor that never signals its end from hanging the
        // test.
        for (int guard = 0; guard < 100000; ++guard) {
            Ref<Object> sample;
            const Result hr = Query<IMediaSource>(made)->ReadAudio(ms, sample);
            auto audio = Query<IAudioSample>(sample);
            if (FAILED(hr) || hr == S_FALSE || !audio)
                break;
            const auto* pcm = reinterpret_cast<const std::int16_t*>(audio->GetData());
            out.insert(out.end(), pcm, pcm + audio->GetSize() / 2);
        }
        return out;
    }
};

// The value equals the index, so n must stay at or below 32768 or the values wrap.
std::vector<std::int16_t> Ramp(int n) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = std::int16_t(i);
    return v;
}

std::vector<std::int16_t> Sine(double hz, int rate, double seconds, double amplitude = 12000) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = std::int16_t(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
    return v;
}

// The power of one frequency over [from, to) samples (Goertzel).
double Power(const std::vector<std::int16_t>& x, double hz, int rate, std::size_t from,
             std::size_t to) {
    // Goertzel recurrence: s1 and s2 hold the last two filter states. The result is not normalised
    // and grows with the range, so compare powers only over the same range.
    const double w = 2 * std::numbers::pi * hz / rate, k = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = from; i < to && i < x.size(); ++i) {
        const double s0 = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// The range is clipped to the data, and an empty one gives 0, so check the length before relying
// on an upper bound.
double Rms(const std::vector<std::int16_t>& x, std::size_t from, std::size_t to) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = from; i < to && i < x.size(); ++i, ++n)
        sum += double(x[i]) * x[i];
    return n ? std::sqrt(sum / double(n)) : 0;
}

TEST(ReverseProcessor, ZonesPlayBackwardsAndTheRestGoesOn) {
    struct Case {
        double start, length, block;
        const char* tempPath;
    } cases[] = {
        {200, 300, 250, ""},                  // a zone across blocks
        {0, 1000, 64, "/nonexistent/folder"}, // the whole stream, small blocks, no such folder
        {900, 300, 100, "/etc/hostname"},     // past the end (a file, not a folder)
    };
    for (const Case& c : cases) {
        TimeRun run(CreateReverseProcessor(), 1000, Ramp(1000));
        run.bag->PutString("TempPath", 0, c.tempPath);
        run.Zone(c.start, c.length);
        const auto out = run.All(c.block);
        // The loop below indexes 1000 frames, so a wrong length has to stop the test here.
        ASSERT_EQ(out.size(), 1000u) << c.start;
        // Only frames the input has can be reversed: the zone 900 to 1200 mirrors 900 to 999, so
        // frame 900 plays 999.
        const int zf = int(c.start), ze = std::min(1000, int(c.start + c.length));
        for (int n = 0; n < 1000; ++n) {
            // For the zone 200 to 500, frame 200 expects 200 + 500 - 1 - 200 = 499 and frame 499
            // expects 200.
            const int expected = n >= zf && n < ze ? zf + ze - 1 - n : n;
            ASSERT_EQ(out[std::size_t(n)], expected) << c.start << " frame " << n;
        }
    }
}

TEST(TimePitchProcessor, PitchShiftsKeepTheLength) {
    const int rate = 44100;
    TimeRun run(CreateTimePitchProcessor(), rate, Sine(440, rate, 2));
    // Twelve semitones give a pitch factor of 2^(12/12) = 2, so 440 Hz becomes 880 Hz.
    run.bag->PutDouble("PitchShift", 0, 12.0);
    run.Zone(0, 2000);
    const auto out = run.All(100);
    ASSERT_EQ(out.size(), std::size_t(2 * rate));
    // Measures from 0.5 s to 1.5 s, clear of the zone's edges.
    const std::size_t a = rate / 2, b = 3 * rate / 2;
    EXPECT_GT(Power(out, 880, rate, a, b), 100 * Power(out, 440, rate, a, b));
    EXPECT_NEAR(Rms(out, a, b), 12000 / std::sqrt(2.0), 2000);
}

TEST(TimePitchProcessor, TempoAndRateReadTheInputFaster) {
    const int rate = 44100;
    // TempoRate changes the speed alone and keeps 440 Hz; RateRate also scales the pitch, which
    // gives 880 Hz.
    struct Case {
        const char* key;
        double tone; // the frequency the output plays
    } cases[] = {{"TempoRate", 440}, {"RateRate", 880}};
    for (const Case& c : cases) {
        TimeRun run(CreateTimePitchProcessor(), rate, Sine(440, rate, 2));
        run.bag->PutDouble(c.key, 0, 2.0);
        run.Zone(0, 2000);
        const auto out = run.All(50);
        // The stream keeps its length; the first second plays the whole input, then silence.
        ASSERT_EQ(out.size(), std::size_t(2 * rate)) << c.key;
        const std::size_t a = rate / 10, b = 9 * rate / 10;
        const double other = c.tone == 440 ? 880 : 440;
        EXPECT_GT(Power(out, c.tone, rate, a, b), 100 * Power(out, other, rate, a, b)) << c.key;
        // The input's last frames must still come out of the stretcher just before 1 s, which
        // depends on the silence fed to it at the end.
        EXPECT_GT(Rms(out, rate * 95 / 100, rate * 99 / 100), 3000) << c.key;
        // Starts 20 ms after the input runs out, leaving room for the stretcher's tail.
        EXPECT_LT(Rms(out, rate * 102 / 100, 2 * rate), 50) << c.key;
    }
}

TEST(TimePitchProcessor, OutsideTheZoneThePlainInputPlays) {
    TimeRun run(CreateTimePitchProcessor(), 1000, Ramp(1000));
    run.bag->PutDouble("TempoRate", 0, 2.0);
    // At speed 2 the zone consumes input 400 to 800, yet frame 600 must play input 600, so the
    // upstream has to be sought back when the zone ends.
    run.Zone(400, 200);
    const auto out = run.All(100);
    ASSERT_EQ(out.size(), 1000u);
    for (int n : {0, 100, 399, 600, 700, 999})
        EXPECT_EQ(out[std::size_t(n)], n) << n;
}

TEST(TimePitchProcessor, NoChangeOrNoZonePasses) {
    // Covers both ways to pass through: a shift of 7 semitones with no zone, and a zone with a
    // shift of 0.
    for (const bool zone : {false, true}) {
        TimeRun run(CreateTimePitchProcessor(), 1000, Ramp(500));
        run.bag->PutDouble("PitchShift", 0, zone ? 0.0 : 7.0);
        if (zone)
            run.Zone(0, 500);
        EXPECT_EQ(run.All(100), Ramp(500)) << zone;
    }
}

} // namespace
} // namespace media
