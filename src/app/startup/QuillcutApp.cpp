#include "app/startup/QuillcutApp.h"
#include "app/startup/TemplateSets.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "app/kinds/ProgramKinds.h"
#include "app/startup/GlobalServices.h"
#include "app/startup/HandOver.h"
#include "app/startup/LutFileChooser.h"
#include "app/startup/PreviewServices.h"
#include "app/startup/SystemProbes.h"
#include "app/startup/VirtualDubServices.h"
#include "base/fonts/FontFamilyDesc.h"
#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "base/langstrings/LanguageManager.h"
#include "base/processingmode/ProcessingMode.h"
#include "base/regkey/RegistryKey.h"
#include "base/support/SupportMail.h"
#include "base/sysinfo/SystemInfo.h"
#include "base/thumbnail/ThumbnailCacheTrim.h"
#include "base/xmp/ProjectMetaTags.h"
#include "effects/nature/ParticleTemplates.h"
#include "effects/vdub/VDPlugin.h"
#include "gl/abstraction/AbstractionRenderer.h"
#include "media/profiles/ProfileManager.h"
#include "model/editorcontext/EditorOperations.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/library/TimelineThumbnailCache.h"
#include "model/objectbase/ObjectPresets.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/params/EffectHelpers.h"
#include "model/params/InputState.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/SubtitleObject.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/kernels/KernelInstaller.h"
#include "platform/crash/CrashReport.h"
#include "platform/media/classes/Create.h"
#include "platform/registry/Registry.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "settings/catalogue/TemplateInstances.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/CanvasClipboard.h"
#include "ui/canvas/Editor.h"
#include "ui/canvas/MenuChooser.h"
#include "ui/canvas/WindowKeyboardLayout.h"
#include "ui/controls/PopupCard.h"
#include "ui/cursors/CursorSet.h"
#include "ui/dialogs/CloudCredentialPrompt.h"
#include "ui/dialogs/HelpDialog.h"
#include "ui/dialogs/ObjectSettingsPorts.h"
#include "ui/dialogs/TextEditor.h"
#include "ui/keypoints/ParamTemplateDialogs.h"
#include "ui/mainwindow/CloudCheck.h"
#include "ui/mainwindow/CloudService.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/scene/SceneAdding.h"
#include "ui/scopes/ScopesQueue.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/RegistryProfile.h"
#include "ui/uihelpers/UiDetails.h"
#include "ui/wizards/FileSequenceWizard.h"

#ifndef QC_VERSION_MAJOR
#define QC_VERSION_MAJOR 0
#define QC_VERSION_MINOR 0
#define QC_VERSION_PATCH 0
#define QC_VERSION_BUILD 0
#endif

namespace qc::app {
namespace {

// The editor context's progress box: the main window's progress window, in percent.
class CEditorProgress final : public editor::IProgressPort {
public:
    CEditorProgress() : m_Box(ui::MakeTaskProgress(ui::GetMainWindow())) {
        if (m_Box)
            m_Box->SetRange(100);
    }
    ~CEditorProgress() override {
        if (m_Box)
            m_Box->Destroy();
    }
    void SetText(const std::string& text) override {
        if (m_Box)
            m_Box->SetText(text);
    }
    void SetPos(int position) override {
        if (m_Box) {
            m_Box->SetPos(position);
            m_Box->PumpMessages();
        }
    }

private:
    std::unique_ptr<ui::IProgressPort> m_Box;
};

constexpr const char* kTraceConfiguration =
    "/P7.Dir=%s P7.On=0 /P7.Sink=FileBin /P7.Pool=32768 /P7.Files=5 /P7.Roll=50mb";
constexpr const char* kRegistryKey = "Software\\Tolvane\\Quillcut";

// The main window, run by the application base while the settings object owns it.
class CModalWindowHandle : public base::IModalWindow {
public:
    explicit CModalWindowHandle(base::IModalWindow* window) : m_window(window) {}
    INT_PTR ShowModal() override {
        if (!m_window)
            throw std::runtime_error("no main window");
        return m_window->ShowModal();
    }

private:
    base::IModalWindow* m_window;
};

enum FailureKind { kNoFailure, kGeneralFailure, kCoreLibraryFailure, kMediaFileLibraryFailure };

#define QC_STR2(x) #x
#define QC_STR(x) QC_STR2(x)
constexpr const char* kBuildVersionText = QC_STR(QC_VERSION_MAJOR) "," QC_STR(
    QC_VERSION_MINOR) "," QC_STR(QC_VERSION_PATCH) "," QC_STR(QC_VERSION_BUILD);
// One version everywhere: the trace, the registry and the start page's and the outputs' tags.
static_assert(QC_VERSION_MAJOR == xmp::kProgramVersionMajor &&
                  QC_VERSION_MINOR == xmp::kProgramVersionMinor &&
                  QC_VERSION_PATCH == xmp::kProgramVersionRelease &&
                  QC_VERSION_BUILD == xmp::kProgramVersionBuild,
              "the build's version (CMakeLists.txt) and the program's tags name one version");

sysinfo::CpuFigures CpuFiguresOfContext() {
    sysinfo::CpuFigures cpu;
    const pixel::PixelEngineContext* ctx = pixel::GetPixelEngineContext();
    if (!ctx)
        return cpu;
    cpu.vendor = ctx->vendor;
    cpu.brand = ctx->brand;
    cpu.leaf1Ecx = ctx->cpuidLeaf1Ecx;
    cpu.leaf1Edx = ctx->cpuidLeaf1Edx;
    cpu.leaf7Ebx = ctx->cpuidLeaf7Ebx;
    cpu.extLeaf1Ecx = ctx->cpuidExtLeaf1Ecx;
    cpu.extLeaf1Edx = ctx->cpuidExtLeaf1Edx;
    cpu.hasExtendedLeaves = ctx->cpuidExtLeaf1Ecx || ctx->cpuidExtLeaf1Edx;
    return cpu;
}

// The message of a media library that is not registered.
void ShowLibraryNotRegistered(const char* library) {
    ui::TaskMessageBoxSimple(
        "COM object not registered",
        std::string("'") + library +
            "' library not registered. Integration of application is corrupted. Please connect "
            "with a support service or launch 'Caldor' application located at:\n"
            "c:\\Program Files\\Common Files\\Tolvane\\ActiveX\\Caldor",
        "Error", 0x201, nullptr);
}

void ShowStartFailure(int kind) {
    if (kind == kCoreLibraryFailure)
        ShowLibraryNotRegistered("zqmcore5");
    else if (kind == kMediaFileLibraryFailure)
        ShowLibraryNotRegistered("zqmmediafile5.dll");
    else
        ui::TaskMessageBoxSimple(
            nullptr,
            "Integration of application is corrupted. Please connect with a support service.",
            "Error", 0x201, nullptr);
}

} // namespace

CQuillcutApp::CQuillcutApp(std::vector<std::string> arguments)
    : CApplicationBase(kProductMutexName, "Quillcut"), m_arguments(std::move(arguments)),
      m_settings(&m_adapters, settings::GetAppParams(), &m_appWindows) {
    // --automation opens the automation channel; it is no file to open or hand over.
    const auto flag = std::find(m_arguments.begin() + (m_arguments.empty() ? 0 : 1),
                                m_arguments.end(), std::string("--automation"));
    if (flag != m_arguments.end()) {
        m_automation = true;
        m_arguments.erase(flag);
    }
    settings::SetAppSettings(&m_settings);
    m_settings.SetProfileSelectionStore(&m_profileSelection);
    m_settings.SetSplashTextHandler([this](settings::IAppWindow*, const std::string& text) {
        if (m_splashText)
            m_splashText(text);
    });
    // Object presets are numbered through the settings' template names.
    SetPresetValueMap(
        [](const std::string& key) { return settings::GetAppSettings().GetPresetValue(key); },
        [](std::int32_t value) { return settings::GetAppSettings().GetPresetKey(value); });
    media::RegisterMediaCoreObjects();
    // The transitions pool waits for the settings (the template catalogue): see initTemplates.
    RegisterProgramKinds(ProgramPools::Application);
    // The abstraction objects' renderer, made by its class id.
    qc::opengl::RegisterAbstractionRenderer();
    // The VirtualDub filter scan loads modules through the program's filter host.
    vdPluginsLib::InstallVDPluginHost();
    InstallVirtualDubServices();
    InstallLutFileChooser();
    InstallParticleTemplates();
    InstallAiEffects();
    InstallResourceFileChooser();
    // Popup messages are drawn by the markup engine.
    ui::SetPopupMarkupFactory(ui::CreateMarkupPopupPage);
    ui::InstallWindowKeyboardLayout();
    ui::InstallCanvasClipboard();
    // The key editor's template dialogs (wave shapes, fading sine).
    ui::InstallKeyTemplateDialogs();
    // The gradient, colour twist and equalizer settings behind the objects' and effects' buttons;
    // after a twist dialog the twist effects offer the templates as they are then.
    ui::InstallObjectSettingsDialogs([this] { InstallTwistTemplates(m_settings); });
    // A small address space lowers the memory thresholds to 80%.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur <= 2147483648ull) {
        m_memoryThresholds[0] = 429496730ull;
        m_memoryThresholds[1] = 644245094ull;
        m_memoryThresholds[2] = 858993459ull;
    }
}

CQuillcutApp::~CQuillcutApp() {
    scopes::InstallScopesQueue(nullptr);
    SetEncoderSettingsDocument({});
    SetGlobalMediaConfig({});
    profiles::SetProfileConfig(nullptr);
    m_pProfileConfig.Reset();
    m_pCoreDocument.Reset();
    if (settings::GetAppSettingsPointer() == &m_settings) {
        SetPresetValueMap(nullptr, nullptr);
        settings::SetAppSettings(nullptr);
    }
}

void CQuillcutApp::StartLogging() {
    if (!InitP7Log(text::Format(kTraceConfiguration, m_strLogsFolder.c_str()), FALSE))
        InitLogging("Tolvane\\Quillcut");
}

void CQuillcutApp::ReadLanguage() {
    std::uint32_t language = 0;
    auto read = [&](HKEY root) {
        CRegistryKey key;
        if (!key.Open(root, kRegistryKey, KEY_READ))
            return false;
        std::int32_t value = -1;
        DWORD length = sizeof value;
        if (!key.QueryBinary("LangID", nullptr, length, &value) || length != sizeof value ||
            value == -1)
            return false;
        language = std::uint32_t(value);
        return true;
    };
    if (!read(HKEY_CURRENT_USER) && !read(HKEY_LOCAL_MACHINE))
        language = 0;
    if (language >= std::uint32_t(GetLanguageCount()))
        language = 0;
    SetCurrentLanguage(int(language));
}

int CQuillcutApp::InitInstance() {
    InitCom(0, TRUE, TRUE);
    ReadLanguage();
    m_strVersion = kBuildVersionText;
    for (char& c : m_strVersion)
        if (c == ',')
            c = '.';

    // Logs folder: <application data>/Tolvane/Quillcut/Logs/, or Logs/ in the install folder.
    if (GetSpecialFolderPath(fsutil::CSIDL_APPDATA, m_strLogsFolder, TRUE)) {
        fsutil::AppendSubfolder(m_strLogsFolder, "Tolvane", true);
        fsutil::AppendSubfolder(m_strLogsFolder, "Quillcut", true);
    }
    fsutil::AppendSubfolder(m_strLogsFolder, "Logs", true);

    // Crash reporting keeps its reports beside the logs; nothing is ever sent.
    const int crashInstalled = crash::Install(sysinfo::InitCrashReport(
        GetInstallFolder(), GetLanguageUpperCode(), m_strVersion, m_strLogsFolder));
    crash::SetCrashCallback(&sysinfo::OnCrash, nullptr);
    const sysinfo::CpuFigures cpu = CpuFiguresOfContext();
    sysinfo::LogSystemInfo(0, &cpu, GetOsVersionRecord());

    // The trace files that were there before this run (the crash report attaches only newer ones).
    fsutil::FindFilesByMask(m_strLogsFolder, "*.trace", m_arrStartupTraceFiles);
    sysinfo::SetCrashContext({m_strLogsFolder, m_arrStartupTraceFiles, GetCurrentLanguage(), {}});
    StartLogging();
    sysinfo::NoteCrashLogFiles();
    QC_LOG_INFO("Version = %i.%i.%i.%i", QC_VERSION_MAJOR, QC_VERSION_MINOR, QC_VERSION_PATCH,
                QC_VERSION_BUILD);
    sysinfo::LogSystemInfo(1, &cpu, GetOsVersionRecord());
    // No alpha-blend hook of a drawing kit here: frames drawn by the window manager stay off.
    QC_LOG_INFO("bAllowDwm = %i, pfnAlphaBlend = %p", 0, static_cast<void*>(nullptr));

    const bool toolkit = m_toolkitStart ? m_toolkitStart() : wk::App::Get() != nullptr;
    if (!toolkit)
        QC_LOG_WARNING("No window toolkit: windows cannot be shown");
    if (wk::App* windows = wk::App::Get())
        ui::UseRegistryProfile(*windows);
    StartGlobalServices(&m_stringSource);
    SetProcessingModeResolver(&ResolveProcessingMode);
    SetInputState(&m_windowInputState);
    SetDpiService(std::make_shared<ui::CWindowDpiService>());

    QC_LOG_INFO("InstanceAlreadyExists = %i", InstanceExists());
    if (InstanceExists()) {
        HandOverCommandLine(m_arguments);
        m_settings.ResetToolkitTheme();
    } else {
        int failureKind = kNoFailure;
        const bool allInited = RunStartChain(failureKind);
        QC_LOG_INFO("All inited = %i", allInited ? 1 : 0);
        if (allInited)
            RunWindows();
        else
            ShowStartFailure(failureKind);

        thumbnail::TrimThumbnailCache(
            settings::GetAppParams().AppDataPath,
            std::uint64_t(std::max(0, settings::GetAppParams().StoryboardFileCacheLimit)));
        SetEncoderSettingsDocument({});
        SetGlobalMediaConfig({});
        m_settings.GetOpenGL().SetDeviceListener(nullptr);
        InstallProgramMediaServices({});
        m_settings.Done();
        RemovePreviewServices();
        profiles::SetProfileConfig(nullptr);
        m_pProfileConfig.Reset();
        m_pCoreDocument.Reset();
    }

    SetInputState(nullptr);
    SetDpiService(nullptr);
    SetProcessingModeResolver(nullptr);
    StopGlobalServices();
    if (m_toolkitStop)
        m_toolkitStop();
    base::CloseLogging(this);
    if (crashInstalled == 0)
        crash::Uninstall();
    return 0;
}

bool CQuillcutApp::RunStartChain(int& failureKind) {
    failureKind = kGeneralFailure;
    m_settings.InitConfig();
    // The publisher configuration shows the handle offsets of curve points in the grid.
    SetControlPointRowsShown(m_settings.HasCustomConfig());
    library::SetThumbnailResourceLimit(settings::GetAppParams().StoryboardResourceLimit);
    const bool projects = m_settings.InitProjectManager();
    QC_LOG_INFO("InitProjectManager = %i", projects ? 1 : 0);
    if (!projects)
        return false;
    const bool pictures = m_settings.InitGDIObjects();
    QC_LOG_INFO("InitGDIObjects = %i", pictures ? 1 : 0);
    if (!pictures)
        return false;
    const int initialized = Initialize();
    QC_LOG_INFO("Initialize = %i", initialized);
    if (!initialized)
        return false;
    QC_LOG_INFO("InitProxyManager = %i", 0);
    const bool cache = m_settings.InitGlobalCache();
    QC_LOG_INFO("InitGlobalCache = %i", cache ? 1 : 0);
    if (!cache)
        return false;

    settings::AppParams& params = settings::GetAppParams();
    if (params.UseHWProcessing)
        m_settings.GetOpenGL().StartWithApplication(params);

    pixel::CStripeExecutor* executor = pixel::CStripeExecutor::GetInstance();
    QC_LOG_INFO("InitSliceProcessingThreads = %i", executor && executor->StartWorkers() ? 1 : 0);
    const int drawing = m_settings.GetRenderingThreads().StartCachingThreads(
        std::int32_t(GetOsVersionRecord().siSysInfo.dwNumberOfProcessors));
    QC_LOG_INFO("InitDrawingThreads = %i", drawing);
    if (!drawing)
        return false;
    InstallProgramWavePeaks(m_settings.GetRenderingThreads());
    // Rendered pictures of watched objects and of the whole scene reach the scopes.
    scopes::InstallScopesQueue(&m_settings.GetRenderingThreads().GetHistogramService());
    // The video objects and the project players pre-read, draw on the device and watch memory
    // through the running services (the relief threshold: below it the projects free media).
    InstallProgramMediaServices({&m_settings.GetRenderingThreads().GetPreRender(),
                                 m_settings.GetOpenGL().GetGLDevice(), params.OpenGLDeviceName,
                                 m_memoryThresholds[1]});
    // A device started later on request reaches the video objects when it starts, and leaves
    // them before it stops.
    m_settings.GetOpenGL().SetDeviceListener(HandOverProgramDevice);
    // Plain texts and callouts edit their text and mode in the text editor dialog.
    TextObjectServices textServices = GetTextObjectServices();
    textServices.EditPlainText = [](std::string& text, int& mode) {
        ui::CTextEditor dialog(wk::AfxGetMainWnd());
        dialog.m_strText = text;
        dialog.m_nMode = mode;
        const int result = int(dialog.DoModal());
        if (result == wk::IDOK) {
            text = dialog.m_strText;
            mode = dialog.m_nMode;
        }
        return result;
    };
    // Subtitle objects edit their text, encoding and file in the dialog's subtitle mode.
    textServices.EditSubtitles = [](std::string& text, int& encoding, std::string& path) {
        ui::CTextEditor dialog(wk::AfxGetMainWnd());
        dialog.m_strText = text;
        dialog.m_nMode = 1;
        dialog.m_bHideMode = true;
        dialog.m_nCodePageChoice = encoding;
        dialog.m_strLoadedPath = path;
        const int result = int(dialog.DoModal());
        if (result == wk::IDOK) {
            text = dialog.m_strText;
            encoding = dialog.m_nCodePageChoice;
            path = dialog.m_strLoadedPath;
        }
        return result;
    };
    // Subtitle markers show in the timeline window when one is open: the object's row takes its
    // marks anew, and without a row the timeline is built again.
    textServices.HasTimeline = [] { return editor::GetEditorContext().GetTimeline() != nullptr; };
    textServices.ShowObjectMarkers = [](CBaseObject* object) {
        editor::IEditorTimeline* timeline = editor::GetEditorContext().GetTimeline();
        if (!timeline)
            return;
        if (object && timeline->HasTrackBlock(object)) {
            timeline->RebuildZoneMarks(object);
            timeline->RefreshReport();
        } else {
            timeline->RebuildReport();
        }
    };
    // Text objects reach the scene window's canvas: its removal of an emptied auto-delete text
    // (posted with the object's id, so an object gone meanwhile is simply not found), the mouse
    // position for the overflow bars, and redrawing.
    const auto canvas = []() -> ui::CEditor* {
        auto* editor = dynamic_cast<ui::CEditor*>(editor::GetEditorContext().CanvasEditor);
        return editor && editor->IsWindow() ? editor : nullptr;
    };
    textServices.PostDeleteRequest = [canvas](int objectId) {
        if (ui::CEditor* editor = canvas(); editor && objectId > 0)
            editor->PostMessage(ui::WM_OBJECT_ACTION, WPARAM(objectId), 48);
    };
    textServices.HasCanvas = [canvas] { return canvas() != nullptr; };
    textServices.CursorInCanvas = [canvas] {
        POINT p{-1, -1};
        if (ui::CEditor* editor = canvas(); editor && wk::GetCursorPos(&p))
            editor->ScreenToClient(&p);
        return p;
    };
    textServices.RedrawCanvas = [canvas] {
        if (ui::CEditor* editor = canvas())
            editor->RedrawCanvas();
    };
    textServices.RedrawEditor = [canvas](CBaseObject*) {
        if (ui::CEditor* editor = canvas())
            editor->RedrawCanvas();
    };
    textServices.UpdateCommandBars = [] {
        if (auto* main = dynamic_cast<ui::CQuillcutMainDlg*>(ui::GetMainWindow()))
            main->UpdateCommandBars();
    };
    SetTextObjectServices(textServices);
    // A subtitle object made from a file takes its text, path and code page, and gives back
    // the end of its items as the new object's duration.
    qc::ui::SetSubtitleTextSink(
        [](CBaseObject* object, const std::string& text, const std::string& path, int codePage) {
            auto* subtitles = dynamic_cast<CSubtitleObject*>(object);
            if (!subtitles)
                return -1;
            subtitles->m_text = text;
            subtitles->m_sourcePath = path;
            subtitles->m_encoding = SubtitleEncodingOfCodePage(codePage);
            return subtitles->ParseSubtitleItems();
        });

    media::Ref<media::IIOCore> core;
    const media::Result coreResult = media::create(media::CLSID_IOCore, core);
    QC_LOG_INFO("Init IOCore = 0x%.8X", unsigned(coreResult));
    if (!core) {
        failureKind = kCoreLibraryFailure;
        return false;
    }
    core.Reset();
    media::Ref<media::Object> mediaFile;
    const media::Result fileResult = media::create(media::CLSID_MediaFile, mediaFile);
    QC_LOG_INFO("Init IMediaFileTemplate = 0x%.8X", unsigned(fileResult));
    if (!mediaFile) {
        failureKind = kMediaFileLibraryFailure;
        return false;
    }
    mediaFile.Reset();
    // The audio output stands where the start probed DirectSound: it never fails the start.
    QC_LOG_INFO("Init DirectSoundCreate8 = 0x%.8X", unsigned(ProbeAudioOutput()));
    failureKind = kNoFailure;
    return true;
}

void CQuillcutApp::RunWindows() {
    // The program's messages are shown as task dialogs or, with the popup flag, as popups.
    ui::InstallTaskMessagePresenter();
    // Menus the model asks for (an effect's region commands) open over the main window.
    qc::canvas::InstallWindowMenuChooser();
    ui::ProductInfo product;
    product.version = m_strVersion;
    if (!GetResourceModule().empty()) {
        // The language's own long texts sit beside its string table, in a folder of its name.
        std::filesystem::path module(GetResourceModule());
        product.languageTextFolder = (module.parent_path() / module.stem() / "TEXT").string();
    }
    product.writeToSupport = [this] {
        support::SendSupportMail(
            support::CollectSupportMailInfo(m_strVersion, GetOsVersionRecord(), std::string()));
    };
    ui::SetProductInfo(std::move(product));
    m_recentFiles = settings::LoadRecentFileList(16);
    CScreenSaverGuard screenSaver;
    const bool screenSaverActive = screenSaver.SuspendIfActive();
    QC_LOG_INFO("bUseScreenSaver = %i", screenSaverActive ? 1 : 0);

    m_appWindows.SetMainWindowFactory(m_mainWindowFactory
                                          ? m_mainWindowFactory
                                          : [this]() -> std::unique_ptr<base::IModalWindow> {
        // Without the product lock this instance cannot tell whether it is the only one, so it
        // takes no hand-over.
        auto host = std::make_unique<ui::CMainWindowHost>([this] { SetOrderlyCloseFlag(); },
                                                          GetProductLockError().empty());
        ui::CQuillcutMainDlg& dialog = host->GetDialog();
        dialog.SetCloseRequestProbe([this] { return m_closeRequested.load(); });
        dialog.SetServices(MakeMainWindowServices());
        if (m_automation)
            dialog.EnableAutomation();
        return host;
    });
    // Locale names are shown in the interface language.
    std::string culture = GetLanguageCulture(GetCurrentLanguage());
    std::replace(culture.begin(), culture.end(), '-', '_');
    m_settings.SetInterfaceLocale(culture);
    // The scene preview plays through the media layer's player.
    InstallPreviewServices([this](bool pause) {
        if (pause)
            m_settings.GetRenderingThreads().PauseCaching();
        else
            m_settings.GetRenderingThreads().ResumeCaching();
    });
    bool windows = false;
    try {
        windows = m_settings.InitWindows();
    } catch (...) {
        windows = false;
    }
    QC_LOG_INFO("bInitWindows = %i", windows ? 1 : 0);
    BOOL ran = FALSE;
    if (windows) {
        // The main window's services start in its initialisation.
        // The settings object keeps the main window; the run goes through a handle on it.
        SetMainWindow(std::make_unique<CModalWindowHandle>(
            ui::CAppWindows::GetModalWindow(m_settings.GetMainWindow())));
        ran = RunMainWindow(nullptr);
        ReleaseMainWindow();
    }
    if (!windows || !ran) {
        QC_LOG_INFO("Process is terminated = %d", int(m_bOrderlyClose.load()));
        if (!m_bOrderlyClose.load()) {
            crash::GenerateErrorReport("exception code 1234");
            // The report's callback closed the logging to attach the files: the shut-down goes on
            // in a new trace file.
            StartLogging();
        }
    }
    screenSaver.Restore();
}

ui::MainWindowServices CQuillcutApp::MakeMainWindowServices() {
    ui::MainWindowServices services;
    services.initServices = [this] {
        const std::int32_t result = m_settings.InitMainWindowServices();
        // The converter's destinations start their joiners with the encoder settings document.
        if (result)
            SetEncoderSettingsDocument(
                media::Ref<media::Object>(m_settings.GetApplySettings().Get()));
        return int(result);
    };
    services.setSplashText = [this](std::function<void(const std::string&)> show) {
        m_splashText = std::move(show);
    };
    services.saveSettings = [this] {
        m_registry.SaveRegistrySettings();
        m_registry.SaveParamsToXML();
    };
    services.toolStyles = m_registry.m_ToolsStyles;
    services.appFolder = GetInstallFolder();
    // The start's online checks (the cloud availability and the updater): never in an unattended
    // run, and without a configured network only towards a service host on this machine.
    const bool unattended = ui::IsUnattendedRun(), network = ui::HasConfiguredNetwork();
    const std::string& cloudHost = settings::GetAppParams().CloudServiceHost;
    if (ui::OnlineChecksAllowed(cloudHost, unattended, network))
        services.cloudHost = cloudHost;
    services.updaterCheck = !unattended && network;
    QC_LOG_INFO("Online checks: cloud %s, updater %s",
                services.cloudHost.empty() ? "off" : services.cloudHost.c_str(),
                services.updaterCheck ? "on" : "off");
    // The template sets the main window loads at start, their texts on the start picture.
    services.initTemplates = [this] {
        static settings::IAppWindow startPicture;
        catalogue::Environment().language = GetCurrentLanguage();
        catalogue::Environment().serviceBase = m_registry.m_strTemplateServiceURL;
        effects::nature::SetParticleTemplateSetUrl(m_registry.m_strTemplateServiceURL.empty()
                                                       ? std::string()
                                                       : m_registry.m_strTemplateServiceURL +
                                                             "/v3/Particles/Particles.vproj");
        const bool loaded =
            m_settings.InitTemplates(m_splashText ? &startPicture : nullptr, [this] {
                InstallAudioPresets(m_settings, GetInstallFolder() + "Templates/AudioVis/");
            });
        InstallTwistTemplates(m_settings);
        InstallUserLutList(m_settings);
        InstallTemplateSets(m_settings);
        // Template transitions of saved projects link to the scenes of the settings' global
        // cache, made from the catalogue's templates.
        static catalogue::CTemplateTransitionServices transitions(
            [this] { return m_settings.m_TemplateCatalogue; },
            [this] { return m_settings.GetAuxiliaryProject().Get(); });
        InstallProgramPools(&transitions);
        return loaded;
    };
    // The five-minute housekeeping: the cache's scenes no open project's transitions use go.
    services.project.purgeTemplateScenes = [this] {
        project::CProject* cache = m_settings.GetAuxiliaryProject().Get();
        project::CProjectsManager* manager = m_settings.GetProjectsManager();
        if (!cache || !manager || manager->IsMoveMapMode() || cache->GetScenes().empty())
            return;
        std::vector<std::string> names;
        for (int i = 0; i < manager->GetProjectCount(); ++i)
            if (project::ProjectRef p = manager->GetProjectAt(i))
                for (const project::SceneRef& ref : p->GetScenes())
                    if (auto* scene = dynamic_cast<project::CScene*>(ref.Get())) {
                        std::vector<project::TransitionPoolEntry> used;
                        scene->CollectTransitionUsages(used, false);
                        for (const project::TransitionPoolEntry& e : used)
                            names.push_back(e.nodeUid);
                    }
        catalogue::PurgeUnusedTransitionScenes(*cache, names);
    };
    services.arguments = m_arguments;
    services.showAbout = [](wk::Wnd* parent, bool privacyFirst) {
        ui::ShowAboutBox(parent, privacyFirst);
    };
    services.contactSupport = [] {
        if (ui::GetProductInfo().writeToSupport)
            ui::GetProductInfo().writeToSupport();
    };
    services.screen = SIZE{m_nScreenWidth, m_nScreenHeight};
    services.galleryInput = [this](ui::RibbonGalleryInput& in) {
        in.defaultPenThemes = m_registry.m_DefaultPenColorsTheme;
        in.defaultBrushThemes = m_registry.m_DefaultBrushColorsTheme;
        in.defaultTextThemes = m_registry.m_DefaultTextColorsTheme;
        in.recentFonts = m_registry.m_RecentFonts;
        if (const fonts::CFontFamilyDesc* list = m_settings.GetFonts())
            for (const auto& family : list->Families())
                in.fontFamilies.push_back(family->m_Name);
        // The style and shape galleries show the settings' style projects.
        in.templates = [this](ui::TemplateKind kind) -> const ui::TemplateProject* {
            static std::map<ui::TemplateKind, ui::TemplateProject> shown;
            project::ProjectRef p = StyleProjectOf(m_settings, kind);
            if (!p)
                return nullptr;
            return &(shown[kind] = GalleryProjectOf(m_settings, p.Get()));
        };
    };
    ui::UserStylesReloader() = [this]() -> const ui::TemplateProject* {
        static ui::TemplateProject shown;
        m_settings.LoadUserStyles();
        shown = GalleryProjectOf(m_settings, m_settings.m_UserStyles.Get());
        return m_settings.m_UserStyles ? &shown : nullptr;
    };
    // The cloud store: sign-in through the credentials dialog, the project's open and save.
    static ui::CCloudServiceImpl cloudService(
        [] { return settings::GetAppParams().CloudServiceAddress; });
    services.project.cloud = &cloudService;
    ui::SetCloudResourceChooser(
        [](wk::Wnd* parent, const std::string& filter, const ui::CloudImport& import) {
            cloudService.ChooseCloudFiles(parent, filter, import);
        });
    ui::UseCloudClientCredentialStore();
    services.project.credentials = ui::RunCloudCredentialsDialog;
    services.addRecentFont = [this](const std::string& name) {
        m_registry.AddRecentFont(name);
        return m_registry.m_RecentFonts;
    };
    // The project commands: recent files, the user's styles project and the caching pauses.
    services.project.addRecentFile = [this](const std::string& path) {
        if (m_recentFiles.list) {
            m_recentFiles.list->Add(path);
            m_recentFiles.list->WriteList();
        }
    };
    services.project.recentFiles = [this] {
        return m_recentFiles.list ? m_recentFiles.list->Entries() : std::vector<std::string>();
    };
    services.project.userDataFolder = m_strUserTemplates;
    if (!services.project.userDataFolder.empty() && services.project.userDataFolder.back() != '/')
        services.project.userDataFolder += '/';
    services.project.programFolder = GetInstallFolder();
    services.pauseCaching = [this](bool pause) {
        if (pause)
            m_settings.GetRenderingThreads().PauseCaching();
        else
            m_settings.GetRenderingThreads().ResumeCaching();
    };
    {
        // The editor context's operations, and what they reach above the model.
        editor::CEditorContext& context = editor::GetEditorContext();
        static editor::CEditorContextOperations operations(context);
        context.Operations = &operations;
        context.Ports.pauseCaching = services.pauseCaching;
        context.Ports.revealFiles = [](const std::vector<std::string>& paths) {
            ui::OpenFolderAndSelectFiles(paths);
        };
        context.Ports.progress = [](int) -> std::unique_ptr<editor::IProgressPort> {
            return std::make_unique<CEditorProgress>();
        };
        context.Ports.wizards = [](bool older) { return ui::MakeFileWizard(older); };
        context.Ports.transitionsLoaded = [] { return ui::TransitionTemplatesLoaded(); };
        context.Ports.loadTransitions = [] { ui::TransitionTemplateProjects(true); };
    }
    services.project.releaseDeferred = [this] {
        ReleaseDeferred(m_settings.GetDeferredReleaseList());
    };
    services.project.takeUpdateFlags = [this] {
        CRenderingThreads& threads = m_settings.GetRenderingThreads();
        std::lock_guard lock(threads.FlagsLock());
        const std::pair<bool, bool> flags{threads.SourcePaneUpdated(), threads.EditorUpdated()};
        threads.SourcePaneUpdated() = threads.EditorUpdated() = false;
        return flags;
    };
    services.project.pauseWaveforms = [this](bool pause) {
        if (pause)
            m_settings.GetRenderingThreads().PauseWaveforms();
        else
            m_settings.GetRenderingThreads().ResumeWaveforms();
    };
    return services;
}

int CQuillcutApp::Initialize() {
    const int result = InitMfc("Tolvane");
    if (!result)
        return result;
    // Screen figures come from the window layer (the toolkit asks the display).
    m_nScreenWidth = wk::GetSystemMetrics(wk::SM_CXSCREEN);
    m_nScreenHeight = wk::GetSystemMetrics(wk::SM_CYSCREEN);
    QC_LOG_INFO("pixelsPerInchX = %i", m_nPixelsPerInchX);
    QC_LOG_INFO("pixelsPerInchY = %i", m_nPixelsPerInchY);
    QC_LOG_INFO("ScreenWidth = %i", m_nScreenWidth);
    QC_LOG_INFO("ScreenHeight = %i", m_nScreenHeight);

    std::string templates;
    GetSpecialFolderPath(fsutil::CSIDL_APPDATA, templates, TRUE, "My Projects");
    fsutil::AppendSubfolder(templates, "Tolvane", true);
    fsutil::AppendSubfolder(templates, "Quillcut", true);
    fsutil::AppendSubfolder(templates, "Templates", true);
    m_registry.SetUserTemplateFolders(templates);
    m_strUserTemplates = templates;
    m_settings.SetUserTemplateFolder(templates);
    EnumerateStyleFiles(GetCommonFilesFolder() + "Tolvane/Skins/");

    // What writes of an earlier run left when they were killed goes before anything is written.
    settings::CRegistrySettings::RemoveLeftTemporaries();
    m_registry.LoadRegistrySettings();
    m_registry.SetDefaultFolders(false);
    m_registry.ApplyFirstRunDefaults(m_registry.m_nCounterAtStart < 2);

    media::Ref<media::IPropertyBag> document;
    const media::Result documentResult = media::create(media::CLSID_PropertyDocument, document);
    if (FAILED(documentResult))
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(documentResult));
    if (document) {
        settings::CRegistrySettings::PublishCoreSettings(document.Get(), GetCommandLineText(),
                                                         GetInstallFolder());
        m_pCoreDocument = document;
        // The media objects the descriptors create get it as "GlobalConfig".
        SetGlobalMediaConfig(media::Ref<media::Object>(document.Get()));
    }
    media::Ref<media::IProfileConfig> configuration;
    const media::Result configurationResult =
        media::create(media::CLSID_ProfileConfig, configuration);
    if (FAILED(configurationResult))
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(configurationResult));
    if (configuration) {
        configuration->SetDocument(m_pCoreDocument.Get());
        m_pProfileConfig = configuration;
        profiles::SetProfileConfig(configuration.Get());
    }

    LoadLanguageResources();
    base::CLanguageManager::Instance().LoadLanguage(GetInstallFolder() + "Localizations/",
                                                    GetLanguageUpperCode());
    ui::CreateCursorSet();

    opengl::GetDevicesNames(m_adapters);
    std::string& deviceName = settings::GetAppParams().OpenGLDeviceName;
    bool kept = false;
    for (const opengl::AdapterEntry& adapter : m_adapters)
        if (adapter.description == deviceName && !adapter.displayDeviceName.empty() &&
            adapter.usable)
            kept = true;
    if (!kept) {
        deviceName.clear();
        for (const opengl::AdapterEntry& adapter : m_adapters)
            if (!adapter.displayDeviceName.empty() && adapter.usable) {
                deviceName = adapter.description;
                break;
            }
    }
    pixel::InstallCpuEffectKernels();
    return result;
}

} // namespace qc::app
