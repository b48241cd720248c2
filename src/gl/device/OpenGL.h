#pragma once
// The OpenGL device: one GL context on one adapter, owned and used only by the device's own GL
// thread. Other threads hand work to it as jobs (QueueItem) and wait on a future for the result.
// Everything that touches GL runs on the GL thread; registry look-ups and DropImageTexture may be
// called from any thread.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gl/device/GLTypes.h"

namespace glctx {
class CEglContext;
struct AdapterInfo;
} // namespace glctx

namespace qc::opengl {

// One display adapter found at start-up.
struct AdapterEntry {
    std::string description;
    std::string displayDeviceName;
    std::string outputDisplayName;
    int32_t adapterIndex = 0;
    int32_t outputIndex = -1;
    int64_t dedicatedVideoMemory = 0;
    int64_t dedicatedSystemMemory = 0;
    int64_t sharedSystemMemory = 0;
    bool software = false;
    // A GL context the device can work with was made on it when the list was filled.
    bool usable = true;
};
using AdapterList = std::vector<AdapterEntry>;

// Whether a GL context the device can work with is made on EGL device `deviceIndex`; false with
// *error set otherwise. Runs on a thread of its own, so the caller's current context is untouched.
using AdapterProbe = std::function<bool(int32_t deviceIndex, std::string* error)>;
bool ProbeAdapter(int32_t deviceIndex, std::string* error);

// Fills the list from the given devices, each probed for usability (software devices get
// softwareVideoMemory as their dedicated memory); E_FAIL (0x80004005) when the list stays empty.
int32_t FillAdapterList(AdapterList& list, const std::vector<glctx::AdapterInfo>& devices,
                        const AdapterProbe& probe, int64_t softwareVideoMemory);

// Memory counted for a software renderer, which reports no video memory of its own and keeps its
// textures in system memory: the budget is a share of this figure instead of being unlimited.
constexpr int64_t kDefaultSoftwareVideoMemory = int64_t(2) << 30;

// Fills the list from the EGL devices (software devices included, with softwareVideoMemory as their
// dedicated memory); E_FAIL (0x80004005) when the list stays empty, else 0.
int32_t GetDevicesNamesInternal(AdapterList& list,
                                int64_t softwareVideoMemory = kDefaultSoftwareVideoMemory);
// The same, then copies the output name into an empty device name.
int32_t GetDevicesNames(AdapterList& list,
                        int64_t softwareVideoMemory = kDefaultSoftwareVideoMemory);

// Ways for tests to make the device fail where the hardware would.
struct DeviceTestHooks {
    bool failContextCreation = false;
    std::string versionOverride;                    // used in place of GL_VERSION when not empty
    std::atomic<int32_t> outOfMemoryDefinitions{0}; // next texture definitions answer out of memory
    std::atomic<int32_t> failedUploadMaps{0};       // next maps of the upload buffer fail
    std::atomic<int32_t> clearCount{0};             // glClear calls of whole-image fills
    std::atomic<int32_t> lastProgramId{INT32_MIN};  // shader id of the last quad drawn by a pass
    std::atomic<int32_t> failedJobs{0};             // next RunJob calls answer failedJobResult
    int32_t failedJobResult = 1;
    int32_t maxFragmentUniformComponents = -1; // reported in place of the device's when >= 0
};

class COpenGL {
public:
    COpenGL(AdapterList* adapters, int32_t adapterIndex, int32_t budgetPercent);
    ~COpenGL();
    COpenGL(const COpenGL&) = delete;
    COpenGL& operator=(const COpenGL&) = delete;

    // Start and stop (any thread but the GL thread).
    int32_t StartThread(int32_t adapterIndex, int32_t maximumFramebuffers);
    void StopThread();
    // Appends a copy of the job. After the stop began the job is refused: answered with 17 when it
    // carries a promise, and false is returned.
    bool PushJob(const QueueItem& job);
    // Pushes the job with a promise of its own and waits for the answer.
    int32_t RunJob(QueueItem job);

    bool IsRunning() const { return m_running.load(); }
    // A number of the device's current context, new for every context any device of the process
    // made (GL objects of an earlier one are gone with it). GL thread.
    uint64_t ContextId() const { return m_contextId; }
    // The EGL device index the context was made on (for contexts of one's own on this adapter).
    int32_t EglDeviceIndex() const { return m_eglDeviceIndex; }
    bool IsGLThread() const;
    static bool ParseGLVersion(const char* text, int32_t& major, int32_t& minor);
    int32_t MajorVersion() const { return m_majorVersion; }
    int32_t MinorVersion() const { return m_minorVersion; }
    int64_t Budget() const { return m_budget.load(); }
    void SetBudget(int64_t bytes) { m_budget.store(bytes); }
    int64_t VideoMemoryInUse() const { return m_videoMemoryInUse.load(); }
    DeviceTestHooks& TestHooks() { return m_hooks; }
    // GL_MAX_FRAGMENT_UNIFORM_COMPONENTS (or the test hooks' value).
    int32_t MaxFragmentUniformComponents() const {
        return m_hooks.maxFragmentUniformComponents >= 0 ? m_hooks.maxFragmentUniformComponents
                                                         : m_maxFragmentUniformComponents;
    }
    bool HasSharedTexture() const { return false; }
    // GL_MAX_SAMPLES as read when the device started.
    int32_t MaxSamples() const { return m_maxSamples; }
    // The multisampled render target shared by all jobs (framebuffer kNoName when there is none;
    // its sample count in `texture`). GL thread, or an idle device.
    const openglFrameBuffer& MsaaFramebuffer() const { return m_msaaFramebuffer; }

    // Registry of images in video memory (any thread).
    void LockVideoMemory() { m_videoMemoryLock.lock(); }
    void UnlockVideoMemory() { m_videoMemoryLock.unlock(); }
    int32_t FindImageTexture(CBufferedImage* image);
    void DropImageTexture(CBufferedImage* image, bool takeLock, bool deleteNow);
    bool ReplaceImageInVideoMemory(CBufferedImage* newImage, CBufferedImage* oldImage,
                                   bool takeLock);
    std::vector<CBufferedImage*> RegisteredImages();

    // GL thread only: the device operations jobs and their callbacks use.
    int32_t CheckGLContext();
    // Out of memory, the eviction never takes the textures of the running pass.
    int32_t CreateTexture(uint32_t& texture, int32_t width, int32_t height, bool rebind,
                          const QueueItem* job);
    int32_t CreateFBO(int32_t width, int32_t height, int32_t& status, openglFrameBuffer* previous,
                      bool allowFreeing);
    int32_t CreateMSAAFBO(int32_t width, int32_t height, int32_t& status,
                          openglFrameBuffer* previous, int32_t samples, bool allowFreeing);
    int32_t GetFBO(int32_t width, int32_t height, openglFrameBuffer*& framebuffer,
                   bool allowFreeing);
    void FreeFBO(int32_t index);
    int32_t BindFBO(openglFrameBuffer* framebuffer);
    // Makes `texture` and fills it; on a failure the texture made is given back (deleted and
    // taken off the video memory in use) and `texture` is left kNoName.
    int32_t UploadTextureRaw(uint32_t& texture, int32_t width, int32_t height,
                             openglFrameBuffer* framebuffer, QueueItem* job, bool throughShader);
    int32_t UploadTextureImage(CBufferedImage* image, openglFrameBuffer* framebuffer,
                               QueueItem* job);
    int32_t UploadTextureFramebuffer(openglFrameBuffer* framebuffer, QueueItem* job);
    int32_t CopyTexturePBO2CPUMemory(CBufferedImage* image, bool drop, bool takeLock);
    int32_t CopyTexturePBO2VideoMemory(CBufferedImage* image);
    void RegisterImageInVideoMemory(CBufferedImage* image, uint32_t texture, int32_t width = -1,
                                    int32_t height = -1, bool skipIfListed = false);
    int32_t TryToFreeVideoMemoryTillAmount(openglFrameBuffer*& framebuffer, int64_t target,
                                           int32_t keepA, int32_t keepB, bool freeFramebuffers);
    int32_t GetShader(openglFrameBuffer* framebuffer, QueueItem* job, bool rebind);
    void SetJobUniforms(QueueItem* job);
    // Draws the quad with the program in use.
    void DrawQuad(const ShaderEntry* entry = nullptr);
    // Finds or compiles a program for a description outside a job (callbacks); 0 or GetShader's
    // code.
    int32_t UseShader(ShaderDescription* description, ShaderEntry*& entry);
    openglFrameBuffer* CurrentFramebuffer() const { return m_current; }
    int32_t FramebufferCount() const { return int32_t(m_framebuffers.size()); }
    int32_t ReadbackPboSize() const { return int32_t(m_readbackPboSize); }
    uint32_t NoiseTexture() const { return uNoiseTexture; }
    // Sizes of the cached framebuffers, least recently used first (GL thread, or an idle device).
    std::vector<std::pair<int32_t, int32_t>> FramebufferSizes() const;
    // The running total recounted from what exists now (GL thread, or an idle device).
    int64_t RecountedVideoMemory();

private:
    struct VideoMemoryEntry {
        CBufferedImage* image;
        int64_t bytes;
    };

    void GLThreadForDevice(int32_t adapterIndex, std::promise<int32_t>* start);
    int32_t InitGLDevice(int32_t& adapterIndex);
    void CreateNoiseTexture(int32_t unit, int32_t size, uint32_t seed);
    void ClearGLErrors();
    void Teardown(bool reinitialise);
    void AnswerLeftJobs();
    int32_t RunOperation(QueueItem& job, openglFrameBuffer* framebuffer);
    int32_t UploadThroughPbo(uint32_t texture, const uint8_t* pixels, int32_t stride, int32_t width,
                             int32_t height);
    void DropOrDownloadInput(CBufferedImage* image, uint32_t texture);
    int32_t ReadBackIntoImage(openglFrameBuffer* framebuffer, QueueItem* job,
                              CBufferedImage* image);
    int32_t CompileVertexShader(const char* text, uint32_t& shader);
    int32_t CreateVertexBufferAndShaders();
    void DeleteVertexObjects();
    int32_t ProcessEffectSrcDst(openglFrameBuffer* framebuffer, QueueItem* job, int32_t mode,
                                bool bordered, bool bindData);
    int32_t ProcessEffectInplace(openglFrameBuffer* framebuffer, QueueItem* job);
    int32_t ReadBack(openglFrameBuffer* framebuffer, QueueItem* job, uint8_t* output,
                     int32_t outputStride, int32_t rows);
    void UploadTableTexture(uint32_t& texture, int64_t& sizeMember, int32_t unit, int32_t width,
                            int32_t height, int32_t internalFormat, int32_t format,
                            const float* data);
    void GrowReadbackPbo();
    void RunFrontDeleteJobs();
    int64_t RecountVideoMemory();
    void ForgetFramebufferCache();
    void FreeFramebufferRecord(openglFrameBuffer& record);
    int32_t CopyFramebufferToTexture(CBufferedImage* image);
    int64_t ImageBytes(CBufferedImage* image) const;

    std::atomic<bool> m_stop{false};
    std::vector<VideoMemoryEntry> m_arrBufferedImagesInVideoMemory;
    uint32_t glVertexBuffer = kNoName;
    uint32_t glVertexShader = 0, glVertexShaderTransform = 0, glVertexShaderColor = 0;
    openglFrameBuffer m_msaaFramebuffer;
    std::string m_dataName;
    std::atomic<bool> m_running{false};
    std::unique_ptr<glctx::CEglContext> m_context;
    uint64_t m_contextId = 0;
    int32_t m_eglDeviceIndex = 0;
    int32_t m_activeAdapterIndex = -1;
    int32_t m_maximumFramebuffers = 12;
    int32_t m_majorVersion = 0, m_minorVersion = 0;
    int32_t m_maxFragmentUniformComponents = 0, m_maxVaryingFloats = 0, m_maxSamples = 0;
    uint32_t uNoiseTexture = kNoName;
    uint32_t uDataTexture = kNoName;
    int64_t m_dataTextureSize = 0;
    uint32_t uExtraTexture = kNoName;
    int64_t m_extraTextureSize = 0;
    float m_identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    openglFrameBuffer* m_current = nullptr;      // a record of m_framebuffers, or null
    std::list<openglFrameBuffer> m_framebuffers; // least recently used first; records never move
    std::deque<ShaderEntry> m_shaders;
    std::deque<QueueItem> m_queue;
    std::mutex m_queueMutex;
    std::condition_variable m_queueCondition;
    bool m_refuseJobs = true; // under m_queueMutex; jobs are taken only while the thread runs
    std::recursive_mutex m_videoMemoryLock;
    uint32_t m_uploadPbo = kNoName;
    int64_t m_readbackPboSize = 0;
    uint32_t m_readbackPbo = kNoName;
    std::atomic<int64_t> m_budget{-1};
    std::atomic<int64_t> m_videoMemoryInUse{0};
    AdapterList* m_adapters = nullptr;
    std::thread m_thread;
    std::thread::id m_glThreadId;
    DeviceTestHooks m_hooks;
    int32_t m_passKeepA = -1, m_passKeepB = -1; // textures of the running pass
};

// The process-wide running device (null when none); set by whoever owns the device.
COpenGL* GetRunningDevice();
void SetRunningDevice(COpenGL* device);

} // namespace qc::opengl
