/*
 * Answers the text engine's keyboard queries from the window layer: key states are read as a
 * block, and typed keys become UTF-16 units.
 */
#include "ui/canvas/WindowKeyboardLayout.h"

#include "objects/richtext/EditContainer.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

void CWindowKeyboardLayout::GetKeyboardState(std::uint8_t states[256]) const {
    // A failed read reports every key as up.
    if (!wk::GetKeyboardState(states))
        std::fill_n(states, 256, std::uint8_t(0));
}

int CWindowKeyboardLayout::ToUnicode(unsigned virtualKey, unsigned scanCode,
                                     const std::uint8_t states[256], char16_t* out, int size) {
    wchar_t buffer[4]{};
    const int n = wk::ToUnicode(virtualKey, scanCode, states, buffer, 4, 0);
    if (n == 0 || size < 1)
        return 0;
    const char32_t c = char32_t(buffer[0]);
    if (c < 0x10000) {
        out[0] = char16_t(c);
        return n < 0 ? -1 : 1; // a dead key gives its accent for the next character
    }
    if (n < 0)
        return 0;
    if (c > 0x10FFFF || size < 2)
        return 0;
    // U+1F600 less 0x10000 is 0xF600, giving the pair 0xD83D, 0xDE00.
    out[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
    out[1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    return 2;
}

void InstallWindowKeyboardLayout() {
    static CWindowKeyboardLayout layout;
    // The services are read, changed and set back, so the other entries stay; the static layout
    // outlives the lambda.
    richtext::RichTextServices services = richtext::GetRichTextServices();
    services.Keyboard = [] { return static_cast<richtext::IKeyboardLayout*>(&layout); };
    richtext::SetRichTextServices(services);
}

} // namespace qc::ui
