#include "base/http/ProxySettings.h"

#include <gio/gio.h>

#include <mutex>

#include "base/http/HttpRequest.h"

namespace qc::http {
namespace {

std::mutex& SourceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<ProxySettings()>& Source() {
    static std::function<ProxySettings()> source;
    return source;
}

class GioOnlineState final : public IOnlineState {
public:
    bool IsOnline() override {
        GNetworkMonitor* monitor = g_network_monitor_get_default();
        return monitor && g_network_monitor_get_network_available(monitor);
    }
};

} // namespace

ProxySettings GetProxySettings() {
    std::function<ProxySettings()> source;
    {
        std::lock_guard lock(SourceMutex());
        source = Source();
    }
    return source ? source() : ProxySettings{};
}

void SetProxySettingsSource(std::function<ProxySettings()> source) {
    std::lock_guard lock(SourceMutex());
    Source() = std::move(source);
}

void ApplyProxyAddress(HttpRequest& request, const ProxySettings& proxy) {
    request.m_ProxyHost = proxy.host;
    request.m_ProxyPort = proxy.port;
}

void ApplyProxyLogin(HttpRequest& request, const ProxySettings& proxy) {
    if (proxy.useProxy && proxy.needAuth)
        request.SetProxyCredentials(proxy.login, proxy.password);
}

std::shared_ptr<IOnlineState> SystemOnlineState() {
    static auto state = std::make_shared<GioOnlineState>();
    return state;
}

} // namespace qc::http
