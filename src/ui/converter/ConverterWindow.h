#pragma once
// The converter window in its five forms: the editor's export window (a hidden child of the main
// window that exports a project or scene) and the stand-alone tools "Video converter", "Video
// stabilization", "Video downloader" and "Disc burner", run modally. It owns the ribbon, the status
// bar, the conversion panel (and the pages the burner and downloader fill), watches optical
// drives, keeps the stabilisation settings and closes in order while work runs.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/editorcontext/EditorContext.h"
#include "model/project/PlaybackHosts.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/RibbonBar.h"
#include "ui/burner/BurnerPanel.h"
#include "ui/controls/DragDrop.h"
#include "ui/converter/ConverterPanel.h"
#include "ui/converter/ConverterProfiles.h"
#include "ui/converter/DriveWatcher.h"
#include "ui/converter/ExportRun.h"
#include "ui/downloader/DownloaderHost.h"

namespace qc::ui {

class CJsonWriter;
class CSourceAdder;
struct ConverterRibbonBuild;

constexpr UINT IDD_CONVERTER_WINDOW = 401;
// Private messages of the window.
constexpr UINT WM_CONVERTER_SOURCE_CHECK = 1204, WM_CONVERTER_REFRESH = 1205,
               WM_CONVERTER_CLOSE_STEP = 1208;
// Posted when the ribbon's tab changed: the tab's page is shown.
constexpr UINT WM_CONVERTER_TAB_SHOWN = WM_CONVERTER_REFRESH + 0x100;
// Posted when the Editor tab was picked: the editor opens once the tab change is over.
constexpr UINT WM_CONVERTER_OPEN_EDITOR = WM_CONVERTER_REFRESH + 0x101;
// Activity word bits.
constexpr std::uint32_t kActivityConverting = 0x1, kActivityBurning = 0x2, kActivityBusy = 0xF,
                        kActivityClosing = 0x80;
// Ribbon tab ids (the id a tab carries).
constexpr int kModeConversion = 1, kModeEditor = 2, kModeDownloader = 3, kModeBurner = 5,
              kModeInformation = -1;

enum class ConverterForm { Export, Converter, Stabilization, Downloader, Burner };

// The configuration flags each opener sets.
struct ConverterFlags {
    bool exportMode = false, dvdDrives = false, addFiles = false, devicesTab = false,
         formatsTab = false, fixedFiles = false, burner = false, downloader = false,
         stabilization = false;
};
ConverterFlags FlagsOf(ConverterForm form);
// The string id of a tool's menu text, the caption built from it ("Zarnik " and the text with the
// first letter of every word upper case) and the placement key; the export window has none.
UINT ToolTextId(ConverterForm form);
std::string ToolCaption(const std::string& menuText);
std::string PlacementKeyOf(ConverterForm form);

// The start options of a converter window run as a tool.
struct ToolWindowOptions {
    ConverterForm form = ConverterForm::Converter;
    std::string title;     // empty: "Zarnik Quillcut"
    std::string layoutKey; // the placement key
    // A DVD folder the disc burner's page burns as soon as it knows the disc (burner forms).
    std::string pendingDvdFolder;
};

// The maker's site address with the partner as its "Partner=" query value (percent-encoded); the
// address as it is without a partner.
std::string SiteAddressWithPartner(const std::string& site, const std::string& partner);

// Where the window of a form finds its profile manager (the export window: the editor's; the
// stabilisation tool has its own); null when the application has none ready.
using ProfileManagerSource = std::function<IConverterProfiles*(ConverterForm form)>;
void SetConverterProfileSource(ProfileManagerSource source);

// The main window's controls that the export window drives in export mode: its ribbon with the
// Export and Conversion tabs, the format group of each device and the device gallery.
struct ExportRibbonHost {
    wk::RibbonBar* ribbon = nullptr;
    wk::RibbonTab *formatsTab = nullptr, *conversionTab = nullptr, *informationTab = nullptr;
    std::array<wk::RibbonGroup*, 17> formatGroups{};
};

// The program's upload tool, started with a written file and its title, comment and keywords
// (each one argument, no shell); false when the tool is missing or would not start.
using UploadLauncher = std::function<bool(const std::vector<std::string>& args)>;
void SetUploadLauncher(UploadLauncher launcher);
// Runs the installed launcher; false without one.
bool LaunchUpload(const std::vector<std::string>& args);
constexpr std::int32_t kOutputFormatYouTube = 20, kOutputFormatMP4 = 8;

// What the export window asks of the editor's main window around a run.
struct ExportHostPorts {
    std::function<bool()> isProjectModified;
    // Saves the project (save-as without a path); false when cancelled or failed.
    std::function<bool()> saveProject;
    std::function<void(const std::string& tip)> setTrayTooltip;
    // Opens the burner window for a DVD folder once the run has ended.
    std::function<void(const std::string& folder)> burnDvdFolder;
};

class CMainDlg : public wk::Dialog,
                 public IConverterPanelOwner,
                 public burner::IConverterHost,
                 public downloader::IDownloaderHost,
                 public editor::IEditorWindow {
public:
    // The export window (created later as the main window's child).
    CMainDlg();
    // A tool run modally, owned by the main window.
    CMainDlg(const ToolWindowOptions& options, wk::Wnd* parent);
    ~CMainDlg() override;

    // Creates the export window as a hidden child of the main window.
    BOOL CreateExportWindow(wk::Wnd* owner);
    BOOL OnInitDialog() override;
    // Enter and Escape never close the window.
    void OnCancel() override {}

    ConverterForm GetForm() const { return m_Form; }
    const ConverterFlags& GetFlags() const { return m_Flags; }
    const ToolWindowOptions& GetOptions() const { return m_Options; }

    // ---- what the main window calls
    // The activity word in use: the main window's in export mode.
    void SetTaskFlags(std::atomic<std::uint32_t>* word) {
        m_pActivity = word ? word : &m_nActivity;
    }
    std::atomic<std::uint32_t>* GetTaskFlags() const { return m_pActivity; }
    // A panel's busy bit (0 to 3) starts or ends.
    void SetTaskRunning(int bit, bool running);
    void OnClose();
    void ReleaseExport() { DetachExportSource(); }
    void NotifyClosing(bool confirmed) { m_nClosingNotices += confirmed ? 2 : 1; }
    void NotifyCancel() { ++m_nCancelNotices; }
    void OnPauseConversion();
    void SetExportRibbon(const ExportRibbonHost& host) { m_ExportHost = host; }
    void SetExportHostPorts(ExportHostPorts ports) { m_HostPorts = std::move(ports); }
    // The page-file check: asks (ask: whether to go on) when less than 100 MiB is left, at most
    // once per interval; the answer (wk::IDNO stops), 1 when nothing was asked.
    INT_PTR CheckPageFileSize(int intervalSeconds, bool ask);
    // The run's clock (tests use a virtual one).
    void SetRunClock(CExportRun::Clock clock) { m_RunClock = std::move(clock); }
    // Where the runs measure free space (tests give a figure; unset: the file system's).
    using FreeSpaceProbe = decltype(exporting::ExportJobEvents::freeSpace);
    void SetFreeSpaceProbe(FreeSpaceProbe probe) { m_FreeSpace = std::move(probe); }
    // The main window's device and format commands in export mode.
    void OnExportRibbonCommand(UINT id);
    void OnUpdateExportRibbonCommand(wk::CmdUI* ui);

    // ---- stop requests the run and the burner read
    std::atomic<std::int32_t> m_bAbortConversion{1};
    std::atomic<std::int32_t> m_bAbortBurning{1};
    std::atomic<std::int32_t> m_bRefreshPending{1};
    int m_nClosingNotices = 0, m_nCancelNotices = 0;
    // Conversion requests (the panel's Convert button, 1013) handed to the run.
    int m_ExportCommands = 0;

    // ---- IConverterPanelOwner
    std::uint32_t GetActivity() const override { return m_pActivity->load(); }
    bool IsExportMode() const override { return m_Flags.exportMode; }
    bool HasFixedFiles() const override { return m_Flags.fixedFiles; }
    bool HasDvdDrives() const override { return m_Flags.dvdDrives; }
    bool CanAddFiles() const override { return m_Flags.addFiles; }
    void RefreshCommandBars() override;
    void EnableEditorTab(bool enable) override;
    void EnableTabs(bool enable) override;
    void ResizeForInfoArea(bool expand, int height) override;
    void SetProgressTexts(const ProgressTexts& texts) override;
    void ShowFormatGroup(int device) override;
    void OnConvertRequest() override;
    bool IsPreview() const override { return m_bPreview != 0; }
    void SetPreview(bool on) override { m_bPreview = on; }
    bool IsShutdownWhenDone() const override { return m_bShutdownWhenDone != 0; }
    void SetShutdownWhenDone(bool on) override { m_bShutdownWhenDone = on; }
    CExportRun* GetPagesRun() override { return &m_ExportRun; }
    void RebuildExportSources() override;

    // ---- state the tests and the automation read
    int GetActiveMode() const;
    wk::RibbonBar* GetRibbon() const { return m_pRibbonBar; }
    wk::CommandBars* GetCommandBars() const { return m_pCommandBars.get(); }
    // The window as the automation channel shows it ("converter" of "dump ui").
    void Describe(CJsonWriter& w) const;
    // Runs begun in this window that no "converter wait" has answered for yet: a wait for a
    // running converter is answered by a run that began (and maybe ended) before it came.
    bool HasUnansweredRun() const { return m_nRunsStarted > m_nRunsAnswered; }
    void MarkRunsAnswered() { m_nRunsAnswered = m_nRunsStarted; }
    CTessalonPanel* GetPanel() const { return m_pConverterPanel.get(); }
    burner::CBurnerPanel* GetBurnerPanel() const { return m_pBurner.get(); }
    downloader::CDownloaderDialog* GetDownloaderPage() const { return m_pDownloader.get(); }
    // ---- IDownloaderHost: the ribbon's URL and folder boxes, the converter's list.
    std::string GetRibbonUrl() override;
    void SetRibbonUrl(const std::string& text) override;
    void OnOutputFolderChanged() override;
    bool IsConverting() override;
    int AddFileToConverter(const std::string& path) override;
    void SelectConversionTab() override;
    void ExportDownloadedAudio(const std::string& path) override;
    void ShowDownloadedFileInfo(const std::string& path) override;
    // The burner's status panes and command bars.
    void SetStatusPaneText(int pane, const std::string& text) override;
    std::uint32_t GetBusyFlags() const override { return GetActivity(); }
    void AddBusyFlags(std::uint32_t flags) override { m_pActivity->fetch_or(flags); }
    void RemoveBusyFlags(std::uint32_t flags) override { m_pActivity->fetch_and(~flags); }
    std::int32_t ExchangeStopRequest(std::int32_t v) override {
        return m_bAbortBurning.exchange(v);
    }
    std::int32_t GetStopRequest() const override { return m_bAbortBurning.load(); }
    void ShowCommandBarControl(UINT id, bool show) override;
    void EnableBurnerTabs(bool enable) override;
    bool ArePagesReady() const override { return m_bInitialized; }
    // The editor's main window in export mode, else this window.
    wk::Wnd* GetMessageParent() override { return TitleWindow(); }
    void RecalcCommandBars() override { RefreshCommandBars(); }
    IConverterProfiles* GetProfileManager() const { return m_pProfileManager; }
    CDriveWatcher* GetDriveWatcher() const { return m_pDrives.get(); }
    wk::RibbonTab* GetTab(int slot) const { return m_Tabs[size_t(slot)]; }
    wk::RibbonGroup* GetFormatGroup(int device) const { return m_pFormatGroups[size_t(device)]; }
    const ProgressTexts& GetProgressTexts() const { return m_Progress; }
    bool IsClosing() const { return m_bClosing; }
    bool IsInitialized() const { return m_bInitialized; }
    // A drive watcher over other drives (before the window is created).
    void SetDriveEnumerator(std::unique_ptr<IDriveEnumerator> e) {
        m_pDriveEnumerator = std::move(e);
    }
    // The project's export preset word in export mode (null: no project attached).
    void SetExportPresetWord(std::uint32_t* word) { m_pPresetWord = word; }
    void DetachExportSource();
    void ReloadExportSource();
    // A built project (scene null: the whole project) to export: the editor attaches it after
    // building it for export.
    void OpenExport(project::CProject& project, project::CScene* scene);
    CExportRun& GetExportRun() { return m_ExportRun; }
    const CExportRun& GetExportRun() const { return m_ExportRun; }
    // The editor dialog's port: how often the Editor tab opened it.
    int m_nEditorOpens = 0;

    enum TabSlot {
        TabDevices,
        TabFormats,
        TabEditor,
        TabConversion,
        TabInformation,
        TabStabilization,
        TabDownloader,
        TabBurner,
        TabSlotCount
    };

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnCloseCommand() { OnClose(); }
    // Enter goes where Escape goes: nowhere.
    void OnEnterKey() { OnCancel(); }
    void OnConvertButton();
    LRESULT OnWmClose(WPARAM, LPARAM) {
        OnClose();
        return 0;
    }
    void OnDownloaderCommand(UINT id);
    void OnUpdateDownloaderCommand(wk::CmdUI* ui);
    LRESULT OnShowWindowMessage(WPARAM show, LPARAM);
    LRESULT OnSourceCheck(WPARAM, LPARAM);
    LRESULT OnDeferredRefresh(WPARAM, LPARAM);
    // The idle message reaches the downloader's page (its panes follow the focus).
    LRESULT OnKickIdle(WPARAM, LPARAM);
    LRESULT OnTabShown(WPARAM, LPARAM);
    LRESULT OnOpenEditor(WPARAM, LPARAM);
    // The page of the selected tab: the burner's on its tab, else the conversion panel.
    void ShowPages();
    void OnBurnerProjectType(UINT id);
    void OnUpdateBurnerProjectType(wk::CmdUI* ui);
    void OnBurnerDiscCommand(UINT id);

public:
    // After a DVD conversion: asks whether to write the DVD. Yes in the stand-alone converter makes
    // the folder the burner's pending DVD folder and returns to the Disc Burner tab; in the export
    // window the folder goes to the burner window the main window opens after the run. True on Yes.
    bool OfferDvdBurning(const std::string& folder);
    // After a conversion for the video site: asks whether to upload and starts the upload tool
    // once per written file (the tool missing: "not implemented"). True when it was asked.
    bool OfferUpload(const std::vector<std::string>& written);

private:
    void OnUpdateBurnerDiscCommand(wk::CmdUI* ui);
    LRESULT OnDrivesChanged(WPARAM, LPARAM) { return 0; }
    LRESULT OnCloseStep(WPARAM, LPARAM);
    void OnFileCommand(UINT id);
    void OnUpdateFileCommand(wk::CmdUI* ui);
    void OnConversionCommand(UINT id);
    void OnUpdateConversionCommand(wk::CmdUI* ui);
    void OnDeviceCommand(UINT id);
    void OnDeviceGallery();
    void OnFormatCommand(UINT id);
    void OnUpdateDevice(wk::CmdUI* ui);
    void OnUpdateFormat(wk::CmdUI* ui);
    void OnOption(UINT id);
    void OnUpdateOption(wk::CmdUI* ui);
    void OnStabControl(UINT id);
    void OnUpdateStabControl(wk::CmdUI* ui);
    void OnResetStab();
    void OnUpdateRuleC(wk::CmdUI* ui);
    void OnDriveCommand(UINT id);
    void OnUpdateDriveCommand(wk::CmdUI* ui);
    void OnInformationCommand(UINT id);
    void OnUpdateAlways(wk::CmdUI* ui) { ui->Enable(TRUE); }

private:
    void Init();
    void BuildRibbon();
    // Each pane's ribbon tab, its groups and controls (ConversionPane.cpp, StabilizationPane.cpp,
    // DownloaderPane.cpp, BurnerPane.cpp); the information tab is the window's own.
    void BuildStabilizationTab(ConverterRibbonBuild& b);
    void BuildDevicesTab(ConverterRibbonBuild& b);
    void BuildFormatsTab(ConverterRibbonBuild& b);
    void BuildConversionTab(ConverterRibbonBuild& b);
    void BuildDownloaderTab(ConverterRibbonBuild& b);
    void BuildBurnerTab(ConverterRibbonBuild& b);
    void BuildInformationTab(ConverterRibbonBuild& b);
    void CreateStatusBar();
    void CreateConversionPanel();
    void LayoutPanels();
    void RestorePlacement();
    void SelectDevice(int device);
    void AfterChoice();
    bool OnTabChanging(wk::RibbonTab* next);
    void OnTabChanged();
    bool Busy() const { return (GetActivity() & (kActivityConverting | kActivityBurning)) != 0; }
    bool HasFiles() const { return m_pProfileManager && m_pProfileManager->GetFileCount() > 0; }
    std::string PlacementKey() const;
    void StartCloseWait();
    void FinishClose();

    ConverterForm m_Form = ConverterForm::Export;
    ConverterFlags m_Flags;
    ToolWindowOptions m_Options;
    std::atomic<std::uint32_t> m_nActivity{0};
    std::atomic<std::uint32_t>* m_pActivity = &m_nActivity;
    bool m_bInitialized = false, m_bClosing = false, m_bRepositioning = false;
    std::unique_ptr<wk::CommandBars> m_pCommandBars;
    wk::RibbonBar* m_pRibbonBar = nullptr;
    wk::RibbonWindow m_wndRibbon;
    wk::StatusBar m_wndStatusBar;
    std::array<wk::RibbonTab*, TabSlotCount> m_Tabs{};
    std::array<wk::RibbonGroup*, 17> m_pFormatGroups{};
    int m_nStartSlot = -1;
    ProgressTexts m_Progress;
    std::unique_ptr<CTessalonPanel> m_pConverterPanel;
    std::unique_ptr<burner::CBurnerPanel> m_pBurner;              // the disc burner's page
    std::unique_ptr<downloader::CDownloaderDialog> m_pDownloader; // the downloader's page
    IConverterProfiles* m_pProfileManager = nullptr;
    std::unique_ptr<IDriveEnumerator> m_pDriveEnumerator;
    std::unique_ptr<CDriveWatcher> m_pDrives;
    ExportRibbonHost m_ExportHost;
    std::uint32_t* m_pPresetWord = nullptr;
    bool m_bPreview = true, m_bShutdownWhenDone = false;
    bool m_bPollTimer = false, m_bCloseTimer = false;
    bool m_bPaused = false;
    // Export asked for before the project's list was there: it starts once the list is.
    bool m_bConvertWhenAttached = false;
    // Frames of the run shown in the preview pane (this run's).
    int m_nPreviewFrames = 0;
    int m_nFinishingWindows = 0; // finishing windows shown in the last run
    int m_nRunsStarted = 0, m_nRunsAnswered = 0;
    bool m_bLayoutPending = false;
    CExportRun m_ExportRun;
    ExportHostPorts m_HostPorts;
    CExportRun::Clock m_RunClock;
    FreeSpaceProbe m_FreeSpace;
    std::chrono::steady_clock::time_point m_LastPageFileCheck{};
    bool m_bPageFileChecked = false;
    // A run of the window: what it needs checked and saved first, the window while it goes (the
    // Conversion tab, its buttons, the title), the run's questions and pump, what the user is
    // told when it ends, and the window back as it was.
    void RunExport();
    bool PrepareRun();
    struct RunView {
        wk::Wnd* titleWindow = nullptr;
        std::string title;
        wk::RibbonBar* ribbon = nullptr;
        wk::RibbonTab* conversionTab = nullptr;
        wk::RibbonTab* previousTab = nullptr;
        bool conversionVisible = false;
    };
    RunView BeginRunView();
    // The export job's events: the window's questions, pump, finishing window and progress.
    exporting::ExportJobEvents MakeRunEvents();
    void ShowRunEnd(HRESULT result, const ExportRunState& state, bool stopped);
    void EndRunView(const RunView& view);
    // Sources of the converter tool: the open-files dialog (replacing: the list is emptied
    // first), paths given (drops), a folder tree or a DVD folder.
public:
    void AddFiles(bool replacing);
    void AddPaths(const std::vector<std::string>& paths);
    void AddFolder(bool dvd);

private:
    profiles::CProfileManager* FileManager() const;
    CSourceAdder& SourceAdder(profiles::CProfileManager& manager);
    void AfterAdding(bool wasEmpty);
    std::unique_ptr<class COnFileOpen> m_pFileOpen; // before the adder that uses it
    std::unique_ptr<CSourceAdder> m_pSourceAdder;
    // Drops on the file list.
    struct CListDrop : CDragDropEventor {
        explicit CListDrop(CMainDlg& o) : owner(o) {}
        void OnDragEnter(DropInfo& info, DWORD keyState, DWORD* effect) override;
        void OnDragOver(DropInfo& info, DWORD keyState, DWORD* effect) override;
        void OnDropFiles(DropInfo& info, DWORD keyState, DWORD* effect) override;
        CMainDlg& owner;
        CDragDropTarget target;
    };
    std::unique_ptr<CListDrop> m_pListDrop;
    bool TakesDrops() const;
    bool SaveBeforeExport();
    void ShowRunButtons(bool running);
    void ShowRunError(const ExportRunState& state);
    wk::Wnd* TitleWindow();
    void ShowRunProgress(const ExportRunState& state);
};

} // namespace qc::ui
