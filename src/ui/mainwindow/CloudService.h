#pragma once
// The main window's cloud service over the cloud client: sign-in with the stored login and
// password (asking while they are missing or refused), the credential store, and the project's
// cloud interface on the signed-in client, and the cloud explorer that chooses a cloud path.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/mainwindow/ProjectShell.h"
#include "ui/resourcespane/ResourcesPane.h"

namespace qc::cloud {
class CCloudClient;
}

namespace qc::ui {

class CCloudServiceImpl : public ICloudService {
public:
    // The store's address, read for every sign-in.
    explicit CCloudServiceImpl(std::function<std::string()> address);

    int Connect(std::shared_ptr<project::ICloudClient>& client,
                const std::function<CloudCredentials(const CloudCredentials&)>& ask) override;
    bool ChooseCloudPath(bool save, const std::string& initial, std::string& path) override;
    void DeleteCloudCredentials() override;
    void StoreCredentials(const std::string& login, const std::string& password) override;
    int SignIn(const std::string& login, const std::string& password,
               const http::ProxySettings* proxy) override;

    // Files of the store chosen in the cloud explorer (several, filter): their cloud paths and
    // the library's interface to the explorer's signed-in client, handed to `import` while that
    // client lives; nothing when the explorer is cancelled.
    void ChooseCloudFiles(wk::Wnd* parent, const std::string& filter, const CloudImport& import);
    // Signs a client in with the stored login and password, asking while they are missing or
    // refused; 0 or the network error value.
    int SignInClient(cloud::CCloudClient& client,
                     const std::function<CloudCredentials(const CloudCredentials&)>& ask);

private:
    std::function<std::string()> m_Address;
};

} // namespace qc::ui
