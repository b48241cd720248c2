/*
 * Holds the rows from which the editors offer codecs, rates, channels and aspect choices, and from
 * which stored values are turned back into choices. Other code refers to a row by its position, so
 * inserting, removing or sorting rows changes what existing positions mean. A video row is found
 * by codec id, by FourCC or by both: the two uncompressed RGB rows share id 14 and differ only in
 * their FourCC. Its mask is read bit by bit, so 0x00020000 for Gif is bit 17 alone and offers that
 * row for output type 17 only.
 */
#include "media/profiles/ValueTables.h"

#include "platform/media/core/Formats.h"

namespace qc::profiles {

using media::MakeFourCC;

// clang-format off
const std::array<VideoCodecRow, 43> VideoCodecTable = {{
    {"No Video", 0, 0, 0x0FFFFFFF},
    {"Photo Jpeg", 8, 0, 0x00000010},
    {"Sorenson Video", 23, 0, 0x00000010},
    {"H263 Video Codec", 5, 0, 0x00001910},
    {"MPEG1 Video Codec", 1, 0, 0x08000008},
    {"MPEG2 Video Codec", 2, 0, 0x1C000008},
    {"MPEG4 Video Codec", 63, 0, 0x0B701F10},
    {"H.264 / AVC (Advanced Video Coding)", 28, 0, 0x1FF12711},
    {"MPEG1 VCD", 1, 0, 0x00000004},
    {"MPEG2 SVCD", 2, 0, 0x00000004},
    {"MPEG1 DVD", 1, 0, 0x00000002},
    {"MPEG2 DVD", 2, 0, 0x00000002},
    {"Motion Jpeg", 8, 0, 0x08002081},
    {"Lossless Jpeg-LS", 12, 0, 0x00000001},
    {"H.263 Video Codec", 20, 0, 0x00010001},
    {"H263 Sorenson Spark", 22, 0, 0x00002080},
    {"XviD MPEG4 Codec (DivX compatible)", 63, 0, 0x00010001},
    {"DivX Video Codec", 0, MakeFourCC("DIVX"), 0x00010001},
    {"RealVideo 1", 6, 0, 0x00000040},
    {"RealVideo 2", 7, 0, 0x00000040},
    {"RealVideo 8", 71, 0, 0x00000040},
    {"RealVideo 9", 196608, 0, 0x00000040},
    {"RealVideo 10", 72, 0, 0x00000040},
    {"VP60\u00AE Simple Profile", 0, MakeFourCC("VP60"), 0x00012001},
    {"VP61\u00AE Advanced Profile", 0, MakeFourCC("VP61"), 0x00012001},
    {"VP61\u00AE Heightened Sharpness Profile", 0, MakeFourCC("VP62"), 0x00012001},
    {"Uncompressed RGB555", 14, MakeFourCC("555 "), 0x00004000},
    {"Uncompressed RGB565", 14, MakeFourCC("565 "), 0x00004000},
    {"AMV Jpeg", 111, 0, 0x00008000},
    {"Lagarith lossless", 0, MakeFourCC("LAGS"), 0x00010001},
    {"PNG lossless", 64, 0, 0x08010011},
    {"Gif", 100, 0, 0x00020000},
    {"Lossless Jpeg", 10, 0, 0x00000001},
    {"Animated PNG", 32782, 0, 0x00040000},
    {"H.265 / HEVC", 179, 0, 0x18190111},
    {"On2 VP8", 145, 0, 0x08090111},
    {"Google VP9", 173, 0, 0x08090111},
    {"DNxHD", 103, 0, 0x04010011},
    {"Apple ProRes", 153, 0, 0x0C010011},
    {"AV1 (AOMedia Video 1)", 32797, 0, 0x18190111},
    {"MPEG4 Video Codec", 13, 0, 0x1B711F11},
    {"FFV1 Video Codec", 34, 0, 0x08010011},
    {"GoPro CineForm HD", 32784, 0, 0x08010011},
}};

// The fractional rates are quotients and not rounded decimals, so that they equal other values
// computed as n/1001: 24000.0 / 1001 is 23.976023..., not 23.976. The ".0" keeps the division in
// floating point, as whole numbers would give 23.
const std::array<FramerateRow, 31> FramerateTable = {{
    {"Original", 0},   {"1", 1},     {"2", 2},     {"3", 3},     {"4", 4},
    {"5", 5},          {"8", 8},     {"10", 10},   {"12", 12},   {"15", 15},
    {"16", 16},        {"20", 20},   {"23.976", 24000.0 / 1001}, {"24", 24},
    {"25", 25},        {"29.970", 30000.0 / 1001},  {"30", 30},   {"48", 48},
    {"50", 50},        {"59.940", 60000.0 / 1001},  {"60", 60},
    {"89.910", 90000.0 / 1001},   {"90", 90},
    {"95.904", 96000.0 / 1001},   {"96", 96},
    {"99.900", 100000.0 / 1001},  {"100", 100},
    {"119.880", 120000.0 / 1001}, {"120", 120},
    {"144", 144},      {"240", 240},
}};

// Row n has string id 1100 + n, and with the editors' offset of 20000 row 0 shows language string
// 21100.
const std::array<AspectCorrectionRow, 6> AspectCorrectionTable = {{
    {"No correction", 1100},
    {"Correct size by aspect", 1101},
    {"Reaspect image", 1102},
    {"16:9 (DVD, MPEG1, MPEG2)", 1103},
    {"4:3 (DVD, MPEG1, MPEG2)", 1104},
    {"221:100 (DVD, MPEG1, MPEG2)", 1105},
}};

// Names repeat here but codec ids do not: "IMA ADPCM" is in rows 5, 6 and 19, "PCM" in rows 1 and
// 22, "GSM 6.10" in rows 11 and 21. A row can therefore be found by its id but not by its name.
// The kAudioCodecRow constants in the header hold positions in this table and must move with their
// rows.
const std::array<AudioCodecRow, 25> AudioCodecTable = {{
    {"No audio", 0},
    {"PCM", 0x10000},
    {"Mpeg Layer 3", 0x15001},
    {"AAC MPEG2/4", 0x15002},
    {"MS ADPCM", 0x11006},
    {"IMA ADPCM", 0x11001},
    {"IMA ADPCM", 0x11000},
    {"a-Law", 0x10007},
    {"u-Law", 0x10006},
    {"AMR NB", 0x12000},
    {"AMR WB ACELP", 0x12001},
    {"GSM 6.10", 0x15021},
    {"GSM 726", 0x1100B},
    {"Ogg Vorbis", 0x15006},
    {"Mpeg Layer 2", 0x15000},
    {"AC3 Audio", 0x15004},
    {"RealAudio", 0x15017},
    {"RealAudio Sipr", 0x1502D},
    {"RealAudio Lossless", 0x30002},
    {"IMA ADPCM", 0x11013},
    {"Opus Interactive", 0x15040},
    {"GSM 6.10", 0x15015},
    {"PCM", 0x10001},
    {"PCM24", 0x1000C},
    {"FLAC", 0x1500F},
}};

// Rows 0 to 19 are plain rates, rows 20 to 27 the AMR NB modes and rows 28 to 36 the AMR WB modes.
// A value is unique only within its block: 7 is "6.7 " in row 23 and "6.6 " in row 28, and 16 is
// in rows 0 and 32. Whoever turns a value back into a row must know the codec as well.
const std::array<AudioBitrateRow, 37> AudioBitrateTable = {{
    {"16 ", 16},   {"24 ", 24},   {"32 ", 32},   {"40 ", 40},   {"48 ", 48},
    {"64 ", 64},   {"80 ", 80},   {"96 ", 96},   {"112 ", 112}, {"128 ", 128},
    {"160 ", 160}, {"192 ", 192}, {"224 ", 224}, {"256 ", 256}, {"320 ", 320},
    {"384 ", 384}, {"448 ", 448}, {"512 ", 512}, {"576 ", 576}, {"640 ", 640},
    // AMR NB modes
    {"4.75 ", 4}, {"5.15 ", 5}, {"5.9 ", 6}, {"6.7 ", 7}, {"7.4 ", 8}, {"7.95 ", 9},
    {"10.2 ", 10}, {"12.2 ", 12},
    // AMR WB modes
    {"6.6 ", 7}, {"8.85 ", 9}, {"12.65 ", 13}, {"14.25 ", 14}, {"15.85 ", 16}, {"18.25 ", 18},
    {"19.85 ", 20}, {"23.05 ", 23}, {"23.85 ", 24},
}};

// The rows are not in rising order: 12000 stands last, in row 12. Sorting it in after 11025 would
// shift the positions from row 3 on, and a search must not rely on the order.
const std::array<FrequencyRow, 13> FrequencyTable = {{
    {"Original", 0}, {"8000", 8000},   {"11025", 11025}, {"16000", 16000}, {"22050", 22050},
    {"24000", 24000}, {"32000", 32000}, {"44100", 44100}, {"48000", 48000}, {"64000", 64000},
    {"88200", 88200}, {"96000", 96000}, {"12000", 12000},
}};

// The position equals the channel count, with 0 for "Original".
const std::array<ChannelsRow, 3> ChannelsTable = {{
    {"Original", 0}, {"Mono", 1}, {"Stereo", 2},
}};
// clang-format on

} // namespace qc::profiles
