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
        return s.open ? s.open(address) : wk::ShellOpen(address);
    }
};

void RegisterConverterSiteLink() {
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
    const base::CApplicationBase* app = base::CApplicationBase::GetInstance();
    return app ? app->GetCurrentLanguage() : 0;
}

wk::DialogTemplate WindowTemplate(bool exportMode, const std::string& caption) {
    wk::DialogTemplate t;
    t.id = IDD_CONVERTER_WINDOW;
    t.caption = caption;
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
    case 22050:
        return kModeEditor;
    case 25011:
        return kModeDownloader;
    case 25013:
        return kModeBurner;
    case 22300:
        return kModeInformation;
    default:
        return kModeConversion;
    }
}

// Every ribbon window of the top-level window holding the window that shows the ribbon draws its
// model again, at once: the converter's own, or the editor's ribbon the export window fills.
void RedrawRibbonWindows(wk::Wnd& from, const wk::RibbonBar* ribbon) {
    wk::Wnd* top = from.GetTopLevelParent();
    std::vector<wk::HWND> pending{top ? top->m_hWnd : from.m_hWnd};
    while (!pending.empty()) {
        const wk::HWND h = pending.back();
        pending.pop_back();
        if (auto* state = wk::GetControlState<wk::RibbonWindowState>(h);
            state && state->ribbon == ribbon) {
            // The toolkit takes the new state and draws it now, not a report later.
            wk::SyncPeer(h, wk::SyncState);
            wk::PumpPaintMessages(h);
            if (wk::WindowData* d = wk::FindWindowData(h); d && d->peer)
                d->peer->Update();
        }
        if (wk::Wnd* w = wk::Wnd::FromHandle(h))
            for (const wk::HWND child : w->GetChildren())
                pending.push_back(child);
    }
}

} // namespace

// ---- the five forms

ConverterFlags FlagsOf(ConverterForm form) {
    ConverterFlags f;
    switch (form) {
    case ConverterForm::Export:
        f.exportMode = f.formatsTab = f.fixedFiles = true;
        break;
    case ConverterForm::Converter:
        f.dvdDrives = f.addFiles = f.devicesTab = f.formatsTab = f.burner = true;
        break;
    case ConverterForm::Stabilization:
        f.dvdDrives = f.addFiles = f.formatsTab = f.stabilization = true;
        break;
    case ConverterForm::Downloader:
        f.formatsTab = f.burner = f.downloader = true;
        break;
    case ConverterForm::Burner:
        f.burner = true;
        break;
    }
    return f;
}

UINT ToolTextId(ConverterForm form) {
    switch (form) {
    case ConverterForm::Converter:
        return 24545;
    case ConverterForm::Stabilization:
        return 24549;
    case ConverterForm::Downloader:
        return 24546;
    case ConverterForm::Burner:
        return 24544;
    default:
        return 0;
    }
}

std::string ToolCaption(const std::string& menuText) {
    std::string caption = "Zarnik " + menuText;
    bool wordStart = true;
    for (char& c : caption) {
        if (wordStart && std::islower(static_cast<unsigned char>(c)))
            c = char(std::toupper(static_cast<unsigned char>(c)));
        wordStart = c == ' ';
    }
    return caption;
}

std::string PlacementKeyOf(ConverterForm form) {
    switch (form) {
    case ConverterForm::Converter:
        return "CMainDlgConverter";
    case ConverterForm::Stabilization:
        return "CMainDlgVideoStab";
    case ConverterForm::Downloader:
        return "CMainDlgDownloader";
    case ConverterForm::Burner:
        return "CMainDlgBurner";
    default:
        return "CMainDlg";
    }
}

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
    if (m_Options.layoutKey.empty())
        m_Options.layoutKey = PlacementKeyOf(m_Form);
}

CMainDlg::~CMainDlg() {
    if (m_pDrives)
        m_pDrives->Stop();
}

BOOL CMainDlg::CreateExportWindow(wk::Wnd* owner) {
    return CreateIndirect(WindowTemplate(true, ""), owner);
}

void CMainDlg::SetTaskRunning(int bit, bool running) {
    if (bit < 0 || bit > 3)
        return;
    if (running)
        m_pActivity->fetch_or(1u << bit);
    else
        m_pActivity->fetch_and(~(1u << bit));
}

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
        m_pCommandBars = std::make_unique<wk::CommandBars>(this);
        QC_LOG_INFO("Initializing CommandBars: %i", 1);
        CreateStatusBar();
        QC_LOG_INFO("Init Ribbon: start");
        BuildRibbon();
        QC_LOG_INFO("Init Ribbon: done");
    }
    // The profile manager: the stabilisation tool has its own.
    m_pProfileManager = ProfileSource() ? ProfileSource()(m_Form) : nullptr;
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
    m_bInitialized = true;

    if (!m_Flags.exportMode && m_pRibbonBar) {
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
        SetTimer(kPollTimer, 500);
        m_bPollTimer = true;
    }
    if (m_Flags.dvdDrives) {
        m_pDrives = std::make_unique<CDriveWatcher>(
            m_pDriveEnumerator ? std::move(m_pDriveEnumerator) : CreateSystemDriveEnumerator());
        m_pDrives->Start(m_hWnd);
    }
    return TRUE;
}

void CMainDlg::CreateConversionPanel() {
    m_pConverterPanel = std::make_unique<CTessalonPanel>();
    m_pConverterPanel->CreatePanel(this, this, m_pProfileManager);
    m_pConverterPanel->ShowWindow(wk::SW_SHOW);
    if (m_Flags.burner && !m_Flags.exportMode && !m_pBurner) {
        m_pBurner = std::make_unique<burner::CBurnerPanel>();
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
        m_pListDrop = std::make_unique<CListDrop>(*this);
        m_pListDrop->target.Register(m_pConverterPanel->GetFileList().m_hWnd, m_pListDrop.get());
    }
    QC_LOG_INFO("init video converter: done");
    if (m_Flags.exportMode) {
        dlg::Show(*m_pConverterPanel, IDC_TOGGLE_INFO, false);
        m_pConverterPanel->EnableControls(true);
    }
    LayoutPanels();
}

void CMainDlg::CreateStatusBar() {
    if (!m_wndStatusBar.Create(this, wk::WS_CHILD | wk::WS_VISIBLE, 59393))
        return;
    const UINT panes[4] = {0, 0, 0, 0};
    m_wndStatusBar.SetIndicators(panes, 4);
    m_wndStatusBar.SetPaneInfo(0, 0, wk::SBPS_STRETCH, 0);
    const int widths[4] = {0, 170, 170, 180};
    for (int i = 1; i < 4; ++i)
        m_wndStatusBar.SetPaneInfo(i, 0, 0, widths[i] * wk::Dpi().x / 96);
    QC_LOG_INFO("Init status bar: done");
}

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
    if (workW <= 0 || workH <= 0)
        workW = wk::GetSystemMetrics(wk::SM_CXSCREEN),
        workH = wk::GetSystemMetrics(wk::SM_CYSCREEN);
    int width = wr.right - wr.left;
    const int wide = 960 * wk::Dpi().x / 96;
    if (workW > wide)
        width = wide;
    else if (workW > 800)
        width = workW - 40;
    // Wide enough for every group of the ribbon where the screen has the room.
    RECT client{};
    GetClientRect(&client);
    const int frame = (wr.right - wr.left) - (client.right - client.left);
    if (const int ribbon = m_wndRibbon.GetIdealWidth(); ribbon > 0)
        width = std::max(width, std::min(ribbon + frame, workW));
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
    auto& params = settings::GetAppParams();
    wk::CommandBars& bars = *m_pCommandBars;
    RegisterRibbonControls();
    bars.SetMenuLoader([](UINT id) -> std::unique_ptr<wk::Menu> {
        auto menu = LoadMenuResource(id);
        return menu ? std::make_unique<wk::Menu>(std::move(*menu)) : nullptr;
    });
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
    const bool english = LanguageId() == 0;
    auto add = [&](wk::CommandBar* bar, int kind, UINT id, int style, bool beginGroup = false,
                   int width = 0, const char* className = nullptr) -> wk::BarControl* {
        if (!bar)
            return nullptr;
        wk::BarControl* c = className ? bar->AddOfClass(className, kind, id, CaptionOf(id))
                                      : bar->Add(kind, id, CaptionOf(id));
        if (!c)
            return nullptr;
        c->SetTooltip(TooltipOf(id));
        c->SetDescription(TooltipOf(id));
        c->SetStyle(style);
        c->SetBeginGroup(beginGroup);
        if (width > 0)
            c->SetWidth(width * wk::Dpi().x / 96);
        if (kind == wk::ControlGallery || kind == wk::ControlComboBox)
            galleries->OnControlAdded(bar, c);
        return c;
    };
    const int B = wk::ControlButton, Lg = wk::ButtonIconAndCaptionBelow;
    auto tab = [&](int slot, UINT id) {
        m_Tabs[size_t(slot)] = ribbon.AddTab(id, Text(id));
        return m_Tabs[size_t(slot)];
    };
    // The tools' run button: the export's id, with the words of Start conversion (no project
    // is exported here; "Export project" named one).
    auto runButton = [&](wk::CommandBar* g) {
        if (wk::BarControl* c = add(g, B, kExportButton, Lg, false, english ? 64 : 0)) {
            c->SetCaption(CaptionOf(kStartConversion));
            c->SetTooltip(TooltipOf(kStartConversion));
            c->SetDescription(TooltipOf(kStartConversion));
        }
    };
    auto exportGroup = [&](wk::RibbonTab* t) {
        wk::RibbonGroup* g = t->AddGroup(25008, Text(25008));
        g->SetControlsCentering(true);
        runButton(g);
    };
    const bool stabFirst = m_Flags.stabilization;
    if (stabFirst) {
        wk::RibbonTab* t = tab(TabStabilization, 25070);
        wk::RibbonGroup* g = t->AddGroup(25071, Text(25071));
        // Each edit follows a label with its caption: the edits of the ribbon show no label of
        // their own.
        // Three rows a column: a column of three labels, then the column of their edits.
        const UINT edits[9] = {28431, 28432, 28433, 28440, 28445, 28446, 28434, 28456, 28461};
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row)
                if (wk::BarControl* label =
                        g->Add(wk::ControlLabel, 0, CaptionOf(edits[column * 3 + row])))
                    label->SetStyle(wk::ButtonCaption);
            for (int row = 0; row < 3; ++row)
                add(g, wk::ControlEdit, edits[column * 3 + row], wk::ButtonCaption, false, 70);
        }
        bool first = true;
        for (UINT id : {28457u, 28462u, 28465u, 28441u, 28447u, 28450u, 28453u, 28470u}) {
            const StabSetting* s = FindStabSetting(id);
            std::vector<unsigned> items(s->items.begin(), s->items.end());
            if (wk::BarControl* combo =
                    galleries->AddComboGallery(g, id, id + 1000, items, 140, 140)) {
                combo->SetBeginGroup(first);
                combo->SetStyle(wk::ButtonCaption);
                combo->SetCaption(CaptionOf(id));
                combo->SetTooltip(CaptionOf(id));
                combo->SetDescription(DescriptionOf(id).empty() ? TooltipOf(id) : TooltipOf(id));
            }
            first = false;
        }
        wk::RibbonGroup* controls = t->AddGroup(25072, Text(25072));
        add(controls, B, kResetStab, Lg);
        runButton(controls);
        m_nStartSlot = TabStabilization;
    }
    if (m_Flags.devicesTab) {
        wk::RibbonTab* t = tab(TabDevices, 25003);
        wk::RibbonGroup* g = t->AddGroup(25004, Text(25004));
        for (int d : kShownDevices) {
            const UINT id = ID_FIRST_DEVICE + UINT(d);
            if (wk::BarControl* c = add(g, B, id, Lg)) {
                c->SetCaption(TooltipOf(id));
                c->SetDescription(DescriptionOf(id));
            }
        }
        exportGroup(t);
    }
    if (m_Flags.formatsTab) {
        wk::RibbonTab* t = tab(TabFormats, 25005);
        wk::RibbonGroup* devices = t->AddGroup(25004, Text(25004));
        add(devices, wk::ControlGallery, kDeviceGallery, wk::ButtonAutomatic, false, 380);
        int buttons = 0;
        for (int d : kShownDevices) {
            wk::RibbonGroup* g = t->AddGroup(25006, Text(25006));
            g->SetControlsCentering(true);
            for (int f : ConverterDevices()[size_t(d)].formats)
                if (wk::BarControl* c = add(g, B, FormatCommand(f), Lg)) {
                    ++buttons;
                    // A format this build cannot write says why (it stays greyed).
                    if (std::string why; !profiles::FormatHasWriter(f, &why)) {
                        c->SetTooltip(TooltipOf(FormatCommand(f)) + "\n" + why);
                        c->SetDescription(why);
                    }
                }
            g->SetVisible(false);
            m_pFormatGroups[size_t(d)] = g;
        }
        exportGroup(t);
        if (buttons < 2)
            t->SetVisible(false);
    }
    tab(TabEditor, 22050);
    {
        wk::RibbonTab* t = tab(TabConversion, 25007);
        wk::RibbonGroup* g = t->AddGroup(25008, Text(25008));
        g->SetControlsCentering(true);
        auto label = [&](UINT id, const std::string& caption, bool begin) {
            if (wk::BarControl* c = add(g, wk::ControlLabel, id, wk::ButtonCaption, begin))
                c->SetCaption(caption);
        };
        label(21015, Text(21015) + ": 00/00", false);
        label(21016, Text(21016) + ": 00:00:00/00:00:00", false);
        add(g, wk::ControlProgress, 21019, wk::ButtonAutomatic, false,
            LanguageId() == 1 ? 220 : 176);
        label(21018, Text(21018) + ": -", true);
        label(21017, Text(21017) + ": 00:00:00/00:00:00", false);
        add(g, wk::ControlProgress, 21021, wk::ButtonAutomatic, false,
            wk::GetSystemMetrics(wk::SM_CXSCREEN) <= 1200 ? 280 : 340);
        for (UINT id : {21022u, 21023u, 21024u})
            label(id, "-", id == 21022);
        add(g, wk::ControlCheckBox, kPreviewCheck, wk::ButtonCaption, true);
        add(g, wk::ControlCheckBox, kShutdownCheck, wk::ButtonCaption);
        add(g, B, kStartConversion, Lg, true);
        if (auto* c = add(g, wk::ControlSplitButtonPopup, kStopConversion, Lg))
            c->SetVisible(false);
        if (auto* c = add(g, wk::ControlSplitButtonPopup, kContinueConversion, Lg))
            c->SetVisible(false);
    }
    if (m_Flags.downloader) {
        // The downloader's page is filled by the downloader; its tab holds its commands.
        wk::RibbonTab* t = tab(TabDownloader, 25011);
        wk::RibbonGroup* g = t->AddGroup(25012, Text(25012));
        add(g, wk::ControlEdit, 25060, wk::ButtonCaption, false, 650);
        if (auto* c = add(g, wk::ControlEdit, 25062, wk::ButtonCaption, false, 650))
            c->SetEditText(settings::GetAppParams().WebOutputFolder);
        add(g, B, 25061, wk::ButtonIconAndCaption, true);
        add(g, B, 25063, wk::ButtonIconAndCaption);
        m_nStartSlot = TabDownloader;
    }
    if (m_Flags.burner) {
        wk::RibbonTab* t = tab(TabBurner, 25013);
        wk::RibbonGroup* types = t->AddGroup(25014, Text(25014));
        add(types, B, 25041, Lg);
        add(types, B, 25042, Lg);
        wk::RibbonGroup* files = t->AddGroup(25015, Text(25015));
        for (UINT id : {25028u, 25029u, 25030u, 25032u, 25033u})
            add(files, B, id, Lg, id == 25032);
        wk::RibbonGroup* disc = t->AddGroup(25016, Text(25016));
        add(disc, B, 25050, Lg);
        add(disc, B, 25051, Lg);
        if (auto* c = add(disc, B, 25052, Lg))
            c->SetVisible(false);
    }
    {
        wk::RibbonTab* t = tab(TabInformation, 22300);
        wk::RibbonGroup* g = t->AddGroup(22301, Text(22301));
        g->SetControlsCentering(true);
        add(g, wk::ControlLogo, 129, wk::ButtonAutomatic, false, 0, "CLogoControlBitmap");
        add(g, B, kAboutCmd, Lg, false, english ? 56 : 0);
        add(g, B, kUpdates, Lg, false, english ? 56 : 0);
        // The links of the main window's information tab: the maker's site, support, privacy.
        RegisterConverterSiteLink();
        RegisterMarkupButtonClass();
        if (auto* site = add(g, wk::ControlHyperlink, 22304, wk::ButtonCaption, true, 0,
                             "CTessalonSiteControlHyperlink")) {
            auto fill = [](std::string text, const char* name) {
                for (size_t at; (at = text.find("%s")) != std::string::npos;)
                    text.replace(at, 2, name);
                return text;
            };
            site->SetCaption(fill(CaptionOf(22304), "Tolvane"));
            site->SetTooltip(fill(CaptionOf(22304), "Tolvane"));
            site->SetDescription(fill(TooltipOf(22304), "Tolvane LLC"));
        }
        add(g, wk::ControlHyperlink, 22302, wk::ButtonCaption, false, 0, "CEmailControlHyperlink");
        add(g, wk::ControlHyperlink, 22299, wk::ButtonCaption, false, 0,
            "CPrivacyControlHyperlink");
    }
    if (wk::BarControl* about = ribbon.Add(wk::ControlButton, kAboutCmd, CaptionOf(kAboutCmd)))
        about->SetStyle(wk::ButtonIcon);
    ribbon.SetSelChangingHook([this](wk::RibbonTab* next) { return OnTabChanging(next); });
    if (!m_wndRibbon.Create(m_pRibbonBar, this))
        QC_LOG_ERROR("The converter ribbon window could not be created");
}

void CMainDlg::RefreshCommandBars() {
    if (m_wndRibbon.m_hWnd) {
        m_wndRibbon.UpdateCommandUI();
        m_wndRibbon.Refresh();
    }
}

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
    PostMessage(WM_CONVERTER_TAB_SHOWN, 0, 0);
    OnTabChanged();
    return true;
}

void CMainDlg::OnTabChanged() {
    EnableEditorTab(true);
}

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

void CMainDlg::SetProgressTexts(const ProgressTexts& texts) {
    m_Progress = texts;
    wk::RibbonBar* ribbon = m_Flags.exportMode ? m_ExportHost.ribbon : m_pRibbonBar;
    if (!ribbon)
        return;
    const std::pair<UINT, const std::string*> labels[] = {
        {21015, &m_Progress.filesCount},   {21016, &m_Progress.totalDuration},
        {21017, &m_Progress.fileDuration}, {21018, &m_Progress.currentFile},
        {21022, &m_Progress.speed},        {21023, &m_Progress.elapsed},
        {21024, &m_Progress.remaining}};
    bool changed = false;
    for (const auto& [id, text] : labels)
        if (wk::BarControl* c = ribbon->FindControl(id))
            if (!text->empty() && c->GetCaption() != *text) {
                c->SetCaption(*text);
                changed = true;
            }
    for (const auto& [id, pos] :
         {std::pair{21019u, m_Progress.totalPercent}, std::pair{21021u, m_Progress.filePercent}})
        if (wk::BarControl* c = ribbon->FindControl(id); c && c->GetPos() != pos) {
            c->SetPos(pos);
            changed = true;
        }
    // The window showing the ribbon draws the new texts and bars now, while the run goes on.
    if (changed)
        RedrawRibbonWindows(*this, ribbon);
}

void CMainDlg::ShowFormatGroup(int device) {
    auto& groups = m_Flags.exportMode ? m_ExportHost.formatGroups : m_pFormatGroups;
    for (int d = 0; d < kDeviceCount; ++d)
        if (groups[size_t(d)])
            groups[size_t(d)]->SetVisible(d == device);
    // A device offering one format has no format choice to show.
    if (!m_Flags.exportMode && m_Tabs[TabFormats] && m_pFormatGroups[size_t(device)]) {
        const bool several = ConverterDevices()[size_t(device)].formats.size() >= 2;
        (void)several;
    }
    if (m_wndRibbon.m_hWnd)
        m_wndRibbon.Refresh();
}

// ---- layout

void CMainDlg::LayoutPanels() {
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
            const int h = std::max(int(sb.bottom - sb.top), 24 * wk::Dpi().y / 96);
            m_wndStatusBar.MoveWindow(0, client.bottom - h, client.right, h, TRUE);
            client.bottom -= h;
        }
    }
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
    if (burner)
        m_pBurner->ShowDiscInfo(0, -1);
    RefreshCommandBars();
}

// ---- the downloader's ribbon commands and ports

void CMainDlg::OnDownloaderCommand(UINT id) {
    if (!m_pDownloader)
        return;
    if (id == 25061)
        m_pDownloader->Panel().DownloadRibbonUrl();
    else if (id == 25063)
        m_pDownloader->Panel().BrowseOutputFolder();
}

void CMainDlg::OnUpdateDownloaderCommand(wk::CmdUI* ui) {
    ui->Enable(m_pDownloader && !m_pDownloader->Panel().IsRequestRunning());
}

std::string CMainDlg::GetRibbonUrl() {
    wk::BarControl* c = m_pRibbonBar ? m_pRibbonBar->FindControl(25060) : nullptr;
    return c ? c->GetEditText() : std::string();
}

void CMainDlg::SetRibbonUrl(const std::string& text) {
    if (wk::BarControl* c = m_pRibbonBar ? m_pRibbonBar->FindControl(25060) : nullptr)
        c->SetEditText(text);
    RefreshCommandBars();
}

void CMainDlg::OnOutputFolderChanged() {
    if (wk::BarControl* c = m_pRibbonBar ? m_pRibbonBar->FindControl(25062) : nullptr)
        c->SetEditText(settings::GetAppParams().WebOutputFolder);
    RefreshCommandBars();
}

bool CMainDlg::IsConverting() {
    return (GetActivity() & kActivityConverting) != 0;
}

int CMainDlg::AddFileToConverter(const std::string& path) {
    const int before = m_pProfileManager ? m_pProfileManager->GetFileCount() : 0;
    AddPaths({path});
    RefreshCommandBars();
    const int after = m_pProfileManager ? m_pProfileManager->GetFileCount() : 0;
    return after > before ? 0 : 1;
}

void CMainDlg::SelectConversionTab() {
    for (int slot : {TabConversion, TabFormats})
        if (wk::RibbonTab* t = m_Tabs[size_t(slot)]; t && t->IsVisible()) {
            m_pRibbonBar->SelectTab(m_pRibbonBar->IndexOfTab(t));
            break;
        }
    ShowPages();
}

LRESULT CMainDlg::OnTabShown(WPARAM, LPARAM) {
    ShowPages();
    return 0;
}

LRESULT CMainDlg::OnOpenEditor(WPARAM, LPARAM) {
    if (m_pConverterPanel && !Busy())
        m_pConverterPanel->OnEditVideo();
    return 0;
}

void CMainDlg::SetStatusPaneText(int pane, const std::string& text) {
    if (m_wndStatusBar.m_hWnd)
        m_wndStatusBar.SetPaneText(pane, text);
}

void CMainDlg::OnBurnerProjectType(UINT id) {
    if (m_pBurner && GetActiveMode() == kModeBurner)
        m_pBurner->SetProjectType(id == 25042 ? burner::kProjectDvd : burner::kProjectData);
    RefreshCommandBars();
}

void CMainDlg::OnUpdateBurnerProjectType(wk::CmdUI* ui) {
    const bool shown = m_pBurner && GetActiveMode() == kModeBurner && !Busy();
    ui->Enable(shown);
    ui->SetCheck(m_pBurner &&
                 m_pBurner->GetProjectType() ==
                     (ui->m_nID == 25042 ? burner::kProjectDvd : burner::kProjectData));
}

void CMainDlg::OnBurnerDiscCommand(UINT id) {
    if (m_pBurner && GetActiveMode() == kModeBurner)
        m_pBurner->SendMessage(wk::WM_COMMAND, id, 0);
    RefreshCommandBars();
}

void CMainDlg::OnUpdateBurnerDiscCommand(wk::CmdUI* ui) {
    ui->Enable(m_pBurner && GetActiveMode() == kModeBurner &&
               (ui->m_nID == 25052 || !(GetActivity() & kActivityConverting)) &&
               m_pBurner->IsDiscCommandEnabled(ui->m_nID));
}

void CMainDlg::ShowCommandBarControl(UINT id, bool show) {
    if (wk::BarControl* c = m_pRibbonBar ? m_pRibbonBar->FindControl(id) : nullptr)
        c->SetVisible(show);
}

void CMainDlg::EnableBurnerTabs(bool enable) {
    for (int slot : {TabDevices, TabFormats, TabInformation, TabDownloader, TabStabilization})
        if (m_Tabs[size_t(slot)])
            m_Tabs[size_t(slot)]->SetEnabled(enable);
}

void CMainDlg::OnSize(UINT, int, int) {
    Default();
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
    if (show && !m_pConverterPanel && m_pProfileManager && m_bInitialized)
        CreateConversionPanel();
    if (show && m_bLayoutPending) {
        m_bLayoutPending = false;
        LayoutPanels();
    }
    if (show && !m_Flags.exportMode && m_bRefreshPending.load())
        PostMessage(WM_CONVERTER_REFRESH, 0, 0);
    return r;
}

// ---- commands

void CMainDlg::OnFileCommand(UINT id) {
    // Play, Pause and Stop on the Downloader tab preview the selected task.
    if (id >= ID_PLAY_FILE && id <= ID_STOP_FILE && m_pDownloader &&
        m_pDownloader->IsWindowVisible()) {
        m_pDownloader->Panel().SendMessage(wk::WM_COMMAND, id, 0);
        return;
    }
    if (m_pBurner && m_pBurner->IsWindowVisible() && GetActiveMode() == kModeBurner) {
        m_pBurner->SendMessage(wk::WM_COMMAND, id, 0);
        return;
    }
    if (!m_pConverterPanel)
        return;
    if (id == kAddDvd && m_pDrives) {
        wk::Menu menu = m_pDrives->BuildMenu();
        RECT r{};
        GetWindowRect(&r);
        menu.TrackPopupMenu(wk::TPM_LEFTALIGN, r.left, r.top, this);
        return;
    }
    if (FileManager() && (id == ID_OPEN_FILES || id == ID_ADD_FILES)) {
        AddFiles(id == ID_OPEN_FILES);
        return;
    }
    if (FileManager() && (id == ID_ADD_FOLDER || id == ID_CREATE_DISC_FOLDER)) {
        AddFolder(false);
        return;
    }
    if (id == ID_OPEN_FILES) {
        m_pConverterPanel->OnCloseAllFiles();
        id = ID_ADD_FILES;
    }
    if (id == ID_CREATE_DISC_FOLDER)
        id = ID_ADD_FOLDER;
    m_pConverterPanel->SendMessage(wk::WM_COMMAND, id, 0);
}

void CMainDlg::OnUpdateFileCommand(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    const int mode = GetActiveMode();
    bool on = false;
    if (mode == kModeConversion && !Busy()) {
        if (id >= 25027 && id <= 25030)
            on = true;
        else if (id == kAddDvd)
            on = m_Flags.dvdDrives;
        else if (id == 25032 || id == 25033 || id == 25035)
            on = HasFiles();
    } else if (mode == kModeBurner && !Busy()) {
        on = id != kAddDvd && id != 25035 && (!m_pBurner || m_pBurner->IsCommandEnabled(id));
    }
    ui->Enable(on);
}

void CMainDlg::OnConversionCommand(UINT id) {
    if (!m_pConverterPanel)
        return;
    const bool converting = (GetActivity() & kActivityConverting) != 0;
    if ((id == kExportButton || id == kStartConversion) && !converting)
        m_pConverterPanel->PostMessage(wk::WM_COMMAND, IDC_CONVERT, 0);
    else if ((id == kStopConversion || id == 33114) && converting)
        m_pConverterPanel->SendMessage(wk::WM_COMMAND, IDC_CONVERT, 0);
    else if ((id == kContinueConversion || id == 33113) && converting)
        OnPauseConversion();
}

void CMainDlg::OnConvertButton() {
    // The conversion panel's Convert button, as the main window's export commands press it.
    if (m_pConverterPanel)
        m_pConverterPanel->SendMessage(wk::WM_COMMAND, IDC_CONVERT, 0);
    else
        OnConvertRequest();
}

void CMainDlg::OnPauseConversion() {
    if (!(GetActivity() & kActivityConverting))
        return;
    m_bPaused = !m_bPaused;
    m_ExportRun.SetPaused(m_bPaused);
    for (wk::RibbonBar* ribbon :
         {m_pRibbonBar, m_Flags.exportMode ? m_ExportHost.ribbon : nullptr}) {
        if (!ribbon)
            continue;
        if (wk::BarControl* c = ribbon->FindControl(kStartConversion))
            c->SetVisible(false);
        if (wk::BarControl* c = ribbon->FindControl(kStopConversion))
            c->SetVisible(!m_bPaused);
        if (wk::BarControl* c = ribbon->FindControl(kContinueConversion))
            c->SetVisible(m_bPaused);
    }
    RefreshCommandBars();
}

void CMainDlg::OnUpdateConversionCommand(wk::CmdUI* ui) {
    const bool burning = (GetActivity() & kActivityBurning) != 0;
    // The export window converts once the project's list is there (a press before it did
    // nothing); the converter once it lists a file.
    const bool there =
        m_Flags.exportMode ? m_ExportRun.IsAttached() && !m_ExportRun.Rows().empty() : HasFiles();
    ui->Enable(m_bInitialized && !burning && there);
}

void CMainDlg::OnDeviceGallery() {
    OnDeviceCommand(kDeviceGallery);
}

void CMainDlg::OnDeviceCommand(UINT id) {
    if (id == kDeviceGallery && m_pRibbonBar) {
        auto* gallery = dynamic_cast<wk::Gallery*>(m_pRibbonBar->FindControl(kDeviceGallery));
        const wk::GalleryItem* item = gallery && gallery->GetItems()
                                          ? gallery->GetItems()->GetItem(gallery->GetSelectedItem())
                                          : nullptr;
        if (!item)
            return;
        id = UINT(item->id);
    }
    SelectDevice(DeviceOfCommand(id));
}

void CMainDlg::SelectDevice(int device) {
    auto& params = settings::GetAppParams();
    if (device != params.UsedDevice) {
        params.UsedDevice = device;
        base::SaveAppSetting(nullptr, &params.UsedDevice, -1);
    }
    if (!m_pProfileManager)
        return;
    if (device != m_pProfileManager->GetDevice() || !m_bInitialized) {
        m_pProfileManager->SetDevice(device);
        if (m_pConverterPanel) {
            m_pConverterPanel->ApplyOutputFormatToRibbon();
            if (m_bInitialized)
                m_pConverterPanel->EnableControls(true);
        } else {
            ShowFormatGroup(device);
        }
        if (m_Tabs[TabFormats] && !m_Flags.exportMode)
            m_Tabs[TabFormats]->SetVisible(ConverterDevices()[size_t(device)].formats.size() >= 2);
    }
    AfterChoice();
}

void CMainDlg::AfterChoice() {
    if (m_pPresetWord && m_pProfileManager)
        *m_pPresetWord = PresetWordAfterChoice(*m_pPresetWord, m_pProfileManager->GetDevice(),
                                               m_pProfileManager->GetOutputFormat());
    RefreshCommandBars();
}

void CMainDlg::OnFormatCommand(UINT id) {
    if (!m_pProfileManager)
        return;
    const int format = FormatOfCommand(m_pProfileManager->GetDevice(), id);
    if (format < 0 || format == m_pProfileManager->GetOutputFormat())
        return;
    if (m_pConverterPanel)
        m_pConverterPanel->SelectOutputFormat(format);
    else
        m_pProfileManager->SelectOutputFormat(format);
    AfterChoice();
}

void CMainDlg::OnUpdateDevice(wk::CmdUI* ui) {
    if (!m_bInitialized || !m_pProfileManager) {
        ui->Enable(FALSE);
        return;
    }
    ui->Enable(!Busy());
    const int device = m_pProfileManager->GetDevice();
    if (ui->m_nID == kDeviceGallery) {
        if (auto* g = dynamic_cast<wk::Gallery*>(ui->m_pControl)) {
            g->CheckedIds().assign(1, int(ID_FIRST_DEVICE) + device);
        }
        return;
    }
    ui->SetCheck(int(ui->m_nID) - int(ID_FIRST_DEVICE) == device);
}

namespace {

// Whether this build can write the output format type at all (asked once per type).
bool FormatWritable(int format) {
    if (format < 0 || format >= profiles::kOutputFormatTypeCount)
        return true;
    static std::array<signed char, profiles::kOutputFormatTypeCount> known{};
    signed char& answer = known[std::size_t(format)];
    if (answer == 0)
        answer = profiles::FormatHasWriter(format) ? 1 : -1;
    return answer > 0;
}

} // namespace

void CMainDlg::OnUpdateFormat(wk::CmdUI* ui) {
    if (!m_bInitialized || !m_pProfileManager) {
        ui->Enable(FALSE);
        return;
    }
    bool on = !Busy();
    if (ui->m_nID == 25105 || ui->m_nID == 25106)
        on = on && m_pProfileManager->GetFormatProfileCount(int(ui->m_nID) - 25100) > 0;
    // Formats whose encoders this build lacks are not offered as if they worked.
    on = on && FormatWritable(FormatOfCommand(m_pProfileManager->GetDevice(), ui->m_nID));
    ui->Enable(on);
    ui->SetCheck(FormatCommand(m_pProfileManager->GetOutputFormat()) == ui->m_nID);
}

void CMainDlg::OnExportRibbonCommand(UINT id) {
    if (id >= ID_FIRST_DEVICE && id <= ID_LAST_DEVICE)
        OnDeviceCommand(id);
    else if (id >= ID_FIRST_FORMAT && id <= ID_LAST_FORMAT)
        OnFormatCommand(id);
}

void CMainDlg::OnUpdateExportRibbonCommand(wk::CmdUI* ui) {
    if (ui->m_nID >= ID_INFORMATION_CONVERT && ui->m_nID <= ID_INFORMATION_PAUSECONVERT)
        OnUpdateConversionCommand(ui);
    else if (ui->m_nID >= ID_FIRST_FORMAT && ui->m_nID <= ID_LAST_FORMAT)
        OnUpdateFormat(ui);
    else
        OnUpdateDevice(ui);
}

void CMainDlg::OnOption(UINT id) {
    if (id == kPreviewCheck) {
        m_bPreview = !m_bPreview;
        return;
    }
    m_bShutdownWhenDone = !m_bShutdownWhenDone;
    if (m_bShutdownWhenDone) {
        CSwitchOff dialog(this);
        if (dialog.DoModal() != wk::IDOK)
            m_bShutdownWhenDone = false;
    }
    RefreshCommandBars();
}

void CMainDlg::OnUpdateOption(wk::CmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(ui->m_nID == kPreviewCheck ? m_bPreview : m_bShutdownWhenDone);
}

void CMainDlg::OnStabControl(UINT id) {
    const StabSetting* s = FindStabSetting(id);
    wk::BarControl* c = m_pRibbonBar ? m_pRibbonBar->FindControl(id) : nullptr;
    if (!s || !c)
        return;
    if (s->kind == StabControl::Edit) {
        if (auto text = ApplyStabEdit(id, c->GetEditText()))
            c->SetEditText(*text);
    } else if (s->kind == StabControl::Combo) {
        if (wk::Gallery* g = GetComboGallery(c))
            ApplyStabCombo(id, g->GetSelectedItem());
        else
            ApplyStabCombo(id, c->GetCurSel());
    }
    RefreshCommandBars();
}

void CMainDlg::OnUpdateStabControl(wk::CmdUI* ui) {
    ui->Enable(!Busy());
    const StabSetting* s = FindStabSetting(ui->m_nID);
    wk::BarControl* c = ui->m_pControl;
    if (!s || !c)
        return;
    if (s->kind == StabControl::Edit)
        c->SetEditText(StabEditText(*s));
    else if (s->kind == StabControl::Combo)
        c->SetCurSel(int(GetStabValue(*s)));
}

void CMainDlg::OnResetStab() {
    ResetStabSettings();
    RefreshCommandBars();
}

void CMainDlg::OnUpdateRuleC(wk::CmdUI* ui) {
    ui->Enable(!Busy());
}

void CMainDlg::OnDriveCommand(UINT id) {
    if (!m_pConverterPanel)
        return;
    if (id == ID_DVD_FROM_HDD) {
        m_pConverterPanel->SendMessage(wk::WM_COMMAND, kAddDvd, 0);
        return;
    }
    const std::string path = m_pDrives ? m_pDrives->GetDvdPath(int(id - ID_FIRST_DRIVE)) : "";
    if (!path.empty())
        QC_LOG_INFO("Open DVD: %s", path.c_str());
    m_pConverterPanel->UpdateProgressCaptions(true);
    RefreshCommandBars();
    m_pConverterPanel->EnableControls(true);
}

void CMainDlg::OnUpdateDriveCommand(wk::CmdUI* ui) {
    if (!m_Flags.dvdDrives) {
        ui->ContinueRouting();
        return;
    }
    const bool idle = GetActiveMode() == kModeConversion && !Busy();
    if (ui->m_nID == ID_DVD_FROM_HDD)
        ui->Enable(idle);
    else
        ui->Enable(idle &&
                   (!m_pDrives || m_pDrives->IsDriveItemEnabled(int(ui->m_nID - ID_FIRST_DRIVE))));
}

void CMainDlg::OnInformationCommand(UINT id) {
    // The main window's shared handlers: the updater and the About box.
    if (wk::Wnd* owner = GetOwner())
        owner->SendMessage(wk::WM_COMMAND, id, 0);
}

std::string SiteAddressWithPartner(const std::string& site, const std::string& partner) {
    if (partner.empty())
        return site;
    static const char* kHex = "0123456789ABCDEF";
    std::string encoded;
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

bool CMainDlg::TakesDrops() const {
    return !m_Flags.exportMode && !m_Flags.fixedFiles && !Busy() &&
           GetActiveMode() != kModeBurner && GetActiveMode() != kModeDownloader && FileManager();
}

void CMainDlg::CListDrop::OnDragEnter(DropInfo&, DWORD, DWORD* effect) {
    *effect = owner.TakesDrops() ? wk::DROPEFFECT_COPY : wk::DROPEFFECT_NONE;
}

void CMainDlg::CListDrop::OnDragOver(DropInfo&, DWORD, DWORD* effect) {
    *effect = owner.TakesDrops() ? wk::DROPEFFECT_COPY : wk::DROPEFFECT_NONE;
}

void CMainDlg::CListDrop::OnDropFiles(DropInfo& info, DWORD, DWORD* effect) {
    if (!owner.TakesDrops()) {
        *effect = wk::DROPEFFECT_NONE;
        return;
    }
    *effect = wk::DROPEFFECT_COPY;
    // Paths that vanished or are not regular files are refused by the adding itself.
    owner.AddPaths(info.files);
}

profiles::CProfileManager* CMainDlg::FileManager() const {
    auto* port = dynamic_cast<CManagerProfiles*>(m_pProfileManager);
    return port ? &port->Manager() : nullptr;
}

void CMainDlg::AfterAdding(bool wasEmpty) {
    if (CTessalonPanel* panel = m_pConverterPanel.get()) {
        panel->RefillFileList();
        if (wasEmpty && HasFiles())
            panel->SelectSourceFile(0, true);
        panel->RefreshOutputInfo();
        panel->UpdateProgressCaptions(true);
        panel->EnableControls(true);
    }
    RefreshCommandBars();
}

void CMainDlg::AddFiles(bool replacing) {
    profiles::CProfileManager* manager = FileManager();
    if (!manager || Busy())
        return;
    COpenFileDialog d("", "", 6656, support::GetVideoFileFilter(), this);
    if (d.DoModal() != wk::IDOK)
        return;
    if (replacing)
        manager->CloseAllFiles(true);
    AddPaths(d.GetPathNames());
}

void CMainDlg::AddPaths(const std::vector<std::string>& paths) {
    profiles::CProfileManager* manager = FileManager();
    if (!manager || Busy())
        return;
    const bool wasEmpty = manager->GetFileCount() == 0;
    if (m_pConverterPanel)
        m_pConverterPanel->EnableControls(false);
    CSourceAdder& adder = SourceAdder(*manager);
    for (const std::string& path : paths)
        if (adder.AddSourceFile(path, 0) < 0)
            TaskMessageBoxSimple(nullptr, Text(23024) + "\n" + path, Text(20004), kErrorOk, this);
    AfterAdding(wasEmpty);
}

void CMainDlg::AddFolder(bool dvd) {
    profiles::CProfileManager* manager = FileManager();
    if (!manager || Busy())
        return;
    wk::FolderDialog d("-", 69, this);
    d.m_strTitle = Text(20501);
    if (d.DoModal() != wk::IDOK || d.GetPathName().empty())
        return;
    const bool wasEmpty = manager->GetFileCount() == 0;
    if (m_pConverterPanel)
        m_pConverterPanel->EnableControls(false);
    CSourceAdder& adder = SourceAdder(*manager);
    if (dvd) {
        const std::string set = CSourceAdder::FindDvdTitleSet(d.GetPathName());
        if (!set.empty() && adder.AddSourceFile(set, 0) < 0)
            TaskMessageBoxSimple(nullptr, Text(23024) + "\n" + set, Text(20004), kErrorOk, this);
    } else {
        adder.AddSourceFolder(d.GetPathName());
    }
    AfterAdding(wasEmpty);
}

CSourceAdder& CMainDlg::SourceAdder(profiles::CProfileManager& manager) {
    if (!m_pSourceAdder) {
        m_pSourceAdder = std::make_unique<CSourceAdder>(manager);
        m_pFileOpen = std::make_unique<COnFileOpen>(this);
        m_pSourceAdder->fileOpen = m_pFileOpen.get();
        m_pSourceAdder->askOpenProtected = [this] {
            return TaskMessageBoxSimple(nullptr, Text(23033), Text(20002), kConfirmYesNo, this) ==
                   wk::IDYES;
        };
        m_pSourceAdder->askIndex = [this] {
            return TaskMessageBoxSimple(nullptr, Text(23026), Text(20002), kConfirmYesNo, this) ==
                   wk::IDYES;
        };
        m_pSourceAdder->askIndexPath = [this] {
            CFileDialogEx d(false, "*.wmv", "", 2050, "Windows Media Video (*.wmv)|*.wmv||", this);
            return d.DoModal() == wk::IDOK ? d.GetPathName() : std::string();
        };
        m_pSourceAdder->showProgress = [this](const std::string& text) {
            project::IPlaybackServices* services = project::GetPlaybackServices();
            return services ? services->ShowProgress(std::intptr_t(m_hWnd), text)
                            : std::unique_ptr<project::IProjectProgress>();
        };
        m_pSourceAdder->showError = [this](int id, const std::string&) {
            TaskMessageBoxSimple(nullptr, Text(UINT(id)), Text(20004), kErrorOk, this);
        };
    }
    return *m_pSourceAdder;
}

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
        if (path.empty() || std::filesystem::exists(path, ec))
            continue;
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

LRESULT CMainDlg::OnKickIdle(WPARAM w, LPARAM l) {
    if (m_pDownloader && m_pDownloader->m_hWnd)
        m_pDownloader->OnKickIdle(w, l);
    return 0;
}

LRESULT CMainDlg::OnDeferredRefresh(WPARAM, LPARAM) {
    if (!m_bRefreshPending.exchange(0))
        return 0;
    if (m_Flags.stabilization)
        MessageBoxKey("Messages.StabilizeWarn", 0x101, this);
    RefreshCommandBars();
    return 0;
}

void CMainDlg::OnClose() {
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
    m_pActivity->fetch_or(kActivityClosing);
    m_bClosing = true;
    if (m_pDrives)
        m_pDrives->Stop();
    if (!m_Flags.exportMode) {
        SetTimer(kCloseTimer, 250);
        m_bCloseTimer = true;
    } else {
        KillTimer(kCloseTimer);
        KillTimer(kPollTimer);
    }
}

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
        params.MinimizedRibbon = m_pRibbonBar->IsRibbonMinimized() ? 1 : 0;
        if (params.MinimizedRibbon)
            m_pRibbonBar->SetRibbonMinimized(false);
    }
    wk::WindowPlacement placement;
    GetWindowRect(&placement.normal);
    placement.maximized = IsZoomed() != 0;
    wk::SaveWindowPlacement(PlacementKey(), placement);
    base::WriteAppParameters(nullptr);
    EndDialog(wk::IDOK);
}

} // namespace qc::ui
