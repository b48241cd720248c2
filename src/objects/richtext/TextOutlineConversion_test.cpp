// Text converted along its glyph outlines: free shapes with contours and holes, polylines per
// contour with the contour selection, tracking points with their timing, the unit times, the
// numbered names and the fades; the container's notification flag around every glyph.

#include <gtest/gtest.h>

#include <agg_path_storage.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

#include "model/objectbase/ConvertedShapeStyle.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/TrackingPoint.h"
#include "objects/richtext/EditContainer.h"
#include "objects/richtext/RichTextTestSupport.h"
#include "objects/richtext/TextOutlineConversion.h"
#include "platform/text/TextTestFonts.h"

namespace richtext {
namespace {

// A container that counts its notification-flag changes.
class CNotifyContainer : public qc::objtest::CTestContainer {
public:
    // Starts on, so a test that finds it on afterwards knows it was put back or never touched; the
    // take count tells the two apart.
    bool notify = true;
    int takes = 0;
    // Reads and clears in one step and hands back the former value, which the caller needs to
    // restore it through SetNotify. A nested take gets false, so putting that back does not switch
    // notification on too early.
    bool TakeNotifyFlag() override {
        ++takes;
        const bool was = notify;
        notify = false;
        return was;
    }
    void SetNotify(bool on) override { notify = on; }
};

// One text object in a container, with the converter and job that turn it into objects. Members
// are destroyed in reverse order, so the engine goes before the container it points to.
struct Scene {
    CNotifyContainer container;
    CEditContainer engine;
    CGlyphOutlineConverter converter;
    TextConversionJob job;

    Scene() {
        // The factory is shared by the whole process, so every scene registers its classes again
        // and does not depend on what an earlier test left in it.
        qc::objtest::RegisterTestObjectClasses();
        RegisterPointObjectClasses(CObjectFactory::Instance());
        engine.SetParentContainer(&container);
        // The expected times in the tests below rest on these values: the text starts at 50 and
        // lasts 200, so it ends at 250.
        engine.SetStartAndDurationQuiet(50, 200);
        job.settings = std::make_shared<TextConversionSettings>();
    }
    // Detaches the engine while the container still exists, before the destruction of the members
    // begins.
    ~Scene() { engine.SetParentContainer(nullptr); }

    // The text in Liberation Sans 48 px in a 600x200 box.
    void SetText(std::u16string_view text) {
        test::SetUpText(engine, text, test::TestFontOf(u"Liberation Sans", -48), typeParagraph{},
                        600, 200);
    }
    // Runs the layout with the converter.
    void Run(int mode) {
        // The job is opened, filled by the layout pass and then finished. The layout does the
        // actual converting: it gets the job through the request and passes its glyphs to the
        // converter that BeginConversionJob was given.
        job.mode = mode;
        BeginConversionJob(job, converter);
        LayoutRequest request;
        request.convert = 1;
        request.conversion = &job;
        engine.RecalcLayout(request);
        converter.FinishConversion(engine, job);
    }
    // Tests that change properties of single characters call SetText and Run themselves and make
    // the change in between, because the layout in Run has to see it.
    void Convert(std::u16string_view text, int mode) {
        SetText(text);
        Run(mode);
    }
    // Gives the objects of one class in container order. Tests compare them by index, so they also
    // check the order in which the converter adds its objects.
    std::vector<CBaseObject*> Objects(int classId) const {
        std::vector<CBaseObject*> out;
        for (int i = 0; i < container.GetSize(); ++i)
            if (auto* o = dynamic_cast<CBaseObject*>(container.GetAt(i));
                o && o->GetClassId() == classId)
                out.push_back(o);
        return out;
    }
};

// Gives the service points among the children in child order and passes over children of other
// kinds. Contour checks need that order, as a contour is a run of consecutive points.
std::vector<CServicePoint*> PointsOf(const CBaseObject& o) {
    std::vector<CServicePoint*> out;
    for (CBaseObject* c : o.GetChildren().GetObjects())
        if (auto* p = dynamic_cast<CServicePoint*>(c))
            out.push_back(p);
    return out;
}

// The contours of a shape: the parity of each contour's points, which must agree within it.
std::vector<int> ContourParities(const CBaseObject& shape) {
    std::vector<int> parities;
    for (CServicePoint* p : PointsOf(shape)) {
        // Only the first point of a contour carries the start mark. Its parity is recorded, and
        // the points after it must repeat that parity until the next mark.
        if (p->m_NewShapeStartPoint) {
            EXPECT_TRUE(p->IsClosedPolygon());
            parities.push_back(p->m_CWStartPoint);
        } else if (!parities.empty()) {
            EXPECT_EQ(p->m_CWStartPoint, parities.back());
        }
    }
    return parities;
}

TEST(TextOutlineConversion, FreeShapesKeepContoursAndHoles) {
    QC_REQUIRE_LIBERATION();
    struct Case {
        const char16_t* text;
        std::vector<std::vector<int>> parities; // per shape
    };
    // Parity 1 is a filled contour and 0 a hole in it. "B" has a body and two holes, {1, 0, 0},
    // while "io" has two filled contours in its first shape and a body with one hole in its
    // second.
    const Case cases[] = {
        {u"o", {{1, 0}}},
        {u"l", {{1}}},
        {u"B", {{1, 0, 0}}},
        {u"io", {{1, 1}, {1, 0}}}, // the dot of the i is no hole of its stem
    };
    for (const Case& c : cases) {
        Scene s;
        s.Convert(c.text, kConvertFreeShapes);
        const auto shapes = s.Objects(kClassFreeShape);
        // The two-unit range takes in the terminating null of a one-letter text, and c_str() stops
        // there, so "o" prints as one letter.
        ASSERT_EQ(shapes.size(), c.parities.size()) << std::string(c.text, c.text + 2).c_str();
        for (size_t i = 0; i < shapes.size(); ++i) {
            EXPECT_EQ(ContourParities(*shapes[i]), c.parities[i]);
            for (CServicePoint* p : PointsOf(*shapes[i])) {
                // A control point is a place without extent, so its opposite edges coincide. It
                // also lasts as long as the whole text, 200.
                EXPECT_EQ(p->GetLeft(), p->GetRight());
                EXPECT_EQ(p->GetTop(), p->GetBottom());
                EXPECT_EQ(p->GetDuration(), 200);
            }
        }
        EXPECT_TRUE(s.container.notify);
        // Without this check the one above would also pass for a converter that never touched the
        // flag.
        EXPECT_GT(s.container.takes, 0);
    }
}

// FreeType's own points of the glyph in font units, read without scaling or hinting: every
// on-curve point, scaled to 48 px, flipped and moved to the glyph's origin on the canvas, is one
// of the converted control points, within 0.01 px on either axis (the glyph cache keeps
// outlines in 1/64 px).
TEST(TextOutlineConversion, OnCurvePointsMatchFreeTypeOutline) {
    QC_REQUIRE_LIBERATION();
    const std::string file = ::text::test::TestFont("LiberationSans-Regular.ttf");
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0);
    // Without scaling the points come in font units, free of the rounding that hinting or a pixel
    // size would bring in, so they can serve as an exact reference.
    ASSERT_EQ(FT_Load_Char(face, 'o', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    const FT_Outline& outline = face->glyph->outline;
    // Font units to pixels: with 2048 units per em, a coordinate of 1024 becomes 24 px.
    const double scale = 48.0 / face->units_per_EM;
    std::vector<std::pair<double, double>> onCurve;
    // Off-curve points are skipped because they only steer a curve and need not lie on the
    // outline. The y is negated because FreeType counts upwards and the canvas downwards.
    for (int i = 0; i < outline.n_points; ++i)
        if (FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_ON)
            onCurve.emplace_back(outline.points[i].x * scale, -outline.points[i].y * scale);
    // The outline is a reference into the face's glyph slot, so it must be read before the face is
    // released; the scaled points are copies and live on.
    EXPECT_EQ(outline.n_contours, 2);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // Guards the loop below, which would pass without checking anything if no on-curve points had
    // been found.
    ASSERT_GE(onCurve.size(), 8u);

    Scene s;
    // A box away from the origin makes the test notice a conversion that leaves out the position
    // of the text.
    s.engine.SetRect(100, 40, 700, 240);
    s.Convert(u"o", kConvertFreeShapes);
    const auto shapes = s.Objects(kClassFreeShape);
    ASSERT_EQ(shapes.size(), 1u);
    const typeCharProperties& r = s.engine.CharAt(0);
    // The glyph's origin on the canvas: the box corner plus the character's place within the box.
    // Vertically the raise, the baseline shift and the line ascent lead from that place to the
    // baseline, where FreeType's y is 0.
    const double ox = 100 + r.x;
    const double oy = 40 + r.y + r.raise + r.baselineShift - r.lineAscent;
    const auto points = PointsOf(*shapes[0]);
    for (const auto& [fx, fy] : onCurve) {
        // Looks for the nearest converted point, taking the larger of the two axis deviations as
        // the distance. The large start value makes the check fail if the shape has no points.
        double best = 1e9;
        for (CServicePoint* p : points)
            best = std::min(best, std::max(std::abs(p->GetLeft() - (ox + fx)),
                                           std::abs(p->GetTop() - (oy + fy))));
        EXPECT_LE(best, 0.01) << fx << "," << fy;
    }
}

TEST(TextOutlineConversion, UnitTimesFollowTheOrders) {
    QC_REQUIRE_LIBERATION();
    struct Case {
        int mode;
        std::uint8_t relative;
        std::vector<int> starts;
    };
    // Without an order all units start with the text at 50. With the relative flag the same starts
    // are counted from the text's own start and become 0.
    const Case cases[] = {
        {kConvertFreeShapes, 0, {50, 50, 50}},
        {kConvertPolylines, 0, {50, 50, 50}},
        {kConvertFreeShapes, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Scene s;
        s.job.settings->relativeFlag = c.relative;
        s.Convert(u"lil", c.mode);
        const auto objects =
            s.Objects(c.mode == kConvertFreeShapes ? kClassFreeShape : kClassPolyline);
        // As polylines "lil" gives four starts, one for each "l" and two for the "i". Taking out
        // one of the two leaves one start per letter, to compare with the same three values as for
        // shapes.
        std::vector<int> starts;
        for (CBaseObject* o : objects) {
            starts.push_back(o->GetStartTime());
            EXPECT_EQ(o->GetDuration(), 200);
        }
        // "i" makes two polylines (stem and dot).
        if (c.mode == kConvertPolylines)
            starts.erase(starts.begin() + 1);
        EXPECT_EQ(starts, c.starts);
    }
    // Starts in sequence over a spread of 90: 0, 30, 60 after the text's start.
    Scene s;
    // The spread of 90 is divided by the three units, a step of 30. Only the starts move: each
    // unit still ends at 250, so the lengths shrink from 200 to 170 and 140.
    s.job.settings->startOrderKind = 1;
    s.job.startSpread = 90;
    s.Convert(u"lll", kConvertFreeShapes);
    std::vector<int> starts, lengths;
    for (CBaseObject* o : s.Objects(kClassFreeShape)) {
        starts.push_back(o->GetStartTime());
        lengths.push_back(o->GetDuration());
    }
    EXPECT_EQ(starts, (std::vector<int>{50, 80, 110}));
    EXPECT_EQ(lengths, (std::vector<int>{200, 170, 140}));
}

TEST(TextOutlineConversion, UnitTimesTable) {
    struct Case {
        const char* name;
        int mode, startKind, endKind, unitIndex;
        double startSpread;
        int endSpread;
        ConversionUnitTimes want;
    };
    // The text starts at 100 and lasts 50, with four units, so a spread of 40 makes steps of 10.
    // Unit 2 starts at 100 + 20 = 120 with 30 left. With ends in sequence unit 0 ends three steps
    // early, at 120, so its length is 20, and unit 3 keeps the full 50.
    const Case cases[] = {
        {"together", kConvertFreeShapes, 0, 0, 2, 0, 0, {100, 50, 100}},
        {"sequence", kConvertFreeShapes, 1, 0, 2, 40, 0, {120, 30, 120}},
        {"tracking spreads without orders", kConvertTrackingPoints, 0, 0, 1, 40, 0, {110, 10, 110}},
        {"ends in sequence", kConvertFreeShapes, 0, 1, 0, 0, 40, {100, 20, 100}},
        {"last end", kConvertFreeShapes, 0, 1, 3, 0, 40, {100, 50, 100}},
    };
    for (const Case& c : cases) {
        // The job is filled by hand, without a layout or a font, so the time arithmetic is tested
        // alone.
        TextConversionJob job;
        job.settings = std::make_shared<TextConversionSettings>();
        job.settings->startOrderKind = c.startKind;
        job.settings->endOrderKind = c.endKind;
        job.mode = c.mode;
        job.unitCount = 4;
        job.unitIndex = c.unitIndex;
        job.startSpread = c.startSpread;
        job.endSpread = c.endSpread;
        const ConversionUnitTimes t = ComputeUnitTimes(job, 100, 50, 0);
        EXPECT_EQ(t.start, c.want.start) << c.name;
        EXPECT_EQ(t.length, c.want.length) << c.name;
        EXPECT_EQ(t.contourBase, c.want.contourBase) << c.name;
    }
}

TEST(TextOutlineConversion, ShuffledOrdersRepeatWithTheirSeed) {
    QC_REQUIRE_LIBERATION();
    // Each call builds a fresh scene, so the seed is the only thing that two runs with equal
    // results have in common by choice.
    auto startsOf = [](std::uint32_t seed) {
        Scene s;
        s.job.settings->startOrderKind = 2;
        s.job.startSpread = 100;
        s.job.seed = seed;
        s.Convert(u"llllllll", kConvertFreeShapes);
        std::vector<int> starts;
        for (CBaseObject* o : s.Objects(kClassFreeShape))
            starts.push_back(o->GetStartTime());
        return starts;
    };
    const auto a = startsOf(7), b = startsOf(7);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), 8u);
    auto sorted = a;
    std::sort(sorted.begin(), sorted.end());
    // Equal starts, or starts in reading order, would already be sorted, so this fails if the
    // shuffle does nothing. It relies on seed 7 giving some other order than the plain one.
    EXPECT_NE(a, sorted); // eight units in their own order
}

TEST(TextOutlineConversion, ObjectsGetNumberedNames) {
    QC_REQUIRE_LIBERATION();
    Scene s;
    // The container already holds "x 1", so the new "x" has to take the next free number, while
    // "y" has its own count and begins at 1.
    auto* existing = qc::objtest::MakeObject(900, 0, 10);
    existing->SetTitle("x 1");
    s.container.Add(existing);
    s.Convert(u"xy", kConvertFreeShapes);
    const auto shapes = s.Objects(kClassFreeShape);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->GetTitle(), "x 2");
    EXPECT_EQ(shapes[1]->GetTitle(), "y 1");
    // Characters gather in consumedText until an object takes them as its name; nothing may be
    // left over for the next one.
    EXPECT_TRUE(s.job.consumedText.empty());

    Scene words;
    // Granularity 2 makes one unit of each word: four letters give two shapes, and the space
    // between the words appears in neither name.
    words.job.settings->granularity = 2;
    words.Convert(u"ab cd", kConvertFreeShapes);
    const auto wordShapes = words.Objects(kClassFreeShape);
    ASSERT_EQ(wordShapes.size(), 2u);
    EXPECT_EQ(wordShapes[0]->GetTitle(), "ab 1");
    EXPECT_EQ(wordShapes[1]->GetTitle(), "cd 1");
}

// A free shape that keeps the style it is given.
class CStyledShape : public qc::objtest::CTestClass<CBaseObject>, public IConvertedShape {
public:
    // Carries the class id of the free shape, so the converter gets this class when it asks the
    // factory for one.
    CStyledShape() : CTestClass(kClassFreeShape, "CFreeShapeObject", 0x8000027, 0) {}
    void ApplyConvertedStyle(const ConvertedShapeStyle& s, bool freeShape) override {
        style = s;
        free = freeShape;
    }
    ConvertedShapeStyle style;
    // Starts false, so a true value shows that the style was really applied and applied as for a
    // free shape.
    bool free = false;
};

TEST(TextOutlineConversion, FreeShapesTakeTheCharacterColours) {
    QC_REQUIRE_LIBERATION();
    struct Case {
        ColorBytes text, outline;
        int width;
        ConvertedShapeStyle want;
    };
    // The first colour byte lands in the lowest byte of the result: 10, 20, 30 is 0A, 14, 1E in
    // hex and gives 0x1E140A. The fourth byte of the text colour becomes the opacity. The second
    // case has an outline of width 0 with no alpha and expects no outline.
    const Case cases[] = {
        {{10, 20, 30, 128}, {1, 2, 3, 255}, 3, {0x1E140A, true, 0x030201, 128, 3}},
        {{255, 0, 0, 255}, {0, 0, 0, 0}, 0, {0x0000FF, false, 0, 255, 0}},
    };
    for (const Case& c : cases) {
        Scene s;
        // Comes after the scene, whose constructor fills the same shared factory, so that this
        // class is the one in force during the conversion.
        CObjectFactory::Instance().Register(kClassFreeShape, [] { return new CStyledShape(); });
        s.SetText(u"l");
        s.engine.CharAt(0).textColor = c.text;
        s.engine.CharAt(0).outlineColor = c.outline;
        s.engine.CharAt(0).outlineWidth = c.width;
        s.Run(kConvertFreeShapes);
        const auto shapes = s.Objects(kClassFreeShape);
        ASSERT_EQ(shapes.size(), 1u);
        auto* shape = dynamic_cast<CStyledShape*>(shapes[0]);
        ASSERT_NE(shape, nullptr);
        EXPECT_TRUE(shape->free);
        EXPECT_EQ(shape->style.color, c.want.color);
        EXPECT_EQ(shape->style.outline, c.want.outline);
        EXPECT_EQ(shape->style.outlineColor, c.want.outlineColor);
        EXPECT_EQ(shape->style.opacity, c.want.opacity);
        EXPECT_EQ(shape->style.penWidth, c.want.penWidth);
        // Puts the usual test classes back, because the factory outlives the scene.
        qc::objtest::RegisterTestObjectClasses();
    }
}

TEST(TextOutlineConversion, FindEntityByTitleGivesTheFirstMatch) {
    qc::objtest::CTestContainer container;
    auto* a = qc::objtest::MakeObject(1, 0, 1);
    auto* b = qc::objtest::MakeObject(2, 0, 1);
    a->SetTitle("same");
    b->SetTitle("same");
    container.Add(a);
    container.Add(b);
    // Both objects match, so the result shows that the search follows the order of adding. A title
    // nobody has gives null rather than an error.
    EXPECT_EQ(FindEntityByTitle(container, "same"), a);
    EXPECT_EQ(FindEntityByTitle(container, "other"), nullptr);
}

TEST(TextOutlineConversion, PolylinesPerContourWithSelection) {
    QC_REQUIRE_LIBERATION();
    struct Case {
        int selection;
        size_t polylines; // for "oB": two and three contours
    };
    // Kind 1 takes contours 1, 3, ... of each glyph; kind 2 takes 2, 3, 5, ...
    const Case cases[] = {{0, 5}, {1, 3}, {2, 3}};
    // Contours are counted afresh for each glyph. Kind 1 takes the first of "o" and the first and
    // third of "B", three in all; kind 2 takes the second of "o" and the second and third of "B",
    // also three.
    for (const Case& c : cases) {
        Scene s;
        s.job.settings->contourSelection = c.selection;
        s.Convert(u"oB", kConvertPolylines);
        const auto lines = s.Objects(kClassPolyline);
        EXPECT_EQ(lines.size(), c.polylines) << c.selection;
        for (CBaseObject* line : lines) {
            const auto points = PointsOf(*line);
            ASSERT_FALSE(points.empty());
            // Each polyline is a shape of its own, so its first point carries the start mark and
            // parity 1, even where the contour would be a hole with parity 0 in a free shape.
            EXPECT_EQ(points[0]->m_NewShapeStartPoint, 1);
            EXPECT_EQ(points[0]->m_CWStartPoint, 1);
        }
    }
}

TEST(TextOutlineConversion, FadeKeysOfPolylines) {
    struct Case {
        const char* name;
        std::uint8_t fadeIn, fadeOut;
        int inLength, outLength;
        std::vector<FadeKey> want;
    };
    // Positions are fractions of a unit of 100: a fade-in of 20 ends at 0.2 and a fade-out of 30
    // begins at 1 - 0.3 = 0.7. A fade-in of zero or less ends at 1e-7, which keeps its key apart
    // from the one at 0, and one of 500 is held at 1.
    const Case cases[] = {
        {"both", 1, 1, 20, 30, {{0, 0}, {0.2, 1000}, {0.7, 1000}, {1, 0}}},
        {"none", 0, 0, 20, 30, {}},
        {"zero fade-in", 1, 0, 0, 0, {{0, 0}, {1e-7, 1000}, {1, 1000}}},
        {"negative fade-in", 1, 0, -5, 0, {{0, 0}, {1e-7, 1000}, {1, 1000}}},
        {"fade-in past the end", 1, 0, 500, 0, {{0, 0}, {1, 1000}, {1, 1000}}},
    };
    for (const Case& c : cases) {
        TextConversionSettings s;
        s.fadeIn = c.fadeIn;
        s.fadeOut = c.fadeOut;
        s.fadeInLength = c.inLength;
        s.fadeOutLength = c.outLength;
        const auto keys = ComputeFadeKeys(s, 100);
        ASSERT_EQ(keys.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_NEAR(keys[i].position, c.want[i].position, 1e-12) << c.name << i;
            EXPECT_EQ(keys[i].value, c.want[i].value) << c.name << i;
        }
    }
    // A fade-out longer than the unit: p = 1e-7 and the fade-in ends no later.
    TextConversionSettings s;
    s.fadeIn = s.fadeOut = 1;
    s.fadeInLength = 20;
    s.fadeOutLength = 300;
    // The fade-out would begin at 1 - 3 = -2 and is held at 1e-7. The fade-in would end at 0.2,
    // after that, so it has to give way and still stay above 0.
    const auto keys = ComputeFadeKeys(s, 100);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_DOUBLE_EQ(keys[2].position, 1e-7);
    EXPECT_LE(keys[1].position, keys[2].position);
    EXPECT_GT(keys[1].position, 0);
}

// A vertex source over an AGG path, for outlines the layout never makes.
class PathSource : public IGlyphVertexSource {
public:
    // Keeps only a reference, so the path must outlive the source.
    explicit PathSource(agg::path_storage& path) : m_path(path) {}
    void rewind(unsigned id) override { m_path.rewind(id); }
    unsigned vertex(double* x, double* y) override { return m_path.vertex(x, y); }

private:
    agg::path_storage& m_path;
};

// Hands outlines straight to the converter, so a test controls each vertex and needs no font.
struct DirectScene : Scene {
    DirectScene() {
        // With the box at the origin the coordinates of a path can be compared directly with those
        // of the objects made from it.
        engine.SetRect(0, 0, 100, 100);
        for (char16_t ch : std::u16string(u"ab"))
            engine.InsertCharWithCurrentStyle(ch, -1, -1, false);
        BeginConversionJob(job, converter);
        // No layout runs here to count the units, so the count is set by hand.
        job.unitCount = 1;
    }
    void Feed(agg::path_storage& path, int index = 0) {
        PathSource source(path);
        converter.ConvertGlyphOutline(engine, source, {}, index, {}, false, job);
    }
};

// Despite its name this makes a square of side 10 at x = 0 and a triangle at x = 20. Their
// different starts and side counts let a test tell which contour an object came from.
agg::path_storage TwoSquares(bool closeBack) {
    agg::path_storage p;
    p.move_to(0, 0);
    p.line_to(10, 0);
    p.line_to(10, 10);
    p.line_to(0, 10);
    if (closeBack)
        p.line_to(0.2, 0.2); // within 0.5 of the start
    p.close_polygon();
    p.move_to(20, 0);
    p.line_to(30, 0);
    p.line_to(30, 10);
    p.close_polygon();
    return p;
}

TEST(TextOutlineConversion, TrackingPointsPerSelectedContour) {
    struct Case {
        int selection;
        std::vector<double> firstX; // the tracking points' places
        std::vector<size_t> keys;
    };
    // The first square has 3 sides and a closing entry, the triangle 2 and a closing entry.
    const Case cases[] = {{0, {0, 20}, {4, 3}}, {1, {0}, {4}}, {2, {20}, {3}}};
    for (const Case& c : cases) {
        DirectScene s;
        s.job.mode = kConvertTrackingPoints;
        // With one square and one triangle, kind 1 leaves just the point at 0 and kind 2 just the
        // one at 20.
        s.job.settings->contourSelection = c.selection;
        agg::path_storage path = TwoSquares(false);
        s.Feed(path);
        const auto points = s.Objects(kClassTrackingPoint);
        ASSERT_EQ(points.size(), c.firstX.size()) << c.selection;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i]->GetLeft(), c.firstX[i]);
            EXPECT_EQ(points[i]->GetChildren().GetObjects().size(), c.keys[i]);
        }
        EXPECT_TRUE(s.container.notify);
    }
    // A contour that comes back within 0.5 of its start gets no closing entry.
    DirectScene s;
    s.job.mode = kConvertTrackingPoints;
    agg::path_storage path = TwoSquares(true);
    s.Feed(path);
    const auto points = s.Objects(kClassTrackingPoint);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0]->GetChildren().GetObjects().size(), 4u); // three sides and the return
    // Times split by length: the first contour 40.x of 40.x + 34.1 of the unit of 200.
    EXPECT_EQ(points[0]->GetStartTime() + points[0]->GetDuration(), points[1]->GetStartTime());
}

TEST(TextOutlineConversion, BoundObjectsHoldTheirTrackingPoint) {
    DirectScene s;
    s.job.mode = kConvertTrackingPoints;
    // Naming a class to bind makes the converter create one object of that class per contour and
    // put the tracking point inside it.
    s.job.settings->bindClassId = qc::objtest::kTestDrawableClass;
    agg::path_storage path = TwoSquares(false);
    s.Feed(path);
    // Each bound object is added where the anchor is and carries its tracking point, which
    // starts at 0 within it.
    const auto bound = s.Objects(qc::objtest::kTestDrawableClass);
    ASSERT_EQ(bound.size(), 2u);
    // The search covers only the container's own entries, so this shows that the tracking points
    // were not added beside the bound objects as well.
    EXPECT_TRUE(s.Objects(kClassTrackingPoint).empty());
    for (CBaseObject* b : bound) {
        ASSERT_EQ(b->GetChildren().GetObjects().size(), 1u);
        const CBaseObject* point = b->GetChildren().GetObjects()[0];
        EXPECT_EQ(point->GetClassId(), kClassTrackingPoint);
        EXPECT_EQ(point->GetStartTime(), 0);
        EXPECT_EQ(point->GetDuration(), b->GetDuration());
    }
    EXPECT_EQ(s.converter.LastBoundObject(), bound.back());
    // The active object is the tracking point inside the last bound object, not the bound object
    // itself.
    EXPECT_EQ(s.container.GetActiveObject(), bound.back()->GetChildren().GetObjects()[0]);
}

TEST(TextOutlineConversion, EmptyOutlinesAndMissingClasses) {
    // An empty outline: no object, the character still counts.
    DirectScene s;
    agg::path_storage empty;
    // Index 1 is the "b" of the scene's text, which is why that letter is the one recorded though
    // the path yields no vertex.
    s.Feed(empty, 1);
    EXPECT_EQ(s.container.GetSize(), 0);
    EXPECT_EQ(s.job.consumedText, u"b");
    EXPECT_TRUE(s.container.notify);

    // A class the factory does not make: nothing is added, the selection is cleared, the flag
    // comes back.
    DirectScene t;
    // The flag is taken before the object can be made, so the failing way out has to restore it
    // too.
    t.job.mode = 7;
    agg::path_storage path = TwoSquares(false);
    t.Feed(path);
    EXPECT_EQ(t.container.GetSize(), 0);
    EXPECT_EQ(t.job.target, nullptr);
    EXPECT_TRUE(t.container.notify);
}

TEST(TextOutlineConversion, CubicSegmentsBecomeOnePointWithHandles) {
    DirectScene s;
    s.job.mode = kConvertFreeShapes;
    agg::path_storage p;
    p.move_to(0, 0);
    // The control points are absolute, the handles relative to their own point. The end (20, 20)
    // with control (10, 20) gets the red handle (-10, 0), and the start (0, 0) with control (0,
    // 10) gets a green handle with y = 10.
    p.curve4(0, 10, 10, 20, 20, 20);
    p.line_to(20, 0);
    p.close_polygon();
    s.Feed(p);
    const auto shapes = s.Objects(kClassFreeShape);
    ASSERT_EQ(shapes.size(), 1u);
    const auto points = PointsOf(*shapes[0]);
    // One point each for the start, the curve's end and the line's end; closing the polygon adds
    // none.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1]->GetLeft(), 20);
    EXPECT_EQ(points[1]->m_CP.X(CServicePointData::RedHandle), -10);
    EXPECT_EQ(points[1]->m_CP.Y(CServicePointData::RedHandle), 0);
    EXPECT_EQ(points[0]->m_CP.Y(CServicePointData::GreenHandle), 10);
}

} // namespace
} // namespace richtext

namespace richtext {
namespace {

// A thickened glyph converts to the outline it is widened from.
TEST(TextOutlineConversion, ThickenedGlyphsGiveTheirPlainOutline) {
    QC_REQUIRE_LIBERATION();
    auto pointsOf = [](std::int32_t thicken) {
        Scene s;
        s.SetText(u"o");
        // Set between the text and the run, so that the layout already works with the thickened
        // character.
        s.engine.CharAt(0).thicken = thicken;
        s.Run(kConvertFreeShapes);
        std::vector<std::pair<double, double>> out;
        for (CBaseObject* shape : s.Objects(kClassFreeShape))
            for (CServicePoint* p : PointsOf(*shape))
                out.emplace_back(p->GetLeft(), p->GetTop());
        return out;
    };
    const auto plain = pointsOf(0);
    // Two empty lists would be equal as well, so the plain outline must have points for the
    // comparison below to mean something.
    EXPECT_FALSE(plain.empty());
    // Compared without a tolerance: both runs must start from the same plain outline, so even the
    // last digits agree.
    EXPECT_EQ(pointsOf(800), plain);
}

} // namespace
} // namespace richtext
