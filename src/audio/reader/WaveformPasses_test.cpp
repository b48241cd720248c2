/*
 * Runs the passes over generated PCM held in memory and compares the caches with results worked
 * out separately. CPcmReader plays the reader; its onRead hook runs code in the middle of a pass,
 * on the same thread, so stops and invalidations land at a fixed read without a second thread.
 * CScriptedProgress does the same for the user's cancel, and BlockPeaks recomputes the expected
 * peaks block by block. The counts at 44100 Hz follow from reads of 80 ms, which are 3528 frames,
 * and blocks of 256 frames.
 */
#include "audio/reader/WaveformPasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qc::audio {
namespace {

// A reader that serves given interleaved PCM in reads of the asked length, and can fail a read.
class CPcmReader : public IAudioReader {
public:
    CPcmReader(std::vector<std::int16_t> pcm, int rate, int channels)
        : m_Pcm(std::move(pcm)), m_Rate(rate), m_Channels(channels) {}
    // reads counts calls from 1 and includes the failing one, so a failAtRead of -1 never fails.
    int inits = 0, reads = 0, failAtRead = -1;
    double seekedTo = -1;
    std::function<void()> onRead;

    bool InitReader(int, int, bool, bool, int, bool) override {
        ++inits;
        // Goes back to the first sample, so with this reader a Seek has an effect only after
        // InitReader.
        m_Next = 0;
        return true;
    }
    bool ReadNextBlock(double ms) override {
        // Runs before reads is raised: a hook that tests for reads == 5 acts in the sixth call.
        if (onRead)
            onRead();
        if (++reads == failAtRead)
            return false;
        const std::size_t want = std::size_t(ms * m_Rate / 1000.0 + 0.5) * std::size_t(m_Channels);
        // At the end of the PCM the read still succeeds but leaves an empty buffer, which the
        // passes take as the end of the audio.
        const std::size_t n = std::min(want, m_Pcm.size() - m_Next);
        m_Buffer.assign(reinterpret_cast<const std::uint8_t*>(m_Pcm.data() + m_Next),
                        reinterpret_cast<const std::uint8_t*>(m_Pcm.data() + m_Next + n));
        m_Next += n;
        return true;
    }
    std::size_t SkipBytes(std::size_t count) override {
        const std::size_t used = m_Buffer.size();
        m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + std::ptrdiff_t(std::min(count, used)));
        return std::min(count, used);
    }
    std::int32_t Seek(double ms) override {
        seekedTo = ms;
        m_Next = std::size_t(ms * m_Rate / 1000.0) * std::size_t(m_Channels);
        return 0;
    }
    void ClearBuffers() override { m_Buffer.clear(); }
    void Close() override { ClearBuffers(); }
    std::size_t GetUsed() const override { return m_Buffer.size(); }
    const std::uint8_t* GetCurrentData() const override { return m_Buffer.data(); }
    int GetSampleRate() const override { return m_Rate; }
    int GetChannels() const override { return m_Channels; }
    int GetGain() const override { return 32; }

private:
    std::vector<std::int16_t> m_Pcm;
    std::vector<std::uint8_t> m_Buffer;
    std::size_t m_Next = 0;
    int m_Rate, m_Channels;
};

std::vector<std::int16_t> Tone(std::size_t samples) {
    std::vector<std::int16_t> pcm(samples);
    // Scatters the values between -10000 and 10000, beginning -10000, -2081, 5838, so both signs
    // occur close together.
    for (std::size_t i = 0; i < samples; ++i)
        pcm[i] = std::int16_t((i * 7919) % 20001) - 10000;
    return pcm;
}

// The oracle of the waveform pass: the signed peak of each complete block per channel.
std::vector<std::int16_t> BlockPeaks(const std::vector<std::int16_t>& pcm, int channels, int L) {
    std::vector<std::int16_t> out;
    const std::size_t frames = pcm.size() / std::size_t(channels);
    // Only blocks with all L frames count, as in the pass; frames left over are ignored.
    for (std::size_t b = 0; (b + 1) * std::size_t(L) <= frames; ++b)
        for (int k = 0; k < channels; ++k) {
            int peak = 0;
            for (int f = 0; f < L; ++f) {
                const int s = pcm[(b * std::size_t(L) + std::size_t(f)) * std::size_t(channels) +
                                  std::size_t(k)];
                if (std::abs(s) > std::abs(peak))
                    peak = s;
            }
            out.push_back(std::int16_t(peak));
        }
    return out;
}

TEST(WaveformPasses, TenSecondsOfStereo) {
    const auto pcm = Tone(441000 * 2);
    CPcmReader reader(pcm, 44100, 2);
    WaveformCache cache;
    std::int32_t totalSeen = 0;
    // Looks at Total during the pass, while it is still the estimate of 882000 / 256 = 3445. The
    // finished pass replaces it with the 2 * 1722 peaks of the complete blocks.
    reader.onRead = [&] { totalSeen = cache.Total; };
    EXPECT_EQ(ComputeWaveformPeaks(cache, nullptr, 0, -1, &reader, 10000, 44100, 2, false), 1);
    EXPECT_EQ(totalSeen, 3445);
    EXPECT_EQ(cache.Count, 3444);
    EXPECT_EQ(cache.Total, 3444);
    EXPECT_DOUBLE_EQ(cache.Duration, 10000);
    const auto expected = BlockPeaks(pcm, 2, 256);
    ASSERT_EQ(expected.size(), 3444u);
    EXPECT_EQ(std::vector<std::int16_t>(cache.Peaks.Data(), cache.Peaks.Data() + cache.Count),
              expected);
    EXPECT_EQ(cache.OverallPeak, cache.WaveformPeak);
    EXPECT_EQ(cache.Busy.load(), 0);

    // Peaks present: the second call reads nothing.
    EXPECT_EQ(ComputeWaveformPeaks(cache, nullptr, 0, -1, &reader, 10000, 44100, 2, false), 1);
    EXPECT_EQ(reader.inits, 1);
}

TEST(WaveformPasses, SignedPeaksKeepTheEarlierOfEqualMagnitudes) {
    // Both samples lie in the single block of 256, the rest being 0. The last case shows that
    // -32768 counts as louder than 32767, which needs magnitudes wider than 16 bits.
    struct Case {
        std::int16_t first, second, peak;
    } cases[] = {{-300, 300, -300}, {200, -300, -300}, {0, 0, 0}, {-32768, 32767, -32768}};
    for (const auto& c : cases) {
        std::vector<std::int16_t> pcm(256, 0);
        pcm[10] = c.first;
        pcm[11] = c.second;
        CPcmReader reader(pcm, 44100, 1);
        WaveformCache cache;
        ASSERT_EQ(ComputeWaveformPeaks(cache, nullptr, 0, -1, &reader, 1000, 44100, 1, false), 1);
        ASSERT_EQ(cache.Count, 1);
        EXPECT_EQ(cache.Peaks.Data()[0], c.peak);
        EXPECT_EQ(cache.OverallPeak, c.peak);
    }
}

// Inputs the pass cannot divide by are refused; a reader that stops early completes the pass
// with what it gave; channel counts beyond the inline room work.
TEST(WaveformPasses, RefusedInputsShortReadsAndWideProjects) {
    CPcmReader reader(Tone(1000), 300, 1);
    WaveformCache cache;
    // A rate of 300, no duration and no reader are each refused before a reader is touched, so the
    // cache is still empty for the failing reader below.
    EXPECT_EQ(ComputeWaveformPeaks(cache, nullptr, 0, -1, &reader, 1000, 300, 1, false), 0);
    EXPECT_EQ(ComputeWaveformPeaks(cache, nullptr, 0, -1, &reader, 0, 44100, 1, false), 0);
    EXPECT_EQ(ComputeWaveformPeaks(cache, nullptr, 0, -1, nullptr, 1000, 44100, 1, false), 0);
    EXPECT_EQ(reader.inits, 0);

    const auto pcm = Tone(44100);
    CPcmReader failing(pcm, 44100, 1);
    failing.failAtRead = 3; // two blocks of 80 ms arrive
    EXPECT_EQ(ComputeWaveformPeaks(cache, nullptr, 0, -1, &failing, 1000, 44100, 1, false), 1);
    // 7056 frames make 27 blocks. Counting each read alone would give only 13 + 13, so this also
    // shows that a block may span two reads.
    EXPECT_EQ(cache.Count, (2 * 3528) / 256);
    EXPECT_EQ(cache.Total, cache.Count);

    // Three blocks in 64 channels make 192 peaks, and the audio ends long before the 1000 ms
    // announced.
    const auto wide = Tone(64 * 256 * 3);
    CPcmReader many(wide, 44100, 64);
    WaveformCache wideCache;
    EXPECT_EQ(ComputeWaveformPeaks(wideCache, nullptr, 0, -1, &many, 1000, 44100, 64, false), 1);
    EXPECT_EQ(
        std::vector<std::int16_t>(wideCache.Peaks.Data(), wideCache.Peaks.Data() + wideCache.Count),
        BlockPeaks(wide, 64, 256));
}

// Reports a cancel from the given pump on, so a test can fix the read at which the user gives up.
class CScriptedProgress : public IWaveformProgress {
public:
    explicit CScriptedProgress(int cancelAtPump) : m_CancelAt(cancelAtPump) {}
    void SetPos(int) override {}
    void PumpMessages() override { ++m_Pumps; }
    bool IsCanceled() override { return m_Pumps >= m_CancelAt; }

private:
    int m_CancelAt, m_Pumps = 0;
};

TEST(WaveformPasses, CancelsFromTheDisplayAndTheBackgroundWorker) {
    const auto pcm = Tone(441000);
    std::uint32_t shownText = 0;
    SetWaveformProgressFactory([&](std::uint32_t text) {
        shownText = text;
        return std::make_unique<CScriptedProgress>(2);
    });
    CPcmReader reader(pcm, 44100, 1);
    WaveformCache cache;
    EXPECT_EQ(ComputeWaveformPeaks(cache, nullptr, 0, -1, &reader, 10000, 44100, 1, false), 2);
    EXPECT_EQ(shownText, kCreatingPeaksText);
    // The display is pumped after every 20 reads and cancels at the second pump; the whole audio
    // would fill 125 reads.
    EXPECT_EQ(reader.reads, 40);
    EXPECT_EQ(cache.Count, 0);
    EXPECT_EQ(cache.Dirty.load(), 1);
    // The peak-only pass keeps what it found before the cancel.
    CPcmReader again(Tone(8000 * 50), 8000, 1);
    EXPECT_FALSE(ComputeOverallPeak(cache, false, 0, -1, &again, 50000, 8000, 1));
    // Reads last one second here, so the cancel comes after 40 of the 50 seconds.
    EXPECT_EQ(again.reads, 40);
    EXPECT_EQ(shownText, kReadingPeaksText);
    EXPECT_NE(cache.OverallPeak, 0);
    // The factory is shared by the whole program and refers to shownText, so it must be gone
    // before this test returns.
    SetWaveformProgressFactory(nullptr);

    // Background: the worker's stop word.
    std::atomic<std::int32_t> stop{0};
    WaveformJobOwner owner;
    WaveformCache display, own;
    WaveformJobLink link{&display, &owner, 0, 0.0, &stop, 1};
    CPcmReader background(pcm, 44100, 1);
    // The stop is set while the sixth read is served. That read is still counted and published
    // before the pass sees the stop, which gives the display 6 * 3528 / 256 = 82 peaks.
    background.onRead = [&] {
        if (background.reads == 5)
            stop = 1;
    };
    EXPECT_EQ(ComputeWaveformPeaks(own, &link, 0, -1, &background, 10000, 44100, 1, true), 2);
    EXPECT_EQ(own.Dirty.load(), 1);
    EXPECT_EQ(own.Count, 0);
    EXPECT_TRUE(owner.SourcePaneRefresh);
    EXPECT_FALSE(owner.TimelineRefresh);
    EXPECT_GT(display.Count, 0); // progress was published before the stop

    // Background: the display cache turned dirty at level 10.
    stop = 0;
    WaveformCache display2, own2;
    WaveformJobLink link2{&display2, &owner, 0, 0.0, &stop, 1};
    CPcmReader dirtying(pcm, 44100, 1);
    // The display turns dirty in the fourth read. The pass then sleeps 1 ms for each of the ten
    // levels and ends as cancelled, although the stop word stays 0.
    dirtying.onRead = [&] {
        if (dirtying.reads == 3)
            display2.Invalidate(10);
    };
    EXPECT_EQ(ComputeWaveformPeaks(own2, &link2, 0, -1, &dirtying, 10000, 44100, 1, false), 2);
    EXPECT_EQ(own2.Count, 0);
    EXPECT_LE(display2.InvalidationLevel.load(), 0);

    // A window of the audio.
    WaveformCache display3, own3;
    // One second from 2000 ms on, out of ten. The reader itself would go on past the window, so
    // the 172 peaks below show that the pass stops at its end.
    WaveformJobLink link3{&display3, &owner, 1, 2000.0, &stop, 1};
    CPcmReader windowed(pcm, 44100, 1);
    EXPECT_EQ(ComputeWaveformPeaks(own3, &link3, 0, -1, &windowed, 1000, 44100, 1, false), 1);
    EXPECT_EQ(windowed.seekedTo, 2000.0);
    EXPECT_EQ(own3.Count, 44100 / 256);
    EXPECT_TRUE(owner.TimelineRefresh);
}

TEST(WaveformPasses, CopiesRespectDirtyTargets) {
    const auto pcm = Tone(44100);
    CPcmReader reader(pcm, 44100, 1);
    WaveformCache source;
    ASSERT_EQ(ComputeWaveformPeaks(source, nullptr, 0, -1, &reader, 1000, 44100, 1, false), 1);

    WaveformCache target;
    CopyWaveformCache(target, source);
    EXPECT_EQ(target.Count, source.Count);
    EXPECT_EQ(std::memcmp(target.Peaks.Data(), source.Peaks.Data(), 2 * std::size_t(source.Count)),
              0);
    EXPECT_EQ(target.OverallPeak, source.OverallPeak);

    const std::int32_t count = source.Count;
    const std::int16_t first = source.Peaks.Data()[0];
    // Source and target are the same object here, which takes the path without sizing or copying.
    CopyWaveformCache(source, source);
    EXPECT_EQ(source.Count, count);
    EXPECT_EQ(source.Peaks.Data()[0], first);

    WaveformCache dirty;
    // The copy must leave the level at 2 as well as bring no peaks, so that a pending invalidation
    // is not lost.
    dirty.Invalidate(2);
    CopyWaveformCache(dirty, source);
    EXPECT_EQ(dirty.Count, 0);
    EXPECT_EQ(dirty.InvalidationLevel.load(), 2);
}

} // namespace
} // namespace qc::audio
