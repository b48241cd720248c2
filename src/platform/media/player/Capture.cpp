// Audio capture over SDL2 capture devices. Opened through the media-file command 0 with
// "Operation" 1 and "OperationMode" 3, it is a media source of one audio stream: ReadAudio waits
// for the device to deliver the asked span (or for the capture to stop) and gives it with the
// volume and mute applied. Start(-1) opens the device paused, Start(0) captures, Pause holds the
// device, Stop closes it and ends the stream. The length is what the reader has taken.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/Player.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/player/PlayerObjects.h"
#include "platform/media/player/SdlAudio.h"

namespace media {

namespace {

constexpr std::int32_t kOpenOperationRead = 1;
constexpr std::int32_t kOpenModeSource = 3;
// Ten seconds of sound wait for the reader before the device's frames are dropped.
constexpr std::int32_t kCaptureRingSeconds = 10;
// The longest span one read may ask for.
constexpr double kMaxReadMs = 60000;

// m_lock guards the fields, and m_changed is notified by Start, by Stop and when a read ends.
// m_readers counts the reads that hold on to the ring of m_capture while they wait without the
// lock, so that Stop can tell when the device may go.
class CCapture final : public ICapture, public IMediaFile, public IMediaSource {
public:
    // Closes a device that is still open; on a stopped capture Stop only answers S_FALSE.
    ~CCapture() override { (void)Stop(); }

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(ICapture);
        MEDIA_ANSWER(IMediaFile);
        MEDIA_ANSWER(IMediaSource);
        return Object::Query(iid);
    }

    // ---- Devices and lines ----
    Result RefreshDevices() override {
        std::lock_guard l(m_lock);
        m_devices = SdlCaptureDeviceNames();
        // The new list may be shorter: a chosen index beyond its end falls back to -1, the value
        // before any choice.
        if (m_device >= std::int32_t(m_devices.size()))
            m_device = -1;
        return S_OK;
    }
    Result GetDeviceCount(std::int32_t* count) override {
        std::lock_guard l(m_lock);
        return SetOut(count, std::int32_t(m_devices.size()));
    }
    Result GetDeviceName(std::int32_t index, std::string* name) override {
        std::lock_guard l(m_lock);
        if (index < 0 || std::size_t(index) >= m_devices.size())
            return E_INVALIDARG;
        return SetOut(name, m_devices[std::size_t(index)]);
    }
    Result SelectDevice(std::int32_t index) override {
        std::lock_guard l(m_lock);
        // The index counts in the list of the last RefreshDevices, which is empty until that is
        // called. The choice takes effect when Start next opens a device.
        if (index < -1 || index >= std::int32_t(m_devices.size()))
            return E_INVALIDARG;
        m_device = index;
        return S_OK;
    }
    Result RefreshLines() override { return S_OK; }
    Result GetLineCount(std::int32_t* count) override { return SetOut(count, 1); }
    Result GetLineName(std::int32_t index, std::string* name) override {
        if (index != 0)
            return E_INVALIDARG;
        return SetOut(name, std::string("Default"));
    }
    Result SelectLine(std::int32_t index) override { return index == 0 ? S_OK : E_INVALIDARG; }
    Result SetVolume(std::int32_t percent) override {
        std::lock_guard l(m_lock);
        // A request of 150 counts as 100. The percentage is linear in amplitude (50 gives a factor
        // of 0.5), unlike the centibels of the player.
        m_volume = std::clamp(percent, 0, 100);
        ApplyGainLocked();
        return S_OK;
    }
    Result SetMute(bool mute) override {
        std::lock_guard l(m_lock);
        m_mute = mute;
        ApplyGainLocked();
        return S_OK;
    }

    // ---- Capturing ----
    Result Start(std::int32_t mode) override {
        if (mode != 0 && mode != -1)
            return E_INVALIDARG;
        std::lock_guard l(m_lock);
        if (!m_opened)
            return E_UNEXPECTED;
        // Only a stopped capture opens a device. From paused or playing the call just switches
        // between the two and keeps the ring, its sound and m_taken.
        if (m_state == kPlayerStopped) {
            std::int32_t rate = m_format.sampleRate, channels = m_format.channels;
            // Held in a local until Open succeeds, so that a failure leaves m_state and m_capture
            // as they were.
            auto device = std::make_unique<CSdlCaptureDevice>();
            const Result r =
                device->Open(m_device, &rate, &channels, std::size_t(rate) * kCaptureRingSeconds);
            if (FAILED(r))
                return r;
            m_capture = std::move(device);
            // The new ring starts empty, so the time of the stream starts at 0 again.
            m_taken = 0;
            // A new ring has gains of 1 until the volume and mute chosen before Start are passed
            // on.
            ApplyGainLocked();
        }
        m_state = mode == -1 ? kPlayerPaused : kPlayerPlaying;
        m_capture->SetPaused(m_state == kPlayerPaused);
        m_changed.notify_all();
        return S_OK;
    }
    // A ReadAudio that is waiting goes on waiting through a pause; enough queued sound or Stop
    // ends it.
    Result Pause() override {
        std::lock_guard l(m_lock);
        if (m_state == kPlayerStopped)
            return S_FALSE;
        m_state = kPlayerPaused;
        m_capture->SetPaused(true);
        return S_OK;
    }
    Result Stop() override {
        // Declared outside the locked parts so that the device is destroyed after m_lock is
        // released.
        std::unique_ptr<CSdlCaptureDevice> device;
        {
            std::lock_guard l(m_lock);
            if (m_state == kPlayerStopped)
                return S_FALSE;
            m_state = kPlayerStopped;
            m_capture->SetPaused(true);
            // Wakes the waiting reads, which then return what the ring still holds.
            m_changed.notify_all();
        }
        // The device closes once no read uses its ring.
        std::unique_lock l(m_lock);
        // The wait gives up m_lock, which the reads need to finish and count themselves out.
        m_changed.wait(l, [&] { return m_readers == 0; });
        device = std::move(m_capture);
        l.unlock();
        device.reset();
        return S_OK;
    }
    Result GetState(std::int32_t* state) override {
        std::lock_guard l(m_lock);
        return SetOut(state, m_state);
    }

    // ---- Media file ----
    Result Advise(const GUID&, IEventSink*, std::uint32_t*) override { return E_NOTIMPL; }
    Result Unadvise(std::uint32_t) override { return E_NOTIMPL; }
    Result Raise(std::int32_t, std::span<Value>, std::span<const bool>) override { return S_OK; }
    Result Command(std::int32_t code, Object* input, Ref<Object>* output) override {
        // Emptied first, so that no path leaves an older object in it.
        if (output)
            output->Reset();
        // Stop takes m_lock itself, and a std::mutex cannot be taken twice by one thread, so it
        // runs before the lock below.
        if (code == kFileCommandClose) {
            (void)Stop();
            std::lock_guard l(m_lock);
            m_opened = false;
            return S_OK;
        }
        if (code != kFileCommandOpen)
            return E_NOTIMPL;
        auto bag = media::Query<IPropertyBag>(input);
        if (!bag)
            return E_INVALIDARG;
        Value op, mode;
        // Both keys have to be present with the expected numbers; a value that is no integer
        // counts as 0 and is refused.
        if (FAILED(bag->Get(media::keys::Operation, 0, op)) ||
            FAILED(bag->Get(media::keys::OperationMode, 0, mode)) ||
            op.AsInt64().value_or(0) != kOpenOperationRead ||
            mode.AsInt64().value_or(0) != kOpenModeSource)
            return E_INVALIDARG;
        std::lock_guard l(m_lock);
        // Opening touches no device: it lets Start go ahead and makes GetAudioStreamCount answer
        // 1.
        m_opened = true;
        return S_OK;
    }
    Result GetFileType(std::int32_t* type) override { return SetOut(type, 0); }
    Result GetTags(Ref<Object>& tags) override {
        tags.Reset();
        return E_NOTIMPL;
    }
    Result GetVideoDecoder(std::int32_t, std::int32_t, Ref<Object>& decoder) override {
        decoder.Reset();
        return E_NOTIMPL;
    }
    Result GetCapability(std::int32_t, std::int32_t, std::int16_t* flag) override {
        return SetOut(flag, 0);
    }
    Result GetDataStreamCount(std::int32_t* count) override { return SetOut(count, 0); }
    Result GetDataFormat(std::int32_t, Ref<Object>& format) override {
        format.Reset();
        return E_INVALIDARG;
    }
    Result GetDataDecoder(std::int32_t, Ref<Object>& decoder) override {
        decoder.Reset();
        return E_INVALIDARG;
    }
    Result SetProfile(Object*) override { return E_NOTIMPL; }

    // ---- Media source ----
    Result ReleaseResources(std::int32_t, std::uint32_t) override { return S_OK; }
    Result GetVideoStreamCount(std::int32_t* count) override { return SetOut(count, 0); }
    Result GetAudioStreamCount(std::int32_t* count) override {
        std::lock_guard l(m_lock);
        return SetOut(count, m_opened ? 1 : 0);
    }
    Result SelectVideoStream(std::int32_t) override { return E_INVALIDARG; }
    Result SelectAudioStream(std::int32_t index) override {
        return index == 0 || index == -1 ? S_OK : E_INVALIDARG;
    }
    Result GetVideoDuration(std::int32_t, double* ms) override { return SetOut(ms, 0.0); }
    Result GetAudioDuration(std::int32_t, double* ms) override {
        std::lock_guard l(m_lock);
        // 24000 frames taken at 48000 per second give 500 ms. The value grows with each read and
        // returns to 0 when Start opens a device.
        return SetOut(ms, double(m_taken) * 1000.0 / m_format.sampleRate);
    }
    Result GetTotalDuration(std::int32_t stream, double* ms) override {
        return GetAudioDuration(stream, ms);
    }
    Result GetVideoFormat(std::int32_t, Ref<Object>& format) override {
        format.Reset();
        return E_INVALIDARG;
    }
    Result GetAudioFormat(std::int32_t, Ref<Object>& format) override {
        std::lock_guard l(m_lock);
        format = CreateAudioFormat(m_format);
        return S_OK;
    }
    Result GetSourceFormat(std::int32_t stream, Ref<Object>& format) override {
        return GetAudioFormat(stream, format);
    }
    Result SetVideoOutputFormat(const VideoFormatInfo&) override { return E_NOTIMPL; }
    Result GetVideoOutputFormat(VideoFormatInfo*) override { return E_NOTIMPL; }
    Result Seek(std::int32_t, std::int32_t, double) override { return E_NOTIMPL; }
    Result ReadFrame(std::int32_t, std::int32_t, Ref<Object>& frame) override {
        frame.Reset();
        return E_NOTIMPL;
    }
    Result SetAudioOutputFormat(const AudioFormatInfo& format) override {
        std::lock_guard l(m_lock);
        // Zero fields in the request keep the present value, and the result is checked as a whole
        // before it is stored.
        AudioFormatInfo f = m_format;
        if (format.sampleRate != 0)
            f.sampleRate = format.sampleRate;
        if (format.channels != 0)
            f.channels = format.channels;
        if (f.sampleRate <= 0 || f.sampleRate > kMaxPlayerSampleRate || f.channels <= 0 ||
            f.channels > kMaxPlayerChannels)
            return E_INVALIDARG;
        // The open device was asked for m_format, so that may not change until Stop; asking for
        // the same format again is accepted.
        if (m_state != kPlayerStopped)
            return f == m_format ? S_OK : E_UNEXPECTED;
        // Without a mask in the request it follows the channel count, since the old mask may
        // belong to another count.
        f.channelMask = format.channelMask ? format.channelMask : DefaultChannelMask(f.channels);
        m_format = f;
        return S_OK;
    }
    Result GetAudioOutputFormat(AudioFormatInfo* format) override {
        std::lock_guard l(m_lock);
        return SetOut(format, m_format);
    }
    Result SeekAudio(double) override { return E_NOTIMPL; }
    Result ReadAudio(double ms, Ref<Object>& sample) override {
        sample.Reset();
        // Written as a negation so that NaN is refused as well.
        if (!(ms > 0) || ms > kMaxReadMs)
            return E_INVALIDARG;
        std::unique_lock l(m_lock);
        if (m_state == kPlayerStopped || !m_capture)
            return S_FALSE;
        // 10 ms at 48000 per second give 480 frames. At least one is asked for, so that a tiny
        // span does not come back at once with nothing.
        const std::size_t frames =
            std::max<std::size_t>(1, std::size_t(std::llround(ms * m_format.sampleRate / 1000)));
        CAudioRing* ring = m_capture->Ring();
        // Keeps Stop from destroying the ring during the waits below, which release m_lock.
        ++m_readers;
        // The device cannot wake a waiter from its callback: look again every few ms.
        while (m_state != kPlayerStopped && ring->QueuedFrames() < frames)
            m_changed.wait_for(l, std::chrono::milliseconds(2));
        // Fewer than asked only after Stop, when the rest of the ring is handed out.
        const std::size_t n = std::min(frames, ring->QueuedFrames());
        std::vector<std::int16_t> pcm(n * std::size_t(m_format.channels));
        // n is at most what is queued, so no silence is padded in. Holding m_lock keeps the ring
        // to one consumer at a time.
        ring->Pull(pcm.data(), n);
        // Taken before m_taken moves past the block: after 48000 frames at 48000 per second the
        // next block starts at 1000 ms.
        const double start = double(m_taken) * 1000.0 / m_format.sampleRate;
        m_taken += n;
        --m_readers;
        // Stop may be waiting for the last reader.
        m_changed.notify_all();
        // Only a stopped capture with an empty ring gets here: this is the end of the stream.
        if (n == 0)
            return S_FALSE;
        return CreatePcmSample(pcm.data(), pcm.size(), m_format, start, sample);
    }
    Result PutProperty(std::string_view key, const Value& value) override {
        std::lock_guard l(m_lock);
        return m_properties.Put(key, value);
    }
    Result GetProperty(std::string_view key, Value& value) override {
        std::lock_guard l(m_lock);
        return m_properties.Get(key, value);
    }
    Result Execute(std::int32_t command, Object*, Ref<Object>* output) override {
        if (output)
            output->Reset();
        if (command == kExecuteStart)
            return Start(0);
        if (command == kExecuteStop)
            return Stop();
        return E_NOTIMPL;
    }

private:
    // Caller holds m_lock. Without a device the values just wait in their fields, and Start
    // applies them to the ring it makes.
    void ApplyGainLocked() {
        if (!m_capture)
            return;
        const double g = m_mute ? 0.0 : m_volume / 100.0;
        m_capture->Ring()->SetGains(g, g);
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_devices;
    std::int32_t m_device = -1;
    std::int32_t m_volume = 100;
    bool m_mute = false;
    bool m_opened = false;
    std::int32_t m_state = kPlayerStopped;
    std::int32_t m_readers = 0;
    AudioFormatInfo m_format{0, "", "", 2, 0x3, 48000, 0, 16};
    std::unique_ptr<CSdlCaptureDevice> m_capture;
    // Frames handed to readers since the device was opened; the duration and the start time of
    // each sample come from it.
    std::uint64_t m_taken = 0;
    NamedValues m_properties;
};

} // namespace

Ref<Object> CreateCapture() {
    return Ref<Object>::Adopt(static_cast<ICapture*>(new CCapture()));
}

} // namespace media
