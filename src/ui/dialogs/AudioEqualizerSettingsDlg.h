#pragma once
// "Equalizer settings": the ten-band equalizer's preamp, filter type and band gains, the gains
// shown as a curve the user drags, with nineteen named presets.

#include <array>
#include <string>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/SlideredSpinEdit.h"
#include "ui/controls/SplineView.h"

namespace qc::ui {

constexpr UINT IDD_AUDIO_EQUALIZER = 304;

struct EqualizerPreset {
    const char* name;
    std::array<double, 10> gains;
};
// The nineteen presets in combo order (the custom item follows them).
const std::array<EqualizerPreset, 19>& EqualizerPresets();

class CAudioEqualizerSettingsDlg : public wk::Dialog, public CSplineViewEvents {
public:
    static constexpr UINT kPreamp = 2246, kType = 2249, kPresets = 2250, kCurve = 2315;

    explicit CAudioEqualizerSettingsDlg(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    // {"preset": name or index, "gains": [10 numbers], "preamp": dB, "type": index}
    void OnAutomationAnswer(const std::string& json) override;
    void OnBandGainChanged(int band, double gain) override;

    double m_dPreamp = 0.0;
    int m_nType = 0;
    std::array<double, 10> m_Bands{};

    CSplineView& GetCurve() { return m_Curve; }
    CSlideredSpinEdit& GetPreampEdit() { return m_Preamp; }
    // Applies preset 0..18 to the curve; the custom item (19) changes nothing.
    void SelectPreset(int index);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPresetChanged();

private:
    wk::ComboBox* Combo(UINT id) { return static_cast<wk::ComboBox*>(GetDlgItem(id)); }
    CSplineView m_Curve;
    CSlideredSpinEdit m_Preamp;
};

} // namespace qc::ui
