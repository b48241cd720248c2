#pragma once
// The program's numbering of codecs, containers and pixel formats, and the FFmpeg names they stand
// for. The program's codec ids follow an older FFmpeg enumeration, so they are mapped by name
// through this table, never cast to FFmpeg's enum.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace media {

enum class MediaKind { Video, Audio };

struct CodecEntry {
    std::int32_t id;        // the program's codec id
    const char* ffmpegName; // FFmpeg codec (descriptor) name
    MediaKind kind;
};

struct ContainerEntry {
    std::int32_t code;     // the program's container code
    const char* muxer;     // FFmpeg muxer short name ("" when FFmpeg has none)
    const char* extension; // default extension, without the dot
};

struct PixelFormatEntry {
    std::uint32_t value;    // the program's pixel format value
    const char* ffmpegName; // FFmpeg pixel format name
};

std::span<const CodecEntry> CodecTable();
std::span<const ContainerEntry> ContainerTable();
std::span<const PixelFormatEntry> PixelFormatTable();

// Look-ups; nullptr / nullopt when the table has no entry. Several program ids may name one FFmpeg
// codec (MPEG-4 13 and 63): the name look-up gives the first.
const CodecEntry* FindCodecById(std::int32_t id);
const CodecEntry* FindCodecByName(std::string_view ffmpegName);
const ContainerEntry* FindContainerByCode(std::int32_t code);
// By extension (without the dot, any case); the first entry with that extension.
const ContainerEntry* FindContainerByExtension(std::string_view extension);
std::optional<std::uint32_t> FindPixelFormatByName(std::string_view ffmpegName);
const char*
PixelFormatName(std::uint32_t value); // top (bottom-up) bit ignored; nullptr when unknown

// Container codes with a meaning of their own.
constexpr std::int32_t kContainerByExtension = 0;
constexpr std::int32_t kContainerVcd = 111;
constexpr std::int32_t kContainerDvd = 112;
constexpr std::int32_t kContainerWmv = 130;
constexpr std::int32_t kContainerFlv = 141;
constexpr std::int32_t kContainerImageSequence = 151;

} // namespace media
