// Textures of the OpenGL device, its framebuffer cache, transfers through the two pixel-buffer
// objects, the registry of images in video memory and the video-memory budget.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gl/device/GLLog.h"
#include "gl/device/GLState.h"
#include "gl/device/OpenGL.h"
#include "pixel/image/BufferedImage.h"
#include "platform/egl/EglContext.h"

namespace qc::opengl {

namespace {

// These strings are the first argument of QC_GL_ERROR, so a logged failure names the method it
// came from.
constexpr const char* kFboFn = "opengl::COpenGL::CreateFBO";
constexpr const char* kMsaaFn = "opengl::COpenGL::CreateMSAAFBO";
constexpr const char* kUploadFn = "opengl::COpenGL::UploadTexture";
constexpr const char* kCpuFn = "opengl::COpenGL::CopyTexturePBO2CPUMemory";
constexpr const char* kVideoFn = "opengl::COpenGL::CopyTexturePBO2VideoMemory";
constexpr const char* kFreeFn = "opengl::COpenGL::TryToFreeVideoMemoryTillAmount";

} // namespace

// The first factor is widened to 64 bits before multiplying, so a large image cannot overflow:
// 50000 x 50000 gives 10,000,000,000 bytes. A null image counts as 0.
int64_t COpenGL::ImageBytes(CBufferedImage* image) const {
    return image ? int64_t(image->Width()) * image->Height() * 4 : 0;
}

// Defines an empty 4-byte-per-pixel texture and adds its size to m_videoMemoryInUse. With rebind
// the caller's texture name is kept and only its storage is redefined, so the caller must subtract
// the old size itself. When GL reports out of memory, it frees cached framebuffers and then
// registered images, retrying after each one.
int32_t COpenGL::CreateTexture(uint32_t& texture, int32_t width, int32_t height, bool rebind,
                               const QueueItem* job) {
    if (rebind) {
        glBindTexture(GL_TEXTURE_2D, texture);
    } else {
        GLuint name = 0;
        glGenTextures(1, &name);
        if (name == 0)
            return kGLNoTextureName;
        texture = name;
        glBindTexture(GL_TEXTURE_2D, name);
        // Bit 0 of textureOptions selects tiling with smooth filtering. Parameters are set for new
        // names only, because GL's default minifying filter expects mipmaps and none are made
        // here.
        const bool repeat = job && (job->textureOptions & 1);
        SetTextureParameters(repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE,
                             repeat ? GL_LINEAR : GL_NEAREST);
    }
    const int64_t bytes = int64_t(width) * height * 4;
    // One attempt at defining the storage. Only GL_OUT_OF_MEMORY counts as failure, since that is
    // the error that freeing memory can cure.
    auto define = [&] {
        // Bound again on each attempt, because evicting an image between attempts binds that
        // image's texture.
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        GLenum error = glGetError();
        // The hook holds a number of failures to simulate, and each attempt takes one. With a
        // count of 2, the first two attempts fail and the third reports GL's own result. The
        // exchange loop keeps the count exact if another thread changes it meanwhile.
        int32_t injected = m_hooks.outOfMemoryDefinitions.load();
        while (injected > 0 &&
               !m_hooks.outOfMemoryDefinitions.compare_exchange_weak(injected, injected - 1)) {
        }
        if (injected > 0)
            error = GL_OUT_OF_MEMORY;
        return error != GL_OUT_OF_MEMORY;
    };
    // Errors left by earlier calls are removed first, otherwise an old GL_OUT_OF_MEMORY would be
    // blamed on this definition.
    ClearGLErrors();
    if (define()) {
        m_videoMemoryInUse += bytes;
        return 0;
    }
    bool ok = false;
    {
        std::lock_guard lock(m_videoMemoryLock);
        // Textures waiting for deletion hold memory that nobody needs any more, so they go before
        // anything still cached.
        RunFrontDeleteJobs();
        ok = define();
        // Framebuffers other than the current one, least recently used first.
        for (int looks = 0; !ok && m_framebuffers.size() > 1 && looks < 13; ++looks) {
            auto it = m_framebuffers.begin();
            // Stepping past the current framebuffer cannot reach the end, because the loop
            // condition guarantees at least two entries.
            if (&*it == m_current)
                ++it;
            FreeFBO(int32_t(std::distance(m_framebuffers.begin(), it)));
            ok = define();
        }
        // Then the most recently registered images, never those of the running pass.
        while (!ok) {
            CBufferedImage* victim = nullptr;
            for (auto it = m_arrBufferedImagesInVideoMemory.rbegin();
                 it != m_arrBufferedImagesInVideoMemory.rend(); ++it) {
                const int32_t t = it->image->TextureId();
                // The texture being redefined is skipped too, as evicting its image would delete
                // the very name that define() binds.
                if (t != m_passKeepA && t != m_passKeepB && uint32_t(t) != texture) {
                    victim = it->image;
                    break;
                }
            }
            if (!victim)
                break;
            // The pixels are saved to main memory before the texture is dropped. takeLock is false
            // because this block already holds m_videoMemoryLock.
            const int32_t r = CopyTexturePBO2CPUMemory(victim, true, false);
            if (r == 0 && FindImageTexture(victim) != -1)
                DropImageTexture(victim, false, true);
            GrowReadbackPbo();
            if (r != 0)
                return r;
            ok = define();
        }
    }
    if (!ok) {
        // Only a name generated by this call is deleted. After a failed rebind the name still
        // belongs to the caller.
        if (!rebind) {
            GLuint name = texture;
            glDeleteTextures(1, &name);
            texture = kNoName;
        }
        return kGLOutOfMemory;
    }
    m_videoMemoryInUse += bytes;
    return 0;
}

// Deletes the textures whose jobs stand at the head of the queue and stops at the first other job,
// so the order of the remaining work is unchanged. Must run on the GL thread. Callers here hold
// m_videoMemoryLock when m_queueMutex is taken, the same order as in DropImageTexture.
void COpenGL::RunFrontDeleteJobs() {
    std::lock_guard lock(m_queueMutex);
    while (!m_queue.empty() && m_queue.front().operation == kOpDeleteTexture) {
        // A delete job carries the texture name in its stride field, where DropImageTexture put
        // it.
        GLuint texture = uint32_t(m_queue.front().stride);
        glDeleteTextures(1, &texture);
        m_queue.pop_front();
    }
}

// Drops the records without calling GL, for use when the context that owns the names is not
// current. The byte counter is left alone; the next RecountVideoMemory brings it in line.
void COpenGL::ForgetFramebufferCache() {
    m_framebuffers.clear();
    m_current = nullptr;
}

// Returns a cached framebuffer of exactly this size or creates one. The list runs from least to
// most recently used, and a hit moves to the back. A hit is neither bound nor made m_current, so
// the caller still has to call BindFBO; a newly created one is already both.
int32_t COpenGL::GetFBO(int32_t width, int32_t height, openglFrameBuffer*& framebuffer,
                        bool allowFreeing) {
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end(); ++it) {
        if (it->width == width && it->height == height) {
            if (m_context && m_context->IsCurrent()) {
                // Splicing moves the list node without copying it, so m_current and other pointers
                // to records stay valid.
                m_framebuffers.splice(m_framebuffers.end(), m_framebuffers, it);
                framebuffer = &m_framebuffers.back();
                return 0;
            }
            ForgetFramebufferCache();
            break;
        }
    }
    int32_t status = 0;
    int32_t r = CreateFBO(width, height, status, framebuffer, allowFreeing);
    if (status == GL_OUT_OF_MEMORY) {
        // When creation ran out of memory, the whole cache is freed for a second and last try. The
        // retry passes null because the previous framebuffer went with the cache.
        FreeFBO(-1);
        r = CreateFBO(width, height, status, nullptr, allowFreeing);
    }
    if (r == 0)
        framebuffer = &m_framebuffers.back();
    return r;
}

// Creates a framebuffer backed by an RGBA8 renderbuffer, appends it to the cache and leaves it
// bound as m_current. status receives the GL error or completeness code of a failed step, which
// GetFBO uses to decide on a retry. previous is a framebuffer to spare when the cache is full.
int32_t COpenGL::CreateFBO(int32_t width, int32_t height, int32_t& status,
                           openglFrameBuffer* previous, bool allowFreeing) {
    if (!m_running.load() && !IsGLThread())
        return kGLNotRunning;
    if (int32_t r = CheckGLContext())
        return r;
    if (width < 1 || height < 1) {
        QC_GL_ERROR(kFboFn, "Invalid image size");
        return kGLFramebufferTooSmall;
    }
    if (allowFreeing) {
        openglFrameBuffer* kept = previous;
        // The target is the budget less the new framebuffer. With a budget of 1,000,000 bytes and
        // a 100 x 100 request of 40,000, usage is brought towards 960,000. An unlimited budget of
        // -1 returns at once, whatever the target.
        TryToFreeVideoMemoryTillAmount(kept, m_budget.load() - int64_t(width) * height * 4, -1, -1,
                                       true);
        previous = kept;
    }
    // At the limit the front entry, the least recently used, is freed. If that is previous, the
    // second entry is moved ahead of it and freed instead; a sole entry is freed in any case.
    if (int32_t(m_framebuffers.size()) >= m_maximumFramebuffers && !m_framebuffers.empty()) {
        if (&m_framebuffers.front() == previous && m_framebuffers.size() > 1)
            m_framebuffers.splice(m_framebuffers.begin(), m_framebuffers,
                                  std::next(m_framebuffers.begin()));
        FreeFBO(0);
    }
    ClearGLErrors();
    status = 0;
    openglFrameBuffer record;
    record.width = width;
    record.height = height;
    record.rowBytes = uint32_t(width) * 4;
    record.byteSize = uint32_t(int64_t(width) * height * 4);
    record.texture = 0;
    record.textureWidth = width;
    record.textureHeight = height;
    const int64_t before = m_videoMemoryInUse.load();
    GLuint renderbuffer = 0, framebuffer = 0;
    // Undoes a partly finished creation. Framebuffer 0 is bound afterwards, so m_current is
    // cleared to match.
    auto cleanup = [&] {
        if (framebuffer)
            glDeleteFramebuffersEXT(1, &framebuffer);
        if (renderbuffer)
            glDeleteRenderbuffersEXT(1, &renderbuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        m_current = nullptr;
        m_videoMemoryInUse = before;
    };
    glGenRenderbuffersEXT(1, &renderbuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
    // GL recognises a generated name as a renderbuffer only once it has been bound, so this test
    // has to follow the bind.
    if (!glIsRenderbufferEXT(renderbuffer)) {
        QC_GL_ERROR(kFboFn, "Fail to create render buffer");
        cleanup();
        return kGLNoRenderbuffer;
    }
    m_videoMemoryInUse += record.byteSize;
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        status = int32_t(e);
        QC_GL_ERROR(kFboFn, "Fail to create render buffer storage: %i", status);
        cleanup();
        return kGLRenderbufferStorage;
    }
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                 renderbuffer);
    const GLenum complete = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (complete != GL_FRAMEBUFFER_COMPLETE_EXT) {
        status = int32_t(complete);
        QC_GL_ERROR(kFboFn, "Fail to create FBO: %i", status);
        cleanup();
        return kGLFramebufferIncomplete;
    }
    ClearGLErrors();
    // The readback buffer must hold a whole framebuffer of this size. It is shared by all
    // transfers to main memory and only ever grows.
    if (m_readbackPboSize < int64_t(record.byteSize)) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, m_readbackPbo);
        glBufferData(GL_PIXEL_PACK_BUFFER, record.byteSize, nullptr, GL_STREAM_READ);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        if (GLenum e = glGetError(); e != GL_NO_ERROR) {
            status = int32_t(e);
            QC_GL_ERROR(kFboFn, "Fail to create pixel buffer: %i", status);
            cleanup();
            return kGLReadbackPboGrow;
        }
        // Only the growth is added, as the old size is already counted: going from 40,000 to
        // 160,000 bytes adds 120,000.
        m_videoMemoryInUse += int64_t(record.byteSize) - m_readbackPboSize;
        m_readbackPboSize = record.byteSize;
    }
    SetQuadVertexLayout(glVertexBuffer == kNoName ? 0 : glVertexBuffer);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        status = int32_t(e);
        QC_GL_ERROR(kFboFn, "Fail to create texture: %i", int32_t(complete));
        cleanup();
        return kGLNoTexture;
    }
    record.renderbuffer = renderbuffer;
    record.framebuffer = framebuffer;
    // The back of the list marks the newest entry as most recently used, and GetFBO relies on
    // finding it there.
    m_framebuffers.push_back(record);
    m_current = &m_framebuffers.back();
    return 0;
}

// Creates the single multisampled framebuffer, which lives in m_msaaFramebuffer outside the cache,
// and leaves it bound. Any earlier one is freed first, so a failure leaves no multisampled
// framebuffer at all.
int32_t COpenGL::CreateMSAAFBO(int32_t width, int32_t height, int32_t& status,
                               openglFrameBuffer* previous, int32_t samples, bool allowFreeing) {
    if (!m_running.load() && !IsGLThread())
        return kGLNotRunning;
    if (int32_t r = CheckGLContext())
        return r;
    if (width < 1 || height < 1) {
        QC_GL_ERROR(kMsaaFn, "Invalid image size");
        return kGLFramebufferTooSmall;
    }
    // Every sample stores its own 4 bytes: 100 x 100 with 4 samples takes 160,000 bytes.
    const int64_t bytes = int64_t(width) * height * samples * 4;
    if (allowFreeing) {
        openglFrameBuffer* kept = previous;
        TryToFreeVideoMemoryTillAmount(kept, m_budget.load() - bytes, -1, -1, true);
    }
    if (m_msaaFramebuffer.framebuffer != kNoName)
        FreeFramebufferRecord(m_msaaFramebuffer);
    ClearGLErrors();
    status = 0;
    openglFrameBuffer record;
    record.width = width;
    record.height = height;
    record.rowBytes = uint32_t(width) * 4;
    record.byteSize = uint32_t(bytes);
    GLuint renderbuffer = 0, framebuffer = 0;
    // Deletes whatever was made so far and resets the member to its empty state. The byte counter
    // needs no correction, because the size is added only at the very end.
    auto fail = [&](int32_t code) {
        if (framebuffer)
            glDeleteFramebuffersEXT(1, &framebuffer);
        if (renderbuffer)
            glDeleteRenderbuffersEXT(1, &renderbuffer);
        m_msaaFramebuffer = openglFrameBuffer{};
        m_msaaFramebuffer.texture = kNoName;
        ClearGLErrors();
        return code;
    };
    glGenRenderbuffersEXT(1, &renderbuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbuffer);
    if (!glIsRenderbufferEXT(renderbuffer)) {
        QC_GL_ERROR(kMsaaFn, "Fail to create render buffer");
        return fail(kGLNoRenderbuffer);
    }
    glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, GL_RGBA8, width, height);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        status = int32_t(e);
        QC_GL_ERROR(kMsaaFn, "Fail to create render buffer storage: %i", status);
        return fail(kGLRenderbufferStorage);
    }
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                 renderbuffer);
    const GLenum complete = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (complete != GL_FRAMEBUFFER_COMPLETE_EXT || glGetError() != GL_NO_ERROR) {
        status = int32_t(complete);
        QC_GL_ERROR(kMsaaFn, "Fail to create FBO: %i", status);
        return fail(kGLFramebufferIncomplete);
    }
    SetQuadVertexLayout(glVertexBuffer == kNoName ? 0 : glVertexBuffer);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        status = int32_t(e);
        QC_GL_ERROR(kMsaaFn, "Fail to create texture: %i", int32_t(complete));
        return fail(kGLNoTexture);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    record.renderbuffer = renderbuffer;
    record.framebuffer = framebuffer;
    // No texture belongs to this framebuffer, so the field holds the sample count instead.
    record.texture = uint32_t(samples);
    m_msaaFramebuffer = record;
    m_videoMemoryInUse += bytes;
    return 0;
}

// Deletes the GL objects of a record and subtracts its bytes. The subtraction happens on every
// call, even if the names are already gone, so call it once per record. Removing the record from
// the list and fixing m_current are left to the caller. Deleting the bound framebuffer makes GL
// fall back to framebuffer 0.
void COpenGL::FreeFramebufferRecord(openglFrameBuffer& record) {
    if (record.framebuffer != kNoName) {
        GLuint framebuffer = record.framebuffer;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                     GL_RENDERBUFFER_EXT, record.renderbuffer);
        glDeleteFramebuffersEXT(1, &framebuffer);
    }
    if (record.renderbuffer != kNoName) {
        GLuint renderbuffer = record.renderbuffer;
        glDeleteRenderbuffersEXT(1, &renderbuffer);
    }
    m_videoMemoryInUse -= record.byteSize;
    record.framebuffer = record.renderbuffer = kNoName;
}

// A negative index frees the whole cache, and an index past the end is ignored. Without a current
// context nothing happens and the records stay, since the GL names could not be deleted.
void COpenGL::FreeFBO(int32_t index) {
    if (!m_context || !m_context->IsCurrent())
        return;
    if (index < 0) {
        for (auto& record : m_framebuffers)
            FreeFramebufferRecord(record);
        m_framebuffers.clear();
        m_current = nullptr;
        return;
    }
    if (index >= int32_t(m_framebuffers.size()))
        return;
    auto it = std::next(m_framebuffers.begin(), index);
    FreeFramebufferRecord(*it);
    // Compared before the erase, which destroys the record that m_current may point to.
    if (m_current == &*it)
        m_current = nullptr;
    m_framebuffers.erase(it);
}

// Binds the framebuffer, attaches its renderbuffer again and records it as m_current, keeping that
// pointer in step with GL's binding. Null is accepted and changes nothing.
int32_t COpenGL::BindFBO(openglFrameBuffer* framebuffer) {
    if (!framebuffer)
        return 0;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer->framebuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                 framebuffer->renderbuffer);
    m_current = framebuffer;
    return 0;
}

// Copies the pixels row by row into the upload buffer and lets GL fill the texture from it. The
// texture must already have storage of at least width x height. The stride is signed, so the rows
// may also run backwards in memory from pixels.
int32_t COpenGL::UploadThroughPbo(uint32_t texture, const uint8_t* pixels, int32_t stride,
                                  int32_t width, int32_t height) {
    const size_t rowBytes = size_t(width) * 4;
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_uploadPbo);
    // New storage is requested for each upload, so the driver need not wait for an earlier
    // transfer that still reads the old contents.
    glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(rowBytes * size_t(height)), nullptr,
                 GL_STREAM_DRAW);
    auto* mapped = static_cast<uint8_t*>(glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY));
    int32_t injected = m_hooks.failedUploadMaps.load();
    while (injected > 0 &&
           !m_hooks.failedUploadMaps.compare_exchange_weak(injected, injected - 1)) {
    }
    if (!mapped || injected > 0) {
        // A simulated failure leaves the buffer really mapped, so it is unmapped on this path too.
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        QC_GL_ERROR(kUploadFn, "Fail to map texture");
        return kGLMapFailed;
    }
    // Padding is removed on the way: with a width of 3 and a stride of 16, row 2 is read at byte
    // 32 and written at byte 24.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(mapped + rowBytes * size_t(y), pixels + int64_t(y) * stride, rowBytes);
    // GL may not read from a buffer that is still mapped, so the unmap comes before the transfer.
    glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    glBindTexture(GL_TEXTURE_2D, texture);
    // With an unpack buffer bound, the null pointer means offset 0 in that buffer.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // If the buffer stayed bound, the null pointer in CreateTexture would mean "read from this
    // buffer" instead of "leave the contents undefined".
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return 0;
}

// Creates a texture from the job's pixels. With throughShader it also draws that texture, centred
// on a coloured background, into F and copies the result to F->texture. That path needs a non-null
// F and a FitRecord in userData.
int32_t COpenGL::UploadTextureRaw(uint32_t& texture, int32_t width, int32_t height,
                                  openglFrameBuffer* F, QueueItem* job, bool throughShader) {
    if (!job || !job->pixels) {
        QC_GL_ERROR(kUploadFn, "Invalid image ptr");
        return kGLNoImage;
    }
    int32_t r = CreateTexture(texture, width, height, false, job);
    if (r != 0)
        return r;
    // A failure after this point gives back the texture just made, so callers never see it.
    auto release = [&](int32_t result) {
        GLuint name = texture;
        glDeleteTextures(1, &name);
        m_videoMemoryInUse -= int64_t(width) * height * 4;
        texture = kNoName;
        return result;
    };
    // Making F current also protects it when the target texture is created below, because
    // CreateTexture never frees m_current to make room.
    if (F && F != m_current)
        BindFBO(F);
    if (!throughShader) {
        r = UploadThroughPbo(texture, job->pixels, job->stride, width, height);
        return r == 0 ? 0 : release(r);
    }

    auto* fit = static_cast<FitRecord*>(job->userData);
    if (!fit) {
        QC_GL_ERROR(kUploadFn, "userData is null");
        return release(kGLNoUserData);
    }
    if ((r = UploadThroughPbo(texture, job->pixels, job->stride, width, height)) != 0)
        return release(r);
    if ((r = GetShader(F, job, false)) != 0)
        return release(r);
    const int32_t tw = job->sizeAWidth, th = job->sizeAHeight;
    // Centres the fitted picture: a target 200 wide and a picture 120 wide give x = 40. A picture
    // larger than the target starts at 0.
    const int32_t x = std::max(0, (tw - fit->width) / 2), y = std::max(0, (th - fit->height) / 2);
    // An image that already has a texture receives the result in it; otherwise a new target is
    // created.
    if (fit->image->TextureId() == -1) {
        uint32_t target = kNoName;
        if ((r = CreateTexture(target, tw, th, false, nullptr)) != 0)
            return release(r);
        F->texture = target;
    } else {
        F->texture = uint32_t(fit->image->TextureId());
    }
    // Bound again because creating the target may have freed other framebuffers, which changes
    // GL's binding.
    BindFBO(F);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (job->linearFilter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    // Blending is off so that the picture replaces the background colour instead of mixing with
    // it.
    glDisable(GL_BLEND);
    glViewport(0, 0, tw, th);
    glClearColor(fit->clearColor[0] / 255.f, fit->clearColor[1] / 255.f, fit->clearColor[2] / 255.f,
                 fit->clearColor[3] / 255.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(x, y, fit->width, fit->height);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    SetJobUniforms(job);
    DrawQuad(job->shaderEntry);
    glBindTexture(GL_TEXTURE_2D, F->texture);
    // Copies the lower left tw x th pixels of the bound framebuffer and gives F->texture that
    // size, whatever size it had before.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, tw, th, 0);
    F->textureWidth = tw;
    F->textureHeight = th;
    return 0;
}

// The image supplies the size and the registration, while the pixels come from the job. It is
// registered only after a successful upload, so a failure leaves the image as it was.
int32_t COpenGL::UploadTextureImage(CBufferedImage* image, openglFrameBuffer* F, QueueItem* job) {
    if (!image) {
        QC_GL_ERROR(kUploadFn, "Invalid image ptr");
        return kGLNoImage;
    }
    uint32_t texture = kNoName;
    const int32_t r = UploadTextureRaw(texture, image->Width(), image->Height(), F, job, false);
    if (r != 0)
        return r;
    RegisterImageInVideoMemory(image, texture);
    return 0;
}

int32_t COpenGL::UploadTextureFramebuffer(openglFrameBuffer* F, QueueItem* job) {
    if (int32_t r = CheckGLContext())
        return r;
    // The width of size B decides for both dimensions, so a width from one pair is never combined
    // with a height from the other.
    const int32_t w = job->sizeBWidth ? job->sizeBWidth : job->sizeAWidth;
    const int32_t h = job->sizeBWidth ? job->sizeBHeight : job->sizeAHeight;
    uint32_t texture = kNoName;
    const int32_t r = UploadTextureRaw(texture, w, h, F, job, false);
    if (r == 0) {
        // F is updated only on success and keeps its former texture fields otherwise.
        F->texture = texture;
        F->textureWidth = w;
        F->textureHeight = h;
    }
    return r;
}

// Reads the image's texture back into its main-memory pixels through the readback buffer, and with
// drop releases the texture afterwards. Pass takeLock as false if the caller already holds
// m_videoMemoryLock. An error returns before the drop, so the texture, perhaps the sole copy of
// the pixels, survives.
int32_t COpenGL::CopyTexturePBO2CPUMemory(CBufferedImage* image, bool drop, bool takeLock) {
    if (!image) {
        QC_GL_ERROR(kCpuFn, "Invalid image ptr");
        return kGLReadbackNoImage;
    }
    std::unique_lock imageLock(image->Lock());
    const int32_t texture = image->TextureId();
    // Without a texture there is nothing to fetch, which counts as success.
    if (texture == -1)
        return 0;
    const int32_t width = image->Width(), height = image->Height();
    if (!image->Pixels()) {
        image->FreeMemory(true);
        if (!image->AllocateHeapBuffer(width, height, 32, false))
            return kGLOutOfMemory;
    }
    // A size mismatch is only logged. The copy below uses the size that GL itself reports.
    if (width != image->TextureWidth() || height != image->TextureHeight()) {
        QC_GL_ERROR(kCpuFn, "Invalid image: Size=%dx%d, TextureSize = %dx%d", width, height,
                    image->TextureWidth(), image->TextureHeight());
        QC_GL_ERROR(kCpuFn, "Texture num=%d", texture);
    }
    glBindTexture(GL_TEXTURE_2D, uint32_t(texture));
    GLint levelWidth = 0, levelHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &levelWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &levelHeight);
    // The buffer takes the whole level, which may be larger than the registered size.
    const int64_t levelBytes = int64_t(levelWidth) * levelHeight * 4;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, m_readbackPbo);
    if (levelBytes > m_readbackPboSize) {
        glBufferData(GL_PIXEL_PACK_BUFFER, levelBytes, nullptr, GL_STREAM_READ);
        m_videoMemoryInUse += levelBytes - m_readbackPboSize;
        m_readbackPboSize = levelBytes;
    }
    // With a pack buffer bound, the null pointer means offset 0 in that buffer, so the pixels land
    // there and not in client memory.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    auto* mapped = static_cast<const uint8_t*>(glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
    if (!mapped || levelBytes == 0) {
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        QC_GL_ERROR(kCpuFn, "Fail to map texture");
        return kGLMapFailed;
    }
    if (levelWidth != width || levelHeight != height) {
        QC_GL_ERROR(kCpuFn, "Invalid image: Size=%dx%d, TextureSize = %dx%d", width, height,
                    levelWidth, levelHeight);
        QC_GL_ERROR(kCpuFn, "Texture num=%d", texture);
    }
    int32_t stride = image->Stride();
    uint8_t* destination = qc::pixel::GetLowestRow(image->Pixels(), height, stride);
    // Copies just the area both sides share. For a 100 x 50 image and a 128 x 64 level, that is 50
    // rows of 400 bytes, with source rows 512 bytes apart. If the level is smaller, the rest of
    // the image keeps its old contents.
    const int32_t rows = std::min<int32_t>(height, levelHeight);
    const size_t rowBytes = size_t(std::min<int32_t>(width, levelWidth)) * 4;
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(destination + int64_t(y) * stride, mapped + size_t(y) * size_t(levelWidth) * 4,
                    rowBytes);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (drop)
        DropImageTexture(image, takeLock, true);
    return 0;
}

// Copies the lower left corner of the framebuffer bound for reading into the image's texture,
// creating or resizing that texture when needed. The pixels stay in video memory throughout.
int32_t COpenGL::CopyTexturePBO2VideoMemory(CBufferedImage* image) {
    if (!image) {
        QC_GL_ERROR(kVideoFn, "Invalid image ptr");
        return kGLNoImage;
    }
    // Cleared here so that the check after the copy does not pick up an older error.
    ClearGLErrors();
    const int32_t width = image->Width(), height = image->Height();
    int32_t listed = FindImageTexture(image);
    uint32_t texture = listed == -1 ? kNoName : uint32_t(listed);
    if (listed == -1) {
        if (int32_t r = CreateTexture(texture, width, height, false, nullptr))
            return r;
    } else if (image->TextureWidth() != width || image->TextureHeight() != height) {
        if (int32_t r = CreateTexture(texture, width, height, true, nullptr))
            return r;
        // CreateTexture has added the new size, so the old one comes off here. Growing from 100 x
        // 100 to 200 x 100 adds 80,000 and removes 40,000. This must precede SetTextureInfo, which
        // replaces the old dimensions.
        m_videoMemoryInUse -= int64_t(image->TextureWidth()) * image->TextureHeight() * 4;
        image->SetTextureInfo(int32_t(texture), width, height);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, width, height, 0);
    if (glGetError() != GL_NO_ERROR) {
        // Only a texture made by this call is deleted. A listed one still belongs to its
        // registered image.
        if (listed == -1) {
            GLuint t = texture;
            glDeleteTextures(1, &t);
            m_videoMemoryInUse -= int64_t(width) * height * 4;
        }
        return kGLCopyFailed;
    }
    if (listed == -1)
        RegisterImageInVideoMemory(image, texture, width, height);
    image->SetTextureDirtyFlags(1);
    return 0;
}

// Adds the image to the registry and tells it its texture. A negative width means the image's own
// size. The bytes are not counted here, because CreateTexture has done so. Without skipIfListed an
// image already present gets a second entry.
void COpenGL::RegisterImageInVideoMemory(CBufferedImage* image, uint32_t texture, int32_t width,
                                         int32_t height, bool skipIfListed) {
    // The mutex is recursive, which lets FindImageTexture and GrowReadbackPbo lock it again below.
    std::lock_guard lock(m_videoMemoryLock);
    if (skipIfListed && FindImageTexture(image) != -1)
        return;
    if (width < 0) {
        width = image->Width();
        height = image->Height();
    }
    m_arrBufferedImagesInVideoMemory.push_back({image, int64_t(width) * height * 4});
    image->SetTextureInfo(int32_t(texture), width, height);
    GrowReadbackPbo();
}

// Enlarges the readback buffer to fit the largest registered image and never shrinks it: with
// 100,000 bytes now and images of 40,000 and 160,000, it becomes 160,000.
void COpenGL::GrowReadbackPbo() {
    int64_t size = m_readbackPboSize;
    {
        std::lock_guard lock(m_videoMemoryLock);
        for (const auto& entry : m_arrBufferedImagesInVideoMemory)
            size = std::max(size, entry.bytes);
    }
    // Other threads may not call GL, so for them nothing changes here. CopyTexturePBO2CPUMemory
    // enlarges the buffer itself if it is still too small.
    if (size != m_readbackPboSize && IsGLThread() && m_readbackPbo != kNoName) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, m_readbackPbo);
        glBufferData(GL_PIXEL_PACK_BUFFER, size, nullptr, GL_STREAM_READ);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        m_videoMemoryInUse += size - m_readbackPboSize;
        m_readbackPboSize = size;
    }
}

// Returns -1 both for an image that is not registered and for a registered one that has no
// texture.
int32_t COpenGL::FindImageTexture(CBufferedImage* image) {
    std::lock_guard lock(m_videoMemoryLock);
    for (const auto& entry : m_arrBufferedImagesInVideoMemory)
        if (entry.image == image)
            return image->TextureId();
    return -1;
}

// Returns a copy of the list, so the caller can walk it without the lock while entries come and
// go. The lock does not cover the images once this returns.
std::vector<CBufferedImage*> COpenGL::RegisteredImages() {
    std::lock_guard lock(m_videoMemoryLock);
    std::vector<CBufferedImage*> images;
    for (const auto& entry : m_arrBufferedImagesInVideoMemory)
        images.push_back(entry.image);
    return images;
}

// Removes the image from the registry and releases its texture without saving the pixels;
// CopyTexturePBO2CPUMemory does that beforehand where they matter. With takeLock false the caller
// must already hold m_videoMemoryLock. An unregistered image is ignored.
void COpenGL::DropImageTexture(CBufferedImage* image, bool takeLock, bool deleteNow) {
    std::unique_lock<std::recursive_mutex> lock(m_videoMemoryLock, std::defer_lock);
    if (takeLock)
        lock.lock();
    auto it = std::find_if(m_arrBufferedImagesInVideoMemory.begin(),
                           m_arrBufferedImagesInVideoMemory.end(),
                           [image](const VideoMemoryEntry& e) { return e.image == image; });
    if (it == m_arrBufferedImagesInVideoMemory.end())
        return;
    const int32_t texture = image->TextureId();
    if (texture != -1) {
        // Only the GL thread may call GL; any other thread queues the deletion at the front.
        if (deleteNow && IsGLThread()) {
            GLuint t = uint32_t(texture);
            glDeleteTextures(1, &t);
        } else {
            QueueItem job;
            job.operation = kOpDeleteTexture;
            job.stride = texture;
            {
                std::lock_guard queueLock(m_queueMutex);
                // At the front the deletion overtakes waiting work, and RunFrontDeleteJobs can
                // find it there.
                m_queue.push_front(job);
            }
            m_queueCondition.notify_all();
        }
    }
    // Subtracted at once, even if the deletion is still queued, so RunFrontDeleteJobs does not
    // touch the counter. The entry is read before the erase invalidates it.
    m_videoMemoryInUse -= it->bytes;
    m_arrBufferedImagesInVideoMemory.erase(it);
    image->ForgetTexture();
    GrowReadbackPbo();
}

// Hands the registry entry to another image and returns false if oldImage has none. Only the
// pointer changes: FindImageTexture will ask newImage for its texture, so the caller must give it
// the texture information.
bool COpenGL::ReplaceImageInVideoMemory(CBufferedImage* newImage, CBufferedImage* oldImage,
                                        bool takeLock) {
    std::unique_lock<std::recursive_mutex> lock(m_videoMemoryLock, std::defer_lock);
    if (takeLock)
        lock.lock();
    for (auto& entry : m_arrBufferedImagesInVideoMemory) {
        if (entry.image == oldImage) {
            entry.image = newImage;
            return true;
        }
    }
    return false;
}

// Sizes come in list order, least recently used first.
std::vector<std::pair<int32_t, int32_t>> COpenGL::FramebufferSizes() const {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (const auto& record : m_framebuffers)
        sizes.emplace_back(record.width, record.height);
    return sizes;
}

// Takes the lock for the caller. Besides returning the total, it also overwrites the running
// counter.
int64_t COpenGL::RecountedVideoMemory() {
    std::lock_guard lock(m_videoMemoryLock);
    return RecountVideoMemory();
}

// Rebuilds the counter from the records instead of trusting the running sums. The caller must hold
// m_videoMemoryLock. With a 40,000-byte readback buffer, one 100 x 100 framebuffer and one 50 x 50
// image, the total is 10,240 + 40,000 + 40,000 + 10,000 = 100,240.
int64_t COpenGL::RecountVideoMemory() {
    int64_t total = 10240 + m_readbackPboSize;
    for (const auto& record : m_framebuffers)
        total += record.byteSize;
    for (const auto& entry : m_arrBufferedImagesInVideoMemory)
        total += ImageBytes(entry.image);
    m_videoMemoryInUse = total;
    return total;
}

// Frees memory in steps until usage falls to target: queued deletions, the multisampled
// framebuffer, cached framebuffers, then images. keepA and keepB are texture names to spare; if
// both are -1, no image is evicted. R and m_current may point to other records afterwards, but of
// the same sizes as before.
int32_t COpenGL::TryToFreeVideoMemoryTillAmount(openglFrameBuffer*& R, int64_t target,
                                                int32_t keepA, int32_t keepB,
                                                bool freeFramebuffers) {
    const int64_t budget = m_budget.load();
    // A budget of -1 means no limit. The running counter gives a cheap early exit, and the exact
    // recount follows under the lock.
    if (budget == -1 || m_videoMemoryInUse.load() < target)
        return 0;
    std::lock_guard lock(m_videoMemoryLock);
    if (RecountVideoMemory() < target)
        return 0;
    const bool evict = keepA != -1 || keepB != -1;
    // The sizes are remembered now, because the records behind R and m_current may not outlast the
    // freeing and are looked up or remade by size at the end.
    const int32_t ew = R ? R->width : 0, eh = R ? R->height : 0;
    const int32_t cw = m_current ? m_current->width : 0, ch = m_current ? m_current->height : 0;
    RunFrontDeleteJobs();
    if (m_videoMemoryInUse.load() > target && m_msaaFramebuffer.framebuffer != kNoName) {
        FreeFramebufferRecord(m_msaaFramebuffer);
        m_msaaFramebuffer = openglFrameBuffer{};
        m_msaaFramebuffer.texture = kNoName;
    }
    if (freeFramebuffers) {
        openglFrameBuffer* lastKept = nullptr;
        for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();) {
            // A framebuffer stays if its size matches R, the current one or a registered image,
            // since it is likely to be requested again. A remembered size of 0 matches nothing, as
            // CreateFBO refuses such sizes.
            bool keep =
                (it->width == ew && it->height == eh) || (it->width == cw && it->height == ch);
            for (const auto& entry : m_arrBufferedImagesInVideoMemory)
                keep = keep ||
                       (entry.image->Width() == it->width && entry.image->Height() == it->height);
            if (keep) {
                lastKept = &*it;
                ++it;
            } else {
                FreeFramebufferRecord(*it);
                if (R == &*it)
                    R = nullptr;
                it = m_framebuffers.erase(it);
            }
        }
        // The old pointer may refer to an erased record, so it is replaced with a surviving one or
        // null until the lookup below.
        m_current = lastKept;
    }
    if (evict && RecountVideoMemory() > target) {
        // Victims are collected first and evicted afterwards, because dropping an image erases its
        // entry from the list being walked here.
        std::vector<CBufferedImage*> taken;
        int64_t running = m_videoMemoryInUse.load();
        for (const auto& entry : m_arrBufferedImagesInVideoMemory) {
            const int32_t t = entry.image->TextureId();
            if (t == keepA || t == keepB || t == m_passKeepA || t == m_passKeepB)
                continue;
            taken.push_back(entry.image);
            // Oldest registrations go first, and only as many as needed: with 100 in use, a target
            // of 50 and images of 30, 40 and 20, the first two are taken and 30 remain.
            running -= ImageBytes(entry.image);
            if (running <= target)
                break;
        }
        // Stops at the first image whose pixels cannot be saved; that image keeps its texture.
        for (CBufferedImage* image : taken)
            if (CopyTexturePBO2CPUMemory(image, true, false) != 0)
                break;
    }
    RecountVideoMemory();
    auto findOrMake = [this](int32_t w, int32_t h, openglFrameBuffer*& out) -> int32_t {
        for (auto& record : m_framebuffers)
            if (record.width == w && record.height == h) {
                out = &record;
                return 0;
            }
        openglFrameBuffer* made = nullptr;
        // Passing false for allowFreeing keeps CreateFBO from calling back into this method. out
        // is set only on success.
        return GetFBO(w, h, made, false) == 0 ? (out = made, 0) : kGLFramebufferAgain;
    };
    int32_t r = 0;
    if (ew > 0) {
        if ((r = findOrMake(ew, eh, R)) == 0) {
            // If both had the same size, one framebuffer serves as R and as the current one.
            if (cw == ew && ch == eh)
                m_current = R;
            else if (cw > 0)
                r = findOrMake(cw, ch, m_current);
        }
    } else if (cw == 0) {
        m_current = nullptr;
        return 0;
    } else {
        r = findOrMake(cw, ch, m_current);
    }
    if (r != 0) {
        QC_GL_ERROR(kFreeFn, "Fail to create old FBO in TryToFreeVideoMemoryTillAmount:%d", r);
        return kGLFramebufferAgain;
    }
    // Freeing framebuffers and creating new ones changes GL's binding, so the current framebuffer
    // is bound again before the caller goes on drawing.
    BindFBO(m_current);
    return 0;
}

} // namespace qc::opengl
