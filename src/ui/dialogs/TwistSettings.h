#pragma once
// "Twist effect settings": the colour twist effect's 3 x 4 matrix (rows blue, green, red; columns
// x Blue, x Green, x Red, offset; thousandths) as twelve spin edits with a vertical slider each,
// applied to the effect at once, and the shared list of named templates (the first ten fixed).
// Cancel puts the effect back as it was.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "settings/appsettings/TemplateRecords.h"
#include "ui/controls/GradientSlider.h"
#include "ui/controls/SlideredSpinEdit.h"

class CBaseObject;

namespace qc::ui {

constexpr UINT IDD_TWIST_SETTINGS = 297;

class CTwistSettings : public wk::Dialog {
public:
    static constexpr UINT kName = 2249, kNew = 2259, kDelete = 2260, kReplace = 2261;
    // Spins m00..m23 and sliders in the same order (row-major).
    static constexpr std::array<UINT, 12> kSpins{2246, 2247, 2248, 2250, 2251, 2252,
                                                 2253, 2254, 2255, 2256, 2257, 2258};
    static constexpr std::array<UINT, 12> kSliders{2482, 2481, 2480, 2483, 2487, 2486,
                                                   2485, 2488, 2492, 2491, 2490, 2493};
    static constexpr std::array<UINT, 3> kResets{2495, 2497, 2496};
    static constexpr int kFixedTemplates = 10;

    explicit CTwistSettings(wk::Wnd* parent = nullptr);
    ~CTwistSettings() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // {"matrix": [12 numbers, coefficients as 1.0 = identity]} or {"template": name}
    void OnAutomationAnswer(const std::string& json) override;

    // Set by the caller: the effect (a colour twist effect), the template list and how it is
    // saved (by default the application settings' list and its "colortwist.tmpl").
    CBaseObject* m_pEffect = nullptr;
    std::vector<settings::structTwistTemplate>* m_pTemplates = nullptr;
    std::function<bool()> m_Save;

    CSlideredSpinEdit& Spin(int i) { return m_Spins[std::size_t(i)]; }
    CSliderBackgroundCtrlVertTop& Slider(int i) { return m_Sliders[std::size_t(i)]; }
    int GetSelectedTemplate() const { return m_nSelected; }
    // The effect's twelve coefficients in thousandths.
    std::array<int, 12> EffectValues() const;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSpinChanged(UINT id);
    LRESULT OnSliderChanged(WPARAM w, LPARAM l);
    void OnReset(UINT id);
    void OnTemplateChosen();
    void OnNew();
    void OnReplace();
    void OnDelete();

private:
    wk::ComboBox* Names() { return static_cast<wk::ComboBox*>(GetDlgItem(kName)); }
    void Apply(int i, int value);
    void SetValue(int i, int value); // spin, slider and parameter
    void SlidersFromSpins();
    void UpdateTemplateButtons();
    bool CheckedName(std::string& name);
    void Save();
    void Replace(int index, const std::string& name);

    std::array<CSlideredSpinEdit, 12> m_Spins;
    std::array<CSliderBackgroundCtrlVertTop, 12> m_Sliders;
    CBaseObject* m_pBackup = nullptr;
    int m_nSelected = -1;
    bool m_bReady = false;
};

} // namespace qc::ui
