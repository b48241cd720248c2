/*
 * Checks how objects behave on the canvas with test doubles in place of the container, project and
 * editor. Most cases build a small tree, bind it to a container, change one thing and compare
 * rectangles, links or states with values worked out by hand. Helpers add top-level objects and
 * children without touching the stored links, so a test that depends on links first calls
 * UpdateMotionLinks. The remaining cases cover rotation, cursors, hit tests, resources,
 * visibility, frame drawing and property names.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "model/objectbase/ObjectTestDoubles.h"

using namespace qc::objtest;

namespace {

// A LUT or a picture resource.
class FakeResource : public IResource {
public:
    // The kind is what SetResource looks at, so a resource with nothing but a kind is enough to be
    // accepted or refused.
    explicit FakeResource(int kind) : m_Kind(kind) {}
    int GetKind() const override { return m_Kind; }

private:
    int m_Kind;
};
ResourceRef MakeResource(int kind) {
    return ResourceRef::Attach(new FakeResource(kind));
}

// A rich text object that can be edited in place.
class CTestText : public CTestDrawable {
public:
    CTestText() { SetClassId(kClassRichText); }
    bool Editing = false;
    bool IsTextEditedInPlace() const override { return Editing; }
};

// The rectangle is set before the object joins the container, so no container takes part in that
// change. The time range given is 0 to 100.
CTestDrawable* AddDrawable(CTestContainer& c, int id, double l, double t, double r, double b) {
    auto* d = MakeDrawable(id, 0, 100);
    d->SetRect(l, t, r, b);
    c.AddTop(d);
    return d;
}

// A child object or effect with an id at a rectangle.
template <class T> T* AddChildAt(CBaseObject* parent, T* child, int id, const CRectD& r) {
    child->SetObjectId(id);
    // The base version is used so that placing the child leaves its link alone; the tests decide
    // when links are measured.
    child->CDiagramEntity::SetRect(r.left, r.top, r.right, r.bottom);
    parent->AddChild(child);
    // Drops the reference from creation. The parent then keeps the child alive, so the returned
    // pointer is good only as long as the parent holds it.
    child->Release();
    return child;
}

} // namespace

TEST(ObjectGeometry, RotateAngleIsStoredInHundredthsWithItsSign) {
    const struct {
        double degrees;
        int stored;
    } cases[] = {{-90.004, -9000}, {725, 500}, {-725, -500}, {359.996, 0}, {1e300, 0}};
    // In the table -90.004 loses its fraction of a hundredth, 725 wraps to 5 degrees, -725 keeps
    // its sign, and 359.996 rounds up to a full turn and becomes 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        CTestDrawable d;
        d.SetRotateAngle(c.degrees);
        const int stored = d.GetBaseEffectsParams()->GetRotateAngle100();
        // The remainder of so large a number is not worked out here, only bounded below a full
        // turn; the 0 in its table row is not used.
        if (c.degrees == 1e300)
            EXPECT_LT(std::abs(stored), 36000);
        else
            EXPECT_EQ(stored, c.stored);
    }
    CTestDrawable d;
    d.SetRotateAngle(30);
    // The count taken before the two bad angles shows that they neither change the stored value
    // nor invalidate anything.
    const int calls = d.InvalidateCalls;
    d.SetRotateAngle(std::nan(""));
    d.SetRotateAngle(INFINITY);
    EXPECT_EQ(d.GetBaseEffectsParams()->GetRotateAngle100(), 3000);
    EXPECT_EQ(d.InvalidateCalls, calls);
}

// The editor's rotation field is told of every stored angle, with the caller's notify flag.
TEST(ObjectGeometry, RotateAngleUpdatesTheEditorsRotationItem) {
    CTestContainer container;
    CRecordingFrameEditor editor;
    container.Editor = &editor;
    // The object has to be in a container that has an editor, because the rotation item is reached
    // through the editor's frame.
    auto* d = static_cast<CTestDrawable*>(container.AddTop(MakeDrawable(1, 0, 10)));
    d->SetRotateAngle(45); // the canvas's form
    d->SetRotateAngle(-90, false);
    d->SetRotateAngle(std::nan("")); // nothing stored, nothing shown
    using Seen = std::vector<std::pair<CBaseObject*, bool>>;
    // Two entries for three calls: the NaN angle returns before the frame is told. The first call
    // leaves out the flag and is seen as true.
    EXPECT_EQ(editor.Frame.RotationItems, (Seen{{d, true}, {d, false}}));
    EXPECT_EQ(d->GetBaseEffectsParams()->GetRotateAngle100(), -9000);
    CTestDrawable loose; // no editor: stored all the same
    loose.SetRotateAngle(10);
    EXPECT_EQ(loose.GetBaseEffectsParams()->GetRotateAngle100(), 1000);
}

TEST(ObjectGeometry, HandleCursorsFollowTheRotation) {
    struct Case {
        double angle;
        int hit;
        EntityCursor cursor;
    };
    // Positive angles turn clockwise on the screen. At 45 degrees the top handle points
    // north-east, hence NESW; at 90 it points east, hence WE, or resource 315 for its rotation
    // handle. Codes 11 and 25 belong to no handle and give the default cursor.
    const Case cases[] = {
        {0, HitTop, {CursorKind::SizeNS, 0}},
        {0, HitTopLeft, {CursorKind::SizeNWSE, 0}},
        {0, HitTopRight, {CursorKind::SizeNESW, 0}},
        {0, HitRight, {CursorKind::SizeWE, 0}},
        {0, HitBody, {CursorKind::SizeAll, 0}},
        {90, HitTop, {CursorKind::SizeWE, 0}},
        {90, HitTopLeft, {CursorKind::SizeNESW, 0}},
        {90, HitLeft, {CursorKind::SizeNS, 0}},
        {90, HitBody, {CursorKind::SizeAll, 0}},
        {45, HitTop, {CursorKind::SizeNESW, 0}},
        {0, HitRotateTop, {CursorKind::Resource, 317}},
        {0, HitRotateBottomRight, {CursorKind::Resource, 312}},
        {90, HitRotateTop, {CursorKind::Resource, 315}},
        {90, HitRotateLeft, {CursorKind::Resource, 317}},
        {90, 11, {}},
        {90, 25, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " / " << c.hit);
        CTestDrawable d;
        // The box is not square on purpose: the corner cursors must come from the bisector of the
        // two edges, not from the diagonal of the box.
        d.SetRect(0, 0, 40, 20);
        d.SetRotateAngle(c.angle);
        EXPECT_EQ(d.GetCursor(c.hit, 0, nullptr), c.cursor);
    }
}

TEST(ObjectGeometry, DegenerateOutlineGivesNoHandleCursor) {
    CTestDrawable d;
    // The minimum size is lifted so that the rectangle can really have no width.
    d.SetMinimumSize({0, 0});
    d.SetRect(10, 10, 10, 30); // no width
    d.SetRotateAngle(30);
    // The top and bottom edges have length 0 and so no direction. The top-left corner needs the
    // top edge as well as the left one, so it fails too.
    EXPECT_EQ(d.GetCursor(HitTop, 0, nullptr), EntityCursor{});
    EXPECT_EQ(d.GetCursor(HitTopLeft, 0, nullptr), EntityCursor{});
    EXPECT_EQ(d.GetCursor(HitRotateBottom, 0, nullptr), EntityCursor{});
    // The long edges still have a direction.
    EXPECT_NE(d.GetCursor(HitLeft, 0, nullptr), EntityCursor{});
}

// Grouped objects are tested against the rotated outline and answer only body or nothing, while
// ungrouped ones go to the base class with its handles.
TEST(ObjectGeometry, GroupedObjectsHitOnlyInsideTheirOutline) {
    CTestDrawable d;
    d.SetRect(0, 0, 100, 100);
    d.SetGroup(1);
    d.SetRotateAngle(45); // a diamond reaching from about -20.7 to 120.7
    const RECT r{0, 0, 100, 100};
    EXPECT_EQ(d.GetHitCodeInRect({50, 50}, r, nullptr), HitBody);
    // The top corner of the diamond is at (50, -20.7), so this point hits although it lies outside
    // the rectangle passed in.
    EXPECT_EQ(d.GetHitCodeInRect({50, -15}, r, nullptr), HitBody); // near the top corner
    // The distances from the centre add up to 48 + 48 = 96, more than the 70.7 the diamond
    // reaches.
    EXPECT_EQ(d.GetHitCodeInRect({2, 2}, r, nullptr), HitNone);    // box corner outside the diamond
    EXPECT_EQ(d.GetHitCodeInRect({98, 98}, r, nullptr), HitNone);
    // Unrotated and grouped: the rectangle, without handles.
    d.SetRotateAngle(0);
    // The outline takes in its left and top edges but not the right one, so (0,0) hits and
    // (100,50) does not.
    EXPECT_EQ(d.GetHitCodeInRect({0, 0}, r, nullptr), HitBody);
    EXPECT_EQ(d.GetHitCodeInRect({100, 50}, r, nullptr), HitNone);
    // Ungrouped: the entity's own handles.
    d.SetGroup(0);
    EXPECT_EQ(d.GetHitCodeInRect({0, 0}, r, nullptr), HitTopLeft);
}

TEST(ObjectGeometry, MovingTheOpenedGroupMovesOnlyItsEffects) {
    // The same move is made twice, once as an ordinary change and once with the group as the
    // container's active object.
    for (bool opened : {false, true}) {
        SCOPED_TRACE(opened);
        CTestContainer c;
        auto* group = c.AddTop(new CTestSprite());
        group->SetObjectId(1);
        group->SetRect(0, 0, 100, 100);
        auto* effect = AddChildAt(group, MakeVideoEffect(1300), 2, {0, 0, 100, 100});
        auto* child = AddChildAt(group, MakeDrawable(3, 0, 10), 3, {10, 10, 20, 20});
        c.Bind(group);
        // Measures the links at the starting place; the child gets 0.1 to 0.2 both ways. Without
        // this call the closed group would have no fractions to place its child by.
        group->UpdateMotionLinks(nullptr);
        if (opened)
            c.Active = group;
        group->SetRect(50, 0, 150, 100);
        EXPECT_EQ(effect->GetRectF(), (CRectD{50, 0, 150, 100}));
        if (opened) {
            EXPECT_EQ(child->GetRectF(), (CRectD{10, 10, 20, 20}));
            // The child stayed at 10 while the group's left edge went to 50, so its link is (10 -
            // 50) / 100.
            EXPECT_DOUBLE_EQ(child->GetRelativeRect().left, -0.4);
        } else {
            // The link of 0.1 to 0.2 is applied to the new range 50 to 150, so the child moves by
            // the same 50 as the group.
            EXPECT_EQ(child->GetRectF(), (CRectD{60, 10, 70, 20}));
        }
    }
}

TEST(ObjectGeometry, MovingTheTrajectoryDragsItsOwner) {
    CTestContainer c;
    auto* owner = AddDrawable(c, 1, 0, 0, 100, 50);
    auto* point = AddChildAt(owner, MakeDrawable(3, 0, 10), 3, {20, 20, 30, 30});
    auto* trajectory = AddChildAt(owner, new CTestMoveEffectEx(), 2, {0, 0, 100, 50});
    c.Bind(owner);
    owner->UpdateMotionLinks(nullptr);
    // The centre moves by 10, which becomes the owner's shift. The other child has a left fraction
    // of 0.2 and so goes from 20 to 10 + 0.2 * 100 = 30.
    trajectory->SetRect(10, 0, 110, 50);
    EXPECT_EQ(owner->GetRectF(), (CRectD{10, 0, 110, 50}));
    EXPECT_EQ(point->GetRectF(), (CRectD{30, 20, 40, 30}));
    EXPECT_EQ(trajectory->GetRelativeRect(), (CRectD{0, 0, 1, 1}));
    // Only a lower bound, as the test does not fix how often the path is rebuilt during one move.
    EXPECT_GE(trajectory->Rebuilds, 1);
}

TEST(ObjectGeometry, RectangleChangesDuringLoadMoveOnlyTheObject) {
    CTestContainer c;
    auto* owner = AddDrawable(c, -1, 0, 0, 100, 50); // no id yet
    auto* child = AddChildAt(owner, MakeDrawable(3, 0, 10), 3, {20, 20, 30, 30});
    c.Bind(owner);
    // With the id still -1, SetRect stops after storing the rectangle, so the child does not
    // follow.
    owner->SetRect(10, 0, 110, 50);
    EXPECT_EQ(child->GetRectF(), (CRectD{20, 20, 30, 30}));
}

TEST(ObjectGeometry, FitToParentAndToTheFrame) {
    CTestContainer c;
    auto* owner = AddDrawable(c, 1, 5, 6, 70, 80);
    auto* child = AddChildAt(owner, MakeDrawable(3, 0, 10), 3, {20, 20, 30, 30});
    c.Bind(owner);
    child->FitToParent();
    EXPECT_EQ(child->GetRectF(), (CRectD{5, 6, 70, 80}));
    // The parent's link is updated as part of the move: a child that fills its parent has the full
    // unit rectangle.
    EXPECT_EQ(child->GetRelativeRect(), (CRectD{0, 0, 1, 1}));
    // Without a parent the object takes the project's size, here 1920 x 1080. The child follows
    // because its link covers the whole owner.
    owner->FitToParent();
    EXPECT_EQ(owner->GetRectF(), (CRectD{0, 0, 1920, 1080}));
    EXPECT_EQ(child->GetRectF(), (CRectD{0, 0, 1920, 1080}));
}

TEST(ObjectGeometry, TransformedOutlineUndoesTheRotation) {
    CTestDrawable d;
    d.SetRect(0, 0, 40, 20);
    d.SetRotateAngle(30);
    std::vector<CPointD> points;
    // Flag 0 gives the four corners, already turned by 30 degrees. Their mean is the rotation
    // centre, which is what the way back relies on.
    d.GetOutline(1.0, d.GetRectF(), &points, 0);
    // Has to stop the test on failure, since the loop below indexes four points.
    ASSERT_EQ(points.size(), 4u);
    CRectD r = d.GetRectF();
    EXPECT_TRUE(d.GetTransformedOutline(1.0, &r, &points, 0));
    // The corners come back in outline order, clockwise from the top-left; the comparison allows
    // for rounding in sin and cos.
    const CPointD expected[] = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-9);
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-9);
    }
    // Effects leave the points alone.
    std::vector<CPointD> untouched{{1, 2}};
    CBaseObject* effect = MakeVideoEffect(1300);
    EXPECT_TRUE(effect->GetTransformedOutline(1.0, &r, &untouched, 0));
    EXPECT_EQ(untouched, (std::vector<CPointD>{{1, 2}}));
    effect->Release();
}

TEST(ObjectGeometry, RotateRectBoundsOutward) {
    std::int32_t x, y, w, h;
    // A quarter turn about the centre of a 4096 x 8192 rectangle swaps its sides exactly.
    ASSERT_TRUE(RotateRect(90, 2048, 4096, 0, 0, 4096, 8192, &x, &y, &w, &h));
    // The half sizes 2048 and 4096 change places around the centre (2048, 4096): x starts at 2048
    // - 4096 and y at 4096 - 2048. The exact numbers also show that rounding outward adds no extra
    // unit.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({-2048, 2048, 8192, 4096}));
    // Forty-five degrees: the box covers the diagonal, rounded outward.
    ASSERT_TRUE(RotateRect(45, 50, 50, 0, 0, 100, 100, &x, &y, &w, &h));
    // The corners reach 70.71 from the centre, so the box runs from -20.71 to 120.71 and is
    // widened to -21 and 121.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({-21, -21, 142, 142}));
    // The start fits into 32 bits but the right edge, 1000 further on, does not. The quarter turn
    // in the next line moves the same excess to the bottom edge.
    EXPECT_FALSE(RotateRect(0, 0, 0, INT32_MAX - 10, 0, 1000, 1000, &x, &y, &w, &h));
    EXPECT_FALSE(RotateRect(90, 0, 0, INT32_MAX - 10, 0, 1000, 1000, &x, &y, &w, &h));
    EXPECT_FALSE(RotateRect(std::nan(""), 0, 0, 0, 0, 10, 10, &x, &y, &w, &h));
}

TEST(ObjectGeometry, ImageRectRotatesUnlessTheTextIsEdited) {
    CTestText t;
    t.SetRect(0, 0, 10, 20);
    // The picture rectangle is in 1/4096 pixel, so these numbers describe 10 x 20 pixels at the
    // origin.
    t.SetPreparedPicture({nullptr, 0, 0, 10 * 4096, 20 * 4096, 0});
    const ImageRect plain{0, 0, 10 * 4096, 20 * 4096};
    EXPECT_EQ(t.GetImageRect(true), plain);
    t.SetRotateAngle(90);
    // One pixel more on each side, then the quarter turn about (5, 10).
    const ImageRect turned{-6 * 4096, 4 * 4096, 22 * 4096, 12 * 4096};
    // With the margin the picture spans -1..11 by -1..21, which is 6 and 11 away from the centre
    // (5, 10). The turn swaps them: x from 5 - 11 = -6 with width 22, y from 10 - 6 = 4 with
    // height 12.
    EXPECT_EQ(t.GetImageRect(true), turned);
    EXPECT_EQ(t.GetImageRect(false), plain);
    // The angle stays at 90; only the editing state makes the rectangle plain again.
    t.Editing = true;
    EXPECT_EQ(t.GetImageRect(true), plain);
}

TEST(ObjectGeometry, LutSlotTakesOnlyLuts) {
    CTestDrawable d;
    const ResourceRef lut = MakeResource(IResource::kLut);
    // Gives the buffered image a size, so that its release shows up below as a width of 0.
    d.GetBufferedImage().CreateIfNeeded(2, 2, 32, true);
    // The generation is read beforehand because setting a LUT has to make the tables built from
    // the previous one out of date.
    const int generation = d.GetBaseEffectsParams()->GetLutCacheGeneration();
    EXPECT_TRUE(d.SetResource(0, lut));
    EXPECT_EQ(d.GetResource(0), lut);
    EXPECT_EQ(d.GetBufferedImage().Width(), 0);
    EXPECT_GT(d.GetBaseEffectsParams()->GetLutCacheGeneration(), generation);
    // The object has a single slot, so 0 is both the first and the last index. Refused indices
    // leave the LUT in place.
    EXPECT_FALSE(d.SetResource(-1, lut));
    EXPECT_FALSE(d.SetResource(1, lut));
    EXPECT_EQ(d.GetResource(0), lut);
    // A picture is refused and clears the LUT; null clears it too.
    EXPECT_FALSE(d.SetResource(0, MakeResource(IResource::kImage)));
    EXPECT_FALSE(d.GetResource(0));
    EXPECT_TRUE(d.SetResource(0, lut));
    EXPECT_TRUE(d.SetResource(0, {}));
    EXPECT_FALSE(d.GetResource(0));

    // Slot 1 is refused, which makes the whole call false, yet slot 0 is still filled; the
    // HasResource check below depends on that.
    const std::vector<int> slots{0, 1};
    EXPECT_FALSE(d.SetResourceInSlots(&slots, lut));
    EXPECT_TRUE(d.SetResourceInSlots(nullptr, lut));
    EXPECT_TRUE(d.HasResource(lut.Get(), false));
    CTestDrawable parent;
    auto* child = MakeDrawable(2, 0, 1);
    parent.AddChild(child);
    child->Release();
    child->SetResource(0, lut);
    // The parent's own slot is empty, so the LUT is found only when children are searched.
    EXPECT_FALSE(parent.HasResource(lut.Get(), false));
    EXPECT_TRUE(parent.HasResource(lut.Get(), true));
}

TEST(ObjectGeometry, ContainerMoveTakesTheLibrarysItems) {
    // Recognises a single resource as its own by address and accepts anything else as new,
    // remembering it in Added for the comparison.
    struct Library : IResourceLibrary {
        ResourceRef Own, Added;
        bool GetModifiedFlag() const override { return false; }
        void SetModifiedFlag(bool) override {}
        ResourceRef FindOwnResource(const IResource* r) const override {
            return Own.Get() == r ? Own : ResourceRef();
        }
        ResourceRef AddResource(const ResourceRef& r, bool* addedNew) override {
            *addedNew = true;
            Added = r;
            return r;
        }
    };
    // The clone is a separate object whose Changed flag starts out false, so a true flag later
    // must come from the move into the container.
    struct CopyableLut : FakeResource {
        CopyableLut() : FakeResource(kLut) {}
        bool Changed = false;
        ResourceRef CloneResource() const override {
            return ResourceRef::Attach(new CopyableLut());
        }
        void SetChanged(bool c) override { Changed = c; }
    };
    // The next three types exist to link container, scene, project and library, so that an object
    // placed in the container finds this library.
    struct LibProject : CTestProject {
        std::shared_ptr<Library> Lib = std::make_shared<Library>();
        std::shared_ptr<IResourceLibrary> GetResourceLibrary() const override { return Lib; }
    };
    struct LibScene : CTestScene {
        LibProject P;
        IProject* GetProject() const override { return const_cast<LibProject*>(&P); }
    };
    struct Container : CTestContainer {
        LibScene S;
        IScene* GetScene() const override { return const_cast<LibScene*>(&S); }
    } target;

    auto* d = MakeDrawable(1, 0, 10);
    auto* child = MakeDrawable(2, 0, 10);
    d->AddChild(child);
    child->Release();
    const auto foreign = ResourceRef::Attach(new CopyableLut());
    d->SetResource(0, foreign);
    child->SetResource(0, foreign);

    // With resources kept, the container still reaches the child, but the foreign LUT is neither
    // cloned nor replaced.
    d->SetContainerRecursive(&target, true, true); // resources kept
    EXPECT_EQ(d->GetResource(0), foreign);
    EXPECT_EQ(child->GetParent(), &target);

    // Now the two objects take different ways: the parent still holds the foreign LUT and needs a
    // copy, while the child holds the item the library knows as its own.
    target.S.P.Lib->Own = ResourceRef::Attach(new CopyableLut());
    child->SetResource(0, target.S.P.Lib->Own);
    d->SetContainerRecursive(&target, false, true);
    // The cast holds because the library hands back the very clone it was given, and that clone is
    // a CopyableLut.
    auto* added = static_cast<CopyableLut*>(d->GetResource(0).Get());
    EXPECT_NE(added, foreign.Get());
    EXPECT_EQ(added, target.S.P.Lib->Added.Get());
    EXPECT_TRUE(added->Changed);
    EXPECT_EQ(child->GetResource(0), target.S.P.Lib->Own); // already the library's
    d->Release();
}

TEST(ObjectGeometry, VisibilityStepMarksChangesOnce) {
    CTestContainer c;
    auto* parent = AddDrawable(c, 1, 0, 0, 10, 10);
    auto* child = AddChildAt(parent, MakeDrawable(2, 0, 100), 2, {0, 0, 1, 1});
    c.Bind(parent);
    struct Step {
        int time;
        std::uint8_t parentState, childState;
    };
    // Times 5 and 6 are inside the range: 5 marks the change to shown and 1 the steady state.
    // Times 200 and 201 are past the end and give 6, then 2. Going back to 7 marks a change again.
    const Step steps[] = {{5, 5, 5}, {6, 1, 1}, {200, 6, 6}, {201, 2, 2}, {7, 5, 5}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        c.CurrentTime = s.time;
        parent->StepVisibility(true);
        EXPECT_EQ(parent->GetVisibilityState(), s.parentState);
        EXPECT_EQ(child->GetVisibilityState(), s.childState);
    }
    // A hidden parent hides the child even inside its time.
    parent->StepVisibility(false);
    // The last step of the table left the child at 5, so the parent's hiding counts as a change
    // and gives 6 rather than 2.
    EXPECT_EQ(child->GetVisibilityState(), 6);
}

TEST(ObjectGeometry, TreeLookUps) {
    auto* root = MakeObject(1, 0, 10);
    auto* a = AddChildAt(root, MakeObject(2, 0, 10), 2, {});
    auto* b = AddChildAt(root, MakeObject(3, 0, 10), 3, {});
    auto* deep = AddChildAt(b, MakeObject(4, 0, 10), 4, {});
    EXPECT_EQ(a->GetIndexInParent(), 0);
    EXPECT_EQ(b->GetIndexInParent(), 1);
    EXPECT_EQ(root->GetIndexInParent(), -1);
    // Null is no one's ancestor, so the climb goes on to the root. With root as the limit it stops
    // one level below, at b.
    EXPECT_EQ(deep->GetAncestorBelow(nullptr), root);
    EXPECT_EQ(deep->GetAncestorBelow(root), b);
    EXPECT_EQ(deep->GetAncestorBelow(b), deep);
    EXPECT_TRUE(root->ContainsDescendant(deep));
    EXPECT_FALSE(a->ContainsDescendant(deep));
    EXPECT_FALSE(AsMovePointEffect(a));
    // The other objects in this test are of neither effect class; this one has the class one
    // function looks for and the other refuses.
    CTestMovePoint point;
    EXPECT_EQ(AsMovePointEffect(&point).Get(), &point);
    EXPECT_FALSE(AsColorTwistEffect(&point));
    // The children were released when they were added, so letting go of the root lets go of the
    // tree.
    root->Release();
}

TEST(ObjectGeometry, SelectionFrameStrokesTheOutlineAndHandles) {
    // Puts the four bytes together one by one, first byte lowest, so the value does not depend on
    // the machine's byte order.
    const auto pixel = [](CBufferedImage& image, int x, int y) {
        const std::uint8_t* p = image.GetBits() + y * image.Stride() + x * 4;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    };
    // A background that is neither black nor white makes both the frame and the black inside of
    // the handles stand out.
    constexpr std::uint32_t kGrey = 0xFF808080;
    for (int group : {0, 1}) {
        SCOPED_TRACE(group);
        CBufferedImage image;
        ASSERT_EQ(image.CreateIfNeeded(80, 80, 32, true), 1);
        image.Fill(kGrey);
        CTestDrawable d;
        d.SetRect(10, 10, 70, 70);
        d.SetGroup(group);
        d.DrawSelectionFrame(image, RECT{10, 10, 70, 70});
        // The points on the edges are chosen between handles, so they prove that the outline
        // itself is drawn.
        EXPECT_NE(pixel(image, 32, 10), kGrey); // on the top edge between two handles
        EXPECT_NE(pixel(image, 70, 52), kGrey); // on the right edge
        EXPECT_EQ(pixel(image, 40, 40), kGrey); // inside
        EXPECT_EQ(pixel(image, 5, 40), kGrey);  // outside
        // The inside of the top-left and right handles is black only for ungrouped objects.
        EXPECT_EQ(pixel(image, 12, 12) == 0xFF000000, group == 0);
        // The point (72,42) is beyond the right edge at 70, because a handle extends past the
        // outline.
        EXPECT_EQ(pixel(image, 72, 42) == 0xFF000000, group == 0);
    }
    // An image shifted by its origin gets the same frame shifted.
    CBufferedImage shifted;
    ASSERT_EQ(shifted.CreateIfNeeded(80, 80, 32, true), 1);
    shifted.Fill(kGrey);
    shifted.SetOrigin(10, 10);
    CTestDrawable d;
    d.SetRect(10, 10, 70, 70);
    d.DrawSelectionFrame(shifted, RECT{10, 10, 70, 70});
    // With an origin of (10,10), the pixel (2,2) is the canvas point (12,12), which was inside the
    // top-left handle above.
    EXPECT_EQ(pixel(shifted, 2, 2), 0xFF000000u);
    // Without pixels nothing is drawn.
    CBufferedImage empty;
    // Passes if the call returns; there are no pixels to compare.
    d.DrawSelectionFrame(empty, RECT{10, 10, 70, 70});
    // The edit frame is the outline alone.
    CBufferedImage edited;
    ASSERT_EQ(edited.CreateIfNeeded(80, 80, 32, true), 1);
    edited.Fill(kGrey);
    d.DrawEditFrame(edited, RECT{10, 10, 70, 70});
    EXPECT_NE(pixel(edited, 32, 10), kGrey);
    // These are the two places that are black with the selection frame of an ungrouped object;
    // here they must stay grey.
    EXPECT_EQ(pixel(edited, 12, 12), kGrey);
    EXPECT_EQ(pixel(edited, 72, 42), kGrey);
}

TEST(ObjectGeometry, PropertyNameMustMatchExactly) {
    // The names include a longer one, one in another case and a shortened one, so neither a prefix
    // match nor a match that ignores case would pass.
    for (const char* name : {"CompositionModeX", "compositionmode", "CompositionMod", ""}) {
        SCOPED_TRACE(name);
        CTestDrawable d;
        const int before = d.GetBlendingMode();
        PropertyValue value = std::int32_t(7);
        d.SetProperty(name, value);
        EXPECT_EQ(d.GetBlendingMode(), before);
        // The value is emptied even for an unknown name, so a caller cannot take the leftover 7
        // for a result.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(value));
    }
}

TEST(ObjectGeometry, PointMovementRebuildsItsTrajectory) {
    CTestContainer c;
    auto* owner = AddDrawable(c, 1, 0, 0, 100, 50);
    auto* trajectory = AddChildAt(owner, new CTestMoveEffectEx(), 2, {0, 0, 100, 50});
    // The point is added to the trajectory and not to the owner, because the update looks for the
    // trajectory in the direct parent.
    auto* point = AddChildAt(trajectory, new CTestMovePoint(), 3, {0, 0, 1, 1});
    c.Bind(owner);
    point->UpdateParentMotion(&c);
    EXPECT_EQ(trajectory->Relinks, 1);
    EXPECT_EQ(trajectory->Rebuilds, 1);
    // The container is told to place the owner of the trajectory, not the trajectory or the point.
    EXPECT_EQ(c.PositionUpdates, std::vector<CBaseObject*>{owner});
    // Other objects, or points without a trajectory, do nothing.
    owner->UpdateParentMotion(&c);
    // The right class alone is not enough: without a trajectory as parent the call returns before
    // it reaches the container.
    CTestMovePoint loose;
    loose.UpdateParentMotion(&c);
    EXPECT_EQ(c.PositionUpdates.size(), 1u);
}

TEST(ObjectGeometry, PositionAtTimeFollowsTheTrackedPath) {
    CTestContainer c;
    c.Tracking = true;
    auto* owner = AddDrawable(c, 1, 0, 0, 100, 50);
    auto* child = AddChildAt(owner, MakeDrawable(3, 0, 10), 3, {10, 10, 20, 20});
    auto* trajectory = AddChildAt(owner, new CTestMoveEffectEx(), 2, {0, 0, 100, 50});
    // Two recorded positions, each with two corners and optional extra points. The extra point
    // (20,5) of the second record widens its bounds from 10 to 20.
    trajectory->Records = {{{50, 60}, {150, 110}, {}}, {{0, 0}, {10, 10}, {{20, 5}}}};
    c.Bind(owner);
    // The child's link becomes 0.1, 0.2, 0.2, 0.4 of the 100 x 50 owner.
    owner->UpdateMotionLinks(nullptr);
    owner->UpdatePositionAtTime();
    EXPECT_EQ(owner->GetRectF(), (CRectD{50, 60, 150, 110}));
    // The stored link is applied to the new place: 50 + 0.1 * 100 = 60 and 60 + 0.2 * 50 = 70.
    EXPECT_EQ(child->GetRectF(), (CRectD{60, 70, 70, 80}));
    c.CurrentTime = 5; // past the last record: the last one
    owner->UpdatePositionAtTime();
    EXPECT_EQ(owner->GetRectF(), (CRectD{0, 0, 20, 10}));
}

TEST(ObjectGeometry, PostDrawServiceReachesShownObjectsOnly) {
    // Logs the rectangles it is given, so the log shows which objects were reached, in which order
    // and at which scale.
    struct Drawn : CTestDrawable {
        std::vector<CRectD>* log = nullptr;
        void PostDrawServiceInRect(void*, const CRectD& r) override { log->push_back(r); }
    };
    std::vector<CRectD> log;
    Drawn parent, child;
    parent.log = child.log = &log;
    parent.SetRect(0, 0, 10, 10);
    parent.SetZoom(2);
    child.AddRef(); // the stack object outlives the parent's reference
    parent.AddChild(&child);
    child.SetRect(1, 1, 2, 2);
    child.SetZoom(2);
    // The states are set by hand instead of through StepVisibility, which allows a shown parent
    // with a hidden child.
    parent.SetVisibilityState(1);
    child.SetVisibilityState(2);
    parent.PostDrawService(nullptr);
    EXPECT_EQ(log, (std::vector<CRectD>{{0, 0, 20, 20}}));
    // State 5 is shown and just changed; the lowest bit alone decides, so it is reached just like
    // state 1.
    child.SetVisibilityState(5);
    log.clear();
    parent.PostDrawService(nullptr);
    EXPECT_EQ(log, (std::vector<CRectD>{{0, 0, 20, 20}, {2, 2, 4, 4}}));
    // The child is still at 5, but a hidden parent ends the walk before its children.
    parent.SetVisibilityState(2);
    log.clear();
    parent.PostDrawService(nullptr);
    EXPECT_TRUE(log.empty());
    // The child is declared last and so destroyed first; it is taken out so that the parent does
    // not keep a pointer to it.
    parent.RemoveChild(&child);
}
