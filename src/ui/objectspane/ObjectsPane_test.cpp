// The objects pane on the headless backend over a real scene container: the tree and its order,
// expansion and scroll kept across rebuilds, renaming with its refusals and undo step, the
// selection both ways, the search filter's timing, the context menu's removal list and the saved
// layout.
#include "ui/objectspane/ObjectsPane.h"

#include <gtest/gtest.h>

#include "effects/movement/MoveMapEffect.h"
#include "model/editorcontext/EditorOpsTestSupport.h"
#include "model/library/ResourceMoveMap.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "platform/registry/Profile.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/UiHelpers.h"

namespace {

using namespace qc;
using namespace qc::ui;
using namespace qc::editortest;

// A missing cell reads as an empty string, so a wrong row fails its comparison and does not crash
// the test.
std::string CellText(const wk::ReportItem* item) {
    return item ? item->GetCaption(nullptr) : std::string();
}

// The menu rules tell text and subtitle objects from the rest by class id, so a plain test
// drawable given another id is enough to stand for either.
struct ClassDrawable : objtest::CTestDrawable {
    explicit ClassDrawable(int classId) { SetClassId(classId); }
};

// Keeps each mode the pane asks the properties window to show, in call order, so a test reads the
// latest with modes.back(). What shown points at is reported as the object the properties window
// displays.
struct Page : RecordingPage {
    std::vector<int> modes;
    CBaseObject* shown = nullptr;
    void UpdatePropertiesWindow(int mode) override { modes.push_back(mode); }
    CBaseObject* GetPropertiesObject() const override { return shown; }
};

// Message boxes are answered at once with 1 and only their ids are kept, so a refused rename can
// be recognised by its message without anything waiting for input.
struct Main : AnsweringMain {
    std::vector<std::uint32_t> ids;
    int MessageBoxId(std::uint32_t id, unsigned, const std::string&) override {
        ids.push_back(id);
        return 1;
    }
};

// Two selections live side by side: selectedBlocks holds what the pane selected through
// SelectTrackBlock, while the inherited blocks is filled by a test to play the user's own
// selection. Clearing empties only the first.
struct Timeline : LayersTimeline {
    std::vector<CBaseObject*> selectedBlocks;
    int clears = 0;
    void ClearBlockSelection() override {
        ++clears;
        selectedBlocks.clear();
    }
    // Entries are added in call order and leave only through ClearBlockSelection. A test comparing
    // the whole vector therefore also notices a block selected twice or left over from an earlier
    // selection.
    void SelectTrackBlock(CBaseObject* o, bool select) override {
        if (select)
            selectedBlocks.push_back(o);
    }
    // Both lists count, so the timeline reports a selection whether the pane or the test made it.
    int GetSelectionCount() const override { return int(selectedBlocks.size() + blocks.size()); }
};

// Tests normally build their objects first and then call MakePane, after which the list already
// shows them. Changes made to the scene later need a RebuildList before Rows or RowOf can reflect
// them.
class ObjectsPaneTest : public ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        // With 0 siblings are listed in the order they were added, which the expected row lists
        // rely on. The setting is global to the program, so TearDown puts 1 back.
        settings::GetAppParams().TimelineLayerOrder = 0;
        settings::GetAppParams().LayerNameEditOnClick = 0;
        ctx.TimeLineManager = &tl;
        ctx.MainWindow = &msgs;
        ctx.EditorPage = &page;
        ctx.CanvasEditor = &canvas2;
        canvas2.container = c;
        // Empties the stored layout so that one test's saved columns cannot shape the next, and so
        // that a state found after Done was written during that same test.
        regstore::WriteProfileBinary(kObjectsPaneSection, "State", nullptr, 0);
        ASSERT_TRUE(host.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 600, 800}, nullptr, 0));
    }
    void TearDown() override {
        // The pane keeps a reference to ctx, so it has to go before the base class takes its
        // fixture down.
        pane.reset();
        settings::GetAppParams().TimelineLayerOrder = 1;
        ContextTest::TearDown();
    }
    // The default height leaves room for the few rows most tests use; the scrolling test passes a
    // smaller rectangle to force both offsets.
    CObjectsPane& MakePane(RECT r = RECT{0, 0, 400, 700}) {
        pane = std::make_unique<CObjectsPane>(&ctx);
        EXPECT_TRUE(pane->CreatePane(&host));
        pane->MoveWindow(r);
        pane->ShowWindow(wk::SW_SHOW);
        h.Pump();
        return *pane;
    }
    // An object (a group, so it can hold others) with its children, added to the scene when top.
    CBaseObject* Make(const std::string& title, std::vector<CBaseObject*> children = {},
                      bool top = true) {
        auto* o = new objtest::CTestSprite();
        o->SetStartAndDuration(0, 100, false);
        o->SetTitle(title);
        for (CBaseObject* child : children) {
            o->AddChild(child);
            // The parent holds its own reference after AddChild, so the one from creation is given
            // up here and the parent alone keeps the child alive.
            child->Release();
        }
        // A child goes back with its creation reference still held; it must be passed to another
        // Make call, whose loop releases it.
        if (!top)
            return o;
        // Attach takes over the creation reference and drops it at the end of the function, which
        // leaves the scene as owner. The returned raw pointer is good only as long as something
        // still holds the object.
        ObjectRef hold = ObjectRef::Attach(o);
        EXPECT_TRUE(c->Add(o));
        return o;
    }
    CBaseObject* Child(const std::string& title, std::vector<CBaseObject*> children = {}) {
        return Make(title, std::move(children), false);
    }
    CBaseObject* AddObject(const std::string& title) { return Make(title); }
    // The container lists nested objects beside the top-level ones, so this also finds children
    // such as "A1" or "Leaf" without walking the tree. The first match wins, so a title looked up
    // here should be unique in its test.
    CBaseObject* Find(const std::string& title) {
        for (int i = 0; i < c->GetSize(); ++i)
            if (c->GetAt(i)->GetTitle() == title)
                return dynamic_cast<CBaseObject*>(c->GetAt(i));
        return nullptr;
    }
    // Each row as its depth in dots and its object's title (the scene row by its title).
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        wk::ReportRows* rows = pane->GetList()->GetRows();
        for (int i = 0; i < rows->GetCount(); ++i) {
            wk::ReportRow* row = rows->GetAt(i);
            CBaseObject* o = pane->GetRowObject(row);
            out.push_back(std::string(size_t(row->GetTreeDepth()), '.') +
                          (o ? o->GetTitle() : "[scene]"));
        }
        return out;
    }
    // Goes from the object to its record and from there to a visible row. The result is null when
    // a collapsed parent or the filter hides the row, even though the record still exists.
    wk::ReportRow* RowOf(CBaseObject* o) {
        return pane->GetList()->GetRows()->Find(pane->GetObjectRecord(o));
    }
    // Replaces the selection as a whole and then runs the pane's handler with the complete set in
    // place, so the handler's effect is checked for exactly these rows.
    void SelectRows(std::initializer_list<wk::ReportRow*> rows) {
        wk::ReportSelectedRows* s = pane->GetList()->GetSelectedRows();
        s->Clear();
        for (wk::ReportRow* r : rows)
            s->Add(r);
        pane->OnSelectionChanged();
    }

    // Members are destroyed in reverse order, so the harness stands first to outlive the windows,
    // and the pane stands last to go before its host and the doubles it calls.
    wk::test::Harness h;
    wk::Wnd host;
    Timeline tl;
    Main msgs;
    Page page;
    SelectingCanvas canvas2;
    std::unique_ptr<CObjectsPane> pane;
};

// The two rows at first are the scene row and A. The rebuild without a scene must still drop the
// old rows and the scene record, and must not leave its expansion list filled on that short path.
TEST_F(ObjectsPaneTest, NoSceneGivesNoRowsAndLeavesNoExpandedStates) {
    AddObject("A");
    auto& p = MakePane();
    EXPECT_EQ(Rows().size(), 2u);
    ctx.Detach();
    p.RebuildList(true);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(p.GetSceneRecord(), nullptr);
    EXPECT_EQ(p.GetExpandedStateCount(), 0u);
}

TEST_F(ObjectsPaneTest, TreeOrderFollowsTheLayerOrderAtEveryLevel) {
    CBaseObject* a = Make("A", {Child("A1"), Child("A2")});
    AddObject("B");
    MakePane();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[scene]", ".A", "..A1", "..A2", ".B"}));
    settings::GetAppParams().TimelineLayerOrder = 1;
    pane->RebuildList(false);
    // Reversing applies among siblings only: A2 now precedes A1, but both still follow their
    // parent A.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[scene]", ".B", ".A", "..A2", "..A1"}));
    // The cells: type and title, and the id.
    wk::ReportRecord* record = pane->GetObjectRecord(a);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(CellText(record->GetItem(0)), a->GetTypeAndName());
    EXPECT_EQ(CellText(record->GetItem(1)), std::to_string(a->GetObjectId()));
}

// A1 is collapsed at depth 2, so the collapsed state has to be gathered below the top level too. C
// has no remembered state when the rebuild runs, and an unknown object counts as expanded, which
// is why C1 shows.
TEST_F(ObjectsPaneTest, CollapsedRowsStayCollapsedAndNewObjectsShowExpanded) {
    Make("A", {Child("A1", {Child("A1x")})});
    CBaseObject* a1 = Find("A1");
    CBaseObject* b = Make("B", {Child("B1")});
    MakePane();
    pane->GetObjectRecord(a1)->SetExpanded(FALSE); // depth 2
    pane->GetObjectRecord(b)->SetExpanded(FALSE);
    // Setting the flag on a record does not by itself change the visible rows; Populate lays them
    // out again from the records.
    pane->GetList()->Populate();
    Make("C", {Child("C1")});
    pane->RebuildList(false);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[scene]", ".A", "..A1", ".B", ".C", "..C1"}));
    EXPECT_EQ(pane->GetExpandedStateCount(), 0u);
}

TEST_F(ObjectsPaneTest, TopRowAndSidewaysOffsetHoldAcrossARebuild) {
    std::vector<CBaseObject*> objects;
    for (int i = 0; i < 60; ++i)
        objects.push_back(AddObject("Object with a rather long name number " + std::to_string(i)));
    // Sixty rows do not fit a height of 300 and the long names do not fit a width of 150, so the
    // list can scroll in both directions.
    MakePane(RECT{0, 0, 150, 300});
    wk::ReportControl* list = pane->GetList();
    // With the scene row at index 0, row 20 shows objects[19]. Removing objects[3], which is row
    // 4, moves that object to row 19, so the rebuild has to restore the top row by object: keeping
    // index 20 would put objects[20] on top.
    list->SetTopRow(20);
    list->SendMessage(wk::WM_HSCROLL, wk::MAKEWPARAM(wk::SB_THUMBPOSITION, 40), 0);
    const int left = list->GetLeftOffset();
    // At offset 0 the comparison after the rebuild would hold even if the offset were lost.
    ASSERT_GT(left, 0);
    CBaseObject* top = pane->GetRowObject(list->GetRows()->GetAt(20));
    ASSERT_NE(top, nullptr);
    // An object above goes: the same object stays on top, one index higher.
    c->Remove(objects[3]);
    pane->RebuildList(false);
    EXPECT_EQ(pane->GetRowObject(list->GetRows()->GetAt(list->GetTopRowIndex())), top);
    EXPECT_EQ(list->GetLeftOffset(), left);
}

TEST_F(ObjectsPaneTest, RenamesAreTrimmedRefusedOrRecordedWithOneUndoStep) {
    CBaseObject* a = AddObject("Alpha");
    AddObject("Beta");
    MakePane();
    page.shown = a;
    const int undos = Undos();
    struct Case {
        const char* text;
        int templateType;
        std::uint32_t message; // 0: none
        const char* title;     // after
        int undoSteps;
    };
    // The cases run in sequence on one object, so each starts from the title the previous one
    // left, and undoSteps is the total since the start. " Gamma " is trimmed and makes step 1; the
    // final "Beta" makes step 2. 24045 answers a name that is empty after trimming, 24046 one
    // already in use.
    const Case cases[] = {
        {"  Alpha  ", 0, 0, "Alpha", 0}, {"   ", 0, 24045, "Alpha", 0}, {"", 0, 24045, "Alpha", 0},
        {"Beta", 0, 24046, "Alpha", 0},  {" Gamma ", 0, 0, "Gamma", 1}, {"Beta", 5, 0, "Beta", 2},
    };
    for (const Case& k : cases) {
        // The template type decides whether a duplicate is refused: "Beta" is turned down with
        // type 0 and accepted with type 5, although another object bears that name both times.
        scene->SetTemplateType(k.templateType);
        msgs.ids.clear();
        pane->RenameRow(RowOf(a), k.text);
        EXPECT_EQ(a->GetTitle(), k.title) << k.text;
        EXPECT_EQ(Undos() - undos, k.undoSteps) << k.text;
        EXPECT_EQ(msgs.ids,
                  k.message ? std::vector<std::uint32_t>{k.message} : std::vector<std::uint32_t>{})
            << k.text;
        // Checked after refusals too: the cell must show the object's real type and name again and
        // not the rejected text.
        EXPECT_EQ(CellText(pane->GetObjectRecord(a)->GetItem(0)), a->GetTypeAndName());
    }
    // A 1,000-character name is taken whole.
    pane->RenameRow(RowOf(a), std::string(1000, 'x'));
    EXPECT_EQ(a->GetTitle().size(), 1000u);
    // A rename refreshes the properties window and the block and, with a search text, restarts
    // the filter at 100 ms.
    EXPECT_FALSE(page.modes.empty());
    EXPECT_EQ(page.modes.back(), 2);
    EXPECT_FALSE(pane->IsFilterTimerRunning());
    pane->GetSearchBox().SetWindowText("x");
    // Lets the 600 ms delay of the typed text run out first, so the timer seen after the rename
    // can only be the one the rename started. The row stays listed because its name of x's matches
    // the search.
    h.Advance(700);
    pane->RenameRow(RowOf(a), "xy");
    EXPECT_TRUE(pane->IsFilterTimerRunning());
    EXPECT_EQ(pane->GetFilterDelay(), kObjectsRenameFilterDelayMs);
    // Renaming the opened level, or an object above it, renames its tab; another object does not.
    pane->GetSearchBox().SetWindowText("");
    h.Advance(700);
    CBaseObject* outer = Make("Outer", {Child("Group", {Child("Leaf")})});
    CBaseObject* g = Find("Group");
    CBaseObject* leaf = Find("Leaf");
    c->SetActiveObject(g, false, false);
    ASSERT_EQ(c->GetActiveObject(), g);
    pane->RebuildList(false);
    for (const auto& [object, renamesTab] : std::vector<std::pair<CBaseObject*, bool>>{
             {g, true}, {outer, true}, {leaf, false}, {a, false}}) {
        // The counter only grows, so each rename is judged by its difference. Leaf lies below the
        // opened Group and A beside it, so neither name is part of the opened level's path.
        const int tabs = tl.levelTabs;
        ASSERT_TRUE(pane->RenameRow(RowOf(object), object->GetTitle() + "2"));
        EXPECT_EQ(tl.levelTabs - tabs, renamesTab ? 1 : 0) << object->GetTitle();
    }
    c->SetActiveObject(nullptr, false, false);
    // An object removed while its row is edited: the rename finds nothing to do.
    wk::ReportRow* row = RowOf(a);
    c->Remove(a);
    EXPECT_FALSE(pane->RenameRow(row, "zz"));
}

TEST_F(ObjectsPaneTest, SelectingRowsOpensTheLevelAndSelectsOnCanvasAndTimeline) {
    CBaseObject* a = Make("A", {Child("Effect")});
    CBaseObject* fx = Find("Effect");
    CBaseObject* b = AddObject("B");
    tl.withBlocks = {a, b, fx};
    MakePane();
    // An effect's row opens its object.
    SelectRows({RowOf(fx)});
    EXPECT_EQ(c->GetActiveObject(), a);
    // The level opened is the parent A, but the effect itself is what gets selected on both the
    // canvas and the timeline.
    EXPECT_EQ(canvas2.selectedNow, std::vector<CBaseObject*>{fx});
    EXPECT_EQ(tl.selectedBlocks, std::vector<CBaseObject*>{fx});
    EXPECT_EQ(page.modes.back(), 2);
    // A top-level row returns to the scene level; two rows select both.
    SelectRows({RowOf(a), RowOf(b)});
    EXPECT_EQ(c->GetActiveObject(), nullptr);
    // The effect from the previous step is gone from the list, which shows that the pane cleared
    // the old block selection before adding the new one.
    EXPECT_EQ(tl.selectedBlocks, (std::vector<CBaseObject*>{a, b}));
    EXPECT_TRUE(pane->GetDeleteButton().IsWindowEnabled());
    // The scene row closes the opened object and shows the scene.
    c->SetActiveObject(a, false, false);
    SelectRows({pane->GetList()->GetRows()->GetAt(0)});
    EXPECT_EQ(c->GetActiveObject(), nullptr);
    EXPECT_TRUE(canvas2.selectedNow.empty());
    EXPECT_EQ(page.modes.back(), 1);
}

TEST_F(ObjectsPaneTest, SyncSelectionSelectsAndRevealsTheSelectedObjectsRows) {
    CBaseObject* a = Make("A", {Child("Effect")});
    CBaseObject* fx = Find("Effect");
    AddObject("B");
    MakePane();
    pane->GetObjectRecord(a)->SetExpanded(FALSE);
    pane->GetList()->Populate();
    tl.blocks = {fx};
    // The effect has a record but no visible row while A is collapsed. Without revealRows nothing
    // is opened and nothing gets selected; the second call opens A and finds the row.
    pane->SyncSelection(false, false);
    EXPECT_EQ(RowOf(fx), nullptr);
    EXPECT_EQ(pane->GetList()->GetSelectedRows()->GetCount(), 0);
    pane->SyncSelection(false, true);
    ASSERT_NE(RowOf(fx), nullptr);
    EXPECT_TRUE(RowOf(fx)->IsSelected());
    // Nothing on the timeline: the canvas's one selected object.
    tl.blocks.clear();
    canvas2.canvasOnly = {a};
    pane->SyncSelection(false, false);
    EXPECT_TRUE(RowOf(a)->IsSelected());
    EXPECT_FALSE(RowOf(fx)->IsSelected());
}

TEST_F(ObjectsPaneTest, TheFilterWaitsForAPauseAndKeepsVisibleSelectedRows) {
    CBaseObject* a = AddObject("apple");
    CBaseObject* b = AddObject("banana");
    AddObject("cherry");
    MakePane();
    pane->GetList()->GetSelectedRows()->Add(RowOf(a));
    pane->GetList()->GetSelectedRows()->Add(RowOf(b));
    // Each text restarts the 600 ms delay. The texts arrive at 0, 300 and 600 ms, so at 900 ms
    // only 300 have passed since the last one and all four rows remain; the filter runs at 1200
    // ms.
    for (const char* text : {"a", "an", "ana"}) {
        pane->GetSearchBox().SetWindowText(text);
        h.Advance(300);
    }
    EXPECT_EQ(Rows().size(), 4u); // not filtered yet
    h.Advance(300);
    // The scene row passes the filter whatever the text. Apple was selected as well, but only a
    // row that is still visible can keep its selection.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[scene]", ".banana"}));
    ASSERT_NE(RowOf(b), nullptr);
    EXPECT_TRUE(RowOf(b)->IsSelected());
    EXPECT_FALSE(pane->IsFilterTimerRunning());
}

TEST_F(ObjectsPaneTest, DoneSavesTheLayoutAndEmptiesTheList) {
    AddObject("A");
    MakePane();
    pane->Done();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(pane->GetSceneRecord(), nullptr);
    std::vector<BYTE> state;
    EXPECT_TRUE(regstore::GetProfileBinary(kObjectsPaneSection, "State", &state));
    EXPECT_FALSE(state.empty());
}

// The rows depend on the query alone, so these tests need neither a window nor a scene.
TEST(ObjectsPaneMenu, RowsFollowTheSelectedRows) {
    objtest::RegisterTestObjectClasses();
    auto text = ObjectRef::Attach(new ClassDrawable(kClassRichText));
    auto subtitle = ObjectRef::Attach(new ClassDrawable(kClassSubtitle));
    auto plain = ObjectRef::Attach(new objtest::CTestDrawable());
    struct Case {
        std::vector<CBaseObject*> objects;
        bool sceneRow, editing;
        bool convertText, toText, previewObjects;
    };
    // A text object edited in place loses the conversion row when selected alone, but not when a
    // plain object is selected with it. Subtitles differ: their conversion is offered for a single
    // subtitle and disappears in a mixed selection. The scene row comes with a null object, which
    // the rules must bear.
    const Case cases[] = {
        {{text.Get()}, false, false, true, false, true},
        {{text.Get()}, false, true, false, false, true},
        {{plain.Get(), text.Get()}, false, true, true, false, true},
        {{subtitle.Get()}, false, false, false, true, true},
        {{plain.Get(), subtitle.Get()}, false, false, false, false, true},
        {{nullptr}, true, false, false, false, false},
    };
    for (const Case& k : cases) {
        ObjectsMenuQuery q;
        q.objects = k.objects;
        q.sceneRow = k.sceneRow;
        q.inTextEditing = [&](const CBaseObject*) { return k.editing; };
        const CommandRegistry rows = ObjectsPaneMenuRows(q);
        const auto offers = [&](UINT id) { return rows.Offers(id, CommandWindow::ObjectsPane); };
        for (UINT id :
             {ID_EDIT_TEXT, ID_ADD_LAYER, ID_INSERT_LAYER, ID_RENAME_LAYER, ID_PASTE_TO_POSITION,
              ID_SET_TIMELINE_COLOR, ID_OBJECTS_EXPLORER, ID_CONVERT_TO_CURVE})
            EXPECT_FALSE(offers(id)) << id;
        EXPECT_TRUE(offers(ID_STANDARD_CUT) && offers(ID_TIMELINE_WINDOW));
        EXPECT_EQ(offers(ID_TEXT_2SHAPE), k.convertText);
        EXPECT_EQ(offers(ID_SUBTITLES2TEXT), k.toText);
        EXPECT_EQ(offers(ID_PREVIEW_OBJECTS), k.previewObjects);
        // Exactly one of the two preview rows is offered, chosen by whether the scene row leads
        // the selection.
        EXPECT_EQ(offers(ID_PREVIEW_SCENE), !k.previewObjects);
    }
    // Every row the pane's menu has names an item of the program's menu resource.
    const std::optional<wk::Menu> menu = LoadMenuResource(222);
    ASSERT_TRUE(menu && menu->GetSubMenu(0));
    const std::vector<UINT> items = MenuCommandIds(*menu->GetSubMenu(0));
    EXPECT_FALSE(items.empty());
    EXPECT_EQ(ObjectsPaneMenuRows({}).MissingFrom(items, CommandWindow::ObjectsPane),
              std::vector<UINT>{});
}

TEST(ObjectsPaneMenu, ConvertToCurveStaysForOneSelectedMapOfTwoPoints) {
    auto map = ObjectRef::Attach(new effects::CMoveMapEffect());
    auto* effect = static_cast<effects::CMoveMapEffect*>(map.Get());
    auto points = MyMem::TRefPtr<CResourceMoveMap>::Adopt(new CResourceMoveMap(nullptr));
    points->AddPoint(1, {0, 0});
    ASSERT_TRUE(effect->SetResource(0, ResourceRef(points.Get())));
    const auto offers = [](const ObjectsMenuQuery& q) {
        return ObjectsPaneMenuRows(q).Offers(ID_CONVERT_TO_CURVE, CommandWindow::ObjectsPane);
    };
    ObjectsMenuQuery q;
    q.objects = {effect};
    // The rule reads the effect's own selected flag besides the query. Further down the flag alone
    // is cleared, with the query unchanged, and the row goes away.
    effect->SetSelected(true);
    EXPECT_FALSE(offers(q)); // one point
    points->AddPoint(1, {10, 0});
    ASSERT_TRUE(effect->SetResource(0, ResourceRef(points.Get())));
    EXPECT_TRUE(offers(q));
    effect->SetSelected(false);
    EXPECT_FALSE(offers(q));
    effect->SetSelected(true);
    // The same effect listed twice still counts as two rows, because the number of entries decides
    // and not the number of different objects.
    q.objects = {effect, effect};
    EXPECT_FALSE(offers(q)); // two rows
}

TEST(ObjectsPaneMenu, KeyEditorCaptionsAreMarkedWhileTheirObjectIsSelected) {
    struct Case {
        const char* caption;
        bool selected;
        const char* after;
    };
    // Marking twice adds no second star, and unmarking removes just one, so "Opacity**" becomes
    // "Opacity*". An empty caption can take the mark but has nothing to lose.
    for (const Case& k :
         {Case{"Opacity", true, "Opacity*"}, Case{"Opacity*", true, "Opacity*"},
          Case{"Opacity*", false, "Opacity"}, Case{"Opacity**", false, "Opacity*"},
          Case{"Opacity", false, "Opacity"}, Case{"", true, "*"}, Case{"", false, ""}})
        EXPECT_EQ(MarkKeyEditorCaption(k.caption, k.selected), k.after) << k.caption;
}

TEST(ColoredReportRecord, CellsTakeTheRowColourUnlessNative) {
    CColoredReportRecord record;
    wk::ReportItemMetrics m;
    record.GetItemMetrics(nullptr, &m);
    EXPECT_EQ(m.clrForeground, CLR_DEFAULT);
    record.SetTextColor(0x808080);
    record.GetItemMetrics(nullptr, &m);
    EXPECT_EQ(m.clrForeground, 0x808080u);
    record.UseNativeColor();
    // A fresh struct is used because m still holds the grey from the check before, which would
    // hide whether the native row sets a colour.
    wk::ReportItemMetrics n;
    record.GetItemMetrics(nullptr, &n);
    EXPECT_EQ(n.clrForeground, CLR_DEFAULT);
}

} // namespace

namespace {
TEST_F(ObjectsPaneTest, ADoubleClickEditsTheBareNameAndEnterRenames) {
    CBaseObject* a = AddObject("Alpha");
    MakePane();
    wk::ReportControl* list = pane->GetList();
    const RECT r = RowOf(a)->GetRect();
    const POINT pt{r.left + 60, (r.top + r.bottom) / 2};
    h.DoubleClick(list->m_hWnd, pt);
    h.Pump();
    ASSERT_TRUE(list->IsEditMode());
    // The cell shows type and name together, but editing must start from the title alone;
    // otherwise pressing Enter would write the type into the name.
    EXPECT_EQ(list->GetInplaceEdit()->GetWindowText(), "Alpha");
    list->GetInplaceEdit()->SetWindowText("Omega");
    h.Key(wk::VK_RETURN);
    h.Pump();
    EXPECT_EQ(a->GetTitle(), "Omega");
    EXPECT_EQ(CellText(pane->GetObjectRecord(a)->GetItem(0)), a->GetTypeAndName());
}
} // namespace
