/*
 * Implements what the parameter kinds share: copying, number texts, fluent setup, mode lookups and
 * template settings. Shown texts start from raw values: the divider scales them and sets the
 * decimals, FormatDecimalText trims the digits and puts in the separator, and the unit comes last.
 * Typed key access throws until a kind overrides it, and GetTemplateSettings depends on those
 * overrides when it derives an angle range from the keys. Template settings are kept only when
 * they differ from the derived defaults, so parameters without a record follow their current
 * range.
 */
#include "model/params/BaseParameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <typeinfo>
#include <vector>

#include "base/langstrings/LanguageManager.h"
#include "model/params/ParamSettings.h"
#include "platform/win/FontTypes.h"
#include "platform/win/Text.h"

const FMTID FMTID_ParameterSection = {
    0x55A75828, 0x0875, 0x4291, {0xBD, 0x81, 0xED, 0xEE, 0x48, 0xC7, 0x94, 0x7A}};

namespace {

// Null becomes an empty string, because building a std::string from a null pointer is undefined.
std::string Text(const char* s) {
    return s ? std::string(s) : std::string();
}

// The empty record must stay last, as it is the answer for a failed search. Command numbers are
// not consecutive (7226 is followed by 7247), so a mode cannot be computed from its command.
const ChangingModeTool kChangingModes[] = {
    {0, 7223, "KeysToolbar.ConstantMode", "KeysToolbar.ConstantModeDesc"},
    {1, 7224, "KeysToolbar.LinearMode", "KeysToolbar.LinearModeDesc"},
    {2, 7225, "KeysToolbar.MultiLineMode", "KeysToolbar.MultiLineModeDesc"},
    {3, 7226, "KeysToolbar.SplineMode", "KeysToolbar.SplineModeDesc"},
    {4, 7247, "KeysToolbar.BezierMode", "KeysToolbar.BezierModeDesc"},
    {0, 0, "", ""},
};

const KeyAlignmentTool kKeyAlignments[] = {
    {0, 7227, "KeysToolbar.LeftAlign", "KeysToolbar.LeftAlignDesc"},
    {1, 7228, "KeysToolbar.CenterAlign", "KeysToolbar.CenterAlignDesc"},
    {2, 7229, "KeysToolbar.RightAlign", "KeysToolbar.RightAlignDesc"},
    {0, 0, "", ""},
};

// The loop stops before the closing record and returns it only when nothing matched. Mode 7, for
// example, yields the record with command 0 and empty keys. The reference points into a static
// table and stays valid.
template <std::size_t N, class Pred>
const ChangingModeTool& FindTool(const ChangingModeTool (&table)[N], Pred pred) {
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (pred(table[i]))
            return table[i];
    return table[N - 1];
}

// Rounds outward to whole multiples of a turn; above, a remainder up to the tolerance counts as
// none.
double FloorToTurn(double v, double turn) {
    // With a turn of 360, -90 gives -360 and 90 gives 0.
    return std::floor(v / turn) * turn;
}

// With a turn of 360 and no tolerance, 450 gives 720, while exactly 360 stays 360 because its
// remainder is 0.
double CeilToTurn(double v, double turn, double tolerance) {
    const double q = std::floor(v / turn);
    const double rest = v - q * turn;
    return rest <= tolerance ? q * turn : (q + 1) * turn;
}

} // namespace

const ChangingModeTool& FindChangingModeByValue(int mode) {
    return FindTool(kChangingModes, [mode](const ChangingModeTool& t) { return t.Mode == mode; });
}
const ChangingModeTool& FindChangingModeByCommand(int command) {
    return FindTool(kChangingModes,
                    [command](const ChangingModeTool& t) { return t.CommandId == command; });
}
const KeyAlignmentTool& FindKeyAlignmentByValue(int mode) {
    return FindTool(kKeyAlignments, [mode](const KeyAlignmentTool& t) { return t.Mode == mode; });
}
const KeyAlignmentTool& FindKeyAlignmentByCommand(int command) {
    return FindTool(kKeyAlignments,
                    [command](const KeyAlignmentTool& t) { return t.CommandId == command; });
}

// 100 gives 2 and 1 gives 0. A divider that is no power of ten counts its integer divisions: 25
// goes to 2, then 0, and gives 2. Zero and negative dividers give 0.
int DecimalsOfDivider(int divider) {
    int k = 0;
    while (divider > 1) {
        divider /= 10;
        ++k;
    }
    return k;
}

CBaseParameter::CBaseParameter(CBaseParameter* parent, const char* keyName, const char* caption,
                               const char* description, const char* tooltip)
    : m_Parent(parent), m_KeyName(Text(keyName)), m_Caption(Text(caption)),
      m_Description(Text(description)), m_Tooltip(Text(tooltip)) {
    // The parent's key is copied, not looked up later, so renaming the parent calls for
    // RefreshParentKey.
    if (parent)
        m_ParentKey = parent->m_KeyName;
}

CBaseParameter::~CBaseParameter() {
    // A grid may still show the row: it is released on the UI thread, later.
    if (m_GridItem)
        ReleaseGridItemLater(m_GridItem.Detach());
}

// Copies from this object into target, not the other way round. The target keeps its own key name,
// owner link, bound row and curve colour; a null target or this object itself is left alone.
void CBaseParameter::CopyFrom(CBaseParameter* target, int flags) const {
    if (!target || target == this)
        return;
    target->m_ChangingMode = m_ChangingMode;
    if (flags & 2)
        return;
    target->m_ValueTypeName = m_ValueTypeName;
    target->m_ParentKey = m_ParentKey;
    if (!(flags & 1)) {
        target->m_Caption = m_Caption;
        target->m_Description = m_Description;
        target->m_Tooltip = m_Tooltip;
        target->m_UserName = m_UserName;
    }
    // A parameter of another class keeps its own kind: its kind number tells what it holds.
    if (typeid(*target) == typeid(*this))
        target->m_Kind = m_Kind;
    target->m_Level = m_Level;
    target->m_Flags = m_Flags;
    target->m_EditFlags = m_EditFlags;
    target->m_Step = m_Step;
    target->m_Divider = m_Divider;
    target->m_Unit = m_Unit;
    target->m_Checked = m_Checked;
    target->m_Reserved = m_Reserved;
    // Only these bits follow the source; the changed, own-set and range bits stay as the target
    // had them. A target of 0x13 and a source of 0x28 give 0x12 | 0x28 = 0x3A.
    constexpr std::uint8_t copied =
        kStateExpanded | kStateHasKeyEditorRange | kStateDoubleValued | kStateStoredAsDoubles;
    target->m_StateFlags =
        static_cast<std::uint8_t>((target->m_StateFlags & ~copied) | (m_StateFlags & copied));
    target->m_KeyEditorRange = m_KeyEditorRange;
    // The record is owned, so it is duplicated; a source without one also clears the target's.
    target->m_TemplateSettings =
        m_TemplateSettings ? std::make_unique<ParamTemplateSettings>(*m_TemplateSettings) : nullptr;
}

std::string CBaseParameter::WithUnit(std::string text) const {
    if (!m_Unit.empty()) {
        text += ' ';
        text += m_Unit;
    }
    return text;
}

std::string CBaseParameter::FormatNumber(double value, int decimals, bool withUnit) const {
    std::string text = FormatDecimalText(value, decimals);
    return withUnit ? WithUnit(std::move(text)) : text;
}

// 2.5 with 2 decimals prints as "2.50", gets the configured separator and is trimmed to one
// decimal.
std::string FormatDecimalText(double value, int decimals) {
    char buf[512];
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    // The test uses the rounded value, so 2.9996 with 3 decimals counts as whole and prints as
    // "3".
    if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15)
        std::snprintf(buf, sizeof buf, "%0.0f", value);
    else
        std::snprintf(buf, sizeof buf, "%0.*f", decimals, value);
    std::string text = buf;
    const char sep = GetParamSettings().GetDecimalSeparator();
    const auto dot = text.find('.');
    // Zeros are cut only when there is a decimal point; otherwise "100" would shrink to "1".
    if (dot != std::string::npos) {
        text[dot] = sep;
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == sep)
            text.pop_back();
    }
    // Tiny negative values, such as -0.0000001 with 6 decimals, print as "-0" and must show as
    // plain zero.
    if (text == "-0")
        text = "0";
    return text;
}

std::string CBaseParameter::FormatIntValue(bool value) const {
    const IParamSettings& s = GetParamSettings();
    return WithUnit(value ? s.GetYesWord() : s.GetNoWord());
}

std::string CBaseParameter::FormatDoubleValue(double value) const {
    return FormatNumber(value, 6, true);
}

std::string CBaseParameter::FormatLongValue(int value) const {
    // GetDivider gives 1 for double-valued parameters whatever divider is set. With a divider of
    // 100, the raw value 1250 is shown as 12.5 with the unit after it.
    const int d = GetDivider();
    if (d == 1)
        return WithUnit(std::to_string(value));
    return FormatNumber(static_cast<double>(value) / d, DecimalsOfDivider(d), true);
}

std::string CBaseParameter::FormatIntPair(bool a, bool b) const {
    const IParamSettings& s = GetParamSettings();
    return (a ? s.GetYesWord() : s.GetNoWord()) + "; " + FormatIntValue(b);
}

std::string CBaseParameter::FormatDoublePair(double a, double b) const {
    return FormatNumber(a, 6, false) + "; " + FormatDoubleValue(b);
}

// The unit appears once, after the second number. That half goes through the virtual
// FormatLongValue, so a kind overriding it changes the second half only.
std::string CBaseParameter::FormatLongPair(int a, int b) const {
    const int d = GetDivider();
    std::string first = d == 1
                            ? std::to_string(a)
                            : FormatNumber(static_cast<double>(a) / d, DecimalsOfDivider(d), false);
    return first + "; " + FormatLongValue(b);
}

// These defaults throw, so a kind must override the accessors for the value types it holds.
// GetTemplateSettings reads the keys of angle parameters as int32 for kind 6 and as double for
// kind 7.
void CBaseParameter::GetKeyValue(int, LOGFONTW*) const {
    throw CNotImplemented();
}
void CBaseParameter::GetKeyValue(int, std::string*) const {
    throw CNotImplemented();
}
void CBaseParameter::GetKeyValue(int, double*) const {
    throw CNotImplemented();
}
void CBaseParameter::GetKeyValue(int, std::uint32_t*) const {
    throw CNotImplemented();
}
void CBaseParameter::GetKeyValue(int, std::int32_t*) const {
    throw CNotImplemented();
}
void CBaseParameter::GetKeyValue(int, bool*) const {
    throw CNotImplemented();
}
void CBaseParameter::SetKeyValue(int, const LOGFONTW&) {
    throw CNotImplemented();
}
void CBaseParameter::SetKeyValue(int, const std::string&) {
    throw CNotImplemented();
}
void CBaseParameter::SetKeyValue(int, double) {
    throw CNotImplemented();
}
void CBaseParameter::SetKeyValue(int, std::uint32_t) {
    throw CNotImplemented();
}
void CBaseParameter::SetKeyValue(int, std::int32_t) {
    throw CNotImplemented();
}
void CBaseParameter::SetKeyValue(int, bool) {
    throw CNotImplemented();
}

// Compares only kind and changing mode. Kinds with values extend it, as CBaseKeyPoints does by
// calling this first and then comparing its keys.
bool CBaseParameter::IsEqual(const CBaseParameter& other) const {
    return m_Kind == other.m_Kind && m_ChangingMode == other.m_ChangingMode;
}

// A constant-only parameter stays in mode 0 whatever is asked for. The mode is stored before the
// button is refreshed, because the button shows the current mode. SetChangingModeQuiet skips both
// the restriction and the refresh.
void CBaseParameter::SetChangingMode(int mode, bool refresh) {
    m_ChangingMode = (m_Flags & kParamFlagConstantOnly) ? 0 : mode;
    RefreshModeButton();
    if (refresh)
        UpdateGridItem();
}

CBaseParameter* CBaseParameter::SetDivider(int d) {
    m_Divider = d;
    return this;
}

CBaseParameter* CBaseParameter::SetDividerAndStep(int d, int s) {
    m_Divider = d;
    m_Step = s;
    return this;
}

CBaseParameter* CBaseParameter::SetDividerAndStepRatio(int d, double ratio) {
    m_Divider = d;
    // The step never falls below 1: divider 100 with ratio 0.05 gives 5, while divider 10 with
    // ratio 0.01 rounds to 0 and becomes 1.
    const std::int32_t step = RoundHalfAway(d * ratio);
    m_Step = step > 0 ? step : 1;
    return this;
}

CBaseParameter* CBaseParameter::SetFlags(int f) {
    m_Flags = f;
    return this;
}

CBaseParameter* CBaseParameter::SetEditFlags(int f) {
    m_EditFlags = f;
    return this;
}

CBaseParameter* CBaseParameter::ChangeEditFlags(int clear, int set) {
    // Clearing comes first, so a bit named in both arguments ends up set: flags 7 with clear 6 and
    // set 2 give 3.
    m_EditFlags = (m_EditFlags & ~clear) | set;
    return this;
}

CBaseParameter* CBaseParameter::SetLevel(int l) {
    m_Level = l;
    return this;
}

CBaseParameter* CBaseParameter::SetUnit(const char* text) {
    m_Unit = Text(text);
    return this;
}

CBaseParameter* CBaseParameter::SetTextsByKey(const char* key) {
    if (!key)
        return this;
    auto& language = qc::base::CLanguageManager::Instance();
    const std::string base(key);
    std::string text;
    for (auto [suffix, field] : {std::pair{"", &m_Caption}, std::pair{"Desc", &m_Description},
                                 std::pair{"Tooltip", &m_Tooltip}})
        if (language.TryGetStringByKey(base + suffix, text) && !text.empty())
            *field = text;
    // Both calls run even when no text was found for the key; only a null key returns before them.
    RegisterChangingModeTexts();
    UpdateModeTexts();
    return this;
}

CBaseParameter* CBaseParameter::SetValueTypeName(const char* text) {
    m_ValueTypeName = Text(text);
    return this;
}

CBaseParameter* CBaseParameter::SetChecked(int state) {
    m_Checked = state;
    return this;
}

std::string CBaseParameter::GetQualifiedCaption() const {
    return m_Parent ? m_Parent->m_Caption + ": " + m_Caption : m_Caption;
}

// An empty type name falls back to the caption, so a parameter captioned "Width" under a parent
// captioned "Line" gives "Line: Width".
std::string CBaseParameter::GetQualifiedValueTypeName() const {
    const std::string& own = m_ValueTypeName.empty() ? m_Caption : m_ValueTypeName;
    return m_Parent ? m_Parent->m_Caption + ": " + own : own;
}

// Two parameters without a type name count as having the same one.
bool CBaseParameter::HasSameValueType(const CBaseParameter* other) const {
    return other && other->m_ValueTypeName == m_ValueTypeName;
}

bool CBaseParameter::NameEquals(std::u16string_view name) const {
    return qc::text::Utf8ToUtf16(m_KeyName) == name;
}

// The numbers are stored even when present is false; the state bit alone decides whether
// GetKeyEditorRange returns them.
void CBaseParameter::SetKeyEditorRange(bool present, int first, int last) {
    SetState(kStateHasKeyEditorRange, present);
    m_KeyEditorRange = {first, last};
}

std::optional<std::pair<int, int>> CBaseParameter::GetKeyEditorRange() const {
    if (!HasState(kStateHasKeyEditorRange))
        return std::nullopt;
    return m_KeyEditorRange;
}

// Derives a range in raw units, scales it to shown units and then uses either the stored record or
// fresh defaults. Kinds other than 6 and 7 keep the range 0 to 0.
ParamTemplateSettings CBaseParameter::GetTemplateSettings(int number, bool ignoreStored) const {
    double lo = 0, hi = 0;
    // A zero divider is replaced by 1, since the range is divided by d below.
    const int d = GetDivider() != 0 ? GetDivider() : 1;
    const double turn = 360.0 * d;
    const bool angle = (m_Flags & kParamFlagAngle) != 0;
    if (m_Kind == 6) {
        if (angle) {
            // Starting from 0 keeps zero inside the range even when all keys lie on one side of
            // it. With divider 10 a turn is 3600 raw units, so keys of -300 and 4000 give -3600 to
            // 7200, shown as -360 to 720.
            std::int64_t mn = 0, mx = 0;
            for (int i = 0; i < GetKeyPointCount(); ++i) {
                std::int32_t v = 0;
                GetKeyValue(i, &v);
                mn = std::min<std::int64_t>(mn, v);
                mx = std::max<std::int64_t>(mx, v);
            }
            lo = FloorToTurn(static_cast<double>(mn), turn);
            hi = CeilToTurn(static_cast<double>(mx), turn, 0);
        } else {
            int a = 0, b = 0;
            if (GetIntRange(&a, &b)) {
                lo = a;
                hi = b;
            }
        }
        lo /= d;
        hi /= d;
    } else if (m_Kind == 7) {
        if (angle) {
            double mn = 0, mx = 0;
            for (int i = 0; i < GetKeyPointCount(); ++i) {
                double v = 0;
                GetKeyValue(i, &v);
                mn = std::min(mn, v);
                mx = std::max(mx, v);
            }
            lo = FloorToTurn(mn, turn);
            // The tolerance absorbs small floating-point excess: 720.00005 stays at 720 instead of
            // adding a turn. The integer branch needs none.
            hi = CeilToTurn(mx, turn, 1e-4);
        } else {
            double a = 0, b = 0;
            if (GetDoubleRange(&a, &b)) {
                lo = a;
                hi = b;
            }
        }
        lo /= d;
        hi /= d;
    }
    if (!ignoreStored && m_TemplateSettings && m_TemplateSettings->Num == number) {
        ParamTemplateSettings s = *m_TemplateSettings;
        // The stored record may predate a change of range, so a copy is fitted to the current one:
        // a stored maximum of 500 becomes 255 in a range of 0 to 255. The std::max keeps the upper
        // bound from falling below the lower one, which std::clamp does not allow.
        s.MinValue = std::clamp(s.MinValue, lo, std::max(lo, hi));
        s.MaxValue = std::clamp(s.MaxValue, lo, std::max(lo, hi));
        return s;
    }
    ParamTemplateSettings s;
    InitParamTemplateSettings(&s, number, lo, hi);
    return s;
}

void CBaseParameter::SetTemplateSettings(const ParamTemplateSettings& record) {
    // Passing true compares against the derived defaults; otherwise a stored record with the same
    // number would be compared instead.
    const ParamTemplateSettings def = GetTemplateSettings(record.Num, true);
    if (record.MinValue == def.MinValue && record.MaxValue == def.MaxValue &&
        record.Frequency == def.Frequency && record.Phase == def.Phase &&
        record.MinDuration == def.MinDuration && record.MaxDuration == def.MaxDuration) {
        // Settings equal to the defaults are not kept, so later calls derive them anew from the
        // current range.
        m_TemplateSettings.reset();
        return;
    }
    // There is room for one record, so storing settings for another number replaces the earlier
    // ones.
    m_TemplateSettings = std::make_unique<ParamTemplateSettings>(record);
}
