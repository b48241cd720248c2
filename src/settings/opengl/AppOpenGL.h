#pragma once
// The application's OpenGL device. The settings object owns at most one device, started on the
// adapter the user chose (the parameter OpenGLDeviceName) under the registry guard "InitOpenGL"
// (current user, the application's key): 1 while a start runs, 2 once it has finished, whatever
// its result. A 1 found before a start means an earlier start never finished (the process ended
// inside it), and the device is then not started again: everything is drawn on the CPU, as it is
// whenever no device runs.
//
// A running device is also the process-wide device (opengl::GetRunningDevice) and the canvas
// images' GL device (pixel::GetImageDevice).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "gl/device/OpenGL.h"

namespace qc::opengl {
class CGLImageDevice;
}

namespace qc::settings {

struct AppParams;

// The registry value of the start guard.
constexpr const char* kInitOpenGLValue = "InitOpenGL";
constexpr std::uint32_t kInitOpenGLStarting = 1;
constexpr std::uint32_t kInitOpenGLFinished = 2;

// The start status when the device object could not be made.
constexpr std::int32_t kGLStatusNotCreated = 3;

// The guard's value (0 when the key or value is missing or is not a 32-bit number).
std::uint32_t ReadInitOpenGLGuard();
// Writes the guard (nothing when the application key can be neither opened nor created).
void WriteInitOpenGLGuard(std::uint32_t value);
// True when the guard shows a start that never finished.
bool IsOpenGLStartUnfinished();

class CAppOpenGL {
public:
    // Makes a device (adapter list, adapter index, budget percent); null when it cannot be made.
    using DeviceFactory = std::function<std::unique_ptr<opengl::COpenGL>(
        opengl::AdapterList* adapters, std::int32_t adapterIndex, std::int32_t budgetPercent)>;

    // adapters: the process-wide list filled at start-up; it must outlive this object.
    explicit CAppOpenGL(opengl::AdapterList* adapters);
    // The adapters found at start-up (null without a list).
    const opengl::AdapterList* GetAdapters() const { return m_adapters; }
    ~CAppOpenGL();
    CAppOpenGL(const CAppOpenGL&) = delete;
    CAppOpenGL& operator=(const CAppOpenGL&) = delete;

    // Starts the device on the adapter named by OpenGLDeviceName (the first adapter whose
    // description equals it; adapter 0 when none does) with half the adapter's memory as budget
    // and 12 framebuffers. Nothing happens when a device exists or an earlier start failed. True
    // only when this call made the device.
    bool InitOpenGL();
    // At application start, with UseHWProcessing on: starts the device unless the guard shows an
    // unfinished start, in which case UseHWProcessing is switched off for this run.
    void StartWithApplication(AppParams& params);
    // The first request for OpenGL processing: starts the device unless a start was tried already
    // or the guard shows an unfinished start. Whether a device now runs.
    bool StartOnRequest();

    // The running device, or null (any thread).
    opengl::COpenGL* GetGLDevice() const { return m_device.load(); }
    // The result of the last start: 0 started (or none tried), 3 not created, otherwise the start's
    // error code.
    std::int32_t GetGLStatus() const { return m_status.load(); }

    // Stops the GL thread (its teardown brings textures newer than their images' pixels back),
    // takes the device away from the canvas images, clears the process-wide device and deletes it.
    // Nothing happens without a device.
    void Shutdown();

    // Replaces how the device object is made (tests).
    void SetDeviceFactory(DeviceFactory factory);
    // Told of the running device each time it changes: the new device once a start made one, and
    // null before a device stops (its users let go of it while it still runs). Set also tells the
    // device running now.
    using DeviceListener = std::function<void(opengl::COpenGL* device)>;
    void SetDeviceListener(DeviceListener listener);

private:
    opengl::AdapterList* m_adapters;
    std::recursive_mutex m_GLLock;
    std::unique_ptr<opengl::COpenGL> m_GLDevice;
    std::unique_ptr<opengl::CGLImageDevice> m_imageDevice;
    std::atomic<opengl::COpenGL*> m_device{nullptr};
    std::atomic<std::int32_t> m_status{0};
    DeviceFactory m_factory;
    DeviceListener m_listener;
};

} // namespace qc::settings
