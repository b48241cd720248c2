// The tracking point: its groups of settings and their storage, the choice of the bound point for
// target 0, the mark on the canvas picture by DPI and highlighting, and its hit square.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/entities/EntityServices.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/objectbase/TrackingPoint.h"
#include "pixel/image/BufferedImage.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// The key of the section holding "ParamCount" and "ParamSets". The tests open it directly, once to
// see what Save wrote and once to write values by hand.
const FMTID kPointSection = {
    0x7A6650F3, 0xF0D3, 0x4F12, {0xB5, 0xE8, 0x1B, 0x19, 0xEE, 0x03, 0x93, 0x73}};

// Writes the point into a sub-storage "Point" of a file under the test root and returns the path
// for reopening. Load below opens the same sub-storage name, so the two must agree. One name may
// serve several cases in turn, as each call creates the file anew.
std::string Save(CTrackingPoint& point, const char* name) {
    const std::string path = (qc::test::TestRoot() / name).string();
    auto root = CStorageWriter::CreateFileStorage(path, false, false);
    auto sub = root.CreateStorage("Point");
    EXPECT_TRUE(point.Save(sub, nullptr));
    // The child storage is committed before its root, so the root's commit comes last, when the
    // point's data is complete.
    sub.Commit();
    root.Commit();
    return path;
}

// Reads the sub-storage "Point" into an existing object. The tests judge the load by the point's
// groups afterwards, not by its return value.
void Load(const std::string& path, CTrackingPoint* point) {
    auto root = CStorageReader::OpenFileStorage(path, false);
    auto sub = root.OpenStorage("Point");
    point->Load(sub, nullptr);
}

// Each case goes through the file twice: first the raw section is read to check the stored form,
// then a fresh point loads it to check the round trip. For {0, 2} the section must hold ParamCount
// 2 and ParamSets {0, 2}; with nothing checked both values must be absent.
TEST(TrackingPointGroups, OnlyCheckedGroupsAreStoredAndReloaded) {
    struct Case {
        std::vector<int> checked;
    };
    // The set {0, 2} leaves a gap, which shows that the stored numbers are group indices and not
    // just the first so many groups.
    for (const Case& c : {Case{{}}, Case{{1}}, Case{{0, 2}}, Case{{0, 1, 2}}}) {
        CTrackingPoint point;
        for (int g : c.checked)
            point.SetGroupChecked(g, true);
        const std::string path = Save(point, "groups.stg");
        {
            // The braces end this reader's life before Load opens the same file again.
            auto root = CStorageReader::OpenFileStorage(path, false);
            auto sub = root.OpenStorage("Point");
            CPropertiesReader section = sub.OpenProperties(kPointSection);
            // This holds for the empty case too: with no group checked the section still exists
            // and just lacks the two values.
            ASSERT_FALSE(section.IsPropertiesFailed());
            std::int32_t count = -1;
            std::vector<std::int32_t> sets;
            const bool hasCount = section.ReadInt("ParamCount", &count);
            const bool hasSets = section.ReadIntArray("ParamSets", &sets);
            EXPECT_EQ(hasCount, !c.checked.empty());
            EXPECT_EQ(hasSets, !c.checked.empty());
            if (hasCount) {
                EXPECT_EQ(count, std::int32_t(c.checked.size()));
                // Vectors compare in order, so the groups must be stored ascending, as the cases
                // list them.
                EXPECT_EQ(sets, std::vector<std::int32_t>(c.checked.begin(), c.checked.end()));
            }
            section.CloseProperties();
        }
        CTrackingPoint loaded;
        Load(path, &loaded);
        // All three groups are compared, so a group that was not checked must also come back
        // unchecked.
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(loaded.IsGroupChecked(g),
                      std::find(c.checked.begin(), c.checked.end(), g) != c.checked.end())
                << g;
    }
}

// Of the stored sets {1, 7}, 1 is a group and 7 lies outside 0..2. Loading must check group 1,
// drop the 7 and leave groups 0 and 2 alone, although ParamCount says 2.
TEST(TrackingPointGroups, StoredSetsOutsideTheGroupsAreIgnored) {
    CTrackingPoint point;
    const std::string path = (qc::test::TestRoot() / "sets.stg").string();
    {
        auto root = CStorageWriter::CreateFileStorage(path, false, false);
        auto sub = root.CreateStorage("Point");
        {
            CPropertiesWriter section = sub.CreateProperties(kPointSection);
            section.WriteInt("ParamCount", 2);
            const std::int32_t sets[2] = {1, 7};
            section.WriteIntArray("ParamSets", sets, 2);
            section.CloseProperties();
        }
        // The qualified call bypasses CTrackingPoint::Save, which would write its own ParamCount
        // and ParamSets. It adds only the object base that the point's Load reads after its
        // section.
        ASSERT_TRUE(point.CBaseObject::Save(sub, nullptr));
        sub.Commit();
        root.Commit();
    }
    CTrackingPoint loaded;
    Load(path, &loaded);
    EXPECT_FALSE(loaded.IsGroupChecked(0));
    EXPECT_TRUE(loaded.IsGroupChecked(1));
    EXPECT_FALSE(loaded.IsGroupChecked(2));
}

// Calls the group switch directly with each value parameter, on a new point per row so that no box
// stays checked from the row before. With -1 the comparison g == c.group is false for every g, so
// the polyline colour's weight must check nothing.
TEST(TrackingPointGroups, EditingAGroupsValueChecksItsBox) {
    struct Case {
        const char* key;
        int group; // -1: none checked
    };
    for (const Case& c :
         {Case{"PointGradientColor", 0}, Case{"GradientColorOpacity", 0}, Case{"GradientWeight", 0},
          Case{"PointGradientColor2", 1}, Case{"GradientColorOpacity2", 1},
          Case{"GradientWeight2", -1}, Case{"PathWidth2", 2}}) {
        CTrackingPoint point;
        const CBaseParameter* p = point.FindParameter(c.key);
        ASSERT_NE(p, nullptr) << c.key;
        point.OnGroupParameterEdited(p);
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(point.IsGroupChecked(g), g == c.group) << c.key << " group " << g;
    }
    // The parameters in their order under the heading.
    CTrackingPoint point;
    // The whole list of keys is compared, so a parameter added, dropped or moved fails here. Each
    // group's settings entry stands before the values it governs.
    std::vector<std::string> keys;
    for (const auto& p : point.GetParameters())
        keys.push_back(p->GetKeyName());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "TrackingPointSettings", "PointGradientSettings", "PointGradientColor",
                        "GradientColorOpacity", "GradientWeight", "PointGradientSettings2",
                        "PointGradientColor2", "GradientColorOpacity2", "GradientWeight2",
                        "PolyLine2Settings", "PathWidth2"}));
    // The plain tracking point already carries the service point kind flag, so that flag alone
    // does not tell it from a CServicePoint.
    EXPECT_TRUE(point.HasKindFlag(kObjServicePoint));
    EXPECT_FALSE(point.HasKindFlag(kObjRectangle));
}

// An effect with tracking-point children for the bind target 0.
struct BoundScene {
    qc::objtest::CTestContainer container;
    CBaseObject* object = qc::objtest::MakeDrawable(1, 0, 200);
    qc::objtest::CTestClass<CBaseEffect>* effect =
        new qc::objtest::CTestClass<CBaseEffect>(1700, "CTestLight", kObjTracking, 0);
    std::vector<CTrackingPoint*> points;
    // Each span is a start and a duration, not a start and an end: {40, 20} is shown in [40, 60).
    // Points are added in the order given, so an index into points is also the order among the
    // effect's children.
    BoundScene(std::vector<std::pair<int, int>> spans) {
        object->SetRect(0, 0, 200, 100);
        effect->SetStartAndDuration(0, 200);
        effect->SetRect(0, 0, 200, 100);
        object->AddChild(effect);
        // The parent holds the effect after AddChild, so the creating reference is given up here;
        // the raw pointer stays usable while the parent keeps its child. The points below follow
        // the same pattern.
        effect->Release();
        int x = 10;
        for (const auto& [start, duration] : spans) {
            auto* p = new CTrackingPoint();
            p->SetStartAndDuration(start, duration);
            p->SetRect(x, 20, x, 20);
            x += 10;
            effect->AddChild(p);
            p->Release();
            points.push_back(p);
        }
        container.AddTop(object);
    }
};

// The children are deliberately out of time order, so that picking by child order would fail. At
// 45 and 25 a point is shown and wins. At 35 only [20, 30) has ended, giving index 1; at 80 [40,
// 60) ended last, giving 0; at 150 it is [100, 110), giving 2. At 5 nothing has ended, and the
// earliest to come is index 1, not the first child.
TEST(TrackingPointBinding, TargetZeroTakesTheShownTheLastEndedOrTheFirstToCome) {
    struct Case {
        int now;
        int expected; // index of the point chosen
    };
    // Spans [20, 30), [40, 60), [100, 110).
    BoundScene scene({{40, 20}, {20, 10}, {100, 10}});
    for (const Case& c :
         {Case{45, 0}, Case{25, 1}, Case{35, 1}, Case{80, 0}, Case{150, 2}, Case{5, 1}}) {
        scene.container.CurrentTime = c.now;
        EXPECT_EQ(GetBindTrackingObject(scene.effect, 0), scene.points[std::size_t(c.expected)])
            << c.now;
    }
    // The time is still 150 from the last case, where target 0 finds a point, so the empty results
    // come from the target -1 alone.
    EXPECT_EQ(GetBindTrackingObject(scene.effect, -1), nullptr);
    EXPECT_FALSE(GetBoundTrackingPoint(scene.effect, -1));
}

// Reports separate horizontal and vertical values, so a test can show that each axis scales by its
// own DPI.
class FixedDpi : public IDpiService {
public:
    FixedDpi(int x, int y) : m_X(x), m_Y(y) {}
    int GetDpiX() const override { return m_X; }
    int GetDpiY() const override { return m_Y; }

private:
    int m_X, m_Y;
};

// The canvas an object reaches through its container: an interaction mode and nothing else.
class Canvas : public IDiagramEditor {
public:
    int mode = 0;
    bool ShowsRotationMarkers() const override { return false; }
    bool HasSelection() const override { return true; }
    CDiagramEntityContainer* GetDiagramEntityContainer() const override { return nullptr; }
    int GetInteractionMode() const override { return mode; }
};
// Container.Editor takes this outer interface, from which the canvas is reached. The canvas is a
// member, so the pointer handed out is valid as long as this object lives; it must outlast the
// drawing.
struct CanvasEditor : IObjectEditor {
    Canvas canvas;
    const IDiagramEditor* GetDiagramEditor() const override { return &canvas; }
};

// A 64 by 64 opaque black picture. Black matters because the mark is composed by difference:
// against 0 a colour comes out unchanged and can be compared with the plain colour values.
struct Picture {
    CBufferedImage image;
    Picture() {
        image.Create(64, 64, 32, true);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                std::uint8_t* p = Pixel(x, y);
                p[0] = p[1] = p[2] = 0;
                p[3] = 255;
            }
    }
    // Rows are stepped by the stride, not by 64 * 4, as rows may be padded. There is no range
    // check; the probes reach at most 30 + 16 = 46 from the centre at 30.
    std::uint8_t* Pixel(int x, int y) { return image.GetBits() + y * image.Stride() + x * 4; }
    // Red of the pixel (BGRA).
    int Red(int x, int y) { return Pixel(x, y)[2]; }
    // Blue tells the ring from the dot: the magenta ring is high in both red and blue, while the
    // dot has blue 71, below the threshold of 100 used for ring probes.
    int Blue(int x, int y) { return Pixel(x, y)[0]; }
};

// At 96 DPI the dot covers offset 2 but not 5, and the ring passes through 8 but not 5 or 11. With
// 192 DPI across only, x offsets double: the dot reaches (5, 0) but not (0, 5), and the ring
// crosses at (16, 0) and still at (0, 8). Under a tracking effect the mark is drawn only for a
// highlighted point.
TEST(TrackingPointMark, DotAndRingByDpiAndHighlight) {
    struct Case {
        int dpiX, dpiY;
        bool highlighted;
        bool underTrackingEffect;
        // Probes relative to the centre: (dx, dy, lit).
        std::vector<std::tuple<int, int, bool>> red, ring;
    };
    const Case cases[] = {
        {96,
         96,
         false,
         false,
         {{0, 0, true}, {2, 0, true}, {0, 2, true}, {5, 0, false}},
         {{8, 0, false}}},
        {96,
         96,
         true,
         false,
         {{0, 0, true}, {5, 0, false}},
         {{8, 0, true}, {0, 8, true}, {-8, 0, true}, {11, 0, false}, {5, 0, false}}},
        {192,
         96,
         true,
         false,
         {{5, 0, true}, {0, 5, false}},
         {{16, 0, true}, {0, 8, true}, {0, 16, false}}},
        {96, 96, false, true, {{0, 0, false}}, {{8, 0, false}}},
        {96, 96, true, true, {{0, 0, true}}, {{8, 0, true}}},
    };
    for (const Case& c : cases) {
        // The service is global to the process, so each case replaces the one before and the end
        // of the test resets it.
        SetDpiService(std::make_shared<FixedDpi>(c.dpiX, c.dpiY));
        qc::objtest::CTestContainer container;
        CanvasEditor editor;
        container.Editor = &editor;
        CBaseObject* owner =
            c.underTrackingEffect
                ? static_cast<CBaseObject*>(
                      new qc::objtest::CTestClass<CBaseEffect>(1700, "CTestLight", kObjTracking, 0))
                : qc::objtest::MakeDrawable(1, 0, 100);
        auto* point = new CTrackingPoint();
        point->SetRect(30, 30, 30, 30);
        point->m_bHighlighted = c.highlighted;
        owner->AddChild(point);
        point->Release();
        // The owner must be in the container before drawing, since the point reaches the canvas
        // through it and draws nothing without an editor.
        container.AddTop(owner);
        Picture picture;
        // The context is an untyped pointer, so the compiler cannot check it; the picture passed
        // must be a CBufferedImage.
        point->PostDrawServiceInRect(&picture.image, CRectD{30, 30, 30, 30});
        const std::string name = std::to_string(c.dpiX) + "x" + std::to_string(c.dpiY) +
                                 (c.highlighted ? " lit" : "") +
                                 (c.underTrackingEffect ? " bound" : "");
        for (const auto& [dx, dy, lit] : c.red)
            EXPECT_EQ(picture.Red(30 + dx, 30 + dy) > 150, lit)
                << name << " dot " << dx << "," << dy;
        for (const auto& [dx, dy, lit] : c.ring)
            EXPECT_EQ(picture.Blue(30 + dx, 30 + dy) > 100, lit)
                << name << " ring " << dx << "," << dy;
        // The dot's colour, composed onto black.
        if (!c.red.empty() && std::get<2>(c.red.front())) {
            // Reached when the case's first dot probe is expected lit. 205 and 71 are the red and
            // green of GetPointColor, with 2 levels allowed for rounding.
            EXPECT_NEAR(picture.Red(30, 30), 205, 2) << name;
            EXPECT_NEAR(picture.Pixel(30, 30)[1], 71, 2) << name;
        }
    }
    // Keeps the last case's DPI from reaching tests that run later in the same process.
    SetDpiService(nullptr);
}

// Leaves the interaction mode at the interface's default, which is enough for hit testing.
class Editor : public IDiagramEditor {
public:
    bool ShowsRotationMarkers() const override { return false; }
    bool HasSelection() const override { return true; }
    CDiagramEntityContainer* GetDiagramEntityContainer() const override { return nullptr; }
};

// The gates before the dot is drawn: a point shown with its parent only waits for that parent's
// selection (a highlighted one does not); without an editor, or in the editor's mode 4, nothing.
TEST(TrackingPointMark, GatesOfTheCanvasMark) {
    // Mode 3 stands beside mode 4 to show that only the latter of the two stops the mark, not just
    // a mode other than 0.
    struct Case {
        const char* name;
        bool withParentOnly, parentSelected, highlighted, withEditor;
        int mode;
        bool drawn;
    };
    // clang-format off
    const Case cases[] = {
        {"plain",                       false, false, false, true,  0, true},
        {"with parent only, unselected", true, false, false, true,  0, false},
        {"with parent only, selected",   true, true,  false, true,  0, true},
        {"with parent only, lit",        true, false, true,  true,  0, true},
        {"no editor",                   false, false, false, false, 0, false},
        {"editor in mode 4",            false, false, false, true,  4, false},
        {"editor in mode 3",            false, false, false, true,  3, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qc::objtest::CTestContainer container;
        CanvasEditor editor;
        editor.canvas.mode = c.mode;
        if (c.withEditor)
            container.Editor = &editor;
        CBaseObject* owner = qc::objtest::MakeDrawable(1, 0, 100);
        auto* point = new CTrackingPoint();
        point->SetRect(30, 30, 30, 30);
        point->SetShownWithParentOnly(c.withParentOnly ? 1 : 0);
        point->m_bHighlighted = c.highlighted;
        owner->AddChild(point);
        point->Release();
        container.AddTop(owner);
        // Only the parent's selection is set; the point itself is left unselected in every case.
        owner->SetSelected(c.parentSelected ? 1 : 0);
        Picture picture;
        point->PostDrawServiceInRect(&picture.image, CRectD{30, 30, 30, 30});
        // The centre pixel lies inside the dot at whatever DPI, so one probe decides whether the
        // mark was drawn.
        EXPECT_EQ(picture.Red(30, 30) > 150, c.drawn);
    }
}

// The selected point's frame is one handle square centred where the point is drawn.
TEST(TrackingPointMark, SelectionFrameIsASquareAtThePoint) {
    // The point has neither parent nor container here, so the frame, unlike the mark, must be
    // drawn without an editor.
    CTrackingPoint point;
    point.SetRect(30, 30, 30, 30);
    Picture picture;
    point.DrawSelectionFrame(picture.image, RECT{30, 30, 30, 30});
    const SIZE m = point.GetSelectionMarkerSize();
    ASSERT_GT(m.cx, 2);
    int inside = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool lit = picture.Pixel(x, y)[0] != 0;
            // Half the marker size plus one pixel for rounding: a marker 7 wide would allow x from
            // 26 to 34. Anything lit beyond that counts as outside and fails the test.
            const bool near = std::abs(x - 30) <= m.cx / 2 + 1 && std::abs(y - 30) <= m.cy / 2 + 1;
            (near ? inside : outside) += lit;
        }
    EXPECT_GT(inside, 4) << "the square's white frame";
    EXPECT_EQ(outside, 0);
}

// At zoom 2 the point (50, 40) is drawn at (100, 80), so a hit there is code 1 even with an empty
// rectangle passed, and 30 pixels to the right is a miss. Without an editor there is no hit even
// on the point itself.
TEST(TrackingPointMark, HitSquareAndCursor) {
    CTrackingPoint point;
    point.SetRect(50, 40, 50, 40);
    point.SetZoom(2);
    Editor editor;
    EXPECT_EQ(point.GetHitCodeInRect(POINT{100, 80}, RECT{}, &editor), 1);
    EXPECT_EQ(point.GetHitCodeInRect(POINT{130, 80}, RECT{}, &editor), 0);
    EXPECT_EQ(point.GetHitCodeInRect(POINT{100, 80}, RECT{}, nullptr), 0);
    EXPECT_EQ(point.GetCursor(1, 0, nullptr).kind, CursorKind::SizeAll);
    // The plain tracking point answers the handle codes too, though the handles belong to
    // CServicePoint.
    EXPECT_EQ(point.GetCursor(20, 0, nullptr), (EntityCursor{CursorKind::Resource, 330}));
    EXPECT_EQ(point.GetCursor(3, 0, nullptr).kind, CursorKind::None);
    // Red sits in the low byte and alpha in the high one, giving 0xFF4747CD. The operands are
    // unsigned because 255 << 24 does not fit a signed 32-bit int.
    EXPECT_EQ(point.GetPointColor(), 205u | 71u << 8 | 71u << 16 | 255u << 24);
}

} // namespace
