#include "ui/downloader/Authentication.h"

#include <atomic>

#include "media/webtask/WebTask.h"
#include "platform/window/core/CommonDialogs.h"
#include "ui/controls/DialogKit.h"
#include "ui/downloader/Downloader.h"

namespace qc::ui::downloader {

namespace {

std::atomic<int> g_LastRemember{0};

wk::DialogTemplate AuthenticationTemplate() {
    using A = CAuthentication;
    wk::DialogTemplate t;
    t.caption = "Authentication";
    t.size = SIZE{222, 129};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
    t.items = {
        dlg::Label(A::kIntro,
                   "For access to downloaded video content the registration on the site is need. "
                   "If you are already registered, enter your password below.",
                   RECT{7, 7, 215, 35}),
        dlg::Label(A::kPageLabel, "Page:", RECT{7, 40, 45, 50}),
        dlg::Label(A::kPage, "-", RECT{48, 40, 215, 50}, wk::SS_ENDELLIPSIS),
        dlg::Label(A::kLoginLabel, "Login", RECT{7, 56, 60, 66}),
        dlg::EditBox(A::kLogin, RECT{64, 54, 215, 66}),
        dlg::Label(A::kPasswordLabel, "Password", RECT{7, 74, 60, 84}),
        dlg::EditBox(A::kPassword, RECT{64, 72, 215, 84}, wk::ES_PASSWORD),
        dlg::Check(A::kRemember, "Remember password", RECT{64, 90, 215, 100}),
        dlg::Button(A::kSignUp, "Sign Up", RECT{7, 108, 57, 122}),
        dlg::Button(wk::IDOK, "OK", RECT{111, 108, 161, 122}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{165, 108, 215, 122}),
    };
    return t;
}

// A string value of a flat JSON object (no escapes); empty when absent.
bool JsonText(const std::string& json, const char* key, std::string& out) {
    const std::string name = std::string("\"") + key + "\"";
    std::size_t at = json.find(name);
    if (at == std::string::npos)
        return false;
    at = json.find('"', json.find(':', at + name.size()));
    const std::size_t end = at == std::string::npos ? at : json.find('"', at + 1);
    if (end == std::string::npos)
        return false;
    out = json.substr(at + 1, end - at - 1);
    return true;
}

} // namespace

int CAuthentication::LastRemember() {
    return g_LastRemember.load();
}

void CAuthentication::ForgetCredentials() {
    qc::media::webtask::SetLastCredentials("", "");
    g_LastRemember = 0;
}

CAuthentication::CAuthentication(wk::Wnd* parent) : wk::Dialog(IDD, parent) {
    dlg::EnsureTemplate(IDD, AuthenticationTemplate);
}

BOOL CAuthentication::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    std::string login, password;
    qc::media::webtask::GetLastCredentials(login, password);
    SetDlgItemText(kLogin, login);
    SetDlgItemText(kPassword, g_LastRemember ? password : std::string());
    CheckDlgButton(kRemember, g_LastRemember ? 1 : 0);
    SetDlgItemText(kPage, PageAddress.empty() ? std::string("-") : PageAddress);
    if (wk::Wnd* signUp = GetDlgItem(kSignUp))
        signUp->EnableWindow(!SiteAddress(SignUpAddress).empty());
    // The hidden browser page: a form sign-in's login page starts loading now.
    m_Panel.ServiceId = ServiceId;
    m_Panel.Login = login;
    m_Panel.Password = password;
    m_Panel.Create(this);
    return TRUE;
}

void CAuthentication::OnOK() {
    Login = GetDlgItemText(kLogin);
    Password = GetDlgItemText(kPassword);
    qc::media::webtask::SetLastCredentials(Login, Password);
    g_LastRemember = IsDlgButtonChecked(kRemember) ? 1 : 0;
    m_Panel.Login = Login;
    m_Panel.Password = Password;
    if (ServiceId != kFacebookService && ServiceId != kVKontakteService) {
        EndDialog(wk::IDOK);
        return;
    }
    // The form sign-in: both timers run until the panel has submitted the form (or failed).
    m_Waiting = SetTimer(kTimerId, 500) != 0;
    m_Panel.StartTimer();
    for (UINT id : {kLogin, kPassword, UINT(wk::IDOK), UINT(wk::IDCANCEL)})
        if (wk::Wnd* item = GetDlgItem(id))
            item->EnableWindow(FALSE);
}

void CAuthentication::OnLoginTick() {
    if (m_Busy.load())
        return;
    std::lock_guard lock(m_Section);
    if (m_Busy.exchange(1))
        return;
    struct Clear {
        std::atomic<int>& busy;
        ~Clear() { busy = 0; }
    } clear{m_Busy};
    if (!m_Waiting || m_Panel.Result < 0)
        return;
    KillTimer(kTimerId);
    m_Waiting = false;
    EndDialog(m_Panel.Result == 0 ? wk::IDOK : wk::IDCANCEL);
}

LRESULT CAuthentication::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == wk::WM_TIMER && w == kTimerId) {
        PostMessage(CBrowserPanel::WM_LOGIN_TICK);
        return 0;
    }
    if (msg == CBrowserPanel::WM_LOGIN_TICK) {
        OnLoginTick();
        return 0;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

void CAuthentication::OnAutomationAnswer(const std::string& json) {
    std::string text;
    if (JsonText(json, "login", text))
        SetDlgItemText(kLogin, text);
    if (JsonText(json, "password", text))
        SetDlgItemText(kPassword, text);
    const std::size_t at = json.find("\"remember\"");
    if (at != std::string::npos) {
        const std::size_t digit = json.find_first_of("01", at + 10);
        if (digit != std::string::npos)
            CheckDlgButton(kRemember, json[digit] == '1' ? 1 : 0);
    }
}

BOOL CAuthentication::OnCommand(WPARAM w, LPARAM l) {
    if ((w & 0xFFFF) == kSignUp) {
        const std::string address = SiteAddress(SignUpAddress);
        if (!address.empty())
            wk::ShellOpen(address);
        return TRUE;
    }
    return wk::Dialog::OnCommand(w, l);
}

} // namespace qc::ui::downloader
