#include "platform/media/reader/StreamPcmReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "platform/media/core/Frames.h"
#include "platform/media/reader/FfmpegUtil.h"

namespace media {

namespace {
constexpr double kPreRollMs = 100.0;
constexpr std::int32_t kMaxRate = 768000;
constexpr std::int32_t kMaxChannels = 64;
// The stream's sample (at its own rate) that a decoded frame of `samples` starts at, from its time
// stamp in seconds after the stream's start. A time base coarser than a sample (Matroska's
// milliseconds) leaves the stamp up to half a unit off: when the stream's frames have one size,
// they start on whole multiples of it, and the one within that rounding of the stamp is the
// frame's own sample.
double StreamSample(double seconds, int samples, int rate, AVRational timeBase) {
    const double at = seconds * rate;
    const double unit = av_q2d(timeBase) * rate; // samples per time-base step
    if (samples <= 0 || rate <= 0 || !(unit > 1) || samples <= unit)
        return at;
    const double grid = std::round(at / samples) * samples;
    return std::abs(grid - at) <= unit / 2 + 0.5 ? grid : at;
}

} // namespace

CStreamPcmReader::CStreamPcmReader(std::string path, int streamIndex)
    : m_path(std::move(path)), m_stream(streamIndex) {}

CStreamPcmReader::~CStreamPcmReader() {
    Release();
}

void CStreamPcmReader::Release() {
    swr_free(&m_swr);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_dec);
    ff::CloseInput(&m_ctx);
    // What was decoded but not given out is decoded again after reopening.
    m_fifo.clear();
    m_aligned = false;
    m_decEof = m_flushed = m_done = false;
}

Result CStreamPcmReader::SetOutput(const AudioFormatInfo& format) {
    if (format.sampleRate < 0 || format.sampleRate > kMaxRate || format.channels < 0 ||
        format.channels > kMaxChannels)
        return E_INVALIDARG;
    if (format.channelMask && av_popcount64(format.channelMask) != format.channels &&
        format.channels)
        return E_INVALIDARG;
    double seconds = m_outputSet && m_out.sampleRate ? double(m_position) / m_out.sampleRate : 0;
    m_out.sampleRate = format.sampleRate;
    m_out.channels = format.channels;
    m_out.channelMask = format.channelMask;
    m_out.bitsPerSample = 16;
    m_outputSet = true;
    Result r = Open();
    if (FAILED(r))
        return r;
    // The position stays at the same time in the new format.
    return Seek(seconds * 1000.0);
}

Result CStreamPcmReader::Open() {
    if (m_ctx)
        return S_OK;
    Result r = ff::OpenInput(m_path, &m_ctx);
    if (FAILED(r))
        return r;
    if (m_stream < 0 || m_stream >= int(m_ctx->nb_streams)) {
        Release();
        return E_FAIL;
    }
    AVStream* st = m_ctx->streams[m_stream];
    for (unsigned i = 0; i < m_ctx->nb_streams; ++i)
        m_ctx->streams[i]->discard = int(i) == m_stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        Release();
        return E_NOTIMPL;
    }
    m_dec = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_dec || !m_packet || !m_frame) {
        Release();
        return E_OUTOFMEMORY;
    }
    int err = avcodec_parameters_to_context(m_dec, st->codecpar);
    if (err >= 0) {
        m_dec->pkt_timebase = st->time_base;
        err = avcodec_open2(m_dec, codec, nullptr);
    }
    if (err < 0) {
        Release();
        return ff::FromAvError(err);
    }
    // Unset output fields take the stream's own values.
    if (m_out.sampleRate == 0)
        m_out.sampleRate = m_dec->sample_rate;
    if (m_out.channels == 0)
        m_out.channels = std::clamp(m_dec->ch_layout.nb_channels, 1, kMaxChannels);
    if (m_out.sampleRate <= 0 || m_out.sampleRate > kMaxRate) {
        Release();
        return E_FAIL;
    }
    if (m_position > 0) {
        std::int64_t position = m_position;
        return Seek(double(position) * 1000.0 / m_out.sampleRate);
    }
    m_aligned = true; // from the start samples follow each other as decoded
    m_fifoStart = 0;
    return S_OK;
}

Result CStreamPcmReader::Seek(double ms) {
    if (!std::isfinite(ms) || ms < 0)
        return E_INVALIDARG;
    if (ms == 0) {
        // From the very start the file is read as a fresh open does (a container seek to 0 can
        // bring back the encoder's priming samples that the first read skips).
        Release();
        m_position = 0;
        return Open();
    }
    if (!m_ctx) {
        Result r = Open();
        if (FAILED(r))
            return r;
    }
    m_position = ff::RoundSaturating(ms * m_out.sampleRate / 1000.0);
    AVStream* st = m_ctx->streams[m_stream];
    std::int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    double from = std::max(0.0, ms - kPreRollMs);
    std::int64_t offset = ff::FromMs(from, st->time_base.num, st->time_base.den);
    std::int64_t target =
        offset > INT64_MAX - std::max<std::int64_t>(start, 0) ? INT64_MAX : start + offset;
    int err = avformat_seek_file(m_ctx, m_stream, INT64_MIN, target, target, 0);
    if (err < 0)
        err = av_seek_frame(m_ctx, m_stream, target, AVSEEK_FLAG_BACKWARD);
    if (err < 0)
        return ff::FromAvError(err);
    avcodec_flush_buffers(m_dec);
    swr_free(&m_swr);
    m_fifo.clear();
    m_decEof = m_flushed = m_done = false;
    m_aligned = false;
    m_fifoStart = 0;
    return S_OK;
}

Result CStreamPcmReader::Convert(const AVFrame* frame) {
    if (!m_swr) {
        ff::RouteFfmpegLogs(); // swresample's refusals go to the log, not the terminal
        AVChannelLayout outLayout{};
        if (m_out.channelMask)
            av_channel_layout_from_mask(&outLayout, m_out.channelMask);
        else
            av_channel_layout_default(&outLayout, m_out.channels);
        int err = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, m_out.sampleRate,
                                      frame ? const_cast<AVChannelLayout*>(&frame->ch_layout)
                                            : &m_dec->ch_layout,
                                      frame ? AVSampleFormat(frame->format) : m_dec->sample_fmt,
                                      frame ? frame->sample_rate : m_dec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        if (err < 0 || swr_init(m_swr) < 0) {
            swr_free(&m_swr);
            return E_FAIL;
        }
    }
    if (frame && !m_aligned) {
        AVStream* st = m_ctx->streams[m_stream];
        std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE
                               ? frame->best_effort_timestamp
                               : frame->pts;
        std::int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        double seconds = pts != AV_NOPTS_VALUE ? double(pts - start) * av_q2d(st->time_base) : 0.0;
        m_fifoStart = ff::RoundSaturating(
            StreamSample(seconds, frame->nb_samples, frame->sample_rate, st->time_base) *
            m_out.sampleRate / double(frame->sample_rate));
        m_aligned = true;
    }
    int inCount = frame ? frame->nb_samples : 0;
    int outCount = swr_get_out_samples(m_swr, inCount);
    if (outCount < 0)
        return E_FAIL;
    if (outCount == 0)
        return S_OK;
    std::size_t channels = std::size_t(m_out.channels);
    std::size_t old = m_fifo.size();
    m_fifo.resize(old + std::size_t(outCount) * channels);
    auto* dst = reinterpret_cast<std::uint8_t*>(m_fifo.data() + old);
    int got = swr_convert(m_swr, &dst, outCount,
                          frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                          inCount);
    if (got < 0) {
        m_fifo.resize(old);
        return E_FAIL;
    }
    m_fifo.resize(old + std::size_t(got) * channels);
    return S_OK;
}

Result CStreamPcmReader::Fill(std::int64_t wanted) {
    std::size_t channels = std::size_t(m_out.channels);
    for (;;) {
        // Samples before the position are not needed any more.
        if (m_aligned && m_fifoStart < m_position) {
            std::size_t drop = std::min<std::size_t>(std::size_t(m_position - m_fifoStart),
                                                     m_fifo.size() / channels);
            m_fifo.erase(m_fifo.begin(), m_fifo.begin() + std::ptrdiff_t(drop * channels));
            m_fifoStart += std::int64_t(drop);
        }
        std::int64_t have =
            m_aligned ? m_fifoStart + std::int64_t(m_fifo.size() / channels) - m_position : 0;
        if (have >= wanted || m_done)
            return S_OK;
        int err = avcodec_receive_frame(m_dec, m_frame);
        if (err == 0) {
            Result r = Convert(m_frame);
            av_frame_unref(m_frame);
            if (FAILED(r))
                return r;
            continue;
        }
        if (err == AVERROR_EOF) {
            if (m_swr)
                Convert(nullptr); // what the resampler still holds
            m_done = true;
            continue;
        }
        if (err != AVERROR(EAGAIN))
            return ff::FromAvError(err);
        if (m_decEof) {
            if (!m_flushed) {
                avcodec_send_packet(m_dec, nullptr);
                m_flushed = true;
                continue;
            }
            m_done = true;
            continue;
        }
        err = av_read_frame(m_ctx, m_packet);
        if (err == AVERROR_EOF) {
            m_decEof = true;
            continue;
        }
        if (err < 0)
            return ff::FromAvError(err);
        if (m_packet->stream_index == m_stream) {
            // A file cut short inside its last sample ends in a packet of part of a sample, which
            // the decoder refuses whole: the packet loses that part only.
            const int bits = av_get_bits_per_sample(m_dec->codec_id);
            const int sample =
                bits > 0 && bits % 8 == 0 ? bits / 8 * m_dec->ch_layout.nb_channels : 0;
            if (sample > 0 && m_packet->size > sample)
                m_packet->size -= m_packet->size % sample;
            avcodec_send_packet(m_dec, m_packet); // a damaged packet is skipped
        }
        av_packet_unref(m_packet);
    }
}

Result CStreamPcmReader::Read(std::int64_t count, std::vector<std::int16_t>& out, double* startMs) {
    if (count <= 0)
        return E_INVALIDARG;
    Result r = Open();
    if (FAILED(r))
        return r;
    r = Fill(count);
    if (FAILED(r))
        return r;
    std::size_t channels = std::size_t(m_out.channels);
    if (startMs)
        *startMs = double(m_position) * 1000.0 / m_out.sampleRate;
    std::int64_t end =
        m_aligned ? m_fifoStart + std::int64_t(m_fifo.size() / channels) : m_position;
    std::int64_t n = std::min(count, end - m_position);
    if (n <= 0)
        return S_FALSE;
    // A position before the first decoded sample (audio starting late) reads as silence.
    std::int64_t silent = std::clamp<std::int64_t>(m_fifoStart - m_position, 0, n);
    out.insert(out.end(), std::size_t(silent) * channels, 0);
    if (n > silent) {
        std::size_t from = std::size_t(m_position + silent - m_fifoStart) * channels;
        std::size_t take = std::size_t(n - silent) * channels;
        out.insert(out.end(), m_fifo.begin() + std::ptrdiff_t(from),
                   m_fifo.begin() + std::ptrdiff_t(from + take));
    }
    m_position += n;
    return S_OK;
}

} // namespace media
