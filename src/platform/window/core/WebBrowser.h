#pragma once
// The web browser control: a page shown inside a window (or hidden), its main-frame events, the
// input elements of its top document and the resources the page asks for. The toolkit's browser
// is installed as a factory by the optional web view library; without it CreateWebBrowser gives
// null and the features that need a browser report that it is not available. Tests install a
// scripted browser.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/core/Messages.h"

namespace wk {

// An input element of the top document, in document order.
struct WebInput {
    std::string name;
    std::string type;
};

// What is set on one input element before the chosen one is clicked.
struct WebInputChange {
    std::size_t index = 0;
    std::optional<std::string> value;
    std::optional<bool> checked;
};

class WebBrowser {
public:
    virtual ~WebBrowser() = default;
    // Puts the browser into the window's client area (it follows the window's size); false when
    // it cannot be made there.
    virtual bool Attach(HWND host) = 0;
    // Loads an address without history and without the cache.
    virtual void Navigate(const std::string& url) = 0;
    // Script dialogs (alerts, prompts) suppressed.
    virtual void SetSilent(bool silent) = 0;
    // The top document's address ("" before the first).
    virtual std::string GetUrl() const = 0;
    // The top document's input elements; nothing when there is no document.
    virtual std::optional<std::vector<WebInput>> GetInputs() = 0;
    // Sets the values and check states and clicks the element `click`; false when the document
    // changed or the element is gone.
    virtual bool ApplyInputs(const std::vector<WebInputChange>& changes, std::size_t click) = 0;

    // The main frame has navigated to an address, and its document has finished loading.
    std::function<void(const std::string& url)> onNavigated;
    std::function<void(const std::string& url)> onDocumentComplete;
    // A resource the page asks for (media included), by address.
    std::function<void(const std::string& url)> onResourceRequest;
};

using WebBrowserFactory = std::function<std::unique_ptr<WebBrowser>()>;
void SetWebBrowserFactory(WebBrowserFactory factory);
// A new browser, or null when the program has none.
std::unique_ptr<WebBrowser> CreateWebBrowser();

} // namespace wk
