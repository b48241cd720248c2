#pragma once
// The chart values menu of a series: arguments numbered in a dialog, random or zero values of
// one value column, random or palette colours, and the points exchanged with Excel 97-2003
// workbooks (row 0 the header, row n point n - 1, twelve columns).

#include <functional>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "platform/workbook/Workbook.h"
#include "ui/dialogs/PointArgumentsSettings.h"

class CBaseObject;
namespace qc::chart {
class CSeriesProperties;
}

namespace qc::ui {

// What the commands need of the scene window.
class IChartValuesHost {
public:
    virtual ~IChartValuesHost() = default;
    virtual void RecordUndo() = 0;
    // The chosen workbook path; empty when cancelled.
    virtual std::string ChooseWorkbook(bool open) = 0;
    // A message of the language strings (arg fills its "%s").
    virtual void ShowMessage(int id, const std::string& arg) = 0;
    virtual void RunArgumentsDialog(qc::chart::CSeriesProperties& series) = 0;
    virtual void RefreshProperties() = 0;
    virtual void Repaint() = 0;
};

inline constexpr std::uint32_t kDefaultPointColor = 0x2A67AB;
// Most points an import reads (the rows after are left out).
inline constexpr int kMaxImportedPoints = 1000;
inline constexpr const char* kWorkbookFilter = "Excel files (*.xls)|*.xls||";

// Runs a command of 35594..35606 on the selection: only one series selected does anything.
// True when the command ran.
bool RunChartValuesCommand(UINT id, const std::vector<CBaseObject*>& selection,
                           IChartValuesHost& host);

// The workbook table of the series' points.
qc::workbook::Worksheet SeriesToWorksheet(const qc::chart::CSeriesProperties& series);
// Replaces the points by the rows of the sheet, up to the first row without a numeric argument
// or first value (at most kMaxImportedPoints). Returns the number of points read.
int WorksheetToSeries(const qc::workbook::Worksheet& sheet, qc::chart::CSeriesProperties& series);
// The arguments dialog's view of a series: values in shown units, stored in the parameter's
// own units (hundredths).
class CSeriesArguments : public IChartSeries {
public:
    CSeriesArguments(qc::chart::CSeriesProperties& series, std::function<void()> undo,
                     std::function<void()> repaint)
        : m_Series(series), m_Undo(std::move(undo)), m_Repaint(std::move(repaint)) {}
    void RecordUndo() override;
    std::vector<std::string> GetPointParameterNames() const override;
    bool SetConstantValue(const std::string& name, double value) override;
    void Rebuild() override;

private:
    qc::chart::CSeriesProperties& m_Series;
    std::function<void()> m_Undo, m_Repaint;
};

// "0x00" and the colour in lower-case hexadecimal; and back from decimal or "0x" text.
std::string ColorText(std::uint32_t color);
bool ParseColorText(const std::string& text, std::uint32_t& color);

} // namespace qc::ui
