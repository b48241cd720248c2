/*
 * Carries beat settings between the dialog's controls, the parameter's own record and the
 * application's settings, and starts the analysis that writes the key points. OnInitDialog fills
 * the controls from the parameter's record or, without one, from the application's. CreatePoints
 * then passes the dialog to the analysis as its host, through which settings, progress and
 * corrections travel. While m_bReady is false, changes made by code are not taken for the user's.
 * While m_bRunning is true, a second run is refused and closing is put off, because messages are
 * handled during a run.
 */
#include "ui/keypoints/RhytmicSettings.h"

#include <algorithm>
#include <chrono>
#include <strings.h>
#include <utility>

#include "base/appparams/AppParameters.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/params/KeyValue.h"
#include "model/params/KeyView.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {
namespace {

// The button ids start above IDOK (1) and IDCANCEL (2), which the same template uses. The dialog's
// test addresses several controls by these plain numbers.
enum : UINT {
    kCreate = 3,
    kResetFrequency = 6,
    kReset = 7,
    kProgress = 1189,
    kAudio = 2379,
    kSilence = 2380,
    kAmplitude = 2381,
    kSensitivity = 2382,
    kLow = 2383,
    kHigh = 2384,
    kKeepPeaks = 2385,
    kFrequencyPreset = 2400,
    kBeatPreset = 2404,
    kOverlapped = 2405,
    kSelectedOnly = 2406,
    kScale = 2407,
    kDistribution = 2409,
    kDropout = 2013,
    kMinTime = 2014,
    kMaxTime = 2015,
    kInterpolation = 2016,
};

// A negative time or frequency means that the dialog's present value is kept; OnBeatPreset makes
// that test. The other fields are taken as they are.
struct BeatPreset {
    int sensitivity, dropout, interpolation, minTime, maxTime, low, high, keepPeaks, scale;
};
// The index is the row in the preset box, so the order must match the texts added in OnInitDialog.
// The third row, for example, sets interpolation 10 and scale 10 but leaves times and frequencies
// alone.
constexpr BeatPreset kBeatPresets[] = {
    {100, 0, 0, 10, 10000, 0, 22050, 1, 10}, {100, 0, 0, 10, 10000, -1, -1, 1, 10},
    {100, 0, 10, -1, -1, -1, -1, 1, 10},     {100, 50, 1, -1, -1, -1, -1, 1, 10},
    {100, 50, 50, -1, -1, -1, -1, 1, 10},    {100, 85, 50, -1, -1, -1, -1, 0, 10},
};
// The text is the fallback handed to dlg::Key together with the key.
struct FrequencyPreset {
    const char* key;
    int low, high;
    const char* text;
};
// The index is the row in the frequency box; the custom row follows the last entry, at index 9.
// OnFrequencyChanged finds a row by its exact pair of limits, so two entries must not share the
// same pair.
constexpr FrequencyPreset kFrequencyPresets[] = {
    {"RhytmicTemplate.PresetHz0", 0, 22050, "Analyze all frequencies [0 - 22050 Hz]"},
    {"RhytmicTemplate.PresetHz1", 10, 100, "Low (drums) [10 - 100 Hz]"},
    {"RhytmicTemplate.PresetHz2", 10, 200, "Low (drums, voice) [10 - 200 Hz]"},
    {"RhytmicTemplate.PresetHz3", 200, 800, "Medium (piano) [200 - 800 Hz]"},
    {"RhytmicTemplate.PresetHz4", 400, 700, "Medium (violin) [400 - 700 Hz]"},
    {"RhytmicTemplate.PresetHz5", 200, 1000, "Medium (piano, voice) [200 - 1000 Hz]"},
    {"RhytmicTemplate.PresetHz6", 1500, 2500, "Medium (strings) [1500 - 2500 Hz]"},
    {"RhytmicTemplate.PresetHz7", 3000, 4000, "High (spanish guitar) [3000 - 4000 Hz]"},
    {"RhytmicTemplate.PresetHz8", 8000, 10000, "High (bells etc) [8000 - 10000 Hz]"},
};

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Edit the Beat settings";
    t.size = SIZE{300, 262};
    // Rows are 17 units apart from a top margin of 7, so row 3 starts at 7 + 51 = 58.
    const auto y = [](int i) { return 7 + 17 * i; };
    const auto label = [&](const char* text, int i) {
        // The labels share one id because no code looks them up. The text starts two units below
        // the top of its row, beside the taller edit box.
        return dlg::Label(0xFFFF, text, RECT{7, y(i) + 2, 120, y(i) + 12});
    };
    // The optional x puts a second box in the same row: the low limit covers 125 to 195 and the
    // high limit starts at 200.
    const auto edit = [&](UINT id, int i, int x = 125) {
        return dlg::EditBox(id, RECT{x, y(i), x + 70, y(i) + 14});
    };
    const auto combo = [&](UINT id, int i) {
        return dlg::Item(id, wk::kComboBoxClass, RECT{125, y(i), 293, y(i) + 14},
                         wk::CBS_DROPDOWNLIST);
    };
    t.items = {
        label("Audio object:", 0),
        combo(kAudio, 0),
        label("Beat preset:", 1),
        dlg::Item(kBeatPreset, wk::kComboBoxClass, RECT{125, y(1), 255, y(1) + 14},
                  wk::CBS_DROPDOWNLIST),
        dlg::Button(kReset, "Reset", RECT{258, y(1), 293, y(1) + 14}),
        label("Points distribution:", 2),
        combo(kDistribution, 2),
        label("Silence value:", 3),
        edit(kSilence, 3),
        label("Amplitude:", 4),
        edit(kAmplitude, 4),
        label("Sensitivity:", 5),
        edit(kSensitivity, 5),
        label("Max dropout limit:", 6),
        edit(kDropout, 6),
        label("Max interpolation threshold:", 7),
        edit(kInterpolation, 7),
        label("Scale factor:", 8),
        edit(kScale, 8),
        label("Time between points, minimum:", 9),
        edit(kMinTime, 9),
        label("Maximum:", 10),
        edit(kMaxTime, 10),
        label("Priority frequency range:", 11),
        edit(kLow, 11),
        edit(kHigh, 11, 200),
        label("Preset:", 12),
        dlg::Item(kFrequencyPreset, wk::kComboBoxClass, RECT{125, y(12), 230, y(12) + 14},
                  wk::CBS_DROPDOWNLIST),
        dlg::Button(kResetFrequency, "Reset frequency", RECT{233, y(12), 293, y(12) + 14}),
        dlg::Check(kKeepPeaks, "Keep peaks during interpolation", RECT{7, y(13), 150, y(13) + 10}),
        dlg::Check(kOverlapped, "Overlapped only", RECT{155, y(13), 293, y(13) + 10}),
        dlg::Check(kSelectedOnly, "Selected area only", RECT{7, y(14) - 4, 150, y(14) + 6}),
        dlg::Item(kProgress, wk::kProgressClass, RECT{7, 244, 120, 254}),
        dlg::Button(kCreate, "Create points", RECT{125, 241, 185, 255}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDOK, "OK", RECT{190, 241, 240, 255}),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{243, 241, 293, 255}),
    };
    return t;
}

// Decides in OnOK whether the analysis runs again and whether the application's settings are
// saved. A setting left out here could be changed without either happening.
bool SameSettings(const RhythmicRunSettings& a, const RhythmicRunSettings& b) {
    return a.Distribution == b.Distribution && a.Silence == b.Silence &&
           a.Amplitude == b.Amplitude && a.Sensitivity == b.Sensitivity &&
           a.MaxDropout == b.MaxDropout && a.MaxInterpolation == b.MaxInterpolation &&
           a.MinTime == b.MinTime && a.MaxTime == b.MaxTime && a.LowHz == b.LowHz &&
           a.HighHz == b.HighHz && a.KeepPeaks == b.KeepPeaks &&
           a.OverlappedOnly == b.OverlappedOnly && a.SelectedOnly == b.SelectedOnly &&
           a.Scale == b.Scale;
}

// The record uses other names for the same values. MaximumValue holds the amplitude, which is a
// span above the silence value and not an upper limit: for limits 20 to 100 the defaults are
// silence 20 and amplitude 80.
BeatsSettings ToRecord(const RhythmicRunSettings& s) {
    BeatsSettings r;
    r.Distribution = s.Distribution;
    r.MinimumValue = s.Silence;
    r.MaximumValue = s.Amplitude;
    r.MinSoundValue = s.Sensitivity;
    r.Threshold = s.MaxDropout;
    r.InterpolationThreshold = s.MaxInterpolation;
    r.MinTimeBetweenPoints = s.MinTime;
    r.MaxTimeBetweenPoints = s.MaxTime;
    r.MinHz = s.LowHz;
    r.MaxHz = s.HighHz;
    r.KeepPeaks = s.KeepPeaks;
    r.Overlap = s.OverlappedOnly;
    r.SelectedOnly = s.SelectedOnly;
    r.ScaleFactor = s.Scale;
    return r;
}

// Has to mirror ToRecord field by field, or a value stored on OK would not come back when the
// dialog is opened again.
RhythmicRunSettings FromRecord(const BeatsSettings& r) {
    RhythmicRunSettings s;
    s.Distribution = r.Distribution;
    s.Silence = r.MinimumValue;
    s.Amplitude = r.MaximumValue;
    s.Sensitivity = r.MinSoundValue;
    s.MaxDropout = r.Threshold;
    s.MaxInterpolation = r.InterpolationThreshold;
    s.MinTime = r.MinTimeBetweenPoints;
    s.MaxTime = r.MaxTimeBetweenPoints;
    s.LowHz = r.MinHz;
    s.HighHz = r.MaxHz;
    s.KeepPeaks = r.KeepPeaks;
    s.OverlappedOnly = r.Overlap;
    s.SelectedOnly = r.SelectedOnly;
    s.Scale = r.ScaleFactor;
    return s;
}

} // namespace

// Silence and amplitude keep their initial values because the application stores neither.
// OnInitDialog replaces them from the parameter's limits, and OnOK sets them to 0 in its copy
// before comparing with this result.
RhythmicRunSettings GetAppBeatSettings() {
    const auto& a = settings::GetAppParams();
    RhythmicRunSettings s;
    s.Distribution = a.BeatsDistribution;
    s.Sensitivity = a.BeatsMinSoundValue;
    s.MaxDropout = a.BeatsThreshold;
    s.MaxInterpolation = a.BeatsInterpolationThreshold;
    s.MinTime = a.BeatsMinTimeBetweenPointsMS;
    s.MaxTime = a.BeatsMaxTimeBetweenPointsMS;
    s.LowHz = a.BeatsMinHz;
    s.HighHz = a.BeatsMaxHz;
    s.KeepPeaks = a.BeatsKeepPeaks != 0;
    s.OverlappedOnly = a.BeatsOverlap != 0;
    s.SelectedOnly = a.BeatsSelectedOnly != 0;
    s.Scale = a.BeatsScaleFactor;
    return s;
}

// Edits also report changes that code makes, and for that reason the frequency handler looks at
// m_bReady first.
WK_BEGIN_MESSAGE_MAP(CRhytmicSettings, wk::Dialog)
WK_ON_BN_CLICKED(kCreate, OnCreatePoints)
WK_ON_BN_CLICKED(kReset, OnReset)
WK_ON_BN_CLICKED(kResetFrequency, OnResetFrequency)
WK_ON_CBN_SELCHANGE(kBeatPreset, OnBeatPreset)
WK_ON_CBN_SELCHANGE(kFrequencyPreset, OnFrequencyPreset)
WK_ON_EN_CHANGE(kLow, OnFrequencyChanged)
WK_ON_EN_CHANGE(kHigh, OnFrequencyChanged)
WK_END_MESSAGE_MAP()

CRhytmicSettings::CRhytmicSettings(CParameterSettings& page, CBaseObject* owner)
    : wk::Dialog(IDD_RHYTMIC_SETTINGS, &page), m_Page(page), m_Owner(owner) {
    // The template has to be known under this id before Show calls Create with it.
    dlg::EnsureTemplate(IDD_RHYTMIC_SETTINGS, MakeTemplate);
}

// The window goes first, because the spin edits attached to its controls are members and are
// destroyed right after this body, before the base class.
CRhytmicSettings::~CRhytmicSettings() {
    if (m_hWnd)
        DestroyWindow();
}

void CRhytmicSettings::Show() {
    // A window is created only when there is none. After Close the next call builds a new one, and
    // OnInitDialog loads the settings afresh.
    if (!m_hWnd && !Create(IDD_RHYTMIC_SETTINGS, &m_Page))
        return;
    ShowWindow(wk::SW_SHOW);
    SetFocus();
}

BOOL CRhytmicSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // The object outlives its window, so both flags may still be set from an earlier showing. With
    // m_bPointsCreated cleared, OK runs the analysis at least once per showing unless "Create
    // points" has already done so.
    m_bReady = false;
    m_bPointsCreated = false;
    CBaseParameter* p = m_Page.GetParameter();
    CKeyView k(p);
    // Stored values divided by div give the shown ones; a missing parameter or a divider that is
    // not positive counts as 1.
    const double div = p && p->GetDivider() > 0 ? p->GetDivider() : 1;
    double lo = 0, hi = 0;
    if (k.Long()) {
        const auto [a, b] = GetDeclaredRange(*k.Long());
        lo = a, hi = b;
    } else if (k.Double()) {
        const auto [a, b] = GetDeclaredRange(*k.Double());
        lo = a, hi = b;
    }
    // Taken once at opening, in shown units, and handed to each run by CreatePoints. Later runs
    // therefore work with these end values and not with what an earlier run wrote.
    if (k.Count() > 0) {
        m_FirstValue = k.StoredValue(0) / div;
        m_LastValue = k.StoredValue(k.Count() - 1) / div;
    }
    // The audio objects of the owner's scene, by title.
    m_Audio.clear();
    // The owner is not offered as its own source. References are kept instead of plain pointers
    // because this dialog is modeless and the scene can change while it is open.
    if (CBaseObject* owner = m_Owner.Get())
        if (IObjectsContainer* c = owner->GetContainer(); c && c->GetLayersCollection())
            for (CBaseObject* o : c->GetLayersCollection()->GetObjects())
                if (o && o != owner && o->GetAudioReader())
                    m_Audio.emplace_back(o->GetTitle(), ObjectRef(o));
    // Sorted before the box is filled, since CreatePoints uses the selected row as an index into
    // m_Audio. Changing the order of either one alone would pick the wrong object.
    std::sort(m_Audio.begin(), m_Audio.end(), [](const auto& a, const auto& b) {
        return ::strcasecmp(a.first.c_str(), b.first.c_str()) < 0;
    });
    wk::HWND audio = GetDlgItemHwnd(kAudio);
    for (const auto& [title, ref] : m_Audio)
        wk::SendMessage(audio, wk::CB_ADDSTRING, 0, LPARAM(title.c_str()));
    if (!m_Audio.empty())
        wk::SendMessage(audio, wk::CB_SETCURSEL, 0);
    wk::HWND beat = GetDlgItemHwnd(kBeatPreset);
    // Rows 0 to 5 match kBeatPresets; the custom text added after them becomes row 6, the number
    // used wherever that row is selected.
    for (int i = 1; i <= 6; ++i) {
        const std::string fallback = "Preset " + std::to_string(i);
        const std::string text =
            dlg::Key("RhytmicTemplate.Preset" + std::to_string(i), fallback.c_str());
        wk::SendMessage(beat, wk::CB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    const std::string custom = dlg::Key("Common.CustomSettings", "Custom settings");
    wk::SendMessage(beat, wk::CB_ADDSTRING, 0, LPARAM(custom.c_str()));
    wk::HWND mode = GetDlgItemHwnd(kDistribution);
    for (int i = 1; i <= 6; ++i) {
        const std::string fallback = "Mode " + std::to_string(i);
        const std::string text =
            dlg::Key("RhytmicTemplate.DMode" + std::to_string(i), fallback.c_str());
        wk::SendMessage(mode, wk::CB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    wk::HWND freq = GetDlgItemHwnd(kFrequencyPreset);
    for (const FrequencyPreset& f : kFrequencyPresets) {
        const std::string text = dlg::Key(f.key, f.text);
        wk::SendMessage(freq, wk::CB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    wk::SendMessage(freq, wk::CB_ADDSTRING, 0, LPARAM(custom.c_str()));

    // Positions are whole numbers and the shown value is the position divided by scale. With scale
    // 10, position 15 of the scale factor reads 1.5.
    const auto setup = [&](CSpinEditEx& s, UINT id, const char* suffix, double scale, double step,
                           double a, double b) {
        s.SubclassWithSpin(GetDlgItemHwnd(id), wk::UDS_ALIGNRIGHT);
        if (suffix)
            s.SetSuffix(suffix);
        s.SetScale(scale, step);
        s.SetRange(int(a), int(b));
    };
    setup(m_Silence, kSilence, nullptr, div, div, lo, hi);
    // The amplitude is a span, so its range starts at 0 whatever the lower limit is: stored limits
    // 20 to 100 allow 0 to 80.
    setup(m_Amplitude, kAmplitude, nullptr, div, div, 0, hi - lo);
    setup(m_Sensitivity, kSensitivity, " %", 1, 1, 0, 100);
    setup(m_Dropout, kDropout, " %", 1, 1, 0, 100);
    setup(m_Interpolation, kInterpolation, " %", 1, 1, 0, 100);
    setup(m_Scale, kScale, nullptr, 10, 1, 1, 100);
    // The unit texts follow the number after a blank.
    const auto unit = [](std::string u) { return !u.empty() && u[0] != ' ' ? " " + u : u; };
    const std::string sec = unit(dlg::Str(20073, " sec")), hz = unit(dlg::Str(20037, " Hz"));
    // The two times have different scales, so equal positions do not mean equal times: 10 reads
    // 0.1 here and 1 in the maximum below.
    setup(m_MinTime, kMinTime, sec.c_str(), 100, 1, 1, 10000);
    setup(m_MaxTime, kMaxTime, sec.c_str(), 10, 10, 1, 10000);
    // The low limit ends at half the high one's range; the largest low value among the presets,
    // 8000, still fits.
    setup(m_Low, kLow, hz.c_str(), 1, 1, 0, 11025);
    setup(m_High, kHigh, hz.c_str(), 1, 1, 0, 22050);
    wk::SendMessage(GetDlgItemHwnd(kProgress), wk::PBM_SETRANGE32, 0, 1000);

    // The parameter's own record, else the application's (silence and amplitude from the limits).
    RhythmicRunSettings s = GetAppBeatSettings();
    // Also kept for OnReset, in shown units: stored limits 0 to 1000 with divider 10 give lowest 0
    // and span 100.
    s.Silence = m_Lowest = lo / div;
    s.Amplitude = m_Span = (hi - lo) / div;
    // A parameter that cannot hold such records, or has none yet, leaves the application's values
    // in place. Its own record replaces them all, silence and amplitude included.
    if (const auto* records = dynamic_cast<const CComplexNumberRecords*>(p))
        if (const BeatsSettings* own = records->GetBeatsSettings())
            s = FromRecord(*own);
    Fill(s);
    wk::SendMessage(beat, wk::CB_SETCURSEL, 6); // no preset chosen: the custom row
    m_RunRecord = s;
    dlg::CenterOnOwner(*this);
    m_bReady = true;
    // Called by hand, because the changes made while filling were ignored and the frequency box
    // has no row selected yet.
    OnFrequencyChanged();
    return TRUE;
}

void CRhytmicSettings::Fill(const RhythmicRunSettings& s) {
    // The former value is put back at the end instead of true, since OnInitDialog calls this while
    // the dialog must still count as not ready.
    const bool ready = m_bReady;
    m_bReady = false;
    // A stored mode outside the six rows is moved to the nearest one, so 9 selects row 5.
    wk::SendMessage(GetDlgItemHwnd(kDistribution), wk::CB_SETCURSEL,
                    WPARAM(std::clamp(s.Distribution, 0, 5)));
    // These two take shown values, while the settings below are whole positions; ReadSettings
    // keeps the same split.
    m_Silence.SetValue(s.Silence);
    m_Amplitude.SetValue(s.Amplitude);
    m_Sensitivity.SetPos(s.Sensitivity);
    m_Dropout.SetPos(s.MaxDropout);
    m_Interpolation.SetPos(s.MaxInterpolation);
    m_Scale.SetPos(s.Scale);
    m_MinTime.SetPos(s.MinTime);
    m_MaxTime.SetPos(s.MaxTime);
    m_Low.SetPos(s.LowHz);
    m_High.SetPos(s.HighHz);
    dlg::SetChecked(*this, kKeepPeaks, s.KeepPeaks);
    dlg::SetChecked(*this, kOverlapped, s.OverlappedOnly);
    dlg::SetChecked(*this, kSelectedOnly, s.SelectedOnly);
    m_bReady = ready;
}

// Besides OnOK and OnBeatPreset, the analysis can call this through the host interface, so it only
// reads and changes no control.
RhythmicRunSettings CRhytmicSettings::ReadSettings() {
    RhythmicRunSettings s;
    // With nothing selected the box answers -1, which becomes mode 0.
    s.Distribution =
        std::max(0, int(wk::SendMessage(GetDlgItemHwnd(kDistribution), wk::CB_GETCURSEL)));
    s.Silence = m_Silence.GetValue();
    s.Amplitude = m_Amplitude.GetValue();
    s.Sensitivity = m_Sensitivity.GetPos();
    s.MaxDropout = m_Dropout.GetPos();
    s.MaxInterpolation = m_Interpolation.GetPos();
    s.Scale = m_Scale.GetPos();
    s.MinTime = m_MinTime.GetPos();
    s.MaxTime = m_MaxTime.GetPos();
    s.LowHz = m_Low.GetPos();
    s.HighHz = m_High.GetPos();
    s.KeepPeaks = dlg::IsChecked(*this, kKeepPeaks);
    s.OverlappedOnly = dlg::IsChecked(*this, kOverlapped);
    s.SelectedOnly = dlg::IsChecked(*this, kSelectedOnly);
    return s;
}

void CRhytmicSettings::OnBeatPreset() {
    if (!m_bReady)
        return;
    const int row = int(wk::SendMessage(GetDlgItemHwnd(kBeatPreset), wk::CB_GETCURSEL));
    // The custom row, 6, has no values to apply and leaves the controls alone.
    if (row < 0 || row >= 6)
        return;
    const BeatPreset& b = kBeatPresets[row];
    // Starting from the controls keeps what a preset does not cover, such as silence, amplitude
    // and distribution.
    RhythmicRunSettings s = ReadSettings();
    s.Sensitivity = b.sensitivity;
    s.MaxDropout = b.dropout;
    s.MaxInterpolation = b.interpolation;
    if (b.minTime >= 0)
        s.MinTime = b.minTime;
    if (b.maxTime >= 0)
        s.MaxTime = b.maxTime;
    // The low limit decides for the pair: only the first preset sets a range, 0 to 22050.
    if (b.low >= 0)
        s.LowHz = b.low, s.HighHz = b.high;
    s.KeepPeaks = b.keepPeaks;
    s.Scale = b.scale;
    Fill(s);
    // Fill held back the change handler, so the frequency box is brought into line here.
    OnFrequencyChanged();
}

// The defaults of the application's settings, silence and amplitude from the parameter's limits.
void CRhytmicSettings::OnReset() {
    // A newly made record and not GetAppBeatSettings, so values saved by an earlier OK do not come
    // back.
    RhythmicRunSettings s;
    s.Silence = m_Lowest;
    s.Amplitude = m_Span;
    Fill(s);
    wk::SendMessage(GetDlgItemHwnd(kBeatPreset), wk::CB_SETCURSEL, 6);
    OnFrequencyChanged();
}

// Back to analysing every frequency.
void CRhytmicSettings::OnResetFrequency() {
    // Setting one limit at a time passes through a mixed range, such as 0 to 800 on the way from
    // 200 to 800. Holding the handler back keeps the box from following it.
    m_bReady = false;
    m_Low.SetPos(0);
    m_High.SetPos(22050);
    m_bReady = true;
    OnFrequencyChanged();
}

void CRhytmicSettings::OnFrequencyPreset() {
    if (!m_bReady)
        return;
    const int row = int(wk::SendMessage(GetDlgItemHwnd(kFrequencyPreset), wk::CB_GETCURSEL));
    // The custom row lies just past the table and must not be used as an index.
    if (row < 0 || row >= int(std::size(kFrequencyPresets)))
        return;
    // The box already shows the chosen row, so the handler is held back and not called afterwards.
    m_bReady = false;
    m_Low.SetPos(kFrequencyPresets[row].low);
    m_High.SetPos(kFrequencyPresets[row].high);
    m_bReady = true;
}

// The frequency preset follows the range; a range of no preset shows the custom row.
void CRhytmicSettings::OnFrequencyChanged() {
    if (!m_bReady)
        return;
    const int low = m_Low.GetPos(), high = m_High.GetPos();
    // Starts at the custom row, 9, which remains when no pair matches exactly; 10 to 100 gives row
    // 1, while 10 to 101 stays custom.
    int row = int(std::size(kFrequencyPresets));
    for (int i = 0; i < int(std::size(kFrequencyPresets)); ++i)
        if (kFrequencyPresets[i].low == low && kFrequencyPresets[i].high == high)
            row = i;
    wk::SendMessage(GetDlgItemHwnd(kFrequencyPreset), wk::CB_SETCURSEL, WPARAM(row));
}

// Leaves m_bReady alone, so the change reports from the edits also update the frequency preset.
void CRhytmicSettings::CorrectFrequency(int lowHz, int highHz) {
    m_Low.SetPos(lowHz);
    m_High.SetPos(highHz);
}

// Takes positions as ReadSettings returns them, not seconds.
void CRhytmicSettings::CorrectTimes(int minTime, int maxTime) {
    m_MinTime.SetPos(minTime);
    m_MaxTime.SetPos(maxTime);
}

// The bar runs from 0 to 1000, so a position counts thousandths of the work.
void CRhytmicSettings::SetProgress(int position) {
    wk::SendMessage(GetDlgItemHwnd(kProgress), wk::PBM_SETPOS, WPARAM(position));
}

void CRhytmicSettings::ShowProgress(bool show) {
    dlg::Show(*this, kProgress, show);
}

// Handling messages here keeps the window alive during a run, but it also lets clicks on its
// buttons through; m_bRunning and m_nDeferred exist for that case. The high bit says that Escape
// is down at this moment.
bool CRhytmicSettings::PumpMessagesUntilEscape() {
    wk::PumpMessages(0);
    return (wk::GetAsyncKeyState(wk::VK_ESCAPE) & 0x8000) != 0;
}

void CRhytmicSettings::ShowMessageId(int stringId) {
    if (m_Page.GetHost())
        m_Page.GetHost()->MessageBoxId(stringId, 0);
}

void CRhytmicSettings::ClearKeySelection() {
    // Index -1 selects no point.
    m_Page.GetCurve().SelectPoint(-1);
    m_Page.RefreshCommandBars(true, false);
}

// Remembers what the run was made with; OnOK compares the controls against it.
void CRhytmicSettings::BeginRun(const RhythmicRunSettings& settings) {
    m_RunRecord = settings;
}

// A steady clock does not jump when the system time is set, so differences are reliable, but a
// single value says nothing about the time of day.
std::uint64_t CRhytmicSettings::TickMs() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

void CRhytmicSettings::CreatePoints() {
    // A click handled while the analysis pumps messages can arrive here again; a nested run would
    // change the same keys.
    if (m_bRunning)
        return;
    CBaseParameter* p = m_Page.GetParameter();
    CBaseObject* owner = m_Owner.Get();
    const int sel = int(wk::SendMessage(GetDlgItemHwnd(kAudio), wk::CB_GETCURSEL));
    if (!p || !owner || sel < 0 || sel >= int(m_Audio.size()))
        return;
    // The object may have left the scene since the list was made, so both the reference and the
    // reader are checked before use.
    CBaseObject* audio = m_Audio[std::size_t(sel)].second.Get();
    IAudioReader* reader = audio ? audio->GetAudioReader() : nullptr;
    if (!reader)
        return;
    // Set only after the last early return; a return added below this line would leave the dialog
    // refusing to run or close.
    m_bRunning = true;
    auto* container = dynamic_cast<CDiagramEntityContainer*>(owner->GetContainer());
    // Taken before the analysis touches the keys, so that undo brings the old ones back. In a
    // container of another type the run goes on without an undo step.
    if (container)
        container->Snapshot(CUndoInfo("Undo changes to control points", 14, owner));
    IProject* project = owner->GetProject();
    BeatAnalysisContext c;
    c.Host = this;
    c.Reader = reader;
    BeatTimeline& t = c.Timeline;
    t.Fps = project ? project->GetFrameRate() : 25.0;
    t.OwnerFrames = owner->GetDuration();
    // The start time counts from the parent, so an owner at frame 50 in a parent at frame 100
    // begins at 150.
    t.OwnerStartFrames = owner->GetStartTime() +
                         (owner->GetParentObject() ? owner->GetParentObject()->GetStartTime() : 0);
    // Frames become milliseconds: at 25 frames per second, frame 50 is 50 * 1000 / 25 = 2000 ms.
    t.AudioStartMs = audio->GetStartTime() * 1000.0 / t.Fps;
    t.AudioDurationMs = audio->GetDuration() * 1000.0 / t.Fps;
    // Without a work area the range keeps the values the timeline was created with.
    if (auto area = m_Page.GetPageWorkArea()) {
        t.RangeStart = area->first;
        t.RangeEnd = area->second;
    }
    t.FirstValue = m_FirstValue;
    t.LastValue = m_LastValue;
    GenerateRhythmicKeyPoints(c, p);
    // A status other than 0 takes the snapshot back, so such a run leaves no undo step and does
    // not mark the container as changed.
    if (c.Status != 0 && container)
        container->DiscardLastSnapshot();
    else if (container)
        container->SetModified(1);
    ++m_nRuns;
    // The curves are recalculated before the page and the curve view are told to show them.
    p->RecalcCurves();
    m_Page.OnSplineChanged();
    m_Page.GetCurve().Redraw();
    m_Page.RefreshCommandBars(true, true);
    m_bRunning = false;
    // The pending result is cleared before the window goes, so it cannot close the window of a
    // later showing.
    if (m_nDeferred)
        Close(std::exchange(m_nDeferred, 0));
}

void CRhytmicSettings::OnOK() {
    if (m_bRunning) {
        // Destroying the window now would pull the controls from under the running analysis;
        // CreatePoints closes it when the run is over.
        m_nDeferred = wk::IDOK;
        return;
    }
    // Read before the run, because a close put off during it destroys the controls inside
    // CreatePoints.
    const RhythmicRunSettings s = ReadSettings();
    // Points made by "Create points" with these same settings are kept as they are, which saves a
    // second analysis and a second undo step.
    if (!m_bPointsCreated || !SameSettings(s, m_RunRecord))
        CreatePoints();
    if (auto* records = dynamic_cast<CComplexNumberRecords*>(m_Page.GetParameter()))
        records->SetBeatsSettings(ToRecord(s));
    // Silence and amplitude are the parameter's, not kept as the application's.
    RhythmicRunSettings persisted = s;
    // Set to 0 in the copy only, so that these two do not make the settings look changed; the
    // parameter's record above has the real values.
    persisted.Silence = persisted.Amplitude = 0;
    if (!SameSettings(persisted, GetAppBeatSettings())) {
        auto& a = settings::GetAppParams();
        a.BeatsDistribution = s.Distribution;
        a.BeatsMinSoundValue = s.Sensitivity;
        a.BeatsThreshold = s.MaxDropout;
        a.BeatsInterpolationThreshold = s.MaxInterpolation;
        a.BeatsMinTimeBetweenPointsMS = s.MinTime;
        a.BeatsMaxTimeBetweenPointsMS = s.MaxTime;
        a.BeatsMinHz = s.LowHz;
        a.BeatsMaxHz = s.HighHz;
        a.BeatsKeepPeaks = s.KeepPeaks;
        a.BeatsOverlap = s.OverlappedOnly;
        a.BeatsSelectedOnly = s.SelectedOnly;
        a.BeatsScaleFactor = s.Scale;
        // Each setting is named to the saving function by its address, so a field assigned above
        // needs an entry here as well.
        for (const void* v : std::initializer_list<const void*>{
                 &a.BeatsDistribution, &a.BeatsMinSoundValue, &a.BeatsThreshold,
                 &a.BeatsInterpolationThreshold, &a.BeatsMinTimeBetweenPointsMS,
                 &a.BeatsMaxTimeBetweenPointsMS, &a.BeatsMinHz, &a.BeatsMaxHz, &a.BeatsKeepPeaks,
                 &a.BeatsOverlap, &a.BeatsSelectedOnly, &a.BeatsScaleFactor})
            base::SaveAppSetting(nullptr, v, -1);
    }
    Close(wk::IDOK);
}

void CRhytmicSettings::OnCancel() {
    if (m_bRunning) {
        m_nDeferred = wk::IDCANCEL;
        return;
    }
    Close(wk::IDCANCEL);
}

// The result is not used, as a modeless dialog has no caller waiting for it. Only the window goes;
// the object stays ready for another Show.
void CRhytmicSettings::Close(int /*result*/) {
    if (m_hWnd)
        DestroyWindow();
}

} // namespace qc::ui
