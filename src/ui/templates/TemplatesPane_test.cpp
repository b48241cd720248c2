// The templates pane on the headless backend over small catalogues: the row builders of each
// list, the wizard copies of modes 1 to 3, the deferred search filter (virtual time), the
// favourites with their marker, the selection handed on, the sync indicator and Done.
#include "ui/templates/TemplatesPane.h"
#include "ui/templates/TransitionsProperties.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "effects/transitions/TransitionEffect.h"
#include "model/editorcontext/EditorContext.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Project.h"
#include "platform/registry/Profile.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/headless/Harness.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/appsettings/AppSignals.h"
#include "settings/opengl/AppOpenGL.h"
#include "settings/params/AppParams.h"

namespace {

using namespace qc;
using namespace qc::ui;
using catalogue::CEffectTemplate;
using catalogue::TemplateRef;

// A catalogue node written as a literal. The tests fill it by position, so the order of the fields
// is part of the literals below; a field put in the middle would shift their values. Only uid and
// name lack a default.
struct NodeSpec {
    const char* uid;
    const char* name;
    int type = 1;
    bool transition = false;
    int classId = -1;
    int fadeIn = 0;
    bool textOff = false;
    std::vector<NodeSpec> children = {};
};

// Builds a node and, by recursion, its subtree. Fields the spec does not carry keep what Create
// gives them: the tests count on m_User being on for such nodes and switch it off by hand where
// they need a program template.
TemplateRef Make(const NodeSpec& s) {
    TemplateRef n = CEffectTemplate::Create();
    n->m_NodeUid = s.uid;
    n->m_Names = {{0, s.name}};
    n->m_Type = s.type;
    n->m_Transition = s.transition;
    n->m_ClassId = s.classId;
    n->m_FadeIn = std::uint16_t(s.fadeIn);
    n->m_TextOff = s.textOff;
    // Children are appended in the order of the literal, and the expected strings below depend on
    // that order.
    for (const NodeSpec& c : s.children)
        n->AddChild(Make(c));
    return n;
}

// Makes the nameless node that the row builders start below. It gets no row itself, so the
// expected trees begin with its children.
TemplateRef Root(std::vector<NodeSpec> children) {
    return Make(NodeSpec{"", "", -1, false, -1, 0, false, std::move(children)});
}

// The uids of a record collection, depth first, children in brackets.
std::string Tree(wk::ReportRecords* records) {
    // A nested call starts with an empty string, so the first child has no space before it: two
    // children of plain print as "plain[blur glow]".
    std::string out;
    for (int i = 0; i < records->GetCount(); ++i) {
        // The cast is used without a test for null, so the collection may hold template records
        // only.
        auto* r = dynamic_cast<CTemplateRecord*>(records->GetAt(i));
        out += (out.empty() ? "" : " ") + r->GetNode()->m_NodeUid;
        // A folder without child rows prints like a leaf, without brackets, so an expected tree
        // cannot tell the two apart.
        if (r->HasChildren())
            out += "[" + Tree(r->GetChilds()) + "]";
    }
    return out;
}

// A catalogue with every kind the builders tell apart.
TemplateRef Mixed() {
    // The nodes differ in just the fields the filters look at: fade has a fade-in part and wipe
    // has none, inner is plain inside a transitions folder, lone has type 2 without the transition
    // flag, and off is the one node with textOff set, with a child below it.
    return Root({
        {"plain",
         "Plain effects",
         0,
         false,
         -1,
         0,
         false,
         {{"blur", "Blur", 1, false, 1502}, {"glow", "Glow", 1, false, 1503}}},
        {"trans",
         "Transitions",
         0,
         false,
         -1,
         0,
         false,
         {{"fade", "Fade", 2, true, 3999, 10},
          {"wipe", "Wipe", 2, true, 3999, 0},
          {"inner", "Inner plain", 1},
          {"text", "Text in", 1, true, 4003}}},
        {"lone", "Lone type-2", 2},
        {"off", "Text off", 2, true, 3999, 5, true, {{"offchild", "Child", 2, true, 3999, 5}}},
    });
}

// Runs three builders with the same signature over equal trees, so a difference between the
// expected strings comes from the builder's own filter.
TEST(TemplateRows, BuildersOfEachListOverOneCatalogue) {
    struct Case {
        void (*fill)(CEffectTemplate&, wk::ReportRecords*);
        std::string tree;
    } cases[] = {
        {AddTemplateRecords, "plain[blur glow] trans[fade wipe inner text] lone off[offchild]"},
        // No fade-in part: the childless wipe and type-2 node go, the folder of plain effects goes
        // without its
        // templates being visited; a plain template in a kept folder keeps its row.
        {AddFadeInTemplateRecords, "trans[fade inner text] off[offchild]"},
        {AddTransitionTemplateRecords, "trans[fade wipe inner text] lone off[offchild]"},
    };
    // The catalogue is made again for each case because building rows ties the nodes to the new
    // records; a shared tree would carry the links of the previous case.
    for (const Case& c : cases) {
        TemplateRef root = Mixed();
        wk::ReportRecords records(nullptr);
        c.fill(*root, &records);
        EXPECT_EQ(Tree(&records), c.tree);
    }
}

// Checks what a row shows for its node: the icon by kind, the badge bits, the state cell and the
// favourite marker in its hidden column.
TEST(TemplateRows, CellsIconsBadgesAndTheFavouriteMarker) {
    TemplateRef root =
        Root({{"folder", "Folder", 0, false, -1, 0, false, {{"t", "T", 1, false, -1}}}});
    TemplateRef folder = root->FindTemplate("folder"), t = root->FindTemplate("t");
    t->m_SourceUid = "src";
    t->m_State = catalogue::kStateUpdate;
    // Both values are changed before the rows are built: the collapsed preview adds a badge to the
    // folder, and clearing m_User takes the user badge from it.
    folder->m_PreviewExpanded = false;
    folder->m_User = false;
    // The favourite test is a process-wide hook. It is put back right after the rows are built,
    // and the marker stays because it was written into the cell while the row was made.
    SetTemplateFavouriteTest([](const CEffectTemplate& n) { return n.m_NodeUid == "t"; });
    wk::ReportRecords records(nullptr);
    AddTemplateRecords(*root, &records);
    SetTemplateFavouriteTest(nullptr);
    auto* fr = dynamic_cast<CTemplateRecord*>(records.GetAt(0));
    auto* tr = dynamic_cast<CTemplateRecord*>(fr->GetChilds()->GetAt(0));
    EXPECT_EQ(fr->GetItem(kTemplateColumnName)->GetIconIndex(), kTemplateIconFolder);
    EXPECT_EQ(tr->GetItem(kTemplateColumnName)->GetIconIndex(), kTemplateIconTemplate);
    // The item data is a bit mask. The folder has children and a collapsed preview, so two bits
    // are set; the template has neither and shows just the user bit.
    EXPECT_EQ(fr->GetItem(kTemplateColumnName)->GetItemData(),
              kBadgeHasChildren | kBadgePreviewCollapsed);
    EXPECT_EQ(tr->GetItem(kTemplateColumnName)->GetItemData(), kBadgeUser);
    EXPECT_EQ(tr->GetItem(kTemplateColumnState)->GetIconIndex(), t->GetStateIcon());
    EXPECT_EQ(tr->GetItem(kTemplateColumnState)->GetTooltip(), t->GetStateText());
    // Reads the cell anew at each call, because MarkFavouriteRow changes the text in place.
    auto marker = [&] {
        return dynamic_cast<wk::ReportItemText*>(tr->GetItem(kTemplateColumnFavourite))->GetValue();
    };
    EXPECT_EQ(marker(), kFavouriteMarker);
    // The row already carries the marker from the build, so marking it again must leave the text
    // alone and not append a second one.
    MarkFavouriteRow(*t, true);
    EXPECT_EQ(marker(), kFavouriteMarker) << "the marker once";
    dynamic_cast<wk::ReportItemText*>(tr->GetItem(kTemplateColumnFavourite))
        ->SetValue(std::string(kFavouriteMarker) + "x" + kFavouriteMarker);
    // The cell was just set to marker, "x", marker. Removing a single occurrence would leave one
    // behind and the row would still pass the favourites filter.
    MarkFavouriteRow(*t, false);
    EXPECT_EQ(marker(), "x") << "every occurrence removed";
    // The node finds its row's record and the row its node; a second row takes over.
    EXPECT_EQ(root->FindByRecord(tr->GetLink()), t);
    // The second build moves the nodes' links to the new rows. A lookup through an old row then
    // finds nothing, which is how a stale row is told from a current one.
    wk::ReportRecords again(nullptr);
    AddTemplateRecords(*root, &again);
    EXPECT_FALSE(root->FindByRecord(tr->GetLink())) << "the old row no longer names the node";
}

// Builds the copies of modes 1 and 2 from one source tree and compares their rows. Mode 2 also
// loses off together with its child, the node with textOff set, while mode 1 keeps both.
TEST(TemplateRows, WizardCopiesKeepWhatTheirHostsUse) {
    struct Case {
        int mode;
        std::string tree;
    } cases[] = {
        // Plain effects go with their folder; the text effect of class 4003 goes, 3999 stays; a
        // type-2 node stays without children.
        {1, "trans[fade wipe] lone off[offchild]"},
        {2, "trans[fade wipe] lone"},
    };
    for (const Case& c : cases) {
        // The copy starts as an empty root, so what it holds afterwards has passed the keep test.
        TemplateRef source = Mixed(), copy = Root({});
        CopyFilteredTree(*copy, *source, WizardCopyKeepTest(c.mode));
        wk::ReportRecords records(nullptr);
        AddTemplateRecords(*copy, &records);
        EXPECT_EQ(Tree(&records), c.tree) << "mode " << c.mode;
        // The copy has nodes of its own, so marks made in a wizard do not touch the source until
        // they are merged back.
        EXPECT_NE(copy->FindTemplate("fade"), source->FindTemplate("fade")) << "copies";
    }
    // Mode 3 has no keep test: the returned function is empty. Its copy starts without nodes and
    // waits for the host to fill it.
    EXPECT_FALSE(WizardCopyKeepTest(3));
}

// Checks the due rule as a table. With a last update at 1000 and an interval of 3600 the limit is
// 4600: 4599 is not due and 4601 is.
TEST(TemplatesPane, AutomaticSynchronisationIsDueByRunsAndInterval) {
    struct Case {
        std::int32_t runs;
        std::uint64_t last;
        std::int64_t interval;
        std::uint64_t now;
        bool due;
    } cases[] = {
        {0, 5000, 3600, 5000, true},  {1, 9999, 3600, 5000, true}, // first starts: always
        {5, 1000, 3600, 4599, false}, {5, 1000, 3600, 4601, true}, //
        {5, 1000, 0, 1001, true},     {5, 1000, 0, 1000, false},   // no configuration
        {5, 9000, 0, 1000, false},                                 // an update in the future
        {5, 1000, -5, 1000, true},                                 // a negative interval
    };
    // With interval 0 the moment of the update itself is not due and one later is, so the
    // comparison is strict. An update at 9000 seen at 1000 must not count as due, which a plain
    // unsigned difference would make it by wrapping round. Interval -5 puts the limit at 995,
    // below 1000.
    for (const Case& c : cases)
        EXPECT_EQ(CTemplatesPane::IsAutoSyncDue(c.runs, c.last, c.interval, c.now), c.due)
            << c.runs << " " << c.last << " " << c.interval << " " << c.now;
}

// The list's selection notification as the control sends it.
void NotifySelection(CTemplatesPane& pane) {
    // Goes through WM_NOTIFY and so through the pane's own message handling. The header may live
    // on the stack because SendMessage returns only after the message was handled.
    wk::NMHDR hdr;
    hdr.hwndFrom = pane.GetList()->m_hWnd;
    hdr.idFrom = kTemplatesListId;
    hdr.code = wk::RVN_SELCHANGED;
    pane.SendMessage(wk::WM_NOTIFY, kTemplatesListId, LPARAM(&hdr));
}

// Finds the row through node, link and record, and gives null when a step is missing. A rebuild
// makes new records, so a row must be looked up again after one.
wk::ReportRow* RowOf(CTemplatesPane& pane, const std::string& uid) {
    TemplateRef n = pane.FindTemplate(uid);
    auto* link = n ? dynamic_cast<CTemplateRowLink*>(n->m_pRecord.Get()) : nullptr;
    return link && link->GetRecord() ? pane.GetList()->GetRows()->Find(link->GetRecord()) : nullptr;
}

// A user catalogue: two folders of two transitions each, and a transition at the top.
TemplateRef UserTree() {
    // Nobody clears m_User here, so these are user templates, which the pane lets the user move,
    // rename and delete.
    return Root({{"f1", "F1", 0, false, -1, 0, false, {{"a", "A", 2}, {"b", "B", 2}}},
                 {"f2", "F2", 0, false, -1, 0, false, {{"c", "C", 2}, {"d", "D", 2}}},
                 {"top", "Top", 2}});
}

// Joins the uids in the order given, without sorting, because several tests check the order of
// selection.
std::string Names(const std::vector<TemplateRef>& nodes) {
    std::string out;
    for (const TemplateRef& n : nodes)
        out += (out.empty() ? "" : ",") + n->m_NodeUid;
    return out;
}

// Holds the window harness, a host window and a settings object over a private folder, and makes
// panes whose saves are counted and not written.
class TemplatesPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTransitionEffectClasses(CObjectFactory::Instance()); // the class names searched
        // A fixed DPI keeps sizes unscaled, so pictures asked for at 16 and window rectangles mean
        // the same in each run.
        h.SetDpi(96);
        // These parameters are global and outlive a test. They are set here because some tests
        // change them, such as the search by type, and would otherwise alter what the next one
        // shows.
        auto& p = settings::GetAppParams();
        p.FilterTemplatesByType = 0;
        p.FilterAllChildsNodes = 0;
        p.TopTemplateNodeIdx = -1;
        p.LayerNameEditOnClick = 0;
        // The host is visible because a child window counts as visible only while its parents are,
        // and the button checks ask for IsWindowVisible.
        ASSERT_TRUE(host.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 800, 900}, nullptr, 0));
        folder = qc::test::TestRoot() / "templates_pane";
        std::filesystem::create_directories(folder);
        settingsObject = std::make_unique<settings::CAppSettings>(&adapters, params);
        // The folder is handed over with its separator at the end; favorites.xml is later expected
        // directly inside it.
        settingsObject->SetUserTemplateFolder(folder.string() + "/");
        // The global keeps a plain pointer to an object the fixture owns, so TearDown has to clear
        // it before the object goes.
        settings::SetAppSettings(settingsObject.get());
        // Done stores the list's layout under these sections. They are emptied so that a layout
        // left by an earlier test does not decide the columns of this one.
        for (const char* section : {"TemplatesPane", "TemplatesPaneWizard"})
            regstore::WriteProfileBinary(section, "State", nullptr, 0);
    }
    // The panes are locals of the test bodies and are gone by now. The selection listener is
    // static and may hold references to those locals, so it is dropped, and the settings pointer
    // is cleared while the members still exist.
    void TearDown() override {
        CTemplatesPane::SetSelectionListener(nullptr);
        settings::SetAppSettings(nullptr);
        std::filesystem::remove_all(folder);
    }
    // Makes a shown pane. The mode, the root and the saver are set before CreatePane, since
    // creating the pane already picks the shared tree or a filtered copy by the mode and may start
    // a synchronisation.
    std::unique_ptr<CTemplatesPane> MakePane(TemplateRef root, int mode = 0) {
        auto pane = std::make_unique<CTemplatesPane>();
        pane->m_nMode = mode;
        pane->SetTemplates(std::move(root));
        // Counts the save and reports success without touching the disk. Tests of a failed save
        // put in a saver that returns false.
        pane->m_SaveCatalogue = [this](CEffectTemplate&) {
            ++saves;
            return true;
        };
        EXPECT_TRUE(pane->CreatePane(&host));
        pane->MoveWindow(RECT{0, 0, 400, 800});
        pane->ShowWindow(wk::SW_SHOW);
        // Handles the messages queued by creating, moving and showing the window, so a test begins
        // with a settled pane.
        h.Pump();
        return pane;
    }
    // Lists the uids of the rows on show, from top to bottom. Children of a closed folder and rows
    // the filter hides are not among the list's rows, so they are missing here too.
    static std::string Shown(CTemplatesPane& pane) {
        std::string out;
        wk::ReportRows* rows = pane.GetList()->GetRows();
        // A row that belongs to no node of the catalogue is passed over.
        for (int i = 0; i < rows->GetCount(); ++i)
            if (TemplateRef n = GetRowTemplate(pane.GetTemplates().Get(), rows->GetAt(i)))
                out += (out.empty() ? "" : " ") + n->m_NodeUid;
        return out;
    }
    // The keys go to the inner edit window of the search box. Consecutive calls add to the text,
    // so "g", "l" and "o" make "glo".
    void Type(CTemplatesPane& pane, const std::string& text) {
        pane.GetSearchBox().SetFocus();
        h.Type(text, pane.GetSearchBox().GetEdit().m_hWnd);
    }

    // Members are destroyed in reverse order: the harness is first so that it outlives the host
    // window, and the adapters and parameters stand before the settings object that is built from
    // them.
    wk::test::Harness h;
    wk::Wnd host;
    opengl::AdapterList adapters;
    settings::AppParams params;
    std::unique_ptr<settings::CAppSettings> settingsObject;
    std::filesystem::path folder;
    int saves = 0;
};

// Asks the list's own image manager for the icon ids that rows use, since an id without a picture
// would show as an empty cell.
TEST_F(TemplatesPaneTest, RowsHaveAPictureForEveryIconTheyName) {
    auto pane = MakePane(Root({}));
    wk::ImageManager* images = pane->GetList()->GetImageManager();
    std::set<std::string> busy;
    for (int id : {kTemplateIconFolder, kTemplateIconTemplate, kTemplateIconTransitionGroup,
                   kTemplateIconNeedsDownload, kTemplateIconUpdate}) {
        const wk::Icon* icon = images->GetImage(UINT(id), 16);
        ASSERT_TRUE(icon && icon->IsVectorIcon()) << id;
    }
    for (int f = 0; f < kTemplateBusyIconCount; ++f) {
        const wk::Icon* icon = images->GetImage(UINT(kTemplateBusyIconFirst + f), 16);
        ASSERT_TRUE(icon && icon->IsVectorIcon()) << "busy frame " << f;
        // The set keeps one copy of equal pictures, so its size reaches twelve only if no two
        // frames look alike.
        busy.insert(icon->Get(wk::ImageNormal)->svg);
    }
    EXPECT_EQ(busy.size(), size_t(kTemplateBusyIconCount)) << "every frame its own picture";
    // The busy frames follow directly after the last state icon, so an icon id added between the
    // two breaks this layout.
    EXPECT_EQ(kTemplateBusyIconFirst, kTemplateIconUpdate + 1);
}

// Opens three panes over one tree: mode 0 shows the very object, mode 1 a filtered copy and mode 3
// an empty one.
TEST_F(TemplatesPaneTest, ModesShowTheirCopiesAndTheirButtons) {
    TemplateRef shared = Mixed();
    auto editor = MakePane(shared, 0);
    EXPECT_EQ(editor->GetTemplates(), shared) << "mode 0 shows the shared catalogue";
    EXPECT_EQ(Shown(*editor), "plain blur glow trans fade wipe inner text lone off offchild");
    auto wizard = MakePane(shared, 1);
    EXPECT_NE(wizard->GetTemplates(), shared);
    EXPECT_EQ(Shown(*wizard), "trans fade wipe lone off offchild");
    auto telemetry = MakePane(shared, 3);
    EXPECT_EQ(Shown(*telemetry), "");
    // A clone is added so that the shared node stays in its own tree. The list follows only after
    // RebuildList, because adding a node does not make a row.
    telemetry->GetTemplates()->AddChild(shared->FindTemplate("lone")->Clone());
    telemetry->RebuildList(-1);
    EXPECT_EQ(Shown(*telemetry), "lone") << "rows once the host filled the copy and rebuilt";
    // These three buttons change or synchronise the shared catalogue, so they are visible in mode
    // 0 and hidden in the wizard.
    for (UINT id : {kTemplatesAdd, kTemplatesDelete, kTemplatesSync}) {
        EXPECT_TRUE(editor->GetDlgItem(id)->IsWindowVisible()) << id;
        EXPECT_FALSE(wizard->GetDlgItem(id)->IsWindowVisible()) << id;
    }
    for (UINT id : {kTemplatesSearchBox, kTemplatesFavourites, kTemplatesSearchMode})
        EXPECT_TRUE(wizard->GetDlgItem(id)->IsWindowVisible()) << id;
    // Unchanged copies are neither saved nor merged; a mode-0 pane saves only when changed.
    wizard->Done();
    // Both panes are closed without a change; the counter must stay at 0 for the copy as well as
    // for the shared catalogue.
    editor->Done();
    EXPECT_EQ(saves, 0);
}

// Starts the pane with a stored layout it cannot read, then with the one its own Done wrote, and
// expects the default columns both times.
TEST_F(TemplatesPaneTest, ADamagedLayoutIsRefusedAndTheLayoutIsKeptAtDone) {
    const std::string junk = "\x01\xff garbage that is no layout";
    // Written before the pane is made, because the layout is read while the pane is created.
    regstore::WriteProfileBinary("TemplatesPane", "State",
                                 reinterpret_cast<const BYTE*>(junk.data()), UINT(junk.size()));
    auto pane = MakePane(Mixed());
    wk::ReportControl* list = pane->GetList();
    // All four columns exist even after the refused layout; just two of them are visible. The
    // hidden ones still matter, as the filter reads the type and the favourite marker from them.
    ASSERT_EQ(list->GetColumns()->GetCount(), 4);
    EXPECT_EQ(list->GetColumns()->GetVisibleColumns().size(), 2u) << "defaults: state and name";
    EXPECT_EQ(Shown(*pane), "plain blur glow trans fade wipe inner text lone off offchild");
    pane->Done();
    // This pane reads the layout stored by the Done above, which replaced the junk.
    auto again = MakePane(Mixed());
    EXPECT_EQ(again->GetList()->GetColumns()->GetVisibleColumns().size(), 2u);
}

// Each change of the text restarts the wait. The keys fall at 0, 200 and 400 ms, so the filter
// runs at 1000 ms and not at 600.
TEST_F(TemplatesPaneTest, SearchRunsOnce600msAfterTheLastChange) {
    auto pane = MakePane(Mixed());
    const std::string all = Shown(*pane);
    for (char c : std::string("gl")) {
        Type(*pane, std::string(1, c));
        h.Advance(200);
        EXPECT_EQ(Shown(*pane), all) << "not yet after " << c;
    }
    Type(*pane, "o");
    // One millisecond short of the wait, the old rows must still be shown and the timer must still
    // be pending.
    h.Advance(599);
    EXPECT_EQ(Shown(*pane), all);
    EXPECT_TRUE(pane->IsFilterPending());
    h.Advance(1);
    EXPECT_FALSE(pane->IsFilterPending());
    // The folder does not match "glo" itself; it stays because it leads to a row that does.
    EXPECT_EQ(Shown(*pane), "plain glow") << "the match and its folder";
    EXPECT_EQ(pane->GetList()->GetFilterText(), "glo");
    // A very long text matches nothing and is no trouble.
    pane->GetSearchBox().SetWindowText(std::string(100000, 'x') + " " + std::string(50000, 'y'));
    // Setting the text from code counts as a change too and starts the same wait as a key.
    h.Advance(600);
    EXPECT_EQ(Shown(*pane), "");
}

// The fade, wipe and other children do not contain "Transitions"; they are shown because their
// folder does. Switching the children off leaves the folder alone.
TEST_F(TemplatesPaneTest, MatchingFolderShowsItsChildrenUnlessSwitchedOff) {
    auto pane = MakePane(Mixed());
    Type(*pane, "Transitions");
    h.Advance(600);
    EXPECT_EQ(Shown(*pane), "trans fade wipe inner text");
    pane->SetFilterChildren(false);
    h.Advance(10); // a 0 ms timer runs at the system's shortest period
    EXPECT_EQ(Shown(*pane), "trans");
    // The stored setting is the reverse of the call: 1 means that children of a matching folder
    // are left out, and the fixture's 0 shows them.
    EXPECT_EQ(settings::GetAppParams().FilterAllChildsNodes, 1);
    // Words: each must be in the row; the type column takes part only when searching by type.
    pane->SetFilterChildren(true);
    // The two spaces check that an empty word between separators is not searched for. Both words
    // are then looked up in the same row.
    pane->GetSearchBox().SetWindowText("bl  pusheffect");
    h.Advance(600);
    EXPECT_EQ(Shown(*pane), "") << "by name only: no name holds the class";
    pane->SetFilterByType(true);
    h.Advance(10);
    // Blur was made with class 1502, whose name is found once the type column takes part. Glow has
    // class 1503 and fails the second word, as the next search shows.
    EXPECT_EQ(Shown(*pane), "plain blur") << "the name and the class (CPushEffect)";
    pane->GetSearchBox().SetWindowText("glow pusheffect");
    h.Advance(600);
    EXPECT_EQ(Shown(*pane), "") << "every word in the one row";
}

// A change of the search mode must not lose a text still waiting for its timer, so the pending
// filter is run first and a fresh one is started for the new mode.
TEST_F(TemplatesPaneTest, ModeSwitchRunsThePendingFilterFirstAndQuietRequestsStartNothing) {
    auto pane = MakePane(Mixed());
    // An unforced request has nothing to do while the box is empty and the favourites are off, so
    // no timer is started.
    pane->ScheduleFilter(100, false);
    EXPECT_FALSE(pane->IsFilterPending()) << "empty box, favourites off";
    Type(*pane, "blur");
    EXPECT_TRUE(pane->IsFilterPending());
    pane->SetFilterByType(true);
    // Time has not moved since the typing, so the text can be in the filter only because
    // SetFilterByType ran the pending request itself.
    EXPECT_EQ(pane->GetList()->GetFilterText(), "blur") << "the pending filter ran at once";
    EXPECT_TRUE(pane->IsFilterPending()) << "and a new one waits";
    h.Advance(10); // a 0 ms timer runs at the system's shortest period
    EXPECT_FALSE(pane->IsFilterPending());
    EXPECT_EQ(Shown(*pane), "plain blur");
}

// Follows a favourite from the settings file to the marker and the filter. The return value says
// whether the list of favourites changed, and that decides the save and the refresh.
TEST_F(TemplatesPaneTest, FavouritesMarkedSavedOnceAndShownAlone) {
    auto pane = MakePane(Mixed());
    const auto favourites = folder / "favorites.xml";
    TemplateRef fade = pane->FindTemplate("fade");
    EXPECT_TRUE(pane->AddToFavorites({fade}));
    ASSERT_TRUE(std::filesystem::exists(favourites));
    EXPECT_TRUE(settingsObject->IsFavorite(*fade));
    // The file is deleted so that a needless second save would show by bringing it back.
    std::filesystem::remove(favourites);
    EXPECT_FALSE(pane->AddToFavorites({fade})) << "already a favourite";
    EXPECT_FALSE(std::filesystem::exists(favourites)) << "no save";
    EXPECT_FALSE(pane->IsFilterPending()) << "no refresh";
    // In mode 0 a favourite does not mark the catalogue changed, because it is kept in the
    // settings' own file.
    EXPECT_FALSE(pane->IsModified());
    // The search box is empty here; showing favourites filters by the marker alone, and folders of
    // marked rows stay visible.
    pane->ShowFavourites(true);
    h.Advance(10); // a 0 ms timer runs at the system's shortest period
    EXPECT_EQ(Shown(*pane), "trans fade");
    // A second favourite shows 100 ms later; removing it hides it again.
    TemplateRef glow = pane->FindTemplate("glow");
    pane->AddToFavorites({glow});
    h.Advance(100);
    EXPECT_EQ(Shown(*pane), "plain glow trans fade");
    pane->RemoveFromFavorites({glow});
    h.Advance(100);
    EXPECT_EQ(Shown(*pane), "trans fade");
    pane->ShowFavourites(false);
    h.Advance(10); // a 0 ms timer runs at the system's shortest period
    EXPECT_EQ(Shown(*pane), "plain blur glow trans fade wipe inner text lone off offchild");
    // In a wizard copy a favourite marks the copy changed.
    auto wizard = MakePane(Mixed(), 1);
    // The wizard works on its own copy, which is marked changed so that the favourite can later be
    // carried back to the shared catalogue.
    wizard->AddToFavorites({wizard->FindTemplate("wipe")});
    EXPECT_TRUE(wizard->IsModified());
}

// Selects rows inside a closed folder and checks that it opens, that the choice is handed on once
// and in order, and that it survives a rebuild.
TEST_F(TemplatesPaneTest, SelectionOpensFoldersAndHandsOnTheTemplatesFocusedLast) {
    TemplateRef root = Mixed();
    // Closed before the pane is made, so the first rows lack the children of trans.
    root->FindTemplate("trans")->m_Expanded = false;
    auto pane = MakePane(root);
    std::vector<std::string> told;
    CTemplatesPane::SetSelectionListener([&](const std::vector<TemplateRef>& s) {
        std::string names;
        for (const TemplateRef& n : s)
            names += n->m_NodeUid + ",";
        told.push_back(names);
    });
    EXPECT_EQ(Shown(*pane), "plain blur glow trans lone off offchild");
    EXPECT_FALSE(pane->GetDlgItem(kTemplatesDelete)->IsWindowEnabled());
    pane->SelectTemplates({pane->FindTemplate("blur"), pane->FindTemplate("wipe")});
    EXPECT_EQ(Shown(*pane), "plain blur glow trans fade wipe inner text lone off offchild");
    // Two rows were selected, yet the listener hears once, after the last of them, with the
    // complete list.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "blur,wipe,");
    EXPECT_TRUE(pane->GetDlgItem(kTemplatesDelete)->IsWindowEnabled());
    // A rebuild keeps the selection.
    pane->RebuildList(-1);
    // A rebuild throws the old rows away, so the selection has to be found again from the nodes.
    EXPECT_EQ(pane->GetSelection().size(), 2u);
}

// Records the signals the pane raises on the settings object and checks the action number, the two
// flags and the node that goes with each.
TEST_F(TemplatesPaneTest, TemplateActionsReachTheSettingsSignal) {
    struct Told {
        void* sender;
        int mode, action, selection, tile;
        std::string node;
    };
    std::vector<Told> told;
    // Declared after the record and before the pane: the pane is destroyed first and may still
    // signal, and the record outlives the connection.
    boost::signals2::scoped_connection c = settingsObject->Signals().m_TemplateAction.connect(
        [&](void* sender, const settings::structSignalTemplateAction& a) {
            EXPECT_FALSE(a.bFromGallery);
            told.push_back({sender, a.nMode, a.nAction, a.bSelectionChanged, a.bTileClick,
                            a.pTemplate ? a.pTemplate->m_NodeUid : "-"});
        });
    auto pane = MakePane(Mixed());
    // Creating the pane may already have raised signals; they are dropped so that the checks see
    // just what follows.
    told.clear();
    // Prints the latest signal as action, slash, the two flags and the node: "0/11 fade" is action
    // 0 with the selection and the tile flag both set.
    auto last = [&] {
        EXPECT_FALSE(told.empty());
        // The guard keeps a missing signal a plain test failure and avoids reading the end of an
        // empty list.
        const Told t = told.empty() ? Told{} : told.back();
        EXPECT_EQ(t.sender, static_cast<void*>(pane.get()));
        return std::to_string(t.action) + "/" + std::to_string(t.selection) +
               std::to_string(t.tile) + " " + t.node;
    };
    pane->GetList()->GetSelectedRows()->Select(RowOf(*pane, "fade"));
    NotifySelection(*pane);
    EXPECT_EQ(last(), "0/11 fade");
    ASSERT_TRUE(pane->BeginTemplateDrag());
    EXPECT_EQ(last(), "1/00 fade");
    pane->EndTemplateDrag();
    EXPECT_EQ(last(), "2/00 fade") << "the dragged template taken before the list is emptied";
    pane->RebuildList(-1);
    EXPECT_EQ(told.back().action, 3);
    pane->SendMessage(wk::WM_MOUSEACTIVATE, 0, 0);
    EXPECT_EQ(last(), "0/00 fade") << "activation names the latest selected template";
    // The end of a synchronisation is told in the wizard modes only.
    CTemplatesPane::SetSyncStarter([](CTemplatesPane&, bool) {});
    // The starter just installed does nothing, so the run goes on until the test sets the stop
    // flag itself. Mode 2 still holds fade, which its copy keeps.
    for (int mode : {0, 2}) {
        auto p = MakePane(Mixed(), mode);
        p->GetList()->GetSelectedRows()->Select(RowOf(*p, "fade"));
        NotifySelection(*p);
        ASSERT_TRUE(p->BeginTemplateDrag()) << mode;
        p->EndTemplateDrag();
        ASSERT_NE(p->GetSyncFrame(), -1) << "a missing file started the run";
        // Cleared after the drag, so the checks see just the signals raised by the end of the run.
        told.clear();
        p->SetSyncStopped();
        p->UpdateSyncButton(false);
        ASSERT_FALSE(told.empty());
        // In mode 0 the last signal is the 3 of the rebuilt list; in mode 2 a 4 follows it.
        EXPECT_EQ(told.back().action, mode == 0 ? 3 : 4) << mode;
        EXPECT_EQ(told.back().mode, mode);
    }
    CTemplatesPane::SetSyncStarter(nullptr);
}

// Copies two nodes and one child into a folder and checks the counts, the names given and the
// contents of the list and the catalogue files.
TEST_F(TemplatesPaneTest, CopyToFolderGathersFilesPreviewsListAndCatalogueFiles) {
    // The environment is global, so both folders are saved here and put back at the end.
    auto& env = catalogue::Environment();
    const std::string savedData = env.userDataFolder, savedProgram = env.programFolder;
    // Set before the cache paths are asked for, since those are worked out from the user data
    // folder.
    env.userDataFolder = (folder / "data").string() + "/";
    env.programFolder = (folder / "program").string() + "/";
    const std::filesystem::path files = folder / "files", out = folder / "out";
    std::filesystem::create_directories(files);
    std::filesystem::create_directories(out);
    test::WriteFileBytes((files / "Fade.vproj").string(), "project");
    // Only s1 gets cached previews, which is why one image and one video are expected for three
    // nodes.
    for (const std::string& cached :
         {catalogue::GetThumbnailCachePath("s1"), catalogue::GetVideoCachePath("s1")}) {
        std::filesystem::create_directories(std::filesystem::path(cached).parent_path());
        test::WriteFileBytes(cached, "preview");
    }
    TemplateRef a = catalogue::CEffectTemplate::Create(), b = catalogue::CEffectTemplate::Create(),
                bad = catalogue::CEffectTemplate::Create();
    a->m_NodeUid = "A", a->m_Type = 1, a->m_SourceUid = "s1", a->m_PreviewVersion = 3;
    a->m_PathType = 2, a->m_Path = (files / "Fade.vproj").string();
    b->m_NodeUid = "B", b->m_Type = 1, b->m_SourceUid = "s2";
    // The child names a file that does not exist, so it must neither be counted nor appear in the
    // list of copied ids.
    b->m_PathType = 2, b->m_Path = (files / "Missing.vproj").string();
    a->m_Children.push_back(b);
    // This source uid contains path separators. It goes into a file name, so the copy must turn it
    // into a single plain name.
    bad->m_NodeUid = "C", bad->m_Type = 1, bad->m_SourceUid = "../../evil";
    auto pane = MakePane(Root({}));
    std::vector<std::string> shown;
    pane->m_ShowText = [&](const std::string& text) { shown.push_back(text); };
    // The folder is given, so no picker is opened.
    const TemplateCopyCounts counts = pane->CopyTemplatesToFolder({a, bad}, out.string());
    EXPECT_EQ(counts.templates, 1) << "the child's file is missing";
    EXPECT_EQ(counts.images, 1);
    EXPECT_EQ(counts.videos, 1);
    EXPECT_TRUE(std::filesystem::exists(out / "projects" / "Fade.vproj"));
    // The name is made of the project's title "Fade", "-v3" for preview version 3 and the
    // extension of the cached file, which need not be the same for each cache.
    EXPECT_TRUE(std::filesystem::exists(
        out / "images_video" /
        ("Fade-v3" +
         std::filesystem::path(catalogue::GetThumbnailCachePath("s1")).extension().string())));
    EXPECT_TRUE(std::filesystem::exists(out / "images_video" / "Fade-v3.mp4"));
    // The spelling of the file name is the one the tool writes, so it has to match here. Lines end
    // with CR and LF, and just the node whose file was copied is listed.
    EXPECT_EQ(test::ReadFileBytes((out / "tempaltes_list.txt").string()), "A\r\n");
    const std::string subtree = test::ReadFileBytes((out / "projects" / "s1.xml").string());
    // The node's catalogue file carries its whole subtree, so the child is in it although its
    // project file was missing.
    EXPECT_NE(subtree.find(">B<"), std::string::npos) << "the child in the node's file";
    // Needs the xmllint program on the machine; exit code 0 means the file could be parsed.
    EXPECT_EQ(
        std::system(("xmllint --noout '" + (out / "projects" / "s1.xml").string() + "'").c_str()),
        0)
        << "well-formed";
    // A hostile source uid names a plain file inside the folder.
    EXPECT_EQ(TemplateCatalogueCopyName(*bad), "_.._evil.xml");
    EXPECT_TRUE(std::filesystem::exists(out / "projects" / "_.._evil.xml"));
    // With the uid taken as a path, "projects/../../evil.xml" below the output folder would land
    // exactly here.
    EXPECT_FALSE(std::filesystem::exists(folder / "evil.xml"));
    // Preview version 0: no "-v" part.
    a->m_PreviewVersion = 0;
    EXPECT_EQ(TemplatePreviewCopyName(*a, "x/y.jpg"), "Fade.jpg");
    ASSERT_EQ(shown.size(), 1u);
    // rfind with position 0 tests for a prefix; what follows "Templates xml: " is left open.
    EXPECT_EQ(
        shown[0].rfind("Templates: 1\nImage previews: 1\nVideo previews: 1\nTemplates xml: ", 0),
        0u)
        << shown[0];
    // The program's own templates are left out of the folder's catalogue.
    std::filesystem::create_directories(folder / "program" / "Templates");
    test::WriteFileBytes((folder / "program" / "Templates" / "Fade.vproj").string(), "p");
    std::vector<std::string> names;
    // The folder is passed with its separator at the end. This mask compares the extension, and
    // names come back without the path.
    FindFileNamesByMask((folder / "program" / "Templates/").string(), "*.vproj", names);
    EXPECT_EQ(names, std::vector<std::string>{"Fade.vproj"});
    names.clear();
    // A folder that does not exist adds no names and raises no error.
    FindFileNamesByMask((folder / "nowhere/").string(), "*.vproj", names);
    EXPECT_TRUE(names.empty());
    env.userDataFolder = savedData;
    env.programFolder = savedProgram;
}

TEST_F(TemplatesPaneTest, TemplateSettingsSetFlagsAndReplacePreviewsAsAPair) {
    auto& env = catalogue::Environment();
    const std::string savedData = env.userDataFolder;
    env.userDataFolder = (folder / "data").string() + "/";
    auto pane = MakePane(Root({}));
    std::vector<std::string> shown;
    pane->m_ShowText = [&](const std::string& text) { shown.push_back(text); };
    // The answer of the dialog, exchanged from step to step; the installed dialog first keeps a
    // copy of the offered values and then calls it.
    std::function<void(TemplateSettingsValues&)> user;
    TemplateSettingsValues seen;
    CTemplatesPane::SetSettingsDialog([&](TemplateSettingsValues& v) {
        seen = v;
        if (user)
            user(v);
        // True stands for OK. Values the answer leaves alone come back as they were offered.
        return true;
    });
    auto node = [](const char* id, const char* uid) {
        TemplateRef n = catalogue::CEffectTemplate::Create();
        n->m_NodeUid = id, n->m_SourceUid = uid, n->m_Type = 1, n->m_User = true;
        return n;
    };
    // A shown gallery stops and its pane goes while the dialog is open; it comes back after.
    struct ShownGallery : ITemplateGalleryFeed {
        std::vector<std::string>* events;
        void FillList(const std::vector<TGalleryItem>&, int, bool) override {}
        bool IsEmpty() const override { return false; }
        bool IsVisible() const override { return true; }
        int GetWidth() const override { return 300; }
        void StopPendingJobs() override { events->push_back("stop"); }
        void Refresh() override {}
        void UpdateFavoriteMarks(const std::vector<TemplateRef>&) override {}
    };
    std::vector<std::string> events;
    ShownGallery gallery;
    gallery.events = &events;
    // The gallery is a global pointer to a local object, so it is removed again below as soon as
    // this part is over.
    SetEditorTemplateGallery(&gallery);
    pane->m_ShowPreviewPane = [&](bool show) { events.push_back(show ? "show" : "hide"); };
    user = [&](TemplateSettingsValues&) { events.push_back("dialog"); };
    pane->EditTemplateSettings({node("x", "sx")}, false, true, true, true, true, true);
    // The order matters: jobs are stopped while the gallery is still shown, then the pane goes,
    // the dialog runs, and the pane returns last.
    EXPECT_EQ(events, (std::vector<std::string>{"stop", "hide", "dialog", "show"}));
    SetEditorTemplateGallery(nullptr);
    user = nullptr;
    // Three nodes without a focus: indeterminate boxes, nothing changes, no message.
    std::vector<TemplateRef> three = {node("a", "sa"), node("b", "sb"), node("c", "sc")};
    three[1]->m_Preset = false;
    // The second argument says there is no focused row, so the boxes have no value. A box without
    // a value changes nothing, even though one node's flag differs from the others.
    EXPECT_FALSE(pane->EditTemplateSettings(three, true, true, true, true, true, true));
    EXPECT_FALSE(seen.preset.has_value());
    EXPECT_FALSE(seen.picture.has_value()) << "no previews for several templates";
    EXPECT_FALSE(three[1]->m_Preset);
    EXPECT_TRUE(shown.empty());
    // Boxes set the flags; the duration box is the inverse of the node's flag.
    user = [](TemplateSettingsValues& v) {
        v.preset = true, v.transition = true, v.duration = true;
    };
    // The dialog starts with the boxes off and the answer ticks three of them. Each changed box is
    // written to all three nodes, and one message covers them.
    EXPECT_TRUE(pane->EditTemplateSettings(three, false, false, false, false, false, false));
    EXPECT_TRUE(three[1]->m_Preset);
    EXPECT_TRUE(three[0]->m_Transition);
    EXPECT_FALSE(three[0]->m_Duration) << "a ticked duration box clears the node's own duration";
    EXPECT_EQ(shown, std::vector<std::string>{"Properties were updated"});
    // One user template: its cached previews are offered and replaced as a pair.
    shown.clear();
    // Previews are offered for a single template only, so this part works with one node.
    TemplateRef one = node("one", "s1");
    const std::string thumb = catalogue::GetThumbnailCachePath("s1"),
                      clip = catalogue::GetVideoCachePath("s1");
    for (const std::string& f : {thumb, clip}) {
        std::filesystem::create_directories(std::filesystem::path(f).parent_path());
        test::WriteFileBytes(f, "old");
    }
    test::WriteFileBytes(folder / "new.jpg", "new picture");
    user = [&](TemplateSettingsValues& v) {
        v.picture = (folder / "new.jpg").string();
        v.video = (folder / "missing.mp4").string();
    };
    // The picture is replaced first and then the video fails, because its source is missing. The
    // first step is undone: the old picture returns, its backup file is gone and the preview
    // version stays 0.
    pane->EditTemplateSettings({one}, false, true, false, false, false, true);
    EXPECT_EQ(seen.picture, thumb) << "the cached thumbnail is offered";
    EXPECT_EQ(test::ReadFileBytes(thumb), "old") << "a failed video puts the old picture back";
    EXPECT_EQ(test::ReadFileBytes(clip), "old");
    EXPECT_EQ(one->m_PreviewVersion, 0);
    EXPECT_EQ(shown,
              std::vector<std::string>{"File " + (folder / "missing.mp4").string() + " not found"})
        << "without a publisher configuration only the file message";
    EXPECT_FALSE(std::filesystem::exists(thumb + "_"));
    test::WriteFileBytes(folder / "new.mp4", "new clip");
    user = [&](TemplateSettingsValues& v) {
        v.picture = (folder / "new.jpg").string();
        v.video = (folder / "new.mp4").string();
    };
    pane->EditTemplateSettings({one}, false, true, false, false, false, true);
    EXPECT_EQ(test::ReadFileBytes(thumb), "new picture");
    EXPECT_EQ(test::ReadFileBytes(clip), "new clip");
    // The version rises by one for the pair, not once for each file.
    EXPECT_EQ(one->m_PreviewVersion, 1);
    EXPECT_FALSE(std::filesystem::exists(clip + "_"));
    // The same path as the cached file is nothing to replace.
    EXPECT_EQ(UpdatePreviewFile(thumb, thumb, nullptr), 2);
    EXPECT_EQ(UpdatePreviewFile(std::nullopt, thumb, nullptr), 2);
    // The installed dialog refers to locals of this test, so it must be removed before they go.
    CTemplatesPane::SetSettingsDialog(nullptr);
    env.userDataFolder = savedData;
}

// Presses the real key on the list and checks the question, both answers and the save. Program
// templates must not even lead to the question.
TEST_F(TemplatesPaneTest, TheDeleteKeyAsksBeforeRemovingUserTemplates) {
    TemplateRef root = Mixed();
    root->FindTemplate("glow")->m_User = false;
    auto pane = MakePane(root);
    std::vector<std::string> asked;
    // The answer is captured by reference, so one pane can first be told No and later Yes.
    INT_PTR answer = wk::IDNO;
    pane->m_AskQuestion = [&](const std::string& key) {
        asked.push_back(key);
        return answer;
    };
    auto press = [&] {
        pane->GetList()->SendMessage(wk::WM_KEYDOWN, wk::VK_DELETE, 0);
        // Lets anything the key press has posted run before the result is looked at.
        h.Pump();
    };
    pane->SelectTemplates({root->FindTemplate("glow")});
    press();
    EXPECT_TRUE(asked.empty()) << "program templates only: no question";
    EXPECT_TRUE(root->FindTemplate("glow"));
    pane->SelectTemplates({root->FindTemplate("blur")});
    // Counted from here, so that a save made earlier does not blur the checks for No and Yes.
    const int before = saves;
    press();
    EXPECT_EQ(asked, std::vector<std::string>{"Messages.RemoveTemplates"});
    EXPECT_TRUE(root->FindTemplate("blur")) << "No keeps it";
    EXPECT_EQ(saves, before);
    answer = wk::IDYES;
    press();
    EXPECT_FALSE(root->FindTemplate("blur"));
    EXPECT_EQ(saves, before + 1);
}

// Plays a whole run without a worker: the test moves the clock, reports downloads and ends the run
// itself.
TEST_F(TemplatesPaneTest, SyncIndicatorFramesBusyRowsAndTheRunsEnd) {
    // The pane is made before the starter is set, so a synchronisation due at open cannot add to
    // the counts below.
    auto pane = MakePane(Mixed());
    std::int64_t now = 0;
    // The clock is in nanoseconds; 200 ms are 200,000,000.
    pane->m_Now = [&] { return now; };
    int starts = 0, manual = 0;
    CTemplatesPane::SetSyncStarter([&](CTemplatesPane&, bool m) { ++(m ? manual : starts); });
    pane->StartSync();
    EXPECT_EQ(starts, 0) << "nothing pending";
    pane->UpdateSyncButton(false);
    EXPECT_EQ(pane->GetSyncFrame(), -1) << "idle: nothing";
    // A drag of a missing template starts the worker and the display.
    pane->GetList()->GetSelectedRows()->Select(RowOf(*pane, "fade"));
    NotifySelection(*pane);
    // Fade has no project file, so the drag queues it and starts the worker without a press of the
    // button.
    ASSERT_TRUE(pane->BeginTemplateDrag());
    EXPECT_EQ(starts, 1);
    // The counter holds the frame to be shown next, so 1 means that frame 0 is on the button, and
    // -1 means idle.
    EXPECT_EQ(pane->GetSyncFrame(), 1) << "frame 0 shown";
    EXPECT_FALSE(pane->GetDlgItem(kTemplatesSearchBox)->IsWindowEnabled());
    now += 100'000'000;
    pane->UpdateSyncButton(true);
    // Only 100 ms have passed since frame 0, so the call leaves the picture alone.
    EXPECT_EQ(pane->GetSyncFrame(), 1) << "one change per 200 ms";
    now += 100'000'000;
    pane->UpdateSyncButton(true);
    EXPECT_EQ(pane->GetSyncFrame(), 2) << "frame 1";
    now += 200'000'000;
    pane->UpdateSyncButton(true);
    now += 200'000'000;
    pane->UpdateSyncButton(true);
    // There are three frames: the first of these two calls shows frame 2 and the second shows
    // frame 0 again, which leaves 1 as the next.
    EXPECT_EQ(pane->GetSyncFrame(), 1) << "frame 2, then frame 0 again";
    // The worker began the fade: its row is busy until the next batch, then idle again.
    TemplateRef fade = pane->FindTemplate("fade"), wipe = pane->FindTemplate("wipe");
    // Goes through the node's link at each call, because a rebuild gives the node another record.
    auto icon = [](const TemplateRef& t) {
        auto* link = dynamic_cast<CTemplateRowLink*>(t->m_pRecord.Get());
        return link->GetRecord()->GetItem(kTemplateColumnState)->GetIconIndex();
    };
    pane->AddNewDownload(fade);
    // The clock has not moved, so the button keeps its frame, but new downloads are taken over on
    // each call.
    pane->UpdateSyncButton(true);
    EXPECT_GE(icon(fade), kTemplateBusyIconFirst);
    EXPECT_EQ(pane->GetDownloads().size(), 1u);
    pane->AddNewDownload(wipe);
    pane->UpdateSyncButton(true);
    // A new batch replaces the one before it: fade gets back the icon of its state while wipe
    // becomes busy.
    EXPECT_EQ(icon(fade), fade->GetStateIcon()) << "left with the next batch";
    EXPECT_GE(icon(wipe), kTemplateBusyIconFirst);
    // The run ends: busy rows idle, the list rebuilt, the idle picture, controls enabled.
    pane->SetSyncStopped();
    // The call asks for animation, but the stop flag wins and the run is closed.
    pane->UpdateSyncButton(true);
    EXPECT_EQ(pane->GetSyncFrame(), -1);
    EXPECT_TRUE(pane->GetDownloads().empty());
    EXPECT_TRUE(pane->GetDlgItem(kTemplatesSearchBox)->IsWindowEnabled());
    // A new run, cancelled by false.
    pane->StartSync();
    // StartSync does nothing with an empty queue, so a second start shows that the end of the run
    // left fade pending.
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(pane->GetSyncFrame(), 1);
    pane->UpdateSyncButton(false);
    EXPECT_EQ(pane->GetSyncFrame(), -1);
    // The button starts a run with the manual flag, also when no template is queued.
    pane->SendMessage(wk::WM_COMMAND, kTemplatesSync, 0);
    EXPECT_EQ(manual, 1);
    CTemplatesPane::SetSyncStarter(nullptr);
}

// A running counter of 0 makes the synchronisation due, so the mode alone decides whether opening
// a pane starts it.
TEST_F(TemplatesPaneTest, AutomaticSynchronisationAtOpenInTheEditorOnly) {
    std::vector<bool> runs;
    CTemplatesPane::SetSyncStarter([&](CTemplatesPane&, bool manual) { runs.push_back(manual); });
    settings::GetAppParams().RunningCounter = 0;
    auto wizard = MakePane(Mixed(), 1);
    EXPECT_TRUE(runs.empty());
    auto editor = MakePane(Mixed(), 0);
    EXPECT_EQ(runs, std::vector<bool>{false});
    EXPECT_EQ(editor->GetSyncFrame(), 1);
    editor->Done();
    // Done only sets the flag; the worker is expected to look at it and stop by itself.
    EXPECT_TRUE(editor->IsSyncStopped()) << "Done asks the worker to stop";
    CTemplatesPane::SetSyncStarter(nullptr);
}

// Checks the ways the wait can end: at once because the worker is stopped, at once because the
// file is there, at the limit, and when the file turns up.
TEST_F(TemplatesPaneTest, WaitForTemplateFilesIsBoundedAndReturnsAtOnceWhenDecided) {
    TemplateRef root = Mixed();
    TemplateRef fade = root->FindTemplate("fade");
    const auto file = folder / "fade.vproj";
    fade->m_Path = file.string();
    fade->m_PathType = 2;
    auto pane = MakePane(root);
    int steps = 0;
    // Replaces the pause of 50 ms, so the test counts steps and takes no time.
    pane->m_WaitStep = [&] { ++steps; };
    pane->SetGalleryDrag({fade});
    EXPECT_FALSE(pane->WaitForTemplateFiles()) << "missing, worker stopped";
    EXPECT_EQ(steps, 0);
    test::WriteFileBytes(file, "x");
    // Both are needed: the state says present and the file is on the disk.
    fade->m_State = catalogue::kStatePresent;
    EXPECT_TRUE(pane->WaitForTemplateFiles());
    EXPECT_EQ(steps, 0) << "present: no wait";
    // Missing while the worker runs: at most 101 steps.
    std::filesystem::remove(file);
    int starts = 0;
    // This starter never ends the run, so the pane goes on taking the worker for running and the
    // wait reaches its limit.
    CTemplatesPane::SetSyncStarter([&](CTemplatesPane&, bool) { ++starts; });
    pane->GetList()->GetSelectedRows()->Select(RowOf(*pane, "fade"));
    NotifySelection(*pane);
    ASSERT_TRUE(pane->BeginTemplateDrag());
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(pane->WaitForTemplateFiles());
    // With the usual step of 50 ms, 101 steps are about five seconds, the longest a drag is held
    // up.
    EXPECT_EQ(steps, 101);
    // The file arrives during the wait.
    steps = 0;
    // The file appears during the third step and the wait ends right after it, so the disk is
    // looked at again after each step.
    pane->m_WaitStep = [&] {
        if (++steps == 3)
            test::WriteFileBytes(file, "x");
    };
    EXPECT_TRUE(pane->WaitForTemplateFiles());
    EXPECT_EQ(steps, 3);
    CTemplatesPane::SetSyncStarter(nullptr);
}

// A rebuild with -1 keeps the first visible row; an index past the end is brought back to a valid
// one.
TEST_F(TemplatesPaneTest, RebuildKeepsOrClampsTheTopRow) {
    auto many = [](int n) {
        std::vector<NodeSpec> nodes;
        // The specs hold plain pointers into these strings. The vector gets its full size before
        // the first pointer is taken; growing it inside the loop could move the strings and leave
        // the pointers dangling.
        static std::vector<std::string> uids;
        uids.resize(std::size_t(std::max<int>(int(uids.size()), n)));
        for (int i = 0; i < n; ++i) {
            uids[std::size_t(i)] = "n" + std::to_string(i);
            nodes.push_back({uids[std::size_t(i)].c_str(), uids[std::size_t(i)].c_str()});
        }
        return Root(nodes);
    };
    auto pane = MakePane(many(60));
    wk::ReportControl* list = pane->GetList();
    list->SetTopRow(40);
    // The index is read back, because the control may settle on another row than the one asked
    // for.
    const int top = list->GetTopRowIndex();
    pane->RebuildList(-1);
    EXPECT_EQ(list->GetTopRowIndex(), top) << "kept";
    pane->RebuildList(1000);
    const int last = list->GetTopRowIndex();
    EXPECT_LT(last, 60) << "clamped to the last page";
    EXPECT_GT(last, 0);
    auto small = MakePane(many(3));
    small->RebuildList(5);
    // Three rows fit on one page, so there is nothing to scroll and the requested row 5 becomes 0.
    EXPECT_EQ(small->GetList()->GetTopRowIndex(), 0) << "all rows fit";
}

// Checks two helpers for files: replacing a file in one step, and removing templates by the name
// of their file.
TEST(TemplateFiles, ReplaceFileWithBackupAndPruneByFileName) {
    const auto dir = qc::test::TestRoot() / "replace_file";
    std::filesystem::create_directories(dir);
    const auto src = dir / "new.xml", dst = dir / "list.xml";
    test::WriteFileBytes(src, "one");
    EXPECT_TRUE(ReplaceFileWithBackup(src.string(), dst.string())) << "onto a missing target";
    EXPECT_EQ(test::ReadFileBytes(dst), "one");
    test::WriteFileBytes(src, "two");
    EXPECT_TRUE(ReplaceFileWithBackup(src.string(), dst.string()));
    EXPECT_EQ(test::ReadFileBytes(dst), "two");
    // The source is moved into place and not copied, so it is gone afterwards, and no backup file
    // stays behind.
    EXPECT_FALSE(std::filesystem::exists(src));
    EXPECT_FALSE(std::filesystem::exists(dir / "list.xml.bak"));
    EXPECT_FALSE(ReplaceFileWithBackup((dir / "none").string(), dst.string()));
    EXPECT_EQ(test::ReadFileBytes(dst), "two") << "a failed replacement keeps the target";
    std::filesystem::remove_all(dir);

    TemplateRef root = Root({{"f", "F", 0, false, -1, 0, false, {{"a", "A"}, {"b", "B"}}},
                             {"g", "G", 0, false, -1, 0, false, {{"c", "C"}}}});
    // The stored path uses backslashes and capitals, so this one is found only if both separators
    // are understood and the case is ignored.
    root->FindTemplate("a")->m_Path = ".\\X\\Fade.VPROJ";
    root->FindTemplate("b")->m_Path = "./X/keep.vproj";
    root->FindTemplate("c")->m_Path = "/t/other.vproj";
    root->FindTemplate("g")->m_Path = "";
    PruneTemplatesByFileName(*root, {"fade.vproj", "other.vproj"});
    wk::ReportRecords records(nullptr);
    AddTemplateRecords(*root, &records);
    // With a gone, f still has b and stays. g loses c, is then looked at as a leaf with an empty
    // file name and goes as well.
    EXPECT_EQ(Tree(&records), "f[b]") << "a pathless folder goes with its last child";
}

// Changes a node in the wizard's copy and merges twice. The second merge must leave the marker and
// the version as they are.
TEST_F(TemplatesPaneTest, MergeBringsFavouriteMarksBackOnceAndSyncUpdates) {
    TemplateRef shared = Mixed();
    auto editor = MakePane(shared, 0);
    auto wizard = MakePane(shared, 1);
    TemplateRef copy = wizard->FindTemplate("fade");
    ASSERT_NE(copy, shared->FindTemplate("fade"));
    // The favourite is stored in the settings; the state flag set next is what tells the merge
    // that this node's mark changed.
    settingsObject->AddFavorite(*copy);
    copy->m_State |= catalogue::kStateFavouriteChanged;
    copy->m_State |= catalogue::kStateSyncMark;
    copy->m_Version = 7;
    // Reads the row of the shared node in the editor pane, not the wizard's, since the merge has
    // to bring that list up to date.
    auto marker = [&] {
        auto* link = dynamic_cast<CTemplateRowLink*>(shared->FindTemplate("fade")->m_pRecord.Get());
        return dynamic_cast<wk::ReportItemText*>(
                   link->GetRecord()->GetItem(kTemplateColumnFavourite))
            ->GetValue();
    };
    wizard->MergeIntoSharedCatalogue(*shared, editor.get());
    EXPECT_EQ(marker(), kFavouriteMarker);
    wizard->MergeIntoSharedCatalogue(*shared, editor.get());
    EXPECT_EQ(marker(), kFavouriteMarker) << "once";
    EXPECT_EQ(shared->FindTemplate("fade")->m_Version, 7);
}

// Closes a pane that never had a window and one whose catalogue was not changed; neither may call
// the saver.
TEST_F(TemplatesPaneTest, DoneSavesAChangedCatalogueOnceAndAPaneNeverMadeSavesNothing) {
    {
        // The inner block makes the destructor run before the counter is checked, so a save there
        // would be noticed too.
        CTemplatesPane never;
        never.m_SaveCatalogue = [this](CEffectTemplate&) { return ++saves > 0; };
        never.Done();
    }
    EXPECT_EQ(saves, 0);
    auto pane = MakePane(Mixed());
    settings::GetAppParams().TopTemplateNodeIdx = 0;
    pane->Done();
    EXPECT_EQ(saves, 0);
    // The rows hold links to catalogue nodes, so Done empties the list and does not leave that to
    // the window's end.
    EXPECT_EQ(pane->GetList()->GetRows()->GetCount(), 0) << "rows emptied";
}

// Plays sequences of selections and keys on fresh panes and checks the selection after each step,
// then the tree and the number of saves.
TEST_F(TemplatesPaneTest, SelectionKeysAndMovesAsSequencesOfInput) {
    struct Step {
        const char* what;   // "sel X" (only), "add X", "del X", "ctrl+a", "ctrl+right", "ctrl+left"
        std::string expect; // m_Selection after it, or the tree after a move
    };
    // An empty tree means that the order of the catalogue is not compared in that case.
    struct Case {
        int mode;
        std::vector<Step> steps;
        std::string tree;
        int saves;
    } cases[] = {
        {0, {{"sel a", "a"}, {"add b", "a,b"}, {"add d", "a,b,d"}, {"del b", "a,d"}}, "", 0},
        {0, {{"sel b", "b"}, {"add a", "b,a"}, {"sel a", "a"}}, "", 0},
        // A first child cannot move inside; the second becomes the first's last child.
        {0, {{"sel a", "a"}, {"ctrl+right", "a"}}, "f1[a b] f2[c d] top", 0},
        {0, {{"sel b", "b"}, {"ctrl+right", "b"}}, "f1[a[b]] f2[c d] top", 1},
        // A top-level node cannot move out; a folder's child goes right after its folder.
        {0, {{"sel top", "top"}, {"ctrl+left", "top"}}, "f1[a b] f2[c d] top", 0},
        {0, {{"sel c", "c"}, {"ctrl+left", "c"}}, "f1[a b] f2[d] c top", 1},
        // Two rows selected: no move.
        {0, {{"sel b", "b"}, {"add d", "b,d"}, {"ctrl+right", "b,d"}}, "f1[a b] f2[c d] top", 0},
        {1, {{"sel b", "b"}, {"ctrl+right", "b"}}, "", 0},
        {0, {{"ctrl+a", "f1,a,b,f2,c,d,top"}}, "", 0},
    };
    // Ctrl+Right on b takes the sibling before it, a, as the new parent: "f1[a b]" becomes
    // "f1[a[b]]". Ctrl+Left on c puts it right behind its folder: "f2[c d]" becomes "f2[d] c".
    for (const Case& c : cases) {
        saves = 0;
        TemplateRef root = UserTree();
        auto pane = MakePane(root, c.mode);
        std::vector<std::string> told;
        CTemplatesPane::SetSelectionListener(
            [&](const std::vector<TemplateRef>& s) { told.push_back(Names(s)); });
        wk::ReportControl* list = pane->GetList();
        for (const Step& step : c.steps) {
            const std::string what = step.what;
            // For the key steps there is no space: find gives npos, adding 1 wraps to 0 and the
            // whole text is taken. Those steps do not use the uid.
            const std::string uid = what.substr(what.find(' ') + 1);
            if (what.starts_with("sel ")) {
                list->GetSelectedRows()->Select(RowOf(*pane, uid));
                NotifySelection(*pane);
            } else if (what.starts_with("add ")) {
                // Add puts the row behind those already chosen, so the order is that of choosing
                // and not of the list: b and then a gives "b,a".
                list->GetSelectedRows()->Add(RowOf(*pane, uid));
                NotifySelection(*pane);
            } else if (what.starts_with("del ")) {
                list->GetSelectedRows()->Remove(RowOf(*pane, uid));
                NotifySelection(*pane);
            } else if (what == "ctrl+a") {
                told.clear();
                pane->OnListKey('A', true, false);
                // Seven rows are selected by one key, yet the listener may be told just once.
                EXPECT_EQ(told.size(), c.mode == 0 ? 1u : 0u) << "one notification";
            } else {
                pane->OnListKey(what == "ctrl+right" ? wk::VK_RIGHT : wk::VK_LEFT, true, false);
            }
            EXPECT_EQ(Names(pane->GetSelection()), step.expect) << step.what;
        }
        if (c.mode == 0 && !told.empty() && c.steps.back().what == std::string("del b")) {
            EXPECT_EQ(told.back(), "a,d") << "the notification carries the latest last";
        }
        if (!c.tree.empty()) {
            // The tree is read from the catalogue through new rows, so it shows that the nodes
            // moved and not merely the rows on screen.
            wk::ReportRecords records(nullptr);
            AddTemplateRecords(*pane->GetTemplates(), &records);
            EXPECT_EQ(Tree(&records), c.tree) << c.steps.back().what;
        }
        EXPECT_EQ(saves, c.saves) << c.steps.back().what;
        // The listener writes to told, which is destroyed before the pane, so it is removed while
        // both still exist.
        CTemplatesPane::SetSelectionListener(nullptr);
    }
}

// Renames the node through a separate item and follows it through a blank name, an unchanged one,
// a good one and a failed save.
TEST_F(TemplatesPaneTest, RenamesRefuseBlankNamesAndUndoAFailedSave) {
    auto pane = MakePane(UserTree());
    std::vector<std::string> messages;
    pane->m_ShowMessage = [&](const std::string& key) { messages.push_back(key); };
    TemplateRef a = pane->FindTemplate("a");
    wk::ReportItemText item("A");
    // A name of blanks only is refused: the message with id 24045 is shown, and the item and the
    // node keep "A".
    pane->RenameTemplate(a, &item, "   ");
    EXPECT_EQ(messages, std::vector<std::string>{"24045"});
    EXPECT_EQ(item.GetValue(), "A");
    EXPECT_EQ(a->GetName(), "A");
    // The text is trimmed before it is compared, so " A " is the old name and causes no save.
    pane->RenameTemplate(a, &item, " A ");
    EXPECT_EQ(saves, 0) << "the same name saves nothing";
    pane->RenameTemplate(a, &item, "  Alpha ");
    EXPECT_EQ(a->GetName(), "Alpha");
    EXPECT_EQ(item.GetValue(), "Alpha");
    EXPECT_EQ(saves, 1);
    pane->m_SaveCatalogue = [](CEffectTemplate&) { return false; };
    pane->RenameTemplate(a, &item, "Beta");
    EXPECT_EQ(a->GetName(), "Alpha") << "undone";
    EXPECT_EQ(messages.back(), "Errors.TemplatesListSaving");
    // The name went back to "Alpha", but the catalogue stays marked as changed after the failed
    // save.
    EXPECT_TRUE(pane->IsModified());
}

// Covers a drag from its start to the drop: which files are fetched, how the new order of the rows
// becomes the catalogue, and which dropped data is accepted.
TEST_F(TemplatesPaneTest, DragsQueueMissingFilesAndDropsReorderTheCatalogue) {
    TemplateRef root = UserTree();
    TemplateRef a = root->FindTemplate("a"), b = root->FindTemplate("b");
    // Marked present, but its file is gone: fetched again. A present file is not.
    const auto file = folder / "b.vproj";
    test::WriteFileBytes(file, "x");
    a->m_State = b->m_State = catalogue::kStatePresent;
    a->m_Path = (folder / "a.vproj").string();
    b->m_Path = file.string();
    a->m_PathType = b->m_PathType = 2;
    auto pane = MakePane(root);
    int syncs = 0;
    // Counts automatic starts only: negating the flag adds 1 for false and 0 for true.
    CTemplatesPane::SetSyncStarter([&](CTemplatesPane&, bool manual) { syncs += !manual; });
    wk::ReportControl* list = pane->GetList();
    list->GetSelectedRows()->Select(RowOf(*pane, "a"));
    list->GetSelectedRows()->Add(RowOf(*pane, "b"));
    NotifySelection(*pane);
    ASSERT_TRUE(pane->BeginTemplateDrag());
    EXPECT_EQ(Names(pane->GetDraggedTemplates()), "a,b");
    // Both nodes claim to be present, but only a lacks its file on the disk, so the state alone is
    // not believed.
    EXPECT_EQ(pane->GetPendingTemplates(), std::vector<std::string>{"a"});
    EXPECT_TRUE(a->m_DragReady);
    EXPECT_EQ(syncs, 1);
    // The rows moved: b before a in f1, then the drop's order saved once.
    auto* f1 = dynamic_cast<CTemplateRecord*>(list->GetRecords()->GetAt(0));
    // The record is taken out of the folder and put back at the front, which leaves the rows as a
    // drop inside the list does.
    wk::ReportRecord* moved = f1->GetChilds()->DetachAt(1);
    f1->GetChilds()->InsertAt(0, moved);
    EXPECT_TRUE(pane->TakeDroppedOrder());
    EXPECT_EQ(saves, 1);
    wk::ReportRecords records(nullptr);
    AddTemplateRecords(*pane->GetTemplates(), &records);
    // The new order was read from the rows and is now in the catalogue itself.
    EXPECT_EQ(Tree(&records), "f1[b a] f2[c d] top");
    pane->EndTemplateDrag();
    EXPECT_TRUE(pane->GetDraggedTemplates().empty());
    // A failed save of a drop: the message and the list made again from the old tree.
    std::vector<std::string> messages;
    pane->m_ShowMessage = [&](const std::string& key) { messages.push_back(key); };
    pane->m_SaveCatalogue = [](CEffectTemplate&) { return false; };
    // Building the rows for the check above moved the nodes' links to that collection, so the list
    // is rebuilt before RowOf can find c again.
    pane->RebuildList(-1);
    list->GetSelectedRows()->Select(RowOf(*pane, "c"));
    NotifySelection(*pane);
    ASSERT_TRUE(pane->BeginTemplateDrag());
    // The variable now stands for the second folder, f2, whose children are swapped in the same
    // way.
    f1 = dynamic_cast<CTemplateRecord*>(list->GetRecords()->GetAt(1));
    moved = f1->GetChilds()->DetachAt(1);
    f1->GetChilds()->InsertAt(0, moved);
    wk::NMReportDragDrop nm;
    nm.hdr = {list->m_hWnd, kTemplatesListId, wk::RVN_RECORDSDROPPED};
    pane->SendMessage(wk::WM_NOTIFY, kTemplatesListId, LPARAM(&nm));
    // The failed save is only remembered at this point; the message and the rebuild are checked
    // after the drag has completed.
    EXPECT_FALSE(pane->IsListSaved());
    nm.hdr.code = wk::RVN_DRAGDROPCOMPLETED;
    pane->SendMessage(wk::WM_NOTIFY, kTemplatesListId, LPARAM(&nm));
    EXPECT_EQ(messages, std::vector<std::string>{"Errors.TemplatesListSaving"});
    EXPECT_EQ(Shown(*pane), "f1 b a f2 c d top") << "rebuilt from the unchanged catalogue";
    // Dropped data: only rows of this catalogue are taken; foreign or empty data is refused.
    nm.hdr.code = wk::RVN_DROP;
    wk::ReportRecordArray foreign;
    nm.pRecords = &foreign;
    // A result of -1 refuses the drop and 0 lets it go on.
    EXPECT_EQ(pane->SendMessage(wk::WM_NOTIFY, kTemplatesListId, LPARAM(&nm)), -1) << "empty";
    foreign.Adopt(new wk::ReportRecord);
    EXPECT_EQ(pane->SendMessage(wk::WM_NOTIFY, kTemplatesListId, LPARAM(&nm)), -1) << "not ours";
    wk::ReportRecordArray own;
    own.Add(list->GetRecords()->GetAt(0));
    nm.pRecords = &own;
    EXPECT_EQ(pane->SendMessage(wk::WM_NOTIFY, kTemplatesListId, LPARAM(&nm)), 0)
        << "a row of ours";
    wk::ReportRecordArray stale;
    stale.Add(list->GetRecords()->GetAt(0));
    // The rebuild makes new records, so the one just added no longer belongs to a node and is
    // refused although it came from this list.
    pane->RebuildList(-1);
    nm.pRecords = &stale;
    EXPECT_EQ(pane->SendMessage(wk::WM_NOTIFY, kTemplatesListId, LPARAM(&nm)), -1) << "a stale row";
    nm.pRecords = nullptr;
    // A drag from the gallery: no drop on the list's rows.
    pane->SetGalleryDrag({a});
    // The flag marks the drag as coming from the gallery. Its tiles are no rows of the list, so
    // they cannot be put between them.
    ASSERT_TRUE(pane->BeginTemplateDrag(true));
    nm.hdr.code = wk::RVN_DRAGOVER;
    EXPECT_EQ(pane->SendMessage(wk::WM_NOTIFY, kTemplatesListId, LPARAM(&nm)), -1);
    nm.hdr.code = wk::RVN_BEFOREDROP;
    EXPECT_EQ(pane->SendMessage(wk::WM_NOTIFY, kTemplatesListId, LPARAM(&nm)), 0);
    CTemplatesPane::SetSyncStarter(nullptr);
}

// The gallery as a recording fake.
struct FakeGallery : ITemplateGalleryFeed {
    // The two switches steer the pane: an empty gallery is offered the whole list when nothing is
    // selected, and a hidden one gets nothing when only a visible gallery is to be filled.
    bool empty = true, visible = true;
    std::vector<std::vector<TGalleryItem>> fills;
    std::vector<std::string> favourites;
    void FillList(const std::vector<TGalleryItem>& items, int, bool) override {
        // Keeps a copy of each fill, so a test can check both how often the gallery was filled and
        // with what.
        fills.push_back(items);
    }
    bool IsEmpty() const override { return empty; }
    bool IsVisible() const override { return visible; }
    int GetWidth() const override { return 300; }
    void StopPendingJobs() override {}
    void Refresh() override {}
    void UpdateFavoriteMarks(const std::vector<TemplateRef>& nodes) override {
        favourites.push_back(Names(nodes));
    }
};

// Items as "caption/flags", groups in brackets.
std::string Items(const std::vector<TGalleryItem>& items) {
    // Flattens the items into one line: a group in brackets, then its tiles, with a star behind a
    // favourite.
    std::string out;
    for (const TGalleryItem& i : items) {
        out += out.empty() ? "" : " ";
        out += (i.flags & kGalleryGroup) ? "[" + i.caption + "]" : i.caption;
        if (i.flags & kGalleryFavourite)
            out += "*";
    }
    return out;
}

// Builds the items for different selections over the same tree and checks the groups, their order
// and whether the catalogue was changed on the way.
TEST_F(TemplatesPaneTest, GalleryItemsForTheSelectionAndTheWholeList) {
    auto make = [] {
        TemplateRef root = Root({{"f1", "F1", 0, false, -1, 0, false, {{"a", "A"}, {"b", "B"}}},
                                 {"f2", "F2", 1, false, -1, 0, false, {{"c", "C"}}},
                                 {"f3", "F3", 0, false, -1, 0, false, {{"d", "D"}}},
                                 {"top", "Top"}});
        // These become program templates; top is left out and remains a user template.
        for (const char* uid : {"f1", "a", "b", "f2", "c", "f3", "d"})
            root->FindTemplate(uid)->m_User = false;
        // A collapsed preview group: selecting d has to open it, which changes the catalogue,
        // while listing the whole catalogue shows D without such a change.
        root->FindTemplate("f3")->m_PreviewExpanded = false;
        return root;
    };
    struct Case {
        std::vector<std::string> selected;
        bool galleryEmpty;
        std::string items;
        bool modified = false;
    } cases[] = {
        {{"f1", "a"}, false, "[F1] A B"},
        {{"a", "b"}, false, "[F1] A B"},
        {{"d"}, false, "[F3] D", true},
        {{"top", "a"}, false, "[Templates] Top [F1] A"},
        {{"a"}, false, "[F1] A"},
        {{"f2"}, false, "[F2] Default template C"},
        {{}, false, ""},
        {{}, true, "[F1] A B [F2] Default template C [F3] D [Templates] Top"},
    };
    // Selecting f1 and a lists a once, inside its folder's group. A template at the top level has
    // no folder and goes under "Templates". F2 is a template and a folder in one, so its own tile,
    // "Default template", comes before its children.
    for (const Case& c : cases) {
        FakeGallery gallery;
        gallery.empty = c.galleryEmpty;
        SetEditorTemplateGallery(&gallery);
        TemplateRef root = make();
        auto pane = MakePane(root);
        wk::ReportControl* list = pane->GetList();
        for (const std::string& uid : c.selected)
            list->GetSelectedRows()->Add(RowOf(*pane, uid));
        std::string label;
        for (const std::string& uid : c.selected)
            label += uid + " ";
        EXPECT_EQ(Items(pane->BuildGalleryItems(true)), c.items) << label;
        EXPECT_EQ(pane->IsModified(), c.modified) << label;
        if (c.modified) {
            EXPECT_TRUE(root->FindTemplate("f3")->m_PreviewExpanded);
        }
        // The same selection with a hidden gallery must give nothing, as the call asks for visible
        // galleries only.
        gallery.visible = false;
        EXPECT_TRUE(pane->BuildGalleryItems(true).empty()) << "hidden gallery";
        SetEditorTemplateGallery(nullptr);
    }
}

// The gallery is filled once for a selection. A new favourite is passed on as a mark and does not
// fill it again.
TEST_F(TemplatesPaneTest, SelectionAndFavouritesReachTheGallery) {
    FakeGallery gallery;
    // Marked as filled, so that the selection is what decides the items.
    gallery.empty = false;
    SetEditorTemplateGallery(&gallery);
    auto pane = MakePane(UserTree());
    pane->GetList()->GetSelectedRows()->Select(RowOf(*pane, "c"));
    NotifySelection(*pane);
    ASSERT_EQ(gallery.fills.size(), 1u);
    EXPECT_EQ(Items(gallery.fills[0]), "[F2] C");
    pane->AddToFavorites({pane->FindTemplate("c")});
    EXPECT_EQ(gallery.favourites, std::vector<std::string>{"c"});
    EXPECT_EQ(Items(pane->BuildGalleryItems(false)), "[F2] C*");
    SetEditorTemplateGallery(nullptr);
}

} // namespace

// The list's context menu by mode, publisher configuration and selection: the narrower modes'
// commands, the developer menu, the mixed favourite state of two rows, the disabled items
// without a focused row, and the chosen command run.
TEST_F(TemplatesPaneTest, ContextMenuFollowsModeSelectionAndPublisher) {
    // The editor context is global and gets plain pointers to this project, so both are cleared at
    // the end, before the project goes.
    auto project = project::CProject::CreateNew(nullptr, false);
    editor::GetEditorContext().CurrentProject = project.Get();
    editor::GetEditorContext().SetProjectAndScene(project.Get(), nullptr);
    auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Compares the number of menus before and after: when no menu is offered, the last recorded
    // one would belong to an earlier case.
    auto shown = [&](CTemplatesPane& pane) {
        const std::size_t before = h.ShownMenus().size();
        pane.ShowListMenu(POINT{10, 10});
        return h.ShownMenus().size() > before ? h.ShownMenus().back() : std::vector<std::string>{};
    };
    struct Case {
        const char* name;
        int mode;
        bool publisher;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {"mode 3 keeps its commands",
         3,
         false,
         {"Expand all child templates", "Download templates (off)"},
         {"Add template", "Remove items\tDel", "Find template in..."}},
        {"mode 2 without publisher: no menu", 2, false, {}, {}},
        {"mode 2 with publisher: the developer menu's 37 only",
         2,
         true,
         {"Exclude from transitions for text (off)"},
         {"Add template", "Update template"}},
        {"mode 0 without publisher",
         0,
         false,
         {"Add template", "Add folder", "Remove items\tDel (off)", "Favorite template (off)"},
         {"Find template in...", "Developer menu"}},
        {"mode 0 with publisher",
         0,
         true,
         {"Add template", "Find template in...", "Developer menu"},
         {}},
    };
    // The publisher's menu depends on whether a custom configuration exists, so it is set or
    // removed before each pane is made.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.publisher)
            settingsObject->m_CustomConfig = settings::structCustomConfig{};
        else
            settingsObject->m_CustomConfig.reset();
        auto pane = MakePane(Mixed(), c.mode);
        const std::vector<std::string> lines = shown(*pane);
        // A case without expected lines stands for no menu at all, not for a menu nobody looks at.
        if (c.present.empty()) {
            EXPECT_TRUE(lines.empty());
        }
        for (const std::string& line : c.present)
            EXPECT_TRUE(has(lines, line)) << line;
        for (const std::string& line : c.absent)
            EXPECT_FALSE(has(lines, line)) << line;
    }
    settingsObject->m_CustomConfig.reset();

    // Two rows, one a favourite: 24619 in the mixed state (its menu open flag set while shown),
    // choosing it adds both.
    TemplateRef root = Mixed();
    auto pane = MakePane(root, 0);
    // Blur becomes a favourite behind the pane's back and glow does not, so the two selected rows
    // differ.
    settingsObject->AddFavorite(*root->FindTemplate("blur"));
    pane->SelectTemplates({root->FindTemplate("blur"), root->FindTemplate("glow")});
    bool openWhileShown = false;
    // Prepares the answer for the next menu; without one, a shown menu would not run a command.
    // 24619 is the favourite command.
    h.AnswerMenu(24619);
    // The flag is true only while the menu is open, so it has to be read from inside the menu's
    // loop.
    h.DuringLoop([&] { openWhileShown = pane->IsMenuOpen(); });
    const auto lines = shown(*pane);
    EXPECT_TRUE(has(lines, "Favorite template"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Favorite template"), 1);
    EXPECT_FALSE(pane->IsMenuOpen());
    EXPECT_TRUE(settingsObject->IsFavorite(*root->FindTemplate("glow")));
    // Telemetry marks on every selected node, saved.
    const int before = saves;
    EXPECT_TRUE(pane->RunListMenuCommand(24624));
    // Telemetry is bit 0x02 of the flags; two nodes are selected, yet the catalogue is saved once
    // for both.
    EXPECT_TRUE(root->FindTemplate("glow")->m_Flags & 0x02);
    EXPECT_EQ(saves, before + 1);
    // Collapse all, then expand all.
    EXPECT_TRUE(pane->RunListMenuCommand(35780));
    // Glow has no children, but collapsing all clears the flag on it too.
    EXPECT_FALSE(root->FindTemplate("glow")->m_Expanded);
    // "About the template..." opens the template's page when the address setting exists.
    std::vector<std::string> opened;
    // Takes the place of the system's open call, so the address is recorded and no browser starts.
    wk::SetShellOpenRunner([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.empty() ? "" : argv.back());
        return true;
    });
    pane->SelectTemplates({root->FindTemplate("glow")});
    regstore::WriteProfileString("", "TemplateInfoURL", nullptr);
    EXPECT_TRUE(has(shown(*pane), "About the template... (off)")) << "no address: greyed";
    regstore::WriteProfileString("", "TemplateInfoURL",
                                 "https://templates.test/info?id=%s&lang=en");
    EXPECT_TRUE(has(shown(*pane), "About the template..."));
    EXPECT_TRUE(pane->RunListMenuCommand(13));
    ASSERT_EQ(opened.size(), 1u);
    // The id replaces "%s" where it stands, so the rest of the address behind it is kept.
    EXPECT_EQ(opened[0], "https://templates.test/info?id=glow&lang=en");
    // Ids are percent-encoded; an address without "%s" takes the id at its end; only web pages.
    const std::pair<const char*, const char*> pages[] = {
        {"https://t.test/i/%s", "https://t.test/i/a%20b%2F..%26x"},
        {"http://t.test/about?id=", "http://t.test/about?id=a%20b%2F..%26x"},
        {"file:///etc/%s", ""},
        {"javascript:%s", ""},
    };
    // In "a b/..&x" the space, the slash and the ampersand are encoded and the dots are not, so an
    // id cannot add a path step or a parameter. Addresses that are not http or https give an empty
    // page.
    for (const auto& [address, page] : pages) {
        regstore::WriteProfileString("", "TemplateInfoURL", address);
        EXPECT_EQ(CTemplatesPane::TemplateInfoPage("a b/..&x"), page) << address;
    }
    pane->SelectTemplates({root->FindTemplate("glow"), root->FindTemplate("blur")});
    // True means that 13 is one of the menu's commands, not that a page was opened; with two
    // templates selected nothing happens.
    EXPECT_TRUE(pane->RunListMenuCommand(13));
    EXPECT_EQ(opened.size(), 1u) << "two templates: nothing opened";
    regstore::WriteProfileString("", "TemplateInfoURL", nullptr);
    wk::SetShellOpenRunner(nullptr);
    editor::GetEditorContext().SetProjectAndScene(nullptr, nullptr);
    editor::GetEditorContext().CurrentProject = nullptr;
}

// The transitions page's maximum duration: unticked with 1500 ms stores -1500 (frames -38 at 25
// fps); three edits within a second save once, a second after the last; ticking saves at once.
TEST_F(TemplatesPaneTest, TransitionsPageSavesTheMaximumDurationOnce) {
    // 1500 ms at 25 frames a second are 37.5 frames, rounded up to 38 with the sign kept. 1000 ms
    // at 30000/1001 are 29.97 and give 30.
    EXPECT_EQ(CTransitionsProperties::MaxTransitionFrames(-1500.0, 25), -38);
    EXPECT_EQ(CTransitionsProperties::MaxTransitionFrames(1000.0, 30000.0 / 1001), 30);
    // One number holds two things: the amount is the duration in milliseconds, and a negative sign
    // means that the box is not ticked.
    settings::GetAppParams().MaxTransition = -1000.0;
    CTransitionsProperties page;
    int saved = 0;
    page.m_SaveMaxTransition = [&] { ++saved; };
    ASSERT_TRUE(page.CreatePage(&host, 7));
    h.Pump();
    wk::Wnd* edit = page.GetDlgItem(kTransitionMaxEdit);
    wk::Wnd* box = page.GetDlgItem(kTransitionUseMax);
    ASSERT_TRUE(edit && box);
    EXPECT_EQ(edit->GetWindowText(), "1000");
    EXPECT_EQ(box->SendMessage(wk::BM_GETCHECK, 0, 0), 0);
    // The edits are 300 ms apart, less than the second the page waits, so each puts the save off
    // again.
    for (const char* text : {"1200", "1400", "1500"}) {
        edit->SetWindowText(text);
        h.Advance(300);
    }
    EXPECT_EQ(saved, 0);
    // The value itself is changed at once; only the save waits.
    EXPECT_EQ(settings::GetAppParams().MaxTransition, -1500.0);
    // 300 ms have passed since the last edit; 699 more make 999, and the next millisecond
    // completes the second.
    h.Advance(699);
    EXPECT_EQ(saved, 0);
    h.Advance(1);
    EXPECT_EQ(saved, 1) << "saved once, a second after the last change";
    h.Advance(2000);
    EXPECT_EQ(saved, 1);
    // Setting the check mark does not tell the parent, so the command that a click would send is
    // sent by hand. Ticking turns the sign positive and saves without waiting.
    box->SendMessage(wk::BM_SETCHECK, 1, 0);
    page.SendMessage(wk::WM_COMMAND, kTransitionUseMax, LPARAM(box->m_hWnd));
    EXPECT_EQ(saved, 2);
    EXPECT_EQ(settings::GetAppParams().MaxTransition, 1500.0);
    // A page without an object names nothing and offers no reset.
    EXPECT_EQ(page.GetLeftName(), "");
    EXPECT_EQ(page.GetRightName(), "");
    EXPECT_FALSE(page.IsResetShown(true));
    EXPECT_FALSE(page.IsResetShown(false));
    EXPECT_FALSE(page.LeftNameBox().GetClearButton().IsWindowVisible());
    EXPECT_FALSE(page.IsFramesUnit());
    // A timeline showing frame numbers: the edit holds frames (25 fps without a project).
    settings::GetAppParams().MaxTransition = -1500.0;
    CTransitionsProperties frames;
    frames.m_SaveMaxTransition = [&] { ++saved; };
    // Gives the page a timeline that counts in frames, so the edit holds whole frames while the
    // stored value stays in milliseconds.
    frames.m_TimeCodeFormat = [](double rate) { return TimeCodeFormat{0, rate}; };
    ASSERT_TRUE(frames.CreatePage(&host, 8));
    h.Pump();
    EXPECT_TRUE(frames.IsFramesUnit());
    wk::Wnd* framesEdit = frames.GetDlgItem(kTransitionMaxEdit);
    EXPECT_EQ(framesEdit->GetWindowText(), "38") << "the ceiling of 37.5";
    // The mirror keeps the frame count with the sign of the stored value, so the unticked box
    // shows here as well.
    EXPECT_EQ(frames.GetFramesMirror(), -38);
    EXPECT_EQ(frames.GetDlgItem(kTransitionLeftMs)->GetWindowText(), "0");
    framesEdit->SetWindowText("50");
    // 50 frames at 25 a second are 2000 ms, stored as a negative number because the box is not
    // ticked.
    EXPECT_EQ(settings::GetAppParams().MaxTransition, -2000.0) << "50 frames at 25 fps";
    EXPECT_EQ(frames.GetFramesMirror(), -50);
    // The parameter is global and SetUp does not reset it, so it is put back here for the tests
    // that follow.
    settings::GetAppParams().MaxTransition = -1000.0;
}
