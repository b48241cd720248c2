#pragma once
// What the desktop knows of a kind of file by its name alone: the content type that
// shared-mime-info guesses for a file named "any" plus the extension (the file need not exist and
// is never read), its description ("PNG image") and the freedesktop icon that stands for it, as an
// SVG of the installed icon theme.

#include <string>

namespace qc::ui {

struct ShellTypeInfo {
    std::string contentType; // "image/png"; "application/octet-stream" when unknown
    std::string typeName;    // the type's description in the desktop's language
    std::string iconName;    // the freedesktop icon found in the theme ("image-png"), or ""
    std::string iconSvg;     // that icon's picture, or "" (none installed)
};

// The extension with or without its dot ("" gives the type of a name without one).
ShellTypeInfo GetShellTypeInfo(const std::string& extension);

} // namespace qc::ui
