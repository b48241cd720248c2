// The helper's encoding: the input read through the media layer (its hardware decoder when one
// opens), scaled by the frame converter and written by the media writer with the encoder the line
// names; progress goes to the loopback address as key=value blocks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
}

#include "app/fennix/FennixArguments.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Tables.h"
#include "platform/media/reader/FfmpegUtil.h"
#include "platform/media/reader/Reader.h"
#include "platform/media/reader/StreamPcmReader.h"
#include "platform/media/writer/Writer.h"

namespace qc::fennix {

namespace {

// The progress connection; sends nothing when none was asked or it does not connect.
class ProgressLink {
public:
    explicit ProgressLink(unsigned short port) {
        if (port == 0)
            return;
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 &&
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ProgressLink() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // ms is a position in milliseconds, but the out_time_ms field carries it times 1000: 2000 ms
    // is sent as out_time_ms=2000000, the same microsecond unit ffmpeg's own progress output has
    // under that name.
    void Send(std::int64_t frames, double ms, bool end) {
        if (m_fd < 0)
            return;
        // Two 20-character numbers and the longer word "continue" make 78 characters, so the text
        // always fits and n is its true length.
        char block[160];
        const int n =
            std::snprintf(block, sizeof block, "frame=%lld\nout_time_ms=%lld\nprogress=%s\n",
                          static_cast<long long>(frames), static_cast<long long>(ms * 1000.0),
                          end ? "end" : "continue");
        // MSG_NOSIGNAL turns a listener that has gone away into an error here; without it SIGPIPE
        // would end the helper in the middle of its encoding. After such an error the link stays
        // closed for good.
        if (::send(m_fd, block, std::size_t(n), MSG_NOSIGNAL) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

// Gives the number the reader takes as its decoder type. The comparison is by exact lower-case
// name, so "cuda" gives 1 while a name not listed, such as "dxva2", falls through to 3. Whether
// such a device exists is not checked here.
int DecoderTypeOf(const std::string& hwaccel) {
    if (hwaccel.empty())
        return 0;
    if (hwaccel == "cuda" || hwaccel == "nvdec")
        return 1;
    if (hwaccel == "qsv")
        return 6;
    return 3; // the others name Windows or OpenCL devices: VAAPI is this system's
}

// Creates the default VAAPI device only to learn whether it can be created, and gives it back
// straight away; nothing is reserved for the encoder.
bool HardwareEncoderDeviceOpens() {
    AVBufferRef* device = nullptr;
    if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0)
        return false;
    av_buffer_unref(&device);
    return true;
}

// The absolute index of the file's first audio stream; -1 when it has none.
int FirstAudioStream(const std::string& path) {
    AVFormatContext* context = nullptr;
    if (FAILED(media::ff::OpenInput(path, &context)))
        return -1;
    // Takes the stream FFmpeg ranks best among the audio streams. Without one the result is a
    // negative error code, not necessarily -1, so the caller tests for index >= 0.
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    avformat_close_input(&context);
    return index;
}

} // namespace

// Returns the exit code of the process: 0 only once the writer has finished the file, 1 for every
// failure on the way. The device check stands first so that a hardware request on a machine
// without one fails before the input is opened, and the caller can soon start again in software.
int RunFennix(const FennixRequest& request) {
    if (request.hardwareEncoder && !HardwareEncoderDeviceOpens()) {
        std::fprintf(stderr, "Fennix: no device for the hardware encoder\n");
        return 1;
    }
    auto file = media::Query<media::IMediaFile>(media::CreateMediaFile().Get());
    auto open = media::CreatePropertyBag();
    open->PutInt(media::kKeyOperation, 0, 1);
    open->PutInt(media::kKeyOperationMode, 0, 1);
    open->PutString(media::kKeyFileName, 0, request.input);
    open->PutInt(media::keys::HWDecoderType, 0, DecoderTypeOf(request.hwaccel));
    // The key is put only to turn the display matrix off; otherwise the reader keeps its own
    // default.
    if (request.noAutoRotate)
        open->PutBool(media::keys::ForceUseDisplayMatrix, 0, false);
    if (!file || FAILED(file->Command(0, open.Get(), nullptr))) {
        std::fprintf(stderr, "Fennix: the input does not open\n");
        return 1;
    }
    media::Ref<media::Object> formatObject;
    auto sourceFormat = SUCCEEDED(file->GetVideoFormat(-1, formatObject))
                            ? media::Query<media::IVideoFormat>(formatObject.Get())
                            : media::Ref<media::IVideoFormat>();
    if (!sourceFormat) {
        std::fprintf(stderr, "Fennix: the input has no video\n");
        return 1;
    }
    const media::VideoFormatInfo source = sourceFormat->GetInfo();
    // Stays 0 when the duration cannot be read. That is no failure, as only the last progress
    // block uses it.
    double durationMs = 0;
    file->GetVideoDuration(-1, &durationMs);

    media::VideoFormatInfo out;
    const media::CodecEntry* codec = media::FindCodecByName(request.codecName);
    if (!codec)
        return 1;
    out.codecId = codec->id;
    // Each side falls back to the source by itself: a 1920x1080 input with a scale of 854x480
    // gives 854x480, and with no scale stays 1920x1080.
    out.width = request.scaleWidth > 0 ? request.scaleWidth : source.width;
    out.height = request.scaleHeight > 0 ? request.scaleHeight : source.height;
    out.frameRate = source.frameRate > 0 ? source.frameRate : 25;
    // The format of the frames handed to the writer, matching the converter's output below. The
    // encoder's own pixel format travels separately as "PixelFormat".
    out.pixelFormat = media::kPixelFormatBGRA;
    auto profile = media::CreatePropertyBag();
    media::Ref<media::IPropertyBag> entry;
    // AddChild points entry at the new child. The same variable is pointed at the audio child
    // later, so all video settings must be put before that.
    profile->AddChild(media::keys::VideoStreamInfo, -1, media::kChildElement, entry);
    entry->Put(media::keys::AVFormat, 0, media::Value(media::CreateVideoFormat(out)));
    // Only a software encoder is named with its pixel format and options; for hardware the writer
    // is told through useHardware instead. Options are joined with semicolons, so preset fast and
    // crf 23 become "preset=fast;crf=23".
    if (!request.hardwareEncoder) {
        entry->PutString("EncoderName", 0, request.encoderName);
        entry->PutString("PixelFormat", 0, request.pixelFormat);
        std::string options;
        for (const auto& [key, value] : request.encoderOptions)
            options += (options.empty() ? "" : ";") + key + "=" + value;
        entry->PutString("EncoderOptions", 0, options);
    }
    if (request.gopSize > 0)
        entry->PutInt("GopSize", 0, request.gopSize);
    if (request.hvc1)
        entry->PutString(media::keys::CodecTag, 0, "hvc1");

    // The sound: AAC when asked, else kept as it decodes (16-bit PCM).
    const int audioStream = FirstAudioStream(request.input);
    // Null means a file without sound; the loop below tests nothing else before it reads audio.
    std::unique_ptr<media::CStreamPcmReader> pcm;
    media::AudioFormatInfo audio;
    if (audioStream >= 0) {
        media::Ref<media::Object> audioObject;
        if (SUCCEEDED(file->GetAudioFormat(-1, audioObject)))
            if (auto f = media::Query<media::IAudioFormat>(audioObject.Get()))
                audio = f->GetInfo();
        // Brings the sound into the range written here, also when its format could not be read: 6
        // channels become 2 and 0 become 1; 96000 Hz becomes 48000, 44100 stays and 0 becomes
        // 48000.
        audio.channels = std::clamp(audio.channels, 1, 2);
        audio.sampleRate = audio.sampleRate > 0 ? std::min(audio.sampleRate, 48000) : 48000;
        const media::CodecEntry* audioCodec =
            media::FindCodecByName(request.audioAac ? "aac" : "pcm_s16le");
        audio.codecId = audioCodec ? audioCodec->id : 0;
        audio.bitrate = request.audioAac ? 192000 : 0;
        audio.bitsPerSample = 16;
        pcm = std::make_unique<media::CStreamPcmReader>(request.input, audioStream);
        // Sound that cannot be delivered in this format is dropped and the proxy is made with its
        // picture alone.
        if (!audioCodec || FAILED(pcm->SetOutput(audio))) {
            pcm.reset();
        } else {
            profile->AddChild(media::keys::AudioStreamInfo, -1, media::kChildElement, entry);
            entry->Put(media::keys::AVFormat, 0, media::Value(media::CreateAudioFormat(audio)));
        }
    }

    auto writer = media::CreateMediaWriter();
    writer->SetContainer(120); // mov
    media::EncodeChoices choices;
    choices.useHardware = request.hardwareEncoder;
    writer->SetEncodeChoices(choices);
    if (FAILED(writer->SetProfile(profile.Get())))
        return 1;
    auto target = media::CreatePropertyBag();
    target->PutInt(media::keys::Operation, 0, 2);
    target->PutString(media::keys::FileName, 0, request.output);
    if (FAILED(writer->Command(0, target.Get(), nullptr))) {
        std::fprintf(stderr, "Fennix: the encoder does not open\n");
        return 1;
    }
    auto converter = media::Query<media::IFrameConverter>(media::CreateFrameConverter().Get());
    media::VideoFormatInfo scaled = out;
    scaled.pixelFormat = media::kPixelFormatBGRA;
    if (!converter || FAILED(converter->Command(media::kConverterSetOutput,
                                                media::CreateVideoFormat(scaled).Get(), nullptr)))
        return 1;

    // Connects only after the writer and the converter are ready, so a failed start never reaches
    // the listener. The destructor closes the link on every return below.
    ProgressLink progress(request.progressPort);
    auto lastReport = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    std::vector<std::int16_t> samples;
    for (;;) {
        media::Ref<media::Object> frame;
        const media::Result read = file->ReadFrame(-1, 0, frame);
        // Anything but S_OK ends the loop, and the file is then finished with the frames written
        // so far.
        if (read != S_OK || !frame)
            break;
        media::Ref<media::Object> converted;
        if (FAILED(converter->Command(media::kConverterConvert, frame.Get(), &converted)))
            return 1;
        if (FAILED(writer->WriteVideoFrame(-1, converted ? converted.Get() : frame.Get())))
            return 1;
        ++frames;
        double videoMs = 0;
        writer->GetVideoPosition(&videoMs);
        if (pcm) {
            double audioMs = 0;
            writer->GetAudioPosition(&audioMs);
            // The sound follows the picture: after each frame it is read up to the writer's video
            // position. With video at 40 ms, audio at 0 and 48000 Hz, that is 1920 samples per
            // channel. The fraction cut off is not lost, since the next turn measures the gap anew
            // from both positions.
            const auto wanted = std::int64_t((videoMs - audioMs) * audio.sampleRate / 1000.0);
            if (wanted > 0) {
                samples.clear();
                // Sound that runs out before the picture adds nothing more and the video goes on.
                if (pcm->Read(wanted, samples, nullptr) == S_OK && !samples.empty()) {
                    auto sample = media::CreateAudioSample();
                    sample->Allocate(samples.size() * 2);
                    std::memcpy(sample->GetData(), samples.data(), samples.size() * 2);
                    sample->SetFormat(audio);
                    if (FAILED(writer->WriteAudio(-1, sample.Get())))
                        return 1;
                }
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport > std::chrono::milliseconds(250)) {
            progress.Send(frames, videoMs, false);
            lastReport = now;
        }
    }
    // With no frame written the finishing command is not sent at all, because the first test
    // already decides.
    if (frames == 0 || FAILED(writer->Command(3, nullptr, nullptr))) {
        std::fprintf(stderr, "Fennix: nothing was encoded\n");
        return 1;
    }
    // The last block gives the duration of the source, not the writer's position.
    progress.Send(frames, durationMs, true);
    return 0;
}

} // namespace qc::fennix
