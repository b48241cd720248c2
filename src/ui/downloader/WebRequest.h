#pragma once
// "Downloading initialization. Please wait...": turns a link into an analysed task. The page
// analysis, the thumbnail download and the size probe run one after the other on the task's
// worker while the dialog animates its state line and stays responsive; the user picks the task's
// initial state (start now, wait, manual start) meanwhile.

#include <functional>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/window/core/Dialog.h"
#include "ui/downloader/BrowserPanel.h"
#include "ui/downloader/TaskList.h"

namespace qc::ui::downloader {

// The row's picture of a task: the source scaled (area averaging) into 120 × 70 pixels, or the
// service's default picture when there is no source, written as a 24-bit BMP file. False when the
// file cannot be written.
constexpr int kThumbnailWidth = 120, kThumbnailHeight = 70;
bool WriteThumbnailBmp(const gfx::Image* source, int service, const std::string& path);

class CWebRequest : public wk::Dialog {
public:
    static constexpr UINT IDD = 441;
    static constexpr UINT kStateLabel = 1254, kStateText = 1205, kGroup = 1255, kStartNow = 1202,
                          kWait = 1203, kManual = 1204;
    static constexpr UINT WM_START_REQUEST = 1205;

    CWebRequest(CWebTask* task, wk::Wnd* parent);
    ~CWebRequest() override;

    std::string Link;
    int Cancelled = 0;
    // The sign-in a page asks for (service, page address, sign-up address): IDOK when the
    // credentials were given. The authentication dialog unless replaced.
    std::function<INT_PTR(int, const std::string&, const std::string&)> signIn;
    // The account sign-in page of service 180 shown to the user: IDOK once its home page is
    // reached. CInetBrowser unless replaced.
    std::function<INT_PTR()> browserSignIn;
    // Lets the fallback's polling wait this long (the real clock with the dialog's messages
    // pumped, unless replaced).
    std::function<void(int ms)> pause;
    // Whether the machine is online (always, unless given).
    std::function<bool()> online;
    CWebTask* Task() const { return m_Task.Get(); }
    CExplorer1& HiddenView() { return m_HiddenView; }

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnAutomationAnswer(const std::string& json) override;
    // The stages; IDOK when the task was analysed and probed.
    int RunStages();

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    void Wait(const std::string& stage);
    // After the thumbnail stage: the downloaded picture (or the default one) as the BMP file the
    // row shows.
    void MakeThumbnailPicture();
    void ShowStage(const std::string& stage, int dots);
    // After a failed analysis: the page loaded by the hidden browser until it asks for its media.
    bool RunHiddenBrowser();
    TaskRef m_Task;
    CExplorer1 m_HiddenView;
    std::string m_Stages[3];
    bool m_bStarted = false;
    bool m_bAnswered = false;
};

} // namespace qc::ui::downloader
