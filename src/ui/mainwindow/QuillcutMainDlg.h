#pragma once
// The editor's main window, run modally by the application: its modal loop is the program's loop.
// Between the ribbon's place at the top and the status bar at the bottom lies the working area,
// which shows the start page, the editor page or the embedded converter. The window answers
// projects handed over by a second instance, runs the close sequence (save questions, waiting for
// the converter's tasks), keeps its placement per interface language, and offers the automation
// channel when the program was started for it.

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/appbase/ApplicationBase.h"
#include "model/editorcontext/EditorContext.h"
#include "model/project/ProjectServices.h"
#include "platform/ipc/SharedChannel.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/CopyData.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/core/TrayIcon.h"
#include "platform/window/core/WindowPlacement.h"
#include "ui/automation/AutomationChannel.h"
#include "ui/automation/AutomationHost.h"
#include "ui/automation/AutomationShowcase.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRegistry.h"
#include "ui/converter/ManagerProfiles.h"
#include "ui/editor/PaneLayoutCommands.h"
#include "ui/mainwindow/CloudCheck.h"
#include "ui/mainwindow/CloudCommands.h"
#include "ui/mainwindow/ExportCommands.h"
#include "ui/mainwindow/MainCommandRules.h"
#include "ui/mainwindow/MainRibbon.h"
#include "ui/mainwindow/MainWindowContext.h"
#include "ui/mainwindow/MainWindowFrame.h"
#include "ui/mainwindow/MainWindowServices.h"
#include "ui/mainwindow/MovementMaps.h"
#include "ui/mainwindow/MulticamCommands.h"
#include "ui/mainwindow/OptionsCommand.h"
#include "ui/mainwindow/Pages.h"
#include "ui/mainwindow/ProjectCommands.h"
#include "ui/mainwindow/ProjectFiles.h"
#include "ui/mainwindow/ProjectShell.h"
#include "ui/mainwindow/RibbonShapes.h"
#include "ui/mainwindow/RibbonText.h"
#include "ui/mainwindow/SplashScreen.h"
#include "ui/mainwindow/ToolColorCommands.h"
#include "ui/mainwindow/ToolLauncher.h"
#include "ui/mainwindow/TrayCommands.h"
#include "ui/mainwindow/ViewCommands.h"
#include "ui/ribbon/RibbonGalleries.h"
#include "ui/ribbon/RibbonLayout.h"
#include "ui/wizards/SiblingTools.h"

namespace qc::ui {

// The fixed name of the hand-over channel, the same in every instance.
constexpr const char* kHandOverChannelName = "av2816atei5z96tp8w2e3424x7489g8a6";
// The shared block naming the running instance: one per user session, so programs started with
// another runtime folder (another login, a test's own session) never find or remove each other's.
std::string HandOverBlockName();
// The data tag of a hand-over record.
constexpr wk::ULONG_PTR kHandOverDataTag = 0x8D531079;
// Replies to a hand-over record.
constexpr int kHandOverBusy = 1;
constexpr int kHandOverOpened = 2;
constexpr int kHandOverNotOpened = 3;

// Private messages and commands of the main window.
constexpr UINT WM_POSTSTART = 1205;
constexpr UINT WM_IGNORED_1207 = 1207;
constexpr UINT WM_DEFERRED_COMMAND = 1208;
// Where the editor page's pane arrangement is kept.
constexpr const char* kProjectLayoutSection = "DockingPaneLayouts";
constexpr const char* kProjectLayoutEntry = "ProjectLayout";
constexpr UINT WM_POPUP_EVENT = 10061;

// The title of a module window: "Zarnik " and the command's caption, every word capitalised.
std::string ToolWindowTitle(const std::string& caption);
// The start options of the four module windows (by command id).
ToolWindowOptions ToolWindowOptionsFor(UINT id, const std::string& caption);
// Timers: 0 finishes closing, 1 repeats the stop request of a running conversion, 2 looks for a
// close request from a signal, 3 looks whether the caching threads are idle for the automation,
// 4 asks for the close once the windows open in their own loops have ended (the automation's quit).
constexpr UINT_PTR kCloseTimer = 0;
constexpr UINT_PTR kRetryCloseTimer = 1;
constexpr UINT_PTR kCloseRequestTimer = 2;
constexpr UINT_PTR kCachingIdleTimer = 3;
constexpr UINT_PTR kQuitAfterModalsTimer = 4;

// The project path of a hand-over record, or false: the record must carry the tag, an even byte
// count and UTF-16 text ending in its (only) terminating zero.
bool DecodeHandOverRecord(const wk::COPYDATASTRUCT& record, std::string& path);

// "Zarnik Video Editor", or "Zarnik Video Editor - <file name>" (the title when there is no file).
std::string MainWindowTitle(const project::CProject* project);

// Starts a program with an argument vector (never through a shell); the process id or -1.
int SpawnProgram(const std::vector<std::string>& argv);

// The first size of the main window on a screen (no saved placement): the screen less a margin,
// centred; `minimizeRibbon` is set when the height leaves too little room for the ribbon.
RECT FirstPlacement(SIZE screen, int dpi, SIZE current, bool& minimizeRibbon);
// A saved placement pulled onto the work area when it lies wholly outside it.
RECT KeepOnScreen(const RECT& placement, const RECT& workArea);

// The drawing-style galleries: 22200 rectangle, 22201 ellipse and 22220 tooltip styles, with the
// id of their first style item and the colour context whose stored style they show.
struct StyleGalleryInfo {
    int firstItemId = 0;
    int context = 0;
};
std::optional<StyleGalleryInfo> StyleGalleryOf(UINT id);

// A program string, or the English text when the table has none.
std::string LoadText(UINT id, const char* english);
// A message of the program's string table filled with the text, or its English format (a second
// line becomes the headline) where the table has none.
INT_PTR AskProjectMessage(UINT id, const char* english, DWORD flags, const std::string& text,
                          wk::Wnd* owner);

// The main window's close sequence: the application's orderly-close call, the probe of a close a
// signal asked for, whether that close was asked (no questions, nothing saved), whether the
// sequence reached its end, and its two timers.
struct MainWindowClose {
    std::function<void()> m_orderlyClose;
    std::function<bool()> m_closeRequestProbe;
    bool m_bSignalClose = false;
    bool m_Closing = false;
    bool m_CloseTimerRunning = false;
    bool m_RetryCloseTimerRunning = false;
};

// The hand-over of projects from a second instance: whether this instance offers it, the
// published channel and the server of its records.
struct MainWindowHandOver {
    bool m_handOver = true;
    ipc::SharedChannelPtr m_handOverChannel;
    wk::CopyDataServer m_copyDataServer;
};

class CMainWindowAutomation;
class CMainWindowSceneLink;

// The automation channel: whether it opens at the end of the start and on which socket, the
// channel and the host answering it (made on first use).
struct MainWindowAutomationState {
    bool m_AutomationWanted = false;
    std::string m_AutomationPath;
    CAutomationChannel m_Automation;
    std::unique_ptr<CMainWindowAutomation> m_AutomationHost;
};

// The labels of the status bar's position and selection panes.
struct MainStatusLabels {
    std::string m_strPositionLabel, m_strSelStartLabel, m_strSelEndLabel;
};

class CQuillcutMainDlg : public wk::Dialog,
                         public project::IProjectWindow,
                         public editor::IEditorWindow,
                         public IMainWindowFrame {
public:
    // orderlyClose: called once when the window begins its own orderly close. handOver false: the
    // window publishes no hand-over channel and starts no listener (the product lock could not be
    // taken, so this instance cannot tell whether it is the only one).
    explicit CQuillcutMainDlg(std::function<void()> orderlyClose = {}, bool handOver = true);
    ~CQuillcutMainDlg() override;

    void SetServices(MainWindowServices services) { m_Services = std::move(services); }
    MainWindowServices& GetServicesForTest() { return m_Services; }
    // The stored style preset of a colour context (0 when none is kept).
    int GetToolStyle(int context) const { return m_Colors.GetToolStyle(context); }
    // Opens the automation channel at the end of the start.
    void EnableAutomation(std::string socketPath = {});
    CAutomationChannel& GetAutomationChannel() { return m_Auto.m_Automation; }

    BOOL OnInitDialog() override;
    // Enter and Escape never close the window.
    void OnCancel() override {}
    // Ends the modal loop (the close timer calls it).
    void OnOK() override;

    LRESULT OnCopyData(wk::Wnd* sender, wk::COPYDATASTRUCT* record);
    void OnClose();
    void CloseApplication(bool confirmed);
    LRESULT OnPoststart(WPARAM w, LPARAM l);
    LRESULT OnDisplayChange(WPARAM w, LPARAM l);
    void OnPlayerControls();
    void OnUpdatePlayScene(wk::CmdUI* ui);
    LRESULT OnDeferredCommand(WPARAM w, LPARAM l);
    LRESULT OnPopupEvent(WPARAM w, LPARAM l);
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();

    // The page switch: the editor page while a project is open, else the start page.
    void ShowEditorOrStartPage() override;
    void ShowStartPage(bool start);
    bool IsTrackingMode() const { return m_MoveMaps.IsTrackingMode(); }
    // The timeline's block commands (move, align, order, order with offsets).
    void OnTimelineBlockCommand(UINT id);
    CProjectsTreeModel& GetProjectsTreeModel() { return m_Files.TreeModel(); }
    int GetWaveformPauses() const { return m_Export.GetWaveformPauses(); }
    bool IsTabChangeReaction() const { return m_Ribbon.ReactsToTabChange(); }
    void UpdateCommandBars() override;
    wk::Wnd& Window() override { return *this; }
    // The editing operations reach the window through its context object.
    editor::IContextMainWindow* GetContextCalls() override { return &m_Context; }
    void UpdateCommandBarsIfPending();
    void RestoreWindowPlacement();
    void SaveWindowPlacement();

    CMainDlg* GetToolWindow() { return m_Tools.GetToolWindow(); }
    int GetCachingPauses() const { return m_CachingPauses; }

    // Skins, tool colours (for the current colour context) and the tray switch.
    ToolColors& GetToolColors() { return m_Colors.GetToolColors(); }
    int GetThemeBroadcasts() const { return m_Options.GetThemeBroadcasts(); }

    // Looked at every 100 ms from the end of the start: true begins the orderly close (a request
    // from a signal, which cannot reach the window directly).
    void SetCloseRequestProbe(std::function<bool()> probe) {
        m_Close.m_closeRequestProbe = std::move(probe);
    }

    bool IsHandOverPublished() const { return m_HandOver.m_handOverChannel != nullptr; }
    bool IsInitDialogDone() const override { return m_InitDialogDone; }
    // The link the scene window reaches this window through.
    std::unique_ptr<CMainWindowSceneLink> MakeSceneLink();
    bool IsClosing() const { return m_Close.m_Closing; }
    bool IsInTray() const { return m_Tray.IsInTray(); }
    int GetCommandBarUpdates() const { return m_Ribbon.m_CommandBarUpdates; }
    wk::StatusBar& GetStatusBar() { return m_wndStatusBar; }
    CThemedFrame<CWelcomePage>& GetStartPage() { return m_wndStartPage; }
    CQuillcutDlg& GetEditorPage() { return m_EditorPage; }
    CMainDlg& GetConverter() { return m_Converter; }
    wk::TrayIcon& GetTrayIcon() { return m_TrayIcon; }
    CSplashScreenEx* GetSplash() { return m_pSplash.get(); }
    // The window of the working area that is shown (0: none).
    HWND GetWorkingChild() const override;

    std::atomic<std::uint32_t> m_nTaskFlags{0};
    std::atomic<std::uint32_t> m_nStopTask0{1}, m_nStopTask1{1};

    // The title shows the current project's file name (its title while it has no file), or the
    // bare program title without a current project.
    void OnCurrentProjectChanged(project::CProject* project) override;

    // The command bars and the ribbon (null when it could not be made).
    void BuildRibbon();
    void RepositionCommandBars() override;
    void OnRibbonMinimize();
    // The selection-changing rule of the ribbon's tabs: false refuses the change.
    bool OnRibbonTabChanging(wk::RibbonTab* next);
    BOOL PreTranslateMessage(wk::MSG* msg) override;
    // While the export window converts, only the commands that steer the run get through; the
    // commands handed on to other windows are found among their rows.
    BOOL OnCmdMsg(UINT id, int code, wk::MsgCall* call) override;
    wk::CommandBars* GetCommandBars() const override { return m_Ribbon.m_pCommandBars; }
    wk::RibbonBar* GetRibbonBar() const { return m_Ribbon.m_pRibbonBar; }
    // The ribbon's bar, tabs and groups.
    CMainRibbon& GetRibbon() { return m_Ribbon; }
    RibbonGalleries& GetGalleries() { return m_Ribbon.m_Galleries; }
    // The command bars' create-control hook: galleries, sliders and sub-menu ids in place of the
    // items of menus turned into drop-downs. True when it changed the id or gave the control.
    bool OnRibbonCreateControl(wk::CreateControlRequest& request);
    wk::RibbonWindow& GetRibbonWindow() { return m_Ribbon.m_wndRibbon; }
    // The command bars of the editor page, the timeline and the scene window, from the last bar
    // to the first; null when there is none (those windows have no bars yet).
    wk::CommandBar* FindEditorPageBarControl(UINT barId) override;
    wk::CommandBar* FindTimelineBarControl(UINT barId) override;
    wk::CommandBar* FindSceneBarControl(UINT barId) override;
    // After a ribbon handler changed an object: the current project remembers its defaults.
    void RememberObjectDefaults(::CBaseObject* object) override;
    wk::BarControl* FindRibbonControl(UINT id) const override;

    // The command states of the main window (MainCommandUi.cpp).
    MainCommandConditions ReadCommandConditions() const override;
    void OnUpdateProjectCommands(wk::CmdUI* ui);
    void OnUpdateSceneCommands(wk::CmdUI* ui);
    void OnUpdateGeneralCommands(wk::CmdUI* ui);
    void OnUpdateRecentFiles(wk::CmdUI* ui);
    void OnUpdateTrackingCommands(wk::CmdUI* ui);
    // Tool, object, chart and zoom commands: the scene window's rules unless busy.
    void OnUpdateSceneToolCommands(wk::CmdUI* ui);

    // What the automation channel asks of this window (made on first use).
    IAutomationHost& GetAutomationHost();
    // The page switch (by ribbon tab id) the automation asks for, among others.
    bool SelectTab(UINT id) override;
    // The export's build of the project (and the export window's attachment to it) runs.
    bool IsPreparingExport() const { return m_Export.IsPreparing(); }
    bool IsExportMode() const { return m_Export.IsExportMode(); }
    void RefreshCommandBars() { m_Ribbon.m_wndRibbon.Refresh(); }
    // Seconds added to the clock (the automation's "time offset").
    void SetTimeOffset(double seconds) { m_Files.SetTimeOffset(seconds); }
    // Ends the program as a quit asks: the windows and boxes open in loops of their own first.
    void RequestQuit() override;
    double GetTimeOffset() const { return m_Files.GetTimeOffset(); }

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnKickIdle(WPARAM w, LPARAM l);
    LRESULT OnAutomation(WPARAM w, LPARAM l);
    LRESULT OnIgnored(WPARAM w, LPARAM l);
    LRESULT OnSetMessageString(WPARAM w, LPARAM l);
    void OnOkCommand() {}
    void OnCancelCommand() {}
    // The editor page's pane and caption commands, disabled while the editor is busy.
    void ConnectEditorPage();
    bool IsEditorPaneBusy() const;
    void OnEditorPaneCommand(UINT id);
    void OnUpdateEditorPaneCommand(wk::CmdUI* ui);
    // The canvas's editing commands, enabled by its rules on the timeline's selection too.
    void OnUpdateCanvasCommand(wk::CmdUI* ui);
    // The pane layouts menu (22298) and its commands.
    void OnPanesManager() { m_PaneLayoutCommands.OnPaneLayoutCommand(-1, 0); }
    void OnPaneLayoutCommand(UINT id) { m_PaneLayoutCommands.OnPaneLayoutCommand(int(id), 0); }
    void OnForwardedCommand(UINT id);
    void OnUpdateRibbonMinimize(wk::CmdUI* ui);
    void OnUpdateRibbonExpand(wk::CmdUI* ui);

private:
    void BeginOrderlyClose();
    void StartHandOver();
    void StopHandOver();
    void CreateStatusBar();
    void SplashText(const char* text);
    void CenterOnScreen();
    void LayoutStatusBar();
    RECT WorkingArea() const;
    void FinishClosing();
    std::string LanguageKey(const char* format) const;
    std::string CommandBarsProfileName() const;

    MainWindowServices m_Services;
    // The commands handed on to other windows, found by id (`OnCmdMsg`).
    CommandRegistry m_HandedOn;
    bool m_InitDialogDone = false;
    bool m_PostStartPending = true;
    bool m_bInTimer = false;
    std::recursive_mutex m_Lock;
    std::chrono::steady_clock::time_point m_LastHousekeeping{};
    // The status bar's labels of the position and the selection.
    MainStatusLabels m_StatusLabels;
    MainWindowHandOver m_HandOver;
    MainWindowAutomationState m_Auto;
    MainWindowClose m_Close;
    wk::StatusBar m_wndStatusBar;
    CThemedFrame<CWelcomePage> m_wndStartPage;
    CQuillcutDlg m_EditorPage;
    CPaneLayoutCommands m_PaneLayoutCommands{m_EditorPage};
    CMainDlg m_Converter;
    wk::TrayIcon m_TrayIcon;
    std::unique_ptr<CSplashScreenEx> m_pSplash;
    std::map<profiles::CProfileManager*, std::unique_ptr<CManagerProfiles>> m_ConverterProfiles;
    std::unique_ptr<CConverterProfiles> m_pDetachedProfiles;
    int m_CachingPauses = 0;
    void SaveSettings() override;
    void PauseCaching(bool pause) override;
    bool HoldsAutoSave() const override;
    void ResetPlaybackStatus() override;

public:
    // The project files, the project commands (the start page's owner) and the export view.
    CProjectFiles m_Files{m_Services, *this, m_EditorPage, m_MoveMaps, m_Ribbon.m_Galleries};
    CProjectCommands m_Commands{m_Services, *this, m_Files, m_Export};
    CExportCommands m_Export{m_Services,  *this,        m_Files,     m_Ribbon,
                             m_Converter, m_EditorPage, m_nTaskFlags};
    // Movement-map editing, and the window as the editor context reaches it.
    CMovementMaps m_MoveMaps{*this, m_Files, m_Ribbon};
    CMainWindowContext m_Context{*this, m_EditorPage, m_Files, m_MoveMaps, m_Text};
    // The options command and the look it refreshes.
    COptionsCommand m_Options{m_Services, *this,  m_EditorPage, m_Converter,
                              m_Export,   m_View, m_Tray};
    // The ribbon's Font and Paragraph groups.
    CRibbonText m_Text{m_Services, *this};
    // The free-shape groups, the shape galleries and the tracking settings.
    CRibbonShapes m_Shapes{*this, m_EditorPage, m_Export};
    // The sibling programs, the updater, the About box and the module windows.
    CToolLauncher m_Tools{m_Services, *this};
    // The drawing tools' colours and style presets.
    CToolColorCommands m_Colors{m_Services, *this, m_Files, m_Ribbon.m_Galleries};
    // The cloud commands, hidden until the cloud check allows them.
    CCloudCommands m_Cloud{*this};
    // The zoom and opacity controls and the bar toggles.
    CViewCommands m_View{*this, m_wndStatusBar};
    // The tray icon and its switch.
    CTrayCommands m_Tray{*this, m_TrayIcon};
    // The multicam buttons' states and the waveform duration slider.
    CMulticamCommands m_Multicam{*this};

private:
    std::chrono::steady_clock::time_point m_LastStatusUpdate{};
    CMainRibbon m_Ribbon;
};

// The main window as the application base runs it.
class CMainWindowHost : public base::IModalWindow {
public:
    explicit CMainWindowHost(std::function<void()> orderlyClose, bool handOver = true)
        : m_dialog(std::move(orderlyClose), handOver) {}
    INT_PTR ShowModal() override { return m_dialog.DoModal(); }
    CQuillcutMainDlg& GetDialog() { return m_dialog; }

private:
    CQuillcutMainDlg m_dialog;
};

} // namespace qc::ui
