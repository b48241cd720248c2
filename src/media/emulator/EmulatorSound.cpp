// The emulator's sound: the scenes' mixed PCM chained in play order, stamped with media time, and
// resampled once, as one stream over every scene, when the consumer asks for another format.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/emulator/FileEmulator.h"
#include "platform/media/classes/Create.h"
#include "platform/win/Log.h"

namespace qc {

namespace {

// The most channels a format the consumer asks for may have.
constexpr std::int32_t kMaxAudioChannels = 8;

// The sample size is set to 16 bits whatever the wave format says, so only 16-bit PCM formats may
// be passed in. A mask of 0 is given where no channel layout has been asked for.
media::AudioFormatInfo FormatInfo(const WaveFormat& wave, std::uint64_t mask) {
    media::AudioFormatInfo info;
    info.channels = wave.nChannels;
    info.sampleRate = std::int32_t(wave.nSamplesPerSec);
    info.channelMask = mask;
    info.bitsPerSample = 16;
    return info;
}

// A failure is logged and gives a null reference rather than an error code. If the output format
// object is missing, GetOutputAudioFormat falls back to the wave format and put_audioFormat
// refuses requests.
media::Ref<media::IAudioFormat> CreateFormatObject(const media::AudioFormatInfo& info) {
    media::Ref<media::IAudioFormat> format;
    HRESULT hr = media::create(media::CLSID_AudioFormat, format);
    if (FAILED(hr)) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        return {};
    }
    format->SetInfo(info);
    return format;
}

// An object that does not answer IMediaSample is left unstamped without an error. The mark is
// written as -1 for true and 0 for false.
void Stamp(media::Object* sample, double time, double duration, bool mark) {
    if (auto times = media::Query<media::IMediaSample>(sample)) {
        times->SetTimes(time, duration);
        times->SetMark(mark ? -1 : 0);
    }
}

// Silence in the wave format of as many whole sample frames as ms holds, as a new audio sample
// with its duration in `actual`; null when ms holds no frame or the sample cannot be made.
media::Ref<media::Object> MakeSilence(const WaveFormat& wave, double ms, double& actual) {
    actual = 0;
    // The small addition keeps a count that lands just under a whole number from losing a sample
    // frame: 100 ms at 48000 Hz must give 4800 even if the product comes out as 4799.9999999.
    const double frames = double(wave.nSamplesPerSec) * ms / 1000.0 + 0.000001;
    // Written as a negated comparison so that a NaN length is refused as well; converting one to
    // size_t below would be undefined.
    if (!(frames >= 1) || wave.nBlockAlign < 1)
        return {};
    const std::size_t count = std::size_t(frames), bytes = count * wave.nBlockAlign;
    media::Ref<media::IAudioSample> sample;
    HRESULT hr = media::create(media::CLSID_AudioSample, sample);
    if (SUCCEEDED(hr))
        hr = sample->Allocate(bytes);
    if (FAILED(hr)) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        return {};
    }
    std::memset(sample->GetData(), 0, bytes);
    sample->SetFormat(FormatInfo(wave, 0));
    // The duration comes from the whole frames made, not from ms, so the caller's clock moves by
    // what the sample really holds. For example 10.01 ms at 48000 Hz gives 480 frames and an
    // actual of 10 ms.
    actual = double(count) * 1000.0 / wave.nSamplesPerSec;
    return media::Ref<media::Object>(sample.Get());
}

} // namespace

// The format object is preferred because it carries the channel mask of the consumer's request,
// which the wave format has no place for.
media::AudioFormatInfo CFileEmulator::GetOutputAudioFormat() const {
    return m_OutputAudioFormat ? m_OutputAudioFormat->GetInfo() : FormatInfo(m_OutputWaveFormat, 0);
}

// Called by StartEmulator. The output format goes back to the project's own here, so a consumer
// that wants another one has to ask again after each start. A project without channels is no
// error: it returns true with m_bHasAudio false and only the pictures play.
bool CFileEmulator::SetUpAudio() {
    m_pResampler.reset();
    m_InputAudioFormat.Reset();
    m_OutputAudioFormat.Reset();
    m_bHasAudio = false;
    const std::int32_t channels = m_Project->GetAudioChannels();
    if (channels < 1)
        return true;
    const std::int32_t rate = m_Project->GetAudioSampleRate();
    // The wave format keeps its channel count in 16 bits, so a larger number would be cut by the
    // WORD conversion below.
    if (rate <= 0 || channels > 0xFFFF) {
        QC_LOG_ERROR("Project sound of %d channels at %d Hz cannot be played", channels, rate);
        return false;
    }
    m_bHasAudio = true;
    m_InputWaveFormat = PcmWaveFormat(WORD(channels), DWORD(rate));
    m_InputAudioFormat = CreateFormatObject(FormatInfo(m_InputWaveFormat, 0));
    m_OutputWaveFormat = m_InputWaveFormat;
    m_OutputAudioFormat = CreateFormatObject(FormatInfo(m_OutputWaveFormat, 0));
    return SUCCEEDED(ReplaceResampler("CFileEmulator::StartEmulator"));
}

// Builds the resampler from m_InputWaveFormat and m_OutputAudioFormat, so both must be set before
// the call. The member is replaced only after Init has succeeded, which lets put_audioFormat
// restore its formats on failure and go on with the old resampler.
HRESULT CFileEmulator::ReplaceResampler(const char* function) {
    auto resampler = std::make_unique<CResampler>(m_IoCore.Get());
    resampler->SetInputFormat(m_InputWaveFormat, 0);
    resampler->SetOutputFormat(m_OutputAudioFormat.Get());
    HRESULT hr = resampler->Init();
    if (hr != S_OK) {
        QC_LOG_ERROR("%s: Resampler init fail: 0x%.8X", function, unsigned(hr));
        return E_FAIL;
    }
    m_pResampler = std::move(resampler);
    return S_OK;
}

// Works only once SetUpAudio has made the output format object, so a request before the first
// start fails. Only the channels, the rate and the channel mask of the request are used; the
// samples stay 16-bit.
HRESULT CFileEmulator::put_audioFormat(media::Object* format) {
    std::lock_guard lock(m_Mutex);
    auto requested = media::Query<media::IAudioFormat>(format);
    if (!requested || !m_OutputAudioFormat)
        return E_FAIL;
    const media::AudioFormatInfo info = requested->GetInfo();
    if (info.channels < 1 || info.channels > kMaxAudioChannels || info.sampleRate <= 0)
        return E_FAIL;
    // A refused format leaves the previous one in force, so samples keep matching their format.
    const WaveFormat previousWave = m_OutputWaveFormat;
    const media::AudioFormatInfo previousInfo = m_OutputAudioFormat->GetInfo();
    const bool previousNeed = m_bNeedResample;
    // Asking for the project's own rate and channel count switches resampling off again. A request
    // that differs only in its mask does not switch it on.
    m_bNeedResample = info.sampleRate != std::int32_t(m_InputWaveFormat.nSamplesPerSec) ||
                      info.channels != m_InputWaveFormat.nChannels;
    m_OutputWaveFormat = PcmWaveFormat(WORD(info.channels), DWORD(info.sampleRate));
    m_OutputAudioFormat->SetInfo(FormatInfo(m_OutputWaveFormat, info.channelMask));
    if (FAILED(ReplaceResampler("CFileEmulator::put_audioFormat"))) {
        m_OutputWaveFormat = previousWave;
        m_OutputAudioFormat->SetInfo(previousInfo);
        m_bNeedResample = previousNeed;
        return E_FAIL;
    }
    return S_OK;
}

// Wraps the resampler's output in a new sample at the current sound time and moves that time on.
// The duration follows from the bytes: 17640 bytes at 4 bytes a frame and 44100 Hz are 4410
// frames, or 100 ms. On failure the time, the mark and out stay as they were.
HRESULT CFileEmulator::ReturnResampled(const void* data, std::size_t bytes,
                                       media::Ref<media::Object>& out) {
    const double duration =
        double(bytes) * 1000.0 / m_OutputWaveFormat.nBlockAlign / m_OutputWaveFormat.nSamplesPerSec;
    media::Ref<media::IAudioSample> sample;
    HRESULT hr = media::create(media::CLSID_AudioSample, sample);
    if (SUCCEEDED(hr))
        hr = sample->Allocate(bytes);
    if (FAILED(hr)) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        return hr;
    }
    std::memcpy(sample->GetData(), data, bytes);
    sample->SetFormat(GetOutputAudioFormat());
    Stamp(sample.Get(), m_Audio.time, duration, m_Audio.mark);
    out = media::Ref<media::Object>(sample.Get());
    m_Audio.time += duration;
    m_Audio.mark = false;
    return S_OK;
}

// Gives at most one sample a call, of about ms milliseconds and shorter at a scene's end, as a
// returned sample stops the loop there. The loop goes on to another round only while it has
// nothing to return. S_OK with an empty out means there is no more sound at this position.
media::Result CFileEmulator::ReadAudio(double ms, media::Ref<media::Object>& out) {
    std::lock_guard lock(m_Mutex);
    out.Reset();
    if (!m_bStarted)
        return E_FAIL;
    // A time equal to the total duration is let through: when the last scene's end still gave a
    // sample, the next call comes here to flush the resampler.
    if (m_Audio.time < 0 || m_Audio.time > m_TotalDuration)
        return S_OK;
    double requested = ms;
    bool returned = false;
    if (!m_bAudioRead) {
        // The first sound read opens the scenes from the sound walk's on again.
        m_bAudioRead = true;
        // Until now ReleaseScenesBehind followed the video walk alone and may have run ahead of
        // the sound. Lowering the count lets the scenes that the sound opens again be released
        // once more when both walks have passed them.
        m_ReleasedScenes = std::min(m_ReleasedScenes, ScenesBehind(m_Audio));
    }
    while (m_Audio.scene) {
        const std::int64_t duration = SceneFrames(*m_Audio.scene);
        const double sceneEnd = FramesToMs(m_Audio.start + duration);
        // With the scene ending at 3000 ms and the time at 2950, a request for 100 ms reaches the
        // end and is cut to 50. The tolerance makes a request that stops exactly at the end count
        // as reaching it, so the scene is left in this call.
        bool reachesEnd = sceneEnd < m_Audio.time + requested + 0.000001;
        const double amount = reachesEnd ? sceneEnd - m_Audio.time : requested;
        media::Ref<media::Object> got;
        double actual = 0;
        m_Audio.scene->ReadAudio(amount, got, &actual);
        auto audio = media::Query<media::IAudioSample>(got);
        if (!audio) {
            // A scene with no sound before its end is silent up to there rather than ended: the
            // sound keeps the scene's length and the next scene's place, and the scene's own
            // sound goes on after the silence.
            const double left = FramesToMs(duration) - m_AudioSceneMs;
            // What is left is counted in m_AudioSceneMs, the time read from the scene, and not in
            // m_Audio.time, which follows the resampler's output and lags behind by what the
            // resampler still holds.
            got = MakeSilence(m_InputWaveFormat, std::min(amount, left), actual);
            audio = media::Query<media::IAudioSample>(got);
            if (audio && !reachesEnd)
                m_Audio.scene->SeekAudio(m_AudioSceneMs + actual);
        }
        m_AudioSceneMs += actual;
        if (!audio) {
            // Not even one sample frame of silence fits, or no sample could be made: the scene
            // counts as ended, since asking it again would not bring the walk forward.
            reachesEnd = true;
        } else if (!m_bNeedResample) {
            Stamp(got.Get(), m_Audio.time, actual, m_Audio.mark);
            out = got;
            m_Audio.time += actual;
            requested -= actual;
            m_Audio.mark = false;
            returned = true;
        } else {
            if (m_pResampler->Process(audio->GetData(), audio->GetSize()) != S_OK)
                return E_FAIL;
            const std::size_t n = m_pResampler->OutputBytes();
            // The resampler has taken the input but given nothing yet. The sound time has not
            // moved, so the next round reads the following piece of the same scene.
            if (n < 1 && !reachesEnd)
                continue;
            if (n >= 1) {
                const double before = m_Audio.time;
                if (SUCCEEDED(ReturnResampled(m_pResampler->Output(), n, out)))
                    returned = true;
                requested -= m_Audio.time - before;
            }
        }
        if (!reachesEnd)
            break;
        m_Audio.start += duration;
        // The time is set from whole project frames at each scene change, so rounding in the
        // sample durations does not add up. After 90 frames at 30 a second the next scene starts
        // at 3000 ms exactly.
        m_Audio.time = FramesToMs(m_Audio.start);
        m_Audio.scene.Reset();
        const std::size_t next = std::size_t(m_Audio.index + 1);
        if (m_SingleScene || m_Audio.index < 0 || next >= m_Scenes.size()) {
            // The scene is empty here but the index is kept, which is how ScenesBehind knows that
            // the last scene has been passed too.
            ReleaseScenesBehind();
            break;
        }
        m_Audio.scene = m_Scenes[next];
        m_Audio.index = std::int32_t(next);
        // The next scene is read from its start. The resampler is not flushed, so what it holds
        // from the scene before runs on into this one without a gap.
        m_Audio.scene->SeekAudio(0);
        m_AudioSceneMs = 0;
        ReleaseScenesBehind();
        if (returned)
            break;
    }
    // Only a call that has run out of scenes and has nothing else to return flushes. A returned
    // tail moves the sound time past m_TotalDuration, so the call after it stops at the range
    // check at the top.
    if (!m_Audio.scene && m_bNeedResample && !returned && m_pResampler) {
        if (m_pResampler->Flush() != S_OK)
            return E_FAIL;
        if (const std::size_t n = m_pResampler->OutputBytes(); n > 0)
            ReturnResampled(m_pResampler->Output(), n, out);
    }
    return S_OK;
}

} // namespace qc
