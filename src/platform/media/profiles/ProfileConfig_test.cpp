/*
 * Tests the profile configuration and the output codec lists through the objects an application
 * would create by class id. The first test compares default formats with tables of expected
 * figures and checks the refused arguments. The second follows one H.264 format as its preset is
 * read, set, copied and removed, so its steps depend on their order. The third reaches the codec
 * lists through a media file object, switching its container type from one list to another and
 * ending with a number that has none.
 */
#include "platform/media/profiles/ProfileConfig.h"

#include <gtest/gtest.h>

#include "platform/media/classes/Create.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaFile.h"

namespace media {
namespace {

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one.
Ref<IProfileConfig> NewConfig() {
    Ref<IProfileConfig> config;
    EXPECT_EQ(create(CLSID_ProfileConfig, config), S_OK);
    return config;
}

TEST(ProfileConfigTest, DefaultFormatsCarryTheFiguresOfTheDefaultProfileNames) {
    auto config = NewConfig();
    // The type is passed as the output format type; the expected figures follow from the codec id
    // alone.
    struct VideoCase {
        std::int32_t type, codecId;
        std::int32_t width, height;
        double frameRate;
        std::int64_t bitrate;
    };
    // clang-format off
    const VideoCase video[] = {
        {0, 63, 320, 240, 24, 600000},      // AVI: XviD
        {27, 63, 320, 240, 24, 600000},     // MP4 of the PC group: MPEG-4
        {16, 28, 320, 240, 24, 600000},     // MKV: H.264
        {19, 173, 320, 240, 24, 600000},    // WebM: VP9
        {6, 72, 320, 240, 24, 600000},      // RM: RealVideo 10
        {13, 22, 320, 240, 24, 600000},     // FLV: Sorenson Spark
        {1, 2, 720, 480, 30000.0 / 1001, 6200000},
        {3, 1, 352, 288, 25, 1150000},
        {11, 5, 176, 144, 15, 200000},
        {14, 14, 128, 96, 16, 0},
        {15, 111, 128, 128, 16, 0},
        {17, 100, 320, 240, 24, 0},
        {18, 32782, 320, 240, 24, 0},
    };
    // clang-format on
    for (const auto& c : video) {
        // Puts the codec id in the failure message, as all rows share the same assertions.
        SCOPED_TRACE(c.codecId);
        Ref<Object> format;
        ASSERT_EQ(
            config->GetDefaultStreamFormat(1, c.type, c.codecId, kDefaultVideoStream, 0, format),
            S_OK);
        auto v = Query<IVideoFormat>(format);
        ASSERT_TRUE(v);
        const VideoFormatInfo info = v->GetInfo();
        EXPECT_EQ(info.codecId, c.codecId);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        // Exact comparison of doubles holds because the table and the code compute the same
        // expression, 30000.0 / 1001.
        EXPECT_EQ(info.frameRate, c.frameRate);
        EXPECT_EQ(info.bitrate, c.bitrate);
    }
    // Covers codecs on the general default (MP3, AAC, Vorbis), codecs with rows of their own, and
    // PCM, whose bit rate is cleared to 0.
    struct AudioCase {
        std::int32_t type, codecId, sampleRate, channels, bitrate;
    };
    // clang-format off
    const AudioCase audio[] = {
        {0, 0x15001, 44100, 2, 128000},   // MP3
        {27, 0x15002, 44100, 2, 128000},  // AAC
        {19, 0x15006, 44100, 2, 128000},  // Vorbis
        {1, 0x15000, 44100, 2, 224000},   // MP2 (DVD sets 48000 itself)
        {11, 0x12000, 8000, 1, 12000},    // AMR NB 12.2 kbps, by its whole-kilobit code
        {15, 0x11013, 22050, 1, 64000},   // IMA ADPCM of AMV
        {6, 0x15017, 8000, 1, 8000},      // RealAudio
        {26, 0x10000, 44100, 2, 0},       // PCM
    };
    // clang-format on
    for (const auto& c : audio) {
        SCOPED_TRACE(c.codecId);
        Ref<Object> format;
        ASSERT_EQ(
            config->GetDefaultStreamFormat(1, c.type, c.codecId, kDefaultAudioStream, 0, format),
            S_OK);
        auto a = Query<IAudioFormat>(format);
        ASSERT_TRUE(a);
        const AudioFormatInfo info = a->GetInfo();
        EXPECT_EQ(info.codecId, c.codecId);
        EXPECT_EQ(info.sampleRate, c.sampleRate);
        EXPECT_EQ(info.channels, c.channels);
        // Checks that the mask follows from the channel count, using the same helper as the code,
        // and does not pin the mask's value.
        EXPECT_EQ(info.channelMask, DefaultChannelMask(c.channels));
        EXPECT_EQ(info.bitrate, c.bitrate);
    }
    // Each call makes a new object; arguments other than the program's are refused.
    Ref<Object> a, b;
    ASSERT_EQ(config->GetDefaultStreamFormat(1, 8, 28, 1, 0, a), S_OK);
    ASSERT_EQ(config->GetDefaultStreamFormat(1, 8, 28, 1, 0, b), S_OK);
    EXPECT_NE(a.Get(), b.Get());
    // Here a still holds the format made above. Each of the three calls spoils one argument: what
    // is 2, then the stream kind is 3, then the flags are 1.
    EXPECT_EQ(config->GetDefaultStreamFormat(2, 8, 28, 1, 0, a), E_INVALIDARG);
    EXPECT_EQ(config->GetDefaultStreamFormat(1, 8, 28, 3, 0, a), E_INVALIDARG);
    EXPECT_EQ(config->GetDefaultStreamFormat(1, 8, 28, 1, 1, a), E_INVALIDARG);
    // Shows that a refused call empties the handle it was given.
    EXPECT_FALSE(a);
}

TEST(ProfileConfigTest, PresetsOfH264AndHevcAndNoSettingsDialogs) {
    auto config = NewConfig();
    // Two codecs with presets and one audio codec without, all made with the default figures.
    Ref<Object> h264, hevc, mp3;
    ASSERT_EQ(config->GetDefaultStreamFormat(1, 16, 28, 1, 0, h264), S_OK);
    ASSERT_EQ(config->GetDefaultStreamFormat(1, 16, 179, 1, 0, hevc), S_OK);
    ASSERT_EQ(config->GetDefaultStreamFormat(1, 16, 0x15001, 2, 0, mp3), S_OK);

    // Starting at -1 makes a call that leaves its output untouched show up, since the counts
    // expected are 10 and 0.
    std::int32_t count = -1, current = -1;
    std::string name;
    ASSERT_EQ(config->GetPresetCount(h264.Get(), &count), S_OK);
    EXPECT_EQ(count, 10);
    ASSERT_EQ(config->GetPresetName(h264.Get(), 0, name), S_OK);
    EXPECT_EQ(name, "ultrafast");
    // Index 9 is the last entry, and HEVC answers from the same list as H.264.
    ASSERT_EQ(config->GetPresetName(hevc.Get(), 9, name), S_OK);
    EXPECT_EQ(name, "placebo");
    // One past the last index, the nearest value that must be refused.
    EXPECT_EQ(config->GetPresetName(h264.Get(), 10, name), E_INVALIDARG);
    // Nothing has been stored in the new format yet, so this reads the fallback and not a saved
    // preset.
    ASSERT_EQ(config->GetCurrentPreset(h264.Get(), &current), S_OK);
    EXPECT_EQ(current, 5); // the encoder's own default, "medium"
    ASSERT_EQ(config->SetPreset(h264.Get(), 2), S_OK);
    ASSERT_EQ(config->GetCurrentPreset(h264.Get(), &current), S_OK);
    EXPECT_EQ(current, 2);
    // Reads the property directly to pin the stored form: the name "veryfast", not the index 2.
    EXPECT_EQ(Query<IAVFormat>(h264)->GetProperties()->GetString(kPresetProperty, 0, ""),
              "veryfast");
    // The preset travels with the format's copies.
    Ref<Object> copy = CloneFormat(h264.Get());
    // The copy was made while preset 2 was set, and it must answer 2 without a SetPreset of its
    // own.
    ASSERT_EQ(config->GetCurrentPreset(copy.Get(), &current), S_OK);
    EXPECT_EQ(current, 2);
    // Removing the preset brings back the fallback of 5, not the -1 that was passed in.
    ASSERT_EQ(config->SetPreset(h264.Get(), -1), S_OK);
    ASSERT_EQ(config->GetCurrentPreset(h264.Get(), &current), S_OK);
    EXPECT_EQ(current, 5);
    EXPECT_EQ(config->SetPreset(h264.Get(), 10), E_INVALIDARG);

    // For a codec without presets the count succeeds with 0, while setting even index 0 is an
    // error.
    ASSERT_EQ(config->GetPresetCount(mp3.Get(), &count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(config->SetPreset(mp3.Get(), 0), E_INVALIDARG);
    // The format is null too, and the missing out pointer decides the result.
    EXPECT_EQ(config->GetPresetCount(nullptr, nullptr), E_POINTER);

    // 7 is neither answer the dialog can give, so reading 0 afterwards proves that the call wrote
    // it.
    std::int32_t accepted = 7;
    EXPECT_EQ(config->ShowSettingsDialog(h264.Get(), 0, nullptr, &accepted), S_FALSE);
    EXPECT_EQ(accepted, 0);
    accepted = 7;
    // MP3 has no presets, but the dialog call accepts it because it is an audio format.
    EXPECT_EQ(config->ShowSettingsDialog(mp3.Get(), 0, nullptr, &accepted), S_FALSE);
    EXPECT_EQ(accepted, 0);
}

TEST(OutputCodecsTest, TheMediaFileListsWindowsMediaAndRealMediaEncoders) {
    Ref<IMediaProfile> file;
    ASSERT_EQ(create(CLSID_MediaFile, file), S_OK);
    std::int32_t count = -1;

    ASSERT_EQ(file->SetContainerType(130), S_OK);
    ASSERT_EQ(file->GetVideoCodecCount(&count), S_OK);
    ASSERT_EQ(count, 2);
    // The codes hold their first letter in the lowest byte: 57 4D 56 31 is "WMV1", read as
    // 0x31564D57.
    const std::pair<const char*, std::uint32_t> video[] = {{"Windows Media Video 7", 0x31564D57},
                                                           {"Windows Media Video 8", 0x32564D57}};
    for (int c = 0; c < 2; ++c) {
        Ref<Object> format;
        ASSERT_EQ(file->GetVideoCodec(c, 0, format), S_OK);
        const VideoFormatInfo info = Query<IVideoFormat>(format)->GetInfo();
        EXPECT_EQ(info.codecName, video[c].first);
        EXPECT_EQ(info.fccHandler, video[c].second);
    }
    Ref<Object> none;
    // Index 2 is one past the two codecs; the media file reports it as an error and leaves the
    // handle empty.
    EXPECT_EQ(file->GetVideoCodec(2, 0, none), E_INVALIDARG);
    EXPECT_FALSE(none);

    ASSERT_EQ(file->GetAudioCodecCount(&count), S_OK);
    ASSERT_EQ(count, 2);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        std::int32_t formats = 0;
        ASSERT_EQ(file->GetAudioFormatCount(c, &formats), S_OK);
        ASSERT_GT(formats, 1);
        int cdQuality = 0;
        for (int k = 0; k < formats; ++k) {
            Ref<Object> format;
            ASSERT_EQ(file->GetAudioCodecFormat(c, k, format), S_OK);
            const AudioFormatInfo info = Query<IAudioFormat>(format)->GetInfo();
            // The tags are consecutive in list order, so codec 0 expects 0x160 and codec 1 expects
            // 0x161.
            EXPECT_EQ(info.codecTag, 0x160u + std::uint32_t(c));
            EXPECT_FALSE(info.codecDescription.empty());
            // The wave format: its tag first, then the extra bytes it counts.
            ASSERT_GE(info.waveFormat.size(), 18u);
            // The tag is stored low byte first: 0x60 | 0x01 << 8 gives 0x160.
            EXPECT_EQ(info.waveFormat[0] | info.waveFormat[1] << 8, int(info.codecTag));
            // Bytes 16 and 17 hold the number of extra bytes, 4 or 10 here, so the sizes come to
            // 22 and 28.
            EXPECT_EQ(info.waveFormat.size(),
                      18u + (info.waveFormat[16] | info.waveFormat[17] << 8));
            if (info.bitrate == 128000 && info.sampleRate == 44100 && info.channels == 2) {
                ++cdQuality;
                EXPECT_EQ(info.codecDescription, "128 kbps, 44100 Hz, Stereo");
            }
        }
        // Exactly one entry per codec has these figures, so a missing or repeated row fails.
        EXPECT_EQ(cdQuality, 1);
    }
    // The count still holds 2 from above, so the 0 checked next must come from the refused call.
    EXPECT_EQ(file->GetAudioFormatCount(2, &count), E_INVALIDARG);
    EXPECT_EQ(count, 0);

    // The same object now answers from the Real Media list, so nothing of the earlier lists may
    // remain.
    ASSERT_EQ(file->SetContainerType(103), S_OK);
    ASSERT_EQ(file->GetVideoCodecCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(file->GetAudioCodecCount(&count), S_OK);
    ASSERT_EQ(count, 1);
    Ref<Object> real;
    ASSERT_EQ(file->GetAudioCodecFormat(0, 0, real), S_OK);
    const AudioFormatInfo info = Query<IAudioFormat>(real)->GetInfo();
    EXPECT_EQ(info.codecName, "RealAudio 1.0");
    EXPECT_EQ(info.bitrate, 8000);
    EXPECT_EQ(info.sampleRate, 8000);
    EXPECT_EQ(info.channels, 1);
    // The format made for RealAudio must also answer this further interface.
    EXPECT_TRUE(Query<IRealAudioSettings>(real));

    // 121 is neither Windows Media nor Real Media, so both lists are empty and the calls still
    // succeed.
    ASSERT_EQ(file->SetContainerType(121), S_OK);
    ASSERT_EQ(file->GetVideoCodecCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(file->GetAudioCodecCount(&count), S_OK);
    EXPECT_EQ(count, 0);
}

} // namespace
} // namespace media
