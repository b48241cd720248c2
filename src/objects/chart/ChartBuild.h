#pragma once
// What the chart builds share: the settings of an object read at its local time (key-framed
// integers evaluated, enumerations, switches and colours from their first key), kit colours from a
// colour, its opacity and its use-default switch, and the number-format group.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/chart/ChartKit.h"
#include "platform/win/FontTypes.h"

class CBaseObject;
class CBaseParameter;

namespace qc::chart {

class SettingsAt {
public:
    SettingsAt(const CBaseObject& object, int time, int duration)
        : m_object(object), m_time(time), m_duration(duration) {}
    const CBaseParameter* Find(std::string_view key) const;
    // Key-framed integers at the time, to the nearest integer (halves away from zero).
    int Int(std::string_view key, int otherwise = 0) const;
    // Opacities: to the nearest integer, into 0..255.
    int Byte(std::string_view key, int otherwise = 255) const;
    // Settings shown in hundredths: the value at the time / 100.
    double Hundredths(std::string_view key, double otherwise = 0) const;
    // Enumerations, switches and colours: the first key's value.
    int First(std::string_view key, int otherwise = 0) const;
    bool Bool(std::string_view key, bool otherwise = false) const {
        return First(key, otherwise ? 1 : 0) != 0;
    }
    std::string Text(std::string_view key) const;
    LOGFONTW Font(std::string_view key) const;
    // (opacity << 24) | R << 16 | G << 8 | B of a COLORREF and its opacity at the time; 0 when
    // the use-default key is given and set.
    chartkit::Color KitColor(std::string_view colour, std::string_view opacity,
                             std::string_view useDefault) const;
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
void SetKitFill(chartkit::Element* fill, const SettingsAt& settings, std::string_view mode,
                std::string_view gradient, std::string_view hatch);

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
