/*
 * Registers a callback that builds a pop-up menu from the model's item list, tracks it at the
 * cursor and returns the chosen id, or 0 when none is chosen.
 */
#include "ui/canvas/MenuChooser.h"

#include <vector>

#include "model/entities/EntityServices.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/Wnd.h"

namespace qc::canvas {

void InstallWindowMenuChooser() {
    SetMenuChooser([](const std::vector<MenuItem>& items) -> int {
        wk::Wnd* owner = wk::AfxGetMainWnd();
        if (!owner || !owner->IsWindow())
            return 0;
        wk::Menu menu;
        // An id of 0 means a separator whatever its other fields say, so a real command needs a
        // nonzero id.
        for (const MenuItem& item : items)
            menu.AppendMenu(item.id == 0 ? wk::MF_SEPARATOR
                                         : (item.enabled ? wk::MF_STRING : wk::MF_GRAYED),
                            UINT(item.id), item.text);
        POINT at{};
        wk::GetCursorPos(&at);
        return int(menu.TrackPopupMenu(wk::TPM_RETURNCMD | wk::TPM_NONOTIFY | wk::TPM_RIGHTBUTTON,
                                       at.x, at.y, owner));
    });
}

} // namespace qc::canvas
