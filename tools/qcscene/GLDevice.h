#pragma once
// The GL device of qcscene's --gl renders.

#include <cstdlib>
#include <memory>

#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/OpenGL.h"
#include "model/params/EffectHelpers.h"

namespace qcscene {

// A GL device on the first adapter EGL offers: the running device, the canvas images' device and
// the application's device as the effects see it while it lives.
class GLDevice {
public:
    GLDevice() {
        // Mesa's shader cache is not wanted in a developer tool's run.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        qc::opengl::GetDevicesNames(m_adapters);
        if (m_adapters.empty())
            return;
        const int index = m_adapters.front().adapterIndex;
        m_device = std::make_unique<qc::opengl::COpenGL>(&m_adapters, index, 50);
        if (m_device->StartThread(index, 12) != 0) {
            m_device.reset();
            return;
        }
        m_running = std::make_unique<qc::opengl::test::RunningDeviceScope>(m_device.get());
        SetAppOpenGLAccess(&m_access);
    }
    ~GLDevice() {
        if (m_device)
            SetAppOpenGLAccess(nullptr);
        m_running.reset();
        if (m_device)
            m_device->StopThread();
    }
    bool Ok() const { return m_device != nullptr; }
    qc::opengl::COpenGL& Device() { return *m_device; }

private:
    struct RunningAccess : IAppOpenGLAccess {
        bool IsOpenGLRunning() const override { return true; }
        bool StartOpenGLOnRequest() override { return true; }
    };
    RunningAccess m_access;
    qc::opengl::AdapterList m_adapters;
    std::unique_ptr<qc::opengl::COpenGL> m_device;
    std::unique_ptr<qc::opengl::test::RunningDeviceScope> m_running;
};

} // namespace qcscene
