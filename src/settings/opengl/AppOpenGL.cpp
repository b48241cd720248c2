// The application's OpenGL device: the start under the registry guard, the adapter choice, the
// registration for canvas images and the shut-down.

#include "settings/opengl/AppOpenGL.h"

#include "base/appparams/AppParameters.h"
#include "gl/canvas/GLCanvas.h"
#include "pixel/image/ImageDevice.h"
#include "platform/registry/Registry.h"
#include "platform/win/Log.h"
#include "settings/params/AppParams.h"

namespace qc::settings {

namespace {

constexpr std::int32_t kBudgetPercent = 50;
constexpr std::int32_t kMaximumFramebuffers = 12;

std::int32_t FindAdapterIndex(const opengl::AdapterList* adapters, const std::string& name) {
    if (adapters)
        for (const auto& entry : *adapters)
            if (entry.description == name)
                return entry.adapterIndex;
    return 0;
}

} // namespace

void WriteInitOpenGLGuard(std::uint32_t value) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, base::kAppRegistryKey, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                       &key) != ERROR_SUCCESS)
        return;
    const DWORD dword = value;
    RegSetValueEx(key, kInitOpenGLValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword),
                  sizeof(dword));
    // Closing applies the change to the hive file, so a process that ends inside the start leaves
    // the 1 behind.
    RegCloseKey(key);
}

std::uint32_t ReadInitOpenGLGuard() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, base::kAppRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, value = 0, size = sizeof(value);
    const LONG result = RegQueryValueEx(key, kInitOpenGLValue, nullptr, &type,
                                        reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        return 0;
    return value;
}

bool IsOpenGLStartUnfinished() {
    return ReadInitOpenGLGuard() == kInitOpenGLStarting;
}

CAppOpenGL::CAppOpenGL(opengl::AdapterList* adapters)
    : m_adapters(adapters),
      m_factory([](opengl::AdapterList* list, std::int32_t index, std::int32_t percent) {
          return std::make_unique<opengl::COpenGL>(list, index, percent);
      }) {}

CAppOpenGL::~CAppOpenGL() {
    Shutdown();
}

void CAppOpenGL::SetDeviceFactory(DeviceFactory factory) {
    std::lock_guard lock(m_GLLock);
    m_factory = std::move(factory);
}

void CAppOpenGL::SetDeviceListener(DeviceListener listener) {
    std::lock_guard lock(m_GLLock);
    m_listener = std::move(listener);
    if (m_listener)
        m_listener(m_GLDevice.get());
}

bool CAppOpenGL::InitOpenGL() {
    std::lock_guard lock(m_GLLock);
    // One device at most, and a start that failed is not tried again in this process.
    if (m_GLDevice || m_status.load() != 0)
        return false;
    m_status = kGLStatusNotCreated;
    WriteInitOpenGLGuard(kInitOpenGLStarting);
    opengl::SetRunningDevice(nullptr);

    const std::int32_t adapterIndex = FindAdapterIndex(m_adapters, GetAppParams().OpenGLDeviceName);
    std::unique_ptr<opengl::COpenGL> device;
    try {
        device = m_factory ? m_factory(m_adapters, adapterIndex, kBudgetPercent) : nullptr;
    } catch (const std::exception&) {
        device.reset();
    }
    if (!device) {
        m_status = kGLStatusNotCreated;
        QC_LOG_ERROR("OpenGL thread creating error");
    } else {
        const std::int32_t result = device->StartThread(adapterIndex, kMaximumFramebuffers);
        m_status = result;
        if (result != 0) {
            QC_LOG_ERROR("InitGLThread fail %d", result);
            device.reset();
        } else {
            m_GLDevice = std::move(device);
            m_imageDevice = std::make_unique<opengl::CGLImageDevice>(m_GLDevice.get());
            opengl::SetRunningDevice(m_GLDevice.get());
            pixel::SetImageDevice(m_imageDevice.get());
            m_device = m_GLDevice.get();
        }
    }
    WriteInitOpenGLGuard(kInitOpenGLFinished);
    if (m_GLDevice && m_listener)
        m_listener(m_GLDevice.get());
    return m_GLDevice != nullptr;
}

void CAppOpenGL::StartWithApplication(AppParams& params) {
    if (!params.UseHWProcessing)
        return;
    if (IsOpenGLStartUnfinished()) {
        params.UseHWProcessing = 0;
        return;
    }
    InitOpenGL();
}

bool CAppOpenGL::StartOnRequest() {
    std::lock_guard lock(m_GLLock);
    if (!m_GLDevice && m_status.load() == 0 && !IsOpenGLStartUnfinished())
        InitOpenGL();
    return m_GLDevice != nullptr;
}

void CAppOpenGL::Shutdown() {
    std::lock_guard lock(m_GLLock);
    if (!m_GLDevice)
        return;
    if (m_listener)
        m_listener(nullptr);
    m_device = nullptr;
    // The teardown on the GL thread downloads the textures that are newer than their images'
    // pixels and makes every image forget its texture; after the stop the images draw on the CPU.
    m_GLDevice->StopThread();
    if (pixel::GetImageDevice() == m_imageDevice.get())
        pixel::SetImageDevice(nullptr);
    if (opengl::GetRunningDevice() == m_GLDevice.get())
        opengl::SetRunningDevice(nullptr);
    m_GLDevice.reset();
    m_imageDevice.reset();
}

} // namespace qc::settings
