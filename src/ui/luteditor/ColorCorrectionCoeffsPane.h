#pragma once
// The colour range a colour correction applies to, edited by numbers, by three range strips and by
// picking colours on the screen: a hue range (in degrees, turns on the bus, may wrap through 0)
// with a soft margin of a width and a balance, and saturation and lightness ranges (percent,
// fractions on the bus) with soft margins below and above. The pane keeps no ranges of its own: it
// reports every change over its host's page bus (codes 1 to 6, 101, 1001, 1002, 10004 to 10006)
// and the host reads the edits back when told (GetCoefficients). The LUT editor docks it; the
// colour grading pane embeds it as its colour ranges page, with "Show corrected area".

#include <array>

#include <boost/signals2/connection.hpp>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/TrackingTip.h"
#include "ui/colorpages/PaletteManipulation.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/GradientSlider.h"
#include "ui/controls/SlideredSpinEdit.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::ui {

constexpr UINT IDD_COLOR_COEFFS = 560;

// The pane's bus codes besides the ranges (1..6).
constexpr int kCoeffsApplyNow = 101;
constexpr int kCoeffsUndo = 1001;
constexpr int kCoeffsDropUndo = 1002;
constexpr int kCoeffsRowChanged = 10004;
constexpr int kCoeffsShowCorrected = 10005;
constexpr int kCoeffsShowValues = 10006;

// The twelve values as the bus carries them.
struct ColorCoefficients {
    // hue low, high (turns); saturation low, high; lightness low, high (fractions)
    std::array<double, 6> ranges{0, 1, 0, 1, 0, 1};
    // hue fade width, balance; saturation below, above; lightness below, above
    std::array<double, 6> fades{0, 0.5, 0, 0, 0, 0};
    bool operator==(const ColorCoefficients&) const = default;
};

class CColorCorrectionCoeffsPane : public wk::Page, public CPaletteManipulation {
public:
    enum PickMode { kNotPicking = -1, kPick = 1, kExpand = 2, kContract = 3 };

    CColorCorrectionCoeffsPane();
    ~CColorCorrectionCoeffsPane() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(wk::MSG* msg) override;

    void SetPageBus(ColorPageSignal* bus);
    ColorCoefficients GetCoefficients() const;
    // The host writes the twelve values into the edits and the strips without reports.
    void SetCoefficients(const ColorCoefficients& c);
    void UpdateFadeEnables();
    void InvalidateStrips();
    void ShowCorrectedAreaCheck(bool show);
    void SetCorrectedAreaChecked(bool on);
    // The pick of a screen colour in the current pick mode (what a click while picking does).
    void ApplyPick(COLORREF colour, bool ctrl);

    CSlideredSpinEdit* GetEdit(UINT id);
    CSliderBackgroundCtrlVert& GetStrip(int row) { return m_Strips[std::size_t(row)]; }
    int GetPickMode() const { return m_nPickMode; }
    bool ShowsColorValues() const { return m_bShowColorValues; }

    bool m_bFixedLayout = true;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnEditChange(UINT id);
    void OnReset(UINT id);
    void OnPickButton(UINT id);
    void OnDisplayColorValues();
    void OnShowCorrectedArea();
    LRESULT OnStripChanged(WPARAM w, LPARAM);
    LRESULT OnStripReleased(WPARAM, LPARAM);
    LRESULT OnStripReset(WPARAM w, LPARAM);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    LRESULT OnShowWindow(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);

private:
    void Send(double* payload, int code);
    void SendValue(double value, int code);
    void SendPair(double a, double b, int code);
    void RequestUndoStep(CSlideredSpinEdit* edit);
    void ApplyHueRangeEdits(int which);
    void ApplyHueFadeEdits();
    void ApplyBandRangeEdits(int row, int which);
    void ApplyBandFadeEdits(int row);
    void ApplyStrip(int row);
    void StripFromEdits(int row);
    void EditsFromStrip(int row);
    void PaintRamps();
    void PaintSaturationRamp();
    void StartTimer();
    void SetPickCursor(bool on);
    void ShowColorTip(POINT client);
    void HideColorTip();
    double Edit(UINT id) const;
    void SetEdit(UINT id, double value);
    int RowOf(wk::HWND strip) const;

    bool m_bEditsLive = false;
    std::uint64_t m_nLastEditTick = 0;
    bool m_bEditSeen = false;
    int m_nEditBurst = 0;
    bool m_bStripDragBegun = false;
    int m_nPickMode = kNotPicking;
    wk::HCURSOR m_hSavedCursor = 0;
    ColorPageSignal* m_pPageBus = nullptr;
    boost::signals2::scoped_connection m_Connection;
    UINT_PTR m_nTimer = 0;
    wk::TrackingTip m_ColorTip;
    std::string m_strHint;
    POINT m_ptLastTip{-1, -1};
    bool m_bShowColorValues = true;
    CSlideredSpinEdit* m_pChangedEdit = nullptr;
    bool m_bInitialised = false;
    std::array<CSliderBackgroundCtrlVert, 3> m_Strips;
    std::array<CSlideredSpinEdit, 12> m_Edits;
    std::array<CXTPButtonEx, 6> m_Buttons;
};

} // namespace qc::ui
