// The properties window of the editor page: what it shows for the selection, the item states it
// keeps per project and kind of content, and its handling of the grid's notifications.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <stdexcept>

#include "model/container/ObjectsContainer.h"
#include "model/params/BaseParameter.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "platform/win/Log.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "ui/automation/WindowDescribe.h"
#include "ui/editor/QuillcutDlg.h"

namespace qc::ui {
namespace {

// The smallest concrete object the tests need. Title and name get the same text, so whichever of
// the two a grid row, an undo step or a log line uses, the expected string is the one passed in.
class GridObject : public CBaseObject {
public:
    explicit GridObject(int classId, const std::string& title) {
        SetClassId(classId);
        SetTitle(title);
        SetName(title);
    }
};

// Hands the new object straight to the returned reference, which then owns it. The object belongs
// to no container yet: the fixture's Add() does that step, while a control point or an object
// meant for a second project is used as it comes from here.
ObjectRef MakeObject(int classId, const std::string& title) {
    return ObjectRef::Adopt(new GridObject(classId, title));
}

// A parameter whose row is the one given.
class RowParameter : public CBaseParameter {
public:
    RowParameter() : CBaseParameter(nullptr, "Row", "Row", "", "") {}
    // The copy shares the row pointer rather than the row, so original and clone both answer for
    // the same grid item.
    std::unique_ptr<CBaseParameter> Clone() const override {
        auto copy = std::make_unique<RowParameter>();
        copy->row = row;
        return copy;
    }
    // The null test comes first because a fresh parameter has a null row itself. Without it such a
    // parameter would claim the null item of any notification that carries none.
    bool OwnsGridItem(const IGridItem* item) const override { return item && item == row; }
    // Not owned. It points at a row of the current fill, so it has to be set again once the grid
    // has been filled anew.
    const IGridItem* row = nullptr;
};

// Log lines of the grid's notifications.
class LogSink : public log::ISink {
public:
    // Level and line number are dropped, since no test compares them. The two views are copied
    // into strings because a view need not outlive the call.
    void Write(log::Level, const char* file, int, std::string_view function,
               std::string_view message) override {
        std::lock_guard lock(mutex);
        lines.push_back({file, std::string(function), std::string(message)});
    }
    struct Line {
        std::string file, function, text;
    };
    std::mutex mutex;
    std::vector<Line> lines;
};

// Shared setup: a real dialog page with one open project, whose services are replaced by lambdas
// that read or record into the members below. A test sets the selection, calls
// UpdatePropertiesWindow() to show it, sends notifications with Notify(), and then compares what
// was recorded. Selecting alone changes nothing in the window, so the update call must follow each
// selection.
class PropertiesTest : public ::testing::Test {
protected:
    // The order matters: the sink and the projects manager are installed before the dialog exists,
    // the page template before Create() looks it up by its id, and the services before the first
    // test shows anything. A failed ASSERT here ends the setup and gtest then skips the test body.
    void SetUp() override {
        sink = std::make_shared<LogSink>();
        log::SetSink(sink);
        project::SetProjectsManager(&manager);
        wk::DialogTemplate page;
        page.id = IDD_EDITOR_PAGE;
        page.size = SIZE{320, 200};
        page.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        wk::RegisterDialogTemplate(page);
        ASSERT_TRUE(main.CreateEx(0, "Main", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 1600, 1000}, nullptr, 0));
        ASSERT_TRUE(dlg.Create(IDD_EDITOR_PAGE, &main));
        dlg.MoveWindow(RECT{0, 0, 1600, 900});
        dlg.GetServices().updateCommandBars = [this] { ++commandBars; };
        dlg.CreateChildWindows();
        dlg.ShowWindow(wk::SW_SHOW);
        project = Open("Holiday");
        // The container and the enabled state are reached through the concrete scene class, so the
        // cast is checked before its result is used on the lines after it.
        scene = dynamic_cast<project::CSceneSettings*>(project->GetCurrentScene(false).Get());
        ASSERT_NE(scene, nullptr);
        container = scene->GetContainer();

        // The lambdas capture the fixture and read its members when they are called, so a test may
        // change selection, blocks or controlPoints at any time without installing the services
        // again.
        PropertiesServices& s = dlg.GetPropertiesServices();
        s.canvasSelection = [this] { return selection; };
        // The empty case is tested first because back() on an empty vector is undefined.
        s.canvasLastSelected = [this] {
            return selection.empty() ? nullptr : selection.back().Get();
        };
        s.timelineSelectedCount = [this] { return int(blocks.size()); };
        s.timelineFirstSelected = [this] { return blocks.empty() ? nullptr : blocks[0]; };
        // count() keeps the lookup from inserting an empty entry for each shape that is asked
        // about. An empty reference means the shape has no control point selected.
        s.selectedControlPoint = [this](CBaseObject* shape) {
            return controlPoints.count(shape) ? controlPoints[shape] : ObjectRef();
        };
        // Class 31 gets 8 categories, which is 48 rows and enough to scroll; other classes get 5.
        // A path such as "Extra 7/Row 4" therefore exists only for class 31. The flag list records
        // whether the dialog reported itself as updating while each fill ran.
        s.fillObjectGrid = [this](CBaseObject* o, CCustomPropertyGrid& grid) {
            ++fills[o];
            fillFlags.push_back(dlg.IsUpdatingProperties());
            FillRows(grid, o->GetTitle(), o->GetClassId() == 31 ? 8 : 5);
        };
        s.fillProjectGrid = [this](project::CProject* p, CCustomPropertyGrid& grid) {
            FillRows(grid, p->GetTitle(), 3);
        };
        s.fillSceneGrid = [this](project::IProjectScene* sc, CCustomPropertyGrid& grid) {
            FillRows(grid, sc->GetTitle(), 2);
        };
        s.setHistogramObject = [this](int id) { histogram.push_back(id); };
        s.setTransitionsObject = [this](CBaseObject* o) { panes = o; };
        s.timelineCommand = [this](UINT id, CBaseObject* o, CBaseParameter*) {
            timeline.emplace_back(id, o);
        };
        // The notice is copied, so it can be compared after the dialog has returned. Pointers
        // inside it are fit for comparison only, as a refill may have replaced the row. Returning
        // true asks the dialog to fill the grid again.
        s.objectPropertyChanged = [this](CBaseObject* o, PropertyChangeNotice& n) {
            changes.push_back({o, n});
            return rebuild;
        };
        s.rememberObjectDefaults = [this](project::CProject*, CBaseObject* o) {
            remembered.push_back(o);
        };
        s.rebuildObjectsList = [this](bool) { ++objectsPane; };
    }
    // Runs while the members are still alive. Queued menu answers are dropped so they cannot leak
    // into the next test, mode -1 makes the window let go of what it shows before the projects
    // close, and the global manager and sink are cleared last, before the fixture members behind
    // them are destroyed.
    void TearDown() override {
        wk::ModalAnswers::Get().Clear();
        dlg.UpdatePropertiesWindow(-1);
        dlg.m_bActive = false;
        manager.CloseAllProjects();
        project::SetProjectsManager(nullptr);
        log::SetSink(nullptr);
    }
    // Builds a project with one scene, makes it current and enters it in the explorer. The scene
    // is made current before the project is added to the manager, and the tree item is inserted
    // before it is filled. A second call switches the current project, but the fixture's project,
    // scene and container still refer to the first.
    project::ProjectRef Open(const std::string& title) {
        project::ProjectRef p = manager.CreateProject(false);
        p->SetTitle(title);
        project::SceneRef first = p->AddNewScene();
        first->SetTitle("Scene 1");
        p->SetCurrentScene(first.Get());
        CProjectsExplorer& tree = dlg.GetProjectsTree();
        const HTREEITEM item = tree.InsertProjectItem(p.Get());
        manager.AddProject(p.Get());
        manager.SetCurrentProject(p.Get());
        dlg.CreatePanes();
        tree.FillProjectItem(p.Get(), item);
        return p;
    }
    // Categories "General", "Coordinates" and "Extra <n>" with rows each, through the model's
    // grid interface.
    static void FillRows(CCustomPropertyGrid& grid, const std::string& title, int categories) {
        IGridItemFactory* factory = GetGridItemFactory();
        for (int c = 0; c < categories; ++c) {
            // With 8 categories this gives "General", "Coordinates" and "Extra 2" to "Extra 7";
            // there is no "Extra 0" or "Extra 1".
            const std::string caption = c == 0   ? "General"
                                        : c == 1 ? "Coordinates"
                                                 : "Extra " + std::to_string(c);
            IGridItem* category = grid.AddGridCategory(caption);
            // Six rows each, whose values equal their numbers. The first row of "General" is
            // "Name" with the title as value, so "General" has no "Row 0", "Name" occurs once in
            // the grid, and "Row 1" to "Row 5" occur in every category.
            for (int r = 0; r < 6; ++r) {
                // Adopt takes over the reference the factory returns, and it ends with this loop
                // pass. From then on the category keeps the row alive.
                GridItemRef row = GridItemRef::Adopt(
                    factory->CreateItem(r == 0 && c == 0 ? "Name" : "Row " + std::to_string(r),
                                        r == 0 && c == 0 ? title : std::to_string(r)));
                category->AddChildItem(row.Get());
            }
            // Every fill starts fully expanded, so a category found collapsed afterwards must have
            // had its state restored.
            category->Expand();
        }
    }
    // Adds to the first project's scene, whichever project is current. The test with a second
    // project uses that project's own container for this reason.
    ObjectRef Add(int classId, const std::string& title) {
        ObjectRef o = MakeObject(classId, title);
        container->Add(o.Get());
        return o;
    }
    void Select(std::vector<ObjectRef> objects) { selection = std::move(objects); }
    CCustomPropertyGrid& Grid() { return dlg.GetPropertyGrid(); }
    // Takes a path from the top down, "General/Row 1". The grid's own paths run the other way,
    // "Row 1:General".
    wk::PGItem* Row(const std::string& path) { return dlg.FindGridItemByCaptionPath(path); }
    // Sends the notification as a window message, so the dialog's message dispatch is tested too.
    // The pointer loses its type here, so callers must pass the toolkit's item or button pointer
    // itself. A pointer to the model's interface may have another address, which is why the tests
    // cast with dynamic_cast first.
    LRESULT Notify(int code, const void* l) {
        return dlg.SendMessage(wk::XTPWM_PROPERTYGRID_NOTIFY, WPARAM(code),
                               reinterpret_cast<LPARAM>(l));
    }
    // Returns the dialog's lines and empties the whole sink, lines of other sources included.
    // Tests also call it just to discard what was logged so far, so that front() is the first line
    // of the next step.
    std::vector<std::string> GridLog() {
        std::vector<std::string> out;
        for (const auto& l : sink->lines)
            if (l.file == std::string("Panels\\QuillcutDlg")) {
                EXPECT_EQ(l.function, "CQuillcutDlg::OnGridNotify");
                out.push_back(l.text);
            }
        sink->lines.clear();
        return out;
    }
    // Searches the lines of every source for an exact text and, unlike GridLog(), leaves them in
    // the sink.
    bool Logged(const std::string& text) {
        for (const auto& l : sink->lines)
            if (l.text == text)
                return true;
        return false;
    }

    std::shared_ptr<LogSink> sink;
    // Declared before the windows on purpose: members are destroyed in reverse order, so the
    // dialog goes first, then its parent window, the manager and at last the harness.
    wk::test::Harness h;
    project::CProjectsManager manager;
    wk::test::Recorder main;
    CQuillcutDlg dlg;
    project::ProjectRef project;
    project::CSceneSettings* scene = nullptr;
    CObjectsContainer* container = nullptr;

    std::vector<ObjectRef> selection;
    std::vector<CBaseObject*> blocks;
    std::map<CBaseObject*, ObjectRef> controlPoints;
    std::map<CBaseObject*, int> fills;
    std::vector<bool> fillFlags;
    std::vector<int> histogram;
    // Starts as an address that is neither null nor a real object, so a later comparison with
    // nullptr proves that the service was called. It is never dereferenced.
    CBaseObject* panes = reinterpret_cast<CBaseObject*>(1);
    std::vector<std::pair<UINT, CBaseObject*>> timeline;
    struct Change {
        CBaseObject* object;
        PropertyChangeNotice notice;
    };
    std::vector<Change> changes;
    // The answer of objectPropertyChanged; true makes the dialog refill the grid after the change.
    bool rebuild = false;
    std::vector<CBaseObject*> remembered;
    int objectsPane = 0;
    int commandBars = 0;
};

// Runs the cases one after another on the same dialog, so each also proves that nothing of the
// previous display is left over. The expected object is the first of the canvas selection, with
// the rest as its linked objects, unless a control point or a single timeline block takes its
// place.
TEST_F(PropertiesTest, DisplayModesFollowTheSelection) {
    ObjectRef a = Add(31, "A"), b = Add(31, "B"), c = Add(31, "C");
    ObjectRef line = Add(kClassIdPolyline, "Line"), point = MakeObject(1010, "Point");
    controlPoints[line.Get()] = point;
    ObjectRef block = Add(32, "Block");
    const std::vector<CBaseObject*> none;
    struct Case {
        const char* name;
        std::vector<ObjectRef> canvas;
        std::vector<CBaseObject*> blocks;
        int mode;
        CBaseObject* shown;
        std::vector<CBaseObject*> linked;
        int histogram; // the histogram's last switch (-2: not switched)
    };
    const Case cases[] = {
        {"three on the canvas", {a, b, c}, {}, 2, a.Get(), {b.Get(), c.Get()}, a->GetObjectId()},
        {"nothing selected", {}, {}, 2, nullptr, {}, -1},
        {"a polyline's control point", {line}, {}, 2, point.Get(), {}, -2},
        {"a block wins over one canvas object", {b}, {block.Get()}, 2, block.Get(), {}, -2},
        {"two blocks: the canvas object", {b}, {block.Get(), c.Get()}, 2, b.Get(), {}, -2},
        {"the mode kept", {c}, {}, -2, c.Get(), {}, -2},
        {"the project", {a}, {}, 0, nullptr, {}, -2},
        {"forgotten", {a, b}, {}, 3, nullptr, {}, -2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Mode -2 means "as before", so mode 2 is set first and the case does not depend on the
        // one listed above it.
        if (k.mode == -2)
            dlg.UpdatePropertiesWindow(2);
        Select(k.canvas);
        blocks = k.blocks;
        // Cleared after that preparing call, so only the switches of the update under test are
        // counted.
        histogram.clear();
        dlg.UpdatePropertiesWindow(k.mode);
        EXPECT_EQ(dlg.GetPropertiesMode(), k.mode == -2 ? 2 : k.mode);
        EXPECT_EQ(dlg.GetPropertiesObject(), k.shown);
        EXPECT_EQ(dlg.GetPropertiesLinkedObjects(), k.linked);
        if (k.shown) {
            // The shown object exposes the dialog's list of linked objects as its edit group. For
            // {a, b, c} that is b and c, without a itself.
            EXPECT_EQ(k.shown->GetEditGroup(), k.linked) << "the linked pointer names the list";
            EXPECT_EQ(Row("General/Name")->GetValue(), k.shown->GetTitle());
            EXPECT_EQ(panes, k.shown);
        } else {
            EXPECT_EQ(panes, nullptr);
        }
        // Cases marked -2 skip this comparison; the others demand exactly one switch, to the shown
        // object's id or to -1 when nothing is selected.
        if (k.histogram != -2) {
            EXPECT_EQ(histogram, std::vector<int>{k.histogram});
        }
    }
    EXPECT_EQ(dlg.GetPropertiesProject(), nullptr);
    EXPECT_TRUE(a->GetEditGroup().empty()) << "no longer shown: the empty list again";
    // The project and scene modes show the current ones.
    dlg.UpdatePropertiesWindow(0);
    EXPECT_EQ(dlg.GetPropertiesProject(), project.Get());
    EXPECT_EQ(Row("General/Name")->GetValue(), "Holiday");
    dlg.UpdatePropertiesWindow(1);
    EXPECT_EQ(dlg.GetPropertiesScene(), scene);
    EXPECT_EQ(Row("General/Name")->GetValue(), "Scene 1");
    // Two categories are what fillSceneGrid adds, so the rows of the project shown before, three
    // categories, are gone.
    EXPECT_EQ(Grid().GetCategoryCount(), 2);
    dlg.UpdatePropertiesWindow(-1);
    EXPECT_EQ(Grid().GetCategoryCount(), 0);
    EXPECT_EQ(dlg.GetPropertiesScene(), nullptr);
}

// The pane pointer is first seen holding the object, so the null after the second update can only
// come from the mode set in between.
TEST_F(PropertiesTest, MovementMapEditingGivesTheSidePanesNoObject) {
    ObjectRef a = Add(31, "A");
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    EXPECT_EQ(panes, a.Get());
    manager.SetMoveMapMode(nullptr, project.Get(), 1);
    dlg.UpdatePropertiesWindow(2);
    EXPECT_EQ(dlg.GetPropertiesObject(), a.Get()) << "the grid still shows it";
    EXPECT_EQ(panes, nullptr);
    // Notifications are not taken meanwhile.
    EXPECT_EQ(Notify(wk::XTP_PGN_ITEMVALUE_CHANGED, Row("General/Name")), 0);
    EXPECT_TRUE(changes.empty());
    // Ends the mode again, so the manager does not hold on to the project when TearDown() closes
    // it.
    manager.SetMoveMapMode(nullptr, nullptr, 0);
}

// States are kept in the project under the object's class id. The test stores them for class 31,
// shows class 36 and then returns, and after that repeats class 31 in another project.
TEST_F(PropertiesTest, ItemStatesComeBackPerClassAndProject) {
    ObjectRef a = Add(31, "A"), b = Add(36, "B");
    dlg.PaneRequest(PaneProperties, "show");
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    // Collapse "Coordinates", select a row of "Extra 3" and scroll.
    wk::PGItem* coordinates = Row("Coordinates");
    // Collapsing the item and telling the dialog are two steps here; the states are stored on the
    // notification.
    coordinates->Collapse();
    Notify(wk::XTP_PGN_ITEMEXPANDCHANGED, coordinates);
    wk::PGItem* chosen = Row("Extra 3/Row 2");
    chosen->Select();
    Grid().SetTopIndex(9);
    // The end-of-scroll message is what gets the new top row stored. The index is then read back
    // rather than taken to be 9, as the grid may limit it, and it must be above 0 or the later
    // comparison would hold without any restoring.
    Grid().GetGridView().SendMessage(wk::WM_VSCROLL, wk::SB_ENDSCROLL, 0);
    const int top = Grid().GetTopIndex();
    ASSERT_GT(top, 0);
    auto& states = project->GetPropertiesListStates();
    // Asked with count() first because operator[] on the next line would create the entry it is
    // meant to find.
    ASSERT_EQ(states.count(31), 1u);
    EXPECT_EQ(states[31].topIndex, top);

    // Another class has its own states; back to the first class restores them.
    Select({b});
    dlg.UpdatePropertiesWindow(2);
    // No states are stored for class 36 yet, so its grid shows the plain fill: expanded and
    // without a selected row.
    EXPECT_TRUE(Row("Coordinates")->IsExpanded());
    EXPECT_EQ(Grid().GetSelectedItem(), nullptr);
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    EXPECT_FALSE(Row("Coordinates")->IsExpanded());
    ASSERT_NE(Grid().GetSelectedItem(), nullptr);
    EXPECT_EQ(Grid().GetSelectedItem()->GetPath(), "Row 2:Extra 3");
    EXPECT_EQ(Grid().GetTopIndex(), top);
    EXPECT_EQ(GetGridItemPath(Row("Extra 3/Row 2")), "Row 2:Extra 3");

    // A second project keeps its own states for the same class.
    project::ProjectRef second = Open("Second");
    auto* secondScene =
        dynamic_cast<project::CSceneSettings*>(second->GetCurrentScene(false).Get());
    ObjectRef c = MakeObject(31, "C");
    secondScene->GetContainer()->Add(c.Get());
    Select({c});
    dlg.UpdatePropertiesWindow(2);
    EXPECT_TRUE(Row("Coordinates")->IsExpanded());
    // Showing an object stores nothing by itself; the entry appears with the notification that
    // follows.
    EXPECT_TRUE(second->GetPropertiesListStates().empty());
    Notify(wk::XTP_PGN_SELECTION_CHANGED, Row("General/Row 1"));
    EXPECT_EQ(second->GetPropertiesListStates().count(31), 1u);
    EXPECT_FALSE(project->GetPropertiesListStates()[31].items.empty());

    // Nothing shown: content key 0, nothing stored or restored.
    Select({});
    dlg.UpdatePropertiesWindow(2);
    EXPECT_EQ(dlg.GetPropertiesContentKey(), 0);
    // With nothing shown the content key is 0, and neither saving nor restoring may add an entry
    // under it. The restoring call reports this with -1 as the second value of its pair.
    const auto before = second->GetPropertiesListStates().size();
    dlg.SavePropertiesListItemsStates(wk::XTP_PGN_SELECTION_CHANGED, nullptr, false);
    EXPECT_EQ(second->GetPropertiesListStates().size(), before);
    EXPECT_EQ(dlg.UpdatePropertiesListItemsStates(true, true).second, -1);
}

// The hook is called for the items one by one in grid order and throws at the second category.
// Saving has then covered "General" and its six rows, so "Row 5:General" is the last path kept.
TEST_F(PropertiesTest, AFaultWhileKeepingStatesIsLoggedAndTheGridKeepsWorking) {
    ObjectRef a = Add(31, "A");
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    dlg.GetPropertiesServices().watchItemStates = [](const wk::PGItem* item) {
        if (item->GetCaption() == "Coordinates")
            throw std::length_error("states");
    };
    Notify(wk::XTP_PGN_SELECTION_CHANGED, Row("General/Row 1"));
    EXPECT_TRUE(Logged("Exception on SavePropertiesListItemsStates"));
    const auto& items = project->GetPropertiesListStates()[31].items;
    ASSERT_FALSE(items.empty()) << "the states stay as far as they got";
    EXPECT_EQ(items.back().path, "Row 5:General");
    // Mode -2 fills the grid again and restores the states, which meets the same exception. The
    // value check below shows that the fill itself is complete.
    dlg.UpdatePropertiesWindow(-2);
    EXPECT_TRUE(Logged("Exception on UpdatePropertiesListItemsStates"));
    EXPECT_EQ(Row("General/Name")->GetValue(), "A") << "the grid is filled all the same";
    dlg.GetPropertiesServices().watchItemStates = nullptr;
    // Calls the handler directly rather than through a message. One change in total shows that the
    // selection notification before it was not treated as a change.
    EXPECT_EQ(dlg.OnGridNotify(wk::XTP_PGN_ITEMVALUE_CHANGED, LPARAM(Row("General/Row 1"))), 0);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(PropertiesTest, KeyButtonsNavigateTheTimelineWithoutUndo) {
    ObjectRef a = Add(31, "A");
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    wk::PGItem* row = Row("General/Row 2");
    auto* parameter = new RowParameter();
    // The grid's row implements both the toolkit's item class and the model's interface, so the
    // cast goes across from one to the other.
    parameter->row = dynamic_cast<IGridItem*>(row);
    // The object's parameter list takes ownership; the raw pointer stays valid for the comparisons
    // below as long as the object keeps the parameter.
    a->GetParameters().emplace_back(parameter);
    wk::PGButtonRef previous(new wk::PGInplaceButton(kButtonPreviousKey));
    wk::PGButtonRef next(new wk::PGInplaceButton(kButtonNextKey));
    row->AddInplaceButton(previous.Get());
    row->AddInplaceButton(next.Get());
    const int undo = container->GetUndoCount();

    // A result of 1 means the dialog consumed the press itself: the command went to the timeline
    // and the object's handler was not asked.
    EXPECT_EQ(Notify(wk::XTP_PGN_INPLACEBUTTONDOWN, previous.Get()), 1);
    EXPECT_EQ(Notify(wk::XTP_PGN_INPLACEBUTTONDOWN, next.Get()), 1);
    EXPECT_EQ(timeline,
              (std::vector<std::pair<UINT, CBaseObject*>>{{35710, a.Get()}, {35011, a.Get()}}));
    EXPECT_EQ(container->GetUndoCount(), undo);
    EXPECT_TRUE(changes.empty());

    // A key editor page of the parameter takes the navigation itself.
    std::vector<bool> pages;
    // Returning true says that the page has handled the step, so the timeline list stays at its
    // two earlier entries.
    dlg.GetPropertiesServices().keyEditorGoToKey = [&](CBaseParameter* p, bool forward) {
        EXPECT_EQ(p, parameter);
        pages.push_back(forward);
        return true;
    };
    EXPECT_EQ(Notify(wk::XTP_PGN_INPLACEBUTTONDOWN, next.Get()), 1);
    EXPECT_EQ(pages, std::vector<bool>{true});
    EXPECT_EQ(timeline.size(), 2u);

    // A key button of a row no parameter owns: passed on with its action and no item.
    wk::PGItem* other = Row("General/Row 3");
    wk::PGButtonRef loose(new wk::PGInplaceButton(kButtonPreviousKey));
    other->AddInplaceButton(loose.Get());
    // Without an owning parameter the press takes the ordinary path: result 0, a call to the
    // object's handler and one undo step, the only one in this test.
    EXPECT_EQ(Notify(wk::XTP_PGN_INPLACEBUTTONDOWN, loose.Get()), 0);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].notice.kind, kButtonPreviousKey);
    EXPECT_EQ(changes[0].notice.item, nullptr);
    EXPECT_EQ(container->GetUndoCount(), undo + 1);
}

TEST_F(PropertiesTest, ButtonsPassTheirItemAndToggle) {
    ObjectRef a = Add(31, "A");
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    IGridItem* row = dynamic_cast<IGridItem*>(Row("General/Row 1"));
    IGridInplaceButton* toggle = row->AddInplaceButton(GridButtonKind::Bool, kButtonToggle);
    IGridInplaceButton* pass = row->AddInplaceButton(GridButtonKind::Ex, kButtonPassItem);
    IGridInplaceButton* own = row->AddInplaceButton(GridButtonKind::Ex, 120);
    IGridInplaceButton* other = row->AddInplaceButton(GridButtonKind::Ex, 44);
    IGridInplaceButton* noUndo = row->AddInplaceButton(GridButtonKind::Ex, kButtonNoUndo);
    // The buttons were created through the model's interface, while the message needs the
    // toolkit's pointer.
    auto press = [&](IGridInplaceButton* b) {
        return Notify(wk::XTP_PGN_INPLACEBUTTONDOWN, dynamic_cast<wk::PGInplaceButton*>(b));
    };
    const int undo = container->GetUndoCount();
    const bool before = toggle->GetCheck();
    press(toggle);
    EXPECT_NE(toggle->GetCheck(), before);
    press(pass);
    EXPECT_EQ(press(own), 0) << "the row's own button gives no action";
    press(other);
    press(noUndo);
    // Five presses give four changes, because button 120 gives none. Of these four, the toggle,
    // the pass-item button and button 44 each take a snapshot, which makes the undo count rise by
    // 3.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].notice.kind, kButtonToggle);
    EXPECT_EQ(changes[0].notice.item, row);
    EXPECT_EQ(changes[0].notice.button, toggle);
    EXPECT_EQ(changes[1].notice.item, row);
    EXPECT_EQ(changes[2].notice.kind, 44);
    // Only the toggle and the pass-item button were sent with their row; for action 44 the handler
    // gets the action number alone.
    EXPECT_EQ(changes[2].notice.item, nullptr);
    EXPECT_EQ(changes[3].notice.kind, kButtonNoUndo);
    EXPECT_EQ(container->GetUndoCount(), undo + 3) << "button 2 takes no snapshot";
    EXPECT_EQ(GridLog().front(), "\tInplace button down (Row 1): 10");
}

// With 20 objects selected, one is shown and 19 are linked. The menu stops after 14 linked ones: 1
// entry for the shown object, 1 separator and 14 more make 16.
TEST_F(PropertiesTest, SynchroniseMenuOffersTheShownAndFourteenLinkedObjects) {
    std::vector<ObjectRef> objects;
    for (int i = 0; i < 20; ++i)
        objects.push_back(Add(31, "Clip " + std::to_string(i)));
    Select(objects);
    dlg.UpdatePropertiesWindow(2);
    ASSERT_EQ(dlg.GetPropertiesLinkedObjects().size(), 19u);
    IGridItem* row = dynamic_cast<IGridItem*>(Row("General/Row 1"));
    auto* synch =
        dynamic_cast<wk::PGInplaceButton*>(row->AddInplaceButton(GridButtonKind::Ex, kButtonSynch));
    std::vector<std::pair<int, std::string>> offered;
    // What the replaced menu returns: the id of the chosen entry, or 0 when it is dismissed.
    int answer = 0;
    dlg.GetPropertiesServices().synchWithFormat = [] { return "Synch with %s"; };
    dlg.GetPropertiesServices().popupMenu = [&](const auto& items) {
        offered = items;
        return answer;
    };
    const int undo = container->GetUndoCount();
    // Dismissed: consumed, nothing changes.
    EXPECT_EQ(Notify(wk::XTP_PGN_INPLACEBUTTON_RCLICK, synch), 1);
    ASSERT_EQ(offered.size(), 16u);
    std::vector<int> ids;
    for (const auto& [id, text] : offered)
        ids.push_back(id);
    // Id 1 is the shown object, "Clip 0". The 0 with an empty text is the separator, and ids 2 to
    // 15 are "Clip 1" to "Clip 14", so an id is always one more than the clip's number.
    EXPECT_EQ(ids, (std::vector<int>{1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(offered[0].second, "Synch with Clip 0");
    EXPECT_EQ(offered[1].second, "");
    EXPECT_EQ(offered[15].second, "Synch with Clip 14");
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(container->GetUndoCount(), undo);

    // The fourth entry chosen: the third linked object is the source, applied to the linked.
    answer = 4;
    EXPECT_EQ(Notify(wk::XTP_PGN_INPLACEBUTTON_RCLICK, synch), 0);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].notice.kind, kButtonSynch);
    // The index is the menu id less one: id 4 gives 3, which is "Clip 3", counting the shown
    // object as 0.
    EXPECT_EQ(changes[0].notice.menuIndex, 3);
    EXPECT_EQ(changes[0].notice.reapply, 1);
    EXPECT_EQ(changes[0].notice.item, row);

    // Through the real popup menu, answered as a user would.
    dlg.GetPropertiesServices().popupMenu = nullptr;
    // The answer has to be queued before the notification, since the menu is opened and answered
    // inside that call. Id 2 gives index 1, and the 0 queued later stands for a dismissed menu.
    wk::ModalAnswers::Get().QueueMenu(2);
    Notify(wk::XTP_PGN_INPLACEBUTTON_RCLICK, synch);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].notice.menuIndex, 1);
    wk::ModalAnswers::Get().QueueMenu(0);
    EXPECT_EQ(Notify(wk::XTP_PGN_INPLACEBUTTON_RCLICK, synch), 1);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(PropertiesTest, LinkedChangesReachTheLinkedObjects) {
    ObjectRef a = Add(31, "A"), b = Add(31, "B");
    std::vector<CBaseObject*> propagated;
    dlg.GetPropertiesServices().propagateObjectChange =
        [&](project::CProject*, project::IProjectScene*, CBaseObject* o) {
            propagated.push_back(o);
        };
    Select({a, b});
    dlg.UpdatePropertiesWindow(2);
    // Drops whatever showing the objects may have recorded, so the list holds only what the
    // notification causes.
    propagated.clear();
    wk::PGItem* row = Row("General/Row 1");
    Notify(wk::XTP_PGN_PROGRAM_CHANGE, row);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].notice.reapply, 1);
    // The shown object comes first and then its linked object; each is passed on separately.
    EXPECT_EQ(propagated, (std::vector<CBaseObject*>{a.Get(), b.Get()}));
    // Without linked objects code 15 is no value change.
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    EXPECT_EQ(Notify(wk::XTP_PGN_PROGRAM_CHANGE, Row("General/Row 1")), 0);
    EXPECT_EQ(changes.size(), 1u);
}

// The key-editor button only opens the parameter's key editor: a saved project stays saved
// although the handlers on the way mark the canvas and the scene as they do for a change.
TEST_F(PropertiesTest, TheKeyEditorButtonLeavesASavedProjectUnmodified) {
    ObjectRef a = Add(31, "A");
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    IGridItem* row = nullptr;
    IGridInplaceButton* dots = nullptr;
    // The row and its button as the grid holds them now (opening a key editor may refill it).
    auto findRow = [&] {
        row = dynamic_cast<IGridItem*>(Row("General/Row 1"));
        ASSERT_TRUE(row);
        // Adds a new button on each call, because a refilled grid has new rows without the button
        // from before. Both pointers must be fetched again after anything that may refill.
        dots = row->AddInplaceButton(GridButtonKind::Kit, kButtonNoUndo);
    };
    findRow();
    PropertiesServices& s = dlg.GetPropertiesServices();
    // These two mark the container and the scene as modified, as a real change would, so the test
    // fails if the dialog lets those marks stand after the button.
    s.canvasModified = [this] { container->SetModified(1); };
    s.sceneSettingsChanged = [this](int) { scene->SetModified(1); };
    auto press = [&] {
        Notify(wk::XTP_PGN_INPLACEBUTTONDOWN, dynamic_cast<wk::PGInplaceButton*>(dots));
    };
    container->SetModified(0);
    container->SetEditedSinceSave(false);
    scene->SetModified(0);
    project->SetModified(false);
    // Checks the starting point: all four flags above had to be cleared for the project to count
    // as saved.
    ASSERT_FALSE(project->IsModified());
    press();
    ASSERT_EQ(changes.size(), 1u) << "the object still opens its key editor";
    EXPECT_FALSE(project->IsModified());
    EXPECT_FALSE(container->IsModified());

    // A project changed before stays changed.
    findRow();
    // SetValue() only changes the row. The dialog learns of it through the notification, which is
    // what marks the project.
    row->SetValue("seven");
    Notify(wk::XTP_PGN_ITEMVALUE_CHANGED, dynamic_cast<wk::PGItem*>(row));
    ASSERT_TRUE(project->IsModified());
    findRow(); // the value change refilled the grid
    press();
    EXPECT_TRUE(project->IsModified());
    EXPECT_TRUE(container->IsModified());
}

// Follows one value change through all its effects, comparing counters with the values read before
// it, as setup and the first update may already have raised them.
TEST_F(PropertiesTest, ObjectChangeTakesAnUndoStepAndRefreshesTheNeighbours) {
    ObjectRef a = Add(31, "Title clip");
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    std::vector<int> kinds;
    int canvas = 0;
    dlg.GetPropertiesServices().sceneSettingsChanged = [&](int kind) { kinds.push_back(kind); };
    dlg.GetPropertiesServices().canvasModified = [&] { ++canvas; };
    const int undo = container->GetUndoCount();
    const int bars = commandBars;
    wk::PGItem* row = Row("General/Row 1");
    row->SetValue("seven");
    EXPECT_EQ(Notify(wk::XTP_PGN_ITEMVALUE_CHANGED, row), 0);
    ASSERT_EQ(container->GetUndoCount(), undo + 1);
    EXPECT_EQ(container->GetUndoStack().back()->m_Text, "Title clip");
    EXPECT_EQ(canvas, 1);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].object, a.Get());
    EXPECT_EQ(changes[0].notice.item, dynamic_cast<IGridItem*>(row));
    // A plain value change carries -1 here, where a button press carries the button's action.
    EXPECT_EQ(changes[0].notice.kind, -1);
    EXPECT_EQ(changes[0].notice.grid, static_cast<IGrid*>(&Grid()));
    EXPECT_EQ(kinds, std::vector<int>{kSettingsChangedObject});
    EXPECT_EQ(remembered, std::vector<CBaseObject*>{a.Get()});
    EXPECT_EQ(objectsPane, 1);
    EXPECT_EQ(commandBars, bars + 1);
    const std::vector<std::string> lines = GridLog();
    ASSERT_EQ(lines.size(), 2u);
    char expected[200];
    // Built with the same %p as the log line, so the expected text fits however the platform
    // prints pointers. The first one is the notification's code, 3, printed as if it were an
    // address.
    std::snprintf(expected, sizeof expected, "Object property changed (Title clip): %p, %p",
                  reinterpret_cast<void*>(3), static_cast<void*>(row));
    EXPECT_EQ(lines[0], expected);
    EXPECT_EQ(lines[1], "\t\tItem value changed (Row 1): seven");
    // A secret value never reaches the log.
    row->SetSecret(true);
    row->SetValue("hunter2");
    Notify(wk::XTP_PGN_ITEMVALUE_CHANGED, row);
    EXPECT_EQ(GridLog().back(), "\t\tItem value changed (Row 1): ***");
}

// The object's handler asks for a refill, and the fill itself raises a selection notification.
// Each fill expands all categories, so storing states at that moment would overwrite the collapsed
// "Coordinates" that is to be restored afterwards.
TEST_F(PropertiesTest, AHandlerAskingForARebuildRefillsTheGridUnderTheReentryFlag) {
    ObjectRef a = Add(31, "A");
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    wk::PGItem* coordinates = Row("Coordinates");
    coordinates->Collapse();
    Notify(wk::XTP_PGN_ITEMEXPANDCHANGED, coordinates);
    // A copy, not a reference, because the list in the project may be rewritten before the
    // comparison at the end.
    const auto kept = project->GetPropertiesListStates()[31].items;
    rebuild = true;
    fillFlags.clear();
    // A notification the refill raises is not taken for the item states.
    dlg.GetPropertiesServices().fillObjectGrid = [&](CBaseObject* o, CCustomPropertyGrid& grid) {
        fillFlags.push_back(dlg.IsUpdatingProperties());
        // The "!" tells this fill from the first one, so the value check below proves that the
        // rows are new.
        FillRows(grid, o->GetTitle() + "!", 8);
        grid.FindItem("Row 4")->Select();
        Notify(wk::XTP_PGN_SELECTION_CHANGED, grid.FindItem("Row 4"));
    };
    Notify(wk::XTP_PGN_ITEMVALUE_CHANGED, Row("General/Row 1"));
    // Exactly one refill, made while the dialog reported itself as updating; the flag must be down
    // again once the notification returns.
    EXPECT_EQ(fillFlags, std::vector<bool>{true});
    EXPECT_FALSE(dlg.IsUpdatingProperties());
    EXPECT_EQ(Row("General/Name")->GetValue(), "A!");
    EXPECT_FALSE(Row("Coordinates")->IsExpanded()) << "the states were restored";
    EXPECT_EQ(project->GetPropertiesListStates()[31].items.size(), kept.size());

    // A handler that takes the shown object away: the grid is only reset.
    dlg.GetPropertiesServices().objectPropertyChanged = [&](CBaseObject*, PropertyChangeNotice&) {
        Select({});
        dlg.UpdatePropertiesWindow(2);
        return true;
    };
    fillFlags.clear();
    Notify(wk::XTP_PGN_ITEMVALUE_CHANGED, Row("General/Row 1"));
    EXPECT_TRUE(fillFlags.empty());
    EXPECT_EQ(Grid().GetCategoryCount(), 0);
    EXPECT_EQ(dlg.GetPropertiesObject(), nullptr);
}

TEST_F(PropertiesTest, ProjectAndSceneChangesRefreshTheExplorerAndTimeline) {
    std::vector<std::string> calls;
    PropertiesServices& s = dlg.GetPropertiesServices();
    s.timelineExists = [] { return true; };
    s.relayoutVolumeColumn = [&] { calls.push_back("volume"); };
    s.refreshPlaybackPosition = [&] { calls.push_back("position"); };
    s.sceneSettingsChanged = [&](int kind) { calls.push_back("scene " + std::to_string(kind)); };
    // Captured by reference, so the second notification can apply another value through the same
    // handler.
    int channels = 2;
    s.projectPropertyChanged = [&](project::CProject* p, PropertyChangeNotice&) {
        p->SetChannels(channels);
        p->SetTitle("Renamed");
    };
    // Going from 0 channels to 2 lays out the volume column again; going from 2 to 1 further down
    // does not, which is why "volume" is missing from the second list.
    project->SetChannels(0);
    project->SetModified(false);
    dlg.UpdatePropertiesWindow(0);
    Notify(wk::XTP_PGN_ITEMVALUE_CHANGED, Row("General/Row 1"));
    EXPECT_TRUE(project->IsModified());
    EXPECT_EQ(calls, (std::vector<std::string>{"volume", "position", "scene 0"}));
    CProjectsExplorer& tree = dlg.GetProjectsTree();
    EXPECT_EQ(tree.GetItemText(tree.FindProjectItem(project.Get())), "Renamed");
    // rfind with position 0 tests for a prefix, leaving out the pointers that follow. The old
    // title in it shows that the line was written before the handler renamed the project.
    EXPECT_EQ(GridLog().front().rfind("Project property changed (Holiday): ", 0), 0u)
        << "logged before the change";
    calls.clear();
    channels = 1;
    Notify(wk::XTP_PGN_ITEMVALUE_CHANGED, Row("General/Row 1"));
    EXPECT_EQ(calls, (std::vector<std::string>{"position", "scene 0"}));

    // The scene's "Enabled" off greys its explorer item; an undo step is taken.
    s.scenePropertyChanged = [&](project::IProjectScene* sc, PropertyChangeNotice&) {
        dynamic_cast<project::CSceneSettings*>(sc)->SetEnabled(0);
    };
    dlg.UpdatePropertiesWindow(1);
    // Discards the lines of the project changes, so front() below is the line of the scene change.
    GridLog();
    const int undo = container->GetUndoCount();
    calls.clear();
    Notify(wk::XTP_PGN_ITEMVALUE_CHANGED, Row("General/Row 1"));
    EXPECT_EQ(container->GetUndoCount(), undo + 1);
    const HTREEITEM item = HTREEITEM(scene->GetTreeItem());
    EXPECT_EQ(tree.GetItemTextColor(item), CProjectsExplorer::GreyText());
    // The kind passed on differs by what was changed: 0 for the project above, 1 for the scene
    // here.
    EXPECT_EQ(calls, std::vector<std::string>{"scene 1"});
    EXPECT_EQ(GridLog().front().rfind("Scene property changed (Scene 1): ", 0), 0u);
}

TEST_F(PropertiesTest, BadNotificationsChangeNothing) {
    ObjectRef a = Add(31, "A");
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    const int undo = container->GetUndoCount();
    // Both button notifications carry their button as the pointer, so a null one leaves nothing to
    // act on and must be turned down before an undo step is taken.
    EXPECT_EQ(Notify(wk::XTP_PGN_INPLACEBUTTONDOWN, nullptr), 0);
    EXPECT_EQ(Notify(wk::XTP_PGN_INPLACEBUTTON_RCLICK, nullptr), 0);
    // A valid row with a code the dialog does not handle: the code alone decides that nothing
    // happens.
    EXPECT_EQ(Notify(99, Row("General/Row 1")), 0);
    EXPECT_EQ(Notify(wk::XTP_PGN_REQUESTEDIT, nullptr), 0);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(container->GetUndoCount(), undo);
    // A value change without an item is applied without the item's log line.
    EXPECT_EQ(Notify(wk::XTP_PGN_ITEMVALUE_CHANGED, nullptr), 0);
    EXPECT_EQ(changes.size(), 1u);
    // One line instead of the usual two, since the second names the row and its value.
    EXPECT_EQ(GridLog().size(), 1u);
    // A megabyte of text is logged and applied like any value.
    wk::PGItem* row = Row("General/Row 1");
    row->SetValue(std::string(1 << 20, 'x'));
    Notify(wk::XTP_PGN_ITEMVALUE_CHANGED, row);
    EXPECT_EQ(changes.size(), 2u);
    // Nothing shown: logged with "?", nothing applied, the command bars refreshed.
    Select({});
    dlg.UpdatePropertiesWindow(2);
    const int bars = commandBars;
    // Empties the log again, which by now holds the line with the megabyte of text.
    GridLog();
    Notify(wk::XTP_PGN_ITEMVALUE_CHANGED, nullptr);
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(commandBars, bars + 1);
    EXPECT_EQ(GridLog().front().rfind("Object property changed (?): ", 0), 0u);
}

// A path must begin at a category, or with "..." for a leading part left open. In the second form
// it has to fit exactly one row: ".../Name" does, while "Row 3" is in all 8 categories.
TEST_F(PropertiesTest, CaptionPathsNameOneRowAndEditThroughTheInplaceEdit) {
    ObjectRef a = Add(31, "A");
    dlg.PaneRequest(PaneProperties, "show");
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    EXPECT_EQ(Row("General/Row 1"), Grid().FindItemByPath("Row 1:General"));
    EXPECT_EQ(Row(".../Extra 2/Row 3"), Grid().FindItemByPath("Row 3:Extra 2"));
    EXPECT_EQ(Row(".../Name"), Grid().FindItemByPath("Name:General"));
    EXPECT_EQ(Row(".../Row 3"), nullptr) << "names several rows";
    EXPECT_EQ(Row("Row 3"), nullptr) << "not from the top";
    EXPECT_EQ(Row("General/Nothing"), nullptr);
    // The editing calls return an error text, and an empty string means success. The tests compare
    // only with the empty string, so the wording may change.
    EXPECT_NE(dlg.GridSetText("General/Nothing", "1"), "");

    // The edit goes through the grid's own inplace edit, so the change arrives in the handler
    // without a Notify() from the test.
    EXPECT_EQ(dlg.GridSetText("Extra 7/Row 4", "44"), "");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].notice.item, dynamic_cast<IGridItem*>(Row("Extra 7/Row 4")));
    EXPECT_EQ(Row("Extra 7/Row 4")->GetValue(), "44");
    Row("General/Row 2")->SetReadOnly(true);
    // A row marked read-only is refused with an error rather than quietly left as it was.
    EXPECT_NE(dlg.GridSetText("General/Row 2", "1"), "");

    wk::PGButtonRef button(new wk::PGInplaceButton(44));
    Row("General/Row 1")->AddInplaceButton(button.Get());
    EXPECT_EQ(dlg.GridPressButton("General/Row 1", 44), "");
    EXPECT_EQ(changes.back().notice.kind, 44);
    // The row exists but has no button 45, which is an error like an unknown path.
    EXPECT_NE(dlg.GridPressButton("General/Row 1", 45), "");
    const std::string grid = JsonOf([&](CJsonWriter& w) { dlg.DescribeGrid(w); });
    EXPECT_NE(grid.find("\"caption\":\"Extra 7\""), std::string::npos) << grid;
}

// Three refresh calls, of which one gets through: the first finds the project shown and no object,
// the second comes during playback, and the third passes on the object with the cursor time 12.
TEST_F(PropertiesTest, ParameterRowsRefreshOnlyForAShownObjectWhileEditing) {
    ObjectRef a = Add(31, "A");
    std::vector<std::pair<CBaseObject*, int>> refreshed;
    bool playing = false;
    PropertiesServices& s = dlg.GetPropertiesServices();
    s.refreshParameterItems = [&](CBaseObject* o, CCustomPropertyGrid&, int time) {
        refreshed.emplace_back(o, time);
    };
    s.localCursorTime = [](CBaseObject*) { return 12; };
    s.isPlaying = [&] { return playing; };
    dlg.UpdatePropertiesWindow(0);
    dlg.RefreshObjectParameterItems();
    Select({a});
    dlg.UpdatePropertiesWindow(2);
    playing = true;
    dlg.RefreshObjectParameterItems();
    playing = false;
    dlg.RefreshObjectParameterItems();
    EXPECT_EQ(refreshed, (std::vector<std::pair<CBaseObject*, int>>{{a.Get(), 12}}));
}

} // namespace
} // namespace qc::ui
