#pragma once
// The plain-text report of a media file that the file information dialogs show, and the neutral
// stream record it (and the timeline's stream cards) read: a descriptor of either kind is first
// turned into a TMediaStreamsView.

#include <functional>
#include <string>
#include <vector>

#include "model/filedesc/MediaInfo.h"

class CFileDesc;

struct TMediaStreamsView {
    std::string Path;
    std::vector<TVideoStreamInfo> Video;
    std::vector<TAudioStreamInfo> Audio;
    // The file's tag of a name; false when absent. Empty when the descriptor has no open media
    // file (the report then leaves out its tag section).
    std::function<bool(const std::string& name, std::string* value)> FindTag;
};

TMediaStreamsView MediaStreamsOf(const CFileDesc& desc);

// The size in bytes of the file at path, 0 when it cannot be read.
std::uint64_t GetFileSizeByPath(const std::string& path);

// Lines end with "\r\n"; labels come from the string table.
std::string BuildMediaInfoText(const TMediaStreamsView& view);
std::string BuildMediaInfoText(const CFileDesc& desc);
