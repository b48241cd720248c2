#pragma once
// The templates pane's context menus in its narrower modes: every top-level item but the given
// commands goes, and no separator is left except directly after a kept command.

#include <cstdint>
#include <span>

namespace wk {
class Menu;
}

namespace qc::ui {

// Keeps the items whose command id is in the list (-1 keeps submenus) and the separators that
// directly follow a kept command; removes the others in place.
void KeepMenuCommands(wk::Menu& menu, std::span<const std::int32_t> commands);

} // namespace qc::ui
