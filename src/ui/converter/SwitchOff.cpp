/*
 * Asks what to do with the computer once a conversion is over, counts down to it and carries it
 * out. The two dialogs and the power function do not call each other; they are linked by the
 * shared application parameters, which CSwitchOff fills from its radio buttons and
 * PerformPowerAction reads. The countdown dialog touches no setting and just returns IDOK or
 * IDCANCEL, so a caller has to look at that answer before it calls PerformPowerAction, which asks
 * nothing itself. Both dialogs register their template in the constructor, before a window is
 * created from it.
 */
#include "ui/converter/SwitchOff.h"

#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {

namespace {

constexpr UINT kModeGroup = 1247;
constexpr UINT_PTR kCountdownTimer = 1;
// The reason the shut-down is asked for: an application, planned.
constexpr std::uint32_t kShutdownReason = 0x80020004;
constexpr std::uint32_t kShutdownForced = 0x1 | 0x4;

wk::DialogTemplate SwitchOffTemplate() {
    wk::DialogTemplate t;
    t.caption = "Settings";
    t.size = SIZE{198, 92};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
    t.items = {
        dlg::Group(kModeGroup, "Mode", RECT{7, 7, 191, 65}),
        dlg::Radio(IDC_SWITCH_OFF_SHUTDOWN, "Shut down PC after conversion", RECT{14, 19, 185, 31},
                   true),
        dlg::Radio(IDC_SWITCH_OFF_SUSPEND, "Suspend PC after conversion", RECT{14, 33, 185, 45},
                   false),
        dlg::Radio(IDC_SWITCH_OFF_HIBERNATE, "Hybernate PC after conversion", RECT{14, 47, 185, 59},
                   false),
        dlg::Button(wk::IDOK, "OK", RECT{87, 71, 137, 85}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{141, 71, 191, 85}),
    };
    return t;
}

// The text names 30 seconds literally, so it has to change together with kSeconds.
wk::DialogTemplate ConfirmationTemplate() {
    wk::DialogTemplate t;
    t.caption = "Switch off";
    t.size = SIZE{315, 78};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
    t.items = {
        dlg::Label(IDC_SHUTDOWN_TEXT,
                   "Conversion is completed!\nThe PC will be automatically shut off after 30 "
                   "seconds.\nPlease press 'Yes', if you want to shut down PC or press 'No' "
                   "otherwise. ",
                   RECT{7, 7, 308, 37}, wk::SS_CENTER),
        dlg::Item(IDC_SHUTDOWN_PROGRESS, wk::kProgressClass, RECT{7, 41, 308, 51}),
        dlg::Button(wk::IDOK, "Yes", RECT{101, 57, 151, 71}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "No", RECT{164, 57, 214, 71}),
    };
    return t;
}

} // namespace

CSwitchOff::CSwitchOff(wk::Wnd* parent) : wk::Dialog(IDD_SWITCH_OFF, parent) {
    dlg::EnsureTemplate(IDD_SWITCH_OFF, SwitchOffTemplate);
}

BOOL CSwitchOff::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    const auto& p = settings::GetAppParams();
    dlg::SetChecked(*this, IDC_SWITCH_OFF_SHUTDOWN, p.SwicthOff != 0);
    dlg::SetChecked(*this, IDC_SWITCH_OFF_SUSPEND, p.Suspend != 0);
    dlg::SetChecked(*this, IDC_SWITCH_OFF_HIBERNATE, p.Hybernate != 0);
    return TRUE;
}

void CSwitchOff::OnOK() {
    auto& p = settings::GetAppParams();
    p.SwicthOff = dlg::IsChecked(*this, IDC_SWITCH_OFF_SHUTDOWN) ? 1 : 0;
    p.Suspend = dlg::IsChecked(*this, IDC_SWITCH_OFF_SUSPEND) ? 1 : 0;
    p.Hybernate = dlg::IsChecked(*this, IDC_SWITCH_OFF_HIBERNATE) ? 1 : 0;
    // Runs after all three variables are set. Each is handed over by address, so what is passed is
    // the variable in the shared parameters and not a copy.
    for (const void* v :
         {static_cast<const void*>(&p.SwicthOff), static_cast<const void*>(&p.Suspend),
          static_cast<const void*>(&p.Hybernate)})
        base::SaveAppSetting(nullptr, v, -1);
    EndDialog(wk::IDOK);
}

WK_BEGIN_MESSAGE_MAP(CShutdownConfirmation, wk::Dialog)
WK_ON_WM_TIMER()
WK_ON_WM_DESTROY()
WK_END_MESSAGE_MAP()

CShutdownConfirmation::CShutdownConfirmation(wk::Wnd* parent)
    : wk::Dialog(IDD_SHUTDOWN_CONFIRMATION, parent) {
    dlg::EnsureTemplate(IDD_SHUTDOWN_CONFIRMATION, ConfirmationTemplate);
}

// The bar is bound to its window before its range and position are set. The count restarts at 0
// together with the timer, so the same object can be shown again.
BOOL CShutdownConfirmation::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, IDC_SHUTDOWN_PROGRESS, m_Progress);
    m_Progress.SetRange32(0, kSeconds);
    m_Progress.SetPos(0);
    // In front of every other window: it answers on its own when nobody looks.
    wk::SetWindowPos(m_hWnd, wk::HWND_TOPMOST, 0, 0, 0, 0, wk::SWP_NOMOVE | wk::SWP_NOSIZE);
    m_nElapsed = 0;
    m_nTimer = SetTimer(kCountdownTimer, 1000);
    return TRUE;
}

void CShutdownConfirmation::OnTimer(UINT_PTR id) {
    if (id != kCountdownTimer)
        return;
    // Ticks 1 to 30 move the bar. Tick 30 fills it, since 30 > 30 is false, and tick 31 answers
    // Yes, so the full bar stays visible for one second.
    if (++m_nElapsed > kSeconds) {
        OnOK();
        return;
    }
    m_Progress.SetPos(m_nElapsed);
}

// Clearing the id makes a second call do nothing. That second call is normal: OnOK or OnCancel
// stops the timer, and OnDestroy does so again.
void CShutdownConfirmation::StopTimer() {
    if (m_nTimer) {
        KillTimer(kCountdownTimer);
        m_nTimer = 0;
    }
}

void CShutdownConfirmation::OnOK() {
    StopTimer();
    EndDialog(wk::IDOK);
}

void CShutdownConfirmation::OnCancel() {
    StopTimer();
    EndDialog(wk::IDCANCEL);
}

void CShutdownConfirmation::OnDestroy() {
    StopTimer();
}

// The two tests are independent: with SwicthOff and Suspend both set, both requests are made. With
// all three settings at 0 only the privilege is requested.
void PerformPowerAction() {
    const auto& p = settings::GetAppParams();
    settings::CAppSettings::GetPrivilegesForShutdown();
    if (p.SwicthOff)
        settings::CAppSettings::ExitWindowsEx(kShutdownForced, kShutdownReason);
    if (p.Suspend || p.Hybernate)
        settings::CAppSettings::SetSystemPowerState(p.Suspend != 0, false);
}

} // namespace qc::ui
