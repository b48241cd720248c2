// The movement-map effect moves its trajectory's object along its map: positions clamped to the
// map, the lost-tracking rule, inversion, scales and rates with and without a mapped video, the
// map's times on the scene, the grid rules and the two in-place buttons.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/movement/MoveEffectEx.h"
#include "effects/movement/MoveMapEffect.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceMoveMap.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "objects/video/VideoObject.h"

namespace {

using namespace qc::project;
using qc::effects::CMoveMapEffect;

using MapRef = MyMem::TRefPtr<CResourceMoveMap>;

// The lost-tracking tests pass 2 as the flag to mark a frame where tracking was lost. A point
// written with two numbers keeps 1 and counts as tracked.
struct Point {
    double x, y;
    int flag = 1;
};

// Builds an unowned map from literal points, in order, so the list index is the map index. Adopt
// takes over the reference that new created instead of adding another. The frame rate decides how
// many map points pass per scene frame, so 25 matches the fixture's project one to one.
MapRef MakeMap(const std::vector<Point>& points, double fps = 25) {
    auto map = MapRef::Adopt(new CResourceMoveMap(nullptr));
    for (const Point& p : points)
        map->AddPoint(p.flag, {p.x, p.y});
    map->SetSrcFrameRate(fps);
    return map;
}

// Point i lies at x = i, y = 0, so the horizontal offset from the first point equals the map
// index. Tests about times and scales can then ignore the shape of the path.
MapRef StraightMap(int n, double fps) {
    std::vector<Point> points;
    for (int i = 0; i < n; ++i)
        points.push_back({double(i), 0});
    return MakeMap(points, fps);
}

// Holds one scene at 25 frames per second with the chain object, trajectory, map effect. The
// effect starts at frame 10 and its anchor is (100, 50), so with a 25 fps map, frame 10 + i reads
// map point i and the expected positions are 100 and 50 plus the scaled offset.
class MoveMapEffectTest : public qc::project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        InstallSceneFactory();
        project = CProject::CreateNew(nullptr, false);
        project->GetMetaTagsBlock().frameRate = 25.0;
        project->GetMetaTagsBlock().width = 640;
        project->GetMetaTagsBlock().height = 360;
        project->AddNewScene();
        object = new qc::objtest::CTestFreeShape();
        ASSERT_TRUE(Container().Add(object));
        object->SetStartAndDuration(0, 100);
        object->SetRect(0, 0, 40, 40);
        // Drops the creating reference once the container holds the object. The raw pointers kept
        // by the fixture are therefore borrowed and stay valid only while the project keeps the
        // tree; the trajectory and the effect are handed over to their parents the same way.
        object->Release();
        trajectory = new qc::effects::CMoveEffectEx();
        trajectory->SetStartAndDuration(0, 100);
        object->AddChild(trajectory);
        trajectory->SetParentContainer(&Container());
        trajectory->Release();
        effect = new CMoveMapEffect();
        // The layer test lists this effect by the same id, 501, so the two must change together.
        effect->SetObjectId(501);
        effect->SetStartAndDuration(10, 50);
        // The qualified call runs the base version and not the effect's own SetRect override. A
        // rectangle of zero size is enough, because the base point is read from the right and
        // bottom edges alone.
        effect->CDiagramEntity::SetRect(100, 50, 100, 50); // the anchor (100, 50)
        trajectory->AddChild(effect);
        effect->SetParentContainer(&Container());
        effect->Release();
    }
    CObjectsContainer& Container() {
        return *dynamic_cast<CSceneSettings*>(project->GetScene(0).Get())->GetContainer();
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on
    // with the previous map and is still reported as failed.
    void Bind(const MapRef& map) { ASSERT_TRUE(effect->SetResource(0, ResourceRef(map.Get()))); }
    // The position the map gives at a trajectory frame: 1 fixed, 2 not fixed, 0 none.
    int At(std::int64_t frame, double* x, double* y) {
        // Goes through the object base, not the effect, so the tests cover what the base reads
        // from the map interface: points, scale, base point, inversion and lost method. The frame
        // is on the trajectory's timeline, not relative to the effect's start.
        return object->GetMapPosition(frame, effect, x, y);
    }
    void SetInt(const char* key, std::int32_t value) {
        CBaseParameter* p = effect->FindParameter(key);
        // Stops before a null parameter is dereferenced when a key is misspelt or renamed; the
        // message names the key.
        ASSERT_NE(p, nullptr) << key;
        p->SetKeyValue(0, value);
    }
    ProjectRef project;
    CBaseObject* object = nullptr;
    CBaseObject* trajectory = nullptr;
    CMoveMapEffect* effect = nullptr;
};

// The only offset available is that of the first point from itself, so the map's own coordinates
// (300, 200) must not show up in the result.
TEST_F(MoveMapEffectTest, OnePointMapHoldsTheAnchorAndHidesTheConversionButton) {
    Bind(MakeMap({{300, 200}}));
    // Frames 0 and 80 lie outside the effect's span of 10 to 60 and must still give the anchor.
    for (std::int64_t f : {0, 10, 30, 59, 80}) {
        double x = 0, y = 0;
        EXPECT_EQ(At(f, &x, &y), 1) << f;
        EXPECT_DOUBLE_EQ(x, 100) << f;
        EXPECT_DOUBLE_EQ(y, 50) << f;
    }
    EXPECT_TRUE(effect->ConversionButtonHidden());
    EXPECT_FALSE(effect->HasEnoughMapPoints());
    Bind(StraightMap(3, 25));
    EXPECT_FALSE(effect->ConversionButtonHidden());
}

TEST_F(MoveMapEffectTest, IndexIsClampedExceptWhereDoNothingLeavesThePosition) {
    // Map and scene both at 25 frames per second: one map point per frame from the start (10).
    Bind(MakeMap({{0, 0}, {10, 0, 2}, {20, 5}}));
    struct Case {
        std::int64_t frame;
        int lost; // "LostMethod"
        int answer;
        double x, y;
    };
    // Frame 5 gives index -5, held at point 0, and frame 40 gives index 30, held at point 2, hence
    // (120, 55). With lost method 2, the lost point at frame 11 and frame 13 past the end answer
    // 2, while frame 5 before the start still answers 1 with the anchor. Methods 0 and 1 use the
    // lost point's coordinates as they are.
    for (const Case& c : {Case{5, 0, 1, 100, 50}, Case{10, 0, 1, 100, 50}, Case{11, 0, 1, 110, 50},
                          Case{12, 0, 1, 120, 55}, Case{40, 0, 1, 120, 55}, Case{5, 2, 1, 100, 50},
                          Case{11, 2, 2, 0, 0}, Case{12, 2, 1, 120, 55}, Case{13, 2, 2, 0, 0},
                          Case{11, 1, 1, 110, 50}}) {
        SetInt("LostMethod", c.lost);
        double x = 0, y = 0;
        EXPECT_EQ(At(c.frame, &x, &y), c.answer) << c.frame << " lost " << c.lost;
        // Coordinates are compared only for answer 1; the zeros in the other cases are fillers,
        // not expected positions.
        if (c.answer == 1) {
            EXPECT_DOUBLE_EQ(x, c.x) << c.frame;
            EXPECT_DOUBLE_EQ(y, c.y) << c.frame;
        }
    }
}

// The second point is (30, 20) away from the first. That offset is added to the anchor for (130,
// 70) and subtracted when inverted for (70, 30), so the anchor itself does not move.
TEST_F(MoveMapEffectTest, InvertMirrorsTheMotionThroughTheAnchor) {
    Bind(MakeMap({{10, 10}, {40, 30}}));
    double x = 0, y = 0;
    ASSERT_EQ(At(11, &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, 130);
    EXPECT_DOUBLE_EQ(y, 70);
    SetInt("InvertMap", 1);
    ASSERT_EQ(At(11, &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, 70);
    EXPECT_DOUBLE_EQ(y, 30);
}

TEST_F(MoveMapEffectTest, ScalesAndReframingWithoutAMappedVideo) {
    Bind(MakeMap({{0, 0}, {10, 10}, {20, 20}, {30, 30}}, 25));
    // The scale parameters hold integers with 100000 standing for 1, so these are 2 and 0.5. Map
    // point 1 is offset by (10, 10), which becomes (20, 5) and lands on (120, 55).
    effect->FindParameter("XScale")->SetKeyValue(0, std::int32_t(200000));
    effect->FindParameter("YScale")->SetKeyValue(0, std::int32_t(50000));
    double x = 0, y = 0;
    ASSERT_EQ(At(11, &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, 120);
    EXPECT_DOUBLE_EQ(y, 55);
    // Double rate: frame 11 reaches map point 2.
    effect->FindParameter("Reframing")->SetKeyValue(0, std::int32_t(20000));
    ASSERT_EQ(At(11, &x, &y), 1);
    // The rate parameter uses 10000 for 1, unlike the scales. At rate 2, one scene frame advances
    // two map points: offset 20, scaled by 2, gives 100 + 40.
    EXPECT_DOUBLE_EQ(x, 140);
}

TEST_F(MoveMapEffectTest, ReframingHalvesTheMapDurationOnTheScene) {
    // Raised to the map's own rate so that 300 map points are exactly 300 scene frames and only
    // the rate parameter can change the result.
    project->GetMetaTagsBlock().frameRate = 30.0;
    Bind(StraightMap(300, 30));
    EXPECT_EQ(effect->GetMapDurationFrames(), 300);
    EXPECT_DOUBLE_EQ(effect->GetMapDurationMs(), 10000);
    effect->FindParameter("Reframing")->SetKeyValue(0, std::int32_t(20000));
    EXPECT_EQ(effect->GetMapDurationFrames(), 150);
    // n · 1000 / (2 · mapFps)
    EXPECT_DOUBLE_EQ(effect->GetMapDurationMs(), 300 * 1000.0 / (2 * 30));
    // The grid row is a stored value apart from the computed duration; after this call it must
    // agree with GetMapDurationMs at the new rate.
    effect->RefreshMapTimes();
    double shown = 0;
    effect->FindParameter("MapDuration")->GetKeyValue(0, &shown);
    EXPECT_DOUBLE_EQ(shown, 5000);
}

// 300 points at 30 fps last 10 seconds, which is 250 frames at the project's 25. The button
// replaces the 50 frames set by the fixture.
TEST_F(MoveMapEffectTest, DurationButtonTakesTheMapLengthInProjectFrames) {
    Bind(StraightMap(300, 30)); // project at 25 frames per second
    EXPECT_TRUE(effect->OnInplaceButton(qc::effects::kMapDurationButton));
    EXPECT_EQ(effect->GetDuration(), 250);
    // No map: duration 0 from the map, times all 0.
    effect->SetResource(0, {});
    EXPECT_EQ(effect->GetMapDurationFrames(), 0);
    EXPECT_DOUBLE_EQ(effect->GetMapDurationMs(), 0);
}

// Stands in for the grid's message box so that a refusal can be seen without a window. It records
// the message key and flags and answers 1 at once.
class MessageCounter : public IObjectGridServices {
public:
    int MessageBoxKey(const std::string& key, unsigned flags, const std::string&) override {
        keys.push_back(key);
        lastFlags = flags;
        return 1;
    }
    std::vector<std::string> keys;
    unsigned lastFlags = 0;
};

TEST_F(MoveMapEffectTest, StartButtonRefusesASpanOverlappingAnotherOnTheLayer) {
    auto* other = new CMoveMapEffect();
    other->SetObjectId(502);
    // Spans are half open: this one ends before frame 150, so a span starting at 150 only touches
    // it.
    other->SetStartAndDuration(100, 50); // [100, 150)
    trajectory->AddChild(other);
    other->SetParentContainer(&Container());
    other->Release();
    // The factory can create the layer below by class id only after its class has been registered.
    qc::effects::RegisterMovementEffectClasses(CObjectFactory::Instance());
    RegisterModelObjectClasses();
    auto* layer = dynamic_cast<CLayerObject*>(CreateObjectByClassID(kClassLayer));
    ASSERT_NE(layer, nullptr);
    layer->GetObjectIds() = {501, 502};
    trajectory->AddLayer(layer);
    layer->Release();
    // A precondition of the cases below: the button looks for neighbours on the effect's own
    // layer, so the container must first be able to find that layer.
    ASSERT_EQ(Container().GetLayerOfObject(effect), layer);
    MessageCounter messages;
    SetObjectGridServices(&messages);
    struct Case {
        int start, duration;
        bool accepted;
    };
    // [120, 170) starts inside the other span and [60, 150) ends inside it, so both are refused.
    // [50, 100) and [150, 200) merely touch its ends and are accepted.
    for (const Case& c : {Case{120, 50, false}, Case{60, 90, false}, Case{50, 50, true},
                          Case{150, 50, true}, Case{60, 140, true}}) {
        auto map = StraightMap(10, 25);
        map->SetFirstFrame(c.start); // map and scene at the same rate: the map starts there
        Bind(map);
        // Every case starts again from frame 5, which is no case's map start, so an unchanged
        // start proves the refusal and a changed one proves the move.
        effect->SetStartAndDuration(5, c.duration);
        messages.keys.clear();
        // A refused click still counts as handled; the refusal shows only in the message and the
        // unchanged start.
        EXPECT_TRUE(effect->OnInplaceButton(qc::effects::kMapStartButton));
        EXPECT_EQ(effect->GetStartTime(), c.accepted ? c.start : 5) << c.start;
        EXPECT_EQ(messages.keys.empty(), c.accepted) << c.start;
        if (!c.accepted) {
            EXPECT_EQ(messages.keys.front(), "Messages.IntersectObjects");
            EXPECT_EQ(messages.lastFlags, 513u);
        }
    }
    // The installed service points to a local variable, so it must be removed before the test
    // returns.
    SetObjectGridServices(nullptr);
}

TEST_F(MoveMapEffectTest, MappedVideoGivesTheScaleAndHidesTheScaleRows) {
    auto* video = new CVideoObject();
    ASSERT_TRUE(Container().Add(video));
    video->SetObjectId(700);
    video->SetStartAndDuration(0, 100);
    video->SetRect(0, 0, 640, 360);
    video->GetSettings().StretchImage = 1;
    video->Release();
    auto map = StraightMap(5, 25);
    map->SetSourceSize({0, 0});
    // The rows are hidden in two separate situations, without a map and with a mapped video. They
    // show only for a map that lies on no video.
    EXPECT_TRUE(effect->ScaleRowsHidden()) << "no map";
    Bind(map);
    EXPECT_FALSE(effect->ScaleRowsHidden());
    SetInt("MappedObject", 700);
    EXPECT_EQ(effect->GetMappedVideo(), video);
    EXPECT_TRUE(effect->ScaleRowsHidden());
    // "SrcCX" 0: the map is as large as the video's rectangle.
    qc::effects::MapScale s = effect->ComputeScale();
    EXPECT_DOUBLE_EQ(s.sx, 1);
    EXPECT_DOUBLE_EQ(s.sy, 1);
    // A map of half the size, the picture cut only at its sides: no crop correction.
    map->SetSourceSize({320, 180});
    // The 640 x 360 rectangle over a 320 x 180 map gives 2 on both axes. Cutting 20 from the left
    // and right alone leaves that factor unchanged.
    video->GetSettings().CuttedBorders = RECT{20, 0, 20, 0};
    s = effect->ComputeScale();
    EXPECT_DOUBLE_EQ(s.sx, 2);
    EXPECT_DOUBLE_EQ(s.sy, 2);
    // Cut on both axes: the picture is scaled up to fill the rectangle.
    video->GetSettings().CuttedBorders = RECT{20, 10, 20, 10};
    s = effect->ComputeScale();
    // 20 cut from each side leaves 280 of 320 columns, and 10 from top and bottom leaves 160 of
    // 180 rows. The factors become about 2.286 and 2.25, so the axes may differ.
    EXPECT_DOUBLE_EQ(s.sx, 2 * 320.0 / 280.0);
    EXPECT_DOUBLE_EQ(s.sy, 2 * 180.0 / 160.0);
    // The motion takes the same scale.
    video->GetSettings().CuttedBorders = RECT{0, 0, 0, 0};
    double x = 0, y = 0;
    ASSERT_EQ(At(11, &x, &y), 1);
    // Map point 1 is one pixel from the start, and at scale 2 that moves the object by two canvas
    // units.
    EXPECT_DOUBLE_EQ(x, 102);
    SetInt("MappedObject", 0);
    EXPECT_FALSE(effect->ScaleRowsHidden());
    EXPECT_EQ(effect->GetMappedVideo(), nullptr);
}

TEST_F(MoveMapEffectTest, KeepAspectFitsThePictureInsideTheRectangle) {
    auto* video = new CVideoObject();
    ASSERT_TRUE(Container().Add(video));
    video->SetObjectId(701);
    video->SetRect(0, 0, 400, 400); // a 16:9 map inside a square: the picture is 400 x 225
    video->Release();
    auto map = StraightMap(5, 25);
    map->SetSourceSize({1600, 900});
    Bind(map);
    SetInt("MappedObject", 701);
    const qc::effects::MapScale s = effect->ComputeScale();
    // Stretching is not switched on here, unlike in the previous test. The width limits the fit,
    // 400 / 1600 = 0.25, and the height follows as 400 · 9 / 16 = 225, so both axes get 0.25
    // instead of the 400 / 900 that filling the square would give.
    EXPECT_DOUBLE_EQ(s.sx, 400.0 / 1600);
    EXPECT_DOUBLE_EQ(s.sy, 225.0 / 900);
}

TEST_F(MoveMapEffectTest, TheMapIsCopiedSetAndClearedThroughTheResourceSlot) {
    auto map = StraightMap(4, 25);
    Bind(map);
    EXPECT_EQ(effect->GetResourceCount(), 2);
    EXPECT_EQ(effect->GetResource(0).Get(), map.Get());
    // Clone hands over a new reference, which Attach takes without adding one. With flags 0 the
    // clone points to the same map resource, not to a duplicate of it; with flags 2 it comes
    // without a map.
    ObjectRef copy = ObjectRef::Attach(effect->Clone(0));
    auto* copied = dynamic_cast<CMoveMapEffect*>(copy.Get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetMoveMap(), map.Get());
    ObjectRef partial = ObjectRef::Attach(effect->Clone(2));
    EXPECT_EQ(dynamic_cast<CMoveMapEffect*>(partial.Get())->GetMoveMap(), nullptr);
    // Only maps are taken.
    auto other = MyMem::TRefPtr<CResourceVideo>::Adopt(new CResourceVideo(nullptr));
    EXPECT_FALSE(effect->SetResource(0, ResourceRef(other.Get())));
    EXPECT_TRUE(effect->SetResource(0, {}));
    EXPECT_EQ(effect->GetMoveMap(), nullptr);
    // The point data is cached in the effect, so clearing the map must also stop the old points
    // from being handed out.
    EXPECT_EQ(effect->GetMapData(), nullptr);
}

TEST(MoveMapEffectClass, TheFactoryMakesItAsAChildOfATrajectory) {
    qc::effects::RegisterMovementEffectClasses(CObjectFactory::Instance());
    ObjectRef made = ObjectRef::Attach(CreateObjectByClassID(kClassMoveMapEffect));
    auto* effect = dynamic_cast<CMoveMapEffect*>(made.Get());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsKindOf("CMoveMapEffect"));
    for (std::uint64_t bit : {0x400000ull, 0x10ull, 0x1ull})
        EXPECT_TRUE(effect->HasKindFlag(bit)) << bit;
    EXPECT_FALSE(effect->HasKindFlag(kObjRectangle));
    EXPECT_EQ(effect->GetMoveMap(), nullptr);
    // The parameters in their order.
    std::vector<std::string> keys;
    // Compares both the keys and their order, so adding, removing or moving a parameter means
    // changing the expected list too.
    for (const auto& p : effect->GetParameters())
        keys.push_back(p->GetKeyName());
    const std::vector<std::string> expected{"MoveMapEffectSettings",
                                            "TrackingMap",
                                            "MapStartTimeMs",
                                            "MapStartTimeFr",
                                            "MapDuration",
                                            "MappedObject",
                                            "XScale",
                                            "YScale",
                                            "Reframing",
                                            "LostMethod",
                                            "InvertMap",
                                            "GeneratePolySpline"};
    EXPECT_EQ(keys, expected);
}

} // namespace

namespace {

TEST_F(MoveMapEffectTest, HideObjectHidesTheLostFramesAtTheMappedVideosRate) {
    auto* video = new CVideoObject();
    ASSERT_TRUE(Container().Add(video));
    video->SetObjectId(702);
    video->SetRect(0, 0, 640, 360);
    video->Release();
    // Tracked, lost, tracked; the map effect from frame 10.
    Bind(MakeMap({{0, 0}, {1, 0, 2}, {2, 0}, {3, 0}}));
    // With lost method 1, LostMapCheck answers 1 for a frame whose object is to be hidden and 0
    // for one to be shown.
    SetInt("LostMethod", 1);
    auto* path = dynamic_cast<qc::effects::CMoveEffectEx*>(trajectory);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->LostMapCheck(10), 0);
    EXPECT_EQ(path->LostMapCheck(11), 1);
    EXPECT_EQ(path->LostMapCheck(12), 0);
    // Frame 14 asks for index 4 while the last point is 3. Here the index is not held at the end
    // as it is for positions: a frame past the map counts as lost.
    EXPECT_EQ(path->LostMapCheck(14), 1) << "past the map";
    // "Reframing" at double rate without a mapped video: frame 11 reaches point 2.
    effect->FindParameter("Reframing")->SetKeyValue(0, std::int32_t(20000));
    EXPECT_EQ(path->LostMapCheck(11), 0);
    // On the video (at its own rate 1) the reframing no longer counts.
    SetInt("MappedObject", 702);
    // The video's rate replaces the parameter, so frame 11 falls back from point 2 to the lost
    // point 1.
    EXPECT_EQ(path->LostMapCheck(11), 1);
    SetInt("LostMethod", 2);
    // An empty answer is different from 0: under this method the check gives no verdict on
    // visibility at all.
    EXPECT_EQ(path->LostMapCheck(11), std::nullopt);
}

} // namespace

namespace {

TEST_F(MoveMapEffectTest, PointsThatAreNotNumbersHoldThePreviousPlaceAndCountAsLost) {
    const double nan = std::nan("");
    // Each bad point has one usable coordinate, 5 or 30. Neither may survive: the whole point
    // takes the place of the one before, so both become (10, 0) and the second repeats an already
    // replaced point.
    Bind(MakeMap({{0, 0}, {10, 0}, {nan, 5}, {30, nan}, {40, 0}}));
    const MovementMapData* data = effect->GetMapData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->Points.size(), 5u);
    for (std::size_t i : {2u, 3u}) {
        EXPECT_DOUBLE_EQ(data->Points[i].X, 10) << i;
        EXPECT_DOUBLE_EQ(data->Points[i].Y, 0) << i;
        // The points were added with flag 1, so the lost state comes from the bad coordinate
        // alone.
        EXPECT_FALSE(data->Points[i].Found) << i;
    }
    double x = 0, y = 0;
    ASSERT_EQ(At(13, &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, 110);
    EXPECT_TRUE(std::isfinite(y));
    // The conversion sees the same points.
    qc::effects::movemap::ConversionSettings settings;
    settings.curveControl = -1;
    settings.tolerance = 0.1;
    // The first number counts the map's points. It stays 5 because bad points are replaced and not
    // dropped, which keeps the index in step with the frame.
    EXPECT_EQ(effect->ComputeConversion(settings, nullptr).first, 5);
    for (const auto& p : effect->GetSimplified())
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

} // namespace

namespace {

// The selected map effect's frame is its handle square of hit code 7 (the bottom-right corner)
// alone: no outline, no other handle.
TEST(MoveMapEffectCanvas, SelectionFrameIsTheBottomRightSquare) {
    CMoveMapEffect effect;
    effect.CDiagramEntity::SetRect(10, 10, 70, 50);
    CBufferedImage image;
    // The image reaches past the rectangle's corner at (70, 50), since the handle square extends
    // beyond the rectangle and would otherwise be clipped.
    ASSERT_EQ(image.CreateIfNeeded(80, 80, 32, true), 1);
    constexpr std::uint32_t kGrey = 0xFF808080;
    // A known background makes untouched pixels recognisable: whatever is still grey afterwards
    // was not drawn on.
    image.Fill(kGrey);
    effect.DrawSelectionFrame(image, RECT{10, 10, 70, 50});
    const auto pixel = [&](int x, int y) {
        // Rows are Stride bytes apart and a pixel takes 4 bytes. The value is put together lowest
        // byte first, so alpha ends up in the top byte and opaque black reads as 0xFF000000.
        const std::uint8_t* p = image.GetBits() + y * image.Stride() + x * 4;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    };
    EXPECT_EQ(pixel(72, 52), 0xFF000000u) << "inside the bottom-right square";
    EXPECT_EQ(pixel(12, 12), kGrey) << "no top-left handle";
    // The middle of the top edge here and the middle of the right edge below are where an outline
    // or side handles would leave a mark.
    EXPECT_EQ(pixel(40, 10), kGrey) << "no outline";
    EXPECT_EQ(pixel(70, 30), kGrey);
}

} // namespace
