/*
 * Decides whether a container and its stream formats can be written, and alters the formats in
 * place where a nearby value works. The profile entry point takes copies of the formats out of the
 * document, passes them to the check and stores back what moved. The check runs from cheap to
 * costly: muxer lookup, encoder and codec queries, picture size, the encoder's lists of rates and
 * channels, then trial headers. Refusals all come before the first move, so a refused output keeps
 * its formats untouched. Moves add up: the trial headers see the values the encoder lists have
 * already changed.
 */
#include "platform/media/writer/WriterFit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Tables.h"
#include "platform/media/reader/FfmpegUtil.h"

namespace media {
namespace {

// Goes from the program's id to FFmpeg's by the codec's name. The descriptor lookup also finds
// codecs that have no encoder, so a valid id here does not mean the codec can be written. An
// unknown id, an id of the other kind and a name FFmpeg does not know all give AV_CODEC_ID_NONE.
AVCodecID FfmpegCodec(std::int32_t id, MediaKind kind) {
    const CodecEntry* entry = FindCodecById(id);
    if (!entry || entry->kind != kind)
        return AV_CODEC_ID_NONE;
    const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(entry->ffmpegName);
    return d ? d->id : AV_CODEC_ID_NONE;
}

// FFmpeg may hold several encoders for one codec id, and avcodec_find_encoder picks one of them.
// The rates, layouts and sample formats read further down are the limits of that one.
const AVCodec* EncoderFor(std::int32_t id, MediaKind kind) {
    const AVCodecID codec = FfmpegCodec(id, kind);
    return codec == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(codec);
}

// The container's name in messages: its extension in capitals ("MXF"), else the muxer's.
std::string ContainerName(const ContainerEntry& c) {
    std::string name = *c.extension ? c.extension : c.muxer;
    // The cast is needed because toupper is undefined for a negative char.
    for (char& ch : name)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return name;
}

// Three decimals without trailing zeros: 30000/1001 prints as "29.970" and becomes "29.97", 30
// prints as "30.000" and becomes "30". The zeros stop at the point, which is why the zero of 30
// survives.
std::string RateText(double fps) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", fps);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

// Rates tried when a muxer refuses the asked one, nearest first.
constexpr std::int32_t kSampleRates[] = {48000, 44100, 32000, 24000, 22050,
                                         16000, 11025, 8000,  96000};
// The NTSC rates are kept as quotients of 1001 so that av_d2q finds the exact fraction again. A
// rounded 23.976 would become 2997/125 and not 24000/1001.
constexpr double kFrameRates[] = {
    24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60, 15, 12};

// Sorts a copy, so the caller's list keeps its order. Equal distances stay in list order because
// the sort is stable: for 28000 Hz both 32000 and 24000 are 4000 away, and 32000 wins by standing
// earlier in kSampleRates. An asked value that is in the list has distance 0 and comes first.
template <class T> std::vector<T> NearestFirst(std::vector<T> values, T asked) {
    std::stable_sort(values.begin(), values.end(), [asked](T a, T b) {
        return std::abs(double(a) - double(asked)) < std::abs(double(b) - double(asked));
    });
    return values;
}

// The encoder's sample rates nearest the asked one first (none: any rate).
std::vector<std::int32_t> EncoderRates(const AVCodec* codec) {
    std::vector<std::int32_t> rates;
    // FFmpeg ends this list with a 0. The rates come out in the encoder's own order, and callers
    // pass them to NearestFirst.
    for (const int* r = codec ? codec->supported_samplerates : nullptr; r && *r; ++r)
        rates.push_back(*r);
    return rates;
}

// Whether a header of the container with these streams can be written (into memory); nullopt
// when the muxer cannot even be set up for a trial.
std::optional<bool> HeaderWrites(const ContainerEntry& container, const VideoFormatInfo* video,
                                 const AudioFormatInfo* audio) {
    AVFormatContext* ctx = nullptr;
    if (avformat_alloc_output_context2(&ctx, nullptr, container.muxer, nullptr) < 0 || !ctx)
        return std::nullopt;
    bool ok = true;
    if (video) {
        AVStream* st = avformat_new_stream(ctx, nullptr);
        // The time base is one frame: 25 fps gives 1/25, 24000/1001 gives 1001/24000. Callers must
        // not pass a rate of 0, which has no usable inverse.
        const AVRational rate = av_d2q(video->frameRate, 1000000);
        ok = st != nullptr;
        if (st) {
            st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
            st->codecpar->codec_id = FfmpegCodec(video->codecId, MediaKind::Video);
            st->codecpar->width = video->width;
            st->codecpar->height = video->height;
            st->codecpar->format = AV_PIX_FMT_YUV420P;
            st->time_base = av_inv_q(rate);
            st->avg_frame_rate = rate;
        }
    }
    if (ok && audio) {
        AVStream* st = avformat_new_stream(ctx, nullptr);
        ok = st != nullptr;
        if (st) {
            st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
            st->codecpar->codec_id = FfmpegCodec(audio->codecId, MediaKind::Audio);
            st->codecpar->sample_rate = audio->sampleRate;
            // A channel count of 0 can get this far, unlike a sample rate of 0, and is tried as
            // one channel. The caller's format keeps its 0.
            av_channel_layout_default(&st->codecpar->ch_layout, std::max(audio->channels, 1));
            const AVCodec* encoder = EncoderFor(audio->codecId, MediaKind::Audio);
            st->codecpar->format =
                encoder && encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
            st->codecpar->frame_size = 1152;
            st->time_base = AVRational{1, std::max(audio->sampleRate, 1)};
        }
    }
    // Stays nullopt when a stream or the memory buffer could not be made, which says nothing about
    // the settings. The first trial in FitToWriter reads that as accepted and the later ones as
    // failed, so a missing answer never moves a setting.
    std::optional<bool> result;
    if (ok && avio_open_dyn_buf(&ctx->pb) >= 0) {
        result = avformat_write_header(ctx, nullptr) >= 0;
        std::uint8_t* bytes = nullptr;
        // Closing the buffer frees the I/O context and hands over the bytes, which must be freed
        // here. The pointer is then cleared so the format context does not keep a dangling one.
        avio_close_dyn_buf(ctx->pb, &bytes);
        av_free(bytes);
        ctx->pb = nullptr;
    }
    avformat_free_context(ctx);
    return result;
}

std::string SizeText(std::int32_t width, std::int32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

// The value of one "key=value" item of an encoder option list ("crf=18;profile=dnxhr_hq"): empty
// when it has none.
std::string EncoderOptionValue(const std::string& options, const std::string& key) {
    std::size_t at = 0;
    while (at < options.size()) {
        std::size_t end = options.find(';', at);
        if (end == std::string::npos)
            end = options.size();
        const std::string item = options.substr(at, end - at);
        // The '=' straight after the key keeps "profile" from matching "profiles=1". In
        // "crf=18;profile=dnxhr_hq" the first item is too short, and the second yields "dnxhr_hq".
        // The first match wins, spaces are not trimmed, and "profile=" gives the same empty result
        // as no item at all.
        if (item.size() > key.size() && item.compare(0, key.size(), key) == 0 &&
            item[key.size()] == '=')
            return item.substr(key.size() + 1);
        at = end + 1;
    }
    return {};
}

std::string PictureSizeRefusal(const VideoFormatInfo& video, const std::string& encoderOptions) {
    if (video.width <= 0 || video.height <= 0)
        return {};
    const std::string picture = "this picture is " + SizeText(video.width, video.height) + ".";
    const AVCodecID id = FfmpegCodec(video.codecId, MediaKind::Video);
    // The encoders' own rules (FFmpeg's dnxhdenc and h263 encoder refuse other sizes at open).
    if (id == AV_CODEC_ID_DNXHD) {
        // Without a profile option neither test below matches and the DNxHD sizes apply. So
        // 1920x1200 passes with "profile=dnxhr_hq" or "profile=3" but is refused with "profile=0"
        // or no profile.
        const std::string profile = EncoderOptionValue(encoderOptions, "profile");
        // By name or by number (1 to 5 are the DNxHR profiles, 0 DNxHD).
        if (profile.rfind("dnxhr", 0) == 0 ||
            (profile.size() == 1 && profile[0] >= '1' && profile[0] <= '5')) {
            if (video.width < 256 || video.height < 120)
                return "DNxHR needs a picture of at least 256x120; " + picture;
            return {};
        }
        static constexpr std::pair<std::int32_t, std::int32_t> kSizes[] = {
            {1920, 1080}, {1440, 1080}, {1280, 720}, {960, 720}};
        for (const auto& [w, h] : kSizes)
            if (video.width == w && video.height == h)
                return {};
        return "DNxHD takes pictures of 1920x1080, 1440x1080, 1280x720 or 960x720 only; " + picture;
    }
    if (id == AV_CODEC_ID_H263) {
        static constexpr std::pair<std::int32_t, std::int32_t> kSizes[] = {
            {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
        // Width and height must match as a pair: 352x240 is refused although 352 is a listed
        // width.
        for (const auto& [w, h] : kSizes)
            if (video.width == w && video.height == h)
                return {};
        return "H.263 takes pictures of 128x96, 176x144, 352x288, 704x576 or 1408x1152 only; " +
               picture;
    }
    return {};
}

bool HasEncoderFor(std::int32_t codecId, MediaKind kind) {
    return EncoderFor(codecId, kind) != nullptr;
}

std::string CodecDisplayName(std::int32_t codecId, MediaKind kind) {
    if (const AVCodec* encoder = EncoderFor(codecId, kind))
        return encoder->long_name ? encoder->long_name : encoder->name;
    // Reached only without an encoder. The descriptor can still name a codec that FFmpeg knows but
    // this build cannot encode.
    const AVCodecID id = FfmpegCodec(codecId, kind);
    if (const AVCodecDescriptor* d = id != AV_CODEC_ID_NONE ? avcodec_descriptor_get(id) : nullptr)
        return d->long_name ? d->long_name : d->name;
    // Codecs of the program's numbering that FFmpeg has no id for.
    static constexpr std::pair<std::int32_t, const char*> kUnmapped[] = {
        {71, "RealVideo 8"},           {72, "RealVideo 10"},        {196608, "RealVideo 9"},
        {0x15017, "RealAudio (Cook)"}, {0x1502D, "RealAudio Sipr"}, {0x30002, "RealAudio Lossless"},
    };
    for (const auto& [number, name] : kUnmapped)
        if (number == codecId)
            return name;
    return "codec " + std::to_string(codecId);
}

bool ContainerTakes(std::int32_t container, std::int32_t codecId, MediaKind kind) {
    const AVCodec* encoder = EncoderFor(codecId, kind);
    if (!encoder)
        return false;
    const ContainerEntry* entry = FindContainerByCode(container);
    const AVOutputFormat* muxer =
        entry && *entry->muxer ? av_guess_format(entry->muxer, nullptr, nullptr) : nullptr;
    // The query answers 0 for no and a negative number when the muxer cannot tell, so comparing
    // with 0 lets the undecided case count as yes.
    return muxer && avformat_query_codec(muxer, encoder->id, FF_COMPLIANCE_NORMAL) != 0;
}

WriterFit FitToWriter(std::int32_t container, VideoFormatInfo* video, AudioFormatInfo* audio,
                      const std::string& videoEncoderOptions) {
    ff::RouteFfmpegLogs(); // the trial headers' refusals go to the log
    WriterFit fit;
    const ContainerEntry* entry = container ? FindContainerByCode(container) : nullptr;
    // An empty muxer name in the table counts as no muxer. The name is dereferenced, so a table
    // entry must hold a string and not null.
    const AVOutputFormat* muxer =
        entry && *entry->muxer ? av_guess_format(entry->muxer, nullptr, nullptr) : nullptr;
    // With container 0 both pointers are null and this is skipped, so the encoder checks still
    // run. A code the table lacks is reported by its number.
    if (container && !muxer) {
        fit.writable = false;
        fit.reason = "This build of FFmpeg cannot write " +
                     (entry ? ContainerName(*entry) : "container " + std::to_string(container)) +
                     " files.";
        return fit;
    }
    const std::string where = entry ? ContainerName(*entry) : std::string();
    auto refuse = [&](std::int32_t codecId, MediaKind kind, const std::string& given) {
        fit.writable = false;
        // A codec this build does not know at all goes by the profile's name for it.
        const std::string name = FfmpegCodec(codecId, kind) == AV_CODEC_ID_NONE && !given.empty()
                                     ? given
                                     : CodecDisplayName(codecId, kind);
        // The second message is reached only after a muxer has said no, so the container is known
        // and its name is not empty.
        if (!EncoderFor(codecId, kind))
            fit.reason = "This build of FFmpeg has no " + name + " encoder.";
        else
            fit.reason = where + " files cannot hold " + name + ".";
    };
    // Encoders and the codecs the container stores.
    struct Asked {
        bool present;
        std::int32_t codecId;
        MediaKind kind;
        std::string name;
    };
    // Video is checked first, so when both streams would be refused the reason names the video
    // codec.
    for (const Asked& asked : {Asked{video != nullptr, video ? video->codecId : 0, MediaKind::Video,
                                     video ? video->codecName : std::string()},
                               Asked{audio != nullptr, audio ? audio->codecId : 0, MediaKind::Audio,
                                     audio ? audio->codecName : std::string()}}) {
        if (!asked.present)
            continue;
        const AVCodec* encoder = EncoderFor(asked.codecId, asked.kind);
        // Once this loop is through, each stream present has an encoder. The code below relies on
        // that when it reads the encoder's lists without a null check.
        if (!encoder ||
            (muxer && avformat_query_codec(muxer, encoder->id, FF_COMPLIANCE_NORMAL) == 0)) {
            refuse(asked.codecId, asked.kind, asked.name);
            return fit;
        }
    }
    // The picture's size, where the encoder has rules for it.
    if (video) {
        // A picture size is never moved to a near one, unlike a rate: a wrong size ends the check.
        if (std::string refusal = PictureSizeRefusal(*video, videoEncoderOptions);
            !refusal.empty()) {
            fit.writable = false;
            fit.reason = std::move(refusal);
            return fit;
        }
    }
    // What the encoders take.
    if (audio) {
        const AVCodec* encoder = EncoderFor(audio->codecId, MediaKind::Audio);
        const std::vector<std::int32_t> rates = EncoderRates(encoder);
        // A rate of 0 is left alone, and so is any rate when the encoder lists none. An encoder
        // listing 48000, 44100 and 32000 that is asked for 22050 gets 32000.
        if (audio->sampleRate > 0 && !rates.empty() &&
            std::find(rates.begin(), rates.end(), audio->sampleRate) == rates.end()) {
            const std::int32_t nearest = NearestFirst(rates, audio->sampleRate).front();
            fit.changes.push_back(CodecDisplayName(audio->codecId, MediaKind::Audio) + " takes " +
                                  std::to_string(nearest) + " Hz, not " +
                                  std::to_string(audio->sampleRate) + " Hz.");
            audio->sampleRate = nearest;
        }
        // The channel counts the encoder takes: the most at or below the asked count, else the
        // fewest above it.
        std::vector<int> counts;
        for (const AVChannelLayout* l = encoder->ch_layouts; l && l->nb_channels; ++l)
            counts.push_back(l->nb_channels);
        if (audio->channels > 0 && !counts.empty() &&
            std::find(counts.begin(), counts.end(), audio->channels) == counts.end()) {
            std::sort(counts.begin(), counts.end());
            // Starts at the fewest and climbs while the count still fits. With 1, 2 and 6 on
            // offer, 4 channels become 2; with 2 and 6 on offer, 1 channel becomes 2.
            int taken = counts.front();
            for (int c : counts)
                if (c <= audio->channels)
                    taken = c;
            fit.changes.push_back(CodecDisplayName(audio->codecId, MediaKind::Audio) + " takes " +
                                  std::to_string(taken) + " channels, not " +
                                  std::to_string(audio->channels) + ".");
            audio->channels = taken;
            // The mask has to follow the count, or it would still describe the speakers of the old
            // layout.
            audio->channelMask = DefaultChannelMask(taken);
        }
    }
    if (video && video->frameRate > 0) {
        const AVCodec* encoder = EncoderFor(video->codecId, MediaKind::Video);
        std::vector<double> rates;
        for (const AVRational* r = encoder->supported_framerates; r && r->num; ++r)
            rates.push_back(av_q2d(*r));
        // The tolerance lets 23.976 pass for 24000/1001, which differs by about 0.00002, yet keeps
        // it apart from 24, which is 0.024 away.
        const bool listed = std::any_of(rates.begin(), rates.end(), [&](double r) {
            return std::abs(r - video->frameRate) < 1e-3;
        });
        if (!rates.empty() && !listed) {
            const double nearest = NearestFirst(rates, video->frameRate).front();
            fit.changes.push_back(CodecDisplayName(video->codecId, MediaKind::Video) + " takes " +
                                  RateText(nearest) + " fps, not " + RateText(video->frameRate) +
                                  " fps.");
            video->frameRate = nearest;
        }
    }
    // What the muxer takes: a header written into memory. Left as asked when no trial gets
    // through (the muxer wants more than a header trial gives it).
    if (!muxer)
        return fit;
    // One open value in either stream skips the trials for both, since a header with a 0 in it
    // would test settings the output will not have.
    const bool videoOpen = video && (video->frameRate <= 0 || video->width <= 0);
    const bool audioOpen = audio && audio->sampleRate <= 0;
    if (videoOpen || audioOpen)
        return fit; // settled from the source at conversion
    // The entry can be dereferenced because a muxer was found through it.
    if (HeaderWrites(*entry, video, audio).value_or(true))
        return fit;
    std::vector<std::int32_t> sampleRates;
    if (audio) {
        // The encoder's own rates come first, as a rate only the muxer takes would fail in the
        // encoder. The fixed table serves encoders that list none.
        sampleRates = EncoderRates(EncoderFor(audio->codecId, MediaKind::Audio));
        if (sampleRates.empty())
            sampleRates.assign(std::begin(kSampleRates), std::end(kSampleRates));
        sampleRates = NearestFirst(sampleRates, audio->sampleRate);
    }
    std::vector<double> frameRates;
    if (video)
        frameRates = NearestFirst(
            std::vector<double>(std::begin(kFrameRates), std::end(kFrameRates)), video->frameRate);
    // Tries the audio rates against one video format, each on a copy, and writes to the caller's
    // format only when a header goes through. It must be called only with audio present. PCM at
    // 44100 Hz for a muxer that takes 48000 only succeeds on the second trial, 48000 being the
    // nearest other rate in the table.
    auto tryAudio = [&](VideoFormatInfo* v) -> bool {
        for (std::int32_t rate : sampleRates) {
            AudioFormatInfo a = *audio;
            a.sampleRate = rate;
            if (HeaderWrites(*entry, v, &a).value_or(false)) {
                if (rate != audio->sampleRate) {
                    fit.changes.push_back(where + " stores " +
                                          CodecDisplayName(audio->codecId, MediaKind::Audio) +
                                          " at " + std::to_string(rate) + " Hz, not " +
                                          std::to_string(audio->sampleRate) + " Hz.");
                    audio->sampleRate = rate;
                }
                return true;
            }
        }
        return false;
    };
    // Moving the sound alone is preferred: the frame rate changes only when no sample rate works
    // with the asked one. With the full tables, that makes at most 1 + 9 + 10 x 9 = 100 trial
    // headers. Without video the list of frame rates is empty and the loop is skipped.
    if (audio && tryAudio(video))
        return fit;
    for (double rate : frameRates) {
        VideoFormatInfo v = *video;
        v.frameRate = rate;
        if (audio ? tryAudio(&v) : HeaderWrites(*entry, &v, nullptr).value_or(false)) {
            fit.changes.push_back(
                where + " stores " + CodecDisplayName(video->codecId, MediaKind::Video) + " at " +
                RateText(rate) + " fps, not " + RateText(video->frameRate) + " fps.");
            video->frameRate = rate;
            return fit;
        }
    }
    // No trial passed, so the output still counts as writable and keeps any moves made for the
    // encoders.
    return fit;
}

WriterFit FitProfileToWriter(IPropertyBag& profile, std::int32_t container) {
    if (container == 0)
        container = profile.GetInt(keys::ContainerType, 0, 0);
    std::string videoOptions;
    // Gives the format object of the first entry under the key, or an empty reference when the
    // entry or its format is missing. The options are filled in only once the format has been
    // read.
    auto format = [&](std::string_view key, std::string* options) -> Ref<Object> {
        Ref<IPropertyBag> entry;
        Value value;
        if (profile.GetCount(key) <= 0 || FAILED(profile.GetChild(key, 0, kChildElement, entry)) ||
            FAILED(entry->Get(keys::AVFormat, 0, value)))
            return {};
        if (options)
            *options = entry->GetString(keys::EncoderOptions, 0, "");
        return value.AsObject();
    };
    auto videoFormat = Query<IVideoFormat>(format(keys::VideoStreamInfo, &videoOptions));
    auto audioFormat = Query<IAudioFormat>(format(keys::AudioStreamInfo, nullptr));
    std::optional<VideoFormatInfo> video;
    std::optional<AudioFormatInfo> audio;
    // "No video" and "no audio" rows hold codec 0: no stream.
    if (videoFormat && videoFormat->GetInfo().codecId != 0)
        video = videoFormat->GetInfo();
    if (audioFormat && audioFormat->GetInfo().codecId != 0)
        audio = audioFormat->GetInfo();
    WriterFit fit =
        FitToWriter(container, video ? &*video : nullptr, audio ? &*audio : nullptr, videoOptions);
    // The document's object is set only when a value really moved. The check worked on a copy, so
    // the object still holds the old values to compare with.
    if (video && !(*video == videoFormat->GetInfo()))
        videoFormat->SetInfo(*video);
    if (audio && !(*audio == audioFormat->GetInfo()))
        audioFormat->SetInfo(*audio);
    return fit;
}

} // namespace media
