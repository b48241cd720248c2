#pragma once
// The window layer's keyboard as the text engine sees it: the key states of the user-interface
// thread and the character a key types. The window layer composes dead keys through the input
// method before a key arrives, so it reports no dead keys.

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
