#pragma once
// A scripted web browser for tests: pages by address, each with its input elements, whether its
// document finishes loading, the resources it asks for and where clicking an input leads. Every
// browser the factory makes is listed, with the addresses it loaded and the changes it applied.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/WebBrowser.h"

namespace wk::test {

struct FakeWebPage {
    std::vector<WebInput> inputs;
    bool completes = true;                // the document finishes loading
    std::vector<std::string> resources{}; // asked for while loading
    std::string afterClick{};             // where a click on an input leads ("": nowhere)
};

class FakeWebBrowsers;

class FakeWebBrowser : public WebBrowser {
public:
    explicit FakeWebBrowser(FakeWebBrowsers* owner);
    ~FakeWebBrowser() override;
    bool Attach(HWND host) override {
        attachedTo = host;
        return true;
    }
    void Navigate(const std::string& url) override;
    void SetSilent(bool on) override { silent = on; }
    std::string GetUrl() const override { return url; }
    std::optional<std::vector<WebInput>> GetInputs() override;
    bool ApplyInputs(const std::vector<WebInputChange>& changes, std::size_t click) override;

    HWND attachedTo = 0;
    bool silent = false;
    std::string url;
    std::vector<std::string> loaded;       // every address navigated to
    std::vector<WebInputChange> applied;   // the changes of the last click
    std::size_t clicked = std::size_t(-1); // the element clicked last

private:
    FakeWebBrowsers* m_Owner;
};

// Installs the factory for the pages while it lives (removed again at the end).
class FakeWebBrowsers {
public:
    FakeWebBrowsers();
    ~FakeWebBrowsers();
    std::map<std::string, FakeWebPage> pages;
    std::vector<FakeWebBrowser*> made; // the live ones, owned by their users
    std::vector<std::string> loads;    // every address any of them navigated to, in order
};

} // namespace wk::test
