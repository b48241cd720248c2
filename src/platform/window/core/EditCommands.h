#pragma once
// The standard edit commands (Clear, Copy, Cut, Paste, Select All, Undo) as menus and the ribbon
// send them. An edit window that has the focus and takes them (an EditCommandTarget) gets them
// before the window chain that the command would otherwise walk; an edit that has no focus
// takes none.

#include "platform/window/core/Wnd.h"

namespace wk {

constexpr UINT ID_EDIT_CLEAR = 57632;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;
constexpr UINT ID_EDIT_UNDO = 57643;

bool IsStandardEditCommand(UINT id);

class EditCommandTarget {
public:
    virtual ~EditCommandTarget() = default;
    // Runs the command (code CN_COMMAND) or answers its state (CN_UPDATE_COMMAND_UI, through
    // call->cmdUI); false lets the command go on.
    virtual bool OnEditCommand(UINT id, int code, MsgCall* call) = 0;
};

// The edit messages for a window: WM_CLEAR, WM_COPY, WM_CUT, WM_PASTE and WM_UNDO sent to it, and
// Select All as the whole text selected (selectAll, when given, does that part). Always enabled.
bool RunStandardEditCommand(Wnd& edit, UINT id, int code, MsgCall* call,
                            void (*selectAll)(Wnd&) = nullptr);
class Edit;
// The same for a plain single-line edit, done on its selection: Copy and Cut put the selected
// text on the clipboard, Paste puts the clipboard's first line in place of the selection, Clear
// removes the selection, Undo asks the edit (WM_UNDO).
bool RunPlainEditCommand(Edit& edit, UINT id, int code, MsgCall* call);

// The focused window's answer to an edit command (false when it is no EditCommandTarget).
bool RouteEditCommandToFocus(UINT id, int code, MsgCall* call);

} // namespace wk
