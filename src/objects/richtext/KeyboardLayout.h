#pragma once
// What the editing engine needs of the keyboard: the state of the 256 virtual keys and the
// characters a key gives under given states. The canvas implements it over the window layer;
// tests use a scripted layout.

#include <cstdint>

namespace richtext {

class IKeyboardLayout {
public:
    virtual ~IKeyboardLayout() = default;
    // Bit 7 of a key's state: held down; bit 0: toggled.
    virtual void GetKeyboardState(std::uint8_t states[256]) const = 0;
    // The characters of a key under the states, written to out (at most size units): their
    // count, a negative count for a dead key (its accent in out[0]), 0 for none.
    virtual int ToUnicode(unsigned virtualKey, unsigned scanCode, const std::uint8_t states[256],
                          char16_t* out, int size) = 0;
    // The language of the layout (the low word of its handle).
    virtual std::uint16_t Language() const { return 0x0409; }
};

// Virtual key codes the engine reads.
enum : unsigned {
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkReturn = 0x0D,
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12,
    kVkEscape = 0x1B,
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkInsert = 0x2D,
    kVkDelete = 0x2E,
    kVkLButton = 0x01,
    kVkOem4 = 0xDB,
    kVkOem6 = 0xDD
};

} // namespace richtext
