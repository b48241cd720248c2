// Pass settings of the conversion driver: the number of passes, the bitrate of a target-size
// encoding, the statistics files of two-pass encoding and the PCM format of the encoder's audio.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/fsutil/Paths.h"
#include "media/convert/FormatsConverterEx.h"
#include "media/convert/StreamInfo.h"

namespace qc {

namespace {
// Limits in bits per second for a bitrate worked out from a target size; a rate the stream brought
// itself is not clamped.
constexpr std::int64_t kMinBitrate = 64000;
constexpr std::int64_t kMaxBitrate = 240000000;
constexpr std::int64_t kBytesPerFrameAndStream = 24;
// Bottom-up BGRA: the encoder's input layout.
constexpr std::uint32_t kEncoderInputPixelFormat = 0x8000001C;
} // namespace

// Asks the encoder options about the first video stream only. No video, no options, a failed call
// or a count below 1 all mean one pass, and larger counts are cut to two.
std::int32_t CFormatsConverterEx::GetPassCount(media::IPropertyBag* destination) {
    if (GetVideoStreamCount(destination) <= 0)
        return 1;
    auto format = GetVideoStreamFormat(destination, 0, 1);
    if (!format || !m_EncoderOptions)
        return 1;
    std::int32_t count = 1;
    if (FAILED(m_EncoderOptions->GetPassCount(format.Get(), &count)) || count < 1)
        return 1;
    return std::min(count, 2);
}

// The folder is joined without a separator, so it must end in a slash. Id 7 and output 1 give
// pass_7_1.stat.
std::string CFormatsConverterEx::StatisticsFileName(std::int32_t n) const {
    char name[64];
    std::snprintf(name, sizeof name, "pass_%i_%i.stat", m_StatId, n);
    return m_UserDataFolder + name;
}

// Names are built from the current id, so files written under an earlier id stay. Unlink results
// are ignored because the companion files need not exist.
void CFormatsConverterEx::DeleteStatisticsFiles(std::int32_t outputs) const {
    for (std::int32_t n = 0; n < outputs; ++n) {
        std::string name = StatisticsFileName(n);
        for (const char* suffix : {"", ".cutree", ".mbtree"})
            ::unlink((name + suffix).c_str());
    }
}

// Prepares pass k of output n, both counted from 0, for a duration of D milliseconds. Audio goes
// first because the video bitrate is what the audio leaves over. The last audio stream read
// decides the PCM rate and channels.
void CFormatsConverterEx::PreparePass(media::IPropertyBag* destination, std::int32_t k,
                                      std::int32_t n, double D) {
    std::int32_t rate = 44100, channels = 2;
    std::int32_t V = GetVideoStreamCount(destination);
    std::int32_t A = GetAudioStreamCount(destination);
    std::int32_t passes = GetPassCount(destination);
    std::int64_t audioSum = 0, videoSum = 0;
    for (std::int32_t i = 0; i < A; ++i) {
        auto format = GetAudioStreamFormat(destination, i, 1);
        if (!format)
            continue;
        media::AudioFormatInfo info = format->GetInfo();
        audioSum += info.bitrate;
        rate = info.sampleRate;
        channels = info.channels;
    }
    double f = 0;
    for (std::int32_t i = 0; i < V; ++i) {
        auto format = GetVideoStreamFormat(destination, i, 1);
        if (!format)
            continue;
        media::VideoFormatInfo info = format->GetInfo();
        std::int64_t b = info.bitrate;
        f = info.frameRate;
        if (info.encoderMode == media::kEncoderModeTargetSize) {
            // Without a duration there is no rate to work out: the stream keeps its own.
            if (D > 0 && std::isfinite(f)) {
                // For 100000 KiB, 600000 ms, 25 frames per second, one video and one audio stream
                // of 128000: 15000 frames cost 720000 bytes, leaving 101680000 bytes or 1355733
                // bits per second. Less the audio and 2 percent, that gives 1203178.
                auto frames = std::int64_t(f * D / 1000);
                std::int64_t bytes =
                    info.targetSizeKiB * 1024 - (A + V) * frames * kBytesPerFrameAndStream;
                auto perSecond = std::int64_t(double(bytes) * 8000 / D);
                b = std::int64_t(double(perSecond - audioSum) * 0.98);
                b = std::clamp(b, kMinBitrate, kMaxBitrate);
                info.bitrate = b;
                format->SetInfo(info);
            }
        } else if (info.encoderMode != media::kEncoderModeAverageBitrate) {
            // Other modes promise no bitrate, so they add nothing to the sum behind the estimated
            // duration.
            b = 0;
        }
        videoSum += b;

        std::string stats = StatisticsFileName(n);
        // Only the first pass of the first output may change the id: later passes and outputs must
        // find the same names again.
        if (k == 0 && n == 0) {
            while (fsutil::FileExistsWithSize(stats, nullptr)) {
                // The unsigned arithmetic wraps by design. The mask below keeps the id from being
                // negative.
                m_RandomState = ~(m_RandomState * 1664525u + 1013904223u);
                m_StatId = std::int32_t(m_RandomState & 0x7FFFFFFFu);
                stats = StatisticsFileName(n);
            }
        }
        // The layer's writer takes its pass settings itself.
        if (auto options = media::Query<media::IEncoderOptions>(m_Writer))
            options->SetPass(k, passes, passes > 1 ? stats : std::string());

        if (m_VideoConv1) {
            media::VideoFormatInfo input = info;
            input.pixelFormat = kEncoderInputPixelFormat;
            m_VideoConv1->Command(media::kConverterSetOutput, media::CreateVideoFormat(input).Get(),
                                  nullptr);
        }
    }

    m_bEstimatedDuration = false;
    m_EstimatedDurationLimit = 0;
    if (m_bSizeLimit && passes == 2) {
        double divisor = double(A + V) * (f / 1000 * 24) + double(videoSum) + double(audioSum);
        if (divisor > 0 && std::isfinite(divisor)) {
            // Bytes times 8 times 1000 over bits per second gives milliseconds; 980 in place of
            // 1000 holds back 2 percent. A limit of 1048576 bytes and a divisor of 1000000 give
            // about 8221 ms. The result is at least one second.
            m_EstimatedDurationLimit = std::max(1000.0, double(m_SizeLimit) * 980 * 8 / divisor);
            m_bEstimatedDuration = true;
        }
    }

    m_AudioFormat = CWaveFormat();
    m_AudioFormat.channels = std::uint16_t(std::clamp(channels, 1, 64));
    m_AudioFormat.samplesPerSec = std::uint32_t(std::clamp(rate, 1, 768000));
    // Two bytes per sample: stereo at 44100 gives blocks of 4 bytes and 176400 bytes per second.
    m_AudioFormat.blockAlign = std::uint16_t(m_AudioFormat.channels * 2);
    m_AudioFormat.avgBytesPerSec = m_AudioFormat.blockAlign * m_AudioFormat.samplesPerSec;
    if (m_AudioFormatObj) {
        media::AudioFormatInfo pcm;
        pcm.channels = m_AudioFormat.channels;
        pcm.sampleRate = std::int32_t(m_AudioFormat.samplesPerSec);
        pcm.bitsPerSample = 16;
        m_AudioFormatObj->SetInfo(pcm);
    }
}

} // namespace qc
