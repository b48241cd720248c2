#pragma once
// What the chart builds share: the settings of an object read at its local time (key-framed
// integers evaluated, enumerations, switches and colours from their first key), kit colours from a
// colour, its opacity and its use-default switch, and the number-format group.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/params/ParamDeclaration.h"
#include "platform/chart/ChartKit.h"
#include "platform/win/FontTypes.h"

class CBaseObject;
class CBaseParameter;

namespace qc::chart {

// A setting's key: a declared row's, or one made at run time (a colour's partners, an axis
// prefix, a numbered group).
struct SettingKey {
    std::string_view text;
    constexpr SettingKey() = default;
    constexpr SettingKey(const qc::params::ParamDeclaration& row) : text(row.key) {}
    constexpr SettingKey(std::string_view key) : text(key) {}
    constexpr SettingKey(const char* key) : text(key) {}
    SettingKey(const std::string& key) : text(key) {}
};

class SettingsAt {
public:
    SettingsAt(const CBaseObject& object, int time, int duration)
        : m_object(object), m_time(time), m_duration(duration) {}
    const CBaseParameter* Find(SettingKey key) const;
    // Key-framed integers at the time, to the nearest integer (halves away from zero).
    int Int(SettingKey key, int otherwise = 0) const;
    // Opacities: to the nearest integer, into 0..255.
    int Byte(SettingKey key, int otherwise = 255) const;
    // Settings shown in hundredths: the value at the time / 100.
    double Hundredths(SettingKey key, double otherwise = 0) const;
    // Enumerations, switches and colours: the first key's value.
    int First(SettingKey key, int otherwise = 0) const;
    bool Bool(SettingKey key, bool otherwise = false) const {
        return First(key, otherwise ? 1 : 0) != 0;
    }
    std::string Text(SettingKey key) const;
    LOGFONTW Font(SettingKey key) const;
    // (opacity << 24) | R << 16 | G << 8 | B of a COLORREF and its opacity at the time; 0 when
    // the use-default key is given and set.
    chartkit::Color KitColor(SettingKey colour, SettingKey opacity, SettingKey useDefault) const;
    // The same for parameters at hand (null: the fallback).
    int IntOf(const CBaseParameter* p, int otherwise = 0) const;
    int ByteOf(const CBaseParameter* p, int otherwise = 255) const;
    double HundredthsOf(const CBaseParameter* p, double otherwise = 0) const;
    static int FirstOf(const CBaseParameter* p, int otherwise = 0);
    static std::string TextOf(const CBaseParameter* p);
    chartkit::Color KitColorOf(const CBaseParameter* colour, const CBaseParameter* opacity,
                               const CBaseParameter* useDefault) const;
    int Time() const { return m_time; }

private:
    const CBaseObject& m_object;
    int m_time, m_duration;
};

// A kit fill style from the fill mode, gradient direction and hatch style settings (null: none).
void SetKitFill(chartkit::Element* fill, const SettingsAt& settings, SettingKey mode,
                SettingKey gradient, SettingKey hatch);

// A kit title from title group n's settings ("Title<n>Settings", "Visible", "Color", "Opacity",
// "Default", "Font", "Aligment", "Antialiasing", "Docking", "Indent"), in that order.
void SetKitTitle(chartkit::Element& title, const SettingsAt& settings, int n);

// Sets a setting to a constant (key-framed integers at both ends, others at their first key);
// fixtures and tests write charts with it. Nothing when the key is not there.
void SetChartSetting(CBaseObject& object, std::string_view key, std::int32_t value);

// The kit colour of a COLORREF and an opacity.
std::uint32_t KitArgb(std::uint32_t colorRef, int opacity);

// The number-format group from the settings whose keys begin with the prefix, in the kit's order:
// pattern, category, decimal places (refresh), separator (refresh), currency symbol, date-time
// category (refresh), date-time format, locale.
void ApplyNumberFormatGroup(chartkit::NumberFormat& format, const SettingsAt& settings,
                            std::string_view prefix, std::string_view dateTimeFormatKey);

} // namespace qc::chart
