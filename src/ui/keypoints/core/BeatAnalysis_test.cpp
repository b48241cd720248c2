#include "ui/keypoints/core/BeatAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/objectbase/ModelInterfaces.h"
#include "model/params/KeyTemplates.h"

namespace {

// 16-bit mono 44.1 kHz samples served as the audio reader serves them.
class FakeReader : public IAudioReader {
public:
    std::vector<std::int16_t> Samples;
    std::size_t Cursor = 0; // samples
    std::vector<std::uint8_t> Buffer;
    bool InitOk = true;
    int FailAfterReads = -1; // the read of this index fails
    double ExtraMs = 0;      // every read delivers this much more than asked
    int Reads = 0, Seeks = 0;
    double SeekMs = -1;

    bool InitReader(int, int, bool, bool, int, bool) override { return InitOk; }
    bool ReadNextBlock(double ms) override {
        if (FailAfterReads >= 0 && Reads >= FailAfterReads)
            return false;
        ++Reads;
        std::size_t count = std::size_t(std::llround((ms + ExtraMs) * 44.1));
        count = std::min(count, Samples.size() - std::min(Cursor, Samples.size()));
        const auto* p = reinterpret_cast<const std::uint8_t*>(Samples.data() + Cursor);
        Buffer.insert(Buffer.end(), p, p + count * 2);
        Cursor += count;
        return true;
    }
    std::size_t SkipBytes(std::size_t count) override {
        count = std::min(count, Buffer.size());
        Buffer.erase(Buffer.begin(), Buffer.begin() + std::ptrdiff_t(count));
        return count;
    }
    std::int32_t Seek(double ms) override {
        ++Seeks;
        SeekMs = ms;
        Cursor = std::size_t(std::llround(ms * 44.1));
        return 0;
    }
    void ClearBuffers() override { Buffer.clear(); }
    void Close() override { Buffer.clear(); }
    std::size_t GetUsed() const override { return Buffer.size(); }
    const std::uint8_t* GetCurrentData() const override { return Buffer.data(); }
    int GetSampleRate() const override { return 44100; }
    int GetChannels() const override { return 1; }
    int GetGain() const override { return 32; }
};

class FakeHost : public IBeatRunHost {
public:
    RhythmicRunSettings Settings;
    std::vector<int> Messages;
    int Pumps = 0, EscapeAtPump = -1, Created = 0;
    std::uint64_t Tick = 0;
    std::pair<int, int> Frequency{-1, -1}, Times{-1, -1};
    RhythmicRunSettings ReadSettings() override { return Settings; }
    void CorrectFrequency(int l, int h) override { Frequency = {l, h}; }
    void CorrectTimes(int mn, int mx) override { Times = {mn, mx}; }
    void SetProgress(int) override {}
    void ShowProgress(bool) override {}
    bool PumpMessagesUntilEscape() override { return ++Pumps == EscapeAtPump; }
    void ShowMessageId(int id) override { Messages.push_back(id); }
    void ClearKeySelection() override {}
    void BeginRun(const RhythmicRunSettings&) override {}
    void SetPointsCreated() override { ++Created; }
    std::uint64_t TickMs() override { return Tick += 600; } // every block checks the messages
};

// The sox click track: a 5 ms 2 kHz tone every 500 ms, 40 times (20 s).
std::vector<std::int16_t> SoxClicks() {
    static std::vector<std::int16_t> cached;
    if (!cached.empty())
        return cached;
    const auto path = std::filesystem::temp_directory_path() /
                      ("qc_clicks_" + std::to_string(::getpid()) + ".raw");
    const std::string cmd = "sox -n -r 44100 -c 1 -b 16 -e signed-integer -t raw '" +
                            path.string() +
                            "' synth 0.005 sine 2000 pad 0 0.495 repeat 39 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    cached.resize(bytes.size() / 2);
    std::memcpy(cached.data(), bytes.data(), cached.size() * 2);
    return cached;
}

// Clicks made here: a 5 ms 2 kHz tone at each given time (ms), total length ms.
std::vector<std::int16_t> Clicks(const std::vector<double>& at, double lengthMs,
                                 double level = 20000) {
    std::vector<std::int16_t> s(std::size_t(lengthMs * 44.1));
    for (double t : at)
        for (int i = 0; i < 220; ++i) {
            const std::size_t k = std::size_t(t * 44.1) + std::size_t(i);
            if (k < s.size())
                s[k] = std::int16_t(level * std::sin(2 * M_PI * 2000 * i / 44100.0));
        }
    return s;
}

BeatAnalysisContext Context(FakeHost& host, FakeReader& reader, int ownerFrames, double audioMs) {
    BeatAnalysisContext c;
    c.Host = &host;
    c.Reader = &reader;
    c.Timeline.Fps = 25;
    c.Timeline.OwnerFrames = ownerFrames;
    c.Timeline.AudioDurationMs = audioMs;
    return c;
}

std::vector<std::pair<double, double>> Keys(const CParameterComplexDouble& p) {
    std::vector<std::pair<double, double>> keys;
    for (const auto& k : p.GetPoints())
        keys.emplace_back(k->m_Position, k->m_Value);
    return keys;
}

TEST(BeatAnalysis, OneMarkPerSoxClickAtItsTime) {
    FakeReader reader;
    reader.Samples = SoxClicks();
    if (reader.Samples.empty())
        GTEST_SKIP() << "sox missing";
    ASSERT_EQ(reader.Samples.size(), 882000u);
    FakeHost host;
    host.Settings.Distribution = 0;
    host.Settings.Amplitude = 100;
    CParameterComplexDouble p(nullptr, {0.0, 0.0}, "Level");
    p.SetRange(0, 100);
    InsertDoubleKeyPoint(&p, 1, 0.5, 50);       // replaced
    auto c = Context(host, reader, 501, 20000); // the owner lasts 20 s
    GenerateRhythmicKeyPoints(c, &p);
    EXPECT_EQ(c.Status, 0);
    EXPECT_EQ(c.Stats.Blocks, 5);         // five full blocks; the sixth request delivers nothing
    EXPECT_EQ(c.Stats.FilteredBlocks, 0); // the range starts at 0 Hz
    EXPECT_EQ(c.Stats.DividedBlocks, 0);  // sensitivity 100 %
    EXPECT_EQ(host.Created, 1);
    // The scan gives the click and its tail; the tail lies within the minimum time.
    std::vector<double> strong;
    std::int32_t maxE = 0;
    for (const BeatMark& m : c.Stats.Detected)
        maxE = std::max(maxE, m.Energy);
    for (const BeatMark& m : c.Stats.Detected)
        if (m.Energy > maxE / 4)
            strong.push_back(m.Time);
    ASSERT_EQ(strong.size(), 40u);
    // The judge: each click's onset measured in the samples (sox dithers the silence by ±1). A mark
    // is the start of a level-4 sample (16 samples) next to the onset: the first tone samples are
    // small and the width-3 median may open the peak one sample earlier on the dither.
    std::vector<double> onsets;
    for (std::size_t i = 0; i < reader.Samples.size(); ++i)
        if (std::abs(reader.Samples[i]) > 50 && (onsets.empty() || i / 44.1 > onsets.back() + 100))
            onsets.push_back(i / 44.1);
    ASSERT_EQ(onsets.size(), 40u);
    const double level4 = 16 / 44.1;
    for (int k = 0; k < 40; ++k) {
        EXPECT_NEAR(onsets[std::size_t(k)], 500.0 * k, 0.2) << k;
        EXPECT_NEAR(strong[std::size_t(k)], onsets[std::size_t(k)], 2 * level4) << k;
    }
    // Keys: the first, one per click after the start (the click at 0 ms falls within the minimum
    // time of the front boundary), the silence after the last beat and the last key.
    const auto keys = Keys(p);
    ASSERT_EQ(keys.size(), 1 + 39 + 1 + 1u);
    const double e = 500 * 1000.0 / 25;
    for (int k = 1; k < 40; ++k) {
        EXPECT_NEAR(keys[std::size_t(k)].first * e, strong[std::size_t(k)], 1e-6) << k;
        EXPECT_GT(keys[std::size_t(k)].second, 50) << k;
    }
    EXPECT_NEAR(keys[40].first * e, c.Stats.Detected.back().Time + 10, 1e-6); // + the minimum time
    EXPECT_DOUBLE_EQ(keys[40].second, 0 + 1.0 / maxE * 100); // energy 0 → just above silence
    EXPECT_EQ(p.GetChangingMode(), 2);
}

TEST(BeatAnalysis, LowSensitivityDividesAndABandFilters) {
    FakeReader reader;
    reader.Samples = Clicks({300, 800, 1300}, 2000);
    FakeHost host;
    host.Settings.Sensitivity = 50;
    host.Settings.LowHz = 1000;
    host.Settings.HighHz = 3000;
    CParameterComplexDouble p(nullptr, {0.0, 0.0}, "Level");
    p.SetRange(0, 100);
    host.Settings.Amplitude = 100;
    auto c = Context(host, reader, 51, 2000);
    GenerateRhythmicKeyPoints(c, &p);
    EXPECT_EQ(c.Stats.Blocks, 1); // shorter than 4 s: one block of what was delivered
    EXPECT_EQ(c.Stats.FilteredBlocks, 1);
    EXPECT_EQ(c.Stats.DividedBlocks, 1);
    const auto keys = Keys(p);
    ASSERT_EQ(keys.size(), 6u); // first, three clicks (filter delay ~5.6 ms), silence, last
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(keys[std::size_t(k + 1)].first * 2000, 300 + 500 * k, 12) << k;
}

TEST(BeatAnalysis, OverlappedOnlyShiftsByTheGapAndPutsSilenceAtItsEnd) {
    FakeReader reader;
    reader.Samples = Clicks({200, 700}, 1000);
    FakeHost host;
    host.Settings.Distribution = 2;
    host.Settings.Silence = 10;
    host.Settings.Amplitude = 80;
    CParameterComplexDouble p(nullptr, {0.0, 0.0}, "Level");
    p.SetRange(0, 100);
    auto c = Context(host, reader, 76, 1000); // owner 3 s
    c.Timeline.AudioStartMs = 1000;           // audio starts 1 s after the owner
    GenerateRhythmicKeyPoints(c, &p);
    const auto keys = Keys(p);
    const double e = 75 * 1000.0 / 25;
    ASSERT_GE(keys.size(), 5u);
    EXPECT_DOUBLE_EQ(keys[1].first * e, 1000);
    EXPECT_EQ(keys[1].second, 10);
    EXPECT_NEAR(keys[2].first * e, 1200, 1);
    EXPECT_NEAR(keys[3].first * e, 1700, 1);
    EXPECT_EQ(reader.Seeks, 0);
}

TEST(BeatAnalysis, EscapeAndReadFailuresKeepTheBeatsFound) {
    const auto samples = Clicks({1000, 5000, 9000}, 12000);
    for (int variant = 0; variant < 2; ++variant) {
        FakeReader reader;
        reader.Samples = samples;
        FakeHost host;
        host.Settings.Amplitude = 100;
        if (variant == 0)
            host.EscapeAtPump = 3; // after the run's first pump and the first block
        else
            reader.FailAfterReads = 1;
        CParameterComplexDouble p(nullptr, {0.0, 0.0}, "Level");
        p.SetRange(0, 100);
        auto c = Context(host, reader, 301, 12000);
        GenerateRhythmicKeyPoints(c, &p);
        EXPECT_TRUE(c.Stats.Stopped) << variant;
        EXPECT_EQ(c.Stats.Blocks, 1) << variant;
        const auto keys = Keys(p);
        ASSERT_EQ(keys.size(), 4u) << variant; // first, the beat at 1 s, its silence, last
        EXPECT_NEAR(keys[1].first * 12000, 1000, 1) << variant;
    }
}

TEST(BeatAnalysis, BadAudioAndReaders) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> samples;
        bool initOk;
        double extraMs;
        int status, keys;
    };
    const std::vector<Case> cases{
        {"no samples", {}, true, 0, 0, 2},
        {"one sample", {1000}, true, 0, 0, 2},
        {"all zero", std::vector<std::int16_t>(441000), true, 0, 0, 2},
        {"reader not ready", Clicks({500}, 1000), false, 0, 1, 3},
        {"reader gives more", Clicks({500, 4500, 8500}, 10000), true, 700, 0, 6},
    };
    for (const Case& k : cases) {
        FakeReader reader;
        reader.Samples = k.samples;
        reader.InitOk = k.initOk;
        reader.ExtraMs = k.extraMs;
        FakeHost host;
        host.Settings.Amplitude = 100;
        CParameterComplexDouble p(nullptr, {0.0, 0.0}, "Level");
        p.SetRange(0, 100);
        InsertDoubleKeyPoint(&p, 1, 0.5, 50);
        auto c = Context(host, reader, 251, 10000);
        GenerateRhythmicKeyPoints(c, &p);
        EXPECT_EQ(c.Status, k.status) << k.name;
        EXPECT_EQ(int(p.GetKeyPointCount()), k.keys) << k.name;
    }
    // Ten hours: the block count and byte counts need 64 bits (no block is analysed here).
    FakeReader reader;
    FakeHost host;
    CParameterComplexDouble p(nullptr, {0.0, 0.0}, "Level");
    auto c = Context(host, reader, 900001, 36e6);
    GenerateRhythmicKeyPoints(c, &p);
    EXPECT_EQ(c.Status, 0);
    EXPECT_EQ(c.Stats.Blocks, 0);
}

TEST(BeatAnalysis, TheSelectedRange) {
    const auto samples = Clicks({500, 1500, 2500, 3500}, 4000);
    // The whole owner counts as no range: every inner key is replaced.
    {
        FakeReader reader;
        reader.Samples = samples;
        FakeHost host;
        host.Settings.Amplitude = 100;
        CParameterComplexDouble p(nullptr, {0.0, 0.0}, "Level");
        p.SetRange(0, 100);
        InsertDoubleKeyPoint(&p, 1, 0.1, 50);
        auto c = Context(host, reader, 101, 4000);
        c.Timeline.RangeStart = 0, c.Timeline.RangeEnd = 100;
        GenerateRhythmicKeyPoints(c, &p);
        EXPECT_EQ(c.Status, 0);
        EXPECT_EQ(p.GetKeyPointCount(), 2 + 4 + 1);
    }
    // An empty range is refused.
    {
        FakeReader reader;
        reader.Samples = samples;
        FakeHost host;
        CParameterComplexDouble p(nullptr, {0.0, 0.0}, "Level");
        auto c = Context(host, reader, 101, 4000);
        c.Timeline.RangeStart = c.Timeline.RangeEnd = 30;
        GenerateRhythmicKeyPoints(c, &p);
        EXPECT_EQ(c.Status, 2);
        EXPECT_EQ(host.Messages, std::vector<int>{kMsgWorkAreaNotDefined});
        EXPECT_EQ(p.GetKeyPointCount(), 2);
    }
    // A range inside: keys outside it stay, the audio is read from the range's start.
    {
        FakeReader reader;
        reader.Samples = samples;
        FakeHost host;
        host.Settings.Amplitude = 100;
        CParameterComplexDouble p(nullptr, {0.0, 0.0}, "Level");
        p.SetRange(0, 100);
        InsertDoubleKeyPoint(&p, 1, 0.1, 50);  // 400 ms, before the range
        InsertDoubleKeyPoint(&p, 2, 0.5, 60);  // 2000 ms, inside: removed
        InsertDoubleKeyPoint(&p, 3, 0.95, 70); // 3800 ms, after
        auto c = Context(host, reader, 101, 4000);
        c.Timeline.RangeStart = 25, c.Timeline.RangeEnd = 75; // 1000 to 3000 ms
        GenerateRhythmicKeyPoints(c, &p);
        EXPECT_DOUBLE_EQ(reader.SeekMs, 1000);
        const auto keys = Keys(p);
        std::vector<double> ms;
        for (const auto& k : keys)
            ms.push_back(k.first * 4000);
        ASSERT_EQ(keys.size(), 8u) << ::testing::PrintToString(ms);
        EXPECT_EQ(keys[1].second, 50);
        // The range's start with the value before it, the beats inside, its end with the value
        // after it.
        EXPECT_DOUBLE_EQ(ms[2], 1000);
        EXPECT_EQ(keys[2].second, 50);
        EXPECT_NEAR(ms[3], 1500, 1);
        EXPECT_NEAR(ms[4], 2500, 1);
        EXPECT_DOUBLE_EQ(ms[5], 3000);
        EXPECT_EQ(keys[5].second, 70);
        EXPECT_DOUBLE_EQ(ms[6], 3800);
    }
}

TEST(BeatAnalysis, DoubleAndIntegerDifferOnlyInRoundingAndClamping) {
    const auto samples = Clicks({500, 1500}, 2000, 9000);
    struct Row {
        int divider;
        double amplitude;
    };
    for (const Row r : {Row{1, 33}, Row{1, 25.3}}) {
        FakeReader rd, rl;
        rd.Samples = rl.Samples = samples;
        FakeHost hd, hl;
        hd.Settings.Amplitude = hl.Settings.Amplitude = r.amplitude;
        hd.Settings.Distribution = hl.Settings.Distribution = 0;
        CParameterComplexDouble d(nullptr, {0.0, 0.0}, "Level");
        d.SetDivider(r.divider);
        d.SetRange(0, 30); // the peak is clamped to the maximum
        CParameterComplexLong l(nullptr, {0, 0}, "Level");
        l.SetDivider(r.divider);
        l.SetRange(0, 30);
        auto cd = Context(hd, rd, 51, 2000), cl = Context(hl, rl, 51, 2000);
        GenerateRhythmicKeyPoints(cd, &d);
        GenerateRhythmicKeyPoints(cl, &l);
        ASSERT_EQ(d.GetKeyPointCount(), l.GetKeyPointCount());
        ASSERT_EQ(d.GetKeyPointCount(), 5);
        for (int i = 0; i < d.GetKeyPointCount(); ++i) {
            const double dv = d.GetPoints()[std::size_t(i)]->m_Value;
            EXPECT_EQ(d.GetPoints()[std::size_t(i)]->m_Position,
                      l.GetPoints()[std::size_t(i)]->m_Position);
            EXPECT_LE(dv, 30);
            EXPECT_EQ(l.GetPoints()[std::size_t(i)]->m_Value, std::lround(dv)) << i;
        }
    }
}

std::vector<BeatMark> M(std::initializer_list<std::tuple<double, int, int>> rows) {
    std::vector<BeatMark> v;
    for (auto [t, e, k] : rows)
        v.push_back({t, e, k});
    return v;
}
std::vector<int> KeptOf(const std::vector<BeatMark>& v) {
    std::vector<int> k;
    for (const BeatMark& m : v)
        k.push_back(m.Kept);
    return k;
}

TEST(BeatStages, DropoutTimeAndSmoothing) {
    // Dropout 50 % of 100: weak marks are dropped; the mark at 300 finds no kept mark between
    // 100 and 200.0001 ms back, so the nearest dropped one there (150) is kept again.
    auto d = M({{0, 100, 1}, {100, 20, 1}, {150, 30, 1}, {300, 90, 1}});
    ApplyDropoutRule(d, 50, 100, 100);
    EXPECT_EQ(KeptOf(d), (std::vector<int>{1, 0, 1, 1}));

    // Time rules: min 100 ms clears a kept mark too close; max 1000 ms fills a long gap with
    // interpolated energies.
    auto t = M({{0, 0, 1}, {50, 40, 1}, {300, 40, 1}, {2500, 80, 1}, {2600, 0, 1}});
    ApplyTimeRules(t, 100, 1000, 2500);
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(KeptOf(t), (std::vector<int>{1, 0, 1, 1, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(t[3].Time, 1300);
    EXPECT_EQ(t[3].Energy, 58); // 40 + 1000 / 2200 × 40
    EXPECT_DOUBLE_EQ(t[4].Time, 2300);

    // Smoothing 10 % of 100 (limit 11): a flat run is kept only at its ends; with peaks kept, a
    // turning point ends the run.
    auto s = M({{0, 50, 1}, {1, 52, 1}, {2, 54, 1}, {3, 56, 1}, {4, 90, 1}});
    ApplySmoothing(s, 10, false, 100);
    EXPECT_EQ(KeptOf(s), (std::vector<int>{1, 0, 0, 1, 1}));
    auto peaks = M({{0, 50, 1}, {1, 55, 1}, {2, 50, 1}, {3, 55, 1}});
    ApplySmoothing(peaks, 10, true, 100);
    EXPECT_EQ(KeptOf(peaks), (std::vector<int>{1, 1, 1, 1}));
    ApplySmoothing(peaks, 10, false, 100);
    EXPECT_EQ(KeptOf(peaks), (std::vector<int>{1, 0, 0, 1}));
    ApplySmoothing(peaks, 0, false, 100); // below 1 %: nothing
}

TEST(BeatStages, PeakScanAndReadAudio) {
    // Half 3: a peak ends after three more positive samples; 100 zeros end an open peak; the cut
    // (total / peaks / 100) drops nothing here.
    std::vector<std::int16_t> d(300, 0);
    for (int i : {5, 6, 7, 8, 9})
        d[std::size_t(i)] = 10;
    d[150] = 4;
    const auto marks = ScanPeaks(d.data(), int(d.size()), 2.0, 3);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].Time, 10);
    EXPECT_EQ(marks[0].Energy, 40);
    EXPECT_EQ(marks[1].Time, 18); // the fifth sample opens a new peak, ended by the zeros
    EXPECT_EQ(marks[2].Time, 300);

    FakeReader reader;
    reader.Samples.assign(44100, 1);
    EXPECT_EQ(ReadAudioMs(reader, 400, 88200), 400);
    EXPECT_EQ(ReadAudioMs(reader, 400, 88200), 400); // already buffered: nothing asked
    EXPECT_EQ(reader.Reads, 1);
    EXPECT_EQ(ReadAudioMs(reader, 2000, 88200), 1000); // the audio ends
    reader.FailAfterReads = 0;
    reader.Buffer.clear();
    EXPECT_EQ(ReadAudioMs(reader, 10, 88200), -1);
}

} // namespace
