/*
 * Tests the chain walk, duration changes inside a chain, the neighbour search and the hand-over of
 * a closing transition, on small layers built with CTestLayerScene. Objects are added by id,
 * start, length, mix-in and mix-out, so an overlap counts as a mix only where these numbers agree.
 * The hand-over tests install a fake catalogue through the global setter and take it out again at
 * the end.
 */
#include "model/objectbase/MixChain.h"

#include <gtest/gtest.h>

#include "model/objectbase/ObjectTestDoubles.h"

using namespace qc::objtest;

namespace {

// Copies the deque into a vector so that a whole chain can be compared with a literal list in one
// expectation.
std::vector<CBaseObject*> Members(const MixChain& c) {
    return {c.Members.begin(), c.Members.end()};
}

TransitionRef MakeTransition(int templateType) {
    auto t = TransitionRef::Attach(new CTestTransition());
    static_cast<CTestTransition*>(t.Get())->TemplateType = templateType;
    return t;
}

// Answers each request with whatever the test last put into Answer; an empty reference plays the
// part of a missing template.
struct FakeCatalogue : IMixTransitionCatalogue {
    TransitionRef Answer;
    std::vector<std::pair<CBaseObject*, std::string>> Asked;
    TransitionRef LoadTransition(CBaseObject* target, const std::string& name) override {
        Asked.emplace_back(target, name);
        return Answer;
    }
};

} // namespace

TEST(MixChain, ChainOfTwoIsBuiltFromEitherObject) {
    CTestLayerScene s;
    auto* a = s.Add(1, 0, 100, 0, 20);
    auto* b = s.Add(2, 80, 50, 20, 0);
    auto* c = s.Add(3, 200, 10);
    MixChain chain;
    // The first object ends at 100 and the second starts at 80, so the overlap of 20 equals both
    // facing mixes. The result is the object's index in the chain: 0 asked from a, 1 asked from b.
    EXPECT_EQ(BuildMixChain(a, &chain, false), 0);
    EXPECT_EQ(Members(chain), (std::vector<CBaseObject*>{a, b}));
    // The second object has no mix-out, so the walk ends without testing c, which is therefore
    // reported as After and not as blocking.
    EXPECT_EQ(chain.After, c);
    EXPECT_EQ(BuildMixChain(b, &chain, false), 1);
    EXPECT_EQ(Members(chain), (std::vector<CBaseObject*>{a, b}));
    EXPECT_EQ(chain.Before, nullptr);

    // Selected-only stops at an unselected neighbour, which then blocks.
    b->Select(1);
    EXPECT_EQ(BuildMixChain(b, &chain, true), -1);
    EXPECT_EQ(chain.PreviousBlocking, a);
}

TEST(MixChain, ForwardTestChecksTheNextMixInBackwardThePreviousMixOut) {
    CTestLayerScene s;
    auto* a = s.Add(1, 0, 100, 0, 20);
    auto* b = s.Add(2, 80, 50, 19, 0);
    MixChain chain;
    // The overlap is 20 but the second mix-in is 19. Going forwards that mix-in is compared and
    // fails; going backwards the first object's mix-out of 20 is compared and fits.
    EXPECT_EQ(BuildMixChain(a, &chain, false), -1);
    EXPECT_TRUE(chain.Members.empty());
    EXPECT_EQ(chain.NextBlocking, b);
    EXPECT_EQ(BuildMixChain(b, &chain, false), 1);
    EXPECT_EQ(Members(chain), (std::vector<CBaseObject*>{a, b}));
}

TEST(MixChain, NoChainWithoutLayerOrOwner) {
    CTestLayerScene s;
    // The three calls cover different early exits: an object in the container but on no layer, an
    // object without an owner, and a null pointer.
    auto* loose = s.container.AddTop(MakeDrawable(9, 0, 10));
    CTestDrawable alone;
    MixChain chain;
    EXPECT_EQ(BuildMixChain(loose, &chain, false), -1);
    EXPECT_EQ(BuildMixChain(&alone, &chain, false), -1);
    EXPECT_EQ(BuildMixChain(nullptr, &chain, false), -1);
}

// A lone object's closing transition is its own: it stays, cut down to a shorter object.
TEST(MixChain, LoneObjectChangesAloneAndKeepsItsClosingMix) {
    CTestLayerScene s;
    auto* a = s.Add(1, 0, 50, 0, 5);
    MixChain chain;
    EXPECT_EQ(BuildMixChain(a, &chain, false), -1);
    int d = 60;
    ChangeDurationInMixChain(&s.container, nullptr, &d, a);
    EXPECT_EQ(d, 60);
    EXPECT_EQ(a->GetDuration(), 60);
    EXPECT_EQ(a->GetRightMix(), 5);
    // Zero is no duration.
    d = 0;
    // The request is raised to one frame, and the closing mix of 5 is then cut to that length.
    ChangeDurationInMixChain(&s.container, nullptr, &d, a);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(a->GetDuration(), 1);
    EXPECT_EQ(a->GetRightMix(), 1);

    // Growing stops at the next object's start, with or without a closing transition facing it.
    for (int out : {0, 1}) {
        SCOPED_TRACE(out);
        CTestLayerScene t;
        auto* b = t.Add(1, 0, 1, 0, out);
        auto* next = t.Add(2, 70, 10);
        d = 500;
        ChangeDurationInMixChain(&t.container, nullptr, &d, b);
        EXPECT_EQ(d, 70);
        EXPECT_EQ(b->GetDuration(), 70);
        EXPECT_EQ(b->GetRightMix(), out);
        EXPECT_EQ(next->GetStartTime(), 70);
        EXPECT_EQ(next->GetLeftMix(), 0);
    }
}

TEST(MixChain, ChangeDurationKeepsOverlapsConsistent) {
    struct Case {
        const char* what;
        int member; // 0 first, 1 second
        int requested;
        int duration, firstOut, secondIn; // afterwards
    };
    // a: 0..100 mix-out 20; b: 80..130 mix-in 20; c: 150..160 without mixes.
    const Case cases[] = {
        {"first grows into the second", 0, 110, 110, 30, 30},
        {"first grows at most to one frame before the second's mix-out end", 0, 1000, 129, 49, 49},
        {"first shrinks and the overlap shrinks", 0, 90, 90, 10, 10},
        {"last grows up to the next object's start", 1, 1000, 70, 20, 20},
        {"last shrinks but stays one frame over the previous mix-out", 1, 10, 21, 20, 20},
    };
    // The scene is built anew for each case because a change rewrites the mixes of both objects.
    // In the request for 1000, the third object's start first limits the length to 150, then the
    // second object's end limits it to 129, which makes the overlap 129 - 80 = 49.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestLayerScene s;
        auto* a = s.Add(1, 0, 100, 0, 20);
        auto* b = s.Add(2, 80, 50, 20, 0);
        s.Add(3, 150, 10);
        CBaseObject* target = c.member == 0 ? static_cast<CBaseObject*>(a) : b;
        int d = c.requested;
        ChangeDurationInMixChain(&s.container, nullptr, &d, target);
        EXPECT_EQ(target->GetDuration(), c.duration);
        EXPECT_EQ(d, c.duration);
        EXPECT_EQ(a->GetRightMix(), c.firstOut);
        EXPECT_EQ(b->GetLeftMix(), c.secondIn);
        EXPECT_EQ(b->GetRightMix(), 0);
    }
}

TEST(MixChain, DurationAppliedToTheSelectedChain) {
    CTestLayerScene s;
    auto* a = s.Add(1, 0, 100, 0, 20);
    auto* b = s.Add(2, 80, 50, 20, 0);
    a->Select(1);
    b->Select(1);
    std::vector<CBaseObject*> done;
    int d = 90;
    // The first object shrinks to 0..90, which cuts the overlap to 10. The second then grows from
    // 50 to 90 frames at its unchanged start of 80, so its mix-in stays at 10.
    b->ApplyDurationToSelection({a, b}, &done, &d);
    EXPECT_EQ(done, (std::vector<CBaseObject*>{a, b}));
    EXPECT_EQ(a->GetDuration(), 90);
    EXPECT_EQ(a->GetRightMix(), 10);
    EXPECT_EQ(b->GetLeftMix(), 10);
    EXPECT_EQ(b->GetDuration(), 90);
    EXPECT_EQ(d, 90);
}

TEST(MixChain, FindMixNeighboursSkipsObjectsWithoutMixBlock) {
    CTestLayerScene s;
    // A plain object overlapping both ends has no mix block.
    s.container.AddTop(MakeObject(8, 40, 60), s.layer);
    // The object under test spans 50..80. Of the two that end before it, the one starting at 20
    // must win over the one starting at 0. The nearest candidates are added ahead of the
    // overlapping ones because the search stops once both overlaps are found.
    s.Add(1, 0, 10);
    auto* nearBefore = s.Add(2, 20, 10);
    s.Add(6, 120, 10);
    auto* nearAfter = s.Add(7, 100, 50); // starts before 6: the earliest wins
    auto* previous = s.Add(3, 35, 20);
    auto* t = s.Add(4, 50, 30);
    auto* next = s.Add(5, 75, 20);
    MixNeighbours n;
    ASSERT_TRUE(t->FindMixNeighbours(&n));
    EXPECT_EQ(n.Previous, previous);
    EXPECT_EQ(n.Next, next);
    EXPECT_EQ(n.PreviousNearest, nearBefore);
    EXPECT_EQ(n.NextNearest, nearAfter);

    CBaseObject* plain = s.container.FindObjectByID(8);
    // The outputs are cleared before the early return, so the neighbours found by the first search
    // must not survive the failed one.
    EXPECT_FALSE(plain->FindMixNeighbours(&n));
    EXPECT_EQ(n.Previous, nullptr);
}

TEST(MixChain, MixOutTransitionHandedToTheNextObject) {
    auto catalogue = std::make_shared<FakeCatalogue>();
    struct Case {
        const char* what;
        int outType;
        const char* nextName;
        bool nextHasTransition;
        bool catalogueInstalled;
        bool catalogueAnswers;
        const char* expectedName; // null: unchanged
        bool expectTransition;
    };
    // The geometry is the same in each row, an overlap of 20 with matching mixes, so only the
    // type, the names and the catalogue decide the result. In the last row the fake would have an
    // answer but is not installed.
    const Case cases[] = {
        {"same name: nothing", 2, "Wipe", true, true, true, nullptr, true},
        {"not a template: nothing", 0, "Fade", true, true, true, nullptr, true},
        {"type 1 removes the mix-in", 1, "Fade", true, true, true, "", false},
        {"catalogue loads the template", 2, "", false, true, true, "Wipe", true},
        {"missing template removes", 2, "Fade", true, true, false, "", false},
        {"no catalogue removes", 2, "Fade", true, false, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestLayerScene s;
        auto* a = s.Add(1, 0, 100, 0, 20);
        auto* b = s.Add(2, 80, 50, 20, 0);
        // Sets only the closing side; std::nullopt leaves the opening side of the first object
        // alone.
        a->SetMixTransitions(std::nullopt, MakeTransition(c.outType), "", "Wipe");
        TransitionRef bOld = c.nextHasTransition ? MakeTransition(2) : TransitionRef();
        if (c.nextHasTransition)
            b->SetMixTransitions(bOld, std::nullopt, c.nextName, "");
        catalogue->Answer = c.catalogueAnswers ? MakeTransition(2) : TransitionRef();
        SetMixTransitionCatalogue(c.catalogueInstalled ? catalogue : nullptr);
        a->CopyMixTransitionToNext(b);
        const MixSettings& m = b->GetMixBlock();
        EXPECT_EQ(m.LeftName, c.expectedName ? c.expectedName : c.nextName);
        EXPECT_EQ(bool(m.LeftTransition), c.expectTransition);
        // Comparing the references shows that the next object and the first object's mix block
        // hold the very project the catalogue returned.
        if (c.expectedName && c.expectTransition) {
            EXPECT_EQ(m.LeftTransition, catalogue->Answer);
            // Later hand-overs reuse the loaded project.
            EXPECT_EQ(a->GetMixBlock().NeighbourTransition, catalogue->Answer);
        }
    }
    // The catalogue is global, so it is removed here to keep it from reaching other tests in the
    // same process.
    SetMixTransitionCatalogue(nullptr);
}

TEST(MixChain, NoHandOverUnlessBothMixesMeet) {
    CTestLayerScene s;
    auto* a = s.Add(1, 0, 100, 0, 20);
    auto* b = s.Add(2, 80, 50, 19, 0);
    // Type 1 would remove the next object's opening transition if the hand-over ran, so the name
    // that stays shows that the unequal mixes stopped it.
    a->SetMixTransitions(std::nullopt, MakeTransition(1), "", "Wipe");
    b->SetMixTransitions(MakeTransition(2), std::nullopt, "Fade", "");
    a->CopyMixTransitionToNext(b);
    EXPECT_EQ(b->GetMixBlock().LeftName, "Fade");
    // An object that is not a CDrawableObject is tried as target and as source; both calls must
    // simply return. It belongs to no scene, so the test releases it itself.
    auto* plain = MakeObject(3, 80, 10);
    a->CopyMixTransitionToNext(plain);
    plain->CopyMixTransitionToNext(a);
    plain->Release();
}
