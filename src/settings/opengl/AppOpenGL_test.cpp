// The application's OpenGL device: the "InitOpenGL" guard around the start, the adapter chosen by
// name, failed and refused starts, the registration for canvas images and the shut-down.

#include "settings/opengl/AppOpenGL.h"

#include <gtest/gtest.h>

#include <vector>

#include "LogCapture.h"
#include "base/appparams/AppParameters.h"
#include "gl/canvas/GLCanvas.h"
#include "gl/device/GLTestSupport.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/image/ImageDevice.h"
#include "platform/registry/Registry.h"
#include "settings/params/AppParams.h"

namespace qc::settings {
namespace {

using opengl::AdapterEntry;
using opengl::AdapterList;
using opengl::COpenGL;

void WriteGuard(DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, base::kAppRegistryKey, 0, KEY_WRITE, &key),
              ERROR_SUCCESS);
    RegSetValueEx(key, kInitOpenGLValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

AdapterEntry Adapter(const char* description, int32_t index) {
    AdapterEntry entry;
    entry.description = description;
    entry.adapterIndex = index;
    return entry;
}

// Records every construction: the adapter index, the budget percent and the guard's value at
// that moment; makes the real device unless told to answer null.
struct RecordingFactory {
    struct Call {
        int32_t adapterIndex, percent;
        uint32_t guard;
    };
    std::vector<Call> calls;
    bool makeNothing = false;
    bool failContext = false; // the device's context creation fails

    CAppOpenGL::DeviceFactory Get() {
        return [this](AdapterList* list, int32_t index, int32_t percent) {
            calls.push_back({index, percent, ReadInitOpenGLGuard()});
            if (makeNothing)
                return std::unique_ptr<COpenGL>();
            auto device = std::make_unique<COpenGL>(list, index, percent);
            device->TestHooks().failContextCreation = failContext;
            return device;
        };
    }
};

// The machine's adapters; skips (fails under CI) when none can run a device here.
#define QC_REQUIRE_GL_ADAPTERS(list)                                                               \
    do {                                                                                           \
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);                                            \
        if (opengl::GetDevicesNames(list) != 0) {                                                  \
            if (opengl::test::RunningUnderCI())                                                    \
                FAIL() << "no OpenGL device over EGL (Mesa llvmpipe is required in CI)";           \
            GTEST_SKIP() << "no OpenGL device over EGL here (install Mesa's EGL and llvmpipe)";    \
        }                                                                                          \
    } while (0)

TEST(AppOpenGL, StartsUnderTheGuardAndBecomesTheDeviceOfEveryImage) {
    AdapterList adapters;
    QC_REQUIRE_GL_ADAPTERS(adapters);
    GetAppParams().OpenGLDeviceName = adapters.front().description;
    RecordingFactory factory;
    CAppOpenGL app(&adapters);
    app.SetDeviceFactory(factory.Get());
    ASSERT_EQ(ReadInitOpenGLGuard(), 0u);

    const bool started = app.InitOpenGL();
    if (!started && !opengl::test::RunningUnderCI())
        GTEST_SKIP() << "the OpenGL device does not start here (status " << app.GetGLStatus()
                     << ")";
    ASSERT_TRUE(started);
    ASSERT_EQ(factory.calls.size(), 1u);
    EXPECT_EQ(factory.calls[0].guard, kInitOpenGLStarting);
    EXPECT_EQ(factory.calls[0].adapterIndex, adapters.front().adapterIndex);
    EXPECT_EQ(factory.calls[0].percent, 50);
    EXPECT_EQ(ReadInitOpenGLGuard(), kInitOpenGLFinished);
    EXPECT_EQ(app.GetGLStatus(), 0);

    COpenGL* device = app.GetGLDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsRunning());
    EXPECT_EQ(opengl::GetRunningDevice(), device);
    auto* imageDevice = dynamic_cast<opengl::CGLImageDevice*>(pixel::GetImageDevice());
    ASSERT_NE(imageDevice, nullptr);
    EXPECT_TRUE(imageDevice->IsUsable());

    // A second start changes nothing, the guard included.
    WriteGuard(7);
    EXPECT_FALSE(app.InitOpenGL());
    EXPECT_TRUE(app.StartOnRequest());
    EXPECT_EQ(factory.calls.size(), 1u);
    EXPECT_EQ(app.GetGLDevice(), device);
    EXPECT_EQ(ReadInitOpenGLGuard(), 7u);
}

TEST(AppOpenGL, TheConfiguredAdapterNameChoosesTheAdapterIndex) {
    AdapterList adapters = {Adapter("Display Adapter A", 5), Adapter("Display Adapter B", 9),
                            Adapter("Display Adapter B", 11)};
    struct Case {
        const char* name;
        int32_t index;
    } cases[] = {
        {"Display Adapter A", 5}, {"Display Adapter B", 9}, // the first entry of that name
        {"display adapter b", 0},                           // names compare exactly
        {"Display Adapter", 0},   {"", 0},
    };
    for (const auto& c : cases) {
        GetAppParams().OpenGLDeviceName = c.name;
        RecordingFactory factory;
        factory.makeNothing = true;
        CAppOpenGL app(&adapters);
        app.SetDeviceFactory(factory.Get());
        EXPECT_FALSE(app.InitOpenGL()) << c.name;
        ASSERT_EQ(factory.calls.size(), 1u) << c.name;
        EXPECT_EQ(factory.calls[0].adapterIndex, c.index) << c.name;
    }
}

TEST(AppOpenGL, AFailedStartIsLoggedAndNotTriedAgain) {
    struct Case {
        const char* name;
        bool makeNothing, failContext;
        int32_t status;
        const char* message;
    } cases[] = {
        // No name matches: adapter 0, which the list does not hold, so the GL thread cannot start.
        {"Display Adapter B", false, false, 18, "InitGLThread fail 18"},
        // The adapter is found but no context can be made on it.
        {"Display Adapter A", false, true, 18, "InitGLThread fail 18"},
        {"Display Adapter A", true, false, kGLStatusNotCreated, "OpenGL thread creating error"},
    };
    for (const auto& c : cases) {
        qc::test::LogCapture log;
        AdapterList adapters = {Adapter("Display Adapter A", 41)};
        GetAppParams().OpenGLDeviceName = c.name;
        RecordingFactory factory;
        factory.makeNothing = c.makeNothing;
        factory.failContext = c.failContext;
        CAppOpenGL app(&adapters);
        app.SetDeviceFactory(factory.Get());

        EXPECT_FALSE(app.InitOpenGL());
        EXPECT_EQ(app.GetGLStatus(), c.status);
        EXPECT_TRUE(log.Contains(c.message, "CAppOpenGL::InitOpenGL")) << c.message;
        EXPECT_EQ(app.GetGLDevice(), nullptr);
        EXPECT_EQ(opengl::GetRunningDevice(), nullptr);
        EXPECT_EQ(pixel::GetImageDevice(), nullptr);
        // The start finished (badly): the guard does not hold the next run back.
        EXPECT_EQ(ReadInitOpenGLGuard(), kInitOpenGLFinished);
        EXPECT_FALSE(IsOpenGLStartUnfinished());

        EXPECT_FALSE(app.InitOpenGL());
        EXPECT_FALSE(app.StartOnRequest());
        AppParams params;
        params.UseHWProcessing = 1;
        app.StartWithApplication(params);
        EXPECT_EQ(factory.calls.size(), 1u);
        EXPECT_EQ(app.GetGLStatus(), c.status);
    }
}

TEST(AppOpenGL, AStartThatNeverFinishedKeepsEverythingOnTheCPU) {
    AdapterList adapters = {Adapter("Display Adapter A", 0)};
    RecordingFactory factory;
    factory.makeNothing = true;
    CAppOpenGL app(&adapters);
    app.SetDeviceFactory(factory.Get());
    WriteGuard(kInitOpenGLStarting);
    ASSERT_TRUE(IsOpenGLStartUnfinished());

    AppParams params;
    params.UseHWProcessing = 1;
    app.StartWithApplication(params);
    EXPECT_EQ(params.UseHWProcessing, 0);
    EXPECT_FALSE(app.StartOnRequest());
    EXPECT_TRUE(factory.calls.empty());
    EXPECT_EQ(ReadInitOpenGLGuard(), kInitOpenGLStarting);
    EXPECT_EQ(app.GetGLStatus(), 0);
    EXPECT_EQ(pixel::GetImageDevice(), nullptr);

    // Any other value lets a request start the device; hardware processing switched off at
    // start-up starts nothing.
    for (DWORD value : {0u, 2u, 5u}) {
        CAppOpenGL fresh(&adapters);
        RecordingFactory other;
        other.makeNothing = true;
        fresh.SetDeviceFactory(other.Get());
        WriteGuard(value);
        AppParams off;
        off.UseHWProcessing = 0;
        fresh.StartWithApplication(off);
        EXPECT_TRUE(other.calls.empty()) << value;
        EXPECT_FALSE(fresh.StartOnRequest());
        EXPECT_EQ(other.calls.size(), 1u) << value;
    }
}

TEST(AppOpenGL, ShutDownBringsNewerPicturesBackAndLeavesTheImagesOnTheCPU) {
    AdapterList adapters;
    QC_REQUIRE_GL_ADAPTERS(adapters);
    GetAppParams().OpenGLDeviceName = adapters.front().description;
    CAppOpenGL app(&adapters);
    if (!app.InitOpenGL()) {
        if (opengl::test::RunningUnderCI())
            FAIL() << "the OpenGL device does not start (status " << app.GetGLStatus() << ")";
        GTEST_SKIP() << "the OpenGL device does not start here";
    }
    COpenGL* device = app.GetGLDevice();
    pixel::CBufferedImage image;
    ASSERT_TRUE(image.Create(6, 4, 32, false));
    ASSERT_EQ(opengl::CreateGLImage(device, image, 6, 4, false), 1);
    ASSERT_EQ(opengl::FillRectOnGL(*device, image, 0, 0, 6, 4, 0x80FF0000), 0);
    ASSERT_NE(image.TextureId(), -1);

    app.Shutdown();
    EXPECT_EQ(app.GetGLDevice(), nullptr);
    EXPECT_EQ(opengl::GetRunningDevice(), nullptr);
    EXPECT_EQ(pixel::GetImageDevice(), nullptr);
    EXPECT_EQ(image.TextureId(), -1);
    ASSERT_NE(image.GetBits(), nullptr);
    EXPECT_EQ(opengl::test::Pixel(image, 5, 3), 0x80FF0000u);
    app.Shutdown(); // nothing left to do
}

// The device's users hear of a device started on request after start-up, and let go of it
// while it still runs at shut-down.
TEST(AppOpenGL, ListenerHearsALaterStartAndTheStop) {
    AdapterList adapters;
    QC_REQUIRE_GL_ADAPTERS(adapters);
    GetAppParams().OpenGLDeviceName = adapters.front().description;
    WriteGuard(kInitOpenGLFinished);
    CAppOpenGL app(&adapters);
    struct Heard {
        COpenGL* device;
        bool running;
    };
    std::vector<Heard> heard;
    app.SetDeviceListener([&](COpenGL* device) {
        COpenGL* running = app.GetGLDevice();
        heard.push_back({device, running && running->IsRunning()});
    });
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].device, nullptr);
    if (!app.StartOnRequest()) {
        if (opengl::test::RunningUnderCI())
            FAIL() << "the OpenGL device does not start (status " << app.GetGLStatus() << ")";
        GTEST_SKIP() << "the OpenGL device does not start here";
    }
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].device, app.GetGLDevice());
    EXPECT_TRUE(heard[1].running);
    COpenGL* device = app.GetGLDevice();
    app.Shutdown();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].device, nullptr);
    EXPECT_TRUE(heard[2].running);
    EXPECT_NE(device, nullptr);
    app.Shutdown();
    EXPECT_EQ(heard.size(), 3u);
}

} // namespace
} // namespace qc::settings
