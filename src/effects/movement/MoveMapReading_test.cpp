// The movement-map builder reads a trajectory's tracking records: one point per tracked frame at
// the record's anchor.
#include <gtest/gtest.h>

#include "effects/movement/MoveEffectEx.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceMoveMap.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/MoveMapBuilder.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"

namespace {

using namespace qc::project;

// Each test starts with its own 640 by 360 project at 30 fps holding one scene, and adds its
// objects through Container(), which looks the first scene's container up again on each call.
class TrajectoryMoveMap : public qc::project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        InstallSceneFactory();
        project = CProject::CreateNew(nullptr, false);
        project->GetMetaTagsBlock().frameRate = 30.0;
        project->GetMetaTagsBlock().width = 640;
        project->GetMetaTagsBlock().height = 360;
        project->AddNewScene();
    }
    CObjectsContainer& Container() {
        return *dynamic_cast<CSceneSettings*>(project->GetScene(0).Get())->GetContainer();
    }
    ProjectRef project;
};

// Record f has its box from (f, 0) to (f + 10, 20), so its top-right corner is (f + 10, 0). The
// map should therefore hold 10, 11, 12, 13 for x and 0 for y.
TEST_F(TrajectoryMoveMap, BuilderReadsTheRecordsAnchors) {
    auto* shape = new qc::objtest::CTestFreeShape();
    ASSERT_TRUE(Container().Add(shape));
    shape->SetStartAndDuration(0, 4);
    // The raw pointer is used again below, after the test has given up its own reference, so the
    // shape has to be in the container before this call.
    shape->Release();
    auto* effect = new qc::effects::CMoveEffectEx();
    std::vector<PathFrameRecord> records;
    for (int f = 0; f < 4; ++f)
        records.push_back({{double(f), 0}, {double(f) + 10, 20}, {}});
    // The 0 flag marks frame 2 as lost. Its expected point, x = 12, lies halfway between the
    // neighbours at 11 and 13, and its state is 2 instead of 1.
    effect->SetFrameRecords(records, {1, 1, 0, 1});
    effect->SetTrackingPos(2); // top-right corner of each record's box
    shape->AddChild(effect);
    effect->Release();

    auto map = MyMem::TRefPtr<CResourceMoveMap>::Adopt(new CResourceMoveMap(nullptr));
    BuildMoveMap(*project, map.Get());
    ASSERT_EQ(map->GetPointCount(), 4u);
    const int states[] = {1, 1, 2, 1}; // the lost frame is filled on the line
    for (std::size_t i = 0; i < 4; ++i) {
        std::int32_t state = 0;
        std::pair<double, double> p;
        map->GetPoint(i, state, p);
        EXPECT_EQ(state, states[i]) << i;
        EXPECT_DOUBLE_EQ(p.first, 10.0 + double(i)) << i;
        EXPECT_DOUBLE_EQ(p.second, 0) << i;
    }
}

} // namespace
