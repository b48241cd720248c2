#pragma once
// The window layer's profile calls (wk::App::GetProfileInt and the like) over the program's
// registry: a section is a sub-key of "Software\Tolvane\Quillcut" of the current user ("Settings",
// "splt\init_v3", ...), an integer a REG_DWORD value, a text a REG_SZ value.

#include "platform/window/core/App.h"

namespace qc::ui {

// From now on the application object's profile calls read and write the registry.
void UseRegistryProfile(wk::App& app);

} // namespace qc::ui
