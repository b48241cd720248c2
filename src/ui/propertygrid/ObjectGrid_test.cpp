// The object's property grid on the headless grid: which common rows each kind of object shows,
// the differs marks of an edit group, and edits read back into the object and its group.

#include <functional>

#include "base/appparams/AppParameters.h"
#include "base/timecode/TimeCode.h"
#include "model/objectbase/BlurBackgroundGrid.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectPresets.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterColor.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace {

using namespace qc::objtest;
using qc::ui::test::GridFixture;

// Records what the grid code asks of the world outside the model and answers as told.
class FakeServices : public IObjectGridServices {
public:
    // The ids and keys of the boxes asked for, in order, so a test can check both which box came
    // last and how many there were.
    std::vector<int> ids;
    std::vector<std::pair<std::string, unsigned>> keys;
    // The reply to boxes asked for by key; boxes asked for by id get 1 whatever this holds.
    int answer = 1;
    // Empty stands for a cancelled pick; a test sets a colour to act as the user's choice.
    std::optional<std::uint32_t> picked;
    int keyEditorShown = 0, keyPointCalls = 0, windowOpened = 0;
    bool keyManager = false;
    int MessageBoxId(int id, unsigned) override {
        ids.push_back(id);
        return 1;
    }
    int MessageBoxKey(const std::string& key, unsigned flags, const std::string&) override {
        keys.emplace_back(key, flags);
        return answer;
    }
    std::optional<std::uint32_t> PickScreenColor() override { return picked; }
    bool HasKeyEditorManager(CBaseObject*) override { return keyManager; }
    void ShowKeyEditor(CBaseObject*, CBaseParameter*) override { ++keyEditorShown; }
    // Reports success without touching a key, so a test sees the call itself and the caller's
    // reaction to the 1.
    int ApplyKeyPointAtCursor(CBaseObject*, CBaseParameter*, int, int) override {
        ++keyPointCalls;
        return 1;
    }
    bool OpenKeyEditorWindow(CBaseObject*, CBaseParameter*, const KeyEditorRequest&) override {
        ++windowOpened;
        return true;
    }
};

// A plain canvas object of a given class and kind.
CBaseObject* MakeObject(int classId, std::uint64_t kinds, double l = 10, double t = 20,
                        double r = 110, double b = 70) {
    // The class table's default kinds hold the rectangle bit: cleared unless asked for.
    auto* o = new CTestClass<CBaseObject>(classId, "CTestObject", kinds,
                                          (kinds & kObjRectangle) ? std::uint64_t(0)
                                                                  : std::uint64_t(kObjRectangle));
    // The arguments are edges, not sizes: the defaults 10, 20, 110, 70 give an object 100 wide and
    // 50 high. Tests that expect a size rely on this.
    o->SetRect(l, t, r, b);
    o->SetStartAndDuration(0, 100);
    return o;
}

// Gives each test the headless grid, recording services and its own container. The usual path is
// Add, FillPropertyGrid, Edit, then OnPropertyChanged, after which the object, its group and the
// rows are checked.
class ObjectGrid : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        SetObjectGridServices(&services);
        // The expected times depend on 25 frames a second: frame 30 is 1.2 seconds.
        container.Scene.Project.FrameRate = 25;
        container.SetUndoLimit(10);
    }
    // The services and the catalogue are globals that point at objects of one test, so they are
    // cleared before the next test starts.
    void TearDown() override {
        SetObjectGridServices(nullptr);
        SetPresetCatalogue(nullptr);
    }
    CBaseObject* Add(CBaseObject* o) {
        // The id is taken from the project before the object is registered, so that it enters the
        // container with its final id.
        o->SetObjectId(container.Scene.Project.GetNextObjectID());
        container.AddTop(o);
        o->AddRef();
        container.Add(o);
        return o;
    }
    // Puts the value into the row as typing would and builds a notice that names only that row.
    // The object does not change until the test passes the notice on.
    PropertyChange Edit(IGridItem* item, const std::string& value) {
        item->SetValue(value);
        PropertyChange c;
        c.notice.item = item;
        return c;
    }

    FakeServices services;
    CTestContainer container;
};

TEST_F(ObjectGrid, EachClassShowsItsCommonRows) {
    struct Case {
        int classId;
        std::uint64_t kinds;
        bool frozen;
        std::vector<std::string> present, absent;
    };
    // clang-format off
    const Case cases[] = {
        {kClassMoveEffectEx, 0x15001, false, {"Type", "Object name"},
         {"Show / hide object", "Composition mode", "X1", "Left", "Object creation time", "Object drawing duration"}},
        {kClassMovePointEffect, 0x400011, false, {"Show / hide object", "X1", "Y1", "Object creation time", "Time (ms)"},
         {"Lock to parent duration", "Object drawing duration", "Composition mode", "X2"}},
        {kClassMoveMapEffect, 0x400011, false, {"Show / hide object", "X1", "Object drawing duration", "Duration (frames)"},
         {"Lock to parent duration", "Composition mode"}},
        {9001, kObjCanvas | kObjRectangle, false,
         {"Composition mode", "Opacity", "Left", "Height", "Set the same size as the parent has",
          "Lock to parent duration"}, {"Show / hide object", "X1"}},
        {9001, kObjCanvas | kObjRectangle, true, {"Left"}, {"Set the same size as the parent has"}},
        {kClassAudio, kObjCanvas | kObjRectangle, false, {"Left"}, {"Set the same size as the parent has"}},
        {9001, kObjCanvas, false, {"X1", "Y1", "X2", "Y2"}, {"Left"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Names the class id in a failure; several cases share 9001, so the missing caption has to
        // tell those apart.
        SCOPED_TRACE(c.classId);
        grid.ResetContent();
        CBaseObject* o = Add(MakeObject(c.classId, c.kinds));
        // Freezing comes before the fill because the rows' presence and read-only state are
        // decided while they are made.
        o->SetPositionFrozen(c.frozen ? 1 : 0);
        o->FillPropertyGrid(Context());
        const auto captions = Captions(o->GetGridItems().category.Get());
        for (const auto& s : c.present)
            EXPECT_TRUE(Has(captions, s)) << s;
        for (const auto& s : c.absent)
            EXPECT_FALSE(Has(captions, s)) << s;
        if (c.frozen) {
            EXPECT_TRUE(o->GetGridItems().left->GetReadOnly());
        }
        // The object lets go of its rows before the grid drops them, so it holds none from this
        // case when the next one fills the grid.
        o->ReleaseGridItems();
        grid.ResetContent();
    }
}

// Checks the change from stored units to shown ones for opacity, coordinates and times, the last
// in both time formats.
TEST_F(ObjectGrid, ValuesShowInTheirUnits) {
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle, 80, 60, 240, 180));
    BlendingSettings bl;
    bl.Mode = 100;
    // Opacity is stored in tenths of a percent and shown in whole percent. 995 gives 99, which
    // shows that the fraction is cut and not rounded up to 100.
    for (auto [stored, shown] : {std::pair{1000, "100"}, {995, "99"}, {500, "50"}}) {
        bl.Opacity = stored;
        o->SetOwnBlending(bl);
        o->SetStartAndDuration(30, 100);
        grid.ResetContent();
        o->FillPropertyGrid(Context());
        EXPECT_EQ(o->GetGridItems().opacity->GetValue(), shown);
    }
    auto& items = o->GetGridItems();
    EXPECT_EQ(items.left->GetValue(), "80.000");
    // The row shows the distance between the edges: 240 - 80 = 160.
    EXPECT_EQ(items.width->GetValue(), "160.000");
    // 30 frames at 25 a second are one second and 5 frames; with the format reader answering 0 the
    // same start reads 1.200 seconds.
    EXPECT_EQ(items.startText->GetValue(), "00:00:01.05"); // "TimeFormat" 1: frames
    EXPECT_EQ(items.startFrames->GetValue(), "30");
    qc::SetTimeFormatSettingReader([] { return 0; });
    grid.ResetContent();
    o->FillPropertyGrid(Context());
    EXPECT_EQ(o->GetGridItems().startText->GetValue(), "00:00:01.200");
    // The reader is global, so it is removed again; otherwise later tests would see milliseconds.
    qc::SetTimeFormatSettingReader(nullptr);
    // Composition 100: the mask rows are read-only, opacity is not.
    EXPECT_TRUE(o->GetGridItems().channelMode->GetReadOnly());
    EXPECT_FALSE(o->GetGridItems().opacity->GetReadOnly());
}

// Goes through three groups for one edited object: an equal member, a member of another class and
// a movement point. Each change of the group is followed by a new fill, which decides the rows and
// marks.
TEST_F(ObjectGrid, GroupModeShowsSharedRowsAndMarksDifferences) {
    CBaseObject* a = Add(MakeObject(9001, kObjCanvas | kObjRectangle, 10, 20, 110, 70));
    CBaseObject* b = Add(MakeObject(9001, kObjCanvas | kObjRectangle, 10, 20, 110, 70));
    a->InsertParameter(0, std::make_unique<CParameterLong>(nullptr, 5, "Amount"));
    b->InsertParameter(0, std::make_unique<CParameterLong>(nullptr, 5, "Amount"));
    // The group lists the other members and leaves out the edited object. The object is given the
    // vector's address, so later assignments to the vector change the group without another
    // SetEditGroup.
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    auto& items = a->GetGridItems();
    // Equal values mark nothing; the name is read-only in group mode.
    EXPECT_FALSE(items.left->GetHighlight());
    EXPECT_FALSE(items.opacity->GetHighlight());
    EXPECT_TRUE(items.name->GetReadOnly());
    EXPECT_NE(a->FindParameter("Amount")->GetGridItem(), nullptr);
    // A left edge differing by a fraction is marked; the others stay clear.
    b->SetRect(10.001, 20, 110, 70);
    grid.ResetContent();
    a->FillPropertyGrid(Context());
    EXPECT_TRUE(items.left->GetHighlight());
    EXPECT_TRUE(items.width->GetHighlight());
    EXPECT_FALSE(items.top->GetHighlight());

    // Members of two classes: no parameter rows at all.
    a->ReleaseGridItems();
    CBaseObject* other = Add(MakeObject(9003, kObjCanvas | kObjRectangle));
    // Class 9003 against 9001: a parameter row would have no sure counterpart in the other member,
    // so "Amount" must end up without a row.
    group = {other};
    grid.ResetContent();
    a->FillPropertyGrid(Context());
    EXPECT_EQ(a->FindParameter("Amount")->GetGridItem(), nullptr);

    // A movement point among them: no blending and no creating lock.
    auto* point = new CTestMovePoint();
    point->SetStartAndDuration(0, 10);
    Add(point);
    group = {point};
    grid.ResetContent();
    a->FillPropertyGrid(Context());
    const auto captions = Captions(items.category.Get());
    EXPECT_FALSE(Has(captions, "Composition mode"));
    EXPECT_FALSE(Has(captions, "Lock to parent duration"));
    EXPECT_TRUE(Has(captions, "Object creation time"));
    // The object must drop the group's address before the local vector goes out of scope.
    a->SetEditGroup(nullptr);
}

// A refresh must update existing rows in place. The same row pointer, the same child count and an
// untouched preset list together show that nothing was made again.
TEST_F(ObjectGrid, RefreshMakesNoRowsAndLeavesPresetsAlone) {
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    o->InsertParameter(0, std::make_unique<CParameterComplexLong>(nullptr, 5, "Amount"));
    CBaseParameter* preset = o->AddPresetParameter(nullptr, true);
    o->FillPropertyGrid(Context());
    IGridItem* row = o->FindParameter("Amount")->GetGridItem();
    const int count = o->GetGridItems().category->GetChildCount();
    auto* presets = dynamic_cast<CParameterEnum*>(preset);
    // The item is in no catalogue, so a rebuild of the preset list would remove it; its survival
    // proves that no rebuild ran.
    presets->AddItem("stale", 77);
    GridRefreshContext refresh = Context();
    refresh.refresh = 1;
    o->FillParameterItems(refresh);
    EXPECT_EQ(o->FindParameter("Amount")->GetGridItem(), row);
    EXPECT_EQ(o->GetGridItems().category->GetChildCount(), count);
    EXPECT_EQ(presets->GetItemCount(), 2); // "Custom" and the stale one, untouched
}

// A layer fills its own category, expanded and empty, and leaves the common object category unset.
TEST_F(ObjectGrid, LayerShowsOnlyItsCategory) {
    CLayerObject* layer = container.AddLayer(7);
    layer->FillPropertyGrid(Context());
    ASSERT_TRUE(layer->GetGridItems().layerCategory);
    EXPECT_EQ(layer->GetGridItems().layerCategory->GetCaption(), "Layer settings");
    EXPECT_TRUE(layer->GetGridItems().layerCategory->IsExpanded());
    EXPECT_EQ(layer->GetGridItems().layerCategory->GetChildCount(), 0);
    EXPECT_FALSE(layer->GetGridItems().category);
}

// Three edits of one name: a duplicate, blanks only, and a duplicate in a scene where duplicates
// are allowed. A refused name must leave the title as it was.
TEST_F(ObjectGrid, NamesAreCheckedBeforeTheyAreTaken) {
    CBaseObject* a = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    CBaseObject* b = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    a->SetTitle("First");
    b->SetTitle("Second");
    a->FillPropertyGrid(Context());
    IGridItem* name = a->GetGridItems().name.Get();
    auto c = Edit(name, "Second");
    a->OnPropertyChanged(c);
    EXPECT_EQ(services.ids, std::vector<int>{24046});
    EXPECT_EQ(a->GetTitle(), "First");
    // The row had already taken the typed text, so a refusal has to write the old title back into
    // it as well.
    EXPECT_EQ(name->GetValue(), "First");
    c = Edit(name, "   ");
    a->OnPropertyChanged(c);
    EXPECT_EQ(services.ids.back(), 24045);
    EXPECT_EQ(a->GetTitle(), "First");
    // With this template type the duplicate is accepted, and the blanks around it are trimmed. The
    // box count staying at 2 shows that no question was asked.
    container.Scene.TemplateType = 5;
    c = Edit(name, "  Second ");
    a->OnPropertyChanged(c);
    EXPECT_EQ(a->GetTitle(), "Second");
    EXPECT_EQ(services.ids.size(), 2u);
}

// Follows one blending edit, one synch click and one mode change through a group of three and
// checks the stored settings of its members.
TEST_F(ObjectGrid, BlendingEditsReachEveryMember) {
    CBaseObject* a = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    CBaseObject* b = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    CBaseObject* c = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    BlendingSettings bl;
    bl.Mode = 101;
    for (CBaseObject* o : {a, b, c})
        o->SetOwnBlending(bl);
    std::vector<CBaseObject*> group{b, c};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    auto& items = a->GetGridItems();

    // The row holds percent and the settings hold tenths: 37 must arrive as 370 in all three
    // objects.
    auto edit = Edit(items.opacity.Get(), "37");
    a->OnPropertyChanged(edit);
    for (CBaseObject* o : {a, b, c})
        EXPECT_EQ(o->GetOwnBlending().Opacity, 370);

    // The synch button of "Use alfa channel" with member b as source.
    BlendingSettings off = b->GetOwnBlending();
    off.AlfaMasking = 0;
    // The source member alone is set to 0, so finding 0 in all three shows that its value was
    // copied to the others.
    b->SetOwnBlending(off);
    PropertyChange synch;
    synch.notice.item = items.useAlpha.Get();
    synch.notice.kind = kObjectGridSynchButton;
    synch.notice.reapply = 1;
    // The edited object counts as member 0, so 1 selects b, the first entry of the group.
    synch.synchSource = 1;
    a->OnPropertyChanged(synch);
    for (CBaseObject* o : {a, b, c})
        EXPECT_EQ(o->GetOwnBlending().AlfaMasking, 0);
    EXPECT_FALSE(dynamic_cast<IGridBoolItem*>(items.useAlpha.Get())->GetBool());

    // 101 -> 100 makes the mask rows read-only.
    EXPECT_FALSE(items.channelMode->GetReadOnly());
    auto* comp = dynamic_cast<IGridEnumItem*>(items.composition.Get());
    // The row is changed first and the notice sent afterwards, in the order of a real choice from
    // the list.
    comp->SetEnum(100);
    PropertyChange mode;
    mode.notice.item = comp;
    a->OnPropertyChanged(mode);
    EXPECT_EQ(c->GetOwnBlending().Mode, 100);
    for (auto* row :
         {items.channelMode.Get(), items.maskMode.Get(), items.invert.Get(), items.useAlpha.Get()})
        EXPECT_TRUE(row->GetReadOnly());
    a->SetEditGroup(nullptr);
}

// Typing a left edge moves an object rather than stretching it. The members start with different
// widths, so copying the right edge across would be noticed.
TEST_F(ObjectGrid, CoordinateEditsKeepEachSize) {
    CBaseObject* a = Add(MakeObject(9001, kObjCanvas | kObjRectangle, 10, 20, 110, 70));
    CBaseObject* b = Add(MakeObject(9001, kObjCanvas | kObjRectangle, 40, 20, 90, 70));
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    auto edit = Edit(a->GetGridItems().left.Get(), "5");
    a->OnPropertyChanged(edit);
    // a is 100 wide and goes to 5 and 105; b is 50 wide and goes to 5 and 55. With both left edges
    // equal the mark must vanish.
    EXPECT_EQ(a->GetRectF().left, 5);
    EXPECT_EQ(a->GetRectF().right, 105);
    EXPECT_EQ(b->GetRectF().left, 5);
    EXPECT_EQ(b->GetRectF().right, 55);
    EXPECT_FALSE(a->GetGridItems().left->GetHighlight());
    a->SetEditGroup(nullptr);

    // A point: "X1" moves both edges.
    CBaseObject* p = Add(new CTestMovePoint());
    p->SetMinimumSize({-1, -1}); // as the point classes have
    p->SetStartAndDuration(0, 10);
    grid.ResetContent();
    p->FillPropertyGrid(Context());
    auto px = Edit(p->GetGridItems().x1.Get(), "44.5");
    p->OnPropertyChanged(px);
    EXPECT_EQ(p->GetRectF().left, 44.5);
    EXPECT_EQ(p->GetRectF().right, 44.5);
}

// Covers the limits of typed times: a time between frames, a zero duration and a number too large
// for 32 bits.
TEST_F(ObjectGrid, TypedTimesBecomeFrames) {
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    qc::SetTimeFormatSettingReader([] { return 0; }); // milliseconds
    o->FillPropertyGrid(Context());
    auto& items = o->GetGridItems();
    // 1.010 s at 25 fps lies between frames 25 and 26: the later one.
    auto t = Edit(items.startText.Get(), "00:00:01.010");
    o->OnPropertyChanged(t);
    EXPECT_EQ(o->GetStartTime(), 26);
    EXPECT_EQ(items.startFrames->GetValue(), "26");
    // A duration of zero is raised to one frame.
    auto d = Edit(items.durationFrames.Get(), "0");
    o->OnPropertyChanged(d);
    EXPECT_EQ(o->GetDuration(), 1);
    // The exact limit is left open; the check is that the start stays positive, so the number must
    // not wrap round to a negative one.
    auto huge = Edit(items.startFrames.Get(), "99999999999");
    o->OnPropertyChanged(huge);
    EXPECT_GT(o->GetStartTime(), 0);
    qc::SetTimeFormatSettingReader(nullptr);
}

// A start or duration typed for a clip keeps its own opening and closing transitions and the next
// clip's own opening (none of them overlaps a neighbour), cut down to the clip's new length.
TEST_F(ObjectGrid, TypedTimesKeepTheTransitionsOfTheClipsOwn) {
    // One edit of the middle clip and the state expected after it. The string lists two pairs, the
    // joint before the clip and the joint after it, each as outgoing then incoming length.
    struct Case {
        const char* what;
        bool start; // else the duration
        const char* typed;
        int startAfter, durationAfter;
        const char* mixes; // "A-out B-in,B-out C-in"
    };
    // The clip runs from 60 to 120 and the next starts at 130. A duration of 80 would end at 140
    // and is cut to 70; a start of 125 is held at 130 - 60 = 70. The opening of 25 shrinks to 20
    // when the whole clip is 20 long.
    const Case cases[] = {
        {"a shorter duration", false, "50", 60, 50, "0 25,15 15"},
        {"a longer one into the gap", false, "65", 60, 65, "0 25,15 15"},
        {"shorter than its opening", false, "20", 60, 20, "0 20,15 15"},
        {"stopped at the next clip's start", false, "80", 60, 70, "0 25,15 15"},
        {"a later start", true, "64", 64, 60, "0 25,15 15"},
        {"a start past the next clip stops at it", true, "125", 70, 60, "0 25,15 15"},
    };
    // A scene that lists its selected objects, as the editor's does.
    struct SelectingScene : CTestContainer {
        std::vector<CDiagramEntity*> Selected;
        int GetSelectedCount() const override { return int(Selected.size()); }
        CDiagramEntity* GetSelectedAt(int i) const override { return Selected[std::size_t(i)]; }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SelectingScene scene;
        scene.Scene.Project.FrameRate = 25;
        CLayerObject* layer = scene.AddLayer(500);
        // Does what the fixture's Add does, but in this case's own scene and layer, with fixed ids
        // and with the transition lengths set before the clip is placed.
        auto add = [&](int id, int start, int duration, int in, int out) {
            CTestDrawable* d = MakeDrawable(id, start, duration);
            d->SetMix(in, out);
            scene.AddTop(d, layer);
            d->AddRef();
            scene.Add(d);
            return d;
        };
        CTestDrawable* a = add(1, 0, 50, 0, 0);
        // There is a gap on both sides, 50 to 60 and 120 to 130, so none of the transitions
        // overlaps a neighbour at the start.
        CTestDrawable* b = add(2, 60, 60, 25, 15);
        CTestDrawable* next = add(3, 130, 50, 15, 0);
        // The names are set along with the lengths because an edit could keep the length and still
        // lose the kind of transition; both are checked below.
        b->GetMixBlock().LeftName = "Dissolve";
        b->GetMixBlock().RightName = "Dissolve";
        next->GetMixBlock().LeftName = "Cross fade";
        // The clip's own selected state and the scene's list are separate here, so both must be
        // set to agree.
        b->Select(1);
        scene.Selected = {b};
        b->FillPropertyGrid(Context());
        auto& items = b->GetGridItems();
        auto edit = Edit(c.start ? items.startFrames.Get() : items.durationFrames.Get(), c.typed);
        b->OnPropertyChanged(edit);
        EXPECT_EQ(b->GetStartTime(), c.startAfter);
        EXPECT_EQ(b->GetDuration(), c.durationAfter);
        EXPECT_EQ(std::to_string(a->GetRightMix()) + " " + std::to_string(b->GetLeftMix()) + "," +
                      std::to_string(b->GetRightMix()) + " " + std::to_string(next->GetLeftMix()),
                  c.mixes);
        EXPECT_EQ(b->GetMixBlock().LeftName, "Dissolve");
        EXPECT_EQ(b->GetMixBlock().RightName, "Dissolve");
        EXPECT_EQ(next->GetMixBlock().LeftName, "Cross fade");
        // The scene ends with this pass while the grid belongs to the fixture, so the clip's rows
        // are released and the grid emptied before the scene goes.
        b->ReleaseGridItems();
        grid.ResetContent();
    }
}

// A notice must be matched by the row itself and not by its caption, and an object without a
// container must accept an empty notice.
TEST_F(ObjectGrid, NoticesWithoutAnOwnerRowChangeNothing) {
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    o->FillPropertyGrid(Context());
    const CRectD before = o->GetRectF();
    // It has the caption of a real row and a different value, so a match by caption would move the
    // object to 999.
    auto* stray = GetGridItemFactory()->CreateItem("Left", "999");
    PropertyChange c;
    c.notice.item = stray;
    EXPECT_EQ(o->OnPropertyChanged(c), 0);
    EXPECT_EQ(o->GetRectF().left, before.left);
    // The row was never added to a grid, so the test releases it itself.
    stray->ReleaseItem();
    // An object outside any container: caches and the parameter step only.
    auto* loose = MakeObject(9001, kObjCanvas | kObjRectangle);
    PropertyChange none;
    // This notice names no row, and the object has no container to look things up in; the result
    // must be 0 and not a crash.
    EXPECT_EQ(loose->OnPropertyChanged(none), 0);
    loose->Release();
}

// A group may still list an object that has left the container. The edit must reach the edited
// object and pass over the other.
TEST_F(ObjectGrid, MemberRemovedMeanwhileIsSkipped) {
    CBaseObject* a = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    CBaseObject* gone = MakeObject(9001, kObjCanvas | kObjRectangle); // in no container
    std::vector<CBaseObject*> group{gone};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    auto edit = Edit(a->GetGridItems().opacity.Get(), "20");
    a->OnPropertyChanged(edit);
    EXPECT_EQ(a->GetOwnBlending().Opacity, 200);
    // 20 percent is stored as 200 in the edited object, while the absent member keeps its default
    // of 1000.
    EXPECT_EQ(gone->GetOwnBlending().Opacity, 1000);
    a->SetEditGroup(nullptr);
    // No container holds this object, so the test gives up the reference from its creation itself.
    gone->Release();
}

class ParameterEdits : public ObjectGrid {};

TEST_F(ParameterEdits, ChangingModeButtonAndMenu) {
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    auto* p = o->InsertParameter(0, std::make_unique<CParameterComplexLong>(nullptr, 5, "Amount"));
    p->SetEditFlags(2);
    o->FillPropertyGrid(Context());
    // The button is asserted before use because it depends on the edit flags set above; without
    // them the lambda would work on a null pointer.
    IGridInplaceButton* button = p->GetGridItem()->FindInplaceButton(1);
    ASSERT_NE(button, nullptr);
    // A menu choice travels as a command on the button, and -1 stands for a plain click. The
    // command is set back after each notice so that one case cannot leak into the next.
    const auto click = [&](int command) {
        button->SetCommand(command);
        PropertyChange c;
        c.notice.item = p->GetGridItem();
        c.notice.button = button;
        c.notice.kind = 1;
        o->ApplyParameterChange(c);
        button->SetCommand(-1);
    };
    // clang-format off
    struct { int before, command, after; } cases[] = {
        {4, -1, 0},   // a plain click wraps after Bezier
        {0, 102, 2},  // menu command 100 + mode
        {1, -1, 2},
        {3, 103, 3},  // the same mode: nothing
    };
    // clang-format on
    for (auto c : cases) {
        // The starting mode is set quietly, so that the click alone is what changes the mode under
        // test.
        p->SetChangingModeQuiet(c.before);
        click(c.command);
        EXPECT_EQ(p->GetChangingMode(), c.after) << c.before << " " << c.command;
    }
}

// The same notice is sent twice, first with the row as filled and then with new values. The first
// must not mark the parameter as changed, which would turn a mere visit to the row into an edit.
TEST_F(ParameterEdits, StartAndEndValuesAreWrittenOnlyWhenTheyDiffer) {
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    auto* p = o->InsertParameter(0, std::make_unique<CParameterComplexLong>(
                                        nullptr, CParameterComplexLong::Pair{10, 40}, "Amount"));
    o->FillPropertyGrid(Context());
    PropertyChange c;
    c.notice.item = p->GetGridItem();
    o->ApplyParameterChange(c);
    EXPECT_FALSE(p->IsChanged()); // the row shows the keys' values: nothing written
    // Both ends change in the row, from 10 and 40 to 15 and 45, and both must be written back to
    // the keys.
    SetVarItemValues(p, 15, 45);
    o->ApplyParameterChange(c);
    int first = 0, last = 0;
    GetStartEndIntValues(p, &first, &last);
    EXPECT_EQ(first, 15);
    EXPECT_EQ(last, 45);
    EXPECT_TRUE(p->IsChanged());
}

// One click must lead to exactly one call of the key service, and the 1 it returns must mark the
// parameter as changed.
TEST_F(ParameterEdits, KeyButtonReachesTheKeyEditorOnce) {
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    auto* p = o->InsertParameter(0, std::make_unique<CParameterComplexBool>(nullptr, true, "On"));
    o->FillPropertyGrid(Context());
    PropertyChange c;
    c.notice.item = p->GetGridItem();
    c.notice.kind = kObjectGridKeyButton;
    c.notice.button = p->GetGridItem()->FindInplaceButton(kObjectGridKeyButton);
    o->ApplyParameterChange(c);
    EXPECT_EQ(services.keyPointCalls, 1);
    EXPECT_TRUE(p->IsChanged());
}

// The colour picked for one object is written to the same parameter of the other group member too.
TEST_F(ParameterEdits, ColourPickerSetsEveryMember) {
    CBaseObject* a = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    CBaseObject* b = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    // Both members need the parameter under the same key, since the other one's is looked up by
    // name. The edit flags are set before the fill, which makes the picker button.
    for (CBaseObject* o : {a, b})
        o->InsertParameter(0, std::make_unique<CParameterColor>(nullptr, 0x000000, "Tint"))
            ->SetEditFlags(8);
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    a->FillPropertyGrid(Context());
    CBaseParameter* tint = a->FindParameter("Tint");
    IGridInplaceButton* picker = tint->GetGridItem()->FindInplaceButton(3);
    ASSERT_NE(picker, nullptr);
    services.picked = 0x3366CC;
    PropertyChange c;
    c.notice.item = tint->GetGridItem();
    c.notice.button = picker;
    c.notice.kind = 3;
    a->ApplyParameterChange(c);
    for (CBaseObject* o : {a, b}) {
        // Starts at the parameters' first colour, black, so a read that fails cannot pass for the
        // picked colour.
        std::uint32_t v = 0;
        o->FindParameter("Tint")->GetKeyValue(0, &v);
        EXPECT_EQ(v, 0x3366CCu);
    }
    a->SetEditGroup(nullptr);
}

// A chosen preset no longer describes the object once another parameter is edited, so its value
// must fall back to 0 and its stored name must be emptied.
TEST_F(ParameterEdits, EditOfAnotherParameterTurnsThePresetToCustom) {
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    auto* amount = o->InsertParameter(0, std::make_unique<CParameterLong>(nullptr, 5, "Amount"));
    CBaseParameter* preset = o->AddPresetParameter(nullptr, true);
    EXPECT_EQ(preset->GetKeyName(), "ObjectPreset");
    EXPECT_EQ(preset->GetFlags(), 64);
    EXPECT_EQ(preset->GetLevel(), 2);
    EXPECT_NE(o->GetKindFlags() & kObjHasPresets, 0u);
    // The value and name are set to something other than the expected result, so the test fails if
    // the edit leaves them alone.
    preset->SetKeyValue(0, std::int32_t(4));
    o->SetPresetUID("Old");
    o->FillPropertyGrid(Context());
    amount->GetGridItem()->SetValue("9");
    PropertyChange c;
    c.notice.item = amount->GetGridItem();
    o->ApplyParameterChange(c);
    std::int32_t v = -1;
    preset->GetKeyValue(0, &v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(o->GetPresetUID(), "");
}

// The edited row reaches its parameter when parameters were added or removed after the grid was
// filled, and a row that no parameter owns reaches none.
TEST_F(ParameterEdits, RowsFindTheirParameterAfterTheListChanged) {
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    auto* amount = o->InsertParameter(0, std::make_unique<CParameterLong>(nullptr, 5, "Amount"));
    o->InsertParameter(1, std::make_unique<CParameterLong>(nullptr, 6, "Other"));
    o->FillPropertyGrid(Context());
    o->InsertParameter(0, std::make_unique<CParameterLong>(nullptr, 1, "Before"));
    // The list is now "Before", "Amount": the edited parameter moved from position 0 to 1 after
    // the rows were made, so a remembered position would reach the wrong one.
    o->GetParameters().erase(o->GetParameters().begin() + 2); // "Other"
    amount->GetGridItem()->SetValue("9");
    PropertyChange c;
    c.notice.item = amount->GetGridItem();
    o->ApplyParameterChange(c);
    std::int32_t v = -1;
    amount->GetKeyValue(0, &v);
    EXPECT_EQ(v, 9);
    // The object's name has a row in the same grid but no parameter behind it, so the search must
    // end with null.
    EXPECT_EQ(o->FindRowParameter(o->GetGridItems().name.Get()), nullptr);
}

// A catalogue with a few presets; templates instantiate as copies of a stored object.
class FakeCatalogue : public IPresetCatalogue {
public:
    std::recursive_mutex lock;
    PresetTemplateNode root;
    std::vector<TemplateError> reported;
    // Builds the object that a template yields. Left empty, a template instantiates to an instance
    // with no objects.
    std::function<CBaseObject*()> make;
    int instantiated = 0;
    std::recursive_mutex& GetLock() override { return lock; }
    const PresetTemplateNode& GetRoot() override { return root; }
    // Searches depth first, trying a child before its descendants, so the first match in tree
    // order wins. The pointer refers to the catalogue's own tree and holds as long as that tree is
    // not changed.
    const PresetTemplateNode* Find(const PresetTemplateNode& n, const std::string& name) {
        for (const auto& c : n.children) {
            if (c.node == name)
                return &c;
            if (auto* f = Find(c, name))
                return f;
        }
        return nullptr;
    }
    const PresetTemplateNode* FindTemplate(const std::string& name) override {
        return Find(root, name);
    }
    const PresetTemplateNode* FindByLut(const std::string&) override { return nullptr; }
    TemplateInstance InstantiateTemplate(const PresetTemplateNode&, CBaseObject*) override {
        ++instantiated;
        TemplateInstance t;
        // The new object's first reference passes to the instance, so the factory must return a
        // fresh object on each call.
        if (make)
            t.objects.push_back(ObjectRef::Adopt(make()));
        return t;
    }
    void ReportTemplateErrors(const std::vector<TemplateError>& e) override { reported = e; }
};

// The preset choice under a category, as objects that offer presets carry it (a copy keeps only
// parameters that sit in a category).
CBaseParameter* AddPresets(CBaseObject* o) {
    // Appended at the end of the list so that existing parameters keep their positions; the preset
    // parameter then takes this category as its parent.
    CBaseParameter* cat = o->InsertParameter(
        int(o->GetParameters().size()), std::make_unique<CParameterCat>(nullptr, 0, "Presets"));
    return o->AddPresetParameter(cat, true);
}

PresetTemplateNode Preset(const std::string& name, int cid) {
    PresetTemplateNode n;
    n.node = name;
    // The uid differs from the node name on purpose, so a test can tell which of the two an object
    // stores.
    n.uid = "uid-" + name;
    n.preset = true;
    n.type = 6;
    // The class id decides which objects are offered the preset.
    n.cid = cid;
    n.localizedName = name;
    return n;
}

class Presets : public ObjectGrid {};

// The choice list is built from the whole tree but for one class. Its values come from the
// template names, so a rebuild gives the same ones and stored keys stay valid.
TEST_F(Presets, ItemsFollowTheCatalogueAndKeepTheirValues) {
    FakeCatalogue catalogue;
    PresetTemplateNode folder;
    folder.children = {Preset("Warm", 9001), Preset("Other", 1234)};
    catalogue.root.children = {Preset("Cold", 9001), folder};
    SetPresetCatalogue(&catalogue);
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    auto* preset = dynamic_cast<CParameterEnum*>(o->AddPresetParameter(nullptr, true));
    // The three are the "Custom" entry with value 0, "Cold" and "Warm"; "Other" is for class 1234
    // and is left out. The numbering runs on from the root into the folder.
    ASSERT_EQ(preset->GetItemCount(), 3);
    EXPECT_EQ(preset->GetItemValue(0), 0);
    EXPECT_EQ(preset->GetItemCaption(1), "1. Cold");
    EXPECT_EQ(preset->GetItemCaption(2), "2. Warm");
    const auto values = preset->GetItems();
    preset->ClearItems();
    o->RebuildPresetItems();
    EXPECT_EQ(preset->GetItems(), values);
    EXPECT_EQ(preset->GetItemValue(1), GetPresetValue("Cold"));

    // A transition-like object: two items per template, forward first.
    auto* t = Add(MakeObject(9001, kObjCanvas | kObjRectangle | kObjTransitionLike));
    auto* tp = dynamic_cast<CParameterEnum*>(t->AddPresetParameter(nullptr, true));
    // One "Custom" entry and two for each of the two matching templates: 1 + 2 x 2 = 5. The
    // directions differ by a 0 or 1 added to the name before the value is computed.
    ASSERT_EQ(tp->GetItemCount(), 5);
    EXPECT_EQ(tp->GetItemValue(1), GetPresetValue("Cold0"));
    EXPECT_EQ(tp->GetItemValue(2), GetPresetValue("Cold1"));
}

// First a preset that exists, whose settings must arrive as a single undo step, then one that does
// not, which must be reported and undone.
TEST_F(Presets, ApplyingCopiesSettingsAndMissingTemplatesAreReported) {
    FakeCatalogue catalogue;
    catalogue.root.children = {Preset("Bright", 9001)};
    // Each call makes a new source object whose opacity of 250 differs from the default, so the
    // copied setting can be recognised.
    catalogue.make = [] {
        CBaseObject* src = MakeObject(9001, kObjCanvas | kObjRectangle);
        BlendingSettings bl;
        bl.Opacity = 250;
        src->SetOwnBlending(bl);
        AddPresets(src);
        return src;
    };
    SetPresetCatalogue(&catalogue);
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    CBaseParameter* preset = AddPresets(o);
    o->FillPropertyGrid(Context());
    const std::int32_t bright = GetPresetValue("Bright");
    // The row shows the new choice while the key still holds the old one; the notice makes the
    // object compare them and apply the template.
    SetParamItemEnumValue(preset, bright);
    PropertyChange c;
    c.notice.item = preset->GetGridItem();
    o->ApplyParameterChange(c);
    EXPECT_EQ(o->GetOwnBlending().Opacity, 250);
    // The stored name is the node name, not the "uid-" string that the helper gave the template.
    EXPECT_EQ(o->GetPresetUID(), "Bright");
    EXPECT_EQ(container.GetUndoCount(), 1);

    // A key whose template is gone: the error, and the previous choice back. (The copy gave the
    // object the template's parameters: their rows are made again.)
    preset = o->GetPresetParameter();
    ASSERT_NE(preset, nullptr);
    grid.ResetContent();
    o->FillPropertyGrid(Context());
    c.notice.item = preset->GetGridItem();
    const std::int32_t gone = GetPresetValue("Gone");
    // The key holds the last good choice and only the row is moved to the missing one, which gives
    // the object something to go back to.
    preset->SetKeyValue(0, bright);
    SetParamItemEnumValue(preset, gone);
    o->ApplyParameterChange(c);
    ASSERT_FALSE(services.keys.empty());
    EXPECT_EQ(services.keys.back().first, "Errors.SearchTemplateUID");
    std::int32_t v = 0;
    preset->GetKeyValue(0, &v);
    EXPECT_EQ(v, bright);
}

// The parent lasts 100 frames and the effect 20, so a reverse preset would place it at 80 to 100,
// on top of the blocker at 70 to 100. The object has to ask first, and the answer decides what
// happens.
TEST_F(Presets, TransitionPresetAsksWhenItsPlaceIsTaken) {
    FakeCatalogue catalogue;
    catalogue.root.children = {Preset("Wipe", 9001)};
    catalogue.make = [] {
        CBaseObject* src = MakeObject(9001, kObjCanvas | kObjRectangle | kObjTransitionLike);
        AddPresets(src);
        return src;
    };
    SetPresetCatalogue(&catalogue);
    CLayerObject* layer = container.AddLayer(5);
    auto* parent = new CTestSprite();
    parent->SetStartAndDuration(0, 100);
    parent->SetObjectId(50);
    container.AddTop(parent, layer);
    auto* effect = MakeObject(9001, kObjCanvas | kObjRectangle | kObjTransitionLike);
    effect->SetObjectId(51);
    effect->SetStartAndDuration(0, 20);
    auto* blocker = MakeObject(9001, kObjCanvas | kObjRectangle);
    blocker->SetObjectId(52);
    blocker->SetStartAndDuration(70, 30);
    auto* inner = new CLayerObject();
    inner->SetObjectId(60);
    parent->AddLayer(inner);
    parent->AddChild(effect);
    parent->AddChild(blocker);
    // Both ids go into the same inner layer; an overlap is a conflict between objects that share a
    // layer.
    inner->GetObjectIds() = {51, 52};
    container.Bind(parent);
    CBaseParameter* preset = AddPresets(effect);
    effect->FillPropertyGrid(Context());
    PropertyChange c;
    c.notice.item = preset->GetGridItem();
    // The reverse preset goes to the parent's end, where the blocker sits: No changes nothing.
    services.answer = 7;
    SetParamItemEnumValue(preset, GetPresetValue("Wipe1"));
    effect->ApplyParameterChange(c);
    ASSERT_FALSE(services.keys.empty());
    EXPECT_EQ(services.keys.back(),
              (std::pair<std::string, unsigned>{"Messages.ObjectTimeOverlaped", 518}));
    // After No the links and the start must be as before, so the question has to come before any
    // change to the object.
    EXPECT_EQ(effect->GetCreationLinks(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(effect->GetStartTime(), 0);
    // Yes applies without moving.
    services.answer = 6;
    preset = effect->GetPresetParameter();
    // The key is put back to "Custom" so that the same choice counts as a change again and the
    // question is asked a second time.
    preset->SetKeyValue(0, std::int32_t(0));
    SetParamItemEnumValue(preset, GetPresetValue("Wipe1"));
    effect->ApplyParameterChange(c);
    EXPECT_EQ(services.keys.back().first, "Messages.ObjectTimeOverlaped");
    EXPECT_EQ(effect->GetCreationLinks(), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(effect->GetStartTime(), 0);
    EXPECT_EQ(effect->GetPresetUID(), "Wipe1");
}

} // namespace

namespace {

// An object with a blurred-background block of its own, as image and video objects keep it.
class CBlurOwner : public CTestClass<CBaseObject> {
public:
    // Public so that a test can set the fields directly; the rows reach it through the getter, as
    // they do for each member of a group.
    BlurBackgroundBlock Block;
    CBlurOwner() : CTestClass(9001, "CBlurOwner", kObjCanvas | kObjRectangle, 0) {}
    const BlurBackgroundBlock* GetBlurBackgroundBlock() const override { return &Block; }
};

class BlurBackground : public ObjectGrid {};

// Reads the effect's parameters for one frame into a structure that already holds other values,
// which shows both what is written and what is left alone.
TEST_F(BlurBackground, EffectValuesForOneFrame) {
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    auto* effect =
        new CTestClass<CBaseObject>(kClassBlurBackgroundEffect, "CBlurBackgroundEffect", 0, 0);
    effect->SetStartAndDuration(0, 100);
    CBaseParameter* cat =
        effect->InsertParameter(0, std::make_unique<CParameterCat>(nullptr, 0, "S"));
    const auto addLong = [&](const char* key, int v) {
        effect->InsertParameter(int(effect->GetParameters().size()),
                                std::make_unique<CParameterComplexLong>(cat, v, key));
    };
    // 1000 is full opacity in tenths of a percent and becomes 255. The alpha byte holds the
    // opposite, 255 - 255 = 0.
    addLong("BlurBgColorOpacity", 1000);
    addLong("TransparencyLevels", 100);
    addLong("Levels", 6);
    addLong("BlurMode", 0);
    o->AddChild(effect);
    // The parent keeps the effect after AddChild, so the test gives up its own reference here and
    // goes on using the pointer.
    effect->Release();
    qc::pixel::BlurBackgroundParams p;
    // Distance, angle and zoom focus get odd starting values, so any write to them in mode 0 would
    // be seen.
    p.pictureHasTransparency = 1;
    p.distance = 11;
    p.angle = 22;
    p.zoomShiftX = 0.3;
    EXPECT_EQ(GetBlurBackgroundSettings(o, effect, p), effect);
    EXPECT_EQ(p.colourOpacity, 255);
    EXPECT_EQ(p.overallOpacity, 255);
    EXPECT_EQ(p.colour >> 24, 0u); // see-through: alpha 255 - opacity
    EXPECT_EQ(p.level, 6);
    // Mode 0 leaves distance, angle and the zoom focus alone.
    EXPECT_EQ(p.distance, 11);
    EXPECT_EQ(p.angle, 22);
    EXPECT_EQ(p.zoomShiftX, 0.3);
    // Without the effect: none found.
    CBaseObject* bare = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    EXPECT_EQ(GetBlurBackgroundSettings(bare, nullptr, p), nullptr);
    EXPECT_EQ(GetBlurBackgroundState(o, false), (std::pair<bool, bool>{true, true}));
}

// The block's mode decides which rows exist, and each row is marked by its own field alone.
TEST_F(BlurBackground, RowsFollowTheModeAndMarkDifferences) {
    auto* a = static_cast<CBlurOwner*>(Add(new CBlurOwner()));
    auto* b = static_cast<CBlurOwner*>(Add(new CBlurOwner()));
    std::vector<CBaseObject*> group{b};
    a->SetEditGroup(&group);
    a->Block.Mode = 1;
    b->Block.Mode = 1;
    // The angle is the one field that differs between the two blocks, so its row must be marked
    // while length and mode stay clear.
    b->Block.Angle = 45;
    IGridItem* parent = grid.AddGridCategory("Background");
    BlurBackgroundItems items;
    AddBlurredBackgroundItems(a, parent, items, a->Block, true);
    AddBlurFocusOffsetItems(a, parent, items, a->Block, true, true);
    // Mode 1 works with an angle and a length; the rows for levels and focus must not have been
    // made.
    ASSERT_TRUE(items.angle && items.length && items.mode);
    EXPECT_FALSE(items.levels);
    EXPECT_FALSE(items.focus);
    EXPECT_TRUE(items.angle->GetHighlight());
    EXPECT_FALSE(items.length->GetHighlight());
    EXPECT_FALSE(items.mode->GetHighlight());
    EXPECT_FALSE(items.angle->IsHidden());
    // The mark flag off clears every mark; a background that is not the blurred fill hides all.
    MarkDifferingBlurValue(false, a, items.angle.Get(), BlurField::Angle);
    EXPECT_FALSE(items.angle->GetHighlight());
    // Hiding keeps the rows and changes their visibility, so the item pointers are still good for
    // the checks that follow.
    ShowBlurredBackgroundItems(items, a->Block, true);
    EXPECT_TRUE(items.mode->IsHidden());
    EXPECT_TRUE(items.shift->IsHidden());
    a->SetEditGroup(nullptr);
}

} // namespace

namespace {
// The four crop borders share one value type: switching one border's changing mode switches the
// other three, and each of their rows shows the new mode on its mode button and the values of
// that mode (both ends once the mode animates them).
TEST_F(ObjectGrid, SameTypeBordersFollowTheSwitchedMode) {
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    auto* common = o->InsertParameter(0, std::make_unique<CParameterCat>(nullptr, 1, "Crop"));
    std::vector<CBaseParameter*> borders;
    for (const char* key : {"Left", "Top", "Right", "Bottom"}) {
        auto* p = static_cast<CParameterComplexLong*>(o->InsertParameter(
            int(borders.size()) + 1, std::make_unique<CParameterComplexLong>(common, 0, key, key)));
        // This shared name is what ties the four together; their keys differ, so the switch could
        // not find the siblings otherwise.
        p->SetValueTypeName("Cropped borders");
        p->SetEditFlags(3); // spin and changing-mode button
        // The default keys are replaced by 2, 10 and 4. The middle value differs from both ends,
        // so a row showing the value at the cursor instead of the ends would be caught.
        p->DeleteAllPoints();
        p->AddKeyPoint(0.0, 2);
        p->AddKeyPoint(0.5, 10);
        p->AddKeyPoint(1.0, 4);
        borders.push_back(p);
    }
    auto mode = [](CBaseParameter* p) {
        // Reads the mode back from the button's icon, as the pictures follow the modes in order;
        // -1 means that the row has no such button.
        IGridInplaceButton* b = p->GetGridItem()->FindInplaceButton(kButtonChangingMode);
        return b ? b->GetIconIndex() - kIconChangingModeFirst : -1;
    };
    grid.ResetContent();
    common->CreateGridItem(Context(0, 101));
    for (CBaseParameter* p : borders)
        p->CreateGridItem(Context(0, 101));
    ASSERT_EQ(mode(borders[3]), 0);
    // In mode 0 the row shows a single value, the first key's 2.
    EXPECT_EQ(borders[3]->GetGridItem()->GetValue(), FormatValueWithUnit(2, 1, ""));
    container.CurrentTime = 50;
    // The mode is changed on the first border alone. The sync call then has to carry it to the
    // other three and refresh the rows, whose text becomes the pair 2 and 4.
    borders[0]->SetChangingMode(1, true);
    o->SyncSameTypeParameters(borders[0], 1);
    for (CBaseParameter* p : borders) {
        SCOPED_TRACE(p->GetKeyName());
        EXPECT_EQ(p->GetChangingMode(), 1);
        EXPECT_EQ(mode(p), 1);
        EXPECT_EQ(p->GetGridItem()->GetValue(), FormatValuePairWithUnit(2, 4, 1, ""));
    }
    // No mode (-1): the siblings keep theirs.
    o->SyncSameTypeParameters(borders[0], -1);
    EXPECT_EQ(mode(borders[2]), 1);
    // The rows are released before the category row that they sit under.
    for (CBaseParameter* p : borders)
        p->ReleaseGridItem();
    common->ReleaseGridItem();
}

// A key-framed switch set at the cursor: its row shows the value there, not the one at frame 0.
TEST_F(ObjectGrid, KeyedBoolSetAtTheCursorShowsInItsRow) {
    CBaseObject* o = Add(MakeObject(9001, kObjCanvas | kObjRectangle));
    auto* common = o->InsertParameter(0, std::make_unique<CParameterCat>(nullptr, 1, "Look"));
    auto* on = static_cast<CParameterComplexBool*>(
        o->InsertParameter(1, std::make_unique<CParameterComplexBool>(common, false, "On")));
    on->DeleteAllPoints();
    // All three keys start as false, so a true in the row can only come from the key set at the
    // cursor; the value at frame 0 stays false.
    on->AddKeyPoint(0.0, false);
    on->AddKeyPoint(0.5, false);
    on->AddKeyPoint(1.0, false);
    on->SetChangingModeQuiet(2); // through every key
    grid.ResetContent();
    common->CreateGridItem(Context(0, 100));
    on->CreateGridItem(Context(0, 100));
    auto* row = dynamic_cast<IGridBoolItem*>(on->GetGridItem());
    ASSERT_NE(row, nullptr);
    container.CurrentTime = 50; // key 1 (0.5 x the key span 99, rounded)
    EXPECT_TRUE(o->SetKeyedBoolAtCursor(on, true));
    // Both the key and the row are checked: the key could be right while the row still shows the
    // first frame.
    EXPECT_TRUE(on->GetKeyValueAt(1));
    EXPECT_TRUE(row->GetBool());
    on->ReleaseGridItem();
    common->ReleaseGridItem();
}
} // namespace
