/*
 * Lets the user edit an equalizer's preamp, filter type and ten band gains, with named presets as
 * starting points. Values travel from the public members into the controls in OnInitDialog and
 * back only in OnOK. In between, the curve's value array is the working copy of the gains:
 * presets, dragging and automation all change it there. Slot 0 of that array is filled from the
 * preamp and bands 0 to 9 sit in slots 1 to 10, hence the i + 1 throughout.
 */
#include "ui/dialogs/AudioEqualizerSettingsDlg.h"

#include <algorithm>
#include <cmath>

#include "settings/appsettings/AppSettings.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {

namespace {

// The kCurve item is a plain static that only reserves the rectangle; OnInitDialog subclasses it
// with m_Curve.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Equalizer settings";
    t.size = SIZE{260, 160};
    using C = CAudioEqualizerSettingsDlg;
    t.items = {
        dlg::Label(0xFFFF, "Presets:", RECT{7, 9, 45, 19}),
        dlg::Item(C::kPresets, wk::kComboBoxClass, RECT{48, 6, 253, 20}, wk::CBS_DROPDOWNLIST),
        dlg::Item(C::kCurve, "Static", RECT{7, 25, 253, 115}),
        dlg::Label(0xFFFF, "Preamp:", RECT{7, 124, 45, 134}),
        dlg::EditBox(C::kPreamp, RECT{48, 122, 100, 135}),
        dlg::Label(0xFFFF, "Type:", RECT{110, 124, 135, 134}),
        dlg::Item(C::kType, wk::kComboBoxClass, RECT{138, 121, 253, 135}, wk::CBS_DROPDOWNLIST),
        dlg::Button(wk::IDOK, "OK", RECT{146, 141, 196, 155}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{203, 141, 253, 155}),
    };
    return t;
}

} // namespace

// The position in this table is also the combo index, since OnInitDialog adds the names in this
// order and SelectPreset looks the gains up by the same number. Inserting or moving a row
// therefore changes what a numeric "preset" means in OnAutomationAnswer.
const std::array<EqualizerPreset, 19>& EqualizerPresets() {
    static const std::array<EqualizerPreset, 19> presets{{
        {"Normal", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Classical", {0, 0, 0, 0, 0, 0, -4.9, -4.9, -4.9, -6.4}},
        {"Club", {0, 0, 1.9, 3.4, 3.4, 3.4, 1.9, 0, 0, 0}},
        {"Dance", {5.6, 4.1, 1.1, -0.4, -0.4, -4.1, -4.9, -4.9, -0.4, -0.4}},
        {"Flat", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Full Bass", {5.6, 5.6, 5.6, 3.4, 0.8, -3, -5.6, -6.8, -7.1, -7.1}},
        {"Full Bass & Treble", {4.1, 3.4, 0, -4.9, -3.4, 0.8, 4.9, 6.4, 7.1, 7.1}},
        {"Full Treble", {-6.4, -6.4, -6.4, -3, 1.5, 6.4, 9.4, 9.4, 9.4, 10.1}},
        {"Laptop speakers/headphones", {2.6, 6.4, 3, -2.6, -1.9, 0.8, 2.6, 5.6, 7.5, 8.6}},
        {"Large hall", {6, 6, 3.4, 3.4, 0, -3.4, -3.4, -3.4, 0, 0}},
        {"Live", {-3.4, 0, 2.3, 3, 3.4, 3.4, 2.3, 1.5, 1.5, 1.1}},
        {"Party", {4.1, 4.1, 0, 0, 0, 0, 0, 0, 4.1, 4.1}},
        {"Pop", {-1.5, 2.6, 4.1, 4.5, 3, -1.1, -1.9, -1.9, -1.5, -1.5}},
        {"Reggae", {0, 0, -0.8, -4.1, 0, 3.8, 3.8, 0, 0, 0}},
        {"Rock", {4.5, 2.6, -3.8, -5.3, -2.6, 2.3, 5.3, 6.4, 6.4, 6.4}},
        {"Ska", {-1.9, -3.4, -3, -0.8, 2.3, 3.4, 5.3, 5.6, 6.4, 5.6}},
        {"Soft", {2.3, 2.3, 1.1, -0.8, -3, -3.8, -2.6, -0.8, 1.5, 5.3}},
        {"Soft Rock", {2.6, 0.8, -1.1, -1.9, -1.1, 2.3, 4.9, 5.6, 6.4, 7.1}},
        {"Techno", {4.5, 3.4, 0, -3.8, -3.4, 0, 4.5, 5.6, 5.6, 5.3}},
    }};
    return presets;
}

WK_BEGIN_MESSAGE_MAP(CAudioEqualizerSettingsDlg, wk::Dialog)
WK_ON_CBN_SELCHANGE(CAudioEqualizerSettingsDlg::kPresets, OnPresetChanged)
WK_END_MESSAGE_MAP()

CAudioEqualizerSettingsDlg::CAudioEqualizerSettingsDlg(wk::Wnd* parent)
    : wk::Dialog(IDD_AUDIO_EQUALIZER, parent) {
    dlg::EnsureTemplate(IDD_AUDIO_EQUALIZER, MakeTemplate);
}

BOOL CAudioEqualizerSettingsDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // The curve gets its values, listener and text colour before it takes over the window.
    m_Curve.m_dValues[0] = m_dPreamp;
    for (int i = 0; i < 10; ++i)
        m_Curve.m_dValues[i + 1] = m_Bands[std::size_t(i)];
    m_Curve.m_pEvents = this;
    if (settings::CAppSettings* app = settings::GetAppSettingsPointer())
        m_Curve.m_clrText = app->m_TextColor;
    m_Curve.SubclassWindow(GetDlgItemHwnd(kCurve));

    m_Preamp.SubclassWithSpin(GetDlgItemHwnd(kPreamp), wk::UDS_ALIGNRIGHT);
    // Positions are tenths: -200 to 200 stands for -20.0 to 20.0, and a preamp of -3.5 becomes
    // position -35. Rounding matters because a plain cast would turn 2.96 into 29 instead of 30.
    m_Preamp.SetRange(-200, 200);
    m_Preamp.SetScale(10, 10);
    m_Preamp.SetFormat("%0.1f");
    m_Preamp.SetPos(int(std::lround(m_dPreamp * 10.0)));

    wk::ComboBox* type = Combo(kType);
    // The order of these strings defines m_nType, which is stored as the bare combo index.
    for (UINT id : {27053u, 27054u, 27055u})
        type->AddString(dlg::Str(id));
    type->SetCurSel(m_nType);

    wk::ComboBox* presets = Combo(kPresets);
    for (const auto& p : EqualizerPresets())
        presets->AddString(p.name);
    presets->AddString(dlg::Str(20061, "Custom") + "...");
    // The bands are not compared with the table, so the dialog opens on the custom item even when
    // they equal a preset.
    presets->SetCurSel(presets->GetCount() - 1);
    dlg::CenterOnOwner(*this);
    return TRUE;
}

// Replaces the ten gains and leaves slot 0 and the combo alone; callers set the combo themselves.
// An index of -1, meaning no selection, is ignored too.
void CAudioEqualizerSettingsDlg::SelectPreset(int index) {
    if (index < 0 || index >= int(EqualizerPresets().size()))
        return;
    const auto& gains = EqualizerPresets()[std::size_t(index)].gains;
    for (int i = 0; i < 10; ++i)
        m_Curve.m_dValues[i + 1] = gains[std::size_t(i)];
    if (m_Curve.m_hWnd)
        m_Curve.InvalidateRect(nullptr, FALSE);
}

void CAudioEqualizerSettingsDlg::OnPresetChanged() {
    SelectPreset(Combo(kPresets)->GetCurSel());
}

// Neither argument matters: a change to any band means the gains no longer stand for a named
// preset, so the combo moves to its last item.
void CAudioEqualizerSettingsDlg::OnBandGainChanged(int, double) {
    wk::ComboBox* presets = Combo(kPresets);
    presets->SetCurSel(presets->GetCount() - 1);
}

void CAudioEqualizerSettingsDlg::OnOK() {
    for (int i = 0; i < 10; ++i)
        m_Bands[std::size_t(i)] = m_Curve.m_dValues[i + 1];
    // The preamp is read from the spin, not from slot 0 of the curve; position -35 gives -3.5.
    m_dPreamp = m_Preamp.GetPos() / 10.0;
    m_nType = Combo(kType)->GetCurSel();
    EndDialog(wk::IDOK);
}

// The preset is applied before the gains, so gains override it band by band. With "Rock" and gains
// [1, 2], the first two bands become 1 and 2 while the third keeps Rock's -3.8.
void CAudioEqualizerSettingsDlg::OnAutomationAnswer(const std::string& json) {
    wk::ComboBox* presets = Combo(kPresets);
    std::string name;
    double number = 0;
    if (dlg::JsonString(json, "preset", name)) {
        // An unknown name leaves both the combo and the curve as they were.
        const int at = presets->FindStringExact(-1, name);
        if (at >= 0) {
            presets->SetCurSel(at);
            SelectPreset(at);
        }
    } else if (dlg::JsonNumber(json, "preset", number)) {
        presets->SetCurSel(int(number));
        SelectPreset(int(number));
    }
    const std::vector<double> gains = dlg::JsonNumbers(json, "gains");
    // Entries past the tenth are dropped, and a non-finite entry is skipped without shifting the
    // ones after it.
    for (std::size_t i = 0; i < gains.size() && i < 10; ++i)
        if (std::isfinite(gains[i]))
            m_Curve.m_dValues[i + 1] = gains[i];
    if (!gains.empty())
        OnBandGainChanged(-1, 0.0);
    // Clamping comes before scaling, so 25 ends up as position 200, the top of the spin's range.
    if (dlg::JsonNumber(json, "preamp", number))
        m_Preamp.SetPos(int(std::lround(std::clamp(number, -20.0, 20.0) * 10.0)));
    if (dlg::JsonNumber(json, "type", number))
        Combo(kType)->SetCurSel(int(number));
}

} // namespace qc::ui
