#pragma once
// The About box: the product's version and rights notice, a read-only text area showing the
// licence agreement, the privacy policy or the credits, a link that writes to support and a link
// to the product's web site.

#include <functional>
#include <string>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"

namespace qc::ui {

constexpr UINT IDD_ABOUT = 103;
constexpr UINT kPrivacyText = 131, kLicenceText = 132, kCreditsText = 133;

// The product's own texts and actions, set by the application at start.
struct ProductInfo {
    std::string displayName = "Zarnik Video Editor";
    std::string version;
    std::string rights = "Copyright (c) Tolvane. All rights reserved.";
    std::string supportEmail = "support@tolvane.com";
    std::string webAddress = "www.tolvane.com";
    std::string webUrl = "https://www.tolvane.com/";
    // The cloud service's sign-up page.
    std::string signUpUrl = "https://cloud.tolvane.com/signup";
    // The folder of the interface language's own texts ("<id>.txt"); empty: none.
    std::string languageTextFolder;
    // Opens the user's mail program with a message to support (the support page without one).
    std::function<void()> writeToSupport;
};
void SetProductInfo(ProductInfo info);
const ProductInfo& GetProductInfo();

// A long text of the program (131 privacy, 132 licence, 133 credits): the language's copy, else
// the program's; UTF-16 after its byte-order mark, UTF-8 after its mark or plain, else the
// interface code page. Empty when neither has it.
std::string LoadHelpText(UINT id);

class CHelpDialog : public wk::Dialog {
public:
    explicit CHelpDialog(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;

    bool m_bStartWithPrivacy = false;

    // Replaces the text area with a text of the ids above.
    void ShowText(UINT id);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnLicence() { ShowText(kLicenceText); }
    void OnPrivacy() { ShowText(kPrivacyText); }
    void OnCredits() { ShowText(kCreditsText); }
    void OnMailLink();

private:
    wk::HyperLink m_Mail, m_Web;
};

// The About box run modally (the About command; privacy: the ribbon's privacy link).
void ShowAboutBox(wk::Wnd* parent, bool privacyFirst);

} // namespace qc::ui
