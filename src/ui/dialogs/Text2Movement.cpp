#include "ui/dialogs/Text2Movement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/langstrings/LanguageManager.h"
#include "platform/win/Text.h"
#include "platform/window/core/Controls.h"
#include "settings/params/AppParams.h"
#include "ui/dialogs/DialogKit.h"

namespace qc::ui {

namespace {
constexpr UINT kLineType = 2249, kSplit = 2250, kEffect = 2252, kFadeIn = 2253, kFadeOut = 2254;
constexpr UINT kFadeInSpan = 2247, kFadeInOverlap = 2246, kFadeInEffect = 2258;
constexpr UINT kFadeOutSpan = 2248, kFadeOutOverlap = 2255, kFadeOutEffect = 2259;
constexpr UINT kHideText = 2020, kMoveToSprite = 3, kAccept = 2453;
constexpr UINT kLineTypeLabel = 2371, kSplitLabel = 2370, kEffectLabel = 2375;
constexpr UINT kFadeInEffectLabel = 2380, kFadeOutEffectLabel = 2381;
constexpr int kLensFlare = 1700, kBokehGlare = 1701;

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Text conversion settings: %s mode";
    t.size = SIZE{250, 214};
    const auto row = [](int i) { return 8 + 16 * i; };
    const auto label = [&](UINT id, const char* text, int i) {
        return dlg::Label(id, text, RECT{7, row(i) + 2, 120, row(i) + 12});
    };
    const auto list = [&](UINT id, int i) {
        return dlg::Item(id, wk::kComboBoxClass, RECT{124, row(i), 243, row(i) + 13},
                         wk::CBS_DROPDOWNLIST);
    };
    const auto edit = [&](UINT id, int i) {
        return dlg::EditBox(id, RECT{124, row(i), 190, row(i) + 13});
    };
    t.items = {
        label(kSplitLabel, "Split by:", 0),
        list(kSplit, 0),
        label(kLineTypeLabel, "Mode:", 0),
        list(kLineType, 0),
        label(kEffectLabel, "Effect:", 1),
        list(kEffect, 1),
        label(0xFFFF, "Fade-in:", 2),
        list(kFadeIn, 2),
        label(0xFFFF, "Fade-in duration (ms):", 3),
        edit(kFadeInSpan, 3),
        label(0xFFFF, "Fade-in overlap (ms):", 4),
        edit(kFadeInOverlap, 4),
        label(kFadeInEffectLabel, "Fade-in effect duration (ms):", 5),
        edit(kFadeInEffect, 5),
        label(0xFFFF, "Fade-out:", 6),
        list(kFadeOut, 6),
        label(0xFFFF, "Fade-out duration (ms):", 7),
        edit(kFadeOutSpan, 7),
        label(0xFFFF, "Fade-out overlap (ms):", 8),
        edit(kFadeOutOverlap, 8),
        label(kFadeOutEffectLabel, "Fade-out effect duration (ms):", 9),
        edit(kFadeOutEffect, 9),
        dlg::Check(kHideText, "Hide text afterwards", RECT{7, row(10) + 2, 160, row(10) + 12}),
        dlg::Button(kMoveToSprite, "Move to sprite", RECT{7, 192, 75, 206}),
        dlg::Button(kAccept, "OK", RECT{136, 192, 186, 206}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{193, 192, 243, 206}),
    };
    return t;
}

const char* const kKindKeys[4][2] = {{"TextConvert.Freeshape", "Free shape"},
                                     {"Objects.CurveLine", "CurveLine"},
                                     {"Objects.TrackingPoint", "TrackingPoint"},
                                     {"TextConvert.Text", "Text"}};

LRESULT Send(const wk::Dialog& d, UINT id, UINT msg, WPARAM w = 0, LPARAM l = 0) {
    return wk::SendMessage(d.GetDlgItemHwnd(id), msg, w, l);
}
void AddChoice(wk::Dialog& d, UINT id, const std::string& text, LPARAM data) {
    const auto index = Send(d, id, wk::CB_ADDSTRING, 0, LPARAM(text.c_str()));
    Send(d, id, wk::CB_SETITEMDATA, WPARAM(index), data);
}
int Choice(const wk::Dialog& d, UINT id) {
    return int(Send(d, id, wk::CB_GETCURSEL));
}
void Choose(wk::Dialog& d, UINT id, int index) {
    const int count = int(Send(d, id, wk::CB_GETCOUNT));
    Send(d, id, wk::CB_SETCURSEL, WPARAM(std::clamp(index, 0, std::max(count - 1, 0))));
}

std::int32_t ToInt(double v) {
    return std::int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CText2Movement, wk::Dialog)
WK_ON_BN_CLICKED(kAccept, OnAccept)
WK_ON_BN_CLICKED(kMoveToSprite, OnMoveToSprite)
WK_ON_CBN_SELCHANGE(kFadeIn, OnChoiceChanged)
WK_ON_CBN_SELCHANGE(kFadeOut, OnChoiceChanged)
WK_ON_CBN_SELCHANGE(kSplit, OnChoiceChanged)
WK_END_MESSAGE_MAP()

CText2Movement::CText2Movement(wk::Wnd* parent) : wk::Dialog(IDD_TEXT_TO_MOVEMENT, parent) {
    dlg::EnsureTemplate(IDD_TEXT_TO_MOVEMENT, MakeTemplate);
}

void CText2Movement::Prepare(const std::vector<CBaseObject*>& objects, int mode, int durationFrames,
                             std::int64_t durationMs, const CText2MovementSettings* settings) {
    m_Objects = objects;
    m_nMode = std::clamp(mode, 0, 3);
    m_nDurationFrames = durationFrames;
    m_nDurationMs = durationMs;
    if (settings)
        m_Settings = *settings;
    m_Settings.Mode = std::uint8_t(m_nMode);
}

int CText2Movement::OrderOf(int index) const {
    // None, (all at once,) one by one, one by one reversed, random.
    static const int kWithAll[] = {0, 0, 1, 1, 2}, kWithoutAll[] = {0, 1, 1, 2};
    if (index < 0)
        return 0;
    return m_nMode == 2 ? kWithoutAll[std::min(index, 3)] : kWithAll[std::min(index, 4)];
}

std::int64_t CText2Movement::DefaultDuration() const {
    const std::int64_t total = std::max<std::int64_t>(1, m_nDurationMs);
    const std::int64_t setting = settings::GetAppParams().DefTransitionDuration;
    return std::max<std::int64_t>(1, std::min(setting, total / 3));
}

BOOL CText2Movement::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    const auto& kind = kKindKeys[m_nMode];
    // The template's caption (translated or not) holds the kind's place.
    const std::string format = base::CheckedTranslatedFormat(
        GetWindowText(), std::string("Text conversion settings: %s mode"));
    SetWindowText(text::Format(format.c_str(), dlg::Key(kind[0], kind[1]).c_str()));
    const bool pieces = m_nMode == 0 || m_nMode == 3;
    // Cutting: free shapes and text blocks split the text; curve lines and tracking points take
    // every or every second contour.
    if (m_nMode != 3)
        AddChoice(*this, kSplit, dlg::Key("GLFlareRadial.ModeNone", "None"), 0);
    AddChoice(*this, kSplit, dlg::Key("TextConvert.Char", "Characters"), 1);
    AddChoice(*this, kSplit, dlg::Key("TextConvert.Word", "Words"), 2);
    AddChoice(*this, kSplit, dlg::Key("TextConvert.Sent", "Sentences"), 3);
    AddChoice(*this, kLineType, dlg::Key("TextConvert.Both", "Both"), 0);
    AddChoice(*this, kLineType, dlg::Key("TextConvert.Even", "Even"), 1);
    AddChoice(*this, kLineType, dlg::Key("TextConvert.Odd", "Odd"), 2);
    AddChoice(*this, kEffect, dlg::Key("GLFlareRadial.ModeNone", "None"), 0);
    AddChoice(*this, kEffect, dlg::Key("Objects.LensFlare", "LensFlare"), kLensFlare);
    AddChoice(*this, kEffect, dlg::Key("Objects.BokehGlare", "BokehGlare"), kBokehGlare);
    for (UINT list : {kFadeIn, kFadeOut}) {
        AddChoice(*this, list, dlg::Key("TextConvert.None", "None"), 0);
        if (m_nMode != 2)
            AddChoice(*this, list, dlg::Key("TextConvert.All", "All at once"), 0);
        AddChoice(*this, list, dlg::Key("TextConvert.Divide", "One by one"), 1);
        AddChoice(*this, list, dlg::Key("TextConvert.DivideReversed", "One by one reversed"), 1);
        AddChoice(*this, list, dlg::Key("TextEffectAlpha.MoveRandom", "Random"), 2);
    }
    for (UINT id : {kSplit, kSplitLabel})
        dlg::Show(*this, id, pieces);
    for (UINT id : {kLineType, kLineTypeLabel})
        dlg::Show(*this, id, !pieces);
    for (UINT id : {kEffect, kEffectLabel})
        dlg::Show(*this, id, m_nMode == 2);
    for (UINT id : {kFadeInEffect, kFadeInEffectLabel, kFadeOutEffect, kFadeOutEffectLabel})
        dlg::Show(*this, id, m_nMode != 2);
    WriteControls(m_Settings);
    dlg::CenterOnOwner(*this);
    return TRUE;
}

void CText2Movement::WriteControls(const CText2MovementSettings& s) {
    if (!m_hWnd)
        return;
    const int offset = m_nMode == 3 ? 1 : 0;
    Choose(*this, kSplit, s.TextBlocks - offset);
    Choose(*this, kLineType, s.FirstValue);
    Choose(*this, kEffect, s.Value3 == kLensFlare ? 1 : s.Value3 == kBokehGlare ? 2 : 0);
    // The list index of a type: none, (all at once,) one by one, reversed, random.
    const auto typeIndex = [&](int type, bool forward, bool any) {
        const int all = m_nMode == 2 ? 0 : 1;
        if (type == 2)
            return 3 + all;
        if (type == 1)
            return forward ? 1 + all : 2 + all;
        return any && all ? 1 : 0;
    };
    Choose(*this, kFadeIn, typeIndex(s.OwnFirstTime, s.Value1 != 0, s.FirstTime > 0));
    Choose(*this, kFadeOut, typeIndex(s.OwnSecondTime, s.Value2 != 0, s.SecondTime > 0));
    const std::int64_t fallback = DefaultDuration();
    const auto duration = [&](UINT id, std::int64_t v) {
        SetDlgItemInt(id, int(v > 0 ? v : fallback));
    };
    duration(kFadeInSpan, s.FirstTime);
    duration(kFadeOutSpan, s.SecondTime);
    duration(kFadeInEffect, s.FadeInDuration);
    duration(kFadeOutEffect, s.FadeOutDuration);
    SetDlgItemInt(kFadeInOverlap, s.StartOffset1);
    SetDlgItemInt(kFadeOutOverlap, s.StartOffset2);
    dlg::SetChecked(*this, kHideText, s.Switch1 != 0);
    UpdateEnabling();
}

CText2MovementSettings CText2Movement::ReadControls() const {
    CText2MovementSettings s = m_Settings;
    s.Mode = std::uint8_t(m_nMode);
    s.AddSprite = 0;
    s.Value3 = -1;
    if (!m_hWnd)
        return s;
    const int in = Choice(*this, kFadeIn), out = Choice(*this, kFadeOut);
    s.FirstValue = m_nMode == 1 || m_nMode == 2 ? std::max(0, Choice(*this, kLineType)) : 0;
    s.OwnFirstTime = OrderOf(in);
    s.OwnSecondTime = OrderOf(out);
    if (m_nMode == 2 && s.OwnFirstTime != 0)
        s.OwnSecondTime = 0;
    s.FirstTime = in > 0 ? GetDlgItemInt(kFadeInSpan) : 0;
    s.SecondTime = out > 0 ? GetDlgItemInt(kFadeOutSpan) : 0;
    if (m_nMode == 2) {
        s.Value1 = in != 2;
        s.Value2 = out != 2;
        s.TextBlocks = 1;
        if (const int effect = Choice(*this, kEffect); effect > 0)
            s.Value3 = effect == 1 ? kLensFlare : kBokehGlare;
        s.FadeInDuration = s.FadeOutDuration = 0;
    } else {
        s.Value1 = in != 3;
        s.Value2 = out != 3;
        s.FadeInDuration = in > 0 ? GetDlgItemInt(kFadeInEffect) : 0;
        s.FadeOutDuration = out > 0 ? GetDlgItemInt(kFadeOutEffect) : 0;
    }
    if (m_nMode == 0 || m_nMode == 3) {
        s.TextBlocks = std::max(0, Choice(*this, kSplit)) + (m_nMode == 3 ? 1 : 0);
        // A template plays only on parts that fade with a length.
        if (s.TextBlocks == 0 || in <= 0 || s.FadeInDuration <= 0)
            s.FadeInTemplate.clear();
        if (s.TextBlocks == 0 || out <= 0 || s.FadeOutDuration <= 0)
            s.FadeOutTemplate.clear();
    } else {
        s.TextBlocks = 1;
        s.FadeInTemplate.clear();
        s.FadeOutTemplate.clear();
    }
    s.StartOffset1 = s.OwnFirstTime != 0 ? GetDlgItemInt(kFadeInOverlap) : 0;
    s.StartOffset2 = s.OwnSecondTime != 0 ? GetDlgItemInt(kFadeOutOverlap) : 0;
    s.Switch1 = dlg::IsChecked(*this, kHideText) ? 1 : 0;
    return s;
}

void CText2Movement::UpdateEnabling() {
    const bool in = Choice(*this, kFadeIn) > 0, out = Choice(*this, kFadeOut) > 0;
    const bool ordered = OrderOf(Choice(*this, kFadeIn)) != 0;
    const bool orderedOut = OrderOf(Choice(*this, kFadeOut)) != 0;
    dlg::Enable(*this, kFadeInSpan, in);
    dlg::Enable(*this, kFadeInOverlap, ordered);
    dlg::Enable(*this, kFadeInEffect, in);
    dlg::Enable(*this, kFadeOutSpan, out);
    dlg::Enable(*this, kFadeOutOverlap, orderedOut);
    dlg::Enable(*this, kFadeOutEffect, out);
}

void CText2Movement::OnChoiceChanged() {
    UpdateEnabling();
}

void CText2Movement::OnAccept() {
    OnOK();
}

void CText2Movement::OnMoveToSprite() {
    m_bSprite = true;
    OnOK();
}

void CText2Movement::OnOK() {
    m_Settings = ReadControls();
    m_Settings.AddSprite = m_bSprite ? 1 : 0;
    wk::Dialog::OnOK();
}

void CText2Movement::OnAutomationAnswer(const std::string& json) {
    CText2MovementSettings s = ReadControls();
    const struct {
        const char* key;
        std::int32_t* value;
    } numbers[] = {
        {"TextConvertLineType", &s.FirstValue},
        {"TextConvertSplitMode", &s.TextBlocks},
        {"TextConvertFadeinType", &s.OwnFirstTime},
        {"TextConvertFadeoutType", &s.OwnSecondTime},
        {"TextConvertOverlapFadein", &s.StartOffset1},
        {"TextConvertOverlapFadeout", &s.StartOffset2},
        {"TextConvertFadeinSplit", &s.FirstTime},
        {"TextConvertFadeinSplitFw", &s.Value1},
        {"TextConvertFadeoutSplit", &s.SecondTime},
        {"TextConvertFadeoutSplitFw", &s.Value2},
        {"TextConvertFadeinEffectDur", &s.FadeInDuration},
        {"TextConvertFadeoutEffectDur", &s.FadeOutDuration},
        {"TextConvertEffectID", &s.Value3},
    };
    double v = 0;
    for (const auto& n : numbers)
        if (dlg::JsonNumber(json, n.key, v))
            *n.value = ToInt(v);
    if (dlg::JsonNumber(json, "TextConvertHideText", v))
        s.Switch1 = v != 0;
    if (dlg::JsonNumber(json, "TextConvertAutopreview", v))
        s.Switch2 = v != 0;
    if (dlg::JsonNumber(json, "MoveToSprite", v))
        m_bSprite = v != 0;
    // The templates are kept with the record; the controls show no list of them.
    dlg::JsonString(json, "TextConvertFadeinUID", m_Settings.FadeInTemplate);
    dlg::JsonString(json, "TextConvertFadeoutUID", m_Settings.FadeOutTemplate);
    s.FadeInTemplate = m_Settings.FadeInTemplate;
    s.FadeOutTemplate = m_Settings.FadeOutTemplate;
    WriteControls(s);
}

} // namespace qc::ui
