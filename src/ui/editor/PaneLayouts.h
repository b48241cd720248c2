#pragma once
// Saved pane arrangements ("*.layout" files) and their list "layouts.xml" in a "PanesLayout"
// folder: reading the list with the folder's files, choosing the small-screen variant of a
// built-in arrangement, writing the list, the layouts menu and the clean-up after the layouts
// editor. Paths keep their case; names are compared without case where two lists are matched.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "platform/window/core/DockingPane.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {

struct PaneLayoutEntry {
    std::string title;
    std::filesystem::path path;
    friend bool operator==(const PaneLayoutEntry&, const PaneLayoutEntry&) = default;
};

// The list file is refused above this size.
constexpr std::uintmax_t kMaxLayoutListBytes = 1 << 20;

// `base`'s "PanesLayout" folder (created when missing): the entries of its "layouts.xml" whose
// files exist (relative to the folder or as written; "%AppPath%\" stands for `programFolder`),
// then its other "*.layout" files.
std::vector<PaneLayoutEntry> LoadPaneLayoutList(const std::filesystem::path& base,
                                                const std::filesystem::path& programFolder);
// Writes the list as `folder`'s "layouts.xml", paths under the program folder with "%AppPath%\".
bool SavePaneLayoutList(const std::vector<PaneLayoutEntry>& entries,
                        const std::filesystem::path& folder,
                        const std::filesystem::path& programFolder);

// The small-screen variant ("1360" below 1600 units, else "1600") of a built-in arrangement of
// `programFolder`/Templates/PanesLayout for a primary screen `width` pixels wide at `dpi`.
std::filesystem::path PickLayoutForScreen(const std::filesystem::path& path, int width, int dpi,
                                          const std::filesystem::path& programFolder);

struct PaneLayoutMenuItem {
    UINT id = 0;
    UINT data = 0;
    std::string text;
};
std::vector<PaneLayoutMenuItem> PaneLayoutMenu(const std::vector<PaneLayoutEntry>& entries);
// The list index a layouts command stands for (-1: none): 22350-22358 by id, 22360 by the item
// data carried in the flag's upper half when its low byte is set.
int PaneLayoutIndex(UINT id, UINT flag, size_t count);

// A layout saved as `path` joins the list unless it is listed already; true when it joined.
bool AddSavedPaneLayout(std::vector<PaneLayoutEntry>& entries, const std::filesystem::path& path);

// After the layouts editor's OK: the files of entries dropped from the list are deleted when they
// are ".layout" files inside `userFolder` (the user's "PanesLayout" folder); built-in and other
// files stay. After Cancel: the "*.layout" files of `userFolder` the old list did not hold are
// deleted. Both answer the files deleted.
std::vector<std::filesystem::path>
DeleteDroppedPaneLayouts(const std::vector<PaneLayoutEntry>& before,
                         const std::vector<PaneLayoutEntry>& after,
                         const std::filesystem::path& userFolder);
std::vector<std::filesystem::path> DeleteNewPaneLayouts(const std::vector<PaneLayoutEntry>& before,
                                                        const std::filesystem::path& userFolder);

// A ".layout" file: a docking arrangement kept under the section "PaneLayouts". Loading refuses
// files above the arrangement's own bound and anything that is not such an arrangement, leaving
// `layout` as it was.
constexpr const char* kPaneLayoutSection = "PaneLayouts";
bool SavePaneLayoutFile(const wk::DockingLayout& layout, const std::filesystem::path& path);
bool LoadPaneLayoutFile(const std::filesystem::path& path, wk::DockingLayout& layout);

} // namespace qc::ui
