#include "ui/mainwindow/CloudService.h"

#include <unistd.h>

#include <filesystem>

#include "base/support/CloudPath.h"
#include "cloud/adapters/ProjectCloudClient.h"
#include "model/library/FileCache.h"
#include "settings/params/AppParams.h"
#include "ui/cloudbrowser/CloudExplorerDlg.h"
#include "ui/dialogs/CloudCredentialPrompt.h"

namespace qc::ui {

CCloudServiceImpl::CCloudServiceImpl(std::function<std::string()> address)
    : m_Address(std::move(address)) {}

int CCloudServiceImpl::SignInClient(
    cloud::CCloudClient& cloudClient,
    const std::function<CloudCredentials(const CloudCredentials&)>& ask) {
    if (!keptPassword.empty())
        cloud::SetRememberedCloudPassword(keptPassword);
    cloud::CCloudClient::StoredCredentials stored;
    stored.userName = [this] {
        return login.empty() ? settings::GetAppParams().CloudUserLogin : login;
    };
    stored.password = [](const std::string& user) -> std::optional<std::string> {
        std::string password;
        if (ReadStoredCloudPassword(user, password))
            return password;
        return std::nullopt;
    };
    return cloudClient.LoginWithStoredCredentials(
        [&](const cloud::CloudCredentials& current) {
            CloudCredentials given;
            given.login = current.userName;
            given.password = current.password;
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
    if (result == 0)
        client = std::make_shared<cloud::ProjectCloudClient>(cloudClient);
    return result;
}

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
    path = dialog.GetPathName();
    // The project code opens and saves the id form: the chosen folders are resolved while the
    // explorer's client is still signed in.
    if (const auto resolved = dialog.Client().ResolveCloudPath(path))
        path = cloud::FormatCloudPath(*resolved);
    return !path.empty();
}

std::vector<CloudFileChoice> CCloudServiceImpl::ChooseCloudFiles(wk::Wnd* parent,
                                                                 const std::string& filter) {
    CCloudExplorerDlg dialog(
        m_Address ? m_Address() : std::string(),
        [this](CCachedCloudClient& client) { return SignInClient(client, ask); }, parent);
    dialog.SetParams(true, nullptr, nullptr, 0x1204, filter.c_str());
    std::vector<CloudFileChoice> local;
    if (dialog.DoModal() != wk::IDOK)
        return local;
    // The copies stay in the file cache beside the other media the program keeps.
    const std::string folder = library::GetFileCacheFolder(true);
    if (folder.empty())
        return local;
    static int s_Copies = 0;
    for (int at = dialog.GetStartPosition(); at != -1;) {
        const std::string path = dialog.GetNextPathName(at);
        const auto source = dialog.Client().ResolveCloudPath(path);
        if (!source)
            continue;
        const std::int64_t cell = dialog.Client().FindFileId(*source);
        // The local name keeps only a plain extension of the node's name; a cell imported again
        // comes to the same copy.
        const std::string ext = CCloudExplorerDlg::SafeExtension(source->name);
        const std::string target =
            folder + "cloud-" +
            (cell > 0 ? std::to_string(cell)
                      : std::to_string(::getpid()) + "-" + std::to_string(++s_Copies)) +
            ext;
        if (dialog.Client().DownloadCloudFile(*source, target))
            local.push_back({target, cell > 0 ? cell : 0});
    }
    return local;
}

void CCloudServiceImpl::DeleteCloudCredentials() {
    DeleteStoredCloudCredentials(); // the prompt's store: the cloud client's once installed
    cloud::ForgetRememberedCloudPassword();
    WipeText(keptPassword);
}

int CCloudServiceImpl::SignIn(const std::string& userName, const std::string& password,
                              const http::ProxySettings* proxy) {
    cloud::CCloudClient client(m_Address ? m_Address() : std::string());
    std::optional<http::ProxySettings> useProxy;
    if (proxy)
        useProxy = *proxy;
    const int result = client.Login(useProxy, cloud::CloudCredentials{userName, password});
    if (useProxy)
        WipeText(useProxy->password);
    return result;
}

void CCloudServiceImpl::StoreCredentials(const std::string& userName, const std::string& password) {
    (void)WriteStoredCloudPassword(userName, password);
}

} // namespace qc::ui
