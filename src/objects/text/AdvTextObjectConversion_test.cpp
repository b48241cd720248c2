// The text object's conversion entry: objects made in its container with the text hidden, text
// pieces per character and word, converted shapes stored and read back, and texts of too many
// units refused before anything is made.

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "model/container/ContainerTestSupport.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/polyline/PolylineObject.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/richtext/TextOutlineConversion.h"
#include "objects/shapes/FreeShapeObject.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/TextRegistration.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using qc::objtest::CTestContainer;

// The tests here convert a short text into other objects and then inspect the container, the
// text's layer and the job. This scene holds one text with id 3 and a layer that refers to it by
// that id, so hiding can be seen on the layer. Each test picks a mode and a granularity in the
// job, calls ConvertToObjects and counts or reads what joined the text in the container. Later
// tests also store one converted shape and compare its points after loading, and the last one
// swaps the test container for a real CObjectsContainer.
struct TextScene {
    CTestContainer container;
    CAdvTextObject* text = new CAdvTextObject();
    richtext::TextConversionJob job;
    CLayerObject* layer = nullptr;

    explicit TextScene(std::u16string_view content, int width = 400, int height = 80) {
        qc::objtest::RegisterTestObjectClasses();
        RegisterPointObjectClasses(CObjectFactory::Instance());
        text->SetObjectId(3);
        text->SetRect(0, 0, width, height);
        // Start 10 and duration 100 are the times that the tests expect to find again on converted
        // pieces and on a reloaded shape.
        text->SetStartAndDurationQuiet(10, 100);
        container.Add(text);
        layer = container.AddLayer(500);
        // The layer names the text by id, not by pointer, so this number must stay equal to the
        // one given to SetObjectId above.
        layer->GetObjectIds().push_back(3);
        richtext::test::SetUpText(*text, content, richtext::test::Mono40(),
                                  richtext::typeParagraph{}, width, height);
        job.settings = std::make_shared<richtext::TextConversionSettings>();
    }
    // Entries that are not CBaseObject fail the cast and are skipped; the class id must match
    // exactly, so the source text does not count as a unit of another class.
    int Count(int classId) const {
        int n = 0;
        for (int i = 0; i < container.GetSize(); ++i)
            if (auto* o = dynamic_cast<CBaseObject*>(container.GetAt(i));
                o && o->GetClassId() == classId)
                ++n;
        return n;
    }
};

TEST(TextObjectConversion, MakesObjectsAndHidesTheText) {
    QC_REQUIRE_LIBERATION();
    struct Case {
        int mode, granularity, classId, count;
    };
    // "lo l" has three visible characters, so granularity 1 gives three free shapes, while
    // granularity 2 gives one for "lo" and one for "l". With polylines each contour is an object
    // of its own: 1 for "l", 2 for "o" and 1 for the last "l" make 4.
    const Case cases[] = {
        {richtext::kConvertFreeShapes, 1, kClassFreeShape, 3},
        {richtext::kConvertFreeShapes, 2, kClassFreeShape, 2},
        {richtext::kConvertPolylines, 1, kClassPolyline, 4}, // "o" has two contours
        {richtext::kConvertTrackingPoints, 1, kClassTrackingPoint, 4},
    };
    for (const Case& c : cases) {
        // A new scene per case is needed because the made objects stay in the container and the
        // layer stays hidden after a conversion.
        TextScene s(u"lo l");
        s.job.mode = c.mode;
        s.job.settings->granularity = c.granularity;
        EXPECT_TRUE(s.text->ConvertToObjects(s.job, true)) << c.mode;
        EXPECT_EQ(s.Count(c.classId), c.count) << c.mode << " " << c.granularity;
        // "Hide text afterwards" hides the text's layer.
        EXPECT_FALSE(s.layer->IsVisible());
        // During the run the sink points to a converter that is local to ConvertToObjects. The job
        // outlives that call, so a pointer left here would dangle.
        EXPECT_EQ(s.job.sink, nullptr);
    }
}

// The counting pass finds three units, "l", "o" and "l", and 3 > 2 makes the call return before
// the converter exists. The comparison is strict, so a limit of 3 would let the same text through.
TEST(TextObjectConversion, TooManyUnitsAreRefusedBeforeAnythingIsMade) {
    QC_REQUIRE_LIBERATION();
    TextScene s(u"lo l");
    s.job.mode = richtext::kConvertFreeShapes;
    // The capture has to exist before the call, because the refusal is logged inside it.
    qc::test::LogCapture log;
    // Hiding is requested on purpose: the layer can stay visible only if the refusal comes before
    // the hide setting is written to the job.
    EXPECT_FALSE(s.text->ConvertToObjects(s.job, true, 2));
    // The one remaining object is the source text; the layer made by AddLayer does not count in
    // GetSize.
    EXPECT_EQ(s.container.GetSize(), 1);
    EXPECT_TRUE(s.layer->IsVisible());
    EXPECT_TRUE(log.Contains("Text conversion refused: 3 units, at most 2")) << s.job.unitCount;
}

} // namespace

namespace {

TEST(TextObjectConversion, TextPiecesPerCharacterAndWord) {
    QC_REQUIRE_LIBERATION();
    struct Case {
        int granularity;
        std::vector<std::u16string> texts;
    };
    // The space makes no piece of its own: five characters give four pieces at granularity 1, and
    // the two words give two at granularity 2.
    const Case cases[] = {{1, {u"a", u"b", u"c", u"d"}}, {2, {u"ab", u"cd"}}};
    for (const Case& c : cases) {
        TextScene s(u"ab cd");
        // The scene registers the test and point classes only, while the pieces made in this mode
        // are text objects.
        RegisterTextObjectClasses(CObjectFactory::Instance());
        s.text->m_autoSize = 0;
        s.job.mode = richtext::kConvertTextObjects;
        s.job.settings->granularity = c.granularity;
        EXPECT_TRUE(s.text->ConvertToObjects(s.job, false));
        std::vector<std::u16string> texts;
        // Index 0 is the source text, which was added first, so the pieces start at 1.
        for (int i = 1; i < s.container.GetSize(); ++i) {
            auto* piece = dynamic_cast<CAdvTextObject*>(s.container.GetAt(i));
            ASSERT_NE(piece, nullptr);
            std::u16string t = piece->GetSourceText();
            // Trailing spaces and carriage returns (13) are cut off before comparing, so the
            // expected strings hold only the visible characters.
            while (!t.empty() && (t.back() == u' ' || t.back() == 13))
                t.pop_back();
            texts.push_back(t);
            EXPECT_EQ(piece->GetStartTime(), 10);
            EXPECT_EQ(piece->GetDuration(), 100);
            EXPECT_EQ(piece->m_autoSize, 0);
            EXPECT_LT(piece->GetLeft(), piece->GetRight());
        }
        EXPECT_EQ(texts, c.texts) << c.granularity;
        EXPECT_TRUE(s.layer->IsVisible());
    }
}

// The layout of a conversion runs in its bracket: the window stops redrawing and, after the
// layout, refreshes its lists, timeline and canvas; the container's notifications come back as
// they were; the object active before is active after; the index lists keep no spare room.
TEST(TextObjectConversion, TheLayoutRunsInsideTheConversionBracket) {
    QC_REQUIRE_LIBERATION();
    // Each callback adds a word to one shared list, so the comparison below checks the order of
    // the calls as well as their number.
    struct CWindow : richtext::ITextConversionWindow {
        std::vector<std::string> calls;
        void SetConversionRedraw(bool on) override { calls.push_back(on ? "redraw" : "frozen"); }
        void RefreshObjectLists() override { calls.push_back("lists"); }
        void RefreshTimeline() override { calls.push_back("timeline"); }
        void RedrawConversion() override { calls.push_back("canvas"); }
    } window;
    TextScene s(u"lo l");
    s.job.mode = richtext::kConvertFreeShapes;
    s.job.window = &window;
    // Room for 64 entries is far more than four characters need, so capacity equal to size at the
    // end shows that the spare room was given back.
    s.job.startOrder.reserve(64);
    CBaseObject* other = s.container.AddTop(qc::objtest::MakeDrawable(40, 0, 10));
    // An object other than the text is made active, otherwise a conversion that left the text
    // active could not be told from one that restored the selection.
    s.container.Active = other;
    ASSERT_TRUE(s.text->ConvertToObjects(s.job, false));
    // Counting pass, then the converting one: each in its bracket.
    const std::vector<std::string> bracket{"frozen", "lists", "redraw", "timeline", "canvas"};
    // ConvertToObjects runs the layout three times, but only the first two requests have convert
    // set. The closing plain layout must add no calls, so exactly two brackets of five are
    // expected.
    std::vector<std::string> both = bracket;
    both.insert(both.end(), bracket.begin(), bracket.end());
    EXPECT_EQ(window.calls, both);
    EXPECT_EQ(s.container.Active, other);
    EXPECT_EQ(s.job.startOrder.capacity(), s.job.startOrder.size());
    EXPECT_TRUE(s.layer->IsVisible());
    // Tracking points bound to an effect are made with the text active; the object active before
    // is active again afterwards.
    TextScene bound(u"l");
    // This object belongs to the first scene's container, which is still alive here; the second
    // scene only has to hand the same pointer back.
    bound.container.Active = other;
    bound.job.mode = richtext::kConvertTrackingPoints;
    bound.job.settings->shapeType = 2;
    bound.job.settings->effectId = 1200;
    ASSERT_TRUE(bound.text->ConvertToObjects(bound.job, false));
    EXPECT_EQ(bound.container.Active, other);
}

} // namespace

namespace {

// Writes the shape into a sub-storage named "O" and returns the file's path. Both writers are
// destroyed on return, before the caller opens the file for reading.
std::string SaveShape(CBaseObject& shape, const std::string& name) {
    const std::string file = (qc::test::TestRoot() / name).string();
    CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
    CStorageWriter sub = root.CreateStorage("O");
    // EXPECT is used because gtest's ASSERT macros need a function returning void; after a failure
    // the path is still returned.
    EXPECT_TRUE(shape.Save(sub, nullptr));
    EXPECT_TRUE(root.Commit());
    return file;
}

// The defaulted comparison tests the coordinates for exact equality, so storing and loading may
// not round them.
struct PointRow {
    double x, y;
    int parity, track, shape;
    bool closed;
    friend bool operator==(const PointRow&, const PointRow&) = default;
};

// Collects the service points among the children in child order and skips other children. Since
// vectors compare element by element, a changed point order counts as a difference too.
std::vector<PointRow> Rows(const CBaseObject& shape) {
    std::vector<PointRow> rows;
    for (const CBaseObject* c : shape.GetChildren().GetObjects())
        if (const auto* p = dynamic_cast<const CServicePoint*>(c))
            rows.push_back({p->GetLeft(), p->GetTop(), p->m_CWStartPoint, p->m_TrackStartPoint,
                            p->m_NewShapeStartPoint, p->IsClosedPolygon()});
    return rows;
}

// A converted free shape is stored with its points and reads back the same.
TEST(TextObjectConversion, ConvertedShapesSaveAndReload) {
    QC_REQUIRE_LIBERATION();
    TextScene s(u"o");
    RegisterShapeObjectClasses(CObjectFactory::Instance());
    s.job.mode = richtext::kConvertFreeShapes;
    ASSERT_TRUE(s.text->ConvertToObjects(s.job, true));
    // "o" is a single free shape although its outline has two contours, so the container holds the
    // text at index 0 and the shape at index 1.
    ASSERT_EQ(s.container.GetSize(), 2);
    auto* shape = dynamic_cast<CFreeShapeObject*>(s.container.GetAt(1));
    ASSERT_NE(shape, nullptr);
    const std::vector<PointRow> before = Rows(*shape);
    // A lower bound on the points keeps the later comparison from passing on two empty lists.
    ASSERT_GT(before.size(), 8u);
    const std::string first = SaveShape(*shape, "converted1.obj");

    ObjectRef loaded = ObjectRef::Attach(new CFreeShapeObject);
    CStorageReader root = CStorageReader::OpenFileStorage(first, false);
    // The name must be the one SaveShape used for the sub-storage.
    CStorageReader sub = root.OpenStorage("O");
    ASSERT_TRUE(loaded->Load(sub, nullptr));
    EXPECT_EQ(Rows(*loaded), before);
    EXPECT_EQ(loaded->GetTitle(), "o 1");
    EXPECT_EQ(loaded->GetStartTime(), 10);
    EXPECT_EQ(loaded->GetDuration(), 100);
    // The factory is shared between tests, so the test classes are registered again after the
    // shape classes went into it.
    qc::objtest::RegisterTestObjectClasses();
}

} // namespace

namespace {

// The scene's own container: every unit and every control point enters it through its Add, under
// the object that is active, so all of them are in its flat list at once; the object active
// before the conversion is active after it.
TEST(TextObjectConversion, UnitsAndPointsEnterTheScenesContainer) {
    QC_REQUIRE_LIBERATION();
    qc::containertest::Settings settings;
    qc::objtest::RegisterTestObjectClasses();
    RegisterPointObjectClasses(CObjectFactory::Instance());
    RegisterShapeObjectClasses(CObjectFactory::Instance());
    RegisterPolylineObjectClass(CObjectFactory::Instance());
    struct Case {
        int mode, classId;
    };
    for (const Case c : {Case{richtext::kConvertFreeShapes, kClassFreeShape},
                         Case{richtext::kConvertPolylines, kClassPolyline}}) {
        // The container keeps a pointer to the scene, so the scene is declared first and therefore
        // destroyed last.
        qc::objtest::CTestScene scene;
        CObjectsContainer container{&scene};
        auto* text = new CAdvTextObject();
        text->SetRect(0, 0, 400, 80);
        text->SetStartAndDurationQuiet(10, 100);
        ASSERT_TRUE(container.Add(text));
        // Drops the reference from new. The text is used further down, which relies on the
        // container holding its own reference since Add.
        text->Release();
        richtext::test::SetUpText(*text, u"lo", richtext::test::Mono40(), richtext::typeParagraph{},
                                  400, 80);
        // Starting with nothing active gives the check after the conversion a known value to find
        // again.
        container.SetActiveObject(nullptr, false, false);
        richtext::TextConversionJob job;
        job.settings = std::make_shared<richtext::TextConversionSettings>();
        job.settings->fadeIn = 1;
        job.settings->fadeInLength = 20;
        job.mode = c.mode;
        ASSERT_TRUE(text->ConvertToObjects(job, true)) << c.mode;

        std::vector<CBaseObject*> units;
        int points = 0;
        for (CBaseObject* o : container.GetLayersCollection()->GetObjects())
            if (o->GetClassId() == c.classId)
                units.push_back(o);
        // "lo" gives two free shapes, or three polylines because "o" has two contours; the bound
        // of two covers both modes.
        ASSERT_GE(units.size(), 2u) << c.mode;
        for (CBaseObject* unit : units) {
            int own = 0;
            for (CBaseObject* child : unit->GetChildren().GetObjects())
                if (child->IsClassId(kClassControlPoint)) {
                    ++own;
                    // The point is looked for by pointer in the container's flat list, since being
                    // a child of the unit alone does not prove that it went through Add.
                    bool listed = false;
                    for (int i = 0; i < container.GetSize() && !listed; ++i)
                        listed = container.GetAt(i) == child;
                    EXPECT_TRUE(listed);
                }
            EXPECT_GT(own, 2) << c.mode;
            points += own;
            EXPECT_EQ(unit->GetStartTime(), 10);
        }
        // The sum is exact: one text, the units and their control points. A point entered twice,
        // or a helper object left behind, would break it.
        EXPECT_EQ(container.GetSize(), 1 + int(units.size()) + points) << c.mode;
        EXPECT_EQ(container.GetActiveObject(), nullptr) << c.mode;
        EXPECT_EQ(units[0]->GetTitle(), "l 1");
        if (c.mode == richtext::kConvertPolylines) {
            // Always approximated; the fade-in of 20 of 100 rises on the pen's opacity.
            std::int32_t approximate = 0;
            units[0]->FindParameter("VPolylineApprox")->GetKeyValue(0, &approximate);
            EXPECT_EQ(approximate, 1);
            auto* opacity =
                dynamic_cast<CParameterComplexLong*>(units[0]->FindParameter("PolylinePenOpacity"));
            ASSERT_NE(opacity, nullptr);
            // The first two of the three keys are read below: opacity starts at 0 and has risen to
            // 255 at the second key.
            ASSERT_EQ(opacity->GetKeyPointCount(), 3);
            // Both start at -1, which is neither expected value, so a read that writes nothing
            // makes the checks fail.
            std::int32_t first = -1, rise = -1;
            opacity->GetKeyValue(0, &first);
            opacity->GetKeyValue(1, &rise);
            EXPECT_EQ(first, 0);
            EXPECT_EQ(rise, 255);
        }
    }
}

} // namespace
