// An effect's centre handle in a scene: one undo step takes back both parameters of a drag,
// pasting the effect with its tracking point binds the copy to the copied point, deleting the
// point leaves the binding at -1.
#include <gtest/gtest.h>

#include "model/container/ContainerTestSupport.h"
#include "model/entities/DiagramClipboardHandler.h"
#include "model/objectbase/EffectPointHandle.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/params/ParameterComplexLong.h"

using namespace qc::objtest;
using namespace qc::containertest;

namespace {

constexpr int kPointEffectClass = 9210;

// An object with a polar centre (angle, distance) and a binding to a tracking point, as the point
// effects have them (placed at the top level here).
class CPointEffect : public CBaseObject {
public:
    CPointEffect() {
        InitClass(kPointEffectClass, kObjTracking, 0);
        auto* cat = InsertParameter(0, std::make_unique<CParameterCat>(nullptr, 1, "Centre"));
        auto angle = std::make_unique<CParameterComplexLong>(cat, 0, "Angle");
        // A full turn each way in hundredths of a degree.
        angle->SetRange(-36000, 36000);
        InsertParameter(1, std::move(angle));
        auto distance = std::make_unique<CParameterComplexLong>(cat, 0, "Distance");
        distance->SetRange(0, 1000000);
        InsertParameter(2, std::move(distance));
        InsertParameter(3, std::make_unique<CParameterLong>(cat, -1, "Binding"));
    }
    CPointEffect* Clone(int flags) override {
        auto* clone = new CPointEffect();
        clone->Copy(this, flags);
        return clone;
    }
    // Reports the bound point's id when kind is true and nothing otherwise; SetSubSelection
    // likewise ignores the other kind. Copying and deleting objects can thus follow the binding
    // without knowing the parameter.
    std::vector<std::int32_t> GetSubSelection(bool kind) const override {
        return kind ? qc::pointhandle::BindingSubSelection(FindParameter("Binding"))
                    : std::vector<std::int32_t>{};
    }
    void SetSubSelection(const std::vector<std::int32_t>& ids, bool kind) override {
        if (kind)
            qc::pointhandle::SetBindingSubSelection(FindParameter("Binding"), ids);
    }
    int Value(const char* key) const {
        return int(GetLongParamValueAt(FindParameter(key), 0, GetDuration()));
    }
    // Relies on the list having an entry even without a bound point, in which case that entry is
    // -1.
    int Binding() const { return GetSubSelection(true).front(); }
};

class PointHandleScene : public ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        RegisterModelObjectClasses();
        // Makes the class known to the factory, by which objects can be rebuilt from their class
        // id. The cast gives the lambda the base pointer as its return type.
        CObjectFactory::Instance().Register(
            kPointEffectClass, [] { return static_cast<CBaseObject*>(new CPointEffect()); });
        c.SetUndoLimit(-1);
    }
};

TEST_F(PointHandleScene, OneUndoTakesBackBothParametersOfADrag) {
    auto* effect = Add(new CPointEffect());
    effect->SetStartAndDuration(0, 50);
    effect->SetRect(0, 0, 200, 100);
    // The one snapshot of this test, taken before the drag begins. The moves add none, so a single
    // undo goes back past all of them.
    c.Snapshot();
    qc::pointhandle::DragState drag;
    ASSERT_TRUE(qc::pointhandle::BeginDrag(*effect, effect->FindParameter("Angle"),
                                           effect->FindParameter("Distance"), true, &drag));
    // The values follow from the last position and do not add up over the moves.
    for (const CPointD at : {CPointD{150, 60}, CPointD{120, 80}, CPointD{100, 20}})
        qc::pointhandle::MoveHandle(*effect, effect->FindParameter("Angle"),
                                    effect->FindParameter("Distance"), true, drag, at.x, at.y);
    // The rectangle's centre is (100, 50) and the last position (100, 20), so the handle is 30
    // straight above it. With y growing downwards that is 270 degrees, stored as 27000, and the
    // distance 30 is stored as 3000.
    EXPECT_EQ(effect->Value("Angle"), 27000);
    EXPECT_EQ(effect->Value("Distance"), 3000);
    c.Undo();
    // Undo may put other objects in place of the old ones, so the effect is fetched again and the
    // earlier pointer is not used.
    auto* restored = dynamic_cast<CPointEffect*>(Top().front());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Value("Angle"), 0);
    EXPECT_EQ(restored->Value("Distance"), 0);
}

TEST_F(PointHandleScene, PasteRebindsToTheCopiedPointAndDeletingThePointUnbinds) {
    CDiagramClipboardHandler handler;
    // Keeps the test apart from whatever other programs put on the system clipboard.
    handler.SetUseSystemClipboard(false);
    c.SetClipboardHandler(&handler);
    auto* point = Add(new CTrackingPoint());
    point->SetStartAndDuration(0, 50);
    point->SetRect(40, 40, 40, 40);
    auto* effect = Add(new CPointEffect());
    effect->SetStartAndDuration(0, 50);
    // The binding is an object id, so the point has to be in the container and have its id first.
    effect->SetSubSelection({point->GetObjectId()}, true);
    ASSERT_GT(point->GetObjectId(), 0);

    handler.Copy(&c, {point, effect});
    const std::size_t before = Top().size();
    c.Paste();
    ASSERT_EQ(Top().size(), before + 2);
    CPointEffect* pastedEffect = nullptr;
    CBaseObject* pastedPoint = nullptr;
    // Pasted objects are appended, so everything from the old size on is new; the type tells the
    // effect from the point.
    for (std::size_t i = before; i < Top().size(); ++i) {
        if (auto* e = dynamic_cast<CPointEffect*>(Top()[i]))
            pastedEffect = e;
        else
            pastedPoint = Top()[i];
    }
    ASSERT_TRUE(pastedEffect && pastedPoint);
    EXPECT_NE(pastedPoint->GetObjectId(), point->GetObjectId());
    // The copy follows the copied point while the original stays with its own. Without the
    // rebinding both effects would hang on the first point.
    EXPECT_EQ(pastedEffect->Binding(), pastedPoint->GetObjectId());
    EXPECT_EQ(effect->Binding(), point->GetObjectId());

    c.RemoveObjects({point});
    EXPECT_EQ(effect->Binding(), -1);
    // Deleting the original point unbinds just the effect that was bound to it.
    EXPECT_EQ(pastedEffect->Binding(), pastedPoint->GetObjectId());
}

} // namespace
