#include "settings/opengl/AppOpenGLAccess.h"

#include "settings/opengl/AppOpenGL.h"

namespace qc::settings {

bool CAppOpenGLAccess::IsOpenGLRunning() const {
    return m_device.GetGLDevice() != nullptr;
}

bool CAppOpenGLAccess::StartOpenGLOnRequest() {
    return m_device.StartOnRequest();
}

} // namespace qc::settings
