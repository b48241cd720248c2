// qcmedia write: encodes frames and PCM into a file through the media layer's writer.
//
//   qcmedia write [--container CODE] [--video CODEC:WxH:RATE[:BITRATE]]
//                 [--audio CODEC:RATE:CHANNELS[:BITRATE]] (--frames FILE | --from FILE)
//                 [--pcm FILE] [--bottom-up] [--chapter START:END:NAME]... [--tag NAME=VALUE]...
//                 [--target-size KIB] [--pass INDEX --stats NAME] [--strict N]
//                 [--spherical PROJECTION:YAW] [--stereo TYPE] [--deinterlace MODE] OUT
//
// CODEC is an FFmpeg codec name ("h264", "ffv1", "aac", "pcm_s16le", ...), taken to the program's
// codec id through its table; BITRATE takes a "k" or "M" suffix. --container is the program's
// container code (0, the default, chooses by OUT's extension). --frames reads packed BGRA frames
// of the video size, top row first (--bottom-up hands them to the writer as bottom-up frames);
// --from reads the video frames of a media file through the reader, and its audio when no --pcm is
// given. --pcm reads interleaved 16-bit PCM at the audio rate and channel count; after each frame
// the audio is brought up to the video's written position, the rest follows at the end.
// --target-size sets the target-size rate control (two passes): run --pass 0 and then --pass 1
// with the same --stats name. --strict is the muxer's strictness ("FStrict"; -1 writes 360-degree
// and stereo boxes into MP4). Prints a JSON line with the frames and durations written.
// Exit status: 0 written, 1 a media error (no file is left then), 2 usage.

#include "WriteCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ToolArgs.h"
#include "ToolFiles.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/FileUtil.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Tables.h"
#include "platform/media/writer/Writer.h"
#include "platform/win/BoundedFile.h"

namespace qcmedia {

namespace {

using qctools::Usage;

using namespace media;

const char kWriteUsage[] =
    "usage: qcmedia write [--container CODE] [--video CODEC:WxH:RATE[:BITRATE]]\n"
    "         [--audio CODEC:RATE:CHANNELS[:BITRATE]] (--frames FILE | --from FILE) [--pcm FILE]\n"
    "         [--bottom-up] [--chapter START:END:NAME]... [--tag NAME=VALUE]...\n"
    "         [--target-size KIB --pass 0|1 --stats NAME] [--strict N]\n"
    "         [--spherical PROJECTION:YAW] [--stereo TYPE] [--deinterlace MODE] OUT\n"
    "  Encodes packed BGRA frames (--frames, top row first) or the frames of a media file\n"
    "  (--from) and 16-bit PCM (--pcm, or the --from file's audio) into OUT through the writer.\n"
    "  CODEC is an FFmpeg codec name (h264, ffv1, aac, pcm_s16le, ...); BITRATE takes k or M;\n"
    "  CODE is the program's container code (0: by OUT's extension). Times are in ms.\n"
    "  Prints {\"frames\", \"videoDuration\", \"audioDuration\"} as JSON.\n"
    "Exit status: 0 written, 1 a media error (no file is left), 2 bad arguments.\n";

// Thrown for errors that are not the fault of the arguments. RunWriteCommand turns it into a
// message and exit status 1, where a Usage gives 2.
struct Failure {
    std::string text;
    bool diskFull = false; // the output's disk is full (the message then names the output)
};

// Splits at every separator and keeps empty fields: "a::b" gives "a", "" and "b", and an empty
// string gives one empty field. The result thus has at least one element, and callers need only
// check the count.
std::vector<std::string> Fields(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = s.find(sep, start);
        out.push_back(s.substr(start, end - start));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

// Also serves as a check: Parse calls it for chapter times and drops the value, so that bad text
// is refused as a usage error before any file is opened.
double Number(const std::string& s) {
    auto v = qctools::ParseFinite(s);
    if (!v)
        throw Usage{"not a number: \"" + s + "\""};
    return *v;
}

// The suffix is decimal and its case matters: "128k" becomes 128000 and "2M" becomes 2000000. The
// limit applies to the number before scaling, so the largest product, 2000000000 times 1000000,
// still fits in 64 bits.
std::int64_t Bitrate(std::string s) {
    long long scale = 1;
    if (!s.empty() && (s.back() == 'k' || s.back() == 'M')) {
        scale = s.back() == 'k' ? 1000 : 1000000;
        s.pop_back();
    }
    return qctools::WholeArgument(s, 0, 2000000000) * scale;
}

// The kind must match as well as the name, so an audio codec such as "aac" given to --video is
// refused here and not later by the writer.
std::int32_t CodecId(const std::string& name, MediaKind kind) {
    const CodecEntry* entry = FindCodecByName(name);
    if (!entry || entry->kind != kind)
        throw Usage{"no " + std::string(kind == MediaKind::Video ? "video" : "audio") +
                    " codec \"" + name + "\" in the program's table"};
    return entry->id;
}

VideoFormatInfo ParseVideo(const std::string& s) {
    auto f = Fields(s, ':');
    if (f.size() < 3 || f.size() > 4)
        throw Usage{"--video wants CODEC:WxH:RATE[:BITRATE]"};
    auto size = Fields(f[1], 'x');
    if (size.size() != 2)
        throw Usage{"--video size wants WxH: \"" + f[1] + "\""};
    VideoFormatInfo v;
    v.codecId = CodecId(f[0], MediaKind::Video);
    v.width = std::int32_t(qctools::WholeArgument(size[0], 1, kMaxFrameDimension));
    v.height = std::int32_t(qctools::WholeArgument(size[1], 1, kMaxFrameDimension));
    v.frameRate = Number(f[2]);
    if (f.size() == 4)
        v.bitrate = Bitrate(f[3]);
    // Set whether or not a bitrate was given; Run replaces it with the target-size mode when
    // --target-size is used.
    v.encoderMode = kEncoderModeAverageBitrate;
    return v;
}

AudioFormatInfo ParseAudio(const std::string& s) {
    auto f = Fields(s, ':');
    if (f.size() < 3 || f.size() > 4)
        throw Usage{"--audio wants CODEC:RATE:CHANNELS[:BITRATE]"};
    AudioFormatInfo a;
    a.codecId = CodecId(f[0], MediaKind::Audio);
    a.sampleRate = std::int32_t(qctools::WholeArgument(f[1], 1, 768000));
    a.channels = std::int32_t(qctools::WholeArgument(f[2], 1, 64));
    if (f.size() == 4)
        a.bitrate = std::int32_t(Bitrate(f[3]));
    return a;
}

// Turns a failed media call into a Failure. Success codes other than S_OK pass, which the read
// loops in Run need: they recognise the end of a stream by an empty sample or frame, not by an
// error.
void Check(Result r, const std::string& what) {
    // Tested before the general case so that the flag is set; RunWriteCommand then puts the
    // output's name in front of the message.
    if (media::IsDiskFull(r))
        throw Failure{"no space left on the disk (" + what + " failed)", true};
    if (FAILED(r)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", unsigned(r));
        throw Failure{what + " failed: " + code};
    }
}

// The parsed command line. Run works on its own copy and fills in the video format when it comes
// from the source file.
struct Options {
    std::int32_t container = 0;
    std::optional<VideoFormatInfo> video;
    std::optional<AudioFormatInfo> audio;
    std::string frames, from, pcm, out, stats;
    bool bottomUp = false;
    // -1 means no --pass was given, which is possible because the option itself takes only 0 or 1.
    std::int32_t pass = -1;
    // These are optional because their ranges leave no plain number free to mean "not given":
    // --strict accepts -1, and --stereo and --deinterlace accept 0. Run passes on only those that
    // hold a value.
    std::optional<std::int32_t> strict, stereo, deinterlace;
    std::optional<std::pair<std::int32_t, double>> spherical;
    std::vector<std::vector<std::string>> chapters;
    std::vector<std::pair<std::string, std::string>> tags;
    std::int64_t targetSize = 0;
};

// Reads the options in one pass and then checks the combinations, so their order does not matter.
// A repeated single option keeps its last value, while --chapter and --tag add up. Bad input is
// thrown as Usage.
Options Parse(const std::vector<std::string>& args) {
    Options o;
    bool haveOut = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--container")
            o.container =
                std::int32_t(qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 1000));
        else if (a == "--video")
            o.video = ParseVideo(qctools::ValueAfter(args, i));
        else if (a == "--audio")
            o.audio = ParseAudio(qctools::ValueAfter(args, i));
        else if (a == "--frames")
            o.frames = qctools::ValueAfter(args, i);
        else if (a == "--from")
            o.from = qctools::ValueAfter(args, i);
        else if (a == "--pcm")
            o.pcm = qctools::ValueAfter(args, i);
        else if (a == "--bottom-up")
            o.bottomUp = true;
        else if (a == "--chapter") {
            auto f = Fields(qctools::ValueAfter(args, i), ':');
            if (f.size() < 3)
                throw Usage{"--chapter wants START:END:NAME"};
            // A chapter name may itself contain colons, so the fields after the third are joined
            // back on: "0:5000:Part 1: Intro" splits into four and ends as "0", "5000" and "Part
            // 1: Intro".
            for (std::size_t k = 3; k < f.size(); ++k)
                f[2] += ":" + f[k];
            f.resize(3);
            // Called only to refuse text that is not a number; the chapter keeps the strings, and
            // Run converts them again when it builds the request.
            Number(f[0]);
            Number(f[1]);
            o.chapters.push_back(f);
        } else if (a == "--tag") {
            const std::string& t = qctools::ValueAfter(args, i);
            auto eq = t.find('=');
            // The name may not be empty but the value may, and only the first '=' divides them:
            // "a=b=c" is the tag "a" with the value "b=c".
            if (eq == std::string::npos || eq == 0)
                throw Usage{"--tag wants NAME=VALUE"};
            o.tags.emplace_back(t.substr(0, eq), t.substr(eq + 1));
        } else if (a == "--target-size")
            o.targetSize = qctools::WholeArgument(qctools::ValueAfter(args, i), 1, 1LL << 40);
        else if (a == "--pass")
            o.pass = std::int32_t(qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 1));
        else if (a == "--stats")
            o.stats = qctools::ValueAfter(args, i);
        else if (a == "--strict")
            o.strict = std::int32_t(qctools::WholeArgument(qctools::ValueAfter(args, i), -2, 2));
        else if (a == "--stereo")
            o.stereo = std::int32_t(qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 7));
        else if (a == "--deinterlace")
            o.deinterlace =
                std::int32_t(qctools::WholeArgument(qctools::ValueAfter(args, i), 0, 8));
        else if (a == "--spherical") {
            auto f = Fields(qctools::ValueAfter(args, i), ':');
            if (f.size() != 2)
                throw Usage{"--spherical wants PROJECTION:YAW"};
            o.spherical = {std::int32_t(qctools::WholeArgument(f[0], 0, 2)), Number(f[1])};
        } else if (a == "--")
            continue;
        else if (!a.empty() && a[0] == '-' && a != "-")
            throw Usage{"unknown option \"" + a + "\""};
        else if (haveOut)
            throw Usage{"one OUT only"};
        else
            o.out = a, haveOut = true;
    }
    // haveOut alone is not enough, since an empty string on the command line also counts as the
    // OUT argument.
    if (!haveOut || o.out.empty())
        throw Usage{"give an OUT file"};
    // The two sides are equal when both inputs are missing or both are given, and either is
    // refused. Run relies on this: it reads from the media file if there is one and otherwise from
    // the raw frames.
    if (o.frames.empty() == o.from.empty())
        throw Usage{"give one of --frames and --from"};
    // Raw frames carry no size or rate of their own. With --from the format may be left out,
    // because TakeSourceFormats fills it in.
    if (!o.frames.empty() && !o.video)
        throw Usage{"--frames needs --video"};
    if (!o.pcm.empty() && !o.audio)
        throw Usage{"--pcm needs --audio"};
    // Target size and pass must be given together or not at all, and a pass also needs the name of
    // its statistics file.
    if ((o.targetSize > 0) != (o.pass >= 0) || (o.pass >= 0 && o.stats.empty()))
        throw Usage{"--target-size goes with --pass and --stats"};
    return o;
}

// The video and audio formats of the output: the options', else the source file's.
void TakeSourceFormats(Options& o, IMediaFile& source) {
    Ref<Object> f;
    // Runs only without --video, so a format given on the command line is not touched. On return
    // o.video holds a value, or a Failure has been thrown; the rest of Run uses it without
    // testing.
    if (!o.video && SUCCEEDED(source.GetVideoFormat(-1, f)))
        if (auto v = media::Query<IVideoFormat>(f)) {
            VideoFormatInfo info = v->GetInfo();
            o.video = VideoFormatInfo{};
            // The source lends only its size and frame rate, not its codec. The default, FFV1, is
            // lossless, so re-encoding adds no compression loss of its own.
            o.video->codecId = CodecId("ffv1", MediaKind::Video);
            o.video->width = info.width;
            o.video->height = info.height;
            o.video->frameRate = info.frameRate;
        }
    if (!o.video)
        throw Failure{o.from + " has no video stream"};
}

// The most bytes a raw input may hold: 2 GiB of frames (256 frames of 1080p, a minute of 160 ×
// 120) or of PCM (three hours of 48 kHz stereo). Only regular files are read: a FIFO would block,
// a device or a sparse giant never end.
constexpr qc::fsutil::FileCap kRawFramesCap{2ull << 30, "frames file"};
constexpr qc::fsutil::FileCap kRawPcmCap{2ull << 30, "PCM file"};

// Bytes of a regular file read in order.
class RawInput {
public:
    // The file must pass the regular-file and size checks of OpenRegularFile; if it does not,
    // construction throws and no RawInput exists.
    RawInput(const std::string& path, const qc::fsutil::FileCap& cap) {
        if (qc::fsutil::FileResult opened = qc::fsutil::OpenRegularFile(path, cap, m_file); !opened)
            throw Failure{opened.message};
    }
    // Up to n bytes; fewer only at the end.
    std::size_t Read(void* buffer, std::size_t n) {
        std::size_t got = 0;
        // One read call may return less than asked before the end of the file, so it is repeated
        // until the buffer is full or read gives 0. Callers can therefore take a short count as
        // the end, which is how Run tells a cut-off frame from a complete one.
        while (got < n) {
            const ssize_t r = ::read(m_file.Get(), static_cast<char*>(buffer) + got, n - got);
            // A signal interrupted the call before any data came, which is no error; the same read
            // is tried again.
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                throw Failure{std::string("reading: ") + std::strerror(errno)};
            if (r == 0)
                break;
            got += std::size_t(r);
        }
        return got;
    }

private:
    qc::fsutil::CFileHandle m_file;
};

// Hands out raw PCM as audio samples in the channel count and rate of --audio. The file has no
// header, so its layout is taken on trust from that option.
class PcmInput {
public:
    PcmInput(const std::string& path, const AudioFormatInfo& format)
        : m_in(path, kRawPcmCap), m_format(format) {
        // Read counts 2 bytes per channel, so the format attached to each sample must say 16 bits
        // whatever the encoder's format holds.
        m_format.bitsPerSample = 16;
    }
    // Up to `frames` sample frames; null at the end.
    Ref<IAudioSample> Read(std::int64_t frames) {
        // The count must be above zero, because an empty read is reported as the end;
        // writeAudioUpTo returns before calling with less.
        std::size_t frameBytes = std::size_t(m_format.channels) * 2;
        auto sample = CreateAudioSample();
        Check(sample->Allocate(std::size_t(frames) * frameBytes), "allocating audio");
        std::size_t got = m_in.Read(sample->GetData(), std::size_t(frames) * frameBytes);
        // Drops a sample frame cut off by the end of the file: in stereo a frame is 4 bytes, so
        // 4410 bytes read become 1102 frames, or 4408 bytes.
        got = got / frameBytes * frameBytes;
        if (got == 0)
            return {};
        // The buffer was allocated for the full request, so the last sample is cut to what was
        // read and does not carry unread bytes into the encoder.
        sample->SetSize(got);
        sample->SetFormat(m_format);
        return sample;
    }

private:
    RawInput m_in;
    AudioFormatInfo m_format;
};

// Sets up the input and the writer, then alternates a video frame with the audio that belongs
// beside it, and closes the file. The options come by value because the video format is changed
// here. The profile, tags, pass and encoding choices are set before the open command, which starts
// the output.
int Run(Options o) {
    // Stays null with --frames; the code below tests it to choose between the reader and the raw
    // file.
    Ref<IMediaFile> source;
    if (!o.from.empty()) {
        Check(create(CLSID_MediaFile, source), "creating the reader");
        auto request = CreatePropertyBag();
        request->PutInt(media::keys::Operation, 0, 1);
        request->PutString(media::keys::FileName, 0, o.from);
        Check(source->Command(kFileCommandOpen, request.Get(), nullptr), "opening " + o.from);
        // Must come before the frame size is set below and before the profile is built, as both
        // use o.video.
        TakeSourceFormats(o, *source);
        // Asks the reader for frames in the encoder's size, so --video with another size than the
        // source's has the frames scaled on reading. Only width and height are filled in.
        VideoFormatInfo out;
        out.width = o.video->width;
        out.height = o.video->height;
        Check(media::Query<IMediaSource>(source)->SetVideoOutputFormat(out),
              "setting the frame size");
    }
    // Replaces the average-bitrate mode from ParseVideo. Parse has made sure that a pass and a
    // statistics name come with it.
    if (o.targetSize > 0) {
        o.video->encoderMode = kEncoderModeTargetSize;
        o.video->targetSizeKiB = o.targetSize;
    }

    Ref<IMediaFile> file;
    Check(create(CLSID_MediaFile, file), "creating the writer");
    auto writer = media::Query<IMediaWriter>(file);
    auto profile = CreatePropertyBag();
    // One reference serves both streams: each AddChild call points it at the new child, so the
    // format must be put in before the next call.
    Ref<IPropertyBag> entry;
    profile->AddChild(media::keys::VideoStreamInfo, -1, kChildElement, entry);
    entry->Put(media::keys::AVFormat, 0, Value(CreateVideoFormat(*o.video)));
    if (o.audio) {
        profile->AddChild(media::keys::AudioStreamInfo, -1, kChildElement, entry);
        entry->Put(media::keys::AVFormat, 0, Value(CreateAudioFormat(*o.audio)));
    }
    Check(writer->SetContainer(o.container), "setting the container");
    Check(file->SetProfile(profile.Get()), "setting the streams");
    if (!o.tags.empty()) {
        auto tags = CreatePropertyBag();
        for (const auto& [name, value] : o.tags)
            tags->PutString(name, 0, value);
        Check(writer->SetTags(tags.Get()), "setting the tags");
    }
    // The encoder is asked how many passes this format needs, and that count goes to SetPass with
    // the index from the command line. One run does one pass; the statistics name links the two
    // runs.
    if (o.pass >= 0) {
        auto options = media::Query<IEncoderOptions>(file);
        std::int32_t count = 1;
        Check(options->GetPassCount(CreateVideoFormat(*o.video).Get(), &count), "counting passes");
        Check(options->SetPass(o.pass, count, o.stats), "setting the pass");
    }

    auto request = CreatePropertyBag();
    request->PutInt(media::keys::Operation, 0, 2);
    request->PutString(media::keys::FileName, 0, o.out);
    if (o.strict)
        request->PutInt(media::keys::FStrict, 0, *o.strict);
    if (!o.chapters.empty()) {
        Ref<IPropertyBag> desc, c;
        request->AddChild("ChaptersDesc", -1, kChildElement, desc);
        for (const auto& ch : o.chapters) {
            desc->AddChild("Chapter", -1, kChildElement, c);
            // Parse has already put both times through Number, so these conversions do not fail on
            // bad text.
            c->PutDouble("ChapterTime", 0, Number(ch[0]));
            c->PutDouble("ChapterEndTime", 0, Number(ch[1]));
            c->PutString("ChapterName", 0, ch[2]);
        }
    }
    if (o.spherical) {
        Ref<IPropertyBag> s;
        request->AddChild(media::keys::SphericalMapping, -1, kChildElement, s);
        s->PutInt(media::keys::SM_Projection, 0, o.spherical->first);
        s->PutDouble(media::keys::SM_Yaw, 0, o.spherical->second);
    }
    if (o.stereo) {
        Ref<IPropertyBag> s;
        request->AddChild(media::keys::Stereo3D, -1, kChildElement, s);
        s->PutInt(media::keys::S3D_Type, 0, *o.stereo);
    }
    if (o.deinterlace)
        Check(writer->SetEncodeChoices({false, *o.deinterlace}), "setting the deinterlacing");
    Check(file->Command(kFileCommandOpen, request.Get(), nullptr), "opening " + o.out);

    std::optional<PcmInput> pcm;
    if (!o.pcm.empty())
        pcm.emplace(o.pcm, *o.audio);
    Ref<IMediaSource> sourceAudio;
    // The source's audio is used only when --audio describes an output stream and no --pcm
    // replaces it. Without --audio the file is written without sound even if the source has some.
    if (source && o.audio && !pcm) {
        std::int32_t audioStreams = 0;
        source->GetAudioStreamCount(&audioStreams);
        if (audioStreams > 0) {
            sourceAudio = media::Query<IMediaSource>(source);
            // The reader is asked for the encoder's rate and channels so that its samples fit the
            // stream being written. The codec id is cleared because it names the output's codec.
            AudioFormatInfo want = *o.audio;
            want.codecId = 0;
            Check(sourceAudio->SetAudioOutputFormat(want), "setting the audio format");
        }
    }
    // Brings the written audio up to `until` ms (the end when negative).
    auto writeAudioUpTo = [&](double until) {
        for (;;) {
            double written = 0;
            writer->GetAudioPosition(&written);
            // With no target the rest is written in pieces of 500 ms, 24000 sample frames at 48
            // kHz, until the input gives no more.
            double span = until < 0 ? 500 : until - written;
            // The small addition keeps a product such as 1919.9999999 from being cut to 1919. A
            // real fraction is still dropped: 33.367 ms at 48 kHz is 1601.6, so 1601 are written
            // and the remainder is made up after a later frame.
            std::int64_t frames = std::int64_t(span * o.audio->sampleRate / 1000 + 0.000001);
            if (frames <= 0)
                return;
            Ref<Object> sample;
            if (pcm) {
                sample = Ref<Object>(pcm->Read(frames).Get());
            } else if (sourceAudio) {
                Result r =
                    sourceAudio->ReadAudio(double(frames) * 1000 / o.audio->sampleRate, sample);
                Check(r, "reading audio");
            }
            // The input has ended, or there was none: an --audio stream whose source has no sound
            // comes here at once. Later calls end here too, and the video goes on without audio.
            if (!sample)
                return;
            Check(writer->WriteAudio(-1, sample.Get()), "writing audio");
        }
    };

    std::int64_t frameCount = 0;
    // Width is widened before multiplying, so the product is not computed in 32 bits. A 1920 by
    // 1080 frame is 8294400 bytes.
    const std::size_t frameBytes = std::size_t(o.video->width) * std::size_t(o.video->height) * 4;
    std::optional<RawInput> rawFrames;
    if (!o.frames.empty())
        rawFrames.emplace(o.frames, kRawFramesCap);
    // Holds a whole raw frame, not a single row; it is filled afresh for each frame and copied
    // into the frame object line by line.
    std::vector<char> row(frameBytes);
    for (;;) {
        // Declared inside the loop so that it starts out null each time; a frame still null after
        // the reading below means the end of either input.
        Ref<Object> frame;
        std::size_t got = 0;
        if (source) {
            // At the end of the stream the call succeeds without filling in a frame, so Check
            // passes and the test below ends the loop.
            Check(source->ReadFrame(-1, 0, frame), "reading a frame");
        } else if ((got = rawFrames->Read(row.data(), frameBytes)) == frameBytes) {
            auto f = CreateVideoFrame();
            Check(f->Allocate(o.video->width, o.video->height,
                              kPixelFormatBGRA | (o.bottomUp ? kPixelFormatBottomUp : 0)),
                  "allocating a frame");
            std::int32_t pitch = 0;
            std::uint8_t* line = f->GetPlane(0, &pitch);
            std::size_t lineBytes = std::size_t(o.video->width) * 4;
            // The file's rows follow each other directly, while the frame's rows lie a pitch
            // apart, which may be more than the width times 4. One copy of the whole buffer would
            // then shift every row after the first.
            for (int y = 0; y < o.video->height; ++y, line += pitch)
                std::memcpy(line, row.data() + std::size_t(y) * lineBytes, lineBytes);
            frame = Ref<Object>(f.Get());
        } else if (got != 0) {
            // A part of a frame is an error, not a quiet end: at 2 by 2 pixels a frame is 16
            // bytes, so a file of 40 bytes gives two frames and then fails on the remaining 8.
            throw Failure{o.frames + " ends inside a frame"};
        }
        if (!frame)
            break;
        Check(writer->WriteVideoFrame(-1, frame.Get()), "writing a frame");
        ++frameCount;
        // Bringing the audio up to the video after each frame keeps the two streams close together
        // in the file. At 25 frames a second and 48 kHz that is about 1920 sample frames each
        // time.
        if (o.audio) {
            double video = 0;
            writer->GetVideoPosition(&video);
            writeAudioUpTo(video);
        }
    }
    // Writes the audio that outlasts the last video frame; nothing is cut to the video's length.
    if (o.audio)
        writeAudioUpTo(-1);
    double videoMs = 0, audioMs = 0;
    // Closing can still fail, for instance when the last data does not fit on the disk, so it is
    // checked before the JSON line is printed. A line on stdout therefore means that the file was
    // finished.
    Check(file->Command(kFileCommandClose, nullptr, nullptr), "closing " + o.out);
    writer->GetVideoDuration(&videoMs);
    writer->GetAudioDuration(&audioMs);
    std::printf("{\"frames\":%lld,\"videoDuration\":%.3f,\"audioDuration\":%.3f}\n",
                static_cast<long long>(frameCount), videoMs, audioMs);
    return 0;
}

} // namespace

// Does the checks that need no encoding first, then calls Run, and maps the outcome to the exit
// status: 0 for success or help, 1 for a Failure, and for a Usage whatever Refuse returns.
int RunWriteCommand(const std::vector<std::string>& args) {
    // Searched for before parsing, so asking for help works even beside arguments that Parse would
    // refuse.
    for (const auto& a : args)
        if (qctools::IsHelp(a))
            return qctools::PrintHelp(kWriteUsage);
    try {
        const Options o = Parse(args);
        // A FIFO, device or folder named as OUT is refused before anything is read or encoded.
        if (std::string error; !qctools::CanWriteOutputFile(o.out, error))
            throw Failure{error};
        // The statistics file is named in its own words: the first pass writes it (a regular file
        // or none, in a folder that takes files), the second reads it.
        if (!o.stats.empty() && o.pass == 0) {
            if (std::string error; !qctools::CanWriteOutputFile(o.stats, error))
                throw Failure{"the statistics file: " + error};
            const std::string folder = std::filesystem::path(o.stats).parent_path().string();
            // Creating a file needs both write and search permission on its folder. A bare name
            // such as "stats" has an empty parent path, which stands for the current folder.
            if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0)
                throw Failure{"the statistics file: " + qctools::WhyCannotWrite(o.stats)};
        } else if (!o.stats.empty()) {
            // The second pass cannot work without the first one's statistics, so the file is read
            // once here to find out early. The bytes are dropped; Run hands over only the name.
            std::string bytes, error;
            if (!qctools::ReadInputFile(o.stats, bytes, error, std::uint64_t(1) << 30,
                                        "statistics file"))
                throw Failure{"the statistics file: " + error};
        }
        // An inner handler, because only a full disk needs the output's name in front: its message
        // speaks of the disk and the failed step. Other failures are thrown on to the handler
        // below, which prints their text as it is.
        try {
            return Run(o);
        } catch (const Failure& f) {
            if (!f.diskFull)
                throw;
            std::fprintf(stderr, "qcmedia write: %s: %s\n", o.out.c_str(), f.text.c_str());
            return 1;
        }
    } catch (const Usage& u) {
        return qctools::Refuse("qcmedia write", u.text);
    } catch (const Failure& f) {
        std::fprintf(stderr, "qcmedia write: %s\n", f.text.c_str());
        return 1;
    }
}

} // namespace qcmedia
