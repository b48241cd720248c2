#pragma once
// The icon of a file in lists of files: by its extension, the index of the resource kind the file
// holds (0 image, 1 sound, 2 video, 5 LUT, 7 telemetry), -1 for an extension of no known kind.

#include <string>

namespace qc::settings {

int GetFileTypeIconIndex(const std::string& path);

} // namespace qc::settings
