/*
 * Runs the main window from start to close. OnInitDialog builds the ribbon, the status bar and
 * three pages that share the area between them, and OnPoststart then opens a project given on the
 * command line. Commands pass OnCmdMsg, which holds most of them back during a conversion, before
 * the message map hands them to the window's parts. The atomic task flags tie it together: bit 1 a
 * conversion, bit 2 burning, 0x80 the close. Closing runs in stages, from OnClose through
 * CloseApplication to a timer that calls FinishClosing once the tasks have ended.
 */
#include "ui/mainwindow/QuillcutMainDlg.h"

#include "model/editorcontext/EditorTracking.h"
#include "ui/converter/ConverterIds.h"
#include "ui/converter/EditorPanel.h"
#include "ui/mainwindow/MainWindowAutomation.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/appbase/AppStarted.h"
#include "base/fsutil/ShellFolders.h"
#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/resources/ResourceStore.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/MarkerObject.h"
#include "model/project/ProjectFileChoice.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "platform/ipc/RuntimeFolder.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/OpenModals.h"
#include "platform/window/core/PopupBar.h"
#include "platform/window/core/WindowData.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/commandbars/CommandRouting.h"
#include "ui/commandbars/WindowState.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/ControlEditEx.h"
#include "ui/controls/PopupHandler.h"
#include "ui/dialogs/Convert2PolySpline.h"
#include "ui/dialogs/TimelineCursorPositionDlg.h"
#include "ui/icons/IconLoader.h"
#include "ui/icons/PictureCheck.h"
#include "ui/keyeditor/KeyEditorFrame.h"
#include "ui/keyeditor/ParamSettingsMain.h"
#include "ui/mainwindow/EditorPageShell.h"
#include "ui/mainwindow/InterfacePictures.h"
#include "ui/mainwindow/SceneWindowLink.h"
#include "ui/panehosts/GradingPaneHost.h"
#include "ui/panehosts/ObjectsPaneHost.h"
#include "ui/panehosts/PropertiesLink.h"
#include "ui/panehosts/ResourcesPaneHost.h"
#include "ui/panehosts/ScopesPaneHost.h"
#include "ui/panehosts/SourceViewerHost.h"
#include "ui/panehosts/TemplatesPaneHost.h"
#include "ui/propertygrid/PropertyGridEx.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/ribbon/RibbonControls.h"
#include "ui/ribbon/RibbonFrame.h"
#include "ui/scene/SceneDlg.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/timeline/SceneTimelineLink.h"
#include "ui/uihelpers/UiDetails.h"

// Handed to posix_spawn below, so that started programs inherit this program's environment.
extern char** environ;

namespace qc::ui {
namespace {

// The main window's status panes as the timeline writes them.
class CTimelineMainPort : public timeline::IMainWindowPort {
public:
    // Keeps references and owns nothing: the bar, the frame and the ribbon have to outlive the
    // port.
    CTimelineMainPort(wk::StatusBar& bar, IMainWindowFrame& frame, CMainRibbon& ribbon)
        : m_Bar(bar), m_Frame(frame), m_Ribbon(ribbon) {}
    // Looked up at each call, since the ribbon pointer may be null and the tab may be absent; null
    // covers both cases.
    wk::RibbonTab* MulticamTab() const {
        wk::RibbonBar* ribbon = m_Ribbon.m_pRibbonBar;
        return ribbon ? ribbon->FindTab(kTabMulticam) : nullptr;
    }
    bool HasMulticamTab() const override { return MulticamTab() != nullptr; }
    void RecheckMulticamPane() override { RecheckSourceMulticam(); }
    bool IsMulticamTabVisible() const override {
        wk::RibbonTab* tab = MulticamTab();
        return tab && tab->IsVisible();
    }
    void ShowMulticamTab(bool show) override {
        // Nothing is redrawn when the tab is missing or already in the wanted state, so repeated
        // calls cost no ribbon refresh.
        if (wk::RibbonTab* tab = MulticamTab(); tab && tab->IsVisible() != show) {
            tab->SetVisible(show);
            m_Ribbon.m_wndRibbon.Refresh();
        }
    }
    void SelectEditorTab() override { m_Frame.SelectTab(kTabEditor); }
    void UpdateCommandBars() override { m_Ribbon.m_wndRibbon.Refresh(); }
    // The bars' "Preview" plays the scene's preview as the main window's play command does.
    void RunPreview() override { m_Frame.Window().SendMessage(wk::WM_COMMAND, ID_PLAY_SCENE, 0); }
    bool IsStatusBarShown() const override {
        return m_Bar.GetSafeHwnd() && m_Bar.IsWindowVisible();
    }
    void SetStatusPaneText(int pane, const std::string& text) override {
        if (m_Bar.GetSafeHwnd())
            m_Bar.SetPaneText(pane, text);
    }
    // The captions stay those the main window gave its panes.
    std::string GetCursorCaption() const override { return m_Bar.GetPaneText(1); }
    // CreateStatusBar puts the labels in panes 1, 3 and 5 and the times in 2, 4 and 6. A change of
    // that order has to be made here as well.
    std::string GetWorkAreaStartCaption() const override { return m_Bar.GetPaneText(3); }
    std::string GetWorkAreaEndCaption() const override { return m_Bar.GetPaneText(5); }
    // A timeline outside the main window (a floating pane) passes the main window's shortcuts
    // on; inside it, the main window sees the key itself next.
    bool TranslateShortcut(wk::MSG& msg) override {
        if (!m_Frame.Window().GetSafeHwnd())
            return false;
        // Walks up from the window the key was sent to. If an ancestor is a child of the main
        // window, the key gets there by the normal route, and passing it on here would run the
        // shortcut twice.
        for (wk::WindowData* d = wk::FindWindowData(msg.hwnd); d; d = wk::FindWindowData(d->parent))
            if (d->parent == m_Frame.Window().m_hWnd)
                return false;
        return m_Frame.Window().PreTranslateMessage(&msg) != FALSE;
    }

private:
    wk::StatusBar& m_Bar;
    IMainWindowFrame& m_Frame;
    CMainRibbon& m_Ribbon;
};

// The message flags: the kind (icon and title) and the buttons.
constexpr DWORD kErrorOk = 0x200 | msg::kOk;
constexpr DWORD kWarningYesNo = 0x100 | msg::kYes | msg::kNo;
// Used for the save question of the close, where Cancel has to stop the whole close while No only
// drops one project's changes.
constexpr DWORD kWarningYesNoCancel = kWarningYesNo | msg::kCancel;

// Falls back to 0 without an application object, so the keys built by LanguageKey stay well
// formed.
int CurrentLanguage() {
    auto* app = base::CApplicationBase::GetInstance();
    return app ? app->GetCurrentLanguage() : 0;
}

// Accepts both kinds of slash. "/home/u/film.x" gives "film.x"; a path that ends in a slash gives
// an empty string, for which MainWindowTitle then uses the project's title.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Asks three sources in turn: the application's localised strings, the language manager's table,
// then the English text passed in. An empty string counts as missing at each step, so the caller
// gets an empty text only when its own fallback is empty.
std::string LoadText(UINT id, const char* english) {
    if (auto* app = base::CApplicationBase::GetInstance()) {
        std::string text = app->LoadLocalizedString(id);
        if (!text.empty())
            return text;
    }
    // English has no satellite table: its texts are the program's own string table.
    std::string text;
    if (base::CLanguageManager::Instance().TryGetStringById(id, text) && !text.empty())
        return text;
    return english;
}

// Shows a project message with the project's title filled in and returns the button pressed. The
// localised message is used when its content can be loaded; otherwise the English text is
// formatted and split here.
INT_PTR AskProjectMessage(UINT id, const char* english, DWORD flags, const std::string& title,
                          wk::Wnd* owner) {
    if (msg::CMessage(id, flags, 0).LoadTexts().content.empty()) {
        // Without the program's texts the English one is shown.
        char text[1024];
        // The English text is itself the format and gets one argument, so it may hold a single %s
        // and no other conversion. Results longer than 1023 bytes are cut.
        std::snprintf(text, sizeof text, english, title.c_str());
        std::string content = text;
        std::string headline;
        // The part after the line break is the headline and the part before it the content. In the
        // failed-save message, "Error during writing project!" becomes the headline and "Project
        // 'Trip' is not saved. Check..." the content. The headline is copied first because resize
        // then drops it.
        if (const std::size_t nl = content.find('\n'); nl != std::string::npos) {
            headline = content.substr(nl + 1);
            content.resize(nl);
        }
        return ShowTaskMessage(headline, content, flags, owner, 0, nullptr, 0, nullptr);
    }
    return MessageBoxIdFormat(id, flags, owner, title.c_str());
}

// Accepts one form only: the right tag and a non-empty UTF-16 text closed by a single null. A path
// of 9 characters therefore comes as 20 bytes. On failure path keeps its old value, so callers
// have to look at the result first.
bool DecodeHandOverRecord(const wk::COPYDATASTRUCT& record, std::string& path) {
    // The size limits are tested before the buffer is made, so a wrong length cannot cause a large
    // allocation. An odd byte count cannot be whole UTF-16 units.
    if (record.dwData != kHandOverDataTag || !record.lpData || record.cbData < 2 ||
        record.cbData % 2 != 0 || record.cbData > wk::kMaxCopyDataBytes)
        return false;
    std::u16string text(record.cbData / 2, u'\0');
    // Copied as bytes, so the sender's data needs no particular alignment.
    std::memcpy(text.data(), record.lpData, record.cbData);
    if (text.back() != u'\0')
        return false;
    // The closing null goes first; any null still found after that lies inside the text and would
    // cut the path short for functions that take C strings.
    text.pop_back();
    if (text.empty() || text.find(u'\0') != std::u16string::npos)
        return false;
    path = text::Utf16ToUtf8(text);
    return true;
}

// The file name stands for a saved project and the project's title for one without a file. With no
// project the program's title stands alone, without the dash.
std::string MainWindowTitle(const project::CProject* project) {
    if (!project)
        return kProgramTitle;
    std::string name = project->HasFilePath() ? FileName(project->GetFilePath()) : std::string();
    if (name.empty())
        name = project->GetTitle();
    return std::string(kProgramTitle) + " - " + name;
}

// Starts a program without waiting for it and returns its process id, or -1 on failure. Unless
// something else reaps the child, the caller has to wait for it, or it stays as a zombie after it
// ends.
int SpawnProgram(const std::vector<std::string>& argv) {
    if (argv.empty())
        return -1;
    // The pointers lead into the strings of argv, which live until the call returns. posix_spawn
    // wants a list closed by a null pointer and takes non-const pointers, hence the cast.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The program blocks SIGTERM and SIGINT in every thread (one thread waits for them): the
    // started program gets an empty mask and default handlers, or it could not be stopped.
    posix_spawnattr_t attr;
    if (::posix_spawnattr_init(&attr) != 0)
        return -1;
    // The empty set becomes the child's signal mask; the full set names the signals put back to
    // their default handling. The two flags set below make posix_spawn use them.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // posix_spawn takes the path as it is and does not search PATH, so argv[0] has to name the
    // file itself. It reports failure by its return value, not through errno.
    const int result = ::posix_spawn(&pid, argv[0].c_str(), nullptr, &attr, args.data(), environ);
    ::posix_spawnattr_destroy(&attr);
    return result == 0 ? int(pid) : -1;
}

// The window's place at a first start: nearly the whole screen, centred. At 96 dpi a 1920 by 1080
// screen gives 1896 by 980 at (12, 50). The current size is a lower bound. minimizeRibbon is only
// ever set to true here, so the caller has to start it at false.
RECT FirstPlacement(SIZE screen, int dpi, SIZE current, bool& minimizeRibbon) {
    const int margin = (screen.cx < 1921 ? 24 : 48) * dpi / 96;
    const int width = std::max(screen.cx - margin, int(current.cx));
    const int height = std::max(screen.cy - 100 * dpi / 96, int(current.cy));
    // A 1366 by 768 screen at 96 dpi leaves 668 of height, which is under the limit, so the ribbon
    // starts minimised to leave room for the page.
    if (height < 700)
        minimizeRibbon = true;
    const int x = (screen.cx - width) / 2, y = (screen.cy - height) / 2;
    return RECT{x, y, x + width, y + height};
}

// Brings back a window saved on a monitor that is gone. A placement that still overlaps the work
// area, even slightly, is returned unchanged; one that merely touches its edge counts as outside.
RECT KeepOnScreen(const RECT& placement, const RECT& workArea) {
    const bool outside = placement.right <= workArea.left || placement.left >= workArea.right ||
                         placement.bottom <= workArea.top || placement.top >= workArea.bottom;
    if (!outside)
        return placement;
    // The size is kept where it fits and cut to the work area where it does not, then centred. In
    // a work area of 1920 by 1040 at the origin, a 1000 by 700 window saved at x 2000 comes back
    // at (460, 170).
    const int w = std::min(placement.right - placement.left, workArea.right - workArea.left);
    const int h = std::min(placement.bottom - placement.top, workArea.bottom - workArea.top);
    const int x = workArea.left + (workArea.right - workArea.left - w) / 2;
    const int y = workArea.top + (workArea.bottom - workArea.top - h) / 2;
    return RECT{x, y, x + w, y + h};
}

// Ties messages and command ids to handlers, many of them in the window's parts such as m_View or
// m_Export. Range entries pass the id on to the handler, which is why single commands also appear
// as a range with equal ends. The ranges rest on the numeric order of the ids, so a new id placed
// between two ends is taken by that range too. OnCmdMsg sees commands before this map does.
WK_BEGIN_MESSAGE_MAP(CQuillcutMainDlg, wk::Dialog)
WK_ON_WM_COPYDATA()
WK_ON_WM_DESTROY()
WK_ON_WM_CLOSE()
WK_ON_WM_TIMER()
WK_ON_WM_SIZE()
WK_ON_COMMAND(wk::IDOK, OnOkCommand)
WK_ON_COMMAND(wk::IDCANCEL, OnCancelCommand)
WK_ON_MESSAGE(wk::WM_DISPLAYCHANGE, OnDisplayChange)
// Play or stop the scene preview: the ribbon's "Play scene" and the timelines' play buttons.
WK_ON_COMMAND(ID_PLAY_SCENE, OnPlayerControls)
WK_ON_COMMAND(ID_TIMELINE_PLAY, OnPlayerControls)
WK_ON_COMMAND(ID_KEYS_PLAY, OnPlayerControls)
WK_ON_UPDATE_COMMAND_UI(ID_PLAY_SCENE, OnUpdatePlayScene)
WK_ON_COMMAND(ID_TRAY_TOGGLE, m_Tray.OnTrayToggle)
WK_ON_COMMAND(ID_TRAY_EXIT, m_Tray.OnTrayExit)
WK_ON_COMMAND(ID_ZOOM_LEVELS, m_View.OnZoomLevels)
WK_ON_COMMAND(ID_ZOOM_TO_SCREEN, m_View.OnZoomToScreen)
WK_ON_COMMAND(ID_SCREEN_TOOL, m_Tools.OnScreenTool)
WK_ON_COMMAND(ID_CAPTURE_TOOL, m_Tools.OnCaptureTool)
WK_ON_COMMAND(ID_UPLOAD_TOOL, m_Tools.OnUploadTool)
WK_ON_COMMAND(ID_CHECK_UPDATES, m_Tools.OnCheckForUpdates)
WK_ON_COMMAND(kAbout, m_Tools.OnAbout)
WK_ON_COMMAND_RANGE(ID_BURNER_WINDOW, ID_DOWNLOADER_WINDOW, m_Tools.RunToolWindow)
WK_ON_COMMAND_RANGE(ID_STABILIZATION_WINDOW, ID_STABILIZATION_WINDOW, m_Tools.RunToolWindow)
WK_ON_COMMAND(ID_START_CONVERSION, m_Export.OnStartConversion)
WK_ON_COMMAND(ID_STOP_CONVERSION, m_Export.OnStopConversion)
WK_ON_COMMAND(ID_STOP_CONVERSION2, m_Export.OnStopConversion)
WK_ON_COMMAND(ID_PAUSE_CONVERSION, m_Converter.OnPauseConversion)
WK_ON_COMMAND(ID_INFORMATION_PAUSECONVERT, m_Converter.OnPauseConversion)
WK_ON_COMMAND_RANGE(ID_PREVIEW_WHEN_DONE, ID_SHUTDOWN_WHEN_DONE, m_Export.OnConversionOption)
WK_ON_COMMAND(ID_MINIMIZE_TO_TRAY, m_Tray.OnMinimizeToTraySwitch)
WK_ON_UPDATE_COMMAND_UI(ID_MINIMIZE_TO_TRAY, m_Tray.OnUpdateMinimizeToTraySwitch)
WK_ON_COMMAND_RANGE(ID_SKIN_FIRST, ID_SKIN_LAST, m_Options.OnSkin)
WK_ON_COMMAND_RANGE(ID_AUTO_COLOR_PEN, ID_AUTO_COLOR_TEXT, m_Colors.OnAutomaticColor)
WK_ON_COMMAND_RANGE(ID_MORE_COLORS_PEN, ID_MORE_COLORS_TEXT, m_Colors.OnMoreColors)
WK_ON_COMMAND_RANGE(ID_DEFAULT_THEME_FIRST, ID_DEFAULT_THEME_LAST, m_Colors.OnUseAsDefault)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_AUTO_COLOR_PEN, ID_AUTO_COLOR_TEXT,
                              m_Colors.OnUpdateToolColorSwitch)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_DEFAULT_THEME_FIRST, ID_DEFAULT_THEME_LAST,
                              m_Colors.OnUpdateToolColorSwitch)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, ID_RECTANGLE_STYLES, ID_ELLIPSE_STYLES, m_Colors.OnStyleGallery)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, ID_TOOLTIP_STYLES, ID_TOOLTIP_STYLES, m_Colors.OnStyleGallery)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_RECTANGLE_STYLES, ID_ELLIPSE_STYLES, m_Colors.OnUpdateStyleGallery)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_TOOLTIP_STYLES, ID_TOOLTIP_STYLES, m_Colors.OnUpdateStyleGallery)
WK_ON_COMMAND(ID_VOICE_RECORDER, m_Tools.OnVoiceRecorder)
WK_ON_COMMAND(kMinimizeRibbon, OnRibbonMinimize)
WK_ON_COMMAND(kExpandRibbon, OnRibbonMinimize)
WK_ON_UPDATE_COMMAND_UI(kMinimizeRibbon, OnUpdateRibbonMinimize)
WK_ON_UPDATE_COMMAND_UI(kExpandRibbon, OnUpdateRibbonExpand)
WK_ON_COMMAND_RANGE(ID_VIEW_VIEWOBJECTSTOOL, ID_VIEW_VIEWZOOM, m_View.OnSceneToolbarCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_VIEWOBJECTSTOOL, ID_VIEW_VIEWZOOM,
                              m_View.OnUpdateToolbarToggle)
WK_ON_COMMAND_RANGE(ID_VIEW_TIMELINE_ZOOM_TOOLS, ID_VIEW_TIMELINE_ZOOM_TOOLS,
                    m_View.OnBarToggleCommand)
WK_ON_COMMAND_RANGE(ID_VIEW_TIMELINE_CURSOR_TOOLS, ID_VIEW_TIMELINE_CURSOR_TOOLS,
                    m_View.OnBarToggleCommand)
WK_ON_COMMAND_RANGE(ID_VIEW_TIMELINE_BLOCKS_TOOLS, ID_VIEW_TIMELINE_BLOCKS_TOOLS,
                    m_View.OnBarToggleCommand)
WK_ON_COMMAND_RANGE(ID_VIEW_TIMELINE_PLAY_TOOLS, ID_VIEW_TIMELINE_PLAY_TOOLS,
                    m_View.OnBarToggleCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TIMELINE_ZOOM_TOOLS, ID_VIEW_TIMELINE_ZOOM_TOOLS,
                              m_View.OnUpdateToolbarToggle)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TIMELINE_CURSOR_TOOLS, ID_VIEW_TIMELINE_CURSOR_TOOLS,
                              m_View.OnUpdateToolbarToggle)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TIMELINE_BLOCKS_TOOLS, ID_VIEW_TIMELINE_BLOCKS_TOOLS,
                              m_View.OnUpdateToolbarToggle)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TIMELINE_PLAY_TOOLS, ID_VIEW_TIMELINE_PLAY_TOOLS,
                              m_View.OnUpdateToolbarToggle)
WK_ON_COMMAND_RANGE(ID_VIEW_QUICKACCESS, ID_VIEW_QUICKACCESS, m_View.OnBarToggleCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_QUICKACCESS, ID_VIEW_QUICKACCESS,
                              m_View.OnUpdateToolbarToggle)
WK_ON_COMMAND_RANGE(ID_STANDARD_PASTE, ID_STANDARD_PASTE, m_Commands.OnProjectCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_EXPORT_TO_AVI, ID_EXPORT_TO_MTS, m_Export.OnUpdateExportTarget)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_EXPORT_FOR_PC, ID_EXPORT_FOR_ANDROID,
                              m_Export.OnUpdateExportTarget)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_GALLERY_DEVICES, ID_GALLERY_DEVICES, m_Export.OnUpdateExportTarget)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_INFORMATION_CONVERT, ID_INFORMATION_PAUSECONVERT,
                              m_Export.OnUpdateExportTarget)
WK_ON_COMMAND(ID_THUMBNAILS_DURATION2, m_Multicam.OnMulticamWaveDuration)
// The project commands and the commands handed on to other windows.
WK_ON_COMMAND_RANGE(ID_SCENE_EXPORT_SCENE, ID_SCENE_EXPORT_SCENE, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_START_NEW_PROJECT, ID_PREVIEW_SCENE, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_PROJECT_PROJECTPROPERTIES, ID_PROJECT_TRANSFERPROJECT,
                    m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_PROJECT_PREVIEWPROJECT, ID_RESOURCES_WINDOW, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_BROWSE2, ID_BROWSE2, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_SCENE_CREATESCENE, ID_PROJECT_CLOUD_SAVEASPROJECT,
                    m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_LOGOUT, ID_LOGOUT, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_STANDARD_UNDO, ID_STANDARD_REDO, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_TIMELINE_MOVE_BLOCKS, ID_TIMELINE_SET_ORDER_WITH_OFFSET,
                    OnTimelineBlockCommand)
WK_ON_COMMAND_RANGE(ID_QUICK_MARKER, ID_QUICK_MARKER, OnTimelineBlockCommand)
WK_ON_COMMAND_RANGE(ID_TIMELINE_CREATE_MARKER, ID_TIMELINE_CREATE_MARKER, OnTimelineBlockCommand)
WK_ON_COMMAND_RANGE(ID_STANDARD_SELECTALL, ID_STANDARD_SELECTALL, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_LAYOUT_GROUPING_GROUPOBJECTS, ID_LAYOUT_GROUPING_UNGROUPOBJECTS,
                    m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_STANDARD_VOICE_OVER, ID_STANDARD_VOICE_OVER, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_INSERT_TEMPLATE, ID_FREESHAPE_INSERTSERVICEPOINT,
                    m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_PROJECT_EDIT_USERSTYLES_TEMPLATES, ID_PROJECT_EDIT_USERSTYLES_TEMPLATES,
                    m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_IMPORT_LUTS, ID_IMPORT_VIRTUALDUB_FILTERS, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_IMPORT_AI_MODELS, ID_IMPORT_SEGMENTATION_MODELS, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_INFORMATION_HELP, ID_INFORMATION_HELP, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_TOOL_FLIPH, ID_TOOL_FLIPV, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_GPX_PATH_CREATE, ID_TELEMETRY_SELECT, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_LAYOUT_GROUPING_LINKOBJECTS, ID_LAYOUT_GROUPING_UNLINKOBJECTS,
                    m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_DUPLICATE, ID_DUPLICATE, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_SAME_SIZE_AS_PARENT, ID_SAME_SIZE_AS_PARENT, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_SET_THE_ORIGINAL_SIZE, ID_SET_THE_ORIGINAL_SIZE, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_SET_WIDTH_BY_ASPECT, ID_SET_HEIGHT_BY_ASPECT, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_ROTATERIGHT, ID_ROTATELEFT, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_TIMELINE_WINDOW, ID_TIMELINE_WINDOW, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_FADE_IN, ID_DELOGO, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_EDIT_OBJECTS_SEQUENCE, ID_PAINT_BRUSH, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_FIRE, ID_SEGMENTATION, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_CROP, ID_BLUR_BACKGROUND, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_CHART_PROPERTIES_DIAGRAM, ID_CHART_PROPERTIES_SERIES,
                    m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_EQUALIZE_HISTOGRAM, ID_DUOTONE, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_LENS_FLARE, ID_GOD_RAYS, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_GATE, ID_CHANNEL_REMAPPING, m_Commands.OnProjectCommand)
WK_ON_COMMAND_RANGE(ID_OPEN_LEVEL, ID_OPEN_LEVEL, m_Commands.OnProjectCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_PAUSE_CONVERSION, ID_STOP_CONVERSION2,
                              m_Export.OnUpdateExportModeCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_PREVIEW_WHEN_DONE, ID_SHUTDOWN_WHEN_DONE,
                              m_Export.OnUpdateConversionOption)
WK_ON_NOTIFY(wk::NM_SLIDERSCROLL, ID_ZOOM_SLIDER, m_View.OnZoomSliderNotify)
WK_ON_COMMAND(ID_OPACITY_SLIDER, m_View.OnOpacitySlider)
WK_ON_UPDATE_COMMAND_UI(ID_OPACITY_SLIDER, m_View.OnUpdateOpacitySlider)
WK_ON_COMMAND(ID_PANES_MANAGER, OnPanesManager)
WK_ON_COMMAND_RANGE(ID_PANE_LAYOUT_CONFIG, ID_PANE_LAYOUT_SAVE_AS, OnPaneLayoutCommand)
WK_ON_COMMAND_RANGE(ID_VIEW_VIEWPROJECTS, ID_VIEW_RESOURCES, OnEditorPaneCommand)
WK_ON_COMMAND_RANGE(ID_VIEW_TIMELINE, ID_TIMELINE_CAPTION, OnEditorPaneCommand)
WK_ON_COMMAND_RANGE(ID_VIEW_BASIC_EFFECTS, ID_BASIC_EFFECTS_CAPTION, OnEditorPaneCommand)
WK_ON_COMMAND_RANGE(ID_VIEW_TEMPLATES, ID_TEMPLATE_PREVIEW_CAPTION, OnEditorPaneCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_STANDARD_UNDO, ID_STANDARD_SELECTALL, OnUpdateCanvasCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_LAYOUT_LEFT_ALIGN, ID_PROPERTIES, OnUpdateCanvasCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_LAYOUT_HCENTER_ALIGN, ID_LAYOUT_VCENTER_ALIGN,
                              OnUpdateCanvasCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_LAYOUT_ALIGN_MODE, ID_LAYOUT_MAKE_SAME_HEIGHT,
                              OnUpdateCanvasCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_QUICKSTYLES_TOOL, ID_QUICKSTYLES_TOOL, OnUpdateCanvasCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_VIEWPROJECTS, ID_VIEW_RESOURCES, OnUpdateEditorPaneCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TIMELINE, ID_TIMELINE_CAPTION, OnUpdateEditorPaneCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_BASIC_EFFECTS, ID_BASIC_EFFECTS_CAPTION,
                              OnUpdateEditorPaneCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TEMPLATES, ID_TEMPLATE_PREVIEW_CAPTION,
                              OnUpdateEditorPaneCommand)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, ID_FONT, ID_TEXT_STROKE_DASH_STYLE, m_Text.OnTextFormatNotify)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, ID_TEXT_DIRECTION_RIGHT_TO_LEFT,
                   ID_TEXT_DIRECTION_RIGHT_TO_LEFT, m_Text.OnTextFormatNotify)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, ID_PEN_OPACITY, ID_TEXT_OPACITY, m_Text.OnTextFormatNotify)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, ID_WEIGHT, ID_WEIGHT, m_Text.OnTextFormatNotify)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, ID_ANGLE, ID_ANGLE, m_Text.OnTextFormatNotify)
WK_ON_COMMAND_RANGE(ID_THIN, ID_HEAVY, m_Text.OnTextPreset)
WK_ON_COMMAND_RANGE(ID_ITALIC_MINUS_30, ID_ITALIC_30, m_Text.OnTextPreset)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_FONT, ID_TEXT_STROKE_DASH_STYLE, m_Text.OnUpdateTextFormat)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_TEXT_DIRECTION_RIGHT_TO_LEFT, ID_TEXT_DIRECTION_RIGHT_TO_LEFT,
                              m_Text.OnUpdateTextFormat)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_PEN_OPACITY, ID_TEXT_OPACITY, m_Text.OnUpdateTextFormat)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_WEIGHT, ID_ITALIC_30, m_Text.OnUpdateTextFormat)
WK_ON_UPDATE_COMMAND_UI_RANGE(23100, 23107, m_Text.OnUpdateTextFormat)
WK_ON_UPDATE_COMMAND_UI_RANGE(23117, 23118, m_Text.OnUpdateTextFormat)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, ID_FREESHAPE_SHOW_PATHS, ID_FREESHAPE_SHAPE_ORIENTATION,
                   m_Shapes.OnShapeNotify)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, ID_FREESHAPE_CLOSE_FREE_SHAPE, ID_FREESHAPE_CLOSE_FREE_SHAPE,
                   m_Shapes.OnShapeNotify)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_FREESHAPE_SHOW_PATHS, ID_FREESHAPE_SHAPE_ORIENTATION,
                              m_Shapes.OnUpdateFreeShapeTools)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_FREESHAPE_CLOSE_FREE_SHAPE, ID_FREESHAPE_CLOSE_FREE_SHAPE,
                              m_Shapes.OnUpdateFreeShapeTools)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, ID_TRACKING_TRACKINGTYPE, ID_TRACKING_TRACKINGPOSITION,
                   m_Shapes.OnTrackingSettingNotify)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_TRACKING_TRACKINGTYPE - 1, ID_TRACKING_TRACKINGPOSITION,
                              m_Shapes.OnUpdateTrackingSettings)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_SCENE_EXPORT_SCENE, ID_SCENE_EXPORT_SCENE, OnUpdateProjectCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_START_NEW_PROJECT, ID_RESOURCES_WINDOW, OnUpdateProjectCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_PROJECT_CLOUD_OPENPROJECT, ID_LOGOUT + 1, OnUpdateProjectCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_PROJECT_EDIT_USERSTYLES_TEMPLATES, ID_PROJECT_EDIT_USER_TEMPLATES,
                              OnUpdateProjectCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_SCENE_CREATESCENE, ID_SCENE_PACKASSCENE, OnUpdateSceneCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(143, 143, OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(183, 212, OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_IMPORT_LUTS, ID_IMPORT_SEGMENTATION_MODELS,
                              OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_PANES_MANAGER, ID_PANES_MANAGER, OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_CHECK_UPDATES, ID_CHECK_UPDATES, OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_PANE_LAYOUT_CONFIG, ID_PANE_LAYOUT_MORE, OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(23119, 23119, OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_VOICE_RECORDER, ID_VOICE_RECORDER, OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_CAPTURE_TOOL, ID_DOWNLOADER_WINDOW, OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_UPLOAD_TOOL, ID_STABILIZATION_WINDOW, OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_MORETOOLS, ID_MORETOOLS, OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_APP_SETTINGS, ID_APP_SETTINGS, OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_MORE_COLORS_PEN, ID_MORE_COLORS_TEXT, OnUpdateGeneralCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_RECENT_DOCUMENTS, ID_RECENT_DOCUMENTS, OnUpdateRecentFiles)
WK_ON_UPDATE_COMMAND_UI_RANGE(57616, 57631, OnUpdateRecentFiles)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_TRACKING_ADDMOVEMAPKEYFRAME, ID_TRACKING_APPLYMOVEMAP,
                              OnUpdateTrackingCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_TRACKING_INVALIDATEAREA, ID_TRACKING_INVALIDATEAREA,
                              OnUpdateTrackingCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_TRACKING_NEXTFRAMETRACK, ID_TRACKING_BACKWARDTRACK,
                              OnUpdateTrackingCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_INSERT_TEMPLATE, ID_TEXT_COUNTER_CREATE, OnUpdateSceneToolCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_FREESHAPE_ADD_FREE_SHAPE, ID_FREESHAPE_INSERTSERVICEPOINT,
                              OnUpdateSceneToolCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_GPX_POPUP, ID_TELEMETRY_OBJECT_CREATE, OnUpdateSceneToolCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_CURVE_LINES, ID_FREE_SHAPES, OnUpdateSceneToolCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_TOOL_FLIPH, ID_TOOL_FLIPV, OnUpdateSceneToolCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_CUTTING, ID_SPLITTING, OnUpdateSceneToolCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_CUTTING_START, ID_CUT_OUT_CONTENT, OnUpdateSceneToolCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_ROTATERIGHT, ID_ROTATELEFT, OnUpdateSceneToolCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_CHART_PROPERTIES_DIAGRAM, ID_CHART_PROPERTIES_SERIES,
                              OnUpdateSceneToolCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_ZOOM_LEVELS, ID_ZOOM_TO_SCREEN, OnUpdateSceneToolCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(180, 182, m_Colors.OnUpdateColorPicker)
WK_ON_UPDATE_COMMAND_UI_RANGE(220, 220, m_Colors.OnUpdateColorPicker)
WK_ON_UPDATE_COMMAND_UI_RANGE(224, 224, m_Colors.OnUpdateColorPicker)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, 183, 212, m_Colors.OnColorGallery)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, 34890, 34898, m_Colors.OnColorGallery)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, 34900, 34927, m_Colors.OnColorGallery)
WK_ON_COMMAND_RANGE(182, 182, m_Colors.OnApplyToolColor)
WK_ON_COMMAND_RANGE(224, 224, m_Colors.OnApplyToolColor)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, ID_CURVE_LINES, ID_FREE_SHAPES, m_Shapes.OnShapeGalleryNotify)
WK_ON_NOTIFY_RANGE(wk::CBN_EXECUTE, ID_QUICKSTYLES_TOOL, ID_QUICKSTYLES_TOOL,
                   m_Shapes.OnQuickStyleNotify)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_MULTICAM_SPLIT_VIDEOAUDIO, ID_MULTICAM_SPLIT_VIDEOAUDIO + 2,
                              m_Multicam.OnUpdateMulticamCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(228, 228, m_Multicam.OnUpdateMulticamCommands)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_MULTICAM_SHOW_WAVEFORM, ID_THUMBNAILS_DURATION2,
                              m_Multicam.OnUpdateMulticamSettings)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_MULTICAM_ANGLE_FIRST, ID_MULTICAM_ANGLE_LAST,
                              m_Multicam.OnUpdateMulticamCommands)
WK_ON_MESSAGE(WM_POSTSTART, OnPoststart)
WK_ON_MESSAGE(WM_IGNORED_1207, OnIgnored)
WK_ON_MESSAGE(WM_DEFERRED_COMMAND, OnDeferredCommand)
WK_ON_COMMAND_RANGE(ID_TRACKING_ADDMOVEMAPKEYFRAME, ID_TRACKING_STARTMOVEANALIZING + 1,
                    m_MoveMaps.OnTrackingCommand)
WK_ON_COMMAND_RANGE(ID_TRACKING_APPLYMOVEMAP - 1, ID_TRACKING_APPLYMOVEMAP,
                    m_MoveMaps.OnTrackingCommand)
WK_ON_COMMAND_RANGE(ID_TRACKING_INVALIDATEAREA, ID_TRACKING_INVALIDATEAREA,
                    m_MoveMaps.OnTrackingCommand)
WK_ON_COMMAND_RANGE(ID_TRACKING_NEXTFRAMETRACK, ID_TRACKING_BACKWARDTRACK,
                    m_MoveMaps.OnTrackingCommand)
WK_ON_MESSAGE(WM_POPUP_EVENT, OnPopupEvent)
WK_ON_MESSAGE(wk::WM_KICKIDLE, OnKickIdle)
WK_ON_MESSAGE(wk::WM_SETMESSAGESTRING, OnSetMessageString)
WK_ON_MESSAGE(kAutomationMessage, OnAutomation)
WK_END_MESSAGE_MAP()

CQuillcutMainDlg::CQuillcutMainDlg(std::function<void()> orderlyClose, bool handOver)
    : wk::Dialog(IDD_MAIN_WINDOW),
      m_HandedOn(HandedOnCommands([this](UINT id) { OnForwardedCommand(id); })) {
    // Kept for FinishClosing, which calls it once the settings are saved and just before the
    // dialog ends.
    m_Close.m_orderlyClose = std::move(orderlyClose);
    m_HandOver.m_handOver = handOver;
    RegisterMainWindowTemplates();
}

// Takes back what OnInitDialog registered in global places. Each shared pointer is cleared only
// while it still names this window or its pages, so another window's registration survives. Some
// steps have already run in OnDestroy by then, so they have to bear a second call.
CQuillcutMainDlg::~CQuillcutMainDlg() {
    wk::PopupBar::CloseAll(); // a drop-down of the ribbon goes with it
    m_Auto.m_Automation.Stop();
    if (m_Auto.m_AutomationHost)
        m_Auto.m_AutomationHost->CloseShowcase();
    if (wk::App* app = wk::AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    StopHandOver();
    SetConverterProfileSource(nullptr); // the ports below go with the window
    m_TrayIcon.RemoveIcon();
    if (auto* manager = project::GetProjectsManager(); manager && manager->GetWindow() == this)
        manager->SetWindow(nullptr);
    auto& context = editor::GetEditorContext();
    // These ports were set along with MainWindow. They are dropped with it, since the player's
    // callback holds this window's address.
    if (context.MainWindow == this) {
        context.MainWindow = nullptr;
        context.Ports.pauseSourcePlayer = nullptr;
        context.Ports.sourceViewerEnabled = nullptr;
        context.Ports.rebuildTemplates = nullptr;
    }
    if (context.EditorPage == &m_EditorPage)
        context.EditorPage = nullptr;
    if (context.Converter == &m_Converter)
        context.Converter = nullptr;
}

// Only records the wish. OnInitDialog opens the channel, so this has to be called before the
// window is created. An empty path means the channel's default socket path.
void CQuillcutMainDlg::EnableAutomation(std::string socketPath) {
    m_Auto.m_AutomationWanted = true;
    m_Auto.m_AutomationPath = std::move(socketPath);
}

std::string CQuillcutMainDlg::CommandBarsProfileName() const {
    return LanguageKey("QuillcutMainDlgCommandBars_%i");
}

// The format has to hold exactly one %i. With language 3, "CQuillcutMainDlg_%i" becomes
// "CQuillcutMainDlg_3", so the window placement and the bar layout are kept separately for each
// language.
std::string CQuillcutMainDlg::LanguageKey(const char* format) const {
    char key[96];
    std::snprintf(key, sizeof key, format, CurrentLanguage());
    return key;
}

// Called with null when no project is left; the title then falls back to the program's name. The
// editor context gets the project before the scene window is told, so that a scene reading the
// context there finds the new one.
void CQuillcutMainDlg::OnCurrentProjectChanged(project::CProject* project) {
    if (m_hWnd)
        SetWindowText(MainWindowTitle(project));
    editor::GetEditorContext().CurrentProject = project;
    if (CSceneDlg* scene = GetSceneDlg())
        scene->OnProjectChanged();
    m_Export.FollowCurrentProject();
}

// Builds the window in a fixed order: the services, the ribbon and status bar, the saved layout
// and placement, then the pages, and last the channels that let others reach the window. Later
// steps use what the earlier ones made, so a step can be moved only after checking what it reads.
BOOL CQuillcutMainDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    CenterOnScreen();
    SetWindowText(kProgramTitle);
    auto& context = editor::GetEditorContext();
    context.MainWindow = this;
    // Windows that sign in to the cloud on their own (the cloud explorer of the resource imports)
    // ask for credentials through the main window's prompt.
    if (ICloudService* cloud = m_Services.project.cloud)
        cloud->ask = [this](const CloudCredentials& given) {
            return m_Files.AskCloudCredentials(given);
        };
    // The editor's operations pause the source viewer's player where the project commands do.
    context.Ports.pauseSourcePlayer = [this](bool pause) {
        m_Files.Shell().PauseSourcePlayer(pause);
    };
    context.Ports.sourceViewerEnabled = [] { return GetSourceViewer() != nullptr; };
    context.Ports.rebuildTemplates = [] { RebuildTemplatesPane(); };
    // The program's main window: popup messages and message boxes are parented to it.
    if (wk::App* app = wk::AfxGetApp(); app && !app->m_pMainWnd)
        app->m_pMainWnd = this;
    // The splash is handed to the member only after its window was made. When it is switched off
    // or cannot be created, the SplashText calls below do nothing.
    if (m_Services.splash && !m_pSplash) {
        auto splash = std::make_unique<CSplashScreenEx>();
        if (splash->Create(this, nullptr, 0,
                           CSplashScreenEx::FadeIn | CSplashScreenEx::FadeOut |
                               CSplashScreenEx::Shadow | CSplashScreenEx::CenterScreen)) {
            const wk::DpiValue dpi = wk::Dpi();
            // Turns coordinates meant for 96 dpi into the screen's own: at 144 dpi, left 30 and
            // top 250 become 45 and 375.
            auto rect = [&](int l, int t, int r, int b) {
                return RECT{l * dpi.x / 96, t * dpi.y / 96, r * dpi.x / 96, b * dpi.y / 96};
            };
            splash->SetBitmap(227);
            splash->SetTextFont("Segoe UI", 82, 0);
            splash->SetTextRect(rect(30, 250, 430, 274));
            splash->SetSecondTextRect(rect(30, 270, 430, 294));
            splash->SetTextColor(0xFFFFFF);
            splash->SetTextFormat(0);
            splash->SetSecondText(m_Services.notice);
            splash->Show();
            m_pSplash = std::move(splash);
        }
    }

    // The main window's services come first; without them the program cannot work.
    if (m_Services.setSplashText)
        m_Services.setSplashText([this](const std::string& text) { SplashText(text.c_str()); });
    // A missing hook counts as success; only a returned 0 means that the services failed.
    const int services = m_Services.initServices ? m_Services.initServices() : 1;
    // Replaced by an empty callback, because the one above holds this window's address and is
    // wanted only while the services start.
    if (m_Services.setSplashText)
        m_Services.setSplashText({});
    if (services == 0) {
        QC_LOG_FATAL("Integration of application is corrupted");
        TaskMessageBoxSimple("Integration of application is corrupted",
                             "Try to reinstall the application and then restart the computer. "
                             "Also you can run the file 'Caldor' with administrator privileges and "
                             "then restart the computer.",
                             "Error", kErrorOk, this);
        // The start ends here, before any page exists. m_InitDialogDone is not set on this path,
        // so OnSize and OnKickIdle skip the work that needs the pages.
        EndDialog(wk::IDCANCEL);
        return TRUE;
    }
    if (m_Services.hideCloud)
        m_Cloud.SetCloudHidden(*m_Services.hideCloud);
    SplashText("Initialize templates");
    // Failing templates are only logged and the start goes on, unlike failing services.
    if (m_Services.initTemplates && !m_Services.initTemplates())
        QC_LOG_WARNING("Templates not loaded");

    SplashText("Initialize commandbars");
    // The program's own control classes, which saved bar layouts re-create by name.
    RegisterProgramBarControls();
    RegisterRibbonControls();
    {
        RibbonLinkServices links;
        links.showAbout = [this](bool privacy) {
            if (m_Services.showAbout)
                m_Services.showAbout(this, privacy);
        };
        links.contactSupport = m_Services.contactSupport;
        links.runUpdater = [this] { m_Tools.OnCheckForUpdates(); };
        SetRibbonLinkServices(std::move(links));
    }
    m_Ribbon.m_CommandBarsStore = std::make_unique<wk::CommandBars>(this);
    // The store owns the bars; the plain pointer beside it is what the rest of the window uses and
    // tests for null.
    m_Ribbon.m_pCommandBars = m_Ribbon.m_CommandBarsStore.get();
    // The pictures first: the toolkit's status bar and ribbon take each button's picture as it
    // is built.
    SplashText("Load images, icons and cursors");
    LoadSvgIcons(nullptr, tables::MainWindowIcons, 0);
    LoadSvgIcons(nullptr, RibbonCommandIcons, 0);
    SplashText("Initialize statusbar");
    CreateStatusBar();
    SplashText("Initialize toolbars");
    BuildRibbon();
    // Gallery items show the pictures their sets name.
    wk::SetGalleryPictureSource([](const std::string& name, SIZE size) {
        // A picture of a strip ("NAME:INDEX[:WIDTH]"), fitted into the size.
        if (name.find(':') != std::string::npos)
            return LoadStripPicture(name, size);
        // Icons are square, so the shorter side decides: a 32 by 24 slot gets a 24 pixel icon. The
        // lower bound of 1 covers an empty size.
        std::unique_ptr<wk::Icon> icon =
            LoadSvgIcon(name, std::max<int>(1, std::min(size.cx, size.cy)));
        return icon ? icon->Render(wk::ImageNormal) : gfx::Image();
    });
    LoadApplicationButtonIcons(wk::ImageManager::Global(), m_Ribbon.m_pRibbonBar);
    // The timeline, key-point editor and pane picture lists come with their windows.
    LoadInterfacePictures(wk::ImageManager::Global(), nullptr, nullptr, nullptr,
                          GetIconThemeSuffix());
    // The tip options are set before the saved state is loaded. The ribbon exists by now and the
    // program's control classes are registered, both of which the saved layout builds on.
    if (m_Ribbon.m_pCommandBars) {
        const bool accelTips = settings::GetAppParams().ShowToolBarAccelTips != 0;
        auto& options = m_Ribbon.m_pCommandBars->GetCommandBarsOptions();
        options.keyboardTips = options.shortcutsInTips = accelTips;
        auto& tips = m_Ribbon.m_pCommandBars->GetToolTipContext();
        tips.style = 5;
        tips.titleAndDescription = true;
        tips.images = true;
        tips.margin = RECT{2, 2, 2, 2};
        // The width is given for 96 dpi and scaled, so at 144 dpi tips may be 270 pixels wide.
        tips.maxWidth = 180 * wk::Dpi().x / 96;
        tips.initialDelay = 900;
        LoadCommandBarsState(m_Ribbon.m_pCommandBars, CommandBarsProfileName().c_str());
        m_Ribbon.m_wndRibbon.Refresh();
    }
    SplashText("Restore window placement");
    RestoreWindowPlacement();
    // RestoreWindowPlacement has just set m_MinimizedRibbon, so the ribbon can take that state
    // only now. The layout that follows measures the ribbon at its final height.
    if (m_Ribbon.m_pRibbonBar)
        m_Ribbon.m_pRibbonBar->SetRibbonMinimized(m_Ribbon.m_MinimizedRibbon);
    LayoutStatusBar();
    RepositionCommandBars();

    // Measured once the ribbon and the status bar have their places. All three pages get this same
    // rectangle, and only one of them is meant to be visible at a time.
    const RECT area = WorkingArea();
    auto place = [&](wk::Dialog& page) {
        page.MoveWindow(area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    };
    SplashText("Initialize export's settings");
    // The media objects' "Cutting and splitting" opens the converter's editor panel.
    InstallEditorCutSplitPanel(this);
    // A conversion for the video site hands its files to the upload tool.
    SetUploadLauncher([this](const std::vector<std::string>& args) {
        // When no spawn hook is set, the tool is a child of this process. A detached thread then
        // waits for it, so that it leaves no zombie and the window is not held up.
        const int pid = m_Tools.SpawnSiblingTool("Sennat", args);
        if (pid > 0 && !m_Services.spawn)
            std::thread([pid] { ::waitpid(pid_t(pid), nullptr, 0); }).detach();
        return pid > 0;
    });
    // The converter works on the window's own flags through this address, so the tests of bits 1
    // and 2 in this window see its runs directly.
    m_Converter.SetTaskFlags(&m_nTaskFlags);
    m_Converter.SetExportHostPorts(ExportHostPorts{
        [] {
            // The answer is taken afresh from the projects manager at each call, since the current
            // project may have changed since the ports were set. Without a manager or a project
            // nothing counts as modified.
            auto* manager = project::GetProjectsManager();
            project::ProjectRef project = manager ? manager->GetProject() : project::ProjectRef();
            return project && project->IsModified();
        },
        [this] {
            // Saves the current project before an export and tells whether that worked. A project
            // with a file is written in place. One without goes through the save-as dialog, after
            // which the title and the recent files follow its new path.
            auto* manager = project::GetProjectsManager();
            project::ProjectRef project = manager ? manager->GetProject() : project::ProjectRef();
            if (!project)
                return false;
            if (project->HasFilePath())
                return m_Files.SaveProjectTo(this, project.Get(), project->GetFilePath(), false,
                                             nullptr);
            // The pair from SaveProjectAs holds the dialog's answer first and whether the project
            // was saved second. Here the second part decides, so a cancelled dialog and a failed
            // write both report false.
            if (!m_Files.SaveProjectAs(this, project.Get(), false, nullptr).second)
                return false;
            OnCurrentProjectChanged(project.Get());
            m_Files.AddRecentFile(project->GetFilePath());
            return true;
        },
        [this](const std::string& tip) { m_TrayIcon.SetTooltip(tip); },
        // The burner window opens once the run has ended, with the DVD folder to burn.
        [this](const std::string& folder) {
            // The folder is set before the command is posted, so the burner window finds it when
            // the command arrives.
            m_Tools.SetBurnerDvdFolder(folder);
            PostMessage(wk::WM_COMMAND, ID_BURNER_WINDOW, 0);
        }});
    m_Converter.SetExportRibbon(
        ExportRibbonHost{m_Ribbon.m_pRibbonBar, m_Ribbon.m_pTabExport, m_Ribbon.m_pTabConversion,
                         m_Ribbon.m_pTabInformation, m_Ribbon.m_pExportFormatGroups});
    // The output profiles: the export window uses the editor's manager, the converter tools the
    // converter's and the stabilisation tool its own (made on first use).
    SetConverterProfileSource([this](ConverterForm form) -> IConverterProfiles* {
        // The settings pointer is read at each request and may be null; that case is handled
        // further down. The order is the export hook's manager, then memory-only profiles, then
        // the stores of the settings.
        settings::CAppSettings* app = settings::GetAppSettingsPointer();
        profiles::CProfileManager* given =
            form == ConverterForm::Export && m_Services.exportProfiles ? m_Services.exportProfiles()
                                                                       : nullptr;
        if (given) {
            // One port is kept per manager, so asking again returns the same object. The map holds
            // it through a unique_ptr, so its address stays valid when other entries are added.
            std::unique_ptr<CManagerProfiles>& port = m_ConverterProfiles[given];
            if (!port)
                port = std::make_unique<CManagerProfiles>(*given);
            return port.get();
        }
        if (!app) {
            // A window outside the application (no settings, no profile stores): profiles kept
            // in memory only.
            if (!m_pDetachedProfiles)
                m_pDetachedProfiles = std::make_unique<CConverterProfiles>();
            return m_pDetachedProfiles.get();
        }
        profiles::IProfileStore* store = nullptr;
        if (form == ConverterForm::Export) {
            store = app->GetEditorProfiles();
        } else {
            const bool stabilisation = form == ConverterForm::Stabilization;
            app->GetConverterProfiles(nullptr, stabilisation);
            store = app->GetConverterProfileStore(stabilisation);
        }
        profiles::CProfileManager* manager = profiles::AsProfileManager(store);
        // The store may be missing or of another kind. The caller then gets null instead of a port
        // and has to allow for that.
        if (!manager)
            return nullptr;
        std::unique_ptr<CManagerProfiles>& port = m_ConverterProfiles[manager];
        if (!port)
            port = std::make_unique<CManagerProfiles>(*manager);
        return port.get();
    });
    // The export window starts hidden. The editor context learns of it only when it was really
    // created, so other code can take a null Converter as "no export window".
    if (m_Converter.CreateExportWindow(this)) {
        place(m_Converter);
        m_Converter.ShowWindow(wk::SW_HIDE);
        context.Converter = &m_Converter;
    }
    SplashText("Initialize projects manager");
    // The order matters: ConnectEditorPage installs the factories and services, and
    // CreateChildWindows then uses them to make the panes. Swapped, the page would come up without
    // its scene window and panes.
    if (m_EditorPage.Create(IDD_PAGE, this)) {
        place(m_EditorPage);
        ConnectEditorPage();
        m_EditorPage.CreateChildWindows();
        m_EditorPage.ShowWindow(wk::SW_HIDE);
        context.EditorPage = &m_EditorPage;
    }
    // The owner is set before the window is created, so the start page has its command target from
    // its first message on. It is the page shown at the start; the other two stay hidden until
    // they are needed.
    m_wndStartPage.SetOwner(&m_Commands);
    if (m_wndStartPage.Create(IDD_START_PAGE, this)) {
        place(m_wndStartPage);
        m_wndStartPage.ShowWindow(wk::SW_SHOW);
    }

    if (settings::GetAppParams().MinimizeToTray)
        m_Tray.UpdateTrayIcon();
    if (m_pSplash) {
        m_pSplash->Hide();
        m_pSplash.reset();
    }
    UpdateCommandBars();
    // From here on OnSize moves the pages and OnKickIdle does its work. Earlier size messages,
    // including those from restoring the placement, only lay out the bars.
    m_InitDialogDone = true;

    if (auto* manager = project::GetProjectsManager())
        manager->SetWindow(this);
    // The hand-over channel holds this process's id; a second instance finds it by the fixed name
    // and connects to the listener's socket beside it.
    if (m_HandOver.m_handOver)
        StartHandOver();
    if (m_Auto.m_AutomationWanted) {
        const std::string path = m_Auto.m_AutomationPath.empty()
                                     ? CAutomationChannel::DefaultSocketPath()
                                     : m_Auto.m_AutomationPath;
        if (!m_Auto.m_Automation.Start(path, m_hWnd, &GetAutomationHost()))
            QC_LOG_ERROR("Automation channel not opened");
    }
    // The probe is polled every 100 ms on the UI thread, so a close asked for from elsewhere
    // begins in OnTimer with the window's normal message handling.
    if (m_Close.m_closeRequestProbe)
        SetTimer(kCloseRequestTimer, 100);
    qc::appbase::SetAppStarted(true);
    return TRUE;
}

// Made on first use and kept. The parts handed over are members of this window, so the host must
// not be used after the window is gone.
IAutomationHost& CQuillcutMainDlg::GetAutomationHost() {
    if (!m_Auto.m_AutomationHost)
        m_Auto.m_AutomationHost = std::make_unique<CMainWindowAutomation>(
            *this,
            MainWindowParts{m_wndStartPage, m_EditorPage, m_Converter, m_wndStatusBar, m_TrayIcon,
                            m_Ribbon, m_Files, m_Export, m_MoveMaps, m_Tools, m_Tray});
    return *m_Auto.m_AutomationHost;
}

// Keeps the size and changes only the position: an 800 by 600 window on a 1920 by 1080 screen goes
// to (560, 240). With no known screen size the window stays where it is. RestoreWindowPlacement
// moves it again later in the start.
void CQuillcutMainDlg::CenterOnScreen() {
    RECT r{};
    GetWindowRect(&r);
    const int sw = wk::GetSystemMetrics(wk::SM_CXSCREEN),
              sh = wk::GetSystemMetrics(wk::SM_CYSCREEN);
    if (sw <= 0 || sh <= 0)
        return;
    const int w = r.right - r.left, h = r.bottom - r.top;
    MoveWindow((sw - w) / 2, (sh - h) / 2, w, h, FALSE);
}

// May be called at any point of the start: without a splash window the text is dropped.
void CQuillcutMainDlg::SplashText(const char* text) {
    if (m_pSplash && m_pSplash->IsWindow())
        m_pSplash->SetText(text);
}

// Puts the labels and zero times back into the seven text panes. The pane widths stay as
// CreateStatusBar fitted them, and the zoom panes behind them are not touched.
void CQuillcutMainDlg::ResetPlaybackStatus() {
    if (!m_wndStatusBar.m_hWnd)
        return;
    const std::string texts[7] = {"",
                                  m_StatusLabels.m_strPositionLabel,
                                  "00:00:00.000",
                                  m_StatusLabels.m_strSelStartLabel,
                                  "00:00:00.000",
                                  m_StatusLabels.m_strSelEndLabel,
                                  "00:00:00.000"};
    for (int i = 0; i < 7; ++i)
        m_wndStatusBar.SetPaneText(i, texts[i]);
}

// Lays out seven text panes followed by the zoom button, the level button and the slider. Panes 1
// to 6 alternate between a label and a time, and the timeline's port and ResetPlaybackStatus
// address them by these numbers. When the bar cannot be created, the rest of the window works
// without it.
void CQuillcutMainDlg::CreateStatusBar() {
    if (!m_wndStatusBar.Create(this, wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_CLIPSIBLINGS, 0xE801))
        return;
    const UINT separators[7] = {0, 0, 0, 0, 0, 0, 0};
    m_wndStatusBar.SetIndicators(separators, 7);
    m_StatusLabels.m_strPositionLabel = LoadText(21150, "Position") + ":";
    m_StatusLabels.m_strSelStartLabel = LoadText(21151, "Start selection") + ":";
    m_StatusLabels.m_strSelEndLabel = LoadText(21152, "End selection") + ":";
    // The trailing spaces of the times widen the panes fitted below, which leaves a gap before the
    // next label.
    const std::string texts[7] = {"",
                                  m_StatusLabels.m_strPositionLabel,
                                  "00:00:00.000 ",
                                  m_StatusLabels.m_strSelStartLabel,
                                  "00:00:00.000 ",
                                  m_StatusLabels.m_strSelEndLabel,
                                  "00:00:00.000  "};
    // The first pane stretches and takes the width the others leave, so it is the one not fitted
    // to its text.
    m_wndStatusBar.SetPaneInfo(0, 0, wk::SBPS_STRETCH, 0);
    for (int i = 0; i < 7; ++i) {
        // The text goes in before the fit, since the width is worked out from it.
        m_wndStatusBar.SetPaneText(i, texts[i]);
        if (i > 0)
            m_wndStatusBar.FitPaneWidth(i);
    }
    const auto& params = settings::GetAppParams();
    // The returned number addresses the new pane in the calls below. The variable is reused for
    // each added pane, so its settings have to be finished before the next one is added.
    int pane = m_wndStatusBar.AddButtonPane(
        ID_ZOOM_TO_SCREEN, "", "Zoom to screen. Click to Zoom work area by screen size.");
    m_wndStatusBar.SetPaneCheck(pane, params.ZoomFitToScreen ? 1 : 0);
    m_wndStatusBar.SetPaneMargins(pane, 8, 0, 8, 0);
    m_wndStatusBar.SetPaneCaption(pane, LoadText(ID_ZOOM_TO_SCREEN, "Zoom to screen"));
    m_wndStatusBar.SetPaneIcon(pane, ID_ZOOM_TO_SCREEN2);
    m_wndStatusBar.FitPaneWidth(pane);

    pane = m_wndStatusBar.AddButtonPane(ID_ZOOM_LEVELS, "100%",
                                        "Zoom levels. Click to open menu with zoom levels.");
    m_wndStatusBar.SetPaneTextAlignment(pane, 1);
    m_wndStatusBar.SetPaneMargins(pane, 8, 0, 8, 0);
    m_wndStatusBar.SetPaneCaption(pane, "Zoom Levels");
    m_wndStatusBar.FitPaneWidth(pane);

    pane = m_wndStatusBar.AddSliderPane(ID_ZOOM_SLIDER, 0, 1000, 500, 130, "Zoom");
    m_wndStatusBar.SetPaneCaption(pane, "Zoom Slider");
    m_wndStatusBar.SetSliderTooltips(pane, "Zoom Out", "Zoom In");
    m_wndStatusBar.EnableCustomization(TRUE);
}

// The client area between the ribbon and the status bar. With 700 of client height, a ribbon of
// 150 and a bar of 28, the area runs from 150 to 672. The bars' rectangles are in screen
// coordinates, so only their heights are used.
RECT CQuillcutMainDlg::WorkingArea() const {
    RECT client{};
    GetClientRect(&client);
    // A ribbon that exists but is hidden takes no room. The status bar below is subtracted
    // whenever its window exists.
    if (m_Ribbon.m_wndRibbon.m_hWnd && (m_Ribbon.m_wndRibbon.GetStyle() & wk::WS_VISIBLE)) {
        RECT ribbon{};
        m_Ribbon.m_wndRibbon.GetWindowRect(&ribbon);
        client.top += ribbon.bottom - ribbon.top;
    }
    if (m_wndStatusBar.m_hWnd) {
        RECT bar{};
        m_wndStatusBar.GetWindowRect(&bar);
        client.bottom -= bar.bottom - bar.top;
    }
    return client;
}

// Returns the first visible page in the order start page, editor, converter, or 0 when none is
// shown. The style bit is read instead of the real visibility, so the answer does not depend on
// whether the main window itself is shown.
HWND CQuillcutMainDlg::GetWorkingChild() const {
    for (const wk::Wnd* w :
         {static_cast<const wk::Wnd*>(&m_wndStartPage), static_cast<const wk::Wnd*>(&m_EditorPage),
          static_cast<const wk::Wnd*>(&m_Converter)})
        if (w->m_hWnd && (w->GetStyle() & wk::WS_VISIBLE))
            return w->m_hWnd;
    return 0;
}

// Keeps the status bar on the bottom edge over the full width. The height never drops below 28
// pixels at 96 dpi, which is 42 at 144 dpi, and a taller bar keeps its own height.
void CQuillcutMainDlg::LayoutStatusBar() {
    if (!m_wndStatusBar.m_hWnd)
        return;
    RECT client{}, bar{};
    GetClientRect(&client);
    m_wndStatusBar.GetWindowRect(&bar);
    // Tall enough for the slider pane's native widget.
    const int height = std::max(int(bar.bottom - bar.top), 28 * wk::Dpi().y / 96);
    m_wndStatusBar.MoveWindow(0, client.bottom - height, client.right, height, TRUE);
}

// The bars are placed first, because WorkingArea measures them to find the room for the pages. A
// minimised window is skipped, since its client size says nothing about the layout to come back
// to.
void CQuillcutMainDlg::OnSize(UINT type, int, int) {
    Default();
    if (type == wk::SIZE_MINIMIZED)
        return;
    RepositionCommandBars();
    // The status bar is anchored to the bottom edge.
    LayoutStatusBar();
    if (!m_InitDialogDone)
        return;
    // Hidden pages are moved too, so that a page already has the right size when it is shown next.
    const RECT area = WorkingArea();
    for (wk::Wnd* w : {static_cast<wk::Wnd*>(&m_EditorPage), static_cast<wk::Wnd*>(&m_Converter),
                       static_cast<wk::Wnd*>(&m_wndStartPage)})
        if (w->m_hWnd)
            w->MoveWindow(area.left, area.top, area.right - area.left, area.bottom - area.top,
                          TRUE);
}

// ---- placement ----

void CQuillcutMainDlg::RestoreWindowPlacement() {
    auto& params = settings::GetAppParams();
    wk::WindowPlacement placement;
    const std::string key = LanguageKey("CQuillcutMainDlg_%i");
    // A size given by the services takes precedence over the real screen, so the first placement
    // can be worked out for a chosen size.
    SIZE screen = m_Services.screen;
    if (screen.cx <= 0 || screen.cy <= 0)
        screen = SIZE{wk::GetSystemMetrics(wk::SM_CXSCREEN), wk::GetSystemMetrics(wk::SM_CYSCREEN)};
    if (wk::LoadWindowPlacement(key, placement)) {
        // The primary monitor's work area (the screen less the desktop's panels).
        RECT work{0, 0, screen.cx, screen.cy};
        // The backend's work area replaces the full screen when there is one, so a window brought
        // back does not end up under a panel.
        if (wk::App* app = wk::App::Get(); app && app->GetBackend())
            work = app->GetBackend()->GetWorkArea(POINT{0, 0});
        // Without a known screen size there is nothing to compare with, and the saved rectangle is
        // used as it is.
        const RECT r = screen.cx > 0 ? KeepOnScreen(placement.normal, work) : placement.normal;
        MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        // The normal rectangle was set just before, so leaving the maximised state brings the
        // window back to it.
        if (placement.maximized)
            ShowWindow(wk::SW_MAXIMIZE);
        m_Ribbon.m_MinimizedRibbon = params.MinimizedRibbon != 0;
        return;
    }
    // Reached when no placement was saved for this language, as at the first start.
    if (screen.cx > 0 && screen.cy > 0) {
        RECT current{};
        GetWindowRect(&current);
        bool minimize = false;
        const RECT r = FirstPlacement(screen, wk::Dpi().y, SIZE{0, 0}, minimize);
        (void)current;
        // The setting is only switched on here. On a tall enough screen the user's own choice
        // stays and is read just below.
        if (minimize)
            params.MinimizedRibbon = 1;
        MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
    m_Ribbon.m_MinimizedRibbon = params.MinimizedRibbon != 0;
}

void CQuillcutMainDlg::SaveWindowPlacement() {
    if (!m_hWnd)
        return;
    wk::WindowPlacement placement;
    GetWindowRect(&placement.normal);
    placement.maximized = IsZoomed();
    wk::SaveWindowPlacement(LanguageKey("CQuillcutMainDlg_%i"), placement);
}

// ---- command bars and status panes ----

void CQuillcutMainDlg::UpdateCommandBars() {
    ++m_Ribbon.m_CommandBarUpdates;
    if (wk::App* app = wk::App::Get())
        app->UpdateCmdUI();
    m_Ribbon.m_wndRibbon.Refresh();
    m_Ribbon.m_bUpdatePending = true;
}

void CQuillcutMainDlg::UpdateCommandBarsIfPending() {
    if (!m_Ribbon.m_bUpdatePending)
        return;
    m_Ribbon.m_bUpdatePending = false;
    UpdateCommandBars();
}

// A non-zero l is a pointer to the text itself; otherwise w is the id of a command whose prompt is
// shown. With neither, the line is cleared, which removes the prompt of the last command.
LRESULT CQuillcutMainDlg::OnSetMessageString(WPARAM w, LPARAM l) {
    std::string text;
    if (l)
        text = reinterpret_cast<const char*>(l);
    else if (w) {
        // The empty fallback makes a command without a text clear the line instead of showing a
        // stale prompt.
        text = PromptPart(LoadText(UINT(w), "")); // the command's prompt
    }
    if (m_wndStatusBar.m_hWnd)
        m_wndStatusBar.SetWindowText(text);
    return 0;
}

// ---- idle, post-start ----

LRESULT CQuillcutMainDlg::OnKickIdle(WPARAM, LPARAM) {
    // The first idle moment after the start posts WM_POSTSTART exactly once. The work done there
    // can take long and opens projects, so it waits until the window is up and its loop runs. The
    // housekeeping interval also starts counting here.
    if (m_InitDialogDone && m_PostStartPending) {
        m_PostStartPending = false;
        m_LastHousekeeping = std::chrono::steady_clock::now();
        PostMessage(WM_POSTSTART, 0, 0);
    }
    // Idle messages can arrive while the window is still being built, when the pages and services
    // used below may not be ready.
    if (!m_InitDialogDone)
        return 0;
    if (m_Services.project.releaseDeferred)
        m_Services.project.releaseDeferred();
    // The status bar's command states: during playback at most every 501 ms.
    auto& context = editor::GetEditorContext();
    // Read from the editor context, where the scene window may be absent; no scene window means
    // not playing.
    const bool playing = context.SceneWindow && context.SceneWindow->IsPlaying();
    const auto now = std::chrono::steady_clock::now();
    if (m_wndStatusBar.m_hWnd &&
        (!playing || now - m_LastStatusUpdate >= std::chrono::milliseconds(501))) {
        // The time is noted only during playback, so the limit never delays an update when nothing
        // plays.
        if (playing)
            m_LastStatusUpdate = now;
        m_wndStatusBar.SendMessage(wk::WM_IDLEUPDATECMDUI, 1, 0);
    }
    // The five-minute housekeeping, never while the editor is busy.
    auto* manager = project::GetProjectsManager();
    // Mask 3 covers a conversion and a burning run. Together with the movement-map mode, playback
    // and tracking, it keeps the clean-up away from scenes that may be in use.
    const bool busy = (m_nTaskFlags.load() & 3) != 0 || (manager && manager->IsMoveMapMode()) ||
                      playing || context.TrackingRunning.load();
    if (!busy && now - m_LastHousekeeping >= std::chrono::minutes(5)) {
        if (m_Services.project.purgeTemplateScenes)
            m_Services.project.purgeTemplateScenes();
        // Moved on only after the work was done. If the five minutes pass while the editor is
        // busy, the clean-up therefore runs at the first free idle moment and does not wait for
        // another full interval.
        m_LastHousekeeping = now;
    }
    if (m_Services.project.takeUpdateFlags) {
        // The call clears both flags as it reads them, so each has to be acted on in this same
        // pass or its redraw would be lost.
        const auto [sourcePane, editor] = m_Services.project.takeUpdateFlags();
        if (sourcePane && m_EditorPage.m_hWnd)
            m_Files.Shell().RedrawMulticamList();
        if (editor)
            m_Files.Shell().RedrawTimelineList();
    }
    m_Cloud.RevealCloudIfAllowed();
    // A project made current while a run converted: the export view follows once it ended.
    m_Export.FollowCurrentProject();
    m_Files.AutoSaveIfDue();
    // Low page file: a warning at most every 10 s while a project is open and nothing runs.
    if (settings::GetAppParams().MsgLowAvailPageFile && m_nTaskFlags.load() == 0 && manager &&
        manager->GetProject() && m_Converter.m_hWnd)
        m_Converter.CheckPageFileSize(10, false);
    // The page's own idle work is left out while another page covers it.
    if (m_EditorPage.m_hWnd && (m_EditorPage.GetStyle() & wk::WS_VISIBLE))
        m_EditorPage.OnIdle();
    return 0;
}

// Installs the factories that make the page's windows on demand and the services through which the
// page reaches the other panes. It belongs between the page's Create and CreateChildWindows, as
// OnInitDialog has it. Several of the callbacks hold this window's address.
void CQuillcutMainDlg::ConnectEditorPage() {
    CQuillcutDlg::SetSceneWindowFactory(
        [this](CQuillcutDlg& page) -> wk::Wnd* { return AttachSceneWindowToPage(&page, this); });
    // Without the key-editor pane, a parameter's keys are edited in the stand-alone window.
    SetKeyEditorOpener([this](CBaseObject* object, CBaseParameter* parameter) {
        return RunStandaloneKeyEditor(object, parameter, this);
    });
    CQuillcutDlg::SetTransitionsPageFactory(
        [](CQuillcutDlg& page, wk::Wnd* parent) { return AttachTransitionsPage(page, parent); });
    // Makes the window for one pane id; null tells the page that no window exists for that id. The
    // key editor and the timeline are linked to each other here, the other panes only attach
    // themselves.
    CQuillcutDlg::SetPaneWindowFactory([this](CQuillcutDlg& page, UINT id) -> wk::Wnd* {
        if (id == PaneKeyEditor) {
            InstallKeyEditorFrames();
            timeline::CTimeLineManager* keys = timeline::AttachKeyEditorToPage(&page);
            // The links need the timeline's manager as well. If it is not there yet, the
            // key-editor pane is still returned, only without them, and the stand-alone window
            // stays the way to edit keys.
            if (auto* tl =
                    dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager());
                tl && keys) {
                tl->OnShowKeyEditorPane = [&page] {
                    // Brought to the front of its group and laid out at once.
                    if (wk::DockingPane* pane = page.GetPane(PaneKeyEditor)) {
                        page.GetDockingPaneManager().ShowPane(pane, true);
                        page.RecalcLayout();
                    }
                };
                keys->OnTogglePaneCaption = [&page] { page.OnPaneCommand(ID_KEY_EDITOR_CAPTION); };
                // Replaces the opener set above. The timeline is asked to open the keys in the
                // pane first, and the stand-alone window follows when it returns no editor.
                SetKeyEditorOpener([tl, this](CBaseObject* object, CBaseParameter* parameter) {
                    return tl->OpenKeyEditor(object, parameter) != nullptr ||
                           RunStandaloneKeyEditor(object, parameter, this);
                });
                SetKeyEditorCommandRunner(
                    [tl](CBaseObject* object, CBaseParameter* parameter, int command) {
                        // Opens the key editor when needed and then runs the command in it; false
                        // when no editor opened or the command was not taken.
                        timeline::IKeyEditorWindow* w = tl->OpenKeyEditor(object, parameter);
                        return w && w->RunCommand(unsigned(command));
                    });
            }
            return keys;
        }
        if (id == PaneResources)
            return AttachResourcesPane(page, [] {
                // The main window is looked up when the pane asks, so this callback holds no
                // address of it. Bit 1 stands for a running conversion.
                auto* main = dynamic_cast<CQuillcutMainDlg*>(wk::AfxGetMainWnd());
                return main && (main->m_nTaskFlags.load() & 1) != 0;
            });
        if (id == PaneObjects)
            return AttachObjectsPane(page);
        if (id == PaneScopes)
            return AttachScopesPane(page);
        if (id == PaneGrading)
            return AttachGradingPane(page);
        if (id == PaneSources)
            return AttachSourceViewer(page);
        if (id == PaneTemplates)
            return AttachTemplatesPane(page);
        if (id == PaneTemplatePreview)
            return AttachTemplatesPreviewPane(page);
        if (id != PaneTimeline)
            return nullptr;
        timeline::CTimeLineManager* manager = timeline::AttachTimelineToPage(&page);
        if (manager) {
            // The manager gets a bare pointer, so the port is kept in a static that outlives this
            // call. Making the timeline again replaces it, and the new manager is given the new
            // port.
            static std::unique_ptr<CTimelineMainPort> port;
            port = std::make_unique<CTimelineMainPort>(m_wndStatusBar, *this, m_Ribbon);
            manager->SetMainPort(port.get());
            manager->SetTemplateDropPort(GetTemplatesDropPort());
            manager->SetTransitionsPanePort(GetTemplatesTransitionsPort());
            // Ctrl+G's dialog in the program's theme.
            timeline::CTimeLineManager::SetCursorDialogFactory([](wk::Wnd* parent) {
                return std::unique_ptr<CTimelineCursorPositionDlg>(
                    std::make_unique<CThemedDialog<CTimelineCursorPositionDlg>>(parent));
            });
        }
        return manager;
    });
    // From here on the project commands drive the real page. The explorer's tree wraps the
    // in-memory tree model together with the page's tree control.
    m_Files.SetPageShell(
        std::make_unique<CEditorPageShell>(m_EditorPage),
        std::make_unique<CExplorerTree>(m_Files.TreeModel(), m_EditorPage.GetProjectsTree()));
    CQuillcutDlg::Services& services = m_EditorPage.GetServices();
    // Each pane is told of the change in turn; the scene comes first, so the panes after it follow
    // a scene window that already has the new project.
    services.afterProjectChange = [] {
        if (CSceneDlg* scene = GetSceneDlg())
            scene->OnProjectChanged();
        ResourcesPaneFollowProject();
        ResetObjectsPane();
        RefreshSourceViewer();
    };
    services.paneWindowsDone = [] {
        EndObjectsPane();
        EndScopesPane();
        EndGradingPane();
        EndResourcesPane();
        EndSourceViewer();
        EndTemplatesPane();
    };
    services.syncObjectsSelection = [](bool ensureVisible, bool revealRows) {
        SyncObjectsPane(ensureVisible, revealRows);
    };
    services.showSourceResource = [](const ResourceRef& resource) {
        ShowSourceViewerResource(resource);
    };
    SetResourcesSelectionListener(ShowSourceViewerSelection);
    services.selectResourceRows = [](const std::vector<ResourceRef>& resources) {
        SelectResourcesPaneRows(resources);
    };
    // An empty string is turned into "no value", so the page can use its own fallback text.
    services.loadString = [](UINT id) -> std::optional<std::string> {
        std::string text = resources::ResourceStore::Current().LoadString(id);
        if (text.empty())
            return std::nullopt;
        return text;
    };
    // The pane arrangement is kept as one XML string in the application's profile. An empty entry
    // means nothing was saved, and the page then starts from its default arrangement.
    services.loadLayout = []() -> std::optional<std::string> {
        wk::App* app = wk::App::Get();
        const std::string xml =
            app ? app->GetProfileString(kProjectLayoutSection, kProjectLayoutEntry, "") : "";
        if (xml.empty())
            return std::nullopt;
        return xml;
    };
    services.saveLayout = [](const std::string& xml) {
        if (wk::App* app = wk::App::Get())
            app->WriteProfileString(kProjectLayoutSection, kProjectLayoutEntry, xml);
    };
    services.updateCommandBars = [this] { UpdateCommandBars(); };
    ConnectPropertiesWindow(m_EditorPage, [this] { return m_Export.IsExportMode(); });
    m_EditorPage.GetPropertiesServices().rebuildObjectsList = [](bool ensureVisible) {
        RebuildObjectsPane(ensureVisible);
    };
    timeline::SetObjectsPaneRebuilder(
        [](bool ensureVisible) { RebuildObjectsPane(ensureVisible); });
    // "Generate polyline or spline" of a movement map opens the conversion settings.
    InstallMapConversionDialog(this);

    CPaneLayoutCommands::Host& layouts = m_PaneLayoutCommands.GetHost();
    // When the folder cannot be found, userFolder is left unset instead of pointing to a path
    // relative to the working directory.
    const std::string appData = fsutil::GetShellFolder(fsutil::CSIDL_APPDATA, true);
    if (!appData.empty())
        layouts.userFolder = std::filesystem::path(appData) / "Tolvane" / "Quillcut" / "Templates";
    layouts.programFolder = m_Services.appFolder;
    // Without an open project the layouts count as busy, so they cannot be switched while the
    // editor page has nothing to show.
    layouts.busy = [this] {
        auto* manager = project::GetProjectsManager();
        return !manager || !manager->GetProject() || IsEditorPaneBusy();
    };
    // Differs from busy in that a conversion or playback does not count here; only a missing
    // project, the movement-map mode and tracking do.
    layouts.readOnly = [] {
        auto* manager = project::GetProjectsManager();
        return !manager || !manager->GetProject() || manager->IsMoveMapMode() ||
               editor::GetEditorContext().TrackingRunning.load();
    };
    layouts.screenWidth = wk::GetSystemMetrics(wk::SM_CXSCREEN);
    layouts.dpi = wk::Dpi().x;
    layouts.owner = this;
}

// True while rearranging panes could disturb running work: movement-map editing, tracking, a
// conversion or burning run, or playback. The pane commands and their enabled state share this
// test, so a greyed command is also refused when it arrives by a shortcut.
bool CQuillcutMainDlg::IsEditorPaneBusy() const {
    auto& context = editor::GetEditorContext();
    auto* manager = project::GetProjectsManager();
    return (manager && manager->IsMoveMapMode()) || context.TrackingRunning.load() ||
           (m_nTaskFlags.load() & 0x03) != 0 ||
           (context.SceneWindow && context.SceneWindow->IsPlaying());
}

void CQuillcutMainDlg::OnEditorPaneCommand(UINT id) {
    if (!IsEditorPaneBusy())
        m_EditorPage.OnPaneCommand(id);
}

// The canvas decides about its own commands. A command is greyed when there is no canvas or when
// the canvas does not take it, so no item stays enabled without a window to run it.
void CQuillcutMainDlg::OnUpdateCanvasCommand(wk::CmdUI* ui) {
    CSceneDlg* scene = GetSceneDlg();
    if (!scene || !scene->GetCanvasView().IsWindow() ||
        !scene->GetCanvasView().UpdateCommand(ui, false))
        ui->Enable(FALSE);
}

// Pane commands need an open project; with none, open is false and the page decides the state from
// that.
void CQuillcutMainDlg::OnUpdateEditorPaneCommand(wk::CmdUI* ui) {
    auto* manager = project::GetProjectsManager();
    const bool open = manager && manager->GetProjectCount() > 0;
    const EditorPanes::CommandState state =
        m_EditorPage.UpdatePaneCommand(ui->m_nID, open, IsEditorPaneBusy());
    ui->Enable(state.enabled);
    ui->SetCheck(state.checked ? 1 : 0);
}

// The command is dropped when the settings hold no timeline manager of this kind or its window
// does not exist.
void CQuillcutMainDlg::OnTimelineBlockCommand(UINT id) {
    if (auto* manager = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager());
        manager && manager->GetSafeHwnd())
        manager->OnTimelineCommand(id);
}

LRESULT CQuillcutMainDlg::OnPoststart(WPARAM, LPARAM) {
    // The cloud check runs on a thread of its own; nobody waits for it but the close, and only
    // for a while, so its state outlives the window. Without a host it is not made: the commands
    // stay hidden.
    m_Cloud.StartCheck(m_Services.cloudFetch, m_Services.cloudHost);
    const auto& args = m_Services.arguments;
    // The first argument is the program itself, so the search starts at 1.
    if (args.size() > 1) {
        // Handles the messages waiting so far, so that the window can draw itself before opening a
        // project takes the thread.
        if (wk::App* app = wk::App::Get())
            app->PumpAll();
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (!text::IsValidUtf8(args[i])) {
                QC_LOG_WARNING("Argument %zu skipped: not UTF-8", i);
                continue;
            }
            // The first project that opens ends the search. One that fails to open is passed over
            // and the next argument is tried.
            if (project::HasProjectExtension(args[i]) && m_Files.OpenProjectFile(args[i]))
                break;
        }
    }
    // The updater beside the program checks for a newer version at every start where online
    // checks are allowed.
    if (!m_Services.appFolder.empty() && m_Services.updaterCheck) {
        const std::string updater = m_Services.appFolder + "Brisko";
        std::string why;
        if (::access(updater.c_str(), F_OK) == 0) {
            // The updater starts only when IsTrustedProgram accepts its file. Otherwise the reason
            // is logged and the program carries on without the check.
            if (IsTrustedProgram(updater, &why))
                m_Tools.StartProgram({updater, "/autocheck", "/autoclose"});
            else
                QC_LOG_WARNING("Updater not started: %s", why.c_str());
        }
    }
    return 0;
}

LRESULT CQuillcutMainDlg::OnIgnored(WPARAM, LPARAM) {
    return 0;
}

// The word says what was put off: 0 asks for a refresh of the command bars, an analysis command
// starts that tracking analysis. Other values are ignored.
LRESULT CQuillcutMainDlg::OnDeferredCommand(WPARAM w, LPARAM) {
    if (w == 0)
        UpdateCommandBars();
    else if (editor::IsAnalysisCommand(int(w)))
        m_MoveMaps.RunTrackingAnalysis(int(w));
    return 0;
}

LRESULT CQuillcutMainDlg::OnPopupEvent(WPARAM w, LPARAM l) {
    // The popup messages report their clicks, states and moves to the application's popup
    // handler (1 without one).
    return OnPopupControlNotify(w, l);
}

// ---- tools and module windows ----

std::string ToolWindowTitle(const std::string& caption) {
    return ToolCaption(caption);
}

// Maps a tool command to the converter form it opens. Any id not listed gets the burner form,
// which is how ID_BURNER_WINDOW is served. The layout key follows from the form, so each form has
// its key from one place.
ToolWindowOptions ToolWindowOptionsFor(UINT id, const std::string& caption) {
    ToolWindowOptions o;
    o.title = ToolWindowTitle(caption);
    switch (id) {
    case ID_CONVERTER_WINDOW:
        o.form = ConverterForm::Converter;
        break;
    case ID_DOWNLOADER_WINDOW:
        o.form = ConverterForm::Downloader;
        break;
    case ID_STABILIZATION_WINDOW:
        o.form = ConverterForm::Stabilization;
        break;
    default:
        o.form = ConverterForm::Burner;
        break;
    }
    o.layoutKey = PlacementKeyOf(o.form);
    return o;
}

// Counts pauses that are still open: two pauses and one resume leave 1. Calls have to come in
// pairs. The service hears of every call and not only of the first pause and the last resume, so
// it has to do its own counting if it needs any.
void CQuillcutMainDlg::PauseCaching(bool pause) {
    m_CachingPauses += pause ? 1 : -1;
    if (m_Services.pauseCaching)
        m_Services.pauseCaching(pause);
}

// The link holds references to the window's parts and to its task flags, so it must not outlive
// the window.
std::unique_ptr<CMainWindowSceneLink> CQuillcutMainDlg::MakeSceneLink() {
    return std::make_unique<CMainWindowSceneLink>(
        *this, SceneLinkParts{m_EditorPage, m_Ribbon, m_Text, m_View, m_Export, m_Colors, m_Options,
                              m_nTaskFlags});
}

// Autosave waits while any task flag is set, the close bit included, and while the export or
// conversion tab is selected.
bool CQuillcutMainDlg::HoldsAutoSave() const {
    if (m_nTaskFlags.load() != 0)
        return true;
    const wk::RibbonTab* tab =
        m_Ribbon.m_pRibbonBar ? m_Ribbon.m_pRibbonBar->GetSelectedTab() : nullptr;
    // The selected tab is tested for null first. Otherwise no selection would compare equal to an
    // export tab that was never made and would hold autosave back for good.
    return tab && (tab == m_Ribbon.m_pTabExport || tab == m_Ribbon.m_pTabConversion);
}

// Stands before the message map and decides in three steps. During a conversion most commands are
// held back, commands handed on to another window run through their table row, and the rest goes
// to the dialog's normal routing.
BOOL CQuillcutMainDlg::OnCmdMsg(UINT id, int code, wk::MsgCall* call) {
    // The run pumps messages: whatever would close, reload or replace what it converts waits.
    if ((m_nTaskFlags.load() & 1) && (code == wk::CN_COMMAND || code == wk::CN_UPDATE_COMMAND_UI)) {
        // The commands that steer the run itself: stop, pause and what happens when it is done. A
        // new command that has to work during a conversion must be added here, or it stays greyed.
        static constexpr UINT kDuringRun[] = {ID_STOP_CONVERSION,   ID_STOP_CONVERSION2,
                                              ID_PAUSE_CONVERSION,  ID_INFORMATION_PAUSECONVERT,
                                              ID_PREVIEW_WHEN_DONE, ID_SHUTDOWN_WHEN_DONE};
        // The progress labels and bars (21010-21024) keep showing the run.
        const bool progress = id >= ID_AVG_SPEED && id <= converterids::kRemainingLabel;
        if (!progress &&
            std::find(std::begin(kDuringRun), std::end(kDuringRun), id) == std::end(kDuringRun)) {
            if (code == wk::CN_UPDATE_COMMAND_UI && call && call->cmdUI) {
                // Reporting the update as handled keeps it from the normal handlers, which might
                // enable the command again.
                call->cmdUI->Enable(FALSE);
                return TRUE;
            }
            // A real command is swallowed by saying it was handled. A probe only asks whether a
            // handler exists and is told no.
            return code == wk::CN_COMMAND && call && !call->probe ? TRUE : FALSE;
        }
    }
    // A command handed on to another window: its row runs it.
    if (code == wk::CN_COMMAND && m_HandedOn.Find(id, CommandWindow::Main)) {
        // A probe must not have effects: it learns that the command has a handler, but the command
        // does not run.
        if (!call || !call->probe)
            m_HandedOn.Run(id, CommandWindow::Main);
        return TRUE;
    }
    return wk::Dialog::OnCmdMsg(id, code, call);
}

// ---- tray switch, skins, tool colours ----

void CQuillcutMainDlg::SaveSettings() {
    if (m_Services.saveSettings)
        m_Services.saveSettings();
}

// Tells which style gallery a ribbon command stands for; an empty result means that the id is not
// a style gallery.
std::optional<StyleGalleryInfo> StyleGalleryOf(UINT id) {
    switch (id) {
    case ID_RECTANGLE_STYLES:
        return StyleGalleryInfo{22202, 2};
    case ID_ELLIPSE_STYLES:
        return StyleGalleryInfo{22202, 3};
    case ID_TOOLTIP_STYLES:
        return StyleGalleryInfo{22221, 5};
    default:
        return std::nullopt;
    }
}

// False when there is no ribbon or no tab with this id, so callers can tell that nothing was
// switched. The ribbon is redrawn even when the selection itself was refused.
bool CQuillcutMainDlg::SelectTab(UINT id) {
    if (!m_Ribbon.m_pRibbonBar)
        return false;
    wk::RibbonTab* tab = m_Ribbon.m_pRibbonBar->FindTab(id);
    if (!tab)
        return false;
    const bool ok = m_Ribbon.m_pRibbonBar->SelectTab(m_Ribbon.m_pRibbonBar->IndexOfTab(tab));
    m_Ribbon.m_wndRibbon.Refresh();
    return ok;
}

// ---- hand-over ----

std::string HandOverBlockName() {
    // 64-bit FNV-1a over the folder's bytes: other programs (the hand-over test's stand-in
    // instance) work the same name out.
    const std::string folder = ipc::GetRuntimeFolder().value_or(std::string());
    // The start value and the multiplier below are the standard 64-bit FNV constants. With no
    // runtime folder the loop does not run and the start value itself becomes the hash.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : folder) {
        // FNV-1a mixes the byte in before multiplying; the other order gives another name, and the
        // two programs would not find each other. The loop variable is unsigned so that bytes
        // above 127 are not sign-extended.
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char suffix[48];
    // User 1000 gives a suffix of ".1000." and 16 hex digits, padded with zeros. Different users
    // and different runtime folders thus get separate channels.
    std::snprintf(suffix, sizeof suffix, ".%u.%016llx", unsigned(::getuid()),
                  static_cast<unsigned long long>(hash));
    return kHandOverChannelName + std::string(suffix);
}

// Publishes this process for later instances: first a small shared block with the process id, then
// the listener that receives their project paths. If the block cannot be made, the listener is not
// started either. Failures are only logged, and the window works on without the hand-over.
void CQuillcutMainDlg::StartHandOver() {
    m_HandOver.m_handOverChannel.reset(ipc::SharedChannel::Create(HandOverBlockName(), 8, false));
    if (!m_HandOver.m_handOverChannel) {
        QC_LOG_WARNING("Hand-over channel not created");
        return;
    }
    ipc::MappedFile* file = ipc::SharedChannel::GetFile(m_HandOver.m_handOverChannel.get(), 0);
    void* view = file ? file->GetView(0) : nullptr;
    if (view) {
        // Widened to 64 bits so that the value fills the channel's 8 data bytes whatever the size
        // of pid_t. It goes behind the channel's own header.
        const std::uint64_t pid = std::uint64_t(::getpid());
        std::memcpy(static_cast<char*>(view) + ipc::SharedChannel::DataOffset(), &pid, sizeof pid);
    }
    const std::string socketPath = wk::CopyDataSocketPath(kHandOverChannelName);
    if (socketPath.empty() || !m_HandOver.m_copyDataServer.Start(socketPath, m_hWnd))
        QC_LOG_WARNING("Hand-over listener not started");
}

// Opens the project another instance sent and answers with its fate. Busy is returned while the
// window closes, a conversion runs, the scene plays or the editor is not ready, and also for a
// record that does not hold a project path.
LRESULT CQuillcutMainDlg::OnCopyData(wk::Wnd* /*sender*/, wk::COPYDATASTRUCT* record) {
    auto& context = editor::GetEditorContext();
    if (m_Close.m_Closing || !context.CanvasEditor || (m_nTaskFlags.load() & 1))
        return kHandOverBusy;
    if (context.CurrentScene && context.IsScenePlaybackBusy())
        return kHandOverBusy;
    std::string path;
    if (!record || !DecodeHandOverRecord(*record, path) || !project::HasProjectExtension(path))
        return kHandOverBusy;
    QC_LOG_INFO("Hand-over project: %s", path.c_str());
    return m_Files.OpenProjectFile(path) ? kHandOverOpened : kHandOverNotOpened;
}

// The listener stops before the channel goes, so no record comes in for a window that is
// withdrawing. It runs from several places of the close, so both steps have to bear being
// repeated.
void CQuillcutMainDlg::StopHandOver() {
    m_HandOver.m_copyDataServer.Stop();
    m_HandOver.m_handOverChannel.reset();
}

// ---- closing ----

void CQuillcutMainDlg::OnClose() {
    if (m_Close.m_Closing)
        return;
    // A running analysis holds the map project: it stops first and the close comes after it.
    if (editor::GetEditorContext().TrackingRunning.load()) {
        // Clearing the flag asks the analysis to stop. Returning here lets it wind down, and
        // CloseAfterTracking has the close come back afterwards.
        editor::GetEditorContext().TrackingRunning = false;
        m_MoveMaps.CloseAfterTracking();
        return;
    }
    if (m_nTaskFlags.load() & 1) {
        // The run goes on behind this question, because a conversion pumps messages. Any answer
        // but Yes leaves it running and the window open.
        const INT_PTR answer = TaskMessageBoxSimple(
            nullptr,
            LoadText(23001, "Conversion isn't complete! Are you sure you want to stop it and close "
                            "the application?"),
            LoadText(20002, "Confirmation"), kWarningYesNo, this);
        if (answer != wk::IDYES)
            return;
        // These flags only ask the run to stop. It needs its thread to get that far, so instead of
        // waiting here a 100 ms timer watches bit 1 and then continues the close.
        m_nStopTask0.exchange(1);
        m_Converter.m_bAbortConversion.exchange(1);
        SetTimer(kRetryCloseTimer, 100);
        m_Close.m_RetryCloseTimerRunning = true;
        return;
    }
    CloseApplication(false);
}

// Asks about unsaved projects, takes the pages down and starts the timer that waits for running
// tasks. It returns early when the user cancels, so callers learn from m_Closing whether the close
// really began. The confirmed flag only skips the final exit question; save questions are still
// asked unless a signal requested the close.
void CQuillcutMainDlg::CloseApplication(bool confirmed) {
    if (m_Close.m_Closing)
        return;
    m_Converter.NotifyClosing(confirmed);
    bool asked = confirmed;
    auto* manager = project::GetProjectsManager();
    for (int i = 0; manager && !m_Close.m_bSignalClose && i < manager->GetProjectCount(); ++i) {
        project::ProjectRef project = manager->GetProjectAt(i);
        if (!project || !project->IsModified())
            continue;
        // Once a save question was put, the user has in effect confirmed the exit, so the general
        // question further down is left out.
        asked = true;
        // Repeats the question until the project is saved, given up with No, or the close is
        // cancelled.
        while (true) {
            const INT_PTR answer =
                AskProjectMessage(24022, "Project '%s' is not saved. Save it?", kWarningYesNoCancel,
                                  project->GetTitle(), this);
            if (answer == wk::IDCANCEL) {
                if (m_Export.IsExportMode())
                    m_Converter.NotifyCancel();
                return;
            }
            // No goes on to the next project and leaves this one's changes unsaved.
            if (answer != wk::IDYES)
                break;
            if (project->HasFilePath()) {
                project::ProjectSaveContext save;
                save.withProjectData = true;
                save.onlyUsedResources = settings::GetAppParams().SaveProjectWithOnlyUsedRes != 0;
                if (project->SaveProject(project->GetFilePath(), save)) {
                    UpdateCommandBars();
                    break;
                }
                AskProjectMessage(24055,
                                  "Project '%s' is not saved. Check free disk space or try to save "
                                  "again to another place.\nError during writing project!",
                                  kErrorOk, project->GetTitle(), this);
                // After a failed write the question comes again, so the user can retry, give the
                // changes up or cancel the close.
                continue;
            }
            // Without a file: the save-as dialog, asked again until its answer is OK.
            if (m_Files.SaveProjectAs(this, project.Get(), false, nullptr).first != wk::IDOK)
                continue;
            m_Files.AddRecentFile(project->GetFilePath());
            break;
        }
    }
    if (manager && manager->IsMoveMapMode())
        return; // the movement-map editing ends first (with the tracking commands)
    // Asked only when projects are open and no save question was shown, and only if the setting
    // wants it.
    if (manager && manager->GetProjectCount() > 0 && !asked &&
        settings::GetAppParams().MsgConfirmExit) {
        msg::CMessage message("Messages.MsgConfirmExit", kWarningYesNo, 0);
        INT_PTR answer = 0;
        msg::ShowMessage(answer, message, this);
        if (answer != wk::IDYES)
            return;
    }
    if (m_Export.IsExportMode())
        m_Export.LeaveExportMode(true);
    // From here on nothing asks or returns early any more. The start page's worker and the pages'
    // windows are stopped before the projects they may show are closed.
    m_wndStartPage.StopWorker();
    m_EditorPage.UpdatePropertiesWindow(-1);
    if (m_Converter.m_hWnd)
        m_Converter.OnClose();
    if (m_EditorPage.m_hWnd)
        m_EditorPage.Done();
    // The explorer is emptied with the page inactive, so that the current project stays.
    m_EditorPage.m_bActive = false;
    if (m_EditorPage.GetProjectsTree().m_hWnd)
        m_EditorPage.GetProjectsTree().DeleteItem(wk::TVI_ROOT);
    if (manager)
        manager->CloseAllProjects();
    // Marks the close in the shared flags. OnTimer finishes only with this bit set, and the
    // non-zero value also holds autosave back and greys the play command.
    m_nTaskFlags.fetch_or(0x80);
    m_Close.m_Closing = true;
    QC_LOG_INFO("Close sequence done: waiting for the converter's tasks");
    // The remaining tasks need the message loop to end properly, so the window waits with a timer
    // and does not block here.
    SetTimer(kCloseTimer, 100);
    m_Close.m_CloseTimerRunning = true;
}

void CQuillcutMainDlg::OnTimer(UINT_PTR id) {
    std::lock_guard lock(m_Lock);
    if (id == kRetryCloseTimer) {
        // The stop request is repeated at every tick as long as the run still shows its bit.
        if (m_nTaskFlags.load() & 1) {
            m_nStopTask0.exchange(1);
            m_Converter.m_bAbortConversion.exchange(1);
        } else {
            // The timer ends before the close goes on, because CloseApplication may open a save
            // question whose loop would bring further ticks.
            KillTimer(kRetryCloseTimer);
            m_Close.m_RetryCloseTimerRunning = false;
            CloseApplication(true);
        }
    } else if (id == kCloseTimer) {
        // Keeps a tick that arrives inside the previous one from starting the final steps a second
        // time.
        if (!m_bInTimer) {
            m_bInTimer = true;
            const std::uint32_t flags = m_nTaskFlags.load();
            if (flags & 1) {
                m_nStopTask0.exchange(1);
                m_Converter.m_bAbortConversion.exchange(1);
            }
            if (flags & 2) {
                m_nStopTask1.exchange(1);
                m_Converter.m_bAbortBurning.exchange(1);
            }
            // The low four bits have to be clear and the close bit set. With 0x82, a burning run,
            // the window goes on waiting; with 0x80 it finishes.
            if ((flags & 0xF) == 0 && (flags & 0x80))
                FinishClosing();
            m_bInTimer = false;
        }
    } else if (id == kCloseRequestTimer) {
        if (m_Close.m_closeRequestProbe && m_Close.m_closeRequestProbe()) {
            // Boxes and dialogs still open are cancelled first; the close follows at the next
            // tick, once their loops have ended.
            if (!wk::OpenModals::Get().Empty())
                wk::OpenModals::Get().CancelAll();
            else
                BeginOrderlyClose();
        }
    } else if (id == kCachingIdleTimer) {
        // The showcase host is asked only when automation made one; the timer id is shared with it
        // through this window.
        if (m_Auto.m_AutomationHost)
            m_Auto.m_AutomationHost->CheckCachingIdle();
    } else if (id == kQuitAfterModalsTimer) {
        // A window that a cancelled one opened on its way out is cancelled in turn.
        if (!wk::OpenModals::Get().Empty()) {
            // Repeated at each tick until no modal window is left; only then is the timer stopped
            // and the close posted.
            wk::OpenModals::Get().CancelAll();
        } else {
            KillTimer(kQuitAfterModalsTimer);
            wk::PostMessage(m_hWnd, wk::WM_CLOSE);
        }
    }
}

void CQuillcutMainDlg::RequestQuit() {
    // The windows and boxes open in their own loops (the player window, a question) are
    // cancelled first and the close comes once those loops have ended: a close under them closed
    // the projects the player window still played, and the main window could not end while the
    // player's loop ran on, so the program never quit.
    if (wk::OpenModals::Get().Empty()) {
        // Posted instead of called, so the close starts from the message loop and not from inside
        // the caller.
        wk::PostMessage(m_hWnd, wk::WM_CLOSE);
        return;
    }
    wk::OpenModals::Get().CancelAll();
    // OnTimer looks every 50 ms whether the cancelled loops have ended.
    SetTimer(kQuitAfterModalsTimer, 50);
}

// The last stage, reached with no task running. Both close timers stop first, then the layout, the
// placement and the settings are written while the windows still exist, and OnOK ends the dialog.
void CQuillcutMainDlg::FinishClosing() {
    StopHandOver();
    KillTimer(kCloseTimer);
    KillTimer(kRetryCloseTimer);
    m_Close.m_CloseTimerRunning = m_Close.m_RetryCloseTimerRunning = false;
    auto& params = settings::GetAppParams();
    // The saved bar layout is always the expanded ribbon's; the setting keeps the user's choice.
    if (m_Ribbon.m_pRibbonBar) {
        // The user's state is read before the ribbon is expanded for saving; after that the ribbon
        // itself could no longer tell.
        m_Ribbon.m_MinimizedRibbon = m_Ribbon.m_pRibbonBar->IsRibbonMinimized();
        if (m_Ribbon.m_MinimizedRibbon)
            m_Ribbon.m_pRibbonBar->SetRibbonMinimized(false);
    }
    params.MinimizedRibbon = m_Ribbon.m_MinimizedRibbon ? 1 : 0;
    SaveCommandBarsState(m_Ribbon.m_pCommandBars, CommandBarsProfileName().c_str());
    SaveWindowPlacement();
    // Comes after the ribbon setting and the placement were updated, so that what is written holds
    // their final values.
    if (m_Services.saveSettings)
        m_Services.saveSettings();
    // The cloud check is waited for, a short while only.
    if (!m_Cloud.WaitForCloudCheck(std::chrono::seconds(3)))
        QC_LOG_INFO("Cloud check still running at the close");
    QC_LOG_INFO("Main window closed");
    // Runs after the settings are saved and before the dialog ends, so the owner's own shutdown
    // finds both done.
    if (m_Close.m_orderlyClose)
        m_Close.m_orderlyClose();
    OnOK();
}

// Starts a close that was asked for from outside the window. The polling timer stops while it
// runs, and is set again when the close did not begin, so the request is not lost.
void CQuillcutMainDlg::BeginOrderlyClose() {
    if (m_Close.m_Closing)
        return;
    KillTimer(kCloseRequestTimer);
    // A signal asks for the close without questions that nobody could answer, and without
    // saving: the projects stay as their files have them.
    m_Close.m_bSignalClose = true;
    CloseApplication(true);
    if (!m_Close.m_Closing) {
        // A save question was cancelled: the close request is kept for the next tick.
        SetTimer(kCloseRequestTimer, 100);
    }
}

// The automation channel stops first, so that no request reaches a dialog that is already ending.
void CQuillcutMainDlg::OnOK() {
    m_Auto.m_Automation.Stop();
    EndDialog(wk::IDOK);
}

// Withdraws the window from the projects manager, the application, the hand-over and the tray
// while its handle is still valid. Default runs last, after nothing outside points to the window
// any more.
void CQuillcutMainDlg::OnDestroy() {
    if (auto* manager = project::GetProjectsManager(); manager && manager->GetWindow() == this)
        manager->SetWindow(nullptr);
    m_Auto.m_Automation.Stop();
    if (m_Auto.m_AutomationHost)
        m_Auto.m_AutomationHost->CloseShowcase();
    if (wk::App* app = wk::AfxGetApp(); app && app->m_pMainWnd == this)
        app->m_pMainWnd = nullptr;
    StopHandOver();
    m_TrayIcon.RemoveIcon();
    Default();
}

// ---- automation ----

LRESULT CQuillcutMainDlg::OnAutomation(WPARAM w, LPARAM) {
    // The channel was started with this window's handle, and its messages come back through here,
    // so requests are worked on in the window's own thread.
    m_Auto.m_Automation.OnMessage(w);
    return 0;
}

LRESULT CQuillcutMainDlg::OnDisplayChange(WPARAM, LPARAM) {
    // A display change matters only to a scene that is playing; an idle scene window is not told.
    if (CSceneDlg* scene = GetSceneDlg(); scene && scene->IsWindow() && scene->IsPlaying())
        scene->OnDisplayChange();
    return 0;
}

// One handler serves the ribbon's play command and the play buttons of both timelines. It toggles,
// so the same command starts and stops the preview.
void CQuillcutMainDlg::OnPlayerControls() {
    if (CSceneDlg* scene = GetSceneDlg(); scene && scene->IsWindow())
        scene->TogglePlayback();
}

void CQuillcutMainDlg::OnUpdatePlayScene(wk::CmdUI* ui) {
    CSceneDlg* scene = GetSceneDlg();
    const project::CProject* project = editor::GetEditorContext().CurrentProject;
    // Play needs a scene player, a project with at least one scene and no task at all, the close
    // included. The check mark below follows the scene window's own state and is set independently
    // of this.
    ui->Enable(scene && scene->GetScenePlayer() && project && !project->GetScenes().empty() &&
               m_nTaskFlags.load() == 0);
    ui->SetCheck(scene && scene->IsPlayLook() ? 1 : 0);
}

} // namespace qc::ui
