// The background blur effect under an image object: the object fills its free area with the
// blurred copy only while the effect uses its parent's properties.
#include <gtest/gtest.h>

#include "effects/stylized/BlurBackgroundEffect.h"
#include "objects/image/ImageTestSupport.h"

TEST(BlurBackgroundImage, TheObjectBlursItsBarsOnlyWithTheParentsProperties) {
    qc::imagetest::CImageHost host;
    CImageObject* image = host.AddImage({}, {0, 0, 320, 180});
    EXPECT_FALSE(image->GetBlurBackgroundState().FromEffect);
    auto* effect = new CBlurBackgroundEffect();
    effect->SetObjectId(9);
    effect->SetStartAndDuration(0, 100);
    image->AddChild(effect);
    effect->SetParentContainer(&host);
    effect->Release();
    effect->SetVisibilityState(1);
    auto state = image->GetBlurBackgroundState();
    EXPECT_TRUE(state.FromEffect);
    EXPECT_TRUE(state.DrawBlurred);
    qc::effects::light::SetFirstKey(effect->FindParameter("WorkMode"), 0);
    state = image->GetBlurBackgroundState();
    EXPECT_TRUE(state.FromEffect) << "the effect is there";
    EXPECT_FALSE(state.DrawBlurred) << "it draws its own copy";
    // The state the playback collects: from any such child, shown or not.
    std::uint64_t features = 0;
    image->SetVisibilityState(1);
    image->CollectUsedFeatures(7, &features, 1);
    EXPECT_FALSE(image->GetBlurBackgroundState().DrawBlurred);
    qc::effects::light::SetFirstKey(effect->FindParameter("WorkMode"), 1);
    image->CollectUsedFeatures(7, &features, 1);
    EXPECT_TRUE(image->GetBlurBackgroundState().DrawBlurred);
}
