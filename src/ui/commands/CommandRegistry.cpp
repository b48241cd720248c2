/*
 * Stores command rows in a flat list and answers a window's questions about them by linear search.
 * A lookup needs both the id and the window's bit to match; offering and running a command both
 * build on that lookup. The shared object-menu table at the end supplies rows without rules or run
 * functions, to which windows add their own.
 */
#include "ui/commands/CommandRegistry.h"

#include <algorithm>

#include "ui/commands/CommandIds.h"

namespace qc::ui {

// The rows go to the end, and since Find takes the first match, rows already present win over
// added ones for the same id and window.
void CommandRegistry::Add(const CommandRegistry& rows) {
    m_Rows.insert(m_Rows.end(), rows.m_Rows.begin(), rows.m_Rows.end());
}

// The pointer refers into the row list, so it must not be kept across a later Add, which may move
// the rows.
const CommandRow* CommandRegistry::Find(UINT id, CommandWindow window) const {
    for (const CommandRow& row : m_Rows)
        if (row.id == id && (row.windows & unsigned(window)))
            return &row;
    return nullptr;
}

bool CommandRegistry::Offers(UINT id, CommandWindow window) const {
    const CommandRow* row = Find(id, window);
    // An empty rule has to be tested before the call, because calling an empty std::function
    // throws.
    return row && (!row->enabled || row->enabled());
}

bool CommandRegistry::Run(UINT id, CommandWindow window) const {
    const CommandRow* row = Find(id, window);
    // False tells the caller that nothing ran and that the command is still to be handled. The
    // enabled rule is not consulted here; Offers does that.
    if (!row || !row->run)
        return false;
    row->run();
    return true;
}

std::vector<UINT> CommandRegistry::MissingFrom(const std::vector<UINT>& menuIds,
                                               CommandWindow window) const {
    std::vector<UINT> missing;
    // Rules are ignored, so a row counts as missing even if it is not offered at present. An id
    // with two matching rows is listed twice, and the result follows row order.
    for (const CommandRow& row : m_Rows)
        if ((row.windows & unsigned(window)) &&
            std::find(menuIds.begin(), menuIds.end(), row.id) == menuIds.end())
            missing.push_back(row.id);
    return missing;
}

// The table is built on the first call and shared by later ones. Its rows have no rule, so Offers
// holds for the windows they name, and no run function, so Run returns false and the window's own
// handlers take the command.
const CommandRegistry& ObjectMenuRows() {
    constexpr unsigned all = kAllObjectMenuWindows;
    // The masks combine window bits: this one is 1 | 2 = 3, and the next is 1 | 4 = 5. Testing 5
    // against the objects pane's bit 2 gives 0, which hides the row there. The main window's bit 8
    // is in none of the masks.
    constexpr unsigned notInTimeline = CommandWindow::Canvas | CommandWindow::ObjectsPane;
    constexpr unsigned notInPane = CommandWindow::Canvas | CommandWindow::Timeline;
    // clang-format off
    static const CommandRegistry rows{
        {ID_STANDARD_CUT, 0, 0, all},
        {ID_STANDARD_COPY, 0, 0, all},
        {ID_STANDARD_PASTE, 0, 0, all},
        {ID_STANDARD_DELETE, 0, 0, all},
        {ID_DUPLICATE, 0, 0, all},
        {ID_TEXT_2CURVE, 0, 0, all},
        {ID_TEXT_2TPOINT, 0, 0, all},
        {ID_TEXT_2TEXT, 0, 0, all},
        {ID_LAYOUT_UP, 0, 0, all},
        {ID_LAYOUT_DOWN, 0, 0, all},
        {ID_LAYOUT_FRONT, 0, 0, all},
        {ID_LAYOUT_BOTTOM, 0, 0, all},
        {ID_LAYOUT_LEFT_ALIGN, 0, 0, all},
        {ID_LAYOUT_RIGHT_ALIGN, 0, 0, all},
        {ID_LAYOUT_TOP_ALIGN, 0, 0, all},
        {ID_LAYOUT_BOTTOM_ALIGN, 0, 0, all},
        {ID_LAYOUT_HCENTER_ALIGN, 0, 0, all},
        {ID_LAYOUT_VCENTER_ALIGN, 0, 0, all},
        {ID_LAYOUT_MAKE_SAME_SIZE, 0, 0, all},
        {ID_LAYOUT_MAKE_SAME_POS_SIZE, 0, 0, all},
        {ID_LAYOUT_MAKE_SAME_WIDTH, 0, 0, all},
        {ID_LAYOUT_MAKE_SAME_HEIGHT, 0, 0, all},
        {ID_LAYOUT_ALIGN_MODE, 0, 0, all},
        {ID_SAME_SIZE_AS_PARENT, 0, 0, all},
        {ID_SET_THE_ORIGINAL_SIZE, 0, 0, all},
        {ID_SET_WIDTH_BY_ASPECT, 0, 0, all},
        {ID_SET_HEIGHT_BY_ASPECT, 0, 0, all},
        {ID_CROPPING, 0, 0, all},
        {ID_AUTO_CROPPING, 0, 0, all},
        {ID_CANCEL_CROPPING, 0, 0, all},
        {ID_LAYOUT_GROUPING_GROUPOBJECTS, 0, 0, all},
        {ID_LAYOUT_GROUPING_UNGROUPOBJECTS, 0, 0, all},
        {ID_LAYOUT_GROUPING_LINKOBJECTS, 0, 0, all},
        {ID_LAYOUT_GROUPING_UNLINKOBJECTS, 0, 0, all},
        {ID_CUTTINGANDSPLITTING, 0, 0, all},
        {ID_CONVERTTOSPRITE, 0, 0, all},
        {ID_WITHIN_OBJECTS_RESOLUTION, 0, 0, all},
        {ID_CONVERT_TO_MOVEMENT_PATH, 0, 0, all},
        {ID_CREATE_MOVEMENT_MAP, 0, 0, all},
        {ID_IMPORT_GOPRO_TELEMETRY, 0, 0, all},
        {ID_PREVIEW_OBJECTS, 0, 0, notInPane},
        {ID_PREVIEW_IN_SOURCES, 0, 0, notInTimeline},
        {ID_RESOURCES_WINDOW, 0, 0, notInTimeline},
        {ID_OBJECTS_EXPLORER, 0, 0, notInPane},
        {ID_TIMELINE_WINDOW, 0, 0, notInTimeline},
        {ID_BROWSE2, 0, 0, all},
        {ID_HERE, 0, 0, all},
        {ID_PROPERTIES, 0, 0, all},
    };
    // clang-format on
    return rows;
}

} // namespace qc::ui
