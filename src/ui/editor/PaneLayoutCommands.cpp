/*
 * Carries out the pane layout commands by moving arrangements between layout files, the list of
 * layouts and the editor page. A command id either opens the menu, the editor or the save dialog,
 * or is turned into an index into the list; a choice in the menu comes back through the same entry
 * point. Loading takes the panes down, hands the page the new arrangement and builds them again,
 * in that order. Nothing is cached between commands: the list is read afresh each time, from the
 * user's folder once that has a list and from the program's templates before.
 */
#include "ui/editor/PaneLayoutCommands.h"

#include <memory>
#include <system_error>

#include "base/langstrings/LanguageManager.h"
#include "platform/win/Log.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Menu.h"
#include "ui/editor/PaneLayouts.h"
#include "ui/editor/PanePositionEditorDlg.h"
#include "ui/editor/QuillcutDlg.h"

namespace fs = std::filesystem;

namespace qc::ui {

namespace {
// Menu ids the popup returns for the layouts from the tenth on (index added), told apart from
// each other here and handed on as 22360 with the item's data.
constexpr UINT kMoreBase = 0xE600;

// The overload with an error code does not throw on a file system error; such a path counts as
// absent.
bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}
} // namespace

// Creates the folder when needed, so it can be called before anything is written. The path is
// returned whether or not the creation worked.
fs::path CPaneLayoutCommands::UserLayoutFolder() const {
    const fs::path folder = m_Host.userFolder / "PanesLayout";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

void CPaneLayoutCommands::OnPaneLayoutCommand(int id, UINT flag) {
    if (id == -1) {
        ShowMenu();
        return;
    }
    if (id == int(ID_PANE_LAYOUT_CONFIG)) {
        EditLayouts();
        return;
    }
    if (id == int(ID_PANE_LAYOUT_SAVE_AS)) {
        SaveAs();
        return;
    }
    // The menu picks its folder by the same rule, so an index taken from the menu means the same
    // entry here.
    fs::path base = m_Host.userFolder;
    if (!Exists(base / "PanesLayout" / "layouts.xml"))
        base = m_Host.programFolder / "Templates";
    const std::vector<PaneLayoutEntry> list = LoadPaneLayoutList(base, m_Host.programFolder);
    // Negative when the id and flag name no entry of the list, for example the first layout's id
    // with an empty list; the command then does nothing.
    const int index = PaneLayoutIndex(UINT(id), flag, list.size());
    if (index < 0)
        return;
    ApplyLayoutFile(list[size_t(index)].path);
}

// The file is read completely before any pane is touched, so a layout that cannot be loaded leaves
// the page as it was.
bool CPaneLayoutCommands::ApplyLayoutFile(const fs::path& path) {
    auto layout = std::make_unique<wk::DockingLayout>();
    const fs::path variant =
        PickLayoutForScreen(path, m_Host.screenWidth, m_Host.dpi, m_Host.programFolder);
    if (!LoadPaneLayoutFile(variant, *layout) && !LoadPaneLayoutFile(path, *layout)) {
        QC_LOG_WARNING("Pane layout not loaded: %s", path.string().c_str());
        return false;
    }
    // While busy the layout waits for the next time the panes are made.
    const bool busy = m_Host.busy && m_Host.busy();
    // Has to come before the new arrangement is set: destroying keeps the current one in the same
    // in-memory place and would overwrite it.
    if (!busy)
        m_Page.DestroyPanes(true, false);
    m_Page.GetEditorPanes().SetLayout(std::move(layout));
    if (!busy)
        m_Page.CreatePanes();
    // Also true when the layout is only waiting, with the panes still as they were.
    return true;
}

void CPaneLayoutCommands::ShowMenu() {
    const bool busy = m_Host.busy && m_Host.busy();
    fs::path base = m_Host.userFolder;
    if (!Exists(base / "PanesLayout" / "layouts.xml"))
        base = m_Host.programFolder / "Templates";
    const std::vector<PaneLayoutEntry> list = LoadPaneLayoutList(base, m_Host.programFolder);
    wk::Menu menu;
    for (const PaneLayoutMenuItem& item : PaneLayoutMenu(list))
        menu.AppendMenu(wk::MF_STRING,
                        item.id == ID_PANE_LAYOUT_MORE
                            ? kMoreBase + (item.data - ID_PANE_LAYOUT_FIRST)
                            : item.id,
                        item.text);
    menu.AppendMenu(wk::MF_SEPARATOR);
    auto& language = base::CLanguageManager::Instance();
    menu.AppendMenu(wk::MF_STRING, ID_PANE_LAYOUT_CONFIG,
                    language.GetStringByKey("PaneSettings.Config", "Configuration..."));
    menu.AppendMenu(wk::MF_STRING | (busy ? wk::MF_GRAYED : 0), ID_PANE_LAYOUT_SAVE_AS,
                    language.GetStringByKey("PaneSettings.SaveAs", "Save pane positions as..."));
    POINT pt{};
    wk::GetCursorPos(&pt);
    wk::Wnd* owner = m_Host.owner ? m_Host.owner : &m_Page;
    // The choice is returned here instead of being sent to the owner as a command, and is 0 when
    // the menu is dismissed.
    const UINT chosen = UINT(menu.TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, pt.x, pt.y, owner));
    // The eleventh layout has index 10 and comes back as 0xE60A. It is passed on as 22350 + 10 in
    // the upper half of the flag, with the low byte set to 1, from which the index 10 is found
    // again.
    if (chosen >= kMoreBase && chosen < kMoreBase + 0x100)
        OnPaneLayoutCommand(int(ID_PANE_LAYOUT_MORE),
                            ((ID_PANE_LAYOUT_FIRST + (chosen - kMoreBase)) << 16) | 1);
    else if (chosen)
        OnPaneLayoutCommand(int(chosen), 0);
}

void CPaneLayoutCommands::EditLayouts() {
    fs::path base = m_Host.userFolder;
    if (!Exists(base / "PanesLayout" / "layouts.xml"))
        base = m_Host.programFolder / "Templates";
    // Kept unchanged beside the dialog's own copy, because both ways out compare against it: OK to
    // find dropped entries, cancel to find files that were added.
    const std::vector<PaneLayoutEntry> before = LoadPaneLayoutList(base, m_Host.programFolder);
    const fs::path userFolder = UserLayoutFolder();
    CPanePositionEditorDlg dialog(m_Host.owner, &m_Page, m_Host.userFolder, m_Host.programFolder);
    dialog.m_Entries = before;
    dialog.m_bReadOnly = m_Host.readOnly && m_Host.readOnly();
    if (dialog.DoModal() == wk::IDOK) {
        DeleteDroppedPaneLayouts(before, dialog.m_Entries, userFolder);
        SavePaneLayoutList(dialog.m_Entries, userFolder, m_Host.programFolder);
    } else {
        // The editor writes new layout files while it is open, so cancelling has to remove them
        // again.
        DeleteNewPaneLayouts(before, userFolder);
    }
}

void CPaneLayoutCommands::SaveAs() {
    if (m_Host.busy && m_Host.busy())
        return;
    const fs::path folder = UserLayoutFolder();
    wk::FileDialog dialog(false, "*.layout", (folder / "").string(),
                          wk::OFN_OVERWRITEPROMPT | wk::OFN_PATHMUSTEXIST,
                          "Panes layout files (*.layout)|*.layout||", m_Host.owner);
    dialog.m_strInitialDir = folder.string();
    if (dialog.DoModal() != wk::IDOK)
        return;
    fs::path path = dialog.GetPathName();
    // "wide" becomes "wide.layout", while a name that has some extension is kept as typed.
    if (path.extension().empty())
        path += ".layout";
    wk::DockingLayout layout;
    // The capture comes first, so no file is written without an arrangement, and the list is not
    // touched unless the file was saved.
    if (!m_Page.CaptureArrangement(layout) || !SavePaneLayoutFile(layout, path))
        return;
    fs::path base = m_Host.userFolder;
    if (!Exists(base / "PanesLayout" / "layouts.xml"))
        base = m_Host.programFolder / "Templates";
    std::vector<PaneLayoutEntry> list = LoadPaneLayoutList(base, m_Host.programFolder);
    const size_t count = list.size();
    AddSavedPaneLayout(list, path);
    // The folder's own files join the list as it is read, so the list is written whenever it
    // was not the user's yet or gained the entry.
    if (list.size() != count || base != m_Host.userFolder)
        SavePaneLayoutList(list, folder, m_Host.programFolder);
}

} // namespace qc::ui
