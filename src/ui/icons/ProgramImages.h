#pragma once
// The program's own image manager (its icons rendered from SVG resources), created on first use
// and released at shut-down, and the tests that tell SVG data apart from other pictures.

#include <cstddef>
#include <istream>

namespace wk {
class ImageManager;
}

namespace qc::ui {

// The SVG reader's test (qc::svg::IsSvgData): "<svg" near the start and "</svg>" near the end.
bool IsSvgData(const void* data, std::size_t size);
// Reads the whole stream and applies the same test.
bool IsSvgStream(std::istream& stream);

// Makes the window layer draw SVG pictures through the program's own reader (in place of the
// backend's rasteriser): each picture is read, rendered at the size asked for, copied out and
// freed again.
void InstallProgramSvgRasterizer();

// The program-wide image manager, created on first use.
wk::ImageManager* GetProgramImageManager();
// Removes its images, releases it and forgets it; nothing when it was never created.
void ReleaseProgramImageManager();
bool HasProgramImageManager();

} // namespace qc::ui
