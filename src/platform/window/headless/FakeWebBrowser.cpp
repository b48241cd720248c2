/*
 * Plays scripted pages synchronously: Navigate logs the address, then fires the callbacks from the
 * owner's page map before it returns. GetInputs and ApplyInputs look the current url up in the
 * same map. The owner must outlive its browsers, as the destructor erases from the owner's list.
 */
#include "platform/window/headless/FakeWebBrowser.h"

namespace wk::test {

FakeWebBrowser::FakeWebBrowser(FakeWebBrowsers* owner) : m_Owner(owner) {}

FakeWebBrowser::~FakeWebBrowser() {
    std::erase(m_Owner->made, this);
}

void FakeWebBrowser::Navigate(const std::string& address) {
    url = address;
    loaded.push_back(address);
    m_Owner->loads.push_back(address);
    // Comes before the page lookup, so an address without a scripted page is still reported as
    // navigated.
    if (onNavigated)
        onNavigated(address);
    const auto it = m_Owner->pages.find(address);
    if (it == m_Owner->pages.end())
        return;
    for (const std::string& r : it->second.resources)
        if (onResourceRequest)
            onResourceRequest(r);
    if (it->second.completes && onDocumentComplete)
        onDocumentComplete(address);
}

std::optional<std::vector<WebInput>> FakeWebBrowser::GetInputs() {
    const auto it = m_Owner->pages.find(url);
    if (it == m_Owner->pages.end())
        return std::nullopt;
    return it->second.inputs;
}

bool FakeWebBrowser::ApplyInputs(const std::vector<WebInputChange>& changes, std::size_t click) {
    const auto it = m_Owner->pages.find(url);
    // With two inputs, a click of 0 or 1 passes; 2 fails and leaves applied and clicked unchanged.
    if (it == m_Owner->pages.end() || click >= it->second.inputs.size())
        return false;
    applied = changes;
    clicked = click;
    if (!it->second.afterClick.empty())
        Navigate(it->second.afterClick);
    return true;
}

FakeWebBrowsers::FakeWebBrowsers() {
    SetWebBrowserFactory([this] {
        auto browser = std::make_unique<FakeWebBrowser>(this);
        made.push_back(browser.get());
        return browser;
    });
}

FakeWebBrowsers::~FakeWebBrowsers() {
    SetWebBrowserFactory({});
}

} // namespace wk::test
