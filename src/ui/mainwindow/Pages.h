#pragma once
// The child windows of the main window's working area and the themed wrappers they are made with:
// the start page (ui/start), the editor page (filled by the editor) and the embedded converter
// window (for now a stand-in that holds the converter's task state and stop requests).

#include <atomic>
#include <cstdint>
#include <string>

#include "model/editorcontext/EditorContext.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/Theme.h"
#include "ui/converter/SwitchOff.h"
#include "ui/uihelpers/ThemedWindows.h"
#include "ui/editor/QuillcutDlg.h"
#include "ui/start/WelcomePage.h"

namespace qc::ui {

using wk::HWND;

constexpr const char* kProgramTitle = "Zarnik Video Editor";
// Dialog templates of the main window, its pages and the start page.
constexpr UINT IDD_MAIN_WINDOW = 102;
constexpr UINT IDD_PAGE = 104;
// Registers the templates above (once).
void RegisterMainWindowTemplates();

// The start options of a converter window run as a module (converter, downloader, stabilisation
// or disc burner).
struct ToolWindowOptions {
    std::string title;
    std::string layoutKey;
    bool standardBar = false;
    bool discDrives = false;
    bool conversionTabs = false;
    bool burnerPanel = false;
    bool downloaderPanel = false;
    bool stabilisationWarning = false;
    enum class FirstTab { None, Downloader, Stabilisation } firstTab = FirstTab::None;
};

// The converter window (stand-in): embedded in the main window for export, or run modally as a
// module. It holds its two stop requests, the task bits it sets in the main window's task word,
// and the notices the main window gives it.
class CMainDlg : public wk::Dialog, public editor::IEditorWindow {
public:
    CMainDlg() : wk::Dialog(IDD_PAGE) {}
    // A module window run modally, owned by the main window.
    CMainDlg(const ToolWindowOptions& options, wk::Wnd* parent);
    const ToolWindowOptions& GetOptions() const { return m_Options; }
    // The main window's task word (bits 0 to 3: a task of the converter runs).
    void SetTaskFlags(std::atomic<std::uint32_t>* flags) { m_pTaskFlags = flags; }
    std::atomic<std::uint32_t>* GetTaskFlags() const { return m_pTaskFlags; }
    std::atomic<std::uint32_t> m_nStopTask0{0}, m_nStopTask1{0};

    // A task starts or ends (bit 0 to 3).
    void SetTaskRunning(int bit, bool running);
    void OnClose();
    void ReleaseExport() { m_ExportReleased = true; }
    // The conversion engine's closing and cancel notices.
    void NotifyClosing(bool confirmed) { m_ClosingNotices += confirmed ? 2 : 1; }
    void NotifyCancel() { ++m_CancelNotices; }
    void OnPauseConversion() { ++m_Pauses; }

    bool m_Closed = false;
    bool m_ExportReleased = false;
    // Export commands (1013) the converter panel received; the panel comes with the converter.
    int m_ExportCommands = 0;
    int m_ClosingNotices = 0, m_CancelNotices = 0, m_Pauses = 0;

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnEngineNotice(WPARAM w, LPARAM l);
    void OnExportCommand() { ++m_ExportCommands; }

private:
    std::atomic<std::uint32_t>* m_pTaskFlags = nullptr;
    ToolWindowOptions m_Options;
};

} // namespace qc::ui
