// The program's grid services: the key button toggles the key at the cursor through the installed
// key operations.
#include <gtest/gtest.h>

#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexBool.h"
#include "platform/window/headless/Harness.h"
#include "ui/propertygrid/PropertyGridEx.h"

namespace {

// Runs the real services against the real key operations: two calls at frame 30 must add a key and
// then take it away, both reporting 1.
TEST(ObjectGridServices, KeyButtonTogglesTheKeyAtTheCursor) {
    wk::test::Harness h;
    qc::objtest::CTestContainer container;
    CBaseObject* object = container.AddTop(new CBaseObject());
    object->SetDurationSimple(101);
    auto owned = std::make_unique<CParameterComplexBool>(nullptr, true, "On", "On");
    CParameterComplexBool* on = owned.get();
    object->GetParameters().push_back(std::move(owned));
    on->SetChangingModeQuiet(2);
    // The operations are global. Clearing them makes the first call answer -1, and the saved
    // pointer is put back at the end for other tests.
    IKeyPointOps* previous = SetKeyPointOps(nullptr);
    qc::ui::InstallObjectGridServices();
    IObjectGridServices& services = GetObjectGridServices();
    EXPECT_EQ(services.ApplyKeyPointAtCursor(object, on, 30, 100), -1); // no operations yet
    InstallKeyPointOps();
    // Counts are compared with this one, since the parameter may already hold keys.
    const int before = on->GetKeyPointCount();
    EXPECT_EQ(services.ApplyKeyPointAtCursor(object, on, 30, 100), 1);
    EXPECT_EQ(on->GetKeyPointCount(), before + 1);
    EXPECT_EQ(services.ApplyKeyPointAtCursor(object, on, 30, 100), 1);
    EXPECT_EQ(on->GetKeyPointCount(), before);
    // Both globals are reset so that no later test reaches this set-up.
    SetObjectGridServices(nullptr);
    SetKeyPointOps(previous);
}

} // namespace
