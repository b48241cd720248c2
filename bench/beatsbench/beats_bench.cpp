// The beat analysis of a generated 10-minute click track (a 5 ms 2 kHz tone every 500 ms), without
// filtering and with the 499-tap band-pass (300 to 3000 Hz); the second against the first gives
// the filter's share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/objectbase/ModelInterfaces.h"
#include "model/params/ParameterComplexDouble.h"
#include "ui/keypoints/core/BeatAnalysis.h"

namespace {

// Times GenerateRhythmicKeyPoints on synthetic audio held in memory, so neither file decoding nor
// a user interface takes part. Analyse wires a Reader that serves the shared Track samples and a
// Host that supplies fixed settings into one context. The two registered benchmarks differ only in
// the frequency limits they pass.
constexpr double kMinutes = 10;

// Built on the first call and shared by later ones: 10 * 60 * 44100 = 26,460,000 mono samples.
const std::vector<std::int16_t>& Track() {
    static std::vector<std::int16_t> s = [] {
        std::vector<std::int16_t> v(std::size_t(kMinutes * 60 * 44100));
        // 22050 samples are 500 ms and 220 are about 5 ms; the samples between tones stay zero.
        for (std::size_t start = 0; start < v.size(); start += 22050)
            for (int i = 0; i < 220 && start + std::size_t(i) < v.size(); ++i)
                v[start + std::size_t(i)] =
                    std::int16_t(20000 * std::sin(2 * M_PI * 2000 * i / 44100.0));
        return v;
    }();
    return s;
}

class Reader : public IAudioReader {
public:
    std::size_t Cursor = 0;
    std::vector<std::uint8_t> Buffer;
    bool InitReader(int, int, bool, bool, int, bool) override {
        Cursor = 0;
        Buffer.clear();
        return true;
    }
    // Appends to Buffer without dropping what is unread, so earlier GetCurrentData pointers may
    // become invalid. At the end of the track it adds nothing and still returns true.
    bool ReadNextBlock(double ms) override {
        const auto& t = Track();
        // Cursor never passes the track's size, so the subtraction cannot wrap; 100 ms gives 4410
        // samples, or 8820 bytes.
        const std::size_t n = std::min(std::size_t(std::llround(ms * 44.1)), t.size() - Cursor);
        const auto* p = reinterpret_cast<const std::uint8_t*>(t.data() + Cursor);
        Buffer.insert(Buffer.end(), p, p + n * 2);
        Cursor += n;
        return true;
    }
    // Drops at most what is buffered and returns the count really dropped; Cursor, which counts
    // samples already read, stays.
    std::size_t SkipBytes(std::size_t count) override {
        count = std::min(count, Buffer.size());
        Buffer.erase(Buffer.begin(), Buffer.begin() + std::ptrdiff_t(count));
        return count;
    }
    // Does not move Cursor; only InitReader rewinds.
    std::int32_t Seek(double) override { return 0; }
    void ClearBuffers() override { Buffer.clear(); }
    void Close() override { Buffer.clear(); }
    std::size_t GetUsed() const override { return Buffer.size(); }
    const std::uint8_t* GetCurrentData() const override { return Buffer.data(); }
    int GetSampleRate() const override { return 44100; }
    int GetChannels() const override { return 1; }
    int GetGain() const override { return 32; }
};

class Host : public IBeatRunHost {
public:
    RhythmicRunSettings Settings;
    RhythmicRunSettings ReadSettings() override { return Settings; }
    void CorrectFrequency(int, int) override {}
    void CorrectTimes(int, int) override {}
    void SetProgress(int) override {}
    void ShowProgress(bool) override {}
    bool PumpMessagesUntilEscape() override { return false; }
    void ShowMessageId(int) override {}
    void ClearKeySelection() override {}
    void BeginRun(const RhythmicRunSettings&) override {}
    void SetPointsCreated() override {}
    // A constant clock: any interval measured with it is zero.
    std::uint64_t TickMs() override { return 0; }
};

void Analyse(benchmark::State& state, int lowHz, int highHz) {
    // Builds the track before the loop, so its generation is not timed.
    Track();
    for (auto _ : state) {
        // New objects each iteration, so no read position or keys carry over.
        Reader reader;
        Host host;
        host.Settings.Amplitude = 100;
        host.Settings.LowHz = lowHz;
        host.Settings.HighHz = highHz;
        CParameterComplexDouble p(nullptr, std::pair{0.0, 0.0}, "Level");
        p.SetRange(0, 100);
        BeatAnalysisContext c;
        c.Host = &host;
        c.Reader = &reader;
        c.Timeline.Fps = 25;
        // 10 * 60 * 25 + 1 = 15001 frames, counting both frame 0 and the one at the ten-minute
        // mark.
        c.Timeline.OwnerFrames = int(kMinutes * 60 * 25) + 1;
        c.Timeline.AudioDurationMs = kMinutes * 60000;
        GenerateRhythmicKeyPoints(c, &p);
        benchmark::DoNotOptimize(p.GetKeyPointCount());
        state.counters["keys"] = double(p.GetKeyPointCount());
    }
}

void BM_TenMinutesUnfiltered(benchmark::State& state) {
    // 22050 Hz is half the sample rate, so the limits span the whole band.
    Analyse(state, 0, 22050);
}
void BM_TenMinutesBandPass(benchmark::State& state) {
    // The 2 kHz tone lies inside this band.
    Analyse(state, 300, 3000);
}
BENCHMARK(BM_TenMinutesUnfiltered)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TenMinutesBandPass)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
