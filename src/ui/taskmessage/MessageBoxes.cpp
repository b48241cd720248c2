#include "ui/taskmessage/MessageBoxes.h"

#include <cstdarg>

#include "base/messages/Message.h"

namespace qc::ui {

INT_PTR MessageBoxId(UINT id, DWORD flags, wk::Wnd* parent) {
    INT_PTR answer = 0;
    msg::CMessage(id, flags, 0).Show(answer, parent);
    return answer;
}

INT_PTR MessageBoxIdFormat(UINT id, DWORD flags, wk::Wnd* parent, ...) {
    INT_PTR answer = 0;
    va_list args;
    va_start(args, parent);
    msg::CMessage(id, flags, 0).ShowFormattedV(answer, parent, args);
    va_end(args);
    return answer;
}

INT_PTR MessageBoxKey(const char* key, DWORD flags, wk::Wnd* parent) {
    INT_PTR answer = 0;
    msg::CMessage(key, flags, 0).Show(answer, parent);
    return answer;
}

} // namespace qc::ui
