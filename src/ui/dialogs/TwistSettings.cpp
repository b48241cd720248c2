/*
 * Edits a 3 by 4 colour matrix held in an effect's twelve parameters, with each cell shown both as
 * a number and as a slider. Values are whole thousandths, and index i means row i / 4 and column i
 * % 4 in the parameter names, spins, sliders and stored templates alike. A changed cell goes into
 * the effect at once and redraws it, so OnOK has nothing left to write. m_bReady is down while
 * code sets controls, which keeps their notifications from coming back as user input. Named
 * templates live in a list that the combo box mirrors entry by entry.
 */
#include "ui/dialogs/TwistSettings.h"

#include <algorithm>
#include <cmath>

#include "model/objectbase/BaseObject.h"
#include "model/params/BaseParameter.h"
#include "model/params/ParameterComplexLong.h"
#include "platform/win/Text.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/ObjectViewRedraw.h"
#include "ui/taskmessage/MessageBoxes.h"

namespace qc::ui {

namespace {

using C = CTwistSettings;
// Message kinds and buttons: OK 1, Yes 2, No 4, Cancel 8; warning 0x100, error 0x200.
constexpr DWORD kWarningYesNo = 0x106, kErrorOk = 0x201;
// The first digit is the row (blue, green, red), the second the column: three factors, then the
// offset. For example "t12" at index 6 is the red factor of the green row.
constexpr const char* kParameterNames[12] = {"t00", "t01", "t02", "t03", "t10", "t11",
                                             "t12", "t13", "t20", "t21", "t22", "t23"};

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Twist effect settings";
    t.size = SIZE{400, 268};
    t.items = {
        dlg::Group(2359, "Templates", RECT{7, 4, 393, 32}),
        dlg::Label(0xFFFF, "Name:", RECT{14, 16, 40, 26}),
        dlg::Item(C::kName, wk::kComboBoxClass, RECT{42, 13, 230, 27}, wk::CBS_DROPDOWN),
        dlg::Button(C::kNew, "New", RECT{236, 14, 286, 27}),
        dlg::Button(C::kDelete, "Delete", RECT{290, 14, 340, 27}),
        dlg::Button(C::kReplace, "Replace", RECT{344, 14, 388, 27}),
        dlg::Group(2358, "Twist Matrix", RECT{7, 36, 393, 102}),
    };
    const char* rows[3] = {"Blue component =", "Green component =", "Red component ="};
    const char* factors[3] = {"x Blue   +", "x Green   +", "x Red   +"};
    for (int r = 0; r < 3; ++r) {
        const int y = 48 + r * 17;
        t.items.push_back(dlg::Label(0xFFFF, rows[r], RECT{14, y + 2, 80, y + 12}));
        for (int c = 0; c < 4; ++c) {
            const int x = 82 + c * 78;
            t.items.push_back(
                dlg::EditBox(C::kSpins[std::size_t(r * 4 + c)], RECT{x, y, x + 44, y + 13}));
            if (c < 3)
                t.items.push_back(
                    dlg::Label(0xFFFF, factors[c], RECT{x + 46, y + 2, x + 78, y + 12}));
        }
    }
    const UINT groups[3] = {2484, 2489, 2494};
    const char* groupNames[3] = {"Blue component", "Green component", "Red component"};
    for (int r = 0; r < 3; ++r) {
        const int x = 7 + r * 130;
        t.items.push_back(dlg::Group(groups[r], groupNames[r], RECT{x, 106, x + 126, 244}));
        for (int c = 0; c < 4; ++c) {
            const int sx = x + 8 + c * 22;
            t.items.push_back(dlg::Item(C::kSliders[std::size_t(r * 4 + c)], "Static",
                                        RECT{sx, 118, sx + 16, 238}));
        }
        t.items.push_back(
            dlg::Button(C::kResets[std::size_t(r)], "Reset", RECT{x + 96, 118, x + 122, 131}));
    }
    t.items.push_back(dlg::Button(wk::IDOK, "OK", RECT{286, 249, 336, 263}, wk::BS_DEFPUSHBUTTON));
    t.items.push_back(dlg::Button(wk::IDCANCEL, "Cancel", RECT{343, 249, 393, 263}));
    return t;
}

// The track ramps, bottom-up: black, the channel's colour at the middle, a light tint at the top
// (B, G, R).
struct Ramp {
    std::uint8_t mid[3], top[3];
};
constexpr Ramp kRamps[4] = {
    {{160, 0, 0}, {255, 213, 0}},       // x Blue
    {{0, 132, 0}, {125, 209, 0}},       // x Green
    {{0, 0, 160}, {55, 0, 255}},        // x Red
    {{160, 160, 160}, {255, 255, 255}}, // offset
};

// Fades in two straight parts, black to mid in the lower half and mid to top in the upper. With
// height 101, row 100 is black, row 50 the middle colour and row 0 the top one; row 75 has t =
// 0.25, so a middle value of 160 gives 80. A height of 1 is painted black, which avoids dividing
// by zero.
void PaintRamp(gfx::Image& image, int width, int height, const Ramp& ramp) {
    if (width <= 0 || height <= 0 || !image.Create(width, height))
        return;
    for (int y = 0; y < height; ++y) {
        const double t = height > 1 ? double(height - 1 - y) / double(height - 1) : 0.0;
        std::uint8_t c[3];
        for (int k = 0; k < 3; ++k) {
            const double v = t < 0.5
                                 ? ramp.mid[k] * (t * 2.0)
                                 : ramp.mid[k] + (ramp.top[k] - ramp.mid[k]) * ((t - 0.5) * 2.0);
            c[k] = std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
        const std::uint32_t argb = 0xFF000000u | (std::uint32_t(c[2]) << 16) |
                                   (std::uint32_t(c[1]) << 8) | std::uint32_t(c[0]);
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, argb);
    }
}

} // namespace

// The spin range covers one id more than there are cells, so OnSpinChanged looks the id up in
// kSpins and ignores one it does not find.
WK_BEGIN_MESSAGE_MAP(CTwistSettings, wk::Dialog)
WK_ON_CONTROL_RANGE(wk::EN_CHANGE, 2246, 2258, OnSpinChanged)
WK_ON_CONTROL_RANGE(wk::BN_CLICKED, 2495, 2497, OnReset)
WK_ON_MESSAGE(WM_SLIDER_CHANGED, OnSliderChanged)
WK_ON_CBN_SELCHANGE(CTwistSettings::kName, OnTemplateChosen)
WK_ON_BN_CLICKED(CTwistSettings::kNew, OnNew)
WK_ON_BN_CLICKED(CTwistSettings::kReplace, OnReplace)
WK_ON_BN_CLICKED(CTwistSettings::kDelete, OnDelete)
WK_END_MESSAGE_MAP()

CTwistSettings::CTwistSettings(wk::Wnd* parent) : wk::Dialog(IDD_TWIST_SETTINGS, parent) {
    dlg::EnsureTemplate(IDD_TWIST_SETTINGS, MakeTemplate);
}

// The clone taken in OnInitDialog belongs to this dialog and has to live until here, since
// OnCancel still reads it.
CTwistSettings::~CTwistSettings() {
    if (m_pBackup)
        m_pBackup->Release();
}

std::array<int, 12> CTwistSettings::EffectValues() const {
    std::array<int, 12> out{};
    for (int i = 0; i < 12; ++i)
        if (CBaseParameter* p =
                m_pEffect ? m_pEffect->FindParameter(kParameterNames[i]) : nullptr) {
            std::int32_t v = 0;
            p->GetKeyValue(0, &v);
            out[std::size_t(i)] = v;
        }
    return out;
}

BOOL CTwistSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    m_bReady = false;
    // An opener may set its own list, and then the settings are not touched. The settings' save
    // function is attached only along with the settings' list, and only if none was given.
    if (!m_pTemplates)
        if (settings::CAppSettings* app = settings::GetAppSettingsPointer()) {
            m_pTemplates = &app->m_TwistTemplates;
            if (!m_Save)
                m_Save = [app] { return app->SaveTwistTemplates() == 0; };
        }
    for (int i = 0; i < 12; ++i) {
        CSliderBackgroundCtrlVertTop& s = m_Sliders[std::size_t(i)];
        s.SetVertical(true);
        s.SubclassWindow(GetDlgItemHwnd(kSliders[std::size_t(i)]));
        // The last cell of a row is the offset, with a range of -255.000 to 255.000; the factor
        // sliders cover -3.000 to 3.000.
        const bool offset = i % 4 == 3;
        s.SetRange(offset ? -255000 : -3000, offset ? 255000 : 3000);
        RECT r{};
        s.GetClientRect(&r);
        PaintRamp(s.GetBackgroundImage(), r.right - r.left, r.bottom - r.top, kRamps[i % 4]);
    }
    // The names go in by list order, since a combo index is later used directly as the index into
    // m_pTemplates.
    if (wk::ComboBox* names = Names(); names && m_pTemplates)
        for (const auto& t : *m_pTemplates)
            names->AddString(t.name);
    // Cloned before any control can write to the effect, so the copy holds the values from before
    // the dialog.
    if (m_pEffect)
        m_pBackup = m_pEffect->Clone(0);
    const std::array<int, 12> values = EffectValues();
    for (int i = 0; i < 12; ++i) {
        CSlideredSpinEdit& e = m_Spins[std::size_t(i)];
        e.SubclassWithSpin(GetDlgItemHwnd(kSpins[std::size_t(i)]), wk::UDS_ALIGNRIGHT);
        e.SetRange(-255000, 255000);
        e.SetScale(1000, 100);
        e.SetFormat("%0.3f");
        e.SetPos(values[std::size_t(i)]);
    }
    SlidersFromSpins();
    m_bReady = true;
    UpdateTemplateButtons();
    dlg::CenterOnOwner(*this);
    return TRUE;
}

// The value goes in first, then the cached result is dropped, and only then is the view redrawn; a
// redraw before InvalidateCache could show the old picture. With no effect set, the controls still
// work on their own.
void CTwistSettings::Apply(int i, int value) {
    if (!m_pEffect)
        return;
    if (CBaseParameter* p = m_pEffect->FindParameter(kParameterNames[i])) {
        SetConstantValue(p, value);
        p->UpdateGridItem();
    }
    m_pEffect->InvalidateCache();
    RedrawObjectView(m_pEffect);
}

// The spin may limit the value, so the slider and the effect take what it reads back. Call this
// with m_bReady down, or the SetPos calls could set off the change handlers.
void CTwistSettings::SetValue(int i, int value) {
    m_Spins[std::size_t(i)].SetPos(value);
    m_Sliders[std::size_t(i)].SetPos(m_Spins[std::size_t(i)].GetPos());
    Apply(i, m_Spins[std::size_t(i)].GetPos());
}

void CTwistSettings::SlidersFromSpins() {
    for (int i = 0; i < 12; ++i)
        m_Sliders[std::size_t(i)].SetPos(
            std::clamp(m_Spins[std::size_t(i)].GetPos(), -255000, 255000));
}

void CTwistSettings::OnSpinChanged(UINT id) {
    if (!m_bReady)
        return;
    const auto at = std::find(kSpins.begin(), kSpins.end(), id);
    if (at == kSpins.end())
        return;
    m_bReady = false;
    const int i = int(at - kSpins.begin());
    Apply(i, m_Spins[std::size_t(i)].GetPos());
    SlidersFromSpins();
    m_bReady = true;
}

// The message carries the sender's window handle, which is matched against the sliders to find the
// cell. The spin follows the slider, and the effect gets the slider's own position.
LRESULT CTwistSettings::OnSliderChanged(WPARAM w, LPARAM) {
    if (!m_bReady)
        return 0;
    for (int i = 0; i < 12; ++i)
        if (m_Sliders[std::size_t(i)].m_hWnd == wk::HWND(w)) {
            m_bReady = false;
            m_Spins[std::size_t(i)].SetPos(m_Sliders[std::size_t(i)].GetPos());
            Apply(i, m_Sliders[std::size_t(i)].GetPos());
            m_bReady = true;
        }
    return 0;
}

void CTwistSettings::OnReset(UINT id) {
    if (!m_bReady)
        return;
    const auto at = std::find(kResets.begin(), kResets.end(), id);
    if (at == kResets.end())
        return;
    const int row = int(at - kResets.begin());
    m_bReady = false;
    // Puts the row back to identity: row 1 sets cells 4 to 7 to 0, 1000, 0, 0, so green passes
    // with factor 1.000 and no offset.
    for (int c = 0; c < 4; ++c)
        SetValue(row * 4 + c, c == row ? 1000 : 0);
    m_bReady = true;
}

void CTwistSettings::OnTemplateChosen() {
    if (!m_bReady || !m_pTemplates)
        return;
    const int index = Names()->GetCurSel();
    if (index < 0 || index >= int(m_pTemplates->size()))
        return;
    m_bReady = false;
    m_nSelected = index;
    const auto& matrix = (*m_pTemplates)[std::size_t(index)].matrix;
    for (int i = 0; i < 12; ++i)
        SetValue(i, matrix[std::size_t(i / 4)][std::size_t(i % 4)]);
    m_bReady = true;
    UpdateTemplateButtons();
}

// An index below kFixedTemplates, or -1 for nothing chosen, switches both buttons off.
void CTwistSettings::UpdateTemplateButtons() {
    dlg::Enable(*this, kDelete, m_nSelected >= kFixedTemplates);
    dlg::Enable(*this, kReplace, m_nSelected >= kFixedTemplates);
}

bool CTwistSettings::CheckedName(std::string& name) {
    name = std::string(text::Trim(Names()->GetWindowText()));
    if (!name.empty())
        return true;
    MessageBoxId(24079, kErrorOk, this);
    return false;
}

void CTwistSettings::Save() {
    if (m_Save)
        (void)m_Save();
}

void CTwistSettings::Replace(int index, const std::string& name) {
    if (!m_pTemplates || index < 0 || index >= int(m_pTemplates->size()))
        return;
    settings::structTwistTemplate& t = (*m_pTemplates)[std::size_t(index)];
    t.name = name;
    for (int i = 0; i < 12; ++i)
        t.matrix[std::size_t(i / 4)][std::size_t(i % 4)] = m_Spins[std::size_t(i)].GetPos();
    wk::ComboBox* names = Names();
    // The entry is taken out and put back at the same index to rename it, which keeps the box in
    // step with the list. The selection is set again afterwards because deleting the selected
    // entry clears it.
    names->DeleteString(index);
    names->InsertString(index, name);
    names->SetCurSel(index);
    m_nSelected = index;
    Save();
    UpdateTemplateButtons();
}

void CTwistSettings::OnNew() {
    std::string name;
    if (!m_pTemplates || !CheckedName(name))
        return;
    // Names are compared exactly, with case. A new one is appended to both the list and the box,
    // so the index from AddString is also the list index; a known one is overwritten after the
    // user agrees.
    const auto found =
        std::find_if(m_pTemplates->begin(), m_pTemplates->end(),
                     [&](const settings::structTwistTemplate& t) { return t.name == name; });
    if (found == m_pTemplates->end()) {
        settings::structTwistTemplate t;
        t.name = name;
        for (int i = 0; i < 12; ++i)
            t.matrix[std::size_t(i / 4)][std::size_t(i % 4)] = m_Spins[std::size_t(i)].GetPos();
        m_pTemplates->push_back(t);
        m_nSelected = Names()->AddString(name);
        Names()->SetCurSel(m_nSelected);
        Save();
        UpdateTemplateButtons();
        return;
    }
    if (MessageBoxId(24078, kWarningYesNo, this) != wk::IDYES)
        return;
    Replace(int(found - m_pTemplates->begin()), name);
}

void CTwistSettings::OnReplace() {
    std::string name;
    if (m_nSelected < kFixedTemplates || !CheckedName(name))
        return;
    Replace(m_nSelected, name);
}

void CTwistSettings::OnDelete() {
    if (!m_pTemplates || m_nSelected < kFixedTemplates || m_nSelected >= int(m_pTemplates->size()))
        return;
    if (MessageBoxIdFormat(24080, kWarningYesNo, this,
                           (*m_pTemplates)[std::size_t(m_nSelected)].name.c_str()) != wk::IDYES)
        return;
    // List and box lose the same index together, or later choices would pick the wrong matrix. The
    // spins, sliders and effect keep their current values.
    m_pTemplates->erase(m_pTemplates->begin() + m_nSelected);
    Names()->DeleteString(m_nSelected);
    Names()->SetWindowText("");
    m_nSelected = -1;
    Save();
    UpdateTemplateButtons();
}

void CTwistSettings::OnOK() {
    EndDialog(wk::IDOK);
}

void CTwistSettings::OnCancel() {
    if (m_pEffect && m_pBackup) {
        for (int i = 0; i < 12; ++i) {
            CBaseParameter* from = m_pBackup->FindParameter(kParameterNames[i]);
            CBaseParameter* to = m_pEffect->FindParameter(kParameterNames[i]);
            if (from && to) {
                from->CopyFrom(to, 1);
                to->UpdateGridItem();
            }
        }
        m_pEffect->InvalidateCache();
        RedrawObjectView(m_pEffect);
    }
    EndDialog(wk::IDCANCEL);
}

void CTwistSettings::OnAutomationAnswer(const std::string& json) {
    std::string name;
    // This runs before m_bReady is lowered, since OnTemplateChosen does nothing while it is down.
    // The matrix numbers come afterwards and so override the template's cells.
    if (dlg::JsonString(json, "template", name) && m_pTemplates) {
        const int at = Names()->FindStringExact(-1, name);
        if (at >= 0) {
            Names()->SetCurSel(at);
            OnTemplateChosen();
        }
    }
    const std::vector<double> matrix = dlg::JsonNumbers(json, "matrix");
    const bool was = m_bReady;
    m_bReady = false;
    // Numbers come in units and cells hold thousandths: 1.5 becomes 1500, and 300 is cut to 255
    // and becomes 255000. A non-finite number is passed over without shifting those after it,
    // numbers beyond twelve are ignored, and missing ones leave their cells alone.
    for (std::size_t i = 0; i < matrix.size() && i < 12; ++i)
        if (std::isfinite(matrix[i]))
            SetValue(int(i), int(std::lround(std::clamp(matrix[i], -255.0, 255.0) * 1000.0)));
    m_bReady = was;
}

} // namespace qc::ui
