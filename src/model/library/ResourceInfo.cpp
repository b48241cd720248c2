/*
 * Builds a plain description of one resource from the object itself and the facts its kind reports
 * about its medium. DescribeMedia fills a local facts record once, then a switch on the type
 * copies over only the values that make sense for that kind. Fields that are not copied stay
 * absent, or empty for texts, so an unlisted type yields nothing but its number.
 */
#include "model/library/ResourceInfo.h"

#include <cctype>

#include "model/library/ResourceObject.h"

namespace qc::library {

namespace {

// The kind's own extension in upper case without its dot.
std::string ExtensionText(const CResourceObject& resource) {
    std::string text = resource.GetFileExtension(-1);
    if (!text.empty())
        text.erase(0, 1);
    // The cast to unsigned char matters because toupper is undefined for negative values, which a
    // plain char may hold; ".png" ends up as "PNG".
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void FillAudio(ResourceInfo& info, const ResourceMediaFacts& facts, std::string format) {
    info.audioFormat = std::move(format);
    info.audioFrequency = facts.audioFrequency;
    info.audioChannels = facts.audioChannels;
    info.audioChannelMask = facts.audioChannelMask;
    // Integer division drops the remainder, so 127999 becomes 127. An unknown bitrate of 0 is
    // still stored as a present 0.
    info.audioBitrate = facts.audioBitrate / 1000;
}

} // namespace

ResourceInfo FillResourceInfo(const CResourceObject& resource) {
    ResourceInfo info;
    info.type = resource.GetObjectType();
    ResourceMediaFacts facts;
    resource.DescribeMedia(facts);
    const auto picture = [&] {
        info.transparency = facts.hasTransparency;
        info.frameSize = std::pair(facts.width, facts.height);
    };
    switch (info.type) {
    case kResourceImage:
        info.format = ExtensionText(resource);
        info.size = resource.m_nMediaSize;
        picture();
        break;
    case kResourceAudio:
        FillAudio(info, facts,
                  facts.audioCodec.empty() ? ExtensionText(resource) : facts.audioCodec);
        info.size = resource.m_nMediaSize;
        info.duration = resource.GetDuration();
        break;
    case kResourceVideo:
        info.format = facts.videoCodec.empty() ? ExtensionText(resource) : facts.videoCodec;
        info.size = resource.m_nMediaSize;
        picture();
        info.frameRate = facts.frameRate;
        info.videoBitrate = facts.videoBitrate / 1000;
        info.duration = resource.GetDuration();
        // Without an audio codec name the audio fields stay absent; unlike for sounds, the file
        // extension is no substitute here, as it already serves the video format.
        if (!facts.audioCodec.empty())
            FillAudio(info, facts, facts.audioCodec);
        break;
    case kResourceAnimation:
        info.transparency = true;
        info.frameSize = std::pair(facts.width, facts.height);
        info.frameRate = facts.frameRate;
        info.duration = resource.GetDuration();
        break;
    case kResourceMoveMap:
        info.frameSize = std::pair(facts.sourceWidth, facts.sourceHeight);
        info.frameRate = facts.frameRate;
        break;
    case kResourceLUT: {
        info.format = ExtensionText(resource);
        const std::int64_t n = facts.lutSize;
        // Worked out from the table's dimensions and not from the file: a size of 33 gives 33 * 33
        // * 33 * 12 = 431244 in three dimensions and 33 * 12 = 396 in one. The 64-bit n keeps the
        // cube from overflowing an int.
        info.size = facts.lutOneDimensional ? n * 12 : n * n * n * 12;
        // The pair holds the number of dimensions and the table size here, for example (3, 33),
        // not a width and a height.
        info.frameSize = std::pair(facts.lutOneDimensional ? 1 : 3, facts.lutSize);
        break;
    }
    case kResourceMulticam:
        info.duration = resource.GetDuration();
        break;
    case kResourceTelemetry:
        info.size = resource.m_nMediaSize;
        break;
    default:
        break;
    }
    return info;
}

} // namespace qc::library
