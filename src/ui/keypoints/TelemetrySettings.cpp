/*
 * Runs the dialog that ties the key points of one parameter to a telemetry metric of an enclosing
 * widget. OnInitDialog sets up the controls first, then fills them from the parameter's own record
 * or from the settings of the last OK. ReadControls turns the controls back into a settings
 * struct, and Apply stores that struct on the parameter, has the widget prepare the samples and
 * rebuilds the curve. OnCancel depends on two things kept while the dialog is open: the copy of
 * the opening record and the flag telling whether an undo step was recorded.
 */
#include "ui/keypoints/TelemetrySettings.h"

#include <algorithm>
#include <cmath>

#include "model/entities/DiagramEntityContainer.h"
#include "model/params/KeyTemplates.h"
#include "model/params/KeyValue.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/Controls.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {
namespace {

// The tests address several of these controls by number, so a changed id has to be changed there
// too.
enum : UINT {
    kAxis = 1266,
    kValue = 1267,
    kInvert = 2020,
    kWindow = 2248,
    kInterval = 2251,
    kApply = 2262,
    kMin = 2380,
    kMax = 2381,
    kDelete = 2624,
};

// Rows are 17 units apart starting at 7, so row 2 begins at 41 and the check box in row 6 sits at
// 111 to 121, above the buttons at 139. A further row would need the buttons moved and the height
// of 160 raised.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Telemetry parameter settings";
    t.size = SIZE{240, 160};
    const auto y = [](int i) { return 7 + 17 * i; };
    const auto label = [&](const char* text, int i) {
        return dlg::Label(0xFFFF, text, RECT{7, y(i) + 2, 100, y(i) + 12});
    };
    t.items = {
        label("Value:", 0),
        dlg::Item(kValue, wk::kComboBoxClass, RECT{105, y(0), 233, y(0) + 14},
                  wk::CBS_DROPDOWNLIST),
        label("Coordinate axis:", 1),
        dlg::Item(kAxis, wk::kComboBoxClass, RECT{105, y(1), 233, y(1) + 14}, wk::CBS_DROPDOWNLIST),
        label("Sampling interval:", 2),
        dlg::EditBox(kInterval, RECT{105, y(2), 175, y(2) + 14}),
        label("Minimum value:", 3),
        dlg::EditBox(kMin, RECT{105, y(3), 175, y(3) + 14}),
        label("Maximum value:", 4),
        dlg::EditBox(kMax, RECT{105, y(4), 175, y(4) + 14}),
        label("Window size:", 5),
        dlg::EditBox(kWindow, RECT{105, y(5), 175, y(5) + 14}),
        dlg::Check(kInvert, "Invert values:", RECT{7, y(6) + 2, 120, y(6) + 12}),
        dlg::Button(kApply, "Apply settings", RECT{7, 139, 72, 153}),
        dlg::Button(kDelete, "Delete settings", RECT{76, 139, 141, 153}),
        dlg::Button(wk::IDOK, "OK", RECT{145, 139, 187, 153}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{191, 139, 233, 153}),
    };
    return t;
}

} // namespace

// The walk starts at the parent, so the owner itself is not considered even if it has class 43.
// The first ancestor of that class decides: if it does not implement the interface, the cast gives
// null and the search does not go further up. A null owner also gives null.
ITelemetryKeySource* FindTelemetrySource(CBaseObject* owner) {
    for (CBaseObject* o = owner ? owner->GetParentObject() : nullptr; o; o = o->GetParentObject())
        if (o->IsClassId(kTelemetryControlClass))
            return dynamic_cast<ITelemetryKeySource*>(o);
    return nullptr;
}

// The function-local static lives as long as the process and is handed out by reference, so OnOK
// can assign through it and the tests can reset it.
TelemetryTemplateSettings& LastTelemetrySettings() {
    static TelemetryTemplateSettings last;
    return last;
}

WK_BEGIN_MESSAGE_MAP(CTelemetrySettings, wk::Dialog)
WK_ON_CBN_SELCHANGE(kValue, OnValueKind)
WK_ON_BN_CLICKED(kApply, OnApply)
WK_ON_BN_CLICKED(kDelete, OnDelete)
WK_END_MESSAGE_MAP()

CTelemetrySettings::CTelemetrySettings(CParameterSettings& page, CBaseObject* owner,
                                       wk::Wnd* parent)
    : wk::Dialog(IDD_TELEMETRY_SETTINGS, parent), m_Page(page), m_Owner(owner) {
    dlg::EnsureTemplate(IDD_TELEMETRY_SETTINGS, MakeTemplate);
}

BOOL CTelemetrySettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    m_Interval.SubclassWithSpin(GetDlgItemHwnd(kInterval), wk::UDS_ALIGNRIGHT);
    // The translated suffix may come without its leading space, so "ms" becomes " ms" and does not
    // stick to the number.
    std::string ms = dlg::Str(20075, " ms");
    if (!ms.empty() && ms[0] != ' ')
        ms = " " + ms;
    m_Interval.SetSuffix(ms);
    m_Interval.SetScale(1, 1);
    m_Interval.SetRange(1, 100000);
    m_Interval.SetPos(100);
    m_Window.SubclassWithSpin(GetDlgItemHwnd(kWindow), wk::UDS_ALIGNRIGHT);
    m_Window.SetScale(1, 1);
    m_Window.SetRange(1, 1000);
    m_Window.SetPos(10);
    wk::HWND axis = GetDlgItemHwnd(kAxis), value = GetDlgItemHwnd(kValue);
    // The position in the list is the stored CoordType, so the entries must be added in this order
    // and without gaps.
    for (int i = 0; i <= 3; ++i) {
        const std::string fallback = "Axis " + std::to_string(i);
        const std::string text =
            dlg::Key("TelemetryControl.Coord" + std::to_string(i), fallback.c_str());
        wk::SendMessage(axis, wk::CB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    // Positions 0 to 8 are the stored ValueType; Fill checks against the same upper bound.
    for (int i = 0; i <= 8; ++i) {
        const std::string fallback = "Value " + std::to_string(i);
        const std::string text =
            dlg::Key("TelemetryControl.Val" + std::to_string(i), fallback.c_str());
        wk::SendMessage(value, wk::CB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    wk::SendMessage(axis, wk::CB_SETCURSEL, 0);
    wk::SendMessage(value, wk::CB_SETCURSEL, 0);

    CBaseParameter* p = m_Page.GetParameter();
    // A missing parameter or a divider that is not positive counts as 1, which keeps the divisions
    // below valid.
    const double div = p && p->GetDivider() > 0 ? p->GetDivider() : 1;
    double lo = 0, hi = 0, scale = div;
    if (auto* l = dynamic_cast<CParameterComplexLong*>(p)) {
        std::tie(lo, hi) = GetDeclaredRange(*l);
    } else if (auto* d = dynamic_cast<CParameterComplexDouble*>(p)) {
        std::tie(lo, hi) = GetDeclaredRange(*d);
        // The scale is the power of ten at or below m + 1, held between 1 and 1000. A range of 0
        // to 100 gives log10(101), about 2.004, so the scale is 100; a range of 0 to 5000 reaches
        // the cap of 1000.
        const double m = std::max(std::abs(lo), std::abs(hi));
        scale = std::max(1.0, std::pow(10.0, std::min(3.0, std::floor(std::log10(m + 1)))));
    }
    // Both limits get the same setup. The declared range is in stored units and is divided by the
    // divider to get the numbers the user sees.
    for (CSpinEditEx* s : {&m_Min, &m_Max}) {
        s->SubclassWithSpin(GetDlgItemHwnd(s == &m_Min ? kMin : kMax), wk::UDS_ALIGNRIGHT);
        s->SetScale(scale, div);
        s->SetValueRange(lo / div, hi / div);
        s->SetValue(lo / div);
    }
    // The copy is taken before anything can change the record, because Apply overwrites it and
    // OnCancel has to put it back. A null copy means that the parameter had no record at opening.
    if (const TelemetryTemplateSettings* own = GetTelemetryTemplateSettings(p)) {
        m_OwnAtOpening = std::make_unique<TelemetryTemplateSettings>(*own);
        Fill(*own);
    } else {
        Fill(LastTelemetrySettings());
    }
    m_pSource = FindTelemetrySource(m_Owner.Get());
    if (m_pSource)
        if (const std::string title = m_pSource->GetResourceTitle(); !title.empty())
            SetWindowText(GetWindowText() + " : " + title);
    // Setting a combo box selection by message sends no change notification in Win32, so the
    // enabling is done by hand. It has to follow both Fill and the search for the source, since it
    // reads the selected kind and m_pSource.
    OnValueKind();
    dlg::Enable(*this, kDelete, m_OwnAtOpening != nullptr);
    m_bUndoRecorded = false;
    dlg::CenterOnOwner(*this);
    return TRUE;
}

// The lists must already hold their entries, because a selection past the end of a list fails. An
// axis out of range moves to the nearest valid one, while an unknown value kind clears the
// selection with -1.
void CTelemetrySettings::Fill(const TelemetryTemplateSettings& s) {
    m_Interval.SetValue(s.TimeMs);
    m_Min.SetValue(s.ParamMin);
    m_Max.SetValue(s.ParamMax);
    m_Window.SetPos(s.WindowSize);
    dlg::SetChecked(*this, kInvert, s.Invert != 0);
    wk::SendMessage(GetDlgItemHwnd(kAxis), wk::CB_SETCURSEL, WPARAM(std::clamp(s.CoordType, 0, 3)));
    wk::SendMessage(GetDlgItemHwnd(kValue), wk::CB_SETCURSEL,
                    WPARAM(s.ValueType >= 0 && s.ValueType <= 8 ? s.ValueType : -1));
}

TelemetryTemplateSettings CTelemetrySettings::ReadControls() const {
    TelemetryTemplateSettings s;
    s.TimeMs = m_Interval.GetValue();
    s.ParamMin = m_Min.GetValue();
    s.ParamMax = m_Max.GetValue();
    s.WindowSize = m_Window.GetPos();
    s.Invert = dlg::IsChecked(*this, kInvert) ? 1 : 0;
    // No selection reads as -1; for the axis that becomes 0, whereas the value kind below keeps
    // the -1.
    s.CoordType = std::max(0, int(wk::SendMessage(GetDlgItemHwnd(kAxis), wk::CB_GETCURSEL)));
    s.ValueType = int(wk::SendMessage(GetDlgItemHwnd(kValue), wk::CB_GETCURSEL));
    return s;
}

// A control that does not exist counts as disabled. The cast is needed because GetDlgItem is
// called on a non-const object.
bool CTelemetrySettings::IsEnabled(UINT id) const {
    const wk::Wnd* w = const_cast<CTelemetrySettings*>(this)->GetDlgItem(id);
    return w && w->IsWindowEnabled();
}

// Without a widget or owner nothing can be applied; kind 5 takes no range and no window.
void CTelemetrySettings::OnValueKind() {
    dlg::Enable(*this, kApply, m_pSource && m_Owner);
    // An empty selection gives -1, which differs from 5 and so leaves the range fields enabled.
    const bool ranged = int(wk::SendMessage(GetDlgItemHwnd(kValue), wk::CB_GETCURSEL)) != 5;
    for (UINT id : {kMin, kMax, kWindow})
        dlg::Enable(*this, id, ranged);
}

// Serves both the Apply button and OnOK, so it may run several times in one dialog. The record is
// stored on the parameter even when no widget is found; the curve changes only if source, owner
// and parameter all exist and the source can prepare its samples.
void CTelemetrySettings::Apply() {
    CBaseParameter* p = m_Page.GetParameter();
    const TelemetryTemplateSettings s = ReadControls();
    if (auto* records = dynamic_cast<CComplexNumberRecords*>(p))
        records->SetTelemetrySettings(&s);
    CBaseObject* owner = m_Owner.Get();
    // One undo step covers the whole dialog: the flag stops a second Apply from adding another,
    // and OnCancel discards exactly one. The step is recorded before the key points change.
    if (!m_bUndoRecorded && owner)
        if (auto* c = dynamic_cast<CDiagramEntityContainer*>(owner->GetContainer())) {
            c->Snapshot(CUndoInfo("Undo changes to telemetry parameters", 14, owner));
            c->SetModified(1);
            m_bUndoRecorded = true;
        }
    if (!m_pSource || !owner || !p)
        return;
    // Counts the attempts that reach the source, including those where PrepareTemplate then fails.
    ++m_nApplies;
    TelemetryTemplateContext context;
    context.Settings = s;
    if (!m_pSource->PrepareTemplate(context))
        return;
    // The template can change the number of key points, so the selection is cleared before an old
    // index could point at a different key.
    m_Page.GetCurve().SelectPoint(-1);
    ApplyTelemetryTemplate(context, p);
    p->RecalcCurves();
    m_Page.OnSplineChanged();
    m_Page.GetCurve().Redraw();
    m_Page.RefreshCommandBars(true, true);
}

// A name missing from the JSON leaves its control as it was, so an answer can set a single field.
// Only the value kind needs the extra call, since it decides which fields are enabled.
void CTelemetrySettings::OnAutomationAnswer(const std::string& json) {
    double v = 0;
    if (dlg::JsonNumber(json, "interval", v))
        m_Interval.SetValue(v);
    if (dlg::JsonNumber(json, "min", v))
        m_Min.SetValue(v);
    if (dlg::JsonNumber(json, "max", v))
        m_Max.SetValue(v);
    if (dlg::JsonNumber(json, "window", v))
        m_Window.SetPos(int(v));
    if (dlg::JsonNumber(json, "invert", v))
        dlg::SetChecked(*this, kInvert, v != 0);
    if (dlg::JsonNumber(json, "axis", v))
        wk::SendMessage(GetDlgItemHwnd(kAxis), wk::CB_SETCURSEL, WPARAM(int(v)));
    if (dlg::JsonNumber(json, "value", v)) {
        wk::SendMessage(GetDlgItemHwnd(kValue), wk::CB_SETCURSEL, WPARAM(int(v)));
        OnValueKind();
    }
}

// Applies once more even if Apply was pressed before, so edits made since then count. The controls
// are read for the next dialog before this one is ended.
void CTelemetrySettings::OnOK() {
    Apply();
    LastTelemetrySettings() = ReadControls();
    EndDialog(wk::IDOK);
}

void CTelemetrySettings::OnCancel() {
    // The page restores the parameters it kept; the step this dialog recorded goes again.
    if (m_bUndoRecorded)
        if (CBaseObject* owner = m_Owner.Get())
            if (auto* c = dynamic_cast<CDiagramEntityContainer*>(owner->GetContainer()))
                c->DiscardLastSnapshot();
    // A parameter without a record at opening gets null here, the same argument OnDelete uses to
    // remove one.
    if (auto* records = dynamic_cast<CComplexNumberRecords*>(m_Page.GetParameter()))
        records->SetTelemetrySettings(m_OwnAtOpening.get());
    EndDialog(wk::IDCANCEL);
}

// Any answer other than Yes leaves the dialog open and the record untouched.
void CTelemetrySettings::OnDelete() {
    const std::string question = dlg::Key("Messages.TelemetryParamsRemove",
                                          "Remove the telemetry settings of this parameter?");
    if (wk::MessageBox(this, question, GetWindowText(), wk::MB_YESNO) != wk::IDYES)
        return;
    if (auto* records = dynamic_cast<CComplexNumberRecords*>(m_Page.GetParameter()))
        records->SetTelemetrySettings(nullptr);
    // Ends the dialog directly and not through OnOK, whose Apply would write the record back from
    // the controls. The last confirmed settings stay as they were.
    EndDialog(wk::IDOK);
}

} // namespace qc::ui
