/*
 * Checks the marker export against a real project and range list. The fixture builds scenes at 25
 * fps, so one frame is 40 ms and expected times can be worked out by hand; Target wraps the shared
 * list and zones, and Read turns the list back into plain values. The tests cover scene offsets
 * and disabled scenes, deleted zones and the start of the output, object markers with their
 * properties, and unusable rates or zones. Since the list is shared, it is initialized again
 * between runs within a test.
 */
#include "media/export/ProjectMarkers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/objectbase/BaseObject.h"
#include "model/project/ProjectTestDoubles.h"

namespace qc::exporting {
namespace {

using project::CScene;

// The frame counts from the start of whatever holds the marker. The cases below use type 2 for
// split markers and type 0 for markers that matter only as chapters.
MarkerRef Marker(int frame, int type, bool chapter, std::string name = "") {
    MarkerRef m = MakeSharedMarker();
    m->m_StartTime = frame;
    m->m_Type = type;
    m->m_ChapterMarker = chapter ? 1 : 0;
    m->m_Name = std::move(name);
    return m;
}

struct Written {
    double ms;
    std::string name;
    bool chapter;
};

// Checks the kind and the zero length of each entry on the way, so a test that reads the list also
// covers the SetKind call.
std::vector<Written> Read(media::IRangeList& list) {
    std::vector<Written> out;
    for (std::int32_t i = 0; i < list.GetCount(); ++i) {
        double start = 0, length = 0;
        list.GetTime(i, &start, &length);
        std::int32_t kind = 0;
        list.GetKind(i, &kind);
        EXPECT_EQ(kind, -1);
        EXPECT_EQ(length, 0.0);
        media::Ref<media::IPropertyBag> bag;
        list.GetProperties(i, bag);
        // An entry without a bag reads as an empty name and no chapter; a test that must tell the
        // two apart asks for the bag itself.
        out.push_back({start, bag ? bag->GetString("MarkerName", 0, "") : "",
                       bag && bag->GetBool("MarkerChapterType", 0, false)});
    }
    return out;
}

class ProjectMarkersTest : public project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        project::InstallSceneFactory();
        p = project::CProject::CreateNew(nullptr, false);
        p->GetMetaTagsBlock().frameRate = 25.0;
        list = media::CreateRangeList();
        list->Initialize(-1);
    }
    CScene& AddScene(const char* title, int frames, bool enabled) {
        project::SceneRef added = p->AddNewScene();
        auto& scene = *dynamic_cast<CScene*>(added.Get());
        scene.SetTitle(title);
        scene.SetAutomatic(0);
        scene.SetDuration(frames, false, nullptr);
        scene.SetEnabled(enabled ? 1 : 0);
        return scene;
    }
    static void AddSceneMarker(CScene& scene, MarkerRef marker) {
        scene.GetContainer()->GetLayersCollection()->GetMarkers().push_back(std::move(marker));
    }
    MarkerTarget Target(bool split, bool include) {
        MarkerTarget target;
        target.collection = list.Get();
        target.frameRate = 25.0;
        // Held by pointer: a test may replace the zones after building its target, as the
        // bad-times test does.
        target.deletedZones = &zones;
        target.options = {split, include};
        return target;
    }

    project::ProjectRef p;
    media::Ref<media::IRangeList> list;
    std::vector<TDeleteZone> zones;
};

// A joined export plays only enabled scenes: a disabled scene's markers and length stay out.
TEST_F(ProjectMarkersTest, DisabledScenesAddNeitherMarkersNorTime) {
    AddScene("A", 25, true);
    // The 50 disabled frames sit between A and C. Were they counted, C's marker would land at (25
    // + 50 + 10) * 40 = 3400 ms instead of 1400.
    CScene& b = AddScene("B", 50, false);
    CScene& c = AddScene("C:1", 25, true);
    AddSceneMarker(b, Marker(5, 0, true, "hidden"));
    AddSceneMarker(c, Marker(10, 0, true, "In C"));
    AddProjectMarkers(Target(false, true), *p, nullptr);
    auto written = Read(*list);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_DOUBLE_EQ(written[0].ms, 1400.0); // (25 + 10) * 40
    EXPECT_EQ(written[0].name, "In C");
    EXPECT_TRUE(written[0].chapter);

    // One scene given: its markers from its own start.
    list->Initialize(-1);
    // The same marker now lands at 10 * 40 = 400 ms, without the 25 frames of A.
    AddProjectMarkers(Target(false, true), *p, &c);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_DOUBLE_EQ(Read(*list)[0].ms, 400.0);

    // Neither split nor include: nothing.
    list->Initialize(-1);
    AddProjectMarkers(Target(false, false), *p, nullptr);
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(ProjectMarkersTest, MarkersFollowZonesOwnersAndTheirKind) {
    CScene& scene = AddScene("S", 250, true);
    zones = {{1000, 2000, 0}}; // 1 s .. 3 s deleted
    // Each case runs alone on an empty list; an empty ms means that nothing may be written.
    struct Case {
        const char* what;
        MarkerRef marker;
        bool split, include;
        std::optional<double> ms; // where it is written, if it is
    } cases[] = {
        {"inside a deleted zone", Marker(50, 0, true, "x"), false, true, std::nullopt},
        {"after the zone moves 2 s earlier", Marker(100, 0, true, "x"), false, true, 2000.0},
        {"before the zone stays", Marker(10, 2, false), true, false, 400.0},
        {"split at the start is dropped", Marker(0, 2, false), true, false, std::nullopt},
        {"chapter at the start is kept", Marker(0, 0, true, "x"), false, true, 0.0},
        {"split marker without split", Marker(10, 2, false), false, true, std::nullopt},
        {"chapter without include", Marker(10, 0, true, "x"), true, false, std::nullopt},
        {"chapter before the start opens it", Marker(-5, 0, true, "x"), false, true, 0.0},
    };
    for (Case& c : cases) {
        list->Initialize(-1);
        // No owner and no offset, so only the marker's frame and the zone decide the time.
        AddMarkersToCollection(Target(c.split, c.include), {c.marker}, nullptr, 0, scene);
        auto written = Read(*list);
        if (!c.ms) {
            EXPECT_TRUE(written.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(written.size(), 1u) << c.what;
        EXPECT_DOUBLE_EQ(written[0].ms, *c.ms) << c.what;
    }
}

// Scene markers are expected before object markers, which is the order AddSceneMarkers visits them
// in.
TEST_F(ProjectMarkersTest, ObjectMarkersCountFromTheObjectsStart) {
    CScene& scene = AddScene("S", 250, true);
    auto* object = new CBaseObject();
    ObjectRef hold = ObjectRef::Attach(object);
    ASSERT_TRUE(scene.GetContainer()->Add(object));
    object->SetStartAndDuration(50, 100);
    MarkerRef own = Marker(10, 0, true, "object");
    // The scene's colour 2 is set only further down: the palette is looked up when the marker is
    // written, not when it is given its index.
    own->m_ColorIndex = 2;
    own->m_Comment = "note";
    object->AddMarker(own);
    MarkerRef unnamed = Marker(20, 0, true);
    object->AddMarker(unnamed);
    AddSceneMarker(scene, Marker(5, 0, true, "scene"));
    scene.SetMarkerColor(2, 0x123456);

    // The result is the scene's own length, 250, not 275 with the offset, because the caller adds
    // it to its running total.
    EXPECT_EQ(AddSceneMarkers(Target(false, true), scene, 25), 250);
    ASSERT_EQ(list->GetCount(), 3);
    auto written = Read(*list);
    EXPECT_DOUBLE_EQ(written[0].ms, 1200.0); // scene marker: (25 + 5) * 40
    EXPECT_DOUBLE_EQ(written[1].ms, 3400.0); // (25 + 50 + 10) * 40
    // (25 + 50 + 20) * 40; the unnamed chapter still gets its position.
    EXPECT_DOUBLE_EQ(written[2].ms, 3800.0);
    // Only named markers carry their properties; palette colours come from the scene.
    media::Ref<media::IPropertyBag> bag;
    list->GetProperties(1, bag);
    ASSERT_TRUE(bag);
    EXPECT_EQ(bag->GetUInt("MarkerColor", 0, 0), 0x123456u);
    EXPECT_EQ(bag->GetString("MarkerComment", 0, ""), "note");
    EXPECT_EQ(bag->GetInt("MarkerType", 0, -1), 0);
    // The marker has no name, so it was added with null properties although includeMarkers is on.
    list->GetProperties(2, bag);
    EXPECT_FALSE(bag);
}

TEST_F(ProjectMarkersTest, BadTimesFromTheFileAddNothing) {
    CScene& scene = AddScene("S", 250, true);
    // Both options are on and the marker is both split and chapter, yet one entry is expected at
    // the end.
    MarkerTarget target = Target(true, true);
    for (double rate : {0.0, -25.0, double(NAN)}) {
        target.frameRate = rate;
        AddMarkersToCollection(target, {Marker(10, 2, true, "x")}, nullptr, 0, scene);
    }
    EXPECT_EQ(list->GetCount(), 0);
    target.frameRate = 25;
    // A NaN start, a negative length and a NaN length: none of them may delete the marker or shift
    // it, so frame 10 stays at 400 ms.
    zones = {{double(NAN), 1000, 0}, {0, -500, 0}, {100, double(NAN), 0}};
    AddMarkersToCollection(target, {Marker(10, 2, true, "x")}, nullptr, 0, scene);
    auto written = Read(*list);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_DOUBLE_EQ(written[0].ms, 400.0);
}

} // namespace
} // namespace qc::exporting
