#pragma once
// A top-level window's placement kept in the program's settings store under a key of its own: its
// normal rectangle (screen coordinates) and whether it was maximised.

#include <string>

#include "platform/window/core/Wnd.h"

namespace wk {

struct WindowPlacement {
    RECT normal{};
    bool maximized = false;
};

// False when nothing is stored under the key or what is stored is not a placement (a rectangle of
// positive size within the coordinate range).
bool LoadWindowPlacement(const std::string& key, WindowPlacement& out);
bool SaveWindowPlacement(const std::string& key, const WindowPlacement& placement);
// The stored text of a placement and back.
std::string FormatWindowPlacement(const WindowPlacement& placement);
bool ParseWindowPlacement(const std::string& text, WindowPlacement& out);

} // namespace wk
