#pragma once
// The column layout of a list control (order, widths, visibility, sort), kept between runs through
// the list state functions: the bytes are the control's layout state, and bytes the control
// refuses leave its default layout.

#include "platform/window/core/ReportControl.h"
#include "ui/commandbars/WindowState.h"

namespace qc::ui {

class CReportControlStateHolder : public IReportStateHolder {
public:
    explicit CReportControlStateHolder(wk::ReportControl* control) : m_pControl(control) {}
    std::vector<BYTE> SaveState() const override;
    bool LoadState(const std::vector<BYTE>& bytes) override;

private:
    wk::ReportControl* m_pControl;
};

// Nothing for a null control.
void LoadReportControlState(wk::ReportControl* report, const char* name, BOOL asXml = FALSE);
void SaveReportControlState(wk::ReportControl* report, const char* name, BOOL asXml = FALSE);

} // namespace qc::ui
