// The stroke mesh on the GL device (llvmpipe through surfaceless EGL): the same picture as the
// software rasteriser, and the CPU's picture whenever the device fails or stops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "objects/polyline/PolylineStrokeGpu.h"

#include "base/processingmode/ProcessingMode.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/params/EffectHelpers.h"
#include "objects/polyline/PolylineTestScene.h"

namespace {

using qc::pixel::CBufferedImage;
using qc::polylinetest::PolylineScene;

// Stands in for the application's OpenGL access. Both answers come from the one flag, so a start
// request starts nothing and merely reports what running says.
struct DeviceAccess : IAppOpenGLAccess {
    bool running = true;
    bool IsOpenGLRunning() const override { return running; }
    bool StartOpenGLOnRequest() override { return running; }
};

// Installs the access object and the mode resolver globally for one test, and takes them out in
// reverse order at the end. The registered pointer is to this scope's own member, so every Render
// that needs it must finish before the scope ends.
struct AccessScope {
    DeviceAccess access;
    AccessScope() {
        SetAppOpenGLAccess(&access);
        qc::SetProcessingModeResolver(ResolveProcessingMode);
    }
    ~AccessScope() {
        qc::SetProcessingModeResolver(nullptr);
        SetAppOpenGLAccess(nullptr);
    }
};

// A copy of one frame's pixels with its place on the canvas, which stays readable after the scene
// that drew it is gone. An empty px means that no picture was made.
struct Picture {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<std::uint8_t> px; // B, G, R, A rows top-down
    // Takes canvas coordinates, so two pictures with different boxes can be compared pixel by
    // pixel; outside the box the answer is transparent. With x = 15, y = 30 and w = 250, the
    // canvas pixel (20, 32) is ix 5, iy 2 and starts at byte (2 * 250 + 5) * 4 = 2020.
    const std::uint8_t* At(int cx, int cy) const {
        const int ix = cx - x, iy = cy - y;
        static const std::uint8_t none[4] = {0, 0, 0, 0};
        if (ix < 0 || iy < 0 || ix >= w || iy >= h) {
            return none;
        }
        return &px[std::size_t((iy * w + ix) * 4)];
    }
};

// One frame of a polyline drawn with the processing mode given.
Picture Render(std::initializer_list<std::pair<double, double>> points, int mode, int width,
               bool useMax, bool round) {
    PolylineScene scene(points, false);
    // Must be false: with the variable stroke off the polyline makes no stroke job and the mesh
    // drawing would not be tested.
    scene.polyline->SetVariableStrokeOff(false);
    scene.polyline->SetLineColor(0x3060E0);
    // The parameter counts tenths of a pixel, so a width of 8 is stored as 80.
    scene.Set("PolylinePenWidth", width * 10);
    scene.Set("PolylinePenOpacity", 255);
    scene.Set("EffectHWModes", mode);
    scene.Set("VPolylineUseMax", useMax ? 1 : 0);
    scene.Set("VPolylineUseRound", round ? 1 : 0);
    CBufferedImage& image = scene.Prepare();
    Picture p;
    const PreparedPicture& placed = scene.polyline->GetPreparedPicture();
    p.x = placed.X / 4096;
    p.y = placed.Y / 4096;
    p.w = image.Width();
    p.h = image.Height();
    std::uint8_t* bits = image.GetBits();
    if (bits == nullptr) {
        return p;
    }
    for (int y = 0; y < p.h; ++y) {
        const std::uint8_t* row = bits + std::ptrdiff_t(y) * image.Stride();
        // Copies just the 4 * w pixel bytes of a row, so a stride with padding does not upset the
        // comparison of px.
        p.px.insert(p.px.end(), row, row + 4 * p.w);
    }
    return p;
}

// Coverage masks agree; inside the stroke (both opaque) every channel is within 2. The fade
// bands differ by the rasterisers' rules: the CPU gives any touched pixel full cover, the GPU
// samples pixel centres.
void ExpectSamePicture(const Picture& gpu, const Picture& cpu) {
    // At indexes px by w and h, which are set even when there were no bits to copy, so empty
    // pictures have to be turned away before the loops.
    ASSERT_FALSE(cpu.px.empty());
    ASSERT_FALSE(gpu.px.empty());
    int both = 0, either = 0, core = 0, coreOff = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* g = gpu.At(x, y);
            const std::uint8_t* c = cpu.At(x, y);
            both += (g[3] > 0 && c[3] > 0) ? 1 : 0;
            either += (g[3] > 0 || c[3] > 0) ? 1 : 0;
            if (g[3] == 255 && c[3] == 255) {
                ++core;
                for (int k = 0; k < 3; ++k) {
                    coreOff += std::abs(int(g[k]) - int(c[k])) > 2 ? 1 : 0;
                }
            }
        }
    }
    ASSERT_GT(either, 0);
    // Intersection over union of the two masks: 9950 shared pixels out of 10000 touched by either
    // give 0.995 and pass.
    EXPECT_GE(double(both) / either, 0.99);
    // Without a sizeable opaque core the colour check below would pass with nothing compared.
    EXPECT_GT(core, either / 3);
    // coreOff counts channels, so one pixel can add up to 3. A core of 9000 pixels allows 45
    // channels to be off.
    EXPECT_LE(coreOff, core / 200);
}

// The list has static storage, so the worker threads below can read it without a capture.
const std::initializer_list<std::pair<double, double>> kZigZag{
    {20, 200}, {80, 40}, {140, 200}, {200, 40}, {260, 200}};

TEST(PolylineStrokeGpu, DeviceAndRasteriserDrawTheSamePicture) {
    qc::opengl::test::StartedDevice device;
    if (!device.Ok()) {
        GTEST_SKIP() << "no GL device here";
    }
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    AccessScope access;
    // The two settings take different ways on the GPU: without the maximum the downloaded pixels
    // are divided by alpha, with it they are left as drawn.
    for (bool useMax : {false, true}) {
        const Picture gpu = Render(kZigZag, kProcessingOpenGL, 10, useMax, true);
        const Picture cpu = Render(kZigZag, kProcessingCPU, 10, useMax, true);
        ExpectSamePicture(gpu, cpu);
    }
}

TEST(PolylineStrokeGpu, AFailedJobLeavesTheCpuPicture) {
    qc::opengl::test::StartedDevice device;
    if (!device.Ok()) {
        GTEST_SKIP() << "no GL device here";
    }
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    AccessScope access;
    device->TestHooks().failedJobResult = 5;
    device->TestHooks().failedJobs = 1;
    const Picture failed = Render(kZigZag, kProcessingOpenGL, 8, false, false);
    // The counter at zero proves that the GL job was tried and failed. Without this check, a frame
    // that went straight to the CPU would pass too.
    EXPECT_EQ(device->TestHooks().failedJobs.load(), 0);
    const Picture cpu = Render(kZigZag, kProcessingCPU, 8, false, false);
    // Equality is exact because the fallback releases the GPU image and rasterises the same mesh
    // from the start.
    EXPECT_EQ(failed.px, cpu.px);
    EXPECT_EQ(failed.w, cpu.w);
}

TEST(PolylineStrokeGpu, AStoppedDeviceAnswersAndTheCpuDraws) {
    qc::opengl::test::StartedDevice device;
    if (!device.Ok()) {
        GTEST_SKIP() << "no GL device here";
    }
    AccessScope access;
    const Picture cpu = Render(kZigZag, kProcessingCPU, 8, false, false);
    // The device is stopped first and then registered as the running one, while the access object
    // still reports OpenGL as running. The frame therefore asks for the GL road and has to recover
    // from a device whose thread is gone.
    device->StopThread();
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    const Picture stopped = Render(kZigZag, kProcessingOpenGL, 8, false, false);
    EXPECT_EQ(stopped.px, cpu.px);
}

// The GL thread is held inside one polyline's job while a second polyline's job is pushed and the
// device stops: every preparing thread gets its answer and finishes with a picture.
std::promise<void>* g_entered = nullptr;
std::shared_future<void>* g_release = nullptr;

// Runs on the GL thread at the start of each stroke job. The first call reports its arrival and
// blocks; it clears g_entered first, so later jobs pass straight through and the promise is not
// set twice.
void HoldTheGlThread() {
    if (g_entered != nullptr) {
        g_entered->set_value();
        g_entered = nullptr;
        g_release->wait();
    }
}

TEST(PolylineStrokeGpu, StoppingWithAJobQueuedAnswersIt) {
    qc::opengl::test::StartedDevice device;
    if (!device.Ok()) {
        GTEST_SKIP() << "no GL device here";
    }
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    AccessScope access;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    g_entered = &entered;
    g_release = &released;
    qc::polyline::SetStrokeGpuDrawHook(&HoldTheGlThread);
    auto first = std::async(std::launch::async,
                            [] { return Render(kZigZag, kProcessingOpenGL, 8, false, false); });
    entered.get_future().wait(); // the GL thread now runs the first job
    auto second = std::async(std::launch::async, [] {
        return Render({{30, 30}, {290, 210}}, kProcessingOpenGL, 6, false, false);
    });
    auto stop = std::async(std::launch::async, [&] { device->StopThread(); });
    // The release must come before stop.get(): the GL thread is still held in the hook, and
    // waiting for the stop first could block for good.
    release.set_value();
    stop.get();
    const Picture a = first.get();
    const Picture b = second.get();
    // The hook goes once both renders are done, while the promise and future it reaches through
    // the globals still exist.
    qc::polyline::SetStrokeGpuDrawHook(nullptr);
    EXPECT_FALSE(a.px.empty());
    EXPECT_FALSE(b.px.empty());
    int covered = 0;
    // Starts at 3 and steps by 4 to visit the alpha bytes. The line is about 316 px long and 6 px
    // wide, near 1900 pixels, so 1000 leaves room for the edges.
    for (std::size_t i = 3; i < b.px.size(); i += 4) {
        covered += b.px[i] != 0 ? 1 : 0;
    }
    EXPECT_GT(covered, 1000);
}

} // namespace
