#pragma once
// The cloud sign-in dialog and the credential prompt around it. The dialog never shows a stored
// password: a known one is stood for by placeholder characters, which never leave the dialog. The
// password texts are wiped from memory when the dialog goes.

#include <string>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"

namespace qc::ui {

constexpr UINT IDD_USER_CREDENTIALS = 589;

// Where the cloud account's credentials are kept (the cloud client's store replaces this one).
class ICloudCredentialStore {
public:
    virtual ~ICloudCredentialStore() = default;
    virtual bool GetUserPassword(const std::string& login, std::string& password) = 0;
    virtual bool SetUserPassword(const std::string& login, const std::string& password) = 0;
    virtual void DeleteCloudCredentials() = 0;
};

// The store over the registry: the login as "CloudUserLogin", the password as the protected value
// "CloudUserPassword" (the Secret Service, else encrypted), under the program's key.
class CRegistryCredentialStore : public ICloudCredentialStore {
public:
    bool GetUserPassword(const std::string& login, std::string& password) override;
    bool SetUserPassword(const std::string& login, const std::string& password) override;
    void DeleteCloudCredentials() override;
};

// The store the prompt uses (the registry's unless another was set; null: back to it).
ICloudCredentialStore& GetCredentialStore();
void SetCredentialStore(ICloudCredentialStore* store);

// Overwrites the bytes of a text before it is released.
void WipeText(std::string& text); // also in CloudCredentialPrompt.h

class CUserCredentialsDlg : public wk::Dialog {
public:
    explicit CUserCredentialsDlg(wk::Wnd* parent = nullptr);
    ~CUserCredentialsDlg() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    std::string m_strLogin;
    std::string m_strPassword;
    bool m_bSavePassword = true;
    bool m_bPasswordEdited = false;

    static constexpr const char* kPlaceholder = "*****";

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPasswordChange();

private:
    std::string m_strPasswordText;
    wk::HyperLink m_SignUp;
};

struct CloudCredentials {
    std::string login;
    std::string password;
    int status = 2; // 0 accepted, 2 cancelled
};
// The credential prompt: runs the dialog with these credentials and keeps, saves or deletes them.
CloudCredentials PromptCloudCredentials(const std::string& login, const std::string& password,
                                        wk::Wnd* parent = nullptr);
// The credentials kept in memory since the last accepted prompt.
const CloudCredentials& GetSessionCredentials();

} // namespace qc::ui
