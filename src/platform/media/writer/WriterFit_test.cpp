/*
 * Checks how asked video and audio settings are fitted to a container and its encoders.
 * FitToWriter takes a container number and pointers to the two formats, either of which may be
 * null. It adjusts the formats in place and returns whether the result can be written, the reason
 * if not, and the changes made. FitProfileToWriter does the same for a whole profile document, so
 * its tests read the settings back out of the document afterwards. PictureSizeRefusal gives the
 * size message alone, and the same text has to come back as the profile's reason.
 */
#include "platform/media/writer/WriterFit.h"

#include <gtest/gtest.h>

#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Tables.h"
#include "platform/media/sequence/SequenceObjects.h"

namespace media {
namespace {

// A name the codec table doesn't hold becomes -1 and fails nothing here, so a mistyped codec name
// is not reported at this point.
std::int32_t Codec(const char* name) {
    const CodecEntry* entry = FindCodecByName(name);
    return entry ? entry->id : -1;
}

VideoFormatInfo Video(const char* codec, double fps, int w = 320, int h = 240) {
    VideoFormatInfo v;
    v.codecId = Codec(codec);
    v.width = w;
    v.height = h;
    v.frameRate = fps;
    return v;
}

// The mask is derived from the channel count, so the six-channel case asks for a layout that
// agrees with its count before the fit brings it down to stereo.
AudioFormatInfo Audio(const char* codec, int rate, int channels = 2) {
    AudioFormatInfo a;
    a.codecId = Codec(codec);
    a.sampleRate = rate;
    a.channels = channels;
    a.channelMask = DefaultChannelMask(channels);
    return a;
}

// Each case: the container, what it asks, and what the writer takes.
TEST(WriterFit, SettingsMoveToWhatTheEncoderAndTheMuxerTake) {
    // The two formats are what is asked; fps, rate and channels are what they must hold after the
    // fit. Among the rows, 24.5 fps lies exactly between 24 and 25 and is expected to go down to
    // 24, and 11025 Hz goes up to 16000.
    struct Case {
        const char* name;
        std::int32_t container;
        VideoFormatInfo video;
        AudioFormatInfo audio;
        double fps;
        int rate, channels;
        bool changed;
    } cases[] = {
        {"MXF keeps PCM at 48 kHz", 153, Video("h264", 24), Audio("pcm_s16le", 44100), 24, 48000, 2,
         true},
        {"MXF takes its own frame rates", 153, Video("mpeg2video", 15), Audio("pcm_s16le", 48000),
         24000.0 / 1001, 48000, 2, true},
        {"MP2 has no 11025 Hz", 110, Video("mpeg1video", 25), Audio("mp2", 11025), 25, 16000, 2,
         true},
        {"MP2 is at most stereo", 112, Video("mpeg2video", 30000.0 / 1001), Audio("mp2", 48000, 6),
         30000.0 / 1001, 48000, 2, true},
        {"MPEG-2 has fixed frame rates", 110, Video("mpeg2video", 24.5), Audio("mp2", 48000), 24,
         48000, 2, true},
        {"FLV's PCM at 44.1 kHz", 141, Video("flv1", 25), Audio("pcm_s16le", 48000), 25, 44100, 2,
         true},
        {"FLV's MP3 at 48 kHz", 141, Video("flv1", 25), Audio("mp3", 48000), 25, 48000, 2, false},
        {"MP4 as asked", 121, Video("h264", 24), Audio("aac", 44100), 24, 44100, 2, false},
        {"DVD as asked", 112, Video("mpeg2video", 30000.0 / 1001), Audio("mp2", 48000),
         30000.0 / 1001, 48000, 2, false},
    };
    // Each row is copied because FitToWriter writes through the two pointers; the table keeps the
    // asked values.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        const WriterFit fit = FitToWriter(c.container, &c.video, &c.audio);
        EXPECT_TRUE(fit.writable) << fit.reason;
        // The tolerance is far below the gap between 24000/1001 (about 23.976) and 24, so the two
        // rates cannot pass for each other.
        EXPECT_NEAR(c.video.frameRate, c.fps, 1e-9);
        EXPECT_EQ(c.audio.sampleRate, c.rate);
        EXPECT_EQ(c.audio.channels, c.channels);
        EXPECT_EQ(!fit.changes.empty(), c.changed);
    }
}

TEST(WriterFit, MissingEncodersAndCodecsTheContainerCannotHoldAreNamed) {
    // Filled by hand because the message quotes codecName: "Real Video 10" has to turn up word for
    // word in the reason.
    VideoFormatInfo rv10;
    rv10.codecId = 72; // RealVideo 10, which FFmpeg only decodes
    rv10.codecName = "Real Video 10";
    rv10.width = 320;
    rv10.height = 240;
    rv10.frameRate = 24;
    AudioFormatInfo ra = Audio("ra_144", 8000, 1);
    WriterFit fit = FitToWriter(103, &rv10, &ra);
    EXPECT_FALSE(fit.writable);
    EXPECT_EQ(fit.reason, "This build of FFmpeg has no Real Video 10 encoder.");

    // 176x144 is a picture size H.263 takes, so the size gives no ground for refusal and the
    // reason has to be about the audio.
    AudioFormatInfo amr = Audio("amr_nb", 8000, 1);
    VideoFormatInfo h263 = Video("h263", 15, 176, 144);
    fit = FitToWriter(123, &h263, &amr);
    EXPECT_FALSE(fit.writable);
    EXPECT_NE(fit.reason.find("AMR"), std::string::npos) << fit.reason;

    // FFV1 has no place in MP4.
    VideoFormatInfo ffv1 = Video("ffv1", 25);
    // A null audio pointer stands for a profile without sound, so the video alone decides.
    fit = FitToWriter(121, &ffv1, nullptr);
    EXPECT_FALSE(fit.writable);
    EXPECT_NE(fit.reason.find("MP4"), std::string::npos) << fit.reason;
}

// Encoders with rules for the picture's size say what they need and what the picture is (FFmpeg's
// open only failed, and the conversion reported "conversion error 4").
TEST(WriterFit, PictureSizesTheEncoderRefusesAreNamed) {
    struct Case {
        const char* codec;
        int w, h;
        const char* options;
        const char* refusal; // empty: taken
    };
    // clang-format off
    const Case cases[] = {
        {"dnxhd", 160, 120, "profile=dnxhr_hq", "DNxHR needs a picture of at least 256x120; this picture is 160x120."},
        {"dnxhd", 256, 100, "profile=dnxhr_sq", "DNxHR needs a picture of at least 256x120; this picture is 256x100."},
        {"dnxhd", 320, 100, "profile=3",        "DNxHR needs a picture of at least 256x120; this picture is 320x100."},
        {"dnxhd", 256, 120, "profile=dnxhr_hq", ""},
        {"dnxhd", 0,   0,   "profile=dnxhr_hq", ""}, // as the source: settled at the conversion
        {"dnxhd", 1920, 1080, "",               ""},
        {"dnxhd", 640, 360, "profile=dnxhd",    "DNxHD takes pictures of 1920x1080, 1440x1080, 1280x720 or 960x720 only; this picture is 640x360."},
        {"h263",  176, 144, "",                 ""},
        {"h263",  320, 240, "",                 "H.263 takes pictures of 128x96, 176x144, 352x288, 704x576 or 1408x1152 only; this picture is 320x240."},
        {"h264",  160, 120, "",                 ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The trace names codec and size only; the rows that share both would differ in their
        // options.
        SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        VideoFormatInfo v = Video(c.codec, 25, c.w, c.h);
        // The DNxHR rows test each limit alone: 256x100 is wide enough but too low, 160x120 is
        // high enough but too narrow, and 256x120 just passes.
        EXPECT_EQ(PictureSizeRefusal(v, c.options), c.refusal);
        // The same through a profile of MXF (which stores each of them, H.263 aside).
        if (std::string(c.codec) == "h263")
            continue;
        auto doc = CreateStreamInfo(&v, nullptr);
        doc->PutInt(keys::ContainerType, 0, 153);
        Ref<IPropertyBag> entry;
        ASSERT_EQ(doc->GetChild(keys::VideoStreamInfo, 0, kChildElement, entry), S_OK);
        // The options sit on the video stream's entry, beside its format, and that is where the
        // profile fit has to find them.
        entry->PutString(keys::EncoderOptions, 0, c.options);
        const WriterFit fit = FitProfileToWriter(*doc);
        // An empty refusal starts with its terminator, so !*c.refusal is true exactly for the
        // sizes that are taken.
        EXPECT_EQ(fit.writable, !*c.refusal);
        EXPECT_EQ(fit.reason, c.refusal);
    }
}

TEST(WriterFit, ProfileDocumentIsChangedInPlaceAndOpenValuesAreLeft) {
    VideoFormatInfo v = Video("h264", 24);
    AudioFormatInfo a = Audio("pcm_s16le", 44100);
    auto doc = CreateStreamInfo(&v, &a);
    doc->PutInt(keys::ContainerType, 0, 153);
    WriterFit fit = FitProfileToWriter(*doc);
    EXPECT_TRUE(fit.writable);
    // One change only: the sound moves from 44100 to 48000 Hz, while H.264 at 24 fps stays as
    // asked.
    ASSERT_EQ(fit.changes.size(), 1u);
    EXPECT_NE(fit.changes[0].find("48000"), std::string::npos) << fit.changes[0];
    Ref<IPropertyBag> entry;
    Value value;
    ASSERT_EQ(doc->GetChild(keys::AudioStreamInfo, 0, kChildElement, entry), S_OK);
    ASSERT_EQ(entry->Get(keys::AVFormat, 0, value), S_OK);
    EXPECT_EQ(Query<IAudioFormat>(value.AsObject())->GetInfo().sampleRate, 48000);

    // "As the source" is settled when the conversion knows the source.
    VideoFormatInfo open = Video("mpeg2video", 0, 0, 0);
    AudioFormatInfo pcm = Audio("pcm_s16le", 0);
    auto later = CreateStreamInfo(&open, &pcm);
    later->PutInt(keys::ContainerType, 0, 153);
    // The zeros must survive: 0 Hz is not moved to 48000, although 44100 was in the same
    // container.
    fit = FitProfileToWriter(*later);
    EXPECT_TRUE(fit.writable);
    EXPECT_TRUE(fit.changes.empty());
}

} // namespace
} // namespace media
