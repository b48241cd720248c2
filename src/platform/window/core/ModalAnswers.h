#pragma once
// Answers queued for the next modal entry points (task dialogs, file and colour dialogs, popup
// menus, dialogs run with DoModal). Every entry point takes a queued answer of its kind first, in
// the order the answers were queued; only when none is queued does it show itself (or, in an
// unattended run, answer with its default). The automation channel queues them; tests may too.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/core/Messages.h"

namespace wk {

class ModalAnswers {
public:
    static ModalAnswers& Get();

    struct Task {
        INT_PTR button = 0;
        bool check = false;
        // The text typed into the dialog's input box (none: the box keeps its text).
        std::optional<std::string> text;
    };
    struct Modal {
        std::string className; // the dialog's class name, with or without its namespace
        INT_PTR result = 0;
        std::string json; // values the dialog takes before it ends (OnAutomationAnswer)
        // Kept after use: it answers every showing of its class until Clear, after the
        // answers queued for that class without it.
        bool standing = false;
    };

    // A file dialog's answer: the paths (none: cancelled), the file type (1-based; 0 keeps the
    // dialog's), and the state of its first check box and first choice list when given.
    struct File {
        std::vector<std::string> paths;
        int filterIndex = 0;
        std::optional<bool> check{};
        std::optional<int> choice{};
    };

    void QueueTask(INT_PTR button, bool check);
    void QueueTask(Task answer);
    // No paths: the file dialog is cancelled.
    void QueueFile(std::vector<std::string> paths);
    void QueueFileAnswer(File answer);
    void QueueModal(std::string className, INT_PTR result, std::string json, bool standing = false);
    // 0: the menu is dismissed.
    void QueueMenu(UINT id);
    void QueueColor(COLORREF color);

    bool TakeTask(Task& out);
    bool TakeFile(std::vector<std::string>& out);
    bool TakeFile(File& out);
    // The first queued answer for a dialog of this class (its demangled type name).
    bool TakeModal(const std::string& typeName, Modal& out);
    bool TakeMenu(UINT& out);
    // A menu answer is queued (the next menu takes it).
    bool HasMenu() const;
    bool TakeColor(COLORREF& out);

    // Answers still queued, one line each ("task 6", "file a b", ...).
    std::vector<std::string> Describe() const;
    void Clear();

private:
    mutable std::mutex m_Mutex;
    std::deque<Task> m_Tasks;
    std::deque<File> m_Files;
    std::deque<Modal> m_Modals;
    std::deque<UINT> m_Menus;
    std::deque<COLORREF> m_Colors;
};

// The demangled name of a type ("qc::ui::CSwitchOff").
std::string DemangledTypeName(const char* mangled);
// True when a class name given by a caller names the type: the whole demangled name, or one of
// the names inside it ("CSwitchOff" names "qc::ui::CThemedDialog<qc::ui::CSwitchOff>").
bool TypeNameMatches(const std::string& demangled, const std::string& className);

} // namespace wk
