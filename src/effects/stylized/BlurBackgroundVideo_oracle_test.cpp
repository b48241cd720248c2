// The background blur effect under a video object: a portrait clip (made by ffmpeg) in a landscape
// frame gets its side bars from the effect's values, as the object's own blurred fill does.
#include <gtest/gtest.h>

#include <string>

#include "TestEnvironment.h"
#include "effects/stylized/BlurBackgroundEffect.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "pixel/kernels/KernelInstaller.h"
#include "platform/media/reader/TestClips.h"

namespace {

std::string MakePortraitClip() {
    return media::testclips::Make("portrait.mp4",
                                  {{"-f", "lavfi", "-i", "testsrc=size=180x320:rate=25"}},
                                  {"-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264"})
        .string();
}

// A 320 x 180 scene with the clip in a video object over the whole frame.
struct Scene {
    CVideoObjectHost host;
    CVideoObject* video = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    VideoResourceRef resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));
    explicit Scene(const std::string& clip) {
        host.Width = 320;
        host.Height = 180;
        video->SetRect(0, 0, 320, 180);
        video->SetStartAndDuration(0, 50, false);
        EXPECT_TRUE(resource->LoadFromFile(clip, false));
        video->SetResource(0, ResourceRef(resource.Get()));
        video->ReOpenSourceFile(1);
    }
    CBufferedImage& Prepare(int frame) {
        host.CurrentTime = frame;
        video->PrepareFrame(FixedRect{0, 0, 320 * 4096, 180 * 4096});
        return video->GetBufferedImage();
    }
};

std::string Rows(CBufferedImage& image, int x0, int x1) {
    std::string bytes;
    if (!image.GetBits())
        return bytes;
    for (int y = 0; y < image.Height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.Pixels() +
                                                   std::ptrdiff_t(y) * image.Stride() + x0 * 4),
                     std::size_t(x1 - x0) * 4);
    return bytes;
}

} // namespace

TEST(BlurBackgroundVideo, SideBarsOfTheEffectEqualTheObjectsOwnBlurredFill) {
    QC_REQUIRE_TOOL("ffmpeg");
    qc::pixel::InstallCpuEffectKernels(); // the blurs the bars are drawn with
    const std::string clip = MakePortraitClip();
    // The effect with the parent's properties (the default), blur level 6.
    Scene withEffect(clip);
    auto* effect = new CBlurBackgroundEffect();
    effect->SetObjectId(7);
    effect->SetStartAndDuration(0, 50);
    qc::effects::SetStartEndValues(effect->FindParameter("Levels"), 6, 6);
    withEffect.video->AddChild(effect);
    effect->SetParentContainer(&withEffect.host);
    effect->Release();
    effect->SetVisibilityState(1);
    CBufferedImage& a = withEffect.Prepare(10);
    ASSERT_EQ(a.Width(), 320) << "the object fills the whole frame";
    ASSERT_EQ(a.Height(), 180);
    EXPECT_TRUE(ImageIsEmpty(effect->GetBufferedImage())) << "the effect's own output is empty";
    // The same clip with the object's own fill 5 and the same values.
    Scene own(clip);
    own.video->GetSettings().FillBackground = 5;
    own.video->GetSettings().Blur.Level = 6;
    own.video->GetSettings().Blur.Opacity = 255;
    CBufferedImage& b = own.Prepare(10);
    ASSERT_EQ(b.Width(), 320);
    // The picture is 101 px wide in the middle; the bars left and right.
    const std::string leftA = Rows(a, 0, 100), leftB = Rows(b, 0, 100);
    EXPECT_TRUE(leftA == leftB);
    EXPECT_TRUE(Rows(a, 220, 320) == Rows(b, 220, 320));
    // The bars hold the blurred copy, not a plain colour.
    bool varied = false;
    for (std::size_t i = 4; i < leftA.size(); i += 4)
        varied = varied || leftA[i] != leftA[0];
    EXPECT_TRUE(varied);
    // The effect is animated on every frame it is shown: the same frame prepared again draws the
    // bars anew with the effect's values of now.
    EXPECT_TRUE(effect->IsAnimatedAt(11));
    qc::effects::SetStartEndValues(effect->FindParameter("Levels"), 20, 20);
    CBufferedImage& again = withEffect.Prepare(10);
    EXPECT_TRUE(Rows(again, 0, 100) != leftA) << "the bars drawn again";
    EXPECT_TRUE(Rows(again, 110, 210) == Rows(b, 110, 210)) << "the picture itself unchanged";
}
