#pragma once
// The program's own image manager (its icons rendered from SVG resources), created on first use
// and released at shut-down, and the tests that tell SVG data apart from other pictures.

#include <cstddef>
#include <istream>

namespace wk {
class ImageManager;
}

namespace qc::ui {

// True when "<svg" occurs within the first 2048 bytes and "</svg>" within the last 2048 bytes.
bool IsSvgData(const void* data, std::size_t size);
// Reads the whole stream and applies the same test.
bool IsSvgStream(std::istream& stream);

// The program-wide image manager, created on first use.
wk::ImageManager* GetProgramImageManager();
// Removes its images, releases it and forgets it; nothing when it was never created.
void ReleaseProgramImageManager();
bool HasProgramImageManager();

} // namespace qc::ui
