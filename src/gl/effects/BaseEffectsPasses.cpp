/*
 * Draws up to five quads with one program into one framebuffer, telling the steps apart by
 * "iMode". Uniforms shared by the steps are set once at the start. Before each draw but the first,
 * PassTexture copies the framebuffer to unit 0, so the first pass reads what was already bound
 * there. The plan then decides where the picture goes: it stays in the framebuffer, the device
 * copies it to the target, or it moves into a new texture for the rotation.
 */
#include "gl/effects/BaseEffectsPasses.h"

#include <epoxy/gl.h>

#include "gl/device/GLState.h"
#include "pixel/image/BufferedImage.h"

namespace qc::opengl {

namespace {

GLint UniformLocation(const ShaderEntry* entry, const char* name) {
    return glGetUniformLocation(entry->program, name);
}

// A texture of the framebuffer's size that takes the framebuffer's picture between passes.
class PassTexture {
public:
    ~PassTexture() {
        if (m_name != 0)
            glDeleteTextures(1, &m_name);
    }
    // Copies the framebuffer into the texture and binds it on unit 0 as the next pass's input.
    void TakeFramebuffer(int32_t width, int32_t height) {
        glActiveTexture(GL_TEXTURE0);
        // The first call allocates the texture together with the copy. Later calls only overwrite
        // its texels, which needs the same width and height each time; the one caller passes
        // constants.
        if (m_name == 0) {
            glGenTextures(1, &m_name);
            glBindTexture(GL_TEXTURE_2D, m_name);
            SetTextureParameters(GL_CLAMP_TO_EDGE, GL_NEAREST);
            glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, width, height, 0);
            return;
        }
        glBindTexture(GL_TEXTURE_2D, m_name);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    }

private:
    GLuint m_name = 0;
};

} // namespace

int32_t RunBaseEffectsPasses(COpenGL& device, const BaseEffectsPassPlan& plan, QueueItem* job,
                             openglFrameBuffer* W) {
    const ShaderEntry* entry = job->shaderEntry;
    if (!entry || !W)
        return kGLNoFragmentShader;
    glUseProgram(entry->program);
    glUniform2f(UniformLocation(entry, "fStep"), plan.step[0], plan.step[1]);
    if (plan.colourMatrix)
        glUniform4fv(UniformLocation(entry, "vecColors"), 3, plan.colours.data());
    if (plan.qualifier) {
        glUniform3fv(UniformLocation(entry, "v3Bounds"), 5, plan.bounds.data());
        glUniform1fv(UniformLocation(entry, "vecLGG"), 14, plan.grading.data());
    }
    const GLint mode = UniformLocation(entry, "iMode");
    const GLint size = UniformLocation(entry, "v3Size_");
    const GLint sub = UniformLocation(entry, "v3Sub");
    const int32_t width = W->width, height = W->height;
    PassTexture between;
    int32_t passes = 0;
    auto draw = [&](int32_t passMode) {
        // With a colour pass and a blur there are three draws and two copies, before the second
        // and the third.
        if (passes > 0)
            between.TakeFramebuffer(width, height);
        glUniform1i(mode, passMode);
        device.DrawQuad(entry);
        ++passes;
    };
    const bool filters = plan.sharpen || plan.blurRadius > 0 || plan.flip;
    // Rotation without any filter still needs one draw, or the framebuffer would not hold the
    // picture that is copied out below. With a filter, that filter's draw does this.
    if (plan.colourWork || (plan.rotation && !filters))
        draw(plan.colourMode);
    if (plan.sharpen)
        draw(2);
    if (plan.blurRadius > 0) {
        // The pushed "v3Sub" starts the horizontal pass (b - 1) texels to the left.
        glUniform3f(size, 1.f / float(width), 0, 0);
        draw(3);
        // Replaces the horizontal start by a vertical one: radius 5 on 200 rows gives 4 / 200 =
        // 0.02.
        glUniform3f(sub, 0, float(plan.blurRadius - 1) / float(height), plan.mix);
        glUniform3f(size, 0, 1.f / float(height), 0);
        draw(3);
    }
    if (plan.flip)
        draw(4);
    if (GLenum e = glGetError(); e == GL_OUT_OF_MEMORY)
        return kGLOutOfMemory;
    // Rotation takes precedence over deviceCopiesResult, since the rotate pass needs the new
    // texture made below.
    if (plan.deviceCopiesResult && !plan.rotation)
        return 0;
    if (!plan.target)
        return kGLNoImage;
    if (!plan.rotation)
        return device.CopyTexturePBO2VideoMemory(plan.target);
    // The rotate pass reads the framebuffer's texture and leaves the rotated picture in it.
    uint32_t texture = kNoName;
    if (int32_t r = device.CreateTexture(texture, plan.targetWidth, plan.targetHeight, false, job))
        return r;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, width, height, 0);
    device.RegisterImageInVideoMemory(plan.target, texture, plan.targetWidth, plan.targetHeight);
    W->texture = texture;
    return 0;
}

} // namespace qc::opengl
