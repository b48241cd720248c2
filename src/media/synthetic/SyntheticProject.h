#pragma once
// A project made of numbers, for checking what the file emulator serves: scenes of given durations
// and "Enabled" flags, whose pictures and sound can be computed from their position alone.
//
// Picture: frame n of the project (counted over every scene, enabled or not, from 0) is a BGRA
// picture whose row y (from the top) holds blue = n & 0xFF, green = (n >> 8) & 0xFF, red = y & 0xFF
// and the alpha of the description in every pixel, so a wrong, repeated or upside-down frame shows.
// Sound: sample k of scene s (counted from 1) is (1000 * s + k) mod 65536 as signed 16-bit, on
// every channel.

#include <cstdint>
#include <vector>

#include "media/emulator/Playback.h"

namespace qc {

struct SyntheticSceneSpec {
    std::int32_t frames = 0;
    bool enabled = true;
};

struct SyntheticProjectDesc {
    std::int32_t width = 320;
    std::int32_t height = 240;
    double frameRate = 30;
    std::int32_t sampleRate = 48000;
    std::int32_t channels = 2; // 0: no sound
    std::vector<SyntheticSceneSpec> scenes;
    std::uint8_t alpha = 0xFF;             // of the drawn pictures
    std::uint32_t background = 0xFF000000; // ARGB of the scene background
    std::int32_t processingMode = kPlaybackCpu;
};

// What a synthetic scene was asked to do, for tests.
struct SyntheticSceneLog {
    std::int32_t currentFrame = -1; // last SetCurrentTime
    std::int32_t resets = 0;        // ResetObjectsFrameState
    std::int32_t cacheReleases = 0; // ReleaseObjectCaches
    std::int32_t mediaReleases = 0; // ReleaseObjectMedia
    std::int32_t renders = 0;
    std::int32_t texturedRenders = 0; // into an image in video memory
    SceneRenderSwitches lastSwitches;
    double lastScale = 0;
};

// The colour (0xAARRGGBB) of row y of frame n, and the value of sample k of scene s (from 1).
std::uint32_t SyntheticPixel(std::int64_t frame, std::int32_t row, std::uint8_t alpha = 0xFF);
std::int16_t SyntheticSample(std::int32_t scene, std::int64_t sample);

class CSyntheticProject;
PlaybackProjectRef CreateSyntheticProject(const SyntheticProjectDesc& desc);
// The log of scene `index` of a project made by CreateSyntheticProject (null for another project).
const SyntheticSceneLog* GetSyntheticSceneLog(IPlaybackProject* project, std::int32_t index);

} // namespace qc
