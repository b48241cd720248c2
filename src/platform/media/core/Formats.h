#pragma once
// Stream descriptions: video format (with its colour description and the encoder settings of
// FormatSettings.h), audio format, and the generic stream description of data streams whose
// properties document carries "CodecTag".
//
// Codec ids are the program's numbering (see Tables.h), never FFmpeg's enum. Pixel formats are the
// program's values: 28 = 32-bit BGRA; the top bit 0x80000000 marks rows stored bottom-up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/media/core/FormatSettings.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/PropertyBag.h"

namespace media {

// A little-endian four-character code ("DIVX" is 0x58564944).
constexpr std::uint32_t MakeFourCC(const char (&c)[5]) {
    return std::uint32_t(std::uint8_t(c[0])) | std::uint32_t(std::uint8_t(c[1])) << 8 |
           std::uint32_t(std::uint8_t(c[2])) << 16 | std::uint32_t(std::uint8_t(c[3])) << 24;
}

constexpr std::uint32_t kPixelFormatBGRA = 28;
constexpr std::uint32_t kPixelFormatBottomUp = 0x80000000u;

struct VideoFormatInfo {
    std::uint32_t flags = 0; // top 4 bits: proxy resize mode + 1
    std::uint32_t fccHandler = 0;
    std::int32_t codecId = 0;
    std::string codecName;
    std::int64_t bitrate = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t displayWidth = 0; // 0 = same as width
    std::int32_t displayHeight = 0;
    std::uint32_t pixelFormat = kPixelFormatBGRA;
    double frameRate = 0;
    // The display aspect (16:9, 4:3, or width:height for square pixels); 0:0 when none is given.
    std::int32_t aspectX = 0;
    std::int32_t aspectY = 0;
    bool hasTransparency = false;
    std::int32_t encoderMode = 0;   // rate control of an output: 1 average bitrate, 3 target size
    std::int64_t targetSizeKiB = 0; // the target size of encoder mode 3
    double quality = 0;             // 0 to 100, of the quality-based rate controls
    friend bool operator==(const VideoFormatInfo&, const VideoFormatInfo&) = default;
};

// ISO/IEC 23001-8 (H.273) code points; 2 = unspecified.
struct ColorInfo {
    std::int32_t primaries = 2;
    std::int32_t transfer = 2;
    std::int32_t matrix = 2;
    std::int32_t range = 0;          // 0 unspecified, 1 limited, 2 full
    std::int32_t chromaLocation = 0; // 0 unspecified, 1 left, 2 centre, ...
    friend bool operator==(const ColorInfo&, const ColorInfo&) = default;
};

class IVideoFormat : public virtual Object {
public:
    static constexpr GUID IID = IID_IVideoFormat;
    virtual VideoFormatInfo GetInfo() const = 0;
    virtual void SetInfo(const VideoFormatInfo& info) = 0;
};

class IColorInfo : public virtual Object {
public:
    static constexpr GUID IID = IID_IColorInfo;
    virtual ColorInfo GetColor() const = 0;
    virtual void SetColor(const ColorInfo& color) = 0;
};

struct AudioFormatInfo {
    std::int32_t codecId = 0;
    std::string codecName;
    std::string codecDescription; // the format's description ("128 kbps, 44100 Hz, Stereo")
    std::int32_t channels = 0;
    std::uint64_t channelMask = 0;
    std::int32_t sampleRate = 0;
    std::int32_t bitrate = 0;
    std::int32_t bitsPerSample = 16; // of the PCM the source delivers
    std::uint32_t codecTag = 0;      // the number the container's format tag gives the codec
    Bytes waveFormat = {}; // the container's wave format: 18 bytes and the extra bytes they count
    friend bool operator==(const AudioFormatInfo&, const AudioFormatInfo&) = default;
};

// The speaker mask of a stream of this many channels that names none: front centre for mono,
// front left and right for stereo, none otherwise.
constexpr std::uint64_t DefaultChannelMask(std::int32_t channels) {
    return channels == 1 ? 0x4 : channels == 2 ? 0x3 : 0;
}

class IAudioFormat : public virtual Object {
public:
    static constexpr GUID IID = IID_IAudioFormat;
    virtual AudioFormatInfo GetInfo() const = 0;
    virtual void SetInfo(const AudioFormatInfo& info) = 0;
    // kAudioFormatGeneric, kAudioFormatMp3Encoder or kAudioFormatAacEncoder: the object's class.
    virtual std::int32_t GetKind() const = 0;
};

// A stream description with a properties document ("CodecTag", ...).
class IAVFormat : public virtual Object {
public:
    static constexpr GUID IID = IID_IAVFormat;
    virtual Ref<IPropertyBag> GetProperties() = 0;
};

// Checks of an output format a source is asked for: a BGRA layout (bottom-up allowed) at sizes up
// to kMaxFrameDimension (0 = the stream's); rates in 0..768000 and 0..64 channels (0 = the
// stream's). E_INVALIDARG otherwise.
Result CheckVideoOutputFormat(const VideoFormatInfo& format);
Result CheckAudioOutputFormat(const AudioFormatInfo& format);

// The stored form of a video or audio format object (property documents keep them in their XML
// and their second file form): its kind ("video"; "audio", "mp3" or "aac" by the audio format's
// kind) and every field by name as text, the encoder settings among them while the format answers
// their interface. Nothing for other objects.
struct StoredFormat {
    std::string kind;
    std::vector<std::pair<std::string, std::string>> fields;
};
std::optional<StoredFormat> StoreFormat(Object* format);
// Whether LoadFormat knows the kind; documents keep formats of other kinds as they read them.
bool IsKnownFormatKind(std::string_view kind);
// A new format object from its stored form; fields left out keep their defaults, unknown names
// are skipped. Null for an unknown kind, or a value that is not a number of the field's type or
// lies outside the field's range (negative sizes and rates, frame rates that are not finite; a
// damaged document).
Ref<Object> LoadFormat(const StoredFormat& stored);

// A new format object equal to a video or audio format (its kind, description, colour, encoder
// settings and properties); null for other objects.
Ref<Object> CloneFormat(Object* format);

Ref<Object> CreateVideoFormat(const VideoFormatInfo& info = {}, const ColorInfo& color = {});
Ref<Object> CreateAudioFormat(const AudioFormatInfo& info = {},
                              std::int32_t kind = kAudioFormatGeneric);
Ref<Object> CreateDataFormat();

} // namespace media
