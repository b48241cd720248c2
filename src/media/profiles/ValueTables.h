#pragma once
// The fixed value tables of output profiles. The profile editors offer every choice as a position
// in one of these tables (combo-box item data), write the row's value into the profile, and the
// profile manager turns stored values back into positions. Codec ids are the media layer's
// numbering (platform/media/core/Tables.h); FourCCs are little-endian four-character codes
// ("DIVX" is 0x58564944).

#include <array>
#include <cstdint>

namespace qc::profiles {

struct VideoCodecRow {
    const char* name;
    std::int32_t codecId;
    std::uint32_t fourCC;     // 0 when the codec is chosen by its id alone
    std::uint32_t formatMask; // bit n: the row is offered for output format type n
};

struct FramerateRow {
    const char* name;
    double framesPerSecond; // 0 = "Original"
};

struct AspectCorrectionRow {
    const char* name;      // the English fallback
    std::int32_t stringId; // the editors show the language string 20000 + stringId
};

struct AudioCodecRow {
    const char* name;
    std::int32_t codecId;
};

struct AudioBitrateRow {
    const char* name;      // with a trailing space: the editors append the unit
    std::int32_t kilobits; // the editors write kilobits x 1000 (the AMR rows: a mode code)
};

struct FrequencyRow {
    const char* name;
    std::int32_t hertz; // 0 = "Original"
};

struct ChannelsRow {
    const char* name;
    std::int32_t channels; // 0 = "Original"
};

// Row 17 is the DivX codec: the editors show the installed codec's description in its place (the
// profile manager's m_strDivXName) and keep this name as the fallback. Rows 6 and 16 share codec id
// 63, rows 6 and 40 the name "MPEG4 Video Codec"; all stay distinct rows.
extern const std::array<VideoCodecRow, 43> VideoCodecTable;
extern const std::array<FramerateRow, 31> FramerateTable;
extern const std::array<AspectCorrectionRow, 6> AspectCorrectionTable;
extern const std::array<AudioCodecRow, 25> AudioCodecTable;
extern const std::array<AudioBitrateRow, 37> AudioBitrateTable;
extern const std::array<FrequencyRow, 13> FrequencyTable;
extern const std::array<ChannelsRow, 3> ChannelsTable;

// Rows with a meaning of their own.
constexpr std::int32_t kVideoCodecRowDivX = 17;
constexpr std::int32_t kAudioCodecRowPcm = 1;
constexpr std::int32_t kAudioCodecRowAmrNb = 9;
constexpr std::int32_t kAudioCodecRowAmrWb = 10;
constexpr std::int32_t kAudioCodecRowAc3 = 15;
constexpr std::int32_t kAudioCodecRowOpus = 20;

} // namespace qc::profiles
