#pragma once
// Names of audio channel arrangements and sample rates ("Mono", "Stereo", "5.1", ...) as the media
// tags and XMP packets show them.

#include <cstdint>
#include <string>

namespace qc::audio {

// Bits of a channel layout mask, one per speaker position.
constexpr std::uint64_t SPEAKER_FRONT_LEFT = 0x1;
constexpr std::uint64_t SPEAKER_FRONT_RIGHT = 0x2;
constexpr std::uint64_t SPEAKER_FRONT_CENTER = 0x4;
constexpr std::uint64_t SPEAKER_LOW_FREQUENCY = 0x8;
constexpr std::uint64_t SPEAKER_BACK_LEFT = 0x10;
constexpr std::uint64_t SPEAKER_BACK_RIGHT = 0x20;
constexpr std::uint64_t SPEAKER_FRONT_LEFT_OF_CENTER = 0x40;
constexpr std::uint64_t SPEAKER_FRONT_RIGHT_OF_CENTER = 0x80;
constexpr std::uint64_t SPEAKER_BACK_CENTER = 0x100;
constexpr std::uint64_t SPEAKER_SIDE_LEFT = 0x200;
constexpr std::uint64_t SPEAKER_SIDE_RIGHT = 0x400;
constexpr std::uint64_t SPEAKER_DOWNMIX_LEFT = 0x20000000;
constexpr std::uint64_t SPEAKER_DOWNMIX_RIGHT = 0x40000000;

// The label of a channel count and layout mask: "" for 0 channels, "Mono" and "Stereo" for 1 and 2
// channels whatever the mask, otherwise the table row whose count and mask both match, or "" when
// none does.
std::string GetChannelTypeLabel(int channels, std::uint64_t layout);
// The same for the media information panes: the system's texts (string ids 20050 "Mono", 20051
// "Stereo"), "-" for 0 channels, and for no match the count, a blank and the "Channels" text
// (string id 20052).
std::string GetChannelLayoutName(int channels, std::uint64_t layout);
// The narrow form of the metadata writer: GetChannelTypeLabel.
inline std::string GetChannelLayoutNameA(int channels, std::uint64_t layout) {
    return GetChannelTypeLabel(channels, layout);
}
// "-" for 0, else the rate, a blank and the "Hz" text (string id 20037).
std::string GetSampleRateText(int sampleRate);

} // namespace qc::audio
