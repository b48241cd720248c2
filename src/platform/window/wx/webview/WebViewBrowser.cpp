#include "platform/window/wx/webview/WebViewBrowser.h"

#include <wx/webview.h>
#include <wx/window.h>

#include <webkit2/webkit2.h>

#include <cctype>
#include <string>

#include "platform/win/Log.h"
#include "platform/window/core/WebBrowser.h"
#include "platform/window/wx/WxBackend.h"

namespace wk::webview {

namespace {

// Every byte but letters and digits as %XX: the text reaches a script only as decodeURIComponent's
// argument, never as script.
std::string Encode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string digits = text.substr(i + 1, 2);
            char* end = nullptr;
            const long v = std::strtol(digits.c_str(), &end, 16);
            if (end && *end == 0 && digits.size() == 2) {
                out += char(v);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool IsWebAddress(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https" || url == "about:blank";
}

class WxWebBrowser final : public WebBrowser {
public:
    ~WxWebBrowser() override {
        if (m_Native)
            g_signal_handlers_disconnect_by_data(m_Native, this);
        if (m_Parent)
            m_Parent->Unbind(wxEVT_SIZE, &WxWebBrowser::OnParentSize, this);
        if (m_View)
            m_View->Destroy();
    }

    bool Attach(HWND host) override {
        m_Parent = static_cast<wxWindow*>(wxb::NativeWindow(host));
        if (!m_Parent)
            return false;
        m_View = wxWebView::New(m_Parent, wxID_ANY, "about:blank", wxPoint(0, 0),
                                m_Parent->GetClientSize(), wxWebViewBackendWebKit);
        if (!m_View)
            return false;
        m_View->EnableContextMenu(false);
        m_View->EnableHistory(false);
        m_Parent->Bind(wxEVT_SIZE, &WxWebBrowser::OnParentSize, this);
        m_View->Bind(wxEVT_WEBVIEW_NAVIGATING, [](wxWebViewEvent& e) {
            // Only web pages: no file, data or script addresses.
            if (!IsWebAddress(e.GetURL().utf8_string()))
                e.Veto();
        });
        m_View->Bind(wxEVT_WEBVIEW_NAVIGATED, [this](wxWebViewEvent& e) {
            if (onNavigated)
                onNavigated(e.GetURL().utf8_string());
        });
        m_View->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& e) {
            if (onDocumentComplete)
                onDocumentComplete(e.GetURL().utf8_string());
        });
        m_Native = WEBKIT_WEB_VIEW(m_View->GetNativeBackend());
        if (m_Native) {
            WebKitSettings* settings = webkit_web_view_get_settings(m_Native);
            webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
            webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
            webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
            webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
            webkit_web_context_set_cache_model(webkit_web_view_get_context(m_Native),
                                               WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
            g_signal_connect(m_Native, "resource-load-started", G_CALLBACK(OnResource), this);
            g_signal_connect(m_Native, "script-dialog", G_CALLBACK(OnScriptDialog), this);
        }
        return true;
    }

    void Navigate(const std::string& url) override {
        if (m_View && IsWebAddress(url))
            m_View->LoadURL(wxString::FromUTF8(url));
    }
    void SetSilent(bool silent) override { m_Silent = silent; }
    std::string GetUrl() const override {
        return m_View ? m_View->GetCurrentURL().utf8_string() : std::string();
    }

    std::optional<std::vector<WebInput>> GetInputs() override {
        wxString out;
        if (!m_View ||
            !m_View->RunScript("(function(){var r=[];var a=document.getElementsByTagName('input');"
                               "for(var i=0;i<a.length;i++)r.push(encodeURIComponent(a[i].name)+"
                               "' '+encodeURIComponent(a[i].type));return r.join(',');})()",
                               &out))
            return std::nullopt;
        std::vector<WebInput> inputs;
        const std::string text = out.utf8_string();
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find(',', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string item = text.substr(at, end - at);
            const std::size_t space = item.find(' ');
            inputs.push_back({Decode(item.substr(0, space)), space == std::string::npos
                                                                 ? std::string()
                                                                 : Decode(item.substr(space + 1))});
            at = end + 1;
        }
        return inputs;
    }

    bool ApplyInputs(const std::vector<WebInputChange>& changes, std::size_t click) override {
        if (!m_View)
            return false;
        std::string script = "(function(){var a=document.getElementsByTagName('input');";
        script += "if(a.length<=" + std::to_string(click) + ")return 'gone';";
        for (const WebInputChange& c : changes) {
            const std::string at = "a[" + std::to_string(c.index) + "]";
            script += "if(" + at + "){";
            if (c.value)
                script += at + ".value=decodeURIComponent('" + Encode(*c.value) + "');";
            if (c.checked)
                script += at + ".checked=" + (*c.checked ? "true" : "false") + ";";
            script += "}";
        }
        script += "a[" + std::to_string(click) + "].click();return 'ok';})()";
        wxString out;
        return m_View->RunScript(wxString::FromUTF8(script), &out) && out == "ok";
    }

private:
    void OnParentSize(wxSizeEvent& e) {
        if (m_View)
            m_View->SetSize(m_Parent->GetClientSize());
        e.Skip();
    }
    static void OnResource(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*,
                           gpointer self) {
        auto* browser = static_cast<WxWebBrowser*>(self);
        if (const gchar* uri = webkit_web_resource_get_uri(resource);
            uri && browser->onResourceRequest)
            browser->onResourceRequest(uri);
    }
    static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer self) {
        // Handled (nothing shown) while silent.
        return static_cast<WxWebBrowser*>(self)->m_Silent ? TRUE : FALSE;
    }

    wxWindow* m_Parent = nullptr;
    wxWebView* m_View = nullptr;
    WebKitWebView* m_Native = nullptr;
    bool m_Silent = false;
};

} // namespace

bool InstallWebBrowser() {
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendWebKit)) {
        QC_LOG_WARNING("No web browser: the WebKit back end is not available");
        return false;
    }
    SetWebBrowserFactory([] { return std::make_unique<WxWebBrowser>(); });
    return true;
}

} // namespace wk::webview
