#include "ui/dialogs/UserCredentialsDlg.h"

#include <string.h>

#include "base/regkey/RegistryKey.h"
#include "cloud/client/CloudCredentials.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/CloudCredentialPrompt.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/dialogs/HelpDialog.h"

namespace qc::ui {

namespace {
constexpr UINT kLogin = 1007, kPassword = 1005, kSave = 1223, kSignUp = 1212;
constexpr const char* kPasswordValue = "CloudUserPassword";
constexpr const char* kLoginValue = "CloudUserLogin";

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Zarnik cloud user credentials";
    t.size = SIZE{220, 100};
    t.items = {
        dlg::Label(0xFFFF, "Login:", RECT{7, 9, 60, 19}),
        dlg::EditBox(kLogin, RECT{65, 7, 213, 21}),
        dlg::Label(0xFFFF, "Password:", RECT{7, 29, 60, 39}),
        dlg::EditBox(kPassword, RECT{65, 27, 213, 41}, wk::ES_PASSWORD),
        dlg::Check(kSave, "Save password", RECT{65, 46, 213, 58}),
        dlg::Item(kSignUp, wk::kHyperLinkClass, RECT{7, 62, 100, 72}, 0),
        dlg::Button(wk::IDOK, "OK", RECT{106, 79, 156, 93}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{163, 79, 213, 93}),
    };
    t.items[5].text = "Sign up";
    return t;
}

ICloudCredentialStore*& StoreOverride() {
    static ICloudCredentialStore* store = nullptr;
    return store;
}

CloudCredentials& Session() {
    static CloudCredentials session;
    return session;
}
} // namespace

void WipeText(std::string& text) {
    explicit_bzero(text.data(), text.size());
    text.clear();
    text.shrink_to_fit();
}

bool CRegistryCredentialStore::GetUserPassword(const std::string& login, std::string& password) {
    CRegistryKey key;
    if (login.empty() || !key.Open(HKEY_CURRENT_USER, kProgramRegistryKey, KEY_READ))
        return false;
    std::string stored;
    if (!key.QueryString(kLoginValue, nullptr, &stored) || stored != login)
        return false;
    return key.QueryString(kPasswordValue, nullptr, &password);
}

bool CRegistryCredentialStore::SetUserPassword(const std::string& login,
                                               const std::string& password) {
    CRegistryKey key;
    if (!key.Create(HKEY_CURRENT_USER, kProgramRegistryKey, KEY_WRITE))
        return false;
    return key.SetString(kLoginValue, login) && key.SetString(kPasswordValue, password);
}

void CRegistryCredentialStore::DeleteCloudCredentials() {
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kProgramRegistryKey, KEY_WRITE))
        RegDeleteValue(key.GetKey(), kPasswordValue);
}

ICloudCredentialStore& GetCredentialStore() {
    static CRegistryCredentialStore registry;
    return StoreOverride() ? *StoreOverride() : registry;
}

void SetCredentialStore(ICloudCredentialStore* store) {
    StoreOverride() = store;
}

WK_BEGIN_MESSAGE_MAP(CUserCredentialsDlg, wk::Dialog)
WK_ON_EN_CHANGE(kPassword, OnPasswordChange)
WK_END_MESSAGE_MAP()

CUserCredentialsDlg::CUserCredentialsDlg(wk::Wnd* parent)
    : wk::Dialog(IDD_USER_CREDENTIALS, parent) {
    dlg::EnsureTemplate(IDD_USER_CREDENTIALS, MakeTemplate);
}

CUserCredentialsDlg::~CUserCredentialsDlg() {
    WipeText(m_strPassword);
    WipeText(m_strPasswordText);
}

BOOL CUserCredentialsDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kSignUp, m_SignUp);
    m_SignUp.SetURL(GetProductInfo().signUpUrl);
    m_SignUp.EnableShellOpen(true);
    SetDlgItemText(kLogin, m_strLogin);
    // The known password is never shown: placeholder characters stand for it.
    m_strPasswordText = m_strPassword.empty() ? std::string() : kPlaceholder;
    SetDlgItemText(kPassword, m_strPasswordText);
    dlg::SetChecked(*this, kSave, m_bSavePassword);
    m_bPasswordEdited = false;
    return TRUE;
}

void CUserCredentialsDlg::OnPasswordChange() {
    m_bPasswordEdited = true;
}

void CUserCredentialsDlg::OnOK() {
    m_strLogin = GetDlgItemText(kLogin);
    m_bSavePassword = dlg::IsChecked(*this, kSave);
    WipeText(m_strPasswordText);
    m_strPasswordText = GetDlgItemText(kPassword);
    if (m_bPasswordEdited) {
        WipeText(m_strPassword);
        m_strPassword = m_strPasswordText;
    }
    // The field's copy goes now; clearing it is no edit by the user.
    const bool edited = m_bPasswordEdited;
    SetDlgItemText(kPassword, "");
    m_bPasswordEdited = edited;
    EndDialog(wk::IDOK);
}

CloudCredentials PromptCloudCredentials(const std::string& login, const std::string& password,
                                        wk::Wnd* parent) {
    CUserCredentialsDlg dialog(parent);
    dialog.m_strLogin = login;
    dialog.m_strPassword = password;
    dialog.m_bSavePassword = !password.empty();
    CloudCredentials out{login, password, 2};
    if (dialog.DoModal() != wk::IDOK)
        return out;
    ICloudCredentialStore& store = GetCredentialStore();
    CloudCredentials& session = Session();
    if (!dialog.m_bSavePassword)
        store.DeleteCloudCredentials();
    else if (!dialog.m_strLogin.empty() && !dialog.m_strPassword.empty() &&
             dialog.m_strPassword != session.password)
        store.SetUserPassword(dialog.m_strLogin, dialog.m_strPassword);
    WipeText(session.password);
    session.login = dialog.m_strLogin;
    session.password = dialog.m_strPassword;
    session.status = 0;
    settings::GetAppParams().CloudUserLogin = dialog.m_strLogin;
    CRegistryKey key;
    if (key.Create(HKEY_CURRENT_USER, kProgramRegistryKey, KEY_WRITE))
        key.SetString(kLoginValue, dialog.m_strLogin);
    out = session;
    return out;
}

const CloudCredentials& GetSessionCredentials() {
    return Session();
}

} // namespace qc::ui

namespace qc::ui {

bool RunCloudCredentialsDialog(std::string& login, std::string& password, bool& remember) {
    CUserCredentialsDlg dialog(nullptr);
    dialog.m_strLogin = login;
    dialog.m_strPassword = password;
    dialog.m_bSavePassword = remember;
    if (dialog.DoModal() != wk::IDOK)
        return false;
    login = dialog.m_strLogin;
    WipeText(password);
    password = dialog.m_strPassword;
    remember = dialog.m_bSavePassword;
    return true;
}

namespace {

// The cloud client's store; the login stays the "CloudUserLogin" setting.
class CCloudClientCredentialStore : public ICloudCredentialStore {
public:
    bool GetUserPassword(const std::string& login, std::string& password) override {
        if (login.empty())
            return false;
        auto stored = cloud::cred::GetUserPassword(login);
        if (!stored)
            return false;
        password = std::move(*stored);
        return true;
    }
    bool SetUserPassword(const std::string& login, const std::string& password) override {
        CRegistryKey key;
        if (key.Create(HKEY_CURRENT_USER, kProgramRegistryKey, KEY_WRITE))
            key.SetString(kLoginValue, login);
        return cloud::cred::SetUserPassword(login, password);
    }
    void DeleteCloudCredentials() override { (void)cloud::DeleteCloudCredentials(); }
};

} // namespace

void UseCloudClientCredentialStore() {
    static CCloudClientCredentialStore store;
    SetCredentialStore(&store);
}

bool ReadStoredCloudPassword(const std::string& login, std::string& password) {
    return GetCredentialStore().GetUserPassword(login, password);
}

bool WriteStoredCloudPassword(const std::string& login, const std::string& password) {
    return GetCredentialStore().SetUserPassword(login, password);
}

void DeleteStoredCloudCredentials() {
    GetCredentialStore().DeleteCloudCredentials();
}

} // namespace qc::ui
