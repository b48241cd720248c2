#pragma once
// The main window's ribbon: its window, the bar and the tabs and groups the window and its
// helpers show, hide, select and caption, and whether a change of tab runs its reaction. Filled
// when the ribbon is built; every pointer stays null when it could not be made.

#include <array>

#include "platform/window/core/RibbonBar.h"

namespace qc::ui {

struct CMainRibbon {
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
    wk::RibbonWindow m_wndRibbon;
};

} // namespace qc::ui
