/*
 * Builds a profile's name and description from the first usable video and audio entries in its
 * property bag, and decides after an edit which of these texts to build again. Codec ids, sizes
 * and rates pass through small formatters, and DescribeProfile joins the pieces into both texts.
 * Recognising a made text works by building it again and comparing strings, so a change in the
 * wording of a formatter also changes which stored names count as made. An edit needs
 * FindMadeTexts before the streams change and TextsAfterEdit afterwards, with the MadeTexts value
 * carried between them.
 */
#include "media/profiles/ProfileNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <utility>
#include <vector>

#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/media/writer/WriterFit.h"

namespace qc::profiles {
namespace {

// The bag entry is kept beside the format because the encoder options are read from the entry.
// FirstEntry sets both or leaves both null.
struct StreamEntry {
    media::Ref<media::IPropertyBag> entry;
    media::Ref<media::Object> format;
};

// Entries that cannot be read or hold no format object are skipped, so the result may come from a
// later index than 0. The kind of format is not checked here: callers query for the interface they
// need and test the result.
StreamEntry FirstEntry(media::IPropertyBag& profile, const char* list) {
    StreamEntry found;
    for (int i = 0; i < profile.GetCount(list); ++i) {
        media::Ref<media::IPropertyBag> entry;
        media::Value value;
        // The order of the tests matters: GetChild has to fill entry before it is tested and then
        // asked for its format.
        if (FAILED(profile.GetChild(list, i, media::kChildElement, entry)) || !entry ||
            FAILED(entry->Get(media::keys::AVFormat, 0, value)) || !value.AsObject())
            continue;
        found.entry = entry;
        found.format = value.AsObject();
        return found;
    }
    return found;
}

// Codecs whose encoders take no bit rate (lossless, palette and raw pictures): a bit rate their
// format carries says nothing about what is written.
bool TakesBitrate(std::int32_t videoCodecId) {
    switch (videoCodecId) {
    case 14:    // uncompressed
    case 34:    // FFV1
    case 64:    // PNG
    case 100:   // GIF
    case 32782: // APNG
        return false;
    default:
        return true;
    }
}

// Adding 500 before the integer division rounds to the nearest kilobit: 192500 gives 193 kbps,
// 192499 gives 192. Callers pass positive rates only.
std::string Kilobits(std::int64_t bitsPerSecond) {
    return std::to_string((bitsPerSecond + 500) / 1000) + " kbps";
}

// The upper bound is exclusive, which keeps the ADPCM ids from 0x11000 on out of the PCM range.
bool IsPcm(std::int32_t codecId) {
    return codecId >= 0x10000 && codecId < 0x11000;
}

// The AMR modes are stored as their whole-kilobit codes (12 for 12.2 kbps), in bits per second
// (12000) or as the code itself.
bool IsAmr(std::int32_t codecId) {
    return codecId == 0x12000 || codecId == 0x12001;
}

// Both stored forms are brought to the code first: 12000 / 1000 and a plain 12 both find "12.2".
// The codec picks the table because codes overlap: 9 is 7.95 in the narrow one and 8.85 in the
// wide one. A code in neither is printed as it stands, so 11 becomes "11 kbps".
std::string AmrRate(std::int32_t codecId, std::int64_t bitrate) {
    const std::int64_t code = bitrate >= 1000 ? bitrate / 1000 : bitrate;
    static const std::pair<int, const char*> narrow[] = {{4, "4.75"},  {5, "5.15"}, {6, "5.9"},
                                                         {7, "6.7"},   {8, "7.4"},  {9, "7.95"},
                                                         {10, "10.2"}, {12, "12.2"}};
    static const std::pair<int, const char*> wide[] = {{7, "6.6"},    {9, "8.85"},   {13, "12.65"},
                                                       {14, "14.25"}, {16, "15.85"}, {18, "18.25"},
                                                       {20, "19.85"}, {23, "23.05"}, {24, "23.85"}};
    using Modes = std::span<const std::pair<int, const char*>>;
    // The two arrays differ in length and so in type; wrapping each in a span gives the
    // conditional one common type to loop over.
    for (const auto& [c, text] : codecId == 0x12000 ? Modes(narrow) : Modes(wide))
        if (c == code)
            return std::string(text) + " kbps";
    return std::to_string(code) + " kbps";
}

// Gives the one figure that fits in a name. PCM shows its sample rate, and so does a compressed
// codec whose bit rate is not set.
std::string AudioShort(const media::AudioFormatInfo& a) {
    std::string text = AudioCodecLabel(a.codecId);
    if (IsPcm(a.codecId) || a.bitrate <= 0)
        return text + " " +
               (a.sampleRate > 0 ? std::to_string(a.sampleRate) + " Hz"
                                 : std::string("original rate"));
    if (IsAmr(a.codecId))
        return text + " " + AmrRate(a.codecId, a.bitrate);
    return text + " " + Kilobits(a.bitrate);
}

// Unlike the short form, this gives bit rate and sample rate side by side. PCM and unset bit rates
// leave the first out, as in "PCM 24-bit, 48000 Hz, Stereo".
std::string AudioLong(const media::AudioFormatInfo& a) {
    std::string text = AudioCodecLabel(a.codecId);
    if (!IsPcm(a.codecId) && a.bitrate > 0)
        text += " " + (IsAmr(a.codecId) ? AmrRate(a.codecId, a.bitrate) : Kilobits(a.bitrate));
    text += ", " + (a.sampleRate > 0 ? std::to_string(a.sampleRate) + " Hz"
                                     : std::string("original sample rate"));
    text += a.channels == 1   ? ", Mono"
            : a.channels == 2 ? ", Stereo"
            : a.channels > 2  ? ", " + std::to_string(a.channels) + " channels"
                              : ", original channels";
    return text;
}

} // namespace

std::int32_t ConstantRateFactorRange(std::int32_t videoCodecId) {
    switch (videoCodecId) {
    case 28:  // H.264
    case 179: // HEVC
        return 51;
    case 145:   // VP8
    case 173:   // VP9
    case 32797: // AV1
        return 63;
    default:
        return 0;
    }
}

// The scale runs backwards: for H.264 a quality of 65 gives 35 * 51 / 100 = 17.85, rounded to 18.
// NaN and infinities are caught before the clamp and count as quality 0, the largest factor. A
// codec with a range of 0 always yields 0.
std::int32_t RateFactorFromQuality(std::int32_t videoCodecId, double quality) {
    const std::int32_t range = ConstantRateFactorRange(videoCodecId);
    const double q = std::isfinite(quality) ? std::clamp(quality, 0.0, 100.0) : 0.0;
    return std::int32_t(std::lround((100.0 - q) * range / 100.0));
}

// Factor 18 of 51 gives 64.7, shown as 65, and RateFactorFromQuality turns 65 back into 18. Each
// factor in range survives this round trip because one percent is less than one factor step. A
// percentage need not: 64 also becomes 18 and returns as 65. The range test keeps the division
// from meeting zero.
double QualityFromRateFactor(std::int32_t videoCodecId, std::int32_t factor) {
    const std::int32_t range = ConstantRateFactorRange(videoCodecId);
    return range > 0 ? std::round(100.0 - 100.0 * std::clamp(factor, 0, range) / range) : 0.0;
}

std::string VideoCodecLabel(const media::VideoFormatInfo& info, const std::string& options) {
    switch (info.codecId) {
    case 1:
        return "MPEG-1";
    case 2:
        return "MPEG-2";
    case 3:
    case 5:
    case 20:
        return "H.263";
    case 6:
        return "RealVideo 1";
    case 7:
        return "RealVideo 2";
    case 8:
        return "MJPEG";
    case 71:
        return "RealVideo 8";
    case 72:
        return "RealVideo 10";
    case 196608:
        return "RealVideo 9";
    case 13:
    case 63:
        return "MPEG-4";
    case 14:
        return "Uncompressed";
    case 18:
        return "WMV 7";
    case 19:
        return "WMV 8";
    case 22:
        return "Sorenson Spark";
    case 28:
        return "H.264";
    case 34:
        return "FFV1";
    case 64:
        return "PNG";
    case 100:
        return "GIF";
    case 103: {
        const std::string profile = media::EncoderOptionValue(options, "profile");
        if (profile == "dnxhr_hq")
            return "DNxHR HQ";
        if (profile == "dnxhr_sq")
            return "DNxHR SQ";
        if (profile == "dnxhr_lb")
            return "DNxHR LB";
        return "DNxHD";
    }
    case 111:
        return "AMV";
    case 145:
        return "VP8";
    case 153: {
        // The profile may be given by number or by name. "2", an unknown value or no value at all
        // ends at plain "ProRes 422".
        const std::string profile = media::EncoderOptionValue(options, "profile");
        if (profile == "3" || profile == "hq")
            return "ProRes 422 HQ";
        if (profile == "1" || profile == "lt")
            return "ProRes 422 LT";
        if (profile == "0" || profile == "proxy")
            return "ProRes 422 Proxy";
        if (profile == "4" || profile == "4444")
            return "ProRes 4444";
        return "ProRes 422";
    }
    case 173:
        return "VP9";
    case 179:
        return "HEVC";
    case 32782:
        return "APNG";
    case 32784:
        return "CineForm";
    case 32797:
        return "AV1";
    default:
        return info.codecName.empty() ? "Video" : info.codecName;
    }
}

std::string AudioCodecLabel(std::int32_t codecId) {
    switch (codecId) {
    case 0x15000:
        return "MP2";
    case 0x15001:
        return "MP3";
    case 0x15002:
        return "AAC";
    case 0x15004:
        return "AC-3";
    case 0x15006:
        return "Vorbis";
    case 0x15008:
        return "WMA 1";
    case 0x15009:
        return "WMA 2";
    case 0x1500F:
        return "FLAC";
    case 0x15040:
        return "Opus";
    case 0x12000:
        return "AMR";
    case 0x12001:
        return "AMR-WB";
    case 0x11001:
    case 0x11000:
    case 0x11013:
        return "IMA ADPCM";
    case 0x11006:
        return "MS ADPCM";
    case 0x10006:
        return "u-Law";
    case 0x10007:
        return "a-Law";
    case 0x13000:
    case 0x15017:
        return "RealAudio";
    case 0x1000C:
    case 0x1000D:
        return "PCM 24-bit";
    default:
        // PCM ids without a label of their own end here, so the u-Law, a-Law and 24-bit ids have
        // to be listed above to get theirs.
        return IsPcm(codecId) ? "PCM" : "Audio";
    }
}

std::string FrameSizeText(const media::VideoFormatInfo& info) {
    if (info.width <= 0 && info.height <= 0)
        return "original size";
    if (info.width <= 0)
        return std::to_string(info.height) + " lines";
    return std::to_string(info.width) + "x" + std::to_string(info.height);
}

// 30000 / 1001 prints as "29.970" and loses its last zero, giving "29.97 fps". Rates within a
// millionth of a whole number take the integer form, so 25.0 reads "25 fps".
std::string FrameRateText(double fps) {
    if (fps <= 0)
        return "original rate";
    char text[32];
    if (std::fabs(fps - std::round(fps)) < 1e-6)
        std::snprintf(text, sizeof text, "%d fps", int(std::lround(fps)));
    else {
        // 29.97, 23.976, 59.94: three decimals without the trailing zeros.
        std::snprintf(text, sizeof text, "%.3f", fps);
        std::string shown = text;
        while (!shown.empty() && shown.back() == '0')
            shown.pop_back();
        return shown + " fps";
    }
    return text;
}

// The quality label affects the name alone; the description keeps the real figures. FindMadeTexts
// relies on this when it compares descriptions.
ProfileTexts DescribeProfile(media::IPropertyBag& profile, const std::string& quality) {
    ProfileTexts texts;
    const StreamEntry video = FirstEntry(profile, media::keys::VideoStreamInfo);
    const StreamEntry audio = FirstEntry(profile, media::keys::AudioStreamInfo);
    auto v = media::Query<media::IVideoFormat>(video.format);
    auto a = media::Query<media::IAudioFormat>(audio.format);
    std::string videoName, videoText;
    if (v) {
        media::VideoFormatInfo info = v->GetInfo();
        // Clearing the rate in this local copy makes the later tests for a bit rate skip it, so a
        // GIF carrying 1229000 is named "GIF - 480x270 - no audio".
        if (!TakesBitrate(info.codecId))
            info.bitrate = 0;
        const std::string options =
            video.entry ? video.entry->GetString(media::keys::EncoderOptions, 0, "") : "";
        const std::string crf = media::EncoderOptionValue(options, "crf");
        std::string size = FrameSizeText(info);
        std::string rate = FrameRateText(info.frameRate);
        videoName = VideoCodecLabel(info, options) + " - " + size;
        if (info.frameRate > 0)
            videoName += ", " + rate;
        std::string amount;
        // The description puts the rate factor before the bit rate, while the name below puts the
        // label first, then the bit rate, then the rate factor.
        if (!crf.empty())
            amount = "constant quality (CRF " + crf + ")";
        else if (info.bitrate > 0)
            amount = Kilobits(info.bitrate);
        if (!quality.empty())
            videoName += " - " + quality;
        else if (info.bitrate > 0)
            videoName += " - " + Kilobits(info.bitrate);
        else if (!crf.empty())
            videoName += " - constant quality";
        // With neither size nor rate set, one joined phrase replaces the two parts. With only the
        // rate set the text starts "Original size, 25 fps".
        if (info.width <= 0 && info.height <= 0 && info.frameRate <= 0)
            videoText = "Original size and rate";
        else
            videoText =
                (info.width <= 0 && info.height <= 0 ? std::string("Original size") : size) + ", " +
                rate;
        if (!amount.empty())
            videoText += ", " + amount;
    }
    std::string audioName = a ? AudioShort(a->GetInfo()) : "no audio";
    std::string audioText = a ? AudioLong(a->GetInfo()) : "No audio";
    if (v) {
        texts.name = videoName + " - " + audioName;
        texts.description = videoText + "; " + audioText;
    } else {
        texts.name = audioName;
        if (a && a->GetInfo().channels > 0)
            texts.name += a->GetInfo().channels == 1 ? " Mono" : " Stereo";
        texts.description = audioText;
    }
    return texts;
}

namespace {

// The video's rate control as one text: the encoder mode, its quality, bit rate and rate factor.
std::string RateControl(media::IPropertyBag& profile) {
    const StreamEntry video = FirstEntry(profile, media::keys::VideoStreamInfo);
    auto v = media::Query<media::IVideoFormat>(video.format);
    if (!v)
        return {};
    const media::VideoFormatInfo info = v->GetInfo();
    const std::string options =
        video.entry ? video.entry->GetString(media::keys::EncoderOptions, 0, "") : "";
    char text[96];
    // This text is compared for equality only and never shown. It leaves out the codec id and
    // frame size, so a label can outlive a change of either. The bit rate counts as 0 for codecs
    // that take none, so a change to it there is no change of rate control.
    std::snprintf(text, sizeof text, "%d/%.3f/%lld/", int(info.encoderMode), info.quality,
                  static_cast<long long>(TakesBitrate(info.codecId) ? info.bitrate : 0));
    return text + media::EncoderOptionValue(options, "crf");
}

// The third part of a made video name ("H.264 - 1280x720 - high quality - AAC 160 kbps"): the
// quality label or the bit rate; empty when the name has not that shape.
std::string QualityPart(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
        const std::size_t next = name.find(" - ", at);
        // After the last separator the count is npos, which takes the rest of the name. Hyphens
        // without spaces around them, as in "AMR-WB", do not split.
        parts.push_back(name.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos)
            break;
        at = next + 3;
    }
    // Four parts are needed because a name without a quality part has three, as in "GIF - 480x270
    // - no audio". The result is only a candidate: "5000 kbps" comes back just like "high
    // quality".
    return parts.size() >= 4 ? parts[2] : std::string();
}

} // namespace

MadeTexts FindMadeTexts(media::IPropertyBag& profile, const std::string& name,
                        const std::string& description) {
    MadeTexts made;
    const ProfileTexts plain = DescribeProfile(profile);
    made.description = description == plain.description;
    made.rateControl = RateControl(profile);
    // The plain name is tried first so that a bit rate in the third part is not taken for a label,
    // which would freeze "5000 kbps" into later names.
    if (name == plain.name) {
        made.name = true;
        return made;
    }
    const std::string label = QualityPart(name);
    // The candidate is proved by building the whole name with it. "H.264 - 640x360 - 5000 kbps -
    // AAC 160 kbps" on a 1280x720 profile fails here and stays a typed name.
    if (!label.empty() && DescribeProfile(profile, label).name == name) {
        made.name = true;
        made.quality = label;
    }
    return made;
}

ProfileTexts TextsAfterEdit(const MadeTexts& made, media::IPropertyBag& profile,
                            const std::string& name, const std::string& description) {
    // With the label "high quality", going from 1280x720 to 1920x1080 keeps it, while going from
    // 5000000 to 2500000 bits per second drops it and the name shows "2500 kbps".
    const bool keepLabel = !made.quality.empty() && RateControl(profile) == made.rateControl;
    const ProfileTexts now = DescribeProfile(profile, keepLabel ? made.quality : std::string());
    // Name and description are decided separately, so a typed description stays beside a name that
    // is made again.
    return {made.name ? now.name : name, made.description ? now.description : description};
}

} // namespace qc::profiles
