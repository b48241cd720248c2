#pragma once
// Encoder settings that video and audio formats carry beside their description, each behind an
// interface of its own that a format answers only for the codecs it concerns:
//   IXviDSettings       video formats of codec 63 (MPEG-4 Part 2 written as XviD);
//   IH264Settings       video formats of codec 28 (H.264);
//   IRealVideoSettings  video formats of the RealVideo codecs (6, 7, 71, 72, 196608);
//   IRealAudioSettings  audio formats of the RealAudio codecs (0x13000, 0x15017, 0x1502D, 0x30002);
//   IAACSettings        the AAC encoder's audio format (kind 102).
// A format keeps its settings when its codec changes; they are stored, loaded and cloned with it
// while the format answers their interface.
//
// Booleans of the XviD settings are -1 (true) and 0 (false), as the settings dialog passes them.

#include <cstdint>

#include "platform/media/core/Ids.h"
#include "platform/media/core/Object.h"

namespace media {

// Codec ids whose formats answer the interfaces above.
constexpr std::int32_t kCodecXviD = 63;
constexpr std::int32_t kCodecH264 = 28;
bool IsRealVideoCodec(std::int32_t codecId);
bool IsRealAudioCodec(std::int32_t codecId);

// The name, in a format's properties document, of the encoder preset it asks for (a libx264 or
// libx265 preset name, "medium"); absent = the encoder's default.
inline constexpr const char* kPresetProperty = "Preset";

// Kinds of audio format objects.
constexpr std::int32_t kAudioFormatGeneric = 100;
constexpr std::int32_t kAudioFormatMp3Encoder = 101;
constexpr std::int32_t kAudioFormatAacEncoder = 102;

struct XviDSettings {
    std::int32_t profileLevel = 0;    // MPEG-4 profile_and_level_indication; 0 = unrestricted
    std::int32_t twoPass = 0;         // 1 = two passes
    std::int32_t rateControl = 1;     // 1 bitrate, 2 quality, 3 target size
    std::int64_t bitrate = 700000;    // bits per second
    std::int64_t targetSize = 0;      // bytes: the first size value
    std::int64_t targetSize2 = 0;     // bytes: the second size value (the one read back)
    double quality = 75;              // percent
    std::int32_t quantizerTarget = 0; // -1 when the target is not the quantizer
    std::int32_t quantizerSlider = 850;
    std::int16_t quarterPixel = 0;
    std::int16_t adaptiveQuantization = 0;
    std::int16_t chromaOptimizer = 0;
    std::int16_t grayscale = 0;
    std::int16_t globalMotion = 0;
    std::int16_t chromaMotion = -1;
    std::int16_t cartoonMode = 0;
    std::int16_t turbo = 0;
    std::int32_t motionSearch = 6;
    std::int32_t vhqMode = 1;
    std::int32_t frameDropRatio = 0;
    std::int32_t maxKeyInterval = 300;
    std::int32_t quantizationType = 0; // 0 H.263, 1 MPEG
    std::int32_t minIQuantizer = 2;
    std::int32_t maxIQuantizer = 31;
    std::int32_t minPQuantizer = 2;
    std::int32_t maxPQuantizer = 31;
    std::int32_t minBQuantizer = 2;
    std::int32_t maxBQuantizer = 31;
    std::int16_t trellis = -1;
    std::int16_t useBVops = -1;
    std::int32_t maxBFrames = 2;
    std::int32_t bQuantizerRatio = 150;
    std::int32_t bQuantizerOffset = 100;
    std::uint32_t processorFlags = 0; // 0 detects; bit 31 forces the bits 0 to 5
    friend bool operator==(const XviDSettings&, const XviDSettings&) = default;
};

// Command of IXviDSettings::Command that restores the defaults above.
constexpr std::int32_t kXviDRestoreDefaults = 201;

class IXviDSettings : public virtual Object {
public:
    static constexpr GUID IID = IID_IXviDSettings;
    virtual XviDSettings GetXviD() const = 0;
    virtual void SetXviD(const XviDSettings& settings) = 0;
    // kXviDRestoreDefaults; E_INVALIDARG for other codes.
    virtual Result Command(std::int32_t code) = 0;
};

struct H264Settings {
    std::int32_t level = 0;      // level_idc (13 = level 1.3); 0 lets the encoder choose
    std::int32_t profile = 0;    // profile_idc asked for; 0 lets the encoder choose (not passed)
    std::int32_t bufferSize = 0; // VBV buffer in bits; 0 lets the encoder choose (not passed)
    friend bool operator==(const H264Settings&, const H264Settings&) = default;
};

class IH264Settings : public virtual Object {
public:
    static constexpr GUID IID = IID_IH264Settings;
    virtual H264Settings GetH264() const = 0;
    virtual void SetH264(const H264Settings& settings) = 0;
};

struct RealVideoSettings {
    std::int32_t encodingType = 0; // 0 to 4
    std::int32_t complexity = 1;   // 0 low, 1 medium, 2 high
    std::int32_t videoMode = 0;    // 0 sharp to 3 slideshow
    friend bool operator==(const RealVideoSettings&, const RealVideoSettings&) = default;
};

class IRealVideoSettings : public virtual Object {
public:
    static constexpr GUID IID = IID_IRealVideoSettings;
    virtual RealVideoSettings GetRealVideo() const = 0;
    virtual void SetRealVideo(const RealVideoSettings& settings) = 0;
};

struct RealAudioSettings {
    std::int32_t flavour = 0;    // position in the codec's format list
    std::int32_t mode = 0;       // 0 music, 1 voice
    std::int32_t complexity = 1; // 0 low, 1 medium, 2 high
    friend bool operator==(const RealAudioSettings&, const RealAudioSettings&) = default;
};

class IRealAudioSettings : public virtual Object {
public:
    static constexpr GUID IID = IID_IRealAudioSettings;
    virtual RealAudioSettings GetRealAudio() const = 0;
    virtual void SetRealAudio(const RealAudioSettings& settings) = 0;
};

// How the AAC encoder's stream is framed: 0 inside the container, 2 as a raw ADTS stream (".aac").
constexpr std::int32_t kAacStreamInContainer = 0;
constexpr std::int32_t kAacStreamRaw = 2;

class IAACSettings : public virtual Object {
public:
    static constexpr GUID IID = IID_IAACSettings;
    virtual std::int32_t GetStreamFormat() const = 0;
    virtual void SetStreamFormat(std::int32_t format) = 0;
};

} // namespace media
