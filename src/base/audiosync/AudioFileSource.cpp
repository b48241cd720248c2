/*
 * Decodes one audio stream of a media file with FFmpeg and hands it out as 16-bit mono at
 * kSyncSampleRate. OpenAudioFileSource checks the file, then returns a source whose Open has
 * succeeded. Reading pulls from m_buffer, and Decode refills it one frame at a time: packets go
 * from the demuxer to the decoder, and Convert resamples the frames into the buffer. m_ended stops
 * further decoding after the end or an error. Seeking reopens the file and throws away samples up
 * to the wanted position, so its cost grows with that position.
 */
#include "base/audiosync/AudioFileSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <deque>

#include "platform/media/reader/FfmpegUtil.h"
#include "platform/win/Log.h"

namespace qc {
namespace {

// FFmpeg's freeing functions take the address of a pointer and null it. The deleters here receive
// the pointer by value, so what gets nulled is their local copy.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrFree {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

class CAudioFileSource : public IAudioSyncSource {
public:
    CAudioFileSource(std::string path, int track) : m_path(std::move(path)), m_track(track) {}

    bool Open() {
        // Open also serves as the rewind, so whatever an earlier run left in the decoder,
        // resampler and buffer has to go first.
        Close();
        // The media layer's opening: a plain file only, with its protocol and demuxer limits, so a
        // name can never reach another protocol or a playlist that pulls in other files.
        AVFormatContext* format = nullptr;
        if (FAILED(media::ff::OpenInput(m_path, &format)))
            return false;
        // Ownership is taken at once, so the early returns below need no cleanup of their own.
        m_format.reset(format);
        const AVCodec* codec = nullptr;
        if (m_track < 0) {
            m_stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        } else {
            // The track-th audio stream of the file.
            m_stream = -1;
            // seen advances for audio streams alone, because the type test comes first in the
            // condition. With streams video, audio, audio and track 1, stream 1 makes seen 1 and
            // stream 2 matches, so m_stream becomes 2.
            for (unsigned i = 0, seen = 0; i < format->nb_streams && m_stream < 0; ++i)
                if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
                    int(seen++) == m_track) {
                    m_stream = int(i);
                    codec = avcodec_find_decoder(format->streams[i]->codecpar->codec_id);
                }
        }
        // Covers a track number beyond the file's audio streams as well as a stream without a
        // decoder.
        if (m_stream < 0 || !codec)
            return false;
        m_codec.reset(avcodec_alloc_context3(codec));
        if (!m_codec)
            return false;
        if (avcodec_parameters_to_context(m_codec.get(), format->streams[m_stream]->codecpar) < 0)
            return false;
        if (avcodec_open2(m_codec.get(), codec, nullptr) < 0)
            return false;
        // The resampler is set up from these values, so a stream that does not declare them is
        // refused here.
        if (m_codec->ch_layout.nb_channels <= 0 || m_codec->sample_rate <= 0)
            return false;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext* swr = nullptr;
        media::ff::RouteFfmpegLogs(); // swresample's refusals go to the log, not the terminal
        if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, kSyncSampleRate,
                                &m_codec->ch_layout, m_codec->sample_fmt, m_codec->sample_rate, 0,
                                nullptr) < 0)
            return false;
        // Stored before swr_init so that a failed initialisation still frees the context.
        m_swr.reset(swr);
        if (swr_init(swr) < 0)
            return false;
        m_packet.reset(av_packet_alloc());
        m_frame.reset(av_frame_alloc());
        // Earlier returns leave this true from Close, so Decode does not touch a half-built chain.
        m_ended = false;
        return m_packet && m_frame;
    }

    HRESULT SeekAudio(double positionMs) override {
        // Reopening starts decoding cleanly from the start; later positions are reached by decoding
        // forward.
        if (!Open())
            return E_FAIL;
        // Position to sample count: 1500 ms at 8000 Hz skips 12000 samples.
        std::size_t skip =
            static_cast<std::size_t>(std::llround(positionMs * kSyncSampleRate / 1000.0));
        while (skip > 0) {
            // A position past the end of the audio stops the skipping and still counts as success;
            // the next read then finds nothing. Decode may also succeed without adding samples, in
            // which case n is 0 and the loop asks again.
            if (m_buffer.empty() && !Decode())
                break;
            const std::size_t n = std::min(skip, m_buffer.size());
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(n));
            skip -= n;
        }
        return S_OK;
    }

    bool ReadAudio(double durationMs, std::vector<std::int16_t>& samples) override {
        samples.clear();
        if (!m_format)
            return false;
        // 500 ms asks for 4000 samples. A negative duration is treated as 0, which makes the call
        // return false.
        const std::size_t wanted = static_cast<std::size_t>(
            std::llround(std::max(0.0, durationMs) * kSyncSampleRate / 1000.0));
        // Decode returns false on the very call that flushes the resampler's last samples into the
        // buffer, so the amount to deliver is worked out from the buffer afterwards, not from that
        // result.
        while (m_buffer.size() < wanted && Decode()) {
        }
        const std::size_t n = std::min(wanted, m_buffer.size());
        samples.assign(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(n));
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(n));
        return n > 0;
    }

    // Prefers the stream's own duration, counted in its time base: 480000 ticks of 1/48000 s are
    // 10000 ms. The container's duration, in AV_TIME_BASE units, is the fallback, and 0 means
    // unknown.
    double GetDuration() override {
        if (!m_format)
            return 0;
        const AVStream* stream = m_format->streams[m_stream];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            return stream->duration * av_q2d(stream->time_base) * 1000.0;
        if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
            return m_format->duration * 1000.0 / AV_TIME_BASE;
        return 0;
    }

private:
    // Leaves m_ended true, so nothing is decoded until Open has succeeded again. The packet and
    // frame stay allocated and are replaced by Open.
    void Close() {
        m_swr.reset();
        m_codec.reset();
        m_format.reset();
        m_buffer.clear();
        m_ended = true;
    }

    // Decodes more audio into the buffer; false when nothing more can come.
    bool Decode() {
        if (m_ended)
            return false;
        // The decoder is asked for a frame first and fed just when it answers EAGAIN. One packet
        // may yield several frames or none, so the loop runs until a frame, the end or an error.
        for (;;) {
            int r = avcodec_receive_frame(m_codec.get(), m_frame.get());
            if (r == 0) {
                Convert(m_frame.get());
                av_frame_unref(m_frame.get());
                return true;
            }
            if (r == AVERROR_EOF) {
                // The resampler still holds some delayed samples at the end. They are added here
                // although the result is false; m_ended keeps this from happening twice.
                Flush();
                m_ended = true;
                return false;
            }
            if (r != AVERROR(EAGAIN)) {
                QC_LOG_WARNING("Audio decoding failed in %s", m_path.c_str());
                m_ended = true;
                return false;
            }
            r = av_read_frame(m_format.get(), m_packet.get());
            if (r < 0) {
                // A read error is handled like the end of the file. The empty packet makes the
                // decoder give up its remaining frames and then report AVERROR_EOF, which ends the
                // loop.
                avcodec_send_packet(m_codec.get(), nullptr); // drain the decoder
                continue;
            }
            if (m_packet->stream_index == m_stream) {
                // A packet the decoder refuses (corrupt data) is skipped.
                avcodec_send_packet(m_codec.get(), m_packet.get());
            }
            // Packets of other streams arrive here too; each read hands over a reference that must
            // be released before the packet is reused.
            av_packet_unref(m_packet.get());
        }
    }

    // Resamples one frame to the end of m_buffer; a null frame drains what the resampler has kept
    // back.
    void Convert(const AVFrame* frame) {
        // An upper bound that includes samples held from earlier calls, so the output vector is
        // large enough; swr_convert returns the real count, which is what gets appended.
        const int capacity = swr_get_out_samples(m_swr.get(), frame ? frame->nb_samples : 0);
        if (capacity <= 0)
            return;
        std::vector<std::int16_t> out(static_cast<std::size_t>(capacity));
        std::uint8_t* outData[1] = {reinterpret_cast<std::uint8_t*>(out.data())};
        const int got =
            swr_convert(m_swr.get(), outData, capacity,
                        frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                        frame ? frame->nb_samples : 0);
        if (got > 0)
            m_buffer.insert(m_buffer.end(), out.begin(), out.begin() + got);
    }

    void Flush() { Convert(nullptr); }

    std::string m_path;
    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    std::unique_ptr<AVCodecContext, CodecFree> m_codec;
    std::unique_ptr<SwrContext, SwrFree> m_swr;
    std::unique_ptr<AVPacket, PacketFree> m_packet;
    std::unique_ptr<AVFrame, FrameFree> m_frame;
    // An index into all streams of the file, whereas m_track counts audio streams only and is
    // negative for the best one.
    int m_stream = -1;
    int m_track = -1;
    bool m_ended = true;
    // Resampled samples not yet delivered. Frames seldom end where a request does, so the surplus
    // waits here for the next read.
    std::deque<std::int16_t> m_buffer;
};

} // namespace

std::unique_ptr<IAudioSyncSource> OpenAudioFileSource(const std::string& path, std::string* error,
                                                      int audioTrack) {
    // The check runs before FFmpeg sees the path, and its own message is passed on to the caller.
    if (fsutil::FileResult file = fsutil::CheckRegularFile(path, kAudioSyncFileCap); !file) {
        if (error)
            *error = std::move(file.message);
        return nullptr;
    }
    auto source = std::make_unique<CAudioFileSource>(path, audioTrack);
    // Failures inside Open are not told apart: they share this one message.
    if (!source->Open()) {
        if (error)
            *error = path + ": no audio that can be decoded";
        return nullptr;
    }
    return source;
}

} // namespace qc
