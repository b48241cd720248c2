/*
 * Tests the settings, gradient stops, resources and scaling of the base shape class through a
 * small rectangle test shape. The storage tests share one file path: SaveShape or WriteSection
 * writes it and LoadShape or ReadSection opens it afterwards, so the write has to come first and
 * two such tests must not run at the same time in one test root. WriteSection stores chosen keys
 * by themselves, which lets a test show Load values that are missing or out of range. The
 * remaining tests work on shapes in memory.
 */
#include "objects/shapes/BaseShapeObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "TestEnvironment.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/shapes/ShapeTestDoubles.h"

namespace {

using namespace qc::shapetest;
using qc::objtest::CTestContainer;

std::string ShapeFile() {
    return (qc::test::TestRoot() / "shape.obj").string();
}

// The result of Save is handed back and the commit is checked apart, so a false return points at
// Save itself. LoadShape opens the same sub-storage name, "O".
bool SaveShape(CBaseShapeObject& o) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(ShapeFile(), false, false);
    CStorageWriter sub = root.CreateStorage("O");
    const bool ok = o.Save(sub, nullptr);
    EXPECT_TRUE(root.Commit());
    return ok;
}

void LoadShape(CBaseShapeObject& o, CLoadContext* context = nullptr) {
    CStorageReader root = CStorageReader::OpenFileStorage(ShapeFile(), false);
    CStorageReader sub = root.OpenStorage("O");
    EXPECT_TRUE(o.Load(sub, context));
}

// A section holding only what the callback writes.
void WriteSection(const std::function<void(CPropertiesWriter&)>& write) {
    CStorageWriter root = CStorageWriter::CreateFileStorage(ShapeFile(), false, false);
    CStorageWriter sub = root.CreateStorage("O");
    {
        // The section writer lives in an inner block so that it is destroyed before the root is
        // committed.
        auto section = sub.CreateProperties(kTestRectangleSection);
        write(section);
    }
    EXPECT_TRUE(root.Commit());
}

template <class F> void ReadSection(F read) {
    CStorageReader root = CStorageReader::OpenFileStorage(ShapeFile(), false);
    CStorageReader sub = root.OpenStorage("O");
    auto section = sub.OpenProperties(kTestRectangleSection);
    // A failed ASSERT leaves only this function: the callback is then not run, and the calling
    // test goes on with its next statement.
    ASSERT_FALSE(section.IsPropertiesFailed());
    read(section);
}

bool SameStop(const GradientStop& a, const GradientStop& b) {
    return a.position == b.position && a.value == b.value && a.source == b.source;
}

TEST(BaseShapeObject, NewShapeSavesItsDefaults) {
    CTestRectangleShape shape;
    EXPECT_TRUE(shape.HasAllKindFlags(0x100A | 0x40 | 0x200000));
    ASSERT_TRUE(SaveShape(shape));
    ReadSection([](CPropertiesReader& s) {
        std::int32_t i = 0;
        ASSERT_TRUE(s.ReadInt("GradientColorsCount", &i));
        EXPECT_EQ(i, 2);
        ASSERT_TRUE(s.ReadInt("GradientColorSrc0", &i));
        EXPECT_EQ(i, 1);
        ASSERT_TRUE(s.ReadInt("GradientColorSrc1", &i));
        EXPECT_EQ(i, 2);
        ASSERT_TRUE(s.ReadInt("GradientColor0", &i));
        // Colours pass through a signed integer, so 0xFFFFFFFF is read as -1 and needs the cast
        // back before the comparison.
        EXPECT_EQ(std::uint32_t(i), 0xFFFFFFFFu);
        ASSERT_TRUE(s.ReadInt("GradientAlfa1", &i));
        EXPECT_EQ(std::uint32_t(i), 0xFFFFFFFFu);
        ASSERT_TRUE(s.ReadInt("PatternID", &i));
        EXPECT_EQ(i, -1);
        ASSERT_TRUE(s.ReadInt("UseAntiAliasing", &i));
        EXPECT_EQ(i, 1);
        // A new shape leaves these keys out of the section, so the read itself has to fail.
        for (const char* absent : {"ShowRect", "PointGradient", "InvertPenColors"}) {
            EXPECT_FALSE(s.ReadInt(absent, &i)) << absent;
        }
    });
}

TEST(BaseShapeObject, SettingsAndUnsortedStopsComeBack) {
    CTestRectangleShape shape;
    auto& s = shape.GetShapeSettings();
    s.ShowRect = 0;
    s.LineWidth = 7;
    s.FillBackground = kBrushGradient;
    s.GradientType = 4;
    s.RelativeOffsetX2 = 0.25;
    s.ScaleY = 3.5;
    s.PatternOffsetY = -12;
    s.BackgroundColor3 = 0x123456;
    // The positions 8000, 1000, 5000 are out of order on purpose: the loop below compares by
    // index, so sorting during save or load would fail the test. The single alpha stop checks that
    // a list of one is not filled up to two.
    shape.GetColorStops() = {{8000, 0xFF0000FFu, 0}, {1000, 0xFF00FF00u, 3}, {5000, 0, 2}};
    shape.GetAlphaStops() = {{0, 0x80808080u, 0}};
    ASSERT_TRUE(SaveShape(shape));
    CTestRectangleShape loaded;
    LoadShape(loaded);
    const auto& l = loaded.GetShapeSettings();
    EXPECT_EQ(l.ShowRect, 0);
    EXPECT_EQ(l.LineWidth, 7);
    EXPECT_EQ(l.GradientType, 4);
    EXPECT_EQ(l.RelativeOffsetX2, 0.25);
    EXPECT_EQ(l.ScaleY, 3.5);
    EXPECT_EQ(l.PatternOffsetY, -12);
    EXPECT_EQ(l.BackgroundColor3, 0x123456u);
    ASSERT_EQ(loaded.GetColorStops().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(SameStop(loaded.GetColorStops()[i], shape.GetColorStops()[i])) << i;
    }
    ASSERT_EQ(loaded.GetAlphaStops().size(), 1u);
}

TEST(BaseShapeObject, MissingAndDamagedStopsGiveUsableLists) {
    struct Case {
        const char* name;
        std::function<void(CPropertiesWriter&)> write;
        std::vector<GradientStop> colours;
    };
    // Each row writes its own keys and names the colour stops Load must give. No row writes an
    // alpha key, so the alpha list has to be the default pair every time.
    const Case cases[] = {
        {"no keys", [](CPropertiesWriter&) {}, {{0, 0xFFFFFFFFu, 0}, {10000, 0xFF000000u, 0}}},
        {"count -1",
         [](CPropertiesWriter& w) {
             // With a negative count the default pair is expected, and the stored GradientColor0
             // is ignored.
             w.WriteInt("GradientColorsCount", -1);
             w.WriteInt("GradientColor0", 5);
         },
         {{0, 0xFFFFFFFFu, 0}, {10000, 0xFF000000u, 0}}},
        {"count far above the stops present",
         [](CPropertiesWriter& w) {
             // Reading has to end at the first absent stop instead of following the count.
             // Position -5 is raised to 0, 20000 is lowered to 10000 and source 9 becomes 3; the
             // source missing for stop 0 is read as 0.
             w.WriteInt("GradientColorsCount", std::numeric_limits<std::int32_t>::max());
             w.WriteInt("GradientColor0", 1);
             w.WriteInt("GradientColorPos0", -5);
             w.WriteInt("GradientColor1", 2);
             w.WriteInt("GradientColorPos1", 20000);
             w.WriteInt("GradientColorSrc1", 9);
         },
         {{0, 1u, 0}, {10000, 2u, 3}}},
    };
    for (const Case& c : cases) {
        WriteSection(c.write);
        CTestRectangleShape loaded;
        LoadShape(loaded);
        ASSERT_EQ(loaded.GetColorStops().size(), c.colours.size()) << c.name;
        for (size_t i = 0; i < c.colours.size(); ++i) {
            EXPECT_TRUE(SameStop(loaded.GetColorStops()[i], c.colours[i])) << c.name << i;
        }
        ASSERT_EQ(loaded.GetAlphaStops().size(), 2u);
        EXPECT_EQ(loaded.GetAlphaStops()[0].value, 0xFFFFFFFFu);
        EXPECT_EQ(loaded.GetAlphaStops()[1].source, 0);
    }
}

TEST(BaseShapeObject, NonFiniteStoredVectorsKeepTheirDefaults) {
    WriteSection([](CPropertiesWriter& w) {
        // A value that is not finite drops only itself: both bad ones stay at 1.0, while the 4.5
        // in the same section is still taken.
        w.WriteDouble("RelativeOffset_X2", std::nan(""));
        w.WriteDouble("Scale_X", std::numeric_limits<double>::infinity());
        w.WriteDouble("AbsOffset_Y1", 4.5);
    });
    CTestRectangleShape loaded;
    LoadShape(loaded);
    EXPECT_EQ(loaded.GetShapeSettings().RelativeOffsetX2, 1.0);
    EXPECT_EQ(loaded.GetShapeSettings().ScaleX, 1.0);
    EXPECT_EQ(loaded.GetShapeSettings().AbsOffsetY1, 4.5);
}

TEST(BaseShapeObject, PatternResolvesOnlyInAContainer) {
    class LookUps : public IObjectLoadContext {
    public:
        std::vector<std::pair<int, int>> Asked;
        int Kind = IResource::kImage;
        // Returns a resource of the preset Kind whatever kind was asked for, so that a video can
        // be offered as the pattern.
        ResourceRef FindResourceByStoredID(int kind, int id) override {
            Asked.emplace_back(kind, id);
            return MakeResource(Kind, id);
        }
    };
    WriteSection([](CPropertiesWriter& w) { w.WriteInt("PatternID", 12); });
    // Of the four combinations only an image inside a container gives a pattern. Outside a
    // container no lookup is made at all; inside, exactly one is made, even if its result is then
    // refused.
    for (bool inContainer : {false, true}) {
        for (int kind : {int(IResource::kImage), int(IResource::kVideo)}) {
            CTestContainer container;
            auto* shape = new CTestRectangleShape;
            if (inContainer) {
                container.AddTop(shape);
            }
            LookUps lookUps;
            lookUps.Kind = kind;
            CLoadContext context;
            context.Resources = &lookUps;
            LoadShape(*shape, &context);
            EXPECT_EQ(lookUps.Asked.size(), inContainer ? 1u : 0u);
            const bool hasPattern = bool(shape->GetResource(0));
            EXPECT_EQ(hasPattern, inContainer && kind == IResource::kImage);
            // Only a shape that was never added is released by hand; an added one is left to the
            // container.
            if (!inContainer) {
                shape->Release();
            }
        }
    }
}

TEST(BaseShapeObject, ResourcesCopiesAndNamedProperties) {
    CTestRectangleShape a;
    EXPECT_EQ(a.GetResourceCount(), 2);
    EXPECT_FALSE(a.SetResource(0, MakeResource(IResource::kAudio, 3)));
    EXPECT_FALSE(a.GetResource(0));
    EXPECT_TRUE(a.SetResource(0, MakeResource(IResource::kImage, 3)));
    a.GetShapeSettings().LineWidth = 9;
    // A new shape starts with two colour stops, so this makes the three expected in the copy.
    a.GetColorStops().push_back({5000, 7, 0});

    CTestRectangleShape b;
    b.Copy(&a, 1); // flags without 8 keep the target's pattern
    EXPECT_EQ(b.GetShapeSettings().LineWidth, 9);
    EXPECT_EQ(b.GetColorStops().size(), 3u);
    EXPECT_FALSE(b.GetResource(0));
    b.Copy(&a, 0);
    ASSERT_TRUE(b.GetResource(0));
    EXPECT_EQ(b.GetResource(0)->GetObjectID(), 3);

    qc::objtest::CTestDrawable other;
    CTestRectangleShape c;
    // A source that is a drawable but no shape leaves the shape settings at their defaults, here a
    // line width of 1.
    c.Copy(&other, 0);
    EXPECT_EQ(c.GetShapeSettings().LineWidth, 1);

    PropertyValue v = std::int32_t(-1);
    c.SetProperty("PenTransparency", v);
    EXPECT_EQ(c.GetShapeSettings().Transparency, -1);
    // SetProperty empties the variant it is given, which is why v is assigned again before each
    // further call.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(v));
    // 0x10001 must arrive as 1 while -1 above stays -1, as a cut to a signed 16-bit value gives.
    v = std::int32_t(0x10001);
    c.SetProperty("PenTransparency", v);
    EXPECT_EQ(c.GetShapeSettings().Transparency, 1);
    v = std::int32_t(kBrushPointGradient);
    c.SetProperty("FillBackground", v);
    EXPECT_EQ(c.GetShapeSettings().FillBackground, kBrushPointGradient);
    EXPECT_EQ(c.GetPointGradientCacheSize(), 0u);
    v = std::int32_t(0x00FF00);
    c.SetProperty("BackgroundColor", v);
    EXPECT_EQ(c.GetShapeSettings().BackgroundColor, 0x00FF00u);
}

TEST(BaseShapeObject, ScalingPenAndAbsoluteVector) {
    CTestRectangleShape shape;
    auto& s = shape.GetShapeSettings();
    s.LineWidth = 5;
    s.AbsOffsetX1 = 10;
    s.AbsOffsetY2 = 40;
    // A factor this close to 1 counts as no scaling: the offset point (3, 4) is not added either,
    // so AbsOffsetX1 stays 10.
    shape.ScaleParameterValues(1.0000005, CPointD{3, 4}, SIZE{960, 540}, SIZE{1920, 1080});
    EXPECT_EQ(s.LineWidth, 5);
    EXPECT_EQ(s.AbsOffsetX1, 10);
    // The sizes give 960 / 1920 = 0.5. X1 becomes 10 * 0.5 + 3 = 8, whereas Y2 becomes 40 * 0.5 =
    // 20 without the 4 being added.
    shape.ScaleParameterValues(0.5, CPointD{3, 4}, SIZE{960, 540}, SIZE{1920, 1080});
    EXPECT_EQ(s.LineWidth, 2); // 2.5 to even
    EXPECT_EQ(s.AbsOffsetX1, 8);
    EXPECT_EQ(s.AbsOffsetY2, 20);
    s.LineWidth = 1;
    // 1 * 0.4 would round to 0, but a pen that had a width keeps at least 1.
    shape.ScaleParameterValues(0.4, CPointD{0, 0}, SIZE{0, 0}, SIZE{0, 0});
    EXPECT_EQ(s.LineWidth, 1);
    EXPECT_EQ(s.AbsOffsetY2, 20); // sizes of 0 scale by 1
}

TEST(BaseShapeObject, GrayToPixel32Clamps) {
    // The grey level is limited to 0..255 and then repeated in all four bytes, alpha included.
    EXPECT_EQ(GrayToPixel32(-4), 0u);
    EXPECT_EQ(GrayToPixel32(0x80), 0x80808080u);
    EXPECT_EQ(GrayToPixel32(999), 0xFFFFFFFFu);
}

} // namespace

// The style a text conversion gives: a free shape takes fill, opacity, outline and width (the
// pen colour keeps its alpha byte); a polyline only its line colour.
TEST(BaseShapeObject, ConvertedStyleForFreeShapesAndLines) {
    CTestRectangleShape shape;
    shape.GetShapeSettings().ShapeColor = 0x7F000000;
    // The last two numbers lie out of range: 300 is limited to an opacity of 255 and -4 to a width
    // of 0. The outline 0x030201 joins the pen's alpha byte 0x7F to give 0x7F030201.
    const ConvertedShapeStyle style{0x1E140A, true, 0x030201, 300, -4};
    shape.ApplyConvertedStyle(style, true);
    const ShapeSettings& s = shape.GetShapeSettings();
    EXPECT_EQ(s.BackgroundColor, 0x1E140Au);
    EXPECT_EQ(s.BackgroundAlfa, 255);
    EXPECT_EQ(s.ShowRect, 1);
    EXPECT_EQ(s.ShapeColor, 0x7F030201u);
    EXPECT_EQ(s.LineWidth, 0);

    CTestRectangleShape line;
    // Set to a colour unlike the style's, so the last check shows that a line leaves its
    // background alone.
    line.GetShapeSettings().BackgroundColor = 0x123456;
    line.ApplyConvertedStyle(style, false);
    EXPECT_EQ(line.GetShapeSettings().ShapeColor & 0xFFFFFF, 0x1E140Au);
    EXPECT_EQ(line.GetShapeSettings().BackgroundColor, 0x123456u);
}
