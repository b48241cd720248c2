#pragma once
// The modal windows open right now (task dialogs, file, folder, colour and font choosers, dialogs
// run with DoModal), innermost last, with what they show and a way to end one as its buttons
// would. The automation channel lists them and presses their buttons; the orderly close that a
// signal asks for cancels them first. UI thread only.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/core/Messages.h"

namespace wk {

struct OpenModal {
    std::string kind;      // "task", "file", "folder", "color", "font" or "dialog"
    std::string className; // a dialog's class name; the kind for the others
    std::string title, text;
    std::vector<std::pair<INT_PTR, std::string>> buttons;
    // Ends the window with a result (a button's id; IDCANCEL cancels).
    std::function<void(INT_PTR)> end;
    // Ticks or clears the window's check box (a task dialog's verification), when it has one.
    std::function<void(bool)> setCheck;
    // Hands a dialog the values of an automation answer before it ends (OnAutomationAnswer).
    std::function<void(const std::string&)> takeValues;
};

class OpenModals {
public:
    static OpenModals& Get();

    // While it lives, the window is listed.
    class Entry {
    public:
        explicit Entry(OpenModal modal);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        int m_Token;
    };

    std::vector<OpenModal> List() const;
    bool Empty() const { return m_Open.empty(); }
    // Ends the innermost open window of the kind (and, for "dialog", whose class name matches);
    // false when none is open.
    bool EndInnermost(const std::string& kind, const std::string& className, INT_PTR result,
                      const std::optional<bool>& check = std::nullopt,
                      const std::string& values = {});
    // Ends every open window with IDCANCEL, innermost first.
    void CancelAll();

private:
    friend class Entry;
    std::vector<std::pair<int, OpenModal>> m_Open;
    int m_NextToken = 1;
};

} // namespace wk
