#pragma once
// The "HSL curves" page of the colour grading pane: the object's HSL colour points on the hue
// wheel (with the hue buttons, the pipette and the point menu of the properties page it builds on),
// the selected point's angle and level as fields, and the object's global hue shift and
// saturation, each with a gradient slider, a field and a reset. It has no object of its own: it
// asks the pane for it over the page bus, writes the points into the object and its edit group,
// and reports hue and saturation changes, undo steps and redraws on the bus.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "ui/colorpages/HSLVEffectsCurves.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/GradientSlider.h"
#include "ui/controls/SlideredSpinEdit.h"

namespace qc::ui {

constexpr UINT IDD_HSLV_ADJUSTMENTS = 575;

class CHSLVCurvesAdjustments : public CHSLVEffectsCurves {
public:
    CHSLVCurvesAdjustments();
    ~CHSLVCurvesAdjustments() override;

    void SetPageBus(ColorPageSignal* bus) { m_pBus = bus; }
    void SetHSVMode(int hsv) { SetColorMode(hsv); }
    void SetObject(CBaseObject* object, PointList* points);
    void RefreshHueSaturation(CBaseObject* object);
    void EnablePage(bool enable, bool all);

    BOOL OnInitDialog() override;

    // ---- state, for the pane and the tests ----
    int GetHueEdit() const { return m_HueEdit.GetSafeHwnd() ? m_HueEdit.GetPos() : 0; }
    int GetSaturationEdit() const {
        return m_SaturationEdit.GetSafeHwnd() ? m_SaturationEdit.GetPos() : 100;
    }
    CSlideredSpinEdit& AngleEdit() { return m_AngleEdit; }
    CSlideredSpinEdit& LevelEdit() { return m_LevelEdit; }
    CSlideredSpinEdit& HueEdit() { return m_HueEdit; }
    CSlideredSpinEdit& SaturationEdit() { return m_SaturationEdit; }
    CSliderBackgroundCtrlVertTop& HueSlider() { return m_HueSlider; }
    CSliderBackgroundCtrlVertTop& SaturationSlider() { return m_SaturationSlider; }
    std::string GetHoverText() const;

    // ---- operations (the message map's handlers) ----
    void OnEditChange(UINT id);
    void OnResetHue();
    void OnResetSaturation();
    void OnPagePipette();
    // What picks a screen colour (0x00BBGGRR; false: nothing picked; null: the screen pipette).
    std::function<bool(COLORREF&)> m_PickScreen;

    // ---- the wheel's eventor ----
    void OnPointSelected(int index) override;
    void OnHover(double angle, double level) override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    void TakeSnapshot(const char* caption) override;
    void PointsApplied() override;
    void OnEditChangeRange(UINT id) { OnEditChange(id); }
    LRESULT OnSliderDragBegin(WPARAM, LPARAM);
    LRESULT OnSliderDragEnd(WPARAM, LPARAM);
    LRESULT OnSliderChanged(WPARAM, LPARAM);

private:
    void Notify(double* payload, int code);
    void NotifyValue(double value, int code);
    void PushUndo(const char* caption);
    CBaseObject* AskObject();
    void ShowHueSaturation(CBaseObject* object, bool enable);
    void EnablePointEdits(bool enable);
    void FillSliderGradient(CSliderBackgroundCtrlVertTop& slider, bool hue);
    void ApplyHueSaturation(int sign);

    ColorPageSignal* m_pBus = nullptr;
    bool m_bReady = false;
    std::uint64_t m_nLastEditTime = 0;
    int m_nLastEditId = -1;
    bool m_bSliderDrag = false;
    CSlideredSpinEdit m_AngleEdit, m_LevelEdit, m_HueEdit, m_SaturationEdit;
    CSliderBackgroundCtrlVertTop m_HueSlider, m_SaturationSlider;
    CXTPButtonEx m_ResetHueButton, m_ResetSaturationButton;
    // The layout at initialisation: each control's rectangle by id and the client size.
    std::map<UINT, RECT> m_Layout;
    SIZE m_InitialClient{};
};

// The hue (0..360 degrees) of a colour: grey is 0.
int HueFromColor(int r, int g, int b);
// The wrapped angle of the angle field: below 0 plus 360, above 360 minus 360.
double WrapAngle(double a);

} // namespace qc::ui
