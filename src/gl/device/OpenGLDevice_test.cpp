// The OpenGL device over EGL: start-up on the software renderer, version parsing, the noise
// texture, the job queue's order and answers, re-initialisation and the stop.

#include <epoxy/gl.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <random>
#include <thread>

#include "LogCapture.h"
#include "gl/device/GLTestSupport.h"
#include "platform/egl/EglContext.h"

namespace qc::opengl {
namespace {

using qc::test::LogCapture;

// A job the GL thread runs in place: operation 14 on caller pixels, the callback doing the work.
QueueItem CallbackJob(const uint32_t* pixel, JobCallback callback) {
    QueueItem job;
    job.operation = kOpEffectInplace;
    job.pixels = reinterpret_cast<const uint8_t*>(pixel);
    job.stride = 4;
    job.sizeAWidth = job.sizeAHeight = 1;
    job.sizeBWidth = job.sizeBHeight = 1;
    job.callback = std::move(callback);
    return job;
}

// Holds the GL thread inside a job until Release().
struct Blocker {
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<JobResult> answer;
    uint32_t pixel = 0;
    void Push(COpenGL& device) {
        QueueItem job = CallbackJob(&pixel, [this](QueueItem*, openglFrameBuffer*) {
            entered.set_value();
            released.wait();
            return 0;
        });
        job.promise = &answer;
        device.PushJob(job);
        entered.get_future().wait();
    }
    void Release() { release.set_value(); }
};

TEST(OpenGLDevice, StartsOnTheSoftwareRendererWithoutADisplay) {
    LogCapture log;
    QC_START_GL_DEVICE(device);
    EXPECT_TRUE(device->IsRunning());
    EXPECT_TRUE(log.ContainsPrefix("OpenGL version: "));
    EXPECT_TRUE(device->MajorVersion() > 2 ||
                (device->MajorVersion() == 2 && device->MinorVersion() >= 1));
    // The software device is listed (it may be the only one) and gets a configured budget.
    ASSERT_FALSE(device.adapters.empty());
    EXPECT_GT(device->Budget(), 0);
}

TEST(OpenGLDevice, AdaptersThatCannotMakeAContextAreListedAsNotUsable) {
    // The machine's own devices are probed for real: the software renderer makes a context.
    AdapterList found;
    ASSERT_EQ(GetDevicesNames(found), 0);
    for (const AdapterEntry& entry : found)
        EXPECT_TRUE(entry.usable) << entry.description;

    // A second device whose context cannot be made stays listed, in its place, as not usable;
    // the probe is asked for each device by its EGL index.
    std::vector<glctx::AdapterInfo> devices = glctx::ListAdapters();
    ASSERT_FALSE(devices.empty());
    glctx::AdapterInfo broken;
    broken.description = "EGL device 7 (/dev/dri/renderD135)";
    broken.deviceName = "/dev/dri/renderD135";
    broken.deviceIndex = 7;
    devices.insert(devices.begin(), broken);
    std::vector<int32_t> asked;
    LogCapture log;
    AdapterList list;
    const int32_t result = FillAdapterList(
        list, devices,
        [&](int32_t index, std::string* error) {
            asked.push_back(index);
            if (index == 7) {
                *error = "eglCreateContext failed";
                return false;
            }
            return ProbeAdapter(index, error);
        },
        kDefaultSoftwareVideoMemory);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(list.size(), devices.size());
    EXPECT_EQ(list[0].description, broken.description);
    EXPECT_FALSE(list[0].usable);
    EXPECT_TRUE(list[1].usable);
    EXPECT_EQ(asked.front(), 7);
    EXPECT_EQ(asked.size(), devices.size());
    EXPECT_TRUE(log.ContainsPrefix("Device not usable: eglCreateContext failed"));

    // Nothing listed at all still answers E_FAIL.
    EXPECT_EQ(FillAdapterList(list, {}, &ProbeAdapter, 0), int32_t(0x80004005));
    EXPECT_TRUE(list.empty());
}

TEST(OpenGLDevice, VersionTextIsParsedAsTheDriverWritesIt) {
    struct Case {
        const char* text;
        int32_t major, minor;
        bool accepted;
    } cases[] = {
        {"2.1.2 Mesa 22.3.6", 2, 1, true},
        {"2.0", 2, 0, false},
        {"4.6.0", 4, 6, true},
        {"45 compatibility", 0, 0, false},
        {"1.5 old", 1, 5, false},
        {"3.10.1", 3, 10, true},
        {"", 0, 0, false},
    };
    for (const auto& c : cases) {
        int32_t major = -1, minor = -1;
        EXPECT_EQ(COpenGL::ParseGLVersion(c.text, major, minor), c.accepted) << c.text;
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
    }
}

TEST(OpenGLDevice, DriverVersionBelowTwoPointOneRefusesTheStart) {
    QC_START_GL_DEVICE(probe); // only to know that GL works here
    for (const char* version : {"2.0", "4"}) {
        LogCapture log;
        COpenGL device(&probe.adapters, probe.adapters.front().adapterIndex, 50);
        device.TestHooks().versionOverride = version;
        EXPECT_EQ(device.StartThread(probe.adapters.front().adapterIndex, 12), kGLThreadFailed);
        EXPECT_FALSE(device.IsRunning());
        EXPECT_TRUE(log.Contains("Wrong OpenGL version", "opengl::COpenGL::InitGLDevice"));
    }
    LogCapture log;
    COpenGL device(&probe.adapters, probe.adapters.front().adapterIndex, 50);
    device.TestHooks().versionOverride = "2.1.2 Mesa";
    EXPECT_EQ(device.StartThread(probe.adapters.front().adapterIndex, 12), 0);
    EXPECT_TRUE(log.Contains("OpenGL version: 2.1.2 Mesa"));
    EXPECT_EQ(device.MinorVersion(), 1);
}

TEST(OpenGLDevice, FailedStartsAnswerThreadFailed) {
    QC_START_GL_DEVICE(probe);
    const int32_t index = probe.adapters.front().adapterIndex;
    {
        LogCapture log;
        COpenGL device(&probe.adapters, index, 50);
        device.TestHooks().failContextCreation = true;
        EXPECT_EQ(device.StartThread(index, 12), kGLThreadFailed);
        EXPECT_TRUE(log.Contains("Fail to create OpenGL context"));
        // Jobs to a device that never started are answered, never left waiting.
        uint32_t pixel = 0;
        QueueItem job = CallbackJob(&pixel, nullptr);
        EXPECT_EQ(device.RunJob(job), kGLNotRunning);
    }
    {
        // An adapter index without entry: no budget, InitGLDevice answers 1, the start 18.
        COpenGL device(&probe.adapters, 4242, 50);
        EXPECT_EQ(device.Budget(), -1);
        EXPECT_EQ(device.StartThread(4242, 12), kGLThreadFailed);
    }
    {
        // Jobs another thread pushes while a start is failing are answered too, never left
        // waiting in the queue.
        COpenGL device(&probe.adapters, index, 50);
        device.TestHooks().versionOverride = "2.0";
        std::atomic<bool> started{false};
        std::deque<std::promise<JobResult>> answers;
        uint32_t pixel = 0;
        std::thread producer([&] {
            do {
                QueueItem job = CallbackJob(&pixel, nullptr);
                job.promise = &answers.emplace_back();
                device.PushJob(job);
            } while (!started.load());
        });
        EXPECT_EQ(device.StartThread(index, 12), kGLThreadFailed);
        started = true;
        producer.join();
        for (auto& answer : answers) {
            auto future = answer.get_future();
            ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
            EXPECT_EQ(future.get().result, kGLNotRunning);
        }
    }
}

TEST(OpenGLDevice, NoiseTextureHoldsTheTopBytesOfTheMersenneTwisterSeeded1442) {
    QC_START_GL_DEVICE(device);
    std::vector<uint8_t> bytes(128 * 128 * 4);
    GLint width = 0;
    uint32_t pixel = 0;
    const uint32_t noise = device->NoiseTexture();
    EXPECT_EQ(device->RunJob(CallbackJob(&pixel,
                                         [&](QueueItem*, openglFrameBuffer*) {
                                             glActiveTexture(GL_TEXTURE3);
                                             glBindTexture(GL_TEXTURE_2D, noise);
                                             glGetTexLevelParameteriv(GL_TEXTURE_2D, 0,
                                                                      GL_TEXTURE_WIDTH, &width);
                                             glPixelStorei(GL_PACK_ALIGNMENT, 1);
                                             glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA,
                                                           GL_UNSIGNED_BYTE, bytes.data());
                                             glActiveTexture(GL_TEXTURE0);
                                             return int32_t(glGetError());
                                         })),
              0);
    ASSERT_EQ(width, 128);
    std::mt19937 generator(1442);
    size_t mismatches = 0;
    for (uint8_t b : bytes)
        mismatches += b != uint8_t(generator() >> 24);
    EXPECT_EQ(mismatches, 0u);
}

TEST(OpenGLDevice, JobsRunInOrderAndTextureDeletionsJumpTheQueue) {
    QC_START_GL_DEVICE(device);
    // An image registered with a texture, to be dropped from this thread while the queue is busy.
    qc::pixel::CBufferedImage image;
    ASSERT_TRUE(image.Create(4, 4, 32, true));
    QueueItem create;
    create.operation = kOpCreateImageTexture;
    create.sourceImage = &image;
    create.sizeAWidth = create.sizeAHeight = 4;
    ASSERT_EQ(device->RunJob(create), 0);
    const GLuint texture = uint32_t(image.TextureId());
    ASSERT_NE(image.TextureId(), -1);

    Blocker blocker;
    blocker.Push(*device);
    std::vector<int> order;
    GLboolean textureAliveAtFirstJob = GL_TRUE;
    std::promise<JobResult> answers[3];
    uint32_t pixels[3] = {};
    for (int i = 0; i < 3; ++i) {
        QueueItem job = CallbackJob(&pixels[i], [&, i](QueueItem*, openglFrameBuffer*) {
            if (i == 0)
                textureAliveAtFirstJob = glIsTexture(texture);
            order.push_back(i);
            return 0;
        });
        job.promise = &answers[i];
        device->PushJob(job);
    }
    device->DropImageTexture(&image, true, false);
    EXPECT_EQ(image.TextureId(), -1);
    blocker.Release();
    for (auto& a : answers)
        EXPECT_EQ(a.get_future().get().result, 0);
    EXPECT_EQ(blocker.answer.get_future().get().result, 0);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(textureAliveAtFirstJob);
}

TEST(OpenGLDevice, FramebufferlessAndUnknownOperations) {
    QC_START_GL_DEVICE(device);
    struct Case {
        int32_t operation;
        int32_t width, height;
        int32_t expected;
    } cases[] = {
        {kOpFreeMsaaFramebuffer, 0, 0, 0}, // needs no framebuffer
        {kOpDeleteTexture, 0, 0, 0},
        {0, 8, 8, 0}, // unknown codes: answered after the working framebuffer was made
        {99, 8, 8, 0},
        {99, 0, 0, kGLFramebufferTooSmall},       // ... which is asked for even then
        {kOpRunWithContext, 0, 0, kGLNoUserData}, // no framebuffer; nothing to run
        {kOpCreateSharedTexture, 8, 8, kGLNoInteropDevice},
    };
    for (const auto& c : cases) {
        QueueItem job;
        job.operation = c.operation;
        job.sizeAWidth = c.width;
        job.sizeAHeight = c.height;
        EXPECT_EQ(device->RunJob(job), c.expected) << c.operation;
    }
    // Export has no interop device here: answered 33 and the result slot cleared.
    void* slot = &slot;
    QueueItem exportJob;
    exportJob.operation = kOpExportSharedTexture;
    exportJob.sizeAWidth = exportJob.sizeAHeight = 4;
    exportJob.userData = &slot;
    EXPECT_EQ(device->RunJob(exportJob), kGLNoSharedTexture);
    EXPECT_EQ(slot, nullptr);
}

TEST(OpenGLDevice, ReinitialisationTakesTheAdapterFromALoneDeviceUniform) {
    LogCapture log;
    QC_START_GL_DEVICE(device);
    const int32_t index = device.adapters.front().adapterIndex;
    std::vector<IntUniform> alone = {{"iDevice", index}};
    std::vector<IntUniform> withOther = {{"iDevice", index}, {"iOther", 1}};
    QueueItem reinit;
    reinit.operation = kOpReinitialise;
    reinit.sizeAWidth = reinit.sizeAHeight = 4;

    reinit.intUniforms = &alone;
    EXPECT_EQ(device->RunJob(reinit), 0);
    EXPECT_TRUE(log.Contains("reinit"));
    uint32_t pixel = 0x80402010;
    EXPECT_EQ(device->RunJob(CallbackJob(&pixel, nullptr)), 0);

    // Another entry beside it: index -1, no such adapter.
    reinit.intUniforms = &withOther;
    EXPECT_EQ(device->RunJob(reinit), kGLNoAdapter);
    // Without a context every later job is answered, not run.
    EXPECT_EQ(device->RunJob(CallbackJob(&pixel, nullptr)), kGLNotRunning);
    reinit.intUniforms = &alone;
    EXPECT_EQ(device->RunJob(reinit), 0);
    EXPECT_EQ(device->RunJob(CallbackJob(&pixel, nullptr)), 0);
}

TEST(OpenGLDevice, StopAnswersEveryJobAndRefusesLaterOnes) {
    QC_START_GL_DEVICE(device);
    Blocker blocker;
    blocker.Push(*device);
    // The shutdown is queued behind the blocker; jobs queued after it are never run.
    std::promise<JobResult> stopAnswer;
    QueueItem stop;
    stop.operation = kOpShutdown;
    stop.promise = &stopAnswer;
    ASSERT_TRUE(device->PushJob(stop));
    std::atomic<int> ran{0};
    std::promise<JobResult> late[4];
    uint32_t pixel = 0;
    for (auto& p : late) {
        QueueItem job = CallbackJob(&pixel, [&](QueueItem*, openglFrameBuffer*) {
            ++ran;
            return 0;
        });
        job.promise = &p;
        device->PushJob(job);
    }
    blocker.Release();
    EXPECT_EQ(stopAnswer.get_future().get().result, 0);
    for (auto& p : late) {
        auto future = p.get_future();
        ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(future.get().result, kGLNotRunning);
    }
    EXPECT_EQ(ran.load(), 0);
    // After the stop, pushes are refused and answered at once.
    std::promise<JobResult> refused;
    QueueItem job = CallbackJob(&pixel, nullptr);
    job.promise = &refused;
    EXPECT_FALSE(device->PushJob(job));
    EXPECT_EQ(refused.get_future().get().result, kGLNotRunning);
}

TEST(OpenGLDevice, ProducersOnManyThreadsAreAllAnswered) {
    QC_START_GL_DEVICE(device);
    std::atomic<int> ran{0};
    std::vector<std::thread> producers;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                uint32_t pixel = uint32_t(i);
                QueueItem job = CallbackJob(&pixel, [&](QueueItem*, openglFrameBuffer*) {
                    ++ran;
                    return 0;
                });
                if (device->RunJob(job) != 0)
                    ++failures;
            }
        });
    for (auto& p : producers)
        p.join();
    EXPECT_EQ(ran.load(), 100);
    EXPECT_EQ(failures.load(), 0);
    device->StopThread();
    EXPECT_FALSE(device->IsRunning());
}

} // namespace
} // namespace qc::opengl

namespace qc::opengl {
namespace {

// Texture names come back after a teardown: an image still naming one would alias a texture of the
// next context. Every listed image is told, a texture newer than its pixels downloaded first.
TEST(OpenGLDevice, TeardownDownloadsNewerTexturesAndMakesImagesForgetThem) {
    qc::pixel::CBufferedImage newer, same;
    QC_START_GL_DEVICE(device);
    test::MakeImage(newer, 4, 3, 1);
    test::MakeImage(same, 4, 3, 2);
    ASSERT_EQ(test::Upload(*device, newer), 0);
    ASSERT_EQ(test::Upload(*device, same), 0);
    const uint32_t corner = test::Pixel(newer, 3, 2);
    test::Pixel(newer, 3, 2) = 0;
    newer.SetTextureDirtyFlags(1);

    // A re-initialisation tears down like the stop.
    const int32_t index = device.adapters.front().adapterIndex;
    std::vector<IntUniform> alone = {{"iDevice", index}};
    QueueItem reinit;
    reinit.operation = kOpReinitialise;
    reinit.intUniforms = &alone;
    ASSERT_EQ(device->RunJob(reinit), 0);
    EXPECT_EQ(newer.TextureId(), -1);
    EXPECT_EQ(same.TextureId(), -1);
    EXPECT_EQ(test::Pixel(newer, 3, 2), corner);
    EXPECT_TRUE(device->RegisteredImages().empty());

    ASSERT_EQ(test::Upload(*device, same), 0);
    EXPECT_NE(same.TextureId(), -1);
    device->StopThread();
    EXPECT_EQ(same.TextureId(), -1);
    EXPECT_EQ(device->VideoMemoryInUse(), 0);
}

} // namespace
} // namespace qc::opengl
