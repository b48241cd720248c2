// The list control on the headless backend: layout at each DPI, header drags, clicks and their
// notifications, in-place editing, row drag and drop, row heights, update brackets, scrolling and
// selection, tooltips and what it draws.
#include "platform/window/core/ReportControl.h"

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "platform/gfx/Canvas.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

using test::Harness;

// The owner's map entry for clicks is bound to this id, so a list created with another id still
// reaches the owner's window procedure but does not count in mappedClicks.
constexpr UINT kListId = 100;

// A timeline row: seven cells, its layer id exchanged before the base's values, and the cells taken
// back after a re-creation (missing ones stay null).
class LayerRow : public ReportRecord {
    // This pairs with the WK_IMPLEMENT line below the class. Together they let a dropped copy come
    // back as a LayerRow, which the copy tests check with dynamic_cast.
    WK_DECLARE_REPORT_DYNCREATE(LayerRow)
public:
    // A row made this way has no items, an id of -1 and null cells. Its items arrive with the
    // property exchange, and the cells stay null until BindItems is called.
    LayerRow() = default;
    // The parameter `cells` hides the member array of the same name, so the loop counts up to the
    // parameter while the array is filled by BindItems. With cells = 2 the row gets icon items 100
    // and 101 and no name cell, whatever name is passed.
    LayerRow(int id, const std::string& name, int cells = 7) : layerId(id) {
        for (int i = 0; i < cells; ++i) {
            ReportItem* item = nullptr;
            if (i == 5)
                item = new ReportItemText(" " + name);
            else if (i == 2)
                item = new ReportItemText("Normal");
            else
                item = new ReportItemIcon(100 + i);
            // The name cell is the single editable one, so the editing tests use column 5 for
            // cells that open and columns 0 and 2 for cells that do not.
            item->SetEditable(i == 5);
            item->SetAlignment(i == 2 ? 0x400004 : 4);
            AddItem(item);
        }
        // This has to follow the loop: binding looks the items up by index, and those not yet
        // added would be bound as null.
        BindItems();
    }
    // The loop runs to seven whatever the row holds and relies on GetItem giving null past the
    // last item. The pointers are borrowed from the record, so call this again after its items
    // change.
    void BindItems() {
        for (int i = 0; i < 7; ++i)
            cells[i] = GetItem(i);
    }
    // The same function writes and reads the bag, so the id and the base's values keep one order
    // in both directions. The -1 is the default for a bag without a LayerID.
    void DoPropExchange(PropExchange* px) override {
        PX_Int(px, "LayerID", layerId, -1);
        ReportRecord::DoPropExchange(px);
    }
    // This asks the record for item 5 instead of using cells[5], so it also works on a re-created
    // row that has not been bound yet.
    std::string Name() const { return GetReportItemText(GetItem(5)); }
    int layerId = -1;
    ReportItem* cells[7] = {};
};
WK_IMPLEMENT_REPORT_DYNCREATE(LayerRow)

// What the owner saw of one notification.
struct Notice {
    UINT code = 0;
    // The index is taken while the notification runs, so it still tells which row was meant after
    // a Populate has rebuilt the rows. It is -1 when the notification named no row or its
    // structure has none.
    int row = -1;
    ReportItem* item = nullptr;
    ReportColumn* column = nullptr;
    POINT pt{};
    std::string text;
    // This and the fields after it are filled from drag notifications alone; for other codes they
    // keep these defaults.
    ReportRecord* target = nullptr;
    BOOL above = FALSE;
    DWORD effect = 0;
    // These are borrowed pointers in the order of the notification's array, good as long as the
    // records live. The vector stays empty when the notification carries no array, as with foreign
    // data.
    std::vector<ReportRecord*> records;
};

// The answer decides which structure the owner casts a header to. The list must hold each code
// that carries NMReportDragDrop; a code left out would be read as NMReportRecordItem, whose fields
// lie differently.
bool IsDragCode(UINT code) {
    for (UINT c : {RVN_BEGINDRAG, RVN_DROP, RVN_RECORDSDROPPED, RVN_DRAGDROPCOMPLETED,
                   RVN_DRAGFEEDBACK, RVN_BEFOREDROP, RVN_DRAGOVER})
        if (code == c)
            return true;
    return false;
}

// The owner of the controls: a Recorder that also keeps what each notification carried, answers
// codes as told, and has a map entry written with the 16-bit form of NM_CLICK.
class Owner : public test::Recorder {
    WK_DECLARE_MESSAGE_MAP()
public:
    std::vector<Notice> notices;
    // A code found here gets this result in place of what the message map returned. Entries last
    // until a test erases them; Clear leaves them alone.
    std::map<UINT, LRESULT> answers;
    // When set, this runs after the notice is stored and before the answer is looked up, so it can
    // find the notice with Last and can still change the answer to the same notification.
    std::function<void(UINT, NMHDR*)> onNotify;
    int mappedClicks = 0;

    // The codes of the recorded notifications, in order, among those given.
    std::vector<UINT> Codes(std::initializer_list<UINT> only) const {
        std::vector<UINT> out;
        // The outer loop runs over the recorded entries, so the result follows the order of
        // sending and not the order of the given codes. If DROP follows BEGINDRAG, asking for
        // {DROP, BEGINDRAG} still yields BEGINDRAG, DROP. A code given twice would be listed
        // twice.
        for (const Entry& e : Of(WM_NOTIFY))
            for (UINT c : only)
                if (e.code == c)
                    out.push_back(e.code);
        return out;
    }
    // The search starts at the newest notice and gives null when the code never came. The pointer
    // leads into the vector, so the next notification or a Clear can invalidate it; fetch it again
    // after each further input.
    const Notice* Last(UINT code) const {
        for (auto it = notices.rbegin(); it != notices.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }
    // This counts the base recorder's entries and not the notices. The two agree because the
    // window procedure feeds both for each WM_NOTIFY and Clear empties both.
    int Count(UINT code) const { return test::Recorder::Count(WM_NOTIFY, code); }

    void OnMappedClick(NMHDR*, LRESULT*) { ++mappedClicks; }
    // Both stores go together, or Last would find notices that Count no longer knows. The answers,
    // the callback and mappedClicks are kept.
    void Clear() {
        notices.clear();
        entries.clear();
    }

    // Other messages go straight to the recorder. A WM_NOTIFY is first decoded into a Notice by
    // its code, then shown to the callback, then recorded and dispatched through the message map,
    // and last answered.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg != WM_NOTIFY)
            return test::Recorder::WindowProc(msg, w, l);
        auto* hdr = reinterpret_cast<NMHDR*>(l);
        Notice n;
        n.code = hdr->code;
        if (IsDragCode(hdr->code)) {
            auto* d = reinterpret_cast<NMReportDragDrop*>(hdr);
            // A null row means the point lies below the rows or the step has no target row, which
            // is kept as -1.
            n.row = d->pRow ? d->pRow->GetIndex() : -1;
            n.pt = d->pt;
            n.target = d->pTargetRecord;
            n.above = d->bAbove;
            n.effect = d->dropEffect;
            // The null test stands in the loop condition because pRecords is null for foreign
            // data; the loop then ends before GetCount is called.
            for (int i = 0; d->pRecords && i < d->pRecords->GetCount(); ++i)
                n.records.push_back(d->pRecords->GetAt(i));
        } else if (hdr->code != RVN_SELCHANGED && hdr->code != RVN_KEYDOWN) {
            // RVN_SELCHANGED comes with a bare NMHDR and RVN_KEYDOWN with an NMReportKey, and
            // reading either as this larger structure would run past its end. Any other code,
            // NM_CLICK included, is taken to be an NMReportRecordItem, so the owner's children
            // must be windows that send it.
            auto* r = reinterpret_cast<NMReportRecordItem*>(hdr);
            n.row = r->pRow ? r->pRow->GetIndex() : -1;
            n.item = r->pItem;
            n.column = r->pColumn;
            n.pt = r->pt;
            n.text = r->text;
        }
        notices.push_back(n);
        if (onNotify)
            onNotify(hdr->code, hdr);
        // The base runs even when a prepared answer will replace its result: it records the entry
        // that Count and Codes read, and it dispatches to OnMappedClick.
        const LRESULT mapped = test::Recorder::WindowProc(msg, w, l);
        auto it = answers.find(hdr->code);
        return it != answers.end() ? it->second : mapped;
    }
};

// NM_CLICK is -2, as a UINT 0xFFFFFFFE, and its low 16 bits are 0xFFFE, which is 65534. The entry
// therefore fires only if the control's codes also match in their 16-bit form.
WK_BEGIN_MESSAGE_MAP(Owner, test::Recorder)
WK_ON_NOTIFY(65534, kListId, OnMappedClick)
WK_END_MESSAGE_MAP()

class ReportControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // At 96 dpi ScaleX leaves a number as it is, so the tests can state positions and widths
        // in plain pixels.
        h.SetDpi(96);
        // The panel is large enough for two lists one above the other. A failed assertion here
        // keeps the test body from running without an owner window.
        ASSERT_TRUE(owner.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 900, 700},
                                   nullptr, 0));
    }
    // The DPI layout test ends at 192 dpi and ScaleX takes no window to ask, so the scale is put
    // back for whatever runs next.
    void TearDown() override { h.SetDpi(96); }

    // The timeline's layer list: seven columns, automatic sizing, rows of seven cells.
    void MakeList(ReportControl& list, int width, int height, int rows, UINT id = kListId) {
        // Sizes inside this helper are written for 96 dpi and scaled here, while width and height
        // are used as given, so the caller scales those. At 144 dpi the 60 of column 2 becomes 90.
        auto S = [](int n) { return ScaleX(n); };
        // A failed ASSERT in a helper leaves the helper alone; the calling test goes on with a
        // list that has no window or columns.
        ASSERT_TRUE(
            list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, width, height}, &owner, id));
        list.GetReportHeader()->SetAutoColumnSizing(TRUE);
        list.GetReportHeader()->SetMaxColumnWidth(S(300));
        // These add up to 320. With automatic sizing the last column takes what the others leave:
        // in a control 500 wide the first six need 240, so it grows from 80 to 260.
        const int widths[7] = {20, 20, 60, 20, 20, 100, 80};
        for (int i = 0; i < 7; ++i) {
            // Column 6 alone is marked to size itself, columns 0 to 4 get an icon id and the other
            // two -1 for none. The closing FALSE makes the column unsortable, so a test that sorts
            // by clicking has to switch that on first.
            ReportColumn* c =
                list.AddColumn(new ReportColumn(i, "Column " + std::to_string(i), S(widths[i]),
                                                i == 6, i < 5 ? 104 + i : -1, FALSE));
            c->SetMinWidth(S(i >= 5 ? 80 : 20));
            // Columns 0, 1, 3 and 4 cannot be resized and stay at 20. Columns 2, 5 and 6 can, each
            // down to its own minimum: 20 for column 2 and 80 for the other two.
            c->EnableResize(i == 2 || i >= 5);
        }
        list.GetColumns()->GetAt(2)->SetMaxWidth(S(100));
        for (int i = 0; i < rows; ++i)
            list.AddRecord(new LayerRow(i + 1, "Layer " + std::to_string(i + 1)));
        // Adding records creates no rows, so the tests could not reach any row before this. The
        // pump then lets pending messages run, so a test starts from a settled list.
        list.Populate();
        h.Pump();
    }
    // The middle of a cell in the list's own client coordinates, from the current layout. Work it
    // out again after anything that moves rows or columns, such as a scroll, a sort or a drop.
    POINT CellPoint(ReportControl& list, int row, int column) {
        const RECT r =
            list.GetItemRect(list.GetRows()->GetAt(row), list.GetColumns()->GetAt(column));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The cast is unchecked, so this fits only lists in which each row's record is a LayerRow; a
    // plain record or a group row must not be in them. The names carry the leading space the
    // constructor puts in, as in " Layer 1".
    std::vector<std::string> Names(ReportControl& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetRows()->GetCount(); ++i)
            out.push_back(static_cast<LayerRow*>(list.GetRows()->GetAt(i)->GetRecord())->Name());
        return out;
    }

    // The harness is declared before the owner, so it is destroyed after it and is still there
    // while the owner's window goes away.
    Harness h;
    Owner owner;
};

// The last column's expected width is the rest of the control. At 144 dpi the control is 750 wide
// and the first six take 360, leaving 390; at 192 dpi it is 1000 less 480, leaving 520.
TEST_F(ReportControlTest, SevenColumnsLayOutAtEachDpiWithoutSidewaysScrolling) {
    struct Row {
        int dpi;
        int widths[7];
    };
    // clang-format off
    const Row rows[] = {
        { 96, {20, 20,  60, 20, 20, 100, 260}},
        {144, {30, 30,  90, 30, 30, 150, 390}},
        {192, {40, 40, 120, 40, 40, 200, 520}},
    };
    // clang-format on
    for (const Row& row : rows) {
        // The scale is set before the list exists because MakeList scales its sizes while
        // building, and a new list is made for each DPI.
        h.SetDpi(row.dpi);
        ReportControl list;
        MakeList(list, ScaleX(500), ScaleY(300), 3);
        // This carries the right edge of the column before, so the check on `left` proves that the
        // columns start at 0 and join without gaps or overlap.
        int x = 0;
        for (int i = 0; i < 7; ++i) {
            const RECT r = list.GetColumnRect(list.GetColumns()->GetAt(i));
            EXPECT_EQ(r.left, x) << row.dpi << " column " << i;
            EXPECT_EQ(r.Width(), row.widths[i]) << row.dpi << " column " << i;
            x = r.right;
        }
        EXPECT_FALSE(list.GetStyle() & WS_HSCROLL);
        // The two helpers part where a Part says which one: a 7-pixel distance at 144 dpi is 11
        // pixels rounded (sizes) and 10 truncated (snapping).
        if (row.dpi == 144) {
            // 7 times 1.5 is 10.5, a value on which rounding and truncating differ.
            EXPECT_EQ(ScaleX(7), 11);
            EXPECT_EQ(ScaleXTrunc(7), 10);
        }
    }
}

TEST_F(ReportControlTest, HeaderDragsKeepColumnLimits) {
    ReportControl list;
    MakeList(list, 500, 300, 3);
    ReportColumns* cols = list.GetColumns();
    // Half of `bottom` is the middle of the header only because it starts at 0 here; with the
    // group box shown it would begin lower.
    const int headerY = list.GetHeaderRect().bottom / 2;
    // The edge is read from the layout at each call, so the next drag starts from where the last
    // one left it.
    auto edge = [&](int i) { return int(list.GetColumnRect(cols->GetAt(i)).right); };

    // Column 2 (20..100) stops at 100; the tail gives the room.
    h.Drag(list, POINT{edge(2), headerY}, POINT{edge(2) + 200, headerY});
    EXPECT_EQ(cols->GetAt(2)->GetWidth(), 100);
    // The control is 500 wide; 100 for column 2, 80 for the four fixed columns and 100 for the
    // name leave 220.
    EXPECT_EQ(cols->GetAt(6)->GetWidth(), 220);
    h.Drag(list, POINT{edge(2), headerY}, POINT{edge(2) - 300, headerY});
    // The drag asks for 300 less than 100, and the column stops at its minimum of 20.
    EXPECT_EQ(cols->GetAt(2)->GetWidth(), 20);
    // A fixed column's edge does not move, nor does the column.
    h.Drag(list, POINT{edge(1), headerY}, POINT{edge(1) + 50, headerY});
    EXPECT_EQ(cols->GetAt(1)->GetWidth(), 20);
    // The order is checked as well as the width, because a drag in the header that misses an edge
    // could be taken for moving a caption.
    EXPECT_EQ(cols->GetDisplayOrder()[2], cols->GetAt(2));
    // The name column grows as far as the header's limit (300) lets it, then as far as the tail
    // can shrink to its minimum.
    h.Drag(list, POINT{edge(5), headerY}, POINT{edge(5) + 400, headerY});
    EXPECT_EQ(cols->GetAt(5)->GetWidth(), 300);
    // The five narrow columns now take 20 each and the name 300, so 100 of the 500 remain for the
    // tail.
    EXPECT_EQ(cols->GetAt(6)->GetWidth(), 100);
    list.MoveWindow(0, 0, 450, 300);
    // At 450 the same widths would leave 50, which is below the tail's minimum of 80, so it stops
    // there.
    EXPECT_EQ(cols->GetAt(6)->GetWidth(), 80);
    h.Drag(list, POINT{edge(5), headerY}, POINT{edge(5) + 100, headerY});
    EXPECT_EQ(cols->GetAt(5)->GetWidth(), 300);
    // The columns now need 100, 300 and 80, which is 480 in a control 450 wide. With automatic
    // sizing on, that still brings no horizontal scroll bar.
    EXPECT_FALSE(list.GetStyle() & WS_HSCROLL);

    // Without automatic sizing the columns may outgrow the control, which then scrolls sideways.
    list.GetReportHeader()->SetAutoColumnSizing(FALSE);
    list.MoveWindow(0, 0, 300, 300);
    EXPECT_TRUE(list.GetStyle() & WS_HSCROLL);

    // Dragging a caption moves the column behind the one it is dropped on.
    list.MoveWindow(0, 0, 500, 300);
    // The points are taken after the resize. This one is the middle of the caption, away from both
    // edges, so the drag moves the column and does not size it.
    const POINT from{(list.GetColumnRect(cols->GetAt(2)).left + edge(2)) / 2, headerY};
    h.Drag(list, from, POINT{edge(4) - 2, headerY});
    // The display order becomes 0, 1, 3, 4, 2, 5, 6. GetAt keeps counting in the order the columns
    // were added, which is why the checks can still name them by index.
    EXPECT_EQ(cols->GetDisplayOrder()[4], cols->GetAt(2));
    EXPECT_EQ(cols->GetDisplayOrder()[2], cols->GetAt(3));

    // A click on a sortable caption sorts, a second click turns the order round; unsortable
    // columns ignore clicks.
    const POINT name{(list.GetColumnRect(cols->GetAt(5)).left + edge(5)) / 2, headerY};
    h.Click(list, name);
    // The column was built unsortable, so this click must leave the sort order empty. After
    // SetSortable the same point works.
    EXPECT_TRUE(cols->GetSortOrder().empty());
    cols->GetAt(5)->SetSortable(TRUE);
    h.Click(list, name);
    // The rows already stand in ascending order, so the first click would show no difference; the
    // second one gives a visible result.
    h.Click(list, name);
    EXPECT_EQ(Names(list), (std::vector<std::string>{" Layer 3", " Layer 2", " Layer 1"}));
}

TEST_F(ReportControlTest, ClicksReachTheOwnerWithRowItemColumnAndPoint) {
    ReportControl list;
    MakeList(list, 500, 300, 3);
    const POINT name = CellPoint(list, 1, 5);
    h.Click(list, name);
    const Notice* click = owner.Last(NM_CLICK);
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->row, 1);
    EXPECT_EQ(click->column, list.GetColumns()->GetAt(5));
    // The item is compared by address: the notification carries the record's own item, not a copy.
    EXPECT_EQ(click->item, list.GetRows()->GetAt(1)->GetRecord()->GetItem(5));
    EXPECT_EQ(click->pt, name);
    EXPECT_EQ(owner.mappedClicks, 1); // the map entry of 65534 took NM_CLICK (-2)
    EXPECT_EQ(list.GetLastMouseMessage(), UINT(WM_LBUTTONUP));
    EXPECT_EQ(owner.Count(RVN_SELCHANGED), 1);
    EXPECT_EQ(list.GetFocusedRow()->GetIndex(), 1);

    const POINT lock = CellPoint(list, 2, 1);
    // The press selects the row and the release sends the notification, so both are needed, and
    // the last mouse message is then the button-up.
    h.Press(list, lock, WM_RBUTTONDOWN);
    h.Release(list, lock, WM_RBUTTONUP);
    const Notice* right = owner.Last(NM_RCLICK);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->row, 2);
    EXPECT_EQ(right->column, list.GetColumns()->GetAt(1));
    EXPECT_EQ(right->pt, lock);
    EXPECT_EQ(list.GetLastMouseMessage(), UINT(WM_RBUTTONUP));
    EXPECT_TRUE(list.GetRows()->GetAt(2)->IsSelected());
    // The right click came as NM_RCLICK, so the map entry for NM_CLICK has not counted again.
    EXPECT_EQ(owner.mappedClicks, 1);

    // Below the rows: a click with no row clears the selection.
    h.Click(list, POINT{250, 280});
    // A click below the rows sends no NM_CLICK, so the newest one is still that on row 1, while
    // the selection made by the right click is gone.
    EXPECT_EQ(owner.Last(NM_CLICK)->row, 1); // no new click on a row
    EXPECT_EQ(list.GetSelectedRows()->GetCount(), 0);
}

// Each case runs on a list of its own, so an edit or a selection left by one cannot decide the
// next. In the fourth case the cell edits although a double click was made, because the setting
// already lets a single click start the edit.
TEST_F(ReportControlTest, NameCellEditsOnClickOrDoubleClickBySetting) {
    struct Case {
        BOOL onClick;
        bool doubleClick;
        int column;
        bool edits;
    };
    // clang-format off
    const Case cases[] = {
        {TRUE,  false, 5, true},
        {FALSE, false, 5, false},
        {FALSE, true,  5, true},
        {TRUE,  true,  5, true},
        {TRUE,  false, 2, false},  // not editable
        {FALSE, true,  0, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        ReportControl list;
        MakeList(list, 500, 300, 3);
        list.EditOnClick(c.onClick);
        const POINT pt = CellPoint(list, 1, c.column);
        if (c.doubleClick)
            h.DoubleClick(list, pt);
        else
            h.Click(list, pt);
        EXPECT_EQ(bool(list.IsEditMode()), c.edits) << c.onClick << c.doubleClick << c.column;
        // This also runs in the cases where no edit is open, so EndEdit has to accept that. Where
        // one is open, it closes before the list goes out of scope.
        list.EndEdit(false);
    }

    // A column reaching past the control's right edge: the edit stops at the edge.
    {
        ReportControl narrow;
        MakeList(narrow, 500, 300, 3);
        // Both limits have to go: automatic sizing would fit the column to the control, and the
        // header's maximum of 300 would cap it. A maximum of 0 sets no limit, as the width of
        // twice the client area shows.
        narrow.GetReportHeader()->SetAutoColumnSizing(FALSE);
        narrow.GetReportHeader()->SetMaxColumnWidth(0);
        ReportColumn* name = narrow.GetColumns()->GetAt(5);
        RECT client{};
        narrow.GetClientRect(&client);
        const RECT cell = narrow.GetItemRect(narrow.GetRows()->GetAt(1), name);
        // The cell has to begin inside the control, or there would be no room in which an edit
        // could show.
        ASSERT_LT(cell.left, client.right);
        name->SetWidth(client.right * 2);
        narrow.Populate();
        h.Pump();
        // This proves that the cell really passes the right edge; without it the check on the
        // edit's rectangle could hold for a cell that fits anyway.
        ASSERT_GT(narrow.GetItemRect(narrow.GetRows()->GetAt(1), name).right, client.right);
        ASSERT_TRUE(narrow.EditItem(narrow.GetRows()->GetAt(1), name));
        RECT r{};
        // The window rectangle comes in screen coordinates and is turned into the list's before it
        // is compared with the client edge.
        narrow.GetInplaceEdit()->GetWindowRect(&r);
        narrow.ScreenToClient(&r);
        EXPECT_LE(r.right, client.right);
        EXPECT_GT(r.right, r.left);
        narrow.EndEdit(false);
    }

    ReportControl list;
    MakeList(list, 500, 300, 3);
    list.EditOnClick(TRUE);
    owner.Clear();
    h.Click(list, CellPoint(list, 1, 5));
    ASSERT_TRUE(list.IsEditMode());
    Edit* edit = list.GetInplaceEdit();
    EXPECT_EQ(edit->GetWindowText(), " Layer 2");
    EXPECT_EQ(GetFocus(), edit->m_hWnd);
    // The committed text is "Music" alone, so typing replaces the old text; the edit opens with
    // its text selected. Return then commits.
    user::TypeText(*edit, "Music");
    h.Key(VK_RETURN);
    EXPECT_FALSE(list.IsEditMode());
    const Notice* changed = owner.Last(RVN_VALUECHANGED);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->text, "Music");
    EXPECT_EQ(changed->row, 1);
    EXPECT_EQ(changed->column, list.GetColumns()->GetAt(5));
    EXPECT_EQ(GetReportItemText(changed->item), "Music");
    // The value is announced before the end of the edit. An owner that acts on RVN_ENDEDIT can
    // thus count on having seen the new text.
    EXPECT_EQ(owner.Codes({RVN_BEGINEDIT, RVN_VALUECHANGED, RVN_ENDEDIT}),
              (std::vector<UINT>{RVN_BEGINEDIT, RVN_VALUECHANGED, RVN_ENDEDIT}));
    EXPECT_EQ(GetFocus(), list.m_hWnd);

    // Escape drops the text; the owner may refuse an edit.
    h.Click(list, CellPoint(list, 2, 5));
    user::TypeText(*list.GetInplaceEdit(), "Gone");
    h.Key(VK_ESCAPE);
    // The count is still the 1 from "Music": Escape sends no RVN_VALUECHANGED and the cell keeps
    // its old text.
    EXPECT_EQ(owner.Count(RVN_VALUECHANGED), 1);
    EXPECT_EQ(static_cast<LayerRow*>(list.GetRows()->GetAt(2)->GetRecord())->Name(), " Layer 3");
    // Any non-zero answer refuses. The entry has to be erased again below, or the last edit of
    // this test would not open either.
    owner.answers[RVN_BEGINEDIT] = 1;
    h.Click(list, CellPoint(list, 0, 5));
    EXPECT_FALSE(list.IsEditMode());
    // Focus moving elsewhere commits.
    owner.answers.erase(RVN_BEGINEDIT);
    h.Click(list, CellPoint(list, 0, 5));
    user::TypeText(*list.GetInplaceEdit(), "Voice");
    owner.SetFocus();
    EXPECT_EQ(owner.Last(RVN_VALUECHANGED)->text, "Voice");
}

TEST_F(ReportControlTest, RowDragInsideOneControlSendsItsCodesInOrder) {
    ReportControl list;
    MakeList(list, 500, 300, 4);
    EXPECT_NE(list.EnableDragDrop("ZarnikTrackControl", kReportAllowDrop | kReportAllowDrag), 0u);
    // The records are held by pointer from before the drag, because row indexes shift once the
    // rows have moved.
    ReportRecord* first = list.GetRows()->GetAt(0)->GetRecord();
    ReportRecord* last = list.GetRows()->GetAt(3)->GetRecord();
    // Three pixels above the bottom edge lies in the lower half of the last row, so the drop goes
    // below it and bAbove is false.
    const POINT below3{250, int(list.GetRows()->GetAt(3)->GetRect().bottom) - 3};
    // The path has to be laid down before Drag, since the drag runs to its end inside that call.
    // The points given to Drag start it, and the planned points decide which rows are passed and
    // where the drop falls: here row 3, although Drag itself ends on row 2.
    h.PlanDropPath(list, {CellPoint(list, 1, 6), CellPoint(list, 2, 6), below3});
    owner.Clear();
    h.Drag(list, CellPoint(list, 0, 5), CellPoint(list, 2, 5));

    const std::initializer_list<UINT> drag = {
        RVN_BEGINDRAG, RVN_DRAGOVER,       RVN_DRAGFEEDBACK,     RVN_BEFOREDROP,
        RVN_DROP,      RVN_RECORDSDROPPED, RVN_DRAGDROPCOMPLETED};
    // Each newly reached row brings one RVN_DRAGOVER and then one RVN_DRAGFEEDBACK. The source's
    // completion comes last, after the target has inserted the records.
    const std::vector<UINT> expected = {
        RVN_BEGINDRAG,  RVN_DRAGOVER,     RVN_DRAGFEEDBACK, // over row 1
        RVN_DRAGOVER,   RVN_DRAGFEEDBACK,                   // over row 2
        RVN_DRAGOVER,   RVN_DRAGFEEDBACK,                   // over row 3
        RVN_BEFOREDROP, RVN_DROP,         RVN_RECORDSDROPPED, RVN_DRAGDROPCOMPLETED};
    EXPECT_EQ(owner.Codes(drag), expected);
    const Notice* drop = owner.Last(RVN_DROP);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->target, last);
    EXPECT_FALSE(drop->above);
    EXPECT_EQ(drop->effect, DROPEFFECT_MOVE);
    ASSERT_EQ(drop->records.size(), 1u);
    EXPECT_EQ(drop->records[0], first); // a move inside the control moves the record itself
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{" Layer 2", " Layer 3", " Layer 4", " Layer 1"}));
    EXPECT_EQ(owner.Last(RVN_DRAGDROPCOMPLETED)->effect, DROPEFFECT_MOVE);

    // Ctrl copies: the records are re-created by class name from their bags.
    h.SetKeyState(VK_CONTROL, true);
    // Two pixels below the top of row 0 lies in its upper half, so the copy goes above it and
    // becomes the first row.
    h.PlanDropPath(list, {POINT{250, int(list.GetRows()->GetAt(0)->GetRect().top) + 2}});
    // Row 3 is " Layer 1" now, because the first drag moved it to the end. Ctrl is held until the
    // drag is over, since the drop effect follows the key state during the drag.
    h.Drag(list, CellPoint(list, 3, 6), CellPoint(list, 2, 6));
    h.SetKeyState(VK_CONTROL, false);
    drop = owner.Last(RVN_DROP);
    EXPECT_EQ(drop->effect, DROPEFFECT_COPY);
    EXPECT_TRUE(drop->above);
    ASSERT_EQ(drop->records.size(), 1u);
    EXPECT_NE(drop->records[0], first);
    auto* copy = dynamic_cast<LayerRow*>(drop->records[0]);
    ASSERT_NE(copy, nullptr);
    // The id is written only by LayerRow's own exchange, so a 1 here shows that the derived
    // class's values went through the bag and not just the base's items.
    EXPECT_EQ(copy->layerId, 1);
    EXPECT_EQ(Names(list).front(), " Layer 1");
    EXPECT_EQ(list.GetRows()->GetCount(), 5);

    // The owner refuses a drag, or a row to drop on.
    owner.Clear();
    owner.answers[RVN_BEGINDRAG] = -1;
    h.PlanDropPath(list, {CellPoint(list, 2, 6)});
    h.Drag(list, CellPoint(list, 0, 6), CellPoint(list, 2, 6));
    // A refused start ends the matter: no target step follows and not even RVN_DRAGDROPCOMPLETED
    // is sent.
    EXPECT_EQ(owner.Codes(drag), std::vector<UINT>{RVN_BEGINDRAG});
    owner.answers.erase(RVN_BEGINDRAG);
    owner.answers[RVN_DRAGOVER] = -1;
    h.Drag(list, CellPoint(list, 0, 6), CellPoint(list, 2, 6));
    EXPECT_EQ(owner.Count(RVN_DROP), 0);
    // Here the drag did start, so the source still hears of its end, with the effect NONE because
    // each row was refused.
    EXPECT_EQ(owner.Last(RVN_DRAGDROPCOMPLETED)->effect, DROPEFFECT_NONE);
    EXPECT_EQ(list.GetRows()->GetCount(), 5);

    // A record that may not be dragged starts no drag.
    struct Pinned : ReportRecord {
        BOOL CanDrag() const override { return FALSE; }
    };
    // The refusal of RVN_DRAGOVER is removed, so nothing but the record itself can hold back the
    // next drag.
    owner.answers.clear();
    // The record goes in at index 0 so that the drag below, which starts on row 0, takes hold of
    // it after the Populate.
    list.GetRecords()->InsertAt(0, new Pinned)->AddItem(new ReportItemText("pinned"));
    list.Populate();
    owner.Clear();
    h.Drag(list, CellPoint(list, 0, 6), CellPoint(list, 2, 6));
    EXPECT_EQ(owner.Count(RVN_BEGINDRAG), 0);
}

TEST_F(ReportControlTest, ViewHostsAControlAndTemplatesNameTheClass) {
    ReportView view;
    ASSERT_TRUE(view.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &owner, 1311));
    // The view's own control gets its window together with the view; the caller does not create
    // it.
    ASSERT_TRUE(view.GetReportCtrl().m_hWnd);
    view.MoveWindow(0, 0, 400, 250);
    RECT r;
    view.GetReportCtrl().GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 400);
    EXPECT_EQ(r.Height(), 250);
    // The control's notifications reach the view's owner, naming the control.
    view.GetReportCtrl().AddColumn(new ReportColumn(0, "Name", 100));
    view.GetReportCtrl().AddRecord(new LayerRow(1, "Layer 1"));
    view.GetReportCtrl().Populate();
    owner.Clear();
    // CellPoint and Click work in the control's coordinates, while the notification first goes to
    // the view, its parent, and reaches the owner because the view passes it on.
    h.Click(view.GetReportCtrl(), CellPoint(view.GetReportCtrl(), 0, 0));
    EXPECT_EQ(owner.Count(NM_CLICK), 1);
    EXPECT_EQ(owner.Count(RVN_SELCHANGED), 1);
    ReportControl given;
    // The control has no window yet, so the view creates one with itself as parent. The view does
    // not take ownership, and the control stays a local of this test.
    view.SetReportCtrl(&given);
    EXPECT_EQ(given.GetParent(), &view);
    // The factory hands out a plain Wnd that the caller owns. The cast shows that the class name
    // used in dialog templates leads to a ReportControl.
    std::unique_ptr<Wnd> made(CreateWindowObject(kReportControlClass));
    EXPECT_NE(dynamic_cast<ReportControl*>(made.get()), nullptr);
}

TEST_F(ReportControlTest, CopiedRowsWithFewerCellsBindNullsAndNothingCrashes) {
    ReportControl list;
    MakeList(list, 500, 300, 0);
    // The three rows have two, seven and no cells under seven columns, so drawing and hit testing
    // meet columns for which the record holds no item.
    list.AddRecord(new LayerRow(9, "Short", 2));
    list.AddRecord(new LayerRow(10, "Full"));
    list.AddRecord(new ReportRecord); // no cells at all
    list.Populate();
    list.EnableDragDrop("ZarnikTrackControl", kReportAllowDrop | kReportAllowDrag);
    h.Pump();
    // A row without cells draws, takes clicks and tooltips.
    h.Click(list, CellPoint(list, 2, 5));
    // The click is still reported, with a null item; an owner has to check pItem before it uses
    // it.
    EXPECT_EQ(owner.Last(NM_CLICK)->item, nullptr);
    (void)h.Render(owner);

    // This plain click selects row 0 alone and drops the selection of row 2, so that the drag
    // carries exactly one record.
    h.Click(list, CellPoint(list, 0, 6));
    h.SetKeyState(VK_CONTROL, true);
    h.PlanDropPath(list, {CellPoint(list, 1, 6)});
    h.Drag(list, CellPoint(list, 0, 6), CellPoint(list, 1, 6));
    h.SetKeyState(VK_CONTROL, false);
    const Notice* drop = owner.Last(RVN_DROP);
    ASSERT_NE(drop, nullptr);
    ASSERT_EQ(drop->records.size(), 1u);
    auto* copy = dynamic_cast<LayerRow*>(drop->records[0]);
    ASSERT_NE(copy, nullptr);
    // The copy was built by the default constructor, so its cells are null until this call binds
    // the two items that came from the bag.
    copy->BindItems();
    EXPECT_EQ(copy->GetItemCount(), 2);
    EXPECT_NE(copy->cells[1], nullptr);
    for (int i = 2; i < 7; ++i)
        EXPECT_EQ(copy->cells[i], nullptr) << i;
    EXPECT_EQ(list.GetRows()->GetCount(), 4);
    (void)h.Render(owner);
}

TEST_F(ReportControlTest, RowsMoveAndCopyBetweenControlsOfThisProcess) {
    ReportControl a, b;
    MakeList(a, 400, 200, 2);
    // The second list has its own id, and it is moved down to 300 below, clear of the first, which
    // ends at 200. Otherwise a point meant for one could hit the other.
    MakeList(b, 400, 200, 1, kListId + 1);
    b.MoveWindow(0, 300, 400, 200);
    // Both register the same format name; the target can recognise the other list's rows only if
    // the two formats match.
    for (ReportControl* c : {&a, &b})
        c->EnableDragDrop("ZarnikTrackControl", kReportAllowDrop | kReportAllowDrag);
    h.Pump();
    ReportRecord* moved = a.GetRows()->GetAt(0)->GetRecord();
    // Points of b in the owner's client coordinates.
    auto inB = [&](int row) {
        POINT p = CellPoint(b, row, 6);
        b.ClientToScreen(&p);
        owner.ScreenToClient(&p);
        return p;
    };
    h.PlanDropPath(owner, {inB(0)});
    h.Drag(a, CellPoint(a, 0, 6), CellPoint(a, 1, 6));
    EXPECT_EQ(a.GetRows()->GetCount(), 1);
    ASSERT_EQ(b.GetRows()->GetCount(), 2);
    // The address is the same as before the drag: a move between controls of this process hands
    // over the record itself. The middle of row 0 counts as its lower half, so the record lands at
    // index 1.
    EXPECT_EQ(b.GetRows()->GetAt(1)->GetRecord(), moved);

    h.SetKeyState(VK_CONTROL, true);
    h.PlanDropPath(owner, {inB(1)});
    // Only one row is left in the source, so the drag goes sideways from column 6 to column 2;
    // moving past the drag distance in any direction is enough.
    h.Drag(a, CellPoint(a, 0, 6), CellPoint(a, 0, 2));
    h.SetKeyState(VK_CONTROL, false);
    EXPECT_EQ(a.GetRows()->GetCount(), 1);
    EXPECT_EQ(b.GetRows()->GetCount(), 3);
}

TEST_F(ReportControlTest, ForeignOrGarbledRowDataRecreatesNothing) {
    ReportControl list;
    MakeList(list, 500, 300, 2);
    const UINT format =
        list.EnableDragDrop("ZarnikTrackControl", kReportAllowDrop | kReportAllowDrag);
    // This builds row data by hand with the sections a drag writes: the token, the source, the
    // record count and one section for each record. With a token that is not this process's,
    // well-formed records must still not be re-created.
    auto bag = [&](const std::string& token, bool truncate) {
        PropExchange px;
        std::string t = token;
        px.ExchangeBytes("Token", t);
        DWORD source = 77;
        int count = 1;
        PX_DWord(&px, "Source", source);
        PX_Int(&px, "Count", count);
        LayerRow row(5, "Foreign");
        row.StoreTo(px.GetSection("Record0"));
        std::string bytes = px.GetBytes();
        return truncate ? bytes.substr(0, bytes.size() - 9) : bytes;
    };
    // DeliverDrop takes the point in screen coordinates. The middle of row 1 is a place where a
    // drop would be taken, so the outcome of each case depends on the data alone.
    POINT screen = CellPoint(list, 1, 6);
    list.ClientToScreen(&screen);
    struct Case {
        const char* what;
        std::string bytes;
        LRESULT takeForeign;
        bool dropSent;
        const char* logged;
    };
    const Case cases[] = {
        {"another process's rows", bag(std::string(16, 'x'), false), 0, false, nullptr},
        {"another process's rows, taken as data", bag(std::string(16, 'x'), false), 1, true,
         nullptr},
        {"garbled bytes", std::string("QCPX\1\7\3abc"), 0, false, "Dragged rows were refused"},
        {"own token, truncated record",
         [&] {
             // The token survives; the record's section is cut short.
             PropExchange px;
             std::string t = ReportControl::ProcessDragToken();
             px.ExchangeBytes("Token", t);
             // The count says two but only Record0 is stored. Record 0 could be read, yet the drop
             // is refused as a whole when record 1 turns out to be absent, so no part of the rows
             // is inserted.
             int count = 2;
             PX_Int(&px, "Count", count);
             LayerRow row(5, "Half");
             row.StoreTo(px.GetSection("Record0"));
             return px.GetBytes();
         }(),
         0, false, "record 1 cannot be made"},
    };
    for (const Case& c : cases) {
        // A capture for each case keeps one case's message from satisfying the check of the next.
        qc::test::LogCapture log;
        owner.Clear();
        owner.answers[RVN_BEFOREDROP] = c.takeForeign;
        // The cases share one list, so this confirms that the case before it left the two rows as
        // they were.
        EXPECT_EQ(list.GetRows()->GetCount(), 2) << c.what;
        DataObject data;
        data.SetBytes(format, c.bytes);
        DeliverDrop(list, data, MK_CONTROL, screen);
        EXPECT_EQ(owner.Count(RVN_DROP), c.dropSent ? 1 : 0) << c.what;
        if (const Notice* drop = owner.Last(RVN_DROP)) {
            // Even when the owner takes foreign data, RVN_DROP carries no records; the owner has
            // to read the data object itself.
            EXPECT_TRUE(drop->records.empty()) << c.what;
        }
        EXPECT_EQ(list.GetRows()->GetCount(), 2) << c.what;
        if (c.logged) {
            EXPECT_TRUE(log.Has(c.logged)) << c.what;
        }
    }
    // Files from the shell are foreign data the owner may take.
    owner.answers[RVN_BEFOREDROP] = 1;
    DataObject files;
    files.SetBytes(CF_HDROP, BuildDropFiles({"/tmp/a.mp4"}));
    owner.Clear();
    DeliverDrop(list, files, 0, screen);
    // Foreign data runs through the same steps as rows do: the feedback first, then the question
    // whether to take it, then the drop.
    EXPECT_EQ(owner.Codes({RVN_DRAGFEEDBACK, RVN_BEFOREDROP, RVN_DROP}),
              (std::vector<UINT>{RVN_DRAGFEEDBACK, RVN_BEFOREDROP, RVN_DROP}));
}

TEST_F(ReportControlTest, RowHeightsFollowTheRecordAndAHeightDragNotifies) {
    ReportControl list;
    MakeList(list, 500, 300, 3);
    list.GetRows()->GetAt(0)->GetRecord()->SetRowHeight(30);
    list.GetRows()->GetAt(2)->GetRecord()->SetRowHeight(50);
    list.AllowRowHeightDrag(TRUE);
    // The heights were set on the records without telling the control; this lays the rows out with
    // them.
    list.Populate();
    const int base = list.GetPaintManager()->GetDefaultRowHeight();
    EXPECT_EQ(list.GetRows()->GetAt(0)->GetRect().Height(), 30);
    EXPECT_EQ(list.GetRows()->GetAt(1)->GetRect().Height(), base);
    EXPECT_EQ(list.GetRows()->GetAt(2)->GetRect().Height(), 50);
    EXPECT_EQ(list.GetRows()->GetAt(1)->GetRect().top, list.GetRowsRect().top + 30);

    // The rectangle's bottom is exclusive, so the row's last line of pixels is one less, and there
    // a press takes hold of the edge.
    const int bottom = list.GetRows()->GetAt(0)->GetRect().bottom - 1;
    h.Drag(list, POINT{250, bottom}, POINT{250, bottom + 12});
    // The height follows the distance moved: 30 plus 12 pixels gives 42. The single notification
    // checked below shows that it comes at the release and not with each move.
    EXPECT_EQ(list.GetRows()->GetAt(0)->GetRecord()->GetRowHeight(), 42);
    const Notice* changed = owner.Last(RVN_ROWHEIGHTCHANGED);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->row, 0);
    EXPECT_EQ(owner.Count(RVN_ROWHEIGHTCHANGED), 1);
}

// Counts what the control paints.
class CountingList : public ReportControl {
public:
    int paints = 0;
    // The count goes up before the base draws. This works because painting goes through the
    // virtual DrawControl once for each paint.
    void DrawControl(gfx::Canvas& dc, const RECT& client) override {
        ++paints;
        ReportControl::DrawControl(dc, client);
    }
};

TEST_F(ReportControlTest, NestedUpdateBracketsPaintOnce) {
    CountingList list;
    MakeList(list, 500, 300, 2);
    // MakeList has already pumped and may have painted, so the count starts over here.
    list.paints = 0;
    for (int i = 0; i < 3; ++i)
        list.BeginUpdate();
    list.AddRecord(new LayerRow(7, "More"));
    list.Populate();
    list.SetTopRow(1);
    list.GetColumns()->GetAt(2)->SetWidth(50);
    list.RedrawControl();
    // Two of the three brackets close here, which leaves one open; the pump that follows must
    // paint nothing.
    list.EndUpdate();
    list.EndUpdate();
    h.Pump();
    EXPECT_EQ(list.paints, 0);
    list.EndUpdate();
    // The depth must not fall below zero: at -1 the next BeginUpdate would bring it to 0 and the
    // control would not be locked.
    list.EndUpdate(); // one too many changes nothing
    h.Pump();
    EXPECT_EQ(list.paints, 1);
    EXPECT_EQ(list.GetRows()->GetCount(), 3);
}

TEST_F(ReportControlTest, FirstVisibleRowIsClampedAndSelectionKeepsItsOrder) {
    ReportControl list;
    const int rowHeight = ReportPaint().GetDefaultRowHeight();
    const int header = ReportPaint().GetHeaderHeight(nullptr);
    // The heights come from a plain painter, so the rows area holds exactly five rows. With 20
    // rows the largest first row is 20 - 5 = 15.
    MakeList(list, 500, header + 5 * rowHeight, 20);
    EXPECT_TRUE(list.GetStyle() & WS_VSCROLL);
    EXPECT_EQ(list.GetMaxTopRow(), 15);
    list.SetTopRow(100);
    EXPECT_EQ(list.GetTopRowIndex(), 15);
    list.SetTopRow(-4);
    EXPECT_EQ(list.GetTopRowIndex(), 0);
    h.Wheel(list, POINT{100, 100}, -WHEEL_DELTA);
    // One wheel step down moves three rows.
    EXPECT_EQ(list.GetTopRowIndex(), 3);

    // Ctrl-clicks select in the order of clicking.
    list.SetTopRow(0);
    // The plain click starts a new selection of row 4 alone, and the Ctrl clicks add to it. The
    // order 4, 1, 3 can be mistaken neither for row order nor for its reverse.
    h.Click(list, CellPoint(list, 4, 6));
    h.SetKeyState(VK_CONTROL, true);
    h.Click(list, CellPoint(list, 1, 6));
    h.Click(list, CellPoint(list, 3, 6));
    h.SetKeyState(VK_CONTROL, false);
    ReportSelectedRows* sel = list.GetSelectedRows();
    ASSERT_EQ(sel->GetCount(), 3);
    EXPECT_EQ(sel->GetAt(0)->GetIndex(), 4);
    EXPECT_EQ(sel->GetAt(1)->GetIndex(), 1);
    EXPECT_EQ(sel->GetAt(2)->GetIndex(), 3);

    // Focusing a row selects it alone and scrolls it into view, with no notification.
    const int changes = owner.Count(RVN_SELCHANGED);
    list.SetFocusedRow(list.GetRows()->GetAt(12));
    EXPECT_EQ(list.GetFocusedRow()->GetIndex(), 12);
    EXPECT_EQ(sel->GetCount(), 1);
    // Row 12 lay below the view, so the list scrolls just far enough to make it the last of the
    // five visible rows: 12 - 5 + 1 = 8.
    EXPECT_EQ(list.GetTopRowIndex(), 8);
    EXPECT_EQ(owner.Count(RVN_SELCHANGED), changes);

    // Keys move the focus; Shift extends from the anchor.
    list.SetFocus();
    h.Key(VK_DOWN);
    EXPECT_EQ(list.GetFocusedRow()->GetIndex(), 13);
    // Row 13 became the anchor with the plain key before, so Shift extends the selection to rows
    // 13 and 14.
    h.Key(VK_DOWN, {VK_SHIFT});
    EXPECT_EQ(sel->GetCount(), 2);
    h.Key(VK_END);
    EXPECT_EQ(list.GetFocusedRow()->GetIndex(), 19);
    EXPECT_EQ(list.GetTopRowIndex(), 15);
    EXPECT_EQ(owner.Last(RVN_KEYDOWN)->code, RVN_KEYDOWN);
}

TEST_F(ReportControlTest, TreeRowsExpandFromTheirGlyph) {
    ReportControl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &owner, kListId));
    list.AddColumn(new ReportColumn(0, "Name", 200))->SetTreeColumn(TRUE);
    ReportRecord* parent = list.AddRecord(new ReportRecord);
    parent->AddItem(new ReportItemText("File"));
    parent->GetChilds()->Add(new ReportRecord)->AddItem(new ReportItemText("Video"));
    parent->GetChilds()->Add(new ReportRecord)->AddItem(new ReportItemText("Audio"));
    list.Populate();
    h.Pump();
    ASSERT_EQ(list.GetRows()->GetCount(), 1);
    const RECT r = list.GetRows()->GetAt(0)->GetRect();
    // Eight pixels from the left edge, at half the row's height, is where the tree glyph of a
    // top-level row lies. A click elsewhere in the row would only select it.
    h.Click(list, POINT{r.left + 8, (r.top + r.bottom) / 2});
    EXPECT_EQ(list.GetRows()->GetCount(), 3);
    EXPECT_EQ(list.GetRows()->GetAt(2)->GetTreeDepth(), 1);
    EXPECT_EQ(owner.Count(RVN_ROWEXPANDED), 1);
    // The arrow key acts on the focused row, so the parent is focused first; Left then collapses
    // it and its two children leave the rows.
    list.SetFocusedRow(list.GetRows()->GetAt(0));
    list.SetFocus();
    h.Key(VK_LEFT);
    EXPECT_EQ(list.GetRows()->GetCount(), 1);
}

TEST_F(ReportControlTest, TooltipsShowCutCaptionsAndColumnTexts) {
    ReportControl list;
    MakeList(list, 500, 300, 2);
    list.EnableMarkup(TRUE);
    ToolTips* tips = list.GetToolTipContext();
    tips->SetInitialDelay(900);
    tips->SetStyle(ToolTips::kMarkupStyle);
    auto* name = static_cast<ReportItemText*>(list.GetRows()->GetAt(0)->GetRecord()->GetItem(5));
    name->SetValue("<TextBlock>A layer whose name is far too long for its column</TextBlock>");
    // SetValue changes the item alone; the redraw lets the control lay out and paint with the
    // longer caption before the pointer arrives.
    list.RedrawControl();
    h.Move(list, CellPoint(list, 0, 5));
    // 800 ms is short of the delay of 900, and the further 200 pass it. The tip shows the plain
    // text, without the markup tags.
    h.Advance(800);
    EXPECT_FALSE(tips->IsShown());
    h.Advance(200);
    ASSERT_TRUE(tips->IsShown());
    EXPECT_EQ(tips->GetShownText(), "A layer whose name is far too long for its column");
    // A short caption has no tip; leaving the tool hides it.
    h.Move(list, CellPoint(list, 1, 5));
    EXPECT_FALSE(tips->IsShown());
    h.Advance(2000);
    EXPECT_FALSE(tips->IsShown());
    // The column header shows the whole caption.
    list.GetColumns()->GetAt(0)->SetCaption("Show / hide object\nDraw object on scene or not");
    h.Move(list, POINT{10, list.GetHeaderRect().bottom / 2});
    h.Advance(900);
    EXPECT_EQ(tips->GetShownText(), "Show / hide object\nDraw object on scene or not");
    // An item's own tip text, asked for when the tip shows.
    list.GetRows()->GetAt(1)->GetRecord()->GetItem(0)->SetTooltip("Visible");
    h.Move(list, CellPoint(list, 1, 0));
    // The text is changed after the pointer has arrived and before the delay is over. The tip
    // shows the later one, so the item is asked at the moment of showing.
    list.GetRows()->GetAt(1)->GetRecord()->GetItem(0)->SetTooltip("Hidden");
    h.Advance(900);
    EXPECT_EQ(tips->GetShownText(), "Hidden");
    h.Press(list, CellPoint(list, 1, 0));
    EXPECT_FALSE(tips->IsShown());
    h.Release(list, CellPoint(list, 1, 0));
    // The entity becomes "&", runs of spaces shrink to one, the space at the start goes, and the
    // two blocks end up on separate lines.
    EXPECT_EQ(ToolTips::PlainText("<Border><TextBlock>Cut &amp; fade</TextBlock><TextBlock>"
                                  "  second   line</TextBlock></Border>"),
              "Cut & fade\nsecond line");
}

// A column too narrow for its caption (a state column of 18 pixels) drew a bare "..." in the
// header: it draws no caption, and the header's tip gives the caption whole.
TEST_F(ReportControlTest, ANarrowColumnLeavesItsCaptionToTheTip) {
    ReportControl list;
    MakeList(list, 500, 300, 2);
    ReportColumn* state = list.GetColumns()->GetAt(0);
    state->SetCaption("Template state");
    // Without an icon nothing but the caption could leave marks in the header cell.
    state->SetIconID(-1);
    list.RedrawControl();
    h.Pump();
    const RECT r = list.GetColumnRect(state);
    ASSERT_LE(r.right - r.left, ScaleX(24));
    const gfx::Image shot = h.Render(owner);
    ReportPaint* paint = list.GetPaintManager();
    const RECT header = list.GetHeaderRect();
    // This counts the pixels that differ from the header's face colour. The ranges leave out a
    // margin on each side, so lines along the cell's borders do not count as caption.
    int ink = 0;
    for (int y = header.top + 2; y < header.bottom - 2; ++y)
        for (int x = r.left + 1; x < r.right - 2; ++x) {
            // The image stores red in bits 16 to 23, while RGB puts it in the low byte, so the
            // channels are taken apart and put together again before comparing. The list sits at
            // 0,0 in the owner, so its coordinates also fit the owner's image.
            const std::uint32_t p = shot.GetPixel(x, y);
            ink += RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p)) != paint->m_clrHeaderFace;
        }
    EXPECT_EQ(ink, 0);
    ToolTips* tips = list.GetToolTipContext();
    tips->SetInitialDelay(900);
    h.Move(list, POINT{(r.left + r.right) / 2, (header.top + header.bottom) / 2});
    h.Advance(900);
    ASSERT_TRUE(tips->IsShown());
    EXPECT_EQ(tips->GetShownText(), "Template state");
}

TEST_F(ReportControlTest, DrawsSelectionHeaderAndGridWhereTheLayoutPutThem) {
    ReportControl list;
    MakeList(list, 500, 300, 3);
    list.SetFocusedRow(list.GetRows()->GetAt(1));
    // The active highlight colour is drawn only while the list has the focus; the last part of the
    // test takes it away.
    list.SetFocus();
    const gfx::Image shot = h.Render(owner);
    ReportPaint* paint = list.GetPaintManager();
    auto pixel = [&](int x, int y) {
        const std::uint32_t p = shot.GetPixel(x, y);
        return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
    };
    const RECT tail = list.GetItemRect(list.GetRows()->GetAt(1), list.GetColumns()->GetAt(6));
    EXPECT_EQ(pixel((tail.left + tail.right) / 2, (tail.top + tail.bottom) / 2),
              paint->m_clrHighlight);
    const RECT tail0 = list.GetItemRect(list.GetRows()->GetAt(0), list.GetColumns()->GetAt(6));
    EXPECT_EQ(pixel((tail0.left + tail0.right) / 2, (tail0.top + tail0.bottom) / 2),
              paint->m_clrWindow);
    // Six pixels from the right end keeps clear of the caption text at the other side and of the
    // edge itself.
    EXPECT_EQ(pixel(tail.right - 6, list.GetHeaderRect().bottom / 2), paint->m_clrHeaderFace);
    const RECT row2 = list.GetRows()->GetAt(2)->GetRect();
    for (int i = 0; i < 6; ++i) {
        // The rectangle's right side is exclusive, so the vertical line lies on the column's last
        // pixel, one less.
        const int x = list.GetColumnRect(list.GetColumns()->GetAt(i)).right - 1;
        EXPECT_EQ(pixel(x, (row2.top + row2.bottom) / 2), paint->m_clrGridLine) << i;
    }
    // Without the focus the selection takes the inactive colour.
    owner.SetFocus();
    const gfx::Image unfocused = h.Render(owner);
    const std::uint32_t p =
        unfocused.GetPixel((tail.left + tail.right) / 2, (tail.top + tail.bottom) / 2);
    EXPECT_EQ(RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p)), paint->m_clrHighlightInactive);
}

TEST_F(ReportControlTest, OutOfRangeIndexesAndEmptyControlsAreHarmless) {
    ReportControl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &owner, kListId));
    EXPECT_EQ(list.GetRows()->GetAt(0), nullptr);
    EXPECT_EQ(list.GetItemRect(nullptr, nullptr), RECT{});
    EXPECT_FALSE(list.EditItem(nullptr, nullptr));
    // With no rows, any index asked for ends up at 0.
    list.SetTopRow(5);
    EXPECT_EQ(list.GetTopRowIndex(), 0);
    list.SetFocusedRow(nullptr);
    h.Click(list, POINT{100, 100});
    h.DoubleClick(list, POINT{100, 100});
    h.Key(VK_DOWN, {}, list);
    h.Wheel(list, POINT{10, 10}, 120);
    // A click that hits no row is not reported, so the empty list has sent none.
    EXPECT_EQ(owner.Count(NM_CLICK), 0);
    // A column whose maximum lies below its minimum, and a column for an item no record has.
    ReportColumn* c = list.AddColumn(new ReportColumn(3, "Odd", 10));
    c->SetMinWidth(50);
    c->SetMaxWidth(20);
    list.AddRecord(new ReportRecord)->AddItem(new ReportItemText("only item 0"));
    list.Populate();
    h.Pump();
    // When the limits contradict each other the minimum wins: 50, not the maximum of 20.
    EXPECT_EQ(list.GetColumnRect(c).Width(), 50);
    h.Click(list, POINT{20, list.GetRows()->GetAt(0)->GetRect().top + 2});
    // The column asks for item 3 and the record has only item 0, so the row's click comes with a
    // null item.
    EXPECT_EQ(owner.Last(NM_CLICK)->item, nullptr);
    (void)h.Render(owner);
    // Bytes that are no saved state are turned down with FALSE; a caller has to check the result.
    EXPECT_FALSE(list.LoadLayoutState("not a state"));
    list.ResetContent();
    EXPECT_EQ(list.GetRows()->GetCount(), 0);
}

// ---- grouping, filter, header menu notification, sorting, best fit, alignment, delayed edit ----

// A resource row: title, kind and file name cells.
ReportRecord* KindRow(const std::string& title, const std::string& kind,
                      const std::string& file = {}) {
    // The caller gets the creator's reference and passes it on with AddRecord, which takes it
    // over. The file cell exists even when no file name is given, so each row has three items.
    auto* r = new ReportRecord;
    r->AddItem(new ReportItemText(title));
    r->AddItem(new ReportItemText(kind));
    r->AddItem(new ReportItemText(file));
    return r;
}

// The three column pointers belong to the list last given to MakeKinds. They go stale with that
// list, and a second call points them at the new one.
class ReportGroupingTest : public ReportControlTest {
protected:
    // Three columns, no automatic sizing, so the header ends before the control does.
    void MakeKinds(ReportControl& list) {
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 400}, &owner, kListId));
        title = list.AddColumn(new ReportColumn(0, "Title", 120, FALSE));
        kind = list.AddColumn(new ReportColumn(1, "Type", 80, FALSE));
        // The last argument makes this column unsortable, which the sorting test relies on. The
        // three columns end at 320 in a control 600 wide.
        file = list.AddColumn(new ReportColumn(2, "File name", 120, FALSE, -1, FALSE));
        // The records are added in an order that is sorted neither by title nor by kind, so an
        // unsorted list can be told from a sorted one.
        list.AddRecord(KindRow("beach", "Videos", "beach.mp4"));
        list.AddRecord(KindRow("song", "Sounds", "song.wav"));
        list.AddRecord(KindRow("sea", "Videos", "sea.mov"));
        list.AddRecord(KindRow("logo", "Images", "logo.png"));
        list.Populate();
        h.Pump();
    }
    // Each row as "[group]" or its title, indented by its depth.
    static std::vector<std::string> Shown(ReportControl& list) {
        // Each level of depth adds one space: a group for videos gives "[Videos]" and the row in
        // it " beach". Group rows are tested first because they show their group's caption and
        // have no cells.
        std::vector<std::string> out;
        for (int i = 0; i < list.GetRows()->GetCount(); ++i) {
            ReportRow* row = list.GetRows()->GetAt(i);
            const std::string pad(size_t(row->GetTreeDepth()), ' ');
            out.push_back(pad + (row->IsGroupRow()
                                     ? "[" + row->GetGroupRecord()->GetCaption() + "]"
                                     : GetReportItemText(row->GetRecord()->GetItem(0))));
        }
        return out;
    }
    ReportColumn* title = nullptr;
    ReportColumn* kind = nullptr;
    ReportColumn* file = nullptr;
};

TEST_F(ReportGroupingTest, GroupsByKindFilterKeepsMatchesAndTheirGroups) {
    using V = std::vector<std::string>;
    ReportControl list;
    MakeKinds(list);
    ASSERT_TRUE(list.GetColumns()->AddGroupColumn(kind));
    // A column can stand in the grouping order once; adding it again is refused.
    EXPECT_FALSE(list.GetColumns()->AddGroupColumn(kind));
    // Sorting repopulates, which also brings the grouping into the rows. The groups stand in order
    // of their captions, and the titles are sorted inside each.
    list.SortBy(title, TRUE);
    EXPECT_EQ(Shown(list),
              (V{"[Images]", " logo", "[Sounds]", " song", "[Videos]", " beach", " sea"}));
    // Index 4 follows from the list above: two groups with one record each take rows 0 to 3.
    ReportRow* videos = list.GetRows()->GetAt(4);
    EXPECT_TRUE(videos->HasChildren());
    EXPECT_EQ(videos->GetChildRows().size(), 2u);
    EXPECT_EQ(videos->GetGroupRecord()->GetGroupedRecords().size(), 2u);
    EXPECT_EQ(list.GetRows()->GetAt(5)->GetParentRow(), videos);

    struct Case {
        const char* filter;
        V rows;
    };
    // clang-format off
    const Case cases[] = {
        {"SEA",    {"[Videos]", " sea"}},             // case does not matter
        {"VIDEOS", {"[Videos]", " beach", " sea"}},   // the kind cell holds it
        {".wav",   {"[Sounds]", " song"}},            // the file name cell
        {"zzz",    {}},
        {"",       {"[Images]", " logo", "[Sounds]", " song", "[Videos]", " beach", " sea"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        list.SetFilterText(c.filter);
        // Setting the text changes nothing yet; the rows are filtered when they are rebuilt here.
        list.Populate();
        EXPECT_EQ(Shown(list), c.rows) << c.filter;
    }
    // Nor do a column's that is not filtrable, or a hidden column's; a filter far longer than any
    // cell keeps nothing.
    file->SetFiltrable(FALSE);
    list.SetFilterText(".wav");
    list.Populate();
    EXPECT_EQ(Shown(list), V{});
    // The column is made filtrable again before it is hidden, so the next check tests the
    // visibility alone.
    file->SetFiltrable(TRUE);
    file->SetVisible(FALSE);
    list.SetFilterText(".wav");
    list.Populate();
    EXPECT_EQ(Shown(list), V{});
    list.SetFilterText(std::string(64 * 1024, 'a'));
    list.Populate();
    EXPECT_EQ(list.GetRows()->GetCount(), 0);
    list.SetFilterText("");
    list.Populate();

    // A selected and collapsed group row stays so through a Populate; descending sort of the
    // grouped column reverses the groups.
    h.Click(list, POINT{200, (list.GetRows()->GetAt(4)->GetRect().top +
                              list.GetRows()->GetAt(4)->GetRect().bottom) /
                                 2});
    ASSERT_TRUE(list.GetRows()->GetAt(4)->IsSelected());
    h.DoubleClick(list, POINT{200, list.GetRows()->GetAt(4)->GetRect().top + 3});
    EXPECT_EQ(Shown(list), (V{"[Images]", " logo", "[Sounds]", " song", "[Videos]"}));
    list.SortBy(kind, FALSE);
    // The videos group stands first now and is still collapsed, so its two records are missing
    // from the rows.
    EXPECT_EQ(Shown(list), (V{"[Videos]", "[Sounds]", " song", "[Images]", " logo"}));
    EXPECT_TRUE(list.GetRows()->GetAt(0)->IsSelected());
    // The glyph opens it again.
    const RECT g = list.GetRows()->GetAt(0)->GetRect();
    h.Click(list, POINT{g.left + 4, (g.top + g.bottom) / 2});
    // Opened again, the list shows the four records and their three groups.
    EXPECT_EQ(list.GetRows()->GetCount(), 7);
    // Group rows are not dragged, edited or given cells.
    EXPECT_FALSE(list.GetRows()->GetAt(0)->GetRecord()->CanDrag());
    EXPECT_FALSE(list.EditItem(list.GetRows()->GetAt(0), title));
    (void)h.Render(owner);
}

TEST_F(ReportGroupingTest, GroupBoxShowInGroupsSortAndHeaderRightClick) {
    using V = std::vector<std::string>;
    ReportControl list;
    MakeKinds(list);
    const RECT header = list.GetHeaderRect();
    list.ShowGroupBox(TRUE);
    EXPECT_TRUE(list.IsGroupBoxVisible());
    EXPECT_GT(list.GetGroupBoxRect().Height(), 0);
    // The parts are stacked from the top: group box, header, rows. Each begins where the one above
    // ends.
    EXPECT_EQ(list.GetHeaderRect().top, list.GetGroupBoxRect().bottom);
    EXPECT_EQ(list.GetRowsRect().top, list.GetHeaderRect().bottom);
    list.ShowGroupBox(FALSE);
    EXPECT_EQ(list.GetHeaderRect(), header);

    // Show in groups groups by the sorted column, with or without a grouping order.
    EXPECT_TRUE(list.SortBy(kind, TRUE));
    list.ShowInGroups(TRUE);
    EXPECT_EQ(Shown(list),
              (V{"[Images]", " logo", "[Sounds]", " song", "[Videos]", " beach", " sea"}));
    list.ClearSort();
    // With no sorted column left there is nothing to group by, so the records return in the order
    // they were added even though the switch is still on.
    EXPECT_EQ(Shown(list), (V{"beach", "song", "sea", "logo"}));
    list.ShowInGroups(FALSE);

    // Sorting: ascending, descending, cleared; a column that is not sortable is refused.
    struct Case {
        ReportColumn* column;
        BOOL increasing;
        BOOL taken;
        V rows;
    };
    // The cases depend on their order: the refused sort in the third one must leave the rows as
    // the second one sorted them.
    const Case cases[] = {
        {title, TRUE, TRUE, {"beach", "logo", "sea", "song"}},
        {title, FALSE, TRUE, {"song", "sea", "logo", "beach"}},
        {file, TRUE, FALSE, {"song", "sea", "logo", "beach"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.SortBy(c.column, c.increasing), c.taken);
        EXPECT_EQ(Shown(list), c.rows);
    }
    list.ClearSort();
    EXPECT_EQ(Shown(list), (V{"beach", "song", "sea", "logo"}));

    // A right click on the header names the column under it, beside the columns none.
    owner.Clear();
    const int y = (list.GetHeaderRect().top + list.GetHeaderRect().bottom) / 2;
    // The notification comes with the release, so both halves are sent. The result points into the
    // owner's notices and is fetched anew at each call.
    auto rightClick = [&](POINT pt) {
        h.Press(list, pt, WM_RBUTTONDOWN);
        h.Release(list, pt, WM_RBUTTONUP);
        return owner.Last(RVN_HEADERRCLICK);
    };
    // The columns span 0 to 120, 120 to 200 and 200 to 320, so 150 falls on the kind column and
    // 500, further down, beside them all.
    const Notice* n = rightClick(POINT{150, y});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->column, kind);
    EXPECT_EQ(n->pt.x, 150);
    n = rightClick(POINT{500, y});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->column, nullptr);
    EXPECT_EQ(owner.Count(RVN_HEADERRCLICK), 2);
    // In the rows it is a row's right click.
    rightClick(CellPoint(list, 0, 0));
    EXPECT_EQ(owner.Count(RVN_HEADERRCLICK), 2);
    EXPECT_EQ(owner.Count(NM_RCLICK), 1);
}

TEST_F(ReportGroupingTest, BestFitShowsTheWidestCellWhole) {
    ReportControl list;
    MakeKinds(list);
    list.AddRecord(KindRow("a much longer title of a clip", "Videos"));
    list.Populate();
    list.BestFit(title);
    const int fit = title->GetWidth();
    // The two agree because the fitted width lies within the column's limits; BestFit would
    // otherwise have cut it to them.
    EXPECT_EQ(fit, list.GetBestFitWidth(title));
    // The widest caption is not cut (no tooltip), two pixels less and it is.
    auto cut = [&](int row) {
        // A text cell offers a tooltip when its caption does not fit, so a hit of 0 or more means
        // the caption is cut.
        ToolInfo ti;
        return list.OnToolHitTest(CellPoint(list, row, 0), &ti) >= 0;
    };
    EXPECT_FALSE(cut(4));
    title->SetWidth(fit - 2);
    list.RedrawControl();
    EXPECT_TRUE(cut(4));
    // Without the long row the fit is narrower; an icon on every row adds its room.
    list.GetRecords()->RemoveAt(4);
    list.Populate();
    const int shorter = list.GetBestFitWidth(title);
    EXPECT_LT(shorter, fit);
    for (int i = 0; i < list.GetRecords()->GetCount(); ++i)
        list.GetRecords()->GetAt(i)->GetItem(0)->SetIconIndex(7);
    // The icon adds its own size and 3 pixels beside it. No picture is loaded for the id, so the
    // room is reckoned from the icon index alone.
    EXPECT_EQ(list.GetBestFitWidth(title), shorter + list.GetPaintManager()->GetIconSize() + 3);
    // Best fit of a column that is not the list's does nothing.
    ReportColumn stray(0, "Stray", 40);
    list.BestFit(&stray);
    EXPECT_EQ(stray.GetWidth(), 40);
}

TEST_F(ReportGroupingTest, IconAlignmentBitsPlaceTheIcon) {
    ReportControl list;
    MakeKinds(list);
    gfx::Image red(16, 16);
    red.Fill(0xFFFF0000);
    const UINT ids[1] = {7};
    // The one image in the strip is given the id 7, the number the item below asks for.
    list.GetImageManager()->SetIcons(red, ids, 1);
    list.GetRecords()->GetAt(0)->GetItem(0)->SetIconIndex(7);
    // Without focus and selection the row is drawn on its plain background, so the red of the icon
    // stands out.
    list.SetFocusedRow(nullptr, FALSE);
    struct Case {
        int alignment;
        int where; // -1 left, 0 middle, 1 right
    };
    // With no icon bits set the icon goes left. The last case shows that the icon's place does not
    // depend on the text's: the text is centred and the icon still stands at the right.
    const Case cases[] = {{0x4, -1},
                          {kReportIconLeft | 0x4, -1},
                          {kReportIconCenter | 0x4, 0},
                          {kReportIconRight | 0x4, 1},
                          {kReportIconRight | kReportAlignCenter, 1}};
    for (const Case& c : cases) {
        title->SetAlignment(c.alignment);
        list.RedrawControl();
        const gfx::Image shot = h.Render(owner);
        const RECT cell = list.GetItemRect(list.GetRows()->GetAt(0), title);
        const int y = (cell.top + cell.bottom) / 2;
        int first = -1, last = -1;
        // The scan crosses the middle of the cell and keeps the first and the last red pixel; the
        // mask drops the alpha byte. The icon's middle is half their sum.
        for (int x = cell.left; x < cell.right; ++x)
            if ((shot.GetPixel(x, y) & 0xFFFFFF) == 0xFF0000) {
                if (first < 0)
                    first = x;
                last = x;
            }
        ASSERT_GE(first, 0) << c.alignment;
        const int middle = (first + last) / 2, cellMiddle = (cell.left + cell.right) / 2;
        if (c.where < 0)
            EXPECT_LT(first, cell.left + 6) << c.alignment;
        else if (c.where > 0)
            EXPECT_GT(last, cell.right - 8) << c.alignment;
        else
            EXPECT_LE(std::abs(middle - cellMiddle), 2) << c.alignment;
    }
}

TEST_F(ReportGroupingTest, DelayedSecondClickEditsAndADoubleClickDoesNot) {
    struct Case {
        BOOL delayed;
        BOOL onDouble;
        const char* gesture; // "second": click then click again; "double": click then double click
        bool edits;
    };
    // clang-format off
    const Case cases[] = {
        {TRUE,  FALSE, "second", true},
        {TRUE,  FALSE, "double", false},
        {TRUE,  FALSE, "first",  false},  // a click on a row not yet focused only focuses it
        {FALSE, TRUE,  "second", false},
        {FALSE, TRUE,  "double", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        ReportControl list;
        MakeKinds(list);
        // This also turns the edit on double click on, so the call after it has to come second;
        // the other way round, each case would edit on a double click.
        list.EditOnClick(FALSE);
        list.EditOnDoubleClick(c.onDouble);
        list.EditOnDelayClick(c.delayed);
        const POINT pt = CellPoint(list, 1, 0);
        h.Click(list, pt);
        // The wait is longer than the 500 ms of the delay, so the next click is not taken as the
        // second half of a double click, and an edit the first click had started by itself would
        // show.
        h.Advance(ReportControl::kDelayEditMs + 100);
        const std::string g = c.gesture;
        if (g == "second")
            h.Click(list, pt);
        else if (g == "double")
            h.DoubleClick(list, pt);
        // Not before the double-click time has passed.
        if (g == "second") {
            EXPECT_FALSE(list.IsEditMode()) << g;
        }
        // This lets the delay run out. After the double click the edit must still be closed, as
        // the second press cancels the waiting one.
        h.Advance(ReportControl::kDelayEditMs + 100);
        EXPECT_EQ(bool(list.IsEditMode()), c.edits) << c.delayed << g;
        if (c.edits) {
            EXPECT_EQ(list.GetInplaceEdit()->GetWindowText(), "song");
        }
        list.EndEdit(false);
    }
}

TEST_F(ReportGroupingTest, StateCarriesGroupingAndOldStatesLoad) {
    ReportControl list;
    MakeKinds(list);
    // This state is taken while the list has no grouping and both switches are off; it is loaded
    // further down to show that they are cleared.
    const std::string plain = list.SaveLayoutState();
    list.GetColumns()->AddGroupColumn(kind);
    list.GetColumns()->AddGroupColumn(title);
    list.ShowGroupBox(TRUE);
    list.ShowInGroups(TRUE);
    const std::string grouped = list.SaveLayoutState();

    ReportControl other;
    MakeKinds(other);
    ASSERT_TRUE(other.LoadLayoutState(grouped));
    // The order is checked through the second list's own columns: kind, then title, as they were
    // added to the first. The state names them by position and not by pointer.
    EXPECT_EQ(
        other.GetColumns()->GetGroupsOrder(),
        (std::vector<ReportColumn*>{other.GetColumns()->GetAt(1), other.GetColumns()->GetAt(0)}));
    EXPECT_TRUE(other.IsGroupBoxVisible());
    EXPECT_TRUE(other.IsShowInGroups());
    // Saving again gives the same bytes, so nothing is lost or changed on the way through a load.
    EXPECT_EQ(other.SaveLayoutState(), grouped);

    // A state saved before grouping was kept: no grouping, both switches off.
    ASSERT_TRUE(other.LoadLayoutState(plain));
    // Loading replaces the grouping and does not add to it: the two grouped columns of the state
    // before are gone.
    EXPECT_TRUE(other.GetColumns()->GetGroupsOrder().empty());
    EXPECT_FALSE(other.IsGroupBoxVisible());
    EXPECT_FALSE(other.IsShowInGroups());
    // A grouping order naming a column twice or out of range is refused as a whole.
    ReportColumns columns;
    columns.Add(new ReportColumn(0, "A", 10));
    columns.Add(new ReportColumn(1, "B", 10));
    // This writes a state by hand with two valid columns and no sorting, so a refusal can only
    // come from the group list. The values sit in variables because PX_Int takes them by
    // reference.
    auto state = [](std::vector<int> groups) {
        PropExchange px;
        int two = 2, zero = 0, count = int(groups.size());
        PX_Int(&px, "ColumnCount", two);
        for (int i = 0; i < 2; ++i) {
            PropExchange* c = px.GetSection("Column" + std::to_string(i));
            int item = i, width = 10, position = i;
            PX_Int(c, "ItemIndex", item);
            PX_Int(c, "Width", width);
            PX_Int(c, "Position", position);
        }
        PX_Int(&px, "SortCount", zero);
        PX_Int(&px, "GroupCount", count);
        for (int i = 0; i < count; ++i)
            PX_Int(&px, "Group" + std::to_string(i), groups[size_t(i)]);
        return px.GetBytes();
    };
    EXPECT_FALSE(columns.LoadState(state({0, 0})));
    // There are two columns, so the valid positions are 0 and 1, and 9 names none.
    EXPECT_FALSE(columns.LoadState(state({9})));
    EXPECT_FALSE(columns.LoadState(state({0, 1, 0})));
    // The same hand-made layout loads once the order is valid, which shows that the refusals above
    // were due to the group entries.
    ASSERT_TRUE(columns.LoadState(state({1, 0})));
    EXPECT_EQ(columns.GetGroupsOrder(),
              (std::vector<ReportColumn*>{columns.GetAt(1), columns.GetAt(0)}));
}

} // namespace
} // namespace wk
