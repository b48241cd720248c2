#pragma once
// Six slider bars that set the global coefficients of a LUT's colour web: saturation,
// temperature, gamma, contrast, brightness and tint. The bars are the state; every change goes to
// the host's page bus as 1003 with the six coefficients, with one undo request (1001) per gesture:
// a drag sends its values after each 250 ms pause and once at its end.

#include <array>

#include <boost/signals2/connection.hpp>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/ColorPageSignal.h"
#include "ui/controls/SliderScrollBar.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::ui {

constexpr UINT IDD_COLOR_ADJUSTMENTS = 563;
constexpr int kAdjustmentsChanged = 1003;

class CColorAdjustmentsPane : public wk::Page {
public:
    CColorAdjustmentsPane();
    ~CColorAdjustmentsPane() override;

    BOOL OnInitDialog() override;
    void SetPageBus(ColorPageSignal* bus);
    // The bars from the six coefficients (coefficient order), nothing emitted.
    void SetCoefficients(const std::array<double, 6>& c);
    std::array<double, 6> GetCoefficients() const;

    // In coefficient order: saturation, temperature, gamma, contrast, brightness, tint.
    CSliderScrollBarCtrl& GetBar(int i) { return m_Bars[std::size_t(i)]; }
    wk::Wnd* GetLabel(int i) { return GetDlgItem(kLabelIds[i]); }

    static constexpr UINT kBarIds[6] = {2502, 2499, 2496, 2493, 2490, 2505};
    static constexpr UINT kLabelIds[6] = {2503, 2500, 2497, 2494, 2491, 2506};
    static constexpr UINT kResetIds[6] = {2504, 2501, 2498, 2495, 2492, 2507};

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnHScroll(UINT code, UINT pos, wk::Wnd* bar);
    void OnTimer(UINT_PTR id);
    void OnReset(UINT id);
    LRESULT OnCtlColorStatic(WPARAM w, LPARAM l);

private:
    void ApplyValues(bool undoRequest);
    void Show(int bar, int pos);
    void StartTimer();
    void StopTimer();

    bool m_bUndoTaken = false;
    UINT_PTR m_nTimer = 0;
    ColorPageSignal* m_pPageBus = nullptr;
    boost::signals2::scoped_connection m_Connection;
    std::array<CSliderScrollBarCtrl, 6> m_Bars;
    std::array<CXTPButtonEx, 6> m_Resets;
};

} // namespace qc::ui
