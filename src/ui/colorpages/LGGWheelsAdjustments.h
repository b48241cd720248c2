#pragma once
// The lift/gamma/gain page of the colour grading pane: four colour wheels (lift, gamma, gain,
// offset) with their colour and master fields, the pivot and threshold fields or the jog wheels,
// the black-point and white-point eyedroppers, the "Maintain luma level" switch and a top row of
// seven basic corrections with colour strips. The page only shows values: the pane loads them,
// and the page reports a burst of user changes once, 250 ms after the last one, through the
// pane's event signal (5006 for the basic corrections, 5003 for the wheel values).

#include <array>
#include <functional>
#include <string>

#include "model/objectbase/BaseObject.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/TrackingTip.h"
#include "ui/controls/CircleEditControl.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/JogWheel.h"
#include "ui/controls/SlideredSpinEdit.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::ui {

constexpr UINT IDD_LGG_WHEELS = 571;

// Events the page sends the pane.
constexpr int kLggWheelValuesChanged = 5003;
constexpr int kLggBasicCorrectionsChanged = 5006;

// A static text that tells its parent of double clicks (STN_DBLCLK).
class CDblClickStatic : public wk::Static {
protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnLButtonDblClk(UINT flags, POINT pt);
};

struct Rgb {
    double r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

class CLGGWheelsAdjustments : public wk::Page {
public:
    enum Wheel { kLift = 0, kGamma = 1, kGain = 2, kOffset = 3 };

    CLGGWheelsAdjustments();
    ~CLGGWheelsAdjustments() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(wk::MSG* msg) override;

    void SetEventHub(ColorPageSignal* signal);
    void EnableUpdates(bool on) { m_bUpdatesEnabled = on; }
    bool UpdatesEnabled() const { return m_bUpdatesEnabled; }

    Rgb GetLiftColor() const;
    Rgb GetGammaColor() const;
    Rgb GetGainColor() const { return Rgb{m_Gain[0], m_Gain[1], m_Gain[2]}; }
    Rgb GetOffsetColor() const;
    // Lift master, gamma master, the stored gain master (gain units).
    Rgb GetMasters() const;
    bool GetKeepLuma() const { return m_bKeepLuma; }
    void SetLiftColor(const Rgb& c);
    void SetGammaColor(const Rgb& c);
    void SetGainColor(const Rgb& c);
    void SetOffsetColor(const Rgb& c);
    void SetMasters(double lift, double gamma, double gain);
    void SetKeepLuma(bool on, bool redraw);

    void UpdateLiftWheel(bool arcsOnly);
    void UpdateGammaWheel();
    void UpdateGainWheel(bool arcsOnly);
    void UpdateOffsetWheel(int changedId, bool arcsOnly);
    void UpdateRings(int which, bool redraw);
    void LoadBasicCorrections(CBaseObject* object);
    // The seven level fields as (level parameter name, value), in the page's order.
    std::array<std::pair<const char*, int>, 7> GetBasicLevels() const;
    // Shows a level in its field without a report (unknown names do nothing).
    void ShowBasicLevel(const char* key, int value);
    void SaveWheelsMode();
    bool PivotFieldsShown() const;

    // Gain units from an edit value and back; offsets likewise.
    static double GainFromEdit(double e);
    static double GainToEdit(double g);
    static double OffsetFromEdit(double e) { return (e - 25.0) / 200.0; }
    static double OffsetToEdit(double o) { return 200.0 * o + 25.0; }

    CCircleEditControl& GetWheel(int i) { return m_Wheels[std::size_t(i)]; }
    CSlideredSpinEdit* GetEdit(UINT id);
    int GetPickMode() const { return m_nPickMode; }
    // The reset of one wheel (also the wheel's double-click request through the pane).
    void ResetWheel(int wheel);

    bool m_bTooltipsOn = true;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnEditChange(UINT id);
    void OnBasicChange(UINT id);
    void OnLabelDblClk(UINT id);
    void OnTimer(UINT_PTR id);
    LRESULT OnShowWindow(WPARAM, LPARAM);
    void OnResetButton(UINT id);
    void OnPickButton(UINT id);
    void OnKeepLuma();
    void OnWheelsMode();
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    LRESULT OnCtlColorStatic(WPARAM w, LPARAM l);
    void OnSize(UINT type, int cx, int cy);

private:
    // After the anchors placed the basic corrections row: each caption gets its whole text and
    // each field the width of its widest value; a field stays where its anchor put it unless the
    // caption before it needs the room, and none runs past the page's right edge.
    void FitBasicLabels(int cx);
    void StartTimer();
    void KillChangeTimer();
    void ShowWheelsMode(bool withIcons);
    void StopPicking();
    void ApplyPick(COLORREF colour);
    void RedrawWheel(int wheel);
    double EditValue(UINT id) const;
    void SetEditValue(UINT id, double value);
    void Send(double* argument, int code);

    UINT_PTR m_nChangeTimer = 0;
    bool m_bInitialised = false;
    bool m_bUpdatesEnabled = true;
    signed char m_nPickMode = -1;
    wk::TrackingTip m_PickTip;
    POINT m_ptLastTip{-1, -1};
    wk::HCURSOR m_hSavedCursor = 0;
    bool m_bKeepLuma = false;
    std::uint32_t m_nPending = 0;
    ColorPageSignal* m_pSignal = nullptr;
    std::array<double, 4> m_Gain{0, 0, 0, 0};
    std::array<CCircleEditControl, 4> m_Wheels;
    std::array<CXTPButtonEx, 6> m_Buttons;
    std::array<CSlideredSpinEdit, 19> m_Edits;
    std::array<CSlideredSpinEdit, 7> m_BasicEdits;
    std::array<CGradientLine, 7> m_Strips;
    std::array<CDblClickStatic, 7> m_Labels;
    std::array<CWheelControl, 4> m_JogWheels;
    CXTPButtonEx m_WheelsModeButton, m_KeepLumaButton;
    double m_dBasicArgument = 0;
};

} // namespace qc::ui
