/*
 * Reduces interleaved 16-bit PCM from an audio reader to signed peaks, one per channel for each
 * block of frames, and stores them in channel order in a WaveformCache. ComputeWaveformPeaks
 * drives the reader; in the background it hands each read to PublishAndCheck, which copies the
 * cache so far into the display cache and then decides whether the pass waits, ends or goes on.
 * ComputeOverallPeak walks the samples in the same way but keeps only the loudest one. A pass
 * holds ComputationLock from start to end, and a cancelled waveform pass leaves its cache
 * invalidated instead of half filled.
 */
#include "audio/reader/WaveformPasses.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

namespace qc::audio {

namespace {

constexpr double kPassReadMs = 80.0;
constexpr double kPeakReadMs = 1000.0;
constexpr int kPumpEveryBlocks = 20;
// Most peaks one cache holds (a day of 64 channels at 192 kHz stays below).
constexpr std::int64_t kMaxPeaks = std::numeric_limits<std::int32_t>::max() / 2;

std::mutex g_FactoryLock;
WaveformProgressFactory g_Factory;

std::unique_ptr<IWaveformProgress> ShowProgress(std::uint32_t textId) {
    // The factory is copied under the lock and called after its release, so that opening a display
    // neither blocks a setter nor deadlocks when the factory itself installs another one.
    WaveformProgressFactory factory;
    {
        std::lock_guard lock(g_FactoryLock);
        factory = g_Factory;
    }
    return factory ? factory(textId) : nullptr;
}

// Works in 32 bits because the magnitude of -32768 does not fit 16. The comparison is strict, so
// of two equal magnitudes the one already kept stays.
bool Louder(std::int32_t candidate, std::int32_t kept) {
    return std::abs(kept) < std::abs(candidate);
}

// The channel peak of largest magnitude; the lowest channel wins a tie.
std::int32_t LoudestOf(const std::int32_t* peaks, int channels) {
    std::int32_t best = 0;
    for (int k = 0; k < channels; ++k)
        if (Louder(peaks[k], best))
            best = peaks[k];
    return best;
}

// i counts samples, not bytes. The bytes are copied because the pointer need not be aligned for a
// 16-bit read.
std::int16_t SampleAt(const std::uint8_t* data, std::size_t i) {
    std::int16_t s;
    std::memcpy(&s, data + 2 * i, 2);
    return s;
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Stopped(const WaveformJobLink& link) {
    return link.StopWord && link.StopWord->load() != 0;
}

// Publishes the progress; true when the pass must stop.
bool PublishAndCheck(WaveformCache& cache, WaveformJobLink& link, bool sourcePane) {
    // Published before the stop word is read, so the display has the peaks of the last read even
    // when the pass ends here. The copy leaves a dirty display alone; that case is handled below.
    if (link.Display)
        CopyWaveformCache(*link.Display, cache);
    if (Stopped(link))
        return true;
    // Either counter above 0 holds the pass here. The stop word is read again after each sleep,
    // otherwise a paused worker could not be ended.
    if (link.Owner) {
        while (link.Owner->PauseA.load() > 0 || link.Owner->PauseB.load() > 0) {
            Sleep(link.SleepMs);
            if (Stopped(link))
                return true;
        }
    }
    if (link.Display && link.Display->Dirty.load()) {
        // A display turned dirty: wait a step per level so that a quick re-queue can take over.
        while (link.Display->InvalidationLevel.load() > 0) {
            // Level 10 with the default 100 ms makes a wait of about one second. A stop cuts it
            // short, and the pass ends either way.
            Sleep(link.SleepMs);
            if (Stopped(link))
                break;
            link.Display->InvalidationLevel.fetch_sub(1);
        }
        return true;
    }
    if (link.Owner) {
        std::lock_guard lock(link.Owner->Lock);
        link.Owner->TimelineRefresh = !sourcePane;
        link.Owner->SourcePaneRefresh = sourcePane;
    }
    return false;
}

} // namespace

void SetWaveformProgressFactory(WaveformProgressFactory factory) {
    std::lock_guard lock(g_FactoryLock);
    g_Factory = std::move(factory);
}

// Locks the target only, so the caller must keep the source from changing meanwhile. A background
// pass meets this by copying from its own cache on the thread that fills it.
void CopyWaveformCache(WaveformCache& target, const WaveformCache& source) {
    std::lock_guard computation(target.ComputationLock);
    std::lock_guard data(target.DataLock);
    if (target.Dirty.load())
        return;
    target.Busy = 1;
    target.Duration = source.Duration;
    const std::int32_t count = std::max(source.Count, 0);
    // Total counts as well as Count because a pass publishes while its Count still grows: with 26
    // of 3445 peaks present, the target gets room for 3445.
    const std::int32_t need = std::max({target.Capacity, count, source.Total});
    if (&target != &source && (target.Capacity < source.Capacity || target.Capacity < count ||
                               target.Capacity < source.Total)) {
        if (!target.Peaks.Resize(std::size_t(need) + kWaveformSlack)) {
            // Without room the target keeps no waveform rather than a partial one.
            target.Busy = 0;
            target.Invalidate(0);
            return;
        }
        target.Capacity = need;
    }
    // A cache copied onto itself keeps its peaks as they are, since memcpy does not allow
    // overlapping ranges.
    if (&target != &source) {
        const std::size_t n = std::min<std::size_t>(std::size_t(count), target.Peaks.Size());
        std::memcpy(target.Peaks.Data(), source.Peaks.Data(), n * sizeof(std::int16_t));
        target.Count = std::int32_t(n);
        target.Total = source.Total;
        target.WaveformPeak = source.WaveformPeak;
        target.OverallPeak = source.OverallPeak;
    }
    target.Busy = 0;
}

std::int32_t ComputeWaveformPeaks(WaveformCache& cache, WaveformJobLink* link, int mode,
                                  int effectIndex, IAudioReader* reader, double durationMs,
                                  int sampleRate, int channels, bool sourcePane) {
    std::unique_lock computation(cache.ComputationLock);
    std::unique_lock data(cache.DataLock);
    if (!reader)
        return kWaveformNothing;
    if (cache.Count > 0)
        return kWaveformDone;
    const int blockFrames = WaveformBlockFrames(sampleRate);
    // Samples over all channels, kept as a double so that a huge duration is refused by the
    // comparison below before it is narrowed to an integer. The negated test also refuses NaN.
    const double expected = durationMs / 1000.0 * sampleRate * channels;
    // A block length below 2 or nothing expected would divide by zero below: refused.
    if (blockFrames < 2 || channels < 1 || !(expected >= 1.0) ||
        expected / blockFrames > double(kMaxPeaks))
        return kWaveformNothing;
    // 10 s of stereo at 44100 Hz in blocks of 256 frames: 882000 / 256 gives 3445. Fewer expected
    // samples than blockFrames give 0.
    const std::int64_t total = std::int64_t(expected) / blockFrames;
    if (total <= 0)
        return kWaveformNothing;

    cache.Busy = 1;
    cache.Duration = durationMs;
    std::unique_ptr<IWaveformProgress> progress = link ? nullptr : ShowProgress(kCreatingPeaksText);
    bool cancelled = false;
    std::int64_t samplesRead = 0;
    // Up to 32 channels use these arrays; wider audio moves both pointers to the vectors.
    // blockPeaks starts again with each block, channelPeaks lasts for the whole pass.
    std::int32_t channelPeak[32] = {};
    std::int32_t blockPeak[32] = {};
    std::vector<std::int32_t> wideChannel, wideBlock;
    std::int32_t* channelPeaks = channelPeak;
    std::int32_t* blockPeaks = blockPeak;
    try {
        const std::int64_t step = std::int64_t(blockFrames) * channels;
        cache.Total = std::int32_t(total);
        // Total is only an estimate, so one step more is reserved, in the stereo example 3445 +
        // 512 = 3957, and the loop grows the buffer if the reader gives still more.
        cache.Capacity = std::int32_t(std::min<std::int64_t>(total + step, kMaxPeaks));
        cache.Count = 0;
        if (!cache.Peaks.Resize(std::size_t(cache.Capacity) + kWaveformSlack))
            throw std::bad_alloc();
        // Until the reading is over only growth takes DataLock, so other threads can get it during
        // a long pass. ComputationLock stays held and keeps a second pass out of this cache.
        data.unlock();
        if (channels > 32) {
            wideChannel.assign(std::size_t(channels), 0);
            wideBlock.assign(std::size_t(channels), 0);
            channelPeaks = wideChannel.data();
            blockPeaks = wideBlock.data();
        }

        reader->InitReader(mode, effectIndex, false, true, 0, false);
        if (link && link->Window == 1)
            reader->Seek(link->WindowStart);
        double readMs = kPassReadMs;
        // channel and frames carry over from read to read, since a read need not end on a block:
        // 80 ms at 44100 Hz are 3528 frames, 13 blocks of 256 and 200 frames of the next.
        int channel = 0, frames = 0, blocks = 0, lastPos = -1;
        bool more = reader->ReadNextBlock(readMs);
        while (more) {
            const std::size_t n = reader->GetUsed() / 2;
            if (n == 0)
                break;
            const std::uint8_t* bytes = reader->GetCurrentData();
            for (std::size_t i = 0; i < n; ++i) {
                const std::int16_t s = SampleAt(bytes, i);
                if (Louder(s, blockPeaks[channel]))
                    blockPeaks[channel] = s;
                if (++channel < channels)
                    continue;
                channel = 0;
                if (++frames < blockFrames)
                    continue;
                frames = 0;
                std::int16_t* peaks = cache.Peaks.Data();
                // Reached only with a complete block in every channel. Frames after the last
                // complete block therefore leave no peak.
                for (int k = 0; k < channels; ++k) {
                    if (Louder(blockPeaks[k], channelPeaks[k]))
                        channelPeaks[k] = blockPeaks[k];
                    peaks[cache.Count++] = std::int16_t(blockPeaks[k]);
                    blockPeaks[k] = 0;
                    // Checked after the store, so the next one has room. Resizing may move the
                    // buffer, hence DataLock around it and the fresh peaks pointer. Growth beyond
                    // kMaxPeaks ends the pass like a lack of memory.
                    if (cache.Count >= cache.Capacity) {
                        std::lock_guard grow(cache.DataLock);
                        const std::int64_t capacity = std::int64_t(cache.Capacity) + 5 * step;
                        if (capacity > kMaxPeaks ||
                            !cache.Peaks.Resize(std::size_t(capacity) + kWaveformSlack))
                            throw std::bad_alloc();
                        cache.Capacity = std::int32_t(capacity);
                        peaks = cache.Peaks.Data();
                    }
                }
                if (progress) {
                    const int pos = int(std::min<std::int64_t>(100, cache.Count * 100 / total));
                    if (pos != lastPos)
                        progress->SetPos(lastPos = pos);
                }
            }
            samplesRead += std::int64_t(n);
            ++blocks;
            if (link && PublishAndCheck(cache, *link, sourcePane)) {
                cancelled = true;
                break;
            }
            if (progress && blocks % kPumpEveryBlocks == 0) {
                progress->PumpMessages();
                if (progress->IsCanceled()) {
                    cancelled = true;
                    break;
                }
            }
            reader->SkipBytes(reader->GetUsed());
            if (link && link->Window == 1) {
                // The last read is shortened to the end of the window: 1000 ms takes twelve reads
                // of 80 ms and one of 40. Without this the pass would run on into the audio behind
                // the window.
                const double remaining =
                    durationMs - double(samplesRead) * 1000.0 / (double(sampleRate) * channels);
                readMs = std::min(readMs, remaining);
                if (readMs <= 0)
                    break;
            }
            more = reader->ReadNextBlock(readMs);
        }
    } catch (const std::bad_alloc&) {
        // Out of memory ends the pass here, on whatever thread runs it.
        cancelled = true;
    }
    reader->ClearBuffers();
    // A failed first Resize arrives here with DataLock still held, the other paths without it, and
    // locking an owned unique_lock again would throw.
    if (!data.owns_lock())
        data.lock();
    if (!cancelled) {
        // What was really read replaces the estimates: the stereo example ends with 3444 peaks, as
        // 441000 / 256 gives 1722 complete blocks per channel.
        cache.Total = cache.Count;
        cache.Duration = double(samplesRead) * 1000.0 / (double(sampleRate) * channels);
        cache.WaveformPeak = cache.OverallPeak = LoudestOf(channelPeaks, channels);
    } else {
        cache.Invalidate(0);
    }
    progress.reset();
    cache.Busy = 0;
    return cancelled ? kWaveformCancelled : kWaveformDone;
}

// Unlike the waveform pass it holds both locks throughout, and it neither looks at Count nor
// changes the stored peaks.
bool ComputeOverallPeak(WaveformCache& cache, bool withoutDialog, int mode, int effectIndex,
                        IAudioReader* reader, double durationMs, int sampleRate, int channels) {
    std::lock_guard computation(cache.ComputationLock);
    std::lock_guard data(cache.DataLock);
    if (!reader)
        return false;
    if (channels < 1)
        return true;
    cache.Busy = 1;
    std::unique_ptr<IWaveformProgress> progress =
        withoutDialog ? nullptr : ShowProgress(kReadingPeaksText);
    // At least 1, because the progress position divides by it.
    const double expected = std::max(1.0, durationMs / 1000.0 * sampleRate * channels);
    std::vector<std::int32_t> peaks(std::size_t(channels), 0);
    bool cancelled = false;
    reader->InitReader(mode, effectIndex, false, true, 0, false);
    std::int64_t samplesRead = 0;
    int channel = 0, blocks = 0, lastPos = -1;
    while (reader->ReadNextBlock(kPeakReadMs)) {
        const std::size_t n = reader->GetUsed() / 2;
        if (n == 0)
            break;
        const std::uint8_t* bytes = reader->GetCurrentData();
        for (std::size_t i = 0; i < n; ++i) {
            const std::int16_t s = SampleAt(bytes, i);
            if (Louder(s, peaks[std::size_t(channel)]))
                peaks[std::size_t(channel)] = s;
            // Keeps its place across reads, so a read that ends inside a frame does not shift the
            // channels.
            channel = (channel + 1) % channels;
        }
        samplesRead += std::int64_t(n);
        if (progress && ++blocks % kPumpEveryBlocks == 0) {
            const int pos = int(std::min(100.0, double(samplesRead) * 100.0 / expected));
            if (pos != lastPos)
                progress->SetPos(lastPos = pos);
            progress->PumpMessages();
            if (progress->IsCanceled()) {
                cancelled = true;
                break;
            }
        }
        reader->SkipBytes(reader->GetUsed());
    }
    reader->ClearBuffers();
    // Written after a cancel too; it is then the loudest sample up to that point, and the return
    // value is false.
    cache.OverallPeak = LoudestOf(peaks.data(), channels);
    progress.reset();
    cache.Busy = 0;
    return !cancelled;
}

} // namespace qc::audio
