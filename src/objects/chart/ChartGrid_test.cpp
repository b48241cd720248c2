// The chart parts in the property grid: rows shown by diagram kind and series style, dependent
// rows, presets, the item buttons and their ids, and the rebuild marks every change leaves.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/chart/ChartBuild.h"
#include "objects/chart/ChartGrid.h"
#include "objects/chart/ChartObject.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/DiagramProperties.h"
#include "objects/chart/SeriesProperties.h"
#include "objects/text/TextGridTestRows.h"
#include "platform/chart/ChartKit.h"

namespace qc::chart {
namespace {

using namespace textobj::test;

// Answers the remove-all question and the values menu; records what was asked.
class Answers : public IObjectGridServices {
public:
    // The object registers itself as the one global service and its destructor leaves none behind,
    // not the previous one. Two of them must therefore not be alive at the same time.
    Answers() { SetObjectGridServices(this); }
    ~Answers() override { SetObjectGridServices(nullptr); }
    int MessageBoxId(int id, unsigned flags) override {
        asked.emplace_back(id, flags);
        return answer;
    }
    int TrackMenuPopup(CBaseObject*, int menuId, int subMenu) override {
        menus.emplace_back(menuId, subMenu);
        return menuAnswer;
    }
    void RunObjectCommand(CBaseObject* object, int command) override {
        commands.emplace_back(object, command);
    }
    // 7 is the Windows answer No and 0 means that no menu command was chosen, so by default
    // nothing is removed and no command is run.
    int answer = 7, menuAnswer = 0;
    std::vector<std::pair<int, unsigned>> asked, menus;
    std::vector<std::pair<CBaseObject*, int>> commands;
};

// One object's grid, filled again on demand, and its edits.
struct GridOf {
    // Order matters: the row factory and the services must be in place before the constructor body
    // calls Fill, and the grid, declared after them, is destroyed before them. The object is only
    // borrowed.
    ScopedFactory rows;
    Answers services;
    std::unique_ptr<Grid> grid;
    CBaseObject* object;
    explicit GridOf(CBaseObject* o) : object(o) { Fill(); }
    void Fill() {
        // A fresh grid replaces the old one while the object's parameters stay. Tests call this
        // after adding or removing items so that the new headings get rows and buttons.
        grid = std::make_unique<Grid>();
        object->FillPropertyGrid(GridRefreshContext{grid.get()});
    }
    CBaseParameter* P(const std::string& key) const { return object->FindParameter(key); }
    bool Hidden(const std::string& key) const {
        CBaseParameter* p = P(key);
        // A missing parameter or a parameter without a row also counts as hidden. An expected true
        // therefore cannot reveal a misspelled key, while an expected false can.
        return !p || !p->GetGridItem() || p->GetGridItem()->IsHidden();
    }
    // Changes the row, not the parameter, and then sends the notification, as an edit in the grid
    // would. The object has to fetch the new value from the row itself. The result is what the
    // object returned, 1 where a test expects a refill.
    int Edit(const std::string& key, int value) {
        CBaseParameter* p = P(key);
        EXPECT_NE(p, nullptr) << key;
        if (!p)
            return 0;
        if (auto* e = dynamic_cast<IGridEnumItem*>(p->GetGridItem()))
            e->SetEnum(value);
        else if (auto* n = dynamic_cast<IGridNumberItem*>(p->GetGridItem()))
            n->SetNumber(value);
        else if (auto* v = dynamic_cast<IGridVarItem*>(p->GetGridItem()))
            v->SetValues(value, value, false);
        else
            ADD_FAILURE() << key << " has no number row";
        PropertyChange c;
        c.notice.item = p->GetGridItem();
        return object->OnPropertyChanged(c);
    }
    int Press(const std::string& key) {
        CBaseParameter* p = P(key);
        auto* row = p ? dynamic_cast<ButtonRow*>(p->GetGridItem()) : nullptr;
        EXPECT_NE(row, nullptr) << key;
        if (!row)
            return 0;
        // Setting the latch to 0 is how the test row plays a press; without it the handler would
        // see an unchanged button.
        row->m_latch = 0;
        PropertyChange c;
        c.notice.item = row;
        return object->OnPropertyChanged(c);
    }
    // An in-place button; the id is sent even when no row carries it.
    int Click(const std::string& heading, int id, PropertyChange* out = nullptr) {
        PropertyChange c;
        if (CBaseParameter* p = P(heading))
            if (IGridInplaceButton* b = FindParamInplaceButton(p, id)) {
                c.notice.button = b;
                c.notice.item = b->GetItem();
            }
        // The handler decodes this id. It is set outside the search above, so ids that no button
        // carries can be sent too, with no button or item in the notification.
        c.notice.kind = id;
        const int r = object->OnPropertyChanged(c);
        if (out)
            *out = c;
        return r;
    }
    std::vector<int> Buttons(const std::string& key) const {
        std::vector<int> ids;
        CBaseParameter* p = P(key);
        IGridItem* row = p ? p->GetGridItem() : nullptr;
        // The loop condition also covers a missing parameter or row, which gives an empty list.
        for (int i = 0; row && i < row->GetInplaceButtonCount(); ++i)
            ids.push_back(row->GetInplaceButton(i)->GetID());
        return ids;
    }
};

struct Scene {
    objtest::CTestContainer container;
    CChartObject* chart = new CChartObject();
    CDiagramProperties* diagram = new CDiagramProperties();
    Scene() {
        chart->SetRect(0, 0, 320, 240);
        chart->SetStartAndDuration(0, 50, false);
        diagram->SetStartAndDurationQuiet(0, 50);
        chart->AddChild(diagram);
        // As the pointer is used after this Release, the scene counts on the chart's own
        // reference. AddSeries does the same with the diagram.
        diagram->Release();
        container.AddTop(chart);
    }
    CSeriesProperties* AddSeries(int style, int points = 0, bool visible = true) {
        auto* s = new CSeriesProperties();
        s->SetStartAndDurationQuiet(0, 50);
        SetChartSetting(*s, "Style", style);
        // Visibility is written as a setting before the series joins the diagram.
        SetChartSetting(*s, "Visible", visible ? 1 : 0);
        for (int i = 0; i < points; ++i)
            s->AddPointWithValues(i * 100, (i + 1) * 100, 0, 0, 0, false, "", "", "", 0, 255, true);
        diagram->AddChild(s);
        s->Release();
        container.Bind(chart);
        return s;
    }
    void Build() {
        // The content goes away at the end of the call. Tests build here only to clear the rebuild
        // marks, so that a later edit can be seen to set them.
        chartkit::Content content;
        diagram->BuildChartDiagram(&content);
    }
};

std::string Text(const CBaseParameter* p) {
    std::string s;
    if (p)
        p->GetKeyValue(0, &s);
    return s;
}

TEST(ChartGrid, DiagramRowsByKind) {
    // (diagram "Style", series styles) -> hidden of Rotated, AxisX, AxisY, SecondaryAxisX/Y
    struct Case {
        int style;
        std::vector<int> series;
        bool rotated, axes, secondary;
    };
    // The flags say hidden, not shown. Radar keeps its two main axes but loses the secondary ones
    // and the rotation, while pie and funnel lose all of them. In the last row a pie series cannot
    // hide anything because style 1 is set on the diagram itself.
    const Case cases[] = {
        {4, {}, true, true, true},      // pie
        {2, {}, true, false, true},     // radar
        {0, {}, false, false, false},   // no series: 2-D
        {0, {19}, true, false, true},   // radar from the series
        {0, {23}, true, true, true},    // funnel
        {1, {15}, false, false, false}, // the diagram's own style wins
    };
    for (const Case& c : cases) {
        Scene s;
        SetChartSetting(*s.diagram, "Style", c.style);
        for (int style : c.series)
            s.AddSeries(style);
        GridOf g(s.diagram);
        SCOPED_TRACE(c.style);
        EXPECT_EQ(g.Hidden("Rotated"), c.rotated);
        EXPECT_EQ(g.Hidden("AxisX"), c.axes);
        EXPECT_EQ(g.Hidden("AxisY"), c.axes);
        EXPECT_EQ(g.Hidden("SecondaryAxisX"), c.secondary);
        EXPECT_EQ(g.Hidden("SecondaryAxisY"), c.secondary);
    }
    // A change of "Style" shows the rows again without a refill.
    Scene s;
    SetChartSetting(*s.diagram, "Style", 4);
    GridOf g(s.diagram);
    ASSERT_TRUE(g.Hidden("AxisX"));
    // Going from style 4 to 1 must bring the rows back in the grid already filled, so hidden rows
    // have to exist there and not be left out.
    g.Edit("Style", 1);
    EXPECT_FALSE(g.Hidden("AxisX"));
    EXPECT_FALSE(g.Hidden("Rotated"));
}

TEST(ChartGrid, DiagramTitlesAddMoveRemove) {
    Scene s;
    s.diagram->SetTitle("Sales");
    GridOf g(s.diagram);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g.Press("AddTitleButton"), 1);
    // The buttons were pressed in a grid filled before the titles existed, so their headings have
    // no rows until this refill.
    g.Fill();
    // This refers to the object's live list, so the index of "TitlesVar" found below stays right
    // only while there are three titles.
    const auto& list = s.diagram->GetParameters();
    int var = -1;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->GetKeyName() == "TitlesVar")
            var = int(i);
    // Ten parameters per title stand directly before "TitlesVar", so three titles need at least 30
    // places ahead of it.
    ASSERT_GE(var, 30);
    for (int n = 1; n <= 3; ++n) {
        CBaseParameter* h = g.P(GroupKey("Title", n, "Settings"));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->GetCaption(), "Title " + std::to_string(n));
        EXPECT_EQ(g.Buttons(h->GetKeyName()),
                  (std::vector<int>{1000 + 3 * n, 1001 + 3 * n, 1002 + 3 * n}));
        // "Indent" is the last of a title's ten. For title 1 the index is var - 21, the end of its
        // block from var - 30 to var - 21.
        EXPECT_EQ(g.P(GroupKey("Title", n, "Indent")),
                  list[std::size_t(var - 10 * (3 - n) - 1)].get());
    }
    EXPECT_EQ(list[std::size_t(var - 30)]->GetKeyName(), "Title1Settings");
    // Mark titles by their text, then move title 2 up.
    for (int n = 1; n <= 3; ++n)
        g.P(GroupKey("Title", n, "Settings"))->SetKeyValue(0, "t" + std::to_string(n));
    PropertyChange c;
    // 1006 is 1000 + 3 * 2 + 0, move up for title 2.
    EXPECT_EQ(g.Click("Title2Settings", 1006, &c), 1);
    EXPECT_EQ(c.refillGrid, 1);
    EXPECT_EQ(Text(g.P("Title1Settings")), "t2");
    EXPECT_EQ(Text(g.P("Title2Settings")), "t1");
    // After the move the keys still run in list order although the texts have changed places, so
    // titles are renumbered by position.
    EXPECT_EQ(list[std::size_t(var - 30)]->GetKeyName(), "Title1Settings");
    EXPECT_EQ(list[std::size_t(var - 20)]->GetKeyName(), "Title2Settings");
    // The first up and the last down change nothing but still refill.
    g.Fill();
    EXPECT_EQ(g.Click("Title1Settings", 1003, &c), 1);
    EXPECT_EQ(c.refillGrid, 1);
    // 1010 is 1000 + 3 * 3 + 1, move down for the last title.
    EXPECT_EQ(g.Click("Title3Settings", 1010), 1);
    EXPECT_EQ(Text(g.P("Title1Settings")), "t2");
    EXPECT_EQ(Text(g.P("Title3Settings")), "t3");
    // Remove title 2 of three.
    g.Fill();
    // 1008 is the remove action of title 2. Title 3 must close the gap by taking over number, key
    // and caption.
    EXPECT_EQ(g.Click("Title2Settings", 1008), 1);
    EXPECT_EQ(s.diagram->GetItemCount(DiagramList::Titles), 2);
    EXPECT_EQ(Text(g.P("Title2Settings")), "t3");
    EXPECT_EQ(g.P("Title3Settings"), nullptr);
    EXPECT_EQ(g.P("Title2Settings")->GetCaption(), "Title 2");
    // Remove all, answered No, then Yes.
    g.Fill();
    g.services.answer = 7;
    // A refusal returns 0, so no refill is asked for. The single recorded question below also
    // shows that removing one title did not ask.
    EXPECT_EQ(g.Press("RemoveAllTitlesButton"), 0);
    EXPECT_EQ(s.diagram->GetItemCount(DiagramList::Titles), 2);
    ASSERT_EQ(g.services.asked.size(), 1u);
    EXPECT_EQ(g.services.asked[0], (std::pair<int, unsigned>{24070, 0x506}));
    g.services.answer = 6;
    EXPECT_EQ(g.Press("RemoveAllTitlesButton"), 1);
    EXPECT_EQ(s.diagram->GetItemCount(DiagramList::Titles), 0);
    EXPECT_EQ(g.P("Title1Settings"), nullptr);
}

TEST(ChartGrid, DiagramAxisRows) {
    Scene s;
    GridOf g(s.diagram);
    // Number category -> decimals, separator, currency hidden.
    const std::tuple<int, bool, bool, bool> categories[] = {{0, true, true, true},
                                                            {1, false, false, true},
                                                            {2, false, false, false},
                                                            {4, false, true, true}};
    for (const auto& [c, decimals, separator, currency] : categories) {
        g.Edit("YAxsLblFormatCategory", c);
        EXPECT_EQ(g.Hidden("YAxsLblFormatDecimalPlaces"), decimals) << c;
        EXPECT_EQ(g.Hidden("YAxsLblFormatUseSeparator"), separator) << c;
        EXPECT_EQ(g.Hidden("YAxsLblFormatCurrencySymbol"), currency) << c;
        // The X axis was not edited, so its rows must not follow the Y axis.
        EXPECT_TRUE(g.Hidden("XAxsLblFormatDecimalPlaces")) << "another axis keeps its own";
    }
    // This key has to be spelled exactly like the one in the parameter table, although the
    // neighbouring keys are formed differently. Hidden would report a misspelled key as hidden,
    // but the expected false after the edit would catch it.
    EXPECT_TRUE(g.Hidden("Xm_pAxsLblFormatDateTimeFormat"));
    // The build clears the mark, so the one seen after the next edit must come from that edit.
    s.Build();
    ASSERT_FALSE(s.diagram->NeedsRebuild());
    g.Edit("XAxsLblFormatDateTimeCategory", 7);
    EXPECT_TRUE(s.diagram->NeedsRebuild()) << "every change ends with the rebuild mark";
    EXPECT_FALSE(g.Hidden("Xm_pAxsLblFormatDateTimeFormat"));
    // Fill style 3 means hatch, so the hatch row shows and the gradient row does not.
    g.Edit("SecYAxisInterlacedFillStyle", 3);
    EXPECT_TRUE(g.Hidden("SecYAxsIntrlcdFSGradientDirection"));
    EXPECT_FALSE(g.Hidden("SecYAxsIntrlcdFSHatchStyle"));
    // The pattern presets: index -> pattern (none: unchanged).
    CBaseParameter* pattern = g.P("XAxsLblFormatPattern");
    ASSERT_EQ(pattern->GetItemConstraintCount(), 4);
    EXPECT_EQ(pattern->GetGridItem()->GetConstraintText(2), "Argument and Value");
    EXPECT_EQ(pattern->GetGridItem()->GetFlags(), 5u);
    // (chosen index, the row's text the choice shows) -> pattern
    const std::tuple<int, const char*, const char*> presets[] = {
        {2, "Argument and Value", "{A}: {V}"},
        {0, "Argument", "{A}"},
        {3, "Series Name", "{S}"},
        {7, "typed", "typed"},
        {1, "Value", "{V}"},
        {-1, "x {V}", "x {V}"}};
    for (const auto& [index, shown, expected] : presets) {
        pattern->GetGridItem()->SetConstraintIndex(index);
        // The text is set after the index because choosing a preset leaves its caption in the row.
        // The handler must replace that caption with the pattern, "Argument and Value" becoming
        // "{A}: {V}".
        pattern->GetGridItem()->SetValue(shown);
        PropertyChange c;
        c.notice.item = pattern->GetGridItem();
        s.diagram->OnPropertyChanged(c);
        EXPECT_EQ(Text(pattern), expected) << index;
        // A selection left standing would be applied again at the next change of any row.
        EXPECT_EQ(pattern->GetSelectedConstraintIndex(), -1);
    }
}

TEST(ChartGrid, DiagramAxisListsKeepTheirButtonsApart) {
    Scene s;
    GridOf g(s.diagram);
    g.services.answer = 6;
    // One item in every list of every axis; each press acts on exactly one item.
    const char* adds[] = {"AddLineButton", "AddLabelButton", "AddStripButton"};
    for (int axis = 0; axis < 4; ++axis)
        for (const char* add : adds)
            for (int i = 0; i < 2; ++i)
                g.Press(std::string(kAxisPrefixes[std::size_t(axis)]) + add);
    g.Fill();
    const DiagramList lists[] = {DiagramList::Lines, DiagramList::Labels, DiagramList::Strips};
    for (int axis = 0; axis < 4; ++axis)
        for (DiagramList list : lists) {
            const std::string heading = CDiagramProperties::ItemPrefix(list, axis) + "1Settings";
            const int base = DiagramButtonBase(list, axis);
            ASSERT_EQ(g.Buttons(heading), (std::vector<int>{base + 3, base + 4, base + 5}));
            // With three ids per item, base + 3 to base + 5 belong to item 1 and the last of them
            // removes it.
            g.Click(heading, base + 5); // remove item 1
            for (int a = 0; a < 4; ++a)
                for (DiagramList l : lists)
                    EXPECT_EQ(s.diagram->GetItemCount(l, a), (a == axis && l == list) ? 1 : 2);
            // The removed item is put back so that the next round starts with two everywhere. The
            // index relies on Lines being 1 in the enumeration.
            g.Press(std::string(kAxisPrefixes[std::size_t(axis)]) + adds[int(list) - 1]);
            g.Fill();
        }
    // The strip's fill rows follow its fill style.
    g.Edit("YStrip2FillStyle", 2);
    EXPECT_FALSE(g.Hidden("YStrip2FSGradientDirection"));
    EXPECT_TRUE(g.Hidden("YStrip2FSHatchStyle"));
    // Ids outside every range, and remove-all answered No.
    g.services.answer = 7;
    // The empty heading finds no parameter, so just the id is sent. 999 lies below the title
    // range, and 14000 is the first id after the last strip range, which starts at 13000.
    g.Click("", 999);
    g.Click("", 14000);
    g.Press("XRemoveAllLinesButton");
    for (int a = 0; a < 4; ++a)
        for (DiagramList l : lists)
            EXPECT_EQ(s.diagram->GetItemCount(l, a), 2);
}

TEST(ChartGrid, EveryButtonIdDecodesToOneItem) {
    // Every (list, axis, item, action) the grids can make, and the lists that claim its id.
    std::map<int, std::tuple<int, int, int, int>> seen;
    const DiagramList lists[] = {DiagramList::Titles, DiagramList::Lines, DiagramList::Labels,
                                 DiagramList::Strips};
    for (DiagramList list : lists)
        for (int axis = 0; axis < (list == DiagramList::Titles ? 1 : 4); ++axis)
            for (int n = 1; n <= kMaxButtonItems; ++n)
                for (int action = 0; action < 3; ++action) {
                    const int id = DiagramButtonBase(list, axis) + 3 * n + action;
                    const auto key = std::make_tuple(int(list), axis, n, action);
                    ASSERT_TRUE(seen.emplace(id, key).second) << id;
                    // The decoder stops at the first match, so it cannot reveal overlapping
                    // ranges. Counting the ranges that accept the id does.
                    int claims = 0;
                    for (DiagramList l : lists)
                        for (int a = 0; a < (l == DiagramList::Titles ? 1 : 4); ++a)
                            claims += DecodeItemButton(id, DiagramButtonBase(l, a)).has_value();
                    ASSERT_EQ(claims, 1) << id;
                    const auto d = DecodeDiagramButton(id);
                    ASSERT_TRUE(d);
                    EXPECT_EQ(
                        std::make_tuple(int(d->list), d->axis, d->button.item, d->button.action),
                        key);
                }
    EXPECT_FALSE(DecodeDiagramButton(999));
    EXPECT_FALSE(DecodeDiagramButton(14000));
    // A list at its maximum adds nothing.
    CDiagramProperties d;
    for (int i = 0; i < kMaxButtonItems + 5; ++i)
        d.AddItem(DiagramList::Labels, 1);
    EXPECT_EQ(d.GetItemCount(DiagramList::Labels, 1), kMaxButtonItems);
}

TEST(ChartGrid, SeriesStyleChanges) {
    Scene s;
    CSeriesProperties* series = s.AddSeries(0, 3);
    GridOf g(series);
    // Both are stored directly, without a notification. They differ from what the style changes
    // below set, so a reset can be told from a value that was left alone.
    SetChartSetting(*series, "StlFillStyle", 3);
    SetChartSetting(*series, "HolePercent", 40);
    const auto value = [&](const char* key) { return FirstValue(g.P(key)); };
    // Bar -> Pie.
    g.Edit("Style", 15);
    for (const char* key :
         {"StlBarWidth", "StlFillStyle", "LblPositionB", "StlSecondaryAxisX", "StlSecondaryAxisY"})
        EXPECT_TRUE(g.Hidden(key)) << key;
    for (const char* key : {"HolePercent", "StlRotation", "StlExplodedDistancePercent",
                            "LblPositionP", "StlBorder", "Point1Special"})
        EXPECT_FALSE(g.Hidden(key)) << key;
    EXPECT_EQ(value("HolePercent"), 0);
    // The fill style row is hidden for a pie, yet its value must survive. Hiding a row does not
    // reset its setting, unlike the hole percent, which goes from 40 to 0 here and to 60 for the
    // torus.
    EXPECT_EQ(value("StlFillStyle"), 3);
    // -> Torus 3D.
    g.Edit("Style", 17);
    for (const char* key : {"StlYawAngle", "StlPitchAngle", "StlRollAngle", "StlDepth"})
        EXPECT_FALSE(g.Hidden(key)) << key;
    EXPECT_TRUE(g.Hidden("StlRotation"));
    EXPECT_EQ(value("HolePercent"), 60);
    // Reads the number from the grid row, not from the parameter, to show that a reset also
    // reaches the display. A row with a start and an end gives its start, and other row kinds give
    // -1.
    const auto shown = [&](const char* key) {
        IGridItem* row = g.P(key)->GetGridItem();
        if (auto* v = dynamic_cast<IGridVarItem*>(row))
            return v->GetValues().first;
        if (auto* n = dynamic_cast<IGridNumberItem*>(row))
            return int(n->GetNumber());
        if (auto* e = dynamic_cast<IGridEnumItem*>(row))
            return e->GetEnum();
        return -1;
    };
    EXPECT_EQ(shown("HolePercent"), 60) << "the row shows the reset";
    // -> Bubble.
    g.Edit("Style", 3);
    EXPECT_FALSE(g.Hidden("StlMinSize"));
    EXPECT_FALSE(g.Hidden("StlMaxSize"));
    EXPECT_TRUE(g.Hidden("StlMarkerSize"));
    EXPECT_EQ(value("StlTransparency"), 165);
    EXPECT_FALSE(g.Hidden("Point2Value2"));
    // -> range spline area: value 2 only after the next fill.
    g.Edit("Style", 29);
    EXPECT_TRUE(g.Hidden("Point2Value2"));
    EXPECT_EQ(value("StlTransparency"), 135);
    g.Fill();
    EXPECT_FALSE(g.Hidden("Point2Value2"));
    EXPECT_TRUE(g.Hidden("Point2Value3"));
    // -> candle stick: values 2 to 4 now; -> funnel: fill reset.
    g.Edit("Style", 27);
    EXPECT_FALSE(g.Hidden("Point1Value4"));
    // The funnel overrides the fill style 3 kept so far with gradient, direction 90. Both the
    // parameters and the rows are checked, and the direction row must become visible as well.
    g.Edit("Style", 23);
    EXPECT_EQ(value("StlFillStyle"), 2);
    EXPECT_EQ(value("StlFSGradientDirection"), 90);
    EXPECT_EQ(shown("StlFillStyle"), 2);
    EXPECT_EQ(shown("StlFSGradientDirection"), 90);
    EXPECT_FALSE(g.Hidden("StlFSGradientDirection"));
    // A stored style outside the list shows the rows of no listed style.
    SetChartSetting(*series, "Style", 99);
    g.Fill();
    EXPECT_TRUE(g.Hidden("StlBarWidth"));
    EXPECT_FALSE(g.Hidden("StlSecondaryAxisX"));
}

TEST(ChartGrid, SeriesFormatsAndPresets) {
    Scene s;
    CSeriesProperties* series = s.AddSeries(0, 1);
    // Set before the grid is filled so that the legend already holds category 7 when the scale
    // type changes. The label keeps its own category, which is why just the legend's format row
    // appears below.
    SetChartSetting(*series, "LgndFormatDateTimeCategory", 7);
    GridOf g(series);
    // Scale type 1 hides the date-time rows of legend and label alike, even though the legend's
    // category is 7.
    g.Edit("ArgumentScaleType", 1);
    EXPECT_TRUE(g.Hidden("LgndFormatDateTimeCategory"));
    EXPECT_TRUE(g.Hidden("LblFormatDateTimeCategory"));
    g.Edit("ArgumentScaleType", 2);
    EXPECT_FALSE(g.Hidden("LgndFormatDateTimeCategory"));
    EXPECT_FALSE(g.Hidden("LgndFormatDateTimeFormat"));
    EXPECT_TRUE(g.Hidden("LblFormatDateTimeFormat"));
    // Label and legend have separate number categories, so the currency row may appear for the
    // label alone.
    g.Edit("LblFormatCategory", 2);
    EXPECT_FALSE(g.Hidden("LblFormatCurrencySymbol"));
    EXPECT_TRUE(g.Hidden("LgndFormatCurrencySymbol"));
    g.Edit("StlMarkerFillStyle", 3);
    EXPECT_FALSE(g.Hidden("StlMarkerFSHatchStyle"));
    EXPECT_TRUE(g.Hidden("StlMarkerFSGradientDirection"));
    CBaseParameter* pattern = g.P("LblFormatPattern");
    ASSERT_EQ(pattern->GetItemConstraintCount(), 4);
    // Index and text are set together, the state in which a chosen preset leaves the row.
    pattern->GetGridItem()->SetConstraintIndex(2);
    pattern->GetGridItem()->SetValue("Argument and Value");
    PropertyChange c;
    c.notice.item = pattern->GetGridItem();
    series->OnPropertyChanged(c);
    EXPECT_EQ(Text(pattern), "{A}: {V}");
    EXPECT_EQ(pattern->GetSelectedConstraintIndex(), -1);
}

TEST(ChartGrid, SeriesPoints) {
    Scene s;
    CSeriesProperties* series = s.AddSeries(0, 3);
    SetConstantValue(series->FindParameter("Point1Argument"), 250);
    SetConstantValue(series->FindParameter("Point1Value1"), 1234);
    GridOf g(series);
    // The heading joins argument and first value, both stored in hundredths: 250 and 1234 read as
    // 2.50 and 12.34.
    EXPECT_EQ(g.P("Point1Settings")->GetGridItem()->GetValue(), "2.50 - 12.34");
    EXPECT_EQ(g.Buttons("Point2Settings"), (std::vector<int>{1006, 1007, 1008}));
    EXPECT_TRUE(g.Hidden("Point1Value2"));
    // This row belongs to pie styles, and the series here has style 0.
    EXPECT_TRUE(g.Hidden("Point1Special"));
    // A notification for another object's row, or for none, changes nothing here.
    {
        // The other series has the same keys but another style, so a handler that went by key
        // alone would take 777 as its own value or hide the bar rows.
        CSeriesProperties* other = s.AddSeries(15, 2);
        Grid otherGrid; // the rows of the same factory
        other->FillPropertyGrid(GridRefreshContext{&otherGrid});
        IGridItem* row = other->FindParameter("Point1Value1")->GetGridItem();
        dynamic_cast<IGridVarItem*>(row)->SetValues(777, 777, false);
        PropertyChange foreign;
        foreign.notice.item = row;
        series->OnPropertyChanged(foreign);
        PropertyChange none;
        series->OnPropertyChanged(none);
        EXPECT_EQ(FirstValue(g.P("Point1Value1")), 1234);
        EXPECT_EQ(series->GetPointCount(), 3);
        EXPECT_FALSE(g.Hidden("StlBarWidth"));
    }
    // An edited value updates the heading's text.
    g.Edit("Point2Value1", 5000);
    // Point 2 was added with argument 100, so its heading starts with 1.00; the edited 5000
    // follows as 50.00.
    EXPECT_EQ(g.P("Point2Settings")->GetGridItem()->GetValue(), "1.00 - 50.00");
    // Move up of point 1: nothing moves, the index is rebuilt and the grid refilled.
    PropertyChange c;
    // Series and diagram marks must both be clear first, or the checks after the click would prove
    // nothing.
    s.Build();
    ASSERT_FALSE(s.diagram->NeedsRebuild());
    EXPECT_FALSE(series->IsAnimatedAt(0)) << "built and unchanged";
    EXPECT_EQ(g.Click("Point1Settings", 1003, &c), 1);
    EXPECT_EQ(c.notice.handled, 1);
    EXPECT_EQ(FirstValue(g.P("Point1Value1")), 1234);
    EXPECT_TRUE(series->NeedsRebuild());
    // A series with a pending rebuild reports itself as animated even though no value moves, the
    // reverse of the check made right after the build.
    EXPECT_TRUE(series->IsAnimatedAt(0));
    EXPECT_TRUE(s.diagram->NeedsRebuild());
    g.Click("Point1Settings", 1004); // down
    // 1004 moves point 1 down, so its 1234 is now found under number 2.
    EXPECT_EQ(FirstValue(g.P("Point2Value1")), 1234);
    g.Fill();
    // 1011 is 1000 + 3 * 3 + 2, remove for point 3. The grid was filled just before so that the
    // buttons match the new order.
    g.Click("Point3Settings", 1011); // remove 3
    EXPECT_EQ(series->GetPointCount(), 2);
    // Remove all: No keeps them (the series still rebuilds), Yes clears the grid's points.
    g.Fill();
    // Built again so that the mark seen after the refusal can only come from that press.
    s.Build();
    g.services.answer = 7;
    EXPECT_EQ(g.Press("RemoveAllPointsButton"), 0);
    EXPECT_EQ(series->GetPointCount(), 2);
    EXPECT_TRUE(series->NeedsRebuild());
    g.services.answer = 6;
    EXPECT_EQ(g.Press("RemoveAllPointsButton"), 1);
    g.Fill();
    EXPECT_EQ(series->GetPointCount(), 0);
    // The removed points must be gone from the refilled grid too, not just from the series.
    EXPECT_EQ(g.grid->Find("Point 1"), nullptr);
    EXPECT_EQ(g.Press("AddPointButton"), 1);
    EXPECT_EQ(series->GetPointCount(), 1);
    // "Set values..." opens the values menu; its choice goes to the canvas's window.
    g.services.menuAnswer = 35601;
    EXPECT_EQ(g.Press("SetValuesButton"), 1) << "the grid is filled again after a command";
    EXPECT_EQ(g.services.menus, (std::vector<std::pair<int, unsigned>>{{286, 0}}));
    ASSERT_EQ(g.services.commands.size(), 1u);
    EXPECT_EQ(g.services.commands[0].second, 35601);
    // 0 means the menu was closed without a choice: no command is sent and no refill is asked for,
    // so the command count stays at one.
    g.services.menuAnswer = 0;
    EXPECT_EQ(g.Press("SetValuesButton"), 0);
    EXPECT_EQ(g.services.commands.size(), 1u);
}

TEST(ChartGrid, ChartTitlesEntriesAndPresets) {
    Scene s;
    // Gives the chart palette entries, which the entry button checks below need.
    s.chart->ApplyStartingPalette();
    GridOf g(s.chart);
    g.Press("AddTitleButton");
    g.Press("AddTitleButton");
    g.Fill();
    EXPECT_EQ(g.Buttons("Title2Settings"), (std::vector<int>{1006, 1007, 1008}));
    ASSERT_GE(s.chart->GetPaletteCount(), 2);
    // Entries count from a base of 100000, far above the titles of the same grid, so entry 2 has
    // 100006 where title 2 has 1006.
    EXPECT_EQ(g.Buttons("Entry2Settings"), (std::vector<int>{100006, 100007, 100008}));
    // A colour edit outside the 3-D appearance makes the colour preset custom.
    const auto editColour = [&](const char* key) {
        // The preset is put back to 2 before each edit, so that a change to 0, custom, can be told
        // from a value left by the edit before. The assertion below leaves just this lambda.
        SetChartSetting(*s.chart, "ColorPresets", 2);
        CBaseParameter* colour = g.P(key);
        ASSERT_NE(colour, nullptr) << key;
        dynamic_cast<IGridColorItem*>(colour->GetGridItem())->SetColor(0x123456);
        PropertyChange c;
        c.notice.item = colour->GetGridItem();
        s.chart->OnPropertyChanged(c);
    };
    editColour("Dgrm3LightAmbientColor");
    EXPECT_EQ(FirstValue(g.P("ColorPresets")), 2);
    editColour("CntntBackgroundColor");
    EXPECT_EQ(FirstValue(g.P("ColorPresets")), 0);
    EXPECT_EQ(dynamic_cast<IGridEnumItem*>(g.P("ColorPresets")->GetGridItem())->GetEnum(), 0)
        << "the row shows it too";
    // Fill modes show their children; every change drops the built content.
    ASSERT_GT(s.chart->GetContentSeriesCount(), -1);
    ASSERT_NE(s.chart->GetContent(), nullptr);
    g.Edit("LgndFillStyle", 2);
    EXPECT_EQ(s.chart->GetContent(), nullptr);
    EXPECT_FALSE(g.Hidden("LgndFSGradientDirection"));
    EXPECT_TRUE(g.Hidden("LgndFSHatchStyle"));
    g.Edit("DgrmBackgroundFillStyle", 3);
    EXPECT_TRUE(g.Hidden("DgrmBckgrndFSGradientDirection"));
    EXPECT_FALSE(g.Hidden("DgrmBckgrndFSHatchStyle"));
    // A palette preset replaces the entries and asks for a refill; "Add entry" makes it custom.
    EXPECT_EQ(g.Edit("PalettePresets", 8), 1);
    // Counted after the preset has replaced the palette, as the later checks are relative to that
    // number.
    const int entries = s.chart->GetPaletteCount();
    g.Fill();
    g.Press("AddEntryButton");
    EXPECT_EQ(s.chart->GetPaletteCount(), entries + 1);
    EXPECT_EQ(FirstValue(g.P("PalettePresets")), 0);
    // Entry buttons: remove entry 1 keeps the preset custom; title remove-all asks first.
    g.Fill();
    // Stored directly and without a notification, so the palette is not replaced and still has the
    // added entry. Only the removal below can turn the preset back to 0.
    SetChartSetting(*s.chart, "PalettePresets", 8);
    // 100005 is 100000 + 3 * 1 + 2, remove for entry 1. It undoes the added entry in number, which
    // brings the count back to the preset's.
    g.Click("Entry1Settings", 100005);
    EXPECT_EQ(s.chart->GetPaletteCount(), entries);
    EXPECT_EQ(FirstValue(g.P("PalettePresets")), 0);
    g.services.answer = 7;
    g.Press("RemoveAllTitlesButton");
    EXPECT_EQ(s.chart->GetTitleCount(), 2);
    g.services.answer = 6;
    // 1005 removes title 1 alone, so one of the two titles must remain.
    g.Click("Title1Settings", 1005);
    EXPECT_EQ(s.chart->GetTitleCount(), 1);
    g.Press("RemoveAllEntriesButton");
    EXPECT_EQ(s.chart->GetPaletteCount(), 0);
}

} // namespace
} // namespace qc::chart
