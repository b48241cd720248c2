#pragma once
// Puts icons into image managers under command ids. Icons are resources of the current resource
// store (ResourceStore::Current()): SVG pictures (type "SVG", or a "ZIP" resource of the same name
// whose first entry is the SVG) and PNG strips (type "PNG") cut into square pictures. Every name is
// tried with the current theme suffix first; SVG icons fall back to the plain name. A null image
// manager means the global one.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/tables/IconTables.h"
#include "platform/window/core/ImageManager.h"

namespace qc::ui {

// Rows of windows whose buttons change picture with their state (play and pause). A table ends
// with a row whose name is null.
struct CommandIconRow {
    const char* IconName;
    std::int32_t CommandId;
    std::int32_t Variant; // 0 the normal picture, 1 the alternative one
    int IsSvg;
};

// The theme suffix ("_LIGHT", "_WHITE", "_BLACK" or empty) appended to icon names.
void SetIconThemeSuffix(std::string suffix);
const std::string& GetIconThemeSuffix();

// Adds one SVG resource as the vector picture of a command; non-zero on success.
BOOL AddSvgIconToImageManager(wk::ImageManager* manager, const char* type, const std::string& name,
                              UINT command, int width, int state);
// Loads every row, or with a filter other than 0 the rows whose ids contain it.
void LoadSvgIcons(wk::ImageManager* manager, const tables::IconTableRow* table, UINT filter);
// Loads the rows of a variant, or with a filter only those of that command.
void LoadSvgCommandIcons(wk::ImageManager* manager, const CommandIconRow* table, UINT filter,
                         int variant);
// Reloads the picture of one command for one variant (the first matching row).
void LoadSvgIconsSized(wk::ImageManager* manager, const CommandIconRow* table, UINT command,
                       int variant);
// The icons of the parameter changing modes and the property list's reset buttons.
void LoadParamChangingModeIcons(wk::ImageManager* manager);
// Adds the pictures of a PNG strip under the ids, scaled to the display: the target height is
// (16 - 2 x margin) at 96 DPI; a strip more than 2 pixels off is resized. Non-zero when pictures
// were added.
BOOL LoadIconStrip(wk::ImageManager* manager, const std::string& name, const UINT* ids, int count,
                   int margin, int state);

// A picture resource as a BGRA image: the "PNG" resource of the name, else its "BITMAP" resource (a
// BMP file), else an "SVG" resource of the name drawn at its own size (the placeholders the build
// writes for raster pictures); empty when none loads.
gfx::Image LoadPictureResource(const std::string& name);
// Picture `index` of a strip named "NAME:INDEX" or "NAME:INDEX:WIDTH" (pictures WIDTH wide, else
// as wide as the strip is high), from LoadPictureResource; empty when the key, the strip or the
// index does not give one. A fit size other than 0 x 0 scales the picture to fit inside it.
gfx::Image LoadStripPicture(const std::string& key, SIZE fit = {0, 0});
// A picture stretched from 96 DPI to the display's; unchanged at 96 DPI or when it cannot be
// stretched.
gfx::Image StretchToDpi(const gfx::Image& picture);
// A picture resampled to another size; empty when it cannot be made.
gfx::Image ResizePicture(const gfx::Image& picture, int width, int height);

// The icon themes whose pictures (by the freedesktop names of ThemeIconNames) replace the build's
// placeholders and stand for pictures the tree does not hold, searched in order: Breeze, then
// Adwaita, unless set. An empty root (or list) means none.
void SetFreedesktopIconRoot(std::string root);
void SetThemeIconRoots(std::vector<std::string> roots);
// The installed theme's picture for a picture name (a theme suffix dropped; "_BLACK" gets light
// ink), its colour scheme resolved; nothing when no icon fits the name or none is installed.
std::optional<std::string> ThemePicture(const std::string& name);
// The installed theme's picture of a freedesktop icon name ("folder", "video-mp4"), its colour
// scheme resolved; nothing when the themes hold none or the name is not a plain name.
std::optional<std::string> FreedesktopPicture(const std::string& icon, bool dark = false);
// A raster picture or strip the program has none of, made of the installed theme's pictures:
// picture i of the strip from the name "NAME:i" of ThemeIconNames, else from NAME, each drawn at
// the size the build's stand-in gives a picture; empty when the themes give none or the name's
// stand-in is not a strip.
gfx::Image ThemeStripPicture(const std::string& name);
// A theme SVG with each element's "currentColor" replaced by the colour of its
// ".ColorScheme-..." class (the text colour without a class); dark: light ink for dark text.
std::string ResolveThemeColours(std::string svg, bool dark);
// Whether the program holds no picture of its own under the name (none, or the build's
// placeholder).
bool IsPlaceholderPicture(const std::string& name);

// An icon of the "SVG" resource at the size, owned by the caller; null when the resource is
// missing or not an SVG picture.
std::unique_ptr<wk::Icon> LoadSvgIcon(const std::string& name, int size);

} // namespace qc::ui
