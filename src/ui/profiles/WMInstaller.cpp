/*
 * Drives a modal dialog that fetches a codec file on a worker thread while the window thread keeps
 * all the dialog's state. A press goes through OnInstall, which starts a size query. The worker
 * reports back by posted messages, which WindowProc passes to OnDownloadNotify, and from there
 * either OnSizeQueried or the download's end decides what follows. m_bInstalling spans the whole
 * attempt, and an attempt that got past the connection check and was not closed ends through
 * EndInstall.
 */
#include "ui/profiles/WMInstaller.h"

#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "platform/registry/Registry.h"
#include "platform/win/Log.h"
#include "ui/controls/DialogKit.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/DownloadProgress.h"

namespace qc::ui {

namespace {

wk::DialogTemplate InstallerTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{260, 112};
    t.caption = "Windows Media installer";
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
    t.items = {
        dlg::Label(1200,
                   "Codecs necessary for the correct work of the application with Windows Media "
                   "are not installed in the system.",
                   RECT{8, 8, 252, 28}),
        dlg::Label(1201,
                   "If you want to install the codecs, push the button 'Install WM' and wait for "
                   "the end of installation.",
                   RECT{8, 32, 252, 52}),
        dlg::Label(1202, "To install the codecs you need to be connected to the Internet.",
                   RECT{8, 56, 252, 66}),
        dlg::Item(IDC_WMI_PROGRESS, wk::kProgressClass, RECT{8, 72, 252, 82}),
        dlg::Button(IDC_WMI_INSTALL, "Install WM", RECT{138, 90, 194, 104}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Close", RECT{198, 90, 252, 104}),
    };
    return t;
}

} // namespace

// The result stays empty when the key cannot be opened. The size query then fails on the worker
// and the dialog reports it like any failed download.
std::string GetWMRuntimeUrl() {
    HKEY key = nullptr;
    std::string url;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tolvane\\Quillcut", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        RegQueryString(key, kWMRuntimeUrlValue, &url);
        RegCloseKey(key);
    }
    return url;
}

WK_BEGIN_MESSAGE_MAP(CWMInstaller, wk::Dialog)
WK_ON_BN_CLICKED(IDC_WMI_INSTALL, OnInstall)
WK_END_MESSAGE_MAP()

CWMInstaller::CWMInstaller(wk::Wnd* parent)
    : wk::Dialog(IDD_WM_INSTALLER, parent),
      m_pDownloader(MyMem::TRefPtr<http::CFileDownloader>::Adopt(new http::CFileDownloader)),
      m_strDestination(DestinationFor(fsutil::GetInstallFolder())) {
    dlg::EnsureTemplate(IDD_WM_INSTALLER, InstallerTemplate);
    m_pDownloader->m_Url = GetWMRuntimeUrl();
}

// The worker is stopped while the downloader and the other members still exist.
CWMInstaller::~CWMInstaller() {
    if (m_pDownloader)
        m_pDownloader->Stop();
}

// Expects a trailing separator, since the last character is dropped whatever it is.
// "/opt/quillcut/bin/" becomes "/opt/quillcut/bin", is cut at its last slash to "/opt/quillcut"
// and gives "/opt/quillcut/WMFdist.exe". An empty folder or one without a slash gives
// "/WMFdist.exe".
std::string CWMInstaller::DestinationFor(const std::string& programFolder) {
    std::string folder = programFolder;
    if (!folder.empty())
        folder.pop_back();
    const auto cut = folder.find_last_of('/');
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
    return folder + "/WMFdist.exe";
}

BOOL CWMInstaller::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    SetWindowText(dlg::Str(21630, "Windows Media installer"));
    SetDlgItemText(1200, dlg::Str(21631, "Codecs necessary for the correct work of the application "
                                         "with Windows Media are not installed in the system."));
    SetDlgItemText(1201, dlg::Str(21632, "If you want to install the codecs, push the button "
                                         "'Install WM' and wait for the end of installation."));
    SetDlgItemText(1202, dlg::Str(21633, "To install the codecs you need to be connected to the "
                                         "Internet."));
    SetDlgItemText(IDC_WMI_INSTALL, dlg::Str(21634, "Install WM"));
    SetDlgItemText(wk::IDCANCEL, dlg::Str(21635, "Close"));
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, IDC_WMI_PROGRESS, m_Progress);
    // OnDownloadNotify scales its positions to this range, so the two must change together.
    m_Progress.SetRange32(0, 1000);
    m_Progress.SetPos(0);
    // Copied here and not in the constructor, so a caller can still replace m_strDestination or
    // m_Online before DoModal.
    m_pDownloader->m_FilePath = m_strDestination;
    if (m_Online)
        m_pDownloader->m_Online = m_Online;
    dlg::CenterOnOwner(*this);
    return TRUE;
}

void CWMInstaller::Fail(UINT id, const char* text) {
    // Only 20504 adds the transport's text. Message 20503 is shown before this press has used the
    // downloader, so any text there would belong to an earlier attempt.
    std::string message = dlg::Str(id, text);
    // A download that failed in the transport says where and why (the address and the limit).
    if (const std::string why = id == 20504 ? m_pDownloader->LastErrorText() : std::string();
        !why.empty()) {
        message += "\n" + why;
        QC_LOG_ERROR("Windows Media runtime download: %s", why.c_str());
    }
    m_strLastError = message;
    TaskMessageBoxSimple(nullptr, message, dlg::Str(20004, "Error"), 0x201, this);
}

// The callback comes last, so whoever is told finds the flag cleared and the button enabled again.
void CWMInstaller::EndInstall() {
    m_bInstalling = false;
    dlg::Enable(*this, IDC_WMI_INSTALL, true);
    if (m_OnInstallEnded)
        m_OnInstallEnded();
}

void CWMInstaller::OnInstall() {
    std::shared_ptr<http::IOnlineState> online = m_Online ? m_Online : http::SystemOnlineState();
    if (!online || !online->IsOnline()) {
        // Nothing has been disabled or started yet, so this path calls the callback itself instead
        // of going through EndInstall.
        Fail(20503, "Check the Internet connection and try again.");
        if (m_OnInstallEnded)
            m_OnInstallEnded();
        return;
    }
    // A worker left from an earlier attempt is ended before the downloader is used again. The flag
    // is set before the query starts because OnDownloadNotify ignores a query result without it.
    m_pDownloader->Stop();
    dlg::Enable(*this, IDC_WMI_INSTALL, false);
    m_bInstalling = true;
    // The size is asked on the worker: a server that is slow to answer holds only the worker,
    // up to the exchange's limits, and Close ends the exchange at once.
    m_pDownloader->StartSizeQuery(PostDownloadProgressTo(GetSafeHwnd()));
}

void CWMInstaller::OnSizeQueried() {
    m_pDownloader->Stop(); // the query's worker has ended: it is joined
    if (!m_pDownloader->SizeQueried()) {
        Fail(20504, "Error during downloading Window Media codecs.");
        EndInstall();
        return;
    }
    // A file left by an earlier attempt is offered before anything is downloaded.
    if (RunInstaller(m_strDestination)) {
        EndInstall();
        EndDialog(wk::IDOK);
        return;
    }
    // A complete file that was refused is not fetched again.
    if (fsutil::GetFileSizeByPath(m_strDestination) == m_pDownloader->m_TotalSize) {
        Fail(20504, "Error during downloading Window Media codecs.");
        EndInstall();
        return;
    }
    // Reached when the file is missing or its size differs from the server's. The button stays
    // disabled and m_bInstalling stays set until kWorkerEnded arrives.
    m_pDownloader->Start(PostDownloadProgressTo(GetSafeHwnd()), true);
}

LRESULT CWMInstaller::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == UINT(http::CFileDownloader::kProgressMessage))
        return OnDownloadNotify(w, l);
    return wk::Dialog::WindowProc(msg, w, l);
}

// LPARAM holds either one of the marker values or a plain progress notice. For the latter the
// number itself is not used: the position is read from the downloader.
LRESULT CWMInstaller::OnDownloadNotify(WPARAM, LPARAM l) {
    if (!GetSafeHwnd())
        return 0;
    const std::int64_t value = std::int64_t(l);
    if (value == http::CFileDownloader::kSizeQueried) {
        // A query result still queued after OnCancel cleared the flag is dropped here.
        if (m_bInstalling)
            OnSizeQueried();
        return 0;
    }
    if (value == http::CFileDownloader::kWorkerEnded) {
        const bool ok = m_pDownloader->Succeeded();
        // RunInstaller is asked only after a successful transfer, so a broken one never reaches
        // it.
        const bool accepted = ok && RunInstaller(m_strDestination);
        m_Progress.SetPos(0);
        if (accepted) {
            EndInstall();
            EndDialog(wk::IDOK);
        } else {
            Fail(20504, "Error during downloading Window Media codecs.");
            EndInstall();
        }
        return 0;
    }
    if (value == http::CFileDownloader::kClosed)
        return 0;
    // The added 1 avoids a division by zero for an unknown size and keeps a full file just below
    // the end: 300000 * 1000 / 300001 gives 999.
    const double total = double(m_pDownloader->m_TotalSize) + 1;
    const double received = double(m_pDownloader->Position());
    m_Progress.SetPos(int(received * 1000 / total));
    return 0;
}

// Being virtual, it lets a derived class accept a file, and a true result closes the dialog with
// IDOK. The callback runs before the size check, so it also hears of missing and partial files.
bool CWMInstaller::RunInstaller(const std::string& path) {
    if (m_OnRunInstaller)
        m_OnRunInstaller(path);
    if (fsutil::GetFileSizeByPath(path) != m_pDownloader->m_TotalSize)
        return false;
    // There is no trust check for installers of another system here: nothing is ever started.
    QC_LOG_INFO("Windows Media installer: %s not started", path.c_str());
    return false;
}

void CWMInstaller::OnCancel() {
    // The worker is stopped before the dialog ends. m_OnInstallEnded is not called for an attempt
    // broken off this way.
    m_pDownloader->Stop();
    m_bInstalling = false;
    dlg::Enable(*this, IDC_WMI_INSTALL, true);
    EndDialog(wk::IDCANCEL);
}

} // namespace qc::ui
