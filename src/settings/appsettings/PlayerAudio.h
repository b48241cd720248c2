#pragma once
// Every window that plays media sets its player's audio output and video window through these two
// functions, so that all players follow the same settings (the parameters AudioRender,
// AudioPlayerDevice and VolumeBalance). The player belongs to the media layer; what the functions
// need of it is the narrow interface below.

#include <cstdint>
#include <string>
#include <vector>

namespace qc::settings {

class IPlayerAudioOutput {
public:
    virtual ~IPlayerAudioOutput() = default;
    // A named 32-bit integer property of the player ("UseAudioAPI").
    virtual void SetInt32Property(const std::string& name, std::int32_t value) = 0;
    virtual void SetAudioDevice(std::int32_t device) = 0;
    // Balance and volume in hundredths of a decibel; -10000 is silence, a negative balance a
    // louder left channel.
    virtual void SetBalance(std::int32_t balance) = 0;
    virtual void SetVolume(std::int32_t volume) = 0;
    virtual void SetRendererKind(std::int32_t kind) = 0;
    // Shows the video in the window; a non-negative result code when it did.
    virtual std::int32_t AttachToWindow(void* window) = 0;
};

// The player's balance for VolumeBalance (-100 left to 100 right).
std::int32_t PlayerBalance(std::int32_t volumeBalance);
// The player's volume for a volume in percent and the mute flag.
std::int32_t PlayerVolume(std::int32_t volumePercent, bool mute);

// Sets the player's audio interface choice, output device, balance and volume; nothing without a
// player. AudioRender, when not decided yet, is decided here (1) and kept.
void ApplyPlayerAudioSettings(IPlayerAudioOutput* player, std::int32_t volumePercent, bool mute);

// Tries the renderer kinds in order until the player accepts the window with one; false without a
// player or when no kind works.
bool AttachPlayerToWindow(IPlayerAudioOutput* player, void* window,
                          const std::vector<std::int32_t>& rendererKinds);

} // namespace qc::settings
