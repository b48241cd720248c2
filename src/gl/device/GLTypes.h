#pragma once
// The job record, result codes, framebuffer record and shader records of the OpenGL device.

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

namespace qc::pixel {
class CBufferedImage;
}

namespace qc::opengl {

using qc::pixel::CBufferedImage;

enum enumOpenGLResults : int32_t {
    kGLOk = 0,
    kGLNoAdapter = 1,
    kGLFramebufferIncomplete = 2,
    kGLNotLoaded = 3,
    kGLTooOld = 4,
    kGLNoContext = 5,
    kGLFramebufferTooSmall = 6,
    kGLNoRenderbuffer = 7,
    kGLRenderbufferStorage = 8,
    kGLReadbackPboGrow = 9,
    kGLVertexBuffer = 10,
    kGLNoTexture = 11,
    kGLVertexShader = 12,
    kGLNoFragmentShader = 13,
    kGLCompileFailed = 14,
    kGLLinkFailed = 15,
    kGLMapFailed = 16,
    kGLNotRunning = 17,
    kGLThreadFailed = 18,
    kGLNoUserData = 19,
    kGLBadUniform = 20,
    kGLCopyFailed = 23,
    kGLNoImage = 24,
    kGLReadbackNoImage = 25,
    kGLOutOfMemory = 26,
    kGLNoTextureName = 27,
    kGLNoPbo = 28,
    kGLSharedRegister = 29,
    kGLShaderTextMissing = 30, // a canvas operation or a cache miss found no shader text
    kGLNoInteropDevice = 32,
    kGLNoSharedTexture = 33,
    kGLNoFitRecord = 34,
    kGLFramebufferAgain = 35,
};

enum GLOperation : int32_t {
    kOpEffectSrcDst = 1,
    kOpReinitialise = 2,
    kOpShutdown = 3,
    kOpEffectFloatTable = 4,
    kOpEffectLut3D = 5,
    kOpEffectRgbTable = 6,
    kOpEffectDataAndExtra = 7,
    kOpUploadImage = 8,
    kOpUploadImageFitted = 9,
    kOpDownloadImage = 10,
    kOpDeleteTexture = 11,
    kOpEffectBordered = 12,
    kOpExportSharedTexture = 13,
    kOpEffectInplace = 14,
    kOpCreateImageTexture = 15,
    kOpCreateSharedTexture = 16,
    kOpReleaseSharedTexture = 17,
    kOpFreeMsaaFramebuffer = 18,
    kOpEffectLuminanceTable = 19,
    kOpEffectDataAndExtra2 = 20,
    // The job's callback runs on the GL thread with a current context (its framebuffer argument is
    // null): the job's own (QueueItem::context, a glctx::CEglContext) or else the device's. For
    // libraries that draw with GL themselves into framebuffers of their own.
    kOpRunWithContext = 21,
};

struct JobResult {
    int32_t result = 0;
};

// A texture id stored in an int field; -1 (all bits) means none.
constexpr uint32_t kNoName = 0xFFFFFFFFu;

struct openglFrameBuffer {
    uint32_t renderbuffer = kNoName;
    uint32_t framebuffer = kNoName;
    uint32_t texture = 0; // the multisample record keeps its sample count here
    int32_t width = 0, height = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    uint32_t byteSize = 0;
    uint32_t rowBytes = 0;
};

// What a producer hands over: an id naming the program in the cache and its fragment text. Where
// the text is empty and loadText is set, the GL thread calls it only when the id misses the cache.
struct ShaderDescription {
    int16_t id = 0;
    std::string text;
    bool useTransform = false;
    bool useColor = false;
    std::function<std::string()> loadText = nullptr;
};

struct ShaderEntry {
    int16_t id = 0;
    uint32_t program = 0;
    std::map<std::string, int32_t> locations;
    bool usesNoise = false;
    bool useTransform = false;
    bool useColor = false;
};

struct IntUniform {
    std::string name;
    int32_t value = 0;
};
struct FloatUniform {
    std::string name;
    float value = 0;
};
struct VectorUniform {
    std::string name;
    float x = 0, y = 0, z = 0;
    uint8_t count = 3;
};

struct QueueItem;
using JobCallback = std::function<int32_t(QueueItem*, openglFrameBuffer*)>;

// Fit record of operation 9.
struct FitRecord {
    CBufferedImage* image = nullptr;
    int32_t width = 0, height = 0;
    uint8_t clearColor[4] = {0, 0, 0, 0}; // red, green, blue, alpha
};

// Second-pass record of operation 7.
struct SecondPassRecord {
    int32_t width = 0, height = 0;
    CBufferedImage* target = nullptr;
    float* floats = nullptr; // six
    int32_t enabled = 0;
};

// The job record; copied into the queue by value. Pointers inside must stay valid until the job
// is answered.
struct QueueItem {
    const uint8_t* pixels = nullptr;
    int32_t stride = 0;
    uint8_t* outputPixels = nullptr;
    int32_t outputStride = 0;
    int32_t linearFilter = 0;
    uint16_t textureOptions = 0;
    int32_t sizeAWidth = 0, sizeAHeight = 0;
    int32_t sizeBWidth = 0, sizeBHeight = 0;
    int32_t dataWidth = 0, dataHeight = 0;
    int32_t extraWidth = 0, extraHeight = 0;
    ShaderDescription* shader = nullptr;
    ShaderEntry* shaderEntry = nullptr; // set by GetShader
    JobCallback callback;
    const std::vector<IntUniform>* intUniforms = nullptr;
    const std::vector<FloatUniform>* floatUniforms = nullptr;
    const std::vector<VectorUniform>* vectorUniforms = nullptr;
    const std::vector<float>* vecParams = nullptr;
    const float* data = nullptr;
    const float* extraData = nullptr;
    const float* transform = nullptr;
    void* userData = nullptr;
    int32_t vertexBuffer = -1;
    int32_t rebindUniforms = 0;
    bool dropTexture = true;
    bool fromSourceImage = true;
    void* context = nullptr;
    int32_t operation = 0;
    std::promise<JobResult>* promise = nullptr;
    CBufferedImage* sourceImage = nullptr;
    CBufferedImage* targetImage = nullptr;
    const std::string* dataName = nullptr;
};

} // namespace qc::opengl
