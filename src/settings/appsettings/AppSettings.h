#pragma once
// The application settings object: one per process, a member of the application object, reached
// everywhere through GetAppSettings. It holds the program's services (projects manager, proxy
// manager, rendering threads, OpenGL device, profile stores, deferred-release list), its top-level
// windows, the shared pictures, the template sets, the theme colours, the locale data and the
// notification signals.
//
// The application runs its start-up steps one by one (InitConfig, InitProjectManager,
// InitGDIObjects, InitGlobalCache, InitOpenGL, InitWindows; the main window later runs
// InitMainWindowServices) and tears everything down with Done, which may run twice: each step of
// Done tests its member first. Construction only makes empty members, takes the system colours and
// registers the two clipboard formats; it never fails.
//
// This library lies below the windows: every window step goes through the IAppWindows the
// application hands over, and windows are held as IAppWindow handles.
//
// Threads: the object lives on the UI thread. The start and duration signals are raised on the
// thread that changes the object; window subscribers post to the UI thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <locale.h>

#include "base/deferredrelease/DeferredRelease.h"
#include "gl/device/OpenGL.h"
#include "model/params/BaseParameter.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "model/renderingthreads/RenderingThreads.h"
#include "pixel/image/BufferedImage.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/WinTypes.h"
#include "settings/appsettings/AppWindowPorts.h"
#include "settings/appsettings/CustomConfig.h"
#include "settings/appsettings/TemplateAction.h"
#include "settings/appsettings/TemplateRecords.h"
#include "settings/catalogue/EffectTemplate.h"
#include "settings/opengl/AppOpenGL.h"
#include "settings/opengl/AppOpenGLAccess.h"

class CBaseObject;
namespace qc::formats {
class CProxyManager;
}
namespace qc::fonts {
class CFontFamilyDesc;
class IFontEnumerator;
} // namespace qc::fonts
namespace qc::profiles {
class IProfileStore;
class IProfileSelectionStore;
} // namespace qc::profiles
namespace qc::project {
class IProjectHost;
}
namespace qc::svg {
class SvgImageManager;
}

namespace qc::settings {

struct AppParams;
struct AppSignals;

// Appends every file matching the mask in the folder (ends in "/") and its sub-folders, each
// folder's entries in name order, sub-folders after the files of their parent; links to folders
// are not followed and the walk stops 64 folders deep. At most maxFiles paths are appended: false
// when the walk stopped there with files left.
bool FindFilesRecursive(const std::string& folder, std::string_view mask,
                        std::vector<std::string>& files, std::size_t maxFiles = std::size_t(-1));

using CProjectsManager = project::CProjectsManager;

// The steps of a progress window a long load advances (range first, one step per item).
class IProgressSteps {
public:
    virtual ~IProgressSteps() = default;
    virtual void SetRange(int count) = 0;
    virtual void StepIt() = 0;
};

// Taskbar progress of long jobs (export, conversion, audio export). The desktops this program runs
// on have no taskbar progress, so every call does nothing.
class CTaskbarList {
public:
    void SetProgressValue(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
    void SetProgressState(int /*state*/) {}
};

// One frame of the busy animation: the bitmap and its description.
struct BusyFrame {
    gfx::Image bitmap; // 32-bit, bottom-up; empty when the frame could not be decoded
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0;
    const std::uint8_t* topRow = nullptr; // the picture's top row
    std::int32_t rowStep = 0;             // bytes from one row to the next (negative: bottom-up)
};

// What a profile store is made with: the product words, the default colour space, the splash
// window (null: none), the install folder holding the factory profile folders, and the splash
// window's status text (empty: no text is shown).
struct ProfileStoreSpec {
    std::string product;
    std::string folder;
    std::uint64_t flags = 0;
    IAppWindow* splash = nullptr;
    std::string installFolder;
    std::function<void(const std::string&)> splashText;
};

class CAppSettings {
public:
    using ProjectsManagerFactory = std::function<std::unique_ptr<CProjectsManager>()>;
    using ProfileStoreFactory =
        std::function<std::unique_ptr<profiles::IProfileStore>(const ProfileStoreSpec& spec)>;
    using FontEnumeratorFactory = std::function<std::unique_ptr<fonts::IFontEnumerator>()>;

    static constexpr int kBusyFrameCount = 12;
    static constexpr int kMarkerImageCount = 4;
    static constexpr int kVectorPictureCount = 4;
    static constexpr int kSmallIconCount = 6;
    static constexpr int kSmallIconSide = 16;

    // adapters: the application object's adapter list; params: its parameter variables; windows:
    // the window side (null: none, so no window can be made and no clipboard format registered).
    CAppSettings(opengl::AdapterList* adapters, AppParams& params, IAppWindows* windows = nullptr);
    ~CAppSettings();
    CAppSettings(const CAppSettings&) = delete;
    CAppSettings& operator=(const CAppSettings&) = delete;

    // ---- Start-up steps, in the order the application runs them
    // Loads the publisher configuration; always true.
    bool InitConfig();
    // Creates the projects manager; true when it exists.
    bool InitProjectManager();
    // Builds the shared pictures (a missing one stays empty); always true.
    bool InitGDIObjects();
    // Creates the auxiliary project (releasing a former one); true when it exists.
    bool InitGlobalCache();
    // Starts the OpenGL device; true only when this call made it.
    bool InitOpenGL() { return m_openGL.InitOpenGL(); }
    // Creates the top-level windows and the locale and font data; false when a window cannot be
    // made (the windows made so far are kept for Done).
    bool InitWindows();
    // The main window's services: the taskbar list, the apply-settings document and the editor's
    // profile store (handed to the converter window); the store's ready flag.
    std::int32_t InitMainWindowServices(IAppWindow* splash = nullptr);
    // Loads the audio visualisation presets ("presets.xml" of the folder, which ends in "/") into
    // m_AudioPresets: presets whose files are missing, or whose "Path" leaves the folder, are
    // dropped, then groups left empty; each kept preset's "Hash" is its file's sampled digest.
    // m_HasAudioPresets tells whether a group is left.
    bool LoadAudioPresets(const std::string& folder);
    // The converter's (false) or the stabilisation tool's (true) profile store, made on the first
    // call; its ready flag.
    std::int32_t GetConverterProfiles(IAppWindow* splash, bool stabilisation);
    // The voice recorder's profile store, made on the first call; its ready value.
    std::int32_t GetRecorderProfiles(std::uint64_t value);
    // Tears the services and windows down; runs safely twice.
    void Done();
    // Once per process: the kit's paint theme back to its default (-1). Done does it too; a second
    // instance that hands over does only this.
    void ResetToolkitTheme();

    // ---- Publisher configuration
    // Reads the configuration (see CustomConfig.h): S_OK when a file was read, else the failure
    // code of the first place looked at.
    HRESULT LoadCustomConfig();
    bool HasCustomConfig() const { return m_CustomConfig.has_value(); }

    // ---- Fonts
    // Registers every file under the program folder's "Fonts/" (and its sub-folders).
    void LoadFonts();
    // True when the file is (now) registered for this process; the same path in any letter case
    // is registered once.
    bool AddPrivateFont(const std::string& path);

    // ---- Shutdown after long jobs (through the session manager of the desktop)
    static void GetPrivilegesForShutdown();
    // flags: 0 log off, 1 or 8 power off, 2 restart (4, forcing, is implied by the session
    // manager's own rules); 1 on success, else 0.
    static std::uint32_t ExitWindowsEx(std::uint32_t flags, std::uint32_t reason);
    // Suspends (suspend true) or hibernates the machine; the session manager's inhibitors always
    // stand, so force asks for nothing more. True on success.
    static bool SetSystemPowerState(bool suspend, bool force);

    // ---- Template sets
    // Loads every template set in its fixed order, showing each step's text on the splash window
    // when one is given; `audioPresets` runs as the audio visualisation step. Always true.
    bool InitTemplates(IAppWindow* splash, const std::function<void()>& audioPresets = {});
    // The user template folder (ends in "/"): "…/Tolvane/Quillcut/Templates/".
    void SetUserTemplateFolder(std::string folder) { m_userTemplateFolder = std::move(folder); }
    const std::string& GetUserTemplateFolder() const { return m_userTemplateFolder; }
    // Whole template projects (folders end in "/"). A project file opened as a template project
    // (read-only, no library notices); false when it does not open.
    bool OpenTemplateProject(project::ProjectRef& holder, const std::string& path,
                             bool releaseOnFailure, int fontRecovery);
    // Appends the folder's project templates (scenes of type 1 or 4, a SceneUID already loaded
    // dropped) to m_ProjectTemplates; always true.
    bool LoadProjectsTemplates(const std::string& folder);
    // The program's "Templates/Transitions/" (scenes of type 2; a "Spec" entry twice, the second
    // " Strong" with ids ending in "-0"); always true.
    bool LoadTransitionTemplates(IProgressSteps* progress = nullptr);
    void ReleaseTransitionTemplates();
    // A style project (scenes of type 3) into holder; 0 when the file is missing or unopened.
    std::int32_t LoadStylesTemplate(project::ProjectRef& holder, const std::string& path);
    std::int32_t LoadUserStyles();
    // Scene `index`'s preview picture (the second of its tiles when asked); the default template
    // picture without a thumbnail resource; null without a scene.
    pixel::CBufferedImage* GetTemplatePreview(project::CProject* project, int index, bool second);
    // The colour-twist presets: 0 when the file was read with every listed preset, else 1.
    std::int32_t LoadDefaultTwistMatrix(const std::string& path);
    std::int32_t SaveDefaultTwistMatrix(const std::string& path);
    std::int32_t SaveTwistTemplates();
    // The user file, else the program's; 0 when one was read.
    std::int32_t LoadTwistTemplates();
    // The LUT presets of the user's and the program's "LUTs/" folders (run once at start); the
    // user list file then names exactly the user presets found.
    bool FindLUTTemplates();
    // Writes the user's "LUTs/luts.xml" from the presets of that folder.
    bool SaveCustomLUTs();
    // The model lists (kind 0 AI models in the user template folder's "Models/", kind 1
    // segmentation models in its "Segmentation/"), read through the effects' catalogues; always
    // true.
    bool FindModelTemplates(int kind);
    void SaveModelList(const std::string& path, int kind);
    // A folder of template projects (ends in "/"): its "templates.xml" and a scan of its
    // "*.vproj"; always true.
    bool FindFolderTemplates(std::vector<structFolderTemplate>& list, const std::string& folder);
    void SaveFolderTemplateList(std::vector<structFolderTemplate>& list, const std::string& path);
    // The VirtualDub filter presets: the user plug-in folder's "VirtualDub/plugins.vds", then the
    // program's "Plugins/VirtualDub/plugins.vds"; a listed module must be a file of the list's own
    // folder. SaveCustomVDs writes the user presets to the user list (nothing when the list is
    // empty). All always true.
    bool LoadVDTemplates();
    bool FindVDTemplates(const std::string& folder);
    bool SaveCustomVDs();
    // Replaces the model list reader (tests); empty: FindModelTemplates.
    void SetModelListLoader(std::function<bool(int)> loader) { m_modelLoader = std::move(loader); }
    // The curves presets: built-in RGB and user RGB, then built-in and user YUV (".acv" files).
    bool LoadCurvesTemplates();
    bool LoadCurvesFolder(const std::string& folder, bool builtIn,
                          std::vector<structCurvesTemplate>& list);
    // The timeline colours: the program's "Settings/colors.xml" as the defaults, then the user's
    // file (else the program's) as the current colours; 1 when the current colours were read.
    std::int32_t LoadTimelineColors();
    std::int32_t SaveTimelineColors();
    // "…/Tolvane/Quillcut/colors.xml" under the user's application data unless set.
    std::string GetUserColorsPath() const;
    void SetUserColorsPath(std::string path) { m_userColorsPath = std::move(path); }
    // The favourite templates (node ids).
    bool LoadFavoriteTemplates(const std::string& path);
    bool SaveFavoriteTemplates(const std::string& path);
    bool SaveFavorites();
    bool IsFavorite(const catalogue::CEffectTemplate& node) const;
    bool RemoveFavorite(const catalogue::CEffectTemplate& node);
    // Appends the node's id unless it is there; true when added.
    bool AddFavorite(const catalogue::CEffectTemplate& node);
    // The quick-access lists (null: m_QuickAccessTemplates).
    bool LoadQuickAccessTemplates(std::vector<structQuickAccessItem>* list, std::int32_t& maxId,
                                  const std::string& path);
    bool SaveQuickAccessTemplates(const std::vector<structQuickAccessItem>* list,
                                  const std::string& path);
    bool SaveQuickAccess();
    structQuickAccessItem* FindQuickAccessItem(std::vector<structQuickAccessItem>* list,
                                               std::int32_t id);
    bool IsInQuickAccess(const std::vector<structQuickAccessItem>* list,
                         const catalogue::CEffectTemplate& node) const;
    bool RemoveFromQuickAccess(std::vector<structQuickAccessItem>* list,
                               const catalogue::CEffectTemplate& node);
    bool RemoveQuickAccessItem(std::vector<structQuickAccessItem>* list, std::int32_t id);

    // ---- Services for editors and panes
    // Appends {++counter, the node's id, its icon} unless the list holds the node (null: the
    // quick-access list and its counter); the icon is the node's icon group, else 1000 without a
    // source scene and 1001 with one. True when appended.
    bool AddToQuickAccess(std::vector<structQuickAccessItem>* list, std::int32_t* counter,
                          const catalogue::CEffectTemplate& node);
    // Whether telemetry texts use imperial units: the parameter when set, else decided once from
    // the default locale (United States and United Kingdom: yes) and kept in the parameter.
    bool IsImperialTelemetry();
    // The proxy media folder under the application data folder.
    std::string GetProxyMediaFolder() const;
    // The small-icon index of a file: -1 without an extension, 3 for ".animation", 4 for
    // ".movemap", else the desktop's icon of its type, added once per extension after the six
    // built-in icons (-1 when the desktop has none).
    std::int32_t GetFileIconIndex(const std::string& fileName);
    // The default colour-twist matrix in thousandths, row by row.
    static std::array<std::int32_t, 12> GetDefaultTwistMatrix();
    // The program's shared store of icon bitmaps, made on the first call.
    svg::SvgImageManager* GetIconImageManager();
    // The text of a shader resource ("GL_SHADER_LUT"), in UTF-8; empty when there is none.
    static std::string LoadShaderSource(std::string_view name);

    // ---- Template names and preset values: one number per name for the process's life
    // The id of a name (exact text); a new name gets the next id, the first 1.
    std::int32_t GetTemplateNameId(const std::string& name);
    // The first name in name order with the id; empty when none has it.
    const std::string& GetTemplateNameById(std::int32_t id) const;
    std::int32_t GetPresetValue(const std::string& key) { return GetTemplateNameId(key); }
    const std::string& GetPresetKey(std::int32_t value) const { return GetTemplateNameById(value); }

    // ---- Services and windows
    AppParams& GetParams() { return m_params; }
    IAppWindows* GetAppWindows() const { return m_windows; }
    CAppOpenGL& GetOpenGL() { return m_openGL; }
    std::int32_t GetGLStatus() const { return m_openGL.GetGLStatus(); }
    CRenderingThreads& GetRenderingThreads() { return m_renderingThreads; }
    CDeferredReleaseList& GetDeferredReleaseList() { return m_deferredRelease; }
    CProjectsManager* GetProjectsManager() const { return m_projectsManager.get(); }
    formats::CProxyManager* GetProxyManager() const { return m_proxyManager.get(); }
    const project::ProjectRef& GetAuxiliaryProject() const { return m_AuxiliaryProject; }
    profiles::IProfileStore* GetEditorProfiles() const { return m_EditorProfiles.get(); }
    profiles::IProfileStore* GetConverterProfileStore(bool stabilisation) const {
        return m_ConverterProfiles[stabilisation ? 1 : 0].get();
    }
    profiles::IProfileStore* GetRecorderProfileStore() const { return m_RecorderProfiles.get(); }
    IAppWindow* GetMainWindow() const { return m_MainWindow.get(); }
    IAppWindow* GetEditorPage() const { return m_EditorPage.get(); }
    IAppWindow* GetSceneWindow() const { return m_SceneWindow.get(); }
    IAppWindow* GetTimeLineManager(int index) const {
        return index == 0 || index == 1 ? m_TimeLineManagers[std::size_t(index)].get() : nullptr;
    }
    IAppWindow* GetConverterWindow() const { return m_ConverterWindow.get(); }
    IAppWindow* GetPopupHandler() const { return m_PopupHandler.get(); }
    IAppWindow* GetMouseHostWindow() const { return m_MouseHostWindow.get(); }
    IAppImageList* GetSmallImages() const { return m_SmallImages.get(); }
    // The apply-settings document (null before InitMainWindowServices and after Done).
    media::Ref<media::IPropertyBag> GetApplySettings() const { return m_ApplySettings; }
    CTaskbarList* GetTaskbarList() const { return m_TaskbarList.get(); }
    const fonts::CFontFamilyDesc* GetFonts() const { return m_Fonts.get(); }
    locale_t GetCLocale() const { return m_CLocale; }
    int GetPaintTheme() const { return m_PaintTheme; }
    bool IsKitThemeReleased() const { return m_KitThemeReleased; }

    // Pauses and resumes the caching workers (nested calls count).
    void PauseCaching() { m_renderingThreads.PauseCaching(); }
    void ResumeCaching() { m_renderingThreads.ResumeCaching(); }

    // ---- Installed by the application (and tests)
    void SetProjectsManagerFactory(ProjectsManagerFactory factory) {
        m_projectsManagerFactory = std::move(factory);
    }
    // The remembered converter selection the profile managers read and write (null: none).
    void SetProfileSelectionStore(profiles::IProfileSelectionStore* store) {
        m_profileSelection = store;
    }
    // Shows a text on a splash window (the managers' progress while they load; the window may be
    // null: the application's start picture).
    void SetSplashTextHandler(std::function<void(IAppWindow*, const std::string&)> handler) {
        m_splashTextHandler = std::move(handler);
    }
    void SetProfileStoreFactory(ProfileStoreFactory factory) {
        m_profileStoreFactory = std::move(factory);
    }
    void SetFontEnumeratorFactory(FontEnumeratorFactory factory) {
        m_fontEnumeratorFactory = std::move(factory);
    }
    // The program folder (ends in "/"): the executable's folder unless set.
    void SetProgramFolder(std::string folder);
    const std::string& GetProgramFolder() const { return m_programFolder; }
    // The ICU locale of the interface language, in which locale names are shown ("en_US" unless
    // set).
    void SetInterfaceLocale(std::string locale) { m_interfaceLocale = std::move(locale); }

    // ---- Theme
    int m_ThemeCode = 0;
    bool m_UseThemeColors = false;
    COLORREF m_TextColor = 0;
    COLORREF m_GrayTextColor = 0;
    COLORREF m_BackColor = 0;
    COLORREF m_AccentColor = 0;
    gfx::Brush m_BackBrush;
    bool m_ThemeInitialized = false;
    bool m_SkinLoaded = false;
    bool m_SkinPrepared = false;

    // ---- Editor state shared by the windows
    IAppWindow* m_CroppingEditor = nullptr; // the open cropping editor, not owned
    std::atomic<std::int32_t> m_BusyCounter{0};
    std::unique_ptr<CBaseParameter> m_CopiedKeyPoints;
    std::unique_ptr<IAppWindow> m_MoveMapEditor;

    // ---- Shared pictures
    bool m_HasPngEncoder = false;
    GUID m_PngEncoderClsid{};
    int m_SmallIconSide = 0;       // side of the small icons (0 before InitGDIObjects)
    gfx::Image m_SmallImagesStrip; // the icons the small image list was filled from
    std::array<std::string, kVectorPictureCount> m_Pictures; // SVG documents
    std::array<pixel::CBufferedImage, kMarkerImageCount> m_MarkerImages;
    pixel::CBufferedImage m_DefaultTemplatePicture;
    std::array<BusyFrame, kBusyFrameCount> m_BusyAnimation;

    // ---- Template sets (filled by the template loading at the main window's start)
    catalogue::TemplateRef m_TemplateCatalogue;
    svg::SvgImageManager* m_IconImageManager = nullptr; // the shared store, not owned
    std::vector<std::string> m_ShortcutSchemes;
    std::int32_t m_QuickAccessMaxId = 100;
    std::vector<structQuickAccessItem> m_QuickAccessTemplates;
    std::vector<std::string> m_FavoriteTemplates;
    std::map<std::string, std::int32_t> m_TemplateNameIds;
    std::int32_t m_NextTemplateNameId = 1;
    std::vector<project::ProjectRef> m_ProjectTemplates;
    std::vector<project::ProjectRef> m_TransitionTemplates;
    bool m_TransitionTemplatesLoaded = false;
    project::ProjectRef m_ShapesStyles;
    project::ProjectRef m_CurveLinesStyles;
    project::ProjectRef m_DelogoStyles;
    project::ProjectRef m_QuickStyles;
    project::ProjectRef m_InstagramStyles;
    project::ProjectRef m_UserStyles;
    project::ProjectRef m_CurvesStyles;
    std::vector<std::string> m_ShellIconExtensions;
    std::vector<structTwistTemplate> m_TwistTemplates;
    std::vector<structLUTTemplate> m_LUTTemplates;
    std::vector<structModelTemplate> m_AIModels;
    std::vector<structSegmentationTemplate> m_SegmentationModels;
    std::vector<structFolderTemplate> m_FaceModels;
    std::vector<structFolderTemplate> m_ParticleTemplates;
    std::vector<structCurvesTemplate> m_RGBCurvesTemplates;
    std::vector<structCurvesTemplate> m_YUVCurvesTemplates;
    std::vector<structVDTemplate> m_VDTemplates;
    bool m_HasAudioPresets = false;
    media::Ref<media::IPropertyBag> m_AudioPresets;

    // ---- Locale data and texts (InitWindows)
    std::vector<std::string> m_LanguageNames;
    std::vector<std::uint32_t> m_LocaleIds;
    std::string m_DecimalPoint = ".";
    std::string m_DateFormat;
    UINT m_ObjectsClipboardFormat = 0; // "ZarnikQuillcut"
    UINT m_TextClipboardFormat = 0;    // "ZarnikEditContainer"
    std::string m_YesText;
    std::string m_NoText;
    std::vector<std::string> m_PrivateFonts;

    // ---- Publisher configuration
    std::optional<structCustomConfig> m_CustomConfig;

    // ---- Signals (settings/appsettings/AppSignals.h): an object inside a scene changed its start
    // time or its duration; the templates pane and the gallery announce their template actions.
    AppSignals& Signals() { return *m_Signals; }

private:
    std::unique_ptr<AppSignals> m_Signals;

    // Steps 10 to 13 of InitTemplates: the model, face, particle and VirtualDub lists, then hands
    // them to the effects.
    void LoadPresetLists(const std::function<void(const char*)>& text);
    void InstallEffectLists();
    void ReleaseEffectLists();
    std::string ModelFolder(int kind) const;
    std::string UserVirtualDubFolder() const;
    std::function<bool(int)> m_modelLoader;
    bool m_effectListsInstalled = false;
    void TakeSystemColors();
    void RegisterClipboardFormats();
    void LoadSmallImages();
    void LoadPictures();
    void LoadBusyAnimation();
    void FindPngEncoder();
    void MakeLocaleData();
    void EnumerateFonts();
    std::unique_ptr<profiles::IProfileStore> MakeProfileStore(const ProfileStoreSpec& spec);

    bool m_KitThemeReleased = false;
    int m_PaintTheme = 6;
    AppParams& m_params;
    IAppWindows* m_windows;
    std::string m_programFolder;
    std::string m_userTemplateFolder;
    std::string m_userColorsPath;
    std::string m_interfaceLocale = "en_US";

    std::unique_ptr<profiles::IProfileStore> m_EditorProfiles;
    std::array<std::unique_ptr<profiles::IProfileStore>, 2> m_ConverterProfiles;
    std::unique_ptr<profiles::IProfileStore> m_RecorderProfiles;
    std::unique_ptr<CProjectsManager> m_projectsManager;
    std::unique_ptr<project::IProjectHost> m_projectHost;
    // The proxy files saved projects link to; the unused ones are deleted when it goes.
    std::unique_ptr<formats::CProxyManager> m_proxyManager;
    CAppOpenGL m_openGL;
    CAppOpenGLAccess m_openGLAccess;
    CRenderingThreads m_renderingThreads;

    std::unique_ptr<IAppWindow> m_MainWindow;
    std::unique_ptr<IAppWindow> m_EditorPage;
    std::unique_ptr<IAppWindow> m_SceneWindow;
    std::array<std::unique_ptr<IAppWindow>, 2> m_TimeLineManagers;
    std::unique_ptr<IAppWindow> m_ConverterWindow;
    std::unique_ptr<IAppWindow> m_MouseHostWindow;
    std::unique_ptr<IAppWindow> m_PopupHandler;
    std::unique_ptr<IAppImageList> m_SmallImages;

    project::ProjectRef m_AuxiliaryProject;
    std::unique_ptr<fonts::CFontFamilyDesc> m_Fonts;
    locale_t m_CLocale = nullptr;
    media::Ref<media::IPropertyBag> m_ApplySettings;
    std::unique_ptr<CTaskbarList> m_TaskbarList;
    CDeferredReleaseList m_deferredRelease;

    ProjectsManagerFactory m_projectsManagerFactory;
    ProfileStoreFactory m_profileStoreFactory;
    profiles::IProfileSelectionStore* m_profileSelection = nullptr;
    std::function<void(IAppWindow*, const std::string&)> m_splashTextHandler;
    FontEnumeratorFactory m_fontEnumeratorFactory;
};

// The application's settings object (null before the application object exists).
CAppSettings* GetAppSettingsPointer();
CAppSettings& GetAppSettings();
// The application object registers its member here.
void SetAppSettings(CAppSettings* settings);

// The settings object's members (null before they are made and after Done, or without a settings
// object).
IAppWindow* GetSceneDlg();
IAppWindow* GetMainWindow();
IAppWindow* GetQuillcutDlg();
CProjectsManager* GetProjectsManager();
IAppWindow* GetTimeLineManager();

} // namespace qc::settings
