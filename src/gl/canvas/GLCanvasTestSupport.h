#pragma once
// Test helper: a started device serves the canvas images' textures and is the process's running
// device for the scope's lifetime.

#include "gl/canvas/GLCanvas.h"

namespace qc::opengl::test {

struct RunningDeviceScope {
    CGLImageDevice adapter;
    explicit RunningDeviceScope(COpenGL* device) : adapter(device) {
        qc::pixel::SetImageDevice(&adapter);
        SetRunningDevice(device);
    }
    ~RunningDeviceScope() {
        SetRunningDevice(nullptr);
        qc::pixel::SetImageDevice(nullptr);
    }
    RunningDeviceScope(const RunningDeviceScope&) = delete;
    RunningDeviceScope& operator=(const RunningDeviceScope&) = delete;
};

} // namespace qc::opengl::test
