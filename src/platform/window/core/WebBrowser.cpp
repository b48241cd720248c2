/*
 * Keeps the one browser factory of the program; CreateWebBrowser calls it, or gives null while
 * none is installed.
 */
#include "platform/window/core/WebBrowser.h"

#include <utility>

namespace wk {

namespace {
WebBrowserFactory& Factory() {
    static WebBrowserFactory factory;
    return factory;
}
} // namespace

void SetWebBrowserFactory(WebBrowserFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<WebBrowser> CreateWebBrowser() {
    return Factory() ? Factory()() : nullptr;
}

} // namespace wk
