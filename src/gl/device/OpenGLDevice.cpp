// The OpenGL device: adapters, creation, the context, the GL thread with its job queue, and the
// teardown.

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

#include "gl/device/GLLog.h"
#include "gl/device/GLState.h"
#include "gl/device/OpenGL.h"
#include "pixel/image/BufferedImage.h"
#include "platform/crash/CrashReport.h"
#include "platform/egl/EglContext.h"

namespace qc::opengl {

namespace {

// These tags name the function in log lines. Some belong to code that sits elsewhere: Teardown
// logs under the thread's tag, so its steps appear as part of the GL thread.
constexpr const char* kListFn = "opengl::GetDevicesNamesInternal";
constexpr const char* kInitFn = "opengl::COpenGL::InitGLDevice";
constexpr const char* kCheckFn = "opengl::COpenGL::CheckGLContext";
constexpr const char* kNoiseFn = "opengl::COpenGL::CreateNoiseTexture";
constexpr const char* kThreadFn = "opengl::COpenGL::GLThreadForDevice";
constexpr const char* kDxFn = "opengl::COpenGL::ReleaseDXResources";

// Atomic because the device is set and read without a lock. It does not own the device; the
// destructor takes it out again.
std::atomic<COpenGL*> g_runningDevice{nullptr};

// The promise lives in the stack frame of the caller waiting for the job, and may be gone as soon
// as set_value wakes that caller. Clearing the pointer right after keeps this item from touching
// it again, and makes a second call on the same item harmless. Jobs without a promise are simply
// not answered.
void Answer(QueueItem& job, int32_t result) {
    if (job.promise) {
        job.promise->set_value(JobResult{result});
        job.promise = nullptr;
    }
}

} // namespace

COpenGL* GetRunningDevice() {
    return g_runningDevice.load();
}

void SetRunningDevice(COpenGL* device) {
    g_runningDevice.store(device);
}

// Tests an adapter by creating a real context on it and checking what the device needs. The error
// text is written only when the adapter is unusable and the caller passed a string.
bool ProbeAdapter(int32_t deviceIndex, std::string* error) {
    bool usable = false;
    std::string why;
    // A current context belongs to a thread, so the trial runs on a thread of its own and leaves
    // the caller's context alone. The lambda writes usable and why by reference, which holds
    // because join comes before either is read.
    std::thread probe([&] {
        glctx::CEglContext context;
        if (!context.Create(deviceIndex, &why))
            return;
        if (!context.MakeCurrent()) {
            why = "the context cannot be made current";
            return;
        }
        int32_t major = 0, minor = 0;
        // libepoxy reports the version as ten times the major plus the minor, so 20 stands for
        // OpenGL 2.0. ParseGLVersion is stricter and turns 2.0 itself down.
        if (epoxy_gl_version() < 20 || !epoxy_has_gl_extension("GL_EXT_framebuffer_object"))
            why = "no framebuffer objects";
        else if (!COpenGL::ParseGLVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                                          major, minor))
            why = "OpenGL version too old";
        else
            usable = true;
        context.ReleaseCurrent();
    });
    probe.join();
    if (!usable && error)
        *error = why;
    return usable;
}

// Rebuilds the list from the enumerated devices and asks the probe about each. An adapter that
// fails stays in the list with usable set to false, so a list of nothing but unusable adapters
// still returns 0; the negative error code means no adapter was found at all.
int32_t FillAdapterList(AdapterList& list, const std::vector<glctx::AdapterInfo>& devices,
                        const AdapterProbe& probe, int64_t softwareVideoMemory) {
    list.clear();
    for (const auto& adapter : devices) {
        QC_GL_INFO(kListFn, "Device index = %i", adapter.deviceIndex);
        AdapterEntry entry;
        entry.description = adapter.description;
        entry.adapterIndex = adapter.deviceIndex;
        entry.software = adapter.software;
        // A software renderer keeps its textures in system memory and reports no video memory;
        // it is kept in the list (it may be the only device) with a configured figure instead.
        entry.dedicatedVideoMemory =
            adapter.software ? softwareVideoMemory : adapter.dedicatedVideoMemory;
        QC_GL_INFO(kListFn, "Flags = %u", adapter.software ? 2u : 0u);
        QC_GL_INFO(kListFn, "DeviceName %s", entry.description.c_str());
        // The figures are held in bytes and logged in units of 1048576 bytes: 8589934592 >> 20
        // gives 8192.
        QC_GL_INFO(kListFn, "DedicatedVideoMemory %i", int(entry.dedicatedVideoMemory >> 20));
        QC_GL_INFO(kListFn, "DedicatedSystemMemory %i", int(entry.dedicatedSystemMemory >> 20));
        QC_GL_INFO(kListFn, "SharedSystemMemory %i", int(entry.sharedSystemMemory >> 20));
        entry.outputIndex = 0;
        entry.outputDisplayName = adapter.deviceName.empty() ? "surfaceless" : adapter.deviceName;
        QC_GL_INFO(kListFn, "Output index = %i", 0);
        QC_GL_INFO(kListFn, "OutputDisplayName %s", entry.outputDisplayName.c_str());
        std::string error;
        // Without a probe every adapter counts as usable.
        entry.usable = !probe || probe(adapter.deviceIndex, &error);
        if (!entry.usable)
            QC_GL_ERROR(kListFn, "Device not usable: %s", error.c_str());
        list.push_back(std::move(entry));
    }
    return list.empty() ? int32_t(0x80004005) : 0;
}

int32_t GetDevicesNamesInternal(AdapterList& list, int64_t softwareVideoMemory) {
    return FillAdapterList(list, glctx::ListAdapters(), &ProbeAdapter, softwareVideoMemory);
}

int32_t GetDevicesNames(AdapterList& list, int64_t softwareVideoMemory) {
    const int32_t result = GetDevicesNamesInternal(list, softwareVideoMemory);
    // FillAdapterList leaves displayDeviceName unset, so the output name stands in for it. A
    // device without a name of its own therefore shows as "surfaceless".
    for (auto& entry : list)
        if (entry.displayDeviceName.empty() && !entry.outputDisplayName.empty())
            entry.displayDeviceName = entry.outputDisplayName;
    return result;
}

// The budget is a percentage of the chosen adapter's video memory, multiplied before dividing so
// that the integer division loses less: 8589934592 bytes at 50 percent gives 4294967296. It stays
// at -1 when there is no list, the index is negative, or no matching entry reports memory. For a
// software renderer the configured figure from FillAdapterList is what counts.
COpenGL::COpenGL(AdapterList* adapters, int32_t adapterIndex, int32_t budgetPercent)
    : m_adapters(adapters) {
    int64_t budget = -1;
    if (adapters && adapterIndex >= 0) {
        for (const auto& entry : *adapters) {
            if (entry.adapterIndex == adapterIndex && entry.dedicatedVideoMemory > 0) {
                budget = entry.dedicatedVideoMemory * budgetPercent / 100;
                break;
            }
        }
    }
    m_budget.store(budget);
}

COpenGL::~COpenGL() {
    // The thread must be finished before the containers below are cleared, because it uses them
    // without a lock while running jobs.
    StopThread();
    // The running device is cleared only if it is still this one, so destroying an old device does
    // not unset a newer one. The exchange needs a variable it can overwrite, hence the copy of
    // this.
    COpenGL* self = this;
    g_runningDevice.compare_exchange_strong(self, nullptr);
    m_queue.clear();
    m_framebuffers.clear();
    m_shaders.clear();
    m_arrBufferedImagesInVideoMemory.clear();
}

// The id is stored by the GL thread itself when it starts, before it initialises the device.
bool COpenGL::IsGLThread() const {
    return std::this_thread::get_id() == m_glThreadId;
}

// Reads the number before the first dot as major and the digits right after it as minor, and
// accepts 2.1 and up. "4.6 (Compatibility Profile)" gives 4 and 6; "2.0" is refused. A null text,
// or one that does not begin with a number, such as "OpenGL ES 3.2", leaves major at 0 and is
// refused too.
bool COpenGL::ParseGLVersion(const char* text, int32_t& major, int32_t& minor) {
    major = minor = 0;
    if (text) {
        if (const char* dot = std::strchr(text, '.')) {
            major = std::atoi(std::string(text, dot).c_str());
            minor = 0;
            for (const char* p = dot + 1; *p >= '0' && *p <= '9'; ++p)
                minor = minor * 10 + (*p - '0');
        }
    }
    return !(major < 2 || (major == 2 && minor == 0));
}

// Starts the GL thread and blocks until it reports how initialisation went. A thread that is still
// joinable is stopped first, since assigning over a joinable std::thread would end the process.
int32_t COpenGL::StartThread(int32_t adapterIndex, int32_t maximumFramebuffers) {
    if (m_thread.joinable())
        StopThread();
    m_running = false;
    m_maximumFramebuffers = maximumFramebuffers;
    m_current = nullptr;
    m_framebuffers.clear();
    m_shaders.clear();
    uDataTexture = kNoName;
    uExtraTexture = kNoName;
    {
        // The previous thread's end, or a failed start, left the queue refusing jobs; it has to be
        // opened again before the new thread runs.
        std::lock_guard lock(m_queueMutex);
        m_refuseJobs = false;
    }
    // The thread gets a pointer to this local promise. That works because future.get() below keeps
    // this frame alive until the thread has set the value, after which the thread no longer uses
    // the pointer.
    std::promise<int32_t> start;
    auto future = start.get_future();
    int32_t result = 0;
    try {
        m_thread = std::thread(&COpenGL::GLThreadForDevice, this, adapterIndex, &start);
        result = future.get();
    } catch (...) {
        result = kGLThreadFailed;
    }
    // A failed thread has already returned or is about to, so join does not wait long. The caller
    // gets kGLThreadFailed whatever code InitGLDevice gave; the detailed reason is in the log.
    if (result != 0) {
        if (m_thread.joinable())
            m_thread.join();
        result = kGLThreadFailed;
        // Jobs pushed while the start was failing are answered and later ones refused.
        AnswerLeftJobs();
    } else {
        m_activeAdapterIndex = adapterIndex;
    }
    m_running = result == 0;
    return result;
}

// Stops the thread through the queue, so jobs pushed earlier run first. It can be called again, or
// on a device that never started: then there is no shutdown job and at most a join.
void COpenGL::StopThread() {
    if (m_running.load()) {
        std::promise<JobResult> promise;
        auto future = promise.get_future();
        QueueItem job;
        job.operation = kOpShutdown;
        job.promise = &promise;
        // m_running has to stay true until the shutdown job is answered, because Teardown deletes
        // the GL objects only while it is set. If the queue already refuses jobs, there is nothing
        // to wait for.
        if (PushJob(job))
            future.wait();
        m_stop = true;
        m_running = false;
    }
    m_stop = true;
    // The thread is kept joinable so the device never outlives its own thread's last steps.
    if (m_thread.joinable() && std::this_thread::get_id() != m_thread.get_id())
        m_thread.join();
}

// Queues a copy of the job and returns without waiting. A refused job is answered with
// kGLNotRunning before false is returned, so a caller waiting on its promise does not hang.
bool COpenGL::PushJob(const QueueItem& job) {
    std::unique_lock lock(m_queueMutex);
    if (m_refuseJobs) {
        lock.unlock();
        QueueItem refused = job;
        Answer(refused, kGLNotRunning);
        return false;
    }
    m_queue.push_back(job);
    lock.unlock();
    m_queueCondition.notify_all();
    return true;
}

// Runs a job and waits for its result. The promise is local, so this function must not return
// between a successful push and the answer. Both early returns come before the push.
int32_t COpenGL::RunJob(QueueItem job) {
    std::promise<JobResult> promise;
    auto future = promise.get_future();
    job.promise = &promise;
    if (IsGLThread())
        return kGLNotRunning; // the GL thread would wait for itself
    // Makes the next failedJobs calls fail without reaching the queue: with 2 set, two calls
    // return failedJobResult and the third runs normally. The second test settles a race: if two
    // threads both see 1, the first gets 1 from fetch_sub and fails, the other gets 0 and goes on.
    // A counter below zero counts as off.
    if (m_hooks.failedJobs.load() > 0 && m_hooks.failedJobs.fetch_sub(1) > 0)
        return m_hooks.failedJobResult;
    PushJob(job);
    return future.get().result;
}

// Closes the queue and answers what is left in it. The refusal flag and the swap share one lock,
// so a job is either in the swapped batch or refused by PushJob; none can slip in between and wait
// forever. The answers are given after the lock is released.
void COpenGL::AnswerLeftJobs() {
    std::deque<QueueItem> left;
    {
        std::lock_guard lock(m_queueMutex);
        m_refuseJobs = true;
        left.swap(m_queue);
    }
    for (auto& job : left)
        Answer(job, kGLNotRunning);
    m_queueCondition.notify_all();
}

// glGetError hands out one recorded error at a time, so it is called until none is left. The
// context is checked in each round because without a current one the call has no defined result
// and the loop might not end.
void COpenGL::ClearGLErrors() {
    if (glctx::HasCurrentContext() && glGetError() != GL_NO_ERROR) {
        while (glctx::HasCurrentContext() && glGetError() != GL_NO_ERROR) {
        }
    }
}

// Returns 0 when the device's context is current on the calling thread, switching to it if needed.
// Code that may follow a callback or another context calls this before touching GL.
int32_t COpenGL::CheckGLContext() {
    if (m_context && m_context->IsCurrent())
        return 0;
    if (m_context && m_context->MakeCurrent() && m_context->IsCurrent())
        return 0;
    QC_GL_ERROR(kCheckFn, "Fail to switch OpenGL context");
    return kGLNotRunning;
}

// Builds the context and the objects the device needs from the start; it must run on the GL
// thread, where the context becomes current. On entry adapterIndex is the device index; once the
// adapter is found it is overwritten with its position in the list. With devices 0 and 2 listed, 2
// becomes 1.
int32_t COpenGL::InitGLDevice(int32_t& adapterIndex) {
    int32_t position = -1;
    if (m_adapters) {
        for (size_t i = 0; i < m_adapters->size(); ++i) {
            if ((*m_adapters)[i].adapterIndex == adapterIndex) {
                position = int32_t(i);
                break;
            }
        }
    }
    if (position < 0)
        return kGLNoAdapter;
    // Saved before adapterIndex is overwritten, because the context is created from the device
    // index, not from the list position.
    const int32_t deviceIndex = adapterIndex;
    adapterIndex = position;
    m_context.reset();
    // The new context is held locally until it is both created and current. On failure the local
    // pointer destroys it and m_context stays empty, which the job loop takes as having no device.
    auto context = std::make_unique<glctx::CEglContext>();
    std::string error;
    if (m_hooks.failContextCreation || !context->Create(deviceIndex, &error)) {
        QC_GL_ERROR(kInitFn, "Fail to create OpenGL context");
        if (!error.empty())
            QC_GL_ERROR(kInitFn, "%s", error.c_str());
        return kGLNoContext;
    }
    if (!context->MakeCurrent()) {
        QC_GL_ERROR(kInitFn, "Fail to switch OpenGL context");
        return kGLNotRunning;
    }
    m_context = std::move(context);
    m_eglDeviceIndex = deviceIndex;
    // The counter is shared by all devices in the process and starts handing out ids at 1, so two
    // contexts do not get the same id, even when one device is initialised again.
    static std::atomic<uint64_t> contexts{0};
    m_contextId = ++contexts;
    // The entry points are resolved by libepoxy on first use; the framebuffer-object extension is
    // what the device cannot work without.
    if (epoxy_gl_version() < 20 || !epoxy_has_gl_extension("GL_EXT_framebuffer_object")) {
        QC_GL_ERROR(kInitFn, "Fail to load OpenGL");
        m_context.reset();
        return kGLNotLoaded;
    }
    const char* version = m_hooks.versionOverride.empty()
                              ? reinterpret_cast<const char*>(glGetString(GL_VERSION))
                              : m_hooks.versionOverride.c_str();
    QC_GL_INFO(kInitFn, "OpenGL version: %s", version ? version : "");
    if (!ParseGLVersion(version, m_majorVersion, m_minorVersion)) {
        QC_GL_ERROR(kInitFn, "Wrong OpenGL version");
        m_context.reset();
        return kGLTooOld;
    }
    glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, &m_maxFragmentUniformComponents);
    glGetIntegerv(GL_MAX_VARYING_FLOATS, &m_maxVaryingFloats);
    glGetIntegerv(GL_MAX_SAMPLES_EXT, &m_maxSamples);
    ClearGLErrors();
    // Fills texture unit 3 with 128 by 128 texels, 65536 bytes. A failure in there is not reported
    // back, so initialisation carries on without the noise.
    CreateNoiseTexture(3, 128, 1442);
    GLuint pbo = 0;
    glGenBuffers(1, &pbo);
    m_uploadPbo = pbo ? pbo : kNoName;
    if (m_uploadPbo == kNoName) {
        QC_GL_ERROR(kInitFn, "Fail to create upload PBO buffer");
        return kGLNoPbo;
    }
    pbo = 0;
    glGenBuffers(1, &pbo);
    m_readbackPbo = pbo ? pbo : kNoName;
    if (m_readbackPbo == kNoName) {
        QC_GL_ERROR(kInitFn, "Fail to create CPU PBO buffer");
        return kGLNoPbo;
    }
    // The readback buffer has a name but no storage yet, so its recorded size starts at 0.
    m_readbackPboSize = 0;
    // No Direct3D interop on this platform: the shared-texture operations answer 32 and 33.
    return 0;
}

void COpenGL::CreateNoiseTexture(int32_t unit, int32_t size, uint32_t seed) {
    if (CheckGLContext() != 0)
        return;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(size) * size_t(size) * 4);
    } catch (...) {
        QC_GL_ERROR(kNoiseFn, "Buffer allocation fail");
        return;
    }
    // The standard fixes the output of mt19937, so one seed gives the same noise on every machine.
    // The top 8 of each 32 bits become a byte.
    std::mt19937 generator(seed);
    for (auto& b : bytes)
        b = uint8_t(generator() >> 24);
    glActiveTexture(GL_TEXTURE0 + unit);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    uNoiseTexture = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    SetTextureParameters(GL_REPEAT, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
    // The texture stays bound to its unit, while unit 0 is made active again, as after the table
    // uploads.
    glActiveTexture(GL_TEXTURE0);
}

// The life of the GL thread: initialise, report through start, run jobs one at a time until a
// shutdown, then answer what is left. Results travel back through each job's promise.
void COpenGL::GLThreadForDevice(int32_t adapterIndex, std::promise<int32_t>* start) {
    crash::ProtectThread();
    m_glThreadId = std::this_thread::get_id();
    m_activeAdapterIndex = -1;
    int32_t index = adapterIndex;
    const int32_t initResult = InitGLDevice(index);
    if (initResult != 0) {
        m_context.reset();
        start->set_value(initResult);
        return;
    }
    // Cleared before the start is reported. Done afterwards, it could wipe out a stop requested by
    // the caller that had just been woken.
    m_stop = false;
    start->set_value(0);
    for (;;) {
        if (m_stop.load())
            break;
        QueueItem job;
        {
            std::unique_lock lock(m_queueMutex);
            bool stopped = false;
            while (m_queue.empty()) {
                // StopThread sets m_stop without notifying this condition, so the timeout bounds
                // how long an idle thread takes to see it: about half a second. A timeout with an
                // empty queue just waits again.
                const auto deadline =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                m_queueCondition.wait_until(lock, deadline,
                                            [this] { return !m_queue.empty() || m_stop.load(); });
                if (m_stop.load()) {
                    stopped = true;
                    break;
                }
            }
            if (stopped)
                break;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_queueCondition.notify_all();

        // Both operations tear everything down. Shutdown answers once that is done and leaves the
        // loop; reinitialise goes on to build a new context on this same thread.
        if (job.operation == kOpReinitialise || job.operation == kOpShutdown) {
            Teardown(job.operation == kOpReinitialise);
            if (job.operation == kOpShutdown) {
                m_stop = true;
                Answer(job, 0);
                break;
            }
            QC_GL_INFO(kThreadFn, "reinit");
            // The new device index comes as a single integer uniform called iDevice. Without it
            // the index stays -1, and a list with no such adapter makes InitGLDevice return
            // kGLNoAdapter. The thread then lives on without a context and answers ordinary jobs
            // with kGLNotRunning until a later reinitialise succeeds.
            int32_t next = -1;
            if (job.intUniforms && job.intUniforms->size() == 1 &&
                (*job.intUniforms)[0].name == "iDevice")
                next = (*job.intUniforms)[0].value;
            const int32_t result = InitGLDevice(next);
            if (result != 0)
                QC_GL_ERROR(kThreadFn, "Job fail: operation=%i, result=%i", job.operation, result);
            Answer(job, result);
            continue;
        }

        int32_t result = 0;
        openglFrameBuffer* framebuffer = nullptr;
        if (!m_context || CheckGLContext() != 0) {
            // No usable context (a failed re-initialisation): nothing can run.
            result = kGLNotRunning;
        } else if (glVertexBuffer == kNoName) {
            // The vertex buffer and shaders are made by the first job that needs them. Teardown
            // resets the name, so the first job after a reinitialise makes them again.
            result = CreateVertexBufferAndShaders();
        }
        if (result == 0) {
            job.vertexBuffer = int32_t(glVertexBuffer);
            const int32_t op = job.operation;
            // These operations draw nothing into a framebuffer of the device. The others get one
            // whose size depends on the operation: bordered effects add one pixel on each side, so
            // 100 by 50 asks for 102 by 52. Where an image decides the size, sizeA is updated to
            // match it.
            if (op != kOpDeleteTexture && op != kOpCreateSharedTexture &&
                op != kOpReleaseSharedTexture && op != kOpFreeMsaaFramebuffer &&
                op != kOpRunWithContext) {
                int32_t width = job.sizeAWidth, height = job.sizeAHeight;
                if (op == kOpEffectInplace) {
                    if (job.sourceImage) {
                        job.sizeAWidth = width = job.sourceImage->Width();
                        job.sizeAHeight = height = job.sourceImage->Height();
                    }
                } else if (op == kOpEffectBordered) {
                    width = job.sizeBWidth + 2;
                    height = job.sizeBHeight + 2;
                } else if (op == kOpEffectDataAndExtra) {
                    width = job.sizeBWidth;
                    height = job.sizeBHeight;
                } else if (job.targetImage) {
                    job.sizeAWidth = width = job.targetImage->Width();
                    job.sizeAHeight = height = job.targetImage->Height();
                }
                result = GetFBO(width, height, framebuffer, true);
            }
            if (result == 0)
                result = RunOperation(job, framebuffer);
        }
        // These two hold for one job; resetting them here, also after a failure, keeps them from
        // leaking into the next.
        m_passKeepA = m_passKeepB = -1;
        if (result != 0)
            QC_GL_ERROR(kThreadFn, "Job fail: operation=%i, result=%i", job.operation, result);
        Answer(job, result);
        job.callback = nullptr;
    }
    AnswerLeftJobs();
}

// Runs one job with the context current and W sized by the caller, or null for operations that
// need no framebuffer. 0 is success and the first failing step's code is passed on. Most effects
// upload their table if the job brings one, then pick the shader, then draw; with no table in the
// job, the previous texture stays in place.
int32_t COpenGL::RunOperation(QueueItem& job, openglFrameBuffer* W) {
    int32_t r = 0;
    switch (job.operation) {
    case kOpEffectSrcDst:
        r = GetShader(W, &job, job.rebindUniforms != 0);
        return r ? r : ProcessEffectSrcDst(W, &job, 0, false, true);
    case kOpEffectFloatTable:
        // Tables are single 32-bit floats: a depth format would clamp them to 0..1.
        if (job.vecParams)
            UploadTableTexture(uDataTexture, m_dataTextureSize, 2, job.dataWidth, job.dataHeight,
                               GL_R32F, GL_RED, job.vecParams->data());
        r = GetShader(W, &job, job.rebindUniforms != 0);
        return r ? r : ProcessEffectSrcDst(W, &job, 0, false, true);
    case kOpEffectLut3D: {
        if ((r = CheckGLContext()) != 0)
            return r;
        const int64_t n = job.dataWidth;
        // The cube's n*n*n texels are laid out in rows of 512, rounded up. For n = 32 that is
        // 32768 texels in 64 rows; for n = 33 it is 35937 texels in 71 rows. glTexImage2D reads
        // full rows, so job.data must hold 512 * rows RGB triples, 36352 in the second case.
        const int32_t rows = int32_t((n * n * n + 511) / 512);
        if (job.data && rows > 0) {
            // Counted as 4 bytes a texel, 2048 a row: 64 rows add 131072 bytes to the total.
            const int64_t bytes = int64_t(2048) * rows;
            openglFrameBuffer* current = m_current;
            TryToFreeVideoMemoryTillAmount(current, m_budget.load() - bytes, -1, -1, false);
            glActiveTexture(GL_TEXTURE2);
            if (uDataTexture != kNoName) {
                GLuint old = uDataTexture;
                glDeleteTextures(1, &old);
                m_videoMemoryInUse -= m_dataTextureSize;
            }
            GLuint texture = 0;
            glGenTextures(1, &texture);
            uDataTexture = texture;
            glBindTexture(GL_TEXTURE_2D, texture);
            SetTextureParameters(GL_CLAMP_TO_EDGE, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 512, rows, 0, GL_RGB, GL_FLOAT, job.data);
            glActiveTexture(GL_TEXTURE0);
            m_dataTextureSize = bytes;
            m_videoMemoryInUse += bytes;
            // The texture now holds a different table. If the old name stayed, a later
            // kOpEffectRgbTable job with that name would skip its upload and sample this one.
            m_dataName.clear();
            ClearGLErrors();
        }
        r = GetShader(W, &job, job.rebindUniforms != 0);
        return r ? r : ProcessEffectSrcDst(W, &job, 0, false, true);
    }
    case kOpEffectRgbTable:
        // A named table is uploaded once and reused while its name matches; a table without a name
        // is uploaded each time. The name is stored after the upload because UploadTableTexture
        // clears it.
        if (job.data && (uDataTexture == kNoName || !job.dataName || *job.dataName != m_dataName)) {
            UploadTableTexture(uDataTexture, m_dataTextureSize, 2, job.dataWidth, job.dataHeight,
                               GL_RGB, GL_RGB, job.data);
            if (job.dataName)
                m_dataName = *job.dataName;
        }
        r = GetShader(W, &job, job.rebindUniforms != 0);
        return r ? r : ProcessEffectSrcDst(W, &job, 0, false, true);
    case kOpEffectDataAndExtra:
    case kOpEffectDataAndExtra2: {
        const int16_t rowsId = job.operation == kOpEffectDataAndExtra ? 1023 : 1095;
        if (job.data)
            UploadTableTexture(uDataTexture, m_dataTextureSize, 2, job.dataWidth, job.dataHeight,
                               GL_RGB, GL_RGB, job.data);
        if (job.extraData) {
            // The base effects' rows (shaders 1023 and 1095) hold values above 1 (a hue curve's
            // saturation factors): a 32-bit float format keeps them, where the depth format of
            // old clamped them to 0..1.
            const bool rows = job.shader && job.shader->id == rowsId;
            UploadTableTexture(uExtraTexture, m_extraTextureSize, 4, job.extraWidth,
                               job.extraHeight, rows ? GL_R32F : GL_LUMINANCE32F_ARB, GL_RED,
                               job.extraData);
        }
        r = GetShader(W, &job, true);
        return r ? r
                 : ProcessEffectSrcDst(W, &job, job.operation == kOpEffectDataAndExtra ? 1 : 2,
                                       false, true);
    }
    case kOpUploadImage: {
        if ((r = CheckGLContext()) != 0)
            return r;
        if (!job.sourceImage) {
            QC_GL_ERROR("opengl::COpenGL::UploadTexture", "Invalid image ptr");
            return kGLNoImage;
        }
        // sizeB applies when its width is set; otherwise both dimensions come from sizeA.
        const int32_t w = job.sizeBWidth ? job.sizeBWidth : job.sizeAWidth;
        const int32_t h = job.sizeBWidth ? job.sizeBHeight : job.sizeAHeight;
        uint32_t texture = kNoName;
        // The new texture is made before the old one is dropped, so an image keeps its texture if
        // the upload fails.
        r = UploadTextureRaw(texture, w, h, W, &job, false);
        if (r != 0)
            return r;
        // A second upload replaces the image's texture instead of leaking the first one.
        if (FindImageTexture(job.sourceImage) != -1)
            DropImageTexture(job.sourceImage, true, true);
        RegisterImageInVideoMemory(job.sourceImage, texture, w, h);
        return 0;
    }
    case kOpUploadImageFitted: {
        auto* fit = static_cast<FitRecord*>(job.userData);
        if (!fit)
            return kGLNoFitRecord;
        if (!fit->image)
            return kGLNoImage;
        if ((r = CheckGLContext()) != 0)
            return r;
        uint32_t temporary = kNoName;
        r = UploadTextureRaw(temporary, job.sizeBWidth, job.sizeBHeight, W, &job, true);
        // Checked before r, so the temporary texture is freed on failure as well. Its share of the
        // total is taken back at 4 bytes a pixel: 100 by 50 gives 20000.
        if (temporary != kNoName) {
            GLuint t = temporary;
            glDeleteTextures(1, &t);
            m_videoMemoryInUse -= int64_t(job.sizeBWidth) * job.sizeBHeight * 4;
        }
        if (r == 0)
            RegisterImageInVideoMemory(fit->image, W->texture, W->textureWidth, W->textureHeight,
                                       true);
        return r;
    }
    case kOpRunWithContext: {
        if (!job.callback)
            return kGLNoUserData;
        // A library that keeps GL state of its own across calls draws in a context of its own on
        // this thread (job.context, made on the device's adapter), so neither state touches the
        // other; the device's context is current again afterwards. Without one the callback runs
        // in the device's context and must leave its state as it found it.
        auto* own = static_cast<glctx::CEglContext*>(job.context);
        if (own && !own->MakeCurrent())
            return kGLNoContext;
        r = job.callback(&job, nullptr);
        // Done whether or not the callback succeeded. If the device's context cannot be restored,
        // that error replaces the callback's result.
        if (own && !m_context->MakeCurrent())
            return kGLNotRunning;
        return r;
    }
    case kOpDownloadImage:
        BindFBO(W);
        return CopyTexturePBO2CPUMemory(job.targetImage, job.dropTexture, true);
    case kOpDeleteTexture: {
        // The texture name travels in the job's stride field. The memory total and the image list
        // are not touched here.
        GLuint texture = uint32_t(job.stride);
        glDeleteTextures(1, &texture);
        return 0;
    }
    case kOpEffectBordered:
        r = GetShader(W, &job, job.rebindUniforms != 0);
        return r ? r : ProcessEffectSrcDst(W, &job, 0, true, true);
    case kOpExportSharedTexture:
        // The caller's handle is cleared, so it does not keep an old value after the error.
        if (job.userData)
            *static_cast<void**>(job.userData) = nullptr;
        return kGLNoSharedTexture;
    case kOpEffectInplace:
        // The shader is optional here; without one the effect runs straight away.
        if (job.shader && (r = GetShader(W, &job, job.rebindUniforms != 0)) != 0)
            return r;
        return ProcessEffectInplace(W, &job);
    case kOpCreateImageTexture: {
        if (!job.sourceImage)
            return kGLNoImage;
        uint32_t texture = kNoName;
        r = CreateTexture(texture, job.sizeAWidth, job.sizeAHeight, false, &job);
        if (r != 0)
            return r;
        if (FindImageTexture(job.sourceImage) != -1)
            DropImageTexture(job.sourceImage, true, true);
        RegisterImageInVideoMemory(job.sourceImage, texture, job.sizeAWidth, job.sizeAHeight);
        return 0;
    }
    case kOpCreateSharedTexture:
        return kGLNoInteropDevice;
    case kOpReleaseSharedTexture:
        return 0;
    case kOpFreeMsaaFramebuffer:
        // The record is reset after freeing, so its old names are not freed a second time.
        if (m_msaaFramebuffer.framebuffer != kNoName) {
            FreeFramebufferRecord(m_msaaFramebuffer);
            m_msaaFramebuffer = openglFrameBuffer{};
            m_msaaFramebuffer.texture = kNoName;
        }
        ClearGLErrors();
        return 0;
    case kOpEffectLuminanceTable:
        if (job.data)
            UploadTableTexture(uDataTexture, m_dataTextureSize, 2, job.dataWidth, job.dataHeight,
                               GL_LUMINANCE32F_ARB, GL_RED, job.data);
        r = GetShader(W, &job, job.rebindUniforms != 0);
        return r ? r : ProcessEffectSrcDst(W, &job, 0, false, false);
    default:
        return 0;
    }
}

// Replaces one of the table textures and keeps the memory total in step. sizeMember remembers what
// the current table added: going from 256 by 1 to 512 by 2 takes off 1024 bytes and adds 4096.
// Each texel counts as 4 bytes whatever the format. With an empty size or no context it returns
// early and the old table stays.
void COpenGL::UploadTableTexture(uint32_t& texture, int64_t& sizeMember, int32_t unit,
                                 int32_t width, int32_t height, int32_t internalFormat,
                                 int32_t format, const float* data) {
    if (CheckGLContext() != 0 || width <= 0 || height <= 0)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    if (texture != kNoName) {
        GLuint old = texture;
        glDeleteTextures(1, &old);
        texture = kNoName;
    }
    m_videoMemoryInUse -= sizeMember;
    sizeMember = int64_t(width) * height * 4;
    openglFrameBuffer* current = m_current;
    // By now the old table is off the total, so room is sought only for the new one: the target is
    // the budget less its size.
    TryToFreeVideoMemoryTillAmount(current, m_budget.load() - sizeMember, -1, -1, false);
    m_dataName.clear();
    GLuint name = 0;
    glGenTextures(1, &name);
    texture = name;
    glBindTexture(GL_TEXTURE_2D, name);
    SetTextureParameters(GL_CLAMP_TO_EDGE, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GLenum(format), GL_FLOAT,
                 data);
    glActiveTexture(GL_TEXTURE0);
    m_videoMemoryInUse += sizeMember;
    ClearGLErrors();
}

// Releases what the context holds and resets the members so that InitGLDevice can start afresh.
// Without a usable context the GL calls are skipped, but names, lists and counters are still
// reset, since names from a lost context mean nothing in the next.
void COpenGL::Teardown(bool reinitialise) {
    const bool haveContext = m_context && CheckGLContext() == 0;
    if (m_running.load() && haveContext) {
        glFlush();
        // Waits until the commands already issued have completed before their textures and
        // programs are deleted.
        glFinish();
        QC_GL_INFO(kThreadFn, "Delete uNoiseTexture");
        GLuint name = uNoiseTexture;
        if (name != kNoName)
            glDeleteTextures(1, &name);
        uNoiseTexture = kNoName;
        QC_GL_INFO(kThreadFn, "Delete uDataTexture");
        name = uDataTexture;
        if (name != kNoName)
            glDeleteTextures(1, &name);
        uDataTexture = kNoName;
        m_dataTextureSize = 0;
        QC_GL_INFO(kThreadFn, "Delete uExtraTexture");
        name = uExtraTexture;
        if (name != kNoName)
            glDeleteTextures(1, &name);
        uExtraTexture = kNoName;
        m_extraTextureSize = 0;
        QC_GL_INFO(kThreadFn, "Delete glShaderProgram");
        for (auto& entry : m_shaders) {
            QC_GL_INFO(kThreadFn, "Delete glShaderProgram - %i", int(entry.id));
            glDeleteProgram(entry.program);
        }
        if (m_msaaFramebuffer.framebuffer != kNoName) {
            QC_GL_INFO(kThreadFn, "FreeFBO");
            FreeFramebufferRecord(m_msaaFramebuffer);
        }
        QC_GL_INFO(kThreadFn, "FreeFBO");
        FreeFBO(-1);
    }
    m_shaders.clear();
    m_msaaFramebuffer = openglFrameBuffer{};
    m_msaaFramebuffer.texture = kNoName;
    m_framebuffers.clear();
    m_current = nullptr;
    {
        std::lock_guard lock(m_videoMemoryLock);
        if (haveContext)
            QC_GL_INFO(kThreadFn, "Delete m_arrBufferedImagesInVideoMemory");
        // The images are told: a texture newer than their pixels is downloaded first, and every
        // image forgets its texture name, which the next context would hand out again.
        auto entries = m_arrBufferedImagesInVideoMemory;
        for (auto& entry : entries) {
            CBufferedImage* image = entry.image;
            const int32_t texture = image->TextureId();
            if (haveContext && texture != -1) {
                // Pixels are fetched when the texture is newer or the image has none in memory;
                // this has to come before the delete, after which the content is lost.
                if (image->TextureDirtyFlags() != 0 || !image->Pixels())
                    CopyTexturePBO2CPUMemory(image, false, false);
                QC_GL_INFO(kThreadFn, "Delete m_arrBufferedImagesInVideoMemory - %i", texture);
                GLuint t = uint32_t(texture);
                glDeleteTextures(1, &t);
            }
            image->ForgetTexture();
        }
        m_arrBufferedImagesInVideoMemory.clear();
    }
    if (haveContext) {
        QC_GL_INFO(kThreadFn, "Delete glVertexBuffer");
        DeleteVertexObjects();
        GLuint buffers[2] = {m_uploadPbo, m_readbackPbo};
        for (GLuint b : buffers)
            if (b != kNoName)
                glDeleteBuffers(1, &b);
    }
    // These values mean that nothing exists: kNoName here is what makes the job loop create the
    // vertex buffer and shaders again.
    glVertexBuffer = kNoName;
    glVertexShader = glVertexShaderTransform = glVertexShaderColor = 0;
    m_uploadPbo = m_readbackPbo = kNoName;
    m_readbackPboSize = 0;
    QC_GL_INFO(kThreadFn, "Delete oglRenderingContext");
    if (m_context) {
        QC_GL_INFO(kThreadFn, "wglMakeCurrent");
        // The context is released from this thread before it is destroyed; EGL puts off destroying
        // a context that is still current. The log texts say wgl, but the context is an EGL one.
        m_context->ReleaseCurrent();
        QC_GL_INFO(kThreadFn, "wglDeleteContext");
        m_context.reset();
    }
    QC_GL_INFO(kThreadFn, "ReleaseDXResources");
    (void)reinitialise; // no interop device exists to close
    QC_GL_INFO(kDxFn, "Release m_pDXContext");
    QC_GL_INFO(kDxFn, "Release m_pDXDevice");
    // Everything counted is gone by now, so the total restarts at 0 rather than being reduced
    // texture by texture.
    m_videoMemoryInUse = 0;
}

} // namespace qc::opengl
