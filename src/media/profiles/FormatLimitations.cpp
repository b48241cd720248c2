/*
 * Tells which codecs, rates, sizes and sound settings a device group may use with an output format
 * type, as pointers into constant tables. Value lists are wrapped in LimitationEntry rows that
 * carry a mask of groups; FormatTables collects the tables of one type, and kFormatTables is
 * indexed by type. BuildFormatLimitations finds the group's row in each of those tables, and the
 * last two functions choose between the resulting rows by audio codec. Nothing is allocated, so
 * returned pointers stay valid for the whole program, and a null pointer means there is no row for
 * that setting.
 */
#include "media/profiles/FormatLimitations.h"

#include <iterator>

#include "media/profiles/ValueTables.h"

namespace qc::profiles {
namespace {

// One bit per group, numbered by the group's row in DeviceGroupTable: group 10 gives 1 << 10 =
// 0x400. A new row in the middle of that table would shift the numbers here too.
constexpr std::uint32_t G(int group) {
    return 1u << group;
}
// Device groups.
constexpr std::uint32_t kPC = G(0), kDVD = G(1), kPSP = G(2), kIPod = G(3), kPMP = G(4),
                        kMobile = G(5), kZune = G(6), kPS = G(7), kBLB = G(8), kArchos = G(9),
                        kXbox = G(10), kIRiver = G(11), kWMPPC = G(12), kCreative = G(13),
                        kMP34 = G(14), kWeb = G(15), kAndroid = G(16);

// The groups that offer each output format type.
constexpr std::uint32_t kAviGroups =
    kPC | kDVD | kPMP | kBLB | kArchos | kXbox | kIRiver | kWMPPC | kCreative;
// These masks mirror the lists in DeviceGroups.cpp: type 1 is listed there by groups 1, 7 and 10.
// A group that offers a type but is missing from its mask would get null limits.
constexpr std::uint32_t kDvdGroups = kDVD | kPS | kXbox;
constexpr std::uint32_t kMpegGroups = kPC | kDVD | kPMP | kWMPPC;
constexpr std::uint32_t kQtGroups = kPC | kPMP;
// The groups that list type 5. Its limits come from BuildWindowsMediaLimitations, not from a
// FormatTables entry.
constexpr std::uint32_t kWmvGroups =
    kPC | kPMP | kZune | kArchos | kXbox | kIRiver | kWMPPC | kCreative;
constexpr std::uint32_t kRmGroups = kPC | kMobile;
// Both type 7 and type 13 are listed by exactly these two groups.
constexpr std::uint32_t kPcWeb = kPC | kWeb;
// Type 8 with the groups of types 9 (PSP, Play Station) and 27 (PC), which share its tables.
constexpr std::uint32_t kMp4Groups =
    kMobile | kZune | kBLB | kXbox | kMP34 | kWeb | kAndroid | kPSP | kPS | kPC;
constexpr std::uint32_t kMobileBlb = kMobile | kBLB;
// Shared by types 14 and 15, which the same two groups list.
constexpr std::uint32_t kPlayerGroups = kPMP | kMP34;

// Ends a table through its null list. The lookup tests the list before the mask, so the full mask
// here never matches a group.
constexpr LimitationEntry kEnd{0xFFFFFFFF, nullptr, 0};

// The count comes from std::size, so the argument must be the array itself; a pointer would not
// compile.
#define QC_LIST(mask, list)                                                                        \
    LimitationEntry {                                                                              \
        mask, list, std::int32_t(std::size(list))                                                  \
    }
// Counts pairs, not numbers: kPspSizes holds 18 numbers and gets a count of 9. A list with an odd
// number of values would lose its last one.
#define QC_SIZES(mask, list)                                                                       \
    LimitationEntry {                                                                              \
        mask, list, std::int32_t(std::size(list) / 2)                                              \
    }
// A table with one row.
#define QC_TABLE(name, mask, list) constexpr LimitationEntry name[] = {QC_LIST(mask, list), kEnd}
// A size list must go through this macro; with QC_TABLE its count would be twice the number of
// sizes.
#define QC_SIZE_TABLE(name, mask, list)                                                            \
    constexpr LimitationEntry name[] = {QC_SIZES(mask, list), kEnd}

// clang-format off

// ---- Frame rates (FramerateTable positions) ----
constexpr std::int32_t kFullRates[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                       20, 22, 23, 24, 26, 27, 28, 29};
// Positions in FramerateTable, not frames per second.
constexpr std::int32_t kDvdRates[] = {14, 15};
constexpr std::int32_t kMpegRates[] = {12, 13, 14, 15, 16};
// The beginning of kFullRates, cut after position 14.
constexpr std::int32_t kSwfRates[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14};
constexpr std::int32_t kPspRates[] = {9, 15, 16};
// kFullRates without positions 1, 2, 3 and 6.
constexpr std::int32_t kM4vRates[] = {0, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22,
                                      23, 24, 26, 27, 28, 29};
// kFullRates without positions 0 and 6.
constexpr std::int32_t k3gppRates[] = {1, 2, 3, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                       22, 23, 24, 26, 27, 28, 29};
// Positions 4 and 10 are left out of kFullRates; 4 is used only here, and 10 here and in
// kAmvRates.
constexpr std::int32_t kMtvRates[] = {1, 2, 4, 6, 8, 10};
constexpr std::int32_t kAmvRates[] = {10};
// The beginning of kFullRates, cut after position 16.
constexpr std::int32_t kInstagramRates[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16};
constexpr std::int32_t kMxfRates[] = {0, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// ---- Resolutions (width, height pairs; 0x0 is "Original") ----
constexpr std::int32_t kStandardSizes[] = {
    0, 0, 720, 576, 720, 480, 640, 480, 640, 360, 512, 384, 512, 288, 352, 288, 352, 240,
    320, 240, 320, 200, 240, 180, 192, 144, 176, 144, 176, 120, 160, 120, 128, 96, 96, 72, 80, 60};
// kStandardSizes with 1920x1080 put in second place, so later sizes sit one position further on:
// 720x576 is at 1 there and at 2 here. A position in one list must not be used in the other.
constexpr std::int32_t kStandardSizesHd[] = {
    0, 0, 1920, 1080, 720, 576, 720, 480, 640, 480, 640, 360, 512, 384, 512, 288, 352, 288,
    352, 240, 320, 240, 320, 200, 240, 180, 192, 144, 176, 144, 176, 120, 160, 120, 128, 96,
    96, 72, 80, 60};
constexpr std::int32_t kSmallSizes[] = {0, 0, 320, 240, 240, 180, 176, 144};
// Has no 0x0 pair, so a row using it offers no "Original" and a fixed size has to be picked.
constexpr std::int32_t kMobileSizes[] = {
    352, 288, 352, 240, 320, 240, 320, 200, 320, 176, 240, 176, 192, 144, 176, 144, 176, 120,
    160, 120, 128, 96, 96, 72, 80, 60};
// Sizes come in twos, the 576 or 288 line height of PAL before the 480 or 240 line height of NTSC.
constexpr std::int32_t kDvdSizes[] = {720, 576, 720, 480, 704, 576, 704, 480,
                                      352, 576, 352, 480, 352, 288, 352, 240};
constexpr std::int32_t kVcdSizes[] = {480, 576, 480, 480, 352, 288, 352, 240};
constexpr std::int32_t kZuneSizes[] = {720, 576, 720, 480, 320, 240};
constexpr std::int32_t kPspSizes[] = {480, 160, 416, 176, 400, 192, 384, 160, 368, 208,
                                      320, 240, 320, 176, 240, 176, 176, 96};
constexpr std::int32_t kM4vSizes[] = {
    640, 480, 480, 360, 480, 272, 360, 272, 352, 576, 352, 480, 352, 288, 352, 256, 352, 240,
    352, 200, 320, 240, 320, 200, 320, 192, 320, 180, 304, 224, 304, 176, 288, 208, 288, 160,
    256, 192, 256, 144, 224, 180, 224, 160, 224, 128, 192, 144, 176, 144, 128, 96};
constexpr std::int32_t k3gppSizes[] = {352, 288, 176, 144, 128, 96};
constexpr std::int32_t kMtvSizes[] = {128, 128, 128, 96, 96, 64};
constexpr std::int32_t kAmvSizes[] = {160, 120, 128, 128};
// After 1920x1080 come three widths, 1080, 720 and 600, each with a portrait, a square and a
// landscape height. 1080x1350, 720x900 and 600x750 are all 4:5.
constexpr std::int32_t kInstagramSizes[] = {1920, 1080, 1080, 1350, 1080, 1080, 1080, 564,
                                            720, 900, 720, 720, 720, 376, 600, 750,
                                            600, 600, 600, 315};
// Differs from kStandardSizes in one pair only: 240x176 in place of 240x180.
constexpr std::int32_t kRealMediaPcSizes[] = {
    0, 0, 720, 576, 720, 480, 640, 480, 640, 360, 512, 384, 512, 288, 352, 288, 352, 240,
    320, 240, 320, 200, 240, 176, 192, 144, 176, 144, 176, 120, 160, 120, 128, 96, 96, 72, 80, 60};
constexpr std::int32_t kIRiverSizes[] = {720, 576, 720, 480, 640, 480, 640, 272,
                                         480, 360, 480, 272, 320, 240, 160, 120};
// The tail of kStandardSizes from 320x240 down, without "Original".
constexpr std::int32_t kCreativeSizes[] = {320, 240, 320, 200, 240, 180, 192, 144, 176, 144,
                                           176, 120, 160, 120, 128, 96, 96, 72, 80, 60};

// ---- Aspect corrections (AspectCorrectionTable positions) ----
constexpr std::int32_t kAspectPlain[] = {0, 2};
constexpr std::int32_t kAspectDvd[] = {3, 4};
// The two lists above joined, for formats that take either kind of correction.
constexpr std::int32_t kAspectAll[] = {0, 2, 3, 4};

// ---- Audio bit rates (AudioBitrateTable positions) ----
constexpr std::int32_t kStandardBitrates[] = {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 2};
// Reaches up to position 19, while kStandardBitrates stops at 14; this is why AC3 has a table of
// its own.
constexpr std::int32_t kAc3Bitrates[] = {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9};
// Positions 20 to 27 occur in no other bit rate list, so AMR choices never overlap with those of
// the other codecs.
constexpr std::int32_t kAmrBitrates[] = {27, 26, 24, 23, 21, 20};
// The first six entries of kStandardBitrates; the lower rates are left out.
constexpr std::int32_t kDvdBitrates[] = {14, 13, 12, 11, 10, 9};
constexpr std::int32_t kVcdBitrates[] = {12};
constexpr std::int32_t kQtBitrates[] = {14, 13, 11, 9, 7, 5};
constexpr std::int32_t kPspBitrates[] = {9, 7, 5};
constexpr std::int32_t kAmvBitrates[] = {5};
constexpr std::int32_t kNone[] = {0}; // the list of an empty row (count 0)

// ---- Frequencies (FrequencyTable positions) ----
constexpr std::int32_t kStandardRates[] = {0, 8, 7, 6, 5, 4, 3, 2, 1};
// kStandardRates with positions 11, 10 and 9 added after the first entry.
constexpr std::int32_t kPcmRates[] = {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
// Position 7, the one k44100 uses, is missing: Opus has no 44.1 kHz mode. Position 12 appears in
// no other frequency list.
constexpr std::int32_t kOpusRates[] = {0, 8, 5, 3, 12, 1};
constexpr std::int32_t k48000[] = {8};
constexpr std::int32_t k44100[] = {7};
constexpr std::int32_t kMpegFrequencies[] = {8, 7, 6};
constexpr std::int32_t kFlashFrequencies[] = {7, 4, 2};
constexpr std::int32_t kPspFrequencies[] = {8, 5};
constexpr std::int32_t k22050[] = {4};
// Position 0 alone. The GIF and APNG tables use it for both frequency and channels.
constexpr std::int32_t kOriginal[] = {0};

// ---- Channels (ChannelsTable positions) ----
constexpr std::int32_t kStandardChannels[] = {0, 2, 1};
constexpr std::int32_t kStereo[] = {2};
constexpr std::int32_t kMono[] = {1};

// ---- Video codecs (VideoCodecTable positions) ----
constexpr std::int32_t kAviVideoPc[] = {34, 7, 40, 39, 36, 35, 25, 24, 23, 16, 17, 14, 12, 42, 41,
                                        30, 29, 32, 13};
constexpr std::int32_t kAviVideoDevices[] = {40, 16, 17};
// kAviVideoDevices with position 7 put in front.
constexpr std::int32_t kAviVideoArchos[] = {7, 40, 16, 17};
constexpr std::int32_t kDvdVideo[] = {11, 10};
constexpr std::int32_t kVcdVideo[] = {9, 8};
constexpr std::int32_t kMpegVideo[] = {5, 4};
constexpr std::int32_t kQtVideo[] = {7, 34, 6, 3, 2, 1, 38, 42, 37, 41, 30};
constexpr std::int32_t kSwfVideo[] = {15, 12};
constexpr std::int32_t kMp4VideoDevices[] = {7, 6};
// The same five codecs open kMp4VideoPc, which then adds four more.
constexpr std::int32_t kMp4VideoWeb[] = {7, 34, 39, 36, 6};
constexpr std::int32_t kMp4VideoBlb[] = {6};
constexpr std::int32_t kMp4VideoPc[] = {7, 34, 39, 36, 6, 5, 4, 12, 30};
constexpr std::int32_t k3gpVideoMobile[] = {7, 6, 3};
// k3gpVideoMobile without position 7.
constexpr std::int32_t k3gpVideoBlb[] = {6, 3};
constexpr std::int32_t kFlvVideo[] = {7, 15};
constexpr std::int32_t kMtvVideo[] = {27, 26};
constexpr std::int32_t kAmvVideo[] = {28};
// The first twelve positions are those of kAviVideoPc, in the same order; the lists part after 14.
constexpr std::int32_t kMkvVideo[] = {34, 7, 40, 39, 36, 35, 25, 24, 23, 16, 17, 14, 38, 42, 37,
                                      41, 30};
constexpr std::int32_t kGifVideo[] = {31};
constexpr std::int32_t kApngVideo[] = {33};
constexpr std::int32_t kWebmVideo[] = {39, 36, 35};
constexpr std::int32_t kYouTubeVideo[] = {7, 34, 39, 6};
constexpr std::int32_t kSocialVideo[] = {7, 6};
constexpr std::int32_t kInstagramVideo[] = {7};
constexpr std::int32_t kMxfVideo[] = {7, 5, 38, 37};
constexpr std::int32_t kMtsVideo[] = {34, 7, 40, 5};
constexpr std::int32_t kRealVideoPc[] = {22, 21, 20};
constexpr std::int32_t kRealVideoMobile[] = {20};

// ---- Audio codecs (AudioCodecTable positions) ----
constexpr std::int32_t kAviAudioPc[] = {0, 15, 3, 2, 24, 4, 11, 8, 7, 1};
constexpr std::int32_t kAviAudioDevices[] = {0, 15, 2, 1};
constexpr std::int32_t kAviAudioPlayers[] = {0, 2};
constexpr std::int32_t kDvdAudio[] = {0, 15, 14};
// Has no position 0, unlike most audio lists here, so the output cannot be set to have no sound
// codec. kMtvAudio and kAmvAudio are the same in this.
constexpr std::int32_t kVcdAudio[] = {14};
constexpr std::int32_t kMpegAudio[] = {0, 14};
constexpr std::int32_t kQtAudioPc[] = {0, 15, 3, 2, 10, 9, 1};
// kQtAudioPc without position 15.
constexpr std::int32_t kQtAudioPmp[] = {0, 3, 2, 10, 9, 1};
constexpr std::int32_t kNoneMp3[] = {0, 2};
constexpr std::int32_t kNoneAacMp3[] = {0, 3, 2};
constexpr std::int32_t kNoneAac[] = {0, 3};
constexpr std::int32_t kMp4AudioPc[] = {0, 15, 3, 2, 13, 20, 24};
constexpr std::int32_t k3gpAudioMobile[] = {0, 3, 9};
constexpr std::int32_t k3gpAudioBlb[] = {0, 9};
constexpr std::int32_t kMtvAudio[] = {2};
constexpr std::int32_t kAmvAudio[] = {19};
// kMp4AudioPc with position 1 added at the end.
constexpr std::int32_t kMkvAudio[] = {0, 15, 3, 2, 13, 20, 24, 1};
// The reverse case: "none" is the only choice, for formats that carry no sound.
constexpr std::int32_t kNoAudio[] = {0};
constexpr std::int32_t kWebmAudio[] = {0, 13, 20};
constexpr std::int32_t kMxfAudio[] = {0, 1, 23};
constexpr std::int32_t kMtsAudio[] = {0, 15, 3, 2};
constexpr std::int32_t kRealAudioPc[] = {0, 18, 17, 16};
constexpr std::int32_t kRealAudioMobile[] = {0, 17, 16};

// ---- 0 AVI ----
constexpr LimitationEntry kAviVideo[] = {
    QC_LIST(kPC | kPMP, kAviVideoPc),
    QC_LIST(kArchos, kAviVideoArchos),
    QC_LIST(kDVD | kBLB | kXbox | kIRiver | kWMPPC | kCreative, kAviVideoDevices),
    kEnd};
QC_TABLE(kAviRates, kAviGroups, kFullRates);
// The narrow row has to come first, since kAviGroups also contains its two groups and the first
// match wins. Group 8 gets the 4 sizes of kSmallSizes; with the rows swapped it would get all 19
// of kStandardSizes.
constexpr LimitationEntry kAviSizes[] = {
    QC_SIZES(kBLB | kCreative, kSmallSizes),
    QC_SIZES(kAviGroups, kStandardSizes),
    kEnd};
QC_TABLE(kAviAspect, kAviGroups, kAspectPlain);
// The three masks do not overlap and together make up kAviGroups, so the order of rows is free
// here. A group added to kAviGroups needs a place in one of them too.
constexpr LimitationEntry kAviAudio[] = {
    QC_LIST(kPC | kPMP, kAviAudioPc),
    QC_LIST(kDVD | kBLB | kWMPPC, kAviAudioDevices),
    QC_LIST(kArchos | kXbox | kIRiver | kCreative, kAviAudioPlayers),
    kEnd};
QC_TABLE(kAviBitrates, kAviGroups, kStandardBitrates);
QC_TABLE(kAviAc3, kAviGroups, kAc3Bitrates);
QC_TABLE(kAviFrequencies, kAviGroups, kStandardRates);
// Present because kPcmRates is longer than kStandardRates; without this table PCM would fall back
// to the ordinary frequencies.
QC_TABLE(kAviPcm, kAviGroups, kPcmRates);
QC_TABLE(kAviChannels, kAviGroups, kStandardChannels);

// ---- 1 DVD ----
QC_TABLE(kDvdVideoTable, kDvdGroups, kDvdVideo);
QC_TABLE(kDvdRatesTable, kDvdGroups, kDvdRates);
QC_SIZE_TABLE(kDvdSizesTable, kDvdGroups, kDvdSizes);
QC_TABLE(kDvdAspect, kDvdGroups, kAspectDvd);
QC_TABLE(kDvdAudioTable, kDvdGroups, kDvdAudio);
QC_TABLE(kDvdBitratesTable, kDvdGroups, kDvdBitrates);
QC_TABLE(kDvdAc3, kDvdGroups, kAc3Bitrates);
// One choice only. The DVD entry has no PCM table, so PCM sound is held to this same row.
QC_TABLE(kDvdFrequencies, kDvdGroups, k48000);
QC_TABLE(kDvdChannels, kDvdGroups, kStandardChannels);

// ---- 2 VCD ----
QC_TABLE(kVcdVideoTable, kDVD, kVcdVideo);
// Shares kDvdRates, so a change to that list reaches both disc formats.
QC_TABLE(kVcdRates, kDVD, kDvdRates);
QC_SIZE_TABLE(kVcdSizesTable, kDVD, kVcdSizes);
QC_TABLE(kVcdAspect, kDVD, kAspectDvd);
QC_TABLE(kVcdAudioTable, kDVD, kVcdAudio);
// Bit rate, frequency and channels each have a single value for this type, leaving only video
// codec, frame rate, size and aspect open.
QC_TABLE(kVcdBitratesTable, kDVD, kVcdBitrates);
QC_TABLE(kVcdFrequencies, kDVD, k44100);
QC_TABLE(kVcdChannels, kDVD, kStereo);

// ---- 3 MPEG ----
QC_TABLE(kMpegVideoTable, kMpegGroups, kMpegVideo);
QC_TABLE(kMpegRatesTable, kMpegGroups, kMpegRates);
QC_SIZE_TABLE(kMpegSizes, kMpegGroups, kStandardSizes);
// Uses the DVD corrections, not the plain ones that most other file formats here take.
QC_TABLE(kMpegAspect, kMpegGroups, kAspectDvd);
QC_TABLE(kMpegAudioTable, kMpegGroups, kMpegAudio);
QC_TABLE(kMpegBitrates, kMpegGroups, kStandardBitrates);
QC_TABLE(kMpegFrequenciesTable, kMpegGroups, kMpegFrequencies);
QC_TABLE(kMpegChannels, kMpegGroups, kStandardChannels);

// ---- 4 QT (MOV) ----
QC_TABLE(kQtVideoTable, kQtGroups, kQtVideo);
QC_TABLE(kQtRates, kQtGroups, kFullRates);
QC_SIZE_TABLE(kQtSizes, kQtGroups, kStandardSizes);
QC_TABLE(kQtAspect, kQtGroups, kAspectPlain);
constexpr LimitationEntry kQtAudio[] = {
    QC_LIST(kPC, kQtAudioPc),
    QC_LIST(kPMP, kQtAudioPmp),
    kEnd};
QC_TABLE(kQtBitratesTable, kQtGroups, kQtBitrates);
// Covers the PC group only: for PMP the lookup finds no row and the AC3 limits are null.
QC_TABLE(kQtAc3, kPC, kAc3Bitrates);
QC_TABLE(kQtAmr, kQtGroups, kAmrBitrates);
QC_TABLE(kQtFrequencies, kQtGroups, kStandardRates);
QC_TABLE(kQtPcm, kQtGroups, kPcmRates);
QC_TABLE(kQtChannels, kQtGroups, kStandardChannels);

// ---- 6 RM (the Real Media editor) ----
constexpr LimitationEntry kRmVideo[] = {
    QC_LIST(kPC, kRealVideoPc),
    QC_LIST(kMobile, kRealVideoMobile),
    kEnd};
QC_TABLE(kRmRates, kRmGroups, kFullRates);
// The PC list opens with "Original", while the mobile one has only fixed sizes up to 352x288.
constexpr LimitationEntry kRmSizes[] = {
    QC_SIZES(kPC, kRealMediaPcSizes),
    QC_SIZES(kMobile, kMobileSizes),
    kEnd};
QC_TABLE(kRmAspect, kRmGroups, kAspectPlain);
constexpr LimitationEntry kRmAudio[] = {
    QC_LIST(kPC, kRealAudioPc),
    QC_LIST(kMobile, kRealAudioMobile),
    kEnd};

// ---- 7 SWF ----
QC_TABLE(kSwfVideoTable, kPcWeb, kSwfVideo);
QC_TABLE(kSwfRatesTable, kPcWeb, kSwfRates);
QC_SIZE_TABLE(kSwfSizes, kPcWeb, kStandardSizes);
QC_TABLE(kSwfAspect, kPcWeb, kAspectPlain);
QC_TABLE(kSwfAudio, kPcWeb, kNoneMp3);
QC_TABLE(kSwfBitrates, kPcWeb, kStandardBitrates);
// Three frequencies instead of the standard nine; the FLV table below uses the same list.
QC_TABLE(kSwfFrequencies, kPcWeb, kFlashFrequencies);
QC_TABLE(kSwfChannels, kPcWeb, kStandardChannels);

// ---- 8 MP4, with 9 PSP and 27 MP4 of the PC group ----
constexpr LimitationEntry kMp4Video[] = {
    QC_LIST(kMobile | kZune | kXbox | kMP34 | kPSP | kPS, kMp4VideoDevices),
    QC_LIST(kWeb | kAndroid, kMp4VideoWeb),
    QC_LIST(kBLB, kMp4VideoBlb),
    QC_LIST(kPC, kMp4VideoPc),
    kEnd};
// The PSP row must precede the general one, because kMp4Groups includes PSP. Group 2 stops at
// kPspRates; group 5 fails the first mask and gets kFullRates.
constexpr LimitationEntry kMp4Rates[] = {
    QC_LIST(kPSP, kPspRates),
    QC_LIST(kMp4Groups, kFullRates),
    kEnd};
// No group appears in two of these masks, so unlike in kMp4Rates the order does not matter.
constexpr LimitationEntry kMp4Sizes[] = {
    QC_SIZES(kMobile | kMP34, kMobileSizes),
    QC_SIZES(kZune, kZuneSizes),
    QC_SIZES(kXbox | kWeb | kAndroid | kPS | kPC, kStandardSizesHd),
    QC_SIZES(kBLB, kSmallSizes),
    QC_SIZES(kPSP, kPspSizes),
    kEnd};
QC_TABLE(kMp4Aspect, kMp4Groups, kAspectPlain);
constexpr LimitationEntry kMp4Audio[] = {
    QC_LIST(kMobile | kWeb | kAndroid, kNoneAacMp3),
    QC_LIST(kPC, kMp4AudioPc),
    QC_LIST(kZune | kBLB | kXbox | kMP34 | kPSP | kPS, kNoneAac),
    kEnd};
// PSP first again, for the same reason as in kMp4Rates.
constexpr LimitationEntry kMp4Bitrates[] = {
    QC_LIST(kPSP, kPspBitrates),
    QC_LIST(kMp4Groups, kStandardBitrates),
    kEnd};
QC_TABLE(kMp4Ac3, kPC, kAc3Bitrates);
// Also depends on PSP coming before the row of all groups.
constexpr LimitationEntry kMp4Frequencies[] = {
    QC_LIST(kPSP, kPspFrequencies),
    QC_LIST(kMp4Groups, kStandardRates),
    kEnd};
// Only the PC group has an Opus row; the other MP4 groups get null Opus limits.
QC_TABLE(kMp4Opus, kPC, kOpusRates);
QC_TABLE(kMp4Channels, kMp4Groups, kStandardChannels);

// ---- 10 M4V ----
QC_TABLE(kM4vVideo, kIPod, kMp4VideoDevices);
QC_TABLE(kM4vRatesTable, kIPod, kM4vRates);
QC_SIZE_TABLE(kM4vSizesTable, kIPod, kM4vSizes);
QC_TABLE(kM4vAspect, kIPod, kAspectPlain);
QC_TABLE(kM4vAudio, kIPod, kNoneAac);
QC_TABLE(kM4vBitrates, kIPod, kStandardBitrates);
QC_TABLE(kM4vFrequencies, kIPod, kStandardRates);
QC_TABLE(kM4vChannels, kIPod, kStandardChannels);

// ---- 11 3GP ----
constexpr LimitationEntry k3gpVideo[] = {
    QC_LIST(kMobile, k3gpVideoMobile),
    QC_LIST(kBLB, k3gpVideoBlb),
    kEnd};
QC_TABLE(k3gpRates, kMobileBlb, kFullRates);
// The BlackBerry list includes "Original", the mobile one does not.
constexpr LimitationEntry k3gpSizes[] = {
    QC_SIZES(kMobile, kMobileSizes),
    QC_SIZES(kBLB, kSmallSizes),
    kEnd};
QC_TABLE(k3gpAspect, kMobileBlb, kAspectPlain);
constexpr LimitationEntry k3gpAudio[] = {
    QC_LIST(kMobile, k3gpAudioMobile),
    QC_LIST(kBLB, k3gpAudioBlb),
    kEnd};
QC_TABLE(k3gpBitrates, kMobileBlb, kStandardBitrates);
QC_TABLE(k3gpAmr, kMobileBlb, kAmrBitrates);
QC_TABLE(k3gpFrequencies, kMobileBlb, kStandardRates);
QC_TABLE(k3gpChannels, kMobileBlb, kStandardChannels);

// ---- 12 3GPP ----
QC_TABLE(k3gppVideo, kMobile, k3gpVideoMobile);
QC_TABLE(k3gppRatesTable, kMobile, k3gppRates);
// Type 12 is held to three sizes, while type 11 gives the same mobile group the whole of
// kMobileSizes.
QC_SIZE_TABLE(k3gppSizesTable, kMobile, k3gppSizes);
QC_TABLE(k3gppAspect, kMobile, kAspectPlain);
QC_TABLE(k3gppAudio, kMobile, k3gpAudioMobile);
QC_TABLE(k3gppBitrates, kMobile, kStandardBitrates);
QC_TABLE(k3gppAmr, kMobile, kAmrBitrates);
QC_TABLE(k3gppFrequencies, kMobile, kStandardRates);
QC_TABLE(k3gppChannels, kMobile, kStandardChannels);

// ---- 13 FLV ----
QC_TABLE(kFlvVideoTable, kPcWeb, kFlvVideo);
QC_TABLE(kFlvRates, kPcWeb, kFullRates);
QC_SIZE_TABLE(kFlvSizes, kPcWeb, kStandardSizes);
QC_TABLE(kFlvAspect, kPcWeb, kAspectPlain);
QC_TABLE(kFlvAudio, kPcWeb, kNoneAacMp3);
QC_TABLE(kFlvBitrates, kPcWeb, kStandardBitrates);
QC_TABLE(kFlvFrequencies, kPcWeb, kFlashFrequencies);
QC_TABLE(kFlvChannels, kPcWeb, kStandardChannels);

// ---- 14 MTV ----
QC_TABLE(kMtvVideoTable, kPlayerGroups, kMtvVideo);
QC_TABLE(kMtvRatesTable, kPlayerGroups, kMtvRates);
QC_SIZE_TABLE(kMtvSizesTable, kPlayerGroups, kMtvSizes);
QC_TABLE(kMtvAspect, kPlayerGroups, kAspectPlain);
// The only sound choice for this type, so the codec cannot be switched off.
QC_TABLE(kMtvAudioTable, kPlayerGroups, kMtvAudio);
QC_TABLE(kMtvBitrates, kPlayerGroups, kStandardBitrates);
QC_TABLE(kMtvFrequencies, kPlayerGroups, kStandardRates);
QC_TABLE(kMtvChannels, kPlayerGroups, kStandardChannels);

// ---- 15 AMV ----
QC_TABLE(kAmvVideoTable, kPlayerGroups, kAmvVideo);
QC_TABLE(kAmvRatesTable, kPlayerGroups, kAmvRates);
QC_SIZE_TABLE(kAmvSizesTable, kPlayerGroups, kAmvSizes);
QC_TABLE(kAmvAspect, kPlayerGroups, kAspectPlain);
QC_TABLE(kAmvAudioTable, kPlayerGroups, kAmvAudio);
QC_TABLE(kAmvBitratesTable, kPlayerGroups, kAmvBitrates);
// Together with one frame rate, one codec each for picture and sound, one bit rate and mono, this
// leaves only size and aspect to choose.
QC_TABLE(kAmvFrequencies, kPlayerGroups, k22050);
QC_TABLE(kAmvChannels, kPlayerGroups, kMono);

// ---- 16 MKV ----
QC_TABLE(kMkvVideoTable, kPC, kMkvVideo);
QC_TABLE(kMkvRates, kPC, kFullRates);
// The MXF and MTS entries below point to this table as well, and to kMkvAspect, kMkvBitrates and
// kMkvChannels. A change meant for MKV alone needs separate tables for those two.
QC_SIZE_TABLE(kMkvSizes, kPC, kStandardSizes);
QC_TABLE(kMkvAspect, kPC, kAspectAll);
QC_TABLE(kMkvAudioTable, kPC, kMkvAudio);
QC_TABLE(kMkvBitrates, kPC, kStandardBitrates);
QC_TABLE(kMkvAc3, kPC, kAc3Bitrates);
QC_TABLE(kMkvFrequencies, kPC, kStandardRates);
QC_TABLE(kMkvPcm, kPC, kPcmRates);
QC_TABLE(kMkvOpus, kPC, kOpusRates);
QC_TABLE(kMkvChannels, kPC, kStandardChannels);

// ---- 17 GIF and 18 APNG ----
QC_TABLE(kGifVideoTable, kWeb, kGifVideo);
QC_TABLE(kApngVideoTable, kWeb, kApngVideo);
// The kWeb tables named without a format are shared by several of types 17 to 25, so an edit here
// reaches all entries that point to it.
QC_TABLE(kWebFullRates, kWeb, kFullRates);
QC_SIZE_TABLE(kWebStandardSizes, kWeb, kStandardSizes);
QC_TABLE(kWebAspectPlain, kWeb, kAspectPlain);
QC_TABLE(kWebNoAudio, kWeb, kNoAudio);
// Written out by hand to get a count of 0. The list still has to be non-null, because a null one
// would end the table and the lookup would return null instead of an empty row.
constexpr LimitationEntry kWebNoBitrates[] = {{kWeb, kNone, 0}, kEnd};
QC_TABLE(kWebOriginalFrequency, kWeb, kOriginal);
QC_TABLE(kWebOriginalChannels, kWeb, kOriginal);

// ---- 19 WebM ----
QC_TABLE(kWebmVideoTable, kWeb, kWebmVideo);
// WebM takes all corrections, where the other web entries use kWebAspectPlain.
QC_TABLE(kWebAspectAll, kWeb, kAspectAll);
QC_TABLE(kWebmAudioTable, kWeb, kWebmAudio);
QC_TABLE(kWebBitrates, kWeb, kStandardBitrates);
QC_TABLE(kWebFrequencies, kWeb, kStandardRates);
QC_TABLE(kWebOpus, kWeb, kOpusRates);
QC_TABLE(kWebChannels, kWeb, kStandardChannels);

// ---- 20 YouTube, 21 Facebook, 22 Social, 23 Instagram, 24 Twitter, 25 Vimeo ----
QC_TABLE(kYouTubeVideoTable, kWeb, kYouTubeVideo);
QC_TABLE(kSocialVideoTable, kWeb, kSocialVideo);
QC_TABLE(kInstagramVideoTable, kWeb, kInstagramVideo);
// Used by YouTube and the shared social entry; Instagram has its own sizes.
QC_SIZE_TABLE(kWebSizesHd, kWeb, kStandardSizesHd);
QC_TABLE(kInstagramRatesTable, kWeb, kInstagramRates);
QC_SIZE_TABLE(kInstagramSizesTable, kWeb, kInstagramSizes);
QC_TABLE(kWebNoneAac, kWeb, kNoneAac);
// Gives YouTube, the social entry and Instagram non-null AMR limits.
QC_TABLE(kWebAmr, kWeb, kAmrBitrates);

// ---- 26 MXF ----
QC_TABLE(kMxfVideoTable, kPC, kMxfVideo);
QC_TABLE(kMxfRatesTable, kPC, kMxfRates);
QC_TABLE(kMxfAudioTable, kPC, kMxfAudio);
// With no PCM table in the MXF entry, PCM sound is held to 48 kHz as well.
QC_TABLE(kMxfFrequencies, kPC, k48000);

// ---- 28 MTS ----
QC_TABLE(kMtsVideoTable, kPC, kMtsVideo);
QC_TABLE(kMtsAudioTable, kPC, kMtsAudio);

// ---- The Windows Media editor ----
QC_TABLE(kWmvRates, kWmvGroups, kFullRates);
// Four masks without overlap that together make up kWmvGroups; a group added there needs a size
// row here too.
constexpr LimitationEntry kWmvSizes[] = {
    QC_SIZES(kZune, kZuneSizes),
    QC_SIZES(kIRiver, kIRiverSizes),
    QC_SIZES(kCreative, kCreativeSizes),
    QC_SIZES(kPC | kPMP | kArchos | kXbox | kWMPPC, kStandardSizes),
    kEnd};
QC_TABLE(kWmvAspect, kWmvGroups, kAspectPlain);

// The tables of each output format type, in FormatLimitations order.
struct FormatTables {
    // The entries below fill these by position, and the members share one type, so two swapped
    // tables would still compile. Null means the format has no table for that setting, which the
    // lookup passes on as a null limit.
    const LimitationEntry *video, *framerate, *resolution, *aspect, *audio, *bitrate, *ac3, *amr,
        *frequency, *pcm, *opus, *channels;
};

// AVI has both AC3 and PCM tables but none for AMR or Opus.
constexpr FormatTables kAvi{kAviVideo, kAviRates, kAviSizes, kAviAspect, kAviAudio, kAviBitrates,
                            kAviAc3, nullptr, kAviFrequencies, kAviPcm, nullptr, kAviChannels};
constexpr FormatTables kDvd{kDvdVideoTable, kDvdRatesTable, kDvdSizesTable, kDvdAspect,
                            kDvdAudioTable, kDvdBitratesTable, kDvdAc3, nullptr, kDvdFrequencies,
                            nullptr, nullptr, kDvdChannels};
constexpr FormatTables kVcd{kVcdVideoTable, kVcdRates, kVcdSizesTable, kVcdAspect, kVcdAudioTable,
                            kVcdBitratesTable, nullptr, nullptr, kVcdFrequencies, nullptr, nullptr,
                            kVcdChannels};
constexpr FormatTables kMpeg{kMpegVideoTable, kMpegRatesTable, kMpegSizes, kMpegAspect,
                             kMpegAudioTable, kMpegBitrates, nullptr, nullptr,
                             kMpegFrequenciesTable, nullptr, nullptr, kMpegChannels};
constexpr FormatTables kQt{kQtVideoTable, kQtRates, kQtSizes, kQtAspect, kQtAudio, kQtBitratesTable,
                           kQtAc3, kQtAmr, kQtFrequencies, kQtPcm, nullptr, kQtChannels};
// Only codecs, frame rate, size and aspect are limited. As the frequency table is null too, the
// PCM fallback has nothing to copy and the PCM limits stay null.
constexpr FormatTables kRm{kRmVideo, kRmRates, kRmSizes, kRmAspect, kRmAudio, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr};
constexpr FormatTables kSwf{kSwfVideoTable, kSwfRatesTable, kSwfSizes, kSwfAspect, kSwfAudio,
                            kSwfBitrates, nullptr, nullptr, kSwfFrequencies, nullptr, nullptr,
                            kSwfChannels};
// Serves types 8, 9 and 27; the masks inside the tables tell their groups apart. PCM is null here,
// so it takes the ordinary frequencies.
constexpr FormatTables kMp4{kMp4Video, kMp4Rates, kMp4Sizes, kMp4Aspect, kMp4Audio, kMp4Bitrates,
                            kMp4Ac3, nullptr, kMp4Frequencies, nullptr, kMp4Opus, kMp4Channels};
constexpr FormatTables kM4v{kM4vVideo, kM4vRatesTable, kM4vSizesTable, kM4vAspect, kM4vAudio,
                            kM4vBitrates, nullptr, nullptr, kM4vFrequencies, nullptr, nullptr,
                            kM4vChannels};
constexpr FormatTables k3gp{k3gpVideo, k3gpRates, k3gpSizes, k3gpAspect, k3gpAudio, k3gpBitrates,
                            nullptr, k3gpAmr, k3gpFrequencies, nullptr, nullptr, k3gpChannels};
constexpr FormatTables k3gpp{k3gppVideo, k3gppRatesTable, k3gppSizesTable, k3gppAspect, k3gppAudio,
                             k3gppBitrates, nullptr, k3gppAmr, k3gppFrequencies, nullptr, nullptr,
                             k3gppChannels};
constexpr FormatTables kFlv{kFlvVideoTable, kFlvRates, kFlvSizes, kFlvAspect, kFlvAudio,
                            kFlvBitrates, nullptr, nullptr, kFlvFrequencies, nullptr, nullptr,
                            kFlvChannels};
constexpr FormatTables kMtv{kMtvVideoTable, kMtvRatesTable, kMtvSizesTable, kMtvAspect,
                            kMtvAudioTable, kMtvBitrates, nullptr, nullptr, kMtvFrequencies,
                            nullptr, nullptr, kMtvChannels};
constexpr FormatTables kAmv{kAmvVideoTable, kAmvRatesTable, kAmvSizesTable, kAmvAspect,
                            kAmvAudioTable, kAmvBitratesTable, nullptr, nullptr, kAmvFrequencies,
                            nullptr, nullptr, kAmvChannels};
constexpr FormatTables kMkv{kMkvVideoTable, kMkvRates, kMkvSizes, kMkvAspect, kMkvAudioTable,
                            kMkvBitrates, kMkvAc3, nullptr, kMkvFrequencies, kMkvPcm, kMkvOpus,
                            kMkvChannels};
constexpr FormatTables kGif{kGifVideoTable, kWebFullRates, kWebStandardSizes, kWebAspectPlain,
                            kWebNoAudio, kWebNoBitrates, nullptr, nullptr, kWebOriginalFrequency,
                            nullptr, nullptr, kWebOriginalChannels};
// Differs from the GIF entry only in its video codec table.
constexpr FormatTables kApng{kApngVideoTable, kWebFullRates, kWebStandardSizes, kWebAspectPlain,
                             kWebNoAudio, kWebNoBitrates, nullptr, nullptr, kWebOriginalFrequency,
                             nullptr, nullptr, kWebOriginalChannels};
// The only web entry with an Opus table.
constexpr FormatTables kWebm{kWebmVideoTable, kWebFullRates, kWebStandardSizes, kWebAspectAll,
                             kWebmAudioTable, kWebBitrates, nullptr, nullptr, kWebFrequencies,
                             nullptr, kWebOpus, kWebChannels};
constexpr FormatTables kYouTube{kYouTubeVideoTable, kWebFullRates, kWebSizesHd, kWebAspectPlain,
                                kWebNoneAac, kWebBitrates, nullptr, kWebAmr, kWebFrequencies,
                                nullptr, nullptr, kWebChannels};
// Stands in kFormatTables at 21, 22, 24 and 25, so a change here applies to four types at once.
constexpr FormatTables kSocial{kSocialVideoTable, kWebFullRates, kWebSizesHd, kWebAspectPlain,
                               kWebNoneAac, kWebBitrates, nullptr, kWebAmr, kWebFrequencies,
                               nullptr, nullptr, kWebChannels};
constexpr FormatTables kInstagram{kInstagramVideoTable, kInstagramRatesTable, kInstagramSizesTable,
                                  kWebAspectPlain, kWebNoneAac, kWebBitrates, nullptr, kWebAmr,
                                  kWebFrequencies, nullptr, nullptr, kWebChannels};
// Mixes its own codecs, frame rates and frequency with the MKV tables for size, aspect, bit rate
// and channels.
constexpr FormatTables kMxf{kMxfVideoTable, kMxfRatesTable, kMkvSizes, kMkvAspect, kMxfAudioTable,
                            kMkvBitrates, nullptr, nullptr, kMxfFrequencies, nullptr, nullptr,
                            kMkvChannels};
// Borrows the MKV frame rates and AC3 table too, but not the MKV tables for PCM and Opus.
constexpr FormatTables kMts{kMtsVideoTable, kMkvRates, kMkvSizes, kMkvAspect, kMtsAudioTable,
                            kMkvBitrates, kMkvAc3, nullptr, kMkvFrequencies, nullptr, nullptr,
                            kMkvChannels};

// By output format type; null for type 5.
constexpr const FormatTables* kFormatTables[29] = {
    &kAvi, &kDvd, &kVcd, &kMpeg, &kQt, nullptr, &kRm, &kSwf, &kMp4, &kMp4,
    &kM4v, &k3gp, &k3gpp, &kFlv, &kMtv, &kAmv, &kMkv, &kGif, &kApng, &kWebm,
    &kYouTube, &kSocial, &kSocial, &kInstagram, &kSocial, &kSocial, &kMxf, &kMp4, &kMts};
// clang-format on

} // namespace

// Returns the first row whose mask holds the group, or null when none does. Tables with
// overlapping masks therefore rely on the narrower row coming first. A null table is accepted,
// which lets callers pass the empty slots of FormatTables directly.
const LimitationEntry* FindLimitationEntry(std::int32_t group, const LimitationEntry* table) {
    // A shift by 32 or more, or by a negative number, is undefined, so such groups are turned away
    // before the mask is built.
    if (!table || group < 0 || group > 31)
        return nullptr;
    for (const LimitationEntry* row = table; row->list; ++row)
        if (row->groupMask & (1u << group))
            return row;
    return nullptr;
}

// Looks up the group in each table of the type. For group 1 and type 2 the video row points to
// kVcdVideo and the AC3, AMR and Opus limits are null. A group that does not offer the type
// matches no mask and gets null limits throughout.
FormatLimitations BuildFormatLimitations(std::int32_t group, std::int32_t type) {
    FormatLimitations out;
    // The null test catches type 5, which is in range but has no entry to dereference. The result
    // is then returned as default-built.
    if (type < 0 || type >= std::int32_t(std::size(kFormatTables)) || !kFormatTables[type])
        return out;
    const FormatTables& t = *kFormatTables[type];
    out.VideoCodecLimitations = FindLimitationEntry(group, t.video);
    out.FramerateLimitations = FindLimitationEntry(group, t.framerate);
    out.ResolutionLimitations = FindLimitationEntry(group, t.resolution);
    out.AspectLimitations = FindLimitationEntry(group, t.aspect);
    out.AudioCodecLimitations = FindLimitationEntry(group, t.audio);
    out.AudioBitrateLimitations = FindLimitationEntry(group, t.bitrate);
    out.AC3BitrateLimitations = FindLimitationEntry(group, t.ac3);
    out.AMRBitrateLimitations = FindLimitationEntry(group, t.amr);
    out.FrequencyLimitations = FindLimitationEntry(group, t.frequency);
    out.PCMFrequencyLimitations = FindLimitationEntry(group, t.pcm);
    out.OpusFrequencyLimitations = FindLimitationEntry(group, t.opus);
    out.ChannelsLimitations = FindLimitationEntry(group, t.channels);
    // PCM without a row of its own follows the ordinary frequencies: group 1 with type 1 gets the
    // k48000 row, while group 0 with type 0 keeps kPcmRates. AC3, AMR and Opus have no such
    // fallback and stay null.
    if (!out.PCMFrequencyLimitations)
        out.PCMFrequencyLimitations = out.FrequencyLimitations;
    return out;
}

// Looks up frame rate, size and aspect only; the codec and sound limits keep their defaults. Group
// 6 gets kZuneSizes with its 3 sizes, and group 1, which is not in kWmvGroups, gets null for all
// three.
FormatLimitations BuildWindowsMediaLimitations(std::int32_t group) {
    FormatLimitations out;
    out.FramerateLimitations = FindLimitationEntry(group, kWmvRates);
    out.ResolutionLimitations = FindLimitationEntry(group, kWmvSizes);
    out.AspectLimitations = FindLimitationEntry(group, kWmvAspect);
    return out;
}

// Expects a result already built for the group and type. The row returned can be null, for example
// for AMR with an AVI profile, so callers have to test it.
const LimitationEntry* AudioBitrateLimitationsFor(const FormatLimitations& limits,
                                                  std::int32_t audioCodecRow) {
    // Both AMR codecs share one list of rates.
    if (audioCodecRow == kAudioCodecRowAmrNb || audioCodecRow == kAudioCodecRowAmrWb)
        return limits.AMRBitrateLimitations;
    if (audioCodecRow == kAudioCodecRowAc3)
        return limits.AC3BitrateLimitations;
    return limits.AudioBitrateLimitations;
}

// Works like AudioBitrateLimitationsFor, for codecs whose frequencies differ from the format's
// ordinary ones.
const LimitationEntry* FrequencyLimitationsFor(const FormatLimitations& limits,
                                               std::int32_t audioCodecRow) {
    // Filled by the fallback in BuildFormatLimitations, so it is null only where the ordinary
    // frequencies are null too.
    if (audioCodecRow == kAudioCodecRowPcm)
        return limits.PCMFrequencyLimitations;
    // Null for formats or groups without an Opus row; the ordinary frequencies are not used in its
    // place.
    if (audioCodecRow == kAudioCodecRowOpus)
        return limits.OpusFrequencyLimitations;
    return limits.FrequencyLimitations;
}

} // namespace qc::profiles
