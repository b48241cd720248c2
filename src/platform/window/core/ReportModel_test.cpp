// The list control's data half, without any window: the exchange bag, records and items, columns
// and their layout, rows, selection and the DPI helpers.
#include "platform/window/core/ReportModel.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "platform/window/core/DpiScale.h"

namespace wk {
namespace {

// A record as the timeline makes them: seven cells, its own values exchanged before the base's,
// and cell pointers taken back after a re-creation (missing cells stay null).
class LayerRecord : public ReportRecord {
    WK_DECLARE_REPORT_DYNCREATE(LayerRecord)
public:
    // The two cells made here are what a record that never ran MakeCells stores, which gives the
    // short bag used further down.
    LayerRecord() {
        AddItem(new ReportItemText("Field Col 0"));
        AddItem(new ReportItemText("Field Col 1"));
    }
    // Drops the constructor's two cells first, so the new ones get indexes 0 to 6. Cell 5 is the
    // one text cell and the one editable cell; the others are icons numbered 100 + i, so cell 1
    // has icon 101. Pointers taken earlier by BindItems must be taken again afterwards.
    void MakeCells() {
        RemoveAllItems();
        for (int i = 0; i < 7; ++i) {
            // The cast gives both branches of the conditional the same pointer type.
            ReportItem* item = i == 5 ? static_cast<ReportItem*>(new ReportItemText(" Layer"))
                                      : new ReportItemIcon(100 + i);
            item->SetEditable(i == 5);
            item->SetAlignment(i == 2 ? 0x400004 : 4);
            AddItem(item);
        }
    }
    // Works for a record with fewer than seven cells too, because GetItem returns null past the
    // last one. Call it after the cells exist: neither the constructor nor MakeCells fills the
    // pointers.
    void BindItems() {
        for (int i = 0; i < 7; ++i)
            cells[i] = GetItem(i);
    }
    // One function serves both directions: on a storing bag the fields are written, on a parsed
    // bag they are overwritten. The key strings are therefore the stored format, and a bag written
    // under another spelling reads back as the defaults -1 and TRUE.
    void DoPropExchange(PropExchange* px) override {
        PX_Int(px, "LayerID", layerId, -1);
        PX_Bool(px, "CanRecieveBlocks", canReceive, TRUE);
        ReportRecord::DoPropExchange(px);
    }
    BOOL CanReceiveBlocks() const override { return canReceive; }
    int layerId = -1;
    BOOL canReceive = TRUE;
    // Borrowed pointers; the record owns the items through AddItem. Null until BindItems runs.
    ReportItem* cells[7] = {};
};
// Goes with the declaring macro inside the class. Re-creation finds the class by its stored name,
// and a name it can't find makes the whole record fail.
WK_IMPLEMENT_REPORT_DYNCREATE(LayerRecord)

std::string Store(ReportRecord* r) {
    // The section name must match the one Recreate reads.
    PropExchange px;
    r->StoreTo(px.GetSection("Record"));
    return px.GetBytes();
}

// Null when the bytes do not parse or when the record in them is refused. Otherwise the caller
// owns the result and has to adopt its reference.
ReportRecord* Recreate(const std::string& bytes) {
    auto px = PropExchange::Parse(bytes, nullptr);
    return px ? ReportRecord::CreateFrom(px->GetSection("Record")) : nullptr;
}

TEST(ReportData, BagKeepsEveryKindAndRefusesWhatIsNotWholeOrWellFormed) {
    PropExchange out;
    int i = -7;
    BOOL b = TRUE;
    DWORD d = 0x400004;
    double x = 2.5;
    // The raw value is built with an explicit length because it starts with a zero byte; a plain
    // literal would end there and give an empty string.
    std::string t = "caf\xC3\xA9", raw("\0\1\2", 3);
    PX_Int(&out, "Int", i);
    PX_Bool(&out, "Bool", b);
    PX_DWord(&out, "DWord", d);
    PX_Double(&out, "Double", x);
    PX_String(&out, "Text", t);
    out.ExchangeBytes("Raw", raw);
    int nested = 42;
    // Asking a storing bag for a section creates it, so nested sections need no setup of their
    // own.
    PX_Int(out.GetSection("A")->GetSection("B"), "N", nested);
    const std::string bytes = out.GetBytes();

    // The same PX calls now read, since a parsed bag loads into the variables passed by reference.
    auto in = PropExchange::Parse(bytes, nullptr);
    ASSERT_TRUE(in);
    // The start values differ from the expected ones, so a call that leaves its variable untouched
    // shows up as a failure.
    int i2 = 0, missing = 0, n2 = 0;
    BOOL b2 = FALSE;
    DWORD d2 = 0;
    double x2 = 0;
    std::string t2, raw2;
    PX_Int(in.get(), "Int", i2);
    PX_Bool(in.get(), "Bool", b2);
    PX_DWord(in.get(), "DWord", d2);
    PX_Double(in.get(), "Double", x2);
    PX_String(in.get(), "Text", t2);
    in->ExchangeBytes("Raw", raw2);
    // A missing key is not an error: it gives the default, 9, and HasError stays false below.
    PX_Int(in.get(), "Missing", missing, 9);
    PX_Int(in->GetSection("A")->GetSection("B"), "N", n2);
    EXPECT_EQ(i2, -7);
    EXPECT_EQ(b2, TRUE);
    EXPECT_EQ(d2, 0x400004u);
    EXPECT_EQ(x2, 2.5);
    EXPECT_EQ(t2, t);
    EXPECT_EQ(raw2, raw);
    EXPECT_EQ(missing, 9);
    EXPECT_EQ(n2, 42);
    EXPECT_FALSE(in->HasError());

    // A value read as another kind gives the default and fails the exchange.
    int wrong = 0;
    // Has to come after the HasError check above, because this read sets the error flag on the
    // same bag.
    PX_Int(in.get(), "Text", wrong, 3);
    EXPECT_EQ(wrong, 3);
    EXPECT_TRUE(in->HasError());

    // Every shorter prefix is refused, and so are garbled headers and lengths.
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto part = PropExchange::Parse(bytes.substr(0, n), nullptr);
        // A prefix that ends exactly between two root entries is a smaller whole bag.
        if (part) {
            // "Raw" is the last root value written and "A" the last section, so a proper prefix
            // that still held both would mean lost bytes went unnoticed.
            EXPECT_FALSE(part->HasValue("Raw") && part->HasSection("A")) << n;
        }
    }
    std::string error;
    std::string bad = bytes;
    bad[0] = 'X';
    EXPECT_FALSE(PropExchange::Parse(bad, &error));
    EXPECT_FALSE(error.empty());
    bad = bytes;
    bad[4] = 9; // version
    EXPECT_FALSE(PropExchange::Parse(bad, nullptr));
    // A text whose length runs past the end.
    PropExchange big;
    std::string s = "abc";
    PX_String(&big, "S", s);
    bad = big.GetBytes();
    // The first entry starts at byte 5 with its kind, and with the one-letter name "S" the text's
    // length starts at byte 8; a longer name would move it. The change turns a length of 3 into
    // one of at least 127, far more than the bytes that follow.
    bad[5 + 2 + 1] = char(0x7F); // length's low byte
    EXPECT_FALSE(PropExchange::Parse(bad, nullptr));
    // Unknown kinds and names given twice.
    bad = big.GetBytes();
    bad[5] = 0x55;
    EXPECT_FALSE(PropExchange::Parse(bad, nullptr));
    // Cutting off the 5 header bytes leaves the bare entry, so appending it gives a bag with "S"
    // twice at the root and nothing else wrong.
    const std::string entry = big.GetBytes().substr(5);
    EXPECT_FALSE(PropExchange::Parse(big.GetBytes() + entry, nullptr));
    // Sections nested beyond the maximum depth.
    PropExchange deep;
    PropExchange* p = &deep;
    // Runs kMaxDepth + 2 times, so the innermost section lies beyond the limit. Building it is
    // accepted; the refusal is expected from Parse.
    for (int level = 0; level <= PropExchange::kMaxDepth + 1; ++level)
        p = p->GetSection("S");
    int v = 1;
    PX_Int(p, "V", v);
    EXPECT_FALSE(PropExchange::Parse(deep.GetBytes(), nullptr));
}

TEST(ReportData, RecordOwnsItsCellsInColumnOrder) {
    qc::TRef<LayerRecord> r = qc::TRef<LayerRecord>::Adopt(new LayerRecord);
    r->MakeCells();
    ASSERT_EQ(r->GetItemCount(), 7);
    for (int i = 0; i < 7; ++i) {
        // AddItem sets both the index and the back pointer; cells are found by position, so the
        // two must agree.
        EXPECT_EQ(r->GetItem(i)->GetIndex(), i);
        EXPECT_EQ(r->GetItem(i)->GetRecord(), r.Get());
    }
    // Out-of-range indexes give null instead of failing, which BindItems depends on.
    EXPECT_EQ(r->GetItem(-1), nullptr);
    EXPECT_EQ(r->GetItem(7), nullptr);
    EXPECT_EQ(r->AddItem(nullptr), nullptr);
    EXPECT_EQ(GetReportItemText(r->GetItem(5)), " Layer");
    EXPECT_EQ(GetReportItemText(nullptr), "");
    r->RemoveAllItems();
    EXPECT_EQ(r->GetItemCount(), 0);
    EXPECT_EQ(r->GetItem(0), nullptr);
}

TEST(ReportData, RecordsComeBackByClassNameFromTheBag) {
    qc::TRef<LayerRecord> r = qc::TRef<LayerRecord>::Adopt(new LayerRecord);
    r->MakeCells();
    r->layerId = 12;
    r->canReceive = FALSE;
    r->SetRowHeight(36);
    // Add returns the record it was given, which allows the chained AddItem; the child collection
    // owns the new record.
    r->GetChilds()->Add(new ReportRecord)->AddItem(new ReportItemText("child"));
    const std::string bytes = Store(r.Get());

    qc::TRef<ReportRecord> back = qc::TRef<ReportRecord>::Adopt(Recreate(bytes));
    // The cast succeeds only if the stored class name led to the derived class and not to a plain
    // ReportRecord. The pointer is borrowed from back, which must outlive it.
    auto* layer = dynamic_cast<LayerRecord*>(back.Get());
    ASSERT_NE(layer, nullptr);
    // The values set above differ from the defaults -1 and TRUE, so a lost key can't pass for a
    // stored one.
    EXPECT_EQ(layer->layerId, 12);
    EXPECT_FALSE(layer->CanReceiveBlocks());
    EXPECT_EQ(layer->GetRowHeight(), 36);
    // The re-created record's constructor also adds two cells; a count of 7 and not 9 shows that
    // loading replaces them.
    ASSERT_EQ(layer->GetItemCount(), 7);
    layer->BindItems();
    EXPECT_EQ(GetReportItemText(layer->cells[5]), " Layer");
    EXPECT_TRUE(layer->cells[5]->IsEditable());
    EXPECT_FALSE(layer->cells[0]->IsEditable());
    EXPECT_EQ(layer->cells[2]->GetAlignment(), 0x400004);
    EXPECT_EQ(layer->cells[1]->GetIconIndex(), 101);
    EXPECT_NE(dynamic_cast<ReportItemIcon*>(layer->cells[1]), nullptr);
    ASSERT_EQ(layer->GetChilds()->GetCount(), 1);
    EXPECT_EQ(GetReportItemText(layer->GetChilds()->GetAt(0)->GetItem(0)), "child");

    // A bag with fewer than seven cells gives null pointers for the missing ones.
    qc::TRef<LayerRecord> two = qc::TRef<LayerRecord>::Adopt(new LayerRecord);
    // This record still has just the constructor's two cells, so cells 0 and 1 come back and 2 to
    // 6 are null.
    qc::TRef<ReportRecord> short2 = qc::TRef<ReportRecord>::Adopt(Recreate(Store(two.Get())));
    auto* shortLayer = dynamic_cast<LayerRecord*>(short2.Get());
    ASSERT_NE(shortLayer, nullptr);
    shortLayer->BindItems();
    EXPECT_NE(shortLayer->cells[1], nullptr);
    for (int i = 2; i < 7; ++i)
        EXPECT_EQ(shortLayer->cells[i], nullptr) << i;
}

TEST(ReportData, BadBagsRecreateNothingAndSayWhy) {
    qc::TRef<LayerRecord> r = qc::TRef<LayerRecord>::Adopt(new LayerRecord);
    r->MakeCells();
    const std::string good = Store(r.Get());
    // Stores the good record into a fresh bag and then lets the edit change it. Writing under a
    // name that is already there replaces the value, so the bag still parses and the refusal comes
    // from re-creating the record.
    auto withSection = [&](const std::function<void(PropExchange*)>& edit) {
        PropExchange px;
        PropExchange* s = px.GetSection("Record");
        r->StoreTo(s);
        edit(s);
        return px.GetBytes();
    };
    struct Case {
        const char* what;
        std::string bytes;
        // Text the log must hold, or null when no message is checked, as for the truncated bag,
        // which already fails in Parse.
        const char* logged;
    };
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() - 3), nullptr},
        {"unknown record class", withSection([](PropExchange* s) {
             // The exchange calls take a reference they may write to, so each value needs a named
             // variable even when storing.
             std::string c = "NoSuchRecord";
             s->ExchangeText("ClassName", c);
         }),
         "unknown class"},
        {"unknown item class", withSection([](PropExchange* s) {
             std::string c = "NoSuchItem";
             // One bad cell refuses the whole record, and the log names the class that was not
             // found.
             s->GetSection("Item3")->ExchangeText("ClassName", c);
         }),
         "NoSuchItem"},
        {"more items counted than present", withSection([](PropExchange* s) {
             // The record has seven cells, so a count of 9 points at two item sections that do not
             // exist.
             int n = 9;
             s->ExchangeInt("ItemCount", n);
         }),
         "item count"},
        {"negative row height", withSection([](PropExchange* s) {
             int h = -40;
             s->ExchangeInt("RowHeight", h);
         }),
         "negative row height"},
        {"a flag of another kind", withSection([](PropExchange* s) {
             int notBool = 3;
             s->GetSection("Item1")->ExchangeInt("Editable-x", notBool);
             std::string text = "yes";
             s->ExchangeText("Visible-x", text);
             double h = 1.5;
             s->ExchangeDouble("x", h);
             // Item0 is an icon cell whose icon is a number, so a text under that key is of
             // another kind.
             s->GetSection("Item0")->ExchangeText("Icon", text);
         }),
         "another kind"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps one case's message from satisfying the next.
        qc::test::LogCapture log;
        EXPECT_EQ(Recreate(c.bytes), nullptr) << c.what;
        if (c.logged) {
            EXPECT_TRUE(log.Has(c.logged)) << c.what;
        }
    }
}

// Column 6 is the automatically sized one and takes what the others leave. At 96 dpi columns 0 to
// 5 need 20 + 20 + 60 + 20 + 20 + 100 = 240, so of 500 it gets 260; at 144 dpi they need 360 of
// 750, which leaves 390.
TEST(ReportData, SevenTimelineColumnsLayOutAtEachDpi) {
    // Widths as the timeline gives them, scaled with the rounding helper.
    struct Row {
        int dpi, client;
        int widths[7];
    };
    // clang-format off
    const Row rows[] = {
        { 96,  500, {20, 20,  60, 20, 20, 100, 260}},
        {144,  750, {30, 30,  90, 30, 30, 150, 390}},
        {192, 1000, {40, 40, 120, 40, 40, 200, 520}},
    };
    // clang-format on
    for (const Row& row : rows) {
        auto S = [&](int n) { return ScaleRound(n, row.dpi); };
        ReportColumns cols;
        const int widths[7] = {20, 20, 60, 20, 20, 100, 80};
        for (int i = 0; i < 7; ++i) {
            ReportColumn* c = cols.Add(new ReportColumn(i, "", S(widths[i]), i == 6, -1, FALSE));
            // Limits are scaled like the widths; unscaled ones would let columns shrink too far at
            // high dpi.
            c->SetMinWidth(S(i == 5 || i == 6 ? 80 : 20));
            c->EnableResize(i == 2 || i == 5 || i == 6);
        }
        cols.GetAt(2)->SetMaxWidth(S(100));
        EXPECT_EQ(cols.AdjustLayout(row.client, true), row.client) << row.dpi;
        int x = 0;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(cols.GetAt(i)->GetWidth(), row.widths[i]) << row.dpi << " col " << i;
            // Each column starts where the previous one ends, so the left edges are the running
            // sum of the widths.
            EXPECT_EQ(cols.GetAt(i)->GetRect().left, x);
            x += row.widths[i];
        }
        // Column 2 stops at its maximum; the shared tail never goes below its minimum.
        EXPECT_EQ(cols.LimitResize(cols.GetAt(2), S(400), true, S(300)), S(100));
        EXPECT_EQ(cols.LimitResize(cols.GetAt(2), S(5), true, S(300)), S(20));
        // With automatic sizing column 5 can grow only by what column 6 can give up above its
        // minimum. At 96 dpi that is 100 + 260 - 80 = 280, still under the last argument's 300.
        EXPECT_EQ(cols.LimitResize(cols.GetAt(5), S(1000), true, S(300)),
                  S(100) + row.widths[6] - S(80));
        // Without automatic sizing there is no tail to shrink, and the last argument alone is the
        // limit.
        EXPECT_EQ(cols.LimitResize(cols.GetAt(5), S(1000), false, S(300)), S(300));
        // Without automatic sizing the columns keep their widths and may be wider than the
        // control.
        EXPECT_EQ(cols.AdjustLayout(S(100), false), S(320));
    }
}

TEST(ReportData, DpiHelpersRoundOrTruncate) {
    struct Case {
        int n, dpi, rounded, truncated;
    };
    // clang-format off
    const Case cases[] = {
        {  7,  72,   7,   5},  // no scaling at 96 dpi or less when rounding
        {  7,  96,   7,   7},
        {  7, 144,  11,  10},  // 10.5: the two rules part
        {  3, 144,   5,   4},
        { 60, 144,  90,  90},
        {  5, 120,   6,   6},  // 6.25
        { 10, 120,  13,  12},  // 12.5
        {300, 192, 600, 600},
        { -7, 144, -11, -10},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Halves round away from zero and truncation goes towards it, so -7 at 144 dpi, which is
        // -10.5, gives -11 and -10. Below 96 dpi only truncation scales: 7 at 72 dpi is 5.25 and
        // becomes 5, while rounding keeps 7.
        EXPECT_EQ(ScaleRound(c.n, c.dpi), c.rounded) << c.n << " at " << c.dpi;
        EXPECT_EQ(ScaleTrunc(c.n, c.dpi), c.truncated) << c.n << " at " << c.dpi;
    }
}

TEST(ReportData, ColumnLimitsAndOutOfRangeIndexes) {
    ReportColumns cols;
    ReportColumn* c = cols.Add(new ReportColumn(0, "Show\nDraw object or not", 50));
    // The header shows the text up to the first line break; the tooltip keeps the whole text.
    EXPECT_EQ(c->GetHeaderText(), "Show");
    EXPECT_EQ(c->GetTooltip(), "Show\nDraw object or not");
    // A maximum below the minimum counts as the minimum.
    c->SetMinWidth(40);
    // Leaves 40 as the single allowed width, so both SetWidth calls below return 40.
    c->SetMaxWidth(30);
    EXPECT_EQ(c->GetMaxWidth(), 40);
    EXPECT_EQ(c->SetWidth(100), 40);
    EXPECT_EQ(c->SetWidth(-5), 40);
    EXPECT_EQ(cols.GetAt(-1), nullptr);
    EXPECT_EQ(cols.GetAt(1), nullptr);
    EXPECT_EQ(cols.Find(3), nullptr);
    EXPECT_EQ(cols.Add(nullptr), nullptr);
    EXPECT_FALSE(cols.ChangeColumnOrder(0, nullptr));
    cols.AddSortColumn(nullptr, TRUE);
    EXPECT_TRUE(cols.GetSortOrder().empty());
}

TEST(ReportData, LayoutStateRoundTripsAndOtherShapesAreRefused) {
    // A state describes the layout of columns that already exist, so the same columns must be
    // added before LoadState. The default widths are 50, 51 and 52.
    auto make = [](ReportColumns& cols) {
        for (int i = 0; i < 3; ++i)
            cols.Add(new ReportColumn(i, "C" + std::to_string(i), 50 + i, FALSE));
    };
    ReportColumns a;
    make(a);
    a.GetAt(0)->SetWidth(90);
    a.GetAt(1)->SetVisible(FALSE);
    // Display order becomes 2, 0, 1. GetAt still counts in the order of adding, so GetAt(0) below
    // is the same column as before.
    a.ChangeColumnOrder(0, a.GetAt(2));
    a.SetSortColumn(a.GetAt(0), FALSE);
    const std::string state = a.SaveState();

    ReportColumns b;
    make(b);
    ASSERT_TRUE(b.LoadState(state));
    EXPECT_EQ(b.GetAt(0)->GetWidth(), 90);
    EXPECT_FALSE(b.GetAt(1)->IsVisible());
    EXPECT_EQ(b.GetDisplayOrder()[0], b.GetAt(2));
    ASSERT_EQ(b.GetSortOrder().size(), 1u);
    EXPECT_EQ(b.GetSortOrder()[0], b.GetAt(0));
    EXPECT_FALSE(b.GetAt(0)->IsSortedIncreasing());

    // States of another shape, or with values out of range, leave the default layout.
    auto edited = [&](const std::function<void(PropExchange&)>& edit) {
        auto px = PropExchange::Parse(state, nullptr);
        PropExchange out;
        int count = 3;
        PX_Int(&out, "ColumnCount", count);
        for (int i = 0; i < 3; ++i) {
            PropExchange* from = px->GetSection("Column" + std::to_string(i));
            PropExchange* to = out.GetSection("Column" + std::to_string(i));
            int item = 0, width = 0, pos = 0;
            BOOL vis = TRUE, inc = TRUE;
            PX_Int(from, "ItemIndex", item);
            PX_Int(from, "Width", width);
            PX_Int(from, "Position", pos);
            PX_Bool(from, "Visible", vis);
            PX_Bool(from, "SortIncreasing", inc);
            PX_Int(to, "ItemIndex", item);
            PX_Int(to, "Width", width);
            PX_Int(to, "Position", pos);
            PX_Bool(to, "Visible", vis);
            PX_Bool(to, "SortIncreasing", inc);
        }
        edit(out);
        return out.GetBytes();
    };
    ReportColumns four;
    make(four);
    // The fourth column makes the count differ from the stored 3, which is enough for a refusal.
    four.Add(new ReportColumn(3, "C3", 10));
    EXPECT_FALSE(four.LoadState(state)); // made for three columns

    const std::string bad[] = {
        "",
        state.substr(0, state.size() / 2),
        edited([](PropExchange& px) {
            int w = -4;
            PX_Int(px.GetSection("Column1"), "Width", w);
        }),
        edited([](PropExchange& px) {
            // In the good state column 2 is already at place 0, so moving column 1 there gives a
            // clash.
            int p = 0;
            PX_Int(px.GetSection("Column1"), "Position", p); // two columns at place 0
        }),
        edited([](PropExchange& px) {
            int item = 7;
            PX_Int(px.GetSection("Column2"), "ItemIndex", item);
        }),
        edited([](PropExchange& px) {
            int n = 1, idx = 5;
            // One sort column is announced, but its index 5 does not exist among three columns.
            PX_Int(&px, "SortCount", n);
            PX_Int(&px, "Sort0", idx);
        }),
    };
    for (const std::string& bytes : bad) {
        qc::test::LogCapture log;
        ReportColumns c;
        make(c);
        // Refusal is all or nothing. Several of these states still hold a good width of 90 for
        // column 0, yet the width stays 50, so values must be checked before any is applied.
        EXPECT_FALSE(c.LoadState(bytes));
        EXPECT_EQ(c.GetAt(0)->GetWidth(), 50);
        EXPECT_EQ(c.GetDisplayOrder()[0], c.GetAt(0));
        EXPECT_TRUE(c.GetAt(1)->IsVisible());
        EXPECT_TRUE(log.Has("layout was refused"));
    }
}

TEST(ReportData, RowsFollowRecordsAndSelectionKeepsItsOrder) {
    ReportModel m;
    ReportColumns* cols = m.GetColumns();
    cols->Add(new ReportColumn(0, "Name", 100));
    for (const char* name : {"c", "a", "b"})
        m.GetRecords()->Add(new ReportRecord)->AddItem(new ReportItemText(name));
    ReportRecord* parent = m.GetRecords()->GetAt(0);
    parent->GetChilds()->Add(new ReportRecord)->AddItem(new ReportItemText("c.1"));
    m.Populate();
    EXPECT_EQ(m.GetRows()->GetCount(), 3); // collapsed
    // Expanding only changes the record; the child row appears at the next Populate. The rows are
    // then c, c.1, a, b.
    parent->SetExpanded(TRUE);
    m.Populate();
    ASSERT_EQ(m.GetRows()->GetCount(), 4);
    EXPECT_EQ(m.GetRows()->GetAt(1)->GetTreeDepth(), 1);
    EXPECT_EQ(m.GetRows()->GetAt(1)->GetParentRow(), m.GetRows()->GetAt(0));
    EXPECT_EQ(m.GetRows()->GetAt(4), nullptr);
    EXPECT_EQ(m.GetRows()->GetAt(-1), nullptr);

    // Selection order is the order of selecting, not the display order.
    ReportSelectedRows* sel = m.GetSelectedRows();
    // Selects b, c and a in that order. Adding c again neither moves it nor counts twice.
    sel->Add(m.GetRows()->GetAt(3));
    sel->Add(m.GetRows()->GetAt(0));
    sel->Add(m.GetRows()->GetAt(2));
    sel->Add(m.GetRows()->GetAt(0)); // already selected
    ASSERT_EQ(sel->GetCount(), 3);
    EXPECT_EQ(sel->GetAt(0)->GetIndex(), 3);
    EXPECT_EQ(sel->GetAt(1)->GetIndex(), 0);
    EXPECT_EQ(sel->GetAt(2)->GetIndex(), 2);
    EXPECT_EQ(sel->GetAt(3), nullptr);

    // Sorting keeps selection and focus with their records.
    m.SetFocusedRow(m.GetRows()->GetAt(3));
    // The record is kept rather than the row, because Populate replaces the rows while the record
    // lives on.
    ReportRecord* focused = m.GetFocusedRecord();
    ASSERT_EQ(GetReportItemText(focused->GetItem(0)), "b");
    // Takes effect at the next Populate. Siblings are sorted among themselves, so c.1 stays under
    // c.
    cols->SetSortColumn(cols->GetAt(0), TRUE);
    m.Populate();
    std::vector<std::string> names;
    for (int i = 0; i < m.GetRows()->GetCount(); ++i)
        names.push_back(GetReportItemText(m.GetRows()->GetAt(i)->GetRecord()->GetItem(0)));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "c.1"}));
    EXPECT_EQ(m.GetFocusedRow()->GetRecord(), focused);
    EXPECT_EQ(sel->GetCount(), 3);

    // A removed record leaves the rows, the selection and the focus at the next Populate; rows
    // keep it alive until then.
    ReportRecord* b = m.GetRecords()->GetAt(2);
    ASSERT_EQ(GetReportItemText(b->GetItem(0)), "b");
    m.GetRecords()->RemoveRecord(b);
    EXPECT_EQ(GetReportItemText(m.GetRows()->GetAt(1)->GetRecord()->GetItem(0)), "b");
    // Drops the references that the rows, the selection and the focus held, so b and focused must
    // not be used after this. Left are the rows a, c and c.1, with c and a selected.
    m.Populate();
    EXPECT_EQ(m.GetRows()->GetCount(), 3);
    EXPECT_EQ(sel->GetCount(), 2);
    EXPECT_EQ(m.GetFocusedRow(), nullptr);

    // The first visible row is clamped.
    m.SetTopRowIndex(10, 1);
    EXPECT_EQ(m.GetTopRowIndex(), 1);
    m.SetTopRowIndex(-3, 1);
    EXPECT_EQ(m.GetTopRowIndex(), 0);
    m.SetTopRowIndex(10, -1); // no page size: up to the last row
    EXPECT_EQ(m.GetTopRowIndex(), 2);

    // Single selection keeps one row.
    m.SetMultipleSelection(FALSE);
    // Switching the mode only sets a flag, so the two rows still selected have to be cleared
    // first.
    sel->Clear();
    sel->Add(m.GetRows()->GetAt(0));
    sel->Add(m.GetRows()->GetAt(1));
    EXPECT_EQ(sel->GetCount(), 1);
    // The block spans three rows, but the single-selection rule holds here as it does for Add.
    sel->SelectBlock(0, 2);
    EXPECT_EQ(sel->GetCount(), 1);
}

TEST(ReportData, RecordsMoveBetweenCollectionsWithOneReference) {
    ReportRecords a, b;
    ReportRecord* r = a.Add(new ReportRecord);
    a.Add(new ReportRecord);
    // The collection took over the reference the new record started with, so it is the sole owner
    // and removing the record would free it.
    EXPECT_EQ(r->GetRefCount(), 1u);
    // b is empty, so index 5 becomes 0. The record has to stay referenced while it leaves a, or it
    // would be destroyed halfway through the move.
    b.InsertAt(5, r); // clamped; leaves a
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(b.GetAt(0), r);
    EXPECT_EQ(r->GetRecords(), &b);
    EXPECT_EQ(r->GetRefCount(), 1u);
    // Moving inside one collection.
    b.Add(new ReportRecord);
    b.Add(new ReportRecord);
    // b holds r and two others. Once r is taken out, the last place it can go back to is 2, so
    // asking for 3 puts it at the end.
    b.InsertAt(3, r);
    EXPECT_EQ(b.IndexOf(r), 2);
    EXPECT_EQ(r->GetRefCount(), 1u);
    EXPECT_FALSE(b.RemoveAt(7));
    EXPECT_FALSE(b.RemoveRecord(nullptr));
    EXPECT_EQ(b.Add(nullptr), nullptr);
}

} // namespace
} // namespace wk
