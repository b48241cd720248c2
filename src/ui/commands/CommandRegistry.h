#pragma once
// The commands a window offers, one row each: its id, caption, icon, the windows whose context
// menus carry it, the rule that offers it now and, where the window owning it runs it itself, its
// run function. A window gives the rows of the commands it owns; the object menu's shared rows
// (`ObjectMenuRows`) are the canvas editor's object commands. A context menu shows the items of
// its resource that a row naming the window offers, and a window hands a chosen command to the
// row found by its id. A command only the timeline's object menu shows is its id in
// `CommandIds.h`, its item in the menu resource (MENU/222) and its row, with the run function, in
// `CTimeLineManager::TimelineMenuRows`.

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/win/WinTypes.h"

namespace qc::ui {

// The windows that share the object context menu, as bits of `CommandRow::windows`.
enum class CommandWindow : unsigned {
    Canvas = 1u << 0,
    ObjectsPane = 1u << 1,
    Timeline = 1u << 2,
    Main = 1u << 3, // the main window's own routing, in no context menu
};
inline constexpr unsigned kAllObjectMenuWindows = 7;

constexpr unsigned operator|(CommandWindow a, CommandWindow b) {
    return unsigned(a) | unsigned(b);
}

struct CommandRow {
    CommandRow(UINT id_, UINT caption_, UINT icon_, unsigned windows_,
               std::function<bool()> enabled_ = {}, std::function<void()> run_ = {})
        : id(id_), caption(caption_), icon(icon_), windows(windows_), enabled(std::move(enabled_)),
          run(std::move(run_)) {}

    UINT id = 0;
    UINT caption = 0;     // the string id of its caption; 0: the menu resource's own text
    UINT icon = 0;        // 0: none
    unsigned windows = 0; // `CommandWindow` bits
    // Offered while it holds (an empty rule always holds); a menu leaves out what is not offered.
    std::function<bool()> enabled;
    // Run by the window that shows it; empty: the command goes on to that window's handlers.
    std::function<void()> run;
};

class CommandRegistry {
public:
    CommandRegistry() = default;
    CommandRegistry(std::initializer_list<CommandRow> rows) : m_Rows(rows) {}

    void Add(CommandRow row) { m_Rows.push_back(std::move(row)); }
    void Add(const CommandRegistry& rows);

    // The first row with the id that names the window; null when none does.
    const CommandRow* Find(UINT id, CommandWindow window) const;
    // Whether a row with the id names the window and its rule holds.
    bool Offers(UINT id, CommandWindow window) const;
    // Runs the run function of the row with the id that names the window; false when there is no
    // such row or it has no run function.
    bool Run(UINT id, CommandWindow window) const;
    // The ids of the rows naming the window that are not among the menu's ids: commands the
    // window could never show.
    std::vector<UINT> MissingFrom(const std::vector<UINT>& menuIds, CommandWindow window) const;

    const std::vector<CommandRow>& Rows() const { return m_Rows; }

private:
    std::vector<CommandRow> m_Rows;
};

// The object menu's commands that every window sharing it shows as they come, each naming the
// windows that carry it; the windows add the rows whose rules are their own.
const CommandRegistry& ObjectMenuRows();

} // namespace qc::ui
