/*
 * Tracks the open modal windows in a vector whose last element is the innermost. An Entry adds its
 * window when constructed and removes it when destroyed; EndInnermost and CancelAll walk from the
 * back and act through the callbacks stored with each window.
 */
#include "platform/window/core/OpenModals.h"

#include <algorithm>

#include "platform/window/core/ModalAnswers.h"

namespace wk {

OpenModals& OpenModals::Get() {
    static OpenModals modals;
    return modals;
}

OpenModals::Entry::Entry(OpenModal modal) {
    OpenModals& all = Get();
    m_Token = all.m_NextToken++;
    all.m_Open.emplace_back(m_Token, std::move(modal));
}

OpenModals::Entry::~Entry() {
    auto& open = Get().m_Open;
    // Found by token, not position, so entries may be destroyed in any order.
    open.erase(std::remove_if(open.begin(), open.end(),
                              [this](const auto& e) { return e.first == m_Token; }),
               open.end());
}

std::vector<OpenModal> OpenModals::List() const {
    std::vector<OpenModal> list;
    for (const auto& [token, modal] : m_Open)
        list.push_back(modal);
    return list;
}

bool OpenModals::EndInnermost(const std::string& kind, const std::string& className, INT_PTR result,
                              const std::optional<bool>& check, const std::string& values) {
    for (auto it = m_Open.rbegin(); it != m_Open.rend(); ++it) {
        const OpenModal& m = it->second;
        if (m.kind != kind || !m.end)
            continue;
        if (kind == "dialog" && !className.empty() && !TypeNameMatches(m.className, className))
            continue;
        // The window may close (and leave the list) inside the call.
        if (check && m.setCheck)
            m.setCheck(*check);
        // A dialog takes its values (none too) as a queued answer gives them.
        if (m.takeValues && (!values.empty() || kind == "dialog"))
            m.takeValues(values);
        // Called through a copy: ending the window can destroy its Entry, which erases the element
        // that m refers to and the function stored in it.
        const auto end = m.end;
        end(result);
        return true;
    }
    return false;
}

void OpenModals::CancelAll() {
    // The callbacks are collected first because running one can erase from m_Open and invalidate
    // the iterators.
    std::vector<std::function<void(INT_PTR)>> ends;
    for (auto it = m_Open.rbegin(); it != m_Open.rend(); ++it)
        if (it->second.end)
            ends.push_back(it->second.end);
    for (const auto& end : ends)
        end(IDCANCEL);
}

} // namespace wk
