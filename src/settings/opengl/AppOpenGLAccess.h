#pragma once
// The application's OpenGL device as the model's processing-mode resolution sees it: whether it
// runs and its start on first demand. The settings object installs one over its device
// (SetAppOpenGLAccess) for as long as the device object lives.

#include "model/params/EffectHelpers.h"

namespace qc::settings {

class CAppOpenGL;

class CAppOpenGLAccess : public IAppOpenGLAccess {
public:
    explicit CAppOpenGLAccess(CAppOpenGL& device) : m_device(device) {}
    bool IsOpenGLRunning() const override;
    bool StartOpenGLOnRequest() override;

private:
    CAppOpenGL& m_device;
};

} // namespace qc::settings
