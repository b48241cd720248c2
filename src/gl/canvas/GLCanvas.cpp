/*
 * Turns drawing requests on images into queue items for the GL device, flipping top-down
 * rectangles into GL's bottom-up coordinates on the way. HWBlend picks a shader from the mode and
 * describes the rectangle in uniforms; a fractional position adds a record and a callback, so that
 * DrawSubpixelOnGL resamples on the GL thread before it blends. The queue items point at shader
 * descriptions, uniforms and records on the caller's stack, so these must live until RunJob has
 * answered. The drawing calls set the target's dirty flags before they run their job.
 * CGLImageDevice checks its device pointer and passes the image's calls on to these functions or
 * straight to the device.
 */
#include "gl/canvas/GLCanvas.h"

#include <epoxy/gl.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gl/device/GLLog.h"
#include "gl/device/GLState.h"
#include "gl/shaders/ShaderText.h"

namespace qc::opengl {

namespace {

constexpr const char* kExportCopyShader =
    "#version 120\nuniform sampler2D Src;\nvoid main() {\tgl_FragColor = texture2D(Src, "
    "gl_TexCoord[0].xy);}";

// What the sub-pixel pre-pass needs on the GL thread.
struct SubpixelRecord {
    // Share of a source pixel that stays in its own column and row; the rest falls into the
    // neighbour. 1 means no fraction on that axis.
    float wx = 1, wy = 1;
    float targetWidth = 0, targetHeight = 0;
    float opacity = 1;
    int32_t left = 0, bottom = 0, rightInner = 0, topInner = 0; // less the extra column and row
    float rect[4] = {};                                         // L, G - H, L + W, G
    float clipped[4] = {};                                      // the same clipped to the target
    int32_t sourceWidth = 0, sourceHeight = 0;
    float weights[4] = {};
    // Both point at locals of HWBlend, which waits in RunJob while the GL thread reads them.
    ShaderDescription* prePass = nullptr;
    ShaderDescription* blend = nullptr;
};

// The program must be current. A location of -1 means that it has no such active uniform, so one
// sequence of calls can serve shaders with different uniforms.
void SetVec4(uint32_t program, const char* name, float x, float y, float z, float w) {
    const GLint location = glGetUniformLocation(program, name);
    if (location != -1)
        glUniform4f(location, x, y, z, w);
}

void SetVec3(uint32_t program, const char* name, float x, float y, float z) {
    const GLint location = glGetUniformLocation(program, name);
    if (location != -1)
        glUniform3f(location, x, y, z);
}

// GL-thread part of HWBlend's sub-pixel path: the source is first resampled at the fractional
// position into a texture of the clipped rectangle, which the blend shader then draws.
int32_t DrawSubpixelOnGL(COpenGL& device, QueueItem* job, openglFrameBuffer* framebuffer) {
    // HWBlend stores the record here, and the callback cannot work without it.
    auto* record = static_cast<SubpixelRecord*>(job->userData);
    if (!record)
        return kGLBadUniform;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (!texture)
        return kGLNoTextureName;
    // The source's name is kept because another texture is bound to the same unit before the
    // pre-pass samples it.
    const GLuint sourceTexture = framebuffer->texture;
    // Only the part inside the target is kept. A rectangle from -3 to 8 on a target 100 wide is
    // clipped to 0 to 8, so cx0 is 0 and cw is 8.
    const int32_t cx0 = int32_t(record->clipped[0]), cy0 = int32_t(record->clipped[1]);
    const int32_t cw = int32_t(record->clipped[2]) - cx0, ch = int32_t(record->clipped[3]) - cy0;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    SetTextureParameters(GL_CLAMP_TO_EDGE, GL_NEAREST);
    // A rectangle wholly outside gives a cw or ch of zero or less; the texture then still gets one
    // texel on that axis, and the copy below is skipped.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, std::max(cw, 1), std::max(ch, 1), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    if (glGetError() != GL_NO_ERROR) {
        // From here on each early return has to delete the texture itself, as nothing else owns
        // it.
        glDeleteTextures(1, &texture);
        return kGLNoTexture;
    }
    const float L = record->rect[0], B = record->rect[1];
    const float W = record->rect[2] - L, H = record->rect[3] - B;
    // The viewport is the unclipped rectangle, so the resampling keeps its scale when part of the
    // picture lies outside the target. L and B may be negative.
    glViewport(GLint(L), GLint(B), GLsizei(W), GLsizei(H));
    ShaderEntry* prePass = nullptr;
    if (int32_t r = device.UseShader(record->prePass, prePass)) {
        glDeleteTextures(1, &texture);
        return r;
    }
    const float wx = record->wx, wy = record->wy;
    const uint32_t program = prePass->program;
    const GLint weights = glGetUniformLocation(program, "v3XYA");
    if (weights != -1) {
        // The first four values are the shares of the four neighbouring texels and add up to 1: wx
        // 0.75 and wy 1 give 0.25, 0.75, 0 and 0. The fifth, floor(wx), is 1 only when x has no
        // fraction, and floor(wy) below tells the same of y. The zeros fill up the second vec4.
        const float values[8] = {
            (1 - wx) * wy, wx * wy, (1 - wx) * (1 - wy), wx * (1 - wy), std::floor(wx), 0, 0, 0};
        glUniform4fv(weights, 2, values);
    }
    SetVec4(program, "v3WHx", float(record->rightInner), float(record->topInner), B,
            std::floor(wy));
    SetVec4(program, "v3Mul", float(record->sourceWidth - 1), float(record->sourceHeight - 1), L,
            B + 1 - std::floor(wy));
    // The filter belongs to the texture object and not to the draw. A linear source is therefore
    // switched to nearest for this draw, where the weights do the mixing, and must be switched
    // back while it is still the bound texture.
    glBindTexture(GL_TEXTURE_2D, sourceTexture);
    if (job->linearFilter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    device.DrawQuad(prePass);
    if (job->linearFilter) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    // The pre-pass was drawn into the framebuffer, so its visible part is copied out into the
    // texture before the blend draws into the same framebuffer.
    if (cw > 0 && ch > 0)
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, cx0, cy0, cw, ch);

    ShaderEntry* blend = nullptr;
    if (int32_t r = device.UseShader(record->blend, blend)) {
        glDeleteTextures(1, &texture);
        return r;
    }
    // The blend works in coordinates of the whole framebuffer and finds its rectangle through the
    // uniforms, so the pre-pass viewport must not stay in force.
    glViewport(0, 0, framebuffer->width, framebuffer->height);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    SetVec3(blend->program, "v3XYA", float(cx0), float(cy0), record->opacity);
    // The corner is the last pixel inside, hence the minus one: cx0 5 and cw 10 give 14 here and 9
    // in v3Mul.
    SetVec3(blend->program, "v3WHx", float(cx0 + cw - 1), float(cy0 + ch - 1), 0);
    SetVec3(blend->program, "v3Mul", float(cw - 1), float(ch - 1), 0);
    // The blend may be a partial shader, which takes its opacity from v3XYA, or a whole-target
    // one, which takes fAlpha. Both are set, and the one that the program lacks is skipped.
    const GLint alpha = glGetUniformLocation(blend->program, "fAlpha");
    if (alpha != -1)
        glUniform1f(alpha, record->opacity);
    device.DrawQuad(blend);
    glDeleteTextures(1, &texture);
    return 0;
}

// Reads a shader text when the program cache misses.
std::function<std::string()> TextOf(const char* name) {
    // Only the pointer is captured, so the name must outlive the job; the callers here pass string
    // literals.
    return [name] { return LoadShaderText(name); };
}

// Two programs for one draw mode: one for a rectangle within the target, one for a source that
// covers the target exactly.
struct ModeShader {
    int16_t partialId;
    const char* partial;
    int16_t wholeId;
    const char* whole;
};

// Mode 400 shares its whole-target program with mode 200: when the source covers everything, no
// rest is left to clear. Unlisted modes, 100 among them, get the fast blend. Programs are cached
// by id, so two different texts must not share one.
ModeShader DrawModeShader(int32_t mode) {
    switch (mode) {
    case 200:
        return {102, "GL_SHADER_BITBLT", 103, "GL_SHADER_BITBLT_FULL"};
    case 300:
        return {104, "GL_SHADER_BLENDEX", 105, "GL_SHADER_BLENDEX_FULL"};
    case 400:
        return {502, "GL_SHADER_BITBLT_ZERO", 103, "GL_SHADER_BITBLT_FULL"};
    default:
        return {101, "GL_SHADER_FASTBLEND", 100, "GL_SHADER_FASTBLEND_FULL"};
    }
}

} // namespace

int32_t HWBlend(COpenGL& device, CBufferedImage& source, CBufferedImage& target, float x, float y,
                float opacity, int32_t mode, bool fractionalX, bool fractionalY,
                bool relativeToOrigin) {
    if (relativeToOrigin) {
        x -= float(target.OriginXDouble());
        y -= float(target.OriginYDouble());
    }
    // Only positions past the right or lower edge end here; a source that sticks out to the left
    // or above goes on.
    if (x >= float(target.Width()) || y >= float(target.Height()))
        return 0;
    const bool subpixel = fractionalX || fractionalY;
    // A fractional position spreads the source over one more column or row. A source 10 wide at x
    // 10.25 touches columns 10 to 20, so W is 11.
    const int32_t W = source.Width() + (fractionalX ? 1 : 0);
    const int32_t H = source.Height() + (fractionalY ? 1 : 0);
    // One fractional axis makes both positions round down; otherwise both go to the nearest pixel.
    // For x 10.25 with fractionalX, L is 10 and wx is 0.75.
    const int32_t L = int32_t(subpixel ? std::floor(x) : std::round(x));
    const int32_t Tp = int32_t(subpixel ? std::floor(y) : std::round(y));
    const float wx = fractionalX ? 1 - (x - float(L)) : 1;
    const float wy = fractionalY ? 1 - (y - float(Tp)) : 1;
    // The rectangle's top edge counted from the bottom, as GL does: Tp 10 in a target 100 high
    // gives 90, and with H 20 the bottom edge G - H is 70.
    const int32_t G = target.Height() - Tp;

    ShaderDescription shader;
    std::vector<VectorUniform> vectors;
    std::vector<FloatUniform> floats;
    const std::vector<VectorUniform> rectangle = {
        {"v3XYA", float(L), float(G - H), opacity, 3},
        {"v3WHx", float(L + W - 1), float(G - 1), 0, 3},
        {"v3Mul", float(W - 1), float(H - 1), 0, 3},
    };
    // The program is looked up by id on the GL thread; its text is read only when the cache misses.
    if (mode < 100) {
        // Blend modes 0 to 32 take the ids 200 to 232, apart from the draw modes' ids (100 to 105
        // and 502) and the fills' 500 and 501.
        shader.id = int16_t(200 + mode);
        shader.loadText = [mode] { return LoadShaderText(BlendModeShaderName(mode)); };
        // Codes 0..32 have their texts built into the program. Any other is looked for now, so
        // that a code without a text queues nothing.
        if (mode < 0 || mode > 32) {
            // This return comes before the dirty flags are touched, so a refused mode leaves both
            // images as they were.
            shader.text = shader.loadText();
            if (shader.text.empty())
                return kGLShaderTextMissing;
        }
        vectors = rectangle;
    } else {
        const ModeShader names = DrawModeShader(mode);
        // W and H include the extra column and row, so a source 99 wide with a fractional x at L 0
        // counts as covering a target 100 wide.
        const bool whole = L == 0 && Tp == 0 && W == target.Width() && H == target.Height();
        if (whole) {
            shader.id = names.wholeId;
            shader.loadText = TextOf(names.whole);
            floats.push_back({"fAlpha", opacity});
        } else {
            shader.id = names.partialId;
            shader.loadText = TextOf(names.partial);
            vectors = rectangle;
        }
    }
    QueueItem job;
    job.operation = kOpEffectSrcDst;
    job.sourceImage = &source;
    job.targetImage = &target;
    job.context = &source;
    job.dataWidth = 1;
    job.shader = &shader;
    job.vectorUniforms = vectors.empty() ? nullptr : &vectors;
    job.floatUniforms = floats.empty() ? nullptr : &floats;

    // The text is read through a function, so describing this shader costs no file or text access
    // when no pre-pass is needed.
    ShaderDescription prePass{-7, {}, false, false, TextOf("GL_SHADER_SUBPIXEL")};
    SubpixelRecord record;
    if (subpixel) {
        record.wx = wx;
        record.wy = wy;
        record.targetWidth = float(target.Width());
        record.targetHeight = float(target.Height());
        record.opacity = opacity;
        record.left = L;
        record.bottom = G - H;
        // Right and top edges without the extra column and row: L 10 and a source 10 wide give
        // rect[2] 21 but rightInner 20.
        record.rightInner = L + W - (fractionalX ? 1 : 0);
        record.topInner = G - (fractionalY ? 1 : 0);
        record.rect[0] = float(L);
        record.rect[1] = float(G - H);
        record.rect[2] = float(L + W);
        record.rect[3] = float(G);
        // The clip to the target is done here, once, and the GL thread sizes its texture and its
        // copy from it.
        record.clipped[0] = float(std::max(L, 0));
        record.clipped[1] = float(std::max(G - H, 0));
        record.clipped[2] = float(std::min(target.Width(), L + W));
        record.clipped[3] = float(std::min(target.Height(), G));
        record.sourceWidth = source.Width();
        record.sourceHeight = source.Height();
        record.weights[0] = (1 - wy) * wx;
        record.weights[1] = (1 - wx) * (1 - wy);
        record.weights[2] = wy * wx;
        record.weights[3] = (1 - wx) * wy;
        record.prePass = &prePass;
        record.blend = &shader;
        job.userData = &record;
        COpenGL* owner = &device;
        job.callback = [owner](QueueItem* item, openglFrameBuffer* framebuffer) {
            return DrawSubpixelOnGL(*owner, item, framebuffer);
        };
    }
    target.SetTextureDirtyFlags(1);
    if (source.TextureId() == -1)
        source.SetTextureDirtyFlags(0);
    return device.RunJob(job);
}

int32_t CreateGLImage(COpenGL* device, CBufferedImage& image, int32_t width, int32_t height,
                      bool resetFirst) {
    // The reset comes before the checks, so a call that then returns 0 has still emptied the
    // image.
    if (resetFirst) {
        image.ReleaseTexture();
        image.FreeMemory(false);
        image.SetOpaque(true);
        image.SetOriginDouble(0, 0);
        image.SetOrigin(0, 0);
    }
    if (!device || !device->IsRunning())
        return 0;
    // The product is taken in 64 bits, because two sides that each pass the limit could overflow
    // 32 bits together.
    if (width < 1 || height < 1 || width > qc::pixel::kMaxImageDimension ||
        height > qc::pixel::kMaxImageDimension ||
        int64_t(width) * height > qc::pixel::kMaxImagePixels)
        return 0;
    const int32_t oldWidth = image.Width(), oldHeight = image.Height(),
                  oldBits = image.BitsPerPixel();
    // The size is set before the texture exists: setting a new size gives back a texture and
    // pixels of the old size, which must not take the new texture with them.
    const bool resized = width != oldWidth || height != oldHeight;
    if (resized || oldBits != 32)
        image.SetSize(width, height, 32);
    QueueItem job;
    job.operation = kOpCreateImageTexture;
    job.sourceImage = &image;
    job.sizeAWidth = width;
    job.sizeAHeight = height;
    if (device->RunJob(job) != 0) {
        // Puts back size and depth only; pixels and texture given back by the resize stay gone.
        if (resized || oldBits != 32)
            image.SetSize(oldWidth, oldHeight, oldBits);
        return 0;
    }
    return 1;
}

int32_t UploadToGLImage(COpenGL& device, CBufferedImage& image, bool bottomUp) {
    uint8_t* pixels = image.GetBitsEx(0);
    if (!pixels)
        return kGLNoImage;
    int32_t stride = image.Stride();
    // The upload starts at the last row and walks backwards: with 4 rows and a stride of 40 the
    // pointer moves on by 120 and the stride becomes -40.
    if (bottomUp) {
        pixels += int64_t(stride) * (image.Height() - 1);
        stride = -stride;
    }
    QueueItem job;
    job.operation = kOpUploadImage;
    job.sourceImage = &image;
    job.sizeAWidth = job.sizeBWidth = image.Width();
    job.sizeAHeight = job.sizeBHeight = image.Height();
    job.pixels = pixels;
    job.stride = stride;
    return device.RunJob(job);
}

int32_t DownloadFromVideoMemory(COpenGL& device, CBufferedImage& image, bool dropTexture) {
    QueueItem job;
    job.operation = kOpDownloadImage;
    job.targetImage = &image;
    job.dropTexture = dropTexture;
    return device.RunJob(job);
}

void* ExportToSharedTexture(COpenGL& device, CBufferedImage& image) {
    // This shader brings its text along instead of a loader.
    ShaderDescription shader{-6, kExportCopyShader, false, false};
    void* result = nullptr;
    QueueItem job;
    job.operation = kOpExportSharedTexture;
    job.sourceImage = &image;
    job.sizeAWidth = job.sizeBWidth = image.Width();
    job.sizeAHeight = job.sizeBHeight = image.Height();
    job.shader = &shader;
    job.userData = &result;
    // The job's code is dropped: result stays null unless the job writes a pointer through
    // userData.
    device.RunJob(job);
    return result;
}

int32_t FillRectOnGL(COpenGL& device, CBufferedImage& image, int32_t x0, int32_t y0, int32_t width,
                     int32_t height, uint32_t colour) {
    const float r = float((colour >> 16) & 0xFF) / 255.f, g = float((colour >> 8) & 0xFF) / 255.f,
                b = float(colour & 0xFF) / 255.f, a = float(colour >> 24) / 255.f;
    // Kept outside the branch because the clear callback reads it on the GL thread during RunJob.
    float rgba[4] = {r, g, b, a};
    ShaderDescription shader{500, {}, false, false, TextOf("GL_SHADER_FILLCOLOR")};
    const int32_t H = image.Height();
    // Rows are flipped: y0 10 and height 20 in an image 100 high run from 70 to 90. Unlike the
    // blend's rectangle, the far corner is sent without the minus one.
    const std::vector<VectorUniform> vectors = {
        {"v3Color", r, g, b, 3},
        {"v3XYA", float(x0), float(H - y0 - height), a, 3},
        {"v3WHx", float(x0 + width), float(H - y0), 0, 3},
    };
    QueueItem job;
    job.operation = kOpEffectInplace;
    job.sourceImage = &image;
    // A clear needs no shader or uniforms. It replaces the pixels, alpha included, and is counted
    // in the test hooks.
    if (x0 == 0 && y0 == 0 && width == image.Width() && height == image.Height()) {
        job.userData = rgba;
        COpenGL* owner = &device;
        job.callback = [owner](QueueItem* item, openglFrameBuffer*) {
            const float* c = static_cast<const float*>(item->userData);
            glClearColor(c[0], c[1], c[2], c[3]);
            glClear(GL_COLOR_BUFFER_BIT);
            ++owner->TestHooks().clearCount;
            return 0;
        };
    } else {
        job.shader = &shader;
        job.vectorUniforms = &vectors;
    }
    image.SetTextureDirtyFlags(1);
    return device.RunJob(job);
}

int32_t DrawCheckerboardOnGL(COpenGL& device, CBufferedImage& image, int32_t x, int32_t y,
                             int32_t width, int32_t height, uint32_t c1, uint32_t c2) {
    auto channel = [](uint32_t c, int shift) { return float((c >> shift) & 0xFF) / 255.f; };
    // Takes canvas coordinates and subtracts the origin itself, while FillRectOnGL expects that
    // done already.
    const int32_t x0 = x - image.Origin().x, y0 = y - image.Origin().y;
    const int32_t H = image.Height();
    ShaderDescription shader{501, {}, false, false, TextOf("GL_SHADER_DRAWGRID")};
    // One alpha serves both cell colours, that of c1; the top byte of c2 is not read. The 8 is the
    // cell size.
    const std::vector<VectorUniform> vectors = {
        {"v3Color1", channel(c1, 16), channel(c1, 8), channel(c1, 0), 3},
        {"v3Color2", channel(c2, 16), channel(c2, 8), channel(c2, 0), 3},
        {"v3XYA", float(x0), float(H - y0 - height), channel(c1, 24), 3},
        {"v3WHS", float(x0 + width), float(H - y0), 8, 3},
    };
    QueueItem job;
    job.operation = kOpEffectInplace;
    job.sourceImage = &image;
    job.shader = &shader;
    job.vectorUniforms = &vectors;
    image.SetTextureDirtyFlags(1);
    return device.RunJob(job);
}

bool CGLImageDevice::IsUsable() {
    return m_device && m_device->IsRunning();
}

// Also asked of a device that is not running. The last argument tells the device whether the call
// already comes from the GL thread.
void CGLImageDevice::DropImageTexture(CBufferedImage& image) {
    if (m_device)
        m_device->DropImageTexture(&image, true, m_device->IsGLThread());
}

// The flag is turned round: keepTexture here is the opposite of dropTexture below. Only a null
// device is refused here; a stopped one is left to RunJob.
int32_t CGLImageDevice::DownloadFromVideoMemory(CBufferedImage& image, bool keepTexture) {
    if (!m_device)
        return kGLNotRunning;
    return opengl::DownloadFromVideoMemory(*m_device, image, !keepTexture);
}

// Pairs with UnlockRegistry; without a device both do nothing.
void CGLImageDevice::LockRegistry() {
    if (m_device)
        m_device->LockVideoMemory();
}

void CGLImageDevice::UnlockRegistry() {
    if (m_device)
        m_device->UnlockVideoMemory();
}

// The device takes the new image first and the old one second, the reverse of the order here.
bool CGLImageDevice::MoveRegistryEntry(CBufferedImage& from, CBufferedImage& to) {
    return m_device && m_device->ReplaceImageInVideoMemory(&to, &from, true);
}

// The position counts as target pixels with the origin already taken off, and without fractional
// axes it is rounded to whole pixels.
int32_t CGLImageDevice::HWBlend(CBufferedImage& source, CBufferedImage& target, double x, double y,
                                double opacity, int32_t drawMode) {
    if (!IsUsable())
        return kGLNotRunning;
    return opengl::HWBlend(*m_device, source, target, float(x), float(y), float(opacity), drawMode,
                           false, false, false);
}

int32_t CGLImageDevice::FillRect(CBufferedImage& image, int32_t x, int32_t y, int32_t width,
                                 int32_t height, uint32_t colour) {
    if (!IsUsable())
        return kGLNotRunning;
    return FillRectOnGL(*m_device, image, x, y, width, height, colour);
}

// The colours change places on the way down, so the alpha of the whole board comes from colourB.
int32_t CGLImageDevice::DrawCheckerboard(CBufferedImage& image, int32_t x, int32_t y, int32_t width,
                                         int32_t height, uint32_t colourA, uint32_t colourB) {
    if (!IsUsable())
        return kGLNotRunning;
    // colourA is the grey cell of the top-left corner, colourB the white one.
    return DrawCheckerboardOnGL(*m_device, image, x, y, width, height, colourB, colourA);
}

} // namespace qc::opengl
