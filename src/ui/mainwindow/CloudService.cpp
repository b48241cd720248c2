/*
 * Signs cloud clients in at the address the callback gives, read anew for each client, and hands
 * the signed-in client on. Connect wraps it for the project code; the two choosers let the cloud
 * explorer sign its own client in through the same SignInClient, then take paths from the dialog.
 * The kept password, the remembered one and the credential store are shared by these sign-ins, and
 * DeleteCloudCredentials clears all three together.
 */
#include "ui/mainwindow/CloudService.h"

#include "base/support/CloudPath.h"
#include "cloud/adapters/ProjectCloudClient.h"
#include "cloud/adapters/ResourceCloudClient.h"
#include "settings/params/AppParams.h"
#include "ui/cloudbrowser/CloudExplorerDlg.h"
#include "ui/dialogs/CloudCredentialPrompt.h"

namespace qc::ui {

CCloudServiceImpl::CCloudServiceImpl(std::function<std::string()> address)
    : m_Address(std::move(address)) {}

// Connect passes its caller's prompt here, while the choosers pass the service's own. The result
// of the login comes back unchanged, with 0 for success.
int CCloudServiceImpl::SignInClient(
    cloud::CCloudClient& cloudClient,
    const std::function<CloudCredentials(const CloudCredentials&)>& ask) {
    // This has to come before the login so that the kept password is there to be used. An empty
    // one is not handed over, and what is remembered already stays as it is.
    if (!keptPassword.empty())
        cloud::SetRememberedCloudPassword(keptPassword);
    cloud::CCloudClient::StoredCredentials stored;
    // The service's own login goes before the one in the settings. Both are read when the client
    // calls this, not when the function is set.
    stored.userName = [this] {
        return login.empty() ? settings::GetAppParams().CloudUserLogin : login;
    };
    stored.password = [](const std::string& user) -> std::optional<std::string> {
        std::string password;
        if (ReadStoredCloudPassword(user, password))
            return password;
        // No value means that nothing could be read from the store, which an empty string would
        // not tell apart from an empty password.
        return std::nullopt;
    };
    return cloudClient.LoginWithStoredCredentials(
        [&](const cloud::CloudCredentials& current) {
            CloudCredentials given;
            given.login = current.userName;
            given.password = current.password;
            // Without a prompt the answer is empty credentials with status 2, as if a prompt had
            // been shown and given up with that code.
            const CloudCredentials answer = ask ? ask(given) : CloudCredentials{{}, {}, 2};
            return cloud::CredentialsPromptResult{answer.login, answer.password, answer.status};
        },
        stored);
}

int CCloudServiceImpl::Connect(
    std::shared_ptr<project::ICloudClient>& client,
    const std::function<CloudCredentials(const CloudCredentials&)>& ask) {
    auto cloudClient =
        std::make_shared<cloud::CCloudClient>(m_Address ? m_Address() : std::string());
    const int result = SignInClient(*cloudClient, ask);
    // The caller's pointer is set only after a successful sign-in; on any other result it keeps
    // what it held.
    if (result == 0)
        client = std::make_shared<cloud::ProjectCloudClient>(cloudClient);
    return result;
}

// Returns false when the explorer is cancelled, leaving path as it was, and also when it is
// confirmed but the path is empty.
bool CCloudServiceImpl::ChooseCloudPath(bool save, const std::string& initial, std::string& path) {
    CCloudExplorerDlg dialog(
        m_Address ? m_Address() : std::string(),
        [this](CCachedCloudClient& client) { return SignInClient(client, ask); });
    if (save)
        dialog.SetParams(false, "*.vproj", initial.c_str(), 0x802,
                         "Video project file (*.vproj)|*.vproj||");
    else
        dialog.SetParams(true, nullptr, initial.c_str(), 0x1800,
                         "Video project files (*.vproj)|*.vproj|Any files (*.*)|*.*||");
    if (dialog.DoModal() != wk::IDOK)
        return false;
    // The dialog's path stays as the result if it cannot be resolved. If it can, the formatted id
    // form replaces it: in the test a path ending in \draft comes back ending in \0\draft.vproj.
    path = dialog.GetPathName();
    // The project code opens and saves the id form: the chosen folders are resolved while the
    // explorer's client is still signed in.
    if (const auto resolved = dialog.Client().ResolveCloudPath(path))
        path = cloud::FormatCloudPath(*resolved);
    return !path.empty();
}

void CCloudServiceImpl::ChooseCloudFiles(wk::Wnd* parent, const std::string& filter,
                                         const CloudImport& import) {
    CCloudExplorerDlg dialog(
        m_Address ? m_Address() : std::string(),
        [this](CCachedCloudClient& client) { return SignInClient(client, ask); }, parent);
    dialog.SetParams(true, nullptr, nullptr, 0x1204, filter.c_str());
    if (dialog.DoModal() != wk::IDOK)
        return;
    std::vector<std::string> paths;
    // GetNextPathName moves the position on with each call, and -1 marks the end, so a dialog
    // without a selection gives an empty list.
    for (int at = dialog.GetStartPosition(); at != -1;)
        paths.push_back(dialog.GetNextPathName(at));
    // The adapter borrows the explorer's client, which outlives the import.
    cloud::ResourceCloudClient client(
        std::shared_ptr<cloud::CCloudClient>(std::shared_ptr<void>(), &dialog.Client()));
    // The shared_ptr above has no owner and deletes nothing, so the adapter is valid only until
    // this function returns. The import must finish its downloads within the call and keep no
    // reference to the client.
    if (!paths.empty() && import)
        import(paths, client);
}

void CCloudServiceImpl::DeleteCloudCredentials() {
    DeleteStoredCloudCredentials(); // the prompt's store: the cloud client's once installed
    cloud::ForgetRememberedCloudPassword();
    // A password left here would be remembered again by the next SignInClient.
    WipeText(keptPassword);
}

// Tries the given credentials on a client that lives only for this call. Nothing is stored, so
// keeping them takes a separate StoreCredentials.
int CCloudServiceImpl::SignIn(const std::string& userName, const std::string& password,
                              const http::ProxySettings* proxy) {
    cloud::CCloudClient client(m_Address ? m_Address() : std::string());
    std::optional<http::ProxySettings> useProxy;
    // The settings are copied so that the password can be wiped below without changing the
    // caller's own; no proxy stays an empty optional.
    if (proxy)
        useProxy = *proxy;
    const int result = client.Login(useProxy, cloud::CloudCredentials{userName, password});
    if (useProxy)
        WipeText(useProxy->password);
    return result;
}

// The outcome of the write is dropped, so a caller does not learn that storing failed.
void CCloudServiceImpl::StoreCredentials(const std::string& userName, const std::string& password) {
    (void)WriteStoredCloudPassword(userName, password);
}

} // namespace qc::ui
