#include "ui/downloader/BrowserPanel.h"

#include <algorithm>
#include <cctype>

#include "platform/registry/Profile.h"
#include "platform/win/Log.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui::downloader {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// "scheme://host[:port]" of an http or https address, lower-cased; empty for anything else.
struct Origin {
    std::string scheme, host, port;
    bool operator==(const Origin&) const = default;
};
std::optional<Origin> OriginOf(const std::string& address) {
    const std::size_t colon = address.find("://");
    if (colon == std::string::npos)
        return std::nullopt;
    Origin o;
    o.scheme = Lower(address.substr(0, colon));
    if (o.scheme != "http" && o.scheme != "https")
        return std::nullopt;
    std::string authority = address.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.find('@') != std::string::npos)
        return std::nullopt; // no user information in a sign-in page's address
    const std::size_t bracket = authority.rfind(']');
    const std::size_t portAt = authority.rfind(':');
    if (portAt != std::string::npos && (bracket == std::string::npos || portAt > bracket)) {
        o.port = authority.substr(portAt + 1);
        authority.resize(portAt);
    }
    if (o.port.empty())
        o.port = o.scheme == "https" ? "443" : "80";
    o.host = Lower(authority);
    if (o.host.empty())
        return std::nullopt;
    return o;
}

bool IsLoopback(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

const char* LoginPageKey(int service) {
    switch (service) {
    case kFacebookService:
        return "FacebookLoginPage";
    case kVKontakteService:
        return "VKontakteLoginPage";
    case kYoutubeService:
        return "YoutubeSignInPage";
    default:
        return nullptr;
    }
}

wk::DialogTemplate InetBrowserTemplate() {
    wk::DialogTemplate t;
    t.caption = "Authentication";
    t.size = SIZE{492, 345};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME;
    t.items = {
        dlg::Label(CInetBrowser::kLabel,
                   "Attention!!! To download this file, you need to specify the login and "
                   "password for your Youtube account. Besides, the \"Stay signed in\" option "
                   "should be checked.",
                   RECT{7, 7, 485, 27}),
    };
    return t;
}

} // namespace

std::string ServiceLoginPage(int service) {
    const char* key = LoginPageKey(service);
    return key ? regstore::GetProfileString("Downloader", key) : std::string();
}

std::string ServiceHomePage(int service) {
    return service == kYoutubeService ? regstore::GetProfileString("Downloader", "YoutubeHomePage")
                                      : std::string();
}

bool MayFillLoginForm(const std::string& documentAddress, const std::string& loginPage) {
    const auto document = OriginOf(documentAddress), login = OriginOf(loginPage);
    if (!document || !login || !(*document == *login))
        return false;
    return document->scheme == "https" || IsLoopback(document->host);
}

// ---- CExplorer1

BOOL CExplorer1::Create(const std::string& name, DWORD style, const RECT& rect, wk::Wnd* parent,
                        UINT id) {
    if (!CreateEx(0, "Panel", name, style | wk::WS_CHILD, rect, parent, id))
        return FALSE;
    m_Browser = wk::CreateWebBrowser();
    if (m_Browser && !m_Browser->Attach(m_hWnd)) {
        QC_LOG_WARNING("The web browser could not be made in its window");
        m_Browser.reset();
    }
    return TRUE;
}

// ---- CBrowserPanel

BOOL CBrowserPanel::Create(wk::Wnd* parent) {
    // Dialog units of the owner when it is a dialog.
    auto* owner = dynamic_cast<wk::Dialog*>(parent);
    RECT page{0, 0, 217, 37}, control{7, 7, 210, 30};
    if (owner) {
        owner->MapDialogRect(&page);
        owner->MapDialogRect(&control);
    }
    if (!CreateEx(0, "Panel", "", wk::WS_CHILD, page, parent, IDD))
        return FALSE;
    m_Browser.Create("", wk::WS_VISIBLE, control, this, kBrowserId);
    wk::WebBrowser* browser = m_Browser.Browser();
    if (!browser || (ServiceId != kFacebookService && ServiceId != kVKontakteService))
        return TRUE;
    browser->onNavigated = [this](const std::string& url) { OnNavigated(url); };
    browser->onDocumentComplete = [this](const std::string& url) { OnDocumentComplete(url); };
    browser->SetSilent(true);
    const std::string login = ServiceLoginPage(ServiceId);
    if (!login.empty())
        browser->Navigate(login);
    return TRUE;
}

void CBrowserPanel::StartTimer() {
    m_TimerOn = SetTimer(kTimerId, 500) != 0;
}

void CBrowserPanel::StopTimer() {
    if (m_TimerOn)
        KillTimer(kTimerId);
    m_TimerOn = false;
}

namespace {
// The web engine's own first page: its events may come after the login page has begun loading,
// and it is no document of the sign-in.
bool IsBlankPage(const std::string& url) {
    return url == "about:blank";
}
} // namespace

void CBrowserPanel::OnNavigated(const std::string& url) {
    if (IsBlankPage(url))
        return;
    // The browser reports the main frame alone: its first navigation is the top frame's.
    if (!m_TopFrame)
        m_TopFrame = true;
}

void CBrowserPanel::OnDocumentComplete(const std::string& url) {
    if (IsBlankPage(url))
        return;
    if (m_TopFrame) {
        DocumentComplete = true;
        m_TopFrame = false;
    }
}

bool CBrowserPanel::FillLoginForm() {
    if (ServiceId != kFacebookService && ServiceId != kVKontakteService)
        return false;
    wk::WebBrowser* browser = m_Browser.Browser();
    if (!browser)
        return false;
    // The user's password goes only to the login page's own secure document.
    if (!MayFillLoginForm(browser->GetUrl(), ServiceLoginPage(ServiceId)))
        return false;
    const auto inputs = browser->GetInputs();
    if (!inputs)
        return false;
    std::vector<wk::WebInputChange> changes;
    std::optional<std::size_t> submit;
    for (std::size_t i = 0; i < inputs->size(); ++i) {
        const wk::WebInput& input = (*inputs)[i];
        wk::WebInputChange change;
        change.index = i;
        if (input.name.find("email") != std::string::npos)
            change.value = Login;
        if (input.name.find("pass") != std::string::npos)
            change.value = Password;
        if (input.type.find("checkbox") != std::string::npos)
            change.checked = ServiceId == kFacebookService;
        if (input.type.find("submit") != std::string::npos)
            submit = i;
        if (change.value || change.checked)
            changes.push_back(std::move(change));
    }
    if (!submit)
        return false;
    Submitted = true;
    DocumentComplete = false;
    browser->ApplyInputs(changes, *submit);
    return true;
}

void CBrowserPanel::OnLoginTick() {
    if (m_Busy.load())
        return;
    std::lock_guard lock(m_Section);
    if (m_Busy.exchange(1))
        return;
    struct Clear {
        std::atomic<int>& busy;
        ~Clear() { busy = 0; }
    } clear{m_Busy};
    if (!IsWindow())
        return;
    ++Ticks;
    if (DocumentComplete) {
        if (Submitted) {
            StopTimer();
            Result = 0;
        } else {
            Ticks = 0;
            if (!FillLoginForm()) {
                StopTimer();
                Result = 1;
            }
        }
    }
    if (Ticks > 61) {
        if (FillLoginForm()) {
            Ticks = 0;
        } else {
            StopTimer();
            Result = 1;
        }
    }
}

LRESULT CBrowserPanel::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == wk::WM_TIMER && w == kTimerId) {
        PostMessage(WM_LOGIN_TICK);
        return 0;
    }
    if (msg == WM_LOGIN_TICK) {
        OnLoginTick();
        return 0;
    }
    return wk::Wnd::WindowProc(msg, w, l);
}

// ---- CInetBrowser

CInetBrowser::CInetBrowser(wk::Wnd* parent) : wk::Dialog(IDD, parent) {
    dlg::EnsureTemplate(IDD, InetBrowserTemplate);
}

BOOL CInetBrowser::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    RECT browser{0, 27, 492, 345};
    MapDialogRect(&browser);
    m_Browser.Create("", wk::WS_VISIBLE, browser, this, kBrowserId);
    SetResize(kLabel, 0, 0, 1, 0);
    SetResize(kBrowserId, 0, 0, 1, 1);
    if (wk::WebBrowser* b = m_Browser.Browser()) {
        b->onDocumentComplete = [this](const std::string& url) { OnDocumentComplete(url); };
        const std::string page = ServiceLoginPage(kYoutubeService);
        if (!page.empty())
            b->Navigate(page);
    }
    return TRUE;
}

void CInetBrowser::OnDocumentComplete(const std::string& url) {
    const std::string home = ServiceHomePage(kYoutubeService);
    if (!home.empty() && Lower(url) == Lower(home) && IsWindow())
        EndDialog(wk::IDOK);
}

} // namespace qc::ui::downloader
