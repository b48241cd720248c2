/*
 * Checks the option lists offered for a device group and an output format type by turning them
 * into readable text and comparing that with strings written out here. Pick takes one list out of
 * a FormatLimitations, Describe looks its positions up in the value tables, and the cases hold the
 * text expected for it. The other tests work on the pointers themselves: which row a look-up
 * returns, when there is none, and whether the formats each device group offers have the lists
 * their codecs need. The expected strings are built from one another when the program starts, in
 * the order they are defined, so a string must stand above those that use it.
 */
#include "media/profiles/FormatLimitations.h"

#include <string>

#include <gtest/gtest.h>

#include "media/profiles/DeviceGroups.h"
#include "media/profiles/ValueTables.h"

namespace qc::profiles {
namespace {

// Names one member of FormatLimitations so that a case can hold it as a value. Channels has to
// stay last, because the loop over the empty results runs from 0 to int(List::Channels); an
// enumerator added after it would be left out there. The numbers also appear in failure traces,
// where list 4 is Audio and list 8 is Frequency.
enum class List {
    Video,
    Framerate,
    Resolution,
    Aspect,
    Audio,
    Bitrate,
    AC3,
    AMR,
    Frequency,
    PCM,
    Opus,
    Channels
};

// Maps the enumerator to the pointer and hands it on unchanged, so a null list stays null for the
// caller to test or describe. It reads the struct by reference but returns a copy of the pointer,
// which doesn't depend on the struct living on.
const LimitationEntry* Pick(const FormatLimitations& l, List list) {
    switch (list) {
    case List::Video:
        return l.VideoCodecLimitations;
    case List::Framerate:
        return l.FramerateLimitations;
    case List::Resolution:
        return l.ResolutionLimitations;
    case List::Aspect:
        return l.AspectLimitations;
    case List::Audio:
        return l.AudioCodecLimitations;
    case List::Bitrate:
        return l.AudioBitrateLimitations;
    case List::AC3:
        return l.AC3BitrateLimitations;
    case List::AMR:
        return l.AMRBitrateLimitations;
    case List::Frequency:
        return l.FrequencyLimitations;
    case List::PCM:
        return l.PCMFrequencyLimitations;
    case List::Opus:
        return l.OpusFrequencyLimitations;
    case List::Channels:
        return l.ChannelsLimitations;
    }
    // Reached only for a value that matches no enumerator, which a cast from int could produce.
    // With no default label in the switch, compilers that warn about unhandled enumerators can
    // point out a new one.
    return nullptr;
}

// The list as the editors show it: names joined by "|" (video rows of a shared name with their
// codec id, resolutions as WxH, bit rates without their trailing space); "none" without a list.
std::string Describe(const LimitationEntry* e, List list) {
    // A null entry has to be caught before count is read. It also gets a text of its own, so a
    // list that is absent reads differently from one that is present with a count of 0, which
    // yields empty text.
    if (!e)
        return "none";
    std::string out;
    for (std::int32_t i = 0; i < e->count; ++i) {
        if (i)
            out += "|";
        // Resolutions are stored flat as width, height, width, height, while count gives the
        // number of pairs. For i = 1 the width is therefore list[2] and the height list[3]; the
        // other lists hold one position per step and use i directly.
        const std::int32_t v = e->list[list == List::Resolution ? 2 * i : i];
        switch (list) {
        case List::Video: {
            // The range-checked at() makes a position beyond the table fail the test instead of
            // reading past its end. A negative position becomes a very large size_t in the cast
            // and is rejected the same way.
            const auto& row = VideoCodecTable.at(std::size_t(v));
            out += row.name;
            // The name alone can't tell the rows apart: AVI and MKV expect the one with codec id
            // 13, QT and MP4 the one with 63. Without the id, a list pointing at the wrong row
            // would still compare equal.
            if (std::string(row.name) == "MPEG4 Video Codec")
                out += "/" + std::to_string(row.codecId);
            break;
        }
        case List::Framerate:
            out += FramerateTable.at(std::size_t(v)).name;
            break;
        case List::Resolution:
            // v already holds the width, so just the height is fetched here, from the slot right
            // after it. No value table is involved: the numbers in the list are the sizes
            // themselves.
            out += std::to_string(v) + "x" + std::to_string(e->list[2 * i + 1]);
            break;
        case List::Aspect:
            out += AspectCorrectionTable.at(std::size_t(v)).name;
            break;
        case List::Audio:
            out += AudioCodecTable.at(std::size_t(v)).name;
            break;
        // The general, AC3 and AMR lists differ in the positions they hold but index the same
        // table, so one branch decodes the three of them.
        case List::Bitrate:
        case List::AC3:
        case List::AMR: {
            std::string name = AudioBitrateTable.at(std::size_t(v)).name;
            // Cuts exactly one character, whatever it is, so the table names must keep their
            // single trailing space; a name without it would lose its last digit, and 320 would
            // read as 32.
            out += name.substr(0, name.size() - 1);
            break;
        }
        // As with bit rates, the general, PCM and Opus lists are positions in one shared table,
        // which is why a test may describe a PCM list under List::Frequency and get the same text.
        case List::Frequency:
        case List::PCM:
        case List::Opus:
            out += FrequencyTable.at(std::size_t(v)).name;
            break;
        case List::Channels:
            out += ChannelsTable.at(std::size_t(v)).name;
            break;
        }
    }
    return out;
}

// The named lists of the option tables, written out.
const std::string kFullRates = "Original|1|2|3|5|8|10|12|15|20|23.976|24|25|29.970|30|48|50|"
                               "59.940|60|90|95.904|96|100|119.880|120|144";
// Must begin with the four characters "0x0|", since the HD string below is made by cutting them
// off.
const std::string kStandardSizes = "0x0|720x576|720x480|640x480|640x360|512x384|512x288|352x288|"
                                   "352x240|320x240|320x200|240x180|192x144|176x144|176x120|"
                                   "160x120|128x96|96x72|80x60";
// Puts 1920x1080 between the 0x0 entry and the rest: substr(4) drops "0x0|" from the standard
// sizes, so the result runs 0x0, 1920x1080, 720x576 and so on. A change to the standard sizes
// carries over to this string too.
const std::string kStandardSizesHd = "0x0|1920x1080|" + kStandardSizes.substr(4);
const std::string kSmallSizes = "0x0|320x240|240x180|176x144";
// Not simply the lower end of the standard sizes: it has 320x176 and 240x176 where those have
// 240x180, and it has no 0x0 entry.
const std::string kMobileSizes = "352x288|352x240|320x240|320x200|320x176|240x176|192x144|"
                                 "176x144|176x120|160x120|128x96|96x72|80x60";
const std::string kPlain = "No correction|Reaspect image";
const std::string kDvdAspect = "16:9 (DVD, MPEG1, MPEG2)|4:3 (DVD, MPEG1, MPEG2)";
// The order matters, as the comparison is on the joined text: the two plain choices come first,
// then the two DVD ones. DVD cases use the second half alone.
const std::string kAllAspects = kPlain + "|" + kDvdAspect;
const std::string kStandardBitrates = "320|256|224|192|160|128|112|96|80|64|48|32";
const std::string kAc3Bitrates = "640|576|512|448|384|320|256|224|192|160|128";
const std::string kAmrBitrates = "12.2|10.2|7.4|6.7|5.15|4.75";
const std::string kStandardRates = "Original|48000|44100|32000|24000|22050|16000|11025|8000";
// The standard rates with 96000, 88200 and 64000 added after Original.
const std::string kPcmRates = "Original|96000|88200|64000|48000|44100|32000|24000|22050|16000|"
                              "11025|8000";
// Neither a part of the standard rates nor an extension of them: it has 12000, which they lack,
// and leaves out 44100, 32000, 22050 and 11025.
const std::string kOpusRates = "Original|48000|24000|16000|12000|8000";
const std::string kChannels = "Original|Stereo|Mono";
const std::string kH264 = "H.264 / AVC (Advanced Video Coding)";

// Group comes before type, as in the arguments of BuildFormatLimitations. Both are plain integers,
// so a swapped pair would compile and simply ask for another list. The expected text is the whole
// list in order, so an added, missing or moved entry fails the case.
struct Case {
    std::int32_t group, type;
    List list;
    std::string expected;
};

// One row per output format type and per device group where the lists differ.
const Case kCases[] = {
    // 0 AVI
    {0, 0, List::Video,
     "H.265 / HEVC|" + kH264 +
         "|MPEG4 Video Codec/13|AV1 (AOMedia Video 1)|Google VP9|On2 VP8|"
         "VP61\u00AE Heightened Sharpness Profile|VP61\u00AE Advanced Profile|VP60\u00AE Simple "
         "Profile|"
         "XviD MPEG4 Codec (DivX compatible)|DivX Video Codec|H.263 Video Codec|Motion Jpeg|"
         "GoPro CineForm HD|FFV1 Video Codec|PNG lossless|Lagarith lossless|Lossless Jpeg|"
         "Lossless Jpeg-LS"},
    {1, 0, List::Video, "MPEG4 Video Codec/13|XviD MPEG4 Codec (DivX compatible)|DivX Video Codec"},
    {9, 0, List::Video,
     kH264 + "|MPEG4 Video Codec/13|XviD MPEG4 Codec (DivX compatible)|DivX Video Codec"},
    {4, 0, List::Framerate, kFullRates},
    {0, 0, List::Resolution, kStandardSizes},
    {8, 0, List::Resolution, kSmallSizes},
    {13, 0, List::Resolution, kSmallSizes},
    {12, 0, List::Aspect, kPlain},
    {4, 0, List::Audio,
     "No audio|AC3 Audio|AAC MPEG2/4|Mpeg Layer 3|FLAC|MS ADPCM|GSM 6.10|u-Law|a-Law|PCM"},
    {12, 0, List::Audio, "No audio|AC3 Audio|Mpeg Layer 3|PCM"},
    {11, 0, List::Audio, "No audio|Mpeg Layer 3"},
    {0, 0, List::AC3, kAc3Bitrates},
    {0, 0, List::PCM, kPcmRates},
    {10, 0, List::Channels, kChannels},
    // 1 DVD, 2 VCD, 3 MPEG
    {7, 1, List::Video, "MPEG2 DVD|MPEG1 DVD"},
    {10, 1, List::Framerate, "25|29.970"},
    {1, 1, List::Resolution, "720x576|720x480|704x576|704x480|352x576|352x480|352x288|352x240"},
    {1, 1, List::Aspect, kDvdAspect},
    {1, 1, List::Audio, "No audio|AC3 Audio|Mpeg Layer 2"},
    {1, 1, List::Bitrate, "320|256|224|192|160|128"},
    {1, 1, List::Frequency, "48000"},
    {1, 1, List::PCM, "48000"},
    {1, 2, List::Video, "MPEG2 SVCD|MPEG1 VCD"},
    {1, 2, List::Resolution, "480x576|480x480|352x288|352x240"},
    {1, 2, List::Bitrate, "224"},
    {1, 2, List::Frequency, "44100"},
    {1, 2, List::Channels, "Stereo"},
    {12, 3, List::Video, "MPEG2 Video Codec|MPEG1 Video Codec"},
    {0, 3, List::Framerate, "23.976|24|25|29.970|30"},
    {0, 3, List::Frequency, "48000|44100|32000"},
    {0, 3, List::Audio, "No audio|Mpeg Layer 2"},
    // 4 QT
    {0, 4, List::Video,
     kH264 + "|H.265 / HEVC|MPEG4 Video Codec/63|H263 Video Codec|Sorenson Video|Photo Jpeg|"
             "Apple ProRes|GoPro CineForm HD|DNxHD|FFV1 Video Codec|PNG lossless"},
    {0, 4, List::Audio, "No audio|AC3 Audio|AAC MPEG2/4|Mpeg Layer 3|AMR WB ACELP|AMR NB|PCM"},
    {4, 4, List::Audio, "No audio|AAC MPEG2/4|Mpeg Layer 3|AMR WB ACELP|AMR NB|PCM"},
    {4, 4, List::Bitrate, "320|256|192|128|96|64"},
    {0, 4, List::AC3, kAc3Bitrates},
    {4, 4, List::AC3, "none"},
    {4, 4, List::AMR, kAmrBitrates},
    {4, 4, List::PCM, kPcmRates},
    // 6 RM
    {0, 6, List::Video, "RealVideo 10|RealVideo 9|RealVideo 8"},
    {5, 6, List::Video, "RealVideo 8"},
    {0, 6, List::Resolution,
     "0x0|720x576|720x480|640x480|640x360|512x384|512x288|352x288|352x240|320x240|320x200|"
     "240x176|192x144|176x144|176x120|160x120|128x96|96x72|80x60"},
    {5, 6, List::Resolution, kMobileSizes},
    {0, 6, List::Audio, "No audio|RealAudio Lossless|RealAudio Sipr|RealAudio"},
    {5, 6, List::Audio, "No audio|RealAudio Sipr|RealAudio"},
    {0, 6, List::Bitrate, "none"},
    // 7 SWF
    {15, 7, List::Video, "H263 Sorenson Spark|Motion Jpeg"},
    {0, 7, List::Framerate, "Original|1|2|3|5|8|10|12|15|20|23.976|24|25"},
    {15, 7, List::Frequency, "44100|22050|11025"},
    // 8 MP4, 9 PSP, 27 MP4 of the PC group
    {6, 8, List::Video, kH264 + "|MPEG4 Video Codec/63"},
    {16, 8, List::Video,
     kH264 + "|H.265 / HEVC|AV1 (AOMedia Video 1)|Google VP9|MPEG4 Video Codec/63"},
    {8, 8, List::Video, "MPEG4 Video Codec/63"},
    {14, 8, List::Resolution, kMobileSizes},
    {6, 8, List::Resolution, "720x576|720x480|320x240"},
    {10, 8, List::Resolution, kStandardSizesHd},
    {8, 8, List::Resolution, kSmallSizes},
    {5, 8, List::Audio, "No audio|AAC MPEG2/4|Mpeg Layer 3"},
    {10, 8, List::Audio, "No audio|AAC MPEG2/4"},
    {2, 9, List::Framerate, "15|29.970|30"},
    {7, 9, List::Framerate, kFullRates},
    {2, 9, List::Resolution,
     "480x160|416x176|400x192|384x160|368x208|320x240|320x176|240x176|176x96"},
    {7, 9, List::Resolution, kStandardSizesHd},
    {2, 9, List::Bitrate, "128|96|64"},
    {2, 9, List::Frequency, "48000|24000"},
    {7, 9, List::Audio, "No audio|AAC MPEG2/4"},
    {0, 27, List::Video,
     kH264 + "|H.265 / HEVC|AV1 (AOMedia Video 1)|Google VP9|MPEG4 Video Codec/63|"
             "MPEG2 Video Codec|MPEG1 Video Codec|Motion Jpeg|PNG lossless"},
    {0, 27, List::Audio,
     "No audio|AC3 Audio|AAC MPEG2/4|Mpeg Layer 3|Ogg Vorbis|Opus Interactive|FLAC"},
    {0, 27, List::Opus, kOpusRates},
    {0, 27, List::Resolution, kStandardSizesHd},
    // 10 M4V
    {3, 10, List::Framerate,
     "Original|5|10|12|15|20|23.976|24|25|29.970|30|48|50|59.940|60|90|95.904|96|100|119.880|"
     "120|144"},
    {3, 10, List::Resolution,
     "640x480|480x360|480x272|360x272|352x576|352x480|352x288|352x256|352x240|352x200|320x240|"
     "320x200|320x192|320x180|304x224|304x176|288x208|288x160|256x192|256x144|224x180|224x160|"
     "224x128|192x144|176x144|128x96"},
    // 11 3GP, 12 3GPP
    {5, 11, List::Video, kH264 + "|MPEG4 Video Codec/63|H263 Video Codec"},
    {8, 11, List::Video, "MPEG4 Video Codec/63|H263 Video Codec"},
    {8, 11, List::Audio, "No audio|AMR NB"},
    {8, 11, List::Resolution, kSmallSizes},
    {5, 11, List::AMR, kAmrBitrates},
    {5, 12, List::Framerate,
     "1|2|3|5|10|12|15|20|23.976|24|25|29.970|30|48|50|59.940|60|90|95.904|96|100|119.880|120|"
     "144"},
    {5, 12, List::Resolution, "352x288|176x144|128x96"},
    // 13 FLV
    {0, 13, List::Video, kH264 + "|H263 Sorenson Spark"},
    {15, 13, List::Audio, "No audio|AAC MPEG2/4|Mpeg Layer 3"},
    // 14 MTV, 15 AMV
    {14, 14, List::Video, "Uncompressed RGB565|Uncompressed RGB555"},
    {4, 14, List::Framerate, "1|2|4|8|12|16"},
    {4, 14, List::Resolution, "128x128|128x96|96x64"},
    {4, 14, List::Audio, "Mpeg Layer 3"},
    {4, 15, List::Video, "AMV Jpeg"},
    {4, 15, List::Framerate, "16"},
    {4, 15, List::Resolution, "160x120|128x128"},
    {4, 15, List::Audio, "IMA ADPCM"},
    {4, 15, List::Bitrate, "64"},
    {4, 15, List::Frequency, "22050"},
    {14, 15, List::Channels, "Mono"},
    // 16 MKV
    {0, 16, List::Video,
     "H.265 / HEVC|" + kH264 +
         "|MPEG4 Video Codec/13|AV1 (AOMedia Video 1)|Google VP9|On2 VP8|"
         "VP61\u00AE Heightened Sharpness Profile|VP61\u00AE Advanced Profile|VP60\u00AE Simple "
         "Profile|"
         "XviD MPEG4 Codec (DivX compatible)|DivX Video Codec|H.263 Video Codec|Apple ProRes|"
         "GoPro CineForm HD|DNxHD|FFV1 Video Codec|PNG lossless"},
    {0, 16, List::Aspect, kAllAspects},
    {0, 16, List::Audio,
     "No audio|AC3 Audio|AAC MPEG2/4|Mpeg Layer 3|Ogg Vorbis|Opus Interactive|FLAC|PCM"},
    {0, 16, List::Frequency, kStandardRates},
    {0, 16, List::PCM, kPcmRates},
    {0, 16, List::Opus, kOpusRates},
    // 17 GIF, 18 APNG, 19 WebM
    {15, 17, List::Video, "Gif"},
    {15, 18, List::Video, "Animated PNG"},
    {15, 17, List::Audio, "No audio"},
    {15, 18, List::Bitrate, ""},
    {15, 17, List::Frequency, "Original"},
    {15, 18, List::Channels, "Original"},
    {15, 19, List::Video, "AV1 (AOMedia Video 1)|Google VP9|On2 VP8"},
    {15, 19, List::Aspect, kAllAspects},
    {15, 19, List::Audio, "No audio|Ogg Vorbis|Opus Interactive"},
    {15, 19, List::Opus, kOpusRates},
    // 20 YouTube, 21 Facebook, 22 Social, 23 Instagram, 24 Twitter, 25 Vimeo
    {15, 20, List::Video, kH264 + "|H.265 / HEVC|AV1 (AOMedia Video 1)|MPEG4 Video Codec/63"},
    {15, 21, List::Video, kH264 + "|MPEG4 Video Codec/63"},
    {15, 22, List::Video, kH264 + "|MPEG4 Video Codec/63"},
    {15, 25, List::Resolution, kStandardSizesHd},
    {15, 24, List::AMR, kAmrBitrates},
    {15, 23, List::Video, kH264},
    {15, 23, List::Framerate, "Original|1|2|3|5|8|10|12|15|20|23.976|24|25|29.970|30"},
    {15, 23, List::Resolution,
     "1920x1080|1080x1350|1080x1080|1080x564|720x900|720x720|720x376|600x750|600x600|600x315"},
    {15, 23, List::Audio, "No audio|AAC MPEG2/4"},
    // 26 MXF, 28 MTS
    {0, 26, List::Video, kH264 + "|MPEG2 Video Codec|Apple ProRes|DNxHD"},
    {0, 26, List::Framerate, "Original|23.976|24|25|29.970|30|48|50|59.940|60"},
    {0, 26, List::Audio, "No audio|PCM|PCM24"},
    {0, 26, List::Frequency, "48000"},
    {0, 26, List::Aspect, kAllAspects},
    {0, 28, List::Video, "H.265 / HEVC|" + kH264 + "|MPEG4 Video Codec/13|MPEG2 Video Codec"},
    {0, 28, List::Audio, "No audio|AC3 Audio|AAC MPEG2/4|Mpeg Layer 3"},
    {0, 28, List::AC3, kAc3Bitrates},
};

// The list of a case is used twice: Pick chooses the pointer with it, and Describe chooses how to
// decode the values. Because a null list becomes text as well, a list that is unexpectedly missing
// shows up as an ordinary mismatch and the remaining cases still run.
TEST(FormatLimitationsTest, ListsOfEachFormatAndGroup) {
    for (const Case& c : kCases) {
        // The cases share one EXPECT_EQ, so its line number says nothing about which of them
        // failed. The trace adds the three keys; "group 4 type 15 list 5" is the Bitrate case of
        // that pair.
        SCOPED_TRACE("group " + std::to_string(c.group) + " type " + std::to_string(c.type) +
                     " list " + std::to_string(int(c.list)));
        EXPECT_EQ(Describe(Pick(BuildFormatLimitations(c.group, c.type), c.list), c.list),
                  c.expected);
    }
}

// Covers what the text comparison can't show: raw positions, null against empty, and the choice of
// list by audio codec row.
TEST(FormatLimitationsTest, EdgeCasesOfTheLookUp) {
    // The DVD format in the Play Station group: the two DVD codecs as positions, in order.
    const auto dvd = BuildFormatLimitations(7, 1);
    // The ASSERT forms end the test here if the list is absent or has another length, since the
    // lines below dereference it and read index 1.
    ASSERT_TRUE(dvd.VideoCodecLimitations);
    ASSERT_EQ(dvd.VideoCodecLimitations->count, 2);
    // Together with the case for group 7 and type 1, which expects MPEG2 before MPEG1, this pins
    // MPEG2 DVD to row 11 and MPEG1 DVD to row 10. Reordering the video table would break it even
    // if the names still came out right.
    EXPECT_EQ(dvd.VideoCodecLimitations->list[0], 11);
    EXPECT_EQ(dvd.VideoCodecLimitations->list[1], 10);

    // A group no row names, no current group (-1), Windows Media, types out of range: all none.
    const std::pair<std::int32_t, std::int32_t> none[] = {
        {3, 0}, {0, 1}, {-1, 0}, {-1, 16}, {0, 5}, {4, 5}, {0, 29}, {0, -1}, {32, 0}};
    // The pairs reach an empty result in different ways: {3, 0} and {0, 1} are valid numbers
    // without a matching row, while 32 is the first group that has no bit in a 32-bit mask.
    for (auto [group, type] : none) {
        SCOPED_TRACE(std::to_string(group) + "/" + std::to_string(type));
        const auto l = BuildFormatLimitations(group, type);
        // Goes through the enumerators by number, Channels included, so one stray non-null list is
        // enough to fail, and the streamed number tells which.
        for (int list = 0; list <= int(List::Channels); ++list)
            EXPECT_EQ(Pick(l, List(list)), nullptr) << list;
    }

    // MKV in the PC group: the frequencies the editors offer by audio codec.
    const auto mkv = BuildFormatLimitations(0, 16);
    EXPECT_EQ(Describe(FrequencyLimitationsFor(mkv, kAudioCodecRowPcm), List::Frequency),
              kPcmRates);
    EXPECT_EQ(Describe(FrequencyLimitationsFor(mkv, kAudioCodecRowOpus), List::Frequency),
              kOpusRates);
    // Row 3 stands for the codecs without a frequency list of their own, which get the general
    // one.
    EXPECT_EQ(Describe(FrequencyLimitationsFor(mkv, 3), List::Frequency), kStandardRates);
    EXPECT_EQ(Describe(AudioBitrateLimitationsFor(mkv, kAudioCodecRowAc3), List::AC3),
              kAc3Bitrates);
    // The AMR row gets the AMR list even when that is null; there is no falling back to the
    // general bit rates. The MKV audio codecs expected above include no AMR.
    EXPECT_EQ(AudioBitrateLimitationsFor(mkv, kAudioCodecRowAmrNb), nullptr);

    // GIF: the audio bit-rate list exists and is empty.
    const auto gif = BuildFormatLimitations(15, 17);
    // Null would mean that the format has no such list, so the pointer is checked first and the
    // count after it.
    ASSERT_TRUE(gif.AudioBitrateLimitations);
    EXPECT_EQ(gif.AudioBitrateLimitations->count, 0);

    // FindLimitationEntry: first row naming the group; none past the end or without a table.
    constexpr std::int32_t a[] = {1}, b[] = {2};
    // 0x6 has bits 1 and 2 set. Group 1 matches the first two rows and must get the first; group 0
    // misses 0x6 and falls through to the second, whose mask names every group. That second row
    // has the same mask as the end row, so it is the null list, not the mask, that ends the table.
    const LimitationEntry table[] = {
        {0x6, a, 1}, {0xFFFFFFFF, b, 1}, {0xFFFFFFFF, nullptr, 0}, {0x1, a, 1}};
    // Comparing addresses proves that the row of the table itself is returned; rows with equal
    // contents, such as the first and last lists here, can't be mistaken for each other.
    EXPECT_EQ(FindLimitationEntry(1, table), &table[0]);
    EXPECT_EQ(FindLimitationEntry(0, table), &table[1]);
    EXPECT_EQ(FindLimitationEntry(0, nullptr), nullptr);
    EXPECT_EQ(FindLimitationEntry(-1, table), nullptr);
    // The last row names group 0 but lies behind the end row, so the search must stop before it
    // and return null. A search that looked at masks alone would return the end row or run on to
    // the last one.
    const LimitationEntry ends[] = {{0x6, a, 1}, {0xFFFFFFFF, nullptr, 0}, {0x1, a, 1}};
    EXPECT_EQ(FindLimitationEntry(0, ends), nullptr);

    // The Windows Media editor's lists.
    EXPECT_EQ(Describe(BuildWindowsMediaLimitations(11).ResolutionLimitations, List::Resolution),
              "720x576|720x480|640x480|640x272|480x360|480x272|320x240|160x120");
    EXPECT_EQ(Describe(BuildWindowsMediaLimitations(6).ResolutionLimitations, List::Resolution),
              "720x576|720x480|320x240");
    EXPECT_EQ(Describe(BuildWindowsMediaLimitations(13).ResolutionLimitations, List::Resolution),
              "320x240|320x200|240x180|192x144|176x144|176x120|160x120|128x96|96x72|80x60");
    EXPECT_EQ(Describe(BuildWindowsMediaLimitations(9).ResolutionLimitations, List::Resolution),
              kStandardSizes);
    EXPECT_EQ(Describe(BuildWindowsMediaLimitations(0).FramerateLimitations, List::Framerate),
              kFullRates);
    // A group without Windows Media rows gives null here, just as the general builder does.
    EXPECT_EQ(BuildWindowsMediaLimitations(15).FramerateLimitations, nullptr);
}

// Takes its pairs from the device group table instead of a written list, so a group or format
// added there is checked without a new case. This catches a format that is offered while a list
// its editor needs is missing.
TEST(FormatLimitationsTest, EveryOfferedFormatHasItsGeneralAndCodecLists) {
    // Every format a group offers has each general list, and each codec-specific list whose codec
    // its audio list holds (Windows Media and Real Media have editors of their own).
    int checked = 0;
    for (std::int32_t group = 0; group < kDeviceGroupCount; ++group)
        for (std::int32_t type : DeviceGroupTable[std::size_t(group)].formats) {
            // Type 5 gives no lists at all here, and type 6 has no bit-rate list, so both would
            // fail the general check below.
            if (type == 5 || type == 6)
                continue;
            SCOPED_TRACE("group " + std::to_string(group) + " type " + std::to_string(type));
            ++checked;
            const auto l = BuildFormatLimitations(group, type);
            // AC3, AMR and Opus are left out because a format may rightly lack them: QT in group 4
            // has no AC3 list, and no AC3 among its audio codecs either. PCM is included since it
            // falls back to the general frequencies.
            for (List list :
                 {List::Video, List::Framerate, List::Resolution, List::Aspect, List::Audio,
                  List::Bitrate, List::Frequency, List::PCM, List::Channels})
                EXPECT_TRUE(Pick(l, list)) << int(list);
            // EXPECT_TRUE above records a missing audio list but doesn't stop the test, so the
            // null pointer must be skipped before its count is read.
            if (!l.AudioCodecLimitations)
                continue;
            for (std::int32_t i = 0; i < l.AudioCodecLimitations->count; ++i) {
                const std::int32_t codec = l.AudioCodecLimitations->list[i];
                const bool ac3 = codec == kAudioCodecRowAc3;
                const bool amr = codec == kAudioCodecRowAmrNb || codec == kAudioCodecRowAmrWb;
                const bool opus = codec == kAudioCodecRowOpus;
                // Each line reads as "if the codec is this one, its list must exist": for other
                // codecs the first half is already true and the list isn't looked at.
                EXPECT_TRUE(!ac3 || l.AC3BitrateLimitations);
                EXPECT_TRUE(!amr || l.AMRBitrateLimitations);
                EXPECT_TRUE(!opus || l.OpusFrequencyLimitations);
            }
        }
    // Guards against passing without testing anything: with an empty group table the loops would
    // run no checks and report success.
    EXPECT_GT(checked, 40);
}

} // namespace
} // namespace qc::profiles
