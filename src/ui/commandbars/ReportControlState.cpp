/*
 * Connects a list control to the generic state functions by wrapping it in a short-lived holder,
 * which turns the control's layout string into bytes and back. The choice between registry and XML
 * is left to the overloads for the interface.
 */
#include "ui/commandbars/ReportControlState.h"

namespace qc::ui {

std::vector<BYTE> CReportControlStateHolder::SaveState() const {
    // Copying by iterators keeps zero bytes inside the layout.
    const std::string bytes = m_pControl->SaveLayoutState();
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

bool CReportControlStateHolder::LoadState(const std::vector<BYTE>& bytes) {
    return m_pControl->LoadLayoutState(std::string(bytes.begin(), bytes.end())) != FALSE;
}

void LoadReportControlState(wk::ReportControl* report, const char* name, BOOL asXml) {
    if (!report)
        return;
    CReportControlStateHolder holder(report);
    LoadReportControlState(static_cast<IReportStateHolder*>(&holder), name, asXml);
}

void SaveReportControlState(wk::ReportControl* report, const char* name, BOOL asXml) {
    if (!report)
        return;
    CReportControlStateHolder holder(report);
    SaveReportControlState(static_cast<IReportStateHolder*>(&holder), name, asXml);
}

} // namespace qc::ui
