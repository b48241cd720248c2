#include "objects/chart/ChartBuild.h"

#include <algorithm>
#include <cmath>

#include "model/objectbase/BaseObject.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterFont.h"
#include "model/params/ParameterText.h"
#include "objects/chart/ChartChoices.h"

namespace qc::chart {

const CBaseParameter* SettingsAt::Find(std::string_view key) const {
    return key.empty() ? nullptr : m_object.FindParameter(key);
}

int SettingsAt::Int(std::string_view key, int otherwise) const {
    const CBaseParameter* p = Find(key);
    if (!p)
        return otherwise;
    if (p->GetKind() == kParamComplexLong)
        return GetLongParamIntAt(p, m_time, m_duration);
    std::int32_t v = otherwise;
    p->GetKeyValue(0, &v);
    return v;
}

int SettingsAt::Byte(std::string_view key, int otherwise) const {
    const CBaseParameter* p = Find(key);
    if (!p)
        return otherwise;
    if (p->GetKind() == kParamComplexLong)
        return GetLongParamByteAt(p, m_time, m_duration);
    return std::clamp(Int(key, otherwise), 0, 255);
}

double SettingsAt::Hundredths(std::string_view key, double otherwise) const {
    const CBaseParameter* p = Find(key);
    if (!p)
        return otherwise;
    if (p->GetKind() == kParamComplexLong)
        return GetLongParamValueAt(p, m_time, m_duration) / 100.0;
    return double(Int(key)) / 100.0;
}

int SettingsAt::First(std::string_view key, int otherwise) const {
    const CBaseParameter* p = Find(key);
    if (!p)
        return otherwise;
    std::int32_t v = otherwise;
    p->GetKeyValue(0, &v);
    return v;
}

std::string SettingsAt::Text(std::string_view key) const {
    const CBaseParameter* p = Find(key);
    if (const auto* text = dynamic_cast<const CParameterText*>(p))
        return text->GetText();
    std::string out;
    if (p)
        p->GetKeyValue(0, &out);
    return out;
}

LOGFONTW SettingsAt::Font(std::string_view key) const {
    if (const auto* font = dynamic_cast<const CParameterFont*>(Find(key)))
        return font->GetFont();
    return ChartFont(-11);
}

std::uint32_t KitArgb(std::uint32_t ref, int opacity) {
    const std::uint32_t a = std::uint32_t(std::clamp(opacity, 0, 255));
    return a << 24 | (ref & 0xFF) << 16 | (ref & 0xFF00) | (ref >> 16 & 0xFF);
}

chartkit::Color SettingsAt::KitColor(std::string_view colour, std::string_view opacity,
                                     std::string_view useDefault) const {
    if (!useDefault.empty() && Bool(useDefault, false))
        return {0};
    return {KitArgb(std::uint32_t(First(colour, 0)), opacity.empty() ? 255 : Byte(opacity))};
}

void ApplyNumberFormatGroup(chartkit::NumberFormat& format, const SettingsAt& s,
                            std::string_view prefix, std::string_view dateTimeFormatKey) {
    const std::string p(prefix);
    format.Set("Pattern", chartkit::Value(s.Text(p + "Pattern")));
    format.Set("Category", s.First(p + "Category"));
    format.Set("DecimalPlaces", s.Int(p + "DecimalPlaces", -1));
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
