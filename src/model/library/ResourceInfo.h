#pragma once
// The description of a resource that the resources pane shows in its row and the information views
// print: each field present or absent, so that a view prints only what the kind knows.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class CResourceObject;

namespace qc::library {

// The values a kind knows of its medium (each kind fills those it has).
struct ResourceMediaFacts {
    int width = 0, height = 0;             // "ImageSizeCX", "ImageSizeCY"
    bool hasTransparency = false;          // "ImageHasTransparent"
    std::string videoCodec, audioCodec;    // "SrcVideoCodec", "SrcAudioCodec"
    double frameRate = 0.0;                // "SrcFramerate" ("SrcFrameRate" for movement maps)
    std::int64_t videoBitrate = 0;         // "SrcVideoBitrate"
    std::int32_t audioFrequency = 0;       // "SrcAudioFrequency"
    std::int32_t audioChannels = 0;        // "SrcAudioChannels"
    std::int64_t audioChannelMask = 0;     // "SrcAudioChannelMask"
    std::int64_t audioBitrate = 0;         // "SrcAudioBitrate"
    int sourceWidth = 0, sourceHeight = 0; // movement maps: "SrcCX", "SrcCY"
    int lutSize = 0;                       // "LUTSize"
    bool lutOneDimensional = false;        // the LUT's dimension value is 1
};

struct ResourceInfo {
    std::int32_t type = -1;
    std::optional<std::int64_t> size;
    std::optional<double> duration;
    std::optional<bool> transparency;
    std::string format;
    std::optional<std::pair<std::int32_t, std::int32_t>> frameSize;
    std::optional<double> frameRate;
    std::optional<std::int64_t> videoBitrate;
    std::string audioFormat;
    std::optional<std::int32_t> audioFrequency;
    std::optional<std::int32_t> audioChannels;
    std::optional<std::int64_t> audioChannelMask;
    std::optional<std::int64_t> audioBitrate;
};

ResourceInfo FillResourceInfo(const CResourceObject& resource);

} // namespace qc::library
