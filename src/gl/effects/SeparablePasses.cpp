/*
 * Draws one program twice with a copy of the framebuffer in between. The first half stands alone
 * so that effects with more passes can build on it: the texture it returns has no storage yet and
 * belongs to the caller, who fills it with glCopyTexImage2D before the next draw and deletes it at
 * the end.
 */
#include "gl/effects/SeparablePasses.h"

#include <epoxy/gl.h>

#include "gl/device/GLState.h"

namespace qc::opengl {

uint32_t DrawFirstPassWithCopyTexture(COpenGL* device, const ShaderEntry* entry) {
    glUseProgram(entry->program);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Drawn before the new texture is bound, because this pass still reads the input already on
    // unit 0.
    device->DrawQuad(entry);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    if (texture == 0)
        return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    SetTextureParameters(GL_CLAMP_TO_EDGE, GL_NEAREST);
    return texture;
}

int32_t RunSeparablePasses(COpenGL* device, const SecondPassUniforms& second, QueueItem* job,
                           openglFrameBuffer* W) {
    const ShaderEntry* entry = job ? job->shaderEntry : nullptr;
    if (!device || !entry || !W)
        return 20;
    const GLuint between = DrawFirstPassWithCopyTexture(device, entry);
    if (between == 0)
        return kGLNoTexture;
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, W->width, W->height, 0);
    // The second pass's lists are only lent to the job, which gets its own back before the return.
    const auto* ints = job->intUniforms;
    const auto* floats = job->floatUniforms;
    const auto* vectors = job->vectorUniforms;
    job->intUniforms = &second.ints;
    job->floatUniforms = &second.floats;
    job->vectorUniforms = &second.vectors;
    device->SetJobUniforms(job);
    job->intUniforms = ints;
    job->floatUniforms = floats;
    job->vectorUniforms = vectors;
    device->DrawQuad(entry);
    glDeleteTextures(1, &between);
    return 0;
}

} // namespace qc::opengl
