#pragma once
// How the converter window's panes add their ribbon tabs: each pane builds its own tab, groups
// and controls from the named ids of ConverterIds.h through this builder, which gives every
// control its caption, tooltip and style and hands galleries and combo boxes to the galleries.

#include <array>

#include "platform/window/core/RibbonBar.h"
#include "ui/converter/ConverterWindow.h"
#include "ui/ribbon/RibbonGalleries.h"

namespace qc::ui {

struct ConverterRibbonBuild {
    wk::RibbonBar& ribbon;
    RibbonGalleries& galleries;
    std::array<wk::RibbonTab*, CMainDlg::TabSlotCount>& tabs;
    int language = 0;

    bool English() const { return language == 0; }
    // A control of the bar (null without a bar), its width given at 96 dpi.
    wk::BarControl* Add(wk::CommandBar* bar, int kind, UINT id, int style, bool beginGroup = false,
                        int width = 0, const char* className = nullptr);
    // A large button (icon with its caption below).
    wk::BarControl* Button(wk::CommandBar* bar, UINT id, bool beginGroup = false) {
        return Add(bar, wk::ControlButton, id, wk::ButtonIconAndCaptionBelow, beginGroup);
    }
    // The tab of a slot, with the id it carries and the caption of that id's string.
    wk::RibbonTab* Tab(int slot, UINT id);
    // The tools' run button: the export's id, with the words of Start conversion (no project is
    // exported here; "Export project" named one).
    void RunButton(wk::CommandBar* group);
    // A tab's closing group holding the run button.
    void ExportGroup(wk::RibbonTab* tab);
};

} // namespace qc::ui
