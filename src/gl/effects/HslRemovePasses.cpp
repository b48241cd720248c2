/*
 * Filters the mask of a key pass stage by stage and ends with one closing draw, all with the same
 * program. DrawFirstPassWithCopyTexture draws the key pass and leaves its texture bound on unit 0;
 * from there each copy() refreshes that texture and the following draw() reads it, so the two must
 * alternate. SetUniforms lends the job a stage's values for each draw.
 */
#include "gl/effects/HslRemovePasses.h"

#include <epoxy/gl.h>

#include "gl/effects/SeparablePasses.h"

namespace qc::opengl {
namespace {

// Sets these uniforms of the job's program, leaving the job's own lists in place.
void SetUniforms(COpenGL* device, QueueItem* job, const std::vector<IntUniform>& ints,
                 const std::vector<VectorUniform>& vectors) {
    // The lists passed in are often temporaries of the calling line, so the job must get its own
    // pointers back before they die.
    const auto* i = job->intUniforms;
    const auto* f = job->floatUniforms;
    const auto* v = job->vectorUniforms;
    const std::vector<FloatUniform> none;
    job->intUniforms = &ints;
    job->floatUniforms = &none;
    job->vectorUniforms = &vectors;
    device->SetJobUniforms(job);
    job->intUniforms = i;
    job->floatUniforms = f;
    job->vectorUniforms = v;
}

} // namespace

int32_t RunHslPostPasses(COpenGL* device, const HslPostPlan& plan, QueueItem* job,
                         openglFrameBuffer* W) {
    const ShaderEntry* entry = job ? job->shaderEntry : nullptr;
    if (!device || !entry || !W)
        return 20;
    // The job's source goes to unit 4; the pass texture takes unit 0.
    GLint source = 0;
    // The query answers for the active unit, so unit 0 is selected first. It must also come before
    // the copy texture is made, which takes the source's place on unit 0.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &source);
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, GLuint(source));
    const GLuint pass = DrawFirstPassWithCopyTexture(device, entry);
    if (pass == 0)
        return kGLNoTexture;
    const float w = float(plan.width), h = float(plan.height);
    const auto copy = [&] {
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, W->width, W->height, 0);
    };
    const auto draw = [&](const std::vector<IntUniform>& ints,
                          const std::vector<VectorUniform>& vectors) {
        SetUniforms(device, job, ints, vectors);
        device->DrawQuad(entry);
    };
    SetUniforms(device, job, {{"Src0", 4}, {"Src", 0}},
                {{"v3DeltaRight", w, h, 0}, {"v3DeltaLeft", 1 / w, 1 / h, 0}});
    // Set by each stage type but the minimum; the final pass receives it through "iMedian", which
    // holds a rank in the median stage.
    bool raised = false;
    for (const HslPostStage& s : plan.stages) {
        const int32_t r = s.radius;
        if (r < 1 || s.type < 0 || s.type > 3)
            continue;
        const VectorUniform offset{"v3MaxInt", float(r - 1) / w, float(r - 1) / h, 0};
        copy();
        switch (s.type) {
        case 0:
        case 1:
            draw({{"iMode", s.type == 0 ? 2 : 1}, {"iNotNeedFlag", r - 1}}, {offset});
            raised = raised || s.type == 0;
            break;
        case 2:
            // The rank of the middle texel: radius 2 has a 3 x 3 window, so (9 - 1) / 2 = 4, with
            // four texels on either side.
            draw({{"iMode", 3},
                  {"iNotNeedFlag", r - 1},
                  {"iMedian", ((2 * r - 1) * (2 * r - 1) - 1) / 2}},
                 {offset});
            raised = true;
            break;
        default:
            // Type 3, the only one left after the check above. It blurs along x, copies, then
            // blurs along y; radius 3 passes a window of 5 texels.
            draw({{"iMode", 4}, {"iNotNeedFlag", r - 1}},
                 {{"v3MaxInt", float(r - 1) / w, 0, float(2 * r - 1)}, {"v3MaxExt", 1 / w, 0, 0}});
            copy();
            draw({{"iMode", 4}, {"iNotNeedFlag", r - 1}},
                 {{"v3MaxInt", 0, float(r - 1) / h, float(2 * r - 1)}, {"v3MaxExt", 0, 1 / h, 0}});
            raised = true;
            break;
        }
    }
    copy();
    draw({{"iMode", plan.greyMask ? 99 : 88}, {"iMedian", raised ? 1 : 0}}, {});
    // Deleting a bound texture leaves 0 bound in its place, so the source is bound again
    // afterwards.
    glDeleteTextures(1, &pass);
    glBindTexture(GL_TEXTURE_2D, GLuint(source));
    return 0;
}

} // namespace qc::opengl
