// Video memory of the OpenGL device: the budget's eviction order, the out-of-memory path, the
// framebuffer cache and the registry of images.

#include <epoxy/gl.h>

#include <algorithm>

#include "gl/device/GLTestSupport.h"

namespace qc::opengl {
namespace {

using qc::pixel::CBufferedImage;
using test::MakeImage;
using test::OnGLThread;
using test::Pixel;
using test::Upload;

const char* const kCopyShader = "#version 120\nuniform sampler2D Src;\n"
                                "void main() { gl_FragColor = texture2D(Src, gl_TexCoord[0].xy); }";

bool Listed(COpenGL& device, CBufferedImage& image) {
    auto images = device.RegisteredImages();
    return std::find(images.begin(), images.end(), &image) != images.end();
}

TEST(OpenGLTextures, BudgetEvictsTheOldestRegistrationsButNeverThoseOfTheRunningPass) {
    CBufferedImage source, target, older, newer; // outlive the device, which lists them
    QC_START_GL_DEVICE(device);
    MakeImage(source, 32, 32, 1);
    MakeImage(target, 32, 32, 2);
    MakeImage(older, 32, 32, 3);
    MakeImage(newer, 32, 32, 4);
    // The pass's own images are the oldest registrations: a plain oldest-first walk would take
    // them.
    for (CBufferedImage* image : {&source, &target, &older, &newer})
        ASSERT_EQ(Upload(*device, *image), 0);
    const uint32_t olderCorner = Pixel(older, 31, 0);
    Pixel(older, 31, 0) = 0; // the texture holds the picture; eviction must download it
    older.SetTextureDirtyFlags(1);

    // Room for everything but half an image: exactly one image has to go.
    const int64_t image = 32 * 32 * 4;
    device->SetBudget(device->RecountedVideoMemory() + image - image / 2);
    ShaderDescription copy{900, kCopyShader};
    QueueItem pass;
    pass.operation = kOpEffectSrcDst;
    pass.sourceImage = &source;
    pass.targetImage = &target;
    pass.shader = &copy;
    ASSERT_EQ(device->RunJob(pass), 0);

    EXPECT_FALSE(Listed(*device, older));
    EXPECT_EQ(older.TextureId(), -1);
    EXPECT_EQ(Pixel(older, 31, 0), olderCorner);
    for (CBufferedImage* kept : {&source, &target, &newer})
        EXPECT_TRUE(Listed(*device, *kept));
    // The pass copied the source into the target's texture.
    QueueItem download;
    download.operation = kOpDownloadImage;
    download.targetImage = &target;
    ASSERT_EQ(device->RunJob(download), 0);
    EXPECT_EQ(Pixel(target, 5, 7), Pixel(source, 5, 7));
}

TEST(OpenGLTextures, BudgetWithoutKeptTexturesFreesFramebuffersOnly) {
    CBufferedImage image;
    QC_START_GL_DEVICE(device);
    MakeImage(image, 16, 16, 1);
    ASSERT_EQ(Upload(*device, image), 0);
    std::vector<std::pair<int32_t, int32_t>> after;
    for (int64_t budget : {int64_t(-1), int64_t(1)}) {
        device->SetBudget(budget);
        ASSERT_EQ(OnGLThread(*device,
                             [&](openglFrameBuffer* working) {
                                 openglFrameBuffer* made = nullptr;
                                 device->GetFBO(5, 5, made, false);
                                 device->GetFBO(16, 16, made, false);
                                 device->BindFBO(working);
                                 device->TryToFreeVideoMemoryTillAmount(working, 0, -1, -1, true);
                                 after = device->FramebufferSizes();
                                 return 99;
                             }),
                  99);
        EXPECT_TRUE(Listed(*device, image));
        const bool hasSmall =
            std::find(after.begin(), after.end(), std::make_pair(5, 5)) != after.end();
        // Without a budget nothing is freed; with one, sizes no image or pass uses go.
        EXPECT_EQ(hasSmall, budget == -1);
        EXPECT_NE(std::find(after.begin(), after.end(), std::make_pair(16, 16)), after.end());
    }
}

TEST(OpenGLTextures, OutOfMemoryGivesBackTheNewestImagesThenAnswers26) {
    CBufferedImage a, b, c, d, e;
    QC_START_GL_DEVICE(device);
    for (auto* image : {&a, &b, &c}) {
        MakeImage(*image, 8, 8, 7);
        ASSERT_EQ(Upload(*device, *image), 0);
    }
    const uint32_t corner = Pixel(c, 0, 0);
    Pixel(c, 0, 0) = 0;
    c.SetTextureDirtyFlags(1);
    // Two failed definitions: the first try and the one after the pending deletions; then the
    // newest image is given back and the third try succeeds.
    device->TestHooks().outOfMemoryDefinitions = 2;
    d.SetSize(8, 8, 32);
    QueueItem create;
    create.operation = kOpCreateImageTexture;
    create.sourceImage = &d;
    create.sizeAWidth = create.sizeAHeight = 8;
    ASSERT_EQ(device->RunJob(create), 0);
    EXPECT_TRUE(Listed(*device, a));
    EXPECT_TRUE(Listed(*device, b));
    EXPECT_FALSE(Listed(*device, c));
    EXPECT_EQ(Pixel(c, 0, 0), corner);
    EXPECT_TRUE(Listed(*device, d));

    // Nothing helps: 26, the new image stays unregistered and everything else went to the CPU.
    device->TestHooks().outOfMemoryDefinitions = 1000;
    e.SetSize(8, 8, 32);
    create.sourceImage = &e;
    EXPECT_EQ(device->RunJob(create), kGLOutOfMemory);
    device->TestHooks().outOfMemoryDefinitions = 0;
    EXPECT_EQ(e.TextureId(), -1);
    EXPECT_TRUE(device->RegisteredImages().empty());
    EXPECT_NE(a.Pixels(), nullptr);
}

TEST(OpenGLTextures, FramebufferCacheKeepsTwelveLeastRecentlyUsedFirst) {
    QC_START_GL_DEVICE(device);
    std::vector<std::pair<int32_t, int32_t>> twelve, afterPrevious;
    ASSERT_EQ(OnGLThread(*device,
                         [&](openglFrameBuffer*) {
                             for (int32_t w = 2; w <= 13; ++w) {
                                 openglFrameBuffer* made = nullptr;
                                 if (device->GetFBO(w, 1, made, false) != 0)
                                     return 1;
                             }
                             twelve = device->FramebufferSizes();
                             // Asking again for a cached size makes it the most recent one.
                             for (int32_t w : {3, 2, 4, 5}) {
                                 openglFrameBuffer* again = nullptr;
                                 device->GetFBO(w, 1, again, false);
                             }
                             openglFrameBuffer* made = nullptr;
                             device->GetFBO(14, 1, made, false);
                             afterPrevious = device->FramebufferSizes();
                             return 99;
                         }),
              99);
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(twelve.front(), std::make_pair(2, 1)); // the working 1 x 1 one was the oldest
    EXPECT_EQ(afterPrevious.size(), 12u);
    auto has = [&](int32_t w) {
        return std::find(afterPrevious.begin(), afterPrevious.end(), std::make_pair(w, 1)) !=
               afterPrevious.end();
    };
    EXPECT_TRUE(has(2));
    EXPECT_TRUE(has(14));
    EXPECT_FALSE(has(6)); // the least recently used once 2 to 5 were asked for again
}

TEST(OpenGLTextures, RegistryEntriesMoveAndDropFromAnyThread) {
    CBufferedImage image, moved;
    QC_START_GL_DEVICE(device);
    MakeImage(image, 4, 4, 1);
    ASSERT_EQ(Upload(*device, image), 0);
    const int32_t texture = image.TextureId();
    EXPECT_EQ(device->FindImageTexture(&image), texture);
    EXPECT_TRUE(device->ReplaceImageInVideoMemory(&moved, &image, true));
    EXPECT_EQ(device->FindImageTexture(&image), -1);
    EXPECT_FALSE(device->ReplaceImageInVideoMemory(&moved, &image, true));
    // Registered twice without skipping: a drop removes the first entry only.
    ASSERT_EQ(OnGLThread(*device,
                         [&](openglFrameBuffer*) {
                             device->RegisterImageInVideoMemory(&image, uint32_t(texture), 4, 4);
                             device->RegisterImageInVideoMemory(&image, uint32_t(texture), 4, 4);
                             return 0;
                         }),
              0);
    EXPECT_EQ(device->RegisteredImages().size(), 3u);
    device->DropImageTexture(&image, true, false);
    EXPECT_EQ(device->RegisteredImages().size(), 2u);
}

} // namespace
} // namespace qc::opengl

namespace qc::opengl {
namespace {

// Out of memory while a blend pass makes its target's texture: the newest registration is the
// pass's own input, which must stay.
TEST(OpenGLTextures, OutOfMemoryInsideAPassNeverGivesBackItsInput) {
    CBufferedImage older, input, target;
    QC_START_GL_DEVICE(device);
    MakeImage(older, 8, 8, 1);
    MakeImage(input, 8, 8, 2);
    MakeImage(target, 8, 8, 3);
    ASSERT_EQ(Upload(*device, older), 0);
    ASSERT_EQ(Upload(*device, input), 0);
    device->TestHooks().outOfMemoryDefinitions = 2;
    ShaderDescription blend{150, kCopyShader};
    QueueItem pass;
    pass.operation = kOpEffectSrcDst;
    pass.sourceImage = &input;
    pass.targetImage = &target;
    pass.shader = &blend;
    EXPECT_EQ(device->RunJob(pass), 0);
    device->TestHooks().outOfMemoryDefinitions = 0;
    EXPECT_FALSE(Listed(*device, older));
    EXPECT_TRUE(Listed(*device, input));
    EXPECT_TRUE(Listed(*device, target));
}

} // namespace
} // namespace qc::opengl

namespace qc::opengl {
namespace {

// An upload whose transfer buffer cannot be mapped gives back the texture it made, once: plain
// uploads leave nothing behind and the fitted upload's own clean-up does not count it again.
TEST(OpenGLTextures, FailedUploadMapGivesBackTheNewTextureOnce) {
    CBufferedImage first, second, picture, fitted;
    QC_START_GL_DEVICE(device);
    MakeImage(first, 8, 8, 1);
    MakeImage(second, 8, 8, 2);
    MakeImage(picture, 4, 4, 3);
    ASSERT_EQ(Upload(*device, first), 0);
    const int64_t before = device->VideoMemoryInUse();

    device->TestHooks().failedUploadMaps = 1;
    EXPECT_EQ(Upload(*device, second), kGLMapFailed);
    EXPECT_EQ(device->VideoMemoryInUse(), before);
    EXPECT_FALSE(Listed(*device, second));
    EXPECT_EQ(second.TextureId(), -1);

    fitted.SetSize(8, 8, 32);
    FitRecord fit;
    fit.image = &fitted;
    fit.width = fit.height = 4;
    ShaderDescription copy{910, kCopyShader};
    QueueItem job;
    job.operation = kOpUploadImageFitted;
    job.sizeAWidth = job.sizeAHeight = 8;
    job.sizeBWidth = job.sizeBHeight = 4;
    int32_t stride = picture.Stride();
    job.pixels = qc::pixel::GetLowestRow(picture.Pixels(), 4, stride);
    job.stride = stride;
    job.shader = &copy;
    job.userData = &fit;
    device->TestHooks().failedUploadMaps = 1;
    EXPECT_EQ(device->RunJob(job), kGLMapFailed);
    EXPECT_EQ(device->VideoMemoryInUse(), before);
    EXPECT_FALSE(Listed(*device, fitted));

    // The next upload works and counts its texture once.
    ASSERT_EQ(Upload(*device, second), 0);
    EXPECT_EQ(device->VideoMemoryInUse(), before + 8 * 8 * 4);
}

} // namespace
} // namespace qc::opengl
