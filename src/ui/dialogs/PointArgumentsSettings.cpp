/*
 * Numbers a chart series' point arguments from an initial value and a step, both held by the spin
 * edits as whole hundredths. Process applies them to the series through Number, while OK only
 * stores them in the application parameters, from which OnInitDialog fills the edits next time.
 */
#include "ui/dialogs/PointArgumentsSettings.h"

#include <algorithm>

#include "base/appbase/ApplicationBase.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {

namespace {
constexpr UINT kInitial = 2246, kStep = 2247, kProcess = 2253;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Arguments settings";
    t.size = SIZE{200, 80};
    t.items = {
        dlg::Label(0xFFFF, "Initial value:", RECT{7, 9, 80, 19}),
        dlg::EditBox(kInitial, RECT{85, 7, 181, 21}),
        dlg::Label(0xFFFF, "Step:", RECT{7, 29, 80, 39}),
        dlg::EditBox(kStep, RECT{85, 27, 181, 41}),
        dlg::Button(kProcess, "Process", RECT{7, 59, 57, 73}),
        dlg::Button(wk::IDOK, "OK", RECT{86, 59, 136, 73}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{143, 59, 193, 73}),
    };
    return t;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    // The size test comes first, as the subtraction would wrap around for a shorter string.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

WK_BEGIN_MESSAGE_MAP(CPointArgumentsSettings, wk::Dialog)
WK_ON_BN_CLICKED(kProcess, OnProcess)
WK_END_MESSAGE_MAP()

CPointArgumentsSettings::CPointArgumentsSettings(wk::Wnd* parent)
    : wk::Dialog(IDD_POINT_ARGUMENTS, parent) {
    dlg::EnsureTemplate(IDD_POINT_ARGUMENTS, MakeTemplate);
}

BOOL CPointArgumentsSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    const settings::AppParams& p = settings::GetAppParams();
    for (auto [edit, id] : {std::pair{&m_Initial, kInitial}, std::pair{&m_Step, kStep}}) {
        edit->SubclassWithSpin(GetDlgItemHwnd(id), wk::UDS_ALIGNRIGHT);
        edit->SetScale(100, 10);
    }
    m_Initial.SetRange(-100000000, 100000000);
    // The step cannot be negative, so numbering from the dialog never descends.
    m_Step.SetRange(0, 100000000);
    m_Initial.SetPos(p.PointArgumentInitial);
    m_Step.SetPos(p.PointArgumentStep);
    return TRUE;
}

void CPointArgumentsSettings::Number(IChartSeries& series, int initial, int step) {
    // Recorded before the first value changes, so the undo step holds the old arguments.
    series.RecordUndo();
    double v = initial / 100.0;
    const double s = step / 100.0;
    for (const std::string& name : series.GetPointParameterNames())
        if (EndsWith(name, "Argument") && series.SetConstantValue(name, v))
            v += s;
    series.Rebuild();
}

void CPointArgumentsSettings::OnProcess() {
    if (m_pSeries)
        Number(*m_pSeries, m_Initial.GetPos(), m_Step.GetPos());
}

void CPointArgumentsSettings::OnAutomationAnswer(const std::string& json) {
    // A missing key leaves its edit as it is. Values are clamped before the cast to int, and
    // "process" is read last so that it uses the numbers just set.
    double v = 0;
    if (dlg::JsonNumber(json, "initial", v))
        m_Initial.SetPos(int(std::clamp(v, -1e8, 1e8)));
    if (dlg::JsonNumber(json, "step", v))
        m_Step.SetPos(int(std::clamp(v, 0.0, 1e8)));
    if (dlg::JsonNumber(json, "process", v) && v != 0)
        OnProcess();
}

void CPointArgumentsSettings::OnOK() {
    settings::AppParams& p = settings::GetAppParams();
    p.PointArgumentInitial = m_Initial.GetPos();
    p.PointArgumentStep = m_Step.GetPos();
    // Without an application object the values still change in memory but are not saved here.
    if (base::CApplicationBase* app = base::CApplicationBase::GetInstance())
        app->SaveRegistrySettings();
    EndDialog(wk::IDOK);
}

} // namespace qc::ui
