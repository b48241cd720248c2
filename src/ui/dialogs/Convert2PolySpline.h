#pragma once
// "Movement map conversion settings": a movement-map effect's dense tracked path becomes a short
// chain of movement points joined by straight ("Broken curve") or Bezier segments, with
// transparency effects where tracking was lost, and the map effect goes. The dialog is modeless
// and made once; while it is open the effect previews the simplified path and the dialog shows
// how many points it keeps. A watchdog closes it when the effect goes away or another object is
// opened.

#include <string>

#include "effects/movement/MoveMapEffect.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/SpinEditEx.h"

namespace qc::ui {

constexpr UINT IDD_CONVERT_TO_POLYSPLINE = 326;

class CConvert2PolySpline : public wk::Dialog,
                            public effects::IMapConversionDialog,
                            public effects::movemap::IConversionProgress {
public:
    enum : UINT {
        kBroken = 2229,
        kBezier = 2230,
        kMovementType = 2434,
        kInaccuracy = 2426,
        kCurveDelta = 2432,
        kCurveControl = 2427,
        kAreaDelta = 2431,
        kMaxSection = 2433,
        kAreaCheck = 2428,
        kHideLost = 2430,
        kCount = 2429,
        kProgress = 1189,
    };
    static constexpr UINT_PTR kWatchdogTimer = 1, kValueTimer = 2;
    static constexpr UINT kTimerMs = 500;

    explicit CConvert2PolySpline(wk::Wnd* parent = nullptr);
    ~CConvert2PolySpline() override;

    // ---- IMapConversionDialog: binds the effect and shows the dialog (made on first use).
    void Show(effects::CMoveMapEffect* effect) override;
    // ---- IConversionProgress
    void SetProgress(int value) override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void EnableControls(bool enable);
    void UpdateEstimate(bool redraw);
    // checkEditing: the effect is still on the edited level of an unlocked editor.
    bool IsTargetValid(bool checkEditing, int extraReferences) const;
    effects::CMoveMapEffect* GetTarget() const { return m_Target.Get(); }
    std::string GetCountText() const;
    int GetEstimateCount() const { return m_nEstimates; }
    bool IsValueTimerRunning() const { return m_bValueTimer; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR id);
    void OnModeChanged();
    void OnValueChanged();

private:
    void StopTimers();
    void EndPreview();
    void Release();
    void AdvanceProgress(double step);
    bool Convert();

    MyMem::TRefPtr<effects::CMoveMapEffect> m_Target;
    std::string m_Caption;
    CSpinEditEx m_Inaccuracy, m_CurveDelta, m_CurveControl, m_AreaDelta, m_MaxSection;
    double m_Progress = 0;
    int m_nEstimates = 0;
    bool m_bValueTimer = false;
    bool m_bReady = false;
};

// The program's one dialog, made on the first conversion over the owner (the main window).
void InstallMapConversionDialog(wk::Wnd* owner);

} // namespace qc::ui
