/*
 * Recognises six edit command ids and either carries them out on an edit window or hands them to
 * the window that has the focus. One runner sends the window's own edit messages, the other works
 * on the selected text and the clipboard itself and leaves state queries and probes to the first.
 * Both return true when the command is taken and false when it should go on, so a caller can chain
 * them with other handlers.
 */
#include "platform/window/core/EditCommands.h"

#include <algorithm>

#include "platform/window/core/Controls.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Messages.h"

namespace wk {

bool IsStandardEditCommand(UINT id) {
    switch (id) {
    case ID_EDIT_CLEAR:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_SELECT_ALL:
    case ID_EDIT_UNDO:
        return true;
    default:
        return false;
    }
}

bool RunStandardEditCommand(Wnd& edit, UINT id, int code, MsgCall* call, void (*selectAll)(Wnd&)) {
    if (!IsStandardEditCommand(id) || !edit.m_hWnd)
        return false;
    // A state query is answered before the command code is looked at. It counts as handled even
    // when there is no cmdUI to enable.
    if (code == CN_UPDATE_COMMAND_UI) {
        if (call && call->cmdUI)
            call->cmdUI->Enable(TRUE);
        return true;
    }
    if (code != CN_COMMAND)
        return false;
    // A probe asks only whether the command would be taken, so it must return before the switch
    // changes any text.
    if (call && call->probe)
        return true;
    switch (id) {
    case ID_EDIT_CLEAR:
        edit.SendMessage(WM_CLEAR);
        break;
    case ID_EDIT_COPY:
        edit.SendMessage(WM_COPY);
        break;
    case ID_EDIT_CUT:
        edit.SendMessage(WM_CUT);
        break;
    case ID_EDIT_PASTE:
        edit.SendMessage(WM_PASTE);
        break;
    case ID_EDIT_UNDO:
        edit.SendMessage(WM_UNDO);
        break;
    case ID_EDIT_SELECT_ALL:
        // EM_SETSEL from 0 to -1 selects the whole text. The callback replaces that message for
        // windows that select in another way.
        if (selectAll)
            selectAll(edit);
        else
            edit.SendMessage(EM_SETSEL, 0, LPARAM(-1));
        break;
    }
    return true;
}

bool RunPlainEditCommand(Edit& edit, UINT id, int code, MsgCall* call) {
    if (!IsStandardEditCommand(id) || !edit.m_hWnd)
        return false;
    // State queries, probes and foreign codes get the common answers, so from here on the command
    // is really carried out.
    if (code != CN_COMMAND || (call && call->probe))
        return RunStandardEditCommand(edit, id, code, call);
    int start = 0, end = 0;
    edit.GetSel(start, end);
    const std::string text = edit.GetWindowText();
    start = std::clamp(start, 0, int(text.size()));
    // A negative end means the end of the text, and the clamps keep substr in range and the length
    // from going negative. With "hello", start 2 and end -1, end becomes 5 and the selection is
    // "llo".
    end = end < 0 ? int(text.size()) : std::clamp(end, start, int(text.size()));
    const std::string selected = text.substr(std::size_t(start), std::size_t(end - start));
    switch (id) {
    case ID_EDIT_COPY:
        if (!selected.empty())
            Clipboard::SetText(selected);
        break;
    case ID_EDIT_CUT:
        // The selection is removed only after the clipboard has taken it, so a failed copy loses
        // no text.
        if (!selected.empty() && Clipboard::SetText(selected))
            edit.ReplaceSel("");
        break;
    case ID_EDIT_CLEAR:
        edit.ReplaceSel("");
        break;
    case ID_EDIT_PASTE: {
        std::string pasted;
        if (Clipboard::GetText(pasted)) {
            // Without a line break find_first_of gives npos and substr keeps the whole text;
            // "one\r\ntwo" pastes "one".
            const std::size_t line = pasted.find_first_of("\r\n");
            edit.ReplaceSel(pasted.substr(0, line));
        }
        break;
    }
    case ID_EDIT_UNDO:
        edit.SendMessage(WM_UNDO);
        break;
    case ID_EDIT_SELECT_ALL:
        edit.SetSel(0, -1);
        break;
    }
    return true;
}

bool RouteEditCommandToFocus(UINT id, int code, MsgCall* call) {
    if (!IsStandardEditCommand(id) || (code != CN_COMMAND && code != CN_UPDATE_COMMAND_UI))
        return false;
    Wnd* focus = Wnd::FromHandlePermanent(GetFocus());
    // The cast gives null both for no focus window and for one that takes no edit commands, and
    // the command then goes on.
    auto* target = dynamic_cast<EditCommandTarget*>(focus);
    return target && target->OnEditCommand(id, code, call);
}

} // namespace wk
