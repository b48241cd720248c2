// projectM drawn off-screen on the GL device's thread.

#include "gl/abstraction/AbstractionRenderer.h"

#include <epoxy/gl.h>

#include <libprojectM/projectM.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gl/device/OpenGL.h"
#include "platform/egl/EglContext.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/win/Log.h"

namespace qc::opengl {

namespace {

constexpr const char* kFn = "CAbstractionRenderer";

// One projectM instance with the framebuffer it draws into. projectM takes the framebuffer bound
// while it starts as its output, so an engine keeps its framebuffer for life and only the
// texture behind it changes size.
struct Engine {
    std::unique_ptr<glctx::CEglContext> context; // projectM's own, on the device's adapter
    std::unique_ptr<projectM> pm;
    GLuint framebuffer = 0, texture = 0;
};

// projectM 3.1.12 wakes the worker threads of all its instances through one shared signal: ending
// one instance while another lives can wake the wrong worker and wait for its own for ever. So
// engines are never ended: a released renderer hands its engine back to its device's pool and the
// next renderer on that device takes it. GL thread of the device only; engines of a device that
// stopped went with its context and stay unused.
std::mutex& PoolMutex() {
    static std::mutex m;
    return m;
}
// Free engines by the number of the context they live in.
std::map<uint64_t, std::vector<Engine*>>& Pool() {
    static auto* pool = new std::map<uint64_t, std::vector<Engine*>>();
    return *pool;
}

class CAbstractionRenderer final : public media::IAudioAbstraction5 {
public:
    explicit CAbstractionRenderer(COpenGL* device) : m_fixedDevice(device) {}

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IAudioAbstraction5);
        return media::Object::Query(iid);
    }

    media::Result AttachFrameFormat(std::int32_t width, std::int32_t height) override {
        if (width < 1 || height < 1 || width > 4096 || height > 4096)
            return E_INVALIDARG;
        m_width = width;
        m_height = height;
        if (!m_engine)
            return S_OK;
        return OnDevice([this] { return ResizeTarget() ? S_OK : E_FAIL; });
    }

    media::Result Initialize(std::string_view presetsFolder, std::string_view) override {
        if (m_width <= 0)
            return E_UNEXPECTED;
        if (m_engine && m_engine->pm)
            return S_OK;
        m_device = m_fixedDevice ? m_fixedDevice : GetRunningDevice();
        if (!m_device || !m_device->IsRunning())
            return E_FAIL;
        m_folder = std::string(presetsFolder);
        media::Result r = OnDevice([this] { return Start(); });
        if (SUCCEEDED(r))
            r = OnDevice([this] { return Setup(); });
        if (FAILED(r) && m_engine && !m_engine->pm) {
            // An engine without projectM is ended at once (its GL objects go with its context).
            delete m_engine;
            m_engine = nullptr;
        }
        return r;
    }

    media::Result SetBackgroundColor(std::uint32_t color) override {
        m_background = color;
        return S_OK;
    }

    media::Result LoadPreset(std::string_view file) override {
        m_ready = false;
        std::error_code ec;
        const std::filesystem::path path(file);
        if (!std::filesystem::is_regular_file(path, ec) ||
            std::filesystem::file_size(path, ec) > media::kMaxAbstractionPresetBytes || ec)
            return E_INVALIDARG;
        if (!m_engine)
            return E_UNEXPECTED;
        const std::string url = path.string();
        return OnDevice([this, url] {
            m_engine->pm->clearPlaylist();
            // projectM reads one rating per rating kind.
            const unsigned index = m_engine->pm->addPresetURL(url, "preset", RatingList{3, 3});
            m_engine->pm->selectPreset(index, true);
            m_engine->pm->setPresetLock(true);
            if (m_engine->pm->getErrorLoadingCurrentPreset())
                return E_FAIL;
            m_ready = true;
            return S_OK;
        });
    }

    bool IsReady() override { return m_ready.load(); }

    media::Result RenderFrame(const std::int16_t* samples, std::int32_t frames, double,
                              std::uint8_t* pixels, std::int32_t stride) override {
        if (!m_ready || !pixels || std::abs(stride) < m_width * 4 || frames < 0 ||
            (frames && !samples))
            return E_FAIL;
        return OnDevice([&] {
            // projectM takes at most a short's count of stereo samples at a time.
            for (std::int32_t done = 0; done < frames;) {
                const std::int32_t n = std::min(frames - done, 2048);
                m_engine->pm->pcm()->addPCM16Data(samples + std::ptrdiff_t(done) * 2, short(n));
                done += n;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, m_engine->framebuffer);
            glViewport(0, 0, m_width, m_height);
            const std::uint32_t c = m_background;
            glClearColor(float(c & 0xFF) / 255.f, float((c >> 8) & 0xFF) / 255.f,
                         float((c >> 16) & 0xFF) / 255.f, 1.f);
            glClear(GL_COLOR_BUFFER_BIT);
            m_engine->pm->renderFrame();
            // projectM binds framebuffers of its own on the way.
            glBindFramebuffer(GL_FRAMEBUFFER, m_engine->framebuffer);
            const std::size_t row = std::size_t(m_width) * 4;
            m_readback.resize(row * std::size_t(m_height));
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, m_readback.data());
            // Row n of the picture (n from the bottom) at pixels + n * stride, opaque whatever
            // the preset leaves in alpha.
            for (std::int32_t y = 0; y < m_height; ++y) {
                std::uint8_t* target = pixels + std::ptrdiff_t(y) * stride;
                std::memcpy(target, m_readback.data() + row * std::size_t(y), row);
                for (std::int32_t x = 0; x < m_width; ++x)
                    target[x * 4 + 3] = 0xFF;
            }
            return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
        });
    }

protected:
    ~CAbstractionRenderer() override {
        if (!m_engine)
            return;
        std::lock_guard lock(PoolMutex());
        Pool()[m_contextId].push_back(m_engine);
    }

private:
    template <class F> media::Result OnDevice(F&& body) {
        if (!m_device || !m_device->IsRunning())
            return E_FAIL;
        media::Result answer = E_FAIL;
        QueueItem job;
        job.operation = kOpRunWithContext;
        job.context = m_engine ? m_engine->context.get() : nullptr;
        job.callback = [&](QueueItem*, openglFrameBuffer*) {
            // An engine of a context the device replaced is gone with it.
            if (m_engine && m_device->ContextId() != m_contextId) {
                answer = E_FAIL;
                return int32_t(0);
            }
            // projectM takes the framebuffer bound while it works as its output (preset loads
            // included), so the engine's own stays bound through every call.
            if (m_engine)
                glBindFramebuffer(GL_FRAMEBUFFER, m_engine->framebuffer);
            answer = body();
            return int32_t(0);
        };
        const int32_t r = m_device->RunJob(job);
        return r == 0 ? answer : E_FAIL;
    }

    // An engine from the device's pool, or a new one with its context (device's context current).
    media::Result Start() {
        m_contextId = m_device->ContextId();
        {
            std::lock_guard lock(PoolMutex());
            auto& free = Pool()[m_contextId];
            if (!free.empty()) {
                m_engine = free.back();
                free.pop_back();
                return S_OK;
            }
        }
        auto engine = std::make_unique<Engine>();
        engine->context = std::make_unique<glctx::CEglContext>();
        std::string error;
        if (!engine->context->Create(m_device->EglDeviceIndex(), &error)) {
            QC_LOG_ERROR("%s: no context of its own: %s", kFn, error.c_str());
            return E_FAIL;
        }
        m_engine = engine.release();
        return S_OK;
    }

    // The engine's target and projectM, in the engine's context.
    media::Result Setup() {
        if (m_engine->pm) {
            m_engine->pm->clearPlaylist();
            return ResizeTarget() ? S_OK : E_FAIL;
        }
        glGenFramebuffers(1, &m_engine->framebuffer);
        glGenTextures(1, &m_engine->texture);
        if (!ResizeTarget())
            return E_FAIL;
        projectM::Settings s;
        s.meshX = 32;
        s.meshY = 24;
        s.fps = 25;
        s.textureSize = 1024;
        s.windowWidth = m_width;
        s.windowHeight = m_height;
        s.presetURL = m_folder;
        s.datadir = m_folder;
        s.smoothPresetDuration = 0;
        s.presetDuration = 1 << 20;
        s.hardcutEnabled = false;
        s.shuffleEnabled = false;
        s.softCutRatingsEnabled = false;
        glBindFramebuffer(GL_FRAMEBUFFER, m_engine->framebuffer);
        try {
            // The presets come from the object, one at a time: no folder scan. (The flag is
            // passed as a copy: the library defines no storage for it.)
            const int flags = projectM::FLAG_DISABLE_PLAYLIST_LOAD;
            m_engine->pm = std::make_unique<projectM>(s, flags);
        } catch (const std::exception& e) {
            QC_LOG_ERROR("%s: projectM refused to start: %s", kFn, e.what());
        }
        return m_engine->pm ? S_OK : E_FAIL;
    }

    // The engine's texture at the frame format's size.
    bool ResizeTarget() {
        glBindTexture(GL_TEXTURE_2D, m_engine->texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, m_engine->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               m_engine->texture, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete && m_engine->pm)
            m_engine->pm->projectM_resetGL(m_width, m_height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete)
            QC_LOG_ERROR("%s: framebuffer of %ix%i incomplete", kFn, m_width, m_height);
        return complete;
    }

    COpenGL* m_fixedDevice = nullptr;
    COpenGL* m_device = nullptr;
    uint64_t m_contextId = 0;
    Engine* m_engine = nullptr; // owned while the renderer lives, then the pool's
    std::int32_t m_width = 0, m_height = 0;
    std::uint32_t m_background = 0;
    std::string m_folder;
    std::atomic<bool> m_ready{false};
    std::vector<std::uint8_t> m_readback;
};

} // namespace

media::Ref<media::Object> CreateAbstractionRenderer(COpenGL* device) {
    return media::Ref<media::Object>::Adopt(new CAbstractionRenderer(device));
}

void RegisterAbstractionRenderer() {
    media::RegisterClass(media::CLSID_AudioAbstraction5,
                         [] { return CreateAbstractionRenderer(nullptr); });
}

} // namespace qc::opengl
