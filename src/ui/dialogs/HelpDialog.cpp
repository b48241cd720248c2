/*
 * Shows the product's About box and supplies the long texts it displays. One shared product
 * record, filled through SetProductInfo, feeds both jobs, so it has to be set before the box
 * opens: OnInitDialog copies its strings into the controls once. A text is found by its number,
 * first in the language folder, then in the built-in resources, and is decoded only after its
 * bytes have been found.
 */
#include "ui/dialogs/HelpDialog.h"

#include <filesystem>
#include <fstream>

#include "base/resources/ResourceStore.h"
#include "platform/win/Text.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/TextEditor.h"

namespace qc::ui {

namespace {
constexpr UINT kText = 2136, kVersion = 2135, kRights = 2225, kLicence = 2133, kPrivacy = 2130,
               kCredits = 2134, kMail = 2222, kWeb = 2223;
// 4 MiB. A larger file counts as absent, so LoadHelpText goes on to the built-in text.
constexpr std::uintmax_t kMaxHelpTextBytes = 4u * 1024 * 1024;

// Created on first use, so it is ready whenever another file's start-up code calls in.
// GetProductInfo hands out a reference to this same object, so a later SetProductInfo shows
// through it.
ProductInfo& Info() {
    static ProductInfo info;
    return info;
}

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "About %s";
    t.size = SIZE{320, 230};
    t.items = {
        dlg::Label(kVersion, "Version", RECT{7, 7, 313, 17}, wk::SS_CENTER),
        dlg::Label(kRights, "", RECT{7, 19, 313, 29}, wk::SS_CENTER),
        dlg::EditBox(kText, RECT{7, 34, 313, 170},
                     wk::ES_MULTILINE | wk::ES_READONLY | wk::WS_VSCROLL),
        dlg::Button(kLicence, "License", RECT{7, 176, 67, 190}),
        dlg::Button(kPrivacy, "Privacy", RECT{72, 176, 132, 190}),
        dlg::Button(kCredits, "Credits", RECT{137, 176, 197, 190}),
        dlg::Label(0xFFFF, "e-mail:", RECT{7, 197, 37, 207}),
        dlg::Item(kMail, wk::kHyperLinkClass, RECT{40, 197, 160, 207}, 0),
        dlg::Item(kWeb, wk::kHyperLinkClass, RECT{170, 197, 313, 207}, 0),
        dlg::Button(wk::IDOK, "OK", RECT{263, 211, 313, 225}, wk::BS_DEFPUSHBUTTON),
    };
    return t;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
    std::error_code ec;
    // The size is asked only of a regular file. If that query fails it returns the largest value
    // and sets ec, and either one rejects the file.
    if (!std::filesystem::is_regular_file(path, ec) ||
        std::filesystem::file_size(path, ec) > kMaxHelpTextBytes || ec)
        return std::nullopt;
    // Binary mode keeps the bytes as stored, which the decoder needs for UTF-16 and byte-order
    // marks. An empty file yields an empty string, not nullopt, so it still replaces the built-in
    // text.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in ? std::optional(bytes) : std::nullopt;
}
} // namespace

void SetProductInfo(ProductInfo info) {
    Info() = std::move(info);
}

const ProductInfo& GetProductInfo() {
    return Info();
}

std::string LoadHelpText(UINT id) {
    const std::string name = std::to_string(id) + ".txt";
    std::optional<std::string> bytes;
    // With an empty folder the path would be just "131.txt", looked up in the current directory.
    if (!Info().languageTextFolder.empty())
        bytes = ReadSmallFile(std::filesystem::path(Info().languageTextFolder) / name);
    if (!bytes)
        bytes = resources::ResourceStore::Current().Load("TEXT", name);
    if (!bytes)
        return {};
    return DecodeSubtitleText(*bytes, 0); // found by its marks and bytes
}

WK_BEGIN_MESSAGE_MAP(CHelpDialog, wk::Dialog)
WK_ON_BN_CLICKED(kLicence, OnLicence)
WK_ON_BN_CLICKED(kPrivacy, OnPrivacy)
WK_ON_BN_CLICKED(kCredits, OnCredits)
WK_ON_CONTROL(wk::STN_CLICKED, kMail, OnMailLink)
WK_END_MESSAGE_MAP()

CHelpDialog::CHelpDialog(wk::Wnd* parent) : wk::Dialog(IDD_ABOUT, parent) {
    dlg::EnsureTemplate(IDD_ABOUT, MakeTemplate);
}

BOOL CHelpDialog::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    // The members must be attached to their controls before the calls on m_Mail and m_Web below.
    wk::DDX_Control(&dx, kMail, m_Mail);
    wk::DDX_Control(&dx, kWeb, m_Web);
    dlg::CenterOnOwner(*this);
    const ProductInfo& info = Info();
    // Appended to the label's own text, so a translated word for "Version" stays.
    SetDlgItemText(kVersion, GetDlgItemText(kVersion) + " " + info.version);
    SetDlgItemText(kRights, info.rights);
    // The e-mail link only tells the dialog; the support action writes the message.
    m_Mail.EnableShellOpen(false);
    m_Mail.SetWindowText(info.supportEmail);
    m_Mail.SetURL("Send a letter to support");
    m_Mail.SetTipText("Send a letter to support");
    m_Web.SetWindowText(info.webAddress);
    m_Web.SetURL(info.webUrl);
    m_Web.EnableShellOpen(true);
    // The caption template comes from the language's resources: its "%s" is replaced as text,
    // never used as a format.
    std::string caption = GetWindowText();
    // Only the first "%s" is replaced; a caption without one stays as it is.
    if (const size_t at = caption.find("%s"); at != std::string::npos)
        caption.replace(at, 2, info.displayName);
    SetWindowText(caption);
    ShowText(m_bStartWithPrivacy ? kPrivacyText : kLicenceText);
    return TRUE;
}

void CHelpDialog::ShowText(UINT id) {
    SetDlgItemText(kText, LoadHelpText(id));
}

void CHelpDialog::OnMailLink() {
    // Calling an empty std::function throws, so without an action the click does nothing.
    if (Info().writeToSupport)
        Info().writeToSupport();
}

void ShowAboutBox(wk::Wnd* parent, bool privacyFirst) {
    CHelpDialog dialog(parent);
    // Has to be set before DoModal, because OnInitDialog picks the first text from it.
    dialog.m_bStartWithPrivacy = privacyFirst;
    dialog.DoModal();
}

} // namespace qc::ui
