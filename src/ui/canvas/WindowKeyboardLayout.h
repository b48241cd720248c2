#pragma once
// The window layer's keyboard as the text engine sees it: the key states of the user-interface
// thread and the character a key types. Keys the toolkit reports come with their composed
// character; a key without one is looked up in the keyboard layout, where a dead key gives its
// accent (a negative count) for the engine to compose with the next character.

#include "objects/richtext/KeyboardLayout.h"

namespace qc::ui {

class CWindowKeyboardLayout : public richtext::IKeyboardLayout {
public:
    void GetKeyboardState(std::uint8_t states[256]) const override;
    int ToUnicode(unsigned virtualKey, unsigned scanCode, const std::uint8_t states[256],
                  char16_t* out, int size) override;
};

// Makes the window layer's keyboard the one every text engine reads.
void InstallWindowKeyboardLayout();

} // namespace qc::ui
