#pragma once
// "Authentication": the login and password a video service's page asks for. The last ones typed
// stay in memory for the page analysis (never written anywhere); the password is shown again only
// when "Remember password" was checked.

#include <atomic>
#include <mutex>
#include <string>

#include "platform/window/core/Dialog.h"
#include "ui/downloader/BrowserPanel.h"

namespace qc::ui::downloader {

class CAuthentication : public wk::Dialog {
public:
    static constexpr UINT IDD = 442;
    static constexpr UINT kIntro = 1196, kPageLabel = 1261, kPage = 1211, kLoginLabel = 1259,
                          kLogin = 1208, kPasswordLabel = 1260, kPassword = 1209, kRemember = 1210,
                          kSignUp = 1212;

    explicit CAuthentication(wk::Wnd* parent);

    int ServiceId = 0;
    std::string PageAddress, SignUpAddress;
    std::string Login, Password; // filled on OK

    BOOL OnInitDialog() override;
    void OnOK() override;
    // {"login": "...", "password": "...", "remember": 0|1}: typed as the user would.
    void OnAutomationAnswer(const std::string& json) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    // Closes the dialog once the browser panel's form sign-in has ended (219, 220).
    void OnLoginTick();
    CBrowserPanel& Panel() { return m_Panel; }

    // The remembered state (in memory only).
    static int LastRemember();
    // Forgets the last login and password (the program's end).
    static void ForgetCredentials();

private:
    static constexpr UINT kTimerId = 1;
    CBrowserPanel m_Panel;
    bool m_Waiting = false;
    std::atomic<int> m_Busy{0};
    std::mutex m_Section;
};

} // namespace qc::ui::downloader
