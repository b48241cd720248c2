#pragma once
// "Template settings" for the wave shapes (ZigZag 1 to 4, Rectangle, Sinusoid) and the fading
// sine: modal dialogs that regenerate the edited parameter's key points live after every change.
// The key editor page keeps the undo step and restores the parameters on Cancel; OK stores the
// settings in the parameter.

#include <string>

#include "model/params/ParamTemplateSettings.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/SpinEditEx.h"
#include "ui/keyeditor/ParameterSettings.h"

namespace qc::ui {

constexpr UINT IDD_PARAM_TEMPLATE_SETTINGS = 276;
constexpr UINT IDD_SINE_TEMPLATE_SETTINGS = 332;

class CParamTemplateSettings : public wk::Dialog {
public:
    // `number` is the template type 1 to 6.
    CParamTemplateSettings(CParameterSettings& page, int number, wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    // {"min", "max", "frequency", "phase", "minDuration", "maxDuration"} in shown units.
    void OnAutomationAnswer(const std::string& json) override;

    // The record the controls hold (starting from the parameter's own record of the type).
    ParamTemplateSettings ReadControls() const;
    void Preview();

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnValueChanged();
    void OnReset();

private:
    void Fill(const ParamTemplateSettings& s);
    CParameterSettings& m_Page;
    int m_Number;
    bool m_bReady = false;
    CSpinEditEx m_Min, m_Max, m_Frequency, m_Phase, m_MinDuration, m_MaxDuration;
};

class CSineTemplateSettings : public wk::Dialog {
public:
    explicit CSineTemplateSettings(CParameterSettings& page, wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    // Field names of the record in shown units: {"min", "max", "frequency", "start", "end",
    // "startOffset", "endOffset", "fade", "randomStart", "randomEnd", "left", "right"}.
    void OnAutomationAnswer(const std::string& json) override;

    FadingSineSettings ReadControls() const;
    void Preview();

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnValueChanged();
    void OnRandomChanged();
    void OnRandomize();
    void OnReset();

private:
    void Fill(const FadingSineSettings& s);
    void UpdateRandomize();
    CParameterSettings& m_Page;
    bool m_bReady = false;
    std::uint32_t m_Seed = 1337;
    CSpinEditEx m_Min, m_Max, m_Frequency, m_Start, m_End, m_StartOffset, m_EndOffset, m_Fade,
        m_RandomStart, m_RandomEnd, m_Left, m_Right;
};

// The application record of the fading sine (the last OK), null before one.
const FadingSineSettings* GetAppSineTemplateSettings();
void SetAppSineTemplateSettings(const FadingSineSettings* settings);

// The template dialogs of the key editor pages: installed once at start-up.
class CKeyTemplateDialogs : public IKeyTemplateDialogs {
public:
    bool RunTemplateDialog(int kind, int number, CParameterSettings& page,
                           CBaseObject* object) override;
    std::unique_ptr<IBeatDialog> MakeBeatDialog(CParameterSettings& page,
                                                CBaseObject* object) override;
};
void InstallKeyTemplateDialogs();

} // namespace qc::ui
