#pragma once
// The option lists of the profile editors: which rows of the value tables (ValueTables.h) an
// editor offers for an output format type in a device group. A limitation table is an ordered
// array of LimitationEntry rows, each for the device groups its mask names, ended by a row with
// mask 0xFFFFFFFF and no list; the first row naming the group holds.

#include <cstdint>

namespace qc::profiles {

struct LimitationEntry {
    std::uint32_t groupMask;  // bit n: the row applies to device group n
    const std::int32_t* list; // table positions, or width and height pairs for resolutions
    std::int32_t count;       // of positions, or of pairs; may be 0 (an empty list)
};

// The first row of the table whose mask has the group's bit, or null (also for a null table or a
// group outside 0 to 31). The table ends at the first row without a list.
const LimitationEntry* FindLimitationEntry(std::int32_t group, const LimitationEntry* table);

// The lists of one output format type for one device group; null where the format offers none.
struct FormatLimitations {
    const LimitationEntry* VideoCodecLimitations = nullptr;
    const LimitationEntry* FramerateLimitations = nullptr;
    const LimitationEntry* ResolutionLimitations = nullptr;
    const LimitationEntry* AspectLimitations = nullptr;
    const LimitationEntry* AudioCodecLimitations = nullptr;
    const LimitationEntry* AudioBitrateLimitations = nullptr;  // of the other audio codecs
    const LimitationEntry* AC3BitrateLimitations = nullptr;    // of audio codec row 15
    const LimitationEntry* AMRBitrateLimitations = nullptr;    // of audio codec rows 9 and 10
    const LimitationEntry* FrequencyLimitations = nullptr;     // of the other audio codecs
    const LimitationEntry* PCMFrequencyLimitations = nullptr;  // of audio codec row 1
    const LimitationEntry* OpusFrequencyLimitations = nullptr; // of audio codec row 20
    const LimitationEntry* ChannelsLimitations = nullptr;
};

// The lists of the format type in the device group (a group of -1, no current group: all none).
// Types above 28 and type 5 (Windows Media, whose editor takes its codecs from the media layer)
// give none; type 6 gives the Real Media editor's video, frame-rate, resolution, aspect and audio
// codec lists. Types 9 and 27 take the lists of type 8 (with rows of their own groups), 21, 22, 24
// and 25 share one set. A PCM frequency list the format does not name is its general one.
FormatLimitations BuildFormatLimitations(std::int32_t group, std::int32_t type);

// The Windows Media editor's frame-rate, resolution and aspect lists for the group (its codecs
// come from the Windows Media codecs the media layer lists).
FormatLimitations BuildWindowsMediaLimitations(std::int32_t group);

// The list the editors take for an audio codec row: its bit rates (rows 9 and 10 the AMR list, 15
// the AC3 list, the others the general one) and its frequencies (row 1 the PCM list, 20 the Opus
// list, the others the general one).
const LimitationEntry* AudioBitrateLimitationsFor(const FormatLimitations& limits,
                                                  std::int32_t audioCodecRow);
const LimitationEntry* FrequencyLimitationsFor(const FormatLimitations& limits,
                                               std::int32_t audioCodecRow);

} // namespace qc::profiles
