// The processing path effects take, resolved over the application's real OpenGL device: which
// modes start the device, which never touch it, and the CPU whenever it does not run.

#include "settings/opengl/AppOpenGLAccess.h"

#include <gtest/gtest.h>

#include "gl/device/GLTestSupport.h"
#include "model/params/ParameterLong.h"
#include "settings/opengl/AppOpenGL.h"
#include "settings/params/AppParams.h"

namespace qc::settings {
namespace {

// Counts the devices asked for; makes a real one unless told to make none.
struct CountingFactory {
    int calls = 0;
    bool makeNothing = false;
    CAppOpenGL::DeviceFactory Get() {
        return [this](opengl::AdapterList* list, int32_t index, int32_t percent) {
            ++calls;
            return makeNothing ? nullptr : std::make_unique<opengl::COpenGL>(list, index, percent);
        };
    }
};

// The device and its access installed for the model, removed again at the end of the test.
struct Installed {
    opengl::AdapterList adapters;
    CountingFactory factory;
    CAppOpenGL app{&adapters};
    CAppOpenGLAccess access{app};
    Installed() {
        app.SetDeviceFactory(factory.Get());
        SetAppOpenGLAccess(&access);
    }
    ~Installed() { SetAppOpenGLAccess(nullptr); }
};

TEST(AppOpenGLAccess, ARunningDeviceFollowsTheModeAndTheApplicationSetting) {
    Installed gl;
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    if (opengl::GetDevicesNames(gl.adapters) != 0) {
        if (opengl::test::RunningUnderCI())
            FAIL() << "no OpenGL device over EGL (Mesa llvmpipe is required in CI)";
        GTEST_SKIP() << "no OpenGL device over EGL here";
    }
    GetAppParams().OpenGLDeviceName = gl.adapters.front().description;
    // Mode 2 starts the device on first demand.
    const int32_t first = ResolveProcessingMode(kProcessingOpenGL);
    if (first != kProcessingOpenGL && !opengl::test::RunningUnderCI())
        GTEST_SKIP() << "the OpenGL device does not start here";
    ASSERT_EQ(first, kProcessingOpenGL);
    ASSERT_EQ(gl.factory.calls, 1);

    struct Case {
        int32_t mode, useHW, expected;
    } cases[] = {
        {kProcessingAuto, 1, kProcessingOpenGL},   {kProcessingAuto, 0, kProcessingCPU},
        {kProcessingCPU, 1, kProcessingCPU},       {kProcessingCPU, 0, kProcessingCPU},
        {kProcessingOpenGL, 0, kProcessingOpenGL},
    };
    for (const auto& c : cases) {
        GetAppParams().UseHWProcessing = c.useHW;
        EXPECT_EQ(ResolveProcessingMode(c.mode), c.expected) << c.mode << " " << c.useHW;
    }
    EXPECT_EQ(gl.factory.calls, 1);

    CParameterEnum* modes = nullptr;
    EXPECT_TRUE(AddProcessingModeParameter(nullptr, &modes, kProcessingAuto));
    delete modes;
    gl.app.Shutdown();
}

TEST(AppOpenGLAccess, WithoutARunningDeviceEverythingStaysOnTheCPU) {
    GetAppParams().UseHWProcessing = 1;
    {
        // Modes 0 and 1 never start the device, whatever the setting.
        Installed gl;
        EXPECT_EQ(ResolveProcessingMode(kProcessingAuto), kProcessingCPU);
        EXPECT_EQ(ResolveProcessingMode(kProcessingCPU), kProcessingCPU);
        EXPECT_EQ(gl.factory.calls, 0);
        EXPECT_EQ(ReadInitOpenGLGuard(), 0u);
        CParameterEnum* modes = nullptr;
        EXPECT_FALSE(AddProcessingModeParameter(nullptr, &modes, kProcessingOpenGL));
        delete modes;
    }
    {
        // A start that never finished (guard 1) is not tried again.
        WriteInitOpenGLGuard(kInitOpenGLStarting);
        Installed gl;
        EXPECT_EQ(ResolveProcessingMode(kProcessingOpenGL), kProcessingCPU);
        EXPECT_EQ(gl.factory.calls, 0);
        WriteInitOpenGLGuard(0);
    }
    {
        // A failed start is tried once.
        Installed gl;
        gl.factory.makeNothing = true;
        EXPECT_EQ(ResolveProcessingMode(kProcessingOpenGL), kProcessingCPU);
        EXPECT_EQ(ResolveProcessingMode(kProcessingOpenGL), kProcessingCPU);
        EXPECT_EQ(gl.factory.calls, 1);
    }
    // Nothing installed: the CPU.
    EXPECT_EQ(ResolveProcessingMode(kProcessingOpenGL), kProcessingCPU);
}

} // namespace
} // namespace qc::settings
