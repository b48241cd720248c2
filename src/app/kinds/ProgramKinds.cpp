/*
 * Fills the process-wide factory, resource kinds and service tables that projects rely on when
 * they are opened. RegisterProgramKinds is the main path: it sees to a transitions pool, registers
 * the classes and resource kinds, then installs callbacks for video, proxies, text and charts.
 * Those callbacks look up the settings or the projects manager when they are called, so these may
 * be created later. Running services such as the GL device are added afterwards by separate calls,
 * which change their own fields of the shared video services and keep the rest. The remaining
 * functions pass presets from the settings to the effects.
 */
#include "app/kinds/ProgramKinds.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/kinds/DeLogoPresets.h"
#include "audio/effects/AudioEffectRegistration.h"
#include "effects/ai/NNEffect.h"
#include "effects/ai/OnnxSegm.h"
#include "effects/base/ObjectKernels.h"
#include "effects/color/ColorAdjustments.h"
#include "effects/color/ColorRegistration.h"
#include "effects/color/LutEffects.h"
#include "effects/color/ToneEffects.h"
#include "effects/filters/FilterEffect.h"
#include "effects/geometry/GeometryRegistration.h"
#include "effects/light/LightRegistration.h"
#include "effects/movement/MovePointEffect.h"
#include "effects/nature/NatureEffects.h"
#include "effects/signal/SignalRegistration.h"
#include "effects/stylized/StylizedRegistration.h"
#include "effects/text/TextEffectRegistration.h"
#include "effects/transitions/TransitionEffect.h"
#include "effects/transparency/TransparencyRegistration.h"
#include "formats/lut/ResourceLUT.h"
#include "formats/multicam/ResourceMulticam.h"
#include "formats/proxy/ProxyFile.h"
#include "formats/svg/SvgData.h"
#include "formats/svg/SvgDocument.h"
#include "formats/svg/SvgTextGlyphSource.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "media/projectplayback/ProjectEmulatorFactory.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ImageThumbnails.h"
#include "model/library/MediaResource.h"
#include "model/library/MediaResourceRegistration.h"
#include "model/library/ResourceAnimation.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceMoveMap.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/ProjectResourceLibrary.h"
#include "model/project/ProjectSettings.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "model/project/TransitionsPool.h"
#include "objects/audio/AudioObject.h"
#include "objects/audio/WavePeakJob.h"
#include "objects/chart/ChartRegistration.h"
#include "objects/chart/DiagramProperties.h"
#include "objects/gps/GpsRegistration.h"
#include "objects/image/ImageObject.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/richtext/EditContainer.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/sprite/SpriteObject.h"
#include "objects/telemetry/TelemetryRegistration.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/TextRegistration.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoRegistration.h"
#include "objects/visualization/AudioAbstractionObject.h"
#include "objects/visualization/VisualizationRegistration.h"
#include "platform/window/core/App.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/catalogue/TemplateInstances.h"
#include "settings/params/AppParams.h"

namespace qc::app {

namespace {

// The cast gives null for a null container as well as for one of another class, and both count as
// not loading.
bool IsLoadingOrRestoring(const IObjectsContainer* container) {
    const auto* own = dynamic_cast<const CObjectsContainer*>(container);
    return own && (own->IsLoading() || own->IsRestoringUndo());
}

// What the video objects ask of the model around them; the program's GL device, pre-reading
// service and thresholds are added by the application once it has them.
void InstallVideoObjectServices() {
    // Starts from the services already installed and writes the whole set back. Starting from an
    // empty set would drop the device and pre-reader when registration runs again.
    VideoObjectServices services = GetVideoObjectServices();
    services.IsLoadingOrRestoring = IsLoadingOrRestoring;
    // True only while a container of an auxiliary project is loading. A missing container, scene
    // or project, or one of another class, makes a cast give null and the answer false.
    services.IsLoadingAuxiliaryProject = [](const IObjectsContainer* container) {
        const IScene* scene = container ? container->GetScene() : nullptr;
        const auto* project =
            dynamic_cast<const project::CProjectSettings*>(scene ? scene->GetProject() : nullptr);
        const auto* own = dynamic_cast<const CObjectsContainer*>(container);
        return project && project->IsAuxiliary() && own && own->IsLoading();
    };
    // The scene's use-proxies switch is its container's proxy-preview flag.
    services.SceneUsesProxies = [](const IScene* scene) {
        // A scene that is not a CSceneSettings, or that has no container yet, counts as not using
        // proxies.
        const auto* settings = dynamic_cast<const project::CSceneSettings*>(scene);
        const CObjectsContainer* container = settings ? settings->GetContainer() : nullptr;
        return container && container->GetProxyPreview();
    };
    services.ReleaseProjectsMemory = [] {
        // The manager is looked up at the time of the call, and without one there is nothing to
        // release.
        if (project::CProjectsManager* manager = project::GetProjectsManager())
            manager->ReleaseMediaCaches();
    };
    SetVideoObjectServices(services);
}

// Proxy files are made by the helper beside the program, with the adapter and resize settings,
// and windows repaint while it runs.
void InstallProxyServices() {
    // Hands over a function, not a filled structure, so the adapter, resize mode and program
    // folder are read from the settings at the time it is called.
    formats::SetProgramProxyServices([] {
        formats::ProxyServices services;
        // Before the settings object exists the helper path keeps its default, while the other
        // values are still filled in.
        if (const settings::CAppSettings* app = settings::GetAppSettingsPointer())
            services.helperPath =
                (std::filesystem::path(app->GetProgramFolder()) / "Fennix").string();
        const settings::AppParams& params = settings::GetAppParams();
        services.adapterName = params.OpenGLDeviceName;
        services.resizeMode = params.ProxyResizeMode;
        services.pumpPaint = [] { wk::PumpPaintMessages(0); };
        return services;
    });
}

// An SVG image resource at the picture's own (fitted) size.
bool RasterizeSvgPicture(const std::uint8_t* data, std::size_t size, CBufferedImage& target) {
    // No size is asked for (-1 for both sides), so the width and height are results of the
    // drawing. The drawing must therefore come first in the condition below, as Create uses them.
    // A failure of either gives false.
    svg::SvgPixels picture;
    if (svg::RenderSvgPixels(data, size, -1, -1, picture) != svg::kSvgDrawDone ||
        !target.Create(picture.width, picture.height, 32, false))
        return false;
    // The source rows are packed with 4 bytes a pixel, so a picture 60 pixels wide has rows of 240
    // bytes.
    target.CopyFromPixels(picture.bgra.data(), picture.width * 4, false);
    return true;
}

// The text engine's font list and clipboard format come from the settings object once it exists.
void InstallRichTextServices() {
    richtext::RichTextServices services;
    // Gives null until the settings object exists, so the text engine has to cope with having no
    // font list.
    services.FontList = []() -> const fonts::CFontFamilyDesc* {
        const settings::CAppSettings* app = settings::GetAppSettingsPointer();
        return app ? app->GetFonts() : nullptr;
    };
    // Gives 0 while there are no settings, the same as a format that has not been set.
    services.ClipboardFormat = []() -> unsigned {
        const settings::CAppSettings* app = settings::GetAppSettingsPointer();
        return app ? app->m_TextClipboardFormat : 0;
    };
    richtext::SetRichTextServices(std::move(services));
}

// The number formats of charts name the application's locales.
void InstallChartServices() {
    chart::SetChartLocaleSource([] {
        std::vector<chart::ChartLocale> locales;
        const settings::CAppSettings* app = settings::GetAppSettingsPointer();
        if (!app)
            return locales;
        // Names and ids are two lists paired by position. Stopping at the shorter one keeps the
        // index inside both: 5 names and 4 ids give 4 locales.
        const std::size_t n = std::min(app->m_LanguageNames.size(), app->m_LocaleIds.size());
        for (std::size_t i = 0; i < n; ++i)
            locales.push_back({app->m_LanguageNames[i], app->m_LocaleIds[i]});
        return locales;
    });
}

// Without the application's template catalogue the template transitions of a project the program
// saved link to the scenes it keeps beside them (its transitions cache): those are read into a
// transitions project of this process's own, each kept scene serving as it is. Made once and never
// destroyed, as projects opened until the process ends may use it.
project::ITransitionServices* KeptTransitionServices() {
    // A static local is set up once, on the first call that gets here, even when threads race. The
    // reference is held on the heap, so no destructor at exit releases the project.
    static auto* const transitions =
        new project::ProjectRef(project::CreateAuxiliaryProject(nullptr));
    // The empty first argument is the missing catalogue. The lambda needs no capture because
    // transitions is static, and it hands out a plain pointer that stays valid as the reference
    // above is kept.
    static auto* const services =
        new catalogue::CTemplateTransitionServices({}, [] { return transitions->Get(); });
    return services;
}

} // namespace

void InstallProgramPools(project::ITransitionServices* services) {
    // The auxiliary project is created only when no services are given, so a program that brings
    // its own does not pay for it.
    project::InstallTransitionsPool(services ? services : KeptTransitionServices());
}

void RegisterProgramKinds(ProgramPools pools) {
    // Without a pool a project keeps its transitions as stored records: a mix would play as a
    // plain dissolve.
    if (pools == ProgramPools::Embedded && !project::GetTransitionServices())
        InstallProgramPools(nullptr);
    InstallDeLogoPresetSource();
    RegisterModelObjectClasses();
    RegisterAudioObjectClass();
    RegisterAudioVisualizationClasses();
    RegisterVideoObjectClasses(CObjectFactory::Instance());
    RegisterShapeObjectClasses(CObjectFactory::Instance());
    RegisterChartObjectClasses(CObjectFactory::Instance());
    RegisterGpsObjectClasses(CObjectFactory::Instance());
    RegisterTelemetryObjectClasses(CObjectFactory::Instance());
    RegisterPolylineObjectClass(CObjectFactory::Instance());
    RegisterTextObjectClasses(CObjectFactory::Instance());
    RegisterImageObjectClass(CObjectFactory::Instance());
    RegisterSpriteObjectClasses(CObjectFactory::Instance());
    RegisterTransparencyEffectClasses(CObjectFactory::Instance());
    RegisterColorEffectClasses(CObjectFactory::Instance());
    RegisterFilterEffectClasses(CObjectFactory::Instance());
    RegisterGeometryEffectClasses(CObjectFactory::Instance());
    RegisterNatureEffectClasses(CObjectFactory::Instance());
    qc::effects::RegisterMovementEffectClasses(CObjectFactory::Instance());
    RegisterTransitionEffectClasses(CObjectFactory::Instance());
    RegisterTextEffectClasses(CObjectFactory::Instance());
    RegisterLightEffectClasses(CObjectFactory::Instance());
    RegisterSignalEffectClasses(CObjectFactory::Instance());
    RegisterStylizedEffectClasses(CObjectFactory::Instance());
    RegisterAiEffectClasses(CObjectFactory::Instance());
    RegisterStyleAndFaceEffectClasses(CObjectFactory::Instance());
    RegisterAudioEffectClasses(CObjectFactory::Instance());
    // Resource kinds are registered apart from the object classes above and do not go through the
    // factory argument.
    library::RegisterMediaResourceKinds();
    library::RegisterAnimationResourceKind();
    RegisterImageResourceKind();
    // The first hook tells whether data is SVG and the second draws it. Both are needed for an
    // image resource to decode such a picture.
    SetSvgImageHooks({svg::IsSvgData, RasterizeSvgPicture});
    // SVG text draws with the fonts of the scene text.
    svg::SetSvgGlyphSource(svg::CreateTextLayerGlyphSource());
    RegisterImageResourceThumbnails();
    RegisterMoveMapResourceKind();
    formats::RegisterTelemetryResourceKind();
    formats::RegisterLutResourceKind();
    formats::RegisterMulticamResourceKind();
    project::InstallSceneFactory();
    project::InstallProjectResourceLibrary();
    // Builds for playback and export play the project through the file emulator.
    InstallProjectEmulatorFactory();
    // From here on callbacks are installed, not classes. They run later, when an object asks for
    // the service, so the settings need not exist yet.
    InstallVideoObjectServices();
    InstallProxyServices();
    InstallRichTextServices();
    InstallChartServices();
    // What the object base draws through the effects layer.
    effects::InstallObjectKernels();
    effects::color::InstallColorAdjustments();
    // The key-point operations at a frame of the key editor, the grid and the canvas drags.
    InstallKeyPointOps();
}

bool InstallAudioPresets(settings::CAppSettings& settings, const std::string& folder) {
    // Must come first: it sets the flag and the document that the next statement reads.
    settings.LoadAudioPresets(folder);
    // Without presets a null document is passed on, so the abstraction objects are told of an
    // empty result too and do not simply keep what they had.
    visualization::SetAbstractionPresets(visualization::PresetsFromDocument(
        settings.m_HasAudioPresets ? settings.m_AudioPresets.Get() : nullptr, folder));
    return settings.m_HasAudioPresets;
}

namespace {

// Lets the LUT effects edit the settings' presets through a list of their own. The entries are
// copied in when it is made, edited in place through Entries, and reach the settings only when
// Save is called.
class CSettingsLutList : public effects::color::IUserLutList {
public:
    // Copies field by field in the order of the entry: title becomes name, MD5 becomes id, LUTMD5
    // becomes dataHash and type becomes kind. Save does the reverse, so a field added to one has
    // to be added to the other.
    explicit CSettingsLutList(settings::CAppSettings& settings) : m_settings(settings) {
        for (const auto& preset : settings.m_LUTTemplates)
            m_entries.push_back(
                {preset.path, preset.title, preset.MD5, preset.LUTMD5, preset.type, false});
    }
    std::vector<effects::color::UserLutEntry>& Entries() override { return m_entries; }
    bool Save() override {
        // The settings' list is rebuilt from the entries, so entries removed from the list vanish
        // there too. It is replaced in memory before the file is written, whatever the write
        // returns.
        m_settings.m_LUTTemplates.clear();
        for (const auto& e : m_entries)
            m_settings.m_LUTTemplates.push_back({e.path, e.name, e.id, e.dataHash, e.kind, 0});
        return m_settings.SaveCustomLUTs();
    }
    // Joined as plain text, so the user's template folder has to end in a separator.
    std::string LutFolder() const override { return m_settings.GetUserTemplateFolder() + "LUTs/"; }

private:
    settings::CAppSettings& m_settings;
    std::vector<effects::color::UserLutEntry> m_entries;
};

} // namespace

void InstallUserLutList(settings::CAppSettings& settings) {
    // The list keeps a reference to the settings, which must outlive it. It copies the presets
    // now, so the settings have to be loaded before this call.
    effects::color::SetUserLutList(std::make_shared<CSettingsLutList>(settings));
}

void InstallTwistTemplates(const settings::CAppSettings& settings) {
    auto& templates = ::ColorTwistTemplates();
    // The templates are one shared list. Emptying it first lets the function run again after a
    // change without doubling the entries.
    templates.clear();
    for (const auto& preset : settings.m_TwistTemplates) {
        ColorTwistTemplate twist{preset.name, {}};
        // Flattens 3 rows of 4 columns row by row: row 1, column 2 goes to index 6, and the last,
        // row 2, column 3, to 11.
        for (std::size_t row = 0; row < 3; ++row)
            for (std::size_t column = 0; column < 4; ++column)
                twist.values[row * 4 + column] = preset.matrix[row][column];
        templates.push_back(std::move(twist));
    }
}

void InstallProgramWavePeaks(CRenderingThreads& threads) {
    audio::InstallObjectWavePeakJobs(threads);
}

void HandOverProgramDevice(opengl::COpenGL* device) {
    // Changes the video objects' device alone and, unlike InstallProgramMediaServices, does not
    // install the emulator factory again.
    SetVideoObjectDevice(device);
}

void InstallProgramMediaServices(const ProgramMediaServices& given) {
    // Reads the current services first so that the callbacks installed by RegisterProgramKinds
    // survive. The four fields below are overwritten even with defaults, so an empty argument
    // clears the pre-reader, device, name and threshold.
    VideoObjectServices services = GetVideoObjectServices();
    services.PreReader = given.preReader;
    services.OpenGL = given.device;
    services.OpenGLDeviceName = given.deviceName;
    services.LowMemoryThreshold = given.lowMemoryThreshold;
    SetVideoObjectServices(services);
    // The project players get the same device as the video objects, so the two do not differ after
    // a change, null included.
    InstallProjectEmulatorFactory(given.device);
}

} // namespace qc::app
