#pragma once
// The user's proxy for the program's downloads, and whether the computer is online.
//
// GetProxySettings reads the parameters UseProxy, ProxyIP, ProxyPort, NeedAuth, ProxyLogin and
// the protected ProxyPassword through the source the settings layer installs at start (none:
// no proxy). The password is only ever handed to HttpRequest::SetProxyCredentials; it is never
// logged nor written anywhere by this code.

#include <functional>
#include <memory>
#include <string>

namespace qc::http {

class HttpRequest;

struct ProxySettings {
    bool useProxy = false;
    std::string host;
    int port = 80;
    bool needAuth = false;
    std::string login;
    std::string password;
};

ProxySettings GetProxySettings();
void SetProxySettingsSource(std::function<ProxySettings()> source);
// Sets the request's proxy host and port (before Open); ApplyProxyLogin gives it the log-in when
// both UseProxy and NeedAuth are set (after Open).
void ApplyProxyAddress(HttpRequest& request, const ProxySettings& proxy);
void ApplyProxyLogin(HttpRequest& request, const ProxySettings& proxy);

// Whether the computer has a network connection.
class IOnlineState {
public:
    virtual ~IOnlineState() = default;
    virtual bool IsOnline() = 0;
};
// GIO's network monitor.
std::shared_ptr<IOnlineState> SystemOnlineState();

} // namespace qc::http
