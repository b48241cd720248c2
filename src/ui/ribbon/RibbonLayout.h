#pragma once
// Every group and control of the main window's ribbon, tab by tab, on top of its frame: the
// project, scene, edit, view and editor tabs, the style groups the scene window shows for the
// selected object, the multicam, free-shape, curve-line and tracking tabs, the export tab with one
// format group per device, the conversion tab, the tools and the information tab.

#include <array>
#include <string>
#include <vector>

#include "ui/ribbon/RibbonFrame.h"

namespace qc::ui {

// Groups of the "Editor" tab that the scene window shows and hides.
constexpr UINT kGroupEditing = 22051, kGroupTools = 22049, kGroupRectangleStyle = 22054,
               kGroupEllipseStyle = 22055, kGroupLineStyle = 22053, kGroupFont = 22056,
               kGroupParagraph = 22048, kGroupTooltipStyle = 22057, kGroupQuickStyle = 22059;
// Colour contexts: the object kind whose colour pickers a group holds.
enum ColorContext : int {
    ColorContextNone = 0,
    ColorContextLine = 1,
    ColorContextRectangle = 2,
    ColorContextEllipse = 3,
    ColorContextText = 4,
    ColorContextTooltip = 5,
    ColorContextQuickStyle = 7,
    ColorContextTools = 8,
};

struct RibbonGroups {
    wk::RibbonGroup *tools = nullptr, *lineStyle = nullptr, *rectangleStyle = nullptr,
                    *ellipseStyle = nullptr, *tooltipStyle = nullptr, *quickStyle = nullptr,
                    *font = nullptr, *paragraph = nullptr;
    // One "Select output video format" group per device number that has formats.
    std::array<wk::RibbonGroup*, 17> exportFormats{};
};

// What the build leaves to the window.
struct RibbonLayout {
    wk::RibbonBar* ribbon = nullptr; // null: the ribbon could not be made, nothing else was
    RibbonTabs tabs;
    RibbonGroups groups;
    std::string exportTabCaption, exportTabTooltip;
    std::string exportSceneCaption, exportSceneTooltip;
};

// An export device and its output-format buttons, in the export tab's order.
struct ExportDevice {
    int number;
    const char* name;
    std::vector<UINT> formats;
};
const std::vector<ExportDevice>& ExportDevices();

// Builds the whole ribbon on the bars: the frame, every tab with its groups and controls, the
// tab-row controls and the quick-access bar, then selects the first tab.
void BuildRibbonLayout(wk::CommandBars& bars, const RibbonFrameInput& in, RibbonLayout& out);

} // namespace qc::ui
