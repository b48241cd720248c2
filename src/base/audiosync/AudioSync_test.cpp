/*
 * Checks audio synchronisation on sound built in memory, from whole searches down to their
 * building blocks. Noise makes repeatable sound from a seed, Concat puts silence in front of it,
 * and MemorySource serves the result as a media file would, recording how it was read. The first
 * tests run SyncSourcesByAudio on two such sources; the later ones call the scan, the comparer,
 * the confirmation and the accumulator directly. Sound is taken as 8000 Hz mono throughout, so 8
 * samples make a millisecond.
 */
#include "base/audiosync/AudioSync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qc {
namespace {

// Audio held in memory, read the way a media file delivers it.
class MemorySource : public IAudioSyncSource {
public:
    explicit MemorySource(std::vector<std::int16_t> samples) : m_samples(std::move(samples)) {}
    // Position 2000 ms becomes sample 16000. Clamping to the end keeps m_position within the data,
    // without which the subtraction in ReadAudio would wrap round; a read after a seek past the
    // end delivers nothing.
    HRESULT SeekAudio(double positionMs) override {
        m_position = std::min(m_samples.size(), static_cast<std::size_t>(positionMs * 8));
        ++seeks;
        return S_OK;
    }
    // Replaces the contents of samples and moves on by what was delivered. Near the end the read
    // is shorter than asked and still succeeds; only a read that delivers nothing returns false.
    bool ReadAudio(double durationMs, std::vector<std::int16_t>& samples) override {
        largestReadMs = std::max(largestReadMs, durationMs);
        // Adding 0.5 rounds to the nearest sample, so a duration slightly under 500 ms through
        // rounding errors still gives 4000 samples.
        const std::size_t n =
            std::min(m_samples.size() - m_position, static_cast<std::size_t>(durationMs * 8 + 0.5));
        samples.assign(m_samples.begin() + m_position, m_samples.begin() + m_position + n);
        m_position += n;
        return n > 0;
    }
    double GetDuration() override { return m_samples.size() / 8.0; }
    int seeks = 0;
    // Holds the longest duration asked for, not delivered, so an oversized request shows even when
    // little sound is left.
    double largestReadMs = 0;

private:
    std::vector<std::int16_t> m_samples;
    std::size_t m_position = 0;
};

// A linear congruential generator whose unsigned arithmetic wraps by design. Equal seeds give
// equal sound, and a shorter count gives the beginning of the longer one; tests use different
// seeds where the sounds must not match.
std::vector<std::int16_t> Noise(std::size_t count, unsigned seed, double amplitude = 8000) {
    std::vector<std::int16_t> samples(count);
    unsigned x = seed * 2654435761u + 1;
    for (auto& s : samples) {
        x = x * 1664525u + 1013904223u;
        // The upper 16 bits are centred on zero and scaled: with amplitude 8000 the samples run
        // from -8000 to 7999.
        s = static_cast<std::int16_t>((static_cast<int>(x >> 16) - 32768) * amplitude / 32768);
    }
    return samples;
}

std::vector<std::int16_t> Concat(std::vector<std::int16_t> a, const std::vector<std::int16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(AudioSync, FindsShiftInBothDirections) {
    const auto noise = Noise(30 * 8000, 1);
    const auto silence = std::vector<std::int16_t>(2 * 8000, 0);
    struct {
        std::vector<std::int16_t> first, second;
        double offset;
    } cases[] = {
        {noise, noise, 0},
        {noise, Concat(silence, noise), 2000},
        {Concat(silence, noise), noise, -2000},
    };
    for (auto& c : cases) {
        MemorySource first(c.first), second(c.second);
        AudioSyncResult result = SyncSourcesByAudio(false, first, second, nullptr);
        ASSERT_TRUE(result.found) << c.offset;
        EXPECT_NEAR(result.offsetMs, c.offset, 0.125);
        // The same sources are used again as the first search left them, so a search must not
        // count on finding them at their start.
        AudioSyncResult accurate = SyncSourcesByAudio(true, first, second, nullptr);
        EXPECT_TRUE(accurate.found);
        EXPECT_LE(first.largestReadMs, 500); // audio is read in pieces of at most 500 ms
        EXPECT_LE(second.largestReadMs, 500);
    }
}

TEST(AudioSync, MinuteLongSourcesAreReadInBoundedPieces) {
    const auto noise = Noise(60 * 8000, 11);
    // The 40000 zero samples in front are 5000 ms of silence, which is the offset expected below.
    MemorySource first(noise), second(Concat(std::vector<std::int16_t>(5 * 8000, 0), noise));
    AudioSyncResult result = SyncSourcesByAudio(true, first, second, nullptr);
    ASSERT_TRUE(result.found);
    EXPECT_NEAR(result.offsetMs, 5000, 0.125);
    // The second source lasts 65 s, so reading it whole would show up here as a request of 65000
    // ms.
    EXPECT_LE(second.largestReadMs, 500);
}

TEST(AudioSync, NothingToFind) {
    // Two seeds give unrelated noise of equal length and loudness, so only the content can tell
    // them apart.
    MemorySource noise(Noise(30 * 8000, 2)), other(Noise(30 * 8000, 3));
    EXPECT_FALSE(SyncSourcesByAudio(false, noise, other, nullptr).found);
    MemorySource silentA(std::vector<std::int16_t>(20 * 8000, 0)),
        silentB(std::vector<std::int16_t>(20 * 8000, 0));
    EXPECT_FALSE(
        SyncSourcesByAudio(false, silentA, silentB, nullptr).found); // mean 0: no candidate
    // An empty source is tried on each side in turn, because the first supplies the reference and
    // the second is scanned for it.
    MemorySource empty({}), some(Noise(8000, 4));
    EXPECT_FALSE(SyncSourcesByAudio(false, empty, some, nullptr).found);
    MemorySource some2(Noise(8000, 4)), empty2({});
    EXPECT_FALSE(SyncSourcesByAudio(false, some2, empty2, nullptr).found);
    // A second source shorter than the reference gives no candidate.
    MemorySource longFirst(Noise(12 * 8000, 5)), shortSecond(Noise(4 * 8000, 5));
    EXPECT_FALSE(SyncSourcesByAudio(false, longFirst, shortSecond, nullptr).found);
}

TEST(AudioSync, PassesOverTheFirstSource) {
    // The seeds differ so that no pass finds a match, which would end the search before the first
    // source is used up.
    MemorySource first(Noise(25 * 8000, 6)), second(Noise(15 * 8000, 7));
    std::vector<std::uint64_t> referenceEnds; // the held reference at the end of each collection
    AudioSyncResult result = SyncSourcesByAudio(
        false, first, second, [&](std::int32_t zero, std::uint64_t current, std::uint64_t total) {
            EXPECT_EQ(zero, 0);
            // The callback serves both phases, and a total of 10000 marks the reports made while a
            // reference is collected.
            if (total != 10000)
                return; // a report of the scan
            // Each collection starts again from its first piece.
            if (referenceEnds.empty() || current < referenceEnds.back())
                referenceEnds.push_back(current);
            else
                referenceEnds.back() = current;
        });
    EXPECT_FALSE(result.found);
    // References of 10 s, 10 s and the last 5 s: passes start at 0, 10000 and 20000 ms.
    EXPECT_EQ(referenceEnds, (std::vector<std::uint64_t>{10000, 10000, 5000}));
    // The second source is rewound once for each of the three references.
    EXPECT_EQ(second.seeks, 3);
}

TEST(AudioSync, NewestOfThreeConfirmedCandidatesWins) {
    // 3200 samples are 400 ms, the length of the reference and of each copy of it.
    const std::size_t k = 3200;
    const auto reference16 = Noise(k, 8);
    std::vector<float> reference(k);
    for (std::size_t i = 0; i < k; ++i)
        reference[i] = reference16[i] / 32768.0f;
    // Four copies, each quieter than the one before, at 1, 3, 5 and 7 reference lengths.
    std::vector<std::int16_t> second(10 * k, 0);
    // Copy number c starts at sample (2c + 1) * 3200, so the four begin at 400, 1200, 2000 and
    // 2800 ms with a silent gap of 400 ms after each.
    const double gains[] = {1.0, 0.9, 0.8, 0.7};
    for (int c = 0; c < 4; ++c)
        for (std::size_t i = 0; i < k; ++i)
            second[(2 * c + 1) * k + i] = static_cast<std::int16_t>(reference16[i] * gains[c]);
    MemorySource source(second);
    AudioSyncSearch search;
    // The search holds a plain pointer to these samples, so the vector must stay alive and keep
    // its size until the scan is over.
    search.reference = reference.data();
    search.referenceLength = k;
    search.budget = static_cast<std::int64_t>(second.size());
    ASSERT_EQ(ScanForReference(0.55, source, search, k, 2 * k, nullptr), kScanFound);
    ASSERT_EQ(search.candidates.size(), 3u);
    // 7 * 3200 / 8 is 2800 ms, the start of the quietest copy. The last entry of the list lies at
    // 1200 ms, the copy with gain 0.9, hence its higher peak.
    EXPECT_DOUBLE_EQ(search.foundTimeMs, 7.0 * k / 8); // the newest, not the highest peak
    EXPECT_DOUBLE_EQ(search.candidates.back().timeMs, 3.0 * k / 8);
    EXPECT_LT(search.foundPeak, search.candidates.back().peak);
}

TEST(AudioSync, ComparerAndConfirmation) {
    CAudioComparer comparer;
    std::vector<float> a(3200), b(3200), half(3200);
    auto na = Noise(3200, 9), nb = Noise(3200, 10);
    for (int i = 0; i < 3200; ++i) {
        a[i] = na[i] / 32768.0f;
        b[i] = nb[i] / 32768.0f;
        // The same waveform at half the volume: its distance must stay clearly below that of
        // unrelated noise, though it need not be 0.
        half[i] = a[i] * 0.5f;
    }
    EXPECT_DOUBLE_EQ(comparer.Distance(a.data(), a.size(), a.data(), a.size()), 0);
    EXPECT_NEAR(comparer.Distance(a.data(), a.size(), b.data(), b.size()), 7.07, 0.3);
    EXPECT_LT(comparer.Distance(a.data(), a.size(), half.data(), half.size()), 5.0);
    std::vector<float> zeros(3200, 0.0f);
    // Silence against silence must give a true 0; a NaN from dividing by zero energy would fail
    // this comparison.
    EXPECT_EQ(comparer.Distance(zeros.data(), 3200, zeros.data(), 3200), 0);

    EXPECT_TRUE(ConfirmAudioMatch(&comparer, a.data(), 3200, a.data(), 3200).confirmed);
    EXPECT_FALSE(ConfirmAudioMatch(&comparer, a.data(), 3200, b.data(), 3200).confirmed);
    EXPECT_FALSE(
        ConfirmAudioMatch(&comparer, a.data(), 3199, a.data(), 3199).confirmed); // under one block
    // Without a comparer nothing is compared: even ten unrelated samples, far under one block,
    // count as confirmed.
    EXPECT_TRUE(ConfirmAudioMatch(nullptr, a.data(), 10, b.data(), 10).confirmed);
}

TEST(AudioSync, AccumulatorHandsOutOldestAudio) {
    CAudioAccumulator accumulator;
    accumulator.Append({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Ten samples at 8 per millisecond are 1.25 ms. Taking 0.5 ms removes the first four, and
    // asking for 100 ms then yields just the six that remain.
    EXPECT_DOUBLE_EQ(accumulator.HeldDurationMs(), 1.25);
    EXPECT_EQ(accumulator.TakeOldest(0.5), (std::vector<std::int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(accumulator.TakeOldest(100).size(), 6u);
    EXPECT_EQ(accumulator.HeldDurationMs(), 0);
}

} // namespace
} // namespace qc
