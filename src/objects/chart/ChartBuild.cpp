/*
 * Reads a chart object's settings as plain values and passes them on to chart kit elements. The
 * keyed readers look up the parameter and leave the conversion to their counterparts ending in Of,
 * which also take a parameter the caller already has. Key-framed integers are evaluated at the
 * stored time and duration by Int, Byte and Hundredths; other kinds, and anything read through
 * First, give their first key. A missing parameter yields the caller's fallback, so builds need
 * not test for it.
 */
#include "objects/chart/ChartBuild.h"

#include <algorithm>
#include <cmath>

#include "model/objectbase/BaseObject.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterFont.h"
#include "model/params/ParameterText.h"
#include "objects/chart/ChartChoices.h"
#include "objects/chart/ChartParameterGroups.h"

namespace qc::chart {

const CBaseParameter* SettingsAt::Find(SettingKey key) const {
    // An empty key means that the caller has no such setting and is treated like one that is not
    // found.
    return key.text.empty() ? nullptr : m_object.FindParameter(key.text);
}

int SettingsAt::Int(SettingKey key, int otherwise) const {
    return IntOf(Find(key), otherwise);
}

int SettingsAt::IntOf(const CBaseParameter* p, int otherwise) const {
    if (!p)
        return otherwise;
    if (p->GetKind() == kParamComplexLong)
        return GetLongParamIntAt(p, m_time, m_duration);
    return FirstOf(p, otherwise);
}

int SettingsAt::Byte(SettingKey key, int otherwise) const {
    return ByteOf(Find(key), otherwise);
}

int SettingsAt::ByteOf(const CBaseParameter* p, int otherwise) const {
    // The fallback for a missing parameter is returned as it is; only stored values are brought
    // into range, so 300 becomes 255 and -5 becomes 0.
    if (!p)
        return otherwise;
    if (p->GetKind() == kParamComplexLong)
        return GetLongParamByteAt(p, m_time, m_duration);
    return std::clamp(FirstOf(p, otherwise), 0, 255);
}

double SettingsAt::Hundredths(SettingKey key, double otherwise) const {
    return HundredthsOf(Find(key), otherwise);
}

// The fallback is already in the final unit and is not divided: a stored 250 gives 2.5, while a
// fallback of 2.5 is passed as 2.5.
double SettingsAt::HundredthsOf(const CBaseParameter* p, double otherwise) const {
    if (!p)
        return otherwise;
    if (p->GetKind() == kParamComplexLong)
        return GetLongParamValueAt(p, m_time, m_duration) / 100.0;
    return double(FirstOf(p)) / 100.0;
}

int SettingsAt::First(SettingKey key, int otherwise) const {
    return FirstOf(Find(key), otherwise);
}

// Reads the first key into a variable of the type that fits the parameter's kind, then turns it
// into an int. Each variable starts from the fallback, which therefore stands if GetKeyValue
// writes nothing.
int SettingsAt::FirstOf(const CBaseParameter* p, int otherwise) {
    if (!p)
        return otherwise;
    switch (p->GetKind()) {
    case kParamColor:
    case kParamComplexColor: {
        std::uint32_t c = std::uint32_t(otherwise);
        p->GetKeyValue(0, &c);
        // A colour with its top bit set comes out negative; callers cast it back to unsigned,
        // which restores the same bits.
        return int(c);
    }
    case kParamComplexBool: {
        bool b = otherwise != 0;
        p->GetKeyValue(0, &b);
        return b ? 1 : 0;
    }
    case kParamComplexDouble: {
        double d = otherwise;
        p->GetKeyValue(0, &d);
        // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
        return int(std::lround(d));
    }
    // These kinds have no integer reading, so the fallback is the answer.
    case kParamText:
    case kParamFont:
    case kParamVar:
        return otherwise;
    default: {
        std::int32_t v = otherwise;
        p->GetKeyValue(0, &v);
        return v;
    }
    }
}

std::string SettingsAt::Text(SettingKey key) const {
    return TextOf(Find(key));
}

std::string SettingsAt::TextOf(const CBaseParameter* p) {
    // The cast of a null parameter is null too, so a missing setting ends as an empty string.
    if (const auto* text = dynamic_cast<const CParameterText*>(p))
        return text->GetText();
    std::string out;
    if (p && p->GetKind() == kParamText)
        p->GetKeyValue(0, &out);
    return out;
}

LOGFONTW SettingsAt::Font(SettingKey key) const {
    if (const auto* font = dynamic_cast<const CParameterFont*>(Find(key)))
        return font->GetFont();
    return ChartFont(-11);
}

std::uint32_t KitArgb(std::uint32_t ref, int opacity) {
    const std::uint32_t a = std::uint32_t(std::clamp(opacity, 0, 255));
    // A COLORREF keeps red in its lowest byte, so red and blue change places and its top byte is
    // dropped. 0x00336699 with opacity 128 becomes 0x80996633.
    return a << 24 | (ref & 0xFF) << 16 | (ref & 0xFF00) | (ref >> 16 & 0xFF);
}

chartkit::Color SettingsAt::KitColor(SettingKey colour, SettingKey opacity,
                                     SettingKey useDefault) const {
    return KitColorOf(Find(colour), opacity.text.empty() ? nullptr : Find(opacity),
                      useDefault.text.empty() ? nullptr : Find(useDefault));
}

chartkit::Color SettingsAt::KitColorOf(const CBaseParameter* colour, const CBaseParameter* opacity,
                                       const CBaseParameter* useDefault) const {
    // The use-default switch wins over colour and opacity and gives 0. That differs from a missing
    // colour, which reads as 0 and, without an opacity, becomes opaque black, 0xFF000000.
    if (useDefault && FirstOf(useDefault, 0) != 0)
        return {0};
    return {KitArgb(std::uint32_t(FirstOf(colour, 0)), opacity ? ByteOf(opacity) : 255)};
}

void SetKitFill(chartkit::Element* fill, const SettingsAt& s, SettingKey mode, SettingKey gradient,
                SettingKey hatch) {
    if (!fill)
        return;
    fill->Set("FillMode", s.First(mode));
    fill->Set("GradientAngle", s.First(gradient));
    fill->Set("HatchStyle", s.First(hatch));
}

void SetKitTitle(chartkit::Element& title, const SettingsAt& s, int n) {
    using chartkit::Value;
    // SettingKey only views its text, so a key built here is good for the statement that uses it
    // and must not be stored.
    const auto key = [&](std::string_view suffix) { return GroupKey("Title", n, suffix); };
    title.Set("Text", Value(s.Text(key("Settings"))));
    title.Set("Visible", Value(s.Bool(key("Visible"), true)));
    title.Set("TextColor", s.KitColor(key("Color"), key("Opacity"), key("Default")));
    title.Set("Font", Value(s.Font(key("Font"))));
    // Keys must match the stored names letter for letter: one that is not found raises no error
    // and quietly reads as 0.
    title.Set("Alignment", s.First(key("Aligment")));
    title.Set("Antialiasing", Value(s.First(key("Antialiasing")) != 0));
    title.Set("Docking", s.First(key("Docking")));
    title.Set("Indent", s.Int(key("Indent")));
}

void SetChartSetting(CBaseObject& object, std::string_view key, std::int32_t value) {
    CBaseParameter* p = object.FindParameter(key);
    if (!p)
        return;
    // A key-framed integer needs the constant at both ends, or its value would still change over
    // time; other kinds are read by their first key, so setting that one is enough.
    if (p->GetKind() == kParamComplexLong)
        SetConstantValue(p, value);
    else if (p->GetKind() == kParamColor || p->GetKind() == kParamComplexColor)
        p->SetKeyValue(0, std::uint32_t(value));
    else
        p->SetKeyValue(0, value);
}

void ApplyNumberFormatGroup(chartkit::NumberFormat& format, const SettingsAt& s,
                            std::string_view prefix, std::string_view dateTimeFormatKey) {
    const std::string p(prefix);
    format.Set("Pattern", chartkit::Value(s.Text(p + "Pattern")));
    format.Set("Category", s.First(p + "Category"));
    // The fallback is -1 so that a missing setting stays distinct from a stored 0, which asks for
    // no decimals.
    format.Set("DecimalPlaces", s.Int(p + "DecimalPlaces", -1));
    // The refreshes sit between the setters on purpose: each runs after the values set above it
    // and before those below, so moving a line changes what a refresh sees.
    format.RefreshNumberFormats();
    format.Set("UseThousandSeparator", chartkit::Value(s.Bool(p + "UseSeparator")));
    format.RefreshNumberFormats();
    chartkit::SetNumberFormatCurrencySymbol(format, s.Text(p + "CurrencySymbol"));
    format.Set("DateTimeCategory", s.First(p + "DateTimeCategory"));
    format.RefreshDateTimeFormat();
    chartkit::SetNumberFormatDateTimeFormat(format, s.Text(dateTimeFormatKey));
    chartkit::SetNumberFormatLocale(format, std::uint32_t(s.First(p + "Locale", 0)));
}

} // namespace qc::chart
