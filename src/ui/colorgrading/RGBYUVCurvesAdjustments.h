#pragma once
// The RGB and YUV curves pages of the colour grading pane: the object's four tone curves of the
// page's mode with templates and .acv presets (the properties page's editor it builds on), and the
// colour shift of the mode (red, green, blue or Y, U, V: -255 to 255), each with a slider, a field
// and a reset. Undo steps, change markers and redraws go to the pane over its page bus.

#include <array>
#include <cstdint>

#include "ui/colorpages/RGBYUVEffectsCurves.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/GradientSlider.h"
#include "ui/controls/SpinEditEx.h"

namespace qc::ui {

constexpr UINT IDD_RGBYUV_ADJUSTMENTS = 574;

class CRGBYUVCurvesAdjustments : public CRGBYUVEffectsCurves {
public:
    CRGBYUVCurvesAdjustments();
    ~CRGBYUVCurvesAdjustments() override;

    void SetPageBus(ColorPageSignal* bus) { m_pBus = bus; }
    // Before the window exists: 0 RGB, 1 YUV (the template list follows with SetCurveMode).
    void SetMode(int mode) { SetCurveMode(mode, nullptr); }
    void SetObject(CBaseObject* object, CBaseCurve* curves);
    void ReadColorShift(CBaseObject* object);
    void EnablePage(bool enable, bool withInOut);

    BOOL OnInitDialog() override;

    // ---- the colour shift ----
    CSpinEditEx& ShiftEdit(int i) { return m_ShiftEdits[std::size_t(i)]; }
    CSliderBackgroundCtrlVertTop& ShiftSlider(int i) { return m_ShiftSliders[std::size_t(i)]; }
    void OnShiftEdit(UINT id);
    void OnResetShift(UINT id);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    void Snapshot(const char* caption) override;
    void CurvesEdited() override;
    void OnResetCurves() { OnReset(); }
    LRESULT OnSliderDragBegin(WPARAM, LPARAM);
    LRESULT OnSliderDragEnd(WPARAM, LPARAM);
    LRESULT OnSliderChanged(WPARAM, LPARAM);

private:
    void Notify(double* payload, int code);
    void ApplyColorShift();
    void PaintSliderBackgrounds(bool enabled);

    ColorPageSignal* m_pBus = nullptr;
    bool m_bShiftLive = false;
    bool m_bSliderDrag = false;
    int m_nLastShiftEdit = -1;
    std::uint64_t m_nLastShiftTime = 0;
    std::array<CSliderBackgroundCtrlVertTop, 3> m_ShiftSliders;
    std::array<CSpinEditEx, 3> m_ShiftEdits;
    std::array<CXTPButtonEx, 3> m_ShiftResets;
};

} // namespace qc::ui
