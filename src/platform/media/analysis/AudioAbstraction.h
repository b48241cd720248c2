#pragma once
// The visualisation renderer of the abstraction objects: draws a preset's music-driven animation
// from blocks of 16-bit stereo sound into pictures of a frame format. The media layer only names
// the class and its interface; the renderer that draws with GL registers itself by the class id
// when the program starts (an unregistered class: REGDB_E_CLASSNOTREG from media::create).

#include <cstdint>
#include <string_view>

#include "platform/media/core/Object.h"

namespace media {

inline constexpr GUID CLSID_AudioAbstraction5{
    0x641312ED, 0x4F77, 0x4BD5, {0xB8, 0xEF, 0xD0, 0xBF, 0x28, 0x35, 0xE5, 0x11}};
inline constexpr GUID IID_IAudioAbstraction5{
    0x8097685F, 0xF098, 0x4118, {0xA7, 0xA0, 0x34, 0x08, 0x3C, 0xDC, 0x66, 0x10}};

// The largest preset file the renderer reads.
inline constexpr std::uint64_t kMaxAbstractionPresetBytes = std::uint64_t(4) << 20;

class IAudioAbstraction5 : public virtual Object {
public:
    static constexpr GUID IID = IID_IAudioAbstraction5;
    // The size of the pictures (each side 1..4096); E_INVALIDARG otherwise.
    virtual Result AttachFrameFormat(std::int32_t width, std::int32_t height) = 0;
    // Starts the renderer on the GL device named (empty: the running device) with the presets
    // folder; E_FAIL when no device runs or the device cannot make it. Needs a frame format.
    virtual Result Initialize(std::string_view presetsFolder, std::string_view deviceName) = 0;
    // The colour a picture starts from, 0x00BBGGRR.
    virtual Result SetBackgroundColor(std::uint32_t color) = 0;
    // Loads a preset file (a regular file of at most kMaxAbstractionPresetBytes); the renderer is
    // ready once it took the preset.
    virtual Result LoadPreset(std::string_view file) = 0;
    virtual bool IsReady() = 0;
    // Feeds `frames` stereo samples (interleaved, 16 bits) heard at timeMs and draws one picture
    // of the frame format into `pixels` (B, G, R, A; the bottom row first, row n at pixels + n *
    // stride, so a negative stride goes down in memory). E_FAIL when not ready or the device
    // stopped.
    virtual Result RenderFrame(const std::int16_t* samples, std::int32_t frames, double timeMs,
                               std::uint8_t* pixels, std::int32_t stride) = 0;
};

} // namespace media
