#pragma once
// Which of the pictures the windows use have a real picture: the program's own resource (an SVG
// that is not the build's placeholder, a PNG, a BMP or a zipped SVG) or an installed icon
// theme's picture (ThemeIconNames). The names come from the tables the program reads: the
// command icon tables, the names the build writes placeholders for, and the names of
// ThemeIconNames.

#include <string>
#include <vector>

#include "base/tables/IconTables.h"

namespace qc::ui {

// Pictures of the main window's ribbon commands that the shared command icon table gives none
// (the main window loads them after that table); ended by a row whose name is null.
extern const tables::IconTableRow RibbonCommandIcons[];

// Whether the name (without a look suffix) shows a real picture.
bool HasRealPicture(const std::string& name);
// The picture names the program's windows, ribbon, panes, galleries and thumbnails ask for,
// sorted, each once, without look suffixes ("_LIGHT", "_WHITE", "_BLACK").
std::vector<std::string> UsedPictureNames();
// The used names without a real picture (empty when every picture is real).
std::vector<std::string> MissingPictureNames();
// The name without its look suffix.
std::string PictureBaseName(const std::string& name);
// Logs, once per name for the run, that a placeholder is drawn for the name.
void NotePlaceholderShown(const std::string& name);

} // namespace qc::ui
