/*
 * Runs the modal template dialogs of the key editor, which turn form fields into a settings record
 * and rebuild the edited parameter's key points from it. In both dialog classes a change
 * notification leads to Preview, which reads the controls, applies the template to the parameter
 * and refreshes the page. The m_bReady flag holds Preview back while code fills the fields, so a
 * bulk fill ends in one regeneration. OK stores the record in the parameter, and the sine dialog
 * also keeps an application-wide copy that seeds parameters without a record of their own.
 * CKeyTemplateDialogs is the entry point that picks a dialog by kind.
 */
#include "ui/keypoints/ParamTemplateDialogs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "base/appparams/AppParameters.h"
#include "model/params/KeyTemplates.h"
#include "model/params/KeyValue.h"
#include "platform/window/core/Controls.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/keypoints/RhytmicSettings.h"
#include "ui/keypoints/TelemetrySettings.h"

namespace qc::ui {
namespace {

// The two dialogs reuse numbers: 2249 is both kPhase and kStart, 2250 both kMinDuration and kEnd,
// 2251 both kMaxDuration and kStartOffset. This works because each dialog has its own template and
// message map, so only one name of such a pair may appear within one dialog.
enum : UINT {
    kMin = 2246,
    kMax = 2247,
    kFrequency = 2248,
    kPhase = 2249,       // the sine dialog: start value
    kMinDuration = 2250, // the sine dialog: end value
    kMaxDuration = 2251, // the sine dialog: start offset
    kReset = 2253,
    // The sine dialog.
    kStart = 2249,
    kEnd = 2250,
    kStartOffset = 2251,
    kEndOffset = 2252,
    kRandomEnd = 2254,
    kRandomStart = 2256,
    kFade = 2257,
    kLeft = 2258,
    kRight = 2375,
    kRandomize = 2259,
    kAlign = 2260,
    kScaleMode = 2261,
    kFadeMode = 2262,
    kRandomAmplitude = 2020,
    kRandomFrequency = 2240,
    kRandomLeft = 2241,
    kLeftIncrease = 2242,
    kLeftDecrease = 2243,
    kRightIncrease = 2244,
    kRightDecrease = 2245,
    kRandomRight = 2255,
};

// The parameter's limits and divider in shown units; integer kinds read them as integers.
struct Limits {
    // These defaults are what a null parameter, or one of neither supported type, ends up with: an
    // empty range 0 to 0 and a divider of 1.
    double lo = 0, hi = 0, divider = 1;
    bool integer = false;
};
// Converts the declared range from stored to shown units. A declared range of 0 to 1000 with a
// divider of 10 gives lo 0 and hi 100.
Limits LimitsOf(const CBaseParameter* p) {
    Limits l;
    if (!p)
        return l;
    // A zero or negative divider becomes 1, which keeps the divisions below defined and cannot
    // flip the order of the limits.
    l.divider = p->GetDivider() > 0 ? p->GetDivider() : 1;
    if (const auto* i = dynamic_cast<const CParameterComplexLong*>(p)) {
        const auto [a, b] = GetDeclaredRange(*i);
        l.lo = a, l.hi = b, l.integer = true;
    } else if (const auto* d = dynamic_cast<const CParameterComplexDouble*>(p)) {
        const auto [a, b] = GetDeclaredRange(*d);
        l.lo = a, l.hi = b;
    }
    // A range declared high to low is turned round, since the spin ranges and the fit test in the
    // sine dialog expect lo not to exceed hi.
    if (l.hi < l.lo)
        std::swap(l.lo, l.hi);
    l.lo /= l.divider;
    l.hi /= l.divider;
    return l;
}

// A level field: positions in stored units for integers (scale = divider); hundredths for doubles.
void SetupLevel(CSpinEditEx& spin, wk::Dialog& d, UINT id, const Limits& l) {
    spin.SubclassWithSpin(d.GetDlgItemHwnd(id), wk::UDS_ALIGNRIGHT);
    // An integer with divider 10 gets scale 10, so its field moves in tenths, exactly one stored
    // unit. A double with divider 1 is raised to 100; one with divider 1000 keeps 1000 and so gets
    // finer positions than hundredths.
    const double scale = l.integer ? l.divider : std::max(100.0, l.divider);
    spin.SetScale(scale, scale);
    spin.SetValueRange(l.lo, l.hi);
}

// For fields whose range is fixed by the dialog rather than by the parameter. The bounds lo and hi
// are in shown units, and a null suffix leaves the suffix unset.
void Setup(CSpinEditEx& spin, wk::Dialog& d, UINT id, const char* suffix, double scale, double step,
           double lo, double hi) {
    spin.SubclassWithSpin(d.GetDlgItemHwnd(id), wk::UDS_ALIGNRIGHT);
    if (suffix)
        spin.SetSuffix(suffix);
    spin.SetScale(scale, step);
    spin.SetValueRange(lo, hi);
}

// Clears the point selection, redraws the curve and refreshes the bars after a regeneration.
void AfterPreview(CParameterSettings& page) {
    // The template has just rebuilt the key points, so an index selected earlier may name a
    // different point or none. It is dropped before anything is redrawn.
    page.GetCurve().SelectPoint(-1);
    // The curves are recalculated before the page is notified and redrawn, so that both work from
    // the new points.
    if (CBaseParameter* p = page.GetParameter())
        p->RecalcCurves();
    page.OnSplineChanged();
    page.GetCurve().Redraw();
    page.RefreshCommandBars(true, true);
}

// Handed to EnsureTemplate as a function by the constructor. Rows are 18 units apart, each label 2
// units below the top of its edit box; labels share the ID 0xFFFF because code never looks them
// up.
wk::DialogTemplate MakeParamTemplate() {
    wk::DialogTemplate t;
    t.caption = "Template settings";
    t.size = SIZE{230, 150};
    t.items = {
        dlg::Label(0xFFFF, "Minimum curve value:", RECT{7, 9, 110, 19}),
        dlg::EditBox(kMin, RECT{115, 7, 190, 21}),
        dlg::Label(0xFFFF, "Maximum curve value:", RECT{7, 27, 110, 37}),
        dlg::EditBox(kMax, RECT{115, 25, 190, 39}),
        dlg::Label(0xFFFF, "Frequency:", RECT{7, 45, 110, 55}),
        dlg::EditBox(kFrequency, RECT{115, 43, 190, 57}),
        dlg::Label(0xFFFF, "Phase:", RECT{7, 63, 110, 73}),
        dlg::EditBox(kPhase, RECT{115, 61, 190, 75}),
        dlg::Label(0xFFFF, "Minimum duration:", RECT{7, 81, 110, 91}),
        dlg::EditBox(kMinDuration, RECT{115, 79, 190, 93}),
        dlg::Label(0xFFFF, "Maximum duration:", RECT{7, 99, 110, 109}),
        dlg::EditBox(kMaxDuration, RECT{115, 97, 190, 111}),
        dlg::Button(kReset, "Reset to defaults", RECT{7, 127, 90, 141}),
        dlg::Button(wk::IDOK, "OK", RECT{116, 127, 166, 141}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{173, 127, 223, 141}),
    };
    return t;
}

wk::DialogTemplate MakeSineTemplate() {
    wk::DialogTemplate t;
    t.caption = "Template settings";
    t.size = SIZE{330, 262};
    // Top of row i: row(0) is 7 and row(3) is 61. The check box rows from 11 on subtract 4, 8 and
    // 12, which packs them 14 units apart: 187, 201, 215, 229. The last one ends at 239, just
    // above the buttons at 241.
    const auto row = [](int i) { return 7 + 18 * i; };
    t.items = {
        dlg::Label(0xFFFF, "Min / max curve values:", RECT{7, row(0) + 2, 110, row(0) + 12}),
        dlg::EditBox(kMin, RECT{115, row(0), 185, row(0) + 14}),
        dlg::EditBox(kMax, RECT{190, row(0), 260, row(0) + 14}),
        dlg::Label(0xFFFF, "Start / end values:", RECT{7, row(1) + 2, 110, row(1) + 12}),
        dlg::EditBox(kStart, RECT{115, row(1), 185, row(1) + 14}),
        dlg::EditBox(kEnd, RECT{190, row(1), 260, row(1) + 14}),
        dlg::Label(0xFFFF, "Frequency:", RECT{7, row(2) + 2, 110, row(2) + 12}),
        dlg::EditBox(kFrequency, RECT{115, row(2), 185, row(2) + 14}),
        dlg::Label(0xFFFF, "Start / end offsets:", RECT{7, row(3) + 2, 110, row(3) + 12}),
        dlg::EditBox(kStartOffset, RECT{115, row(3), 185, row(3) + 14}),
        dlg::EditBox(kEndOffset, RECT{190, row(3), 260, row(3) + 14}),
        dlg::Label(0xFFFF, "Fade coefficient:", RECT{7, row(4) + 2, 110, row(4) + 12}),
        dlg::EditBox(kFade, RECT{115, row(4), 185, row(4) + 14}),
        dlg::Label(0xFFFF, "Random start / end:", RECT{7, row(5) + 2, 110, row(5) + 12}),
        dlg::EditBox(kRandomStart, RECT{115, row(5), 185, row(5) + 14}),
        dlg::EditBox(kRandomEnd, RECT{190, row(5), 260, row(5) + 14}),
        dlg::Label(0xFFFF, "Left side:", RECT{7, row(6) + 2, 110, row(6) + 12}),
        dlg::EditBox(kLeft, RECT{115, row(6), 185, row(6) + 14}),
        dlg::Label(0xFFFF, "Right side:", RECT{7, row(7) + 2, 110, row(7) + 12}),
        dlg::EditBox(kRight, RECT{115, row(7), 185, row(7) + 14}),
        dlg::Label(0xFFFF, "Alignment:", RECT{7, row(8) + 2, 110, row(8) + 12}),
        dlg::Item(kAlign, wk::kComboBoxClass, RECT{115, row(8), 185, row(8) + 14},
                  wk::CBS_DROPDOWNLIST),
        dlg::Item(kScaleMode, wk::kComboBoxClass, RECT{190, row(8), 260, row(8) + 14},
                  wk::CBS_DROPDOWNLIST),
        dlg::Label(0xFFFF, "Fade mode:", RECT{7, row(9) + 2, 110, row(9) + 12}),
        dlg::Item(kFadeMode, wk::kComboBoxClass, RECT{115, row(9), 260, row(9) + 14},
                  wk::CBS_DROPDOWNLIST),
        dlg::Check(kLeftIncrease, "Left: when increase", RECT{7, row(10), 160, row(10) + 10}),
        dlg::Check(kLeftDecrease, "Left: when decrease", RECT{165, row(10), 320, row(10) + 10}),
        dlg::Check(kRightIncrease, "Right: when increase", RECT{7, row(11) - 4, 160, row(11) + 6}),
        dlg::Check(kRightDecrease, "Right: when decrease",
                   RECT{165, row(11) - 4, 320, row(11) + 6}),
        dlg::Check(kRandomAmplitude, "Random amplitude", RECT{7, row(12) - 8, 160, row(12) + 2}),
        dlg::Check(kRandomFrequency, "Random frequency", RECT{165, row(12) - 8, 320, row(12) + 2}),
        dlg::Check(kRandomLeft, "Random left control point",
                   RECT{7, row(13) - 12, 160, row(13) - 2}),
        dlg::Check(kRandomRight, "Random right control point",
                   RECT{165, row(13) - 12, 320, row(13) - 2}),
        dlg::Button(kRandomize, "Randomize", RECT{265, row(0), 323, row(0) + 14}),
        dlg::Button(kReset, "Reset to defaults", RECT{7, 241, 90, 255}),
        dlg::Button(wk::IDOK, "OK", RECT{216, 241, 266, 255}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{273, 241, 323, 255}),
    };
    return t;
}

// Holds the single application record, null until the first OK or SetAppSineTemplateSettings. It
// returns the pointer by reference so that callers can replace the record as well as read it.
std::unique_ptr<FadingSineSettings>& AppSine() {
    static std::unique_ptr<FadingSineSettings> record;
    return record;
}

// Gives -1 when nothing is selected; ReadControls of the sine dialog maps that to a default for
// each combo box.
int ComboSel(const wk::Dialog& d, UINT id) {
    return int(wk::SendMessage(d.GetDlgItemHwnd(id), wk::CB_GETCURSEL));
}
// Items are added in list order, and Fill and ReadControls use the row index as the stored choice.
// Reordering a list therefore changes what existing records mean.
void FillCombo(wk::Dialog& d, UINT id, const std::vector<std::string>& items) {
    wk::HWND combo = d.GetDlgItemHwnd(id);
    for (const std::string& s : items)
        wk::SendMessage(combo, wk::CB_ADDSTRING, 0, LPARAM(s.c_str()));
}
// CB_SETCURSEL sends no selection change notification, so setting a row from code does not start a
// preview by itself.
void SetComboSel(wk::Dialog& d, UINT id, int sel) {
    wk::SendMessage(d.GetDlgItemHwnd(id), wk::CB_SETCURSEL, WPARAM(sel));
}

} // namespace

// ---- CParamTemplateSettings ------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CParamTemplateSettings, wk::Dialog)
WK_ON_EN_CHANGE(kMin, OnValueChanged)
WK_ON_EN_CHANGE(kMax, OnValueChanged)
WK_ON_EN_CHANGE(kFrequency, OnValueChanged)
WK_ON_EN_CHANGE(kPhase, OnValueChanged)
WK_ON_EN_CHANGE(kMinDuration, OnValueChanged)
WK_ON_EN_CHANGE(kMaxDuration, OnValueChanged)
WK_ON_BN_CLICKED(kReset, OnReset)
WK_END_MESSAGE_MAP()

CParamTemplateSettings::CParamTemplateSettings(CParameterSettings& page, int number,
                                               wk::Wnd* parent)
    : wk::Dialog(IDD_PARAM_TEMPLATE_SETTINGS, parent), m_Page(page), m_Number(number) {
    // The base class receives only the ID; the layout behind it has to be in place before DoModal
    // creates the window.
    dlg::EnsureTemplate(IDD_PARAM_TEMPLATE_SETTINGS, MakeParamTemplate);
}

// m_bReady stays false through the whole setup, so notifications raised by configuring and filling
// the fields do not regenerate anything.
BOOL CParamTemplateSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    CBaseParameter* p = m_Page.GetParameter();
    const Limits l = LimitsOf(p);
    SetupLevel(m_Min, *this, kMin, l);
    SetupLevel(m_Max, *this, kMax, l);
    Setup(m_Frequency, *this, kFrequency, " Hz", 1000, 500, 0.001, 1000);
    Setup(m_Phase, *this, kPhase, " \xC2\xB0", 10, 10, -360, 360);
    Setup(m_MinDuration, *this, kMinDuration, " %", 10, 5, 0, 99.9);
    Setup(m_MaxDuration, *this, kMaxDuration, " %", 10, 5, 0, 99.9);
    // The false flag asks for the parameter's own record of this type, while OnReset passes true
    // to get the defaults.
    if (p)
        Fill(p->GetTemplateSettings(m_Number, false));
    // Type 6, the sinusoid, takes no durations. The two fields are only disabled: they are still
    // filled, and ReadControls still reads them back.
    const bool durations = m_Number != 6;
    dlg::Enable(*this, kMinDuration, durations);
    dlg::Enable(*this, kMaxDuration, durations);
    dlg::CenterOnOwner(*this);
    // Set only once every field holds its value. The call that follows means that merely opening
    // the dialog already replaces the key points; undoing that on Cancel is the page's job.
    m_bReady = true;
    Preview();
    return TRUE;
}

void CParamTemplateSettings::Fill(const ParamTemplateSettings& s) {
    // The earlier state is saved and put back rather than forced to true, because OnInitDialog
    // calls this while the dialog is not ready yet. Without the hold, each SetValue could trigger
    // a regeneration from a half-filled form. Callers run Preview themselves afterwards.
    const bool ready = m_bReady;
    m_bReady = false;
    m_Min.SetValue(s.MinValue);
    m_Max.SetValue(s.MaxValue);
    m_Frequency.SetValue(s.Frequency);
    m_Phase.SetValue(s.Phase);
    m_MinDuration.SetValue(s.MinDuration);
    m_MaxDuration.SetValue(s.MaxDuration);
    m_bReady = ready;
}

ParamTemplateSettings CParamTemplateSettings::ReadControls() const {
    CBaseParameter* p = m_Page.GetParameter();
    // Starting from the stored record keeps any member that has no control here; a blank record is
    // used when there is no parameter.
    ParamTemplateSettings s = p ? p->GetTemplateSettings(m_Number, false) : ParamTemplateSettings{};
    // Set explicitly so that the record names this dialog's type even when it started out blank.
    s.Num = m_Number;
    s.MinValue = m_Min.GetValue();
    s.MaxValue = m_Max.GetValue();
    s.Frequency = m_Frequency.GetValue();
    s.Phase = m_Phase.GetValue();
    s.MinDuration = m_MinDuration.GetValue();
    s.MaxDuration = m_MaxDuration.GetValue();
    return s;
}

// Changes the parameter itself, not a copy, so the effect of each edit is visible at once and
// stays until the next preview or the page's restore.
void CParamTemplateSettings::Preview() {
    if (!m_bReady)
        return;
    if (CBaseParameter* p = m_Page.GetParameter()) {
        ApplyParamTemplate(ReadControls(), p);
        AfterPreview(m_Page);
    }
}

void CParamTemplateSettings::OnValueChanged() {
    Preview();
}

// Puts the defaults into the controls and previews them. The dialog writes the parameter's stored
// record only in OnOK, so a reset followed by Cancel does not store them from here.
void CParamTemplateSettings::OnReset() {
    if (CBaseParameter* p = m_Page.GetParameter())
        Fill(p->GetTemplateSettings(m_Number, true));
    Preview();
}

void CParamTemplateSettings::OnAutomationAnswer(const std::string& json) {
    double v = 0;
    const std::pair<const char*, CSpinEditEx*> fields[] = {{"min", &m_Min},
                                                           {"max", &m_Max},
                                                           {"frequency", &m_Frequency},
                                                           {"phase", &m_Phase},
                                                           {"minDuration", &m_MinDuration},
                                                           {"maxDuration", &m_MaxDuration}};
    // Holds previews while several fields change. An answer with only min 10 and max 90 sets those
    // two fields, leaves the other four as they were and regenerates once, at the end.
    const bool ready = m_bReady;
    m_bReady = false;
    for (auto [key, spin] : fields)
        if (dlg::JsonNumber(json, key, v))
            spin->SetValue(v);
    m_bReady = ready;
    Preview();
}

void CParamTemplateSettings::OnOK() {
    // Regenerates first, so the key points match the very field values that are stored next.
    Preview();
    if (CBaseParameter* p = m_Page.GetParameter())
        p->SetTemplateSettings(ReadControls());
    EndDialog(wk::IDOK);
}

// ---- CSineTemplateSettings -------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CSineTemplateSettings, wk::Dialog)
WK_ON_EN_CHANGE(kMin, OnValueChanged)
WK_ON_EN_CHANGE(kMax, OnValueChanged)
WK_ON_EN_CHANGE(kFrequency, OnValueChanged)
WK_ON_EN_CHANGE(kStart, OnValueChanged)
WK_ON_EN_CHANGE(kEnd, OnValueChanged)
WK_ON_EN_CHANGE(kStartOffset, OnValueChanged)
WK_ON_EN_CHANGE(kEndOffset, OnValueChanged)
WK_ON_EN_CHANGE(kFade, OnValueChanged)
WK_ON_EN_CHANGE(kRandomStart, OnValueChanged)
WK_ON_EN_CHANGE(kRandomEnd, OnValueChanged)
WK_ON_EN_CHANGE(kLeft, OnValueChanged)
WK_ON_EN_CHANGE(kRight, OnValueChanged)
WK_ON_CBN_SELCHANGE(kAlign, OnValueChanged)
WK_ON_CBN_SELCHANGE(kScaleMode, OnValueChanged)
WK_ON_CBN_SELCHANGE(kFadeMode, OnValueChanged)
WK_ON_BN_CLICKED(kLeftIncrease, OnValueChanged)
WK_ON_BN_CLICKED(kLeftDecrease, OnValueChanged)
WK_ON_BN_CLICKED(kRightIncrease, OnValueChanged)
WK_ON_BN_CLICKED(kRightDecrease, OnValueChanged)
WK_ON_BN_CLICKED(kRandomAmplitude, OnRandomChanged)
WK_ON_BN_CLICKED(kRandomFrequency, OnRandomChanged)
WK_ON_BN_CLICKED(kRandomLeft, OnRandomChanged)
WK_ON_BN_CLICKED(kRandomRight, OnRandomChanged)
WK_ON_BN_CLICKED(kRandomize, OnRandomize)
WK_ON_BN_CLICKED(kReset, OnReset)
WK_END_MESSAGE_MAP()

CSineTemplateSettings::CSineTemplateSettings(CParameterSettings& page, wk::Wnd* parent)
    : wk::Dialog(IDD_SINE_TEMPLATE_SETTINGS, parent), m_Page(page) {
    dlg::EnsureTemplate(IDD_SINE_TEMPLATE_SETTINGS, MakeSineTemplate);
}

BOOL CSineTemplateSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // Row order is the stored value: Align 0 is top, 1 middle, 2 bottom.
    FillCombo(*this, kAlign,
              {dlg::Str(26279, "Top"), dlg::Str(28062, "Middle"), dlg::Str(26281, "Bottom")});
    // Row 0 stands for Linear being true, so index and flag run in opposite directions.
    FillCombo(*this, kScaleMode, {dlg::Str(28633, "Linear"), dlg::Str(28634, "Logarithmic")});
    FillCombo(*this, kFadeMode,
              {dlg::Key("Common.EffectDirectionMode0", "Fade in"),
               dlg::Key("Common.EffectDirectionMode1", "Fade out")});
    CBaseParameter* p = m_Page.GetParameter();
    const Limits l = LimitsOf(p);
    // The start and end values share the parameter's limits with the minimum and maximum, so all
    // four use the same scale and range.
    for (auto [spin, id] :
         {std::pair{&m_Min, kMin}, {&m_Max, kMax}, {&m_Start, kStart}, {&m_End, kEnd}})
        SetupLevel(*spin, *this, id, l);
    Setup(m_Frequency, *this, kFrequency, " Hz", 1000, 500, 0.5, 1000);
    Setup(m_StartOffset, *this, kStartOffset, " %", 10, 5, 0, 99.9);
    Setup(m_EndOffset, *this, kEndOffset, " %", 10, 5, 0, 99.9);
    Setup(m_Fade, *this, kFade, " %", 10, 5, 0, 99.9);
    Setup(m_RandomStart, *this, kRandomStart, " %", 10, 5, 0, 200);
    Setup(m_RandomEnd, *this, kRandomEnd, " %", 10, 5, 0, 200);
    Setup(m_Left, *this, kLeft, " \xC2\xB0", 10, 10, 0, 90);
    Setup(m_Right, *this, kRight, " \xC2\xB0", 10, 10, 0, 90);
    // The parameter's record, else the application's; a record that does not fit is reset to the
    // parameter's limits (the record itself changes).
    FadingSineSettings s;
    // Supplies the values used when neither the parameter nor the application has a record.
    InitFadingSineSettings(&s);
    // Keeps pointing at the parameter's stored record, so that a correction made below can be
    // written back to it.
    FadingSineSettings* own = nullptr;
    // Null comes out of this for a null parameter, for a type that keeps no such records and for
    // an empty slot; each case falls through to the application record.
    if (auto* slot = dynamic_cast<CComplexNumberRecords*>(p)
                         ? dynamic_cast<CComplexNumberRecords*>(p)->GetFadingSineSettingsSlot()
                         : nullptr;
        slot && *slot)
        own = slot->get();
    if (own)
        s = *own;
    else if (AppSine())
        s = *AppSine();
    // With limits 0 to 100, a record whose maximum is 255 does not fit: minimum and end become 0,
    // maximum and start 100, and the seed 1337. Frequency, offsets, fade and the other options are
    // kept. This matters most for the application record, which may come from a parameter with
    // another range.
    if (!s.HasValues || s.MinValue < l.lo || s.MaxValue > l.hi) {
        s.MinValue = s.EndValue = l.lo;
        s.MaxValue = s.StartValue = l.hi;
        s.Seed = 1337;
        s.HasValues = 1;
        // Only the parameter's own record is rewritten. An application record is corrected in the
        // local copy s and stays as it was.
        if (own)
            *own = s;
    }
    Fill(s);
    dlg::CenterOnOwner(*this);
    m_bReady = true;
    Preview();
    return TRUE;
}

void CSineTemplateSettings::Fill(const FadingSineSettings& s) {
    const bool ready = m_bReady;
    m_bReady = false;
    m_Min.SetValue(s.MinValue);
    m_Max.SetValue(s.MaxValue);
    m_Start.SetValue(s.StartValue);
    m_End.SetValue(s.EndValue);
    m_Frequency.SetValue(s.Frequency);
    m_StartOffset.SetValue(s.StartOffset);
    m_EndOffset.SetValue(s.EndOffset);
    m_Fade.SetValue(s.FadeCoefs);
    m_RandomStart.SetValue(s.RngFrom);
    m_RandomEnd.SetValue(s.RngTo);
    m_Left.SetValue(s.LeftCPA);
    m_Right.SetValue(s.RightCPA);
    // The list has three rows, so an out-of-range value is pulled to the nearest one: 5 selects
    // row 2 and -1 selects row 0.
    SetComboSel(*this, kAlign, std::clamp(s.Align, 0, 2));
    SetComboSel(*this, kScaleMode, s.Linear ? 0 : 1);
    SetComboSel(*this, kFadeMode, s.FadeOut ? 1 : 0);
    dlg::SetChecked(*this, kRandomAmplitude, s.RgnAmpl);
    dlg::SetChecked(*this, kRandomFrequency, s.RgnFreq);
    dlg::SetChecked(*this, kLeftIncrease, s.LeftCPIncr);
    dlg::SetChecked(*this, kLeftDecrease, s.LeftCPDecr);
    dlg::SetChecked(*this, kRightIncrease, s.RightCPIncr);
    dlg::SetChecked(*this, kRightDecrease, s.RightCPDecr);
    dlg::SetChecked(*this, kRandomLeft, s.RngCPLeft);
    dlg::SetChecked(*this, kRandomRight, s.RngCPRight);
    // The seed has no control of its own. It travels from record to record through this member,
    // and only Fill and OnRandomize change it.
    m_Seed = s.Seed;
    // The Randomize button depends on the four random boxes set just above, so its state is
    // brought in line here without waiting for a click.
    UpdateRandomize();
    m_bReady = ready;
}

// Builds the record from scratch, unlike the wave shape dialog, so a member added to it must be
// read here or it keeps its initial value on every preview and on OK.
FadingSineSettings CSineTemplateSettings::ReadControls() const {
    FadingSineSettings s;
    // Marks the record as filled; OnInitDialog resets the levels of one without this mark.
    s.HasValues = 1;
    s.MinValue = m_Min.GetValue();
    s.MaxValue = m_Max.GetValue();
    s.StartValue = m_Start.GetValue();
    s.EndValue = m_End.GetValue();
    s.Frequency = m_Frequency.GetValue();
    s.StartOffset = m_StartOffset.GetValue();
    s.EndOffset = m_EndOffset.GetValue();
    s.FadeCoefs = m_Fade.GetValue();
    s.RngFrom = m_RandomStart.GetValue();
    s.RngTo = m_RandomEnd.GetValue();
    s.LeftCPA = m_Left.GetValue();
    s.RightCPA = m_Right.GetValue();
    // An empty selection of -1 becomes 0, the top alignment. The two lines below likewise treat it
    // as linear and as fade in.
    s.Align = std::max(0, ComboSel(*this, kAlign));
    s.Linear = ComboSel(*this, kScaleMode) != 1;
    s.FadeOut = ComboSel(*this, kFadeMode) == 1;
    s.RgnAmpl = dlg::IsChecked(*this, kRandomAmplitude);
    s.RgnFreq = dlg::IsChecked(*this, kRandomFrequency);
    s.LeftCPIncr = dlg::IsChecked(*this, kLeftIncrease);
    s.LeftCPDecr = dlg::IsChecked(*this, kLeftDecrease);
    s.RightCPIncr = dlg::IsChecked(*this, kRightIncrease);
    s.RightCPDecr = dlg::IsChecked(*this, kRightDecrease);
    s.RngCPLeft = dlg::IsChecked(*this, kRandomLeft);
    s.RngCPRight = dlg::IsChecked(*this, kRandomRight);
    s.Seed = m_Seed;
    return s;
}

// Randomize does nothing but change the seed, so it is offered only while at least one random
// option is on.
void CSineTemplateSettings::UpdateRandomize() {
    dlg::Enable(*this, kRandomize,
                dlg::IsChecked(*this, kRandomAmplitude) ||
                    dlg::IsChecked(*this, kRandomFrequency) || dlg::IsChecked(*this, kRandomLeft) ||
                    dlg::IsChecked(*this, kRandomRight));
}

void CSineTemplateSettings::Preview() {
    if (!m_bReady)
        return;
    if (CBaseParameter* p = m_Page.GetParameter()) {
        ApplyFadingSineTemplate(ReadControls(), p);
        AfterPreview(m_Page);
    }
}

void CSineTemplateSettings::OnValueChanged() {
    Preview();
}

// Separate from OnValueChanged because these four boxes also decide whether Randomize is
// available.
void CSineTemplateSettings::OnRandomChanged() {
    UpdateRandomize();
    Preview();
}

void CSineTemplateSettings::OnRandomize() {
    // The cast keeps the low 32 bits of the millisecond count, so a count of 4294967301 gives seed
    // 5. The wrap, about every 50 days, is harmless because the number only has to differ between
    // clicks; two within the same millisecond would get the same seed.
    m_Seed = std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
    Preview();
}

// Ignores both the parameter's and the application's record and starts from the initial values.
// The levels follow the parameter's limits, running from the top at the start to the bottom at the
// end, as in OnInitDialog. The seed is replaced too, through Fill.
void CSineTemplateSettings::OnReset() {
    FadingSineSettings s;
    InitFadingSineSettings(&s);
    const Limits l = LimitsOf(m_Page.GetParameter());
    s.MinValue = s.EndValue = l.lo;
    s.MaxValue = s.StartValue = l.hi;
    Fill(s);
    Preview();
}

void CSineTemplateSettings::OnAutomationAnswer(const std::string& json) {
    const std::pair<const char*, CSpinEditEx*> fields[] = {{"min", &m_Min},
                                                           {"max", &m_Max},
                                                           {"frequency", &m_Frequency},
                                                           {"start", &m_Start},
                                                           {"end", &m_End},
                                                           {"startOffset", &m_StartOffset},
                                                           {"endOffset", &m_EndOffset},
                                                           {"fade", &m_Fade},
                                                           {"randomStart", &m_RandomStart},
                                                           {"randomEnd", &m_RandomEnd},
                                                           {"left", &m_Left},
                                                           {"right", &m_Right}};
    // Works as in the wave shape dialog: absent keys leave their fields alone and one preview
    // follows. Combo boxes, check boxes and the seed cannot be set this way.
    const bool ready = m_bReady;
    m_bReady = false;
    double v = 0;
    for (auto [key, spin] : fields)
        if (dlg::JsonNumber(json, key, v))
            spin->SetValue(v);
    m_bReady = ready;
    Preview();
}

void CSineTemplateSettings::OnOK() {
    // Read once, so the parameter, the application record and the saved settings all receive the
    // same values.
    const FadingSineSettings s = ReadControls();
    if (auto* records = dynamic_cast<CComplexNumberRecords*>(m_Page.GetParameter()))
        records->SetFadingSineSettings(s);
    // An unchanged record skips the settings writes. The null test must come first, because the
    // comparison dereferences the pointer.
    if (!AppSine() || !(*AppSine() == s)) {
        AppSine() = std::make_unique<FadingSineSettings>(s);
        // Taken by reference, since the assignments must reach the live settings and their
        // addresses are used for saving below. The minimum, maximum, start and end values are not
        // copied here; they stay in the application record only.
        settings::AppParams& a = settings::GetAppParams();
        a.FadeSinFreq = s.Frequency;
        a.FadeStartOffset = s.StartOffset;
        a.FadeEndOffset = s.EndOffset;
        a.FadeFadeCoefs = s.FadeCoefs;
        a.FadeRngFrom = s.RngFrom;
        a.FadeRngTo = s.RngTo;
        a.FadeLeftCP = s.LeftCPA;
        a.FadeRightCP = s.RightCPA;
        a.FadeAlign = s.Align;
        a.FadeLinear = s.Linear;
        a.FadeRngAmpl = s.RgnAmpl;
        a.FadeRngFreq = s.RgnFreq;
        a.FadeLeftCPIncr = s.LeftCPIncr;
        a.FadeLeftCPDecr = s.LeftCPDecr;
        a.FadeRightCPIncr = s.RightCPIncr;
        a.FadeRightCPDecr = s.RightCPDecr;
        a.FadeRngCPLeft = s.RngCPLeft;
        a.FadeRngCPRight = s.RngCPRight;
        a.FadeFadeout = s.FadeOut;
        a.FadeSeed = s.Seed;
        // Each setting is passed to the save call by the address of its member. A new setting
        // needs both an assignment above and an entry in this list, or its change is not saved
        // here.
        for (const void* v : std::initializer_list<const void*>{
                 &a.FadeSinFreq,    &a.FadeStartOffset, &a.FadeEndOffset,   &a.FadeFadeCoefs,
                 &a.FadeRngFrom,    &a.FadeRngTo,       &a.FadeLeftCP,      &a.FadeRightCP,
                 &a.FadeAlign,      &a.FadeLinear,      &a.FadeRngAmpl,     &a.FadeRngFreq,
                 &a.FadeLeftCPIncr, &a.FadeLeftCPDecr,  &a.FadeRightCPIncr, &a.FadeRightCPDecr,
                 &a.FadeRngCPLeft,  &a.FadeRngCPRight,  &a.FadeFadeout,     &a.FadeSeed})
            base::SaveAppSetting(nullptr, v, -1);
    }
    Preview();
    EndDialog(wk::IDOK);
}

// The pointer is borrowed. It dangles once an OK with different values or a call to
// SetAppSineTemplateSettings replaces the record, so callers should not keep it.
const FadingSineSettings* GetAppSineTemplateSettings() {
    return AppSine().get();
}
// Stores a copy, and null clears the record. The copy is made before the old record is released,
// so passing the pointer from GetAppSineTemplateSettings works.
void SetAppSineTemplateSettings(const FadingSineSettings* settings) {
    AppSine() = settings ? std::make_unique<FadingSineSettings>(*settings) : nullptr;
}

// ---- the key editor's template dialogs -------------------------------------------------------

bool CKeyTemplateDialogs::RunTemplateDialog(int kind, int number, CParameterSettings& page,
                                            CBaseObject* /*object*/) {
    // A page without a parameter has nothing to regenerate. The result is then false, the same as
    // for Cancel.
    if (!page.GetParameter())
        return false;
    // Kind 0 is a wave shape and needs a type from 1 to 6; with another number, such as 7, it
    // matches no branch and ends in false. The later kinds ignore the number.
    if (kind == 0 && number >= 1 && number <= 6) {
        CParamTemplateSettings d(page, number, &page);
        return d.DoModal() == wk::IDOK;
    }
    if (kind == 1) {
        CSineTemplateSettings d(page, &page);
        return d.DoModal() == wk::IDOK;
    }
    if (kind == 2) {
        CTelemetrySettings d(page, page.GetPageObject(), &page);
        return d.DoModal() == wk::IDOK;
    }
    return false;
}

std::unique_ptr<IBeatDialog> CKeyTemplateDialogs::MakeBeatDialog(CParameterSettings& page,
                                                                 CBaseObject* object) {
    // The dialog is only created here, not run as in RunTemplateDialog; the caller owns it.
    return std::make_unique<CRhytmicSettings>(page, object);
}

void InstallKeyTemplateDialogs() {
    // Static because only its address is handed over, so it must outlive this call. Calling again
    // installs the same object.
    static CKeyTemplateDialogs dialogs;
    SetKeyTemplateDialogs(&dialogs);
}

} // namespace qc::ui
