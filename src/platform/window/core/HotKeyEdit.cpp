/*
 * Turns key presses in an edit into a stored key combination and shows its name in place of typed
 * text. Presses arrive through PreTranslateMessage or the message map, have their modifiers read
 * in OnKeyDown, and end in TakeKey, which replaces the capture. Changes to the capture finish in
 * Show, which updates the text and tells the parent.
 */
#include "platform/window/core/HotKeyEdit.h"

namespace wk {

namespace {

bool IsModifierKey(UINT vk) {
    return vk == UINT(VK_SHIFT) || vk == UINT(VK_CONTROL) || vk == UINT(VK_MENU) || vk == 0x5B ||
           vk == 0x5C || (vk >= 0xA0 && vk <= 0xA5);
}

} // namespace

// WM_CHAR goes to an empty handler, so typed characters do not reach the edit's text.
WK_BEGIN_MESSAGE_MAP(HotKeyEdit, Edit)
WK_ON_WM_KEYDOWN()
WK_ON_WM_KEY_(::wk::WM_SYSKEYDOWN, OnSysKeyDown)
WK_ON_WM_CHAR()
WK_END_MESSAGE_MAP()

void HotKeyEdit::OnKeyDown(UINT key, UINT, UINT) {
    BYTE modifiers = 0;
    // The high bit of GetKeyState is set while the key is down.
    if (GetKeyState(VK_CONTROL) & 0x8000)
        modifiers |= FCONTROL;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        modifiers |= FSHIFT;
    if (GetKeyState(VK_MENU) & 0x8000)
        modifiers |= FALT;
    TakeKey(key, modifiers);
}

BOOL HotKeyEdit::PreTranslateMessage(MSG* msg) {
    if (msg->hwnd != m_hWnd || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return Edit::PreTranslateMessage(msg);
    // Tab and Ctrl+Tab stay with the base class for moving the focus; with Alt down, Tab is
    // captured like other keys.
    if (msg->wParam == WPARAM(VK_TAB) && !(GetKeyState(VK_MENU) & 0x8000))
        return Edit::PreTranslateMessage(msg);
    OnKeyDown(UINT(msg->wParam), 1, 0);
    // TRUE marks the message as handled, so it is not dispatched and captured a second time.
    return TRUE;
}

void HotKeyEdit::TakeKey(UINT vk, BYTE modifiers) {
    if (vk == 0 || IsModifierKey(vk))
        return;
    // Starting from an empty shortcut also drops a second stroke left by SetKeys.
    m_Capture = Shortcut{};
    m_Capture.first.key = WORD(vk);
    // The mask lets only modifier bits through. Ctrl+Shift+K gives key 0x4B with FVIRTKEY,
    // FCONTROL and FSHIFT, which is 0x0D.
    m_Capture.first.fVirt = BYTE(FVIRTKEY | (modifiers & (FCONTROL | FSHIFT | FALT | FWIN)));
    Show();
}

bool HotKeyEdit::SetKeys(const std::string& keys) {
    Shortcut parsed;
    if (!ParseShortcutKeys(keys, parsed)) {
        ResetCapture();
        return false;
    }
    parsed.command = 0;
    m_Capture = parsed;
    Show();
    return true;
}

void HotKeyEdit::ResetCapture() {
    m_Capture = Shortcut{};
    Show();
}

bool HotKeyEdit::IsValidCapture() const {
    if (m_Capture.first.IsEmpty())
        return false;
    // Escape counts as plain only with no modifier and no second stroke; Shift+Escape is valid
    // whatever the manager says.
    const bool plainEscape = m_Capture.first.key == WORD(VK_ESCAPE) &&
                             (m_Capture.first.fVirt & (FCONTROL | FSHIFT | FALT | FWIN)) == 0 &&
                             m_Capture.second.IsEmpty();
    return !plainEscape || (m_pManager && m_pManager->AcceptsPlainEscape());
}

void HotKeyEdit::Show() {
    const std::string text =
        m_Capture.first.IsEmpty() ? std::string() : FormatShortcutKeys(m_Capture);
    // Before the window exists the capture is still kept, and only the text and the notice are
    // left out.
    if (IsWindow()) {
        SetWindowText(text);
        if (Wnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(int(GetDlgCtrlID()), EN_CHANGE),
                                LPARAM(m_hWnd));
    }
}

} // namespace wk
