/*
 * Lays blended sprites over a copy of the frame. DrawParticleQuads first finds or uploads a
 * texture for each sprite, then draws the frame unblended with an identity matrix, then goes
 * through the layers and their quads in order, so later quads cover earlier ones. On success
 * blending is off and the frame's texture is bound again.
 */
#include "gl/effects/ParticlePasses.h"

#include <epoxy/gl.h>

#include "pixel/image/BufferedImage.h"

namespace qc::opengl {

namespace {

// Takes the location from the entry's table and asks the driver only for names not listed there.
// For a name the program lacks the driver answers -1, which the glUniform calls ignore.
GLint LocationOf(const ShaderEntry* entry, const char* name) {
    const auto it = entry->locations.find(name);
    return it != entry->locations.end() ? it->second : glGetUniformLocation(entry->program, name);
}

} // namespace

int32_t DrawParticleQuads(COpenGL* device, const ParticleDrawing& drawing, QueueItem* job,
                          openglFrameBuffer* W) {
    const ShaderEntry* entry = job ? job->shaderEntry : nullptr;
    if (!device || !entry || !W || drawing.sprites.empty())
        return 20;
    // The uploads are handed W as well, so its texture is kept here and put back both when an
    // upload fails and before the frame is drawn.
    const uint32_t frameTexture = W->texture;
    // Sprites without a texture are uploaded (bottom row of memory first, as every image).
    std::vector<uint32_t> textures(drawing.sprites.size(), 0);
    for (std::size_t i = 0; i < drawing.sprites.size(); ++i) {
        CBufferedImage* sprite = drawing.sprites[i];
        int32_t texture = device->FindImageTexture(sprite);
        if (texture == -1) {
            int32_t stride = sprite->Stride();
            job->pixels = qc::pixel::GetLowestRow(sprite->Pixels(), sprite->Height(), stride);
            job->stride = stride;
            if (int32_t r = device->UploadTextureImage(sprite, W, job)) {
                W->texture = frameTexture;
                return r;
            }
            texture = device->FindImageTexture(sprite);
        }
        textures[i] = uint32_t(texture);
        // Sprites are drawn smaller and larger than their cells: read them bilinearly.
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    W->texture = frameTexture;
    // Framebuffer and viewport are set after the uploads, so that nothing these bound or sized
    // affects the draws below.
    device->BindFBO(W);
    glViewport(0, 0, W->width, W->height);
    glUseProgram(entry->program);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const GLint matrix = LocationOf(entry, "matTransform");
    const GLint alpha = LocationOf(entry, "fAlpha");
    const GLint corr = LocationOf(entry, "v3Corr");
    glUniformMatrix4fv(matrix, 1, GL_FALSE, kIdentity);
    glUniform1f(alpha, 1.0f);
    glUniform3f(corr, 1.0f, 1.0f, 0.0f);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frameTexture);
    // Without blending the frame replaces the cleared pixels exactly, its alpha included; blended,
    // a half-transparent frame would be weakened.
    glDisable(GL_BLEND);
    device->DrawQuad(entry);

    // A single sprite is bound once for all quads and their sprite index is not looked at; with
    // several, each quad binds its own.
    if (textures.size() == 1)
        glBindTexture(GL_TEXTURE_2D, textures[0]);
    glEnable(GL_BLEND);
    // Colours blend by the sprite's alpha; the frame's alpha is covered, never thinned (an
    // opaque frame stays opaque under the sprites, as on the CPU).
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUniform1f(alpha, drawing.alpha);
    for (const ParticleQuadLayer& layer : drawing.layers) {
        // Half the width plus the layer's shift: offset 0.5 reads from 0.5 to 1 across the sprite.
        glUniform3f(corr, 0.5f, 1.0f, layer.halfOffset);
        for (const ParticleQuad& quad : layer.quads) {
            if (textures.size() > 1) {
                // The cast turns a negative index into a huge one, so a bad index on either side
                // picks the last texture: with three sprites, -1 and 7 both give 2.
                const std::size_t s = std::size_t(quad.sprite) < textures.size()
                                          ? std::size_t(quad.sprite)
                                          : textures.size() - 1;
                glBindTexture(GL_TEXTURE_2D, textures[s]);
            }
            glUniformMatrix4fv(matrix, 1, GL_FALSE, quad.matrix);
            device->DrawQuad(entry);
        }
    }
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, frameTexture);
    return 0;
}

} // namespace qc::opengl
