#pragma once
// The frame of the main window's ribbon: the ribbon bar itself, the application button with
// its menu, the tabs in order with their starting states, the controls on the right of the tab
// row and the quick-access bar with its reset state.

#include <functional>
#include <string>

#include "platform/window/core/RibbonBar.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

// Ids of the frame.
constexpr UINT kAppMenuId = 146;
constexpr UINT kTabProjects = 22010, kTabScenes = 22030, kTabEdit = 22120, kTabView = 22090,
               kTabEditor = 22050, kTabMulticam = 22450, kTabFreeShape = 28489,
               kTabTracking = 22318, kTabExport = ID_PROJECT_BUILDPROJECT, kTabConversion = 25007,
               kTabTools = 22130, kTabExtra = 22300;
constexpr UINT kCurveLineCaptionId = 22182, kObjectSettingsCaptionId = 26064;
constexpr UINT kRecentDocuments = ID_RECENT_DOCUMENTS, kCloseApplication = ID_CLOSE_APPLICATION;
constexpr UINT kPanesManager = ID_PANES_MANAGER, kExpandRibbon = ID_EXPAND_RIBBON,
               kMinimizeRibbon = ID_MINIMIZE_RIBBON, kOptions = ID_APP_SETTINGS,
               kAbout = ID_INFORMATION_HELP;

// The tabs as built; a tab whose creation failed stays null.
struct RibbonTabs {
    wk::RibbonTab *projects = nullptr, *scenes = nullptr, *edit = nullptr, *view = nullptr,
                  *editor = nullptr, *multicam = nullptr, *freeShape = nullptr,
                  *curveLine = nullptr, *tracking = nullptr, *exportTab = nullptr,
                  *conversion = nullptr, *tools = nullptr, *extra = nullptr;
};

struct RibbonFrameInput {
    // The string-table text of an id ("tooltip\ncaption" or a caption alone); empty when none.
    std::function<std::string(UINT)> text;
    bool rightToLeft = false;
    bool animation = true;
    // Set while the application menu is loaded (the creation hook looks at it).
    bool* loadingAppMenu = nullptr;
    // Set while the "Add object" menu is loaded.
    bool* loadingAddObjectMenu = nullptr;
    // The colour context, set before each group whose colour pickers take it.
    int* colorContext = nullptr;
    // A text of the interface language by key; false when the language lacks the key.
    std::function<bool(const char* key, std::string& text)> languageText;
    // The program-wide screen width in pixels (0: unknown), the DPI and the interface language
    // number.
    int screenWidth = 0;
    int dpi = 96;
    int languageNumber = 1;
    // Called for every control added to a group (galleries, pickers and combos are finished
    // here).
    std::function<void(wk::CommandBar* bar, wk::BarControl* control)> controlAdded;
};

// The caption part of a string-table text (after the line break) and the tooltip part.
std::string CaptionPart(const std::string& text);
std::string TooltipPart(const std::string& text);

// Adds the ribbon to the bars with its application button (when menu 146 loads) and sets its
// switches. Null when the ribbon could not be made.
wk::RibbonBar* AddRibbonFrame(wk::CommandBars& bars, const RibbonFrameInput& in);
// Adds the tabs in order with their starting states; groups are added by the caller.
void AddRibbonTabs(wk::RibbonBar& ribbon, const RibbonFrameInput& in, RibbonTabs& tabs);
// The right-aligned controls of the tab row, then the quick-access bar and its reset state.
void AddTabRowAndQuickAccess(wk::RibbonBar& ribbon, const RibbonFrameInput& in);
// The last steps: no minimum width, the ribbon draws the frame, the first tab is selected.
void FinishRibbonFrame(wk::RibbonBar& ribbon);

// Narrow screens: a screen width above 0 and at most 1280 pixels at 96 DPI (scaled to dpi).
bool IsNarrowScreen(int screenWidth, int dpi);
// Gives 22128, 28020 and 28021 their short language captions (when the language has the key)
// and the font combos 28010, 28012 and 28013 their width: 80 pixels on a narrow screen, else 140.
// languageText returns false for a key the language lacks.
void ApplyNarrowScreenRule(
    wk::RibbonBar& ribbon, int screenWidth, int dpi,
    const std::function<bool(const char* key, std::string& text)>& languageText);

} // namespace qc::ui
