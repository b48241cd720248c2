#pragma once
// The key-capture edit: a key press with its modifiers becomes the edit's combination, shown in
// the shortcut manager's key names ("Ctrl+Shift+K", "Shift+Num +"); the parent hears EN_CHANGE.
// Modifier keys alone change nothing; plain Escape is taken only when the manager accepts it.

#include <string>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Shortcuts.h"

namespace wk {

class HotKeyEdit : public Edit {
public:
    // The manager whose rules the capture follows (null: plain Escape refused).
    void SetManager(const ShortcutManager* manager) { m_pManager = manager; }
    // A key press: vk and FCONTROL/FSHIFT/FALT/FWIN modifiers (the headless twin of typing).
    void TakeKey(UINT vk, BYTE modifiers);
    // Sets the combination from a key text ("Ctrl+Shift+K"); false (capture reset) when it does
    // not parse.
    bool SetKeys(const std::string& keys);
    void ResetCapture();
    // The combination captured (command 0), and whether it is one a shortcut may take.
    const Shortcut& GetCapture() const { return m_Capture; }
    bool IsValidCapture() const;
    // Key presses aimed at the edit are captured before any other window sees them (Escape too),
    // except Tab without Alt, which moves on (Ctrl+Tab: the dialog's).
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnSysKeyDown(UINT key, UINT repeat, UINT flags) { OnKeyDown(key, repeat, flags); }
    void OnChar(UINT, UINT, UINT) {}

private:
    void Show();
    const ShortcutManager* m_pManager = nullptr;
    Shortcut m_Capture;
};

} // namespace wk
