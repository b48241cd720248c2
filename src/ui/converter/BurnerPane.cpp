// The disc burner's pane: its ribbon tab (project type, files, disc) and their commands, handed
// to the burner's page while its tab is shown.

#include "ui/converter/ConverterPages.h"
#include "ui/converter/ConverterWindow.h"

#include "settings/params/AppParams.h"
#include "ui/converter/ConverterIds.h"
#include "ui/converter/ConverterRibbonBuild.h"
#include "ui/converter/ConverterTables.h"
#include "ui/converter/ConverterTexts.h"

namespace qc::ui {

using namespace converterids;

// Builds the disc burner's ribbon tab and passes its commands to the burner page. A command
// reaches the page only while that page exists and the burner mode is active; the bars are
// refreshed afterwards either way. The update handlers apply the same test and also ask the page
// or the running activity, so a button is greyed when its command would not be taken.
void CMainDlg::BuildBurnerTab(ConverterRibbonBuild& b) {
    wk::RibbonTab* t = b.Tab(TabBurner, kTabBurner);
    wk::RibbonGroup* types = t->AddGroup(kGroupBurnerTypes, Text(kGroupBurnerTypes));
    b.Button(types, ID_DATA_BURNING);
    b.Button(types, ID_DVD_BURNING);
    wk::RibbonGroup* files = t->AddGroup(kGroupBurnerFiles, Text(kGroupBurnerFiles));
    for (UINT id :
         {ID_ADD_FILES, ID_ADD_FOLDER, ID_CREATE_DISC_FOLDER, ID_CLOSE_FILES, ID_CLOSE_ALL_FILES})
        b.Button(files, id, id == ID_CLOSE_FILES);
    wk::RibbonGroup* disc = t->AddGroup(kGroupBurnerDisc, Text(kGroupBurnerDisc));
    b.Button(disc, ID_ERASE_DISC);
    b.Button(disc, ID_BURN_DISC);
    // Hidden at first; ShowCommandBarControl can reveal it by its id.
    if (auto* c = b.Button(disc, ID_CANCEL_BURNING))
        c->SetVisible(false);
}

void CMainDlg::OnBurnerProjectType(UINT id) {
    if (m_pBurner && GetActiveMode() == kModeBurner)
        m_pBurner->SetProjectType(id == ID_DVD_BURNING ? burner::kProjectDvd
                                                       : burner::kProjectData);
    RefreshCommandBars();
}

void CMainDlg::OnUpdateBurnerProjectType(wk::CmdUI* ui) {
    const bool shown = m_pBurner && GetActiveMode() == kModeBurner && !Busy();
    ui->Enable(shown);
    // The check follows the page's project type even while the buttons are greyed, so the current
    // choice stays visible.
    ui->SetCheck(m_pBurner &&
                 m_pBurner->GetProjectType() ==
                     (ui->m_nID == ID_DVD_BURNING ? burner::kProjectDvd : burner::kProjectData));
}

void CMainDlg::OnBurnerDiscCommand(UINT id) {
    if (m_pBurner && GetActiveMode() == kModeBurner)
        m_pBurner->SendMessage(wk::WM_COMMAND, id, 0);
    RefreshCommandBars();
}

void CMainDlg::OnUpdateBurnerDiscCommand(wk::CmdUI* ui) {
    // A running conversion blocks the disc commands except Cancel; the page has the last word on
    // each of them, Cancel included.
    ui->Enable(m_pBurner && GetActiveMode() == kModeBurner &&
               (ui->m_nID == ID_CANCEL_BURNING || !(GetActivity() & kActivityConverting)) &&
               m_pBurner->IsDiscCommandEnabled(ui->m_nID));
}

void CMainDlg::ShowCommandBarControl(UINT id, bool show) {
    // Without a ribbon, or with an id it does not hold, the call does nothing.
    if (wk::BarControl* c = m_pRibbonBar ? m_pRibbonBar->FindControl(id) : nullptr)
        c->SetVisible(show);
}

void CMainDlg::EnableBurnerTabs(bool enable) {
    // Slots whose tab was not built are empty and are skipped.
    for (int slot : {TabDevices, TabFormats, TabInformation, TabDownloader, TabStabilization})
        if (m_Tabs[size_t(slot)])
            m_Tabs[size_t(slot)]->SetEnabled(enable);
}

} // namespace qc::ui
