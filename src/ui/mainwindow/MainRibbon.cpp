/*
 * Maps the three tabs that the window's helpers name to the ribbon's tab pointers and shows,
 * captions or selects them. TabOf answers null for a tab that was not made, and the methods that
 * use it test for that before acting. Both selections run inside a QuietTabChange, so
 * ReactsToTabChange is false while the bar changes its tab.
 */
#include "ui/mainwindow/MainRibbon.h"

namespace qc::ui {

wk::RibbonTab* CMainRibbon::TabOf(MainTab tab) const {
    switch (tab) {
    case MainTab::Export:
        return m_pTabExport;
    case MainTab::Conversion:
        return m_pTabConversion;
    case MainTab::Tracking:
        return m_pTabTracking;
    }
    return nullptr;
}

bool CMainRibbon::IsTabSelected(MainTab tab) const {
    wk::RibbonTab* t = TabOf(tab);
    return t && m_pRibbonBar && m_pRibbonBar->GetSelectedTab() == t;
}

void CMainRibbon::ShowTab(MainTab tab, bool shown) {
    if (wk::RibbonTab* t = TabOf(tab))
        t->SetVisible(shown);
}

void CMainRibbon::SetTabTexts(MainTab tab, const std::string& tooltip, const std::string& caption) {
    if (wk::RibbonTab* t = TabOf(tab)) {
        t->SetTooltip(tooltip);
        t->SetCaption(caption);
    }
}

bool CMainRibbon::SelectTabQuietly(MainTab tab) {
    wk::RibbonTab* t = TabOf(tab);
    if (!t || !m_pRibbonBar)
        return false;
    // Must be a named local: its destructor puts the earlier reaction state back at the return,
    // after SelectTab has run.
    QuietTabChange quiet(*this);
    m_pRibbonBar->SelectTab(m_pRibbonBar->IndexOfTab(t));
    return true;
}

bool CMainRibbon::ShowExportTab() {
    return SelectTabQuietly(MainTab::Export);
}

bool CMainRibbon::RestorePreviousTab() {
    if (!m_pPreviousTab || !m_pRibbonBar)
        return false;
    QuietTabChange quiet(*this);
    m_pRibbonBar->SelectTab(m_pRibbonBar->IndexOfTab(m_pPreviousTab));
    return true;
}

void CMainRibbon::EnableRecentFiles(bool enabled) {
    if (m_pRecentFileList)
        m_pRecentFileList->SetEnabled(enabled);
}

} // namespace qc::ui
