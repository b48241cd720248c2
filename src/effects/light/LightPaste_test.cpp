// A light effect on an object in a scene: pasting the object with the tracking point the light is
// bound to binds the copy's light to the copied point; deleting the point unbinds the light; a
// handle drag is one undo step for both of the centre's parameters.
#include <gtest/gtest.h>

#include "effects/light/LightRegistration.h"
#include "effects/light/MainLightEffect.h"
#include "model/container/ContainerTestSupport.h"
#include "model/entities/DiagramClipboardHandler.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/TrackingPoint.h"

using namespace qc::containertest;

namespace {

class LightInScene : public ContainerTest {
protected:
    // The base fixture is set up first, and both registrations come before a test pastes or
    // undoes, since those steps have to make new objects of these classes.
    void SetUp() override {
        ContainerTest::SetUp();
        RegisterModelObjectClasses();
        RegisterLightEffectClasses(CObjectFactory::Instance());
        c.SetUndoLimit(-1);
    }
    // A plain object over (0, 0)-(200, 100) carrying a main light.
    CGLFlareEffect* AddLitObject(CBaseObject** owner) {
        CBaseObject* object = AddPlain(0, 50);
        object->SetRect(0, 0, 200, 100);
        auto* light = new CGLFlareEffect();
        light->SetStartAndDuration(0, 50);
        // The child list keeps its own reference, so Release gives up only the one from the
        // creation. The returned pointer is borrowed and is good only while the object keeps the
        // light.
        object->AddChild(light);
        light->Release();
        *owner = object;
        return light;
    }
};

// Looks at direct children only and gives the first main light, or null when there is none. The
// paste test uses the null to tell the copied point from the copied object.
CGLFlareEffect* LightOf(CBaseObject* object) {
    for (CBaseObject* child : object->GetChildren().GetObjects())
        if (auto* light = dynamic_cast<CGLFlareEffect*>(child))
            return light;
    return nullptr;
}

TEST_F(LightInScene, PasteRebindsTheCopiedLightAndDeletingThePointUnbinds) {
    CDiagramClipboardHandler handler;
    // Keeps the copy inside the handler, so the test neither reads nor changes the clipboard of
    // the machine.
    handler.SetUseSystemClipboard(false);
    c.SetClipboardHandler(&handler);
    auto* point = Add(new CTrackingPoint());
    point->SetStartAndDuration(0, 50);
    point->SetRect(40, 40, 40, 40);
    CBaseObject* object = nullptr;
    CGLFlareEffect* light = AddLitObject(&object);
    // SetProperty takes the value by reference and overwrites it, so it needs a named variable and
    // the id is read from the point again below.
    PropertyValue id = std::int32_t(point->GetObjectId());
    light->SetProperty("SetToBoundPoint", id);
    ASSERT_EQ(light->GetSubSelection(true), std::vector<std::int32_t>{point->GetObjectId()});

    // Point and object are copied together, which gives the pasted light a copied point to bind
    // to.
    handler.Copy(&c, {point, object});
    const std::size_t before = Top().size();
    c.Paste();
    ASSERT_EQ(Top().size(), before + 2);
    CGLFlareEffect* pastedLight = nullptr;
    CBaseObject* pastedPoint = nullptr;
    // The pasted objects stand behind the earlier ones, and their order among themselves is left
    // open: the one with a main light is the object, the other is the point.
    for (std::size_t i = before; i < Top().size(); ++i) {
        if (CGLFlareEffect* l = LightOf(Top()[i]))
            pastedLight = l;
        else
            pastedPoint = Top()[i];
    }
    ASSERT_TRUE(pastedLight && pastedPoint);
    EXPECT_NE(pastedLight, light);
    EXPECT_EQ(pastedLight->GetSubSelection(true),
              std::vector<std::int32_t>{pastedPoint->GetObjectId()});
    EXPECT_EQ(light->GetSubSelection(true), std::vector<std::int32_t>{point->GetObjectId()});

    // Only the first point goes. Its light falls back to -1, while the pasted light must keep its
    // own point.
    c.RemoveObjects({point});
    EXPECT_EQ(light->GetSubSelection(true), std::vector<std::int32_t>{-1});
    EXPECT_EQ(pastedLight->GetSubSelection(true),
              std::vector<std::int32_t>{pastedPoint->GetObjectId()});
}

TEST_F(LightInScene, OneUndoTakesBackBothCoordinatesOfACentreDrag) {
    CBaseObject* object = nullptr;
    CGLFlareEffect* light = AddLitObject(&object);
    light->SetRect(0, 0, 200, 100);
    // The snapshot holds the state before the drag, which the single undo has to bring back.
    c.Snapshot();
    light->BeginHandleDrag(1);
    light->DragHandleTo(1, 100, 50);
    light->DragHandleTo(1, 50, 75);
    std::int32_t x = 0, y = 0;
    light->FindParameter("GLFlare_X")->GetKeyValue(0, &x);
    light->FindParameter("GLFlare_Y")->GetKeyValue(0, &y);
    // The values are hundredths of a percent of the 200 × 100 rectangle: 50 / 200 is 25%, stored
    // as 2500, and 75 / 100 is 75%, stored as 7500. The last drag position wins over the first.
    EXPECT_EQ(x, 2500);
    EXPECT_EQ(y, 7500);
    c.Undo();
    ASSERT_FALSE(Top().empty());
    // The light is looked up again instead of using the old pointer, because an undo may put new
    // objects in place. The expected 8000 and 2000 are the declared defaults of X and Y.
    CGLFlareEffect* restored = LightOf(Top().back());
    ASSERT_NE(restored, nullptr);
    restored->FindParameter("GLFlare_X")->GetKeyValue(0, &x);
    restored->FindParameter("GLFlare_Y")->GetKeyValue(0, &y);
    EXPECT_EQ(x, 8000);
    EXPECT_EQ(y, 2000);
}

} // namespace
