/*
 * Builds a child dialog with two stacked texts: a fixed instruction and, below it, a language text
 * drawn as markup. The constructor registers the dialog's template, CreatePane makes the window
 * from it, and OnInitDialog adds the markup control and fills it. A right click on the markup
 * control is handed to the page, so the menu opens from one place. The menu's choice and a
 * WM_COMMAND sent to the page both end in ToggleCaption, which passes the command to the window
 * given with SetOwner.
 */
#include "ui/panes/KeyEditorWelcomePane.h"

#include <mutex>

#include "base/langstrings/LanguageManager.h"
#include "platform/window/core/Menu.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {
namespace {

// The once flag keeps a second pane from registering the template again.
void RegisterWelcomeTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        wk::DialogTemplate t;
        t.id = kKeyEditorWelcomeTemplate;
        t.size = SIZE{432, 155};
        t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        wk::DialogItem text;
        text.id = kKeyEditorWelcomeText;
        text.className = "Static";
        text.text = "To access the editor, navigate to the properties window of the selected "
                    "object or effect,\n and click on '...' next to the parameter of keyframe "
                    "editing.";
        text.rect = RECT{7, 15, 7 + 418, 15 + 35};
        text.style = wk::WS_CHILD | wk::WS_VISIBLE | wk::SS_CENTER;
        t.items.push_back(text);
        wk::RegisterDialogTemplate(t);
    });
}

} // namespace

// For "Set {0} now" the loop adds "Set ", then the image, moves at to 7, just past the slot found
// at 4, adds " now" and stops. The pieces around the slots are escaped on their own, since
// escaping the image element would turn it into visible text.
std::string BuildKeyEditorWelcomeMarkup(const std::string& text, const std::string& picture) {
    const std::string image = "<Image Source='res://" + EscapeMarkupText(picture) + "'/>";
    std::string body;
    for (std::size_t at = 0;;) {
        const std::size_t slot = text.find("{0}", at);
        body += EscapeMarkupText(text.substr(at, slot == std::string::npos ? slot : slot - at));
        if (slot == std::string::npos)
            break;
        body += image;
        at = slot + 3;
    }
    return "<Page xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
           "xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">"
           "<TextBlock TextWrapping=\"Wrap\" TextAlignment=\"Center\">" +
           body + "</TextBlock></Page>";
}

LRESULT CWelcomeMarkup::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == wk::WM_RBUTTONUP)
        if (wk::Wnd* page = GetParent()) {
            // The point arrives relative to this control; going through screen coordinates makes
            // it relative to the page.
            POINT pt{wk::GET_X_LPARAM(l), wk::GET_Y_LPARAM(l)};
            ClientToScreen(&pt);
            page->ScreenToClient(&pt);
            page->SendMessage(msg, w, wk::MAKELPARAM(pt.x, pt.y));
            return 0;
        }
    return CThemedMarkupStatic::WindowProc(msg, w, l);
}

CKeyEditorWelcomePane::CKeyEditorWelcomePane() : wk::Dialog(kKeyEditorWelcomeTemplate) {
    RegisterWelcomeTemplate();
}

BOOL CKeyEditorWelcomePane::CreatePane(wk::Wnd* parent) {
    return Create(kKeyEditorWelcomeTemplate, parent);
}

BOOL CKeyEditorWelcomePane::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    RECT r{7, 50, 7 + 418, 50 + 35};
    MapDialogRect(&r);
    m_Markup.Create("Info", wk::WS_CHILD | wk::WS_VISIBLE | wk::SS_CENTER, r, this,
                    kKeyEditorWelcomeMarkup);
    const std::string text =
        base::CLanguageManager::Instance().GetStringByKey("Dialog.ShowCaptionDesc");
    m_strMarkup = BuildKeyEditorWelcomeMarkup(text, "CURVES_PARAMETERS16");
    // Without a language text the control gets no markup, though GetMarkupText still returns a
    // page with an empty text block.
    if (!text.empty())
        m_Markup.SetMarkup(m_strMarkup);
    SetResize(kKeyEditorWelcomeText, 0, 0, 1, 0);
    SetResize(kKeyEditorWelcomeMarkup, 0, 0, 1, 0);
    return TRUE;
}

void CKeyEditorWelcomePane::ToggleCaption() {
    if (m_pOwner && m_pOwner->GetSafeHwnd())
        m_pOwner->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(kToggleKeyEditorCaption), 0), 0);
}

UINT CKeyEditorWelcomePane::ShowMenu() {
    if (!m_pOwner)
        return 0;
    std::optional<wk::Menu> menu = LoadMenuResource(kKeyEditorWelcomeMenu);
    wk::Menu* popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup)
        return 0;
    POINT at{};
    wk::GetCursorPos(&at);
    // TPM_RETURNCMD hands the choice back as the result instead of sending WM_COMMAND, so the
    // toggle is called here; a dismissed menu gives 0.
    const UINT id = UINT(popup->TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, at.x, at.y, this));
    if (id == kToggleKeyEditorCaption)
        ToggleCaption();
    return id;
}

LRESULT CKeyEditorWelcomePane::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == wk::WM_RBUTTONUP)
        ShowMenu();
    if (msg == wk::WM_COMMAND && LOWORD(w) == kToggleKeyEditorCaption && HIWORD(w) == 0) {
        ToggleCaption();
        return 0;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

} // namespace qc::ui
