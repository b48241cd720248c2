#pragma once
// The program's message boxes by string-table id or language key: the message's texts, the
// flags' kind (icon and title) and buttons, shown through the task dialog of messages. Each
// returns the pressed id (2 for cancel).

#include "platform/win/WinTypes.h"

namespace wk {
class Wnd;
}

namespace qc::ui {

INT_PTR MessageBoxId(UINT id, DWORD flags, wk::Wnd* parent = nullptr);
// The text is a printf format filled with the arguments.
INT_PTR MessageBoxIdFormat(UINT id, DWORD flags, wk::Wnd* parent, ...);
INT_PTR MessageBoxKey(const char* key, DWORD flags, wk::Wnd* parent = nullptr);

} // namespace qc::ui
