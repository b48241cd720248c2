#pragma once
// The downloader's page of the converter window: the task list with its buttons (move, delete,
// start, stop/wait, convert), the high-quality check box and the sort button. A link typed into the
// ribbon's URL box becomes one or more tasks through the request dialog; the running downloads'
// progress reaches the page as posted messages and moves their rows.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/Controls.h"
#include "platform/window/core/DockingFrames.h"
#include "platform/window/core/DockingPane.h"
#include "platform/window/core/Wnd.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/SplitPushButton.h"
#include "ui/controls/TipWindow.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/downloader/DownloaderHost.h"
#include "ui/downloader/ReportViewEx2.h"

namespace qc::ui {
class CJsonWriter;
}

namespace media {
class IPlayer;
}

namespace qc::ui::downloader {

// The longest link taken from the URL box.
constexpr std::size_t kMaxLinkLength = 8192;

// The file name a new task downloads to: the folder, the title's stem ("FLVVideo" when empty) and
// the stream type's extension (".flv", ".wmv", ".mp4"; none for another type).
std::string TaskFileName(const std::string& folder, const std::string& title, int streamType);
// The address "Go to site" opens: http and https as they are, "http://" before an address without
// a scheme; empty (refused) for any other scheme.
std::string SiteAddress(const std::string& videoUrl);
// A link typed into the URL box: trimmed, cut at kMaxLinkLength, its scheme lower-cased. Empty
// when it is not an http or https address with a host.
std::string NormalizeLink(const std::string& text);
// A thumbnail file decoded through the image kit: files above 16 MiB or pictures above 4096 × 4096
// pixels give none.
std::shared_ptr<const gfx::Image> LoadThumbnailPicture(const std::string& path);
// The output folder as stored: "/" as it is, any other with a trailing "/".
std::string OutputFolderSetting(const std::string& chosen);

class CDownloaderPlayer;

class CDownloader : public wk::Wnd, public qc::media::webtask::IWebTaskOwner {
public:
    static constexpr UINT kHdCheck = 1304, kSortButton = 1136, kListId = 1311;
    static constexpr UINT kMoveUp = 1192, kMoveDown = 1193, kDelete = 1031, kStart = 1199,
                          kStopWait = 1202, kConvert = 1013;
    static constexpr UINT kCmdMoveUp = 32850, kCmdMoveDown = 32851, kCmdDelete = ID_CLOSE_FILES,
                          kCmdStart = 32852, kCmdStopWait = ID_MARKUP_REBUILD, kCmdConvert = 32854,
                          kCmdPlay = ID_PLAY_FILE, kCmdPause = 32785, kCmdStop = ID_STOP_FILE,
                          kCmdExportAudio = ID_EXPORT_AUDIO, kCmdGoToSite = ID_VISIT_SITE,
                          kCmdInformation = ID_FILE_INFORMATION;
    static constexpr UINT WM_WEBTASK_PROGRESS = 1206, WM_DOWNLOADER_SELCHANGE = 1203;
    static constexpr UINT kSortMenu = 553;

    CDownloader();
    ~CDownloader() override;

    // Creates the panel as a child of the page and loads the saved tasks.
    BOOL CreatePanel(wk::Wnd* parent, IDownloaderHost* host);
    // The link's run: one request dialog per page; true when a task was added or a duplicate
    // declined.
    bool AddLink(const std::string& link);
    void DownloadRibbonUrl();
    void BrowseOutputFolder();
    // Stops every download, saves the list and removes the tasks.
    void ShutdownPanel();

    // Runs the request for one link (the request dialog; tests replace it). Fills the task and
    // returns IDOK, or IDCANCEL with `cancelled` telling whether the user ended it.
    std::function<INT_PTR(CWebTask& task, const std::string& link, bool& cancelled)> runRequest;
    // Whether the machine is online (the system's network monitor when not set before
    // CreatePanel). Links to this machine need no connection.
    std::shared_ptr<qc::http::IOnlineState> online;
    // The folder of downloaded files (the setting WebOutputFolder when empty).
    std::string outputFolder;
    StringSource strings;

    CReportViewEx2& TaskList() { return m_List; }
    // The page's preview (null: none); the panel loads the first selected task into it and
    // routes Play, Pause and Stop and the tasks' progress to it.
    CDownloaderPlayer* preview = nullptr;
    // Brings the preview's pane into view before Play and Pause (the page sets it).
    std::function<void()> showPreviewPane;
    // The first selected task (null when none).
    CWebTask* FirstSelectedTask();
    // The panel as the automation channel shows it: its controls and one entry per task.
    void Describe(CJsonWriter& w);
    unsigned GetSortKey() const { return m_nSortKey; }
    bool IsSortDescending() const { return m_bDescending; }
    // The sort command chosen from the sort button's menu (0: none).
    void ChooseSort(unsigned command);
    // True while a request dialog runs (commands that would delete tasks are refused).
    bool IsRequestRunning() const { return m_nRequests > 0; }

    void OnMoveTaskUp();
    void OnMoveTaskDown();
    void OnDeleteTasks();
    void OnStartDownloading();
    void OnStopWaitDownloading();
    void OnConvertVideo();
    void OnGoToSite();
    // "Export audio" and "Information" on the first selected task's file.
    void OnFileCommand(bool exportAudio);
    void OnHdQuality();
    // Play and Pause bring the preview's pane into view first; Stop does not.
    void OnPlayPreview();
    void OnPausePreview();
    void OnStopPreview();
    // The first selected task (or none) goes into the preview.
    void OnDownloaderSelChange();
    // The page was shown (the panel takes the focus) or hidden (the preview stops).
    void OnShowWindow(bool shown);
    void OnSortButton();
    void OnSortDropDown();
    LRESULT OnWebTaskProgressMessage(WPARAM w, LPARAM l);
    // A pointer move over one of the six task buttons (panel client point, the window under
    // it) shows the button's text in the tip window, titled "Information", after 500 ms.
    void ShowButtonTip(POINT point, wk::Wnd* window);
    CTipWindow& TipWindow() { return m_Tip; }
    BOOL PreTranslateMessage(wk::MSG* msg) override;

    void OnWebTaskProgress(CWebTask* task, std::int64_t value) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    BOOL OnCommand(WPARAM w, LPARAM l) override;

private:
    std::string T(unsigned id, const char* english) const;
    std::string Folder() const;
    void Layout(int cx, int cy);
    int RowOf(const CWebTask* task) const;
    std::vector<int> SelectedRows();
    INT_PTR Ask(unsigned id, const char* english, unsigned titleId, DWORD flags,
                const std::string& extra = {});
    // The connection check before a link's run or a start: "Check the Internet connection" when
    // offline (false).
    bool CheckConnection(const std::vector<std::string>& addresses);

    IDownloaderHost* m_pHost = nullptr;
    CReportViewEx2 m_List;
    wk::Button m_HdCheck;
    CSplitPushButton m_SortButton;
    CXTPButtonEx m_Buttons[6];
    CTipWindow m_Tip;
    unsigned m_nSortKey = 0;
    bool m_bDescending = true;
    int m_nRequests = 0;
    bool m_bShutdown = false;
    // Decoded thumbnails by path (the rows are drawn from their markup on every paint).
    std::map<std::string, std::shared_ptr<const gfx::Image>> m_Thumbnails;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

// The downloader's page: the "Video Player" docking pane (id 110) and the panel in the rest of
// the page. Without a stored arrangement the pane waits auto-hidden at the right edge; the
// player page goes into it the first time it is shown. The arrangement is kept as
// "DownloaderLayout" among the docking layouts of the settings when the page shuts down.
class CDownloaderDialog : public wk::Wnd {
public:
    static constexpr UINT kPlayerPane = 110, kPlayerTitle = 21220;
    // The pane's width when it is first docked (96 dpi).
    static constexpr int kPlayerPaneWidth = 320;

    CDownloaderDialog();
    ~CDownloaderDialog() override;
    BOOL CreatePage(wk::Wnd* parent, IDownloaderHost* host);
    // The panel's shutdown, the player closed, the arrangement saved.
    void ShutdownPage();
    // The converter window's idle message: the active pane follows the focus.
    LRESULT OnKickIdle(WPARAM w, LPARAM l);
    // The pane made visible (docked again when auto-hidden or closed), shown and focused.
    void ShowPlayerPane();
    CDownloader& Panel() { return m_Panel; }
    CDownloaderPlayer& Player() { return *m_pPlayer; }
    wk::DockingPaneManager& GetDockingPaneManager() { return m_Manager; }
    wk::DockingFrames& GetDockingFrames() { return m_Frames; }
    // Pane 110 (null before CreatePage).
    wk::DockingPane* GetPlayerPane() const { return m_pPlayerPane; }
    // How many times the player page was put into the pane (once at most).
    int GetPlayerAttachCount() const { return m_nAttached; }
    // The panel as Describe gives it, with the pane's state.
    void Describe(CJsonWriter& w);
    // The player tests give the preview before CreatePage (null: the media layer's).
    ::media::IPlayer* m_pPlayerToUse = nullptr;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    LRESULT OnDockingPaneNotify(WPARAM code, LPARAM l);
    void LayoutPage(int cx, int cy);
    void Relayout();
    void SaveLayout();

    CDownloader m_Panel;
    std::unique_ptr<CDownloaderPlayer> m_pPlayer;
    wk::DockingPaneManager m_Manager;
    wk::DockingFrames m_Frames{m_Manager, this};
    wk::DockingPane* m_pPlayerPane = nullptr;
    int m_nAttached = 0;
    bool m_bCreating = false;
    bool m_bLayoutSaved = false;
    bool m_bShutdown = false;
};

// Where the page keeps its arrangement.
constexpr const char* kDownloaderLayoutSection = "DockingPaneLayouts";
constexpr const char* kDownloaderLayoutEntry = "DownloaderLayout";

} // namespace qc::ui::downloader
