#pragma once
// The embedded browser of the downloader's sign-ins. `CExplorer1` holds the program's web browser
// in a child window; `CBrowserPanel` is the hidden page of the authentication dialog that loads a
// service's login page, types the login and password into its form and submits it;
// `CInetBrowser` shows a service's account sign-in page and closes by itself once the browser
// arrives at the service's home page. The pages' addresses are settings, empty by default (then
// nothing is loaded).

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/window/core/Dialog.h"
#include "platform/window/core/WebBrowser.h"

namespace qc::ui::downloader {

// Service ids of the services that sign in through a web form.
constexpr int kFacebookService = 219, kVKontakteService = 220, kYoutubeService = 180;
// The login or sign-in page of a service (219, 220, 180) and the home page the sign-in of 180
// leads to, from the "Downloader" settings; empty when not set.
std::string ServiceLoginPage(int service);
std::string ServiceHomePage(int service);
// Whether a document may be given the user's credentials: it has the login page's origin and
// uses https (plain http only on the loopback).
bool MayFillLoginForm(const std::string& documentAddress, const std::string& loginPage);

// The window of the browser control.
class CExplorer1 : public wk::Wnd {
public:
    // Makes the child window and a browser inside it; the window stays without a browser when the
    // program has none.
    BOOL Create(const std::string& name, DWORD style, const RECT& rect, wk::Wnd* parent, UINT id);
    wk::WebBrowser* Browser() const { return m_Browser.get(); }

private:
    std::unique_ptr<wk::WebBrowser> m_Browser;
};

class CBrowserPanel : public wk::Wnd {
public:
    static constexpr UINT IDD = 404, kBrowserId = 1305, kTimerId = 1;
    static constexpr UINT WM_LOGIN_TICK = 1025;

    int ServiceId = 0;
    std::string Login, Password;
    int Result = -1; // -1 pending, 0 signed in, 1 failed
    int Ticks = 0;
    bool DocumentComplete = false;
    bool Submitted = false;

    // Makes the page as a hidden child; for 219 and 220 the login page starts loading.
    BOOL Create(wk::Wnd* parent);
    void StartTimer();
    void StopTimer();
    void OnLoginTick();
    // Types the login and password into the top document's form and clicks its last submit
    // input; false when there is nothing to submit (or the document is not the login page's).
    bool FillLoginForm();
    CExplorer1& Browser() { return m_Browser; }

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    void OnNavigated(const std::string& url);
    void OnDocumentComplete(const std::string& url);
    CExplorer1 m_Browser;
    bool m_TopFrame = false;
    bool m_TimerOn = false;
    std::atomic<int> m_Busy{0};
    std::mutex m_Section;
};

// "Authentication" (dialog 447): the account sign-in page of service 180, shown to the user.
class CInetBrowser : public wk::Dialog {
public:
    static constexpr UINT IDD = 447, kBrowserId = 1305, kLabel = 1306;
    explicit CInetBrowser(wk::Wnd* parent);
    BOOL OnInitDialog() override;
    void OnDocumentComplete(const std::string& url);
    CExplorer1& Browser() { return m_Browser; }

private:
    CExplorer1 m_Browser;
};

} // namespace qc::ui::downloader
