// Shader programs of the OpenGL device and the effect passes: the program cache, uniforms, the
// forms of "vecParams", compile and link failures, passes with and without a target image.

#include "LogCapture.h"
#include "gl/device/GLTestSupport.h"

namespace qc::opengl {
namespace {

using qc::pixel::CBufferedImage;
using qc::test::LogCapture;
using test::MakeImage;
using test::Pixel;

std::string Solid(const char* colour) {
    return std::string("#version 120\nvoid main() { gl_FragColor = ") + colour + "; }\n";
}

// Operation 1 from `source` into 2 x 2 caller memory; the answer and the first output pixel.
struct PassOutput {
    int32_t result = -1;
    uint32_t pixel = 0;
};
PassOutput RunPass(COpenGL& device, CBufferedImage& source, ShaderDescription& shader,
                   std::function<void(QueueItem&)> adjust = nullptr) {
    uint32_t output[4] = {};
    QueueItem job;
    job.operation = kOpEffectSrcDst;
    job.sourceImage = &source;
    job.sizeAWidth = job.sizeAHeight = 2;
    job.outputPixels = reinterpret_cast<uint8_t*>(output);
    job.outputStride = 8;
    job.shader = &shader;
    if (adjust)
        adjust(job);
    PassOutput out;
    out.result = device.RunJob(job);
    out.pixel = output[0];
    return out;
}

TEST(OpenGLPasses, ProgramsAreCachedByIdAndPassesWithoutTargetLeaveTheInputConsistent) {
    CBufferedImage source;
    QC_START_GL_DEVICE(device);
    MakeImage(source, 2, 2, 1);
    ShaderDescription red{900, Solid("vec4(1.0, 0.0, 0.0, 1.0)")};
    ShaderDescription green{900, Solid("vec4(0.0, 1.0, 0.0, 1.0)")};
    EXPECT_EQ(RunPass(*device, source, red).pixel, 0xFFFF0000u);
    // Same id, another text: the program compiled first answers.
    EXPECT_EQ(RunPass(*device, source, green).pixel, 0xFFFF0000u);
    green.id = 901;
    EXPECT_EQ(RunPass(*device, source, green).pixel, 0xFF00FF00u);
    // The input was uploaded for the pass and its texture deleted after the read-back: the image
    // must not keep naming it.
    EXPECT_EQ(source.TextureId(), -1);
    EXPECT_TRUE(device->RegisteredImages().empty());
}

// A text loader is asked only when the id misses the cache; a loader with nothing fails the pass.
TEST(OpenGLPasses, ShaderTextIsLoadedOnlyOnACacheMiss) {
    CBufferedImage source;
    QC_START_GL_DEVICE(device);
    MakeImage(source, 2, 2, 1);
    int loads = 0;
    auto loader = [&loads](std::string text) {
        return [&loads, text] {
            ++loads;
            return text;
        };
    };
    ShaderDescription blue{910, {}, false, false, loader(Solid("vec4(0.0, 0.0, 1.0, 1.0)"))};
    EXPECT_EQ(RunPass(*device, source, blue).pixel, 0xFF0000FFu);
    EXPECT_EQ(loads, 1);
    ShaderDescription again{910, {}, false, false, loader("")};
    EXPECT_EQ(RunPass(*device, source, again).pixel, 0xFF0000FFu);
    EXPECT_EQ(loads, 1);
    ShaderDescription missing{911, {}, false, false, loader("")};
    EXPECT_EQ(RunPass(*device, source, missing).result, kGLShaderTextMissing);
    EXPECT_EQ(loads, 2);
}

TEST(OpenGLPasses, UniformNamesNotRecordedAtCompilationAreLookedUp) {
    CBufferedImage source;
    QC_START_GL_DEVICE(device);
    MakeImage(source, 2, 2, 1);
    ShaderDescription shader{902, "#version 120\nuniform float fA;\nuniform float fB;\n"
                                  "void main() { gl_FragColor = vec4(fA, fB, 0.0, 1.0); }\n"};
    const std::vector<FloatUniform> first = {{"fA", 1.f}}, second = {{"fB", 1.f}};
    EXPECT_EQ(
        RunPass(*device, source, shader, [&](QueueItem& j) { j.floatUniforms = &first; }).pixel,
        0xFFFF0000u);
    // fB was not a name of the first job; written at its own location, not at fA's.
    EXPECT_EQ(
        RunPass(*device, source, shader, [&](QueueItem& j) { j.floatUniforms = &second; }).pixel,
        0xFFFFFF00u);
}

TEST(OpenGLPasses, VecParamsGoAsVec3WhenTheDataHeightIsAboveTwo) {
    CBufferedImage source;
    QC_START_GL_DEVICE(device);
    MakeImage(source, 2, 2, 1);
    const std::vector<float> values = {0, 0, 0, 1, 0.5f, 0};
    ShaderDescription asVec3{903, "#version 120\nuniform vec3 vecParams[2];\n"
                                  "void main() { gl_FragColor = vec4(vecParams[1], 1.0); }\n"};
    ShaderDescription asFloats{904, "#version 120\nuniform float vecParams[6];\n"
                                    "void main() { gl_FragColor = vec4(vecParams[3], "
                                    "vecParams[4], vecParams[5], 1.0); }\n"};
    auto withParams = [&](int32_t dataHeight) {
        return [&values, dataHeight](QueueItem& j) {
            j.vecParams = &values;
            j.dataWidth = 0;
            j.dataHeight = dataHeight;
        };
    };
    const PassOutput vec3 = RunPass(*device, source, asVec3, withParams(3));
    EXPECT_EQ(vec3.result, 0);
    EXPECT_EQ(vec3.pixel & 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_NEAR(double((vec3.pixel >> 8) & 255), 128, 1);
    const PassOutput floats = RunPass(*device, source, asFloats, withParams(0));
    EXPECT_EQ(floats.pixel & 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_NEAR(double((floats.pixel >> 8) & 255), 128, 1);
}

TEST(OpenGLPasses, CompileAndLinkFailuresAreAnsweredAndNotCached) {
    CBufferedImage source;
    LogCapture log;
    QC_START_GL_DEVICE(device);
    MakeImage(source, 2, 2, 1);
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"", kGLCompileFailed},
        {"#version 120\nvoid main() { gl_FragColor = undefinedName; }\n", kGLCompileFailed},
        {"#version 120\nvoid helper() {}\n", kGLLinkFailed}, // compiles, has no main
    };
    for (const auto& c : cases) {
        ShaderDescription shader{905, c.text};
        EXPECT_EQ(RunPass(*device, source, shader).result, c.expected) << c.text;
    }
    EXPECT_TRUE(log.Contains("Fail to compile shader", "opengl::COpenGL::GetShader"));
    EXPECT_TRUE(log.Contains("Job fail: operation=1, result=14"));
    ShaderDescription good{905, Solid("vec4(0.0, 0.0, 1.0, 1.0)")};
    EXPECT_EQ(RunPass(*device, source, good).pixel, 0xFF0000FFu);
    // A job without any shader description cannot make a program.
    QueueItem none;
    none.operation = kOpEffectSrcDst;
    none.sourceImage = &source;
    none.sizeAWidth = none.sizeAHeight = 2;
    EXPECT_EQ(device->RunJob(none), kGLNoFragmentShader);
}

TEST(OpenGLPasses, BlendPassOntoATargetWithNeitherTextureNorPixelsDrawsNothing) {
    CBufferedImage source, target;
    LogCapture log;
    QC_START_GL_DEVICE(device);
    MakeImage(source, 2, 2, 1);
    target.SetSize(4, 4, 32);
    ShaderDescription blend{150, Solid("vec4(1.0)")};
    QueueItem job;
    job.operation = kOpEffectSrcDst;
    job.sourceImage = &source;
    job.targetImage = &target;
    job.shader = &blend;
    EXPECT_EQ(device->RunJob(job), kGLNoTexture);
    EXPECT_TRUE(log.Contains("Dst image not in system or video memory when hw blend"));
    EXPECT_EQ(target.TextureId(), -1);
    // Without a source image the pass has nothing to draw.
    job.sourceImage = nullptr;
    EXPECT_EQ(device->RunJob(job), kGLNoImage);
}

TEST(OpenGLPasses, InPlacePassWritesBackIntoTheInputImage) {
    CBufferedImage image;
    QC_START_GL_DEVICE(device);
    MakeImage(image, 3, 2, 4);
    const uint32_t before = Pixel(image, 2, 1);
    ShaderDescription invert{906, "#version 120\nuniform sampler2D Src;\nvoid main() {\n"
                                  "vec4 c = texture2D(Src, gl_TexCoord[0].xy);\n"
                                  "gl_FragColor = vec4(1.0 - c.rgb, c.a); }\n"};
    QueueItem job;
    job.operation = kOpEffectInplace;
    job.sourceImage = &image;
    job.shader = &invert;
    ASSERT_EQ(device->RunJob(job), 0);
    // The result is in the image's texture, newer than its pixels.
    EXPECT_NE(image.TextureId(), -1);
    EXPECT_EQ(image.TextureDirtyFlags() & 1, 1);
    QueueItem download;
    download.operation = kOpDownloadImage;
    download.targetImage = &image;
    ASSERT_EQ(device->RunJob(download), 0);
    EXPECT_EQ(image.TextureId(), -1);
    EXPECT_EQ(Pixel(image, 2, 1), (before & 0xFF000000u) | (~before & 0x00FFFFFFu));
}

} // namespace
} // namespace qc::opengl

namespace qc::opengl {
namespace {

// Tables for the data texture: RGB (kept while its name stays the same), single-channel and the
// 3-D look-up table laid out 512 entries a row.
TEST(OpenGLPasses, DataTablesReachTheShaderOnUnitTwo) {
    CBufferedImage source;
    QC_START_GL_DEVICE(device);
    MakeImage(source, 2, 2, 1);
    ShaderDescription second{907,
                             "#version 120\nuniform sampler2D DataTexture;\nvoid main() {\n"
                             "gl_FragColor = vec4(texture2D(DataTexture, vec2(0.75, 0.5)).rgb, "
                             "1.0); }\n"};
    const float blue[6] = {0, 0, 0, 0, 0, 1}, red[6] = {0, 0, 0, 1, 0, 0};
    const std::string name = "curve";
    auto table = [&](int32_t operation, const float* data, const std::string* dataName) {
        return [=](QueueItem& j) {
            j.operation = operation;
            j.data = data;
            j.dataWidth = 2;
            j.dataHeight = 1;
            j.dataName = dataName;
        };
    };
    EXPECT_EQ(RunPass(*device, source, second, table(kOpEffectRgbTable, blue, &name)).pixel,
              0xFF0000FFu);
    // The same name: the table already on the device is used.
    EXPECT_EQ(RunPass(*device, source, second, table(kOpEffectRgbTable, red, &name)).pixel,
              0xFF0000FFu);
    EXPECT_EQ(RunPass(*device, source, second, table(kOpEffectRgbTable, red, nullptr)).pixel,
              0xFFFF0000u);
    const float luminance[2] = {0, 0.5f};
    const PassOutput single =
        RunPass(*device, source, second, table(kOpEffectLuminanceTable, luminance, nullptr));
    EXPECT_EQ(single.result, 0);
    EXPECT_NEAR(double((single.pixel >> 16) & 255), 128, 1);

    // Single-channel tables hold values above 1 (a base effects' hue curve reaches 1.25): they
    // were kept in a depth texture that clamped them to 1.
    ShaderDescription quarter{912, "#version 120\nuniform sampler2D DataTexture;\n"
                                   "uniform sampler2D ExtraTexture;\nvoid main() {\n"
                                   "gl_FragColor = vec4(texture2D(DataTexture, vec2(0.75, 0.5)).r "
                                   "/ 4.0, texture2D(ExtraTexture, vec2(0.75, 0.5)).r / 4.0, "
                                   "0.0, 1.0); }\n"};
    const std::vector<float> big = {0.5f, 3.0f};
    const PassOutput floatTable = RunPass(*device, source, quarter, [&](QueueItem& j) {
        j.operation = kOpEffectFloatTable;
        j.vecParams = &big;
        j.dataWidth = 2;
        j.dataHeight = 1;
    });
    EXPECT_EQ(floatTable.result, 0);
    EXPECT_NEAR(double((floatTable.pixel >> 16) & 255), 191, 1);
    for (int32_t shaderId : {1023, 912}) {
        ShaderDescription rows = quarter;
        rows.id = shaderId;
        const float extra[2] = {0.25f, 5.0f}; // 5 / 4 saturates at 255
        const PassOutput extraRows = RunPass(*device, source, rows, [&](QueueItem& j) {
            j.operation = kOpEffectDataAndExtra; // draws at size B
            j.sizeBWidth = j.sizeBHeight = 2;
            j.extraData = extra;
            j.extraWidth = 2;
            j.extraHeight = 1;
        });
        EXPECT_EQ(extraRows.result, 0) << shaderId;
        EXPECT_NEAR(double((extraRows.pixel >> 8) & 255), 255, 1) << shaderId;
    }

    // N = 2: 8 entries in the first row of a 512-wide table; entry 1 is (0, 1, 0).
    std::vector<float> lut(512 * 3, 0.f);
    lut[1 * 3 + 1] = 1;
    ShaderDescription entry{908, "#version 120\nuniform sampler2D DataTexture;\nvoid main() {\n"
                                 "gl_FragColor = vec4(texture2D(DataTexture, vec2(1.5 / 512.0, "
                                 "0.5)).rgb, 1.0); }\n"};
    EXPECT_EQ(RunPass(*device, source, entry,
                      [&](QueueItem& j) {
                          j.operation = kOpEffectLut3D;
                          j.data = lut.data();
                          j.dataWidth = 2;
                      })
                  .pixel,
              0xFF00FF00u);
}

} // namespace
} // namespace qc::opengl

namespace qc::opengl {
namespace {

// The fitted upload: the picture drawn centred at its fitted size over the clear colour into the
// record's image, which is then listed with that texture.
TEST(OpenGLPasses, FittedUploadCentresThePictureOverTheClearColour) {
    CBufferedImage picture, image;
    QC_START_GL_DEVICE(device);
    ASSERT_TRUE(picture.Create(2, 2, 32, false));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            Pixel(picture, x, y) = 0xFF00FF00u;
    image.SetSize(6, 4, 32);
    ShaderDescription copy{909,
                           "#version 120\nuniform sampler2D Src;\n"
                           "void main() { gl_FragColor = texture2D(Src, gl_TexCoord[0].xy); }"};
    FitRecord fit;
    fit.image = &image;
    fit.width = fit.height = 2;
    fit.clearColor[0] = 255; // red, green, blue, alpha
    fit.clearColor[3] = 255;
    QueueItem job;
    job.operation = kOpUploadImageFitted;
    job.sizeAWidth = 6;
    job.sizeAHeight = 4;
    job.sizeBWidth = job.sizeBHeight = 2;
    int32_t stride = picture.Stride();
    job.pixels = qc::pixel::GetLowestRow(picture.Pixels(), 2, stride);
    job.stride = stride;
    job.shader = &copy;
    EXPECT_EQ(device->RunJob(job), kGLNoFitRecord);
    job.userData = &fit;
    ASSERT_EQ(device->RunJob(job), 0);
    ASSERT_NE(image.TextureId(), -1);
    QueueItem download;
    download.operation = kOpDownloadImage;
    download.targetImage = &image;
    ASSERT_EQ(device->RunJob(download), 0);
    ASSERT_NE(image.Pixels(), nullptr);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(Pixel(image, x, y), inside ? 0xFF00FF00u : 0xFFFF0000u) << x << "," << y;
        }
    fit.image = nullptr;
    EXPECT_EQ(device->RunJob(job), kGLNoImage);
}

} // namespace
} // namespace qc::opengl
