/*
 * Holds ready-made answers for modal windows in one process-wide object: a queue for each kind,
 * all behind a single mutex. The Queue calls append and the Take calls hand out the oldest entry;
 * a Take call that finds nothing returns false and leaves the caller's value alone. Dialog answers
 * are instead searched by class name, through TypeNameMatches, and standing ones stay in their
 * queue.
 */
#include "platform/window/core/ModalAnswers.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace wk {

ModalAnswers& ModalAnswers::Get() {
    static ModalAnswers answers;
    return answers;
}

void ModalAnswers::QueueTask(INT_PTR button, bool check) {
    // No lock here: the other overload takes it, and std::mutex must not be locked twice by one
    // thread.
    QueueTask(Task{button, check, std::nullopt});
}

void ModalAnswers::QueueTask(Task answer) {
    std::lock_guard lock(m_Mutex);
    m_Tasks.push_back(std::move(answer));
}

void ModalAnswers::QueueFile(std::vector<std::string> paths) {
    File answer;
    answer.paths = std::move(paths);
    // An empty path list is still queued as an entry, so a cancel waits its turn between other
    // file answers.
    QueueFileAnswer(std::move(answer));
}

void ModalAnswers::QueueFileAnswer(File answer) {
    std::lock_guard lock(m_Mutex);
    m_Files.push_back(std::move(answer));
}

void ModalAnswers::QueueModal(std::string className, INT_PTR result, std::string json,
                              bool standing) {
    std::lock_guard lock(m_Mutex);
    m_Modals.push_back(Modal{std::move(className), result, std::move(json), standing});
}

void ModalAnswers::QueueMenu(UINT id) {
    std::lock_guard lock(m_Mutex);
    m_Menus.push_back(id);
}

void ModalAnswers::QueueColor(COLORREF color) {
    std::lock_guard lock(m_Mutex);
    m_Colors.push_back(color);
}

namespace {
// The caller must hold m_Mutex, since the empty test, the move and the pop have to act on the same
// front entry.
template <class T> bool TakeFront(std::deque<T>& queue, T& out) {
    if (queue.empty())
        return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
}
} // namespace

bool ModalAnswers::TakeTask(Task& out) {
    std::lock_guard lock(m_Mutex);
    return TakeFront(m_Tasks, out);
}

bool ModalAnswers::TakeFile(std::vector<std::string>& out) {
    // Taking a whole File consumes its filter index, check and choice as well; this overload
    // passes on just the paths. The lock is taken in the other overload.
    File answer;
    if (!TakeFile(answer))
        return false;
    out = std::move(answer.paths);
    return true;
}

bool ModalAnswers::TakeFile(File& out) {
    std::lock_guard lock(m_Mutex);
    return TakeFront(m_Files, out);
}

bool ModalAnswers::TakeModal(const std::string& typeName, Modal& out) {
    std::lock_guard lock(m_Mutex);
    // One-shot answers go first, wherever they stand in the queue. With a standing answer for
    // "AskDlg" queued before a one-shot one, the first call returns the one-shot and later calls
    // the standing one. The erase invalidates the iterator, so the loop is left at once.
    for (auto it = m_Modals.begin(); it != m_Modals.end(); ++it)
        if (!it->standing && TypeNameMatches(typeName, it->className)) {
            out = std::move(*it);
            m_Modals.erase(it);
            return true;
        }
    for (const Modal& m : m_Modals)
        if (m.standing && TypeNameMatches(typeName, m.className)) {
            // Copied, not moved, so the stored entry keeps its strings for the next showing.
            out = m;
            return true;
        }
    return false;
}

bool ModalAnswers::TakeMenu(UINT& out) {
    std::lock_guard lock(m_Mutex);
    return TakeFront(m_Menus, out);
}

bool ModalAnswers::HasMenu() const {
    std::lock_guard lock(m_Mutex);
    return !m_Menus.empty();
}

bool ModalAnswers::TakeColor(COLORREF& out) {
    std::lock_guard lock(m_Mutex);
    return TakeFront(m_Colors, out);
}

std::vector<std::string> ModalAnswers::Describe() const {
    // Held throughout so the list is one consistent snapshot. Lines are grouped by kind, so they
    // don't show the queueing order between kinds.
    std::lock_guard lock(m_Mutex);
    std::vector<std::string> lines;
    for (const Task& t : m_Tasks)
        lines.push_back("task " + std::to_string(t.button) + (t.check ? " check" : "") +
                        (t.text ? " <text>" : ""));
    for (const File& f : m_Files) {
        std::string line = "file";
        for (const std::string& p : f.paths)
            line += " " + p;
        lines.push_back(line);
    }
    // A standing answer waits for no dialog in particular: not listed.
    for (const Modal& m : m_Modals)
        if (!m.standing)
            lines.push_back("modal " + m.className + " " + std::to_string(m.result));
    for (UINT id : m_Menus)
        lines.push_back("menu " + std::to_string(id));
    for (COLORREF c : m_Colors) {
        char text[16];
        // A COLORREF keeps red in its low byte, so the digits read blue, green, red: RGB(255, 0,
        // 0) prints as "0000FF". The mask limits the text to six digits, which fits the buffer.
        std::snprintf(text, sizeof text, "%06X", unsigned(c & 0xFFFFFF));
        lines.push_back(std::string("color ") + text);
    }
    return lines;
}

void ModalAnswers::Clear() {
    std::lock_guard lock(m_Mutex);
    m_Tasks.clear();
    m_Files.clear();
    m_Modals.clear();
    m_Menus.clear();
    m_Colors.clear();
}

std::string DemangledTypeName(const char* mangled) {
    int status = 0;
    // __cxa_demangle allocates the result with malloc, hence std::free as the deleter. On failure
    // the mangled name is returned instead.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

bool TypeNameMatches(const std::string& demangled, const std::string& className) {
    // Without this test an empty name could match: the scan below yields an empty token after a
    // closing '>'.
    if (className.empty())
        return false;
    if (demangled == className)
        return true;
    // Any identifier (with or without its namespace) inside the name.
    auto isName = [](char c) {
        // Colons count as name characters, so a qualified name stays one token, while brackets,
        // commas and spaces split. "qc::ui::CThemedDialog<qc::ui::CSwitchOff>" gives
        // "qc::ui::CThemedDialog" and "qc::ui::CSwitchOff".
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == ':';
    };
    size_t i = 0;
    while (i < demangled.size()) {
        while (i < demangled.size() && !isName(demangled[i]))
            ++i;
        size_t j = i;
        while (j < demangled.size() && isName(demangled[j]))
            ++j;
        const std::string token = demangled.substr(i, j - i);
        if (token == className)
            return true;
        // Besides the full token, only the part after its last "::" is compared. "CSwitchOff"
        // matches "qc::ui::CSwitchOff", but "ui::CSwitchOff" does not.
        const size_t colon = token.rfind("::");
        if (colon != std::string::npos && token.substr(colon + 2) == className)
            return true;
        i = j;
    }
    return false;
}

} // namespace wk
