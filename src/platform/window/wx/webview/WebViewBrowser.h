#pragma once
// The toolkit's web browser (wxWebView over WebKitGTK) behind the layer's WebBrowser interface.
// Toolkit-free header: the program installs the browser factory through it at start.

namespace wk::webview {

// Makes CreateWebBrowser give WebKit browsers (once the toolkit runs); false when WebKit is not
// available, and then none is installed.
bool InstallWebBrowser();

} // namespace wk::webview
