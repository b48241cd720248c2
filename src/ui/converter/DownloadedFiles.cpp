// The downloader's "Export audio" and "Information" on a downloaded file: the converter's audio
// export and file information dialogs over a descriptor of the file alone.
#include "base/langstrings/LanguageManager.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/FileDesc.h"
#include "platform/win/Log.h"
#include "ui/converter/AudioExport.h"
#include "ui/converter/ConverterWindow.h"
#include "ui/converter/EditorPanel.h"
#include "ui/converter/ManagerProfiles.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {

namespace {

// The file opened with the converter's profile manager; its output descriptor has it as its only
// source. Null (after the message) when it does not open.
TRef<CFileDesc> OpenDownloadedFile(profiles::CProfileManager& manager, const std::string& path,
                                   wk::Wnd* parent) {
    CFileDesc* raw = nullptr;
    CreateFileDesc(&raw, &manager);
    TRef<CFileDesc> desc = TRef<CFileDesc>::Adopt(raw);
    if (!desc || desc->OpenFile(nullptr, path, "", 0) < 0 || !desc->m_bOpened ||
        !desc->m_pDstFileDesc) {
        QC_LOG_ERROR("The downloaded file does not open: %s", path.c_str());
        auto& language = base::CLanguageManager::Instance();
        TaskMessageBoxSimple(
            nullptr, language.GetStringById(23024, "Error during opening file!") + "\n" + path,
            language.GetStringById(20004, "Error"), 0x201, parent);
        return {};
    }
    desc->m_pDstFileDesc->AddSource(desc.Get());
    return desc;
}

} // namespace

void CMainDlg::ExportDownloadedAudio(const std::string& path) {
    auto* managed = dynamic_cast<CManagerProfiles*>(m_pProfileManager);
    if (!managed)
        return;
    profiles::CProfileManager& manager = managed->Manager();
    TRef<CFileDesc> desc = OpenDownloadedFile(manager, path, this);
    if (!desc)
        return;
    CThemedDialog<CAudioExport> dialog(this);
    dialog.m_pDstFileDesc = desc->m_pDstFileDesc.get();
    dialog.m_pProfileManager = &manager;
    dialog.m_strOutputPath = path;
    dialog.DoModal();
}

void CMainDlg::ShowDownloadedFileInfo(const std::string& path) {
    auto* managed = dynamic_cast<CManagerProfiles*>(m_pProfileManager);
    if (!managed)
        return;
    TRef<CFileDesc> desc = OpenDownloadedFile(managed->Manager(), path, this);
    if (!desc)
        return;
    CFileInfo info(this);
    info.m_pFileDesc = desc.Get();
    info.DoModal();
}

} // namespace qc::ui
