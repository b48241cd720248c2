/*
 * Prunes a menu in one forward pass: position moves past a kept item but stays after a deletion,
 * where the next item has slid into its place.
 */
#include "ui/templates/MenuPruning.h"

#include <algorithm>

#include "platform/window/core/Menu.h"

namespace qc::ui {

void KeepMenuCommands(wk::Menu& menu, std::span<const std::int32_t> commands) {
    const int count = menu.GetMenuItemCount();
    if (count < 1)
        return;
    UINT position = 0;
    bool afterCommand = false;
    for (int i = 0; i < count; ++i) {
        const std::int32_t id = std::int32_t(menu.GetMenuItemID(int(position)));
        const bool listed = std::find(commands.begin(), commands.end(), id) != commands.end();
        if (listed || (id == 0 && afterCommand)) {
            // A kept separator lowers the flag, so a second one right behind it is deleted.
            afterCommand = id != 0;
            ++position;
        } else {
            menu.DeleteMenu(position, wk::MF_BYPOSITION);
            afterCommand = false;
        }
    }
}

} // namespace qc::ui
