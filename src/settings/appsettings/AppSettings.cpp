/*
 * Builds, hands out and tears down the application's shared services, windows, pictures and fonts.
 * The constructor publishes the OpenGL access, the deferred-release list and the proxy manager;
 * the start-up steps add the rest and lean on one another: the auxiliary project takes the
 * projects manager's clipboard handler, and the converter window gets its profiles once
 * InitMainWindowServices has made them. Outside code reaches the object through a process-wide
 * pointer set by SetAppSettings, which also routes object timing changes into its signals. Done
 * undoes the steps, withdrawing a global registration before destroying what it points to.
 */
#include "settings/appsettings/AppSettings.h"

#include <algorithm>
#include <filesystem>

#include "base/fonts/FontFamilyDesc.h"
#include "base/fonts/PrivateFontInstall.h"
#include "base/fsutil/ShellFolders.h"
#include "base/langstrings/LanguageManager.h"
#include "base/resources/ResourceStore.h"
#include "base/streams/StreamHelper.h"
#include "formats/proxy/ProxyManager.h"
#include "media/profiles/ProfileStore.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectTimeSignals.h"
#include "model/project/ProjectServices.h"
#include "pixel/core/StripeExecutor.h"
#include "pixel/resize/ImageResize.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/win/Log.h"
#include "platform/win/MulDiv.h"
#include "platform/win/Text.h"
#include "settings/appsettings/AppSignals.h"
#include "settings/appsettings/LocaleData.h"

namespace qc::settings {
namespace {

// Not owned. The destructor clears it when it still points to the object being destroyed.
CAppSettings* g_settings = nullptr;

// The position of a name here is its index in m_Pictures, so reordering the table changes which
// picture a user of that index gets.
constexpr const char* kVectorPictureNames[CAppSettings::kVectorPictureCount] = {
    "SVG_RES_THUMBNAIL_MULTICAM_WHITE", "LAYOUT_GROUPING_LINKEDOBJECTS",
    "LAYOUT_GROUPING_LINKEDOBJECTS_SEL", "SVG_RES_LOCK_ICON"};
// Positions match the indices of m_MarkerImages in the same way.
constexpr const char* kMarkerImageNames[CAppSettings::kMarkerImageCount] = {
    "duplicatemes_obj", "videomes_obj", "animationmes_obj", "RESOURCEMES_OBJ"};
// The strip of the small icons.
constexpr const char* kSmallImagesBitmap = "232";
// The screen densities the small icons are scaled for (0 or less: unknown, taken as 96).
constexpr int kMinIconDpi = 96;
// At this limit a 16-pixel icon becomes 16 * 480 / 96 = 80 pixels wide.
constexpr int kMaxIconDpi = 480;
// Texts of the property grid's boolean values and the first locale name.
constexpr std::uint32_t kYesString = 20100;
constexpr std::uint32_t kNoString = 20101;
constexpr std::uint32_t kUserLocaleString = 27786;
constexpr std::uint32_t kDefaultCharsetString = 28099;
// The PNG encoder's class id.
constexpr GUID kPngEncoderClsid{
    0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// Profile stores: the editor's, the converter's, the stabilisation tool's and the recorder's.
constexpr std::uint64_t kEditorProfileFlags = 0x8000001C;

// Turns the object base's timing notifications into the settings object's signals.
class TimeSignalsForwarder : public IObjectTimeSignals {
public:
    explicit TimeSignalsForwarder(CAppSettings* settings) : m_settings(settings) {}
    void StartChanged(CBaseObject* object, std::int32_t oldStart, std::int32_t newStart) override {
        m_settings->Signals().m_StartTimeChanged(object, oldStart, newStart);
    }
    void DurationChanged(CBaseObject* object, std::int32_t oldDuration,
                         std::int32_t newDuration) override {
        m_settings->Signals().m_DurationChanged(object, oldDuration, newDuration);
    }

private:
    // Not owned; SetAppSettings installs a new forwarder, or none, whenever the registered
    // settings object changes.
    CAppSettings* m_settings;
};

// The program around the projects: the default folders, and fonts registered through the
// settings object, so that fonts a project brings along are kept in its list.
class CSettingsProjectHost : public project::IProjectHost {
public:
    explicit CSettingsProjectHost(CAppSettings* settings) : m_settings(settings) {}
    // The folder queries go to the default host at the time of the call, so nothing is cached
    // here.
    std::string GetDataFolder() const override {
        return project::GetDefaultProjectHost().GetDataFolder();
    }
    std::string GetProjectsFolder() const override {
        return project::GetDefaultProjectHost().GetProjectsFolder();
    }
    std::string GetDefaultVideoFolder() const override {
        return project::GetDefaultProjectHost().GetDefaultVideoFolder();
    }
    // Going through AddPrivateFont keeps a font that several projects bring along from being
    // installed twice under the same path.
    bool InstallPrivateFont(const std::string& path) override {
        return m_settings->AddPrivateFont(path);
    }

private:
    CAppSettings* m_settings;
};

std::optional<std::string> LoadResource(const char* type, const std::string& name) {
    return resources::ResourceStore::Current().Load(type, name);
}

// A picture resource decoded into a top-down image; false when it is missing or does not decode.
bool DecodePicture(const char* type, const std::string& name, gfx::Image& image, bool bottomUp) {
    // Emptied first, so that a missing or undecodable resource cannot leave a former picture
    // behind.
    image.Destroy();
    const std::optional<std::string> bytes = LoadResource(type, name);
    if (!bytes)
        return false;
    imgkit::Picture picture;
    if (!imgkit::Decode(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), 0,
                        picture) ||
        !image.Create(picture.width, picture.height, bottomUp))
        return false;
    // Decoded rows lie back to back at 4 bytes a pixel, so a 16-pixel row takes 64 bytes. The
    // image may use another stride or run bottom-up, hence the copy row by row through Row(y).
    const std::size_t rowBytes = std::size_t(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.bgra.data() + std::size_t(y) * rowBytes, rowBytes, image.Row(y));
    return true;
}

// A PNG resource into a canvas image (empty when it is missing or does not decode).
void LoadCanvasImage(const char* name, pixel::CBufferedImage& image, bool asDib) {
    // The tests below run in order and stop at the first failure, which releases the image,
    // including a picture it held before. The stream is put back to its start so that decoding
    // begins at the first byte.
    const std::optional<std::string> bytes = LoadResource("PNG", name);
    IStreamPtr stream;
    if (!bytes ||
        FAILED(CreateMemoryStreamFromBuffer(bytes->data(), DWORD(bytes->size()), &stream)) ||
        FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)) ||
        !image.LoadFromStream(asDib, stream.get()))
        image.Release();
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here:
// m_openGL has to stay declared before m_openGLAccess, which is built from it. The parameters and
// the window side are kept by reference and pointer, so they must outlive this object.
CAppSettings::CAppSettings(opengl::AdapterList* adapters, AppParams& params, IAppWindows* windows)
    : m_Signals(std::make_unique<AppSignals>()), m_params(params), m_windows(windows),
      m_programFolder(fsutil::GetInstallFolder()),
      m_proxyManager(std::make_unique<formats::CProxyManager>()), m_openGL(adapters),
      m_openGLAccess(m_openGL) {
    SetAppOpenGLAccess(&m_openGLAccess);
    // Grid rows of parameters destroyed elsewhere wait here for the UI thread.
    SetGridItemReleaseList(&m_deferredRelease);
    SetApplicationProxyManager(m_proxyManager.get());
    TakeSystemColors();
    // Each name is paired with the member that receives its id. An id of 0 means the format could
    // not be registered, or that there is no window side; this is logged and construction goes on.
    for (auto [name, id] : {std::pair{"ZarnikEditContainer", &m_TextClipboardFormat},
                            std::pair{"ZarnikQuillcut", &m_ObjectsClipboardFormat}}) {
        *id = m_windows ? m_windows->RegisterClipboardFormat(name) : 0;
        if (*id == 0)
            QC_LOG_ERROR("RegisterClipboardFormat fail: GetLastError=%i",
                         m_windows ? m_windows->LastError() : 0);
    }
}

// Done runs while the OpenGL access and the deferred-release list are still registered. The global
// pointers are cleared only where they still point to this object's members, so a registration
// made by another settings object survives.
CAppSettings::~CAppSettings() {
    Done();
    ReleaseEffectLists();
    if (GetAppOpenGLAccess() == &m_openGLAccess)
        SetAppOpenGLAccess(nullptr);
    if (GetGridItemReleaseList() == &m_deferredRelease)
        SetGridItemReleaseList(nullptr);
    if (g_settings == this)
        SetAppSettings(nullptr);
}

// Without a window side the three system colours keep the values they had, 0 at construction.
void CAppSettings::TakeSystemColors() {
    if (m_windows) {
        m_TextColor = m_windows->GetSystemColor(SystemColor::ButtonText);
        m_GrayTextColor = m_windows->GetSystemColor(SystemColor::GrayText);
        m_BackColor = m_windows->GetSystemColor(SystemColor::ButtonFace);
    }
    // The accent colour starts out equal to the background. The brush holds a colour of its own,
    // so it is rebuilt after m_BackColor has been set.
    m_AccentColor = m_BackColor;
    m_BackBrush = gfx::Brush::Solid(m_BackColor);
}

void CAppSettings::SetProgramFolder(std::string folder) {
    // "/opt/app" becomes "/opt/app/", which lets callers append "Fonts/" directly. An empty folder
    // stays empty, because adding the slash would turn it into the file system root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    m_programFolder = std::move(folder);
}

// ---- Start-up steps
// ------------------------------------------------------------------------------

bool CAppSettings::InitConfig() {
    // The result is dropped on purpose of the return value above it: a missing or unreadable
    // configuration does not stop the start-up.
    LoadCustomConfig();
    return true;
}

HRESULT CAppSettings::LoadCustomConfig() {
    m_CustomConfig.reset();
    // Returned unchanged when none of the paths exists; otherwise the result is that of the first
    // path found, and later paths are not tried even if reading it failed.
    HRESULT result = STG_E_FILENOTFOUND;
    for (const std::string& path : CustomConfigPaths()) {
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is gone still counts as
        // present and ends the search. The error_code overload keeps an inaccessible path from
        // throwing.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            continue;
        CustomConfigFile file;
        result = ReadCustomConfigFile(path, file);
        m_CustomConfig = std::move(file.config);
        if (file.checkInterval)
            SetTemplateCheckInterval(*file.checkInterval);
        break; // the first file there is the configuration, whatever it holds
    }
    return result;
}

bool CAppSettings::InitProjectManager() {
    // An installed factory replaces the default construction and may yield null. The host and the
    // rendering threads are still set up in that case, and the step then reports false.
    m_projectsManager = m_projectsManagerFactory ? m_projectsManagerFactory()
                                                 : std::make_unique<CProjectsManager>();
    project::SetProjectsManager(m_projectsManager.get());
    // A host that is already installed is left alone, and m_projectHost then stays null, which
    // tells Done that there is nothing to withdraw.
    if (!project::GetProjectServices().host) {
        m_projectHost = std::make_unique<CSettingsProjectHost>(this);
        project::GetProjectServices().host = m_projectHost.get();
    }
    // Every frame the containers prepare pauses the background caching meanwhile.
    SetFrameRenderingThreads(&m_renderingThreads);
    return m_projectsManager != nullptr;
}

bool CAppSettings::InitGDIObjects() {
    LoadSmallImages();
    LoadPictures();
    LoadBusyAnimation();
    FindPngEncoder();
    return true;
}

// Tries a strip scaled to the screen density first and falls back to the unscaled one when the
// density is 96, the strip is not the expected 96 by 16 pixels, or a resize or the list creation
// fails.
void CAppSettings::LoadSmallImages() {
    int dpi = m_windows ? m_windows->GetScreenDpi() : kMinIconDpi;
    dpi = dpi <= 0 ? kMinIconDpi : std::clamp(dpi, kMinIconDpi, kMaxIconDpi);
    gfx::Image strip;
    const bool decoded = DecodePicture("BITMAP", kSmallImagesBitmap, strip, false);
    m_SmallImages.reset();
    if (decoded && dpi != kMinIconDpi && strip.Width() == kSmallIconCount * kSmallIconSide &&
        strip.Height() == kSmallIconSide) {
        // At 144 dpi the side is 16 * 144 / 96 = 24, which makes the scaled strip 144 by 24
        // pixels.
        const int side = win::MulDiv(kSmallIconSide, dpi, kMinIconDpi);
        gfx::Image scaled;
        bool resized = scaled.Create(side * kSmallIconCount, side);
        // Icons are resized one at a time because cubic interpolation over the whole strip would
        // mix pixels of neighbouring icons at their borders. For icon 2 at side 24 the source
        // starts 2 * 16 * 4 = 128 bytes into the row and the target 2 * 24 * 4 = 192.
        for (int i = 0; resized && i < kSmallIconCount; ++i) {
            pixel::ResizeSpecRecord record;
            resized = pixel::ResizeImage(
                &record, strip.Row(0) + std::size_t(i) * kSmallIconSide * 4, strip.Stride(),
                {kSmallIconSide, kSmallIconSide}, scaled.Row(0) + std::size_t(i) * side * 4,
                scaled.Stride(), {side, side}, pixel::kInterCubic);
            // Freed on every pass, whether or not the resize succeeded.
            pixel::FreeResizeSpec(&record);
        }
        // Without a window side no list can be made, so the code falls through to the unscaled
        // strip.
        if (resized && m_windows)
            m_SmallImages = m_windows->CreateImageList(&scaled, side, kSmallIconCount, 1);
        if (m_SmallImages) {
            // The members change only once the list exists, so side, strip and list describe the
            // same icons.
            m_SmallIconSide = side;
            m_SmallImagesStrip = std::move(scaled);
            return;
        }
    }
    // Unscaled: the strip as it is (or none) in icons of 16.
    m_SmallIconSide = kSmallIconSide;
    m_SmallImagesStrip = decoded ? std::move(strip) : gfx::Image();
    if (m_windows)
        m_SmallImages = m_windows->CreateImageList(decoded ? &m_SmallImagesStrip : nullptr,
                                                   kSmallIconSide, kSmallIconCount - 1, 1);
}

// A missing SVG becomes an empty string and a missing PNG an empty image, so users of these
// members must expect both.
void CAppSettings::LoadPictures() {
    for (int i = 0; i < kVectorPictureCount; ++i)
        m_Pictures[std::size_t(i)] =
            LoadResource("SVG", kVectorPictureNames[i]).value_or(std::string());
    for (int i = 0; i < kMarkerImageCount; ++i)
        LoadCanvasImage(kMarkerImageNames[i], m_MarkerImages[std::size_t(i)], false);
    LoadCanvasImage("EMPTYTHUMBNAIL_OBJ", m_DefaultTemplatePicture, true);
}

void CAppSettings::LoadBusyAnimation() {
    for (int i = 0; i < kBusyFrameCount; ++i) {
        BusyFrame& frame = m_BusyAnimation[std::size_t(i)];
        // Reset before decoding, so a frame that fails has zero sizes and a null topRow instead of
        // values from an earlier load.
        frame = BusyFrame();
        if (!DecodePicture("PNG", "IDR_PNG_LOADING_" + std::to_string(i), frame.bitmap, true))
            continue;
        frame.width = frame.bitmap.Width();
        frame.height = frame.bitmap.Height();
        frame.bitsPerPixel = 32;
        // The image is bottom-up: its top row lies last in memory, so row y is found at topRow + y
        // * rowStep with a negative step. The pointer refers to the frame's own bitmap and is
        // valid only while that bitmap keeps its pixels.
        frame.topRow = frame.bitmap.Row(0);
        frame.rowStep = -frame.bitmap.Stride();
    }
}

void CAppSettings::FindPngEncoder() {
    // Encoding a single opaque pixel shows whether PNG output works; the bytes produced are thrown
    // away. The class id is filled in only on success.
    const std::uint8_t pixel[4] = {0, 0, 0, 0xFF};
    std::vector<std::uint8_t> encoded;
    m_HasPngEncoder = imgkit::EncodePng(pixel, 1, 1, 4, encoded);
    if (m_HasPngEncoder)
        m_PngEncoderClsid = kPngEncoderClsid;
}

// Run this after InitProjectManager: without a projects manager the auxiliary project is created
// with a null clipboard handler. The former project is released before the new one is made.
bool CAppSettings::InitGlobalCache() {
    m_AuxiliaryProject.Reset();
    m_AuxiliaryProject = project::CreateAuxiliaryProject(
        m_projectsManager ? m_projectsManager->GetClipboardHandler() : nullptr);
    return bool(m_AuxiliaryProject);
}

bool CAppSettings::InitWindows() {
    if (!m_windows)
        return false;
    // Skin and theme are set up before the first window is created.
    m_windows->InitSkin();
    m_windows->InitTheme();

    // Each window only when the one before it exists; each recorded in the editor context.
    auto make = [this](std::unique_ptr<IAppWindow>& member, std::unique_ptr<IAppWindow> window,
                       AppWindowRole role) {
        // The member takes ownership first; the editor context is given a plain pointer, which
        // Done takes back before the window is destroyed.
        member = std::move(window);
        if (member)
            m_windows->RecordInEditorContext(role, member.get());
        return member != nullptr;
    };
    // The || chain stops at the first failure, and since each Create call is an argument inside
    // the chain, the windows after a failed one are never created.
    if (!make(m_MainWindow, m_windows->CreateMainWindow(), AppWindowRole::MainWindow) ||
        !make(m_EditorPage, m_windows->CreateEditorPage(), AppWindowRole::EditorPage) ||
        !make(m_SceneWindow, m_windows->CreateSceneWindow(), AppWindowRole::SceneWindow) ||
        !make(m_TimeLineManagers[0], m_windows->CreateTimeLineManager(0),
              AppWindowRole::TimeLineManager) ||
        !make(m_TimeLineManagers[1], m_windows->CreateTimeLineManager(1), AppWindowRole::KeyEditor))
        return false;
    // Linking needs both managers, which the chain above guarantees.
    m_windows->LinkTimeLineManagers(m_TimeLineManagers[0].get(), m_TimeLineManagers[1].get());
    // In the usual start-up order m_EditorProfiles is still null here; InitMainWindowServices
    // hands the store over later through SetConverterProfiles.
    if (!make(m_ConverterWindow,
              m_windows->CreateConverterWindow(m_MainWindow.get(), m_EditorProfiles.get()),
              AppWindowRole::ConverterWindow))
        return false;
    m_PopupHandler = m_windows->CreatePopupHandler();
    m_MouseHostWindow = m_windows->CreateMouseHostWindow();
    if (!m_PopupHandler || !m_MouseHostWindow)
        return false;

    // One locale name feeds the locale list, the decimal separator and the date format, which
    // keeps the three consistent.
    const std::string userLocale = UserLocaleName();
    QC_LOG_INFO("enumerating locales: start");
    EnumerateLocales(userLocale, m_interfaceLocale,
                     base::CLanguageManager::Instance().GetStringById(kUserLocaleString),
                     m_LocaleIds, m_LanguageNames);
    QC_LOG_INFO("enumerating locales: done");

    // Private fonts are registered before the enumeration so that the system can list them with
    // the installed ones.
    LoadFonts();
    QC_LOG_INFO("enumerating fonts: start");
    EnumerateFonts();
    QC_LOG_INFO("enumerating fonts: done");

    // Made once and kept if the step runs again; Done frees it.
    if (!m_CLocale)
        m_CLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    m_DecimalPoint = DecimalSeparator(userLocale);
    m_DateFormat = ChooseDateFormat(userLocale);
    m_YesText = base::CLanguageManager::Instance().GetStringById(kYesString);
    m_NoText = base::CLanguageManager::Instance().GetStringById(kNoString);
    return true;
}

void CAppSettings::EnumerateFonts() {
    m_Fonts = std::make_unique<fonts::CFontFamilyDesc>();
    base::CLanguageManager::Instance().TryGetStringById(kDefaultCharsetString,
                                                        m_Fonts->m_DefaultCharsetName);
    // If an installed factory returns null, m_Fonts still exists but no families are enumerated
    // into it.
    std::unique_ptr<fonts::IFontEnumerator> enumerator =
        m_fontEnumeratorFactory ? m_fontEnumeratorFactory() : fonts::CreateSystemFontEnumerator();
    if (enumerator)
        m_Fonts->EnumFontFamiliesW(*enumerator);
}

// Completes the blanks in a copy of the given spec, then passes it to the installed factory or,
// without one, to the built-in profile manager. Either way the install folder defaults to the
// program folder and the splash text to the handler.
std::unique_ptr<profiles::IProfileStore>
CAppSettings::MakeProfileStore(const ProfileStoreSpec& given) {
    ProfileStoreSpec spec = given;
    if (spec.installFolder.empty())
        spec.installFolder = m_programFolder;
    // The lambda holds a copy of the handler, so replacing the handler later does not affect
    // stores already made. The window is captured as a plain pointer and is not kept alive by it.
    if (!spec.splashText && m_splashTextHandler)
        spec.splashText = [handler = m_splashTextHandler, window = spec.splash](
                              const std::string& text) { handler(window, text); };
    if (m_profileStoreFactory)
        return m_profileStoreFactory(spec);
    profiles::ProfileManagerOptions options;
    options.installFolder = spec.installFolder;
    options.selection = m_profileSelection;
    options.splash = spec.splashText;
    // The editor's export writes the project's frame unless a profile fixes one.
    options.openFrameDefaults = spec.product == "Quillcut";
    return profiles::CreateProfileStore(spec.product, spec.folder, spec.flags, std::move(options));
}

// A second call makes a new taskbar list and settings document but keeps an existing editor store.
// The result is the store's ready flag, or 0 when no store could be made.
std::int32_t CAppSettings::InitMainWindowServices(IAppWindow* splash) {
    m_TaskbarList = std::make_unique<CTaskbarList>();
    m_ApplySettings = media::CreatePropertyBag();
    if (m_ApplySettings)
        m_ApplySettings->PutBool(media::keys::WithoutSeekApplySettings, 0, false);
    if (!m_EditorProfiles) {
        m_EditorProfiles =
            MakeProfileStore({"Quillcut", "Profiles", kEditorProfileFlags, splash, {}, {}});
        // The converter window was created earlier, in InitWindows, and learns of the store here.
        if (m_windows && m_ConverterWindow)
            m_windows->SetConverterProfiles(m_ConverterWindow.get(), m_EditorProfiles.get());
        // The resources open their files on the editor's manager from now on.
        if (m_EditorProfiles)
            library::SetConverterEngine(m_EditorProfiles.get());
    }
    return m_EditorProfiles ? m_EditorProfiles->IsReady() : 0;
}

std::int32_t CAppSettings::GetConverterProfiles(IAppWindow* splash, bool stabilisation) {
    // Taken by reference so that the assignment fills the member: index 0 is the converter's
    // store, 1 the stabilisation tool's. The splash window matters only to the call that makes the
    // store; if creation yields null, the next call tries again.
    std::unique_ptr<profiles::IProfileStore>& store = m_ConverterProfiles[stabilisation ? 1 : 0];
    if (!store)
        store = MakeProfileStore(
            stabilisation ? ProfileStoreSpec{"Ormbrel", "OrmbrelProfiles", 0, splash, {}, {}}
                          : ProfileStoreSpec{"Tessalon", "TessalonProfiles", 0, splash, {}, {}});
    return store ? store->IsReady() : 0;
}

std::int32_t CAppSettings::GetRecorderProfiles(std::uint64_t value) {
    // The value becomes the flags of the store on the call that makes it. Later calls with another
    // value get the existing store.
    if (!m_RecorderProfiles)
        m_RecorderProfiles = MakeProfileStore({"Pirrot", "PirrotProfiles", value, nullptr, {}, {}});
    return m_RecorderProfiles ? m_RecorderProfiles->IsReady() : 0;
}

// ---- Fonts
// ---------------------------------------------------------------------------------------

void CAppSettings::LoadFonts() {
    std::vector<std::string> files;
    // The mask takes every file, whatever its extension; AddPrivateFont turns down those that
    // cannot be installed, and its result is ignored so that one bad file does not stop the rest.
    FindFilesRecursive(m_programFolder + "Fonts/", "*", files);
    for (const std::string& file : files)
        AddPrivateFont(file);
}

bool CAppSettings::AddPrivateFont(const std::string& path) {
    // Both sides are upper-cased for the comparison, so "Fonts/Demo.ttf" and "fonts/DEMO.TTF"
    // count as the same font. The list keeps the spelling that was added first.
    const std::string key = text::ToUpper(path);
    for (const std::string& known : m_PrivateFonts)
        if (text::ToUpper(known) == key)
            return true;
    std::error_code error;
    // Folders and missing paths are refused before the installer is called.
    if (!std::filesystem::is_regular_file(path, error) || !fonts::InstallPrivateFont(path))
        return false;
    // Recorded only after a successful installation, so a font that failed can be tried again.
    m_PrivateFonts.push_back(path);
    return true;
}

// ---- Template names
// ------------------------------------------------------------------------------

std::int32_t CAppSettings::GetTemplateNameId(const std::string& name) {
    // emplace leaves an existing entry untouched and returns it. With a fresh table "Blur" gets 1,
    // "Glow" gets 2, and "Blur" asked for again still gives 1, because the counter moves only when
    // a name was added.
    auto [it, added] = m_TemplateNameIds.emplace(name, m_NextTemplateNameId);
    if (added)
        ++m_NextTemplateNameId;
    return it->second;
}

const std::string& CAppSettings::GetTemplateNameById(std::int32_t id) const {
    // The function returns a reference, so the "not found" answer needs a string that outlives the
    // call. A returned name refers to the map's key and stays valid until that entry is removed.
    static const std::string empty;
    for (const auto& [name, value] : m_TemplateNameIds)
        if (value == id)
            return name;
    return empty;
}

// ---- Shut-down
// -----------------------------------------------------------------------------------

void CAppSettings::Done() {
    // The order matters: windows go before the projects and services they use, and projects before
    // the profile stores and the proxy manager. Members are emptied as they are released, which
    // lets the destructor call this again after an explicit shut-down.
    QC_LOG_INFO("CAppSettings::Done: start");
    m_MoveMapEditor.reset();
    m_PopupHandler.reset();
    m_MouseHostWindow.reset(); // its window goes first
    // The editor context forgets the windows before they are destroyed, so it never holds a
    // pointer to a dead one. Testing the main window is enough, since InitWindows records no other
    // window without it.
    if (m_windows && m_MainWindow)
        for (AppWindowRole role : {AppWindowRole::MainWindow, AppWindowRole::EditorPage,
                                   AppWindowRole::SceneWindow, AppWindowRole::TimeLineManager,
                                   AppWindowRole::KeyEditor, AppWindowRole::ConverterWindow})
            m_windows->RecordInEditorContext(role, nullptr);
    m_ConverterWindow.reset();
    m_TimeLineManagers[0].reset();
    m_TimeLineManagers[1].reset();
    m_SceneWindow.reset();
    m_EditorPage.reset();
    // Created first, so destroyed last.
    m_MainWindow.reset();
    if (m_projectsManager) {
        if (project::GetProjectsManager() == m_projectsManager.get())
            project::SetProjectsManager(nullptr);
        // The manager's own Done runs before its destruction and while the project host is still
        // installed.
        m_projectsManager->Done();
        m_projectsManager.reset();
    }
    // Withdrawn only if it is still the installed host; one put there by other code stays.
    if (m_projectHost) {
        if (project::GetProjectServices().host == m_projectHost.get())
            project::GetProjectServices().host = nullptr;
        m_projectHost.reset();
    }
    // The resources must stop using the editor's store before it is destroyed a few lines below.
    if (m_EditorProfiles && library::GetConverterEngine() == m_EditorProfiles.get())
        library::SetConverterEngine(nullptr);
    // Containers are detached from the rendering threads before the caching threads stop, so a
    // frame prepared from now on does not try to pause them.
    SetFrameRenderingThreads(nullptr);
    m_renderingThreads.StopCachingThreads();
    m_EditorProfiles.reset();
    m_ConverterProfiles[0].reset();
    m_ConverterProfiles[1].reset();
    m_RecorderProfiles.reset();
    // The constructor makes the proxy manager, not a start-up step, so running the steps again
    // after Done does not bring it back.
    if (m_proxyManager) {
        if (GetApplicationProxyManager() == m_proxyManager.get())
            SetApplicationProxyManager(nullptr);
        m_proxyManager.reset(); // deletes the proxy files no project uses any more
    }
    pixel::CStripeExecutor::DestroyInstance();
    m_openGL.Shutdown();
    for (pixel::CBufferedImage& image : m_MarkerImages)
        image.Release();
    m_DefaultTemplatePicture.Release();
    m_CopiedKeyPoints.reset();
    m_ProjectTemplates.clear();
    m_TransitionTemplates.clear();
    m_ShortcutSchemes.clear();
    for (project::ProjectRef* style :
         {&m_ShapesStyles, &m_CurveLinesStyles, &m_DelogoStyles, &m_QuickStyles, &m_InstagramStyles,
          &m_UserStyles, &m_CurvesStyles, &m_AuxiliaryProject})
        style->Reset();
    m_Fonts.reset();
    // Nulling the handle keeps a second run from freeing it twice.
    if (m_CLocale) {
        ::freelocale(m_CLocale);
        m_CLocale = nullptr;
    }
    m_ApplySettings.Reset();
    m_AudioPresets.Reset();
    // Empties the list but leaves it registered; the destructor withdraws it.
    ReleaseDeferred(m_deferredRelease);
    if (m_SkinLoaded) {
        if (m_windows)
            m_windows->UnloadSkin();
        m_SkinLoaded = false;
    }
    ResetToolkitTheme();
    QC_LOG_INFO("CAppSettings::Done: done");
}

// The flag makes this a one-time step, so Done does nothing here when the theme was already reset
// on its own. The flag is set even without a window side.
void CAppSettings::ResetToolkitTheme() {
    if (m_KitThemeReleased)
        return;
    if (m_windows)
        m_windows->ResetKitTheme();
    m_PaintTheme = -1;
    m_KitThemeReleased = true;
}

// ---- Access
// --------------------------------------------------------------------------------------

CAppSettings* GetAppSettingsPointer() {
    return g_settings;
}

// Requires a registered settings object; code that may run before or after its lifetime should use
// GetAppSettingsPointer and test for null.
CAppSettings& GetAppSettings() {
    return *g_settings;
}

// The pointer and the timing forwarder change together. The forwarder holds a plain pointer to the
// settings object, so a registered object must be withdrawn with null before it goes, as the
// destructor does.
void SetAppSettings(CAppSettings* settings) {
    g_settings = settings;
    SetObjectTimeSignals(settings ? std::make_shared<TimeSignalsForwarder>(settings) : nullptr);
}

IAppWindow* GetSceneDlg() {
    return g_settings ? g_settings->GetSceneWindow() : nullptr;
}

IAppWindow* GetMainWindow() {
    return g_settings ? g_settings->GetMainWindow() : nullptr;
}

IAppWindow* GetQuillcutDlg() {
    return g_settings ? g_settings->GetEditorPage() : nullptr;
}

CProjectsManager* GetProjectsManager() {
    return g_settings ? g_settings->GetProjectsManager() : nullptr;
}

// Returns the manager at index 0; the one at index 1, recorded as the key editor, is reached
// through the settings object.
IAppWindow* GetTimeLineManager() {
    return g_settings ? g_settings->GetTimeLineManager(0) : nullptr;
}

} // namespace qc::settings
