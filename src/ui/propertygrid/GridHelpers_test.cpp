// The grid library on real rows: texts from the language strings, reading changed values back
// under a notice, buttons of objects, and what odd input does.

#include "base/langstrings/LanguageManager.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterSimple.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace qc::ui {
namespace {

using test::GridFixture;

// Answers by number only. An unknown id returns 0 and leaves the caller's text untouched, and
// every lookup by key fails.
class Strings : public base::IStringGetter {
public:
    std::map<std::uint32_t, std::string> texts;
    bool GetKeyString(const std::string&, std::string&) override { return false; }
    int GetString(std::uint32_t id, std::string& text) override {
        auto it = texts.find(id);
        if (it == texts.end())
            return 0;
        text = it->second;
        return int(text.size());
    }
};

class GridHelpers : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        category = grid.AddGridCategory("Group");
        category->Expand();
    }
    // A new row of the factory's class under the category (the category holds it).
    template <class T> T* Add(T* row) {
        // The reference takes over the one the factory created and drops it on return. The row
        // then lives on through the category alone, so the returned pointer is borrowed and must
        // not be released by the caller.
        TGridItemRef<T> ref = TGridItemRef<T>::Adopt(row);
        category->AddChildItem(row);
        return row;
    }
    IGridItemFactory& Factory() { return *GetGridItemFactory(); }
    IGridItem* category = nullptr;
};

// The first line becomes the caption, the second the description and the third the tooltip. A
// missing or empty second line is replaced by the caption, so 884 gives the description "One".
// With two lines the second also serves as the tooltip, while a single line leaves the tooltip as
// it was.
TEST_F(GridHelpers, TextsByIdFollowTheLineRules) {
    auto& manager = base::CLanguageManager::Instance();
    Strings source;
    source.texts = {
        {881, "One"}, {882, "One\nTwo"}, {883, "One\nTwo\nThree"}, {884, "One\n\nThree"}};
    // The source is a local object, so the former one is kept and put back at the end. The checks
    // between are EXPECTs, which do not leave the test early and skip that step.
    base::IStringGetter* old = manager.GetStringSource();
    manager.SetStringSource(&source);
    // clang-format off
    struct { int id; const char *caption, *description, *tooltip; } cases[] = {
        {881, "One", "One", "keep"},
        {882, "One", "Two", "Two"},
        {883, "One", "Two", "Three"},
        {884, "One", "One", "Three"},
        {885, "c",   "d",   "keep"}, // unknown id: nothing changes
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each row starts with known texts, so a field that the call leaves alone can be told from
        // one it has set.
        IGridItem* row = Add(Factory().CreateItem("c", "v"));
        row->SetDescription("d");
        row->SetTooltip("keep");
        SetGridItemTextsById(row, c.id);
        EXPECT_EQ(row->GetCaption(), c.caption) << c.id;
        EXPECT_EQ(row->GetDescription(), c.description) << c.id;
        EXPECT_EQ(row->GetTooltip(), c.tooltip) << c.id;
    }
    // The kit's yes/no rows take the application's words.
    IGridKitBoolItem* yesNo = Add(Factory().CreateKitBoolItem("b", true));
    // The source knows neither a key nor an id for "Yes", so the word cannot have come from it.
    SetGridItemTextsById(yesNo, 881);
    EXPECT_EQ(yesNo->GetValue(), "Yes");
    manager.SetStringSource(old);
}

// A read back reports true when the row's value differs from the variable, and then stores it. A
// notice narrows this to the row it names, its reapply flag reports true even for an equal value,
// and a null notice applies no such filter.
TEST_F(GridHelpers, ReadBackHonoursTheNoticeAndItsReapplyFlag) {
    IGridBoolItem* check = Add(Factory().CreateBoolItem("Check", true, nullptr));
    IGridItem* other = Add(Factory().CreateItem("Other", ""));
    int flag = 1;
    PropertyChangeNotice notice;
    notice.item = check;
    EXPECT_FALSE(ReadChangedBoolItem(check, flag, &notice)); // unchanged
    notice.reapply = 1;
    EXPECT_TRUE(ReadChangedBoolItem(check, flag, &notice)); // re-applied, variable untouched
    EXPECT_EQ(flag, 1);
    check->SetBool(false);
    EXPECT_TRUE(ReadChangedBoolItem(check, flag, nullptr));
    EXPECT_EQ(flag, 0);
    notice.item = other;
    check->SetBool(true);
    // The row holds true and the variable 0, so the values do differ; only the notice for the
    // other row keeps the variable from changing.
    EXPECT_FALSE(ReadChangedBoolItem(check, flag, &notice)); // another row's notice
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(ReadChangedBoolItem(nullptr, flag, nullptr));

    IGridItem* text = Add(Factory().CreateItem("Text", "  padded  "));
    std::string s, trimmed;
    // The variable starts empty, so the padded text counts as a change and arrives with its
    // spaces.
    EXPECT_TRUE(ReadChangedStringItem(text, s, nullptr));
    EXPECT_EQ(s, "  padded  ");
    EXPECT_TRUE(ReadChangedTrimmedStringItem(text, trimmed, nullptr));
    EXPECT_EQ(trimmed, "padded");
    text->SetValue("1.0000001");
    double d = 1.0;
    EXPECT_FALSE(ReadChangedDoubleItem(text, d, nullptr)); // within 0.000001
    text->SetValue("3; 4; 5; 6");
    RECT r{};
    // The four numbers fill left, top, right and bottom in that order, so the last one, 6, is the
    // bottom.
    EXPECT_TRUE(ReadChangedRectItem(text, r, nullptr));
    EXPECT_EQ(r.bottom, 6);
    std::pair<int, int> size{3, 4};
    // The row still holds "3; 4; 5; 6", whose first two numbers equal the pair, and no change is
    // reported.
    EXPECT_FALSE(ReadChangedSizeItem(text, size, nullptr));
    // A megabyte of text comes back whole.
    const std::string big(1 << 20, 'x');
    text->SetValue(big);
    EXPECT_TRUE(ReadChangedStringItem(text, s, nullptr));
    EXPECT_EQ(s.size(), big.size());
}

TEST_F(GridHelpers, TwoStateButtonsFlipOnTheirOwnClicksOnly) {
    auto& manager = base::CLanguageManager::Instance();
    // Only the on text is defined here; "Test.Off" is left without one for the fallback checked
    // below.
    manager.SetStringByKey("Test.On", "Is on");
    IGridItem* row = Add(Factory().CreateItem("Row", ""));
    IGridInplaceButton* toggle = AddItemToggleButton(row, false, "Test.On");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->GetID(), kButtonToggle2);
    EXPECT_EQ(toggle->GetAlignment(), kGridAlignRight);
    bool on = false;
    PropertyChangeNotice notice;
    notice.item = row;
    notice.button = toggle;
    // Row and button match but the kind is another button's, so the click is ignored and the
    // variable keeps its value.
    notice.kind = kButtonSyncKeys;
    EXPECT_FALSE(ReadClickedBoolButton(row, on, &notice, "Test.On", "Test.Off"));
    EXPECT_FALSE(on);
    // With the right kind one read does everything: it flips the variable, sets the button's check
    // and tooltip, and marks the notice as handled.
    notice.kind = kButtonToggle2;
    EXPECT_TRUE(ReadClickedBoolButton(row, on, &notice, "Test.On", "Test.Off"));
    EXPECT_TRUE(on);
    EXPECT_TRUE(toggle->GetCheck());
    EXPECT_EQ(toggle->GetTooltip(), "Is on");
    EXPECT_EQ(notice.handled, 1);
    // The same notice is read as another click; that it is already marked handled does not stop
    // the read.
    EXPECT_TRUE(ReadClickedBoolButton(row, on, &notice, "Test.On", "Test.Off"));
    EXPECT_EQ(toggle->GetTooltip(), "Is on"); // no off text: the on text stands in
    EXPECT_TRUE(IsButtonClickOf(row, kButtonToggle2, &notice));
    // The kind matches, but the notice names the row and not the category.
    EXPECT_FALSE(IsButtonClickOf(category, kButtonToggle2, &notice));

    IGridInplaceButton* own = AddItemInplaceTextButtonOn(row, 1002, "Test.On", 150);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetKind(), GridButtonKind::Ex);
    EXPECT_TRUE(own->GetShowAlways());
    EXPECT_EQ(row->FindInplaceButton(1002), own);
}

TEST_F(GridHelpers, OddInputStaysHarmless) {
    // Colour text that is no colour reads as black.
    IGridColorItem* color = Add(Factory().CreateKitColorItem("C", 0x123456));
    color->SetValue("#GGHHII");
    EXPECT_EQ(color->GetColor(), 0u);
    std::uint32_t var = 5;
    // The variable held 5 and the unreadable colour gives 0, so the fallback value counts as a
    // change and is stored.
    EXPECT_TRUE(ReadChangedIntItem(color, var, nullptr));
    EXPECT_EQ(var, 0u);

    // Dates before 1900 read as 0; 1900 to 1969 cannot be given and keep the variable.
    IGridDateItem* date = Add(Factory().CreateDateItem("D", GridDate{true, 1850, 1, 1}));
    std::int64_t seconds = 7;
    EXPECT_TRUE(ReadChangedDateItem(date, seconds, nullptr));
    EXPECT_EQ(seconds, 0);
    date->SetDate(GridDate{true, 1950, 6, 1});
    seconds = 7;
    EXPECT_FALSE(ReadChangedDateItem(date, seconds, nullptr));
    EXPECT_EQ(seconds, 7);

    // Numbers from text that is no number become 0, then clamped by the spin.
    GridVarSpec spec;
    spec.first = spec.second = 15;
    IGridVarItem* number = Add(Factory().CreateVarItem(spec));
    number->AddSpin(GridSpinKind::Parameter)->SetRange(10, 20);
    // The text becomes 0, which lies below the range 10 to 20, so both values end at 10.
    number->OnValueChanged("many");
    EXPECT_EQ(number->GetValues(), (std::pair<int, int>{10, 10}));
    // A megabyte of digits saturates and is clamped; a megabyte of text is kept as it is.
    const std::string digits(1 << 20, '9');
    number->OnValueChanged(digits);
    EXPECT_EQ(number->GetValues(), (std::pair<int, int>{20, 20}));
    // The semicolon separates the two values: the first saturates upwards and is clamped to 20,
    // the second downwards and is clamped to 10.
    number->OnValueChanged(digits + ";-" + digits);
    EXPECT_EQ(number->GetValues(), (std::pair<int, int>{20, 10}));
    IGridNumberItem* kit = Add(Factory().CreateKitNumberItem("K", 1));
    auto* kitRow = dynamic_cast<wk::PGItem*>(kit);
    kit->AddSpin(GridSpinKind::Kit)->SetRange(0, 50);
    kitRow->SetValue(digits);
    // The row is selected and the messages are pumped before its spin is fetched and clicked.
    kitRow->Select();
    h.Pump();
    ClickSpin(kitRow->GetInplaceSpin(), 1);
    EXPECT_EQ(kitRow->GetValue(), "50");
    IGridItem* text = Add(Factory().CreateItem("T", ""));
    text->OnValueChanged(std::string(1 << 20, 'x'));
    EXPECT_EQ(text->GetValue().size(), std::size_t(1) << 20);
    // Drops what the rows inside the grid have reported so far, so that the count of 0 below
    // speaks for the loose row alone.
    owner.notes.clear();

    // Rows out of any grid take every call and tell nobody.
    TGridItemRef<IGridBoolItem> loose =
        TGridItemRef<IGridBoolItem>::Adopt(Factory().CreateBoolItem("L", false, nullptr));
    AddBoolItemButtons(loose.Get(), true);
    EXPECT_FALSE(IsItemInGrid(loose.Get()));
    loose->OnValueChanged("1");
    EXPECT_TRUE(loose->GetBool());
    EXPECT_EQ(owner.notes.size(), 0u);

    // Null rows and parameters do nothing.
    SetGridItemHidden(nullptr, true);
    SetParameterItemReadOnly(nullptr, true);
    EXPECT_EQ(AddNumberGridItem(nullptr, "n", 1, true, true, 0, 9), nullptr);
    EXPECT_EQ(FindParamInplaceButton(nullptr, 1), nullptr);
    EXPECT_FALSE(ReadChangedButtonItem(nullptr, nullptr));
    // A notification without an object behind it gives a notice without a row.
    EXPECT_EQ(MakePropertyChangeNotice(&grid, wk::XTP_PGN_INPLACEBUTTONDOWN, 0).item, nullptr);
}

TEST_F(GridHelpers, NumberRowsGetSpinsAndSliders) {
    // Starts at 3 with a range of 0 to 9; the one click on the spin below takes it to 4 and must
    // be reported to the owner exactly once.
    IGridNumberItem* row = AddNumberGridItem(category, "Count", 3, true, true, 0, 9);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetItemKind(), GridItemKind::Number);
    ASSERT_NE(row->GetFirstSpin(), nullptr);
    EXPECT_EQ(row->GetFirstSpin()->GetMax(), 9);
    auto* item = dynamic_cast<wk::PGItem*>(row);
    item->Select();
    h.Pump();
    ClickSpin(item->GetInplaceSpin(), 1);
    EXPECT_EQ(row->GetNumber(), 4);
    EXPECT_EQ(owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 1);
    // The button ids 100 to 1000 are the grid's own: no kind.
    LOGFONTW lf;
    IGridFontItem* font = Add(Factory().CreateFontItem("Font", lf));
    auto* fontItem = dynamic_cast<wk::PGItem*>(font);
    PropertyChangeNotice n = MakePropertyChangeNotice(
        &grid, wk::XTP_PGN_INPLACEBUTTONDOWN,
        reinterpret_cast<LPARAM>(fontItem->FindInplaceButton(wk::PG_EXPANDBUTTON_ID)));
    // The kind stays -1 for the grid's own expand button, yet the notice still names the font row
    // it belongs to.
    EXPECT_EQ(n.kind, -1);
    EXPECT_EQ(n.item, font);
}

} // namespace
} // namespace qc::ui
