/*
 * Turns key texts into strokes and back, and matches key presses against the shortcut table. A
 * text is cut at its stroke separator, each part loses its modifier prefixes, and what remains is
 * looked up as a key name. Reading and writing search the same two name tables in the same order,
 * with a hexadecimal code as the last resort. Key 0 means "no key" throughout, both as a failed
 * lookup and as an empty stroke. Matching keeps a pending first stroke between calls, so presses
 * must arrive in the order they happen.
 */
#include "platform/window/core/Shortcuts.h"

#include <cctype>
#include <cstdio>

namespace wk {
namespace {

// Limits comparisons to the real modifiers, so strokes that differ only in FVIRTKEY or FNOINVERT
// still match.
constexpr BYTE kModifierMask = FSHIFT | FCONTROL | FALT | FWIN;

// Lookups take the first match, so order matters: "Win" is listed for 91 before 92 and therefore
// reads as 91. The entries keep bare pointers, which is fine for string literals because they last
// as long as the program.
std::vector<KeyNameEntry> MakeTable() {
    std::vector<KeyNameEntry> t;
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                           "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                           "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static const char* const kNum[] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                       "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
    static const char* const kF[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                     "F7", "F8", "F9", "F10", "F11", "F12"};
    static const KeyNameEntry kNamed[] = {
        {1, "Left Button"},  {2, "Right Button"}, {3, "Ctrl+Break"},  {4, "Middle Button"},
        {8, "Backspace"},    {9, "Tab"},          {12, "Clear"},      {13, "Enter"},
        {16, "Shift"},       {17, "Ctrl"},        {18, "Alt"},        {19, "Pause"},
        {20, "Caps Lock"},   {27, "Esc"},         {32, "Space"},      {33, "Page Up"},
        {34, "Page Down"},   {35, "End"},         {36, "Home"},       {37, "Left Arrow"},
        {38, "Up Arrow"},    {39, "Right Arrow"}, {40, "Down Arrow"}, {41, "Select"},
        {42, "Print"},       {43, "Execute"},     {44, "Snapshot"},   {45, "Ins"},
        {46, "Del"},         {47, "Help"},        {91, "Win"},        {92, "Win"},
        {93, "Application"}, {106, "Num *"},      {107, "Num +"},     {108, "Separator"},
        {109, "Num -"},      {110, "Num ."},      {111, "Num /"},     {144, "Num Lock"},
        {145, "Scrl Lock"},  {246, "Attn"},       {247, "Crsel"},     {248, "Exsel"},
        {249, "Ereof"},      {250, "Play"},       {251, "Zoom"},      {252, "No Name"},
        {253, "Pa1"},        {254, "Oem Clear"},
    };
    // Virtual-key codes of digits and letters equal their ASCII codes, so '0' + i and 'A' + i are
    // the codes themselves.
    for (UINT i = 0; i < 10; ++i)
        t.push_back({'0' + i, kDigits[i]});
    for (UINT i = 0; i < 26; ++i)
        t.push_back({'A' + i, kLetters[i]});
    for (UINT i = 0; i < 10; ++i)
        t.push_back({96 + i, kNum[i]});
    for (UINT i = 0; i < 12; ++i)
        t.push_back({112 + i, kF[i]});
    for (const auto& e : kNamed)
        t.push_back(e);
    return t;
}

// Keys the fixed table leaves out, by what they type on the keyboard (the punctuation keys of
// the common layout).
constexpr KeyNameEntry kLayoutNames[] = {
    {186, ";"}, {187, "="}, {188, ","},  {189, "-"}, {190, "."}, {191, "/"},
    {192, "`"}, {219, "["}, {220, "\\"}, {221, "]"}, {222, "'"},
};

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter because tolower is undefined for negative values, which a plain char
        // above 127 can have.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

struct Modifier {
    BYTE flag;
    std::string_view prefix;
};
// This order is the order of writing, while reading accepts any: "alt+shift+ctrl+n" comes back as
// "Ctrl+Shift+Alt+N".
constexpr Modifier kModifiers[] = {
    {FCONTROL, "Ctrl+"}, {FSHIFT, "Shift+"}, {FALT, "Alt+"}, {FWIN, "Win+"}};

// Each round tries the whole text as a key and otherwise strips one modifier. "Shift+Num +" is no
// key, loses "Shift+", and then matches "Num +" as 107. The stroke is written only on success.
bool ParseStroke(std::string_view text, KeyStroke& stroke) {
    BYTE flags = FVIRTKEY;
    for (;;) {
        // A whole key name first: "Ctrl+Break" and "Num +" hold a plus sign of their own.
        if (UINT vk = FindKeyByName(text)) {
            stroke.fVirt = flags;
            stroke.key = WORD(vk);
            return true;
        }
        bool stripped = false;
        for (const auto& m : kModifiers) {
            if (StartsWithNoCase(text, m.prefix)) {
                flags |= m.flag;
                text.remove_prefix(m.prefix.size());
                stripped = true;
                break;
            }
        }
        // Without a stripped prefix the text would stay the same and the loop would never end.
        // "Ctrl+" ends here too, once only an empty text is left.
        if (!stripped)
            return false;
    }
}

} // namespace

const std::vector<KeyNameEntry>& KeyNameTable() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<KeyNameEntry> table = MakeTable();
    return table;
}

std::string GetKeyName(UINT vk) {
    for (const auto& e : KeyNameTable()) {
        if (e.vk == vk)
            return e.name;
    }
    for (const auto& e : kLayoutNames) {
        if (e.vk == vk)
            return e.name;
    }
    char buf[16];
    // Pads to at least two digits, so 5 gives "0x05". The mask allows four at most, which fits the
    // buffer.
    std::snprintf(buf, sizeof buf, "0x%02x", vk & 0xFFFF);
    return buf;
}

UINT FindKeyByName(std::string_view name) {
    for (const auto& e : KeyNameTable()) {
        if (EqualNoCase(name, e.name))
            return e.vk;
    }
    for (const auto& e : kLayoutNames) {
        if (name == e.name)
            return e.vk;
    }
    // Accepts one to four digits after the prefix, too few for the sum below to overflow.
    if (name.size() > 2 && name.size() <= 6 && StartsWithNoCase(name, "0x")) {
        UINT vk = 0;
        for (char c : name.substr(2)) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return 0;
            // For "bf" the value goes from 11 to 11 * 16 + 15 = 191.
            vk = vk * 16 + UINT(std::isdigit(static_cast<unsigned char>(c))
                                    ? c - '0'
                                    : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        }
        // Codes above one byte count as unknown, so "0x1ff" (511) gives 0, the same result as
        // "0x0".
        return vk <= 0xFF ? vk : 0;
    }
    return 0;
}

std::string FormatStroke(const KeyStroke& stroke) {
    std::string text;
    for (const auto& m : kModifiers) {
        if (stroke.fVirt & m.flag)
            text += m.prefix;
    }
    return text + GetKeyName(stroke.key);
}

std::string FormatShortcutKeys(const Shortcut& shortcut) {
    std::string text = FormatStroke(shortcut.first);
    if (!shortcut.second.IsEmpty())
        text += ", " + FormatStroke(shortcut.second);
    return text;
}

bool ParseShortcutKeys(std::string_view text, Shortcut& shortcut) {
    KeyStroke first, second;
    // The separator needs its space, which keeps the comma key usable: ",, M" splits at index 1
    // into "," and "M". Without a separator, substr up to npos takes the whole text.
    const size_t comma = text.find(", ");
    if (!ParseStroke(text.substr(0, comma), first))
        return false;
    if (comma != std::string_view::npos && !ParseStroke(text.substr(comma + 2), second))
        return false;
    // Assigned only after both parts have parsed, so "M, Foo" does not leave half a shortcut
    // behind. The command is not touched.
    shortcut.first = first;
    shortcut.second = second;
    return true;
}

BOOL ShortcutManager::AddShortcut(UINT command, std::string_view keyText) {
    Shortcut s;
    s.command = command;
    if (!ParseShortcutKeys(keyText, s))
        return FALSE;
    // Duplicates are not checked. The searches below run from the front, so the earlier entry
    // wins.
    m_Table.push_back(s);
    return TRUE;
}

std::string ShortcutManager::FindShortcutText(UINT command) const {
    for (const auto& s : m_Table) {
        if (s.command == command)
            return FormatShortcutKeys(s);
    }
    return {};
}

UINT ShortcutManager::TranslateKey(UINT vk, BYTE modifiers) {
    const KeyStroke press{BYTE(FVIRTKEY | (modifiers & kModifierMask)), WORD(vk)};
    auto same = [](const KeyStroke& a, const KeyStroke& b) {
        return a.key == b.key && (a.fVirt & kModifierMask) == (b.fVirt & kModifierMask);
    };
    if (!m_Pending.IsEmpty()) {
        const KeyStroke first = m_Pending;
        const bool firstActed = m_bPendingActed;
        // Cleared before the search, so this press ends the wait whether or not it completes a
        // chord.
        m_Pending = {};
        m_bPendingActed = false;
        for (const auto& s : m_Table) {
            if (!s.second.IsEmpty() && same(s.first, first) && same(s.second, press))
                return s.command;
        }
        // A first stroke that ran a command of its own leaves the next press its own meaning.
        if (!firstActed)
            return 0;
    }
    // The one-stroke match is looked up before the chords because the chord branch has to record
    // whether the first stroke already ran a command. With "M" and "M, M" both bound, the first M
    // returns the command of "M" and waits, and the second returns that of "M, M".
    UINT single = 0;
    for (const auto& s : m_Table) {
        if (s.second.IsEmpty() && same(s.first, press)) {
            single = s.command;
            break;
        }
    }
    for (const auto& s : m_Table) {
        if (!s.second.IsEmpty() && same(s.first, press)) {
            // A key that is a shortcut by itself runs it at once and may still begin a chord.
            m_Pending = press;
            // A command id of 0 cannot be told from no match here, so such a shortcut does not
            // count as having acted.
            m_bPendingActed = single != 0;
            return single;
        }
    }
    return single;
}

} // namespace wk
