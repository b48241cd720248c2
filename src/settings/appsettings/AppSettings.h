#pragma once
// The application settings object: one per process, a member of the application object, reached
// everywhere through GetAppSettings. It holds the program's services (rendering threads, OpenGL
// device, deferred-release list), the main window and the shared pictures. The application runs
// its start-up steps one by one and tears everything down with Done, which may run twice.
//
// This library lies below the windows: the main window is made by a factory that the application
// installs before InitWindows.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "base/appbase/ApplicationBase.h"
#include "base/deferredrelease/DeferredRelease.h"
#include "gl/device/OpenGL.h"
#include "model/project/ProjectsManager.h"
#include "model/renderingthreads/RenderingThreads.h"
#include "platform/media/core/PropertyBag.h"
#include "settings/opengl/AppOpenGL.h"
#include "settings/opengl/AppOpenGLAccess.h"

class CBaseObject;
namespace qc::formats {
class CProxyManager;
}

namespace qc::settings {

struct AppParams;

using CProjectsManager = project::CProjectsManager;

// Stand-in of the auxiliary project kept as the global cache.
class CAuxiliaryProject {
public:
    virtual ~CAuxiliaryProject() = default;
};

class CAppSettings {
public:
    using MainWindowFactory = std::function<std::unique_ptr<base::IModalWindow>()>;
    using ProjectsManagerFactory = std::function<std::unique_ptr<CProjectsManager>()>;

    // adapters: the application object's adapter list; params: its parameter variables.
    CAppSettings(opengl::AdapterList* adapters, AppParams& params);
    ~CAppSettings();
    CAppSettings(const CAppSettings&) = delete;
    CAppSettings& operator=(const CAppSettings&) = delete;

    // ---- Start-up steps, in the order the application runs them
    // The publisher configuration; always true.
    bool InitConfig();
    // Creates the projects manager; true when it exists.
    bool InitProjectManager();
    // Loads the shared pictures from the resources (a missing one stays empty); always true.
    bool InitGDIObjects();
    // Creates the auxiliary project kept as the global cache (releasing a former one); true when it
    // exists.
    bool InitGlobalCache();
    // Starts the OpenGL device; true only when this call made it.
    bool InitOpenGL() { return m_openGL.InitOpenGL(); }
    // Creates the main window through the installed factory; false without a factory or window.
    bool InitWindows();
    // The main window's services: the encoder settings document handed to the converter's
    // destinations ("WithoutSeekApplySettings" false); true when it exists.
    bool InitMainWindowServices();
    // Tears the services and windows down in reverse; runs safely twice.
    void Done();
    // Once per process: the kit's paint theme back to its default (-1).
    void ResetToolkitTheme();

    // ---- Members
    AppParams& GetParams() { return m_params; }
    CAppOpenGL& GetOpenGL() { return m_openGL; }
    CRenderingThreads& GetRenderingThreads() { return m_renderingThreads; }
    CDeferredReleaseList& GetDeferredReleaseList() { return m_deferredRelease; }
    CProjectsManager* GetProjectsManager() const { return m_projectsManager.get(); }
    CAuxiliaryProject* GetAuxiliaryProject() const { return m_auxiliaryProject.get(); }
    // The main window while the settings object holds it (the application runs it in between).
    base::IModalWindow* GetMainWindow() const { return m_mainWindow.get(); }
    std::unique_ptr<base::IModalWindow> TakeMainWindow() { return std::move(m_mainWindow); }
    void ReturnMainWindow(std::unique_ptr<base::IModalWindow> window) {
        m_mainWindow = std::move(window);
    }
    bool HasMainWindowCreated() const { return m_mainWindowCreated; }
    // The encoder settings document (null before InitMainWindowServices and after Done).
    media::Ref<media::IPropertyBag> GetApplySettings() const { return m_ApplySettings; }
    int GetPaintTheme() const { return m_PaintTheme; }
    bool IsKitThemeReleased() const { return m_KitThemeReleased; }

    // The shared pictures: resource bytes, empty when missing.
    static constexpr int kBusyFrameCount = 12;
    const std::array<std::string, 4>& GetVectorPictures() const { return m_VectorPictures; }
    const std::array<std::string, 4>& GetMarkerImages() const { return m_MarkerImages; }
    const std::string& GetDefaultTemplatePicture() const { return m_DefaultTemplatePicture; }
    const std::array<std::string, kBusyFrameCount>& GetBusyFrames() const { return m_BusyFrames; }

    // Pauses and resumes the caching workers (nested calls count).
    void PauseCaching() { m_renderingThreads.PauseCaching(); }
    void ResumeCaching() { m_renderingThreads.ResumeCaching(); }

    // Raised when an object inside a scene changes its start time or its duration (object, old,
    // new).
    boost::signals2::signal<void(CBaseObject*, std::int32_t, std::int32_t)> m_StartTimeChanged;
    boost::signals2::signal<void(CBaseObject*, std::int32_t, std::int32_t)> m_DurationChanged;

    // ---- Installed by the application (and tests)
    void SetMainWindowFactory(MainWindowFactory factory) {
        m_mainWindowFactory = std::move(factory);
    }
    void SetProjectsManagerFactory(ProjectsManagerFactory factory) {
        m_projectsManagerFactory = std::move(factory);
    }

private:
    bool m_KitThemeReleased = false;
    int m_PaintTheme = 6;
    AppParams& m_params;
    CAppOpenGL m_openGL;
    CAppOpenGLAccess m_openGLAccess;
    CRenderingThreads m_renderingThreads;
    CDeferredReleaseList m_deferredRelease;
    std::unique_ptr<CProjectsManager> m_projectsManager;
    // The proxy files saved projects link to; the unused ones are deleted when it goes.
    std::unique_ptr<formats::CProxyManager> m_proxyManager;
    std::unique_ptr<CAuxiliaryProject> m_auxiliaryProject;
    std::unique_ptr<base::IModalWindow> m_mainWindow;
    bool m_mainWindowCreated = false;
    MainWindowFactory m_mainWindowFactory;
    ProjectsManagerFactory m_projectsManagerFactory;
    std::array<std::string, 4> m_VectorPictures;
    std::array<std::string, 4> m_MarkerImages;
    std::string m_DefaultTemplatePicture;
    std::array<std::string, kBusyFrameCount> m_BusyFrames;
    media::Ref<media::IPropertyBag> m_ApplySettings;
};

// The application's settings object (null before the application object exists).
CAppSettings* GetAppSettingsPointer();
CAppSettings& GetAppSettings();
// The application object registers its member here.
void SetAppSettings(CAppSettings* settings);

} // namespace qc::settings
