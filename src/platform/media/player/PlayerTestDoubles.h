#pragma once
// Test doubles of the player's tests: a media source of numbered frames and counted samples, and an
// audio sink the test pulls on virtual time.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/core/MediaSource.h"
#include "platform/media/core/Player.h"
#include "platform/media/core/SeekAbandon.h"
#include "platform/media/player/AudioSink.h"
#include "platform/media/player/Presenters.h"

namespace media::playertest {

// Frame n: 16x8 BGRA whose blue byte is n; sample k of channel c: (k * channels + c) as int16.
// The frames numbered in `skip` never come out (the next frame follows with its own time).
struct SourceSpec {
    int frames = 75;
    double frameRate = 25;
    int width = 16, height = 8;
    bool video = true;
    bool audio = true;
    std::int32_t sampleRate = 48000;
    std::int32_t channels = 2;
    double audioMs = 3000;
    int failVideoAt = -1;
    std::vector<int> skip = {};
};

class CTestSource final : public IMediaSource {
public:
    explicit CTestSource(SourceSpec spec) : m_spec(spec), m_rate(spec.sampleRate) {}
    std::atomic<int> reads{0};
    std::function<void()> onRead; // called in each ReadFrame, on the reading thread
    // With `abandonable` the source takes kKeyAbandonSeek from any thread; a read of frame
    // `blockFrom` or later then waits until it is given up and answers E_ABORT (after 20 s it
    // gives up by itself, and `givenUp` stays false).
    bool abandonable = false;
    int blockFrom = -1;
    std::atomic<bool> givenUp{false};
    // Waits until a read waits as above; false after 20 s.
    bool WaitForBlockedRead() {
        std::unique_lock l(m_blockLock);
        return m_blockCv.wait_for(l, std::chrono::seconds(20), [&] { return m_blocked; });
    }

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IMediaSource);
        return Object::Query(iid);
    }
    Result ReleaseResources(std::int32_t, std::uint32_t) override { return S_OK; }
    Result GetVideoStreamCount(std::int32_t* n) override { return *n = m_spec.video, S_OK; }
    Result GetAudioStreamCount(std::int32_t* n) override { return *n = m_spec.audio, S_OK; }
    Result SelectVideoStream(std::int32_t) override { return S_OK; }
    Result SelectAudioStream(std::int32_t) override { return S_OK; }
    Result GetVideoDuration(std::int32_t, double* ms) override {
        return *ms = m_spec.video ? m_spec.frames * FrameMs() : 0, S_OK;
    }
    Result GetAudioDuration(std::int32_t, double* ms) override {
        return *ms = m_spec.audio ? m_spec.audioMs : 0, S_OK;
    }
    Result GetTotalDuration(std::int32_t, double* ms) override { return *ms = 0, S_OK; }
    Result GetVideoFormat(std::int32_t, Ref<Object>& f) override {
        VideoFormatInfo info;
        info.width = m_spec.width;
        info.height = m_spec.height;
        info.frameRate = m_spec.frameRate;
        f = CreateVideoFormat(info);
        return S_OK;
    }
    Result GetAudioFormat(std::int32_t, Ref<Object>& f) override {
        AudioFormatInfo info;
        info.sampleRate = m_spec.sampleRate;
        info.channels = m_spec.channels;
        f = CreateAudioFormat(info);
        return S_OK;
    }
    Result GetSourceFormat(std::int32_t s, Ref<Object>& f) override { return GetAudioFormat(s, f); }
    Result SetVideoOutputFormat(const VideoFormatInfo&) override { return E_NOTIMPL; }
    Result GetVideoOutputFormat(VideoFormatInfo*) override { return E_NOTIMPL; }
    Result Seek(std::int32_t, std::int32_t, double ms) override {
        m_next = int(ms / FrameMs() + 1e-9);
        return S_OK;
    }
    Result ReadFrame(std::int32_t, std::int32_t, Ref<Object>& frame) override {
        frame.Reset();
        ++reads;
        if (onRead)
            onRead();
        if (blockFrom >= 0 && m_next >= blockFrom) {
            std::unique_lock l(m_blockLock);
            m_blocked = true;
            m_blockCv.notify_all();
            givenUp = m_blockCv.wait_for(l, std::chrono::seconds(20), [&] { return m_abandon; });
            m_blocked = m_abandon = false;
            return E_ABORT;
        }
        while (std::find(m_spec.skip.begin(), m_spec.skip.end(), m_next) != m_spec.skip.end())
            ++m_next;
        if (m_next == m_spec.failVideoAt)
            return E_FAIL;
        if (m_next >= m_spec.frames)
            return S_FALSE;
        auto f = CreateVideoFrame();
        if (FAILED(f->Allocate(m_spec.width, m_spec.height, kPixelFormatBGRA)))
            return E_FAIL;
        std::int32_t pitch = 0;
        std::uint8_t* p = f->GetPlane(0, &pitch);
        for (int y = 0; y < m_spec.height; ++y)
            for (int x = 0; x < m_spec.width; ++x) {
                std::uint8_t* px = p + std::ptrdiff_t(y) * pitch + x * 4;
                px[0] = std::uint8_t(m_next), px[1] = std::uint8_t(y), px[2] = std::uint8_t(x);
                px[3] = 0xFF;
            }
        media::Query<IMediaSample>(f)->SetTimes(m_next * FrameMs(), FrameMs());
        ++m_next;
        frame = Ref<Object>(f.Get());
        return S_OK;
    }
    Result SetAudioOutputFormat(const AudioFormatInfo& f) override {
        if (f.sampleRate != m_spec.sampleRate || f.channels != m_spec.channels)
            return E_NOTIMPL;
        return S_OK;
    }
    Result GetAudioOutputFormat(AudioFormatInfo* f) override {
        f->sampleRate = m_rate;
        f->channels = m_spec.channels;
        return S_OK;
    }
    Result SeekAudio(double ms) override {
        m_sample = std::int64_t(ms * m_rate / 1000.0 + 0.5);
        return S_OK;
    }
    Result ReadAudio(double ms, Ref<Object>& sample) override {
        sample.Reset();
        const std::int64_t total = std::int64_t(m_spec.audioMs * m_rate / 1000.0 + 0.5);
        const std::int64_t n =
            std::min<std::int64_t>(std::int64_t(ms * m_rate / 1000.0 + 0.5), total - m_sample);
        if (n <= 0)
            return S_FALSE;
        std::vector<std::int16_t> pcm(std::size_t(n * m_spec.channels));
        for (std::size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = std::int16_t(m_sample * m_spec.channels + std::int64_t(i));
        AudioFormatInfo f;
        f.sampleRate = m_rate;
        f.channels = m_spec.channels;
        const double start = double(m_sample) * 1000.0 / m_rate;
        m_sample += n;
        return CreatePcmSample(pcm.data(), pcm.size(), f, start, sample);
    }
    Result PutProperty(std::string_view key, const Value&) override {
        if (abandonable && key == kKeyAbandonSeek) {
            std::lock_guard l(m_blockLock);
            m_abandon = m_blocked; // only a read in progress is given up
            m_blockCv.notify_all();
        }
        return S_OK;
    }
    Result GetProperty(std::string_view key, Value& value) override {
        if (!abandonable || key != kKeyAbandonSeek)
            return E_FAIL;
        value = Value(true);
        return S_OK;
    }
    Result Execute(std::int32_t, Object*, Ref<Object>*) override { return E_NOTIMPL; }

private:
    double FrameMs() const { return 1000.0 / m_spec.frameRate; }
    SourceSpec m_spec;
    std::int32_t m_rate;
    int m_next = 0;
    std::int64_t m_sample = 0;
    std::mutex m_blockLock;
    std::condition_variable m_blockCv;
    bool m_blocked = false, m_abandon = false;
};

// The device side the test drives: what was opened, the pause state, and the samples pulled.
struct SinkLog {
    std::mutex lock;
    CAudioRing* ring = nullptr;
    bool opened = false, paused = true, fail = false;
    std::int32_t rate = 0, channels = 0;
    // Opens and closes of the device, and fresh rings on an open device.
    int opens = 0, closes = 0, freshRings = 0;
    std::vector<std::int16_t> pulled;

    CAudioRing* Ring() {
        std::lock_guard l(lock);
        return ring;
    }
    // Pulls one block as the device would; false when no ring is open.
    bool Pull(std::size_t frames) {
        std::lock_guard l(lock);
        if (!ring)
            return false;
        std::vector<std::int16_t> block(frames * std::size_t(channels));
        const std::size_t n = ring->Pull(block.data(), frames);
        pulled.insert(pulled.end(), block.begin(), block.begin() + std::ptrdiff_t(n) * channels);
        return true;
    }
    // Waits until the ring holds `frames` (or `done` says no more will come).
    bool WaitQueued(std::size_t frames, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard l(lock);
                if (ring && ring->QueuedFrames() >= frames)
                    return true;
            }
            if (done())
                return false;
            std::this_thread::yield();
        }
        return false;
    }
};

class CTestSink final : public IAudioSink {
public:
    explicit CTestSink(std::shared_ptr<SinkLog> log) : m_log(std::move(log)) {}
    ~CTestSink() override { Close(); }
    Result Open(std::int32_t, std::int32_t* rate, std::int32_t* channels) override {
        std::lock_guard l(m_log->lock);
        if (m_log->fail)
            return E_FAIL;
        m_ring = std::make_unique<CAudioRing>(std::size_t(*rate) / 4, *channels);
        m_log->ring = m_ring.get();
        m_log->opened = true;
        m_log->rate = *rate;
        m_log->channels = *channels;
        ++m_log->opens;
        m_open = true;
        return S_OK;
    }
    CAudioRing* Ring() override { return m_ring.get(); }
    void SetPaused(bool paused) override {
        std::lock_guard l(m_log->lock);
        m_log->paused = paused;
    }
    bool FreshRing() override {
        std::lock_guard l(m_log->lock);
        if (!m_open || !m_ring)
            return false;
        const bool current = m_log->ring == m_ring.get();
        m_ring = std::make_unique<CAudioRing>(m_ring->CapacityFrames(), m_ring->Channels());
        if (current)
            m_log->ring = m_ring.get();
        ++m_log->freshRings;
        return true;
    }
    void Close() override {
        std::lock_guard l(m_log->lock);
        if (m_log->ring == m_ring.get())
            m_log->ring = nullptr;
        if (m_open)
            ++m_log->closes;
        m_open = false;
    }

private:
    std::shared_ptr<SinkLog> m_log;
    std::unique_ptr<CAudioRing> m_ring;
    bool m_open = false;
};

// Plays on virtual time: the test is the device. Before each block of `block` frames is pulled,
// waits until every frame due at the consumed-sample clock was presented (`frameMs` apart, at most
// `frames`); `beforePull` (may be empty) sees the presented count. Ends when the player stops;
// false when a frame did not come.
inline bool PlayOnAudioClock(IPlayer& player, SinkLog& sink, CRecordingPresenter& presenter,
                             double frameMs, std::size_t frames, std::size_t block,
                             const std::function<void(std::size_t)>& beforePull = {}) {
    std::uint64_t consumed = 0;
    auto stopped = [&] {
        std::int32_t state = -1;
        (void)player.GetState(&state);
        return state == kPlayerStopped;
    };
    while (!stopped()) {
        const double clock = double(consumed) * 1000.0 / sink.rate;
        const std::size_t due = std::min<std::size_t>(frames, std::size_t(clock / frameMs) + 1);
        if (!presenter.WaitForCount(due, 20000))
            return false;
        if (beforePull)
            beforePull(due);
        if (!sink.WaitQueued(block, stopped))
            break;
        if (!sink.Pull(block))
            break;
        consumed += block;
    }
    // The last block may be short: take what is left.
    while (!stopped() && sink.Pull(block))
        ;
    return true;
}

} // namespace media::playertest
