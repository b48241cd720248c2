#pragma once
// Menus among the resources of the current resource store: ("MENU", decimal id), an XML text
//   <Menu><Popup Text="File"><Item Id="57600" Text="New"/><Separator/><Popup ...>...</Popup>
//   </Popup></Menu>
// read into a window-layer menu.

#include <optional>
#include <string>
#include <string_view>

#include "platform/window/core/Menu.h"

namespace qc::ui {

// Deepest nesting of pop-ups read; deeper ones make the menu unreadable.
constexpr int kMaxMenuDepth = 16;

// nullopt when the resource is missing or not such a menu.
std::optional<wk::Menu> LoadMenuResource(UINT id);
std::optional<wk::Menu> ParseMenuXml(std::string_view text);

// The caption of an item (by command or position, as flags say), or fallback when the menu does
// not load, the item is missing or its caption is empty.
std::string GetMenuItemCaption(UINT menuId, UINT item, UINT flags,
                               const std::string& fallback = {});
std::string GetMenuItemCaption(const wk::Menu* menu, UINT item, UINT flags,
                               const std::string& fallback = {});

// The commands of the effect, chart and audio-effect menus (one per effect kind).
bool IsEffectMenuCommand(UINT id);

} // namespace qc::ui
