#pragma once
// The colour sets of the galleries: eight theme grids (ten base colours in six shade rows), the
// ten standard colours and the fifteen background (highlight) colours. The colour pickers of the
// ribbon and the picker buttons of the dialogs share these tables.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/core/Gallery.h"

namespace qc::ui {

inline constexpr int kColorThemeCount = 8;

// The colour lightened (percent > 0) or darkened (percent < 0) in the HSL model; 0 keeps it.
std::uint32_t ShadeColor(std::uint32_t rgb, int percent);
// The name of a theme grid cell, e.g. "White, Background 1, Darker 5%".
std::string ThemeColorName(int theme, int row, int column);
// The caption of a theme's grid ("Office Colors Theme" ...), empty outside 0 to 7.
const char* ThemeGalleryCaption(int theme);

// Append the 60 cells of the theme's grid (row by row), the ten standard colours, or the fifteen
// background colours (tooltips from the string table through text, which may be empty).
void AddThemeColorItems(wk::GalleryItems& items, int theme);
void AddStandardColorItems(wk::GalleryItems& items);
void AddBackgroundColorItems(wk::GalleryItems& items,
                             const std::function<std::string(unsigned)>& text = {});

} // namespace qc::ui
