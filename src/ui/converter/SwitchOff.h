#pragma once
// What happens to the computer after a conversion with "Shut down PC when done" on: CSwitchOff
// chooses and stores it (shut down, suspend or hibernate); CShutdownConfirmation counts 30 seconds
// down and then answers "Yes" on its own; PerformPowerAction carries the stored choice out.

#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"

namespace qc::ui {

constexpr UINT IDD_SWITCH_OFF = 439;
constexpr UINT IDD_SHUTDOWN_CONFIRMATION = 440;
constexpr UINT IDC_SWITCH_OFF_SHUTDOWN = 1187, IDC_SWITCH_OFF_SUSPEND = 1188,
               IDC_SWITCH_OFF_HIBERNATE = 1189;
constexpr UINT IDC_SHUTDOWN_TEXT = 1248, IDC_SHUTDOWN_PROGRESS = 1189;

// "Settings": the three choices as radio buttons over the settings SwicthOff, Suspend and
// Hybernate. OK writes them to the registry and ends with 1; Cancel ends with 2 and changes
// nothing.
class CSwitchOff : public wk::Dialog {
public:
    explicit CSwitchOff(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
};

// "Switch off": ends with 1 on "Yes" or once 30 seconds have passed (the 31st tick of its
// one-second timer), with 2 on "No".
class CShutdownConfirmation : public wk::Dialog {
public:
    static constexpr int kSeconds = 30;
    explicit CShutdownConfirmation(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    int GetElapsed() const { return m_nElapsed; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR id);
    void OnDestroy();

private:
    void StopTimer();
    wk::Progress m_Progress;
    int m_nElapsed = 0;
    UINT_PTR m_nTimer = 0;
};

// The stored choice after a confirmed shut-down: powers off when SwicthOff is set (a request that
// honours the inhibitors of other programs), then suspends when Suspend is set or hibernates when
// only Hybernate is. Each request and its outcome are logged; nothing happens without the
// session manager but the log line.
void PerformPowerAction();

} // namespace qc::ui
