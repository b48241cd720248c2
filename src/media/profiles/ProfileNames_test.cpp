#include "media/profiles/ProfileNames.h"

#include <gtest/gtest.h>

#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/ProcessorKeys.h"

namespace qc::profiles {
namespace {

struct Video {
    std::int32_t codec = 0; // 0: no video entry
    std::int32_t width = 0, height = 0;
    double fps = 0;
    std::int64_t bitrate = 0;
    const char* options = "";
};
struct Audio {
    std::int32_t codec = 0; // 0: no audio entry
    std::int32_t hz = 0, channels = 0;
    std::int64_t bitrate = 0;
};

media::Ref<media::IPropertyBag> Profile(const Video& v, const Audio& a) {
    auto profile = media::CreatePropertyBag();
    media::Ref<media::IPropertyBag> entry;
    if (v.codec && SUCCEEDED(profile->AddChild(media::keys::VideoStreamInfo, -1,
                                               media::kChildElement, entry))) {
        media::VideoFormatInfo info;
        info.codecId = v.codec;
        info.width = v.width;
        info.height = v.height;
        info.frameRate = v.fps;
        info.bitrate = v.bitrate;
        entry->Put(media::keys::AVFormat, 0, media::Value(media::CreateVideoFormat(info)));
        if (*v.options)
            entry->PutString(media::keys::EncoderOptions, 0, v.options);
    }
    if (a.codec && SUCCEEDED(profile->AddChild(media::keys::AudioStreamInfo, -1,
                                               media::kChildElement, entry))) {
        media::AudioFormatInfo info;
        info.codecId = a.codec;
        info.sampleRate = a.hz;
        info.channels = a.channels;
        info.bitrate = a.bitrate;
        entry->Put(media::keys::AVFormat, 0, media::Value(media::CreateAudioFormat(info)));
    }
    return profile;
}

// The names say what the streams hold: a size of 0 x 0 and a rate of 0 are the source's, a rate
// factor is "constant quality", a bit rate of a codec that takes none is not shown, the AMR modes
// read as their rates, and the ProRes flavour comes from the encoder's profile.
TEST(ProfileNames, NamesAndDescriptionsSayWhatTheProfileWrites) {
    struct Case {
        Video video;
        Audio audio;
        const char* quality;
        const char *name, *description;
    };
    // clang-format off
    const Case cases[] = {
        {{28, 0, 0, 0, 0, "crf=18;profile=high"}, {0x15002, 48000, 2, 192000}, "high quality",
         "H.264 - original size - high quality - AAC 192 kbps",
         "Original size and rate, constant quality (CRF 18); AAC 192 kbps, 48000 Hz, Stereo"},
        {{28, 0, 0, 0, 0, "crf=23"}, {0x15002, 44100, 2, 128000}, "",
         "H.264 - original size - constant quality - AAC 128 kbps",
         "Original size and rate, constant quality (CRF 23); AAC 128 kbps, 44100 Hz, Stereo"},
        {{28, 1280, 720, 0, 5000000}, {0x15002, 48000, 2, 160000}, "",
         "H.264 - 1280x720 - 5000 kbps - AAC 160 kbps",
         "1280x720, original rate, 5000 kbps; AAC 160 kbps, 48000 Hz, Stereo"},
        {{2, 720, 480, 30000.0 / 1001, 6000000}, {0x15000, 48000, 2, 224000}, "",
         "MPEG-2 - 720x480, 29.97 fps - 6000 kbps - MP2 224 kbps",
         "720x480, 29.97 fps, 6000 kbps; MP2 224 kbps, 48000 Hz, Stereo"},
        {{153, 0, 0, 0, 0, "profile=3"}, {0x1000C, 48000, 2, 0}, "",
         "ProRes 422 HQ - original size - PCM 24-bit 48000 Hz",
         "Original size and rate; PCM 24-bit, 48000 Hz, Stereo"},
        {{100, 480, 270, 0, 1229000}, {}, "",
         "GIF - 480x270 - no audio", "480x270, original rate; No audio"},
        {{}, {0x12000, 8000, 1, 12000}, "", "AMR 12.2 kbps Mono", "AMR 12.2 kbps, 8000 Hz, Mono"},
        {{}, {0x10000, 0, 0, 0}, "",
         "PCM original rate", "PCM, original sample rate, original channels"},
        {{}, {0x15001, 0, 0, 192000}, "",
         "MP3 192 kbps", "MP3 192 kbps, original sample rate, original channels"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = Profile(c.video, c.audio);
        const ProfileTexts texts = DescribeProfile(*profile, c.quality);
        EXPECT_EQ(texts.name, c.name);
        EXPECT_EQ(texts.description, c.description);
    }
}

// An edit of a profile's streams: a name made from what it wrote is made again from what it
// writes now (an HEVC copy of an H.264 profile kept its H.264 name), its quality label kept while
// the rate control is as it was; a name or description the user typed stays as typed.
TEST(ProfileNames, MadeTextsFollowAnEditTypedOnesStay) {
    struct Case {
        const char* what;
        const char *name, *description;
        Video after;
        const char *newName, *newDescription;
    };
    const Video before{28, 1280, 720, 0, 5000000};
    const Audio aac{0x15002, 48000, 2, 160000};
    // clang-format off
    const Case cases[] = {
        {"made texts, another codec",
         "H.264 - 1280x720 - 5000 kbps - AAC 160 kbps",
         "1280x720, original rate, 5000 kbps; AAC 160 kbps, 48000 Hz, Stereo",
         {179, 1280, 720, 0, 5000000},
         "HEVC - 1280x720 - 5000 kbps - AAC 160 kbps",
         "1280x720, original rate, 5000 kbps; AAC 160 kbps, 48000 Hz, Stereo"},
        {"a label, another size: the label stays",
         "H.264 - 1280x720 - high quality - AAC 160 kbps",
         "typed by the user",
         {28, 1920, 1080, 0, 5000000},
         "H.264 - 1920x1080 - high quality - AAC 160 kbps",
         "typed by the user"},
        {"a label, another bit rate: the label goes",
         "H.264 - 1280x720 - high quality - AAC 160 kbps",
         "1280x720, original rate, 5000 kbps; AAC 160 kbps, 48000 Hz, Stereo",
         {28, 1280, 720, 0, 2500000},
         "H.264 - 1280x720 - 2500 kbps - AAC 160 kbps",
         "1280x720, original rate, 2500 kbps; AAC 160 kbps, 48000 Hz, Stereo"},
        {"a typed name",
         "My upload",
         "",
         {179, 640, 360, 0, 1000000},
         "My upload", ""},
        {"a made name of another profile",
         "H.264 - 640x360 - 5000 kbps - AAC 160 kbps",
         "",
         {179, 1280, 720, 0, 5000000},
         "H.264 - 640x360 - 5000 kbps - AAC 160 kbps", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MadeTexts made = FindMadeTexts(*Profile(before, aac), c.name, c.description);
        const ProfileTexts now =
            TextsAfterEdit(made, *Profile(c.after, aac), c.name, c.description);
        EXPECT_EQ(now.name, c.newName);
        EXPECT_EQ(now.description, c.newDescription);
    }
}

} // namespace
} // namespace qc::profiles
