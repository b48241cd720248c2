#pragma once
// The main window's pane layout commands: the "Panes manager" menu of the saved arrangements,
// loading one onto the editor page (the small-screen variant of a built-in one where there is
// one), saving the current arrangement as a new layout, and the layouts editor with the clean-up
// of its files afterwards.

#include <filesystem>
#include <functional>

#include "platform/win/WinTypes.h"
#include "platform/window/core/Wnd.h"
#include "ui/editor/PaneLayouts.h"

namespace qc::ui {

class CQuillcutDlg;

class CPaneLayoutCommands {
public:
    struct Host {
        // The user's folder and the program's (each one's "PanesLayout" holds layouts).
        std::filesystem::path userFolder, programFolder;
        // Busy: no current project, move-map mode, a tracking run, a converter task, playing.
        std::function<bool()> busy;
        // The layouts editor cannot rebuild the panes now.
        std::function<bool()> readOnly;
        // The primary screen's width (pixels) and DPI.
        int screenWidth = 1920, dpi = 96;
        // The owner of the menu and of the dialogs.
        wk::Wnd* owner = nullptr;
    };

    explicit CPaneLayoutCommands(CQuillcutDlg& page) : m_Page(page) {}
    Host& GetHost() { return m_Host; }

    // -1: the "Panes manager" menu; 22349: the layouts editor; 22359: save as; 22350-22358 and
    // 22360 (with the item's data in the flag's upper half, low byte set): load a layout.
    void OnPaneLayoutCommand(int id, UINT flag);
    // Loads the layout file (its screen variant first) onto the page; false when neither loads.
    bool ApplyLayoutFile(const std::filesystem::path& path);

private:
    std::filesystem::path UserLayoutFolder() const;
    void ShowMenu();
    void EditLayouts();
    void SaveAs();

    CQuillcutDlg& m_Page;
    Host m_Host;
};

} // namespace qc::ui
