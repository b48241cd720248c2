#pragma once
// "Windows Media installer": offered when the converter finds no Windows Media codec. It checks the
// connection, asks the download address (a setting, empty unless set) for the runtime's size and
// downloads it beside the program folder (resuming a partial file), both in the background so the
// window keeps answering while a server is slow, and hands the complete file to RunInstaller.
// Nothing downloaded is ever started here: RunInstaller refuses every file, so the dialog reports
// the download as failed and stays open.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/http/FileDownloader.h"
#include "base/refcount/BaseUnknown.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"

namespace qc::ui {

constexpr UINT IDD_WM_INSTALLER = 436, IDC_WMI_PROGRESS = 1220, IDC_WMI_INSTALL = 1136;
// The setting that holds the download address (user hive, the program's key).
inline constexpr const char* kWMRuntimeUrlValue = "WMRuntimeDownloadUrl";
std::string GetWMRuntimeUrl();

class CWMInstaller : public wk::Dialog {
public:
    explicit CWMInstaller(wk::Wnd* parent = nullptr);
    ~CWMInstaller() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    void OnInstall();
    LRESULT OnDownloadNotify(WPARAM w, LPARAM l);
    // Refuses every file (a wrong size first); never starts one.
    virtual bool RunInstaller(const std::string& path);
    // The file's place: the folder above the program folder.
    static std::string DestinationFor(const std::string& programFolder);

    MyMem::TRefPtr<http::CFileDownloader> m_pDownloader;
    std::shared_ptr<http::IOnlineState> m_Online;
    std::string m_strDestination;
    // Told each time RunInstaller is asked (tests).
    std::function<void(const std::string&)> m_OnRunInstaller;
    // Told when a press of "Install WM" has come to its end (its message shown, or the file
    // accepted) (tests).
    std::function<void()> m_OnInstallEnded;
    // The message of the last failure shown ("" when none was).
    std::string m_strLastError;
    // A size query or a download runs.
    bool IsInstalling() const { return m_bInstalling; }
    wk::Progress m_Progress;

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    void Fail(UINT id, const char* text);
    // The size is known: the file is handed over, or fetched.
    void OnSizeQueried();
    void EndInstall();
    bool m_bInstalling = false;
};

} // namespace qc::ui
