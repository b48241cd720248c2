// The downloader's pane: its ribbon tab (the link and folder boxes, Download and Browse), their
// commands and the ports the downloader's page reaches the window through.

#include "ui/converter/ConverterPages.h"
#include "ui/converter/ConverterWindow.h"

#include "settings/params/AppParams.h"
#include "ui/converter/ConverterIds.h"
#include "ui/converter/ConverterRibbonBuild.h"
#include "ui/converter/ConverterTables.h"
#include "ui/converter/ConverterTexts.h"
#include "ui/downloader/Downloader.h"

namespace qc::ui {

using namespace converterids;

void CMainDlg::BuildDownloaderTab(ConverterRibbonBuild& b) {
    // The downloader's page is filled by the downloader; its tab holds its commands.
    wk::RibbonTab* t = b.Tab(TabDownloader, kTabDownloader);
    wk::RibbonGroup* g = t->AddGroup(kGroupDownloader, Text(kGroupDownloader));
    b.Add(g, wk::ControlEdit, ID_DOWNLOAD_URL, wk::ButtonCaption, false, 650);
    // The box opens with the stored output folder. Add can hand back null, so the text is set only
    // when a control came back.
    if (auto* c = b.Add(g, wk::ControlEdit, ID_DOWNLOAD_FOLDER, wk::ButtonCaption, false, 650))
        c->SetEditText(settings::GetAppParams().WebOutputFolder);
    b.Add(g, wk::ControlButton, ID_DOWNLOAD_NOW, wk::ButtonIconAndCaption, true);
    b.Add(g, wk::ControlButton, ID_DOWNLOAD_BROWSE, wk::ButtonIconAndCaption);
    m_nStartSlot = TabDownloader;
}

// Other ids fall through without effect, and so do both commands while there is no downloader.
void CMainDlg::OnDownloaderCommand(UINT id) {
    if (!m_pDownloader)
        return;
    if (id == ID_DOWNLOAD_NOW)
        m_pDownloader->Panel().DownloadRibbonUrl();
    else if (id == ID_DOWNLOAD_BROWSE)
        m_pDownloader->Panel().BrowseOutputFolder();
}

// The null test comes first because Panel() is reached through the downloader; without one the
// commands are greyed, as they are while a request runs.
void CMainDlg::OnUpdateDownloaderCommand(wk::CmdUI* ui) {
    ui->Enable(m_pDownloader && !m_pDownloader->Panel().IsRequestRunning());
}

// An empty result can mean no ribbon, no link box or an empty box; a caller cannot tell them
// apart.
std::string CMainDlg::GetRibbonUrl() {
    wk::BarControl* c = m_pRibbonBar ? m_pRibbonBar->FindControl(ID_DOWNLOAD_URL) : nullptr;
    return c ? c->GetEditText() : std::string();
}

void CMainDlg::SetRibbonUrl(const std::string& text) {
    if (wk::BarControl* c = m_pRibbonBar ? m_pRibbonBar->FindControl(ID_DOWNLOAD_URL) : nullptr)
        c->SetEditText(text);
    RefreshCommandBars();
}

// The text is read back from the settings, so the new folder must be stored there before this is
// called.
void CMainDlg::OnOutputFolderChanged() {
    if (wk::BarControl* c = m_pRibbonBar ? m_pRibbonBar->FindControl(ID_DOWNLOAD_FOLDER) : nullptr)
        c->SetEditText(settings::GetAppParams().WebOutputFolder);
    RefreshCommandBars();
}

bool CMainDlg::IsConverting() {
    return (GetActivity() & kActivityConverting) != 0;
}

// Success is judged by the file count: 0 when it grew, 1 when it did not. Going from 3 files to 4
// gives 0, staying at 3 gives 1. Without a profile manager both counts are 0, so the result is 1.
int CMainDlg::AddFileToConverter(const std::string& path) {
    const int before = m_pProfileManager ? m_pProfileManager->GetFileCount() : 0;
    AddPaths({path});
    RefreshCommandBars();
    const int after = m_pProfileManager ? m_pProfileManager->GetFileCount() : 0;
    return after > before ? 0 : 1;
}

// TabConversion is tried first and TabFormats only when that tab is missing or hidden. ShowPages
// runs even when neither could be selected.
void CMainDlg::SelectConversionTab() {
    for (int slot : {TabConversion, TabFormats})
        if (wk::RibbonTab* t = m_Tabs[size_t(slot)]; t && t->IsVisible()) {
            m_pRibbonBar->SelectTab(m_pRibbonBar->IndexOfTab(t));
            break;
        }
    ShowPages();
}

LRESULT CMainDlg::OnKickIdle(WPARAM w, LPARAM l) {
    if (m_pDownloader && m_pDownloader->m_hWnd)
        m_pDownloader->OnKickIdle(w, l);
    return 0;
}

} // namespace qc::ui
