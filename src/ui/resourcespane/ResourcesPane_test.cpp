// The resources pane on the headless backend over a real library of test kinds: its sixteen columns
// and view modes, the rows the library's events make, the search filter's timing, the selection
// of group rows and drags, the header menu's commands and the imports' messages.
#include "ui/resourcespane/ResourcesPane.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/editorcontext/EditorContext.h"
#include "model/library/LibraryTestSupport.h"
#include "platform/registry/Profile.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/scene/SceneAdding.h"
#include "ui/uihelpers/MenuResource.h"

namespace {

using namespace qc;
using namespace qc::ui;

// The main window answering the message boxes from a list (then Yes) and recording their ids.
struct AnsweringMain : editor::IEditorWindow, editor::IContextMainWindow {
    // Each box takes the front entry, so a case must list its answers in the order the boxes
    // appear. The values are message box results: 6 is Yes, 7 is No.
    std::vector<int> answers;
    // One entry for each box, as key, decimal flags and argument joined by slashes, such as
    // "24006/518/bad.wav".
    std::vector<std::string> shown;
    int commandBars = 0;
    int MessageBoxKey(const std::string& key, unsigned flags, const std::string& arg) override {
        shown.push_back(key + "/" + std::to_string(flags) + "/" + arg);
        // With no answer left the box says Yes, so an unplanned box does not stop an import; it
        // still shows up in the recorded list.
        if (answers.empty())
            return 6;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void UpdateCommandBars() override { ++commandBars; }
};

class ResourcesPaneTest : public ::testing::Test {
protected:
    // The view mode and the stored layouts live outside the fixture and outlast a test, so they
    // are reset here rather than trusted from the test before.
    void SetUp() override {
        h.SetDpi(96);
        settings::GetAppParams().ResourcePaneMode = 0;
        settings::GetAppParams().LayerNameEditOnClick = 0;
        // A failed assertion here returns from SetUp at once and the test body is skipped, but
        // TearDown still runs.
        ASSERT_TRUE(host.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 1200, 800}, nullptr, 0));
        // The context keeps a plain pointer to a member of this fixture, so TearDown has to clear
        // it before the fixture is destroyed.
        editor::GetEditorContext().MainWindow = &main;
        ForgetLayouts();
    }
    // Overwrites the saved state of both view modes with nothing, so that the next pane starts
    // from the default column widths. Done and SetViewMode save layouts, so this is also needed
    // between two panes of one test.
    static void ForgetLayouts() {
        for (const char* section : {"ResourcesPane0", "ResourcesPane1"})
            regstore::WriteProfileBinary(section, "State", nullptr, 0);
    }
    void TearDown() override {
        editor::GetEditorContext().MainWindow = nullptr;
        h.SetDpi(96);
    }
    // Makes a shown pane of fixed size and handles its pending messages before returning it. The
    // caller ends with Done, which stops the timer and takes the proxy off the list, before the
    // pointer is released.
    std::unique_ptr<CResourcesPane> MakePane() {
        auto pane = std::make_unique<CResourcesPane>();
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_TRUE(pane->CreatePane(&host));
        pane->MoveWindow(RECT{0, 0, 1100, 700});
        pane->ShowWindow(wk::SW_SHOW);
        h.Pump();
        return pane;
    }
    // The name and the MD5 are set before the insertion, because inserting raises the library's
    // event and the pane may build a row from the resource at that moment. Using the name for both
    // gives differently named resources different hashes.
    ResourceObjectRef Add(int kind, const std::string& name) {
        auto r = ResourceObjectRef::Adopt(new libtest::CTestKind(library, kind));
        r->m_strFileName = name;
        r->m_strMD5 = name;
        library->InsertResource(r);
        return r;
    }
    // Each row as "[group]" or its resource's name.
    static std::vector<std::string> Shown(CResourcesPane& pane) {
        // The rows are read in display order and group rows count as entries, so two groups
        // holding three resources give a size of 5.
        std::vector<std::string> out;
        wk::ReportRows* rows = pane.GetList()->GetRows();
        for (int i = 0; i < rows->GetCount(); ++i) {
            wk::ReportRow* row = rows->GetAt(i);
            if (row->IsGroupRow())
                out.push_back("[" + row->GetGroupRecord()->GetCaption() + "]");
            else if (ResourceObjectRef r = FindRowResource(pane.GetLibrary(), row))
                out.push_back(r->m_strFileName);
            else
                out.push_back("?");
        }
        return out;
    }
    // The row is valid only until the list makes its rows again, so it is looked up anew after
    // each change instead of being kept.
    wk::ReportRow* RowOf(CResourcesPane& pane, const ResourceObjectRef& r) {
        return FindResourceRow(pane.GetList(), r.Get());
    }

    // Members are destroyed in reverse order: the library goes first and the headless backend
    // last, after the host window that was created on it. A test's pane is a local and is gone
    // before any of them.
    wk::test::Harness h;
    wk::Wnd host;
    AnsweringMain main;
    libtest::TestKinds kinds;
    std::shared_ptr<CResourceLibrary> library = CResourceLibrary::Create(nullptr, nullptr, nullptr);
};

TEST_F(ResourcesPaneTest, SixteenColumnsAtEachDpiAndViewModesWithTheirLayouts) {
    struct Case {
        int dpi;
        int title, thumbnail, thumbnailMin, idMin;
    };
    // Twice the DPI doubles every size: the title goes from 200 to 400, the thumbnail from 54 to
    // 108, and the minimum widths from 52 to 104 and from 17 to 34.
    for (const Case& c : {Case{96, 200, 54, 52, 17}, Case{192, 400, 108, 104, 34}}) {
        h.SetDpi(c.dpi);
        // The previous round's Done saved its widths; without this the 192 DPI pane could load
        // those made for 96.
        ForgetLayouts();
        auto pane = MakePane();
        ResourceColumnTable& columns = pane->GetColumns();
        ASSERT_EQ(pane->GetList()->GetColumns()->GetCount(), kResourceColumnCount);
        for (int i = 0; i < kResourceColumnCount; ++i) {
            ASSERT_NE(columns[size_t(i)], nullptr);
            // The table is indexed by the column constants, and kResourceColumnItem turns such an
            // index into the position of the list's column and of the record's item. Both
            // directions are checked, since cells are looked up through the same mapping.
            EXPECT_EQ(columns[size_t(i)]->GetItemIndex(), kResourceColumnItem[i]);
            EXPECT_EQ(pane->GetList()->GetColumns()->GetAt(kResourceColumnItem[i]),
                      columns[size_t(i)]);
        }
        EXPECT_EQ(columns[kColumnTitle]->GetWidth(), c.title) << c.dpi;
        EXPECT_EQ(columns[kColumnThumbnail]->GetWidth(), c.thumbnail);
        EXPECT_EQ(columns[kColumnThumbnail]->GetMinWidth(), c.thumbnailMin);
        EXPECT_EQ(columns[kColumnID]->GetMinWidth(), c.idMin);
        EXPECT_FALSE(columns[kColumnThumbnail]->IsSortable());
        EXPECT_EQ(columns[kColumnID]->GetAlignment(),
                  wk::kReportAlignCenter | wk::kReportAlignVCenter);
        // The list starts grouped by Type, though that column is hidden in thumbnail mode; this is
        // where group rows such as "[Videos]" come from.
        EXPECT_EQ(pane->GetList()->GetColumns()->GetGroupsOrder(),
                  (std::vector<wk::ReportColumn*>{columns[kColumnType]}));
        pane->Done();
    }
    h.SetDpi(96);
    ForgetLayouts();
    auto pane = MakePane();
    ResourceColumnTable& columns = pane->GetColumns();
    // The captions come from menu 225.
    EXPECT_EQ(columns[kColumnFileName]->GetCaption(), "File name");
    EXPECT_EQ(columns[kColumnAudioBitrate]->GetCaption(), "Audio bitrate");

    pane->SetLibrary(library.get());
    // Thirty resources over three kinds make 33 rows with the group rows, enough for the shortened
    // list to scroll.
    for (int i = 0; i < 30; ++i)
        Add(i % 3, "clip" + std::to_string(i));
    EXPECT_FALSE(columns[kColumnID]->IsVisible());
    EXPECT_TRUE(columns[kColumnThumbnail]->IsVisible());
    // The list mode's layout keeps the Title narrower; the top row stays.
    pane->GetList()->MoveWindow(RECT{0, 0, 1100, 200});
    pane->GetList()->SetTopRow(5);
    // The position is read back instead of taken as 5, since the list decides which row it can
    // really put on top.
    const int top = pane->GetList()->GetTopRowIndex();
    pane->SetViewMode(1);
    EXPECT_EQ(settings::GetAppParams().ResourcePaneMode, 1);
    EXPECT_TRUE(columns[kColumnID]->IsVisible());
    EXPECT_TRUE(columns[kColumnType]->IsVisible());
    EXPECT_FALSE(columns[kColumnThumbnail]->IsVisible());
    EXPECT_EQ(pane->GetList()->GetTopRowIndex(), top);
    // The width is changed in list mode only. Going to thumbnails must bring back 200 and
    // returning must bring back 120, which shows that each mode keeps a layout of its own.
    columns[kColumnTitle]->SetWidth(120);
    pane->SetViewMode(0);
    EXPECT_FALSE(columns[kColumnID]->IsVisible());
    EXPECT_EQ(columns[kColumnTitle]->GetWidth(), 200);
    EXPECT_EQ(pane->GetList()->GetTopRowIndex(), top);
    pane->SetViewMode(1);
    EXPECT_EQ(columns[kColumnTitle]->GetWidth(), 120);
    std::vector<BYTE> bytes;
    // Done has not run for this pane yet, so the mode switches alone must have saved both layouts.
    EXPECT_TRUE(regstore::GetProfileBinary("ResourcesPane0", "State", &bytes));
    EXPECT_TRUE(regstore::GetProfileBinary("ResourcesPane1", "State", &bytes));
    pane->SetViewMode(0);
    pane->Done();
}

TEST_F(ResourcesPaneTest, LibraryEventsReachTheCurrentListOnlyAndNothingAfterDone) {
    auto pane = MakePane();
    // Added before the pane knows the library, so this row comes from the rebuild in SetLibrary;
    // the later ones come from events.
    Add(2, "beach.mp4");
    pane->SetLibrary(library.get());
    EXPECT_EQ(Shown(*pane), (std::vector<std::string>{"[Videos]", "beach.mp4"}));
    ResourceObjectRef song = Add(1, "song.wav");
    Add(0, "logo.png");
    // The groups stand in the order Images, Sounds, Videos, although the sound was added before
    // the image and the video before both.
    EXPECT_EQ(Shown(*pane), (std::vector<std::string>{"[Images]", "logo.png", "[Sounds]",
                                                      "song.wav", "[Videos]", "beach.mp4"}));
    // The song was the only sound, so its group row has to disappear with it.
    library->RemoveResource(song);
    EXPECT_EQ(Shown(*pane),
              (std::vector<std::string>{"[Images]", "logo.png", "[Videos]", "beach.mp4"}));

    // Another project's library: the old one's additions make no rows.
    auto other = CResourceLibrary::Create(nullptr, nullptr, nullptr);
    pane->SetLibrary(other.get());
    // The proxy has left the first library, so nothing listens to that library's events any more.
    EXPECT_EQ(library->GetEventor()->IsReady(library.get()), false);
    Add(2, "old.mp4");
    EXPECT_EQ(Shown(*pane), std::vector<std::string>{});
    pane->SetLibrary(library.get());
    // Setting the library again rebuilds from its present content, including old.mp4 added while
    // it was not shown: two group rows plus logo.png, beach.mp4 and old.mp4 make 5.
    EXPECT_EQ(Shown(*pane).size(), 5u);

    // After Done the list stays as it is whatever the library does.
    pane->Done();
    EXPECT_EQ(pane->GetList()->GetRows()->GetCount(), 0);
    Add(2, "late.mp4");
    library->RemoveAllResources();
    EXPECT_EQ(pane->GetList()->GetRows()->GetCount(), 0);
    // The records are checked as well as the rows, because a record added without a new Populate
    // would not show in the row count.
    EXPECT_EQ(pane->GetList()->GetRecords()->GetCount(), 0);
}

TEST_F(ResourcesPaneTest, RowCellsAndTitlesInBothModes) {
    auto pane = MakePane();
    pane->SetLibrary(library.get());
    ResourceObjectRef clip = Add(2, "beach.mp4");
    ResourceObjectRef sound = Add(1, "song.wav");
    CResourcesLibraryProxy& proxy = pane->GetProxy();
    // Fixed unit texts keep the expected titles independent of the language strings.
    proxy.SetSuffixes(" fps", " kbps", " Hz", " Mb");
    // In thumbnail mode the title starts with the resource's ID, here 2 because the sound was
    // added second. List mode has an ID column, so there the title is the bare name.
    EXPECT_EQ(proxy.MakeTitleText(*sound), "#2, song.wav");
    // A video whose size is known (0 by 0 for the test kind) shows it on a second line.
    EXPECT_EQ(proxy.MakeTitleText(*clip, std::string("Camera 1")), "Camera 1\n#1, 0x0 x 0 fps");
    // The mode is set without SetViewMode, which shows that the title text follows the setting at
    // the time of the call.
    settings::GetAppParams().ResourcePaneMode = 1;
    EXPECT_EQ(proxy.MakeTitleText(*sound), "song.wav");
    settings::GetAppParams().ResourcePaneMode = 0;
    // A sound knows no size, resolution or frame rate: those cells stay empty.
    wk::ReportRecord* row = RowOf(*pane, sound)->GetRecord();
    for (int column : {kColumnFileSize, kColumnResolution, kColumnFramerate, kColumnVideoBitrate})
        EXPECT_EQ(wk::GetReportItemText(row->GetItem(kResourceColumnItem[column])), "") << column;
    EXPECT_EQ(wk::GetReportItemText(row->GetItem(kResourceColumnItem[kColumnID])), "2");

    // Thumbnail picture widths: 1920x1080 is 57, clamped to 50; 1x100 is the minimum 2.
    EXPECT_EQ(ThumbnailPictureWidth(1920.0 / 1080.0), 50);
    EXPECT_EQ(ThumbnailPictureWidth(1.0 / 100.0), 2);
    // The width is the aspect ratio times the height of 32, so a square picture gives 32, while 1
    // by 100 gives 0.32 and is raised to the minimum.
    EXPECT_EQ(ThumbnailPictureWidth(1.0), 32);
    gfx::Image red(4, 4);
    red.Fill(0xFFFF0000);
    // A picture 2 wide in a cell 50 wide starts at (50 - 2) / 2 = 24, so columns 24 and 25 are red
    // and their neighbours 23 and 26 stay black. The corner pixel belongs to the grey frame.
    const gfx::Image cell = DrawThumbnailCell(red, 50, 32, 2);
    EXPECT_EQ(cell.GetPixel(0, 0), 0xFF808080u);
    EXPECT_EQ(cell.GetPixel(1, 1), 0xFF000000u);
    EXPECT_EQ(cell.GetPixel(24, 16), 0xFFFF0000u);
    EXPECT_EQ(cell.GetPixel(25, 16), 0xFFFF0000u);
    EXPECT_EQ(cell.GetPixel(23, 16), 0xFF000000u);
    EXPECT_EQ(cell.GetPixel(26, 16), 0xFF000000u);

    // Two LUTs share one picture; a thumbnail that cannot be made is tried again next time.
    ResourceObjectRef lutA = Add(5, "a.cube"), lutB = Add(5, "b.cube");
    const int a = proxy.GetThumbnailIndex(*lutA);
    EXPECT_EQ(proxy.GetThumbnailIndex(*lutB), a);
    const int made = proxy.GetThumbnailsMade();
    EXPECT_EQ(proxy.GetThumbnailIndex(*clip), -1) << "a clip without a stored thumbnail";
    EXPECT_EQ(proxy.GetThumbnailIndex(*clip), -1);
    EXPECT_EQ(proxy.GetThumbnailsMade(), made);
    // A failure leaves no cache entry; a stored -1 would keep the clip without a picture even
    // after its thumbnail became available.
    EXPECT_FALSE(proxy.GetThumbnailCache().count(clip->GetThumbnailKey()));
    pane->Done();
}

TEST_F(ResourcesPaneTest, SearchFiltersOnce600msAfterTheLastKeyKeepingMatchingSelection) {
    auto pane = MakePane();
    pane->SetLibrary(library.get());
    ResourceObjectRef beach = Add(2, "beach.mp4"), bay = Add(2, "bay.mp4"), song = Add(1, "song");
    pane->SelectResources({beach, song});
    ASSERT_EQ(pane->GetSelectedResources().size(), 2u);
    wk::Edit& edit = pane->GetSearchBox().GetEdit();
    pane->GetSearchBox().SetFocus();
    int populates = 0;
    const size_t before = Shown(*pane).size();
    // Each key restarts the timer. The last is typed 400 ms after the first and the loop ends 100
    // ms later, so the next 400 ms reach only 500 after the last key, and the final 100 complete
    // the 600. A timer that was not restarted would fire too early and fail the checks in between.
    for (char c : std::string("beach")) {
        h.Type(std::string(1, c), edit.m_hWnd);
        h.Advance(100);
        EXPECT_EQ(Shown(*pane).size(), before) << "not yet, after " << c;
        ++populates;
    }
    EXPECT_TRUE(pane->IsFilterTimerRunning());
    h.Advance(400);
    EXPECT_EQ(Shown(*pane).size(), before);
    h.Advance(100);
    EXPECT_FALSE(pane->IsFilterTimerRunning());
    EXPECT_EQ(Shown(*pane), (std::vector<std::string>{"[Videos]", "beach.mp4"}));
    // The song was selected too, but its row is filtered out and so leaves the selection.
    EXPECT_EQ(pane->GetSelectedResources(), (std::vector<ResourceObjectRef>{beach}));
    // Rows added later are filtered too.
    Add(2, "beach2.mp4");
    Add(2, "other.mp4");
    // One group row, beach.mp4 and beach2.mp4; other.mp4 does not match the filter still in force.
    EXPECT_EQ(Shown(*pane).size(), 3u);
    (void)bay;
    (void)populates;
    pane->Done();
}

TEST_F(ResourcesPaneTest, GroupRowsStandForTheirResourcesAndDragsCarryEachOnce) {
    auto pane = MakePane();
    pane->SetLibrary(library.get());
    ResourceObjectRef v1 = Add(2, "a.mp4"), v2 = Add(2, "b.mp4"), img = Add(0, "c.png");
    wk::ReportControl* list = pane->GetList();
    // The videos' group row and a video: each resource once, the group's children first.
    wk::ReportRow* videos = RowOf(*pane, v1)->GetParentRow();
    ASSERT_TRUE(videos && videos->IsGroupRow());
    // Select starts a new selection and the two Add calls extend it: image, group, second video.
    // The group expands to v1 and v2, so the second video's own row adds nothing and the result is
    // img, v1, v2.
    list->GetSelectedRows()->Select(RowOf(*pane, img));
    list->GetSelectedRows()->Add(videos);
    list->GetSelectedRows()->Add(RowOf(*pane, v2));
    pane->SendMessage(wk::WM_NOTIFY, kResourcesListId, 0); // no header: nothing
    EXPECT_EQ(pane->GetSelectedResources(), (std::vector<ResourceObjectRef>{img, v1, v2}));
    // A collapsed group still stands for its resources.
    videos->GetRecord()->SetExpanded(FALSE);
    list->Populate();
    EXPECT_EQ(pane->GetSelectedResources(), (std::vector<ResourceObjectRef>{img, v1, v2}));
    // Populate has made the rows again, so the old pointer must not be used any longer.
    videos = nullptr;
    list->GetRows()->GetAt(0)->GetRecord()->SetExpanded(TRUE);
    for (int i = 0; i < list->GetRows()->GetCount(); ++i)
        list->GetRows()->GetAt(i)->GetRecord()->SetExpanded(TRUE);
    // The steps below look up the videos' rows, which exist only while their group is expanded.
    list->Populate();

    // A drag of two videos with their group row selected: each once, in selection order, and
    // nothing once the drag is over (taken or refused).
    pane->SelectResources({v2, v1});
    list->GetSelectedRows()->Add(RowOf(*pane, v1)->GetParentRow());
    list->SendMessage(wk::WM_NULL, 0, 0);
    // Plays the list's part by sending its notification to the pane. SendMessage returns only
    // after the pane has handled it, so the structure can live on the stack.
    auto notify = [&](UINT code) {
        wk::NMReportDragDrop nm;
        nm.hdr.hwndFrom = list->m_hWnd;
        nm.hdr.idFrom = kResourcesListId;
        nm.hdr.code = code;
        return pane->SendMessage(wk::WM_NOTIFY, kResourcesListId, LPARAM(&nm.hdr));
    };
    pane->SelectResources({v2, v1});
    // The group's children v1 and v2 are already in the selection, so adding their group row must
    // not repeat them or change the order v2, v1.
    list->GetSelectedRows()->Add(RowOf(*pane, v1)->GetParentRow());
    // The pane's order is the list's selection order as of the last selection change.
    pane->SendMessage(wk::WM_NOTIFY, 0, 0);
    {
        // The pane takes over the selection order only on this notification, so it is sent before
        // the drag begins.
        wk::NMHDR sel{};
        sel.hwndFrom = list->m_hWnd;
        sel.idFrom = kResourcesListId;
        sel.code = wk::RVN_SELCHANGED;
        pane->SendMessage(wk::WM_NOTIFY, kResourcesListId, LPARAM(&sel));
    }
    // What the drop target sees during the drag: an empty file list and the resources.
    std::vector<ResourceObjectRef> during;
    // Starts as "none" so that a missing file format can be told from an empty file list, which
    // gives "0".
    std::string files = "none";
    int drags = 0;
    // Takes the place of the real drag loop, so the whole drag happens inside the notification. It
    // captures locals by reference and must be removed before the test ends.
    wk::SetDragInterceptor([&](wk::DataObject& data, DWORD, DWORD* effect) {
        ++drags;
        during = DraggedResources();
        std::string bytes;
        // Holds one entry beforehand, so a size of 0 proves that parsing emptied the list.
        std::vector<std::string> paths{"x"};
        if (data.GetBytes(wk::CF_HDROP, bytes) && wk::ParseDropFiles(bytes, paths))
            files = std::to_string(paths.size());
        *effect = wk::DROPEFFECT_NONE; // refused
        return wk::DRAGDROP_S_CANCEL;
    });
    EXPECT_EQ(notify(wk::RVN_BEGINDRAG), -1) << "no row drag of the list's own";
    EXPECT_EQ(during, (std::vector<ResourceObjectRef>{v2, v1}));
    EXPECT_EQ(files, "0");
    // The dragged resources are published only while the drag runs; left behind, they could be
    // taken for the content of a later drag.
    EXPECT_TRUE(DraggedResources().empty());
    EXPECT_TRUE(pane->GetDraggedResources().empty());
    // Nothing selected: no drag.
    list->GetSelectedRows()->Clear();
    pane->SelectResources({});
    notify(wk::RVN_BEGINDRAG);
    // Still 1: beginning a drag with an empty selection never reached the interceptor.
    EXPECT_EQ(drags, 1);
    wk::SetDragInterceptor(nullptr);
    pane->Done();
}

TEST_F(ResourcesPaneTest, HeaderMenuCommands) {
    auto pane = MakePane();
    pane->SetLibrary(library.get());
    // Added in descending order, so that the ascending sort has something to change.
    Add(2, "b.mp4");
    Add(2, "a.mp4");
    wk::ReportControl* list = pane->GetList();
    ResourceColumnTable& columns = pane->GetColumns();
    // "Arrange by" a hidden column does nothing, by a visible one sorts ascending.
    pane->OnColumnCommand(nullptr, 20); // ID, hidden in thumbnail mode
    EXPECT_TRUE(list->GetColumns()->GetSortOrder().empty());
    pane->OnColumnCommand(nullptr, 22); // Title
    ASSERT_EQ(list->GetColumns()->GetSortOrder().size(), 1u);
    EXPECT_EQ(list->GetColumns()->GetSortOrder()[0], columns[kColumnTitle]);
    EXPECT_TRUE(columns[kColumnTitle]->IsSortedIncreasing());
    EXPECT_EQ(Shown(*pane), (std::vector<std::string>{"[Videos]", "a.mp4", "b.mp4"}));
    pane->OnColumnCommand(columns[kColumnTitle], 41);
    // The order turns round inside the group only; the group row keeps its place.
    EXPECT_EQ(Shown(*pane), (std::vector<std::string>{"[Videos]", "b.mp4", "a.mp4"}));
    // The refused command must also leave the present sort on Title untouched.
    pane->OnColumnCommand(columns[kColumnThumbnail], 40); // not sortable
    EXPECT_EQ(list->GetColumns()->GetSortOrder()[0], columns[kColumnTitle]);
    pane->OnColumnCommand(nullptr, 42);
    EXPECT_TRUE(list->GetColumns()->GetSortOrder().empty());

    // Group by: a grouped column with the box shown changes nothing; a new one is added and
    // shows the box.
    list->ShowGroupBox(TRUE);
    pane->OnColumnCommand(columns[kColumnType], 43);
    EXPECT_EQ(list->GetColumns()->GetGroupsOrder().size(), 1u);
    // The box is hidden first, so that the next command has to show it itself.
    list->ShowGroupBox(FALSE);
    pane->OnColumnCommand(columns[kColumnFileName], 43);
    EXPECT_EQ(list->GetColumns()->GetGroupsOrder().size(), 2u);
    EXPECT_TRUE(list->IsGroupBoxVisible());
    pane->OnColumnCommand(nullptr, 44);
    EXPECT_FALSE(list->IsGroupBoxVisible());
    // Hiding the box does not undo the grouping, so File name is taken out by hand and the rest
    // runs grouped by Type alone.
    list->GetColumns()->RemoveGroupColumn(columns[kColumnFileName]);

    // Alignment bits keep the others; best fit; hiding a column.
    pane->OnColumnCommand(columns[kColumnTitle], 51);
    // Only the horizontal text bits are replaced. Vertical centring stays, and the icon command
    // that follows adds its own bits to both.
    EXPECT_EQ(columns[kColumnTitle]->GetAlignment(),
              wk::kReportAlignRight | wk::kReportAlignVCenter);
    pane->OnColumnCommand(columns[kColumnTitle], 57);
    EXPECT_EQ(columns[kColumnTitle]->GetAlignment(),
              wk::kReportAlignRight | wk::kReportAlignVCenter | wk::kReportIconCenter);
    pane->OnColumnCommand(columns[kColumnTitle], 55);
    EXPECT_EQ(columns[kColumnTitle]->GetAlignment() & wk::kReportIconMask, wk::kReportIconLeft);
    pane->OnColumnCommand(columns[kColumnTitle], 60);
    // Best fit never goes below the column's minimum width, hence the larger of the two.
    EXPECT_EQ(columns[kColumnTitle]->GetWidth(),
              std::max(columns[kColumnTitle]->GetMinWidth(),
                       list->GetBestFitWidth(columns[kColumnTitle])));
    pane->OnColumnCommand(columns[kColumnChannels], 45);
    EXPECT_FALSE(columns[kColumnChannels]->IsVisible());
    pane->OnColumnCommand(nullptr, 14); // the Channels item of "Columns" toggles it back
    EXPECT_TRUE(columns[kColumnChannels]->IsVisible());

    // The menu's states: "Show in groups" disables "Group by this field"; beside the columns the
    // column-bound items are disabled.
    std::optional<wk::Menu> menu = LoadMenuResource(kResourcesMenu);
    ASSERT_TRUE(menu);
    // The popup belongs to the loaded menu, which therefore has to stay alive while the popup is
    // used.
    wk::Menu* popup = menu->GetSubMenu(9);
    ASSERT_NE(popup, nullptr);
    pane->OnColumnCommand(nullptr, 39);
    EXPECT_TRUE(list->IsShowInGroups());
    pane->PrepareColumnMenu(*popup, columns[kColumnTitle]);
    EXPECT_TRUE(popup->GetMenuState(43, wk::MF_BYCOMMAND) & wk::MF_GRAYED);
    EXPECT_TRUE(popup->GetMenuState(39, wk::MF_BYCOMMAND) & wk::MF_CHECKED);
    EXPECT_FALSE(popup->GetMenuState(60, wk::MF_BYCOMMAND) & wk::MF_GRAYED);
    // PrepareColumnMenu changes the menu it is given, so the second check starts from a new copy;
    // otherwise items greyed by the first call could pass for its own result.
    std::optional<wk::Menu> fresh = LoadMenuResource(kResourcesMenu);
    pane->PrepareColumnMenu(*fresh->GetSubMenu(9), nullptr);
    for (UINT id : {40u, 41u, 43u, 45u, 50u, 51u, 52u, 55u, 56u, 57u, 60u})
        EXPECT_TRUE(fresh->GetSubMenu(9)->GetMenuState(id, wk::MF_BYCOMMAND) & wk::MF_GRAYED) << id;
    // Clearing the sort concerns no single column, so it stays available beside the columns.
    EXPECT_FALSE(fresh->GetSubMenu(9)->GetMenuState(42, wk::MF_BYCOMMAND) & wk::MF_GRAYED);
    pane->Done();
}

TEST_F(ResourcesPaneTest, ImportsAskPerUnreadableFileAndStopOnNo) {
    auto pane = MakePane();
    pane->SetLibrary(library.get());
    const auto dir = test::TestRoot() / "resources_pane_import";
    std::filesystem::create_directories(dir);
    auto file = [&](const std::string& name, const std::string& bytes) {
        test::WriteFileBytes(dir / name, bytes);
        return (dir / name).string();
    };
    const std::string good1 = file("one.wav", "RIFF one"), good2 = file("two.wav", "RIFF two"),
                      bad = file("bad.wav", "BAD data");
    struct Case {
        std::vector<std::string> paths;
        std::vector<int> answers;
        std::vector<std::string> shown;
        size_t taken;
    };
    // In the second case one.wav is taken, bad.wav asks with 24006 because a file remains, and No
    // ends the run with 1 taken. With Yes two.wav follows, giving 2. When the unreadable file is
    // the last one, 24005 is shown instead.
    const Case cases[] = {
        {{bad}, {}, {"24005/513/bad.wav"}, 0},
        {{good1, bad, good2}, {7}, {"24006/518/bad.wav"}, 1},
        {{good1, bad, good2}, {6}, {"24006/518/bad.wav"}, 2},
        {{good1, good2, bad}, {}, {"24005/513/bad.wav"}, 2},
        {{good1, good1}, {}, {}, 2}, // a file already there counts as taken
    };
    for (const Case& c : cases) {
        main.shown.clear();
        main.answers = c.answers;
        const auto taken = ImportResourcePaths(library.get(), pane.get(), c.paths, 24005, 24006,
                                               kResourceAudio, pane.get());
        EXPECT_EQ(main.shown, c.shown);
        EXPECT_EQ(taken.size(), c.taken);
    }
    // The cases share one library and report 7 files taken in all, yet only one.wav and two.wav
    // exist there: a repeated import returns the resource already held.
    EXPECT_EQ(library->GetResourceCount(kResourceAudio), 2u);
    EXPECT_GT(main.commandBars, 0);

    // Through the command: the file dialog's choice.
    h.AnswerFile({file("clip.mp4", "video")});
    pane->SendMessage(wk::WM_COMMAND, ID_ADD_VIDEOS, 0);
    EXPECT_EQ(library->GetResourceCount(kResourceVideo), 1u);
    EXPECT_EQ(Shown(*pane).back(), "clip.mp4");

    // Path pieces.
    EXPECT_EQ(GetFileBaseName("C:\\a.b\\c.d.e"), "c.d");
    EXPECT_EQ(GetFileExtension("C:\\a.b\\c.d.e"), ".e");
    EXPECT_EQ(GetFileNameAndExtension("C:\\a.b\\c.d.e"), "c.d.e");
    EXPECT_EQ(GetFileExtension("/x/noext"), "");
    // A name of dots only still splits at its last dot, which leaves an extension that is just the
    // dot.
    EXPECT_EQ(GetFileExtension("/x/..."), ".");
    pane->Done();
}

} // namespace
