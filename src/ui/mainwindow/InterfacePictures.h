#pragma once
// Pictures the main window puts into image lists besides the command icons: the application
// button's icon and a few popup-menu icons, and the theme-dependent pictures of the crop presets,
// the timeline window's layer list, the key-point editor and the docking-pane captions.

#include <string>
#include <vector>

#include "platform/window/core/ImageManager.h"
#include "platform/window/core/RibbonBar.h"

namespace qc::ui {

// A picture resource and the id it is registered under; svg: an SVG picture, else a PNG one.
struct PictureEntry {
    UINT id;
    std::string name;
    bool svg;
};

// The timeline window's layer pictures for a theme suffix ("_BLACK" ...; empty: the default look).
std::vector<PictureEntry> TimelinePictures(const std::string& suffix);
// The strip of pane pictures and the pane ids of its twelve squares.
std::string PaneStripName(const std::string& suffix);
const std::vector<UINT>& PaneStripIds();
// Ids of the squares of "TREE_MOREEFFECTS" (the ninth, 0x7FFFFFFF, belongs to no command) and of
// bitmap strip 144.
const std::vector<UINT>& MoreEffectsStripIds();
const std::vector<UINT>& StyleMenuStripIds();
// The crop presets' SVG pictures and the commands that show them.
struct CropPicture {
    const char* name;
    std::vector<UINT> ids;
};
const std::vector<CropPicture>& CropPresetPictures();

// The application button's icon (142, 32 pixels) and the popup-menu strips; the ribbon may be
// null (the pictures are registered all the same).
void LoadApplicationButtonIcons(wk::ImageManager& global, wk::RibbonBar* ribbon);
// The crop pictures into the global list; the timeline, key-point editor and pane lists when
// they exist (null: skipped).
void LoadInterfacePictures(wk::ImageManager& global, wk::ImageManager* timeline,
                           wk::ImageManager* keyPoints, wk::ImageManager* panes,
                           const std::string& suffix);

} // namespace qc::ui
