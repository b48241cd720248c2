#pragma once
// "Edit the Beat settings": the modeless dialog with which a key editor page makes the edited
// parameter's key points follow the beats of an audio object of the scene. "Create points" runs
// the beat analysis (one undo step per run); OK runs it again only when the settings changed
// since the last run, and keeps the settings in the parameter and as the application's.

#include <string>
#include <vector>

#include "model/objectbase/BaseObject.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/SpinEditEx.h"
#include "ui/keyeditor/ParameterSettings.h"
#include "ui/keypoints/core/BeatAnalysis.h"

namespace qc::ui {

constexpr UINT IDD_RHYTMIC_SETTINGS = 322;

class CRhytmicSettings : public wk::Dialog, public IBeatDialog, public IBeatRunHost {
public:
    CRhytmicSettings(CParameterSettings& page, CBaseObject* owner);
    ~CRhytmicSettings() override;

    // ---- IBeatDialog: created on first use, then shown and focused.
    void Show() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // "Create points": one run of the analysis into the page's parameter (ignored while a run is
    // going on or without an audio object).
    void CreatePoints();
    int GetRuns() const { return m_nRuns; }
    bool IsRunning() const { return m_bRunning; }
    // The audio objects offered, by title.
    const std::vector<std::pair<std::string, ObjectRef>>& GetAudioObjects() const {
        return m_Audio;
    }

    // ---- IBeatRunHost
    RhythmicRunSettings ReadSettings() override;
    void CorrectFrequency(int lowHz, int highHz) override;
    void CorrectTimes(int minTime, int maxTime) override;
    void SetProgress(int position) override;
    void ShowProgress(bool show) override;
    bool PumpMessagesUntilEscape() override;
    void ShowMessageId(int stringId) override;
    void ClearKeySelection() override;
    void BeginRun(const RhythmicRunSettings& settings) override;
    void SetPointsCreated() override { m_bPointsCreated = true; }
    std::uint64_t TickMs() override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnCreatePoints() { CreatePoints(); }
    void OnBeatPreset();
    void OnFrequencyPreset();
    void OnFrequencyChanged();
    void OnReset();
    void OnResetFrequency();

private:
    void Fill(const RhythmicRunSettings& s);
    void Close(int result);
    CParameterSettings& m_Page;
    ObjectRef m_Owner;
    std::vector<std::pair<std::string, ObjectRef>> m_Audio;
    RhythmicRunSettings m_RunRecord;
    bool m_bPointsCreated = false;
    bool m_bReady = false;
    bool m_bRunning = false;
    int m_nDeferred = 0; // OK or Cancel pressed during a run
    int m_nRuns = 0;
    double m_FirstValue = 0, m_LastValue = 0;
    double m_Lowest = 0, m_Span = 0; // the parameter's lower limit and range, shown units
    CSpinEditEx m_Silence, m_Amplitude, m_Sensitivity, m_Dropout, m_Interpolation, m_Scale,
        m_MinTime, m_MaxTime, m_Low, m_High;
};

// The application's record of the beat settings (the last OK), as the dialog shows it.
RhythmicRunSettings GetAppBeatSettings();

} // namespace qc::ui
