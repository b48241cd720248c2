#pragma once
// "Telemetry parameter settings": the key points of the edited parameter follow one metric of the
// telemetry of the nearest telemetry widget (class 43) above the owner object. The widget lends
// its samples through ITelemetryKeySource.

#include <memory>
#include <string>

#include "model/objectbase/BaseObject.h"
#include "model/params/TelemetryKeySource.h"
#include "model/params/TelemetryTemplate.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/SpinEditEx.h"
#include "ui/keyeditor/ParameterSettings.h"

namespace qc::ui {

constexpr UINT IDD_TELEMETRY_SETTINGS = 335;
constexpr int kTelemetryControlClass = 43;

using ::ITelemetryKeySource;

// The nearest ancestor of the owner with class 43 that offers its samples, else null.
ITelemetryKeySource* FindTelemetrySource(CBaseObject* owner);

// The settings last confirmed with OK in this run of the program (defaults at first).
TelemetryTemplateSettings& LastTelemetrySettings();

class CTelemetrySettings : public wk::Dialog {
public:
    CTelemetrySettings(CParameterSettings& page, CBaseObject* owner, wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // {"interval", "min", "max", "window", "invert", "axis", "value"}.
    void OnAutomationAnswer(const std::string& json) override;

    TelemetryTemplateSettings ReadControls() const;
    void Apply();
    bool IsEnabled(UINT id) const;
    int GetApplies() const { return m_nApplies; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnValueKind();
    void OnApply() { Apply(); }
    void OnDelete();

private:
    void Fill(const TelemetryTemplateSettings& s);
    CParameterSettings& m_Page;
    ObjectRef m_Owner;
    ITelemetryKeySource* m_pSource = nullptr;
    std::unique_ptr<TelemetryTemplateSettings> m_OwnAtOpening;
    bool m_bUndoRecorded = false;
    int m_nApplies = 0;
    CSpinEditEx m_Interval, m_Min, m_Max, m_Window;
};

} // namespace qc::ui
