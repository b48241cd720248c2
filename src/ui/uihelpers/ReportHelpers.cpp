#include "ui/uihelpers/ReportHelpers.h"

#include <algorithm>
#include <vector>

#include "base/appparams/AppParameters.h"
#include "platform/window/core/ReportPaint.h"
#include "platform/window/core/Theme.h"

#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ReportHeader.h"

namespace qc::ui {

RECT ReportRectToScreen(const wk::ReportControl* report, RECT r) {
    if (r.Width() <= 0 || r.Height() <= 0 || !report)
        return RECT{};
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    report->ClientToScreen(&a);
    report->ClientToScreen(&b);
    return RECT{a.x, a.y, b.x, b.y};
}

void ApplyReportFilterKeepingSelection(wk::ReportControl* report, const std::string& text) {
    if (!report)
        return;
    std::vector<qc::TRef<wk::ReportRecord>> selected;
    for (wk::ReportRow* row : report->GetModel().SelectedRowsInOrder())
        selected.emplace_back(row->GetRecord());
    report->BeginUpdate();
    report->SetFilterText(text);
    report->Populate();
    report->GetSelectedRows()->Clear();
    for (const auto& record : selected)
        if (wk::ReportRow* row = report->GetRows()->Find(record.Get()))
            report->GetSelectedRows()->Add(row);
    report->GetSelectedRows()->m_bChanged = false;
    report->EndUpdate();
}

void ApplyPaneListEditing(wk::ReportControl* report, bool editOnClick) {
    if (!report)
        return;
    report->EditOnClick(FALSE);
    report->EditOnDoubleClick(!editOnClick);
    report->EditOnDelayClick(editOnClick);
    if (report->GetReportHeader())
        report->GetReportHeader()->SetAutoColumnSizing(FALSE);
    wk::ReportPaint* paint = report->GetPaintManager();
    if (paint && paint->m_fontText.height != 0)
        paint->m_fontText.height += paint->m_fontText.height < 0 ? wk::ScaleY(1) : -wk::ScaleY(1);
}

bool ExpandRowAndParents(wk::ReportRow* row, wk::ReportControl* control) {
    if (!row)
        return false;
    // The chain's records, outermost first: rows are built again after an expansion.
    std::vector<wk::ReportRecord*> chain;
    for (wk::ReportRow* r = row; r; r = r->GetParentRow())
        chain.insert(chain.begin(), r->GetRecord());
    wk::ReportModel* model = row->GetModel();
    bool result = false, any = false;
    for (wk::ReportRecord* record : chain) {
        if (record && !record->IsExpanded()) {
            record->SetExpanded(TRUE);
            result = any = true;
        }
    }
    if (any) {
        if (control)
            control->Populate();
        else if (model)
            model->Populate();
    }
    return result;
}

void ScrollReportToRow(wk::ReportControl* report, int row) {
    if (!report || !report->m_hWnd)
        return;
    const int rows = report->GetRows()->GetCount();
    int top = 0;
    if (row >= 0) {
        wk::SCROLLINFO info;
        info.fMask = wk::SIF_PAGE;
        const int page =
            report->GetScrollInfo(wk::SB_VERT, &info, wk::SIF_PAGE) ? int(info.nPage) : rows - 1;
        top = std::min(row, rows - page);
    }
    report->SetTopRow(top);
}

bool IsOffice2016Style() {
    const std::int32_t style = base::GetAppParameterInt("RibbonStyle", 35618);
    return style >= 35618 && style <= 35620;
}

int GetKitTheme(StyledKind kind) {
    const bool office2016 = IsOffice2016Style();
    switch (kind) {
    case StyledKind::DockingPane:
        return office2016 ? 19 : 10;
    case StyledKind::PropertyGrid:
        return office2016 ? 12 : 8;
    case StyledKind::TreeCtrl:
        return office2016 ? 12 : 0;
    case StyledKind::TaskPanel:
        return office2016 ? 17 : 13;
    case StyledKind::Button:
        return office2016 ? 12 : 4;
    case StyledKind::DatePicker:
        return office2016 ? 3 : 2;
    case StyledKind::Progress:
        return office2016 ? 12 : 7;
    case StyledKind::ReportControl:
        return office2016 ? 4 : 1;
    case StyledKind::TabControl:
        return office2016 ? 14 : 3;
    }
    return 0;
}

namespace {

int ApplyStyle(StyledKind kind, wk::Wnd* control) {
    const int style = base::GetAppParameterInt("RibbonStyle", 35618);
    wk::Theme& theme = wk::Theme::Get();
    if (theme.GetStyle() != style)
        theme.SetStyle(style);
    if (control && control->m_hWnd)
        control->Invalidate();
    return GetKitTheme(kind);
}

} // namespace

int ApplyDockingPaneStyle(wk::Wnd* pane) {
    return ApplyStyle(StyledKind::DockingPane, pane);
}
int ApplyPropertyGridStyle(wk::Wnd* grid) {
    return ApplyStyle(StyledKind::PropertyGrid, grid);
}
int ApplyTreeCtrlStyle(wk::Wnd* tree) {
    return ApplyStyle(StyledKind::TreeCtrl, tree);
}
int ApplyTaskPanelStyle(wk::Wnd* panel) {
    return ApplyStyle(StyledKind::TaskPanel, panel);
}
int ApplyButtonStyle(wk::Wnd* button) {
    return ApplyStyle(StyledKind::Button, button);
}
int ApplyDatePickerStyle(wk::Wnd* picker) {
    return ApplyStyle(StyledKind::DatePicker, picker);
}
int ApplyProgressStyle(wk::Wnd* progress) {
    return ApplyStyle(StyledKind::Progress, progress);
}
int ApplyTabControlStyle(wk::Wnd* tabs) {
    return ApplyStyle(StyledKind::TabControl, tabs);
}

int ApplyReportControlStyle(wk::ReportControl* report) {
    const int theme = ApplyStyle(StyledKind::ReportControl, nullptr);
    if (!report)
        return theme;
    if (wk::ReportPaint* paint = report->GetPaintManager()) {
        paint->m_bVerticalGrid = FALSE;
        paint->m_bHorizontalGrid = FALSE;
    }
    if (report->m_hWnd)
        report->RedrawControl();
    return theme;
}

int ApplyReportViewStyle(wk::ReportControl* report, int mode) {
    if (!report)
        return 0;
    const int theme = ApplyStyle(StyledKind::ReportControl, nullptr);
    if (mode < 1)
        return theme;
    if (wk::ReportPaint* paint = report->GetPaintManager())
        paint->m_bHorizontalGrid = mode == 1 ? TRUE : FALSE;
    if (report->m_hWnd)
        report->RedrawControl();
    return theme;
}

} // namespace qc::ui
