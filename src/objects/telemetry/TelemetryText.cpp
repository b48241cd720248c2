// The telemetry text: its settings, the pattern formatter, the text of a frame, and the grid.

#include "objects/telemetry/TelemetryText.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "base/langstrings/LanguageManager.h"
#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterSimple.h"
#include "model/params/ParameterText.h"
#include "objects/telemetry/TelemetryControl.h"
#include "platform/win/Text.h"

namespace qc::telemetry {

namespace {

// Turns a key-framed number into a line of rich text. When the picture is prepared, the value at
// the cursor frame goes through the sign rules, the user's pattern and the postfix, and the result
// replaces the object's text only if it differs from the last one. A conversion in the pattern is
// checked before snprintf sees it, so it can ask for nothing but the one double that is passed.
// The grid methods offer preset patterns and lock rows that another setting controls.
constexpr int kMaxFieldDigits = 100;

// Reads a number of at most three digits (up to kMaxFieldDigits); false past it.
bool ReadField(std::string_view s, std::size_t& i, int& value) {
    // An empty field is valid and gives 0, so "%f" passes. The test after each digit keeps value
    // from overflowing and also ends a run such as "0002", whose value stays small. "101" fails at
    // its third digit.
    value = 0;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i] - '0');
        ++i;
        if (++digits > 3 || value > kMaxFieldDigits)
            return false;
    }
    return true;
}

// The conversion starting at pattern[at] == '%': its length when it is an allowed floating-point
// conversion, else 0.
std::size_t AllowedConversion(std::string_view s, std::size_t at) {
    // In "%0.2f" the 0 is taken as a flag, the width is empty, the precision is 2 and the f ends
    // it, so the length is 5. A "*" or a length modifier matches no step and gives 0, since
    // snprintf would then expect other arguments.
    std::size_t i = at + 1;
    while (i < s.size() && std::string_view("-+ #0").find(s[i]) != std::string_view::npos)
        ++i;
    if (i - at - 1 > 5)
        return 0;
    int width = 0;
    if (!ReadField(s, i, width))
        return 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        int precision = 0;
        if (!ReadField(s, i, precision))
            return 0;
    }
    if (i >= s.size() || std::string_view("fFeEgGaA").find(s[i]) == std::string_view::npos)
        return 0;
    return i + 1 - at;
}

} // namespace

std::string FormatTelemetryValue(std::string_view pattern, double value) {
    std::string out;
    bool converted = false;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] != '%') {
            out += pattern[i++];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // Only one value is passed, so a later conversion is copied as text: "%0.1f/%0.1f" with 2
        // gives "2.0/%0.1f".
        const std::size_t length = converted ? 0 : AllowedConversion(pattern, i);
        if (length == 0) {
            out += pattern[i++];
            continue;
        }
        // The conversion was checked bit by bit above: flags, a bounded width and
        // precision and one floating-point conversion.
        const std::string spec(pattern.substr(i, length));
        // The longest result fits: the largest double has 309 digits before the point, and a sign,
        // the point and 100 decimals bring that to 411 characters.
        char buffer[512];
        const int n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
        if (n > 0)
            out.append(buffer, std::size_t(std::min(n, int(sizeof buffer) - 1)));
        converted = true;
        i += length;
    }
    return out;
}

std::string FormatTelemetryText(std::string_view pattern, double value,
                                const TelemetrySignOptions& sign, std::string_view postfix,
                                bool addSpace) {
    // The plus rules below test value, not number, so a negative value with its minus hidden gains
    // no plus: -5 under "%0.1f" prints "5.0" even with showPlus on.
    const double number = !sign.showMinus && value < 0 ? std::fabs(value) : value;
    std::string p(pattern);
    // The plus goes into the pattern as plain text and so lands after any leading words: "v=%0.1f"
    // becomes "v=+%0.1f", and 3 prints "v=+3.0".
    if ((value > 0 && sign.showPlus) || (value == 0 && sign.showPlusForZero))
        if (const std::size_t at = p.find('%'); at != std::string::npos)
            p.insert(at, "+");
    std::string text = FormatTelemetryValue(p, number);
    if (!postfix.empty()) {
        if (addSpace)
            text += ' ';
        text += postfix;
    }
    return text;
}

namespace {

constexpr const char* kCurveRows[] = {"Text_BindTo",   "Text_BindToMode", "Text_BindTo2",
                                      "TextFillCurve", "TextExtBound",    "TextPreserveX",
                                      "TextApprox"};

} // namespace

const ObjectClass CTelemetryTextObject::kClass{
    .id = kClassTelemetryText,
    .setFlags = 0x1000040,
    .clearFlags = 0,
    .name = "CTelemetryTextObject",
    .kind = {.flags = 0x1, .name = "TelemetryText", .icon = 37, .color1 = 0x5F5F9F, .order = 26}};

CTelemetryTextObject::CTelemetryTextObject() {
    // At 0, FitRectToText returns at once, so the rectangle keeps its size while the number
    // changes length. EndTextEditing also asks for no removal of an empty object then.
    m_autoSize = 0;
    // The number sits in the middle of the object.
    m_verticalAlign = richtext::kVAlignCenter;
    richtext::typeParagraph centred = m_curParagraph;
    centred.alignment = 3;
    SetParagraphAt(-1, centred);
    CreateTelemetryParameters();
    InitClass(kClass);
    SetMinimumSize({1, 1});
}

void CTelemetryTextObject::CreateTelemetryParameters() {
    DeclareParameters(telemetrytext::kTelemetryTextRows);
    if (auto* pattern = dynamic_cast<CParameterText*>(Declared(telemetrytext::kFormat))) {
        pattern->SetKeyValue(0, std::string(telemetrytext::kDefaultPattern));
        pattern->SetCurrentText(telemetrytext::kDefaultPattern);
    }
}

bool CTelemetryTextObject::IsKindOf(std::string_view className) const {
    return className == "CTelemetryTextObject" || CAdvTextObject::IsKindOf(className);
}

CTelemetryTextObject* CTelemetryTextObject::Clone(int flags) {
    auto* copy = new CTelemetryTextObject();
    copy->Copy(this, flags);
    return copy;
}

void CTelemetryTextObject::AssignDefaultName() {
    AssignUniqueName("CTelemetryTextObject");
}

bool CTelemetryTextObject::HasPostfix() const {
    const CBaseParameter* p = Declared(telemetrytext::kUsePostfix);
    std::int32_t v = 0;
    if (p)
        p->GetKeyValue(0, &v);
    return v != 0;
}

std::string CTelemetryTextObject::TextAt(int localFrame) const {
    const CBaseParameter* data = Declared(telemetrytext::kData);
    if (!data)
        return {};
    // Only the data follows the frame; the pattern, the signs and the postfix are read from key 0.
    const double v = GetDoubleParamValueAt(data, localFrame, GetDuration());
    auto flag = [this](const qc::params::ParamDeclaration& row) {
        std::int32_t value = 0;
        if (const CBaseParameter* p = Declared(row))
            p->GetKeyValue(0, &value);
        return value != 0;
    };
    auto text = [this](const qc::params::ParamDeclaration& row) {
        std::string value;
        if (const CBaseParameter* p = Declared(row))
            p->GetKeyValue(0, &value);
        return value;
    };
    using namespace telemetrytext;
    return FormatTelemetryText(text(kFormat), v,
                               {flag(kShowMinus), flag(kShowPlus), flag(kShowPlusForZero)},
                               text(kPostfix), flag(kAddSpace));
}

void CTelemetryTextObject::PreparePreOwnBufferedImage() {
    std::lock_guard lock(GetObjectLock());
    if (!GetContainer() || !Declared(telemetrytext::kData)) {
        GetBufferedImage().Release();
        SetPreparedPicture({});
        return;
    }
    int t = 0;
    GetLocalCursorTime(&t);
    std::string text = TextAt(t);
    for (std::size_t at = text.find('\t'); at != std::string::npos; at = text.find('\t', at))
        text.replace(at, 1, "    ");
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    // m_LastText is optional so that an empty first text still counts as new. Frames whose number
    // looks the same, such as 1.001 and 1.002 under "%0.2f", skip the rebuild.
    if (!m_LastText || text != *m_LastText) {
        ResetText();
        InsertPlainText(qc::text::Utf8ToUtf16(text), false);
        m_LastText = std::move(text);
        m_TextChanged = true;
    }
    std::int32_t effects = 0, curve = 0;
    if (const CBaseParameter* p = Declared(telemetrytext::kAllowEffects))
        p->GetKeyValue(0, &effects);
    if (const CBaseParameter* p = Declared(telemetrytext::kAllowCurveText))
        p->GetKeyValue(0, &curve);
    // A set bit means off: 1 for effects, 2 for curve text. The default, both switches off, gives
    // 3, and effects alone gives 2.
    m_renderOptions = std::uint8_t((effects ? 0 : 1) | (curve ? 0 : 2));
    CAdvTextObject::PreparePreOwnBufferedImage();
    // Cleared only after the base call, so GetRedrawFlags adds its 4 while the new text is being
    // prepared and not afterwards.
    m_TextChanged = false;
}

int CTelemetryTextObject::GetRedrawFlags() {
    return CAdvTextObject::GetRedrawFlags() | (m_TextChanged ? 4 : 0);
}

void CTelemetryTextObject::FillPropertyGrid(const GridRefreshContext& context) {
    CAdvTextObject::FillPropertyGrid(context);
    CBaseParameter* pattern = Declared(telemetrytext::kFormat);
    if (!GetContainer() || !pattern)
        return;
    // The order must match kTelemetryTextPresets, because OnPropertyChanged uses the chosen index
    // to pick a pattern from that array.
    static const std::pair<const char*, const char*> labels[3] = {
        {"TelemetryText.NoDigits", "no decimal"},
        {"TelemetryText.OneDigit", "one digit"},
        {"TelemetryText.TwoDigits", "two digits"}};
    auto& language = qc::base::CLanguageManager::Instance();
    pattern->ClearItemConstraints();
    for (int i = 0; i < 3; ++i)
        pattern->AddParamItemConstraint(language.GetStringByKey(labels[i].first, labels[i].second),
                                        i);
    pattern->SetItemFlags(5);
    UpdateGridItems();
}

void CTelemetryTextObject::UpdateGridItems() {
    std::int32_t curve = 0;
    if (const CBaseParameter* p = Declared(telemetrytext::kAllowCurveText))
        p->GetKeyValue(0, &curve);
    // While the switch is on, the telemetry control supplies the postfix, so the row is locked
    // against typing.
    if (CBaseParameter* p = Declared(telemetrytext::kPostfix))
        p->SetItemReadOnly(HasPostfix());
    for (const char* key : kCurveRows)
        if (CBaseParameter* p = FindParameter(key))
            p->SetItemReadOnly(curve == 0);
}

void CTelemetryTextObject::OnPropertyChanged() {
    CAdvTextObject::OnPropertyChanged();
    CBaseParameter* pattern = Declared(telemetrytext::kFormat);
    auto changed = [this](const qc::params::ParamDeclaration& row) {
        const CBaseParameter* p = Declared(row);
        return p && p->IsChanged();
    };
    if (pattern && pattern->IsChanged()) {
        // An index of 0 to 2 is a picked preset: 1 puts "%0.1f" into both the value and the grid
        // text, and the choice then goes back to -1. A negative index leaves the pattern alone.
        const int index = pattern->GetSelectedConstraintIndex();
        if (index >= 0 && index <= 2) {
            pattern->SetKeyValue(0, std::string(kTelemetryTextPresets[index]));
            pattern->SetParamItemValueText(kTelemetryTextPresets[index]);
            pattern->SetParamItemConstraintIndex(-1);
        } else if (index > 2) {
            pattern->SetKeyValue(0, std::string());
            pattern->SetParamItemValueText("");
            pattern->SetParamItemConstraintIndex(-1);
        }
    } else if (changed(telemetrytext::kAddSpace) || changed(telemetrytext::kAllowCurveText)) {
        UpdateGridItems();
    } else if (changed(telemetrytext::kUsePostfix)) {
        // The nearest telemetry control among the parents writes its unit; without one the postfix
        // stays as it was. Switching off keeps the text and just unlocks the row.
        if (HasPostfix())
            for (CBaseObject* o = GetParentObject(); o; o = o->GetParentObject())
                if (auto* control = dynamic_cast<CTelemetryControl*>(o)) {
                    control->ApplyUnitPostfix(*this);
                    break;
                }
        UpdateGridItems();
    }
}

} // namespace qc::telemetry
