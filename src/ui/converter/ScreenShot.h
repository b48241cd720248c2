#pragma once
// Saving the editor panel's screenshots: a BGRA frame written in the format of ScreenShotFormat
// (0 BMP, 1 JPEG, 2 PNG, 3 GIF, any other PNG) as "<folder>/Screenshot_<n><ext>", each file made
// exclusively at the first free number, so a file another writer made meanwhile is never reused.

#include <cstdint>
#include <string>
#include <vector>

namespace qc::ui {

// ".bmp", ".jpg", ".png" or ".gif" for a ScreenShotFormat value (others ".png").
const char* ScreenShotExtension(int format);

// The encoded file of top-down BGRA rows; false when the encoder fails.
bool EncodeScreenShot(const std::uint8_t* bgra, int width, int height, int format,
                      std::vector<std::uint8_t>& out);
// A 24-bit bottom-up BMP of top-down BGRA rows.
std::vector<std::uint8_t> EncodeBmp24(const std::uint8_t* bgra, int width, int height);
// A GIF of top-down BGRA rows, its colours reduced to a 256-colour palette.
bool EncodeGif(const std::uint8_t* bgra, int width, int height, std::vector<std::uint8_t>& out);

// Writes the frame into the folder (a missing separator is added); the path written, or empty
// with the reason in *error (missing or read-only folder, encoder failure).
std::string SaveScreenShot(const std::uint8_t* bgra, int width, int height,
                           const std::string& folder, int format, std::string* error);

} // namespace qc::ui
