#pragma once
// The icons of a freedesktop icon theme that stand for the program's own pictures where the tree
// holds none (the build's placeholders), chosen by what each command does.

#include <string_view>

namespace qc::ui {

struct ThemeIconName {
    const char* resource; // the program's picture name, without a theme suffix
    const char* icon;     // the freedesktop icon name
};

// The icon name for a picture, or null when no icon fits it.
const char* FindThemeIconName(std::string_view resource);
int ThemeIconNameCount();
const ThemeIconName& ThemeIconNameAt(int index);

} // namespace qc::ui
