#pragma once
// The main window's command bars and ribbon: the command-bars object, the ribbon's window, bar,
// galleries and the tabs and groups the window and its helpers show, hide, select and caption,
// whether a change of tab runs its reaction, and the refresh bookkeeping of the command states.
// Filled when the ribbon is built; every pointer stays null when it could not be made. The
// window's helpers change it through its verbs (show, caption and select a tab, restore the tab
// before, a quiet tab change); the reaction switch and the previous tab are its own.

#include <array>
#include <memory>
#include <string>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/RibbonBar.h"
#include "ui/ribbon/RibbonGalleries.h"

namespace qc::ui {

// The tabs the window's helpers show, hide, caption and select by name.
enum class MainTab { Export, Conversion, Tracking };

class CMainRibbon {
public:
    // While one lives, the window's own showing, hiding and selecting of tabs runs no reaction;
    // the reaction is as it was before once it goes.
    class QuietTabChange {
    public:
        explicit QuietTabChange(CMainRibbon& ribbon)
            : m_Ribbon(ribbon), m_Before(ribbon.m_TabChangeReaction) {
            ribbon.m_TabChangeReaction = false;
        }
        ~QuietTabChange() { m_Ribbon.m_TabChangeReaction = m_Before; }
        QuietTabChange(const QuietTabChange&) = delete;
        QuietTabChange& operator=(const QuietTabChange&) = delete;

    private:
        CMainRibbon& m_Ribbon;
        bool m_Before;
    };

    // Whether a change of tab runs its reaction now (no quiet change in progress).
    bool ReactsToTabChange() const { return m_TabChangeReaction; }
    // The tab selected before the current one (null before any change).
    wk::RibbonTab* PreviousTab() const { return m_pPreviousTab; }
    void SetPreviousTab(wk::RibbonTab* tab) { m_pPreviousTab = tab; }

    // Each of these does nothing for a tab (or a bar) that could not be made.
    bool HasTab(MainTab tab) const { return TabOf(tab) != nullptr; }
    // Whether the tab is the one selected (false without it or a bar).
    bool IsTabSelected(MainTab tab) const;
    void ShowTab(MainTab tab, bool shown);
    void SetTabTexts(MainTab tab, const std::string& tooltip, const std::string& caption);
    // Selects the tab quietly; false when there is no such tab or no bar.
    bool SelectTabQuietly(MainTab tab);
    // Shows the export tab and selects it quietly.
    bool ShowExportTab();
    // Selects the tab before the current one quietly; false when there is none (or no bar).
    bool RestorePreviousTab();
    // The application menu's recent-documents list takes clicks or not.
    void EnableRecentFiles(bool enabled);
    // Redraws the ribbon's window.
    void Refresh() { m_wndRibbon.Refresh(); }

    // ---- the parts, filled as the ribbon is built ----------------------------------------------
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
    // The application menu's recent-documents list (owned by the menu), or null.
    wk::BarControl* m_pRecentFileList = nullptr;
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

private:
    wk::RibbonTab* TabOf(MainTab tab) const;

    wk::RibbonTab* m_pPreviousTab = nullptr;
    // Off while the window itself shows, hides or selects tabs (QuietTabChange).
    bool m_TabChangeReaction = true;
};

} // namespace qc::ui
