#pragma once
// "Arguments settings": numbers the arguments (X values) of a chart series' points: initial,
// initial + step, ... in point order, when "Process" is pressed; OK only remembers the two values.

#include <string>
#include <vector>

#include "platform/window/core/Dialog.h"
#include "ui/controls/SlideredSpinEdit.h"

namespace qc::ui {

constexpr UINT IDD_POINT_ARGUMENTS = 287;

// What the dialog needs of the chart series effect (its point list and parameters).
class IChartSeries {
public:
    virtual ~IChartSeries() = default;
    // An undo step in the series' editor.
    virtual void RecordUndo() = 0;
    // The parameter names of the point list, in point order.
    virtual std::vector<std::string> GetPointParameterNames() const = 0;
    // Sets the parameter's first and last key values (a constant) and its grid item; false when
    // the series has no parameter of that name.
    virtual bool SetConstantValue(const std::string& name, double value) = 0;
    // Rebuilds the series from its points, refreshes it and redraws its view.
    virtual void Rebuild() = 0;
};

class CPointArgumentsSettings : public wk::Dialog {
public:
    explicit CPointArgumentsSettings(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    // {"initial": hundredths, "step": hundredths, "process": 1}: the two values set, then
    // "Process" pressed when asked.
    void OnAutomationAnswer(const std::string& json) override;

    IChartSeries* m_pSeries = nullptr;

    CSlideredSpinEdit& GetInitialEdit() { return m_Initial; }
    CSlideredSpinEdit& GetStepEdit() { return m_Step; }
    // Numbers the series' arguments from the two values (hundredths).
    static void Number(IChartSeries& series, int initial, int step);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnProcess();

private:
    CSlideredSpinEdit m_Initial, m_Step;
};

} // namespace qc::ui
