/*
 * Turns a ShaderPass description into one job for the running OpenGL device and hands back the
 * job's result. RunShaderPass loads the shader text if needed, gathers the uniforms in local
 * vectors, prepares the images, picks the operation and runs the job. DrawShaderPass wraps it for
 * effects that can also draw on the CPU, reducing the result to drawn or not drawn.
 */
#include "effects/base/ShaderPass.h"

#include <vector>

#include "gl/device/OpenGL.h"
#include "gl/shaders/ShaderText.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

namespace qc::effects {

std::int32_t RunShaderPass(const ShaderPass& pass, qc::pixel::CBufferedImage& source,
                           qc::pixel::CBufferedImage& target, std::int32_t width,
                           std::int32_t height) {
    qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
    if (!device)
        return kNoRunningDevice;
    // The text lives in the caller's string, so later passes skip the load; while it stays empty,
    // each pass tries again.
    if (pass.cachedText->empty())
        *pass.cachedText = qc::opengl::LoadShaderText(pass.resourceName);
    // The job below only points at this description and at the uniform vectors, so they must
    // outlive RunJob.
    qc::opengl::ShaderDescription shader;
    shader.id = pass.programId;
    shader.text = *pass.cachedText;
    shader.useTransform = pass.useTransform;
    std::vector<qc::opengl::FloatUniform> floats;
    if (pass.withAlpha)
        floats.push_back({"fAlpha", pass.alpha});
    for (const auto& [name, value] : pass.floats)
        floats.push_back({name, value});
    std::vector<qc::opengl::IntUniform> ints;
    for (const auto& [name, value] : pass.ints)
        ints.push_back({name, value});
    std::vector<qc::opengl::VectorUniform> vectors;
    for (const ShaderVector& v : pass.vectors)
        vectors.push_back({v.name, v.x, v.y, v.z, v.count});
    // In place, resizing the target would also resize the picture about to be read, so both steps
    // are skipped.
    const bool inPlace = &source == &target;
    if (!inPlace) {
        target.SetSize(width, height, 32);
        source.SetTextureDirtyFlags(0);
    }
    qc::opengl::QueueItem job;
    job.operation = qc::opengl::kOpEffectSrcDst;
    job.sourceImage = &source;
    job.targetImage = &target;
    job.sizeAWidth = width;
    job.sizeAHeight = height;
    job.shader = &shader;
    if (!floats.empty())
        job.floatUniforms = &floats;
    job.rebindUniforms = pass.rebindUniforms ? 1 : 0;
    job.callback = pass.callback;
    if (!ints.empty())
        job.intUniforms = &ints;
    if (!vectors.empty())
        job.vectorUniforms = &vectors;
    // With dataWidth 0 the operation stays the plain one and the table goes along as vecParams; a
    // positive dataWidth switches to the float table operation.
    if (pass.table) {
        job.vecParams = pass.table;
        job.dataHeight = pass.tableRows;
        job.dataWidth = pass.dataWidth;
        if (pass.dataWidth > 0)
            job.operation = qc::opengl::kOpEffectFloatTable;
    }
    if (pass.data) {
        job.data = pass.data;
        job.dataWidth = pass.dataWidth;
        job.dataHeight = pass.tableRows;
        job.dataName = pass.dataName;
    }
    // Comes after the table's choice, so a non-zero operation from the caller wins.
    if (pass.operation)
        job.operation = pass.operation;
    job.linearFilter = pass.linearFilter ? 1 : 0;
    if (pass.sourceWidth > 0) {
        job.sizeBWidth = pass.sourceWidth;
        job.sizeBHeight = pass.sourceHeight;
    }
    target.SetTextureDirtyFlags(1);
    return device->RunJob(job);
}

bool DrawShaderPass(const ShaderPass& pass, qc::pixel::CBufferedImage& source,
                    qc::pixel::CBufferedImage& target, std::int32_t width, std::int32_t height,
                    const char* effect) {
    const std::int32_t r = RunShaderPass(pass, source, target, width, height);
    // Having no device is an ordinary reason to fall back to the CPU, so it answers false without
    // a log line.
    if (r != 0 && r != kNoRunningDevice)
        QC_LOG_ERROR("%s effect opengl version fail: %i", effect, r);
    return r == 0;
}

} // namespace qc::effects
