// The movement-map conversion dialog over a real scene: the deferred estimate, the enabling rules,
// the points and transparency effects it makes, the watchdog and the restored scene on failure.
#include "ui/dialogs/Convert2PolySpline.h"

#include <gtest/gtest.h>

#include <functional>

#include "effects/movement/MoveEffectEx.h"
#include "effects/movement/MovePointEffect.h"
#include "effects/transparency/TransparencyRegistration.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceMoveMap.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "platform/window/headless/Harness.h"
#include "ui/controls/DialogKit.h"

namespace {

using namespace qc;
using namespace qc::ui;
using namespace qc::project;
using MapRef = MyMem::TRefPtr<CResourceMoveMap>;

// One point of a test map. Flag 1 marks a tracked position, and the tests use 2 where tracking was
// lost.
struct P {
    double x, y;
    int flag = 1;
};

// Fixture with a one-scene project of 640 by 360 at 25 frames per second, where a free shape holds
// a trajectory and the trajectory holds the map effect under test. The raw pointers stay usable
// because the scene tree keeps the objects after the fixture has released its own references.
class Convert2PolySplineTest : public qc::project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        InstallSceneFactory();
        effects::RegisterMovementEffectClasses(CObjectFactory::Instance());
        // The conversion makes its transparency effects through the factory, so their class has to
        // be registered first.
        RegisterTransparencyEffectClasses(CObjectFactory::Instance());
        project = CProject::CreateNew(nullptr, false);
        project->GetMetaTagsBlock().frameRate = 25.0;
        project->GetMetaTagsBlock().width = 640;
        project->GetMetaTagsBlock().height = 360;
        project->AddNewScene();
        object = new objtest::CTestFreeShape();
        ASSERT_TRUE(C().Add(object));
        object->SetStartAndDuration(0, 200);
        object->SetRect(0, 0, 40, 40);
        object->Release();
        trajectory = new effects::CMoveEffectEx();
        trajectory->SetStartAndDuration(0, 200);
        object->AddChild(trajectory);
        trajectory->SetParentContainer(&C());
        trajectory->Release();
        effect = new effects::CMoveMapEffect();
        effect->SetStartAndDuration(0, 100);
        // The qualified call bypasses an override in the effect class, so only the rectangle
        // changes.
        effect->CDiagramEntity::SetRect(100, 50, 100, 50);
        trajectory->AddChild(effect);
        effect->SetParentContainer(&C());
        effect->Release();
        // The object has to be the opened one, since the watchdog closes the dialog when another
        // object is active.
        C().SetActiveObject(object, false, false);
        ASSERT_TRUE(host.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 800, 600}, nullptr, 0));
        dialog = std::make_unique<CConvert2PolySpline>(&host);
    }
    void TearDown() override {
        // The dialog may still hold a reference to the effect, so it goes before the base class
        // takes the project down.
        dialog.reset();
        ProjectTest::TearDown();
    }
    CObjectsContainer& C() {
        return *dynamic_cast<CSceneSettings*>(project->GetScene(0).Get())->GetContainer();
    }
    // Gives the effect a new map of these points as its resource 0. The source rate is the same 25
    // frames per second that SetUp gives the project.
    void Bind(const std::vector<P>& points) {
        auto map = MapRef::Adopt(new CResourceMoveMap(nullptr));
        for (const P& p : points)
            map->AddPoint(p.flag, {p.x, p.y});
        map->SetSrcFrameRate(25);
        ASSERT_TRUE(effect->SetResource(0, ResourceRef(map.Get())));
    }
    // Collects the container's objects of one class in container order, nested ones included: 1003
    // are movement points, 1004 map effects and 1402 transparency effects.
    std::vector<CBaseObject*> OfClass(int classId) {
        std::vector<CBaseObject*> out;
        for (int i = 0; i < C().GetSize(); ++i)
            if (auto* o = dynamic_cast<CBaseObject*>(C().GetAt(i)); o && o->IsClassId(classId))
                out.push_back(o);
        return out;
    }
    // The movement-map effects under the trajectory.
    std::vector<CBaseObject*> Maps() {
        std::vector<CBaseObject*> out;
        for (CBaseObject* o : trajectory->GetChildren().GetObjects())
            if (o->IsClassId(1004))
                out.push_back(o);
        return out;
    }
    // Objects of the class anywhere under the scene's top objects.
    int Deep(int classId) {
        int n = 0;
        // A std::function, since a lambda held by auto could not call itself by name.
        std::function<void(CBaseObject*)> walk = [&](CBaseObject* o) {
            n += o->IsClassId(classId);
            for (CBaseObject* child : o->GetChildren().GetObjects())
                walk(child);
        };
        for (CBaseObject* o : C().GetLayersCollection()->GetObjects())
            walk(o);
        return n;
    }
    bool Enabled(UINT id) { return wk::IsWindowEnabled(dialog->GetDlgItemHwnd(id)) != FALSE; }
    // Sends just the click notification. It does not tick the button, so a test sets the check
    // state first.
    void Click(UINT id) {
        dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(id, wk::BN_CLICKED),
                            LPARAM(dialog->GetDlgItemHwnd(id)));
    }

    wk::test::Harness h;
    wk::Wnd host;
    ProjectRef project;
    CBaseObject* object = nullptr;
    CBaseObject* trajectory = nullptr;
    effects::CMoveMapEffect* effect = nullptr;
    std::unique_ptr<CConvert2PolySpline> dialog;
};

TEST_F(Convert2PolySplineTest, EditsWithinHalfASecondEstimateOnceAfterTheLast) {
    // (40, 0), (80, 20) and (120, 40) lie on one line, so (80, 20) is dropped and 3 of the 4
    // points remain.
    Bind({{0, 0}, {40, 0}, {80, 20}, {120, 40}});
    dialog->Show(effect);
    ASSERT_TRUE(dialog->GetSafeHwnd());
    EXPECT_EQ(dialog->GetWindowText(), "Movement map conversion settings: " + effect->GetTitle());
    EXPECT_EQ(dialog->GetCountText(), "3 / 4"); // the collinear point goes
    // Show has already estimated by now, so the later counts are compared with this value and not
    // with zero.
    const int before = dialog->GetEstimateCount();
    // The edits fall at 0, 90, 180, 270 and 360 ms. At 450 ms no wait of 500 ms has run out, so
    // there is no new estimate yet.
    for (int i = 0; i < 5; ++i) {
        dialog->SetDlgItemText(CConvert2PolySpline::kInaccuracy, std::to_string(1 + i) + ".0");
        h.Advance(90);
    }
    EXPECT_EQ(dialog->GetEstimateCount(), before);
    // At 950 ms the wait begun by the last edit, due at 860 ms, has ended, and the four earlier
    // edits have added no estimates of their own.
    h.Advance(500);
    EXPECT_EQ(dialog->GetEstimateCount(), before + 1);
    // Another second shows that the value timer stops after it fires instead of repeating.
    h.Advance(1000);
    EXPECT_EQ(dialog->GetEstimateCount(), before + 1);
}

TEST_F(Convert2PolySplineTest, BezierAndTheAreaCheckEnableTheirEdits) {
    Bind({{0, 0}, {40, 0}, {80, 20}});
    dialog->Show(effect);
    using C = CConvert2PolySpline;
    // A control to click, where 0 checks the state right after Show, and whether the curve and
    // area edits should be enabled afterwards.
    struct Step {
        UINT click;
        bool curve, area;
    };
    // The steps add up: the area box is ticked while Bezier is still chosen, and the last step
    // returns to Broken without the test clearing that box. The area edits therefore have to
    // depend on both settings.
    for (const Step& s : {Step{0, false, false}, Step{C::kBezier, true, false},
                          Step{C::kAreaCheck, true, true}, Step{C::kBroken, false, false}}) {
        if (s.click) {
            // Broken is cleared for both other controls, while the area step leaves Bezier as the
            // step before set it.
            dlg::SetChecked(*dialog, C::kBroken, s.click == C::kBroken);
            if (s.click != C::kAreaCheck)
                dlg::SetChecked(*dialog, C::kBezier, s.click == C::kBezier);
            else
                dlg::SetChecked(*dialog, C::kAreaCheck, true);
            Click(s.click);
        }
        EXPECT_EQ(Enabled(C::kCurveDelta), s.curve) << s.click;
        EXPECT_EQ(Enabled(C::kCurveControl), s.curve) << s.click;
        EXPECT_EQ(Enabled(C::kAreaDelta), s.area) << s.click;
        EXPECT_EQ(Enabled(C::kMaxSection), s.area) << s.click;
        EXPECT_TRUE(Enabled(C::kInaccuracy));
        EXPECT_TRUE(Enabled(wk::IDOK));
    }
}

TEST_F(Convert2PolySplineTest, TwoAnchorsGiveTwoPointsAndTheMapGoes) {
    Bind({{0, 0}, {100, 0}});
    dialog->Show(effect);
    effects::CMoveMapEffect* map = effect;
    dialog->OnOK();
    // OnOK hides the dialog and also lets go of the effect, so the modeless dialog does not keep a
    // converted map alive.
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_EQ(dialog->GetTarget(), nullptr);
    EXPECT_TRUE(Maps().empty());
    const auto points = OfClass(1003);
    ASSERT_EQ(points.size(), 2u);
    // The first point carries the length of the movement; the closing point lasts 0 frames and
    // matters by its start alone.
    EXPECT_EQ(points[1]->GetDuration(), 0);
    EXPECT_GT(points[0]->GetDuration(), 0);
    EXPECT_EQ(points[0]->GetParentObject(), trajectory);
    (void)map;
}

// The exported positions come in threes per anchor, as incoming handle, anchor and outgoing
// handle, in absolute coordinates. The points made from them hold offsets: a handle at (70, 5) on
// an anchor at (80, 0) becomes (-10, 5).
TEST_F(Convert2PolySplineTest, BezierHandlesAreRelativeToTheirAnchors) {
    Bind({{0, 0}, {40, 30}, {80, 0}, {120, 30}, {160, 0}, {200, 30}, {240, 0}});
    dialog->Show(effect);
    dlg::SetChecked(*dialog, CConvert2PolySpline::kBroken, false);
    dlg::SetChecked(*dialog, CConvert2PolySpline::kBezier, true);
    Click(CConvert2PolySpline::kBezier);
    std::vector<CPointD> positions;
    std::vector<std::int64_t> frames;
    std::vector<std::pair<std::int64_t, std::int64_t>> lost;
    // Read before OnOK, which removes the map and releases the effect.
    effect->ExportConversion(&positions, &frames, &lost, false, true);
    ASSERT_GE(frames.size(), 2u);
    ASSERT_EQ(positions.size(), frames.size() * 3);
    dialog->OnOK();
    const auto points = OfClass(1003);
    ASSERT_EQ(points.size(), frames.size());
    const int first = points[0]->GetObjectId();
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto* p = dynamic_cast<effects::CMovePointEffect*>(points[i]);
        ASSERT_NE(p, nullptr);
        const CPointD at = positions[i * 3 + 1];
        EXPECT_DOUBLE_EQ(p->Position().x, at.x);
        // No segment leads into the first point, so its handle is zero whatever was exported.
        const CPointD in =
            i == 0 ? CPointD{0, 0} : CPointD{positions[i * 3].x - at.x, positions[i * 3].y - at.y};
        EXPECT_DOUBLE_EQ(p->FirstHandle().x, in.x) << i;
        EXPECT_DOUBLE_EQ(p->FirstHandle().y, in.y) << i;
        if (i + 1 == points.size()) {
            // Nothing follows the last point, so its outgoing handle is zero.
            EXPECT_EQ(p->SecondHandle().x, 0);
        }
        // The points of one conversion are linked to the id of the first, the first itself
        // included.
        EXPECT_EQ(p->GetCreationLinks().first, first) << i;
        EXPECT_EQ(p->GetMode(), effects::kMoveBezier);
    }
}

TEST_F(Convert2PolySplineTest, LostIntervalsBecomeTransparencyInOneLayer) {
    // Tracking is lost in two runs: the third and fourth points, and the seventh.
    Bind({{0, 0}, {10, 0}, {20, 0, 2}, {30, 0, 2}, {40, 0}, {50, 0}, {60, 0, 2}, {70, 0}});
    dialog->Show(effect);
    std::vector<CPointD> positions;
    std::vector<std::int64_t> frames;
    std::vector<std::pair<std::int64_t, std::int64_t>> lost;
    dialog->UpdateEstimate(false);
    effect->ExportConversion(&positions, &frames, &lost, true, true);
    // Without this guard a map with no lost intervals would match zero effects and the test would
    // prove nothing.
    ASSERT_FALSE(lost.empty());
    dialog->OnOK();
    const auto fx = OfClass(1402);
    ASSERT_EQ(fx.size(), lost.size());
    for (std::size_t i = 0; i < fx.size(); ++i) {
        EXPECT_EQ(fx[i]->GetStartTime(), lost[i].first);
        EXPECT_EQ(C().GetLayerOfObject(fx[i]), C().GetLayerOfObject(fx[0]));
    }
}

TEST_F(Convert2PolySplineTest, TheWatchdogClosesTheDialogWhenTheEffectGoesOrAnotherObjectOpens) {
    Bind({{0, 0}, {40, 0}, {80, 20}});
    dialog->Show(effect);
    // 600 ms is longer than the 500 ms timer, so the watchdog has run at least once and left a
    // valid target alone.
    h.Advance(600);
    EXPECT_TRUE(dialog->IsWindowVisible());
    // Having no active object counts as leaving the edited level, just like opening another one.
    C().SetActiveObject(nullptr, false, false);
    h.Advance(600);
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_EQ(dialog->GetTarget(), nullptr);
    // Deleted: the dialog's reference is the only one left.
    C().SetActiveObject(object, false, false);
    dialog->Show(effect);
    C().Remove(effect);
    trajectory->RemoveChild(effect);
    h.Advance(600);
    EXPECT_FALSE(dialog->IsWindowVisible());
}

TEST_F(Convert2PolySplineTest, CancelEndsThePreviewAndAMapOfOnePointMakesNothing) {
    Bind({{0, 0}});
    dialog->Show(effect);
    // One point makes no segment, so OnOK adds no movement points and the map stays.
    dialog->OnOK();
    EXPECT_EQ(Maps().size(), 1u);
    EXPECT_TRUE(OfClass(1003).empty());
    Bind({{0, 0}, {40, 0}, {80, 20}});
    dialog->Show(effect);
    dialog->OnCancel();
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_EQ(Maps().size(), 1u);
    EXPECT_TRUE(OfClass(1003).empty());
}

TEST_F(Convert2PolySplineTest, AFailingAddRestoresTheSceneAndKeepsTheMap) {
    Bind({{0, 0}, {10, 0}, {20, 0, 2}, {30, 0, 2}, {40, 0}, {50, 0}});
    // The transparency effects cannot be made: the points made before them go again.
    CObjectFactory::Instance().RegisterAny(1402, []() -> CBaseObject* { return nullptr; });
    dialog->Show(effect);
    // Taken after Show, so the comparison covers the failed conversion alone: it must not leave an
    // undo step behind.
    const int undos = C().GetUndoCount();
    dialog->OnOK();
    EXPECT_EQ(Deep(1004), 1);
    EXPECT_EQ(Deep(1003), 0);
    EXPECT_EQ(C().GetUndoCount(), undos);
    // The factory outlives this test, so the real classes go back in for the tests that follow.
    RegisterTransparencyEffectClasses(CObjectFactory::Instance());
}

} // namespace
