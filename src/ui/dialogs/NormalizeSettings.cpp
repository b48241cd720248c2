#include "ui/dialogs/NormalizeSettings.h"

#include "ui/controls/DialogKit.h"

namespace qc::ui {

namespace {
constexpr UINT kLevel = 2246, kFilters = 2020, kProperty = 2229, kEffect = 2230;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Sound normalization parameters";
    t.size = SIZE{320, 130};
    t.items = {
        dlg::Label(0xFFFF,
                   "Attention! Edited content will be used during sound normalization.\nYou may "
                   "need to normalize again after deleting/recovering some segments. ",
                   RECT{7, 7, 313, 27}),
        dlg::Label(0xFFFF, "Normalization level (%):", RECT{7, 34, 120, 46}),
        dlg::EditBox(kLevel, RECT{125, 32, 180, 46}),
        dlg::Check(kFilters, "Take account of audio filters applied to the object",
                   RECT{7, 52, 313, 64}),
        dlg::Radio(kProperty, "Change the \"Volume\" property of the object after normalization",
                   RECT{7, 68, 313, 80}, true),
        dlg::Radio(kEffect, "Apply the \"Volume\" effect to the object after normalization",
                   RECT{7, 84, 313, 96}, false),
        dlg::Button(wk::IDOK, "OK", RECT{206, 109, 256, 123}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{263, 109, 313, 123}),
    };
    return t;
}
} // namespace

CNormalizeSettings::CNormalizeSettings(wk::Wnd* parent)
    : wk::Dialog(IDD_NORMALIZE_SETTINGS, parent) {
    dlg::EnsureTemplate(IDD_NORMALIZE_SETTINGS, MakeTemplate);
}

BOOL CNormalizeSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    m_Level.SubclassWithSpin(GetDlgItemHwnd(kLevel), wk::UDS_ALIGNRIGHT);
    m_Level.SetRange(0, 100);
    m_Level.SetPos(80);
    dlg::SetChecked(*this, kFilters, false);
    dlg::SetChecked(*this, kProperty, true);
    dlg::SetChecked(*this, kEffect, false);
    return TRUE;
}

void CNormalizeSettings::OnOK() {
    m_nLevel = m_Level.GetPos();
    m_bWithFilters = dlg::IsChecked(*this, kFilters);
    m_bChangeVolumeProperty = dlg::IsChecked(*this, kProperty);
    m_bApplyVolumeEffect = dlg::IsChecked(*this, kEffect);
    EndDialog(wk::IDOK);
}

} // namespace qc::ui
