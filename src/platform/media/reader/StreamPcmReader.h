#pragma once
// Audio of one stream of a file as interleaved 16-bit PCM in an output format: its own demuxer (so
// its position is independent of the video's), the stream's decoder and a resampler. A seek
// pre-rolls 100 ms and drops what comes before the asked time, so the first samples after a seek
// are settled.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/core/Formats.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace media {

class CStreamPcmReader {
public:
    CStreamPcmReader(std::string path, int streamIndex);
    ~CStreamPcmReader();
    CStreamPcmReader(const CStreamPcmReader&) = delete;
    CStreamPcmReader& operator=(const CStreamPcmReader&) = delete;

    Result SetOutput(const AudioFormatInfo& format);
    AudioFormatInfo GetOutput() const { return m_out; }
    Result Seek(double ms);
    // Appends up to `count` frames (interleaved samples) to out; S_FALSE when nothing is left.
    Result Read(std::int64_t count, std::vector<std::int16_t>& out, double* startMs);
    // Frees the decoder and demuxer; the next read reopens them at the current position.
    void Release();

private:
    Result Open();
    Result Fill(std::int64_t wanted);
    Result Convert(const AVFrame* frame);

    std::string m_path;
    int m_stream;
    AudioFormatInfo m_out;
    bool m_outputSet = false;
    AVFormatContext* m_ctx = nullptr;
    AVCodecContext* m_dec = nullptr;
    SwrContext* m_swr = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    std::vector<std::int16_t> m_fifo; // interleaved, first frame = m_fifoStart
    std::int64_t m_fifoStart = 0;     // output sample index of m_fifo's first frame
    std::int64_t m_position = 0;      // output sample index of the next frame to give
    bool m_aligned = false;           // m_fifoStart is known
    bool m_decEof = false;
    bool m_flushed = false;
    bool m_done = false;
};

} // namespace media
