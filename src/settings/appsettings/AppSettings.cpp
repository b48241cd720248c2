#include "settings/appsettings/AppSettings.h"

#include <cstdio>

#include "base/resources/ResourceStore.h"
#include "formats/proxy/ProxyManager.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/ObjectTimeSignals.h"
#include "model/params/EffectHelpers.h"
#include "pixel/core/StripeExecutor.h"
#include "platform/win/Log.h"

namespace qc::settings {
namespace {

CAppSettings* g_settings = nullptr;

constexpr const char* kVectorPictureNames[] = {
    "SVG_RES_THUMBNAIL_MULTICAM_WHITE", "LAYOUT_GROUPING_LINKEDOBJECTS",
    "LAYOUT_GROUPING_LINKEDOBJECTS_SEL", "SVG_RES_LOCK_ICON"};
constexpr const char* kMarkerImageNames[] = {"duplicatemes_obj", "videomes_obj", "animationmes_obj",
                                             "RESOURCEMES_OBJ"};

// Turns the object base's timing notifications into the settings object's signals.
class TimeSignalsForwarder : public IObjectTimeSignals {
public:
    explicit TimeSignalsForwarder(CAppSettings* settings) : m_settings(settings) {}
    void StartChanged(CBaseObject* object, std::int32_t oldStart, std::int32_t newStart) override {
        m_settings->m_StartTimeChanged(object, oldStart, newStart);
    }
    void DurationChanged(CBaseObject* object, std::int32_t oldDuration,
                         std::int32_t newDuration) override {
        m_settings->m_DurationChanged(object, oldDuration, newDuration);
    }

private:
    CAppSettings* m_settings;
};

std::string LoadResource(const char* type, const std::string& name) {
    return resources::ResourceStore::Current().Load(type, name).value_or(std::string());
}

} // namespace

CAppSettings::CAppSettings(opengl::AdapterList* adapters, AppParams& params)
    : m_params(params), m_openGL(adapters), m_openGLAccess(m_openGL),
      m_proxyManager(std::make_unique<formats::CProxyManager>()) {
    SetAppOpenGLAccess(&m_openGLAccess);
    SetApplicationProxyManager(m_proxyManager.get());
}

CAppSettings::~CAppSettings() {
    Done();
    if (GetAppOpenGLAccess() == &m_openGLAccess)
        SetAppOpenGLAccess(nullptr);
    if (g_settings == this)
        g_settings = nullptr;
}

bool CAppSettings::InitConfig() {
    return true;
}

bool CAppSettings::InitProjectManager() {
    m_projectsManager = m_projectsManagerFactory ? m_projectsManagerFactory()
                                                 : std::make_unique<CProjectsManager>();
    project::SetProjectsManager(m_projectsManager.get());
    // Every frame the containers prepare pauses the background caching meanwhile.
    SetFrameRenderingThreads(&m_renderingThreads);
    return m_projectsManager != nullptr;
}

bool CAppSettings::InitGDIObjects() {
    for (std::size_t i = 0; i < m_VectorPictures.size(); ++i)
        m_VectorPictures[i] = LoadResource("SVG", kVectorPictureNames[i]);
    for (std::size_t i = 0; i < m_MarkerImages.size(); ++i)
        m_MarkerImages[i] = LoadResource("PNG", kMarkerImageNames[i]);
    m_DefaultTemplatePicture = LoadResource("PNG", "EMPTYTHUMBNAIL_OBJ");
    for (int i = 0; i < kBusyFrameCount; ++i)
        m_BusyFrames[std::size_t(i)] = LoadResource("PNG", "IDR_PNG_LOADING_" + std::to_string(i));
    return true;
}

bool CAppSettings::InitGlobalCache() {
    m_auxiliaryProject.reset();
    m_auxiliaryProject = std::make_unique<CAuxiliaryProject>();
    return m_auxiliaryProject != nullptr;
}

bool CAppSettings::InitWindows() {
    if (!m_mainWindowFactory)
        return false;
    m_mainWindow = m_mainWindowFactory();
    m_mainWindowCreated = m_mainWindow != nullptr;
    return m_mainWindowCreated;
}

bool CAppSettings::InitMainWindowServices() {
    m_ApplySettings = media::CreatePropertyBag();
    if (m_ApplySettings)
        m_ApplySettings->PutBool("WithoutSeekApplySettings", 0, false);
    return m_ApplySettings != nullptr;
}

void CAppSettings::Done() {
    QC_LOG_INFO("CAppSettings::Done: start");
    m_mainWindow.reset();
    m_ApplySettings.Reset();
    if (m_projectsManager) {
        m_projectsManager->Done();
        m_projectsManager.reset();
    }
    SetFrameRenderingThreads(nullptr);
    m_renderingThreads.Shutdown();
    if (m_proxyManager) {
        if (GetApplicationProxyManager() == m_proxyManager.get())
            SetApplicationProxyManager(nullptr);
        m_proxyManager.reset(); // deletes the proxy files no project uses any more
    }
    pixel::CStripeExecutor::DestroyInstance();
    m_openGL.Shutdown();
    for (auto& picture : m_MarkerImages)
        picture.clear();
    m_DefaultTemplatePicture.clear();
    m_auxiliaryProject.reset();
    ReleaseDeferred(m_deferredRelease);
    ResetToolkitTheme();
    QC_LOG_INFO("CAppSettings::Done: done");
}

void CAppSettings::ResetToolkitTheme() {
    if (m_KitThemeReleased)
        return;
    m_PaintTheme = -1;
    m_KitThemeReleased = true;
}

CAppSettings* GetAppSettingsPointer() {
    return g_settings;
}

CAppSettings& GetAppSettings() {
    return *g_settings;
}

void SetAppSettings(CAppSettings* settings) {
    g_settings = settings;
    SetObjectTimeSignals(settings ? std::make_shared<TimeSignalsForwarder>(settings) : nullptr);
}

} // namespace qc::settings
