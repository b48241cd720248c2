// The selection collectors, the common-value helpers and the ribbon's colour context.
#include "ui/scene/SelectionCollectors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "objects/richtext/RichTextTestSupport.h"
#include "objects/shapes/EllipseObject.h"
#include "objects/shapes/LineObject.h"
#include "objects/shapes/RectangleObject.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/TooltipObject.h"
#include "ui/scene/RibbonContext.h"
#include "ui/scene/SceneTestDoubles.h"
#include "ui/scene/SelectionHelpers.h"

namespace qc::ui {
namespace {

// An object of a class with a given kind and two members the helpers read.
class TestObject : public CBaseObject {
public:
    // The class id and kind flags are all the predicates and the colour context look at, so a bare
    // object stands in for a real video, text or shape.
    TestObject(int classId, std::uint64_t kinds = 0) {
        SetClassId(classId);
        AddKindFlags(kinds);
    }
    std::int32_t size = 0;
    std::uint8_t bold = 0;
};

// A text object (or tooltip) that records the style values it is given.
class StyledObject : public TestObject, public INamedStyleValues {
public:
    using TestObject::TestObject;
    // Kept in call order with repeats, so a test can tell the first application of a style from
    // the second.
    std::vector<std::pair<std::string, std::uint32_t>> values;
    void SetStyleValue(const std::string& name, std::uint32_t value) override {
        values.emplace_back(name, value);
    }
};

// Appends its blocks as they are, null entries included, so a test can check that the collectors
// filter them.
struct FakeTimeline : ISceneTimeline {
    std::vector<CBaseObject*> blocks;
    void GetSelectedBlockObjects(std::vector<CBaseObject*>& out) override {
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
};

// Object a is selected in both places and a null sits among the blocks. The blocks b, null, a and
// the canvas's c, a must come out as b, a, c.
TEST(SelectionCollectors, TimelineFirstThenCanvasEachObjectOnce) {
    TestObject a(31), b(36), c(11);
    FakeTimeline timeline;
    test::FakeCanvas canvas;
    SelectionCollectors collectors(&timeline);
    collectors.SetCanvas(&canvas);
    bool complete = false;
    collectors.SetStartupComplete([&] { return complete; });
    timeline.blocks = {&b, nullptr, &a};
    canvas.selected = {&c, &a};

    // The output vector is reused between the steps, and the collectors append, so it is cleared
    // wherever a fresh count is expected.
    std::vector<CBaseObject*> out;
    // Before start-up completes only the timeline counts.
    EXPECT_EQ(collectors.CollectSelectedObjects(out, false), 2);
    EXPECT_EQ(out, (std::vector<CBaseObject*>{&b, &a}));
    complete = true;
    out.clear();
    EXPECT_EQ(collectors.CollectSelectedObjects(out, false), 3);
    EXPECT_EQ(out, (std::vector<CBaseObject*>{&b, &a, &c})) << "a stays at its timeline place";
    ObjectSmallVector<4> small;
    EXPECT_EQ(collectors.GetSelectedObjects(small, false), 3);
    // The entity variant must count the same three objects: only the element type of the output
    // differs.
    std::vector<CDiagramEntity*> entities;
    EXPECT_EQ(collectors.CollectSelectedEntitiesTop(entities, false), 3);
    // Nothing selected anywhere: the output keeps what it held.
    timeline.blocks.clear();
    canvas.selected.clear();
    // The returned 1 is the entry put in here, since the result is the size of the whole vector
    // and not the number of objects added.
    out = {&a};
    EXPECT_EQ(collectors.CollectSelectedObjects(out, false), 1);
    // Without a canvas only the blocks count.
    collectors.SetCanvas(nullptr);
    timeline.blocks = {&a};
    out.clear();
    EXPECT_EQ(collectors.CollectSelectedObjects(out, false), 1);
}

TEST(SelectionCollectors, RemoveDuplicatePointersKeepsFirstOccurrences) {
    // Only the addresses are compared, so the values can stay uninitialised.
    int x[4];
    // The first pass drops both later x[1] and leaves 1, 0, 2, 0, 3; the second drops the later
    // x[0], which gives 1, 0, 2, 3.
    std::vector<int*> list{&x[1], &x[0], &x[1], &x[2], &x[0], &x[1], &x[3]};
    RemoveDuplicatePointers(list);
    EXPECT_EQ(list, (std::vector<int*>{&x[1], &x[0], &x[2], &x[3]}));
    std::vector<int*> empty;
    RemoveDuplicatePointers(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(SelectionCollectors, MediaAndClassPredicates) {
    // The sound object has neither media class id and counts through its kind flag alone.
    TestObject video(33), audio(32), sound(50, 0x40000), image(31);
    EXPECT_TRUE(IsMediaObject(&video));
    EXPECT_TRUE(IsMediaObject(&audio));
    EXPECT_TRUE(IsMediaObject(&sound));
    EXPECT_FALSE(IsMediaObject(&image));
    EXPECT_FALSE(IsMediaObject(nullptr));
    EXPECT_TRUE(IsClassIdEither(&image, 12, 31));
    EXPECT_FALSE(IsClassIdEither(nullptr, 12, 31));
    // Without an object there is no start to add, so the frame comes back unchanged.
    EXPECT_EQ(GetAbsoluteTime(nullptr, 17), 17);
}

TEST(SelectionHelpers, CommonValuesAndFilters) {
    TestObject a(36), b(36), c(11);
    a.size = b.size = 12;
    c.size = 30;
    std::vector<TestObject*> list{&a, &b, &c};
    // One object always has a value.
    EXPECT_EQ(GetCommonInt(list.data(), 1, &TestObject::size),
              (CommonValue<std::int32_t>{true, 12}));
    EXPECT_EQ(GetCommonInt(list.data(), 3, &TestObject::size),
              (CommonValue<std::int32_t>{false, 0}));
    // The range stops before c, whose 30 would make the value mixed; a and b agree on 12.
    EXPECT_EQ(GetCommonIntAt(list.begin(), list.begin() + 2, &TestObject::size).second, 12);
    // Now a holds 1 and b still 0, so the two bytes have no common value.
    a.bold = 1;
    EXPECT_FALSE(GetCommonByte(list.data(), 2, &TestObject::bold).first);
    // The view keeps iterators into list and copies nothing, so list must outlive it and must not
    // be resized while the view is in use.
    const auto texts = FilterByClassId(list, 36);
    EXPECT_EQ(CountFiltered(texts), 2u);
    EXPECT_EQ(GetCommonIntOfClass(texts, &TestObject::size), (CommonValue<std::int32_t>{true, 12}));
    EXPECT_EQ(CountFiltered(FilterByClassIds(list, {11, 36})), 3u);
    EXPECT_EQ(CountFiltered(FilterByClassId(list, 99)), 0u);
    // A default view has equal begin and end iterators, so its empty predicate is not called.
    EXPECT_EQ(CountFiltered(FilteredList<TestObject>()), 0u);
}

TEST(SelectionHelpers, ListFileNames) {
    const auto dir = std::filesystem::temp_directory_path() / "qc_list_file_names";
    // Files left by an earlier run that stopped half-way would otherwise show up in the listing.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The separator at the end is needed because ListFileNames joins folder and pattern as plain
    // text.
    const std::string folder = dir.string() + "/";
    std::vector<std::string> names{"kept"};
    ListFileNames(folder, "*.vproj", names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept"})) << "empty folder: nothing appended";
    // The temporary stream closes at the end of the statement, so the file exists before the
    // folder is listed.
    std::ofstream(dir / "a.vproj") << "x";
    std::ofstream(dir / "b.txt") << "x";
    names.clear();
    ListFileNames(folder, "*.vproj", names);
    EXPECT_EQ(names, (std::vector<std::string>{"a.vproj"}));
    names.clear();
    // The folder cannot be opened, so nothing is added. In an existing folder the pattern "*"
    // would also match "." and "..".
    ListFileNames(folder + "missing/", "*", names);
    EXPECT_TRUE(names.empty());
    std::filesystem::remove_all(dir);
}

// The kind flag 0x20000 goes before the class id: class 11 alone gives context 2, with the flag it
// gives 8. An unknown class and a null object both give 0.
TEST(RibbonContext, ClassToColourContext) {
    // clang-format off
    struct { int classId; std::uint64_t kinds; int context; } cases[] = {
        {11, 0, 2}, {12, 0, 3}, {10, 0, 1}, {36, 0, 4}, {38, 0, 4}, {44, 0, 4}, {21, 0, 5},
        {31, 0, 7}, {32, 0, 9}, {33, 0x20000, 8}, {11, 0x20000, 8}, {99, 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        TestObject o(c.classId, c.kinds);
        EXPECT_EQ(ColorContextOf(&o), c.context) << "class " << c.classId;
    }
    EXPECT_EQ(ColorContextOf(nullptr), 0);
}

// Preset 4 rounds the corners by 20 and leaves the fill off; preset 2 sets the rounding back to 0
// and Transparency to 1. The callback runs once for the one object that is changed.
TEST(RibbonContext, RectanglePresetsAndPens) {
    CRectangleObject rect;
    RibbonStyleEntry entry;
    entry.preset = 4;
    entry.pen = 0x112233;
    entry.brush = 0x445566;
    int remembered = 0;
    EXPECT_EQ(ApplyRibbonStyleTo({&rect}, StylePreset, entry, [&](CBaseObject*) { ++remembered; }),
              1);
    EXPECT_EQ(rect.GetRoundSize().cx, 20);
    EXPECT_EQ(rect.GetRoundSize().cy, 20);
    EXPECT_EQ(rect.GetShapeSettings().Transparency, 0) << "outline";
    EXPECT_EQ(rect.GetShapeSettings().FillBackground, 0) << "without fill";
    EXPECT_EQ(rect.GetShapeSettings().ShapeColor, 0x112233u);
    EXPECT_EQ(remembered, 1);
    entry.preset = 2;
    ApplyRibbonStyleTo({&rect}, StylePreset, entry);
    EXPECT_EQ(rect.GetRoundSize().cx, 0);
    EXPECT_EQ(rect.GetShapeSettings().Transparency, 1);
    // With noBrush the background becomes white and the entry's brush colour is not used.
    entry.noBrush = true;
    ApplyRibbonStyleTo({&rect}, StyleBrush, entry);
    EXPECT_EQ(rect.GetShapeSettings().BackgroundColor, 0xFFFFFFu);
    CLineObject line;
    entry.noPen = true;
    ApplyRibbonStyleTo({&line}, StylePen, entry);
    EXPECT_EQ(line.Color, 0u);
    // Flags -1 only invalidate.
    line.Color = 5;
    ApplyRibbonStyleTo({&line}, -1, entry);
    EXPECT_EQ(line.Color, 5u);
}

// The entry is changed by the call: the first application writes 0 and clears noPen, so the second
// one writes the pen colour. 0x0000FF then arrives as 0xFF0000FF, with the alpha byte filled in.
TEST(RibbonContext, NoPenThenAColourOnAText) {
    StyledObject text(36);
    RibbonStyleEntry entry;
    entry.noPen = true;
    entry.pen = 0x0000FF;
    ApplyRibbonStyleTo({&text}, StylePen, entry);
    ApplyRibbonStyleTo({&text}, StylePen, entry);
    ASSERT_EQ(text.values.size(), 2u);
    EXPECT_EQ(text.values[0], (std::pair<std::string, std::uint32_t>{"PenColor", 0}));
    EXPECT_FALSE(entry.noPen);
    EXPECT_EQ(text.values[1], (std::pair<std::string, std::uint32_t>{"PenColor", 0xFF0000FFu}));
    StyledObject tooltip(21);
    entry.noText = true;
    ApplyRibbonStyleTo({&tooltip}, StyleText, entry);
    EXPECT_EQ(tooltip.values[0], (std::pair<std::string, std::uint32_t>{"TextColor", 0}));
}

// The program's own text and tooltip objects take the colours: only objects of a test class
// that named its values used to, so a ribbon colour never reached a real text.
TEST(RibbonContext, TextAndTooltipObjectsTakeTheColours) {
    CAdvTextObject text;
    richtext::test::SetUpText(text, u"Hello", richtext::test::Mono40(), richtext::typeParagraph{},
                              400, 80);
    RibbonStyleEntry entry;
    entry.text = 0x00C0FF; // orange, as COLORREF
    entry.brush = 0x112233;
    entry.pen = 0x445566;
    ASSERT_EQ(ApplyRibbonStyleTo({&text}, StyleText | StyleBrush | StylePen, entry), 1);
    // Starts as true so that the check below proves that the getter wrote false.
    bool mixed = true;
    EXPECT_EQ(text.GetSelectionTextColor(mixed), 0xFF00C0FFu);
    EXPECT_FALSE(mixed) << "every character";
    EXPECT_EQ(text.GetSelectionBackColor(mixed), 0xFF112233u);
    EXPECT_EQ(text.GetSelectionOutlineColor(mixed), 0xFF445566u);

    // The tooltip keeps the colours without an alpha byte, where the text above returns 0xFF in
    // the top byte. Preset 3 lands in m_objectType and turns the background fill on.
    CTooltipObject tooltip;
    entry.preset = 3;
    ApplyRibbonStyleTo({&tooltip}, StyleText | StylePen | StyleBrush | StylePreset, entry);
    EXPECT_EQ(tooltip.m_textColor, 0x00C0FFu);
    EXPECT_EQ(tooltip.m_shapeColor, 0x445566u);
    EXPECT_EQ(tooltip.m_backgroundColor, 0x112233u);
    EXPECT_EQ(tooltip.m_fillBackground, 1);
    EXPECT_EQ(tooltip.m_transparency, 0);
    EXPECT_EQ(tooltip.m_objectType, 3);
}

} // namespace
} // namespace qc::ui
