#include "model/objectbase/DrawableObject.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/objectbase/ObjectTestDoubles.h"

using namespace qc::objtest;

namespace {
// A transition whose root has one child at relative (start, length).
MyMem::TRefPtr<CTestTransition> MakeTransition(int start, int length) {
    auto t = MyMem::TRefPtr<CTestTransition>::Attach(new CTestTransition());
    ObjectRef root = ObjectRef::Attach(MakeDrawable(1, 0, 1));
    ObjectRef child = ObjectRef::Attach(MakeObject(2, 0, 1));
    child->SetCreationLinks(start, length);
    root->AddChild(child.Get());
    t->Objects.push_back(root);
    return t;
}
CBaseObject* ContentOf(CTestTransition& t) {
    return t.Objects[0]->GetChildren().GetObjects()[0];
}
} // namespace

TEST(DrawableObject, KindAndNames) {
    CTestDrawable d;
    EXPECT_TRUE(d.HasAllKindFlags(0x108000025ull));
    EXPECT_TRUE(d.IsKindOf("CDrawableObject"));
    EXPECT_TRUE(d.HasBuiltInColorGrading());
    EXPECT_TRUE(d.SupportsColorGrading());
    CTestContainer container;
    auto* o = container.AddTop(MakeDrawable(1, 0, 10));
    o->AssignDefaultName();
    EXPECT_EQ(container.NameCounters["CDrawableObject"], 1);
}

TEST(DrawableObject, ScaleTimings) {
    struct Case {
        int left, right, duration, newValue, oldValue, expectLeft, expectRight;
    };
    for (Case c :
         {Case{10, 4, 100, 5, 0, 10, 4}, Case{10, 4, 12, 1, 1, 10, 2}, Case{7, 7, 12, 1, 1, 5, 7},
          Case{5, 3, 100, 3, 2, 8, 4}, Case{0, 0, 100, 3, 1, 0, 0}}) {
        CTestDrawable d;
        d.SetDurationSimple(c.duration);
        d.GetMixBlock().LeftMix = c.left;
        d.GetMixBlock().RightMix = c.right;
        d.ScaleTimings(c.newValue, c.oldValue);
        EXPECT_EQ(d.GetLeftMix(), c.expectLeft) << c.left << "/" << c.right;
        EXPECT_EQ(d.GetRightMix(), c.expectRight) << c.left << "/" << c.right;
    }
}

// Each side's content is placed inside its mix. A side that no clip of its layer reaches into (a
// closing before a gap or a cut, an opening after one) has nothing drawn under it: its content
// reaches one frame out of the mix, so that the frame where it has the clip wholly away is not
// one of the mix's frames.
TEST(DrawableObject, TransitionsAreFittedToTheMix) {
    CTestLayerScene s;
    auto* d = s.Add(1, 30, 100);
    // Reaching into the opening's mix or the closing's (or, moved, ending or starting at the cut).
    auto* before = s.Add(2, 0, 40);
    auto* after = s.Add(3, 110, 50);
    struct Case {
        bool opening, alone;
        int start, length, expectStart, expectDuration;
    };
    for (Case c :
         {Case{false, false, 0, 100000000, 80, 20}, Case{false, false, 50000000, 0, 90, 1},
          Case{false, false, 25000000, 50000000, 85, 10}, Case{false, true, 0, 100000000, 80, 21},
          Case{false, true, 25000000, 50000000, 85, 11}, Case{true, false, 0, 100000000, 0, 20},
          Case{true, true, 0, 100000000, -1, 21}, Case{true, true, 25000000, 50000000, 4, 11}}) {
        SCOPED_TRACE(std::to_string(c.opening) + std::to_string(c.alone) + " " +
                     std::to_string(c.start) + "+" + std::to_string(c.length));
        before->SetStartTime(c.alone ? -10 : 0);
        after->SetStartTime(c.alone ? 130 : 110);
        auto t = MakeTransition(c.start, c.length);
        const auto given = std::optional(TransitionRef::Assign(t.Get()));
        if (c.opening) {
            d->SetMix(0, std::nullopt);
            d->SetMixTransitions(given, std::nullopt, "Wipe", "");
            d->SetMix(20, std::nullopt);
        } else {
            d->SetMix(std::nullopt, 0);
            d->SetMixTransitions(std::nullopt, given, "", "Wipe");
            d->SetMix(std::nullopt, 20);
        }
        EXPECT_EQ(ContentOf(*t)->GetStartTime(), c.expectStart);
        EXPECT_EQ(ContentOf(*t)->GetDuration(), c.expectDuration);
        EXPECT_EQ(t->Objects[0]->GetStartTime(), 30);
        EXPECT_EQ(t->Objects[0]->GetDuration(), 100);
        EXPECT_EQ(c.opening ? t->Objects[0]->GetLeftMix() : t->Objects[0]->GetRightMix(), 20);
        EXPECT_EQ(c.opening ? d->GetMixSettings()->LeftName : d->GetMixSettings()->RightName,
                  "Wipe");
    }
    // A null transition empties the name and keeps the duration.
    d->SetMixTransitions(std::nullopt, TransitionRef(), "", "x");
    EXPECT_EQ(d->GetMixSettings()->RightName, "");
    EXPECT_EQ(d->GetRightMix(), 20);
}

TEST(DrawableObject, FullCopiesOwnTheirTransitionsOutsideUndo) {
    CTestContainer container;
    auto* d = static_cast<CTestDrawable*>(container.AddTop(MakeDrawable(1, 0, 100)));
    auto t = MakeTransition(0, 100000000);
    d->SetMix(10, std::nullopt);
    d->SetMixTransitions(TransitionRef::Assign(t.Get()), std::nullopt, "Fade", "");

    ObjectRef copy = ObjectRef::Attach(d->Clone(0));
    auto* c = static_cast<CDrawableObject*>(copy.Get());
    EXPECT_NE(c->GetMixSettings()->LeftTransition.Get(), t.Get());
    EXPECT_EQ(c->GetMixSettings()->LeftName, "Fade");

    container.UndoSnapshot = true;
    ObjectRef snapshot = ObjectRef::Attach(d->Clone(0));
    EXPECT_EQ(static_cast<CDrawableObject*>(snapshot.Get())->GetMixSettings()->LeftTransition.Get(),
              t.Get());
    container.UndoSnapshot = false;

    t->FailCopies = true;
    ObjectRef failed = ObjectRef::Attach(d->Clone(0));
    EXPECT_EQ(static_cast<CDrawableObject*>(failed.Get())->GetMixSettings()->LeftName, "");

    ObjectRef partial = ObjectRef::Attach(d->Clone(1));
    EXPECT_EQ(static_cast<CDrawableObject*>(partial.Get())->GetMixSettings()->LeftTransition.Get(),
              t.Get());
}

TEST(DrawableObject, PlaybackFadesAreMadeOncePerPair) {
    RegisterTestObjectClasses();
    CTestContainer container;
    auto* d = static_cast<CTestDrawable*>(container.AddTop(MakeDrawable(1, 0, 100)));
    auto effect = ObjectRef::Attach(MakeObject(5, 0, 100));
    d->AddChild(effect.Get());
    d->GetMixBlock().FlagsMix = 1 | 2;
    d->SetMix(0, 15);
    d->PrepareForPlayback(1, false);
    ASSERT_EQ(d->GetChildren().GetObjects().size(), 2u) << "no fade-in with a mix-in of 0";
    CBaseObject* fadeOut = d->GetChildren().GetObjects()[1];
    EXPECT_EQ(fadeOut->GetClassId(), kClassAudioFadeOut);
    EXPECT_EQ(fadeOut->GetObjectId(), -3);
    EXPECT_EQ(fadeOut->GetStartTime(), 85);
    EXPECT_EQ(fadeOut->GetDuration(), 15);
    EXPECT_EQ(fadeOut->GetParentObject(), d);
    EXPECT_TRUE(fadeOut->GetBusyFlags()[0].load());

    d->SetMix(10, std::nullopt);
    d->PrepareForPlayback(1, false);
    d->PrepareForPlayback(1, false);
    const auto& children = d->GetChildren().GetObjects();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1]->GetObjectId(), -2);
    EXPECT_EQ(children[2]->GetObjectId(), -3);

    d->ReloadChangedResources(0);
    EXPECT_EQ(d->GetChildren().GetObjects().size(), 1u);
    EXPECT_FALSE(d->GetMixSettings()->TempFadeIn);
}
