/*
 * Runs the converter window, either standing alone with ribbon and status bar or as a child window
 * in export mode; m_Flags decides which pieces exist. Initialisation builds the ribbon, obtains
 * the profile manager, creates the panels and then selects the start tab. Tab changes and timers
 * post messages whose handlers switch pages, check the source files or advance the closing. The
 * activity bits behind m_pActivity record running work and make closing wait for it. Closing goes
 * in steps: OnClose marks it, OnCloseStep asks the work to stop, and FinishClose saves the state
 * and ends the dialog.
 */
#include "ui/converter/ConverterWindow.h"
#include "ui/converter/ConverterPages.h"
#include "ui/converter/MarkupButton.h"
#include "ui/downloader/Downloader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "base/appparams/AppParameters.h"
#include <filesystem>

#include <thread>
#include <utility>

#include "base/appbase/ApplicationBase.h"
#include "base/fsutil/ShellFolders.h"
#include "base/resources/ResourceStore.h"
#include "base/support/SupportMail.h"
#include "base/sysinfo/MemoryStatus.h"
#include "base/valueformat/ValueFormat.h"
#include "media/export/ExportTables.h"
#include "media/profiles/WriterChecks.h"
#include "platform/media/core/FileUtil.h"
#include "platform/session/Logind.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/core/WindowPlacement.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/DialogKit.h"
#include "ui/converter/ConverterIds.h"
#include "ui/converter/ConverterRibbonBuild.h"
#include "ui/converter/ConverterTables.h"
#include "ui/converter/ConverterTexts.h"
#include "ui/converter/FileOpenProgress.h"
#include "ui/converter/ManagerProfiles.h"
#include "ui/converter/SourceAdding.h"
#include "ui/converter/SwitchOff.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/ribbon/RibbonControls.h"
#include "ui/ribbon/RibbonFrame.h"
#include "ui/ribbon/RibbonGalleries.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/ThemedWindows.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

using namespace converterids;

namespace {

// The converter's site link: the maker's site, with "Partner=<value>" when the setting is set.
// The value is percent-encoded into the address and handed to the opener as one argument.
class CTessalonSiteControlHyperlink final : public CSiteControlHyperlink {
public:
    using CSiteControlHyperlink::CSiteControlHyperlink;
    bool OnExecute() override {
        const RibbonLinkServices& s = GetRibbonLinkServices();
        const std::string address =
            SiteAddressWithPartner(s.siteAddress, settings::GetAppParams().Partner);
        // An opener set in the link services takes the place of the shell and receives the
        // finished address.
        return s.open ? s.open(address) : wk::ShellOpen(address);
    }
};

void RegisterConverterSiteLink() {
    // The initialiser of a function-local static runs once, so the class is registered a single
    // time however often an information tab is built.
    static const bool registered = [] {
        wk::RegisterBarControlClass("CTessalonSiteControlHyperlink",
                                    [](wk::CommandBar* parent, UINT id, std::string caption) {
                                        return std::make_unique<CTessalonSiteControlHyperlink>(
                                            parent, id, std::move(caption));
                                    });
        return true;
    }();
    (void)registered;
}

ProfileManagerSource& ProfileSource() {
    static ProfileManagerSource source;
    return source;
}

int LanguageId() {
    // Without an application object the id is 0, so PlacementKey still yields a key, for instance
    // "CMainDlg_0".
    const base::CApplicationBase* app = base::CApplicationBase::GetInstance();
    return app ? app->GetCurrentLanguage() : 0;
}

wk::DialogTemplate WindowTemplate(bool exportMode, const std::string& caption) {
    wk::DialogTemplate t;
    t.id = IDD_CONVERTER_WINDOW;
    t.caption = caption;
    // Only a starting size for the standalone window: RestorePlacement puts a stored or computed
    // size in its place during initialisation.
    t.size = SIZE{640, 420};
    t.style = exportMode ? wk::WS_CHILD | wk::WS_CLIPCHILDREN
                         : wk::WS_POPUP | wk::WS_OVERLAPPEDWINDOW | wk::WS_CLIPCHILDREN;
    return t;
}

// The tab's mode: the id the tab stands for.
int ModeOf(const wk::RibbonTab* tab) {
    if (!tab)
        return kModeInformation;
    switch (tab->GetID()) {
    case kTabEditor:
        return kModeEditor;
    case kTabDownloader:
        return kModeDownloader;
    case kTabBurner:
        return kModeBurner;
    case kTabInformation:
        return kModeInformation;
    default:
        // The formats, devices, stabilisation and conversion tabs all work on the converter panel,
        // so they share one mode.
        return kModeConversion;
    }
}

} // namespace

// Has to run before a window initialises: OnInitDialog calls the stored source to get its profile
// manager, and an empty source leads to the error message and the end of the dialog with result 2.
void SetConverterProfileSource(ProfileManagerSource source) {
    ProfileSource() = std::move(source);
}

// ---- construction

WK_BEGIN_MESSAGE_MAP(CMainDlg, wk::Dialog)
WK_ON_WM_TIMER()
WK_ON_WM_SIZE()
WK_ON_MESSAGE(wk::WM_CLOSE, OnWmClose)
WK_ON_MESSAGE(wk::WM_SHOWWINDOW, OnShowWindowMessage)
WK_ON_MESSAGE(WM_CONVERTER_SOURCE_CHECK, OnSourceCheck)
WK_ON_MESSAGE(WM_CONVERTER_REFRESH, OnDeferredRefresh)
WK_ON_MESSAGE(wk::WM_KICKIDLE, OnKickIdle)
WK_ON_MESSAGE(WM_CONVERTER_TAB_SHOWN, OnTabShown)
WK_ON_MESSAGE(WM_CONVERTER_OPEN_EDITOR, OnOpenEditor)
WK_ON_MESSAGE(WM_DRIVES_CHANGED, OnDrivesChanged)
WK_ON_MESSAGE(WM_CONVERTER_CLOSE_STEP, OnCloseStep)
WK_ON_COMMAND(wk::IDOK, OnEnterKey)
WK_ON_COMMAND(IDC_CONVERT, OnConvertButton)
WK_ON_COMMAND(kExit, OnCloseCommand)
WK_ON_UPDATE_COMMAND_UI(kExit, OnUpdateAlways)
WK_ON_COMMAND_RANGE(ID_OPEN_FILES, ID_FILE_INFORMATION, OnFileCommand)
WK_ON_COMMAND_RANGE(ID_PLAY_FILE, ID_STOP_FILE, OnFileCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_OPEN_FILES, ID_FILE_INFORMATION, OnUpdateFileCommand)
WK_ON_COMMAND_RANGE(ID_DATA_BURNING, ID_DVD_BURNING, OnBurnerProjectType)
WK_ON_COMMAND_RANGE(ID_DOWNLOAD_URL, ID_DOWNLOAD_BROWSE, OnDownloaderCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_DOWNLOAD_URL, ID_DOWNLOAD_BROWSE, OnUpdateDownloaderCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_DATA_BURNING, ID_DVD_BURNING, OnUpdateBurnerProjectType)
WK_ON_COMMAND_RANGE(ID_ERASE_DISC, ID_CANCEL_BURNING, OnBurnerDiscCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_ERASE_DISC, ID_CANCEL_BURNING, OnUpdateBurnerDiscCommand)
WK_ON_COMMAND_RANGE(ID_INFORMATION_CONVERT, ID_INFORMATION_PAUSECONVERT, OnConversionCommand)
WK_ON_COMMAND_RANGE(ID_PAUSE_CONVERSION, ID_STOP_CONVERSION2, OnConversionCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_INFORMATION_CONVERT, ID_INFORMATION_PAUSECONVERT,
                              OnUpdateConversionCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_PAUSE_CONVERSION, ID_STOP_CONVERSION2, OnUpdateConversionCommand)
WK_ON_COMMAND_RANGE(ID_FIRST_DEVICE, ID_LAST_DEVICE, OnDeviceCommand)
WK_ON_COMMAND(kDeviceGallery, OnDeviceGallery)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_FIRST_DEVICE, ID_LAST_DEVICE, OnUpdateDevice)
WK_ON_UPDATE_COMMAND_UI(kDeviceGallery, OnUpdateDevice)
WK_ON_COMMAND_RANGE(ID_FIRST_FORMAT, ID_LAST_FORMAT, OnFormatCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_FIRST_FORMAT, ID_LAST_FORMAT, OnUpdateFormat)
WK_ON_COMMAND_RANGE(kPreviewCheck, kShutdownCheck, OnOption)
WK_ON_UPDATE_COMMAND_UI_RANGE(kPreviewCheck, kShutdownCheck, OnUpdateOption)
WK_ON_COMMAND_RANGE(ID_FIRST_STAB_SETTING, ID_LAST_STAB_SETTING, OnStabControl)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_FIRST_STAB_SETTING, ID_LAST_STAB_SETTING, OnUpdateStabControl)
WK_ON_COMMAND(kResetStab, OnResetStab)
WK_ON_UPDATE_COMMAND_UI(kResetStab, OnUpdateRuleC)
WK_ON_COMMAND_RANGE(ID_DVD_FROM_HDD, ID_LAST_DRIVE, OnDriveCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_DVD_FROM_HDD, ID_LAST_DRIVE, OnUpdateDriveCommand)
WK_ON_COMMAND_RANGE(kUpdates, kAboutCmd, OnInformationCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(kUpdates, kAboutCmd, OnUpdateRuleC)
WK_END_MESSAGE_MAP()

CMainDlg::CMainDlg()
    : wk::Dialog(WindowTemplate(true, ""), nullptr), m_Form(ConverterForm::Export),
      m_Flags(FlagsOf(ConverterForm::Export)) {
    m_Options.form = ConverterForm::Export;
    m_Options.layoutKey = "CMainDlg";
}

CMainDlg::CMainDlg(const ToolWindowOptions& options, wk::Wnd* parent)
    : wk::Dialog(WindowTemplate(options.form == ConverterForm::Export,
                                options.title.empty() ? "Zarnik Quillcut" : options.title),
                 parent),
      m_Form(options.form), m_Flags(FlagsOf(options.form)), m_Options(options) {
    // With an empty key, all forms would share one stored placement per language, so the key is
    // derived from the form.
    if (m_Options.layoutKey.empty())
        m_Options.layoutKey = PlacementKeyOf(m_Form);
}

// A window destroyed without passing through OnClose still has its drive watcher running, and the
// watcher was started with this window's handle. After an ordinary close this is a second Stop,
// which the watcher has to tolerate.
CMainDlg::~CMainDlg() {
    if (m_pDrives)
        m_pDrives->Stop();
}

// The export window is created here without its panel, which follows at the first show message in
// OnShowWindowMessage.
BOOL CMainDlg::CreateExportWindow(wk::Wnd* owner) {
    return CreateIndirect(WindowTemplate(true, ""), owner);
}

// Marks one of four tasks, bits 0 to 3, as running or ended in the activity word; other numbers
// are ignored. Bit 2 gives the mask 4: starting sets it, ending clears it and leaves the other
// bits as they are. The atomic operations keep two tasks that change state at the same moment from
// losing each other's bit.
void CMainDlg::SetTaskRunning(int bit, bool running) {
    if (bit < 0 || bit > 3)
        return;
    if (running)
        m_pActivity->fetch_or(1u << bit);
    else
        m_pActivity->fetch_and(~(1u << bit));
}

// The language is part of the key, so each interface language keeps its own placement.
// RestorePlacement and FinishClose both go through this method; with differing keys a saved
// placement would not be found again.
std::string CMainDlg::PlacementKey() const {
    return m_Options.layoutKey + "_" + std::to_string(LanguageId());
}

// ---- initialisation

BOOL CMainDlg::OnInitDialog() {
    QC_LOG_INFO("get log: start");
    wk::Dialog::OnInitDialog();
    auto& params = settings::GetAppParams();
    if (!m_Flags.exportMode) {
        SetWindowText(m_Options.title.empty() ? "Zarnik Quillcut" : m_Options.title);
        QC_LOG_INFO("Initializing: start");
        // BuildRibbon dereferences this object, so it has to exist first.
        m_pCommandBars = std::make_unique<wk::CommandBars>(this);
        QC_LOG_INFO("Initializing CommandBars: %i", 1);
        CreateStatusBar();
        QC_LOG_INFO("Init Ribbon: start");
        BuildRibbon();
        QC_LOG_INFO("Init Ribbon: done");
    }
    // The profile manager: the stabilisation tool has its own.
    m_pProfileManager = ProfileSource() ? ProfileSource()(m_Form) : nullptr;
    // This path leaves with the manager cleared and m_bInitialized still unset, so a later show
    // message creates no panel and OnSourceCheck returns at once.
    if (!m_pProfileManager || !m_pProfileManager->IsInitialized()) {
        TaskMessageBoxSimple("Integration of application is corrupted",
                             "Try to reinstall the application and then restart the computer. "
                             "Also you can run the file 'Caldor' with administrator privileges "
                             "and then restart the computer.",
                             Text(20004), kErrorOk, this);
        m_pProfileManager = nullptr;
        EndDialog(2);
        return TRUE;
    }
    QC_LOG_INFO("create profile manager: done");
    // The stored index may be out of range. It is brought into 0 to kDeviceCount - 1 because it
    // selects the choices to restore and is added to ID_FIRST_DEVICE below.
    if (params.UsedDevice < 0 || params.UsedDevice >= kDeviceCount)
        params.UsedDevice = 0;
    m_pProfileManager->RestoreChoices(params.UsedDevice);
    ClampStabSettings();
    QC_LOG_INFO("init profile manager: done");

    // The export window makes its panel when it first shows: windows that were never on the
    // screen have nothing the toolkit could redraw.
    if (!m_Flags.exportMode)
        CreateConversionPanel();

    // The stored device, as if its command had been given.
    OnDeviceCommand(ID_FIRST_DEVICE + UINT(params.UsedDevice));
    // Set before the start tab is selected, so that OnTabChanging treats that selection as a real
    // one and posts the page switch. Selections made earlier pass through it without any message.
    m_bInitialized = true;

    if (!m_Flags.exportMode && m_pRibbonBar) {
        // A requested start slot wins if its tab exists. Otherwise the formats tab opens, or the
        // conversion tab when the formats tab is hidden. With no formats tab at all, start stays
        // empty and the burner case below applies.
        wk::RibbonTab* start = m_nStartSlot >= 0 ? m_Tabs[size_t(m_nStartSlot)] : nullptr;
        if (!start && m_Tabs[TabFormats])
            start = m_Tabs[TabFormats]->IsVisible() ? m_Tabs[TabFormats] : m_Tabs[TabConversion];
        if (!start) { // the disc burner: only its own tab and the information
            for (int slot : {TabFormats, TabDevices, TabEditor, TabConversion, TabDownloader})
                if (m_Tabs[size_t(slot)])
                    m_Tabs[size_t(slot)]->SetVisible(false);
            if (m_Tabs[TabBurner]) {
                m_Tabs[TabBurner]->SetVisible(true);
                start = m_Tabs[TabBurner];
            }
        }
        if (start)
            m_pRibbonBar->SelectTab(m_pRibbonBar->IndexOfTab(start));
    }
    // Passing true only permits the tab: EnableEditorTab still requires conversion mode, at least
    // one file and no running work.
    EnableEditorTab(true);
    // Idle: the controls are enabled.
    if (m_pConverterPanel)
        m_pConverterPanel->EnableControls(true);
    else
        EnableTabs(true);

    if (!m_Flags.exportMode) {
        RefreshCommandBars();
        RestorePlacement();
        if (!params.ShowInfo)
            m_pConverterPanel->ShowInformation(true);
        dlg::CenterOnOwner(*this);
        // Twice a second OnTimer asks for a source check and, if one is pending, a refresh. The
        // export window starts no poll timer here.
        SetTimer(kPollTimer, 500);
        m_bPollTimer = true;
    }
    if (m_Flags.dvdDrives) {
        // An enumerator supplied beforehand is moved into the watcher and so is used up; without
        // one the system's is created. The watcher works with the window handle, hence the Stop
        // calls in OnClose and the destructor.
        m_pDrives = std::make_unique<CDriveWatcher>(
            m_pDriveEnumerator ? std::move(m_pDriveEnumerator) : CreateSystemDriveEnumerator());
        m_pDrives->Start(m_hWnd);
    }
    return TRUE;
}

// Called from OnInitDialog for the standalone window and from the first show message in export
// mode. The profile manager must be valid by then, as it is handed to the panel. The burner and
// downloader pages are created beside the panel where the flags ask for them.
void CMainDlg::CreateConversionPanel() {
    m_pConverterPanel = std::make_unique<CTessalonPanel>();
    m_pConverterPanel->CreatePanel(this, this, m_pProfileManager);
    m_pConverterPanel->ShowWindow(wk::SW_SHOW);
    if (m_Flags.burner && !m_Flags.exportMode && !m_pBurner) {
        m_pBurner = std::make_unique<burner::CBurnerPanel>();
        // A page that cannot be created is dropped again. Later code tests the pointer and then
        // behaves as if the form had no such page.
        if (!m_pBurner->Create(this, this))
            m_pBurner.reset();
        else if (!m_Options.pendingDvdFolder.empty())
            m_pBurner->SetPendingDvdFolder(m_Options.pendingDvdFolder);
    }
    if (m_Flags.downloader && !m_Flags.exportMode && !m_pDownloader) {
        m_pDownloader = std::make_unique<downloader::CDownloaderDialog>();
        if (!m_pDownloader->CreatePage(this, this))
            m_pDownloader.reset();
    }
    // Files dropped on the list are added as the Add command adds them (the converter only).
    if (!m_Flags.exportMode && !m_Flags.fixedFiles) {
        // The drop target registers a plain pointer to this object, so it is kept in a member and
        // not in a local.
        m_pListDrop = std::make_unique<CListDrop>(*this);
        m_pListDrop->target.Register(m_pConverterPanel->GetFileList().m_hWnd, m_pListDrop.get());
    }
    QC_LOG_INFO("init video converter: done");
    if (m_Flags.exportMode) {
        dlg::Show(*m_pConverterPanel, IDC_TOGGLE_INFO, false);
        // OnInitDialog could enable only the tabs in export mode, because this panel did not exist
        // yet; its controls are enabled now.
        m_pConverterPanel->EnableControls(true);
    }
    LayoutPanels();
}

void CMainDlg::CreateStatusBar() {
    // On failure the bar has no window handle; LayoutPanels and SetStatusPaneText test for that
    // and go on without a status bar.
    if (!m_wndStatusBar.Create(this, wk::WS_CHILD | wk::WS_VISIBLE, 59393))
        return;
    const UINT panes[4] = {0, 0, 0, 0};
    m_wndStatusBar.SetIndicators(panes, 4);
    m_wndStatusBar.SetPaneInfo(0, 0, wk::SBPS_STRETCH, 0);
    // Widths at 96 dpi for panes 1 to 3, while pane 0 stretches over the remaining room. At 144
    // dpi a width of 170 becomes 170 * 144 / 96 = 255.
    const int widths[4] = {0, 170, 170, 180};
    for (int i = 1; i < 4; ++i)
        m_wndStatusBar.SetPaneInfo(i, 0, 0, widths[i] * wk::Dpi().x / 96);
    QC_LOG_INFO("Init status bar: done");
}

// Uses the stored placement if there is one and otherwise works out a size from the work area of
// the monitor under the window's centre. The minimised ribbon is brought back only along with a
// stored placement.
void CMainDlg::RestorePlacement() {
    wk::WindowPlacement placement;
    if (wk::LoadWindowPlacement(PlacementKey(), placement)) {
        // A placement off every monitor is centred on the owner after the restore.
        const RECT& r = placement.normal;
        MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        if (placement.maximized)
            ShowWindow(wk::SW_MAXIMIZE);
        if (settings::GetAppParams().MinimizedRibbon && m_pRibbonBar)
            m_pRibbonBar->SetRibbonMinimized(true);
        return;
    }
    RECT wr{};
    GetWindowRect(&wr);
    const RECT work = wk::GetWorkArea(POINT{(wr.left + wr.right) / 2, (wr.top + wr.bottom) / 2});
    int workW = work.right - work.left, workH = work.bottom - work.top;
    // An empty work area would make the limits below meaningless, so the size of the whole screen
    // stands in for it.
    if (workW <= 0 || workH <= 0)
        workW = wk::GetSystemMetrics(wk::SM_CXSCREEN),
        workH = wk::GetSystemMetrics(wk::SM_CYSCREEN);
    int width = wr.right - wr.left;
    // The preferred width is 960 at 96 dpi, or the work width less 40 where the screen is not
    // wider than that. With a work width of 1366 at 144 dpi, wide is 1440, so the width becomes
    // 1326. At a work width of 800 or less the current width stays.
    const int wide = 960 * wk::Dpi().x / 96;
    if (workW > wide)
        width = wide;
    else if (workW > 800)
        width = workW - 40;
    // Wide enough for every group of the ribbon where the screen has the room.
    RECT client{};
    GetClientRect(&client);
    const int frame = (wr.right - wr.left) - (client.right - client.left);
    // This step can only widen the window. With a width of 960, an ideal ribbon of 1100, a frame
    // of 16 and a work width of 1366 the result is max(960, min(1116, 1366)) = 1116. An ideal
    // width of 0 changes nothing.
    if (const int ribbon = m_wndRibbon.GetIdealWidth(); ribbon > 0)
        width = std::max(width, std::min(ribbon + frame, workW));
    // Low screens get less height: a work height of 768 gives 730, and one of 680 gives 650 and
    // also switches the information area off in the settings.
    int height = 760;
    if (workH < 700) {
        height = 650;
        settings::GetAppParams().ShowInfo = 0;
    } else if (workH < 800) {
        height = 730;
    }
    // The sizes are those of the window as shown: collapsing the information area next takes its
    // height off again.
    if (!settings::GetAppParams().ShowInfo && m_pConverterPanel)
        height += m_pConverterPanel->GetInfoAreaHeight();
    MoveWindow(wr.left, wr.top, width, height, FALSE);
}

// ---- the ribbon

void CMainDlg::BuildRibbon() {
    // The control classes, the menu loader and the control hook are set up first, because the tabs
    // added afterwards rely on them. The selection hook comes after the tabs, so building them
    // does not reach OnTabChanging. If no ribbon bar can be added, m_pRibbonBar stays null and the
    // window works without one.
    auto& params = settings::GetAppParams();
    wk::CommandBars& bars = *m_pCommandBars;
    RegisterRibbonControls();
    bars.SetMenuLoader([](UINT id) -> std::unique_ptr<wk::Menu> {
        auto menu = LoadMenuResource(id);
        return menu ? std::make_unique<wk::Menu>(std::move(*menu)) : nullptr;
    });
    // The hook below holds a copy of this shared pointer, which keeps the galleries alive after
    // this method has returned.
    auto galleries = std::make_shared<RibbonGalleries>();
    RibbonGalleryInput gin;
    gin.text = [](unsigned id) { return Text(id); };
    gin.animation = params.EnableRibbonAnimation != 0;
    gin.dpi = wk::Dpi().x;
    galleries->Create(bars, gin);
    bars.SetCreateControlHook(
        [galleries](wk::CreateControlRequest& request) { galleries->OnCreateControl(request); });
    m_pRibbonBar = bars.AddRibbonBar("The Ribbon");
    if (!m_pRibbonBar)
        return;
    wk::RibbonBar& ribbon = *m_pRibbonBar;
    ribbon.SetCustomizable(false);
    ribbon.EnableAnimation(params.EnableRibbonAnimation != 0);
    // Each pane builds its own tab, in the order the tabs show.
    ConverterRibbonBuild build{ribbon, *galleries, m_Tabs, LanguageId()};
    // A flag that is off leaves its slot of m_Tabs empty, which is why other methods test a slot
    // before they use it.
    if (m_Flags.stabilization)
        BuildStabilizationTab(build);
    if (m_Flags.devicesTab)
        BuildDevicesTab(build);
    if (m_Flags.formatsTab)
        BuildFormatsTab(build);
    build.Tab(TabEditor, kTabEditor);
    BuildConversionTab(build);
    if (m_Flags.downloader)
        BuildDownloaderTab(build);
    if (m_Flags.burner)
        BuildBurnerTab(build);
    BuildInformationTab(build);
    if (wk::BarControl* about = ribbon.Add(wk::ControlButton, kAboutCmd, CaptionOf(kAboutCmd)))
        about->SetStyle(wk::ButtonIcon);
    ribbon.SetSelChangingHook([this](wk::RibbonTab* next) { return OnTabChanging(next); });
    if (!m_wndRibbon.Create(m_pRibbonBar, this))
        QC_LOG_ERROR("The converter ribbon window could not be created");
}

void CMainDlg::BuildInformationTab(ConverterRibbonBuild& b) {
    wk::RibbonTab* t = b.Tab(TabInformation, kTabInformation);
    wk::RibbonGroup* g = t->AddGroup(kGroupInformation, Text(kGroupInformation));
    g->SetControlsCentering(true);
    b.Add(g, wk::ControlLogo, kLogo, wk::ButtonAutomatic, false, 0, "CLogoControlBitmap");
    b.Add(g, wk::ControlButton, kAboutCmd, wk::ButtonIconAndCaptionBelow, false,
          b.English() ? 56 : 0);
    b.Add(g, wk::ControlButton, kUpdates, wk::ButtonIconAndCaptionBelow, false,
          b.English() ? 56 : 0);
    // The links of the main window's information tab: the maker's site, support, privacy.
    RegisterConverterSiteLink();
    RegisterMarkupButtonClass();
    // The control is created by its class name, so RegisterConverterSiteLink must have run before
    // this call.
    if (auto* site = b.Add(g, wk::ControlHyperlink, ID_VISIT_SITE, wk::ButtonCaption, true, 0,
                           "CTessalonSiteControlHyperlink")) {
        // Replaces each "%s" in the text. The search starts at the front again after a
        // replacement, so it ends only because the names passed in contain no "%s" themselves.
        auto fill = [](std::string text, const char* name) {
            for (size_t at; (at = text.find("%s")) != std::string::npos;)
                text.replace(at, 2, name);
            return text;
        };
        site->SetCaption(fill(CaptionOf(ID_VISIT_SITE), "Tolvane"));
        site->SetTooltip(fill(CaptionOf(ID_VISIT_SITE), "Tolvane"));
        site->SetDescription(fill(TooltipOf(ID_VISIT_SITE), "Tolvane LLC"));
    }
    b.Add(g, wk::ControlHyperlink, ID_TECHNICAL_SUPPORT, wk::ButtonCaption, false, 0,
          "CEmailControlHyperlink");
    b.Add(g, wk::ControlHyperlink, ID_PRIVACY_POLICY, wk::ButtonCaption, false, 0,
          "CPrivacyControlHyperlink");
}

void CMainDlg::RefreshCommandBars() {
    if (m_wndRibbon.m_hWnd) {
        m_wndRibbon.UpdateCommandUI();
        m_wndRibbon.Refresh();
    }
}

// The information tab has no page of its own, so the answer comes from what is showing: the
// conversion mode if the converter panel is visible, otherwise kModeInformation, on which
// ShowPages keeps a visible downloader page. Without a ribbon of its own, as in export mode, the
// window is in conversion mode.
int CMainDlg::GetActiveMode() const {
    wk::RibbonTab* tab = m_pRibbonBar ? m_pRibbonBar->GetSelectedTab() : nullptr;
    const int mode = tab ? ModeOf(tab) : kModeInformation;
    if (mode != kModeInformation)
        return mode;
    if (m_Flags.exportMode || !m_pRibbonBar)
        return kModeConversion;
    // The information tab: the mode of the visible panel.
    return m_pConverterPanel && m_pConverterPanel->IsWindowVisible() ? kModeConversion
                                                                     : kModeInformation;
}

void CMainDlg::EnableEditorTab(bool enable) {
    wk::RibbonTab* editor = m_Tabs[TabEditor];
    if (!editor)
        return;
    editor->SetEnabled(enable && GetActiveMode() == kModeConversion && !Busy() && HasFiles());
}

void CMainDlg::EnableTabs(bool enable) {
    // In export mode the slots are the main window's Export, Conversion and Information tabs.
    if (m_Flags.exportMode)
        for (wk::RibbonTab* t :
             {m_ExportHost.formatsTab, m_ExportHost.conversionTab, m_ExportHost.informationTab})
            if (t)
                t->SetEnabled(enable);
    // The editor tab is not in this list because its state depends on more than the flag;
    // EnableEditorTab works it out at the end.
    for (int slot :
         {TabDevices, TabFormats, TabInformation, TabDownloader, TabBurner, TabStabilization})
        if (m_Tabs[size_t(slot)])
            m_Tabs[size_t(slot)]->SetEnabled(enable);
    EnableEditorTab(true);
}

bool CMainDlg::OnTabChanging(wk::RibbonTab* next) {
    if (!m_bInitialized)
        return true;
    if (next && ModeOf(next) == kModeEditor) {
        // The editor opens over the window; its tab never stays selected. It opens after the
        // tab change: a modal window run inside the ribbon's change held the change (and
        // whoever asked for it) until it closed.
        ++m_nEditorOpens;
        PostMessage(WM_CONVERTER_OPEN_EDITOR, 0, 0);
        return false;
    }
    // Posted so that ShowPages runs after the ribbon has finished the change and finds the new tab
    // selected.
    PostMessage(WM_CONVERTER_TAB_SHOWN, 0, 0);
    OnTabChanged();
    return true;
}

void CMainDlg::OnTabChanged() {
    EnableEditorTab(true);
}

// Adds the area's height to the window or takes it off. A window from 100 to 860 that expands by
// 200 gets h = 960; with a work area from 0 to 1040, 100 + 960 passes the bottom, so top becomes
// max(0, 1040 - 960) = 80. Shrinking stops at a height of 1.
void CMainDlg::ResizeForInfoArea(bool expand, int height) {
    if (m_Flags.exportMode || !m_hWnd)
        return;
    RECT r{};
    GetWindowRect(&r);
    const int h = std::max(r.bottom - r.top + (expand ? height : -height), 1);
    // A window that would grow past the work area's bottom grows upwards (down to its top).
    const RECT work = wk::GetWorkArea(POINT{(r.left + r.right) / 2, r.top});
    int top = r.top;
    if (top + h > work.bottom)
        top = std::max<int>(work.top, work.bottom - h);
    MoveWindow(r.left, top, r.right - r.left, h, TRUE);
}

// ---- layout

void CMainDlg::LayoutPanels() {
    // Shares out the client area from its edges: the ribbon takes its thickness off the top, the
    // status bar its height off the bottom, and the pages all get the rectangle that is left. Size
    // messages that arrive before the converter panel exists end here.
    if (!m_pConverterPanel || !m_pConverterPanel->m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    if (!m_Flags.exportMode) {
        if (m_pRibbonBar && m_wndRibbon.m_hWnd) {
            const int h = m_pRibbonBar->IsVisible() ? m_pRibbonBar->GetThickness() : 0;
            m_wndRibbon.MoveWindow(0, 0, client.right, h, TRUE);
            client.top += h;
        }
        if (m_wndStatusBar.m_hWnd) {
            RECT sb{};
            m_wndStatusBar.GetWindowRect(&sb);
            // The bar gets at least 24 at 96 dpi, which is 36 at 144 dpi, even if its window is
            // lower at the moment.
            const int h = std::max(int(sb.bottom - sb.top), 24 * wk::Dpi().y / 96);
            m_wndStatusBar.MoveWindow(0, client.bottom - h, client.right, h, TRUE);
            client.bottom -= h;
        }
    }
    // A client area lower than the ribbon and the status bar together would give a negative
    // height, hence the limit of 1.
    m_pConverterPanel->MoveWindow(client.left, client.top, client.right - client.left,
                                  std::max<LONG>(client.bottom - client.top, 1), TRUE);
    if (m_pBurner)
        m_pBurner->MoveWindow(client.left, client.top, client.right - client.left,
                              std::max<LONG>(client.bottom - client.top, 1), TRUE);
    if (m_pDownloader)
        m_pDownloader->MoveWindow(client.left, client.top, client.right - client.left,
                                  std::max<LONG>(client.bottom - client.top, 1), TRUE);
    ShowPages();
}

void CMainDlg::ShowPages() {
    if (!m_pConverterPanel)
        return;
    const int mode = GetActiveMode();
    if (m_pDownloader) {
        // The information tab keeps whichever page was showing.
        const bool shown = m_pDownloader->IsWindowVisible() != 0;
        const bool downloader = mode == kModeDownloader || (mode == kModeInformation && shown);
        // The windows are switched only when the wanted state differs from the one shown, so the
        // call LayoutPanels makes after a resize changes nothing while the page is already right.
        if (downloader != shown) {
            m_pDownloader->ShowWindow(downloader ? wk::SW_SHOW : wk::SW_HIDE);
            m_pConverterPanel->ShowWindow(downloader ? wk::SW_HIDE : wk::SW_SHOW);
            RefreshCommandBars();
        }
    }
    if (!m_pBurner)
        return;
    const bool burner = mode == kModeBurner;
    if (burner == bool(m_pBurner->IsWindowVisible()))
        return;
    m_pBurner->ShowWindow(burner ? wk::SW_SHOW : wk::SW_HIDE);
    m_pConverterPanel->ShowWindow(burner ? wk::SW_HIDE : wk::SW_SHOW);
    // Reached only when the page goes from hidden to shown, so a resize does not ask for the disc
    // information again.
    if (burner)
        m_pBurner->ShowDiscInfo(0, -1);
    RefreshCommandBars();
}

// ---- the downloader's ribbon commands and ports

LRESULT CMainDlg::OnTabShown(WPARAM, LPARAM) {
    ShowPages();
    return 0;
}

LRESULT CMainDlg::OnOpenEditor(WPARAM, LPARAM) {
    // Tested on arrival because work may have started between the post in OnTabChanging and this
    // message.
    if (m_pConverterPanel && !Busy())
        m_pConverterPanel->OnEditVideo();
    return 0;
}

void CMainDlg::SetStatusPaneText(int pane, const std::string& text) {
    if (m_wndStatusBar.m_hWnd)
        m_wndStatusBar.SetPaneText(pane, text);
}

void CMainDlg::OnSize(UINT, int, int) {
    Default();
    // The moves made by LayoutPanels can bring further size messages back here, and the flag stops
    // that recursion. A minimised window keeps its last layout.
    if (m_bRepositioning || IsIconic())
        return;
    // The hidden export window is laid out when it shows.
    if (m_Flags.exportMode && !IsWindowVisible()) {
        m_bLayoutPending = true;
        return;
    }
    m_bRepositioning = true;
    LayoutPanels();
    m_bRepositioning = false;
}

LRESULT CMainDlg::OnShowWindowMessage(WPARAM show, LPARAM) {
    const LRESULT r = Default();
    // First show of the export window: its panel is created before the pending layout is looked
    // at, because LayoutPanels does nothing without a panel.
    if (show && !m_pConverterPanel && m_pProfileManager && m_bInitialized)
        CreateConversionPanel();
    if (show && m_bLayoutPending) {
        m_bLayoutPending = false;
        LayoutPanels();
    }
    // A refresh that fell due while the window was hidden is asked for at once, without waiting
    // for the next poll.
    if (show && !m_Flags.exportMode && m_bRefreshPending.load())
        PostMessage(WM_CONVERTER_REFRESH, 0, 0);
    return r;
}

// ---- commands

void CMainDlg::OnUpdateRuleC(wk::CmdUI* ui) {
    ui->Enable(!Busy());
}

// The command is sent, so it has been handled by the time this returns; without an owner window
// nothing happens.
void CMainDlg::OnInformationCommand(UINT id) {
    // The main window's shared handlers: the updater and the About box.
    if (wk::Wnd* owner = GetOwner())
        owner->SendMessage(wk::WM_COMMAND, id, 0);
}

// Encodes the setting so that characters with a meaning in an address cannot cut the value short:
// "a b&c" becomes "a%20b%26c". An address that already has a query continues with "&", any other
// gets "?", and an empty setting leaves the address as it is.
std::string SiteAddressWithPartner(const std::string& site, const std::string& partner) {
    if (partner.empty())
        return site;
    static const char* kHex = "0123456789ABCDEF";
    std::string encoded;
    // Unsigned, because a plain char can be negative for bytes above 127, which isalnum does not
    // accept and which would give a negative index into kHex. The byte 0xC3 gives kHex[12] and
    // kHex[3], so "%C3".
    for (unsigned char c : partner) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return site + (site.find('?') == std::string::npos ? "?" : "&") + "Partner=" + encoded;
}

// ---- export source

// ---- timers, checks and closing

void CMainDlg::OnTimer(UINT_PTR id) {
    if (id == kPollTimer) {
        PostMessage(WM_CONVERTER_SOURCE_CHECK, 0, 0);
        if (!m_Flags.exportMode && m_bRefreshPending.load())
            PostMessage(WM_CONVERTER_REFRESH, 0, 0);
    } else if (id == kCloseTimer) {
        PostMessage(WM_CONVERTER_CLOSE_STEP, 0, 0);
    }
}

LRESULT CMainDlg::OnSourceCheck(WPARAM, LPARAM) {
    if (!m_pProfileManager)
        return 0;
    for (int i = 0; i < m_pProfileManager->GetFileCount(); ++i) {
        const std::string path = m_pProfileManager->GetFilePath(i);
        std::error_code ec;
        // An entry without a path is passed over. This form of exists does not throw but returns
        // false on an error, so a path that cannot be queried counts as missing.
        if (path.empty() || std::filesystem::exists(path, ec))
            continue;
        // During a conversion the file list is left alone and only the abort flag is raised. A
        // later check finds the missing file again once the conversion has ended.
        if (GetActivity() & kActivityConverting) {
            m_bAbortConversion = 1;
            return 0;
        }
        m_pProfileManager->SelectFile(i);
        if (m_pConverterPanel)
            m_pConverterPanel->OnCloseFile();
        if (m_Tabs[TabFormats] && m_pRibbonBar)
            m_pRibbonBar->SelectTab(m_pRibbonBar->IndexOfTab(m_Tabs[TabFormats]));
        --i; // the same index holds the next file now
    }
    return 0;
}

LRESULT CMainDlg::OnDeferredRefresh(WPARAM, LPARAM) {
    // Reading and clearing the flag in one step lets several queued messages lead to a single
    // refresh. It also keeps polls that arrive while the message box below is open from opening it
    // again.
    if (!m_bRefreshPending.exchange(0))
        return 0;
    if (m_Flags.stabilization)
        MessageBoxKey("Messages.StabilizeWarn", 0x101, this);
    RefreshCommandBars();
    return 0;
}

void CMainDlg::OnClose() {
    // Once closing has begun, further close requests change nothing.
    if (m_bClosing)
        return;
    // A link's request runs in its own loop over the page's tasks: the window stays until it ends.
    if (m_pDownloader && m_pDownloader->Panel().IsRequestRunning())
        return;
    if (!m_Flags.exportMode) {
        // A run that has ended (its outcome being told) is complete: the window closes after it.
        if ((GetActivity() & kActivityConverting) && !m_ExportRun.State().finished &&
            TaskMessageBoxSimple(nullptr, Text(23001), Text(20002), kWarningYesNo, this) !=
                wk::IDYES)
            return;
        if ((GetActivity() & kActivityBurning) &&
            TaskMessageBoxSimple(nullptr, Text(23002), Text(20003), kInformationYesNo, this) !=
                wk::IDYES)
            return;
    }
    // OnCloseStep finishes the window only when this bit is set, so a step without a preceding
    // close request has no effect.
    m_pActivity->fetch_or(kActivityClosing);
    m_bClosing = true;
    if (m_pDrives)
        m_pDrives->Stop();
    if (!m_Flags.exportMode) {
        // The dialog cannot end here, because a conversion or a burn may still be running. The
        // timer brings a step every 250 ms until that work is over.
        SetTimer(kCloseTimer, 250);
        m_bCloseTimer = true;
    } else {
        KillTimer(kCloseTimer);
        KillTimer(kPollTimer);
    }
}

// One round of closing. The abort flags ask running work to stop, and the window ends in a later
// round that finds no busy bit left. In an idle window the first round, 250 ms after OnClose,
// already reaches FinishClose.
LRESULT CMainDlg::OnCloseStep(WPARAM, LPARAM) {
    const std::uint32_t a = GetActivity();
    if (a & kActivityConverting)
        m_bAbortConversion = 1;
    if (a & kActivityBurning)
        m_bAbortBurning = 1;
    if ((a & kActivityBusy) || !(a & kActivityClosing))
        return 0;
    FinishClose();
    return 0;
}

void CMainDlg::FinishClose() {
    // The timers go first, so that no new source check or closing step is triggered while the
    // files and pages are being shut down.
    KillTimer(kCloseTimer);
    KillTimer(kPollTimer);
    m_bCloseTimer = m_bPollTimer = false;
    // Running downloads stop and the task list is saved.
    if (m_pDownloader)
        m_pDownloader->ShutdownPage();
    auto& params = settings::GetAppParams();
    if (m_pProfileManager)
        m_pProfileManager->CloseAllFiles(false);
    if (m_pConverterPanel) {
        m_pConverterPanel->RefillFileList();
        if (!params.ShowInfo && !m_pConverterPanel->IsInformationShown())
            m_pConverterPanel->ShowInformation(false);
    }
    if (m_pRibbonBar) {
        // Noted before the ribbon is expanded below, since afterwards it would read as not
        // minimised.
        params.MinimizedRibbon = m_pRibbonBar->IsRibbonMinimized() ? 1 : 0;
        if (params.MinimizedRibbon)
            m_pRibbonBar->SetRibbonMinimized(false);
    }
    wk::WindowPlacement placement;
    GetWindowRect(&placement.normal);
    placement.maximized = IsZoomed() != 0;
    wk::SaveWindowPlacement(PlacementKey(), placement);
    // Comes after the changes to the settings above, so that the new MinimizedRibbon value is
    // written with them.
    base::WriteAppParameters(nullptr);
    EndDialog(wk::IDOK);
}

} // namespace qc::ui
