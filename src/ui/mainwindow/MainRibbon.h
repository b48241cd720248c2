#pragma once
// The main window's command bars and ribbon: the command-bars object, the ribbon's window, bar,
// galleries and the tabs and groups the window and its helpers show, hide, select and caption,
// whether a change of tab runs its reaction, and the refresh bookkeeping of the command states.
// Filled when the ribbon is built; every pointer stays null when it could not be made.

#include <array>
#include <memory>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/RibbonBar.h"
#include "ui/ribbon/RibbonGalleries.h"

namespace qc::ui {

struct CMainRibbon {
    std::unique_ptr<wk::CommandBars> m_CommandBarsStore;
    wk::CommandBars* m_pCommandBars = nullptr;
    wk::RibbonBar* m_pRibbonBar = nullptr;
    wk::RibbonTab *m_pTabProjects = nullptr, *m_pTabScenes = nullptr, *m_pTabEdit = nullptr,
                  *m_pTabView = nullptr, *m_pTabTools = nullptr, *m_pTabEditor = nullptr,
                  *m_pTabMulticam = nullptr, *m_pTabFreeShape = nullptr, *m_pTabCurveLine = nullptr,
                  *m_pTabTracking = nullptr, *m_pTabExport = nullptr, *m_pTabConversion = nullptr,
                  *m_pTabInformation = nullptr;
    wk::RibbonGroup *m_pGroupTools = nullptr, *m_pGroupLineStyle = nullptr,
                    *m_pGroupRectangleStyle = nullptr, *m_pGroupEllipseStyle = nullptr,
                    *m_pGroupTooltipStyle = nullptr, *m_pGroupQuickStyle = nullptr,
                    *m_pGroupFont = nullptr, *m_pGroupParagraph = nullptr;
    std::array<wk::RibbonGroup*, 17> m_pExportFormatGroups{};
    // The tab selected before the current one.
    wk::RibbonTab* m_pPreviousTab = nullptr;
    // The application menu's recent-documents list (owned by the menu), or null.
    wk::BarControl* m_pRecentFileList = nullptr;
    // Off while the window itself shows, hides or selects tabs: the change runs no reaction.
    bool m_TabChangeReaction = true;
    // The application menu and the add-object menu are being filled; the ribbon is built.
    bool m_bLoadingAppMenu = false;
    bool m_bLoadingAddObjectMenu = false;
    bool m_bRibbonReady = false;
    // The ribbon was minimised for a small screen.
    bool m_MinimizedRibbon = false;
    // A refresh of the command states waits for the idle pass; the refreshes made.
    bool m_bUpdatePending = false;
    int m_CommandBarUpdates = 0;
    RibbonGalleries m_Galleries;
    wk::RibbonWindow m_wndRibbon;
    bool m_bRepositioning = false;
};

} // namespace qc::ui
