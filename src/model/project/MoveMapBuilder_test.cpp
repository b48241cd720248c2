/*
 * Checks how movement maps are built, using test shapes whose trajectories are given as lists of
 * key frames. Every key point lies on the line y = 10x with x equal to its frame number, so a
 * correctly filled point also has its own frame as x. The fixture builds the project and the map,
 * AddShape places shapes in the first scene, and Points turns the finished map into short strings
 * that the cases compare.
 */
#include "model/project/MoveMapBuilder.h"

#include <gtest/gtest.h>

#include "model/container/ObjectsContainer.h"
#include "model/library/LibraryTestSupport.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceMoveMap.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"

namespace {

using namespace qc::project;
using qc::objtest::CTestFreeShape;
using qc::objtest::CTestMoveEffectEx;
using MapRef = MyMem::TRefPtr<CResourceMoveMap>;

// A movement effect whose trajectory has one record per frame: key points where a position is
// given, other records elsewhere.
class CTrajectory : public CTestMoveEffectEx, public ITrajectoryPoints {
public:
    // An empty entry is a record that is not a key point. Its position reads as (-1, -1), which is
    // off the test line, so a builder using it would fail the check in Points.
    std::vector<std::optional<std::pair<double, double>>> Points;
    std::size_t GetPointRecordCount() const override { return Points.size(); }
    std::uint8_t GetPointRecordType(std::size_t i) const override { return Points[i] ? 1 : 0; }
    std::pair<double, double> GetPointPosition(std::size_t i) const override {
        return Points[i].value_or(std::pair(-1.0, -1.0));
    }
};

class MoveMapBuilderTest : public qc::project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        InstallSceneFactory();
        project = CProject::CreateNew(nullptr, false);
        project->GetMetaTagsBlock().frameRate = 25.0;
        project->GetMetaTagsBlock().width = 1280;
        project->GetMetaTagsBlock().height = 720;
        project->AddNewScene();
    }
    // Usable only after SetUp has added the first scene, since the cast result is not checked.
    CObjectsContainer& Container() {
        return *dynamic_cast<CSceneSettings*>(project->GetScene(0).Get())->GetContainer();
    }
    // A shape over [start, start + duration) whose trajectory has key points at the given
    // records (position (record, 10 × record)); without keys nothing is given, with an empty list
    // the shape has no effect at all.
    CTrajectory* AddShape(int start, int duration, const std::vector<int>& keys,
                          bool withEffect = true) {
        auto* shape = new CTestFreeShape();
        EXPECT_TRUE(Container().Add(shape));
        shape->SetStartAndDuration(start, duration);
        shape->Release();
        // Without an effect the result is null. An empty key list is a different case: the effect
        // exists, but none of its records is a key point.
        if (!withEffect)
            return nullptr;
        auto* effect = new CTrajectory();
        // One record per frame, so each key must be below the duration.
        effect->Points.resize(std::size_t(duration));
        // Start is added so that positions run on across shapes: key 2 of a shape starting at 4
        // lies at (6, 60).
        for (int key : keys)
            effect->Points[std::size_t(key)] = std::pair(double(start + key), 10.0 * (start + key));
        shape->AddChild(effect);
        effect->Release();
        return effect;
    }
    // "state:x" for each point.
    std::vector<std::string> Points() {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < map->GetPointCount(); ++i) {
            std::int32_t state = 0;
            std::pair<double, double> p;
            map->GetPoint(i, state, p);
            char text[64];
            std::snprintf(text, sizeof text, "%d:%g", state, p.first);
            out.push_back(text);
            // Holds for filled points too, because a straight line between two points of y = 10x
            // stays on it.
            EXPECT_DOUBLE_EQ(p.second, 10 * p.first);
        }
        return out;
    }

    ProjectRef project;
    MapRef map = MapRef::Adopt(new CResourceMoveMap(nullptr));
};

// The end is excluded: Range(0, 10) gives 0 to 9.
std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

// The first shape ends at frame 10 and the next starts at 15, so five frames are missing. That
// makes six steps from 9 to 15, and the filled points fall exactly on 10 to 14.
TEST_F(MoveMapBuilderTest, GapsBetweenShapesAreFilledOnTheLine) {
    AddShape(15, 10, Range(0, 10));
    AddShape(0, 10, Range(0, 10)); // sorted by start: this one comes first
    // A leftover point that the build has to remove; otherwise there would be 26.
    map->AddPoint(1, {5, 50});
    BuildMoveMap(*project, map.Get());
    EXPECT_EQ(map->m_dSrcFrameRate, 25.0);
    EXPECT_EQ(map->GetSourceSize(), std::pair(1280, 720));
    EXPECT_EQ(map->GetFirstFrame(), 0);
    const auto points = Points();
    ASSERT_EQ(points.size(), 25u);
    for (int f = 0; f < 25; ++f)
        EXPECT_EQ(points[std::size_t(f)], (f < 10 || f >= 15 ? "1:" : "2:") + std::to_string(f));
}

TEST_F(MoveMapBuilderTest, KeyPointsBoundTheMap) {
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, std::vector<int>>> shapes; // start, duration, keys
        int firstFrame;
        std::vector<std::string> points;
    };
    // In the third case frames 2 and 3 lack key points and are filled between 1 and 4, and frame 5
    // between 4 and 6. The last key point is at 6, so neither frame 7 nor the shape at 8 adds
    // anything.
    const std::vector<Case> cases = {
        {"first key at record 3", {{10, 8, {3, 4}}}, 13, {"1:13", "1:14"}},
        {"keys at 0 and 3", {{0, 6, {0, 3}}}, 0, {"1:0", "2:1", "2:2", "1:3"}},
        {"nothing after the last tracked shape",
         {{0, 4, {0, 1}}, {4, 4, {0, 2}}, {8, 4, {}}},
         0,
         {"1:0", "1:1", "2:2", "2:3", "1:4", "2:5", "1:6"}},
        {"no key points", {{0, 4, {}}}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives every case a fresh project, while the map is kept, so each build must also clear
        // the points of the case before.
        SetUp();
        for (const auto& [start, duration, keys] : c.shapes)
            AddShape(start, duration, keys);
        BuildMoveMap(*project, map.Get());
        EXPECT_EQ(map->GetFirstFrame(), c.firstFrame);
        EXPECT_EQ(Points(), c.points);
        TearDown();
    }
}

TEST_F(MoveMapBuilderTest, ProjectsWithoutShapesOrScenesGiveEmptyMaps) {
    AddShape(0, 5, Range(0, 5), false); // a shape without a movement effect
    map->AddPoint(1, {1, 10});
    // A first frame from an earlier build must go back to 0 along with the points.
    map->SetFirstFrame(7);
    BuildMoveMap(*project, map.Get());
    EXPECT_EQ(map->GetPointCount(), 0u);
    EXPECT_EQ(map->GetFirstFrame(), 0);

    ProjectRef bare = CProject::CreateNew(nullptr, false);
    map->AddPoint(1, {1, 10});
    BuildMoveMap(*bare, map.Get());
    EXPECT_EQ(map->GetPointCount(), 0u);
    BuildMoveMap(*project, nullptr); // nothing to fill
}

TEST_F(MoveMapBuilderTest, FarApartShapesDoNotFillTheMemory) {
    AddShape(0, 2, {0, 1});
    // The gap comes to 1999999999 steps, far above the limit of 4194304 points, so the build stops
    // with the two points of the first shape.
    AddShape(2000000000, 2, {0, 1});
    BuildMoveMap(*project, map.Get());
    EXPECT_LE(map->GetPointCount(), std::size_t(1) << 22);
    EXPECT_GE(map->GetPointCount(), 2u);
}

TEST_F(MoveMapBuilderTest, MapsWhoseProjectIsMissingKeepNoPoints) {
    qc::libtest::CTestProject owner;
    auto library = CResourceLibrary::Create(nullptr, &owner, nullptr);
    auto stored = MapRef::Adopt(new CResourceMoveMap(library));
    // A path at which this test creates no file, so the rebuild gets no further than clearing the
    // map.
    stored->m_strCachedFile = (qc::test::TestRoot() / "gone.mproj").string();
    stored->AddPoint(1, {3, 30});
    library->InsertResource(ResourceObjectRef(stored.Get()));
    RebuildMoveMaps(*library);
    EXPECT_EQ(stored->GetPointCount(), 0u);
}

} // namespace
