// The processors that move samples in time: reverse, and pitch, tempo and rate changes.
//
// Reverse: each zone plays backwards. The first block that reaches a zone reads the whole zone
// from the upstream stream into a buffer file (made with mkostemp in "TempPath" when that is a
// writable folder, else in $TMPDIR or /tmp, and unlinked at once, so it is gone with the
// processor), then the read goes on where it was. A zone of more than kMaxReverseBytes passes
// unchanged (logged).
//
// Pitch, tempo and rate ("PitchShift" in semitones, "TempoRate" or "RateRate" the speed) run
// through a real-time stretcher, its start delay dropped so that the output lines up with the
// input. Inside a zone at speed s the output at time t plays the input at zs + (t - zs) * s; once
// the zone ends the stream goes on at the input's own time, so the output keeps the input's length
// (a faster zone skips what follows it in the input, a slower one what it did not reach). Past the
// end of the input a zone is silent up to the stream's end. With s = 1 (a pitch shift) the zone's
// edge smoothing and channel strengths mix the wet signal with the dry one; with another speed
// there is no dry signal at the same time, and the zone plays wet throughout.

#include <fcntl.h>
#include <rubberband/RubberBandStretcher.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/media/processors/ProcessorBase.h"
#include "platform/win/Log.h"

namespace media {

namespace {

// The largest zone the reverse processor buffers (bytes of 16-bit PCM).
constexpr std::int64_t kMaxReverseBytes = std::int64_t(2) << 30;

std::int64_t MsToFrame(double ms, int rate) {
    return std::llround(ms * rate / 1000.0);
}
double FrameToMs(std::int64_t frame, int rate) {
    return double(frame) * 1000.0 / rate;
}

// Frames of the upstream stream in order from a position.
class CUpstreamFrames {
public:
    void Attach(IMediaSource* source, int rate, int channels) {
        m_Source = source;
        m_Rate = rate;
        m_Channels = channels;
    }
    std::int64_t Position() const { return m_Next; }
    bool AtEnd() const { return m_End && m_Left.empty(); }
    // The next read starts at frame (the upstream stream is sought there).
    void Seek(std::int64_t frame) {
        m_Left.clear();
        m_End = false;
        m_Next = frame;
        if (m_Source)
            m_Source->SeekAudio(FrameToMs(frame, m_Rate));
    }
    // Frames the stream gave before the rate and channels were known, starting at frame.
    void Keep(const std::int16_t* pcm, std::size_t values, std::int64_t frame) {
        m_Left.assign(pcm, pcm + values);
        m_End = false;
        m_Next = frame;
    }
    // Appends up to n frames to out; the number appended (fewer only at the end of the stream).
    std::size_t Read(std::size_t n, std::vector<std::int16_t>& out) {
        const std::size_t c = std::size_t(m_Channels);
        while (m_Left.size() < n * c && !m_End && m_Source) {
            Ref<Object> sample;
            const double ms = std::max(20.0, FrameToMs(std::int64_t(n), m_Rate));
            const Result hr = m_Source->ReadAudio(ms, sample);
            auto audio = Query<IAudioSample>(sample);
            if (FAILED(hr) || hr == S_FALSE || !audio || audio->GetSize() == 0) {
                m_End = true;
                break;
            }
            const AudioFormatInfo f = audio->GetFormat();
            if (f.sampleRate != m_Rate || f.channels != m_Channels || f.bitsPerSample != 16) {
                QC_LOG_ERROR("Audio time processor: the upstream format changed (%d Hz, %d "
                             "channels); the rest is silent",
                             f.sampleRate, f.channels);
                m_End = true;
                break;
            }
            const auto* pcm = reinterpret_cast<const std::int16_t*>(audio->GetData());
            m_Left.insert(m_Left.end(), pcm, pcm + audio->GetSize() / 2 / c * c);
        }
        const std::size_t take = std::min(n * c, m_Left.size() / c * c);
        out.insert(out.end(), m_Left.begin(), m_Left.begin() + std::ptrdiff_t(take));
        m_Left.erase(m_Left.begin(), m_Left.begin() + std::ptrdiff_t(take));
        m_Next += std::int64_t(take / c);
        return take / c;
    }

private:
    IMediaSource* m_Source = nullptr;
    int m_Rate = 0, m_Channels = 0;
    std::int64_t m_Next = 0;
    bool m_End = false;
    std::deque<std::int16_t> m_Left;
};

// A buffer file: in the folder when it is a writable folder, else in $TMPDIR or /tmp; unlinked at
// once. -1 when none can be made.
int MakeBufferFile(const std::string& folder) {
    std::vector<std::string> places;
    struct stat st {};
    if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        ::access(folder.c_str(), W_OK) == 0)
        places.push_back(folder);
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        places.emplace_back(tmp);
    places.emplace_back("/tmp");
    for (const std::string& place : places) {
        std::string path = place + (place.back() == '/' ? "" : "/") + "quillcut-reverse-XXXXXX";
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(path.c_str());
            return fd;
        }
    }
    return -1;
}

class CReverseProcessor final : public CAudioProcessorBase {
public:
    ~CReverseProcessor() override {
        if (m_File >= 0)
            ::close(m_File);
    }

private:
    struct Buffered {
        std::int64_t first = 0, frames = 0; // the zone's first frame and the frames buffered
        std::int64_t offset = 0;            // where they start in the file (bytes)
        bool done = false, failed = false;
    };

    void Configure() override { m_Folder = Properties()->GetString(media::keys::TempPath, 0, ""); }

    double Wet(double dry, int channel, double, const Zone&) override {
        const std::size_t i = CurrentFrame() * std::size_t(m_Channels) + std::size_t(channel);
        return i < m_Wet.size() ? m_Wet[i] : dry;
    }

    void BeginBlock(const std::int16_t* pcm, std::size_t frames, const AudioFormatInfo& format,
                    double startMs) override {
        if (format.sampleRate != m_Rate || format.channels != m_Channels) {
            m_Rate = format.sampleRate;
            m_Channels = format.channels;
            m_Buffers.assign(Zones().size(), {});
            m_End = 0;
        }
        const std::size_t c = std::size_t(m_Channels);
        m_Wet.assign(pcm, pcm + frames * c);
        const std::int64_t first = MsToFrame(startMs, m_Rate);
        const std::int64_t last = first + std::int64_t(frames);
        const double resume = startMs + FrameToMs(std::int64_t(frames), m_Rate);
        for (std::size_t z = 0; z < Zones().size(); ++z) {
            const Zone& zone = Zones()[z];
            const std::int64_t zf = MsToFrame(zone.start, m_Rate);
            const std::int64_t ze = MsToFrame(zone.start + zone.length, m_Rate);
            const std::int64_t a = std::max(first, zf), b = std::min(last, ze);
            if (a >= b)
                continue;
            Buffered& buffer = m_Buffers[z];
            if (!buffer.done)
                Fill(buffer, zf, ze, resume);
            if (buffer.failed || buffer.frames <= 0)
                continue;
            // Frame n of the zone plays frame K - 1 - (n - zf) of its buffer.
            const std::int64_t k = buffer.frames;
            const std::int64_t hi = k - 1 - (a - zf);
            const std::int64_t lo = std::max<std::int64_t>(0, k - 1 - (b - 1 - zf));
            if (hi < lo)
                continue;
            std::vector<std::int16_t> read(std::size_t(hi - lo + 1) * c);
            const ssize_t bytes = ::pread(m_File, read.data(), read.size() * 2,
                                          off_t(buffer.offset + lo * std::int64_t(c) * 2));
            if (bytes != ssize_t(read.size() * 2))
                continue;
            for (std::int64_t n = a; n < b; ++n) {
                const std::int64_t m = k - 1 - (n - zf);
                if (m < lo || m > hi)
                    continue;
                std::memcpy(&m_Wet[std::size_t(n - first) * c], &read[std::size_t(m - lo) * c],
                            c * 2);
            }
        }
    }

    // Reads the zone [zf, ze) into the buffer file, then puts the upstream stream back at resume.
    void Fill(Buffered& buffer, std::int64_t zf, std::int64_t ze, double resumeMs) {
        buffer.done = true;
        buffer.first = zf;
        const std::int64_t bytes = (ze - zf) * m_Channels * 2;
        if (bytes > kMaxReverseBytes) {
            QC_LOG_ERROR("Reverse: a zone of %lld bytes is beyond the %lld the processor buffers; "
                         "it plays forwards",
                         static_cast<long long>(bytes), static_cast<long long>(kMaxReverseBytes));
            buffer.failed = true;
            return;
        }
        if (m_File < 0)
            m_File = MakeBufferFile(m_Folder);
        if (m_File < 0) {
            QC_LOG_ERROR("Reverse: no buffer file could be made (%s); the zone plays forwards",
                         std::strerror(errno));
            buffer.failed = true;
            return;
        }
        buffer.offset = m_End;
        CUpstreamFrames upstream;
        upstream.Attach(Source(), m_Rate, m_Channels);
        upstream.Seek(zf);
        std::vector<std::int16_t> chunk;
        const std::int64_t step = std::max(1, m_Rate); // a second at a time
        while (buffer.frames < ze - zf) {
            chunk.clear();
            const std::size_t got =
                upstream.Read(std::size_t(std::min(step, ze - zf - buffer.frames)), chunk);
            if (got == 0)
                break;
            const std::size_t size = chunk.size() * 2;
            if (::pwrite(m_File, chunk.data(), size, off_t(m_End)) != ssize_t(size)) {
                QC_LOG_ERROR("Reverse: the buffer file could not be written (%s); the zone plays "
                             "forwards",
                             std::strerror(errno));
                buffer.failed = true;
                break;
            }
            m_End += std::int64_t(size);
            buffer.frames += std::int64_t(got);
        }
        Source()->SeekAudio(resumeMs);
    }

    std::string m_Folder;
    int m_File = -1;
    std::int64_t m_End = 0; // bytes written to the file
    int m_Rate = 0, m_Channels = 0;
    std::vector<Buffered> m_Buffers;
    std::vector<std::int16_t> m_Wet;
};

class CTimePitchProcessor final : public CAudioProcessorBase {
    using Stretcher = RubberBand::RubberBandStretcher;

    void Configure() override {
        const IPropertyBag* bag = Properties();
        auto bounded = [](double v, double lo, double hi, double def) {
            return std::isfinite(v) ? std::clamp(v, lo, hi) : def;
        };
        m_Speed = 1.0;
        m_Pitch = 1.0;
        if (bag->Exists("TempoRate")) {
            m_Speed = bounded(bag->GetDouble(media::keys::TempoRate, 0, 1.0), 0.01, 100.0, 1.0);
        } else if (bag->Exists("RateRate")) {
            m_Speed = bounded(bag->GetDouble(media::keys::RateRate, 0, 1.0), 0.01, 100.0, 1.0);
            m_Pitch = m_Speed;
        } else {
            const double semitones =
                bounded(bag->GetDouble(media::keys::PitchShift, 0, 0.0), -48, 48, 0);
            m_Pitch = std::pow(2.0, semitones / 12.0);
        }
        m_Voice = bag->GetInt(media::keys::Mode, 0, 0) == 1;
        m_Antialiasing = bag->GetInt(media::keys::Antialiasing, 0, 1) != 0;
    }
    double Wet(double dry, int, double, const Zone&) override { return dry; }

    bool PassesThrough() const { return Zones().empty() || (m_Speed == 1.0 && m_Pitch == 1.0); }

public:
    Result SeekAudio(double ms) override {
        if (!Source())
            return E_FAIL;
        EndStretch();
        const Result hr = Source()->SeekAudio(ms);
        // Before the format is known the first read learns where it is.
        if (m_Rate > 0) {
            m_Out = MsToFrame(ms, m_Rate);
            m_Upstream.Keep(nullptr, 0, m_Out);
        }
        return hr;
    }

    Result ReadAudio(double ms, Ref<Object>& sample) override {
        if (!Source())
            return E_FAIL;
        if (PassesThrough())
            return Source()->ReadAudio(ms, sample);
        if (m_Rate <= 0) {
            Ref<Object> first;
            const Result hr = Source()->ReadAudio(ms, first);
            auto audio = media::Query<IAudioSample>(first);
            auto timed = media::Query<IMediaSample>(first);
            if (FAILED(hr) || hr == S_FALSE || !audio || !timed)
                return hr;
            m_Format = audio->GetFormat();
            if (m_Format.sampleRate <= 0 || m_Format.channels <= 0 ||
                m_Format.bitsPerSample != 16) {
                sample = first;
                return hr;
            }
            m_Rate = m_Format.sampleRate;
            m_Channels = m_Format.channels;
            m_Out = MsToFrame(timed->GetStart(), m_Rate);
            m_Upstream.Attach(Source(), m_Rate, m_Channels);
            m_Upstream.Keep(reinterpret_cast<const std::int16_t*>(audio->GetData()),
                            audio->GetSize() / 2, m_Out);
            double total = 0;
            if (SUCCEEDED(Source()->GetAudioDuration(-1, &total)) && std::isfinite(total) &&
                total > 0)
                m_Total = MsToFrame(total, m_Rate);
        }
        const std::size_t c = std::size_t(m_Channels);
        const std::int64_t wanted = std::max<std::int64_t>(1, MsToFrame(ms, m_Rate));
        const std::int64_t start = m_Out;
        std::vector<std::int16_t> out;
        out.reserve(std::size_t(wanted) * c);
        while (std::int64_t(out.size() / c) < wanted) {
            const std::int64_t need = wanted - std::int64_t(out.size() / c);
            std::int64_t zf = 0, ze = 0, next = INT64_MAX;
            const int z = ZoneAt(m_Out, &zf, &ze, &next);
            if (z < 0) {
                EndStretch();
                if (m_Upstream.Position() != m_Out)
                    m_Upstream.Seek(m_Out);
                const std::size_t got =
                    m_Upstream.Read(std::size_t(std::min(need, next - m_Out)), out);
                m_Out += std::int64_t(got);
                if (got == 0)
                    break;
                continue;
            }
            if (m_Active != z)
                StartStretch(z, zf);
            std::int64_t count = std::min(need, ze - m_Out);
            if (m_Total > 0)
                count = std::min(count, m_Total - m_Out);
            if (count <= 0)
                break;
            Produce(std::size_t(count), Zones()[std::size_t(z)], out);
            if (m_Out >= ze)
                EndStretch();
        }
        if (out.empty())
            return S_FALSE;
        return CreatePcmSample(out.data(), out.size(), m_Format, FrameToMs(start, m_Rate), sample);
    }

private:
    // The zone holding frame f (its frames in zf, ze), or -1 and the start of the next zone.
    int ZoneAt(std::int64_t f, std::int64_t* zf, std::int64_t* ze, std::int64_t* next) const {
        for (std::size_t i = 0; i < Zones().size(); ++i) {
            const std::int64_t a = MsToFrame(Zones()[i].start, m_Rate);
            const std::int64_t b = MsToFrame(Zones()[i].start + Zones()[i].length, m_Rate);
            if (f >= a && f < b) {
                *zf = a;
                *ze = b;
                return int(i);
            }
            if (a > f)
                *next = std::min(*next, a);
        }
        return -1;
    }

    void StartStretch(int zone, std::int64_t zf) {
        EndStretch();
        Stretcher::Options options =
            Stretcher::OptionProcessRealTime | Stretcher::OptionEngineFiner |
            (m_Antialiasing ? Stretcher::OptionPitchHighQuality : Stretcher::OptionPitchHighSpeed);
        if (m_Voice)
            options |= Stretcher::OptionFormantPreserved | Stretcher::OptionWindowShort;
        m_Stretcher = std::make_unique<Stretcher>(std::size_t(m_Rate), std::size_t(m_Channels),
                                                  options, 1.0 / m_Speed, m_Pitch);
        m_Active = zone;
        const std::int64_t input = zf + std::llround(double(m_Out - zf) * m_Speed);
        if (m_Upstream.Position() != input)
            m_Upstream.Seek(input);
        m_Final = false;
        m_Pending.clear();
        m_Dry.clear();
        m_Drop = m_Stretcher->getStartDelay();
        const std::size_t pad = m_Stretcher->getPreferredStartPad();
        if (pad > 0) {
            std::vector<float> zeros(pad, 0.0f);
            std::vector<const float*> planes(std::size_t(m_Channels), zeros.data());
            m_Stretcher->process(planes.data(), pad, false);
        }
    }

    void EndStretch() {
        m_Stretcher.reset();
        m_Active = -1;
        m_Pending.clear();
        m_Dry.clear();
    }

    // Feeds the stretcher until count frames are out (or the input ends), then appends them,
    // mixed with the dry frames when the speed is 1, and silence for what is missing.
    void Produce(std::size_t count, const Zone& zone, std::vector<std::int16_t>& out) {
        const std::size_t c = std::size_t(m_Channels);
        std::vector<std::int16_t> in;
        std::vector<float> planar;
        std::vector<const float*> planes(c);
        while (m_Pending.size() < count * c && !(m_Final && m_Stretcher->available() <= 0)) {
            if (m_Stretcher->available() > 0) {
                Retrieve();
                continue;
            }
            if (m_Final)
                break;
            const std::size_t need = std::max<std::size_t>(m_Stretcher->getSamplesRequired(), 256);
            in.clear();
            const std::size_t got = m_Upstream.Read(need, in);
            m_Final = got < need;
            // At the end the stretcher is fed silence for its delay, so that the input's last
            // frames come out.
            const std::size_t fed =
                got + (m_Final
                           ? m_Stretcher->getPreferredStartPad() +
                                 std::size_t(double(m_Stretcher->getStartDelay()) * m_Speed) + 1024
                           : 0);
            planar.assign(std::max<std::size_t>(fed, 1) * c, 0.0f);
            for (std::size_t ch = 0; ch < c; ++ch) {
                for (std::size_t i = 0; i < got; ++i)
                    planar[ch * fed + i] = float(in[i * c + ch]) / 32768.0f;
                planes[ch] = planar.data() + ch * fed;
            }
            m_Stretcher->process(planes.data(), fed, m_Final);
            if (m_Speed == 1.0)
                m_Dry.insert(m_Dry.end(), in.begin(), in.end());
            Retrieve();
        }
        for (std::size_t i = 0; i < count; ++i) {
            const double t = FrameToMs(m_Out, m_Rate);
            const bool haveWet = m_Pending.size() >= c;
            const bool haveDry = m_Speed == 1.0 && m_Dry.size() >= c;
            for (std::size_t ch = 0; ch < c; ++ch) {
                const double wet = haveWet ? m_Pending[ch] : 0.0;
                if (haveDry) {
                    const double dry = m_Dry[ch];
                    const double mix = Smoothing(t, zone) * Strength(int(ch), int(c), t, zone);
                    out.push_back(SaturateSample(dry + (wet - dry) * mix));
                } else {
                    out.push_back(SaturateSample(wet));
                }
            }
            if (haveWet)
                m_Pending.erase(m_Pending.begin(), m_Pending.begin() + std::ptrdiff_t(c));
            if (haveDry)
                m_Dry.erase(m_Dry.begin(), m_Dry.begin() + std::ptrdiff_t(c));
            ++m_Out;
        }
    }

    // Takes what the stretcher has, less the start delay, as 16-bit-scaled values.
    void Retrieve() {
        const int available = m_Stretcher->available();
        if (available <= 0)
            return;
        const std::size_t n = std::size_t(available), c = std::size_t(m_Channels);
        std::vector<float> planar(n * c);
        std::vector<float*> planes(c);
        for (std::size_t ch = 0; ch < c; ++ch)
            planes[ch] = planar.data() + ch * n;
        const std::size_t got = m_Stretcher->retrieve(planes.data(), n);
        for (std::size_t i = 0; i < got; ++i) {
            if (m_Drop > 0) {
                --m_Drop;
                continue;
            }
            for (std::size_t ch = 0; ch < c; ++ch)
                m_Pending.push_back(double(planes[ch][i]) * 32768.0);
        }
    }

    double m_Speed = 1.0, m_Pitch = 1.0;
    bool m_Voice = false, m_Antialiasing = true;
    AudioFormatInfo m_Format{};
    int m_Rate = 0, m_Channels = 0;
    std::int64_t m_Out = 0, m_Total = 0;
    CUpstreamFrames m_Upstream;
    std::unique_ptr<Stretcher> m_Stretcher;
    int m_Active = -1;
    bool m_Final = false;
    std::size_t m_Drop = 0;
    std::deque<double> m_Pending;
    std::deque<std::int16_t> m_Dry;
};

} // namespace

Ref<Object> CreateReverseProcessor() {
    return Ref<Object>(MakeRef<CReverseProcessor>().Get());
}
Ref<Object> CreateTimePitchProcessor() {
    return Ref<Object>(MakeRef<CTimePitchProcessor>().Get());
}

} // namespace media
