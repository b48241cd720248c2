/*
 * Checks the effect base alone and below a parent: class data and cloning, when a change reaches
 * the parent's cache, what the filter stage hands on, and where the draw rectangle comes from.
 * After AddChild a test releases its own reference, leaving the child to its parent.
 */
#include "model/objectbase/BaseEffect.h"

#include <gtest/gtest.h>

#include "model/objectbase/ObjectTestDoubles.h"

using namespace qc::objtest;

TEST(BaseEffect, ClassDefaultsAndCopies) {
    CBaseEffect e;
    EXPECT_EQ(e.GetClassId(), 1000);
    EXPECT_EQ(e.GetKindFlags(), 0x420u);
    EXPECT_TRUE(e.IsKindOf("CBaseEffect"));
    EXPECT_TRUE(e.IsKindOf("CBaseObject"));
    e.SetApplyEffectToSource(1);
    // Attach takes over the reference that comes with the new clone, so no Release is needed.
    ObjectRef clone = ObjectRef::Attach(e.Clone(0));
    EXPECT_EQ(static_cast<CBaseEffect*>(clone.Get())->GetApplyEffectToSource(), 0);
}

TEST(BaseEffect, SourceNotificationNeedsTheCapability) {
    ObjectRef parent = ObjectRef::Attach(MakeDrawable(1, 0, 10));
    auto* effect = new CBaseEffect();
    parent->AddChild(effect);
    effect->Release();
    // The switch alone is not enough: without the source capability the parent's count stays 0.
    effect->SetApplyEffectToSource(1);
    effect->NotifyParentChanged();
    EXPECT_EQ(static_cast<CTestDrawable*>(parent.Get())->InvalidateCalls, 0);
    effect->AddKindFlags(kObjSourceEffect);
    effect->NotifyParentChanged();
    EXPECT_EQ(static_cast<CTestDrawable*>(parent.Get())->InvalidateCalls, 1);
}

TEST(BaseEffect, FilterStagePassesItsInputThrough) {
    CBaseEffect e;
    CBufferedImage image;
    const PreparedPicture input{&image, 4096, 0, 8192, 4096, 1};
    e.SetVisibilityState(2); // hidden, unchanged, no picture held
    e.ApplyFilter(nullptr, {}, input);
    EXPECT_EQ(e.GetPreparedPicture().Image, &image);
    EXPECT_EQ(e.GetPreparedPicture().Flags, 1u);
    // The change bit makes the stage report even without a held picture: 1 | 4 gives 5.
    e.SetVisibilityState(2 | 4); // hidden and just changed
    e.ApplyFilter(nullptr, {}, input);
    EXPECT_EQ(e.GetPreparedPicture().Flags, 5u);
}

TEST(BaseEffect, DrawRectComesFromTheParent) {
    CBaseEffect free;
    free.SetBottom(5); // zero width: widened to 1/32
    EXPECT_DOUBLE_EQ(free.GetDrawRect().right, 0.03125);
    ObjectRef parent = ObjectRef::Attach(MakeObject(1, 0, 10));
    parent->SetRect(2, 3, 40, 50);
    auto* child = new CBaseEffect();
    parent->AddChild(child);
    child->Release();
    EXPECT_EQ(child->GetDrawRect(), (CRectD{2, 3, 40, 50}));
}
