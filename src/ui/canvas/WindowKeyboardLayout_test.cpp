// The text engine reads Shift and the typed characters from the window layer's keyboard.

#include "ui/canvas/WindowKeyboardLayout.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

TEST(WindowKeyboardLayout, StatesAndCharactersComeFromTheWindowLayer) {
    wk::test::Harness h;
    CWindowKeyboardLayout layout;
    std::uint8_t states[256];
    h.SetKeyState(wk::VK_SHIFT, true);
    layout.GetKeyboardState(states);
    // The high bit of a key's state byte means that the key is down.
    EXPECT_TRUE(states[wk::VK_SHIFT] & 0x80);
    char16_t out[3]{};
    EXPECT_EQ(layout.ToUnicode('A', 0, states, out, 3), 1);
    EXPECT_EQ(out[0], u'A');
    h.SetKeyState(wk::VK_SHIFT, false);
    // The array is a snapshot, so it is read again after each key change; the old one would still
    // hold Shift and give a capital A.
    layout.GetKeyboardState(states);
    EXPECT_EQ(layout.ToUnicode('A', 0, states, out, 3), 1);
    EXPECT_EQ(out[0], u'a');
    h.SetKeyState(wk::VK_CONTROL, true);
    layout.GetKeyboardState(states);
    // Shift is already up here, so only Control is held.
    EXPECT_EQ(layout.ToUnicode('A', 0, states, out, 3), 0) << "Ctrl+A types nothing";
}

} // namespace
} // namespace qc::ui
