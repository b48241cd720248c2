#pragma once
// Keyboard shortcuts of a window: a table of one- or two-stroke key chords bound to commands, the
// key texts they are shown and stored as ("Ctrl+Shift+N", "M, M", "Num /"), and the matching of
// key presses against the table.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/core/Messages.h"

namespace wk {

// Modifier flags of a stroke (the accelerator flags; FWIN is the layer's own).
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
constexpr BYTE FWIN = 0x20;

struct KeyStroke {
    BYTE fVirt = 0; // FVIRTKEY and modifiers
    WORD key = 0;   // virtual-key code; 0: no stroke
    bool IsEmpty() const { return key == 0; }
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

struct Shortcut {
    UINT command = 0;
    KeyStroke first;
    KeyStroke second; // empty for a one-stroke shortcut
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// The name of a key: the fixed table's, else for the punctuation keys the character they type
// ("=", "-", "/", "\\", "[", "]", ...), else "0x" and two or more hexadecimal digits.
std::string GetKeyName(UINT vk);
// The virtual key of a name: the table's (without regard to case), a punctuation key's
// character, else a "0x" hexadecimal code; 0 when none.
UINT FindKeyByName(std::string_view name);
// Every key the table names, in table order (108 entries; "Win" names 91 and 92).
struct KeyNameEntry {
    UINT vk;
    const char* name;
};
const std::vector<KeyNameEntry>& KeyNameTable();

// "Ctrl+Shift+Alt+Win+Key", and ", " before a second stroke.
std::string FormatStroke(const KeyStroke& stroke);
std::string FormatShortcutKeys(const Shortcut& shortcut);
// Parses one or two strokes; false (and the shortcut untouched) when a stroke's key resolves to 0
// or the text is not a key text.
bool ParseShortcutKeys(std::string_view text, Shortcut& shortcut);

class ShortcutManager {
public:
    const std::vector<Shortcut>& GetShortcuts() const { return m_Table; }
    std::vector<Shortcut>& GetShortcuts() { return m_Table; }
    void RemoveAll() {
        m_Table.clear();
        m_Pending = {};
        m_bPendingActed = false;
    }
    void Add(const Shortcut& shortcut) { m_Table.push_back(shortcut); }
    // Parses the key text and appends the shortcut; FALSE when the text does not parse.
    BOOL AddShortcut(UINT command, std::string_view keyText);
    // The key text of the first shortcut of a command, or empty.
    std::string FindShortcutText(UINT command) const;

    // Matches a key press (modifiers as FCONTROL/FSHIFT/FALT/FWIN): the command of a complete
    // one-stroke or two-stroke shortcut, or 0. A press that starts a two-stroke shortcut is kept
    // for the next press; a press that completes nothing drops it. A key that is a one-stroke
    // shortcut as well runs that at once ("M" and "M, M"); the press after it then completes the
    // chord or counts on its own.
    UINT TranslateKey(UINT vk, BYTE modifiers);
    bool IsWaitingForSecondStroke() const { return !m_Pending.IsEmpty(); }
    // Whether a plain Escape (no modifiers) may be captured as a shortcut (off by default).
    void SetAcceptPlainEscape(bool accept) { m_bAcceptEscape = accept; }
    bool AcceptsPlainEscape() const { return m_bAcceptEscape; }

private:
    std::vector<Shortcut> m_Table;
    KeyStroke m_Pending;
    // The pending first stroke ran its own one-stroke command.
    bool m_bPendingActed = false;
    bool m_bAcceptEscape = false;
};

} // namespace wk
