/*
 * Finds the time shift between two recordings by searching the second for a stretch of sound from
 * the first. SyncSourcesByAudio gathers a reference through the accumulator and passes it to
 * ScanForReference, which reads the second source from its start through a sliding window. Each
 * window is correlated by FFT, and peaks that stand out are checked block by block before they
 * become candidates. If the scan ends without a candidate, the next stretch of the first source
 * becomes the reference. The scan reports through the AudioSyncSearch it is given, whose reference
 * pointer must stay valid throughout.
 */
#include "base/audiosync/AudioSync.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace qc {
namespace {

// 10 s are 80000 samples, which ConfirmAudioMatch splits into 25 blocks.
constexpr double kReferenceMs = 10000;
// A new reference is begun just while its start lies below this, so full references start at 0,
// 10, 20, 30, 40 and 50 s.
constexpr double kLastReferenceStartMs = 60000;
constexpr double kReadPieceMs = 500;
constexpr std::uint64_t kConfirmBlock = 3200; // 0.4 s
constexpr double kAlikeDistance = 5.0;
constexpr std::size_t kMaxCandidates = 3;

std::size_t SamplesOfMs(double ms) {
    return static_cast<std::size_t>(std::llround(ms * kSyncSampleRate / 1000.0));
}

// FFTW's planner is not thread-safe; plans are made and destroyed under one lock.
std::mutex& PlannerLock() {
    static std::mutex lock;
    return lock;
}

// Memory from fftwf_malloc has to go back through fftwf_free, not delete or free.
struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};

// Cross-correlation of a reference of K samples with windows of up to W samples by FFT: output k (0
// ≤ k < B) is Σ reference[i] × window[i + k − K], window samples outside 0 … B−1 counting as 0.
class CCrossCorrelation {
public:
    // Plans refer to the buffers, which are released after this body. A plan is null when Init was
    // not run or failed early.
    ~CCrossCorrelation() {
        std::lock_guard<std::mutex> lock(PlannerLock());
        if (m_forward)
            fftwf_destroy_plan(m_forward);
        if (m_inverse)
            fftwf_destroy_plan(m_inverse);
    }
    // The transform length; 0 when it cannot be had.
    static std::size_t WorkSize(std::uint64_t k, std::uint64_t w) {
        if (k == 0 || w == 0 || k > (1u << 26) || w > (1u << 27))
            return 0;
        std::size_t n = 1;
        while (n < k + w)
            n <<= 1;
        return n;
    }
    // Prepares the plans and the reference's spectrum once, so that each window costs two
    // transforms. Needs k to be at most n, and is meant for a fresh object: a second call would
    // overwrite the plan handles.
    bool Init(std::size_t n, const float* reference, std::uint64_t k) {
        m_n = n;
        m_k = k;
        m_real.reset(static_cast<float*>(fftwf_malloc(sizeof(float) * n)));
        // A real transform of n samples has n / 2 + 1 distinct complex values; the rest mirror
        // them.
        m_spectrum.reset(
            static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1))));
        m_refSpectrum.reset(
            static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (n / 2 + 1))));
        if (!m_real || !m_spectrum || !m_refSpectrum)
            return false;
        {
            std::lock_guard<std::mutex> lock(PlannerLock());
            m_forward = fftwf_plan_dft_r2c_1d(static_cast<int>(n), m_real.get(), m_spectrum.get(),
                                              FFTW_ESTIMATE);
            m_inverse = fftwf_plan_dft_c2r_1d(static_cast<int>(n), m_spectrum.get(), m_real.get(),
                                              FFTW_ESTIMATE);
        }
        if (!m_forward || !m_inverse)
            return false;
        // Filled after planning, because FFTW's planner may overwrite its arrays with some flags.
        std::fill(m_real.get(), m_real.get() + n, 0.0f);
        std::copy(reference, reference + k, m_real.get());
        fftwf_execute(m_forward);
        // Correlate reuses m_spectrum for each window, so the reference's values are kept apart.
        std::memcpy(m_refSpectrum.get(), m_spectrum.get(), sizeof(fftwf_complex) * (n / 2 + 1));
        return true;
    }
    // Fills output[0 … B−1].
    bool Correlate(const float* window, std::size_t b, float* output) {
        // Without this room, positive and negative lags would share the same places in the result.
        if (b + m_k > m_n)
            return false;
        // The buffer still holds the previous inverse transform, and the part behind the window
        // must be zero padding.
        std::fill(m_real.get(), m_real.get() + m_n, 0.0f);
        std::copy(window, window + b, m_real.get());
        fftwf_execute(m_forward);
        for (std::size_t i = 0; i < m_n / 2 + 1; ++i) {
            // conj(R) × W gives Σ r[i] w[i + lag] at index lag (negative lags wrap to the end).
            const float rr = m_refSpectrum.get()[i][0], ri = -m_refSpectrum.get()[i][1];
            const float wr = m_spectrum.get()[i][0], wi = m_spectrum.get()[i][1];
            m_spectrum.get()[i][0] = rr * wr - ri * wi;
            m_spectrum.get()[i][1] = rr * wi + ri * wr;
        }
        fftwf_execute(m_inverse);
        // FFTW does not normalise: a forward and an inverse transform together multiply by m_n.
        const float scale = 1.0f / static_cast<float>(m_n);
        for (std::size_t k = 0; k < b; ++k) {
            // Shifts the lags so that the output index marks the end of the match. With m_n =
            // 262144 and m_k = 80000, output[0] is lag -80000 at place 182144, and output[80000]
            // is lag 0 at place 0.
            const std::int64_t lag = static_cast<std::int64_t>(k) - static_cast<std::int64_t>(m_k);
            const std::size_t at =
                lag >= 0 ? static_cast<std::size_t>(lag) : m_n - static_cast<std::size_t>(-lag);
            output[k] = m_real.get()[at] * scale;
        }
        return true;
    }

private:
    std::size_t m_n = 0;
    std::uint64_t m_k = 0;
    std::unique_ptr<float, FftwFree> m_real;
    std::unique_ptr<fftwf_complex, FftwFree> m_spectrum;
    std::unique_ptr<fftwf_complex, FftwFree> m_refSpectrum;
    fftwf_plan m_forward = nullptr;
    fftwf_plan m_inverse = nullptr;
};

void Report(const AudioSyncProgress& progress, std::uint64_t current, std::uint64_t total) {
    if (progress)
        progress(0, current, total);
}

} // namespace

void CAudioAccumulator::Append(const std::vector<std::int16_t>& samples) {
    m_samples.insert(m_samples.end(), samples.begin(), samples.end());
}

double CAudioAccumulator::HeldDurationMs() const {
    return m_samples.size() * 1000.0 / kSyncSampleRate;
}

std::vector<std::int16_t> CAudioAccumulator::TakeOldest(double durationMs) {
    const std::size_t count = std::min(SamplesOfMs(durationMs), m_samples.size());
    std::vector<std::int16_t> part(m_samples.begin(),
                                   m_samples.begin() + static_cast<std::ptrdiff_t>(count));
    m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(count));
    return part;
}

// Compares the common length. The early return avoids dividing by zero when both blocks are
// silent; if just one is silent, the difference equals the other's norm and the distance is 10.
double CAudioComparer::Distance(const float* a, std::size_t lengthA, const float* b,
                                std::size_t lengthB) const {
    const std::size_t n = std::min(lengthA, lengthB);
    double diff = 0, energyA = 0, energyB = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        diff += d * d;
        energyA += static_cast<double>(a[i]) * a[i];
        energyB += static_cast<double>(b[i]) * b[i];
    }
    const double norm = std::sqrt(energyA) + std::sqrt(energyB);
    if (norm <= 1e-12)
        return 0;
    return 10.0 * std::sqrt(diff) / norm;
}

// Reads in pieces of at most 500 ms and stops quietly when the source runs dry, so callers must
// look at how far the window grew. A source that delivers more than asked makes it grow by more
// than count.
void ReadSourceAudio(IAudioSyncSource& source, std::vector<float>& window, std::uint64_t count) {
    std::vector<std::int16_t> samples;
    while (count > 0) {
        const double ms =
            std::min(kReadPieceMs, static_cast<double>(count) * 1000.0 / kSyncSampleRate);
        if (!source.ReadAudio(ms, samples) || samples.empty())
            return;
        for (std::int16_t s : samples)
            window.push_back(s / 32768.0f);
        // Tested before the subtraction because count is unsigned and would wrap.
        if (samples.size() >= count)
            return;
        count -= samples.size();
    }
}

AudioMatch ConfirmAudioMatch(const CAudioComparer* comparer, const float* reference,
                             std::uint64_t referenceLength, const float* segment,
                             std::uint64_t length) {
    // Without a comparer the match is accepted unchecked, with a fraction of 0.
    if (!comparer)
        return {true, 0};
    const std::uint64_t n = std::min(referenceLength, length);
    if (n < kConfirmBlock)
        return {};
    // Whole blocks only; a remainder shorter than 0.4 s is not compared.
    const std::uint64_t blocks = n / kConfirmBlock;
    std::uint64_t alike = 0;
    for (std::uint64_t b = 0; b < blocks; ++b) {
        const std::uint64_t at = b * kConfirmBlock;
        if (comparer->Distance(reference + at, kConfirmBlock, segment + at, kConfirmBlock) <
            kAlikeDistance)
            ++alike;
    }
    const double fraction = static_cast<double>(alike) / static_cast<double>(blocks);
    // More than half must be alike: 13 of 25 blocks (0.52) confirm, 12 of 25 (0.48) do not.
    if (fraction > 0.5)
        return {true, fraction};
    return {};
}

// Tops the accumulator up to 10 s. It fails just when the first read brings nothing; a source that
// ends later still gives a shorter reference, for example 3 s from a 3 s recording.
bool AccumulateReferenceAudio(CAudioAccumulator& accumulator, IAudioSyncSource& first,
                              AudioSyncProgress progress) {
    if (accumulator.HeldDurationMs() >= kReferenceMs - 0.0001)
        return true;
    std::vector<std::int16_t> samples;
    if (!first.ReadAudio(kReadPieceMs, samples) || samples.empty())
        return false;
    for (;;) {
        accumulator.Append(samples);
        const double held = accumulator.HeldDurationMs();
        Report(progress, static_cast<std::uint64_t>(held),
               static_cast<std::uint64_t>(kReferenceMs));
        // The small tolerance absorbs rounding in the millisecond values, so no further read is
        // made for a vanishing remainder.
        if (held + 0.0001 >= kReferenceMs)
            break;
        // The last request shrinks to what is missing, so the next reference continues where this
        // one stops.
        if (!first.ReadAudio(std::min(kReadPieceMs, kReferenceMs - held), samples) ||
            samples.empty())
            break;
    }
    return true;
}

// Slides a window of windowLength samples over the second source, moving on by up to refill
// samples at a time. It runs to the end of the source even after a match, and returns a negative
// code on failure.
std::int32_t ScanForReference(double threshold, IAudioSyncSource& second, AudioSyncSearch& search,
                              std::uint64_t refill, std::uint64_t windowLength,
                              AudioSyncProgress progress) {
    const std::uint64_t k = search.referenceLength;
    const std::uint64_t w = windowLength;
    const std::size_t n = CCrossCorrelation::WorkSize(k, w);
    if (n == 0)
        return kScanNoWorkSize;
    CCrossCorrelation correlation;
    std::vector<float> output;
    try {
        output.resize(w);
    } catch (const std::bad_alloc&) {
        return kScanNoMemory;
    }
    if (!correlation.Init(n, search.reference, k))
        return kScanNoMemory;
    const CAudioComparer comparer;

    second.SeekAudio(0.0);
    std::vector<float> window;
    // Room for a full window plus the refill, which is appended before the oldest samples are
    // dropped.
    window.reserve(w + refill);
    ReadSourceAudio(second, window, w);
    // Position in the second source of window[0]; it turns window indices into global ones.
    std::uint64_t base = 0;
    for (;;) {
        // Less than w when the source is shorter than the window.
        const std::size_t b = static_cast<std::size_t>(std::min<std::uint64_t>(w, window.size()));
        if (!correlation.Correlate(window.data(), b, output.data()))
            return kScanCorrelationFailed;
        double positive = 0;
        for (std::size_t i = 0; i < b; ++i)
            positive += std::max(output[i], 0.0f);
        // The mean counts negative outputs as 0 but divides by all b values; it is the level a
        // peak has to stand out from.
        const double mean = b > 0 ? positive / static_cast<double>(b) : 0;
        float running = 1.1754944e-38f;
        for (std::size_t i = 0; i < b; ++i) {
            // Just new maxima within this window are considered. Below k the match would begin
            // before the window. With w = 2k and a full refill of k, a window covers global
            // indices base + k to base + 2k - 1, and the next one continues right after them.
            if (!(output[i] > running) || i < k)
                continue;
            running = output[i];
            // On a log scale, the threshold 1.3 asks for a peak about 20 times the mean, and 0.55
            // for about 3.5 times.
            const double ratio = mean > 0 ? std::log10(output[i] / mean) : 0;
            if (!(ratio > threshold))
                continue;
            // The peak index lies k samples after the match start, so the segment begins at i - k
            // and, as i is below b, ends inside the window.
            const AudioMatch match =
                ConfirmAudioMatch(&comparer, search.reference, k, window.data() + (i - k),
                                  std::min<std::uint64_t>(k, b));
            if (!match.confirmed)
                continue;
            const std::uint64_t g = base + i;
            AudioSyncCandidate candidate;
            candidate.peak = output[i];
            candidate.index = g;
            candidate.fraction = match.fraction;
            // With base 80000, i 100000 and k 80000, g is 180000 and the match starts at sample
            // 100000, or 12500 ms.
            candidate.timeMs = static_cast<double>(g >= k ? g - k : 0) * 1000.0 / kSyncSampleRate;
            search.candidates.push_front(candidate);
            // The oldest candidate is dropped, whatever its peak.
            if (search.candidates.size() > kMaxCandidates)
                search.candidates.pop_back();
        }
        const std::size_t before = window.size();
        ReadSourceAudio(second, window, refill);
        const std::size_t gained = window.size() - before;
        // Nothing more came from the source, so the scan is over and the candidates decide the
        // result.
        if (gained == 0) {
            if (search.candidates.empty())
                return kScanEnded;
            // The newest confirmed candidate wins, not the highest peak.
            const AudioSyncCandidate& newest = search.candidates.front();
            search.foundPeak = newest.peak;
            search.foundIndex = newest.index;
            search.foundTimeMs = newest.timeMs;
            return kScanFound;
        }
        // Dropping as much as was gained keeps the window at its length, so memory does not grow
        // with the recording.
        const std::size_t drop = std::min(gained, window.size());
        window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(drop));
        base += drop;
        // Clamped because a negative budget would turn into a huge unsigned total.
        Report(progress, base,
               static_cast<std::uint64_t>(std::max<std::int64_t>(search.budget, 0)));
    }
}

AudioSyncResult SyncSourcesByAudio(bool accurate, IAudioSyncSource& first, IAudioSyncSource& second,
                                   AudioSyncProgress progress) {
    const double threshold = accurate ? 1.3 : 0.55;
    CAudioAccumulator accumulator;
    first.SeekAudio(0.0);
    double referenceStart = 0;
    for (;;) {
        if (!AccumulateReferenceAudio(accumulator, first, progress))
            return {};
        const double held = accumulator.HeldDurationMs();
        const double taken = std::min(kReferenceMs, held);
        const std::vector<std::int16_t> part = accumulator.TakeOldest(taken);
        std::vector<float> reference(part.size());
        for (std::size_t i = 0; i < part.size(); ++i)
            reference[i] = part[i] / 32768.0f;

        const double secondMs = second.GetDuration();
        AudioSyncSearch search;
        search.reference = reference.data();
        search.referenceLength = reference.size();
        // Time left in the second source after the reference's own start, in samples: 20000 ms
        // with a start of 0 gives 160000. A budget of 0 skips the scan for this reference.
        search.budget = static_cast<std::int64_t>(
            (secondMs - referenceStart) * kSyncSampleRate / 1000.0 + 0.0001);
        // Compared as unsigned numbers, so a negative budget leaves twice the reference length.
        const std::uint64_t window = std::min<std::uint64_t>(
            2 * reference.size(), static_cast<std::uint64_t>(search.budget));
        if (!reference.empty() && window > 0) {
            const std::int32_t code =
                ScanForReference(threshold, second, search, reference.size(), window, progress);
            // A match at 12500 ms for a reference that starts at 10000 ms gives an offset of 2500
            // ms; a negative offset means the sound comes earlier in the second source.
            if (code == kScanFound)
                return {true, search.foundTimeMs - referenceStart};
            // Negative codes are failures and end the search. kScanEnded is positive and lets the
            // next reference be tried.
            if (code < 0)
                return {};
        }
        referenceStart += taken;
        // The test on taken guards against looping without progress.
        if (taken <= 0 || referenceStart >= kLastReferenceStartMs)
            return {};
    }
}

} // namespace qc
