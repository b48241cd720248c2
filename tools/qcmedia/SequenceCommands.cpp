// qcmedia join | sequence: the media layer's sequence from the command line.
//
//   qcmedia join FILE... [--zone START:LENGTH]... [--size WxH] [--resize-mode M] [--seek MS]
//                [--frames N] [--release-after N] [--dump-frames DIR] [--audio s16:RATE:CH]
//                [--out FILE] [--applied-zone START:LENGTH]... [--trim-start MS] [--trim-end MS]
//                [--lead-in MS]
//   qcmedia sequence (--silence MS | --part FILE:MS)... [--audio s16:RATE:CH] --out FILE
//
// join joins the files (video of each for its video duration, audio for the same time) into one
// output made through the joined-stream code of a property document, with the deleted zones (ms of
// the joined time line) applied to the video and audio outputs. --dump-frames writes the video
// frames as packed BGRA, top row first, one file "NNNNN.bgra" each (after --seek: from that output
// time; --frames: at most N; --release-after: releases the inputs' decoders after the Nth frame).
// --audio with --out writes the audio output as raw PCM. --applied-zone, --trim-start, --trim-end
// and --lead-in join through the program's destination descriptor instead (applied zones in ms of
// the joined sources, which a black and silent lead-in before them does not move; trims on the
// output's time line left after the zones, the lead-in included).
// sequence joins silences and parts of files into an audio sequence; a file named twice is opened
// once and added twice. Both print a JSON line with the output durations and the frames written.
// Exit status: 0 done, 1 a media error, 2 usage.

#include "SequenceCommands.h"

#include "DescriptorJoin.h"
#include "ToolArgs.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "ToolFiles.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/RangeList.h"
#include "platform/media/core/Sequence.h"
#include "platform/media/reader/FfmpegUtil.h"
#include "platform/media/sequence/SequenceObjects.h"

namespace qcmedia {

namespace {

using qctools::Usage;

using namespace media;

// The longest time an argument that makes output may give (24 hours): beyond it a silence or a
// part would write gigabytes of sound. Times that only cut (zones) may reach kMaxCutMs.
constexpr double kMaxArgumentMs = 24.0 * 3600 * 1000;
constexpr double kMaxCutMs = 1e13;

// A time in ms, 0 to max.
double Milliseconds(const std::string& s, double max = kMaxArgumentMs) {
    auto v = qctools::ParseFinite(s, 0, max);
    if (!v)
        throw Usage{"not a time of 0 to " + std::to_string(std::int64_t(max)) + " ms: " + s};
    return *v;
}

std::pair<std::string, std::string> Split(const std::string& s, char sep) {
    auto at = s.rfind(sep);
    if (at == std::string::npos)
        throw Usage{"expected '" + std::string(1, sep) + "' in " + s};
    return {s.substr(0, at), s.substr(at + 1)};
}

AudioFormatInfo ParseAudio(const std::string& s) {
    auto [head, channels] = Split(s, ':');
    auto [kind, rate] = Split(head, ':');
    if (kind != "s16")
        throw Usage{"only s16 audio: " + s};
    AudioFormatInfo f;
    f.sampleRate = int(qctools::WholeArgument(rate, 1, 768000));
    f.channels = int(qctools::WholeArgument(channels, 1, 64));
    f.channelMask = DefaultChannelMask(f.channels);
    return f;
}

void Check(Result r, const char* what) {
    if (FAILED(r)) {
        char text[160];
        std::snprintf(text, sizeof text, "%s failed: 0x%08X", what, unsigned(r));
        throw std::runtime_error(text);
    }
}

Ref<IMediaSource> OpenFile(const std::string& path) {
    Ref<IMediaFile> file;
    Check(create(CLSID_MediaFile, file), "creating the media file");
    auto request = CreatePropertyBag();
    request->PutInt(media::keys::Operation, 0, 1);
    request->PutInt(media::keys::OperationMode, 0, 1);
    request->PutString(media::keys::FileName, 0, path);
    Check(file->Command(kFileCommandOpen, request.Get(), nullptr), ("opening " + path).c_str());
    return media::Query<IMediaSource>(file);
}

Ref<ISequence> MakeSequence(IPropertyBag& doc) {
    Ref<Object> made;
    Check(doc.CreateObject(kCreateJoinedStream, made), "creating the joined stream");
    return media::Query<ISequence>(made);
}

// Reads the audio output to a file; returns the frames written.
std::int64_t WriteAudio(IMediaSource& source, const std::string& path) {
    std::string out;
    std::int64_t bytes = 0;
    for (;;) {
        Ref<Object> s;
        Result r = source.ReadAudio(100, s);
        Check(r, "reading audio");
        if (r == S_FALSE)
            break;
        auto audio = media::Query<IAudioSample>(s);
        out.append(reinterpret_cast<const char*>(audio->GetData()), audio->GetSize());
        bytes += std::int64_t(audio->GetSize());
    }
    if (std::string error; !qctools::WriteOutputFile(path, out, error))
        throw std::runtime_error(error);
    AudioFormatInfo f;
    source.GetAudioOutputFormat(&f);
    return f.channels ? bytes / 2 / f.channels : 0;
}

void WriteFrame(IVideoFrame& frame, const std::filesystem::path& file) {
    std::string out;
    std::int32_t pitch = 0;
    const std::uint8_t* row = frame.GetPlane(0, &pitch);
    for (std::int32_t y = 0; y < frame.GetHeight(); ++y, row += pitch)
        out.append(reinterpret_cast<const char*>(row), std::size_t(frame.GetWidth()) * 4);
    if (std::string error; !qctools::WriteOutputFile(file.string(), out, error))
        throw std::runtime_error(error);
}

void PrintResult(IMediaSource& source, std::int64_t frames, std::int64_t audioFrames) {
    double video = 0, audio = 0;
    std::int32_t videos = 0, audios = 0;
    source.GetVideoStreamCount(&videos);
    source.GetAudioStreamCount(&audios);
    if (videos)
        source.GetVideoDuration(-1, &video);
    if (audios)
        source.GetAudioDuration(-1, &audio);
    std::printf("{\"videoDuration\":%.3f,\"audioDuration\":%.3f,\"frames\":%lld,"
                "\"audioFrames\":%lld}\n",
                video, audio, static_cast<long long>(frames), static_cast<long long>(audioFrames));
}

// Joins the opened sources in a sequence made from the stream-information document, with the
// deleted zones on every output.
Ref<IMediaSource> JoinDirectly(const std::vector<Ref<IMediaSource>>& sources,
                               const std::vector<std::pair<double, double>>& zones,
                               IPropertyBag& doc, bool withVideo, bool withAudio) {
    auto sequence = MakeSequence(doc);
    media::Query<IMediaSource>(sequence)->PutProperty("DefaultColorSpace",
                                                      Value(std::uint64_t(0xFFFFFFFF8000001CULL)));
    for (auto& s : sources) {
        std::int32_t v = 0, a = 0;
        s->GetVideoStreamCount(&v);
        s->GetAudioStreamCount(&a);
        double videoMs = 0, audioMs = 0;
        if (v)
            s->GetVideoDuration(-1, &videoMs);
        if (a)
            s->GetAudioDuration(-1, &audioMs);
        if (withVideo)
            Check(sequence->AddVideoInput(0, s.Get(), videoMs, nullptr), "adding a video input");
        if (withAudio)
            Check(sequence->AddAudioInput(0, s.Get(), withVideo ? videoMs : audioMs, nullptr),
                  "adding an audio input");
    }
    auto ranges = CreateRangeList();
    ranges->Initialize(-1);
    for (auto [start, length] : zones)
        Check(ranges->Add(start, length, nullptr, 0, nullptr), "adding a zone");
    if (withVideo)
        Check(sequence->SetVideoDeletedZones(0, ranges.Get()), "setting the video zones");
    if (withAudio)
        Check(sequence->SetAudioDeletedZones(0, ranges.Get()), "setting the audio zones");
    Check(sequence->Command(kSequenceStart, nullptr, nullptr), "starting");
    return media::Query<IMediaSource>(sequence);
}

int Join(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::vector<std::pair<double, double>> zones;
    VideoFormatInfo video;
    AudioFormatInfo audio;
    bool wantAudio = false;
    double seek = -1;
    std::int64_t maxFrames = -1, releaseAfter = -1;
    std::string dumpDir, outPath;
    DescriptorJoinOptions descriptor;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&]() -> const std::string& { return qctools::ValueAfter(args, i); };
        bool descriptorOption = false;
        try {
            descriptorOption = ParseDescriptorOption(args, i, descriptor);
        } catch (const std::invalid_argument& e) {
            throw Usage{e.what()};
        }
        if (descriptorOption) {
            continue;
        } else if (a == "--zone") {
            auto [s, l] = Split(next(), ':');
            zones.emplace_back(Milliseconds(s, kMaxCutMs), Milliseconds(l, kMaxCutMs));
        } else if (a == "--size") {
            auto [w, h] = Split(next(), 'x');
            video.width = int(qctools::WholeArgument(w, 1, kMaxFrameDimension));
            video.height = int(qctools::WholeArgument(h, 1, kMaxFrameDimension));
        } else if (a == "--resize-mode") {
            video.flags = ff::ResizeModeBits(int(qctools::WholeArgument(next(), 0, 14)));
        } else if (a == "--seek") {
            seek = Milliseconds(next());
        } else if (a == "--frames") {
            maxFrames = qctools::WholeArgument(next(), 0, std::int64_t(1) << 40);
        } else if (a == "--release-after") {
            releaseAfter = qctools::WholeArgument(next(), 0, std::int64_t(1) << 40);
        } else if (a == "--dump-frames") {
            dumpDir = next();
        } else if (a == "--audio") {
            audio = ParseAudio(next());
            wantAudio = true;
        } else if (a == "--out") {
            outPath = next();
        } else if (!a.empty() && a[0] == '-') {
            throw Usage{"unknown option " + a};
        } else {
            files.push_back(a);
        }
    }
    if (files.empty())
        throw Usage{"join needs a file"};
    if (wantAudio && outPath.empty())
        throw Usage{"--audio needs --out"};

    std::vector<Ref<IMediaSource>> sources;
    bool anyVideo = false, anyAudio = false;
    for (const auto& f : files) {
        sources.push_back(OpenFile(f));
        std::int32_t v = 0, a = 0;
        sources.back()->GetVideoStreamCount(&v);
        sources.back()->GetAudioStreamCount(&a);
        anyVideo = anyVideo || v > 0;
        anyAudio = anyAudio || a > 0;
    }
    auto doc =
        CreateStreamInfo(anyVideo ? &video : nullptr, anyAudio && wantAudio ? &audio : nullptr);
    std::shared_ptr<void> descriptors;
    Ref<IMediaSource> source =
        descriptor.used ? JoinThroughDescriptor(files, descriptor, doc.Get(), descriptors)
                        : JoinDirectly(sources, zones, *doc, anyVideo, anyAudio && wantAudio);

    std::int64_t frames = 0;
    if (anyVideo && (!dumpDir.empty() || maxFrames >= 0)) {
        if (!dumpDir.empty())
            std::filesystem::create_directories(dumpDir);
        if (seek >= 0)
            Check(source->Seek(-1, kSeekShown, seek), "seeking");
        while (maxFrames < 0 || frames < maxFrames) {
            Ref<Object> f;
            Result r = source->ReadFrame(-1, 0, f);
            Check(r, "reading a frame");
            if (r == S_FALSE)
                break;
            if (!dumpDir.empty()) {
                char name[32];
                std::snprintf(name, sizeof name, "%05lld.bgra", static_cast<long long>(frames));
                WriteFrame(*media::Query<IVideoFrame>(f), std::filesystem::path(dumpDir) / name);
            }
            ++frames;
            if (frames == releaseAfter)
                Check(source->ReleaseResources(-2, kReleaseDecoders), "releasing");
        }
    }
    std::int64_t audioFrames = 0;
    if (wantAudio && anyAudio)
        audioFrames = WriteAudio(*source, outPath);
    PrintResult(*source, frames, audioFrames);
    return 0;
}

int Sequence(const std::vector<std::string>& args) {
    AudioFormatInfo audio;
    audio.sampleRate = 44100;
    audio.channels = 2;
    audio.channelMask = 0x3;
    std::string outPath;
    struct Part {
        std::string file; // empty: silence
        double ms;
    };
    std::vector<Part> parts;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&]() -> const std::string& { return qctools::ValueAfter(args, i); };
        if (a == "--silence") {
            parts.push_back({"", Milliseconds(next())});
        } else if (a == "--part") {
            auto [file, ms] = Split(next(), ':');
            parts.push_back({file, Milliseconds(ms)});
        } else if (a == "--audio") {
            audio = ParseAudio(next());
        } else if (a == "--out") {
            outPath = next();
        } else {
            throw Usage{"unknown argument " + a};
        }
    }
    if (parts.empty() || outPath.empty())
        throw Usage{"sequence needs parts and --out"};

    auto doc = CreateStreamInfo(nullptr, &audio);
    auto sequence = MakeSequence(*doc);
    Check(sequence->Command(kSequencePrepare, nullptr, nullptr), "preparing");
    std::map<std::string, Ref<IMediaSource>> opened;
    for (const auto& p : parts) {
        Ref<Object> stream;
        if (p.file.empty()) {
            Ref<IMediaFile> silence;
            Check(create(CLSID_SilenceSource, silence), "creating a silence source");
            Check(silence->SetProfile(doc.Get()), "describing the silence");
            auto request = CreatePropertyBag();
            request->PutInt(media::keys::Operation, 0, 1);
            request->PutInt(media::keys::OperationMode, 0, 3);
            Check(silence->Command(kFileCommandOpen, request.Get(), nullptr), "opening silence");
            Check(media::Query<IDurationControl>(silence)->SetDuration(-1, p.ms),
                  "setting the silence duration");
            stream = Ref<Object>(static_cast<IMediaFile*>(silence.Get()));
        } else {
            auto& s = opened[p.file];
            if (!s)
                s = OpenFile(p.file);
            stream = Ref<Object>(static_cast<IMediaSource*>(s.Get()));
        }
        Check(sequence->AddStream(0, stream.Get(), p.ms, nullptr), "adding a part");
    }
    Check(sequence->Start(kSequenceStart, nullptr, nullptr), "starting");
    auto source = media::Query<IMediaSource>(sequence);
    std::int64_t audioFrames = WriteAudio(*source, outPath);
    PrintResult(*source, 0, audioFrames);
    return 0;
}

} // namespace

int RunSequenceCommand(int argc, char** argv) {
    if (argc < 2)
        return -1;
    std::string command = argv[1];
    if (command != "join" && command != "sequence")
        return -1;
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return command == "join" ? Join(args) : Sequence(args);
    } catch (const Usage& u) {
        std::fprintf(stderr, "qcmedia %s: %s\n", command.c_str(), u.text.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qcmedia %s: %s\n", command.c_str(), e.what());
        return 1;
    }
}

} // namespace qcmedia
