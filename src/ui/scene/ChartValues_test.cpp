// The chart values commands on a series: workbook export and import, colours, values, and the
// selections that do nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "TestEnvironment.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/chart/ChartBuild.h"
#include "objects/chart/ChartObject.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/DiagramProperties.h"
#include "objects/chart/SeriesProperties.h"
#include "platform/workbook/Workbook.h"
#include "ui/commands/CommandIds.h"
#include "ui/scene/ChartValues.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {
namespace {

using qc::chart::CSeriesProperties;
using qc::workbook::Worksheet;

// Stands in for the scene window by counting calls and keeping their arguments. The test sets path
// beforehand as the chooser's answer, so leaving it empty plays a cancelled dialog.
struct Host : IChartValuesHost {
    void RecordUndo() override { ++undos; }
    std::string ChooseWorkbook(bool open) override {
        opens.push_back(open);
        return path;
    }
    void ShowMessage(int id, const std::string& arg) override { messages.emplace_back(id, arg); }
    void RunArgumentsDialog(CSeriesProperties&) override { ++dialogs; }
    void RefreshProperties() override { ++refreshes; }
    void Repaint() override { ++repaints; }
    std::string path;
    int undos = 0, dialogs = 0, refreshes = 0, repaints = 0;
    std::vector<bool> opens;
    std::vector<std::pair<int, std::string>> messages;
};

// A chart holding one diagram with one series, linked as a parent chain so that a build of the
// diagram reaches the series. Tests add points afterwards and read them back by number, starting
// at 1.
struct Scene {
    objtest::CTestContainer container;
    qc::chart::CChartObject* chart = new qc::chart::CChartObject();
    qc::chart::CDiagramProperties* diagram = new qc::chart::CDiagramProperties();
    CSeriesProperties* series = new CSeriesProperties();
    Scene() {
        chart->SetRect(0, 0, 320, 240);
        chart->SetStartAndDuration(0, 50, false);
        diagram->SetStartAndDurationQuiet(0, 50);
        series->SetStartAndDurationQuiet(0, 50);
        // Each child is released only after its parent has taken it. The raw pointers kept here
        // stay usable because the parents hold the objects.
        chart->AddChild(diagram);
        diagram->Release();
        diagram->AddChild(series);
        series->Release();
        container.AddTop(chart);
        container.Bind(chart);
    }
    // Argument and value are in hundredths, so 1250 and 300 stand for 12.5 and 3. The fixed 7 is
    // the second value, 0.07, and 200 is the opacity.
    void Add(int argument, int value, std::uint32_t color = 0x2A67AB, const char* legend = "") {
        series->AddPointWithValues(argument, value, 7, 0, 0, false, "a", "v", legend, color, 200,
                                   false);
    }
    // Returns -1 when the point or member does not exist, so a missing parameter cannot pass for a
    // stored 0.
    std::int32_t Int(int n, const char* member) const {
        std::int32_t v = -1;
        if (const CBaseParameter* p =
                series->FindParameter(qc::chart::GroupKey("Point", n, member)))
            p->GetKeyValue(0, &v);
        return v;
    }
    // Starts from 1, a colour no test stores, so that a missing parameter fails the comparison.
    std::uint32_t Color(int n) const {
        std::uint32_t v = 1;
        if (const CBaseParameter* p =
                series->FindParameter(qc::chart::GroupKey("Point", n, "Color")))
            p->GetKeyValue(0, &v);
        return v;
    }
    std::string Text(int n, const char* member) const {
        std::string v;
        if (const CBaseParameter* p =
                series->FindParameter(qc::chart::GroupKey("Point", n, member)))
            p->GetKeyValue(0, &v);
        return v;
    }
    bool Run(UINT id, Host& host) { return RunChartValuesCommand(id, {series}, host); }
    // The series has built and is then asked again.
    bool RebuildsAfter(UINT id, Host& host) {
        // The build comes first because it clears the rebuild request left by adding points. Only
        // then does a true result prove that the command itself asked for a rebuild.
        chartkit::Content content;
        diagram->BuildChartDiagram(&content);
        EXPECT_FALSE(series->NeedsRebuild());
        Run(id, host);
        return series->NeedsRebuild();
    }
};

TEST(ChartValues, ExportWritesTheTable) {
    Scene s;
    s.Add(1250, 300, 0x2A67AB, "first");
    s.Add(-5, 0, 0xFF);
    const Worksheet sheet = SeriesToWorksheet(*s.series);
    // Two points and the header row make three rows.
    ASSERT_EQ(sheet.RowCount(), 3);
    EXPECT_EQ(sheet.At(0, 0)->text, "Argument");
    EXPECT_EQ(sheet.At(0, 11)->text, "Default color");
    EXPECT_DOUBLE_EQ(sheet.At(1, 0)->number, 12.5);
    EXPECT_DOUBLE_EQ(sheet.At(1, 2)->number, 0.07);
    // The prefix is the fixed text "0x00" and the digits after it are not padded: 0x2A67AB gives
    // ten characters, while 0xFF in the next row gives just "0x00ff".
    EXPECT_EQ(sheet.At(1, 9)->text, "0x002a67ab");
    EXPECT_EQ(sheet.At(2, 9)->text, "0x00ff");
    EXPECT_EQ(sheet.At(1, 8)->text, "first");
    EXPECT_DOUBLE_EQ(sheet.At(1, 10)->number, 200);
    EXPECT_DOUBLE_EQ(sheet.At(1, 11)->number, 0);
    // Through the command, to a file read back; a path that cannot be written: 24071.
    Host host;
    host.path = (qc::test::TestRoot() / "p.xls").string();
    // Export asks for a rebuild too, although it leaves the points as they are.
    EXPECT_TRUE(s.RebuildsAfter(35606, host));
    EXPECT_EQ(host.opens, std::vector<bool>{false});
    Worksheet back;
    ASSERT_EQ(qc::workbook::ReadWorkbookFile(host.path, back, nullptr),
              qc::workbook::ReadStatus::kOk);
    EXPECT_DOUBLE_EQ(back.At(1, 0)->number, 12.5);
    // The folder does not exist, so the write fails. The failure is reported by a message and the
    // series keeps both points.
    host.path = (qc::test::TestRoot() / "missing" / "p.xls").string();
    s.Run(35606, host);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, 24071);
    EXPECT_EQ(s.series->GetPointCount(), 2);
    // Cancelled: nothing written, nothing said.
    host.path.clear();
    // A cancelled choice still counts as a command that ran, hence true; the message count stays
    // at the one from the failed write.
    EXPECT_TRUE(s.Run(35606, host));
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST(ChartValues, ImportReadsRowsUntilTheFirstWithoutNumbers) {
    // (cells of the rows after the header) -> points, with what the first two read as
    Worksheet sheet;
    const std::vector<std::string> header = {"Argument", "Value 1"};
    for (int c = 0; c < 2; ++c)
        sheet.SetText(0, c, header[std::size_t(c)]);
    sheet.SetNumber(1, 0, 12.5);
    // Stored in hundredths, 2.344 becomes 234 and the third decimal is lost.
    sheet.SetNumber(1, 1, 2.344);
    sheet.SetText(1, 9, "0x00ff");
    sheet.SetNumber(1, 8, 3); // a number legend becomes its text
    sheet.SetNumber(1, 7, 0.25);
    sheet.SetNumber(1, 5, 2); // special: non-zero
    sheet.SetNumber(2, 0, 1);
    sheet.SetNumber(2, 1, 1);
    // Decimal text is accepted beside the "0x" form, so this row and the one above must give the
    // same colour, 0xFF.
    sheet.SetText(2, 9, "255");
    sheet.SetText(2, 10, "x"); // opacity not a number: 255
    sheet.SetNumber(2, 11, 0);
    sheet.SetNumber(3, 0, 2);
    sheet.SetText(3, 1, "n/a"); // ends the import
    // This row is complete, but it lies below the one that ends the import and must not be read.
    sheet.SetNumber(4, 0, 3);
    sheet.SetNumber(4, 1, 3);
    Scene s;
    // A point that exists before the import shows that rows replace points: the count afterwards
    // is 2, not 3.
    s.Add(0, 0);
    ASSERT_EQ(WorksheetToSeries(sheet, *s.series), 2);
    EXPECT_EQ(s.series->GetPointCount(), 2);
    EXPECT_EQ(s.Int(1, "Argument"), 1250);
    EXPECT_EQ(s.Int(1, "Value1"), 234);
    EXPECT_EQ(s.Color(1), 0xFF);
    EXPECT_EQ(s.Color(2), 0xFF);
    EXPECT_EQ(s.Text(1, "LegendText"), "3");
    EXPECT_EQ(s.Text(1, "Value1Name"), "0.25");
    EXPECT_EQ(s.Int(1, "Special"), 1);
    // Row 1 has no cell in the opacity column, and a missing cell reads as 255. The missing
    // default colour cell likewise reads as 1, while the explicit 0 in row 2 is kept.
    EXPECT_EQ(s.Int(1, "Opacity"), 255);
    EXPECT_EQ(s.Int(1, "Default"), 1);
    EXPECT_EQ(s.Int(2, "Default"), 0);
    EXPECT_EQ(s.Int(2, "Value2"), 0);
    // Bad colour texts keep the default colour.
    std::uint32_t c = 1;
    // The texts fail for different reasons: no characters, a prefix without digits, no number at
    // all, a stray letter after a valid digit, and a number above 4294967295, the largest that 32
    // bits hold.
    for (const char* bad : {"", "0x", "red", "0x1g", "99999999999"})
        EXPECT_FALSE(ParseColorText(bad, c)) << bad;
    // Header only: every point goes.
    Worksheet empty;
    empty.SetText(0, 0, "Argument");
    // The old points are removed even when no row replaces them.
    WorksheetToSeries(empty, *s.series);
    EXPECT_EQ(s.series->GetPointCount(), 0);
}

TEST(ChartValues, ImportThroughTheCommand) {
    Scene s;
    s.Add(100, 100);
    Host host;
    // A damaged file: 24027 with the path, the series unchanged.
    host.path = (qc::test::TestRoot() / "bad.xls").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command opens it.
    std::ofstream(host.path) << "not a workbook at all";
    EXPECT_TRUE(s.Run(35605, host));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], (std::pair<int, std::string>{24027, host.path}));
    EXPECT_EQ(s.series->GetPointCount(), 1);
    // The properties window is refreshed only after a successful import.
    EXPECT_EQ(host.refreshes, 0);
    // A good one replaces the points and refreshes the properties window.
    Worksheet sheet = SeriesToWorksheet(*s.series);
    // Row 1 comes from the existing point and row 2 is new, with just an argument and a first
    // value. Its 50 is stored as 5000.
    sheet.SetNumber(2, 0, 2);
    sheet.SetNumber(2, 1, 50);
    host.path = (qc::test::TestRoot() / "q.xls").string();
    ASSERT_TRUE(qc::workbook::WriteWorkbookFile(host.path, sheet, true));
    EXPECT_TRUE(s.RebuildsAfter(35605, host));
    EXPECT_EQ(s.series->GetPointCount(), 2);
    EXPECT_EQ(s.Int(2, "Value1"), 5000);
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(host.opens, (std::vector<bool>{true, true}));
}

TEST(ChartValues, ColoursValuesAndSelections) {
    Scene s;
    for (int i = 0; i < 4; ++i)
        s.Add(i * 100, 500, 0x123456);
    Host host;
    // A predictable sequence replaces the random source: 9000, 18000, 27000 and so on, modulo
    // 32768. It is installed outside the scene, so the test removes it again before it ends;
    // otherwise later tests would draw from it.
    qc::chart::SetChartValueGenerator([n = 0]() mutable { return (n += 9000) % 32768; });
    EXPECT_TRUE(s.RebuildsAfter(35595, host)); // palette colours
    for (int n = 1; n <= 4; ++n) {
        // With the palette, all four points take the same colour and are marked as default,
        // replacing the 0x123456 they were added with.
        EXPECT_EQ(s.Color(n), 0x2A67AB);
        EXPECT_EQ(s.Int(n, "Default"), 1);
    }
    EXPECT_TRUE(s.RebuildsAfter(35594, host)); // random colours
    EXPECT_EQ(s.Int(1, "Default"), 0);
    // One draw per channel, scaled from 0..32767 to 0..255, lowest byte first: 70, 140 and 210
    // give 0xD28C46. This also shows that the palette command before it used no draw.
    EXPECT_EQ(s.Color(1), unsigned(9000 * 255 / 32767 | (18000 * 255 / 32767) << 8 |
                                   (27000 * 255 / 32767) << 16));
    EXPECT_TRUE(s.RebuildsAfter(35598, host)); // random values 2
    for (int n = 1; n <= 4; ++n) {
        EXPECT_GE(s.Int(n, "Value2"), 0);
        // The upper limit is 100 in shown units. The first value must stay at 500, since the
        // command fills just one column.
        EXPECT_LE(s.Int(n, "Value2"), 10000);
        EXPECT_EQ(s.Int(n, "Value1"), 500);
    }
    EXPECT_TRUE(s.RebuildsAfter(35601, host)); // reset values 1
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(s.Int(n, "Value1"), 0);
    // One undo step for each of the four commands, however many points it changed.
    EXPECT_EQ(host.undos, 4);
    EXPECT_TRUE(s.Run(35596, host));
    EXPECT_EQ(host.dialogs, 1);
    // The dialog's numbering through the series' view: shown units in, hundredths stored.
    int undone = 0, repainted = 0;
    CSeriesArguments arguments(
        *s.series, [&] { ++undone; }, [&] { ++repainted; });
    // The points store 0, 150, 300 and 450, shown as 0, 1.5, 3 and 4.5. Numbering all four takes a
    // single undo step and a single repaint.
    CPointArgumentsSettings::Number(arguments, 0, 150);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(s.Int(n, "Argument"), (n - 1) * 150);
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(repainted, 1);
    // The series has four points, so a name for point 9 finds no parameter and is refused.
    EXPECT_FALSE(arguments.SetConstantValue("Point9Argument", 1));
    qc::chart::SetChartValueGenerator(nullptr);
    // Two objects, a chart, nothing, or another command: nothing happens.
    EXPECT_FALSE(RunChartValuesCommand(35601, {s.series, s.series}, host));
    EXPECT_FALSE(RunChartValuesCommand(35601, {s.chart}, host));
    EXPECT_FALSE(RunChartValuesCommand(35601, {}, host));
    // The id just past the last chart values command.
    EXPECT_FALSE(RunChartValuesCommand(35607, {s.series}, host));
    // Still four: the dialog command recorded no step of its own, and the refused calls stopped
    // before reaching the undo.
    EXPECT_EQ(host.undos, 4);
}

// A sheet of the format's every row gives the import's most points, numbered 1..N.
TEST(ChartValues, ImportOfAFullSheetIsBounded) {
    Worksheet sheet;
    sheet.SetText(0, 0, "Argument");
    // Every row holds valid numbers, so nothing but the point limit can end the import.
    for (int r = 1; r < qc::workbook::kMaxRows; ++r) {
        sheet.SetNumber(r, 0, r);
        sheet.SetNumber(r, 1, 1);
    }
    Scene s;
    EXPECT_EQ(WorksheetToSeries(sheet, *s.series), kMaxImportedPoints);
    EXPECT_EQ(s.series->GetPointCount(), kMaxImportedPoints);
    // Row 1000 is the last one read, and its argument is stored as 100000.
    EXPECT_EQ(s.Int(kMaxImportedPoints, "Argument"), kMaxImportedPoints * 100);
    EXPECT_EQ(s.series->PointList(0).size(), std::size_t(kMaxImportedPoints));
}

// The values menu: every command of the data editor, in its sub-menus.
TEST(ChartValues, ValuesMenuHoldsEveryCommand) {
    std::optional<wk::Menu> menu = LoadMenuResource(286);
    ASSERT_TRUE(menu);
    wk::Menu* values = menu->GetSubMenu(0);
    ASSERT_NE(values, nullptr);
    std::vector<UINT> ids;
    std::vector<std::string> popups;
    for (int i = 0; i < values->GetMenuItemCount(); ++i) {
        // An item either opens a sub-menu, whose title is collected, or is a command itself. One
        // level of sub-menus is searched.
        if (wk::Menu* sub = values->GetSubMenu(i)) {
            popups.push_back(values->GetMenuString(UINT(i), wk::MF_BYPOSITION));
            // Separators report id 0 and items that open a further menu report UINT(-1), so
            // neither is counted as a command.
            for (int k = 0; k < sub->GetMenuItemCount(); ++k)
                if (UINT id = sub->GetMenuItemID(k); id != 0 && id != UINT(-1))
                    ids.push_back(id);
        } else if (UINT id = values->GetMenuItemID(i); id != 0 && id != UINT(-1)) {
            ids.push_back(id);
        }
    }
    EXPECT_EQ(popups, (std::vector<std::string>{"Set values", "Set colors"}));
    // The menu's order does not matter here. Comparing the sorted list with the unbroken id range
    // catches missing, repeated and foreign commands alike.
    std::sort(ids.begin(), ids.end());
    std::vector<UINT> expected;
    for (UINT id = 35594; id <= ID_EXPORT_TO_EXCEL; ++id)
        expected.push_back(id);
    EXPECT_EQ(ids, expected);
}

} // namespace
} // namespace qc::ui
