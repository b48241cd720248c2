// Shader programs of the OpenGL device, the quad and its vertex shaders, and the two effect
// passes every drawing job ends in.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gl/device/GLLog.h"
#include "gl/device/GLState.h"
#include "gl/device/OpenGL.h"
#include "pixel/image/BufferedImage.h"

namespace qc::opengl {

namespace {

// Builds the vertex shaders and the quad, compiles fragment programs on demand and runs them over
// images. GetShader finds or builds a program and leaves its entry in the job; a pass then finds
// or uploads the input texture, sets the uniforms, draws into the framebuffer, and either keeps
// the result in video memory or reads it back through a pixel buffer. CreateVertexBufferAndShaders
// has to come before GetShader, which attaches its shaders, and GetShader before a pass that draws
// with a program. The methods share the program list, the current framebuffer and the running
// count of video memory, and need the GL context current on the calling thread.
constexpr const char* kVertexFn = "opengl::COpenGL::CreateVertexBufferAndShaders";
constexpr const char* kShaderFn = "opengl::COpenGL::GetShader";
constexpr const char* kSrcDstFn = "opengl::COpenGL::ProcessEffectSrcDst";
constexpr const char* kInplaceFn = "opengl::COpenGL::ProcessEffectInplace";

// Four vertices of five floats, position x, y, z then texture u, v, in strip order: top left,
// bottom left, top right, bottom right. Clip y -1 goes with v 0, so the texture's first row is
// drawn into the framebuffer's first row and a read-back returns rows in upload order.
const float kQuad[20] = {-1, 1, 0, 0, 1, -1, -1, 0, 0, 0, 1, 1, 0, 1, 1, 1, -1, 0, 1, 0};

// Fragment shaders get their coordinate through gl_TexCoord[0]. The attribute names must match the
// ones GetShader binds before linking.
const char* const kPlainVertexShader = "#version 120\n"
                                       "attribute vec3 aPos;\n"
                                       "attribute vec2 aTexCoord;\n"
                                       "void main() {\n"
                                       "    gl_Position = vec4(aPos, 1.0);\n"
                                       "    gl_TexCoord[0] = vec4(aTexCoord, 0.0, 1.0);\n"
                                       "}\n";
const char* const kTransformVertexShader = "#version 120\n"
                                           "attribute vec3 aPos;\n"
                                           "attribute vec2 aTexCoord;\n"
                                           "uniform mat4 matTransform;\n"
                                           "void main() {\n"
                                           "    gl_Position = matTransform * vec4(aPos, 1.0);\n"
                                           "    gl_TexCoord[0] = vec4(aTexCoord, 0.0, 1.0);\n"
                                           "}\n";
// Maps points to clip space with y pointing down. With aScale (0.01, 0.02, 1) and no offset, the
// point (50, 25) scales to (0.5, 0.5) and lands at (-0.5, 0.5).
const char* const kColorVertexShader =
    "#version 120\n"
    "attribute vec2 aPos;\n"
    "attribute vec4 aColor;\n"
    "uniform vec3 aScale;\n"
    "uniform vec3 aOffset;\n"
    "void main() {\n"
    "    vec2 t = (aPos + aOffset.xy) * aScale.xy;\n"
    "    gl_Position = vec4(t.x - 1.0, aScale.z - t.y, 1.0, 1.0);\n"
    "    gl_FrontColor = aColor;\n"
    "    gl_BackColor = aColor;\n"
    "}\n";

// Answers a uniform's location from the entry's cache, or asks GL and stores the answer. The
// result is -1 when the program has no such active uniform; GL ignores writes to -1.
int32_t Location(ShaderEntry* entry, const std::string& name) {
    auto it = entry->locations.find(name);
    // A cached -1 is not trusted but asked again.
    if (it != entry->locations.end() && it->second != -1)
        return it->second;
    // A name the program was not asked for at compilation: look it up now instead of writing to
    // location 0.
    const int32_t location = glGetUniformLocation(entry->program, name.c_str());
    entry->locations[name] = location;
    return location;
}

// The job's input: the image's size and its pixels from the row at the lowest address, which the
// upload makes the texture's first row.
void TakeInputPixels(QueueItem* job, CBufferedImage& image, uint8_t* pixels) {
    // The image's size replaces whatever the job carried, because the upload and the registration
    // take the input size from the job.
    job->sizeBWidth = image.Width();
    job->sizeBHeight = image.Height();
    int32_t stride = image.Stride();
    job->pixels = qc::pixel::GetLowestRow(pixels, image.Height(), stride);
    job->stride = stride;
}

} // namespace

// Answers 0 on success, 1 when GL gives no shader object and 2 when the text does not compile.
// After a 2 the shader name is still set, so the caller has to delete it; DeleteVertexObjects does
// that.
int32_t COpenGL::CompileVertexShader(const char* text, uint32_t& shader) {
    shader = glCreateShader(GL_VERTEX_SHADER);
    if (!shader)
        return 1;
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled ? 0 : 2;
}

// Resets each name after deleting it, so a second call does nothing. GL keeps a deleted shader
// alive while a program still has it attached, so linked programs go on working.
void COpenGL::DeleteVertexObjects() {
    if (glVertexBuffer != kNoName) {
        GLuint buffer = glVertexBuffer;
        glDeleteBuffers(1, &buffer);
    }
    glVertexBuffer = kNoName;
    for (uint32_t* shader : {&glVertexShader, &glVertexShaderTransform, &glVertexShaderColor}) {
        if (*shader)
            glDeleteShader(*shader);
        *shader = 0;
    }
}

// Makes the quad's buffer, then the three vertex shaders, each step only if the ones before
// succeeded. It is all or nothing: any failure releases what was already made.
int32_t COpenGL::CreateVertexBufferAndShaders() {
    for (uint32_t* shader : {&glVertexShader, &glVertexShaderTransform, &glVertexShaderColor}) {
        if (*shader)
            glDeleteShader(*shader);
        *shader = 0;
    }
    // Drops errors left by earlier calls, which the glGetError below would otherwise take for a
    // failure of the buffer.
    ClearGLErrors();
    int32_t result = 0;
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glVertexBuffer = buffer ? buffer : kNoName;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR || !buffer) {
        QC_GL_ERROR(kVertexFn, "Fail to create vertex buffer: %i", int(e));
        result = kGLVertexBuffer;
    }
    if (result == 0) {
        int32_t r = CompileVertexShader(kPlainVertexShader, glVertexShader);
        if (r == 0)
            r = CompileVertexShader(kTransformVertexShader, glVertexShaderTransform);
        if (r != 0) {
            QC_GL_ERROR(kVertexFn, "%s",
                        r == 1 ? "Fail to create shader" : "Fail to compile shader");
            result = kGLVertexShader;
        }
    }
    if (result == 0) {
        const int32_t r = CompileVertexShader(kColorVertexShader, glVertexShaderColor);
        if (r != 0) {
            QC_GL_ERROR(kVertexFn, "%s",
                        r == 1 ? "Fail to create color shader" : "Fail to compile color shader");
            result = kGLVertexShader;
        }
    }
    if (result != 0)
        DeleteVertexObjects();
    return result;
}

// Programs are cached by the description's id alone; the text is not compared, so two different
// shaders must not share an id. A miss loads the text if needed, compiles, links, sets the
// samplers, and adds the entry to the list only when all of that worked. On a hit, rebind decides
// whether the job's vector names are looked up now or left to Location.
int32_t COpenGL::GetShader(openglFrameBuffer*, QueueItem* job, bool rebind) {
    ClearGLErrors();
    ShaderDescription* description = job->shader;
    if (!description) {
        QC_GL_ERROR(kShaderFn, "Fail to create shader");
        return kGLNoFragmentShader;
    }
    // Stores the location of each uniform the job names. A name the program lacks is stored as -1
    // and is no failure; only a GL error during the lookup gives kGLBadUniform.
    auto recordNames = [&](ShaderEntry& entry, bool vectorsOnly) -> int32_t {
        auto record = [&](const std::string& name) -> bool {
            if (entry.locations.count(name))
                return true;
            entry.locations[name] = glGetUniformLocation(entry.program, name.c_str());
            if (glGetError() != GL_NO_ERROR) {
                QC_GL_ERROR(kShaderFn, "Invalid shader parameter: %s", name.c_str());
                return false;
            }
            return true;
        };
        if (!vectorsOnly) {
            if (job->intUniforms)
                for (const auto& u : *job->intUniforms)
                    if (!record(u.name))
                        return kGLBadUniform;
            if (job->floatUniforms)
                for (const auto& u : *job->floatUniforms)
                    if (!record(u.name))
                        return kGLBadUniform;
        }
        if (job->vectorUniforms)
            for (const auto& u : *job->vectorUniforms)
                if (!record(u.name))
                    return kGLBadUniform;
        if (job->vecParams && !entry.locations.count("vecParams")) {
            entry.locations["vecParams"] = glGetUniformLocation(entry.program, "vecParams");
            if (glGetError() != GL_NO_ERROR) {
                QC_GL_ERROR(kShaderFn, "Invalid shader parameter");
                return kGLBadUniform;
            }
        }
        return 0;
    };
    for (auto& entry : m_shaders) {
        if (entry.id != description->id)
            continue;
        // Points into m_shaders, so it is good only while the entry stays in that list.
        job->shaderEntry = &entry;
        if (!rebind)
            return 0;
        return recordNames(entry, true);
    }
    // The loaded text is kept in the description, so a later compilation of the same description
    // does not load it again.
    if (description->text.empty() && description->loadText) {
        description->text = description->loadText();
        if (description->text.empty())
            return kGLShaderTextMissing;
    }
    GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    if (!fragment) {
        QC_GL_ERROR(kShaderFn, "Fail to create shader");
        return kGLNoFragmentShader;
    }
    const char* text = description->text.c_str();
    glShaderSource(fragment, 1, &text, nullptr);
    glCompileShader(fragment);
    GLint status = 0;
    glGetShaderiv(fragment, GL_COMPILE_STATUS, &status);
    // An empty text without a loader gets this far. It counts as a failed compilation even if the
    // driver accepts an empty source.
    if (!status || description->text.empty()) {
        glDeleteShader(fragment);
        QC_GL_ERROR(kShaderFn, "Fail to compile shader");
        return kGLCompileFailed;
    }
    ShaderEntry entry;
    entry.id = description->id;
    entry.useTransform = description->useTransform;
    entry.useColor = description->useColor;
    entry.program = glCreateProgram();
    // useColor wins when both flags are set. The vertex shaders are shared between programs, so
    // they are attached here but not deleted with the fragment shader.
    glAttachShader(entry.program, description->useColor       ? glVertexShaderColor
                                  : description->useTransform ? glVertexShaderTransform
                                                              : glVertexShader);
    glAttachShader(entry.program, fragment);
    // Attribute locations take effect only at linking, so these calls must stay above
    // glLinkProgram.
    glBindAttribLocation(entry.program, 0, "aPos");
    glBindAttribLocation(entry.program, 1, description->useColor ? "aColor" : "aTexCoord");
    glLinkProgram(entry.program);
    glGetProgramiv(entry.program, GL_LINK_STATUS, &status);
    if (!status) {
        glDeleteShader(fragment);
        glDeleteProgram(entry.program);
        QC_GL_ERROR(kShaderFn, "Fail to compile shader");
        return kGLLinkFailed;
    }
    // Still attached, the fragment shader lives on until the program is deleted.
    glDeleteShader(fragment);
    ClearGLErrors();
    // glUniform1i writes to the program in use, so it must be selected first. Sampler units are
    // part of the program's state and need setting only this once; the passes bind their textures
    // to the same units.
    glUseProgram(entry.program);
    const std::pair<const char*, int> samplers[] = {
        {"Src", 0}, {"Noise", 3}, {"DataTexture", 2}, {"ExtraTexture", 4}};
    for (const auto& [name, unit] : samplers) {
        const GLint location = glGetUniformLocation(entry.program, name);
        if (location != -1) {
            glUniform1i(location, unit);
            // Lets a pass skip binding the noise texture for programs that do not sample it.
            if (unit == 3)
                entry.usesNoise = true;
        }
    }
    for (const char* name : {"matTransform", "aScale", "aOffset"}) {
        const GLint location = glGetUniformLocation(entry.program, name);
        if (location != -1)
            entry.locations[name] = location;
    }
    ClearGLErrors();
    // A program whose names fail is deleted and not cached, so the next job with this id compiles
    // again.
    if (int32_t r = recordNames(entry, false)) {
        glDeleteProgram(entry.program);
        return r;
    }
    m_shaders.push_back(std::move(entry));
    job->shaderEntry = &m_shaders.back();
    return 0;
}

// Selects a program outside a queued job. The temporary job carries nothing but the description,
// so no uniform names are recorded; the caller sets its uniforms after a 0.
int32_t COpenGL::UseShader(ShaderDescription* description, ShaderEntry*& entry) {
    QueueItem job;
    job.shader = description;
    const int32_t r = GetShader(m_current, &job, false);
    entry = job.shaderEntry;
    if (r == 0)
        glUseProgram(entry->program);
    return r;
}

// Makes the job's program current and writes its scalar and vector uniforms. The passes rely on
// that selection when they write further uniforms afterwards. A job without a program, such as one
// that only has a callback, leaves the GL state alone.
void COpenGL::SetJobUniforms(QueueItem* job) {
    ShaderEntry* entry = job->shaderEntry;
    if (!entry)
        return;
    glUseProgram(entry->program);
    if (job->intUniforms)
        for (const auto& u : *job->intUniforms)
            if (const int32_t l = Location(entry, u.name); l != -1)
                glUniform1i(l, u.value);
    if (job->floatUniforms)
        for (const auto& u : *job->floatUniforms)
            if (const int32_t l = Location(entry, u.name); l != -1)
                glUniform1f(l, u.value);
    if (job->vectorUniforms)
        for (const auto& u : *job->vectorUniforms) {
            const int32_t l = Location(entry, u.name);
            if (l == -1)
                continue;
            // Only two and three components are written; another count leaves the uniform as it
            // was.
            if (u.count == 2)
                glUniform2f(l, u.x, u.y);
            else if (u.count == 3)
                glUniform3f(l, u.x, u.y, u.z);
        }
}

// Covers the whole viewport using whatever program and textures are bound. The entry serves only
// to record the id in the hooks and may be null.
void COpenGL::DrawQuad(const ShaderEntry* entry) {
    SetQuadVertexLayout(glVertexBuffer);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (entry)
        m_hooks.lastProgramId = entry->id;
}

// Copies the framebuffer to system memory through a pixel buffer that is reused between calls. The
// buffer only grows, and the memory count rises by the growth alone: going from 400 to 1000 bytes
// adds 600. A null output does the transfer but copies nothing.
int32_t COpenGL::ReadBack(openglFrameBuffer* W, QueueItem* job, uint8_t* output,
                          int32_t outputStride, int32_t rows) {
    // Widened before multiplying: 40000x20000 pixels at 4 bytes are 3.2 billion, too many for 32
    // bits.
    const int64_t bytes = int64_t(W->width) * W->height * 4;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, m_readbackPbo);
    if (bytes > m_readbackPboSize) {
        glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
        m_videoMemoryInUse += bytes - m_readbackPboSize;
        m_readbackPboSize = bytes;
    }
    // With a pack buffer bound, the null pointer means offset 0 in that buffer.
    glReadPixels(0, 0, W->width, W->height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    auto* mapped = static_cast<const uint8_t*>(glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
    if (!mapped) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        QC_GL_ERROR(kSrcDstFn, "Fail to map texture");
        return kGLMapFailed;
    }
    // A size mismatch is only logged; the limits below keep the copy within both sizes.
    if (W->width != job->sizeAWidth || W->height != job->sizeAHeight)
        QC_GL_ERROR(kSrcDstFn, "Invalid image sizes: %ix%i, %ix%i", W->width, W->height,
                    job->sizeAWidth, job->sizeAHeight);
    rows = std::min(rows, W->height);
    // With a framebuffer row of 32 bytes and a job width of 6, 24 bytes are copied. The max keeps
    // a negative width from turning into a huge unsigned size.
    const size_t rowBytes = std::min<size_t>(W->rowBytes, size_t(std::max(job->sizeAWidth, 0)) * 4);
    if (output)
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(output + int64_t(y) * outputStride, mapped + size_t(y) * W->rowBytes,
                        rowBytes);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    // Left bound, the buffer would make later pixel reads take their pointers as offsets into it.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return 0;
}

// Brings the result into the image's own memory, under the image's lock. Memory that is missing or
// of another size is first replaced by a buffer of the framebuffer's size, so the old pixels are
// lost even if the allocation then fails.
int32_t COpenGL::ReadBackIntoImage(openglFrameBuffer* W, QueueItem* job, CBufferedImage* image) {
    std::lock_guard imageLock(image->Lock());
    if (!image->Pixels() || W->width != image->Width() || W->height != image->Height()) {
        image->FreeMemory(true);
        if (!image->AllocateHeapBuffer(W->width, W->height, 32, false)) {
            QC_GL_ERROR(kSrcDstFn,
                        "Memory allocation fail (%ix%i), CopyTexturePBO2VideoMemory result: %i",
                        W->width, W->height, -1);
            QC_GL_ERROR(kSrcDstFn, "Texture num=%d", image->TextureId());
            DropImageTexture(image, true, true);
            image->ForgetTexture();
            return kGLOutOfMemory;
        }
    }
    // A texture of another size cannot hold the picture about to be stored, so the image gives it
    // up. The read-back still goes ahead.
    if (image->TextureId() != -1 &&
        (W->width != image->TextureWidth() || W->height != image->TextureHeight())) {
        QC_GL_ERROR(kSrcDstFn,
                    "Invalid image: Size=%dx%d, TextureSize = %dx%d, CopyTexturePBO2VideoMemory "
                    "result: %i",
                    W->width, W->height, image->TextureWidth(), image->TextureHeight(), -1);
        QC_GL_ERROR(kSrcDstFn, "Texture num=%d", image->TextureId());
        DropImageTexture(image, true, true);
        image->ForgetTexture();
    }
    // Rows land from the lowest address up, as the upload took them.
    int32_t stride = image->Stride();
    uint8_t* lowest = qc::pixel::GetLowestRow(image->Pixels(), image->Height(), stride);
    // The job also learns where its output went.
    job->outputPixels = lowest;
    job->outputStride = stride;
    return ReadBack(W, job, lowest, stride, job->sizeAHeight);
}

// Disposes of a pass's input texture. One listed under the image goes through the device's own
// bookkeeping.
void COpenGL::DropOrDownloadInput(CBufferedImage* image, uint32_t texture) {
    if (image && FindImageTexture(image) == int32_t(texture)) {
        // The image would otherwise keep naming a deleted texture; a newer picture is kept.
        if (image->TextureDirtyFlags() != 0 || !image->Pixels())
            CopyTexturePBO2CPUMemory(image, true, true);
        else
            DropImageTexture(image, true, true);
        return;
    }
    // Not listed under this image, so the name is simply deleted.
    GLuint t = texture;
    glDeleteTextures(1, &t);
}

// Draws the source through the job's program or callback and delivers the result to the target
// image or, without one, to the job's output pointer. A source already in video memory is used as
// it is; otherwise it is uploaded and registered. Mode 1 can add a second pass and leaves the
// result in video memory; bordered adds one more draw at the job's output size.
int32_t COpenGL::ProcessEffectSrcDst(openglFrameBuffer* W, QueueItem* job, int32_t mode,
                                     bool bordered, bool bindData) {
    if (int32_t r = CheckGLContext())
        return r;
    if (W != m_current)
        BindFBO(W);
    CBufferedImage* source = job->sourceImage;
    CBufferedImage* target = job->targetImage;
    if (!source) {
        QC_GL_ERROR(kSrcDstFn, "Invalid image ptr");
        return kGLNoImage;
    }
    int32_t targetTexture = target ? FindImageTexture(target) : -1;
    // Read once, so both sums below use the same limit even if the budget changes meanwhile.
    const int64_t budget = m_budget.load();
    const int64_t targetBytes = targetTexture != -1 ? ImageBytes(target) : 0;
    int32_t input = FindImageTexture(source);
    int32_t r = 0;
    m_passKeepB = targetTexture;
    if (input == -1) {
        // The upload needs W at the input's size, so the output size is noted here and restored
        // afterwards. An 8x8 source for a 4x4 result takes W to 8x8, uploads, then takes it back
        // to 4x4.
        const int32_t noteW = W->width, noteH = W->height;
        uint8_t* pixels = source->GetBits();
        if (!pixels) {
            QC_GL_ERROR(kSrcDstFn, "Invalid image ptr");
            return kGLNoImage;
        }
        TakeInputPixels(job, *source, pixels);
        // Makes room before uploading: with a budget of 100 MB and 8 MB each for the source and a
        // listed target, the amount asked for is 84 MB.
        if ((r = TryToFreeVideoMemoryTillAmount(W, budget - ImageBytes(source) - targetBytes, -1,
                                                targetTexture, true)) != 0)
            return r;
        if ((r = GetFBO(job->sizeBWidth, job->sizeBHeight, W, false)) != 0)
            return r;
        if ((r = UploadTextureFramebuffer(W, job)) != 0)
            return r;
        input = int32_t(W->texture);
        RegisterImageInVideoMemory(source, W->texture, job->sizeBWidth, job->sizeBHeight);
        if (noteW != W->width || noteH != W->height) {
            if ((r = GetFBO(noteW, noteH, W, false)) != 0)
                return r;
            BindFBO(W);
        }
    } else if ((r = TryToFreeVideoMemoryTillAmount(W, budget - targetBytes, input, targetTexture,
                                                   true)) != 0) {
        return r;
    }
    m_passKeepA = input;
    // The draw below samples W->texture, so it has to name the input whichever branch was taken.
    W->texture = uint32_t(input);
    ShaderEntry* entry = job->shaderEntry;
    SetJobUniforms(job);
    // Needs the program that SetJobUniforms has just selected. GL_FALSE means the 16 floats are
    // taken column by column.
    if (job->transform && entry)
        glUniformMatrix4fv(Location(entry, "matTransform"), 1, GL_FALSE, job->transform);
    ClearGLErrors();
    // The result has to replace the framebuffer's pixels, alpha included, not mix with them.
    glDisable(GL_BLEND);
    glViewport(0, 0, W->width, W->height);
    if (entry && entry->usesNoise) {
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, uNoiseTexture);
    }
    if (job->vecParams && entry) {
        const int32_t location = Location(entry, "vecParams");
        const GLsizei n = GLsizei(job->vecParams->size());
        const float* values = job->vecParams->data();
        // The parameters reach the shader as plain floats, as groups of three, or, when the data
        // has a width, through the data texture on unit 2. In the grouped case 12 floats become 4
        // vectors.
        if (mode == 1 || mode == 2 || !bindData) {
            glUniform1fv(location, n, values);
        } else if (job->dataWidth < 1) {
            if (job->dataHeight > 2)
                glUniform3fv(location, n / 3, values);
            else
                glUniform1fv(location, n, values);
        } else {
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, uDataTexture);
        }
    }
    const int32_t id = entry ? entry->id : 0;
    // Programs with ids 100 to 300 read the target picture on unit 2; the others get the data
    // texture there, and the extra one on unit 4.
    if (id < 100 || id > 300) {
        if (job->data && job->dataWidth > 0) {
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, uDataTexture);
        }
        if (job->extraData && job->extraWidth > 0) {
            glActiveTexture(GL_TEXTURE4);
            glBindTexture(GL_TEXTURE_2D, uExtraTexture);
        }
    } else if (target) {
        // The target is also an input here, so its current pixels must be uploaded if it has no
        // listed texture.
        if (targetTexture == -1) {
            uint8_t* pixels = target->TextureId() == -1 ? target->Pixels() : target->GetBits();
            if (!pixels) {
                QC_GL_ERROR(kSrcDstFn, "Dst image not in system or video memory when hw blend");
                return kGLNoTexture;
            }
            int32_t stride = target->Stride();
            job->outputPixels = qc::pixel::GetLowestRow(pixels, target->Height(), stride);
            job->outputStride = stride;
            uint32_t texture = kNoName;
            if ((r = CreateTexture(texture, target->Width(), target->Height(), false, nullptr)) !=
                0)
                return r;
            if ((r = UploadThroughPbo(texture, job->outputPixels, stride, target->Width(),
                                      target->Height())) != 0) {
                // Not registered yet, so nothing else would free this texture.
                GLuint t = texture;
                glDeleteTextures(1, &t);
                return r;
            }
            RegisterImageInVideoMemory(target, texture);
            targetTexture = int32_t(texture);
            m_passKeepB = targetTexture;
        }
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, uint32_t(targetTexture));
        job->context = this;
    }
    // Binds again because the uploads above can have changed the framebuffer. Going back to unit 0
    // matters too: the bind that follows would otherwise replace the texture on unit 2, 3 or 4.
    BindFBO(W);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, W->texture);
    if (job->linearFilter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    // A callback does the drawing instead of the quad. Its non-zero answer ends the pass and
    // becomes the job's result.
    if (job->callback) {
        r = job->callback(job, W);
        if (r != 0) {
            QC_GL_ERROR(kSrcDstFn, "Fail to execute user program: %i", r);
            return r;
        }
    } else {
        DrawQuad(entry);
    }
    // Looked into only in mode 1, so a mode 1 job must have a SecondPassRecord or null in
    // userData; other modes may keep something else there.
    auto* second = static_cast<SecondPassRecord*>(job->userData);
    if (mode == 1 && second && second->enabled && second->target && second->floats) {
        // Saved because GetFBO may change W, and the second draw samples the same texture.
        const uint32_t T = W->texture;
        if ((r = GetFBO(second->target->Width(), second->target->Height(), W, true)) != 0)
            return r;
        BindFBO(W);
        job->targetImage = second->target;
        job->sizeAWidth = W->width;
        job->sizeAHeight = W->height;
        if (entry)
            glUseProgram(entry->program);
        glViewport(0, 0, W->width, W->height);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, T);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        job->linearFilter = 1;
        const float w = float(second->width), h = float(second->height);
        // A 200x100 record gives 200, 100, 100, 50, 201, 101. The record's floats must have room
        // for these six.
        const float values[6] = {w, h, w * 0.5f, h * 0.5f, w + 1, h + 1};
        std::memcpy(second->floats, values, sizeof values);
        if (entry) {
            glUniform1i(Location(entry, "iMode"), 5);
            glUniform1fv(Location(entry, "vecParams"), 6, second->floats);
        }
        DrawQuad(entry);
        // Copies the framebuffer just drawn into the texture bound on unit 0, which takes on W's
        // size and replaces the second draw's input.
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, W->width, W->height, 0);
    }
    if (bordered) {
        if ((r = GetFBO(job->sizeAWidth, job->sizeAHeight, W, false)) != 0)
            return r;
        BindFBO(W);
        if (target && target->TextureId() != -1)
            W->texture = uint32_t(target->TextureId());
        // Counts the growth from the input with a one-pixel border on each side to the output
        // size. For 8x8 in and 12x12 out that is (144 - 100) * 4 = 176 bytes.
        m_videoMemoryInUse += (int64_t(job->sizeAWidth) * job->sizeAHeight -
                               int64_t(job->sizeBWidth + 2) * (job->sizeBHeight + 2)) *
                              4;
        glViewport(0, 0, W->width, W->height);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, W->texture);
        DrawQuad(entry);
    }
    // Filters belong to the texture, not to the draw, so linear filtering would stay with it for
    // later jobs.
    if (job->linearFilter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    // Tests the job's field rather than the local, since a second pass puts its own target there.
    if (job->targetImage) {
        if (mode == 1)
            return 0;
        // A 0 means the result stays in video memory; otherwise it is read back into the image.
        if (CopyTexturePBO2VideoMemory(job->targetImage) == 0)
            return 0;
        return ReadBackIntoImage(W, job, job->targetImage);
    }
    if ((r = ReadBack(W, job, job->outputPixels, job->outputStride, job->sizeAHeight)) != 0)
        return r;
    DropOrDownloadInput(source, W->texture);
    m_videoMemoryInUse -= int64_t(W->byteSize);
    // W must not go on naming a texture that was just given up.
    W->texture = 0;
    return 0;
}

// Draws a picture and writes the result back over it. The input is the source image or, without
// one, the job's raw pixels, whose texture lasts only for this pass. A target image, if there is
// one, is just a second input.
int32_t COpenGL::ProcessEffectInplace(openglFrameBuffer* W, QueueItem* job) {
    if (int32_t r = CheckGLContext())
        return r;
    if (W != m_current)
        BindFBO(W);
    CBufferedImage* source = job->sourceImage;
    CBufferedImage* target = job->targetImage;
    if (!source && !job->pixels) {
        QC_GL_ERROR(kInplaceFn, "Invalid image ptr");
        return kGLNoImage;
    }
    int32_t r = 0;
    const int32_t listed = source ? FindImageTexture(source) : -1;
    bool temporaryInput = false;
    if (listed != -1) {
        W->texture = uint32_t(listed);
        m_passKeepA = listed;
    } else {
        if (source) {
            uint8_t* pixels = source->GetBits();
            // With this flag the image supplies the pixels and size; without it the job's own
            // fields stand.
            if (job->fromSourceImage) {
                if (!pixels) {
                    QC_GL_ERROR(kInplaceFn, "Invalid image ptr");
                    return kGLNoImage;
                }
                TakeInputPixels(job, *source, pixels);
            }
        }
        const int32_t targetTexture = target ? FindImageTexture(target) : -1;
        const int64_t bytes = int64_t(job->sizeBWidth) * job->sizeBHeight * 4;
        if ((r = TryToFreeVideoMemoryTillAmount(W, m_budget.load() - bytes - ImageBytes(target), -1,
                                                targetTexture, true)) != 0)
            return r;
        if (job->fromSourceImage) {
            r = UploadTextureFramebuffer(W, job);
        } else {
            uint32_t texture = kNoName;
            // The width decides for both dimensions, so the two sizes are not mixed: 0x0 with an
            // output of 4x4 gives 4x4, while 8x6 stays 8x6.
            const int32_t w = job->sizeBWidth ? job->sizeBWidth : job->sizeAWidth;
            const int32_t h = job->sizeBWidth ? job->sizeBHeight : job->sizeAHeight;
            r = CreateTexture(texture, w, h, false, job);
            if (r == 0)
                W->texture = texture;
        }
        if (r != 0)
            return r;
        // Registering ties the texture to the image for later jobs. Raw pixels have no image to
        // own it, so it is marked for deletion at the end.
        if (source)
            RegisterImageInVideoMemory(source, W->texture);
        else
            temporaryInput = true;
        m_passKeepA = int32_t(W->texture);
    }
    ShaderEntry* entry = job->shaderEntry;
    if (entry)
        SetJobUniforms(job);
    ClearGLErrors();
    glDisable(GL_BLEND);
    glViewport(0, 0, W->width, W->height);
    BindFBO(W);
    // Skipped when the target is the source itself, which is already the input on unit 0.
    if (target && target != source && target->TextureId() != -1) {
        glActiveTexture(GL_TEXTURE4);
        glBindTexture(GL_TEXTURE_2D, uint32_t(target->TextureId()));
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, W->texture);
    if (job->callback) {
        if ((r = job->callback(job, W)) != 0)
            return r;
    } else {
        DrawQuad(entry);
    }
    // When the result can stay in video memory the read-back is skipped.
    if (source && CopyTexturePBO2VideoMemory(source) == 0)
        return 0;
    if (source) {
        r = ReadBackIntoImage(W, job, source);
    } else {
        r = ReadBack(W, job, job->outputPixels, job->outputStride, job->sizeAHeight);
    }
    // Runs after a failed read-back too, so the temporary texture is released before the error is
    // returned.
    if (temporaryInput) {
        GLuint t = W->texture;
        glDeleteTextures(1, &t);
        m_videoMemoryInUse -= int64_t(W->byteSize);
        W->texture = 0;
    }
    return r;
}

} // namespace qc::opengl
